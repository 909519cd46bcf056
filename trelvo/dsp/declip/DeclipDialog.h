// The declipper's dialog ("Declipping") and its offline command.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_DECLIP = 1561,
  IDC_DECLIP_MIN_RUN = 323,
  IDC_DECLIP_LEVEL = 324,
  IDC_DECLIP_ADJUST = 325,
  IDC_DECLIP_STEADY = 326,
  IDC_DECLIP_COPY = 302,
  IDC_DECLIP_PREVIEW = 3,
  IDC_DECLIP_MODE_CAPTION = 845,
  IDC_DECLIP_DEFINITION_CAPTION = 970,
  IDC_DECLIP_PRESETS = 981,
  IDC_DECLIP_PRESET_LOAD = 190,
  IDC_DECLIP_PRESET_SAVE = 191,
  IDC_DECLIP_PRESET_DELETE = 194,
};

// Declipper presets: "*.dcl" files in the effect-preset folder, section
// "Declipping", keys "Samples", "dB" (text), "Smooth" and "Flags". Loading
// takes each key's default when it is missing and holds the values as the
// settings accept them; false when the file does not exist (nothing
// changes). Saving writes every key; false when the file cannot be written.
bool LoadDeclipPreset(const char* path);
bool SaveDeclipPreset(const char* path);

// Shows the dialog for the project; 1 when the user confirmed, else 0.
int RunDeclipDialog(ProjektInfo* project);
// The level field's text as the dialog shows it ("%.g").
void FormatClipLevel(char* text, size_t size, double db);
// Takes a typed level: outside -100 ... 100 (or not a number) gives -0.1.
double ParseClipLevel(const char* text);
// The range's vertical extent becomes +-(10^(dB/20) x the first channel's
// full scale), recorded in the range history.
void ShowClipLevelAsRange(ProjektInfo* project, double db);
// Effects > "Declipping...": the dialog, then the repair of the range (the
// whole project when none is marked) with undo; the status bar then shows
// the number of runs repaired. Returns 1 when it ran.
int RunDeclipEffect(ProjektInfo* project);
