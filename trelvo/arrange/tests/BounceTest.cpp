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
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/Memory.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/WaveOutput.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/VPointer.h"
#include "host/base/Strings.h"
#include "host/user/Scripted.h"
#include "trelvo/engine/TrackEffectState.h"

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
  // Bounce marks left on a track are cleared on every track after the
  // render, other bits of the word kept.
  TrackOf(v, 1)->si_Flags2 |= kBounceMarks | DWORD{SF2_PEAKS_PENDING};
  PlayListEntry* o = RenderTrackRangeToObject(v, 0, "take", 0, BOUNCE_CROSSFADE_MARGIN);
  ASSERT_NE(o, nullptr);
  Keep(o->ple_PI);
  EXPECT_EQ(TrackOf(v, 1)->si_Flags2 & (kBounceMarks | SF2_PEAKS_PENDING), DWORD{SF2_PEAKS_PENDING});
  EXPECT_EQ(TrackOf(v, 0)->si_Flags2 & kBounceMarks, 0u);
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

// Seven tracks: 0 into submix 3, 1 into submix 2, submix 2 into submix 3,
// 4 sending half its level to AUX 5, 6 plain. Each plays a constant of its
// own (left channel), the buses and the AUX nothing of their own.
class BounceMarksTest : public BounceTest {
 protected:
  static constexpr LONG kLen = 4000;
  static constexpr SHORT kLevel[7] = {100, 1000, 0, 0, 4000, 0, 8000};
  ProjektInfo* Routed() {
    ProjektInfo* v = Vip(7, kLen);
    for (LONG i = 0; i < 7; ++i)
      if (kLevel[i]) Object(TrackOf(v, i), Constant(kLen, kLevel[i], 0), 0, kLen);
    for (LONG i = 0; i < 7; ++i) UpdateTrackOverlaps(v, TrackOf(v, i));
    auto route = [&](LONG from, LONG bus) {
      TrackOf(v, from)->si_TrackKind |= ROUTE_TO_SUBMIX;
      GetTrackRouting(TrackOf(v, from))->tr_Target = bus;
    };
    route(0, 3);
    route(1, 2);
    route(2, 3);
    TrackOf(v, 2)->si_TrackKind |= ROUTE_IS_SUBMIX;
    TrackOf(v, 3)->si_TrackKind |= ROUTE_IS_SUBMIX;
    TrackOf(v, 5)->si_TrackKind |= ROUTE_IS_AUX;
    const SendEntry send{0, 5, 0.5f};
    void* table = MyGlobalAlloc(SendTableBytes(1), kSendTableMemType, 0);
    *static_cast<LONG*>(table) = 1;
    std::memcpy(static_cast<BYTE*>(table) + 4, &send, sizeof send);
    TrackOf(v, 4)->si_Effects.te_Sends = table;
    // Track 0 sends at full level to the AUX too; track 1 names track 6,
    // which takes no sends.
    const SendEntry full{0, 5, 1.0f}, other{0, 6, 1.0f};
    for (const auto& [track, entry] : {std::pair{0, &full}, std::pair{1, &other}}) {
      table = MyGlobalAlloc(SendTableBytes(1), kSendTableMemType, 0);
      *static_cast<LONG*>(table) = 1;
      std::memcpy(static_cast<BYTE*>(table) + 4, entry, sizeof *entry);
      TrackOf(v, track)->si_Effects.te_Sends = table;
    }
    v->pi_RangeInfo.ri_Left = 1000;
    v->pi_RangeInfo.ri_Right = 3000;
    return v;
  }
  static void Select(ProjektInfo* v, LONG first, LONG last) {
    v->pi_RangeInfo.ri_StartChannel = first;
    v->pi_RangeInfo.ri_EndChannel = last;
  }
};

constexpr DWORD L = BOUNCE_LEFT_OUT, O = BOUNCE_TO_OUTPUT, S = BOUNCE_BY_SEND;

// The marks of each selection, and the mix the render makes with them.
TEST_F(BounceMarksTest, TheSelectionMarksTracksThroughBusesAndSends) {
  struct Case {
    const char* name;
    LONG first, last;
    DWORD marks[7];
    double mix;  // the render's left channel
  } cases[] = {
      {"a plain track", 6, 6, {L, L, L, L, L, L, 0}, 8000},
      {"routed to a bus outside", 0, 0, {O, L, L, L, L, L, L}, 100},
      {"a bus: its inputs, nested", 3, 3, {0, 0, 0, 0, L, L, L}, 1100},
      {"a nested bus, its bus outside", 2, 2, {L, 0, O, L, L, L, L}, 1000},
      {"an AUX: its senders by send", 5, 5, {S, L, L, L, S, 0, L}, 2100},
      {"an AUX and a sender", 4, 5, {S, L, L, L, 0, 0, L}, 6100},
      // Track 0 is heard through its bus: its output is kept.
      {"a bus, a track and an AUX, named last to first", 5, 3, {0, 0, 0, 0, 0, 0, L}, 7200},
      {"from a track to its bus", 0, 3, {0, 0, 0, 0, L, L, L}, 1100},
      {"to a nested bus, the outer bus outside", 2, 0, {O, 0, O, L, L, L, L}, 1100},
      {"past the last track", 5, 9, {S, L, L, L, S, 0, 0}, 10100},
      {"no track selection: the current", -1, -1, {L, L, L, L, L, L, 0}, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* v = Routed();
    SelectTrack(v, 6);
    Select(v, c.first, c.last);
    TrackOf(v, 6)->si_Flags2 |= SF2_PEAKS_PENDING;  // not a mark
    MarkTracksForBounce(v);
    for (LONG i = 0; i < 7; ++i) EXPECT_EQ(TrackOf(v, i)->si_Flags2 & kBounceMarks, c.marks[i]) << "track " << i;
    ProjektInfo* w = Keep(RenderVipSpan(v, 1000, 3000, 1, "marks"));
    ASSERT_NE(w, nullptr);
    const auto frames = Frames(w);
    ASSERT_EQ(frames.size(), 2000u);
    EXPECT_NEAR(frames[500].first, c.mix, 0.5);
    ClearBounceMarks(v);
    for (LONG i = 0; i < 7; ++i) EXPECT_EQ(TrackOf(v, i)->si_Flags2 & kBounceMarks, 0u) << "track " << i;
    EXPECT_NE(TrackOf(v, 6)->si_Flags2 & SF2_PEAKS_PENDING, 0u);
  }
  // Submix tracks routed into each other: the marking ends.
  {
    ProjektInfo* loop = Routed();
    loop->pi_RangeInfo.ri_Left = 1000;
    TrackOf(loop, 3)->si_TrackKind |= ROUTE_TO_SUBMIX;
    GetTrackRouting(TrackOf(loop, 3))->tr_Target = 2;
    Select(loop, 3, 3);
    MarkTracksForBounce(loop);
    const DWORD marks[7] = {0, 0, 0, O, L, L, L};
    for (LONG i = 0; i < 7; ++i) EXPECT_EQ(TrackOf(loop, i)->si_Flags2 & kBounceMarks, marks[i]) << "track " << i;
    ClearBounceMarks(loop);
  }
  // A cursor marks the current track alone, whatever tracks it names; a
  // stale send mark of a marked track goes.
  ProjektInfo* v = Routed();
  SelectTrack(v, 4);
  Select(v, 0, 6);
  v->pi_RangeInfo.ri_Right = v->pi_RangeInfo.ri_Left;
  TrackOf(v, 4)->si_Flags2 |= BOUNCE_BY_SEND;
  MarkTracksForBounce(v);
  for (LONG i = 0; i < 7; ++i) EXPECT_EQ(TrackOf(v, i)->si_Flags2 & kBounceMarks, i == 4 ? 0u : DWORD{L}) << i;
  ClearBounceMarks(v);
}

// Track Bouncing of a bus renders what its inputs play through it onto the
// bus and takes that out of the inputs; a plain track renders alone; an AUX
// track without the sends, which its senders go on sending. No marks are
// left.
TEST_F(BounceMarksTest, TrackBouncingABusTakesItsInputsIntoTheRender) {
  struct Case {
    const char* name;
    LONG track;
    double level;
    bool cleared[7];  // the range left the track
  } cases[] = {
      {"the bus", 3, 1100, {true, true, true, true, false, false, false}},
      {"a plain track", 6, 8000, {false, false, false, false, false, false, true}},
      {"routed to a bus", 0, 100, {true, false, false, false, false, false, false}},
      {"an AUX", 5, 0, {false, false, false, false, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* v = Routed();
    const LONG track = c.track;
    ASSERT_EQ(BounceTracks(v, &track, 1, 1, 0), 1);
    for (LONG i = 0; i < 7; ++i) {
      EXPECT_EQ(TrackOf(v, i)->si_Flags2 & kBounceMarks, 0u) << i;
      if (!kLevel[i] && i != c.track) continue;
      // The track's own object still plays at 2000 unless the range left it.
      bool own = false;
      for (PlayListEntry* o : ObjectsOf(TrackOf(v, i)))
        if (o->ple_StartZeit <= 2000 && o->ple_EndZeit > 2000 && o->ple_PI->pi_Length == kLen) own = true;
      EXPECT_EQ(own, !c.cleared[i] && kLevel[i] != 0) << "track " << i;
    }
    // The render is on the bounced track over the range.
    PlayListEntry* render = nullptr;
    for (PlayListEntry* o : ObjectsOf(TrackOf(v, c.track)))
      if (o->ple_StartZeit == 1000 && o->ple_PI->pi_Length == 2000) render = o;
    ASSERT_NE(render, nullptr);
    Keep(render->ple_PI);
    EXPECT_NEAR(Frames(render->ple_PI)[500].first, c.level, 0.5);
  }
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
// WAV export (before the export's run-on), in a file that sox reads as 16-bit stereo of that length.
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
  std::string mix = raw(exported);
  const std::string bounce = raw(bounced);
  // The export runs on by "StudioBuffer" frames of silence after the last
  // object; the bounce is the project's length.
  ASSERT_EQ(mix.size(), (6000u + kFrames) * 4);
  EXPECT_EQ(mix.find_first_not_of('\0', 6000u * 4), std::string::npos) << "the run-on is silent";
  mix.resize(6000u * 4);
  EXPECT_TRUE(mix == bounce) << "the bounce differs from the mix render";
  const auto frames = Frames(w);
  ASSERT_EQ(frames.size(), 6000u);
  EXPECT_EQ(frames[2000].first, (2000 * 7 % 4000 - 2000) + -(500 % 900)) << "both tracks are in it";
}

// Every sample of a rendered project in its container's own unit (8-bit,
// 16-bit, or float scaled to 16-bit), channels interleaved.
std::vector<double> RawSamples(ProjektInfo* w) {
  std::vector<double> out;
  SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
  const LONG size = ch->si_BytesPerSample;
  std::vector<BYTE> bytes(static_cast<size_t>(ch->si_Length) * size);
  if (ch->si_Flags & SI_FILE) {
    EXPECT_EQ(ReadSampleBytes(ch, bytes.data(), 0, static_cast<LONG>(bytes.size())), static_cast<LONG>(bytes.size()));
  } else {
    size_t at = 0;
    for (auto* be = FirstEntry<BlockEntry>(&ch->si_Blocks); be && at < bytes.size(); be = NextEntry(be)) {
      const size_t n = std::min(static_cast<size_t>(be->be_End - be->be_First) * size, bytes.size() - at);
      std::memcpy(bytes.data() + at, be->be_Memory, n);
      at += n;
    }
  }
  for (LONGLONG i = 0; i < ch->si_Length; ++i) {
    if (size == 1) out.push_back(reinterpret_cast<const signed char*>(bytes.data())[i]);
    if (size == 2) out.push_back(reinterpret_cast<const SHORT*>(bytes.data())[i]);
    if (size == 4) out.push_back(reinterpret_cast<const float*>(bytes.data())[i] * 32768.0);
  }
  return out;
}

TEST_F(BounceTest, RendersIntoTheChosenChannelsAndSampleWidth) {
  struct Case {
    const char* name;
    LONG bits;
    int channels;
    std::vector<double> frame;  // the samples of one frame
    bool monoSource = false;    // 5120 in one channel, else 2560 / 7680
  } cases[] = {
      {"stereo 16", 16, BOUNCE_STEREO, {2560, 7680}},
      {"left 16", 16, BOUNCE_LEFT, {2560}},
      {"right 16", 16, BOUNCE_RIGHT, {7680}},
      {"mono mixdown 16", 16, BOUNCE_MONO_MIX, {5120}},
      {"stereo 8", 8, BOUNCE_STEREO, {10, 30}},
      {"mono mixdown 8", 8, BOUNCE_MONO_MIX, {20}},
      {"right float", 32, BOUNCE_RIGHT, {7680}},
      {"a mono source, stereo", 16, BOUNCE_STEREO, {5120, 5120}, true},
      {"a mono source, mono mixdown", 8, BOUNCE_MONO_MIX, {20}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* v = Vip(1, 6000);
    Object(TrackOf(v, 0), c.monoSource ? Source(6000, 1, 16, [](LONG, int) { return 5120; }) : Constant(6000, 2560, 7680),
           0, 6000);
    UpdateTrackOverlaps(v, TrackOf(v, 0));
    BounceFormat format;
    format.bits = c.bits;
    format.channels = c.channels;
    ProjektInfo* w = Keep(RenderVipSpanAs(v, 1000, 4000, format, "format"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pi_Length, 3000);
    SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
    EXPECT_EQ(ch->si_Channels, static_cast<LONG>(c.frame.size()));
    EXPECT_EQ(ch->si_Bits, c.bits);
    const auto samples = RawSamples(w);
    ASSERT_EQ(samples.size(), 3000u * c.frame.size());
    for (size_t i = 0; i < samples.size(); i += 97) EXPECT_NEAR(samples[i], c.frame[i % c.frame.size()], 0.01) << i;
  }
}

TEST_F(BounceTest, TheMaximumAmplitudeBringsALoudMixDownToFullScale) {
  // Two tracks of 24000 add up to 48000: clipped at 32767 without the
  // peak scan, scaled to full scale with it; a mix within full scale stays
  // as it is.
  struct Case {
    SHORT level;
    bool limitPeak;
    double left, right;
  } cases[] = {{24000, false, 32767, -32768}, {24000, true, 32767, -32767}, {12000, true, 24000, -24000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << (c.limitPeak ? " with the peak scan" : ""));
    ProjektInfo* v = Vip(2, 4000);
    Object(TrackOf(v, 0), Constant(4000, c.level, static_cast<SHORT>(-c.level)), 0, 4000);
    Object(TrackOf(v, 1), Constant(4000, c.level, static_cast<SHORT>(-c.level)), 0, 4000);
    for (LONG t = 0; t < 2; ++t) UpdateTrackOverlaps(v, TrackOf(v, t));
    BounceFormat format;
    format.limitPeak = c.limitPeak;
    ProjektInfo* w = Keep(RenderVipSpanAs(v, 0, 4000, format, "peak"));
    ASSERT_NE(w, nullptr);
    const auto frames = Frames(w);
    ASSERT_EQ(frames.size(), 4000u);
    for (size_t i = 0; i < frames.size(); i += 333) {
      EXPECT_EQ(frames[i].first, c.left) << i;
      EXPECT_EQ(frames[i].second, c.right) << i;
    }
  }
}

TEST_F(BounceTest, TheMasterStagesTakePartOnlyWhenAsked) {
  ProjektInfo* v = Vip(1, 2000);
  Object(TrackOf(v, 0), Constant(2000, 1000, 3000), 0, 2000);
  UpdateTrackOverlaps(v, TrackOf(v, 0));
  v->pi_Master.mc_Flags |= MC_MONO_FOLD;
  for (bool master : {false, true}) {
    SCOPED_TRACE(master ? "with the master stages" : "without");
    BounceFormat format;
    format.masterStages = master;
    ProjektInfo* w = Keep(RenderVipSpanAs(v, 0, 2000, format, "master"));
    ASSERT_NE(w, nullptr);
    const auto frames = Frames(w);
    ASSERT_EQ(frames.size(), 2000u);
    EXPECT_NEAR(frames[500].first, master ? 2000 : 1000, 1);
    EXPECT_NEAR(frames[500].second, master ? 2000 : 3000, 1);
  }
}

TEST(BounceOptionsTest, TheDialogOpensWithTheStoredChoicesAndKeepsThem) {
  const ProgramSettings saved = g_Settings;
  ProjektInfo vip{};
  vip.pi_Type = PROJECT_VIP;
  vip.pi_Length = 1000;
  struct Case {
    const char* name;
    DWORD flags, flags2, flags3, flags4;
    bool marked;
    int form;
    int range, result, channels, width;
    bool excludeMaster, onlyMarked;
  } cases[] = {
      {"defaults, nothing marked", 0, 0, 0, 0, false, 0, BOUNCE_RANGE_TO_LAST_OBJECT, 0, 0, 16, false, false},
      {"a marked range wins", 0x20, 0x400000, 0, 0, true, 0, BOUNCE_RANGE_MARKED, 0, 0, 16, false, false},
      {"whole project", 0x20, 0, 0, 0, false, 0, BOUNCE_RANGE_PROJECT, 0, 0, 16, false, false},
      {"new format: to the last object is the whole project", 0, 0x400000, 0, 0, false, 1, BOUNCE_RANGE_PROJECT, 0, 0,
       16, false, false},
      {"the last result and channel bit win", 0, 0x40 | 0x80, 0x800000 | 0x2000000, 0x01, false, 0,
       BOUNCE_RANGE_TO_LAST_OBJECT, BOUNCE_RESULT_NEW_VIP, BOUNCE_RIGHT, 8, true, false},
      {"new format: a wave project, master effects in", 0, 0x4000, 0x4000000, 0x02, true, 1, BOUNCE_RANGE_MARKED,
       BOUNCE_RESULT_WAVE, 0, 24, false, false},
      {"24 bit only in the new format", 0, 0, 0x4000000 | 0x1000000, 0x02, true, 0, BOUNCE_RANGE_MARKED, 0, BOUNCE_LEFT,
       16, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Settings.Flags = c.flags;
    g_Settings.Flags2 = c.flags2;
    g_Settings.Flags3 = c.flags3;
    g_Settings.Flags4 = c.flags4;
    vip.pi_RangeInfo.ri_Left = 100;
    vip.pi_RangeInfo.ri_Right = c.marked ? 400 : 100;
    const BounceOptions o = InitialBounceOptions(&vip, c.form);
    EXPECT_EQ(o.range, c.range);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.channels, c.channels);
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.excludeMaster, c.excludeMaster);
    EXPECT_EQ(o.onlyMarkedTracks, c.onlyMarked);
  }
  // What OK keeps: only the bits of each choice change.
  g_Settings.Flags = 0x80 | 0x20;
  g_Settings.Flags2 = 0x1 | 0x40;
  g_Settings.Flags3 = 0x2 | 0x1000000;
  g_Settings.Flags4 = 0x10 | 0x02;
  BounceOptions o;
  o.range = BOUNCE_RANGE_TO_LAST_OBJECT;
  o.maxAmplitude = true;
  o.result = BOUNCE_RESULT_REPLACE;
  o.channels = BOUNCE_MONO_MIX;
  o.width = 8;
  StoreBounceRangeOptions(o);
  StoreBounceFormatOptions(o);
  EXPECT_EQ(g_Settings.Flags, 0x80u | 0x10u);
  EXPECT_EQ(g_Settings.Flags2, 0x1u | 0x400000u | 0x4000u);
  EXPECT_EQ(g_Settings.Flags3, 0x2u | 0x800000u);
  EXPECT_EQ(g_Settings.Flags4, 0x10u | 0x01u);
  o.width = 32;
  o.result = BOUNCE_RESULT_WAVE;
  StoreBounceFormatOptions(o);
  EXPECT_EQ(g_Settings.Flags4, 0x10u | 0x04u);
  EXPECT_EQ(g_Settings.Flags2 & (0x40u | 0x4000u | 0x80u), 0u);
  g_Settings = saved;
}

TEST_F(BounceTest, SaveInNewFormatRendersWhatItsDialogChose) {
  const ProgramSettings saved = g_Settings;
  g_Settings.Flags = g_Settings.Flags2 = g_Settings.Flags3 = 0;
  g_Settings.Flags4 = 0x10;
  ProjektInfo* v = Vip(1, 5000);
  Object(TrackOf(v, 0), Constant(5000, 2560, 7680), 0, 5000);
  UpdateTrackOverlaps(v, TrackOf(v, 0));
  v->pi_RangeInfo.ri_Left = 3000;
  v->pi_RangeInfo.ri_Right = 1000;
  // The dialog: its form's groups, then 8 bit and the mono mixdown.
  host::test::PushDialogScript(2166, [](HWND d) {
    for (int hidden : {157, 1062, 562, 151, 153, 152, 1169}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, hidden))) << hidden;
    for (int shown : {155, 156, 204, 271, 107, 964, 965, 108, 106, 105, 1168, 658})
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, shown))) << shown;
    EXPECT_EQ(IsDlgButtonChecked(d, 155), BST_CHECKED);  // a range is marked
    EXPECT_EQ(IsDlgButtonChecked(d, 105), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 271), BST_UNCHECKED);
    host::test::ClickButton(d, 106);
    host::test::ClickButton(d, 108);
    host::test::ClickButton(d, IDOK);
  });
  ProjektInfo* w = Keep(BounceProject(v, 1));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pi_Length, 2000);
  SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
  EXPECT_EQ(ch->si_Bits, 8);
  EXPECT_EQ(ch->si_Channels, 1);
  const auto samples = RawSamples(w);
  ASSERT_EQ(samples.size(), 2000u);
  EXPECT_EQ(samples[0], 20);
  EXPECT_EQ(samples[1999], 20);
  EXPECT_EQ(g_Settings.Flags4, 0x10u | 0x01u);
  EXPECT_EQ(g_Settings.Flags3, 0x800000u);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 3000);  // the range stays

  // Live input is switched off before a render.
  g_Settings.Flags |= 0x4;
  BounceOptions whole;
  whole.range = BOUNCE_RANGE_PROJECT;
  ASSERT_NE(Keep(RunSaveInNewFormat(v, whole)), nullptr);
  EXPECT_EQ(g_Settings.Flags & 0x4u, 0u);

  // "Only marked range" without one: the message, nothing made, the
  // format choices not kept.
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 0;
  host::test::TakeMessageBoxRecords();
  BounceOptions o;
  o.range = BOUNCE_RANGE_MARKED;
  o.width = 24;
  EXPECT_EQ(RunSaveInNewFormat(v, o), nullptr);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No range marked!");
  EXPECT_EQ(g_Settings.Flags4, 0x10u);
  // Cancel renders nothing.
  host::test::PushDialogScript(2166, [](HWND d) { host::test::ClickButton(d, IDCANCEL); });
  EXPECT_EQ(BounceProject(v, 1), nullptr);
  g_Settings = saved;
}

// An 8-bit render in a file: WAV keeps 8-bit samples unsigned, and sox
// reads back what the mix held.
TEST_F(BounceTest, AnEightBitFileHoldsTheMixAsSoxReadsIt) {
  if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing";
  ProjektInfo* v = Vip(1, 3000);
  Object(TrackOf(v, 0), Source(3000, 2, 16, [](LONG i, int c) { return c ? -256 * (i % 100) : 2560; }), 0, 3000);
  UpdateTrackOverlaps(v, TrackOf(v, 0));
  host::CopyBounded(v->pi_Folder, sizeof v->pi_Folder, dir_.c_str());
  std::strcpy(v->pi_Name, "Eight.VIP");
  const std::string savedRecord = g_Settings.RecordDirectory;
  g_Settings.RecordDirectory[0] = '\0';
  BounceFormat format;
  format.bits = 8;
  ProjektInfo* w = Keep(RenderVipSpanAs(v, 0, 3000, format, nullptr));
  host::CopyBounded(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, savedRecord.c_str());
  ASSERT_NE(w, nullptr);
  SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
  ASSERT_TRUE(ch->si_Extension);
  std::string file = ch->si_Extension->sf_Name;
  std::replace(file.begin(), file.end(), '\\', '/');
  const std::string raw = file + ".raw";
  ASSERT_EQ(std::system(("sox '" + file + "' -t raw -e signed -b 8 '" + raw + "'").c_str()), 0);
  std::ifstream in(raw, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(bytes.size(), 6000u);
  for (size_t i = 0; i < 3000; i += 37) {
    EXPECT_EQ(static_cast<signed char>(bytes[2 * i]), 10) << i;
    EXPECT_EQ(static_cast<signed char>(bytes[2 * i + 1]), -static_cast<int>(i % 100)) << i;
  }
}

// A 24-bit render: a wave project of 24 bits whose file holds 24-bit PCM
// (3 bytes a sample, as sox reads it) with the engine's 24-bit rounding,
// x times 8388607 to the nearest (without dither), at most 8388352. Its
// pages give the same values back, an edit through them goes to the file
// packed, and the project file opens again with the same samples.
TEST_F(BounceTest, ATwentyFourBitRenderHolds24BitSamplesInItsFile) {
  if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing";
  g_Settings.DitherFlags = 1;
  constexpr LONG kLength = 20000;  // 40000 samples: three pages of floats
  // Float samples: the left a ramp of 16-bit steps, the right full scale
  // either way.
  auto value = [](LONG i, int c) -> double { return c ? (i % 2 ? -1.0 : 1.0) : ((i * 37) % 65536 - 32768) / 32768.0; };
  ProjektInfo* v = Vip(1, kLength);
  Object(TrackOf(v, 0), Source(kLength, 2, 32, value), 0, kLength);
  UpdateTrackOverlaps(v, TrackOf(v, 0));
  host::CopyBounded(v->pi_Folder, sizeof v->pi_Folder, dir_.c_str());
  std::strcpy(v->pi_Name, "Deep.VIP");
  const std::string savedRecord = g_Settings.RecordDirectory;
  g_Settings.RecordDirectory[0] = '\0';
  BounceFormat format;
  format.bits = 24;
  ProjektInfo* w = RenderVipSpanAs(v, 0, kLength, format, nullptr);
  host::CopyBounded(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, savedRecord.c_str());
  ASSERT_NE(w, nullptr);
  SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
  EXPECT_EQ(ch->si_Bits, 24);
  EXPECT_EQ(ch->si_FileBytesPerSample, 3);
  ASSERT_TRUE(ch->si_Extension);
  std::string file = ch->si_Extension->sf_Name;
  std::replace(file.begin(), file.end(), '\\', '/');
  auto soxi = [&](const char* what) {
    std::string out;
    if (FILE* f = popen(("soxi " + std::string(what) + " '" + file + "'").c_str(), "r")) {
      char b[128];
      while (std::fgets(b, sizeof b, f)) out += b;
      pclose(f);
    }
    return out;
  };
  EXPECT_EQ(soxi("-b"), "24\n");
  EXPECT_EQ(soxi("-e"), "Signed Integer PCM\n");
  EXPECT_EQ(soxi("-s"), std::to_string(kLength) + "\n");
  auto expected = [&](LONG i, int c) {
    const double y = std::nearbyint(value(i, c) * 8388607.0);
    return static_cast<LONG>(std::clamp(y, -8388608.0, 8388352.0));
  };
  auto fileSamples = [&]() {
    const std::string raw = file + ".raw";
    EXPECT_EQ(std::system(("sox '" + file + "' -t raw -e signed -b 32 '" + raw + "'").c_str()), 0);
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<LONG> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    for (LONG& x : out) x >>= 8;  // sox puts the 24 bits on top
    return out;
  };
  std::vector<LONG> samples = fileSamples();
  ASSERT_EQ(samples.size(), static_cast<size_t>(2 * kLength));
  for (LONG i = 0; i < kLength; i += 97) {
    for (int c = 0; c < 2; ++c) EXPECT_EQ(samples[2 * i + c], expected(i, c)) << i << " " << c;
  }
  EXPECT_EQ(samples[1], 8388352) << "full scale is clipped";
  EXPECT_EQ(samples[3], -8388607);

  // Through the pages: the floats the 24-bit values stand for; an edit at
  // the start of the third page is written packed.
  VPointer* p = CreatePointer(ch, 0, 3, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  for (LONG i = 0; i < 2 * kLength; ++i) {
    const float f = ReadSample(p);
    if (i % 101 == 0) {
      EXPECT_EQ(f, static_cast<float>(expected(i / 2, static_cast<int>(i % 2))) / 8388608.0f) << i;
    }
  }
  ASSERT_TRUE(MovePointer(p, 32768));
  WriteSample(p, -0.5f);
  WriteSample(p, 1000.0f / 8388608.0f);
  ASSERT_TRUE(MovePointer(p, 2 * kLength - 1));  // the last sample, in that page
  WriteSample(p, -1.0f);
  FreeVPointer(p, __FILE__, __LINE__);
  WriteAllPagesOfProject(w);
  samples = fileSamples();
  EXPECT_EQ(samples[32768], -4194304);
  EXPECT_EQ(samples[32769], 1000);
  EXPECT_EQ(samples[32770], expected(16385, 0)) << "the rest of the page as it was";
  EXPECT_EQ(samples[32767], expected(16383, 1));
  EXPECT_EQ(samples[2 * kLength - 1], -8388608);
  EXPECT_EQ(samples[2 * kLength - 2], expected(kLength - 1, 0));

  // Saved and opened again from its project file.
  ASSERT_TRUE(SaveProject(w, 0, 0, 0, 0));
  std::string project = file;
  project.replace(project.size() - 4, 4, ".HDP");
  DeleteProjekt(w);
  ProjektInfo* again = Keep(LoadWaveProject(project.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0));
  ASSERT_NE(again, nullptr);
  SampleInfo* back = FirstEntry<SampleInfo>(&again->pi_Channels);
  EXPECT_EQ(back->si_Bits, 24);
  EXPECT_EQ(again->pi_Length, kLength);
  VPointer* q = CreatePointer(back, 32768, 1, __FILE__, __LINE__, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(ReadSample(q), -0.5f);
  EXPECT_EQ(ReadSample(q), 1000.0f / 8388608.0f);
  FreeVPointer(q, __FILE__, __LINE__);
  EXPECT_EQ(fileSamples(), samples) << "opening changed nothing in the file";
  // Saved as a WAV of its own: 24-bit PCM with the same samples.
  const std::string copy = dir_ + "/copy.wav";
  ASSERT_EQ(SaveWaveProjectAsWav(copy.c_str(), again), 1);
  file = copy;
  EXPECT_EQ(soxi("-b"), "24\n");
  EXPECT_EQ(soxi("-e"), "Signed Integer PCM\n");
  EXPECT_EQ(fileSamples(), samples);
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
