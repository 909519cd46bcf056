// The song file: what a save writes, the round trip through a file at
// another address, and the loader's answers to damaged, truncated, foreign
// and older files (each ends in a usable song).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kBeat = 768 * 256;

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  for (const auto& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// "" when two files are the same, else their sizes and the first offsets
// where they differ.
std::string Differences(const Bytes& a, const Bytes& b) {
  std::string out;
  if (a.size() != b.size()) out += "sizes " + std::to_string(a.size()) + " " + std::to_string(b.size()) + ";";
  int shown = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()) && shown < 12; ++i)
    if (a[i] != b[i]) {
      out += " " + std::to_string(i);
      ++shown;
    }
  return out;
}

class SongFileTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    kestrom::test::SetSongWaits(false);
    folder_ = host::test::MakeTempFolder("songfile");
    // The editors are not refreshed after a save here.
    PrefsBlock()[kPrefsNoRefreshAfterSave] |= 0x08;
  }
  void TearDown() override {
    for (Handle h : extra_) {
      if (CurrentSong() == reinterpret_cast<uint8_t*>(h->data)) ClearCurrentSong();
      DisposeHandle(h);
    }
    LoadState() = SongLoadState{};
    SongTest::TearDown();
  }

  // A song with a sequence of notes and a controller, launched in the root,
  // in a new song as a new document gets it.
  void BuildSong() {
    SongLoad(Block(), kBlockSize, true, kBlockSize);
    int32_t s = NewSequence();
    for (int i = 0; i < 8; ++i) AddNote(s, kBar1 + i * kBeat, static_cast<uint8_t>(60 + i), 100, kBeat / 2);
    AddEvent(s, kBar1 + kBeat, 0xB2, 7, 99);
    AddLaunch(kRootFolder, kBar1, 2, s);
    RefreshSongCache();
    Alerts();
  }

  // Saves the current song (held by `data`) the way the document layer
  // does; returns the result and the bytes written.
  int32_t Save(Handle data, Bytes* written) {
    const std::string path = folder_ + "/song" + std::to_string(saves_++) + ".MSP";
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    Handle doc = NewHandleClear(static_cast<int32_t>(sizeof(DocumentRec)));
    Doc(doc)->file = file;
    Doc(doc)->data = data;
    PrepareSongForWrite(0);
    int32_t r = SongSave(reinterpret_cast<intptr_t>(doc));
    CloseHandle(file);
    DisposeHandle(doc);
    const std::string content = host::test::ReadWholeFile(path);
    if (written) written->assign(content.begin(), content.end());
    return r;
  }

  // Loads file bytes into a new handle of `size` bytes; the handle.
  Handle Load(const Bytes& file, int32_t size) {
    Handle h = NewHandleClear(size);
    EXPECT_NE(h, nullptr);
    extra_.push_back(h);
    std::memcpy(h->data, file.data(), std::min<size_t>(file.size(), static_cast<size_t>(size)));
    SongLoad(reinterpret_cast<uint8_t*>(h->data), static_cast<int32_t>(file.size()), false,
             static_cast<uint32_t>(size));
    return h;
  }

  // The current song is a song the program can go on with.
  void ExpectUsableSong(const char* what) {
    uint8_t* song = CurrentSong();
    ASSERT_NE(song, nullptr) << what;
    EXPECT_EQ(GetU32(song), kSongMagic) << what;
    EXPECT_TRUE(SongLayoutValid(song, SongBlockSize(song))) << what;
    uint8_t* root = GetSeq(Get32(song + SongField::RootFolder));
    ASSERT_NE(root, nullptr) << what;
    EXPECT_NE(root, NullObject(song)) << what;
    EXPECT_TRUE(root[SeqField::FolderFlags] & kFolderBit) << what;
    // It takes an edit.
    int32_t s = NewSequence();
    EXPECT_GE(s, 0) << what;
    if (s >= 0) {
      EXPECT_NE(AddNote(s, kBar1, 64, 90, kBeat), nullptr) << what;
    }
  }

  std::string folder_;
  int saves_ = 0;
  std::vector<Handle> extra_;
};

TEST_F(SongFileTest, SaveWritesTheBlockWithItsSizeRuleAndClearsTheModifiedBit) {
  BuildSong();
  Song()[SongField::Modified] |= 1;
  Bytes file;
  ASSERT_EQ(Save(handle_, &file), 0);
  EXPECT_TRUE(Alerts().empty());
  ASSERT_GT(file.size(), static_cast<size_t>(kSongFileMinimum));
  EXPECT_EQ(GetU32(file.data()), kSongMagic);
  EXPECT_EQ(Get16(file.data() + SongField::Version), kSongFileVersion);
  // The file ends 100 bytes behind the end of the used data.
  EXPECT_EQ(file.size(), GetU32(file.data() + SongField::UsedEnd) - kSongVirtualBase + kSongFileTail);
  EXPECT_EQ(std::memcmp(file.data(), Block(), file.size()), 0);
  // The stored addresses are valid at the base the file names.
  EXPECT_EQ(GetU32(file.data() + SongField::BaseAddress), kSongVirtualBase);
  EXPECT_EQ(file[SongField::WriteMark], 0x88);
  EXPECT_EQ(Song()[SongField::Modified] & 1, 0);
  EXPECT_EQ(GetTrueSongSize(Song()), static_cast<int32_t>(file.size()));
}

TEST_F(SongFileTest, AFailedWriteKeepsTheModifiedBit) {
  BuildSong();
  Song()[SongField::Modified] |= 1;
  Handle doc = NewHandleClear(static_cast<int32_t>(sizeof(DocumentRec)));
  Doc(doc)->file = INVALID_HANDLE_VALUE;
  Doc(doc)->data = handle_;
  PrepareSongForWrite(0);
  EXPECT_NE(SongSave(reinterpret_cast<intptr_t>(doc)), 0);
  EXPECT_EQ(Song()[SongField::Modified] & 1, 1);
  DisposeHandle(doc);
}

TEST_F(SongFileTest, SavingASongThatIsNotCurrentSwitchesAndComesBack) {
  BuildSong();
  Bytes first;
  ASSERT_EQ(Save(handle_, &first), 0);
  Handle other = Load(first, kBlockSize);
  Alerts();
  ASSERT_EQ(CurrentSong(), reinterpret_cast<uint8_t*>(other->data));
  Bytes second;
  ASSERT_EQ(Save(handle_, &second), 0);
  EXPECT_TRUE(Contains(Alerts(), "Switched to current song!"));
  EXPECT_EQ(CurrentSong(), reinterpret_cast<uint8_t*>(other->data));
}

TEST_F(SongFileTest, RoundTripAtAnotherAddressIsByteIdentical) {
  BuildSong();
  // Each generation is loaded into another block (the previous ones still
  // exist) and saved again.
  std::vector<Bytes> files(1);
  ASSERT_EQ(Save(handle_, &files[0]), 0);
  for (int g = 1; g <= 3; ++g) {
    SCOPED_TRACE(g);
    Handle h = Load(files[g - 1], kBlockSize);
    for (Handle other : extra_) {
      if (other == h) continue;
      ASSERT_NE(other->data, h->data);
    }
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(LoadState().newSongWord, 0);
    files.emplace_back();
    ASSERT_EQ(Save(h, &files[g]), 0);
    EXPECT_EQ(files[g].size(), files[0].size());
  }
  // The first load clears the new-song word (294); the next one keeps the
  // live transport bytes, that word among them, in their copy at 612 ..
  // 763. From then on a reloaded song saves byte for byte the same.
  EXPECT_EQ(Differences(files[2], files[1]), " 676");
  EXPECT_EQ(Differences(files[3], files[2]), "");
}

// A song file without audio configurations gets one block per device kind
// when it is loaded; the next generation saves them as they are.
TEST_F(SongFileTest, ALoadedSongCarriesItsAudioConfigurations) {
  BuildSong();
  for (int kind = 0; kind < kAudioKinds; ++kind) {
    uint8_t* entry = TableEntryAddress(Song(), kAudioConfigTable, AudioConfigObjectNumber(kind));
    if (entry && EntryObject(Song(), entry) != NullObject(Song())) seqdelete(kAudioConfigTable, AudioConfigObjectNumber(kind));
    ASSERT_EQ(GetAudioConfig(kind), nullptr) << kind;
  }
  Bytes bare, first, second;
  ASSERT_EQ(Save(handle_, &bare), 0);
  Handle h = Load(bare, kBlockSize);
  for (int kind = 0; kind < kAudioKinds; ++kind) {
    const uint8_t* block = GetAudioConfig(kind);
    ASSERT_NE(block, nullptr) << kind;
    EXPECT_EQ(Get16(block + ConfigField::Kind), kind);
    EXPECT_EQ(Get16(block + ConfigField::Version), kAudioConfigVersion);
  }
  ASSERT_EQ(Save(h, &first), 0);
  EXPECT_GT(first.size(), bare.size());
  Handle again = Load(first, kBlockSize);
  ASSERT_EQ(Save(again, &second), 0);
  Handle third = Load(second, kBlockSize);
  Bytes last;
  ASSERT_EQ(Save(third, &last), 0);
  EXPECT_EQ(Differences(last, second), "");
}

// Earlier builds kept "External Stop ends Record Mode" in bit 0x04 of the
// sync options (byte 308); a song saved then has the option at its own bit
// 0x20 once loaded, in the live byte and in its copy (at 690), and keeps it
// through the next save and load. The other sync bits stay.
TEST_F(SongFileTest, TheOldExternalStopBitIsReadAtItsNewPlace) {
  struct Case {
    uint8_t stored, loaded;
  } cases[] = {{0x04 | 0x10, 0x20 | 0x10}, {0x04, 0x20}, {0x20 | 0x02, 0x20 | 0x02}, {0x24, 0x24}, {0x10, 0x10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stored));
    BuildSong();
    Song()[308] = c.stored;
    Bytes file;
    ASSERT_EQ(Save(handle_, &file), 0);
    Handle h = Load(file, kBlockSize);
    const uint8_t* song = reinterpret_cast<uint8_t*>(h->data);
    EXPECT_EQ(song[308], c.loaded);
    EXPECT_EQ(song[690], c.loaded);
    Bytes again;
    ASSERT_EQ(Save(h, &again), 0);
    EXPECT_EQ(again[308], c.loaded);
    Handle h2 = Load(again, kBlockSize);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(h2->data)[308], c.loaded);
  }
}

TEST_F(SongFileTest, ANewDocumentIsAlwaysANewEmptySong) {
  BuildSong();
  Bytes file;
  ASSERT_EQ(Save(handle_, &file), 0);
  Handle h = NewHandleClear(kBlockSize);
  extra_.push_back(h);
  std::memcpy(h->data, file.data(), file.size());
  SongLoad(reinterpret_cast<uint8_t*>(h->data), static_cast<int32_t>(file.size()), true, kBlockSize);
  EXPECT_EQ(LoadState().newSongWord, 1);
  // The loaded song's sequence is gone: only the root's default set-up is left.
  EXPECT_LT(GetTrueSongSize(CurrentSong()), static_cast<int32_t>(file.size()));
  ExpectUsableSong("new");
}

// ---- Bad input ---------------------------------------------------------------------


TEST_F(SongFileTest, VersionLadder) {
  BuildSong();
  Bytes file;
  ASSERT_EQ(Save(handle_, &file), 0);
  // The same song in the old header, as versions below 1001 wrote it: the
  // section pointers at 886, everything behind them 1002 bytes lower, and
  // the addresses valid at a base 1002 higher.
  Bytes old(file.begin(), file.begin() + 886);
  old.insert(old.end(), file.begin() + kSectionPointers, file.end());
  Put32(old.data() + SongField::BaseAddress, kSongVirtualBase + 1002);
  struct Case {
    int16_t version;
    std::vector<const char*> expected;
    int newSong;
    int16_t loadedVersion;
  };
  const char* tooOld = "Sorry, too old Song format!";
  const char* raised = "This song has been|converted to a new Format.";
  const char* format = "Song converted to 3.5 format.";
  const char* warning = "Warning! This song was|created by a newer version.";
  const char* refused = "Sorry, can't load this song|because it is created|by a newer version.";
  const std::vector<Case> cases = {
      {0, {tooOld}, 1, 0},        {600, {tooOld}, 1, 0},     {601, {raised, format}, 0, 1200},
      {602, {raised, format}, 0, 1200}, {603, {raised, format}, 0, 1200}, {1000, {raised, format}, 0, 1200},
      {1001, {format}, 0, 1200},  {1199, {format}, 0, 1200}, {1200, {}, 0, 1200},
      {1250, {}, 0, 1250},        {1251, {warning}, 0, 1251}, {1300, {warning}, 0, 1300},
      {1301, {refused}, 1, 0},    {-1, {tooOld}, 1, 0},      {32767, {refused}, 1, 0},
  };
  // The old songs keep their events.
  const int32_t used = GetTrueSongSize(Song());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Bytes bytes = c.version >= 601 && c.version < 1001 ? old : file;
    Put16(bytes.data() + SongField::Version, static_cast<uint16_t>(c.version));
    Load(bytes, kBlockSize);
    const auto alerts = Alerts();
    for (const char* part : c.expected) EXPECT_TRUE(Contains(alerts, part)) << part;
    if (c.expected.empty()) {
      EXPECT_TRUE(alerts.empty());
    }
    EXPECT_EQ(LoadState().newSongWord, c.newSong);
    if (c.loadedVersion) {
      EXPECT_EQ(Get16(CurrentSong() + SongField::Version), c.loadedVersion);
    }
    if (c.version == 601 || c.version == 602) {
      EXPECT_EQ(CurrentSong()[SongField::Raised603], 1);
    }
    if (!c.newSong) {
      EXPECT_EQ(GetTrueSongSize(CurrentSong()), used);
    }
    ExpectUsableSong("ladder");
    Alerts();
  }

  // Today's layout under an old version word is no song after the move.
  Bytes modernAsOld = file;
  Put16(modernAsOld.data() + SongField::Version, 700);
  Load(modernAsOld, kBlockSize);
  EXPECT_EQ(LoadState().newSongWord, 1);
  ExpectUsableSong("today's layout as version 700");
}

TEST_F(SongFileTest, DamagedTruncatedAndForeignFilesEndInAUsableSong) {
  BuildSong();
  Bytes song;
  ASSERT_EQ(Save(handle_, &song), 0);
  const char* illegal = "Read error!|Illegal format of file";
  const char* damaged = "Damaged Song or not a";
  const char* notASong = "Read Error!|This is not a";
  const char* fragments = "Fragments found!";

  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<int> answers;
    std::vector<const char*> expected;
    std::vector<const char*> absent;
    int newSong;
  };
  std::vector<Case> cases;
  cases.push_back({"2032 bytes", Bytes(song.begin(), song.begin() + 2032), {}, {illegal}, {}, 1});
  // Past the size rule, but with no objects behind the header: checked,
  // then refused since no root folder is left.
  cases.push_back({"2033 bytes with the magic", Bytes(song.begin(), song.begin() + 2033), {}, {illegal}, {damaged}, 1});
  cases.push_back({"3032 bytes", Bytes(song.begin(), song.begin() + 3032), {}, {}, {damaged}, -1});
  cases.push_back({"empty", Bytes(), {}, {illegal}, {}, 1});
  {
    Bytes garbage(3032, 0x5A);
    Put32(garbage.data() + 100, kSongMagic);  // a magic the search must not look at: 3032 bytes or less
    cases.push_back({"3032 bytes of garbage, searched", garbage, {2}, {damaged, notASong}, {fragments}, 1});
  }
  {
    Bytes front(4000 + song.size(), 0xA5);
    std::memcpy(front.data() + 4000, song.data(), song.size());
    cases.push_back({"garbage in front, searched", front, {2}, {damaged, fragments}, {notASong}, 0});
    cases.push_back({"garbage in front, cancelled", front, {1}, {damaged, notASong}, {fragments}, 1});
  }
  {
    Bytes text(9000, 'x');
    cases.push_back({"text, searched", text, {2}, {damaged, notASong}, {}, 1});
  }
  {
    Bytes swapped = song;
    Put32(swapped.data(), kSwappedSongMagic);
    cases.push_back({"the other byte order's magic on our bytes", swapped, {}, {}, {}, -1});
  }
  {
    // A conversion that fails still offers the search, which finds the song.
    Bytes front(4000 + song.size(), 0xA5);
    Put32(front.data(), kSwappedSongMagic);
    std::memcpy(front.data() + 4000, song.data(), song.size());
    cases.push_back({"the other byte order's magic on garbage, searched", front, {1, 2},
                     {"Converting Song", damaged, fragments}, {notASong}, 0});
  }
  {
    Bytes b = song;
    for (int k = 0; k < kSectionCount; ++k) SetSectionPointer(b.data(), k, 0xFFFFFFF0u - 4 * k);
    cases.push_back({"section pointers outside the block", b, {}, {}, {}, -1});
  }
  {
    Bytes b = song;
    Put16(b.data() + SongField::SectionCountWord, 12);
    Put32(b.data() + SongField::BaseAddress, 0x00400000u);
    cases.push_back({"another base and a wrong section count", b, {}, {"Wrong Version!"}, {}, 1});
  }
  {
    Bytes b = song;
    uint8_t* record = b.data() + (SectionPointer(b.data(), kRecordSection) - kSongVirtualBase);
    Put16(record + SeqField::HeaderSize, 151);
    cases.push_back({"an odd header size of the record object", b, {}, {"Its recording area was damaged"}, {}, 0});
  }
  {
    Bytes b = song;
    // A sequence header with an odd size and a broken check byte.
    uint8_t* entry = b.data() + (SectionPointer(b.data(), kSeqTable) - kSongVirtualBase);
    for (int32_t n = 0; n + 4 <= TableSizeOf(b.data(), kSeqTable); n += 4) {
      uint32_t v = GetU32(entry + n);
      if (v <= SectionPointer(b.data(), kNullSection) || v >= SectionPointer(b.data(), kRecordSection)) continue;
      uint8_t* o = b.data() + (v - kSongVirtualBase);
      Put16(o + SeqField::HeaderSize, 0x95);
      o[SeqField::Check] = 3;
    }
    cases.push_back({"sequences with an odd header size", b, {}, {}, {}, 0});
  }
  {
    Bytes b = song;
    // The launch in the root folder names a sequence that does not exist
    // and has lost its last cells.
    uint32_t rootEntry = SectionPointer(b.data(), kSeqTable) + kRootFolder;
    uint8_t* root = b.data() + (GetU32(b.data() + (rootEntry - kSongVirtualBase)) - kSongVirtualBase);
    uint8_t* e = root + GetU16(root + SeqField::HeaderSize) + Get16(root + SeqField::TrackListSize);
    for (; Get32(e) < kEndCell; e += kCellSize)
      if (e[0] == kStatusLaunch) {
        Put16(e + 12, 0x7FF0);
        Put32(e + 18, 0x12345678u);
        break;
      }
    cases.push_back({"a corrupted launch", b, {}, {}, {}, -1});
  }
  {
    Bytes b = song;
    // The null object's list has lost its end cell and runs on into the
    // record object.
    uint8_t* null = b.data() + (SectionPointer(b.data(), kNullSection) - kSongVirtualBase);
    uint8_t* cell = null + GetU16(null + SeqField::HeaderSize);
    Put32(cell, kBar1 | 0x90);
    cell[4] = 100;
    cell[5] = 60;
    cases.push_back({"the null object's list runs into the record object", b, {}, {}, {}, 0});
  }
  {
    Bytes b = song;
    // The end of the used data lies far behind the file.
    Put32(b.data() + SongField::UsedEnd, 0xFFFFFF00u);
    cases.push_back({"used end behind the block", b, {}, {}, {}, -1});
  }
  {
    Bytes b = song;
    b.resize(b.size() / 2 + 1);  // cut in the middle of the objects
    cases.push_back({"cut in half", b, {}, {}, {}, -1});
  }

  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int a : c.answers) Answer(a);
    Load(c.bytes, kBlockSize);
    answers_.clear();
    const auto alerts = Alerts();
    for (const char* part : c.expected) EXPECT_TRUE(Contains(alerts, part)) << part;
    for (const char* part : c.absent) EXPECT_FALSE(Contains(alerts, part)) << part;
    if (c.newSong >= 0) {
      EXPECT_EQ(LoadState().newSongWord, c.newSong);
    }
    ExpectUsableSong(c.name);
    Alerts();
  }
}

// A damaged song in a large room: its used end, its record object or an
// object's length pointing far out into the room behind the file's data.
// The used data end within what the file brought (the walks of every later
// step end there), and the check's walks do not go out there.
TEST_F(SongFileTest, ADamagedSongKeepsItsWalksWithinTheFilesData) {
  BuildSong();
  Bytes song;
  ASSERT_EQ(Save(handle_, &song), 0);
  Alerts();
  constexpr int32_t kRoom = 8 << 20;
  const uint32_t far = kSongVirtualBase + (6 << 20);
  const uint32_t record = SectionPointer(song.data(), kRecordSection);
  uint8_t* recordObject = song.data() + (record - kSongVirtualBase);
  struct Case {
    const char* name;
    Bytes bytes;
    bool roomUntouched;  // the check's walks leave no mark out there
  };
  std::vector<Case> cases;
  {
    Bytes b = song;
    Put32(b.data() + SongField::UsedEnd, far);
    // The root folder's list loses its end cell and runs on.
    uint8_t* root = b.data() + (GetU32(b.data() + (SectionPointer(b.data(), kSeqTable) + kRootFolder -
                                                   kSongVirtualBase)) - kSongVirtualBase);
    for (uint8_t* e = root + GetU16(root + SeqField::HeaderSize); e + kCellSize <= b.data() + b.size(); e += kCellSize)
      if (Get32(e) >= kEndCell) Put32(e, kBar1 | 0x28);
    cases.push_back({"used end far out, a list without its end", b, true});
  }
  {
    Bytes b = song;
    SetSectionPointer(b.data(), kRecordSection, far);
    cases.push_back({"record object far out", b, false});
  }
  {
    // A damaged record header; behind it a large block whose length reaches
    // far out.
    Bytes b = song;
    const size_t at = static_cast<size_t>(recordObject - song.data());
    Put16(b.data() + at + SeqField::HeaderSize, 151);
    b.resize(b.size() + 64);
    const uint32_t large = kSongVirtualBase + static_cast<uint32_t>(b.size() - 32);
    Put16(b.data() + b.size() - 32, kLargeBlockWord);
    Put32(b.data() + b.size() - 28, 6 << 20);
    const int32_t last = TableSizeOf(b.data(), kSeqTable) - 4;
    ASSERT_GT(last, kRootFolder);
    Put32(b.data() + (SectionPointer(b.data(), kSeqTable) - kSongVirtualBase) + last, large);
    cases.push_back({"a length far out behind a damaged record", b, false});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Handle h = Load(c.bytes, kRoom);
    Alerts();
    ASSERT_EQ(CurrentSong(), reinterpret_cast<uint8_t*>(h->data));
    ExpectUsableSong(c.name);
    const int64_t used = UsedEnd(CurrentSong()) - CurrentSong();
    EXPECT_LE(used, static_cast<int64_t>(c.bytes.size()) + 1002 + 4096) << "used data out in the room";
    if (!c.roomUntouched) continue;
    const uint8_t* room = CurrentSong() + c.bytes.size() + 1002 + 4096;
    const uint8_t* end = CurrentSong() + kRoom - 4096;
    const uint8_t* written = std::find_if(room, end, [](uint8_t b) { return b != 0; });
    EXPECT_EQ(written, end) << "the room was written at " << (written - CurrentSong());
  }
}

// A refused file is named in its alert, below the alert's first line; the
// name's own separators cannot split the alert.
TEST_F(SongFileTest, ARefusedFileIsNamedInItsAlert) {
  BuildSong();
  Bytes song;
  ASSERT_EQ(Save(handle_, &song), 0);
  Alerts();
  Handle doc = nullptr;
  ASSERT_EQ(NewDocument(&doc), 0);
  NameDocument(doc, "Live [2]|b.MSP", true);
  Bytes old = song;
  Put16(old.data() + SongField::Version, kOldestSongVersion - 1);
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<int> answers;
    const char* alert;
  } cases[] = {
      {"too short", Bytes(song.begin(), song.begin() + 100), {}, "[1][Read error!|\"Live _2__b.MSP\"|Illegal format of file][Abort]"},
      {"no song", Bytes(9000, 'x'), {1}, "[3][Read Error!|\"Live _2__b.MSP\"|This is not a "},
      {"too old", old, {}, "[3][Sorry, too old Song format!|\"Live _2__b.MSP\"][ABORT]"},
  };
  for (const auto& c : cases) {
    for (int a : c.answers) Answer(a);
    Load(c.bytes, kBlockSize);
    answers_.clear();
    const auto alerts = Alerts();
    EXPECT_TRUE(Contains(alerts, c.alert)) << c.name << ": " << (alerts.empty() ? "" : alerts.back());
    ExpectUsableSong(c.name);
  }
  ResetDocumentList();
}

TEST_F(SongFileTest, TakingASongDownClosesItsMagic) {
  BuildSong();
  uint8_t* song = Song();
  TopSong(song);
  ASSERT_EQ(::TopSong(), song);
  unbuild_memory();
  EXPECT_EQ(GetU32(song), kClosedSongMagic);
  EXPECT_EQ(CurrentSong(), nullptr);
  EXPECT_EQ(::TopSong(), nullptr);
  EXPECT_EQ(GetTrueSongSize(nullptr), 0);
  EXPECT_EQ(GetTrueSongSize(song), 0);
  EXPECT_TRUE(Contains(Alerts(), "Illegal song in GetTrueSongSize"));
}

TEST_F(SongFileTest, TheEngineOptionKeepsALoadedSongFromPlaying) {
  BuildSong();
  Song()[SongField::PlayFlag] = 1;
  Bytes file;
  ASSERT_EQ(Save(handle_, &file), 0);
  const uint8_t options = PrefsBlock()[kPrefsEngineOptions];
  PrefsBlock()[kPrefsEngineOptions] = static_cast<uint8_t>(options | 0x40);
  Load(file, kBlockSize);
  EXPECT_EQ(LoadState().savedPlayFlag, 0);
  EXPECT_EQ(OpenLoadedSong(), 0);
  EXPECT_EQ(CurrentSong()[SongField::PlayFlag], 0);
  PrefsBlock()[kPrefsEngineOptions] = static_cast<uint8_t>(options & ~0x40);
  Load(file, kBlockSize);
  EXPECT_EQ(LoadState().savedPlayFlag, 1);
  PrefsBlock()[kPrefsEngineOptions] = options;
}

TEST_F(SongFileTest, MessagesOfAClosedSongAreVoided) {
  BuildSong();
  uint8_t* song = Song();
  UpdateQueue().clear();
  int other = 0;
  UpdateQueue().push_back({129, nullptr, kRootFolder, nullptr, nullptr, song});
  UpdateQueue().push_back({130, nullptr, kRootFolder, nullptr, nullptr, &other});
  unbuild_memory();
  ASSERT_EQ(UpdateQueue().size(), 1u);  // only the other song's message is left
  EXPECT_EQ(UpdateQueue().front().song, &other);
}

TEST_F(SongFileTest, OpenLoadedSongRestoresThePlayState) {
  BuildSong();
  Song()[SongField::PlayFlag] = 1;
  Bytes file;
  ASSERT_EQ(Save(handle_, &file), 0);
  Load(file, kBlockSize);
  EXPECT_EQ(CurrentSong()[SongField::PlayFlag], 0);
  EXPECT_EQ(OpenLoadedSong(), 0);
  EXPECT_EQ(::TopSong(), CurrentSong());
  EXPECT_EQ(CurrentSong()[SongField::PlayFlag], 1);
  ClearCurrentSong();
  EXPECT_EQ(OpenLoadedSong(), 1);
  EXPECT_TRUE(Contains(Alerts(), "Error when loading song"));
}

}  // namespace
