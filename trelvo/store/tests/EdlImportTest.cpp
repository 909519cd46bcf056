// Edit decision lists opened as virtual projects: the header and version
// rules, the objects at their positions with gain, mute, fades and names,
// the fixed columns of version 1.3 lists and lists that lie about their
// tracks and ranges.
#include "trelvo/store/EdlImport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class EdlImportTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    EnsureProjectFileStrings();
    host::CopyBounded(g_Settings.VipDirectory, MAX_PATH, dir_);
    source_ = MakeWav("src.wav", "-b 16 -r 44100 -c 1", "synth 1 sine 440");
  }
  // Each loop deletes the head of its list until none is left, so it ends only because
  // DeleteProjekt unlinks the project.
  void TearDown() override {
    while (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips)) DeleteProjekt(v);
    while (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects)) DeleteProjekt(w);
    ProjectFixture::TearDown();
  }

  // Writes the list and imports it; the new virtual project or null.
  ProjektInfo* Import(const std::string& text) {
    const std::string path = dir_ + "/list.edl";
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before it is opened for reading. Binary mode keeps line ends and zero bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, path);
    HMMIO file = MyMmioOpen(name, MMIO_READ, 1);
    EXPECT_NE(file, nullptr);
    const std::vector<ProjektInfo*> before = Vips();
    // Refused lists return 1 too, so only the comparison of the project lists before and after
    // shows whether a project was made.
    EXPECT_EQ(ImportEdl(file, "list.edl", name, 0), 1);
    MyMmioClose(file);
    const std::vector<ProjektInfo*> after = Vips();
    return after.size() > before.size() ? after.back() : nullptr;
  }

  static std::vector<ProjektInfo*> Vips() {
    std::vector<ProjektInfo*> out;
    for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v)) out.push_back(v);
    return out;
  }

  static std::vector<PlayListEntry*> Objects(ProjektInfo* vip, LONG track) {
    std::vector<PlayListEntry*> out;
    for (auto* o = FirstEntry<PlayListEntry>(&ChannelAt(vip, track)->si_Objects); o; o = NextEntry(o)) out.push_back(o);
    return out;
  }

  // Source 1 exists and source 2 does not. These lines end in CR LF, those the tests put around
  // them in LF alone, so one list carries both line ends.
  std::string Sources() const {
    return "Sample Rate: 44100\r\nSource Table Entries: 2\r\n\"" + source_ + "\"\r\n\"" + dir_ + "/missing.wav\"\r\n";
  }

  std::string source_;
};

TEST_F(EdlImportTest, AVersionOnePointTwoListPlacesItsObjects) {
  ProjektInfo* vip = Import(
      "# made by hand\n"
      "QUIB EDL File Format Version 1.2\n\n" +
      Sources() +
      "Track 1 \"Lead\"\n"
      "1 1 1000 0 0 10000 0.0 0 0 6000 -300 *default 6000 17 *DEFAULT2 first\n"
      "1 1 20000 0 100 5000 -6.0 1 0\n"
      "2 1 30000 0 0 100 0.0 0 0\n"
      "1 1 40000 0 0 999999 200 0 0\n"
      "1 1 50000 0\n"
      "Gain\n"
      "1 1 60000 0 0 100 0.0 0 0\n"
      "Track 2 \"Bass\"\n"
      "1 2 0 0 0 10000 0 0 0 0 0 *default 2000 0 *default a\n"
      "1 2 8000 0 0 10000 -100 0 1 2000 0 *default 0 0 *default b\n"
      "1 2 17000 0 0 2000 0 0 0 0 0 *default 0 0 *default c\n"
      "1 7 0 0 0 100 0 0 0\n");
  ASSERT_NE(vip, nullptr);
  EXPECT_STREQ(vip->pi_Name, "list.VIP");
  EXPECT_EQ(vip->pi_Mode, 2);
  EXPECT_EQ(vip->pi_Rate, 44100);
  EXPECT_STREQ(ChannelAt(vip, 0)->si_Name, "Lead");
  EXPECT_STREQ(ChannelAt(vip, 1)->si_Name, "Bass");

  auto lead = Objects(vip, 0);
  ASSERT_EQ(lead.size(), 3u);  // the missing source, the short line and the line after "Gain" are left out
  EXPECT_EQ(lead[0]->ple_StartZeit, 1000);
  EXPECT_EQ(lead[0]->ple_EndZeit, 11000);
  // 0 dB is stored as 65535 and the other gains scale from it: -6 dB gives 65535 x 0.5012 = 32845,
  // and -100 dB about 0.66, which is stored as 0.
  EXPECT_EQ(lead[0]->ple_Volume, 65535);
  // The two fades ask for 6000 samples each, more than the 10000 of the object can hold together,
  // so each gets half the object, 5000. The shape -300 is limited to -200, while 17 stays as it
  // is.
  EXPECT_EQ(lead[0]->ple_FadeInLength, 5000);
  EXPECT_EQ(lead[0]->ple_FadeOutLength, 5000);
  EXPECT_EQ(lead[0]->ple_FadeInShape, -200);
  EXPECT_EQ(lead[0]->ple_FadeOutShape, 17);
  // Bit 0x2000000 stands for *default2 on the fade-in, 0x4000000 for the same on the fade-out.
  // Here only the fade-out has it, written in capitals, so the case of the name does not matter.
  EXPECT_EQ(lead[0]->ple_Flags & 0x6000000u, 0x4000000u);
  EXPECT_STREQ(lead[0]->ple_Name, "first");
  EXPECT_EQ(lead[1]->ple_StartZeit, 20000);
  EXPECT_EQ(lead[1]->ple_SourceStart, 100);
  EXPECT_EQ(lead[1]->ple_Volume, 32845);
  EXPECT_EQ(lead[1]->ple_Flags & 0x200080u, 0x200080u);
  // A range beyond the source is cut to it; +200 dB is capped.
  EXPECT_EQ(lead[2]->ple_EndZeit - lead[2]->ple_StartZeit, 44100);
  EXPECT_EQ(lead[2]->ple_Volume, 2147418112);

  auto bass = Objects(vip, 1);
  // The last line of the list names track 7, which has no Track line; a fourth object here would
  // mean that it fell into the current track.
  ASSERT_EQ(bass.size(), 3u);
  EXPECT_EQ(bass[1]->ple_Volume, 0);
  EXPECT_EQ(bass[1]->ple_Flags & 0x4u, 0x4u);
  // b meets a as a crossfade; c lies under the end of b without one.
  EXPECT_EQ(bass[0]->ple_Flags & 0x80000100u, 0u);
  // a ends at 10000 and b starts at 8000, so they overlap by 2000 samples, exactly the fade-out of
  // a and the fade-in of b. c starts at 17000, before b ends at 18000, but neither has a fade
  // there.
  EXPECT_EQ(bass[1]->ple_Flags & 0x80000100u, 0x100u);
  EXPECT_EQ(bass[2]->ple_Flags & 0x80000100u, 0x80000100u);
  EXPECT_EQ(vip->pi_Length, 40000 + 44100);
}

// Fields 12 to 16 of a version 1.3 line stand in fixed columns.
std::string ColumnLine(const std::string& numbers, const std::string& shapeIn, const std::string& fadeOut,
                       const std::string& shapeOut, const std::string& name) {
  std::string line = numbers;
  auto at = [&](size_t column, const std::string& text) {
    // Columns count from 0. Blanks are added only while the line is shorter than the column; a
    // field that is too long pushes the next one out of place, so the numbers must stay within 96
    // characters.
    if (line.size() < column) line.resize(column, ' ');
    line += text;
  };
  at(96, shapeIn);
  at(129, fadeOut);
  at(148, shapeOut);
  at(181, name);
  return line;
}

TEST_F(EdlImportTest, AVersionOnePointThreeListReadsQuotedNamesFromTheirColumns) {
  const std::string full =
      ColumnLine("1 1 0 0 0 10000 0 0 0 100 5", "\"*default2\"", "200 -7", "\"my shape\"", "\"my take\"");
  // The cut at 150 falls inside the fade-out shape: its opening quote and the s remain, its
  // closing quote and the whole name are gone.
  const std::string cut =
      ColumnLine("1 2 20000 0 0 10000 0 0 0 100 5", "\"*default2\"", "200 -7", "\"s\"", "\"n\"").substr(0, 150);
  ProjektInfo* vip = Import("Vexiotone EDL File Format Version 1.3\n" + Sources() +
                            "Track 1 \"Lead Vox\" Mute: 1 Solo: 0\n" + full + "\n" +
                            "Track 2 \"B\" Mute: 0 Solo: 1\n" + "1 2 0 0 0 10000 0 0 0 100 5 \"x\"\n" + cut + "\n");
  ASSERT_NE(vip, nullptr);
  SampleInfo* t1 = ChannelAt(vip, 0);
  EXPECT_STREQ(t1->si_Name, "Lead Vox");
  // Mute is bit 0x4 in both flag words, while solo is 0x1 in the track flags and 0x2 in the effect
  // flags.
  EXPECT_EQ(t1->si_TrackFlags & 0x5u, 0x4u);
  EXPECT_EQ(t1->si_Effects.te_Flags & 0x6u, 0x4u);
  EXPECT_EQ(ChannelAt(vip, 1)->si_TrackFlags & 0x5u, 0x1u);
  EXPECT_EQ(ChannelAt(vip, 1)->si_Effects.te_Flags & 0x6u, 0x2u);
  auto lead = Objects(vip, 0);
  ASSERT_EQ(lead.size(), 1u);
  EXPECT_STREQ(lead[0]->ple_Name, "my take");
  EXPECT_EQ(lead[0]->ple_FadeInLength, 100);
  EXPECT_EQ(lead[0]->ple_FadeOutLength, 200);
  EXPECT_EQ(lead[0]->ple_FadeOutShape, -7);
  EXPECT_EQ(lead[0]->ple_Flags & 0x6000000u, 0x2000000u);
  // Lines that end before the columns are placed without their fades.
  auto second = Objects(vip, 1);
  ASSERT_EQ(second.size(), 2u);
  for (PlayListEntry* o : second) {
    // Both lines give a fade-in of 100 among their numbers, yet it is dropped with the rest, and
    // the name falls back to that of the source file without its extension.
    EXPECT_EQ(o->ple_FadeInLength, 0);
    EXPECT_STREQ(o->ple_Name, "src");
  }
}

TEST_F(EdlImportTest, BadListsGetTheirMessageAndNoProject) {
  struct Case {
    std::string text;
    // Null stands for a list that is refused without any message.
    const char* message;
  } cases[] = {
      {"QUIB EDL File Format Version 0.9\n" + Sources() + "Track 1 \"a\"\n", "Unknown EDL-Version"},
      {Sources() + "Track 1 \"a\"\n", "Unknown EDL-Format"},
      {"", "Unknown EDL-Format"},
      {std::string("RIFF\0\0\0\0WAVE", 12), "Unknown EDL-Format"},
      {"QUIB EDL File Format Version 1.0\n" + Sources() + "Track 40 \"a\"\n",
       "Quarn Trelvo can only work with up to 32 track VIPs!"},
      {"QUIB EDL File Format Version 1.0\nTrack 1 \"no rate\"\n", nullptr},
      {"QUIB EDL File Format Version 1.0\nSample Rate: 44100\n", nullptr},
  };
  for (const Case& c : cases) {
    MessageTexts();
    EXPECT_EQ(Import(c.text), nullptr) << c.text;
    auto texts = MessageTexts();
    if (c.message) {
      // (The missing source of the table has its own message first.)
      ASSERT_FALSE(texts.empty()) << c.text;
      EXPECT_EQ(texts.back(), c.message);
    } else {
      EXPECT_TRUE(texts.empty()) << c.text;
    }
    // A list refused for its header opens none of its sources.
    if (c.message && std::string(c.message).find("Unknown") == 0) {
      // The missing file in the source table would add a message of its own, so a single text
      // shows that the header was judged before the sources were opened.
      EXPECT_EQ(texts.size(), 1u) << c.text;
    }
  }
}

// The result counts the characters up to and including the closing quote: in the first line the
// quotes stand at 8 and 13, giving 14. A small buffer shortens the text to size - 1 characters but
// not the count, so size 4 stores abc and returns 8. Without a closing quote the text runs to the
// end of the line.
TEST(EdlText, ReadQuotedText) {
  struct Case {
    const char* line;
    LONG size;
    const char* want;
    LONG consumed;
  } cases[] = {{"Track 1 \"Lead\" x", 100, "Lead", 14}, {"no quote", 100, "", 0},
               {"\"abcdef\"", 4, "abc", 8},             {"\"open", 100, "open", 5}};
  for (const Case& c : cases) {
    char buffer[100];
    EXPECT_EQ(ReadQuotedText(c.line, buffer, c.size), c.consumed) << c.line;
    EXPECT_STREQ(buffer, c.want);
  }
}

}  // namespace
