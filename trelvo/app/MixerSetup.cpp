/*
 * Runs the project mixer setup dialog and applies its result to a virtual project. RunMixerSetup
 * counts the project's tracks, copies their routing and opens a modal dialog. The dialog proc
 * edits one SetupDialog on the caller's stack, with Take reading the controls into its values and
 * Show writing them back. Presets are text files in a folder of their own, written by
 * WriteMixerSetupFile and read by ReadMixerSetupFile. The project's tracks and routing stay
 * untouched until OK, when ApplyMixerSetup inserts tracks and sets their outputs. The functions at
 * the end find, toggle and count the bus tracks.
 */
#include "trelvo/app/MixerSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "host/base/Format.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/FileDialogs.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/Tracks.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// These ids tie the template to Show, Take and SetupProc. The radio buttons of a group are not
// numbered in sequence, so code must go through the ordered arrays in Show and Take and not
// through id ranges.
enum : int {
  IDD_MIXER_SETUP = 2143,
  IDC_MS_PRESETS = 483,
  IDC_MS_SAVE = 191,
  IDC_MS_LOAD = 190,
  IDC_MS_DELETE = 194,
  IDC_MS_KEEP_TRACKS = 1094,
  IDC_MS_TRACKS = 768,
  IDC_MS_TRACKS_LESS = 123,
  IDC_MS_TRACKS_MORE = 124,
  IDC_MS_KEEP_BUSSES = 1095,
  IDC_MS_BUSSES = 763,
  IDC_MS_BUSSES_LESS = 125,
  IDC_MS_BUSSES_MORE = 126,
  IDC_MS_KEEP_AUXES = 1096,
  IDC_MS_AUXES = 764,
  IDC_MS_AUXES_LESS = 127,
  IDC_MS_AUXES_MORE = 128,
  IDC_MS_KEEP_MASTERS = 1099,
  IDC_MS_NO_MASTER = 1141,
  IDC_MS_STEREO_MASTER = 1090,
  IDC_MS_SURROUND_MASTER = 1092,
  IDC_MS_ADVANCED_DYNAMICS = 767,
  IDC_MS_KEEP_SETUP = 1091,
  IDC_MS_ALL_TO_MASTER = 1093,
  IDC_MS_SEVERAL_DEVICES = 1097,
  IDC_MS_SAVED_PRESET = 1098,
  IDC_MS_FRAME = 844,
  IDC_MS_HELP = 57670,
};
constexpr UINT IDS_MIXER_SETUP_FILTER = 20015;
constexpr UINT IDS_SAVE_MIXER_SETUP = 20016;
constexpr UINT IDS_DELETE_PRESET_QUESTION = 21437;
// Both constants are bits of pi_Flags. The first keeps RunMixerSetup from opening the dialog at
// all; the second is cleared once the user confirms with OK and stays set after a cancel.
constexpr DWORD kProjectNoMixerSetup = 1u << 26;
constexpr DWORD kProjectMixerSetupPending = 1u << 30;

// The gate for applying a setup, opening the dialog and finding a bus: a null project, another
// project type or a virtual project that stands for a wave is turned away here, so callers need no
// null check of their own.
bool IsPlainMixerVip(const ProjektInfo* p) {
  return p && p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE);
}

// The value of "key=" at the very start of the line, directly followed by
// a non-empty value.
bool KeyValue(const char* line, const char* key, LONG* value) {
  // The '=' must follow the key at once, which keeps keys with a common start apart: for
  // "Tracks=8" the key "Track" finds 's' at index 5 and fails. On a mismatch *value is left as it
  // was, so callers can pass a field directly. Text that is no number reads as 0.
  const size_t n = std::strlen(key);
  if (std::strncmp(line, key, n) != 0 || line[n] != '=' || line[n + 1] == '\0') return false;
  *value = static_cast<LONG>(std::strtol(line + n + 1, nullptr, 10));
  return true;
}

// The dialog's state.
struct SetupDialog {
  ProjektInfo* project = nullptr;
  // Holds the numbers and modes the controls show; LoadInto empties its routing table, which is
  // kept in "loaded" until OK.
  MixerSetupPreset values;
  // The project's routing as it was when the dialog opened. Save writes this table, not the one of
  // a loaded preset.
  std::vector<MixerRoutingEntry> current;
  MixerSetupPreset loaded;  // its routing table is the last loaded preset's
  LONG advancedDynamics = 1;
};

// Must run before DialogBoxParam, which finds the template by its id. The once_flag makes later
// calls do nothing, so the dialog is registered a single time per run.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    const DWORD number = ES_NUMBER | ES_RIGHT | WS_BORDER | tab;
    const DWORD push = BS_PUSHBUTTON | tab;
    const DWORD check = BS_AUTOCHECKBOX | tab;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    host::DialogResource d =
        host::MakeDialogResource(IDD_MIXER_SETUP, "Project Mixer Setup", host::kModalDialogStyle, 296, 222);
    d.items.push_back({"STATIC", "", IDC_MS_FRAME, 4, 4, 288, 190, SS_ETCHEDFRAME | WS_VISIBLE});
    // Group boxes get the id -1 because no code looks them up.
    d.items.push_back({"BUTTON", "Preset", -1, 10, 8, 276, 32, group});
    // For a drop-down list the height in the template includes the opened list, hence 80 for a
    // control that is one line high when closed.
    d.items.push_back({"COMBOBOX", "", IDC_MS_PRESETS, 16, 20, 110, 80, CBS_DROPDOWNLIST | WS_VSCROLL | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "Save", IDC_MS_SAVE, 132, 19, 46, 14, push});
    d.items.push_back({"BUTTON", "Load", IDC_MS_LOAD, 182, 19, 46, 14, push});
    d.items.push_back({"BUTTON", "Delete", IDC_MS_DELETE, 232, 19, 46, 14, push});
    d.items.push_back({"BUTTON", "Tracks", -1, 10, 44, 134, 46, group});
    d.items.push_back({"BUTTON", "keep current number", IDC_MS_KEEP_TRACKS, 16, 56, 120, 10, check | WS_GROUP});
    d.items.push_back({"BUTTON", "-", IDC_MS_TRACKS_LESS, 16, 70, 16, 13, push});
    d.items.push_back({"EDIT", "", IDC_MS_TRACKS, 36, 70, 40, 13, number});
    d.items.push_back({"BUTTON", "+", IDC_MS_TRACKS_MORE, 80, 70, 16, 13, push});
    // Submix busses are made from the track menus; their row stays hidden.
    d.items.push_back({"BUTTON", "keep current number", IDC_MS_KEEP_BUSSES, 16, 56, 120, 10,
                       BS_AUTOCHECKBOX | WS_DISABLED});
    d.items.push_back({"BUTTON", "-", IDC_MS_BUSSES_LESS, 16, 70, 16, 13, BS_PUSHBUTTON | WS_DISABLED});
    d.items.push_back({"EDIT", "", IDC_MS_BUSSES, 36, 70, 40, 13, ES_NUMBER | WS_BORDER | WS_DISABLED});
    d.items.push_back({"BUTTON", "+", IDC_MS_BUSSES_MORE, 80, 70, 16, 13, BS_PUSHBUTTON | WS_DISABLED});
    d.items.push_back({"BUTTON", "Aux Busses", -1, 152, 44, 134, 46, group});
    d.items.push_back({"BUTTON", "keep current number", IDC_MS_KEEP_AUXES, 158, 56, 120, 10, check | WS_GROUP});
    d.items.push_back({"BUTTON", "-", IDC_MS_AUXES_LESS, 158, 70, 16, 13, push});
    d.items.push_back({"EDIT", "", IDC_MS_AUXES, 178, 70, 40, 13, number});
    d.items.push_back({"BUTTON", "+", IDC_MS_AUXES_MORE, 222, 70, 16, 13, push});
    d.items.push_back({"BUTTON", "Master", -1, 10, 94, 276, 30, group});
    d.items.push_back({"BUTTON", "keep current setting", IDC_MS_KEEP_MASTERS, 16, 107, 90, 10, check | WS_GROUP});
    // WS_GROUP starts a new radio group. The automatic radio buttons clear each other only within
    // their group, so the masters and the device choices below stay independent as long as both
    // first buttons carry this style.
    d.items.push_back({"BUTTON", "no master", IDC_MS_NO_MASTER, 110, 107, 70, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Stereo Master", IDC_MS_STEREO_MASTER, 184, 107, 80, 10, radio});
    // Shares the rectangle of "Stereo Master" and is not visible, but it still holds a state: a
    // preset with MasterMode=2 checks it in Show, and Take reads the 2 back unchanged.
    d.items.push_back({"BUTTON", "5.1 Surround Master", IDC_MS_SURROUND_MASTER, 184, 107, 80, 10,
                       BS_AUTORADIOBUTTON | WS_DISABLED});
    d.items.push_back({"BUTTON", "use Advanced Dynamics for Mixer \"Dyn.Limiter\"", IDC_MS_ADVANCED_DYNAMICS, 16, 107,
                       200, 10, BS_AUTOCHECKBOX | WS_DISABLED});
    d.items.push_back({"BUTTON", "Device Setup (track in/output assignment, routing)", -1, 10, 128, 276, 62, group});
    d.items.push_back({"BUTTON", "keep current setup", IDC_MS_KEEP_SETUP, 16, 140, 260, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "assign all tracks to the stereo master", IDC_MS_ALL_TO_MASTER, 16, 152, 260, 10, radio});
    d.items.push_back({"BUTTON", "assign tracks to several devices (Multi I/O)", IDC_MS_SEVERAL_DEVICES, 16, 164, 260,
                       10, radio});
    d.items.push_back({"BUTTON", "use saved preset of setup", IDC_MS_SAVED_PRESET, 16, 176, 260, 10, radio});
    d.items.push_back({"BUTTON", "&OK", IDOK, 100, 200, 58, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 164, 200, 58, 14, push});
    d.items.push_back({"BUTTON", "&Help", IDC_MS_HELP, 228, 200, 58, 14, push});
    host::RegisterDialog(nullptr, d);
  });
}

// Sets every value control from v, hidden ones included, so that a later Take returns the same
// busses and modes. Negative counts are shown as 0 because the fields are unsigned.
void Show(HWND dialog, const MixerSetupPreset& v) {
  CheckDlgButton(dialog, IDC_MS_KEEP_TRACKS, v.keepTracks ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_MS_KEEP_BUSSES, v.keepBusses ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_MS_KEEP_AUXES, v.keepAuxes ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_MS_KEEP_MASTERS, v.keepMasters ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemInt(dialog, IDC_MS_TRACKS, static_cast<UINT>(std::max<LONG>(0, v.tracks)), FALSE);
  SetDlgItemInt(dialog, IDC_MS_BUSSES, static_cast<UINT>(std::max<LONG>(0, v.submixBusses)), FALSE);
  SetDlgItemInt(dialog, IDC_MS_AUXES, static_cast<UINT>(std::max<LONG>(0, v.auxBusses)), FALSE);
  // The position in the array is the stored mode: 0 no master, 1 stereo, 2 surround. Take uses the
  // same order, and both must change together, since the numbers are also written to preset files.
  const int masters[] = {IDC_MS_NO_MASTER, IDC_MS_STEREO_MASTER, IDC_MS_SURROUND_MASTER};
  for (int i = 0; i < 3; ++i) CheckDlgButton(dialog, masters[i], v.masterMode == i ? BST_CHECKED : BST_UNCHECKED);
  // Same scheme for the outputs: 0 keeps the setup, 1 sends all to the master device, 2 spreads
  // over the devices, 3 uses the saved routing. ApplyMixerSetup switches on these numbers.
  const int devices[] = {IDC_MS_KEEP_SETUP, IDC_MS_ALL_TO_MASTER, IDC_MS_SEVERAL_DEVICES, IDC_MS_SAVED_PRESET};
  for (int i = 0; i < 4; ++i) CheckDlgButton(dialog, devices[i], v.deviceMode == i ? BST_CHECKED : BST_UNCHECKED);
}

// The reverse of Show. An empty number field reads as 0, and a radio group with nothing checked
// leaves the old mode in place. The routing table has no control and is not touched.
void Take(HWND dialog, MixerSetupPreset* v) {
  v->keepTracks = IsDlgButtonChecked(dialog, IDC_MS_KEEP_TRACKS) == BST_CHECKED;
  v->keepBusses = IsDlgButtonChecked(dialog, IDC_MS_KEEP_BUSSES) == BST_CHECKED;
  v->keepAuxes = IsDlgButtonChecked(dialog, IDC_MS_KEEP_AUXES) == BST_CHECKED;
  v->keepMasters = IsDlgButtonChecked(dialog, IDC_MS_KEEP_MASTERS) == BST_CHECKED;
  v->tracks = static_cast<LONG>(GetDlgItemInt(dialog, IDC_MS_TRACKS, nullptr, FALSE));
  v->submixBusses = static_cast<LONG>(GetDlgItemInt(dialog, IDC_MS_BUSSES, nullptr, FALSE));
  v->auxBusses = static_cast<LONG>(GetDlgItemInt(dialog, IDC_MS_AUXES, nullptr, FALSE));
  const int masters[] = {IDC_MS_NO_MASTER, IDC_MS_STEREO_MASTER, IDC_MS_SURROUND_MASTER};
  for (int i = 0; i < 3; ++i)
    if (IsDlgButtonChecked(dialog, masters[i]) == BST_CHECKED) v->masterMode = i;
  const int devices[] = {IDC_MS_KEEP_SETUP, IDC_MS_ALL_TO_MASTER, IDC_MS_SEVERAL_DEVICES, IDC_MS_SAVED_PRESET};
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(dialog, devices[i]) == BST_CHECKED) v->deviceMode = i;
}

// Rebuilds the list from the folder, so it also picks up files added or removed since. Resetting
// the content drops the selection, which callers set again if they need it.
void FillCombo(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_MS_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : ListMixerPresets())
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// Answers an empty string for no selection (index -1), for a failed query and for an empty entry.
// The buffer has one character more than the reported length for the terminating zero, which the
// resize then cuts off.
std::string ComboText(HWND dialog, LRESULT index) {
  HWND combo = GetDlgItem(dialog, IDC_MS_PRESETS);
  if (index < 0) return "";
  const LRESULT n = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n <= 0) return "";
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Starts from the current values, so keys the file does not hold keep what the dialog had. The
// numbers go to s->values and the table to s->loaded; RunMixerSetup joins them again after OK. The
// project itself is not changed here.
void LoadInto(HWND dialog, SetupDialog* s, const std::string& path) {
  MixerSetupPreset read = s->values;
  bool isSetup = false;
  // A file that cannot be read or is no mixer setup changes nothing, and
  // the user is told which file and why.
  if (!ReadMixerSetupFile(s->project, path.c_str(), &read, 0, &isSetup)) {
    MessageBoxText(("The file\n" + path + "\ncould not be read.\nIt does not exist or cannot be opened.").c_str(),
                   MB_OK | MB_ICONSTOP);
  } else if (!isSetup) {
    MessageBoxText(("The file\n" + path + "\nis no mixer setup.\nIt has no line \"MixerSetup=1\".").c_str(),
                   MB_OK | MB_ICONSTOP);
  } else if (read.routing.size() == kPresetRoutingEntries) {
    s->loaded.routing = std::move(read.routing);
    read.routing.clear();
    s->values = std::move(read);
  }
  Show(dialog, s->values);
}

// The file dialog of Save and Load: a name in the preset folder with ".mis".
bool ChoosePresetFile(HWND dialog, bool save, std::string* path) {
  // The resource separates its parts with '|', while the file dialog wants zero characters and a
  // double zero at the end. The pushed zero and the string's own terminator make up that pair.
  std::string filter = LoadResString(IDS_MIXER_SETUP_FILTER, nullptr);
  for (char& ch : filter)
    if (ch == '|') ch = '\0';
  filter.push_back('\0');
  const std::string folder = MixerPresetFolder();
  const std::string title = LoadResString(IDS_SAVE_MIXER_SETUP, nullptr);
  // Both the proposed name and the buffer the chosen path comes back in.
  char file[MAX_PATH] = "*.mis";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
  if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn)) || !file[0]) return false;
  std::filesystem::path p(file);
  // A bare name is placed in the preset folder, where FillCombo will find it. The extension is
  // then forced: "drums" and "drums.txt" both become "drums.mis".
  if (p.parent_path().empty()) p = std::filesystem::path(folder) / p;
  if (p.extension().string() != ".mis") p = p.parent_path() / (p.stem().string() + ".mis");
  *path = p.string();
  return true;
}

// Deletes the file behind the selected entry after a question. Without a selection the name is
// empty and nothing happens.
void DeleteSelected(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_MS_PRESETS);
  const LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
  const std::string name = ComboText(dialog, sel);
  if (name.empty() || name == " ") return;
  const std::string file = MixerPresetFile(name);
  if (file.empty()) return;
  if (!TwoReqId(IDS_DELETE_PRESET_QUESTION, 1067, 21368, nullptr)) return;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  // The list is read from disk again, so a file that could not be removed shows up again although
  // the error itself is ignored.
  FillCombo(dialog);
  // Selects the entry before the deleted one: after deleting index 2 it is index 1, after deleting
  // index 0 it is index 0 again.
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(sel > 0 ? sel - 1 : 0), 0);
}

// "-" and "+": the values first, one step, and shown again.
void Step(HWND dialog, SetupDialog* s, int id) {
  // Digits typed but not yet taken count as the starting point: with 12 typed, "-" gives 11.
  // Clearing the keep flag is what makes ApplyMixerSetup use the number. Tracks stop at 1, busses
  // and auxes at 0.
  Take(dialog, &s->values);
  MixerSetupPreset& v = s->values;
  switch (id) {
    case IDC_MS_TRACKS_LESS: v.tracks = std::max<LONG>(1, v.tracks - 1); v.keepTracks = 0; break;
    case IDC_MS_TRACKS_MORE: ++v.tracks; v.keepTracks = 0; break;
    case IDC_MS_BUSSES_LESS: v.submixBusses = std::max<LONG>(0, v.submixBusses - 1); v.keepBusses = 0; break;
    case IDC_MS_BUSSES_MORE: ++v.submixBusses; v.keepBusses = 0; break;
    case IDC_MS_AUXES_LESS: v.auxBusses = std::max<LONG>(0, v.auxBusses - 1); v.keepAuxes = 0; break;
    case IDC_MS_AUXES_MORE: ++v.auxBusses; v.keepAuxes = 0; break;
    default: break;
  }
  Show(dialog, v);
}

INT_PTR CALLBACK SetupProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so code for messages that can arrive earlier
  // must not use s.
  auto* s = reinterpret_cast<SetupDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      s = reinterpret_cast<SetupDialog*>(lParam);
      for (int id : {IDC_MS_KEEP_BUSSES, IDC_MS_BUSSES, IDC_MS_BUSSES_LESS, IDC_MS_BUSSES_MORE, IDC_MS_SURROUND_MASTER,
                     IDC_MS_ADVANCED_DYNAMICS})
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      FillCombo(dialog);
      Show(dialog, s->values);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          Take(dialog, &s->values);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        // Passed on to the main frame as a command with the button's own id; the dialog stays
        // open.
        case IDC_MS_HELP: PostMessage(GetMainFrameWindow(), WM_COMMAND, IDC_MS_HELP, 0); return TRUE;
        case IDC_MS_SAVE: {
          // The controls are taken first so that the file holds what is on screen, even if the
          // user later cancels the dialog.
          Take(dialog, &s->values);
          std::string path;
          if (!ChoosePresetFile(dialog, true, &path)) return TRUE;
          if (!WriteMixerSetupFile(path, s->values, s->current)) {
            MessageBoxText(FileNotWrittenText(path, GetLastError()).c_str(), MB_OK | MB_ICONSTOP);
          }
          FillCombo(dialog);
          return TRUE;
        }
        case IDC_MS_LOAD: {
          std::string path;
          if (ChoosePresetFile(dialog, false, &path)) LoadInto(dialog, s, path);
          return TRUE;
        }
        case IDC_MS_DELETE: DeleteSelected(dialog); return TRUE;
        case IDC_MS_PRESETS:
          if (code == CBN_SELCHANGE) {
            // Choosing an entry loads it right away; an empty name gives an empty file name and is
            // skipped.
            const std::string name = ComboText(dialog, SendMessage(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
            const std::string file = MixerPresetFile(name);
            if (!file.empty()) LoadInto(dialog, s, file);
          }
          return TRUE;
        // Show also changes these fields and so raises EN_CHANGE. The focus test tells typing from
        // that; without it, loading a preset with a keep flag could uncheck the box again.
        case IDC_MS_TRACKS:
        case IDC_MS_BUSSES:
        case IDC_MS_AUXES:
          // Typing a number takes the number instead of the current one.
          if (code == EN_CHANGE && GetFocus() == GetDlgItem(dialog, id))
            CheckDlgButton(dialog, id == IDC_MS_TRACKS ? IDC_MS_KEEP_TRACKS
                                   : id == IDC_MS_BUSSES ? IDC_MS_KEEP_BUSSES
                                                         : IDC_MS_KEEP_AUXES,
                           BST_UNCHECKED);
          return TRUE;
        case IDC_MS_NO_MASTER:
        case IDC_MS_STEREO_MASTER:
        case IDC_MS_SURROUND_MASTER:
          // Picking a master would have no effect while the keep box is checked, because
          // ApplyMixerSetup skips the master then.
          CheckDlgButton(dialog, IDC_MS_KEEP_MASTERS, BST_UNCHECKED);
          return FALSE;
        case IDC_MS_TRACKS_LESS:
        case IDC_MS_TRACKS_MORE:
        case IDC_MS_BUSSES_LESS:
        case IDC_MS_BUSSES_MORE:
        case IDC_MS_AUXES_LESS:
        case IDC_MS_AUXES_MORE: Step(dialog, s, id); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

// Sorts each channel into exactly one count. The submix bit is tested first, so a channel with
// both bits counts as a submix bus. A null project gives zeros, and each out pointer may be null.
void CountMixerTracks(ProjektInfo* project, LONG* tracks, LONG* submixBusses, LONG* auxBusses) {
  LONG t = 0, b = 0, a = 0;
  if (project)
    for (SampleInfo* s = FirstEntry<SampleInfo>(&project->pi_Channels); s; s = NextEntry(s)) {
      if (s->si_TrackKind & ROUTE_IS_SUBMIX)
        ++b;
      else if (s->si_TrackKind & ROUTE_IS_AUX)
        ++a;
      else
        ++t;
    }
  if (tracks) *tracks = t;
  if (submixBusses) *submixBusses = b;
  if (auxBusses) *auxBusses = a;
}

// One entry per channel in list order. The position matters: it becomes the "Track=" number in the
// file and is the index by which ApplyMixerSetup finds the entry again.
std::vector<MixerRoutingEntry> CurrentRoutingTable(ProjektInfo* project) {
  std::vector<MixerRoutingEntry> table;
  if (!project) return table;
  for (SampleInfo* s = FirstEntry<SampleInfo>(&project->pi_Channels); s; s = NextEntry(s)) {
    MixerRoutingEntry e;
    e.mre_Output = GetTrackRouting(s)->tr_Target;
    e.mre_Input = s->si_RecDevice;
    e.mre_Flags = ((s->si_TrackKind & ROUTE_IS_SUBMIX) ? MRE_BUS : 0u) | ((s->si_TrackKind & ROUTE_IS_AUX) ? MRE_AUX : 0u) |
                  ((s->si_TrackKind & ROUTE_TO_SUBMIX) ? MRE_2BUS : 0u);
    table.push_back(e);
  }
  return table;
}

// Adds a separator if needed and creates the folder on each call, so callers can list or write at
// once. A failure to create it is ignored here and shows up later as an empty list or a failed
// write.
std::string MixerPresetFolder() {
  std::string folder = ProgramFolderOfProjects();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  folder += "fx-preset/";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

// "sub/Hall" and "Hall" both give "Hall.mis" in the preset folder. An empty result means that no
// usable name was left, and callers must test for it before they open or remove a file.
std::string MixerPresetFile(const std::string& name) {
  // Only the base name: a name with a folder in it cannot leave the folder.
  std::string base = name;
  const size_t cut = base.find_last_of("/\\");
  if (cut != std::string::npos) base = base.substr(cut + 1);
  if (base.empty() || base == "." || base == "..") return "";
  return MixerPresetFolder() + base + ".mis";
}

std::vector<std::string> ListMixerPresets() {
  // The set gives the names in sorted order. If the folder cannot be opened, the loop has nothing
  // to visit and the list is empty.
  std::set<std::string> names;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(MixerPresetFolder(), error))
    if (e.is_regular_file() && e.path().extension() == ".mis") names.insert(e.path().stem().string());
  return {names.begin(), names.end()};
}

int WriteMixerSetupFile(const std::string& path, const MixerSetupPreset& v,
                        const std::vector<MixerRoutingEntry>& table) {
  // "MixerSetup=1" has to come first, since the reader skips all lines before it. The key names
  // must match those in ReadMixerSetupFile letter for letter.
  std::string text = host::Format(
      "MixerSetup=%d\nDeviceMode=%d\nKeepTracks=%d\nKeepBusses=%d\nKeepAuxes=%d\nTracks=%d\n"
      "SubmixBusses=%d\nAuxBusses=%d\nKeepMasters=%d\nMasterMode=%d\n\n",
      1, static_cast<int>(v.deviceMode), static_cast<int>(v.keepTracks), static_cast<int>(v.keepBusses),
      static_cast<int>(v.keepAuxes), static_cast<int>(v.tracks), static_cast<int>(v.submixBusses),
      static_cast<int>(v.auxBusses), static_cast<int>(v.keepMasters), static_cast<int>(v.masterMode));
  int i = 0;
  // Each block starts with its "Track=" line because the reader assigns the keys that follow to
  // that entry. Numbers from kPresetRoutingEntries on are written but skipped when read.
  for (const MixerRoutingEntry& e : table) {
    text += host::Format("Track=%d\nBus=%d\nAux=%d\n2Bus=%d\n2Surround=%d\nOutput=%d\nInput=%d\n\n", i++,
                         (e.mre_Flags & MRE_BUS) ? 1 : 0, (e.mre_Flags & MRE_AUX) ? 1 : 0,
                         (e.mre_Flags & MRE_2BUS) ? 1 : 0, static_cast<int>(e.mre_Surround),
                         static_cast<int>(e.mre_Output), static_cast<int>(e.mre_Input));
  }
  // A preset that cannot be written whole leaves the one before it intact.
  return host::WriteFileAtomically(path, text) ? 1 : 0;
}

// Returns 1 when the file could be opened, even if it is no mixer setup; only *isSetup tells that.
// It returns 0 for missing arguments, an unusable name or a file that does not open.
int ReadMixerSetupFile(ProjektInfo*, const char* name, MixerSetupPreset* preset, DWORD flags, bool* isSetup) {
  if (isSetup) *isSetup = false;
  if (!name || !preset) return 0;
  std::string path = name;
  // Bit 0x1 takes the name as one in the preset folder, bit 0x2 adds ".mis". MixerPresetFile has
  // already added the four characters, so they are cut off again when only 0x1 is given.
  if (flags & 0x1) {
    path = MixerPresetFile(path);
    if (path.empty()) return 0;
    if (!(flags & 0x2)) path.resize(path.size() - 4);
  } else if (flags & 0x2) {
    path += ".mis";
  }
  FILE* f = std::fopen(path.c_str(), "rt");
  if (!f) return 0;
  // Read into a copy: a file that never says "MixerSetup=1" changes nothing.
  MixerSetupPreset read = *preset;
  // Starts with a blank table so that no routes or flags of an earlier preset remain; the lines
  // below only ever set flag bits.
  read.routing.assign(kPresetRoutingEntries, MixerRoutingEntry{});
  bool started = false;
  LONG entry = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    // Lines of at most 254 characters; a longer one is read in pieces.
    line[std::strcspn(line, "\r\n")] = '\0';
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    LONG v = 0;
    // Everything before the header is skipped, and a "MixerSetup=" line with a value other than 1
    // does not count as one.
    if (!started) {
      started = KeyValue(line, "MixerSetup", &v) && v == 1;
      continue;
    }
    // These keys are accepted anywhere after the header, also between track blocks. The chain
    // stops at the first match, which has then stored its value directly in the field.
    if (KeyValue(line, "DeviceMode", &read.deviceMode) || KeyValue(line, "KeepTracks", &read.keepTracks) ||
        KeyValue(line, "KeepBusses", &read.keepBusses) || KeyValue(line, "KeepAuxes", &read.keepAuxes) ||
        KeyValue(line, "Tracks", &read.tracks) || KeyValue(line, "SubmixBusses", &read.submixBusses) ||
        KeyValue(line, "AuxBusses", &read.auxBusses) || KeyValue(line, "KeepMasters", &read.keepMasters) ||
        KeyValue(line, "MasterMode", &read.masterMode))
      continue;
    if (KeyValue(line, "Track", &v)) {
      entry = v;
      continue;
    }
    // Covers routing lines before the first "Track=" (entry is still -1) and those after a number
    // outside the table. They are dropped until a valid "Track=" line follows.
    if (entry < 0 || entry >= static_cast<LONG>(read.routing.size())) continue;
    MixerRoutingEntry& e = read.routing[static_cast<size_t>(entry)];
    if (KeyValue(line, "Bus", &v)) {
      if (v) e.mre_Flags |= MRE_BUS;
    } else if (KeyValue(line, "Aux", &v)) {
      if (v) e.mre_Flags |= MRE_AUX;
    } else if (KeyValue(line, "2Bus", &v)) {
      if (v) e.mre_Flags |= MRE_2BUS;
    } else if (!KeyValue(line, "2Surround", &e.mre_Surround) && !KeyValue(line, "Output", &e.mre_Output)) {
      KeyValue(line, "Input", &e.mre_Input);
    }
  }
  std::fclose(f);
  if (started) *preset = std::move(read);
  if (isSetup) *isSetup = started;
  return 1;
}

// Brings the project up to the preset. Counts only grow: with 5 tracks and 8 wanted, 3 are
// inserted; with 3 wanted, none is removed. Returns 0 without any change for a null preset or an
// unsuitable project.
int ApplyMixerSetup(ProjektInfo* project, const MixerSetupPreset* preset) {
  if (!preset || !IsPlainMixerVip(project)) return 0;
  LONG tracks = 0, busses = 0, auxes = 0;
  CountMixerTracks(project, &tracks, &busses, &auxes);
  // The insertions come before the routing loop so that new tracks get their outputs as well.
  if (!preset->keepTracks && preset->tracks > tracks) InsertTracks(project, IT_APPEND, preset->tracks - tracks);
  if (!preset->keepBusses && preset->submixBusses > busses)
    InsertTracks(project, IT_APPEND | IT_SUBMIX, preset->submixBusses - busses);
  if (!preset->keepAuxes && preset->auxBusses > auxes) InsertTracks(project, IT_APPEND | IT_AUX, preset->auxBusses - auxes);
  // A negative current device is replaced by device 0.
  const LONG defaultDevice = std::max<LONG>(0, GetCurrentWaveOutDevice());
  // Mode 2 matches neither line and leaves the master device as it is.
  if (!preset->keepMasters) {
    if (preset->masterMode == 0) project->pi_Master.mc_Device = kTrackInactive;
    if (preset->masterMode == 1) project->pi_Master.mc_Device = defaultDevice;
  }
  const LONG devices = GetWaveOutDeviceCount();
  LONG i = 0;
  // The index also advances over tracks that are skipped, so it stays in step with the table from
  // CurrentRoutingTable, which has an entry for them too. Tracks routed to a submix bus keep their
  // target.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i) {
    if (t->si_TrackKind & ROUTE_TO_SUBMIX) continue;
    LONG& out = GetTrackRouting(t)->tr_Target;
    switch (preset->deviceMode) {
      case 1: out = defaultDevice; break;
      // One device per track while they last: with 4 devices, indexes 0 to 3 get devices 0 to 3,
      // and index 4 onwards gets the default device.
      case 2: out = i < devices ? i : defaultDevice; break;
      case 3:
        if (i < static_cast<LONG>(preset->routing.size())) {
          const MixerRoutingEntry& e = preset->routing[static_cast<size_t>(i)];
          // A negative saved output, or an entry that went to a submix bus, leaves the track
          // alone. A saved device that does not exist here is replaced: output 5 with 4 devices
          // becomes the default device.
          if (e.mre_Output >= 0 && !(e.mre_Flags & MRE_2BUS)) out = e.mre_Output < devices ? e.mre_Output : defaultDevice;
        }
        break;
      default: break;
    }
  }
  ++project->pi_Changes;
  UpdateProjectViews(project, 1);
  return 1;
}

int RunMixerSetup(ProjektInfo* project) {
  if (!IsPlainMixerVip(project) || (project->pi_Flags & kProjectNoMixerSetup)) return IDCANCEL;
  RegisterTemplate();
  SetupDialog s;
  s.project = project;
  // The dialog opens with the counts the project has now, so confirming them unchanged inserts
  // nothing.
  CountMixerTracks(project, &s.values.tracks, &s.values.submixBusses, &s.values.auxBusses);
  s.current = CurrentRoutingTable(project);
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_MIXER_SETUP), GetMainFrameWindow(), SetupProc,
                     reinterpret_cast<LPARAM>(&s)) != IDOK)
    return IDCANCEL;
  project->pi_Flags &= ~kProjectMixerSetupPending;
  MixerSetupPreset chosen = s.values;
  // The table of the last loaded preset goes along with any device mode, but only mode 3 reads it.
  chosen.routing = std::move(s.loaded.routing);
  ApplyMixerSetup(project, &chosen);
  return IDOK;
}

SampleInfo* SelectedMixerBus(ProjektInfo* project) {
  if (!IsPlainMixerVip(project)) return nullptr;
  SampleInfo* t = GetCurrentTrackRecord(project);
  return t && IsBusTrack(t) ? t : nullptr;
}

// Flips bit 0x2 of the selected bus and returns the whole new state, so 0 becomes 2 and then 0
// again. Returns -1 when the current track is no bus, in which case the project is not marked as
// changed.
LONG ToggleMixerBusState(ProjektInfo* project) {
  SampleInfo* bus = SelectedMixerBus(project);
  if (!bus) return -1;
  TrackRouting* r = GetTrackRouting(bus);
  r->tr_BusState ^= 0x2;
  ++project->pi_Changes;
  UpdateProjectViews(project, 1);
  return static_cast<LONG>(r->tr_BusState);
}

// Counts what IsBusTrack accepts, the same test SelectedMixerBus uses; a null project has none.
LONG CountBusTracks(ProjektInfo* project) {
  LONG n = 0;
  if (project)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      if (IsBusTrack(t)) ++n;
  return n;
}
