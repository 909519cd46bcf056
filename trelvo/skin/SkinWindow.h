// Skinned windows: the two window classes and their one window procedure,
// the registry of skinned windows, keyboard navigation, the in-place
// editor, the layout-edit inspector, tooltips and the error box.
#pragma once

#include <cstddef>

#include "host/base/Types.h"
#include "trelvo/skin/Sctrl.h"

struct PlayListEntry;
struct SkinWindowEntry;
class CToolTip;
using SkinMessageFn = LRESULT (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
using SkinEntryFn = void (*)(SkinWindowEntry* entry);

struct SkinWindowEntry {
  SkinWindowEntry* next = nullptr;
  SctrlControl* root = nullptr;
  HWND hwnd = nullptr;
  int kind = 0;  // 1 the mixer, 2 the transport console
  int repeatDelay = 400, repeatPeriod = 100;
  const SctrlCtrlInfo* tables[2] = {};
  SkinMessageFn onDestroy = nullptr, onTimer = nullptr, onMenuCommand = nullptr, onControlCommand = nullptr,
                onKeyDown = nullptr, onSize = nullptr;
  SkinEntryFn onSaveLayout = nullptr, onAfterPaint = nullptr;
  SkinBitmapList bitmaps;
  // The tip that follows the pointer over the window's controls (null: none)
  // and the control a press hid it over (it stays hidden there).
  CToolTip* tip = nullptr;
  SctrlControl* tipHiddenAt = nullptr;
};

extern const char* const kSkinWindowClass;      // "New Style Mixer Window Class"
extern const char* const kSkinWindowClassZoom;  // "New Style Mixer Window Class Zoom"
extern const char* const kMixerEditClass;       // "MixerEdit"

// Hooks the mixer fills in: its virtual project and the active project.
extern ProjektInfo* (*g_MixerProject)();
extern ProjektInfo* (*g_ActiveProject)();

ATOM RegisterSkinWindowClasses(int zoom);
HWND CreateSkinWindow(SctrlControl* window, int zoom, int noSystemMenu, const char* title);
void RegisterSkinWindow(SkinWindowEntry* entry, int kind, SctrlControl* root);
void UnregisterSkinWindow(SkinWindowEntry* entry);
SkinWindowEntry* FindSkinWindow(HWND hwnd);
int GetSkinWindowKind(HWND hwnd);
SctrlControl* FindSkinWindowRoot(HWND hwnd);
SctrlControl* SctrlFindNeighbour(SctrlControl* root, SctrlControl* from, int direction);
void SctrlBeginEdit(SctrlControl* c);
// Whether the window is the open in-place editor of a skinned window (its
// keys are typed text, not the program's shortcuts).
bool IsSkinEditor(HWND hwnd);
// Whether the window is a skinned window in layout-edit mode (its Ctrl and
// Shift keys move and size controls; what it does not take it posts on).
bool IsSkinLayoutEditing(HWND hwnd);
void SctrlEndEdit(SctrlControl* c, int confirm);
ATOM RegisterMixerEditClass();
void ShowControlProperties(SctrlControl* c, SkinWindowEntry* entry);
// The name the entry's tables give a control's id ("ctrl:" when none does);
// `column` gets the subindex when that table entry has more than one column.
const char* SkinControlName(const SkinWindowEntry* entry, const SctrlControl* c, char* column, size_t columnSize);
void RunControlInspector(SctrlControl* c);
int GetControlTooltip(char* text, size_t size, SkinWindowEntry* entry, SctrlControl** control);
// The status text of the hovered control by the window's kind (1 the mixer's
// tip, 2 the console's status text), shown in `tip` when one is given.
int RouteStatusText(CToolTip* tip, SkinWindowEntry* entry, POINT pointer, int tipFlag);
void SctrlError(const char* text, int nonFatal);
// The rectangle of a dialog's item in the dialog's client coordinates; 0
// when the dialog has no such item.
int GetDlgItemClientRect(HWND dialog, int itemId, RECT* out);
// A formatted message box of at most 127 characters.
void ShowSkinMessage(const char* format, ...);
// Bit 11 of an arrangement object's flag word: 0 or 1 (0 without an object).
int ObjectFlagBit11(const PlayListEntry* object);

LRESULT CALLBACK SkinWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The caption strip of a window rectangle lies on the usable screen.
int IsCaptionOnScreen(const RECT* windowRect);
void GetVirtualScreenRect(RECT* out);
void GetPrimaryScreenRect(RECT* out);
// Clears the framework-wide state of the window procedure.
void ResetSkinWindowState();
// The clock the procedure reads a press's time from (the time its message
// was queued); tests may set their own.
extern DWORD (*g_SkinClock)();

// Start-up of the skinned windows: the registry emptied, the shared skin
// resources (pens, the font table, the framework-wide bitmap list on the
// bitmap folder, the message flags) made, the window classes and the
// editor class registered. Shut-down frees the shared resources.
void InitSkinWindows();
void ShutdownSkinWindows();
