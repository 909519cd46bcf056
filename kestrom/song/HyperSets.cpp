/*
 * Stores sets of event definitions as blocks in the song and uses them to match, draw and move
 * events by lanes. A block is a row of equal records: the first starts with the block's size in
 * bytes and otherwise mirrors the current definition, the second holds the set's name and zoom,
 * and the lanes follow. HyperSetBlock checks a block before handing it out; InsertDefinition adds
 * and removes records and rewrites the size word. Insertion can move the song, so callers look the
 * block up again by set number. DefinitionMatches decides which events belong to a lane.
 */
#include "kestrom/song/HyperSets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kDefinitionsStart = 2;  // records 0 and 1 come first
constexpr int kNewSetBytes = 640;     // free song memory a new set asks for

const char* const kHyperDrumNames[60] = {
    "SLAP",      "SCRAPUSH",   "SCRAPULL",  "STICKS",     "SQ CLICK",  "METROCLICK", "METROBELL", "KICK 2",
    "KICK 1",    "SIDESTICK",  "SD 1",      "HANDCLAP",   "SD 2",      "Low TOM 2",  "Closed HH", "Low TOM 1",
    "PED HH",    "Mid TOM 2",  "Open HH",   "Mid TOM 1",  "High TOM 2", "CRASH 1",   "High TOM 1", "RIDE 1",
    "CHINA",     "RIDE BELL",  "TAMB.",     "SPLASH",     "COWBELL",   "CRASH 2",    "VIBRA",     "RIDE 2",
    "H BONGO",   "L BONGO",    "MH CONGA",  "OH CONGA",   "L CONGA",   "H TIMB",     "L TIMB",    "H AGOGO",
    "L AGOGO",   "CABASA",     "MARACAS",   "SH WHISTLE", "LL WHISTLE", "S GUIRO",   "L GUIRO",   "CLAVES",
    "H WOODBLO", "L WOODBLO",  "M CUICA",   "O CUICA",    "M TRIANGL", "O TRIANGL",  "SHAKER",    "JINGLEB.",
    "BELLTREE",  "CASTANET",   "M SURDO",   "O SURDO",
};

// The places of notes 41..50 in the kit: the hi-hats first, then the
// crash, then the toms.
const uint8_t kKitMiddle[10] = {42, 44, 46, 49, 41, 43, 45, 47, 48, 50};

const int kRowHeights[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 27, 28, 32, 36, 42, 48, 56, 100, 130, 160};

uint8_t* SetEntry(int set) {
  uint8_t* song = CurrentSongIfValid();
  if (!song || set < 0) return nullptr;
  return TableEntryAddress(song, kHyperSets, 4 * set);
}

void PutRecordName(uint8_t* record, const char* text) { PutCountedName(record + DefField::Name, text); }

}  // namespace

// The field is 16 bytes: a length byte and up to 15 characters, with the rest zero. Longer text is
// cut; a five-letter name stores 5, the letters and ten zeros.
void PutCountedName(uint8_t* at, const char* text) {
  std::memset(at, 0, 16);
  const size_t n = std::min<size_t>(std::strlen(text), 15);
  at[0] = static_cast<uint8_t>(n);
  std::memcpy(at + 1, text, n);
}

// Stops at the stored length, at 15 or at the first zero byte, whichever comes first, so a wrong
// length byte cannot lead the read out of the field.
std::string CountedName(const uint8_t* at) {
  const size_t n = std::min<size_t>(at[0], 15);
  return std::string(reinterpret_cast<const char*>(at + 1), strnlen(reinterpret_cast<const char*>(at + 1), n));
}

// Fills a static table on first use, so the returned pointer stays valid and must not be freed.
// Names get a leading blank and are padded to 11 characters: note 35 gives " KICK 2" and four more
// blanks. Notes outside 28 to 87 give null.
const char* HyperDrumName(int note) {
  static char names[60][12];
  if (note < 28 || note > 87) return nullptr;
  char* out = names[note - 28];
  // An unused slot starts with a zero byte and a filled one with a blank, so the first character
  // tells whether the name is built.
  if (!out[0]) {
    std::memset(out, ' ', 11);
    const char* t = kHyperDrumNames[note - 28];
    std::memcpy(out + 1, t, std::min<size_t>(std::strlen(t), 10));
    out[11] = 0;
  }
  return out;
}

int HyperSetCount() {
  uint8_t* song = CurrentSongIfValid();
  return song ? TableSizeOf(song, kHyperSets) / 4 - 1 : -1;
}

// The pointer holds until the song memory next moves; after an insertion it has to be fetched
// again.
uint8_t* HyperSetBlock(int set) {
  uint8_t* song = CurrentSongIfValid();
  uint8_t* entry = SetEntry(set);
  if (!entry) return nullptr;
  uint8_t* block = EntryObject(song, entry);
  if (!block || block == NullObject(song)) return nullptr;
  // A block whose size word does not hold its two first records is no set.
  const int size = GetU16(block);
  if (size < 2 * kDefinitionSize || size > kMaxHyperSetBytes || block + size > UsedEnd(song)) return nullptr;
  return block;
}

int HyperSetSize(const uint8_t* block) { return block ? GetU16(block) : 0; }

// A block of five records has three lanes. A null block counts as empty, so callers can loop
// without a check of their own.
int DefinitionCount(const uint8_t* block) {
  return block ? std::max(0, HyperSetSize(block) / kDefinitionSize - kDefinitionsStart) : 0;
}

// Lanes count from 0 and lane 0 is record 2, whereas InsertDefinition takes and returns record
// numbers. Mixing the two is off by two records.
uint8_t* DefinitionRecord(uint8_t* block, int lane) {
  if (!block || lane < 0 || lane >= DefinitionCount(block)) return nullptr;
  return block + kDefinitionSize * (kDefinitionsStart + lane);
}

// The template is MIDI controller 7 on any channel. Everything not set here is zero, the selected
// flag included, so a fresh record is not selected.
void MakeTemplateDefinition(uint8_t* r) {
  std::memset(r, 0, kDefinitionSize);
  Put16(r + DefField::Grid, static_cast<uint16_t>(-6));
  r[DefField::Cha] = kAllBit;
  r[DefField::Penwidth] = 6;
  r[DefField::Style] = 0;
  Put16(r + DefField::Delay, 0);
  Put32(r + DefField::Length, 0xF000);
  PutRecordName(r, " Volume");
  r[DefField::Status] = 0xB0;
  r[DefField::Data1] = 7;
  r[DefField::Value] = 0xFF;
}

// Built once outside the song, with the same layout as a stored set, so the block functions that
// take a pointer work on it and count one lane.
const uint8_t* TempoHyperSet() {
  static uint8_t set[3 * kDefinitionSize];
  static bool made = false;
  if (!made) {
    made = true;
    Put16(set, sizeof set);
    uint8_t* d = set + 2 * kDefinitionSize;
    PutRecordName(d, " Tempo");
    d[DefField::Status] = kStatusTempo;
    d[DefField::Data1] = 0x7F;
    d[DefField::Cha] = kAllBit;
    d[DefField::Style] = 1;
    d[DefField::Penwidth] = 6;
    Put16(d + DefField::Grid, static_cast<uint16_t>(-6));
    Put32(d + DefField::Length, 480 << 8);
    d[DefField::Value] = 0xFF;
    // Mirrors the lane into the first record but leaves its first two bytes, which hold the size
    // word.
    std::memcpy(set + 2, d + 2, kDefinitionSize - 2);
  }
  return set;
}

// Returns the set number, which is the entry's byte offset in the table divided by 4, or -1
// without a valid song, enough free memory or a usable block.
int NewHyperSet(bool withDefinition) {
  uint8_t* song = CurrentSongIfValid();
  if (!song || !HasFreeMemory(kNewSetBytes)) return -1;
  StructLock();
  uint8_t* entry = NewObjectSlot(kHyperSets, 2 * kDefinitionSize);
  const int32_t number = entry ? static_cast<int32_t>((entry - TableStart(song, kHyperSets))) : -1;
  StructUnlock();
  if (number < 0) return -1;
  // An entry at byte offset 8 is set 2.
  const int set = number / 4;
  uint8_t* block = HyperSetBlock(set);
  if (!block) return -1;
  uint8_t* header = block + kDefinitionSize;
  PutRecordName(header, " MIDI Controls");
  header[SetField::Zoom] = 10;
  if (withDefinition && InsertDefinition(set, kAppendDefinition, false) < 0) return set;
  return set;
}

// `index` is a record number and the result is the record inserted or removed, or -1. Inserting
// into a set that does not exist creates one first, while removing from it fails.
int InsertDefinition(int set, int index, bool remove) {
  uint8_t* block = HyperSetBlock(set);
  if (!block) {
    if (remove) return -1;
    set = NewHyperSet(false);
    block = HyperSetBlock(set);
    if (!block) return -1;
  }
  uint8_t* song = CurrentSong();
  const int count = HyperSetSize(block) / kDefinitionSize;  // records, with 0 and 1
  if (remove) {
    // The first two records belong to the set itself and cannot be removed.
    if (index < kDefinitionsStart || index >= count) return -1;
    const int64_t blockOffset = block - song;
    if (RemoveBytes(block + index * kDefinitionSize, kDefinitionSize) != 0) return -1;
    block = song + blockOffset;
    Put16(block, static_cast<uint16_t>((count - 1) * kDefinitionSize));
    return index;
  }
  if (HyperSetSize(block) + kDefinitionSize > kMaxHyperSetBytes) return -1;
  // An index below 2 inserts before the first lane, and one past the end appends: with five
  // records, index 9 becomes 5.
  index = std::clamp(index, kDefinitionsStart, count);
  // After a selected definition its copy is inserted and selected instead.
  uint8_t record[kDefinitionSize];
  // The record in front of the new one decides its content; the first lane has none in front and
  // starts from the template.
  const uint8_t* before = index > kDefinitionsStart ? block + (index - 1) * kDefinitionSize : nullptr;
  const bool copy = before && before[DefField::Selected];
  if (copy) std::memcpy(record, before, kDefinitionSize);
  else MakeTemplateDefinition(record);
  // Taken relative to the song start, because the insertion may give the song a new address.
  const int64_t blockOffset = block - song;
  if (InsertBytesChecked(block + index * kDefinitionSize, kDefinitionSize) != 0) return -1;
  song = CurrentSong();
  block = song + blockOffset;
  // Moves the selection from the original to its copy, so the two do not end up selected together.
  if (copy) block[(index - 1) * kDefinitionSize + DefField::Selected] = 0;
  std::memcpy(block + index * kDefinitionSize, record, kDefinitionSize);
  // The lane count is derived from this word, so without the update the new last record would not
  // be seen.
  Put16(block, static_cast<uint16_t>((count + 1) * kDefinitionSize));
  return index;
}

// The template is written again over the new record, because InsertDefinition may have filled it
// with a copy of a selected predecessor.
int NewDrumDefinition(int set, const char* name, uint8_t status, uint8_t note) {
  const int index = InsertDefinition(set, kAppendDefinition, false);
  uint8_t* block = HyperSetBlock(set);
  if (index < 0 || !block) return -1;
  uint8_t* d = block + index * kDefinitionSize;
  MakeTemplateDefinition(d);
  PutRecordName(d, name);
  d[DefField::Status] = status;
  d[DefField::Data1] = note;
  d[DefField::Value] = 128;
  return index;
}

void CreateDefaultHyperSets() {
  uint8_t* song = CurrentSongIfValid();
  if (!song || HyperSetBlock(0)) return;
  // Only a song without a first entry gets the kit.
  if (uint8_t* entry = SetEntry(0); entry && EntryObject(song, entry) != NullObject(song)) return;
  const int set = NewHyperSet(false);
  uint8_t* block = HyperSetBlock(set);
  if (!block) return;
  PutRecordName(block + kDefinitionSize, " GM Drum Kit");
  block[kDefinitionSize + SetField::Zoom] = 19;
  for (int place = 28; place <= 87; ++place) {
    // Places 41 to 50 take their notes from the table: place 41 holds note 42, place 44 note 49,
    // place 45 note 41. The table has each of these ten notes once, so every note from 28 to 87
    // gets one lane.
    const int note = place >= 41 && place <= 50 ? kKitMiddle[place - 41] : place;
    const int index = NewDrumDefinition(set, HyperDrumName(note), kStatusNote, static_cast<uint8_t>(note));
    if (index < 0) return;
    // The insertion may have moved the block, so the flag is set through a fresh pointer.
    block = HyperSetBlock(set);
    // The hi-hats and the toms form two hi-hat groups; the crash between
    // them stays out.
    if (place >= 41 && place <= 50 && place != 44) block[index * kDefinitionSize + DefField::HiHat] = 1;
  }
  MakeCurrentDefinition(HyperSetBlock(set));
}

// The first selected lane becomes the current definition. If none is selected, lane 0 gets
// selected, so a set with lanes has a selection afterwards; an empty set is left as it is.
void MakeCurrentDefinition(uint8_t* block) {
  const int n = DefinitionCount(block);
  if (n == 0) return;
  uint8_t* first = nullptr;
  for (int i = 0; i < n && !first; ++i)
    if (DefinitionRecord(block, i)[DefField::Selected]) first = DefinitionRecord(block, i);
  if (!first) {
    first = DefinitionRecord(block, 0);
    first[DefField::Selected] = 1;
  }
  // The copy starts at byte 2, since overwriting the size word would make the block unreadable.
  std::memcpy(block + 2, first + 2, kDefinitionSize - 2);
}

// A definition bound to a channel gets it in the low half of its status: 0xB0 with channel 3
// becomes 0xB3. With the all-channels bit the status stays as it is.
void SyncDefinitionChannel(uint8_t* def) {
  if (!(def[DefField::Cha] & kAllBit))
    def[DefField::Status] = static_cast<uint8_t>((def[DefField::Status] & 0xF0) | (def[DefField::Cha] & 0x0F));
}

// A definition with status 0xB0 and channel 3 accepts status 0xB3; with the all-channels bit it
// accepts 0xB0 to 0xBF. The first data byte must agree as well, unless the definition carries the
// all bit there.
bool DefinitionMatches(const uint8_t* def, const uint8_t* event) {
  const uint8_t status = event[0];
  const uint8_t data1 = def[DefField::Data1];
  if (!(data1 & kAllBit) && EventData1(event) != data1) return false;
  uint8_t want = def[DefField::Status];
  const bool all = (def[DefField::Cha] & kAllBit) != 0;
  if (!all) want = static_cast<uint8_t>((want & 0xF0) | (def[DefField::Cha] & 0x0F));
  if (all ? (status & 0xF0) != (want & 0xF0) : status != want) return false;
  if ((status & 0xF0) == kStatusNote) {
    // A note with value 0 has no bar, which is why the value functions below keep notes at 1 or
    // more.
    if (event[4] == 0) return false;
    // A length-less note (continuation low byte 0xFE with bit 31) is no bar.
    const uint32_t second = GetU32(event + kCellSize);
    if ((second & 0x80000000u) && (second & 0xFF) == 0xFE) return false;
  }
  return true;
}

// The first matching lane wins, so a wide definition placed above a narrower one takes its events.
// Returns -1 when no lane fits.
int DefinitionLaneOf(uint8_t* block, const uint8_t* event) {
  const int n = DefinitionCount(block);
  for (int i = 0; i < n; ++i)
    if (DefinitionMatches(DefinitionRecord(block, i), event)) return i;
  return -1;
}

// `out` must have room for 24 bytes. The kind of event decides how many cells follow the head
// before the end cell.
void BuildDefinitionEvent(uint8_t* out, const uint8_t* def) {
  std::memset(out, 0, 24);
  uint8_t status = def[DefField::Status];
  if (!(def[DefField::Cha] & kAllBit)) status = static_cast<uint8_t>((status & 0xF0) | (def[DefField::Cha] & 0x0F));
  Put32(out, status);
  out[0] = status;
  out[5] = static_cast<uint8_t>(def[DefField::Data1] & 0x7F);
  out[4] = static_cast<uint8_t>(def[DefField::Value] & 0x7F);
  if ((status & 0xF0) == kStatusNote) {
    const uint32_t length = GetU32(def + DefField::Length) & ~0xFFu;
    // The length is stored negated with 128 in the low byte: 0xF000 becomes 0xFFFF1080. Bit 31 is
    // set and the low byte is not 0xFE, so DefinitionMatches accepts the note as one with a
    // length.
    Put32(out + kCellSize, (0u - length) + 128);
    Put32(out + 2 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
  } else if ((status & 0xF0) == kStatusTempo && (def[DefField::Data1] & 0x7F) == 0x7F) {
    Put32(out + kCellSize, kContinuationCell);
    Put32(out + 2 * kCellSize, kContinuationCell);
    Put32(out + 3 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
  } else {
    Put32(out + kCellSize, static_cast<uint32_t>(kRecordEndCell));
  }
}

// Zoom steps outside the table are held at its ends; step 10 gives a height of 14 and step 19 a
// height of 28.
int HyperRowHeight(int vZoom) {
  return kRowHeights[std::clamp(vZoom, 0, static_cast<int>(std::size(kRowHeights)) - 1)];
}

// These events keep their value in the third cell instead of byte 4, so code that reads or writes
// a value has to ask this first.
bool IsHyperTempoEvent(const uint8_t* e) { return (e[0] & 0xF0) == kStatusTempo && (e[5] & 0x7F) == 0x7F; }

// A tempo of 250 times 10000 fills the lane and higher ones are cut there: 1200000 in a lane of
// 100 gives 48. For other events 127 fills the lane, so 64 gives 50.
int BarHeight(const uint8_t* event, int laneHeight) {
  if (IsHyperTempoEvent(event)) {
    const int64_t tempo = GetU32(event + 2 * kCellSize) & 0x7FFFFFFF;
    return static_cast<int>(std::min<int64_t>(laneHeight, laneHeight * (tempo / 10000) / 250));
  }
  return laneHeight * (event[4] & 0x7F) / 127;
}

// The inverse of BarHeight: height 48 in a lane of 100 gives tempo 1200000. Integer division loses
// a little on the way, so height 50 comes back as 63 for a value drawn from 64. A null event is
// treated as a plain value from 0 to 127.
int32_t ValueFromHeight(int fromBottom, int laneHeight, const uint8_t* event) {
  laneHeight = std::max(1, laneHeight);
  if (event && IsHyperTempoEvent(event)) {
    const int64_t t = int64_t{fromBottom} * 250 * 10000 / laneHeight;
    return static_cast<int32_t>(std::clamp<int64_t>(t, 10000, 2500000));
  }
  int v = std::clamp(fromBottom * 127 / laneHeight, 0, 127);
  if (v <= 0) v = event && (event[0] & 0xF0) == kStatusNote ? 1 : 0;
  return v;
}

// Scales in proportion to the reference: 80 with 50 against 100 gives 40. The result does not drop
// below 1, and a zero reference leaves the value unscaled instead of dividing by it.
int ScaleValue(int old, int now, int reference) {
  if (reference == 0) return std::clamp(old, 1, 127);
  return static_cast<int>(std::clamp<int64_t>(int64_t{old} * now / reference, 1, 127));
}

int32_t EventValue(const uint8_t* e) {
  if (IsHyperTempoEvent(e)) return static_cast<int32_t>(GetU32(e + 2 * kCellSize) & 0x7FFFFFFF);
  return e[4] & 0x7F;
}

void SetEventValue(uint8_t* e, int32_t value) {
  if (IsHyperTempoEvent(e)) {
    // Puts the continuation mark back in, as the cell would otherwise no longer count as part of
    // this event; EventValue masks bit 31 off for the same reason.
    Put32(e + 2 * kCellSize, static_cast<uint32_t>(value) | kContinuationCell);
    return;
  }
  e[4] = static_cast<uint8_t>(std::clamp(value, 0, 127));
}

// From 20 at position 100 to 60 at 200, position 150 gives 40. Positions outside the span yield
// the value of the nearer end, and a span of no width gives `v1`. The product is formed in 64 bits
// because positions times values exceed 32.
int32_t Interpolate(int32_t x, int32_t x0, int32_t v0, int32_t x1, int32_t v1) {
  if (x1 == x0) return v1;
  const int64_t v = v0 + (int64_t{v1} - v0) * (int64_t{x} - x0) / (int64_t{x1} - x0);
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::min(v0, v1), std::max(v0, v1)));
}

// QuantizeToGroove leaves its result in a shared record, which must be read before the next call
// overwrites it.
int32_t DefinitionGridRound(const uint8_t* def, int32_t position) {
  QuantizeToGroove(std::max(0, position), static_cast<int16_t>(Get16(def + DefField::Grid)));
  return GrooveSnapRecord().nearest;
}

int32_t DefinitionGridStep(const uint8_t* def, int32_t position) {
  QuantizeToGroove(std::max(0, position), static_cast<int16_t>(Get16(def + DefField::Grid)));
  const GrooveSnap& s = GrooveSnapRecord();
  // At least one position step of 256, so a walk along the grid moves on even where both
  // neighbours coincide.
  return std::max<int32_t>(256, s.next - s.previous);
}

// First changes the matching events under the line, then adds new ones on the grid where that is
// allowed. The result counts both and tells whether an insertion failed.
HyperLineResult ApplyHyperLine(int table, int32_t entry, const uint8_t* definition, HyperLine line) {
  HyperLineResult r;
  uint8_t def[kDefinitionSize];
  // Works on a copy, since `definition` may lie in the song and the insertions below may move it.
  std::memcpy(def, definition, kDefinitionSize);
  SyncDefinitionChannel(def);
  uint8_t* song = CurrentSongIfValid();
  uint8_t* object = song && entry >= 0 ? SongTableEntryOrNullOf(song, table, entry) : nullptr;
  if (!object || object == NullObject(song)) return r;
  // The line runs from the earlier to the later point.
  if (line.to < line.from) {
    std::swap(line.from, line.to);
    std::swap(line.fromValue, line.toValue);
  }
  // Values at the line's ends are taken off the points as drawn; the scale
  // reference is the start value.
  const int32_t reference = line.fromValue;
  int inRange = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e)) {
    const int32_t at = Get32(e) & ~0xFF;
    if (at < line.from || at > line.to || !DefinitionMatches(def, e)) continue;
    // Counted before the selection test, so unselected events also keep the range from being taken
    // as empty.
    ++inRange;
    if ((line.mode & kLineSelected) && !IsSelected(e)) continue;
    int32_t v = Interpolate(at, line.from, line.fromValue, line.to, line.toValue);
    if (line.mode & kLineScale) v = ScaleValue(EventValue(e), v, reference);
    if ((e[0] & 0xF0) == kStatusNote) v = std::max(1, v);
    SetEventValue(e, v);
    e[5] |= 0x80;
    ++r.changed;
  }
  const bool notes = (def[DefField::Status] & 0xF0) == kStatusNote;
  // Notes are not created from a line. Other events are created on request, or without it when
  // nothing matching lay in the range.
  if (notes || !((line.mode & kLineCreate) || inRange == 0)) return r;
  uint8_t event[24];
  BuildDefinitionEvent(event, def);
  int32_t last = -1;
  for (int32_t at = DefinitionGridRound(def, line.from); at <= line.to && r.created < kMaxLineEvents;
       at += DefinitionGridStep(def, at)) {
    // Rounding to the nearest grid point can land before the start of the line, and such a point
    // is skipped.
    if (at < line.from) continue;
    const int32_t v = Interpolate(at, line.from, line.fromValue, line.to, line.toValue);
    // Repeated values are left out: a line from 10 to 12 over sixteen grid points inserts three
    // events at most.
    if (v == last) continue;
    last = v;
    SetEventValue(event, v);
    uint8_t* n = InsertEventIntoSeq(table, entry, at, event, false);
    // Events inserted before the failure stay in the list and remain counted.
    if (!n) {
      r.failed = true;
      break;
    }
    // The list takes only the head of an outside event: the value again.
    SetEventValue(n, v);
    n[5] |= 0x80;
    ++r.created;
  }
  return r;
}

int MoveEventsByLanes(int32_t sequence, uint8_t* set, int lanes) {
  if (!set || lanes == 0 || !SeqUsable(sequence)) return 0;
  const int count = DefinitionCount(set);
  // Lanes and targets first: a retargeted event must not match again.
  struct Move {
    uint8_t* event;
    int from, to;
  };
  std::vector<Move> moves;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e)) {
    if (!IsSelected(e)) continue;
    const int lane = DefinitionLaneOf(set, e);
    const int to = lane + lanes;
    // Events without a lane, or whose target lies outside the set, stay where they are while the
    // others move.
    if (lane < 0 || to < 0 || to >= count) continue;
    const bool fromNotes = (DefinitionRecord(set, lane)[DefField::Status] & 0xF0) == kStatusNote;
    const bool toNotes = (DefinitionRecord(set, to)[DefField::Status] & 0xF0) == kStatusNote;
    // Notes and other events are built from different cells, so an event does not change from one
    // sort to the other.
    if (fromNotes != toNotes) continue;
    moves.push_back({e, lane, to});
  }
  bool shifted = false;
  for (const Move& m : moves) {
    uint8_t def[kDefinitionSize];
    std::memcpy(def, DefinitionRecord(set, m.to), kDefinitionSize);
    SyncDefinitionChannel(def);
    const uint8_t* from = DefinitionRecord(set, m.from);
    // The delay difference is turned into position units: from delay 0 to delay 5 the event moves
    // by 1280.
    const int32_t delay = (static_cast<int32_t>(Get16(def + DefField::Delay)) -
                           static_cast<int32_t>(Get16(from + DefField::Delay))) * 256;
    uint8_t* e = m.event;
    const uint8_t status = def[DefField::Status];
    // With the all-channels bit the event takes the new kind but keeps its own channel; otherwise
    // the definition sets both.
    e[0] = (def[DefField::Cha] & kAllBit) ? static_cast<uint8_t>((status & 0xF0) | (e[0] & 0x0F)) : status;
    if (!(def[DefField::Data1] & kAllBit))
      e[5] = static_cast<uint8_t>((e[5] & 0x80) | (def[DefField::Data1] & 0x7F));
    if (delay) {
      ShiftEventPosition(e, delay);
      shifted = true;
    }
  }
  // Sorting waits until the loop is done, because reordering the list would leave the collected
  // pointers on other events.
  if (shifted) SortSeqEvents(sequence);
  return static_cast<int>(moves.size());
}

// `fromSet` is read from the given song, `toSet` from the current one. Returns the number of
// records copied, 0 if nothing was selected, or -1 if none could be added.
int CopySelectedDefinitions(uint8_t* song, int fromSet, int toSet) {
  if (!song || fromSet < 0) return 0;
  uint8_t* entry = TableEntryAddress(song, kHyperSets, 4 * fromSet);
  uint8_t* from = entry ? EntryObject(song, entry) : nullptr;
  if (!from || from == NullObject(song)) return 0;
  const int size = GetU16(from);
  if (size < 2 * kDefinitionSize || size > kMaxHyperSetBytes) return 0;
  // The records first: inserting may move the song they came from when it
  // is the current one.
  std::vector<std::array<uint8_t, kDefinitionSize>> copies;
  for (int i = kDefinitionsStart; i < size / kDefinitionSize; ++i) {
    const uint8_t* d = from + i * kDefinitionSize;
    if (!d[DefField::Selected]) continue;
    copies.emplace_back();
    std::memcpy(copies.back().data(), d, kDefinitionSize);
  }
  // Clears the old selection, so that the copied records alone are selected afterwards.
  if (uint8_t* to = HyperSetBlock(toSet))
    for (int i = 0; i < DefinitionCount(to); ++i) DefinitionRecord(to, i)[DefField::Selected] = 0;
  // Room first (an insertion after a selected record deselects it), then
  // the records with their flags.
  int first = -1, appended = 0;
  for (size_t i = 0; i < copies.size(); ++i) {
    const int index = InsertDefinition(toSet, kAppendDefinition, false);
    if (index < 0 || !HyperSetBlock(toSet)) break;
    if (first < 0) first = index;
    ++appended;
  }
  uint8_t* block = HyperSetBlock(toSet);
  if (!block || appended == 0) return copies.empty() ? 0 : -1;
  // The appended records lie one behind the other from `first`, so one offset places them in their
  // original order.
  for (int i = 0; i < appended; ++i)
    std::memcpy(block + (first + i) * kDefinitionSize, copies[static_cast<size_t>(i)].data(), kDefinitionSize);
  MakeCurrentDefinition(block);
  return appended;
}

int DefineEvent(int set, int index, const uint8_t* event) {
  uint8_t copy[8];
  std::memcpy(copy, event, sizeof copy);  // the song may move
  uint8_t* block = HyperSetBlock(set);
  // Deselecting first keeps InsertDefinition from copying a neighbour and leaves the new
  // definition as the one selected.
  if (block)
    for (int i = 0; i < DefinitionCount(block); ++i) DefinitionRecord(block, i)[DefField::Selected] = 0;
  const int at = InsertDefinition(set, index, false);
  block = HyperSetBlock(set);
  if (at < 0 || !block) return -1;
  uint8_t* d = block + at * kDefinitionSize;
  MakeTemplateDefinition(d);
  const uint8_t status = copy[0];
  d[DefField::Status] = status;
  d[DefField::Cha] = status & 0x0F;
  const uint8_t kind = status & 0xF0;
  // Program change, channel pressure and pitch bend carry no controller or note number in the
  // first data byte, so any value matches. A controller event 0xB2 with number 10 gives channel 2
  // and data byte 10.
  d[DefField::Data1] = kind == 0xC0 || kind == 0xD0 || kind == 0xE0 ? kAllBit : static_cast<uint8_t>(copy[5] & 0x7F);
  d[DefField::Value] = 192;
  d[DefField::Selected] = 1;
  MakeCurrentDefinition(block);
  return at;
}

// `from` and `to` are lanes. Moving a lane onto itself is refused, while copying it there is
// allowed and doubles it.
int MoveDefinition(int set, int from, int to, bool copy) {
  uint8_t* block = HyperSetBlock(set);
  const int n = DefinitionCount(block);
  if (!block || from < 0 || from >= n || to < 0 || to >= n || (from == to && !copy)) return -1;
  uint8_t record[kDefinitionSize];
  std::memcpy(record, DefinitionRecord(block, from), kDefinitionSize);
  if (copy) {
    // Room at the end, then the records from `to` on shifted down by one.
    const uint8_t lastSelected = DefinitionRecord(block, n - 1)[DefField::Selected];
    if (InsertDefinition(set, kAppendDefinition, false) < 0) return -1;
    block = HyperSetBlock(set);
    // Appending deselects the last record if it was selected, so its flag is put back before the
    // shift.
    DefinitionRecord(block, n - 1)[DefField::Selected] = lastSelected;
    uint8_t* at = DefinitionRecord(block, to);
    // With four lanes and `to` 1, lanes 1 to 3 move to 2 to 4 and overwrite the record just
    // appended.
    std::memmove(at + kDefinitionSize, at, static_cast<size_t>(n - to) * kDefinitionSize);
    std::memcpy(at, record, kDefinitionSize);
    return to;
  }
  uint8_t* first = DefinitionRecord(block, std::min(from, to));
  // The lanes between close the hole: moving lane 1 to 3 shifts lanes 2 and 3 to 1 and 2, which
  // frees lane 3 for the saved record.
  if (from < to) std::memmove(first, first + kDefinitionSize, static_cast<size_t>(to - from) * kDefinitionSize);
  else std::memmove(first + kDefinitionSize, first, static_cast<size_t>(from - to) * kDefinitionSize);
  std::memcpy(DefinitionRecord(block, to), record, kDefinitionSize);
  return to;
}
