/*
 * Drives the wave-out, wave-in and MIDI exports of the library against a host audio device picked
 * through environment variables. The fixture initialises the library, opens a device into a play
 * unit and prepares a set of buffers on it; played buffers come back through an installed callback
 * or as messages to the unit's window, and the tests check their order, timing and contents.
 * Callback, sync flags and block align are state of the whole library, not of a unit, so a test
 * that changes them affects later ones unless it or the fixture puts them back.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "Vexio35/DriverState.h"
#include "Vexio35/tests/VexTestSupport.h"

using vextest::UnitBuffers;

namespace {

// The library remembers the device-state word for the rest of the run.
DWORD gStateWord = 0;

class WaveFrame : public ::testing::Test {
 protected:
  // The audio device is chosen before the library is initialised. The callback is cleared because
  // one left by an earlier test would take the buffers that this test expects as messages.
  void SetUp() override {
    env.Set("HOST_AUDIO", "null");
    DLLinit();
    DLLwaveOutSetCallback(nullptr);
    unit = vextest::PlayUnit{};
    unit.pu_Window = window.hwnd;
    unit.pu_State = 256;
  }
  // The order matters: the shared pointer is cleared before the buffers it names are destroyed,
  // and the buffers go before the close, which fails with WAVERR_STILLPLAYING while one is still
  // queued. A test that closes the device itself must set pu_Handle to null, or it is closed
  // twice.
  void TearDown() override {
    vextest::CurrentBuffers() = nullptr;
    DLLwaveOutSetCallback(nullptr);
    buffers.reset();
    if (unit.pu_Handle) {
      EXPECT_EQ(DLLwaveOutClose(&unit, unit.pu_Handle, nullptr), MMSYSERR_NOERROR);
    }
    window.Pump();
  }
  // The handle must be in the unit before the buffers are built, as they are prepared through it.
  // Sizes are given in frames: 441 frames of 16-bit stereo make 441 * 4 = 1764 bytes per buffer.
  void Open(const WAVEFORMATEX& f, size_t count, size_t frames) {
    ASSERT_EQ(DLLwaveOutOpen(&unit, &unit.pu_Handle, 0, &f, nullptr, 0, 0), MMSYSERR_NOERROR);
    buffers = std::make_unique<UnitBuffers>(&unit, count, frames * f.nBlockAlign);
    ASSERT_EQ(buffers->PrepareAll(), MMSYSERR_NOERROR);
  }
  // Call this after Open, since before it there is no buffer set to point to. The pointer is set
  // first so that a callback arriving at once finds its buffers.
  void UseCallback() {
    vextest::CurrentBuffers() = buffers.get();
    DLLwaveOutSetCallback(vextest::BufferDone);
  }

  vextest::ScopedEnv env;
  vextest::HostWindow window;
  vextest::PlayUnit unit{};
  // Holds a pointer to the unit, so it is declared after it and destroyed before it.
  std::unique_ptr<UnitBuffers> buffers;
};

TEST_F(WaveFrame, ConstantExportsAndInitialisation) {
  // A repeated call, since SetUp has already initialised the library; it must give 0 as well.
  EXPECT_EQ(DLLinit(), 0);
  EXPECT_EQ(DLLGetMidiData(), 0);
  EXPECT_EQ(DLLInitMidiThruLine(), 0);
  EXPECT_EQ(DLLCloseMidiThruLine(), 0);
  EXPECT_EQ(DLLMidiInFreeData(), 0);
  EXPECT_EQ(DLLSendMidiThruEvent(), -1);
  EXPECT_EQ(vexio::State().timerResolution, 1u);
  EXPECT_EQ(vexio::State().inputCount, midiInGetNumDevs());
  EXPECT_EQ(DLLwaveOutSetCallback(nullptr), 0);
}

TEST_F(WaveFrame, AnInstalledCallbackTakesTheBuffersElseTheyArePosted) {
  Open(vextest::Pcm(2, 44100, 16), 2, 441);
  UseCallback();
  ASSERT_EQ(buffers->WriteAll(), MMSYSERR_NOERROR);
  ASSERT_TRUE(buffers->WaitReturned(2));
  EXPECT_EQ(buffers->ReturnedHeaders()[0], &buffers->Header(0));
  // Allows time for a stray message to arrive before its absence is checked.
  window.PumpFor(20);
  EXPECT_TRUE(window.Of(VEX_MSG_WAVE_OUT_DONE).empty());

  DLLwaveOutSetCallback(nullptr);
  ASSERT_EQ(DLLwaveOutWrite(&unit, unit.pu_Handle, &buffers->Header(0), sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_TRUE(window.PumpUntil([&] { return !window.Of(VEX_MSG_WAVE_OUT_DONE).empty(); }));
  vextest::Posted p = window.Of(VEX_MSG_WAVE_OUT_DONE)[0];
  EXPECT_EQ(p.wParam, reinterpret_cast<WPARAM>(unit.pu_Handle));
  EXPECT_EQ(p.lParam, reinterpret_cast<LPARAM>(&buffers->Header(0)));
  // Still the two returns from before: the third went to the window and not to the callback as
  // well.
  EXPECT_EQ(buffers->ReturnedHeaders().size(), 2u);
}

TEST_F(WaveFrame, TheSyncUnitsBuffersCarryTheirReturnTime) {
  unit.pu_SyncUnit = 1;
  Open(vextest::Pcm(2, 44100, 16), 1, 2205);
  UseCallback();
  DWORD before = timeGetTime();
  ASSERT_EQ(buffers->WriteAll(), MMSYSERR_NOERROR);
  ASSERT_TRUE(buffers->WaitReturned(1));
  DWORD after = timeGetTime();
  // For a sync unit the library puts the return time, on the timeGetTime clock, in this field of
  // the header.
  DWORD stamp = buffers->Header(0).dwBytesRecorded;
  // 2205 frames at 44100 Hz last 50 ms; the bound leaves 5 ms for timer granularity.
  EXPECT_GE(stamp, before + 45);
  EXPECT_LE(stamp, after);
}

TEST_F(WaveFrame, FourBuffersOf8192FramesPlayInRealTime) {
  Open(vextest::Pcm(2, 44100, 16), 4, 8192);
  UseCallback();
  // Set before the first write, so that returned buffers are queued again and four headers can
  // give eight returns.
  buffers->refill = true;
  int64_t start = host::MonotonicMilliseconds();
  ASSERT_EQ(buffers->WriteAll(), MMSYSERR_NOERROR);
  ASSERT_TRUE(buffers->WaitReturned(8));
  const double expected = 8 * 8192 * 1000.0 / 44100;  // 1486 ms
  EXPECT_NEAR(static_cast<double>(buffers->ReturnTimes()[7] - start), expected, expected * 0.05);
  std::vector<LPWAVEHDR> order = buffers->ReturnedHeaders();
  // The second round repeats the first: returns 0 to 7 are headers 0, 1, 2, 3, 0, 1, 2, 3.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(order[i], &buffers->Header(i % 4)) << i;
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  ASSERT_EQ(DLLwaveOutGetPosition(&unit, unit.pu_Handle, &t, sizeof t), MMSYSERR_NOERROR);
  // A lower bound, because refilled buffers go on playing while the position is read.
  EXPECT_GE(t.u.sample, 8u * 8192);
}

TEST_F(WaveFrame, ResetReturnsEveryBufferAndStopsTheSyncTimeBase) {
  Open(vextest::Pcm(2, 44100, 16), 4, 8192);
  UseCallback();
  // Paused first, so that no buffer can finish by playing and all four are left for the reset to
  // return.
  ASSERT_EQ(DLLwaveOutPause(&unit, unit.pu_Handle), MMSYSERR_NOERROR);
  ASSERT_EQ(buffers->WriteAll(), MMSYSERR_NOERROR);
  vexio::SetFlags(VEX_SYNC_RUNNING | VEX_SYNC_SUSPENDED | VEX_SYNC_SEND_CLOCK);
  ASSERT_EQ(DLLwaveOutReset(&unit, unit.pu_Handle), MMSYSERR_NOERROR);
  EXPECT_FALSE(vexio::Has(VEX_SYNC_RUNNING | VEX_SYNC_SUSPENDED));
  EXPECT_TRUE(vexio::Has(VEX_SYNC_SEND_CLOCK));
  // The reset leaves this flag set, so it is cleared by hand to keep it out of later tests.
  vexio::ClearFlags(VEX_SYNC_SEND_CLOCK);
  ASSERT_TRUE(buffers->WaitReturned(4, 1000));
  std::vector<LPWAVEHDR> order = buffers->ReturnedHeaders();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(order[i], &buffers->Header(i)) << i;
}

TEST_F(WaveFrame, ThePlatformsErrorsPassThrough) {
  WAVEFORMATEX bad = vextest::Pcm(2, 44100, 16);
  bad.wFormatTag = 0x55;
  HWAVEOUT h = nullptr;
  EXPECT_EQ(DLLwaveOutOpen(&unit, &h, 0, &bad, nullptr, 0, 0), WAVERR_BADFORMAT);
  // One second of sound, long enough to be still playing during the checks that follow.
  Open(vextest::Pcm(2, 44100, 16), 1, 44100);
  ASSERT_EQ(buffers->WriteAll(), MMSYSERR_NOERROR);
  EXPECT_EQ(DLLwaveOutWrite(&unit, unit.pu_Handle, &buffers->Header(0), sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(DLLwaveOutUnprepareHeader(&unit, unit.pu_Handle, &buffers->Header(0), sizeof(WAVEHDR)),
            WAVERR_STILLPLAYING);
  gStateWord = 0;
  // The refused close still leaves the closing bit set and the word's address remembered, which
  // the second close below relies on.
  EXPECT_EQ(DLLwaveOutClose(&unit, unit.pu_Handle, &gStateWord), WAVERR_STILLPLAYING);
  EXPECT_EQ(gStateWord, VEX_STATE_WAVE_OUT_CLOSING);  // set before the system call
  HWAVEOUT stale = reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x90000004));
  EXPECT_EQ(DLLwaveOutPause(&unit, stale), MMSYSERR_INVALHANDLE);
  buffers.reset();
  // The close notification clears the bit of the word remembered before.
  EXPECT_EQ(DLLwaveOutClose(&unit, unit.pu_Handle, nullptr), MMSYSERR_NOERROR);
  EXPECT_EQ(gStateWord, 0u);
  unit.pu_Handle = nullptr;
}

TEST_F(WaveFrame, RestartGivesTheSystemsResult) {
  // Mended: the restart no longer reports 1 whatever the device said.
  HWAVEOUT stale = reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x90000004));
  EXPECT_EQ(DLLwaveOutRestart(&unit, stale), MMSYSERR_INVALHANDLE);
  Open(vextest::Pcm(2, 44100, 16), 1, 441);
  ASSERT_EQ(DLLwaveOutPause(&unit, unit.pu_Handle), MMSYSERR_NOERROR);
  EXPECT_EQ(DLLwaveOutRestart(&unit, unit.pu_Handle), MMSYSERR_NOERROR);
}

TEST_F(WaveFrame, TheBlockAlignIsThatOfTheLastOpenedDevice) {
  Open(vextest::Pcm(2, 44100, 16), 1, 16);
  // Two channels of 2 bytes give 4; the mono device opened next replaces this with 2, although the
  // first stays open.
  EXPECT_EQ(vexio::State().blockAlign, 4);
  vextest::PlayUnit second{};
  WAVEFORMATEX mono = vextest::Pcm(1, 22050, 16);
  ASSERT_EQ(DLLwaveOutOpen(&second, &second.pu_Handle, 0, &mono, nullptr, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(vexio::State().blockAlign, 2);
  EXPECT_EQ(DLLwaveOutClose(&second, second.pu_Handle, nullptr), MMSYSERR_NOERROR);
}

TEST_F(WaveFrame, WaveInBuffersArePostedToTheRecordUnitsWindow) {
  vextest::RecordUnit ru{};
  ru.ru_Window = window.hwnd;
  WAVEFORMATEX f = vextest::Pcm(1, 8000, 16);
  ASSERT_EQ(DLLwaveInOpen(&ru, &ru.ru_Handle, 0, &f, window.hwnd, 0, 0x20c), MMSYSERR_NOERROR);
  std::vector<char> data(160);
  WAVEHDR h{};
  h.lpData = data.data();
  // 160 bytes are 80 mono 16-bit frames, or 10 ms at 8000 Hz.
  h.dwBufferLength = 160;
  ASSERT_EQ(DLLwaveInPrepareHeader(&ru, ru.ru_Handle, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveInAddBuffer(&ru, ru.ru_Handle, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveInStart(&ru, ru.ru_Handle, 0), MMSYSERR_NOERROR);
  ASSERT_TRUE(window.PumpUntil([&] { return !window.Of(VEX_MSG_WAVE_IN_DATA).empty(); }));
  vextest::Posted p = window.Of(VEX_MSG_WAVE_IN_DATA)[0];
  EXPECT_EQ(p.wParam, reinterpret_cast<WPARAM>(ru.ru_Handle));
  EXPECT_EQ(p.lParam, reinterpret_cast<LPARAM>(&h));
  EXPECT_EQ(h.dwBytesRecorded, 160u);
  vexio::SetFlags(VEX_SYNC_RUNNING | VEX_SYNC_RECORD_STARTED | VEX_SYNC_SUSPENDED);
  ASSERT_EQ(DLLwaveInStop(&ru, ru.ru_Handle), MMSYSERR_NOERROR);
  EXPECT_FALSE(vexio::Has(VEX_SYNC_RUNNING | VEX_SYNC_RECORD_STARTED | VEX_SYNC_SUSPENDED));
  // The header and its data are locals, so they are released from the device and the device closed
  // before the test returns.
  ASSERT_EQ(DLLwaveInReset(&ru, ru.ru_Handle), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveInUnprepareHeader(&ru, ru.ru_Handle, &h, sizeof h), MMSYSERR_NOERROR);
  gStateWord = 0;
  ASSERT_EQ(DLLwaveInClose(&ru, ru.ru_Handle, &gStateWord), MMSYSERR_NOERROR);
  EXPECT_EQ(gStateWord, 0u);  // set for the close, cleared by its notification
}

TEST_F(WaveFrame, APlayedSequenceComesOutInTheWavFileBitForBit) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexio-played.wav";
  // Removes an older result, so that the comparison can't pass on a leftover file.
  std::remove(path.c_str());
  // Replaces the null device chosen in SetUp, so it must come before Open.
  env.Set("HOST_AUDIO", "file").Set("HOST_AUDIO_OUT", path).Set("HOST_AUDIO_CLOCK", "fast");
  Open(vextest::Pcm(2, 44100, 16), 4, 1000);
  UseCallback();
  std::vector<BYTE> expected;
  int next = 0;
  std::mutex m;
  buffers->fill = [&](std::vector<BYTE>& data) {
    std::lock_guard<std::mutex> lock(m);
    // The pattern differs between neighbouring buffers and between 512-byte blocks, so swapped or
    // shifted data shows. Byte 600 of buffer 1 is 13 + 1800 + 1 = 1814, stored as 22.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(next * 13 + i * 3 + (i >> 9));
    // Keeps the first ten fills, 40000 bytes; how many more the refill adds depends on timing, so
    // they are not compared.
    if (next < 10) expected.insert(expected.end(), data.begin(), data.end());
    ++next;
  };
  buffers->refill = true;
  ASSERT_EQ(DLLwaveOutPause(&unit, unit.pu_Handle), MMSYSERR_NOERROR);  // preload, then start
  ASSERT_EQ(buffers->WriteAll(), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveOutRestart(&unit, unit.pu_Handle), MMSYSERR_NOERROR);
  ASSERT_TRUE(buffers->WaitReturned(10));
  buffers->refill = false;
  // Let the last writes of the refill come back, then close.
  size_t written;
  {
    std::lock_guard<std::mutex> lock(m);
    written = static_cast<size_t>(next);
  }
  ASSERT_TRUE(buffers->WaitReturned(written));
  // Also drops the fill function, which refers to locals of this test, before they go out of
  // scope.
  buffers.reset();
  ASSERT_EQ(DLLwaveOutClose(&unit, unit.pu_Handle, nullptr), MMSYSERR_NOERROR);
  unit.pu_Handle = nullptr;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<BYTE> image(1 << 20);
  image.resize(std::fread(image.data(), 1, image.size(), f));
  std::fclose(f);
  // 44 bytes of WAV header come before the samples. The size is checked first because the
  // comparison below would otherwise read past the end of a short file.
  ASSERT_GE(image.size(), 44u + expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.begin() + 44));
}

}  // namespace
