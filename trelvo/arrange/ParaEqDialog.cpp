/*
 * Runs the modal parametric equalizer dialog for one target: an object, a track with an optional
 * second block, or the master channel. The dialog state points straight at the target's four
 * bands, so an edit takes effect at once: knob, box, preset and setup changes write the bands,
 * then Update sets the controls and has the target's filters designed. The track and master entry
 * functions copy the bands beforehand and put them back unless the dialog ends with IDOK. Quick
 * setups, the remembered preset entry and the file folders are static and shared by all targets
 * for the run of the program. Ranges, template and meters have to be set up before values are
 * shown, which Run and InitDialog do in that order.
 */
#include "trelvo/arrange/ParaEqDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/kernel/Profile.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectMeters.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"

LevelMeterState g_ParaEqInMeter{};
LevelMeterState g_ParaEqOutMeter{};

// The first number of a row is the index into the band array, and it does not follow the row
// order: the column EQ3 edits band 3 and EQ4 edits band 2. Code that means EQ4 therefore uses
// bands[2] together with kParaEqColumns[3].
const ParaEqColumn kParaEqColumns[4] = {
    {0, 1002, 795, 1000, 793, 1001, 794, 807, "EQ1"},
    {1, 1005, 798, 1003, 796, 1004, 797, 808, "EQ2"},
    {3, 1015, 821, 1013, 812, 1014, 820, 810, "EQ3"},
    {2, 1008, 801, 1006, 799, 1007, 800, 809, "EQ4"},
};

namespace {

// 1 / 0.00425, the inverse of the exponent step in ParaEqFrequencyFromKnob; both must change
// together or knob and band drift apart.
constexpr double kFrequencyScale = 235.29411764705884;
constexpr const char* kExt = "peq";
constexpr const char* kSection = "Para-EQ";
constexpr const char* kFilter = "Presets for Parametric EQ(*.peq)|*.peq|All Files (*.*)|*.*||";
// In band order, not column order: band 2, shown as EQ4, starts at 10000 and band 3, shown as EQ3,
// at 5000.
const float kDefaultFrequencies[4] = {100.0f, 1000.0f, 10000.0f, 5000.0f};
enum : UINT_PTR { kMeterTimer = 1 };

// A missing project or a rate that is not positive counts as 44000, so the frequency limit and the
// knob range stay usable.
LONG RateOf(const ProjektInfo* project) { return project && project->pi_Rate > 0 ? project->pi_Rate : 44000; }

// A quick setup, the unsaved values, the mixer snapshot: four bands and the
// output volume. A setup whose first frequency is 0 is empty.
struct EqValues {
  // Whole hertz only: a band at 1234.5 is kept here as 1234.
  SHORT frequency[4];
  float q[4], gain[4];
  SHORT volume;
  LONG function[4];
};

// Takes a snapshot of four bands. The frequency is clamped before the cast because converting a
// float that does not fit into SHORT is undefined; 40000 is kept as 32767.
EqValues ValuesOf(const EqBand* b, LONG volume) {
  EqValues v{};
  for (int i = 0; i < 4; ++i) {
    v.frequency[i] = static_cast<SHORT>(std::clamp(b[i].eb_Frequency, 0.0f, 32767.0f));
    v.q[i] = b[i].eb_Width;
    v.gain[i] = b[i].eb_Gain;
    v.function[i] = b[i].eb_Type;
  }
  v.volume = static_cast<SHORT>(volume);
  return v;
}

// The counterpart of ValuesOf: overwrites all four bands, functions included. The braces follow
// the member order of EqBand: gain, frequency, width, type. A null volume is skipped.
void ApplyValues(const EqValues& v, EqBand* b, LONG* volume) {
  for (int i = 0; i < 4; ++i) b[i] = EqBand{v.gain[i], static_cast<float>(v.frequency[i]), v.q[i], v.function[i]};
  if (volume) *volume = v.volume;
}

// Program-wide dialog state.
EqValues s_setups[3]{};
// Survives the dialog, so the next opening, even on another target, starts with the same setup
// button checked.
int s_setupIndex = 0;
EqValues s_unsaved{};
bool s_firstTime = true;
// Makes the first FillPresets of the run select the unsaved entry; after that the remembered index
// decides.
bool s_unsavedFlag = true;
LONG s_rememberedIndex = 0;
std::string s_loadFolder, s_saveFolder, s_otherPath;

enum Mode { kObjectMode = 2, kTrackMode = 3, kMasterMode = 4 };

// State of one dialog run, living on the stack of the entry function, which outlasts the modal
// dialog. The mode tells which of object, track and master is set; the other pointers are null.
// The bands pointer refers to the target's own array. While loading is true, Knob and BoxLeft
// ignore notifications, so filling the controls cannot write back into the bands.
struct EqDialog {
  ProjektInfo* project;
  PlayListEntry* object;
  TrackEffectBlock* track;
  TrackEffectBlock* second;
  MixerChannel* master;
  int mode;
  LONG trackNumber;
  EqBand* bands;
  LONG volume;
  EqValues mixer;
  bool loading;
};

std::string Format(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Builds the dialog template in memory and registers it under IDD_PARA_EQ, once per process
// however often the dialog opens. Positions are dialog units.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    const DWORD knob = TBS_HORZ | TBS_NOTICKS | WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(
        IDD_PARA_EQ, "Parametric Equalizer", DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 384, 336);
    for (int c = 0; c < 4; ++c) {
      const ParaEqColumn& k = kParaEqColumns[c];
      // The columns stand 79 units apart, at x 6, 85, 164 and 243. The function radios further
      // down use fixed positions that fit the first and the last column, so they must move along
      // when this changes.
      const short x = static_cast<short>(6 + c * 79);
      r.items.push_back({"BUTTON", "", -1, x, 4, 76, 150, BS_GROUPBOX | WS_VISIBLE});
      r.items.push_back({"STATIC", k.label, k.caption, static_cast<short>(x + 4), 12, 30, 9, label});
      r.items.push_back({"STATIC", "Gain dB", -1, static_cast<short>(x + 4), 26, 30, 10, label});
      r.items.push_back({"EDIT", "", k.gainBox, static_cast<short>(x + 36), 24, 36, 12, edit});
      r.items.push_back({TRACKBAR_CLASS, "", k.gainKnob, static_cast<short>(x + 4), 38, 68, 14, knob});
      r.items.push_back({"STATIC", "Freq.", -1, static_cast<short>(x + 4), 56, 30, 10, label});
      r.items.push_back({"EDIT", "", k.freqBox, static_cast<short>(x + 36), 54, 36, 12, edit});
      r.items.push_back({TRACKBAR_CLASS, "", k.freqKnob, static_cast<short>(x + 4), 68, 68, 14, knob});
      r.items.push_back({"STATIC", " Q", -1, static_cast<short>(x + 4), 86, 30, 10, label});
      r.items.push_back({"EDIT", "", k.qBox, static_cast<short>(x + 36), 84, 36, 12, edit});
      r.items.push_back({TRACKBAR_CLASS, "", k.qKnob, static_cast<short>(x + 4), 98, 68, 14, knob});
    }
    // The functions of EQ1 and EQ4, one above the other.
    const char* const eq1[3] = {"Peak", "Low Shelf", "High-Pass"};
    const char* const eq4[3] = {"Peak", "High Shelf", "Low-Pass"};
    const int eq1Ids[3] = {IDC_PEQ_EQ1_PEAK, IDC_PEQ_EQ1_LOW_SHELF, IDC_PEQ_EQ1_HIGH_PASS};
    const int eq4Ids[3] = {IDC_PEQ_EQ4_PEAK, IDC_PEQ_EQ4_HIGH_SHELF, IDC_PEQ_EQ4_LOW_PASS};
    r.items.push_back({"STATIC", "Type", -1, 10, 118, 22, 10, label});
    r.items.push_back({"STATIC", "Type", -1, 247, 118, 22, 10, label});
    for (int i = 0; i < 3; ++i) {
      const short y = static_cast<short>(116 + 12 * i);
      const DWORD first = i == 0 ? WS_GROUP : 0;
      r.items.push_back({"BUTTON", eq1[i], eq1Ids[i], 32, y, 48, 10, radio | first});
      r.items.push_back({"BUTTON", eq4[i], eq4Ids[i], 269, y, 50, 10, radio | first});
    }
    r.items.push_back({"BUTTON", "&Bypass", IDC_PEQ_BYPASS, 6, 162, 44, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE | WS_GROUP});
    r.items.push_back({"BUTTON", "Reset", IDC_PEQ_RESET, 54, 160, 40, 14, push});
    r.items.push_back({"BUTTON", "&Play / Stop", IDC_PEQ_PLAY, 98, 160, 56, 14, push});
    // WS_GROUP starts a new radio group here; the next two buttons belong to it and the preset box
    // with its own WS_GROUP ends it.
    r.items.push_back({"BUTTON", "Setup &1", IDC_PEQ_SETUP1, 160, 162, 40, 10, radio | WS_GROUP});
    r.items.push_back({"BUTTON", "Setup &2", IDC_PEQ_SETUP2, 202, 162, 40, 10, radio});
    r.items.push_back({"BUTTON", "Setup &3", IDC_PEQ_SETUP3, 244, 162, 40, 10, radio});
    // The graph's rectangle: the hidden placeholder.
    r.items.push_back({"BUTTON", "EQ Graphics", IDC_PEQ_GRAPH, 6, 178, 312, 112, BS_PUSHBUTTON});
    r.items.push_back({"STATIC", "P&resets", -1, 6, 300, 28, 10, label});
    r.items.push_back({"COMBOBOX", "", IDC_PEQ_PRESETS, 34, 298, 180, 90,
                       CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_GROUP});
    r.items.push_back({"BUTTON", "&Save", IDC_PEQ_SAVE, 218, 298, 32, 14, push});
    r.items.push_back({"BUTTON", "&Load", IDC_PEQ_LOAD, 252, 298, 32, 14, push});
    r.items.push_back({"BUTTON", "Delete", IDC_PEQ_DELETE, 286, 298, 32, 14, push});
    r.items.push_back({"BUTTON", "Create cop&y", IDC_PEQ_COPY, 6, 320, 54, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"STATIC", "Volume", -1, 64, 321, 26, 10, label});
    r.items.push_back({TRACKBAR_CLASS, "", IDC_PEQ_VOLUME_FADER, 90, 318, 52, 14, knob});
    r.items.push_back({"EDIT", "", IDC_PEQ_VOLUME, 144, 319, 38, 12, edit});
    r.items.push_back({"BUTTON", "&OK", IDOK, 186, 318, 42, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 231, 318, 42, 14, push});
    r.items.push_back({"BUTTON", "&Help", IDHELP, 276, 318, 42, 14, push | WS_DISABLED});
    // The In and Out meters stand beside this place, right of the bands.
    r.items.push_back({"STATIC", "In", IDC_PEQ_IN_CAPTION, 328, 6, 16, 9, label});
    r.items.push_back({"STATIC", "Out", IDC_PEQ_OUT_CAPTION, 350, 6, 18, 9, label});
    r.items.push_back({"STATIC", "", IDC_PEQ_METERS, 338, 16, 13, 124, SS_LEFT});
    r.items.push_back({"BUTTON", "Rese&t", IDC_PEQ_METER_RESET, 330, 160, 36, 14, push});
    host::RegisterDialog(nullptr, r);
  });
}

void Enable(HWND dialog, int id, bool on) {
  if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, on);
}

// Limits the position to the knob's current range, so the range must have been set before;
// otherwise the control's default range would cut the value.
void SetKnob(HWND dialog, int id, LONG position) {
  const LONG top = static_cast<LONG>(SendDlgItemMessage(dialog, id, TBM_GETRANGEMAX, 0, 0));
  SendDlgItemMessage(dialog, id, TBM_SETPOS, TRUE, std::clamp<LONG>(position, 0, top));
}

// The target's filters designed from the bands; the graph is drawn into the
// dialog.
void RefreshTarget(HWND dialog, EqDialog* d) {
  // While WM_INITDIALOG runs the dialog is not yet visible and the filters are designed without
  // drawing; the first WM_PAINT draws the graph.
  HWND graph = IsWindowVisible(dialog) ? dialog : nullptr;
  switch (d->mode) {
    case kObjectMode:
      UpdateObjectEqFilters(d->object, RateOf(d->project), graph);
      break;
    case kTrackMode:
      UpdateTrackEqFilters(d->track, graph);
      // The second block follows the first: it gets a copy of its bands and its own filter design,
      // without drawing the graph again. When both pointers are the same block, one design is
      // enough.
      if (d->second && d->second != d->track) {
        std::memcpy(d->second->te_Eq, d->track->te_Eq, sizeof d->track->te_Eq);
        UpdateTrackEqFilters(d->second, nullptr);
      }
      break;
    default:
      UpdateMasterEqFilters(d->master, graph);
      break;
  }
}

// The radios and the enabling of the EQ1 and EQ4 controls by their functions;
// then the bands are designed into the target's filters.
void Update(HWND dialog, EqDialog* d) {
  const EqBand* bands = d->bands;
  // bands[2] is the band behind the column EQ4.
  const LONG f1 = bands[0].eb_Type, f4 = bands[2].eb_Type;
  CheckRadioButton(dialog, IDC_PEQ_EQ1_PEAK, IDC_PEQ_EQ1_HIGH_PASS,
                   f1 == EQ_HIGH_PASS ? IDC_PEQ_EQ1_HIGH_PASS : f1 == EQ_LOW_SHELF ? IDC_PEQ_EQ1_LOW_SHELF : IDC_PEQ_EQ1_PEAK);
  // This call has to come second: by the function table in EqProc the EQ4 IDs lie between EQ1's
  // low shelf and high-pass, so the call for EQ1 clears the EQ4 radios as well.
  CheckRadioButton(dialog, IDC_PEQ_EQ4_PEAK, IDC_PEQ_EQ4_LOW_PASS,
                   f4 == EQ_LOW_PASS ? IDC_PEQ_EQ4_LOW_PASS : f4 == EQ_HIGH_SHELF ? IDC_PEQ_EQ4_HIGH_SHELF : IDC_PEQ_EQ4_PEAK);
  const ParaEqColumn& eq1 = kParaEqColumns[0];
  const ParaEqColumn& eq4 = kParaEqColumns[3];
  // A shelf uses gain but no Q, a high-pass or low-pass neither, so the shelves lose only the Q
  // controls and the passes lose both pairs.
  for (int id : {eq1.qBox, eq1.qKnob}) Enable(dialog, id, f1 != EQ_HIGH_PASS && f1 != EQ_LOW_SHELF);
  for (int id : {eq1.gainBox, eq1.gainKnob}) Enable(dialog, id, f1 != EQ_HIGH_PASS);
  for (int id : {eq4.qBox, eq4.qKnob}) Enable(dialog, id, f4 != EQ_LOW_PASS && f4 != EQ_HIGH_SHELF);
  for (int id : {eq4.gainBox, eq4.gainKnob}) Enable(dialog, id, f4 != EQ_LOW_PASS);
  RefreshTarget(dialog, d);
}

// The object's flag says that the equalizer is on, those of track and master that it is bypassed,
// hence the negation for the object alone.
bool BypassChecked(EqDialog* d) {
  switch (d->mode) {
    case kObjectMode: return !(d->object->ple_Flags2 & OBJECT_EQ_ON);
    case kTrackMode: return (d->track->te_Flags & TE_EQ_BYPASSED) != 0;
    default: return (d->master->mc_Flags & MC_EQ_BYPASSED) != 0;
  }
}

// A true argument means bypassed. On a track both blocks are switched so that they stay alike; the
// second may be null.
void SetBypass(EqDialog* d, bool off) {
  switch (d->mode) {
    case kObjectMode:
      QueryChannelModuleState(d->object, 2, off ? MODULE_OFF : MODULE_ON);
      break;
    case kTrackMode:
      for (TrackEffectBlock* t : {d->track, d->second})
        if (t) t->te_Flags = off ? (t->te_Flags | TE_EQ_BYPASSED) : (t->te_Flags & ~static_cast<DWORD>(TE_EQ_BYPASSED));
      break;
    default:
      d->master->mc_Flags =
          off ? (d->master->mc_Flags | MC_EQ_BYPASSED) : (d->master->mc_Flags & ~static_cast<DWORD>(MC_EQ_BYPASSED));
      break;
  }
}

// Boxes and knobs from the bands.
void RefreshFromValues(HWND dialog, EqDialog* d) {
  // Knobs and boxes only display here. A knob position is coarser than the band's value, but the
  // band is not read back from it, so showing a preset does not alter it.
  d->loading = true;
  for (const ParaEqColumn& k : kParaEqColumns) {
    const EqBand& b = d->bands[k.band];
    SetDlgItemText(dialog, k.gainBox, Format("%.1f", b.eb_Gain).c_str());
    SetDlgItemText(dialog, k.freqBox, Format("%.1f", b.eb_Frequency).c_str());
    SetDlgItemText(dialog, k.qBox, Format("%.2f", b.eb_Width).c_str());
    SetKnob(dialog, k.gainKnob, ParaEqKnobFromGain(b.eb_Gain));
    SetKnob(dialog, k.freqKnob, ParaEqKnobFromFrequency(b.eb_Frequency));
    SetKnob(dialog, k.qKnob, ParaEqKnobFromQ(b.eb_Width));
  }
  // The output volume is shown, not edited: fader position volume x 3 + 60.
  char volume[16];
  std::snprintf(volume, sizeof volume, "%d", static_cast<int>(d->volume));
  SetDlgItemText(dialog, IDC_PEQ_VOLUME, volume);
  // The range 0 to 120 covers volumes from -20 to 20; 0 stands in the middle at 60.
  SendDlgItemMessage(dialog, IDC_PEQ_VOLUME_FADER, TBM_SETPOS, TRUE, std::clamp<LONG>(d->volume * 3 + 60, 0, 120));
  CheckDlgButton(dialog, IDC_PEQ_BYPASS, BypassChecked(d) ? BST_CHECKED : BST_UNCHECKED);
  d->loading = false;
  // Called after loading is cleared, so each refresh of the controls also redesigns the filters.
  Update(dialog, d);
}

// UpdateWindow sends WM_PAINT at once, and its handler draws graph and meters again. Both are
// painted directly onto the dialog, so the erased background would otherwise leave their places
// blank.
void Repaint(HWND dialog) {
  InvalidateRect(dialog, nullptr, TRUE);
  UpdateWindow(dialog);
}

// Replaces bands and volume by a stored set. The reset request lets the equalizer start from
// cleared histories instead of carrying the old filters' state into the new values.
void LoadValues(HWND dialog, EqDialog* d, const EqValues& v) {
  ApplyValues(v, d->bands, &d->volume);
  g_EqResetRequest = 1;
  RefreshFromValues(dialog, d);
  Repaint(dialog);
}

void StoreCurrentSetup(EqDialog* d) { s_setups[s_setupIndex] = ValuesOf(d->bands, d->volume); }

// The list begins with two fixed entries, the mixer snapshot at 0 and the unsaved values at 1;
// preset files follow from 2 on, which is why Delete needs an index of at least 2.
void FillPresets(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_PEQ_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetMixerEntry));
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetUnsavedEntry));
  AddPresetNames(combo, kExt);
  const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  // The remembered index can point past the end when presets have disappeared since, so it is
  // limited to the last entry.
  LONG index = std::clamp<LONG>(s_rememberedIndex, 0, static_cast<LONG>(count) - 1);
  if (s_unsavedFlag) index = 1;
  s_unsavedFlag = false;
  // Setting the selection sends no CBN_SELCHANGE, so the dialog opens with the target's own values
  // and not with those of the selected entry.
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Enable(dialog, IDC_PEQ_DELETE, count > 0 && index >= 2);
}

void ReadPreset(HWND dialog, EqDialog* d, const std::string& path) {
  ReadParaEqPresetValues(path.c_str(), d->bands, &d->volume);
  g_EqResetRequest = 1;
  RefreshFromValues(dialog, d);
  Repaint(dialog);
}

// Applies the selected entry. The fixed entries are told apart by their text, since the one for
// another folder has no fixed index; they disable Delete and are remembered as index 0. Any other
// text names a file in the preset folder.
void PresetChosen(HWND dialog, EqDialog* d) {
  HWND combo = GetDlgItem(dialog, IDC_PEQ_PRESETS);
  const LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
  const std::string name = SelectedPresetText(combo);
  // Without a selection, or on an entry holding a single blank, bands and remembered index stay
  // untouched.
  if (index == CB_ERR || name == " ") return;
  s_rememberedIndex = static_cast<LONG>(index);
  if (name == kPresetOtherFolderEntry || name == kPresetMixerEntry || name == kPresetUnsavedEntry) {
    Enable(dialog, IDC_PEQ_DELETE, false);
    s_rememberedIndex = 0;
    if (name == kPresetOtherFolderEntry)
      ReadPreset(dialog, d, s_otherPath);
    else
      LoadValues(dialog, d, name == kPresetMixerEntry ? d->mixer : s_unsaved);
    return;
  }
  ReadPreset(dialog, d, PresetPath(name, kExt));
  Enable(dialog, IDC_PEQ_DELETE, true);
}

// Makes the list show a file just loaded or saved. A file in the preset folder appears under its
// own name, added if missing. All others share one entry whose path is kept in s_otherPath, so a
// second foreign file replaces the first. The values themselves are not read here.
void SelectFileEntry(HWND dialog, const std::string& path) {
  HWND combo = GetDlgItem(dialog, IDC_PEQ_PRESETS);
  if (!InPresetFolder(path)) {
    if (SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                    reinterpret_cast<LPARAM>(kPresetOtherFolderEntry)) == CB_ERR)
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetOtherFolderEntry));
    SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kPresetOtherFolderEntry));
    Enable(dialog, IDC_PEQ_DELETE, false);
    s_otherPath = path;
    s_rememberedIndex = 0;
    return;
  }
  const std::string name = PresetNameOf(path);
  LRESULT i = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  if (i == CB_ERR) i = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  s_rememberedIndex = static_cast<LONG>(i);
  Enable(dialog, IDC_PEQ_DELETE, true);
}

// Which band and quantity a control belongs to: 0 gain, 1 frequency, 2 Q.
const ParaEqColumn* ColumnOf(int id, int* quantity) {
  for (const ParaEqColumn& k : kParaEqColumns) {
    if (id == k.gainBox || id == k.gainKnob) *quantity = 0;
    else if (id == k.freqBox || id == k.freqKnob) *quantity = 1;
    else if (id == k.qBox || id == k.qKnob) *quantity = 2;
    else continue;
    return &k;
  }
  return nullptr;
}

// Handles a knob movement: position to value, value into the band, the band's value into the box,
// then a new filter design. Moving a knob sets the band to the knob's grid.
void Knob(HWND dialog, EqDialog* d, HWND bar) {
  int q = 0;
  const ParaEqColumn* k = ColumnOf(GetDlgCtrlID(bar), &q);
  if (!k || d->loading) return;
  const LONG v = static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
  EqBand& b = d->bands[k->band];
  if (q == 0) {
    b.eb_Gain = static_cast<float>(ParaEqGainFromKnob(v));
    SetDlgItemText(dialog, k->gainBox, Format("%.1f", b.eb_Gain).c_str());
  } else if (q == 1) {
    // Half the sample rate is the highest frequency a band may hold, the same limit
    // ParaEqLimitFrequency applies to typed text.
    b.eb_Frequency = static_cast<float>(std::min(ParaEqFrequencyFromKnob(v), RateOf(d->project) / 2.0));
    SetDlgItemText(dialog, k->freqBox, Format("%.1f", b.eb_Frequency).c_str());
  } else {
    b.eb_Width = static_cast<float>(ParaEqQFromKnob(v));
    SetDlgItemText(dialog, k->qBox, Format("%.2f", b.eb_Width).c_str());
  }
  Update(dialog, d);
}

// Takes over the text of a box once the focus leaves it, or at OK. The text is limited to its
// range and goes into the band, then the matching knob follows.
void BoxLeft(HWND dialog, EqDialog* d, int id) {
  int q = 0;
  const ParaEqColumn* k = ColumnOf(id, &q);
  // Only the boxes hold text: a knob (the focus at OK, say) is no box.
  if (!k || d->loading || (id != k->gainBox && id != k->freqBox && id != k->qBox)) return;
  // Room for ten characters and the terminator; GetDlgItemText cuts longer input.
  char text[11] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  EqBand& b = d->bands[k->band];
  d->loading = true;
  if (q == 0) {
    b.eb_Gain = static_cast<float>(ParaEqLimitGain(text));
    SetKnob(dialog, k->gainKnob, ParaEqKnobFromGain(b.eb_Gain));
  } else if (q == 1) {
    b.eb_Frequency = static_cast<float>(ParaEqLimitFrequency(text, RateOf(d->project)));
    // Below 10 Hz the computed position is negative and SetKnob puts the knob at 0; the band still
    // keeps the typed value, for example 5 Hz.
    SetKnob(dialog, k->freqKnob, ParaEqKnobFromFrequency(b.eb_Frequency));
  } else {
    b.eb_Width = static_cast<float>(ParaEqLimitQ(text));
    SetKnob(dialog, k->qKnob, ParaEqKnobFromQ(b.eb_Width));
  }
  // The box shows what the band holds (a clamped value included).
  const double shown = q == 0 ? b.eb_Gain : q == 1 ? b.eb_Frequency : b.eb_Width;
  SetDlgItemText(dialog, id, Format(q == 2 ? "%.2f" : "%.1f", shown).c_str());
  d->loading = false;
  Update(dialog, d);
}

// The rectangle of a control in the dialog's client coordinates, all zero when the control does
// not exist. The two points mapped are its upper left and lower right corners.
RECT ControlRect(HWND dialog, int id) {
  RECT r{};
  if (HWND c = GetDlgItem(dialog, id)) {
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

// Both meters are placed from the hidden static IDC_PEQ_METERS, in client pixels, the Out meter 36
// pixels to the right of the In meter. They start with an empty hold of -100.
void LayoutMeters(HWND dialog) {
  const RECT place = ControlRect(dialog, IDC_PEQ_METERS);
  g_ParaEqInMeter = {place.left - 1, place.bottom, -100.0f, 10, 200};
  g_ParaEqOutMeter = {place.left + 35, place.bottom, -100.0f, 10, 200};
}

void DrawEmptyMeters(HWND dialog) {
  DrawLevelMeter(dialog, &g_ParaEqInMeter, -100.0f, 1, 0);
  DrawLevelMeter(dialog, &g_ParaEqOutMeter, -100.0f, 1, 0);
  DrawLevelMeterScale(dialog, &g_ParaEqInMeter);
}

// The holds cleared and both meters drawn empty; what was handed over
// before no longer counts.
void ResetMeters(HWND dialog) {
  ResetEffectLevels(&g_EqLevels);
  g_ParaEqInMeter.hold = -100.0f;
  g_ParaEqOutMeter.hold = -100.0f;
  DrawEmptyMeters(dialog);
}

// What the equalizer stages handed over since the last tick.
void DrawMeters(HWND dialog) {
  TakenLevels taken{};
  if (TakeEffectLevels(&g_EqLevels, &taken)) DrawTakenLevels(dialog, &g_ParaEqInMeter, &g_ParaEqOutMeter, nullptr, taken);
}

// While the dialog is open the stages whose first filter carries the
// opener's marker report to it.
void MetersOn(HWND dialog, bool on) {
  ResetEffectLevels(&g_EqLevels);
  g_EqMetersOn = on ? 1 : 0;
  if (on)
    SetTimer(dialog, kMeterTimer, 40, nullptr);
  else
    KillTimer(dialog, kMeterTimer);
}

// At least 465 pixels wide, so that the meters fit.
void Widen(HWND dialog) {
  RECT r{};
  GetWindowRect(dialog, &r);
  if (r.right - r.left < 465) SetWindowPos(dialog, nullptr, 0, 0, 465, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}

void InitDialog(HWND dialog, EqDialog* d) {
  Widen(dialog);
  LayoutMeters(dialog);
  AppendEditModeToCaption(dialog, d->mode, d->trackNumber);
  // Unsaved values at the first opening of the run.
  if (s_firstTime) {
    EqBand defaults[4];
    for (int i = 0; i < 4; ++i) defaults[i] = EqBand{0.0f, kDefaultFrequencies[i], 1.0f, 0};
    s_unsaved = ValuesOf(defaults, 0);
    s_firstTime = false;
  }
  // Taken before the user can change a band; this is what the mixer entry of the preset list
  // brings back.
  d->mixer = ValuesOf(d->bands, d->volume);
  // Setups not used so far in this run start with the target's present values. Filled ones are
  // kept, so they carry settings from one target to the next.
  for (EqValues& setup : s_setups)
    if (setup.frequency[0] == 0) setup = d->mixer;
  CheckRadioButton(dialog, IDC_PEQ_SETUP1, IDC_PEQ_SETUP3, IDC_PEQ_SETUP1 + s_setupIndex);
  const LONG top = ParaEqFrequencyKnobTop(RateOf(d->project));
  for (const ParaEqColumn& k : kParaEqColumns) {
    // 400 steps of 0.1 dB, from -20 to 20 with 0 dB at 200. The Q knob below runs over 200 steps
    // from 0.1 to 10 with 1 at 100. All ranges must stand before RefreshFromValues, because
    // SetKnob limits to them.
    SendDlgItemMessage(dialog, k.gainKnob, TBM_SETRANGE, TRUE, MAKELPARAM(0, 400));
    SendDlgItemMessage(dialog, k.freqKnob, TBM_SETRANGE, TRUE, MAKELPARAM(0, top));
    SendDlgItemMessage(dialog, k.qKnob, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
  }
  SendDlgItemMessage(dialog, IDC_PEQ_VOLUME_FADER, TBM_SETRANGE, TRUE, MAKELPARAM(0, 120));
  if (d->project && (d->project->pi_Flags & (1u << 26))) ShowWindow(GetDlgItem(dialog, IDC_PEQ_COPY), SW_HIDE);
  for (int id : {static_cast<int>(IDC_PEQ_COPY), static_cast<int>(IDC_PEQ_VOLUME), static_cast<int>(IDC_PEQ_VOLUME_FADER)})
    Enable(dialog, id, false);
  FillPresets(dialog);
  RefreshFromValues(dialog, d);
  MetersOn(dialog, true);
}

INT_PTR CALLBACK EqProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Windows sends some messages earlier, so the
  // cases below that use the state check it first.
  auto* d = reinterpret_cast<EqDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      InitDialog(dialog, reinterpret_cast<EqDialog*>(lParam));
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair only validates the window, which stops further WM_PAINT messages. The drawing
      // follows afterwards, directly onto the dialog, and so is not clipped to the invalid region.
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      if (d) {
        char volume[16];
        std::snprintf(volume, sizeof volume, "%d dB", static_cast<int>(d->volume));
        SetDlgItemText(dialog, IDC_PEQ_VOLUME, volume);
        Update(dialog, d);
        DrawEmptyMeters(dialog);
      }
      return TRUE;
    }
    case WM_TIMER:
      if (d && wParam == kMeterTimer) DrawMeters(dialog);
      return TRUE;
    case WM_HSCROLL:
      if (d) Knob(dialog, d, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // The band labels are captions.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      return AnswerDialogColour(msg, wParam, lParam, msg == WM_CTLCOLORSTATIC && id >= 807 && id <= 810);
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_KILLFOCUS) {
        BoxLeft(dialog, d, id);
        return TRUE;
      }
      if (id == IDC_PEQ_PRESETS) {
        if (code == CBN_SELCHANGE) PresetChosen(dialog, d);
        return TRUE;
      }
      // BN_CLICKED is 0, the code that Enter and Escape also carry when the dialog manager turns
      // them into IDOK and IDCANCEL, so the keys pass this test too.
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK:
        case IDCANCEL:
          // A box still being typed in counts as left.
          if (id == IDOK) BoxLeft(dialog, d, GetDlgCtrlID(GetFocus()));
          // Both ways out keep the shown values as the current setup, so they can be recalled at
          // the next opening even after Cancel.
          StoreCurrentSetup(d);
          MetersOn(dialog, false);
          EndDialog(dialog, id);
          return TRUE;
        case IDC_PEQ_EQ1_PEAK:
        case IDC_PEQ_EQ1_LOW_SHELF:
        case IDC_PEQ_EQ1_HIGH_PASS:
        case IDC_PEQ_EQ4_PEAK:
        case IDC_PEQ_EQ4_HIGH_SHELF:
        case IDC_PEQ_EQ4_LOW_PASS: {
          // Indexed by the distance from IDC_PEQ_EQ1_PEAK, so the order must match the resource
          // IDs: 0 and 1 are EQ1's peak and low shelf, 2 to 4 the three functions of EQ4, and 5
          // EQ1's high-pass.
          static const LONG kFunction[] = {EQ_PEAK, EQ_LOW_SHELF, EQ_PEAK, EQ_HIGH_SHELF, EQ_LOW_PASS, EQ_HIGH_PASS};
          const bool eq1 = id == IDC_PEQ_EQ1_PEAK || id == IDC_PEQ_EQ1_LOW_SHELF || id == IDC_PEQ_EQ1_HIGH_PASS;
          d->bands[eq1 ? 0 : 2].eb_Type = kFunction[id - IDC_PEQ_EQ1_PEAK];
          // A new function starts from cleared filter histories.
          g_EqResetRequest = 1;
          Update(dialog, d);
          return TRUE;
        }
        case IDC_PEQ_SETUP1:
        case IDC_PEQ_SETUP2:
        case IDC_PEQ_SETUP3: {
          const int k = id - IDC_PEQ_SETUP1;
          // With Shift only the index moves: the shown values go to setup k later.
          if (GetKeyState(VK_SHIFT) < 0) {
            s_setupIndex = k;
            return TRUE;
          }
          // Must come before the index moves, or the shown values would overwrite the setup about
          // to be loaded.
          StoreCurrentSetup(d);
          s_setupIndex = k;
          LoadValues(dialog, d, s_setups[k]);
          return TRUE;
        }
        case IDC_PEQ_BYPASS:
          SetBypass(d, IsDlgButtonChecked(dialog, id) == BST_CHECKED);
          ResetMeters(dialog);
          return TRUE;
        case IDC_PEQ_METER_RESET:
          ResetMeters(dialog);
          return TRUE;
        case IDC_PEQ_RESET:
          // Resets the bands alone; the volume, the bypass state and the stored setups stay as
          // they are.
          InitEqBands(d->bands, 4);
          RefreshFromValues(dialog, d);
          Repaint(dialog);
          return TRUE;
        case IDC_PEQ_PLAY:
          // The histories are cleared and the filters designed anew before MySpace is called for
          // the project.
          g_EqResetRequest = 1;
          Update(dialog, d);
          if (d->project) MySpace(d->project, 0);
          return TRUE;
        case IDC_PEQ_LOAD: {
          const std::string path = AskPresetFile(dialog, false, kFilter, kExt, &s_loadFolder);
          if (path.empty()) return TRUE;
          SelectFileEntry(dialog, path);
          ReadPreset(dialog, d, path);
          return TRUE;
        }
        case IDC_PEQ_SAVE: {
          const std::string path = AskPresetFile(dialog, true, kFilter, kExt, &s_saveFolder);
          if (path.empty()) return TRUE;
          // After a failed write the list keeps its selection, so it does not offer a file that
          // may be incomplete.
          if (!WriteParaEqPreset(path.c_str(), d->bands, d->volume)) {
            MessageBoxText(("The preset could not be written: " + path).c_str(), MB_OK);
            return TRUE;
          }
          SelectFileEntry(dialog, path);
          return TRUE;
        }
        case IDC_PEQ_DELETE: {
          HWND combo = GetDlgItem(dialog, IDC_PEQ_PRESETS);
          if (DeleteSelectedPreset(combo, kExt)) {
            // A first guess by the count. PresetChosen then loads whatever entry is selected after
            // the deletion and sets the button accordingly; without a selection the guess stands.
            Enable(dialog, IDC_PEQ_DELETE, SendMessage(combo, CB_GETCOUNT, 0, 0) > 2);
            PresetChosen(dialog, d);
          }
          return TRUE;
        }
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// Shows the dialog and returns its result. Besides IDOK and IDCANCEL this can be the error value
// of DialogBoxParam, so callers compare with IDOK and treat all else as cancelled.
INT_PTR Run(HWND owner, EqDialog* d) {
  RegisterTemplate();
  const INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PARA_EQ), owner, EqProc, reinterpret_cast<LPARAM>(d));
  // However the dialog ended, nothing reports to its meters any more.
  g_EqMetersOn = 0;
  return r;
}

// Text that does not start with a number gives 0, which the limit functions then move into their
// range.
double ReadNumber(const char* text) { return text ? std::atof(text) : 0.0; }

}  // namespace

// The knob position of half the sample rate, rounded down so the knob stays below it: 44100 gives
// 786, which is about 21900 Hz. Rates up to 2 get a fixed range of 800.
LONG ParaEqFrequencyKnobTop(LONG rate) {
  if (rate <= 2) return 800;
  return static_cast<LONG>((std::log10(rate / 2.0) - 1) * kFrequencyScale);
}
// Logarithmic scale: position 0 is 10 Hz, 400 about 501 Hz and 800 about 25119 Hz.
double ParaEqFrequencyFromKnob(LONG position) { return std::pow(10.0, position * 0.00425 + 1); }
// Truncates, so the way back is not exact: 1000 Hz gives 470.6, thus position 470, which reads as
// about 994 Hz. A frequency of 0 or less, which has no logarithm, gives 0.
LONG ParaEqKnobFromFrequency(double frequency) {
  return frequency > 0 ? static_cast<LONG>((std::log10(frequency) - 1) * kFrequencyScale) : 0;
}
// Position 0 is a Q of 0.1, 100 is 1 and 200 is 10.
double ParaEqQFromKnob(LONG position) { return std::pow(10.0, (position - 100) * 0.01); }
LONG ParaEqKnobFromQ(double q) { return q > 0 ? static_cast<LONG>(std::log10(q) * 100 + 100) : 0; }
double ParaEqGainFromKnob(LONG position) { return (position - 200) * 0.1; }
// Rounded: a truncated gain of -0.3 (-2.9999) would land one step off.
LONG ParaEqKnobFromGain(double gain) { return std::lround(gain * 10 + 200); }

// Limits typed text to 1 Hz up to half the rate: at 44100, "30000" becomes 22050 and an empty box
// 1. Since atof also accepts "inf" and "nan", those are replaced first. The inner max keeps the
// upper bound from falling below the lower one, which std::clamp does not allow.
double ParaEqLimitFrequency(const char* text, LONG rate) {
  const double v = ReadNumber(text);
  return std::clamp(std::isfinite(v) ? v : 1.0, 1.0, std::max(1.0, rate / 2.0));
}
double ParaEqLimitQ(const char* text) {
  const double v = ReadNumber(text);
  return std::clamp(std::isfinite(v) ? v : 0.1, 0.1, 10.0);
}
// An empty or unreadable box means 0 dB, while for Q the same input ends at the lower limit of
// 0.1.
double ParaEqLimitGain(const char* text) {
  const double v = ReadNumber(text);
  return std::clamp(std::isfinite(v) ? v : 0.0, -20.0, 20.0);
}

// The bands edited are the object's own ple_Eq. There is no track number, hence -1, and the volume
// starts at 0. Without an object the result is IDCANCEL and no dialog appears.
INT_PTR RunParaEqOnObject(HWND owner, ProjektInfo* project, PlayListEntry* object) {
  if (!object) return IDCANCEL;
  EqDialog d{project, object, nullptr, nullptr, nullptr, kObjectMode, -1, object->ple_Eq, 0, {}, false};
  return Run(owner, &d);
}

INT_PTR RunParaEqOnMaster(HWND owner, ProjektInfo* project, MixerChannel* master) {
  if (!master) return IDCANCEL;
  EqBand before[4];
  std::memcpy(before, master->mc_Eq, sizeof before);
  // The marker by which the master's equalizer stage reports its levels to the meters; set before
  // the dialog runs and taken back as soon as it has ended.
  master->mc_EqFilter[0].efs_Flag = 1;
  EqDialog d{project, nullptr, nullptr, nullptr, master, kMasterMode, -1, master->mc_Eq, 0, {}, false};
  const INT_PTR r = Run(owner, &d);
  master->mc_EqFilter[0].efs_Flag = 0;
  // Restoring the bands is not enough, as the filters were designed from the edited values, so
  // they are designed again from the old ones.
  if (r != IDOK) {
    std::memcpy(master->mc_Eq, before, sizeof before);
    UpdateMasterEqFilters(master);
  }
  return r;
}

// Edits the first block and keeps the second in step. The second block's bands are saved
// separately because RefreshTarget overwrites them with the first block's, although they may have
// differed before. Only the first block carries the meter marker.
INT_PTR RunParaEqOnTrack(HWND owner, ProjektInfo* project, TrackEffectBlock* block, TrackEffectBlock* second,
                         LONG track) {
  if (!block) return IDCANCEL;
  EqBand before[4], secondBefore[4];
  std::memcpy(before, block->te_Eq, sizeof before);
  if (second) std::memcpy(secondBefore, second->te_Eq, sizeof secondBefore);
  block->te_EqFilter[0].efs_Flag = 1;
  EqDialog d{project, nullptr, block, second, nullptr, kTrackMode, track, block->te_Eq, 0, {}, false};
  const INT_PTR r = Run(owner, &d);
  block->te_EqFilter[0].efs_Flag = 0;
  if (r != IDOK) {
    std::memcpy(block->te_Eq, before, sizeof before);
    UpdateTrackEqFilters(block);
    if (second && second != block) {
      std::memcpy(second->te_Eq, secondBefore, sizeof secondBefore);
      UpdateTrackEqFilters(second);
    }
  }
  return r;
}

// Writes the preset as text under the section Para-EQ, with keys from Freq_1 to Function_4. The
// number is the band index plus 1, so Freq_3 belongs to the column EQ4. Returns true only if every
// key was written.
bool WriteParaEqPreset(const char* path, const EqBand* bands, LONG volume) {
  if (!path || !bands) return false;
  bool ok = true;
  char key[16], text[48];
  for (int i = 0; i < 4; ++i) {
    const EqBand& b = bands[i];
    const struct {
      const char* name;
      double value;
      bool integer;
    } keys[4] = {{"Freq", b.eb_Frequency, false}, {"Q", b.eb_Width, false}, {"Level", b.eb_Gain, false},
                 {"Function", static_cast<double>(b.eb_Type), true}};
    for (const auto& k : keys) {
      std::snprintf(key, sizeof key, "%s_%d", k.name, i + 1);
      if (k.integer)
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(k.value));
      else
        std::snprintf(text, sizeof text, "%f", k.value);
      // The call stands before "&& ok" so that it is still made after an earlier failure; the
      // other way round the first error would skip all remaining keys.
      ok = WritePrivateProfileString(kSection, key, text, path) != 0 && ok;
    }
  }
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(volume));
  ok = WritePrivateProfileString(kSection, "Volume", text, path) != 0 && ok;
  return ok;
}

// Reads the keys WriteParaEqPreset writes. A missing key, or a missing file, gives the default:
// the band's start frequency, Q 1, gain 0, function 0 and volume 0. So all four bands are always
// replaced, never just some of their values.
void ReadParaEqPresetValues(const char* path, EqBand* bands, LONG* volume) {
  if (!path || !bands) return;
  static const char* const kFrequencyDefaults[4] = {"100", "1000", "10000", "5000"};
  char key[16], text[64];
  auto read = [&](const char* name, int i, const char* fallback) {
    std::snprintf(key, sizeof key, "%s_%d", name, i + 1);
    GetPrivateProfileString(kSection, key, fallback, text, sizeof text, path);
    return std::atof(text);
  };
  for (int i = 0; i < 4; ++i) {
    bands[i].eb_Frequency = static_cast<float>(read("Freq", i, kFrequencyDefaults[i]));
    bands[i].eb_Width = static_cast<float>(read("Q", i, "1.0"));
    bands[i].eb_Gain = static_cast<float>(read("Level", i, "0.0"));
    std::snprintf(key, sizeof key, "Function_%d", i + 1);
    bands[i].eb_Type = static_cast<LONG>(static_cast<INT>(GetPrivateProfileInt(kSection, key, 0, path)));
  }
  // GetPrivateProfileInt returns an unsigned value; the step through INT keeps a volume such as -6
  // negative even where LONG is wider than 32 bits.
  if (volume) *volume = static_cast<LONG>(static_cast<INT>(GetPrivateProfileInt(kSection, "Volume", 0, path)));
}
