/*
 * Lets the user pick a room type and a mix, hear a preview, and apply the room to a wave project's
 * range. RunRoomSimulatorEffect is the way in: it opens the modal dialog through
 * RunRoomSimulatorDialog, receives the chosen response project and passes it to
 * ApplyRoomSimulator. Edits, faders and room type files all write straight into the global
 * g_RoomSim, which the renderer reads, while a DialogState on the caller's stack holds what
 * belongs to one opening. Responses are kept in a list by name and looked up as projects when
 * needed.
 */
#include "trelvo/dsp/RoomSimulatorDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/PackedDib.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/RangeEffect.h"
#include "trelvo/dsp/RoomSimulator.h"
#include "trelvo/dsp/WaveProjectOpener.h"
#include "trelvo/dsp/fftfilter/FftFilterFiles.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"

// The name of the last response that could be resolved. InitDialog uses it to place an open
// project of that name ahead of the others.
std::string g_RoomResponseName = "rev_1.rap";

namespace {

enum : int {
  IDD_ROOM_SIMULATOR = 1560,
  IDC_ROOM_TYPE = 483,
  IDC_RESPONSES = 319,
  IDC_ORIGINAL = 302,
  IDC_ORIGINAL_FADER = 841,
  IDC_REVERB_DB = 248,
  IDC_REVERB_FADER = 842,
  IDC_MIX_HEADING = 881,
  IDC_CREATE_COPY = 306,
  IDC_PREVIEW = 3,
  IDC_HELP_BUTTON = 57670,
  IDC_EXPLANATION = 880,
  // The faders' pictures.
  IDB_ROOM_FADER_TRACK = 1111,
  IDB_ROOM_FADER_THUMB = 1112,
  IDB_ROOM_FADER_THUMB_HOME = 1113,
};
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr UINT kTextNoResponse = 208;
constexpr UINT kTextResponseMissing = 304;
constexpr UINT kTextYes = 21362;
constexpr UINT kTextCancel = 21368;
constexpr UINT kTitleLoadResponse = 21273;
constexpr UINT kTextDestructive = 875;
constexpr LONG kUndoCodeRoomSimulator = 30;
constexpr const char* kStandardResponse = "Standard-Impulseresponse.rap";
constexpr const char* kResponseFilter =
    "RAP & HDP & WAV (*.rap;*.hdp;*.wav;)|*.rap;*.hdp;*.wav;|All files (*.*)|*.*||";

// The values of the last OK. Controls change g_RoomSim at once, even if the dialog is cancelled
// later, so the next opening starts again from this copy.
RoomSimSettings g_LastOk = {0, 50, 100, 100, 100, 100, 100};
// Position in the room type list, remembered across openings, cancelled ones included.
LONG g_RoomTypeIndex = 0;
// File names are appended to it directly, so it has to end with a separator.
char g_LoadFolder[MAX_PATH] = "";
bool g_FirstOpening = true;

// Lives in RunRoomSimulatorDialog for as long as the modal dialog runs; the window holds just a
// pointer to it in DWLP_USER. The owner is declared before the controls attached to it, so it is
// destroyed after them.
struct DialogState {
  ProjektInfo* target = nullptr;
  ProjektInfo* response = nullptr;
  int createCopy = 0;
  std::set<ProjektInfo*> before;  // open when the dialog started
  bool updating = false;          // the dialog itself writes into the edits
  CWnd owner;                     // the dialog, for its skinned controls
  RL_Fader originalFader, reverbFader;
  CColoredFrame frames[3];
  CColorButton buttons[4];
  TWEdit originalEdit, reverbEdit;
  // The dialog's two fonts: the heading's bold one and the explanation's
  // smaller one.
  HFONT headingFont = nullptr, explanationFont = nullptr;
  // Runs after DialogBoxParam has returned, when the windows that used the fonts are gone.
  ~DialogState() {
    if (headingFont) DeleteObject(headingFont);
    if (explanationFont) DeleteObject(explanationFont);
  }
};

// A groove with a scale along the travel, `margin` kept free at both ends.
COLORREF Groove(int along, int cross, int length, int width, int margin) {
  const int mid = width / 2;
  // For the 22 pixel wide track the groove covers rows 10 to 12, and with a margin of 6 it runs
  // from column 6 to 213.
  if (std::abs(cross - mid) <= 1 && along >= margin && along < length - margin) return RGB(20, 20, 30);
  // Scale marks stand every 10 pixels from the margin on, in the outer 4 rows of both sides:
  // columns 6, 16 and so on up to 206.
  if ((cross < 4 || cross >= width - 4) && along >= margin && along < length - margin && (along - margin) % 10 == 0)
    return RGB(70, 70, 70);
  return kFace;
}
COLORREF Thumb(int x, int y, int w, int h, COLORREF body) {
  // The order of the tests settles the corners: the light edge wins at the top right and bottom
  // left, the dark one at the bottom right.
  if (x == 0 || y == 0) return RGB(255, 255, 255);
  if (x == w - 1 || y == h - 1) return RGB(64, 64, 64);
  if (x == w / 2) return RGB(0, 0, 0);
  return body;
}

// The pictures and the template are registered for the whole program, so this happens on the first
// opening and later calls return at once.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto bitmap = [](int id, std::vector<BYTE> bytes) {
      host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(id), std::move(bytes));
    };
    bitmap(IDB_ROOM_FADER_TRACK,
           PackedDib(220, 22, [](int x, int y, int w, int h) { return Groove(x, y, w, h, 6); }));
    bitmap(IDB_ROOM_FADER_THUMB,
           PackedDib(12, 20, [](int x, int y, int w, int h) { return Thumb(x, y, w, h, RGB(150, 150, 160)); }));
    bitmap(IDB_ROOM_FADER_THUMB_HOME,
           PackedDib(12, 20, [](int x, int y, int w, int h) { return Thumb(x, y, w, h, RGB(90, 190, 90)); }));
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | tab;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    host::DialogResource d =
        host::MakeDialogResource(IDD_ROOM_SIMULATOR, "Room Simulator", host::kModalDialogStyle, 300, 178);
    // Frames first, the controls inside after them.
    d.items.push_back({"STATIC", "", 850, 6, 4, 288, 62, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"STATIC", "Room Typ", -1, 14, 16, 60, 8, label});
    d.items.push_back({"COMBOBOX", "", IDC_ROOM_TYPE, 80, 14, 200, 120, CBS_DROPDOWNLIST | WS_VSCROLL | tab});
    // Created without WS_VISIBLE and WS_TABSTOP, so the user does not see this list. It serves as
    // the store of response names, and its selection decides which response ResponseFromList
    // returns; room types and the file dialog move that selection.
    d.items.push_back({"COMBOBOX", "", IDC_RESPONSES, 80, 30, 200, 120, CBS_DROPDOWNLIST | WS_VSCROLL});
    d.items.push_back({"STATIC",
                       "Choose the type of room and tune in the ratio between orginal and reverb.\nWith Preview you "
                       "can listen to the result...",
                       IDC_EXPLANATION, 14, 34, 272, 28, label});
    d.items.push_back({"STATIC", "", 827, 6, 70, 288, 70, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"STATIC", "Mix", IDC_MIX_HEADING, 14, 76, 60, 8, label});
    d.items.push_back({"STATIC", "Original %", -1, 14, 92, 60, 8, label});
    // The two fader fields are plain statics that hold the place and the id; InitDialog subclasses
    // them into RL_Fader controls.
    d.items.push_back({"STATIC", "", IDC_ORIGINAL_FADER, 80, 87, 150, 14, SS_NOTIFY | tab});
    d.items.push_back({"EDIT", "", IDC_ORIGINAL, 238, 89, 40, 12, ES_LEFT | WS_BORDER | tab});
    d.items.push_back({"STATIC", "Reverb dB", -1, 14, 114, 60, 8, label});
    d.items.push_back({"STATIC", "", IDC_REVERB_FADER, 80, 109, 150, 14, SS_NOTIFY | tab});
    d.items.push_back({"EDIT", "", IDC_REVERB_DB, 238, 111, 40, 12, ES_LEFT | WS_BORDER | tab});
    d.items.push_back({"STATIC", "", 824, 6, 142, 288, 2, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Create Copy", IDC_CREATE_COPY, 10, 148, 70, 10, BS_AUTOCHECKBOX | tab});
    d.items.push_back({"BUTTON", "Pre&view", IDC_PREVIEW, 84, 158, 50, 14, push});
    d.items.push_back({"BUTTON", "&OK", IDOK, 138, 158, 50, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 192, 158, 50, 14, push});
    d.items.push_back({"BUTTON", "&Help", IDC_HELP_BUTTON, 246, 158, 46, 14, push});
    host::RegisterDialog(nullptr, d);
  });
}

// Returns a copy of the pointers, so callers may open or close projects while they walk through
// it.
std::vector<ProjektInfo*> WaveProjects() {
  std::vector<ProjektInfo*> v;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) v.push_back(p);
  return v;
}

// A project with a document is closed through that document, one without is deleted directly. The
// pointer must not be used afterwards.
void CloseWaveProject(ProjektInfo* p) {
  if (CVex4Doc* doc = FindProjectDocument(p)) {
    doc->OnCloseDocument();
    return;
  }
  DeleteProjekt(p);
}

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
// The preview render is itself a wave project and can appear in the response list, but it must not
// serve as a response.
bool NoResponseEntry(const std::string& s) { return s == " " || SameName(s.c_str(), "Preview"); }

// Gives an empty string for an index of CB_ERR, so callers can pass a missing selection straight
// in. The extra character takes the terminator that CB_GETLBTEXT writes and is cut off again.
std::string ComboText(HWND combo, LRESULT index) {
  if (index < 0) return {};
  const LRESULT len = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0) return {};
  std::string s(static_cast<size_t>(len) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(len));
  return s;
}
LRESULT FindEntry(HWND combo, const std::string& name) {
  const LRESULT n = SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i)
    if (SameName(ComboText(combo, i).c_str(), name.c_str())) return i;
  return CB_ERR;
}
// Adds a name once; its index.
LRESULT AddEntry(HWND combo, const std::string& name) {
  // Names are compared without regard to case. The lists are created without CBS_SORT, so a new
  // entry goes to the end and existing indexes stay valid.
  const LRESULT at = FindEntry(combo, name);
  if (at != CB_ERR) return at;
  return SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// A project the dialog obtained: into the response list under `entry`,
// selected.
void TakeIntoList(HWND dialog, ProjektInfo* p, const std::string& entry) {
  if (!p) return;
  HWND list = GetDlgItem(dialog, IDC_RESPONSES);
  // Stores the name alone; the project is found again through it, so the entry has to be a name
  // FindProject can resolve.
  SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(AddEntry(list, entry)), 0);
}

// The response named by the list's selection (and that name remembered).
ProjektInfo* ResponseFromList(HWND dialog) {
  // Null for no selection, for a placeholder entry and for a name without an open project. The
  // remembered name changes only on success, so a failed lookup keeps the previous one.
  HWND list = GetDlgItem(dialog, IDC_RESPONSES);
  const std::string name = ComboText(list, SendMessage(list, CB_GETCURSEL, 0, 0));
  if (name.empty() || NoResponseEntry(name)) return nullptr;
  ProjektInfo* p = FindProject(name.c_str(), FIND_WAVE, 0, nullptr);
  if (p) g_RoomResponseName = name;
  return p;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The response file dialog: the chosen file's project into the list.
bool ChooseResponseFile(HWND dialog, std::string* chosen) {
  if (!g_LoadFolder[0]) host::CopyBounded(g_LoadFolder, sizeof g_LoadFolder, FftPresetFolder());
  char name[MAX_PATH] = "";
  if (!FileOpenDialogFilter(kTitleLoadResponse, g_LoadFolder, name, kResponseFilter)) return false;
  const std::string path = std::string(g_LoadFolder) + name;
  // A project already open from that folder is reused before the file is loaded. Cancelling the
  // file dialog or failing to load returns false and leaves the list and the chosen path
  // untouched.
  ProjektInfo* p = FindProject(name, FIND_WAVE, 0, g_LoadFolder);
  if (!p) p = FindOrLoadWaveProject(path.c_str());
  if (!p) return false;
  TakeIntoList(dialog, p, name);
  if (chosen) *chosen = path;
  return true;
}

// The faders follow the values.
void ShowFaders(DialogState* s) {
  // Fader positions run from 0 to 60 for -40 to 20 dB, so 0 dB sits at 40. The values are clamped
  // for display only; g_RoomSim keeps what was typed until the range test. A fader that could not
  // be subclassed has no window and is skipped.
  if (s->reverbFader.GetSafeHwnd()) s->reverbFader.SetPos(std::clamp(g_RoomSim.db + 40, 0, 60));
  if (s->originalFader.GetSafeHwnd()) s->originalFader.SetPos(std::clamp<int>(g_RoomSim.orig, 0, 100));
}

void ShowValues(HWND dialog, DialogState* s) {
  // SetDlgItemText raises EN_CHANGE before it returns. The flag makes EditChanged ignore these
  // notifications, so the dialog's own writes are not read back as input.
  s->updating = true;
  char text[32];
  std::snprintf(text, sizeof text, "%d", g_RoomSim.db);
  SetDlgItemText(dialog, IDC_REVERB_DB, text);
  std::snprintf(text, sizeof text, "%d", static_cast<int>(g_RoomSim.orig));
  SetDlgItemText(dialog, IDC_ORIGINAL, text);
  ShowFaders(s);
  s->updating = false;
}

std::string RoomTypePath(const std::string& entry) { return FftPresetFolder() + entry + ".rms"; }

// Loads the room type selected in the list: its values, then its response.
void LoadSelectedRoomType(HWND dialog) {
  HWND types = GetDlgItem(dialog, IDC_ROOM_TYPE);
  const LRESULT sel = SendMessage(types, CB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  g_RoomTypeIndex = static_cast<LONG>(sel);
  const std::string file = RoomTypePath(ComboText(types, sel));
  // Overwrites the damping, length and fade-in values in g_RoomSim at once, even if no response is
  // found below. A result of "0" means that the file names no response.
  const std::string response = ReadRoomType(file);
  const std::string base = std::filesystem::path(response).stem().string();
  ProjektInfo* p = nullptr;
  // An open project is looked up without the extension and the list with it: for rev_2.rap the
  // search uses rev_2 and then rev_2.rap.
  if (!base.empty() && (p = FindProject(base.c_str(), FIND_WAVE, 0, nullptr))) {
    HWND list = GetDlgItem(dialog, IDC_RESPONSES);
    const LRESULT at = FindEntry(list, FileName(response));
    if (at != CB_ERR) SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  } else {
    // The path is tried as stored first, then the same file name in the preset folder, so a room
    // type still works after its folder has moved.
    if (response != "0") p = FindOrLoadWaveProject(response.c_str());
    if (!p && response != "0") p = FindOrLoadWaveProject((FftPresetFolder() + FileName(response)).c_str());
    if (p) {
      TakeIntoList(dialog, p, FileName(response));
    } else {
      const int yes = TwoReq(LoadResString(kTextResponseMissing,
                                           "The file wich contains the impulseresponse used by this preset doesn't "
                                           "exist. Do you want to load another sample? "),
                             kTextYes, kTextCancel, nullptr);
      // A replacement is written into the room type file, so the next selection finds it without
      // asking. If the user declines, the list keeps its previous selection.
      std::string chosen;
      if (yes && ChooseResponseFile(dialog, &chosen))
        WritePrivateProfileString("Reverb", "ImpulseResponseFile", chosen.c_str(), file.c_str());
    }
  }
  // Called for its side effect: it remembers the selected name for the next opening.
  ResponseFromList(dialog);
}

bool InitDialog(HWND dialog, DialogState* s) {
  char caption[300];
  GetWindowText(dialog, caption, 256);
  std::string title = std::string(caption) + " - " + LoadResString(kTextDestructive, "destructive");
  SetWindowText(dialog, title.c_str());
  // A flag left at 0 by an earlier abort would end the render loop before its first block.
  g_KeepRunning = 1;
  if (g_FirstOpening) {
    g_RoomSim = {0, 50, 100, 100, 100, 100, 100};
    g_LastOk = g_RoomSim;
    g_FirstOpening = false;
  }
  // With room types present, LoadSelectedRoomType replaces most of these values further down; the
  // reverb level and the original level are the ones that survive from the last OK.
  g_RoomSim = g_LastOk;

  // The response list.
  HWND list = GetDlgItem(dialog, IDC_RESPONSES);
  const std::string standard = FftPresetFolder() + kStandardResponse;
  // When the standard file exists, its project is entered first and selected, so it is the
  // starting choice until a room type selects another response.
  if (GetFileAttributes(standard.c_str()) != INVALID_FILE_ATTRIBUTES)
    if (ProjektInfo* p = FindOrLoadWaveProject(standard.c_str())) TakeIntoList(dialog, p, kStandardResponse);
  for (ProjektInfo* p : WaveProjects())
    if (SameName(p->pi_Name, g_RoomResponseName.c_str())) {
      AddEntry(list, p->pi_Name);
      break;
    }
  // Two passes give the order: first the names beginning with "rev_", then the rest. The target is
  // left out because it would be convolved with itself, and the remembered name because it was
  // handled above.
  for (int pass = 0; pass < 2; ++pass)
    for (ProjektInfo* p : WaveProjects()) {
      if (p == s->target || SameName(p->pi_Name, g_RoomResponseName.c_str())) continue;
      if ((strncasecmp(p->pi_Name, "rev_", 4) == 0) == (pass == 0)) AddEntry(list, p->pi_Name);
    }
  // Nothing is selected when the standard file is absent, so the first entry stands in.
  if (SendMessage(list, CB_GETCURSEL, 0, 0) < 0) SendMessage(list, CB_SETCURSEL, 0, 0);

  // The room types, in the order of the folder listing.
  HWND types = GetDlgItem(dialog, IDC_ROOM_TYPE);
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((FftPresetFolder() + "*.rms").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // The entry is the file name without its extension, which RoomTypePath puts back when the
      // type is loaded.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        AddEntry(types, std::filesystem::path(found.cFileName).stem().string());
    } while (FindNextFile(find, &found));
    FindClose(find);
  }
  const LRESULT count = SendMessage(types, CB_GETCOUNT, 0, 0);
  if (count > 0) {
    // The folder may hold fewer room types than at the last opening, so the remembered index is
    // limited to the list.
    g_RoomTypeIndex = std::clamp<LONG>(g_RoomTypeIndex, 0, static_cast<LONG>(count - 1));
    SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(g_RoomTypeIndex), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the selected type has to be loaded explicitly.
    LoadSelectedRoomType(dialog);
  }

  // The skinned controls: the frames and the two faders (the reverb's
  // home at 0 dB, the original's at 50 %).
  s->owner.Attach(dialog);
  // These ids belong to the bare frame statics of the template and have to be kept equal to the
  // numbers used there.
  const int frameIds[] = {850, 827, 824};
  for (size_t i = 0; i < std::size(frameIds); ++i) s->frames[i].Attach(frameIds[i], &s->owner, 1);
  const int buttonIds[] = {IDC_PREVIEW, IDOK, IDCANCEL, IDC_HELP_BUTTON};
  for (size_t i = 0; i < std::size(buttonIds); ++i)
    s->buttons[i].Attach(buttonIds[i], &s->owner, kFace, RGB(0, 0, 0), RGB(160, 160, 160), 2, 0);
  // The numeric edits step by 1 within their ranges.
  const struct {
    TWEdit* edit;
    int id;
    double min, max;
  } edits[] = {{&s->originalEdit, IDC_ORIGINAL, 0.0, 100.0}, {&s->reverbEdit, IDC_REVERB_DB, -40.0, 20.0}};
  for (const auto& e : edits)
    if (e.edit->SubclassDlgItem(static_cast<UINT>(e.id), &s->owner)) {
      e.edit->Setup(1.0, e.max, e.min, 192);
      e.edit->SetFormat("%.0f");
    }
  const int flags = FADER_HORIZONTAL | FADER_FIT_TRACK | FADER_REPAINT_NOW | FADER_SIZE_TO_TRACK;
  if (s->originalFader.SubclassDlgItem(IDC_ORIGINAL_FADER, &s->owner))
    s->originalFader.Setup(IDC_ORIGINAL_FADER, 100, 50, 20, 50, &s->owner, IDB_ROOM_FADER_THUMB,
                           IDB_ROOM_FADER_THUMB_HOME, IDB_ROOM_FADER_TRACK, flags, 0, static_cast<COLORREF>(-1));
  // The range of 60 and the home at 40 follow from the offset of 40 between position and dB;
  // ShowFaders and FaderMoved use the same offset.
  if (s->reverbFader.SubclassDlgItem(IDC_REVERB_FADER, &s->owner))
    s->reverbFader.Setup(IDC_REVERB_FADER, 60, 40, 20, 40, &s->owner, IDB_ROOM_FADER_THUMB, IDB_ROOM_FADER_THUMB_HOME,
                         IDB_ROOM_FADER_TRACK, flags, 0, static_cast<COLORREF>(-1));
  s->headingFont = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  s->explanationFont = CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  SendDlgItemMessage(dialog, IDC_MIX_HEADING, WM_SETFONT, reinterpret_cast<WPARAM>(s->headingFont), FALSE);
  SendDlgItemMessage(dialog, IDC_EXPLANATION, WM_SETFONT, reinterpret_cast<WPARAM>(s->explanationFont), FALSE);
  // Comes after the controls are subclassed, since ShowFaders skips faders that have no window
  // yet.
  ShowValues(dialog, s);
  CheckDlgButton(dialog, IDC_CREATE_COPY, s->createCopy ? BST_CHECKED : BST_UNCHECKED);
  // The replay test compares settings and response but not the target, so each opening has to
  // force one render before a preview may be played again.
  g_RoomSimLast.firstPreview = 1;
  if (s->target && s->target->pi_Type == PROJECT_VIP && (s->target->pi_Status & 0x4000000))
    ShowWindow(GetDlgItem(dialog, IDC_CREATE_COPY), SW_HIDE);
  return true;
}

// The range test of the values; shows the range message of the first value
// outside its range.
bool ValuesInRange(HWND dialog) {
  // Checks the room type values as well as the two edits. A value with control 0 has no field to
  // return to, so a room type file with lenght 3 gives the message for 5 to 100 and leaves the
  // focus where it is.
  const struct {
    LONG value, low, high;
    int control;
  } kChecks[] = {
      {g_RoomSim.db, -40, 20, IDC_REVERB_DB},       {g_RoomSim.orig, 0, 100, IDC_ORIGINAL},
      {g_RoomSim.diffusdamp, 0, 100, 0},            {g_RoomSim.highfreqdamp, 0, 100, 0},
      {g_RoomSim.lowfreqdamp, 0, 100, 0},           {g_RoomSim.lenght, 5, 100, 0},
      {g_RoomSim.frefl, 0, 100, 0},
  };
  for (const auto& c : kChecks)
    if (c.value < c.low || c.value > c.high) {
      char text[96];
      std::snprintf(text, sizeof text, "Please enter an integer between %ld and %ld.", static_cast<long>(c.low),
                    static_cast<long>(c.high));
      MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
      if (c.control) SetFocus(GetDlgItem(dialog, c.control));
      return false;
    }
  return true;
}

// Compares member by member, because the SHORT at the start leaves padding bytes that a memory
// comparison would include. A new setting has to be added here, or changing it would replay the
// old preview.
bool SameSettings(const RoomSimSettings& a, const RoomSimSettings& b) {
  return a.db == b.db && a.orig == b.orig && a.diffusdamp == b.diffusdamp && a.highfreqdamp == b.highfreqdamp &&
         a.lowfreqdamp == b.lowfreqdamp && a.lenght == b.lenght && a.frefl == b.frefl;
}

// Preview: the first seconds of the range rendered into "Preview" and
// played; played again without a new render when nothing changed since the
// last run.
void OnPreview(HWND dialog, DialogState* s) {
  if (!ValuesInRange(dialog)) {
    // After the message the fields go back to what the last run used, so the edits again show
    // numbers that were rendered.
    const RoomSimSettings& last = g_RoomSimLast.settings;
    g_RoomSim.diffusdamp = last.diffusdamp;
    g_RoomSim.highfreqdamp = last.highfreqdamp;
    g_RoomSim.lowfreqdamp = last.lowfreqdamp;
    g_RoomSim.db = last.db;
    g_RoomSim.orig = last.orig;
    ShowValues(dialog, s);
    return;
  }
  HWND list = GetDlgItem(dialog, IDC_RESPONSES);
  ProjektInfo* selected = ResponseFromList(dialog);
  ProjektInfo* preview = FindPreviewProject();
  // Replays without rendering when the preview project still exists and both settings and response
  // equal the recorded run. ApplyRoomSimulator keeps that record and clears the marker.
  if (!g_RoomSimLast.firstPreview && preview && SameSettings(g_RoomSim, g_RoomSimLast.settings) &&
      selected == g_RoomSimLast.response) {
    PlayPreviewProject(30);
    return;
  }
  const std::string name = ComboText(list, SendMessage(list, CB_GETCURSEL, 0, 0));
  // Covers an empty list, a placeholder entry and a name whose project is no longer open.
  if (name.empty() || NoResponseEntry(name) || !selected) {
    MessageBoxText(LoadResString(kTextNoResponse, "There is no impulseresponse sample selectet!"),
                   MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // While something plays this press stops it.
  PreviewEffectOnRange(s->target, 30, selected);
}

void OnOk(HWND dialog, DialogState* s) {
  // An out-of-range value keeps the dialog open. The test also ensures that g_LastOk only receives
  // values within range.
  if (!ValuesInRange(dialog)) return;
  s->createCopy = IsDlgButtonChecked(dialog, IDC_CREATE_COPY) == BST_CHECKED;
  HWND list = GetDlgItem(dialog, IDC_RESPONSES);
  const std::string name = ComboText(list, SendMessage(list, CB_GETCURSEL, 0, 0));
  if (name.empty() || NoResponseEntry(name)) {
    MessageBoxText(LoadResString(kTextNoResponse, "There is no impulseresponse sample selectet!"),
                   MB_OK | MB_ICONEXCLAMATION);
    // The dialog still closes with IDOK, but the null response makes RunRoomSimulatorEffect return
    // without touching the target.
    s->response = nullptr;
  } else {
    s->response = ResponseFromList(dialog);
  }
  g_LastOk = g_RoomSim;
  EndDialog(dialog, IDOK);
}

void EditChanged(HWND dialog, DialogState* s, int id) {
  // Only the faders follow typed text; the edit itself is not rewritten, which would disturb the
  // typing. Typing -5 passes through "-", read as 0 with the fader at 40, before -5 moves it to
  // 35. Out-of-range numbers are stored and reported at Preview or OK.
  if (s->updating) return;
  char text[32] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  const long v = std::strtol(text, nullptr, 10);
  if (id == IDC_REVERB_DB)
    g_RoomSim.db = static_cast<SHORT>(v);
  else
    g_RoomSim.orig = static_cast<LONG>(v);
  ShowFaders(s);
}

void FaderMoved(HWND dialog, DialogState* s, HWND bar) {
  // The sender is told by its window handle, and scroll messages from other controls are ignored.
  // Reverb position 55 becomes 15 dB, and ShowValues then writes it into the edit.
  const bool reverb = bar && bar == s->reverbFader.GetSafeHwnd();
  if (!reverb && !(bar && bar == s->originalFader.GetSafeHwnd())) return;
  const int pos = std::clamp((reverb ? s->reverbFader : s->originalFader).GetPos(), 0, reverb ? 60 : 100);
  if (reverb)
    g_RoomSim.db = static_cast<SHORT>(pos - 40);
  else
    g_RoomSim.orig = pos;
  ShowValues(dialog, s);
}

INT_PTR CALLBACK RoomSimulatorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, hence the tests
  // below.
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      // InitDialog gets lParam itself because s was read before the pointer was stored and is
      // still null in this call.
      return InitDialog(dialog, reinterpret_cast<DialogState*>(lParam)) ? TRUE : FALSE;
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_ROOM_TYPE:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            // The values must be loaded before they are shown. Both run for a changed selection
            // only, not for other notifications of the list such as opening it.
            LoadSelectedRoomType(dialog);
            ShowValues(dialog, s);
          }
          return TRUE;
        case IDC_REVERB_DB:
        case IDC_ORIGINAL:
          if (HIWORD(wParam) == EN_CHANGE) EditChanged(dialog, s, LOWORD(wParam));
          return TRUE;
        case IDC_PREVIEW: OnPreview(dialog, s); return TRUE;
        case IDOK: OnOk(dialog, s); return TRUE;
        case IDCANCEL:
          // The Escape that cancelled must not reach the window below.
          WaitForEscapeRelease(2000);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    case WM_HSCROLL:
      if (s) FaderMoved(dialog, s, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
      // Edits and lists in the skin's edit colours, the heading "Mix" in
      // its heading colours, everything else in the dialog's.
      return AnswerDialogColour(msg, wParam, lParam,
                                msg == WM_CTLCOLORSTATIC &&
                                    GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_MIX_HEADING);
    case WM_DRAWITEM:
      // The colour buttons draw themselves.
      return ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)) ? TRUE : FALSE;
    case WM_DESTROY:
      // The skinned controls go with their windows; the dialog is not the
      // owner's any more.
      if (s && s->owner.GetSafeHwnd()) s->owner.Detach();
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

std::string ReadRoomType(const std::string& path) {
  const char* f = path.c_str();
  // A missing key gives 100, the neutral setting, so an incomplete or absent file still yields
  // usable values. The reverb and original levels are not read, which keeps the user's mix when
  // the room type changes.
  g_RoomSim.diffusdamp = static_cast<LONG>(GetPrivateProfileInt("Reverb", "diffusdamp", 100, f));
  g_RoomSim.highfreqdamp = static_cast<LONG>(GetPrivateProfileInt("Reverb", "highfreqdamp", 100, f));
  g_RoomSim.lowfreqdamp = static_cast<LONG>(GetPrivateProfileInt("Reverb", "lowfreqdamp", 100, f));
  g_RoomSim.lenght = static_cast<LONG>(GetPrivateProfileInt("Reverb", "lenght", 100, f));
  g_RoomSim.frefl = static_cast<LONG>(GetPrivateProfileInt("Reverb", "frefl", 100, f));
  char response[256] = "";
  // The default "0" is the marker LoadSelectedRoomType tests for a file without a response entry.
  GetPrivateProfileString("Reverb", "ImpulseResponseFile", "0", response, sizeof response, f);
  return response;
}

ProjektInfo* RunRoomSimulatorDialog(ProjektInfo* target) {
  RegisterTemplate();
  DialogState s;
  s.target = target;
  // Taken before the dialog can load anything, so that the projects it opens can be told from the
  // user's own afterwards.
  for (ProjektInfo* p : WaveProjects()) s.before.insert(p);
  s.createCopy = EffectCreatesCopy(30) ? 1 : 0;
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_ROOM_SIMULATOR), GetMainFrameWindow(),
                                   RoomSimulatorProc, reinterpret_cast<LPARAM>(&s));
  const bool ok = r == IDOK;
  if (ok)
    SetEffectCreatesCopy(30, s.createCopy != 0);
  // On cancel nothing is kept, so a response loaded only for this dialog is closed below as well.
  ProjektInfo* keep = ok ? s.response : nullptr;
  // A preview still playing stops before its project closes.
  if (IsPlaying()) StopPlayback(0);
  // Removes the responses tried out and a preview made during this opening. The returned project
  // stays open after the effect, and a later opening can find it by name.
  for (ProjektInfo* p : WaveProjects())
    if (!s.before.count(p) && p != keep && p != target) CloseWaveProject(p);
  return keep;
}

// True only for one single-channel record with a two-channel response, whether interleaved or in
// two records. Without the expansion done by the caller, ApplyRoomSimulator would use just the
// first side of the response.
bool RoomOutputIsStereo(ProjektInfo* material, ProjektInfo* response) {
  if (!material || !response) return false;
  SampleInfo* m = FirstEntry<SampleInfo>(&material->pi_Channels);
  SampleInfo* r = FirstEntry<SampleInfo>(&response->pi_Channels);
  const bool mono = m && m->si_Channels == 1 && !NextEntry(m);
  const bool stereo = r && (r->si_Channels == 2 || NextEntry(r));
  return mono && stereo;
}

// Returns 1 when the effect was started on a range and 0 when the target is unsuitable, the dialog
// gave no response, or the preparation failed or was aborted.
int RunRoomSimulatorEffect(ProjektInfo* target) {
  if (!target || target->pi_Type == PROJECT_VIP || target->pi_Length <= 0) return 0;
  ProjektInfo* response = RunRoomSimulatorDialog(target);
  if (!response) return 0;
  LONG a = 0, b = 0;
  EffectRangeOf(target, &a, &b);
  // Playback or an abort during the dialog may have left the flag at 0, which would stop the run
  // at its first test.
  g_KeepRunning = 1;
  if (RoomOutputIsStereo(target, response)) {
    // A stereo room on mono material: the range goes into a new stereo
    // project, which the room fills on both sides; the mono project stays
    // as it was.
    ProjektInfo* stereo = nullptr;
    if (!ExpandMonoToStereo(target, a, b, 0, &stereo, nullptr) || !stereo) return 0;
    g_KeepRunning = 1;
    // The new project contains just the range a to b, so the effect covers it from 0 to its full
    // length.
    ApplyRoomSimulator(stereo, response, 0, stereo->pi_Length, 0);
    g_KeepRunning = 1;
    ++stereo->pi_Changes;
    stereo->pi_Edited = 1;
    if (!FindProjectDocument(stereo)) CreateProjectWindow(stereo);
    RedrawProject(stereo);
    return 1;
  }
  // Has to come before the effect, which overwrites the samples in place. Old and new range are
  // the same because the length does not change.
  AddUndoStep(target, a, b, a, b, UNDO_REPLACE, kUndoCodeRoomSimulator, 1);
  // An abort while the undo step was being made ends here, before any sample of the target is
  // altered.
  if (!g_KeepRunning.load()) return 0;
  ApplyRoomSimulator(target, response, a, b, 0);
  // Resets the flag so that an abort of this run does not carry over into the next operation. An
  // aborted run still counts as a change, since blocks written before the abort remain.
  g_KeepRunning = 1;
  ++target->pi_Changes;
  target->pi_Edited = 1;
  RedrawProject(target);
  return 1;
}
