/*
 * Runs two modal dialogs that edit a project's metre, tempo, snap mode and grid. The two functions
 * that take a project copy its values into a record on the stack, let the dialog procedure change
 * that record through DWLP_USER, and store it back when the dialog ends with OK. In the grid
 * dialog the tempo and range commands change the record at once, while the mode, partitions and
 * check boxes are read on OK. That dialog can also open the bar dialog over itself to edit the bar
 * values inside its own record.
 */
#include "trelvo/settings/GridDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr UINT kTextNoGrid = 21299;

// Has to run before either DialogBoxParam call. Both templates are registered together on the
// first call, so the repeated call made when the bar dialog opens over the grid dialog does
// nothing.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD v = WS_VISIBLE, tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | tab;
    host::DialogResource t =
        host::MakeDialogResource(IDD_BAR_DEFINITIONS, "Bar Definitions", host::kModalDialogStyle, 170, 96);
    t.items.push_back({"STATIC", "Numerator:", -1, 8, 10, 60, 10, SS_LEFT | v});
    t.items.push_back({"EDIT", "", IDC_TAKT_NUMERATOR, 72, 8, 40, 12, edit});
    t.items.push_back({"STATIC", "Denominator:", -1, 8, 26, 60, 10, SS_LEFT | v});
    t.items.push_back({"EDIT", "", IDC_TAKT_DENOMINATOR, 72, 24, 40, 12, edit});
    t.items.push_back({"STATIC", "BPM:", -1, 8, 42, 60, 10, SS_LEFT | v});
    t.items.push_back({"EDIT", "", IDC_TAKT_TEMPO, 72, 40, 60, 12, edit});
    t.items.push_back({"STATIC", "PPQ:", -1, 8, 58, 60, 10, SS_LEFT | v});
    t.items.push_back({"EDIT", "", IDC_TAKT_PPQ, 72, 56, 40, 12, edit});
    t.items.push_back({"BUTTON", "OK", IDOK, 26, 76, 54, 14, BS_DEFPUSHBUTTON | tab});
    t.items.push_back({"BUTTON", "Cancel", IDCANCEL, 90, 76, 54, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, t);

    host::DialogResource r =
        host::MakeDialogResource(IDD_SNAP_AND_GRID, "Snap and Grid definition", host::kModalDialogStyle, 262, 176);
    r.items.push_back({"BUTTON", "Object", -1, 6, 4, 80, 30, BS_GROUPBOX | v});
    // WS_GROUP here and on the tempo field below encloses the four radio buttons in one group, so
    // that checking one clears the other three across the three boxes.
    r.items.push_back({"BUTTON", "on", IDC_RASTER_OBJECT, 14, 16, 60, 12, BS_AUTORADIOBUTTON | WS_GROUP | tab});
    r.items.push_back({"BUTTON", "Range", -1, 90, 4, 80, 30, BS_GROUPBOX | v});
    r.items.push_back({"BUTTON", "on", IDC_RASTER_RANGE, 98, 16, 60, 12, BS_AUTORADIOBUTTON | tab});
    r.items.push_back({"BUTTON", "Bar snap", -1, 174, 4, 82, 30, BS_GROUPBOX | v});
    r.items.push_back({"BUTTON", "on", IDC_RASTER_BAR, 182, 16, 60, 12, BS_AUTORADIOBUTTON | tab});
    // Lacks WS_VISIBLE and shares the place of the bar snap button: code can check it, but the
    // user does not see it.
    r.items.push_back({"BUTTON", "on", IDC_RASTER_MODE4, 182, 16, 60, 12, BS_AUTORADIOBUTTON | WS_TABSTOP});
    r.items.push_back({"STATIC", "BPM", -1, 8, 44, 50, 10, SS_LEFT | v});
    r.items.push_back({"EDIT", "", IDC_RASTER_TEMPO, 64, 42, 70, 12, edit | WS_GROUP});
    r.items.push_back({"BUTTON", "Bar Definitions...", IDC_RASTER_BAR_DEFINITIONS, 146, 41, 110, 14,
                       BS_PUSHBUTTON | tab});
    r.items.push_back({"STATIC", "Offset", -1, 8, 62, 50, 10, SS_LEFT | v});
    r.items.push_back({"EDIT", "", IDC_RASTER_OFFSET, 64, 59, 106, 14, ES_RIGHT | WS_BORDER | tab});
    r.items.push_back({"BUTTON", "Get Actual Position", IDC_RASTER_GET_POSITION, 176, 59, 80, 14,
                       BS_PUSHBUTTON | tab});
    r.items.push_back({"STATIC", "The selected range is Beats:", -1, 8, 82, 110, 10, SS_LEFT | v});
    r.items.push_back({"EDIT", "", IDC_RASTER_BEATS, 120, 80, 40, 12, edit});
    r.items.push_back({"BUTTON", "Get BPM From Range", IDC_RASTER_GET_BPM, 176, 79, 80, 14, BS_PUSHBUTTON | tab});
    r.items.push_back({"STATIC", "Partitions:", -1, 8, 100, 110, 10, SS_LEFT | v});
    r.items.push_back({"EDIT", "", IDC_RASTER_PARTITIONS, 120, 98, 40, 12, edit});
    r.items.push_back({"BUTTON", "Get Range", IDC_RASTER_GET_RANGE, 176, 97, 80, 14, BS_PUSHBUTTON | tab});
    r.items.push_back({"BUTTON", "Snap on", IDC_RASTER_SNAP_ON, 8, 120, 110, 12, BS_AUTOCHECKBOX | tab});
    r.items.push_back({"BUTTON", "use Offset for Grid", IDC_RASTER_USE_OFFSET, 8, 136, 110, 12,
                       BS_AUTOCHECKBOX | tab});
    r.items.push_back({"BUTTON", "OK", IDOK, 140, 154, 54, 14, BS_DEFPUSHBUTTON | tab});
    r.items.push_back({"BUTTON", "Cancel", IDCANCEL, 202, 154, 54, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, r);
  });
}

// ---- Bar definitions ----------------------------------------------------------------

void SetLong(HWND dialog, int id, LONG value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  SetDlgItemText(dialog, id, text);
}

void SetDouble(HWND dialog, int id, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  SetDlgItemText(dialog, id, text);
}

// The whole number in a control; false for an empty text or one that is
// not a number.
bool ReadLong(HWND dialog, int id, LONG* out) {
  char text[64] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Digits at the front are enough: "12x" reads as 12. On false the target keeps what the caller
  // had put there.
  if (end == text) return false;
  *out = static_cast<LONG>(v);
  return true;
}

bool ReadDouble(HWND dialog, int id, double* out) {
  char text[64] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan". An infinite tempo would pass the callers' lower limits
  // and give a grid length of 0, so such values are refused here.
  if (end == text || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

INT_PTR CALLBACK BarProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      const auto* b = reinterpret_cast<const BarDefinition*>(lParam);
      SetLong(dialog, IDC_TAKT_NUMERATOR, b->numerator);
      SetLong(dialog, IDC_TAKT_DENOMINATOR, b->denominator);
      // OK reads this text back, so a tempo of 133.33333 is shown, and then returned, as 133.333.
      SetDouble(dialog, IDC_TAKT_TEMPO, "%.3f", b->tempo);
      SetLong(dialog, IDC_TAKT_PPQ, b->ppq);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* b = reinterpret_cast<BarDefinition*>(GetWindowLongPtr(dialog, DWLP_USER));
        // A zero metre, tempo or resolution would divide every bar
        // position by zero: such an entry keeps the value it replaced.
        LONG n = 0;
        double t = 0;
        // Fields are taken one by one: with "7" over "0" the numerator becomes 7 and the old
        // denominator stays. The dialog closes with OK in either case.
        if (ReadLong(dialog, IDC_TAKT_NUMERATOR, &n) && n > 0) b->numerator = n;
        if (ReadLong(dialog, IDC_TAKT_DENOMINATOR, &n) && n > 0) b->denominator = n;
        if (ReadDouble(dialog, IDC_TAKT_TEMPO, &t) && t > 0) b->tempo = t;
        if (ReadLong(dialog, IDC_TAKT_PPQ, &n) && n > 0) b->ppq = n;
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

// Falls back to the main frame for a null owner or a handle whose window is gone.
HWND DialogOwner(HWND owner) { return owner && IsWindow(owner) ? owner : GetMainFrameWindow(); }

bool RunBarDefinitionsOver(BarDefinition* values, HWND owner) {
  if (!values) return false;
  RegisterTemplates();
  // BarProc writes into this copy, so the caller's values change only after OK.
  BarDefinition edited = *values;
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_BAR_DEFINITIONS), DialogOwner(owner), BarProc,
                     reinterpret_cast<LPARAM>(&edited)) != IDOK)
    return false;
  *values = edited;
  return true;
}

// ---- Snap and grid -----------------------------------------------------------------

// The project's grid as the dialog edits it.
struct GridRecord {
  BarDefinition bars;
  double length;  // samples between grid lines
  // In samples. The two range commands reduce it to less than one grid length; "Get Actual
  // Position" stores the full position.
  LONG offset;
  LONG partitions;
  LONG mode;  // 1 objects, 2 range, 3 bar snap, 4 the hidden fourth
  bool snapOn;
  bool useOffset;
};

// State of one run of the grid dialog, owned by EditSnapAndGrid. The project is only read through
// it while the dialog is up; edits go to `grid`.
struct RasterContext {
  ProjektInfo* project;
  GridRecord grid;
  std::unique_ptr<CSmpteEdit> offset;
  // Set while code writes the controls. Changing an edit's text raises EN_CHANGE, which would
  // otherwise be taken for typing and recompute the grid from the rounded text.
  bool filling = false;
};

RasterContext* Context(HWND dialog) { return reinterpret_cast<RasterContext*>(GetWindowLongPtr(dialog, DWLP_USER)); }

// The two edges may stand in either order, hence the min and max below; equal edges mean that no
// range is marked.
bool RangeMarked(const ProjektInfo* p) { return p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right; }

LONG RangeStart(const ProjektInfo* p) { return std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right); }
LONG RangeEnd(const ProjektInfo* p) { return std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right); }

// Stands in for a project without a rate, so that a tempo still yields a grid length other than 0.
double Rate(const ProjektInfo* p) { return p->pi_Rate > 0 ? p->pi_Rate : 44100.0; }

// The four button ids must be consecutive and in mode order: mode 3 checks IDC_RASTER_OBJECT + 2.
// Values outside are clamped, 0 to 1 and 9 to 4.
void CheckMode(HWND dialog, LONG mode) {
  CheckRadioButton(dialog, IDC_RASTER_OBJECT, IDC_RASTER_MODE4, IDC_RASTER_OBJECT + std::clamp<LONG>(mode, 1, 4) - 1);
}

// The inverse of CheckMode; with no button checked it gives mode 1.
LONG CheckedMode(HWND dialog) {
  for (int id = IDC_RASTER_OBJECT; id <= IDC_RASTER_MODE4; ++id)
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id - IDC_RASTER_OBJECT + 1;
  return 1;
}

void ShowOffset(RasterContext* c) {
  // Before Fill has attached the control, or if attaching failed, the offset lives in the record
  // alone.
  if (c->offset && c->offset->GetSafeHwnd()) c->offset->SetValue(c->grid.offset);
}

// Which buttons can be used now.
void Enable(HWND dialog, RasterContext* c) {
  const bool range = RangeMarked(c->project);
  EnableWindow(GetDlgItem(dialog, IDC_RASTER_GET_RANGE), range);
  EnableWindow(GetDlgItem(dialog, IDC_RASTER_GET_BPM), range);
  // Length 0 means there is no grid yet. Bar snap is not disabled for it, since TakeTempo makes a
  // grid from the tempo. The functions that set a new length therefore call Enable again.
  const bool grid = c->grid.length != 0;
  EnableWindow(GetDlgItem(dialog, IDC_RASTER_RANGE), grid);
  EnableWindow(GetDlgItem(dialog, IDC_RASTER_MODE4), grid);
  EnableWindow(GetDlgItem(dialog, IDC_RASTER_OBJECT), c->project->pi_Type == PROJECT_VIP);
}

// Bar snap: the grid becomes one beat of the tempo typed, when that is a
// tempo at all; otherwise the tempo before stays.
void TakeTempo(HWND dialog, RasterContext* c) {
  double tempo = 0;
  // Runs on each change of the text: while "120" is typed, "1" is ignored, "12" is taken for a
  // moment and then 120.
  if (!ReadDouble(dialog, IDC_RASTER_TEMPO, &tempo) || !(tempo > 1)) return;
  // Samples per beat: at 44100 Hz and 120 BPM this is 44100 * 60 / 120 = 22050.
  c->grid.length = Rate(c->project) * 60.0 / tempo;
  c->grid.bars.tempo = tempo;
  Enable(dialog, c);
}

void GetRange(HWND dialog, RasterContext* c) {
  if (!RangeMarked(c->project)) {
    MsgNoRangeMarked();
    return;
  }
  const LONG start = RangeStart(c->project);
  c->grid.length = RangeEnd(c->project) - start;
  // The offset is the range start within one grid step, so that a grid line falls on it: a range
  // from 100000 to 144100 gives length 44100 and offset 11800. The length cannot be 0 here because
  // a range is marked. The tempo stays as it was.
  c->grid.offset = static_cast<LONG>(start % static_cast<LONGLONG>(c->grid.length));
  ShowOffset(c);
  Enable(dialog, c);
}

void GetBpmFromRange(HWND dialog, RasterContext* c) {
  LONG beats = 4;
  // An empty or unusable entry counts the whole range as one beat, which also keeps the division
  // below from meeting zero.
  if (!ReadLong(dialog, IDC_RASTER_BEATS, &beats) || beats < 1) beats = 1;
  if (!RangeMarked(c->project)) {
    MsgNoRangeMarked();
    return;
  }
  const LONG start = RangeStart(c->project);
  // Kept as a double, since the beats need not divide the range evenly. For 100000 to 188200 with
  // 4 beats the length is 22050, the tempo at 44100 Hz is 120, n is 4 and the offset is 100000 -
  // 88200 = 11800.
  const double length = static_cast<double>(RangeEnd(c->project) - start) / beats;
  const double n = std::trunc(start / length);
  c->grid.length = length;
  c->grid.bars.tempo = Rate(c->project) * 60.0 / length;
  c->grid.offset = static_cast<LONG>(start - length * n);
  // Without the flag the new text would go through TakeTempo and replace the exact length with one
  // computed from six decimals.
  c->filling = true;
  SetDouble(dialog, IDC_RASTER_TEMPO, "%f", c->grid.bars.tempo);
  c->filling = false;
  ShowOffset(c);
  Enable(dialog, c);
}

void Fill(HWND dialog, RasterContext* c) {
  c->filling = true;
  // The hidden fourth mode is shown, and stored, as bar snap.
  CheckMode(dialog, c->grid.mode == 4 ? 3 : c->grid.mode);
  SetDouble(dialog, IDC_RASTER_TEMPO, "%.3f", c->grid.bars.tempo);
  // The beat count is not part of the grid record: it starts at 4 each time and serves just "Get
  // BPM From Range".
  SetLong(dialog, IDC_RASTER_BEATS, 4);
  SetLong(dialog, IDC_RASTER_PARTITIONS, std::max<LONG>(1, c->grid.partitions));
  CheckDlgButton(dialog, IDC_RASTER_SNAP_ON, c->grid.snapOn ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_RASTER_USE_OFFSET, c->grid.useOffset ? BST_CHECKED : BST_UNCHECKED);
  c->offset = std::make_unique<CSmpteEdit>();
  // Setup runs only on an attached control. The other uses of `offset` test GetSafeHwnd, so the
  // dialog still works when attaching fails.
  if (c->offset->SubclassWindow(GetDlgItem(dialog, IDC_RASTER_OFFSET)))
    c->offset->Setup(c->project, c->grid.offset, SEF_OWNER_KEYS, nullptr);
  c->filling = false;
  Enable(dialog, c);
}

// Reads what was not followed while the user edited. Tempo and grid length are left out because
// the record already holds them from TakeTempo and the range commands.
void TakeControls(HWND dialog, RasterContext* c) {
  c->grid.mode = CheckedMode(dialog);
  if (c->grid.mode == 4) c->grid.mode = 3;
  LONG partitions = 1;
  if (!ReadLong(dialog, IDC_RASTER_PARTITIONS, &partitions) || partitions < 1) partitions = 1;
  c->grid.partitions = partitions;
  c->grid.snapOn = IsDlgButtonChecked(dialog, IDC_RASTER_SNAP_ON) == BST_CHECKED;
  c->grid.useOffset = IsDlgButtonChecked(dialog, IDC_RASTER_USE_OFFSET) == BST_CHECKED;
  if (c->offset && c->offset->GetSafeHwnd()) {
    const LONG v = c->offset->GetValue();
    // When the control reports kSmpteUnknown, the offset already in the record stays.
    if (v != kSmpteUnknown) c->grid.offset = v;
  }
}

INT_PTR CALLBACK RasterProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      Fill(dialog, reinterpret_cast<RasterContext*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      RasterContext* c = Context(dialog);
      // Commands that arrive before WM_INITDIALOG has stored the context find null here.
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDC_RASTER_RANGE:
          // The button has already checked itself by the time of the click, so after the message
          // the choice is set back to mode 1.
          if (code == BN_CLICKED && c->grid.length == 0) {
            MessageBoxId(kTextNoGrid, MB_OK);
            CheckMode(dialog, 1);
          }
          return TRUE;
        case IDC_RASTER_BAR:
          if (code == BN_CLICKED) TakeTempo(dialog, c);
          return TRUE;
        case IDC_RASTER_TEMPO:
          if (code == EN_CHANGE && !c->filling) TakeTempo(dialog, c);
          return TRUE;
        case IDC_RASTER_OFFSET:
          if (code == EN_CHANGE && !c->filling && c->offset && c->offset->GetSafeHwnd()) {
            const LONG v = c->offset->GetValue();
            if (v != kSmpteUnknown) c->grid.offset = v;
          }
          return TRUE;
        case IDC_RASTER_GET_RANGE: GetRange(dialog, c); return TRUE;
        case IDC_RASTER_GET_BPM: GetBpmFromRange(dialog, c); return TRUE;
        case IDC_RASTER_GET_POSITION:
          // Needs no marked range: with equal edges the minimum is that single position. It is not
          // reduced by the grid length, so 100000 stays 100000.
          c->grid.offset = std::min(c->project->pi_RangeInfo.ri_Left, c->project->pi_RangeInfo.ri_Right);
          ShowOffset(c);
          return TRUE;
        case IDC_RASTER_BAR_DEFINITIONS:
          // Cancel in the bar dialog leaves the record alone. After OK only the tempo's text is
          // renewed; the grid length stays until the tempo is edited or bar snap is clicked.
          if (RunBarDefinitionsOver(&c->grid.bars, dialog)) {
            c->filling = true;
            SetDouble(dialog, IDC_RASTER_TEMPO, "%.3f", c->grid.bars.tempo);
            c->filling = false;
          }
          return TRUE;
        case IDOK:
          // Must come before the dialog ends, while its controls still exist to be read.
          TakeControls(dialog, c);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    }
    case WM_DESTROY: {
      RasterContext* c = Context(dialog);
      // The CSmpteEdit belongs to the context and outlives the dialog's windows, so it is detached
      // while the edit control still exists.
      if (c && c->offset && c->offset->GetSafeHwnd()) c->offset->UnsubclassWindow();
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The values are matched by position, so their order has to follow the fields of BarDefinition.
BarDefinition BarsOf(const ProjektInfo* p) { return {p->pi_Beats, p->pi_BeatUnit, p->pi_Tempo, p->pi_Resolution}; }

void StoreBars(ProjektInfo* p, const BarDefinition& b) {
  p->pi_Beats = b.numerator;
  p->pi_BeatUnit = b.denominator;
  p->pi_Tempo = b.tempo;
  p->pi_Resolution = b.ppq;
  // Keeps the derived beat length in step with the tempo: 48000 Hz at 120 BPM gives 24000. Without
  // a rate or tempo the old value stays, as the 44100 fallback is not used for stored data.
  if (p->pi_Rate > 0 && b.tempo > 0) p->pi_SamplesPerBeat = p->pi_Rate * 60.0 / b.tempo;
}

}  // namespace

bool RunBarDefinitions(BarDefinition* values) { return RunBarDefinitionsOver(values, nullptr); }

bool EditBarDefinitions(ProjektInfo* project) {
  if (!project) return false;
  BarDefinition b = BarsOf(project);
  if (!RunBarDefinitions(&b)) return false;
  StoreBars(project, b);
  // Reached after OK only, as Cancel changes nothing that the views show.
  UpdateProjectViews(project, PV_VIEW);
  return true;
}

bool EditSnapAndGrid(ProjektInfo* project) {
  if (!project) return false;
  RegisterTemplates();
  // The offset control starts as null; Fill creates it once the dialog's windows exist.
  RasterContext c{project, {}, nullptr};
  GridRecord& g = c.grid;
  g.bars = BarsOf(project);
  g.length = project->pi_GridInterval;
  g.offset = project->pi_TimeOffset;
  g.partitions = project->pi_GridDivision;
  g.snapOn = project->pi_SnapMode != 0;
  // With snap off the mode last chosen is shown.
  g.mode = project->pi_SnapMode != 0 ? project->pi_SnapMode : project->pi_GridSnapMode;
  // A mode outside 1 to 4, such as 0 when neither field holds one, starts as object snap.
  if (g.mode < 1 || g.mode > 4) g.mode = 1;
  g.useOffset = (project->pi_GridFlags & kGridUseOffset) != 0;
  // The dialog works on its own copy: Cancel leaves the project's grid as
  // it was, whatever the buttons computed meanwhile.
  const bool ok = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_SNAP_AND_GRID), GetMainFrameWindow(),
                                 RasterProc, reinterpret_cast<LPARAM>(&c)) == IDOK;
  if (ok) {
    StoreBars(project, g.bars);
    project->pi_GridInterval = g.length;
    project->pi_TimeOffset = g.offset;
    project->pi_GridDivision = g.partitions;
    // The mode is kept even with snap off, so that it can be shown next time: range mode without
    // snap stores 2 here and 0 in pi_SnapMode.
    project->pi_GridSnapMode = g.mode;
    project->pi_SnapMode = g.snapOn ? g.mode : 0;
    // Changes this one flag and keeps the other bits of pi_GridFlags.
    project->pi_GridFlags = g.useOffset ? (project->pi_GridFlags | kGridUseOffset) : (project->pi_GridFlags & ~kGridUseOffset);
  }
  // The views are updated after Cancel as well as after OK.
  UpdateProjectViews(project, PV_VIEW);
  return ok;
}
