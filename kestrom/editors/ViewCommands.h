// Menu and key command handlers that toggle view options, song flags and
// windows. Each takes the command word: bit 0x100 asks whether it is
// enabled, 0x200 whether it is checked; a word without either runs it.
#pragma once

#include <cstdint>

struct WindowClassRec;

// The song bytes of the sync flag command: the flag byte, its saved copy
// and the second sync option that selects which bit the command toggles.
constexpr int kSyncFlagField = 1844;
constexpr int kSyncSecondOptionField = 1845;
constexpr int kSyncSavedFlagsField = 1846;

// The display mode a view kind switches on (0: none).
int ViewModeOfKind(const WindowClassRec* view);
int ToggleViewMode(int cmd);
int ToggleViewOption(int cmd);
// The same on a given view (the commands take the current one).
int ToggleViewModeOf(WindowClassRec* view, int cmd);
int ToggleViewOptionOf(WindowClassRec* view, int cmd);
int ToggleSongSyncFlag(int cmd);
// A global flag of the screensets, toggled with the current screenset
// stored first and set again after.
bool& ScreensetFlag();
int ToggleScreensetFlag(int cmd);
int OpenWindowClass5(int cmd);
int ToggleWindow2081(int cmd);
int OpenEditorCommand(int cmd);
int ToggleWindowOfClass(int cmd);
