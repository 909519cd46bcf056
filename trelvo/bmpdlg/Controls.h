// The XY control of the rack modules, the owner-drawn preset menu, the
// colour push button and the coloured frames of the processing dialogs.
#pragma once

#include <vector>

#include "host/afx/Afx.h"
#include "host/afx/BitmapButton.h"
#include "trelvo/bmpdlg/Dib.h"

// The point of an XY control for its values (client rectangle edges).
POINT DualRingPoint(const RECT& r, int x, int xmin, int xmax, int y, int ymin, int ymax);
// The values of an XY control for a point.
void DualRingValues(const RECT& r, POINT p, int xmin, int xmax, int ymin, int ymax, int* x, int* y);
// The blend of two 24-bit images for the fractions (rows from the top of
// the source rectangle); every byte 10 when either image has no pixels.
void DualRingMix(CDIB* out, const CDIB* a, const CDIB* b, const RECT& source, float fx, float fy);

class CDualRingCtrl : public CWnd {
 public:
  CDualRingCtrl();
  ~CDualRingCtrl() override;

  void SetImages(const CDIB* a, const CDIB* b, int left, int top, int right, int bottom, COLORREF cross);
  void SetXRange(int minimum, int maximum, int def);
  void SetYRange(int minimum, int maximum, int def);
  void SetX(int v);
  void SetY(int v);
  void Hide();
  void Show();
  int GetX() const { return xValue; }
  int GetY() const { return yValue; }

  int srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
  const CDIB *imageA = nullptr, *imageB = nullptr;
  CDIB output;
  float lastFx = 0, lastFy = 0;
  int xMin = 0, xMax = 1, xDefault = 0, xValue = 0;
  int yMin = 0, yMax = 1, yDefault = 0, yValue = 0;
  RECT client{};
  int pointX = 0, pointY = 0;
  int dragging = 0;
  CPen cross;
  int visible = 1;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Recompute();
  void Mix(float fx, float fy);
  void Place(CPoint p);
  void PostChange();
};

// The owner-drawn popup menu of the preset lists.
class CDynMenu : public CMenu {
 public:
  CDynMenu();
  ~CDynMenu() override;
  void SetTextColours(COLORREF normal, COLORREF selected) { textNormal = normal, textSelected = selected; }
  void SetBkColours(COLORREF normal, COLORREF selected) { bkNormal = normal, bkSelected = selected; }
  void SetFontHeights(int normal, int selected);
  BOOL AppendItem(UINT flags, UINT id, const char* text);
  void MeasureItem(LPMEASUREITEMSTRUCT item);
  void DrawItem(LPDRAWITEMSTRUCT item);

  COLORREF textNormal = RGB(0, 0, 0), textSelected = RGB(255, 255, 255);
  COLORREF bkSelected = RGB(0, 0, 128), bkNormal = RGB(255, 255, 255);
  CFont normalFont, selectedFont;
  CDC measure;
};

// One ring's colours of a bevel of width n (ring i from 0).
void BevelColours(int n, int ring, COLORREF* light, COLORREF* dark);
void DrawBevel(CDC* dc, const RECT& r, int width);
// Light grey with every second pixel of the colour, from the DC origin.
void DrawDitherRect(CDC* dc, const RECT& r, COLORREF colour);

class CColorButton : public CBitmapButton {
 public:
  CColorButton();
  BOOL Attach(int id, CWnd* parent, COLORREF face, COLORREF text, COLORREF disabledText, int bevel, BYTE bitmapMode);
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  COLORREF textColour = RGB(0, 0, 0), faceColour = RGB(192, 192, 192), disabledColour = RGB(128, 128, 128);
  int bevelWidth = 2;
  int controlId = -1;
  BYTE bitmapMode = 0;

 protected:
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CColoredFrame : public CStatic {
 public:
  BOOL Attach(int id, CWnd* parent, int style);
  CWnd* parent = nullptr;
  int style = 1;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// Lets a dialog pass an owner-draw request to the control object that
// draws it; false when the control is not one of these.
bool ReflectDrawItem(LPDRAWITEMSTRUCT item);
