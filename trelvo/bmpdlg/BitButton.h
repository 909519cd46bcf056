// A push button that shows a small bitmap of the program's resources beside
// its caption. A click latches it down (drawn pressed, with a white dither)
// until the next click, unless it was made with the no-toggle flag; when
// disabled, image and caption are drawn embossed. It keeps the colour
// button's face, bevel and dither.
#pragma once

#include "host/afx/Afx.h"
#include "trelvo/bmpdlg/Controls.h"

// The up and down arrows (33 x 13) of the dialogs' move buttons.
enum : int { IDB_BITBUTTON_UP = 1900, IDB_BITBUTTON_DOWN = 1901 };
// Makes the arrow bitmaps resources of the program (once).
void RegisterBitButtonBitmaps();

class CBitButton : public CColorButton {
 public:
  CBitButton();
  ~CBitButton() override;

  // Subclasses the dialog's control `id` and loads the images of bitmap
  // `bitmapId` at width x height (0 keeps the resource's size); flags bit 0:
  // no toggle. 1 only when both succeed.
  int Create(int id, int bitmapId, CWnd* parent, int width, int height, int spacing, int flags);
  // Both images from the bitmap resource; 0 when either is missing.
  int LoadImages(int bitmapId, int width, int height);
  // Auto layout with this gap before the image; the previous gap.
  int SetImageSpacing(int pixels);
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  int autoLayout = 1;
  int imageX = 0, imageY = 0, captionX = 0, captionY = 0;
  int imageSpacing = 4;
  int captionMargin = 8;
  HICON icon = nullptr;
  HBITMAP image = nullptr, disabledImage = nullptr;
  int imageWidth = 0, imageHeight = 0;
  int reserved = 0;
  int border = 0;
  UINT lastAction = 0, lastState = 0;
  int latched = 0;
  int noToggle = 0;

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()

 private:
  void Press();
  void FreeImages();
};
