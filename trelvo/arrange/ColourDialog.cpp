/*
 * Lets the user edit a colour as three numbers in a modal dialog. ChooseObjectColour hands the
 * dialog the address of a local copy, which ColourProc keeps in DWLP_USER, shows on opening and
 * overwrites on OK. The caller's colour changes after that, so Cancel has nothing to undo.
 */
#include "trelvo/arrange/ColourDialog.h"

#include <mutex>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Messages.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"

namespace {

// Must run before DialogBoxParam looks the template up by name; call_once keeps later openings
// from registering it again.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::DialogResource d = host::MakeDialogResource(0, "Color", host::kModalDialogStyle, 150, 86);
    d.name = kColourDialogName;
    d.items.push_back({"STATIC", "&Red:", -1, 8, 10, 40, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_COLOUR_RED, 52, 8, 40, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"STATIC", "&Green:", -1, 8, 26, 40, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_COLOUR_GREEN, 52, 24, 40, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"STATIC", "&Blue:", -1, 8, 42, 40, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_COLOUR_BLUE, 52, 40, 40, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "OK", IDOK, 24, 64, 48, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Cancel", IDCANCEL, 80, 64, 48, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    host::RegisterDialog(nullptr, d);
  });
}

// An empty or unreadable field keeps the old part, and a large one is cut: 300 gives 255.
BYTE Part(HWND dialog, int id, BYTE old) {
  BOOL ok = FALSE;
  UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
  if (!ok) return old;
  return static_cast<BYTE>(v > 255 ? 255 : v);
}

INT_PTR CALLBACK ColourProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      COLORREF c = *reinterpret_cast<COLORREF*>(lParam);
      // COLORREF holds red in the low byte: 0x204080 shows 128, 64 and 32.
      SetDlgItemInt(dialog, IDC_COLOUR_RED, c & 0xFF, FALSE);
      SetDlgItemInt(dialog, IDC_COLOUR_GREEN, (c >> 8) & 0xFF, FALSE);
      SetDlgItemInt(dialog, IDC_COLOUR_BLUE, (c >> 16) & 0xFF, FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The parts are read against the old value before it is replaced, so an unreadable field
        // cannot lose its part.
        auto* c = reinterpret_cast<COLORREF*>(GetWindowLongPtr(dialog, DWLP_USER));
        *c = RGB(Part(dialog, IDC_COLOUR_RED, *c & 0xFF), Part(dialog, IDC_COLOUR_GREEN, (*c >> 8) & 0xFF),
                 Part(dialog, IDC_COLOUR_BLUE, (*c >> 16) & 0xFF));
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

}  // namespace

BOOL ChooseObjectColour(HWND owner, COLORREF* colour) {
  if (!colour) return FALSE;
  RegisterTemplate();
  COLORREF chosen = *colour;
  INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), kColourDialogName, owner, ColourProc,
                             reinterpret_cast<LPARAM>(&chosen));
  // Cancel and a dialog that could not be opened both end here with *colour unchanged.
  if (r != IDOK) return FALSE;
  *colour = chosen;
  return TRUE;
}
