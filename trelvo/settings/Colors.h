// The display colours of the arrangement, the dialogs and the oscilloscope
// (0x00BBGGRR values), their built-in values and the colour schemes read
// from the profile or from a scheme file.
#pragma once

#include "host/base/Types.h"

struct DisplayColors {
  COLORREF Envelopes;
  COLORREF ForeGround;
  COLORREF BackGround;
  COLORREF BackGround2;
  COLORREF SelectedObjectColor;
  COLORREF SelectedObjectColor2;
  COLORREF HighlightCrossFadeBackGround;
  COLORREF DlgBackGround;
  COLORREF DlgBackGround2;
  COLORREF VipBackground;
  COLORREF VipBackground2;
  COLORREF VipBackgroundTransparent;
  COLORREF VipBackgroundCrossFade;
  COLORREF Grid;
  COLORREF RubberBands;
  COLORREF PanoramaRubberBands;
  COLORREF TimeWindowFont;
  COLORREF TimeWindowBack;
  COLORREF OsciGridColor;
  COLORREF OsciWaveColor;
  COLORREF OsciBackColor;
  COLORREF OsciPeakColor0;
  COLORREF OsciPeakColor1;
  COLORREF OsciPeakColor2;
  COLORREF Further;
  COLORREF Window;        // written to scheme files, never read from them
  COLORREF OsciRmsColor;  // read from scheme files, never written
};

extern DisplayColors g_Colors;

// Reads the keys of the sections "Colors" and "Colors_P0" from the file, or
// from the program's profile when none is given, each with its current value
// as the default.
void LoadColorScheme(DisplayColors* colors, const char* file);
// Writes the scheme keys in their order, each as a signed decimal: into the
// file, or without one into the program's profile, there only the keys whose
// value differs from `previous` (all without `previous`). False when a key
// could not be written.
bool SaveColorScheme(const DisplayColors* colors, const DisplayColors* previous, const char* file);
// The program's profile file: "<program>.ini" beside the program.
const char* GetProfilePath();
