/*
 * Keeps queues of prepared answers for modal dialogs, message boxes, menus and file dialogs, and
 * lists of what was shown. A test pushes answers before it triggers a modal loop; the loop takes
 * the next fitting one and adds a record, which the test later takes out. All of this lives in one
 * process-wide state behind a single mutex. A prepared dialog answer is itself turned into a
 * script that works the controls through window messages.
 */
#include "host/user/Scripted.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "host/base/Strings.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace host {
namespace {

// The mutex guards every other field. It is not recursive, so nothing that comes back into these
// functions may run while it is held.
struct State {
  std::mutex mutex;
  std::deque<std::pair<int, test::DialogScript>> scripts;
  std::deque<int> answers;
  std::deque<UINT> menuAnswers;
  std::deque<test::FileDialogAnswer> fileAnswers;
  std::vector<test::MessageBoxRecord> boxes;
  std::vector<test::DialogRecord> dialogs;
  std::vector<test::MenuRecord> menus;
  std::vector<test::FileDialogRecord> files;
};

// Created at the first call and never deleted, so it can still be used while static objects are
// being destroyed.
State& S() {
  static auto* s = new State;
  return *s;
}

// Swaps the list out under the lock, which hands over the records and leaves the list empty: a
// second call returns only what was added in between.
template <typename T>
std::vector<T> Take(std::vector<T>& v) {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::vector<T> r;
  r.swap(v);
  return r;
}

}  // namespace

namespace test {

void PushDialogScript(int dialogId, DialogScript script) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().scripts.emplace_back(dialogId, std::move(script));
}

void PushDialogAnswer(int dialogId, DialogAnswer answer) {
  // The answer is copied into the script because it runs later, inside the modal loop. Texts come
  // first, then checks, then the button, since the button may end the dialog. Control ids that the
  // dialog lacks are passed over.
  PushDialogScript(dialogId, [answer](HWND dialog) {
    for (const auto& [id, text] : answer.texts) {
      HWND c = GetDlgItem(dialog, id);
      if (!c) continue;
      char cls[32];
      GetClassName(c, cls, sizeof cls);
      if (host::EqualNoCase(cls, "ComboBox")) {
        // The start index -1 searches the whole list. A text that is not an item falls through to
        // SetWindowText.
        LRESULT i = SendMessage(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
        if (i != CB_ERR) {
          SendMessage(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
          // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is
          // sent by hand.
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
          continue;
        }
      }
      SetWindowText(c, text.c_str());
    }
    for (const auto& [id, state] : answer.checks) {
      HWND c = GetDlgItem(dialog, id);
      if (!c) continue;
      // Clicks only when not yet checked, because a click on a checked box could clear it.
      if (state == BST_CHECKED && SendMessage(c, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        // Radio buttons and check boxes change as a click changes them.
        SendMessage(c, BM_CLICK, 0, 0);
        // Covers controls that a click does not bring to the checked state.
        if (SendMessage(c, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessage(c, BM_SETCHECK, BST_CHECKED, 0);
      } else if (state != BST_CHECKED) {
        // Other states are set directly, without the notification a click would bring.
        SendMessage(c, BM_SETCHECK, state, 0);
      }
    }
    if (HWND b = GetDlgItem(dialog, answer.button))
      SendMessage(b, BM_CLICK, 0, 0);
    else
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED), 0);
  });
}

void PushMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().answers.push_back(answer);
}

void PushMenuAnswer(UINT commandId) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().menuAnswers.push_back(commandId);
}

void PushFileDialogAnswer(FileDialogAnswer answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().fileAnswers.push_back(std::move(answer));
}

std::vector<MessageBoxRecord> TakeMessageBoxRecords() { return Take(S().boxes); }
std::vector<DialogRecord> TakeDialogRecords() { return Take(S().dialogs); }
std::vector<MenuRecord> TakeMenuRecords() { return Take(S().menus); }
std::vector<FileDialogRecord> TakeFileDialogRecords() { return Take(S().files); }

void ResetScripts() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().scripts.clear();
  S().answers.clear();
  S().menuAnswers.clear();
  S().fileAnswers.clear();
  S().boxes.clear();
  S().dialogs.clear();
  S().menus.clear();
  S().files.clear();
}

void ClickButton(HWND dialog, int id) {
  if (HWND button = GetDlgItem(dialog, id)) SendMessage(button, BM_CLICK, 0, 0);
}

}  // namespace test

namespace user {

// Takes the oldest script that fits and leaves the others queued. With scripts for 5, 0 and 7
// waiting, dialog 7 gets the one for 0 first and its own the next time. The caller runs the script
// after the lock is released, so the script may queue more.
bool TakeDialogScript(int dialogId, test::DialogScript& script) {
  std::lock_guard<std::mutex> lock(S().mutex);
  for (auto it = S().scripts.begin(); it != S().scripts.end(); ++it) {
    if (it->first == 0 || it->first == dialogId) {
      script = std::move(it->second);
      S().scripts.erase(it);
      return true;
    }
  }
  return false;
}

// Answers are used in the order they were pushed. When none is left the output stays unchanged and
// the result is false; the menu and file dialog versions behave alike.
bool TakeMessageBoxAnswer(int& answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().answers.empty()) return false;
  answer = S().answers.front();
  S().answers.pop_front();
  return true;
}

bool TakeMenuAnswer(UINT* commandId) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().menuAnswers.empty()) return false;
  *commandId = S().menuAnswers.front();
  S().menuAnswers.pop_front();
  return true;
}

bool TakeFileDialogAnswer(test::FileDialogAnswer* answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().fileAnswers.empty()) return false;
  *answer = std::move(S().fileAnswers.front());
  S().fileAnswers.pop_front();
  return true;
}

void RecordMessageBox(test::MessageBoxRecord record) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().boxes.push_back(std::move(record));
}

void RecordDialog(test::DialogRecord record) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().dialogs.push_back(std::move(record));
}

void RecordMenu(test::MenuRecord record) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().menus.push_back(std::move(record));
}

void RecordFileDialog(test::FileDialogRecord record) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().files.push_back(std::move(record));
}

std::vector<test::ControlRecord> DescribeControls(HWND dialog) {
  std::vector<test::ControlRecord> r;
  // Walks the direct children only, in z-order; controls inside a child dialog are not listed.
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[64];
    GetClassName(c, cls, sizeof cls);
    int n = GetWindowTextLength(c);
    // One extra byte holds the terminator. The text is then cut at the first null, which also
    // covers a text that came back shorter than its announced length.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    GetWindowText(c, text.data(), n + 1);
    text.resize(std::strlen(text.c_str()));
    r.push_back({GetDlgCtrlID(c), cls, text});
  }
  return r;
}

}  // namespace user
}  // namespace host
