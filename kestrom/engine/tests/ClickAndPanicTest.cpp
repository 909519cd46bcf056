// The click object and the engine's metronome, the panic's note-off sweep,
// the new song's transport defaults, the mapped-instrument reset and the
// help file list.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/Panic.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/engine/tests/EngineFixture.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/shell/ShellServices.h"

namespace kestrom::testing {
namespace {

class ClickTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CompleteEnvironment();  // what a new song document gets: the click among it
    ResetLog();
  }
  uint8_t* Click() { return SongClickObject(Song()); }
};

TEST_F(ClickTest, ANewSongHasTheClickObjectWithItsDefaults) {
  uint8_t* click = Click();
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click[ClickField::Flags] & 0x09, 0x09);
  struct Case {
    int field;
    uint32_t status;
    int velocity, ticks;
  } const cases[] = {{ClickField::Bar, 0x99, 112, 480},
                     {ClickField::Beat, 0x99, 88, 240},
                     {ClickField::Division, 0x80000099u, 52, 80}};
  for (const Case& c : cases) {
    const ClickNote n = ReadClickNote(click, c.field);
    EXPECT_EQ(n.status, c.status) << c.field;
    EXPECT_EQ(n.note, 37) << c.field;
    EXPECT_EQ(n.velocity, c.velocity) << c.field;
    EXPECT_EQ(n.length, -(c.ticks << 8)) << c.field;
  }
  // A second click object replaces the first at number 12.
  ASSERT_NE(NewEnvObject(kClickType, -1, -1, 0), nullptr);
  EXPECT_NE(Click(), nullptr);
}

TEST_F(ClickTest, TheMetronomePlaysBarAndBeatClicksOnTheClickPort) {
  Song()[EngineSongField::SyncFlags] |= 1;  // no MIDI clock in the log
  const int port = Click()[EnvField::Port];
  // A new song clicks only while recording: playing alone stays silent.
  Play();
  RunFor(1100);
  EXPECT_TRUE(Log().empty());
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
  RunFor(5);
  ReleasePlayTracks(false);
  ResetLog();
  // The click switch: bar, beat, beat, beat, bar at 120 BPM (500 ms a beat).
  ASSERT_EQ(ToggleMetronome(0x200), 0);
  ToggleMetronome(0);
  EXPECT_EQ(ToggleMetronome(0x200), 1);
  Play();
  const int64_t t0 = Now();
  RunFor(2100);
  std::vector<Sent> ons;
  for (const Sent& s : Log())
    if (s.bytes.rfind("99 ", 0) == 0) ons.push_back(s);
  const int p = port - 1;
  ASSERT_EQ(ons.size(), 5u);
  EXPECT_EQ(ons[0], (Sent{t0, p, "99 25 70"}));
  EXPECT_EQ(ons[1], (Sent{t0 + 500, p, "99 25 58"}));
  EXPECT_EQ(ons[3], (Sent{t0 + 1500, p, "99 25 58"}));
  EXPECT_EQ(ons[4], (Sent{t0 + 2000, p, "99 25 70"}));
  // Each click ends after its length: 480 ticks (250 ms) for the bar, 240
  // ticks (125 ms) for a beat.
  bool barOff = false, beatOff = false;
  for (const Sent& s : Log()) {
    barOff = barOff || (s == Sent{t0 + 250, p, "89 25 00"});
    beatOff = beatOff || (s == Sent{t0 + 625, p, "89 25 00"});
  }
  EXPECT_TRUE(barOff);
  EXPECT_TRUE(beatOff);
  // A click switched off is not played; a division click is off by default.
  ClickNote bar = ReadClickNote(Click(), ClickField::Bar);
  bar.status |= 0x80000000u;
  WriteClickNote(Click(), ClickField::Bar, bar);
  ResetLog();
  RunFor(2000);
  for (const Sent& s : Log()) EXPECT_NE(s.bytes, "99 25 70") << s;
}

TEST(NewSongDefaults, TheTransportFieldsOfANewSong) {
  std::vector<uint8_t> block(1000, 0);
  NewSongTransportDefaults(block.data());
  uint8_t* s = block.data();
  EXPECT_EQ(Get32(s + SongField::SongPosition), kBar1);
  EXPECT_EQ(Get32(s + SongField::LeftLocator), kBar1);
  EXPECT_EQ(Get32(s + SongField::RightLocator), 0xD20000);
  EXPECT_EQ(Get32(s + SongField::BaseTempo), 1200000);
  EXPECT_EQ(s[238], 4);
  EXPECT_EQ(s[239], 2);
  EXPECT_EQ(Get32(s + SongField::SongEnd), 0xC4E0000);
  EXPECT_EQ(Get32(s + SongField::TransportPos1), 0xA50000);
  EXPECT_EQ(Get32(s + SongField::TransportPos2), 0xC30000);
  EXPECT_EQ(Get32(s + SongField::FolderOrigin), 0x870000);
  EXPECT_EQ(Get16(s + SongField::RecordFolder), kRootFolder);
  EXPECT_EQ(Get16(s + SongField::RecordTrack), 1);
  EXPECT_EQ(Get16(s + SongField::NewSongWord), 1);
  EXPECT_EQ(Get32(s + SongField::FilePosition), kBar1);
  EXPECT_EQ(s[240], 7);
  EXPECT_EQ(s[241], 1);
  EXPECT_EQ(s[245], 8);
  EXPECT_EQ(s[308] & 0x02, 0x02);
  EXPECT_EQ(s[309], 5);
  EXPECT_EQ(s[306] & 0x10, 0x10);
  EXPECT_EQ(s[322], 1);
  EXPECT_EQ(s[87], 3);
  EXPECT_EQ(s[344], 0x10);
  EXPECT_EQ(Get16(s + 342), 0x80);
}

// The engine on its own timer, so that the sweep's idle waits are answered.
class PanicTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CloseMidiPorts();
    SetEngineClockReader(nullptr);
    InitMidiPorts(true);
  }
};

TEST_F(PanicTest, TheFullPanicSweepsEveryNoteOfEveryChannelInSteps) {
  ArmNoteOffSweep();
  ASSERT_TRUE(NoteOffSweepActive());
  std::vector<std::chrono::steady_clock::time_point> steps;
  int lastNote = NoteOffSweepState().note;
  bool rearmed = false;
  for (int i = 0; i < 20000 && NoteOffSweepActive(); ++i) {
    // A step runs inside the poll that makes it: it began when the poll did.
    const auto poll = std::chrono::steady_clock::now();
    EnginePoll();
    if (NoteOffSweepState().note != lastNote) {
      lastNote = NoteOffSweepState().note;
      steps.push_back(poll);
      if (!rearmed) {
        // A second panic while one runs does not restart it.
        ArmNoteOffSweep();
        EXPECT_EQ(NoteOffSweepState().note, lastNote);
        rearmed = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(NoteOffSweepActive());
  EXPECT_EQ(steps.size(), 64u);
  // Steps begin 9 ticks (of 5 ms) apart: at least 40 ms, as the first of
  // the nine may have begun just before the step.
  for (size_t i = 1; i < steps.size(); ++i)
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(steps[i] - steps[i - 1]).count(), 40) << i;
  CloseMidiPorts();
  std::vector<Sent> log = Log();
  ASSERT_EQ(log.size(), 2u * 16u * 64u * 4u);  // every note-off on all four ports
  // The first step: note 127 on channels 1..16, then note 126.
  char expected[16];
  for (int i = 0; i < 32; ++i) {
    std::snprintf(expected, sizeof expected, "%02X %02X 00", 0x80 | (i % 16), i < 16 ? 127 : 126);
    EXPECT_EQ(log[4 * i].bytes, expected) << i;
  }
  std::snprintf(expected, sizeof expected, "%02X 00 00", 0x8F);
  EXPECT_EQ(log.back().bytes, expected);
}

TEST(ActivityText, EventsAndEmptyRecords) {
  EXPECT_EQ(ActivityEventText(0, "No In"), "No In");
  EXPECT_EQ(ActivityEventText(0x90 | 60 << 8 | 100 << 16, "No Out"), "Note 1 C3 100");
  EXPECT_EQ(ActivityEventText(0xC5 | 12 << 8, "No Out"), "Program 6 12");
  const uint8_t sysex[3] = {0xF0, 0x43, 0x10};
  EXPECT_EQ(SysExActivityText(sysex, 3), "F0 43 10 ");
}

TEST(DrumMap, ResetWritesNotesNamesAndOutputs) {
  std::vector<uint8_t> o(kDrumTable + 128 * kDrumEntrySize + 50, 0);
  Put16(o.data(), static_cast<uint16_t>(o.size()));
  o[EnvField::Type] = kMappedType;
  uint8_t* e90 = o.data() + kDrumTable + 90 * kDrumEntrySize;
  uint8_t* e36 = o.data() + kDrumTable + 36 * kDrumEntrySize;
  // Bit 1 alone touches only entries in use.
  e90[DrumEntry::Flags] = 0x02;
  ASSERT_TRUE(ResetDrumMap(o.data(), 1));
  EXPECT_STREQ(reinterpret_cast<char*>(e90 + DrumEntry::Name), " F#5");
  EXPECT_EQ(e36[DrumEntry::Name], 0);
  // The whole instrument: every entry, every field.
  ASSERT_TRUE(ResetDrumMap(o.data(), -1));
  EXPECT_STREQ(reinterpret_cast<char*>(e36 + DrumEntry::Name), "KICK 1    ");
  EXPECT_EQ(e36[DrumEntry::MappedNote], 36);
  EXPECT_EQ(e36[DrumEntry::Output], 255);
  EXPECT_EQ(GetU16(o.data() + EnvField::Program), 0x0080);
  EXPECT_STREQ(GmDrumName(27), "HIGH Q    ");
  EXPECT_STREQ(GmDrumName(87), "O SURDO   ");
  EXPECT_EQ(GmDrumName(88), nullptr);
  // Only the selected note.
  e36[DrumEntry::MappedNote] = 0;
  e90[DrumEntry::MappedNote] = 0;
  ASSERT_TRUE(ResetDrumMap(o.data(), 2, 90));
  EXPECT_EQ(e90[DrumEntry::MappedNote], 90);
  EXPECT_EQ(e36[DrumEntry::MappedNote], 0);
  // Other objects are left alone.
  o[EnvField::Type] = 20;
  EXPECT_FALSE(ResetDrumMap(o.data(), -1));
}

TEST(HelpFiles, OneEntryPerTitleInTheLanguageFirst) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kestrom-help-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const char* name : {"kestrom 7 German.HLP", "kestrom 7 English.HLP", "Score English.HLP"})
    std::ofstream(dir / name) << "help";
  ResetHelpFiles(dir.string() + "/");
  // German first (language 3), then English.
  PrefsLanguageByte() = 3;
  SetLanguageBase();
  const int count = HelpFileCount();
  const HelpFileEntry* main = GetHelpFile(-1);
  ASSERT_NE(main, nullptr);
  EXPECT_STREQ(main->title, "kestrom 7");
  EXPECT_NE(std::string(main->path).find("kestrom 7 German.HLP"), std::string::npos);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(GetHelpFile(2), nullptr);
  PrefsLanguageByte() = 1;
  SetLanguageBase();
  ResetHelpFiles();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrom::testing
