// The controls the offline noise reduction dialog and the real-time
// denoiser's editor share: the same ids, texts, places and styles in both
// templates, and the helpers both fill them with.
#pragma once

#include <vector>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"

namespace noise_controls {

enum : int {
  IDC_PRESETS = 981, IDC_PRESET_LOAD = 483, IDC_PRESET_SAVE = 389, IDC_PRESET_DELETE = 393,
  IDC_NOISE_TYPE = 387, IDC_MATERIAL = 388,
  IDC_ATTACK = 995, IDC_RELEASE = 996, IDC_SMOOTH = 997,
  IDC_ATTACK_EDIT = 256, IDC_RELEASE_EDIT = 258, IDC_SMOOTH_EDIT = 259,
  IDC_FINE = 993, IDC_ABS_LOW = 386, IDC_ABS_MEDIUM = 320, IDC_ABS_HIGH = 321, IDC_STRENGTH = 463,
  IDC_MIX = 994, IDC_MIX_EDIT = 255,
  IDC_RES_LOW = 381, IDC_RES_MEDIUM = 382, IDC_RES_HIGH = 383,
  IDC_PREC_LOW = 384, IDC_PREC_NORMAL = 385, IDC_PREC_HIGH = 322,
  IDC_PREVIEW = 189, IDC_PLAY_STOP = 491,
  IDC_GRAPH = 507,
  IDC_VIEW_BARS = 484, IDC_VIEW_LINES = 485, IDC_FREQ_LIN = 486, IDC_FREQ_LOG = 487, IDC_DB_LIN = 488, IDC_DB_LOG = 489,
  // The hidden precision group the settings window keeps in step.
  IDC_HIDDEN_TEST = 390, IDC_HIDDEN_LOW = 392, IDC_HIDDEN_NORMAL = 391, IDC_HIDDEN_HIGH = 328,
};
// The Help button's command, which the main window answers.
constexpr int kHelpCommand = 57670;

// Control styles of both templates.
constexpr DWORD kTab = WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kPush = BS_PUSHBUTTON | kTab, kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | kTab;
constexpr DWORD kFader = TBS_VERT | TBS_NOTICKS | kTab;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | kTab;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | kTab;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | kTab;

// What one window adds of its own, in tab order.
struct OwnRows {
  std::vector<host::DialogItem> sample;     // after the preset row
  DWORD strengthStyle = 0;                  // added to the strength field's
  std::vector<host::DialogItem> listening;  // after "&Pre&view" and "&Play / Stop"
  std::vector<host::DialogItem> switches;   // after the hidden precision group
  short closingY = 0;                       // the "&OK", "&Cancel" and "&Help" row
};

// Adds every control to `d`: the preset row, the window's sample row, the
// noise type and material lists, the artifact suppression, absorption and
// mix groups, resolution and precision, the graph and its display buttons,
// the listening row, the hidden precision group, the window's switches and
// the closing row.
void AddNoiseReductionControls(host::DialogResource& d, const OwnRows& own);

// Faders: trackbars count from the top, the values from the bottom; each
// with the field that shows its value (0: none).
struct Fader {
  int id, edit;
  LONG top;
};
constexpr Fader kAttackFader{IDC_ATTACK, IDC_ATTACK_EDIT, 100}, kReleaseFader{IDC_RELEASE, IDC_RELEASE_EDIT, 100},
    kSmoothFader{IDC_SMOOTH, IDC_SMOOTH_EDIT, 20}, kFineFader{IDC_FINE, 0, 40}, kMixFader{IDC_MIX, IDC_MIX_EDIT, 40};
constexpr Fader kFaders[] = {kAttackFader, kReleaseFader, kSmoothFader, kFineFader, kMixFader};

// Preset files.
constexpr const char* kPresetExt = "nrd";
constexpr const char* kPresetFilter = "(*.nrd)|*.nrd|(*.*)|*.*||";

// `value` (clamped to 0 .. f.top) shown on the fader.
void SetFader(HWND dialog, const Fader& f, LONG value);

// `value` written into the field `id`.
void SetNumber(HWND dialog, int id, long value);

// The precision code `p` (8 low, 3 normal, 4 high, 10 test) on the hidden
// group, and on the visible buttons when it has one there (they are
// unchecked beforehand).
void ShowPrecision(HWND dialog, LONG p);

// The preset list: the unsaved entry, then the preset files; the first selected.
void FillPresetList(HWND dialog);

// At the window's opening: the faders' ranges, the noise type and
// material lists and the preset list.
void FillControls(HWND dialog);

}  // namespace noise_controls
