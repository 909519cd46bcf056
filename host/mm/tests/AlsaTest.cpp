/*
 * Runs the wave and MIDI functions against ALSA, first on a PCM that needs no hardware, then on a
 * real card and a sequencer port if the machine has them. PlayBuffers takes an output through its
 * whole life and hands back the done events, which one test counts and another times. The fixture
 * swaps in its own list of PCM names and withdraws it afterwards, while the card test passes null
 * to work without such a list. Tests that lack their device skip instead of failing.
 */
#include <gtest/gtest.h>

#include "host/mm/Midi.h"
#include "host/mm/MidiPorts.h"
#include "host/mm/MmDevices.h"
#include "host/mm/WaveIn.h"
#include "host/mm/WaveOut.h"
#include "host/mm/tests/MmTestSupport.h"

using mmtest::Event;
using mmtest::Recorder;

namespace {

// Plays `count` buffers of `frames` frames and returns the done events.
std::vector<Event> PlayBuffers(UINT device, size_t count, size_t frames, int64_t* startMs) {
  // Declared first so that it outlives the headers and data; the device reaches it through the raw
  // pointer given as instance.
  Recorder rec;
  WAVEFORMATEX f = mmtest::Pcm(2, 44100, 16);
  HWAVEOUT h = nullptr;
  EXPECT_EQ(waveOutOpen(&h, device, &f, rec.Function<HWAVEOUT>(), rec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  // The EXPECT above does not leave the function. The empty result makes the caller's count check
  // fail, and *startMs stays unset.
  if (!h) return {};
  // A frame is 2 channels of 16 bits, so 4 bytes: 2048 frames take 8192 bytes. Neither vector may
  // be resized later, because the queue keeps pointers into both.
  std::vector<std::vector<BYTE>> data(count, std::vector<BYTE>(frames * 4));
  std::vector<WAVEHDR> headers(count);
  *startMs = host::MonotonicMilliseconds();
  for (size_t i = 0; i < count; ++i) {
    headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
    headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
    EXPECT_EQ(waveOutPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // A time-out must not end the function here, as the headers would be destroyed while still
  // queued; the reset and close below have to run.
  EXPECT_TRUE(rec.WaitFor(WOM_DONE, count, 10000));
  std::vector<Event> done = rec.Of(WOM_DONE);
  for (size_t i = 0; i < done.size() && i < count; ++i)
    EXPECT_EQ(done[i].param1, reinterpret_cast<DWORD_PTR>(&headers[i])) << i;
  // Empties the queue if the wait timed out; waveOutClose answers WAVERR_STILLPLAYING while a
  // header is queued.
  EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  for (auto& hd : headers) EXPECT_EQ(waveOutUnprepareHeader(h, &hd, sizeof hd), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  return done;
}

// The ALSA code on alsa-lib's own "null" device, which needs no sound card.
class AlsaPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("HOST_AUDIO", "alsa");
    std::vector<std::string> names{"null"};
    host::test::SetAlsaPcmDevices(&names);
    WAVEFORMATEX f = mmtest::Pcm(2, 44100, 16);
    // A skip in SetUp keeps the test body from running, but TearDown still runs and withdraws the
    // list.
    if (waveOutOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR)
      GTEST_SKIP() << "alsa-lib's null device cannot be opened here";
  }
  void TearDown() override { host::test::SetAlsaPcmDevices(nullptr); }
  mmtest::ScopedEnv env;
};

TEST_F(AlsaPlugin, BuffersPlayAndComeBackInOrder) {
  ASSERT_EQ(waveOutGetNumDevs(), 1u);
  WAVEOUTCAPS caps{};
  ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "null");
  int64_t start;
  // The start time is ignored here; only the count matters, besides the order that PlayBuffers
  // checks itself.
  EXPECT_EQ(PlayBuffers(0, 4, 2048, &start).size(), 4u);
}

TEST_F(AlsaPlugin, RecordingFillsTheBuffers) {
  Recorder rec;
  WAVEFORMATEX f = mmtest::Pcm(1, 48000, 16);
  HWAVEIN h = nullptr;
  ASSERT_EQ(waveInOpen(&h, 0, &f, rec.Function<HWAVEIN>(), rec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  // 960 mono frames of 2 bytes, which is 20 ms at 48000 Hz.
  std::vector<std::vector<BYTE>> data(2, std::vector<BYTE>(960 * 2, 0x11));
  std::vector<WAVEHDR> headers(2);
  for (size_t i = 0; i < 2; ++i) {
    headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
    headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
    ASSERT_EQ(waveInPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
  EXPECT_TRUE(rec.WaitFor(WIM_DATA, 2));
  // Buffers come back in the order given, so a full second one means that the first was returned
  // before it.
  EXPECT_EQ(headers[1].dwBytesRecorded, headers[1].dwBufferLength);
  ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  for (auto& hd : headers) waveInUnprepareHeader(h, &hd, sizeof hd);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST_F(AlsaPlugin, AMissingDeviceIsReported) {
  std::vector<std::string> names{"no-such-alsa-device"};
  // Replaces the fixture's list. Index 0 is therefore a listed device, and it is the open that
  // fails, not the device number.
  host::test::SetAlsaPcmDevices(&names);
  WAVEFORMATEX f = mmtest::Pcm(2, 44100, 16);
  HWAVEOUT h = nullptr;
  EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
}

// On a machine with the snd-dummy or snd-aloop module: the real-time test
// against its card.
TEST(AlsaCard, DummyOrLoopbackCardPlaysInRealTime) {
  mmtest::ScopedEnv env;
  env.Set("HOST_AUDIO", "alsa");
  host::test::SetAlsaPcmDevices(nullptr);
  UINT found = UINT(-1);
  for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
    WAVEOUTCAPS caps{};
    if (waveOutGetDevCaps(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    std::string name = caps.szPname;
    // The loop does not stop at a match, so the last suitable card is used.
    if (name.find("Dummy") != std::string::npos || name.find("Loopback") != std::string::npos) found = i;
  }
  if (found == UINT(-1)) GTEST_SKIP() << "no snd-dummy or snd-aloop sound card on this machine";
  int64_t start;
  std::vector<Event> done = PlayBuffers(found, 4, 8192, &start);
  ASSERT_EQ(done.size(), 4u);
  // 32768 frames at 44100 Hz last about 743 ms. The tolerance below is 5 percent plus 40 ms, about
  // 77 ms, so finishing much too early fails just as finishing late does.
  const double expected = 4 * 8192 * 1000.0 / 44100;
  EXPECT_NEAR(static_cast<double>(done[3].ms - start), expected, expected * 0.05 + 40);
}

// On a machine with the ALSA sequencer: a message through "Midi Through".
TEST(AlsaSequencer, MessagesPassThroughMidiThrough) {
  if (!host::mm::AlsaSequencerExists()) GTEST_SKIP() << "no ALSA sequencer on this machine";
  mmtest::ScopedEnv env;
  env.Set("HOST_MIDI", "alsa");
  auto find = [](UINT count, auto caps) {
    for (UINT i = 0; i < count; ++i)
      if (caps(i).find("Midi Through") != std::string::npos) return i;
    // The cast gives both returns the same type, which the deduced return type of the lambda
    // requires.
    return UINT(-1);
  };
  UINT out = find(midiOutGetNumDevs(), [](UINT i) {
    MIDIOUTCAPS c{};
    midiOutGetDevCaps(i, &c, sizeof c);
    return std::string(c.szPname);
  });
  UINT in = find(midiInGetNumDevs(), [](UINT i) {
    MIDIINCAPS c{};
    midiInGetDevCaps(i, &c, sizeof c);
    return std::string(c.szPname);
  });
  if (out == UINT(-1) || in == UINT(-1)) GTEST_SKIP() << "the sequencer has no Midi Through port";
  Recorder rec;
  HMIDIIN hin = nullptr;
  HMIDIOUT hout = nullptr;
  ASSERT_EQ(midiInOpen(&hin, in, rec.Function<HMIDIIN>(), rec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutOpen(&hout, out, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInStart(hin), MMSYSERR_NOERROR);
  // The status is the low byte: 90 is note on for channel 1, 3C the note (60) and 40 the velocity
  // (64).
  ASSERT_EQ(midiOutShortMsg(hout, 0x403C90), MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(MIM_DATA, 1, 2000));
  EXPECT_EQ(rec.Of(MIM_DATA)[0].param1, 0x403C90u);
  EXPECT_EQ(midiOutClose(hout), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInClose(hin), MMSYSERR_NOERROR);
}

}  // namespace
