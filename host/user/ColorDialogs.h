// The common colour dialog: a real dialog window with the 48 basic colours,
// the caller's 16 custom colours and, when opened fully, the colour as
// hue, saturation and luminosity (0..239, 0..240, 0..240) and as red,
// green and blue (0..255) with a sample and "Add to Custom Colors". A test
// answers it with a dialog script for IDD_CHOOSE_COLOR; headless without
// one it answers with OK and the colour it started from.
#pragma once

#include "host/base/Types.h"

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 entries, read and written back
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} CHOOSECOLORA, CHOOSECOLOR, *LPCHOOSECOLOR;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

enum : int {
  IDD_CHOOSE_COLOR = 1540,
  IDC_COLOR_BASIC = 0x02D0,    // 48 cells, row by row (8 a row)
  IDC_COLOR_CUSTOM = 0x0300,   // 16 cells, row by row (8 a row)
  IDC_COLOR_DEFINE = 0x02CF,   // "Define Custom Colors >>"
  IDC_COLOR_SAMPLE = 0x02C5,
  IDC_COLOR_HUE = 0x02BF,
  IDC_COLOR_SAT = 0x02C0,
  IDC_COLOR_LUM = 0x02C1,
  IDC_COLOR_RED = 0x02C2,
  IDC_COLOR_GREEN = 0x02C3,
  IDC_COLOR_BLUE = 0x02C4,
  IDC_COLOR_ADD = 0x02C8,      // "Add to Custom Colors"
};

constexpr int kBasicColorCount = 48;
constexpr int kCustomColorCount = 16;
// The basic colours in cell order.
extern const COLORREF kBasicColors[kBasicColorCount];

// Hue 0..239, saturation and luminosity 0..240, and back.
void ColorToHls(COLORREF colour, int* hue, int* lum, int* sat);
COLORREF HlsToColor(int hue, int lum, int sat);

// TRUE on OK with rgbResult set (and the custom colours as the user left
// them); FALSE when cancelled or the record is unusable (a wrong size or
// no custom colour table). Without CC_RGBINIT the dialog starts on black.
BOOL ChooseColor(LPCHOOSECOLOR choice);
