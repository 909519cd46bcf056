/*
 * Checks the MIDI back end that logs outgoing messages as text, one line each with the time, the
 * port and the bytes in hex. Two ports write to the same log, which is read back after both are
 * closed and compared line by line. A second test covers a log path that cannot be created.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/mm/Midi.h"
#include "host/mm/Timer.h"
#include "host/mm/tests/MmTestSupport.h"

namespace {

// A file that cannot be opened gives an empty list, which the caller's line count then reports.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(MidiFileDevice, WritesEveryMessageWithItsPortAndTime) {
  mmtest::ScopedEnv env;
  const std::string log = mmtest::TempFolder("midifile") + "/out.txt";
  env.Set("HOST_MIDI", "file").Set("HOST_MIDI_OUT", log);
  ASSERT_EQ(midiOutGetNumDevs(), 4u);
  EXPECT_EQ(midiInGetNumDevs(), 0u);
  MIDIOUTCAPS caps{};
  ASSERT_EQ(midiOutGetDevCaps(1, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "MIDI File 2");

  HMIDIOUT a = nullptr, b = nullptr;
  ASSERT_EQ(midiOutOpen(&a, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutOpen(&b, 3, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // Read before the first message and again after the last, so each logged time must lie between
  // the two, ends included.
  const DWORD before = timeGetTime();
  ASSERT_EQ(midiOutShortMsg(a, 0x00643C90), MMSYSERR_NOERROR);
  // C1 takes one data byte, so the line holds C1 05 and not the upper zero bytes; F8 below takes
  // none.
  ASSERT_EQ(midiOutShortMsg(b, 0x000005C1), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutShortMsg(b, 0x000000F8), MMSYSERR_NOERROR);
  char sysex[] = {char(0xF0), 0x7E, 0x7F, 0x09, 0x01, char(0xF7)};
  MIDIHDR h{};
  h.lpData = sysex;
  h.dwBufferLength = sizeof sysex;
  ASSERT_EQ(midiOutPrepareHeader(a, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutLongMsg(a, &h, sizeof h), MMSYSERR_NOERROR);
  const DWORD after = timeGetTime();
  EXPECT_EQ(midiOutClose(a), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(b), MMSYSERR_NOERROR);

  std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> expected = {"0 90 3C 64", "3 C1 05", "3 F8", "0 F0 7E 7F 09 01 F7"};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream s(lines[i]);
    uint32_t ms = 0;
    s >> ms;
    std::string rest;
    // Reading the number stops at the blank after it, so the rest begins with that blank.
    std::getline(s, rest);
    EXPECT_EQ(rest, " " + expected[i]) << lines[i];
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
  }
}

TEST(MidiFileDevice, AnUnwritableLogRefusesTheOpen) {
  mmtest::ScopedEnv env;
  env.Set("HOST_MIDI", "file").Set("HOST_MIDI_OUT", "/nonexistent-folder/x/out.txt");
  HMIDIOUT a = nullptr;
  EXPECT_NE(midiOutOpen(&a, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(a, nullptr);
  HMIDIIN in = nullptr;
  EXPECT_EQ(midiInOpen(&in, 0, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
}

}  // namespace
