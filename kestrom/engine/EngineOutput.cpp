/*
 * Turns song event cells into MIDI and instrument output. A played event enters at OutputEvent,
 * which acts on control events itself, applies the track's note settings and passes the rest to
 * SendToObject. That call spends the send budget, finds the object and picks a handler by type;
 * the port handlers end in PortSend, which sends now or queues. RunEngineRequests drains the task
 * queue into the same handlers or straight to the ports. The handlers time note-offs from one
 * shared event position, which must be set before sending. Masks of displaced controllers let a
 * flush return them to rest.
 */
#include "kestrom/engine/EngineOutput.h"

#include "kestrom/editors/Markers.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/audio/AudioInstruments.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/PlayTracks.h"
#include "kestrom/engine/TimedOutput.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventOutput.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/TaskQueue.h"

namespace {

// SendToObject takes one unit for each event, and the event that brings the count to zero is
// refused, so a budget of 10 lets nine events through until it is refilled.
int16_t gBudget = kSendBudget;
// Output and note-offs are timed from here, not from the position stored in the cell. The low byte
// is masked off wherever this is used, as position words keep a status there.
int32_t gEventPosition = 0;
int gSendingPhase = 0;

// Object numbers step by 4 below 0x8000, so object 12 uses slot 3 of the 8192.
constexpr int kObjects = 0x8000 / 4;
ControllerMasks gControllers[kObjects];
ActivityEntry gActivity[kActivityEntries];
// The slot written next; once the ring has wrapped, it is also the oldest entry.
int gActivityWrite = 0;

// A head cell's first word has the position in its upper 24 bits and the status in its low byte.
int32_t CellPosition(const uint8_t* cell) { return Get32(cell) & ~0xFF; }

void Activity(const PlayTrack* track, const uint8_t* cell) {
  ActivityEntry& e = gActivity[gActivityWrite];
  e = ActivityEntry{track ? track->object : 0, cell[0], static_cast<uint8_t>(cell[5] & 0x7F),
                    static_cast<uint8_t>(cell[4] & 0x7F), 0, track ? track->sequence : -1};
  gActivityWrite = (gActivityWrite + 1) % kActivityEntries;
}

// Each mask has one bit per MIDI channel, set while that controller is away from rest. The channel
// is the event's own, before an instrument replaces it, so a reset sent later to the same object
// is mapped the same way.
void UpdateControllerState(int32_t object, const uint8_t* cell) {
  ControllerMasks& m = ControllerState(object);
  const uint16_t bit = static_cast<uint16_t>(1u << (cell[0] & 15));
  auto set = [bit](uint16_t& mask, bool on) { mask = on ? (mask | bit) : (mask & ~bit); };
  switch (cell[0] & 0xF0) {
    case 0xB0:
      if ((cell[5] & 0x7F) == 1) set(m.modulation, (cell[4] & 0x7F) != 0);
      if ((cell[5] & 0x7F) == 64) set(m.sustain, (cell[4] & 0x7F) != 0);
      break;
    case 0xD0: set(m.pressure, (cell[4] & 0x7F) != 0); break;
    // Bend is at rest with 0x40 in the high part, cell[4], and 0 in the low part, cell[5]: the
    // 14-bit value 8192.
    case 0xE0: set(m.bend, !((cell[4] & 0x7F) == 0x40 && (cell[5] & 0x7F) == 0)); break;
    default: break;
  }
}

// Sends one event given by its bytes to an object (a scratch cell).
void SendBytes(int32_t object, uint8_t status, uint8_t data1, uint8_t data2) {
  uint8_t cell[12] = {};
  Put32(cell, static_cast<uint32_t>(gEventPosition & ~0xFF) | status);
  cell[5] = data1;
  cell[4] = data2;
  // The end cell behind the head tells the handlers that there is no length, so no note-off is
  // scheduled.
  Put32(cell + 6, static_cast<uint32_t>(kRecordEndCell));
  SendToObject(cell, object);
}

// ---- Timed calls -----------------------------------------------------------------

void NoteOffCall(PlayTrack* t) { PortOutputBytes(t->user, t->stored[0], t->stored[5], t->stored[4]); }

// The object handlers by type.
void InstrumentHandler(uint8_t* cell, uint8_t* object);
void PortObjectHandler(uint8_t* cell, uint8_t* object);

// What the timed output queue sends for a port object: one short message
// (status and data bytes) or a whole system exclusive message.
void PortBytesCall(const uint8_t* payload, int32_t size, int32_t port, int32_t) {
  // An empty payload must stop here, before its first byte is read.
  if (size <= 0) return;
  if (payload[0] == 0xF0)
    PortLongOutput(port, payload, size);
  else
    PortOutputBytes(port, payload[0], size > 1 ? payload[1] : 0, size > 2 ? payload[2] : 0);
}

// With timestamped output an event goes to the timed output queue at the
// time of its position (at once while the engine itself sends).
void PortSend(int port, int32_t position, const uint8_t* bytes, int count, int32_t kind) {
  if (TimestampedOutput() && !ImmediateOutput()) {
    ScheduleTimedOutput(PortBytesCall, position, bytes, count, port, kind);
    return;
  }
  PortBytesCall(bytes, count, port, 0);
}

// Sends a cell to a port: short messages, system exclusive from the cells,
// and the note-off of a note with a length.
void CellToPort(uint8_t* cell, int port, uint8_t status) {
  const int32_t at = gEventPosition & ~0xFF;
  if (status == 0xF0) {
    uint8_t bytes[4096];
    int n = 0;
    bytes[n++] = 0xF0;
    bytes[n++] = cell[5] & 0x7F;
    bytes[n++] = cell[4] & 0x7F;
    // Continuation cells have the sign bit of their first word set, which the 0x7F mask strips
    // from the data. Bit 7 of byte 5 marks the last cell, and its low three bits then give the
    // byte count: 0x83 means three. The bound leaves room for six more bytes and the closing F7.
    for (uint8_t* c = cell + kCellSize; Get32(c) < 0 && n + 7 < static_cast<int>(sizeof bytes); c += kCellSize) {
      const int count = (c[5] & 0x80) ? (c[5] & 7) : 6;
      for (int i = 0; i < count && i < 6; ++i) bytes[n++] = c[i] & 0x7F;
      if ((c[5] & 0x80)) break;
    }
    if (bytes[n - 1] != 0xF7) bytes[n++] = 0xF7;
    PortSend(port, at, bytes, n, kTimedEvent);
    return;
  }
  uint8_t bytes[3] = {status, cell[5], cell[4]};
  // Program change and channel pressure have a single data byte, which the cell keeps in byte 4;
  // the message needs it first.
  if ((status & 0xE0) == 0xC0) bytes[1] = cell[4], bytes[2] = 0;
  PortSend(port, at, bytes, (status & 0xE0) == 0xC0 ? 2 : 3, kTimedEvent);
  // A note-on with a length schedules its note-off.
  if ((status & 0xF0) == 0x90 && (cell[4] & 0x7F) && Get32(cell + kCellSize) < 0 &&
      Get32(cell + kCellSize) < kEndCell) {
    const uint32_t word = GetU32(cell + kCellSize);
    int32_t length = StoredNoteLength(word);
    // One tick is the least length, so that a zero length does not put the note-off on the
    // note-on's own position.
    if (length < 256) length = 256;
    // A stored position near the end of the range keeps its note-off there.
    const int32_t offAt = static_cast<int32_t>(std::min<int64_t>(int64_t{at} + length, INT32_MAX));
    uint8_t off[12] = {};
    off[0] = static_cast<uint8_t>(0x80 | (status & 15));
    off[5] = cell[5] & 0x7F;
    // The low byte of the length word is the release velocity; with bit 7 set it counts as 0.
    off[4] = (word & 0x80) ? 0 : static_cast<uint8_t>(word & 0x7F);
    // The note-off follows the route its note-on took: the timed output queue, or a timed call
    // carrying the port as its user value.
    if (TimestampedOutput() && !ImmediateOutput()) {
      const uint8_t message[3] = {off[0], off[5], off[4]};
      ScheduleTimedOutput(PortBytesCall, offAt, message, 3, port, kTimedNoteOff);
    } else {
      AddTimedCall(NoteOffCall, offAt, off, port, 3);
    }
  }
}

void PortObjectHandler(uint8_t* cell, uint8_t* object) { CellToPort(cell, object[EnvField::Port], cell[0]); }

// The wave player object: its channel events go to the wave player with the
// output delay, which starts its voices that much later; a note-on with a
// length schedules its note-off.
void WavePlayerSend(uint8_t status, uint8_t data1, uint8_t data2) {
  if (WavePlayerInputHook()) WavePlayerInputHook()(status, data1 & 0x7F, data2 & 0x7F, OutputDelayMs());
}

void WavePlayerNoteOffCall(PlayTrack* t) { WavePlayerSend(t->stored[0], t->stored[5], t->stored[4]); }

void WavePlayerHandler(uint8_t* cell, uint8_t*) {
  // Continuation cells are skipped here; a note's length is read from the cell behind its head.
  if (Get32(cell) < 0) return;
  const uint8_t status = cell[0];
  if (status < 0x80 || status >= 0xF0) return;
  WavePlayerSend(status, cell[5], cell[4]);
  if ((status & 0xF0) == 0x90 && (cell[4] & 0x7F) && Get32(cell + kCellSize) < 0 &&
      Get32(cell + kCellSize) < kEndCell) {
    const uint32_t word = GetU32(cell + kCellSize);
    const int32_t length = std::max(StoredNoteLength(word), 256);
    const int32_t at = gEventPosition & ~0xFF;
    const int32_t offAt = static_cast<int32_t>(std::min<int64_t>(int64_t{at} + length, INT32_MAX));
    // Byte 4 stays 0, so these note-offs have release velocity 0.
    uint8_t off[12] = {};
    off[0] = static_cast<uint8_t>(0x80 | (status & 15));
    off[5] = cell[5] & 0x7F;
    AddTimedCall(WavePlayerNoteOffCall, offAt, off, 0, 3);
  }
}

// Plays a cell with the instrument's channel, key shift, key range and velocity offset. The cell
// is changed in place because CellToPort also reads the length cell behind it, and bytes 4 and 5
// are put back before returning.
void InstrumentHandler(uint8_t* cell, uint8_t* object) {
  uint8_t status = cell[0];
  if (Get32(cell) < 0) return;  // continuation cells come with their head
  if (status >= 0x80 && status < 0xF0) {
    const uint8_t channel = object[EnvField::Channel];
    // Bit 7 of the channel byte keeps the event's own channel. Otherwise the low four bits replace
    // it: 0x93 with channel 2 goes out as 0x92.
    if (!(channel & 0x80)) status = static_cast<uint8_t>((status & 0xF0) | (channel & 15));
  }
  const uint8_t saved5 = cell[5], saved4 = cell[4];
  if ((status & 0xE0) == 0x80) {
    // Note-ons and note-offs get the same shift, so they meet on the same key. The range applies
    // to the shifted key, and the early return comes before the cell is touched.
    const int key = FoldNote((cell[5] & 0x7F) + static_cast<int8_t>(object[67]));
    if (key < object[72] || key > object[73]) return;
    cell[5] = static_cast<uint8_t>(key);
    // A note-on with velocity 0 means note-off in MIDI, so it stays 0, while a sounding note is
    // held at 1 or more so that the offset cannot silence it.
    if ((cell[4] & 0x7F) && (status & 0xF0) == 0x90) {
      int v = (cell[4] & 0x7F) + static_cast<int8_t>(object[66]);
      cell[4] = static_cast<uint8_t>(v < 1 ? 1 : v > 127 ? 127 : v);
    }
  }
  CellToPort(cell, object[EnvField::Port], status);
  cell[5] = saved5;
  cell[4] = saved4;
}

}  // namespace

// ---- Output ----------------------------------------------------------------------

int16_t& SendBudget() { return gBudget; }
int32_t& CurrentEventPosition() { return gEventPosition; }
int& SendingPhase() { return gSendingPhase; }
// The mask keeps the index within 0..8191 whatever the number: -1 gives slot 8191, not an access
// outside the table.
ControllerMasks& ControllerState(int32_t object) { return gControllers[(object & 0x7FFC) / 4]; }
const ActivityEntry* ActivityRing() { return gActivity; }
int ActivityWrite() { return gActivityWrite; }
void SendEventBytes(int32_t object, uint8_t status, uint8_t data1, uint8_t data2) {
  SendBytes(object, status, data1, data2);
}


// Brings a note into 0..127 by whole octaves, keeping its pitch class: 130 becomes 118, 140
// becomes 116, -1 becomes 11 and -12 becomes 0.
int FoldNote(int n) {
  if (n >= 128) return (n - 116) % 12 + 116;
  if (n < 0) return 11 - (11 - n) % 12;
  return n;
}

// Scales the velocity's distance from 64, from none at all (mode 0) through unchanged (6) to
// fourfold (14 and up). For 100, mode 2 gives 82, mode 10 gives 118 and mode 12 gives 136. The
// result may leave 1..127, so the caller must clamp it.
int ApplyVelocityMode(int mode, int v) {
  switch (mode) {
    case 0: return 64;
    case 1: return v / 4 + 48;
    case 2: case 3: case 4: case 5: return v - ((v - 64) >> (mode - 1));
    case 6: return v;
    case 7: case 8: case 9: case 10: return v + ((v - 64) >> (11 - mode));
    case 11: return 2 * v - v / 4 - 48;
    case 12: return 2 * v - 64;
    case 13: return 3 * v - 128;
    default: return 4 * v - 192;
  }
}

// Lengths are ticks << 8. Modes 1 to 5 shorten to 1/4, 1/2, 3/4, 7/8 and 15/16; modes 7 to 14
// lengthen from 17/16 up to fourfold; higher modes play legato.
int32_t ApplyLengthMode(int mode, int32_t L, const uint8_t* note) {
  // Lengthened notes are held at the longest length: a length from a song
  // may be near it already.
  auto held = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, 0x7FFFFF00)); };
  switch (mode) {
    // A fixed 60 ticks, a sixty-fourth note.
    case 0: return 15360;
    case 1: return L / 4;
    case 2: case 3: case 4: case 5: return L - (L >> (mode - 1));
    case 6: return L;
    case 7: case 8: case 9: case 10: return held(int64_t{L} + (L >> (11 - mode)));
    case 11: return held(2 * int64_t{L} - L / 4);
    case 12: return held(2 * int64_t{L});
    case 13: return held(3 * int64_t{L});
    case 14: return held(4 * int64_t{L});
    default: break;
  }
  // Legato: up to the next note-on of the same status in the following 240
  // bytes, from L/512 ticks on.
  if (!note) return L;
  const int32_t start = CellPosition(note);
  // This is half the note's length, rounded down to a tick. Starting there passes over the other
  // notes of a chord, which share the start position.
  const int32_t from = start + (L / 512) * 256;
  for (const uint8_t* c = note + kCellSize; c < note + kCellSize + 240; c += kCellSize) {
    const int32_t w = Get32(c);
    if (w >= kEndCell) break;
    if (w < 0 || c[0] != note[0] || CellPosition(c) < from) continue;
    const int32_t d = CellPosition(c) - start;
    // The note ends two ticks before the next one. A gap above 7680 ticks, eight quarters, leaves
    // the length alone. A next note at the same start gives -512, which the caller must raise to
    // its minimum.
    return d > 0x1E0000 ? L : d - 512;
  }
  return L;
}

// False means the event was not handed on: budget spent, no song, a negative busy value or no such
// object. A unit of budget is used even when one of the later tests refuses.
bool SendToObject(uint8_t* cell, int32_t object) {
  if (--gBudget <= 0) {
    // Holding the count at zero keeps repeated refusals from running the 16-bit value down.
    gBudget = 0;
    return false;
  }
  uint8_t* song = EngineSong();
  if (!song || object < 0 || static_cast<int8_t>(SongBusy(song)) < 0) return false;
  uint8_t* o = SongTableEntryOrNullOf(song, kEnvTable, object & 0x7FFC);
  if (!o || o == NullObject(song)) return false;
  return SendCellToObject(cell, o);
}

// True is also returned for types without a handler, so it does not prove that anything was sent.
bool SendCellToObject(uint8_t* cell, uint8_t* o) {
  switch (o[EnvField::Type] & 0x1F) {
    case 0:
    case 18:
      InstrumentHandler(cell, o);
      break;
    case 1:
    case 9:  // the click object: its notes carry their own channel
      PortObjectHandler(cell, o);
      break;
    case 14:
      SequencerInputEvent(EngineSong(), cell);
      break;
    case 21:
      WavePlayerHandler(cell, o);
      break;
    case 17:  // audio objects: their instrument plug-ins and mixer strips
      InstallInstrumentServices();
      SendMidiToAudioInstrument(cell, o, FindTableEntryOf(EngineSong(), kEnvTable, o));
      break;
    default:
      break;
  }
  return true;
}

// The upper 24 bits store the length negated: 0xFFFC4000 gives 0x3C000, or 960 ticks. Negating in
// 64 bits lets the extreme 0x80000000 be capped instead of overflowing.
int32_t StoredNoteLength(uint32_t word) {
  const int64_t length = -int64_t{static_cast<int32_t>(word & 0xFFFFFF00u)};
  return static_cast<int32_t>(std::min<int64_t>(length, 0x7FFFFF00));
}

// Plays one cell for a track, or without track settings when track is null. The caller sets
// CurrentEventPosition first, since the handlers time their output from it. Cells changed for
// sending are restored before returning.
void OutputEvent(uint8_t* song, uint8_t* cell, int32_t object, PlayTrack* track, int32_t p) {
  if (Get32(cell) < 0) {
    SendToObject(cell, object);
    return;
  }
  const uint8_t status = cell[0];
  if (status < 0x10) return;
  switch (status & 0xF0) {
    case 0x10:
    case 0x30:
    case 0x40:
    case 0x50:
      return;
    case 0x20:
      if (status == kStatusLaunch) StartLaunchTrack(song, cell, track);
      return;
    case 0x60:
      if ((cell[5] & 0x7F) == 0x7F) NoteTempoEvent(song, cell);
      return;
    case 0x70:
      if ((cell[5] & 0x7F) == 52) {
        SetSongByte(song, EngineSongField::PlayFlag, 0);
        return;
      }
      if ((cell[5] & 0x7F) == 49) {
        // A screenset change for the user interface's next step.
        RequestScreensetFromEngine(cell[4] & 0x7F);
        return;
      }
      if ((cell[5] & 0x7F) == 53) {
        RequestRecordWindow((cell[4] & 0x7F) + 1);
        return;
      }
      if ((cell[5] & 0x7F) == 51) {
        JumpToMarker(song, cell[4] & 0x7F);
        return;
      }
      if ((cell[5] & 0x7F) == 50) {
        // MIDI's Song Select has its number as the first data byte, so the value moves there from
        // cell[4].
        SendBytes(object, 0xF3, static_cast<uint8_t>(cell[4] & 0x7F), 0);
        return;
      }
      SendToObject(cell, object);
      return;
    case 0x80:
    case 0x90: {
      const bool hasLength = Get32(cell + kCellSize) < 0;
      // A stored length of exactly two ticks marks a note that is not played.
      if (hasLength && (GetU32(cell + kCellSize) & 0xFFFFFF00u) == static_cast<uint32_t>(-2 * 256)) return;
      uint8_t saved[12];
      // The copy covers the head and its length word. Both are rewritten below for the handlers
      // and must be back in place afterwards, or each pass would transpose the note again.
      std::memcpy(saved, cell, sizeof saved);
      int n = (cell[5] & 0x7F) + (track ? track->transpose : 0);
      cell[5] = static_cast<uint8_t>(FoldNote(n));
      if (cell[4] & 0x7F) {
        int v = ApplyVelocityMode(track ? track->velocityMode : 6, cell[4] & 0x7F) + (track ? track->velocityOffset : 0);
        cell[4] = static_cast<uint8_t>(v < 1 ? 1 : v > 127 ? 127 : v);
      }
      // Logged after the changes above, so the ring shows the key and velocity actually passed on.
      if (track) Activity(track, cell);
      if (hasLength) {
        int32_t length = StoredNoteLength(GetU32(cell + kCellSize));
        length = ApplyLengthMode(track ? track->lengthMode : 6, length, cell);
        if (track && track->clipAtEnd) {
          // What is left between the note and the track's end, in the cells' own positions. It can
          // be zero or negative; the one-tick minimum below then applies.
          const int64_t room = int64_t{track->end} - track->offset - CellPosition(cell);
          if (length > room) length = static_cast<int32_t>(room);
        }
        if (length < 256) length = 256;
        // Stores the length negated again and keeps the low byte, the release velocity. The
        // continuation bit must stay set, or the handlers would no longer see a length.
        Put32(cell + kCellSize, (0u - static_cast<uint32_t>(length & ~0xFF)) | (GetU32(cell + kCellSize) & 0xFF) |
                                    kContinuationCell);
      }
      SendToObject(cell, object);
      std::memcpy(cell, saved, sizeof saved);
      return;
    }
    case 0xC0: {
      // The bank is stored plus one, with 0 for none. A value of 3 sends controller 0 with 0 and
      // controller 32 with 2, and these must precede the program change to affect it.
      const int bank = cell[5] & 0x7F;
      if (bank) {
        SendBytes(object, static_cast<uint8_t>(0xB0 | (status & 15)), 0, 0);
        SendBytes(object, static_cast<uint8_t>(0xB0 | (status & 15)), 32, static_cast<uint8_t>(bank - 1));
      }
      SendBytes(object, status, 0, static_cast<uint8_t>(cell[4] & 0x7F));
      return;
    }
    default: {
      if (track) Activity(track, cell);
      const uint8_t b4 = cell[4], b5 = cell[5];
      cell[4] &= 0x7F;
      cell[5] &= 0x7F;
      SendToObject(cell, object);
      // The masks are updated even if the send was refused, and before the original data bytes
      // return, as the cell is still the masked one.
      if (status < 0xF0) UpdateControllerState(object, cell);
      cell[4] = b4;
      cell[5] = b5;
      (void)p;
      return;
    }
  }
}

void JumpToMarker(uint8_t* song, int number) {
  if (!song || number < 1) return;
  uint8_t* list = SongTableEntryOrNullOf(song, kMarkerTable, kMarkerList);
  if (!list || list == NullObject(song)) return;
  // The markers count from 1 in list order; the locators take the marker's
  // span (to the next marker, or the song end after the last one).
  int n = 0;
  int32_t at = -1, next = -1;
  for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e)) {
    if (e[0] != kStatusDataBlock) continue;
    if (at >= 0) {
      next = Get32(e) & ~0xFF;
      break;
    }
    if (++n == number) at = Get32(e) & ~0xFF;
  }
  if (at < 0) return;
  const int32_t end = Get32(song + SongField::SongEnd);
  SetEnginePosition(song, at);
  SetSongWord(song, EngineSongField::LeftLocator, at);
  // A following marker at the same position gives no span, so the song end is used; if that is not
  // later either, both locators meet at the marker.
  SetSongWord(song, EngineSongField::RightLocator, next > at ? next : end > at ? end : at);
}

// Forgets held controllers of objects that no longer exist, under the engine guard because the
// engine updates the same masks. Slot 0 is kept without a lookup.
void RebuildControllerStateTable(uint8_t* song) {
  if (!song) return;
  EngineGuard guard;
  for (int i = 0; i < kObjects; ++i) {
    ControllerMasks& m = gControllers[i];
    if (!(m.bend | m.pressure | m.modulation | m.sustain)) continue;
    uint8_t* o = SongTableEntryOrNullOf(song, kEnvTable, i * 4);
    if (i > 0 && (!o || o == NullObject(song))) m = ControllerMasks{};
  }
}

void ResetControllers() {
  for (int i = 0; i < kObjects; ++i) {
    ControllerMasks& m = gControllers[i];
    if (!(m.bend | m.pressure | m.modulation | m.sustain)) continue;
    const ControllerMasks held = m;
    // Cleared before sending; SendBytes bypasses OutputEvent, so the resets do not mark the masks
    // again.
    m = ControllerMasks{};
    for (int ch = 0; ch < 16; ++ch) {
      const uint16_t bit = static_cast<uint16_t>(1u << ch);
      const uint8_t c = static_cast<uint8_t>(ch);
      // Refilled for each channel, which needs at most four messages, so a long reset does not run
      // out partway.
      gBudget = kSendBudget;
      if (held.bend & bit) SendBytes(i * 4, 0xE0 | c, 0, 0x40);
      if (held.pressure & bit) SendBytes(i * 4, 0xD0 | c, 0, 0);
      if (held.modulation & bit) SendBytes(i * 4, 0xB0 | c, 1, 0);
      if (held.sustain & bit) SendBytes(i * 4, 0xB0 | c, 64, 0);
    }
  }
}

// Ends pending notes, then returns the controllers to rest. The budget is refilled first because
// playback may have used it up. A missing song counts as stopped.
void FlushPendingNotes(int kind) {
  gBudget = kSendBudget;
  RunPendingNoteOffs();
  ResetControllers();
  // A locate, and a stop while stopped, also empty the timed output queue:
  // its note-offs go out, everything else is dropped.
  uint8_t* song = EngineSong();
  if (kind == 2 || (kind == 1 && !(song && SongByte(song, EngineSongField::PlayFlag)))) FlushTimedOutput(0);
}

namespace {
// A row's index is its bit in the reset preference, so reordering the rows would change what a
// stored preference selects.
const ResetMessage kResetMessages[kResetMessageCount] = {
    {"Pitch Bend (center)", 0xE0, 0x00, 0x40},   {"Channel Pressure (0)", 0xD0, 0x00, 0x00},
    {"Modulation (0)", 0xB0, 0x01, 0x00},        {"Sustain (off)", 0xB0, 0x40, 0x00},
    {"All Notes Off", 0xB0, 0x7B, 0x00},         {"Reset All Controllers", 0xB0, 0x79, 0x00},
    {"Main Volume (100)", 0xB0, 0x07, 0x64},     {"Pan (center)", 0xB0, 0x0A, 0x40},
};
}  // namespace

const ResetMessage* ResetMessages() { return kResetMessages; }

void SendResetMessages() {
  // A mask of 5 selects rows 0 and 2, bend and modulation, and sends 32 messages over the 16
  // channels. They go straight to the ports and use no send budget.
  const uint8_t mask = PrefsBlock()[kPrefsResetMessages];
  for (int i = 0; i < kResetMessageCount; ++i) {
    if (!(mask & (1u << i))) continue;
    const ResetMessage& m = kResetMessages[i];
    for (uint8_t channel = 0; channel < 16; ++channel)
      PortOutputBytes(0, static_cast<uint8_t>(m.status | channel), m.data1, m.data2);
  }
}

void RunEngineRequests(uint8_t* song) {
  bool first = true;
  kestrom::DrainTaskQueue([&](const kestrom::TaskRecord& r) {
    // With a restart pending and the song not busy, old notes are flushed once, ahead of the first
    // record, so the flush precedes whatever the records send. An empty queue causes no flush.
    if (first && static_cast<int8_t>(SongBusy(song)) == 0 && (SongByte(song, EngineSongField::EngineRequests) & 1))
      FlushPendingNotes(2);
    first = false;
    switch (r.command) {
      case 1:
        FlushPendingNotes(1);
        break;
      case 10:
      case 16:
      case 17:
      case 19:
        if (r.length >= 20) {
          // The event travels in the record: its first word, the object,
          // its data bytes and its length word.
          uint8_t cell[18] = {};
          Put32(cell, static_cast<uint32_t>(r.a1));
          Put16(cell + 4, static_cast<uint16_t>(r.a3));
          Put32(cell + 6, static_cast<uint32_t>(r.a4));
          // A word that is not negative is no length, so an end cell takes its place and no
          // note-off follows.
          if (Get32(cell + 6) >= 0) Put32(cell + 6, static_cast<uint32_t>(kRecordEndCell));
          Put32(cell + 12, static_cast<uint32_t>(kRecordEndCell));
          gEventPosition = SongWord(song, EngineSongField::Position);
          // The record's own position is replaced by the current song position and just its status
          // byte kept, so a note-off is counted from now.
          Put32(cell, (static_cast<uint32_t>(gEventPosition) & ~0xFFu) | cell[0]);
          // Commands 19 and 10 only raise a low budget, to 10 and 50, and leave a larger one
          // alone; 16 and 17 refill it.
          gBudget = r.command == 19 ? (gBudget < 10 ? 10 : gBudget)
                    : r.command == 10 ? (gBudget < 50 ? 50 : gBudget)
                                      : kSendBudget;
          // A single event sent on request, not the song's playback.
          gSendingPhase = 4;
          // The event goes past OutputEvent, so no track settings apply and the controller masks
          // stay unchanged.
          SendToObject(cell, r.a2);
          gSendingPhase = 0;
        }
        break;
      case 5:
        // Thru off: the keys still held at the input end through the thru
        // object before it changes.
        ReleaseHeldInputNotes(song);
        break;
      case 20:
        // A preview of a range, only while stopped.
        if (!SongByte(song, EngineSongField::PlayFlag)) PreviewRange(song, r.a1, r.a2);
        break;
      case 7:
        // An event for the default output: every port (the panic's note-offs).
        PortOutputBytes(0, static_cast<uint8_t>(r.a1), static_cast<uint8_t>(r.a2 & 0x7F),
                        static_cast<uint8_t>(r.a2 >> 8 & 0x7F));
        break;
      case 4:
      case 6:
        // The MIDI reset: the enabled reset messages to every port.
        SendResetMessages();
        break;
      default:  // others have no meaning here
        break;
    }
  });
}
