// Audio region events through the clipboard: the files they play go along
// on copy, and a paste gives them this song's record of the same file and a
// region of the same span, adding what the song no longer has. And selected
// region events made to play regions of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/RegionUndo.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/tests/SongFixture.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

constexpr int32_t kBar = 3840 << 8;

class RegionClipboardTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    origin_ = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
  }
  void TearDown() override {
    if (ClipboardHandle()) DisposeHandle(ClipboardHandle());
    ClipboardHandle() = nullptr;
    ClipboardState() = ClipboardStateRec{};
    SongTest::TearDown();
  }
  // A record of `frames` frames whose region 0 plays frames [start, start + length).
  int32_t Make(const char* name, int32_t frames, int32_t start, int32_t length) {
    const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
    uint8_t* r = GetAudioFile(id);
    std::strcpy(reinterpret_cast<char*>(r + AF::Name), name);
    std::strcpy(reinterpret_cast<char*>(r + AF::Folder), "/takes/");
    r[AF::Found] = 1;
    SetAF32(r, AF::Frames, frames);
    SetAF16(r, AF::Channels, 1);
    SetAF16(r, AF::Bits, 16);
    std::strcpy(reinterpret_cast<char*>(RegionOf(r, 0) + RF::Name), name);
    SetAF32(RegionOf(r, 0), RF::Start, start);
    SetAF32(RegionOf(r, 0), RF::Length, length);
    return id;
  }
  struct Played {
    std::string file;
    int32_t id, region, start, length;
  };
  // What the region event at `bar` (from 1) of the root plays.
  Played At(int bar) {
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) {
      if (e[0] != kStatusRegionLaunch || static_cast<int32_t>(Get32(e) & ~0xFF) != origin_ + (bar - 1) * kBar) continue;
      uint8_t* region = GetRegionOfRef(e);
      if (!region) return {"(no region)", Get16(e + 12), Get16(e + 22), 0, 0};
      return {reinterpret_cast<char*>(GetAudioFile(Get16(e + 12)) + AF::Name), Get16(e + 12), Get16(e + 22),
              AF32(region, RF::Start), AF32(region, RF::Length)};
    }
    return {"(none)", -1, -1, 0, 0};
  }
  int32_t origin_ = 0;
};

// The region at bar 1 copied; the song changed; pasted at bar 5.
TEST_F(RegionClipboardTest, APastedRegionPlaysTheFileAndSpanItWasCopiedWith) {
  enum Change { kNone, kFileRemoved, kRegionChanged, kOtherFileAtItsId };
  struct Row {
    const char* what;
    Change change;
    bool sameId, sameRegion;
    int files;  // records in the song afterwards
  };
  const Row rows[] = {
      {"nothing changed: the same file and region", kNone, true, true, 2},
      {"the file removed: a copy of its record comes back", kFileRemoved, false, true, 2},
      {"the region trimmed: a region of the copied span is added", kRegionChanged, true, false, 2},
      {"another file at its id: the copied one is added", kOtherFileAtItsId, false, true, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    Make("Other.wav", 100, 0, 100);  // so that the file used has an id above 0
    const int32_t file = Make("Take.wav", 44100, 1000, 20000);
    ASSERT_EQ(NewRegionEvent(kRootFolder, file, 0, origin_, 1), file);
    ASSERT_EQ(CopyEventsToClipboard(kRootFolder), 0);
    switch (row.change) {
      case kNone:
        break;
      case kFileRemoved:
        DeleteEvents(kSeqTable, kRootFolder, 4);
        DeleteAudioFileRec(GetAudioFile(file), file);
        break;
      case kRegionChanged:
        SetAF32(GetRegionAt(file, 0), RF::Start, 5000);
        break;
      case kOtherFileAtItsId:
        // (as in another song, whose file of that id is another one)
        std::strcpy(reinterpret_cast<char*>(GetAudioFile(file) + AF::Name), "Else.wav");
        break;
    }
    DeselectSeq(kRootFolder, false);
    ASSERT_EQ(PasteFromClipboard(kClipEvents, kRootFolder, origin_ + 4 * kBar, 0), 0);
    const Played p = At(5);
    EXPECT_EQ(p.file, "Take.wav");
    EXPECT_EQ(p.id == file, row.sameId) << p.id;
    EXPECT_EQ(p.region == 0, row.sameRegion) << p.region;
    EXPECT_EQ(p.start, 1000);
    EXPECT_EQ(p.length, 20000);
    int records = 0;
    for (int32_t id = 0; id < AudioFileCount(); id += 4) records += GetAudioFile(id) ? 1 : 0;
    EXPECT_EQ(records, row.files);
    if (row.change == kRegionChanged) {
      // The region the first event plays keeps its new start.
      EXPECT_EQ(At(1).region, 0);
      EXPECT_EQ(At(1).start, 5000);
    }
    TearDown();
  }
}

// A linked pair copied without its partner's event still takes the partner
// along, and a pasted pair whose files were removed names its new partner.
TEST_F(RegionClipboardTest, APairsNewRecordsNameEachOther) {
  Make("Other.wav", 100, 0, 100);
  const int32_t left = Make("Take.L.wav", 44100, 0, 44100), right = Make("Take.R.wav", 44100, 0, 44100);
  SetAF32(GetAudioFile(left), AF::Partner, right + 4);
  SetAF32(GetAudioFile(right), AF::Partner, left + 4);
  ASSERT_EQ(NewRegionEvent(kRootFolder, left, 0, origin_, 1), left);
  ASSERT_EQ(NewRegionEventEx(kRootFolder, right, 0, origin_, 2, false, 0), right);
  ASSERT_EQ(CopyEventsToClipboard(kRootFolder), 0);
  uint8_t* clip = reinterpret_cast<uint8_t*>(ClipboardHandle()->data);
  ASSERT_NE(GetAudioFileInSong(clip, left), nullptr);
  ASSERT_NE(GetAudioFileInSong(clip, right), nullptr);
  EXPECT_EQ(GetAudioFileInSong(clip, 0), nullptr);  // a file no copied event plays stays behind
  SelectAllSeq(kRootFolder);
  ASSERT_EQ(CopyEventsToClipboard(kRootFolder), 0);
  DeleteEvents(kSeqTable, kRootFolder, 4);
  DeleteAudioFileRec(GetAudioFile(right), right);
  DeleteAudioFileRec(GetAudioFile(left), left);
  ASSERT_EQ(PasteFromClipboard(kClipEvents, kRootFolder, origin_ + 4 * kBar, 0), 0);
  int32_t ids[2] = {-1, -1};
  int n = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusRegionLaunch && n < 2) ids[n++] = Get16(e + 12);
  ASSERT_EQ(n, 2);
  ASSERT_NE(ids[0], ids[1]);
  EXPECT_EQ(AF32(GetAudioFile(ids[0]), AF::Partner), ids[1] + 4);
  EXPECT_EQ(AF32(GetAudioFile(ids[1]), AF::Partner), ids[0] + 4);
  EXPECT_TRUE(PlayListStale());
}

// Three events on region 0 of a file (the first at bar 1, selected or not
// by the row), one on region 1, and a linked pair's two events on region 0
// of each file at bar 9, whose region bar 1 of the pair also plays.
TEST_F(RegionClipboardTest, SelectedEventsSharingARegionWithAnEarlierOneGetCopies) {
  Make("Other.wav", 100, 0, 100);
  const int32_t file = Make("Take.wav", 44100, 1000, 20000);
  ASSERT_EQ(AddRegion(file, 0, false), 1);
  const int32_t left = Make("Pair.L.wav", 44100, 0, 30000), right = Make("Pair.R.wav", 44100, 0, 30000);
  SetAF32(GetAudioFile(left), AF::Partner, right + 4);
  SetAF32(GetAudioFile(right), AF::Partner, left + 4);
  GetAudioFile(right)[AF::Side] = 1;
  struct Ev {
    int32_t file, region;
    int bar, track;
    bool selected;
  };
  const Ev events[] = {
      {file, 0, 1, 1, true},    // the first user keeps region 0
      {file, 0, 3, 1, true},    // a copy
      {file, 0, 5, 1, false},   // not selected: stays
      {file, 1, 7, 1, true},    // its region is its own: stays
      {left, 0, 1, 3, false},   // the pair at bar 1
      {right, 0, 1, 4, false},
      {left, 0, 9, 3, true},    // the pair at bar 9: one copy in both files
      {right, 0, 9, 4, true},
  };
  for (const Ev& e : events)
    ASSERT_EQ(NewRegionEventEx(kRootFolder, e.file, e.region, origin_ + (e.bar - 1) * kBar, e.track, e.selected, 0), e.file);
  SortSeqEvents(kRootFolder);
  PlayListStale() = false;
  EXPECT_EQ(MakeRegionsUnique(kRootFolder), 2);
  std::vector<std::tuple<int, int, int32_t, int32_t>> got;  // bar, track, region, its start
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusRegionLaunch)
      got.emplace_back((static_cast<int32_t>(Get32(e) & ~0xFF) - origin_) / kBar + 1, -Get16(e + 14), Get16(e + 22),
                       AF32(GetRegionOfRef(e), RF::Start));
  const std::vector<std::tuple<int, int, int32_t, int32_t>> want = {
      {1, 1, 0, 1000}, {1, 3, 0, 0}, {1, 4, 0, 0}, {3, 1, 2, 1000}, {5, 1, 0, 1000}, {7, 1, 1, 1000},
      {9, 3, 1, 0}, {9, 4, 1, 0}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(AF32(GetAudioFile(file), AF::Count), 3);
  EXPECT_EQ(AF32(GetAudioFile(left), AF::Count), 2);
  EXPECT_EQ(AF32(GetAudioFile(right), AF::Count), 2);
  EXPECT_TRUE(PlayListStale());
  // Nothing shared any more: a second run changes nothing.
  EXPECT_EQ(MakeRegionsUnique(kRootFolder), 0);
}

}  // namespace
