/*
 * Exercises message queues and window handles through the public calls: posting, peeking, sending
 * between threads and destroying windows. The fixture's windows share one procedure, which records
 * messages from WM_USER upwards, with the id of the thread that ran it, in the vector gSeen points
 * to. What another thread posts or sends reaches that record only when the window's own thread
 * pumps, so tests with workers join first and then pump, or pump while they wait. The last test
 * uses its own window class and log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "host/kernel/Threads.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace {

// One message as the procedure got it. The thread is the one that ran the procedure, which may
// differ from the one that posted or sent.
struct Seen {
  UINT msg;
  WPARAM wParam;
  DWORD thread;
};
// A window procedure is a plain function and cannot carry the fixture, so it finds the running
// test's vector here. Null outside a test means nothing is recorded.
std::vector<Seen>* gSeen = nullptr;
// Windows of two threads record at the same time.
std::mutex gSeenMutex;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Creation, sizing and destruction traffic lies below WM_USER and is left out, which lets tests
  // expect exact record counts.
  if (msg >= WM_USER) {
    std::lock_guard<std::mutex> lock(gSeenMutex);
    if (gSeen) gSeen->push_back({msg, wParam, GetCurrentThreadId()});
  }
  // The doubled value shows the sender that its answer came from this procedure: 21 gives 42.
  if (msg == WM_USER + 50) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test but the class may be registered just once, as a second
    // registration under the same name fails. The static initializer runs one time and keeps the
    // outcome.
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = RecordingProc;
      wc.lpszClassName = "QueueTestWindow";
      wc.cbWndExtra = 16;
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    gSeen = &seen;
    hwnd = CreateWindowEx(0, "QueueTestWindow", "test", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                          nullptr);
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override {
    DestroyWindow(hwnd);
    MSG m;
    // Leftover messages are dropped without dispatch. The tests share this thread's queue, so a
    // message left here would turn up in the next one.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Cleared last, before the vector it points to goes away with the fixture.
    gSeen = nullptr;
  }
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  std::vector<Seen> seen;
  HWND hwnd = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderAndQuitComesLast) {
  PostMessage(hwnd, WM_USER + 1, 1, 0);
  PostMessage(hwnd, WM_USER + 2, 2, 0);
  PostQuitMessage(7);
  // Posted after the quit request and still delivered before it: WM_QUIT is reported only once no
  // posted message is left.
  PostMessage(hwnd, WM_USER + 3, 3, 0);
  MSG m;
  std::vector<UINT> got;
  // GetMessage returns zero for WM_QUIT, so the loop ends with m still holding it, exit code 7 in
  // wParam.
  while (GetMessage(&m, nullptr, 0, 0)) {
    got.push_back(m.message);
    DispatchMessage(&m);
  }
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
}

TEST_F(MessageQueueTest, PeekFiltersByRangeAndKeepsOthers) {
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  PostMessage(hwnd, WM_COMMAND, 5, 0);
  MSG m;
  // Looking without removing leaves the message for the next call; after that call takes it, the
  // third finds none.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 5u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  // Zero for both limits means no filter. The older WM_USER + 1 was passed over by the filtered
  // calls but stayed queued.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
}

TEST_F(MessageQueueTest, PostFromWorkerIsHandledOnTheWindowsThread) {
  // Joining first guarantees the message is queued before Pump looks, since Pump does not wait for
  // more.
  std::thread([&] { EXPECT_TRUE(PostMessage(hwnd, WM_USER + 9, 42, 0)); }).join();
  Pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wParam, 42u);
  EXPECT_EQ(seen[0].thread, GetCurrentThreadId());
}

TEST_F(MessageQueueTest, SendAcrossThreadsWaitsForTheOwnersAnswer) {
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Blocks the worker until this test's thread handles the message, so the loop below has to
    // pump before the join; joining first would leave both threads waiting.
    result = SendMessage(hwnd, WM_USER + 50, 21, 0);
    done = true;
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < until) {
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(result.load(), 42);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].thread, GetCurrentThreadId());
}

// A worker thread with a window sends to ours while we send to its window,
// then ends: both answers come, each handled on the thread of its window.
void ExchangeSends(HWND hwnd, std::vector<Seen>& seen) {
  // The worker writes other and workerId before it sets ready, and they are read here only after
  // ready is seen. That order makes the plain variables usable across the two threads.
  HWND other = nullptr;
  std::atomic<bool> ready{false}, stop{false};
  std::atomic<LRESULT> fromWorker{0};
  DWORD workerId = 0;
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    other = CreateWindowEx(0, "QueueTestWindow", "other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ready = true;
    // The answer is 10, never zero, so zero in fromWorker can mean that no answer has come yet.
    fromWorker = SendMessage(hwnd, WM_USER + 50, 5, 0);
    // The worker goes on pumping after its own send returns, because the send to its window may
    // arrive only then.
    while (!stop) {
      MSG m;
      if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A window can be destroyed only by the thread that made it, so this happens here and not
    // after the join.
    DestroyWindow(other);
  });
  while (!ready) std::this_thread::yield();
  // Our send waits for the worker, which itself waits in a send to us.
  LRESULT fromMain = SendMessage(other, WM_USER + 50, 7, 0);
  // The worker may have served ours before it sent its own: we answer it
  // as any thread that pumps its messages does, before we wait for it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fromWorker.load() == 0 && std::chrono::steady_clock::now() < until) {
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  worker.join();
  EXPECT_EQ(fromMain, 14);
  EXPECT_EQ(fromWorker.load(), 10);
  // One record for each direction: 5 was handled on the calling thread, 7 on the worker.
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) EXPECT_EQ(s.thread, s.wParam == 5 ? GetCurrentThreadId() : workerId) << s.wParam;
  // Emptied so that a repeated exchange can again expect exactly two records.
  seen.clear();
}

TEST_F(MessageQueueTest, TwoThreadsSendingToEachOtherDoNotDeadlock) { ExchangeSends(hwnd, seen); }

// The same many times over, threads starting and ending (their ids come
// back): two seconds at most.
TEST_F(MessageQueueTest, RepeatedExchangesWithThreadsThatEndKeepEveryAnswer) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int round = 0; round < 1000 && std::chrono::steady_clock::now() < until && !HasFailure(); ++round)
    ExchangeSends(hwnd, seen);
}

TEST_F(MessageQueueTest, StaleAndForeignHandlesAreRefused) {
  HWND gone = CreateWindowEx(0, "QueueTestWindow", "gone", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  // Reset so that the code read below must come from the refused post.
  SetLastError(0);
  EXPECT_FALSE(PostMessage(gone, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x1234)));
  // A delivered message would have answered 2; zero shows the procedure was not reached.
  EXPECT_EQ(SendMessage(gone, WM_USER + 50, 1, 0), 0);
}

TEST_F(MessageQueueTest, ThreadMessagesAndEndedThreads) {
  DWORD workerId = 0;
  std::atomic<bool> ready{false};
  std::atomic<WPARAM> got{0};
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    // The queue has to exist before ready is announced, because posting to a thread without one
    // fails.
    host::EnsureMessageQueue();
    ready = true;
    MSG m;
    // A thread message has no window, so dispatching it would reach no procedure; the worker reads
    // the value straight from the MSG.
    if (GetMessage(&m, nullptr, 0, 0) && m.hwnd == nullptr) got = m.wParam;
  });
  while (!ready) std::this_thread::yield();
  EXPECT_TRUE(PostThreadMessage(workerId, WM_USER + 4, 99, 0));
  worker.join();
  EXPECT_EQ(got.load(), 99u);
  // The worker's queue ended with it.
  EXPECT_FALSE(PostThreadMessage(workerId, WM_USER + 4, 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

struct Order {
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
};

// Logs the window's title with each of the two destruction messages, so the text must still be
// readable at WM_NCDESTROY.
LRESULT CALLBACK DestroyOrderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  char name[32];
  if (msg == WM_DESTROY || msg == WM_NCDESTROY) {
    GetWindowText(hwnd, name, sizeof name);
    Order::Log().push_back(std::string(msg == WM_DESTROY ? "destroy " : "ncdestroy ") + name);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(Windows, DestroyOrderAndWindowLongs) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DestroyOrderProc;
  wc.lpszClassName = "DestroyOrder";
  wc.cbWndExtra = 8;
  ASSERT_NE(RegisterClass(&wc), 0);
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  // The lower-case name finds the class registered as "DestroyOrder": class lookup ignores case.
  HWND parent = CreateWindowEx(0, "destroyorder", "parent", WS_OVERLAPPED, 10, 20, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  // For a WS_CHILD window the menu argument carries the control id, here 77, which GetDlgItem
  // looks up.
  HWND child = CreateWindowEx(0, "DestroyOrder", "child", WS_CHILD, 5, 6, 50, 40, parent,
                              reinterpret_cast<HMENU>(77), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetDlgItem(parent, 77), child);
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  EXPECT_EQ(SetWindowLongPtr(parent, 0, 1234), 0);
  EXPECT_EQ(GetWindowLongPtr(parent, 0), 1234);
  // The class reserves 8 extra bytes, so offset 0 is valid and offset 8 is the first one past the
  // end.
  EXPECT_EQ(GetWindowLongPtr(parent, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  RECT r;
  GetWindowRect(child, &r);
  // Screen coordinates: the parent's corner (10, 20) plus the child's offset (5, 6) gives (15,
  // 26).
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 26);
  EXPECT_EQ(r.right - r.left, 50);
  Order::Log().clear();
  DestroyWindow(parent);
  // WM_DESTROY runs from the parent down, WM_NCDESTROY from the child up.
  EXPECT_EQ(Order::Log(),
            (std::vector<std::string>{"destroy parent", "destroy child", "ncdestroy child", "ncdestroy parent"}));
  EXPECT_FALSE(IsWindow(child));
}

}  // namespace
