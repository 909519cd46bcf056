/*
 * Tests recording through the wave input API against the null device, which delivers silence at
 * the pace of real time. The fixture opens a stereo 16-bit device at 44100 Hz whose callbacks go
 * to a recorder; a test then makes buffers, queues them, starts the device and looks at the
 * returned headers, the recorded events and the position. Timing checks use either a tolerance in
 * milliseconds or frame bounds computed from the measured start and stop calls.
 */
#include <gtest/gtest.h>

#include "host/mm/WaveIn.h"
#include "host/mm/tests/MmTestSupport.h"

using mmtest::Event;
using mmtest::Recorder;

namespace {

class WaveInNull : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("HOST_AUDIO", "null");
    format = mmtest::Pcm(2, 44100, 16);
    ASSERT_EQ(waveInOpen(&device, 0, &format, rec.Function<HWAVEIN>(), rec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    ASSERT_TRUE(rec.WaitFor(WIM_OPEN, 1));
  }
  void TearDown() override {
    // Null when the open in SetUp failed, since TearDown runs even then, or when the test closed
    // the device itself.
    if (!device) return;
    // The reset has to come first: a header still in the queue can't be unprepared and the device
    // refuses to close, both with WAVERR_STILLPLAYING. Tests may therefore end with buffers
    // queued.
    waveInReset(device);
    for (auto& h : headers) waveInUnprepareHeader(device, &h, sizeof h);
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  }
  // The nonzero fill tells bytes the device wrote as silence from bytes it left alone. Call this
  // only while no buffer is queued, because it replaces the storage that queued headers and their
  // lpData point to.
  void MakeBuffers(size_t n, size_t frames, BYTE fill = 0x55) {
    data.assign(n, std::vector<BYTE>(frames * format.nBlockAlign, fill));
    headers.assign(n, WAVEHDR{});
    for (size_t i = 0; i < n; ++i) {
      headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
      headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
      ASSERT_EQ(waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
  }
  void AddAll() {
    for (auto& h : headers) ASSERT_EQ(waveInAddBuffer(device, &h, sizeof h), MMSYSERR_NOERROR);
  }
  // Position in frames, not bytes, so it compares directly with a byte count divided by
  // nBlockAlign.
  DWORD Position() {
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    EXPECT_EQ(waveInGetPosition(device, &t, sizeof t), MMSYSERR_NOERROR);
    return t.u.sample;
  }

  mmtest::ScopedEnv env;
  Recorder rec;
  WAVEFORMATEX format{};
  HWAVEIN device = nullptr;
  std::vector<std::vector<BYTE>> data;
  std::vector<WAVEHDR> headers;
};

TEST(WaveInDevices, NullInputIsListed) {
  mmtest::ScopedEnv env;
  env.Set("HOST_AUDIO", "null");
  ASSERT_EQ(waveInGetNumDevs(), 1u);
  WAVEINCAPS caps{};
  ASSERT_EQ(waveInGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Null Input");
  EXPECT_EQ(waveInGetDevCaps(3, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  // A handle value that no open returned; the calls must report it as invalid. The message sent
  // here gets MMSYSERR_NOTSUPPORTED on an open device, so the handle is checked before the
  // message.
  HWAVEIN bad = reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(0x10));
  EXPECT_EQ(waveInStart(bad), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInClose(bad), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInMessage(bad, 0x4037, 65536, 0), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveInNull, FullBuffersComeBackInRealTimeWithSilence) {
  MakeBuffers(3, 4410);  // 100 ms each
  AddAll();
  EXPECT_EQ(headers[0].dwFlags & (WHDR_INQUEUE | WHDR_DONE), static_cast<DWORD>(WHDR_INQUEUE));
  int64_t start = host::MonotonicMilliseconds();
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WIM_DATA, 3));
  std::vector<Event> done = rec.Of(WIM_DATA);
  // 4410 frames at 44100 Hz take 100 ms, so the third buffer is due 300 ms after the start.
  // Buffers handed back at once, or late one after the other, would miss the 15 ms tolerance.
  EXPECT_NEAR(static_cast<double>(done[2].ms - start), 300.0, 15.0);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(done[i].param1, reinterpret_cast<DWORD_PTR>(&headers[i]));
    EXPECT_EQ(done[i].flags & (WHDR_INQUEUE | WHDR_DONE), static_cast<DWORD>(WHDR_DONE));
    EXPECT_EQ(headers[i].dwBytesRecorded, headers[i].dwBufferLength);
    EXPECT_EQ(std::count(data[i].begin(), data[i].end(), 0), static_cast<long>(data[i].size()));
  }
}

TEST_F(WaveInNull, HeaderErrorsAndClosingWithBuffersQueued) {
  MakeBuffers(1, 100);
  WAVEHDR unprepared{};
  unprepared.lpData = headers[0].lpData;
  unprepared.dwBufferLength = 40;
  EXPECT_EQ(waveInAddBuffer(device, &unprepared, sizeof unprepared), WAVERR_UNPREPARED);
  // The device is not started in this test, so the buffer stays queued and the refusals below do
  // not depend on timing.
  AddAll();
  EXPECT_EQ(waveInAddBuffer(device, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInUnprepareHeader(device, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInClose(device), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInMessage(device, 0x4037, 65536, 0), MMSYSERR_NOTSUPPORTED);
}

TEST_F(WaveInNull, StopReturnsThePartlyFilledBufferAndKeepsTheEmptyOnes) {
  MakeBuffers(3, 44100);  // 1 s each
  AddAll();
  const mmtest::Span start = mmtest::Around([&] { return waveInStart(device); });
  ASSERT_EQ(start.result, MMSYSERR_NOERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const mmtest::Span stop = mmtest::Around([&] { return waveInStop(device); });
  ASSERT_EQ(stop.result, MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WIM_DATA, 1));
  // The frames of the time from the start to the stop (about 120 ms).
  const int64_t frames = headers[0].dwBytesRecorded / format.nBlockAlign;
  // About 120 ms gives some 5292 frames. The cap of 44100 is what the first buffer can hold,
  // however long the sleep really took.
  EXPECT_GE(frames, std::min<int64_t>(mmtest::FewestFrames(start, stop, 44100), 44100));
  EXPECT_LE(frames, std::min<int64_t>(mmtest::MostFrames(start, stop, 44100), 44100));
  EXPECT_EQ(std::count(data[0].begin(), data[0].begin() + headers[0].dwBytesRecorded, 0),
            static_cast<long>(headers[0].dwBytesRecorded));
  EXPECT_EQ(data[0][headers[0].dwBytesRecorded], 0x55);  // nothing past what was recorded
  EXPECT_TRUE(headers[1].dwFlags & WHDR_INQUEUE);
  // Leaves time for an empty buffer to come back by mistake before the count is taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rec.Count(WIM_DATA), 1u);
  DWORD stopped = Position();
  EXPECT_GE(static_cast<int64_t>(stopped), frames);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A stop freezes the position where it is; only the reset test expects it to go back to 0.
  EXPECT_EQ(Position(), stopped);
}

TEST_F(WaveInNull, ResetReturnsEveryBufferAndZeroesThePosition) {
  MakeBuffers(3, 44100);
  AddAll();
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GT(Position(), 0u);
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WIM_DATA, 3));
  std::vector<Event> done = rec.Of(WIM_DATA);
  // The buffers come back in the order they were queued. The first carries about 50 ms of sound;
  // the others were not reached yet and return with 0 bytes recorded.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(done[i].param1, reinterpret_cast<DWORD_PTR>(&headers[i]));
  EXPECT_GT(headers[0].dwBytesRecorded, 0u);
  EXPECT_EQ(headers[1].dwBytesRecorded, 0u);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  EXPECT_TRUE(rec.WaitFor(WIM_CLOSE, 1, 0));
  // Keeps TearDown from using the closed handle again.
  device = nullptr;
}

TEST_F(WaveInNull, FramesWithNoBufferQueuedAreLostButCounted) {
  MakeBuffers(1, 2205);  // 50 ms
  const mmtest::Span start = mmtest::Around([&] { return waveInStart(device); });
  ASSERT_EQ(start.result, MMSYSERR_NOERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int64_t added = host::MonotonicMilliseconds();
  AddAll();
  ASSERT_TRUE(rec.WaitFor(WIM_DATA, 1));
  // The buffer holds the 50 ms after it was given, not the 100 ms before.
  EXPECT_NEAR(static_cast<double>(rec.Of(WIM_DATA)[0].ms - added), 50.0, 12.0);
  // The position counts every frame since the start (about 150 ms).
  DWORD position = 0;
  // The read is timed as well, so the upper bound includes frames that pass while the position is
  // being fetched. Expected are roughly 4410 lost frames plus the 2205 in the buffer.
  const mmtest::Span read = mmtest::Around([&] {
    position = Position();
    return MMSYSERR_NOERROR;
  });
  EXPECT_GE(position, mmtest::FewestFrames(start, read, 44100));
  EXPECT_LE(position, mmtest::MostFrames(start, read, 44100));
}

}  // namespace
