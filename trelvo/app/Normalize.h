// Normalize: the peak measurement (exact for short spans, through the
// overview for long ones), the gain, and the normalize dialog that sets the
// level in percent, in dB or as a peak change before the range is scaled.
#pragma once

#include <string>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

constexpr int IDD_NORMALIZE = 2161;
enum : int {
  IDC_NORM_PERCENT = 127,
  IDC_NORM_DB = 466,
  IDC_NORM_CHANGE = 249,
  IDC_NORM_PEAK = 3811,
  IDC_NORM_FADER = 3810,
  IDC_NORM_200 = 129,
  IDC_NORM_100 = 124,
  IDC_NORM_95 = 128,
  IDC_NORM_50 = 125,
  IDC_NORM_VIRTUAL = 3812,
  IDC_NORM_DESTRUCTIVE = 3813,
  IDC_NORM_INDEPENDENT = 3814,
  IDC_NORM_UNIFIED = 3815,
  IDC_NORM_COPY = 302,
  IDC_NORM_SET = 4,
  IDC_NORM_GET = 5,
  IDC_NORM_PLAY = 3,
  IDC_NORM_HELP = 57670,
};
// The fader's bitmaps among the program's resources.
enum : int { IDB_NORM_THUMB = 578, IDB_NORM_THUMB_CENTRE = 577, IDB_NORM_TRACK = 573 };
constexpr UINT kZeroValuesText = 265, kSearchingMaximumText = 21325, kNormalizingText = 21326;
// Spans up to this many frames are measured sample by sample.
constexpr LONG kExactPeakFrames = 32000;

// The largest magnitude of frames [a, b) of a record in its own scale
// (float records times 8388607); mode 1 the right, 2 the left side of an
// interleaved record, else both.
float MeasureChannelPeak(ProjektInfo* project, SampleInfo* record, LONG a, LONG b, int mode);
// The largest MeasureChannelPeak over the project's records (b held to the
// project's length); 0 for an empty span.
float MeasureRangePeakRaw(ProjektInfo* project, LONG a, LONG b, int mode);
// The gain that brings `peak` (the record's scale) to `factor` percent.
double NormalizeGain(double factor, LONG fullScale, LONG bits, double peak);

// What the dialog's read-outs show for a factor v, full scale F and peak.
struct NormalizeTexts {
  std::string percent, db, change, peak;
};
NormalizeTexts FormatNormalizeTexts(double v, double fullScale, double peak);
// The factor a typed dB level or peak change gives.
double FactorFromDb(double db);
double FactorFromChange(double db, double peak, double fullScale);

// The dialog step of normalize: the peak measured, the dialog run, its
// choices stored. 1 lets the caller scale destructively, 0 when cancelled,
// refused (a zero peak) or done virtually.
int RunNormalizeDialog(ProjektInfo* project, PlayListEntry* object, int mode);
