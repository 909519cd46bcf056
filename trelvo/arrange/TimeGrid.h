// The time grid of a display: where the ticks of its ruler lie in every
// time unit and which of them carry labels, the grid lines through the
// lanes, the level lines of wave displays in dB and the volume scale beside
// VIP tracks. All position arithmetic runs in doubles or 64-bit integers,
// so long projects at fine units never wrap.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct DisplayInfo;
struct ProjektInfo;

// n rounded down to 1, 2 or 5 times a power of ten; 1 for n <= 0.
LONGLONG NiceInterval(LONGLONG n);
// A round tick interval (samples) in the project's time unit for a span of
// g samples.
double TickInterval(const ProjektInfo* project, double g);
// The score of a label text: lower for rounder labels.
LONGLONG LabelRoundness(const ProjektInfo* project, const char* text, bool flag);

// Ruler flags of a project's grid: 1 the ruler shows the grid (while the
// project snaps to it), 2 displayed times have the time offset taken off (the
// grid flag "use Offset for Grid").
enum : DWORD { RF_GRID_RULER = 0x1, RF_SUBTRACT_OFFSET = 0x2 };
DWORD RulerFlags(const ProjektInfo* project);
// Pen style of the grid lines (PS_SOLID .. PS_DASHDOTDOT), 5: no lines.
extern LONG g_GridLineStyle;

// The ticks of a display's time ruler (or grid ruler) within its section,
// and whether they are musical (bars and grid rulers choose labels by
// roundness).
struct GridTicks {
  std::vector<double> positions;
  bool musical = false;
};
GridTicks ComputeGridTicks(const ProjektInfo* project, const DisplayInfo* di);

// Level lines of a wave display: 0, +-step, +-2 step ... within the value
// range, one per 40 pixels.
std::vector<double> LevelLineValues(const DisplayInfo* di);
// "%-3.1f dB" of 20 log10(|v| / 2^(bits-1)); empty for 0.
std::string LevelLineLabel(double v, LONG bits);
// The volume scale's text at track value v: " %3.0f" for no attenuation,
// else "-%3.0f"; empty at -32768 and below.
std::string VolumeScaleLabel(double v);

// Flags of DrawTimeGrid.
enum : DWORD { TG_RULER = 0x1, TG_NO_LEVELS = 0x2 };
// With TG_RULER the ticks and labels into the ruler band above `di`,
// without it the grid lines through the display; the level lines and the
// volume scale unless TG_NO_LEVELS.
void DrawTimeGrid(ProjektInfo* project, const DisplayInfo* di, HDC dc, BOOL withLines, DWORD flags);
// The volume scale's label of track value `value` at its height, right of
// the lane's content (nothing without `withLabel` or below -32767).
void DrawVolumeScaleLabel(const DisplayInfo* di, double value, ProjektInfo* project, HDC dc, BOOL withLabel);
// Whether a VIP's lanes show the volume scale (switched per project).
bool ShowsVolumeScale(const ProjektInfo* project);

// Whether the lanes show the grid lines: while the project snaps to its
// grid, or when it was made to show its grid.
bool ShowsTimeGrid(const ProjektInfo* project);
