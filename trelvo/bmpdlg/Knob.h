// The rotary knob of the processing dialogs and the rack, and the numeric
// edit field that is typed into, dragged, wheeled and keyed.
#pragma once

#include <string>

#include "host/afx/Afx.h"
#include "trelvo/bmpdlg/Dib.h"

enum : int {
  KNOB_TRANSPARENT = 0x1,
  KNOB_FULL_CIRCLE = 0x2,
  KNOB_REPAINT_NOW = 0x4,
  KNOB_ANGULAR = 0x10,
  KNOB_NEEDLE_6 = 0x20,
  KNOB_NEEDLE_3 = 0x40,
  KNOB_NEEDLE_FULL = 0x80,
  KNOB_KEEP_WINDOW_ENABLED = 0x100,
};

// The needle's angle in degrees from six o'clock, clockwise, for a value.
double KnobAngle(int value, int max, bool fullCircle);
// The needle's end for a centre, length and value.
POINT KnobNeedleEnd(int cx, int cy, int length, int value, int max, bool fullCircle);
// The needle's length for a centre distance and the flags.
int KnobNeedleLength(int distance, int flags);
// The value after a step (wrapping on a full circle, else held to 0..max).
int KnobStepValue(int value, int delta, int max, bool fullCircle);
// The value an angular drag gives with the pointer at (x, y) relative to
// the centre; the current value when a 300-degree knob would jump.
int KnobValueAtPointer(int dx, int dy, int value, int max, bool fullCircle);
// The next interval of the repeat timer.
int KnobNextRepeatDelay(int delay);

class CRellKnob : public CStatic {
 public:
  CRellKnob();
  ~CRellKnob() override;

  virtual void Setup(int id, int max, int defaultValue, COLORREF imageKey, int value, CWnd* owner, int flags);
  virtual void SetupFromDib(int id, int max, int defaultValue, const CDIB* source, int value, CWnd* owner, int flags,
                            int left, int top, int right, int bottom);
  void SetColours(COLORREF needle, COLORREF atDefault) { needleColour = needle, needleColourAtDefault = atDefault; }
  void SetSkinBitmap(int id) { skinBitmapId = id; }
  void SetValue(int v);
  int GetValue() const { return value; }
  void Step(int delta);
  void EnableKnob(int enable);

  int id = 0;
  int max = 0;
  int value = 0;
  int previous = 0;
  int defaultValue = 0;
  COLORREF imageKey = 0;
  CWnd* owner = nullptr;
  int transparentImage = 0, fullCircle = 0, flags = 0;
  BYTE enabled = 1, keepWindowEnabled = 0;
  int dragPhase = 0;
  int skinBitmapId = 0;
  int repeatDelay = 1000;
  BYTE stepDown = 0;
  BYTE dragging = 0;
  CDIB* image = nullptr;
  COLORREF needleColour = RGB(255, 255, 255);
  COLORREF needleColourAtDefault = RGB(100, 100, 100);
  static int lastX, lastY;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  afx_msg void OnKillFocus(CWnd* wnd);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnCtrlWheel(WPARAM delta, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Changed();
  void Press(CPoint point);
};

bool CreateKnobFromSurface(CRellKnob* knob, const char* element, int id, int defaultValue, CWnd* parent,
                           const char* section, const CDIB* source, const POINT* offset);
void ReadKnobColours(CRellKnob* knob, const char* section, const char* element, COLORREF needle, COLORREF atDefault);

// A limit of a numeric edit equal to this means none.
constexpr double kEditNoLimit = 100000.0;

enum : int {
  EDIT_NO_STRIP = 0x1,
  EDIT_TAKE_ENTER = 0x20,
  EDIT_DEFER = 0x40,
  EDIT_DEFER_KILLFOCUS = 0x80,
  EDIT_ENTER_PRESSED = 0x10000,
  EDIT_ESCAPE_PRESSED = 0x20000,
};

// The arithmetic of the numeric edit.
double EditEffectiveStep(double step, bool ctrl, bool shift, int coarse, int fine);
double EditIncrement(double value, double by, double max);
double EditDecrement(double value, double by, double min);
double EditClamp(double value, double min, double max);
// The leading number of a text, 0 when none.
double EditNumberOf(const char* text);

class TWEdit : public CEdit {
 public:
  TWEdit();
  ~TWEdit() override;

  void Setup(double step, double max, double min, int flags);
  void SetFormat(const char* format);
  double GetMin() const { return min; }
  double GetMax() const { return max; }

  int flags = 0;
  BYTE dragging = 0;
  int stripWidth = 19;
  UINT_PTR pendingTimer = 0;
  double step = 1.0, max = kEditNoLimit, min = kEditNoLimit;
  int coarse = 10, fine = 10;
  char format[20] = "%.2f";
  int startX = 0, startY = 0, curX = 0, curY = 0;
  std::string startText;

 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg LRESULT OnCtrlWheel(WPARAM delta, LPARAM);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT key, UINT repeat, UINT flags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnKillFocus(CWnd* wnd);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  double Current() const;
  double Effective() const;
  void Put(double v);
  void Report();
  void Wheel(LONG delta);
};
