// Skin bitmap files, cutting rectangles out of them, the surface layout
// file "Surface.ini" of the bitmap folder, placing a control from a layout
// entry, and the bitmap dialog painted from its window image.
#pragma once

#include <string>

#include "host/afx/Afx.h"
#include "trelvo/bmpdlg/Dib.h"

// The frame that skin window images include: a border on each side and a
// caption band below the top border.
extern int SkinBorder;   // 3
extern int SkinCaption;  // 19

// Messages of the skinned dialog controls to their owners.
constexpr UINT WM_FADER_HCHANGE = WM_USER + 206;    // 1230
constexpr UINT WM_FADER_VCHANGE = WM_USER + 207;    // 1231
constexpr UINT WM_KNOB_CHANGE = WM_USER + 223;      // 1247
constexpr UINT WM_CTRL_WHEEL = WM_USER + 224;       // 1248
constexpr UINT WM_CTRL_RCLICK = WM_USER + 225;      // 1249
constexpr UINT WM_DUALRING_CHANGE = WM_USER + 255;  // 1279

// Folder + file name (with its extension) read into a new bitmap stored in
// `out` (also on failure, then empty and the caller's); with `palette` a
// palette of it too (none when that fails). 1 or 0.
int LoadSkinDib(const char* fileName, const char* folder, CDIB** out, CDIBPal** palette);
// The file name.BMP (any letter case) of the folder; none and 0 without one.
int LoadSkinBitmapFile(const char* name, const char* folder, CDIB** out);
// The destination becomes the rectangle (rows from the top) of the source.
int CopyDibRect(CDIB* destination, const CDIB* source, int left, int top, int right, int bottom);

// The surface layout file: the bitmap folder's "Surface.ini".
std::string SurfaceFilePath();
// Up to four integers of the key; 1 for a non-empty value, else 0 with
// 0, 0, 1, 1.
int ReadSurfaceRect(const char* section, const char* key, int* a, int* b, int* c, int* d);
// The same plus the section's "SectionOffset" (not for a bottom of 0 or less).
int ReadSurfaceRectOffset(const char* section, const char* key, RECT* rect);
// The element's "%sColor" (three values 0..255) and "%sHeight" (1..99)
// replace the inputs when present.
void ReadSurfaceColorAndHeight(const char* section, const char* element, COLORREF* colour, int* height);

// Steps 2 to 4 of making a control from a layout entry: the rectangle read
// (and offset), the window moved up and left by `border`; the unshifted
// rectangle in `rect`. False when the key is missing (the control stays).
bool PlaceFromSurface(CWnd* control, const char* section, const char* element, const POINT* offset, int border,
                      RECT* rect);
// The border a button or a knob of the rack is placed with: the system's
// dialog frame (or border) width, SkinBorder / 1 when it reports none.
int SystemFrameBorder();
int SystemBorder();

class CBitmapCtrl : public CStatic {
 public:
  ~CBitmapCtrl() override;
};

class CBitmapDialog : public CDialog {
 public:
  CBitmapDialog(UINT templateId, CWnd* parent);
  ~CBitmapDialog() override;

  int SetBitmaps(CDIB* background, CDIB* second, int flags);
  BOOL CreateModeless();
  BOOL OnInitDialog() override;

  int movable = 0;
  int anchorX = 0, anchorY = 0;
  int ownsBitmaps = 0;
  CDIB* background = nullptr;
  CDIB* second = nullptr;
  UINT templateId;
  CWnd* parentWindow;
  int dragging = 0;

 protected:
  afx_msg void OnNcPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// What the bitmap dialog and the processing dialogs do with a wheel turn:
// message 1248 with the signed delta to the window under the cursor.
void ForwardWheel(short delta);
