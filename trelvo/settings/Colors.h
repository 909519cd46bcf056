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
};

extern DisplayColors g_Colors;

// Reads the keys of the sections "Colors" and "Colors_P0" from the file, or
// from the program's profile when none is given, each with its current value
// as the default.
void LoadColorScheme(DisplayColors* colors, const char* file);
// The program's profile file: "<program>.ini" beside the program.
const char* GetProfilePath();
