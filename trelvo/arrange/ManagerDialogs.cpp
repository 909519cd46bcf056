/*
 * Runs three modal dialogs over a project's lists: the named ranges, the markers, and quick entry
 * of a series of markers. The functions that start a dialog register the templates, keep a context
 * struct on their stack and pass its address through DialogBoxParam; the dialog procedure stores
 * it in DWLP_USER and reads it back on later messages. Edits go straight into the project's own
 * entries, so OK and Cancel end the two managers alike. The list boxes are only views, refilled
 * from those entries after a change. The marker list input can run on top of the marker manager
 * and reports to it by message.
 */
#include "trelvo/arrange/ManagerDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ViewCommands.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr UINT IDS_NO_ACTIVE_PROJECT = 21236;
constexpr UINT IDS_REMOVE_MARKER_TEXT = 573;
constexpr UINT IDS_CREATE_MARKER_TEXT = 574;
// Used twice for the name field: as the EM_LIMITTEXT of the edit and as the cut applied when its
// text is read back.
constexpr LONG kRangeNameChars = 29;
constexpr LONG kMarkerNameChars = 127;

const DWORD kVisible = WS_VISIBLE, kButton = WS_TABSTOP | WS_VISIBLE;
const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;

// Has to run before DialogBoxParam asks for one of these templates. The once_flag lets each
// function that starts a dialog call it without checking whether another did so before.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::DialogResource r = host::MakeDialogResource(IDD_RANGE_MANAGER, "Range Manager", host::kModalDialogStyle, 200, 170);
    // LBS_NOTIFY is what makes the list send LBN_SELCHANGE, on which SelectRangeLine depends.
    // There is no LBS_SORT, so lines keep the order in which they are added; the index arithmetic
    // of the range manager relies on that.
    r.items.push_back({"LISTBOX", "", IDC_MANAGER_LIST, 6, 6, 120, 120, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kButton});
    r.items.push_back({"EDIT", "", IDC_MANAGER_NAME, 6, 130, 120, 12, kEdit});
    r.items.push_back({"BUTTON", "&Delete Definition", IDC_RANGE_DELETE, 132, 6, 62, 14, BS_PUSHBUTTON | kButton});
    r.items.push_back({"BUTTON", "New Range", IDC_RANGE_NEW, 132, 24, 62, 14, BS_PUSHBUTTON | kButton});
    r.items.push_back({"BUTTON", "&Play Once", IDC_RANGE_PLAY_ONCE, 132, 48, 62, 14, BS_PUSHBUTTON | kButton});
    r.items.push_back({"BUTTON", "Play &Loop", IDC_RANGE_PLAY_LOOP, 132, 66, 62, 14, BS_PUSHBUTTON | kButton});
    r.items.push_back({"BUTTON", "&OK", IDOK, 132, 150, 62, 14, BS_DEFPUSHBUTTON | kButton});
    host::RegisterDialog(nullptr, r);

    host::DialogResource m =
        host::MakeDialogResource(IDD_MARKER_MANAGER, "Marker Manager", host::kModalDialogStyle, 260, 200);
    // LBS_USETABSTOPS makes the list expand the tab that MarkerLine puts between name and
    // position; the stop itself is set in WM_INITDIALOG.
    m.items.push_back({"LISTBOX", "", IDC_MANAGER_LIST, 6, 6, 170, 120,
                       LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | kButton});
    m.items.push_back({"STATIC", "Name:", -1, 6, 132, 40, 10, SS_LEFT | kVisible});
    m.items.push_back({"EDIT", "", IDC_MANAGER_NAME, 50, 130, 126, 12, kEdit});
    m.items.push_back({"STATIC", "Position:", -1, 6, 148, 40, 10, SS_LEFT | kVisible});
    // Created without WS_VISIBLE because it lies on the same spot as "Position:". MarkerProc shows
    // it only when the manager has a caption, that is, when it was opened for an object.
    m.items.push_back({"STATIC", "Position in Audio", IDC_MARKER_AUDIO_POSITION, 6, 148, 40, 10, SS_LEFT});
    m.items.push_back({"EDIT", "", IDC_MARKER_TIME, 50, 146, 126, 12, kEdit});
    m.items.push_back({"STATIC", "ISRC:", -1, 6, 164, 40, 10, SS_LEFT | kVisible});
    m.items.push_back({"EDIT", "", IDC_MARKER_ISRC, 50, 162, 126, 12, kEdit});
    m.items.push_back({"BUTTON", "Delete selected...", IDC_MARKER_DELETE, 182, 6, 72, 14, BS_PUSHBUTTON | kButton});
    m.items.push_back({"BUTTON", "Delete all Markers", IDC_MARKER_DELETE_ALL, 182, 24, 72, 14, BS_PUSHBUTTON | kButton});
    m.items.push_back({"BUTTON", "&Marker", IDC_MARKER_SET, 182, 42, 72, 14, BS_PUSHBUTTON | kButton});
    m.items.push_back({"BUTTON", "&Play Marker", IDC_MARKER_PLAY, 182, 66, 72, 14, BS_PUSHBUTTON | kButton});
    m.items.push_back({"BUTTON", "Play &Loop", IDC_MARKER_PLAY_LOOP, 182, 84, 72, 14, BS_PUSHBUTTON | kButton});
    m.items.push_back({"BUTTON", "&Stop", IDC_MARKER_STOP, 182, 102, 72, 14, BS_PUSHBUTTON | kButton});
    m.items.push_back({"BUTTON", "Marker L&ist...", IDC_MARKER_LIST_INPUT, 182, 126, 72, 14, BS_PUSHBUTTON | kButton});
    m.items.push_back({"BUTTON", "&OK", IDOK, 182, 180, 72, 14, BS_DEFPUSHBUTTON | kButton});
    host::RegisterDialog(nullptr, m);

    host::DialogResource l =
        host::MakeDialogResource(IDD_MARKER_LIST_INPUT, "Marker List Input", host::kModalDialogStyle, 230, 118);
    l.items.push_back({"BUTTON", "Generate Marker Name", IDC_MLI_GENERATE, 6, 6, 120, 10, BS_AUTOCHECKBOX | kButton});
    l.items.push_back({"STATIC", "Prefix:", -1, 6, 22, 40, 10, SS_LEFT | kVisible});
    l.items.push_back({"EDIT", "", IDC_MLI_PREFIX, 50, 20, 100, 12, kEdit});
    l.items.push_back({"STATIC", "Number:", -1, 156, 22, 30, 10, SS_LEFT | kVisible});
    l.items.push_back({"EDIT", "", IDC_MLI_NUMBER, 188, 20, 36, 12, kEdit | ES_NUMBER});
    l.items.push_back({"STATIC", "Name:", -1, 6, 40, 40, 10, SS_LEFT | kVisible});
    l.items.push_back({"EDIT", "", IDC_MLI_NAME, 50, 38, 174, 12, kEdit});
    l.items.push_back({"STATIC", "Position:", -1, 6, 60, 40, 10, SS_LEFT | kVisible});
    l.items.push_back({"EDIT", "", IDC_MLI_TIME, 50, 56, 174, 16, ES_RIGHT | kEdit});
    // The default button here is Next and not OK, so that Enter goes on to another marker instead
    // of closing the dialog.
    l.items.push_back({"BUTTON", "Next Marker (Enter)", IDC_MLI_NEXT, 6, 96, 90, 14, BS_DEFPUSHBUTTON | kButton});
    l.items.push_back({"BUTTON", "&OK", IDOK, 118, 96, 50, 14, BS_PUSHBUTTON | kButton});
    l.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 174, 96, 50, 14, BS_PUSHBUTTON | kButton});
    host::RegisterDialog(nullptr, l);
  });
}

// Gives an empty string when the control has no text. Text past 255 characters is cut, which is
// well above the limits the callers apply afterwards.
std::string ItemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// The flags are set first so that they are in place when MySpace runs. The range manager passes 8
// for "Play Once" and 0 for "Play Loop".
void TogglePlay(ProjektInfo* p, DWORD flags) {
  SetProjectPlayFlags(p, flags);
  MySpace(p, 0);
}

// --- range manager ----------------------------------------------------------

struct RangeManager {
  ProjektInfo* project;
  // The history as it was when the dialog opened: the source of the "Backup" lines, and what
  // OpenRangeManager writes back at the end.
  RangeInfo history[5];
  // True while the code itself writes the name field. SetDlgItemText sends EN_CHANGE before it
  // returns, and without this flag RenameRange would take that for typing.
  bool filling;
};

// Rebuilds the list as the ranges in list order followed by up to five backups. Line i is
// therefore range i while i is below the number of ranges, and backup i minus that number after
// it; SelectRangeLine counts on this layout.
void FillRanges(HWND dialog, RangeManager& c) {
  const HWND list = GetDlgItem(dialog, IDC_MANAGER_LIST);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  LONG index = 0, selected = -1;
  for (auto* r = FirstEntry<PlayListEntry>(&c.project->pi_Ranges); r; r = NextEntry(r), ++index) {
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->ple_Name));
    if (r == c.project->pi_SelectedRange) selected = index;
  }
  for (int k = 0; k < 5; ++k) {
    // An entry whose two edges are equal holds no range; the first such entry ends the backups, so
    // the lines "Backup 1", "Backup 2" and so on have no holes.
    if (c.history[k].ri_Left == c.history[k].ri_Right) break;
    char text[32];
    std::snprintf(text, sizeof text, "Backup %d", k + 1);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  if (selected >= 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  c.filling = true;
  SetDlgItemText(dialog, IDC_MANAGER_NAME, c.project->pi_SelectedRange ? c.project->pi_SelectedRange->ple_Name : "");
  c.filling = false;
}

// Walks the list from its head; null when the index lies past the last range, which is how
// SelectRangeLine recognises a backup line.
PlayListEntry* RangeAt(ProjektInfo* p, LONG index) {
  LONG i = 0;
  for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges); r; r = NextEntry(r), ++i)
    if (i == index) return r;
  return nullptr;
}

void SelectRangeLine(HWND dialog, RangeManager& c) {
  ProjektInfo* p = c.project;
  const LONG sel = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_GETCURSEL, 0, 0));
  if (sel < 0) return;
  if (PlayListEntry* r = RangeAt(p, sel)) {
    ApplyRecalledRange(p, r->ple_StartZeit, r->ple_EndZeit, r->ple_LowerBound, r->ple_UpperBound, 1);
    // Set before the name is shown, because RenameRange writes to pi_SelectedRange and not to the
    // line selected in the list.
    p->pi_SelectedRange = r;
    c.filling = true;
    SetDlgItemText(dialog, IDC_MANAGER_NAME, r->ple_Name);
    c.filling = false;
    return;
  }
  // A backup line: entry N of the project's history as it is now.
  const LONG n = sel - p->pi_RangeCount;
  if (n < 0 || n >= 5) return;
  // A backup is not a stored range, so nothing stays selected: Delete and the name field then have
  // no entry to act on.
  p->pi_SelectedRange = nullptr;
  // Copied by value, so the edges handed to SetRange stay the same even if the history entries
  // move during the call.
  const RangeInfo chosen = p->pi_RangeHistory[n];
  SetRange(p, &p->pi_RangeInfo, chosen, 1);
}

// Runs on each EN_CHANGE, so the stored name follows the typing letter by letter.
void RenameRange(HWND dialog, RangeManager& c) {
  PlayListEntry* r = c.project->pi_SelectedRange;
  if (c.filling || !r) return;
  const std::string name = ItemText(dialog, IDC_MANAGER_NAME).substr(0, kRangeNameChars);
  host::CopyBounded(r->ple_Name, sizeof r->ple_Name, name);
  LONG index = 0;
  for (auto* e = FirstEntry<PlayListEntry>(&c.project->pi_Ranges); e && e != r; e = NextEntry(e)) ++index;
  const HWND list = GetDlgItem(dialog, IDC_MANAGER_LIST);
  // A list box has no message for changing a line's text, so the line is deleted and inserted
  // again at the same index. The deletion drops the selection, hence LB_SETCURSEL; sent from code
  // it raises no LBN_SELCHANGE, so the range is not recalled once more.
  SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(r->ple_Name));
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

INT_PTR CALLBACK RangeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Messages can arrive before that, which is why
  // WM_COMMAND tests c first.
  auto* c = reinterpret_cast<RangeManager*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<RangeManager*>(lParam);
      SendDlgItemMessage(dialog, IDC_MANAGER_NAME, EM_LIMITTEXT, kRangeNameChars, 0);
      FillRanges(dialog, *c);
      return TRUE;
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_MANAGER_LIST && code == LBN_SELCHANGE) {
        SelectRangeLine(dialog, *c);
        return TRUE;
      }
      if (id == IDC_MANAGER_NAME && code == EN_CHANGE) {
        RenameRange(dialog, *c);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      ProjektInfo* p = c->project;
      switch (id) {
        case IDC_RANGE_DELETE:
          if (PlayListEntry* r = p->pi_SelectedRange) {
            // The entry is unlinked and deselected before it is freed, since FillRanges reads both
            // the list and pi_SelectedRange right afterwards.
            RemoveListEntry(r, &p->pi_RangeCount);
            p->pi_SelectedRange = nullptr;
            FreePlayListEntry(r);
            FillRanges(dialog, *c);
          }
          return TRUE;
        case IDC_RANGE_NEW:
          StoreRangeNumber(p, 12);
          FillRanges(dialog, *c);
          return TRUE;
        case IDC_RANGE_PLAY_ONCE: TogglePlay(p, 8); return TRUE;
        case IDC_RANGE_PLAY_LOOP: TogglePlay(p, 0); return TRUE;
        case IDOK:
        // Escape and the close box arrive as IDCANCEL. They return IDOK too, as the changes are
        // already in the project and there is nothing to take back.
        case IDCANCEL: EndDialog(dialog, IDOK); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

// --- marker manager ---------------------------------------------------------

// A key of the table that the manager's controls hand over (wParam).
constexpr UINT WM_MARKER_KEY = WM_USER + 139;

struct MarkerManager {
  ProjektInfo* project;
  // The project that holds the object when the manager was opened for one; null when it works on a
  // project's own markers. When set, it is marked as modified and redrawn along with the markers'
  // project.
  ProjektInfo* vip;
  PlayListEntry* object;
  // Added to a marker's position for display and subtracted from what is typed. With offset 10000
  // a marker at 500 is shown as 10500, and typing 10500 stores 500 again.
  LONG offset;
  // Where "Play Marker" starts: the position of the marker last gone to, moved, or made current by
  // a deletion; 0 after opening.
  LONG lastPosition;
  bool filling;
  // Set by typing in the name field and read when it loses the focus, so that the holding project
  // is redrawn once and not at each letter.
  bool nameEdited;
  std::string caption;
};

std::vector<PlayListEntry*> MarkersOf(ProjektInfo* p) {
  std::vector<PlayListEntry*> v;
  for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) v.push_back(m);
  return v;
}

// The name and the displayed position, parted by a tab that the list box expands into two columns.
std::string MarkerLine(MarkerManager& c, PlayListEntry* m) {
  char position[64] = "";
  FormatPosition(c.project, c.offset + m->ple_StartZeit, position, 0, 1);
  return std::string(m->ple_Name) + "\t" + position;
}

void RedrawHolder(MarkerManager& c) {
  if (c.vip)
    RedrawProject(c.vip);
  else
    RedrawTimeRulers(c.project);
}

// With a null marker the three fields are emptied. The filling flag stays up for all of it, so
// that writing the name does not come back as a rename.
void ShowMarker(HWND dialog, MarkerManager& c, PlayListEntry* m) {
  c.filling = true;
  char position[64] = "";
  if (m) FormatPosition(c.project, c.offset + m->ple_StartZeit, position, 0, 1);
  SetDlgItemText(dialog, IDC_MANAGER_NAME, m ? m->ple_Name : "");
  SetDlgItemText(dialog, IDC_MARKER_TIME, position);
  SetDlgItemText(dialog, IDC_MARKER_ISRC, m ? m->ple_Isrc : "");
  c.filling = false;
}

void FillMarkers(HWND dialog, MarkerManager& c) {
  const HWND list = GetDlgItem(dialog, IDC_MANAGER_LIST);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  LONG index = 0, selected = -1;
  for (PlayListEntry* m : MarkersOf(c.project)) {
    const std::string line = MarkerLine(c, m);
    const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // Each line carries its marker as item data, so later steps get the entry itself and need not
    // count through the list.
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(m));
    if (m == c.project->pi_CurrentMarker) selected = index;
    ++index;
  }
  if (selected >= 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  // If the current marker is null or not in this list, no line is selected and the fields are
  // cleared to match.
  ShowMarker(dialog, c, selected >= 0 ? c.project->pi_CurrentMarker : nullptr);
}

// The pointer in the item data can outlive its marker, for instance when the list input on top
// deletes one before the list is refilled. It is therefore checked against the project before use,
// and callers treat null as "no line".
PlayListEntry* SelectedMarker(HWND dialog, MarkerManager& c) {
  const LRESULT sel = SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_GETCURSEL, 0, 0);
  if (sel < 0) return nullptr;
  auto* m = reinterpret_cast<PlayListEntry*>(SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_GETITEMDATA,
                                                                 static_cast<WPARAM>(sel), 0));
  return IsValidCursorEntry(c.project, m) ? m : nullptr;
}

void MarkModified(MarkerManager& c) {
  MarkVipModified(c.project);
  if (c.vip) MarkVipModified(c.vip);
}

// Runs at each change of the name field. Text set by ShowMarker or by the quote removal below is
// kept out by the filling flag.
void RenameMarker(HWND dialog, MarkerManager& c) {
  if (c.filling) return;
  PlayListEntry* m = SelectedMarker(dialog, c);
  if (!m) return;
  std::string name = ItemText(dialog, IDC_MANAGER_NAME).substr(0, kMarkerNameChars);
  if (m->ple_Flags & (MK_CD_TRACK | MK_CD_INDEX)) {
    // CD text carries no double quotes.
    const size_t first = name.find('"');
    if (first != std::string::npos) {
      name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
      c.filling = true;
      SetDlgItemText(dialog, IDC_MANAGER_NAME, name.c_str());
      // No quote stands before `first`, so the index still fits the shortened text: AB"C becomes
      // ABC with the caret at 2, between B and C, where the quote was typed.
      SendDlgItemMessage(dialog, IDC_MANAGER_NAME, EM_SETSEL, first, first);
      c.filling = false;
      MessageBeep(0);
      name = name.substr(0, 29);
    }
  }
  host::CopyBounded(m->ple_Name, sizeof m->ple_Name, name);
  c.nameEdited = true;
  const LRESULT sel = SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_GETCURSEL, 0, 0);
  const std::string line = MarkerLine(c, m);
  // Deleting the line also loses its item data and the selection. Both are restored below; without
  // the item data SelectedMarker could not find the marker at the next letter.
  SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_INSERTSTRING, static_cast<WPARAM>(sel),
                     reinterpret_cast<LPARAM>(line.c_str()));
  SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_SETITEMDATA, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(m));
  SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
  RedrawTimeRulers(c.project);
  MarkModified(c);
}

// Runs when the time field loses the focus, so an unchanged position has to return early: it must
// not mark the project as modified or rebuild the list.
void MoveMarkerTo(HWND dialog, MarkerManager& c) {
  PlayListEntry* m = SelectedMarker(dialog, c);
  if (!m) return;
  ProjektInfo* p = c.project;
  // A time before the start of the displayed section gives a negative value here and is raised to
  // 0.
  LONG position = std::max<LONG>(0, ParsePosition(p, ItemText(dialog, IDC_MARKER_TIME).c_str(), 0) - c.offset);
  // A VIP grows to hold the marker and gets one pi_Rate of room behind it: position 500000 in a
  // project of length 441000 at rate 44100 asks for 544100. The sum is formed in 64 bits because
  // it could overflow a LONG. Other project types keep their length.
  if (position > p->pi_Length && p->pi_Type == PROJECT_VIP)
    ChangeProjectLength(p, static_cast<LONGLONG>(position) + p->pi_Rate, 1);
  // Also covers a project that did not grow: the marker then lands at its end.
  position = std::min(position, p->pi_Length);
  if (position == m->ple_StartZeit) return;
  MarkModified(c);
  m->ple_StartZeit = m->ple_EndZeit = position;
  // The markers are kept sorted by position, so the entry is taken out and put back at its new
  // place. Only then can the CD markers be numbered in order.
  RemoveListEntry(m, &p->pi_MarkerCount);
  InsertCursorEntrySorted(p, m);
  RenumberCdMarkers(p);
  p->pi_CurrentMarker = m;
  c.lastPosition = position;
  RedrawHolder(c);
  FillMarkers(dialog, c);
}

void DeleteSelectedMarkerLine(HWND dialog, MarkerManager& c) {
  PlayListEntry* m = SelectedMarker(dialog, c);
  if (!m) return;
  ProjektInfo* p = c.project;
  // Read before the deletion, as the entry's links cannot be followed afterwards. The marker
  // behind becomes the current one; when the last marker goes, next is null and lastPosition keeps
  // its value.
  PlayListEntry* next = NextEntry(m);
  DeleteMarkerEntry(p, m);
  p->pi_CurrentMarker = next;
  if (next) c.lastPosition = next->ple_StartZeit;
  MarkModified(c);
  RenumberCdMarkers(p);
  FillMarkers(dialog, c);
  RedrawHolder(c);
}

// The current display shows the position in its middle; with `onlyOutside`
// only when the position lies outside its section.
void CentreDisplayOn(ProjektInfo* p, LONG position, bool onlyOutside) {
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!first) return;
  const LONG display = GetCurrentDisplay(p);
  DisplayInfo* di = &first->si_Displays[display];
  if (onlyOutside && position >= di->di_FirstSample && position <= di->di_LastSample) return;
  // At least 1, so that an empty section still gets a width. The section keeps its width when
  // moved: 1000 to 5000 centred on 10000 becomes 8000 to 12000, and centred on 500 it stops at 0
  // to 4000.
  const LONG width = std::max<LONG>(di->di_LastSample - di->di_FirstSample, 1);
  di->di_FirstSample = std::max<LONG>(0, position - width / 2);
  di->di_LastSample = di->di_FirstSample + width;
  // Only the first channel's section was changed above; this call comes before the redraw so that
  // the other channels can follow.
  SyncChannelSections(p, display);
  RedrawChangedSections(p);
}

// The line's marker becomes the current one and is shown.
void GoToLine(HWND dialog, MarkerManager& c, bool centre) {
  PlayListEntry* m = SelectedMarker(dialog, c);
  if (!m) return;
  c.project->pi_CurrentMarker = m;
  c.lastPosition = m->ple_StartZeit;
  // A double click passes centre and moves the display in any case. A single click or an arrow key
  // moves it only when the marker is out of sight, so stepping through near markers does not make
  // the picture jump.
  CentreDisplayOn(c.project, m->ple_StartZeit, !centre);
  ShowMarker(dialog, c, m);
  RedrawTimeRulers(c.project);
}

void TakeIsrc(HWND dialog, MarkerManager& c) {
  PlayListEntry* m = SelectedMarker(dialog, c);
  if (!m) return;
  const std::string isrc = ItemText(dialog, IDC_MARKER_ISRC).substr(0, 15);
  // The field is read each time it loses the focus; without this test, passing through it would
  // mark the project as modified.
  if (isrc == m->ple_Isrc) return;
  host::CopyBounded(m->ple_Isrc, sizeof m->ple_Isrc, isrc);
  MarkModified(c);
}

// Running playback is stopped before the range is rewritten and MySpace called. Equal edges, as
// "Play Marker" passes them, leave an empty range at the start position.
void PlayFrom(ProjektInfo* p, LONG from, LONG to) {
  if (IsPlaying()) StopPlayback(1);
  p->pi_RangeInfo.ri_Left = from;
  p->pi_RangeInfo.ri_Right = to;
  MySpace(p, 0);
}


// --- marker list input ------------------------------------------------------

// The prefix stays for the program run.
std::string g_MarkerPrefix;

struct MarkerListInput {
  ProjektInfo* project;
  LONG offset;
  // The marker manager to notify after each commit; null when the input runs on its own.
  HWND manager;
  PlayListEntry* marker;  // the marker being entered
  LONG lastPosition;
  // Attached to the template's time field by subclassing; WM_DESTROY has to detach it again.
  std::unique_ptr<CSmpteEdit> time;
  CFont font;  // the time entry's 12-point Arial, kept while the dialog is open
};

// Starts the next marker: raises the number, builds the name, sets a marker at the cursor and puts
// the focus into the time field. The field starts at 0, so the first marker gets number 1.
void PrepareMarker(HWND dialog, MarkerListInput& c) {
  BOOL ok = FALSE;
  const UINT typed = GetDlgItemInt(dialog, IDC_MLI_NUMBER, &ok, FALSE);
  const LONG number = static_cast<LONG>(ok ? typed : 0) + 1;
  SetDlgItemInt(dialog, IDC_MLI_NUMBER, static_cast<UINT>(number), FALSE);
  if (IsDlgButtonChecked(dialog, IDC_MLI_GENERATE) == BST_CHECKED) {
    const std::string prefix = ItemText(dialog, IDC_MLI_PREFIX);
    // Without a prefix the name is the bare number; with the prefix "Take", number 1 gives
    // "Take01" and number 100 gives "Take100". With the check box off, the name field keeps its
    // text.
    const std::string name = prefix.empty() ? host::Format("%d", static_cast<int>(number))
                                            : host::Format("%s%02d", prefix.c_str(), static_cast<int>(number));
    SetDlgItemText(dialog, IDC_MLI_NAME, name.c_str());
  }
  c.marker = SetMarkerAtCursor(c.project, -1, false);
  if (c.time && c.time->GetSafeHwnd()) c.time->SetValue(0);
  SetFocus(GetDlgItem(dialog, IDC_MLI_TIME));
}

// The marker being entered takes the time and name typed. False when the
// time lies beyond a wave project (the input stays on the marker).
bool CommitMarker(HWND dialog, MarkerListInput& c) {
  ProjektInfo* p = c.project;
  PlayListEntry* m = c.marker;
  // The marker can be null after Cancel or gone from the project; a commit arriving then, for
  // instance from a lost focus, changes nothing.
  if (!m || !IsValidCursorEntry(p, m)) return false;
  LONG entered = c.time && c.time->GetSafeHwnd() ? c.time->GetValue() : 0;
  // An unknown time counts as 0, which together with the offset below puts the marker at the
  // start.
  if (entered == kSmpteUnknown) entered = 0;
  LONG position = std::max<LONG>(0, entered - c.offset);
  bool beyond = false;
  if (position > p->pi_Length) {
    if (p->pi_Type == PROJECT_VIP)
      ChangeProjectLength(p, static_cast<LONGLONG>(position) + p->pi_Rate, 1);
    else
      beyond = true;
  }
  position = std::min(position, p->pi_Length);
  // The marker is placed even when the time was too large, at the project's end; `beyond` only
  // decides whether the input may go on.
  m->ple_StartZeit = m->ple_EndZeit = position;
  host::CopyBounded(m->ple_Name, sizeof m->ple_Name, ItemText(dialog, IDC_MLI_NAME).substr(0, kMarkerNameChars));
  RemoveListEntry(m, &p->pi_MarkerCount);
  InsertCursorEntrySorted(p, m);
  MarkVipModified(p);
  RedrawTimeRulers(p);
  c.lastPosition = position;
  // Sent and not posted, so the manager's list shows the marker before this function goes on.
  if (c.manager) SendMessage(c.manager, WM_MARKER_LIST_CHANGED, 0, 0);
  if (beyond) {
    MessageBeep(0);
    MessageBoxText("Number larger than project", MB_OK);
    // Shows the position really taken, so that the next commit from this field passes instead of
    // raising the same message.
    if (c.time && c.time->GetSafeHwnd()) c.time->SetValue(c.offset + position);
    SetFocus(GetDlgItem(dialog, IDC_MLI_TIME));
    return false;
  }
  return true;
}

INT_PTR CALLBACK MarkerListProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<MarkerListInput*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<MarkerListInput*>(lParam);
      CheckDlgButton(dialog, IDC_MLI_GENERATE, BST_CHECKED);
      SendDlgItemMessage(dialog, IDC_MLI_PREFIX, EM_LIMITTEXT, 63, 0);
      SendDlgItemMessage(dialog, IDC_MLI_NAME, EM_LIMITTEXT, kMarkerNameChars, 0);
      SetDlgItemText(dialog, IDC_MLI_PREFIX, g_MarkerPrefix.c_str());
      SetDlgItemInt(dialog, IDC_MLI_NUMBER, 0, FALSE);
      c->time = std::make_unique<CSmpteEdit>();
      c->font.CreatePointFont(120, "Arial");
      if (c->time->SubclassWindow(GetDlgItem(dialog, IDC_MLI_TIME)))
        c->time->Setup(c->project, 0, SEF_OWNER_KEYS, c->font.GetSafeHandle() ? &c->font : nullptr);
      // Comes after the subclassing, since PrepareMarker resets the time through c->time.
      PrepareMarker(dialog, *c);
      // FALSE because PrepareMarker has already set the focus; with TRUE the dialog manager would
      // move it to the first control.
      return FALSE;
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Leaving the time or the name keeps what was typed on the marker;
      // the next marker comes only with "Next Marker (Enter)".
      if ((id == IDC_MLI_TIME || id == IDC_MLI_NAME) && code == EN_KILLFOCUS) {
        CommitMarker(dialog, *c);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDC_MLI_NEXT:
          if (CommitMarker(dialog, *c)) PrepareMarker(dialog, *c);
          return TRUE;
        case IDOK:
          // The result is not looked at: OK closes in any case, and a time too large leaves the
          // marker at the project's end.
          CommitMarker(dialog, *c);
          g_MarkerPrefix = ItemText(dialog, IDC_MLI_PREFIX).substr(0, 63);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          // Cancel removes only the marker being entered; those finished with Next stay. The
          // pointer is cleared before the dialog closes, so that a field losing the focus during
          // the close finds no marker to write to.
          if (c->marker && IsValidCursorEntry(c->project, c->marker)) DeleteMarkerEntry(c->project, c->marker);
          c->marker = nullptr;
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    }
    case WM_DESTROY:
      // A dialog gets WM_DESTROY while its controls still exist, so the time control is detached
      // here, before its window goes and before the context struct that owns it leaves the stack.
      if (c && c->time && c->time->GetSafeHwnd()) c->time->UnsubclassWindow();
      return FALSE;
    default: return FALSE;
  }
}

// --- marker manager keys ------------------------------------------------------

// The controls of the open marker manager, each with its own procedure:
// Delete, Space and the arrow keys are the manager's where the table of
// keys says so.
std::map<HWND, WNDPROC> g_ManagerControlProcs;

LRESULT CALLBACK ManagerControlProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto it = g_ManagerControlProcs.find(control);
  if (it == g_ManagerControlProcs.end()) return DefWindowProc(control, msg, wParam, lParam);
  // Copied out of the map because WM_NCDESTROY below erases the entry and the original procedure
  // is still needed for the final call.
  const WNDPROC original = it->second;
  const int id = GetDlgCtrlID(control);
  // These two fields need Space for typing and give Up and Down to the list. The time field keeps
  // Delete for editing, but its Space goes to playback.
  const bool nameOrIsrc = id == IDC_MANAGER_NAME || id == IDC_MARKER_ISRC;
  HWND dialog = GetParent(control);
  if (msg == WM_KEYDOWN) {
    if (wParam == VK_DELETE && !nameOrIsrc && id != IDC_MARKER_TIME) {
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_MARKER_DELETE, BN_CLICKED), 0);
      return 0;
    }
    if (wParam == VK_SPACE && !nameOrIsrc) {
      SendMessage(dialog, WM_MARKER_KEY, VK_SPACE, 0);
      return 0;
    }
    if ((wParam == VK_UP || wParam == VK_DOWN) && nameOrIsrc) {
      SendMessage(dialog, WM_MARKER_KEY, wParam, 0);
      return 0;
    }
  }
  // A Space handled above is not typed or clicked as well.
  if ((msg == WM_CHAR || msg == WM_KEYUP) && wParam == VK_SPACE && !nameOrIsrc) return 0;
  // The last message of a window: the entry goes now, as the handle may be given to another window
  // later.
  if (msg == WM_NCDESTROY) {
    g_ManagerControlProcs.erase(it);
    SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
  return CallWindowProc(original, control, msg, wParam, lParam);
}

void TakeOverControls(HWND dialog) {
  for (int id : std::initializer_list<int>{IDC_MANAGER_LIST, IDC_MANAGER_NAME, IDC_MARKER_TIME, IDC_MARKER_ISRC, IDC_MARKER_DELETE,
                 IDC_MARKER_DELETE_ALL, IDC_MARKER_SET, IDC_MARKER_PLAY, IDC_MARKER_PLAY_LOOP, IDC_MARKER_STOP,
                 IDC_MARKER_LIST_INPUT, IDOK}) {
    HWND control = GetDlgItem(dialog, id);
    // A control already taken over is skipped. Otherwise ManagerControlProc would be stored as its
    // own original and would call itself without end.
    if (!control || g_ManagerControlProcs.count(control)) continue;
    g_ManagerControlProcs[control] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ManagerControlProc)));
  }
}

INT_PTR CALLBACK MarkerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<MarkerManager*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<MarkerManager*>(lParam);
      SendDlgItemMessage(dialog, IDC_MANAGER_NAME, EM_LIMITTEXT, kMarkerNameChars, 0);
      SendDlgItemMessage(dialog, IDC_MARKER_ISRC, EM_LIMITTEXT, 15, 0);
      {
        // The position column starts at 100 dialog units of the list's 170.
        const int stops[1] = {100};
        SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
      }
      if (!c->caption.empty()) {
        SetWindowText(dialog, c->caption.c_str());
        ShowWindow(GetDlgItem(dialog, IDC_MARKER_AUDIO_POSITION), SW_SHOW);
      }
      FillMarkers(dialog, *c);
      // After the first fill, so that the controls are set up before their keys are redirected.
      TakeOverControls(dialog);
      return TRUE;
    case WM_MARKER_LIST_CHANGED:
      if (c) FillMarkers(dialog, *c);
      return TRUE;
    case WM_MARKER_KEY: {
      if (!c) return TRUE;
      if (wParam == VK_SPACE) {
        MySpace(c->project, 0);
        return TRUE;
      }
      // The arrow keys leave the focus in the field, so no EN_KILLFOCUS comes. The ISRC is taken
      // while its marker's line is still selected, before GoToLine overwrites the field.
      TakeIsrc(dialog, *c);
      const LRESULT sel = SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_GETCURSEL, 0, 0);
      const LRESULT count = SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_GETCOUNT, 0, 0);
      // With no selection sel is -1: Down gives 0, the first line, while Up gives -2 and is
      // ignored below. At either end of the list the selection stays.
      const LRESULT next = wParam == VK_UP ? sel - 1 : sel + 1;
      if (next >= 0 && next < count) {
        SendDlgItemMessage(dialog, IDC_MANAGER_LIST, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
        GoToLine(dialog, *c, false);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      ProjektInfo* p = c->project;
      if (id == IDC_MANAGER_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        GoToLine(dialog, *c, code == LBN_DBLCLK);
        return TRUE;
      }
      if (id == IDC_MANAGER_NAME && code == EN_CHANGE) {
        RenameMarker(dialog, *c);
        return TRUE;
      }
      if (id == IDC_MANAGER_NAME && code == EN_KILLFOCUS) {
        if (c->nameEdited && c->vip) RedrawProject(c->vip);
        c->nameEdited = false;
        return TRUE;
      }
      if (id == IDC_MARKER_TIME && code == EN_KILLFOCUS) {
        MoveMarkerTo(dialog, *c);
        return TRUE;
      }
      if (id == IDC_MARKER_ISRC && code == EN_KILLFOCUS) {
        TakeIsrc(dialog, *c);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDC_MARKER_DELETE: DeleteSelectedMarkerLine(dialog, *c); return TRUE;
        case IDC_MARKER_DELETE_ALL: {
          if (!(g_Settings.Flags3 & kFlags3NoMarkerDeleteQuestion)) {
            int ask = 1;
            const int yes = TwoReqId(1052, 501, 21368, &ask);
            if (!ask) g_Settings.Flags3 |= kFlags3NoMarkerDeleteQuestion;
            if (!yes) return TRUE;
          }
          if (FirstEntry<PlayListEntry>(&p->pi_Markers)) {
            MarkModified(*c);
            // The span reaches one past pi_Length because a marker may sit exactly at the end;
            // length 441000 gives 441001, and an empty project still gets a span of 1.
            DeleteMarkers(p, 0, std::max<LONG>(1, p->pi_Length + 1), nullptr, -1, 1, 0);
            SaveUndoSnapshot(p, IDS_REMOVE_MARKER_TEXT, 0, 0);
          }
          FillMarkers(dialog, *c);
          if (c->vip) UpdateProjectViews(c->vip, 0);
          return TRUE;
        }
        case IDC_MARKER_SET:
          if (SetMarkerAtCursor(p, -1, false)) {
            MarkModified(*c);
            RedrawHolder(*c);
            FillMarkers(dialog, *c);
          }
          return TRUE;
        case IDC_MARKER_PLAY: PlayFrom(p, c->lastPosition, c->lastPosition); return TRUE;
        case IDC_MARKER_PLAY_LOOP: {
          // The loop surrounds the current range by half of pi_Rate on each side, cut to the
          // project. At rate 44100 the range 100000 to 200000 plays from 77950 to 222050. Min and
          // max are needed because the two edges may be swapped.
          const LONG half = p->pi_Rate / 2;
          const LONG a = std::max<LONG>(0, std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right) - half);
          const LONG b = std::min(p->pi_Length, std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right) + half);
          PlayFrom(p, a, b);
          return TRUE;
        }
        case IDC_MARKER_STOP: StopPlayback(1); return TRUE;
        case IDC_MARKER_LIST_INPUT:
          RunMarkerListInput(p, c->offset, dialog);
          SaveUndoSnapshot(p, IDS_CREATE_MARKER_TEXT, 0, 0);
          // Needed although each commit refreshes the list: a Cancel deletes the pending marker
          // without telling the manager.
          FillMarkers(dialog, *c);
          if (c->vip) RedrawProject(c->vip);
          return TRUE;
        case IDOK:
        case IDCANCEL: EndDialog(dialog, IDOK); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

int OpenRangeManager(ProjektInfo* p) {
  if (!p) {
    MessageBoxId(IDS_NO_ACTIVE_PROJECT, MB_OK);
    return 0;
  }
  RegisterTemplates();
  RangeManager c{};
  c.project = p;
  std::copy(std::begin(p->pi_RangeHistory), std::end(p->pi_RangeHistory), c.history);
  DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_RANGE_MANAGER), GetMainFrameWindow(), RangeProc,
                 reinterpret_cast<LPARAM>(&c));
  // Puts back the history taken at opening, so whatever recalling ranges in the dialog did to
  // pi_RangeHistory is dropped.
  std::copy(std::begin(c.history), std::end(c.history), p->pi_RangeHistory);
  return IDOK;
}

// `p` owns the markers. With an object, `p` is the object's project and `vip` the one in which the
// object lies.
int OpenMarkerManager(ProjektInfo* p, ProjektInfo* vip, PlayListEntry* object) {
  if (!p) {
    MessageBoxId(IDS_NO_ACTIVE_PROJECT, MB_OK);
    return 0;
  }
  RegisterTemplates();
  MarkerManager c{};
  c.project = p;
  c.vip = vip;
  c.object = object;
  if (object) {
    char name[MAX_PATH];
    // SetExtWAV works on this copy, so the project's own name stays as it is.
    host::CopyBounded(name, sizeof name, p->pi_Name);
    SetExtWAV(name, 1);
    c.caption = std::string("Audio Marker Manager \"") + name + "\"";
    // The position at the object's source start, which makes the manager show times relative to
    // the take; a negative result means no offset.
    const LONG take = TakeTimeAt(p, object->ple_SourceStart);
    c.offset = take >= 0 ? take : 0;
  }
  DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_MARKER_MANAGER), GetMainFrameWindow(), MarkerProc,
                 reinterpret_cast<LPARAM>(&c));
  // The handlers for renaming, moving and deleting a single marker ask for no snapshot themselves;
  // this one comes after all of them.
  SaveUndoSnapshot(p, 0, 0, 0);
  return IDOK;
}

// Modal, so the context on this stack lives as long as the dialog. A null project counts as
// Cancel.
int RunMarkerListInput(ProjektInfo* p, LONG offset, HWND manager) {
  if (!p) return IDCANCEL;
  RegisterTemplates();
  MarkerListInput c{p, offset, manager, nullptr, 0, nullptr, {}};
  return static_cast<int>(DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_MARKER_LIST_INPUT),
                                         manager ? manager : GetMainFrameWindow(), MarkerListProc,
                                         reinterpret_cast<LPARAM>(&c)));
}

// A null project is passed on so that the message comes from one place. Outside a VIP the
// project's own markers are edited; in a VIP it is those of the first selected object's project,
// and without such an object nothing opens and 0 is returned.
int OpenMarkerManagerForSelection(ProjektInfo* p) {
  if (!p) return OpenMarkerManager(nullptr, nullptr, nullptr);
  if (p->pi_Type != PROJECT_VIP) return OpenMarkerManager(p, nullptr, nullptr);
  PlayListEntry* o = FindFirstSelectedObject(p);
  if (!o || !o->ple_PI) return 0;
  return OpenMarkerManager(o->ple_PI, p, o);
}
