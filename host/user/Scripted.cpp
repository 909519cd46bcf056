#include "host/user/Scripted.h"

#include <deque>
#include <mutex>

#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace host {
namespace {

struct State {
  std::mutex mutex;
  std::deque<std::pair<int, test::DialogScript>> scripts;
  std::deque<int> answers;
  std::vector<test::MessageBoxRecord> boxes;
  std::vector<test::DialogRecord> dialogs;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

namespace test {

void PushDialogScript(int dialogId, DialogScript script) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().scripts.emplace_back(dialogId, std::move(script));
}

void PushMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().answers.push_back(answer);
}

std::vector<MessageBoxRecord> TakeMessageBoxRecords() {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::vector<MessageBoxRecord> r;
  r.swap(S().boxes);
  return r;
}

std::vector<DialogRecord> TakeDialogRecords() {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::vector<DialogRecord> r;
  r.swap(S().dialogs);
  return r;
}

void ResetScripts() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().scripts.clear();
  S().answers.clear();
  S().boxes.clear();
  S().dialogs.clear();
}

void ClickButton(HWND dialog, int id) {
  if (HWND button = GetDlgItem(dialog, id)) SendMessage(button, BM_CLICK, 0, 0);
}

}  // namespace test

namespace user {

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

bool TakeMessageBoxAnswer(int& answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().answers.empty()) return false;
  answer = S().answers.front();
  S().answers.pop_front();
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

}  // namespace user
}  // namespace host
