// One undo step and the clipboard as song blocks of their own: saving and
// restoring by type, the undo texts, and copy, cut and paste.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// A position holds ticks in its upper 24 bits and the event's status in the low byte, so a bar of
// 3840 ticks is shifted left by 8 and comes to 0xF0000. Note lengths use the same scale: 0x3C00 is
// 60 ticks.
constexpr int32_t kBar = 3840 << 8;

class UndoClipboardTest : public SongTest {
 protected:
  // With the confirmation off, PerformUndo restores without asking. The fixed key text lets the
  // tests compare the whole menu entry, tab and key included.
  void SetUp() override {
    SongTest::SetUp();
    NoUndoConfirmation() = true;
    UndoKeyText() = "Ctrl+Z";
  }
  void TearDown() override {
    // The undo step and the clipboard are globals that outlive a test. Their handles must be
    // nulled after disposal, and the two state records reset below, or the next test would start
    // with a step whose block is gone.
    for (Handle* h : {&UndoHandle(), &ClipboardHandle()}) {
      if (*h) DisposeHandle(*h);
      *h = nullptr;
    }
    UndoState() = UndoStateRec{};
    ClipboardState() = ClipboardStateRec{};
    NoUndoConfirmation() = false;
    SetUndoLabel(nullptr);
    SongTest::TearDown();
  }
  // Gives the position of each event in list order. The mask strips the status byte, so the result
  // can be compared with plain multiples of kBar.
  std::vector<int32_t> Positions(int table, int32_t entry) {
    std::vector<int32_t> out;
    uint8_t* o = SeqTableEntryOrNull(table, entry);
    for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) out.push_back(Get32(e) & ~0xFF);
    return out;
  }
  std::string MenuText() { return CurrentUndoText(); }
};

TEST_F(UndoClipboardTest, UndoOfASequenceRestoresItsEvents) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, 0x3C00);
  // Bit 0x80 of byte 5 marks an event as selected. DeleteEvents with 0 takes the selected events,
  // so just the second note goes and the first shows that the rest stays.
  AddNote(s, kBar1 + kBar, 62, 100, 0x3C00)[5] |= 0x80;
  // The label is cleaned before it reaches the menu: the leading blanks go and the text ends at
  // the bar sign. "  Delete|the events" therefore becomes " Undo Delete", followed by a tab and
  // the key text.
  SetUndoLabel("  Delete|the events");
  ASSERT_EQ(MakeUndo(kUndoSeq, s, 0), 0);
  EXPECT_EQ(UndoState().type, kUndoSeq);
  EXPECT_EQ(MenuText(), " Undo Delete\tCtrl+Z");
  EXPECT_EQ(CurrentSong(), Song());  // the song being edited is current again
  DeleteEvents(kSeqTable, s, 0);
  EXPECT_EQ(Positions(kSeqTable, s), std::vector<int32_t>({kBar1}));
  PerformUndo();
  EXPECT_EQ(Positions(kSeqTable, s), std::vector<int32_t>({kBar1, kBar1 + kBar}));
  EXPECT_EQ(GetEventLength(FindEventAtPos(ObjectEvents(GetSeq(s)), kBar1 + kBar)), 0x3C00);
  // One level, no redo.
  EXPECT_EQ(UndoState().type, kUndoNone);
  EXPECT_EQ(MenuText(), " Can't Undo\tCtrl+Z");
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(UndoClipboardTest, ConfirmationAndCancel) {
  NoUndoConfirmation() = false;
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, 0x3C00)[5] |= 0x80;
  SetUndoLabel("Delete");
  ASSERT_EQ(MakeUndo(kUndoSeq, s, 0), 0);
  DeleteEvents(kSeqTable, s, 0);
  // The answer has to be queued before PerformUndo, which raises the alert and reads the reply at
  // once. Button 1 cancels, 2 undoes.
  Answer(1);  // Cancel
  PerformUndo();
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[2][ Undo Delete?][Cancel|Undo]"}));
  EXPECT_TRUE(Positions(kSeqTable, s).empty());
  // Cancelling must not use up the step: the type is still set, and the second PerformUndo below
  // brings the note back from the same saved data.
  EXPECT_EQ(UndoState().type, kUndoSeq);
  Answer(2);
  PerformUndo();
  EXPECT_EQ(Positions(kSeqTable, s).size(), 1u);
}

TEST_F(UndoClipboardTest, TypesWithoutARestoreAreNotOffered) {
  int32_t s = NewSequence();
  struct Case {
    int type;
    bool alert;
  } const cases[] = {{kUndoInvalid, false}, {kUndoLaunchesNoRestore, false}, {9, true}, {17, true}};
  for (const Case& c : cases) {
    // A valid step is made first in each round. Only then does kUndoNone afterwards prove that the
    // refused type threw the old step away, so that an outdated state cannot be restored.
    MakeUndo(kUndoSeq, s, 0);
    ASSERT_EQ(UndoState().type, kUndoSeq);
    MakeUndo(c.type, s, 0);
    EXPECT_EQ(UndoState().type, kUndoNone) << c.type;
    EXPECT_EQ(MenuText(), " Can't Undo\tCtrl+Z") << c.type;
    // Reading the alerts also empties the list, so the result is kept in a variable for both
    // checks. The exact one-alert comparison at the end of the test relies on this too.
    auto alerts = Alerts();
    EXPECT_EQ(!alerts.empty(), c.alert) << c.type;
    if (c.alert) {
      EXPECT_EQ(alerts[0], "[3][Unknown Undo type][Abort]");
    }
  }
  // Undo type 3 with a = b is type 2.
  EXPECT_EQ(MakeUndo(kUndoTwoSeqs, s, s), 0);
  EXPECT_EQ(UndoState().type, kUndoSeq);
  // A negative index fails.
  EXPECT_NE(MakeUndo(kUndoSeq, -4, 0), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[1][MakeUndo: Illegal index][Abort]"}));
}

TEST_F(UndoClipboardTest, TempoUndoRestoresTheSavedEntry) {
  uint8_t* tempo = FirstHead(ObjectEvents(SeqTableEntryOrNull(kTempoTable, 0)));
  ASSERT_NE(tempo, nullptr);
  // A second tempo list that the undo must leave alone.
  InsertTempoChange(8, kBar1, 7200000, 900000, 2, false);
  ASSERT_EQ(MakeUndo(kUndoTempo, 0, 8), 0);
  // The event is looked up again because adding list 8 and taking the undo step may have moved it
  // within the song block.
  tempo = FirstHead(ObjectEvents(SeqTableEntryOrNull(kTempoTable, 0)));
  tempo[5] |= 0x80;
  ValueChange(kTempoTable, 0, 600000, kVcTempo);
  // The tempo value is the 32-bit word at offset 12 without its top bit. The list starts at
  // 1200000, so adding 600000 gives 1800000, and the undo has to return to 1200000.
  EXPECT_EQ(GetU32(tempo + 12) & 0x7FFFFFFF, 1800000u);
  PerformUndo();
  tempo = FirstHead(ObjectEvents(SeqTableEntryOrNull(kTempoTable, 0)));
  EXPECT_EQ(GetU32(tempo + 12) & 0x7FFFFFFF, 1200000u);
  uint8_t* other = FirstHead(ObjectEvents(SeqTableEntryOrNull(kTempoTable, 8)));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GetU32(other + 12) & 0x7FFFFFFF, 900000u);
  EXPECT_EQ(Positions(kTempoTable, 8).size(), 1u);
}

TEST_F(UndoClipboardTest, UndoOfDeletedLaunchesBringsTheirSequencesBack) {
  int32_t child = NewSequence();
  AddNote(child, kBar1, 60, 100, 0x3C00);
  AddNote(child, kBar1 + kBar, 64, 100, 0x3C00);
  AddLaunch(kRootFolder, kBar1 + 2 * kBar, 3, child)[5] |= 0x80;
  int32_t kept = NewSequence();
  AddLaunch(kRootFolder, kBar1, 1, kept);
  ASSERT_EQ(MakeUndo(kUndoLaunches, kRootFolder, 0), 0);
  DeleteWithLaunchedSeqs(kRootFolder, false, false, false);
  // A deleted number yields the song's null object, not a null pointer, so this comparison is the
  // test for "gone". It also shows that the delete took the launched sequence along with its
  // launch.
  ASSERT_EQ(GetSeq(child), NullObject(Song()));
  PerformUndo();
  uint8_t* l = FindLaunchOfSeq(ObjectEvents(GetSeq(kRootFolder)), child);
  ASSERT_NE(l, nullptr);  // back at its own number
  EXPECT_EQ(Get32(l) & ~0xFF, kBar1 + 2 * kBar);
  // A launch stores its track as a negative number at offset 14, so track 3 is held as -3.
  EXPECT_EQ(-Get16(l + 14), 3);
  EXPECT_EQ(Positions(kSeqTable, child), std::vector<int32_t>({kBar1, kBar1 + kBar}));
  // The untouched launch is there once.
  int n = 0;
  // Adds 1 for each launch of the kept sequence. A restore that put the saved launches back
  // without regard to those still in the folder would give 2.
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) n += GetLaunchSeq(e) == kept;
  EXPECT_EQ(n, 1);
}

TEST_F(UndoClipboardTest, RestoreUndoSelection) {
  int32_t a = NewSequence(), b = NewSequence();
  AddLaunch(kRootFolder, kBar1, 1, a)[5] |= 0x80;
  AddLaunch(kRootFolder, kBar1 + kBar, 1, b);
  ASSERT_EQ(MakeUndo(kUndoLaunches, kRootFolder, 0), 0);
  uint8_t* list = ObjectEvents(GetSeq(kRootFolder));
  // The selection is turned round after the step was saved: a loses its bit and b gains one.
  // RestoreUndoSelection must undo both changes, so setting the saved bits alone would not be
  // enough.
  FindLaunchOfSeq(list, a)[5] &= 0x7F;
  FindLaunchOfSeq(list, b)[5] |= 0x80;
  RestoreUndoSelection();
  EXPECT_TRUE(IsSelected(FindLaunchOfSeq(list, a)));
  EXPECT_FALSE(IsSelected(FindLaunchOfSeq(list, b)));
}

TEST_F(UndoClipboardTest, UndoOfALargeFolderGrowsItsBlock) {
  // More than the first undo block can hold: the block doubles until it does.
  Handle big = NewHandleClear(1 << 20);
  // The fixture's song address is kept because the test switches to a block of 1 MiB for a while.
  // The new block is only zeroed memory until NewEmptySong has built a song in it.
  uint8_t* here = Song();
  AttachSongBlock(reinterpret_cast<uint8_t*>(big->data), 1 << 20);
  NewEmptySong();
  int32_t s = NewSequence();
  StructLock();
  uint8_t* at = InsertEventCells(GetSeq(s), 20000, kBar1 | 0xB0, 2);
  ASSERT_NE(at, nullptr);
  // Fills the 20000 inserted cells of 6 bytes with controller events one tick (256) apart. Byte 5
  // holds the controller number and byte 4 its value. The cells alone come to 120000 bytes, which
  // is the lower bound checked for the undo handle.
  for (int i = 0; i < 20000; ++i) {
    uint8_t* e = at + 6 * i;
    Put32(e, static_cast<uint32_t>(kBar1 + i * 256) | 0xB0);
    e[4] = 1;
    e[5] = 7;
  }
  StructUnlock();
  ASSERT_EQ(MakeUndo(kUndoSeq, s, 0), 0);
  EXPECT_GT(GetHandleSize(UndoHandle()), 120000);
  DeleteEvents(kSeqTable, s, 4);
  PerformUndo();
  EXPECT_EQ(Positions(kSeqTable, s).size(), 20000u);
  // The fixture's block must be current again before the big one is disposed. In the other order
  // the current song would point into freed memory, and TearDown would work on it.
  AttachSongBlock(here, kBlockSize);
  DisposeHandle(big);
}

TEST_F(UndoClipboardTest, UndoTextLimits) {
  std::string longText(250, 'x');
  SetUndoText(longText.c_str());
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[3][SetUndoText failed!][Please save your song.]"}));
  // The over-long text is cut, not refused: after the alert 199 characters remain, the leading
  // blank among them.
  EXPECT_EQ(MenuText().size(), 199u);
  EXPECT_EQ(MenuText()[0], ' ');
  SetUndoLabel("A label that is much longer than thirty-eight characters");
  EXPECT_EQ(std::string(UndoLabel()).size(), 38u);
  SetUndoLabel("Undo Move");
  int32_t s = NewSequence();
  MakeUndo(kUndoSeq, s, 0);
  EXPECT_EQ(MenuText(), " Undo Move\tCtrl+Z");  // the word is not doubled
}

TEST_F(UndoClipboardTest, CopyAndPasteEvents) {
  int32_t a = NewSequence(), b = NewSequence();
  // Nothing selected: the clipboard is cleared.
  AddNote(a, kBar1, 60, 100, 0x3C00);
  EXPECT_LT(CopyEventsToClipboard(a), 0);
  EXPECT_EQ(ClipboardState().type, 0);
  FirstHead(ObjectEvents(GetSeq(a)))[5] |= 0x80;
  AddNote(a, kBar1 + kBar, 64, 100, 0x3C00)[5] |= 0x80;
  ASSERT_EQ(CopyEventsToClipboard(a), 0);
  EXPECT_EQ(ClipboardState().type, kClipEvents);
  EXPECT_NE(ScrapSongOfType(kClipEvents), nullptr);
  EXPECT_EQ(IsScrapSong(ScrapSongOfType(kClipEvents)), 1);
  // This note is selected on purpose. After the paste it must have lost its bit, so that a
  // following edit touches the pasted events and not the old one.
  AddNote(b, kBar1, 48, 100, 0x3C00)[5] |= 0x80;
  // The first copied event lands on the given position and the others keep their distance. Notes
  // at bars 0 and 1 after kBar1 pasted at bar 4 arrive at bars 4 and 5.
  ASSERT_EQ(PasteFromClipboard(kClipEvents, b, kBar1 + 4 * kBar, 0), 0);
  EXPECT_EQ(Positions(kSeqTable, b), std::vector<int32_t>({kBar1, kBar1 + 4 * kBar, kBar1 + 5 * kBar}));
  // The pasted events arrive selected, the others not.
  auto e = FirstHead(ObjectEvents(GetSeq(b)));
  EXPECT_FALSE(IsSelected(e));
  EXPECT_TRUE(IsSelected(NextEvent(e)));
  // Without a position the events keep their places.
  int32_t c = NewSequence();
  ASSERT_EQ(PasteEvents(c), 0);
  EXPECT_EQ(Positions(kSeqTable, c), std::vector<int32_t>({kBar1, kBar1 + kBar}));
  // Tempo data is not on the clipboard.
  EXPECT_LT(PasteFromClipboard(kClipTempo, 0, -1, 0), 0);
  EXPECT_EQ(Alerts().back(), "[3][No matching data|on clipboard!][Abort]");
}

TEST_F(UndoClipboardTest, TempoClipboard) {
  uint8_t* tempo = FirstHead(ObjectEvents(SeqTableEntryOrNull(kTempoTable, 0)));
  // The selection bit is cleared explicitly so that the copy fails whatever state the song's first
  // tempo event starts in.
  tempo[5] &= 0x7F;
  EXPECT_LT(CopyToClipboard(kClipTempo, 0), 0);  // nothing selected
  tempo[5] |= 0x80;
  ASSERT_EQ(CopyToClipboard(kClipTempo, 0), 0);
  EXPECT_EQ(ClipboardState().type, kClipTempo);
  // Tempo events do not go into a sequence.
  int32_t s = NewSequence();
  EXPECT_LT(PasteEvents(s), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[3][No matching data|on clipboard!][Abort]"}));
  ASSERT_EQ(PasteFromClipboard(kClipTempo, 8, -1, 0), 0);
  uint8_t* t = FirstHead(ObjectEvents(SeqTableEntryOrNull(kTempoTable, 8)));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GetU32(t + 12) & 0x7FFFFFFF, 1200000u);
  EXPECT_TRUE(IsSelected(t));
}

TEST_F(UndoClipboardTest, CutAndPasteLaunchesIntoAFolder) {
  int32_t child = NewSequence();
  AddNote(child, kBar1, 60, 100, 0x3C00);
  uint8_t* cut = AddLaunch(kRootFolder, kBar1 + kBar, 2, child);
  cut[5] |= 0x80;
  // Writes the track's own value from offset 6 of its entry into the launch. Paste can then match
  // the launch to track 2; the unchanged track count at the end depends on this match.
  Put16(cut + 16, GetU16(GetTrackEntry(kRootFolder, 2) + 6));
  const int tracks = GetTrackCount(kRootFolder);
  ASSERT_EQ(CutEventsToClipboard(kRootFolder), 0);
  EXPECT_EQ(FindFirstLaunch(ObjectEvents(GetSeq(kRootFolder))), nullptr);
  EXPECT_EQ(GetSeq(child), NullObject(Song()));
  ASSERT_EQ(PasteFromClipboard(kClipEvents, kRootFolder, -1, 0), 0);
  uint8_t* l = FindFirstLaunch(ObjectEvents(GetSeq(kRootFolder)));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(Get32(l) & ~0xFF, kBar1 + kBar);
  // The sequence number is read from the pasted launch, because a paste may give the sequence
  // another number. An undo, in contrast, has to bring back the old one.
  EXPECT_EQ(Positions(kSeqTable, Get16(l + 12)), std::vector<int32_t>({kBar1}));
  // Back on its own track, which plays its instrument: no track is added.
  EXPECT_EQ(-Get16(l + 14), 2);
  EXPECT_EQ(GetTrackCount(kRootFolder), tracks);
  // Launches cannot go into a plain sequence.
  int32_t plain = NewSequence();
  EXPECT_LT(PasteEvents(plain), 0);
  EXPECT_EQ(Alerts().back(), "[3][No matching data|on clipboard!][Abort]");
}

}  // namespace

namespace {

TEST_F(UndoClipboardTest, HyperSetsAreCopiedAndPastedWhole) {
  // A set of 40 bytes of its own behind its header.
  StructLock();
  uint8_t* set = SeqObjectForWrite(kHyperSetTable, 8, 200);
  StructUnlock();
  ASSERT_NE(set, nullptr);
  // The set is fetched again after the lock is released, so the writes below do not rely on the
  // earlier address.
  set = SeqTableEntryOrNull(kHyperSetTable, 8);
  // The pattern runs 1, 4, 7 up to 118 without a repeat or a zero, so a copy that is shifted, cut
  // short or left zeroed shows up in the comparison.
  for (int i = 0; i < 40; ++i) set[150 + i] = static_cast<uint8_t>(i * 3 + 1);
  std::memcpy(set + SeqField::Name, " Drums set\0", 11);
  const std::vector<uint8_t> original(set, set + 200);

  EXPECT_EQ(CopyHyperSet(12), -1);  // no such set
  ASSERT_EQ(CopyHyperSet(8), 0);
  EXPECT_EQ(ClipboardState().type, kClipHyperSet);
  EXPECT_EQ(CurrentSong(), Song());
  // Events cannot be pasted from a hyper set.
  EXPECT_EQ(PasteEvents(kRootFolder), -1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][No matching data|on clipboard!][Abort]"});

  // Pasted as a new set, and over another set.
  UpdateQueue().clear();
  const int32_t fresh = PasteHyperSet(-1);
  ASSERT_GE(fresh, 0);
  EXPECT_NE(fresh, 8);
  uint8_t* copy = SeqTableEntryOrNull(kHyperSetTable, fresh);
  // All 200 bytes must match, name included: the pasted set gets no suffix and no changed header.
  EXPECT_EQ(std::vector<uint8_t>(copy, copy + 200), original);
  ASSERT_FALSE(UpdateQueue().empty());
  EXPECT_EQ(UpdateQueue().back().code, 133);
  StructLock();
  // The target is created with size 0, so pasting over it must also bring it to the 200 bytes of
  // the copied set.
  uint8_t* other = SeqObjectForWrite(kHyperSetTable, 20, 0);
  StructUnlock();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(PasteHyperSet(20), 20);
  copy = SeqTableEntryOrNull(kHyperSetTable, 20);
  EXPECT_EQ(std::vector<uint8_t>(copy, copy + 200), original);
  // The source set is untouched.
  set = SeqTableEntryOrNull(kHyperSetTable, 8);
  EXPECT_EQ(std::vector<uint8_t>(set, set + 200), original);
}

}  // namespace
