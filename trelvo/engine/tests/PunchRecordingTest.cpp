// Punch recording: the punch markers, the punch filter in a cycle and the
// undo protection of a discarded punch take.
#include <gtest/gtest.h>

#include "trelvo/app/TransportCommands.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/tests/RecordFixture.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// The cycle is 13230 frames long and encloses the punch from 47000 to 53000, so every pass has
// 2900 frames before the punch-in and 4330 after the punch-out.
constexpr LONG kRangeStart = 44100;
constexpr LONG kRangeEnd = 57330;  // a cycle of 0.3 s
constexpr LONG kIn = 47000;
constexpr LONG kOut = 53000;

// Fixture for takes recorded through the punch filter. It changes process-wide settings, so
// TearDown puts the punch state and the flag back for the next test.
class PunchRecordingTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it has to be checked here
    // before the fixture is used any further.
    if (HasFatalFailure()) return;
    UseFileInput(MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 60 sine 440 gain -3"));
    // The devices keep real time; buffers well below the length of the cycle.
    SetEnv("HOST_AUDIO_CLOCK", "realtime");
    ResetWaveDeviceTables();
    InitAudioInUnits();
    g_Settings.RecordBuffer = g_Settings.StudioBuffer = 2048;
    SetPunchRecordState(0);
  }
  void TearDown() override {
    // A test that left early through a failed ASSERT still has its take running. It must end
    // before the base class takes the projects down.
    if (IsRecordFlagSet()) StopRecording(nullptr);
    SetPunchRecordState(0);
    g_Settings.Flags &= ~0x4u;
    RecordFixture::TearDown();
  }

  // A project with one armed track, a cycle range and the punch markers.
  ProjektInfo* PunchVip(bool markers = true) {
    ProjektInfo* v = Vip(1, "punch");
    v->pi_Length = 44100 * 60;  // playback loops the range for the whole take
    Track(v, 0)->si_TrackFlags |= TF_ARMED;
    if (markers) {
      // The marker goes where the left edge of the range lies, so the range is collapsed onto each
      // position in turn. EXPECT is used because ASSERT cannot stand in a function that returns a
      // value.
      v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = kIn;
      EXPECT_STREQ(SetPunchMarker(v, 0), "PI");
      v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = kOut;
      EXPECT_STREQ(SetPunchMarker(v, 1), "PO");
    }
    // Set last, since placing the markers has moved the range.
    v->pi_RangeInfo.ri_Left = kRangeStart;
    v->pi_RangeInfo.ri_Right = kRangeEnd;
    return v;
  }

  // Counts only the ranges flagged as punches; other ranges in the take do not disturb the number.
  static LONG PunchRanges(ProjektInfo* take) {
    LONG n = 0;
    for (auto* r = FirstEntry<PlayListEntry>(&take->pi_Ranges); r; r = NextEntry(r))
      if (r->ple_Flags & RANGE_PUNCH) ++n;
    return n;
  }

  // Records in punch mode until the leading unit has made `passes` punches.
  bool RecordPasses(ProjektInfo* v, LONG passes, std::vector<LONG>* undoCounts = nullptr) {
    g_Settings.Flags |= 0x4;
    SetProjectPlayFlags(v, 0);  // the range plays as a cycle
    if (!StartRecording(v, 44100, 1, 1)) return false;
    AudioInUnit* lead = GetLeadingUnit(v);
    if (!lead) return false;
    PunchUnitState* s = GetPunchState(lead);
    LONG seen = 0;
    // The base value is read after the start, so an undo step made by starting the take cannot be
    // mistaken for one of the first pass.
    if (undoCounts) undoCounts->push_back(v->pi_UndoSnapshotCount);
    const bool got = PumpRecord([&] {
      if (s->pu_State == PUNCH_OUT && s->pu_Punches > seen) {
        seen = s->pu_Punches;
        if (undoCounts) undoCounts->push_back(v->pi_UndoSnapshotCount);
      }
      // The wait also ends when recording stops by itself. That is why the result below tests the
      // number of passes again instead of relying on the wait alone.
      return seen >= passes || !IsRecordFlagSet();
    });
    return got && seen >= passes;
  }
};

TEST_F(PunchRecordingTest, EveryPassOfACycleMakesOneRangeOneObjectAndOneUndoStep) {
  ProjektInfo* v = PunchVip();
  std::vector<LONG> undo;
  // Three passes give four counts: the base value and one after each pass.
  ASSERT_TRUE(RecordPasses(v, 3, &undo));
  // One undo step per pass.
  ASSERT_EQ(undo.size(), 4u);
  for (size_t i = 1; i < undo.size(); ++i) EXPECT_EQ(undo[i], undo[i - 1] + 1) << i;
  AudioInUnit* lead = GetLeadingUnit(v);
  ProjektInfo* take = lead->ru_Take[0];
  ASSERT_NE(take, nullptr);
  EXPECT_EQ(PunchRanges(take), 3);
  // Each pass replaced the object of the one before on the track.
  SampleInfo* track = Track(v, 0);
  ASSERT_EQ(track->si_ObjectCount, 1);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects);
  EXPECT_EQ(o->ple_StartZeit, kIn);
  EXPECT_EQ(o->ple_EndZeit, kOut);
  EXPECT_EQ(o->ple_PI, take);
  // Ends up as the last punch range in the list, which belongs to the latest pass.
  PlayListEntry* lastRange = nullptr;
  for (auto* r = FirstEntry<PlayListEntry>(&take->pi_Ranges); r; r = NextEntry(r))
    if (r->ple_Flags & RANGE_PUNCH) {
      EXPECT_EQ(r->ple_EndZeit - r->ple_StartZeit, kOut - kIn);
      lastRange = r;
    }
  ASSERT_NE(lastRange, nullptr);
  // The object must play the latest pass, shifted by the record-while-play offset. With an offset
  // of 500, a range starting at 20000 would give a source start of 19500.
  EXPECT_EQ(o->ple_SourceStart, lastRange->ple_StartZeit - g_Settings.RecordWhilePlayOffset);
  StopRecording(v);
  // The take holds the punches' audio.
  std::vector<int16_t> samples = TakeSamples(take);
  // The samples are interleaved in pairs, so a source end of N frames needs at least 2 * N values,
  // and index 2 * i below reads the first channel of frame i.
  ASSERT_GE(samples.size(), static_cast<size_t>(o->ple_SourceEnd) * 2);
  int peak = 0;
  for (LONG i = o->ple_SourceStart; i < o->ple_SourceEnd; ++i) peak = std::max(peak, std::abs(samples[2 * i]));
  // A sine at -3 dB peaks near 23200, so 10000 leaves ample room and still tells the signal from
  // silence.
  EXPECT_GT(peak, 10000);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&track->si_Objects)->ple_KindFlags & OBJ2_TAKE, 0u);
}

TEST_F(PunchRecordingTest, WithoutAPunchInNothingIsWritten) {
  ProjektInfo* v = PunchVip(false);
  g_Settings.Flags |= 0x4;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_NE(lead, nullptr);
  // The filter counts buffers even while it lets nothing through, so this wait shows that audio
  // did arrive and was held back.
  ASSERT_TRUE(PumpRecord([&] { return GetPunchState(lead)->pu_Buffers >= 20; }));
  // "Nothing written" means equal to the count at the start of the take, which need not be zero.
  EXPECT_EQ(lead->ru_Written[0], lead->ru_StartCount[0]);
  StopRecording(v);
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 0);
}

TEST_F(PunchRecordingTest, ASynchronisedStartInItsFirstModeWaitsForAPunchSetDuringTheTake) {
  ProjektInfo* v = PunchVip();
  g_Settings.Flags |= 0x4;
  SetProjectPlayFlags(v, 0);
  // The synchronised start of a take that was not armed by synchronisation.
  SetPunchRecordState(1);
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_NE(lead, nullptr);
  PunchUnitState* s = GetPunchState(lead);
  // Several passes of the cycle go over the markers found at the start.
  ASSERT_TRUE(PumpRecord([&] { return s->pu_Buffers >= 20; }));
  EXPECT_EQ(s->pu_Punches, 0);
  EXPECT_EQ(lead->ru_Written[0], lead->ru_StartCount[0]);
  // Not armed, the take's time does not run.
  EXPECT_EQ(lead->ru_Frames, 0);
  // A punch pressed during the take (state 3) lets the markers work.
  SetPunchRecordState(3);
  ASSERT_TRUE(PumpRecord([&] { return s->pu_State == PUNCH_OUT || !IsRecordFlagSet(); }));
  EXPECT_GT(lead->ru_Frames, 0);
  // Checked again because the wait above also ends when recording stops.
  EXPECT_EQ(s->pu_State, PUNCH_OUT);
  EXPECT_GE(s->pu_Punches, 1);
  EXPECT_GT(lead->ru_Written[0], lead->ru_StartCount[0]);
  StopRecording(v);
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 1);
}

TEST_F(PunchRecordingTest, APunchSetDuringTheTakeEndsWhereItsOutMarkerIsSet) {
  ProjektInfo* v = PunchVip(false);
  // An empty range at 0 leaves no cycle, so the take runs forward and each marker time occurs
  // once.
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 0;
  g_Settings.Flags |= 0x4;
  SetProjectPlayFlags(v, 0x8);  // the project plays once
  SetPunchRecordState(1);
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_NE(lead, nullptr);
  PunchUnitState* s = GetPunchState(lead);
  ASSERT_TRUE(PumpRecord([&] { return s->pu_Buffers >= 5; }));
  // The presses of "Punch In Record": the punch-in where the take is now, later the punch-out.
  SetPunchRecordState(3);
  ASSERT_STREQ(SetPunchMarker(v, 0), "PI");
  ASSERT_TRUE(PumpRecord([&] { return s->pu_State == PUNCH_PUNCHING; }));
  // Five more buffers give the punch some length before its out marker is set.
  const LONG at = s->pu_Buffers;
  ASSERT_TRUE(PumpRecord([&] { return s->pu_Buffers >= at + 5; }));
  SetPunchRecordState(1);
  ASSERT_STREQ(SetPunchMarker(v, 1), "PO");
  // Three further buffers let the filter reach the new punch-out and close the punch.
  const LONG out = s->pu_Buffers;
  ASSERT_TRUE(PumpRecord([&] { return s->pu_Buffers >= out + 3; }));
  EXPECT_EQ(s->pu_State, PUNCH_OUT);
  EXPECT_EQ(s->pu_Punches, 1);
  const PlayListEntry* in = FindMarkerWithFlag(v, MARKER_PUNCH_IN);
  const PlayListEntry* po = FindMarkerWithFlag(v, MARKER_PUNCH_OUT);
  ASSERT_TRUE(in && po);
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  const PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(v, 0)->si_Objects);
  // The edges must match the markers to the frame, although the waits above only count whole
  // buffers.
  EXPECT_EQ(o->ple_StartZeit, in->ple_StartZeit);
  EXPECT_EQ(o->ple_EndZeit, po->ple_StartZeit);
  StopRecording(v);
}

TEST_F(PunchRecordingTest, MarkersKeepTheirOrderAndReplaceEachOther) {
  ProjektInfo* v = Vip(1, "marks");
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 5000;
  ASSERT_STREQ(SetPunchMarker(v, 0), "PI");
  // A punch-out set before the punch-in removes it.
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 3000;
  ASSERT_STREQ(SetPunchMarker(v, 1), "PO");
  EXPECT_EQ(FindMarkerWithFlag(v, MARKER_PUNCH_IN), nullptr);
  ASSERT_NE(FindMarkerWithFlag(v, MARKER_PUNCH_OUT), nullptr);
  EXPECT_EQ(FindMarkerWithFlag(v, MARKER_PUNCH_OUT)->ple_StartZeit, 3000);
  // Moved, not doubled.
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 8000;
  SetPunchMarker(v, 1);
  // Only the left edge moves here; the right one stays at 8000. The marker still lands at 1000, so
  // the left edge alone decides.
  v->pi_RangeInfo.ri_Left = 1000;
  SetPunchMarker(v, 0);
  EXPECT_EQ(v->pi_MarkerCount, 2);
  // The punch-in was set last but comes first in the list, as the entries are kept in order of
  // time.
  EXPECT_EQ(FirstEntry<PlayListEntry>(&v->pi_Markers)->ple_StartZeit, 1000);
  EXPECT_EQ(FindMarkerWithFlag(v, MARKER_PUNCH_OUT)->ple_StartZeit, 8000);
  // Markers that lie the wrong way round exchange their roles.
  FindMarkerWithFlag(v, MARKER_PUNCH_IN)->ple_StartZeit = 9000;
  OrderPunchMarkers(v);
  PlayListEntry* in = FindMarkerWithFlag(v, MARKER_PUNCH_IN);
  EXPECT_EQ(in->ple_StartZeit, 8000);
  // The name has to change along with the role, not just the flag.
  EXPECT_STREQ(in->ple_Name, "PI");
  // Only 0 (in) and 1 (out) are valid; another index gives null and no marker.
  EXPECT_EQ(SetPunchMarker(v, 2), nullptr);
  const LONG undo = v->pi_UndoSnapshotCount;
  RemovePunchMarkers(v);
  EXPECT_EQ(v->pi_MarkerCount, 0);
  // Both markers go in one undo step, so the count rises by one, not two.
  EXPECT_EQ(v->pi_UndoSnapshotCount, undo + 1);
}

TEST_F(PunchRecordingTest, ADiscardedPunchTakeIsUndoneAsAWhole) {
  ProjektInfo* v = PunchVip();
  SaveUndoSnapshot(v, 578, 1, 0);  // the state before the take
  ASSERT_TRUE(RecordPasses(v, 2));
  ProjektInfo* take = GetLeadingUnit(v)->ru_Take[0];
  ASSERT_EQ(PunchRanges(take), 2);
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  // The answer 0 discards the take. It has to be in place before StopRecording, which asks the
  // question.
  SetKeepTakeQuestion([](ProjektInfo*, LONG) { return 0; });
  StopRecording(v);
  // Both passes must disappear together, although each of them made an undo step of its own while
  // recording.
  EXPECT_EQ(PunchRanges(take), 0);
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 0);
  EXPECT_EQ(v->pi_UndoPosition, 0);
}

TEST_F(PunchRecordingTest, TheTracksAreCutAroundATake) {
  ProjektInfo* v = Vip(2, "fit");
  // A silent source is enough, since only the positions of the objects are compared.
  ProjektInfo* source = MakeRamProject(100000, true, [](LONG) { return 0; });
  ASSERT_NE(source, nullptr);
  SampleInfo* channel = FirstEntry<SampleInfo>(&source->pi_Channels);
  PlaceObject(Track(v, 0), source, channel, 0, 55000, 0);          // spans the take: split
  PlaceObject(Track(v, 1), source, channel, 0, 30000, 0);          // ends inside: left alone
  PlaceObject(Track(v, 1), source, channel, 41000, 42000, 41000);  // inside: deleted
  PlaceObject(Track(v, 1), source, channel, 45000, 60000, 45000);  // reaches behind: its start moves
  for (LONG t = 0; t < 2; ++t)
    for (auto* o = FirstEntry<PlayListEntry>(&Track(v, t)->si_Objects); o; o = NextEntry(o))
      UpdateObjectPositions(o, 0x8002, OP_ARRANGEMENT);
  FitTakeIntoTrack(v, 0, 2, 20000, 0, 30000);  // the take covers 20000..50000
  using Spans = std::vector<std::pair<LONG, LONG>>;
  auto spans = [&](LONG t) {
    Spans out;
    for (auto* o = FirstEntry<PlayListEntry>(&Track(v, t)->si_Objects); o; o = NextEntry(o))
      out.push_back({o->ple_StartZeit, o->ple_EndZeit});
    return out;
  };
  // The object from 0 to 55000 loses the part under the take and becomes two pieces around it.
  EXPECT_EQ(spans(0), (Spans{{0, 20000}, {50000, 55000}}));
  // The first object keeps its end at 30000 although the take begins at 20000; the last one now
  // starts where the take ends.
  EXPECT_EQ(spans(1), (Spans{{0, 30000}, {50000, 60000}}));
  PlayListEntry* moved = NextEntry(FirstEntry<PlayListEntry>(&Track(v, 1)->si_Objects));
  // The start moved by 5000, from 45000 to 50000, and the source start moves by the same amount,
  // so the remaining audio stays in its place in time.
  EXPECT_EQ(moved->ple_SourceStart, 50000);
  PlayListEntry* right = NextEntry(FirstEntry<PlayListEntry>(&Track(v, 0)->si_Objects));
  EXPECT_EQ(right->ple_SourceStart, 50000);
  // The project goes before the source its objects refer to. It is also taken out of the fixture's
  // list, which would otherwise keep a dangling pointer.
  DeleteProjekt(v);
  vips_.erase(std::remove(vips_.begin(), vips_.end(), v), vips_.end());
  DeleteProjekt(source);
}

}  // namespace

namespace {

// Takes without punch mode: the object on the track follows the recording and becomes the final
// one when it stops.
class TakeObjectsTest : public RecordFixture {};

TEST_F(TakeObjectsTest, TheTakeObjectGrowsWhileTheTakeRunsAndIsKeptAtTheEnd) {
  UseFileInput(MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 5 sine 440 gain -3"));
  ProjektInfo* v = Vip(1, "grow");
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 2000;
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_NE(lead, nullptr);
  SampleInfo* track = Track(v, 0);
  ASSERT_TRUE(PumpRecord([&] { return track->si_ObjectCount == 1 && lead->ru_Frames >= 44100; }));
  PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects);
  EXPECT_EQ(o->ple_StartZeit, 2000);
  EXPECT_NE(o->ple_KindFlags & OBJ2_GROWING, 0u);
  EXPECT_NE(o->ple_KindFlags & OBJ2_TAKE, 0u);  // the render leaves it alone while it is written
  // The serial identifies the object, so the check after the stop can tell a kept object from a
  // new one with the same position.
  const LONG serial = o->ple_Serial;
  const LONG early = o->ple_EndZeit;
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Frames >= 3 * 44100; }));
  EXPECT_GT(o->ple_EndZeit, early);
  // While it grows, the object is exactly as long as what has been written since the start of the
  // take.
  EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, lead->ru_Written[0] - lead->ru_StartCount[0]);
  StopRecording(v);
  // The grown object is the take's object.
  ASSERT_EQ(track->si_ObjectCount, 1);
  o = FirstEntry<PlayListEntry>(&track->si_Objects);
  EXPECT_EQ(o->ple_Serial, serial);
  EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, o->ple_PI->pi_Length);
  EXPECT_EQ(o->ple_KindFlags & (OBJ2_GROWING | OBJ2_TAKE), 0u);
}

TEST_F(TakeObjectsTest, AnObjectMovedDuringTheTakeStopsGrowingAndNoKeepQuestionIsAsked) {
  UseFileInput(MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 5 sine 440 gain -3"));
  ProjektInfo* v = Vip(1, "moved");
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  SetKeepTakeQuestion(nullptr);
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  SampleInfo* track = Track(v, 0);
  ASSERT_TRUE(PumpRecord([&] { return track->si_ObjectCount == 1; }));
  PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects);
  // Both edges move by the same amount, so the length stays right and only the position shows that
  // the object was moved.
  o->ple_StartZeit += 10000;
  o->ple_EndZeit += 10000;
  const LONG frames = lead->ru_Frames;
  // One second lets the engine notice the move; the end is noted after it and must be unchanged
  // another second later.
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Frames >= frames + 44100; }));
  const LONG end = o->ple_EndZeit;
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Frames >= frames + 2 * 44100; }));
  EXPECT_EQ(o->ple_EndZeit, end);
  EXPECT_NE(o->ple_KindFlags & OBJ2_DETACHED, 0u);
  // Empties the records first, so the check below sees only message boxes raised by StopRecording.
  host::test::TakeMessageBoxRecords();
  StopRecording(v);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  EXPECT_GE(track->si_ObjectCount, 1);
}

}  // namespace
