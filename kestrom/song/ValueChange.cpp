/*
 * Changes one property of the selected events in a list, or of the sequence or region a launch
 * event plays, by a relative amount or to an absolute value. ValueChange walks the list and gives
 * each selected head to Step, which picks the property from the operation code. When a step would
 * leave its range, it notes a correction; the round is then taken back and run again with a
 * smaller amount, so that relative distances between events survive. The state of a running change
 * is file-wide, so nested changes have to save and restore it. Start moves go through
 * MoveStartStep, which adjusts notes, launches and regions each in their own way.
 */
#include "kestrom/song/ValueChange.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/RegionOperations.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"

namespace {

// The working state of one change. ValueChange starts it afresh and carries over only trackBound;
// code that starts another change from inside a step has to copy it first and put it back
// afterwards.
struct State {
  int op = 0;
  bool absolute = false;
  // What has to be added to the attempted value to bring it back to the limit: positive below the
  // lower limit, negative above the upper one. ValueChange adds it to the amount for the next
  // round.
  int64_t correction = 0;
  int count = 0;
  int32_t applied = 0;
  // Position of the first selected event of the round, without the status byte. kVcPositionScale
  // measures distances from here, so that event itself stays in place.
  int32_t firstPos = 0;
  bool firstSet = false;
  int trackBound = 999;
  bool illegalLaunch = false;
  bool noSideEffects = false;
  // Limits for kVcPosition, in the units of the position word: the low byte holds the status, so
  // one whole step of a position is 256.
  int32_t lower = kLowestPosition;
  int32_t upper = kLargestPosition;
  int table = kSeqTable;
  // The regions whose length this operation has changed: a region that
  // several selected events play changes once.
  std::vector<const uint8_t*> regionsDone;
  // A start move: the changed entry, and what region trims of this round
  // changed, so that a round taken back puts it back.
  int32_t entry = -1;
  // Set while a failed round is taken back. MoveRegionStart then restores the kept values instead
  // of trimming by the negated amount.
  bool reversing = false;
  struct Trim {
    uint8_t* region;
    int32_t start, length, anchor;
  };
  std::vector<Trim> trims;
  // The first word (position and status) of each region event before its trim, valid for the
  // current round only.
  std::vector<std::pair<uint8_t*, uint32_t>> regionEvents;
};

State gState;
// Clip mode: a value outside its range is set to the limit and the step succeeds, so events may
// lose their distances to each other. It holds for one change; ValueChange and ValueChangeEvent
// switch it off again when they finish.
bool gClip = false;
int gSysExIndex = 2;
PendingResortNote gResort;
AttributeTableRec gAttributes;
QuantizeRangeRec gQuantizeRange;
bool gResetQuantizeModifiers = false;
std::function<void(int32_t)> gQuantizeHook;
std::vector<int32_t> gQuantized;  // sequences whose quantize code 39 set in this round

// The time shares its word with the continuation bit, which leaves it 31 bits.
constexpr int32_t kMaxTempoTime = 0x7FFFFFFE;

// A note's attribute cell (tagged 0xBF) behind its length cell, or null. A
// list ends in an end cell, so the cell behind a continuation cell exists.
uint8_t* NoteAttributeCell(uint8_t* e) {
  // Both the length cell and the one behind it must be continuation cells (negative words);
  // otherwise there is nothing to search and reading on would run into the next event.
  if (Get32(e + kCellSize) >= 0 || Get32(e + 2 * kCellSize) >= 0) return nullptr;
  for (uint8_t* p = e + 2 * kCellSize; Get32(p) < 0; p += kCellSize)
    if (p[3] == 0xBF) return p;
  return nullptr;
}

// A note with velocity 0 does not count, as in MIDI, where it means note off. kVcValue uses this
// to keep a sounding note at 1 or above.
bool IsNoteOn(const uint8_t* e) { return (e[0] & 0xF0) == kStatusNote && e[4] != 0; }
bool IsTempo(const uint8_t* e) { return e[0] == kStatusTempo && (e[5] & 0x7F) == 0x7F; }

// A launch needs its head and three continuation cells before bytes 6 to 23 may be read or written
// as its own. Steps that fail this test raise illegalLaunch instead of touching the event.
bool WellFormedLaunch(const uint8_t* e) {
  return GetEventCellCount(e) >= 4 && Get32(e + 6) < 0 && Get32(e + 12) < 0 && Get32(e + 18) < 0;
}

// Returns null for region launches and for a number that leads to the song's null object, so one
// test keeps callers from writing sequence flags into that object.
uint8_t* LaunchedSeq(const uint8_t* e) {
  if (e[0] != kStatusLaunch) return nullptr;
  uint8_t* s = GetSeq(Get16(e + 12));
  return s == NullObject(CurrentSong()) ? nullptr : s;
}

// The new value of a clamped property: 0 with *out set, or 1 after noting
// the correction (limit minus attempted value).
int Clamp(int64_t old, int64_t amount, int64_t lo, int64_t hi, int64_t* out, bool clippable = true) {
  // Example: old 120, amount 10, range 0 to 127 gives 130. With clipping the result is 127;
  // without it the correction is 127 - 130 = -3 and the caller must leave the event unchanged.
  int64_t v = gState.absolute ? amount : old + amount;
  if (v < lo || v > hi) {
    const int64_t limit = v < lo ? lo : hi;
    if (gClip && clippable) {
      *out = limit;
      return 0;
    }
    gState.correction = limit - v;
    return 1;
  }
  *out = v;
  return 0;
}

// The length is stored negated in the upper 24 bits of the first continuation cell, and the low
// byte belongs to something else and is kept. A length of 0x3C000 is stored as 0xFFFC4000 plus
// that byte. The negation also keeps the word negative, which marks it as a continuation cell. The
// smallest length is 256, one whole step.
int LengthCellStep(uint8_t* e, int64_t amount) {
  uint8_t* c = e + kCellSize;
  if (Get32(c) >= 0) return 0;
  const int64_t old = -static_cast<int64_t>(static_cast<int32_t>(GetU32(c) & 0xFFFFFF00u));
  int64_t v;
  if (Clamp(old, amount, 256, 0x3A890000, &v)) return 1;
  Put32(c, ((0u - static_cast<uint32_t>(v)) & 0xFFFFFF00u) | (GetU32(c) & 0xFFu) | 0x80000000u);
  // A note's attribute cell holds values that no longer fit once the length is changed by hand
  // here, so four of its bytes are zeroed along with every successful length change.
  if ((e[0] & 0xF0) == kStatusNote)
    if (uint8_t* attr = NoteAttributeCell(e)) {
      attr[0] = attr[1] = 0;
      attr[4] = attr[5] = 0;
    }
  return 0;
}

int MoveStartStep(uint8_t* e, int64_t amount);

// One event, one step; 0 done, 1 failed (with the correction noted).
int Step(uint8_t* e, int64_t amount) {
  const uint8_t status = e[0];
  const bool launch = IsLaunchEvent(e);
  int64_t v;
  switch (gState.op) {
    case kVcChannel:
      if (status < 0x80 || status >= 0xF0) return 0;
      if (Clamp(status & 0x0F, amount, 0, 15, &v)) return 1;
      e[0] = static_cast<uint8_t>((status & 0xF0) | v);
      return 0;
    case kVcPosition: {
      // The low byte of the word is the status, so it is masked off before the arithmetic and put
      // back when the word is written. Clip mode has no effect here: a position outside the limits
      // always fails and shortens the whole move.
      const int64_t old = Get32(e) & ~0xFF;
      const int64_t target = gState.absolute ? amount : old + amount;
      if (target < gState.lower || target > gState.upper) {
        gState.correction = (target < gState.lower ? gState.lower : gState.upper) - target;
        return 1;
      }
      Put32(e, (static_cast<uint32_t>(target) & ~0xFFu) | status);
      // In the global list a cycle event repeats its first word, negated, in its first
      // continuation cell; it has to be rewritten with each move or the two would disagree.
      if (status == kStatusCycle && gState.table == kGlobalListTable && Get32(e + 6) < 0)
        Put32(e + 6, 0u - static_cast<uint32_t>(Get32(e)));
      if (launch) PlayListStale() = true;
      return 0;
    }
    case kVcVelocity:
      // A launch has a signed offset from -96 to 96 here instead of a velocity. Notes go on to the
      // value code below; other events are left alone.
      if (launch) {
        if (status != kStatusLaunch || !WellFormedLaunch(e)) break;
        if (Clamp(static_cast<int8_t>(e[18]), amount, -96, 96, &v)) return 1;
        e[18] = static_cast<uint8_t>(v);
        return 0;
      }
      if ((status & 0xF0) != kStatusNote || e[4] == 0xFE) return 0;
      [[fallthrough]];
    case kVcValue: {
      // This meta event uses the whole byte, 0 to 255, where the events below have seven bits.
      if (status == kStatusMeta && (e[5] & 0x7F) == 0x2F) {
        if (Clamp(e[4], amount, 0, 255, &v)) return 1;
        e[4] = static_cast<uint8_t>(v);
        return 0;
      }
      const int lo = IsNoteOn(e) ? 1 : 0;
      if (Clamp(e[4] & 0x7F, amount, lo, 127, &v)) return 1;
      // Below status 0xB0 bit 7 of the byte is a flag of its own and survives the change; from
      // 0xB0 on it is cleared.
      const uint8_t keep = status >= 0xB0 ? 0 : (e[4] & 0x80);
      e[4] = static_cast<uint8_t>(keep | v);
      if ((status & 0xF0) == kStatusNote)
        if (uint8_t* attr = NoteAttributeCell(e)) attr[4] = static_cast<uint8_t>(v);
      return 0;
    }
    case kVcNumber:
      if (Clamp(e[5] & 0x7F, amount, 0, 127, &v)) return 1;
      e[5] = static_cast<uint8_t>((e[5] & 0x80) | v);
      return 0;
    case kVcLength: {
      const uint8_t kind = e[5] & 0x7F;
      const bool metaLength =
          status == kStatusMeta && (kind == 64 || kind == 65 || kind == 66 || kind == 76 || kind == 81);
      if ((status & 0xF0) == kStatusNote || metaLength || status == kStatusDataBlock) {
        if (GetEventCellCount(e) < 2) return 0;
        return LengthCellStep(e, amount);
      }
      // A launch has no length of its own to edit: the length of the sequence it plays is changed,
      // and with it every other launch of that sequence.
      if (status == kStatusLaunch) {
        if (!WellFormedLaunch(e)) break;
        const int32_t seq = Get16(e + 12);
        if (Clamp(GetSeqLength(seq), amount, kMinSeqLength, kMaxSeqLength, &v)) return 1;
        SetSeqLength(seq, static_cast<int32_t>(v));
        if (IsFolder(seq)) PlayListStale() = true;
        return 0;
      }
      if (status == kStatusRegionLaunch) {
        const uint8_t* region = GetRegionOfRef(e);
        if (!region) return 0;
        std::vector<const uint8_t*>& done = gState.regionsDone;
        if (std::find(done.begin(), done.end(), region) != done.end()) return 0;
        done.push_back(region);
        if (Clamp(GetEventLength(e), amount, 256, kMaxSeqLength, &v)) return 1;
        if (SetEventLength(e, static_cast<int32_t>(v))) PlayListStale() = true;
        return 0;
      }
      return 0;
    }
    case kVcTempo:
      if (!IsTempo(e) || GetEventCellCount(e) < 3) return 0;
      // The top bit of the word is the continuation mark. It is masked off to read the tempo and
      // set again on writing; without it the cell would be taken for the head of a new event.
      if (Clamp(GetU32(e + 12) & 0x7FFFFFFF, amount, kMinTempo, 99990000, &v)) return 1;
      Put32(e + 12, static_cast<uint32_t>(v) | kContinuationCell);
      return 0;
    case kVcTempoTime:
      if (!IsTempo(e) || GetEventCellCount(e) < 2) return 0;
      if (Clamp(GetU32(e + 6) & 0x7FFFFFFF, amount, 0, kMaxTempoTime, &v)) return 1;
      Put32(e + 6, static_cast<uint32_t>(v) | kContinuationCell);
      return 0;
    case kVcTrack:
      if (!launch) return 0;
      if (!WellFormedLaunch(e)) break;
      // The track is stored negated: track 3 is -3 in the event. The upper bound comes from
      // SetTrackBound, which has to run before the change.
      if (Clamp(-Get16(e + 14), amount, 1, gState.trackBound, &v)) return 1;
      Put16(e + 14, static_cast<uint16_t>(-v));
      PlayListStale() = true;
      return 0;
    case kVcDynamics:
    case kVcGate:
    case kVcTranspose:
    case kVcSeqByte73:
    case kVcSeqFlag2:
    case kVcSeqFlag3: {
      if (status != kStatusLaunch) return 0;
      if (!WellFormedLaunch(e)) break;
      uint8_t* seq = LaunchedSeq(e);
      switch (gState.op) {
        case kVcDynamics:
          if (Clamp(e[20] & 0x0F, amount, 0, 15, &v)) return 1;
          e[20] = static_cast<uint8_t>((e[20] & 0xF0) | v);
          return 0;
        case kVcGate:
          if (Clamp(e[21] & 0x0F, amount, 0, 15, &v)) return 1;
          // Byte 21 is the top byte of the last launch cell. Bit 7 must be set, because
          // WellFormedLaunch needs that word to be negative.
          e[21] = static_cast<uint8_t>((e[21] & 0x70) | 0x80 | v);
          return 0;
        case kVcTranspose:
          if (Clamp(static_cast<int8_t>(e[19]), amount, -96, 96, &v)) return 1;
          e[19] = static_cast<uint8_t>(v);
          return 0;
        case kVcSeqByte73:
          if (!seq) return 0;
          if (Clamp(seq[73], amount, 0, 9, &v)) return 1;
          seq[73] = static_cast<uint8_t>(v);
          return 0;
        case kVcSeqFlag2:
          // Here the amount is a switch: nonzero sets the bit, zero clears it. Clearing needs the
          // absolute form, since ValueChange returns at once on a relative amount of 0.
          e[5] = static_cast<uint8_t>(amount ? (e[5] | 0x04) : (e[5] & ~0x04));
          if (seq) seq[67] = static_cast<uint8_t>(amount ? (seq[67] | 0x04) : (seq[67] & ~0x04));
          return 0;
        default:
          if (seq) seq[67] = static_cast<uint8_t>(amount ? (seq[67] | 0x08) : (seq[67] & ~0x08));
          return 0;
      }
    }
    case kVcLoop: {
      if (!launch) return 0;
      if (!WellFormedLaunch(e)) break;
      // The event and its sequence each carry the loop bit, and both are written so that they
      // agree. A region launch has only the one in the event.
      e[5] = static_cast<uint8_t>(amount ? (e[5] | 0x02) : (e[5] & ~0x02));
      if (uint8_t* seq = LaunchedSeq(e)) seq[67] = static_cast<uint8_t>(amount ? (seq[67] | 0x02) : (seq[67] & ~0x02));
      return 0;
    }
    case kVcDelay: {
      if (!launch) return 0;
      if (!WellFormedLaunch(e)) break;
      // A region launch keeps the delay in its own event, while a sequence launch takes it from
      // the sequence.
      if (status == kStatusRegionLaunch) {
        if (Clamp(Get16(e + 18), amount, -999, 9999, &v)) return 1;
        Put16(e + 18, static_cast<uint16_t>(v));
        return 0;
      }
      uint8_t* seq = LaunchedSeq(e);
      if (!seq) return 0;
      if (Clamp(Get16(seq + 70), amount, -999, 9999, &v)) return 1;
      Put16(seq + 70, static_cast<uint16_t>(v));
      return 0;
    }
    case kVcQuantize: {
      if (status != kStatusLaunch) return 0;
      if (!WellFormedLaunch(e)) break;
      uint8_t* seq = LaunchedSeq(e);
      if (!seq) return 0;
      if (Clamp(Get16(seq + SeqField::Quantize), amount, gQuantizeRange.low, gQuantizeRange.high, &v)) return 1;
      // Done only after the new value has passed its range test, so a failing step leaves these
      // fields as they were.
      if (gResetQuantizeModifiers) {
        // The extended quantize fields of the sequence.
        Put16(seq + 90, 0);
        Put16(seq + 94, 0);
        Put32(seq + 102, 0);
        seq[106] = 0;
        seq[107] = 0;
        Put16(seq + 116, 0);
      }
      Put16(seq + SeqField::Quantize, static_cast<uint16_t>(v));
      gQuantized.push_back(Get16(e + 12));
      return 0;
    }
    case kVcMute: {
      if (!launch) return 0;
      if (!WellFormedLaunch(e)) break;
      e[4] = static_cast<uint8_t>(amount ? (e[4] | 0x01) : (e[4] & ~0x01));
      if (uint8_t* seq = LaunchedSeq(e)) {
        seq[66] = static_cast<uint8_t>(amount ? (seq[66] | 0x01) : (seq[66] & ~0x01));
        if (IsFolder(Get16(e + 12))) PlayListStale() = true;
      }
      if (status == kStatusRegionLaunch) PlayListStale() = true;
      return 0;
    }
    case kVcColor: {
      // The launched sequence takes the colour word (absolute only).
      if (status != kStatusLaunch || !gState.absolute) return 0;
      if (!WellFormedLaunch(e)) break;
      if (uint8_t* seq = LaunchedSeq(e)) seq[kSeqColorByte] = SeqColorByte(static_cast<int32_t>(amount));
      return 0;
    }
    case kVcMoveStart:
      if (launch && !WellFormedLaunch(e)) break;
      return MoveStartStep(e, amount);
    case kVcScoreStyle: {
      if (status != kStatusLaunch) return 0;
      uint8_t* seq = LaunchedSeq(e);
      if (!seq) return 0;
      // The sequence stores a byte offset into table 12, four bytes to an entry, while the amount
      // counts entries. With a last offset of 20, an absolute 10 becomes 40 and the correction
      // -20, which is divided back to -5 entries; the next round then asks for 5.
      const int64_t last = std::max<int64_t>(0, TableSize(12) - 4);
      if (Clamp(Get16(seq + 64), amount * 4, 0, last, &v)) {
        gState.correction /= 4;
        return 1;
      }
      Put16(seq + 64, static_cast<uint16_t>(v & ~3));
      return 0;
    }
    case kVcSysExByte: {
      if (status != kStatusSysEx || gSysExIndex < 2) return 0;
      // The index counts from 2 for the first byte behind the head cell. With six-byte cells,
      // index 9 gives cell 7 / 6 + 1 = 2 and byte 7 % 6 = 1. An index past the event's last cell
      // changes nothing.
      const int cell = (gSysExIndex - 2) / kCellSize + 1, byte = (gSysExIndex - 2) % kCellSize;
      if (cell >= GetEventCellCount(e)) return 0;
      uint8_t* b = e + kCellSize * cell + byte;
      if (Clamp(*b & 0x7F, amount, 0, 127, &v)) return 1;
      *b = static_cast<uint8_t>((*b & 0x80) | v);
      return 0;
    }
    case kVcFlag6:
      e[5] = static_cast<uint8_t>(amount ? (e[5] | 0x40) : (e[5] & ~0x40));
      return 0;
    case kVcAttribute: {
      if (status != kStatusLaunch) return 0;  // a region's attribute lives in its audio file's region
      if (!WellFormedLaunch(e)) break;
      uint8_t* seq = LaunchedSeq(e);
      if (!seq) return 0;
      // With the option on, the value lives in the shared table, with row and column taken from
      // the sequence, so sequences with the same pair change together. Columns 130 to 139 fold
      // onto 120 to 129; higher ones are ignored.
      if (gAttributes.option && seq[81] != 0) {
        const int row = seq[80] & 0x0F;
        const int column = seq[81] > 129 ? seq[81] - 10 : seq[81];
        if (column >= 130) return 0;
        if (Clamp(gAttributes.entries[row][column], amount, 0, 127, &v)) return 1;
        gAttributes.entries[row][column] = static_cast<int16_t>(v);
        gAttributes.changed = true;
        return 0;
      }
      // Without the table, the value is the lower seven bits of the word's high byte. The mask
      // 0x80FF keeps the top bit and the low byte.
      const uint16_t word = GetU16(seq + 2);
      if (Clamp((word >> 8) & 0x7F, amount, 0, 127, &v)) return 1;
      Put16(seq + 2, static_cast<uint16_t>((word & 0x80FF) | (v << 8)));
      return 0;
    }
    case kVcTempoScale: {
      if (!IsTempo(e) || GetEventCellCount(e) < 3) return 0;
      const int64_t old = GetU32(e + 12) & 0x7FFFFFFF;
      // The amount is in millionths of the old tempo: 50000 adds 5 percent, so 1200000 becomes
      // 1260000. The result is clamped directly, so this step never fails and never causes another
      // round.
      int64_t t = old + old * amount / 1000000;
      t = std::clamp<int64_t>(t, 500, 99990000);
      Put32(e + 12, static_cast<uint32_t>(t) | kContinuationCell);
      return 0;
    }
    case kVcPositionScale: {
      // Also in millionths, applied to the distance from the first selected event: an event 1000
      // units behind it moves by 500 for an amount of 500000.
      const int64_t delta = amount * ((Get32(e) & ~0xFF) - static_cast<int64_t>(gState.firstPos)) / 1000000;
      ShiftEventPosition(e, static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX)));
      return 0;
    }
    case kVcPitchBend: {
      if ((status & 0xF0) != 0xE0) return 0;
      // A 14-bit value with its upper seven bits in byte 4 and its lower seven in byte 5: 64 and 0
      // give 8192. Bit 7 of each byte is kept.
      const int64_t old = ((e[4] & 0x7F) << 7) | (e[5] & 0x7F);
      if (Clamp(old, amount, 0, 16383, &v)) return 1;
      e[5] = static_cast<uint8_t>((e[5] & 0x80) | (v & 0x7F));
      e[4] = static_cast<uint8_t>((e[4] & 0x80) | ((v >> 7) & 0x7F));
      return 0;
    }
    case kVcCycleByte1:
      if (status != kStatusCycle) return 0;
      if (Clamp(e[5] & 0x7F, amount, 1, 32, &v)) return 1;
      e[5] = static_cast<uint8_t>((e[5] & 0x80) | v);
      return 0;
    case kVcCycleByte2:
      if (status != kStatusCycle) return 0;
      if (Clamp(e[4] & 0x7F, amount, 0, 5, &v)) return 1;
      e[4] = static_cast<uint8_t>((e[4] & 0x80) | v);
      return 0;
    default:
      return 0;
  }
  // A launch code on a launch that is not well formed.
  gState.illegalLaunch = true;
  return 0;
}

// A region event's start move trims its region (the region's end and the
// audio stay in song time).
int MoveRegionStart(uint8_t* e, int64_t amount) {
  if (gState.reversing) {
    for (const auto& [event, word] : gState.regionEvents)
      if (event == e) Put32(e, word);
    // Every region of the round is put back on each call. Repeating this for several events does
    // no harm, because the kept values do not change.
    for (const State::Trim& t : gState.trims) {
      SetAF32(t.region, RegionField::Start, t.start);
      SetAF32(t.region, RegionField::Length, t.length);
      SetAF32(t.region, RegionField::Anchor, t.anchor);
    }
    return 0;
  }
  uint8_t* region = GetRegionOfRef(e);
  if (!region) return 0;
  uint8_t* partner = GetPartnerRegion(LastRegionFile(), Get16(e + 22));
  for (uint8_t* g : {region, partner}) {
    if (!g) continue;
    // Only the first values of the round are kept. When two events play the same region, a second
    // entry would hold the already trimmed values and, restored last, would spoil the take-back.
    const bool kept = std::any_of(gState.trims.begin(), gState.trims.end(),
                                  [g](const State::Trim& t) { return t.region == g; });
    if (!kept)
      gState.trims.push_back({g, AF32(g, RegionField::Start), AF32(g, RegionField::Length), AF32(g, RegionField::Anchor)});
  }
  gState.regionEvents.emplace_back(e, GetU32(e));
  const int64_t pos = Get32(e) & ~0xFF;
  // TrimRegionStart is given a distance, so an absolute target is first turned into its difference
  // from the event's position.
  const int64_t a = gState.absolute ? amount - pos : amount;
  TrimRegionStart(e, static_cast<int32_t>(std::clamp<int64_t>(a, INT32_MIN, INT32_MAX)), gState.entry);
  return 0;
}

int MoveStartStep(uint8_t* e, int64_t amount) {
  if (e[0] == kStatusRegionLaunch) return MoveRegionStart(e, amount);
  const int64_t pos = Get32(e) & ~0xFF;
  if (IsLaunchEvent(e)) {
    if (e[0] != kStatusLaunch) return 0;
    const int64_t target = gState.absolute ? amount : pos + amount;
    if (target < 0xFF00 || target > kEndCell) {
      const int64_t limit = target < 0xFF00 ? 0xFF00 : kEndCell;
      if (!gClip) {
        gState.correction = limit - target;
        return 1;
      }
      // In clip mode the amount is replaced by one that lands on the limit, in the form the change
      // uses: the limit itself when absolute, the distance to it when relative.
      amount = gState.absolute ? limit : limit - pos;
    }
    const int64_t a = gState.absolute ? amount - pos : amount;
    return ShiftLaunchContent(e, static_cast<int32_t>(a), false);
  }
  if ((e[0] & 0xF0) != kStatusNote || GetEventCellCount(e) < 2) return 0;
  const int64_t target = gState.absolute ? amount : pos + amount;
  if (target < 0xFF00 || target > kEndCell) {
    gState.correction = (target < 0xFF00 ? 0xFF00 : kEndCell) - target;
    return 1;
  }
  // A note's end stays put: its length shrinks by what its start moves. The length step must be
  // relative whatever the change is, hence the temporary switch of gState.absolute on a saved
  // state.
  const int64_t a = target - pos;
  const State saved = gState;
  gState.absolute = false;
  int r = LengthCellStep(e, -a);
  const int64_t lengthCorrection = gState.correction;
  gState = saved;
  if (r) {
    // Later starts mean shorter notes, so the sign turns. A note of length 0x400 moved by 0x500
    // would have length -0x100; the length correction is 0x200, the start's is -0x200, and the
    // next round moves by 0x300, leaving 0x100.
    gState.correction = -lengthCorrection;
    return 1;
  }
  Put32(e, (static_cast<uint32_t>(target) & ~0xFFu) | e[0]);
  return 0;
}

int32_t LowerLimitFor(uint8_t* list) {
  // The first event decides for the whole list: if it is a launch, the lower limit is the current
  // song's folder origin.
  uint8_t* first = FirstHead(list);
  if (first && IsLaunchEvent(first) && CurrentSong()) return Get32(CurrentSong() + SongField::FolderOrigin);
  return kLowestPosition;
}

}  // namespace

// Set this directly before the change it is meant for, as it does not outlast it.
bool& ValueClip() { return gClip; }
AttributeTableRec& AttributeTable() { return gAttributes; }
int32_t ValueChangeApplied() { return gState.applied; }
int32_t ValueChangeCount() { return gState.count; }
int& SysExByteIndex() { return gSysExIndex; }
QuantizeRangeRec& QuantizeRange() { return gQuantizeRange; }
bool& ResetQuantizeModifiers() { return gResetQuantizeModifiers; }
std::function<void(int32_t)>& QuantizeSeqHook() { return gQuantizeHook; }
PendingResortNote& PendingResort() { return gResort; }

// Sorts the list that the last start or position change noted. There is room for one note, so a
// second such change on another list replaces the first. The note is cleared even when its object
// no longer exists.
void RunPendingResort() {
  if (gResort.entry >= 0) {
    uint8_t* o = SeqTableEntryOrNull(gResort.table, gResort.entry);
    if (o && o != NullObject(CurrentSong())) SortEvents(ObjectEvents(o), nullptr);
  }
  gResort = PendingResortNote{};
}

// For a folder the bound is the number of entries in its track list, at least 1; for any other
// object, or a negative entry, it is 999. The result stays in force until the next call.
void SetTrackBound(int table, int32_t entry) {
  uint8_t* o = entry >= 0 ? SeqTableEntryOrNull(table, entry) : nullptr;
  if (!o || o == NullObject(CurrentSong()) || !(o[SeqField::FolderFlags] & kFolderBit)) {
    gState.trackBound = 999;
    return;
  }
  gState.trackBound = std::max(1, Get16(o + SeqField::TrackListSize) / kTrackEntrySize);
}

// Moves the start of a launch while its content stays in song time. For an amount of 0x300 the
// events inside move by -3 steps, the launch by 0x300 and the start offset with it, and the
// sequence gets 0x300 shorter.
int ShiftLaunchContent(uint8_t* launch, int32_t amount, bool post) {
  uint8_t* song = CurrentSong();
  if (!song || launch[0] != kStatusLaunch) return 0;
  const int32_t seq = Get16(launch + 12);
  const int64_t at = launch - song;
  int64_t d = -static_cast<int64_t>(amount);
  uint8_t* list = ObjectEvents(GetSeq(seq));
  if (FirstHead(list)) {
    // ValueChange moves selected events only, so all events inside are marked first. The marks are
    // all cleared afterwards, and an earlier selection inside the sequence is not kept.
    for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) e[5] |= 0x80;
    const State saved = gState;
    const PendingResortNote resort = gResort;
    const bool clip = gClip;
    gClip = false;
    SeqValueChange(seq, static_cast<int32_t>(d >> 8), kVcPosition);
    // The content may have moved less than asked because of the position limits. The launch,
    // length and start offset follow the distance really applied; if that is 0, none of them
    // changes.
    d = static_cast<int64_t>(gState.applied) * 256;
    gState = saved;
    gClip = clip;
    // The moved events keep their order; the launch's list is the one to re-sort.
    gResort = resort;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) e[5] &= 0x7F;
  }
  launch = song + at;
  const int64_t a = -d;
  Put32(launch, (static_cast<uint32_t>((Get32(launch) & ~0xFF) + a) & ~0xFFu) | launch[0]);
  SetSeqLength(seq, static_cast<int32_t>(GetSeqLength(seq) + d));
  if (uint8_t* s = GetSeq(seq); s && s != NullObject(song))
    Put32(s + SeqField::StartOffset, static_cast<uint32_t>(Get32(s + SeqField::StartOffset) + a));
  if (post) PostUpdateEx(1076, nullptr, seq, nullptr, nullptr);
  return 0;
}

// Returns 1 when events were changed and 0 when none were. Example of the rounds: velocities 100
// and 120 with amount 10. The first becomes 110, the second fails with correction -3, the first
// goes back to 100, and the next round adds 7 to both, giving 107 and 127.
int ValueChange(int table, int32_t entry, int32_t amount, int code) {
  uint8_t* song = CurrentSong();
  const int op = code & 0xFF;
  if (!song) return 0;
  uint8_t* object = SeqTableEntryOrNull(table, entry);
  if (!object || object == NullObject(song)) {
    gClip = false;
    return 0;
  }
  const int bound = gState.trackBound;
  gState = State{};
  gState.trackBound = bound;
  gState.op = op;
  gState.absolute = (code & kValueAbsolute) != 0;
  gState.table = table;
  gState.entry = entry;
  // The walk does not sort, although moved events may now be out of order. The list is only noted
  // here, and RunPendingResort has to be called later.
  if (op == kVcPosition || op == kVcMoveStart || op == 62) gResort = PendingResortNote{table, entry};
  gState.lower = LowerLimitFor(ObjectEvents(object));
  const bool shifted = op == kVcPosition || op == kVcLength || op == 90;
  int64_t amt = amount;
  for (int round = 0; round < 1000; ++round) {
    // A relative amount of 0 means there was nothing to do, or that corrections have used it up:
    // an event at 127 asked for 5 more gives -5, and nothing at all is changed.
    if (!gState.absolute && amt == 0) {
      gClip = false;
      return 0;
    }
    const int64_t a = shifted ? amt * 256 : amt;
    // The kept region values belong to one round. They are emptied before each, so that a
    // take-back returns to the state at the start of that round.
    if (op == kVcMoveStart) {
      ClearRegionWork();
      gState.trims.clear();
      gState.regionEvents.clear();
    }
    gState.count = 0;
    gState.firstSet = false;
    gQuantized.clear();
    uint8_t* list = ObjectEvents(SeqTableEntryOrNull(table, entry));
    std::vector<int64_t> done;                  // offsets of changed heads
    std::vector<std::vector<uint8_t>> before;   // their cells, for absolute changes
    bool failed = false;
    // No step moves the list: it is walked cell by cell up to its end.
    const uint8_t* limit = CellLimit(list);
    for (uint8_t* e = list; (!limit || e + kCellSize <= limit) && Get32(e) < kEndCell; e += kCellSize) {
      // Negative words are continuation cells, which are handled together with their head, so the
      // walk passes over them.
      if (Get32(e) < 0 || !IsSelected(e)) continue;
      if (!gState.firstSet) {
        gState.firstPos = Get32(e) & ~0xFF;
        gState.firstSet = true;
      }
      const int64_t at = e - list;
      if (gState.absolute) before.emplace_back(e, e + kCellSize * std::min(GetEventCellCount(e), 8));
      if (Step(e, a)) {
        failed = true;
        // The failing step has left its event as it was, so its copy is dropped. The copies and
        // the offsets in done must stay in step, as the take-back uses one index for both.
        if (gState.absolute) before.pop_back();
        break;
      }
      done.push_back(at);
      ++gState.count;
    }
    if (!failed) {
      if ((op == kVcPosition || op == kVcTrack || op == kVcLoop) && table == kSeqTable && gResort.entry < 0)
        UpdateLaunches(entry);
      if (op == kVcLoop) PlayListStale() = true;
      if (gState.count > 0 && op == kVcScoreStyle) PostUpdateEx(1035, nullptr, entry, nullptr, nullptr);
      if (gState.illegalLaunch) AlertBox(1, "[1][Illegal LAUNCH found][EXIT]");
      gState.applied = static_cast<int32_t>(amt);
      gClip = false;
      if (op == kVcMoveStart) ClearRegionWork();
      // The list is copied before the loop because a value change started from the hook would
      // clear gQuantized.
      if (op == kVcQuantize && gQuantizeHook) {
        // Quantizing moves cells: it runs once the walk is over.
        const std::vector<int32_t> quantized = gQuantized;
        for (int32_t seq : quantized) gQuantizeHook(seq);
      }
      return gState.count > 0 ? 1 : 0;
    }
    // Take back what was changed, last first.
    const int64_t correction = gState.correction;
    list = ObjectEvents(SeqTableEntryOrNull(table, entry));
    gState.reversing = true;
    for (size_t i = done.size(); i-- > 0;) {
      uint8_t* e = list + done[i];
      // An absolute change cannot be reversed by a negated amount, since the old values are lost,
      // so the saved cells are copied back.
      if (gState.absolute) {
        std::memcpy(e, before[i].data(), before[i].size());
      } else {
        // Clipping is off here so that a backward step that leaves its range is reported as an
        // error rather than quietly ending on the limit.
        const bool clip = gClip;
        gClip = false;
        const int r = Step(e, -a);
        gClip = clip;
        if (r) {
          AlertBox(1, "[1][Value Change Error!][Cancel]");
          gClip = false;
          gState.reversing = false;
          if (op == kVcMoveStart) ClearRegionWork();
          return 0;
        }
      }
      list = ObjectEvents(SeqTableEntryOrNull(table, entry));
    }
    gState.reversing = false;
    // The correction is in 256ths and is rounded away from zero to whole steps: 300 gives 2 and
    // -300 gives -2. Rounding toward zero would leave the next attempt still outside the limit.
    if (shifted) {
      // Toward the inside of the range: up for a lower limit, down for an upper one.
      amt += correction > 0 ? (correction + 255) / 256 : -((-correction + 255) / 256);
    } else {
      amt += correction;
    }
  }
  if (op == kVcMoveStart) ClearRegionWork();
  AlertBox(1, "[1][Some Events have been|set to minimal or|maximal value][OK]");
  gClip = false;
  return 1;
}

int SeqValueChange(int32_t sequence, int32_t amount, int code) {
  // This is the only operation whose range depends on the object. A direct call of ValueChange
  // with kVcTrack uses the bound that was set last.
  if ((code & 0xFF) == kVcTrack) SetTrackBound(kSeqTable, sequence);
  return ValueChange(kSeqTable, sequence, amount, code);
}

// Runs a single step on one event, selected or not, with no further rounds. The result is the
// reverse of ValueChange's: 0 for done and 1 for out of range. The correction is lost with the
// restored state, so a failure leaves nothing to retry with.
int ValueChangeEvent(uint8_t* event, int32_t amount, int code) {
  const State saved = gState;
  gState.op = code & 0xFF;
  gState.absolute = (code & kValueAbsolute) != 0;
  gState.noSideEffects = true;
  const bool shifted = gState.op == kVcPosition || gState.op == kVcLength || gState.op == 90;
  const int r = Step(event, shifted ? int64_t{amount} * 256 : amount);
  gState = saved;
  gClip = false;
  return r;
}
