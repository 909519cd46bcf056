/*
 * Imports a song file that starts with the tag sng4 into the current song. ImportSng4 checks that
 * all records counted in the header fit the file, then reads in file order the tempo, signature
 * and key records, the track records, the part records and one event block per part. Tempos go
 * straight into the tempo list, while signatures and keys are collected in ImportedGlobals. File
 * times are turned into song positions at 0x3C000 units per 720 ticks. Since the data has no
 * index, the reader has to pass over every record and block, even those that are not used.
 */
#include "kestrom/song/Sng4Import.h"

#include <algorithm>
#include <cstring>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SmfImport.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongImport.h"
#include "kestrom/song/Tempo.h"

namespace {

// A bounded reader over the file: reads past the end give 0 and set `over`.
struct Reader {
  const uint8_t* data;
  int64_t size;
  int64_t at;
  bool over = false;
  uint8_t Byte() {
    // The position moves on past the end as well, so loops that compare it with a block end still
    // finish.
    if (at >= size) {
      over = true;
      ++at;
      return 0;
    }
    return data[at++];
  }
  uint32_t Be(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | Byte();
    return v;
  }
  uint32_t Le(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
};

uint16_t BeAt(const uint8_t* d, int at) { return static_cast<uint16_t>(d[at] << 8 | d[at + 1]); }
uint16_t LeAt(const uint8_t* d, int at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
uint32_t Le32At(const uint8_t* d, int at) { return LeAt(d, at) | static_cast<uint32_t>(LeAt(d, at + 2)) << 16; }

int32_t Root() { return Get32(CurrentSong() + SongField::RootFolder); }

void AddSngTempo(int64_t t, int bpm) {
  // The BPM is a whole number and is scaled by 10000 below, so 120 becomes 1200000, the unit that
  // MidiTempoValue also gives.
  if (bpm <= 0) return;
  const int32_t at = static_cast<int32_t>(std::min<int64_t>((t * 960 / 720 + 38400) * 256, kSmfLastPosition));
  uint8_t* song = CurrentSong();
  uint8_t* object = SongTableEntryOrNullOf(song, kTempoTable, 0);
  uint8_t* list = object && object != NullObject(song) ? ObjectEvents(object) : nullptr;
  // The tempo events of the next 10240 position units give way; when that
  // is every event, the list goes as a whole and is made anew.
  int inRange = 0, outside = 0;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    const int32_t p = Get32(e) & ~0xFF;
    (p >= at && p < at + 10240 ? inRange : outside) += 1;
  }
  if (inRange && !outside) {
    seqdelete(kTempoTable, 0);
  } else {
    for (uint8_t* e = FirstHead(list); e;) {
      const int32_t p = Get32(e) & ~0xFF;
      if (p >= at && p < at + 10240) {
        // Deletion closes the gap, so the next event then stands at the same offset. The loop
        // resumes there without NextEvent, which would pass over one event.
        const int64_t offset = e - song;
        // A failed deletion leaves the event in place; without this exit the loop would find it
        // again forever.
        if (DeleteEventCells(e, -1) != 0) break;
        e = FirstHead(song + offset);
        continue;
      }
      e = NextEvent(e);
    }
  }
  InsertTempoChange(0, at, 0, bpm * 10000, 2, true);
}

void AddSngSignature(int64_t t, int code) {
  // The code counts numerators 1 to 15 within each denominator: 3 gives 4 and exponent 2, which is
  // 4/4; 20 gives 6 and exponent 3, which is 6/8.
  ImportedGlobals().push_back({ImportedGlobal::kTimeSignature, SngTime(t, false), code % 15 + 1, code / 15 + 2, {}});
}

void AddSngKey(int64_t t, int k) {
  // Values up to 7 count sharps, those from 8 on count flats. 2 gives 9 and 9 gives 5, the same
  // codes that the MIDI import forms for two sharps and two flats.
  ImportedGlobals().push_back({ImportedGlobal::kKeySignature, SngTime(t, false), k > 7 ? 14 - k : k + 7, 0, {}});
}

// Appends a track bound to the instrument of the record's channel; its number.
int AddSngTrack(const uint8_t* params) {
  const int channel = params[4];
  int32_t instrument = FindChannelInstrument(channel - 1);
  // Channels count from 1 in the record, so channel 10 falls back to instrument 9 * 4 + 64 = 100.
  if (instrument <= 0) instrument = ((channel - 1) & 31) * 4 + 64;
  const int32_t root = Root();
  const int track = InsertTrack(root, -1, instrument);
  if (track < 0) return -1;
  uint8_t* entry = GetTrackEntry(root, track);
  Put16(entry + 6, static_cast<uint16_t>(instrument));
  if (LeAt(params, 22) != 0) entry[3] |= 0x01;
  uint8_t* env = GetEnvObject(instrument);
  if (env && env != NullObject(CurrentSong())) {
    // Only the low seven bits take the program number; the upper bits of the word stay as they
    // were.
    Put16(env + EnvField::Program,
          static_cast<uint16_t>((GetU16(env + EnvField::Program) & ~0x7F) | (params[0] & 0x7F)));
    env[74] = params[8] & 0x7F;
    env[75] = params[10] & 0x7F;
    env[66] = params[16];
    env[67] = params[18];
  }
  return track;
}

// A new sequence launched on a track; its number, or -1.
int32_t AddSngPart(int64_t start, int64_t length, int track, const char* name) {
  uint8_t* entry = NewSeqSlot();
  if (!entry) return -1;
  const int32_t seq = static_cast<int32_t>(entry - TableStart(CurrentSong(), kSeqTable));
  uint8_t* o = GetSeq(seq);
  std::memset(o + SeqField::Name, 0, kSeqNameLength);
  const char* n = name[0] == ' ' ? name + 1 : name;
  std::memcpy(o + SeqField::Name, n, std::min<size_t>(std::strlen(n), 31));
  uint8_t* launch = InsertNewLaunch(Root(), SngTime(start, true), seq, track, false);
  if (!launch) return -1;
  // A part whose end lies before its start would give a negative length; it is set to 0.
  const int64_t units = std::clamp<int64_t>(length * 0x3C000 / 720, 0, 0x7F000000);
  SetEventLength(launch, static_cast<int32_t>(units));
  return seq;
}

bool AddSngEvent(uint8_t status, int64_t t, uint8_t data1, uint8_t data2, int64_t length, int32_t seq) {
  const bool note = (status & 0xF0) == kStatusNote;
  StructLock();
  uint8_t* e = InsertEventCells(GetSeq(seq), note ? 2 : 1, SngTime(t, false) | status, 0);
  StructUnlock();
  if (!e) return false;
  e[0] = status;
  e[5] = data1;
  e[4] = data2;
  if (note) {
    int64_t l = length * 0x3C000 / 720;
    // A note lasts at least 256 units, the smallest step that the low byte of the word leaves
    // free.
    if (l < 256) l = 256;
    // The length is stored negated with 0x80 in the low byte: 360 ticks are 0x1E000 units and
    // become 0xFFFE2080. Lengths over the limit get a fixed word instead.
    const uint32_t word =
        l > kMaxNoteLength ? 0x81000000u : (((0u - static_cast<uint32_t>(l)) & 0xFFFFFF00u) | 0x80000080u);
    Put32(e + kCellSize, word);
    Put16(e + kCellSize + 4, 0);
  }
  return true;
}

bool AddSngSysEx(int64_t t, const uint8_t* bytes, int n, int32_t seq) {
  // Two bytes fit the head and six each further cell. Nine bytes make 1 + 12 / 6 = 3 cells, the
  // last holding one byte and the count 0x81. The insertion is made once, so this figure has to
  // agree with the loop below.
  const int cells = 1 + (std::max(n - 2, 0) + 5) / 6;
  StructLock();
  uint8_t* e = InsertEventCells(GetSeq(seq), cells, SngTime(t, false) | kStatusSysEx, 0);
  StructUnlock();
  if (!e) return false;
  e[0] = kStatusSysEx;
  std::memset(e + 4, 0, 2);
  if (n > 0) e[5] = bytes[0] & 0x7F;
  if (n > 1) e[4] = bytes[1] & 0x7F;
  uint8_t* c = e;
  int used = 6;
  for (int i = 2; i < n; ++i) {
    if (used == 6) {
      c += kCellSize;
      std::memset(c, 0, kCellSize);
      c[3] = 0x80;
      used = 0;
    }
    c[used] = static_cast<uint8_t>((bytes[i] & 0x7F) | (used == 3 ? 0x80 : 0));
    ++used;
  }
  if (c != e && used < 6) c[5] = static_cast<uint8_t>(used | 0x80);
  c[4] |= 0x80;
  return true;
}

}  // namespace

bool IsSng4(const uint8_t* data, int64_t size) { return data && size >= 4 && std::memcmp(data, "sng4", 4) == 0; }

int32_t SngTime(int64_t t, bool partStart) {
  uint8_t* song = CurrentSong();
  const int64_t base = partStart && song ? Get32(song + SongField::FolderOrigin) : kBar1;
  // 720 ticks are 0x3C000 units. Part starts count from the folder's origin, events inside a part
  // from kBar1, and both are held within the same range.
  return static_cast<int32_t>(std::clamp<int64_t>(t * 0x3C000 / 720 + base, 0xF0000, 0x7F000000));
}

int ImportSng4(const uint8_t* data, int64_t size) {
  if (!IsSng4(data, size) || size < kSng4DataStart || data[699] != 1) return kSmfDataConflict;
  const int64_t a = BeAt(data, 6), b = BeAt(data, 8), c = BeAt(data, 10);
  const int64_t d = BeAt(data, 558), e = BeAt(data, 565);
  // Everything the header counts must lie in the file.
  const int64_t records = kSng4DataStart + d + e + c * 6 + a * 2 + b * 2 + a * kSng4TrackRecord + b * kSng4PartRecord;
  if (records > size) return kSmfDataConflict;
  // The two header blocks of d and e bytes are passed over; the timed records start behind them.
  Reader r{data, size, kSng4DataStart + d + e};
  ImportedGlobals().clear();  // they belong to the new song

  StructLock();
  for (int64_t i = 0; i < c; ++i) {
    const uint32_t t = r.Be(4);
    const uint8_t kind = r.Byte();
    const uint8_t value = r.Byte();
    if (kind & 0x80)
      AddSngSignature(t, value);
    else if (kind & 0x40)
      AddSngKey(t, value);
    else
      AddSngTempo(t, value);
  }
  // Two bytes for each track and each part stand before the records and are not used.
  r.at += 2 * (a + b);

  // The new song's empty tracks go.
  const int32_t root = Root();
  // Deleting from the last track down keeps the numbers of the remaining ones valid.
  for (int n = GetTrackCount(root); n >= 1; --n) DeleteTrack(root, n);

  // Indexed by the file's track number, with 0 for a skipped track, so that the indices in the
  // part records still match.
  std::vector<int> trackOf(static_cast<size_t>(a), 0);
  for (int64_t i = 0; i < a; ++i) {
    const uint8_t* record = data + r.at;
    r.at += kSng4TrackRecord;
    if (record[564] == 0) trackOf[static_cast<size_t>(i)] = AddSngTrack(record + 21);
  }
  struct Part {
    int32_t seq;
    int64_t blockSize;
  };
  std::vector<Part> parts;
  for (int64_t i = 0; i < b; ++i) {
    const uint8_t* record = data + r.at;
    r.at += kSng4PartRecord;
    if (LeAt(record, 21) != 0xFFFF) continue;
    char name[22] = {};
    std::memcpy(name, record, 21);
    const int64_t start = Le32At(record, 53), end = Le32At(record, 57);
    const uint16_t index = LeAt(record, 65);
    // A part whose track was skipped, could not be made or does not exist goes to track 1.
    const int track = index < trackOf.size() && trackOf[index] > 0 ? trackOf[index] : 1;
    // A part that could not be made is listed with sequence -1: its events are read but not
    // stored, which keeps the later blocks in step.
    parts.push_back({AddSngPart(start, end - start, track, name), Le32At(record, 61)});
  }

  for (const Part& part : parts) {
    const int64_t blockStart = r.at;
    const int64_t blockEnd = blockStart + part.blockSize;
    bool stop = false;
    while (!stop) {
      if (r.at >= blockEnd || r.at >= size) {
        // The block ends without its end event: what follows is not its own.
        AlertBox(1, "[1][Warning:|Missing End event in song!][OK]");
        stop = true;
        break;
      }
      // Each event has its own time and its own status byte. The time is used as it stands, not
      // added to that of the event before.
      const uint32_t t = r.Be(3);
      const uint8_t status = r.Byte();
      const uint8_t type = status & 0xF0;
      bool ok = true;
      if (status == 0xFC) {
        break;
      } else if (type == kStatusNote) {
        const uint8_t key = r.Byte(), velocity = r.Byte();
        const uint32_t length = r.Be(2);
        ok = part.seq < 0 || AddSngEvent(status, t, key, velocity, length, part.seq);
      } else if (type == 0xA0 || type == 0xB0 || type == 0xE0) {
        const uint8_t d1 = r.Byte(), d2 = r.Byte();
        ok = part.seq < 0 || AddSngEvent(status, t, d1, d2, 0, part.seq);
      } else if (type == 0xC0 || type == 0xD0) {
        const uint8_t d1 = r.Byte();
        ok = part.seq < 0 || AddSngEvent(status, t, d1, 0, 0, part.seq);
      } else if (status == 0xF0) {
        std::vector<uint8_t> bytes;
        // The closing F7 is taken from the file but not kept; AddSngSysEx marks the end in the
        // last cell.
        for (uint8_t x = r.Byte(); x != 0xF7 && !r.over && r.at <= blockEnd; x = r.Byte()) bytes.push_back(x);
        ok = part.seq < 0 || AddSngSysEx(t, bytes.data(), static_cast<int>(bytes.size()), part.seq);
      } else {
        AlertBox(1, "[1][Warning:|Unknown event type in song!][OK]");
        stop = true;
        break;
      }
      // An event that cannot be stored ends the reading without a message here.
      if (!ok) {
        stop = true;
        break;
      }
      if (r.at > blockEnd || r.over) {
        AlertBox(1, "[1][Warning:|Missing End event in song!][OK]");
        stop = true;
      }
    }
    // The parts and events read so far stay in the song, and the function still returns 0.
    if (stop) break;
    // The next block starts at the declared end, even when the end event came earlier.
    r.at = blockEnd;
  }
  StructUnlock();
  return 0;
}
