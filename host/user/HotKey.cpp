// The hot-key control: shows the key combination the user typed into it
// ("Ctrl + Shift + F11", "None" while empty) and gives it back as a word,
// the virtual key in the low byte and the HOTKEYF_* modifiers in the high.
#include <string>

#include "host/user/BuiltinClasses.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// A nonzero key means a finished combination, shown with modifiers; with key 0 the display follows
// held instead.
struct HotKeyData : ControlData {
  BYTE key = 0;
  BYTE modifiers = 0;
  BYTE held = 0;  // modifiers down while no key is typed yet
  bool focused = false;
};

// Digits and letters have virtual keys equal to their character codes, so they name themselves.
// The function keys run on from VK_F1 up to F24: VK_F1 + 10 gives "F11". A key without a name
// falls back to its number.
std::string KeyName(BYTE key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + std::to_string(key - VK_F1 + 1);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return "Num " + std::to_string(key - VK_NUMPAD0);
  switch (key) {
    case VK_BACK: return "Backspace";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_PAUSE: return "Pause";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "Page Up";
    case VK_NEXT: return "Page Down";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return "Num Del";
    case VK_DIVIDE: return "Num /";
    default: return "Key " + std::to_string(key);
  }
}

// While only modifiers are down the text ends in an open "+": holding Ctrl and Shift shows "Ctrl +
// Shift + ". The extended-key flag is stored but not shown.
std::string Text(const HotKeyData& d) {
  const BYTE mods = d.key ? d.modifiers : d.held;
  std::string t;
  if (mods & HOTKEYF_CONTROL) t += "Ctrl + ";
  if (mods & HOTKEYF_SHIFT) t += "Shift + ";
  if (mods & HOTKEYF_ALT) t += "Alt + ";
  if (d.key) return t + KeyName(d.key);
  return t.empty() ? "None" : t;
}

// GetKeyState sets the top bit of a SHORT for a key that is down, which makes the value negative.
BYTE ModifiersHeld() {
  BYTE m = 0;
  if (GetKeyState(VK_SHIFT) < 0) m |= HOTKEYF_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) m |= HOTKEYF_CONTROL;
  if (GetKeyState(VK_MENU) < 0) m |= HOTKEYF_ALT;
  return m;
}

// The window text follows what the control shows.
void Show(HWND hwnd, const HotKeyData& d) {
  // Calling DefWindowProc directly stores the text without sending WM_SETTEXT through the
  // control's own procedure.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text(d).c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd, HDC dc, const HotKeyData& d) {
  RECT c;
  GetClientRect(hwnd, &c);
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  FillSolid(dc, c, SysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  Edge3D(dc, c, false, true);
  RECT inside{c.left + 4, c.top + 2, c.right - 2, c.bottom - 2};
  Label(dc, ControlFont(hwnd), Text(d), inside, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
        SysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  if (d.focused) {
    // The caret stands after the text.
    const SIZE s = LabelSize(dc, ControlFont(hwnd), Text(d));
    const int x = inside.left + s.cx + 1, mid = (c.top + c.bottom) / 2;
    Line(dc, x, mid - s.cy / 2, x, mid + s.cy / 2, SysColor(COLOR_WINDOWTEXT));
  }
}

LRESULT CALLBACK HotKeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The local shared pointer keeps the data alive to the end of the message, even if the parent
  // destroys the control while it handles EN_CHANGE.
  std::shared_ptr<HotKeyData> d = ControlDataOf<HotKeyData>(hwnd);
  if (!d) return 0;
  switch (msg) {
    case WM_CREATE:
      Show(hwnd, *d);
      return 0;
    case HKM_SETHOTKEY:
      // The word has the key below and the modifiers above: 0x037A is F11 (0x7A) with Shift (1)
      // and Control (2).
      d->key = LOBYTE(LOWORD(wParam));
      d->modifiers = HIBYTE(LOWORD(wParam));
      d->held = 0;
      Show(hwnd, *d);
      return 0;
    case HKM_GETHOTKEY:
      return MAKEWORD(d->key, d->modifiers);
    case HKM_SETRULES:
      return 0;
    case WM_GETDLGCODE:
      // Tab, Enter and Esc are not asked for, so inside a dialog they keep their usual work of
      // moving the focus or closing it.
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_KEYDOWN:
    // System keys are handled like ordinary ones and do not reach DefWindowProc, so Alt
    // combinations and F10 are recorded rather than opening a menu.
    case WM_SYSKEYDOWN: {
      const BYTE key = static_cast<BYTE>(wParam);
      if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
        // Pressing a modifier drops the finished combination and starts a new one.
        d->key = 0;
        d->held = ModifiersHeld();
      } else {
        d->key = key;
        // Bit 24 of lParam marks an extended key, such as the arrows apart from the number pad.
        d->modifiers = static_cast<BYTE>(ModifiersHeld() | ((lParam & (1L << 24)) ? HOTKEYF_EXT : 0));
        d->held = 0;
      }
      Show(hwnd, *d);
      // The parent hears of each key press, including repeats and modifiers pressed alone.
      if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), EN_CHANGE), reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // A finished combination stays after its keys are released. An unfinished one shrinks: with
      // Ctrl and Shift down, letting Shift go leaves "Ctrl + ".
      if (!d->key) {
        d->held = ModifiersHeld();
        Show(hwnd, *d);
      }
      return 0;
    // The key press has already been recorded, so the character that follows it is swallowed.
    case WM_CHAR:
    case WM_SYSCHAR:
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      d->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { Paint(hwnd, dc, *d); });
  }
}

// The variable exists for its initializer, which registers the window class during static
// initialization.
const bool gHotKeyClass = RegisterControlClass(HOTKEY_CLASS, HotKeyProc, CS_HREDRAW | CS_VREDRAW);

}  // namespace
}  // namespace host::user
