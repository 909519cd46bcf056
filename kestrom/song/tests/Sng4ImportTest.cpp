// Import of sng4 songs from images built after the file layout.
#include <gtest/gtest.h>

#include <cstring>

#include "kestrom/song/SmfImport.h"
#include "kestrom/song/Sng4Import.h"
#include "kestrom/song/SongImport.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One part as Build writes it. Times are ticks of the file, where 720 ticks come out as one
// quarter of a bar in the imported song. The block reaches the image just for parts with events
// set, so a part without events should leave it empty; otherwise its record would state a size for
// bytes that are not there.
struct SngPart {
  const char* name;
  bool events;  // track word 0xFFFF
  uint32_t start, end;
  uint16_t trackIndex;
  Bytes block;
};

struct SngImage {
  std::vector<std::pair<uint8_t, bool>> tracks;  // channel from 1, no-track byte
  std::vector<SngPart> parts;
  std::vector<std::array<uint8_t, 6>> master;
  int byte699 = 1;

  // Lays the sections out back to back: header, text block, marker block, master events, two bytes
  // per track and part, track records, part records, event blocks. No section carries its own
  // offset, so each count and size in the header must match what is appended below, or everything
  // behind it is read from the wrong place. Header words are big-endian, while the numbers in the
  // part records are little-endian.
  Bytes Build() const {
    Bytes b(kSng4DataStart, 0);
    std::memcpy(b.data(), "sng4", 4);
    auto be16 = [&](int at, int v) {
      b[at] = static_cast<uint8_t>(v >> 8);
      b[at + 1] = static_cast<uint8_t>(v);
    };
    be16(6, static_cast<int>(tracks.size()));
    be16(8, static_cast<int>(parts.size()));
    be16(10, static_cast<int>(master.size()));
    // These two sizes belong to the 3 and 4 bytes appended right behind the header. Change them
    // together.
    be16(558, 3);  // text block
    be16(565, 4);  // marker block
    b[699] = static_cast<uint8_t>(byte699);
    b.insert(b.end(), {'a', 'b', 0});
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0});
    for (const auto& m : master) b.insert(b.end(), m.begin(), m.end());
    b.insert(b.end(), 2 * (tracks.size() + parts.size()), 0);
    for (const auto& [channel, noTrack] : tracks) {
      Bytes r(kSng4TrackRecord, 0);
      std::memcpy(r.data(), "Track", 5);
      r[21 + 0] = 9;        // program
      r[21 + 4] = channel;  // channel from 1
      r[564] = noTrack ? 1 : 0;
      b.insert(b.end(), r.begin(), r.end());
    }
    for (const SngPart& p : parts) {
      Bytes r(kSng4PartRecord, 0);
      std::memcpy(r.data(), p.name, std::strlen(p.name));
      r[21] = r[22] = p.events ? 0xFF : 0;
      auto le32 = [&](int at, uint32_t v) {
        // Low byte first: 1440 is 0x5A0 and is stored as A0 05 00 00.
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
      };
      le32(53, p.start);
      le32(57, p.end);
      le32(61, static_cast<uint32_t>(p.block.size()));
      // The upper byte of the index is not written, so an image can refer to track records 0 to
      // 255.
      r[65] = static_cast<uint8_t>(p.trackIndex);
      b.insert(b.end(), r.begin(), r.end());
    }
    for (const SngPart& p : parts)
      if (p.events) b.insert(b.end(), p.block.begin(), p.block.end());
    return b;
  }
};

// The time takes three bytes, high byte first: 720 is 0x0002D0 and gives 00 02 D0. Bits above the
// 24th are lost.
Bytes Ev(uint32_t t, std::initializer_list<uint8_t> rest) {
  Bytes b = {static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
  b.insert(b.end(), rest);
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// Runs each import into the song that the base fixture sets up. Launches walks the root folder and
// returns pointers into the song block, so fetch them again after anything that inserts or removes
// data.
class Sng4ImportTest : public kestrom::testing::SongTest {
 protected:
  int32_t Root() { return Get32(Song() + SongField::RootFolder); }
  std::vector<uint8_t*> Launches() {
    std::vector<uint8_t*> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(Root()))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch) out.push_back(e);
    return out;
  }
  int Import(const Bytes& b) {
    // Cleared first, so that a later check sees just what this import has added.
    ImportedGlobals().clear();
    return ImportSng4(b.data(), static_cast<int64_t>(b.size()));
  }
};

// The part's track index counts all track records, including the one that makes no track: index 2
// is the record for channel 2, which becomes track 2 of the song. The Beat block has a note behind
// its 0xFC end event, which must not turn up in the sequence.
SngImage Example() {
  SngImage s;
  s.tracks = {{10, false}, {3, true}, {2, false}};
  s.master = {{0, 0, 0, 0, 0x00, 100}, {0, 0, 2, 0xD0, 0x80, 18}, {0, 0, 0, 0, 0x40, 9}};
  s.parts = {
      {" Beat", true, 0, 2880, 0,
       Cat({Ev(0, {0x99, 36, 100, 0, 0}), Ev(720, {0x99, 38, 90, 0x02, 0xD0}), Ev(720, {0xB9, 7, 99}),
            Ev(1440, {0xC9, 5}), Ev(1440, {0xF0, 1, 2, 3, 0xF7}), Ev(0, {0xFC}), Ev(0, {0x99, 1, 1, 0, 0})})},
      {" Ghost", false, 0, 720, 2, {}},
      {" Bass", true, 1440, 4320, 2, Cat({Ev(0, {0x91, 40, 80, 0, 90}), Ev(0, {0xFC})})},
  };
  return s;
}

TEST_F(Sng4ImportTest, RefusedFilesLeaveTheSongAlone) {
  const int tracks = GetTrackCount(Root());
  SngImage s = Example();
  s.byte699 = 0;
  Bytes noFlag = s.Build();
  Bytes cut = Example().Build();
  // Text and marker take 7 bytes and two master events 12 more, so byte 20 is the first byte of
  // the third master event and the cut falls inside it.
  cut.resize(kSng4DataStart + 20);  // the track and part records are missing
  Bytes wrongMagic = Example().Build();
  wrongMagic[3] = '5';
  // Each image has one defect and must be refused before the song is touched: same track count, no
  // launches, no globals.
  for (const Bytes* b : {&noFlag, &cut, &wrongMagic}) {
    EXPECT_EQ(Import(*b), kSmfDataConflict);
    EXPECT_EQ(GetTrackCount(Root()), tracks);
    EXPECT_TRUE(Launches().empty());
    EXPECT_TRUE(ImportedGlobals().empty());
  }
}

TEST_F(Sng4ImportTest, TracksPartsAndEvents) {
  ASSERT_EQ(Import(Example().Build()), 0);
  EXPECT_TRUE(Alerts().empty());
  // Two tracks: the record with its no-track byte set makes none.
  ASSERT_EQ(GetTrackCount(Root()), 2);
  // The record counts channels from 1, so channel 10 gives 64 + 9 * 4 = 100 and channel 2 gives
  // 68.
  EXPECT_EQ(GetU16(GetTrackEntry(Root(), 1) + 6), 64 + 9 * 4);
  EXPECT_EQ(GetU16(GetTrackEntry(Root(), 2) + 6), 64 + 1 * 4);
  // The ghost part gets no sequence and no block is read for it.
  auto launches = Launches();
  ASSERT_EQ(launches.size(), 2u);
  // A launch holds its track number negated.
  EXPECT_EQ(-Get16(launches[0] + 14), 1);
  EXPECT_EQ(-Get16(launches[1] + 14), 2);
  EXPECT_EQ(Get32(launches[1]) & ~0xFF, SngTime(1440, true));
  const int32_t beat = Get16(launches[0] + 12), bass = Get16(launches[1] + 12);
  EXPECT_EQ(SeqName(beat), "Beat");
  // 720 file ticks become 960 song ticks, and times are kept shifted left by 8 bits: 960 * 256 =
  // 0x3C000. The part is 2880 ticks long, hence four times that.
  EXPECT_EQ(GetSeqLength(beat), 4 * 0x3C000);
  std::vector<std::tuple<int, int32_t, int, int, int32_t>> events;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(beat))); e; e = NextEvent(e))
    events.emplace_back(e[0], (Get32(e) & ~0xFF) - kBar1, e[5], e[4], EventLengthIfAny(e));
  EXPECT_EQ(events, (std::vector<std::tuple<int, int32_t, int, int, int32_t>>{
                        {0x99, 0, 36, 100, 256},  // length 0: one tick
                        {0x99, 0x3C000, 38, 90, 0x3C000},
                        {0xB9, 0x3C000, 7, 99, 0},
                        {0xC9, 0x78000, 5, 0, 0},
                        {0xF0, 0x78000, 1, 2, 0}}));
  // The SysEx: head with two bytes, a last cell with one, count and end mark.
  uint8_t* sx = FindEventByStatus(ObjectEvents(GetSeq(beat)), kStatusSysEx);
  ASSERT_NE(sx, nullptr);
  ASSERT_EQ(GetEventCellCount(sx), 2);
  EXPECT_EQ(sx[6], 3);
  EXPECT_EQ(sx[6 + 3], 0x80);
  // A cell is 6 bytes, so index 6 + n is byte n of the second cell.
  EXPECT_EQ(sx[6 + 4], 0x80);
  EXPECT_EQ(sx[6 + 5], 0x81);
  // Nothing behind the block's end event was read.
  EXPECT_EQ(FindEventByStatus(ObjectEvents(GetSeq(bass)), 0x99), nullptr);
  EXPECT_NE(FindEventByStatus(ObjectEvents(GetSeq(bass)), 0x91), nullptr);
  // Master events: tempo, signature, key.
  std::vector<int32_t> tempos;
  for (uint8_t* e = FirstHead(ObjectEvents(SongTableEntryOrNullOf(Song(), kTempoTable, 0))); e; e = NextEvent(e))
    if (e[0] == kStatusTempo) tempos.push_back(Get32(e + 12) & 0x7FFFFFFF);
  // Tempo is kept as BPM times 10000, below the top bit that is masked off above.
  EXPECT_EQ(tempos, std::vector<int32_t>{1000000});  // 100 BPM in place of the default
  const auto& g = ImportedGlobals();
  // Three master events leave two globals, as the tempo went to the tempo table.
  ASSERT_EQ(g.size(), 2u);
  // Signature byte 18 splits into 18 % 15 + 1 = 4 and 18 / 15 + 2 = 3.
  EXPECT_EQ(std::tie(g[0].a, g[0].b), std::make_tuple(18 % 15 + 1, 18 / 15 + 2));
  EXPECT_EQ(g[0].position, SngTime(720, false));
  EXPECT_EQ(g[1].a, 14 - 9);
}

// A damaged block is no reason to refuse the file: the import still returns 0, raises one alert
// and keeps the note read before the damage.
TEST_F(Sng4ImportTest, BrokenBlocksWarnAndKeepWhatWasRead) {
  struct Case {
    Bytes block;
    const char* alert;
  } cases[] = {
      {Cat({Ev(0, {0x90, 60, 100, 0, 10}), Ev(10, {0x90, 61, 100, 0, 10})}),
       "[1][Warning:|Missing End event in song!][OK]"},
      {Cat({Ev(0, {0x90, 60, 100, 0, 10}), Ev(10, {0x42, 1}), Ev(20, {0xFC})}),
       "[1][Warning:|Unknown event type in song!][OK]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert);
    SngImage s;
    s.tracks = {{1, false}};
    s.parts = {{" P", true, 0, 720, 0, c.block}};
    EXPECT_EQ(Import(s.Build()), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{c.alert});
    auto launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_NE(FindEventByStatus(ObjectEvents(GetSeq(Get16(launches[0] + 12))), 0x90), nullptr);
    // Each case needs a fresh song, or the launch of the case before would be counted too. The
    // pair stays balanced with the SetUp and TearDown that gtest runs around the test.
    TearDown();
    SetUp();
  }
}

TEST_F(Sng4ImportTest, DriverRecognisesSng4) {
  const Bytes b = Example().Build();
  EXPECT_EQ(ClassifyImportFile(b.data(), static_cast<int64_t>(b.size())), ImportKind::kSng4);
  Handle file = NewHandle(static_cast<int32_t>(b.size()));
  std::memcpy(file->data, b.data(), b.size());
  Handle song = nullptr;
  ASSERT_EQ(RunSongImport(&song, file, false, false), 0);
  EXPECT_EQ(GetTrackCount(Root()), 2);
  // The imported song is current at this point, so it is released from that role before its memory
  // goes.
  ClearCurrentSong();
  DisposeHandle(song);
  DisposeHandle(file);
}

}  // namespace
