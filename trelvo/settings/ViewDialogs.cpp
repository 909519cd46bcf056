#include "trelvo/settings/ViewDialogs.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_RANGE_EDITOR, "Range Editor", host::kModalDialogStyle, 180, 74);
    r.items.push_back({"STATIC", "Range Start:", -1, 8, 10, 50, 10, SS_LEFT | WS_VISIBLE});
    r.items.push_back({"EDIT", "", IDC_RANGE_EDITOR_START, 62, 7, 110, 14, ES_RIGHT | WS_BORDER | tab});
    r.items.push_back({"STATIC", "Range End:", -1, 8, 30, 50, 10, SS_LEFT | WS_VISIBLE});
    r.items.push_back({"EDIT", "", IDC_RANGE_EDITOR_END, 62, 27, 110, 14, ES_RIGHT | WS_BORDER | tab});
    r.items.push_back({"BUTTON", "&OK", IDOK, 36, 52, 50, 14, BS_DEFPUSHBUTTON | tab});
    r.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 94, 52, 50, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, r);
  });
}

struct RangeContext {
  ProjektInfo* project;
  LONG start, end;
  std::unique_ptr<CSmpteEdit> startEdit, endEdit;
};

INT_PTR CALLBACK RangeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<RangeContext*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<RangeContext*>(lParam);
      c->startEdit = std::make_unique<CSmpteEdit>();
      c->endEdit = std::make_unique<CSmpteEdit>();
      if (c->startEdit->SubclassWindow(GetDlgItem(dialog, IDC_RANGE_EDITOR_START)))
        c->startEdit->Setup(c->project, c->start, SEF_OWNER_KEYS, nullptr);
      if (c->endEdit->SubclassWindow(GetDlgItem(dialog, IDC_RANGE_EDITOR_END)))
        c->endEdit->Setup(c->project, c->end, SEF_OWNER_KEYS, nullptr);
      SetFocus(GetDlgItem(dialog, IDC_RANGE_EDITOR_START));
      return FALSE;
    }
    case WM_COMMAND:
      if (!c) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        for (auto [edit, value] : {std::pair{c->startEdit.get(), &c->start}, std::pair{c->endEdit.get(), &c->end}})
          if (edit && edit->GetSafeHwnd()) {
            const LONG v = edit->GetValue();
            if (v != kSmpteUnknown) *value = v;
          }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (c) {
        if (c->startEdit && c->startEdit->GetSafeHwnd()) c->startEdit->UnsubclassWindow();
        if (c->endEdit && c->endEdit->GetSafeHwnd()) c->endEdit->UnsubclassWindow();
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool AskMarkerName(char* name, size_t size) {
  if (!name || size < 2) return false;
  if (!AskName("Marker", size - 1, name, size)) return false;
  return name[0] != '\0';
}

bool EditRangeNumerically(ProjektInfo* project) {
  if (!project) return false;
  RegisterTemplates();
  RangeContext c{project, std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right),
                 std::max(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right), nullptr, nullptr};
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_RANGE_EDITOR), GetMainFrameWindow(), RangeProc,
                     reinterpret_cast<LPARAM>(&c)) != IDOK)
    return false;
  SetRangeFromTo(project, c.start, c.end);
  return true;
}
