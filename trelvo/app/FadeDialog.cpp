// The fade dialog of the processing commands: start and end level in
// percent and the curve, with their scroll bars and presets, and the
// curve's preview; OK fades the range.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/dsp/FadeKernels.h"
#include "trelvo/settings/ProgramSettings.h"

namespace {

// The template, kFields and the preset table are tied together by these ids alone, so an id must
// stay unique within the dialog.
enum : int {
  IDD_FADE = 115,
  IDC_FADE_IN = 3,
  IDC_FADE_OUT = 4,
  IDC_END = 131,
  IDC_END_BAR = 128,
  IDC_END_100 = 129,
  IDC_END_50 = 130,
  IDC_END_0 = 139,
  IDC_START = 134,
  IDC_START_BAR = 137,
  IDC_START_100 = 135,
  IDC_START_50 = 136,
  IDC_START_0 = 138,
  IDC_CURVE = 143,
  IDC_CURVE_BAR = 140,
  IDC_CURVE_EXP = 141,
  IDC_CURVE_LINEAR = 142,
  IDC_CURVE_LOG = 145,
  IDC_PREVIEW = 1023,
  IDC_HELP_BUTTON = 57670,
};

// The dialog's working state, owned by FadeDialog's stack frame and reached through DWLP_USER.
// Start and end are percent from 0 to 200; curve runs from -100 to 100 with 0 as linear. Each edit
// change writes its value here at once, so OK has nothing left to read.
struct FadeValues {
  LONG start, end, curve;
};

// Each edit with its scroll bar and range; the bar's top is the largest
// value (the curve's bar runs over curve + 100).
struct Field {
  int edit, bar;
  LONG low, high;
};
// The limits hold typed numbers in range and also give the bar its length, high - low, which is
// 200 steps in all three rows. Zero lies within each range, which matters because an empty edit
// counts as 0.
constexpr Field kFields[] = {
    {IDC_START, IDC_START_BAR, 0, 200}, {IDC_END, IDC_END_BAR, 0, 200}, {IDC_CURVE, IDC_CURVE_BAR, -100, 100}};

// Builds the template in code and registers it on the first call only; it has to be registered
// before DialogBoxParam asks for IDD_FADE.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = WS_BORDER | ES_AUTOHSCROLL | tab;
    const DWORD bar = SBS_VERT | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | tab;
    host::DialogResource d = host::MakeDialogResource(IDD_FADE, "Fade In/Out", host::kModalDialogStyle, 300, 196);
    struct Column {
      const char* label;
      short x;
      int edit, bar, top, middle, bottom;
      const char *topText, *middleText, *bottomText;
    };
    const Column columns[] = {
        {"Fade &Start in %", 8, IDC_START, IDC_START_BAR, IDC_START_100, IDC_START_50, IDC_START_0, "100", "50", "0"},
        {"Fade &End in %", 78, IDC_END, IDC_END_BAR, IDC_END_100, IDC_END_50, IDC_END_0, "100", "50", "0"},
        {"Fade &Curve", 148, IDC_CURVE, IDC_CURVE_BAR, IDC_CURVE_EXP, IDC_CURVE_LINEAR, IDC_CURVE_LOG, "Exp.", "Linear",
         "Log."},
    };
    for (const Column& c : columns) {
      d.items.push_back({"STATIC", c.label, -1, c.x, 6, 64, 9, SS_LEFT | WS_VISIBLE});
      d.items.push_back({"EDIT", "", c.edit, c.x, 17, 36, 12, edit});
      d.items.push_back({"SCROLLBAR", "", c.bar, static_cast<short>(c.x + 40), 17, 10, 56, bar});
      d.items.push_back({"BUTTON", c.topText, c.top, c.x, 33, 36, 12, button});
      d.items.push_back({"BUTTON", c.middleText, c.middle, c.x, 47, 36, 12, button});
      d.items.push_back({"BUTTON", c.bottomText, c.bottom, c.x, 61, 36, 12, button});
    }
    d.items.push_back({"BUTTON", "Fade &In", IDC_FADE_IN, 224, 17, 68, 14, button});
    d.items.push_back({"BUTTON", "Fade O&ut", IDC_FADE_OUT, 224, 35, 68, 14, button});
    // The preview between its level marks.
    d.items.push_back({"STATIC", "200% -", -1, 8, 80, 30, 9, SS_RIGHT | WS_VISIBLE});
    // The frame spans 80 to 170, so 100 percent, half of the 200 percent scale, falls at 125; a
    // label 9 units high starting at 122 sits about level with it.
    d.items.push_back({"STATIC", "100% -", -1, 8, 122, 30, 9, SS_RIGHT | WS_VISIBLE});
    d.items.push_back({"STATIC", "", IDC_PREVIEW, 40, 80, 200, 90, SS_BLACKFRAME | WS_VISIBLE});
    d.items.push_back({"STATIC", "- 200%", -1, 242, 80, 30, 9, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"STATIC", "- 100%", -1, 242, 122, 30, 9, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"STATIC", "- 0%", -1, 242, 162, 30, 9, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&OK", IDOK, 40, 176, 60, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 110, 176, 60, 14, button});
    d.items.push_back({"BUTTON", "&Help", IDC_HELP_BUTTON, 180, 176, 60, 14, button});
    host::RegisterDialog(nullptr, d);
  });
}

// The preview area: the frame's inside, in dialog coordinates.
RECT PreviewArea(HWND dialog) {
  // Used only when the frame control can't be found.
  RECT r = {20, 225, 420, 425};
  if (HWND frame = GetDlgItem(dialog, IDC_PREVIEW)) {
    GetClientRect(frame, &r);
    MapWindowPoints(frame, dialog, reinterpret_cast<LPPOINT>(&r), 2);
    // Leaves out the one-pixel black border, so that painting the curve doesn't wipe the frame.
    InflateRect(&r, -1, -1);
  }
  return r;
}

// Computes one level for each pixel column and joins them with a green line on black. The colours
// and the scale are fixed: the area's full height stands for 200 percent.
void DrawFadePreview(HWND dialog, HDC dc, const FadeValues& v) {
  const RECT area = PreviewArea(dialog);
  const LONG w = area.right - area.left, h = area.bottom - area.top;
  // An empty area would also give the clamp below a lower bound above its upper one.
  if (w <= 0 || h <= 0) return;
  std::vector<LONG> levels(static_cast<size_t>(w));
  FadePreviewLevels(v.start, v.end, v.curve, w, levels.data());
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  auto y = [&](LONG level) {
    const double full = 200.0 * kFadeLevelPerPercent;
    // With h = 100, a level of 100 percent gives 100 * 100 / 200 = 50, so the point lies 50 pixels
    // above the bottom. Level 0 would land on area.bottom, just outside, and is held to the last
    // row.
    const LONG at = static_cast<LONG>(area.bottom - h * static_cast<double>(level) / full);
    return std::clamp<LONG>(at, area.top, area.bottom - 1);
  };
  MoveToEx(dc, area.left, y(g_FadeParameters.startLevel), nullptr);
  for (LONG i = 0; i < w; ++i) LineTo(dc, area.left + i, y(levels[static_cast<size_t>(i)]));
  // The pen must be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void ShowPreview(HWND dialog) {
  RECT area = PreviewArea(dialog);
  // Nothing is drawn here; WM_PAINT does it later. The background isn't erased because the drawing
  // fills the whole area itself, which avoids flicker.
  InvalidateRect(dialog, &area, FALSE);
}

// Any id other than the start and end edits yields the curve, so pass only edit ids from kFields.
LONG* ValueOf(FadeValues* v, int edit) { return edit == IDC_START ? &v->start : edit == IDC_END ? &v->end : &v->curve; }

// For the curve, a value of 100 gives position 0, 0 gives 100 and -100 gives 200. Only the second
// call redraws, so the bar isn't painted twice.
void SetBar(HWND dialog, const Field& f, LONG value) {
  HWND bar = GetDlgItem(dialog, f.bar);
  SetScrollRange(bar, SB_CTL, 0, static_cast<int>(f.high - f.low), FALSE);
  // Inverted: the top is the largest value.
  SetScrollPos(bar, SB_CTL, static_cast<int>(f.high - value), TRUE);
}

// The edit changed: at most 10 characters read as a number, held to the
// field's range (written back when it was outside), the bar and preview.
void EditChanged(HWND dialog, FadeValues* v, const Field& f) {
  char text[11] = "";
  GetDlgItemText(dialog, f.edit, text, sizeof text);
  const LONG typed = std::strtol(text, nullptr, 10);
  const LONG value = std::clamp(typed, f.low, f.high);
  // Typing 250 for the start writes back "200". That sends EN_CHANGE again and re-enters this
  // function, where 200 is in range, so it ends there. An emptied edit counts as 0 but stays
  // empty, and a lone "-" also reads as 0 and is left alone, so a negative curve can be typed.
  if (value != typed && text[0]) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d", static_cast<int>(value));
    SetDlgItemText(dialog, f.edit, shown);
  }
  *ValueOf(v, f.edit) = value;
  SetBar(dialog, f, value);
  ShowPreview(dialog);
}

// Setting the text makes the edit send EN_CHANGE, and EditChanged then stores the value and
// updates bar and preview. Bars and presets therefore change values only through this function.
void SetEdit(HWND dialog, int edit, LONG value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  SetDlgItemText(dialog, edit, text);
}

// Works in bar positions and turns the result back into a value: a curve of 20 is position 80, one
// line up makes it 79, and the edit gets 21.
void BarMoved(HWND dialog, FadeValues* v, HWND bar, int code, int thumb) {
  for (const Field& f : kFields) {
    if (GetDlgItem(dialog, f.bar) != bar) continue;
    LONG pos = f.high - *ValueOf(v, f.edit);
    const LONG range = f.high - f.low;
    switch (code) {
      case SB_LINEUP: pos -= 1; break;
      case SB_LINEDOWN: pos += 1; break;
      case SB_PAGEUP: pos -= 10; break;
      case SB_PAGEDOWN: pos += 10; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: pos = thumb; break;
      case SB_TOP: pos = 0; break;
      case SB_BOTTOM: pos = range; break;
      // Other codes, such as the end of a scroll, leave the edit untouched.
      default: return;
    }
    SetEdit(dialog, f.edit, f.high - std::clamp<LONG>(pos, 0, range));
  }
}

INT_PTR CALLBACK FadeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* v = reinterpret_cast<FadeValues*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // Stored before the edits are filled, because their EN_CHANGE comes back into this procedure
      // and needs the pointer.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      v = reinterpret_cast<FadeValues*>(lParam);
      // Filling the edits writes to *v through those notifications; the texts come from a copy
      // they can't touch.
      const FadeValues first = *v;
      for (const Field& f : kFields) {
        SendDlgItemMessage(dialog, f.edit, EM_LIMITTEXT, 10, 0);
        SetEdit(dialog, f.edit, *ValueOf(const_cast<FadeValues*>(&first), f.edit));
      }
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint runs even without values, since an area left invalid would bring WM_PAINT again
      // and again.
      HDC dc = BeginPaint(dialog, &ps);
      if (v) {
        for (const Field& f : kFields) SetBar(dialog, f, *ValueOf(v, f.edit));
        DrawFadePreview(dialog, dc, *v);
      }
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_VSCROLL:
      if (v) BarMoved(dialog, v, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return TRUE;
    case WM_COMMAND: {
      // Controls can send notifications before WM_INITDIALOG has stored the pointer.
      if (!v) return FALSE;
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) == EN_CHANGE) {
        for (const Field& f : kFields)
          if (f.edit == id) EditChanged(dialog, v, f);
        return TRUE;
      }
      struct Preset {
        int button, edit;
        LONG value;
      };
      constexpr Preset presets[] = {
          {IDC_START_100, IDC_START, 100}, {IDC_START_50, IDC_START, 50},   {IDC_START_0, IDC_START, 0},
          {IDC_END_100, IDC_END, 100},     {IDC_END_50, IDC_END, 50},       {IDC_END_0, IDC_END, 0},
          {IDC_CURVE_EXP, IDC_CURVE, 100}, {IDC_CURVE_LINEAR, IDC_CURVE, 0}, {IDC_CURVE_LOG, IDC_CURVE, -100},
          {IDC_FADE_IN, IDC_START, 0},     {IDC_FADE_IN, IDC_END, 100},     {IDC_FADE_OUT, IDC_START, 100},
          {IDC_FADE_OUT, IDC_END, 0},
      };
      bool preset = false;
      // The loop doesn't stop at the first match: Fade In has two rows, setting start to 0 and end
      // to 100. The curve keeps its value.
      for (const Preset& p : presets)
        if (p.button == id) {
          SetEdit(dialog, p.edit, p.value);
          preset = true;
        }
      if (preset) return TRUE;
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// Returns 0 without a project or when the dialog isn't closed with OK, otherwise the result of
// FadeRangeWith.
int FadeDialog(ProjektInfo* project) {
  if (!project) return 0;
  RegisterTemplate();
  // The levels of the last fade; the curve starts linear every time.
  FadeValues values{std::clamp<LONG>(g_Settings.FadeStartFaktor, 0, 200),
                    std::clamp<LONG>(g_Settings.FadeEndFaktor, 0, 200), 0};
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_FADE), GetMainFrameWindow(), FadeProc,
                     reinterpret_cast<LPARAM>(&values)) != IDOK)
    return 0;
  // Reached only after OK, so cancelling keeps the former levels. They are stored before the fade
  // runs, whatever it returns.
  g_Settings.FadeStartFaktor = values.start;
  g_Settings.FadeEndFaktor = values.end;
  return FadeRangeWith(project, values.start, values.end, values.curve);
}
