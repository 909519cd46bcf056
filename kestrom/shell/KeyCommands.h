// Key commands: every command has a number; a key (with modifiers) and a
// MIDI message can be assigned to each number in the table of the
// preferences block. A key press is looked up window commands first, then
// global ones, the number ranges in a fixed order. The table is shown and
// learned in the key-commands window, exported as text to the clipboard and
// imported from another preferences file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/Types.h"

struct MenuObject;

// A command's handler: 0x100 asks whether it is enabled, 0x200 whether it
// is checked; otherwise it runs with the low seven bits as its argument.
typedef int (*KeyCommandHandler)(int flags);

struct KeyCommand {
  int16_t number;     // 1 .. 4999
  const char* name;   // may end in "|KEY", the command's default key
  KeyCommandHandler handler;
  uint16_t flags;     // bits 0..6 the argument; 0x100 answers enabled, 0x200 checked
};

struct KeyCommandCategory {
  std::vector<KeyCommand> commands;
  int16_t classFilter;  // 0 global, 127 any editor, 126 windows with a sequence, else a class word
  const char* title;
};
// The global command that plays the front window's selection (no menu
// item, no default key).
constexpr int16_t kPlaySelectionCommand = 8;
// The eight categories, in their order.
const std::vector<KeyCommandCategory>& KeyCommandCategories();
// The command of a number in the first category that has it, or null.
const KeyCommand* FindKeyCommand(int number, int* category = nullptr);

// ---- Assignments ---------------------------------------------------------------------

constexpr int kKeyAssignmentSize = 6;
constexpr int kKeyAssignments = 5000;
namespace KeyByte {
enum : int { Key = 0, Modifiers = 1, MidiStatus = 2, MidiData = 3, MidiValue = 4, Flags = 5 };
}
constexpr uint8_t kModShift = 0x04, kModControl = 0x08, kModAlt = 0x10, kModFourth = 0x20, kModAny = 0x40;
constexpr uint8_t kKeyFlagVirtual = 0x01, kKeyFlagKeypad = 0x04;
// The 6-byte entry of a command number in the preferences block.
uint8_t* KeyAssignment(int number);

// A key as the table holds it.
struct KeyPress {
  uint8_t key = 0, modifiers = 0, flags = 0;
};
// The key of a virtual key code as pressed (letters and digits as their
// characters, the keypad's keys with the keypad bit).
KeyPress KeyPressOf(int vk, int modifiers, bool keypad);
// "sh", "al", "ct", "co" or two blanks each.
std::string ModifierMarks(uint8_t modifiers);
// The key's name: the upper-case character ("Num-" before keypad keys), the
// name of a virtual key, or a blank.
std::string KeyName(uint8_t key, uint8_t flags);
// The command's name without its default key and marker bytes, cut at "|"
// (at most 200 characters).
std::string KeyCommandName(const KeyCommand& command);

// ---- Lookup and running ------------------------------------------------------------------

// -2, or what RunKeyCommand answered. `classWord` 0 looks only at the global
// commands; `windowCurrent` lets the 331..399 range take part.
int MatchKeyCommand(const KeyPress& key, uint16_t classWord, int mode, bool windowCurrent = true,
                    int categoryOnly = -1);
// Whether a key (a virtual key with the modifiers) has a command in a
// window of the class word.
bool KeyCommandAssigned(int vk, int modifiers, uint16_t classWord);
// Mode 0 identify, 1 perform, 2 select in the key-commands window, 3 test
// (1), 4 the enabled or checked query.
int RunKeyCommand(const KeyCommand& command, int mode);
// The key step of a key-down: 0 handled, -2 not a command.
int KeyCommandLookup(int vk, int modifiers, bool keypad);
// The step keys of a front window that takes step input, asked before the
// key commands for keys without modifiers: (key character) 1 when taken.
int (*&StepKeyHook())(int key);
// Edit command n (0 undo, 1 cut, 2 copy, 3 paste, 4 clear, 5 select all):
// on the open inline edit when there is one, else the item of the front
// window's Edit menu that offers it (when it can run); undo without such an
// item is the song's. The user-interface step runs afterwards. 1 when a
// command ran.
int RunEditCommand(int n);
// The item of a window's Edit menu for edit command n (null: none).
MenuObject* FindEditPopupItem(HWND window, int n);
// The commands that run without a song.
bool RunsWithoutSong(int number);
// The last command a key ran (tests and the identify alert).
int LastKeyCommand();

// The key assigned to a command as the menus show it ("Ctrl+Shift+Left"),
// "" when it has none.
std::string AssignedKeyText(int number);
// The key marks of the menus follow the table: each Transport item shows
// the key assigned to its command.
void RebuildMenuKeyMarks();

// ---- Defaults, reset, export and import -------------------------------------------------

void LoadDefaultKeyCommands();
void SetMidiRemoteDefaults();
// Kinds 0 .. 4.
void ResetSettings(int kind);

// The list's filter: 0 all, 1 assigned, 2 unassigned, 3 names containing the
// search text.
struct KeyListFilter {
  int kind = 0;
  std::string search;
};
bool KeyCommandListed(const KeyCommand& command, const KeyListFilter& filter);
constexpr size_t kKeyExportLimit = 50000;
// The export text: whole lines only, at most kKeyExportLimit bytes.
std::string KeyCommandsText(const KeyListFilter& filter, size_t limit = kKeyExportLimit);
// Puts the text on the clipboard and shows the alert.
void ExportKeyCommands(const KeyListFilter& filter = KeyListFilter());
// Reads the key table of a preferences file into the current one and keeps
// the current file as ".bak": 0, 1 when the file was too short or could not
// be read, or the system's error of writing the preferences (the old file is
// then left as it was).
int32_t ImportKeyCommandsFrom(const char* path);
// The open dialog, then ImportKeyCommandsFrom.
int32_t ImportKeyCommands();

// ---- MIDI remote control ------------------------------------------------------------------

// A received channel message. A note-on with velocity or a message with a
// value above 0 presses: the command assigned that status (with its channel)
// and data byte runs, searched in the key ranges' order. While the
// key-commands window is in front (`learnHere`) and learns MIDI messages
// (option bit 2), the selected command takes the message instead. 1 when a
// command ran or learned it.
int MidiRemoteMessage(uint8_t status, uint8_t data1, uint8_t data2, bool learnHere);

// ---- The key-commands window's learn step -------------------------------------------------

struct KeyLearnState {
  int selectedCategory = -1;
  int selectedIndex = -1;
  int options = 0;  // bit 1 or 4: learn keys; bit 2: learn MIDI messages
  int scrollTo = -1;
};
KeyLearnState& KeyLearn();
// A key pressed in the key-commands window: learn it, or search the list.
int KeyCommandsWindowKey(const KeyPress& key);
