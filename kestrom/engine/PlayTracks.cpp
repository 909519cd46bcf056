#include "kestrom/engine/PlayTracks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/TimedOutput.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/LaunchProcessing.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kSoloState = 236;  // the song's active solo state

// The note-offs of a preview, sent when it ends.
constexpr int kPreviewNoteOffs = 256;
PlayTrack gPreviewOffs[kPreviewNoteOffs];
int gPreviewOffCount = 0;
constexpr int kPreviewSteps = 1000;
constexpr int32_t kPreviewEndLimit = 0x7EFFFF00;

PlayTrack* gPool = nullptr;
size_t gPoolSize = 0;
PlayTrack* gFree = nullptr;
int gDropped = 0;
bool gChaseOnly = false;
const uint8_t* gTempoEvent = nullptr;
int32_t gSendAhead = 0;
int64_t gAudioLatency = 0;

PlayTrack& Head() {
  PlayTrack& h = PlayTrackList();
  h.due = 0x7FFFFFFF;
  return h;
}


PlayTrack* TakeTrack() {
  if (!gPool && !AllocatePlayTracks()) return nullptr;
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

int32_t CellPosition(const uint8_t* cell) { return Get32(cell) & ~0xFF; }

// The first head of a list at or after a cell, or null. The walk stops at
// the end of the song's used data, and an event is only played when its
// cells and the cell behind them (its list's next head or end cell, which
// the output reads to find its length) lie within that data: a damaged list
// without an end cell ends there.
uint8_t* Head(uint8_t* cell) {
  uint8_t* head = FirstHead(cell);
  if (!head) return nullptr;
  const uint8_t* limit = CellLimit(head);
  if (limit && head + (GetEventCellCount(head) + 1) * kCellSize > limit) return nullptr;
  return head;
}

uint8_t* NextHead(uint8_t* cell) { return Head(cell + kCellSize); }

// Where an event of a track plays: its position moved by the track's
// offset, in 64 bits, as both come from the song.
int64_t PlayPosition(const uint8_t* cell, const PlayTrack* t) { return int64_t{CellPosition(cell)} + t->offset; }

// Starts a track on a list of events; a looping track repeats the region of
// `regionLength` positions from bar 1 of the list until `loopEnd`.
PlayTrack* StartTrack(uint8_t* events, int32_t object, int32_t offset, int32_t end, const PlayTrack* parent) {
  uint8_t* first = Head(events);
  if (!first) return nullptr;
  PlayTrack* t = TakeTrack();
  if (!t) {
    ++gDropped;
    // More tracks than the pool holds: too many folder levels play at once.
    RaiseEngineAlert(kAlertDeepFolders);
    return nullptr;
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
  const int64_t due = int64_t{CellPosition(first)} + offset;
  if (due >= end) {
    FreeTrack(t);
    return nullptr;
  }
  t->due = static_cast<int32_t>(due);
  Insert(t);
  return t;
}

int32_t FolderOrigin(uint8_t* song) { return Get32(song + SongField::FolderOrigin); }

int32_t SongEndPosition(uint8_t* song) {
  const int32_t end = Get32(song + SongField::SongEnd);
  return end > 0 && end < kSongEndLimit ? end : kSongEndLimit;
}

// A launch event starts a track for its sequence.
// The first event of a launched sequence as the song holds it now.
uint8_t* SequenceEvents(uint8_t* song, int32_t sequence) {
  uint8_t* seq = SongTableEntryOrNullOf(song, kSeqTable, sequence);
  return seq && seq != NullObject(song) ? ObjectEvents(seq) : nullptr;
}

// A looping track whose repetition ended starts the next one, until the
// loop end; false when it has none left.
bool NextRepetition(uint8_t* song, PlayTrack* t) {
  if (!t->loopEnd || t->regionLength <= 0) return false;
  const int64_t next = int64_t{t->offset} + t->regionLength;
  if (next + kBar1 >= t->loopEnd) return false;
  uint8_t* first = Head(SequenceEvents(song, t->sequence));
  if (!first) return false;
  t->offset = static_cast<int32_t>(next);
  t->event = first;
  t->list = first;
  return true;
}

// A song that follows MIDI clock sends none of its own: each clock it sent
// would only echo the one it follows, and one that comes back to its input
// (a loop of cables, or of ports) would drive it on as fast as the loop
// runs, sending ever more.
bool FollowsMidiClock(const uint8_t* song) {
  const int source = song[EngineSongField::SyncSource];
  return (source & 1) || source == 2;
}

void MidiClockCall(PlayTrack* t) {
  uint8_t* song = EngineSong();
  if (!song) return;
  if (!FollowsMidiClock(song)) SendSyncByte(song, 0xF8);
  t->due += kMidiClockStep;
}

}  // namespace

bool AllocatePlayTracks(size_t count) {
  if (gPool && gPoolSize == count) return true;
  PlayTrack* pool = count ? new (std::nothrow) PlayTrack[count] : nullptr;
  if (!pool) {
    AlertBox(1, "[3][Not enough Memory|(playtracks)][ABORT]");
    return false;
  }
  // The tracks of an old pool are dropped first: the list must not point
  // into it.
  PlayTrack& head = Head();
  head.next = &head;
  delete[] gPool;
  gPool = pool;
  gPoolSize = count;
  gFree = nullptr;
  for (size_t i = count; i-- > 0;) {
    gPool[i].next = gFree;
    gFree = &gPool[i];
  }
  return true;
}

size_t PlayTrackPoolSize() { return gPoolSize; }
int& DroppedTracks() { return gDropped; }
bool& ChaseOnly() { return gChaseOnly; }
int32_t& SendAhead() { return gSendAhead; }
int64_t& AudioPlaybackLatencyUs() { return gAudioLatency; }

void UpdateSendAhead(int32_t tempo) {
  // Output runs ahead by the audio latency only while the song end is open.
  if (EngineClock().songEndLimit != kSongEndLimit || gAudioLatency <= 0) {
    gSendAhead = 0;
    return;
  }
  gSendAhead = static_cast<int32_t>(MicrosecondsToTicks(gAudioLatency, tempo > 0 ? tempo : 10000) * 256);
}

// The launch's flag byte 4: the object muted, its track muted.
constexpr uint8_t kLaunchObjectMuted = 0x01, kLaunchTrackMuted = 0x10;

void StartLaunchTrack(uint8_t* song, uint8_t* launch, const PlayTrack* parent) {
  const int32_t sequence = GetU16(launch + 12);
  const int32_t object = GetU16(launch + 16) & 0x7FFC;
  if (sequence <= 0 || (sequence & 3)) return;
  if (object != 32 && object < 64) return;
  // A muted launch (the object itself, or its track) starts nothing; while
  // solo is on, launches that solo silences do not play either.
  if (launch[4] & (kLaunchObjectMuted | kLaunchTrackMuted)) return;
  if (song[kSoloState] && (launch[4] & 0x02)) return;
  uint8_t* seq = SongTableEntryOrNullOf(song, kSeqTable, sequence);
  if (!seq || seq == NullObject(song)) return;
  // A sequence's events count from bar 1 of its own. Launch positions are
  // folder coordinates, in which the folder origin stands for that bar 1:
  // the sequence's bar 1 plays at the parent's offset + position - origin.
  const int64_t wide = int64_t{parent ? parent->offset : 0} + CellPosition(launch) - FolderOrigin(song);
  // Nested launches of a damaged song may add up to an offset at which
  // nothing of the sequence can play.
  if (wide < -kLargestPosition || wide > kLargestPosition) return;
  const int32_t offset = static_cast<int32_t>(wide);
  int32_t end = SongEndPosition(song);
  int32_t loopEnd = 0, regionLength = 0;
  if (launch[5] & 0x02) {
    // A looping launch repeats its sequence up to its loop end (the end of
    // the song without one).
    regionLength = Get32(seq + SeqField::Length);
    const uint32_t word = GetU32(launch + 6);
    const int64_t until = word == kNoLoopEnd || Get32(launch + 6) >= 0
                              ? int64_t{end}
                              : int64_t{offset} + kBar1 - static_cast<int32_t>(word);
    loopEnd = static_cast<int32_t>(until < end ? until : end);
    if (regionLength < 256) loopEnd = regionLength = 0;
  }
  PlayTrack* t = StartTrack(ObjectEvents(seq), object, offset, end, parent);
  if (!t) return;
  t->sequence = sequence;
  t->loopEnd = loopEnd;
  t->regionLength = regionLength;
  // The launch's own transposition and velocity offset on top of its
  // parent's. Its dynamics and gate bytes are not applied: launches stored
  // with zero there (the default of new launches) would otherwise play every
  // note at velocity 64 and a fixed length.
  LaunchParams outer;
  if (parent) {
    outer.velocity = parent->velocityOffset;
    outer.transpose = parent->transpose;
  }
  LaunchParams own = LaunchParamsOf(launch);
  own.dynamics = own.gate = 6;
  const LaunchParams p = CombineLaunchParams(outer, own);
  t->velocityOffset = static_cast<int8_t>(p.velocity);
  t->transpose = static_cast<int8_t>(p.transpose);
}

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
  if (PreviewRunning()) {
    // A preview schedules nothing; the note-offs of what it played are kept
    // for its end, so that no note is left sounding.
    if (kind != 3) return false;
    PlayTrack* off = gPreviewOffCount < kPreviewNoteOffs ? &gPreviewOffs[gPreviewOffCount++] : nullptr;
    PlayTrack now;
    PlayTrack* t = off ? off : &now;
    *t = PlayTrack{};
    if (event) std::memcpy(t->stored, event, sizeof t->stored);
    t->user = user;
    t->routine = routine;
    if (!off) routine(t);
    return off != nullptr;
  }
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
  CurrentEventPosition() = t->due & ~0xFF;
  if (t->kind & 1) {
    // A timed call finishes unless its routine moved it on.
    SendBudget() = kSendBudget;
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
  for (;;) {
    // A repetition of a looping track ends at the region's length.
    while (cell && PlayPosition(cell, t) <= p &&
           (!t->regionLength || CellPosition(cell) - kBar1 < t->regionLength)) {
      CurrentEventPosition() = static_cast<int32_t>(PlayPosition(cell, t));
      if (!gChaseOnly || cell[0] == kStatusLaunch || cell[0] == kStatusTempo) {
        SendBudget() = kSendBudget;
        OutputEvent(song, cell, t->object, t, p);
      }
      cell = NextHead(cell);
    }
    const bool regionDone = !cell || (t->regionLength && CellPosition(cell) - kBar1 >= t->regionLength);
    if (regionDone && NextRepetition(song, t)) {
      cell = t->event;
      if (PlayPosition(cell, t) <= p) continue;
    }
    break;
  }
  const bool regionDone = !cell || (t->regionLength && CellPosition(cell) - kBar1 >= t->regionLength);
  const int32_t limit = t->loopEnd ? t->loopEnd : t->end;
  if (!regionDone && PlayPosition(cell, t) < limit) {
    t->event = cell;
    t->due = static_cast<int32_t>(PlayPosition(cell, t));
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

void NoteTempoEvent(uint8_t* song, const uint8_t* event) {
  gTempoEvent = event;
  if (!gChaseOnly) ApplyTempoEvent(song, event);
}

void ApplyTempoEvent(uint8_t* song, const uint8_t* event) {
  const int32_t tempo = static_cast<int32_t>(GetU32(event + 2 * kCellSize) & 0x7FFFFFFFu);
  if (tempo <= 0) return;
  SetSongWord(song, EngineSongField::Tempo, tempo);
  EngineClockState& c = EngineClock();
  // While following MIDI clock the clock's own tempo stays.
  if (!c.tempoHold && song[EngineSongField::SyncSource] != 1) {
    // The new tempo counts from the event's own position: the reference
    // moves to the time at which the old tempo reached it.
    const ClockReference r = ReadClockReference();
    const int32_t position = CellPosition(event);
    SetClockReference(r.time + static_cast<uint64_t>(TicksToMicroseconds((int64_t{position} - r.position) >> 8, r.tempo)),
                      position, r.smpte, tempo);
  }
  SetEngineTempo(tempo, song);
  UpdateSendAhead(tempo);
}

namespace {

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
  for (; cell && PlayPosition(cell, t) < p; cell = NextHead(cell)) {
    const int ch = cell[0] & 15;
    if ((cell[0] & 0xF0) == 0x90 && (cell[4] & 0x7F) && Get32(cell + kCellSize) < 0 &&
        soundingCount < static_cast<int>(sizeof sounding / sizeof sounding[0])) {
      const int64_t length = -int64_t{static_cast<int32_t>(GetU32(cell + kCellSize) & 0xFFFFFF00u)};
      const int64_t beyond = PlayPosition(cell, t) + length - p;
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
    if (program[ch] >= 0) SendEventBytes(t->object, 0xC0 | s, 0, static_cast<uint8_t>(program[ch]));
    for (int i = 0; i < order.count; ++i) {
      const int c = order.n[i];
      if (controller[ch][c] >= 0) SendEventBytes(t->object, 0xB0 | s, static_cast<uint8_t>(c), static_cast<uint8_t>(controller[ch][c]));
    }
    if (pressure[ch] >= 0) SendEventBytes(t->object, 0xD0 | s, 0, static_cast<uint8_t>(pressure[ch]));
    if (bend[ch] >= 0) SendEventBytes(t->object, 0xE0 | s, static_cast<uint8_t>(bend[ch] & 0x7F), static_cast<uint8_t>(bend[ch] >> 7));
  }
  // The notes again with what remains of them; a drum object plays one-shot
  // material and gets none.
  uint8_t* o = SongTableEntryOrNullOf(song, kEnvTable, t->object & 0x7FFC);
  if (o && o != NullObject(song) && (o[EnvField::Type] & 0x1F) == 5) return;
  for (int i = 0; i < soundingCount; ++i) {
    const uint8_t* n = sounding[i];
    const int64_t length = -int64_t{static_cast<int32_t>(GetU32(n + kCellSize) & 0xFFFFFF00u)};
    const int32_t remaining = static_cast<int32_t>(PlayPosition(n, t) + length - p);  // below 0x28000
    uint8_t note[18];
    Put32(note, static_cast<uint32_t>((int64_t{p} - t->offset) & ~0xFF) | n[0]);
    note[4] = n[4];
    note[5] = n[5];
    Put32(note + kCellSize, (0u - static_cast<uint32_t>(remaining & ~0xFF)) | (GetU32(n + kCellSize) & 0xFF) |
                                kContinuationCell);
    Put16(note + kCellSize + 4, 0);
    Put32(note + 2 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
    Put16(note + 2 * kCellSize + 4, 0);
    CurrentEventPosition() = p;
    SendBudget() = kSendBudget;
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
  // Positions stored in a damaged song are held to the range of positions.
  const int64_t at = !restart && EngineRunning() ? int64_t{SongWord(song, EngineSongField::Position) & ~0xFF} + 256
                                                 : SongWord(song, EngineSongField::StopPosition);
  const int32_t p = static_cast<int32_t>(std::clamp<int64_t>(at, 0, kLargestPosition));
  CurrentEventPosition() = p;
  FlushPendingNotes(2);
  ReleasePlayTracks(false);
  gTempoEvent = nullptr;
  BuildPlayTracks(song, p);
  // Everything before the position with the chase-only handler: launches
  // start their tracks, tempo events become current.
  gChaseOnly = true;
  PlayTracksUpTo(song, p - 1);
  gChaseOnly = false;
  if (restart || (requests & 4)) {
    PlayTrack& head = Head();
    for (PlayTrack* t = head.next; t != &head; t = t->next) {
      CurrentEventPosition() = p;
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
  // The audio engine's output latency decides how late a queued call may
  // still run.
  LateTolerance() = gAudioLatency + 20000;
  const uint8_t* tempo = gTempoEvent;
  EngineClockState& c = EngineClock();
  if (tempo && !c.tempoHold) {
    const int32_t value = static_cast<int32_t>(GetU32(tempo + 2 * kCellSize) & 0x7FFFFFFFu);
    if (value > 0) SetSongWord(song, EngineSongField::Tempo, value);
  }
  SetEngineTempo(SongWord(song, EngineSongField::Tempo), song);
  UpdateSendAhead(SongWord(song, EngineSongField::Tempo));
  if (!(song[EngineSongField::SyncFlags] & 1)) {
    const int32_t rel = p - kBar1;
    const int32_t next = rel <= 0 ? kBar1 + (rel / kMidiClockStep) * kMidiClockStep
                                  : kBar1 + (rel + kMidiClockStep - 1) / kMidiClockStep * kMidiClockStep;
    AddTimedCall(MidiClockCall, next, nullptr, 0, 1);
  }
  ScheduleClicks(song, p);
  if (restart) {
    SetSongWord(song, EngineSongField::Position, p);
    RebaseEngineClock(song, song[EngineSongField::SyncSource]);
    const ClockReference r = ReadClockReference();
    SetClockReference(ReadEngineClock(), p, r.smpte, r.tempo);
  }
  SetSongBusy(song, 1);
  SetSongByte(song, EngineSongField::EngineRequests, 0);
}

void BuildPlayTracks(uint8_t* song, int32_t) {
  // The root folder's arrangement at its own start offset, and the tempo
  // list.
  const int32_t root = Get32(song + SongField::RootFolder);
  uint8_t* rootSeq = SongTableEntryOrNullOf(song, kSeqTable, root);
  if (rootSeq && rootSeq != NullObject(song))
    StartTrack(ObjectEvents(rootSeq), -1, Get32(rootSeq + SeqField::StartOffset), SongEndPosition(song), nullptr);
  uint8_t* tempoList = SongTableEntryOrNullOf(song, kTempoTable, 0);
  if (tempoList && tempoList != NullObject(song)) StartTrack(ObjectEvents(tempoList), -1, 0, kSongEndLimit, nullptr);
}

void AdvancePlayTracks(uint8_t* song) {
  const int8_t state = static_cast<int8_t>(SongBusy(song));
  if (state < 0) return;
  if (state == 0) RebuildAtPosition(song);
  // Without timestamped output the events go out ahead of the position by
  // the send-ahead, so that they reach the ears with the audio.
  const int32_t ahead = TimestampedOutput() ? 0 : gSendAhead;
  const int64_t until = int64_t{SongWord(song, EngineSongField::Position)} + ahead;
  PlayTracksUpTo(song, static_cast<int32_t>(std::clamp<int64_t>(until, INT32_MIN, kLargestPosition)));
}

void RunPendingNoteOffs() {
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
}

void PreviewRange(uint8_t* song, int32_t start, int32_t length) {
  if (!song || SongByte(song, EngineSongField::PlayFlag) || static_cast<int8_t>(SongBusy(song)) < 0 || length <= 0)
    return;
  const int64_t until = int64_t{start} + length;
  const int32_t end = static_cast<int32_t>(until < kPreviewEndLimit ? until : kPreviewEndLimit);
  ReleasePlayTracks(true);
  const bool immediate = ImmediateOutput();
  ImmediateOutput() = true;  // what the preview plays goes out at once
  PreviewRunning() = true;
  gPreviewOffCount = 0;
  BuildPlayTracks(song, start);
  gChaseOnly = true;
  PlayTracksUpTo(song, start - 1);
  gChaseOnly = false;
  for (int step = 0; step < kPreviewSteps; ++step) {
    const int32_t due = FirstDuePosition();
    if (due >= end) break;
    PlayTracksUpTo(song, due);
  }
  for (int i = 0; i < gPreviewOffCount; ++i) gPreviewOffs[i].routine(&gPreviewOffs[i]);
  gPreviewOffCount = 0;
  PreviewRunning() = false;
  ReleasePlayTracks(false);
  ImmediateOutput() = immediate;
  // The tracks are built again at the song position at the next start.
  if (static_cast<int8_t>(SongBusy(song)) > 0) SetSongBusy(song, 0);
}
