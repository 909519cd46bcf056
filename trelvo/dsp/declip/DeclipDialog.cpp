/*
 * Runs the declipping command from its dialog to the status bar, and reads and writes its presets.
 * RunDeclipEffect shows the modal dialog, passes ApplyDeclip to RunRangeEffect for the chosen
 * range, then refreshes the display and shows the count. The dialog edits the program-wide
 * g_Declip directly, through TakeLevel for the typed level and LoadDeclipPreset for all four
 * settings, and WriteFields copies them back into the controls. DeclipDialogState carries only
 * what belongs to one showing: the project, the copy choice and whether the last preview is out of
 * date. Each command that uses the level calls TakeLevel first.
 */
#include "trelvo/dsp/declip/DeclipDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/RangeEffect.h"
#include "trelvo/dsp/declip/Declip.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// The effect's number, which names its "Create Copy" bit.
constexpr LONG kCreateCopyEffect = 10;
// Goes to RunRangeEffect, while kEffectDeclip goes to the preview calls; the two are separate
// numbers that happen to be equal.
constexpr LONG kUndoCodeDeclip = 10;
constexpr LONG kEffectDeclip = 10;
constexpr const char* kSection = "Declipping";
constexpr const char* kExt = "dcl";
// Pairs of description and pattern separated by bars, closed by a double bar.
constexpr const char* kFilter = "(*.dcl)|*.dcl|(*.*)|*.*||";
// Shared by the load and save file dialogs, and kept between showings of this dialog.
std::string s_presetFolder;

// Lives on the stack of RunDeclipDialog, which outlasts the modal dialog; the window holds a plain
// pointer to it.
struct DeclipDialogState {
  ProjektInfo* project;
  int createCopy;
  bool previewStale;
};

// Row 0 is the unsaved entry and the preset names follow, which is why the selection handler loads
// only for an index above 0.
void FillPresetList(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_DECLIP_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetUnsavedEntry));
  AddPresetNames(combo, kExt);
  // Setting the selection from code sends no CBN_SELCHANGE, so refilling the list loads no preset.
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// Builds the dialog in memory and registers it under IDD_DECLIP. Later calls do nothing, so
// RunDeclipDialog can call it each time.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    // Unlike push and label, edit and check leave out WS_VISIBLE: an item built with them stays
    // hidden unless it adds the style itself.
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    host::DialogResource r = host::MakeDialogResource(
        IDD_DECLIP, "Declipping", DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 236, 152);
    r.items.push_back({"COMBOBOX", "", IDC_DECLIP_PRESETS, 6, 4, 110, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&Load", IDC_DECLIP_PRESET_LOAD, 122, 3, 34, 14, push});
    r.items.push_back({"BUTTON", "&Save", IDC_DECLIP_PRESET_SAVE, 159, 3, 34, 14, push});
    r.items.push_back({"BUTTON", "Delete", IDC_DECLIP_PRESET_DELETE, 196, 3, 34, 14, push});
    r.items.push_back({"BUTTON", "", 844, 6, 24, 224, 48, BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"STATIC", "Clipping Definition", IDC_DECLIP_DEFINITION_CAPTION, 12, 30, 120, 9, label});
    r.items.push_back({"STATIC", "Level of clipped samples (dB):", 971, 12, 48, 110, 9, label});
    r.items.push_back({"EDIT", "", IDC_DECLIP_LEVEL, 126, 46, 40, 12, edit | WS_VISIBLE});
    // Kept in the dialog, hidden and disabled: nothing shows them.
    r.items.push_back({"EDIT", "", IDC_DECLIP_MIN_RUN, 170, 46, 20, 12, edit | WS_DISABLED});
    r.items.push_back({"EDIT", "", IDC_DECLIP_STEADY, 194, 46, 20, 12, edit | WS_DISABLED});
    r.items.push_back({"BUTTON", "Get level from height", 173, 126, 60, 80, 10, (push & ~WS_VISIBLE) | WS_DISABLED});
    r.items.push_back({"BUTTON", "", 850, 6, 76, 224, 48, BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"STATIC", "Declipping Mode", IDC_DECLIP_MODE_CAPTION, 12, 82, 120, 9, label});
    r.items.push_back({"BUTTON", "Adjust maximum level to 0 dB (recom. for 16 bit projects)", IDC_DECLIP_ADJUST, 12,
                       96, 210, 10, check | WS_DISABLED});
    r.items.push_back({"BUTTON", "Create Copy", IDC_DECLIP_COPY, 12, 108, 80, 10, check | WS_VISIBLE});
    r.items.push_back({"BUTTON", "", 972, 0, 0, 0, 0, BS_GROUPBOX});
    r.items.push_back({"BUTTON", "&Preview", IDC_DECLIP_PREVIEW, 6, 132, 50, 14, push});
    r.items.push_back({"BUTTON", "OK", IDOK, 66, 132, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Cancel", IDCANCEL, 122, 132, 50, 14, push});
    r.items.push_back({"BUTTON", "&Help", IDHELP, 178, 132, 50, 14, push | WS_DISABLED});
    host::RegisterDialog(nullptr, r);
  });
}

// Fills the hidden fields too, but the dialog never reads them back; apart from the level, these
// settings change here only through a preset.
void WriteFields(HWND dialog) {
  char text[32];
  FormatClipLevel(text, sizeof text, g_Declip.clipLevelDb);
  SetDlgItemText(dialog, IDC_DECLIP_LEVEL, text);
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(g_Declip.minClipRun));
  SetDlgItemText(dialog, IDC_DECLIP_MIN_RUN, text);
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(g_Declip.steadyCount));
  SetDlgItemText(dialog, IDC_DECLIP_STEADY, text);
  CheckDlgButton(dialog, IDC_DECLIP_ADJUST, (g_Declip.declipFlags & 1) ? BST_CHECKED : BST_UNCHECKED);
}

// The level box left: the value is taken and shown as the range's height.
void TakeLevel(HWND dialog, DeclipDialogState* d) {
  char text[64] = {};
  GetDlgItemText(dialog, IDC_DECLIP_LEVEL, text, sizeof text);
  const double typed = std::strtod(text, nullptr);
  const double db = ParseClipLevel(text);
  // Compared before the assignment below, while g_Declip still holds the level the last preview
  // was made with.
  if (db != g_Declip.clipLevelDb) d->previewStale = true;
  g_Declip.clipLevelDb = db;
  if (d->project) ShowClipLevelAsRange(d->project, db);
  // Rewrites the box only when the text was not usable as typed: 250 or "abc" turns into -0.1,
  // while -3 stays untouched.
  if (db != typed) WriteFields(dialog);
}

INT_PTR CALLBACK DeclipProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<DeclipDialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<DeclipDialogState*>(lParam);
      AppendEditModeToCaption(dialog, EDIT_DESTRUCTIVE, -1);
      // The declipper stops at its first check when this flag is 0, so a 0 left by an earlier
      // abort has to be cleared.
      g_KeepRunning = 1;
      d->previewStale = true;
      CheckDlgButton(dialog, IDC_DECLIP_COPY, d->createCopy ? BST_CHECKED : BST_UNCHECKED);
      // Hiding does not clear the box: IDOK still reads the check mark set above.
      if (d->project && (d->project->pi_Flags & 0x4000000u)) ShowWindow(GetDlgItem(dialog, IDC_DECLIP_COPY), SW_HIDE);
      FillPresetList(dialog);
      WriteFields(dialog);
      return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // For these messages lParam is the handle of the control about to be drawn; the id matters
      // only for the two caption texts.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      return AnswerDialogColour(
          msg, wParam, lParam,
          msg == WM_CTLCOLORSTATIC && (id == IDC_DECLIP_MODE_CAPTION || id == IDC_DECLIP_DEFINITION_CAPTION));
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Notifications can arrive before WM_INITDIALOG has stored the state pointer.
      if (!d) return FALSE;
      if (id == IDC_DECLIP_LEVEL && code == EN_KILLFOCUS) {
        TakeLevel(dialog, d);
        return TRUE;
      }
      if (id == IDC_DECLIP_PRESETS && code == CBN_SELCHANGE) {
        const LRESULT k = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
        const std::string name = SelectedPresetText(GetDlgItem(dialog, id));
        // Row 0 and blank names load nothing. A failed load leaves the settings, the fields and
        // the preview as they were.
        if (k > 0 && !name.empty() && name != " " && LoadDeclipPreset(PresetPath(name, kExt).c_str())) {
          d->previewStale = true;
          WriteFields(dialog);
        }
        return TRUE;
      }
      if (id == IDC_DECLIP_PRESET_LOAD) {
        const std::string path = AskPresetFile(dialog, false, kFilter, kExt, &s_presetFolder);
        if (!path.empty() && LoadDeclipPreset(path.c_str())) {
          d->previewStale = true;
          WriteFields(dialog);
        }
        return TRUE;
      }
      if (id == IDC_DECLIP_PRESET_SAVE) {
        // The level typed last is saved, even while its box keeps the focus.
        TakeLevel(dialog, d);
        const std::string path = AskPresetFile(dialog, true, kFilter, kExt, &s_presetFolder);
        if (path.empty()) return TRUE;
        if (!SaveDeclipPreset(path.c_str()))
          MessageBox(dialog, ("Cannot write " + path).c_str(), "Declipping", MB_OK | MB_ICONERROR);
        // Lists a newly saved preset and puts the selection back on row 0.
        FillPresetList(dialog);
        return TRUE;
      }
      if (id == IDC_DECLIP_PRESET_DELETE) {
        DeleteSelectedPreset(GetDlgItem(dialog, IDC_DECLIP_PRESETS), kExt);
        return TRUE;
      }
      if (id == IDC_DECLIP_PREVIEW) {
        // The level typed last counts, even while its box keeps the focus.
        TakeLevel(dialog, d);
        // Nothing has changed since the last rendering, so that result is played again instead of
        // being computed anew.
        if (!d->previewStale) {
          PlayPreviewProject(kEffectDeclip);
        } else {
          // A press that only stops what plays renders nothing: the next
          // one still renders.
          const bool stopsOnly = IsPlaying();
          PreviewEffectOnRange(d->project, kEffectDeclip, nullptr);
          if (!stopsOnly) d->previewStale = false;
        }
        return TRUE;
      }
      if (id == IDOK) {
        // Enter presses the default button without taking the focus from the level box, so
        // EN_KILLFOCUS may not have come yet.
        TakeLevel(dialog, d);
        d->createCopy = IsDlgButtonChecked(dialog, IDC_DECLIP_COPY) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Only the copy choice is dropped: a level or preset already taken stays in g_Declip, and
      // the range height set from it stays too.
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// Pane 2 is sized for its indicator: it grows to show the count whole.
void FitStatusPane(const char* text) {
  CMainFrame* frame = g_MainFrame;
  if (!frame || !frame->m_wndStatusBar.m_hWnd) return;
  HWND bar = frame->m_wndStatusBar.m_hWnd;
  HDC dc = GetDC(bar);
  if (!dc) return;
  HGDIOBJ old = nullptr;
  // The width is only right in the bar's own font. WM_GETFONT answers 0 when the bar uses the
  // system font, and the context then keeps its own.
  if (HFONT font = reinterpret_cast<HFONT>(SendMessage(bar, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  SIZE size{};
  const BOOL measured = GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  // The bar's font must not stay selected in a context that is given back.
  if (old) SelectObject(dc, old);
  ReleaseDC(bar, dc);
  if (!measured) return;
  UINT id = 0, style = 0;
  int width = 0;
  // SetPaneInfo sets id, style and width together, so the first two are read here to be passed on
  // unchanged.
  frame->m_wndStatusBar.GetPaneInfo(2, id, style, width);
  // Leaves 8 pixels of room and never shrinks the pane: a text 90 wide turns a pane of 80 into 98,
  // while a pane of 120 stays.
  if (size.cx + 8 > width) frame->m_wndStatusBar.SetPaneInfo(2, id, style, size.cx + 8);
}

}  // namespace

bool LoadDeclipPreset(const char* path) {
  if (!path) return false;
  // The profile calls answer with their defaults when the file is absent, so without this test a
  // wrong path would reset the settings and report success.
  const DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  auto number = [path](const char* key, INT fallback) {
    // GetPrivateProfileInt returns an unsigned value; the cast to INT brings negative entries back
    // before they are checked.
    return static_cast<LONG>(static_cast<INT>(GetPrivateProfileInt(kSection, key, fallback, path)));
  };
  char level[64] = "";
  GetPrivateProfileString(kSection, "dB", "-0.1", level, sizeof level, path);
  // A missing key and a bad value end differently: without "Samples" the limit is 3, with
  // "Samples=50" it is 2.
  g_Declip.minClipRun = ValidMinClipRun(number("Samples", 3));
  g_Declip.clipLevelDb = ParseClipLevel(level);
  g_Declip.steadyCount = ValidSteadyCount(number("Smooth", 1));
  g_Declip.declipFlags = static_cast<DWORD>(number("Flags", 1));
  return true;
}

bool SaveDeclipPreset(const char* path) {
  if (!path) return false;
  char level[32], samples[16], smooth[16], flags[16];
  FormatClipLevel(level, sizeof level, g_Declip.clipLevelDb);
  std::snprintf(samples, sizeof samples, "%ld", static_cast<long>(g_Declip.minClipRun));
  std::snprintf(smooth, sizeof smooth, "%ld", static_cast<long>(g_Declip.steadyCount));
  std::snprintf(flags, sizeof flags, "%ld", static_cast<long>(g_Declip.declipFlags));
  // The chain stops at the first failure, so keys before it may already be in the file. Other
  // entries of an existing file are kept.
  return WritePrivateProfileString(kSection, "Samples", samples, path) &&
         WritePrivateProfileString(kSection, "dB", level, path) &&
         WritePrivateProfileString(kSection, "Smooth", smooth, path) &&
         WritePrivateProfileString(kSection, "Flags", flags, path);
}

// %g keeps six significant digits: -0.1234567 becomes -0.123457, and that is the value a later
// read returns.
void FormatClipLevel(char* text, size_t size, double db) { std::snprintf(text, size, "%g", db); }

// Text after the number is ignored, so "-3 dB" gives -3; empty text gives -0.1.
double ParseClipLevel(const char* text) {
  if (!text) return -0.1;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod also accepts words such as "inf" and "nan", which are no usable level.
  if (end == text || !std::isfinite(v)) return -0.1;
  return ValidClipLevelDb(v);
}

void ShowClipLevelAsRange(ProjektInfo* project, double db) {
  if (!project) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return;
  // The height is in sample units of the first channel: -6 dB at full scale 32767 gives 16422, so
  // the range spans 16422 to -16422.
  const LONG height = static_cast<LONG>(std::pow(10.0, db / 20.0) * DeclipFullScale(first));
  RangeInfo r = project->pi_RangeInfo;
  r.ri_Top = height;
  r.ri_Bottom = -height;
  SetRange(project, &project->pi_RangeInfo, r, 0);
  PushRangeHistory(project);
}

int RunDeclipDialog(ProjektInfo* project) {
  RegisterTemplate();
  DeclipDialogState d{project, EffectCreatesCopy(kCreateCopyEffect) ? 1 : 0, true};
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_DECLIP), GetMainFrameWindow(),
                                   DeclipProc, reinterpret_cast<LPARAM>(&d));
  // Also covers the -1 that DialogBoxParam returns when the dialog cannot be created.
  if (r != IDOK) return 0;
  // Stored only after OK, so cancelling keeps the earlier choice for the next showing.
  SetEffectCreatesCopy(kCreateCopyEffect, d.createCopy != 0);
  return 1;
}

int RunDeclipEffect(ProjektInfo* project) {
  if (!project || project->pi_Type == PROJECT_VIP || project->pi_Length <= 0) return 0;
  if (!RunDeclipDialog(project)) return 0;
  LONG a = 0, b = 0;
  // Asked for after the dialog has closed, because the dialog writes to the project's range. The
  // bounds are needed again for the rebuild below.
  EffectRangeOf(project, &a, &b);
  // ApplyDeclip takes a length, hence e - s. A result of 0 repaired runs still counts as success,
  // since the gain pass may have changed the samples; only -1 fails.
  if (!RunRangeEffect(project, kUndoCodeDeclip, [project](LONG s, LONG e) { return ApplyDeclip(project, s, e - s) >= 0 ? 1 : 0; }))
    return 0;
  BuildProjectSubSubSamples(project, a, b - a, 1);
  RedrawProject(project, nullptr, false);
  RedrawVipsUsingProject(project, 0);
  char text[48];
  // The count was left in g_DeclipRun by ApplyDeclip and holds until the next run resets it.
  FormatClippingStatus(text, sizeof text, g_DeclipRun.clippingCount);
  // Widened before the text is set, so that a long count is not cut off.
  FitStatusPane(text);
  SetStatusPaneText(text, 2, 0);
  return 1;
}
