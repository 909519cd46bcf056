// Moving the program settings between the settings block and the profile
// file: LoadSettings at start-up, SaveSettings at exit. Only the values
// that changed while the program ran are written back.
#pragma once

#include "host/gdi/Fonts.h"

// Reads every key into the settings block and the font record (section
// `fontSection`), applies the clamps and derived values and takes the
// snapshot that SaveSettings compares with.
void LoadSettings(const char* fontSection, LOGFONT* font);
// Writes the values that differ from the snapshot (and the few written
// always); `saved` is the font as it was after loading and receives the
// current one at the end.
void SaveSettings(const char* fontSection, LOGFONT* font, LOGFONT* saved);

// Program option bits kept beside the option words.
enum : DWORD {
  PROGRAM_OPTION_4 = 0x4,
  PROGRAM_OPTION_LINK = 0x80,  // the window-message link with the sequencer
};

// "Flags" bits of the windows open at the last exit.
constexpr DWORD kFlagTimeDisplayOpen = 0x80000;
constexpr DWORD kFlagTransportConsoleOpen = 0x100000;

// Hooks of the windows whose state goes into "Flags" at exit (null: closed).
struct SettingsWindowState {
  bool timeDisplayOpen = false;
  bool transportOpen = false;
  bool playbackVisualisationOpen = false;
};
void SetSettingsWindowState(const SettingsWindowState& state);
