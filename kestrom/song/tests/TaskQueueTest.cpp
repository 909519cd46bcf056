// The engine command queue: record sizes, the wait for room, failures, the
// idle wait, and a test engine that drains the queue on the multimedia
// timer thread and sends each command's event to the MIDI loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/mm/Midi.h"
#include "host/mm/Timer.h"
#include "kestrom/song/TaskQueue.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;
namespace kq = kestrom;

class TaskQueueTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    SetEngineSong(Song());
    kq::ResetTaskQueue();
    saved_ = kq::TaskQueueEngineHooks();
    // A clock that advances one tick per reading: waits end at once.
    kq::TaskQueueEngineHooks().ticks = [this] { return fakeTicks_++; };
    kq::TaskQueueEngineHooks().sleepTicks = [](uint32_t) {};
    kq::TaskQueueEngineHooks().restartTimer = [this] { ++restarts_; };
  }
  void TearDown() override {
    kq::TaskQueueEngineHooks() = saved_;
    kq::ResetTaskQueue();
    SongTest::TearDown();
  }
  int16_t Word(int at) {
    int16_t v;
    std::memcpy(&v, kq::TaskQueue().bytes + at, 2);
    return v;
  }
  kq::TaskQueueHooks saved_;
  uint32_t fakeTicks_ = 1000;
  int restarts_ = 0;
};

TEST_F(TaskQueueTest, RecordSizesAndTheWaitForRoom) {
  struct Case {
    int32_t command;
    int length, fit;
  } const cases[] = {{20, 20, 4}, {14, 12, 6}, {-14, 12, 6}, {15, 20, 4}};
  for (const Case& c : cases) {
    kq::ResetTaskQueue();
    for (int i = 0; i < c.fit; ++i) EXPECT_EQ(kq::PostTaskMessageEx(c.command, i, 2, 3, 4), 0) << c.command;
    EXPECT_EQ(kq::TaskQueue().fill.load(), c.fit * c.length) << c.command;
    EXPECT_EQ(Word(0), c.command < 0 ? -c.command : c.command);
    EXPECT_EQ(Word(2), c.length);
    EXPECT_EQ(Word(c.fit * c.length), 0);  // the end word
    // One more finds no room: it waits (here: until the clock runs out) and fails.
    EXPECT_EQ(kq::PostTaskMessageEx(c.command, 9, 9, 9, 9), 1) << c.command;
    EXPECT_EQ(kq::TaskQueue().fill.load(), c.fit * c.length);
    // Only a wait that timed out counts as a failure; negative commands never wait.
    EXPECT_EQ(kq::TaskQueue().failures, c.command < 0 ? 0 : 1) << c.command;
  }
}

TEST_F(TaskQueueTest, AFullQueueWaitsForTheEngine) {
  kq::TaskQueueEngineHooks().ticks = saved_.ticks;  // real time: the wait lasts up to a second
  for (int i = 0; i < 4; ++i) ASSERT_EQ(kq::PostTaskMessageEx(20, i, 0, 0, 0), 0);
  std::vector<int32_t> run;
  std::thread engine([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kq::DrainTaskQueue([&](const kq::TaskRecord& r) { run.push_back(r.a1); });
  });
  EXPECT_EQ(kq::PostTaskMessageEx(20, 4, 0, 0, 0), 0);  // waited for the room
  engine.join();
  EXPECT_EQ(run, std::vector<int32_t>({0, 1, 2, 3}));
  EXPECT_EQ(kq::TaskQueue().fill.load(), 20);  // the fifth record, at the start
  int32_t a1;
  std::memcpy(&a1, kq::TaskQueue().bytes + 4, 4);
  EXPECT_EQ(a1, 4);
  EXPECT_EQ(kq::TaskQueue().failures, 0);
}

TEST_F(TaskQueueTest, DrainRunsEveryRecordOnce) {
  kq::PostTaskMessage(3, 11, 12, 13);
  kq::PostTaskMessageEx(20, 21, 22, 23, 24);
  std::vector<kq::TaskRecord> seen;
  EXPECT_EQ(kq::DrainTaskQueue([&](const kq::TaskRecord& r) { seen.push_back(r); }), 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].command, 3);
  EXPECT_EQ(seen[0].a2, 12);
  EXPECT_EQ(seen[1].command, 20);
  EXPECT_EQ(seen[1].a4, 24);
  EXPECT_EQ(kq::TaskQueue().fill.load(), 0);
  EXPECT_EQ(kq::DrainTaskQueue([&](const kq::TaskRecord& r) { seen.push_back(r); }), 0);
  // Without an engine song nothing is posted and nothing fails.
  SetEngineSong(nullptr);
  EXPECT_EQ(kq::PostTaskMessage(3, 0, 0, 0), 0);
  EXPECT_EQ(kq::TaskQueue().fill.load(), 0);
}

TEST_F(TaskQueueTest, RepeatedFailuresAlertAndRestartTheTimer) {
  for (int i = 0; i < 4; ++i) kq::EngineNotRunning(false);
  const std::string text =
      "[3][Timer or Midi-Output inactive!|Check other applications|using Timer or Midi|or run Setup again.][EXIT]";
  EXPECT_EQ(Alerts(), std::vector<std::string>({text, text}));
  EXPECT_EQ(restarts_, 3);  // every time after the first
}

TEST_F(TaskQueueTest, IdleWait) {
  EXPECT_EQ(kq::WaitEngineIdle(), 0);  // empty queue
  kq::PostTaskMessage(3, 0, 0, 0);
  // An engine that never started: 1 after the wait.
  EXPECT_EQ(kq::WaitEngineIdleFor(10), 1);
  // A started engine that stops: the retries first, then the failure alert path.
  kq::TaskQueue().started = 1;
  EXPECT_EQ(kq::WaitEngineIdleFor(10), 0);
  EXPECT_EQ(kq::TaskQueue().retries, 1);
}

TEST_F(TaskQueueTest, CommandOneSetsTheRestartFlag) {
  EXPECT_EQ(kq::EngineCommand(1), 0);
  EXPECT_TRUE(kq::TaskQueue().restartFlag);
  EXPECT_EQ(Word(0), 1);
  EXPECT_EQ(Word(2), 12);
}

// ---- The test engine on the timer thread --------------------------------------------

struct TestEngine {
  HMIDIOUT out = nullptr;
  UINT timer = 0;
  static void CALLBACK Pass(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* self = reinterpret_cast<TestEngine*>(user);
    kq::DrainTaskQueue([self](const kq::TaskRecord& r) {
      if (r.command == 20) midiOutShortMsg(self->out, static_cast<DWORD>(r.a1));
    });
  }
};

struct Received {
  std::mutex lock;
  std::vector<DWORD> messages;
  static void CALLBACK In(HMIDIIN, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR) {
    if (msg != MIM_DATA) return;
    auto* self = reinterpret_cast<Received*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    self->messages.push_back(static_cast<DWORD>(p1));
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(lock);
    return messages.size();
  }
};

TEST_F(TaskQueueTest, TestEngineDrainsOnTheTimerThreadToTheLoopback) {
  // Real time for this one: posts wait for the engine when the queue is full.
  kq::TaskQueueEngineHooks() = saved_;
  kq::TaskQueueEngineHooks().restartTimer = [] {};
  ASSERT_GT(midiOutGetNumDevs(), 0u);
  TestEngine engine;
  Received received;
  HMIDIIN in = nullptr;
  ASSERT_EQ(midiInOpen(&in, 0, reinterpret_cast<DWORD_PTR>(&Received::In), reinterpret_cast<DWORD_PTR>(&received),
                       CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutOpen(&engine.out, 0, 0, 0, 0), MMSYSERR_NOERROR);
  engine.timer = timeSetEvent(1, 1, &TestEngine::Pass, reinterpret_cast<DWORD_PTR>(&engine), TIME_PERIODIC);
  ASSERT_NE(engine.timer, 0u);
  constexpr int kCount = 300;
  int failed = 0;
  for (int i = 0; i < kCount; ++i) {
    const DWORD note = 0x90 | static_cast<DWORD>((i % 128) << 8) | static_cast<DWORD>((1 + i / 128) << 16);
    failed += kq::PostTaskMessageEx(20, static_cast<int32_t>(note), i, 0, 0);
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(kq::WaitEngineIdle(), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received.Count() < kCount && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  timeKillEvent(engine.timer);
  midiOutClose(engine.out);
  midiInStop(in);
  midiInClose(in);
  std::lock_guard<std::mutex> g(received.lock);
  ASSERT_EQ(received.messages.size(), static_cast<size_t>(kCount));
  // Every command arrived once and in the order posted.
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ((received.messages[i] >> 8) & 0x7F, static_cast<DWORD>(i % 128)) << i;
    EXPECT_EQ((received.messages[i] >> 16) & 0x7F, static_cast<DWORD>(1 + i / 128)) << i;
  }
  EXPECT_EQ(kq::TaskQueue().fill.load(), 0);
}

}  // namespace
