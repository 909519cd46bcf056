// Sequence access, the length rules with their clamps, deleting events and
// overlapping notes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Positions and lengths keep their time above the low byte, which in an event's first word is the
// status byte and in a note's length word the release byte. A beat is therefore 960 << 8 =
// 0x3C000, and four beats are 0xF0000.
constexpr int32_t kBeat = 960 << 8;

class SequenceAccessTest : public SongTest {};

TEST_F(SequenceAccessTest, SequenceLengthsAreClamped) {
  int32_t s = NewSequence();
  struct Case {
    // The floor is 61440, a quarter of a beat. 61439 is raised to it, and so are 0 and negative
    // values. 0x100000 is no multiple of a beat or a bar and comes back unchanged, so lengths
    // inside the range are not rounded.
    int32_t set, stored;
  } const cases[] = {{0, 61440}, {-5, 61440}, {0x7FFFFFFF, 0x7D3E0000}, {0x100000, 0x100000}, {61439, 61440}};
  for (const Case& c : cases) {
    SetSeqLength(s, c.set);
    EXPECT_EQ(GetSeqLength(s), c.stored) << c.set;
  }
  // The zero goes straight into the field, past the clamp in SetSeqLength. The getter then has to
  // raise it and also write the result back, which the read of the raw field below proves.
  Put32(GetSeq(s) + SeqField::Length, 0);
  EXPECT_EQ(GetSeqLength(s), 61440);  // read back after being set
  EXPECT_EQ(Get32(GetSeq(s) + SeqField::Length), 61440);
}

TEST_F(SequenceAccessTest, EventLengths) {
  int32_t s = NewSequence();
  uint8_t* note = AddNote(s, kBar1, 60, 100, kBeat);
  // A note's length is stored negated, with the release byte in the low eight bits: -0x3C00 is
  // 0xFFFFC400, and with release 0x80 the word is 0xFFFFC480. The low byte must be masked off
  // before negating, or the length would come out as 0x3B80.
  Put32(note + 6, static_cast<uint32_t>(-0x3C00) | 0x80u);
  EXPECT_EQ(GetEventLength(note), 0x3C00);
  EXPECT_TRUE(IsLengthEvent(note));

  EXPECT_EQ(SetEventLength(note, 0x5000), 1);
  EXPECT_EQ(GetEventLength(note), 0x5000);
  EXPECT_EQ(note[6], 0x80);  // the release byte stays
  EXPECT_LT(Get32(note + 6), 0);
  SetEventLength(note, 10);
  EXPECT_EQ(GetEventLength(note), kMinNoteLength);
  SetEventLength(note, 0x7FFFFF00);
  EXPECT_EQ(GetEventLength(note), kMaxNoteLength);

  uint8_t* cc = AddEvent(s, kBar1 + kBeat, 0xB0, 7, 100);
  EXPECT_FALSE(IsLengthEvent(cc));
  EXPECT_EQ(EventLengthIfAny(cc), 0);
  // The result tells whether the event can carry a length: 1 for the note above, even when the
  // value is clamped, and 0 for a controller.
  EXPECT_EQ(SetEventLength(cc, 0x5000), 0);

  int32_t child = NewSequence();
  SetSeqLength(child, 4 * kBeat);
  uint8_t* launch = AddLaunch(kRootFolder, kBar1, 1, child);
  // A launch has no length of its own here. Reading it gives the length of the launched sequence,
  // and setting it changes that sequence.
  EXPECT_EQ(GetEventLength(launch), 4 * kBeat);
  EXPECT_EQ(SetEventLength(launch, 8 * kBeat), 1);
  EXPECT_EQ(GetSeqLength(child), 8 * kBeat);
  // A quarter note at 120 BPM is half a second.
  EXPECT_EQ(EventDurationSamples(launch), 8 * AudioSampleRate() / 2);
  // With status 0x24 the same cells refer to a region instead of a sequence. The fallback length
  // is four beats, but the fallback duration is a fixed 44100 samples and is not worked out from
  // that length.
  launch[0] = 0x24;
  EXPECT_EQ(GetEventLength(launch), 0xF0000);  // the region is missing
  EXPECT_EQ(EventDurationSamples(launch), 44100);
}

TEST_F(SequenceAccessTest, AccessorsKeepTheCurrentSequence) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, kBeat);
  // SeqEventsSet does two things: it returns the event list and makes the sequence the current
  // one.
  uint8_t* first = SeqEventsSet(s);
  EXPECT_EQ(first, ObjectEvents(GetSeq(s)));
  EXPECT_EQ(CurrentSequence().number, s);
  EXPECT_EQ(CurrentSequence().object, GetSeq(s));
  EXPECT_EQ(CurrentSequence().trackList, GetSeq(s) + 148);

  // No sequence has this number. The caller still gets a list it can walk, one that starts with an
  // end cell, while the current sequence is reset to -1 and null instead of keeping the previous
  // one.
  uint8_t* empty = SeqEventsSet(s + 4);
  EXPECT_EQ(empty, EmptyEventList());
  EXPECT_TRUE(IsEndCell(empty));
  EXPECT_EQ(CurrentSequence().number, -1);
  EXPECT_EQ(CurrentSequence().object, nullptr);

  EXPECT_EQ(SeqEvents(kSeqTable, s), first);
  EXPECT_EQ(CurrentSequence().object, GetSeq(s));
  EXPECT_EQ(SeqEvents(kSeqTable, -4), EmptyEventList());
  EXPECT_EQ(CurrentSequence().object, nullptr);
  EXPECT_EQ(SeqEvents(kSeqTable, 400), EmptyEventList());
  EXPECT_EQ(SeqFirstEvent(s), first);

  struct Case {
    int16_t classWord;
    uint8_t f107, f108;
    // The third and fourth rows differ only in f108, which decides between tables 3 and 20 when
    // f107 is 0x10.
    int table;
  } const windows[] = {{34, 0x30, 1, 1}, {9, 0x20, 1, 22}, {9, 0x10, 1, 3}, {9, 0x10, 0, 20}, {9, 0, 0, 23}};
  for (const Case& c : windows) EXPECT_EQ(GetWindowTable({c.classWord, c.f107, c.f108, 0}), c.table);
  EXPECT_EQ(WindowEvents({9, 0, 0, static_cast<int16_t>(s)}), first);
  EXPECT_EQ(CurrentWindowEvents(nullptr), EmptyEventList());
}

TEST_F(SequenceAccessTest, FoldersAndLaunchTargets) {
  EXPECT_TRUE(IsFolder(kRootFolder));
  EXPECT_TRUE(IsFolder(kTrashFolder));
  int32_t s = NewSequence();
  EXPECT_FALSE(IsFolder(s));
  uint8_t* launch = AddLaunch(kRootFolder, kBar1, 1, s);
  EXPECT_FALSE(IsLaunchFolder(launch));
  EXPECT_EQ(LaunchTarget(kSeqTable, launch), GetSeq(s));
  EXPECT_EQ(RegionTarget(kSeqTable, launch), GetSeq(s));
  // The launch is built like the one before. Only its target, a folder instead of a plain
  // sequence, changes the answer of IsLaunchFolder.
  uint8_t* folderLaunch = AddLaunch(kRootFolder, kBar1 + kBeat, 2, kTrashFolder);
  EXPECT_TRUE(IsLaunchFolder(folderLaunch));
}

TEST_F(SequenceAccessTest, ClearingAndDeletingEvents) {
  int32_t s = NewSequence();
  uint8_t* note = AddNote(s, kBar1, 60, 100, kBeat);
  // Sets the selection bit, so that the check of the data word shows that clearing removes it
  // along with the key.
  note[5] |= 0x80;
  ClearEvent(note);
  // The word equals the bare position, so the status byte is now 0 and the event keeps its place
  // in time.
  EXPECT_EQ(Get32(note), kBar1);
  EXPECT_EQ(GetU16(note + 4), kClearedEventData);

  int32_t child = NewSequence();
  AddNote(child, kBar1, 62, 100, kBeat);
  AddLaunch(kRootFolder, kBar1, 1, child);
  uint8_t* after = AddLaunch(kRootFolder, kBar1 + kBeat, 2, s);
  const int32_t before = GetEventListLength(ObjectEvents(GetSeq(kRootFolder)));
  // The launch is looked up only after the second one has been added, so the pointer belongs to
  // the list as it stands now.
  uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), child);
  StructLock();
  EXPECT_EQ(DeleteEventCells(launch, child), 0);
  StructUnlock();
  EXPECT_EQ(SeqEmpty(kSeqTable, child), 2);  // the sequence went with it
  // A launch takes up 24 bytes, four cells of six. The launch behind it moves down by that much,
  // so the pointer in after no longer marks its start and the list is read from its head again.
  EXPECT_EQ(GetEventListLength(ObjectEvents(GetSeq(kRootFolder))), before - 24);
  (void)after;
  EXPECT_EQ(Get16(FirstHead(ObjectEvents(GetSeq(kRootFolder))) + 12), s);
}

TEST_F(SequenceAccessTest, OverlappingNotes) {
  const int32_t at = kBar1 + kBeat;
  struct Case {
    int answer;  // 0: no question (flags without 2)
    int notes;
    // The split position lies one beat into a two-beat note. Answer 1 leaves the note whole, 2
    // cuts it to one beat, and 3 cuts it and adds a second note for the rest. Without a question
    // the result is that of answer 3.
    int32_t firstLength;
  } const cases[] = {{0, 3, kBeat}, {1, 2, 2 * kBeat}, {2, 2, kBeat}, {3, 3, kBeat}};
  for (const Case& c : cases) {
    int32_t s = NewSequence();
    uint8_t* note = AddNote(s, kBar1, 60, 100, 2 * kBeat);
    // Selects the note. Without flag 1 only selected notes are split, as the unselected one at the
    // end of this test shows.
    note[5] |= 0x80;
    AddNote(s, kBar1 + 4 * kBeat, 62, 90, kBeat);  // does not reach the position
    int flags = c.answer ? 2 : 0;
    if (c.answer) Answer(c.answer);
    // The answer outlives a call, so it is cleared to make each case start without the one before.
    OverlapAnswer() = 0;
    StructLock();
    EXPECT_EQ(SplitNotesAt(kSeqTable, s, at, flags), flags);
    StructUnlock();
    std::vector<std::string> alerts = Alerts();
    EXPECT_EQ(alerts.size(), c.answer ? 1u : 0u);
    int n = 0;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(s))); e; e = NextEvent(e)) ++n;
    EXPECT_EQ(n, c.notes) << c.answer;
    uint8_t* first = FirstHead(ObjectEvents(GetSeq(s)));
    EXPECT_EQ(GetEventLength(first), c.firstLength) << c.answer;
    if (c.notes == 3) {
      uint8_t* split = NextEvent(first);
      EXPECT_EQ(Get32(split), at | 0x90);
      EXPECT_EQ(EventData1(split), 60);
      EXPECT_EQ(EventData2(split), 100);
      EXPECT_EQ(GetEventLength(split), kBeat);
    }
  }
  EXPECT_EQ(OverlapAnswer(), 3);  // kept after a run with flag 2
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, 2 * kBeat);  // not selected: left without flag 1
  EXPECT_EQ(SplitNotesAt(kSeqTable, s, at, 0), 0);
  EXPECT_EQ(GetEventLength(FirstHead(ObjectEvents(GetSeq(s)))), 2 * kBeat);
  // The run without flag 2 has cleared the 3 that the loop left behind.
  EXPECT_EQ(OverlapAnswer(), 0);
}

TEST_F(SequenceAccessTest, ScoreFontMemoryOnce) {
  Handle fonts = ScoreFontMemory();
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(GetHandleSize(fonts), 256);
  EXPECT_EQ(ScoreFontMemory(), fonts);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(SequenceAccessTest, ThrottledAlerts) {
  // The state of the throttle belongs to the caller. Starting from 0, the first call shows its
  // alert and leaves a value above 0, and the second call right behind it shows nothing.
  uint32_t store = 0;
  ThrottledAlert(&store, "[1][Once][OK]");
  ThrottledAlert(&store, "[1][Once][OK]");
  EXPECT_EQ(Alerts().size(), 1u);
  EXPECT_GT(store, 0u);
}


TEST_F(SequenceAccessTest, ContentBehindALaunchMovesToTheNextOne) {
  const int32_t bar = 0xF0000;
  const int32_t s = NewSequence();
  // Eight bytes take in the seven characters and the terminating zero, which the string comparison
  // further down relies on.
  std::memcpy(GetSeq(s) + SeqField::Name, " Source\0", 8);
  SetSeqLength(s, bar);
  AddNote(s, kBar1, 60, 100, kBeat);                      // inside the launch
  AddNote(s, kBar1 + bar + kBeat, 62, 90, kBeat);         // one beat behind its end
  AddLaunch(kRootFolder, kBar1, 1, s);
  AddLaunch(kRootFolder, kBar1 + bar, 1, 0);              // a launch without a sequence
  // Searches the list anew on each call, so no pointer is kept across a move that may change the
  // list. The status byte is masked off before positions are compared.
  auto launchAt = [&](int32_t pos) {
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
      if (IsLaunchEvent(e) && (Get32(e) & ~0xFF) == pos) return e;
    return static_cast<uint8_t*>(nullptr);
  };
  // The receiving launch comes first and the source second. The result is 0 when events were moved
  // and 1 when there was nothing to move.
  ASSERT_EQ(MoveLaunchContent(launchAt(kBar1 + bar), launchAt(kBar1), true), 0);
  const int32_t t = Get16(launchAt(kBar1 + bar) + 12);
  ASSERT_GT(t, 0);
  ASSERT_NE(t, s);
  // The note keeps its song time: one beat into the launch a bar later.
  uint8_t* moved = FirstHead(ObjectEvents(GetSeq(t)));
  ASSERT_NE(moved, nullptr);
  // In the source the note stood five beats after bar 1. The receiving launch starts four beats
  // later than the source launch, so four are subtracted and one remains.
  EXPECT_EQ(Get32(moved) & ~0xFF, kBar1 + kBeat);
  EXPECT_EQ(moved[5] & 0x7F, 62);
  EXPECT_EQ(NextEvent(moved), nullptr);
  uint8_t* kept = FirstHead(ObjectEvents(GetSeq(s)));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept[5] & 0x7F, 60);
  EXPECT_EQ(NextEvent(kept), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(GetSeq(t) + SeqField::Name), " Source");  // the header came along
  // Nothing behind the launch any more: nothing happens.
  EXPECT_EQ(MoveLaunchContent(launchAt(kBar1 + bar), launchAt(kBar1), false), 1);
  // A target with a sequence of its own takes the events into it.
  AddNote(s, kBar1 + bar + 2 * kBeat, 64, 80, kBeat);
  const int32_t tables = TableSize(kSeqTable);
  ASSERT_EQ(MoveLaunchContent(launchAt(kBar1 + bar), launchAt(kBar1), false), 0);
  EXPECT_EQ(Get16(launchAt(kBar1 + bar) + 12), t);
  // An unchanged table size shows that the events were added to the existing sequence and no new
  // one was made.
  EXPECT_EQ(TableSize(kSeqTable), tables);
  uint8_t* second = NextEvent(FirstHead(ObjectEvents(GetSeq(t))));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Get32(second) & ~0xFF, kBar1 + 2 * kBeat);
  EXPECT_EQ(second[5] & 0x7F, 64);
}

TEST_F(SequenceAccessTest, TheVersionAndTheFrontWindowsFolder) {
  // Static, so that the lambda can write to it without a capture.
  static std::string shown;
  AboutWindowText() = [](const char* t) { shown = t; };
  // Only argument 1 returns the text and passes it to the hook. With 2 the hook is not called.
  EXPECT_EQ(ShowVersion(2), nullptr);
  EXPECT_TRUE(shown.empty());
  EXPECT_STREQ(ShowVersion(1), "Vers. 1.0.1");
  EXPECT_EQ(shown, "Vers. 1.0.1");
  // The hook is not local to this test, so it is taken out again before the test ends.
  AboutWindowText() = nullptr;

  const int32_t plain = NewSequence();
  // Both views are alike except for the sequence number in the last field, so that number alone
  // decides whether the window shows a folder.
  WindowTableView root{0, 0, 0, static_cast<int16_t>(kRootFolder)};
  WindowTableView seq{0, 0, 0, static_cast<int16_t>(plain)};
  EXPECT_TRUE(IsWindowFolder(&root));
  EXPECT_FALSE(IsWindowFolder(&seq));
  EXPECT_FALSE(IsWindowFolder(nullptr));
}

}  // namespace
