// The skinned slider of the processing dialogs and the rack modules: a
// track image (or, in bar mode, a coloured bar) and a thumb image,
// double-buffered, reporting every change of the user to its owner.
#pragma once

#include "host/afx/Afx.h"
#include "trelvo/bmpdlg/Dib.h"

// Flags of both setups.
enum : int {
  FADER_HORIZONTAL = 0x1,
  FADER_GRAB_BACKGROUND = 0x2,
  FADER_FIT_TRACK = 0x4,
  FADER_OPAQUE_THUMB = 0x8,
  FADER_REPAINT_NOW = 0x10,
  FADER_BAR = 0x20,
  FADER_RED_AT_ZERO = 0x40,
  FADER_SIZE_TO_TRACK = 0x80,
  FADER_KEEP_WINDOW_ENABLED = 0x100,
};

// Thumb geometry of a fader of client size w x h.
struct FaderGeometry {
  int start, end, thumbPos;
  RECT thumb;
};
FaderGeometry ComputeFaderGeometry(bool horizontal, int thumbWidth, int thumbHeight, const RECT& client, int value,
                                   int minimum, int maximum);
// The value at thumb position p (travel start..end).
int FaderValueAt(bool horizontal, double p, int start, int end, int minimum, int maximum);

class RL_Fader : public CStatic {
 public:
  RL_Fader();
  ~RL_Fader() override;

  void Setup(int id, int max, int centre, COLORREF fill, int value, CWnd* owner, int thumbId, int centreThumbId,
             int trackId, int flags, int overlayId, COLORREF fillAtCentre);
  void SetupFromSkin(int id, int max, int centre, int value, CWnd* owner, const CDIB* window, const CDIB* element,
                     int flags, int left, int top, int right, int bottom, int thumbWidth, int thumbHeight);
  void SetPos(int value);
  int GetPos() const { return value; }
  void SetRange(int minimum, int maximum) { min = minimum, max = maximum; }
  void SetCentre(int c) { centre = c; }
  void SetThumbSize(int width, int height) { thumbWidth = width, thumbHeight = height; }
  void ShowFill(int on);
  void EnableFader(int enable);
  void Step(int delta);
  void SetPosNotify(int value, int notify);

  int centre = 0;
  int previous = 0;
  COLORREF fillColour = 0;
  COLORREF fillColourAtCentre = static_cast<COLORREF>(-1);
  int id = 0;
  CWnd* owner = nullptr;
  int flags = 0;
  int opaqueThumb = 0;
  CBitmap* grabbedBackground = nullptr;
  int backgroundGrabbed = 0;
  int thumbHeight = 0, thumbWidth = 0;
  int page = 10;
  int fitTrack = 0;
  RECT clientRect{}, thumbRect{};
  int lastX = 0, lastY = 0;
  double dragPos = 0;
  int dragging = 0;
  int horizontal = 0, grabBackground = 0;
  CDC* memDC = nullptr;
  CBitmap* offscreen = nullptr;
  CDIB *track = nullptr, *thumb = nullptr, *centreThumb = nullptr, *overlay = nullptr, *blinkThumb = nullptr;
  int value = 0;
  int thumbPos = 0;
  int end = 0, start = 0;
  int max = 0, min = 0;
  int trackWidth = 1, trackHeight = 1;
  int blinkState = 0;
  BYTE enabled = 1, keepWindowEnabled = 0;
  int showFill = 0;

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
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
  afx_msg LRESULT OnCtrlWheel(WPARAM delta, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateGeometry();
  void Notify(int code);
  void Paint(CDC* target);
  void DropBuffers();
  void SetFlagFields(int f);
};

// Creates the fader (style 0x120) from its layout entry and sets it up from
// the skin images; false when the entry is missing.
bool CreateFaderFromSurface(RL_Fader* fader, const char* element, int id, int max, int centre, int value,
                            int thumbWidth, int thumbHeight, int flags, CWnd* parent, const char* section,
                            const CDIB* window, const CDIB* elementImage, const POINT* offset);
