/*
 * Runs the modal dialogs for a virtual project and applies their results to its objects, to the
 * program settings or as a returned length. A caller fills a context struct, RunDialog registers
 * the templates and passes the context on, and the dialog procedure changes it in place; the
 * caller uses it only after IDOK. The lock dialog has no context and writes g_Settings itself.
 * Times are held as sample counts in a TimeGroup and turned into text only at the edit fields.
 * Operations that move or add objects re-sort the track's list and refresh its overlaps before the
 * project is lengthened and redrawn.
 */
#include "trelvo/arrange/ObjectDialogs.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/arrange/TimeEdits.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// Guards the object operations below: a null project, another project type, or a VIP that merely
// stands for a wave project is refused, so callers need no null test of their own.
bool IsPlainVip(const ProjektInfo* p) {
  return p && p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE);
}

// Calls f(track, object) for the selected objects, track by track. Unlike IsPlainVip this does not
// test the pointer, so vip must not be null.
template <typename F>
void ForEachSelected(ProjektInfo* vip, F&& f) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t)) {
    // The selection of a track is gathered before the first call, because callbacks unlink,
    // re-insert and copy objects. Walking the live list meanwhile could visit an object twice or
    // follow a changed link.
    std::vector<PlayListEntry*> selected;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Flags & OF_SELECTED) selected.push_back(o);
    for (PlayListEntry* o : selected) f(t, o);
  }
}

// Restores the list order after an object's start has changed. The object must be linked in the
// list of t, since it is removed from there first; the track's object count is handed along with
// the removal.
void Resort(SampleInfo* t, PlayListEntry* o) {
  RemoveListEntry(o, &t->si_ObjectCount);
  InsertObjectSorted(o, t);
}

// --- time field groups: one length shown in samples, milliseconds, SMPTE
// and bars; a field that was typed in sets the value when it loses focus.
struct TimeGroup {
  // The order is fixed: samples, milliseconds, SMPTE or CD time, bars. WriteGroup, ReadField and
  // the labels in AddGroup all index by it.
  int ids[4];
  // The length in samples, the one value from which the four texts are made.
  LONG value;
  // Set by typing and cleared once the text has been read. Without it, merely tabbing through a
  // rounded field such as milliseconds would parse the rounded text and change the value.
  bool edited;
};

// The pause group shows CD time where the others show SMPTE.
bool IsCdGroup(const TimeGroup& g) { return g.ids[2] == IDC_PAUSE_CD; }

// Rewrites the four fields from the sample value. Setting an edit control's text sends EN_CHANGE
// to the dialog during the call, so dialog procedures raise their writing flag around this;
// otherwise the group would count as edited.
void WriteGroup(HWND dialog, ProjektInfo* p, const TimeGroup& g) {
  char text[64];
  SetDlgItemText(dialog, g.ids[0], FormatSampleCount(g.value, text));
  SetDlgItemText(dialog, g.ids[1], FormatMilliseconds(p, g.value, text, 1));
  if (IsCdGroup(g))
    SetDlgItemText(dialog, g.ids[2], FormatCdTimeOf(p, g.value, text));
  else
    SetDlgItemText(dialog, g.ids[2], FormatSmpte(p, g.value, text, TFF_DURATION, p->pi_TimeFormat));
  SetDlgItemText(dialog, g.ids[3], FormatBarsBeatsTicks(p, g.value, text, 1, p->pi_Rate));
}

// Parses the one field that was typed in, with the converter that matches its place in the group,
// and returns samples. The id must belong to the group, as anything that is not one of the first
// three is read as bars. The result can be out of range; callers raise negative values to 0.
LONG ReadField(HWND dialog, ProjektInfo* p, const TimeGroup& g, int id) {
  char text[64] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  if (id == g.ids[0]) return ParseDigits(text);
  if (id == g.ids[1]) return ParseMilliseconds(p, text);
  if (id == g.ids[2] && IsCdGroup(g)) return ParseCdTime(p, text, p->pi_Rate);
  if (id == g.ids[2]) return ParseTimeText(p, text, TFF_DURATION, p->pi_TimeFormat, p->pi_Rate);
  return ParseBarsBeatsTicks(p, text, 1, p->pi_Rate);
}

bool InGroup(const TimeGroup& g, int id) { return std::find(std::begin(g.ids), std::end(g.ids), id) != std::end(g.ids); }

// Adds a titled frame with four label and edit rows. Rows are 12 units apart: with y = 26 the
// edits stand at 36, 48, 60 and 72, and the last ends at 83, inside the frame's bottom at 88. A
// groupId is needed only where the title is replaced at run time, as in the pause dialog.
void AddGroup(host::DialogResource& r, const TimeGroup& g, const char* title, short y, int groupId = -1) {
  r.items.push_back({"BUTTON", title, groupId, 6, y, 228, 62, BS_GROUPBOX | WS_VISIBLE});
  const char* labels[4] = {"Samples", "Millisec.", IsCdGroup(g) ? "CD MSF" : "SMPTE", "Bars/Beats"};
  for (int i = 0; i < 4; ++i) {
    r.items.push_back({"STATIC", labels[i], -1, 12, static_cast<short>(y + 12 + 12 * i), 60, 10, SS_LEFT | WS_VISIBLE});
    r.items.push_back({"EDIT", "", g.ids[i], 76, static_cast<short>(y + 10 + 12 * i), 150, 11,
                       ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
  }
}

// These ids serve the copy distance in one dialog and the new start in another, and are shared
// with the first step width and the pause. That works because each template holds them once and
// ids need to be unique only within a dialog.
constexpr TimeGroup kDeltaIds{{IDC_TIME_SAMPLES, IDC_TIME_MILLISECONDS, IDC_TIME_SMPTE, IDC_TIME_BARS}, 0, false};
constexpr TimeGroup kDurationIds{
    {IDC_DURATION_SAMPLES, IDC_DURATION_MILLISECONDS, IDC_DURATION_SMPTE, IDC_DURATION_BARS}, 0, false};

constexpr TimeGroup kStep1Ids{{IDC_TIME_SAMPLES, IDC_TIME_MILLISECONDS, IDC_TIME_SMPTE, IDC_TIME_BARS}, 0, false};
constexpr TimeGroup kStep2Ids{{IDC_STEP2_SAMPLES, IDC_STEP2_MILLISECONDS, IDC_STEP2_SMPTE, IDC_STEP2_BARS}, 0, false};

constexpr TimeGroup kPauseIds{{IDC_TIME_SAMPLES, IDC_TIME_MILLISECONDS, IDC_PAUSE_CD, IDC_TIME_BARS}, 0, false};

// Builds the dialog templates in code and registers them under their ids. It has to run before a
// dialog is opened by id; call_once lets each opening function call it without registering twice.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD button = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource n = host::MakeDialogResource(IDD_OBJECT_NAME, "Object Name", host::kModalDialogStyle, 180, 60);
    n.items.push_back({"STATIC", "Name:", -1, 8, 10, 30, 10, SS_LEFT | WS_VISIBLE});
    n.items.push_back({"EDIT", "", IDC_OBJECT_NAME_EDIT, 40, 8, 132, 12,
                       ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    n.items.push_back({"BUTTON", "&OK", IDOK, 8, 38, 50, 14, BS_DEFPUSHBUTTON | button});
    n.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 64, 38, 50, 14, BS_PUSHBUTTON | button});
    n.items.push_back({"BUTTON", "&Help", IDHELP, 120, 38, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, n);

    host::DialogResource m =
        host::MakeDialogResource(IDD_MULTI_OBJECT, "Multiple Object Copy", host::kModalDialogStyle, 240, 196);
    m.items.push_back({"STATIC", "Number of Objects:", -1, 8, 10, 70, 10, SS_LEFT | WS_VISIBLE});
    m.items.push_back({"EDIT", "", IDC_MULTI_COUNT, 82, 8, 40, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    // An auto check box toggles itself, so the dialog procedure has no click to handle and just
    // reads the state on OK.
    m.items.push_back({"BUTTON", "Group created Objects", IDC_MULTI_GROUP, 130, 9, 104, 10, BS_AUTOCHECKBOX | button});
    // The frames are 62 units high: this one covers 26 to 88, the next 94 to 156, and the buttons
    // follow at 174. Changing AddGroup's height means moving these positions too.
    AddGroup(m, kDeltaIds, "Delta Time", 26);
    AddGroup(m, kDurationIds, "Duration", 94);
    m.items.push_back({"BUTTON", "&OK", IDOK, 64, 174, 50, 14, BS_DEFPUSHBUTTON | button});
    m.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 126, 174, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, m);

    host::DialogResource v =
        host::MakeDialogResource(IDD_MOVE_OBJECTS, "Move Objects to...", host::kModalDialogStyle, 240, 100);
    AddGroup(v, kDeltaIds, "New Start Position", 6);
    v.items.push_back({"BUTTON", "&OK", IDOK, 64, 78, 50, 14, BS_DEFPUSHBUTTON | button});
    v.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 126, 78, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, v);

    host::DialogResource w = host::MakeDialogResource(IDD_MOVE_STEP_WIDTHS, "Step Width for Object Move Commands",
                                                      host::kModalDialogStyle, 240, 164);
    AddGroup(w, kStep1Ids, "Step Width 1", 6);
    AddGroup(w, kStep2Ids, "Step Width 2", 72);
    w.items.push_back({"BUTTON", "&OK", IDOK, 64, 142, 50, 14, BS_DEFPUSHBUTTON | button});
    w.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 126, 142, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, w);

    host::DialogResource l = host::MakeDialogResource(IDD_LOCK_OPTIONS, "Object Lock Definition", host::kModalDialogStyle, 180, 96);
    const int lockIds[4] = {IDC_LOCK_MOVING, IDC_LOCK_VOLUME, IDC_LOCK_FADES, IDC_LOCK_LENGTH};
    const char* lockTexts[4] = {"Disable Moving", "Disable Volume Changes", "Disable Fade-In/Out", "Disable Length Changes"};
    for (int i = 0; i < 4; ++i)
      l.items.push_back({"BUTTON", lockTexts[i], lockIds[i], 12, static_cast<short>(10 + 14 * i), 156, 10,
                         BS_AUTOCHECKBOX | button});
    l.items.push_back({"BUTTON", "&OK", IDOK, 30, 74, 50, 14, BS_DEFPUSHBUTTON | button});
    l.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 96, 74, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, l);

    host::DialogResource q = host::MakeDialogResource(IDD_PAUSE_LENGTH, "Set length of pause...", host::kModalDialogStyle, 240, 100);
    // The frame gets an id here so that StepProc can replace its title with the caller's text.
    AddGroup(q, kPauseIds, "New length of Pause", 6, IDC_PAUSE_GROUP);
    q.items.push_back({"BUTTON", "&OK", IDOK, 64, 78, 50, 14, BS_DEFPUSHBUTTON | button});
    q.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 126, 78, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, q);
  });
}

// --- the name dialog

struct NameContext {
  std::string name;
};

// Edits the name held in the NameContext passed as lParam. The context is written on OK only, so
// after Cancel it still holds the old name.
INT_PTR CALLBACK NameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<NameContext*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // Later messages carry no pointer to the context, so it is kept in the dialog's user slot.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<NameContext*>(lParam);
      SendDlgItemMessage(dialog, IDC_OBJECT_NAME_EDIT, EM_LIMITTEXT, kObjectNameChars, 0);
      SetDlgItemText(dialog, IDC_OBJECT_NAME_EDIT, c->name.c_str());
      SetFocus(GetDlgItem(dialog, IDC_OBJECT_NAME_EDIT));
      // FALSE tells the dialog manager that the focus has been set here; TRUE would let it choose
      // the control itself.
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char text[256] = "";
        GetDlgItemText(dialog, IDC_OBJECT_NAME_EDIT, text, sizeof text);
        // EM_LIMITTEXT restricts typing but not text set by the program, so the name is cut to 29
        // characters here as well.
        text[kObjectNameChars] = '\0';
        c->name = text;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// --- the multiple copy and move dialogs

struct MultiContext {
  // One context serves two dialogs. The move dialog uses delta as the new start position, and its
  // count and duration have no controls.
  ProjektInfo* project;
  LONG count;
  int group;
  TimeGroup delta;
  TimeGroup duration;
  bool move;  // the move dialog: only the start group
  bool writing = false;  // the fields are being rewritten, not typed in
};

// Rewrites a group with the flag raised, so that the EN_CHANGE messages sent meanwhile are ignored
// by MultiProc.
void Write(HWND dialog, MultiContext* c, const TimeGroup& g) {
  c->writing = true;
  WriteGroup(dialog, c->project, g);
  c->writing = false;
}

// Keeps delta, duration and count in step. Typing only marks a group as edited; the text is read
// when the field loses the focus, and then the dependent group is recalculated and rewritten.
// Messages that arrive before WM_INITDIALOG find a null context.
INT_PTR CALLBACK MultiProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<MultiContext*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<MultiContext*>(lParam);
      Write(dialog, c, c->delta);
      if (!c->move) {
        c->writing = true;
        SetDlgItemInt(dialog, IDC_MULTI_COUNT, static_cast<UINT>(c->count), FALSE);
        c->writing = false;
        CheckDlgButton(dialog, IDC_MULTI_GROUP, c->group ? BST_CHECKED : BST_UNCHECKED);
        Write(dialog, c, c->duration);
      }
      // Starts with both groups unedited, so leaving a field untouched keeps the exact value given
      // by the caller.
      c->delta.edited = c->duration.edited = false;
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (!c) return FALSE;
      if (code == EN_CHANGE) {
        if (c->writing) return FALSE;
        if (InGroup(c->delta, id)) c->delta.edited = true;
        if (InGroup(c->duration, id)) c->duration.edited = true;
        return FALSE;
      }
      if (code == EN_KILLFOCUS) {
        if (InGroup(c->delta, id) && c->delta.edited) {
          // The typed field decides the value, and rewriting the whole group then brings the other
          // three units into line. A negative entry becomes 0.
          c->delta.value = std::max<LONG>(0, ReadField(dialog, c->project, c->delta, id));
          // A new start may lie no further right than the project's end.
          if (c->move) c->delta.value = std::min(c->delta.value, c->project->pi_Length);
          c->delta.edited = false;
          Write(dialog, c, c->delta);
          if (!c->move) {
            // The count stays and the duration follows: 10 copies at a delta of 1000 samples show
            // a duration of 10000.
            c->duration.value = c->count * c->delta.value;
            Write(dialog, c, c->duration);
          }
        } else if (InGroup(c->duration, id) && c->duration.edited) {
          c->duration.value = std::max<LONG>(0, ReadField(dialog, c->project, c->duration, id));
          c->duration.edited = false;
          // The division drops the remainder: a duration of 10003 with 10 copies gives a delta of
          // 1000, while the typed 10003 stays on display. With a count of 0 the delta is left as
          // it was.
          if (c->count > 0) c->delta.value = c->duration.value / c->count;
          Write(dialog, c, c->duration);
          Write(dialog, c, c->delta);
        } else if (id == IDC_MULTI_COUNT) {
          // A new count keeps the delta and changes the duration: going from 10 to 4 copies at
          // 1000 samples turns 10000 into 4000.
          c->count = static_cast<LONG>(GetDlgItemInt(dialog, IDC_MULTI_COUNT, nullptr, FALSE));
          c->duration.value = c->count * c->delta.value;
          c->duration.edited = false;
          Write(dialog, c, c->duration);
        }
        return FALSE;
      }
      if (id == IDOK) {
        // A field still being typed in counts as left.
        HWND focus = GetFocus();
        // Pressing Enter triggers OK without moving the focus, so the loss of focus is sent by
        // hand and the pending text is read. When a button has the focus, the EN_KILLFOCUS branch
        // above finds no matching field and returns.
        if (focus && GetParent(focus) == dialog)
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), EN_KILLFOCUS), reinterpret_cast<LPARAM>(focus));
        if (!c->move) {
          // The count is read once more from its control, so the caller gets what is on display.
          c->count = static_cast<LONG>(GetDlgItemInt(dialog, IDC_MULTI_COUNT, nullptr, FALSE));
          c->group = IsDlgButtonChecked(dialog, IDC_MULTI_GROUP) == BST_CHECKED;
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// --- the step widths of the keyboard moves

struct StepContext {
  // Serves the step width dialog with two groups and the pause dialog with one. Unlike those in
  // MultiContext, the groups do not depend on each other.
  ProjektInfo* project;
  TimeGroup groups[2];
  int count;          // groups in use
  UINT title;         // a text for the window and group titles, or 0
  bool writing;
};

INT_PTR CALLBACK StepProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<StepContext*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<StepContext*>(lParam);
      // With a title of 0 the texts from the template stay.
      if (c->title) {
        const char* text = LoadResString(c->title, "");
        SetWindowText(dialog, text);
        SetDlgItemText(dialog, IDC_PAUSE_GROUP, text);
      }
      c->writing = true;
      for (int i = 0; i < c->count; ++i) {
        WriteGroup(dialog, c->project, c->groups[i]);
        c->groups[i].edited = false;
      }
      c->writing = false;
      return TRUE;
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      for (int i = 0; i < c->count; ++i) {
        TimeGroup& g = c->groups[i];
        if (!InGroup(g, id)) continue;
        // The flag filters out the changes caused by WriteGroup; only real typing marks the group.
        if (code == EN_CHANGE && !c->writing) g.edited = true;
        if (code == EN_KILLFOCUS && g.edited) {
          g.value = std::max<LONG>(0, ReadField(dialog, c->project, g, id));
          // Cleared before the rewrite, so a further loss of focus does not parse the newly
          // formatted, possibly rounded text.
          g.edited = false;
          c->writing = true;
          WriteGroup(dialog, c->project, g);
          c->writing = false;
        }
        return FALSE;
      }
      if (id == IDOK) {
        HWND focus = GetFocus();
        if (focus && GetParent(focus) == dialog)
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), EN_KILLFOCUS), reinterpret_cast<LPARAM>(focus));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// --- the lock definitions

INT_PTR CALLBACK LockProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  struct Lock {
    int id;
    DWORD bit;
  };
  static constexpr Lock kLocks[] = {{IDC_LOCK_MOVING, kLockMoving},
                                    {IDC_LOCK_VOLUME, kLockVolume},
                                    {IDC_LOCK_FADES, kLockFades},
                                    {IDC_LOCK_LENGTH, kLockLength}};
  switch (msg) {
    case WM_INITDIALOG:
      for (const Lock& l : kLocks) CheckDlgButton(dialog, l.id, (g_Settings.Flags & l.bit) ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Sets or clears just the four listed bits; the rest of the flag word holds other settings
        // and has to survive.
        for (const Lock& l : kLocks) {
          if (IsDlgButtonChecked(dialog, l.id) == BST_CHECKED)
            g_Settings.Flags |= l.bit;
          else
            g_Settings.Flags &= ~l.bit;
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// The current display's section is centred on the position.
void CentreSectionOn(ProjektInfo* p, LONG position) {
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!first) return;
  const LONG display = GetCurrentDisplay(p);
  DisplayInfo* di = &first->si_Displays[display];
  const LONG width = std::max<LONG>(di->di_LastSample - di->di_FirstSample, 1);
  di->di_FirstSample = std::max<LONG>(0, position - width / 2);
  di->di_LastSample = di->di_FirstSample + width;
  SyncChannelSections(p, display);
  RedrawChangedSections(p);
}

// Opens a dialog by id over the main frame and waits for its result. The context only has to live
// until this returns, so callers keep it on the stack. They compare with IDOK, so a dialog that
// could not be opened counts as cancelled.
INT_PTR RunDialog(int id, DLGPROC proc, void* context) {
  RegisterTemplates();
  return DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(id), GetMainFrameWindow(), proc,
                        reinterpret_cast<LPARAM>(context));
}

}  // namespace

void RenameObjects(ProjektInfo* project, const char* name) {
  if (!IsPlainVip(project) || !name) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    ObjectOperation(project, t, reinterpret_cast<LONG_PTR>(name), 0, OO_NAME);
  MarkVipModified(project);
  RedrawProject(project);
  // The snapshot is taken after the change, as in the other operations here.
  SaveUndoSnapshot(project, 509, 0, 0);
}

int RenameSelectedObjects(ProjektInfo* project) {
  if (!IsPlainVip(project)) return 0;
  PlayListEntry* first = FindFirstSelectedObject(project);
  // With nothing selected the dialog still opens, starting with a default name from the resources.
  NameContext c{first ? first->ple_Name : LoadResString(21322, "Object")};
  if (RunDialog(IDD_OBJECT_NAME, NameProc, &c) != IDOK) return 0;
  RenameObjects(project, c.name.c_str());
  return 1;
}

// Measures across tracks: objects at 1000 to 3000 and 2500 to 6000 span 5000, gaps included. A
// null project or an empty selection gives 0.
LONG SelectionSpan(ProjektInfo* project) {
  LONG lo = 0x7fffffff, hi = 0;
  bool any = false;
  if (project)
    ForEachSelected(project, [&](SampleInfo*, PlayListEntry* o) {
      any = true;
      lo = std::min(lo, o->ple_StartZeit);
      hi = std::max(hi, o->ple_EndZeit);
    });
  return any ? std::max<LONG>(0, hi - lo) : 0;
}

// Goes in three passes: copy the selected objects, set the selection anew, then lengthen the
// project. A request with nothing to do returns 1, because 0 is kept for copies that failed.
int CopyObjectsMultipleBy(ProjektInfo* project, LONG count, LONG delta, int group) {
  if (!IsPlainVip(project) || count < 1) return 1;
  // Without grouping the number is 0, which also takes the originals out of the group they were
  // in.
  const WORD number = group ? static_cast<WORD>(GetFreeGroupNumber()) : 0;
  LONG first = 0x7fffffff;
  bool complete = true;
  ForEachSelected(project, [&](SampleInfo* t, PlayListEntry* o) {
    // After a failed copy the remaining objects are skipped, but the steps after the loop still
    // run, so the copies already made are redrawn and can be undone.
    if (!complete) return;
    first = std::min(first, o->ple_StartZeit);
    o->ple_SavedGroup = o->ple_Group;
    // Set before copying, as the selection pass below finds the objects by this number.
    o->ple_Group = number;
    for (LONG k = 1; k <= count; ++k) {
      PlayListEntry* c = CopyObjectShifted(project, t, o, nullptr, static_cast<LONG>(k * static_cast<LONGLONG>(delta)));
      if (!c) {
        complete = false;
        return;
      }
      // Copies start unselected; the pass after the loop selects them again if grouping was asked
      // for.
      c->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
      c->ple_SavedGroup = 0;
      host::CopyBounded(c->ple_Name, sizeof c->ple_Name, o->ple_Name);
      Resort(t, c);
    }
    UpdateTrackOverlaps(project, t);
  });
  // With grouping, the new group becomes the selection. Without it everything is deselected, the
  // originals included.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (group && o->ple_Group == number)
        o->ple_Flags |= OF_SELECTED;
      else
        o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED | OF_SELECTION_DRAWN);
    }
  if (first != 0x7fffffff) {
    // Two deltas are added beyond the count: first 1000, 10 copies and delta 500 ask for 7000.
    // When the delta equals the selection's span, as the dialog suggests, the last copy ends at
    // 6500 and one delta stays free. The long constant makes the sum 64 bits wide.
    const LONGLONG end = first + (count + 2LL) * delta;
    const LONG oldLength = project->pi_Length;
    if (end > oldLength) {
      ChangeProjectLength(project, end, 0);
      // The lists follow the grown length as time added at the old end: the
      // copies insert no time, so nothing inside the project moves.
      if (project->pi_Length != oldLength)
        AdjustPositionsForEdit(project, oldLength, oldLength, project->pi_Length, 2, 0, 1, 1);
    }
  }
  MarkVipModified(project);
  SaveUndoSnapshot(project, 507, 0, 0);
  RedrawProject(project);
  return complete ? 1 : 0;
}

int CopyObjectsMultiple(ProjektInfo* project) {
  if (!IsPlainVip(project) || !FindFirstSelectedObject(project)) return 0;
  // Suggests 10 grouped copies at a distance of one selection span, so that each set of copies
  // begins where the one before ends.
  MultiContext c{project, 10, 1, kDeltaIds, kDurationIds, false};
  c.delta.value = SelectionSpan(project);
  c.duration.value = c.delta.value * 10;
  if (RunDialog(IDD_MULTI_OBJECT, MultiProc, &c) != IDOK) return 0;
  return CopyObjectsMultipleBy(project, c.count, c.delta.value, c.group);
}

// Gives the selected objects the same start rather than moving them as a block, so their distances
// to each other are lost.
void MoveSelectedObjectsTo(ProjektInfo* project, LONG start) {
  if (!IsPlainVip(project)) return;
  // The inner max keeps the upper bound from falling below 0, which clamp requires.
  start = std::clamp<LONG>(start, 0, std::max<LONG>(project->pi_Length, 0));
  LONG end = project->pi_Length;
  ForEachSelected(project, [&](SampleInfo* t, PlayListEntry* o) {
    MoveObjectOnTrack(o, start - o->ple_StartZeit);
    // Moving right can push an object's end past the project, so the largest end is collected and
    // the length grows once, after the loop.
    end = std::max(end, o->ple_EndZeit);
    Resort(t, o);
    UpdateTrackOverlaps(project, t);
  });
  if (end > project->pi_Length) ChangeProjectLength(project, end, 0);
  RedrawProject(project);
}

int MoveObjectsTo(ProjektInfo* project) {
  PlayListEntry* first = IsPlainVip(project) ? FindFirstSelectedObject(project) : nullptr;
  if (!first) return 0;
  // The move flag makes MultiProc leave the count and duration controls alone, as this template
  // has none.
  MultiContext c{project, 0, 0, kDeltaIds, kDurationIds, true};
  c.delta.value = first->ple_StartZeit;
  if (RunDialog(IDD_MOVE_OBJECTS, MultiProc, &c) != IDOK) return 0;
  MoveSelectedObjectsTo(project, c.delta.value);
  return 1;
}

LONG SelectObjectsByName(ProjektInfo* project, const char* text) {
  if (!IsPlainVip(project) || !text) return 0;
  // Folds only the letters a to z, so accented letters have to match exactly.
  auto upper = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
  };
  // Only the first 30 characters of the text are compared. "vox" finds "Lead VOX 2", and an empty
  // text selects every object.
  const std::string wanted = upper(std::string(text).substr(0, 30));
  LONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (upper(o->ple_Name).find(wanted) != std::string::npos) {
        o->ple_Flags |= OF_SELECTED;
        ++n;
      } else {
        o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
      }
    }
  DrawObjectSelection(project);
  return n;
}

int ShiftObjectTimeStamp(PlayListEntry* object, LONGLONG delta) {
  if (!object || object->ple_TimeStamp < 0) return 0;
  // A negative stamp means that none is set, so stopping at 0 keeps a set stamp valid: 1000
  // shifted by -1500 gives 0.
  object->ple_TimeStamp = std::max<LONGLONG>(0, object->ple_TimeStamp + delta);
  return 1;
}

int EditMoveStepWidths(ProjektInfo* project) {
  if (!project) return 0;
  StepContext c{project, {kStep1Ids, kStep2Ids}, 2, 0, false};
  // The widths are edited in the context, so Cancel leaves the settings untouched.
  c.groups[0].value = g_Settings.ssb_ObjectMoveTimeInSamples0;
  c.groups[1].value = g_Settings.ssb_ObjectMoveTimeInSamples1;
  if (RunDialog(IDD_MOVE_STEP_WIDTHS, StepProc, &c) != IDOK) return 0;
  g_Settings.ssb_ObjectMoveTimeInSamples0 = c.groups[0].value;
  g_Settings.ssb_ObjectMoveTimeInSamples1 = c.groups[1].value;
  return 1;
}

int EditLockOptions() {
  RegisterTemplates();
  return DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_LOCK_OPTIONS), GetMainFrameWindow(), LockProc, 0) ==
                 IDOK
             ? 1
             : 0;
}

LONG AskPauseLength(ProjektInfo* project, LONG length, UINT titleText) {
  if (!project) return length;
  // One group is in use; the second entry merely fills the array.
  StepContext c{project, {kPauseIds, kPauseIds}, 1, titleText, false};
  c.groups[0].value = length;
  if (RunDialog(IDD_PAUSE_LENGTH, StepProc, &c) != IDOK) return length;
  return c.groups[0].value;
}

int ObjectsToOriginalTime(ProjektInfo* project) {
  if (!IsPlainVip(project)) return 0;
  bool moved = false;
  LONG end = project->pi_Length, centre = -1;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    // Collected first, because Resort changes the list during the loop.
    std::vector<PlayListEntry*> selected;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Flags & OF_SELECTED) selected.push_back(o);
    for (PlayListEntry* o : selected) {
      // The object's own stamp has priority. Without one, the time is looked up in the source
      // project at the source position where the object starts.
      const LONG target = o->ple_TimeStamp >= 0
                              ? ClampedTimecodeOffset(o->ple_TimeStamp)
                              : TakeTimeAt(o->ple_PI, GetObjectPosition(o, OP_START, OP_SOURCE_SAMPLES));
      // A negative target means that no time is known. Objects already in place are skipped too,
      // so a call that changes nothing leaves no undo step.
      if (target < 0 || target == o->ple_StartZeit) continue;
      MoveObjectOnTrack(o, target - o->ple_StartZeit);
      Resort(t, o);
      moved = true;
      if (o->ple_EndZeit > end) {
        // Remembers the start of the object that reaches furthest past the old end, so the display
        // can be centred on it. If nothing passes the end, centre stays -1 and the section does
        // not move.
        end = o->ple_EndZeit;
        centre = o->ple_StartZeit;
      }
    }
    UpdateTrackOverlaps(project, t);
  }
  if (!moved) return 0;
  if (end > project->pi_Length) ChangeProjectLength(project, end, 0);
  if (centre >= 0) CentreSectionOn(project, centre);
  MarkVipModified(project);
  RedrawProject(project);
  SaveUndoSnapshot(project, 571, 0, 0);
  return 1;
}

int SetObjectsOriginalTime(ProjektInfo* project) {
  if (!IsPlainVip(project)) return 0;
  int set = 0;
  bool cancelled = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !cancelled; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & OF_SELECTED)) continue;
      char name[128];
      host::CopyBounded(name, sizeof name, o->ple_Name);
      const std::string caption =
          host::Format(LoadResString(1050, "Set Original Time Position of object \"%s\""), name);
      const LONG value = AskTimeValue(project, o->ple_StartZeit, caption.c_str());
      // A negative answer means Cancel; the flag also ends the loop over the tracks, which the
      // break alone would not do.
      if (value < 0) {
        cancelled = true;
        break;
      }
      // The entered time is relative to the project, so the synchronisation offset is added to
      // form the stamp. The sum is made in 64 bits.
      o->ple_TimeStamp = static_cast<LONGLONG>(value) + g_Sync.ss_OffsetSamples;
      o->ple_TakeTrack = t->si_TrackIndex;
      ++set;
    }
  // Answers given before a Cancel count, and together they form one undo step.
  if (!set) return 0;
  MarkVipModified(project);
  RedrawProject(project);
  SaveUndoSnapshot(project, 571, 0, 0);
  return 1;
}
