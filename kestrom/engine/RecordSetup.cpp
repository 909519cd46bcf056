#include "kestrom/engine/RecordSetup.h"

#include "kestrom/platform/Sounds.h"

#include "host/user/Input.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kestrom/audio/AudioRecording.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/editors/TempoList.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/engine/TransportFields.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/EventTags.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/Recording.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

int gPreroll = 0;
int32_t gRecordStart = kBar1;
int32_t gLastSequence = -1;
std::atomic<uint32_t> gLost{0};
bool gRecordingSysex = false;  // engine thread
// An open note's length cell holds this until its note-off comes.
constexpr uint32_t kOpenLength = 0x80000000u;
constexpr int kNoteSearchCells = 4096;

uint8_t* Song() { return EngineSong() ? EngineSong() : CurrentSong(); }

void SetRange(uint8_t* song, int32_t start, int32_t end) {
  SetSongWord(song, RecordField::RangeStart, start);
  SetSongWord(song, RecordField::RangeEnd, end);
}

bool InRange(const uint8_t* song, int32_t position) {
  return position >= SongWord(song, RecordField::RangeStart) && position < SongWord(song, RecordField::RangeEnd);
}

// Writes cells at the end of the used data, where the record object's list
// ends, and moves its end cell behind them.
bool AppendCells(uint8_t* song, const uint8_t* cells, int count) {
  uint8_t* used = UsedEnd(song);
  if (used + kCellSize * (count + 1) > BlockEnd(song) - 592) {
    gLost.fetch_add(1);
    return false;
  }
  uint8_t* end = used + kCellSize * count;
  Put32(end, static_cast<uint32_t>(kRecordEndCell));
  Put16(end + 4, 0);
  std::memcpy(used, cells, static_cast<size_t>(kCellSize * count));
  std::atomic_thread_fence(std::memory_order_release);
  Put32(song + SongField::UsedEnd, StoredAddress(song, end));
  return true;
}

// The open note-on of a key and channel nearest the end of the take.
uint8_t* OpenNote(uint8_t* song, uint8_t channel, uint8_t key) {
  uint8_t* first = ObjectEvents(RecordObject(song));
  uint8_t* c = UsedEnd(song) - kCellSize;
  for (int n = 0; c > first && n < kNoteSearchCells; c -= kCellSize, ++n) {
    if (GetU32(c) != kOpenLength) continue;
    uint8_t* head = c - kCellSize;
    if ((head[0] & 0xF0) == 0x90 && (head[0] & 15) == channel && (head[5] & 0x7F) == key) return head;
  }
  return nullptr;
}

void CloseLength(uint8_t* head, int32_t end, uint8_t release) {
  int32_t length = (end & ~0xFF) - (Get32(head) & ~0xFF);
  if (length < 256) length = 256;
  // Bit 7: no release velocity.
  Put32(head + kCellSize, (0u - static_cast<uint32_t>(length)) | kContinuationCell | ((release & 0x7F) ? release & 0x7F : 0x80));
}

// Ends every open note of the take at a position.
void CloseOpenNotes(uint8_t* song, int32_t end) {
  uint8_t* first = ObjectEvents(RecordObject(song));
  for (uint8_t* c = first + kCellSize; c < UsedEnd(song); c += kCellSize)
    if (GetU32(c) == kOpenLength) CloseLength(c - kCellSize, end, 0);
}

std::string TrackName(uint8_t* song, int32_t folder, int track) {
  uint8_t* t = GetTrackEntry(folder, track);
  if (!t) return "";
  uint8_t* o = SongTableEntryOrNullOf(song, kEnvTable, GetU16(t + 6) & 0x7FFC);
  if (!o || o == NullObject(song)) return "";
  char name[32] = {};
  std::memcpy(name, o + EnvField::Name + 1, 31);
  std::string s(name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The take as a sequence of the record folder, named after the track and
// launched on it at the record start.
int CreateRecordSequence(uint8_t* song, int32_t sequence, int32_t folder, int track, int32_t start) {
  if (track <= 0) {
    AlertBox(1, "[3][No Recording Track|specified!][ABORT]");
    return 0;
  }
  uint8_t* entry = GetTrackEntry(folder, track);
  if (!entry) {
    AlertBox(1, "[1][Undefined Recording Track][EXIT]");
    return 0;
  }
  uint8_t* seq = GetSeq(sequence);
  if (!seq) return 0;
  std::string name = TrackName(song, folder, track) + "*recorded";
  if (SongByte(song, EngineSongField::CycleActive) && song[RecordField::CycleRecordPass])
    name += "#" + std::to_string(song[RecordField::CycleRecordPass]);
  std::memset(seq + SeqField::Name, 0, kSeqNameLength);
  std::memcpy(seq + SeqField::Name, name.data(), name.size() < kSeqNameLength - 1 ? name.size() : kSeqNameLength - 1);
  Put32(seq + SeqField::Parent, static_cast<uint32_t>(folder));
  // The take's events count from its own bar 1, which the launch puts at
  // the record start.
  const int32_t shift = start - kBar1;
  for (uint8_t* c = ObjectEvents(seq); Get32(c) < kEndCell; c += kCellSize)
    if (Get32(c) >= 0) Put32(c, static_cast<uint32_t>((Get32(c) & ~0xFF) - shift) | c[0]);
  uint8_t* folderSeq = GetSeq(folder);
  const int32_t rootOffset = Get32(folderSeq + SeqField::StartOffset);
  const int32_t at = start - kBar1 + Get32(song + SongField::FolderOrigin) - rootOffset;
  StructLock();
  uint8_t* launch = InsertEventCells(GetSeq(folder), 4, at | kStatusLaunch, 0);
  if (launch) InitLaunchEvent(launch, track, sequence, GetU16(GetTrackEntry(folder, track) + 6));
  StructUnlock();
  if (!launch) {
    AlertBox(1, "[3][Couldn't create Launch!][ABORT]");
    return 0;
  }
  gLastSequence = sequence;
  return 1;
}

// Whether a list's events stand in the order of their positions.
bool InPositionOrder(uint8_t* seq) {
  if (!seq) return true;
  int32_t last = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(seq)); e; e = NextEvent(e)) {
    const int32_t at = Get32(e) & ~0xFF;
    if (at < last) return false;
    last = at;
  }
  return true;
}

// Replace mode: the events that the record track's sequences hold between
// the record start and the stop (within the record range) are removed, so
// that the take stands in their place. A note that began before the range
// keeps sounding into it. True when anything was removed.
bool ReplaceRecordedRange(uint8_t* song, int32_t folder, int track, int32_t from, int32_t to) {
  from = std::max(from, SongWord(song, RecordField::RangeStart));
  to = std::min(to, SongWord(song, RecordField::RangeEnd));
  uint8_t* folderSeq = GetSeq(folder);
  if (to <= from || !folderSeq) return false;
  const int32_t origin = Get32(song + SongField::FolderOrigin);
  const int32_t folderStart = Get32(folderSeq + SeqField::StartOffset);
  // The launches are gathered first: removing events moves the lists.
  std::vector<std::pair<int32_t, int32_t>> launched;  // sequence, launch offset
  for (uint8_t* e = FirstHead(ObjectEvents(folderSeq)); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && -Get16(e + 14) == track && Get16(e + 12) > 0)
      launched.push_back({Get16(e + 12), (Get32(e) & ~0xFF) - origin});
  bool removed = false;
  for (const auto& [sequence, offset] : launched) {
    KillClearedAny() = false;
    KillEventsInRange(kSeqTable, sequence, from - folderStart - offset, to - folderStart - offset, 1);
    if (KillClearedAny()) {
      removed = true;
      PostUpdateEx(129, nullptr, sequence, nullptr, nullptr);
    }
  }
  return removed;
}

bool IsChannelEvent(const uint8_t* e) { return e[0] >= 0x80 && e[0] < 0xF0; }

// Moves the channel events of a take on one channel into a new sequence of
// the same length; -1 when the take has none (or no sequence is free).
int32_t SplitChannel(int32_t take, int channel) {
  int32_t cells = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(take))); e; e = NextEvent(e))
    if (IsChannelEvent(e) && (e[0] & 15) == channel) cells += GetEventCellCount(e);
  if (cells == 0) return -1;
  StructLock();
  uint8_t* entry = NewSeqSlot();
  if (!entry) {
    StructUnlock();
    return -1;
  }
  const int32_t part = FindTableEntry(kSeqTable, EntryObject(CurrentSong(), entry));
  if (part <= 0 || InsertCells(ObjectEvents(GetSeq(part)), cells) != 0) {
    if (part > 0) DeleteSeq(part);
    StructUnlock();
    return -1;
  }
  uint8_t* w = ObjectEvents(GetSeq(part));
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(take))); e; e = NextEvent(e)) {
    if (!IsChannelEvent(e) || (e[0] & 15) != channel) continue;
    const int n = GetEventCellCount(e);
    std::memcpy(w, e, static_cast<size_t>(n) * kCellSize);
    w += static_cast<size_t>(n) * kCellSize;
    e[0] = 0;  // deleted from the take
  }
  CompactEvents(kSeqTable, take, false);
  SetSeqLength(part, GetSeqLength(take));
  StructUnlock();
  return part;
}

// The take of a recording into several armed tracks: every armed track of
// the folder other than the record track takes the events of its
// instrument's channel (unless the record track plays that channel, or an
// earlier armed track took it); each part becomes a take of its own track.
// The record track keeps the rest. (track, sequence) of each part.
std::vector<std::pair<int, int32_t>> ShareOutTake(int32_t take, int32_t folder, int recordTrack) {
  std::vector<std::pair<int, int32_t>> parts;
  bool taken[16] = {};
  const int own = GetTrackChannel(recordTrack, folder);
  if (own >= 0 && own < 16) taken[own] = true;
  const int count = GetTrackCount(folder);
  for (int t = 1; t <= count; ++t) {
    if (t == recordTrack || !IsTrackArmed(folder, t)) continue;
    const int channel = GetTrackChannel(t, folder);
    if (channel < 0 || channel >= 16 || taken[channel]) continue;
    taken[channel] = true;
    const int32_t part = SplitChannel(take, channel);
    if (part > 0) parts.push_back({t, part});
  }
  return parts;
}

void FinishMidiRecording(uint8_t* song, int32_t stop) {
  {
    EngineGuard guard;
    SetSongByte(song, EngineSongField::MidiRecord, 0);
    CloseOpenNotes(song, stop);
  }
  WaitForEnginePass();
  // The end of a MIDI recording is heard.
  PlayWaveResource(kSoundRecordingEnd);
  const int32_t folder = Get16(song + SongField::RecordFolder);
  const int track = Get16(song + SongField::RecordTrack);
  if (folder <= 0) {
    AlertBox(1, "[3][No Recording Folder|specified!][ABORT]");
    return;
  }
  int32_t length = stop - gRecordStart;
  if (length < 0x3C000) length = 0x3C000;
  // Only the take's own sequence becomes a launch.
  while (NextClaimedEntry(nullptr) >= 0) {
  }
  // The take moves the record object: the engine leaves the song alone
  // meanwhile.
  StructLock();
  CloseTake(length);
  StructUnlockRecording();
  int32_t word = 0;
  const int32_t n = NextClaimedEntry(&word);
  // The take holds its events in the order they came; the passes of a
  // cycle recording that merge overlap, so its list is put in order.
  if (n > 0) {
    if (!InPositionOrder(GetSeq(n))) {
      StructLock();
      SortSeqEvents(n);
      StructUnlock();
    }
    // Dense controller streams and doubled notes of the take are thinned.
    StructLock();
    if (ThinEvents(n)) CompactEvents(kSeqTable, n, false);
    StructUnlock();
    // Tempo controllers recorded into the take go to the song's tempo list,
    // its sync reference.
    const bool tempo = HoldsTempoControllers(n) && ConvertRecordedTempo(n) > 0;
    std::vector<std::pair<int, int32_t>> takes = ShareOutTake(n, folder, track);
    // The record track's part, unless the armed tracks (or the tempo list)
    // took everything.
    if ((takes.empty() && !tempo) || FirstHead(ObjectEvents(GetSeq(n))))
      takes.insert(takes.begin(), {track, n});
    else
      DeleteSeq(n);
    for (const auto& [t, sequence] : takes) {
      if (SongByte(song, RecordField::ReplaceMode) && ReplaceRecordedRange(song, folder, t, gRecordStart, stop))
        PostUpdateEx(129, nullptr, folder, nullptr, nullptr);
      CreateRecordSequence(song, sequence, folder, t, gRecordStart);
    }
  } else if (SongByte(song, RecordField::ReplaceMode) &&
             ReplaceRecordedRange(song, folder, track, gRecordStart, stop)) {
    PostUpdateEx(129, nullptr, folder, nullptr, nullptr);
  }
  UpdateLocators();
}

}  // namespace

int& PrerollSetting() { return gPreroll; }
int32_t& LastRecordStart() { return gRecordStart; }
int32_t LastRecordedSequence() { return gLastSequence; }
uint32_t LostRecordEvents() { return gLost.load(); }
uint32_t TakeLostRecordEvents() { return gLost.exchange(0); }

int32_t PrerollPositions(int setting) {
  if (setting <= 0) return 0;
  if (setting <= 6) return setting * 0xF0000;  // bars of 4/4
  return (setting * 15 - 75) * 16384;
}

void UpdateLocators() {
  uint8_t* song = Song();
  if (!song) return;
  // The locators stay as they are set: a right locator before the left one
  // is how the transport plays without the cycle. The drop positions are
  // kept in order.
  const int32_t a = SongWord(song, RecordField::DropIn), b = SongWord(song, RecordField::DropOut);
  if (b < a) {
    SetSongWord(song, RecordField::DropIn, b);
    SetSongWord(song, RecordField::DropOut, a);
  }
  if (!SongByte(song, EngineSongField::MidiRecord)) {
    SetRange(song, kEndCell, 0);  // nothing is recorded
  } else if (SongByte(song, EngineSongField::CycleSkip)) {
    // Punch recording: the cycle's range with cycle on, else the drop range.
    if (SongByte(song, EngineSongField::CycleActive))
      SetRange(song, SongWord(song, EngineSongField::LeftLocator), SongWord(song, EngineSongField::RightLocator));
    else
      SetRange(song, SongWord(song, RecordField::DropIn), SongWord(song, RecordField::DropOut));
  } else {
    SetRange(song, SongStart(), kRecordRangeEnd);
  }
}

int ArmRecordingAsking(bool ask);

// The end of a cycle pass while recording: the pass becomes its take
// (closed at the right locator), the next pass records on from the left
// locator with the events received since the jump.
static void RecordCyclePass(uint8_t* song) {
  const int32_t left = SongWord(song, EngineSongField::LeftLocator);
  const int32_t right = SongWord(song, EngineSongField::RightLocator);
  FinishMidiRecording(song, right);
  song[RecordField::CycleRecordPass] = static_cast<uint8_t>(song[RecordField::CycleRecordPass] + 1);
  if (!ArmRecordingAsking(false)) {
    EngineGuard guard;
    ReplayRecordingSinceCut(song);  // nothing is recorded: the cut ends
    return;
  }
  gRecordStart = left;
  EngineGuard guard;
  ReplayRecordingSinceCut(song);
}

int ArmRecording() { return ArmRecordingAsking(true); }

int ArmRecordingAsking(bool ask) {
  uint8_t* song = Song();
  if (!song) return 0;
  if (SongByte(song, EngineSongField::MidiRecord)) return 1;
  const int32_t position = SongWord(song, EngineSongField::Position);
  if (position > 0 && position < 0x7EFFFFFF) {
    gRecordStart = position;
    LastStartPosition() = position;
    LastLocatePosition() = position;
  }
  // Recording into a folder that the front arrange window does not show
  // is asked about.
  if (WindowClassRec* view = ask ? FrontView() : nullptr;
      view && (view->classWord & kClassNumberMask) == kArrangeClass &&
      view->sequence != Get16(song + SongField::RecordFolder) &&
      AlertBox(1, "[2][Caution!|Top Window is NOT|the current recording folder!][Abort|Record]") != 2)
    return 0;
  if (Get16(song + SongField::RecordFolder) <= 0 || Get16(song + SongField::RecordTrack) <= 0) {
    AlertBox(1, "[1][No Recording Track|specified][Cancel]");
    return 0;
  }
  if (PrepareRecordEntries() != 0) return 0;
  // The track's instrument is the take's.
  if (uint8_t* t = GetTrackEntry(Get16(song + SongField::RecordFolder), Get16(song + SongField::RecordTrack)))
    CurrentInstrumentNumber() = GetU16(t + 6) & 0x7FFC;
  gLost.store(0);
  StartTempoRecording();
  SetSongByte(song, EngineSongField::MidiRecord, 1);
  UpdateLocators();
  return 1;
}

int32_t PrerollStart(int32_t position) {
  // The low seven bits count the pre-roll; the start goes to the nearest
  // bar, or with bit 7 down to the beat.
  int32_t start = position - PrerollPositions(gPreroll & 0x7F);
  if (start < kLowestClockPosition) start = kLowestClockPosition;
  return QuantizePosition(start, SongStart(), (gPreroll & 0x80) ? 0x202 : 1);
}

void StartWithPreroll(int32_t position) {
  const int32_t start = PrerollStart(position);
  LastStartPosition() = start;
  Locate(start);
  SongStartPlayback();
}

int StartRecording(int fromToggle) {
  uint8_t* song = Song();
  if (!song) return 0;
  const bool playing = SongByte(song, EngineSongField::PlayFlag);
  if (SongByte(song, EngineSongField::MidiRecord) && !fromToggle) {
    // Record again while recording: the take so far is kept and recording
    // starts over from the record start.
    if (playing && !SongByte(song, EngineSongField::PauseFlag)) {
      const int32_t start = gRecordStart;
      StopRecording(0);
      TransportStop(0);
      Locate(start);
      SetSongWord(song, EngineSongField::Position, start);
      if (ArmRecording()) {
        gRecordStart = start;
        StartWithPreroll(start);
      }
    }
    return 1;
  }
  if (!ArmRecording()) return 0;
  if (fromToggle && playing) return 1;  // recording joins the playback
  int32_t start = SongWord(song, EngineSongField::Position);
  const bool cycle = SongByte(song, EngineSongField::CycleActive) != 0;
  const int32_t left = SongWord(song, EngineSongField::LeftLocator);
  if (cycle && SongWord(song, EngineSongField::RightLocator) > left) start = left;
  // Punch recording without the cycle starts at the drop-in when the song
  // stands at or after the drop-out.
  if (!cycle && SongByte(song, EngineSongField::CycleSkip) && start >= SongWord(song, RecordField::DropOut))
    start = SongWord(song, RecordField::DropIn);
  gRecordStart = start;
  song[RecordField::CycleRecordPass] = cycle ? 1 : 0;
  // Audio records beside MIDI when the record track plays audio or audio
  // channels are armed; it is set up before playback starts.
  if (!SongByte(song, EngineSongField::AudioRecording) &&
      (ArmedDeviceMask() || IsAudioTrack(GetU16(song + SongField::RecordFolder), GetU16(song + SongField::RecordTrack)))) {
    const int32_t from = playing ? SongWord(song, EngineSongField::Position) : PrerollStart(start);
    if (!StartAudioRecording(from, start)) {
      song[EngineSongField::MidiRecord] = 0;
      if (playing) TransportStop(0);
      if (SongWord(song, EngineSongField::Position) < kBar1) Locate(kBar1);
      UpdateLocators();
      return 0;
    }
    song[EngineSongField::AudioRecording] = 1;
  }
  if (!playing) StartWithPreroll(start);
  return 1;
}

void StopRecording(int) {
  uint8_t* song = Song();
  if (song && SongByte(song, EngineSongField::AudioRecording)) {
    StopAudioRecording(0);
    song[EngineSongField::AudioRecording] = 0;
  }
  if (!song || !SongByte(song, EngineSongField::MidiRecord)) return;
  // A cycle pass that ended before the stop is its own take.
  if (RecordingCutPending()) RecordCyclePass(song);
  if (!SongByte(song, EngineSongField::MidiRecord)) return;
  FinishMidiRecording(song, SongWord(song, EngineSongField::Position));
}

void ServiceCycleRecording() {
  uint8_t* song = Song();
  if (song && SongByte(song, EngineSongField::MidiRecord) && RecordingCutPending()) RecordCyclePass(song);
}

int RecordToggle(int flags) {
  uint8_t* song = Song();
  if (flags & kCommandEnabled) return song ? 1 : 0;
  if (flags & kCommandState) return song && SongByte(song, EngineSongField::MidiRecord) ? 1 : 0;
  if (!song) return 0;
  if (SongByte(song, EngineSongField::MidiRecord)) {
    StopRecording(1);
    return 0;
  }
  if (ArmRecording()) gRecordStart = SongWord(song, EngineSongField::Position);
  return 0;
}

int TransportRecord(int flags) {
  uint8_t* song = Song();
  if (flags & kCommandEnabled) return song ? 1 : 0;
  if (flags & kCommandState) return song && SongByte(song, EngineSongField::MidiRecord) ? 1 : 0;
  // The button held down offers the recording options below the mouse.
  if (HeldDown()) {
    POINT at{0, 0};
    GetCursorPos(&at);
    RecordOptionsPopup(at.x, at.y + 4);
    return 0;
  }
  StartRecording(0);
  return 0;
}

int TransportRecordToggle(int flags) { return RecordToggle(flags); }

bool AppendRecordEvent(uint8_t* song, const uint8_t* cell) {
  if (!song || !SongByte(song, EngineSongField::MidiRecord)) return false;
  if (Get32(cell) < 0) {
    // The continuation of a system exclusive being recorded.
    return gRecordingSysex && AppendCells(song, cell, 1);
  }
  gRecordingSysex = false;
  const int32_t position = Get32(cell) & ~0xFF;
  if (!InRange(song, position)) return false;
  const uint8_t status = cell[0];
  const bool noteOff = (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && (cell[4] & 0x7F) == 0);
  if (noteOff) {
    // A note-off only closes the length of its note-on.
    if (uint8_t* on = OpenNote(song, status & 15, cell[5] & 0x7F)) {
      CloseLength(on, position, (status & 0xF0) == 0x80 ? cell[4] : 0);
      return true;
    }
    return false;
  }
  if ((status & 0xF0) == 0x90) {
    uint8_t cells[12];
    std::memcpy(cells, cell, 6);
    Put32(cells + 6, kOpenLength);
    Put16(cells + 10, 0);
    return AppendCells(song, cells, 2);
  }
  const bool stored = AppendCells(song, cell, 1);
  gRecordingSysex = stored && status == 0xF0;
  return stored;
}
