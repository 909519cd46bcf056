// Extra cells behind events, thinning of recorded streams and the scaling of
// a folder's timing.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/song/EventEditing.h"
#include "kestrom/song/EventTags.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

constexpr int32_t kTick = 0x100;
constexpr int32_t kBarTicks = 3840;

class EventTagsTest : public SongTest {
 protected:
  // (position in ticks from bar 1, status, data 1) of the live events of a sequence.
  struct Row {
    int32_t ticks;
    int status;
    int data;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> Live(int32_t seq) {
    std::vector<Row> rows;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e))
      if (e[0] != 0) rows.push_back({(static_cast<int32_t>(GetU32(e) & ~0xFFu) - kBar1) / kTick, e[0], EventData1(e)});
    return rows;
  }
  uint8_t* AddRegion(int32_t folder, int32_t position) {
    StructLock();
    uint8_t* r = InsertEventCells(GetSeq(folder), 6, position | kStatusRegionLaunch, 0);
    InitLaunchEvent(r, 1, kAudioRegionLaunch, 0x40);
    StructUnlock();
    return r;
  }
};

TEST_F(EventTagsTest, ExtraCellsAreAddedFoundAndRemovedBehindTheEventsOwnCells) {
  const int32_t s = NewSequence();
  uint8_t* note = AddNote(s, kBar1, 60, 100, 240 * kTick);
  uint8_t* after = AddEvent(s, kBar1 + 10 * kTick, 0xB0, 7, 90);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(FindExtraCell(note, 0xC1), nullptr);

  StructLock();
  uint8_t* cell = AddExtraCell(note, 0xC1);
  StructUnlock();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell, note + 2 * kCellSize);  // behind the note's length cell
  EXPECT_EQ(GetU32(cell), 0xC1000000u);
  EXPECT_EQ(Get16(cell + 4), 0);
  Put16(cell + 4, 1234);
  EXPECT_EQ(FindExtraCell(note, 0xC1), cell);
  StructLock();
  EXPECT_EQ(AddExtraCell(note, 0xC1), cell);  // an existing cell is returned, not doubled
  StructUnlock();
  EXPECT_EQ(GetEventCellCount(note), 3);
  EXPECT_EQ(GetEventLength(note), 240 * kTick);  // the length cell is untouched
  EXPECT_EQ(Live(s), (std::vector<Row>{{0, 0x90, 60}, {10, 0xB0, 7}}));

  StructLock();
  EXPECT_EQ(RemoveExtraCell(note, 0xC1), 1);
  EXPECT_EQ(RemoveExtraCell(note, 0xC1), 0);
  StructUnlock();
  EXPECT_EQ(GetEventCellCount(note), 2);
  EXPECT_EQ(Live(s), (std::vector<Row>{{0, 0x90, 60}, {10, 0xB0, 7}}));  // nothing behind it went along

  // Statuses without a fixed cell count, and an event missing its own cells.
  uint8_t* tempo = AddEvent(s, kBar1 + 20 * kTick, 0x60, 0x7F, 0, 3);
  EXPECT_EQ(FindExtraCell(tempo, 0xC1), nullptr);
  EXPECT_EQ(AddExtraCell(tempo, 0xC1), nullptr);
  uint8_t* shortNote = AddEvent(s, kBar1 + 30 * kTick, 0x91, 62, 80, 1);
  StructLock();
  EXPECT_EQ(AddExtraCell(shortNote, 0xC1), nullptr);
  StructUnlock();
}

TEST_F(EventTagsTest, TagsAreRemovedFromSelectedOrAllEvents) {
  const int32_t s = NewSequence();
  std::vector<uint8_t*> controls;
  for (int i = 0; i < 3; ++i) {
    uint8_t* e = AddEvent(s, kBar1 + i * 100 * kTick, 0xB0, 10, 64);
    StructLock();
    // A second tag behind the first on event 0 only: its tagged cell is then
    // followed by another continuation cell.
    AddExtraCell(e, 0xC1);
    if (i == 0) AddExtraCell(e, 0xC2);
    StructUnlock();
  }
  auto event = [&](int i) {
    uint8_t* e = FirstHead(ObjectEvents(GetSeq(s)));
    while (i-- > 0) e = NextEvent(e);
    return e;
  };
  event(0)[5] |= 0x80;
  event(2)[5] |= 0x80;
  RemoveTagFromEvents(kSeqTable, s, 0xC1, 0);
  EXPECT_EQ(FindExtraCell(event(0), 0xC1), nullptr);
  EXPECT_NE(FindExtraCell(event(0), 0xC2), nullptr);  // the other tag stays
  EXPECT_NE(FindExtraCell(event(1), 0xC1), nullptr);  // not selected
  EXPECT_EQ(FindExtraCell(event(2), 0xC1), nullptr);
  EXPECT_EQ(GetEventCellCount(event(2)), 1);           // the deleted cell was compacted away
  EXPECT_EQ(Live(s), (std::vector<Row>{{0, 0xB0, 10}, {100, 0xB0, 10}, {200, 0xB0, 10}}));

  RemoveTagFromEvents(kSeqTable, s, 0xC1, kTagAllEvents);
  EXPECT_EQ(FindExtraCell(event(1), 0xC1), nullptr);
  EXPECT_EQ(Live(s).size(), 3u);
}

TEST_F(EventTagsTest, AnAudioRegionPlaysTheSequenceAttachedToIt) {
  const int32_t folder = kRootFolder;
  const int32_t other = NewSequence();
  uint8_t* region = AddRegion(folder, kBar1);
  EXPECT_EQ(GetLaunchSeq(region), -1);
  PlayListStale() = false;

  region = AttachRegionSequence(region, -1);  // a new slot
  const int32_t s = GetLaunchSeq(region);
  EXPECT_GT(s, kRootFolder);
  EXPECT_NE(GetSeq(s), nullptr);
  EXPECT_EQ(GetSeqLength(s), GetEventLength(region));
  EXPECT_EQ(GetEventCellCount(region), 7);  // six own cells and the tag
  EXPECT_TRUE(PlayListStale());

  SetLaunchSeq(region, other);
  EXPECT_EQ(GetLaunchSeq(region), other);
  EXPECT_EQ(GetEventCellCount(region), 7);

  // A plain launch keeps its number in the launch cell.
  uint8_t* launch = AddLaunch(folder, kBar1 + kBarTicks * kTick, 1, other);
  SetLaunchSeq(launch, s);
  EXPECT_EQ(GetLaunchSeq(launch), s);
  // Only region events take a region sequence.
  EXPECT_EQ(AttachRegionSequence(launch, other), launch);
  EXPECT_EQ(GetLaunchSeq(launch), s);
}

TEST_F(EventTagsTest, ThinningRemovesEarlierEventsWithinTheStatusWindow) {
  struct Case {
    const char* what;
    uint8_t status;
    uint8_t earlierStatus;          // 0: the same status
    uint8_t firstData, secondData;  // data 1 of the earlier and the later event
    int32_t apart;                  // ticks
    bool earlierRemoved;
  };
  const Case cases[] = {
      {"identical note-ons one tick apart", 0x90, 0, 60, 60, 1, true},
      {"note-ons on other notes", 0x90, 0, 60, 61, 1, false},
      {"modulation 40 ticks apart", 0xB0, 0, 1, 1, 40, true},
      {"modulation 80 ticks apart", 0xB0, 0, 1, 1, 80, false},
      {"breath controller 20 ticks apart", 0xB2, 0, 2, 2, 20, true},
      {"breath controller 40 ticks apart", 0xB2, 0, 2, 2, 40, false},
      {"sustain is never thinned", 0xB0, 0, 64, 64, 1, false},
      {"bank select is never thinned", 0xB0, 0, 0, 0, 1, false},
      {"controllers of another number", 0xB0, 0, 1, 7, 10, false},
      {"controllers on another channel", 0xB0, 0xB1, 1, 1, 10, false},
      {"pitch bend needs no equal data", 0xE0, 0, 10, 90, 15, true},
      {"pitch bend 30 ticks apart", 0xE0, 0, 10, 90, 30, false},
      {"channel pressure 70 ticks apart", 0xD3, 0, 5, 99, 70, true},
      {"poly pressure must match the key", 0xA0, 0, 60, 61, 10, false},
      {"meta 100 within 240 ticks", 0x70, 0, 100, 100, 200, true},
      {"other meta events stay", 0x70, 0, 5, 5, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t s = NewSequence();
    AddEvent(s, kBar1 + 1000 * kTick, c.earlierStatus ? c.earlierStatus : c.status, c.firstData, 1);
    AddEvent(s, kBar1 + (1000 + c.apart) * kTick, c.status, c.secondData, 2);
    EXPECT_EQ(ThinEvents(s), c.earlierRemoved ? 1 : 0);
    EXPECT_EQ(Live(s).size(), c.earlierRemoved ? 1u : 2u);
    EXPECT_EQ(Live(s).back().ticks, 1000 + c.apart);  // the later event always stays
  }
}

TEST_F(EventTagsTest, ThinningAStreamKeepsOneEventPerWindow) {
  const int32_t s = NewSequence();
  // A fader move recorded every 10 ticks for 100 ticks, a pause, and another.
  for (int t = 0; t <= 100; t += 10) AddEvent(s, kBar1 + t * kTick, 0xB0, 7, static_cast<uint8_t>(t));
  for (int t = 300; t <= 320; t += 10) AddEvent(s, kBar1 + t * kTick, 0xB0, 7, static_cast<uint8_t>(t));
  EXPECT_EQ(ThinEvents(s), 1);
  // Each kept event clears the 60 ticks before it; what lies further back
  // is thinned by the next event kept.
  EXPECT_EQ(Live(s), (std::vector<Row>{{30, 0xB0, 7}, {100, 0xB0, 7}, {320, 0xB0, 7}}));
  EXPECT_EQ(ThinEvents(s), 0);
}

TEST_F(EventTagsTest, ScalingAFolderMovesItsLaunchesAndTheirEventsAroundBar1) {
  const int32_t folder = kRootFolder;
  const int32_t s = NewSequence();
  AddLaunch(folder, kBar1 + 2 * kBarTicks * kTick, 1, s);
  AddNote(s, kBar1 + kBarTicks * kTick, 60, 100, 480 * kTick);        // bar 2
  AddEvent(s, kBar1 + 3 * kBarTicks * kTick, 0x90, 62, 0, 2);         // a note-off form: no length to scale
  UpdateQueue().clear();

  ScaleFolderTime(folder, 2, 1);
  uint8_t* note = FirstHead(ObjectEvents(GetSeq(s)));
  EXPECT_EQ(static_cast<int32_t>(GetU32(note) & ~0xFFu), kBar1 + kBarTicks / 2 * kTick);
  EXPECT_EQ(note[0], 0x90);
  EXPECT_EQ(GetEventLength(note), 240 * kTick);
  EXPECT_EQ(static_cast<int32_t>(GetU32(NextEvent(note)) & ~0xFFu), kBar1 + 3 * kBarTicks / 2 * kTick);
  uint8_t* launch = FindLaunchOfSeq(ObjectEvents(GetSeq(folder)), s);
  EXPECT_EQ(static_cast<int32_t>(GetU32(launch) & ~0xFFu), kBar1 + kBarTicks * kTick);
  ASSERT_FALSE(UpdateQueue().empty());
  EXPECT_EQ(UpdateQueue().back().code, 1076);

  // Nothing for rates that are not positive or equal.
  for (auto [from, to] : {std::pair{0, 1}, {1, -1}, {3, 3}}) {
    ScaleFolderTime(folder, from, to);
    EXPECT_EQ(static_cast<int32_t>(GetU32(note) & ~0xFFu), kBar1 + kBarTicks / 2 * kTick);
  }

  // Lengths keep at least a tick, positions stay at or before the last one.
  ScaleFolderTime(folder, 1000, 1);
  EXPECT_EQ(GetEventLength(note), kTick);
  ScaleFolderTime(folder, 1, 10000000);
  EXPECT_EQ(static_cast<int32_t>(GetU32(NextEvent(note)) & ~0xFFu), 0x7EF10000);
  EXPECT_EQ(GetEventLength(note), 0x7EF10000);
}

}  // namespace
