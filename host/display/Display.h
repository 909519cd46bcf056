// The display: top-level windows shown as X11 windows when DISPLAY is set
// (HOST_DISPLAY=none keeps everything headless, HOST_DISPLAY=x11 insists on
// X11), and the user's input turned into the platform's input.
//
// One thread owns the X connection. It shows the windows host/user reports,
// presents the damaged parts of their surfaces (through shared memory where
// the server allows it), and turns X events into input through InjectInput,
// the entry point tests use as well. Windows carry the desktop's standard
// properties (title in UTF-8, class, process id, the close protocol), and
// the desktop's close request becomes WM_SYSCOMMAND SC_CLOSE, then WM_CLOSE.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

namespace host::display {

// Starts the display if the environment asks for one; safe to call more than
// once (loading the library calls it). True when windows are shown on X11.
bool Start();
// Stops the display thread and closes the connection (at exit).
void Stop();
bool IsX11();

// Waits until the server has sent this program every event it had for it,
// the display has turned them into input, and what the windows have drawn
// is on the server (a test program's step after the input it made: its
// messages can then be handled); any thread but the display's. False
// without an X display or after `ms`.
bool SyncWithServer(int ms = 10000);

struct InputEvent {
  enum class Type {
    KeyDown,
    KeyUp,
    MouseMove,
    ButtonDown,
    ButtonUp,
    Wheel,
    Close,    // the desktop asks the window to close
    Focus,    // the desktop gave the window the keyboard
    Unfocus,  // and took it away
    Moved,    // rect: the shown part of the window, screen coordinates
    Drop,     // files dropped at `screen`
  };
  Type type = Type::MouseMove;
  HWND window = nullptr;
  int vk = 0;            // keys: the virtual key
  UINT scan = 0;         // keys: the scan code (0: from the virtual key)
  bool extended = false;
  int ch = -1;           // keys: the character the key makes (-1 unknown, 0 none)
  bool letGo = false;    // key up: let go while another client had the keyboard
  int button = 0;        // 0 left, 1 right, 2 middle
  POINT screen{0, 0};    // mouse and drops
  int wheel = 0;         // wheel: multiples of WHEEL_DELTA, positive away from the user
  RECT rect{0, 0, 0, 0};
  std::vector<std::string> files;  // code page 1252 paths
  DWORD time = 0;                  // 0: now
};

// Delivers one input event; any thread.
void InjectInput(const InputEvent& event);

// The virtual key of an X keysym (0: none) and whether it is an extended key.
int VirtualKeyFromKeysym(unsigned long keysym, bool* extended);

}  // namespace host::display
