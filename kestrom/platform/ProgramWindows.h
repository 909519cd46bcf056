// Program windows: the MDI frame with its status bar and MDI client, the
// three window classes of the sequencer, program windows (WindowRec) with
// their handler slots, the rule by which a handler runs (CallWindowHandler:
// the window becomes the current port and its document the current song for
// the duration), activation and the front window, sizing limits, mouse, key
// and wheel messages, closing and destroying, and window enumeration.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/platform/Memory.h"

// A handler slot: three arguments, a result.
typedef int32_t (*WindowSlot)(intptr_t a, intptr_t b, intptr_t c);
// What CallWindowHandler runs when no slot is named: (b, c).
typedef int32_t (*WindowFunction)(intptr_t b, intptr_t c);

enum WindowSlotIndex : int {
  kSlotCloseQuery,  // 0 keeps the window open
  kSlotClosed,
  kSlotActivate,
  kSlotDeactivate,
  kSlotResize,      // 0 after creation, 1 after SizeProgramWindow, 2 after the system changed the size
  kSlotMouseDown,
  kSlotKey,         // nonzero: the key was not taken
  kSlotDraw,
  kSlotIdle,
  kSlotMenuUpdate,
  kSlotSpare,
  kSlotWheel,       // (delta, scroll lines)
  kSlotStep,        // (steps, 3)
  kWindowSlotCount,
  kNoSlot = -1
};

// Flags of a program window.
constexpr uint32_t kWinZoomable = 0x8;
constexpr uint32_t kWinFrameMask = 0xF;
constexpr uint32_t kWinThinFrame = 3;
constexpr uint32_t kWinNoSizing = 0x40000;
constexpr uint32_t kWinFloating = 0x100000;
constexpr uint32_t kWinModal = 0x200000;
constexpr uint32_t kWinNoDocument = 0x400000;
constexpr uint32_t kWinWidthLimited = 0x800000;
constexpr uint32_t kWinHeightLimited = 0x1000000;
constexpr uint32_t kWinDialogClass = 0x2000000;

// What the shell's object framework keeps for a window: the root of its
// object list and the data record it shows, the field and view switch that
// were current last, its main view, its standard font, the height added to
// leaves in visibility tests, and how it takes clicks and keys.
struct WindowObjectState {
  void* objectList = nullptr;
  void* data = nullptr;
  void* lastField = nullptr;
  void* lastSwitch = nullptr;
  void* mainView = nullptr;
  int16_t standardFont = 0;
  int16_t extraTextHeight = 0;
  bool leafHitSwitch = false;    // with modifier 4 down, leaves are not hit
  bool acceptsTracking = true;   // presses may be tracked with the mouse captured
  bool keysForFields = true;     // the window's key test lets fields take keys
  int16_t answerToReturn = 0;    // what Return and Escape give when no field takes them
  int32_t (*keyHook)(void* view) = nullptr;  // asked first: -1 refused, 0 used, else not taken
};

struct View;

struct WindowRec {
  HWND window = nullptr;
  Handle document = nullptr;
  WindowSlot slots[kWindowSlotCount] = {};
  void* view = nullptr;
  int32_t spare1 = 0;
  Handle data = nullptr;
  uint32_t flags = 0;
  int16_t classNumber = 0;
  int16_t drawingDepth = 0;
  int32_t maxHeight = 0;
  int32_t maxWidth = 0;
  int32_t painted = 0;
  int32_t spare2 = 0;
  int16_t colorDepth = 0;
  WindowObjectState objects;
  // The info line a view of the window gave up to the window's status line.
  void (*statusLine)(View* view, int x, int y, void* data) = nullptr;
  View* statusView = nullptr;
};

// One entry per window class number.
struct ClassCountEntry {
  int16_t command = 0;
  int32_t singleWindow = 0;
  uint8_t openCount = 0;
  const char* title = nullptr;
};
void AllocClassCountTable();
ClassCountEntry* ClassCount(int classNumber);

constexpr int kStatusBarId = 1100;
constexpr int kMdiClientId = 3244;
constexpr UINT_PTR kUiTimerId = 1234;
constexpr UINT kUiTimerPeriod = 10;
constexpr const char* kFrameTitle = "Quarn Kestrom 7 DEMO";
constexpr const char* kMutexName = "Quarn Kestrom 7";

void RegisterWindowClasses();
HWND CreateFrameWindow();
HWND FrameWindow();
HWND MdiClientWindow();
HWND StatusBarWindow();
DWORD FrameThread();

WindowRec* CreateProgramWindow(uint32_t flags, RECT* rect, const char* title, int classNumber, int maxWidth,
                               int maxHeight);
int CloseProgramWindow(WindowRec* window);
void CloseDocumentWindows(Handle document);
void SelectProgramWindow(WindowRec* window);
int ActivateProgramWindow(WindowRec* window, int activate);
int32_t CallWindowHandler(WindowRec* window, int slot, intptr_t a, intptr_t b, intptr_t c);
int32_t CallWindowFunction(WindowRec* window, WindowFunction function, intptr_t b, intptr_t c);
WindowRec* WindowRecFromHwnd(HWND hwnd);
WindowRec* ActiveChildWindow();
WindowRec* FirstProgramWindow();
WindowRec* NextProgramWindow(WindowRec* window);
// The first program window (in window order) of a class; null for none.
WindowRec* FindProgramWindowOfClass(int classNumber);
WindowRec* FrontProgramWindow(bool floating);
WindowRec* CurrentWindow();
// Makes a window current again with its colour depth (a saved drawing
// context put back); a window that is gone, or none, leaves none current.
void RestoreCurrentWindow(WindowRec* window);
typedef int32_t (*WindowEnumFunction)(intptr_t window, intptr_t argument);
int32_t EnumAppWindows(WindowFunction function, Handle document, int mode);
int32_t FindProgramWindow(int32_t (*test)(WindowRec*, intptr_t), intptr_t argument);
void SizeProgramWindow(WindowRec* window, int width, int height, bool redraw);
void ZoomProgramWindow(WindowRec* window, int mode);
void SetWindowTitle(WindowRec* window, const char* title);
void GetWindowTitle(WindowRec* window, char* title);
void KeepCurrentSong();
void EnableMenuCommand(int id, int enable);
void CheckMenuCommand(int id, int check);
// The window's own menus are brought up to date (menu-update slot, command
// availability).
void UpdateWindowMenus(WindowRec* front, int position);
// Puts the help text of a menu item into the status bar.
void ShowMenuHelp(UINT id, UINT flags, HMENU menu);

// Window commands (bit 0x100 in the flag word: only whether they can run).
int32_t ZoomCommand(int flags);
int32_t CloseWindowCommand(int flags);
int32_t StepCommand(int flags);
int32_t NextWindowCommand(int flags);
int32_t TileCommand(int flags);
int32_t CascadeCommand(int flags);

// Program-wide state.
bool& ProgramActive();
bool& IdleAllowed();
bool& SizingWindow();
int16_t& ClickCount();
int& WheelScrollLines();
// The wheel rule, shared by the window procedures (for tests as well).
LRESULT HandleWheel(WindowRec* window, int delta, WPARAM keyFlags);

namespace kestrom {
// The registered wheel message of the wheel driver.
void SetWheelMessage(UINT message);
}  // namespace kestrom

LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MdiChildWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PlainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
