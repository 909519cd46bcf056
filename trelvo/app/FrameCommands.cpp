/*
 * Carries out the menu and toolbar commands that need no particular project window, and keeps
 * their menu entries' check marks and enabled states current. IsFrameCommand tells whether an id
 * belongs here, RunFrameCommand acts on it and UpdateFrameCommand shows its state. All three sort
 * ids into families through small mapping functions, whose result for a foreign id is a value no
 * real entry has. Most commands change g_Settings, g_Colors or the settings of the last
 * visualisation window, then redraw what shows the change. The rest tiles project windows,
 * recolours objects and counts the objects in sight.
 */
#include "trelvo/app/FrameCommands.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "trelvo/app/DeleteVipDialog.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/settings/AboutDialog.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ColourDialog.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/TimeGrid.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/Menus.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/app/NumberDialog.h"
#include "trelvo/app/WaveformGenerator.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/settings/ShortcutEditor.h"
#include "trelvo/settings/Shortcuts.h"
#include "trelvo/settings/SystemOptions.h"
#include "trelvo/settings/Workspaces.h"
#include "trelvo/store/EdlImport.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// The mode a toggled mode gives back. It starts with a real mode, so the first switch back has
// somewhere to go.
LONG g_PreviousMouseMode = MOUSE_OBJECTS;
// Set while command 33009 or 33353 has mode 0 in force. SetMode clears it, so whoever wants it set
// must do so after SetMode.
bool g_OldMouseMode = false;
// Picks the row of TimeDisplayRows and TimeEditMaps that the time field commands change: 3 is the
// separate time display window, 0 to 2 the displays inside a project view.
LONG g_CurrentTimeDisplay = 3;
// The field within that display, 0 to 4; readers treat any other value as 0.
LONG g_CurrentTimeField = 0;

namespace {

constexpr LONG kUniversalMode = 2054;
// The universal mode with bit 0x2000 added (2054 + 8192). ToggleMode and the scrub command test
// that bit to recognise it.
constexpr LONG kPitchStretchMode = 10246;
constexpr LONG kLassoMode = 256;
constexpr LONG kRedrawObjectLimit = 40;

bool Between(UINT id, UINT a, UINT b) { return id >= a && id <= b; }

// False for a null project, so callers can pass the active project without a test of their own.
bool WaveLike(const ProjektInfo* p) {
  return p && (p->pi_Type == PROJECT_WAVE || (p->pi_Status & PS_STANDS_FOR_WAVE));
}

// Redraws the active view after a mode change when the change shows in the
// objects' drawing, and only while few objects are in sight.
void RedrawForMode(LONG before, LONG after, bool always) {
  ProjektInfo* p = GetActiveProject();
  if (!p || !GetProjectView(p)) return;
  // Leaving the universal mode counts whatever follows. Entering it counts only from a mode other
  // than zoom, cut or scrubbing, so coming back from one of those causes no redraw.
  const bool leaves = before == kUniversalMode && after != kUniversalMode;
  const bool enters = after == kUniversalMode && before != kUniversalMode && before != MOUSE_ZOOM &&
                      before != MOUSE_CUT && !(before & MOUSE_SCRUB_BIT);
  if (!leaves && !enters) return;
  if (always || CountObjectsInSight(p) < kRedrawObjectLimit) UpdateProjectViews(p, PV_VIEW);
}

void SetMode(LONG mode, bool alwaysRedraw = false) {
  // The old mode is read before it is overwritten, because RedrawForMode compares the two.
  const LONG before = g_Settings.MouseMode;
  g_Settings.MouseMode = mode;
  g_OldMouseMode = false;
  RedrawForMode(before, mode, alwaysRedraw);
}

// A toggled mode: selected again it gives back the mode it replaced. The
// replaced mode is kept unless it is itself a passing one.
void ToggleMode(LONG mode, bool drawMode) {
  const LONG cur = g_Settings.MouseMode;
  // Example: from the object mode, zoom stores the object mode. Cut chosen next stores nothing,
  // since zoom is a passing mode, and cut chosen again returns to the object mode.
  if (cur == mode) {
    SetMode(g_PreviousMouseMode, drawMode);
    return;
  }
  // For the two drawing modes, the tool mode and modes with bit 0x2000 don't count as passing, so
  // switching drawing off leads back to them.
  const bool passing = cur == MOUSE_CUT || cur == MOUSE_ZOOM || cur == MOUSE_DRAW_VOLUME ||
                       cur == MOUSE_DRAW_PANORAMA || (cur & MOUSE_SCRUB_BIT) ||
                       (!drawMode && (cur == MOUSE_TOOL_BIT || (cur & 0x2000)));
  if (!passing) g_PreviousMouseMode = cur;
  SetMode(mode, drawMode);
}

// Mode 0 is a real mode, so a foreign id gives -1 and callers must test for >= 0, not for
// non-zero.
LONG ModeOf(UINT id) {
  switch (id) {
    case 33009: return 0;
    case 33010: return MOUSE_RANGES;
    case 33011: return MOUSE_OBJECTS;
    case 33012: return MOUSE_VOLUME;
    case 33013: return 6;
    case 33351: return kUniversalMode;
    case 33302: return MOUSE_ZOOM;
    case 33198: return MOUSE_SCRUB_BIT;
    case 33578: return MOUSE_CUT;
    case 33758: return MOUSE_TOOL_BIT;
    case 33740: return kPitchStretchMode;
    case 33137: return MOUSE_DRAW_VOLUME;
    case 33139: return MOUSE_DRAW_PANORAMA;
    case 33307: return kLassoMode;
    default: return -1;
  }
}

void MouseModeCommand(UINT id) {
  ProjektInfo* p = GetActiveProject();
  switch (id) {
    case 33009:
      // The flag is set after SetMode, which would otherwise clear it again.
      SetMode(0);
      g_OldMouseMode = true;
      return;
    case 33010:
      // In a project treated as a wave, choosing ranges also puts the wave mode back to 1 and uses
      // mode 6, the same mode command 33013 sets.
      if (WaveLike(p)) {
        g_Settings.MouseModeWave = 1;
        SetMode(6);
      } else {
        SetMode(MOUSE_RANGES);
      }
      return;
    case 33302:
    case 33198:
    case 33578:
    case 33758:
    case 33740:
      // Every mode of this group except cut takes wave projects back to wave mode 1.
      if (id != 33578) g_Settings.MouseModeWave = 1;
      if (id == 33198) {
        // The scrub bit goes on and off over the mode it joins.
        const LONG cur = g_Settings.MouseMode;
        // Switching off goes back to the stored mode and doesn't just clear the bit. Scrubbing
        // begun in zoom therefore ends in the mode that was there before zoom.
        if (cur & MOUSE_SCRUB_BIT) {
          SetMode(g_PreviousMouseMode);
        } else {
          if (cur != MOUSE_CUT && cur != MOUSE_ZOOM && cur != MOUSE_TOOL_BIT && !(cur & 0x2000))
            g_PreviousMouseMode = cur;
          SetMode(cur | MOUSE_SCRUB_BIT);
        }
        return;
      }
      ToggleMode(ModeOf(id), false);
      return;
    case 33137:
      // In a wave project the command toggles the wave mode between 16 and 1 instead of the mouse
      // mode. It doesn't go through SetMode, so it redraws by itself.
      if (p && p->pi_Type == PROJECT_WAVE) {
        g_Settings.MouseModeWave = g_Settings.MouseModeWave == 16 ? 1 : 16;
        g_Settings.MouseMode &= ~static_cast<LONG>(0x280);
        UpdateProjectViews(p, PV_VIEW);
        return;
      }
      ToggleMode(MOUSE_DRAW_VOLUME, true);
      return;
    case 33139: ToggleMode(MOUSE_DRAW_PANORAMA, true); return;
    case 33353:
      g_OldMouseMode = !g_OldMouseMode;
      // Written directly, because SetMode would clear the flag that was just toggled. The redraw
      // that SetMode would have started follows here.
      g_Settings.MouseMode = g_OldMouseMode ? 0 : kUniversalMode;
      if (p && GetProjectView(p)) UpdateProjectViews(p, PV_VIEW);
      return;
    case 33138: g_Settings.MouseModeWave = 1; return;
    case 33135:
      g_Settings.MouseModeWave = g_Settings.MouseModeWave == 8 ? 1 : 8;
      g_Settings.MouseMode &= ~static_cast<LONG>(0x280);
      // A project that stands for a wave gets mouse mode 6 whether the wave mode went on or off.
      if (p && (p->pi_Status & PS_STANDS_FOR_WAVE)) g_Settings.MouseMode = 6;
      return;
    case 33136: g_Settings.MouseModeWave = 16; return;
    // Never passes -1 on: RunFrameCommand calls this only for ids IsMouseModeCommand accepts, and
    // the accepted ids without a mode have their own cases above.
    default: SetMode(ModeOf(id)); return;
  }
}

bool IsMouseModeCommand(UINT id) { return ModeOf(id) >= 0 || id == 33353 || Between(id, 33135, 33138); }

// Every mode is a non-zero power of two, so 0 can mean "not an object mode command" and the result
// serves as a condition.
LONG ObjectModeOf(UINT id) {
  switch (id) {
    case 33358: return 1;
    case 33359: return 2;
    case 33360: return 4;
    case 33361: return 8;
    case 33670: return 16;
    case 33672: return 32;
    case 33080: return 64;
    default: return 0;
  }
}

// Style 0 exists, hence -1 for foreign ids. 32896 gives 3 and 32895 gives 4, so the style can't be
// computed from the id.
LONG GridStyleOf(UINT id) {
  switch (id) {
    case 32892: return 0;
    case 32893: return 1;
    case 32894: return 2;
    case 32896: return 3;
    case 32895: return 4;
    case 33363: return 5;
    default: return -1;
  }
}

void RedrawAllProjects() {
  // Projects without an open view are passed over; they have nothing on the screen to redraw.
  if (!g_GlobalInfo) return;
  for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
      if (GetProjectView(p)) UpdateProjectViews(p, PV_VIEW);
}

// The ids have a gap at 33793, which is a row count and belongs to RowsOf, so 33794 continues with
// kind 8.
LONG FieldKindOf(UINT id) {
  switch (id) {
    case 33785: return 0;
    case 33786: return 1;
    case 33787: return 2;
    case 33788: return 3;
    case 33789: return 4;
    case 33790: return 5;
    case 33791: return 6;
    case 33792: return 7;
    case 33794: return 8;
    case 33810: return 9;
    case 33811: return 10;
    default: return -1;
  }
}

// Ids 33354 to 33357 mean one to four rows and 33793 means five. 0 is no row count and marks a
// foreign id.
LONG RowsOf(UINT id) { return id == 33793 ? 5 : Between(id, 33354, 33357) ? static_cast<LONG>(id - 33353) : 0; }

void TimeFieldCommand(UINT id) {
  // UpdateFrameCommand falls back in the same way, so the check marks describe the display that is
  // changed here.
  const LONG d = g_CurrentTimeDisplay >= 0 && g_CurrentTimeDisplay <= 3 ? g_CurrentTimeDisplay : 3;
  if (const LONG rows = RowsOf(id)) {
    g_Settings.TimeDisplayRows[d] = rows;
  } else {
    const LONG row = g_CurrentTimeField >= 0 && g_CurrentTimeField < 5 ? g_CurrentTimeField : 0;
    g_Settings.TimeEditMaps[d][row] = FieldKindOf(id);
  }
  if (d == 3) {
    if (CWnd* w = GetTimeDisplayWindow()) {
      CRect r;
      w->GetClientRect(&r);
      // Sends the window its present size again, so that its size handler runs with the new rows
      // although nothing was resized.
      w->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.Width(), r.Height()));
    }
    if (ProjektInfo* p = GetActiveProject()) RefreshTimeDisplayDigits(p, 0);
  } else if (ProjektInfo* p = GetActiveProject()) {
    // The view is laid out for the new rows first; the fields are filled and drawn after that.
    if (CVex4View* v = GetProjectView(p)) v->LayoutProjectView();
    UpdateTimeFields(p, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD);
    UpdateProjectViews(p, PV_VIEW);
  }
}

void EditTimeDisplayColour(COLORREF* colour) {
  // The dialog works on a copy. Cancelling, or confirming the same colour, leaves the setting
  // alone and draws nothing.
  COLORREF c = *colour;
  if (!ChooseObjectColour(GetMainFrameWindow(), &c) || c == *colour) return;
  *colour = c;
  if (CWnd* w = GetTimeDisplayWindow()) {
    w->Invalidate(TRUE);
    if (ProjektInfo* p = GetActiveProject()) RefreshTimeDisplayDigits(p, 0);
  }
}

bool FlatToolbars() { return GetSharedFrameObjects().flatToolbars; }

// The placements the project windows had when they were tiled, by frame
// window; empty while they are not tiled.
std::map<HWND, WINDOWPLACEMENT>& TiledPlacements() {
  static std::map<HWND, WINDOWPLACEMENT> placements;
  return placements;
}
// Kept apart from the map, because tiling with no project window open leaves the map empty and
// still counts as tiled.
bool gTiled = false;

// Calls f for each wave project and VIP whose frame has a live window, and skips projects without
// one.
template <typename F>
void ForEachProjectFrame(F f) {
  if (!g_GlobalInfo) return;
  for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
    for (auto* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
      if (CFrameWnd* frame = GetProjectFrame(p))
        if (frame->m_hWnd && ::IsWindow(frame->m_hWnd)) f(frame->m_hWnd);
}

// The display colours the colour commands edit.
COLORREF* DisplayColourOf(UINT id) {
  switch (id) {
    case 32930: return &g_Colors.ForeGround;
    case 32965: return &g_Colors.Grid;
    case 32992: return &g_Colors.RubberBands;
    case 33233: return &g_Colors.PanoramaRubberBands;
    case 33002: return &g_Colors.BackGround;
    case 33707: return &g_Colors.Envelopes;
    case 33591: return &g_Colors.VipBackground;
    case 33594: return &g_Colors.VipBackgroundTransparent;
    // The further display colours: the arrangement in crossfade mode, the
    // selected objects' two colours, the second wave background, the second
    // arrangement background, the track header background and the
    // highlighted crossfade.
    case 33595: return &g_Colors.VipBackgroundCrossFade;
    case 33720: return &g_Colors.SelectedObjectColor;
    case 33721: return &g_Colors.SelectedObjectColor2;
    case 33722: return &g_Colors.BackGround2;
    case 33723: return &g_Colors.VipBackground2;
    case 33741: return &g_Colors.DlgBackGround;
    case 33742: return &g_Colors.HighlightCrossFadeBackGround;
    // Null marks an id that is no colour command. Any other result points into g_Colors, so the
    // caller changes the colour in place.
    default: return nullptr;
  }
}

// The colour dialog on the current colour; a different colour confirmed is
// kept and every project redrawn.
void EditDisplayColour(COLORREF* colour) {
  COLORREF c = *colour;
  if (!ChooseObjectColour(GetMainFrameWindow(), &c) || c == *colour) return;
  *colour = c;
  RedrawAllProjects();
}

// "Reset all colors to default": the colour table's defaults; objects that
// had the old default colours take the new ones; everything is redrawn.
void ResetAllColours() {
  // The old colours must be read before the reset, since ApplyObjectColours finds the objects to
  // change by comparing with them.
  const COLORREF oldFore = g_Colors.ForeGround, oldBack = g_Colors.BackGround;
  ResetColorDefaults();
  ApplyObjectColours(oldFore, oldBack);
  // The time display draws from its own two globals, so the new defaults are copied there as well.
  g_TimeDisplayTextColor = g_Colors.TimeWindowFont;
  g_TimeDisplayBackColor = g_Colors.TimeWindowBack;
  RedrawAllProjects();
  if (CWnd* w = GetTimeDisplayWindow()) {
    w->Invalidate(TRUE);
    if (ProjektInfo* p = GetActiveProject()) RefreshTimeDisplayDigits(p, 0);
  }
}

// The help and tutorial commands. No help file format is read here: the
// help entries open the program's own help window, "About Help..." the
// about box.
bool IsHelpCommand(UINT id) {
  return id == 57670 || id == 57666 || id == 57671 || id == 57668 || id == 57669 || id == 33572 || id == 33232 ||
         id == 33783 || id == 33784 || Between(id, 34400, 34404) || id == 33903;
}

std::string TextVideoPath(UINT textId) {
  char text[kResStringSize];
  LoadResString(textId, text, sizeof text);
  // The name is appended without a separator, which relies on ProgramFolder ending in one. An
  // empty resource string leaves just the folder, and FileThere refuses a directory.
  return ProgramFolder() + text;
}

// The four tutorial videos of 34400-34403, beside the program.
std::string TutorialVideoPath(UINT id) {
  static const char* const kVideos[4] = {"tutorialvideos/QuickStart_D.avi", "tutorialvideos/QuickStart_E.avi",
                                         "tutorialvideos/New_Features_D.avi", "tutorialvideos/New_Features_E.avi"};
  // The index is the distance from 34400, so the order of the table is the order of the ids. Other
  // ids give an empty path, which FileThere answers with false.
  return id >= 34400 && id <= 34403 ? ProgramFolder() + kVideos[id - 34400] : std::string();
}

bool FileThere(const std::string& path) {
  const DWORD a = ::GetFileAttributes(path.c_str());
  return !path.empty() && a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void HelpCommand(UINT id) {
  switch (id) {
    case 57668: ShowAbout(); return;
    case 33232:
      // Cleared first, so that CarryOutWizardChoice sees a choice made in this run and not one
      // left from an earlier run.
      StartWizardChoice = -1;
      if (!ShowStartWizard(true)) return;
      CarryOutWizardChoice(StartWizardChoice, false);
      // Chosen here, the recording VIP opens at once.
      if (g_Settings.Flags & kFlagsStartWithRecording)
        if (ProjektInfo* vip = CreateQuickNewVip(6)) OpenRecordWindow(vip);
      return;
    case 33783:
    case 33784: PlayVideoFile(TextVideoPath(id == 33783 ? 1567 : 1568).c_str()); return;
    case 33903: return;
    default:
      if (Between(id, 34400, 34404)) {
        // 34404 belongs to the range of tutorial ids but has no video and does nothing.
        if (id != 34404) PlayVideoFile(TutorialVideoPath(id).c_str());
        return;
      }
      // Reached by the remaining ids of IsHelpCommand, 57666, 57669, 57670, 57671 and 33572, which
      // all open the same help window.
      ShowProgramHelp();
      return;
  }
}

void UpdateHelpCommand(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  // Video entries are grey while their file is missing. Help entries not named here keep the state
  // they have.
  if (id == 33783 || id == 33784) ui->Enable(FileThere(TextVideoPath(id == 33783 ? 1567 : 1568)));
  else if (Between(id, 34400, 34403)) ui->Enable(FileThere(TutorialVideoPath(id)));
  // There is no web publishing service to open.
  else if (id == 33903) ui->Enable(FALSE);
}

// The workspace commands and the shortcut texts of the menus.
bool IsWorkspaceCommand(UINT id) {
  return id == 33312 || id == 33812 || id == 33824 || id == 33813 || id == 33891 || id == 33892;
}

void RebuildAccelerators() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  if (!frame || !frame->m_hAccelTable) return;
  // A table of the frame's own, copied from the one in use.
  const int n = ::CopyAcceleratorTable(frame->m_hAccelTable, nullptr, 0);
  if (n > 0) {
    std::vector<ACCEL> entries(static_cast<size_t>(n));
    ::CopyAcceleratorTable(frame->m_hAccelTable, entries.data(), n);
    // The frame keeps its present table if the copy can't be made, so the menu texts below always
    // have a table to read.
    if (HACCEL copy = ::CreateAcceleratorTable(entries.data(), n)) frame->m_hAccelTable = copy;
  }
  if (HMENU menu = ::GetMenu(frame->m_hWnd)) {
    SetMenuShortcutTexts(menu, frame->m_hAccelTable);
    frame->DrawMenuBar();
  }
}

// The shortcut and menu editor.
bool IsShortcutEditorCommand(UINT id) { return id == kEditShortcutsCommand; }

// Ids 33891 and 33892 toggle the two kinds separately, one flag each; UpdateWorkspaceCommand reads
// the same flags for the check marks.
void WorkspaceCommand(UINT id) {
  switch (id) {
    case 33312: RebuildAccelerators(); return;
    case 33812: NewWorkspace(); return;
    case 33824: RenameWorkspace(); return;
    case 33813: DeleteWorkspace(GetActiveWorkspaceId()); return;
    case 33891: ToggleWorkspaceKind(WS_FOR_VIPS); return;
    case 33892: ToggleWorkspaceKind(WS_FOR_WAVES); return;
    default: return;
  }
}

void UpdateWorkspaceCommand(CCmdUI* ui) {
  switch (ui->m_nID) {
    case 33813: ui->Enable(CanDeleteWorkspace(GetActiveWorkspaceId())); return;
    case 33891:
    case 33892: {
      // The active workspace may not be found; the entry then shows no check mark.
      const Workspace* w = FindWorkspace(GetActiveWorkspaceId());
      ui->Enable(CanToggleWorkspaceKind());
      ui->SetCheck(w && (w->flags & (ui->m_nID == 33891 ? WS_FOR_VIPS : WS_FOR_WAVES)) ? 1 : 0);
      return;
    }
    default: return;
  }
}

// The visualisation window commands: the window menu's entry and the
// settings of the window active last.
bool IsOsciCommand(UINT id) {
  // RunFrameCommand and UpdateFrameCommand ask this list before the mappings below are used, so a
  // new id in one of those mappings has no effect until it is listed here as well.
  switch (id) {
    case 33275: case 33708: case 33709: case 33710: case 33711: case 33719: case 33712: case 33713: case 33731:
    case 33735: case 33727: case 33728: case 33729: case 33736: case 33737: case 33738: case 33739: case 33718:
    case 33714: case 33884: case 33715: case 33716: case 33717: case 33836: case 33839: case 33841: case 33840:
    case 33848: case 33843: case 33850: case 33851: case 33854: case 33853: case 33732: case 33733: case 33734:
    case 33862: case 33863: case 33855: case 33837: case 33838: case 33868: case 32995: case 32996: case 32997:
    case 33856: case 33857: case 33858: case 33894: case 33859: case 33860: return true;
    default: return false;
  }
}

// Kind 0 is valid, so foreign ids give -1. UpdateOsciCommand decides by these kinds which entries
// are enabled.
LONG OsciKindOf(UINT id) {
  switch (id) {
    case 33708: return 0;
    case 33709: return 1;
    case 33710: return 2;
    case 33711: return 3;
    case 33719: return 4;
    default: return -1;
  }
}
LONG OsciToggleBit(UINT id) {
  switch (id) {
    case 33712: return OSCI_FLAG_BOLD;
    case 33713: return OSCI_FLAG_GRID;
    case 33731: return OSCI_FLAG_GRADIENT;
    case 33735: return OSCI_FLAG_LOG_FREQ;
    case 33836: return OSCI_FLAG_VALUES;
    // The flag works in reverse: set, it switches the hold off, so UpdateOsciCommand shows the
    // check mark while the bit is clear.
    case 33839: return OSCI_FLAG_NO_HOLD;
    case 33855: return OSCI_FLAG_RMS;
    default: return 0;
  }
}
// The values are ready to be put under OSCI_CHANNEL_MASK. One of them is 0, so callers test for >=
// 0.
LONG OsciChannelOf(UINT id) {
  switch (id) {
    case 33736: return 0x100;
    case 33737: return 0x200;
    case 33738: return 0;
    case 33739: return 0x300;
    default: return -1;
  }
}
// The limits are all negative, so 1 can mark a foreign id and callers test for <= 0.
LONG OsciMinOf(UINT id) {
  switch (id) {
    case 33884: return -10;
    case 33715: return -30;
    case 33716: return -60;
    case 33717: return -90;
    default: return 1;
  }
}
// -1 is a value to store, the same one the number dialog stores for an entry of 0; only a result
// of 0 means that the id is no hold command.
LONG OsciHoldOf(UINT id) { return id == 33841 ? 500 : id == 33840 ? 10000 : id == 33848 ? -1 : 0; }
// The number dialog shows these stored values multiplied by 1.152, so 434, 868 and 1736 appear as
// 500, 1000 and 2000.
LONG OsciDecayOf(UINT id) { return id == 33850 ? 434 : id == 33851 ? 868 : id == 33854 ? 1736 : 0; }
LONG OsciIntervalOf(UINT id) { return id == 33732 ? 100 : id == 33733 ? 333 : id == 33734 ? 1000 : 0; }
COLORREF* OsciColourOf(OsciSettings* s, UINT id) {
  switch (id) {
    case 32995: return &s->OsciGridColor;
    case 32996: return &s->OsciBackColor;
    case 32997: return &s->OsciWaveColor;
    case 33856: return &s->OsciPeakColor2;
    case 33857: return &s->OsciPeakColor1;
    case 33858: return &s->OsciPeakColor0;
    case 33894: return &s->OsciRmsColor;
    default: return nullptr;
  }
}

// The decay stays above the update interval.
void KeepDecayAboveInterval(OsciSettings* s) {
  // Equal values count as too small: with an interval of 1000, a decay of 868 or of 1000 becomes
  // 1100.
  if (s->OsciPeakHoldDownDecay <= s->OsciPeakDecay) s->OsciPeakHoldDownDecay = s->OsciPeakDecay + 100;
}

// The setup files: "fx-preset" beside the program, ".vis" forced.
bool AskOsciSetupFile(bool save, char* out) {
  std::string folder = ProgramFolder() + "fx-preset";
  // The folder is created for saving only; loading takes it as it is.
  if (save) CreateDirectoryPath(folder.c_str());
  char title[kResStringSize], filter[kResStringSize];
  LoadResString(save ? 20013 : 20011, title, sizeof title);
  // Built-in English text takes over when the string resource gives nothing, so the dialog has a
  // title and a filter in either case.
  if (!title[0]) host::CopyBounded(title, sizeof title, save ? "Save Visualization Setup..." : "Load Visualization Setup...");
  LoadResString(20012, filter, sizeof filter);
  if (!filter[0]) host::CopyBounded(filter, sizeof filter, "Visualization Setups (*.vis)|*.vis|All Files (*.*)|*.*||");
  if (!AskFileName(save, title, filter, folder.c_str(), "preset.vis", save, out)) return false;
  std::string path = out;
  const size_t dot = path.find_last_of('.'), slash = path.find_last_of("\\/");
  // Only a dot after the last slash starts an extension. "preset.txt" becomes "preset.vis", while
  // a dot in a folder name stays untouched. The caller's buffer must hold MAX_PATH characters.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  path += ".vis";
  host::CopyBounded(out, MAX_PATH, path.c_str());
  return true;
}

void OsciCommand(UINT id) {
  // This command and the next two come before the settings are fetched, because they also work
  // when no visualisation window has been active.
  if (id == 33275) {
    if (!ActivateLastOsci()) {
      ReopenVisualisationWindows(true, true);
    } else {
      ReopenOsciWindows();
      CloseFloatingWindows();
    }
    UpdateOsciButton(GetMixerVip());
    return;
  }
  if (id == 33868) return SetVisualisationOutput(true);
  if (id == 33838) {
    OpenNewOsciWindow();
    return;
  }
  OsciSettings* s = GetLastOsciSettings();
  if (!s) return;
  if (const LONG kind = OsciKindOf(id); kind >= 0) return SetOsciDisplayKind(kind);
  // Each branch of this chain changes one setting and goes on to the refresh at the end. Branches
  // that return early were cancelled, changed nothing, or call a function that takes over the
  // whole command.
  if (const LONG bit = OsciToggleBit(id)) s->OsciFlags ^= bit;
  else if (id == 33727) s->OsciFlags &= ~(OSCI_FLAG_AVERAGE | OSCI_FLAG_POWER);
  else if (id == 33728) s->OsciFlags = (s->OsciFlags & ~OSCI_FLAG_POWER) | OSCI_FLAG_AVERAGE;
  else if (id == 33729) s->OsciFlags = (s->OsciFlags & ~OSCI_FLAG_AVERAGE) | OSCI_FLAG_POWER;
  else if (const LONG ch = OsciChannelOf(id); ch >= 0) s->OsciFlags = (s->OsciFlags & ~OSCI_CHANNEL_MASK) | ch;
  else if (id == 33718 || id == 33714) s->OsciPeakMax = id == 33714 ? 6 : 0;
  else if (const LONG min = OsciMinOf(id); min <= 0) s->OsciPeakMin = min;
  else if (const LONG hold = OsciHoldOf(id)) s->OsciPeakHold = hold;
  else if (const LONG decay = OsciDecayOf(id)) {
    s->OsciPeakHoldDownDecay = decay;
    // The chosen decay gives way to the interval: 434 chosen with an interval of 1000 is stored as
    // 1100.
    if (s->OsciPeakDecay >= decay) s->OsciPeakHoldDownDecay = s->OsciPeakDecay + 100;
  } else if (const LONG interval = OsciIntervalOf(id)) {
    s->OsciPeakDecay = interval;
    KeepDecayAboveInterval(s);
  } else if (id == 33843) {
    // A stored -1 is shown as 0, and an entry of 0 or less is stored as -1, so the special value
    // survives the dialog.
    LONG v = s->OsciPeakHold < 0 ? 0 : s->OsciPeakHold;
    if (!NumberDialog(1700, 1701, &v)) return;
    s->OsciPeakHold = v <= 0 ? -1 : v;
  } else if (id == 33853 || id == 33862) {
    // Both commands share the conversion; the reference chooses the field that is read and
    // written.
    LONG& field = id == 33853 ? s->OsciPeakHoldDownDecay : s->OsciPeakDecay;
    // The dialog shows other units than those stored: 868 appears as 1000, and 1000 is stored as
    // 868 again. Adding 0.5 before the cast rounds to the nearest whole number.
    LONG v = static_cast<LONG>(field * 1.152 + 0.5);
    if (!NumberDialog(id == 33853 ? 1702 : 1704, id == 33853 ? 1703 : 1705, &v)) return;
    // At least 1 is stored, so an entry of 0 can't produce a zero interval or decay.
    field = std::max<LONG>(1, static_cast<LONG>(v * 0.868 + 0.5));
    KeepDecayAboveInterval(s);
  } else if (id == 33863) {
    LONG v = s->OsciAnalyzerBands;
    if (!NumberDialog(1706, 1707, &v)) return;
    s->OsciAnalyzerBands = std::clamp<LONG>(v, 5, 500);
  } else if (id == 33837) {
    return ResetOsciSettings();
  } else if (COLORREF* c = OsciColourOf(s, id)) {
    COLORREF v = *c;
    if (!ChooseObjectColour(GetMainFrameWindow(), &v) || v == *c) return;
    *c = v;
  } else if (id == 33859 || id == 33860) {
    char path[MAX_PATH];
    if (!AskOsciSetupFile(id == 33860, path)) return;
    if (id == 33860) {
      // Saving changes no setting, so it returns without the refresh; only a failure is reported.
      if (!SaveOsciSetup(path, *s)) MessageBoxText("The setup could not be written.", MB_OK | MB_ICONSTOP);
      return;
    }
    if (!LoadOsciSetup(path, s)) return;
  }
  RefreshOsciWindows();
}

void UpdateOsciCommand(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  if (id == 33275) return ui->SetCheck(HasActiveOsciWindow() ? 1 : 0);
  if (id == 33868) return ui->SetCheck(IsVisualisationOnMaster() ? 1 : 0);
  OsciSettings* s = GetLastOsciSettings();
  // With no window to describe, just the command that opens a new one stays enabled.
  if (!s) {
    ui->Enable(id == 33838);
    return;
  }
  const LONG kind = s->OsciType, f = s->OsciFlags;
  // Kinds 3 and 4 share the frequency options, and the channel and averaging entries depend on
  // this too.
  const bool spectra = kind == 3 || kind == 4;
  if (const LONG k = OsciKindOf(id); k >= 0) return ui->SetRadio(kind == k);
  if (const LONG bit = OsciToggleBit(id)) {
    // Enabling and checking are separate: a greyed option still shows whether its bit is set.
    if (id == 33735) ui->Enable(spectra);
    if (id == 33836 || id == 33855) ui->Enable(kind == 2);
    return ui->SetCheck(id == 33839 ? !(f & bit) : (f & bit) != 0);
  }
  if (id == 33727 || id == 33728 || id == 33729) {
    // The averaging choices need a spectrum kind with the logarithmic frequency flag set, and are
    // grey otherwise.
    ui->Enable(spectra && (f & OSCI_FLAG_LOG_FREQ));
    const LONG mode = f & (OSCI_FLAG_AVERAGE | OSCI_FLAG_POWER);
    return ui->SetRadio(id == 33727 ? mode == 0 : id == 33728 ? mode == OSCI_FLAG_AVERAGE : mode == OSCI_FLAG_POWER);
  }
  if (const LONG ch = OsciChannelOf(id); ch >= 0) {
    ui->Enable(spectra);
    return ui->SetRadio((f & OSCI_CHANNEL_MASK) == ch);
  }
  if (id == 33718 || id == 33714) return ui->SetRadio(s->OsciPeakMax == (id == 33714 ? 6 : 0));
  if (const LONG min = OsciMinOf(id); min <= 0) return ui->SetRadio(s->OsciPeakMin == min);
  if (const LONG hold = OsciHoldOf(id)) {
    ui->Enable(kind == 2 || kind == 3);
    return ui->SetRadio(s->OsciPeakHold == hold);
  }
  if (id == 33843) return ui->Enable(kind == 2 || kind == 3);
  if (const LONG decay = OsciDecayOf(id)) return ui->SetRadio(s->OsciPeakHoldDownDecay == decay);
  if (const LONG interval = OsciIntervalOf(id)) return ui->SetRadio(s->OsciPeakDecay == interval);
  if (id == 32997) return ui->Enable(kind == 0 || kind == 1);
  if (id == 33856 || id == 33857 || id == 33858) return ui->Enable(kind >= 2);
  if (id == 33894) return ui->Enable(kind == 2);
}

}  // namespace

void ApplyObjectColours(COLORREF oldFore, COLORREF oldBack) {
  if (!g_GlobalInfo) return;
  const COLORREF fore = g_Colors.ForeGround, back = g_Colors.BackGround;
  // Passing -1 as the old foreground recolours every object, whatever its colours. -1 sets all 32
  // bits, which no plain RGB colour does.
  const bool all = oldFore == static_cast<COLORREF>(-1);
  if (!all && fore == oldFore && back == oldBack) return;
  for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    for (auto* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        // Foreground and background are compared separately. An object with a foreground of its
        // own but the old default background keeps the first and gets the new second.
        if (all || o->ple_ForeColor == oldFore) o->ple_ForeColor = fore;
        if (all || o->ple_BackColor == oldBack) o->ple_BackColor = back;
      }
}

void TileProjectWindows(CMDIFrameWnd* frame) {
  // Positions left from an earlier tiling are dropped, and the present ones must be read before
  // MDITile moves the windows.
  TiledPlacements().clear();
  ForEachProjectFrame([](HWND w) {
    WINDOWPLACEMENT place{};
    // GetWindowPlacement fails unless the length is filled in.
    place.length = sizeof place;
    if (::GetWindowPlacement(w, &place)) TiledPlacements()[w] = place;
  });
  gTiled = true;
  if (frame) frame->MDITile(MDITILE_HORIZONTAL);
}

void UntileProjectWindows() {
  if (!gTiled) return;
  ForEachProjectFrame([](HWND w) {
    // A window opened after the tiling has no stored placement and stays where it is. Closed ones
    // aren't met, as the walk goes over the projects that exist now.
    const auto it = TiledPlacements().find(w);
    if (it != TiledPlacements().end()) ::SetWindowPlacement(w, &it->second);
  });
  TiledPlacements().clear();
  gTiled = false;
}

bool ProjectWindowsTiled() { return gTiled; }

LONG CountObjectsInSight(ProjektInfo* p) {
  if (!p) return 0;
  const LONG display = p->pi_CurrentDisplay >= 0 && p->pi_CurrentDisplay < 3 ? p->pi_CurrentDisplay : 0;
  const LONG first = p->pi_VisibleStartChannels[display], last = p->pi_VisibleEndChannels[display];
  LONG n = 0, index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++index) {
    // Tracks outside the visible rows don't count. An end below the start sets no lower limit:
    // start 2 and end 5 count tracks 2 to 5, start 2 and end 0 count everything from track 2 on.
    if (index < first || (last >= first && index > last)) continue;
    const DisplayInfo& di = t->si_Displays[display];
    // Counts objects that overlap the visible time. One that ends exactly at the first visible
    // sample, or starts exactly at the last, is left out.
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_StartZeit < di.di_LastSample && o->ple_EndZeit > di.di_FirstSample) ++n;
  }
  return n;
}

// The pages of the system options: folders and skins, playback devices and
// buffers, and the two pages its page buttons ask for.
bool IsSystemOptionsCommand(UINT id) { return id == 32808 || id == 33816 || id == 33879 || id == 33880; }

bool IsFrameCommand(UINT id) {
  // Must name every id RunFrameCommand acts on. It also has 33897 to 33900, which do nothing there
  // and are merely shown grey by UpdateFrameCommand.
  return IsSystemOptionsCommand(id) || IsMouseModeCommand(id) || ObjectModeOf(id) || GridStyleOf(id) >= 0 || Between(id, 33219, 33222) ||
         DisplayColourOf(id) || id == 32909 || id == 33782 || id == 33504 || id == 33021 || id == 33140 || id == 33141 || id == 33142 || id == 33143 || id == 33588 || RowsOf(id) || FieldKindOf(id) >= 0 || id == 33512 ||
         id == 33513 || id == 33515 || id == 33516 || id == 33520 || id == 33522 || id == 33523 || id == 33525 ||
         id == 33526 || id == 33517 || IsHelpCommand(id) || IsWorkspaceCommand(id) || IsShortcutEditorCommand(id) || IsOsciCommand(id) || id == 33274 || id == 33589 || id == 33553 || Between(id, 33550, 33552) || id == 33057 || id == 33060 ||
         Between(id, 33897, 33900) || Between(id, kPopupListFirstId, kPopupListLastId) || id == 33279 || id == 33158;
}

void PlaceHalfHeight() {
  // With the sequencer link the link places the window and tells the peers
  // where the free area below begins.
  if (g_Link.ls_MainWindow) {
    ArrangeLinkedWindows();
    return;
  }
  HWND main = GetMainFrameWindow();
  if (!main) return;
  // The full-screen height is that of a maximised window's client area, so the caption is added
  // before halving: 1017 and 23 give a bottom of 520.
  const int bottom = (GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION)) / 2;
  PlaceShownNormally(main, RECT{0, 0, GetSystemMetrics(SM_CXFULLSCREEN), bottom});
}

void RunFrameCommand(UINT id) {
  // The families are tested one after another and the first match ends the command.
  // UpdateFrameCommand must sort ids the same way, or a check mark would describe something else
  // than the command does.
  if (IsMouseModeCommand(id)) return MouseModeCommand(id);
  if (const LONG m = ObjectModeOf(id)) {
    g_Settings.ObjectMode = m;
    return;
  }
  if (const LONG s = GridStyleOf(id); s >= 0) {
    g_GridLineStyle = s;
    return RedrawAllProjects();
  }
  if (Between(id, 33219, 33222)) {
    // Indexed by the distance from 33219, so 33221 gives 100. UpdateFrameCommand has the same
    // table, and the two must stay equal.
    static const LONG heights[4] = {25, 50, 100, 200};
    g_Settings.VideoHeight = heights[id - 33219];
    return RedrawAllProjects();
  }
  if (RowsOf(id) || FieldKindOf(id) >= 0) return TimeFieldCommand(id);
  if (COLORREF* colour = DisplayColourOf(id)) return EditDisplayColour(colour);
  if (IsHelpCommand(id)) return HelpCommand(id);
  if (IsWorkspaceCommand(id)) return WorkspaceCommand(id);
  if (IsShortcutEditorCommand(id)) return EditShortcutsAndMenu();
  if (IsOsciCommand(id)) return OsciCommand(id);
  if (IsSystemOptionsCommand(id)) {
    ShowSystemOptions(id);
    return;
  }
  switch (id) {
    case 32909: {
      // The wave projects of the hard-disk folder, chosen and deleted with their files.
      char folder[MAX_PATH];
      // The dialog gets a copy in a buffer of its own, so the folder in the settings isn't handed
      // out for writing.
      host::CopyBounded(folder, sizeof folder, g_Settings.HDDirectory);
      DeleteProjectFilesDialog(21261, folder, 21262);
      return;
    }
    case 33504: ImportEdlCommand(); return;
    case 33158: ToggleTransportConsole(); return;
    case 33279: RunWaveformGenerator(nullptr); return;  // no project window is active
    case 33782: {
      // Without a project window every VIP file may be chosen.
      const EnterModalState modal;
      DeleteVipDialog(nullptr);
      return;
    }
    case 33021: UntileProjectWindows(); return;
    case 33060: PlaceHalfHeight(); return;
    default: break;
  }
  // The entries of a popup list when no project window took them.
  if (Between(id, kPopupListFirstId, kPopupListLastId)) {
    OnPopupListEntry(GetActiveProject(), id);
    return;
  }
  switch (id) {
    case 33057: ShowSystemInformation(); return;
    case 33140:
      if (GetTimeDisplayWindow())
        CloseTimeDisplay();
      else
        ShowTimeDisplay();
      return;
    case 33141: return OpenTimeDisplayFontDialog();
    case 33142: return EditTimeDisplayColour(&g_TimeDisplayBackColor);
    case 33588: return ResetAllColours();
    case 33143: return EditTimeDisplayColour(&g_TimeDisplayTextColor);
    case 33512:
    case 33513:
    case 33515:
    case 33516:
    case 33520:
    case 33522:
    case 33523:
    case 33525:
    // Without flat bars all nine ids just show message 358. With them, ids from 33520 on reset the
    // buttons and the lower ones open the editor.
    case 33526:
      // The button editors and resets belong to the flat bars.
      if (!FlatToolbars()) MessageBoxId(358, MB_OK);
      else if (id >= 33520 && g_MainFrame) g_MainFrame->ResetToolbarButtons(id);
      else if (g_MainFrame) g_MainFrame->EditToolbarButtons(id);
      return;
    case 33517:
      // Flips the stored flag only. FlatToolbars reads the shared frame objects and not this flag.
      if (MessageBoxId(359, MB_OKCANCEL) == IDOK) g_Settings.Flags2 ^= kFlags2FlatToolbars;
      return;
    case 33274: g_Settings.Flags ^= 0x4000000; return;
    // The bit switches something off, as does the tool tip flag below, so UpdateFrameCommand shows
    // both entries checked while their bit is clear.
    case 33589: g_Settings.Flags2 ^= 0x2000; return;
    case 33553: g_Settings.Flags2 ^= kFlags2NoToolTips; return;
    // Bits 0x100 and 0x200 together hold one choice of three: this command sets the first, 33551
    // clears both and 33552 sets the second. Each clears the bit it doesn't set, so the two are
    // never left set together.
    case 33550: g_Settings.Flags2 = (g_Settings.Flags2 | 0x100) & ~0x200u; return;
    case 33551: g_Settings.Flags2 &= ~0x300u; return;
    case 33552: g_Settings.Flags2 = (g_Settings.Flags2 | 0x200) & ~0x100u; return;
    default: return;
  }
}

void UpdateFrameCommand(CCmdUI* ui) {
  if (!ui) return;
  const UINT id = ui->m_nID;
  ProjektInfo* p = GetActiveProject();
  if (IsMouseModeCommand(id)) {
    const LONG m = ModeOf(id);
    if (Between(id, 33135, 33138)) {
      // 33136 and 33137 both stand for wave mode 16, so they are checked together.
      const LONG wave = id == 33138 ? 1 : id == 33135 ? 8 : 16;
      ui->SetCheck(g_Settings.MouseModeWave == wave);
      return;
    }
    // The scrub entry tests its bit alone, because scrubbing is added to another mode. For 33009,
    // mode 0 isn't enough: g_OldMouseMode must be set too.
    if (id == 33198)
      ui->SetCheck((g_Settings.MouseMode & MOUSE_SCRUB_BIT) != 0);
    else if (id == 33353)
      ui->SetCheck(g_OldMouseMode);
    else
      ui->SetCheck(g_Settings.MouseMode == m && (id != 33009 || g_OldMouseMode));
    // Ranges and draw volume serve wave projects too.
    if (id != 33010 && id != 33137) ui->Enable(!WaveLike(p));
    return;
  }
  if (const LONG m = ObjectModeOf(id)) return ui->SetCheck(g_Settings.ObjectMode == m);
  if (const LONG s = GridStyleOf(id); s >= 0) return ui->SetCheck(g_GridLineStyle == s);
  if (Between(id, 33219, 33222)) {
    static const LONG heights[4] = {25, 50, 100, 200};
    return ui->SetCheck(g_Settings.VideoHeight == heights[id - 33219]);
  }
  // An invalid display or field number falls back as in TimeFieldCommand, which also keeps the
  // indexes within the tables.
  const LONG d = g_CurrentTimeDisplay >= 0 && g_CurrentTimeDisplay <= 3 ? g_CurrentTimeDisplay : 3;
  if (const LONG rows = RowsOf(id)) return ui->SetCheck(g_Settings.TimeDisplayRows[d] == rows);
  if (const LONG k = FieldKindOf(id); k >= 0) {
    const LONG row = g_CurrentTimeField >= 0 && g_CurrentTimeField < 5 ? g_CurrentTimeField : 0;
    return ui->SetCheck(g_Settings.TimeEditMaps[d][row] == k);
  }
  if (IsHelpCommand(id)) return UpdateHelpCommand(ui);
  if (IsWorkspaceCommand(id)) return UpdateWorkspaceCommand(ui);
  if (IsOsciCommand(id)) return UpdateOsciCommand(ui);
  if (IsSystemOptionsCommand(id)) return ui->Enable(TRUE);
  switch (id) {
    // The video window's sizes need a video shown, which no project does
    // without the video decoding.
    case 33897: case 33898: case 33899: case 33900: ui->Enable(FALSE); return;
    case 33158: ui->Enable(TRUE); ui->SetCheck(IsTransportOpen()); return;
    default: break;
  }
  if (Between(id, kPopupListFirstId, kPopupListLastId)) {
    // The entries can be chosen only while the popup list is in mode 1, 2, 3 or 5.
    ui->Enable(g_PopupListMode == 1 || g_PopupListMode == 2 || g_PopupListMode == 3 || g_PopupListMode == 5);
    return;
  }
  switch (id) {
    case 33140: ui->SetCheck(GetTimeDisplayWindow() != nullptr); return;
    case 33589: ui->SetCheck(!(g_Settings.Flags2 & 0x2000)); return;
    case 33553: ui->SetCheck(!(g_Settings.Flags2 & kFlags2NoToolTips)); return;
    case 33274: ui->SetCheck((g_Settings.Flags & 0x4000000) != 0); return;
    // Commands without a case keep the state the menu gave them; for 33550 to 33552 this means
    // that the current choice isn't shown.
    default: return;
  }
}
