// Standard MIDI File import: files written by mido against the notes mido
// reads from them, and hand-made files for what mido does not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>

#include "kestrom/editors/Markers.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/score/Signatures.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/SmfImport.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/tests/SongFixture.h"
#include "kestrom/song/Tempo.h"

namespace {

struct ExpectedNote {
  int track, channel, key, velocity, tick, ticks, release;
};
#include "kestrom/song/tests/data/SmfExpected.inc"

using Bytes = std::vector<uint8_t>;

std::vector<uint8_t> ReadFixture(const char* name) {
  std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/kestrom/song/tests/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void Be16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
Bytes Header(int format, int tracks, int division, uint32_t length = 6) {
  Bytes b = {'M', 'T', 'h', 'd'};
  Be32(b, length);
  Be16(b, format);
  Be16(b, tracks);
  Be16(b, division);
  for (uint32_t i = 6; i < length && i < 64; ++i) b.push_back(0);
  return b;
}
void Track(Bytes& b, const Bytes& events, int64_t declared = -1) {
  b.insert(b.end(), {'M', 'T', 'r', 'k'});
  Be32(b, static_cast<uint32_t>(declared >= 0 ? declared : static_cast<int64_t>(events.size())));
  b.insert(b.end(), events.begin(), events.end());
}
Bytes File(int format, const std::vector<Bytes>& tracks, int division = 96) {
  Bytes b = Header(format, static_cast<int>(tracks.size()), division);
  for (const Bytes& t : tracks) Track(b, t);
  return b;
}
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

struct Note {
  int track, channel, key, velocity;
  int32_t position, length;
  int release;
  auto operator<=>(const Note&) const = default;
};

class SmfImportTest : public kestrom::testing::SongTest {
 protected:
  void TearDown() override {
    if (reloaded_) {
      if (CurrentSong() == reinterpret_cast<uint8_t*>(reloaded_->data)) ClearCurrentSong();
      DisposeHandle(reloaded_);
    }
    SongTest::TearDown();
  }
  // The song as a saved file of it is read back: its block, byte for byte,
  // loaded into another handle, which becomes the current song.
  void SaveAndReload() {
    const int32_t size = GetTrueSongSize(Song());
    reloaded_ = NewHandleClear(kBlockSize);
    std::memcpy(reloaded_->data, Song(), static_cast<size_t>(size));
    SongLoad(reinterpret_cast<uint8_t*>(reloaded_->data), size, false, kBlockSize);
  }
  // The events of the song's main signature list: (status, position, byte 5
  // without the selection bit, byte 4, bar index of a time signature).
  std::vector<std::tuple<int, int32_t, int, int, int>> Signatures() {
    std::vector<std::tuple<int, int32_t, int, int, int>> out;
    uint8_t* list = SignatureList(0);
    if (!list) return out;
    for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e))
      out.emplace_back(e[0], Get32(e) & ~0xFF, e[5] & 0x7F, e[4], e[0] == kStatusTimeSignature ? Get16(e + 10) : 0);
    return out;
  }
  // The song's markers: (position, length, text).
  std::vector<std::tuple<int32_t, int32_t, std::string>> Markers() {
    std::vector<std::tuple<int32_t, int32_t, std::string>> out;
    uint8_t* list = MarkerList();
    if (!list) return out;
    for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e))
      if (e[0] == kStatusDataBlock)
        out.emplace_back(Get32(e) & ~0xFF, -Get32(e + kCellSize), TextBlockText(-Get32(e + 2 * kCellSize)));
    return out;
  }
  Handle reloaded_ = nullptr;

  int Import(const Bytes& file) {
    CompleteEnvironment();  // the channel instruments, as the import's new song has them
    return ReadMidiFile(file.data(), static_cast<int64_t>(file.size()));
  }
  int32_t Root() { return Get32(Song() + SongField::RootFolder); }
  // The launches of the root folder: (track, sequence, position).
  std::vector<std::tuple<int, int32_t, int32_t>> Launches() {
    std::vector<std::tuple<int, int32_t, int32_t>> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(Root()))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch) out.emplace_back(-Get16(e + 14), Get16(e + 12), Get32(e) & ~0xFF);
    return out;
  }
  // The events of each launched sequence at their song positions: a launch
  // at position P in the root puts the sequence's bar 1 at the root's start
  // offset + P - the folder origin + bar 1.
  template <typename F>
  void ForEachEvent(F f) {
    const int32_t start = Get32(GetSeq(Root()) + SeqField::StartOffset);
    for (auto [track, seq, at] : Launches())
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e))
        f(track, seq, e, start + (Get32(e) & ~0xFF) + at - Get32(Song() + SongField::FolderOrigin));
  }
  std::vector<Note> Notes() {
    std::vector<Note> out;
    ForEachEvent([&](int track, int32_t, uint8_t* e, int32_t pos) {
      if ((e[0] & 0xF0) != kStatusNote || e[4] == 0) return;
      out.push_back({track, e[0] & 0x0F, e[5] & 0x7F, e[4], pos, GetEventLength(e), e[kCellSize] & 0xFF});
    });
    std::sort(out.begin(), out.end());
    return out;
  }
  int TrackInstrument(int track) { return GetU16(GetTrackEntry(Root(), track) + 6); }
  // The first event of a status at or after a song position.
  uint8_t* FirstOf(uint8_t status) {
    uint8_t* found = nullptr;
    ForEachEvent([&](int, int32_t, uint8_t* e, int32_t) {
      if (!found && e[0] == status) found = e;
    });
    return found;
  }
  std::vector<int32_t> Tempos() {
    std::vector<int32_t> out;
    for (uint8_t* e = FirstHead(ObjectEvents(EntryObject(Song(), TableStart(Song(), kTempoTable)))); e;
         e = NextEvent(e))
      if (e[0] == kStatusTempo) out.push_back(Get32(e + 12) & 0x7FFFFFFF);
    return out;
  }
};

template <size_t N>
std::vector<Note> Expected(const ExpectedNote (&table)[N], int division, const std::vector<int>& trackOf) {
  std::vector<Note> out;
  for (const ExpectedNote& n : table) {
    const int32_t at = MidiTickPosition(n.tick, division);
    int32_t length = n.ticks < 0 ? kEndCell - at : MidiTickPosition(n.tick + n.ticks, division) - at;
    length = std::max(length, 256);
    out.push_back({trackOf[n.track < static_cast<int>(trackOf.size()) ? n.track : 0] + (trackOf.size() == 1 ? n.channel : 0),
                   n.channel, n.key, n.velocity, at, length, n.release});
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SmfImportTest, Format1FileGivesTheNotesMidoReads) {
  ASSERT_EQ(Import(ReadFixture("smf-format1.mid")), 0);
  EXPECT_TRUE(Alerts().empty());
  // The tempo map track has no events and uses up no track.
  EXPECT_EQ(Notes(), Expected(kFormat1Notes, kFormat1NotesDivision, {0, 1, 2, 3}));
  EXPECT_EQ(TrackInstrument(1), 64);   // channel 1 only
  EXPECT_EQ(TrackInstrument(2), 100);  // channel 10 only
  EXPECT_EQ(TrackInstrument(3), 128);  // channels 2 and 3
  auto launches = Launches();
  ASSERT_EQ(launches.size(), 3u);
  EXPECT_EQ(SeqName(std::get<1>(launches[0])), "Piano");  // the track name replaces the text
  EXPECT_EQ(SeqName(std::get<1>(launches[1])), "Drums");
  // 500000 twice gives one tempo, 428571 gives 140 BPM.
  EXPECT_EQ(Tempos(), (std::vector<int32_t>{1200000, 1400000}));
  EXPECT_TRUE(TempoRecalcRequest());
  // The first programs went to the tracks' instruments.
  EXPECT_EQ(GetEnvObject(64)[EnvField::Program], 5);
  EXPECT_EQ(GetEnvObject(100)[EnvField::Kind], 13);  // the drum icon of channel 10
  // The text and the lyric.
  uint8_t* text = FirstOf(kStatusMeta);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[5], 0x3C);
  EXPECT_EQ(Get16(text + 10), 72);
  EXPECT_EQ(text[15], 0x80);
  // "intro text": 10 characters in two cells, in the order 3 2 1 0 5 4.
  const uint8_t* c = text + 4 * kCellSize;
  EXPECT_EQ(c[3], 'i' | 0x80);
  EXPECT_EQ(c[2], 'n');
  EXPECT_EQ(c[0], 'r');
  EXPECT_EQ(c[5], 'o');
  EXPECT_EQ(c[4], ' ');
  EXPECT_EQ(c[kCellSize + 3], 't' | 0x80);
  EXPECT_EQ(c[kCellSize + 4], 4 | 0x80);
  bool lyric = false;
  ForEachEvent([&](int, int32_t, uint8_t* e, int32_t) {
    if (e[0] == kStatusMeta && e[5] == 0x3D) {
      lyric = true;
      EXPECT_EQ(Get16(e + 10), -100);
      EXPECT_EQ(e[15], 0x81);
    }
  });
  EXPECT_TRUE(lyric);
  // The SysEx: nine data bytes, head with two, a full cell, a last with one.
  uint8_t* sx = FirstOf(kStatusSysEx);
  ASSERT_NE(sx, nullptr);
  EXPECT_EQ(sx[5], 0x41);
  EXPECT_EQ(sx[4], 0x10);
  EXPECT_EQ(GetEventCellCount(sx), 3);
  EXPECT_EQ(sx[kCellSize + 0], 0x42);
  EXPECT_EQ(sx[kCellSize + 3], 0x00 | 0x80);
  EXPECT_EQ(sx[2 * kCellSize + 0], 0x41);
  EXPECT_EQ(sx[2 * kCellSize + 4], 0x80);
  EXPECT_EQ(sx[2 * kCellSize + 5], 0x81);
}

// Time and key signatures and markers of the file are the song's own: they
// are still there when the saved song is read again.
TEST_F(SmfImportTest, SignaturesAndMarkersAreKeptInTheSong) {
  ASSERT_EQ(Import(ReadFixture("smf-format1.mid")), 0);
  SaveAndReload();
  ASSERT_EQ(GetU32(Song()), kSongMagic);
  // 3/4 from bar 1 (its first bar line at or after 0 lies 13 bars of 3/4
  // before bar 1), E minor, then 4/4 at tick 1920, which lies in bar 2 of
  // 3/4 and goes to the bar line nearest to it: bar 2.
  const int32_t bar34 = 3 * 0x3C000;
  EXPECT_EQ(Signatures(), (std::vector<std::tuple<int, int32_t, int, int, int>>{
                              {kStatusKeySignature, 0, (1 + 7) | 16, 0, 0},
                              {kStatusTimeSignature, kBar1 - 13 * bar34, 3, 2, -13},
                              {kStatusTimeSignature, kBar1 + bar34, 4, 2, 1}}));
  EXPECT_EQ(Markers(), (std::vector<std::tuple<int32_t, int32_t, std::string>>{
                           {kBar1, 256, "Verse"}, {MidiTickPosition(1920, 480), 256, "Chorus"}}));
  EXPECT_EQ(GetEnvObject(64)[EnvField::Program], 5);
}

TEST_F(SmfImportTest, ASignatureAtTheStartReplacesTheDefaultOne) {
  // 6/8 and D major at tick 0, 6/8 again a bar (288 ticks) later: one time
  // signature.
  ASSERT_EQ(Import(File(1, {{0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8, 0x00, 0xFF, 0x59, 0x02, 2, 0,  //
                             0x00, 0x90, 60, 100, 0x82, 0x20, 0xFF, 0x58, 0x04, 6, 3, 24, 8, 0x00, 0x80, 60, 0}})),
            0);
  SaveAndReload();
  const int32_t bar68 = 6 * 0x1E000;
  EXPECT_EQ(Signatures(), (std::vector<std::tuple<int, int32_t, int, int, int>>{
                              {kStatusKeySignature, 0, 2 + 7, 0, 0},
                              {kStatusTimeSignature, kBar1 - (kBar1 / bar68) * bar68, 6, 3, -(kBar1 / bar68)}}));
  EXPECT_TRUE(Markers().empty());
}

TEST_F(SmfImportTest, Format0FileIsSplitOntoTheChannelTracks) {
  ASSERT_EQ(Import(ReadFixture("smf-format0.mid")), 0);
  EXPECT_TRUE(Alerts().empty());
  std::vector<Note> notes = Notes();
  EXPECT_EQ(notes, Expected(kFormat0Notes, kFormat0NotesDivision, {1}));
  // Every channel on its own track, with the instrument that plays it.
  auto launches = Launches();
  EXPECT_EQ(launches.size(), 16u);
  for (const Note& n : notes) EXPECT_EQ(TrackInstrument(n.track), 64 + 4 * n.channel);
  // Each channel's instrument took its program.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(GetEnvObject(64 + 4 * c)[EnvField::Program], c * 3) << c;
  EXPECT_EQ(Tempos(), (std::vector<int32_t>{1000000}));
}

TEST_F(SmfImportTest, SongForAPlayerImports) {
  ASSERT_EQ(Import(ReadFixture("smf-player.mid")), 0);
  EXPECT_EQ(Notes(), Expected(kPlayerNotes, kPlayerNotesDivision, {1, 2}));
  EXPECT_EQ(Tempos(), (std::vector<int32_t>{960000}));
}

TEST_F(SmfImportTest, HeaderErrorsGiveTheirResults) {
  const Bytes track = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0x40};
  struct Case {
    const char* what;
    Bytes file;
    int result;
  } cases[] = {
      {"no MThd", Cat({{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}}), kSmfNotMidi},
      {"header length 4", Cat({Header(0, 1, 96, 4)}), kSmfDataConflict},
      {"format 2", File(2, {track}), kSmfBadFormat},
      {"time-code division", File(1, {track}, 0xE728), kSmfTimeCode},
      {"division 0", File(1, {track}, 0), kSmfDataConflict},
      {"no tracks", Header(1, 0, 96), kSmfNoTracks},
      {"format 1 without events", File(1, {kEnd}), kSmfNoTracks},
      {"format 0 without events", File(0, {kEnd}), kSmfTrackDropped},
      {"missing chunk", Header(1, 1, 96), kSmfDataConflict},
      {"empty file", Bytes{}, kSmfNotMidi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Import(c.file), c.result);
    EXPECT_TRUE(Alerts().empty());
  }
}

TEST_F(SmfImportTest, LongerHeaderIsSkipped) {
  Bytes b = Header(1, 1, 96, 10);
  Track(b, Cat({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0x40}, kEnd}));
  ASSERT_EQ(Import(b), 0);
  EXPECT_EQ(Notes().size(), 1u);
}

TEST_F(SmfImportTest, PartlyReadFileKeepsItsTracks) {
  // Two tracks declared, one present.
  Bytes b = Header(1, 2, 96);
  Track(b, {0x00, 0x91, 60, 100, 0x60, 0x81, 60, 0x40});
  EXPECT_EQ(Import(b), 0);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Data conflict in MIDI File.|Only 1 of 2 tracks accepted][Ok]"}));
  EXPECT_EQ(Notes().size(), 1u);
  EXPECT_EQ(TrackInstrument(1), 68);
}

TEST_F(SmfImportTest, MoreThan2000TracksWarnsAndCountsAgainst2000) {
  Bytes b = Header(1, 2500, 96);
  for (int i = 0; i < 3; ++i) Track(b, {0x00, 0x90, static_cast<uint8_t>(60 + i), 100, 0x60, 0x80, 60, 0x40});
  EXPECT_EQ(Import(b), 0);
  EXPECT_EQ(Alerts(),
            (std::vector<std::string>{
                "[1][Warning!|This MIDI File contains more than 2000 tracks. Only the first 2000 tracks will be read.][OK]",
                "[1][Data conflict in MIDI File.|Only 3 of 2000 tracks accepted][Ok]"}));
  EXPECT_EQ(Notes().size(), 3u);
}

TEST_F(SmfImportTest, TheTrackCountIsUnsigned) {
  // 65535 tracks claimed, one there: the first 2000 are looked for.
  Bytes b = Header(1, 65535, 96);
  Track(b, {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0x40});
  EXPECT_EQ(Import(b), 0);
  EXPECT_EQ(Alerts(),
            (std::vector<std::string>{
                "[1][Warning!|This MIDI File contains more than 2000 tracks. Only the first 2000 tracks will be read.][OK]",
                "[1][Data conflict in MIDI File.|Only 1 of 2000 tracks accepted][Ok]"}));
  EXPECT_EQ(Notes().size(), 1u);
}

TEST_F(SmfImportTest, DataByteAbove7FEndsTheTrackWithAnAlert) {
  ASSERT_EQ(Import(File(1, {{0x00, 0x90, 60, 100, 0x10, 0x90, 0x90, 0x40, 0x10, 0x90, 62, 100}})), 0);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Data conflict while|reading Track 1.][Continue]"}));
  auto notes = Notes();
  ASSERT_EQ(notes.size(), 1u);  // what was read before stays
  EXPECT_EQ(notes[0].key, 60);
  EXPECT_EQ(notes[0].length, kEndCell - notes[0].position);  // no release
}

TEST_F(SmfImportTest, RunningStatusBehindMetaAsksEachTime) {
  // A note, a text, then a data byte where a status belongs: twice.
  const Bytes events = {0x00, 0x90, 60, 100,              //
                        0x00, 0xFF, 0x01, 0x01, 'x',      //
                        0x10, 61, 90,                     // running status behind the meta event
                        0x10, 0xFF, 0x01, 0x01, 'y',      //
                        0x10, 62, 80,                     //
                        0x10, 0x80, 60, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  const std::string question =
      "[3][Running status behind Meta|event detected! Import as|Meta events or as MIDI|channel events?][Skip|Meta|MIDI]";
  // MIDI: the byte becomes the first data byte of the last channel status.
  Answer(3);
  Answer(3);
  ASSERT_EQ(Import(File(1, {events})), 0);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{question, question}));
  std::vector<int> keys;
  for (const Note& n : Notes()) keys.push_back(n.key);
  EXPECT_EQ(keys, (std::vector<int>{60, 61, 62}));
}

TEST_F(SmfImportTest, RunningStatusBehindMetaSkipped) {
  const Bytes events = {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'x', 0x10, 61, 90,
                        0x90, 63, 90, 0x10, 0x80, 60, 0x40};
  Answer(1);
  ASSERT_EQ(Import(File(1, {events})), 0);
  EXPECT_EQ(Alerts().size(), 1u);
  std::vector<int> keys;
  for (const Note& n : Notes()) keys.push_back(n.key);
  // 61 and 90 are skipped, 0x90 63 90 is read at the same position.
  EXPECT_EQ(keys, (std::vector<int>{60, 63}));
}

TEST_F(SmfImportTest, ChunkPastTheEndOfTheFileEndsTheTrack) {
  Bytes b = Header(1, 1, 96);
  Track(b, {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0x40}, 0x00F00000);
  ASSERT_EQ(Import(b), 0);
  auto notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].length, 0x60 * 10 * 256);
  // No zeros were read as running-status events.
  int32_t cells = 0;
  ForEachEvent([&](int, int32_t, uint8_t* e, int32_t) { cells += GetEventCellCount(e); });
  EXPECT_EQ(cells, 2);
}

TEST_F(SmfImportTest, PositionsAreClampedBelowTheEndCells) {
  // A delta of 0x0FFFFFFF ticks at a division of 1.
  ASSERT_EQ(Import(File(1, {{0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 61, 100}}, 1)), 0);
  auto notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(MidiTickPosition(0x0FFFFFFF, 1), kSmfLastPosition);
  EXPECT_EQ(MidiTickPosition(0, 96), kBar1);
  EXPECT_EQ(MidiTickPosition(96, 96), kBar1 + 960 * 256);
  EXPECT_EQ(MidiTickPosition(int64_t{1} << 40, 480), kSmfLastPosition);  // 64-bit product
  EXPECT_EQ(notes[1].position, kSmfLastPosition);
}

TEST_F(SmfImportTest, TempoValues) {
  struct {
    uint32_t us;
    int32_t value;
  } cases[] = {{500000, 1200000}, {428571, 1400000}, {600000, 1000000}, {1, kSmfMaxTempo}, {0xFFFFFF, 35762}};
  for (auto c : cases) EXPECT_EQ(MidiTempoValue(c.us), c.value) << c.us;
  // A tempo of 0 microseconds is ignored; the list keeps its default.
  ASSERT_EQ(Import(File(1, {{0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0x90, 60, 100}})), 0);
  EXPECT_EQ(Tempos(), (std::vector<int32_t>{kDefaultTempo}));
}

TEST_F(SmfImportTest, ControllersOnOneTickAreSpread) {
  ASSERT_EQ(Import(File(1, {{0x00, 0x90, 60, 100, 0x00, 0xB0, 7, 100, 0x00, 0xB0, 10, 64, 0x00, 11, 1,
                             0x00, 0xC0, 5, 0x10, 0xB0, 1, 2}})),
            0);
  std::vector<std::pair<int, int32_t>> controls;
  ForEachEvent([&](int, int32_t, uint8_t* e, int32_t pos) {
    if ((e[0] & 0xE0) == 0xA0 || (e[0] & 0xF0) == kStatusProgram) controls.emplace_back(e[0], pos - kBar1);
  });
  std::sort(controls.begin(), controls.end(), [](auto a, auto b) { return a.second < b.second; });
  // After a note: not moved; then +1, +2 ticks; the program change +3;
  // a controller behind a delta starts afresh.
  EXPECT_EQ(controls, (std::vector<std::pair<int, int32_t>>{
                          {0xB0, 0}, {0xB0, 256}, {0xB0, 512}, {0xC0, 768}, {0xB0, 0x10 * 10 * 256}}));
}

TEST_F(SmfImportTest, SysExCells) {
  struct Case {
    const char* what;
    Bytes events;
    std::vector<Bytes> cells;  // the cells behind the head's first word
  } cases[] = {
      {"three bytes", {0x00, 0xF0, 0x04, 1, 2, 3, 0xF7}, {{0, 0, 0, 0, 2, 1}, {3, 0, 0, 0x80, 0x80, 0x81}}},
      {"two bytes and F7", {0x00, 0xF0, 0x03, 1, 2, 0xF7}, {{0, 0, 0, 0, 0x82, 1}}},
      {"length 2", {0x00, 0xF0, 0x02, 0x7E, 0xF7}, {{0, 0, 0, 0, 0xF7, 0x7E}}},
      {"full last cell",
       {0x00, 0xF0, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7},
       {{0, 0, 0, 0, 2, 1}, {3, 4, 5, 6 | 0x80, 7 | 0x80, 8}}},
      {"continuation packet",
       {0x00, 0xF0, 0x03, 1, 2, 3, 0x10, 0xF7, 0x02, 4, 0xF7},
       {{0, 0, 0, 0, 2, 1}, {3, 4, 0, 0x80, 0x80, 0x82}}},
      {"packet without F7 behind",
       {0x00, 0xF0, 0x03, 1, 2, 3, 0x10, 0x90, 60, 100},
       {{0, 0, 0, 0, 2, 1}, {3, 0, 0, 0x80, 0, 0x81}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Import(File(1, {Cat({c.events, {0x10, 0x91, 60, 1}})})), 0);
    uint8_t* sx = FirstOf(kStatusSysEx);
    ASSERT_NE(sx, nullptr);
    ASSERT_EQ(GetEventCellCount(sx), static_cast<int>(c.cells.size()));
    for (size_t i = 0; i < c.cells.size(); ++i) {
      Bytes got(sx + i * kCellSize, sx + (i + 1) * kCellSize);
      if (i == 0) std::fill(got.begin(), got.begin() + 4, 0);
      EXPECT_EQ(got, c.cells[i]) << "cell " << i;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SmfImportTest, NamesAndInstruments) {
  // A text before the track name; a text after it does not rename.
  ASSERT_EQ(Import(File(1, {{0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c', 0x00, 0xFF, 0x03, 0x04, 'L', 'e', 'a', 'd',
                             0x00, 0xFF, 0x01, 0x03, 'x', 'y', 'z', 0x00, 0x99, 36, 100},
                            {0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c', 0x00, 0x99, 36, 100},
                            {0x00, 0xFF, 0x20, 0x01, 0x03, 0x00, 0x90, 36, 100, 0x00, 0x91, 36, 100}})),
            0);
  auto launches = Launches();
  ASSERT_EQ(launches.size(), 3u);
  EXPECT_EQ(SeqName(std::get<1>(launches[0])), "Lead");
  EXPECT_EQ(SeqName(std::get<1>(launches[1])), "abc");
  EXPECT_EQ(TrackInstrument(1), 100);
  EXPECT_EQ(TrackInstrument(3), 64 + 4 * 3);  // the channel prefix holds
}

TEST_F(SmfImportTest, InstrumentNamesGoToTheChannelInstruments) {
  for (int32_t n : {64, 68}) {
    StructLock();
    ASSERT_NE(NewEnvObject(0, n), nullptr);
    StructUnlock();
  }
  std::memcpy(GetEnvObject(68) + EnvField::Name, "Taken", 6);
  // Channel 1 named "Lead", channel 2 "Taken" (another channel instrument's name),
  // channel 1 again "@ref" (an "@" name is not taken).
  ASSERT_EQ(Import(File(1, {{0x00, 0xFF, 0x04, 0x04, 'L', 'e', 'a', 'd', 0x00, 0x90, 60, 100},
                            {0x00, 0xFF, 0x04, 0x05, 'T', 'a', 'k', 'e', 'n', 0x00, 0x91, 60, 100},
                            {0x00, 0xFF, 0x04, 0x04, '@', 'r', 'e', 'f', 0x00, 0x90, 62, 100}})),
            0);
  EXPECT_STREQ(reinterpret_cast<const char*>(GetEnvObject(64) + EnvField::Name), "Lead");
  EXPECT_STREQ(reinterpret_cast<const char*>(GetEnvObject(68) + EnvField::Name), "Taken");
  EXPECT_TRUE(InstrumentNameTaken(64, "Taken"));
  EXPECT_FALSE(InstrumentNameTaken(68, "Taken"));
}

TEST_F(SmfImportTest, SmpteOffsetSetsTheTimeCodeFormat) {
  // 30 fps (code 3 counts as 5), 1 h 0 m 2 s 3 f 40 hundredths.
  ASSERT_EQ(Import(File(1, {{0x00, 0xFF, 0x54, 0x05, 0x61, 0x00, 0x02, 0x03, 40, 0x00, 0x90, 60, 100}})), 0);
  EXPECT_EQ(Song()[SongField::TimeCodeFormat], 5);
  // A wrong length is skipped.
  ASSERT_EQ(Import(File(1, {{0x00, 0xFF, 0x54, 0x04, 0x41, 0x00, 0x02, 0x03, 0x00, 0x90, 60, 100}})), 0);
  EXPECT_EQ(Song()[SongField::TimeCodeFormat], 5);
}

TEST(SmfText, PackScoreText) {
  char out[16];
  EXPECT_EQ(PackScoreText("ab", out, sizeof out), 2);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(PackScoreText("\x85\xC4\x01", out, sizeof out), 6);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{1, 0x45, 2, 0x44, 1, 1}));
  EXPECT_EQ(PackScoreText("", out, sizeof out), 0);
  EXPECT_EQ(PackScoreText("abcdefgh", out, 4), 3);
}

}  // namespace

// A song whose last track begins after the first one ends: the song ends
// after the last notes of every track (here the bass line of bars 3 and 4,
// which starts two bars after the scale), so that playback does not stop
// before them.
TEST_F(SmfImportTest, TheSongEndsAfterTheLastTracksNotes) {
  // 96 ticks a quarter: the scale fills bars 1 and 2 of channel 1, the bass
  // two half notes from bar 3 on channel 2 and a last whole note in bar 5.
  Bytes scale, bass;
  for (int i = 0; i < 8; ++i) scale = Cat({scale, {0x00, 0x90, static_cast<uint8_t>(60 + i), 90, 0x60, 0x80,
                                                    static_cast<uint8_t>(60 + i), 0}});
  bass = Cat({{0x86, 0x00, 0x91, 36, 90, 0x81, 0x40, 0x81, 36, 0},  // bar 3 (768 ticks later)
              {0x00, 0x91, 43, 90, 0x81, 0x40, 0x81, 43, 0},
              {0x83, 0x00, 0x91, 36, 90, 0x83, 0x00, 0x81, 36, 0}});  // bar 5, a whole note
  ASSERT_EQ(Import(File(1, {Cat({scale, kEnd}), Cat({bass, kEnd})})), 0);
  ASSERT_EQ(Launches().size(), 2u);
  int32_t lastNoteEnd = 0;
  ForEachEvent([&](int, int32_t, uint8_t* e, int32_t at) {
    if ((e[0] & 0xF0) == 0x90) lastNoteEnd = std::max(lastNoteEnd, at + GetEventLength(e));
  });
  // The last note ends with bar 5; the song and its root folder reach it.
  // (The root folder begins a bar before bar 1, where the import's first
  // launch stands, and its length counts from there: at most a bar more.)
  EXPECT_EQ(lastNoteEnd, kBar1 + 5 * 0xF0000);
  const int32_t end = Get32(Song() + SongField::SongEnd);
  EXPECT_GE(end, lastNoteEnd);
  EXPECT_LE(end, lastNoteEnd + 0xF0000);
  EXPECT_EQ(GetSeqLength(Root()), end - kBar1);
}
