#include "host/user/MessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "host/base/Errors.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

constexpr size_t kMaxPosted = 10000;

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  DWORD senderThread = 0;
};

struct Queue {
  DWORD thread = 0;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  int servingSent = 0;
  DWORD lastMessageTime = 0;
};

std::mutex gQueuesMutex;
std::unordered_map<DWORD, std::shared_ptr<Queue>>& Queues() {
  static std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  return queues;
}

std::shared_ptr<Queue> QueueOf(DWORD thread) {
  std::lock_guard<std::mutex> lock(gQueuesMutex);
  auto it = Queues().find(thread);
  return it == Queues().end() ? nullptr : it->second;
}

void CompleteSent(const std::shared_ptr<SentMessage>& s, LRESULT result) {
  std::shared_ptr<Queue> sender = QueueOf(s->senderThread);
  if (sender) {
    std::lock_guard<std::mutex> lock(sender->mutex);
    s->result = result;
    s->done = true;
    sender->cv.notify_all();
  } else {
    s->result = result;
    s->done = true;
  }
}

// Ends the thread's queue when the thread ends: waiting senders are
// released with result 0 and later posts fail.
struct QueueOwner {
  std::shared_ptr<Queue> queue;
  ~QueueOwner() { End(); }
  void End() {
    if (!queue) return;
    {
      std::lock_guard<std::mutex> lock(gQueuesMutex);
      Queues().erase(queue->thread);
    }
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> lock(queue->mutex);
      pending.swap(queue->sent);
      queue->posted.clear();
    }
    for (auto& s : pending) CompleteSent(s, 0);
    queue.reset();
  }
};
thread_local QueueOwner tQueue;

std::shared_ptr<Queue> OwnQueue() {
  if (!tQueue.queue) {
    auto q = std::make_shared<Queue>();
    q->thread = GetCurrentThreadId();
    {
      std::lock_guard<std::mutex> lock(gQueuesMutex);
      Queues()[q->thread] = q;
    }
    tQueue.queue = q;
  }
  return tQueue.queue;
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  WNDPROC proc;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    proc = w->proc;
  }
  return CallWindowProc(proc, hwnd, message, wParam, lParam);
}

// Serves every message sent to this thread by other threads. Returns whether
// any was served.
bool ServeSent(const std::shared_ptr<Queue>& q) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      if (q->sent.empty()) return any;
      s = q->sent.front();
      q->sent.pop_front();
      ++q->servingSent;
    }
    LRESULT r = CallProc(s->hwnd, s->message, s->wParam, s->lParam);
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      --q->servingSent;
    }
    CompleteSent(s, r);
    any = true;
  }
}

bool IsSelfOrChild(HWND parent, HWND hwnd) {
  for (std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd); w;) {
    if (w->handle == parent) return true;
    if (!w->IsChild()) return false;
    w = FindWindowRecord(w->parent);
  }
  return false;
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (lo || hi) {
    if (m.message < lo || m.message > hi) return false;
  }
  if (!hwnd) return true;
  if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return m.hwnd == nullptr;
  return m.hwnd && IsSelfOrChild(hwnd, m.hwnd);
}

// Takes a matching posted message (or WM_QUIT); caller holds the queue lock.
bool TakePosted(Queue& q, LPMSG out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (Matches(*it, hwnd, lo, hi)) {
      *out = *it;
      if (remove) q.posted.erase(it);
      q.lastMessageTime = out->time;
      return true;
    }
  }
  if (q.quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {0, 0}};
    if (remove) q.quit = false;
    return true;
  }
  return false;
}

bool Post(DWORD thread, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) {
    SetLastError(hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID);
    return false;
  }
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->posted.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  q->posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}});
  q->cv.notify_all();
  return true;
}

}  // namespace
}  // namespace host::user

namespace host::user {
void PurgeWindowMessages(HWND hwnd, DWORD thread) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->mutex);
  std::erase_if(q->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}
}  // namespace host::user

namespace host {
void EnsureMessageQueue() { user::OwnQueue(); }

void DropMessageQueue() { user::tQueue.End(); }
}  // namespace host

using host::user::Queue;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
  DWORD thread = host::WindowThread(hwnd);
  if (!thread) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return host::user::Post(thread, hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (threadId == GetCurrentThreadId()) host::user::OwnQueue();
  return host::user::Post(threadId, nullptr, msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD thread = host::WindowThread(hwnd);
  if (!thread) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (thread == GetCurrentThreadId()) return host::user::CallProc(hwnd, msg, wParam, lParam);

  std::shared_ptr<Queue> target = host::user::QueueOf(thread);
  if (!target) return 0;
  std::shared_ptr<Queue> own = host::user::OwnQueue();
  auto s = std::make_shared<host::user::SentMessage>();
  *s = host::user::SentMessage{hwnd, msg, wParam, lParam, 0, false, own->thread};
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    target->sent.push_back(s);
    target->cv.notify_all();
  }
  // Wait for the reply while serving what other threads send to us, so two
  // threads sending to each other never deadlock.
  for (;;) {
    host::user::ServeSent(own);
    std::unique_lock<std::mutex> lock(own->mutex);
    if (s->done) return s->result;
    if (!host::user::QueueOf(thread)) return 0;
    own->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return s->done || !own->sent.empty(); });
    if (s->done) return s->result;
  }
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  for (;;) {
    host::user::ServeSent(q);
    std::unique_lock<std::mutex> lock(q->mutex);
    if (host::user::TakePosted(*q, msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    q->cv.wait(lock, [&] { return !q->sent.empty() || !q->posted.empty() || q->quit; });
  }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  host::user::ServeSent(q);
  std::lock_guard<std::mutex> lock(q->mutex);
  return host::user::TakePosted(*q, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  if (host::WindowThread(msg->hwnd) != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  return host::user::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Character messages come from the display's keyboard input, which posts
// WM_CHAR itself; nothing is translated here.
BOOL TranslateMessage(const MSG*) { return FALSE; }

void PostQuitMessage(int exitCode) {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  q->quit = true;
  q->quitCode = exitCode;
  q->cv.notify_all();
}

BOOL WaitMessage() {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  std::unique_lock<std::mutex> lock(q->mutex);
  q->cv.wait(lock, [&] { return !q->sent.empty() || !q->posted.empty() || q->quit; });
  return TRUE;
}

BOOL InSendMessage() {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->servingSent > 0 ? TRUE : FALSE;
}

DWORD GetMessageTime() {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->lastMessageTime;
}
