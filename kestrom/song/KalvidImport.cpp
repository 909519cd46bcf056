/*
 * Converts a Kalvid song image into the current song. ImportKalvidSong fills the shared state gKd,
 * sets up the port objects, and then runs the tempo, signature and arrange passes over the image.
 * Arrange entries become folders in the root, and the tracks of an entry's pattern become
 * sequences inside that folder. Record readers pass byte offsets into the image, with -1 for a
 * missing block, which the list loops see as an empty list. Running out of song memory is passed
 * on through FailedOperationWord, which the passes test between steps.
 */
#include "kestrom/song/KalvidImport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/score/ScoreServices.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/ByteOrder.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/NoteProcessing.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SmfImport.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"

namespace {

// The answer is kept across tracks and patterns so the question appears once. ImportKalvidSong
// does not clear it, so it also holds for a following file until ResetKalvidImport is called.
enum MutedAnswer { kNotAsked, kSkipMuted, kImportMuted };

struct KalvidState {
  std::vector<uint8_t> image;  // the file with its header fields converted
  bool timeBase = false;
  bool tracks32 = false;
  int mutedAnswer = kNotAsked;
  uint32_t muteMask = 0;
  int transpose = 0;
  // Indexed by the file's port code. Each entry is the object of that port's first channel; the
  // other channels follow in steps of 4.
  int32_t portObjects[6] = {64, 64, 64, 64, 64, 64};
};

KalvidState gKd;

// The step where both time bases meet: 7680 * 1280 and 7680 * 640 + 0x4B0000 are both 0x960000.
constexpr int32_t kFirstBarStep = 7680;
constexpr int32_t kReserveLow = 20;
constexpr int32_t kReserveStep = 800;
// The instrument of tracks whose port or channel has no group object.
constexpr int32_t kFallbackInstrument = 16;

int64_t ImageSize() { return static_cast<int64_t>(gKd.image.size()); }
// Signed 64-bit arithmetic lets the -1 of a missing block fail here like any other bad offset.
bool InImage(int64_t at, int64_t n) { return at >= 0 && n >= 0 && at + n <= ImageSize(); }
uint16_t BeWord(int64_t at) { return static_cast<uint16_t>(KalvidByte(at) << 8 | KalvidByte(at + 1)); }
bool Failed() { return FailedOperationWord() != 0; }

int32_t SongLong(int field) { return Get32(CurrentSong() + field); }

// The first record of a list at or after `record` that is not a
// continuation record.
int64_t SkipContinuations(int64_t record) {
  while (InImage(record, kKalvidRecord) && (KalvidByte(record) & 0x80)) record += kKalvidRecord;
  // The result may lie past the image when continuations run to its end; KalvidEndRecord takes
  // that as the end of the list.
  return record;
}

int64_t FirstRecord(int block) {
  const int64_t r = KalvidRecords(block);
  return r < 0 ? -1 : SkipContinuations(r);
}

void CopyName8(const uint8_t* from, char out[9]) {
  std::memcpy(out, from, 8);
  out[8] = 0;
}

// "nnn" right-aligned in 3 characters padded with 0xA0.
void NumToText(char* out, int number) {
  // Writes no terminator, so the caller supplies a zeroed buffer. 7 becomes two pad characters and
  // "7"; a longer number keeps its last three digits.
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", number);
  const size_t n = std::strlen(digits);
  for (size_t i = 0; i < 3; ++i) out[i] = i + n < 3 ? static_cast<char>(0xA0) : digits[i + n - 3];
}

// ---- Track writer --------------------------------------------------------------------

struct CellWriter {
  // The sequence is held by number and the write point by offset, so nothing kept here depends on
  // the object staying in place while cells are inserted.
  int32_t seq;
  int64_t write = 0;  // byte offset of the next cell from the first event
  // Cells already inserted at the write point but not yet filled. They lie inside the event list
  // until Finish removes them.
  int32_t freeCells = 0;
  int32_t last = 0;
  bool unsorted = false;

  uint8_t* Cell() { return ObjectEvents(GetSeq(seq)) + write; }
  // Grows in blocks of 800 cells, so most calls only compare: with 19 left and low 20 the stock
  // becomes 819. A failure also sets the global failure word.
  bool Reserve(int32_t low) {
    if (freeCells >= low) return true;
    if (InsertCells(Cell(), kReserveStep) != 0) {
      FailedOperationWord() = 1;
      return false;
    }
    freeCells += kReserveStep;
    return true;
  }
  // The pointer holds only until the next Put or Reserve, since either may insert cells.
  uint8_t* Put() {
    if (!Reserve(1)) return nullptr;
    uint8_t* c = Cell();
    std::memset(c, 0, kCellSize);
    write += kCellSize;
    --freeCells;
    return c;
  }
  // The low byte of position must be zero, because the status is merged into it. A step backwards
  // in time is only noted here; ImportKalvidTrack sorts once at the end.
  uint8_t* Head(int32_t position, uint8_t status) {
    uint8_t* c = Put();
    if (!c) return nullptr;
    if (position < last) unsorted = true;
    last = position;
    Put32(c, static_cast<uint32_t>(position | status));
    c[0] = status;
    return c;
  }
  // Needed after a broken-off write too, or the unused reserve would remain in the sequence.
  void Finish() {
    if (freeCells > 0) RemoveCells(Cell(), freeCells);
    freeCells = 0;
  }
};

// Writes the SysEx that starts at `record`; false when the block is full.
bool WriteSysEx(CellWriter& w, int64_t record, int32_t position) {
  uint8_t* head = w.Head(position, kStatusSysEx);
  if (!head) return false;
  head[5] = KalvidByte(record) & 0x7F;
  head[4] = static_cast<uint8_t>(KalvidByte(record + 4) / 2);
  // An offset, not a pointer, because the Put calls below may insert cells.
  int64_t last = w.write - kCellSize;
  for (int64_t r = record + kKalvidRecord; InImage(r, kKalvidRecord) && (KalvidByte(r) & 0x80); r += kKalvidRecord) {
    uint8_t* c = w.Put();
    if (!c) return false;
    c[0] = KalvidByte(r);
    for (int i = 1; i < 6; ++i) c[i] = KalvidByte(r + i) & 0x7F;
    c[3] |= 0x80;
    // The top bits of bytes 1, 4 and 5 form a binary count, worth 4, 2 and 1. Bits in bytes 1 and
    // 5 give 5, stored as 0x85 in place of the last data byte; 6 and 7 leave that byte as data.
    const int count = ((KalvidByte(r + 1) & 0x80) ? 4 : 0) + ((KalvidByte(r + 4) & 0x80) ? 2 : 0) +
                      ((KalvidByte(r + 5) & 0x80) ? 1 : 0);
    if (count < 6) c[5] = static_cast<uint8_t>(count | 0x80);
    last = w.write - kCellSize;
  }
  // The end mark goes on the last cell, known only after the loop. Without continuations that is
  // the head itself.
  ObjectEvents(GetSeq(w.seq))[last + 4] |= 0x80;
  return true;
}

// One record of a pattern track; false when the block is full.
bool WriteRecord(CellWriter& w, int64_t record, int32_t offset) {
  // Summed in 64 bits so that a large offset cannot wrap before the range checks. Events that land
  // before bar 1 are dropped; late ones are held at the last position.
  const int64_t p = static_cast<int64_t>(KalvidPosition(KalvidRecordStep(record))) + offset;
  if (p < kBar1) return true;
  const int32_t position = static_cast<int32_t>(std::min<int64_t>(p, kSmfLastPosition)) & ~0xFF;
  const uint8_t kind = KalvidByte(record + 1) & 0xF0;
  const uint8_t channel = KalvidByte(record + 5) & 0x0F;
  const uint8_t first = KalvidByte(record), second = KalvidByte(record + 4);
  if (kind < 0x80) return true;  // notation records belong to the score
  if (kind == kStatusSysEx) return WriteSysEx(w, record, position);
  const uint8_t status = static_cast<uint8_t>(kind | channel);
  // The file's second byte is twice the value: 200 gives velocity 100. Bytes 0 and 1 both halve to
  // 0, so such a note falls through to the single-cell case below, and PairNoteOffs runs over the
  // list later.
  if (kind == kStatusNote && second / 2 > 0) {
    if (first == 0 || first == 127) return true;  // notation records
    uint8_t* note = w.Head(position, status);
    uint8_t* length = note ? w.Put() : nullptr;
    if (!length) return false;
    // The head is found again from the length cell, since the second Put may have inserted cells
    // and made the first pointer stale.
    note = length - kCellSize;
    note[5] = first & 0x7F;
    note[4] = static_cast<uint8_t>(second / 2);
    Put32(length, 0xFFFF1081u);
    return true;
  }
  uint8_t* c = w.Head(position, status);
  if (!c) return false;
  // Kinds with one data byte keep it in the value cell, and unlike the second byte of other kinds
  // it is not halved.
  if (kind == kStatusProgram || kind == 0xD0) {
    c[5] = 0;
    c[4] = first & 0x7F;
  } else {
    c[5] = first & 0x7F;
    c[4] = static_cast<uint8_t>(second / 2);
  }
  return true;
}

uint8_t* LaunchOf(int32_t folder, int32_t sequence) { return FindLaunchEvent(ObjectEvents(GetSeq(folder)), sequence); }

// Names with these beginnings, the last being all blanks, leave the instrument's present name
// untouched.
bool IgnoredChannelName(const char* name) {
  return std::strncmp(name, "* Vorbel", 8) == 0 || std::strncmp(name, "*DAXE.", 6) == 0 ||
         std::strncmp(name, "        ", 8) == 0;
}

}  // namespace

bool IsKalvidFile(const uint8_t* data, int64_t size) { return data && size >= 2 && data[0] == 0x3B && data[1] == 0x9E; }

void ResetKalvidImport() { gKd.mutedAnswer = kNotAsked; }

// Offsets outside the image read as 0, so callers can combine bytes without checking each one.
uint8_t KalvidByte(int64_t at) { return InImage(at, 1) ? gKd.image[static_cast<size_t>(at)] : 0; }

int64_t KalvidBlock(int n) {
  if (n < 0 || n >= kKalvidBlocks || ImageSize() < kKalvidHeaderSize) return -1;
  const uint32_t at = GetU32(gKd.image.data() + kKalvidBlockTable + 4 * n);
  // A table entry equal to that of block 0 marks an absent block.
  if (n != 0 && at == GetU32(gKd.image.data() + kKalvidBlockTable)) return -1;
  return InImage(at, kKalvidBlockHeader) ? static_cast<int64_t>(at) : -1;
}

bool KalvidBlockPresent(int n) { return KalvidBlock(n) >= 0; }

int64_t KalvidRecords(int n) {
  const int64_t b = KalvidBlock(n);
  return b < 0 ? -1 : b + kKalvidBlockHeader;
}

// The end is step 0xFFFFF on a record without the continuation bit. Any offset outside the image
// also counts, which ends lists that lack an end record.
bool KalvidEndRecord(int64_t record) {
  if (!InImage(record, kKalvidRecord)) return true;
  return KalvidRecordStep(record) == 0xFFFFF && !(KalvidByte(record) & 0x80);
}

// Stays put on the end record and otherwise moves at least one record on, so the list loops
// terminate.
int64_t KalvidNextRecord(int64_t record) {
  if (KalvidEndRecord(record)) return record;
  return SkipContinuations(record + kKalvidRecord);
}

// A 20-bit step whose top four bits share byte 1 with the event kind. Bytes 0x90, 0x1E, 0x00 give
// 0x01E00, or 7680.
uint32_t KalvidRecordStep(int64_t record) {
  return static_cast<uint32_t>((KalvidByte(record + 1) & 0x0F) << 16 | KalvidByte(record + 2) << 8 |
                               KalvidByte(record + 3));
}

int32_t KalvidPosition(uint32_t step) {
  return gKd.timeBase ? static_cast<int32_t>(step * 640 + 0x4B0000) : static_cast<int32_t>(step * 1280);
}

bool KalvidPatternName(int pattern, char out[9]) {
  const int64_t names = FirstRecord(7);
  // Pattern names start at number 1, so the first lies 264 bytes into the records of block 7.
  const int64_t at = names + 256 + 8 * pattern;
  if (names < 0 || pattern < 1 || pattern > 99 || !InImage(at, 8)) return false;
  CopyName8(gKd.image.data() + at, out);
  return true;
}

bool KalvidChannelName(int code, char out[9]) {
  // The top three bits are the port, the low five the channel from 1. Code 0x21 is port 1, channel
  // 1, whose name is at 100 + 9 * 17 = 253 in the header; ports from 4 up have theirs in block 7.
  const int port = (code >> 5) & 7, channel = code & 0x1F;
  if (channel < 1 || channel > 16) return false;
  int64_t at;
  if (port < 4) {
    at = 100 + 9 * (16 * port + channel);
  } else {
    const int64_t names = FirstRecord(7);
    if (names < 0) return false;
    at = names + (port == 4 ? 1256 : 1384) + 8 * (channel - 1);
  }
  if (!InImage(at, 8)) return false;
  CopyName8(gKd.image.data() + at, out);
  return true;
}

int32_t KalvidPortObject(int code) { return code >= 0 && code < 6 ? gKd.portObjects[code] : kFallbackInstrument; }

void SetupKalvidPorts() {
  uint8_t* song = CurrentSong();
  for (int32_t n : {4, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124})
    if (uint8_t* o = EnvObjectOf(song, n); o && GetU16(o) > EnvField::Port) o[EnvField::Port] = 1;
  if (uint8_t* o = EnvObjectOf(song, 4); o && GetU16(o) >= EnvField::Name + 32) {
    std::memset(o + EnvField::Name, 0, 32);
    std::memcpy(o + EnvField::Name, " Port A", 7);
  }
  // Groups of ports 2 .. 6; the file's port codes 1 .. 5 name them in the
  // order G, H, I, E, F.
  static const char* const kNames[5] = {" E      ", " F      ", " G      ", " H      ", " I      "};
  int32_t first[5] = {};
  for (int k = 0; k < 5; ++k) {
    first[k] = CreateObjectRow(0, 114 + 42 * k, kNames[k], 48, 0, 2 + k, 17, 316);
    if (first[k] < 0) {
      FailedOperationWord() = 1;
      return;
    }
  }
  // Filled in only after all five rows exist, so a failure above leaves the table as it was.
  gKd.portObjects[0] = 64;
  gKd.portObjects[1] = first[2];
  gKd.portObjects[2] = first[3];
  gKd.portObjects[3] = first[4];
  gKd.portObjects[4] = first[0];
  gKd.portObjects[5] = first[1];
}

void ImportKalvidTempo() {
  uint8_t* song = CurrentSong();
  const int64_t first = FirstRecord(5);
  if (KalvidEndRecord(first)) {
    // Without tempo records the header's tempo applies to the whole song. Too small a value is
    // replaced by the default, while too large a one is cut to the maximum.
    int32_t tempo = Get32(gKd.image.data() + 1008);
    if (tempo < kSmfMinTempo) tempo = kDefaultTempo;
    tempo = std::min(tempo, kSmfMaxTempo);
    SetFixedTempo(tempo, false);
    Put32(song + SongField::BaseTempo, static_cast<uint32_t>(tempo));
    SetEngineTempo(tempo, song);
    return;
  }
  StructLock();
  seqdelete(kTempoTable, 0);
  int32_t previous = -1;
  for (int64_t r = first; !KalvidEndRecord(r) && !Failed(); r = KalvidNextRecord(r)) {
    const int32_t tempo = std::clamp<int32_t>(static_cast<int16_t>(BeWord(r + 10)) * 100, kSmfMinTempo, kSmfMaxTempo);
    // Compared after clamping, so different file values that end at the same limit make one
    // change.
    if (tempo == previous) continue;
    const int32_t time = static_cast<int32_t>((static_cast<uint32_t>(BeWord(r + 6)) << 16 | BeWord(r + 8)) & 0x7FFFFFFF);
    const int32_t position = std::min(KalvidPosition(KalvidRecordStep(r)), kSmfLastPosition) & ~0xFF;
    // Leaves the loop instead of returning, so that the lock is released below.
    if (!InsertTempoChange(0, position, time, tempo, 2, true)) break;
    previous = tempo;
  }
  StructUnlock();
  TempoRecalcRequest() = true;
}

void ImportKalvidTrack(int block, int32_t folder, int32_t sequence, int32_t offset) {
  const int64_t header = KalvidBlock(block);
  uint8_t* seq = GetSeq(sequence);
  if (header < 0 || !seq || seq == NullObject(CurrentSong())) return;
  // Points into the file image, not song memory, so it stays valid while the song's objects
  // change.
  const uint8_t* h = gKd.image.data() + header;
  seq[SeqField::Name + 9] = 0;
  std::memcpy(seq + SeqField::Name + 1, h + 22, 8);

  const int code = h[3];
  const int port = code >> 5, channelCode = code & 0x1F;
  // Channel codes 1..16 become 0..15, and code 0 takes slot 16. Code 0x23 is port 1, slot 2, so
  // its instrument is portObjects[1] + 8; slots above 16 and ports above 5 get the fallback.
  const int c = channelCode == 0 ? 16 : channelCode - 1;
  int32_t instrument = c <= 16 && port < 6 ? KalvidPortObject(port) + 4 * c : kFallbackInstrument;
  uint8_t* launch = LaunchOf(folder, sequence);
  if (!launch) return;
  if (uint8_t* track = GetTrackEntry(folder, -Get16(launch + 14)))
    Put16(track + 6, static_cast<uint16_t>(instrument));
  if (c < 16) {
    uint8_t* env = EnvObjectOf(CurrentSong(), instrument);
    char name[9];
    if (env && GetU16(env) >= EnvField::Name + 32 && KalvidChannelName(code, name) && !IgnoredChannelName(name)) {
      std::memset(env + EnvField::Name, 0, 32);
      env[EnvField::Name] = ' ';
      std::memcpy(env + EnvField::Name + 1, name, 8);
    }
    // Each port has a 16-bit word in the header, 4 bytes apart, with one bit per channel.
    if (env && GetU16(env) > 58 && port < 6 && (GetU16(gKd.image.data() + 66 + 4 * port) >> c & 1)) env[58] = 1;
  }
  launch[19] = h[5];
  launch[18] = static_cast<uint8_t>(std::clamp<int>(static_cast<int8_t>(h[6]), -96, 96));
  seq = GetSeq(sequence);
  Put16(seq + 70, static_cast<uint16_t>(BeWord(header + 16) * (gKd.timeBase ? 2 : 5)));
  const int loop = BeWord(header + 18);
  if (loop > 0) {
    launch[5] = static_cast<uint8_t>((launch[5] & 0x7F) | 0x02);
    // One loop unit is 960 * 256 = 245760, so 4 gives 983040. The product is taken in 64 bits
    // because a large count exceeds 32 before the limit applies.
    SetSeqLength(sequence, static_cast<int32_t>(std::min<int64_t>(int64_t{loop} * 960 * 256, kMaxSeqLength)));
  }
  int source = block;
  // The track can borrow another block's records while keeping its own header settings. Only one
  // step is followed: an alias in the borrowed block is ignored.
  if (const int alias = BeWord(header + 20); alias != 0 && KalvidBlockPresent(alias)) source = alias;

  CellWriter w{sequence};
  for (int64_t r = FirstRecord(source); !KalvidEndRecord(r); r = KalvidNextRecord(r))
    if (!w.Reserve(kReserveLow) || !WriteRecord(w, r, offset)) break;
  w.Finish();
  if (Failed()) return;
  // Sorting comes first, so that pairing and compacting work on a list in time order.
  if (w.unsorted) SortSeqEvents(sequence);
  PairNoteOffs(sequence, kEndCell);
  CompactEvents(kSeqTable, sequence, false);
}

void ImportKalvidPattern(int pattern, int32_t folder, int32_t offset) {
  const int tracks = gKd.tracks32 ? 32 : 16;
  for (int i = 0; i < tracks && !Failed(); ++i) {
    // Pattern 1 starts at block 32, so its third track is block 34.
    const int block = 16 * (pattern + 1) + i;
    const int64_t header = KalvidBlock(block);
    if (block >= kKalvidBlocks || header < 0) continue;
    // Muted either by the track's own flag or by the bit for this track in the arrange entry being
    // converted.
    const bool muted = (KalvidByte(header) & 1) || (gKd.muteMask >> i & 1);
    if (muted) {
      if (gKd.mutedAnswer == kNotAsked)
        gKd.mutedAnswer =
            AlertBox(1, "[1][Import muted tracks?][Don't import|Import]") == 2 ? kImportMuted : kSkipMuted;
      if (gKd.mutedAnswer == kSkipMuted) continue;
    }
    uint8_t* launch = InsertNewLaunch(folder, SongLong(SongField::FolderOrigin), -1, i + 1, false);
    if (!launch) continue;
    // Read out now, because the launch pointer is not used again once the track import has started
    // inserting cells; the mute below finds the launch anew.
    const int32_t sequence = Get16(launch + 12);
    launch[5] |= 0x80;
    ImportKalvidTrack(block, folder, sequence, offset);
    if (muted)
      if (uint8_t* l = LaunchOf(folder, sequence)) l[4] |= 0x01;
  }
  if (Failed()) return;
  CheckLaunches(folder);
  UpdateLaunches(folder);
  FitSelectedLaunches(folder, 1);
  DeselectSeq(folder, false);
}

int32_t ImportKalvidEntry(int32_t root, int32_t position, int rootTrack, int pattern, int32_t offset) {
  StructLock();
  uint8_t* launch = InsertNewLaunch(root, position, -1, rootTrack, false);
  if (!launch) {
    StructUnlock();
    return -1;
  }
  const int32_t folder = Get16(launch + 12);
  launch[5] |= 0x80;
  launch[19] = static_cast<uint8_t>(gKd.transpose);
  AddDefaultTracks(folder, gKd.tracks32 ? 32 : 16);
  if (uint8_t* seq = GetSeq(folder); seq && seq != NullObject(CurrentSong()) && !Failed()) {
    seq[SeqField::FolderFlags] |= kFolderBit;
    char name[9];
    if (pattern >= 1 && pattern <= 99) {
      char text[16] = {};
      NumToText(text, pattern);
      text[3] = '=';
      if (KalvidPatternName(pattern, name)) {
        // A colon in the eighth character is cut off. At most 4 + 8 characters are used, so the
        // zeroed text stays terminated.
        if (name[7] == ':') name[7] = 0;
        std::memcpy(text + 4, name, std::strlen(name));
      }
      std::memset(seq + SeqField::Name + 1, 0, kSeqNameLength - 1);
      std::memcpy(seq + SeqField::Name + 1, text, std::strlen(text));
      ImportKalvidPattern(pattern, folder, offset);
    }
  }
  StructUnlock();
  return folder;
}

void ImportKalvidArrange(int32_t root) {
  const uint32_t start = SysTicks();
  int converted = 0;
  for (int64_t r = FirstRecord(3); !KalvidEndRecord(r); r = KalvidNextRecord(r)) {
    // After 400 ticks a held mouse button brings up the question, again and again until it is
    // released or Abort is chosen. Aborting keeps the entries converted so far and still runs the
    // closing passes.
    if (SysTicks() - start >= 400) {
      bool stop = false;
      while (Button() && !stop)
        stop = AlertBox(2, "[1][Converting KD file|Do you want to continue?][Abort|Continue]") == 1;
      if (stop) break;
    }
    auto at = [&](int i) { return KalvidByte(r + i); };
    // Bytes 11 and 10 carry seven tracks each; their missing eighth bits are bits 0 and 1 of byte
    // 6. Byte 6 = 1 therefore mutes track 8.
    uint32_t mask = (at(11) & 0x7F) | (at(6) & 1) << 7 | (at(10) & 0x7F) << 8 | ((at(6) >> 1) & 1) << 15;
    mask |= static_cast<uint32_t>(at(24)) << 16 | static_cast<uint32_t>(at(25)) << 24;
    gKd.muteMask = mask;
    // 126 means no transposition; the result ranges from -63 to 64.
    gKd.transpose = at(4) / 2 - 63;
    const int32_t patternStart = (at(7) & 0x0F) << 16 | at(8) << 8 | at(9);
    // Shifts the pattern so that its start step lands where step 7680 would be. A start of 7680
    // gives 0, one of 7681 gives -1280, or -640 with the other time base.
    const int32_t offset = -(patternStart - kFirstBarStep) * (gKd.timeBase ? 640 : 1280);
    const int64_t position = static_cast<int64_t>(KalvidPosition(KalvidRecordStep(r))) +
                             SongLong(SongField::FolderOrigin) - kBar1;
    const int32_t p = static_cast<int32_t>(std::clamp<int64_t>(position, 0, kSmfLastPosition)) & ~0xFF;
    ImportKalvidEntry(root, p, (at(5) & 3) + 1, static_cast<int8_t>(at(0)), offset);
    if (Failed()) return;
    ++converted;
  }
  FitSelectedLaunches(root, 1);
  CloseGaps(root, 2);
  FitSeqLength(root);
  DeselectSeq(root, false);
  if (Failed()) return;
  char text[96];
  std::snprintf(text, sizeof text, "[1][Kalvid KD File!|Arrange entries converted:|%d][OK]", converted);
  AlertBox(1, text);
}

int ImportKalvidSong(const uint8_t* data, int64_t size) {
  // The size test must cover the fixed header offsets that are read directly later, such as 811,
  // 815 and 1008.
  if (!IsKalvidFile(data, size) || size < kKalvidHeaderSize) return kKalvidDamaged;
  gKd.image.assign(data, data + size);
  // Has to precede every read through the block table. Only the header fields are converted;
  // records and block headers keep the file's byte order and are read with BeWord.
  if (!SwapNotationHeader(gKd.image.data(), gKd.image.size())) return kKalvidDamaged;
  gKd.timeBase = gKd.image[815] & 1;
  gKd.tracks32 = gKd.image[811] & 1;
  gKd.muteMask = 0;
  gKd.transpose = 0;
  ImportedGlobals().clear();  // they belong to the new song

  uint8_t* song = CurrentSong();
  const int32_t root = Get32(song + SongField::RootFolder);
  for (int t = 1; t <= 4; ++t)
    if (uint8_t* track = GetTrackEntry(root, t)) Put16(track + 6, kFallbackInstrument);
  // The ports come before the tracks, which take their instruments from portObjects.
  SetupKalvidPorts();
  if (!Failed()) {
    ImportKalvidTempo();
    ImportKalvidSignatures();
    ImportKalvidArrange(root);
  }
  return Failed() ? kSmfNoMemory : 0;
}
