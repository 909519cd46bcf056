#include "host/display/Display.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/display/X11Display.h"
#include "host/kernel/Time.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"

namespace host::display {
namespace {

std::mutex gMutex;
X11Display* gX11 = nullptr;
bool gStarted = false;

// Starts the display when the library is loaded; stops it at exit.
struct AutoStart {
  AutoStart() { Start(); }
  ~AutoStart() { Stop(); }
} gAutoStart;

UINT ButtonMessage(int button, bool down) {
  switch (button) {
    case 1: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case 2: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  }
}

}  // namespace

bool Start() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gStarted) return gX11 != nullptr;
  gStarted = true;
  const char* mode = std::getenv("HOST_DISPLAY");
  const char* display = std::getenv("DISPLAY");
  bool wantX11 = mode ? std::strcmp(mode, "x11") == 0 : (display && *display);
  if (mode && std::strcmp(mode, "none") == 0) wantX11 = false;
  if (!wantX11) return false;
  auto* x = new X11Display;
  if (!x->Open(display)) {
    delete x;
    return false;  // no server: the windows stay headless
  }
  gX11 = x;
  host::user::SetDisplayBackend(gX11);
  return true;
}

void Stop() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gX11) return;
  host::user::SetDisplayBackend(nullptr);
  gX11->Close();
  // The object stays: a window thread may still hold a pointer it fetched.
  gX11 = nullptr;
}

bool IsX11() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gX11 != nullptr;
}

bool SyncWithServer(int ms) {
  X11Display* x = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    x = gX11;
  }
  return x && x->Sync(ms);
}

void InjectInput(const InputEvent& e) {
  DWORD time = e.time ? e.time : GetTickCount();
  switch (e.type) {
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp:
      host::user::KeyboardInput(e.vk, e.type == InputEvent::Type::KeyDown, e.scan, e.extended, e.ch, time, e.letGo);
      break;
    case InputEvent::Type::MouseMove:
      host::user::MouseInput(WM_MOUSEMOVE, e.screen, 0, time);
      break;
    case InputEvent::Type::ButtonDown:
    case InputEvent::Type::ButtonUp:
      host::user::MouseInput(ButtonMessage(e.button, e.type == InputEvent::Type::ButtonDown), e.screen, 0, time);
      break;
    case InputEvent::Type::Wheel:
      host::user::MouseInput(WM_MOUSEWHEEL, e.screen, e.wheel, time);
      break;
    case InputEvent::Type::Close:
      host::user::CloseRequestedByDisplay(e.window);
      break;
    case InputEvent::Type::Focus:
    case InputEvent::Type::Unfocus:
      host::user::FocusChangedByDisplay(e.window, e.type == InputEvent::Type::Focus);
      break;
    case InputEvent::Type::Moved:
      host::user::WindowMovedByDisplay(e.window, e.rect);
      break;
    case InputEvent::Type::Drop:
      host::user::FilesDroppedByDisplay(e.screen, e.files);
      break;
  }
}

int VirtualKeyFromKeysym(unsigned long keysym, bool* extended) {
  bool ext = false;
  int vk = 0;
  if (keysym >= XK_a && keysym <= XK_z) vk = static_cast<int>('A' + (keysym - XK_a));
  else if (keysym >= XK_A && keysym <= XK_Z) vk = static_cast<int>('A' + (keysym - XK_A));
  else if (keysym >= XK_0 && keysym <= XK_9) vk = static_cast<int>('0' + (keysym - XK_0));
  else if (keysym >= XK_F1 && keysym <= XK_F24) vk = static_cast<int>(VK_F1 + (keysym - XK_F1));
  else if (keysym >= XK_KP_0 && keysym <= XK_KP_9) vk = static_cast<int>(VK_NUMPAD0 + (keysym - XK_KP_0));
  else {
    switch (keysym) {
      case XK_BackSpace: vk = VK_BACK; break;
      case XK_Tab:
      case XK_ISO_Left_Tab: vk = VK_TAB; break;
      case XK_Return: vk = VK_RETURN; break;
      case XK_KP_Enter: vk = VK_RETURN, ext = true; break;
      case XK_Escape: vk = VK_ESCAPE; break;
      case XK_space: vk = VK_SPACE; break;
      case XK_Shift_L: vk = VK_LSHIFT; break;
      case XK_Shift_R: vk = VK_RSHIFT; break;
      case XK_Control_L: vk = VK_LCONTROL; break;
      case XK_Control_R: vk = VK_RCONTROL, ext = true; break;
      case XK_Alt_L:
      case XK_Meta_L: vk = VK_LMENU; break;
      case XK_Alt_R:
      case XK_Meta_R:
      case XK_ISO_Level3_Shift: vk = VK_RMENU, ext = true; break;
      case XK_Super_L: vk = VK_LWIN, ext = true; break;
      case XK_Super_R: vk = VK_RWIN, ext = true; break;
      case XK_Menu: vk = VK_APPS, ext = true; break;
      case XK_Pause: vk = VK_PAUSE; break;
      case XK_Caps_Lock: vk = VK_CAPITAL; break;
      case XK_Num_Lock: vk = VK_NUMLOCK, ext = true; break;
      case XK_Scroll_Lock: vk = VK_SCROLL; break;
      case XK_Print: vk = VK_SNAPSHOT, ext = true; break;
      case XK_Home: vk = VK_HOME, ext = true; break;
      case XK_End: vk = VK_END, ext = true; break;
      case XK_Prior: vk = VK_PRIOR, ext = true; break;
      case XK_Next: vk = VK_NEXT, ext = true; break;
      case XK_Left: vk = VK_LEFT, ext = true; break;
      case XK_Right: vk = VK_RIGHT, ext = true; break;
      case XK_Up: vk = VK_UP, ext = true; break;
      case XK_Down: vk = VK_DOWN, ext = true; break;
      case XK_Insert: vk = VK_INSERT, ext = true; break;
      case XK_Delete: vk = VK_DELETE, ext = true; break;
      case XK_KP_Home: vk = VK_HOME; break;
      case XK_KP_End: vk = VK_END; break;
      case XK_KP_Prior: vk = VK_PRIOR; break;
      case XK_KP_Next: vk = VK_NEXT; break;
      case XK_KP_Left: vk = VK_LEFT; break;
      case XK_KP_Right: vk = VK_RIGHT; break;
      case XK_KP_Up: vk = VK_UP; break;
      case XK_KP_Down: vk = VK_DOWN; break;
      case XK_KP_Insert: vk = VK_INSERT; break;
      case XK_KP_Delete: vk = VK_DELETE; break;
      case XK_KP_Begin: vk = VK_CLEAR; break;
      case XK_KP_Multiply: vk = VK_MULTIPLY; break;
      case XK_KP_Add: vk = VK_ADD; break;
      case XK_KP_Subtract: vk = VK_SUBTRACT; break;
      case XK_KP_Decimal: vk = VK_DECIMAL; break;
      case XK_KP_Divide: vk = VK_DIVIDE, ext = true; break;
      case XK_semicolon:
      case XK_colon: vk = VK_OEM_1; break;
      case XK_equal:
      case XK_plus: vk = VK_OEM_PLUS; break;
      case XK_comma:
      case XK_less: vk = VK_OEM_COMMA; break;
      case XK_minus:
      case XK_underscore: vk = VK_OEM_MINUS; break;
      case XK_period:
      case XK_greater: vk = VK_OEM_PERIOD; break;
      case XK_slash:
      case XK_question: vk = VK_OEM_2; break;
      case XK_grave:
      case XK_asciitilde: vk = VK_OEM_3; break;
      case XK_bracketleft:
      case XK_braceleft: vk = VK_OEM_4; break;
      case XK_backslash:
      case XK_bar: vk = VK_OEM_5; break;
      case XK_bracketright:
      case XK_braceright: vk = VK_OEM_6; break;
      case XK_apostrophe:
      case XK_quotedbl: vk = VK_OEM_7; break;
      case XK_exclam: vk = '1'; break;
      case XK_at: vk = '2'; break;
      case XK_numbersign: vk = '3'; break;
      case XK_dollar: vk = '4'; break;
      case XK_percent: vk = '5'; break;
      case XK_asciicircum: vk = '6'; break;
      case XK_ampersand: vk = '7'; break;
      case XK_asterisk: vk = '8'; break;
      case XK_parenleft: vk = '9'; break;
      case XK_parenright: vk = '0'; break;
      default: break;
    }
  }
  if (extended) *extended = ext;
  return vk;
}

}  // namespace host::display
