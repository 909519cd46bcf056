// Scripted answers for modal loops. Tests queue answers for message boxes
// and scripts for modal dialogs, and read back what was shown. Without a
// queued answer a headless modal dialog or box answers with its default
// button and says so on stderr.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/base/Types.h"

namespace host::test {

// A script runs inside the dialog's modal loop, after WM_INITDIALOG, and
// ends the dialog the way a user would (ClickButton, EndDialog, ...).
using DialogScript = std::function<void(HWND dialog)>;

// Queues a script for the next modal dialog of this template number
// (0: the next modal dialog of any number).
void PushDialogScript(int dialogId, DialogScript script);

// Queues the answer of the next message box (IDOK, IDYES, ...; 0 makes the
// box fail as when it cannot be created).
void PushMessageBoxAnswer(int answer);

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  UINT type;
  int answer;
};
struct DialogRecord {
  int id;
  std::string caption;
  bool scripted;
  INT_PTR result;
};

std::vector<MessageBoxRecord> TakeMessageBoxRecords();
std::vector<DialogRecord> TakeDialogRecords();
// Drops queued answers and scripts and the records.
void ResetScripts();

// Presses a dialog button as a user would (BM_CLICK on the control).
void ClickButton(HWND dialog, int id);

}  // namespace host::test

namespace host::user {
// Used by the modal loops: the next queued script/answer, if any.
bool TakeDialogScript(int dialogId, test::DialogScript& script);
bool TakeMessageBoxAnswer(int& answer);
void RecordMessageBox(test::MessageBoxRecord record);
void RecordDialog(test::DialogRecord record);
}  // namespace host::user
