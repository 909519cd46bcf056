// Overviews: the layout and its byte rule, the builder's points (mono and
// interleaved stereo), the background pass over a real file, companion files
// and their rebuild, the clipping warning, patches, pairs and the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/audiofiles/OverviewNames.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/song/tests/SongFixture.h"

namespace AF = AudioFileField;

namespace {

std::string Bytes(const uint8_t* p, size_t n) {
  std::string s;
  char b[8];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %d" : "%d", static_cast<int8_t>(p[i]));
    s += b;
  }
  return s;
}

// A 16-bit PCM WAV written byte by byte.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels) {
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  std::string h = "RIFF";
  auto u32 = [&](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + data);
  h += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(44100);
  u32(44100u * 2 * channels);
  u16(static_cast<uint16_t>(2 * channels));
  u16(16);
  h += "data";
  u32(data);
  h.append(reinterpret_cast<const char*>(samples.data()), data);
  host::test::WriteWholeFile(path, h);
}

TEST(OverviewLayout, SizeRuleAndHighByte) {
  for (auto [frames, size] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 8}, {1, 10}, {255, 10}, {256, 10}, {257, 12}, {512, 12}, {44100 * 60, 8 + 2 * 10336}})
    EXPECT_EQ(OverviewSizeFor(frames), size) << frames;
  for (auto [value, byte] : std::vector<std::pair<int32_t, int>>{{0, 0},
                                                                 {255, 0},
                                                                 {256, 1},
                                                                 {32767, 127},
                                                                 {-1, 0},
                                                                 {-255, 0},
                                                                 {-256, -1},
                                                                 {-257, -1},
                                                                 {-511, -1},
                                                                 {-512, -2},
                                                                 {-32768, -128}})
    EXPECT_EQ(OverviewByte(value), byte) << value;
}

TEST(OverviewLayout, BuilderPointsMonoAndStereo) {
  struct Case {
    const char* name;
    bool stereo;
    std::vector<int16_t> samples;  // the rest of each point is silence
    const char* points;
  };
  std::vector<int16_t> ramp(300);
  for (int i = 0; i < 300; ++i) ramp[static_cast<size_t>(i)] = static_cast<int16_t>(i * 100 - 20000);
  const Case cases[] = {
      // Points start at 0 / 0: an all-positive point keeps a first byte of 0.
      {"positive point", false, {1000, 5000, 300}, "0 19"},
      {"negative rounds toward zero", false, {-300, -256, -100}, "-1 0"},
      {"257 frames give two points", false, ramp, "-78 21 0 38"},
      // Stereo: left magnitude up, right magnitude down; full scale clamps.
      {"stereo signs", true, {100, -9000, -7000, 3000, 512, 0}, "-35 27"},
      {"stereo full scale", true, {-32768, -32768}, "-127 127"},
  };
  for (const Case& c : cases) {
    const int32_t frames = static_cast<int32_t>(c.samples.size()) / (c.stereo ? 2 : 1);
    Handle h = NewHandleClear(OverviewSizeFor(frames));
    OverviewBuilder b;
    InitOverviewBuilder(&b, frames, c.stereo, 0, false, h);
    // Fed in two blocks, so that a point carries over a block's end.
    const int32_t half = static_cast<int32_t>(c.samples.size()) / 2;
    OverviewBlock(&b, c.samples.data(), half);
    OverviewBlock(&b, c.samples.data() + half, static_cast<int32_t>(c.samples.size()) - half);
    EXPECT_EQ(FinishOverview(&b), OverviewSizeFor(frames)) << c.name;
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t*>(h->data) + 8, static_cast<size_t>(OverviewSizeFor(frames) - 8)),
              c.points)
        << c.name;
    DisposeHandle(h);
  }
}

TEST(OverviewLayout, PointsBeyondTheHandleAreNotWritten) {
  // A handle of one point fed three points' samples keeps its size.
  Handle h = NewHandleClear(10);
  std::vector<int16_t> s(768, 20000);
  OverviewBuilder b;
  InitOverviewBuilder(&b, 768, false, 0, false, h);
  b.capacity = 10;
  OverviewBlock(&b, s.data(), 768);
  EXPECT_EQ(FinishOverview(&b), 10);
  EXPECT_EQ(Bytes(reinterpret_cast<uint8_t*>(h->data) + 8, 2), "0 78");
  DisposeHandle(h);
}

TEST(OverviewLayout, ClippedRunsAreCountedPerPointAndClassed) {
  struct Case {
    std::vector<int> runs;
    int longest;
  };
  const Case cases[] = {{{3, 3, 1}, 0}, {{5}, 5}, {{4, 2}, 4}, {{9, 3}, 6}, {{}, 0}};
  for (const Case& c : cases) {
    std::vector<int16_t> s;
    for (int run : c.runs) {
      for (int i = 0; i < run; ++i) s.push_back(i & 1 ? -32767 : 32767);
      s.push_back(1000);
    }
    s.resize(512, 0);
    OverviewBuilder b;
    InitOverviewBuilder(&b, 512, false, 0, true, nullptr);
    OverviewBlock(&b, s.data(), 512);
    FinishOverview(&b);
    EXPECT_EQ(LongestClippedRun(&b), c.longest) << c.runs.size();
    EXPECT_EQ(b.clippedRuns, static_cast<int32_t>(c.runs.size()));
  }
}

class OverviewFilesTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    folder_ = host::test::MakeTempFolder("overviews");
  }
  void TearDown() override {
    host::test::SetTickOffset(0);
    std::filesystem::remove_all(folder_);
    SongTest::TearDown();
  }
  FileSpec Spec(const std::string& name) {
    FileSpec s{};
    PathToFileSpec((folder_ + "/" + name).c_str(), &s);
    return s;
  }
  // Runs the background jobs to their end, the clock moved on each step.
  void RunJobs() {
    int64_t now = 0;
    for (int i = 0; i < 100000 && BackgroundJobCount() > 0; ++i) {
      now += 16 * 8;
      host::test::SetTickOffset(now);
      RunBackgroundStep();
    }
    ASSERT_EQ(BackgroundJobCount(), 0);
  }
  int32_t Add(const std::string& name) {
    FileSpec s = Spec(name);
    const int32_t id = AddAudioFileToSong(&s);
    EXPECT_GE(id, 0) << name;
    return id;
  }
  std::string Overview(int32_t id) {
    uint8_t* r = GetAudioFile(id);
    Handle h = AudioFileOverview(r);
    if (!h) return "";
    return std::string(h->data, static_cast<size_t>(AF32(r, AF::OverviewSize)));
  }
  std::string folder_;
};

TEST_F(OverviewFilesTest, ASoxFilesOverviewEqualsNumpysByteForByte) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
  struct Case {
    const char* name;
    const char* synth;
  };
  const Case cases[] = {
      {"mono.wav", "-c 1 synth 1.013 whitenoise vol 0.7"},
      {"tone.wav", "-c 1 synth 0.5 sine 440 vol 0.8"},
      {"stereo.wav", "-c 2 synth 0.731 sine 300 sine 5000 vol 0.9"},
      {"loud.wav", "-c 1 synth 0.2 square 50 vol 1.0"},
  };
  for (const Case& c : cases) {
    const std::string path = folder_ + "/" + c.name;
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 " + std::string(c.synth, 5) + path + " " + (c.synth + 5)).c_str()), 0) << c.name;
    const int32_t id = Add(c.name);
    RunJobs();
    std::string expected;
    ASSERT_EQ(std::system(("/usr/bin/python3 " TEST_SOURCE_DIR "/overview_model.py " + path + " " + path + ".expected")
                              .c_str()),
              0);
    expected = host::test::ReadWholeFile(path + ".expected");
    ASSERT_GT(expected.size(), 8u);
    EXPECT_TRUE(Overview(id) == expected) << c.name;
    // The companion holds the same bytes.
    char companion[300];
    std::snprintf(companion, sizeof companion, "%s", path.c_str());
    SetOverviewExtension(companion);
    EXPECT_TRUE(host::test::ReadWholeFile(companion) == expected) << companion;
  }
}

TEST_F(OverviewFilesTest, CompanionsAreReadOrDeletedAndRebuilt) {
  std::vector<int16_t> s(1000);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i % 50) * 400 - 10000);
  WriteWav(folder_ + "/take.wav", s, 1);
  const int32_t id = Add("take.wav");
  RunJobs();
  const std::string built = Overview(id);
  ASSERT_EQ(built.size(), 16u);
  const std::string companion = folder_ + "/take.ovm";
  ASSERT_EQ(host::test::ReadWholeFile(companion), built);
  FileSpec spec = Spec("take.wav");
  // Read back as it stands.
  Handle h = ReadOverviewFile(&spec, 1000);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(h->data, 16), built);
  DisposeHandle(h);
  struct Bad {
    const char* what;
    int at;
    uint8_t value;
  };
  for (const Bad& b : {Bad{"first word differs", 0, 0xE9}, Bad{"second word not 0", 5, 1}, Bad{"short", -6, 0},
                        Bad{"too long", -100, 0}}) {
    std::string bad = built;
    if (b.at == -6) bad.resize(6);
    else if (b.at == -100) bad += std::string(100, '\0');
    else bad[static_cast<size_t>(b.at)] = static_cast<char>(b.value);
    host::test::WriteWholeFile(companion, bad);
    EXPECT_EQ(ReadOverviewFile(&spec, 1000), nullptr) << b.what;
    EXPECT_FALSE(std::filesystem::exists(companion)) << b.what;
    // Opening the file again builds and writes it anew.
    LoadOverview(GetAudioFile(id), &spec, nullptr);
    RunJobs();
    EXPECT_EQ(Overview(id), built) << b.what;
    EXPECT_EQ(host::test::ReadWholeFile(companion), built) << b.what;
  }
  // A companion that is read is taken without a pass.
  LoadOverview(GetAudioFile(id), &spec, nullptr);
  EXPECT_EQ(BackgroundJobCount(), 0);
  EXPECT_EQ(Overview(id), built);
}

TEST_F(OverviewFilesTest, CompanionNamesFollowTheSplitExtension) {
  for (auto [name, companion] : std::vector<std::pair<const char*, const char*>>{
           {"Take.wav", "Take.ovm"}, {"Take.wal", "Take.ovl"}, {"Take.war", "Take.ovr"},
           {"Vox.ail", "Vox.ovl"}, {"Vox.aur", "Vox.ovr"}, {"noext", "noext.ovm"}}) {
    char n[260];
    std::strcpy(n, name);
    SetOverviewExtension(n);
    EXPECT_STREQ(n, companion);
  }
  // Deleting an audio file takes its companion with it.
  host::test::WriteWholeFile(folder_ + "/Take.war");
  host::test::WriteWholeFile(folder_ + "/Take.ovr");
  FileSpec s = Spec("Take.war");
  EXPECT_EQ(FSpDelete(&s), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/Take.ovr"));
}

TEST_F(OverviewFilesTest, ARecordingWithRunsOfFiveFullScaleSamplesWarns) {
  struct Case {
    int run;
    bool recorded;
    const char* alert;
  };
  const Case cases[] = {
      {5, true, "[1][Recording file|\"rec5.wav\"|is probably clipped|(5 contiguous samples).|][Continue]"},
      {3, true, nullptr},
      {7, false, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> s(2000, 0);
    for (int i = 0; i < c.run; ++i) s[static_cast<size_t>(700 + i)] = 32767;
    const std::string name = "rec" + std::to_string(c.run) + ".wav";
    WriteWav(folder_ + "/" + name, s, 1);
    FileSpec spec = Spec(name);
    const int32_t id = AddAudioFileToSong(&spec);
    ASSERT_GE(id, 0);
    RunJobs();  // the pass at the drop
    Alerts();
    if (c.recorded) GetAudioFile(id)[AF::Flags] |= 0x08;
    ASSERT_NE(CreateOverview(id, true), nullptr);
    RunJobs();
    std::vector<std::string> alerts = Alerts();
    if (c.alert) {
      ASSERT_EQ(alerts.size(), 1u) << name;
      EXPECT_EQ(alerts[0], c.alert);
    } else {
      EXPECT_TRUE(alerts.empty()) << name;
    }
  }
}

TEST_F(OverviewFilesTest, PatchingAPointsMiddleFoldsInItsEarlierSamples) {
  std::vector<int16_t> s(600, 0);
  s[10] = -20000;  // before the patch, in the same point
  s[300] = 9000;
  WriteWav(folder_ + "/p.wav", s, 1);
  const int32_t id = Add("p.wav");
  RunJobs();
  EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(Overview(id).data()) + 8, 6), "-78 0 0 35 0 0");
  // New samples for frames 100..399 (the file itself is unchanged: the
  // patch reads only the point's earlier frames 0..99 from it).
  std::vector<int16_t> fresh(300, 0);
  fresh[50] = 12800;     // frame 150
  fresh[250] = -25600;   // frame 350
  OverviewPatch p;
  InitOverviewPatch(&p, id, 100, 1);
  PatchOverview(&p, fresh.data(), 100);
  PatchOverview(&p, fresh.data() + 100, 200);
  // Point 0 keeps -20000 from frame 10; point 1 has only the patched part
  // so far (frames 256..399), written when the point completes later.
  EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(Overview(id).data()) + 8, 6), "-78 50 0 35 0 0");
  std::vector<int16_t> tail(200, 0);
  PatchOverview(&p, tail.data(), 200);  // frames 400..599 up to the end
  EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(Overview(id).data()) + 8, 6), "-78 50 -100 0 0 0");
}

TEST_F(OverviewFilesTest, APairsOverviewTakesTheWiderBytes) {
  std::vector<int16_t> l(512, 0), r(512, 0);
  l[0] = 5000;
  l[300] = -3000;
  r[1] = -9000;
  r[400] = 20000;
  WriteWav(folder_ + "/Take.wal", l, 1);
  WriteWav(folder_ + "/Take.war", r, 1);
  const int32_t a = Add("Take.wal"), b = Add("Take.war");
  RunJobs();
  Handle both = CombineOverviews(GetAudioFile(a), GetAudioFile(b));
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(Bytes(reinterpret_cast<uint8_t*>(both->data) + 8, 4), "-35 19 -11 78");
  EXPECT_EQ(Get32(reinterpret_cast<uint8_t*>(both->data)), 512);
  DisposeHandle(both);
  EXPECT_EQ(CombineOverviews(GetAudioFile(a), GetAudioFile(a)), AudioFileOverview(GetAudioFile(a)));
  EXPECT_EQ(CombineOverviews(GetAudioFile(a), nullptr), AudioFileOverview(GetAudioFile(a)));
}

// The rows a column of a picture has set, as "top..bottom".
std::string ColumnRows(const OverviewPicture& pic, int x) {
  int top = -1, bottom = -1;
  for (int y = 0; y < pic.rows; ++y)
    if (pic.bits[static_cast<size_t>(y) * pic.rowBytes + x / 8] & (0x80 >> (x & 7))) {
      if (top < 0) top = y;
      bottom = y;
    }
  return std::to_string(top) + ".." + std::to_string(bottom);
}

TEST(OverviewPictureTest, ColumnsAreFilledBetweenTheirMarks) {
  // Four points: full up, half down, quiet, full both ways.
  const uint8_t ov[8 + 8] = {0, 4, 0, 0, 0, 0, 0, 0, 0, 127, 192, 0, 0, 0, 128, 127};
  std::vector<uint8_t> bits(4 * 42);
  struct Case {
    const char* name;
    int width, pixels;
    bool stretch;
    int32_t frames;
    int columns;
    std::vector<std::pair<int, const char*>> rows;
  };
  const Case cases[] = {
      // One column per point: top = 20 - max * 20 / 128, bottom at least a row lower.
      {"one per point", 4, 4, false, 1024, 4, {{0, "1..20"}, {1, "20..30"}, {2, "20..21"}, {3, "1..40"}}},
      // Two points per column: the lowest first and highest second byte.
      {"two per column", 2, 2, false, 1024, 2, {{0, "1..30"}, {1, "1..40"}}},
      // Stretched: each point covers 3 pixels.
      {"stretched", 12, 12, true, 1024, 12, {{0, "1..20"}, {2, "1..20"}, {3, "20..30"}, {11, "1..40"}}},
      // A remainder spread half a step in: spans of 3, 2, 3 and 2 pixels.
      {"spread", 10, 10, true, 1024, 10,
       {{2, "1..20"}, {3, "20..30"}, {4, "20..30"}, {5, "20..21"}, {7, "20..21"}, {8, "1..40"}, {9, "1..40"}}},
      // Cut at the picture's right edge.
      {"cut", 5, 10, true, 1024, 5, {{4, "20..30"}}},
      // Four points in three columns: one, two, one.
      {"combined", 3, 3, false, 1024, 3, {{0, "1..20"}, {1, "20..30"}, {2, "1..40"}}},
      // Without stretch, fewer points than pixels give a column per point.
      {"unstretched", 10, 10, false, 1024, 4, {{0, "1..20"}, {3, "1..40"}}},
      // A pixel offset skips the pixels left of the picture.
      {"offset", 6, 12, true, 1024, 6, {{0, "20..30"}, {3, "20..21"}}},
  };
  for (const Case& c : cases) {
    std::fill(bits.begin(), bits.end(), 0);
    OverviewPicture pic;
    pic.bits = bits.data();
    const int offset = std::string(c.name) == "offset" ? 3 : 0;
    EXPECT_EQ(RenderOverview(&pic, c.width, 40, c.pixels, offset, c.stretch, ov, sizeof ov, 0, c.frames), c.columns)
        << c.name;
    for (auto [x, rows] : c.rows) EXPECT_EQ(ColumnRows(pic, x), rows) << c.name << " column " << x;
    // Nothing right of the drawn columns.
    if (c.columns < pic.rowBytes * 8) {
      EXPECT_EQ(ColumnRows(pic, c.columns), "-1..-1") << c.name;
    }
  }
  OverviewPicture pic;
  pic.bits = bits.data();
  EXPECT_EQ(RenderOverview(&pic, 0, 40, 4, 0, false, ov, sizeof ov, 0, 1024), 0);
  EXPECT_EQ(RenderOverview(&pic, 4, 0x8000, 4, 0, false, ov, sizeof ov, 0, 1024), 0);
  EXPECT_EQ(RenderOverview(&pic, 4, 40, 4, 0, false, nullptr, 0, 0, 1024), 0);
  EXPECT_EQ(RenderOverview(&pic, 4, 40, 4, 0, false, ov, sizeof ov, 4096, 1024), 0);
}

}  // namespace
