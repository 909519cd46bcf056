// The studio devices files: port lines, device blocks, program lookups,
// includes and writing the main file back.
#include <gtest/gtest.h>

#include <cstring>

#include "host/base/tests/TestFiles.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/StudioDevices.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Synth has its block in this main file, while Drums has a port line but no block. Program 7 of
// bank 0 is left out between 6 and 8 because the program lookup test needs a gap there. Other
// tests search this text for exact lines, so changes here reach them too.
const char* kMain =
    "; the studio\r\n"
    "<MIDIPorts>\r\n"
    "\t1 = \"Synth\"\r\n"
    "  3/1-4,10 = \"Drums\"\r\n"
    "</MIDIPorts>\r\n"
    "<DeviceMIDI> \"Synth\"\r\n"
    "<BankMap>\t12\t\t\t;Method 12\r\n"
    "<Group> \"Pianos\"\r\n"
    "\tPiano A\r\n"
    "\tPiano B\r\n"
    "\t0-5 \"Strings\"\r\n"
    "\t0-6 \"Brass\"\r\n"
    "\t0-8 \"Organ\"\r\n"
    "</Group>\r\n"
    "\t176-0-1-176-32-2-192-7 \"Raw\"\r\n"
    "</DeviceMIDI>\r\n";

class StudioDevicesTest : public kestrom::testing::SongTest {
 protected:
  // The program folder is pointed at a fresh temporary folder before the reset, so what a test
  // loads comes from the files it wrote itself. The folder text needs its closing slash, as file
  // names are appended to it.
  void SetUp() override {
    SongTest::SetUp();
    root_ = host::test::MakeTempFolder("studio");
    saved_ = ProgramFolderSpec();
    std::snprintf(ProgramFolderSpec().folder, sizeof ProgramFolderSpec().folder, "%s/", root_.c_str());
    ResetStudioDevices();
  }
  // The folder is put back before the reset, so no later test sees the temporary path or the
  // devices loaded from it.
  void TearDown() override {
    ProgramFolderSpec() = saved_;
    ResetStudioDevices();
    SongTest::TearDown();
  }
  // "Studio Devices" is the main file. Any other name makes a device's own file, found by the
  // device name.
  void Write(const std::string& name, const std::string& text) {
    host::test::WriteWholeFile(root_ + "/Studio Folder/" + name + ".txt", text);
  }
  std::string Read(const std::string& name) { return host::test::ReadWholeFile(root_ + "/Studio Folder/" + name + ".txt"); }
  std::string root_;
  FileSpec saved_{};
};

// Channels count from 1 in the file and from 0 in the calls: "1-4,10" covers channels 0 to 3 and
// 9, which as a mask is 0x000F | 0x0200 = 0x020F.
TEST_F(StudioDevicesTest, PortLines) {
  Write("Studio Devices", kMain);
  LoadStudioDevices();
  uint16_t mask = 0;
  EXPECT_EQ(PortDevice(1, 7, &mask, nullptr), "Synth");
  EXPECT_EQ(mask, 0xFFFF);  // no channel list: every channel
  struct {
    int port, channel;
    const char* device;
  } cases[] = {{3, 0, "Drums"}, {3, 3, "Drums"}, {3, 9, "Drums"}, {3, 4, ""}, {3, 10, ""}, {2, 0, ""}};
  for (auto c : cases) EXPECT_EQ(PortDevice(c.port, c.channel, nullptr, nullptr), c.device) << c.port << "/" << c.channel;
  // Port and channel can also come packed in the first argument, as port << 8 | channel. The
  // second argument then has no effect, here 77.
  EXPECT_EQ(PortDevice(3 << 8 | 9, 77, &mask, nullptr), "Drums");
  EXPECT_EQ(mask, 0x020F);
  EXPECT_EQ(BankMapOf(1, 0), 12);
  // Port 2 has no device, and its bank map reads as 0.
  EXPECT_EQ(BankMapOf(2, 0), 0);
  EXPECT_EQ(ParseChannelList("1-4,10"), 0x020F);
  EXPECT_EQ(ParseChannelList(""), 0xFFFF);
  EXPECT_EQ(ChannelListText(0x020F), "1-4,10");
}

TEST_F(StudioDevicesTest, ContentLines) {
  Write("Studio Devices", kMain);
  LoadStudioDevices();
  std::vector<std::tuple<std::string, int, int, int>> got;
  ReadDeviceBlock("Synth", [&](const StudioProgram& p) {
    got.emplace_back(p.name, p.msb, p.lsb, p.program);
    return true;
  });
  // Lines with just a name are numbered from 0 in bank 0, so Piano B is program 1. The raw line is
  // a run of MIDI bytes: 176-0-1 sets bank MSB 1, 176-32-2 sets LSB 2 and 192-7 selects program 7.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, int, int, int>>{{"Piano A", 0, 0, 0},
                                                                      {"Piano B", 0, 0, 1},
                                                                      {"Strings", 0, 0, 5},
                                                                      {"Brass", 0, 0, 6},
                                                                      {"Organ", 0, 0, 8},
                                                                      {"Raw", 1, 2, 7}}));
}

// The order of these calls matters, since a failed lookup changes the answers of later ones. The
// bank argument is one higher than the bank number in the file: 1 finds the lines that begin with
// "0-".
TEST_F(StudioDevicesTest, ProgramNamesAndTheMissMemory) {
  Write("Studio Devices", kMain);
  LoadStudioDevices();
  EXPECT_EQ(DeviceProgramName(1, 0, 1, 5), "Strings");
  EXPECT_EQ(DeviceProgramName(1, 0, 1, 6), "Brass");
  EXPECT_EQ(DeviceProgramName(1, 0, 1, 7), "");  // the bank lacks 7 ...
  EXPECT_EQ(DeviceProgramName(1, 0, 1, 8), "");  // ... so later requests give none
  // Bank 0 with program -1 asks for the first numbered program line. After it, the same request
  // for program 8 that just gave nothing finds Organ.
  EXPECT_EQ(DeviceProgramName(1, 0, -1 + 1, -1), "Strings");  // the bank's first program line clears that
  EXPECT_EQ(DeviceProgramName(1, 0, 1, 8), "Organ");
  EXPECT_EQ(DeviceProgramName(1, 0, 1, 0), "");  // name-only lines are never found by program
  EXPECT_EQ(DeviceProgramName(2, 0, 1, 5), "");  // no device on port 2
}

TEST_F(StudioDevicesTest, IncludesStopAtTheFourthLevel) {
  Write("Studio Devices", "<MIDIPorts>\r\n\t1 = \"A\"\r\n</MIDIPorts>\r\n");
  Write("A", "<DeviceMIDI> \"A\"\r\n\t0-1 \"a\"\r\n<Use> \"B\"\r\n</DeviceMIDI>\r\n");
  Write("B", "<DeviceMIDI> \"B\"\r\n\t0-2 \"b\"\r\n<Use> \"A\"\r\n<Use> \"Missing\"\r\n</DeviceMIDI>\r\n");
  LoadStudioDevices();
  std::string names;
  ReadDeviceBlock("A", [&](const StudioProgram& p) {
    names += p.name;
    return true;
  });
  // A gives "a" and includes B, which gives "b" and includes A again. The block read first plus
  // four nested includes make five letters, and the fifth block's own include is not followed. The
  // include of a device without a file adds nothing and raises no error here.
  EXPECT_EQ(names, "ababa");
  // Lookups by program follow includes too: program 2 stands only in B.
  EXPECT_EQ(DeviceProgramName(1, 0, 1, 2), "b");
}

// Blank lines (CR LF, a lone CR, tabs) before a content or an include line
// give that line once: the skipped line ends start no lines of their own.
TEST_F(StudioDevicesTest, BlankLinesBeforeALineGiveItOnce) {
  // The "c" comes from B, whose block starts with blank lines as well. Two includes of B in a row
  // give it twice, as repeats are not merged.
  const struct {
    const char* a;
    const char* names;
  } cases[] = {
      {"\t0-1 \"a\"\r\n\r\n\r\n\t0-2 \"b\"\r\n", "ab"},
      {"\r\r\r\r\r\r\t\t0-1 \"a\"\r\n", "a"},
      {"\t0-1 \"a\"\r\n\r\n\r\n<Use> \"B\"\r\n", "ac"},
      {"\r\n\t\r\n\r\r\r\r\r\r\r\r<Use> \"B\"\r\n\r\n<Use> \"B\"\r\n", "cc"},
  };
  for (const auto& c : cases) {
    // Each round rewrites the files, so the state loaded in the round before has to go first.
    ResetStudioDevices();
    Write("Studio Devices", "<MIDIPorts>\r\n\t1 = \"A\"\r\n</MIDIPorts>\r\n");
    Write("A", std::string("<DeviceMIDI> \"A\"\r\n") + c.a + "</DeviceMIDI>\r\n");
    Write("B", "<DeviceMIDI> \"B\"\r\n\r\n\r\n\t0-3 \"c\"\r\n</DeviceMIDI>\r\n");
    LoadStudioDevices();
    std::string names;
    ReadDeviceBlock("A", [&](const StudioProgram& p) {
      names += p.name;
      return true;
    });
    EXPECT_EQ(names, c.names) << c.a;
  }
}

// A device that includes itself again and again: a few includes each give
// all four levels; many stop after the thousandth include of the read.
TEST_F(StudioDevicesTest, ADeviceIncludingItselfOftenStopsAfterAThousandIncludes) {
  // Three includes per block need 3 + 9 + 27 + 81 = 120 includes in all, so the level limit ends
  // the read. Twenty would need 20 + 400 + 8000 by the third level alone, so the count limit ends
  // it: 1000 included blocks plus the first, one program each.
  for (const auto& [uses, programs] : {std::pair{3, 1 + 3 + 9 + 27 + 81}, std::pair{20, 1 + 1000}}) {
    ResetStudioDevices();
    Write("Studio Devices", "<MIDIPorts>\r\n\t1 = \"A\"\r\n</MIDIPorts>\r\n");
    std::string a = "<DeviceMIDI> \"A\"\r\n\t0-1 \"a\"\r\n";
    for (int i = 0; i < uses; ++i) a += "<Use> \"A\"\r\n";
    Write("A", a + "</DeviceMIDI>\r\n");
    LoadStudioDevices();
    int visited = 0;
    ReadDeviceBlock("A", [&](const StudioProgram&) {
      ++visited;
      return true;
    });
    EXPECT_EQ(visited, programs) << uses;
  }
}

// A line that already covers the port and channel keeps its place and gets the new name: channel 3
// finds the "3/1-4,10" line. Port 5 has no line, so one is added just before the end mark, with
// mask 0x0003 written as "1-2".
TEST_F(StudioDevicesTest, WritingPortLines) {
  Write("Studio Devices", kMain);
  LoadStudioDevices();
  ASSERT_TRUE(SetPortDevice(1, 0, 0xFFFF, "Synth 2"));
  ASSERT_TRUE(SetPortDevice(3, 3, 0x020F, "Kit"));
  ASSERT_TRUE(SetPortDevice(5, 0, 0x0003, "Sampler"));
  std::string expected = kMain;
  expected.replace(expected.find("1 = \"Synth\""), 11, "1 = \"Synth 2\"");
  expected.replace(expected.find("3/1-4,10 = \"Drums\""), 18, "3/1-4,10 = \"Kit\"");
  expected.insert(expected.find("</MIDIPorts>"), "\t5/1-2 = \"Sampler\"\r\n");
  // A written file ends in one zero byte. Reading it back and writing it again must not add a
  // second one, which the last comparison checks.
  EXPECT_EQ(Read("Studio Devices"), expected + std::string(1, '\0'));
  // Read back and written again: the same bytes.
  ResetStudioDevices();
  LoadStudioDevices();
  EXPECT_EQ(PortDevice(5, 1, nullptr, nullptr), "Sampler");
  ASSERT_TRUE(WriteTextFile(StudioDevicesFile(), kStudioFolder, kStudioDevicesName, kStudioExtension));
  EXPECT_EQ(Read("Studio Devices"), expected + std::string(1, '\0'));
  EXPECT_TRUE(Alerts().empty());
}

// Without a main file lookups give empty names, and the first change creates the file. If the file
// exists but its port block has no end mark, the change is refused with an alert and the file
// keeps its bytes.
TEST_F(StudioDevicesTest, MissingFileAndMissingEndMark) {
  LoadStudioDevices();
  EXPECT_EQ(PortDevice(1, 0, nullptr, nullptr), "");
  EXPECT_EQ(DeviceProgramName(1, 0, 1, 5), "");
  ASSERT_TRUE(SetPortDevice(2, 0, 0xFFFF, "New"));  // the file is made with its port block
  EXPECT_EQ(Read("Studio Devices"), std::string("<MIDIPorts>\r\n\t2 = \"New\"\r\n</MIDIPorts>\r\n") + '\0');
  ResetStudioDevices();
  Write("Studio Devices", "<MIDIPorts>\r\n\t1 = \"Synth\"\r\n");
  LoadStudioDevices();
  EXPECT_FALSE(SetPortDevice(2, 0, 0xFFFF, "New"));
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Parser Format Error|Missing blockend mark:|</MIDIPorts>][OK]"});
  EXPECT_EQ(Read("Studio Devices"), "<MIDIPorts>\r\n\t1 = \"Synth\"\r\n");
}

// 33 characters are one too many, both for a port's device and for a group. The files compare
// equal without a closing zero byte, which shows that they were not written at all.
TEST_F(StudioDevicesTest, NamesLongerThanAValueAreRefused) {
  const std::string main = "<MIDIPorts>\r\n\t1 = \"G\"\r\n</MIDIPorts>\r\n";
  const std::string device = "<DeviceMIDI> \"G\"\r\n<Group> \"Zero\"\r\n\t0-0 \"A\"\r\n</Group>\r\n</DeviceMIDI>\r\n";
  Write("Studio Devices", main);
  Write("G", device);
  LoadStudioDevices();
  const std::string tooLong(33, 'x');
  const std::vector<std::string> alert{"[1][Parser|Variable Name too long][OK]"};
  EXPECT_FALSE(SetPortDevice(2, 0, 0xFFFF, tooLong.c_str()));
  EXPECT_EQ(Alerts(), alert);
  EXPECT_EQ(DeviceGroupName(1, 0, 1, tooLong.c_str()), "");
  EXPECT_EQ(Alerts(), alert);
  EXPECT_EQ(Read("Studio Devices"), main);
  EXPECT_EQ(Read("G"), device);
  // A null name only reads, and the group still has its old name after the refused change.
  EXPECT_EQ(DeviceGroupName(1, 0, 1, nullptr), "Zero");
  // 32 characters fit and read back whole.
  const std::string longest(32, 'y');
  ASSERT_TRUE(SetPortDevice(2, 0, 0xFFFF, longest.c_str()));
  EXPECT_EQ(PortDevice(2, 0, nullptr, nullptr), longest);
  EXPECT_TRUE(Alerts().empty());
}

// With a null name the call reads the group around the first program line of a bank; with a text
// it sets that name. Bank 2 stands for the "1-" lines, so the line of C exists but has no group
// yet, while bank 3 has no line at all.
TEST_F(StudioDevicesTest, GroupNames) {
  Write("Studio Devices", "<MIDIPorts>\r\n\t1 = \"G\"\r\n</MIDIPorts>\r\n");
  const std::string device =
      "<DeviceMIDI> \"G\"\r\n"
      "  <Group> \"Bank Zero\"\r\n"
      "\t0-0 \"A\"\r\n"
      "\t0-1 \"B\"\r\n"
      "  </Group>\r\n"
      "\t1-0 \"C\"\r\n"
      "</DeviceMIDI>\r\n";
  Write("G", device);
  LoadStudioDevices();
  EXPECT_EQ(DeviceGroupName(1, 0, 1, nullptr), "Bank Zero");
  EXPECT_EQ(DeviceGroupName(1, 0, 2, nullptr), "");
  EXPECT_EQ(DeviceGroupName(1, 0, 3, nullptr), "");  // no program line of that bank
  // A new group for bank value 2, and the first one renamed in place.
  EXPECT_EQ(DeviceGroupName(1, 0, 2, "Second"), "Second");
  EXPECT_EQ(DeviceGroupName(1, 0, 1, "Renamed"), "Renamed");
  // Renaming keeps the line's own indent of two spaces. The new group is wrapped around C's line,
  // with a tab before its start mark and none before its end mark.
  EXPECT_EQ(Read("G"), std::string("<DeviceMIDI> \"G\"\r\n"
                                   "  <Group> \"Renamed\"\r\n"
                                   "\t0-0 \"A\"\r\n"
                                   "\t0-1 \"B\"\r\n"
                                   "  </Group>\r\n"
                                   "\t<Group> \"Second\"\r\n"
                                   "\t1-0 \"C\"\r\n"
                                   "</Group>\r\n"
                                   "</DeviceMIDI>\r\n") +
                           '\0');
  EXPECT_EQ(DeviceGroupName(1, 0, 2, nullptr), "Second");
  // The inserted group marks must not disturb the lookup of the program inside them.
  EXPECT_EQ(DeviceProgramName(1, 0, 2, 0), "C");
}

// SetBankMapOf changes the value in memory, and WriteBankMap then puts it into the file. The
// remark after the semicolon is rewritten along with the number, so the two stay in step.
TEST_F(StudioDevicesTest, BankMapLines) {
  Write("Studio Devices", kMain);
  LoadStudioDevices();
  SetBankMapOf(1, 14);
  ASSERT_TRUE(WriteBankMap(1, 0));
  std::string expected = kMain;
  const std::string old = "<BankMap>\t12\t\t\t;Method 12";
  expected.replace(expected.find(old), old.size(), "<BankMap>\t14\t\t\t;Yamaha CS2x (XG)");
  EXPECT_EQ(Read("Studio Devices"), expected + std::string(1, '\0'));
  ResetStudioDevices();
  LoadStudioDevices();
  EXPECT_EQ(BankMapOf(1, 0), 14);
}

// Port 2 starts without a device. EnsurePortDevice gives it one named after the port number and
// writes the instrument's names, together with the port's bank map, to a new device file.
TEST_F(StudioDevicesTest, InstrumentNamesGoToTheDeviceFile) {
  StructLock();
  ASSERT_NE(NewEnvObject(18, 72), nullptr);
  StructUnlock();
  ASSERT_TRUE(InitNamedInstrument(72));
  GetEnvObject(72)[EnvField::Port] = 2;
  SetBankMapOf(2, 15);
  ASSERT_TRUE(EnsurePortDevice(72));
  // The port got a device, and the device a new file with the names.
  EXPECT_EQ(PortDevice(2, 5, nullptr, nullptr), "Port 02");
  std::string file = Read("Port 02");
  // Searching backwards from position 0 can match only at the start, so this checks how the file
  // begins and leaves the rest open.
  EXPECT_EQ(file.rfind("<DeviceMIDI> \"Port 02\"\r\n<BankMap>\t15\t\t\t;Alesis\r\n\t0 0 \t\" Grand Piano\"\r\n", 0), 0u)
      << file;
  EXPECT_EQ(DeviceProgramName(2, 0, 1, 127), " Gun Shot");
  // Written again with a changed name: the line is replaced, not added.
  std::memcpy(GetEnvObject(72) + NameField::Names, "Mine\0", 5);
  ASSERT_TRUE(WriteInstrumentNames(72));
  file = Read("Port 02");
  EXPECT_NE(file.find("\t0 0 \t\"Mine\"\r\n"), std::string::npos);
  EXPECT_EQ(file.find("Grand Piano"), std::string::npos);
  EXPECT_EQ(DeviceProgramName(2, 0, 1, 0), "Mine");
}

}  // namespace
