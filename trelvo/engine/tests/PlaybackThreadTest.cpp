// The finished-buffer queue and the playback thread: 64 entries first in
// first out, the overload line, the buffers that go to the main frame, the
// fall-back when the thread has ended, and no wait on its own idle event.
#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/Window.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

// Counts the 957 messages that reach the main frame.
int gFrameDone = 0;
WNDPROC gFrameProc = nullptr;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == MM_WOM_DONE) ++gFrameDone;
  return CallWindowProc(gFrameProc, hwnd, msg, wParam, lParam);
}

// Buffers of a unit that is not in the table, for the queue alone.
struct FakeBuffers {
  AudioOutUnit unit{};
  std::vector<WaveInstance> instances;
  std::vector<WAVEHDR> headers;
  explicit FakeBuffers(int n, LONG kind) : instances(static_cast<size_t>(n)), headers(static_cast<size_t>(n)) {
    unit.pu_SourceKind = kind;
    unit.pu_State = UNIT_STOPPED;  // the refill leaves a stopped unit alone
    for (int i = 0; i < n; ++i) {
      instances[i] = WaveInstance{};
      instances[i].wi_Size = kWaveInstanceSize;
      instances[i].wi_Unit = &unit;
      headers[i] = WAVEHDR{};
      headers[i].dwUser = reinterpret_cast<DWORD_PTR>(&instances[i]);
    }
  }
  HWAVEOUT Device(int i) const { return reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(i + 1)); }
  void Return(int i) { WomDone_Vexio35Callback(Device(i), &headers[i], 0); }
};

class PlaybackThreadTest : public PlaybackFixture {
 protected:
  void TearDown() override {
    playback_test::HoldThread(false);
    playback_test::SetWakeHook(nullptr);
    if (gFrameProc && g_MainFrame)
      SetWindowLongPtr(g_MainFrame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gFrameProc));
    gFrameProc = nullptr;
    // Whatever a test left in the queue is taken out.
    while (FinishedBufferCount() > 0) PopFinishedBuffer(nullptr, nullptr, nullptr);
    ASSERT_EQ(StartPlaybackThread(), 1);
    PlaybackFixture::TearDown();
  }

  void CountFrameBuffers() {
    gFrameDone = 0;
    gFrameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(g_MainFrame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  }
};

TEST_F(PlaybackThreadTest, TheQueueKeeps64EntriesInOrderAndDropsThe65thWithOneLine) {
  FakeBuffers b(65, SOURCE_RENDER);
  playback_test::HoldThread(true);
  for (int i = 0; i < 65; ++i) b.Return(i);
  EXPECT_EQ(FinishedBufferCount(), kFinishedQueueSize);
  EXPECT_EQ(Count(CrashLog(), "WomDone_Vexio35Callback: PlaybackThread does not working, Block Overload"), 1);
  for (int i = 0; i < kFinishedQueueSize; ++i) {
    HWAVEOUT device = nullptr;
    WAVEHDR* header = nullptr;
    LONG kind = -1;
    PopFinishedBuffer(&device, &header, &kind);
    EXPECT_EQ(device, b.Device(i));
    EXPECT_EQ(header, &b.headers[i]);
    EXPECT_EQ(kind, 0);
  }
  EXPECT_EQ(FinishedBufferCount(), 0);
  // An empty queue leaves the outputs alone.
  HWAVEOUT untouched = b.Device(99);
  PopFinishedBuffer(&untouched, nullptr, nullptr);
  EXPECT_EQ(untouched, b.Device(99));
}

// What the refill probe was told: when each buffer was queued, and when its
// refill began and ended.
std::mutex gProbeMutex;
std::vector<std::array<int64_t, 3>> gProbed;
void NoteProbed(int64_t queued, int64_t start, int64_t end) {
  std::lock_guard<std::mutex> lock(gProbeMutex);
  gProbed.push_back({queued, start, end});
}
size_t ProbedCount() {
  std::lock_guard<std::mutex> lock(gProbeMutex);
  return gProbed.size();
}

TEST_F(PlaybackThreadTest, TheRefillProbeTimesEveryRefillFromItsQueueing) {
  FakeBuffers b(4, SOURCE_RENDER);
  gProbed.clear();
  const int64_t before = host::MonotonicNanoseconds();
  playback_test::SetRefillProbe(NoteProbed);
  for (int i = 0; i < 3; ++i) b.Return(i);
  ASSERT_TRUE(PumpUntil([] { return ProbedCount() == 3; }, 5000));
  WaitForPlaybackIdle(1000);
  playback_test::SetRefillProbe(nullptr);
  {
    std::lock_guard<std::mutex> lock(gProbeMutex);
    for (const auto& t : gProbed) {
      EXPECT_GE(t[0], before);
      EXPECT_LE(t[0], t[1]);
      EXPECT_LE(t[1], t[2]);
    }
  }
  // Without a probe nothing is told.
  b.Return(3);
  WaitForPlaybackIdle(1000);
  PumpFor(50);
  EXPECT_EQ(ProbedCount(), 3u);
}

// A stop waits for the thread before it frees what the refills use: a
// buffer returned just before counts as work even while the thread has not
// woken for it yet.
TEST_F(PlaybackThreadTest, TheIdleWaitEndsOnlyAfterTheRefillOfABufferReturnedBeforeIt) {
  FakeBuffers b(2, SOURCE_RENDER);
  gProbed.clear();
  playback_test::SetRefillProbe(NoteProbed);
  size_t expected = 0;
  for (int round = 0; round < 100; ++round) {
    const int returned = 1 + round % 2;
    for (int i = 0; i < returned; ++i) b.Return(i);
    expected += static_cast<size_t>(returned);
    const int64_t start = host::MonotonicMilliseconds();
    WaitForPlaybackIdle(5000);
    // Idle again once the queue is empty.
    ASSERT_LT(host::MonotonicMilliseconds() - start, 4000) << "round " << round;
    ASSERT_EQ(ProbedCount(), expected) << "round " << round;
  }
  playback_test::SetRefillProbe(nullptr);
}

std::atomic<bool> gSlowRefillEnded{false};
void SlowRefill(int64_t, int64_t, int64_t) {
  Sleep(200);
  gSlowRefillEnded.store(true);
}

// The units' buffers are freed only after the refill under way ended.
TEST_F(PlaybackThreadTest, ClosingTheUnitsWaitsForTheRefillUnderWay) {
  FakeBuffers b(1, SOURCE_RENDER);
  gSlowRefillEnded.store(false);
  playback_test::SetRefillProbe(SlowRefill);
  b.Return(0);
  CloseAllAudioOutUnits();
  EXPECT_TRUE(gSlowRefillEnded.load());
  WaitForPlaybackIdle(5000);
  playback_test::SetRefillProbe(nullptr);
}

TEST_F(PlaybackThreadTest, PreviewAndFileBuffersGoToTheMainFrameEvenWhileTheThreadIsIdle) {
  CountFrameBuffers();
  for (LONG kind : {LONG{SOURCE_WAVE_FILE}, LONG{3}, LONG{32}, LONG{101}}) {
    FakeBuffers b(1, kind);
    WaitForPlaybackIdle(1000);
    b.Return(0);
    EXPECT_EQ(FinishedBufferCount(), 0) << kind;
    Pump();
  }
  EXPECT_EQ(gFrameDone, 4);
  // A header without an instance goes there too, and is reported there.
  WAVEHDR bare{};
  WomDone_Vexio35Callback(nullptr, &bare, 0);
  Pump();
  EXPECT_EQ(gFrameDone, 5);
  EXPECT_EQ(Count(CrashLog(), "No WaveInstance while WomData"), 1);
}

std::atomic<int64_t> gOwnWaitMs{-1};
void WaitOnOwnIdleEvent() {
  const int64_t start = host::MonotonicMilliseconds();
  WaitForPlaybackIdle(1000);
  gOwnWaitMs.store(host::MonotonicMilliseconds() - start);
}

TEST_F(PlaybackThreadTest, ThePlaybackThreadNeverWaitsForItsOwnIdleEvent) {
  FakeBuffers b(1, SOURCE_RENDER);
  gOwnWaitMs.store(-1);
  playback_test::SetWakeHook(&WaitOnOwnIdleEvent);
  b.Return(0);
  ASSERT_TRUE(PumpUntil([] { return gOwnWaitMs.load() >= 0; }, 5000));
  EXPECT_LT(gOwnWaitMs.load(), 500);
  EXPECT_NE(GetPlaybackThreadId(), GetCurrentThreadId());
}

void Crash() { throw std::runtime_error("simulated fault"); }

TEST_F(PlaybackThreadTest, BuffersFallBackToTheMainFrameWhenTheThreadHasEnded) {
  CountFrameBuffers();
  FakeBuffers b(3, SOURCE_RENDER);
  playback_test::SetWakeHook(&Crash);
  b.Return(0);
  ASSERT_TRUE(PumpUntil([] { return !PlaybackThreadRunning(); }, 5000));
  playback_test::SetWakeHook(nullptr);
  EXPECT_EQ(Count(CrashLog(), "PlaybackThread: ended by an exception"), 1);
  // The buffer it did not serve stays queued; later ones go to the frame.
  EXPECT_EQ(FinishedBufferCount(), 1);
  b.Return(1);
  b.Return(2);
  EXPECT_EQ(FinishedBufferCount(), 1);
  Pump();
  EXPECT_EQ(gFrameDone, 2);
  // Nobody waits for the ended thread.
  const int64_t start = host::MonotonicMilliseconds();
  EXPECT_EQ(AreUnitsDrained(), 1);
  EXPECT_LT(host::MonotonicMilliseconds() - start, 500);
  // A new start brings a thread back, which serves the queue again.
  ASSERT_EQ(StartPlaybackThread(), 1);
  EXPECT_TRUE(PlaybackThreadRunning());
  EXPECT_TRUE(PumpUntil([] { return FinishedBufferCount() == 0; }, 5000));
  const int before = gFrameDone;
  b.Return(1);
  EXPECT_TRUE(PumpUntil([] { return FinishedBufferCount() == 0; }, 5000));
  Pump();
  EXPECT_EQ(gFrameDone, before);
}

}  // namespace
