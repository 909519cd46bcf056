#include "kestrom/engine/EngineOutput.h"

#include <cstring>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/TaskQueue.h"

namespace {

PlayTrack gPool[kPlayTrackPool];
PlayTrack* gFree = nullptr;
bool gPoolReady = false;
int gDropped = 0;
int16_t gBudget = kSendBudget;
int32_t gEventPosition = 0;
bool gChaseOnly = false;
const uint8_t* gTempoEvent = nullptr;

constexpr int kObjects = 0x8000 / 4;
ControllerMasks gControllers[kObjects];
ActivityEntry gActivity[kActivityEntries];
int gActivityWrite = 0;

PlayTrack& Head() {
  PlayTrack& h = PlayTrackList();
  h.due = 0x7FFFFFFF;
  return h;
}

void InitPool() {
  if (gPoolReady) return;
  gFree = nullptr;
  for (PlayTrack& t : gPool) {
    t = PlayTrack{};
    t.next = gFree;
    gFree = &t;
  }
  gPoolReady = true;
}

PlayTrack* TakeTrack() {
  InitPool();
  PlayTrack* t = gFree;
  if (!t) return nullptr;
  gFree = t->next;
  *t = PlayTrack{};
  return t;
}

void FreeTrack(PlayTrack* t) {
  t->flags30 = 0;
  t->next = gFree;
  gFree = t;
}

// Puts a track into the list before the first one due at the same time or
// later.
void Insert(PlayTrack* t) {
  PlayTrack& head = Head();
  PlayTrack* prev = &head;
  while (prev->next != &head && prev->next->due < t->due) prev = prev->next;
  t->next = prev->next;
  prev->next = t;
}

void PlayHandler(PlayTrack*) {}

bool IsHead(const uint8_t* cell) { return cell && Get32(cell) >= 0 && Get32(cell) < kEndCell; }
int32_t CellPosition(const uint8_t* cell) { return Get32(cell) & ~0xFF; }

// The first head of a list at or after a cell, or null.
uint8_t* Head(uint8_t* cell) {
  while (cell && Get32(cell) < 0) cell += kCellSize;
  return IsHead(cell) ? cell : nullptr;
}

uint8_t* NextHead(uint8_t* cell) { return Head(cell + kCellSize); }

void StartTrack(uint8_t* events, int32_t object, int32_t offset, int32_t end, const PlayTrack* parent) {
  uint8_t* first = Head(events);
  if (!first) return;
  PlayTrack* t = TakeTrack();
  if (!t) {
    ++gDropped;
    return;
  }
  t->flags30 = kPlayTrackActive;
  t->flags52 = kPlayTrackInSong;
  t->handler = PlayHandler;
  t->event = first;
  t->list = first;
  t->offset = offset;
  t->end = end;
  t->object = object;
  if (parent) {
    t->transpose = parent->transpose;
    t->velocityOffset = parent->velocityOffset;
    t->velocityMode = parent->velocityMode;
    t->lengthMode = parent->lengthMode;
  }
  t->due = CellPosition(first) + offset;
  if (t->due >= end) {
    FreeTrack(t);
    return;
  }
  Insert(t);
}

int32_t FolderOrigin(uint8_t* song) { return Get32(song + SongField::FolderOrigin); }

int32_t SongEndPosition(uint8_t* song) {
  const int32_t end = Get32(song + SongField::SongEnd);
  return end > 0 && end < kSongEndLimit ? end : kSongEndLimit;
}

// A launch event starts a track for its sequence.
void StartLaunchTrack(uint8_t* song, uint8_t* launch, const PlayTrack* parent) {
  const int32_t sequence = GetU16(launch + 12);
  const int32_t object = GetU16(launch + 16) & 0x7FFC;
  if (sequence <= 0 || (sequence & 3)) return;
  if (object != 32 && object < 64) return;
  uint8_t* seq = SongTableEntryOrNullOf(song, kSeqTable, sequence);
  if (!seq || seq == NullObject(song)) return;
  // A sequence's events count from bar 1 of its own. Launch positions are
  // folder coordinates, in which the folder origin stands for that bar 1:
  // the sequence's bar 1 plays at the parent's offset + position - origin.
  const int32_t offset = (parent ? parent->offset : 0) + CellPosition(launch) - FolderOrigin(song);
  StartTrack(ObjectEvents(seq), object, offset, SongEndPosition(song), parent);
}

void Activity(const PlayTrack* track, const uint8_t* cell) {
  ActivityEntry& e = gActivity[gActivityWrite];
  e = ActivityEntry{track ? track->object : 0, cell[0], static_cast<uint8_t>(cell[5] & 0x7F),
                    static_cast<uint8_t>(cell[4] & 0x7F), 0};
  gActivityWrite = (gActivityWrite + 1) % kActivityEntries;
}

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
  Put32(cell + 6, static_cast<uint32_t>(kRecordEndCell));
  SendToObject(cell, object);
}

// ---- Timed calls -----------------------------------------------------------------

void NoteOffCall(PlayTrack* t) { PortOutputBytes(t->user, t->stored[0], t->stored[5], t->stored[4]); }

void MidiClockCall(PlayTrack* t) {
  uint8_t* song = EngineSong();
  if (!song) return;
  SendSyncByte(song, 0xF8);
  t->due += kMidiClockStep;
}

// The object handlers by type.
void InstrumentHandler(uint8_t* cell, uint8_t* object);
void PortObjectHandler(uint8_t* cell, uint8_t* object);

// Sends a cell to a port: short messages, system exclusive from the cells,
// and the note-off of a note with a length.
void CellToPort(uint8_t* cell, int port, uint8_t status) {
  if (status == 0xF0) {
    uint8_t bytes[4096];
    int n = 0;
    bytes[n++] = 0xF0;
    bytes[n++] = cell[5] & 0x7F;
    bytes[n++] = cell[4] & 0x7F;
    for (uint8_t* c = cell + kCellSize; Get32(c) < 0 && n + 7 < static_cast<int>(sizeof bytes); c += kCellSize) {
      const int count = (c[5] & 0x80) ? (c[5] & 7) : 6;
      for (int i = 0; i < count && i < 6; ++i) bytes[n++] = c[i] & 0x7F;
      if ((c[5] & 0x80)) break;
    }
    if (bytes[n - 1] != 0xF7) bytes[n++] = 0xF7;
    PortLongOutput(port, bytes, n);
    return;
  }
  if ((status & 0xE0) == 0xC0)
    PortOutputBytes(port, status, cell[4], 0);
  else
    PortOutputBytes(port, status, cell[5], cell[4]);
  // A note-on with a length schedules its note-off.
  if ((status & 0xF0) == 0x90 && (cell[4] & 0x7F) && Get32(cell + kCellSize) < 0 &&
      Get32(cell + kCellSize) < kEndCell) {
    const uint32_t word = GetU32(cell + kCellSize);
    const int32_t length = -static_cast<int32_t>(word & 0xFFFFFF00u);
    uint8_t off[12] = {};
    off[0] = static_cast<uint8_t>(0x80 | (status & 15));
    off[5] = cell[5] & 0x7F;
    off[4] = (word & 0x80) ? 0 : static_cast<uint8_t>(word & 0x7F);
    AddTimedCall(NoteOffCall, (gEventPosition & ~0xFF) + (length > 256 ? length : 256), off, port, 3);
  }
}

void PortObjectHandler(uint8_t* cell, uint8_t* object) { CellToPort(cell, object[EnvField::Port], cell[0]); }

void InstrumentHandler(uint8_t* cell, uint8_t* object) {
  uint8_t status = cell[0];
  if (Get32(cell) < 0) return;  // continuation cells come with their head
  if (status >= 0x80 && status < 0xF0) {
    const uint8_t channel = object[EnvField::Channel];
    if (!(channel & 0x80)) status = static_cast<uint8_t>((status & 0xF0) | (channel & 15));
  }
  const uint8_t saved5 = cell[5], saved4 = cell[4];
  if ((status & 0xE0) == 0x80) {
    const int key = FoldNote((cell[5] & 0x7F) + static_cast<int8_t>(object[67]));
    if (key < object[72] || key > object[73]) return;
    cell[5] = static_cast<uint8_t>(key);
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

// ---- Play tracks --------------------------------------------------------------------

int& DroppedTracks() { return gDropped; }
int16_t& SendBudget() { return gBudget; }
int32_t& CurrentEventPosition() { return gEventPosition; }
ControllerMasks& ControllerState(int32_t object) { return gControllers[(object & 0x7FFC) / 4]; }
const ActivityEntry* ActivityRing() { return gActivity; }
int ActivityWrite() { return gActivityWrite; }

int32_t FirstDuePosition() {
  PlayTrack& head = Head();
  return head.next == &head ? 0x7FFFFFFF : head.next->due;
}

int ActivePlayTracks() {
  int n = 0;
  PlayTrack& head = Head();
  for (PlayTrack* t = head.next; t != &head; t = t->next) ++n;
  return n;
}

bool AddTimedCall(void (*routine)(PlayTrack*), int32_t position, const uint8_t* event, int32_t user, uint8_t kind) {
  if (position > 0x7EFFFF9C) return false;
  PlayTrack* t = TakeTrack();
  if (!t) {
    if (kind == 3) {
      PlayTrack now;
      if (event) std::memcpy(now.stored, event, sizeof now.stored);
      now.user = user;
      routine(&now);
    }
    return false;
  }
  t->flags30 = kPlayTrackActive;
  t->kind = static_cast<uint8_t>(1 | kind << 1);
  t->routine = routine;
  t->due = position;
  t->user = user;
  if (event) std::memcpy(t->stored, event, sizeof t->stored);
  Insert(t);
  return true;
}

void ReleasePlayTracks(bool flush) {
  InitPool();
  PlayTrack& head = Head();
  while (head.next != &head) {
    PlayTrack* t = head.next;
    head.next = t->next;
    if (flush && (t->kind >> 1) == 3 && t->routine) t->routine(t);
    FreeTrack(t);
  }
}

namespace {

void ProcessPlayTrack(uint8_t* song, PlayTrack* t, int32_t p) {
  gEventPosition = t->due & ~0xFF;
  if (t->kind & 1) {
    // A timed call finishes unless its routine moved it on.
    gBudget = kSendBudget;
    const int32_t due = t->due;
    t->routine(t);
    if (t->due == due) t->due = 0x7FFFFFFF;
    return;
  }
  if (t->handler != PlayHandler) {  // the song removed the track's events
    t->due = 0x7FFFFFFF;
    return;
  }
  uint8_t* cell = t->event;
  while (cell && CellPosition(cell) + t->offset <= p) {
    gEventPosition = CellPosition(cell) + t->offset;
    if (!gChaseOnly || cell[0] == kStatusLaunch || cell[0] == kStatusTempo) {
      gBudget = kSendBudget;
      OutputEvent(song, cell, t->object, t, p);
    }
    cell = NextHead(cell);
  }
  if (cell && CellPosition(cell) + t->offset < t->end) {
    t->event = cell;
    t->due = CellPosition(cell) + t->offset;
  } else {
    t->event = nullptr;
    t->due = 0x7FFFFFFF;
  }
}

}  // namespace

void PlayTracksUpTo(uint8_t* song, int32_t p) {
  if (!gChaseOnly) p |= 0xFF;
  PlayTrack& head = Head();
  for (int round = 0; round < 10; ++round) {
    if (head.next == &head || head.next->due > p) return;
    // Take the due tracks off the list, process them and put them back in
    // order; tracks that launches start meanwhile go in at once.
    PlayTrack* due = nullptr;
    PlayTrack** tail = &due;
    while (head.next != &head && head.next->due <= p) {
      PlayTrack* t = head.next;
      head.next = t->next;
      t->next = nullptr;
      *tail = t;
      tail = &t->next;
    }
    for (PlayTrack* t = due; t;) {
      PlayTrack* next = t->next;
      ProcessPlayTrack(song, t, p);
      // During the chase finished tracks stay, so that what they played
      // before the position can be chased.
      if (t->due >= kTrackFinished && !gChaseOnly)
        FreeTrack(t);
      else
        Insert(t);
      t = next;
    }
  }
}

namespace {

void ApplyTempo(uint8_t* song, const uint8_t* event, bool atEvent) {
  const int32_t tempo = static_cast<int32_t>(GetU32(event + 2 * kCellSize) & 0x7FFFFFFFu);
  if (tempo <= 0) return;
  SetSongWord(song, EngineSongField::Tempo, tempo);
  EngineClockState& c = EngineClock();
  if (atEvent && !c.tempoHold) {
    // The new tempo counts from the event's own position: the reference
    // moves to the time at which the old tempo reached it.
    const int32_t position = CellPosition(event);
    c.refTime += static_cast<uint64_t>(TicksToMicroseconds((position - c.refPosition) >> 8, c.tempo));
    c.refPosition = position;
    c.tempo = tempo;
  }
  SetEngineTempo(tempo, song);
}

// The chase of program changes, controllers, pressure and pitch bend that
// come before the position in one track.
void ChaseTrack(uint8_t* song, PlayTrack* t, int32_t p) {
  if (t->kind & 1) return;
  uint8_t* seqStart = t->list;
  if (!seqStart) return;
  static int16_t program[16], bend[16], pressure[16];
  static int16_t controller[16][128];
  for (int ch = 0; ch < 16; ++ch) {
    program[ch] = bend[ch] = pressure[ch] = -1;
    for (int16_t& v : controller[ch]) v = -1;
  }
  // Notes that sound on over the position, by less than 0x28000 positions.
  static uint8_t* sounding[64];
  int soundingCount = 0;
  uint8_t* cell = Head(seqStart);
  for (; cell && CellPosition(cell) + t->offset < p; cell = NextHead(cell)) {
    const int ch = cell[0] & 15;
    if ((cell[0] & 0xF0) == 0x90 && (cell[4] & 0x7F) && Get32(cell + kCellSize) < 0 &&
        soundingCount < static_cast<int>(sizeof sounding / sizeof sounding[0])) {
      const int32_t length = -static_cast<int32_t>(GetU32(cell + kCellSize) & 0xFFFFFF00u);
      const int32_t beyond = CellPosition(cell) + t->offset + length - p;
      if (beyond > 0 && beyond < 0x28000) sounding[soundingCount++] = cell;
    }
    switch (cell[0] & 0xF0) {
      case 0xC0: program[ch] = cell[4] & 0x7F; break;
      case 0xB0: controller[ch][cell[5] & 0x7F] = cell[4] & 0x7F; break;
      case 0xD0: pressure[ch] = cell[4] & 0x7F; break;
      case 0xE0: bend[ch] = static_cast<int16_t>((cell[4] & 0x7F) << 7 | (cell[5] & 0x7F)); break;
      default: break;
    }
  }
  // Controllers in the order that puts parameter selections before their
  // data entry.
  static const auto order = [] {
    struct Order {
      uint8_t n[128];
      int count;
    } o{};
    for (int c = 120; c >= 101; --c) o.n[o.count++] = static_cast<uint8_t>(c);
    o.n[o.count++] = 6;
    for (int c = 99; c >= 8; --c) o.n[o.count++] = static_cast<uint8_t>(c);
    for (int c = 5; c >= 0; --c) o.n[o.count++] = static_cast<uint8_t>(c);
    o.n[o.count++] = 7;
    o.n[o.count++] = 100;
    return o;
  }();
  for (int ch = 0; ch < 16; ++ch) {
    const uint8_t s = static_cast<uint8_t>(ch);
    if (program[ch] >= 0) SendBytes(t->object, 0xC0 | s, 0, static_cast<uint8_t>(program[ch]));
    for (int i = 0; i < order.count; ++i) {
      const int c = order.n[i];
      if (controller[ch][c] >= 0) SendBytes(t->object, 0xB0 | s, static_cast<uint8_t>(c), static_cast<uint8_t>(controller[ch][c]));
    }
    if (pressure[ch] >= 0) SendBytes(t->object, 0xD0 | s, 0, static_cast<uint8_t>(pressure[ch]));
    if (bend[ch] >= 0) SendBytes(t->object, 0xE0 | s, static_cast<uint8_t>(bend[ch] & 0x7F), static_cast<uint8_t>(bend[ch] >> 7));
  }
  // The notes again with what remains of them; a drum object plays one-shot
  // material and gets none.
  uint8_t* o = SongTableEntryOrNullOf(song, kEnvTable, t->object & 0x7FFC);
  if (o && o != NullObject(song) && (o[EnvField::Type] & 0x1F) == 5) return;
  for (int i = 0; i < soundingCount; ++i) {
    const uint8_t* n = sounding[i];
    const int32_t length = -static_cast<int32_t>(GetU32(n + kCellSize) & 0xFFFFFF00u);
    const int32_t remaining = CellPosition(n) + t->offset + length - p;
    uint8_t note[18];
    Put32(note, static_cast<uint32_t>((p - t->offset) & ~0xFF) | n[0]);
    note[4] = n[4];
    note[5] = n[5];
    Put32(note + kCellSize, (0u - static_cast<uint32_t>(remaining & ~0xFF)) | (GetU32(n + kCellSize) & 0xFF) |
                                kContinuationCell);
    Put16(note + kCellSize + 4, 0);
    Put32(note + 2 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
    Put16(note + 2 * kCellSize + 4, 0);
    gEventPosition = p;
    gBudget = kSendBudget;
    OutputEvent(song, note, t->object, t, p);
  }
}

}  // namespace

void RebuildAtPosition(uint8_t* song) {
  if (!song || static_cast<int8_t>(SongBusy(song)) != 0) return;
  const uint8_t requests = SongByte(song, EngineSongField::EngineRequests);
  const bool restart = (requests & 1) != 0;
  // A locate builds at its position; an edit of the song while it plays
  // builds at the song position, so that nothing before it plays again.
  const int32_t p = !restart && EngineRunning() ? (SongWord(song, EngineSongField::Position) & ~0xFF) + 256
                                                : SongWord(song, EngineSongField::StopPosition);
  gEventPosition = p;
  FlushPendingNotes(2);
  ReleasePlayTracks(false);
  gTempoEvent = nullptr;
  // The root folder's arrangement and the tempo list.
  const int32_t root = Get32(song + SongField::RootFolder);
  uint8_t* rootSeq = SongTableEntryOrNullOf(song, kSeqTable, root);
  // The root folder plays at its own start offset.
  if (rootSeq && rootSeq != NullObject(song))
    StartTrack(ObjectEvents(rootSeq), -1, Get32(rootSeq + SeqField::StartOffset), SongEndPosition(song), nullptr);
  uint8_t* tempoList = SongTableEntryOrNullOf(song, kTempoTable, 0);
  if (tempoList && tempoList != NullObject(song)) StartTrack(ObjectEvents(tempoList), -1, 0, kSongEndLimit, nullptr);
  // Everything before the position with the chase-only handler: launches
  // start their tracks, tempo events become current.
  gChaseOnly = true;
  PlayTracksUpTo(song, p - 1);
  gChaseOnly = false;
  if (restart || (requests & 4)) {
    PlayTrack& head = Head();
    for (PlayTrack* t = head.next; t != &head; t = t->next) {
      gEventPosition = p;
      ChaseTrack(song, t, p);
    }
  }
  {
    PlayTrack& head = Head();
    for (PlayTrack* prev = &head; prev->next != &head;) {
      PlayTrack* t = prev->next;
      if (t->due >= kTrackFinished) {
        prev->next = t->next;
        FreeTrack(t);
      } else {
        prev = t;
      }
    }
  }
  const uint8_t* tempo = gTempoEvent;
  EngineClockState& c = EngineClock();
  if (tempo && !c.tempoHold) {
    // The tempo in effect: its position and time become the anchor, so the
    // clock re-bases from it below.
    const int32_t value = static_cast<int32_t>(GetU32(tempo + 2 * kCellSize) & 0x7FFFFFFFu);
    if (value > 0) SetSongWord(song, EngineSongField::Tempo, value);
  }
  SetEngineTempo(SongWord(song, EngineSongField::Tempo), song);
  if (!(song[EngineSongField::SyncFlags] & 1)) {
    const int32_t rel = p - kBar1;
    int32_t next = rel <= 0 ? kBar1 + (rel / kMidiClockStep) * kMidiClockStep
                            : kBar1 + (rel + kMidiClockStep - 1) / kMidiClockStep * kMidiClockStep;
    AddTimedCall(MidiClockCall, next, nullptr, 0, 1);
  }
  if (restart) {
    SetSongWord(song, EngineSongField::Position, p);
    RebaseEngineClock(song, song[EngineSongField::SyncSource]);
    c.refPosition = p;
    c.refTime = ReadEngineClock();
  }
  SetSongBusy(song, 1);
  SetSongByte(song, EngineSongField::EngineRequests, 0);
}

void AdvancePlayTracks(uint8_t* song) {
  const int8_t state = static_cast<int8_t>(SongBusy(song));
  if (state < 0) return;
  if (state == 0) RebuildAtPosition(song);
  PlayTracksUpTo(song, SongWord(song, EngineSongField::Position));
}

// ---- Output ----------------------------------------------------------------------

int FoldNote(int n) {
  if (n >= 128) return (n - 116) % 12 + 116;
  if (n < 0) return 11 - (11 - n) % 12;
  return n;
}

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

int32_t ApplyLengthMode(int mode, int32_t L, const uint8_t* note) {
  switch (mode) {
    case 0: return 15360;
    case 1: return L / 4;
    case 2: case 3: case 4: case 5: return L - (L >> (mode - 1));
    case 6: return L;
    case 7: case 8: case 9: case 10: return L + (L >> (11 - mode));
    case 11: return 2 * L - L / 4;
    case 12: return 2 * L;
    case 13: return 3 * L;
    case 14: return 4 * L;
    default: break;
  }
  // Legato: up to the next note-on of the same status in the following 240
  // bytes, from L/512 ticks on.
  if (!note) return L;
  const int32_t start = CellPosition(note);
  const int32_t from = start + (L / 512) * 256;
  for (const uint8_t* c = note + kCellSize; c < note + kCellSize + 240; c += kCellSize) {
    const int32_t w = Get32(c);
    if (w >= kEndCell) break;
    if (w < 0 || c[0] != note[0] || CellPosition(c) < from) continue;
    const int32_t d = CellPosition(c) - start;
    return d > 0x1E0000 ? L : d - 512;
  }
  return L;
}

bool SendToObject(uint8_t* cell, int32_t object) {
  if (--gBudget <= 0) {
    gBudget = 0;
    return false;
  }
  uint8_t* song = EngineSong();
  if (!song || object < 0 || static_cast<int8_t>(SongBusy(song)) < 0) return false;
  uint8_t* o = SongTableEntryOrNullOf(song, kEnvTable, object & 0x7FFC);
  if (!o || o == NullObject(song)) return false;
  return SendCellToObject(cell, o);
}

bool SendCellToObject(uint8_t* cell, uint8_t* o) {
  switch (o[EnvField::Type] & 0x1F) {
    case 0:
    case 18:
      InstrumentHandler(cell, o);
      break;
    case 1:
      PortObjectHandler(cell, o);
      break;
    default:
      break;
  }
  return true;
}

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
      if ((cell[5] & 0x7F) == 0x7F) {
        gTempoEvent = cell;
        if (!gChaseOnly) ApplyTempo(song, cell, true);
      }
      return;
    case 0x70:
      if ((cell[5] & 0x7F) == 52) {
        SetSongByte(song, EngineSongField::PlayFlag, 0);
        return;
      }
      if ((cell[5] & 0x7F) == 49 || (cell[5] & 0x7F) == 51 || (cell[5] & 0x7F) == 53) return;
      if ((cell[5] & 0x7F) == 50) {
        SendBytes(object, 0xF3, static_cast<uint8_t>(cell[4] & 0x7F), 0);
        return;
      }
      SendToObject(cell, object);
      return;
    case 0x80:
    case 0x90: {
      const bool hasLength = Get32(cell + kCellSize) < 0;
      if (hasLength && (GetU32(cell + kCellSize) & 0xFFFFFF00u) == static_cast<uint32_t>(-2 * 256)) return;
      uint8_t saved[12];
      std::memcpy(saved, cell, sizeof saved);
      int n = (cell[5] & 0x7F) + (track ? track->transpose : 0);
      cell[5] = static_cast<uint8_t>(FoldNote(n));
      if (cell[4] & 0x7F) {
        int v = ApplyVelocityMode(track ? track->velocityMode : 6, cell[4] & 0x7F) + (track ? track->velocityOffset : 0);
        cell[4] = static_cast<uint8_t>(v < 1 ? 1 : v > 127 ? 127 : v);
      }
      if (track) Activity(track, cell);
      if (hasLength) {
        int32_t length = -static_cast<int32_t>(GetU32(cell + kCellSize) & 0xFFFFFF00u);
        length = ApplyLengthMode(track ? track->lengthMode : 6, length, cell);
        if (track && track->clipAtEnd) {
          const int32_t room = track->end - track->offset - CellPosition(cell);
          if (length > room) length = room;
        }
        if (length < 256) length = 256;
        Put32(cell + kCellSize, (0u - static_cast<uint32_t>(length & ~0xFF)) | (GetU32(cell + kCellSize) & 0xFF) |
                                    kContinuationCell);
      }
      SendToObject(cell, object);
      std::memcpy(cell, saved, sizeof saved);
      return;
    }
    case 0xC0: {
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
      if (status < 0xF0) UpdateControllerState(object, cell);
      cell[4] = b4;
      cell[5] = b5;
      (void)p;
      return;
    }
  }
}

void ResetControllers() {
  for (int i = 0; i < kObjects; ++i) {
    ControllerMasks& m = gControllers[i];
    if (!(m.bend | m.pressure | m.modulation | m.sustain)) continue;
    const ControllerMasks held = m;
    m = ControllerMasks{};
    for (int ch = 0; ch < 16; ++ch) {
      const uint16_t bit = static_cast<uint16_t>(1u << ch);
      const uint8_t c = static_cast<uint8_t>(ch);
      gBudget = kSendBudget;
      if (held.bend & bit) SendBytes(i * 4, 0xE0 | c, 0, 0x40);
      if (held.pressure & bit) SendBytes(i * 4, 0xD0 | c, 0, 0);
      if (held.modulation & bit) SendBytes(i * 4, 0xB0 | c, 1, 0);
      if (held.sustain & bit) SendBytes(i * 4, 0xB0 | c, 64, 0);
    }
  }
}

void FlushPendingNotes(int kind) {
  (void)kind;
  gBudget = kSendBudget;
  PlayTrack& head = Head();
  PlayTrack* prev = &head;
  while (prev->next != &head) {
    PlayTrack* t = prev->next;
    if ((t->kind & 1) && (t->kind >> 1) == 3) {
      prev->next = t->next;
      t->routine(t);
      FreeTrack(t);
    } else {
      prev = t;
    }
  }
  ResetControllers();
}

void RunEngineRequests(uint8_t* song) {
  bool first = true;
  kestrom::DrainTaskQueue([&](const kestrom::TaskRecord& r) {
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
          if (Get32(cell + 6) >= 0) Put32(cell + 6, static_cast<uint32_t>(kRecordEndCell));
          Put32(cell + 12, static_cast<uint32_t>(kRecordEndCell));
          gEventPosition = SongWord(song, EngineSongField::Position);
          Put32(cell, (static_cast<uint32_t>(gEventPosition) & ~0xFFu) | cell[0]);
          gBudget = r.command == 19 ? (gBudget < 10 ? 10 : gBudget)
                    : r.command == 10 ? (gBudget < 50 ? 50 : gBudget)
                                      : kSendBudget;
          SendToObject(cell, r.a2);
        }
        break;
      default:  // the reset events (4, 6) are only walked; others have no meaning here
        break;
    }
  });
}
