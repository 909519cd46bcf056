/*
 * Reads a Standard MIDI File image into the current song. ReadMidiFile checks the header, takes
 * the structure lock and calls ReadMidiTrack chunk by chunk for format 1, or once for format 0,
 * whose sequence SplitImportedByChannel then divides by channel. ReadMidiTrack draws events from
 * the one global cursor and appends six-byte cells to a new sequence, while ReadMeta sends tempo,
 * signatures and markers to the song's lists as it meets them. Cells are written into space
 * reserved in advance, so Reserve has to come before PutCell.
 */
#include "kestrom/song/SmfImport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kestrom/audiofiles/FirstPrograms.h"
#include "kestrom/editors/Markers.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/score/Signatures.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/NoteProcessing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongImport.h"
#include "kestrom/song/Tempo.h"

namespace {

// ---- Cursor --------------------------------------------------------------------------

struct Cursor {
  // Both counters can fall below zero: MidiReadByte lowers chunkLeft even when the file has ended,
  // and SkipBytes lowers fileLeft by the full count. The loops therefore test for <= 0, not for
  // zero.
  const uint8_t* p = nullptr;
  int64_t fileLeft = 0;
  int64_t chunkLeft = 0;
};
Cursor gCursor;

// Per-file state.
bool gTempoMet = false;
// Holds the last tempo inserted for the file, so a tempo repeated by a later event or a later
// track is not inserted again.
int32_t gLastTempo = 0;
bool gTextsMade = false;
int32_t gLastTrackSeq = -1;  // the sequence the last track went to

std::vector<ImportedGlobal> gGlobals;
bool gTempoRecalc = false;

// Skips n bytes of the chunk without reading them one by one: never past
// the chunk, and the file pointer never past the file.
void SkipBytes(int64_t n) {
  if (n > gCursor.chunkLeft) n = std::max<int64_t>(gCursor.chunkLeft, 0);
  gCursor.chunkLeft -= n;
  const int64_t inFile = std::min(n, std::max<int64_t>(gCursor.fileLeft, 0));
  // With 10 bytes left in the file and 25 in the chunk, a skip of 25 moves p by 10 and leaves
  // fileLeft at -15; from then on MidiReadByte gives 0.
  gCursor.p += inFile;
  gCursor.fileLeft -= n;
}

// ---- Track writer --------------------------------------------------------------------

struct TrackState {
  int32_t seq = -1;
  int64_t write = 0;  // byte offset of the next cell from the first event
  int32_t freeCells = 0;
  // A track that begins with a data byte is read as a note message on the first channel, since
  // this start value counts as running status.
  uint8_t running = 0x90;
  uint8_t lastChannel = 0x90;
  // -1 means no channel yet, 0 to 15 one channel, 16 several channels, and 0x20 + n a channel
  // named by a channel prefix event, which later channel messages do not change.
  int detected = -1;
  int64_t tick = 0;
  uint32_t delta = 0;
  int32_t ctrlOffset = 0;
  int ctrlCount = 0;
  bool nameGiven = false;
  char instrumentName[32] = {};
  int32_t smpteOffset = 0;
  int32_t position = 0;
  int trackNumber = 0;
};

// The address is worked out anew from the sequence number at each use; TrackState keeps only a
// byte offset, so it stays valid when an insertion moves the cells.
uint8_t* SeqCells(const TrackState& t) { return ObjectEvents(GetSeq(t.seq)); }
uint8_t* WriteCell(const TrackState& t) { return SeqCells(t) + t.write; }

// Tops up the reserved cells when fewer than `low` are left: `first`
// cells, or `second` when those do not fit. False when neither fits.
bool Reserve(TrackState& t, int low, int first, int second) {
  if (t.freeCells >= low) return true;
  for (int n : {first, second}) {
    if (n <= 0) continue;
    const int16_t quiet = QuietWord();
    QuietWord() = 1;
    // The new cells go in at the write position, so the whole reserve lies directly behind the
    // written cells and ReadMidiTrack can remove what is left of it in one call.
    const int r = InsertCells(WriteCell(t), n);
    QuietWord() = quiet;
    if (r == 0) {
      t.freeCells += n;
      return true;
    }
  }
  return false;
}

// Does not check the reserve itself: the caller must have made sure that a free cell is there. The
// cell is cleared first, so callers set only the bytes they need.
uint8_t* PutCell(TrackState& t) {
  uint8_t* c = WriteCell(t);
  std::memset(c, 0, kCellSize);
  t.write += kCellSize;
  --t.freeCells;
  return c;
}

uint8_t* PreviousCell(const TrackState& t) { return t.write >= kCellSize ? WriteCell(t) - kCellSize : nullptr; }

void SetSeqName(const TrackState& t, const char* text, size_t limit) {
  uint8_t* seq = GetSeq(t.seq);
  std::memset(seq + SeqField::Name, 0, kSeqNameLength);
  // The copy ends at least one byte before the end of the cleared field, which keeps the
  // terminating zero.
  std::memcpy(seq + SeqField::Name, text, std::min({std::strlen(text), limit, size_t{kSeqNameLength - 1}}));
}

// Reads a meta event's bytes into a zero-filled buffer of `size` bytes.
void ReadMetaText(char* buffer, uint32_t length, int size) {
  std::memset(buffer, 0, static_cast<size_t>(size));
  MidiReadText(buffer, length, size);
}

// ---- Events --------------------------------------------------------------------------

// Writes a channel message whose first data byte has been read.
void WriteChannelMessage(TrackState& t, uint8_t status, uint8_t data1) {
  const uint8_t type = status & 0xF0;
  int32_t position = t.position;
  if (type == kStatusControl || type == kStatusProgram) {
    const uint8_t* prev = PreviousCell(t);
    // Bit 31 is clear in an event's head cell and set in its continuation cells, so the sign test
    // keeps the data of a longer event from passing for a controller.
    const bool afterController = prev && Get32(prev) >= 0 && (prev[0] & 0xF0) == kStatusControl;
    // Controllers on one tick are spread so that their order survives as positions. Three of them
    // in a row at position P land at P, P + 256 and P + 512; a program change straight after goes
    // to P + 768. The step is 256 because the low byte of the word holds the status.
    if (afterController && t.delta == 0 && t.ctrlCount > 0) {
      t.ctrlOffset += 256;
      position = std::min(position + t.ctrlOffset, kSmfLastPosition);
    }
    if (type == kStatusControl) ++t.ctrlCount;
  }
  uint8_t data2 = 0;
  // Program change and channel pressure carry a single data byte in the file; reading a second one
  // would swallow the next delta time.
  if (type != kStatusProgram && type != 0xD0) data2 = MidiReadByte();
  uint8_t* c = PutCell(t);
  Put32(c, static_cast<uint32_t>(position) | status);
  switch (type) {
    case kStatusProgram:
      c[4] = data1;
      c[5] = 0;
      break;
    case 0xD0:
      c[4] = data1;
      c[5] = data1;
      break;
    default:
      c[5] = data1;
      c[4] = data2;
      break;
  }
  // A note-on with velocity 0 is a note-off in MIDI, so it gets no length cell. A real note-on
  // gets one marked open, and PairNoteOffs runs once the track is read.
  if (type == kStatusNote && data2 != 0) {
    uint8_t* l = PutCell(t);
    Put32(l, kOpenNoteLengthCell);
  }
}

// The SysEx writer: bytes go to 6-byte cells behind the head cell.
struct SysExWriter {
  TrackState& t;
  int used = 6;  // bytes in the current cell (the head counts as full)
  bool complete = false;
  bool ok = true;

  uint8_t* Current() { return WriteCell(t) - kCellSize; }
  void Add(uint8_t b) {
    if (b == 0xF7) {
      complete = true;
      return;
    }
    // The head counts as full from the start, so the first byte fed here opens a continuation
    // cell.
    if (used == 6) {
      if (!Reserve(t, 60, 500, 0)) {
        ok = false;
        return;
      }
      uint8_t* c = PutCell(t);
      c[3] = 0x80;
      used = 0;
    }
    uint8_t* c = Current();
    // Byte 3 keeps bit 7 set as the continuation mark; the seven bits of the data byte fit below
    // it.
    c[used] = used == 3 ? static_cast<uint8_t>(b | 0x80) : b;
    ++used;
  }
  // Feeds n bytes of the file.
  void Feed(uint32_t n) {
    for (uint32_t i = 0; i < n && ok; ++i) {
      Add(MidiReadByte());
      if (gCursor.chunkLeft <= 0 || gCursor.fileLeft <= 0) {
        // What is left of the declared length lies past the chunk or file.
        SkipBytes(static_cast<int64_t>(n) - i - 1);
        return;
      }
    }
  }
  // Closes the last cell: its count when not full, and the end mark when
  // the message is complete.
  void Finish(bool endMark) {
    uint8_t* c = Current();
    // For the bytes 10 20 30 40 F7 (hex) the head takes 10 and 20, and the next cell takes 30 and
    // 40. That cell ends with 0x82 in byte 5 for two used bytes and 0x80 in byte 4 as the end
    // mark.
    if (used < 6) c[5] = static_cast<uint8_t>(used | 0x80);
    if (endMark) c[4] |= 0x80;
  }
};

// Reads a SysEx after its status; returns -6 when memory ran out, else 0,
// and a next status byte in *pending (0: none).
int ReadSysEx(TrackState& t, uint8_t* pending) {
  *pending = 0;
  const uint32_t n = MidiReadVarLen();
  uint8_t* head = PutCell(t);
  Put32(head, static_cast<uint32_t>(t.position) | kStatusSysEx);
  if (n == 0) return 0;
  head = WriteCell(t) - kCellSize;
  // The first two data bytes live in the head itself, the first in byte 5 and the second in byte
  // 4. SysExWriter takes over from the third.
  head[5] = MidiReadByte();
  if (n == 1) return 0;
  head = WriteCell(t) - kCellSize;
  head[4] = MidiReadByte();
  if (n == 2) return 0;
  SysExWriter w{t};
  w.Feed(n - 2);
  for (;;) {
    if (!w.ok) return kSmfNoMemory;
    if (w.complete) {
      // An F7 that found the cell full leaves the end mark in that cell.
      w.Finish(true);
      return 0;
    }
    if (gCursor.chunkLeft <= 0 || gCursor.fileLeft <= 0) {
      w.Finish(false);
      return 0;
    }
    // A message without its F7 may go on in a later packet, which has its own delta time. That
    // time must be added to the track's clock here, whether or not a packet follows.
    const uint32_t delta = MidiReadVarLen();
    t.tick += delta;
    t.delta = delta;
    if (delta) t.ctrlOffset = 0;
    t.position = MidiTickPosition(t.tick, 0);
    const uint8_t b = MidiReadByte();
    if (b != 0xF7) {
      // Some other event comes next. The message is closed without an end mark, and the byte goes
      // back to ReadMidiTrack, which must not read another delta time for it.
      w.Finish(false);
      *pending = b;
      return 0;
    }
    w.Feed(MidiReadVarLen());
  }
}

int TextEvent(TrackState& t, const char* packed, int count, bool lyric) {
  // Four header cells plus the text at six bytes a cell, rounded up: 8 bytes need 4 + 13 / 6 = 6
  // cells. The longest text ReadMeta passes, 254 characters packed to 508 bytes, needs 89, so a
  // top-up of 500 covers it along with the margin of 60.
  const int cells = 4 + (count + 5) / 6;
  if (!Reserve(t, cells + 60, 500, 0)) return kSmfNoMemory;
  uint8_t header[24] = {};
  Put32(header, static_cast<uint32_t>(t.position) | kStatusMeta);
  header[5] = lyric ? 0x3D : 0x3C;
  Put32(header + 6, 0x80000000u);
  Put16(header + 10, static_cast<uint16_t>(lyric ? -100 : 72));
  header[15] = lyric ? 0x81 : 0x80;
  Put32(header + 18, 0x80000000u);
  for (int i = 0; i < 4; ++i) std::memcpy(PutCell(t), header + 6 * i, kCellSize);
  // Text bytes fill a cell in the order 3, 2, 1, 0, 5, 4. Byte 4 comes last, so in a cell that is
  // not full it is free for the count.
  static constexpr int kOrder[6] = {3, 2, 1, 0, 5, 4};
  for (int i = 0; i < count; i += 6) {
    uint8_t* c = PutCell(t);
    const int k = std::min(6, count - i);
    for (int j = 0; j < k; ++j) c[kOrder[j]] = static_cast<uint8_t>(packed[i + j]);
    // PackScoreText yields 7-bit values only, so bit 7 of byte 3 can carry the continuation mark
    // without harming the text.
    c[3] |= 0x80;
    if (k < 6) c[4] = static_cast<uint8_t>(k | 0x80);
  }
  gTextsMade = true;
  return 0;
}

int ReadMeta(TrackState& t, uint8_t type) {
  const uint32_t length = MidiReadVarLen();
  switch (type) {
    case 1:
    case 2:
    case 5:
    case 7: {
      char text[256];
      ReadMetaText(text, length, 255);
      char packed[600];
      const int count = PackScoreText(text, packed, sizeof packed);
      if (count > 0) {
        if (int r = TextEvent(t, packed, count, type == 5); r != 0) return r;
      }
      // Text names the sequence only while nothing else has; a track name event (type 3) replaces
      // the name whenever it comes.
      if (!t.nameGiven && text[0]) {
        SetSeqName(t, text, 31);
        t.nameGiven = true;
      }
      return 0;
    }
    case 3: {
      char text[32];
      ReadMetaText(text, length, 32);
      SetSeqName(t, text, 31);
      t.nameGiven = true;
      return 0;
    }
    case 4: {
      char text[32];
      ReadMetaText(text, length, 31);
      std::memcpy(t.instrumentName, text, sizeof t.instrumentName - 1);
      return 0;
    }
    case 6: {
      char text[513];
      ReadMetaText(text, length, 512);
      InsertMarker(t.position, -1, text);
      return 0;
    }
    case 0x20: {
      if (length == 0) return 0;
      const uint8_t n = MidiReadByte();
      SkipBytes(length - 1);
      // The value lies above 16, so the channel detection in ReadMidiTrack leaves it alone and the
      // prefix wins over the channels of the messages.
      if (n <= 15) t.detected = 0x20 + n;
      return 0;
    }
    case 0x2F:
      // Ending the chunk here makes the loop in ReadMidiTrack stop, and the cursor stands at the
      // next chunk even if bytes follow the end-of-track event.
      SkipBytes(gCursor.chunkLeft);
      return 0;
    case 0x51: {
      if (length < 3) break;
      uint32_t us = static_cast<uint32_t>(MidiReadByte()) << 16;
      us |= static_cast<uint32_t>(MidiReadByte()) << 8;
      us |= MidiReadByte();
      SkipBytes(length - 3);
      if (us == 0) return 0;
      const int32_t value = MidiTempoValue(us);
      // The first tempo of the file, in whichever track it stands, clears the song's existing
      // tempo list; later ones add to the new list.
      if (!gTempoMet) {
        gTempoMet = true;
        seqdelete(kTempoTable, 0);
        gLastTempo = 0;
        gTempoRecalc = true;
      }
      if (value != gLastTempo) {
        InsertTempoChange(0, t.position, t.smpteOffset, value, 2, false);
        gLastTempo = value;
      }
      return 0;
    }
    case 0x54: {
      if (length != 5) break;
      uint8_t tc[5];
      for (uint8_t& b : tc) b = MidiReadByte();
      // The top bits give the frame rate, the low five the hours. With a first byte of 0x61 the
      // rate is 3 and becomes code 5, and the hour is 1, so time[0] becomes 0xA1.
      int code = tc[0] >> 5;
      if (code == 2) code = 4;
      else if (code == 3) code = 5;
      uint8_t* song = CurrentSong();
      song[SongField::TimeCodeFormat] = static_cast<uint8_t>(code);
      const uint8_t time[4] = {static_cast<uint8_t>((tc[0] & 0x1F) | (code << 5)), tc[1], tc[2], tc[3]};
      t.smpteOffset = TimeCodeToSubframes(time, song) + tc[4];
      return 0;
    }
    case 0x58: {
      if (length != 4 && length != 2) break;
      const uint8_t numerator = MidiReadByte();
      const uint8_t exponent = MidiReadByte();
      SkipBytes(length - 2);
      InsertTimeSignature(0, t.position, numerator, exponent, 0, 0, false);
      return 0;
    }
    case 0x59: {
      if (length != 2) break;
      const int8_t sf = static_cast<int8_t>(MidiReadByte());
      const uint8_t minor = MidiReadByte();
      // The key code is the number of sharps (flats negative) plus 7, with 16 added for minor: D
      // major gives 2 + 7 = 9, A minor 0 + 7 + 16 = 23.
      InsertKeySignature(0, t.position, ((sf + 7) & 0xFF) | (minor ? 16 : 0), false);
      return 0;
    }
    default:
      break;
  }
  // Events that are unknown or have an unexpected length arrive here with none of their data read,
  // so the full length is skipped.
  SkipBytes(length);
  return 0;
}

// Skips data bytes up to the next status byte; that byte, or 0 when the
// chunk ended first.
uint8_t SkipToStatus(uint8_t b) {
  while (b < 0x80) {
    if (gCursor.chunkLeft <= 0 || gCursor.fileLeft <= 0) return 0;
    b = MidiReadByte();
  }
  return b;
}

int32_t RootFolder() {
  uint8_t* song = CurrentSong();
  return song ? Get32(song + SongField::RootFolder) : kRootFolder;
}

void SetTrackInstrument(int32_t folder, int track, int32_t instrument) {
  if (uint8_t* e = GetTrackEntry(folder, track)) Put16(e + 6, static_cast<uint16_t>(instrument));
}

// The division of the file being read.
int gDivision = 96;

}  // namespace

// ---- Public helpers ------------------------------------------------------------------

std::vector<ImportedGlobal>& ImportedGlobals() { return gGlobals; }
bool& TempoRecalcRequest() { return gTempoRecalc; }
int64_t& MidiChunkBytesLeft() { return gCursor.chunkLeft; }
int64_t MidiFileBytesLeft() { return gCursor.fileLeft; }

void MidiSetCursor(const uint8_t* data, int64_t length) {
  gCursor.p = data;
  gCursor.fileLeft = data ? length : 0;
  gCursor.chunkLeft = 0;
}

uint8_t MidiReadByte() {
  // The chunk count drops even when the file is exhausted; loops that wait for the chunk to end
  // thus finish on a truncated file too.
  --gCursor.chunkLeft;
  if (gCursor.fileLeft <= 0) return 0;
  --gCursor.fileLeft;
  return *gCursor.p++;
}

uint16_t MidiReadWord() {
  const uint16_t hi = MidiReadByte();
  return static_cast<uint16_t>(hi << 8 | MidiReadByte());
}

uint32_t MidiReadLong() {
  const uint32_t hi = MidiReadWord();
  return hi << 16 | MidiReadWord();
}

uint8_t MidiPeekByte() { return gCursor.fileLeft < 2 ? 0 : *gCursor.p; }

uint32_t MidiReadVarLen() {
  uint32_t v = 0;
  // At most four bytes are taken, so the result stays within 28 bits. 81 48 (hex) gives 1 * 128 +
  // 72 = 200.
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = MidiReadByte();
    v = v << 7 | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  return v;
}

void MidiReadText(char* buffer, uint32_t length, int size) {
  const uint32_t keep = std::min<uint32_t>(length, size > 0 ? static_cast<uint32_t>(size - 1) : 0);
  for (uint32_t i = 0; i < keep; ++i) buffer[i] = static_cast<char>(MidiReadByte());
  // The byte at size - 1 is not written here; the clearing in ReadMetaText supplies the terminator
  // for a text that fills the buffer.
  for (int i = static_cast<int>(keep); i < size - 1; ++i) buffer[i] = 0;
  SkipBytes(static_cast<int64_t>(length) - keep);
}

int32_t MidiTickPosition(int64_t tick, int division) {
  if (division <= 0) division = gDivision;
  int64_t v = tick * 960 / division + 38400;
  // The limit is applied before the shift, so the result fits 32 bits. At division 480, tick 480
  // gives 960 + 38400 = 39360, or 0x99C000 once shifted, with the low byte left free for a status.
  if (v > (kSmfLastPosition >> 8)) v = kSmfLastPosition >> 8;
  return static_cast<int32_t>(v << 8);
}

int32_t MidiTempoValue(uint32_t microseconds) {
  if (microseconds == 0) return 0;
  int64_t v = 600000000000LL / microseconds;
  // Whole microseconds make round tempos miss by one: 140 BPM is stored as 428571, which divides
  // to 1400001 and is set back to 1400000.
  if (v % 100 == 1) --v;
  else if (v % 100 == 99) ++v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, kSmfMinTempo, kSmfMaxTempo));
}

int PackScoreText(const char* text, char* buffer, int size) {
  int n = 0;
  auto put = [&](int c) {
    if (n < size - 1) buffer[n++] = static_cast<char>(c);
  };
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s && n < size - 1; ++s) {
    const unsigned c = *s;
    // High bytes become a prefix of 1 or 2 and a 7-bit value: 0x84 gives 01 44, 0xE4 gives 02 64
    // (hex). Literal bytes 1 and 2 get a prefix as well, so they cannot pass for one. A pair that
    // does not fit whole ends the text.
    if (c >= 0x80 && c <= 0xBF) {
      if (n + 2 > size - 1) break;
      put(1);
      put(c - 0x40);
    } else if (c >= 0xC0) {
      if (n + 2 > size - 1) break;
      put(2);
      put(c - 0x80);
    } else if (c == 1 || c == 2) {
      if (n + 2 > size - 1) break;
      put(1);
      put(c);
    } else {
      put(c);
    }
  }
  if (size > 0) buffer[n] = 0;
  return n;
}

bool InstrumentNameTaken(int32_t object, const char* name) {
  for (int32_t n = 64; n <= 128; n += 4) {
    if (n == object) continue;
    uint8_t* env = GetEnvObject(n);
    if (!env || env == NullObject(CurrentSong())) continue;
    if (std::strncmp(reinterpret_cast<const char*>(env + EnvField::Name), name, 31) == 0) return true;
  }
  return false;
}

// ---- Track ---------------------------------------------------------------------------

int ReadMidiTrack(int division, int track) {
  gDivision = division > 0 ? division : 96;
  const uint32_t tag = MidiReadLong();
  const uint32_t length = MidiReadLong();
  if (tag != 0x4D54726Bu || length == 0) return kSmfDataConflict;
  gCursor.chunkLeft = length;

  const int32_t root = RootFolder();
  while (GetTrackCount(root) < track)
    if (InsertTrack(root, -1, 128) < 0) return kSmfNoMemory;
  SetTrackInstrument(root, track, 128);

  TrackState t;
  t.trackNumber = track;
  uint8_t* entry = NewSeqSlot();
  uint8_t* song = CurrentSong();
  if (!entry) return kSmfNoMemory;
  // A sequence number is the byte offset of its slot in the sequence table.
  t.seq = static_cast<int32_t>(entry - TableStart(song, kSeqTable));
  gLastTrackSeq = t.seq;

  uint8_t pending = 0;
  int result = 0;
  while (gCursor.chunkLeft > 0 && (gCursor.fileLeft > 0 || pending)) {
    // Topping up before each event covers the few cells that a channel message or a SysEx head
    // takes; longer SysEx data and texts reserve more for themselves.
    if (!Reserve(t, 60, 1000, 500)) {
      result = kSmfNoMemory;
      break;
    }
    uint8_t b;
    if (pending) {
      // The delta time before a pending status has already been added to the clock, so the
      // position stands and only the status is taken over.
      b = pending;
      pending = 0;
    } else {
      t.delta = MidiReadVarLen();
      if (t.delta) t.ctrlOffset = 0;
      t.tick += t.delta;
      t.position = MidiTickPosition(t.tick, division);
      b = MidiReadByte();
    }
    uint8_t status;
    uint8_t data1 = 0;
    bool haveData = false;
    if (b >= 0x80) {
      status = b;
      // SysEx and meta statuses are remembered too. That is how a data byte straight after one of
      // them is noticed; lastChannel keeps the channel status to fall back on.
      t.running = b;
      if (b < 0xF0) t.lastChannel = b;
    } else if (t.running >= 0x80 && t.running < 0xF0) {
      status = t.running;
      data1 = b;
      haveData = true;
    } else if (t.running == 0xF0 && MidiPeekByte() >= 0x80) {
      pending = SkipToStatus(b);
      continue;
    } else {
      const int answer = AlertBox(1, ImportAlert("[3][Running status behind Meta|event detected! Import as|Meta "
                                                 "events or as MIDI|channel events?][Skip|Meta|MIDI]")
                                         .c_str());
      if (answer == 3) {
        // Restoring the channel status means the data bytes that follow do not raise the question
        // again.
        t.running = t.lastChannel;
        status = t.running;
        data1 = b;
        haveData = true;
      } else if (answer == 2) {
        if (t.running == 0xFF) {
          // The data byte is taken as the type of a meta event. The running status stays 0xFF, so
          // the next such byte asks once more.
          if ((result = ReadMeta(t, b)) != 0) break;
        }
        continue;
      } else {
        pending = SkipToStatus(b);
        continue;
      }
    }

    if (status < 0xF0) {
      if (!haveData) {
        data1 = MidiReadByte();
        if (data1 >= 0x80) {
          char text[96];
          std::snprintf(text, sizeof text, "[1][Data conflict while|reading Track %d.][Continue]", track);
          AlertBox(1, ImportAlert(text).c_str());
          // The rest of the track is dropped, but result stays 0: the events read so far are kept
          // and the cursor is at the next chunk.
          SkipBytes(gCursor.chunkLeft);
          break;
        }
        const int channel = status & 0x0F;
        // Messages on channels 0 and then 3 turn the value from 0 into 16.
        if (t.detected < 0)
          t.detected = channel;
        else if (t.detected < 16 && t.detected != channel)
          t.detected = 16;
      }
      WriteChannelMessage(t, status, data1);
    } else if (status == 0xF0) {
      if ((result = ReadSysEx(t, &pending)) != 0) break;
    } else if (status == 0xF7) {
      SkipBytes(MidiReadVarLen());
    } else if (status == 0xFF) {
      if ((result = ReadMeta(t, MidiReadByte())) != 0) break;
    }
  }
  // The unused reserve goes.
  if (t.freeCells > 0) {
    RemoveCells(WriteCell(t), t.freeCells);
    t.freeCells = 0;
  }
  if (result == kSmfNoMemory) return result;
  PairNoteOffs(t.seq, kEndCell);
  CompactEvents(kSeqTable, t.seq, false);

  // A track that held only tempo, signatures or names leaves no event behind. Its sequence is
  // deleted, and ReadMidiFile gives the same track number to the next chunk.
  if (!FirstHead(SeqCells(t))) {
    DeleteSeq(t.seq);
    return kSmfTrackDropped;
  }
  int c = t.detected;
  // Removes the flag of a channel prefix: 0x29 becomes 9, which selects instrument 64 + 4 * 9 =
  // 100. No channel or several give 16, thus instrument 128.
  if (c >= 0x20) c &= 0x1F;
  if (c < 0 || c >= 16) c = 16;
  const int32_t instrument = 64 + 4 * c;
  SetTrackInstrument(root, track, instrument);
  if (t.instrumentName[0] && t.instrumentName[0] != '@' && !InstrumentNameTaken(instrument, t.instrumentName)) {
    uint8_t* env = GetEnvObject(instrument);
    if (env && env != NullObject(CurrentSong()) && env[EnvField::Name] != '@') {
      std::memset(env + EnvField::Name, 0, 32);
      std::memcpy(env + EnvField::Name, t.instrumentName, std::min<size_t>(std::strlen(t.instrumentName), 31));
    }
  }
  CreateLaunchForSeq(root, t.seq, track, -1, 0, false, 0);
  DeselectSeq(t.seq, false);
  // The sequence is complete and launched even then; the result only tells ReadMidiFile to read no
  // further tracks.
  return t.seq > 0x7F00 ? kSmfTooManySequences : 0;
}

// ---- Format 0 split ------------------------------------------------------------------

namespace {

// Moves the channel events of a format 0 sequence into one sequence per
// channel, launched on the track whose instrument plays that channel (the
// default tracks: instrument 64 + 4 * channel). What is not a channel event
// stays where it was; the sequence goes when nothing stays.
void SplitImportedByChannel(int32_t root, int32_t seq, int fallbackFirstTrack) {
  uint8_t* launch = FindLaunchOfSeq(ObjectEvents(GetSeq(root)), seq);
  if (!launch) return;
  const int32_t launchAt = Get32(launch) & ~0xFF;
  const int32_t shift = launchAt - Get32(CurrentSong() + SongField::FolderOrigin);
  bool used[16] = {};
  bool others = false;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) {
    if (e[0] >= 0x80 && e[0] < 0xF0)
      used[e[0] & 0x0F] = true;
    else
      others = true;
  }
  for (int c = 0; c < 16; ++c) {
    if (!used[c]) continue;
    int track = TrackEntryOp(root, 2, 64 + 4 * c, 0);
    if (track <= 0) track = fallbackFirstTrack + c;
    // Count the cells of the channel.
    int32_t cells = 0;
    // The count must use the same test as the copy loop below, because that loop writes into
    // exactly this many inserted cells.
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e))
      if (e[0] >= 0x80 && e[0] < 0xF0 && (e[0] & 0x0F) == c) cells += GetEventCellCount(e);
    uint8_t* entry = NewSeqSlot();
    if (!entry) return;
    const int32_t part = static_cast<int32_t>(entry - TableStart(CurrentSong(), kSeqTable));
    if (InsertCells(ObjectEvents(GetSeq(part)), cells) != 0) {
      DeleteSeq(part);
      return;
    }
    std::memcpy(GetSeq(part) + SeqField::Name, GetSeq(seq) + SeqField::Name, kSeqNameLength);
    uint8_t* w = ObjectEvents(GetSeq(part));
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) {
      if (!(e[0] >= 0x80 && e[0] < 0xF0 && (e[0] & 0x0F) == c)) continue;
      const int n = GetEventCellCount(e);
      std::memcpy(w, e, static_cast<size_t>(n) * kCellSize);
      Put32(w, static_cast<uint32_t>(std::clamp<int64_t>(int64_t{Get32(w) & ~0xFF} + shift, 0, kSmfLastPosition)) |
                   e[0]);
      // Byte 5 holds 7-bit data in a channel event, so clearing bit 7 does not change the value.
      w[5] &= 0x7F;
      e[0] = 0;  // deleted
      w += static_cast<size_t>(n) * kCellSize;
    }
    CreateLaunchForSeq(root, part, track, -1, 0, false, 0);
    if (uint8_t* l = FindLaunchOfSeq(ObjectEvents(GetSeq(root)), part)) l[5] &= 0x7F;
  }
  CompactEvents(kSeqTable, seq, false);
  if (!others) {
    if (uint8_t* l = FindLaunchOfSeq(ObjectEvents(GetSeq(root)), seq)) DeleteEventCells(l, seq);
  }
}

}  // namespace

int ReadMidiFile(const uint8_t* data, int64_t length) {
  MidiSetCursor(data, length);
  gCursor.chunkLeft = length;
  if (MidiReadLong() != 0x4D546864u) return kSmfNotMidi;
  gTempoMet = false;
  gLastTempo = 0;
  gTextsMade = false;

  const uint32_t headerLength = MidiReadLong();
  const int format = MidiReadWord();
  // The count is unsigned: a header claiming 65535 tracks reads the first
  // 2000 of those there are, it does not count as none.
  int tracks = MidiReadWord();
  if (tracks > kSmfTrackLimit) {
    AlertBox(1, ImportAlert("[1][Warning!|This MIDI File contains more than 2000 tracks. Only the first 2000 tracks "
                            "will be read.][OK]")
                    .c_str());
    tracks = kSmfTrackLimit;
  }
  const uint16_t division = MidiReadWord();
  if (headerLength < 6) return kSmfDataConflict;
  // The header may be longer than the six bytes known here; the surplus is skipped so that the
  // cursor meets the first track chunk.
  gCursor.chunkLeft = headerLength - 6;
  SkipBytes(headerLength - 6);
  // A division of 0 is a damaged header, not a time code.
  if (division == 0) return kSmfDataConflict;
  if (division & 0x8000) return kSmfTimeCode;
  if (tracks <= 0) return kSmfNoTracks;
  if (format != 0 && format != 1) return kSmfBadFormat;
  gDivision = division;

  StructLock();
  // The signatures go to the song's main list.
  if (!SignatureList(0)) ResetSignatureList();
  const int32_t root = RootFolder();
  const EnvironmentTrackSetup& setup = EnvTrackSetup();
  const int first = setup.count >= 0 ? setup.count + 2 : 1;  // the first of the 16 channel tracks
  int counted = 0;
  int result = 0;
  if (format == 1) {
    int track = first;
    for (int i = 0; i < tracks; ++i) {
      const int r = ReadMidiTrack(division, track);
      // A dropped chunk uses up one of the file's tracks but no track number, so the song's tracks
      // follow each other without gaps.
      if (r == kSmfTrackDropped) continue;
      if (r == 0 || r == kSmfTooManySequences) {
        ++counted;
        ++track;
        if (r == 0) continue;
      }
      result = r;
      break;
    }
  } else {
    // SplitImportedByChannel returns nothing; its failure is seen only through this word, which
    // must be cleared beforehand.
    FailedOperationWord() = 0;
    // The mixed sequence goes behind the 16 channel tracks, on track 17 when first is 1.
    result = ReadMidiTrack(division, first + 16);
    if (result == 0) {
      SelectAllSeq(root);
      SplitImportedByChannel(root, gLastTrackSeq, first);
      if (FailedOperationWord()) {
        result = kSmfNoMemory;
      } else {
        DeselectSeq(root, false);
        counted = 1;
      }
    }
  }
  // The tracks' instruments take their sequences' first programs.
  if (result != kSmfNoMemory) TakeFirstPrograms(root, 1);
  if (result == kSmfNoMemory) {
    StructUnlock();
    return result;
  }
  if (counted == 0) {
    if (result != kSmfDataConflict && result != kSmfTrackDropped) result = kSmfNoTracks;
  } else if (result == kSmfDataConflict) {
    // Tracks read before the damaged one are kept: the user is told how many, and the import then
    // counts as a success.
    char text[128];
    std::snprintf(text, sizeof text, "[1][Data conflict in MIDI File.|Only %d of %d tracks accepted][Ok]", counted,
                  tracks);
    AlertBox(1, ImportAlert(text).c_str());
    result = 0;
  }
  if (result >= 0 || result == kSmfTooManySequences) {
    SetSeqLength(root, 0xF0000);
    FitSeqLengthEx(root, 0, false);
    updates::PostUpdateObj(129, nullptr, root);
  }
  StructUnlock();
  return result;
}
