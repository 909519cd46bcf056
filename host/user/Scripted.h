// Scripted answers for modal loops. Tests queue answers for message boxes,
// modal dialogs, pop-up menus and file dialogs, and read back what was
// shown. Without a queued answer a headless modal dialog or box answers with
// its default button, a pop-up menu closes without a choice and a file
// dialog is cancelled; each says so on stderr.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Types.h"

namespace host::test {

// A script runs inside the dialog's modal loop, after WM_INITDIALOG, and
// ends the dialog the way a user would (ClickButton, EndDialog, ...).
using DialogScript = std::function<void(HWND dialog)>;

// Queues a script for the next modal dialog of this template number
// (0: the next modal dialog of any number).
void PushDialogScript(int dialogId, DialogScript script);

// The answer of a user: texts typed into controls (edits; combo boxes take
// the text or select the item that has it), check boxes and radio buttons
// set, then a button pressed.
struct DialogAnswer {
  int button = 1;  // IDOK
  std::vector<std::pair<int, std::string>> texts;
  std::vector<std::pair<int, UINT>> checks;  // BST_CHECKED, BST_UNCHECKED
};
void PushDialogAnswer(int dialogId, DialogAnswer answer);

// Queues the answer of the next message box (IDOK, IDYES, ...; 0 makes the
// box fail as when it cannot be created).
void PushMessageBoxAnswer(int answer);

// Queues the choice of the next pop-up menu (TrackPopupMenu): a command id,
// or 0 to close it without a choice. A disabled item cannot be chosen.
void PushMenuAnswer(UINT commandId);

// Queues the answer of the next file dialog: the full names chosen (several
// with OFN_ALLOWMULTISELECT), the filter picked (1-based, 0 keeps the one
// given) and the read-only box; ok = false cancels. `script` runs inside the
// dialog before it closes (the dialog and, for a custom template, its child
// dialog are there to be set).
struct FileDialogAnswer {
  bool ok = true;
  std::vector<std::string> files;
  int filterIndex = 0;
  bool readOnly = false;
  std::function<void(HWND dialog)> script;
};
void PushFileDialogAnswer(FileDialogAnswer answer);

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  UINT type;
  int answer;
  std::vector<std::string> buttons = {};  // labels, left to right
};
struct ControlRecord {
  int id;
  std::string className;
  std::string text;
};
struct DialogRecord {
  int id;
  std::string caption;
  bool scripted;
  INT_PTR result;
  std::vector<ControlRecord> controls = {};  // as they were when the dialog ended
};
struct MenuItemRecord {
  std::string text;
  UINT id;
  UINT flags;  // MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, ...
};
struct MenuRecord {
  std::vector<MenuItemRecord> items;
  UINT chosen;
  bool scripted;
};
struct FileDialogRecord {
  bool save;
  std::string title;
  std::string initialDir;
  std::string fileName;  // what the file name field held at first
  std::string filter;    // the filter pairs joined with '|'
  DWORD flags;
  bool scripted;
  bool ok;
  std::vector<std::string> files;
};

std::vector<MessageBoxRecord> TakeMessageBoxRecords();
std::vector<DialogRecord> TakeDialogRecords();
std::vector<MenuRecord> TakeMenuRecords();
std::vector<FileDialogRecord> TakeFileDialogRecords();
// Drops queued answers and scripts and the records.
void ResetScripts();

// Presses a dialog button as a user would (BM_CLICK on the control).
void ClickButton(HWND dialog, int id);

}  // namespace host::test

namespace host::user {
// Used by the modal loops: the next queued script/answer, if any.
bool TakeDialogScript(int dialogId, test::DialogScript& script);
bool TakeMessageBoxAnswer(int& answer);
bool TakeMenuAnswer(UINT* commandId);
bool TakeFileDialogAnswer(test::FileDialogAnswer* answer);
void RecordMessageBox(test::MessageBoxRecord record);
void RecordDialog(test::DialogRecord record);
void RecordMenu(test::MenuRecord record);
void RecordFileDialog(test::FileDialogRecord record);
// What a dialog's controls show now, for its record.
std::vector<test::ControlRecord> DescribeControls(HWND dialog);
}  // namespace host::user
