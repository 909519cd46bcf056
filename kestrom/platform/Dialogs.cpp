#include "kestrom/platform/Dialogs.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/user/Controls.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"

namespace {

int gBaseX = 0, gBaseY = 0;
TemplateDialog* gModeless = nullptr;
PropertySheetDialog* gSheets = nullptr;
// The class and kind of the control added last, across dialogs.
bool gPreviousRadio = false;
char gItemText[kItemTextMax];
HWND gRedrawAfterFieldEdit = nullptr;

constexpr WORD kButtonClass = 0x80, kEditClass = 0x81, kStaticClass = 0x82, kListBoxClass = 0x83,
               kComboClass = 0x85;
constexpr int kJapanese = 4;

HWND Frame() { return TheApp().frame; }
HINSTANCE Instance() { return TheApp().instance; }

// Code page 1252 text as UTF-16 code units.
std::vector<WORD> Widen(const char* text) {
  std::string utf8 = host::AnsiToUtf8(text ? text : "");
  std::vector<WORD> out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    int n = 1;
    if (c >= 0xF0) cp = c & 0x07, n = 4;
    else if (c >= 0xE0) cp = c & 0x0F, n = 3;
    else if (c >= 0xC0) cp = c & 0x1F, n = 2;
    for (int k = 1; k < n && i + static_cast<size_t>(k) < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(n);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<WORD>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<WORD>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<WORD>(cp));
    }
  }
  out.push_back(0);
  return out;
}

void MeasureBaseUnits(HWND dialog) {
  HDC dc = GetDC(dialog);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  GetTextExtentPoint32(dc, letters, 52, &size);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  gBaseX = (size.cx / 26 + 1) / 2;
  gBaseY = tm.tmHeight;
}

void RedrawDialogAfterFieldEdit(int32_t, int, void*, int32_t, void*) {
  if (gRedrawAfterFieldEdit && IsWindow(gRedrawAfterFieldEdit)) InvalidateRect(gRedrawAfterFieldEdit, nullptr, TRUE);
}

bool FieldEditPending() {
  return kestrom::fields::PendingFieldCallback().proc != nullptr || kestrom::fields::PopupListOpen();
}

void FinishPendingFieldEdit() {
  if (FieldEditPending()) kestrom::fields::FinishFieldEdit();
}

// The platform layer's nesting count is raised while a dialog procedure runs.
struct ProcDepth {
  ProcDepth() { ++TheApp().messageNesting; }
  ~ProcDepth() { --TheApp().messageNesting; }
};

}  // namespace

void DialogBaseUnits(int* x, int* y) {
  if (x) *x = gBaseX;
  if (y) *y = gBaseY;
}
int PixelsToDialogX(int pixels) { return gBaseX ? pixels * 4 / gBaseX : pixels; }
int PixelsToDialogY(int pixels) { return gBaseY ? pixels * 9 / gBaseY : pixels; }
namespace kestrom::test {
void ResetDialogBaseUnits() { gBaseX = gBaseY = 0; }
}  // namespace kestrom::test

TemplateDialog* ModelessDialogList() { return gModeless; }
PropertySheetDialog* SheetList() { return gSheets; }

// ---- The template --------------------------------------------------------------------

bool TemplateDialog::Put(const void* data, int size) {
  if (length_ + size > kTemplateSize) {
    full_ = true;
    return false;
  }
  std::memcpy(template_ + length_, data, static_cast<size_t>(size));
  length_ += size;
  return true;
}

bool TemplateDialog::PutText(const char* text) {
  std::vector<WORD> w = Widen(text);
  return Put(w.data(), static_cast<int>(w.size() * sizeof(WORD)));
}

bool TemplateDialog::Align() {
  static const BYTE zeros[4] = {};
  int pad = (4 - (length_ & 3)) & 3;
  return Put(zeros, pad);
}

TemplateDialog::TemplateDialog(int x, int y, int width, int height, const char* title) {
  template_ = new (std::nothrow) BYTE[kTemplateSize];
  if (!template_) return;
  std::memset(template_, 0, kTemplateSize);
  // The title without leading and trailing blanks, at most 79 characters.
  std::string t = title ? title : "";
  size_t a = t.find_first_not_of(' ');
  t = a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
  if (t.size() > kDialogTitleMax) t.resize(kDialogTitleMax);

  DLGTEMPLATE header{};
  header.style = kTemplateDialogStyle;
  header.x = static_cast<short>(x);
  header.y = static_cast<short>(y);
  header.cx = static_cast<short>(PixelsToDialogX(width));
  header.cy = static_cast<short>(PixelsToDialogY(height));
  Put(&header, sizeof header);
  const WORD none = 0;
  Put(&none, 2);  // menu
  Put(&none, 2);  // class
  PutText(t.c_str());
  std::string face = "Arial";
  WORD points = 8;
  if (GetLanguage() == kJapanese) {
    LOGFONT lf{};
    if (GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf)) {
      face = lf.lfFaceName;
      points = static_cast<WORD>(lf.lfHeight);
    }
  }
  Put(&points, 2);
  PutText(face.c_str());

  if (!gBaseX) {
    // The first dialog measures the base units once, invisibly.
    auto* h = reinterpret_cast<DLGTEMPLATE*>(template_);
    h->style &= ~WS_VISIBLE;
    HWND probe = CreateDialogIndirectParam(Instance(), h, nullptr, TemplateDialogProc, reinterpret_cast<LPARAM>(this));
    h->style |= WS_VISIBLE;
    if (probe) DestroyWindow(probe);
    h->cx = static_cast<short>(PixelsToDialogX(width));
    h->cy = static_cast<short>(PixelsToDialogY(height));
  }
}

TemplateDialog* NewTemplateDialog(int x, int y, int width, int height, const char* title) {
  auto* d = new (std::nothrow) TemplateDialog(x, y, width, height, title);
  if (d && !d->GetTemplate()) {
    delete d;
    return nullptr;
  }
  return d;
}

TemplateDialog::~TemplateDialog() {
  if (HWND frame = Frame()) EnableWindow(frame, TRUE);
  if (callback_) callback_(kItemDisposed, userData_, 0, 0);
  delete[] template_;
  for (TemplateDialog** p = &gModeless; *p; p = &(*p)->nextModeless)
    if (*p == this) {
      *p = nextModeless;
      break;
    }
}

int TemplateDialog::AddControl(WORD classOrdinal, DWORD style, int x, int y, int width, int height, int id,
                               const char* title, bool input) {
  if (!template_) return 0;
  const bool radio = classOrdinal == kButtonClass && (style & 0x1F) == BS_AUTORADIOBUTTON;
  if (id == kFirstControlId || radio != gPreviousRadio) style |= WS_GROUP;
  DLGITEMTEMPLATE item{};
  item.style = style | WS_CHILD;
  item.x = static_cast<short>(x);
  item.y = static_cast<short>(y);
  item.cx = static_cast<short>(width);
  item.cy = static_cast<short>(height);
  item.id = static_cast<WORD>(id);
  const WORD ordinal[2] = {0xFFFF, classOrdinal};
  const WORD noData = 0;
  // A control that does not fit in the template is not added at all.
  const int saved = length_;
  if (!Align() || !Put(&item, sizeof item) || !Put(ordinal, sizeof ordinal) || !PutText(title) ||
      !Put(&noData, 2)) {
    length_ = saved;
    std::memset(template_ + saved, 0, static_cast<size_t>(kTemplateSize - saved));
    return 0;
  }
  gPreviousRadio = radio;
  ++reinterpret_cast<DLGTEMPLATE*>(template_)->cdit;
  if (input) ++inputs_;
  return id;
}

int TemplateDialog::AddButton(DWORD style, int x, int y, int width, int height, const char* title) {
  const DWORD kind = style & 0x1F;
  if (kind != BS_GROUPBOX) style |= WS_TABSTOP;
  int h = (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) ? 12 : PixelsToDialogY(height);
  int id = AddControl(kButtonClass, style, PixelsToDialogX(x), PixelsToDialogY(y), PixelsToDialogX(width), h, nextId_,
                      title, true);
  if (id) ++nextId_;
  return id;
}

int TemplateDialog::AddCheckBox(DWORD style, int x, int y, const char* title) {
  int width = 4 * static_cast<int>(std::strlen(title ? title : "")) + 15;
  int id = AddControl(kButtonClass, style | WS_TABSTOP | BS_CHECKBOX, PixelsToDialogX(x), PixelsToDialogY(y), width,
                      9, nextId_, title, true);
  if (id) ++nextId_;
  return id;
}

int TemplateDialog::AddOwnerDrawButton(DWORD style, int x, int y, int width, int height) {
  int id = AddControl(kButtonClass, style | WS_TABSTOP | BS_OWNERDRAW, PixelsToDialogX(x), PixelsToDialogY(y),
                      PixelsToDialogX(width), PixelsToDialogY(height), nextId_, "", true);
  if (id) ++nextId_;
  return id;
}

int TemplateDialog::AddPopup(DWORD style, int x, int y, int width) {
  int id = AddControl(kComboClass, style | WS_TABSTOP | CBS_DROPDOWNLIST, PixelsToDialogX(x) - 1,
                      PixelsToDialogY(y) - 1, PixelsToDialogX(width), 200, nextId_, "", true);
  if (id) ++nextId_;
  return id;
}

int TemplateDialog::AddGroupBox(DWORD style, int x, int y, int width, int height) {
  return AddGroupBox(style, x, y, width, height, "");
}

int TemplateDialog::AddGroupBox(DWORD style, int x, int y, int width, int height, const char* title) {
  AddControl(kButtonClass, style | BS_GROUPBOX, PixelsToDialogX(x - 2), PixelsToDialogY(y - 5),
             PixelsToDialogX(width + 3), PixelsToDialogY(height + 6), kGroupBoxId, title ? title : "", false);
  return kGroupBoxId;
}

int TemplateDialog::AddListBox(DWORD style, int x, int y, int width, int height) {
  if (inputs_ == 0) {
    // Something before the list box takes the first focus, so the list box
    // does not get it (its focus starts a field edit).
    AddControl(kButtonClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 1, 1, 1, 1, kListBoxFocusDummyId, "x", true);
  }
  int h = PixelsToDialogY(height);
  if (h < 10) h = 10;
  int id = AddControl(kListBoxClass,
                      style | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                      PixelsToDialogX(x), PixelsToDialogY(y), PixelsToDialogX(width), h, nextId_, "", true);
  if (id) ++nextId_;
  return id;
}

int TemplateDialog::AddStaticText(DWORD style, int x, int y, int width, int height, const char* text) {
  int w = (style & 0x0D) ? PixelsToDialogX(width) : 4 * static_cast<int>(std::strlen(text ? text : ""));
  int h = PixelsToDialogY(height);
  if (h == 0) h = 1;
  int id = AddControl(kStaticClass, style, PixelsToDialogX(x), PixelsToDialogY(y), w, h, nextId_, text, false);
  if (id) ++nextId_;
  return id;
}

int TemplateDialog::AddEditText(DWORD style, int x, int y, int width) {
  int id = AddControl(kEditClass, style | WS_BORDER | WS_TABSTOP, PixelsToDialogX(x), PixelsToDialogY(y),
                      PixelsToDialogX(width), 10, nextId_, "", true);
  if (id) ++nextId_;
  return id;
}

DialogBuilder* TemplateDialog::SetUserData(void* data) {
  userData_ = data;
  return this;
}
DialogBuilder* TemplateDialog::SetItemCallback(ItemCallback callback) {
  callback_ = callback;
  return this;
}
DialogBuilder* TemplateDialog::SetWindow(HWND window) {
  window_ = window;
  return this;
}
const DLGTEMPLATE* TemplateDialog::GetTemplate() { return reinterpret_cast<const DLGTEMPLATE*>(template_); }

HWND TemplateDialog::ShowModeless() {
  HWND w = CreateDialogIndirectParam(Instance(), GetTemplate(), Frame(), TemplateDialogProc,
                                     reinterpret_cast<LPARAM>(this));
  if (w) ShowWindow(w, SW_SHOWNORMAL);
  return w;
}

BOOL TemplateDialog::CloseDialog() { return window_ ? PostMessage(window_, WM_CLOSE, 0, 0) : FALSE; }

// ---- Controls ------------------------------------------------------------------------

TemplateDialog::Kind TemplateDialog::KindOf(int id) {
  if (id >= nextId_ || !window_) return kNone;
  HWND c = GetDlgItem(window_, id);
  if (!c) return kNone;
  char name[kItemTextMax + 1] = {};
  GetClassName(c, name, sizeof name);
  const DWORD style = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
  if (host::EqualNoCase(name, "Button")) {
    switch (style & 0xF) {
      case BS_CHECKBOX: return kCheck;
      case BS_AUTORADIOBUTTON: return kRadio;
      case BS_OWNERDRAW: return kOwnerDraw;
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: return kPush;
      case BS_GROUPBOX: return kGroup;
      default: return kNone;
    }
  }
  if (host::EqualNoCase(name, "ComboBox")) return kPopup;
  if (host::EqualNoCase(name, "ListBox")) return kList;
  if (host::EqualNoCase(name, "Edit")) return kEdit;
  if (host::EqualNoCase(name, "Static")) return kStatic;
  return kNone;
}

int TemplateDialog::InitItem(int id) {
  auto call = [&](int op) { return callback_ ? callback_(op, userData_, id, 0) : 0; };
  switch (KindOf(id)) {
    case kCheck:
    case kRadio:
      SetItemValue(id, call(kItemGetValue));
      return 0;
    case kPopup: {
      HWND combo = GetDlgItem(window_, id);
      const char* texts = reinterpret_cast<const char*>(call(kItemGetList));
      for (const char* p = texts; p && *p;) {
        const char* end = std::strchr(p, '\n');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        char item[kItemTextMax];
        host::CopyBounded(item, sizeof item, std::string_view(p, n));
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        p += n;
        if (*p) ++p;
      }
      SendMessage(combo, CB_SETCURSEL, 0, 0);
      SetItemValue(id, call(kItemGetValue));
      return 0;
    }
    case kList:
      SendDlgItemMessage(window_, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
      return 0;
    case kEdit:
      SendDlgItemMessage(window_, id, EM_LIMITTEXT, static_cast<WPARAM>(call(kItemGetList)), 0);
      SetItemValue(id, call(kItemGetValue));
      return 1;
    default:
      return 0;
  }
}

INT_PTR TemplateDialog::SetItemValue(int id, INT_PTR value) {
  switch (KindOf(id)) {
    case kCheck:
    case kRadio:
      return CheckDlgButton(window_, id, value ? BST_CHECKED : BST_UNCHECKED);
    case kOwnerDraw:
      if (callback_) {
        callback_(kItemChanged, userData_, id, value);
        callback_(kItemDraw, userData_, id, reinterpret_cast<INT_PTR>(window_));
      }
      return 0;
    case kPopup:
      return SendDlgItemMessage(window_, id, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
    case kEdit:
      return SendDlgItemMessage(window_, id, WM_SETTEXT, 0, value ? value : reinterpret_cast<LPARAM>(""));
    default:
      return 0;
  }
}

INT_PTR TemplateDialog::GetItemValue(int id) {
  switch (KindOf(id)) {
    case kCheck:
    case kRadio:
      return IsDlgButtonChecked(window_, id);
    case kOwnerDraw:
      return callback_ ? callback_(kItemGetValue, userData_, id, 0) : 0;
    case kPopup:
      return SendDlgItemMessage(window_, id, CB_GETCURSEL, 0, 0);
    case kEdit:
      gItemText[0] = '\0';
      SendDlgItemMessage(window_, id, WM_GETTEXT, sizeof gItemText, reinterpret_cast<LPARAM>(gItemText));
      return reinterpret_cast<INT_PTR>(gItemText);
    default:
      return 0;
  }
}

void TemplateDialog::RefreshItems() {
  if (!callback_) return;
  for (int id = kFirstControlId; id < nextId_; ++id) {
    Kind k = KindOf(id);
    if (k == kList || k == kOwnerDraw) callback_(kItemDraw, userData_, id, reinterpret_cast<INT_PTR>(window_));
  }
}

INT_PTR TemplateDialog::ItemCommand(WORD command, WORD notification) {
  const int id = command;
  auto send = [&](int op, INT_PTR value) { return callback_ ? callback_(op, userData_, id, value) : 0; };
  switch (KindOf(id)) {
    case kCheck: {
      INT_PTR v = !IsDlgButtonChecked(window_, id);
      SetItemValue(id, v);
      send(kItemChanged, v);
      break;
    }
    case kOwnerDraw:
      SetItemValue(id, !GetItemValue(id));
      break;
    case kPopup:
      send(kItemChanged, SendDlgItemMessage(window_, id, CB_GETCURSEL, 0, 0));
      break;
    case kRadio:
      send(kItemChanged, 1);
      break;
    case kPush:
      send(kItemClicked, reinterpret_cast<INT_PTR>(window_));
      break;
    case kList:
      if (notification == LBN_SETFOCUS) {
        SetFocus(nullptr);
        gRedrawAfterFieldEdit = window_;
        kestrom::fields::SetFieldCallback(RedrawDialogAfterFieldEdit);
        send(kItemClicked, reinterpret_cast<INT_PTR>(window_));
        if (!kestrom::fields::PopupListOpen()) kestrom::fields::RunFieldCallback(0, 0);
      }
      return 0;
    case kEdit:
      if (notification == EN_CHANGE) send(kItemChanged, GetItemValue(id));
      return 0;
    default:
      break;
  }
  RefreshItems();
  return 0;
}

int TemplateDialog::GroupStart(int id) {
  for (; id > kFirstControlId - 1; --id) {
    HWND c = window_ ? GetDlgItem(window_, id) : nullptr;
    if (c && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) return id;
  }
  return id;
}

// ---- Dialog procedure ----------------------------------------------------------------

INT_PTR CALLBACK TemplateDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  ProcDepth depth;
  auto* self = reinterpret_cast<TemplateDialog*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG: {
      if (!gBaseX) {
        MeasureBaseUnits(dialog);
        return 0;
      }
      self = reinterpret_cast<TemplateDialog*>(lParam);
      SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
      self->SetWindow(dialog);
      if (!(GetWindowLong(dialog, GWL_STYLE) & WS_CHILD)) {
        self->nextModeless = gModeless;
        gModeless = self;
      }
      if (self->callback_) self->callback_(kItemOpened, self->userData_, 0, reinterpret_cast<INT_PTR>(dialog));
      HWND focus = nullptr;
      for (int id = kFirstControlId; id < self->nextId_; ++id) {
        if (self->InitItem(id) && !focus) {
          HWND c = GetDlgItem(dialog, id);
          // The dialog itself is not shown yet: the control's own style tells.
          if (c && (GetWindowLong(c, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(c)) focus = c;
        }
      }
      if (focus) {
        SetFocus(focus);
        PostMessage(focus, EM_SETSEL, 0, -1);
        return 0;
      }
      return 1;
    }
    case WM_COMMAND:
      if (!self) return FALSE;
      if (LOWORD(wParam) == IDCANCEL) SendMessage(dialog, WM_CLOSE, 0, 0);
      else self->ItemCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DRAWITEM:
      if (self && self->callback_)
        self->callback_(kItemDraw, self->userData_, static_cast<int>(wParam), reinterpret_cast<INT_PTR>(dialog));
      return TRUE;
    case WM_NOTIFY:
      if (self && self->callback_ && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE))
        self->callback_(kItemOpened, self->userData_, 0, reinterpret_cast<INT_PTR>(dialog));
      return FALSE;
    case WM_MOUSEACTIVATE:
    case WM_LBUTTONUP:
      FinishPendingFieldEdit();
      return FALSE;
    case WM_CLOSE:
      DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY:
      if (self) {
        SetWindowLongPtr(dialog, GWLP_USERDATA, 0);
        delete self;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

bool IsModelessDialogMessage(MSG* msg) {
  for (TemplateDialog* d = gModeless; d; d = d->nextModeless)
    if (d->Window() && IsDialogMessage(d->Window(), msg)) return true;
  return false;
}

// ---- Property sheets -----------------------------------------------------------------

PropertySheetDialog::PropertySheetDialog(const char* title) {
  host::CopyBounded(title_, sizeof title_, title ? title : "");
  header_.dwSize = sizeof header_;
  header_.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header_.hwndParent = Frame();
  header_.hInstance = Instance();
  header_.pszCaption = title_;
  header_.ppsp = &pages_[0].page;
}

PropertySheetDialog* NewPropertySheet(const char* title) {
  auto* sheet = new PropertySheetDialog(title);
  sheet->nextSheet = gSheets;
  gSheets = sheet;
  return sheet;
}

int PropertySheetDialog::AddPage(DialogBuilder* page) {
  if (!page || header_.nPages >= kSheetMaxPages) return static_cast<int>(header_.nPages);
  SheetPageRecord& r = pages_[header_.nPages];
  r.page.dwSize = sizeof r;
  r.page.dwFlags = PSP_DLGINDIRECT;
  r.page.hInstance = Instance();
  r.page.pResource = page->GetTemplate();
  r.page.pfnDlgProc = PageDialogProc;
  r.page.lParam = reinterpret_cast<LPARAM>(&r);
  r.builder = page;
  r.sheet = this;
  return static_cast<int>(++header_.nPages);
}

HWND PropertySheetDialog::ShowModeless(int startPage) {
  header_.dwFlags |= PSH_MODELESS;
  header_.nStartPage = static_cast<UINT>(startPage);
  window_ = reinterpret_cast<HWND>(PropertySheet(&header_));
  return window_;
}

INT_PTR PropertySheetDialog::RunModal(int startPage) {
  header_.dwFlags &= ~PSH_MODELESS;
  header_.nStartPage = static_cast<UINT>(startPage);
  return PropertySheet(&header_);
}

PropertySheetDialog::~PropertySheetDialog() {
  deleting = true;
  for (UINT i = 0; i < header_.nPages; ++i) {
    DialogBuilder* b = pages_[i].builder;
    // The other page windows may still get messages: they no longer reach this sheet.
    if (auto* t = dynamic_cast<TemplateDialog*>(b); t && t->Window() && IsWindow(t->Window()))
      SetWindowLongPtr(t->Window(), GWLP_USERDATA, 0);
    pages_[i].builder = nullptr;
    delete b;
  }
  for (PropertySheetDialog** p = &gSheets; *p; p = &(*p)->nextSheet)
    if (*p == this) {
      *p = nextSheet;
      break;
    }
}

INT_PTR CALLBACK PageDialogProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  ProcDepth depth;
  auto* rec = reinterpret_cast<SheetPageRecord*>(GetWindowLongPtr(page, GWLP_USERDATA));
  DialogBuilder* b = rec ? rec->builder : nullptr;
  auto notify = [&](int op, int id, INT_PTR value) {
    if (b && b->GetItemCallback()) b->GetItemCallback()(op, b->GetUserData(), id, value);
  };
  switch (msg) {
    case WM_INITDIALOG: {
      auto* psp = reinterpret_cast<const PROPSHEETPAGE*>(lParam);
      rec = psp ? reinterpret_cast<SheetPageRecord*>(psp->lParam) : nullptr;
      if (!rec) return TRUE;
      SetWindowLongPtr(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec));
      b = rec->builder;
      b->SetWindow(page);
      notify(kItemOpened, 0, reinterpret_cast<INT_PTR>(page));
      for (int i = 0, n = b->CountItems(); i < n; ++i) b->InitItem(kFirstControlId + i);
      PostMessage(GetParent(page), PSM_CANCELTOCLOSE, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (b) b->ItemCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DRAWITEM:
      notify(kItemDraw, static_cast<int>(wParam), reinterpret_cast<INT_PTR>(page));
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE))
        notify(kItemOpened, 0, reinterpret_cast<INT_PTR>(page));
      return FALSE;
    case WM_MOUSEACTIVATE:
    case WM_LBUTTONUP:
      FinishPendingFieldEdit();
      return 0;
    case WM_CLOSE:
      DestroyWindow(page);
      return TRUE;
    case WM_DESTROY:
      if (rec && rec->sheet && !rec->sheet->deleting) {
        SetWindowLongPtr(page, GWLP_USERDATA, 0);
        delete rec->sheet;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

HWND FindOpenSheet(bool (*test)(void* userData, void* key), void* key) {
  for (PropertySheetDialog* s = gSheets; s; s = s->nextSheet)
    if (s->Window() && s->PageCount() > 0 && test(s->Page(0)->GetUserData(), key)) return s->Window();
  return nullptr;
}

void CloseAllSheets() {
  std::vector<HWND> windows;
  for (PropertySheetDialog* s = gSheets; s; s = s->nextSheet)
    if (s->Window()) windows.push_back(s->Window());
  for (HWND w : windows) {
    if (!IsWindow(w)) continue;
    CloseWindow(w);
    DestroyWindow(w);
  }
}

bool IsSheetMessage(MSG* msg) {
  for (PropertySheetDialog* s = gSheets; s;) {
    PropertySheetDialog* next = s->nextSheet;
    HWND w = s->Window();
    if (w && IsWindow(w)) {
      if (SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0)) {
        if (SendMessage(w, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg))) return true;
      } else {
        // Closed by its buttons: the window goes, and with it the sheet.
        if (HWND frame = Frame()) EnableWindow(frame, TRUE);
        DestroyWindow(w);
        return false;
      }
    } else {
      delete s;
    }
    s = next;
  }
  return false;
}
