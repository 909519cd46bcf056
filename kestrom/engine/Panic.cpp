/*
 * Turns packed MIDI records into short display text, paces a note-off sweep and fills a new song's
 * transport fields. ArmNoteOffSweep only marks the sweep as running; the messages go out from
 * NoteOffSweepStep, which must be called repeatedly until the sweep clears its own flag.
 * PanicCommand and a double click arm the same gSweep, so a second request during a sweep changes
 * nothing.
 */
#include "kestrom/engine/Panic.h"

#include <cstdio>
#include <cstring>

#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/TextDrawing.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/TaskQueue.h"

namespace {

NoteOffSweep gSweep;

std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

const NoteOffSweep& NoteOffSweepState() { return gSweep; }
bool NoteOffSweepActive() { return gSweep.active; }

void ArmNoteOffSweep() {
  if (gSweep.active) return;
  gSweep.active = true;
  gSweep.nextStep = SysTicks();
  // A finished sweep leaves the note at -1, so it has to be put back here.
  gSweep.note = 127;
}

void NoteOffSweepStep() {
  if (!gSweep.active) return;
  const uint32_t now = SysTicks();
  // The signed difference survives a wrap of the tick counter: with nextStep 3 and now 0xFFFFFFFE
  // it is -5, so the step still waits.
  if (static_cast<int32_t>(now - gSweep.nextStep) < 0) return;
  // Counted from now rather than from the old nextStep, so a late poll is not followed by a burst
  // of steps.
  gSweep.nextStep = now + 9;
  for (int twice = 0; twice < 2 && gSweep.active; ++twice) {
    for (int channel = 0; channel < 16; ++channel) {
      PostTaskMessage(7, 0x80 | channel, gSweep.note, 0);
      kestrom::WaitEngineIdle();
    }
    if (--gSweep.note < 0) gSweep.active = false;
  }
}

int PanicCommand(int flags) {
  // With either flag set the call only answers a query and must not start a sweep.
  if (flags & (kCommandEnabled | kCommandState)) return (flags & kCommandEnabled) ? 1 : 0;
  ArmNoteOffSweep();
  return 0;
}

std::string SysExActivityText(const uint8_t* bytes, int count) {
  std::string text;
  char b[8];
  for (int i = 0; i < count && i < 6; ++i) {
    std::snprintf(b, sizeof b, "%02X ", bytes[i]);
    text += b;
  }
  return text;
}

std::string ActivityEventText(uint32_t record, const char* emptyText) {
  const uint8_t status = record & 0xFF, data1 = record >> 8 & 0x7F, data2 = record >> 16 & 0x7F;
  if (status == 0) return emptyText ? emptyText : "";
  if (status == 0xF0) {
    const uint8_t bytes[3] = {status, data1, data2};
    return SysExActivityText(bytes, 3);
  }
  if ((status >> 4) == 0) return emptyText ? emptyText : "";
  // Names sit in slots of 8 characters picked by the high nibble: status 0x90 reads from offset
  // 72. Trim drops the padding.
  std::string text = Trim(std::string(kEventTypeNames + 8 * (status >> 4), 8));
  text += " " + std::to_string((status & 15) + 1);
  const bool note = (status & 0xE0) == 0x80 || (status & 0xF0) == 0xA0;
  text += " " + (note ? Trim(NoteName(data1)) : std::to_string(data1));
  // Program change (0xC0) and channel pressure (0xD0) carry a single data byte, so no second value
  // is shown.
  if (status < 0xC0 || status > 0xDF) text += " " + std::to_string(data2);
  return text;
}

void DrawActivityDisplay(int x, int y, uint32_t in, uint32_t out) {
  static const char* noIn = "No In";
  static const char* noOut = "No Out";
  SetFieldFontNumber(100);
  const int cell = 8;
  const std::string lines[2] = {ActivityEventText(in, noIn), ActivityEventText(out, noOut)};
  for (int i = 0; i < 2; ++i) {
    EraseRect(x, y + i * cell, 14 * 6, cell);
    DrawString(x, y + i * cell + cell - 1, lines[i].c_str());
  }
}

const char* ActivityDisplayClick(int x, int y, int clickCount) {
  const char* text = clickCount >= 2 ? "Full Panic..." : "MIDI Reset...";
  EraseRect(x, y, 14 * 6, 16);
  DrawString(x, y + 7, text);
  if (clickCount >= 2)
    ArmNoteOffSweep();
  else
    SendResetControllers(0);
  return text;
}

void NewSongTransportDefaults(uint8_t* song) {
  song[245] = 8;
  song[EngineSongField::SyncFlags] |= 0x02;
  Put32(song + SongField::BaseTempo, 1200000);
  song[238] = 4;
  song[239] = 2;
  song[240] = 7;
  song[SongField::TimeCodeFormat] = 1;
  Put32(song + SongField::FilePosition, kBar1);
  Put32(song + SongField::SongPosition, kBar1);
  Put32(song + SongField::SongPosition2, kBar1);
  Put32(song + SongField::LeftLocator, kBar1);
  Put32(song + SongField::RightLocator, 0xD20000);
  Put32(song + SongField::TransportPos1, 0xA50000);
  Put32(song + SongField::TransportPos2, 0xC30000);
  Put32(song + SongField::SongEnd, 0xC4E0000);
  Put16(song + SongField::RecordFolder, kRootFolder);
  Put16(song + SongField::RecordTrack, 1);
  // StartLaunchTrack subtracts this origin from launch positions: under a parent offset of 0, a
  // launch at 0x870000 gets offset 0 and its sequence starts at bar 1.
  Put32(song + SongField::FolderOrigin, 0x870000);
  Put16(song + SongField::NewSongWord, 1);
  song[322] = 1;
  song[87] = 3;
  song[309] = 5;
  song[kSongClickSettings] |= kClickWhileRecording;
  song[344] = 0x10;
  Put16(song + 342, 0x80);
}
