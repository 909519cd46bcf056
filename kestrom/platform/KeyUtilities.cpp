/*
 * Keeps the last translated key, the wanted cursor and the cursor last applied in file-level
 * variables. TranslateKey rewrites the key event, which callers read through CurrentKeyEvent, and
 * clears the mouse's click kind. Callers store a cursor through WantedCursor and then call
 * ApplyCursor, which sets it only over the client area of a program window. The remaining
 * functions work on the current port, the frame window or the current document, and give up early
 * when theirs is missing.
 */
#include "kestrom/platform/KeyUtilities.h"

#include <cctype>
#include <cstring>

#include "host/gdi/Shapes.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/TextEdit.h"

namespace {

KeyEvent gKey;
CursorId gWanted = kArrowCursor;
CursorId gApplied = -1;

// MapVirtualKey sets the top bit for a dead key, one that only puts an accent on the next
// character.
constexpr UINT kDeadKeyBit = 0x80000000u;

// The program's code of a keypad key, 0 for other keys.
uint16_t KeypadCode(WPARAM vk) {
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<uint16_t>(kKeyKeypad | ('0' + (vk - VK_NUMPAD0)));
  switch (vk) {
    case VK_MULTIPLY: return kKeyKeypad | '*';
    case VK_ADD: return kKeyKeypad | '+';
    case VK_SUBTRACT: return kKeyKeypad | '-';
    case VK_DECIMAL: return kKeyKeypad | '.';
    case VK_DIVIDE: return kKeyKeypad | '/';
    default: return 0;
  }
}

}  // namespace

KeyEvent& CurrentKeyEvent() { return gKey; }

int TranslateKey(WPARAM virtualKey, unsigned keyDownFlags) {
  const UINT mapped = MapVirtualKey(static_cast<UINT>(virtualKey), MAPVK_VK_TO_CHAR);
  if (virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU) return 0;
  uint16_t code = KeypadCode(virtualKey);
  // A key off the keypad takes its mapped character first. A dead key, or one without a character,
  // falls back to its virtual key between 0x30 and 0x5A, where digits and letters have their ASCII
  // codes. The rest get the no-character bit: Left (0x25) becomes 0x8025, and 0xC025 once the
  // extended flag is added.
  if (!code) {
    const UINT character = mapped & 0xFFu;
    if (character && !(mapped & kDeadKeyBit))
      code = static_cast<uint16_t>(character);
    else if (virtualKey >= 0x30 && virtualKey <= 0x5A)
      code = static_cast<uint16_t>(virtualKey);
    else
      code = static_cast<uint16_t>(kKeyNoCharacter | (virtualKey & 0xFF));
  }
  if (keyDownFlags & 0x100) code |= kKeyKeypad;
  code |= static_cast<uint16_t>((ReadModifierKeys() & 0xFF) << 8);
  // Either of the two lowest modifier bits sets both, so 0x0141 becomes 0x0341 and later compares
  // see one code for the two.
  if (code & 0x300) code |= 0x300;
  gKey.code = code;
  if (code & kKeyNoCharacter) {
    gKey.character = 0;
  } else {
    // Only the event's character is lowered; the code keeps the capital, so A leaves 0x41 in the
    // code and 0x61 in the character.
    const unsigned char c = static_cast<unsigned char>(code & 0xFF);
    gKey.character = (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c - 'A' + 'a') : c;
  }
  gKey.virtualKey = static_cast<uint16_t>(virtualKey);
  Mouse().clickKind = 0;
  return 1;
}

CursorId& WantedCursor() { return gWanted; }

void ApplyCursor(bool force) {
  if (!force && gWanted == gApplied) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  HWND under = WindowFromPoint(p);
  // Over an edit field the field keeps its own cursor.
  if (!under || !WindowRecFromHwnd(under) || IsEditField(under)) return;
  // Borders and captions keep the system's cursor. The applied cursor is recorded only after this
  // test, so a change refused here is tried again on the next call.
  if (SendMessage(under, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) != HTCLIENT) return;
  gApplied = gWanted;
  SetCursorId(gWanted);
}

void StartWindowDrag() {
  HWND window = Port().window;
  if (!window) return;
  const POINT p = Mouse().screenPoint;
  // When the window procedure hands this message to DefWindowProc, the system runs its own move
  // loop and the call returns only after the drag has ended.
  SendMessage(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
}

void GetWindowPlacementRec(WindowRec* window, WindowPlacementRec* placement) {
  if (!placement) return;
  HWND hwnd = window ? window->window : FrameWindow();
  if (!hwnd || !IsWindow(hwnd)) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(hwnd, &wp)) return;
  // For a window record the four rectangle fields stay as the caller left them.
  if (!window) {
    placement->left = static_cast<int16_t>(wp.rcNormalPosition.left);
    placement->top = static_cast<int16_t>(wp.rcNormalPosition.top);
    placement->width = static_cast<int16_t>(wp.rcNormalPosition.right - wp.rcNormalPosition.left);
    placement->height = static_cast<int16_t>(wp.rcNormalPosition.bottom - wp.rcNormalPosition.top);
  }
  placement->minX = static_cast<int16_t>(wp.ptMinPosition.x);
  placement->minY = static_cast<int16_t>(wp.ptMinPosition.y);
  placement->maxX = static_cast<int16_t>(wp.ptMaxPosition.x);
  placement->maxY = static_cast<int16_t>(wp.ptMaxPosition.y);
  placement->showState = static_cast<int16_t>(wp.showCmd);
}

BOOL SetWindowPlacementRec(WindowRec* window, const WindowPlacementRec* placement) {
  HWND hwnd = window ? window->window : FrameWindow();
  if (!placement || !hwnd || !IsWindow(hwnd)) return 0;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  // The present placement is read first, so that a window record, whose rectangle is not set
  // below, keeps its normal position.
  GetWindowPlacement(hwnd, &wp);
  // Without this flag the system ignores the minimised position.
  wp.flags = WPF_SETMINPOSITION;
  if (!window)
    wp.rcNormalPosition = RECT{placement->left, placement->top, placement->left + placement->width,
                               placement->top + placement->height};
  wp.ptMinPosition = POINT{placement->minX, placement->minY};
  wp.ptMaxPosition = POINT{placement->maxX, placement->maxY};
  wp.showCmd = static_cast<UINT>(placement->showState);
  return SetWindowPlacement(hwnd, &wp);
}

void XorVLine(int x, int y, int length) { NotXorVLine(x, y, length); }

void FrameVLine(int x, int y, int length) {
  HDC dc = Port().dc;
  if (!dc || !length) return;
  // The rectangle excludes its bottom: from y 50 a length of 10 covers rows 50 to 59, and -10
  // covers rows 40 to 49.
  RECT r = length > 0 ? RECT{x, y, x + 1, y + length} : RECT{x, y + length, x + 1, y};
  FrameRect(dc, &r, ColorTableBrush(48));
}

int GetSongFileSpec(FileSpec* fileSpec) {
  Handle doc = CurrentDocument();
  if (!doc || !fileSpec) return 0;
  std::memcpy(fileSpec, &Doc(doc)->fileSpec, sizeof *fileSpec);
  // The drive counts from 0 at A, so a folder on C gives 2.
  fileSpec->drive = std::tolower(static_cast<unsigned char>(fileSpec->folder[0])) - 'a';
  return 1;
}
