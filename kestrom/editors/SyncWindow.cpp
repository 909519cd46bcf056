/*
 * Shows and edits how the song synchronises with outside clocks, in a window with the pages
 * General, Audio and MIDI. Opening it first asks the interface on gSyncPort for its version and
 * settings by SysEx. Drawing a page records the places of its value fields in gRows, and the click
 * handler tests against those places, so a page must be drawn before its fields can be hit. Typed
 * values come back through EntryDone, which uses the row remembered in gEntryRow. On the Audio
 * page the idle handler compares fresh diagnostic values with gDrawnValues and redraws when they
 * differ.
 */
#include "kestrom/editors/SyncWindow.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioSync.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/AudioTransport.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/engine/ByteStrings.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/PageLayout.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/TaskQueue.h"

namespace {

InterfaceScan gScan;
int gSyncPort = 1;

const uint8_t kVersionRequest[] = {0xF0, 0x00, 0x20, 0x31, 0x64, 0x0B, 0x00, 0x00, 0xF7};
// The closing 0xFF is the end mark for WaitSysExReply and is not compared with input; it cannot be
// mistaken for data because the data bytes are masked to seven bits.
const uint8_t kVersionReply[] = {0xF0, 0x00, 0x20, 0x31, 0x64, 0x7B, 0x00, 0xFF};

// The bytes of an input cell: the head's two data bytes, a continuation
// cell's six (its count when it is the last).
int CellBytes(const uint8_t* cell, uint8_t* out, bool* last) {
  *last = false;
  // The sign bit tells the cell kinds apart: clear in a head, set in a continuation cell. A head
  // has its first data byte in cell[5] and the second in cell[4].
  if (Get32(cell) >= 0) {
    out[0] = cell[5] & 0x7F;
    out[1] = cell[4] & 0x7F;
    return 2;
  }
  // The top bit of cell[5] turns that byte into a count: 0x83 means three data bytes, and the
  // message ends here. Without it all six bytes are data, and the top bit of cell[4] can still
  // mark the end.
  const int count = (cell[5] & 0x80) ? (cell[5] & 7) : 6;
  for (int i = 0; i < count; ++i) out[i] = cell[i] & 0x7F;
  *last = (cell[4] & 0x80) || (cell[5] & 0x80);
  return count;
}

}  // namespace

InterfaceScan& ScannedInterface() { return gScan; }
int& SyncPort() { return gSyncPort; }

int NibbleValue(uint8_t high, uint8_t low) { return ((high & 0x0F) << 4) | (low & 0x0F); }

// Reads input until a message begins with the pattern, which ends in 0xFF, and hands the bytes
// after the pattern to rest. For kVersionReply the head supplies three pattern bytes and the next
// cell four; if that cell is full, its other two bytes are the first of rest. The call blocks its
// thread, sleeping a millisecond whenever no input waits, and takes other messages out of the
// input as it goes.
bool WaitSysExReply(const uint8_t* pattern, int ticks, std::vector<uint8_t>* rest) {
  // The wait ends when its time is up, however much other input arrives.
  const uint32_t start = SysTicks();
  int matched = -1;  // pattern bytes matched so far, -1: searching
  bool complete = false;
  std::vector<uint8_t> after;
  // The unsigned difference read as a signed number stays right when the tick counter wraps
  // around.
  while (static_cast<int32_t>(SysTicks() - start) <= ticks) {
    uint8_t cell[6], port = 0;
    if (!GetInputEvent(1, cell, &port)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (Get32(cell) >= 0) {
      // A head: the status and the first two data bytes start the match.
      matched = -1;
      // A new head also discards a match that was under way, so bytes of two messages never mix in
      // one reply.
      complete = false;
      after.clear();
      if ((GetU32(cell) & 0x800000F0u) == (pattern[0] & 0xF0u) && (cell[0] & 0x0F) == (pattern[0] & 0x0F) &&
          (cell[5] & 0x7F) == pattern[1] && (cell[4] & 0x7F) == pattern[2])
        matched = 3;
      if (matched == 3 && pattern[3] == 0xFF) complete = true;
      continue;
    }
    if (matched < 0) continue;
    uint8_t bytes[6];
    bool last = false;
    const int n = CellBytes(cell, bytes, &last);
    for (int i = 0; i < n; ++i) {
      // The pattern can end in the middle of a cell; the remaining bytes of that cell already
      // belong to the rest.
      if (complete) {
        after.push_back(bytes[i]);
      } else if (bytes[i] == pattern[matched]) {
        if (pattern[++matched] == 0xFF) complete = true;
      } else {
        matched = -1;  // another message: the search starts again
        break;
      }
    }
    // A full match is not enough: the reply counts once its last cell has been read, so rest holds
    // the whole remainder.
    if (matched >= 0 && complete && last) {
      // The reply is taken; the interface gets a moment before the next request.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (rest) *rest = after;
      return true;
    }
    // The message ended before the pattern did, so its match is dropped and the next head starts
    // afresh.
    if (last) matched = -1;
  }
  return false;
}

// Asks the interface for one parameter and returns 0..255, or -1 when sending fails, no reply
// comes in time or it has fewer than two bytes after the pattern. The number stands at the same
// place in request and reply, so a reply about another parameter does not match.
int ReadInterfaceParam(int n) {
  const uint8_t request[] = {0xF0, 0x00, 0x20, 0x31, 0x64, 0x14, 0x00, 0x00, 0x01, static_cast<uint8_t>(n & 0x7F), 0x00, 0xF7};
  const uint8_t reply[] = {0xF0, 0x00, 0x20, 0x31, 0x64, 0x13, 0x00, 0x00, 0x01, static_cast<uint8_t>(n & 0x7F), 0x00, 0xFF};
  // Input that waited before the request is dropped, so an earlier reply is not taken for this
  // one.
  GetInputEvent(4711, nullptr, nullptr);
  if (SendByteString(ByteStringDestination(kToPortValue, gSyncPort), sizeof request, -1, request) < 0) return -1;
  std::vector<uint8_t> rest;
  if (!WaitSysExReply(reply, 8, &rest) || rest.size() < 2) return -1;
  // The value arrives as two nibbles, high one first: 0x02 and 0x03 give 0x23.
  return NibbleValue(rest[0], rest[1]);
}

// Fills gScan and blocks meanwhile: without any answer the waits of 12 and three times 8 ticks add
// up to about 36. The version is emptied first, so an empty version afterwards means that no
// usable reply came.
void ScanInterface() {
  gScan.version.clear();
  GetInputEvent(4711, nullptr, nullptr);
  if (SendByteString(ByteStringDestination(kToPortValue, gSyncPort), sizeof kVersionRequest, -1, kVersionRequest) == 0) {
    std::vector<uint8_t> rest;
    // Four bytes are needed: the model and three version digits. The remainder by 10 keeps each
    // digit a single character.
    if (WaitSysExReply(kVersionReply, 12, &rest) && rest.size() >= 4) {
      gScan.model = rest[0];
      gScan.version = std::string{static_cast<char>('0' + rest[1] % 10), '.', static_cast<char>('0' + rest[2] % 10), '.',
                                  static_cast<char>('0' + rest[3] % 10)};
    }
  }
  const int params[3] = {0x23, 0x20, 0x22};
  for (int i = 0; i < 3; ++i) {
    const int v = ReadInterfaceParam(params[i]);
    // A parameter that does not answer keeps the value of the previous scan.
    if (v < 0) continue;
    gScan.settings[i] = static_cast<uint8_t>(i == 0 ? (v & 0x02) : v);
  }
}

std::string ScanValueText(int value) {
  if (value > 5) return std::to_string(value);
  return value == 5 ? "Scan " : " off";
}

std::string AllValueText(int value) { return value == 0x7F ? "All " : std::to_string(value); }

// Only bits 0x01, 0x02 and 0x08 count, and just one of them may be set: 0x05 is masked to 1 and
// gives 2, while 0x09 keeps two bits and gives 0.
int SyncStateCode(int status) {
  switch (status & 0x0B) {
    case 1: return 2;
    case 2: return 3;
    case 8: return 1;
    default: return 0;
  }
}

int SyncSourceOfEntry(int n) {
  static const int kSources[4] = {0, 8, 1, 2};
  return kSources[std::clamp(n, 0, 3)];
}

// ---- The window ----------------------------------------------------------------------

namespace {

// Rows that take a typed value: the reference's position and time code,
// the time code's delay.
enum RowKind { kByteRow, kReferencePosition, kReferenceSmpte, kMtcDelay };
// One line of a page. The kind is looked at first: field and mask have a meaning for kByteRow
// alone, and the other kinds leave them 0. With mask 0 the field itself decides how the byte is
// shown and stepped.
struct SyncRow {
  const char* label;
  int field;     // the song's byte
  uint8_t mask;  // 0: the byte's value steps through its choices
  int kind = kByteRow;
};
// General and MIDI pages: the song's sync option bits.
const SyncRow kGeneralRows[] = {{"Sync Mode", EngineSongField::SyncSource, 0},
                                {"Auto enable external Sync", EngineSongField::SyncFlags, 0x02},
                                {"External Stop ends Record Mode", EngineSongField::SyncFlags, kExternalStopEndsRecord},
                                {"Frame Rate [fps]", EngineSongField::SmpteFormat, 0},
                                {"Auto Detect format of MTC", EngineSongField::SyncFlags, 0x08},
                                {"Bar Position", 0, 0, kReferencePosition},
                                {"plays at SMPTE", 0, 0, kReferenceSmpte}};
const SyncRow kMidiRows[] = {{"Transmit MIDI Clock", EngineSongField::ClockOutPort, 0},
                             {"Transmit MTC", EngineSongField::SyncFlags, 0x10},
                             {"Transmit MTC Delay", 0, 0, kMtcDelay},
                             {"Listen to MMC Input", EngineSongField::SyncFlags, 0x80}};
// The row whose value is being typed, -1 when there is none; it is an index into the rows of the
// page shown.
int gEntryRow = -1;
char gEntry[48] = {};
const char* const kFrameRates[6] = {"24", "25", "30 drop", "30", "29.97 drop", "29.97"};
const std::vector<std::string> kPages = {"General", "Audio", "MIDI"};
int gPage = 0;
LabelRowPlace gRows[8];
int gRowCount = 0;

WindowRec* FindSyncWindow() { return FindProgramWindowOfClass(kSyncWindowClass); }

std::string Blanked(const char* text) {
  std::string t = text;
  // Fill characters become spaces before the leading spaces are cut, so padding of either sort
  // disappears from the front.
  for (char& c : t)
    if (static_cast<uint8_t>(c) == kCellFill) c = ' ';
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

std::string RowValue(uint8_t* song, const SyncRow& r) {
  if (r.kind != kByteRow) {
    char text[48];
    int32_t position = 0, smpte = 0;
    if (r.kind == kMtcDelay) return std::to_string(MtcDelayFrames());
    if (!SyncReference(&position, &smpte)) return "-";
    if (r.kind == kReferencePosition) BarPositionText(text, position, 0);
    else SmpteText(text, smpte, 0);
    return Blanked(text);
  }
  const uint8_t v = song[r.field];
  if (r.mask) return (v & r.mask) ? "On" : "Off";
  if (r.field == EngineSongField::SyncSource) return v == 0 ? "Internal" : v == 1 ? "MIDI Clock" : v == 8 ? "MTC" : "Manual";
  // A stored code above 5 is shown as the last rate instead of reading past the table.
  if (r.field == EngineSongField::SmpteFormat) return kFrameRates[std::min<int>(v, 5)];
  return v ? "Port " + std::to_string(v) : "Off";
}

// The Audio page has no row table: it gets null with a count of 0, so loops over the rows do
// nothing there.
const SyncRow* PageRows(int* count) {
  if (gPage == 2) {
    *count = static_cast<int>(std::size(kMidiRows));
    return kMidiRows;
  }
  if (gPage == 0) {
    *count = static_cast<int>(std::size(kGeneralRows));
    return kGeneralRows;
  }
  *count = 0;
  return nullptr;
}

void DrawAudioPage();
int32_t SyncWindowIdle(intptr_t, intptr_t, intptr_t);

int32_t DrawSyncWindow(intptr_t, intptr_t, intptr_t) {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  uint8_t* song = CurrentSong();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(1);
  const COLORREF face = RGB(0xC8, 0xC8, 0xC8);
  PaintRectInColor(0, 0, client.right, client.bottom, face);
  BeginTabPage(6, 4, client.right - 12, client.bottom - 10, kPages, 9, gPage);
  int count = 0;
  const SyncRow* rows = PageRows(&count);
  int y = 36;
  // The places are collected anew with each drawing. gRows has room for eight and the longest page
  // uses seven, so a page with more than eight rows needs a larger array.
  gRowCount = 0;
  if (song)
    for (int i = 0; i < count; ++i) y = DrawLabelRow(rows[i].label, 340, RowValue(song, rows[i]), 110, 18, y, &gRows[gRowCount++]);
  if (gPage == 1) {
    DrawAudioPage();
    return 0;
  }
  // What the scan of the interface found.
  y += 12;
  const InterfaceScan& scan = ScannedInterface();
  const std::string version = scan.version.empty() ? "no interface answered" : "Interface " + scan.version;
  DrawStringInColors(18, y, version.c_str(), RGB(0x30, 0x30, 0x30), face);
  y += 16;
  // The settings are listed only when a version was found, since otherwise they may stem from an
  // earlier scan.
  for (int i = 0; i < 3 && !scan.version.empty(); ++i, y += 14) {
    const std::string t = std::string(i == 0 ? "Clock " : i == 1 ? "Port " : "Channel ") + ScanValueText(scan.settings[i]);
    DrawStringInColors(18, y, t.c_str(), RGB(0x30, 0x30, 0x30), face);
  }
  return 0;
}

// A typed value for a row: a position, a time code or frames.
void EntryDone() {
  int count = 0;
  const SyncRow* rows = PageRows(&count);
  const int row = gEntryRow;
  // The row is released before anything can return, so an entry is handled once. The range check
  // drops it when the page now shown has no such row.
  gEntryRow = -1;
  if (row < 0 || row >= count) return;
  const SyncRow& r = rows[row];
  int32_t unused = 0, value = 0;
  if (r.kind == kMtcDelay) {
    char* end = nullptr;
    const long frames = std::strtol(gEntry, &end, 10);
    // Text without a leading number and values beyond 99 frames either way are ignored, not
    // limited: typing 100 leaves the delay as it was. The delay is a preference, so the song is
    // not marked as modified.
    if (end != gEntry && frames >= -99 && frames <= 99) SetMtcDelayFrames(static_cast<int>(frames));
  } else {
    ParamDesc* desc = ValueKindDescriptor(r.kind == kReferencePosition ? kKindBarPosition : kKindTimeCode);
    // Position and time code differ in their descriptor and setter; text that does not convert
    // changes nothing.
    if (ValueKindText(desc)(1, gEntry, desc, &unused, &value) > 0) {
      const int set = r.kind == kReferencePosition ? SetSyncReferencePosition(value) : SetSyncReferenceSmpte(value);
      // The reference is the song's: a song changed is to be saved.
      if (set) MarkSongModified(CurrentSong());
    }
  }
  if (WindowRec* w = FindSyncWindow()) InvalidateRect(w->window, nullptr, FALSE);
}

int32_t ClickSyncWindow(intptr_t x, intptr_t y, intptr_t) {
  uint8_t* song = CurrentSong();
  WindowRec* w = CurrentWindow();
  if (!song || !w) return 0;
  if (y < 30) {
    TextFont(1);
    RECT client;
    GetClientRect(w->window, &client);
    const int tab = TabAt(static_cast<int>(x), 6, kPages, 9, 0, 2, client.right - 12);
    // A click in the strip beside the tabs gives a negative number and keeps the page.
    if (tab >= 0) gPage = tab;
    InvalidateRect(w->window, nullptr, FALSE);
    return 1;
  }
  if (gPage == 1) {
    if (gRowCount < 1 || !InLabelRowField(gRows[0], static_cast<int>(x), static_cast<int>(y))) return 0;
    static const int32_t kRates[] = {44100, 48000, 32000};
    const int32_t* at = std::find(std::begin(kRates), std::end(kRates), SongRate());
    // Steps through 44100, 48000, 32000 and back to 44100. A rate outside the list, such as 96000,
    // goes to 44100.
    const int next = at == std::end(kRates) ? 0 : static_cast<int>((at - kRates + 1) % 3);
    SetSongSampleRate(kRates[next]);
    InvalidateRect(w->window, nullptr, FALSE);
    return 1;
  }
  int count = 0;
  const SyncRow* rows = PageRows(&count);
  for (int i = 0; i < count && i < gRowCount; ++i) {
    if (!InLabelRowField(gRows[i], static_cast<int>(x), static_cast<int>(y))) continue;
    const SyncRow& r = rows[i];
    if (r.kind != kByteRow) {
      std::snprintf(gEntry, sizeof gEntry, "%s", RowValue(song, r).c_str());
      // The row is remembered only if the entry field opened; EntryDone needs it to know what was
      // typed.
      if (OpenRowEntry(gRows[i], gEntry, static_cast<int>(sizeof gEntry) - 1, EntryDone)) gEntryRow = i;
      return 1;
    }
    if (r.mask) {
      song[r.field] ^= r.mask;
    } else if (r.field == EngineSongField::SyncSource) {
      const int v = song[r.field];
      // The inverse of SyncSourceOfEntry. The remainder by 3 makes clicks go Internal, MTC, MIDI
      // Clock, Internal. Manual is entry 3 and steps to 4 % 3 = 1, MTC, so a click can leave it
      // but not choose it.
      const int entry = v == 0 ? 0 : v == 8 ? 1 : v == 1 ? 2 : 3;
      SetSyncSource(song, SyncSourceOfEntry((entry + 1) % 3));
    } else if (r.field == EngineSongField::SmpteFormat) {
      song[r.field] = static_cast<uint8_t>((song[r.field] + 1) % 6);
    } else {
      // The remaining byte rows are ports: Off, then 1 to 4, then Off again.
      song[r.field] = static_cast<uint8_t>((song[r.field] + 1) % 5);
    }
    // The options are the song's: a song changed is to be saved.
    MarkSongModified(song);
    PostUpdateEx(0x118, nullptr, 0, nullptr, nullptr);
    InvalidateRect(w->window, nullptr, FALSE);
    return 1;
  }
  return 0;
}

}  // namespace

// ---- The Audio page --------------------------------------------------------------------

namespace {
const COLORREF kFace = RGB(0xC8, 0xC8, 0xC8);
const COLORREF kInk = RGB(0x30, 0x30, 0x30);
const COLORREF kBarLow = RGB(0x40, 0x70, 0xC0);
const COLORREF kBarHigh = RGB(0xF0, 0xF0, 0xF0);
const COLORREF kMarker = RGB(0xD0, 0x20, 0x20);
std::vector<std::string> gDrawnValues;  // what the list shows

int32_t Block() {
  SyncServices& h = SyncHooks();
  // At least one sample, because the meter's range is four times this and is used as a divisor.
  // Without the hook 512 is taken, which makes a range of 2048.
  return h.block ? std::max(h.block(), 1) : 512;
}
std::string Num(int64_t v) { return std::to_string(v); }
}  // namespace

int32_t DeviationMeterRange() { return 4 * Block(); }

std::string RateText(int32_t rate) { return rate > 0 ? std::to_string(rate) + " Hz" : "-"; }

// Labels and values are paired by index, so an entry added or moved here needs the same change in
// SyncDiagnosticValues.
std::vector<std::string> SyncDiagnosticLabels() {
  return {"APS:", "MPS:", "M-A:", "L.D:", "H.D:", "APT:", "MPT:", "M-A:",
          "CC1:", "cad:", "CC2:", "WC2:", "CSR:", "nCSR:", "Time:", "Rep:"};
}

std::vector<std::string> SyncDiagnosticValues() {
  const SyncState& s = AudioSyncState();
  // Positions in ticks: the song's now, the audio's that far from it.
  const int32_t songPos = CurrentSong() ? SongPlayPosition() : 0;
  const int32_t midiTicks = songPos >> 8;
  // The distance between audio and song is known in samples; it is converted to song units at the
  // current position, added, and then shifted to ticks.
  const int32_t audioTicks = (songPos + PosDeltaForSamplesSong(songPos, s.lastSample - s.lastSong)) >> 8;
  SyncServices& h = SyncHooks();
  // The time runs while the state is above 0 and a clock is there, otherwise it is 0. An elapsed
  // count of 12345 is shown as 12.3 s.
  const int64_t elapsed = s.state > 0 && h.clock ? static_cast<int64_t>(h.clock()) - s.startClock : 0;
  char time[24];
  std::snprintf(time, sizeof time, "%lld.%01lld s", static_cast<long long>(elapsed / 1000),
                static_cast<long long>(elapsed % 1000 / 100));
  return {Num(s.lastSample), Num(s.lastSong), Num(static_cast<int64_t>(s.lastSong) - s.lastSample),
          Num(s.lowDeviation), Num(s.highDeviation), Num(audioTicks), Num(midiTicks),
          Num(static_cast<int64_t>(midiTicks) - audioTicks), Num(s.nudgeRun), Num(s.nudgeDirection),
          Num(s.nudgeTotal), Num(s.waitCount), Num(s.currentRate), RateText(s.measuredRate), time,
          Num(s.repeats)};
}

namespace {
// The first open device, none when no driver is open.
AudioDevice* FirstOpenDevice() { return ActiveDeviceCount() > 0 ? FirstActiveDevice() : nullptr; }
}  // namespace

std::vector<std::string> SyncDeviceRows() {
  std::vector<std::string> rows;
  for (AudioDevice* d = FirstOpenDevice(); d && static_cast<int>(rows.size()) < kSyncDeviceRows; d = d->next)
    rows.push_back(std::string(DeviceKindLabel(d->kind)) + "  " + Num(d->syncOffset));
  return rows;
}

// With drawLabels everything is painted; without it, values equal to those in gDrawnValues are
// skipped. Value 9 falls in the second column, second row. The result is the y below the device
// list.
int DrawSyncDiagnostics(bool drawLabels) {
  const std::vector<std::string> labels = SyncDiagnosticLabels();
  const std::vector<std::string> values = SyncDiagnosticValues();
  // Two columns of eight rows.
  for (size_t i = 0; i < values.size(); ++i) {
    const int x = i < 8 ? 18 : 190;
    const int y = kSyncListY + static_cast<int>(i % 8) * kSyncListRow;
    if (drawLabels) DrawStringInColors(x, y, labels[i].c_str(), kInk, kFace);
    if (!drawLabels && i < gDrawnValues.size() && gDrawnValues[i] == values[i]) continue;
    // The old text is cleared first, or the end of a longer number would remain beside a shorter
    // one.
    PaintRectInColor(x + 44, y, 120, kSyncListRow, kFace);
    DrawStringInColors(x + 44, y, values[i].c_str(), RGB(0, 0, 0), kFace);
  }
  gDrawnValues = values;
  // The devices: their names and stored offsets.
  int y = kSyncListY + 8 * kSyncListRow + 4;
  DrawStringInColors(18, y, "SSA:", kInk, kFace);
  const std::vector<std::string> rows = SyncDeviceRows();
  for (const std::string& t : rows) {
    DrawStringInColors(62, y, t.c_str(), RGB(0, 0, 0), kFace);
    y += kSyncListRow;
  }
  // Without devices the label still takes up a row, so what is placed below does not overlap it.
  if (rows.empty()) y += kSyncListRow;
  return y + 4;
}

// Maps a deviation of -range/2 .. +range/2 to 0 .. width, with 0 in the middle. For range 2048 and
// width 200, a value of 512 gives (512 + 1024) * 200 / 2048 = 150. The product is formed in 64
// bits, and values beyond the range stop at the ends.
int DeviationMeterSplit(int32_t value, int32_t range, int width) {
  if (range <= 0 || width <= 0) return width / 2;
  const int64_t place = (static_cast<int64_t>(value) + range / 2) * width / range;
  return static_cast<int>(std::clamp<int64_t>(place, 0, width));
}

int DrawDeviationMeter(int x, int y, int32_t value, int32_t range) {
  const int split = DeviationMeterSplit(value, range, kMeterWidth);
  PaintRectInColor(x, y, split, kMeterHeight, kBarLow);
  PaintRectInColor(x + split, y, kMeterWidth - split, kMeterHeight, kBarHigh);
  // The centre mark, then the marker over it where they meet.
  PaintRectInColor(x + kMeterWidth / 2, y - 3, 1, kMeterHeight + 6, RGB(0, 0, 0));
  // The marker is three pixels wide and centred on the split; the limits keep it within the bar at
  // both ends.
  const int marker = std::clamp(x + split - 1, x, x + kMeterWidth - 3);
  PaintRectInColor(marker, y - 2, 3, kMeterHeight + 4, kMarker);
  const int ty = y + kMeterHeight + 4;
  const std::string low = Num(-(range / 2)), high = "+" + Num(range / 2), now = Num(value);
  DrawStringInColors(x, ty, low.c_str(), kInk, kFace);
  DrawStringInColors(x + kMeterWidth - StringWidth(high.c_str()), ty, high.c_str(), kInk, kFace);
  DrawStringInColors(x + (kMeterWidth - StringWidth(now.c_str())) / 2, ty, now.c_str(), RGB(0, 0, 0), kFace);
  return ty + 16;
}

std::vector<std::string> NominalRateLines() {
  uint8_t* song = CurrentSong();
  const int32_t frames = FrameRateOfCode(song ? song[EngineSongField::SmpteFormat] : 0);
  char fps[32];
  // The rate comes in ten-thousandths of a frame: 299700 gives 29 and 9700 / 100 = 97, shown as
  // 29.97.
  std::snprintf(fps, sizeof fps, "%d.%02d", frames / 10000, frames % 10000 / 100);
  // The loop of the first device that trims its clock, and its offset.
  AudioDevice* d = FirstOpenDevice();
  const RateControl* loop = d ? static_cast<const RateControl*>(d->syncRecord) : nullptr;
  return {std::string("Frame Rate [fps]  ") + fps,
          "Rate Control Base  " + (loop ? Num(loop->currentBase) : std::string("-")),
          "Rate Control Output  " + (loop ? Num(loop->output) : std::string("-")),
          "Offset  " + (d ? Num(d->syncOffset) : std::string("-"))};
}

int DrawNominalRateField(int y) {
  // The place goes into gRows[0] with a count of 1, which is what the click handler expects on the
  // Audio page.
  y = DrawLabelRow("Nominal Rate [Hz]", 340, Num(SongRate()), 110, 18, y, &gRows[0]);
  gRowCount = 1;
  for (const std::string& line : NominalRateLines()) {
    DrawStringInColors(18, y, line.c_str(), kInk, kFace);
    y += 14;
  }
  return y;
}

namespace {
void DrawAudioPage() {
  DrawSyncDiagnostics(true);
  DrawDeviationMeter(kMeterX, kMeterY, AudioSyncState().drift, DeviationMeterRange());
  DrawNominalRateField(kRateFieldY);
}

// The values that changed and the meter, drawn into the window.
int32_t DrawChangedValues(intptr_t, intptr_t) {
  KeepPortFont keep;
  TextFont(1);
  DrawSyncDiagnostics(false);
  DrawDeviationMeter(kMeterX, kMeterY, AudioSyncState().drift, DeviationMeterRange());
  return 0;
}

// While the page shows, what changed in the sync state is drawn again.
int32_t SyncWindowIdle(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = FindSyncWindow();
  // The values are compared as shown text, so a change too small to appear in it causes no
  // drawing. The elapsed time is among them and brings the meter up to date while a sync runs.
  if (w && gPage == 1 && SyncDiagnosticValues() != gDrawnValues)
    CallWindowHandler(w, kNoSlot, reinterpret_cast<intptr_t>(DrawChangedValues), 0, 0);
  return 0;
}
}  // namespace

namespace {
// Returns a pointer into the song's own tempo list, so writing through it changes the song. Null
// means no song, no list or a first event of another form, and the callers then report failure.
uint8_t* ReferenceEvent() {
  uint8_t* song = CurrentSong();
  uint8_t* list = song ? SongTableEntryOrNullOf(song, kTempoTable, 0) : nullptr;
  if (!list || list == NullObject(song)) return nullptr;
  uint8_t* e = FirstHead(ObjectEvents(list));
  // The first event is the reference when it is a tempo event with its
  // continuation cells.
  return e && (e[0] & 0xF0) == kStatusTempo && (e[5] & 0x7F) == 0x7F && Get32(e + kCellSize) < 0 ? e : nullptr;
}
}  // namespace

// The engine's time code offset counts in units, 80 to a frame.
int MtcDelayFrames() { return MtcOffsetPreference() / 80; }
// The limit of 99 frames gives at most 7920 units, which fits the 16-bit preference.
void SetMtcDelayFrames(int frames) { SetMtcOffsetPreference(static_cast<int16_t>(std::clamp(frames, -99, 99) * 80)); }

bool SyncReference(int32_t* position, int32_t* smpte) {
  uint8_t* e = ReferenceEvent();
  if (!e) return false;
  *position = static_cast<int32_t>(GetU32(e) & 0x7FFFFF00u);
  *smpte = static_cast<int32_t>(GetU32(e + kCellSize) & 0x7FFFFFFEu);
  return true;
}

// The low byte of the event's first word is its status, so it is kept and the lowest eight bits of
// the position are dropped. Returns 0 without a reference event or for a negative position;
// marking the song as modified is left to the caller.
int SetSyncReferencePosition(int32_t position) {
  uint8_t* e = ReferenceEvent();
  if (!e || position < 0) return 0;
  Put32(e, (static_cast<uint32_t>(position) & 0x7FFFFF00u) | e[0]);
  uint8_t* song = CurrentSong();
  // The list is in order of position, so it is sorted after the change. The event may then lie
  // elsewhere, and e is not used again.
  SortEvents(ObjectEvents(SongTableEntryOrNullOf(song, kTempoTable, 0)), nullptr);
  PostUpdateEx(0x474, nullptr, 0, nullptr, nullptr);
  return 1;
}

// Changes the time code in the continuation cell; the event's position stays the same, so no
// sorting follows.
int SetSyncReferenceSmpte(int32_t units) {
  uint8_t* e = ReferenceEvent();
  if (!e || units < 0) return 0;
  // The continuation mark (bit 31) stays; bit 0 is not part of the time.
  Put32(e + kCellSize, 0x80000000u | (static_cast<uint32_t>(units) & 0x7FFFFFFEu) | (GetU32(e + kCellSize) & 1u));
  PostUpdateEx(0x474, nullptr, 0, nullptr, nullptr);
  return 1;
}

int OpenSyncWindow(int flags) {
  // With either of these flags the call is a question: it tells whether a song is there and opens
  // nothing.
  if (flags & 0x300) return CurrentSong() ? 1 : 0;
  if (!CurrentSong()) return 0;
  ScanInterface();
  // The scan above has run again, so a window already open is brought forward and redrawn to show
  // the new result.
  if (WindowRec* open = FindSyncWindow()) {
    SelectProgramWindow(open);
    InvalidateRect(open->window, nullptr, FALSE);
    return 1;
  }
  RECT rect{100, 100, 100 + 380, 100 + 360};
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect, "Synchronisation", kSyncWindowClass, 0, 0);
  if (!w) return 0;
  SizeProgramWindow(w, 380, 360, true);
  w->slots[kSlotDraw] = DrawSyncWindow;
  w->slots[kSlotMouseDown] = ClickSyncWindow;
  w->slots[kSlotIdle] = SyncWindowIdle;
  InvalidateRect(w->window, nullptr, FALSE);
  return 1;
}
