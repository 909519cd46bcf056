/*
 * Runs two settings pages as modal dialogs, one for the two draw modes and one for the display
 * colours with their preset files. Each page registers its template, copies the settings into a
 * local record and hands that record to its dialog procedure. Draw mode edits stay in the record
 * until OK, while colour edits reach the program at once and are taken back on Cancel. A click on
 * another page's button closes the page as OK does and then posts that page's command to the main
 * window. Tables drive both the layout and the handling of the controls.
 */
#include "trelvo/arrange/DrawModeSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/FileDialogs.h"
#include "host/user/Messages.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ColourDialog.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/WindowPlacement.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// Both pages here load and save their placement under this one name, so a switch between them
// keeps the window where the user left it.
constexpr const char* kPlacementName = "System";
constexpr UINT IDS_DELETE_PRESET_QUESTION = 21437;
constexpr UINT IDS_LOAD_COLOR_PROFILE = 20008;
constexpr UINT IDS_COLOR_PROFILE_FILTER = 20009;
constexpr UINT IDS_SAVE_COLOR_PROFILE = 20010;

// --- the settings pages -----------------------------------------------------

struct PageButton {
  int id;
  const char* label;
  UINT command;
  bool hidden;
};
constexpr PageButton kPages[] = {
    {IDC_PAGE_PLAYBACK, "Playback Devices", 33816, false}, {IDC_PAGE_RECORDING, "Recording Devices", 33879, false},
    {IDC_PAGE_OPTIONS, "Options", 33880, false},           {IDC_PAGE_FOLDERS, "Directories\nSkins", 32808, false},
    {IDC_PAGE_MIDI, "MIDI", 33521, true},                  {IDC_PAGE_DRAWMODE, "Drawmode", 32948, false},
    {IDC_PAGE_COLORS, "Colors", 33815, false},
};

void AddPageButtons(host::DialogResource& d) {
  // Buttons are 22 dialog units high on a pitch of 26, so the visible ones start at 6, 32, 58 and
  // so on; a hidden page leaves no gap, because y moves on after the skip.
  short y = 6;
  for (const PageButton& p : kPages) {
    if (p.hidden) continue;
    d.items.push_back({"BUTTON", p.label, p.id, 2, y, 64, 22, BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_MULTILINE | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + 26);
  }
}

void CheckOwnPage(HWND dialog, int own) {
  for (const PageButton& p : kPages)
    if (GetDlgItem(dialog, p.id)) CheckDlgButton(dialog, p.id, p.id == own ? BST_CHECKED : BST_UNCHECKED);
}

// A page button: the command of another page, 0 for the own page (it only
// stays checked) or for other controls.
UINT PageCommand(HWND dialog, int id, int own) {
  for (const PageButton& p : kPages)
    if (p.id == id) {
      if (id == own) {
        // The button is an auto check box, so the click has just cleared it; setting the check
        // again keeps the current page shown as pressed.
        CheckDlgButton(dialog, own, BST_CHECKED);
        return 0;
      }
      return p.command;
    }
  return 0;
}

// Posted, not sent: the command waits in the main window's queue, so the next page does not open
// inside the call of this one. A command of 0, as after a plain OK or Cancel, does nothing.
void PostPageRequest(UINT command) {
  if (!command) return;
  if (HWND main = GetMainFrameWindow()) PostMessage(main, WM_COMMAND, command, 0);
}

// --- draw modes ------------------------------------------------------------

struct ModeBox {
  int id;
  DWORD bit;
  const char* label;
  // True when the stored bit means off: the box is then checked while the bit is clear.
  bool inverted;
};
constexpr ModeBox kBoxes[] = {
    {1201, 0x1, "Draw Samples", false},
    {1202, 0x2, "Object Name", false},
    {1203, 0x4, "Project Name", false},
    {1204, 0x8, "Group Number", false},
    {1205, 0x10, "Background", false},
    {1206, 0x20, "Halve", false},
    {1207, 0x40, "Buttons/Slider", false},
    {1208, 0x200, "Peak Meters", false},
    {1209, 0x400, "Change Mouse Cursors", false},
    {1210, 0x800, "2nd click for object movement (protection against unintentional movement)", false},
    {1211, 0x1000, "Show Border", false},
    {1212, 0x2000, "Separate Stereo", false},
    {1213, 0x20000, "Object Lock Button", false},
    {1214, 0x40000, "Move Thresh.", false},
    {1215, 0x80000, "Large Object Handles", false},
    {1216, 0x800000, "Scale with Fades/Curves", true},
    {1217, 0x4000000, "Highlight Crossfades", false},
    {1218, 0x20000000, "Lock VIP size against ZoomOut", false},
    {1219, 0x40000000, "Arrangement Text", true},
    {1220, 0x80000000, "Draw while Move", true},
    {1221, 0x4000, "Object Properties", true},
    {1222, 0x8000, "VIP Border Scroll.", true},
};
// The hidden controls (0x80 "Display Vertically", 0x8000000 "Handle for
// OffsetRatio", second-word bit 0x1 "Audio Marker") are not shown; their
// bits pass through the dialog unchanged like 0x100 and 0x10000.
constexpr int IDC_DRAW_ENVELOPE = 1223;
// The waveform style is one choice spread over three bits, with none set for "Standard". StoreMode
// clears the whole group before it sets the chosen bit, so an old style does not remain beside the
// new one.
constexpr DWORD kStyleBits = 0x200000 | 0x100000 | 0x1000000;
constexpr DWORD kColourBits = 0x400000 | 0x2000000;  // "Comparisonics colors" (0x10000000) is kept as it is
struct Radio {
  int id;
  DWORD bits;
  const char* label;
};
constexpr Radio kStyles[] = {{1230, 0, "Standard"},
                             {1231, 0x200000, "Envelope only"},
                             {1232, 0x100000, "Transparent"},
                             {1233, 0x1000000, "Interleaved"}};
constexpr Radio kColours[] = {{1240, 0, "Default color settings"},
                              {1241, 0x400000, "Red/Blue alternation"},
                              {1243, 0x2000000, "Group colors"}};

// Working copy of both draw modes while the dialog is open; index 0 is "Drawmode 1" and index 1
// "Drawmode 2". EditDrawModes fills it and writes it back to g_Settings after OK alone, so Cancel
// has nothing to undo.
struct DrawModeDialog {
  ProjektInfo* project;
  DWORD words[2];
  DWORD second[2];
  LONG thresholds[2];
  LONG shown;   // 0 or 1
  LONG active;  // 0, 1 or -1 without project
  // Command of the page to open next, or 0 when the dialog was closed with OK or Cancel.
  UINT page;
};

void RegisterDrawModeTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD v = WS_VISIBLE, b = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_DRAW_MODE, "Draw Mode / Properties in Virtual Projects",
                                                      host::kModalDialogStyle, 420, 250);
    AddPageButtons(d);
    d.items.push_back({"STATIC", "Drawmode", 1180, 68, 6, 80, 10, SS_LEFT | v});
    d.items.push_back({"LISTBOX", "", IDC_DRAWMODE_LIST, 68, 18, 80, 26, LBS_NOTIFY | WS_BORDER | b});
    d.items.push_back({"BUTTON", "activate this drawmode (use Tab to switch drawmodes in program)", IDC_DRAWMODE_ACTIVATE,
                       156, 18, 258, 10, BS_AUTOCHECKBOX | b});
    d.items.push_back({"STATIC", "Options", 1181, 68, 50, 80, 10, SS_LEFT | v});
    // Two columns of check boxes; the one with the long label gets a row
    // of its own across both, below the others.
    short placed = 0;
    for (const ModeBox& box : kBoxes) {
      if (box.id == 1210) continue;
      const short col = static_cast<short>(placed % 2), row = static_cast<short>(placed / 2);
      d.items.push_back({"BUTTON", box.label, box.id, static_cast<short>(68 + col * 174),
                         static_cast<short>(62 + row * 11), 170, 10, BS_AUTOCHECKBOX | b});
      ++placed;
    }
    // Rounded up so that a half-filled last row counts. With 21 boxes in two columns this gives 11
    // rows; the long box then sits at 62 + 11 * 11 = 183, the controls below start from y = 196
    // and the dialog is 260 high.
    const short rows = static_cast<short>((placed + 1) / 2);
    for (const ModeBox& box : kBoxes)
      if (box.id == 1210)
        d.items.push_back({"BUTTON", box.label, box.id, 68, static_cast<short>(62 + rows * 11), 344, 10,
                           BS_AUTOCHECKBOX | b});
    const short y = static_cast<short>(62 + (rows + 1) * 11 + 2);
    d.items.push_back({"BUTTON", "Draw Envelope", IDC_DRAW_ENVELOPE, 68, y, 100, 10, BS_AUTOCHECKBOX | b});
    d.items.push_back({"STATIC", "Move Thresh. (ms)", 1182, 180, static_cast<short>(y + 1), 70, 10, SS_LEFT | v});
    d.items.push_back({"EDIT", "", IDC_DRAWMODE_THRESHOLD, 252, static_cast<short>(y - 1), 40, 12,
                       ES_NUMBER | WS_BORDER | b});
    d.items.push_back({"STATIC", "Waveform", 1183, 68, static_cast<short>(y + 14), 60, 10, SS_LEFT | v});
    // WS_GROUP on the first button of a set bounds the automatic radio behaviour; without it on
    // the first colour button, choosing a colour would clear the waveform style.
    for (size_t i = 0; i < std::size(kStyles); ++i)
      d.items.push_back({"BUTTON", kStyles[i].label, kStyles[i].id, static_cast<short>(68 + 72 * i),
                         static_cast<short>(y + 26), 70, 10,
                         static_cast<DWORD>((i == 0 ? WS_GROUP : 0) | BS_AUTORADIOBUTTON | b)});
    d.items.push_back({"STATIC", "Waveform colors", 1184, 68, static_cast<short>(y + 38), 60, 10, SS_LEFT | v});
    for (size_t i = 0; i < std::size(kColours); ++i)
      d.items.push_back({"BUTTON", kColours[i].label, kColours[i].id, static_cast<short>(68 + 96 * i),
                         static_cast<short>(y + 50), 94, 10,
                         static_cast<DWORD>((i == 0 ? WS_GROUP : 0) | BS_AUTORADIOBUTTON | b)});
    d.cy = static_cast<short>(y + 64);
    d.items.push_back({"BUTTON", "&OK", IDOK, 4, static_cast<short>(d.cy - 40), 56, 14, BS_DEFPUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 4, static_cast<short>(d.cy - 22), 56, 14, BS_PUSHBUTTON | b});
    host::RegisterDialog(nullptr, d);
  });
}

// Loads the controls from the record for the mode in c.shown and leaves the record alone. A caller
// that switches modes must run StoreMode first, or the edits still held in the controls are
// overwritten.
void ShowMode(HWND dialog, DrawModeDialog& c) {
  const DWORD w = c.words[c.shown];
  for (const ModeBox& box : kBoxes) {
    const bool set = (w & box.bit) != 0;
    // Example: for "Scale with Fades/Curves" (inverted) a clear bit 0x800000 gives false != true,
    // so the box is checked; for "Halve" a clear bit 0x20 gives false != false, and the box is
    // unchecked.
    CheckDlgButton(dialog, box.id, set != box.inverted ? BST_CHECKED : BST_UNCHECKED);
  }
  for (const Radio& r : kStyles) CheckDlgButton(dialog, r.id, (w & kStyleBits) == r.bits ? BST_CHECKED : BST_UNCHECKED);
  for (const Radio& r : kColours)
    CheckDlgButton(dialog, r.id, (w & kColourBits) == r.bits ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_DRAW_ENVELOPE, (c.second[c.shown] & 0x2) ? BST_CHECKED : BST_UNCHECKED);
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(c.thresholds[c.shown]));
  SetDlgItemText(dialog, IDC_DRAWMODE_THRESHOLD, text);
  SendDlgItemMessage(dialog, IDC_DRAWMODE_LIST, LB_SETCURSEL, static_cast<WPARAM>(c.shown), 0);
}

// Brings the dependent controls in line with the check boxes, so it runs after ShowMode and after
// clicks that DrawModeProc has no case for. A disabled control keeps its check state, and
// StoreMode still reads it.
void UpdateEnabling(HWND dialog, const DrawModeDialog& c) {
  CheckDlgButton(dialog, IDC_DRAWMODE_ACTIVATE, c.active == c.shown ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, IDC_DRAWMODE_ACTIVATE), c.project != nullptr);
  const bool samples = IsDlgButtonChecked(dialog, 1201) == BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, 1208), IsDlgButtonChecked(dialog, 1207) == BST_CHECKED);
  for (int id : {1206, 1212, 1216, IDC_DRAW_ENVELOPE}) EnableWindow(GetDlgItem(dialog, id), samples);
  for (const Radio& r : kStyles) EnableWindow(GetDlgItem(dialog, r.id), samples);
  for (const Radio& r : kColours) EnableWindow(GetDlgItem(dialog, r.id), samples);
}

// Counterpart of ShowMode: gathers the controls into the mode in c.shown. It starts from the
// stored word, not from 0, because bits without a control would otherwise be lost on OK or on a
// change of mode.
void StoreMode(HWND dialog, DrawModeDialog& c) {
  DWORD w = c.words[c.shown] & ~(kStyleBits | kColourBits);
  for (const Radio& r : kStyles)
    if (IsDlgButtonChecked(dialog, r.id) == BST_CHECKED) w |= r.bits;
  for (const Radio& r : kColours)
    if (IsDlgButtonChecked(dialog, r.id) == BST_CHECKED) w |= r.bits;
  for (const ModeBox& box : kBoxes) {
    const bool checked = IsDlgButtonChecked(dialog, box.id) == BST_CHECKED;
    if (checked != box.inverted)
      w |= box.bit;
    else
      w &= ~box.bit;
  }
  // Box 1208 can still be checked while it is disabled, so the loop may have set its bit: with the
  // buttons box clear, 0x201 becomes 0x1 here.
  if (!(w & 0x40)) w &= ~0x200u;  // no peak meters without the buttons
  c.words[c.shown] = w;
  DWORD& second = c.second[c.shown];
  second = IsDlgButtonChecked(dialog, IDC_DRAW_ENVELOPE) == BST_CHECKED ? (second | 0x2u) : (second & ~0x2u);
  char text[32] = "";
  GetDlgItemText(dialog, IDC_DRAWMODE_THRESHOLD, text, sizeof text);
  c.thresholds[c.shown] = std::max<LONG>(0, static_cast<LONG>(std::strtol(text, nullptr, 10)));
}

INT_PTR CALLBACK DrawModeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<DrawModeDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // The record's address arrives as the dialog parameter and is kept in the window, because
      // later messages do not carry it; messages that come before this one find c null.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<DrawModeDialog*>(lParam);
      LoadWindowPlacement(dialog, kPlacementName, 0);
      CheckOwnPage(dialog, IDC_PAGE_DRAWMODE);
      SendDlgItemMessage(dialog, IDC_DRAWMODE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Drawmode 1"));
      SendDlgItemMessage(dialog, IDC_DRAWMODE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Drawmode 2"));
      ShowMode(dialog, *c);
      UpdateEnabling(dialog, *c);
      return TRUE;
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_DRAWMODE_LIST && code == LBN_SELCHANGE) {
        const LONG sel = static_cast<LONG>(SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0));
        if (sel == 0 || sel == 1) {
          // The order matters: StoreMode writes to the mode in c->shown, so it must run before
          // shown changes, or the edits of the old mode would land in the new one. ShowMode then
          // sets the list selection by message, which sends no LBN_SELCHANGE back.
          StoreMode(dialog, *c);
          c->shown = sel;
          ShowMode(dialog, *c);
          UpdateEnabling(dialog, *c);
        }
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      if (const UINT page = PageCommand(dialog, id, IDC_PAGE_DRAWMODE)) {
        // Switching pages counts as OK: the page command is noted, then IDOK is sent to this same
        // procedure. A plain IDOK has 0 in its high word, which equals BN_CLICKED, so it passes
        // the check above.
        c->page = page;
        SaveWindowPlacement(dialog, kPlacementName);
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
      }
      switch (id) {
        case IDC_DRAWMODE_ACTIVATE:
          // While there is a project one of the two modes is active, so clearing the box means the
          // other one: with mode 0 shown, unchecking makes 1 - 0 = 1 active.
          if (c->project) c->active = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? c->shown : 1 - c->shown;
          return TRUE;
        case 1232:  // "Transparent" goes with the red and blue alternation
          // CheckDlgButton changes one button and leaves the rest of its group alone, so the other
          // two colour choices are cleared by hand.
          CheckDlgButton(dialog, 1240, BST_UNCHECKED);
          CheckDlgButton(dialog, 1243, BST_UNCHECKED);
          CheckDlgButton(dialog, 1241, BST_CHECKED);
          return TRUE;
        case IDOK:
          StoreMode(dialog, *c);
          SaveWindowPlacement(dialog, kPlacementName);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: UpdateEnabling(dialog, *c); return TRUE;
      }
    }
    default: return FALSE;
  }
}

// --- colours ---------------------------------------------------------------

struct ColourButton {
  int id;
  const char* label;
  // Pointer to member: it ties a button to its field in whichever DisplayColors set is at hand, so
  // layout, drawing, choosing and applying share this one table.
  COLORREF DisplayColors::*field;
  bool hidden;
};
constexpr ColourButton kColourButtons[] = {
    {724, "Sample Foreground", &DisplayColors::ForeGround, false},
    {725, "Sample Envelope", &DisplayColors::Envelopes, false},
    {726, "Object/Sample Background (top)", &DisplayColors::BackGround, false},
    {727, "Object/Sample Background (bottom)", &DisplayColors::BackGround2, false},
    {728, "Selected Object Background (top)", &DisplayColors::SelectedObjectColor, false},
    {729, "Selected Object Background (bottom)", &DisplayColors::SelectedObjectColor2, false},
    {730, "Arrangement Background (top)", &DisplayColors::VipBackground, false},
    {731, "Arrangement Background (bottom)", &DisplayColors::VipBackground2, false},
    {732, "Arrangement Background (transparent)", &DisplayColors::VipBackgroundTransparent, false},
    {733, "Arrangement Background (Crossfade Editor)", &DisplayColors::VipBackgroundCrossFade, true},
    {734, "Arrangement Background (Crossfades)", &DisplayColors::HighlightCrossFadeBackGround, false},
    {735, "Volume Curve", &DisplayColors::RubberBands, false},
    {736, "Pan Curve", &DisplayColors::PanoramaRubberBands, false},
    {737, "Grid", &DisplayColors::Grid, false},
    {738, "Visualization Foreground", &DisplayColors::OsciWaveColor, false},
    {739, "Visualization Background", &DisplayColors::OsciBackColor, false},
    {740, "Visualization Grid", &DisplayColors::OsciGridColor, false},
    {741, "Time Display Foreground", &DisplayColors::TimeWindowFont, false},
    {742, "Time Display Background", &DisplayColors::TimeWindowBack, false},
    {743, "Visualization Peak top", &DisplayColors::OsciPeakColor2, false},
    {744, "Visualization Peak mid", &DisplayColors::OsciPeakColor1, false},
    {745, "Visualization Peak bottom", &DisplayColors::OsciPeakColor0, false},
};

// The working set is what the dialog shows, and the backup holds the colours from before it
// opened. The applied flag tells whether the program may differ from the backup, which decides if
// Cancel must put the old colours back.
struct ColourDialog {
  DisplayColors working;
  DisplayColors backup;
  bool applied;
  UINT page;
};

void RegisterColourTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD v = WS_VISIBLE, b = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_COLOR_SETUP, "Colors", host::kModalDialogStyle, 420, 250);
    AddPageButtons(d);
    d.items.push_back({"STATIC", "Colors", 1184, 68, 6, 80, 10, SS_LEFT | v});
    short row = 0;
    // The 21 visible colours fill 11 lines of two; the last line starts at 18 + 10 * 13 = 148 and
    // ends at 159, just above the check box at 166. One more button fits before the controls below
    // have to move.
    for (const ColourButton& cb : kColourButtons) {
      if (cb.hidden) continue;
      const short col = static_cast<short>(row % 2), line = static_cast<short>(row / 2);
      d.items.push_back({"BUTTON", "", cb.id, static_cast<short>(68 + col * 174), static_cast<short>(18 + line * 13),
                         14, 11, BS_OWNERDRAW | b});
      d.items.push_back({"STATIC", cb.label, -1, static_cast<short>(86 + col * 174), static_cast<short>(19 + line * 13),
                         150, 10, SS_LEFT | v});
      ++row;
    }
    d.items.push_back({"BUTTON", "Use automatic Sample colors", IDC_COLOR_AUTOMATIC, 68, 166, 150, 10,
                       BS_AUTOCHECKBOX | b});
    d.items.push_back({"STATIC", "Presets", 1185, 68, 180, 60, 10, SS_LEFT | v});
    d.items.push_back({"LISTBOX", "", IDC_COLOR_PRESETS, 68, 192, 120, 50, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | b});
    d.items.push_back({"BUTTON", "&Load", IDC_COLOR_LOAD, 194, 192, 56, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&Save", IDC_COLOR_SAVE, 194, 210, 56, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Delete", IDC_COLOR_DELETE, 194, 228, 56, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&Restore Last Setup", IDC_COLOR_RESTORE_LAST, 256, 192, 90, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Restore Original Setup", IDC_COLOR_RESTORE_ORIGINAL, 256, 210, 90, 14,
                       BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&OK", IDOK, 4, 210, 56, 14, BS_DEFPUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 4, 228, 56, 14, BS_PUSHBUTTON | b});
    host::RegisterDialog(nullptr, d);
  });
}

// The working set into the program's colours, and the views renewed.
void ApplyColours(const DisplayColors& set) {
  // Copies field by field through the table, hidden rows included; fields of DisplayColors that
  // have no row stay as they are in g_Colors.
  for (const ColourButton& cb : kColourButtons) g_Colors.*cb.field = set.*cb.field;
  // Before the global record exists the colours are still set, but there are no project lists to
  // walk.
  if (g_GlobalInfo)
    for (auto* list : {&g_GlobalInfo->gi_Vips, &g_GlobalInfo->gi_WaveProjects})
      for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p)) UpdateProjectViews(p, PV_VIEW);
}

void FillPresetList(HWND dialog) {
  const HWND list = GetDlgItem(dialog, IDC_COLOR_PRESETS);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& name : ListColourPresets())
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void RepaintButtons(HWND dialog) {
  // A hidden row has no control, and InvalidateRect with a null window would repaint all windows,
  // hence the test.
  for (const ColourButton& cb : kColourButtons)
    if (HWND w = GetDlgItem(dialog, cb.id)) InvalidateRect(w, nullptr, TRUE);
}

void LoadPresetFile(HWND dialog, ColourDialog& c, const std::string& file) {
  if (file.empty()) return;
  // Starts as a copy of the working set, so a colour the loader does not write keeps its present
  // value.
  DisplayColors loaded = c.working;
  LoadColorScheme(&loaded, file.c_str());
  c.working = loaded;
  ApplyColours(c.working);
  c.applied = true;
  RepaintButtons(dialog);
}

std::string WithColExtension(std::string path) {
  const std::filesystem::path p(path);
  // Adds a missing extension and replaces another one: "colors" and "colors.txt" both become
  // "colors.col". The comparison is case-sensitive, so "colors.COL" is rewritten to "colors.col"
  // too.
  if (p.extension().string() != ".col") path = (p.parent_path() / p.stem()).string() + ".col";
  return path;
}

void LoadChosenFile(HWND dialog, ColourDialog& c) {
  char folder[MAX_PATH];
  char name[MAX_PATH] = "colors.col";
  host::CopyBounded(folder, sizeof folder, ColourPresetFolder());
  if (!FileOpenDialog(IDS_LOAD_COLOR_PROFILE, folder, name, IDS_COLOR_PROFILE_FILTER)) return;
  // The two parts are joined without a separator, so the folder buffer must end in one, as the
  // value of ColourPresetFolder does.
  LoadPresetFile(dialog, c, WithColExtension(std::string(folder) + name));
}

void SaveChosenFile(HWND dialog, ColourDialog& c) {
  std::string filter = LoadResString(IDS_COLOR_PROFILE_FILTER, nullptr);
  // GetSaveFileName wants a list of zero-ended strings closed by an empty one. Each '|' therefore
  // becomes a zero, and the zero pushed after the loop forms the end of the list together with the
  // one c_str supplies.
  for (char& ch : filter)
    if (ch == '|') ch = '\0';
  filter.push_back('\0');
  const std::string folder = ColourPresetFolder();
  const std::string title = LoadResString(IDS_SAVE_COLOR_PROFILE, nullptr);
  char file[MAX_PATH] = "colors.col";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = title.c_str();
  if (!GetSaveFileName(&ofn) || !file[0]) return;
  std::string path = file;
  if (std::filesystem::path(path).parent_path().empty()) path = folder + path;
  if (!SaveColorScheme(&c.working, nullptr, WithColExtension(path).c_str()))
    MessageBoxText("The color profile could not be written.", MB_OK);
  FillPresetList(dialog);
}

void DeleteSelectedPreset(HWND dialog) {
  const HWND list = GetDlgItem(dialog, IDC_COLOR_PRESETS);
  const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  char name[MAX_PATH] = "";
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name));
  if (std::strcmp(name, " ") == 0) return;
  if (!TwoReqId(IDS_DELETE_PRESET_QUESTION, 1067, 21368, nullptr)) return;
  DeleteColourPreset(name);
  SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  if (sel > 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sel - 1), 0);
  FillPresetList(dialog);
}

INT_PTR CALLBACK ColourProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<ColourDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<ColourDialog*>(lParam);
      LoadWindowPlacement(dialog, kPlacementName, 0);
      CheckOwnPage(dialog, IDC_PAGE_COLORS);
      CheckDlgButton(dialog, IDC_COLOR_AUTOMATIC, (g_Settings.Flags2 & 0x2000) ? BST_CHECKED : BST_UNCHECKED);
      FillPresetList(dialog);
      return TRUE;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!c || !dis) return FALSE;
      for (const ColourButton& cb : kColourButtons)
        if (static_cast<int>(dis->CtlID) == cb.id) {
          // The brush is made for this one paint and must be deleted again, or repaints would use
          // up GDI objects; the black brush of the frame is a stock object and needs no deletion.
          HBRUSH brush = CreateSolidBrush(c->working.*cb.field);
          FillRect(dis->hDC, &dis->rcItem, brush);
          DeleteObject(brush);
          FrameRect(dis->hDC, &dis->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
          return TRUE;
        }
      return FALSE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_COLOR_PRESETS && code == LBN_SELCHANGE) {
        const HWND list = GetDlgItem(dialog, id);
        const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
        char name[MAX_PATH] = "";
        if (sel >= 0) SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name));
        LoadPresetFile(dialog, *c, ColourPresetFile(name));
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      if (const UINT page = PageCommand(dialog, id, IDC_PAGE_COLORS)) {
        c->page = page;
        SaveWindowPlacement(dialog, kPlacementName);
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
      }
      for (const ColourButton& cb : kColourButtons)
        if (id == cb.id) {
          COLORREF colour = c->working.*cb.field;
          if (ChooseObjectColour(dialog, &colour)) {
            c->working.*cb.field = colour;
            InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
            ApplyColours(c->working);
            c->applied = true;
          }
          return TRUE;
        }
      switch (id) {
        case IDC_COLOR_LOAD: LoadChosenFile(dialog, *c); return TRUE;
        case IDC_COLOR_SAVE: SaveChosenFile(dialog, *c); return TRUE;
        case IDC_COLOR_DELETE: DeleteSelectedPreset(dialog); return TRUE;
        case IDC_COLOR_RESTORE_LAST:
          c->working = c->backup;
          ApplyColours(c->working);
          // The program now holds the backup colours again, so Cancel has nothing to undo.
          c->applied = false;
          RepaintButtons(dialog);
          return TRUE;
        case IDC_COLOR_RESTORE_ORIGINAL: {
          // Flags2 is carried across the reset, so the automatic colour setting stays as it was
          // whatever ResetColorDefaults does with it. The working set is then read back from
          // g_Colors, where the defaults have arrived.
          const DWORD flags2 = g_Settings.Flags2;
          ResetColorDefaults();
          g_Settings.Flags2 = flags2;
          c->working = g_Colors;
          ApplyColours(c->working);
          c->applied = true;
          RepaintButtons(dialog);
          return TRUE;
        }
        case IDOK:
          // This flag is written on OK alone, so Cancel need not restore it. It is set before
          // ApplyColours, which renews the views with the flag already in place.
          if (IsDlgButtonChecked(dialog, IDC_COLOR_AUTOMATIC) == BST_CHECKED)
            g_Settings.Flags2 |= 0x2000;
          else
            g_Settings.Flags2 &= ~0x2000u;
          ApplyColours(c->working);
          SaveWindowPlacement(dialog, kPlacementName);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          if (c->applied) ApplyColours(c->backup);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

// Stores 0 or 1 for the two modes, or 2 or 3 for a VIP with PS_STANDS_FOR_WAVE. Input may come in
// either form: 3 is reduced to 1 and raised to 3 again for such a VIP. Values outside are limited,
// -1 to 0, and 5 by way of 3 to 1. The result is the stored value and can differ from the
// argument; a null project gives 0.
LONG SetDrawMode(ProjektInfo* p, LONG mode) {
  if (!p) return 0;
  if (mode > 1) mode -= 2;
  if (mode != 0 && mode != 1) mode = mode >= 0 ? 1 : 0;
  if (p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE)) mode += 2;
  p->pi_DrawMode = mode;
  return mode;
}

void UpdateHandleSizes() { DeriveObjectSizeSets(); }

// The result ends in a separator, which callers rely on when they append a file name. The folder
// is created on the way; a failure is dropped here and shows in the file calls that follow.
std::string ColourPresetFolder() {
  std::string folder = ProgramFolderOfProjects();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  folder += "fx-preset/";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::vector<std::string> ListColourPresets() {
  // The set gives the names in sorted order. With the error_code overload, a folder that cannot be
  // opened yields an empty list instead of an exception.
  std::set<std::string> names;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(ColourPresetFolder(), error))
    if (e.is_regular_file() && e.path().extension() == ".col") names.insert(e.path().stem().string());
  return {names.begin(), names.end()};
}

std::string ColourPresetFile(const std::string& name) {
  // Only the base name: a name that carries a folder cannot leave the
  // preset folder.
  std::string base = name;
  // Both kinds of separator count: "../x/warm" is cut to "warm" and leads to warm.col in the
  // preset folder.
  const size_t cut = base.find_last_of("/\\");
  if (cut != std::string::npos) base = base.substr(cut + 1);
  if (base.empty() || base == "." || base == "..") return "";
  return ColourPresetFolder() + base + ".col";
}

// False when no file was removed: the name was unusable, the file did not exist or the removal
// failed. The error_code overload reports a failure without throwing.
bool DeleteColourPreset(const std::string& name) {
  const std::string file = ColourPresetFile(name);
  if (file.empty()) return false;
  std::error_code error;
  return std::filesystem::remove(file, error);
}

int EditDrawModes(ProjektInfo* project) {
  RegisterDrawModeTemplate();
  DrawModeDialog c{};
  c.project = project;
  c.words[0] = g_Settings.ObjectDef1;
  c.words[1] = g_Settings.ObjectDef2;
  c.second[0] = static_cast<DWORD>(g_Settings.DrawModeDef2_1);
  c.second[1] = static_cast<DWORD>(g_Settings.DrawModeDef2_2);
  c.thresholds[0] = g_Settings.MoveThresholdMillis1;
  c.thresholds[1] = g_Settings.MoveThresholdMillis2;
  if (project) {
    // The project can hold 2 or 3 here, as SetDrawMode stores them; taking 2 off gives the index 0
    // or 1 that the dialog works with.
    LONG a = project->pi_DrawMode;
    if (a > 1) a -= 2;
    c.active = a == 0 ? 0 : 1;
  } else {
    c.active = -1;
  }
  c.shown = c.active == 0 ? 0 : 1;
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_DRAW_MODE), GetMainFrameWindow(),
                                   DrawModeProc, reinterpret_cast<LPARAM>(&c));
  if (r == IDOK) {
    // Settings go first, then the handle sizes, the project's mode and last the views, so that the
    // redraw finds the new values in place.
    g_Settings.ObjectDef1 = c.words[0];
    g_Settings.ObjectDef2 = c.words[1];
    g_Settings.DrawModeDef2_1 = static_cast<LONG>(c.second[0]);
    g_Settings.DrawModeDef2_2 = static_cast<LONG>(c.second[1]);
    g_Settings.MoveThresholdMillis1 = c.thresholds[0];
    g_Settings.MoveThresholdMillis2 = c.thresholds[1];
    UpdateHandleSizes();
    if (project && c.active >= 0) SetDrawMode(project, c.active);
    if (g_GlobalInfo)
      for (auto* list : {&g_GlobalInfo->gi_Vips, &g_GlobalInfo->gi_WaveProjects})
        for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p)) UpdateProjectViews(p, 0);
  }
  PostPageRequest(c.page);
  return r == IDOK ? IDOK : IDCANCEL;
}

int EditColorSetup() {
  RegisterColourTemplate();
  ColourDialog c{};
  // Both sets start equal to the program's colours, so applied rightly begins as false. No colours
  // are written back after the dialog, since ColourProc has already put them into the program or
  // taken them back.
  c.working = c.backup = g_Colors;
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_COLOR_SETUP), GetMainFrameWindow(),
                                   ColourProc, reinterpret_cast<LPARAM>(&c));
  PostPageRequest(c.page);
  return r == IDOK ? IDOK : IDCANCEL;
}
