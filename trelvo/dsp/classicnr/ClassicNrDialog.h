// The classic noise reduction's dialog ("Noise Reduction") and its command.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_CLASSIC_NR = 1557,
  IDC_CNR_NOISE = 251,
  IDC_CNR_PLAY = 326,
  IDC_CNR_RES_LOW = 298,
  IDC_CNR_RES_MEDIUM = 300,
  IDC_CNR_RES_FINE = 301,
  IDC_CNR_TEST = 307,
  IDC_CNR_NORMAL = 308,
  IDC_CNR_HIGH = 317,
  IDC_CNR_FADE = 318,
  IDC_CNR_FACTOR = 248,
  IDC_CNR_FINE = 249,
  IDC_CNR_ABS_LOW = 309,
  IDC_CNR_ABS_MEDIUM = 310,
  IDC_CNR_ABS_HARD = 311,
  IDC_CNR_RELEARN = 312,
  IDC_CNR_FAST = 313,
  IDC_CNR_TONES = 314,
  IDC_CNR_LOW_BAND = 315,
  IDC_CNR_MEDIUM_BAND = 316,
  IDC_CNR_COPY = 302,
  IDC_CNR_PREVIEW = 3,
  IDC_CNR_LOAD = 190,
  IDC_CNR_SAVE = 191,
};

// Shows the dialog; the noise project chosen on OK, else null.
ProjektInfo* RunClassicNoiseReductionDialog(ProjektInfo* target);
// Effects > "Noise Reduction...": the dialog, then the range (the whole
// project when none is marked) with undo. 1 when it ran.
int RunClassicNoiseReductionEffect(ProjektInfo* project);
