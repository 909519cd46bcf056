/*
 * Builds the control template that the noise reduction windows share and writes values into its
 * controls. AddNoiseReductionControls runs before a window exists: it appends the items to the
 * caller's dialog resource and weaves the caller's own rows in between. Once the window is open,
 * FillControls sets the fader ranges and fills the lists; it must run before SetFader, because a
 * trackbar limits positions to its range. Nothing is remembered here between calls, so the caller
 * holds the settings and guards its handlers against the notifications these writes cause.
 */
#include "trelvo/dsp/noise/NoiseReductionControls.h"

#include <algorithm>
#include <cstdio>

#include "host/user/Dialog.h"
#include "host/user/Window.h"
#include "trelvo/dsp/EffectPresets.h"

namespace noise_controls {

// The order of the calls is the tab order and also forms the radio groups: a group runs from one
// WS_GROUP item to the next. The Fine fader therefore carries WS_GROUP to end the absorption
// group, and Preview carries it to end the dB group.
void AddNoiseReductionControls(host::DialogResource& d, const OwnRows& own) {
  auto add = [&](const char* cls, const char* text, int id, short x, short y, short w, short h, DWORD style) {
    d.items.push_back({cls, text, id, x, y, w, h, style});
  };
  auto addAll = [&](const std::vector<host::DialogItem>& items) { d.items.insert(d.items.end(), items.begin(), items.end()); };
  add("COMBOBOX", "", IDC_PRESETS, 8, 6, 200, 120, kList);
  add("BUTTON", "&Load", IDC_PRESET_LOAD, 212, 5, 36, 14, kPush);
  add("BUTTON", "&Save", IDC_PRESET_SAVE, 252, 5, 36, 14, kPush);
  add("BUTTON", "Delete", IDC_PRESET_DELETE, 292, 5, 36, 14, kPush);
  addAll(own.sample);
  add("STATIC", "Noise:", -1, 8, 48, 56, 9, kLabel);
  add("COMBOBOX", "", IDC_NOISE_TYPE, 66, 46, 140, 120, kList);
  add("STATIC", "Audio Material:", -1, 212, 48, 56, 9, kLabel);
  add("COMBOBOX", "", IDC_MATERIAL, 270, 46, 140, 120, kList);
  // Artifact suppression.
  add("BUTTON", "Artifact Suppression", -1, 8, 66, 150, 130, BS_GROUPBOX | WS_VISIBLE);
  add("STATIC", "Smooth Attack:", -1, 12, 78, 46, 16, kLabel);
  add("STATIC", "Smooth Release:", -1, 60, 78, 46, 16, kLabel);
  add("STATIC", "Static Filter Smooth:", -1, 108, 78, 48, 16, kLabel);
  // Fader and field of a column share a centre line: attack 22 + 20 / 2 = 32 and 16 + 32 / 2 = 32,
  // release 80, static filter 128.
  add(TRACKBAR_CLASS, "", IDC_ATTACK, 22, 96, 20, 78, kFader);
  add(TRACKBAR_CLASS, "", IDC_RELEASE, 70, 96, 20, 78, kFader);
  add(TRACKBAR_CLASS, "", IDC_SMOOTH, 118, 96, 20, 78, kFader);
  add("EDIT", "", IDC_ATTACK_EDIT, 16, 178, 32, 12, kEdit);
  add("EDIT", "", IDC_RELEASE_EDIT, 64, 178, 32, 12, kEdit);
  add("EDIT", "", IDC_SMOOTH_EDIT, 112, 178, 32, 12, kEdit);
  // Absorption.
  add("BUTTON", "Absorption", -1, 164, 66, 120, 130, BS_GROUPBOX | WS_VISIBLE);
  add("BUTTON", "Low", IDC_ABS_LOW, 170, 80, 44, 10, kRadio | WS_GROUP);
  add("BUTTON", "Medium", IDC_ABS_MEDIUM, 170, 94, 44, 10, kRadio);
  add("BUTTON", "High", IDC_ABS_HIGH, 170, 108, 44, 10, kRadio);
  add("STATIC", "Fine", -1, 226, 78, 30, 9, kLabel);
  add(TRACKBAR_CLASS, "", IDC_FINE, 230, 90, 20, 84, kFader | WS_GROUP);
  // The window decides whether this field takes input, through the style it passes in.
  add("EDIT", "", IDC_STRENGTH, 170, 178, 60, 12, kEdit | own.strengthStyle);
  // Mix.
  add("BUTTON", "Mix (Reduction)", -1, 290, 66, 66, 130, BS_GROUPBOX | WS_VISIBLE);
  add(TRACKBAR_CLASS, "", IDC_MIX, 313, 80, 20, 94, kFader);
  add("EDIT", "", IDC_MIX_EDIT, 298, 178, 28, 12, kEdit);
  add("STATIC", "-dB", -1, 328, 180, 18, 9, kLabel);
  // Resolution and precision.
  add("STATIC", "Resol&ution:", -1, 362, 70, 56, 9, kLabel);
  add("BUTTON", "Low", IDC_RES_LOW, 364, 82, 50, 10, kRadio | WS_GROUP);
  add("BUTTON", "Medium", IDC_RES_MEDIUM, 364, 94, 50, 10, kRadio);
  add("BUTTON", "High", IDC_RES_HIGH, 364, 106, 50, 10, kRadio);
  add("STATIC", "P&recision:", -1, 362, 124, 56, 9, kLabel);
  add("BUTTON", "Low", IDC_PREC_LOW, 364, 136, 50, 10, kRadio | WS_GROUP);
  add("BUTTON", "Normal", IDC_PREC_NORMAL, 364, 148, 50, 10, kRadio);
  add("BUTTON", "High", IDC_PREC_HIGH, 364, 160, 50, 10, kRadio);
  // The graph (the hidden group box's rectangle, with room for the axis
  // labels around it) and its display buttons.
  add("BUTTON", "Graph", IDC_GRAPH, 30, 214, 356, 96, BS_GROUPBOX);
  add("STATIC", "View Mode:", -1, 8, 322, 40, 9, kLabel);
  // Lines precedes Bars in tab order although its id is higher. CheckRadioButton works on the id
  // range 484 to 485, so the two ids must stay adjacent.
  add("BUTTON", "Lines", IDC_VIEW_LINES, 50, 321, 32, 10, kRadio | WS_GROUP);
  add("BUTTON", "Bars", IDC_VIEW_BARS, 84, 321, 30, 10, kRadio);
  add("STATIC", "Freq lin/ log", -1, 130, 322, 50, 9, kLabel);
  add("BUTTON", "lin", IDC_FREQ_LIN, 182, 321, 26, 10, kRadio | WS_GROUP);
  add("BUTTON", "log", IDC_FREQ_LOG, 210, 321, 26, 10, kRadio);
  add("STATIC", "dB lin/ log", -1, 250, 322, 44, 9, kLabel);
  add("BUTTON", "lin", IDC_DB_LIN, 296, 321, 26, 10, kRadio | WS_GROUP);
  add("BUTTON", "log", IDC_DB_LOG, 324, 321, 26, 10, kRadio);
  // Listening.
  add("BUTTON", "&Pre&view", IDC_PREVIEW, 8, 334, 56, 14, kPush | WS_GROUP);
  add("BUTTON", "&Play / Stop", IDC_PLAY_STOP, 68, 334, 56, 14, kPush);
  addAll(own.listening);
  // Without WS_VISIBLE and WS_TABSTOP these four hold a check state but are neither seen nor
  // reached with the Tab key.
  add("BUTTON", "Test", IDC_HIDDEN_TEST, 0, 0, 1, 1, BS_AUTORADIOBUTTON | WS_GROUP);
  add("BUTTON", "Niedrig", IDC_HIDDEN_LOW, 0, 0, 1, 1, BS_AUTORADIOBUTTON);
  add("BUTTON", "Normal", IDC_HIDDEN_NORMAL, 0, 0, 1, 1, BS_AUTORADIOBUTTON);
  add("BUTTON", "Hoch", IDC_HIDDEN_HIGH, 0, 0, 1, 1, BS_AUTORADIOBUTTON);
  addAll(own.switches);
  add("BUTTON", "&OK", IDOK, 248, own.closingY, 50, 16, BS_DEFPUSHBUTTON | kTab | WS_GROUP);
  add("BUTTON", "&Cancel", IDCANCEL, 302, own.closingY, 50, 16, kPush);
  add("BUTTON", "&Help", kHelpCommand, 356, own.closingY, 50, 16, kPush);
}

// Turns the value upside down so that a larger value stands higher: smooth 5 with top 20 goes to
// position 15, and mix 40 with top 40 to position 0. Values outside the range end at the nearer
// limit.
void SetFader(HWND dialog, const Fader& f, LONG value) {
  value = std::clamp<LONG>(value, 0, f.top);
  SendDlgItemMessage(dialog, f.id, TBM_SETPOS, TRUE, f.top - value);
}

// Setting the text makes an edit field send EN_CHANGE, so a caller that handles this must block
// its handler first.
void SetNumber(HWND dialog, int id, long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", value);
  SetDlgItemText(dialog, id, text);
}

// CheckDlgButton does not clear the neighbouring buttons. The hidden group is therefore written in
// full, while the visible one gets just its new check: code 10 checks the hidden test button and
// leaves the visible group as the caller cleared it.
void ShowPrecision(HWND dialog, LONG p) {
  if (p == 8 || p == 3 || p == 4)
    CheckDlgButton(dialog, p == 8 ? IDC_PREC_LOW : p == 4 ? IDC_PREC_HIGH : IDC_PREC_NORMAL, BST_CHECKED);
  const struct {
    int id;
    LONG code;
  } hidden[] = {{IDC_HIDDEN_TEST, 10}, {IDC_HIDDEN_NORMAL, 3}, {IDC_HIDDEN_HIGH, 4}, {IDC_HIDDEN_LOW, 8}};
  for (const auto& h : hidden) CheckDlgButton(dialog, h.id, h.code == p ? BST_CHECKED : BST_UNCHECKED);
}

// Entry 0 is the unsaved entry and not a file, so a handler may load a preset for an index above 0
// only.
void FillPresetList(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetUnsavedEntry));
  AddPresetNames(combo, kPresetExt);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

void FillControls(HWND dialog) {
  // The list position is the number used for the built-in preset table (noise 0-6, material 0-4),
  // so the texts must stay in this order; the lists have no sorting style.
  static const char* const kNoiseTypes[] = {"Medium Tonal Noise (e.g. Hum)", "Hard Tonal Noise (e.g. hum)",
                                            "Low Broadband Noise",           "Medium Broadband Noise",
                                            "Hard Broadband Noise",          "Grammophone1 (Medium)",
                                            "Grammophone2 (Hard)"};
  static const char* const kMaterials[] = {"Speaking Voice", "Singing Voice", "Fast Beats / Percussion  ", "Songs",
                                           "Orchestral Instuments"};
  for (const Fader& f : kFaders) SendDlgItemMessage(dialog, f.id, TBM_SETRANGE, TRUE, MAKELPARAM(0, f.top));
  // The entries are appended without clearing the lists first, so a second call on the same window
  // would double them.
  for (const char* t : kNoiseTypes) SendDlgItemMessage(dialog, IDC_NOISE_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  for (const char* t : kMaterials) SendDlgItemMessage(dialog, IDC_MATERIAL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  FillPresetList(dialog);
}

}  // namespace noise_controls
