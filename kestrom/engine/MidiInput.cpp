#include "kestrom/engine/MidiInput.h"
#include "kestrom/platform/ProgramEntry.h"

#include <atomic>
#include <cstring>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/song/SongBlock.h"

namespace {

// The ring counts cells written since the reset; a cell's slot is its count
// modulo the ring size, so a reader's distance to the writer tells whether it
// was lapped.
uint8_t gCells[kInputRingCells][6];
uint8_t gPorts[kInputRingCells];
std::atomic<uint64_t> gWritten{0};
std::atomic<uint64_t> gRead[kInputReaders];
std::atomic<uint32_t> gLost[kInputReaders];

// One parser for all inputs, taken by the thread whose byte it is.
std::atomic_flag gParserBusy = ATOMIC_FLAG_INIT;
struct Parser {
  int index = 0;  // 0: not collecting
  int expected = 0;
  uint8_t runningStatus = 0;
  bool cableSelect = false;
  uint8_t cable = 0;
  bool sysexStarted = false;
  bool reset = true;
  uint8_t data[24] = {};
};
Parser gParser;

std::atomic<uint16_t> gKeys[128];
std::atomic<int32_t> gInputOffset{0};
std::atomic<int> gHeld{0};

void Write(const uint8_t cell[6], uint8_t port) {
  const uint64_t n = gWritten.load(std::memory_order_relaxed);
  std::memcpy(gCells[n % kInputRingCells], cell, 6);
  gPorts[n % kInputRingCells] = port;
  gWritten.store(n + 1, std::memory_order_release);
}

int64_t gAgeUs = 0;  // of the byte being parsed

int32_t InputPosition() {
  uint8_t* song = EngineSong();
  if (!song) return 0;
  // The position the clock gives at this moment, not the one of the last
  // pass; while playing on the timer clock an event counts from about
  // 1.33 ms before it was parsed (the time its bytes took on the cable).
  int32_t position = ClockPositionNow(song) + InputOffset();
  if (SongByte(song, EngineSongField::PlayFlag) && EngineRunning()) {
    const int32_t tempo = ReadClockReference().tempo;
    position -= tempo / 468750 * 256;
    // A message the driver handed on late counts from when it arrived.
    if (gAgeUs > 0) position -= static_cast<int32_t>(MicrosecondsToTicks(gAgeUs, tempo) * 256);
  }
  return position & ~0xFF;
}

void StoreShortEvent(Parser& p, int portBase) {
  uint8_t cell[6] = {};
  const uint8_t status = p.data[0];
  Put32(cell, static_cast<uint32_t>(InputPosition()) | status);
  if ((status & 0xE0) == 0xC0) {
    cell[4] = p.data[1];
    cell[5] = 0;
  } else {
    cell[5] = p.data[1];
    cell[4] = p.data[2];
  }
  if ((status & 0xE0) == 0x80) {
    const int key = p.data[1] & 0x7F;
    const uint16_t bit = static_cast<uint16_t>(1u << (status & 15));
    const bool on = (status & 0xF0) == 0x90 && p.data[2] > 0;
    const uint16_t before = on ? gKeys[key].fetch_or(bit) : gKeys[key].fetch_and(static_cast<uint16_t>(~bit));
    if (on && !(before & bit)) gHeld.fetch_add(1);
    if (!on && (before & bit) && gHeld.load() > 0) gHeld.fetch_sub(1);
  }
  Write(cell, static_cast<uint8_t>(portBase + p.cable));
  KickEngine();
  // The user interface shows input and acts on remote keys: it wakes too.
  WakeUserInterface();
}

// System exclusive: a head cell with the first two data bytes, then
// continuation cells of six bytes; the last is marked as ending with 0xF7.
// Chunks come from a bounded collect buffer.
uint8_t gSysexCell[6];
int gSysexFill = 0;  // bytes in the open continuation cell
bool gSysexHead = false;
bool gSysexTaken = false;  // the message went to a sync receiver
int gSysexPort = 0;

void FlushSysexCell(bool last, int count) {
  if (count < 6) gSysexCell[5] = static_cast<uint8_t>(0x80 | count);
  gSysexCell[3] |= 0x80;
  if (last) gSysexCell[4] |= 0x80;
  Write(gSysexCell, static_cast<uint8_t>(gSysexPort));
  std::memset(gSysexCell, 0, sizeof gSysexCell);
  gSysexFill = 0;
}

void SysexByte(uint8_t b) {
  gSysexCell[gSysexFill++] = b & 0x7F;
  if (gSysexFill == 6) FlushSysexCell(false, 6);
}

void StoreSysEx(Parser& p, int portBase, bool end) {
  int from = 1;
  if (!gSysexHead && !gSysexTaken && p.index >= 5 && p.data[1] == 0x7F) {
    // Universal realtime messages (time code, machine control) go to the
    // sync receivers when they take them; they are not stored.
    gSysexTaken = ReceiveUniversalRealtime(p.data, p.index);
  }
  if (gSysexTaken) {
    p.index = 1;
    if (end) {
      gSysexTaken = false;
      p.sysexStarted = false;
      p.index = 0;
    }
    return;
  }
  if (!gSysexHead) {
    uint8_t cell[6] = {};
    Put32(cell, static_cast<uint32_t>(InputPosition()) | 0xF0);
    cell[5] = p.index > 1 ? p.data[1] : 0;
    cell[4] = p.index > 2 ? p.data[2] : 0;
    gSysexPort = portBase + p.cable;
    if (!end || p.index > 0) {
      Write(cell, static_cast<uint8_t>(gSysexPort));
      gSysexHead = true;
    }
    from = 3;
  }
  for (int i = from; i < p.index; ++i) SysexByte(p.data[i]);
  p.index = 1;  // collecting goes on behind the header
  if (end) {
    if (gSysexFill > 0) {
      FlushSysexCell(true, gSysexFill);
    } else if (gSysexHead) {
      // The message ended on a full cell: mark an empty last cell.
      FlushSysexCell(true, 0);
    }
    gSysexHead = false;
    p.sysexStarted = false;
    p.index = 0;
    KickEngine();
    WakeUserInterface();
  }
}

void Parse(Parser& p, uint8_t b, int portBase) {
  if (p.reset) {
    p = Parser{};
    p.reset = false;
    gSysexHead = false;
    gSysexTaken = false;
    gSysexFill = 0;
    std::memset(gSysexCell, 0, sizeof gSysexCell);
  }
  if (b & 0x80) {
    if (b >= 0xF8) {
      // Realtime bytes may come between the bytes of any message.
      if (b == 0xF8 || b == 0xFA || b == 0xFB || b == 0xFC) ReceiveRealtimeByte(b);
      return;
    }
    p.cableSelect = false;
    if (p.sysexStarted && b != 0xF7) StoreSysEx(p, portBase, true);
    if (b < 0xF0 || b == 0xF0) {
      p.runningStatus = b;
      p.data[0] = b;
      p.index = 1;
      p.expected = (b & 0xE0) == 0xC0 ? 1 : b == 0xF0 ? 20 : 2;
      p.sysexStarted = b == 0xF0;
      return;
    }
    switch (b) {
      case 0xF1: p.data[0] = b; p.index = 1; p.expected = 1; break;
      case 0xF2: p.data[0] = b; p.index = 1; p.expected = 2; break;
      case 0xF3: p.index = 0; break;
      case 0xF5: p.cableSelect = true; break;
      case 0xF7:
        if (p.sysexStarted) StoreSysEx(p, portBase, true);
        break;
      default: break;
    }
    return;
  }
  if (p.cableSelect) {
    p.cable = b;
    p.cableSelect = false;
    return;
  }
  if (p.index == 0) return;
  // The collect buffer holds a header and at most 20 bytes.
  if (p.index < static_cast<int>(sizeof p.data)) p.data[p.index++] = b;
  if (p.index - 1 < p.expected) return;
  const uint8_t status = p.data[0];
  if (status < 0xF0) {
    StoreShortEvent(p, portBase);
    p.index = 1;
  } else if (status == 0xF0) {
    StoreSysEx(p, portBase, false);
    p.expected = 20;
  } else {
    // Time code and song position go to the sync receivers.
    if (status == 0xF1) ReceiveQuarterFrame(p.data[1]);
    if (status == 0xF2) ReceiveSongPosition(p.data[1], p.data[2]);
    p.index = 0;
  }
}

}  // namespace

void ParseMidiByte(uint8_t byte, int portBase, int64_t ageUs) {
  while (gParserBusy.test_and_set(std::memory_order_acquire)) {
  }
  gAgeUs = ageUs;
  Parse(gParser, byte, portBase);
  gParserBusy.clear(std::memory_order_release);
}

void ResetInputRing() {
  const uint64_t w = gWritten.load();
  for (int r = 0; r < kInputReaders; ++r) {
    gRead[r].store(w);
    gLost[r].store(0);
  }
  gParser.reset = true;
}

bool ReadInputEvent(InputReader reader, uint8_t cell[6], uint8_t* port) {
  const uint64_t w = gWritten.load(std::memory_order_acquire);
  uint64_t r = gRead[reader].load();
  if (w - r > kInputRingCells - 1) {
    // Lapped: what the writer overwrote is lost, not replayed.
    const uint64_t oldest = w - (kInputRingCells - 1);
    gLost[reader].fetch_add(static_cast<uint32_t>(oldest - r));
    r = oldest;
  }
  if (r == w) {
    gRead[reader].store(r);
    return false;
  }
  std::memcpy(cell, gCells[r % kInputRingCells], 6);
  if (port) *port = gPorts[r % kInputRingCells];
  // A cell that the writer replaced while it was copied is dropped too.
  if (gWritten.load(std::memory_order_acquire) - r > kInputRingCells - 1) {
    gRead[reader].store(r);
    return ReadInputEvent(reader, cell, port);
  }
  gRead[reader].store(r + 1);
  return true;
}

bool GetInputEvent(int mode, uint8_t cell[6], uint8_t* port) {
  if (mode == 4711) {
    gRead[kStepReader].store(gWritten.load());
    return false;
  }
  const uint64_t before = gRead[kStepReader].load();
  const bool got = ReadInputEvent(kStepReader, cell, port);
  if (got && mode == 0) gRead[kStepReader].store(before < gRead[kStepReader].load() - 1 ? gRead[kStepReader].load() - 1 : before);
  return got;
}

uint32_t LostInputCells(InputReader reader) { return gLost[reader].load(); }
uint32_t PendingInputCells(InputReader reader) {
  const uint64_t d = gWritten.load() - gRead[reader].load();
  return static_cast<uint32_t>(d > kInputRingCells - 1 ? kInputRingCells - 1 : d);
}

int32_t InputOffset() { return gInputOffset.load(std::memory_order_relaxed); }
void SetInputOffset(int32_t positions) { gInputOffset.store(positions, std::memory_order_relaxed); }

uint16_t HeldKeyChannels(int key) { return key >= 0 && key < 128 ? gKeys[key].load() : 0; }
int HeldNotes() { return gHeld.load(); }
void ClearHeldKeys() {
  for (auto& k : gKeys) k.store(0);
  gHeld.store(0);
}

bool ThruFilterBlocks(uint16_t filter, const uint8_t* cell) {
  const uint8_t status = cell[0];
  if (status < 0x80 || status >= 0xF0) return false;
  // Channel mode messages always pass.
  if ((status & 0xF0) == 0xB0 && (cell[5] & 0x7F) >= 120) return false;
  return (filter & (1u << ((status >> 4) - 8))) != 0;
}

namespace {

// A system exclusive message played through is gathered here (head and
// continuation cells) and sent whole when its last cell has come.
constexpr int kThruSysexCells = 683;  // 4096 bytes
uint8_t gThruSysex[(kThruSysexCells + 1) * 6];
int gThruSysexCells = 0;  // 0: none being gathered
bool gThruSysexDropped = false;

void ThruSysexCell(const uint8_t* cell, uint8_t* instrument) {
  const bool head = Get32(cell) >= 0;
  if (head) {
    gThruSysexCells = 0;
    gThruSysexDropped = false;
  } else if (gThruSysexCells == 0) {
    return;  // a continuation without its head
  }
  if (gThruSysexCells >= kThruSysexCells) {
    gThruSysexDropped = true;  // too long to be played through
  } else {
    std::memcpy(gThruSysex + 6 * gThruSysexCells++, cell, 6);
  }
  if (head || !(cell[4] & 0x80)) return;
  const int cells = gThruSysexCells;
  gThruSysexCells = 0;
  if (gThruSysexDropped || !instrument || cells < 2) return;
  Put32(gThruSysex + 6 * cells, static_cast<uint32_t>(kRecordEndCell));
  SendBudget() = kSendBudget;
  SendCellToObject(gThruSysex, instrument);
}

}  // namespace

// The song's thru instrument: a stored address of an environment object;
// null for none (or entry 0).
uint8_t* ThruInstrument(uint8_t* song) {
  const uint32_t stored = GetU32(song + SongField::CurrentInstrument);
  uint8_t* instrument = nullptr;
  if (stored >= kSongVirtualBase + kSongHeaderSize && stored < GetU32(song + SongField::UsedEnd))
    instrument = SongAddress(song, stored);
  if (instrument == NullObject(song) || instrument == SongTableEntryOrNullOf(song, kEnvTable, 0)) instrument = nullptr;
  return instrument;
}

void ReleaseHeldInputNotes(uint8_t* song) {
  uint8_t* instrument = ThruInstrument(song);
  if (!instrument || HeldNotes() <= 0) return;
  uint8_t cell[12] = {};
  for (int key = 0; key < 128; ++key) {
    const uint16_t channels = HeldKeyChannels(key);
    for (int ch = 0; ch < 16; ++ch) {
      if (!(channels & (1u << ch))) continue;
      Put32(cell, (static_cast<uint32_t>(SongWord(song, EngineSongField::Position)) & ~0xFFu) | 0x80u | ch);
      cell[0] = static_cast<uint8_t>(0x80 | ch);
      cell[5] = static_cast<uint8_t>(key);
      cell[4] = 0;
      Put32(cell + 6, static_cast<uint32_t>(kRecordEndCell));
      SendBudget() = kSendBudget;
      SendCellToObject(cell, instrument);
    }
  }
}

void SequencerInputEvent(uint8_t* song, const uint8_t* cell) {
  static bool inside = false;
  if (inside || !song || !cell || Get32(cell) < 0) return;
  if ((cell[0] & 0xF0) == 0x60 && (cell[5] & 0x7F) == 0x7F) return;  // a tempo event
  inside = true;
  AppendRecordEvent(song, cell);
  uint8_t* instrument = ThruInstrument(song);
  const uint16_t filter = GetU16(song + kThruFilterField);
  if (instrument && !(filter & kThruOff) && cell[0] != 0xF0) {
    // The event goes on as it came: a note keeps its length cell.
    uint8_t copy[12];
    std::memcpy(copy, cell, 6);
    if (Get32(cell + 6) < 0 && (cell[0] & 0xE0) == 0x80)
      std::memcpy(copy + 6, cell + 6, 6);
    else
      Put32(copy + 6, static_cast<uint32_t>(kRecordEndCell));
    SendCellToObject(copy, instrument);
  }
  inside = false;
}

namespace {

// A cycle pass ended: what the thru reader reads from here on is played but
// recorded only once the pass's take is made (ReplayRecordingSinceCut).
std::atomic<bool> gCutPending{false};
uint64_t gCutIndex = 0;

}  // namespace

void CutRecording() {
  gCutIndex = gRead[kThruReader].load();
  gCutPending.store(true);
}

bool RecordingCutPending() { return gCutPending.load(); }

void ReplayRecordingSinceCut(uint8_t* song) {
  if (!gCutPending.load()) return;
  const uint16_t filter = GetU16(song + kThruFilterField);
  const uint64_t until = gRead[kThruReader].load();
  gRead[kRecordReader].store(gCutIndex);
  uint8_t cell[6];
  uint8_t port = 0;
  while (gRead[kRecordReader].load() < until && ReadInputEvent(kRecordReader, cell, &port))
    if (Get32(cell) < 0 || !ThruFilterBlocks(filter, cell)) AppendRecordEvent(song, cell);
  gCutPending.store(false);
}

void PlayInputThrough(uint8_t* song) {
  if (PendingInputCells(kThruReader) == 0) return;
  uint8_t* instrument = ThruInstrument(song);
  const bool cut = gCutPending.load();
  const uint16_t filter = GetU16(song + kThruFilterField);
  uint8_t cell[12];
  uint8_t port = 0;
  while (ReadInputEvent(kThruReader, cell, &port)) {
    // What the filter blocks is neither recorded nor played.
    if (Get32(cell) >= 0 && ThruFilterBlocks(filter, cell)) continue;
    // What lies in the record range is recorded, system exclusive data with
    // its continuation cells.
    if (!cut) AppendRecordEvent(song, cell);
    if (Get32(cell) < 0 || cell[0] == 0xF0) {
      if ((filter & kThruSysex) && !(filter & kThruOff)) ThruSysexCell(cell, instrument);
      continue;
    }
    NoteInputActivity(cell[0], cell[5], cell[4]);
    if (!instrument || (filter & kThruOff)) continue;
    Put32(cell + 6, static_cast<uint32_t>(kRecordEndCell));
    SendBudget() = kSendBudget;
    SendCellToObject(cell, instrument);
  }
}
