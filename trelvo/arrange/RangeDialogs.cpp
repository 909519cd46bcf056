/*
 * Runs two small modal dialogs whose templates are built in code and registered before the first
 * use. Each asking function keeps a context on its own stack and passes its address as the dialog
 * parameter; the dialog procedure stores it in DWLP_USER at WM_INITDIALOG and writes the answer
 * through it on OK. This works because DialogBoxParam returns only after the dialog has closed, so
 * the context outlives the window.
 */
#include "trelvo/arrange/RangeDialogs.h"

#include <memory>
#include <mutex>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SmpteEdit.h"

namespace {

constexpr UINT kTextRange = 21320;

void RegisterTemplates() {
  // Both asking functions call this each time; the once flag lets the registration run a single
  // time, even with calls from several threads.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD button = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource n = host::MakeDialogResource(IDD_RANGE_NAME, "Range Name", host::kModalDialogStyle, 160, 60);
    n.items.push_back({"STATIC", "Name:", -1, 8, 10, 30, 10, SS_LEFT | WS_VISIBLE});
    n.items.push_back({"EDIT", "", IDC_RANGE_NAME_EDIT, 40, 8, 112, 12,
                       ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    n.items.push_back({"BUTTON", "&OK", IDOK, 26, 38, 50, 14, BS_DEFPUSHBUTTON | button});
    n.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 84, 38, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, n);
    host::DialogResource v = host::MakeDialogResource(IDD_VALUE_INPUT, "Value Input", host::kModalDialogStyle, 180, 70);
    v.items.push_back({"STATIC", "", IDC_VALUE_LABEL, 8, 8, 164, 10, SS_LEFT | WS_VISIBLE});
    v.items.push_back({"EDIT", "", IDC_VALUE_TIME, 8, 22, 164, 16, ES_RIGHT | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    v.items.push_back({"BUTTON", "&OK", IDOK, 36, 48, 50, 14, BS_DEFPUSHBUTTON | button});
    v.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 94, 48, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, v);
  });
}

// Points at the caller's buffer and is valid only while AskName runs.
struct NameContext {
  char* name;
  size_t size;
  std::string caption;
  size_t maxChars;
};

INT_PTR CALLBACK NameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Later messages do not carry the context, so it has to be stored here before a command
      // needs it.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      auto* c = reinterpret_cast<NameContext*>(lParam);
      SetWindowText(dialog, c->caption.c_str());
      SendDlgItemMessage(dialog, IDC_RANGE_NAME_EDIT, EM_LIMITTEXT, static_cast<WPARAM>(c->maxChars), 0);
      SetFocus(GetDlgItem(dialog, IDC_RANGE_NAME_EDIT));
      // FALSE tells Windows that the focus was set here; TRUE would let it choose the control
      // itself.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* c = reinterpret_cast<NameContext*>(GetWindowLongPtr(dialog, DWLP_USER));
        char text[256] = "";
        GetDlgItemText(dialog, IDC_RANGE_NAME_EDIT, text, sizeof text);
        // EM_LIMITTEXT limits what is typed, not text set by a program, so the length is cut here
        // once more. The copy after it is bounded by the caller's buffer.
        if (c->maxChars < sizeof text) text[c->maxChars] = '\0';
        host::CopyBounded(c->name, c->size, text);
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

// The value is the initial time on entry and the result after OK. The context owns the edit
// object, which is destroyed when AskTimeValue returns.
struct ValueContext {
  ProjektInfo* project;
  LONG value;
  const char* caption;
  std::unique_ptr<CSmpteEdit> edit;
};

INT_PTR CALLBACK ValueProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      auto* c = reinterpret_cast<ValueContext*>(lParam);
      if (c->caption) {
        SetWindowText(dialog, c->caption);
        SetDlgItemText(dialog, IDC_VALUE_LABEL, c->caption);
      }
      c->edit = std::make_unique<CSmpteEdit>();
      if (c->edit->SubclassWindow(GetDlgItem(dialog, IDC_VALUE_TIME)))
        c->edit->Setup(c->project, c->value, SEF_DURATION | SEF_OWNER_KEYS, nullptr);
      SetFocus(GetDlgItem(dialog, IDC_VALUE_TIME));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* c = reinterpret_cast<ValueContext*>(GetWindowLongPtr(dialog, DWLP_USER));
        // When the time field could not be subclassed there is no edit window to ask, and OK
        // answers with the initial value.
        const LONG v = c->edit && c->edit->GetSafeHwnd() ? c->edit->GetValue() : c->value;
        // An entry that gives no known time keeps the former value; the dialog still closes as
        // confirmed.
        if (v != kSmpteUnknown) c->value = v;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: {
      auto* c = reinterpret_cast<ValueContext*>(GetWindowLongPtr(dialog, DWLP_USER));
      // The dialog gets WM_DESTROY before its child windows are destroyed, so the field still
      // exists and can be released from the edit object. The context is null if WM_INITDIALOG was
      // never reached.
      if (c && c->edit && c->edit->GetSafeHwnd()) c->edit->UnsubclassWindow();
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// The buffer is written on OK alone; after a cancel it keeps its former text.
bool AskName(const char* caption, size_t maxChars, char* name, size_t size) {
  if (!name || size == 0) return false;
  RegisterTemplates();
  NameContext c{name, size, caption ? caption : "", maxChars};
  return DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_RANGE_NAME), GetMainFrameWindow(), NameProc,
                        reinterpret_cast<LPARAM>(&c)) == IDOK;
}

bool AskRangeName(char* name, size_t size) {
  return AskName(LoadResString(kTextRange, "Range"), kRangeNameChars, name, size);
}

// A dialog that fails to open also returns something other than IDOK and therefore counts as
// cancelled.
LONG AskTimeValue(ProjektInfo* project, LONG initial, const char* caption) {
  RegisterTemplates();
  ValueContext c{project, initial, caption, nullptr};
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_VALUE_INPUT), GetMainFrameWindow(), ValueProc,
                     reinterpret_cast<LPARAM>(&c)) != IDOK)
    return -1;
  return c.value;
}
