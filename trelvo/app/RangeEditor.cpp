/*
 * Runs a modal dialog that edits a project's range as start, length and end, each shown in four
 * units at once. An Editor on the caller's stack holds the values in samples and reaches the
 * dialog procedure through the window's user data. Typing only marks it dirty; when a field loses
 * the focus or OK comes, that field is parsed, clamped to the project and every field rewritten.
 * Each applied edit changes the project at once, so ending without OK has to put back the range
 * saved beforehand.
 */
#include "trelvo/app/RangeEditor.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

enum Column { START = 0, LENGTH = 1, END = 2 };
enum Row { SAMPLES = 0, MILLIS = 1, SMPTE = 2, BARS = 3 };
// Indexed by Column, then Row, so the order here must match both enums.
constexpr int kIds[3][4] = {
    {IDC_RE_START_SAMPLES, IDC_RE_START_MILLIS, IDC_RE_START_SMPTE, IDC_RE_START_BARS},
    {IDC_RE_LENGTH_SAMPLES, IDC_RE_LENGTH_MILLIS, IDC_RE_LENGTH_SMPTE, IDC_RE_LENGTH_BARS},
    {IDC_RE_END_SAMPLES, IDC_RE_END_MILLIS, IDC_RE_END_SMPTE, IDC_RE_END_BARS},
};

// The outputs are written only when the id is found.
bool FieldOf(int id, int* column, int* row) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r)
      if (kIds[c][r] == id) {
        *column = c;
        *row = r;
        return true;
      }
  return false;
}

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_RIGHT | WS_BORDER | ES_AUTOHSCROLL | tab;
    host::DialogResource d =
        host::MakeDialogResource(IDD_RANGE_EDITOR_DIALOG, "Range Editor", host::kModalDialogStyle, 360, 104);
    const char* groups[] = {"Range Start", "Range Length", "Range End"};
    const char* rows[] = {"Samples:", "Millisec.:", "SMPTE:", "Bar:"};
    for (int c = 0; c < 3; ++c) {
      // The groups start at x 7, 125 and 243; the last ends at 355, inside the width of 360.
      const short x = static_cast<short>(7 + 118 * c);
      d.items.push_back({"BUTTON", groups[c], -1, x, 4, 112, 74, BS_GROUPBOX | WS_VISIBLE});
      for (int r = 0; r < 4; ++r) {
        d.items.push_back({"STATIC", rows[r], -1, static_cast<short>(x + 6), static_cast<short>(18 + 15 * r), 36, 8,
                           SS_LEFT | WS_VISIBLE});
        d.items.push_back({"EDIT", "", kIds[c][r], static_cast<short>(x + 42), static_cast<short>(16 + 15 * r), 64, 12,
                           static_cast<DWORD>(edit | (r == 0 ? WS_GROUP : 0))});
      }
    }
    d.items.push_back({"BUTTON", "&OK", IDOK, 236, 84, 56, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 297, 84, 56, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

// After loading and after each applied edit, length equals end - start.
struct Editor {
  ProjektInfo* project;
  LONG start = 0, end = 0, length = 0;
  // One flag serves all fields, because leaving a field applies it before the next is typed into.
  bool dirty = false;
  bool filling = false;  // the fields are being written, not typed into
};

// The SMPTE rate of the fields: the project's own SMPTE unit, else 25 fps.
LONG SmpteUnit(const ProjektInfo* p) {
  return p->pi_TimeFormat >= TF_SMPTE_24 && p->pi_TimeFormat <= TF_SMPTE_30 ? p->pi_TimeFormat : TF_SMPTE_25;
}

void ShowColumn(HWND dialog, Editor* e, int column) {
  const LONG v = column == START ? e->start : column == LENGTH ? e->length : e->end;
  const bool duration = column == LENGTH;
  char text[96];
  // SetDlgItemText raises EN_CHANGE before it returns; without this flag the dialog's own writes
  // would count as typing.
  e->filling = true;
  SetDlgItemText(dialog, kIds[column][SAMPLES], FormatSampleCount(v, text));
  SetDlgItemText(dialog, kIds[column][MILLIS], FormatMilliseconds(e->project, v, text, duration ? 1 : 0));
  SetDlgItemText(dialog, kIds[column][SMPTE],
                 FormatSmpte(e->project, v, text, duration ? static_cast<DWORD>(TFF_DURATION) : 0u, SmpteUnit(e->project)));
  SetDlgItemText(dialog, kIds[column][BARS], FormatBarsBeatsTicks(e->project, v, text, duration ? 1 : 0, 0));
  e->filling = false;
}

// Reads back what ShowColumn writes, so the duration flag and SMPTE unit must match there. The
// result is unchecked; Apply limits it.
LONG Parse(Editor* e, int column, int row, const char* text) {
  const bool duration = column == LENGTH;
  switch (row) {
    case SAMPLES: return ParseDigits(text);
    case MILLIS: return ParseMilliseconds(e->project, text);
    case SMPTE: return ParseTimeText(e->project, text, duration ? static_cast<DWORD>(TFF_DURATION) : 0u, SmpteUnit(e->project), 0);
    default: return ParseBarsBeatsTicks(e->project, text, duration ? 1 : 0, 0);
  }
}

// The range of the members onto the project, marks and position text with it.
void ShowRange(Editor* e) {
  // Starting from a copy keeps the other members of the range as they are.
  RangeInfo next = e->project->pi_RangeInfo;
  next.ri_Left = e->start;
  next.ri_Right = e->end;
  SetRange(e->project, &e->project->pi_RangeInfo, next, 1);
}

// An untouched field is not parsed, so tabbing through cannot change the range by rounding in a
// coarser unit.
void Apply(HWND dialog, Editor* e, int id) {
  int column = 0, row = 0;
  if (!e->dirty || !FieldOf(id, &column, &row)) return;
  char text[64] = "";
  GetDlgItemText(dialog, id, text, 21);  // at most 20 characters
  const LONG v = Parse(e, column, row, text);
  const LONG total = std::max<LONG>(0, e->project->pi_Length);
  if (column == START) {
    // Changing the start keeps the end, not the length: with 200 to 500, a start of 300 leaves a
    // length of 200.
    e->start = std::clamp<LONG>(v, 0, total);
    // A start beyond the end takes the end with it.
    e->end = std::max(e->end, e->start);
  } else if (column == END) {
    e->end = std::clamp<LONG>(v, e->start, total);
  } else {
    // Added in 64 bits, as start plus length may overflow a LONG. With start 200 and total 1000, a
    // length of 900 gives end 1000 and is shown as 800.
    e->end = std::clamp<LONG>(static_cast<LONG>(std::min<LONGLONG>(static_cast<LONGLONG>(e->start) + v, total)),
                              e->start, total);
  }
  e->length = e->end - e->start;
  for (int c = 0; c < 3; ++c) ShowColumn(dialog, e, c);
  ShowRange(e);
  e->dirty = false;
}

INT_PTR CALLBACK RangeEditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores the pointer, though messages can arrive earlier.
  auto* e = reinterpret_cast<Editor*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      e = reinterpret_cast<Editor*>(lParam);
      g_KeepRunning = 1;
      e->dirty = false;
      const RangeInfo& r = e->project->pi_RangeInfo;
      // The stored marks may be reversed: left 900 and right 400 load as 400 to 900.
      e->start = std::min(r.ri_Left, r.ri_Right);
      e->end = std::max(r.ri_Left, r.ri_Right);
      e->length = e->end - e->start;
      for (int c = 0; c < 3; ++c) ShowColumn(dialog, e, c);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!e) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      int column = 0, row = 0;
      if (code == EN_CHANGE && FieldOf(id, &column, &row)) {
        if (!e->filling) e->dirty = true;
        return TRUE;
      }
      // Clicking Cancel also takes the focus from a field, so an edit may reach the project just
      // before the dialog ends.
      if (code == EN_KILLFOCUS && FieldOf(id, &column, &row)) {
        Apply(dialog, e, id);
        return TRUE;
      }
      // Enter presses OK without moving the focus, so no EN_KILLFOCUS has applied the field yet.
      if (id == IDOK) {
        // What was typed into the field with the focus counts on OK too.
        Apply(dialog, e, GetDlgCtrlID(GetFocus()));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

void RunRangeEditor(ProjektInfo* project) {
  if (!project) return;
  RegisterTemplate();
  // A copy, not a reference, since applied edits overwrite the project's range while the dialog
  // runs.
  const RangeInfo saved = project->pi_RangeInfo;
  Editor e{project};
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_RANGE_EDITOR_DIALOG), GetMainFrameWindow(),
                     RangeEditorProc, reinterpret_cast<LPARAM>(&e)) == IDOK)
    return;
  // Reached on Cancel and also when the dialog could not be created.
  SetRange(project, &project->pi_RangeInfo, saved, 1);
}
