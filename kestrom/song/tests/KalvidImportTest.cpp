// Import of Kalvid KD songs through the import driver, from images built
// here after the file's layout: tempo, arrange entries as folders, pattern
// tracks as sequences with their events, muted tracks, the environment
// groups, and damaged images.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kestrom/platform/Documents.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/KalvidImport.h"
#include "kestrom/song/SmfImport.h"
#include "kestrom/song/SongImport.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds small KD images in memory, runs them through the song import driver and checks the song
// that comes out. Records and arrange entries are packed as raw bytes, KdImage places them as
// blocks behind a table of offsets, and the fixture's Import hands a copy to the driver and keeps
// the resulting song handle. The helpers then walk from the root folder's launches to the pattern
// folders and on to the sequences and their events. A song handle must be detached from the
// current song before it is disposed, so tests that import in a loop clean up at the end of each
// round. Two tests go through documents instead and reset the document list themselves.
Bytes Record(uint8_t byte0, uint8_t kind, uint32_t step, uint8_t b4, uint8_t b5) {
  return {byte0, static_cast<uint8_t>(kind | ((step >> 16) & 0x0F)), static_cast<uint8_t>(step >> 8),
          static_cast<uint8_t>(step), b4, b5};
}
// A step of 20 one bits marks the end of a record list, giving the bytes 00 0F FF FF 00 00. A real
// record must therefore stay below step 0xFFFFF.
const Bytes kEndRecord = Record(0, 0, 0xFFFFF, 0, 0);

// An arrange entry (five records) of a pattern at a step, with the
// pattern's start step, root track and transposition; mutes of tracks 1 .. 7.
Bytes ArrangeEntry(int pattern, uint32_t step, uint32_t start, int rootTrack, int transpose, uint8_t mutes = 0) {
  // The transposition is stored with an offset of 63 and shifted up one bit: 0 becomes 126 and +5
  // becomes 136. The root track is stored counting from 0.
  Bytes e = Record(static_cast<uint8_t>(pattern), 0, step, static_cast<uint8_t>((transpose + 63) * 2),
                   static_cast<uint8_t>(rootTrack - 1));
  // These 24 bytes are the other four records of the entry, so an index here is the entry's byte
  // number less 6.
  Bytes more(24, 0);
  more[0] = 0x80;  // byte 6
  more[1] = static_cast<uint8_t>(start >> 16);
  more[2] = static_cast<uint8_t>(start >> 8);
  more[3] = static_cast<uint8_t>(start);
  more[5] = mutes;  // byte 11
  // Bytes 12, 18 and 24 open the third, fourth and fifth record. Like byte 6 they have bit 7 set,
  // as the second record of a tempo entry has too.
  more[6] = more[12] = more[18] = 0x80;
  e.insert(e.end(), more.begin(), more.end());
  return e;
}

// The header fields of a pattern track that the tests vary. A loop or alias of 0 means the track
// has none; an alias is a block number, not a track number.
struct TrackHeader {
  bool muted = false;
  int port = 0;
  int channel = 1;
  int8_t transpose = 0;
  int8_t velocity = 0;
  uint16_t delay = 0;
  uint16_t loop = 0;
  uint16_t alias = 0;
  const char* name = "Track   ";
};

// Grows a KD image block by block. Blocks are appended and the table entry is pointed at the
// newest one, so adding the same number twice leaves the earlier bytes in place but out of reach
// of the table.
class KdImage {
 public:
  KdImage() : bytes_(kKalvidHeaderSize, 0) {
    bytes_[0] = 0x3B;
    bytes_[1] = 0x9E;
    // Block 0 holds a header and an end mark and nothing else. Every other table entry starts out
    // pointing at it, so a block that a test doesn't add reads as an empty list.
    AddBlock(0, Bytes(kKalvidBlockHeader, 0), {});
    for (int n = 1; n < kKalvidBlocks; ++n) SetOffset(n, Offset(0));
  }
  void Flag(int at) { bytes_[static_cast<size_t>(at)] |= 1; }
  // Numbers in the image are stored high byte first, whatever the host's own byte order.
  void Be16(int at, uint16_t v) {
    bytes_[static_cast<size_t>(at)] = static_cast<uint8_t>(v >> 8);
    bytes_[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(v);
  }
  void Be32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  void DefaultTempo(uint32_t t) { Be32(1008, t); }
  void ChannelName(int port, int channel, const char* name) {
    // Names lie 9 bytes apart but 8 are copied, so the ninth stays 0 from the constructor. Channel
    // 3 of port 0 lands at 100 + 27 = 127. The name must be at least 8 characters long, padded
    // with spaces.
    std::memcpy(&bytes_[100 + 9 * (16 * port + channel)], name, 8);
  }
  // A block with its header and records, closed by the end mark.
  void AddBlock(int n, Bytes header, const std::vector<Bytes>& records, bool end = true) {
    // Short or empty headers are filled up with zeros, which is why callers may pass {}.
    header.resize(kKalvidBlockHeader);
    // The offset has to be taken before the bytes are appended, while the size is still the
    // position where the block will start.
    SetOffset(n, static_cast<uint32_t>(bytes_.size()));
    bytes_.insert(bytes_.end(), header.begin(), header.end());
    for (const Bytes& r : records) bytes_.insert(bytes_.end(), r.begin(), r.end());
    if (end) bytes_.insert(bytes_.end(), kEndRecord.begin(), kEndRecord.end());
  }
  void Track(int pattern, int index, const TrackHeader& t, const std::vector<Bytes>& records) {
    Bytes h(kKalvidBlockHeader, 0);
    h[0] = t.muted ? 1 : 0;
    // Port code in the upper three bits, channel code in the lower five: port 4 with channel 16
    // gives 0x90. Five bits are needed because the channel code runs up to 16 here.
    h[3] = static_cast<uint8_t>(t.port << 5 | t.channel);
    h[5] = static_cast<uint8_t>(t.transpose);
    h[6] = static_cast<uint8_t>(t.velocity);
    // The delay counts steps, not ticks; at the usual 5 ticks a step a delay of 4 ends up as 20 in
    // the sequence.
    h[16] = static_cast<uint8_t>(t.delay >> 8);
    h[17] = static_cast<uint8_t>(t.delay);
    h[18] = static_cast<uint8_t>(t.loop >> 8);
    h[19] = static_cast<uint8_t>(t.loop);
    h[20] = static_cast<uint8_t>(t.alias >> 8);
    h[21] = static_cast<uint8_t>(t.alias);
    std::memcpy(&h[22], t.name, 8);
    // Each pattern owns 16 consecutive blocks. Pattern 1 begins at block 32, and pattern 3 with
    // index 5 is block 16 * 4 + 5 = 69.
    AddBlock(16 * (pattern + 1) + index, h, records);
  }
  void Arrange(const std::vector<Bytes>& entries) { AddBlock(3, {}, entries); }
  // The name block with the names of patterns.
  void PatternNames(const std::map<int, const char*>& names) {
    // The names are plain text, not records, so the block is written without an end mark. Eight
    // characters per pattern start at 256; pattern 1 is at 264, counted from behind the block
    // header.
    Bytes raw(1520, ' ');
    for (const auto& [p, name] : names) std::memcpy(&raw[256 + 8 * p], name, 8);
    AddBlock(7, {}, {raw}, false);
  }
  void SetOffset(int n, uint32_t v) { Be32(kKalvidBlockTable + 4 * static_cast<size_t>(n), v); }
  uint32_t Offset(int n) const {
    const uint8_t* p = &bytes_[kKalvidBlockTable + 4 * static_cast<size_t>(n)];
    return static_cast<uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
  }
  Bytes& bytes() { return bytes_; }

 private:
  Bytes bytes_;
};

// The caller owns the new handle. The bytes are copied, so the image can be changed or dropped
// afterwards.
Handle InHandle(const Bytes& b) {
  Handle h = NewHandle(static_cast<int32_t>(b.size()));
  std::memcpy(h->data, b.data(), b.size());
  return h;
}

// Collects the launches of a folder in list order. The pointers lead into the song's own memory
// and are stale once that song is disposed.
std::vector<uint8_t*> Launches(int32_t folder) {
  std::vector<uint8_t*> out;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch) out.push_back(e);
  return out;
}
std::vector<uint8_t*> Events(int32_t seq) {
  std::vector<uint8_t*> out;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) out.push_back(e);
  return out;
}
std::string Name(int32_t seq) { return reinterpret_cast<const char*>(GetSeq(seq) + SeqField::Name); }

// The step of bar 1, where songs begin: a record here arrives at kBar1, and one a step earlier is
// dropped.
constexpr uint32_t kBar1Step = 7680;

class KalvidImportTest : public kestrom::testing::SongTest {
 protected:
  void TearDown() override {
    if (imported_) {
      // The current song may lie inside the imported handle, so it is detached first; otherwise
      // the base TearDown would run on a song whose memory is gone.
      if (CurrentSong() == reinterpret_cast<uint8_t*>(imported_->data)) ClearCurrentSong();
      DisposeHandle(imported_);
    }
    SongTest::TearDown();
  }
  // Imports the image through the driver; the driver's result.
  int Import(KdImage& image) {
    // Starts from a reset importer, so that nothing remembered from an earlier import, such as the
    // answer about muted tracks, affects this one.
    ResetKalvidImport();
    Handle file = InHandle(image.bytes());
    // The result replaces the pointer in imported_ without releasing an earlier handle; a test
    // that imports twice must dispose the first one itself.
    const int r = RunSongImport(&imported_, file, false, true);
    DisposeHandle(file);
    return r;
  }
  int32_t Root() { return Get32(CurrentSong() + SongField::RootFolder); }
  Handle imported_ = nullptr;
};

TEST_F(KalvidImportTest, TheDriverTakesKdFiles) {
  KdImage image;
  EXPECT_EQ(ClassifyImportFile(image.bytes().data(), static_cast<int64_t>(image.bytes().size())),
            ImportKind::kKalvid);
  EXPECT_EQ(ImportDefaultTracks(ImportKind::kKalvid), 4);
}

TEST_F(KalvidImportTest, AnEntryBecomesAFolderOfPatternTracks) {
  KdImage image;
  image.PatternNames({{1, "Verse  :"}});
  image.Arrange({ArrangeEntry(1, kBar1Step, kBar1Step, 2, 5)});
  TrackHeader t;
  t.channel = 3;
  t.transpose = -2;
  t.velocity = 120;  // beyond 96
  t.delay = 4;
  t.name = "Bass    ";
  image.ChannelName(0, 3, "Moog    ");
  // Bits count channels from 0, so channel 3 is bit 2, or 0x0004. The flag shows up as a 1 in byte
  // 58 of the channel's instrument.
  image.Be16(66, 0x0004);  // port 0: channel 3 keeps its pitch
  // Velocities and controller values are stored doubled: 200 is expected as 100, and 80 as 40. The
  // note off 96 steps after the note gives its length and leaves no event of its own.
  image.Track(1, 0, t,
              {Record(60, 0x90, kBar1Step, 200, 2), Record(60, 0x80, kBar1Step + 96, 0, 2),
               Record(7, 0xB0, kBar1Step + 10, 80, 2), Record(5, 0xC0, kBar1Step + 20, 0, 2),
               Record(0, 0x70, kBar1Step + 30, 0, 0), Record(62, 0x90, kBar1Step - 1, 100, 2)});
  ASSERT_EQ(Import(image), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Kalvid KD File!|Arrange entries converted:|1][OK]"});

  const auto entries = Launches(Root());
  ASSERT_EQ(entries.size(), 1u);
  // A launch stores its track number negated, so root track 2 is held as -2.
  EXPECT_EQ(-Get16(entries[0] + 14), 2);
  EXPECT_EQ(static_cast<int8_t>(entries[0][19]), 5);
  const int32_t folder = Get16(entries[0] + 12);
  EXPECT_TRUE(IsFolder(folder));
  // The pattern number is padded to three places with 0xA0 characters, and the colon that ends the
  // stored name doesn't appear.
  EXPECT_EQ(Name(folder), std::string(" \xA0\xA0" "1=Verse  "));
  EXPECT_EQ(GetTrackCount(folder), 16);

  const auto tracks = Launches(folder);
  ASSERT_EQ(tracks.size(), 1u);
  uint8_t* launch = tracks[0];
  // The track's transposition and velocity stay on its launch. The note below keeps pitch 60,
  // while the velocity offset of 120 is limited to 96.
  EXPECT_EQ(static_cast<int8_t>(launch[19]), -2);
  EXPECT_EQ(static_cast<int8_t>(launch[18]), 96);
  const int32_t seq = Get16(launch + 12);
  EXPECT_EQ(Name(seq), " Bass    ");
  EXPECT_EQ(Get16(GetSeq(seq) + 70), 20);
  // The instrument of channel 3 of port code 0, renamed after the channel.
  const int32_t instrument = 64 + 4 * 2;
  // Objects are numbered in steps of 4, and the one for channel 1 is 64, so channel 3 is 64 + 4 *
  // 2 = 72.
  EXPECT_EQ(GetU16(GetTrackEntry(folder, 1) + 6), instrument);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetEnvObject(instrument) + EnvField::Name)), " Moog    ");
  EXPECT_EQ(GetEnvObject(instrument)[58], 1);

  // The note off closed the note; the record before bar 1 and the notation
  // record are dropped.
  const auto events = Events(seq);
  ASSERT_EQ(events.size(), 3u);
  // The low byte of an event's first word is its status, so it is masked off to leave the
  // position.
  EXPECT_EQ(Get32(events[0]) & ~0xFF, kBar1);
  EXPECT_EQ(events[0][0], 0x92);
  // Bit 7 of byte 5 is the selection flag and not part of the pitch.
  EXPECT_EQ(events[0][5] & 0x7F, 60);
  EXPECT_EQ(events[0][4], 100);
  // One step is 5 ticks and one tick is 256 position units, which makes 1280 units a step.
  EXPECT_EQ(GetEventLength(events[0]), 96 * 1280);
  EXPECT_EQ(events[1][0], 0xB2);
  EXPECT_EQ(events[1][5] & 0x7F, 7);
  EXPECT_EQ(events[1][4], 40);
  EXPECT_EQ(events[2][0], 0xC2);
  // A program change carries its number in byte 4, where a note has its velocity.
  EXPECT_EQ(events[2][4], 5);
}

// Tempos in the song are in 1/10000 of a beat a minute, so 1200000 is 120. The default in the file
// uses the same scale, with 0 giving 120, while the list holds hundredths: 9000 becomes 900000.
TEST_F(KalvidImportTest, TempoFromTheListOrTheDefault) {
  struct Case {
    uint32_t defaultTempo;
    std::vector<Bytes> list;
    std::vector<int32_t> tempos;
  } cases[] = {
      {0, {}, {1200000}},
      {1000000, {}, {1000000}},
      {0, {}, {1200000}},
  };
  // A list with a repeated tempo keeps one event of it.
  Bytes t1 = Record(0, 0, kBar1Step, 0, 0), t2 = Record(0, 0, kBar1Step + 768, 0, 0);
  Bytes t3 = Record(0, 0, kBar1Step + 1536, 0, 0);
  // Completes a tempo entry with a second record, opened by 0x80, whose last two bytes are the
  // tempo in hundredths.
  auto withTempo = [](Bytes r, uint16_t hundredths) {
    r.insert(r.end(), {0x80, 0, 0, 0, static_cast<uint8_t>(hundredths >> 8), static_cast<uint8_t>(hundredths)});
    return r;
  };
  cases[2].list = {withTempo(t1, 12000), withTempo(t2, 12000), withTempo(t3, 9000)};
  cases[2].tempos = {1200000, 900000};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultTempo);
    KdImage image;
    image.DefaultTempo(c.defaultTempo);
    if (!c.list.empty()) image.AddBlock(5, {}, c.list);
    ASSERT_EQ(Import(image), 0);
    std::vector<int32_t> tempos;
    uint8_t* list = SongTableEntryOrNullOf(CurrentSong(), kTempoTable, 0);
    // The top bit of the tempo word is set in the stored event and doesn't belong to the value,
    // hence the mask.
    for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e))
      if (e[0] == kStatusTempo) tempos.push_back(static_cast<int32_t>(GetU32(e + 12) & 0x7FFFFFFF));
    EXPECT_EQ(tempos, c.tempos);
    if (c.list.empty()) {
      EXPECT_EQ(Get32(CurrentSong() + SongField::BaseTempo), c.tempos[0]);
    }
    // Releases this round's song and goes back to the fixture's block. Without the null pointer,
    // TearDown would dispose the handle again.
    ClearCurrentSong();
    DisposeHandle(imported_);
    imported_ = nullptr;
    AttachSongBlock(Block(), kBlockSize);
  }
}

TEST_F(KalvidImportTest, MutedTracksAreAskedForOnce) {
  for (int answer : {1, 2}) {
    SCOPED_TRACE(answer);
    KdImage image;
    // The mute byte 0x02 silences the track at index 1 of pattern 1 and leaves index 0 sounding.
    // The second entry mutes nothing; there the track's own header does.
    image.Arrange({ArrangeEntry(1, kBar1Step, kBar1Step, 1, 0, 0x02), ArrangeEntry(2, kBar1Step, kBar1Step, 2, 0)});
    TrackHeader plain, muted;
    muted.muted = true;
    image.Track(1, 0, plain, {Record(60, 0x90, kBar1Step, 100, 0)});
    image.Track(1, 1, plain, {Record(61, 0x90, kBar1Step, 100, 0)});  // muted by the entry
    image.Track(2, 0, muted, {Record(62, 0x90, kBar1Step, 100, 0)});
    Answer(answer);
    ASSERT_EQ(Import(image), 0);
    const auto alerts = Alerts();
    // One question and the closing summary, although two tracks in two patterns are muted.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "[1][Import muted tracks?][Don't import|Import]");
    const auto entries = Launches(Root());
    ASSERT_EQ(entries.size(), 2u);
    const auto first = Launches(Get16(entries[0] + 12));
    const auto second = Launches(Get16(entries[1] + 12));
    // Button 1 leaves muted tracks out, so the second folder stays empty but is still made. Button
    // 2 brings them in with bit 0 of the launch's byte 4 set.
    if (answer == 1) {
      EXPECT_EQ(first.size(), 1u);
      EXPECT_EQ(second.size(), 0u);
    } else {
      ASSERT_EQ(first.size(), 2u);
      ASSERT_EQ(second.size(), 1u);
      EXPECT_FALSE(first[0][4] & 1);
      EXPECT_TRUE(first[1][4] & 1);
      EXPECT_TRUE(second[0][4] & 1);
    }
    ClearCurrentSong();
    DisposeHandle(imported_);
    imported_ = nullptr;
    AttachSongBlock(Block(), kBlockSize);
  }
}

// Opens the same file twice as a document without resetting the importer in between. The question
// must come up again, so the answer may not outlive one opened file.
TEST_F(KalvidImportTest, EveryOpenedFileAsksAgain) {
  KdImage image;
  image.Arrange({ArrangeEntry(1, kBar1Step, kBar1Step, 1, 0)});
  TrackHeader muted;
  muted.muted = true;
  image.Track(1, 0, muted, {Record(60, 0x90, kBar1Step, 100, 0)});
  std::vector<Handle> docs;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Handle doc = nullptr;
    ASSERT_EQ(NewDocument(&doc), 0);
    docs.push_back(doc);
    NameDocument(doc, "Old.KD", true);
    // The document owns its data handle; the one it was created with is released before the image
    // takes its place.
    DisposeHandle(Doc(doc)->data);
    Doc(doc)->data = InHandle(image.bytes());
    Answer(2);
    ASSERT_EQ(ImportSongFile(), 0);
    EXPECT_EQ(Alerts().front(), "[1][Import muted tracks?][Don't import|Import]");
    EXPECT_EQ(std::string(Doc(doc)->fileSpec.name).substr(0, 5), "From ");
    // After the import the document holds the finished song instead of the KD image.
    EXPECT_EQ(GetU32(reinterpret_cast<uint8_t*>(Doc(doc)->data->data)), kSongMagic);
    EXPECT_EQ(Launches(Get16(Launches(Root())[0] + 12)).size(), 1u);
  }
  // The songs now live in the documents' data, so the current song is detached before those
  // handles go.
  ClearCurrentSong();
  for (Handle d : docs) {
    DisposeHandle(Doc(d)->data);
    Doc(d)->data = nullptr;
  }
  ResetDocumentList();
  AttachSongBlock(Block(), kBlockSize);
}

TEST_F(KalvidImportTest, AFailedImportOfADocumentNamesItsFile) {
  // A MIDI file whose header holds a division of 0.
  const Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 0,
                      'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  Handle doc = nullptr;
  ASSERT_EQ(NewDocument(&doc), 0);
  NameDocument(doc, "Take|1.MID", true);
  DisposeHandle(Doc(doc)->data);
  Doc(doc)->data = InHandle(midi);
  EXPECT_EQ(ImportSongFile(), 1);
  // In an alert text the bar starts a new line, so the one in the file name is shown as an
  // underscore.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][\"Take_1.MID\"|Data Conflict in MIDI File][Exit]"});
  // The driver on its own, without a document, says what it always said.
  Handle file = InHandle(midi);
  Handle song = nullptr;
  EXPECT_EQ(RunSongImport(&song, file, true, false), 1);
  // Reading the alerts also empties the list, so the message from the document import doesn't
  // appear here again.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Data Conflict in MIDI File][Exit]"});
  DisposeHandle(file);
  DisposeHandle(Doc(doc)->data);
  Doc(doc)->data = nullptr;
  ResetDocumentList();
  AttachSongBlock(Block(), kBlockSize);
}

TEST_F(KalvidImportTest, PatternsOutsideTheRangeGiveEmptyFolders) {
  KdImage image;
  image.Arrange({ArrangeEntry(0, kBar1Step, kBar1Step, 1, 0), ArrangeEntry(100, kBar1Step, kBar1Step, 3, 0)});
  // Pattern 0 would have its tracks at block 16. The note put there shows that the importer
  // doesn't read it as a pattern: both folders must stay empty and carry no "=" with a name.
  image.Track(0, 0, TrackHeader{}, {Record(60, 0x90, kBar1Step, 100, 0)});  // block 16: not a pattern
  ASSERT_EQ(Import(image), 0);
  const auto entries = Launches(Root());
  ASSERT_EQ(entries.size(), 2u);
  for (uint8_t* e : entries) {
    EXPECT_TRUE(Launches(Get16(e + 12)).empty());
    EXPECT_EQ(Name(Get16(e + 12)).find('='), std::string::npos);
  }
}

TEST_F(KalvidImportTest, TimeBaseLoopsAliasesSysExAndPortGroups) {
  KdImage image;
  image.Flag(815);  // 2.5 ticks a step
  image.Arrange({ArrangeEntry(3, kBar1Step, kBar1Step, 1, 0)});
  TrackHeader looped;
  looped.loop = 2;
  looped.port = 4;  // the group of port 2 (" E")
  looped.channel = 16;
  // With an alias the track's own records are ignored: note 70 must not appear, and note 64 of
  // block 69 must.
  looped.alias = 16 * 4 + 5;  // the records of pattern 3, track 5
  image.Track(3, 0, looped, {Record(70, 0x90, kBar1Step, 100, 0)});
  Bytes sysex = Record(0x43, 0xF0, kBar1Step + 4, 0x20, 0);
  Bytes more = {0x81, 0x02, 0x03, 0x04, 0x85, 0x06};  // 2 bytes valid (bit 7 of byte 4)
  image.Track(3, 5, TrackHeader{}, {Record(64, 0x90, kBar1Step + 2, 100, 0), sysex, more});
  ASSERT_EQ(Import(image), 0);
  const int32_t folder = Get16(Launches(Root())[0] + 12);
  const auto tracks = Launches(folder);
  // Track 5 is imported in its own right as well as through the alias.
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_TRUE(tracks[0][5] & 0x02);
  const int32_t seq = Get16(tracks[0] + 12);
  // A loop of 2 gives two beats of 960 ticks at 256 units each.
  EXPECT_EQ(GetSeqLength(seq), 2 * 960 * 256);
  // The looped track plays the other track's records.
  const auto events = Events(seq);
  ASSERT_EQ(events.size(), 2u);
  // At 2.5 ticks a step one step is 640 units, and the distance is measured from bar 1: 2 steps
  // make 1280.
  EXPECT_EQ(Get32(events[0]) & ~0xFF, (2 * 640 + kBar1) & ~0xFF);
  EXPECT_EQ(events[0][5] & 0x7F, 64);
  EXPECT_EQ(events[1][0], kStatusSysEx);
  EXPECT_EQ(GetEventCellCount(events[1]), 2);
  EXPECT_EQ(events[1][5] & 0x7F, 0x43);
  EXPECT_EQ(events[1][4], 0x10);
  const uint8_t* cell = events[1] + kCellSize;
  EXPECT_EQ(cell[5], 0x82);
  EXPECT_TRUE(cell[4] & 0x80);
  EXPECT_TRUE(cell[3] & 0x80);
  // Channel code 16 of port code 4: the 16th object of the " E" group.
  const int32_t instrument = GetU16(GetTrackEntry(folder, 1) + 6);
  uint8_t* env = GetEnvObject(instrument);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(env + EnvField::Name)), " E      ");
  // Port code 4 leads to port 2, and channel code 16 is held as 15 because the object counts
  // channels from 0.
  EXPECT_EQ(env[EnvField::Port], 2);
  EXPECT_EQ(env[EnvField::Channel], 15);
}

// Each case damages an otherwise sound image after it is built. The import must still succeed and
// leave a song whose layout passes the check.
TEST_F(KalvidImportTest, DamagedImagesAreReadAsFarAsTheyGo) {
  struct Case {
    const char* what;
    void (*damage)(KdImage&);
  } cases[] = {
      {"block offsets past the file", [](KdImage& i) { i.SetOffset(3, 0x7FFFFFF0); }},
      {"a record list without its end mark",
       [](KdImage& i) { i.bytes().resize(i.bytes().size() - 3); }},
      {"an alias past the block table",
       [](KdImage& i) {
         TrackHeader t;
         // Combines an unusable alias with the largest loop value that 16 bits hold.
         t.alias = 5000;
         t.loop = 0xFFFF;
         i.Track(1, 1, t, {Record(50, 0x90, kBar1Step, 100, 0)});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KdImage image;
    image.Arrange({ArrangeEntry(1, kBar1Step, kBar1Step, 1, 0), ArrangeEntry(1, kBar1Step + 3072, kBar1Step, 1, 0)});
    image.Track(1, 0, TrackHeader{}, {Record(60, 0x90, kBar1Step, 100, 0), Record(61, 0x90, kBar1Step + 8, 100, 0)});
    // The track was added last, so its end mark closes the file, and cutting 3 bytes takes half of
    // that mark.
    c.damage(image);
    ASSERT_EQ(Import(image), 0);
    EXPECT_EQ(GetU32(CurrentSong()), kSongMagic);
    EXPECT_TRUE(SongLayoutValid(CurrentSong(), static_cast<uint32_t>(GetHandleSize(imported_))));
    ClearCurrentSong();
    DisposeHandle(imported_);
    imported_ = nullptr;
    AttachSongBlock(Block(), kBlockSize);
    // Empties the alert list so that this round's messages don't reach the exact comparison
    // further down.
    Alerts();
  }
  // A file too short for its block table is refused, the song unchanged.
  KdImage image;
  image.bytes().resize(2000);
  uint8_t* previous = CurrentSong();
  EXPECT_EQ(Import(image), 1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Unknown File Error][Exit]"});
  EXPECT_EQ(CurrentSong(), previous);
}

// Enough notes to overflow the first song block. At least two attempts must be made, yet the user
// sees a single summary, and all 20000 notes arrive, neither lost nor doubled by the retry. None
// has a note off, and they are kept all the same.
TEST_F(KalvidImportTest, ShortageRetriesWithALargerBlock) {
  KdImage image;
  image.Arrange({ArrangeEntry(1, kBar1Step, kBar1Step, 1, 0)});
  std::vector<Bytes> notes;
  for (uint32_t i = 0; i < 20000; ++i) notes.push_back(Record(40 + i % 40, 0x90, kBar1Step + i, 100, 0));
  image.Track(1, 0, TrackHeader{}, notes);
  ASSERT_EQ(Import(image), 0);
  EXPECT_GE(LastImportAttempts().size(), 2u);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Kalvid KD File!|Arrange entries converted:|1][OK]"});
  const int32_t folder = Get16(Launches(Root())[0] + 12);
  EXPECT_EQ(Events(Get16(Launches(folder)[0] + 12)).size(), 20000u);
}

// Object numbers go up by 4, so first + 60 is the sixteenth object and first + 64 the one for all
// channels. Positions come out 7 beyond the given 10 and 20, and neighbours lie 48 apart: the
// sixteenth is at 17 + 720 = 737.
TEST_F(KalvidImportTest, ObjectRows) {
  const int32_t first = CreateObjectRow(10, 20, " Row", 48, 0, 3, 17, 316);
  ASSERT_GE(first, 64);
  uint8_t* one = GetEnvObject(first);
  uint8_t* sixteen = GetEnvObject(first + 60);
  uint8_t* all = GetEnvObject(first + 64);
  EXPECT_EQ(Get16(one + EnvName::PositionX), 17);
  EXPECT_EQ(Get16(sixteen + EnvName::PositionX), 17 + 15 * 48);
  EXPECT_EQ(Get16(one + EnvName::PositionY), 27);
  EXPECT_EQ(Get16(one + EnvName::Layer), 3);
  EXPECT_EQ(GetU16(one + EnvField::Kind), 294);
  EXPECT_EQ(GetU16(all + EnvField::Kind), 316);
  EXPECT_EQ(one[EnvField::MidiChannel], 1);
  EXPECT_EQ(GetEnvObject(first + 16)[EnvField::MidiChannel], 9);   // object 5
  EXPECT_EQ(GetEnvObject(first + 20)[EnvField::MidiChannel], 13);  // object 6
  EXPECT_EQ(sixteen[EnvField::Channel], 15);
  EXPECT_EQ(sixteen[EnvField::Program], 97);
  EXPECT_EQ(GetEnvObject(first + 4)[EnvField::Program], 33);
  EXPECT_EQ(all[EnvField::Channel], 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(all + EnvName::Name)), " all Channels  ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(one + EnvName::Name)), " Row");
  EXPECT_EQ(all[EnvField::Port], 3);
}

}  // namespace
