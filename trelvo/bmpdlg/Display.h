// The display controls of the skinned dialogs: a level bar cut from two
// skin images, a text field over a chosen background, and a text field
// whose owner draws into it first.
#pragma once

#include <functional>
#include <string>

#include "host/afx/Afx.h"
#include "host/kernel/Sync.h"
#include "trelvo/bmpdlg/Dib.h"
#include "trelvo/bmpdlg/SkinSurface.h"

// Bits for the meter's setup. METER_REVERSED implies horizontal, and METER_DB selects the
// logarithmic scale between minDb and maxDb.
enum : int { METER_HORIZONTAL = 0x1, METER_FALLOFF = 0x2, METER_DB = 0x4, METER_REVERSED = 0x8 };
// Bits for the text field's setup. TEXT_GRAB, TEXT_BLACK and TEXT_SOLID each choose a background,
// and the earlier one in that order wins when they are combined.
enum : int { TEXT_OWN_TEXT = 0x1, TEXT_SHADOW = 0x2, TEXT_GRAB = 0x4, TEXT_BLACK = 0x8, TEXT_SOLID = 0x10 };

// The lit pixels of a meter for an input value.
int MeterPixels(int value, int fullScale, int length, bool db, float minDb, float maxDb);
// The level after one fall-off tick.
int MeterFallOff(int level, int length);
// The text SetFloat shows.
std::string FormatStaticFloat(float value, int decimals);
// A text shortened with "..." until `width` of it fits (`measure` gives a
// text's width); three characters or fewer are never shortened.
std::string ShortenToFit(std::string text, int width, const std::function<int(const std::string&)>& measure);

// SetLevel takes input units and converts them to pixels at once; painting and fall-off then work
// in pixels alone. SetupFromSkin must have supplied both images before anything is drawn.
class RL_PeakMeterCtrl : public CStatic {
 public:
  ~RL_PeakMeterCtrl() override;
  void SetupFromSkin(int fullScale, const CDIB* window, const CDIB* element, int flags, int left, int top, int right,
                     int bottom);
  void SetLevel(int value);

  int dbScale = 0, horizontal = 0, falloff = 0, reversed = 0;
  int fullScale = 1;
  // Pixels along the direction of growth, kept at 1 or more.
  int length = 1;
  // Lit pixels, not an input value, so it has to be rescaled whenever the length changes.
  int level = 0;
  // The ends of the decibel scale: minDb maps to an empty bar and maxDb to a full one. They must
  // differ, since their difference is a divisor.
  float minDb = -50.0f, maxDb = 0.0f;
  // Cached client area, refreshed by setup and WM_SIZE and used by both invalidation and painting.
  RECT client{};
  int timerId = -1;
  // Copies owned by the control and deleted with it. The skin images they were cut from stay with
  // the caller.
  CDIB *off = nullptr, *lit = nullptr;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void InvalidateStrip(int from, int to);
};

bool CreatePeakMeterFromSurface(RL_PeakMeterCtrl* meter, const char* element, int id, int fullScale, int flags,
                                CWnd* parent, const char* section, const CDIB* window, const CDIB* elementImage,
                                const POINT* offset);

// Keeps its own text and repaints through an offscreen bitmap. Setup stores the look, SetText and
// WM_SETTEXT replace the string, and derived classes add their drawing through PaintField.
class RL_Static : public CStatic {
 public:
  ~RL_Static() override;
  void Setup(int id, const char* text, int fontHeight, COLORREF colour, int flags, const CDIB* background, int left,
             int top, int right, int bottom);
  // Null is taken as an empty string. Works without a window too; the text is then stored and
  // shown by a later paint.
  void SetText(const char* text);
  void SetFloat(float value, int decimals);
  const char* Text() const { return text; }

  int grabBackground = 0, shadow = 0, blackBackground = 0, solidBackground = 0, imageBackground = 0;
  CDC* memDC = nullptr;
  // `grabbed` holds the parent's pixels for TEXT_GRAB, and `offscreen` is the bitmap selected into
  // memDC.
  CBitmap *grabbed = nullptr, *offscreen = nullptr;
  // Longer strings are cut to 255 characters plus the terminator.
  char text[256] = "";
  RECT client{};
  // Set after the parent's pixels have been copied, so later paints reuse them and do not pick up
  // the field's own output.
  int backgroundGrabbed = 0;
  COLORREF textColour = 0, solidColour = RGB(128, 128, 128);
  CDIB* background = nullptr;
  int id = -1;
  int fontHeight = 0;
  CFont font;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg LRESULT OnSetText(WPARAM, LPARAM text);
  DECLARE_MESSAGE_MAP()

  // Paints the field into `dc`; `user` runs after the background.
  void PaintField(CDC* dc, const std::function<void(CDC*, const RECT&)>& user, bool rightAlign);
  // The part of setup shared with CUserBitmapCtrl, whose Setup has a different parameter list and
  // hides the one here.
  void SetupField(int id, const char* text, int fontHeight, COLORREF colour, int flags, const CDIB* background,
                  int left, int top, int right, int bottom);
};

bool CreateStaticFromSurface(RL_Static* field, const char* element, int id, const char* text, int fontHeight,
                             COLORREF colour, DWORD style, int flags, CWnd* parent, const char* section,
                             const CDIB* background, const POINT* offset);

using UserDrawFn = void (*)(CDC* dc, const RECT* client, void* data);
using UserContextFn = void (*)(void** context);

// Lets a callback draw between background and text. OnPaint and Redraw both go through
// PaintSerialised, so the callback can run from either.
class CUserBitmapCtrl : public RL_Static {
 public:
  CUserBitmapCtrl();
  ~CUserBitmapCtrl() override;
  void Setup(int id, const char* text, int fontHeight, COLORREF colour, int flags, const CDIB* background, int left,
             int top, int right, int bottom, UserDrawFn draw, UserContextFn create, UserContextFn destroy, void* data);
  void Redraw();

  // Zero suppresses the callback while background and text are still painted.
  int drawUser = 1;
  UserDrawFn draw = nullptr;
  UserContextFn create = nullptr, destroy = nullptr;
  void* userData = nullptr;
  // Filled by create and released by destroy in the destructor. The draw callback receives it only
  // while userData is null.
  void* context = nullptr;
  int painting = 0;
  // Held for the whole paint, callback included. It lives from constructor to destructor.
  CRITICAL_SECTION section;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void PaintSerialised(CDC* dc);
};

bool CreateUserBitmapCtrlFromSurface(CUserBitmapCtrl* control, const char* element, int id, UserDrawFn draw,
                                     UserContextFn create, UserContextFn destroy, const char* text, int fontHeight,
                                     COLORREF colour, DWORD style, int flags, CWnd* parent, const char* section,
                                     const CDIB* background, const POINT* offset, void* data);
