// The ten-band graphic EQ (101): ten parametric EQ bands in series at 60,
// 170, 310, 600, 800, 1000, 3000, 6000, 12000 and 16000 Hz, Q 1, whose gains
// are the ten parameters "eq band 0" ... "eq band 9" (-12.5..12.5 dB). Only
// the bands whose gain exceeds 0.1 dB filter.
//
// CGraphicEQCtrl is the curve window of its editor: the ten gains as handles
// on a skinned background, joined by a spline; dragging a handle changes its
// value, a double click puts it back to its starting value, and every change
// is posted to the parent dialog as message 1279 (wParam the control,
// lParam the point's index, or -1 at the start and end of a drag).
#pragma once

#include "trelvo/skin/Spline.h"

#include <vector>

#include "host/afx/Afx.h"
#include "trelvo/AudioEffects/AudioEffect.h"

class CParametricEQ;

class CGraphicEQ : public CAudioEffect {
 public:
  enum { kBands = 10 };
  static const float kFrequencies[kBands];

  CGraphicEQ();
  ~CGraphicEQ() override;

  BOOL CheckActive() override;
  LONG GetEffectType() override { return 101; }
  int OnGlobalPlayStart() override;
  int OnGlobalPlayStop() override;
  int OnLocalPlayStart() override;
  int OnLocalPlayStop() override;
  void DoEffect(void* samples, DWORD bytes) override;
  // The band's gain (or every band's for -1) from its parameter.
  int UpdateCoefficients(LONG band) override;
  // The editor dialog (GraphicEqDialog.h): 2 after OK, 3 after Cancel.
  int ShowEditor(HWND parent) override;

  CParametricEQ* GetBand(int i) const { return i >= 0 && i < kBands ? bands_[i] : nullptr; }

 private:
  template <typename Step>
  int ForEachBand(Step step);

  CRITICAL_SECTION section_;
  CParametricEQ* bands_[kBands] = {};
};

// The bitmap of a skinned control's background (a 32-bit top-down copy).
class CEqSkinBitmap {
 public:
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
  LONG Width() const { return width_; }
  LONG Height() const { return height_; }
  // Makes the bitmap `width` x `height` of the given pixels (0x00RRGGBB,
  // rows from the top).
  void Assign(LONG width, LONG height, const DWORD* pixels);
  DWORD Pixel(LONG x, LONG y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Draws the bitmap with its top left corner at (x, y).
  void Draw(HDC dc, int x, int y) const;

 private:
  friend bool CopyBitmapRect(CEqSkinBitmap* destination, const CEqSkinBitmap* source, LONG left, LONG top, LONG right, LONG bottom);
  LONG width_ = 0;
  LONG height_ = 0;
  std::vector<DWORD> pixels_;
};

// The destination becomes the rectangle of the source (rows from the top);
// false for a missing bitmap or a rectangle outside the source.
bool CopyBitmapRect(CEqSkinBitmap* destination, const CEqSkinBitmap* source, LONG left, LONG top, LONG right, LONG bottom);


constexpr UINT WM_GRAPHIC_EQ_CHANGED = WM_USER + 255;  // 1279

class CGraphicEQCtrl : public CWnd {
 public:
  CGraphicEQCtrl();
  ~CGraphicEQCtrl() override;

  // Takes the background from the source bitmap at the rectangle, makes
  // room for `count` points and enables the control.
  void Setup(const CEqSkinBitmap* source, void* owner, LONG left, LONG top, LONG right, LONG bottom, int count, COLORREF curve);
  // The point's x, range and value (its starting value too).
  void SetPoint(int index, int x, int minimum, int maximum, int value);
  // A new value, limited to the point's range (only while enabled).
  void SetValue(int index, int value);
  int GetValue(int index) const;
  POINT GetScreenPoint(int index) const;
  void Enable();
  void Disable();
  BOOL IsEnabled() const { return enabled_; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  int IndexAt(int x) const;
  void PointFromValue(int index);
  void ValueFromPoint(int index);
  void Notify(LPARAM index);

  CEqSkinBitmap background_;
  const CEqSkinBitmap* source_ = nullptr;
  void* owner_ = nullptr;
  RECT area_{};  // the control's rectangle in the source bitmap
  HPEN cross_ = nullptr;
  HPEN curvePen_ = nullptr;
  int count_ = 0;
  std::vector<int> x_, value_, minimum_, maximum_, default_;
  std::vector<POINT> points_;
  RECT client_{};
  BOOL enabled_ = FALSE;
  BOOL dragging_ = FALSE;
};

// Moves a window to a rectangle given in the outer coordinates of its
// dialog (less the dialog frame, and the caption with `caption`).
void PlaceChildWindow(CWnd* window, const RECT& rect, BOOL repaint, BOOL caption);
