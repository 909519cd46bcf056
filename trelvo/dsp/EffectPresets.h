// The preset lists of the equalizer, dynamics and distortion dialogs: files
// named after the preset, with the effect's extension, in the effect-preset
// folder "fx-preset" beside the program; the fixed entries of the lists; the
// Load / Save file dialog and Delete.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/user/Window.h"

extern const char* const kPresetMixerEntry;       // "Parameters from Mixer"
extern const char* const kPresetUnsavedEntry;     // "Unsaved Parameters  (Offline Editing) "
extern const char* const kPresetOtherFolderEntry; // a preset from another folder

// The folder (created when missing), ending in '/'.
std::string EffectPresetFolder();
// Adds the names (without extension) of the folder's files with `ext`, each
// once; 1 when a file matched, else 0.
int AddPresetNames(HWND combo, const char* ext);
// The folder's files with `ext` in listing order: the k-th (from 0) goes to
// `menu` as an item with id 34600 + k, and when k is `index` its name is
// copied into `name` (cut to `size` - 1 characters) and 1 returned at once.
// Otherwise 1 when items were appended to a menu, else 0.
constexpr UINT kPresetMenuFirstId = 34600;
int EnumFxPresets(HMENU menu, const char* ext, char* name, size_t size, int index);
// The selected entry's text ("" for none).
std::string SelectedPresetText(HWND combo);
// The path of a named preset in the folder.
std::string PresetPath(const std::string& name, const char* ext);
// The file dialog "Name for Effect Setup File..." with `filter` ('|'
// separated), default name "Setup.<ext>", starting in *folder (the preset
// folder when empty) and remembering the folder chosen. "" on Cancel. Save
// adds the extension when missing.
std::string AskPresetFile(HWND owner, bool save, const char* filter, const char* ext, std::string* folder);
// Whether a path lies in the preset folder (compared without case).
bool InPresetFolder(const std::string& path);
// The file name without folder and extension.
std::string PresetNameOf(const std::string& path);
// Asks "The preset will be deleted! Are you sure?"; on OK deletes the
// selected preset's file with `ext`, removes the entry and selects the one
// before it. True when deleted. Fixed entries are never deleted.
bool DeleteSelectedPreset(HWND combo, const char* ext);

// The dialogs' Help button: the help command (57670) sent to the main
// window, handled before this returns.
void ForwardHelpToMainWindow();
