/*
 * Runs one dialog in two roles. Offline, RunDistortionEffect opens it, makes an undo step for the
 * range and applies the record to the samples; from the mixer, EditMixDistortion opens it on a
 * live block, which takes changes at once and gets its old values back on Cancel. The values live
 * in g_DistortionRecord, shared by faders, boxes, presets, curve and preview: a fader or box
 * changes the record first, then the shape table is built, then WriteLive copies the values to a
 * live block and the curve is drawn. DistDialog::live tells the roles apart.
 */
#include "trelvo/dsp/DistortionDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/AudioEffects/MasterFxSwitch.h"
#include "trelvo/dsp/EffectMeters.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr const char* kExt = "dis";
constexpr const char* kFilter = "Presets for Distortion-Parameter(*.dis)|*.dis|All Files (*.*)|*.*||";
constexpr const char* kSection = "Dynamics";
// The effect's number, which names its "Create Copy" bit.
constexpr LONG kCreateCopyEffect = 69;
constexpr LONG kUndoCodeDistortion = 69;

// Program-wide dialog state.
bool s_firstOpening = true;
// Set by an offline OK when the values differ from the last preset read; the next offline opening
// then keeps the record's values instead of reading the remembered preset again.
bool s_unsavedFlag = true;
// What the unsaved entry of the preset list brings back: the values of the last offline OK.
DynamicsSettings s_lastOffline = DynamicsDefaults();
// Level and threshold of the last preset read, kept by ReadDistortionPreset for the comparison on
// OK.
DynamicsSettings s_lastLoaded = DynamicsDefaults();
DynamicsSettings s_mixer = DynamicsDefaults();  // the live block's values at the opening
// The list place of the last preset chosen; 0 stands for no file of the preset folder.
LONG s_rememberedIndex = 0;
std::string s_loadFolder, s_saveFolder, s_otherPath;

// Lives on the opener's stack during the modal DialogBoxParam call; the dialog reaches it through
// DWLP_USER and hands createCopy back in it.
struct DistDialog {
  ProjektInfo* project;
  int createCopy;
  // True while code sets the controls, so that BoxLeft and Moved don't take its changes for the
  // user's.
  bool loading;
  // A mixer's distortion edited live: its block (else null), the edit
  // context and track number, and the track whose switch Bypass sets (null:
  // the master's).
  DynamicsBlock* live = nullptr;
  LONG context = EDIT_DESTRUCTIVE;
  LONG index = -1;
  SampleInfo* track = nullptr;
};

// The mixer's distortion switch of the edited block: -2 asks, 0 off, 1 on.
int LiveSwitch(DistDialog* d, int mode) {
  if (d->track) return SwitchTrackFx(d->project, d->track, MIXFX_DISTORTION, mode);
  return static_cast<int>(SwitchMasterFx(d->project, MIXFX_DISTORTION, mode, 0));
}

// Every change goes into the live block at once, so playback hears it.
void WriteLive(DistDialog* d) {
  if (!d || !d->live) return;
  CEffectLock lock;
  // The block's names differ from the record's: db_CurveKind holds the level and db_CurveParam the
  // threshold. Both, and the state prepared from them, change under one lock, so code taking that
  // lock can't meet a half-changed block.
  d->live->db_CurveKind = g_DistortionRecord.Distortion;
  d->live->db_CurveParam = g_DistortionRecord.DistDB;
  PrepareDynamicsState(d->live);
}

enum : UINT_PTR { kMeterTimer = 1 };

// A fader with its box. Entry 0 is the level and 1 the threshold; kTops and the index given to
// SetFader follow the same order.
struct Fader {
  int fader, box;
};
const Fader kFaders[2] = {{IDC_DIST_LEVEL_FADER, IDC_DIST_LEVEL}, {IDC_DIST_THRESHOLD_FADER, IDC_DIST_THRESHOLD}};
// Fader ranges: a record value is the position minus 100, so the level runs from -100 to 100 and
// the threshold from -100 to 0.
constexpr LONG kTops[2] = {200, 100};

// Builds the dialog template in memory and registers it once per process; both openers call this
// before DialogBoxParam asks for IDD_DISTORTION.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    const DWORD fader = TBS_VERT | TBS_NOTICKS | WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_DISTORTION, "Distortion",
                                                      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                                      350, 196);
    r.items.push_back({"BUTTON", "", IDC_DIST_GRAPH, 22, 8, 128, 128, BS_GROUPBOX});
    r.items.push_back({"STATIC", "Level %", 1004, 186, 8, 40, 9, label});
    r.items.push_back({"STATIC", "Threshold", 1005, 232, 8, 44, 9, label});
    r.items.push_back({TRACKBAR_CLASS, "", IDC_DIST_LEVEL_FADER, 192, 20, 20, 96, fader});
    r.items.push_back({TRACKBAR_CLASS, "", IDC_DIST_THRESHOLD_FADER, 240, 20, 20, 96, fader});
    r.items.push_back({"EDIT", "", IDC_DIST_LEVEL, 186, 120, 32, 12, edit});
    r.items.push_back({"EDIT", "", IDC_DIST_THRESHOLD, 234, 120, 32, 12, edit});
    r.items.push_back({"BUTTON", "Reset", IDC_DIST_RESET, 270, 120, 28, 12, push});
    r.items.push_back({"STATIC", "&Presets", -1, 8, 152, 30, 10, label});
    r.items.push_back({"COMBOBOX", "", IDC_DIST_PRESETS, 40, 150, 150, 80,
                       CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&Load", IDC_DIST_LOAD, 194, 150, 32, 14, push});
    r.items.push_back({"BUTTON", "&Save", IDC_DIST_SAVE, 230, 150, 32, 14, push});
    r.items.push_back({"BUTTON", "Delete", IDC_DIST_DELETE, 266, 150, 32, 14, push});
    r.items.push_back({"BUTTON", "Bypass", IDC_DIST_BYPASS, 8, 176, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Create Copy", IDC_DIST_COPY, 50, 176, 54, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Play / S&top", IDC_DIST_PLAY, 106, 174, 50, 14, push});
    r.items.push_back({"BUTTON", "&OK", IDOK, 160, 174, 44, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 206, 174, 44, 14, push});
    r.items.push_back({"BUTTON", "&Help", IDHELP, 252, 174, 44, 14, push | WS_DISABLED});
    // The In and Out meters stand beside this place; Reset clears their holds.
    r.items.push_back({"STATIC", "In", 802, 302, 4, 16, 9, label});
    r.items.push_back({"STATIC", "Out", 803, 324, 4, 18, 9, label});
    r.items.push_back({"STATIC", "", IDC_DIST_METERS, 312, 14, 13, 124, SS_LEFT});
    r.items.push_back({"BUTTON", "Reset", IDC_DIST_METER_RESET, 304, 150, 36, 14, push});
    host::RegisterDialog(nullptr, r);
  });
}

DynamicsSettings& Record() { return g_DistortionRecord; }

// Faders count from the bottom; trackbars from the top.
void SetFader(HWND dialog, int i, LONG position) {
  position = std::clamp<LONG>(position, 0, kTops[i]);
  SendDlgItemMessage(dialog, kFaders[i].fader, TBM_SETPOS, TRUE, kTops[i] - position);
}

void WriteBoxes(HWND dialog) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(Record().Distortion));
  SetDlgItemText(dialog, IDC_DIST_LEVEL, text);
  std::snprintf(text, sizeof text, "%d", static_cast<int>(Record().DistDB));
  SetDlgItemText(dialog, IDC_DIST_THRESHOLD, text);
}

void MoveFaders(HWND dialog) {
  SetFader(dialog, 0, Record().Distortion + 100);
  SetFader(dialog, 1, Record().DistDB + 100);
}

// The curve's square in client coordinates. It starts at the placeholder box but is 200 x 200
// pixels whatever the box's size, because DistortionCurvePoints counts on 2.5 pixels a dB over 80
// dB.
RECT GraphRect(HWND dialog) {
  RECT r{10, 10, 210, 210};
  if (HWND g = GetDlgItem(dialog, IDC_DIST_GRAPH)) {
    GetWindowRect(g, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  const LONG left = r.left, top = r.top - 3 < 0 ? 0 : r.top - 3;
  return RECT{left, top, left + 200, top + 200};
}

void DrawCurve(HWND dialog) {
  DynamicsSettings& s = Record();
  // Reset frees the table, and at level 0 the curve needs none. A table that exists is drawn as it
  // is, without a comparison with the values.
  if (s.Distortion != 0 && !s.ShapeTable) BuildDistortionTable(&s);
  HDC dc = GetDC(dialog);
  if (!dc) return;
  const RECT sq = GraphRect(dialog);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &sq, black);
  DeleteObject(black);
  HPEN grid = CreatePen(PS_SOLID, 1, RGB(0, 128, 0)), red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, grid);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (int i = 0; i < 5; ++i) {
    const LONG y = sq.top + i * 50, x = sq.right - i * 50;
    MoveToEx(dc, sq.left, y, nullptr);
    LineTo(dc, sq.right, y);
    MoveToEx(dc, x, sq.top, nullptr);
    LineTo(dc, x, sq.bottom);
    char text[8];
    std::snprintf(text, sizeof text, "%3d", -20 * i);
    TextOut(dc, sq.left - 24, y - 6, text, static_cast<int>(std::string(text).size()));
    TextOut(dc, x - 8, sq.bottom + 2, text, static_cast<int>(std::string(text).size()));
  }
  // The diagonal stands for a signal left unchanged, for comparison with the red curve.
  MoveToEx(dc, sq.left, sq.bottom, nullptr);
  LineTo(dc, sq.right, sq.top);
  POINT points[201];
  const int n = DistortionCurvePoints(s, sq.left, sq.top, points);
  SelectObject(dc, red);
  Polyline(dc, points, n);
  // The old font and pen go back in before the pens are deleted, since a pen still selected into a
  // device context must not be deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(grid);
  DeleteObject(red);
  ReleaseDC(dialog, dc);
}

// The In and Out meters at the place 2417: In at its left edge - 1, Out at + 35.
void LayoutMeters(HWND dialog) {
  RECT r{0, 0, 0, 0};
  if (HWND c = GetDlgItem(dialog, IDC_DIST_METERS)) {
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  Record().InMeter = {r.left - 1, r.bottom, -100.0f, 10, 200};
  Record().OutMeter = {r.left + 35, r.bottom, -100.0f, 10, 200};
}

void DrawEmptyMeters(HWND dialog) {
  DrawLevelMeter(dialog, &Record().InMeter, -100.0f, 1, 0);
  DrawLevelMeter(dialog, &Record().OutMeter, -100.0f, 1, 0);
  DrawLevelMeterScale(dialog, &Record().InMeter);
}

void ResetMeters(HWND dialog) {
  Record().InMeter.hold = -100.0f;
  DrawLevelMeter(dialog, &Record().InMeter, -90.0f, 1, 0);
  Record().OutMeter.hold = -100.0f;
  DrawLevelMeter(dialog, &Record().OutMeter, -100.0f, 1, 0);
}

// What the preview handed over since the last tick.
void DrawMeters(HWND dialog) {
  TakenLevels taken{};
  if (TakeEffectLevels(&g_DistortionLevels, &taken))
    DrawTakenLevels(dialog, &Record().InMeter, &Record().OutMeter, nullptr, taken);
}

// Old levels are cleared before the record points to them, so the first tick can't show those of
// an earlier run. For a live block the bit of value 2 in db_MeterFlags and the global flag are
// switched as well; the block's other bits stay.
void MetersOn(DistDialog* d, bool on) {
  ResetEffectLevels(&g_DistortionLevels);
  Record().Levels = on ? &g_DistortionLevels : nullptr;
  if (d && d->live) {
    if (on)
      d->live->db_MeterFlags |= 2;
    else
      d->live->db_MeterFlags &= ~static_cast<DWORD>(2);
    g_DistortionMetersOn = on ? 1 : 0;
  }
}

// The way out for both OK and Cancel. The timer and the offline playback stop before the level
// pointer is taken from the record, and the dialog ends last.
void Close(HWND dialog, DistDialog* d, INT_PTR result) {
  KillTimer(dialog, kMeterTimer);
  // The offline dialog stops what plays, its preview among it; the mixer's
  // playback goes on.
  if (!d->live) StopAndCloseAudioOut(0);
  MetersOn(d, false);
  EndDialog(dialog, result);
}

void Repaint(HWND dialog) {
  InvalidateRect(dialog, nullptr, TRUE);
  UpdateWindow(dialog);
}

// The last step of a fader or box change. The table is built first, since DrawCurve would
// otherwise draw from the old one.
void ShapeChanged(HWND dialog) {
  BuildDistortionTable(&Record());
  WriteLive(reinterpret_cast<DistDialog*>(GetWindowLongPtr(dialog, DWLP_USER)));
  DrawCurve(dialog);
}

// Fills the list in a fixed order: in the mixer its own entry, then the unsaved entry, then the
// preset names. Place 0 is therefore never a file, which the tests for index > 0 and sel >= 1
// depend on.
void FillPresets(HWND dialog, DistDialog* d) {
  HWND combo = GetDlgItem(dialog, IDC_DIST_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (d->live) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetMixerEntry));
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetUnsavedEntry));
  AddPresetNames(combo, kExt);
  const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  if (d->live) {
    // The mixer's values are shown as they are.
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), FALSE);
    return;
  }
  if (s_unsavedFlag) {
    SendMessage(combo, CB_SETCURSEL, 0, 0);
  } else {
    // Presets may have been deleted since, so the remembered place is limited to the list; the
    // unsaved entry makes the count at least 1.
    const LONG index = std::clamp<LONG>(s_rememberedIndex, 0, static_cast<LONG>(count) - 1);
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const std::string name = SelectedPresetText(combo);
    if (index > 0) ReadDistortionPreset(PresetPath(name, kExt).c_str(), &Record());
  }
  s_unsavedFlag = false;
  const LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), count > 0 && sel >= 1);
  (void)d;
}

void AfterLoad(HWND dialog) {
  BuildDistortionTable(&Record());
  WriteLive(reinterpret_cast<DistDialog*>(GetWindowLongPtr(dialog, DWLP_USER)));
  MoveFaders(dialog);
  WriteBoxes(dialog);
  Repaint(dialog);
}

// Entries are told apart by their text, not their place, because the mixer's list has one more at
// the front. The mixer and unsaved entries give remembered values; the others are read from their
// files.
void PresetChosen(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_DIST_PRESETS);
  const LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
  const std::string name = SelectedPresetText(combo);
  if (index == CB_ERR || name == " ") return;
  s_rememberedIndex = static_cast<LONG>(index);
  if (name == kPresetMixerEntry) {
    Record().Distortion = s_mixer.Distortion;
    Record().DistDB = s_mixer.DistDB;
    EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), FALSE);
  } else if (name == kPresetOtherFolderEntry) {
    // The entry's text holds no path; SelectFileEntry left it in s_otherPath.
    ReadDistortionPreset(s_otherPath.c_str(), &Record());
    EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), FALSE);
    s_rememberedIndex = 0;
  } else if (name == kPresetUnsavedEntry) {
    Record().Distortion = s_lastOffline.Distortion;
    Record().DistDB = s_lastOffline.DistDB;
    EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), FALSE);
    s_rememberedIndex = 0;
  } else {
    ReadDistortionPreset(PresetPath(name, kExt).c_str(), &Record());
    EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), TRUE);
  }
  AfterLoad(dialog);
}

// A file chosen by Load or Save: the other-folder entry, or the file's entry.
void SelectFileEntry(HWND dialog, const std::string& path) {
  HWND combo = GetDlgItem(dialog, IDC_DIST_PRESETS);
  if (!InPresetFolder(path)) {
    if (SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                    reinterpret_cast<LPARAM>(kPresetOtherFolderEntry)) == CB_ERR)
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetOtherFolderEntry));
    SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kPresetOtherFolderEntry));
    EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), FALSE);
    s_otherPath = path;
    s_rememberedIndex = 0;
    return;
  }
  const std::string name = PresetNameOf(path);
  LRESULT i = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  if (i == CB_ERR) i = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // Selecting by message sends no CBN_SELCHANGE, so PresetChosen does not run: Load reads the file
  // itself, and Save does not lose the values it is about to write.
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  s_rememberedIndex = static_cast<LONG>(i);
  EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), TRUE);
}

void BoxLeft(HWND dialog, DistDialog* d, int id) {
  if (d->loading || (id != IDC_DIST_LEVEL && id != IDC_DIST_THRESHOLD)) return;
  char text[16] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  // Text without a leading number counts as 0. Typing 150 as the level gives 100 and rewrites the
  // box; the threshold stops at 0.
  const long v = std::atol(text);
  const bool level = id == IDC_DIST_LEVEL;
  const long limited = std::clamp<long>(v, -100, level ? 100 : 0);
  (level ? Record().Distortion : Record().DistDB) = limited;
  d->loading = true;
  SetFader(dialog, level ? 0 : 1, limited + 100);
  if (limited != v) {
    WriteBoxes(dialog);
    Repaint(dialog);
  }
  d->loading = false;
  ShapeChanged(dialog);
}

void Moved(HWND dialog, DistDialog* d, HWND bar) {
  if (d->loading || !bar) return;
  const int id = GetDlgCtrlID(bar);
  for (int i = 0; i < 2; ++i) {
    if (kFaders[i].fader != id) continue;
    // The trackbar counts from the top: a level fader at 50 gives p = 200 - 50 = 150, which makes
    // the level 50.
    const LONG p = kTops[i] - static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
    (i == 0 ? Record().Distortion : Record().DistDB) = p - 100;
    d->loading = true;
    WriteBoxes(dialog);
    d->loading = false;
    ShapeChanged(dialog);
  }
}

INT_PTR CALLBACK DistProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; messages can come earlier, hence the tests of
  // d below.
  auto* d = reinterpret_cast<DistDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<DistDialog*>(lParam);
      DynamicsSettings& s = Record();
      s.Attack = s.Release = 0.2f;
      s.Type = DistortionOnly;
      if (s_firstOpening) {
        s_lastOffline = DynamicsDefaults();
        // A live block's values, put into the record by the opener, stay.
        if (!d->live) {
          // The table pointer is carried over the reset to the defaults; otherwise the table it
          // points to could no longer be freed.
          SHORT* table = s.ShapeTable;
          s = DynamicsDefaults();
          s.ShapeTable = table;
          s.Attack = s.Release = 0.2f;
          s.Type = DistortionOnly;
        }
        s_firstOpening = false;
      }
      BuildDistortionTable(&s);
      s.Gain = 0.0f;
      AppendEditModeToCaption(dialog, d->context, d->index);
      for (int i = 0; i < 2; ++i)
        SendDlgItemMessage(dialog, kFaders[i].fader, TBM_SETRANGE, TRUE, MAKELPARAM(0, kTops[i]));
      CheckDlgButton(dialog, IDC_DIST_COPY, d->createCopy ? BST_CHECKED : BST_UNCHECKED);
      if (d->live) {
        // Bypass shows the mixer's switch; a copy has no meaning here.
        CheckDlgButton(dialog, IDC_DIST_BYPASS, LiveSwitch(d, -2) == 1 ? BST_UNCHECKED : BST_CHECKED);
        EnableWindow(GetDlgItem(dialog, IDC_DIST_COPY), FALSE);
      } else {
        CheckDlgButton(dialog, IDC_DIST_BYPASS, s.Bypass ? BST_CHECKED : BST_UNCHECKED);
      }
      if (d->project && (d->project->pi_Flags & (1u << 26))) ShowWindow(GetDlgItem(dialog, IDC_DIST_COPY), SW_HIDE);
      LayoutMeters(dialog);
      MetersOn(d, true);
      SetTimer(dialog, kMeterTimer, 40, nullptr);
      d->loading = true;
      FillPresets(dialog, d);
      MoveFaders(dialog);
      WriteBoxes(dialog);
      d->loading = false;
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // This pair marks the window as painted; without it WM_PAINT would come again and again. The
      // curve follows through GetDC, which is not clipped to the update region, so it is drawn
      // whole even when only a part was invalid.
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      if (d) {
        DrawCurve(dialog);
        DrawEmptyMeters(dialog);
      }
      return TRUE;
    }
    case WM_TIMER:
      if (d && wParam == kMeterTimer) DrawMeters(dialog);
      return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (d) Moved(dialog, d, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      return AnswerDialogColour(msg, wParam, lParam, msg == WM_CTLCOLORSTATIC && (id == 1004 || id == 1005));
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_KILLFOCUS) {
        BoxLeft(dialog, d, id);
        return TRUE;
      }
      if (id == IDC_DIST_PRESETS) {
        if (code == CBN_SELCHANGE) PresetChosen(dialog);
        return TRUE;
      }
      // Enter and Esc send IDOK and IDCANCEL with code 0, which equals BN_CLICKED, so these keys
      // pass here like clicks.
      if (code != BN_CLICKED) return FALSE;
      DynamicsSettings& s = Record();
      switch (id) {
        case IDOK:
          // Enter leaves the focus in the box, so no EN_KILLFOCUS has come and the typed value is
          // read now. BoxLeft ignores the ids of other controls.
          BoxLeft(dialog, d, GetDlgCtrlID(GetFocus()));
          // A live OK leaves the values remembered for the offline dialog alone; EditMixDistortion
          // puts the record's values into the block.
          if (d->live) {
            Close(dialog, d, IDOK);
            return TRUE;
          }
          d->createCopy = IsDlgButtonChecked(dialog, IDC_DIST_COPY) == BST_CHECKED;
          // Last preset 40 and -20, record 45 and -20: the flag is set, and the next offline
          // opening shows the unsaved entry.
          s_unsavedFlag = s.Distortion != s_lastLoaded.Distortion || s.DistDB != s_lastLoaded.DistDB;
          {
            // The remembered copy keeps its own table pointer; with the record's it would point to
            // a table that is freed or built anew through the record.
            SHORT* table = s_lastOffline.ShapeTable;
            s_lastOffline = s;
            s_lastOffline.ShapeTable = table;
          }
          Close(dialog, d, IDOK);
          return TRUE;
        case IDCANCEL:
          if (!d->live) FreeDistortionTable(&s);
          Close(dialog, d, IDCANCEL);
          return TRUE;
        case IDC_DIST_RESET:
          s.Distortion = 0;
          s.DistDB = 0;
          s.Gain = 0;
          FreeDistortionTable(&s);
          WriteLive(d);
          d->loading = true;
          MoveFaders(dialog);
          WriteBoxes(dialog);
          d->loading = false;
          Repaint(dialog);
          return TRUE;
        case IDC_DIST_BYPASS:
          // Bypass ticked means the mixer's switch is off, so the two values are reversed.
          if (d->live)
            LiveSwitch(d, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 0 : 1);
          else
            s.Bypass = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
          ResetMeters(dialog);
          return TRUE;
        case IDC_DIST_METER_RESET:
          ResetMeters(dialog);
          return TRUE;
        case IDC_DIST_PLAY:
          // The mixer's playback is the transport.
          if (d->live) {
            if (d->project) MySpace(d->project, 0);
            return TRUE;
          }
          // A second press stops what plays; else preview 9 of the project.
          if (PrepareEffectPreview(d->project, PREVIEW_DISTORTION) == 1) {
            RegisterDynamicsPreviews();
            s.Restart = 1;
            StartEffectPreview(d->project, dialog, PREVIEW_DISTORTION, -1);
          }
          return TRUE;
        case IDC_DIST_LOAD: {
          const std::string path = AskPresetFile(dialog, false, kFilter, kExt, &s_loadFolder);
          if (path.empty()) return TRUE;
          SelectFileEntry(dialog, path);
          ReadDistortionPreset(path.c_str(), &s);
          AfterLoad(dialog);
          return TRUE;
        }
        case IDC_DIST_SAVE: {
          const std::string path = AskPresetFile(dialog, true, kFilter, kExt, &s_saveFolder);
          if (path.empty()) return TRUE;
          SelectFileEntry(dialog, path);
          WriteDistortionPreset(path.c_str(), s);
          return TRUE;
        }
        case IDC_DIST_DELETE: {
          HWND combo = GetDlgItem(dialog, IDC_DIST_PRESETS);
          if (DeleteSelectedPreset(combo, kExt)) {
            EnableWindow(GetDlgItem(dialog, IDC_DIST_DELETE), SendMessage(combo, CB_GETCOUNT, 0, 0) > 1);
            // The entry selected after the deletion takes effect as if the user had chosen it.
            PresetChosen(dialog);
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

}  // namespace

// Walks 200 columns from -80 dB at the left to -0.4 dB, looks the input's linear value up in the
// table and turns the entry back into dB. Returns the number of points, at most 201, for which p
// must have room; a level of 0 or a missing table gives the two ends of the diagonal.
int DistortionCurvePoints(const DynamicsSettings& s, LONG left, LONG top, POINT* p) {
  const LONG bottom = top + 200;
  if (s.Distortion == 0 || !s.ShapeTable) {
    p[0] = POINT{left, bottom};
    p[1] = POINT{left + 200, top};
    return 2;
  }
  int n = 0;
  p[n++] = POINT{left, bottom};
  for (int k = 200; k >= 1; --k) {
    // At k = 50 the input is -20 dB, index 3276. An entry of 16384 there is -6.02 dB, so the point
    // lies 150 pixels from the left and 15 below the top.
    const double input = -0.4 * k;
    LONG index = static_cast<LONG>(32768.0 * std::pow(10.0, input / 20.0));
    index = std::clamp<LONG>(index, 0, kShapeTableEntries - 1);
    const double entry = s.ShapeTable[index];
    // Entries of 0 or less have no logarithm and go to the bottom line. The largest SHORT, 32767,
    // is just under 0 dB, so the curve can't leave the square at the top.
    double output = entry > 0 ? 20.0 * std::log10(entry / 32768.0) : -80.0;
    if (output < -80.0) output = -80.0;
    p[n++] = POINT{left + 200 - k, static_cast<LONG>(top - 2.5 * output)};
  }
  return n;
}

bool WriteDistortionPreset(const char* path, const DynamicsSettings& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(s.Distortion));
  bool ok = WritePrivateProfileString(kSection, "Distortion", text, path) != 0;
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(s.DistDB));
  // The write stands before "&& ok" so that the threshold is written even when the level failed.
  ok = WritePrivateProfileString(kSection, "DistDB", text, path) != 0 && ok;
  return ok;
}

// Missing keys or a missing file are no error: they give level 0 and threshold -20. The shape
// table is not touched here.
void ReadDistortionPreset(const char* path, DynamicsSettings* s) {
  if (!s) return;
  GetPrivateProfileInt(kSection, "Type", 1, path);  // read and ignored
  s->Type = DistortionOnly;
  // GetPrivateProfileInt returns an unsigned number; the cast brings a stored negative level back.
  s->Distortion = static_cast<LONG>(GetPrivateProfileInt(kSection, "Distortion", 0, path));
  s->DistDB = static_cast<LONG>(GetPrivateProfileInt(kSection, "DistDB", -20, path));
  s_lastLoaded.Distortion = s->Distortion;
  s_lastLoaded.DistDB = s->DistDB;
}

int EditMixDistortion(HWND owner, ProjektInfo* project, DynamicsBlock* block, LONG context, LONG index,
                      SampleInfo* track) {
  if (!block) return 0;
  RegisterTemplate();
  // Copies for Cancel, because WriteLive changes the block while the dialog is still open.
  const LONG kind = block->db_CurveKind, level = block->db_CurveParam;
  g_DistortionRecord.Distortion = kind;
  g_DistortionRecord.DistDB = level;
  s_mixer.Distortion = kind;
  s_mixer.DistDB = level;
  int ok = 0;
  if (project) {
    DistDialog d{project, 0, false, block, context, index, track};
    ok = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_DISTORTION), owner ? owner : GetMainFrameWindow(),
                        DistProc, reinterpret_cast<LPARAM>(&d)) == IDOK;
  }
  {
    CEffectLock lock;
    block->db_CurveKind = ok ? g_DistortionRecord.Distortion : kind;
    block->db_CurveParam = ok ? g_DistortionRecord.DistDB : level;
    PrepareDynamicsState(block);
  }
  return ok;
}

int RunDistortionDialog(ProjektInfo* project) {
  RegisterTemplate();
  DistDialog d{project, EffectCreatesCopy(kCreateCopyEffect) ? 1 : 0, false, nullptr, EDIT_DESTRUCTIVE, -1, nullptr};
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_DISTORTION), GetMainFrameWindow(),
                                   DistProc, reinterpret_cast<LPARAM>(&d));
  // A dialog that could not be created does not return IDOK either and counts as Cancel.
  if (r != IDOK) return 0;
  SetEffectCreatesCopy(kCreateCopyEffect, d.createCopy != 0);
  g_DistortionRecord.Restart = 1;
  // Bypass is for listening in the dialog; left set, it would go along into the run over the
  // samples.
  g_DistortionRecord.Bypass = 0;
  return 1;
}

int RunDistortionEffect(ProjektInfo* project) {
  if (!project || project->pi_Type == PROJECT_VIP || project->pi_Length <= 0) return 0;
  if (!RunDistortionDialog(project)) return 0;
  // The range's ends may be stored in either order and are limited to the project: 5000 and 2000
  // in a project of 4000 give 2000 to 4000. An empty range means the whole project.
  LONG a = std::max<LONG>(0, std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right));
  LONG b = std::min(std::max(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right), project->pi_Length);
  if (a >= b) {
    a = 0;
    b = project->pi_Length;
  }
  g_KeepRunning = 1;
  // Made before the samples change, as undoing needs their old values.
  AddUndoStep(project, a, b, a, b, UNDO_REPLACE, kUndoCodeDistortion, 1);
  // When the user stopped during the undo step, the samples are still untouched and stay so.
  if (!g_KeepRunning.load()) return 0;
  const int done = ApplyDistortion(project, &g_DistortionRecord, a, b - a, a, 0);
  if (done) {
    ++project->pi_Changes;
    project->pi_Edited = 1;
  }
  // A stop during the run is cleared, so that the next operation doesn't find it still set.
  g_KeepRunning = 1;
  return done;
}
