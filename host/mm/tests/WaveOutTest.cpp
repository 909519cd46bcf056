/*
 * Checks the waveOut functions against a null audio device that consumes frames at the pace of the
 * sample rate. Fixture tests open the device with a recording callback, queue prepared headers and
 * compare the recorded WOM_DONE events, the header flags and the reported position with values
 * worked out from frame counts. Callbacks arrive on a thread other than the test's, so data shared
 * with them is atomic or guarded by a mutex. The plain tests cover capabilities, format checks,
 * bad handles, error texts and delivery by window messages. Timings are compared with a tolerance,
 * because the clock is real.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "host/mm/WaveOut.h"
#include "host/mm/tests/MmTestSupport.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

using mmtest::Event;
using mmtest::Recorder;

namespace {

// A device on the null back end with a recording callback and some buffers.
class WaveOutNull : public ::testing::Test {
 protected:
  void SetUp() override {
    // The back end is chosen through the environment, so this has to come before the open.
    env.Set("HOST_AUDIO", "null");
    format = mmtest::Pcm(2, 44100, 16);
    ASSERT_EQ(waveOutOpen(&device, 0, &format, rec.Function<HWAVEOUT>(), rec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    // The open event comes through the callback too, so it is awaited here and the test body
    // starts with it already recorded.
    ASSERT_TRUE(rec.WaitFor(WOM_OPEN, 1));
  }
  void TearDown() override {
    // A test that closes the device itself sets the handle to null, which skips all of this.
    if (device) {
      // The order matters: the reset takes the headers out of the queue, and while one is queued
      // both unprepare and close answer WAVERR_STILLPLAYING.
      waveOutReset(device);
      // The result is ignored because a test may have unprepared some headers already.
      for (auto& h : headers) waveOutUnprepareHeader(device, &h, sizeof h);
      EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
  }

  // n prepared headers of `frames` frames each.
  void MakeBuffers(size_t n, size_t frames) {
    // The headers point into these vectors and the device is given the headers' addresses, so
    // neither container may be resized while a header is queued. 441 frames of 4 bytes make a
    // buffer of 1764 bytes, or 10 ms.
    data.assign(n, std::vector<BYTE>(frames * format.nBlockAlign));
    headers.assign(n, WAVEHDR{});
    for (size_t i = 0; i < n; ++i) {
      headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
      headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
      ASSERT_EQ(waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
  }

  // The value is read through u.sample for whichever type was asked. That works for TIME_BYTES as
  // well, because the members of u share the same storage.
  DWORD Position(UINT type = TIME_SAMPLES) {
    MMTIME t{};
    t.wType = type;
    EXPECT_EQ(waveOutGetPosition(device, &t, sizeof t), MMSYSERR_NOERROR);
    return t.u.sample;
  }

  mmtest::ScopedEnv env;
  Recorder rec;
  WAVEFORMATEX format{};
  HWAVEOUT device = nullptr;
  std::vector<std::vector<BYTE>> data;
  std::vector<WAVEHDR> headers;
};

TEST(WaveOutDevices, NullDeviceIsListedWithItsCapabilities) {
  mmtest::ScopedEnv env;
  env.Set("HOST_AUDIO", "null");
  ASSERT_EQ(waveOutGetNumDevs(), 1u);
  WAVEOUTCAPS caps{};
  ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Null Output");
  EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_4S16);
  EXPECT_EQ(waveOutGetDevCaps(1, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutGetDevCaps(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
  // A short record gets the part that fits.
  WAVEOUTCAPS part{};
  // The two 16-bit ids and the 32-bit driver version fill the first 8 bytes, so the copy ends just
  // before szPname and the zeroed name stays empty.
  ASSERT_EQ(waveOutGetDevCaps(0, &part, 8), MMSYSERR_NOERROR);
  EXPECT_EQ(part.szPname[0], 0);
}

TEST(WaveOutDevices, FormatsAreCheckedWithThePlatformsCodes) {
  mmtest::ScopedEnv env;
  env.Set("HOST_AUDIO", "null");
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    MMRESULT expected;
  };
  // Takes the format by value, so each case changes its own copy and cd and flt stay valid for the
  // next one.
  auto with = [](WAVEFORMATEX f, std::function<void(WAVEFORMATEX&)> change) {
    change(f);
    return f;
  };
  const WAVEFORMATEX cd = mmtest::Pcm(2, 44100, 16);
  WAVEFORMATEX flt = mmtest::Pcm(2, 48000, 32);
  flt.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  const Case cases[] = {
      {"16-bit stereo", cd, MMSYSERR_NOERROR},
      {"24-bit mono", mmtest::Pcm(1, 96000, 24), MMSYSERR_NOERROR},
      {"float", flt, MMSYSERR_NOERROR},
      {"compressed tag", with(cd, [](auto& f) { f.wFormatTag = 2; }), WAVERR_BADFORMAT},
      {"12 bits", with(cd, [](auto& f) { f.wBitsPerSample = 12; }), WAVERR_BADFORMAT},
      {"block align", with(cd, [](auto& f) { f.nBlockAlign = 3; }), WAVERR_BADFORMAT},
      {"no channels", with(cd, [](auto& f) { f.nChannels = 0; }), WAVERR_BADFORMAT},
      {"rate 0", with(cd, [](auto& f) { f.nSamplesPerSec = 0; }), WAVERR_BADFORMAT},
      {"16-bit float", with(flt, [](auto& f) {
         f.wBitsPerSample = 16;
         // Kept consistent with two 16-bit channels, so that the sample size is what makes this
         // float format wrong.
         f.nBlockAlign = 4;
       }),
       WAVERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    // A query opens nothing and therefore needs no place for a handle. The real open below must
    // give the same verdict.
    EXPECT_EQ(waveOutOpen(nullptr, 0, &c.format, 0, 0, WAVE_FORMAT_QUERY), c.expected) << c.what;
    HWAVEOUT h = nullptr;
    MMRESULT r = waveOutOpen(&h, 0, &c.format, 0, 0, CALLBACK_NULL);
    EXPECT_EQ(r, c.expected) << c.what;
    if (r == MMSYSERR_NOERROR) {
      EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    } else {
      // A refused open must leave the caller's handle as it was.
      EXPECT_EQ(h, nullptr);
    }
  }
  EXPECT_EQ(waveOutOpen(nullptr, 0, nullptr, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_INVALPARAM);
  HWAVEOUT h = nullptr;
  // There is one device, with id 0, and the format is a valid one, so the id alone causes the
  // error.
  EXPECT_EQ(waveOutOpen(&h, 7, &cd, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutOpen(&h, 0, &cd, 0, 0, 0x00070000), MMSYSERR_INVALFLAG);
}

TEST(WaveOutDevices, InvalidHandlesAreRefused) {
  // A value that no open returned. The header and the time record below are well formed, so the
  // handle is the one thing to object to.
  HWAVEOUT bad = reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x12345678));
  WAVEHDR h{};
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  EXPECT_EQ(waveOutClose(bad), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutPrepareHeader(bad, &h, sizeof h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutUnprepareHeader(bad, &h, sizeof h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutWrite(bad, &h, sizeof h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutPause(bad), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutRestart(bad), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutReset(bad), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutGetPosition(bad, &t, sizeof t), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);
}

TEST(WaveOutDevices, ErrorTextsComeFromTheErrorTextFunction) {
  char text[MAXERRORLENGTH];
  ASSERT_EQ(waveOutGetErrorText(WAVERR_STILLPLAYING, text, sizeof text), MMSYSERR_NOERROR);
  EXPECT_GT(std::strlen(text), 10u);
  std::string still = text;
  ASSERT_EQ(waveOutGetErrorText(MMSYSERR_INVALHANDLE, text, sizeof text), MMSYSERR_NOERROR);
  // Two codes must give two different texts, not one general message.
  EXPECT_NE(still, text);
  char small[8];
  ASSERT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, small, sizeof small), MMSYSERR_NOERROR);
  // A text that does not fit is cut rather than refused: 7 characters and the terminator fill the
  // 8 bytes.
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_EQ(waveOutGetErrorText(200, text, sizeof text), MMSYSERR_BADERRNUM);
}

TEST_F(WaveOutNull, HeaderFlagsFollowTheQueue) {
  // Each buffer lasts 10 ms, and the calls up to the wait below count on the first one still being
  // queued.
  MakeBuffers(2, 441);
  WAVEHDR& h = headers[0];
  EXPECT_EQ(h.dwFlags, static_cast<DWORD>(WHDR_PREPARED));
  EXPECT_EQ(waveOutPrepareHeader(device, &h, sizeof h), MMSYSERR_NOERROR);  // twice is fine
  // With 64-bit pointers a whole header takes more than 32 bytes, so this size is too short to be
  // one.
  EXPECT_EQ(waveOutPrepareHeader(device, &h, 32), MMSYSERR_INVALPARAM);
  // Set by hand, so that the check after the write shows the flag being cleared and not merely
  // absent.
  h.dwFlags |= WHDR_DONE;
  ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_INQUEUE));  // done cleared at once
  EXPECT_EQ(waveOutWrite(device, &h, sizeof h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(device, &h, sizeof h), WAVERR_STILLPLAYING);
  // The refused close leaves the device open, and the rest of the test goes on using it.
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
  // Shares the sample memory of a prepared header: being prepared is a property of the header, not
  // of the data.
  WAVEHDR unprepared{};
  unprepared.lpData = h.lpData;
  unprepared.dwBufferLength = 4;
  EXPECT_EQ(waveOutWrite(device, &unprepared, sizeof unprepared), WAVERR_UNPREPARED);

  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 1));
  Event e = rec.Of(WOM_DONE)[0];
  EXPECT_EQ(e.param1, reinterpret_cast<DWORD_PTR>(&h));
  // In the callback the header was already done and out of the queue.
  EXPECT_EQ(e.flags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
  // The callback runs on a thread other than the one that wrote the buffer.
  EXPECT_NE(e.thread, std::this_thread::get_id());
  EXPECT_EQ(waveOutUnprepareHeader(device, &h, sizeof h), MMSYSERR_NOERROR);
  // Comparing the whole field also shows that WHDR_PREPARED is gone, which is why the write below
  // is refused.
  EXPECT_EQ(h.dwFlags, static_cast<DWORD>(WHDR_DONE));  // unprepare keeps done
  EXPECT_EQ(waveOutWrite(device, &h, sizeof h), WAVERR_UNPREPARED);
}

TEST_F(WaveOutNull, FourBuffersOf8192FramesPlayInRealTimeAndInOrder) {
  MakeBuffers(4, 8192);
  int64_t start = host::MonotonicMilliseconds();
  for (auto& h : headers) ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 4));
  std::vector<Event> done = rec.Of(WOM_DONE);
  // 32768 frames at 44100 a second. The 5 percent allowed below is about 37 ms either way.
  const double expected = 4 * 8192 * 1000.0 / 44100;  // 743 ms
  EXPECT_NEAR(static_cast<double>(done[3].ms - start), expected, expected * 0.05);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(done[i].param1, reinterpret_cast<DWORD_PTR>(&headers[i])) << i;
    // Each buffer comes back after its own frames were consumed.
    EXPECT_GE(static_cast<double>(done[i].ms - start), (i + 1) * 8192 * 1000.0 / 44100 - 2) << i;
  }
  EXPECT_EQ(Position(), 4u * 8192);
  // A frame is 4 bytes here, so the same position is 131072 in bytes.
  EXPECT_EQ(Position(TIME_BYTES), 4u * 8192 * 4);
  MMTIME ms{};
  ms.wType = TIME_MS;
  ASSERT_EQ(waveOutGetPosition(device, &ms, sizeof ms), MMSYSERR_NOERROR);
  // Integer division drops the fraction: 32768000 / 44100 gives 743.
  EXPECT_EQ(ms.u.ms, static_cast<DWORD>(4 * 8192 * 1000 / 44100));
  MMTIME smpte{};
  smpte.wType = TIME_SMPTE;
  ASSERT_EQ(waveOutGetPosition(device, &smpte, sizeof smpte), MMSYSERR_NOERROR);
  // A time format the device does not offer is answered in another one, and wType is changed to
  // say which. A caller has to look at wType before reading the union.
  EXPECT_EQ(smpte.wType, static_cast<UINT>(TIME_BYTES));
}

TEST_F(WaveOutNull, PositionIsMonotonicAndCanBeAskedInsideTheCallback) {
  MakeBuffers(3, 2205);  // 50 ms each
  std::vector<DWORD> inCallback;
  std::mutex m;
  rec.onEvent = [&](const Event& e) {
    if (e.message != WOM_DONE) return;
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    // Asks the device from within its own callback, which would hang if the device held a lock
    // there that this call needs.
    waveOutGetPosition(device, &t, sizeof t);
    // The vector is filled on the callback's thread and read on the test's.
    std::lock_guard<std::mutex> lock(m);
    inCallback.push_back(t.u.sample);
  };
  for (auto& h : headers) ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
  DWORD last = 0;
  // At most 30 rounds of 7 ms, at least 210 ms in all, which spans the 150 ms of sound; the loop
  // ends early once the three buffers are back.
  for (int i = 0; i < 30 && rec.Count(WOM_DONE) < 3; ++i) {
    DWORD p = Position();
    EXPECT_GE(p, last);
    EXPECT_LE(p, 3u * 2205);
    last = p;
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 3));
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(inCallback.size(), 3u);
  // When a buffer is reported done its frames already count, so the three positions are at least
  // 2205, 4410 and 6615.
  for (size_t i = 0; i < 3; ++i) EXPECT_GE(inCallback[i], (i + 1) * 2205) << i;
}

TEST_F(WaveOutNull, PauseBeforeTheFirstWriteQueuesWithoutPlaying) {
  MakeBuffers(2, 2205);
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  for (auto& h : headers) ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
  // Far longer than the 100 ms both buffers need, so a device that ignored the pause would have
  // returned them by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(rec.Count(WOM_DONE), 0u);
  EXPECT_EQ(Position(), 0u);
  int64_t start = host::MonotonicMilliseconds();
  ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 2));
  // Two buffers of 50 ms, timed from the restart: the time spent paused must not count as played.
  EXPECT_NEAR(static_cast<double>(rec.Of(WOM_DONE)[1].ms - start), 100.0, 10.0);
}

TEST_F(WaveOutNull, PauseWhilePlayingHoldsThePosition) {
  // 1 s, so that the pause after 60 ms comes well within it even when a
  // loaded machine lets the test sleep long.
  MakeBuffers(1, 44100);
  const mmtest::Span write = mmtest::Around([&] { return waveOutWrite(device, &headers[0], sizeof(WAVEHDR)); });
  ASSERT_EQ(write.result, MMSYSERR_NOERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const mmtest::Span pause = mmtest::Around([&] { return waveOutPause(device); });
  ASSERT_EQ(pause.result, MMSYSERR_NOERROR);
  // Held at what was played from the write to the pause.
  DWORD held = Position();
  EXPECT_GT(held, 0u);
  EXPECT_LT(held, 44100u);
  // The 60 ms sleep alone is worth 2646 frames, but a sleep may last longer. The limits are
  // therefore worked out from the measured write and pause calls, not from that figure.
  EXPECT_GE(held, mmtest::FewestFrames(write, pause, 44100));
  EXPECT_LE(held, mmtest::MostFrames(write, pause, 44100));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Position(), held);
  EXPECT_EQ(rec.Count(WOM_DONE), 0u);
  ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 1));
  // Playing went on from the held position to the end of the buffer, with no frame skipped or
  // counted twice.
  EXPECT_EQ(Position(), 44100u);
}

TEST_F(WaveOutNull, ResetReturnsEveryQueuedHeaderInOrderAndZeroesThePosition) {
  MakeBuffers(4, 4410);
  for (auto& h : headers) ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
  // Each buffer lasts 100 ms, so at 30 ms the first one is partly played and all four are still
  // queued.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  // Checked before waiting for any callback: the flags must be right by the time the reset
  // returns.
  for (auto& h : headers) EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
  EXPECT_EQ(Position(), 0u);
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 4));
  std::vector<Event> done = rec.Of(WOM_DONE);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(done[i].param1, reinterpret_cast<DWORD_PTR>(&headers[i])) << i;
  // Unprepare and close work right after the reset.
  for (auto& h : headers) EXPECT_EQ(waveOutUnprepareHeader(device, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  EXPECT_TRUE(rec.WaitFor(WOM_CLOSE, 1, 0));
  // Keeps TearDown from using the closed handle.
  device = nullptr;
}

TEST_F(WaveOutNull, ResetFromAnotherThreadWhileACallbackRuns) {
  MakeBuffers(3, 441);
  std::atomic<bool> release{false};
  std::atomic<bool> inside{false};
  rec.onEvent = [&](const Event& e) {
    // Only the callback for the first header blocks; the others pass straight through.
    if (e.message != WOM_DONE || e.param1 != reinterpret_cast<DWORD_PTR>(&headers[0])) return;
    inside = true;
    // Limited to 400 waits of 5 ms, about 2 s, so that a failed test ends instead of hanging.
    for (int i = 0; i < 400 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  for (auto& h : headers) ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
  for (int i = 0; i < 400 && !inside; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(inside);
  // The callback is still blocked: the reset must not wait for it.
  std::thread other([&] { EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR); });
  other.join();
  EXPECT_FALSE(release);
  // The last header has left the queue although release is still unset.
  EXPECT_EQ(headers[2].dwFlags & WHDR_INQUEUE, 0u);
  release = true;
  // The three events must come in the order of the writes, with the blocked one first and the two
  // that the reset returned after it.
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 3));
  std::vector<Event> done = rec.Of(WOM_DONE);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(done[i].param1, reinterpret_cast<DWORD_PTR>(&headers[i])) << i;
}

TEST_F(WaveOutNull, ALengthLoweredAfterPrepareIsHonoured) {
  MakeBuffers(1, 8820);
  // 8820 bytes are 2205 frames. The length that counts is the one at the time of the write, not
  // the one seen by prepare.
  headers[0].dwBufferLength = 2205 * 4;  // 50 ms of the 200 ms buffer
  int64_t start = host::MonotonicMilliseconds();
  ASSERT_EQ(waveOutWrite(device, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 1));
  EXPECT_NEAR(static_cast<double>(rec.Of(WOM_DONE)[0].ms - start), 50.0, 10.0);
  EXPECT_EQ(Position(), 2205u);
}

TEST_F(WaveOutNull, AnUnderrunStopsTheClockUntilTheNextWrite) {
  MakeBuffers(2, 2205);
  ASSERT_EQ(waveOutWrite(device, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // With nothing queued the position stays at the end of the last buffer, although 100 ms have
  // gone by.
  EXPECT_EQ(Position(), 2205u);
  int64_t start = host::MonotonicMilliseconds();
  ASSERT_EQ(waveOutWrite(device, &headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 2));
  // The second buffer takes its full 50 ms from its own write, so the idle gap is not deducted
  // from it.
  EXPECT_NEAR(static_cast<double>(rec.Of(WOM_DONE)[1].ms - start), 50.0, 10.0);
}

TEST_F(WaveOutNull, ACallbackMayWriteAgain) {
  MakeBuffers(2, 441);
  std::atomic<int> writes{0};
  rec.onEvent = [&](const Event& e) {
    if (e.message == WOM_DONE && writes < 6) {
      ++writes;
      // The header is still prepared and no longer queued at this point, so it can be written
      // again without another prepare.
      waveOutWrite(device, reinterpret_cast<WAVEHDR*>(e.param1), sizeof(WAVEHDR));
    }
  };
  for (auto& h : headers) ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
  // Two writes from the test and six from the callback make eight buffers, 3528 frames in all.
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 8));
  EXPECT_EQ(Position(), 8u * 441);
}

// Window callbacks post the messages with the handle and the header.
std::vector<MSG>* gPosted = nullptr;
// A window procedure has no parameter for a test's own data, so the messages are collected through
// the global pointer. While that is null nothing is recorded.
LRESULT CALLBACK Collect(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // MM_WOM_CLOSE lies between the two limits, so the range takes in all three messages.
  if (msg >= MM_WOM_OPEN && msg <= MM_WOM_DONE && gPosted) gPosted->push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(WaveOutWindow, MessagesArePostedToTheWindow) {
  mmtest::ScopedEnv env;
  env.Set("HOST_AUDIO", "null");
  WNDCLASS wc{};
  wc.lpfnWndProc = Collect;
  wc.lpszClassName = "WaveOutTestWindow";
  RegisterClass(&wc);
  HWND wnd = CreateWindowEx(0, "WaveOutTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(wnd, nullptr);
  std::vector<MSG> posted;
  gPosted = &posted;
  WAVEFORMATEX f = mmtest::Pcm(1, 8000, 8);
  HWAVEOUT h = nullptr;
  ASSERT_EQ(waveOutOpen(&h, 0, &f, reinterpret_cast<DWORD_PTR>(wnd), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  std::vector<char> buf(80, 0x7F);
  WAVEHDR hdr{};
  hdr.lpData = buf.data();
  // One byte is one frame in this format, so 80 bytes last 10 ms at 8000 frames a second.
  hdr.dwBufferLength = 80;
  ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  // Posted messages reach the window procedure only when this thread dispatches them. The loop
  // gives up after 500 rounds of 2 ms or more without reporting it; the size check at the end of
  // the test does that.
  auto pumpUntil = [&](size_t n) {
    for (int i = 0; i < 500 && posted.size() < n; ++i) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  // Waits for the open and the done message, since unpreparing a header that is still queued would
  // be refused.
  pumpUntil(2);
  ASSERT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // The window has to outlive the close, because the last message is dispatched to it.
  pumpUntil(3);
  // The vector is local to this test, so the global must not go on pointing to it.
  gPosted = nullptr;
  DestroyWindow(wnd);
  // Has to stop the test on a mismatch, because the lines below index the vector.
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(MM_WOM_OPEN));
  EXPECT_EQ(posted[1].message, static_cast<UINT>(MM_WOM_DONE));
  EXPECT_EQ(posted[1].wParam, reinterpret_cast<WPARAM>(h));
  EXPECT_EQ(posted[1].lParam, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(posted[2].message, static_cast<UINT>(MM_WOM_CLOSE));
}

}  // namespace
