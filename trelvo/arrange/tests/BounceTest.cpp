// Bouncing a range of a virtual project: the render of the audible tracks
// onto the current track, a track rendered into an object of its own, and
// the free-track searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/arrange/Bounce.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/SoloStates.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/UndoSnapshots.h"
#include "host/base/Strings.h"

namespace {

class BounceTest : public MixFixture {
 protected:
  void TearDown() override {
    if (g_GlobalInfo) g_GlobalInfo->gi_CurrentWaveProject = nullptr;
    g_AutoFadePresets[0].afp_FadeInMs = savedFade_;
    MixFixture::TearDown();
  }

  // The rendered project's frames as (left, right) in 16-bit units.
  static std::vector<std::pair<double, double>> Frames(ProjektInfo* w) {
    std::vector<std::pair<double, double>> out;
    SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
    std::vector<BYTE> bytes(static_cast<size_t>(ch->si_Length) * ch->si_BytesPerSample);
    if (ch->si_Flags & SI_FILE) {
      EXPECT_EQ(ReadSampleBytes(ch, bytes.data(), 0, static_cast<LONG>(bytes.size())), static_cast<LONG>(bytes.size()));
    } else {
      size_t at = 0;
      for (auto* be = FirstEntry<BlockEntry>(&ch->si_Blocks); be; be = NextEntry(be)) {
        const size_t n = static_cast<size_t>(be->be_End - be->be_First) * ch->si_BytesPerSample;
        std::memcpy(bytes.data() + at, be->be_Memory, std::min(n, bytes.size() - at));
        at += n;
        if (at >= bytes.size()) break;
      }
    }
    for (LONGLONG i = 0; i + 1 < ch->si_Length; i += 2) {
      if (ch->si_BytesPerSample == 2) {
        const SHORT* s = reinterpret_cast<const SHORT*>(bytes.data());
        out.push_back({s[i], s[i + 1]});
      } else {
        const float* f = reinterpret_cast<const float*>(bytes.data());
        out.push_back({f[i] * 32768.0, f[i + 1] * 32768.0});
      }
    }
    return out;
  }

  static std::vector<PlayListEntry*> ObjectsOf(SampleInfo* t) {
    std::vector<PlayListEntry*> v;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) v.push_back(o);
    return v;
  }

  // Two tracks, each with one object over [0, 8000): track 0 plays 1000 /
  // -1000, track 1 plays 300 / 200. The range is [2000, 5000).
  ProjektInfo* TwoTracks() {
    ProjektInfo* v = Vip(2, 10000);
    Object(TrackOf(v, 0), Constant(8000, 1000, -1000), 0, 8000);
    Object(TrackOf(v, 1), Constant(8000, 300, 200), 0, 8000);
    for (LONG t = 0; t < 2; ++t) UpdateTrackOverlaps(v, TrackOf(v, t));
    v->pi_RangeInfo.ri_Left = 2000;
    v->pi_RangeInfo.ri_Right = 5000;
    return v;
  }

  ProjektInfo* Keep(ProjektInfo* w) {
    if (w) waves_.push_back(w);
    return w;
  }

  LONG savedFade_ = g_AutoFadePresets[0].afp_FadeInMs;
};

struct Expect {
  const char* name;
  DWORD track0Flags, track1Flags;
  LONG track1Target;  // 0, or kTrackInactive
  int floatSamples;
  double left, right;      // the rendered frames
  size_t track0, track1;   // objects left on each track afterwards
};

TEST_F(BounceTest, BouncesWhatIsAudibleOntoTheCurrentTrack) {
  const Expect cases[] = {
      {"both tracks", 0, 0, 0, 0, 1300, -800, 3, 2},
      {"float samples", 0, 0, 0, 1, 1300, -800, 3, 2},
      // A muted or inactive track is not heard and keeps its objects.
      {"second muted", 0, TF_MUTED, 0, 0, 1000, -1000, 3, 1},
      {"second inactive", 0, 0, kTrackInactive, 0, 1000, -1000, 3, 1},
      // With a solo track only that one is heard and cleared.
      {"second solo", 0, TF_SOLO, 0, 0, 300, 200, 2, 2},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* v = TwoTracks();
    TrackOf(v, 0)->si_TrackFlags |= c.track0Flags;
    TrackOf(v, 1)->si_TrackFlags |= c.track1Flags;
    if (c.track1Target) GetTrackRouting(TrackOf(v, 1))->tr_Target = c.track1Target;
    UpdateTrackSoloStates(v);
    const DWORD undo = g_UndoFlags;
    g_UndoFlags |= UF_SNAPSHOT_UNDO;
    const LONG snapshots = v->pi_UndoSnapshotCount;
    ProjektInfo* w = Keep(BounceRange(v, c.floatSamples));
    g_UndoFlags = undo;
    EXPECT_EQ(v->pi_UndoSnapshotCount, snapshots + 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pi_Length, 3000);
    EXPECT_EQ(FirstEntry<SampleInfo>(&w->pi_Channels)->si_BytesPerSample, c.floatSamples ? 4 : 2);
    const auto frames = Frames(w);
    ASSERT_EQ(frames.size(), 3000u);
    for (size_t i = 0; i < frames.size(); i += 499) {
      EXPECT_NEAR(frames[i].first, c.left, 0.01) << i;
      EXPECT_NEAR(frames[i].second, c.right, 0.01) << i;
    }
    // The current track (0) holds the render over the range.
    const auto on0 = ObjectsOf(TrackOf(v, 0));
    ASSERT_EQ(on0.size(), c.track0);
    const auto on1 = ObjectsOf(TrackOf(v, 1));
    EXPECT_EQ(on1.size(), c.track1);
    bool found = false;
    for (PlayListEntry* o : on0)
      if (o->ple_PI == w) {
        found = true;
        EXPECT_EQ(o->ple_StartZeit, 2000);
        EXPECT_EQ(o->ple_EndZeit, 5000);
      }
    EXPECT_TRUE(found);
    // The render leaves no work bits behind.
    EXPECT_EQ(TrackOf(v, 0)->si_Flags2 & (BOUNCE_RECEIVES | BOUNCE_LEFT_OUT | BOUNCE_TO_OUTPUT), 0u);
    EXPECT_EQ(TrackOf(v, 1)->si_Flags2 & (BOUNCE_RECEIVES | BOUNCE_LEFT_OUT | BOUNCE_TO_OUTPUT), 0u);
  }
}

TEST_F(BounceTest, BouncingTheSameSpanAgainPlaysTheSame) {
  // What is bounced sounds as before over the range: a second render of the
  // range gives the same samples.
  ProjektInfo* v = TwoTracks();
  ProjektInfo* first = Keep(BounceRange(v, 0));
  ASSERT_NE(first, nullptr);
  v->pi_RangeInfo.ri_Left = 1000;
  v->pi_RangeInfo.ri_Right = 6000;
  ProjektInfo* second = Keep(RenderVipSpan(v, 1000, 6000, 0, "again"));
  ASSERT_NE(second, nullptr);
  const auto frames = Frames(second);
  ASSERT_EQ(frames.size(), 5000u);
  for (size_t i = 0; i < frames.size(); i += 250) {
    EXPECT_EQ(frames[i].first, 1300) << i;
    EXPECT_EQ(frames[i].second, -800) << i;
  }
}

TEST_F(BounceTest, ACursorBouncesTheWholeProjectAndAnEmptyProjectNothing) {
  ProjektInfo* v = TwoTracks();
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 4000;
  ProjektInfo* w = Keep(BounceRange(v, 0));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pi_Length, 10000);
  const auto frames = Frames(w);
  EXPECT_EQ(frames[100].first, 1300);
  EXPECT_EQ(frames[9000].first, 0);  // past the objects

  // Nothing to render: nothing changes and no project is made.
  ProjektInfo* empty = Vip(1, 0);
  EXPECT_EQ(BounceRange(empty, 0), nullptr);
  EXPECT_EQ(RenderVipSpan(v, 3000, 3000, 0, "none"), nullptr);
}

TEST_F(BounceTest, ATrackRendersIntoAnObjectCrossfadedWithWhatStays) {
  g_AutoFadePresets[0].afp_FadeInMs = 10;  // 441 frames at 44.1 kHz
  ProjektInfo* v = TwoTracks();
  // A track the user switched off stays off.
  TrackOf(v, 1)->si_Flags2 |= BOUNCE_LEFT_OUT;
  PlayListEntry* o = RenderTrackRangeToObject(v, 0, "take", 0, BOUNCE_CROSSFADE_MARGIN);
  ASSERT_NE(o, nullptr);
  Keep(o->ple_PI);
  EXPECT_NE(TrackOf(v, 1)->si_Flags2 & BOUNCE_LEFT_OUT, 0u);
  EXPECT_EQ(TrackOf(v, 0)->si_Flags2 & (BOUNCE_LEFT_OUT | BOUNCE_RECEIVES | BOUNCE_TO_OUTPUT), 0u);
  // The render spans the range and the margin on each side.
  EXPECT_EQ(o->ple_PI->pi_Length, 3000 + 2 * 441);
  const auto frames = Frames(o->ple_PI);
  for (size_t i = 0; i < frames.size(); i += 300) EXPECT_EQ(frames[i].first, 1000) << i;
  // Three objects: the two parts of the old one and the render, which
  // overlaps each by half the margin, with crossfades.
  const auto objects = ObjectsOf(TrackOf(v, 0));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->ple_EndZeit, 2000);
  EXPECT_EQ(objects[2]->ple_StartZeit, 5000);
  EXPECT_EQ(o->ple_StartZeit, 2000 - 220);
  // The right overlap is what the truncated half leaves of the margin.
  EXPECT_EQ(o->ple_EndZeit, 5000 + (441 - 220));
  EXPECT_GT(o->ple_FadeInLength, 0);
  EXPECT_GT(o->ple_FadeOutLength, 0);
  EXPECT_NE(o->ple_Flags & OF_SELECTED, 0u);
  // Track 1 is untouched.
  EXPECT_EQ(ObjectsOf(TrackOf(v, 1)).size(), 1u);
}

TEST_F(BounceTest, OneTrackRendersOnItsOwnInFloat) {
  ProjektInfo* v = TwoTracks();
  // Without the margin the object is exactly the range and stays unselected
  // on request.
  PlayListEntry* o = RenderTrackRangeToObject(v, 1, "b", 1, BOUNCE_KEEP_SELECTION);
  ASSERT_NE(o, nullptr);
  Keep(o->ple_PI);
  EXPECT_EQ(o->ple_StartZeit, 2000);
  EXPECT_EQ(o->ple_EndZeit, 5000);
  EXPECT_EQ(o->ple_Flags & OF_SELECTED, 0u);
  const auto frames = Frames(o->ple_PI);
  ASSERT_EQ(frames.size(), 3000u);
  EXPECT_NEAR(frames[10].first, 300, 0.01);
  EXPECT_NEAR(frames[10].second, 200, 0.01);
  // The other track's objects were not heard and are untouched.
  EXPECT_EQ(ObjectsOf(TrackOf(v, 0)).size(), 1u);
}

TEST_F(BounceTest, TheRenderIsAFileInTheRecordFolderWithAFreeName) {
  ProjektInfo* v = TwoTracks();
  host::CopyBounded(v->pi_Folder, sizeof v->pi_Folder, dir_.c_str());
  const std::string savedRecord = g_Settings.RecordDirectory;
  g_Settings.RecordDirectory[0] = '\0';
  std::strcpy(v->pi_Name, "Song.VIP");
  // A file of the first name is the user's and stays as it is.
  { std::ofstream(dir_ + "/Song_Bounce1.WAV") << "mine"; }
  ProjektInfo* w = Keep(BounceRange(v, 0));
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->pi_Flags & SI_FILE, 0u);
  EXPECT_STREQ(w->pi_Name, "Song_Bounce2");
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/Song_Bounce1.WAV"), 4u);
  const auto frames = Frames(w);
  ASSERT_EQ(frames.size(), 3000u);
  EXPECT_EQ(frames[1500].first, 1300);
  EXPECT_EQ(frames[1500].second, -800);
  host::CopyBounded(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, savedRecord.c_str());
}

// The bounce of a whole project is its mix: the same frames as the VIP's
// WAV export, in a file that sox reads as 16-bit stereo of that length.
TEST_F(BounceTest, TheBounceOfAProjectEqualsItsMixRenderAndSoxReadsIt) {
  if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing";
  ProjektInfo* v = Vip(2, 6000);
  Object(TrackOf(v, 0), Source(6000, 2, 16, [](LONG i, int c) { return (i * 7 % 4000 - 2000) * (c ? -1 : 1); }), 0, 6000);
  Object(TrackOf(v, 1), Source(3000, 2, 16, [](LONG i, int c) { return c ? 300 + i % 50 : -(i % 900); }), 1500, 4500);
  for (LONG t = 0; t < 2; ++t) UpdateTrackOverlaps(v, TrackOf(v, t));
  host::CopyBounded(v->pi_Folder, sizeof v->pi_Folder, dir_.c_str());
  std::strcpy(v->pi_Name, "Mix.VIP");
  const std::string savedRecord = g_Settings.RecordDirectory;
  g_Settings.RecordDirectory[0] = '\0';
  const std::string exported = dir_ + "/export.wav";
  ASSERT_EQ(ExportProjectAsWave(v, exported.c_str()), 1);
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 0;
  ProjektInfo* w = Keep(BounceRange(v, 0));
  host::CopyBounded(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, savedRecord.c_str());
  ASSERT_NE(w, nullptr);
  SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
  ASSERT_TRUE(ch->si_Extension);
  // The program's own path, with its separators as the system names them.
  std::string bounced = ch->si_Extension->sf_Name;
  std::replace(bounced.begin(), bounced.end(), '\\', '/');
  // sox reads both; the raw samples are compared as sox decodes them.
  auto soxi = [](const std::string& option, const std::string& f) {
    std::string out;
    if (FILE* p = popen(("sox --i " + option + " '" + f + "' 2>/dev/null").c_str(), "r")) {
      char line[64] = "";
      if (std::fgets(line, sizeof line, p)) out = line;
      pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  };
  EXPECT_EQ(soxi("-s", bounced), "6000");
  EXPECT_EQ(soxi("-c", bounced), "2");
  EXPECT_EQ(soxi("-b", bounced), "16");
  auto raw = [&](const std::string& f) {
    const std::string r = f + ".raw";
    EXPECT_EQ(std::system(("sox '" + f + "' -t raw -e signed -b 16 '" + r + "'").c_str()), 0) << f;
    std::ifstream in(r, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string mix = raw(exported), bounce = raw(bounced);
  ASSERT_EQ(mix.size(), 6000u * 4);
  EXPECT_TRUE(mix == bounce) << "the bounce differs from the mix render";
  const auto frames = Frames(w);
  ASSERT_EQ(frames.size(), 6000u);
  EXPECT_EQ(frames[2000].first, (2000 * 7 % 4000 - 2000) + -(500 % 900)) << "both tracks are in it";
}

TEST_F(BounceTest, FreeTrackSearches) {
  ProjektInfo* v = Vip(3, 10000);
  Object(TrackOf(v, 0), Constant(1000, 1, 1), 0, 1000);
  Object(TrackOf(v, 1), Constant(1000, 1, 1), 2000, 3000);
  SampleInfo* t = nullptr;
  struct Span {
    LONG track, position, length;
    bool free;
  } spans[] = {{0, 500, 100, false}, {0, 1000, 500, true}, {1, 1500, 600, false}, {1, 1500, 500, true},
               {7, 0, 5000, true}};  // index beyond the last: the last track
  for (const Span& s : spans) {
    EXPECT_EQ(IsTrackSpanFree(v, s.track, s.position, s.length, &t), s.free) << s.track << " " << s.position;
    EXPECT_EQ(t, TrackOf(v, std::min<LONG>(s.track, 2)));
  }
  SelectTrack(v, 0);
  EXPECT_EQ(FindFreeTrack(v, 5000, 100), 0);   // the first track is free there
  EXPECT_EQ(FindFreeTrack(v, 500, 100), 1);    // below track 0
  EXPECT_EQ(FindFreeTrack(v, 0, 2500), 2);     // below the lowest used (1)
  Object(TrackOf(v, 2), Constant(1000, 1, 1), 0, 1000);
  EXPECT_EQ(FindFreeTrack(v, 0, 500), -1);     // a new track
}

}  // namespace
