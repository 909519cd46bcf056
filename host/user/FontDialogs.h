// The common font dialog: a real dialog window with the list of font faces
// the host knows, the point size, bold and italic and a sample line. A test
// answers it with a dialog script for IDD_CHOOSE_FONT; headless without one
// it answers with OK, the font it was given unchanged.
#pragma once

#include "host/base/Types.h"
#include "host/gdi/Fonts.h"

typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONT lpLogFont;
  INT iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  WORD nFontType;
  WORD wReserved;
  INT nSizeMin;
  INT nSizeMax;
} CHOOSEFONTA, CHOOSEFONT, *LPCHOOSEFONT;

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH 0x00000003
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000
#define CF_FORCEFONTEXIST 0x00010000

// The dialog's number (for scripts) and its controls.
enum : int {
  IDD_CHOOSE_FONT = 1543,
  IDC_FONT_FACES = 0x0470,   // list of faces
  IDC_FONT_SIZE = 0x0472,    // point size
  IDC_FONT_BOLD = 0x0410,    // check box
  IDC_FONT_ITALIC = 0x0411,  // check box
  IDC_FONT_SAMPLE = 0x0444,
};

// TRUE on OK with *lpLogFont and iPointSize set from the choice (the face,
// the height at 96 pixels per inch, weight and italic); FALSE when cancelled
// or the record is unusable.
BOOL ChooseFont(LPCHOOSEFONT choice);
