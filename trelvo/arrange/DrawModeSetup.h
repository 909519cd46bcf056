// The two draw modes of the arrangement (option words, second words and
// move thresholds), the operation that sets a project's draw mode, the
// handle sizes that follow from the words, and the two settings pages that
// edit them: the draw mode page and the colour page with its preset files
// (".col" files in the folder "fx-preset" under the program folder).
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_DRAW_MODE = 122,
  IDD_COLOR_SETUP = 2159,
  IDC_DRAWMODE_LIST = 1171,
  IDC_DRAWMODE_ACTIVATE = 1172,
  IDC_DRAWMODE_THRESHOLD = 562,
  IDC_COLOR_FIRST = 724,  // the 22 colour buttons 724..745
  IDC_COLOR_LAST = 745,
  IDC_COLOR_AUTOMATIC = 723,
  IDC_COLOR_PRESETS = 483,
  IDC_COLOR_LOAD = 114,
  IDC_COLOR_SAVE = 746,
  IDC_COLOR_DELETE = 194,
  IDC_COLOR_RESTORE_LAST = 116,
  IDC_COLOR_RESTORE_ORIGINAL = 117,
  IDC_PAGE_PLAYBACK = 658,
  IDC_PAGE_RECORDING = 657,
  IDC_PAGE_OPTIONS = 663,
  IDC_PAGE_FOLDERS = 660,
  IDC_PAGE_MIDI = 659,
  IDC_PAGE_DRAWMODE = 662,
  IDC_PAGE_COLORS = 661,
};

// The project's draw mode from `mode`: above 1 reduced by 2, then anything
// but 0 and 1 becomes 1 (not negative) or 0; plus 2 for a VIP that stands
// for a wave project. Returns the value stored; 0 for no project.
LONG SetDrawMode(ProjektInfo* project, LONG mode);
// The handle sizes (and draw modes 3 and 4) again from the words.
void UpdateHandleSizes();

// The folder of the colour presets ("fx-preset\" under the program folder),
// created when missing, with its separator at the end.
std::string ColourPresetFolder();
// The names (without ".col") of the presets in the folder, each once.
std::vector<std::string> ListColourPresets();
// The file of the preset: only the base name of `name` counts, so that the
// file lies in the preset folder; empty for an empty name.
std::string ColourPresetFile(const std::string& name);
// Removes the preset file of that name from the preset folder.
bool DeleteColourPreset(const std::string& name);

// The settings page commands and the dialogs: the draw mode page
// ("&Definition...") and the colour page ("Color Setup..."). Each returns
// IDOK or IDCANCEL; a page button of another page closes the dialog as OK
// and posts that page's command to the main frame.
int EditDrawModes(ProjektInfo* project);
int EditColorSetup();
