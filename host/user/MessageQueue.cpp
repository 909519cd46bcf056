/*
 * Gives each thread its own queue, found by thread id in a shared map, and moves messages between
 * threads through it. Posting, input and sending threads lock the target's queue, add an entry and
 * notify its condition variable; the owning thread first serves tasks and sent messages, then
 * takes one message through Retrieve, and sleeps in WaitForWork when there is none. A sender to
 * another thread waits on its own queue, where CompleteSent wakes it with the result. Window
 * procedures and tasks run with no queue lock held, so they may post, send or retrieve again.
 */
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
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Timers.h"
#include "host/user/UserPrograms.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

constexpr size_t kMaxPosted = 10000;
constexpr size_t kMaxInput = 10000;
// Timers that come this soon do a program's deferred work (updates, paints).
constexpr long long kSoonTimerMs = 100;

// Shared by sender and receiver, so it stays valid if the sender gives up early while the receiver
// is still in the window procedure. For a waiting sender, result and done are written under the
// mutex of the sender's queue, not the receiver's.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  DWORD senderThread = 0;
  bool notify = false;  // nobody waits for the result
};

// The mutex guards everything except thread, which is set before the queue is published and then
// only read. The owner and other threads both use the condition variable: the owner sleeps on it
// for work and for replies to its own sends.
struct Queue {
  DWORD thread = 0;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<RawInput> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<std::function<void()>> tasks;
  bool quit = false;
  int quitCode = 0;
  // A depth, not a flag: a window procedure serving one sent message may send or retrieve and so
  // serve another inside it.
  int servingSent = 0;
  bool wake = false;  // something to look at again (paint, timers)
  DWORD lastMessageTime = 0;
  POINT lastMessagePos{0, 0};
  UINT changedSinceStatus = 0;  // QS_* bits for GetQueueStatus
  uint64_t drained = 0;  // retrievals that found nothing with no input left
  uint64_t timers = 0;   // WM_TIMER messages taken
  bool waiting = false;  // blocked in WaitForWork
  // The thread has ended: nothing is queued any more (a sender that looked
  // the queue up before would otherwise wait for an answer that never comes).
  bool ended = false;
};

// SendMessage takes this while it holds its own queue's mutex, so code that holds this one must
// not lock a queue, or two threads could block each other. End() releases it before it locks the
// queue.
std::mutex gQueuesMutex;
std::unordered_map<DWORD, std::shared_ptr<Queue>>& Queues() {
  // Never freed, so a thread whose queue ends during process exit still has a map to erase from.
  static auto* queues = new std::unordered_map<DWORD, std::shared_ptr<Queue>>;
  return *queues;
}

// The returned pointer keeps the queue alive after its thread removes it from the map. Code that
// adds to it must therefore check ended again under the queue's lock.
std::shared_ptr<Queue> QueueOf(DWORD thread) {
  std::lock_guard<std::mutex> lock(gQueuesMutex);
  auto it = Queues().find(thread);
  return it == Queues().end() ? nullptr : it->second;
}

// Setting done under the sender's mutex closes the gap between the sender's check of done and its
// sleep; otherwise the notification could fall in between and be missed. Without a sender queue
// nobody is waiting, so no lock is taken.
void CompleteSent(const std::shared_ptr<SentMessage>& s, LRESULT result) {
  std::shared_ptr<Queue> sender = s->notify ? nullptr : QueueOf(s->senderThread);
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
      // Leaving the map first makes new lookups fail; ended then turns away threads that already
      // hold a pointer to the queue.
      std::lock_guard<std::mutex> lock(gQueuesMutex);
      Queues().erase(queue->thread);
    }
    // Senders are released only after this queue's lock is dropped. CompleteSent locks the
    // sender's queue, and two threads ending with messages from each other could deadlock if each
    // kept its own lock.
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> lock(queue->mutex);
      queue->ended = true;
      pending.swap(queue->sent);
      queue->posted.clear();
      queue->input.clear();
      queue->tasks.clear();
    }
    for (auto& s : pending) CompleteSent(s, 0);
    queue.reset();
  }
};
// The destructor runs at thread exit. After an earlier DropMessageQueue the pointer is empty and
// End() does nothing.
thread_local QueueOwner tQueue;

// Creates the queue on first use. Only the thread itself gets here for its own id, so the check
// and the creation need no common lock. Until then, posts from other threads to this one fail.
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

// The window may have gone between queueing and delivery, in which case the answer is 0. The
// procedure is copied under the table lock but called after it is released, so the handler doesn't
// block other threads' window lookups.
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

// Serves every task and every message sent to this thread by other threads.
// Returns whether any was served.
bool ServeSent(const std::shared_ptr<Queue>& q) {
  bool any = false;
  for (;;) {
    // One entry is taken per pass and the lock dropped before it runs. Tasks go first, even ahead
    // of messages sent earlier, and entries added meanwhile are served in the same call.
    std::function<void()> task;
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      if (!q->tasks.empty()) {
        task = std::move(q->tasks.front());
        q->tasks.pop_front();
      } else if (!q->sent.empty()) {
        s = q->sent.front();
        q->sent.pop_front();
        ++q->servingSent;
      } else {
        return any;
      }
    }
    any = true;
    if (task) {
      task();
      continue;
    }
    LRESULT r = CallProc(s->hwnd, s->message, s->wParam, s->lParam);
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      --q->servingSent;
    }
    CompleteSent(s, r);
  }
}

// Two zeros mean no filter. Otherwise both ends count: WM_KEYDOWN to WM_CHAR (0x0100 to 0x0102)
// lets WM_KEYUP through but not WM_TIMER (0x0113). A low bound with a zero high bound matches
// nothing.
bool InRange(UINT message, UINT lo, UINT hi) { return (!lo && !hi) || (message >= lo && message <= hi); }

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (!InRange(m.message, lo, hi)) return false;
  if (!hwnd) return true;
  // The handle -1 asks for thread messages only, those posted without a window. A null handle
  // takes both kinds, and a real one also takes messages for its descendants.
  if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return m.hwnd == nullptr;
  return m.hwnd && IsSelfOrDescendant(hwnd, m.hwnd);
}

POINT CursorNow() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}

// Takes a matching posted message; caller holds the queue lock.
bool TakePosted(Queue& q, LPMSG out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (Matches(*it, hwnd, lo, hi)) {
      *out = *it;
      if (remove) q.posted.erase(it);
      return true;
    }
  }
  return false;
}

// Quit is a flag rather than a queue entry, so it waits until no posted message or input matches,
// and several PostQuitMessage calls give one WM_QUIT with the last code. The caller's window and
// range filters don't apply to it.
bool TakeQuit(Queue& q, LPMSG out, bool remove) {
  if (!q.quit) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), CursorNow()};
  if (remove) q.quit = false;
  return true;
}

// Takes the first raw input that becomes a matching message. Input that is
// dropped on the way (eaten by activation, no target) is removed.
bool TakeInput(const std::shared_ptr<Queue>& q, LPMSG out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  // Walks by index because CookInput runs with the lock released, when an iterator could be
  // invalidated by new input. Each pass copies one entry out.
  for (size_t i = 0;; ++i) {
    RawInput raw;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      if (i >= q->input.size()) return false;
      raw = q->input[i];
    }
    MSG m{};
    bool cooked = CookInput(raw, &m, remove);
    if (!cooked) {
      if (remove) {
        std::lock_guard<std::mutex> lock(q->mutex);
        if (i < q->input.size()) q->input.erase(q->input.begin() + static_cast<long>(i));
        // The entry after the erased one now has index i, so the step back cancels the loop's
        // increment. At i = 0 it wraps to the largest size_t and the increment brings it back to
        // 0, which is well defined for unsigned types.
        --i;
      }
      continue;
    }
    if (!Matches(m, hwnd, lo, hi)) continue;
    if (remove) {
      std::lock_guard<std::mutex> lock(q->mutex);
      if (i < q->input.size()) q->input.erase(q->input.begin() + static_cast<long>(i));
    }
    *out = m;
    return true;
  }
}

bool Post(DWORD thread, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) {
    SetLastError(hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID);
    return false;
  }
  // Read before locking, so the cursor lookup doesn't run inside the queue's lock. The position
  // belongs to the moment of posting, not of retrieval.
  POINT pt = CursorNow();
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->ended) {
    SetLastError(hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID);
    return false;
  }
  // With 10000 messages waiting, the next post is refused with an error instead of pushing out an
  // older one.
  if (q->posted.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  q->posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), pt});
  q->changedSinceStatus |= QS_POSTMESSAGE;
  q->cv.notify_all();
  return true;
}

// Looks for one message in the platform's order; sent messages and tasks
// must have been served by the caller.
bool Retrieve(const std::shared_ptr<Queue>& q, LPMSG msg, HWND hwnd, UINT lo, UINT hi, bool remove, bool* quit) {
  *quit = false;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (TakePosted(*q, msg, hwnd, lo, hi, remove)) return true;
  }
  if (TakeInput(q, msg, hwnd, lo, hi, remove)) return true;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (TakeQuit(*q, msg, remove)) {
      *quit = true;
      return true;
    }
  }
  // A paint message isn't stored anywhere: it is made up from the window's state, so the remove
  // flag plays no part here. Thread-only retrieval (-1) skips it because a paint always names a
  // window.
  if (InRange(WM_PAINT, lo, hi) && hwnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    if (HWND p = NextWindowToPaint(q->thread, hwnd)) {
      *msg = MSG{p, WM_PAINT, 0, 0, GetTickCount(), CursorNow()};
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi) && TakeTimerMessage(q->thread, hwnd, msg, remove)) {
    if (remove) {
      std::lock_guard<std::mutex> lock(q->mutex);
      ++q->timers;
    }
    return true;
  }
  return false;
}

void NoteRetrieved(const std::shared_ptr<Queue>& q, const MSG& m) {
  std::lock_guard<std::mutex> lock(q->mutex);
  q->lastMessageTime = m.time;
  q->lastMessagePos = m.pt;
}

// A retrieval found nothing: with no input left, what came before is
// handled. A loop that looks for keys or the mouse only (a drag tracking
// the mouse over its window) has handled what it waits for when it finds
// none: input it leaves for other windows does not hold it up.
void NoteNothingFound(const std::shared_ptr<Queue>& q, UINT lo = 0, UINT hi = 0) {
  const bool all = !lo && !hi;
  // Two ranges overlap when each starts no later than the other ends. A mouse-only filter
  // therefore counts as drained even with keys left in the queue, while a WM_TIMER-only filter
  // counts only when input is empty.
  const bool looksForInput = !all && ((lo <= WM_MOUSELAST && hi >= WM_MOUSEFIRST) || (lo <= WM_KEYLAST && hi >= WM_KEYFIRST));
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->input.empty() || looksForInput) ++q->drained;
}

// Call with the queue locked. wake counts as work here so that a WakeThread arriving just before
// the wait isn't lost.
bool HasWork(Queue& q) {
  return !q.sent.empty() || !q.tasks.empty() || !q.posted.empty() || !q.input.empty() || q.quit || q.wake;
}

// Waits until something arrives or the next timer is due.
void WaitForWork(const std::shared_ptr<Queue>& q) {
  long long delay = NextTimerDelay(q->thread);
  std::unique_lock<std::mutex> lock(q->mutex);
  if (HasWork(*q)) {
    q->wake = false;
    return;
  }
  if (delay == 0) return;
  // Timers follow the tick count, which a test may move; look again at
  // least every 50 ms while one is pending.
  auto limit = std::chrono::milliseconds(delay < 0 ? 1000 : std::min<long long>(delay, 50));
  q->waiting = true;
  q->cv.wait_for(lock, limit, [&] { return HasWork(*q); });
  q->waiting = false;
  q->wake = false;
}

}  // namespace

// Drops posted messages that name exactly this window. Sent messages stay, since their senders
// wait for an answer, and raw input stays because it becomes a message for a window only when
// taken.
void PurgeWindowMessages(HWND hwnd, DWORD thread) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->mutex);
  std::erase_if(q->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

bool QueueInput(DWORD thread, const RawInput& input) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) return false;
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->ended) return false;
  // Consecutive mouse moves merge into the last one, as on the platform.
  if (input.kind == RawInput::Kind::Mouse && input.message == WM_MOUSEMOVE && !q->input.empty() &&
      q->input.back().kind == RawInput::Kind::Mouse && q->input.back().message == WM_MOUSEMOVE) {
    q->input.back() = input;
  } else {
    if (q->input.size() >= kMaxInput) return false;
    q->input.push_back(input);
  }
  q->changedSinceStatus |= input.kind == RawInput::Kind::Key ? QS_KEY
                           : input.message == WM_MOUSEMOVE   ? QS_MOUSEMOVE
                                                             : QS_MOUSEBUTTON;
  q->cv.notify_all();
  return true;
}

// On the calling thread the task runs before the return. For another thread, true means only that
// it was queued: it runs when that thread next serves its queue and is dropped if the thread ends
// first.
bool RunOnThread(DWORD thread, std::function<void()> task) {
  if (thread == GetCurrentThreadId()) {
    task();
    return true;
  }
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) return false;
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->ended) return false;
  q->tasks.push_back(std::move(task));
  q->cv.notify_all();
  return true;
}

void WakeThread(DWORD thread) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->mutex);
  q->wake = true;
  q->cv.notify_all();
}

bool ServePending() { return ServeSent(OwnQueue()); }

uint64_t InputDrainCount(DWORD thread) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) return 0;
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->drained;
}

uint64_t TimerDispatchCount(DWORD thread) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) return 0;
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->timers;
}

// A negative delay means no timer is pending, so it must not pass as due.
bool TimerDueSoon(DWORD thread) {
  const long long delay = NextTimerDelay(thread);
  return delay >= 0 && delay <= kSoonTimerMs;
}

// Meant for a count read earlier with InputDrainCount: after 7, the next empty retrieval makes it
// 8 and the answer true. A thread asleep with no work also qualifies, but one notified and not yet
// running doesn't, as HasWork still sees its entry. A thread without a queue has nothing left to
// handle.
bool InputDrainedSince(DWORD thread, uint64_t count) {
  std::shared_ptr<Queue> q = QueueOf(thread);
  if (!q) return true;
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->drained > count || (q->waiting && !HasWork(*q));
}

// Only waits; the work itself is done by ServePending. Posted messages and input don't end the
// wait early.
void WaitForSentWork(unsigned ms) {
  std::shared_ptr<Queue> q = OwnQueue();
  std::unique_lock<std::mutex> lock(q->mutex);
  q->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !q->sent.empty() || !q->tasks.empty(); });
}

// Unlike HasWork this leaves out wake, which is a request to look again and not an entry in the
// queue.
bool HasQueuedWork() {
  std::shared_ptr<Queue> q = OwnQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  return !q->posted.empty() || !q->input.empty() || !q->sent.empty() || !q->tasks.empty() || q->quit;
}

}  // namespace host::user

namespace host {
void EnsureMessageQueue() { user::OwnQueue(); }

void DropMessageQueue() { user::tQueue.End(); }
}  // namespace host

using host::user::Queue;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
  // A broadcast reports success even if some window's queue refuses the message.
  if (hwnd == HWND_BROADCAST) {
    for (HWND top : host::user::TopLevelWindows())
      if (DWORD t = host::WindowThread(top)) host::user::Post(t, top, msg, wParam, lParam);
    host::user::BroadcastToOtherPrograms(msg, wParam, lParam, false);
    return TRUE;
  }
  DWORD thread = host::WindowThread(hwnd);
  if (!thread && host::user::IsOtherProgramsWindow(hwnd)) return host::user::PostToOtherProgram(hwnd, msg, wParam, lParam);
  if (!thread) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return host::user::Post(thread, hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Makes a first post to the calling thread itself work; any other thread must already have a
  // queue.
  if (threadId == GetCurrentThreadId()) host::user::OwnQueue();
  return host::user::Post(threadId, nullptr, msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND top : host::user::TopLevelWindows())
      if (IsWindow(top)) SendMessage(top, msg, wParam, lParam);
    host::user::BroadcastToOtherPrograms(msg, wParam, lParam, true);
    return 0;
  }
  DWORD thread = host::WindowThread(hwnd);
  if (!thread && host::user::IsOtherProgramsWindow(hwnd)) return host::user::SendToOtherProgram(hwnd, msg, wParam, lParam);
  if (!thread) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Within one thread this is a direct call: it overtakes everything queued, and InSendMessage
  // doesn't count it.
  if (thread == GetCurrentThreadId()) return host::user::CallProc(hwnd, msg, wParam, lParam);

  std::shared_ptr<Queue> target = host::user::QueueOf(thread);
  if (!target) return 0;
  std::shared_ptr<Queue> own = host::user::OwnQueue();
  auto s = std::make_shared<host::user::SentMessage>();
  *s = host::user::SentMessage{hwnd, msg, wParam, lParam, 0, false, own->thread, false};
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    if (target->ended) return 0;
    target->sent.push_back(s);
    target->changedSinceStatus |= QS_SENDMESSAGE;
    target->cv.notify_all();
  }
  // Wait for the reply while serving what other threads send to us, so two
  // threads sending to each other never deadlock.
  for (;;) {
    host::user::ServeSent(own);
    std::unique_lock<std::mutex> lock(own->mutex);
    if (s->done) return s->result;
    // Covers a receiver that ended after taking the message off its queue but before answering,
    // which End() can't release. Nothing notifies this queue then, so the 50 ms limit on the wait
    // is what brings the loop back here.
    if (host::user::QueueOf(thread) != target) return 0;
    own->cv.wait_for(lock, std::chrono::milliseconds(50),
                     [&] { return s->done || !own->sent.empty() || !own->tasks.empty(); });
    if (s->done) return s->result;
  }
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD thread = host::WindowThread(hwnd);
  // To another program nobody waits for the answer either.
  if (!thread && host::user::IsOtherProgramsWindow(hwnd)) return host::user::PostToOtherProgram(hwnd, msg, wParam, lParam);
  if (!thread) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (thread == GetCurrentThreadId()) {
    host::user::CallProc(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  std::shared_ptr<Queue> target = host::user::QueueOf(thread);
  if (!target) return FALSE;
  auto s = std::make_shared<host::user::SentMessage>();
  *s = host::user::SentMessage{hwnd, msg, wParam, lParam, 0, false, GetCurrentThreadId(), true};
  std::lock_guard<std::mutex> lock(target->mutex);
  if (target->ended) return FALSE;
  target->sent.push_back(s);
  target->cv.notify_all();
  return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // -1 is nonzero, so a loop that tests only for zero doesn't stop on this error.
    return -1;
  }
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  for (;;) {
    host::user::ServeSent(q);
    bool quit;
    if (host::user::Retrieve(q, msg, hwnd, filterMin, filterMax, true, &quit)) {
      host::user::NoteRetrieved(q, *msg);
      return quit ? FALSE : TRUE;
    }
    host::user::NoteNothingFound(q, filterMin, filterMax);
    host::user::WaitForWork(q);
  }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  host::user::ServeSent(q);
  bool quit;
  // Sent messages and tasks have been served by now even if the caller only looks. Without
  // PM_REMOVE the time and position reported by GetMessageTime and GetMessagePos stay as they
  // were.
  bool remove = (removeFlags & PM_REMOVE) != 0;
  if (!host::user::Retrieve(q, msg, hwnd, filterMin, filterMax, remove, &quit)) {
    host::user::NoteNothingFound(q, filterMin, filterMax);
    return FALSE;
  }
  if (remove) host::user::NoteRetrieved(q, *msg);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // A timer with a procedure: only one SetTimer registered is called.
    if (!host::user::IsTimerProc(msg->hwnd, msg->wParam, msg->lParam)) return 0;
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  // A window procedure runs only on the thread that owns the window, so a message carried to
  // another thread is refused.
  if (host::WindowThread(msg->hwnd) != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  return host::user::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  int vk = static_cast<int>(msg->wParam);
  int ch = host::user::RecordedCharacter(*msg);
  if (ch < 0) {
    // A negative GetKeyState value means the key is down; its lowest bit is the toggle, used for
    // Caps Lock. This state is consulted only when no character was recorded with the key. Ctrl
    // and Alt together give 0, hence no character.
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    ch = (ctrl && alt) ? 0 : host::user::KeyCharacter(vk, shift, ctrl, caps);
  }
  // Posted messages are retrieved before input, so this character arrives ahead of the next key
  // still waiting. The result is TRUE for key messages even when no character is made.
  if (ch > 0 && msg->hwnd)
    PostMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch & 0xFF),
                msg->lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  q->quit = true;
  q->quitCode = exitCode;
  q->cv.notify_all();
}

BOOL WaitMessage() {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      // wake isn't tested, so a bare WakeThread only makes the loop check paints and timers again.
      // Nothing is served or removed here; that is left to the next retrieval.
      if (!q->sent.empty() || !q->tasks.empty() || !q->posted.empty() || !q->input.empty() || q->quit) return TRUE;
    }
    if (host::user::NextWindowToPaint(q->thread, nullptr) || host::user::NextTimerDelay(q->thread) == 0) return TRUE;
    host::user::NoteNothingFound(q);
    host::user::WaitForWork(q);
  }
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

DWORD GetMessagePos() {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  // Each coordinate keeps its low 16 bits: (10, 2) packs to 0x0002000A. Left of the main screen x
  // is negative, so callers must read the halves as signed.
  return static_cast<DWORD>(MAKELONG(q->lastMessagePos.x, q->lastMessagePos.y));
}

DWORD GetQueueStatus(UINT flags) {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  UINT now = 0;
  bool paint = host::user::NextWindowToPaint(q->thread, nullptr) != nullptr;
  bool timer = host::user::NextTimerDelay(q->thread) == 0;
  std::lock_guard<std::mutex> lock(q->mutex);
  if (!q->posted.empty()) now |= QS_POSTMESSAGE;
  if (!q->sent.empty()) now |= QS_SENDMESSAGE;
  for (const host::user::RawInput& r : q->input)
    now |= r.kind == host::user::RawInput::Kind::Key ? QS_KEY : r.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
  if (paint) now |= QS_PAINT;
  if (timer) now |= QS_TIMER;
  UINT changed = q->changedSinceStatus & flags;
  // Only the bits asked for are cleared: a key that arrives before a call for QS_POSTMESSAGE is
  // still reported as new by a later call for QS_KEY. Paint and timer bits appear only in the high
  // word, as nothing records their arrival.
  q->changedSinceStatus &= ~flags;
  return static_cast<DWORD>(MAKELONG(changed, now & flags));
}

BOOL GetInputState() {
  std::shared_ptr<Queue> q = host::user::OwnQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  // Mouse moves alone don't count; a key or any other mouse message does.
  for (const host::user::RawInput& r : q->input)
    if (r.kind == host::user::RawInput::Kind::Key || r.message != WM_MOUSEMOVE) return TRUE;
  return FALSE;
}
