// The mixer's vocabulary: the control tables of a channel strip and of the
// master section (their names are the sections of "mixer.ini"), the value
// laws between the 0..1 values of faders and knobs and the numbers shown,
// the tip texts, the automation steps of the volume envelope, the level
// meter scale and its state, and the snapshot names.
#pragma once

#include <cstddef>
#include <string>

#include "host/base/Types.h"
#include "trelvo/skin/Sctrl.h"

extern const SctrlCtrlInfo StripCtrlTable[];
extern const SctrlCtrlInfo MasterCtrlTable[];

// The mixer's texts by string number (empty for an unknown number).
const char* MixerText(int number);

// The volume law: fader position 0..1, linking scale 0..1, -70..+6 dB.
double FaderToLinkScale(float position);
double LinkScaleToFader(float scale);
double FaderPosToDb(double position);
double DbToFaderPos(double db);
// A linear gain (master channel values) as a fader position.
double GainToFaderPos(double gain);
// The frequency law of the master EQ knobs.
double KnobToFreq(double x);
double FreqToKnob(double f);

// The laws of the mixer controls by function number. `limiterMode` is the
// master channel's dynamics mode (216 only); `stored` the limiter's stored
// threshold or ratio that its text shows.
double MixerToDisplay(int id, double x, LONG limiterMode);
// The inverse, always within 0..1.
double MixerFromDisplay(int id, double number, LONG limiterMode);
// The value text; false for an id without a law.
bool FormatMixerValue(int id, double x, int subindex, char* text, size_t size, double stored);
// Attaches the law of the control's id (toDisplay, fromDisplay and
// formatValue) to a fader or knob.
void AttachMixerLaw(SctrlControl* c);

// The steps of the volume envelope (0 = -70 dB, 90 = 0 dB, 110 = +6 dB).
LONG AutomationStepToVolume(LONG step);
LONG VolumeToAutomationStep(LONG word);

// What the tip text needs to know of the project; the window gives it.
struct MixerTipSource {
  // The name of track n, null when there is none.
  const char* (*trackName)(ProjektInfo* project, int n) = nullptr;
  // The bus of send k of track n (-1 none) and whether it is pre-fader.
  int (*auxSend)(ProjektInfo* project, int n, int k, int* pre) = nullptr;
  // The output device name of track n, or the name of the bus it feeds.
  std::string (*playDevice)(ProjektInfo* project, int n) = nullptr;
  // The master's output device name.
  std::string (*masterDevice)(ProjektInfo* project) = nullptr;
  // The mix output file name.
  std::string (*mixFileName)(ProjektInfo* project) = nullptr;
};
// The tip of a control: with `faderOnly` only for controls with a fader
// part. Empty when the kind has no name or the control gives no tip.
std::string BuildMixerTip(SctrlControl* c, ProjektInfo* project, int faderOnly, const MixerTipSource& source);

// A level meter channel: segments from the bottom, their thresholds and
// colours, the level, the held peak and the over flag.
struct MeterStateSegment {
  RECT rect;
  COLORREF lit, dark;
  DWORD state;  // bit 2 drawn lit, bit 3 drawn dark
  LONG threshold;
  BYTE separator;
};
constexpr int kMeterMaxSegments = 48;
struct MeterState {
  MeterStateSegment segments[kMeterMaxSegments];
  int count = 0;
  int x = 0, y = 0, width = 0, height = 0;
  DWORD flags = 0;     // bit 0 separators, 1 drawn by segments, 4 alternate over colour, 5 over
  LONG peakThreshold = 0;
  LONG level = 0;      // 0..65534, 32767 full scale
  DWORD peakTime = 0;  // ms
  double decay = 0.9;
};
enum : DWORD { METER_STATE_SEGMENTS = 0x2, METER_STATE_OVER = 0x20 };
constexpr double kMeterFallMs = 333.0;

// The scale for a window zoom (40 segments at 0.99 and above, else 20);
// x = -1 keeps the segment rectangles.
void BuildMeterScale(MeterState* m, int x, int y, int width, int height, DWORD flags, double zoomY,
                     int floatSamples);
void FeedMeterState(MeterState* m, LONG value, DWORD now);
void FallMeterState(MeterState* m, DWORD now);
void ResetMeterState(MeterState* m, int full);
// The highest lit segment (0 when only the floor is lit).
int MeterTopSegment(const MeterState* m);

// The name an unnamed snapshot of slot k gets.
std::string DefaultSnapshotName(int slot);
