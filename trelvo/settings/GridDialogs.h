// The bar definitions dialog (metre, tempo and ticks per quarter of a
// project) and the snap and grid dialog (snap mode, grid length, offset and
// partitions), both working on the project's record.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_BAR_DEFINITIONS = 130,
  IDC_TAKT_NUMERATOR = 102,
  IDC_TAKT_TEMPO = 103,
  IDC_TAKT_DENOMINATOR = 161,
  IDC_TAKT_PPQ = 162,

  IDD_SNAP_AND_GRID = 132,
  IDC_RASTER_OBJECT = 150,
  IDC_RASTER_RANGE = 151,
  IDC_RASTER_BAR = 152,
  IDC_RASTER_MODE4 = 153,  // hidden
  IDC_RASTER_TEMPO = 160,
  IDC_RASTER_GET_BPM = 170,
  IDC_RASTER_OFFSET = 171,
  IDC_RASTER_BAR_DEFINITIONS = 172,
  IDC_RASTER_GET_RANGE = 173,
  IDC_RASTER_BEATS = 174,
  IDC_RASTER_GET_POSITION = 175,
  IDC_RASTER_PARTITIONS = 176,
  IDC_RASTER_USE_OFFSET = 685,
  IDC_RASTER_SNAP_ON = 686,
};

// The project's grid flag word: the displayed times count from the grid
// offset ("use Offset for Grid").
constexpr DWORD kGridUseOffset = 0x02;

// Metre, tempo (quarters per minute) and ticks per quarter.
struct BarDefinition {
  LONG numerator;
  LONG denominator;
  double tempo;
  LONG ppq;
};

// The dialog on `values`; on OK they take what was typed (a value that is
// not a positive number keeps the one before). False when cancelled.
bool RunBarDefinitions(BarDefinition* values);
// The view's command: the project's metre, tempo and resolution edited and
// written back on OK; the project is redrawn then.
bool EditBarDefinitions(ProjektInfo* project);

// The snap and grid dialog: on OK the project's grid takes the dialog's
// values, on Cancel it keeps what it had; redrawn in both cases.
bool EditSnapAndGrid(ProjektInfo* project);
