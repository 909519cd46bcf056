/*
 * Carries state from the engine and the MIDI callbacks over to the user interface. The writers
 * leave a command in a small ring, the last event in an atomic word or a bit in a flag word;
 * EnginePoll collects these, runs the commands through the transport functions and opens the
 * dialogs. Other changes are found by comparison: fields of the song are held against shadow
 * copies, and a difference posts an update message. ResetEnginePoll makes the shadows invalid, so
 * that the next poll announces the state afresh.
 */
#include "kestrom/engine/EnginePoll.h"

#include <atomic>
#include <cstdio>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/Panic.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/TimedOutput.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/engine/TransportFields.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/Recording.h"
#include "kestrom/song/SongBlock.h"

namespace {

// One slot stays free to tell a full ring from an empty one, so at most nine commands wait.
constexpr int kMmcEntries = 10;
struct MmcEntry {
  int16_t code;
  int32_t value;
};
MmcEntry gMmc[kMmcEntries];
// The poster moves the write index, the polling side the read index. The release store of one and
// the acquire load of the other make sure that a slot is finished with before the other side
// touches it.
std::atomic<int> gMmcWrite{0}, gMmcRead{0};

std::atomic<uint32_t> gInActivity{0}, gOutActivity{0};
std::atomic<bool> gRecordEnd{false};
std::atomic<uint32_t> gAlerts{0};
bool gMidiNotSentWarning = true;
ShownActivity gShown;

// What the last poll saw. The -1 values and `valid` = false make the first comparison after a
// reset count as a change.
struct Shadows {
  uint8_t play = 0, second = 0, pause = 0, record = 0;
  int32_t tempo = -1, position = -1;
  bool valid = false;
};
Shadows gShadow;
int gPhase = 0;

// The status takes the low byte: 0x90, 60, 100 gives 0x643C90.
uint32_t Pack(uint8_t status, uint8_t data1, uint8_t data2) {
  return status | static_cast<uint32_t>(data1) << 8 | static_cast<uint32_t>(data2) << 16;
}

// The key commands' MIDI messages: what came in since the last poll, a
// bounded number per call.
void RemoteMessages() {
  const bool learnHere = [] {
    WindowRec* front = FrontProgramWindow(false);
    return front && front->classNumber == kKeyCommandsClass;
  }();
  uint8_t cell[6];
  uint8_t port = 0;
  // A cell whose first word is negative is dropped but still counts towards the 64; what is left
  // in the ring waits for the next poll.
  for (int n = 0; n < 64 && ReadInputEvent(kRemoteReader, cell, &port); ++n)
    if (Get32(cell) >= 0) MidiRemoteMessage(cell[0], cell[5], cell[4], learnHere);
}

void RunMmc(uint8_t* song, const MmcEntry& e) {
  const int32_t position = SongWord(song, EngineSongField::Position);
  switch (e.code) {
    case 1: TransportStopCommand(0); break;
    case 2: TransportPlay(0); break;
    // Forward and rewind move by the same 245760 position units, counted from the position when
    // the command runs, not when it was posted.
    case 3: Locate(position + 960 * 256); break;
    case 4: Locate(position - 960 * 256); break;
    case 5: StartRecording(0); break;
    case 6:
      // Record exit: the take ends, playback goes on.
      if (SongByte(song, EngineSongField::MidiRecord)) StopRecording(0);
      break;
    default: break;
  }
}

// The frame rates the time code tells apart: 29.97 fps counts as 30.
int RateCode(int format) { return format == 4 ? 2 : format == 5 ? 3 : format; }

void OfferFrameRate(uint8_t* song) {
  MtcInput& m = MtcIn();
  const int received = m.receivedFormat;
  if (received < 0) return;
  // Set back before the tests, so that a refused or matching rate is not offered again until a
  // format is received anew.
  m.receivedFormat = -1;
  const int own = static_cast<int8_t>(song[EngineSongField::SmpteFormat]);
  // An own format of 5 counts as 3, so a received 3 raises no question; bit 0x08 of the sync flags
  // suppresses the question for every rate.
  if (RateCode(own) == received || (song[EngineSongField::SyncFlags] & 0x08)) return;
  if (AlertBox(2, "[1][New SMPTE Frame rate|recognized! Use it?][Cancel|OK]") != 2) return;
  song[EngineSongField::SmpteFormat] = static_cast<uint8_t>(received);
  // The unchanged tempo is set again after the format is stored, so this call already finds the
  // new format in the song.
  SetEngineTempo(SongWord(song, EngineSongField::Tempo), song);
  PostUpdateEx(277, nullptr, 0, nullptr, nullptr);
}

void StateShadows(uint8_t* song) {
  const uint8_t play = SongByte(song, EngineSongField::PlayFlag);
  const uint8_t second = SongByte(song, EngineSongField::StartPending);
  const uint8_t pause = SongByte(song, EngineSongField::PauseFlag);
  if (!gShadow.valid || play != gShadow.play || pause != gShadow.pause) {
    gShadow.play = play;
    gShadow.pause = pause;
    gShadow.second = second;
    PostUpdateEx(260, nullptr, 0, nullptr, nullptr);
  }
  const uint8_t record = SongByte(song, EngineSongField::MidiRecord);
  if (!gShadow.valid || record != gShadow.record) {
    gShadow.record = record;
    PostUpdateEx(280, nullptr, 0, nullptr, nullptr);
  }
  const int32_t tempo = SongWord(song, EngineSongField::Tempo);
  if (tempo != gShadow.tempo) {
    gShadow.tempo = tempo;
    PostUpdateEx(259, nullptr, 0, nullptr, nullptr);
  }
  const int32_t position = SongWord(song, EngineSongField::Position);
  if (position != gShadow.position) {
    gShadow.position = position;
    PostUpdateEx(281, nullptr, 0, nullptr, nullptr);
    // Playback without recording stops at the song end.
    const int32_t end = Get32(song + SongField::SongEnd);
    // A song end of 0 or less means no automatic stop. The test runs only when the position has
    // changed, and a position exactly at the end still plays on.
    if (play && !record && end > 0 && position > end) TransportStop(1);
  }
  gShadow.valid = true;
}

// A held note (a note-on with velocity) stays shown; anything else for 200
// ticks.
bool HeldNote(uint32_t e) { return (e & 0xF0) == 0x90 && (e >> 16 & 0x7F) != 0; }

// `recorded` is shared with the engine; `shown` and `hold` belong to the poll. `changed` is set
// but not cleared here, so one flag can gather both directions.
void Activity(std::atomic<uint32_t>& recorded, uint32_t& shown, uint32_t& hold, bool& changed) {
  const uint32_t now = SysTicks();
  const uint32_t e = recorded.load(std::memory_order_acquire);
  if (e != shown) {
    shown = e;
    // The signed difference below stays right when the tick counter wraps: with hold at 0xFFFFFFF0
    // and now at 5 it is 21, so the time is over.
    hold = now + 200;
    changed = true;
  } else if (e && !HeldNote(e) && static_cast<int32_t>(now - hold) >= 0) {
    uint32_t expected = e;
    // Clears the record only if it still holds the event that ran out; one stored in between
    // survives and is shown by the next poll.
    recorded.compare_exchange_strong(expected, 0);
    shown = 0;
    changed = true;
  }
}

}  // namespace

bool PostMmcCommand(int16_t code, int32_t value) {
  const int w = gMmcWrite.load(std::memory_order_relaxed);
  const int next = (w + 1) % kMmcEntries;
  // With the write index at 9 and the read index at 0, `next` is 0 and the command is refused.
  if (next == gMmcRead.load(std::memory_order_acquire)) return false;
  gMmc[w] = {code, value};
  // The index moves after the entry is written; the other way round the poll could run a
  // half-written command.
  gMmcWrite.store(next, std::memory_order_release);
  return true;
}

int PendingMmcCommands() {
  const int w = gMmcWrite.load(), r = gMmcRead.load();
  // The added 10 keeps the difference from going negative after a wrap: write 2 and read 8 give 4.
  return (w - r + kMmcEntries) % kMmcEntries;
}

void ClearMmcCommands() { gMmcRead.store(gMmcWrite.load()); }

void RequestRecordEnd() { gRecordEnd.store(true); }

// A single word holds the event, so of several events between two polls the last one is shown.
void NoteInputActivity(uint8_t status, uint8_t data1, uint8_t data2) {
  gInActivity.store(Pack(status, data1, data2), std::memory_order_release);
}
void NoteOutputActivity(uint8_t status, uint8_t data1, uint8_t data2) {
  gOutActivity.store(Pack(status, data1, data2), std::memory_order_release);
}
const ShownActivity& PollActivity() { return gShown; }

// Phase 0 lets the next poll look for alerts at once; commands, alerts and a record-end request
// still pending are dropped.
void ResetEnginePoll() {
  gShadow = Shadows{};
  gPhase = 0;
  gShown = ShownActivity{};
  gInActivity.store(0);
  gOutActivity.store(0);
  gRecordEnd.store(false);
  gAlerts.store(0);
  ClearMmcCommands();
}

void RaiseEngineAlert(uint32_t alerts) { gAlerts.fetch_or(alerts, std::memory_order_acq_rel); }
bool& MidiNotSentWarning() { return gMidiNotSentWarning; }

void ShowEngineAlerts() {
  // Reads and clears in one step, so a flag raised from here on is kept for the next call.
  const uint32_t alerts = gAlerts.exchange(0, std::memory_order_acq_rel);
  auto stopPlaying = [] {
    if (uint8_t* song = EngineSong(); song && SongByte(song, EngineSongField::PlayFlag)) TransportStop(1);
  };
  if (alerts & kAlertDeepFolders) {
    stopPlaying();
    AlertBox(1, "[3][Deep Architecture!|Please Unpack some Folders!][EXIT]");
  }
  if ((alerts & kAlertMidiNotSent) && gMidiNotSentWarning) {
    stopPlaying();
    if (AlertBox(2,
                 "[3][MIDI Data couldn't be sent!|Check interface. Switch off|unused ports in preferences|to speed up "
                 "the program!][Preferences...|OK]") == 1)
      OpenPreferences(0);
  }
  if (alerts & kAlertMidiOutDriver) AlertBox(1, "[3][MIDI Out error][EXIT]");
  if (alerts & kAlertMidiInDriver) AlertBox(1, "[3][MIDI In error][EXIT]");
  const int code = TakeTimedOutputStatus();
  // These two codes pass without a warning; any other non-zero code stops playback and is shown by
  // its number.
  if (code && code != kTimedSplit && code != kTimedMovedBack) {
    // The queue lost events: playback stops before it plays on wrongly.
    if (uint8_t* song = EngineSong(); song && SongByte(song, EngineSongField::PlayFlag)) TransportStop(1);
    char text[96];
    std::snprintf(text, sizeof text, "[1][Warning!|Virtual MIDI and MIDI Engine|Situation %d has happened.][OK]", code);
    AlertBox(1, text);
  }
  // Events the take lost for want of room in the song block.
  if (const uint32_t lost = TakeLostRecordEvents()) {
    uint8_t* song = EngineSong();
    AlertFormat(1, "[3][Couldn't record Events!|Reorganize memory?|%,%,%][EXIT|Reorganize]",
                {static_cast<int32_t>(lost), song ? Get16(song + SongField::RecordFolder) > 0 : 0,
                 song ? SongByte(song, EngineSongField::MidiRecord) : 0});
  }
  ReportMidiInError();
}

namespace {
PollStep gWindowStep = nullptr;
}  // namespace

PollStep& WindowPollStep() { return gWindowStep; }

namespace {
PollStep gStepInput = nullptr;
}  // namespace

PollStep& StepInputPollStep() { return gStepInput; }

void EnginePoll() {
  uint8_t* song = EngineSong();
  if (!song) return;
  // The panic's note-off sweep steps on every call while it runs.
  NoteOffSweepStep();
  // Machine control: one command per call.
  const int r = gMmcRead.load(std::memory_order_relaxed);
  if (r != gMmcWrite.load(std::memory_order_acquire)) {
    // The entry is copied before the read index moves, because the poster may refill the slot from
    // then on.
    const MmcEntry e = gMmc[r];
    gMmcRead.store((r + 1) % kMmcEntries, std::memory_order_release);
    RunMmc(song, e);
  }
  RemoteMessages();
  ServiceCycleRecording();
  // The exchange comes first in the condition, so a request made outside recording is used up too
  // and cannot end a later take.
  if (gRecordEnd.exchange(false) && SongByte(song, EngineSongField::MidiRecord) &&
      (song[EngineSongField::SyncFlags] & kExternalStopEndsRecord))
    StopRecording(0);
  // Recording stops before the song block runs out of room.
  if (SongByte(song, EngineSongField::MidiRecord) && RecordMemoryLow()) {
    // The take is ended before the dialog opens, not after the user has answered it.
    StopRecording(0);
    AlertBox(1,
             "[3][Recording has been finished|because of available memory!|You may empty the trash or|close and "
             "reopen songs][OK]");
  }
  // The phase goes from 5 down to 0, so this part runs on every fifth poll, about 150 ms apart at
  // a 30 ms step.
  if (gPhase == 0) {
    gPhase = 5;
    ShowEngineAlerts();
    OfferFrameRate(song);
  }
  --gPhase;
  ExpireTempoHold();
  StateShadows(song);
  bool changed = false;
  Activity(gInActivity, gShown.in, gShown.inHold, changed);
  Activity(gOutActivity, gShown.out, gShown.outHold, changed);
  if (changed) PostUpdateEx(273, nullptr, 0, nullptr, nullptr);
  if (gWindowStep) gWindowStep();
  if (gStepInput && PendingInputCells(kStepReader) > 0) gStepInput();
}
