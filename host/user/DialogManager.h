// The dialog manager's building blocks, shared by dialogs, message boxes,
// property sheets and file dialogs (internal to host/user).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"

namespace host::user {

struct ItemSpec {
  std::string className;
  std::string text;
  int id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD exStyle = 0;
  const void* createParams = nullptr;
};

struct DialogLayout {
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  std::string className;  // empty: the dialog class
  std::string font;       // empty: the system font
  WORD pointSize = 8;
  WORD weight = 400;
  bool italic = false;
  std::vector<ItemSpec> items;
};

DialogLayout LayoutFromResource(const host::DialogResource& res);
// Reads a DLGTEMPLATE or DLGTEMPLATEEX in memory; false for an unknown layout.
bool LayoutFromTemplate(const void* dialogTemplate, DialogLayout* layout);
// Creates the dialog and its controls and sends WM_INITDIALOG.
HWND CreateDialogFromLayout(HINSTANCE instance, const DialogLayout& layout, HWND parent, DLGPROC proc, LPARAM param);
// Runs the modal loop of a created dialog: a test's script for dialog `id`
// first; without one, the user on a display, else the default button (said
// on stderr). A caller with its own answer gives it as `preset` (the queue
// of dialog scripts is then left alone). The owner is disabled meanwhile.
// Destroys the dialog.
INT_PTR RunModal(HWND dialog, HWND owner, int id, const std::string& caption,
                 const std::function<void(HWND)>* preset = nullptr);
// The dialog base units of a font (null: the system font).
void DialogBaseUnits(HFONT font, LONG* x, LONG* y);

}  // namespace host::user
