#include "trelvo/app/ProgramResources.h"

#include <mutex>

#include "host/user/Dialog.h"
#include "host/user/Resources.h"

namespace {

// The string table, kept in one file per area of the program.
const host::StringEntry kStrings[] = {
#include "trelvo/app/strings/Base.inc"
#include "trelvo/app/strings/SampleFiles.inc"
#include "trelvo/app/strings/Pages.inc"
#include "trelvo/app/strings/Detection.inc"
#include "trelvo/app/strings/Projects.inc"
#include "trelvo/app/strings/Objects.inc"
#include "trelvo/app/strings/Playback.inc"
#include "trelvo/app/strings/Shell.inc"
#include "trelvo/app/strings/Conversion.inc"
#include "trelvo/app/strings/FilePaths.inc"
#include "trelvo/app/strings/Edits.inc"
#include "trelvo/app/strings/Arrangement.inc"
#include "trelvo/app/strings/Periphery.inc"
#include "trelvo/app/strings/DocDialogs.inc"
#include "trelvo/app/strings/Toolbar.inc"
#include "trelvo/app/strings/Mixer.inc"
#include "trelvo/app/strings/Effects.inc"
};

constexpr DWORD kRequesterStyle = host::kModalDialogStyle;

host::DialogResource Requester(int id, bool checkBox, bool threeButtons) {
  host::DialogResource d = host::MakeDialogResource(id, "", host::kModalDialogStyle, 260, checkBox ? 104 : 92);
  d.items.push_back({"STATIC", "", IDC_REQUESTER_TEXT, 10, 10, 240, 50, SS_LEFT | SS_NOPREFIX | WS_VISIBLE});
  short buttonsY = checkBox ? 84 : 70;
  if (checkBox)
    d.items.push_back({"BUTTON", "Don't show this message again", IDC_REQUESTER_DONT_SHOW, 10, 66, 240, 10,
                       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
  if (threeButtons) {
    d.items.push_back({"BUTTON", "", 1, 40, buttonsY, 56, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "", 2, 102, buttonsY, 56, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "", 5, 164, buttonsY, 56, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
  } else {
    d.items.push_back({"BUTTON", "", 1, 68, buttonsY, 56, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "", 2, 136, buttonsY, 56, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
  }
  return d;
}

}  // namespace

void EnsureProgramResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::RegisterStringTable(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
    host::RegisterDialog(nullptr, Requester(IDD_TWO_BUTTON_REQUESTER, false, false));
    host::RegisterDialog(nullptr, Requester(IDD_TWO_BUTTON_REQUESTER_CHECK, true, false));
    host::RegisterDialog(nullptr, Requester(IDD_THREE_BUTTON_REQUESTER, false, true));
  });
}
