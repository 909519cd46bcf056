// The settings windows: Preferences (the preferences block by pages), Song
// Settings (the current song), the key-commands window with its learn mode,
// the MIDI click sheet and the colour window; and the handlers of their
// commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/Types.h"

struct WindowRec;

constexpr int kKeyCommandsClass = 5;
constexpr int kPreferencesClass = 40;
constexpr int kSongSettingsClass = 41;
constexpr int kClickClass = 42;
constexpr int kColorClass = 43;
constexpr int kHelpClass = 44;

// The wave player's settings on the "Audio Driver" page: bit 0x01 of the
// first byte switches it on, the second (signed) is its output device.
constexpr int kPrefsWavePlayer = 8742;
constexpr int kPrefsWavePlayerDevice = 8743;
// The wave player's output devices as the page's popup lists them, built
// once (again while there are none); their count.
void BuildWavePlayerDeviceList();
int WavePlayerDeviceCount();
// A device's cell as the popup shows it (a space and the name cut to 46
// characters); "" outside the list.
std::string WavePlayerDeviceItem(int index);
// At start-up: the list built, a stored device beyond it lowered to the
// last one, the settings applied.
void InitWavePlayerPrefs();
// With "Wave Player" on and a device: the wave player plays on it (an error
// shown and no device kept) and the current song's keys load again; else
// the player is deleted. 0.
int ApplyWavePlayerSettings();
// A player just made takes the page's device (when "Wave Player" is on).
void SelectPreferredWavePlayerDevice();

// The class word the key commands look at for a window.
uint16_t FrontClassWord(const WindowRec* window);

WindowRec* OpenKeyCommandsWindow();
WindowRec* OpenPreferences(int page);
// Later, from the job ring: asks for an audio driver and opens the
// preferences on their "Audio Driver" page.
void AskForAudioDriverLater();
// With 0x100: whether a song is current; otherwise opens the window on the
// page (stored in the song).
int OpenSongSettings(int page);
WindowRec* OpenColorWindow();
// The click's settings sheet (null without the song's click object).
HWND ClickWindow();
int PreferencesPage();
int SongSettingsPage();
// The colour word the colour window chose last.
int32_t& ChosenColorWord();
// What a click in the colour window does with its colour word: with the
// arrange window in front, its selected sequences take it (1); with none
// selected it becomes the song's default colour (2); 0 otherwise.
int ApplyColorToSelection(int32_t colorWord);

// Command handlers (0x100: enabled query).
int KeyCommandsWindowCommand(int flags);
int PreferencesCommand(int flags);
int SongSettingsCommand(int flags);
int ClickWindowCommand(int flags);
int ColorWindowCommand(int flags);
int ExportKeyCommandsCommand(int flags);
int ImportKeyCommandsCommand(int flags);

// The keys of the Song Settings' first page ("c", "e", "m", "n", "p", "r"
// toggle a recording option each): 0 when one was taken, else -2.
int SongSettingsKey(int character);
// The recording options (the Song Settings' first page) as a popup menu at
// a screen point, each checked as it is set; the chosen one switches. 1 when
// one was chosen.
int RecordOptionsPopup(int x, int y);
// What follows a change of a preferences field: a MIDI setting (offsets 326
// to 336) stops the engine's MIDI side at once and opens the ports again two
// ticks later, from the job ring.
void PrefsFieldChanged(int field);
// The Display page's language choice: the next program language (after the
// last the first), with the alert that a restart takes it.
void StepLanguage();

// The key-commands window's list: a view below the column heads with its
// scroll position in pixels, one row of 16 pixels per command and title.
int& KeyCommandsScroll();
constexpr int kKeyRowHeight = 16;
constexpr int kKeyListTop = 24;
// The category and index of the command row at y in the window (false on a
// title, above the list or past it).
bool KeyCommandsRowAt(int y, int* category, int* index);

// ---- Help ----------------------------------------------------------------------------

// The lines of the Help menu: one a help file, its menu text and the index
// HelpMenuCommand takes (the item's number).
struct HelpMenuLine {
  std::string text;
  int index;
};
std::vector<HelpMenuLine> DrawHelpList();
// A Help menu item: opens the help window on help file (flags & 0xFF); with
// 0x100 whether that file exists.
int HelpMenuCommand(int flags);
// The help window ("Help", titled by the file's menu text): the file's text
// line by line (read as plain text, at most 1 MB); null after an alert when
// there is no such file or it cannot be read.
WindowRec* OpenHelpWindow(int index);
bool ReadHelpText(const char* path, std::vector<std::string>* lines);
const std::vector<std::string>& HelpWindowLines();
int HelpWindowTop();
