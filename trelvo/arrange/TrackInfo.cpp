/*
 * Runs the modal track dialog of a VIP project and supplies the output list, linked-track lookup
 * and arming it relies on. ShowTrackInfo snapshots the state, opens the dialog for one track and
 * loops while the user steps to a neighbour. The list, browse and "All Tracks" handlers write into
 * the tracks and g_Settings at once, whereas fields such as the name and the input channel are
 * written only by TakeOver, on OK or a step. Cancel therefore calls Restore, which puts back what
 * the immediate handlers changed since that pass began.
 */
#include "trelvo/arrange/TrackInfo.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TrackDevices.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/FolderBrowser.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Device lines carry the bare device number, so a single comparison with this value tells the two
// kinds apart; the bus at index 3 is stored as 0x10003.
constexpr LONG kSubmixItem = 0x10000;  // item data of a submix line: this plus the bus's index
constexpr DWORD kPlayWhileRecording = 0x200;   // "Flags"
constexpr DWORD kRecord32Bit = 0x1000000;      // "Flags"
constexpr DWORD kHardwareMonitoring = 0x4;     // "Flags2"

// Zero-based position in the project's track list, or -1 when the track is not in it.
LONG IndexOf(ProjektInfo* p, SampleInfo* track) {
  LONG i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i)
    if (t == track) return i;
  return -1;
}

// Inverse of IndexOf. An index that is negative or past the end gives null, which ShowTrackInfo
// takes as its signal to stop.
SampleInfo* TrackAt(ProjektInfo* p, LONG index) {
  LONG i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i)
    if (i == index) return t;
  return nullptr;
}

// tr_Target is a device number or the index of a bus track, depending on ROUTE_TO_SUBMIX, so the
// two must change together. A null track is accepted because OutputChanged passes on the result of
// GetLinkedTrack unchecked.
void SetOutput(ProjektInfo* p, SampleInfo* t, LONG device, bool submix) {
  if (!t) return;
  GetTrackRouting(t)->tr_Target = device;
  if (submix)
    t->si_TrackKind |= ROUTE_TO_SUBMIX;
  else
    t->si_TrackKind &= ~static_cast<DWORD>(ROUTE_TO_SUBMIX);
  UpdateStripLabel(p, t);
}

// What the list and button handlers change at once, for every track: put
// back as it was when the dialog is cancelled.
struct TrackState {
  // Not owned: Restore writes through this pointer, so the tracks must stay in the project's list
  // while the dialog is open.
  SampleInfo* track;
  LONG target;
  // Just the ROUTE_TO_SUBMIX bit of si_TrackKind, so that restoring it leaves the other bits of
  // the word alone; ramFlag does the same for si_TrackFlags.
  DWORD routing;
  LONG recDevice;
  DWORD ramFlag;
  std::string takeFile;
};

// State of one pass of the dialog. It lives on the stack of ShowTrackInfo and reaches
// TrackInfoProc as the creation parameter, kept in DWLP_USER from then on.
struct Context {
  ProjektInfo* project;
  SampleInfo* track;
  LONG index;
  // Stays 0 when the dialog is closed by OK, which ends the loop in ShowTrackInfo.
  int navigation = 0;  // 1 previous, 2 next
  std::vector<TrackState> tracks = {};
  std::string hdFolder = {}, ramFolder = {}, recordFolder = {}, vipRecordFolder = {};
};

// Must run before the dialog opens, because Init already calls ShowRecordFile, which can rewrite
// the extension of the stored take file. It covers every track, not just the shown one, since
// AllOutputs and AllRecordDevices reach them all.
void Snapshot(Context* c) {
  for (auto* t = FirstEntry<SampleInfo>(&c->project->pi_Channels); t; t = NextEntry(t))
    c->tracks.push_back({t, GetTrackRouting(t)->tr_Target, t->si_TrackKind & ROUTE_TO_SUBMIX, t->si_RecDevice,
                         t->si_TrackFlags & TRACK_RECORD_TO_RAM, t->si_TakeFile});
  c->hdFolder = g_Settings.HDDirectory;
  c->ramFolder = g_Settings.RamDirectory;
  c->recordFolder = g_Settings.RecordDirectory;
  c->vipRecordFolder = GetVipRecordFolder(c->project);
}

void Restore(Context* c) {
  for (const TrackState& s : c->tracks) {
    SampleInfo* t = s.track;
    // Compared before the old values are written back; afterwards the difference would be gone and
    // the strip label would keep the cancelled output.
    const bool changed = GetTrackRouting(t)->tr_Target != s.target ||
                         (t->si_TrackKind & ROUTE_TO_SUBMIX) != s.routing;
    GetTrackRouting(t)->tr_Target = s.target;
    t->si_TrackKind = (t->si_TrackKind & ~static_cast<DWORD>(ROUTE_TO_SUBMIX)) | s.routing;
    t->si_RecDevice = s.recDevice;
    t->si_TrackFlags = (t->si_TrackFlags & ~TRACK_RECORD_TO_RAM) | s.ramFlag;
    host::CopyBounded(t->si_TakeFile, sizeof t->si_TakeFile, s.takeFile.c_str());
    if (changed) UpdateStripLabel(c->project, t);
  }
  host::CopyBounded(g_Settings.HDDirectory, sizeof g_Settings.HDDirectory, c->hdFolder.c_str());
  host::CopyBounded(g_Settings.RamDirectory, sizeof g_Settings.RamDirectory, c->ramFolder.c_str());
  host::CopyBounded(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, c->recordFolder.c_str());
  // The folder goes through SetProjectFolder again only if it really differs from the one in the
  // snapshot.
  if (c->vipRecordFolder != GetVipRecordFolder(c->project))
    SetProjectFolder(FOLDER_RECORD_DIALOG, c->project, c->vipRecordFolder.c_str());
}

bool RecordsToRam(const SampleInfo* t) { return (t->si_TrackFlags & TRACK_RECORD_TO_RAM) != 0; }

// The record file field: the base name with ".RAP" for RAM recordings,
// else ".WAV" while the stored name gets ".HDP".
void ShowRecordFile(HWND d, SampleInfo* t) {
  // An empty name stays empty; adding an extension would turn it into a file name made of the
  // extension alone.
  if (!t->si_TakeFile[0]) {
    SetDlgItemText(d, IDC_TI_RECORD_FILE, "");
    return;
  }
  char shown[MAX_PATH];
  host::CopyBounded(shown, sizeof shown, t->si_TakeFile);
  if (RecordsToRam(t)) {
    SetExtRAP(shown, 1);
    host::CopyBounded(t->si_TakeFile, sizeof t->si_TakeFile, shown);
  } else {
    // For disk recordings the field and the stored name differ on purpose: "take1" is shown as
    // "take1.WAV" and kept as "take1.HDP". A name read back from the field must therefore pass
    // through here again, as RecordFileLeft does.
    SetExtWAV(shown, 1);
    SetExtHDP(t->si_TakeFile, 1);
  }
  SetDlgItemText(d, IDC_TI_RECORD_FILE, shown);
}

// Item data of the selected line, or -1 without a selection. Callers treat any negative result as
// nothing chosen and leave the track as it is.
LONG SelectedData(HWND d, int id) {
  const LRESULT i = SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0);
  if (i < 0) return -1;
  return static_cast<LONG>(SendDlgItemMessage(d, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

// Line i is addressed by the device number right after it is added, which holds only while the
// combo box is unsorted; the template gives it no CBS_SORT.
void FillRecordDevices(HWND d, SampleInfo* t) {
  SendDlgItemMessage(d, IDC_TI_RECORD_DEVICE, CB_RESETCONTENT, 0, 0);
  const LONG n = GetWaveInDeviceCount();
  for (LONG i = 0; i < n; ++i) {
    char name[128] = "";
    GetWaveInDeviceName(i, name, sizeof name);
    SendDlgItemMessage(d, IDC_TI_RECORD_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessage(d, IDC_TI_RECORD_DEVICE, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
  }
  // A stored device that is out of range leaves the list without a selection, and si_RecDevice
  // keeps its value until the user picks a line.
  if (t->si_RecDevice >= 0 && t->si_RecDevice < n)
    SendDlgItemMessage(d, IDC_TI_RECORD_DEVICE, CB_SETCURSEL, static_cast<WPARAM>(t->si_RecDevice), 0);
}

// Maps si_RecInput to its radio button: 8 mono, 1 left, 2 right, and every other value stereo.
// ChosenChannel maps back and gives 4 for stereo, so a stored 0 shows as Stereo and becomes 4 on
// OK.
int ChannelButton(LONG channel) {
  switch (channel) {
    case 8: return IDC_TI_MONO;
    case 1: return IDC_TI_LEFT;
    case 2: return IDC_TI_RIGHT;
    default: return IDC_TI_STEREO;
  }
}

LONG ChosenChannel(HWND d) {
  if (IsDlgButtonChecked(d, IDC_TI_MONO) == BST_CHECKED) return 8;
  if (IsDlgButtonChecked(d, IDC_TI_LEFT) == BST_CHECKED) return 1;
  if (IsDlgButtonChecked(d, IDC_TI_RIGHT) == BST_CHECKED) return 2;
  return 4;
}

void Check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }

void Init(HWND d, Context* c) {
  SampleInfo* t = c->track;
  char caption[256] = "";
  GetWindowText(d, caption, sizeof caption);
  // The number shown is one-based: index 0 reads "Mixer Track 1" with the texts given here.
  // Appending to the current caption works because each step opens a new dialog with a fresh
  // caption.
  std::string text = std::string(caption) + " - " + LoadResString(877, "Mixer Track") + " " + std::to_string(c->index + 1);
  SetWindowText(d, text.c_str());
  // The step buttons are disabled at the two ends of the track list.
  EnableWindow(GetDlgItem(d, IDC_TI_PREVIOUS), PrevEntry(t) != nullptr);
  EnableWindow(GetDlgItem(d, IDC_TI_NEXT), NextEntry(t) != nullptr);
  // One less than the buffer, leaving room for the terminating zero.
  SendDlgItemMessage(d, IDC_TI_NAME, EM_LIMITTEXT, sizeof t->si_Name - 1, 0);
  SetDlgItemText(d, IDC_TI_NAME, t->si_Name);
  FillRecordDevices(d, t);
  FillOutputChoices(d, IDC_TI_OUTPUT, c->project, t);
  // "All Tracks" copies a device number, so it is off while this track goes to a submix;
  // OutputChanged keeps the button in step afterwards.
  EnableWindow(GetDlgItem(d, IDC_TI_OUTPUT_ALL), !(t->si_TrackKind & ROUTE_TO_SUBMIX));
  ShowRecordFile(d, t);
  SetDlgItemText(d, IDC_TI_RECORD_FOLDER, GetProjectFolder(FOLDER_RECORD_DIALOG, c->project, nullptr));
  ShowWindow(GetDlgItem(d, IDC_TI_MONO), t->si_Channels == 2 ? SW_SHOW : SW_HIDE);
  Check(d, IDC_TI_LINK_TRACKS, t->si_TrackFlags & TRACK_LINKED_PAIR);
  Check(d, IDC_TI_SURROUND, t->si_TrackFlags & TRACK_SURROUND);
  // The AUX and submix boxes only display the track's kind: the template disables them and
  // TakeOver does not read them.
  Check(d, IDC_TI_AUX_BUS, t->si_TrackKind & ROUTE_IS_AUX);
  Check(d, IDC_TI_SUBMIX_BUS, t->si_TrackKind & ROUTE_IS_SUBMIX);
  Check(d, IDC_TI_RECORD_TO_RAM, RecordsToRam(t));
  Check(d, IDC_TI_HW_MONITORING, g_Settings.Flags2 & kHardwareMonitoring);
  // CheckRadioButton clears every id from the first to the last one given, so the ids of Mono and
  // Left must lie between those of Stereo and Right.
  CheckRadioButton(d, IDC_TI_STEREO, IDC_TI_RIGHT, ChannelButton(t->si_RecInput));
  Check(d, IDC_TI_PLAY_WHILE_RECORDING, g_Settings.Flags & kPlayWhileRecording);
  CheckRadioButton(d, IDC_TI_BITS_16, IDC_TI_BITS_32,
                   (g_Settings.Flags & kRecord32Bit) ? IDC_TI_BITS_32 : IDC_TI_BITS_16);
}

// Splits the item data back into kind and number: 0x10002 means the bus at index 2, 1 means device
// 1. A linked partner gets the same output, so the pair stays together.
void OutputChanged(HWND d, Context* c) {
  const LONG data = SelectedData(d, IDC_TI_OUTPUT);
  if (data < 0) return;
  const bool submix = data >= kSubmixItem;
  const LONG device = submix ? data - kSubmixItem : data;
  SetOutput(c->project, c->track, device, submix);
  SetOutput(c->project, GetLinkedTrack(c->project, c->track), device, submix);
  EnableWindow(GetDlgItem(d, IDC_TI_OUTPUT_ALL), !submix);
}

void RecordDeviceChanged(HWND d, Context* c) {
  const LONG device = SelectedData(d, IDC_TI_RECORD_DEVICE);
  if (device < 0) return;
  c->track->si_RecDevice = device;
  if (SampleInfo* linked = GetLinkedTrack(c->project, c->track)) linked->si_RecDevice = device;
}

// The typed record file: its name and extension (no folder) become the
// stored base name.
void RecordFileLeft(HWND d, Context* c) {
  char text[MAX_PATH] = "", name[MAX_PATH] = "";
  GetDlgItemText(d, IDC_TI_RECORD_FILE, text, sizeof text);
  GetFileNamePart(text, name);
  // When no file name comes out of the typed text, the stored name is kept and the field is not
  // redrawn.
  if (!name[0]) return;
  host::CopyBounded(c->track->si_TakeFile, sizeof c->track->si_TakeFile, name);
  ShowRecordFile(d, c->track);
}

// The file dialog works on copies of folder and name, so leaving it without a choice changes
// nothing.
void BrowseRecordFile(HWND d, Context* c) {
  SampleInfo* t = c->track;
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, GetProjectFolder(FOLDER_RECORD_DIALOG, c->project, nullptr));
  GetFileNamePart(t->si_TakeFile, name);
  const bool ram = RecordsToRam(t);
  // The stored name of a disk recording ends in ".HDP"; the file dialog gets the ".WAV" form that
  // the field shows. ShowRecordFile at the end turns the stored name back.
  if (!ram) SetExtWAV(name, 1);
  if (!FileOpenDialog(21292, folder, name, ram ? 21263 : 21265)) return;
  host::CopyBounded(t->si_TakeFile, sizeof t->si_TakeFile, name);
  // For a RAM recording only the name is taken over; the project's record folder stays as it was.
  if (!ram) {
    SetProjectFolder(FOLDER_RECORD_DIALOG, c->project, folder);
    SetDlgItemText(d, IDC_TI_RECORD_FOLDER, folder);
  }
  ShowRecordFile(d, t);
}

// Stores the folder at once, with a closing separator: "D:/takes" becomes "D:/takes/", while a
// path already ending in either slash is kept. An empty text is ignored, so clearing the field
// does not clear the folder.
void SetRecordFolder(HWND d, Context* c, const char* folder) {
  std::string text = folder;
  if (text.empty()) return;
  if (text.back() != '/' && text.back() != '\\') text += '/';
  SetProjectFolder(FOLDER_RECORD_DIALOG, c->project, text.c_str());
  SetDlgItemText(d, IDC_TI_RECORD_FOLDER, text.c_str());
}

void AllOutputs(Context* c) {
  // With a submix output the target is a track index, and FillOutputChoices offers a bus only to
  // tracks before it, so the value cannot simply be copied to all tracks.
  if (c->track->si_TrackKind & ROUTE_TO_SUBMIX) return;
  const LONG device = GetTrackRouting(c->track)->tr_Target;
  for (auto* t = FirstEntry<SampleInfo>(&c->project->pi_Channels); t; t = NextEntry(t))
    SetOutput(c->project, t, device, false);
}

void AllRecordDevices(Context* c) {
  for (auto* t = FirstEntry<SampleInfo>(&c->project->pi_Channels); t; t = NextEntry(t))
    t->si_RecDevice = c->track->si_RecDevice;
}

void SetBit(DWORD& word, DWORD bit, bool on) {
  if (on)
    word |= bit;
  else
    word &= ~bit;
}

// OK and the steps to the neighbours: the fields go to the track.
void TakeOver(HWND d, Context* c) {
  SampleInfo* t = c->track;
  HWND focus = GetFocus();
  // Pressing Enter in the file field triggers OK without moving the focus, so no EN_KILLFOCUS has
  // stored the typed name yet.
  if (focus == GetDlgItem(d, IDC_TI_RECORD_FILE)) RecordFileLeft(d, c);
  t->si_RecInput = ChosenChannel(d);
  // These two options belong to the program's settings, not to the track, and so apply to every
  // track.
  SetBit(g_Settings.Flags, kRecord32Bit, Checked(d, IDC_TI_BITS_32));
  SetBit(g_Settings.Flags, kPlayWhileRecording, Checked(d, IDC_TI_PLAY_WHILE_RECORDING));
  char name[256] = "";
  GetDlgItemText(d, IDC_TI_NAME, name, sizeof name);
  SafeStrCopy(t->si_Name, name, sizeof t->si_Name);
  SetBit(t->si_TrackFlags, TRACK_SURROUND, Checked(d, IDC_TI_SURROUND));
  SetBit(t->si_TrackFlags, TRACK_RECORD_TO_RAM, Checked(d, IDC_TI_RECORD_TO_RAM));
  if (Checked(d, IDC_TI_HW_MONITORING)) {
    g_Settings.Flags2 |= kHardwareMonitoring;
  } else if ((g_Settings.Flags2 & kHardwareMonitoring) && IsMonitoringOpen()) {
    // Switching hardware monitoring off while monitoring is open needs this order: close with the
    // flag still set, clear it, then open again with it cleared. In the other cases only the flag
    // changes here.
    CloseInputMonitoring(c->project);
    g_Settings.Flags2 &= ~kHardwareMonitoring;
    OpenInputMonitoring(c->project, c->project->pi_Rate);
  } else {
    g_Settings.Flags2 &= ~kHardwareMonitoring;
  }
  const bool linked = Checked(d, IDC_TI_LINK_TRACKS);
  SetBit(t->si_TrackFlags, TRACK_LINKED_PAIR, linked);
  // GetLinkedTrack goes by the SI_LEFT and SI_RIGHT flags and not by TRACK_LINKED_PAIR, so the
  // partner is still found when the link has just been switched off.
  if (SampleInfo* partner = GetLinkedTrack(c->project, t)) SetBit(partner->si_TrackFlags, TRACK_LINKED_PAIR, linked);
  // The input channel or device may have changed in the dialog, so arming is repeated to disarm
  // other tracks that now share an input with this one.
  if (t->si_TrackFlags & (TRACK_ARMED | TRACK_STEREO_RECORD)) ArmTrack(c->project, t);
  UpdateMixerStrip(c->project, t);
}

INT_PTR CALLBACK TrackInfoProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<Context*>(GetWindowLongPtr(d, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(d, DWLP_USER, lParam);
      // The context is taken from lParam because c was read before DWLP_USER was set.
      Init(d, reinterpret_cast<Context*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      // Notifications can arrive before WM_INITDIALOG has stored the context.
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == CBN_SELCHANGE) {
        if (id == IDC_TI_OUTPUT) OutputChanged(d, c);
        if (id == IDC_TI_RECORD_DEVICE) RecordDeviceChanged(d, c);
        return TRUE;
      }
      if (code == EN_KILLFOCUS) {
        if (id == IDC_TI_RECORD_FILE) RecordFileLeft(d, c);
        if (id == IDC_TI_RECORD_FOLDER) {
          char text[MAX_PATH] = "";
          GetDlgItemText(d, IDC_TI_RECORD_FOLDER, text, sizeof text);
          SetRecordFolder(d, c, text);
        }
        return FALSE;
      }
      if (code != BN_CLICKED && code != 0) return FALSE;
      switch (id) {
        case IDC_TI_OUTPUT_ALL: AllOutputs(c); return TRUE;
        case IDC_TI_RECORD_ALL: AllRecordDevices(c); return TRUE;
        case IDC_TI_RECORD_TO_RAM:
          // The flag has to change before ShowRecordFile, which reads it to choose the extension.
          SetBit(c->track->si_TrackFlags, TRACK_RECORD_TO_RAM, Checked(d, IDC_TI_RECORD_TO_RAM));
          ShowRecordFile(d, c->track);
          return TRUE;
        case IDC_TI_BROWSE_FILE: BrowseRecordFile(d, c); return TRUE;
        case IDC_TI_BROWSE_FOLDER: {
          char folder[MAX_PATH];
          host::CopyBounded(folder, sizeof folder, GetProjectFolder(FOLDER_RECORD_DIALOG, c->project, nullptr));
          if (BrowseForFolder(21294, folder, 0, d)) SetRecordFolder(d, c, folder);
          return TRUE;
        }
        case IDC_TI_PREVIOUS:
        case IDC_TI_NEXT: {
          const bool previous = id == IDC_TI_PREVIOUS;
          // Keeps a step from leaving the list even if the command arrives while the button is
          // disabled; the fields are not taken over in that case.
          if (previous ? !PrevEntry(c->track) : !NextEntry(c->track)) return TRUE;
          // TakeOver reads the controls, so it comes before EndDialog. Ending with IDOK and a
          // navigation value tells ShowTrackInfo to go on with the neighbour.
          TakeOver(d, c);
          c->navigation = previous ? 1 : 2;
          EndDialog(d, IDOK);
          return TRUE;
        }
        case IDOK:
          TakeOver(d, c);
          EndDialog(d, IDOK);
          return TRUE;
        case IDCANCEL:
          // Clicking Cancel first takes the focus from an edit field, which may store its text
          // through EN_KILLFOCUS; Restore runs after that and undoes it too.
          Restore(c);
          EndDialog(d, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// Builds the dialog template in code and registers it once per process, however often the dialog
// is opened.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD v = WS_VISIBLE, tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD check = BS_AUTOCHECKBOX | tab, radio = BS_AUTORADIOBUTTON | tab;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | tab;
    const DWORD combo = CBS_DROPDOWNLIST | WS_VSCROLL | tab;
    host::DialogResource r = host::MakeDialogResource(IDD_TRACK_INFO, "Track Info", host::kModalDialogStyle, 300, 204);
    // The order of these calls matters: the dialog manager takes the tab order and the extent of
    // each WS_GROUP from the order of the items.
    auto add = [&](const char* cls, const char* text, int id, short x, short y, short w, short h, DWORD style) {
      r.items.push_back({cls, text, id, x, y, w, h, style});
    };
    add("STATIC", "Name:", -1, 8, 10, 50, 10, SS_LEFT | v);
    add("EDIT", "", IDC_TI_NAME, 62, 8, 230, 12, edit);
    add("BUTTON", "Output", -1, 6, 26, 288, 34, BS_GROUPBOX | v);
    add("COMBOBOX", "", IDC_TI_OUTPUT, 12, 40, 200, 80, combo);
    add("BUTTON", "All Tracks", IDC_TI_OUTPUT_ALL, 220, 39, 68, 14, BS_PUSHBUTTON | tab);
    add("BUTTON", "Recording", -1, 6, 64, 288, 92, BS_GROUPBOX | v);
    add("COMBOBOX", "", IDC_TI_RECORD_DEVICE, 12, 78, 200, 80, combo);
    add("BUTTON", "All Tracks", IDC_TI_RECORD_ALL, 220, 77, 68, 14, BS_PUSHBUTTON | tab);
    // WS_GROUP starts the radio group here and the one on "Record to RAM" ends it, so checking one
    // of the four input buttons clears only the other three.
    add("BUTTON", "&Stereo", IDC_TI_STEREO, 12, 96, 50, 10, radio | WS_GROUP);
    add("BUTTON", "M&ono", IDC_TI_MONO, 66, 96, 50, 10, radio);
    add("BUTTON", "Left", IDC_TI_LEFT, 120, 96, 50, 10, radio);
    add("BUTTON", "Right", IDC_TI_RIGHT, 174, 96, 50, 10, radio);
    add("BUTTON", "Record to RAM", IDC_TI_RECORD_TO_RAM, 12, 112, 90, 10, check | WS_GROUP);
    add("STATIC", "File:", -1, 12, 130, 30, 10, SS_LEFT | v);
    add("EDIT", "", IDC_TI_RECORD_FILE, 44, 128, 220, 12, edit);
    add("BUTTON", "...", IDC_TI_BROWSE_FILE, 268, 127, 20, 14, BS_PUSHBUTTON | tab);
    // Created without WS_VISIBLE, as is its browse button, yet Init and SetRecordFolder still fill
    // it.
    add("EDIT", "", IDC_TI_RECORD_FOLDER, 44, 142, 220, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    add("BUTTON", "...", IDC_TI_BROWSE_FOLDER, 268, 141, 20, 14, BS_PUSHBUTTON | WS_TABSTOP);
    add("BUTTON", "Surround Mode ", IDC_TI_SURROUND, 12, 162, 80, 10, check);
    add("BUTTON", "AUX-Bus", IDC_TI_AUX_BUS, 100, 162, 60, 10, check | WS_DISABLED);
    // Controls of the resource without a visible place in this layout.
    add("BUTTON", "Verbinde Spuren", IDC_TI_LINK_TRACKS, 170, 162, 70, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
    add("BUTTON", "Submix-Bus", IDC_TI_SUBMIX_BUS, 170, 162, 60, 10, BS_AUTOCHECKBOX | WS_DISABLED);
    // Hidden boxes still hold a state. Init must set this one and the play and bit-depth buttons
    // below, because TakeOver reads them back and would otherwise overwrite the settings on OK.
    add("BUTTON", "Hardware Monitoring", IDC_TI_HW_MONITORING, 170, 112, 90, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
    add("BUTTON", "Play while recording", IDC_TI_PLAY_WHILE_RECORDING, 170, 112, 90, 10, BS_AUTOCHECKBOX);
    add("BUTTON", "16 Bit", IDC_TI_BITS_16, 170, 112, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP);
    add("BUTTON", "32 Bit", IDC_TI_BITS_32, 214, 112, 40, 10, BS_AUTORADIOBUTTON);
    add("EDIT", "", IDC_TI_SUBMIX_NUMBER, 170, 112, 20, 12, ES_NUMBER);
    add("BUTTON", "&<<", IDC_TI_PREVIOUS, 8, 182, 30, 14, BS_PUSHBUTTON | tab | WS_GROUP);
    add("BUTTON", "&>>", IDC_TI_NEXT, 42, 182, 30, 14, BS_PUSHBUTTON | tab);
    add("BUTTON", "&OK", IDOK, 130, 182, 50, 14, BS_DEFPUSHBUTTON | tab);
    add("BUTTON", "&Cancel", IDCANCEL, 186, 182, 50, 14, BS_PUSHBUTTON | tab);
    add("BUTTON", "&Help", IDHELP, 242, 182, 50, 14, BS_PUSHBUTTON | tab);
    host::RegisterDialog(nullptr, r);
  });
}

}  // namespace

// A linked pair is two neighbours in the track list, the left one first: the right track finds its
// partner before it, the left one after it. A track with neither flag has no partner and gives
// null.
SampleInfo* GetLinkedTrack(ProjektInfo*, SampleInfo* track) {
  if (!track) return nullptr;
  if (track->si_Flags & SI_RIGHT) return PrevEntry(track);
  if (track->si_Flags & SI_LEFT) return NextEntry(track);
  return nullptr;
}

void FillOutputChoices(HWND dialog, int control, ProjektInfo* project, SampleInfo* track) {
  SendDlgItemMessage(dialog, control, CB_RESETCONTENT, 0, 0);
  if (!project || !track) return;
  // `line` follows the combo box's own index, so item data lands on the right entry only in an
  // unsorted list.
  LONG line = 0, selected = -1;
  auto add = [&](const char* text, LONG data) {
    SendDlgItemMessage(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessage(dialog, control, CB_SETITEMDATA, static_cast<WPARAM>(line), data);
    ++line;
  };
  const bool toSubmix = (track->si_TrackKind & ROUTE_TO_SUBMIX) != 0;
  const LONG target = GetTrackRouting(track)->tr_Target;
  const LONG devices = GetWaveOutDeviceCount();
  for (LONG i = 0; i < devices; ++i) {
    char name[128] = "";
    GetWaveOutDeviceName(i, name, sizeof name);
    // The target alone is ambiguous: without the toSubmix test, a track routed to the bus at index
    // 1 would show device 1 as selected.
    if (!toSubmix && i == target) selected = line;
    add(name, i);
  }
  // Only submix tracks after this one are offered, so a track cannot be routed to itself or to a
  // bus before it.
  const LONG own = IndexOf(project, track);
  if (CountSubmixTracksAfter(project, own) > 0) {
    LONG i = 0;
    const char* word = LoadResString(1088, "Track");
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i) {
      if (i <= own || !(t->si_TrackKind & ROUTE_IS_SUBMIX)) continue;
      char text[256];
      // The shown number is one-based and the item data zero-based: a bus named "Drums" at index
      // 11 reads "Submix: Drums (Track 12)" and carries 0x1000B.
      if (t->si_Name[0])
        std::snprintf(text, sizeof text, "Submix: %s (%s %2ld)", t->si_Name, word, static_cast<long>(i + 1));
      else
        std::snprintf(text, sizeof text, "Submix (%s %2ld)", word, static_cast<long>(i + 1));
      if (toSubmix && i == target) selected = line;
      add(text, kSubmixItem + i);
    }
  }
  // If the stored target matches no line, -1 leaves the list without a selection.
  SendDlgItemMessage(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Arms the track after disarming the armed ones that use the same record device and share an input
// channel with it.
void ArmTrack(ProjektInfo* project, SampleInfo* track) {
  if (!project || !track) return;
  // Stereo and mono input take both channels of the device.
  auto channels = [](LONG input) { return input == 1 ? 1 : input == 2 ? 2 : 3; };
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (t == track || !(t->si_TrackFlags & TRACK_ARMED) || t->si_RecDevice != track->si_RecDevice) continue;
    // The channels are compared as bits: left (1) and right (2) have none in common, so two tracks
    // can record one side each, while stereo or mono (3) clashes with either side.
    if (channels(t->si_RecInput) & channels(track->si_RecInput)) DisarmTrack(project, t);
  }
  track->si_TrackFlags |= TRACK_ARMED;
  CheckInputChannelLimit(project, track, true);
}

// Returns 1 only after a final OK; a cancel, a project of another type, a missing track or a
// dialog that fails to open gives 0. Tracks left by a step keep their changes even when a later
// pass is cancelled and 0 is returned.
int ShowTrackInfo(ProjektInfo* project, LONG track) {
  if (!project || project->pi_Type != PROJECT_VIP) return 0;
  RegisterTemplate();
  for (;;) {
    // A new context per pass means a new snapshot, so Cancel goes back to the state after the last
    // step and not to the first opening.
    Context c{project, TrackAt(project, track), track};
    if (!c.track) return 0;
    Snapshot(&c);
    const INT_PTR result = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_TRACK_INFO),
                                          GetMainFrameWindow(), TrackInfoProc, reinterpret_cast<LPARAM>(&c));
    if (result != IDOK) return 0;
    if (!c.navigation) {
      // Runs once, at the closing OK, however many tracks were stepped through.
      if (IsMonitoringSwitchedOn()) RestartInputMonitoring(project);
      UpdateProjectViews(project, 0);
      return 1;
    }
    // TrackInfoProc has already refused steps beyond either end, so the new index names an
    // existing track.
    track += c.navigation == 1 ? -1 : 1;
    SelectTrack(project, track);
  }
}
