/*
 * Builds modeless property sheets from lists of fields and keeps the controls and the bound values
 * in step. OpenParamDialog walks the field list once per page, and BuildControl turns each field
 * that applies into dialog controls and files it under the control's id. From then on the dialogs
 * call ParamItemCallback, which looks the field up by id, reads or writes the value it points to,
 * runs its procedure and calls RefreshParamDialog. The refresh goes over the open sheets in
 * gSheets, so a change in one shows in the others. The page records live until the callback
 * receives kItemDisposed, which frees them and drops their sheet after its last page.
 */
#include "kestrom/platform/ParamDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "host/user/Controls.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/Dialogs.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

// What a control stands for, beyond its field: the groups and switches
// around it (with the alternative it belongs to) and its kind.
struct ControlPlace {
  // Outermost first, each with the index of the child the control came from. The index matters for
  // switches; for groups it is ignored.
  std::vector<std::pair<const ParamField*, int>> around;
};

// Kept beside a ParamPage and indexed as its arrays are, by control id less kFirstControlId.
struct PageExtra {
  ControlPlace places[kParamControlsPerPage];
};

// One sheet on screen. The page pointers are shared with gExtras and the dialogs' user data;
// ParamItemCallback deletes the pages.
struct OpenSheet {
  PropertySheetDialog* sheet = nullptr;
  ParamList* list = nullptr;
  std::vector<ParamPage*> pages;
  // Each page's record points at this wrapper by raw pointer. Shared ownership keeps that pointer
  // valid when the OpenSheet is copied into gSheets.
  std::shared_ptr<ParamWrapper> wrapper;  // with the wrap option
};
std::vector<OpenSheet> gSheets;
// True while RefreshParamDialog runs. Setting a control may call back and ask for another refresh,
// which then returns at once.
bool gRefreshing = false;
std::string gNames;  // the shared buffer of a popup's value names

// The 13 serves as long as field font 2 has no measured height.
int LineHeight() { return StandardLineHeight() > 0 ? StandardLineHeight() : 13; }

// The text is tested for null first, so a flag without text becomes an ordinary check box.
bool IsOwnerDrawnFlag(const ParamField* f) { return f->kind == kParamFlag && f->text && f->text[0] == '{'; }

// Hidden or disabled by the groups and switches around a control.
bool Hidden(const ControlPlace& p) {
  // One hiding level is enough, however deep the control lies. A switch without a value pointer
  // matches no alternative, so its whole contents stay hidden.
  for (const auto& [group, alternative] : p.around) {
    if (group->kind == kParamGroup && (group->flags & kParamGroupHidden)) return true;
    if (group->kind == kParamSwitch && (!group->value || *group->value != alternative)) return true;
  }
  return false;
}

// Both bits of kParamGroupDisable (0x4080) must be set: flags of 0x4000 or 0x0080 alone leave the
// contents enabled.
bool Disabled(const ControlPlace& p) {
  for (const auto& [group, alternative] : p.around)
    if (group->kind == kParamGroup && (group->flags & kParamGroupDisable) == kParamGroupDisable) return true;
  return false;
}

// The state of one page's construction. `around` works as a stack that grows and shrinks as
// BuildControl enters and leaves groups.
struct Building {
  ParamPage* page;
  PageExtra* extra;
  std::vector<std::pair<const ParamField*, int>> around;
  const ParamField* frame = nullptr;  // the last frame that takes a title
};

// The static styles of a label's flags.
DWORD LabelStyle(const ParamField* f) {
  DWORD style = 0;
  if (f->flags & kParamLabelWhite) style |= SS_WHITERECT;
  if (f->flags & kParamLabelFrame) style |= SS_BLACKFRAME;
  return style;
}

// A box's alignment and the static style of its frame code.
DWORD BoxStyle(const ParamField* f) {
  DWORD style = f->align == kParamAlignLeft ? SS_LEFT : f->align == kParamAlignRight ? SS_RIGHT : SS_CENTER;
  switch (f->frameCode & 0x1F) {
    case 1: style |= SS_WHITERECT; break;
    case 8: style |= SS_GRAYRECT; break;
    case 15: style |= SS_BLACKRECT; break;
    default: break;
  }
  if (f->frameCode >= 0x2000 && f->frameCode <= 0x2FFF) style |= SS_WHITEFRAME;
  // The code is signed, so this takes the bit patterns 0x8000 to 0x8FFF: 0x8001 is -0x7FFF and
  // passes, 0x9000 is -0x7000 and does not.
  if (f->frameCode < -0x7000) style |= SS_BLACKFRAME;
  return style | LabelStyle(f);
}

// Ties a control id to its field, which is how ParamItemCallback and RefreshParamDialog find it
// again. An id outside the page's 256 places is not recorded. The stack of groups is copied, since
// it changes as building goes on. The stored x and y are the field's own, without pageTop taken
// off.
void Record(Building& b, int id, ParamField* f, int16_t radio = 0) {
  if (id < kFirstControlId || id - kFirstControlId >= kParamControlsPerPage) return;
  const int at = id - kFirstControlId;
  b.page->fields[at] = f;
  b.page->xs[at] = f->x;
  b.page->ys[at] = f->y;
  b.page->radioIndex[at] = radio;
  b.extra->places[at].around = b.around;
  ++b.page->controls;
}

// Room for one more control on the page (at most 256).
bool Room(const Building& b, int more = 1) {
  return b.page->dialog->CountItems() + more <= kParamControlsPerPage;
}

void BuildControls(Building& b, const std::vector<ParamField*>& fields);

}  // namespace

// Follows value fields to the field that decides the control. The 16 steps end a chain that loops;
// the result is then still a value field, as it is for one with no inner field, and callers must
// check for that.
const ParamField* ControlField(const ParamField* f) {
  for (int step = 0; f && f->kind == kParamValueField && f->inner && step < 16; ++step) f = f->inner;
  return f;
}

namespace {

void BuildControl(Building& b, ParamField* f) {
  // This applies to groups too: a group on another page takes its whole contents with it, whatever
  // page the children name.
  if (f->page >= 0 && f->page != b.page->page) return;
  // The same Hidden and Disabled tests set the starting style here and the later state in
  // RefreshParamDialog, so both follow the same rules.
  ControlPlace here{b.around};
  DWORD style = Hidden(here) ? 0 : WS_VISIBLE;
  if (Disabled(here)) style |= WS_DISABLED;
  TemplateDialog* d = b.page->dialog;
  // Fields lie in list coordinates, controls in page coordinates: a field at y 60 with pageTop 20
  // is placed at 40.
  const int x = f->x, y = f->y - b.page->list->pageTop;
  const int w = f->width + 5, h = f->height > 0 ? f->height : LineHeight();
  if (f->kind == kParamGroup || f->kind == kParamSwitch) {
    for (size_t i = 0; i < f->children.size(); ++i) {
      // A switch makes the controls of every alternative; those of the
      // other values start hidden.
      b.around.emplace_back(f, static_cast<int>(i));
      BuildControl(b, f->children[i]);
      b.around.pop_back();
    }
    return;
  }
  if (f->kind == kParamValueField) {
    // The wrapped field decides; a chain of wrappers that comes back to
    // itself makes nothing.
    const ParamField* inner = ControlField(f);
    if (inner && inner->kind != kParamValueField) BuildControl(b, const_cast<ParamField*>(inner));
    return;
  }
  if (f->kind == kParamFrame) {
    if (f->flags & kParamFrameTitled) b.frame = f;
    return;
  }
  if (f->kind == kParamPageObject) return;
  // Both positions are in list coordinates. With a frame at y 40 and a line height of 13, a text
  // at y 28 to 52 counts as its title.
  if (f->kind == kParamText && b.frame && f->x >= b.frame->x && f->x < b.frame->x + b.frame->width &&
      std::abs(b.frame->y - f->y) < LineHeight()) {
    // A text on the top edge of a frame is the title of a group box around it.
    const ParamField* frame = b.frame;
    // A frame takes one title; the next text on it becomes an ordinary line.
    b.frame = nullptr;
    if (!Room(b)) {
      ++b.page->refused;
      return;
    }
    d->AddGroupBox(style, frame->x, frame->y - b.page->list->pageTop, frame->width, frame->height,
                   f->text ? f->text : "");
    return;
  }
  // With neither procedure there is nothing to show or edit, so no control is made and it does not
  // count as refused.
  if (f->kind == kParamCustom && !f->click && !f->draw) return;
  // A radio group is made whole or not at all: with 254 controls on the page, three names would
  // need 257 and the group is refused.
  if (!Room(b, f->kind == kParamRadio ? static_cast<int>(f->names.size()) : 1)) {
    ++b.page->refused;
    return;
  }
  int id = 0;
  switch (f->kind) {
    case kParamLabel: id = d->AddStaticText(style | LabelStyle(f), x, y, w, h, f->text ? f->text : ""); break;
    case kParamBox: id = d->AddStaticText(style | BoxStyle(f), x, y, w, h, f->text ? f->text : ""); break;
    case kParamCustom:
      // A field that edits on a click is a list box, one that only shows
      // itself a static; both painted by the field.
      id = f->click ? d->AddListBox(style, x, y, w, h) : d->AddStaticText(style | SS_OWNERDRAW, x, y, w, h, "");
      break;
    case kParamText: id = d->AddStaticText(style, x, y, 200, LineHeight(), f->text ? f->text : ""); break;
    case kParamButton:
      id = d->AddButton(style | (f->defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x, y, w, h,
                        f->text ? f->text : "");
      break;
    case kParamNamed: {
      // The popup is wider than the field by one cell of field font 1 and 3 pixels: a field of 80
      // with a cell of 8 gives 91.
      const int cell = FieldFont(1) ? FieldFont(1)->cellWidth : 8;
      id = d->AddPopup(style, x, y, f->width + cell + 3);
      break;
    }
    case kParamFlag:
      id = IsOwnerDrawnFlag(f) ? d->AddOwnerDrawButton(style, x, y, w, h) : d->AddCheckBox(style, x, y, f->text ? f->text : "");
      break;
    case kParamEntry: id = d->AddEditText(style | ES_AUTOHSCROLL, x, y, w); break;
    case kParamRadio:
      // One field owns several controls here. Each button is recorded with its own index, which is
      // the value it stands for, so the common Record at the end is skipped.
      for (size_t i = 0; i < f->names.size(); ++i) {
        const int rid = d->AddButton(style | BS_AUTORADIOBUTTON, x, y + static_cast<int>(i) * LineHeight(), w,
                                     LineHeight(), f->names[i]);
        Record(b, rid, f, static_cast<int16_t>(i));
      }
      return;
    default: return;
  }
  Record(b, id, f);
}

void BuildControls(Building& b, const std::vector<ParamField*>& fields) {
  for (ParamField* f : fields)
    if (f) BuildControl(b, f);
}

// Owns the PageExtra objects. An entry is added when its page is made and removed when the page is
// disposed.
std::vector<std::pair<ParamPage*, PageExtra*>> gExtras;
PageExtra* ExtraOf(const ParamPage* p) {
  for (auto& [page, extra] : gExtras)
    if (page == p) return extra;
  return nullptr;
}

void DrawOwnerFlag(HWND dialog, int id, const ParamField* f) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  HDC dc = GetDC(control);
  RECT r{};
  GetClientRect(control, &r);
  const bool on = f->value && ((*f->value != 0) != f->inverted);
  FillRect(dc, &r, GetSysColorBrush(on ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  // Skips the "{" that marks the flag as owner-drawn. Callers check IsOwnerDrawnFlag first, so the
  // text is not null here.
  const char* text = f->text + 1;
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = SetTextColor(dc, GetSysColor(on ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
  ReleaseDC(control, dc);
}

// Paints a self-drawing field into its control: cleared first (greyed when
// disabled), the cell the control less 3 pixels each way.
void DrawCustom(HWND dialog, int id, const ParamField* f, bool disabled) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || !f->draw) return;
  HDC dc = GetDC(control);
  RECT r{};
  GetClientRect(control, &r);
  FillRect(dc, &r, GetSysColorBrush(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
  const COLORREF colour = SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  const int mode = SetBkMode(dc, TRANSPARENT);
  // The limits keep the cell from turning inside out: a control 2 pixels wide gives an empty cell,
  // not one with its right edge left of its left.
  const RECT cell{r.left, r.top, std::max(r.left, r.right - 3), std::max(r.top, r.bottom - 3)};
  f->draw(f, dc, cell, disabled);
  SetBkMode(dc, mode);
  SetTextColor(dc, colour);
  ReleaseDC(control, dc);
}

}  // namespace

// The record keeps the text pointer itself, so the string must live as long as the record is used.
void MakeCallObject(ParamCallObject* record, const char* text, void (*procedure)(int32_t, void*), int32_t value) {
  if (!record) return;
  record->type = kParamCallType;
  record->text = text;
  record->procedure = procedure;
  record->value = value;
}

bool IsSameParamDialog(const ParamPage* page, const ParamObject* procedure) {
  if (!page || !procedure) return false;
  const ParamObject* p = page->record.procedure;
  // Only wrappers lead on; a few steps are all any sheet has.
  for (int step = 0; p && step < 16; ++step) {
    // Compared before the type is looked at, so a wrapper matches as well as the list inside it.
    // The type check below must come before the cast, since only wrappers have a next procedure.
    if (p == procedure) return true;
    if (p->type != kParamWrapperType) return false;
    p = static_cast<const ParamWrapper*>(p)->procedure;
  }
  return false;
}

PropertySheetDialog* ParamSheetOf(const ParamList* list) {
  for (OpenSheet& s : gSheets)
    if (s.list == list) return s.sheet;
  return nullptr;
}

HWND OpenParamDialog(const char* title, ParamList* list, int x, int y, int width, int height, int options) {
  if (!list) return nullptr;
  if (options & kParamSingleSheet) {
    for (OpenSheet& s : gSheets)
      if (!s.pages.empty() && IsSameParamDialog(s.pages.front(), list) && s.sheet && IsWindow(s.sheet->Window())) {
        HWND w = s.sheet->Window();
        SetActiveWindow(w);
        // The sheet counts pages from 0, the list from firstPage: with firstPage 10 and
        // currentPage 12, page 2 is selected.
        SendMessage(w, PSM_SETCURSEL, static_cast<WPARAM>(list->currentPage - list->firstPage), 0);
        return w;
      }
    CloseAllSheets();
  }
  if (options & kParamRelative) {
    // Without a current window the position is taken as screen coordinates.
    if (WindowRec* w = CurrentWindow(); w && w->window) {
      POINT p{x, y};
      ClientToScreen(w->window, &p);
      x = p.x;
      y = p.y;
    }
  }
  // Comes after the relative case and replaces x and y, so centring wins when both options are
  // given. The area starts as the whole screen in case the work area can't be read. A width of 400
  // in an area from 0 to 1000 gives x 300.
  if (options & kParamCentred) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  }
  PropertySheetDialog* sheet = NewPropertySheet(title);
  if (!sheet) return nullptr;
  OpenSheet open{sheet, list, {}, nullptr};
  ParamProcRecord record;
  record.procedure = list;
  record.data = list->data;
  record.width = static_cast<int16_t>(width);
  record.height = static_cast<int16_t>(height);
  if (options & kParamWrap) {
    open.wrapper = std::make_shared<ParamWrapper>();
    open.wrapper->procedure = list;
    record.procedure = open.wrapper.get();
  }
  // The loop below sets currentPage to each page it builds, so the page to show first is saved
  // here and put back afterwards.
  const int16_t current = list->currentPage;
  for (int16_t n = list->firstPage; n <= list->lastPage; ++n) {
    const size_t at = static_cast<size_t>(n - list->firstPage);
    // A page beyond the list of names gets an empty title.
    const char* name = at < list->pageNames.size() ? list->pageNames[at] : "";
    TemplateDialog* d = NewTemplateDialog(x, y, width, height, name);
    if (!d) break;
    auto* page = new ParamPage;
    auto* extra = new PageExtra;
    gExtras.emplace_back(page, extra);
    page->page = n;
    page->list = list;
    page->dialog = d;
    page->record = record;
    // The page becomes the `data` argument of ParamItemCallback, which casts it back.
    d->SetUserData(page)->SetItemCallback(ParamItemCallback);
    list->currentPage = n;
    Building b{page, extra, {}};
    BuildControls(b, list->fields);
    open.pages.push_back(page);
    sheet->AddPage(d);
  }
  list->currentPage = current;
  // Registered before the sheet is shown, so that a page opened during ShowModeless is already
  // found by RefreshParamDialog.
  gSheets.push_back(open);
  return sheet->ShowModeless(std::max(0, current - list->firstPage));
}

INT_PTR ParamItemCallback(int operation, void* data, int id, INT_PTR value) {
  auto* page = static_cast<ParamPage*>(data);
  if (!page) return 0;
  // The end of a page: its extra goes first, then its place in the sheet, then the page itself,
  // which nobody may use afterwards. Both loops stop right after erasing, because the iterator is
  // no longer valid.
  if (operation == kItemDisposed) {
    for (auto it = gExtras.begin(); it != gExtras.end(); ++it)
      if (it->first == page) {
        delete it->second;
        gExtras.erase(it);
        break;
      }
    for (auto s = gSheets.begin(); s != gSheets.end(); ++s) {
      auto& pages = s->pages;
      pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
      if (pages.empty()) {
        gSheets.erase(s);
        break;
      }
    }
    delete page;
    return 0;
  }
  // RefreshParamDialog passes over pages without a window, so the handle must be stored before the
  // call.
  if (operation == kItemOpened) {
    page->window = reinterpret_cast<HWND>(value);
    page->list->currentPage = page->page;
    RefreshParamDialog();
    return 0;
  }
  const int at = id - kFirstControlId;
  // Controls that were not recorded, such as group boxes, have no field and end here.
  if (at < 0 || at >= kParamControlsPerPage || !page->fields[at]) return 0;
  ParamField* f = page->fields[at];
  const int radio = page->radioIndex[at];
  // `changed` means a field was edited and leads to its run procedure; `answer` is what the dialog
  // gets back. Either one causes a refresh.
  bool changed = false;
  INT_PTR answer = 0;
  switch (operation) {
    case kItemGetList:
      // One place is kept for the terminating zero: room for 32 gives 31 characters.
      if (f->kind == kParamEntry) return f->entryLimit > 0 ? f->entryLimit - 1 : 0;
      if (f->kind == kParamNamed) {
        // Each name ends with a newline, so "On" and "Off" give "On\nOff\n". The pointer returned
        // is good until the next request for a list, which refills the buffer.
        gNames.clear();
        for (const char* n : f->names) gNames += std::string(n) + "\n";
        return reinterpret_cast<INT_PTR>(gNames.c_str());
      }
      return 0;
    case kItemGetValue:
      if (f->kind == kParamEntry) return reinterpret_cast<INT_PTR>(f->entry ? f->entry : "");
      if (!f->value) return 0;
      if (f->kind == kParamRadio) return *f->value == radio ? 1 : 0;
      // The popup counts from 0, the value from its minimum: with minimum 3, a value of 5 is entry
      // 2, and choosing entry 2 stores 5 again.
      if (f->kind == kParamNamed) return *f->value - f->minimum;
      // An inverted flag with value 1 shows unchecked. The change below applies the same
      // inversion, so what is stored reads back as it was shown.
      if (f->kind == kParamFlag) return (*f->value != 0) != f->inverted ? 1 : 0;
      return 0;
    case kItemChanged:
      if (f->kind == kParamEntry && f->entry && value) {
        host::CopyBounded(f->entry, static_cast<size_t>(std::max(f->entryLimit, 1)),
                          reinterpret_cast<const char*>(value));
        changed = true;
      } else if (f->value && f->kind == kParamRadio) {
        // Only the button being turned on writes its index. A report that one was turned off
        // changes nothing, so the run procedure is not called for it.
        if (value) *f->value = radio;
        changed = value != 0;
      } else if (f->value && f->kind == kParamNamed) {
        *f->value = std::clamp(static_cast<int32_t>(value) + f->minimum, f->minimum, f->maximum);
        changed = true;
      } else if (f->value && f->kind == kParamFlag) {
        *f->value = ((value != 0) != f->inverted) ? 1 : 0;
        changed = true;
      }
      break;
    case kItemDraw:
      if (IsOwnerDrawnFlag(f)) DrawOwnerFlag(reinterpret_cast<HWND>(value), id, f);
      if (f->kind == kParamCustom) {
        const PageExtra* extra = ExtraOf(page);
        DrawCustom(reinterpret_cast<HWND>(value), id, f, extra && Disabled(extra->places[at]));
      }
      return 0;
    case kItemClicked:
    case kItemDoubleClick:
      // A call object with a procedure takes precedence over the field's own run procedure.
      if (f->kind == kParamButton && f->call && f->call->procedure) {
        f->call->procedure(f->call->value, page->list->data);
        answer = 1;
      } else if (f->kind == kParamButton && f->run) {
        f->run(f, page->list->data);
        answer = 1;
      } else if (f->kind == kParamCustom && f->click && page->window) {
        // The click at the mouse, in the control's cell.
        HWND control = GetDlgItem(page->window, id);
        // This `at` is the mouse position and hides the control index of the same name within this
        // block.
        POINT at{};
        RECT cell{};
        GetCursorPos(&at);
        if (control) {
          ScreenToClient(control, &at);
          GetClientRect(control, &cell);
          cell.right = std::max(cell.left, cell.right - 3);
          cell.bottom = std::max(cell.top, cell.bottom - 3);
        }
        f->click(f, at, cell, operation == kItemDoubleClick ? 2 : 1, page->list->data);
        changed = true;
      }
      break;
    default: return 0;
  }
  // Buttons and custom fields are left out: a button's run is its click action, handled above, and
  // a custom field has had its click procedure called.
  if (changed && f->run && f->kind != kParamButton && f->kind != kParamCustom) f->run(f, page->list->data);
  // A changed value may switch alternatives or appear in other controls, so every open sheet is
  // brought up to date.
  if (changed || answer) RefreshParamDialog();
  return answer;
}

void RefreshParamDialog() {
  if (gRefreshing) return;
  gRefreshing = true;
  for (OpenSheet& s : gSheets)
    for (ParamPage* page : s.pages) {
      PageExtra* extra = ExtraOf(page);
      if (!page->window || !IsWindow(page->window) || !extra) continue;
      for (int at = 0; at < kParamControlsPerPage; ++at) {
        ParamField* f = page->fields[at];
        if (!f) continue;
        const int id = kFirstControlId + at;
        HWND control = GetDlgItem(page->window, id);
        if (!control) continue;
        const ControlPlace& place = extra->places[at];
        const bool hidden = Hidden(place);
        if ((IsWindowVisible(control) != 0) == hidden) ShowWindow(control, hidden ? SW_HIDE : SW_SHOW);
        EnableWindow(control, !Disabled(place));
        if (f->kind == kParamCustom) InvalidateRect(control, nullptr, TRUE);
        // The wanted value comes from the callback itself, so index, minimum and inversion are
        // worked out in one place. The control is set only when it differs; an owner-drawn flag
        // has no state of its own and is painted again.
        if (f->kind == kParamFlag || f->kind == kParamRadio || f->kind == kParamNamed) {
          const INT_PTR want = ParamItemCallback(kItemGetValue, page, id, 0);
          if (IsOwnerDrawnFlag(f))
            DrawOwnerFlag(page->window, id, f);
          else if (page->dialog->GetItemValue(id) != want)
            page->dialog->SetItemValue(id, want);
        }
      }
    }
  gRefreshing = false;
}
