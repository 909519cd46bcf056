// Audio files and region events copied in one song and pasted into another
// (two song blocks in one process): the audio window's files become new
// records of the second song unless it has them, and pasted region events
// play the second song's record and region of the same file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/audiofiles/RegionUndo.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/tests/SongFixture.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

class SongToSongPasteTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    folder_ = host::test::MakeTempFolder("songpaste") + "/";
    a_ = Block();
    other_ = NewHandleClear(kBlockSize);
    ASSERT_NE(other_, nullptr);
    AttachSongBlock(B(), kBlockSize);
    NewEmptySong();
    Use(a_);
    origin_ = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
  }
  void TearDown() override {
    if (ClipboardHandle()) DisposeHandle(ClipboardHandle());
    ClipboardHandle() = nullptr;
    ClipboardState() = ClipboardStateRec{};
    Use(a_);
    DisposeHandle(other_);
    std::filesystem::remove_all(folder_);
    SongTest::TearDown();
  }
  uint8_t* B() { return reinterpret_cast<uint8_t*>(other_->data); }
  void Use(uint8_t* song) { AttachSongBlock(song, SongBlockSize(song)); }

  // A mono record of the current song: region 0 named after the file.
  int32_t Make(const char* name, int32_t frames = 4410, int32_t start = 0) {
    const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
    uint8_t* r = GetAudioFile(id);
    std::strcpy(reinterpret_cast<char*>(r + AF::Name), name);
    std::strcpy(reinterpret_cast<char*>(r + AF::Folder), folder_.c_str());
    r[AF::Found] = 1;
    SetAF32(r, AF::Frames, frames);
    SetAF16(r, AF::Channels, 1);
    SetAF16(r, AF::Bits, 16);
    std::strcpy(reinterpret_cast<char*>(RegionOf(r, 0) + RF::Name), name);
    SetAF32(RegionOf(r, 0), RF::Start, start);
    SetAF32(RegionOf(r, 0), RF::Length, frames - start);
    Put16(RegionOf(r, 0) + RF::Uses, 3);
    SetAF32(r, AF::Scratch, 77);
    return id;
  }
  void Link(int32_t left, int32_t right) {
    SetAF32(GetAudioFile(left), AF::Partner, right + 4);
    SetAF32(GetAudioFile(right), AF::Partner, left + 4);
    GetAudioFile(right)[AF::Side] = 1;
  }
  void Select(int32_t id) { GetAudioFile(id)[AF::State] = 1; }
  std::string NameOf(int32_t id) { return reinterpret_cast<const char*>(GetAudioFile(id) + AF::Name); }
  // The ids of the current song's records named `name`.
  std::vector<int32_t> Named(const char* name) {
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < AudioFileCount(); id += 4)
      if (GetAudioFile(id) && NameOf(id) == name) ids.push_back(id);
    return ids;
  }
  int Records() {
    int n = 0;
    for (int32_t id = 0; id < AudioFileCount(); id += 4) n += GetAudioFile(id) ? 1 : 0;
    return n;
  }
  bool Posted(int code) {
    int count = 0;
    const updates::UpdateMessage* m = updates::PostedMessages(&count);
    for (int i = 0; i < count; ++i)
      if (m[i].code == code) return true;
    return false;
  }
  // A mono WAV of `frames` frames (300 unless told) in the test folder.
  void WriteWav(const char* name, uint32_t frames = 300) {
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + 2 * frames);
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    wav += "data";
    u32(2 * frames);
    wav += std::string(2 * frames, '\0');
    host::test::WriteWholeFile(folder_ + name, wav);
  }

  std::string folder_;
  uint8_t* a_ = nullptr;
  Handle other_ = nullptr;
  int32_t origin_ = 0;
};

// The audio window's files: selected in song A, copied, pasted into song B
// as it stands in the row.
TEST_F(SongToSongPasteTest, TheAudioWindowsFilesBecomeRecordsOfTheOtherSong) {
  struct Row {
    const char* what;
    const char* inB;             // a file song B has before (or null)
    bool markedForRemoval;       // that file cut from B
    bool pair;                   // A's selected file is the left half of a pair
    std::vector<std::string> alerts;
    int added;                   // records pasted
    int recordsInB;              // afterwards
  };
  const Row rows[] = {
      {"a file B lacks is copied", nullptr, false, false, {}, 1, 1},
      {"a pair is copied whole and linked again", nullptr, false, true, {}, 2, 2},
      {"a file B has (letter case ignored) is named and not copied", "TAKE.WAV", false, false,
       {"[1][\"Take\"|already exists|in this Song!][Ok]"}, 0, 1},
      {"a file cut from B is copied again", "Take.wav", true, false, {}, 1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    Make("Unselected.wav");
    const int32_t take = Make("Take.wav", 4410, 100);
    if (row.pair) Link(take, Make("Take.R.wav", 4410, 100));
    Select(take);
    PurgeAudioFiles();
    SelectPartners(true);
    ASSERT_EQ(CopyToClipboard(kClipAudio, 0), 0);
    Use(B());
    int32_t kept = -1;
    if (row.inB) {
      kept = Make(row.inB);
      SetAF16(GetAudioFile(kept), AF::Order, 6);
      if (row.markedForRemoval) GetAudioFile(kept)[AF::State] = static_cast<uint8_t>(-2);
    }
    Alerts();
    ASSERT_EQ(PasteFromClipboard(kClipAudio, 0, -1, 0), 0);
    EXPECT_EQ(Alerts(), row.alerts);
    EXPECT_EQ(Records(), row.recordsInB);
    EXPECT_TRUE(Named("Unselected.wav").empty());
    EXPECT_TRUE(Posted(1048));
    std::vector<int32_t> made;
    for (int32_t id = 0; id < AudioFileCount(); id += 4)
      if (GetAudioFile(id) && id != kept) made.push_back(id);
    ASSERT_EQ(static_cast<int>(made.size()), row.added);
    int order = row.inB ? 6 : 0;
    for (int32_t id : made) {
      uint8_t* r = GetAudioFile(id);
      EXPECT_EQ(AF16(r, AF::Order), ++order) << NameOf(id);
      EXPECT_EQ(GetU16(r + AF::Mark), 0x8000);
      EXPECT_EQ(AF32(r, AF::Scratch), 0);
      EXPECT_EQ(r[AF::Found], 0);  // not opened: no file on disk was looked at
      EXPECT_EQ(AF32(RegionOf(r, 0), RF::Start), 100);
      EXPECT_EQ(Get16(RegionOf(r, 0) + RF::Uses), 0);
    }
    if (row.pair) {
      EXPECT_EQ(NameOf(made[0]), "Take.wav");
      EXPECT_EQ(AF32(GetAudioFile(made[0]), AF::Partner), made[1] + 4);
      EXPECT_EQ(AF32(GetAudioFile(made[1]), AF::Partner), made[0] + 4);
    } else if (row.added) {
      EXPECT_EQ(AF32(GetAudioFile(made[0]), AF::Partner), 0);
    }
    // Song A is as it was.
    Use(a_);
    EXPECT_EQ(Records(), row.pair ? 3 : 2);
    TearDown();
  }
}

// The audio window's own Copy and Paste: with a file selected Copy goes to
// the song clipboard (a region alone is remembered instead), and Paste in
// the other song adds the file and opens it.
TEST_F(SongToSongPasteTest, TheAudioWindowsCopyAndPasteOpenTheCopy) {
  WriteWav("Take.wav");
  const int32_t take = Make("Take.wav", 300);
  GetAudioFile(take)[RF::State + kAudioFileRegions] = 1;  // region 0 alone
  EXPECT_EQ(AudioCopyCommand(0), 1);
  EXPECT_EQ(ScrapSongOfType(kClipAudio), nullptr);
  EXPECT_EQ(CopiedAudioRegion().file, take);
  Select(take);
  EXPECT_EQ(AudioCopyCommand(0), 1);
  ASSERT_NE(ScrapSongOfType(kClipAudio), nullptr);
  EXPECT_EQ(CopiedAudioRegion().file, -1);
  Use(B());
  AudioSongSwitched();
  EXPECT_EQ(AudioPasteCommand(0x100), 1);
  EXPECT_EQ(AudioPasteCommand(0), 1);
  const std::vector<int32_t> pasted = Named("Take.wav");
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(GetAudioFile(pasted[0])[AF::Found], 1);
  EXPECT_EQ(AF32(GetAudioFile(pasted[0]), AF::Frames), 300);
  EXPECT_TRUE(Alerts().empty());
  // Pasted again: the song has it now.
  EXPECT_EQ(AudioPasteCommand(0), 1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][\"Take\"|already exists|in this Song!][Ok]"});
  EXPECT_EQ(Named("Take.wav").size(), 1u);
  // An events clipboard is not the audio window's.
  Use(a_);
  ASSERT_EQ(NewRegionEvent(kRootFolder, take, 0, origin_, 1), take);
  ASSERT_EQ(CopyEventsToClipboard(kRootFolder), 0);
  Use(B());
  AudioSongSwitched();
  EXPECT_EQ(AudioPasteCommand(0x100), 0);
}

// The audio window's Copy and Cut of one half of a pair take both to the
// clipboard (Cut marks them for removal); Paste without an audio clipboard
// does nothing.
TEST_F(SongToSongPasteTest, TheAudioWindowsCopyAndCutTakeThePairAlong) {
  struct Row {
    const char* what;
    int32_t (*command)(int);
    int8_t stateAfter;
  };
  const Row rows[] = {{"Copy", AudioCopyCommand, 1}, {"Cut", AudioCutCommand, -2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    const int32_t left = Make("Duo.L.wav"), right = Make("Duo.R.wav");
    Link(left, right);
    EXPECT_EQ(AudioPasteCommand(0), 0);
    EXPECT_EQ(Records(), 2);
    Select(left);
    EXPECT_EQ(row.command(0), 1);
    for (int32_t id : {left, right}) EXPECT_EQ(static_cast<int8_t>(GetAudioFile(id)[AF::State]), row.stateAfter) << id;
    Use(B());
    AudioSongSwitched();
    EXPECT_EQ(AudioPasteCommand(0), 1);
    const std::vector<int32_t> l = Named("Duo.L.wav"), r = Named("Duo.R.wav");
    ASSERT_EQ(l.size(), 1u);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(AF32(GetAudioFile(l[0]), AF::Partner), r[0] + 4);
    EXPECT_EQ(AF32(GetAudioFile(r[0]), AF::Partner), l[0] + 4);
    TearDown();
  }
}

// A region event copied in song A and pasted into song B, whose records
// stand as the row says: the event plays B's record of the file and a region
// of the same start, length, anchor and name.
TEST_F(SongToSongPasteTest, APastedRegionEventPlaysTheOtherSongsFileAndRegion) {
  enum InB { kNothing, kSameFileElsewhere, kRegionRenamed, kRegionMoved };
  struct Row {
    const char* what;
    InB inB;
    bool pair;
    int recordsInB;
    int regionsOfTheFile;
  };
  const Row rows[] = {
      {"B has no such file: the record comes along", kNothing, false, 1, 1},
      {"B has no such pair: both halves come along, linked", kNothing, true, 2, 1},
      {"B has the file at another id: that record plays", kSameFileElsewhere, false, 2, 1},
      {"B's region has another name: a region is added", kRegionRenamed, false, 2, 2},
      {"B's region starts elsewhere: a region is added", kRegionMoved, false, 2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    const int32_t take = Make("Take.wav", 4410, 100);
    if (row.pair) Link(take, Make("Take.R.wav", 4410, 100));
    ASSERT_EQ(NewRegionEvent(kRootFolder, take, 0, origin_, 1), take);
    ASSERT_EQ(CopyEventsToClipboard(kRootFolder), 0);
    Use(B());
    if (row.inB != kNothing) {
      Make("Else.wav");
      const int32_t mine = Make("Take.wav", 4410, 100);
      if (row.inB == kRegionRenamed) std::strcpy(reinterpret_cast<char*>(GetRegionAt(mine, 0) + RF::Name), "Verse");
      if (row.inB == kRegionMoved) SetAF32(GetRegionAt(mine, 0), RF::Start, 200);
    }
    ASSERT_EQ(PasteFromClipboard(kClipEvents, kRootFolder, -1, 0), 0);
    EXPECT_EQ(Records(), row.recordsInB);
    uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder)));
    while (e && e[0] != kStatusRegionLaunch) e = NextEvent(e);
    ASSERT_NE(e, nullptr);
    const int32_t id = Get16(e + 12);
    ASSERT_NE(GetAudioFile(id), nullptr);
    EXPECT_EQ(NameOf(id), "Take.wav");
    EXPECT_EQ(Named("Take.wav"), std::vector<int32_t>{id});
    EXPECT_EQ(AF32(GetAudioFile(id), AF::Count), row.regionsOfTheFile);
    uint8_t* region = GetRegionOfRef(e);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(AF32(region, RF::Start), 100);
    EXPECT_STREQ(reinterpret_cast<char*>(region + RF::Name), "Take.wav");
    if (row.pair) {
      const std::vector<int32_t> right = Named("Take.R.wav");
      ASSERT_EQ(right.size(), 1u);
      EXPECT_EQ(AF32(GetAudioFile(id), AF::Partner), right[0] + 4);
      EXPECT_EQ(AF32(GetAudioFile(right[0]), AF::Partner), id + 4);
    }
    TearDown();
  }
}

// A region event pasted into a song that lacks its file: the copied record
// looks at the file itself (found, its header read) and keeps none of the
// other song's run-time fields: that song's file reference, closed with it,
// may by then number another file of this song. A file that is not on disk
// is missing.
TEST_F(SongToSongPasteTest, APastedRegionEventsFileIsOpenedInTheOtherSong) {
  struct Row {
    const char* what;
    bool onDisk;
    uint8_t found;
  };
  const Row rows[] = {{"the file on disk: opened, its own reference", true, 1},
                      {"the file gone: missing, no reference", false, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    WriteWav("Take.wav", 300);
    WriteWav("Else.wav", 500);
    const int32_t take = Make("Take.wav", 300);
    ASSERT_EQ(OpenAudioFileForRead(GetAudioFile(take)), 0);
    const int16_t stale = static_cast<int16_t>(AF16(GetAudioFile(take), AF::FileRef));
    ASSERT_NE(stale, 0);
    ASSERT_EQ(NewRegionEvent(kRootFolder, take, 0, origin_, 1), take);
    ASSERT_EQ(CopyEventsToClipboard(kRootFolder), 0);
    // Song A closes its files; song B opens its own first.
    CloseAudioFile(GetAudioFile(take));
    if (!row.onDisk) std::filesystem::remove(folder_ + "Take.wav");
    Use(B());
    const int32_t other = Make("Else.wav", 500);
    ASSERT_EQ(OpenAudioFileForRead(GetAudioFile(other)), 0);
    const int16_t otherRef = static_cast<int16_t>(AF16(GetAudioFile(other), AF::FileRef));
    ASSERT_EQ(PasteFromClipboard(kClipEvents, kRootFolder, -1, 0), 0);
    const std::vector<int32_t> copy = Named("Take.wav");
    ASSERT_EQ(copy.size(), 1u);
    uint8_t* r = GetAudioFile(copy[0]);
    EXPECT_EQ(r[AF::Found], row.found);
    // Opened to read its header, closed again: no reference of A's is kept.
    EXPECT_EQ(AF16(r, AF::FileRef), 0);
    EXPECT_EQ(AF16(GetAudioFile(other), AF::FileRef), otherRef);
    EXPECT_EQ(AF32(r, AF::Frames), 300);
    CloseAudioFile(GetAudioFile(other));
    TearDown();
  }
}

}  // namespace
