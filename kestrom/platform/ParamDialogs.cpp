#include "kestrom/platform/ParamDialogs.h"

#include <algorithm>
#include <cstring>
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
#include "host/user/Window.h"
#include "kestrom/platform/Dialogs.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

// What a control stands for, beyond its field: the groups and switches
// around it (with the alternative it belongs to) and its kind.
struct ControlPlace {
  std::vector<std::pair<const ParamField*, int>> around;
};

struct PageExtra {
  ControlPlace places[kParamControlsPerPage];
};

struct OpenSheet {
  PropertySheetDialog* sheet = nullptr;
  ParamList* list = nullptr;
  std::vector<ParamPage*> pages;
};
std::vector<OpenSheet> gSheets;
bool gRefreshing = false;
std::string gNames;  // the shared buffer of a popup's value names

int LineHeight() { return StandardLineHeight() > 0 ? StandardLineHeight() : 13; }

bool IsOwnerDrawnFlag(const ParamField* f) { return f->kind == kParamFlag && f->text && f->text[0] == '{'; }

// Hidden or disabled by the groups and switches around a control.
bool Hidden(const ControlPlace& p) {
  for (const auto& [group, alternative] : p.around) {
    if (group->kind == kParamGroup && (group->flags & kParamGroupHidden)) return true;
    if (group->kind == kParamSwitch && (!group->value || *group->value != alternative)) return true;
  }
  return false;
}

bool Disabled(const ControlPlace& p) {
  for (const auto& [group, alternative] : p.around)
    if (group->kind == kParamGroup && (group->flags & kParamGroupDisable) == kParamGroupDisable) return true;
  return false;
}

struct Building {
  ParamPage* page;
  PageExtra* extra;
  std::vector<std::pair<const ParamField*, int>> around;
};

void Record(Building& b, int id, ParamField* f, int16_t radio = 0) {
  if (id < kFirstControlId) return;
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

void BuildControl(Building& b, ParamField* f) {
  if (f->page >= 0 && f->page != b.page->page) return;
  ControlPlace here{b.around};
  DWORD style = Hidden(here) ? 0 : WS_VISIBLE;
  if (Disabled(here)) style |= WS_DISABLED;
  TemplateDialog* d = b.page->dialog;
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
  if (f->kind == kParamPageObject) return;
  if (!Room(b, f->kind == kParamRadio ? static_cast<int>(f->names.size()) : 1)) {
    ++b.page->refused;
    return;
  }
  int id = 0;
  switch (f->kind) {
    case kParamLabel: id = d->AddStaticText(style, x, y, w, h, f->text ? f->text : ""); break;
    case kParamText: id = d->AddStaticText(style, x, y, 200, LineHeight(), f->text ? f->text : ""); break;
    case kParamButton:
      id = d->AddButton(style | (f->defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x, y, w, h,
                        f->text ? f->text : "");
      break;
    case kParamNamed: {
      const int cell = FieldFont(1) ? FieldFont(1)->cellWidth : 8;
      id = d->AddPopup(style, x, y, f->width + cell + 3);
      break;
    }
    case kParamFlag:
      id = IsOwnerDrawnFlag(f) ? d->AddOwnerDrawButton(style, x, y, w, h) : d->AddCheckBox(style, x, y, f->text ? f->text : "");
      break;
    case kParamEntry: id = d->AddEditText(style | ES_AUTOHSCROLL, x, y, w); break;
    case kParamRadio:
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
  const char* text = f->text + 1;
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = SetTextColor(dc, GetSysColor(on ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
  ReleaseDC(control, dc);
}

}  // namespace

PropertySheetDialog* ParamSheetOf(const ParamList* list) {
  for (OpenSheet& s : gSheets)
    if (s.list == list) return s.sheet;
  return nullptr;
}

HWND OpenParamDialog(const char* title, ParamList* list, int x, int y, int width, int height, int options) {
  if (!list) return nullptr;
  if (options & kParamSingleSheet) {
    for (OpenSheet& s : gSheets)
      if (s.list == list && s.sheet && IsWindow(s.sheet->Window())) {
        HWND w = s.sheet->Window();
        SetActiveWindow(w);
        SendMessage(w, PSM_SETCURSEL, static_cast<WPARAM>(list->currentPage - list->firstPage), 0);
        return w;
      }
    CloseAllSheets();
  }
  if (options & kParamRelative) {
    if (WindowRec* w = CurrentWindow(); w && w->window) {
      POINT p{x, y};
      ClientToScreen(w->window, &p);
      x = p.x;
      y = p.y;
    }
  }
  if (options & kParamCentred) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  }
  PropertySheetDialog* sheet = NewPropertySheet(title);
  if (!sheet) return nullptr;
  OpenSheet open{sheet, list, {}};
  const int16_t current = list->currentPage;
  for (int16_t n = list->firstPage; n <= list->lastPage; ++n) {
    const size_t at = static_cast<size_t>(n - list->firstPage);
    const char* name = at < list->pageNames.size() ? list->pageNames[at] : "";
    TemplateDialog* d = NewTemplateDialog(x, y, width, height, name);
    if (!d) break;
    auto* page = new ParamPage;
    auto* extra = new PageExtra;
    gExtras.emplace_back(page, extra);
    page->page = n;
    page->list = list;
    page->dialog = d;
    d->SetUserData(page)->SetItemCallback(ParamItemCallback);
    list->currentPage = n;
    Building b{page, extra, {}};
    BuildControls(b, list->fields);
    open.pages.push_back(page);
    sheet->AddPage(d);
  }
  list->currentPage = current;
  gSheets.push_back(open);
  return sheet->ShowModeless(std::max(0, current - list->firstPage));
}

INT_PTR ParamItemCallback(int operation, void* data, int id, INT_PTR value) {
  auto* page = static_cast<ParamPage*>(data);
  if (!page) return 0;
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
  if (operation == kItemOpened) {
    page->window = reinterpret_cast<HWND>(value);
    page->list->currentPage = page->page;
    RefreshParamDialog();
    return 0;
  }
  const int at = id - kFirstControlId;
  if (at < 0 || at >= kParamControlsPerPage || !page->fields[at]) return 0;
  ParamField* f = page->fields[at];
  const int radio = page->radioIndex[at];
  bool changed = false;
  INT_PTR answer = 0;
  switch (operation) {
    case kItemGetList:
      if (f->kind == kParamEntry) return f->entryLimit > 0 ? f->entryLimit - 1 : 0;
      if (f->kind == kParamNamed) {
        gNames.clear();
        for (const char* n : f->names) gNames += std::string(n) + "\n";
        return reinterpret_cast<INT_PTR>(gNames.c_str());
      }
      return 0;
    case kItemGetValue:
      if (f->kind == kParamEntry) return reinterpret_cast<INT_PTR>(f->entry ? f->entry : "");
      if (!f->value) return 0;
      if (f->kind == kParamRadio) return *f->value == radio ? 1 : 0;
      if (f->kind == kParamNamed) return *f->value - f->minimum;
      if (f->kind == kParamFlag) return (*f->value != 0) != f->inverted ? 1 : 0;
      return 0;
    case kItemChanged:
      if (f->kind == kParamEntry && f->entry && value) {
        host::CopyBounded(f->entry, static_cast<size_t>(std::max(f->entryLimit, 1)),
                          reinterpret_cast<const char*>(value));
        changed = true;
      } else if (f->value && f->kind == kParamRadio) {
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
      return 0;
    case kItemClicked:
    case kItemDoubleClick:
      if (f->kind == kParamButton && f->run) {
        f->run(f, page->list->data);
        answer = 1;
      }
      break;
    default: return 0;
  }
  if (changed && f->run && f->kind != kParamButton) f->run(f, page->list->data);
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
