// Song positions and sample frames, both ways along a tempo list, with one
// rounding rule; the nominal and calibrated sample rate and the measurement
// that calibrates the audio clock against the sequencer's timer.
#pragma once

#include <cstdint>

// n * a / d: the platform's rounding MulDiv of n, 2a and d, halved, plus one
// when odd. (The time machine of the editors has a rounding of its own under
// the same name, hence the namespace.)
namespace audiotime {
int32_t RoundMulDiv(int32_t n, int32_t a, int32_t d);
}

// The nominal rate times 625, the factor of every conversion.
int32_t Rate625();
// The measured rate of the audio clock (the nominal rate until calibrated).
int32_t& CalibratedSampleRate();
// Calibrated rate * 0xFFFFFF / nominal rate (0xFFFFFF when they are equal).
int32_t& EngineClockRatio();

// A position difference at one tempo (1/10000 BPM) and back.
int32_t SamplesForPositionDelta(int32_t delta, int32_t tempo);
int32_t PosForSamplesAtTempo(int32_t samples, int32_t tempo);
int32_t SamplesAtTempoTruncated(int32_t tempo, int32_t delta);

// Samples from one position to another over a tempo list (its first cell).
// Without a list the default tempo holds.
int32_t SamplesBetween(int32_t from, int32_t to, const uint8_t* tempoList);
// The position difference, relative to `from | 0x60`, that `samples` (signed)
// cover from `from`.
int32_t PosDeltaForSamples(int32_t from, int32_t samples, const uint8_t* tempoList);

// The same on the current song's tempo list.
int32_t SamplesBetweenSong(int32_t from, int32_t to);
int32_t SamplesForLengthSong(int32_t from, int32_t length);
int32_t PosDeltaForSamplesSong(int32_t from, int32_t samples);
// Samples from 0 on the engine song's list; 0 without engine song.
int32_t EngineSamplePosition(int32_t position);
// The engine song's tempo value, 120000 without song.
int32_t SongTempoOrDefault();

// ---- Calibration -----------------------------------------------------------------

// Preference offsets of the calibration table and the engine options.
constexpr int kPrefsEngineOptions = 342;
constexpr int kPrefsHardwareId = 388;
constexpr int kPrefsRate44100 = 390;
constexpr int kPrefsOtherRateCode = 414;
constexpr int kPrefsRate48000 = 402;
constexpr int kPrefsOtherRate = 426;
constexpr int kCalibrationBias = 49876;

struct CalibrationState {
  int32_t period = 1000;
  int32_t countdown = 500;
  int32_t periods = -1;
  int32_t start = -1;
  uint8_t state = 0;  // 0 idle, 1 measuring while streaming, 255 while not
};
CalibrationState& Calibration();

// What the measurement asks of its neighbours: the hardware identification,
// the engine song's clock source index, whether devices are active and
// stream, the device position, whether an audition is starting, and the
// slot of the engine's per-tick routine.
struct CalibrationHooks {
  uint16_t (*hardwareId)() = nullptr;
  int (*clockSourceIndex)() = nullptr;
  int (*activeDevices)() = nullptr;
  bool (*devicesStreaming)() = nullptr;
  int32_t (*devicePosition)() = nullptr;
  bool (*auditionStarting)() = nullptr;
  void (*clearMeasuredSyncRates)() = nullptr;
  void (*markPrefsChanged)() = nullptr;
};
CalibrationHooks& CalibrationServices();
using TickRoutine = void (*)();
// The routine the engine's tick runs (the measurement installs itself here
// and puts the saved routine back when done).
TickRoutine& AudioTickRoutine();

// Sets the nominal and calibrated rate; starts a measurement or applies the
// stored calibration.
void SetAudioRate(int32_t rate, bool forceCalibration);
// The measurement routine (installed as the tick routine while it runs).
void CalibrationTick();
// Elapsed measurement counts; `total` gets the whole.
int32_t CalibrationProgress(int32_t* total);
// Writes the calibrated rate of 44100 or 48000 into the table.
void StoreCalibratedRate();

// The current song's rate (44100 when it holds none), and the nominal and
// calibrated rates written into it as codes.
int32_t SongRate();
void StoreSongRates();
