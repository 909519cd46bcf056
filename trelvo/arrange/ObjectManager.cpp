/*
 * Runs a modal dialog that lists a VIP's objects by track and keeps the list's selection and the
 * objects' selected bits in step. Filling the list copies the bits into it; afterwards
 * SelectionChanged copies the list back to the objects and has their marks redrawn. Play takes the
 * span of the selected objects and starts it, and a timer polls for its end so that the next line
 * can follow. The dialog's state sits in a Context on the stack of ShowObjectManager, reached
 * through the window's user data.
 */
#include "trelvo/arrange/ObjectManager.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Limits both the edit field and the text Search takes from it.
constexpr size_t kSearchChars = 30;
constexpr DWORD kPlayNextObject = 0x80000000u;
constexpr UINT_PTR kFollowTimer = 1;
constexpr DWORD kPlayOnce = 8;  // "Flags": play the manager's objects one after the other

// The dialog's window while it is open, else null. ObjectManagerSelectNext relies on this to find
// the list from outside.
HWND gOpenManager = nullptr;

struct Context {
  ProjektInfo* project;
  bool startedPlay = false;  // the manager's span is playing
};

// Gives null for track headings and blank lines. The line must exist: for an invalid one the list
// box returns LB_ERR (-1), which as a pointer would pass a null test.
PlayListEntry* LineObject(HWND d, LRESULT line) {
  return reinterpret_cast<PlayListEntry*>(SendDlgItemMessage(d, IDC_OM_LIST, LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
}

LRESULT LineCount(HWND d) { return SendDlgItemMessage(d, IDC_OM_LIST, LB_GETCOUNT, 0, 0); }

void AddLine(HWND d, const std::string& text, PlayListEntry* object) {
  const LRESULT line = SendDlgItemMessage(d, IDC_OM_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // LB_ADDSTRING reports failure with a negative number; the line is then left out, since there is
  // no index to attach the object to.
  if (line < 0) return;
  SendDlgItemMessage(d, IDC_OM_LIST, LB_SETITEMDATA, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(object));
  if (object && (object->ple_Flags & OF_SELECTED))
    SendDlgItemMessage(d, IDC_OM_LIST, LB_SETSEL, TRUE, static_cast<LPARAM>(line));
}

void Fill(HWND d, ProjektInfo* p) {
  SendDlgItemMessage(d, IDC_OM_LIST, LB_RESETCONTENT, 0, 0);
  const char* word = LoadResString(1088, "Track");
  int n = 1;
  // The lines hold plain pointers to the objects, so the list is valid only as long as these
  // objects exist. Tracks are numbered from 1, with a blank line before each one but the first.
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++n) {
    if (n > 1) AddLine(d, "", nullptr);
    char head[256];
    std::snprintf(head, sizeof head, "%s %d  (%s)", word, n, t->si_Name);
    AddLine(d, head, nullptr);
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      char start[64] = "";
      FormatSmpte(p, o->ple_StartZeit, start, 0, p->pi_TimeFormat);
      std::string source;
      if (o->ple_PI) source = MakePathBuf(o->ple_PI->pi_Folder, o->ple_PI->pi_Name);
      AddLine(d, std::string(start) + "    " + o->ple_Name + " \t" + source, o);
    }
  }
}

bool AnySelected(HWND d) {
  const LRESULT n = LineCount(d);
  for (LRESULT i = 0; i < n; ++i)
    if (LineObject(d, i) && SendDlgItemMessage(d, IDC_OM_LIST, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) return true;
  return false;
}

// The objects follow the list's selection.
void SelectionChanged(HWND d, Context* c) {
  const LRESULT n = LineCount(d);
  for (LRESULT i = 0; i < n; ++i) {
    PlayListEntry* o = LineObject(d, i);
    if (!o) continue;
    if (SendDlgItemMessage(d, IDC_OM_LIST, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
      o->ple_Flags |= OF_SELECTED;
    else
      o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  }
  DrawObjectSelection(c->project);
  const bool any = AnySelected(d);
  EnableWindow(GetDlgItem(d, IDC_OM_PLAY), any);
  EnableWindow(GetDlgItem(d, IDC_OM_GOTO), any);
}

void GotoObject(HWND d, Context* c) {
  const LRESULT n = LineCount(d);
  PlayListEntry* o = nullptr;
  // A selected heading gives null, so the loop goes on to the first selected line that has an
  // object.
  for (LRESULT i = 0; i < n && !o; ++i)
    if (SendDlgItemMessage(d, IDC_OM_LIST, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) o = LineObject(d, i);
  if (!o) return;
  ProjektInfo* p = c->project;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (first) {
    DisplayInfo* di = &first->si_Displays[GetCurrentDisplay(p)];
    const LONG width = std::max<LONG>(di->di_LastSample - di->di_FirstSample, 1);
    // Centres the object's start and keeps the zoom: a section 0 to 1000 and an object at 5000
    // give 4500 to 5500. Near the beginning it stops at 0, so an object at 200 shows 0 to 1000.
    di->di_FirstSample = std::max<LONG>(0, o->ple_StartZeit - width / 2);
    di->di_LastSample = di->di_FirstSample + width;
    SyncChannelSections(p, GetCurrentDisplay(p));
    RedrawChangedSections(p);
  }
  RangeInfo cursor = p->pi_RangeInfo;
  // Equal left and right ends make the range a mere cursor at the object's start; its other fields
  // are kept from the current range.
  cursor.ri_Left = cursor.ri_Right = o->ple_StartZeit;
  SetRange(p, &p->pi_RangeInfo, cursor, 1);
}

void SelectNext(HWND d, Context* c) {
  const LRESULT focus = SendDlgItemMessage(d, IDC_OM_LIST, LB_GETCARETINDEX, 0, 0);
  if (focus < 0) return;
  // Only the caret line is deselected; other selected lines stay. The caret has to move along with
  // the selection, because the next call starts from it. On the last line nothing new is selected.
  SendDlgItemMessage(d, IDC_OM_LIST, LB_SETSEL, FALSE, static_cast<LPARAM>(focus));
  if (focus + 1 < LineCount(d)) {
    SendDlgItemMessage(d, IDC_OM_LIST, LB_SETSEL, TRUE, static_cast<LPARAM>(focus + 1));
    SendDlgItemMessage(d, IDC_OM_LIST, LB_SETCARETINDEX, static_cast<WPARAM>(focus + 1), 0);
  }
  // LB_SETSEL sends no LBN_SELCHANGE, so changes made by code must be passed on to the objects by
  // hand.
  SelectionChanged(d, c);
}

void Play(HWND d, Context* c) {
  ProjektInfo* p = c->project;
  if (!IsPlaying()) {
    // The start values stand for an empty span: without a selected object `to` stays 0 and nothing
    // plays. Objects at 1000 to 2000 and 5000 to 6000 give one span from 1000 to 6000, including
    // the gap.
    LONG from = 0x7fffffff, to = 0;
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_Flags & OF_SELECTED) {
          from = std::min(from, o->ple_StartZeit);
          to = std::max(to, o->ple_EndZeit);
        }
    if (to == 0) return;
    RangeInfo range = p->pi_RangeInfo;
    range.ri_Left = from;
    range.ri_Right = to;
    range.ri_StartChannel = range.ri_EndChannel = -1;  // every track
    SetRange(p, &p->pi_RangeInfo, range, 1);
    // The span plays once, so that its end is seen and the next object
    // can follow.
    SetProjectPlayFlags(p, kPlayOnce);
    c->startedPlay = true;
  } else {
    // Stopped by the user: nothing follows.
    c->startedPlay = false;
    if (g_Settings.Flags & kPlayNextObject) SelectNext(d, c);
  }
  MySpace(p, 0);
}

// The span the manager started has ended: with "Flags" bit 31 the next
// line is selected and played.
void PlaybackEnded(HWND d, Context* c) {
  // Only a span started here counts, so playback begun elsewhere does not advance the list. The
  // flag is cleared before Play sets it again for the next span, which makes each end count once.
  if (!c->startedPlay || IsPlaying()) return;
  c->startedPlay = false;
  if (!(g_Settings.Flags & kPlayNextObject)) return;
  SelectNext(d, c);
  if (AnySelected(d)) Play(d, c);
}

void Search(HWND d, Context* c) {
  char text[256] = "";
  GetDlgItemText(d, IDC_OM_SEARCH_TEXT, text, sizeof text);
  auto upper = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
  };
  // Case is ignored for the letters a to z only; other characters must match exactly. An empty
  // text is found in every line and so selects all objects.
  const std::string wanted = upper(std::string(text).substr(0, kSearchChars));
  const LRESULT n = LineCount(d);
  for (LRESULT i = 0; i < n; ++i) {
    PlayListEntry* o = LineObject(d, i);
    if (!o) continue;
    char line[600] = "";
    // The whole line is searched, so the start time and the source's path can match as well as the
    // object's name.
    SendDlgItemMessage(d, IDC_OM_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
    const bool hit = upper(line).find(wanted) != std::string::npos;
    SendDlgItemMessage(d, IDC_OM_LIST, LB_SETSEL, hit ? TRUE : FALSE, static_cast<LPARAM>(i));
  }
  SelectionChanged(d, c);
}

INT_PTR CALLBACK ManagerProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Windows sends some messages before that,
  // hence the tests of c below.
  auto* c = reinterpret_cast<Context*>(GetWindowLongPtr(d, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(d, DWLP_USER, lParam);
      c = reinterpret_cast<Context*>(lParam);
      gOpenManager = d;
      SendDlgItemMessage(d, IDC_OM_LIST, LB_SETHORIZONTALEXTENT, 1000, 0);
      const int stops[2] = {40, 100};
      SendDlgItemMessage(d, IDC_OM_LIST, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
      SendDlgItemMessage(d, IDC_OM_SEARCH_TEXT, EM_LIMITTEXT, kSearchChars, 0);
      if (c->project) Fill(d, c->project);
      SetTimer(d, kFollowTimer, 50, nullptr);
      const bool any = c->project && AnySelected(d);
      EnableWindow(GetDlgItem(d, IDC_OM_PLAY), any);
      EnableWindow(GetDlgItem(d, IDC_OM_GOTO), any);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kFollowTimer && c && c->project) PlaybackEnded(d, c);
      return TRUE;
    case WM_DESTROY:
      KillTimer(d, kFollowTimer);
      if (gOpenManager == d) gOpenManager = nullptr;
      return FALSE;
    case WM_COMMAND: {
      // Without a project the dialog is an empty list that can only be closed.
      if (!c || !c->project) {
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(d, LOWORD(wParam));
        return TRUE;
      }
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_OM_LIST) {
        if (code == LBN_SELCHANGE) SelectionChanged(d, c);
        if (code == LBN_DBLCLK) GotoObject(d, c);
        return TRUE;
      }
      switch (id) {
        case IDC_OM_GOTO: GotoObject(d, c); return TRUE;
        case IDC_OM_PLAY: Play(d, c); return TRUE;
        case IDC_OM_SEARCH: Search(d, c); return TRUE;
        case IDOK:
        case IDCANCEL:
          if (gOpenManager == d) gOpenManager = nullptr;
          EndDialog(d, id);
          return TRUE;
        default: return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

void RegisterTemplate() {
  static std::once_flag once;
  // The template is registered once per process, however often the dialog is opened.
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_OBJECT_MANAGER, "Object Manager", host::kModalDialogStyle, 360, 220);
    r.items.push_back({"STATIC", "Start Time\tObject Name\tWave Project", -1, 8, 6, 344, 10, SS_LEFT | WS_VISIBLE});
    // The list has no LBS_SORT style, so the lines stay in the order Fill adds them and each
    // object remains below its track's heading.
    r.items.push_back({"LISTBOX", "", IDC_OM_LIST, 8, 18, 344, 160,
                       LBS_EXTENDEDSEL | LBS_USETABSTOPS | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | tab});
    r.items.push_back({"BUTTON", "&Play", IDC_OM_PLAY, 8, 184, 50, 14, BS_PUSHBUTTON | tab});
    r.items.push_back({"BUTTON", "Goto Object", IDC_OM_GOTO, 62, 184, 56, 14, BS_PUSHBUTTON | tab});
    r.items.push_back({"BUTTON", "&Search...", IDC_OM_SEARCH, 130, 184, 50, 14, BS_PUSHBUTTON | tab});
    r.items.push_back({"EDIT", "", IDC_OM_SEARCH_TEXT, 184, 185, 100, 12, ES_AUTOHSCROLL | WS_BORDER | tab});
    r.items.push_back({"BUTTON", "&OK", IDOK, 302, 184, 50, 14, BS_DEFPUSHBUTTON | tab});
    host::RegisterDialog(nullptr, r);
  });
}

}  // namespace

int ShowObjectManager(ProjektInfo* project) {
  // After this message the dialog still opens, with an empty list and Play and Goto disabled, and
  // the result is 0. A project that is not a VIP returns 0 without a dialog; 1 means the dialog
  // was shown for a project and has been closed.
  if (!project) MessageBoxText(LoadResString(21236, "No active project!"), MB_OK);
  if (project && project->pi_Type != PROJECT_VIP) return 0;
  RegisterTemplate();
  // May live on the stack because DialogBoxParam returns only after the dialog has ended.
  Context c{project};
  DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_OBJECT_MANAGER), GetMainFrameWindow(), ManagerProc,
                 reinterpret_cast<LPARAM>(&c));
  gOpenManager = nullptr;
  if (!project) return 0;
  RedrawProject(project);
  return 1;
}

void ObjectManagerSelectNext() {
  if (!gOpenManager) return;
  auto* c = reinterpret_cast<Context*>(GetWindowLongPtr(gOpenManager, DWLP_USER));
  // Has the same effect as advancing within the dialog: the objects' selected bits and the buttons
  // follow, but nothing is played.
  if (c && c->project) SelectNext(gOpenManager, c);
}
