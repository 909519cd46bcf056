// Key commands (the assignment table, lookup order, learning, export and
// import), the preferences block's defaults and upgrades, the page layout
// and the screensets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/DiskFull.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Paths.h"
#include "host/user/Input.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/Scrap.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/PageLayout.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

std::vector<uint8_t> SavedBlock() { return std::vector<uint8_t>(PrefsBlock(), PrefsBlock() + kPrefsSize); }

class KeyCommandsTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    saved_ = SavedBlock();
    // A block of zeros has version 0, which PrefsDefaults treats as new, and no key assigned.
    // Tests that need an older block write the version themselves.
    std::memset(PrefsBlock(), 0, kPrefsSize);
    kestrom::test::RecordAlerts(true);
    // Alerts are answered with their default button at once, so no test waits for a click.
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
    KeyLearn() = KeyLearnState{};
  }
  void TearDown() override {
    std::memcpy(PrefsBlock(), saved_.data(), saved_.size());
    // The bytes are restored but the block is marked as not valid, which undoes the mark that the
    // import tests set.
    PrefsValid() = false;
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
  // Writes the key, modifier and flag bytes of one assignment and leaves its MIDI bytes as they
  // were. The number must be below 5000, since KeyAssignment gives null from there on and the
  // pointer is used unchecked.
  static void Assign(int number, uint8_t key, uint8_t modifiers = 0, uint8_t flags = 0) {
    uint8_t* e = KeyAssignment(number);
    e[KeyByte::Key] = key;
    e[KeyByte::Modifiers] = modifiers;
    e[KeyByte::Flags] = flags;
  }
  std::vector<uint8_t> saved_;
};

TEST_F(KeyCommandsTest, AssignmentsLieInThePreferencesBlock) {
  // An assignment takes 6 bytes, so number 4 starts 24 bytes into the table. The 5000 entries fill
  // 30000 bytes, which puts the end of the table at 13170 + 30000 = 43170.
  EXPECT_EQ(KeyAssignment(0), PrefsBlock() + 13170);
  EXPECT_EQ(KeyAssignment(4), PrefsBlock() + 13170 + 24);
  EXPECT_EQ(KeyAssignment(4999), PrefsBlock() + 13170 + 6 * 4999);
  EXPECT_EQ(KeyAssignment(5000), nullptr);
  // The defaults come from the commands' own keys: Play "0", Stop Enter.
  LoadDefaultKeyCommands();
  EXPECT_EQ(KeyAssignment(4)[KeyByte::Key], '0');
  EXPECT_EQ(KeyAssignment(4)[KeyByte::Flags], 0);
  // Enter is stored as a virtual key code and carries the flag that says so; the '0' of Play is a
  // plain character and has none.
  EXPECT_EQ(KeyAssignment(10)[KeyByte::Key], VK_RETURN);
  EXPECT_EQ(KeyAssignment(10)[KeyByte::Flags], kKeyFlagVirtual);
  EXPECT_EQ(KeyAssignment(11)[KeyByte::Modifiers], kModControl);
}

TEST_F(KeyCommandsTest, TheRangesAreSearchedInTheirOrderAndModifiersMatch) {
  const KeyPress x = KeyPressOf('X', 0, false);
  struct Case {
    int a, b, winner;
  } const cases[] = {
      {752, 27, 752},  // 670..799 before 1..39
      {4, 10, 10},     // within a range the higher number
      {40, 751, 40},   // 40..330 before 670..799 (a window command, a window current)
  };
  for (const Case& c : cases) {
    // The table is emptied for each pair, as an 'X' left from the pair before could win instead.
    std::memset(PrefsBlock() + kPrefsKeys, 0, kPrefsKeysSize);
    Assign(c.a, 'X');
    Assign(c.b, 'X');
    EXPECT_EQ(MatchKeyCommand(x, 0x7049, 3), 1) << c.a << " " << c.b;
    // The call with 3 is checked for its result alone; LastKeyCommand is read after the call with
    // 1.
    MatchKeyCommand(x, 0x7049, 1);
    EXPECT_EQ(LastKeyCommand(), c.winner) << c.a << " " << c.b;
  }
  // Without a window only the global commands are looked at.
  std::memset(PrefsBlock() + kPrefsKeys, 0, kPrefsKeysSize);
  Assign(40, 'Y');
  EXPECT_EQ(MatchKeyCommand(KeyPressOf('Y', 0, false), 0, 3), -2);
  // Modifiers must be equal, unless the entry takes any.
  Assign(17, 'C', kModShift);
  EXPECT_EQ(MatchKeyCommand(KeyPressOf('C', 0, false), 0, 3), -2);
  EXPECT_EQ(MatchKeyCommand(KeyPressOf('C', kModShift, false), 0, 3), 1);
  Assign(17, 'C', kModAny);
  EXPECT_EQ(MatchKeyCommand(KeyPressOf('C', kModShift | kModControl, false), 0, 3), 1);
  // A keypad digit finds a main-keyboard assignment in the second pass.
  Assign(4, '0');
  EXPECT_EQ(MatchKeyCommand(KeyPressOf(VK_NUMPAD0, 0, true), 0, 3), 1);
  // Unassigned entries hold key 0 as well, so an empty key press has to be turned away rather than
  // matched with the first of them.
  EXPECT_EQ(MatchKeyCommand(KeyPress{}, 0, 3), -2);
}

TEST_F(KeyCommandsTest, WithoutASongOnlyTheProgramCommandsRun) {
  ASSERT_EQ(CurrentSong(), nullptr);
  int ran = 0;
  // The commands below are lambdas without captures, which cannot reach the local counter but may
  // name a static pointer. It is set again on each run because the counter lives on the stack.
  static int* gRan;
  gRan = &ran;
  KeyCommand three{3, "Record Toggle", [](int) { ++*gRan; return 0; }, 0};
  KeyCommand program{751, "Key Commands...", [](int) { ++*gRan; return 0; }, 0};
  // Command 3 is held back without a song while 751 goes through; each handler would raise the
  // same counter, so the count shows which one ran.
  RunKeyCommand(three, 1);
  EXPECT_EQ(ran, 0);
  RunKeyCommand(program, 1);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(RunsWithoutSong(785));
  EXPECT_FALSE(RunsWithoutSong(4));
}

TEST_F(KeyCommandsTest, LearningTakesThePressedKeyAndBackspaceClearsIt) {
  int category = -1;
  const KeyCommand* play = FindKeyCommand(4, &category);
  ASSERT_NE(play, nullptr);
  KeyLearnState& learn = KeyLearn();
  learn.selectedCategory = category;
  // The index is the distance from the start of the category's command list, so the pointer must
  // come from that same list, as it does with the category FindKeyCommand reports.
  learn.selectedIndex = static_cast<int>(play - KeyCommandCategories()[static_cast<size_t>(category)].commands.data());
  // This option bit turns learning on: the next key is stored for the selected command. With the
  // options at 0, further down, the same call looks the key up and moves the selection.
  learn.options = 0x02;
  EXPECT_EQ(KeyCommandsWindowKey(KeyPressOf('P', kModControl, false)), 0);
  EXPECT_EQ(KeyAssignment(4)[KeyByte::Key], 'P');
  EXPECT_EQ(KeyAssignment(4)[KeyByte::Modifiers], kModControl);
  // The new key is what the lookup now finds.
  MatchKeyCommand(KeyPressOf('P', kModControl, false), 0, 1);
  EXPECT_EQ(LastKeyCommand(), 4);
  EXPECT_EQ(KeyCommandsWindowKey(KeyPressOf(VK_BACK, 0, false)), 0);
  EXPECT_EQ(KeyAssignment(4)[KeyByte::Key], 0);
  // Without learning the key searches the list.
  Assign(10, 'Q');
  learn.options = 0;
  EXPECT_EQ(KeyCommandsWindowKey(KeyPressOf('Q', 0, false)), 0);
  EXPECT_EQ(KeyCommandCategories()[static_cast<size_t>(learn.selectedCategory)]
                .commands[static_cast<size_t>(learn.selectedIndex)]
                .number,
            10);
  // No command holds Z, so the search ends with -2, the result that MatchKeyCommand also gives for
  // a key it cannot place.
  EXPECT_EQ(KeyCommandsWindowKey(KeyPressOf('Z', 0, false)), -2);
}

TEST_F(KeyCommandsTest, TheAudioAndSampleEditorWindowsCommandsTakeLearnedKeys) {
  // Each command is listed in its window's category, where the key-commands
  // window learns a key for it; the key runs it in that window only.
  const struct {
    int number;
    const char* name;
    uint16_t window, other;
    int key;
  } cases[] = {
      {402, "Play/Stop Region", 0x1015, 0x1056, 'R'},
      {403, "Add Audio File...", 0x1015, 0x7049, 'F'},
      {404, "Add Region", 0x1015, 0x7049, 'G'},
      {583, "Start external Sample Editor", 0x1015, 0x1056, 'E'},
      {405, "Play/Stop Selection", 0x1056, 0x1015, 'S'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    int category = -1;
    const KeyCommand* k = nullptr;
    // The search ends with the first category of that window that lists the command; the category
    // number is kept with the pointer, because the selection below needs both.
    for (size_t i = 0; i < KeyCommandCategories().size() && !k; ++i)
      if (KeyCommandCategories()[i].classFilter == static_cast<int16_t>(c.window))
        for (const KeyCommand& command : KeyCommandCategories()[i].commands)
          if (command.number == c.number) {
            k = &command;
            category = static_cast<int>(i);
          }
    ASSERT_NE(k, nullptr);
    // Searching backwards from position 0 makes this a test of the beginning only, so a name may
    // carry further text behind it.
    EXPECT_EQ(KeyCommandName(*k).rfind(c.name, 0), 0u) << KeyCommandName(*k);
    KeyLearnState& learn = KeyLearn();
    learn.selectedCategory = category;
    learn.selectedIndex = static_cast<int>(k - KeyCommandCategories()[static_cast<size_t>(category)].commands.data());
    learn.options = 0x02;
    // Assignments stay from round to round, so each case has a letter of its own; a shared one
    // could find the command of an earlier round.
    EXPECT_EQ(KeyCommandsWindowKey(KeyPressOf(c.key, kModControl, false)), 0);
    EXPECT_EQ(KeyAssignment(c.number)[KeyByte::Key], c.key);
    learn.options = 0;
    EXPECT_EQ(MatchKeyCommand(KeyPressOf(c.key, kModControl, false), c.window, 3), 1);
    EXPECT_EQ(MatchKeyCommand(KeyPressOf(c.key, kModControl, false), c.other, 3), -2);
  }
  // The external editor's key also runs in the arrange.
  EXPECT_EQ(MatchKeyCommand(KeyPressOf('E', kModControl, false), 0x7049, 3), 1);
}

TEST_F(KeyCommandsTest, UpAndDownStepTheAudioWindowsRowsAndTheArrangesTracks) {
  LoadDefaultKeyCommands();
  const struct {
    int vk;
    uint16_t window;
    int command;
  } cases[] = {{VK_UP, 0x1015, 400}, {VK_DOWN, 0x1015, 401}, {VK_UP, 0x7049, 80}, {VK_DOWN, 0x7049, 81}};
  // The same arrow key leads to a different command in each window: Up is 400 in one and 80 in the
  // other. A default added for one window must not hide that of the other.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(MatchKeyCommand(KeyPressOf(c.vk, 0, false), c.window, 3), 1);
    MatchKeyCommand(KeyPressOf(c.vk, 0, false), c.window, 1);
    EXPECT_EQ(LastKeyCommand(), c.command);
  }
}

TEST_F(KeyCommandsTest, TheExportListsCommandsAsLinesAndKeepsWholeLines) {
  Assign(4, '0');
  Assign(10, VK_RETURN, 0, kKeyFlagVirtual);
  Assign(11, VK_LEFT, kModControl | kModShift, kKeyFlagVirtual);
  const std::string text = KeyCommandsText(KeyListFilter{1, ""});
  EXPECT_EQ(text.rfind(" -------- Global Commands  -------- \r\n", 0), 0u) << text;
  // A line has three columns parted by tabs: the modifiers padded to 12 characters, the key padded
  // to 10, then the name. Unassigned modifiers still take their 12 blanks, which keeps the columns
  // aligned.
  EXPECT_NE(text.find("            \t0         \tPlay\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("sh  ct      \tLeft      \tRewind\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tEnter     \tStop\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tRewind\r\n\r"), std::string::npos) << text;  // a further CR ends the category
  // Nothing assigned under the assigned-only filter: an empty text, and the alert.
  std::memset(PrefsBlock() + kPrefsKeys, 0, kPrefsKeysSize);
  ExportKeyCommands(KeyListFilter{1, ""});
  EXPECT_EQ(ScrapChangeCount() > 0, true);
  auto alerts = kestrom::test::TakeAlertRecords();
  ASSERT_FALSE(alerts.empty());
  EXPECT_NE(alerts.back().text.find("The key commands can"), std::string::npos);
  // Every text ends at a line end however long the list.
  const std::string all = KeyCommandsText(KeyListFilter{});
  EXPECT_LE(all.size(), kKeyExportLimit);
  // The last category closes with its further CR, so the complete text ends in CR and not in LF.
  EXPECT_EQ(all.back(), '\r');
  // A limit inside a line ends the text before that line.
  for (size_t limit : {size_t{40}, size_t{100}, size_t{333}}) {
    const std::string cut = KeyCommandsText(KeyListFilter{}, limit);
    EXPECT_LE(cut.size(), limit);
    ASSERT_FALSE(cut.empty());
    EXPECT_TRUE(cut.back() == '\n' || cut.back() == '\r') << limit;
    // A cut text must be the exact beginning of the complete one: the limit drops lines from the
    // end and changes nothing before them.
    EXPECT_EQ(all.compare(0, cut.size(), cut), 0);
  }
  // The search text is found inside a name and without regard to case: "rew" matches "Fast
  // Rewind".
  EXPECT_NE(KeyCommandsText(KeyListFilter{3, "rew"}).find("Fast Rewind"), std::string::npos);
}

class ImportTest : public KeyCommandsTest {
 protected:
  void SetUp() override {
    KeyCommandsTest::SetUp();
    ReadDefaultPrefsFile();  // names the file in this test's configuration folder
    path_ = host::LocatePath(PrefsFilePath()).real;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    // Each file gets its own fill byte, 0x22 here and others for the sources, so that a later
    // comparison shows which file's content ended up under which name.
    host::test::WriteWholeFile(path_, std::string(kPrefsSize, '\x22'));
    // Reading the defaults may have filled the block; it is cleared so that the table holds only
    // what an import brings.
    std::memset(PrefsBlock(), 0, kPrefsSize);
    PrefsValid() = true;
  }
  std::string Source(size_t size, char fill) {
    const std::string source = folder_ + "/other.PRF";
    host::test::WriteWholeFile(source, std::string(size, fill));
    return source;
  }
  // The backup lies beside the preferences file with only the extension changed. It is worked out
  // from path_ on each call, so it follows when a test moves that path.
  std::string Backup() const { return std::filesystem::path(path_).replace_extension(".bak").string(); }
  std::string path_;
};

TEST_F(ImportTest, TheTableComesFromTheFileByItsLength) {
  struct Case {
    size_t size;
    int32_t result;
    int bytes;  // read into the table
  } const cases[] = {{43170, 0, 30000}, {6438, 0, 6000}, {6437, 1, 0}};
  // The length decides which table is read: 43170 bytes reach to the end of the 30000 byte table,
  // 6438 hold one of 6000 bytes, and a file one byte shorter is refused with 1 and leaves the
  // table alone.
  for (const Case& c : cases) {
    std::memset(PrefsBlock() + kPrefsKeys, 0, kPrefsKeysSize);
    EXPECT_EQ(ImportKeyCommandsFrom(Source(c.size, '\x5A').c_str()), c.result) << c.size;
    int read = 0;
    // The table was cleared first and the source consists of 0x5A only, so counting that byte
    // gives the number of bytes read.
    for (int i = 0; i < kPrefsKeysSize; ++i) read += PrefsBlock()[kPrefsKeys + i] == 0x5A;
    EXPECT_EQ(read, c.bytes) << c.size;
  }
}

TEST_F(ImportTest, TheOldFileBecomesTheBackupOnlyOnceTheNewOneIsWritten) {
  ASSERT_EQ(ImportKeyCommandsFrom(Source(kPrefsSize, '\x33').c_str()), 0);
  // The backup holds the 0x22 bytes of the file that was there before, which shows it was renamed
  // and not written anew.
  EXPECT_EQ(host::test::ReadWholeFile(Backup()), std::string(kPrefsSize, '\x22'));
  EXPECT_EQ(host::test::ReadWholeFile(path_).size(), static_cast<size_t>(kPrefsSize));
  auto alerts = kestrom::test::TakeAlertRecords();
  ASSERT_FALSE(alerts.empty());
  EXPECT_NE(alerts.back().text.find("Your current file|\"Quarn Kestrom 7 DEMO.PRF\"|has been renamed to|"
                                     "\"Quarn Kestrom 7 DEMO.bak\"."),
            std::string::npos)
      << alerts.back().text;
  // A failed write leaves the old file under its name and no backup taken.
  host::test::DiskFullFolder disk("prefs-import-full");
  // The rest needs a file system small enough to fill up. The successful import above has been
  // checked by then, so a skip loses the failure case only.
  if (!disk.OnTmpfs()) GTEST_SKIP() << "needs a small file system";
  host::test::SetConfigHome(disk.Path());
  ReadDefaultPrefsFile();
  path_ = host::LocatePath(PrefsFilePath()).real;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  host::test::WriteWholeFile(path_, std::string(kPrefsSize, '\x44'));
  PrefsValid() = true;
  // The source is written in the test's own folder and before the disk is filled, so that only the
  // writing of the new preferences file can run out of room.
  const std::string source = Source(kPrefsSize, '\x55');
  disk.Fill(0);
  EXPECT_NE(ImportKeyCommandsFrom(source.c_str()), 0);
  disk.Release();
  EXPECT_EQ(host::test::ReadWholeFile(path_), std::string(kPrefsSize, '\x44'));
  EXPECT_FALSE(std::filesystem::exists(Backup()));
  // The new content is written under this name first; after a failure neither it nor a backup may
  // be left behind.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
}

TEST_F(KeyCommandsTest, ResetKinds) {
  Assign(4, 'X');
  KeyAssignment(4)[KeyByte::MidiStatus] = 0x90;
  // Kind 2 clears the MIDI part of the assignments and keeps the keys, while kind 1 brings back
  // the default keys, here '0' for command 4.
  ResetSettings(2);
  EXPECT_EQ(KeyAssignment(4)[KeyByte::MidiStatus], 0);
  EXPECT_EQ(KeyAssignment(4)[KeyByte::Key], 'X');
  ResetSettings(1);
  EXPECT_EQ(KeyAssignment(4)[KeyByte::Key], '0');
  ResetSettings(4);
  const int commands[] = {3, 5, 480, 10, 11, 7};
  // Kind 4 gives six commands a MIDI trigger. Status 144 is 0x90, a note on channel 1, and the
  // notes run from 1 to 6 in the order of the list, so command 480 gets note 3.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(KeyAssignment(commands[i])[KeyByte::MidiStatus], 144);
    EXPECT_EQ(KeyAssignment(commands[i])[KeyByte::MidiData], i + 1);
    EXPECT_EQ(KeyAssignment(commands[i])[KeyByte::MidiValue], 1);
  }
  PrefsBlock()[11110] = 7;
  ResetSettings(3);
  EXPECT_EQ(PrefsBlock()[11110], 0);
}

// ---- Preferences ----------------------------------------------------------------

TEST_F(KeyCommandsTest, AVersion6BlockIsUpgraded) {
  PrefsBlock()[PrefsField::Version] = 6;
  // The bytes follow a running pattern, so a table copied to a shifted place would show as a
  // difference at nearly every index.
  for (int i = 0; i < kPrefsOldKeysSize; ++i) PrefsBlock()[PrefsField::OldKeys + i] = static_cast<uint8_t>(i * 3);
  PrefsDefaults();
  EXPECT_EQ(PrefsBlock()[PrefsField::Version], 15);
  EXPECT_EQ(PrefsBlock()[PrefsField::Options337] & 0x90, 0x90);
  EXPECT_EQ(PrefsBlock()[PrefsField::Byte8740], 1);
  EXPECT_EQ(PrefsBlock()[342] & 0x80, 0x80);
  EXPECT_EQ(PrefsBlock()[13156], 127);
  EXPECT_EQ(PrefsBlock()[13158], 31);
  EXPECT_EQ(PrefsBlock()[13169], 1);
  // The upgrade carries the old key table over to its new place byte for byte.
  for (int i = 0; i < kPrefsOldKeysSize; ++i)
    ASSERT_EQ(PrefsBlock()[PrefsField::Keys + i], static_cast<uint8_t>(i * 3)) << i;
  // A current block with its colour table is left as it is.
  const std::vector<uint8_t> upgraded = SavedBlock();
  // A second pass over an upgraded block must change nothing, or each start of the program would
  // alter the user's settings again.
  PrefsDefaults();
  EXPECT_EQ(SavedBlock(), upgraded);
}

TEST_F(KeyCommandsTest, ANewBlockGetsItsDefaultsAndKeys) {
  PrefsDefaults();
  // The fixture's zeroed block counts as new, so besides the version it receives the default keys,
  // with Play on '0'.
  EXPECT_EQ(PrefsBlock()[PrefsField::Version], 15);
  EXPECT_EQ(PrefsBlock()[326], 1);
  EXPECT_EQ(PrefsBlock()[338], 1);
  EXPECT_EQ(GetU16(PrefsBlock() + 328), 1);
  EXPECT_EQ(PrefsBlock()[349], 255);
  EXPECT_EQ(KeyAssignment(4)[KeyByte::Key], '0');
  EXPECT_EQ(CurrentLanguage(), 1);
}

TEST_F(KeyCommandsTest, TheColourTable) {
  struct Case {
    int entry;
    uint16_t r, g, b;
  } const cases[] = {{0, 0xFFFE, 0xFFFE, 0xFFFE},
                     {1, 65535, 0, 0},
                     {2, 65535, 0, 16383},
                     {25, 65535, 43690, 43690},
                     {73, 26214, 0, 0},
                     {49, 65535 / 5 + 0x6FFF, 0x6FFF, 0x6FFF}};
  PrefsDefaults();
  for (const Case& c : cases) {
    uint16_t rgb[3];
    // An entry is three 16 bit values, 6 bytes in all. Entry 49 shows how a tint is lifted: 65535
    // / 5 = 13107, plus 0x6FFF = 28671, gives a red of 41778, while green and blue stay at 28671.
    ColorTableEntry(PrefsBlock(), c.entry, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.entry;
    EXPECT_EQ(rgb[1], c.g) << c.entry;
    EXPECT_EQ(rgb[2], c.b) << c.entry;
  }
  // Entries 37 .. 127 all zero: rebuilt although the marker is there.
  std::memset(PrefsBlock() + PrefsField::ColorTable + 37 * 6, 0, 91 * 6);
  // The cleared stretch is 91 entries of 6 bytes, 37 to 127, and takes in entry 73, which is read
  // again after the rebuild.
  EXPECT_FALSE(ColorTableValid(PrefsBlock()));
  PrefsDefaults();
  uint16_t rgb[3];
  ColorTableEntry(PrefsBlock(), 73, rgb);
  EXPECT_EQ(rgb[0], 26214);
}

// ---- Page layout -----------------------------------------------------------------

TEST(PageLayoutTest, LabelColumnsRowsAndTabs) {
  SetPortDC(GetDC(nullptr), nullptr);
  // The negative label width counts cells, so -6 becomes six times the cell width of the current
  // font.
  BeginPage(0, 0, 400, 300, 10, 10, -6, 2, false);
  EXPECT_EQ(Page().labelWidth, 6 * Page().cellWidth);
  SetPageLineHeight(12);
  // The row spacing is the line height plus 4: 12 gives 16 and 16 gives 20. PageRow then moves
  // down by those 20, and an empty PageSpace by a further 6.
  EXPECT_EQ(Page().spacing, 16);
  SetPageLineHeight(16);
  EXPECT_EQ(Page().spacing, 20);
  const int top = PageRowTop();
  PageRow("Label", -4, nullptr, nullptr);
  EXPECT_EQ(PageRowTop(), top + 20);
  PageSpace(0);
  EXPECT_EQ(PageRowTop(), top + 26);
  std::vector<std::string> many(50, "T");
  EXPECT_FALSE(DrawTabs(0, 0, 400, many, 4, 0, 0, 49));
  std::vector<int> edges;
  const std::vector<std::string> tabs = {"Global", "Display"};
  // Two tabs give three edges, the last one being the right end of the second tab. A point beyond
  // it belongs to no tab and gives -1.
  ASSERT_EQ(TabPositions(edges, 5, tabs, 10, 0, 1), 2);
  EXPECT_EQ(edges[1] - edges[0], edges[2] - edges[1]);
  EXPECT_EQ(TabAt(edges[1] + 1, 5, tabs, 10, 0, 1), 1);
  EXPECT_EQ(TabAt(edges[2] + 1, 5, tabs, 10, 0, 1), -1);
}

TEST(PageLayoutTest, TabsAreAsWideAsTheirLabelsWithinTheRow) {
  TextFont(1);
  const std::vector<std::string> tabs = {"Global", "Display", "Score", "Reset Messages", "Audio", "Audio Driver"};
  int needed = 0;
  // Each label needs its text width plus 8. The sum is the narrowest row in which nothing is
  // squeezed, and the rows below are chosen just above and just below it.
  for (const std::string& t : tabs) needed += StringWidth(t.c_str()) + 8;
  const struct {
    int width;
    bool fits;  // the labels fit the row
  } rows[] = {{needed + 6, true}, {0, true}, {needed - 6, false}};
  // A width of 0 sets no limit, so the labels keep their room there and only the limited rows are
  // checked against their width.
  for (const auto& row : rows) {
    std::vector<int> edges;
    ASSERT_EQ(TabPositions(edges, 6, tabs, 7, 0, 5, row.width), 6);
    if (row.width > 0) {
      EXPECT_LE(edges.back() - edges.front(), row.width) << row.width;
    }
    for (size_t i = 0; i < tabs.size(); ++i) {
      const int w = edges[i + 1] - edges[i];
      if (row.fits) {
        EXPECT_GE(w, StringWidth(tabs[i].c_str()) + 8) << tabs[i] << " in " << row.width;
      }
      // The middle of a tab must lead back to its index even in the row that is too narrow, so
      // drawing and clicking have to use the same edges.
      const int mid = (edges[i] + edges[i + 1]) / 2;
      EXPECT_EQ(TabAt(mid, 6, tabs, 7, 0, 5, row.width), static_cast<int>(i));
    }
  }
  // Short labels keep the width of their cells.
  std::vector<int> edges;
  TabPositions(edges, 0, {"A", "B"}, 7, 0, 1, needed);
  EXPECT_EQ(edges[1] - edges[0], edges[2] - edges[1]);
  EXPECT_GT(edges[1] - edges[0], StringWidth("A") + 8);
}

TEST(PageLayoutTest, RectangleHelpersAndTheZoomSteps) {
  EXPECT_EQ(ZoomSteps({10, 10, 50, 50}, {10, 10, 50, 50}).size(), 1u);
  const std::vector<Rect4> steps = ZoomSteps({0, 0, 10, 10}, {100, 50, 200, 100});
  EXPECT_LE(steps.size(), 15u);
  // A step covers a fifth of the way: 100 / 5 = 20 across, 50 / 5 = 10 down, and the width grows
  // from 10 by 190 / 5 = 38 to 48, the height by 90 / 5 = 18 to 28.
  EXPECT_TRUE(EqualRect(steps[1], Rect4{20, 10, 48, 28}));
  for (const Rect4& r : steps) EXPECT_LE(r.x, 100);
  // Whole-number division would turn 3 / 5 into 0; the result is 1 with the sign kept, so a small
  // distance still moves, while a true 0 stays 0.
  EXPECT_TRUE(EqualRect(DivideRectSteps({3, -3, 0, 20}, 5), Rect4{1, -1, 0, 4}));
  const RECT corners = RectToCorners({1, 2, 3, 4});
  // The third and fourth values of a Rect4 are width and height, so the right edge is 1 + 3 = 4.
  EXPECT_EQ(corners.right, 4);
  EXPECT_TRUE(EqualRect(CornersToRect(corners), Rect4{1, 2, 3, 4}));
  EXPECT_EQ(DisposeHandleNull(NewHandleLocked(16)), nullptr);
  EXPECT_EQ(LockHandlePtr(nullptr), nullptr);
}

// ---- Screensets ----------------------------------------------------------------

class ScreensetTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    kestrom::testing::SongTest::SetUp();
    opened_.clear();
    savedOpener_ = ScreensetOpener();
    ScreensetOpener() = [this](uint16_t classWord, int32_t) -> WindowRec* {
      opened_.push_back(classWord);
      // One static record serves as every opened window: the caller gets a pointer that stays
      // valid, and the tests look only at the class words collected.
      static WindowRec made;
      return &made;
    };
  }
  void TearDown() override {
    // The replacement captures this fixture, so the former opener is put back before the song is
    // taken down.
    ScreensetOpener() = savedOpener_;
    kestrom::testing::SongTest::TearDown();
  }
  // Adds a stored window record to the song by hand. The slot is taken under the structure lock,
  // and its object is then looked up through Song(). The size word at the front is written
  // separately from the cleared rest. Passing 0 for complete marks a record of the older kind,
  // whose class word is translated on recall.
  uint8_t* Record(int number, int index, uint16_t classWord, uint8_t complete = 1) {
    StructLock();
    uint8_t* slot = NewWindowRecordSlot();
    StructUnlock();
    uint8_t* o = EntryObject(Song(), slot);
    std::memset(o + 2, 0, kScreensetRecordSize - 2);
    Put16(o, kScreensetRecordSize);
    Put16(o + ScreensetField::ClassWord, classWord);
    Put16(o + ScreensetField::Number, static_cast<uint16_t>(number));
    Put16(o + ScreensetField::Type, 2);
    o[ScreensetField::Index] = static_cast<uint8_t>(index);
    o[ScreensetField::Complete] = complete;
    return o;
  }
  std::vector<uint16_t> opened_;
  ScreensetOpenFunction savedOpener_;
};

TEST_F(ScreensetTest, EmptyRecallsOpenTheDefaultWindows) {
  struct Case {
    int number;
    std::vector<uint16_t> opened;
  };
  const Case cases[] = {{1, {kTransportClassWord, kArrangeClassWord}},
                        {6, {0x7042}},
                        {8, {0x2021}},
                        {7, {}}};
  for (const Case& c : cases) {
    opened_.clear();
    RecallScreenset(c.number);
    EXPECT_EQ(opened_, c.opened) << c.number;
    EXPECT_EQ(CurrentScreenset(), c.number);
    // The number is kept in the song as well as in the program, even for screenset 7, which opens
    // nothing.
    EXPECT_EQ(Get16(Song() + kSongScreenset), c.number);
  }
  EXPECT_EQ(RecallScreenset(1) & 0xFFFF, 3);
  // Zero is no screenset; it is taken as 1.
  SetCurrentScreenset(0);
  EXPECT_EQ(CurrentScreenset(), 1);
}

TEST_F(ScreensetTest, StoredWindowsAreReopenedOlderClassesTranslated) {
  Record(4, 0, kArrangeClassWord);
  Record(4, 1, 24, 0);  // an older record: class 24 means 35
  Record(4, 2, kFrameRecordClass);
  Record(5, 0, kTransportClassWord);
  RecallScreenset(4);
  // The order of opening is not part of the promise, so the classes are sorted. The frame record
  // opens no window, and the record of screenset 5 must not appear.
  std::sort(opened_.begin(), opened_.end());
  EXPECT_EQ(opened_, (std::vector<uint16_t>{35, kArrangeClassWord}));
  // The frame record counts here although nothing was opened for it, which makes three.
  EXPECT_EQ(CountScreensetRecords(Song(), 4), 3);
  // Copied into another number.
  CopyScreensets(Song(), 4, 9);
  EXPECT_EQ(CountScreensetRecords(Song(), 9), 3);
  EXPECT_EQ(CountScreensetRecords(Song(), 4), 3);
}

// Shift and a digit asks whether to recall that screenset or copy the
// current windows there; Cancel leaves everything as it is.
TEST_F(ScreensetTest, ShiftAndADigitAsksToRecallOrCopy) {
  struct Case {
    int answer;
    int now;    // the current screenset at once: a copy takes the number
    int later;  // after the jobs ran: a recall has come up
  } cases[] = {{1, 2, 2}, {2, 2, 3}, {3, 3, 3}};
  for (const Case& c : cases) {
    // An earlier round may have ended on 3, so each starts from 2 again.
    SetCurrentScreenset(2);
    Answer(c.answer);
    EXPECT_EQ(ScreensetKeyHandler('3', 4, false), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{
                            "[1][Do you want to copy the current screenset to screenset 3?][Cancel|Recall 3|Copy to 3]"});
    EXPECT_EQ(CurrentScreenset(), c.now) << c.answer;
    // A recall is posted as a job and not done inside the key handler, which is why the current
    // number changes only now.
    RunJobs();
    EXPECT_EQ(CurrentScreenset(), c.later) << c.answer;
  }
}

TEST_F(ScreensetTest, ALockedScreensetKeepsItsWindows) {
  SetCurrentScreenset(2);
  Record(2, 0, kArrangeClassWord);
  Record(2, 1, kTransportClassWord);
  ToggleScreensetLock();  // stores first (here: the frame only), then locks
  ASSERT_TRUE(CurrentScreensetLocked());
  const int stored = CountScreensetRecords(Song(), 2);
  // This record is added behind the program's back, after the count was taken. It stands as one
  // extra while the screenset is locked, and storing after unlocking replaces the records, so the
  // count falls.
  Record(2, 5, 0x2081);
  StoreScreenset();  // locked: nothing changes
  EXPECT_EQ(CountScreensetRecords(Song(), 2), stored + 1);
  ToggleScreensetLock();
  EXPECT_FALSE(CurrentScreensetLocked());
  StoreScreenset();
  EXPECT_LT(CountScreensetRecords(Song(), 2), stored + 1);
}

}  // namespace

namespace {

TEST_F(KeyCommandsTest, AMidiSettingReopensThePortsAndTheLanguageSteps) {
  // The MIDI ports on the loopback, without the engine timer.
  InitMidiPorts(false);
  ASSERT_TRUE(MidiPortsOpen());
  PrefsFieldChanged(337);  // no MIDI setting
  EXPECT_TRUE(MidiPortsOpen());
  // Changing a MIDI setting closes the ports at once and leaves the opening to an idle step, so
  // several changes in a row cost one reopening.
  PrefsFieldChanged(330);
  EXPECT_FALSE(MidiPortsOpen());  // stopped at once
  PrefsFieldChanged(326);         // a second change waits for the same reopening
  IdleTasks();
  EXPECT_TRUE(MidiPortsOpen());
  EXPECT_FALSE(EngineTimerRunning());
  CloseMidiPorts();

  // The language choice: 1 .. 10, then 1 again, each with its alert.
  PrefsLanguageByte() = 9;
  StepLanguage();
  EXPECT_EQ(CurrentLanguage(), 10);
  StepLanguage();
  EXPECT_EQ(CurrentLanguage(), 1);
  const auto alerts = kestrom::test::TakeAlertRecords();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_NE(alerts[0].text.find("requires a specific 2 byte font"), std::string::npos);
  EXPECT_NE(alerts[1].text.find("|to activate new language.][OK]"), std::string::npos);
}

TEST_F(KeyCommandsTest, SettingsWindowsNeedASongAndLanguagesTheirAlert) {
  ASSERT_EQ(CurrentSong(), nullptr);
  EXPECT_EQ(OpenSongSettings(0x100), 0);
  EXPECT_EQ(OpenSongSettings(1), 0);
  EXPECT_EQ(ClickWindow(), nullptr);
  // Two languages with different outcomes are chosen: 4 asks for a special font, 3 only for the
  // activation message, and the alerts are expected in that order.
  LanguageChanged(4);
  LanguageChanged(3);
  const auto alerts = kestrom::test::TakeAlertRecords();
  ASSERT_EQ(alerts.size(), 4u);
  EXPECT_NE(alerts[0].text.find("No Song Active|Please Open Song first"), std::string::npos);
  EXPECT_NE(alerts[1].text.find("No Click Object found!|Please Open Song first"), std::string::npos);
  EXPECT_NE(alerts[2].text.find("requires a specific 2 byte font"), std::string::npos);
  EXPECT_NE(alerts[3].text.find("|to activate new language.][OK]"), std::string::npos) << alerts[3].text;
  // The copy suffix unless option 0x40 of byte 337 forbids it.
  EXPECT_EQ(AppendSuffixIfAllowed("Bass", " copy"), "Bass copy");
  PrefsBlock()[PrefsField::Options337] |= 0x40;
  EXPECT_EQ(AppendSuffixIfAllowed("Bass", " copy"), "Bass");
}

}  // namespace

namespace {

TEST_F(ScreensetTest, TheSongSettingsKeysToggleTheRecordingOptions) {
  Song()[305] = 0;
  // A new song merges its cycle passes and numbers them.
  ASSERT_EQ(Song()[309], 0x05);
  // Bit 0 of this byte is the replace switch; it starts off so that the key for it below turns it
  // on.
  Song()[617] = 0;
  EXPECT_EQ(SongSettingsKey('C'), 0);  // the pass names
  EXPECT_EQ(Song()[309], 0x01);
  // The word at 688 repeats the option byte at 309 and has to follow each change of it.
  EXPECT_EQ(GetU16(Song() + 688), Song()[309]);
  EXPECT_EQ(SongSettingsKey('e'), 0);  // the second merge
  EXPECT_EQ(Song()[309], 0x11);
  // Replace switches the merges off, and a merge switches replace off.
  EXPECT_EQ(SongSettingsKey('r'), 0);
  EXPECT_EQ(Song()[617] & 1, 1);
  EXPECT_EQ(Song()[235], 1);  // the replace mode that recording reads
  EXPECT_EQ(Song()[309], 0x00);
  EXPECT_EQ(GetU16(Song() + 688), 0);
  EXPECT_EQ(SongSettingsKey('m'), 0);
  EXPECT_EQ(Song()[309], 0x01);
  EXPECT_EQ(Song()[617] & 1, 0);
  EXPECT_EQ(Song()[235], 0);
  EXPECT_EQ(SongSettingsKey('n'), 0);
  EXPECT_EQ(SongSettingsKey('p'), 0);
  // 'n' and 'p' add the bits 0x02 and 0x40 to the 0x01 left by the merge, which makes 0x43.
  EXPECT_EQ(Song()[309], 0x43);
  EXPECT_EQ(SongSettingsKey('x'), -2);
  Song()[305] = 1;  // only on the first page
  EXPECT_EQ(SongSettingsKey('r'), -2);
}

}  // namespace

namespace {

TEST_F(KeyCommandsTest, DisplayDefaultsSetTheNewBlockFieldsAndKeepTheOtherOptionBits) {
  PrefsBlock()[PrefsField::Options336] = 0x84;
  Put16(PrefsBlock() + PrefsField::Word332, 7);
  DisplayDefaults();
  EXPECT_EQ(PrefsBlock()[PrefsField::Version], 1);
  EXPECT_EQ(PrefsBlock()[PrefsField::Byte326], 1);
  EXPECT_EQ(PrefsBlock()[PrefsField::Byte338], 1);
  EXPECT_EQ(GetU16(PrefsBlock() + PrefsField::Word328), 1);
  EXPECT_EQ(GetU16(PrefsBlock() + PrefsField::Word332), 1);
  // Only bit 0 is added: 0x84 becomes 0x85, and the bits set before survive.
  EXPECT_EQ(PrefsBlock()[PrefsField::Options336], 0x85);
  // Only a block without a version gets them from the defaults.
  Put16(PrefsBlock() + PrefsField::Word332, 9);
  PrefsDefaults();
  EXPECT_EQ(GetU16(PrefsBlock() + PrefsField::Word332), 9);
}

}  // namespace

namespace {

// Byte 3 of a driver settings block holds the number of audio tracks.
TEST(TrackCountTest, StoredCountsBecomeEvenAndTwoToTwentyFour) {
  struct Case {
    uint8_t stored, kept;
  } const cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {7, 8}, {8, 8},
                     {23, 24}, {24, 24}, {25, 24}, {26, 24}, {255, 24}};
  // An odd count goes up to the next even one, 7 giving 8, and the result is then held between 2
  // and 24, so 0 gives 2 and 25 gives 24.
  for (const Case& c : cases) {
    uint8_t block[10] = {0x50, 1, 50, c.stored, 4, 5, 6, 7, 8, 9};
    NormaliseTrackCount(block);
    EXPECT_EQ(block[3], c.kept) << int(c.stored);
    // The neighbouring bytes are distinct values, so a write beside byte 3 would show.
    const uint8_t others[] = {0x50, 1, 50, c.kept, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(0, std::memcmp(block, others, sizeof block)) << int(c.stored);
  }
}

TEST_F(KeyCommandsTest, TheAudioDefaultsKeepStoredTrackCountsWithinTheirRange) {
  uint8_t* b = PrefsBlock();
  // Both blocks stored before: their counts are only brought into range.
  b[8756] = 0x50;
  b[kPrefsAsioBlock + 3] = 7;
  b[kPrefsAsioBlock + 2] = 30;
  b[kPrefsPcAvBlock + 3] = 25;
  b[kPrefsPcAvBlock + 2] = 30;
  AudioPrefsDefaults();
  EXPECT_EQ(b[kPrefsAsioBlock + 3], 8);
  EXPECT_EQ(b[kPrefsAsioBlock + 2], 30);
  EXPECT_EQ(b[kPrefsPcAvBlock + 3], 24);
  EXPECT_EQ(b[kPrefsPcAvBlock + 2], 30);
  // A block never stored gets its fresh values, 24 tracks.
  b[8756] = 0x10;
  b[kPrefsPcAvBlock + 3] = 1;
  AudioPrefsDefaults();
  EXPECT_EQ(b[kPrefsPcAvBlock + 2], 50);
  EXPECT_EQ(b[kPrefsPcAvBlock + 3], 24);
  EXPECT_EQ(b[8756] & 0x51, 0x51);
}

// The other steps of the audio defaults pass, on a block of version 6.
TEST_F(KeyCommandsTest, TheAudioDefaultsPassSetsItsOptionsAndFreshBlocks) {
  uint8_t* b = PrefsBlock();
  b[PrefsField::Version] = 6;
  // Filling the block with 9 shows how far the fresh values reach: bytes 0 to 7 are written and
  // byte 8 keeps its 9.
  std::memset(b + kPrefsPcAvBlock, 9, 10);
  AudioPrefsDefaults();
  EXPECT_EQ(b[kPrefsRecordOptions], 0x84);
  EXPECT_EQ(b[8820] & 0x01, 0x01);
  EXPECT_EQ(b[384] & 0x20, 0x20);
  EXPECT_EQ(b[kPrefsRecordPathMode], 1);
  const uint8_t fresh[] = {0x50, 0, 50, 24};
  EXPECT_EQ(0, std::memcmp(b + kPrefsAsioBlock, fresh, 4));
  EXPECT_EQ(0, std::memcmp(b + kPrefsPcAvBlock, fresh, 4));
  for (int i = 4; i < 8; ++i) EXPECT_EQ(b[kPrefsPcAvBlock + i], 0) << i;
  EXPECT_EQ(b[kPrefsPcAvBlock + 8], 9);
  EXPECT_TRUE(kestrom::test::TakeAlertRecords().empty());

  // A later pass keeps set record options and, from version 7, the path mode.
  b[PrefsField::Version] = 7;
  b[kPrefsRecordOptions] = 0x02;
  b[kPrefsRecordPathMode] = 0;
  // This bit is different from the two settings above: it is set again on each pass, even at
  // version 7.
  b[384] = 0;
  AudioPrefsDefaults();
  EXPECT_EQ(b[kPrefsRecordOptions], 0x02);
  EXPECT_EQ(b[kPrefsRecordPathMode], 0);
  EXPECT_EQ(b[384], 0x20);

  // Manual tempo correction on: the alert; Ok keeps it, Enable clears it.
  for (int answer : {1, 2}) {
    // 0x41 is the correction bit 0x40 with bit 0 beside it. Enable, the second button, clears 0x40
    // alone and leaves 0x01.
    b[PrefsField::Byte342] = 0x41;
    kestrom::test::SetAlertResponder([answer](const kestrom::test::AlertRecord&) { return answer; });
    AudioPrefsDefaults();
    const auto alerts = kestrom::test::TakeAlertRecords();
    ASSERT_EQ(alerts.size(), 1u) << answer;
    EXPECT_EQ(alerts[0].text, "[1][Warning!|Calibration is disabled by|manual tempo correction.][Ok|Enable]");
    EXPECT_EQ(b[PrefsField::Byte342], answer == 2 ? 0x01 : 0x41) << answer;
  }
}

}  // namespace
