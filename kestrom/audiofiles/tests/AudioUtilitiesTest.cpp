// The shared routines of the audio code: texts, the busy cursor's delay, the
// progress bar, file names and paths, shortcuts, folders, and the files on
// disk (pre-sized creation, splitting stereo, deletion refused for a used file).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/com/Com.h"
#include "host/com/tests/ShellLinkBytes.h"
#include "host/kernel/Time.h"
#include "host/user/Scripted.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileInfo.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

namespace {

TEST(AudioTexts, SizesGainsFrequenciesSecondsAndTimes) {
  struct Size {
    int64_t bytes;
    int width;
    const char* text;
  };
  // The division truncates: 1536 / 1024 gives "1 K" and 1048575, one byte short of a megabyte,
  // still reads "1.023 K". The comma is the decimal mark and the point groups thousands. The width
  // counts the whole text with its unit, so 6 puts three spaces before "1 K", while a text longer
  // than its width (10,0 MB in 3) is not cut.
  const Size sizes[] = {{1536, 0, "1 K"},          {1048576 + 524288, 0, "1,5 MB"}, {1024000, 0, "1.000 K"},
                        {0, 0, "0 K"},             {-2048, 0, "-2 K"},             {1536, 6, "   1 K"},
                        {10 * 1048576, 3, "10,0 MB"}, {1048575, 0, "1.023 K"}};
  char out[64];
  for (const Size& s : sizes) {
    SizeText(out, s.bytes, s.width);
    EXPECT_STREQ(out, s.text) << s.bytes;
  }
  struct Value {
    int value;
    const char* gain;
    const char* freq;
  };
  // 64 is the zero point and a step is 12 / 64 = 0.1875. 127 gives 63 * 0.1875 = 11.81, shown as
  // +11.8, and 12 gives -52 * 0.1875 = -9.75, shown as -9.7: the last digit is cut towards zero,
  // not rounded.
  const Value values[] = {{64, "0.0", "20480"}, {0, "-12.0", "20"}, {127, "+11.8", "20480"}, {12, "-9.7", "40"},
                          {18, "-8.6", "60"}};
  for (const Value& v : values) {
    GainText(out, v.value, false);
    EXPECT_STREQ(out, v.gain) << v.value;
  }
  // With the last argument true the text is right-aligned to five characters, the length of
  // "-12.0", so values line up in a column.
  GainText(out, 64, true);
  EXPECT_STREQ(out, "  0.0");
  // Twelve steps double the frequency, 20 to 40. Step 18 gives 60, the value midway between 40 and
  // 80 on a straight line, where an exponential curve would give about 57.
  for (int v : {0, 12, 18}) {
    FreqText(out, v, false);
    EXPECT_STREQ(out, v == 0 ? "20" : v == 12 ? "40" : "60");
  }
  // NumberFillChar returns a reference to state shared by the text routines. A point makes the
  // padding visible in the expected texts, and the blank has to be put back before the test ends
  // or later texts would be padded with points.
  NumberFillChar() = '.';
  // The padded frequency is filled behind the number up to five characters, the length of "20480",
  // and the return value is the length including the fill.
  EXPECT_EQ(FreqText(out, 12, true), 5);
  EXPECT_STREQ(out, "40...");
  // 3661 seconds are 1 h, 1 min and 1 s, and 22050 frames at 44100 are the 500 ms at the end. The
  // hours take two places, so a single digit has the fill character before it; a minus sign goes
  // in front of that fill.
  TimeTextHMS(out, 44100 * 3661 + 22050, 44100);
  EXPECT_STREQ(out, ".1:01:01:500");
  TimeTextHMS(out, -44100, 44100);
  EXPECT_STREQ(out, "-.0:00:01:000");
  NumberFillChar() = ' ';
  // The value counts 42 units to the second: 126 / 42 = 3.0 and 21 / 42 = 0.5. The return value is
  // the length of the text.
  EXPECT_EQ(SecondsText(out, 126), 3);
  EXPECT_STREQ(out, "3.0");
  SecondsText(out, 21);
  EXPECT_STREQ(out, "0.5");
}

TEST(AudioTexts, ValidFileNamesAndChains) {
  struct Name {
    const char* in;
    char replacement;
    const char* out;
  };
  // A replacement of 0 means the underscore. Each forbidden character becomes one replacement, so
  // neighbours such as ">\" give two. Blanks are trimmed at both ends and points at the end, also
  // when mixed as in "b. ", and a name made only of these becomes empty.
  const Name names[] = {{" a:b. ", 0, "a_b"},     {"a*b?c|d", '-', "a-b-c-d"}, {"  ..", 0, ""},
                        {"<x>\\y/z\"", 0, "_x__y_z_"}, {"Take 1...", 0, "Take 1"}};
  for (const Name& n : names) {
    char s[64];
    // The name is edited in place, so it must be copied from the literal into writable memory
    // first.
    std::strcpy(s, n.in);
    MakeValidFileName(s, n.replacement);
    EXPECT_STREQ(s, n.out) << n.in;
  }
  // Starts at a value other than 0, so that the first case shows that an empty text stores 0 and
  // does not leave the variable alone.
  int32_t v = 1;
  // Parsing skips leading blanks and stops at the first character after the digits. Of several
  // signs the last one counts ("+-+5" is 5), blanks may follow the sign, and a number too large
  // for 32 bits is held at 0x7FFFFFFF instead of wrapping.
  for (auto [text, value] : std::vector<std::pair<const char*, int32_t>>{
           {"", 0}, {" 42x", 42}, {"-17", -17}, {"+-+5", 5}, {"- 3", -3}, {"99999999999", 0x7FFFFFFF}}) {
    ParseDecimal(text, &v);
    EXPECT_EQ(v, value) << text;
  }
  char t[16];
  IntToText(-305, t);
  EXPECT_STREQ(t, "-305");
  alignas(8) uint8_t blocks[10 * 16];
  // 160 bytes in steps of 16 make ten blocks. The return value is the last block, at offset 9 *
  // 16, and walking the chain from the first block must meet all ten and then end.
  void* last = ChainBlocks(blocks, sizeof blocks, 16);
  EXPECT_EQ(last, blocks + 9 * 16);
  EXPECT_EQ(CountChain(blocks), 10);
  EXPECT_EQ(ClearMem(blocks, 16), 0);
  EXPECT_EQ(blocks[3], 0);
  // A negative size is accepted and returns 0 like any other.
  EXPECT_EQ(ClearMem(blocks, -1), 0);
}

TEST(BusyCursor, ShownOnlyAfterTheDelayAndRestoredAtTheOutermostEnd) {
  host::test::SetTickOffset(0);
  // The delay runs from the outermost BusyBegin, and BusyCheck is the call that looks at the clock
  // and shows the cursor. The tick offset therefore has to be moved between the two.
  BusyBegin();
  BusyCheck();
  EXPECT_FALSE(BusyCursorShown());
  host::test::SetTickOffset(16 * 40);  // 40 ticks of 16 ms (the rest of 60 is room for a slow machine)
  BusyCheck();
  EXPECT_FALSE(BusyCursorShown());
  BusyEnd();
  EXPECT_FALSE(BusyCursorShown());

  host::test::SetTickOffset(0);
  BusyBegin();
  BusyBegin();
  // 61 ticks of 16 ms lie just past the delay of 60, so this check shows the cursor.
  host::test::SetTickOffset(16 * 61);
  BusyCheck();
  EXPECT_TRUE(BusyCursorShown());
  // Ends the inner of two nested sections. The cursor belongs to the outermost one, so it stays
  // until the nesting count falls from 1 to 0.
  BusyEnd();
  EXPECT_TRUE(BusyCursorShown());
  EXPECT_EQ(BusyNesting(), 1);
  BusyEnd();
  EXPECT_FALSE(BusyCursorShown());
  EXPECT_EQ(BusyNesting(), 0);
  // The tick offset outlives the test, so it is set back for whatever runs next.
  host::test::SetTickOffset(0);
}

TEST(ProgressWindow, TheBarIsFilledByValueAndClamped) {
  SetProgressValues(1, 2, "x", nullptr, false);  // nothing without the window
  EXPECT_EQ(ProgressWindow(), nullptr);
  OpenProgressWindow();
  ASSERT_NE(ProgressWindow(), nullptr);
  RECT r;
  GetWindowRect(ProgressWindow(), &r);
  EXPECT_EQ(r.right - r.left, kProgressWidth);
  EXPECT_EQ(r.bottom - r.top, kProgressHeight);
  // The full bar is 280 pixels and the fill is 280 * value / total: 1 of 2 gives 140. 3 of 2 is
  // held at 280 and -5 at 0, and a total of 0 gives an empty bar rather than a division by zero.
  for (auto [value, total, fill] : std::vector<std::tuple<int, int, int>>{{3, 2, 280}, {1, 2, 140}, {-5, 2, 0}, {1, 0, 0}}) {
    SetProgressValues(value, total, "song.wav", "Converting Stereo to Mono", true);
    EXPECT_EQ(ProgressBarFill(), fill) << value << "/" << total;
  }
  CloseProgressWindow(0);
  EXPECT_EQ(ProgressWindow(), nullptr);
}

// Gives each test a temporary folder, COM for the shortcut files, and alerts that are recorded and
// answered without a user. A test puts button numbers, counted from 1, into answers_ before the
// call that will ask.
class AudioDiskTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    kestrom::test::RecordAlerts(true);
    // Answers are used up from the front, one for each alert. With none left the alert's default
    // button is taken, so a test needs to set answers only where the choice matters.
    kestrom::test::SetAlertResponder([this](const kestrom::test::AlertRecord& r) {
      if (answers_.empty()) return r.defaultButton;
      int a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
    CoInitialize(nullptr);
  }
  void TearDown() override {
    CoUninitialize();
    // The responder holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
  // Taking the records empties them: each call returns just the alerts since the previous call,
  // and a call whose result is ignored discards them so that the next comparison starts from
  // nothing.
  std::vector<std::string> Alerts() {
    std::vector<std::string> out;
    for (auto& a : kestrom::test::TakeAlertRecords()) out.push_back(a.text);
    return out;
  }
  std::vector<int> answers_;
};

TEST_F(AudioDiskTest, NameAndPathChecks) {
  EXPECT_EQ(CheckFileNameLength(std::string(31, 'a').c_str()), 0);
  EXPECT_TRUE(Alerts().empty());
  const std::string longName(32, 'b');
  EXPECT_EQ(CheckFileNameLength(longName.c_str()), 1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][The filename|\"" + longName +
                                               "\"|is too long.|A maximum number of|31 characters is allowed.][Ok]"});
  // 127 characters and the terminating zero fill a 128-byte path buffer exactly; one more is
  // refused.
  EXPECT_EQ(CheckPathLength(std::string(127, 'p').c_str()), 0);
  EXPECT_EQ(CheckPathLength(std::string(128, 'p').c_str()), 1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Pathname is too long.][Ok]"});

  std::ofstream(Path("here.wav")) << "x";
  FileSpec spec;
  // The leading :: picks the global function, because the fixture's own MakeFileSpec, which takes
  // just a name, hides it inside the test. Drives count from A as 0, so 3 is D, as the disk-full
  // alert below shows.
  EXPECT_EQ(::MakeFileSpec(3, folder_.c_str(), "here.wav", &spec), 0);
  EXPECT_EQ(spec.folder[std::strlen(spec.folder) - 1], '\\');
  EXPECT_EQ(spec.drive, 3);
  EXPECT_EQ(::MakeFileSpec(3, folder_.c_str(), "gone.wav", &spec), fnfErr);
  AlertDiskFull(3, "for Mixdown.");
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Not enough space on disk|or partition \"D:\"|for Mixdown.][Ok]"});
}

// The record folder and base name: one pattern for the type's mono, left
// and right files, the start by the record path's flags, the extension
// stripped, a name of 24 characters or more cut to 23 after the question
// (or Cancel).
TEST_F(AudioDiskTest, TheRecordBaseNameDialogStartsByThePathFlagsAndKeepsRoomForTakeNumbers) {
  // Going from 0x0B to 0x09 clears 0x02, and the start folder shrinks to the root of its drive.
  // The stored name is offered just where 0x04 is set: in the 0x09 row "Vox" is there but "AUDIO"
  // is proposed.
  const struct {
    uint8_t flags;
    const char *folder, *name;
    const char *initialDir, *initialName;
  } starts[] = {
      {0x0F, "D:\\takes\\", "Vox", "D:\\takes\\", "Vox"},
      {0x0B, "D:\\takes\\", "", "D:\\takes\\", "AUDIO"},
      {0x09, "D:\\takes\\", "Vox", "D:\\", "AUDIO"},  // no folder: the drive's root
      {0x00, "D:\\takes\\", "Vox", nullptr, "AUDIO"},  // no drive: none given (the dialog's own)
  };
  for (const auto& c : starts) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    host::test::FileDialogAnswer answer;
    answer.files = {Path("Guitar.wav")};
    // The answer has to be queued before the call, since the scripted dialog takes it when it
    // opens.
    host::test::PushFileDialogAnswer(answer);
    char folder[128], name[32];
    std::strcpy(folder, c.folder);
    std::strcpy(name, c.name);
    ASSERT_EQ(AskRecordBaseName(folder, sizeof folder, name, sizeof name, c.flags, "Audio Recording. Save as:", kTypeWAVE), 1);
    const std::vector<host::test::FileDialogRecord> asked = host::test::TakeFileDialogRecords();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].title, "Audio Recording. Save as:");
    // Without a drive the start folder is up to the dialog, so it is checked only that the stored
    // D: was not passed on.
    if (c.initialDir)
      EXPECT_EQ(asked[0].initialDir, c.initialDir);
    else
      EXPECT_NE(asked[0].initialDir.substr(0, 2), "D:") << asked[0].initialDir;
    EXPECT_EQ(asked[0].fileName, c.initialName);
    // The one-character wildcard lets a single pattern match .wav, .wal and .war.
    EXPECT_NE(asked[0].filter.find("*.wa?"), std::string::npos) << asked[0].filter;
    EXPECT_EQ(std::string(name), "Guitar");
    EXPECT_EQ(std::string(folder), folder_ + "/");
  }
  // 24 characters: the question; Ok cuts the name to 23 and asks again,
  // Cancel ends with nothing chosen.
  const std::string longName(24, 'n');
  for (int button : {1, 2}) {
    SCOPED_TRACE(button);
    host::test::FileDialogAnswer answer;
    answer.files = {Path(longName + ".wav")};
    host::test::PushFileDialogAnswer(answer);
    // Ok opens the dialog a second time, so a second answer is needed, with a name of 23
    // characters that passes without a question. After Cancel no dialog follows, and an extra
    // answer would be left over for a later one.
    if (button == 1) {
      answer.files = {Path(std::string(23, 'n') + ".wav")};
      host::test::PushFileDialogAnswer(answer);
    }
    answers_ = {button};
    char folder[128] = "", name[32] = "";
    EXPECT_EQ(AskRecordBaseName(folder, sizeof folder, name, sizeof name, 0x0F, "t", kTypeWAVE), button == 1 ? 1 : 0);
    // (^P stands for the program's name.)
    const std::vector<std::string> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the alert. The program's name follows that part and is left out of the
    // comparison.
    EXPECT_EQ(alerts[0].rfind("[1][\"" + longName + "\"|is too long.|", 0), 0u) << alerts[0];
    EXPECT_NE(alerts[0].find(" needs space|for name extensions.|(Maximum of 23 characters)][Ok|Cancel]"), std::string::npos)
        << alerts[0];
    const std::vector<host::test::FileDialogRecord> asked = host::test::TakeFileDialogRecords();
    ASSERT_EQ(asked.size(), button == 1 ? 2u : 1u);
    if (button == 1) {
      EXPECT_EQ(asked[1].fileName, std::string(23, 'n')) << "asked again with the cut name";
      EXPECT_EQ(std::string(name), std::string(23, 'n'));
    }
  }
  // A cancelled dialog leaves both as they were.
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  char folder[128] = "D:\\takes\\", name[32] = "Vox";
  EXPECT_EQ(AskRecordBaseName(folder, sizeof folder, name, sizeof name, 0x0F, "t", kTypeWAVE), 0);
  EXPECT_EQ(std::string(folder), "D:\\takes\\");
  EXPECT_EQ(std::string(name), "Vox");
  host::test::TakeFileDialogRecords();
}

TEST_F(AudioDiskTest, ShortcutsResolveToTheirTargets) {
  std::filesystem::create_directories(Path("Loops"));
  std::ofstream(Path("Loops/beat.wav")) << "RIFF";
  std::ofstream(Path("beat.LNK"), std::ios::binary) << host::test::ShellLinkBytes(Path("Loops/beat.wav"), "", "", "Beat");
  std::ofstream(Path("Drums.lnk"), std::ios::binary) << host::test::ShellLinkBytes(Path("Loops"), "", "", "");
  std::ofstream(Path("broken.lnk"), std::ios::binary) << host::test::ShellLinkBytes(Path("nothing.wav"), "", "", "");

  FileSpec spec = MakeFileSpec("beat.LNK");
  WIN32_FIND_DATA data{};
  // On success the spec is rewritten to the target, here the file in Loops, and the find data
  // describes the target too.
  EXPECT_EQ(ResolveShortcutSpec(&spec, &data, false), 1);  // the extension in capitals too
  EXPECT_STREQ(spec.name, "beat.wav");
  EXPECT_STREQ(data.cFileName, "beat.wav");
  // The spec is built again because the call above turned it into the target. A failed call leaves
  // the name as it was, which the next check relies on.
  spec = MakeFileSpec("beat.LNK");
  EXPECT_EQ(ResolveShortcutSpec(&spec, &data, true), 0);  // a file where a folder is required
  EXPECT_STREQ(spec.name, "beat.LNK");
  spec = MakeFileSpec("broken.lnk");
  EXPECT_EQ(ResolveShortcutSpec(&spec, &data, false), 0);
  EXPECT_STREQ(spec.name, "broken.lnk");
  spec = MakeFileSpec("plain.wav");
  EXPECT_EQ(ResolveShortcutSpec(&spec, &data, false), 0);
  EXPECT_TRUE(Alerts().empty());

  // A folder shortcut is followed where folders are made ready.
  FileSpec folderSpec = MakeFileSpec("Drums");
  // No folder "Drums" exists, only "Drums.lnk": the shortcut is found from the bare name, and the
  // spec ends up inside the folder it points to, with an empty name.
  EXPECT_EQ(OpenOrCreateFolder(&folderSpec), 0);
  EXPECT_EQ(std::string(folderSpec.folder), Path("Loops") + "\\");
  EXPECT_STREQ(folderSpec.name, "");
}

TEST_F(AudioDiskTest, FoldersAreMadeReadyAndSearchedByExtension) {
  FileSpec fresh = MakeFileSpec("New Folder");
  // A missing folder is created. On success the name moves into the folder part, ready for a file
  // name to be added; when a plain file already has the name, the result is -1 and the spec keeps
  // it.
  EXPECT_EQ(OpenOrCreateFolder(&fresh), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Path("New Folder")));
  EXPECT_EQ(std::string(fresh.folder), Path("New Folder") + "\\");
  std::ofstream(Path("afile")) << "x";
  FileSpec file = MakeFileSpec("afile");
  EXPECT_EQ(OpenOrCreateFolder(&file), -1);
  EXPECT_STREQ(file.name, "afile");

  // Three of these match: a.dll, b.DLL (case is ignored) and d.dll two levels down. The folder in
  // parentheses is passed over, "dll" has no extension, and ".dllx" is a different one.
  for (const char* p : {"Plug/a.dll", "Plug/sub/b.DLL", "Plug/(skip)/c.dll", "Plug/sub/deeper/d.dll", "Plug/dll",
                        "Plug/e.dllx"}) {
    std::filesystem::create_directories(std::filesystem::path(Path(p)).parent_path());
    std::ofstream(Path(p)) << "x";
  }
  std::vector<FileSpec> list(8);
  // Goes in as the number of places in the list and comes back as the number filled.
  int32_t count = 8;
  EXPECT_EQ(FindFilesByExtension("Plug", "*.dll", list.data(), &count, (folder_ + "/").c_str()), 0);
  std::vector<std::string> found;
  for (int i = 0; i < count; ++i) found.push_back(list[static_cast<size_t>(i)].name);
  // Sorted so that the comparison does not depend on the order in which the folders are walked.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"a.dll", "b.DLL", "d.dll"}));
  // Three files match but there is room for two, so the search ends with 2. The extension may be
  // given without the asterisk.
  count = 2;
  FindFilesByExtension("Plug", ".dll", list.data(), &count, (folder_ + "/").c_str());
  EXPECT_EQ(count, 2);
}

TEST_F(AudioDiskTest, CreatedFilesArePresizedAndUsedFilesAreNotDeleted) {
  FileSpec spec = MakeFileSpec("bounce.wav");
  FileRef ref = 0;
  int32_t header = 0;
  // The length is in frames: 1000 frames of two 16-bit channels are 4000 bytes, after a WAVE
  // header of 44.
  ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, 1000, 44100, kTypeWAVE, &header, false, 16, 2), 0);
  FSClose(ref);
  EXPECT_EQ(std::filesystem::file_size(Path("bounce.wav")), 44u + 4000u);
  // An existing file: Cancel keeps it, Replace makes it again.
  answers_ = {1};
  EXPECT_EQ(CreateAudioFileWithHeader(&spec, &ref, 10, 44100, kTypeWAVE, &header, false, 16, 1), userCanceledErr);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[2][File|\"bounce.wav\"|exists.| ][Cancel|Replace]"});
  EXPECT_EQ(std::filesystem::file_size(Path("bounce.wav")), 4044u);
  answers_ = {2};
  // Made again as mono with 10 frames, 44 + 20 = 64 bytes, so nothing of the old 4044 bytes
  // remains.
  ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, 10, 44100, kTypeWAVE, &header, false, 16, 1), 0);
  FSClose(ref);
  EXPECT_EQ(std::filesystem::file_size(Path("bounce.wav")), 64u);
  Alerts();

  // A raw file has no header.
  FileSpec raw = MakeFileSpec("raw.aud");
  ASSERT_EQ(CreateAudioFileWithHeader(&raw, &ref, 10, 44100, kTypeSd2f, &header, false, 16, 1), 0);
  FSClose(ref);
  EXPECT_EQ(header, 0);
  EXPECT_EQ(std::filesystem::file_size(Path("raw.aud")), 20u);

  FileRef pre = 0;
  // Unlike the function above, this one asks nothing: an existing name gives dupFNErr. Its size is
  // in bytes and is the exact length of the file.
  ASSERT_EQ(CreatePresizedFile(&raw, kTypeSd2f, 100, &pre), dupFNErr);
  FileSpec sized = MakeFileSpec("sized.bin");
  ASSERT_EQ(CreatePresizedFile(&sized, kTypeSd2f, 12345, &pre), 0);
  FSClose(pre);
  EXPECT_EQ(std::filesystem::file_size(Path("sized.bin")), 12345u);

  // A file an open song uses is refused with its alert.
  gForEachOpenSong = [](int (*)(void*), void*) { return 1; };
  // The hook's result of 1 stands for an open song that uses the file. The check comes before the
  // deletion, so the file must still exist after the refusal.
  EXPECT_EQ(DeleteAudioFileChecked(&spec), fBsyErr);
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[1][Can't delete audio file|\"bounce.wav\".|It is used in opened Song.| ][Abort]"});
  EXPECT_TRUE(std::filesystem::exists(Path("bounce.wav")));
  gForEachOpenSong = [](int (*)(void*), void*) { return 0; };
  EXPECT_EQ(DeleteAudioFileChecked(&spec), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("bounce.wav")));
  // The hook is global, so it is cleared for the tests that follow.
  gForEachOpenSong = nullptr;
}

TEST_F(AudioDiskTest, MixdownFilesGoBesideTheSourceAndAskWhenTheyExist) {
  // Just the folder of the source record is filled in; it is what places the new files.
  std::vector<uint8_t> source(kNewAudioFileRecSize, 0);
  std::snprintf(reinterpret_cast<char*>(source.data() + AF::Folder), 128, "%s\\", folder_.c_str());
  FileSpec left, right;
  int32_t header = 0;
  const std::string name = "A very long mixdown name that is cut";
  // The return value is the header size, 44 for WAVE and 512 for AIFF below. The name is cut to 27
  // characters so that with ".wal" or ".war" it comes to the limit of 31.
  EXPECT_EQ(CreateMixdownFiles(&left, &right, 1000, name.c_str(), source.data(), &header, kTypeWAVE, 16, 1), 44);
  const std::string base = name.substr(0, 27);
  EXPECT_EQ(std::string(left.name), base + ".wal");
  EXPECT_EQ(std::string(right.name), base + ".war");
  EXPECT_EQ(std::filesystem::file_size(Path(base + ".wal")), 44u + 2000u);
  EXPECT_EQ(std::filesystem::file_size(Path(base + ".war")), 44u + 2000u);
  EXPECT_TRUE(Alerts().empty());
  // They exist now: Abort gives up, Replace makes them again.
  answers_ = {1};
  EXPECT_EQ(CreateMixdownFiles(&left, &right, 10, name.c_str(), source.data(), &header, kTypeWAVE, 16, 1),
            userCanceledErr);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][\"" + base + ".wal\" exists.|][Abort|Replace|New Name]"});
  EXPECT_EQ(std::filesystem::file_size(Path(base + ".wal")), 2044u);
  answers_ = {2};
  EXPECT_EQ(CreateMixdownFiles(&left, &right, 10, name.c_str(), source.data(), &header, kTypeAIFF, 16, 1), 512);
  EXPECT_EQ(std::string(left.name), base + ".ail");
  // The list is assigned rather than extended, so an answer the previous call did not need cannot
  // reach this one.
  answers_ = {2};
  EXPECT_EQ(CreateMixdownFiles(&left, &right, 10, name.c_str(), source.data(), &header, kTypeWAVE, 16, 1), 44);
  EXPECT_EQ(std::filesystem::file_size(Path(base + ".war")), 64u);
  Alerts();
}

TEST_F(AudioDiskTest, StereoFilesSplitIntoTwoMonoFiles) {
  for (uint32_t type : {kTypeWAVE, kTypeAIFF}) {
    const std::string base = type == kTypeWAVE ? "st.wav" : "st.aif";
    FileSpec spec = MakeFileSpec(base);
    FileRef ref = 0;
    ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, 70000, 44100, type, nullptr, true, 16, 2), 0);
    std::vector<uint8_t> rec(kNewAudioFileRecSize, 0);
    uint8_t* r = rec.data();
    std::strcpy(reinterpret_cast<char*>(r + AF::Name), base.c_str());
    // The record needs one region entry and the open file's reference before the header can be
    // read into it.
    SetAF32(r, AF::Count, 1);
    SetAF16(r, AF::FileRef, ref);
    ASSERT_EQ(ReadAudioFileHeader(r, nullptr, 0), 1);
    // 70000 frames do not fit a 16-bit count, and the sample values wrap: frame 40000 holds -25536
    // on the left. The right side is the negative of the left, so swapped channels would show in
    // the comparison.
    std::vector<int16_t> l(70000), rr(70000);
    for (int i = 0; i < 70000; ++i) {
      l[static_cast<size_t>(i)] = static_cast<int16_t>(i);
      rr[static_cast<size_t>(i)] = static_cast<int16_t>(-i);
    }
    // The last argument picks the channel, 1 for left and 2 for right. The second call fills the
    // other half of the same frames and must leave the first half intact.
    ASSERT_EQ(WriteFrames(r, l.data(), 0, 70000, 16, 1), 0);
    ASSERT_EQ(WriteFrames(r, rr.data(), 0, 70000, 16, 2), 0);
    // Both start as copies of the stereo file's spec, which keeps drive and folder; MakeSplitNames
    // then changes the names.
    FileSpec left = spec, right = spec;
    MakeSplitNames(&left, &right);
    EXPECT_EQ(SplitStereoFile(r, &left, &right), 1);
    CloseAudioFile(r);
    for (int side = 0; side < 2; ++side) {
      std::vector<uint8_t> mono(kNewAudioFileRecSize, 0);
      uint8_t* m = mono.data();
      const FileSpec& s = side ? right : left;
      std::strcpy(reinterpret_cast<char*>(m + AF::Name), s.name);
      SetAF32(m, AF::Count, 1);
      FileRef mr = 0;
      ASSERT_EQ(FSpOpenRead(&s, &mr), 0);
      SetAF16(m, AF::FileRef, mr);
      ASSERT_EQ(ReadAudioFileHeader(m, nullptr, 0), 1) << s.name;
      EXPECT_EQ(AF16(m, AF::Channels), 1) << s.name;
      EXPECT_EQ(AF32(m, AF::Frames), 70000) << s.name;
      std::vector<int16_t> got(70000);
      ASSERT_EQ(ReadFrames(m, got.data(), 0, 70000, 16, 1), 0);
      EXPECT_EQ(got, side ? rr : l) << s.name;
      CloseAudioFile(m);
    }
    // When the split files exist already, Use converts nothing and succeeds.
    answers_ = {1};
    // CloseAudioFile ended the earlier reference, so the file is opened again and the new
    // reference stored in the record. One question covers both halves, hence a single answer and a
    // single alert.
    FSpOpenRead(&spec, &ref);
    SetAF16(r, AF::FileRef, ref);
    EXPECT_EQ(SplitStereoFile(r, &left, &right), 1);
    CloseAudioFile(r);
    auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("already exists!"), std::string::npos);
  }
}

}  // namespace

#include "kestrom/audio/RecordPaths.h"

namespace {

// The record folder: the global record path's drive and folder, no name.
TEST(RecordFolder, IsTheGlobalRecordPathWithoutItsName) {
  uint8_t* path = GetGlobalRecordPath();
  ASSERT_NE(path, nullptr);
  // The record path is global state that StoreRecordPath overwrites, so its bytes are kept here
  // and copied back at the end.
  std::vector<uint8_t> saved(path, path + kRecordPathSize);
  struct Case {
    const char *folder, *name;
    int drive;
  } cases[] = {{"D:\\Takes\\", "Vox", 3}, {"C:\\", "", 2}};
  for (const Case& c : cases) {
    StoreRecordPath(path, c.folder, c.name);
    FileSpec spec;
    // Filled with a nonzero pattern so that a field the function left unwritten would show: the
    // empty name in particular must be stored, not just found there.
    std::memset(&spec, 0x55, sizeof spec);
    RecordFolderSpec(&spec);
    EXPECT_STREQ(spec.folder, c.folder);
    EXPECT_STREQ(spec.name, "");
    EXPECT_EQ(spec.drive, c.drive) << c.folder;
  }
  std::memcpy(path, saved.data(), saved.size());
}

}  // namespace
