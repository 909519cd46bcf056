/*
 * Registers an in-memory dialog template, runs it modally and keeps the effect's gains in step
 * with a curve window. RunGraphicEqEditor keeps an EditorState on its stack and hands its address
 * to DialogBoxParam; WM_INITDIALOG stores it in DWLP_USER, where EditorProc finds it for later
 * messages. The effect holds gains as floats in dB, the curve as whole tenths, so values are
 * converted on each crossing. InitEditor saves the opening gains that a cancelled run writes back.
 */
#include "trelvo/AudioEffects/GraphicEqDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "host/afx/Afx.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/GraphicEq.h"

namespace {

// The curve's pens and its handles' range: gains in tenths of a dB.
constexpr COLORREF kCurveColour = RGB(40, 230, 60);
constexpr int kGainSteps = 125;
constexpr const char* kBandNames[CGraphicEQ::kBands] = {"60", "170", "310", "600", "800",
                                                        "1k", "3k", "6k", "12k", "16k"};

// Has to run before DialogBoxParam, which finds the template by name; call_once keeps repeated
// openings from registering it again.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::DialogResource d = host::MakeDialogResource(0, "Graphic EQ", host::kModalDialogStyle, 252, 146);
    d.name = kGraphicEqDialogName;
    d.items.push_back({"BUTTON", "OK", IDOK, 134, 126, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Cancel", IDCANCEL, 192, 126, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    host::RegisterDialog(nullptr, d);
  });
}

// The dialog's skin: dark blue with a lighter line every 15 pixels.
std::vector<DWORD> SkinPixels(int width, int height) {
  // Rows run from the top without padding, the layout CEqSkinBitmap::Assign expects.
  std::vector<DWORD> p(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p[static_cast<size_t>(y) * width + x] = (x % 15 == 0 || y % 15 == 0) ? 0x304870 : 0x182840;
  return p;
}

// Rounds to the nearest tenth in the default rounding mode: 3.27 dB becomes 33, where a plain cast
// would cut it to 32.
int TenthsOf(float gain) { return static_cast<int>(std::lrint(gain * 10.0f)); }

// The skin is declared before the curve so that it is destroyed after it: Setup is given the
// skin's address.
struct EditorState {
  CGraphicEQ* effect = nullptr;
  float before[CGraphicEQ::kBands] = {};
  CEqSkinBitmap skin;
  std::unique_ptr<CGraphicEQCtrl> curve;
};

void ShowGain(HWND dialog, int band, float gain) {
  char text[64];
  // The plus flag prints a sign for boosts too: band 2 at 3 dB reads "310 Hz: +3.0 dB".
  std::snprintf(text, sizeof text, "%s Hz: %+.1f dB", kBandNames[band], gain);
  SetDlgItemText(dialog, IDC_GRAPHIC_EQ_GAIN, text);
}

void MakeLabel(HWND dialog, int id, const char* text, int x, int y, int width, DWORD align) {
  HWND label = CreateWindowEx(0, "STATIC", text, WS_CHILD | WS_VISIBLE | align, x, y, width, 14, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandle(nullptr), nullptr);
  // A static control made by hand starts with the system font, so it is given the dialog's own.
  if (label) SendMessage(label, WM_SETFONT, SendMessage(dialog, WM_GETFONT, 0, 0), 0);
}

// The order matters: the skin is filled before Setup takes its background from it, and Setup makes
// room for the points before SetPoint fills them.
BOOL InitEditor(HWND dialog, EditorState* s) {
  RECT client{};
  GetClientRect(dialog, &client);
  // The skin is at least 312 x 162 pixels, so the curve's rectangle lies inside it even in a
  // smaller client area; CopyBitmapRect refuses a rectangle outside its source.
  const int width = std::max<int>(client.right, kGraphicEqCurveLeft + kGraphicEqCurveWidth);
  const int height = std::max<int>(client.bottom, kGraphicEqCurveTop + kGraphicEqCurveHeight);
  const std::vector<DWORD> pixels = SkinPixels(width, height);
  s->skin.Assign(width, height, pixels.data());
  s->curve = std::make_unique<CGraphicEQCtrl>();
  // Without CS_DBLCLKS Windows sends no double-click messages, and the reset of a handle would not
  // work.
  if (!s->curve->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_CHILD | WS_VISIBLE, 0, 0, kGraphicEqCurveWidth,
                          kGraphicEqCurveHeight, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_GRAPHIC_EQ_CURVE))))
    return FALSE;
  // The rectangle in the dialog's outer coordinates: inside its frame and
  // below its caption.
  int frame = GetSystemMetrics(SM_CXDLGFRAME);
  if (frame == 0) frame = 3;
  int caption = GetSystemMetrics(SM_CYCAPTION);
  if (caption == 0) caption = 19;
  // With a frame of 3 and a caption of 19 the rectangle runs from (15, 34) to (315, 184).
  const RECT outer{kGraphicEqCurveLeft + frame, kGraphicEqCurveTop + frame + caption,
                   kGraphicEqCurveLeft + frame + kGraphicEqCurveWidth, kGraphicEqCurveTop + frame + caption + kGraphicEqCurveHeight};
  PlaceChildWindow(s->curve.get(), outer, TRUE, TRUE);
  s->curve->Setup(&s->skin, s->effect, kGraphicEqCurveLeft, kGraphicEqCurveTop, kGraphicEqCurveLeft + kGraphicEqCurveWidth,
                  kGraphicEqCurveTop + kGraphicEqCurveHeight, CGraphicEQ::kBands, kCurveColour);
  for (int i = 0; i < CGraphicEQ::kBands; ++i) {
    // The unrounded float is kept, so Cancel restores the exact gain and not its nearest tenth.
    s->before[i] = s->effect->GetParameterValueById(i);
    s->curve->SetPoint(i, GraphicEqBandX(i), -kGainSteps, kGainSteps, TenthsOf(s->before[i]));
    MakeLabel(dialog, IDC_GRAPHIC_EQ_FIRST_LABEL + i, kBandNames[i], kGraphicEqCurveLeft + GraphicEqBandX(i) - 14,
              kGraphicEqCurveTop + kGraphicEqCurveHeight + 4, 28, SS_CENTER);
  }
  MakeLabel(dialog, -1, "+12.5 dB", kGraphicEqCurveLeft + kGraphicEqCurveWidth + 4, kGraphicEqCurveTop, 56, SS_LEFT);
  // Subtracting 7, half the label's height, centres the text on the curve's middle line.
  MakeLabel(dialog, -1, "0 dB", kGraphicEqCurveLeft + kGraphicEqCurveWidth + 4,
            kGraphicEqCurveTop + kGraphicEqCurveHeight / 2 - 7, 56, SS_LEFT);
  MakeLabel(dialog, -1, "-12.5 dB", kGraphicEqCurveLeft + kGraphicEqCurveWidth + 4,
            kGraphicEqCurveTop + kGraphicEqCurveHeight - 14, 56, SS_LEFT);
  MakeLabel(dialog, IDC_GRAPHIC_EQ_GAIN, "", kGraphicEqCurveLeft, kGraphicEqCurveTop + kGraphicEqCurveHeight + 22, 140,
            SS_LEFT);
  return TRUE;
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, and some messages arrive earlier, so the
  // other cases test it.
  auto* s = reinterpret_cast<EditorState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      // A failure here comes before any gain is saved; IDABORT keeps the still zeroed array from
      // being written back.
      if (!InitEditor(dialog, reinterpret_cast<EditorState*>(lParam))) EndDialog(dialog, IDABORT);
      return TRUE;
    case WM_GRAPHIC_EQ_CHANGED: {
      // -1 marks the start and the end of a press; an index a changed band.
      if (!s || !s->curve || static_cast<LONG>(lParam) < 0 || lParam >= CGraphicEQ::kBands) return TRUE;
      const int band = static_cast<int>(lParam);
      s->effect->SetParameterValueById(band, s->curve->GetValue(band) / 10.0f, 1, 1);
      // The gain is read back from the effect, so the text shows what the effect holds.
      ShowGain(dialog, band, s->effect->GetParameterValueById(band));
      return TRUE;
    }
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL too, so they also restore the gains.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // The parent gets WM_DESTROY before its children go, so the curve window is taken down while
      // its C++ object still exists.
      if (s && s->curve && s->curve->GetSafeHwnd()) s->curve->DestroyWindow();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int RunGraphicEqEditor(CGraphicEQ* effect, HWND parent) {
  if (!effect) return 3;
  RegisterTemplate();
  EditorState s;
  s.effect = effect;
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), kGraphicEqDialogName, parent, EditorProc,
                                   reinterpret_cast<LPARAM>(&s));
  // A dialog that could not be shown gives 0 or -1, which matches neither test and ends in 3 with
  // the gains untouched.
  if (r == IDOK) return 2;
  // Cancelled: the gains as they were.
  if (r == IDCANCEL)
    for (int i = 0; i < CGraphicEQ::kBands; ++i)
      if (effect->GetParameterValueById(i) != s.before[i]) effect->SetParameterValueById(i, s.before[i], 1, 1);
  return 3;
}
