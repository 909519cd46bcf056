// The tempo, length and transposition window (window class 14): it prepares
// a time stretch and pitch shift (or a plain sample rate conversion) of the
// audio in the front audio window and keeps the tempo change, the new
// length in samples and ticks, the new tempo and the transposition
// consistent; a pad drags tempo change and transposition together. The
// song tempo row changes the song's tempo.
#pragma once

#include <cstdint>

struct WindowClassRec;
struct WindowRec;

constexpr int kTimeMachineClass = 14;
constexpr int32_t kTimeMachineRate = 44100;

struct TimeMachineRec {
  int32_t tempoChange = 0;  // millionths, -400000 .. 990000
  int32_t stretchWindows[9] = {1500, 800, 200, 250, 800, 4000, 50, 5, 10};
  int32_t origLength = 1;   // samples
  int32_t newLength = 1;
  int32_t newLengthTicks = 0;
  int32_t origLengthTicks = 0;
  int32_t transpose = 0;    // cents
  int32_t newRate = kTimeMachineRate;
  int32_t newTempo = 0;
  int32_t origTempo = 0;    // 0: the song tempo
  int32_t stretch = 0;      // millionths, +-990000
  int32_t renderLength = 0;
  int32_t origLengthAlt = 0;  // the source length in ticks, editable
  uint8_t classic = 0;        // bit 0: tempo and length follow the transposition
  uint8_t valid = 0;
};
TimeMachineRec& TimeMachine();

// The field of the record being edited when ComputeTimeMachine runs.
enum TimeMachineEdit {
  kEditNothing,
  kEditTempoChange,
  kEditNewLength,
  kEditNewLengthTicks,
  kEditNewTempo,
  kEditTranspose,
  kEditOrigLengthAlt,
  kEditOrigLength,
};

// value x 2^(cents / 1200), rounded (16.16 table interpolation).
int32_t PitchRatio(int32_t cents, int32_t value);
// a x b / c with a 64-bit product, rounded (c / (2a) added to b first).
int32_t RoundMulDiv(int32_t a, int32_t b, int32_t c);
// Ticks of a length in samples at 44100 Hz at a tempo (1/10000 BPM), and back.
int32_t SamplesToTicks(int32_t samples, int32_t tempo);
// Keeps the record consistent after an edit of a field; the song tempo
// stands in for an unset source tempo.
void ComputeTimeMachine(TimeMachineRec& rec, TimeMachineEdit edited, int32_t songTempo);
// The classic-mode notice's counter (1 at start).
int& ClassicNoticeCounter();
// A typed value for a field (tempo change in percent, tempos in BPM,
// lengths and cents as numbers); 1 when taken.
int EnterTimeMachineValue(TimeMachineEdit field, const char* text);
// The song tempo typed into its row: the song's tempo changes.
int EnterSongTempo(const char* text);

// The pad's offsets for a w x h pad (centre zero), and a pad drag to a point
// inside it (modifiers: both values 0).
void PadOffsets(const TimeMachineRec& rec, int w, int h, int* dx, int* dy);
void PadDragTo(TimeMachineRec& rec, int x, int y, int w, int h, bool modifier);

void OpenTimeMachine(int n);
// The source and destination rates of the sample rate conversion part.
int32_t& TimeMachineSourceRate();
int32_t& TimeMachineDestinationRate();
// The conversion that "Convert" runs in the front sample editor (set by the
// sample editor; unset, nothing is converted).
extern int32_t (*gConvertInSampleEditor)(WindowClassRec* view);
int TimeMachineCommand(int flags);
int32_t TimeMachineClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
// The rows of the window and where they are (for the handler and tests).
int TimeMachineRowAt(int x, int y);
