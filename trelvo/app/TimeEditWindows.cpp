/*
 * Keeps the small time fields inside a project view and moves values between them and the
 * project's range. LayoutTimeEditWindows creates, places and hides the windows; the other
 * functions look them up in a table kept per view, and a lookup drops the entries of views that
 * are gone. UpdateTimeFields carries values outwards, to the fields and also to the large display
 * and the transport console. TimeEditWindowChanged carries an entered value back through
 * SetTimeFieldValue and then refreshes the fields. A field with the keyboard focus is not
 * overwritten, so focus has to leave it before a refresh can reach it.
 */
#include "trelvo/app/TimeEditWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "host/gdi/GdiObjects.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/ArrangementSkinDrawing.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr LONG kLengthField = 1;

// A time edit window lives as long as its window: it goes with the view.
class CTimeEditWindow : public CSmpteEdit {
 public:
  // Points at the table entry that holds this window, so that the entry can be cleared when the
  // window goes. The entry lives in a heap object, so its address stays valid while the map grows.
  CTimeEditWindow** slot = nullptr;
  ProjektInfo* project = nullptr;
  LONG kind = 0;
  // The window's last notification: the object is deleted here, so the table holds plain pointers
  // and must not delete them itself. The entry is cleared first, and only if it still names this
  // object.
  void PostNcDestroy() override {
    if (slot && *slot == this) *slot = nullptr;
    delete this;
  }
  // With the skin's picture the field paints it, its label and its value
  // while nobody types into it; with the keyboard focus it is a plain edit.
  bool SkinnedNow() const { return TimeFieldsSkinned() && ::GetFocus() != m_hWnd; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_ERASEBKGND:
        // A nonzero result tells Windows the background is done; the picture covers it, and
        // erasing first would flicker.
        if (SkinnedNow()) return 1;
        break;
      case WM_PAINT:
        if (SkinnedNow()) {
          PAINTSTRUCT ps;
          // BeginPaint also validates the update region; painting without it would make Windows
          // send WM_PAINT again and again.
          HDC dc = ::BeginPaint(m_hWnd, &ps);
          CRect client;
          GetClientRect(&client);
          CString text;
          GetWindowText(text);
          DrawSkinnedTimeField(project, kind, text, dc, client.Width(), client.Height());
          ::EndPaint(m_hWnd, &ps);
          return 0;
        }
        break;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        // The look changes between the picture and the edit.
        const LRESULT result = CSmpteEdit::WindowProc(message, wParam, lParam);
        // SkinnedNow is asked again at the next paint, so the whole field has to be repainted,
        // background included, whenever the focus comes or goes.
        if (m_hWnd) Invalidate(TRUE);
        return result;
      }
      default:
        break;
    }
    return CSmpteEdit::WindowProc(message, wParam, lParam);
  }
};

// The font of the time edit windows: the dialog font, made smaller when the
// longest time text ("00:00:00:00", SMPTE) would not fit the part of the
// skin's element that the unit button leaves. Made once, kept for the run.
HFONT TimeEditFont(CWnd* window) {
  // The first call decides for all views: the size is measured with the skin element width of that
  // moment and is not measured again.
  static HFONT font = nullptr;
  if (font) return font;
  HFONT base = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  LOGFONT lf{};
  if (!::GetObject(base, sizeof lf, &lf)) return font = base;
  CClientDC dc(window);
  const LONG room = TimeEditElementWidth() - 2 - kSmpteButtonWidth - 3;
  const char* widest = "00:00:00:00";
  LONG height = lf.lfHeight;
  // Tries at most eight heights, each one unit nearer to zero. A start of -11 tries -11, -10 and
  // so on down to -4; the last one is taken even if the text is still too wide.
  for (int step = 0; step < 8; ++step) {
    lf.lfHeight = height;
    HFONT made = ::CreateFontIndirect(&lf);
    if (!made) break;
    HGDIOBJ old = dc.SelectObject(made);
    SIZE size{};
    ::GetTextExtentPoint32(dc.GetSafeHdc(), widest, static_cast<int>(std::strlen(widest)), &size);
    // The font must be out of the DC before it can be deleted below.
    dc.SelectObject(old);
    // The chosen font is shared by the time edit windows and is not deleted, since a window does
    // not own the font it gets by WM_SETFONT.
    if (size.cx <= room || step == 7) return font = made;
    ::DeleteObject(made);
    height += height < 0 ? 1 : -1;
  }
  return font = base;
}

// What one view owns: the field windows by display and index, null until made, and the tool tip.
// The windows delete themselves, the tool tip goes with this entry.
struct ViewTimeEdits {
  CTimeEditWindow* windows[kTimeEditDisplays][kMaxTimeEditWindows] = {};
  std::unique_ptr<CToolTipCtrl> tip;
};

std::map<HWND, std::unique_ptr<ViewTimeEdits>>& Views() {
  static std::map<HWND, std::unique_ptr<ViewTimeEdits>> views;
  return views;
}

// The entry of a view; entries of views that are gone are dropped.
ViewTimeEdits* Find(CWnd* view, bool make) {
  // Entries are swept on each lookup, so no view has to sign off. Handles can be reused by
  // Windows, and a stale entry would then pass for that of a new view.
  auto& views = Views();
  for (auto it = views.begin(); it != views.end();)
    it = ::IsWindow(it->first) ? std::next(it) : views.erase(it);
  if (!view || !view->m_hWnd) return nullptr;
  auto it = views.find(view->m_hWnd);
  if (it != views.end()) return it->second.get();
  if (!make) return nullptr;
  return views.emplace(view->m_hWnd, std::make_unique<ViewTimeEdits>()).first->second.get();
}

// The windows are typed into in place: Enter and Escape come to the view.
DWORD FieldFlags(LONG kind) {
  // The length is bound as a duration, the other kinds as positions. LayoutTimeEditWindows
  // compares these flags with the window's own to see whether a field must be bound anew.
  return SEF_NO_BUTTON | SEF_OWNER_KEYS | SEF_NOTIFY_KEYS | (kind == kLengthField ? DWORD{SEF_DURATION} : DWORD{0});
}

}  // namespace

bool TimeFieldsSkinned() { return HasSkinPartBitmap(SKIN_TIME_EDIT, 0, 0); }

bool DrawSkinnedTimeField(const ProjektInfo* project, LONG kind, const char* text, HDC dc, LONG width, LONG height) {
  if (!dc || !TimeFieldsSkinned()) return false;
  // A button description built for this one call, with the field kind as its label. A text longer
  // than hb_Text is cut, not overrun.
  HeaderButton field{};
  field.hb_Width = width;
  field.hb_Height = height;
  field.hb_Element = SKIN_TIME_EDIT;
  field.hb_Label = kind;
  field.hb_Flags = 1u << 6;  // a value with its label
  std::snprintf(field.hb_Text, sizeof field.hb_Text, "%s", text ? text : "");
  return DrawSkinButton(project, &field, dc, 0);
}

int TimeEditElementWidth() { return static_cast<int>(GetSkinPartSpan(SKIN_TIME_EDIT, 0, 0)); }
int TimeEditElementHeight() { return static_cast<int>(GetSkinPartHeight(SKIN_TIME_EDIT, 0, 0)); }
int TimeEditElementLeft() {
  RECT r;
  GetSkinElementRect(SKIN_TIME_EDIT, &r, 0, 0, 0);
  return static_cast<int>(r.left);
}
int TimeEditElementTop() {
  RECT r;
  GetSkinElementRect(SKIN_TIME_EDIT, &r, 0, 0, 0);
  return static_cast<int>(r.top);
}

LONG TimeEditWindowCount(LONG display) {
  if (display < 0 || display >= kTimeEditDisplays) return 0;
  // The setting is clamped because it is used as a loop bound over arrays of kMaxTimeEditWindows
  // entries.
  return std::clamp<LONG>(g_Settings.TimeDisplayRows[display], 0, kMaxTimeEditWindows);
}

LONG TimeEditFieldKind(LONG display, LONG index) {
  // Arguments outside the table give 0, which is also TIME_FIELD_START, so the result alone does
  // not tell whether the field exists.
  if (display < 0 || display >= kTimeEditDisplays || index < 0 || index >= kMaxTimeEditWindows) return 0;
  return g_Settings.TimeEditMaps[display][index];
}

// Can be called again at any time: existing windows are moved, restyled and bound anew only where
// something differs. It does not fill in values; a new window starts at 0 until UpdateTimeFields
// writes to it.
int LayoutTimeEditWindows(CWnd* view, ProjektInfo* project, LONG display, const RECT& displayRect) {
  if (!project || display < 0 || display >= kTimeEditDisplays) return 0;
  ViewTimeEdits* edits = Find(view, true);
  if (!edits) return 0;
  if (!edits->tip) {
    edits->tip = std::make_unique<CToolTipCtrl>();
    // A tool tip that cannot be created is dropped, and the next layout tries again; the fields
    // work without it.
    if (!edits->tip->Create(view)) edits->tip.reset();
  }
  // The display shows the fields of its row of the table, or none.
  const LONG row = GetTimeFieldRow(project, display);
  const LONG count = row < 0 ? 0 : TimeEditWindowCount(row);
  int shown = 0;
  // Runs over all five places, not just the count, so that windows left from a larger count or a
  // wider display are hidden.
  for (LONG i = 0; i < kMaxTimeEditWindows; ++i) {
    // A reference to the table entry itself: storing the new window below fills the table, and its
    // address becomes the window's slot.
    CTimeEditWindow*& w = edits->windows[display][i];
    // With an element 80 wide, an element left of 5 and the gap of 10, the fields start at 5, 95
    // and 185 from the display's left edge. The third ends at 265 and is hidden in a display only
    // 260 wide.
    const LONG left = displayRect.left + TimeEditElementLeft() + i * (TimeEditElementWidth() + kTimeEditGap);
    const CRect place(left, displayRect.top + TimeEditElementTop(), left + TimeEditElementWidth(),
                      displayRect.top + TimeEditElementTop() + TimeEditElementHeight());
    const bool visible = i < count && place.right <= displayRect.right;
    if (!visible) {
      if (w && w->IsWindowVisible()) w->ShowWindow(SW_HIDE);
      continue;
    }
    const LONG kind = TimeEditFieldKind(row, i);
    if (!w) {
      auto* made = new CTimeEditWindow;
      // The control id encodes the place: display 1, field 3 gets 0x300 + 1 * 5 + 3 = 0x308.
      // TimeEditWindowChanged takes it apart again.
      if (!made->Create(WS_CHILD | (TimeFieldsSkinned() ? 0 : WS_BORDER) | ES_RIGHT, place, view,
                        kTimeEditFirstId + static_cast<UINT>(display * kMaxTimeEditWindows + i))) {
        delete made;
        // The entry stays null, so the next layout tries to make this window again.
        continue;
      }
      w = made;
      w->slot = &w;
      w->project = project;
      w->kind = kind;
      // A position in any unit ("00:00:04:10") fits the element's width
      // beside the unit button, which the system font's wide digits do not.
      w->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(TimeEditFont(view)), FALSE);
      w->Setup(project, 0, FieldFlags(kind), nullptr);
      if (edits->tip) edits->tip->AddTool(w, kTimeEditTipText);
    } else {
      CRect now;
      // GetWindowRect gives screen coordinates, while the wanted place is in the view's client
      // coordinates; they can be compared only after the conversion.
      w->GetWindowRect(&now);
      view->ScreenToClient(&now);
      if (!now.EqualRect(&place)) w->MoveWindow(&place, FALSE);
      // The picture fills the whole field; the plain look has a border.
      const bool bordered = (w->GetStyle() & WS_BORDER) != 0;
      // Equal values mean a mismatch: a border although the skin paints the field, or no border
      // although it does not. SWP_FRAMECHANGED makes Windows work out the client area again.
      if (bordered == TimeFieldsSkinned())
        w->ModifyStyle(bordered ? WS_BORDER : 0, bordered ? 0 : WS_BORDER, SWP_FRAMECHANGED);
      w->project = project;
      // Set before the binding check below. Setup is given the window's current value, so a change
      // of unit keeps the position; a project whose pi_TimeFormat is 0 does not cause a new
      // binding by its unit.
      w->kind = kind;
      // The project's unit, or a changed field kind, binds the window anew.
      if ((project->pi_TimeFormat && w->GetTimeFormat() != project->pi_TimeFormat) ||
          (w->GetFlags() & 0xFFFF) != FieldFlags(kind))
        w->Setup(project, w->GetValue(), FieldFlags(kind), nullptr);
    }
    // SW_SHOWNA shows the window without activating it, so a layout does not take the keyboard
    // away from the user.
    if (!w->IsWindowVisible()) w->ShowWindow(SW_SHOWNA);
    ++shown;
  }
  return shown;
}

CSmpteEdit* GetTimeEditWindow(CWnd* view, LONG display, LONG index) {
  if (display < 0 || display >= kTimeEditDisplays || index < 0 || index >= kMaxTimeEditWindows) return nullptr;
  // Looks up without making an entry, so asking for a window leaves the table as it was.
  ViewTimeEdits* edits = Find(view, false);
  return edits ? edits->windows[display][index] : nullptr;
}

CToolTipCtrl* GetTimeEditToolTip(CWnd* view) {
  ViewTimeEdits* edits = Find(view, false);
  return edits ? edits->tip.get() : nullptr;
}

LONG TimeFieldValue(const ProjektInfo* project, LONG kind) {
  if (!project) return -1;
  // The range may be stored backwards. Left 5000 and right 2000 give start 2000, length 3000 and
  // end 5000.
  const LONG a = project->pi_RangeInfo.ri_Left, b = project->pi_RangeInfo.ri_Right;
  switch (kind) {
    case TIME_FIELD_START: return std::min(a, b);
    case TIME_FIELD_LENGTH: return std::abs(b - a);
    case TIME_FIELD_END: return std::max(a, b);
    default: return -1;
  }
}

LONG TimeFieldShownValue(ProjektInfo* project, LONG kind) {
  if (!project) return -1;
  const bool cursor = project->pi_RangeInfo.ri_Left == project->pi_RangeInfo.ri_Right;
  switch (kind) {
    case TIME_FIELD_START:
      if (IsPlaying() && GetActiveAudioOutUnit(project)) {
        const LONG at = GetPlayPosition(project);
        // A negative play position counts as none, and the range start is shown instead.
        if (at >= 0) return at;
      }
      return TimeFieldValue(project, kind);
    case TIME_FIELD_LENGTH:
    // A cursor has no extent, so both fields are left empty rather than showing a zero length.
    case TIME_FIELD_END: return cursor ? -1 : TimeFieldValue(project, kind);
    default: return -1;
  }
}

// While this is nonzero, UpdateTimeFields returns it after a plain start position and leaves the
// source and destination fields alone.
LONG g_SourceDestinationState = 0;

LONG UpdateTimeFields(ProjektInfo* project, LONG position, LONG kind, DWORD flags, const char* text) {
  if (!project) return 0;
  // The large time display follows the same values, cell by cell.
  if (flags & TFU_FROM_KIND) RefreshTimeDisplayDigits(project, flags & (TFU_FROM_KIND | TFU_EVERY_FIELD));
  // So do the transport console's times of the active project.
  if ((flags & TFU_FROM_KIND) && (flags & TFU_EVERY_FIELD) && project == GetActiveProject())
    UpdateTransportTimes(project);
  // Tested only after the large display and the transport have been served, so both keep following
  // a project whose view shows no fields.
  if (project->pi_TimeFieldLayout & TFL_NO_FIELDS) return 0;
  CVex4View* view = GetProjectView(project);
  ViewTimeEdits* edits = view ? Find(view, false) : nullptr;
  for (LONG d = 0; edits && d < kTimeEditDisplays; ++d) {
    const LONG row = GetTimeFieldRow(project, d);
    for (LONG i = 0; row >= 0 && i < TimeEditWindowCount(row); ++i) {
      CTimeEditWindow* w = edits->windows[d][i];
      const LONG fieldKind = TimeEditFieldKind(row, i);
      // Windows are made lazily, so an entry can be null although the settings count it.
      if (!w || !w->m_hWnd || (!(flags & TFU_EVERY_FIELD) && fieldKind != kind)) continue;
      if (::GetFocus() == w->m_hWnd) continue;  // the user is typing into it
      if (text) {
        // A text of the caller's (the mouse position, the mixer's value).
        CString now;
        w->GetWindowText(now);
        if (!(flags & TFU_SKIP_EQUAL) || now != text) w->SetWindowText(text);
      } else {
        // What is shown has a fixed order of precedence: the caller's text, then the kind's own
        // value, then `position`. Negative values empty the field.
        const LONG value = (flags & TFU_FROM_KIND) ? TimeFieldShownValue(project, fieldKind) : position;
        if (value < 0) {
          if (w->GetWindowTextLength() > 0 || !(flags & TFU_SKIP_EQUAL)) w->SetWindowText("");
        } else if (!(flags & TFU_SKIP_EQUAL) || w->GetWindowTextLength() == 0 || w->GetValue() != value) {
          // The empty text is tested apart from the number, so a field that was blanked is filled
          // again even when GetValue already equals the new value.
          w->SetValue(value);
        }
      }
      // Paints at once instead of waiting for the message queue to run empty, so that the fields
      // keep up while positions arrive quickly.
      if (!(flags & TFU_NO_REDRAW)) w->UpdateWindow();
    }
  }
  // A position shown in two rows also brings the source and destination
  // positions up to date, unless a source or destination state says more.
  if (kind == TIME_FIELD_START && !(flags & (TFU_FROM_KIND | TFU_EVERY_FIELD)) &&
      (project->pi_TimeFieldLayout & TFL_TWO_ROWS)) {
    if (g_SourceDestinationState != 0) return g_SourceDestinationState;
    // The nested calls carry TFU_FROM_KIND, which the condition above excludes, so the recursion
    // ends after one level. TimeFieldShownValue has no value for these two kinds, so their fields
    // are emptied.
    UpdateTimeFields(project, 0, TIME_FIELD_SOURCE_POSITION, TFU_FROM_KIND | TFU_SKIP_EQUAL);
    UpdateTimeFields(project, 0, TIME_FIELD_DESTINATION_POSITION, TFU_FROM_KIND | TFU_SKIP_EQUAL);
    return TIME_FIELD_DESTINATION_POSITION;
  }
  return kind;
}

void DrawTimeFieldRow(ProjektInfo* project, LONG display, HDC) {
  if (!project) return;
  // Writes the fields of all displays without TFU_SKIP_EQUAL, so each text is set anew; the
  // painting below is limited to the one display.
  UpdateTimeFields(project, 0, 0, TFU_NO_REDRAW | TFU_FROM_KIND | TFU_EVERY_FIELD);
  const LONG row = GetTimeFieldRow(project, display);
  CVex4View* view = GetProjectView(project);
  ViewTimeEdits* edits = view ? Find(view, false) : nullptr;
  if (row < 0 || !edits || display < 0 || display >= kTimeEditDisplays) return;
  // The fields are windows of their own: each paints itself now.
  for (LONG i = 0; i < TimeEditWindowCount(row); ++i)
    if (CTimeEditWindow* w = edits->windows[display][i]; w && w->m_hWnd && w->IsWindowVisible()) w->UpdateWindow();
}

LONG UpdateTimeDisplays(ProjektInfo* project, LONG position, LONG kind, DWORD flags) {
  // With TFU_FROM_KIND `position` means nothing, and UpdateTimeFields refreshes the large display
  // itself.
  if (project && !(flags & TFU_FROM_KIND)) SetTimeDisplayPosition(project, position, kind);
  if (project && !(flags & TFU_FROM_KIND) && kind >= TIME_FIELD_START && kind <= TIME_FIELD_END)
    UpdateTransportPosition(project, position, kind);
  return UpdateTimeFields(project, position, kind, flags);
}

// Examples with a range from 1000 to 4000. Start 2500 gives 2500 to 4000, and start 5000 gives
// 4000 to 5000, as the ends swap. Length 2000 gives 1000 to 3000, and length -500 gives 3500 to
// 4000. End 500 gives 500 to 1000.
void SetTimeFieldValue(ProjektInfo* project, LONG kind, LONG value) {
  if (!project) return;
  // Both ends are read before the range is changed, and lo <= hi holds whichever way round it is
  // stored.
  const LONG lo = TimeFieldValue(project, TIME_FIELD_START), hi = TimeFieldValue(project, TIME_FIELD_END);
  switch (kind) {
    case TIME_FIELD_START:
      if (value < 0) {
        SetRangeFromTo(project, hi, -1);
      } else if (lo == hi) {
        SetRangeFromTo(project, value, -1);
        // During playback the view is not moved to the new cursor.
        if (!IsPlaying()) FollowRange(project, true);
      } else {
        SetRangeFromTo(project, std::min(value, hi), std::max(value, hi));
      }
      break;
    case TIME_FIELD_LENGTH:
      if (value < 0)
        SetRangeFromTo(project, hi + value, hi);
      else
        SetRangeFromTo(project, lo, lo + value);
      break;
    case TIME_FIELD_END:
      if (value < 0)
        SetRangeFromTo(project, lo, -1);
      else
        SetRangeFromTo(project, std::min(lo, value), std::max(lo, value));
      break;
    default:
      break;
  }
}

bool TimeEditWindowChanged(CWnd* view, UINT controlId) {
  if (controlId < kTimeEditFirstId || controlId >= kTimeEditFirstId + kTimeEditDisplays * kMaxTimeEditWindows)
    return false;
  // The reverse of the id made at creation: 0x307 is 7 past the first, so display 7 / 5 = 1 and
  // field 7 % 5 = 2.
  const LONG display = static_cast<LONG>(controlId - kTimeEditFirstId) / kMaxTimeEditWindows;
  const LONG index = static_cast<LONG>(controlId - kTimeEditFirstId) % kMaxTimeEditWindows;
  CSmpteEdit* w = GetTimeEditWindow(view, display, index);
  auto* projectView = dynamic_cast<CVex4View*>(view);
  ProjektInfo* project = projectView ? projectView->GetProject() : nullptr;
  // The id belongs to a time field, so it is reported as handled even when there is nothing to
  // write.
  if (!w || !project) return true;
  const DWORD flags = w->GetFlags();
  // Ordinary typing ends here; the range changes only on Enter.
  if (!(flags & (SEF_ENTER_PRESSED | SEF_ESCAPE_PRESSED))) return true;
  // Cleared before anything else happens: the refresh below changes texts, and a change reported
  // with the flag still set would be taken for another Enter.
  w->SetFlags(flags & ~static_cast<DWORD>(SEF_ENTER_PRESSED | SEF_ESCAPE_PRESSED));
  const LONG kind = TimeEditFieldKind(GetTimeFieldRow(project, display), index);
  if (flags & SEF_ENTER_PRESSED) {
    const LONG value = w->GetValue();
    if (value != kSmpteUnknown) SetTimeFieldValue(project, kind, value);
  }
  // Must come before the refresh, because UpdateTimeFields skips the focused field and the old or
  // rejected text would stay in it.
  view->SetFocus();
  UpdateTimeFields(project, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD);
  return true;
}
