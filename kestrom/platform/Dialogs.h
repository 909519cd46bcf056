// Dialogs built at run time: controls added one by one to a dialog template
// written in memory, shown modelessly, with values moved between the controls
// and the caller through one item callback. Built dialogs can be joined as
// the pages of a modeless property sheet.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "host/user/CommCtrl.h"
#include "host/user/Dialog.h"

// Item callback operations.
enum ItemOperation : int {
  kItemGetList = 0,    // popup: the item texts, each ended by '\n'; edit: the text limit
  kItemGetValue = 1,   // the current value
  kItemChanged = 2,    // a control changed (value: new value; edit: the text)
  kItemDraw = 3,       // a list box or owner-drawn button must be drawn (value: dialog window)
  kItemDisposed = 4,   // the dialog object is destroyed
  kItemClicked = 5,    // push button pressed; list box got the focus (value: dialog window)
  kItemDoubleClick = 6,
  kItemOpened = 7,     // dialog opened or property page activated (value: dialog window)
};

typedef INT_PTR (*ItemCallback)(int operation, void* userData, int id, INT_PTR value);

constexpr int kTemplateSize = 32768;
constexpr int kFirstControlId = 100;
constexpr int kListBoxFocusDummyId = 9999;
constexpr int kGroupBoxId = 0xFFFF;
constexpr int kDialogTitleMax = 79;
constexpr int kSheetTitleMax = 39;
constexpr int kSheetMaxPages = 20;
constexpr int kItemTextMax = 80;
constexpr DWORD kTemplateDialogStyle = 0x10C800C0;

class DialogBuilder {
 public:
  virtual int AddButton(DWORD, int, int, int, int, const char*) { return 0; }
  virtual int AddCheckBox(DWORD, int, int, const char*) { return 0; }
  virtual int AddOwnerDrawButton(DWORD, int, int, int, int) { return 0; }
  virtual int AddPopup(DWORD, int, int, int) { return 0; }
  virtual int AddGroupBox(DWORD, int, int, int, int) { return 0; }
  virtual int AddListBox(DWORD, int, int, int, int) { return 0; }
  virtual int AddStaticText(DWORD, int, int, int, int, const char*) { return 0; }
  virtual int AddEditText(DWORD, int, int, int) { return 0; }
  virtual DialogBuilder* SetUserData(void*) { return this; }
  virtual DialogBuilder* SetItemCallback(ItemCallback) { return this; }
  virtual HWND ShowModeless() { return nullptr; }
  virtual BOOL CloseDialog() { return FALSE; }
  virtual int InitItem(int) { return 0; }
  virtual INT_PTR SetItemValue(int, INT_PTR) { return 0; }
  virtual INT_PTR GetItemValue(int) { return 0; }
  virtual INT_PTR ItemCommand(WORD, WORD) { return 0; }
  virtual int GroupStart(int) { return 0; }
  virtual const DLGTEMPLATE* GetTemplate() { return nullptr; }
  virtual ItemCallback GetItemCallback() { return nullptr; }
  virtual void* GetUserData() { return nullptr; }
  virtual DialogBuilder* SetWindow(HWND) { return this; }
  virtual int CountItems() { return 0; }
  virtual ~DialogBuilder() = default;
};

class TemplateDialog : public DialogBuilder {
 public:
  TemplateDialog(int x, int y, int width, int height, const char* title);
  ~TemplateDialog() override;

  int AddButton(DWORD style, int x, int y, int width, int height, const char* title) override;
  int AddCheckBox(DWORD style, int x, int y, const char* title) override;
  int AddOwnerDrawButton(DWORD style, int x, int y, int width, int height) override;
  int AddPopup(DWORD style, int x, int y, int width) override;
  int AddGroupBox(DWORD style, int x, int y, int width, int height) override;
  // A group box with its title.
  int AddGroupBox(DWORD style, int x, int y, int width, int height, const char* title);
  int AddListBox(DWORD style, int x, int y, int width, int height) override;
  int AddStaticText(DWORD style, int x, int y, int width, int height, const char* text) override;
  int AddEditText(DWORD style, int x, int y, int width) override;
  DialogBuilder* SetUserData(void* data) override;
  DialogBuilder* SetItemCallback(ItemCallback callback) override;
  HWND ShowModeless() override;
  BOOL CloseDialog() override;
  int InitItem(int id) override;
  INT_PTR SetItemValue(int id, INT_PTR value) override;
  INT_PTR GetItemValue(int id) override;
  INT_PTR ItemCommand(WORD command, WORD notification) override;
  int GroupStart(int id) override;
  const DLGTEMPLATE* GetTemplate() override;
  ItemCallback GetItemCallback() override { return callback_; }
  void* GetUserData() override { return userData_; }
  DialogBuilder* SetWindow(HWND window) override;
  int CountItems() override { return nextId_ - kFirstControlId; }

  HWND Window() const { return window_; }
  // Bytes of the template written so far; false once a control did not fit.
  int TemplateLength() const { return length_; }
  bool TemplateFull() const { return full_; }
  // Sends kItemDraw for every list box and owner-drawn button.
  void RefreshItems();
  // Whether control id is of that kind.
  enum Kind { kNone, kCheck, kRadio, kOwnerDraw, kPush, kGroup, kPopup, kList, kEdit, kStatic };
  Kind KindOf(int id);

  TemplateDialog* nextModeless = nullptr;

 private:
  friend INT_PTR CALLBACK TemplateDialogProc(HWND, UINT, WPARAM, LPARAM);
  int AddControl(WORD classOrdinal, DWORD style, int x, int y, int width, int height, int id, const char* title,
                 bool input);
  bool Put(const void* data, int size);
  bool PutText(const char* text);
  bool Align();

  BYTE* template_ = nullptr;
  int length_ = 0;
  void* userData_ = nullptr;
  ItemCallback callback_ = nullptr;
  HWND window_ = nullptr;
  uint16_t nextId_ = kFirstControlId;
  uint16_t inputs_ = 0;
  bool full_ = false;
};

// Null when the template could not be allocated.
TemplateDialog* NewTemplateDialog(int x, int y, int width, int height, const char* title);
INT_PTR CALLBACK TemplateDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsModelessDialogMessage(MSG* msg);
TemplateDialog* ModelessDialogList();

// Horizontal and vertical dialog base units in pixels, measured once per run
// (0 until then).
void DialogBaseUnits(int* x, int* y);
int PixelsToDialogX(int pixels);
int PixelsToDialogY(int pixels);
namespace kestrom::test {
void ResetDialogBaseUnits();
}

class SheetBuilder {
 public:
  virtual int AddPage(DialogBuilder*) { return 0; }
  virtual void SetParentWindow(HWND) {}
  virtual HWND ShowModeless(int) { return nullptr; }
  virtual INT_PTR RunModal(int) { return 0; }
  virtual ~SheetBuilder() = default;
};

class PropertySheetDialog;
struct SheetPageRecord {
  PROPSHEETPAGE page;
  DialogBuilder* builder;
  PropertySheetDialog* sheet;
};

class PropertySheetDialog : public SheetBuilder {
 public:
  explicit PropertySheetDialog(const char* title);
  ~PropertySheetDialog() override;
  int AddPage(DialogBuilder* page) override;
  void SetParentWindow(HWND parent) override { header_.hwndParent = parent; }
  HWND ShowModeless(int startPage) override;
  INT_PTR RunModal(int startPage) override;

  HWND Window() const { return window_; }
  int PageCount() const { return static_cast<int>(header_.nPages); }
  DialogBuilder* Page(int i) const { return pages_[i].builder; }
  const char* Title() const { return title_; }

  PropertySheetDialog* nextSheet = nullptr;
  bool deleting = false;  // set by the first page window destroyed

 private:
  PROPSHEETHEADER header_{};
  SheetPageRecord pages_[kSheetMaxPages]{};
  char title_[kSheetTitleMax + 1] = {};
  HWND window_ = nullptr;
};

PropertySheetDialog* NewPropertySheet(const char* title);
INT_PTR CALLBACK PageDialogProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
PropertySheetDialog* SheetList();
HWND FindOpenSheet(bool (*test)(void* userData, void* key), void* key);
void CloseAllSheets();
bool IsSheetMessage(MSG* msg);
