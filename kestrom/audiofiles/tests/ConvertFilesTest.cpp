// Copy/Convert of audio files: 16-bit files made by sox (the only width a
// song takes) converted to another type,
// rate and width, each checked by soxi and by numpy's model of the
// interpolation; a conversion that can not be made leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/base/tests/TestFiles.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/audiofiles/ConvertFiles.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Runs a shell command and returns what it printed, with trailing newlines and spaces cut, so that
// soxi's "44100\n" compares equal to "44100". A command that can not be started gives an empty
// string, and the exit status is dropped: a failure shows up only as a mismatch in the caller's
// comparison.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class ConvertFilesTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    // Checked before the folder is made. A skip leaves SetUp here and the test's body does not
    // run, but TearDown still does, with folder_ empty.
    if (std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "sox is not installed";
    folder_ = host::test::MakeTempFolder("convert");
  }
  void TearDown() override {
    // Empty after a skipped SetUp, when there is nothing to remove. The folder goes before the
    // song is torn down, the reverse of the order in SetUp.
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    SongTest::TearDown();
  }
  std::string Path(const std::string& name) { return folder_ + "/" + name; }
  // A file made by sox (its options before the name, then the synth) added to the song.
  int32_t Made(const std::string& name, const std::string& options, const std::string& synth) {
    // sox reads options before the output name as that file's format and words after it as
    // effects, so the two can not be swapped. The quotes keep a path with spaces in one piece.
    const std::string cmd = "sox -n " + options + " '" + Path(name) + "' " + synth + " 2>/dev/null";
    // EXPECT and not ASSERT, as a function that returns a value can not use ASSERT. A failed sox
    // run therefore still goes on to the add below.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    FileSpec spec{};
    PathToFileSpec(Path(name).c_str(), &spec);
    const int32_t id = AddAudioFileToSong(&spec);
    EXPECT_GE(id, 0) << name;
    return id;
  }
  std::string folder_;
};

// Plain TEST without the fixture, so the arithmetic is checked even where sox is missing.
TEST(ConvertArithmetic, FramesAndFormats) {
  struct Case {
    int64_t frames;
    int32_t rate, to;
    int64_t written;
  };
  // The last source frame sits at (frames - 1) x to / rate; rounded down, plus one for frame 0,
  // that is the count. For 10 frames from 48000 to 44100 it is 8 + 1 = 9. A single frame stays one
  // at any rate, and an empty source gives 0.
  const Case cases[] = {
      {44100, 44100, 44100, 44100},  // the same rate: every frame
      {44100, 44100, 48000, 47999},  // 44099 x 48000 / 44100 + 1
      {44101, 44100, 22050, 22051},  // every other frame, the last one too
      {10, 48000, 44100, 9},         // 9 x 44100 / 48000 = 8.27
      {1, 44100, 96000, 1},
      {0, 44100, 48000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertedFrames(c.frames, c.rate, c.to), c.written) << c.frames << " " << c.rate << " " << c.to;
  // Fields asked for win; 0 keeps the source's.
  EXPECT_EQ(ResolvedFormat({}, kTypeAIFF, 48000, 24), (ConvertFormat{kTypeAIFF, 48000, 24}));
  EXPECT_EQ(ResolvedFormat({kTypeWAVE, 0, 8}, kTypeAIFF, 48000, 24), (ConvertFormat{kTypeWAVE, 48000, 8}));
  EXPECT_EQ(ResolvedFormat({0, 44100, 0}, kTypeAIFF, 48000, 24), (ConvertFormat{kTypeAIFF, 44100, 24}));
}

TEST_F(ConvertFilesTest, ConvertedFilesHoldTheSourceInTheNewFormat) {
  // A 0 in format keeps the source's value, while type, rate and bits hold what must come out:
  // up.wav asks only for 48000 and is still expected as a 16-bit wav.
  struct Case {
    const char* source;
    const char* options;  // sox's for the source
    const char* synth;
    ConvertFormat format;
    const char* target;
    const char* type;  // soxi -t
    int rate, bits, channels;
  };
  const Case cases[] = {
      {"mono.wav", "-r 44100 -b 16 -c 1", "synth 0.3 sine 440 vol 0.8", {kTypeAIFF, 0, 24}, "mono24.aif", "aiff", 44100, 24, 1},
      {"stereo.wav", "-r 44100 -b 16 -c 2", "synth 0.27 sine 300 sine 5000 vol 0.9", {0, 48000, 0}, "up.wav", "wav", 48000, 16, 2},
      {"high.aif", "-r 48000 -b 16 -c 1", "synth 0.2 whitenoise vol 0.5", {kTypeWAVE, 44100, 24}, "down.wav", "wav", 44100, 24, 1},
      {"low.wav", "-r 22050 -b 16 -c 1", "synth 0.2 sine 1000 vol 0.7", {0, 32000, 8}, "byte.wav", "wav", 32000, 8, 1},
      {"tone.wav", "-r 44100 -b 16 -c 2", "synth 0.2 sine 700 vol 0.6", {kTypeAIFF, 22050, 8}, "small.aif", "aiff", 22050, 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const int32_t id = Made(c.source, c.options, c.synth);
    const std::string out = Path(c.target);
    // ASSERT ends the whole table at the first failed conversion, since the checks below need the
    // file it writes.
    ASSERT_EQ(ConvertAudioFileTo(id, out.c_str(), c.format), 0);
    EXPECT_EQ(Output("soxi -t '" + out + "'"), c.type);
    EXPECT_EQ(Output("soxi -r '" + out + "'"), std::to_string(c.rate));
    EXPECT_EQ(Output("soxi -b '" + out + "'"), std::to_string(c.bits));
    EXPECT_EQ(Output("soxi -c '" + out + "'"), std::to_string(c.channels));
    // soxi vouches only for the header; the script compares the samples with the source and
    // reports a mismatch through its exit status. TEST_SOURCE_DIR is a string literal joined to
    // its neighbours at compile time.
    const std::string check = "/usr/bin/python3 '" TEST_SOURCE_DIR "/convert_model.py' '" + Path(c.source) + "' '" + out + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
  }
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
}

TEST_F(ConvertFilesTest, ACopyInTheSameFormatHoldsTheFilesBytesAndNothingIsReplaced) {
  const int32_t id = Made("same.wav", "-r 44100 -b 16 -c 1", "synth 0.1 sine 440");
  const std::string copy = Path("copy.wav");
  // The format is spelled out instead of left at 0, so it must be compared with the source's own
  // values to be seen as the same.
  ASSERT_EQ(ConvertAudioFileTo(id, copy.c_str(), {kTypeWAVE, 44100, 16}), 0);
  EXPECT_EQ(host::test::ReadWholeFile(copy), host::test::ReadWholeFile(Path("same.wav")));
  // A file that exists is never replaced, and the source is not written over.
  host::test::WriteWholeFile(Path("taken.aif"), "keep");
  EXPECT_NE(ConvertAudioFileTo(id, Path("taken.aif").c_str(), {kTypeAIFF, 0, 0}), 0);
  EXPECT_EQ(host::test::ReadWholeFile(Path("taken.aif")), "keep");
  // The target is the source itself. Had it been rewritten, soxi would report 48000 below.
  EXPECT_NE(ConvertAudioFileTo(id, Path("same.wav").c_str(), {0, 48000, 0}), 0);
  EXPECT_EQ(Output("soxi -r '" + Path("same.wav") + "'"), "44100");
  // A format that can not be written makes no file.
  EXPECT_NE(ConvertAudioFileTo(id, Path("odd.wav").c_str(), {0, 0, 12}), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("odd.wav")));
  // One alert for each refusal above: the taken name, the source's own name and the 12-bit width.
  EXPECT_EQ(Alerts().size(), 3u);
}

TEST_F(ConvertFilesTest, TheDialogOffersAsSourceFirstAndReturnsTheChoices) {
  // The dialog's popups: format 101, rate 103, resolution 105; Convert 106, Cancel 107.
  std::vector<std::string> shown;
  // Queued before AskConvertFormat is called, because the script has to act while that call is
  // still running the dialog.
  host::test::PushDialogScript(0, [&](HWND d) {
    for (int id : {101, 103, 105}) {
      const LRESULT n = SendDlgItemMessage(d, id, CB_GETCOUNT, 0, 0);
      std::string all;
      for (LRESULT i = 0; i < n; ++i) {
        char text[64] = {};
        SendDlgItemMessage(d, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        all += (i ? "," : "") + std::string(text);
      }
      // Each entry is the selected index, a colon and the items joined by commas. It is read
      // before the script changes anything, so it shows the state on opening.
      shown.push_back(std::to_string(SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0)) + ":" + all);
    }
    // Indexes count from 0 with As Source first: 2 is AIFF, 4 is 48000 and 1 is 8 Bit, which gives
    // the format expected after Convert.
    SendDlgItemMessage(d, 101, CB_SETCURSEL, 2, 0);
    SendDlgItemMessage(d, 103, CB_SETCURSEL, 4, 0);
    SendDlgItemMessage(d, 105, CB_SETCURSEL, 1, 0);
    SendMessage(GetDlgItem(d, 106), BM_CLICK, 0, 0);
  });
  ConvertFormat f{};
  ASSERT_TRUE(AskConvertFormat(&f));
  EXPECT_EQ(shown, (std::vector<std::string>{"0:As Source,WAVE,AIFF",
                                             "0:As Source,22050,32000,44100,48000,88200,96000",
                                             "0:As Source,8 Bit,16 Bit,24 Bit"}));
  EXPECT_EQ(f, (ConvertFormat{kTypeAIFF, 48000, 8}));
  // Opened again it shows the last choices; Cancel keeps them and says no.
  host::test::PushDialogScript(0, [&](HWND d) {
    // The three selected indexes run together without a separator, so AIFF, 48000 and 8 Bit read
    // "241".
    shown = {std::to_string(SendDlgItemMessage(d, 101, CB_GETCURSEL, 0, 0)) +
             std::to_string(SendDlgItemMessage(d, 103, CB_GETCURSEL, 0, 0)) +
             std::to_string(SendDlgItemMessage(d, 105, CB_GETCURSEL, 0, 0))};
    // Changed before Cancel, so that a dialog storing its choices regardless would alter f and
    // fail the last check.
    SendDlgItemMessage(d, 101, CB_SETCURSEL, 0, 0);
    SendMessage(GetDlgItem(d, 107), BM_CLICK, 0, 0);
  });
  EXPECT_FALSE(AskConvertFormat(&f));
  EXPECT_EQ(shown, std::vector<std::string>{"241"});
  EXPECT_EQ(f, (ConvertFormat{kTypeAIFF, 48000, 8}));
}

TEST_F(ConvertFilesTest, TheMenuCommandsNameTheirFilesInTheTypeTheyGet) {
  namespace AF = AudioFileField;
  // A linked pair (its left half selected) converted to AIFF: both halves,
  // named with AIFF's split extensions in the folder chosen.
  const int32_t l = Made("Take.wal", "-t wav -r 44100 -b 16 -c 1", "synth 0.1 sine 440");
  // The type is named with -t because sox otherwise goes by the extension, and .wal and .war are
  // this program's split names. The halves differ in pitch, so swapped outputs would not match
  // their sources.
  const int32_t r = Made("Take.war", "-t wav -r 44100 -b 16 -c 1", "synth 0.1 sine 660");
  // Partner holds the other half's id plus 4, set in both records so that each half leads to the
  // other.
  SetAF32(GetAudioFile(l), AF::Partner, r + 4);
  SetAF32(GetAudioFile(r), AF::Partner, l + 4);
  GetAudioFile(l)[AF::Side] = 0;
  GetAudioFile(r)[AF::Side] = 1;
  // Only the left half is selected; the right one has to be found through Partner.
  GetAudioFile(l)[AF::State] = 1;
  std::filesystem::create_directory(Path("out"));
  host::test::PushDialogScript(0, [](HWND d) {
    SendDlgItemMessage(d, 101, CB_SETCURSEL, 2, 0);  // AIFF
    SendMessage(GetDlgItem(d, 106), BM_CLICK, 0, 0);
  });
  host::test::FileDialogAnswer answer;
  // Only the folder of this answer counts: the halves are written under their own names, not as
  // ignored.aif.
  answer.files = {Path("out/ignored.aif")};
  host::test::PushFileDialogAnswer(answer);
  ASSERT_EQ(AudioCopyFilesCommand(0), 1);
  const std::vector<host::test::FileDialogRecord> asked = host::test::TakeFileDialogRecords();
  // The pair is asked for once, under the left half's name, though two files are written.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].fileName, "Take.ail");
  EXPECT_NE(asked[0].filter.find("*.aif"), std::string::npos) << asked[0].filter;
  for (const char* name : {"out/Take.ail", "out/Take.air"}) {
    EXPECT_EQ(Output("soxi -t '" + Path(name) + "'"), "aiff") << name;
    EXPECT_EQ(std::system(("/usr/bin/python3 '" TEST_SOURCE_DIR "/convert_model.py' '" +
                           Path(std::string(name) == "out/Take.ail" ? "Take.wal" : "Take.war") + "' '" + Path(name) + "'")
                              .c_str()),
              0);
  }
  // An AIFF file moved to a name typed without an extension keeps its type's.
  const int32_t a = Made("loop.aif", "-r 44100 -b 16 -c 1", "synth 0.1 sine 440");
  // The pair is deselected so that the move acts on loop.aif alone.
  GetAudioFile(l)[AF::State] = 0;
  GetAudioFile(r)[AF::State] = 0;
  GetAudioFile(a)[AF::State] = 1;
  answer.files = {Path("out/moved")};
  host::test::PushFileDialogAnswer(answer);
  ASSERT_EQ(AudioMoveFilesCommand(0), 1);
  EXPECT_TRUE(std::filesystem::exists(Path("out/moved.aif")));
  EXPECT_FALSE(std::filesystem::exists(Path("loop.aif")));
  // The same record now carries the new name, so the song follows the moved file.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(GetAudioFile(a) + AF::Name)), "moved.aif");
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
}

}  // namespace
