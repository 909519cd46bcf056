/*
 * Runs menu and key commands that flip view options, song flags and windows, and answers their
 * enabled and checked queries from the same functions. Queries return before anything is changed.
 * View commands act on the current view and end in a redraw. Song and window commands go through a
 * check for a valid current song and return 0 without one.
 */
#include "kestrom/editors/ViewCommands.h"

#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kEnabledQuery = 0x100;
constexpr int kCheckedQuery = 0x200;
constexpr uint16_t kWindow2081 = 0x2081;
constexpr uint16_t kKindWithSecondMode = 0x1010;
constexpr uint16_t kKindOptionMode = 0x9C;

// Indexed by class number; 0 means the kind has no mode to switch on. Each nonzero entry is above
// 11, which the toggle relies on to tell on from off.
const int16_t kModeOfKind[17] = {0, 0x46, 0x20, 0x60, 0, 0, 0, 0, 0x88, 0x60, 0, 0, 0, 0, 0, 0, 0x60};

bool gScreensetFlag = false;

uint8_t* LiveSong() {
  uint8_t* song = CurrentSong();
  return song && GetU32(song) == kSongMagic ? song : nullptr;
}

bool ClassWindowOpen(int classNumber) {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (w->classNumber == classNumber) return true;
  return false;
}

}  // namespace

int ViewModeOfKind(const WindowClassRec* view) {
  if (!view) return 0;
  // Tested on the whole class word before the table lookup; without bit 0x20 the view takes its
  // table value.
  if (view->classWord == kKindOptionMode && (view->optionByte & 0x20)) return 42;
  const int kind = view->classWord & kClassNumberMask;
  return kind < 17 ? kModeOfKind[kind] : 0;
}

int ToggleViewMode(int cmd) { return ToggleViewModeOf(CurrentView(), cmd); }
int ToggleViewOption(int cmd) { return ToggleViewOptionOf(CurrentView(), cmd); }

int ToggleViewModeOf(WindowClassRec* view, int cmd) {
  if (cmd & kEnabledQuery) return view ? 1 : 0;
  if (cmd & kCheckedQuery) return view && view->viewMode > 11 ? 1 : 0;
  if (!view) return 0;
  const int mode = ViewModeOfKind(view);
  if (!mode) return 0;
  // Switching off goes to 0, not to the earlier mode: kind 1 at mode 3 goes to 0x46, then to 0.
  view->viewMode = static_cast<int16_t>(view->viewMode > 11 ? 0 : mode);
  if (view->classWord == kKindWithSecondMode) view->secondMode = -1;
  RedrawView(0x3B05);
  return 1;
}

int ToggleViewOptionOf(WindowClassRec* view, int cmd) {
  if (cmd & kEnabledQuery) return view ? 1 : 0;
  // The check mark is inverted: bit 4 clear means checked.
  if (cmd & kCheckedQuery) return view && !(view->optionByte & 4) ? 1 : 0;
  if (!view) return 0;
  view->optionByte ^= 4;
  RedrawView(0x805);
  return 1;
}

int ToggleSongSyncFlag(int cmd) {
  uint8_t* song = LiveSong();
  if (cmd & kEnabledQuery) return song ? 1 : 0;
  if (!song) return 0;
  // A nonzero second option selects bit 2, otherwise bit 1; with it set, flags 3 become 1.
  const uint8_t bit = song[kSyncSecondOptionField] ? 2 : 1;
  if (cmd & kCheckedQuery) return (song[kSyncFlagField] & bit) ? 1 : 0;
  song[kSyncFlagField] ^= bit;
  song[kSyncSavedFlagsField] = song[kSyncFlagField];
  updates::PostSongMessage(0x118);
  RefreshSongCache();
  return 1;
}

bool& ScreensetFlag() { return gScreensetFlag; }

int ToggleScreensetFlag(int cmd) {
  if (cmd & kEnabledQuery) return LiveSong() ? 1 : 0;
  if (cmd & kCheckedQuery) return gScreensetFlag ? 1 : 0;
  if (!LiveSong()) return 0;
  // Stored while the flag still has its old value; the same screenset is set again after the flip.
  StoreScreenset();
  gScreensetFlag = !gScreensetFlag;
  SetCurrentScreenset(CurrentScreenset());
  return 1;
}

int OpenWindowClass5(int cmd) {
  if (cmd & kEnabledQuery) return LiveSong() ? 1 : 0;
  if (cmd & kCheckedQuery) return ClassWindowOpen(5) ? 1 : 0;
  if (!LiveSong()) return 0;
  OpenOrRaiseWindow(5, -1, 0x105);
  return 1;
}

int ToggleWindow2081(int cmd) {
  const int classNumber = kWindow2081 & kClassNumberMask;
  if (cmd & kEnabledQuery) return LiveSong() ? 1 : 0;
  if (cmd & kCheckedQuery) return ClassWindowOpen(classNumber) ? 1 : 0;
  if (!LiveSong()) return 0;
  SetOpeningReason(2);
  OpenOrRaiseWindow(classNumber, -1, 0x54);
  return 1;
}

int OpenEditorCommand(int cmd) {
  // The checked bit wins here: a word with both query bits gets 0.
  if (cmd & (kEnabledQuery | kCheckedQuery)) return (cmd & kCheckedQuery) ? 0 : (LiveSong() ? 1 : 0);
  if (!LiveSong()) return 0;
  return OpenEditorOnSelection(cmd & 0x7F) ? 1 : 0;
}

int ToggleWindowOfClass(int cmd) {
  // The low seven bits carry the class, so 0x20A asks whether a class 10 window is open.
  const int classNumber = cmd & 0x7F;
  if (cmd & kEnabledQuery) return LiveSong() ? 1 : 0;
  if (cmd & kCheckedQuery) return ClassWindowOpen(classNumber) ? 1 : 0;
  if (!LiveSong()) return 0;
  OpenOrRaiseWindow(classNumber, -1, 0x55);
  return 1;
}
