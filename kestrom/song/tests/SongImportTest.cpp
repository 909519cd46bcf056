// The song import driver: block sizes and retries, result messages, the
// document it leaves behind, and the channel-instrument search.
#include <gtest/gtest.h>

#include <cstring>

#include "kestrom/platform/Documents.h"
#include "kestrom/song/SmfImport.h"
#include "kestrom/song/SongImport.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pushes the highest byte first, the byte order of chunk lengths in a MIDI file: 400 (0x190)
// becomes 00 00 01 90.
void Be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// A format 1 file of one track with n notes of one tick each.
Bytes MidiFile(int notes, int format = 1) {
  // The header is 14 bytes: a length of 6, then the format, one track and 96 ticks per quarter
  // note. With the 8-byte track header, a file of n notes takes 22 + 8n bytes.
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0, 1, 0, 96};
  Bytes t;
  // Eight bytes per note: note-on after 0 ticks, note-off after 1. Keys cycle through 40 to 79, so
  // any count of notes stays within the valid key range.
  for (int i = 0; i < notes; ++i) t.insert(t.end(), {0x00, 0x90, static_cast<uint8_t>(40 + i % 40), 100, 0x01, 0x80,
                                                     static_cast<uint8_t>(40 + i % 40), 0});
  b.insert(b.end(), {'M', 'T', 'r', 'k'});
  Be32(b, static_cast<uint32_t>(t.size()));
  b.insert(b.end(), t.begin(), t.end());
  return b;
}
// Copies the bytes into a new handle, which the caller then owns.
Handle InHandle(const Bytes& b) {
  Handle h = NewHandle(static_cast<int32_t>(b.size()));
  std::memcpy(h->data, b.data(), b.size());
  return h;
}
// Follows the launch events of the root folder one level down and counts the notes of each
// launched sequence. A sequence launched twice counts twice, and notes in nested folders are not
// reached.
int NoteCount(uint8_t* song) {
  int n = 0;
  const int32_t root = Get32(song + SongField::RootFolder);
  for (uint8_t* l = FirstHead(ObjectEvents(GetSeq(root))); l; l = NextEvent(l))
    if (l[0] == kStatusLaunch)
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(Get16(l + 12)))); e; e = NextEvent(e))
        n += (e[0] & 0xF0) == kStatusNote;
  return n;
}

class SongImportTest : public kestrom::testing::SongTest {
 protected:
  // If the current song still lies in the imported block, it is cleared before that block is
  // disposed, or CurrentSong() would point to freed memory. The fixture's own teardown comes last.
  void TearDown() override {
    if (imported_) {
      if (CurrentSong() == reinterpret_cast<uint8_t*>(imported_->data)) ClearCurrentSong();
      DisposeHandle(imported_);
    }
    ResetDocumentList();
    SongTest::TearDown();
  }
  Handle imported_ = nullptr;
};

TEST_F(SongImportTest, FirstBlockSize) {
  EXPECT_EQ(FirstImportBlockSize(30000), 92032);
  EXPECT_EQ(FirstImportBlockSize(100000), 200000);
}

// The importer's own song format and an empty input both classify as kNone, so kNone alone does
// not mean a bad file.
TEST_F(SongImportTest, Classify) {
  const Bytes midi = MidiFile(1);
  EXPECT_EQ(ClassifyImportFile(midi.data(), midi.size()), ImportKind::kMidiFile);
  const uint8_t own[] = {0xAB, 0xC0, 0x47, 0x13, 0, 0};
  EXPECT_EQ(ClassifyImportFile(own, sizeof own), ImportKind::kNone);
  EXPECT_EQ(ClassifyImportFile(nullptr, 0), ImportKind::kNone);
}

TEST_F(SongImportTest, ShortageDoublesTheBlock) {
  // 20000 notes need about 240 KB of cells: 92032 and 184064 are too small.
  Handle file = InHandle(MidiFile(20000));
  uint8_t* previous = CurrentSong();
  ASSERT_EQ(RunSongImport(&imported_, file, true, false), 0);
  EXPECT_TRUE(Alerts().empty());  // no memory alerts while retrying
  const int64_t first = FirstImportBlockSize(GetHandleSize(file));
  const auto& attempts = LastImportAttempts();
  ASSERT_GE(attempts.size(), 2u);
  // The sizes are computed from the real file size, so with a first size F the attempts must be F,
  // 2F, 4F and so on, without a gap.
  for (size_t i = 0; i < attempts.size(); ++i) EXPECT_EQ(attempts[i], first << i);
  EXPECT_EQ(CurrentSong(), reinterpret_cast<uint8_t*>(imported_->data));
  EXPECT_NE(CurrentSong(), previous);
  EXPECT_EQ(NoteCount(CurrentSong()), 20000);
  DisposeHandle(file);
}

// Each file fails at a different check: format 2, a foreign first chunk, a division with its top
// bit set (SMPTE time), a track holding only its end mark, and a header that promises a track that
// does not follow.
TEST_F(SongImportTest, FailuresShowTheirMessageAndRestoreTheSong) {
  struct Case {
    Bytes file;
    const char* message;
  } cases[] = {
      {MidiFile(1, 2), "[1][Only format 0 or 1|can be read][Exit]"},
      {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "[1][This is not a MIDI File][Exit]"},
      {Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0xE7, 0x28}, "[1][Can't read SMPTE format][Exit]"},
      {Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0},
       "[1][No tracks found][Exit]"},
      {Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}, "[1][Data Conflict in MIDI File][Exit]"},
  };
  uint8_t* previous = CurrentSong();
  const int16_t quiet = QuietWord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Handle file = InHandle(c.file);
    // Starts as a non-null value, so the null check below proves that a failed import clears the
    // result. The test doesn't dereference it.
    Handle made = reinterpret_cast<Handle>(1);
    EXPECT_EQ(RunSongImport(&made, file, true, false), 1);
    EXPECT_EQ(made, nullptr);
    // Alerts() also empties the records, so each round sees just its own message.
    EXPECT_EQ(Alerts(), std::vector<std::string>{c.message});
    EXPECT_EQ(CurrentSong(), previous);
    EXPECT_EQ(QuietWord(), quiet);
    DisposeHandle(file);
  }
}

TEST_F(SongImportTest, DocumentGetsTheSongAndItsName) {
  Handle doc = nullptr;
  ASSERT_EQ(NewDocument(&doc), 0);
  NameDocument(doc, "Groove.MID", true);
  // A new document comes with a data handle already, which must go before the MIDI file takes its
  // place.
  DisposeHandle(Doc(doc)->data);
  Doc(doc)->data = InHandle(MidiFile(3));
  ASSERT_EQ(ImportSongFile(), 0);
  // The import swaps the document's data for the song block. imported_ takes that block over for
  // TearDown, and the document's pointer is nulled at the end so that the block has one owner.
  imported_ = Doc(doc)->data;
  EXPECT_EQ(GetU32(reinterpret_cast<uint8_t*>(imported_->data)), kSongMagic);
  EXPECT_STREQ(Doc(doc)->fileSpec.name, "From Groove.MID");
  EXPECT_FALSE(DocumentHasFile(doc));
  EXPECT_EQ(NoteCount(CurrentSong()), 3);
  Doc(doc)->data = nullptr;
}

// The import reports success yet keeps the very same handle, with no alert.
TEST_F(SongImportTest, OwnSongFilesAreLeftAlone) {
  Handle doc = nullptr;
  ASSERT_EQ(NewDocument(&doc), 0);
  const uint8_t own[] = {0xAB, 0xC0, 0x47, 0x13, 0, 0, 0, 0};
  DisposeHandle(Doc(doc)->data);
  Doc(doc)->data = InHandle(Bytes(own, own + sizeof own));
  Handle before = Doc(doc)->data;
  EXPECT_EQ(ImportSongFile(), 0);
  EXPECT_EQ(Doc(doc)->data, before);
  EXPECT_TRUE(Alerts().empty());
}

// Channel 16 lies outside the range 0 to 15. Channel 9 gives -1 until an instrument is set to it,
// then that instrument's number, 72.
TEST_F(SongImportTest, FindChannelInstrument) {
  EXPECT_EQ(FindChannelInstrument(16), -1);
  EXPECT_EQ(FindChannelInstrument(9), -1);
  StructLock();
  uint8_t* entry = NewEnvObject(0, 72);
  StructUnlock();
  ASSERT_NE(entry, nullptr);
  GetEnvObject(72)[EnvField::Channel] = 9;
  EXPECT_EQ(FindChannelInstrument(9), 72);
  EXPECT_EQ(FindChannelInstrument(3), -1);
}

}  // namespace
