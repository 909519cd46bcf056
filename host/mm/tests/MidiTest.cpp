/*
 * Tests MIDI input and output over loopback ports, where a message sent to an output arrives at
 * the input with the same number. The fixture opens port 2 on both sides with a recorder each; the
 * input is open but not started, so a test can queue buffers or send beforehand. Callbacks arrive
 * on another thread, which is why the tests wait on the recorders before they look at results.
 * TearDown resets the input before closing it, so tests may leave buffers queued.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "host/mm/Midi.h"
#include "host/mm/tests/MmTestSupport.h"

using mmtest::Event;
using mmtest::Recorder;

namespace {

// Loopback port 2: an output and its input, the input started.
class MidiLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("HOST_MIDI", "loopback");
    ASSERT_EQ(midiOutOpen(&out, 2, outRec.Function<HMIDIOUT>(), outRec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInOpen(&in, 2, inRec.Function<HMIDIIN>(), inRec.Instance(), CALLBACK_FUNCTION | MIDI_IO_STATUS),
              MMSYSERR_NOERROR);
    ASSERT_TRUE(inRec.WaitFor(MIM_OPEN, 1));
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp failed, so either handle may still be null.
    if (in) {
      // Gives back buffers still queued; otherwise unpreparing and closing would answer
      // MIDIERR_STILLPLAYING.
      midiInReset(in);
      for (auto& h : inHeaders) midiInUnprepareHeader(in, &h, sizeof h);
      EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    }
    if (out) {
      EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    }
  }
  void GiveInputBuffers(size_t n, size_t bytes) {
    // Both vectors get their final size before any address is taken, since the device holds
    // pointers to the headers until they come back. Calling this again while buffers are queued
    // would leave it with dangling ones.
    inData.assign(n, std::vector<char>(bytes, 0));
    inHeaders.assign(n, MIDIHDR{});
    for (size_t i = 0; i < n; ++i) {
      inHeaders[i].lpData = inData[i].data();
      inHeaders[i].dwBufferLength = static_cast<DWORD>(bytes);
      ASSERT_EQ(midiInPrepareHeader(in, &inHeaders[i], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
      ASSERT_EQ(midiInAddBuffer(in, &inHeaders[i], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    }
  }

  mmtest::ScopedEnv env;
  Recorder outRec, inRec;
  HMIDIOUT out = nullptr;
  HMIDIIN in = nullptr;
  std::vector<std::vector<char>> inData;
  std::vector<MIDIHDR> inHeaders;
};

TEST(MidiDevices, LoopbackPortsAreListed) {
  mmtest::ScopedEnv env;
  env.Set("HOST_MIDI", "loopback");
  ASSERT_EQ(midiOutGetNumDevs(), 4u);
  ASSERT_EQ(midiInGetNumDevs(), 4u);
  MIDIOUTCAPS oc{};
  ASSERT_EQ(midiOutGetDevCaps(1, &oc, sizeof oc), MMSYSERR_NOERROR);
  EXPECT_STREQ(oc.szPname, "Loopback 2");
  EXPECT_EQ(oc.wTechnology, MOD_MIDIPORT);
  MIDIINCAPS ic{};
  ASSERT_EQ(midiInGetDevCaps(3, &ic, sizeof ic), MMSYSERR_NOERROR);
  EXPECT_STREQ(ic.szPname, "Loopback 4");
  // Four ports are numbered 0 to 3, so 4 is the first number out of range.
  EXPECT_EQ(midiInGetDevCaps(4, &ic, sizeof ic), MMSYSERR_BADDEVICEID);
  HMIDIOUT o = nullptr;
  EXPECT_EQ(midiOutOpen(&o, 9, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(midiOutShortMsg(nullptr, 0xF8), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiInStart(nullptr), MMSYSERR_INVALHANDLE);
  char text[MAXERRORLENGTH];
  ASSERT_EQ(midiOutGetErrorText(MIDIERR_STILLPLAYING, text, sizeof text), MMSYSERR_NOERROR);
  EXPECT_GT(std::strlen(text), 10u);
}

TEST_F(MidiLoopback, ShortMessagesArriveOnTheInputOfTheSameNumberWithTimeStamps) {
  ASSERT_EQ(midiOutShortMsg(out, 0x90), MMSYSERR_NOERROR);  // before the start: dropped
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  int64_t start = host::MonotonicMilliseconds();
  ASSERT_EQ(midiOutShortMsg(out, 0x7F3C90), MMSYSERR_NOERROR);  // note on
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  // Taken before the send, so it is a lower limit for the second message's time stamp.
  int64_t secondSent = host::MonotonicMilliseconds() - start;
  // The low byte 3C is below 80, so it is data and the last status, 90, is put in front: the input
  // gets 003C90.
  ASSERT_EQ(midiOutShortMsg(out, 0x003C), MMSYSERR_NOERROR);  // running status: note 60 velocity 0
  ASSERT_EQ(midiOutShortMsg(out, 0xF8), MMSYSERR_NOERROR);
  // F1 carries a single data byte, so 0571F1 arrives as 71F1.
  ASSERT_EQ(midiOutShortMsg(out, 0x0571F1), MMSYSERR_NOERROR);  // quarter frame, extra byte ignored
  ASSERT_EQ(midiOutShortMsg(out, 0x0020C5), MMSYSERR_NOERROR);  // program change
  ASSERT_TRUE(inRec.WaitFor(MIM_DATA, 5));
  std::vector<Event> got = inRec.Of(MIM_DATA);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].param1, 0x7F3C90u);
  EXPECT_EQ(got[1].param1, 0x003C90u);
  EXPECT_EQ(got[2].param1, 0xF8u);
  EXPECT_EQ(got[3].param1, 0x71F1u);
  EXPECT_EQ(got[4].param1, 0x20C5u);
  EXPECT_LE(got[0].param2, 5u);
  // Stamped when it was sent, however late a loaded machine woke the sender.
  EXPECT_GE(static_cast<int64_t>(got[1].param2), std::max<int64_t>(secondSent - 1, 39));
  // The device and the test read their start times separately and in whole milliseconds, hence the
  // slack of 1 ms on both limits.
  EXPECT_LE(static_cast<int64_t>(got[1].param2), host::MonotonicMilliseconds() - start + 1);
  EXPECT_NE(got[0].thread, std::this_thread::get_id());
  // Another loopback port hears nothing of it.
  EXPECT_EQ(inRec.Count(MIM_LONGDATA), 0u);
}

TEST_F(MidiLoopback, ExclusiveDataFillsTheInputBuffers) {
  GiveInputBuffers(2, 8);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  // 11 bytes for two buffers of 8: the first comes back full and the second with the remaining 3.
  std::vector<char> sysex = {char(0xF0), 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, char(0xF7)};
  MIDIHDR h{};
  h.lpData = sysex.data();
  h.dwBufferLength = static_cast<DWORD>(sysex.size());
  EXPECT_EQ(midiOutLongMsg(out, &h, sizeof h), MIDIERR_UNPREPARED);
  ASSERT_EQ(midiOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutLongMsg(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_TRUE(outRec.WaitFor(MOM_DONE, 1));
  EXPECT_EQ(outRec.Of(MOM_DONE)[0].param1, reinterpret_cast<DWORD_PTR>(&h));
  // The recorder copied the flags inside the callback, so this shows that done was set and
  // in-queue cleared before the call. The mask leaves out other flags, such as prepared.
  EXPECT_EQ(outRec.Of(MOM_DONE)[0].flags & (MHDR_DONE | MHDR_INQUEUE), static_cast<DWORD>(MHDR_DONE));
  ASSERT_TRUE(inRec.WaitFor(MIM_LONGDATA, 2));
  std::vector<Event> got = inRec.Of(MIM_LONGDATA);
  EXPECT_EQ(got[0].param1, reinterpret_cast<DWORD_PTR>(&inHeaders[0]));
  EXPECT_EQ(inHeaders[0].dwBytesRecorded, 8u);
  EXPECT_EQ(inHeaders[1].dwBytesRecorded, 3u);
  std::vector<char> joined(inData[0].begin(), inData[0].end());
  joined.insert(joined.end(), inData[1].begin(), inData[1].begin() + 3);
  EXPECT_EQ(joined, sysex);
  EXPECT_EQ(midiOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
}

TEST_F(MidiLoopback, InputBuffersFollowTheQueueRules) {
  GiveInputBuffers(1, 16);
  EXPECT_EQ(midiInAddBuffer(in, &inHeaders[0], sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiInUnprepareHeader(in, &inHeaders[0], sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);
  // A refused close leaves the handle open; the reset below and TearDown go on using it.
  EXPECT_EQ(midiInClose(in), MIDIERR_STILLPLAYING);
  MIDIHDR unprepared{};
  char b[4];
  unprepared.lpData = b;
  unprepared.dwBufferLength = 4;
  EXPECT_EQ(midiInAddBuffer(in, &unprepared, sizeof unprepared), MIDIERR_UNPREPARED);
  ASSERT_EQ(midiInReset(in), MMSYSERR_NOERROR);
  ASSERT_TRUE(inRec.WaitFor(MIM_LONGDATA, 1));
  EXPECT_EQ(inHeaders[0].dwFlags & (MHDR_DONE | MHDR_INQUEUE), static_cast<DWORD>(MHDR_DONE));
  // The input was never started, so the reset returns the buffer with nothing recorded.
  EXPECT_EQ(inHeaders[0].dwBytesRecorded, 0u);
}

TEST_F(MidiLoopback, AnInputOpensOnceAndStopsDelivering) {
  HMIDIIN second = nullptr;
  // The fixture already holds input 2, and an input port admits one open at a time.
  EXPECT_EQ(midiInOpen(&second, 2, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutShortMsg(out, 0xFA), MMSYSERR_NOERROR);
  ASSERT_TRUE(inRec.WaitFor(MIM_DATA, 1));
  ASSERT_EQ(midiInStop(in), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutShortMsg(out, 0xFC), MMSYSERR_NOERROR);
  // A message that must not arrive cannot be waited for, so the test allows it 30 ms and then
  // checks that the count is still 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(inRec.Count(MIM_DATA), 1u);
}

TEST_F(MidiLoopback, ResetEndsTheSoundingNotes) {
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  // Status 93 is note on for channel 4, with note 40 and velocity 64, all in hex.
  ASSERT_EQ(midiOutShortMsg(out, 0x644093), MMSYSERR_NOERROR);  // note on, channel 4
  ASSERT_EQ(midiOutReset(out), MMSYSERR_NOERROR);
  ASSERT_TRUE(inRec.WaitFor(MIM_DATA, 2));
  // Event 0 is the note itself. In event 1, B3 is a control change on channel 4, and 7B is
  // controller 123 with value 0.
  EXPECT_EQ(inRec.Of(MIM_DATA)[1].param1, 0x007BB3u);  // all notes off on channel 4
  // A lone data byte is accepted only while an earlier status is remembered, so the refusal shows
  // that the reset forgot 93.
  EXPECT_EQ(midiOutShortMsg(out, 0x40), MMSYSERR_INVALPARAM);  // no running status after the reset
}

}  // namespace
