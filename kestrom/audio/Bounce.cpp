/*
 * Records the sound of one output, or of an output pair, into WAV files while the song plays a
 * chosen range in real time. A single BounceRecord holds the range, the files and a state: 0 idle,
 * 1 bouncing, -1 aborted; the window's handlers and the idle step share it through gRecord.
 * OpenBounceWindow creates the record, and StartBounce makes the files, attaches them to the
 * engine and starts the song. BounceIdle then watches the device's position until the range is
 * done or the device stops early. Normal end, abort and failed start go through FinishBounce,
 * which restores the cycle switch and keeps or deletes the files according to the state.
 */
#include "kestrom/audio/Bounce.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace RF = RegionField;

namespace {

constexpr COLORREF kInk = RGB(0, 0, 0), kBack = RGB(0xD8, 0xD8, 0xD8), kField = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kBar = RGB(0x30, 0x50, 0xA0);
constexpr int kFieldX = 110, kFieldWidth = 110, kStartY = 8, kEndY = 30, kInfoY = 54, kTypeY = 78;
constexpr int kButtonWidth = 70, kButtonHeight = 20;

// Hooks set by a caller through BounceHooks stay in place; Hooks fills in the empty ones at the
// first use. Until then BounceHooks can return empty members, so code in this file that calls a
// hook goes through Hooks.
BounceServices gHooks;
std::unique_ptr<BounceRecord> gRecord;
// The stereo type the next window for an output pair opens with: 1 makes two mono files, 2 one
// interleaved file.
int gStereoType = 2;
// The position field being typed into (0 start, 1 end) and its text.
int gEntryField = -1;
char gEntry[32] = {};

const char* const kStereoItems[2] = {"Split (2 mono files)", "Interleaved"};

int AskName(FileSpec* spec, char* name) {
  int32_t type = 1;
  char path[MAX_PATH] = {};
  static const uint32_t kWave[1] = {kTypeWAVE};
  return AskSaveAudioFileName(spec, name, &type, path, kWave, 1, "Bounce");
}

int32_t EnginePosition(int device) { return GetAudioPosition(device); }
bool DeviceRuns(int device) {
  const AudioDevice* d = GetAudioDevice(device);
  // A device that does not exist counts as stopped, which ends a running bounce as an early stop.
  return d && (RunningDeviceMask() & d->bit) != 0;
}
void PlaySong() { TransportPlay(0); }
void StopSong() { TransportStop(0); }

BounceServices& Hooks() {
  if (!gHooks.askName) gHooks.askName = AskName;
  if (!gHooks.position) gHooks.position = EnginePosition;
  if (!gHooks.running) gHooks.running = DeviceRuns;
  if (!gHooks.play) gHooks.play = PlaySong;
  if (!gHooks.stop) gHooks.stop = StopSong;
  return gHooks;
}

int32_t SongEnd() {
  uint8_t* song = CurrentSong();
  // Without a song the limit stands in, so that clamping to the song end does not pull positions
  // down to 0.
  return song ? static_cast<int32_t>(Get32(song + SongField::SongEnd)) : kSongEndLimit;
}

// The last output of the track's routing: the output pair, or -1.
int RoutedPair(int device, int channel) {
  // Output numbers below the device's output count are hardware pairs, those above it are buses.
  // With 8 outputs, number 3 is the hardware pair 3 (6 < 8), while number 5 is bus (10 - 8) / 2 =
  // 1, whose own output is looked up next.
  uint8_t* block = GetAudioConfig(device);
  const uint8_t* object = block ? GetAudioObjByType(block, kMonoTrack, channel) : nullptr;
  int a = object ? static_cast<int16_t>(Get16(object + ObjField::Output)) : 0;
  const int outputs = block ? Get16(block + ConfigField::ClassCounts + 2 * 4) : 0;
  // The step limit ends the search when buses feed each other in a circle; such a track then
  // counts as feeding no output.
  for (int step = 0; step < 32; ++step) {
    // -2 is treated as the first pair; other negative numbers mean there is no output to follow.
    if (a == -2) a = 0;
    if (a < 0) return -1;
    if (2 * a < outputs || outputs == 0) return a;
    // A bus: its own routing goes on.
    const uint8_t* bus = GetAudioObjByType(block, kMonoBus, (2 * a - outputs) / 2);
    if (!bus) return -1;
    a = static_cast<int16_t>(Get16(bus + ObjField::Output));
  }
  return -1;
}

void Redraw() {
  if (WindowRec* w = FindProgramWindowOfClass(kBounceWindowClass)) InvalidateRect(w->window, nullptr, FALSE);
}

void Button(int x, int y, const char* label) {
  PaintRectInColor(x, y, kButtonWidth, kButtonHeight, kField);
  PushPortForeColor();
  SetForeColor(kInk);
  FrameRectOut(x, y, kButtonWidth, kButtonHeight);
  PopPortForeColor();
  DrawStringInColors(x + (kButtonWidth - StringWidth(label)) / 2, y + 3, label, kInk, kField);
}

void Field(int y, const char* label, const char* value) {
  DrawStringInColors(10, y + 1, label, kInk, kBack);
  PaintRectInColor(kFieldX, y, kFieldWidth, 16, kField);
  PushPortForeColor();
  SetForeColor(kInk);
  FrameRectOut(kFieldX, y, kFieldWidth, 16);
  PopPortForeColor();
  DrawStringInColors(kFieldX + 4, y + 1, value, kInk, kField);
}

// The buttons along the bottom of the client area.
int ButtonsY(HWND window) {
  // Drawing and clicking both take the button row from here, so the buttons stay where the clicks
  // are tested.
  RECT client;
  GetClientRect(window, &client);
  return client.bottom - kButtonHeight - 6;
}

int32_t DrawBounceWindow(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  BounceRecord* r = gRecord.get();
  if (!w || !r) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  PaintRectInColor(0, 0, client.right, client.bottom, kBack);
  TextFont(0);
  char text[32];
  // A field being typed into shows the raw text; the record's position changes once EntryDone has
  // parsed it.
  Field(kStartY, "Start Position", gEntryField == 0 ? gEntry : BarPositionText(text, r->startPosition, 0));
  Field(kEndY, "End Position", gEntryField == 1 ? gEntry : BarPositionText(text, r->endPosition, 0));
  if (r->running) {
    // The progress: a bar filled in proportion to the samples done.
    const int width = client.right - 20;
    PushPortForeColor();
    SetForeColor(kInk);
    FrameRectOut(10, kInfoY, width, 14);
    PopPortForeColor();
    // The product is taken in 64 bits because samples times pixels can exceed 32 bits. The
    // position is clamped first, as it may run past the length. With a 200 pixel frame, half the
    // samples done fill 198 / 2 = 99 pixels.
    const int64_t done = r->length > 0 ? static_cast<int64_t>(width - 2) * std::clamp(r->current, 0, r->length) / r->length : 0;
    if (done > 0) PaintRectInColor(11, kInfoY + 1, static_cast<int>(done), 12, kBar);
  } else {
    DrawStringInColors(10, kInfoY, BounceInfoText(*r).c_str(), kInk, kBack);
    if (r->partner >= 0) {
      DrawStringInColors(10, kTypeY + 1, "Stereo Filetype:", kInk, kBack);
      Field(kTypeY, "", kStereoItems[r->stereoType == 1 ? 0 : 1]);
      PaintRectInColor(kFieldX + kFieldWidth - 11, kTypeY + 6, 8, 1, kInk);
    }
  }
  const int y = ButtonsY(w->window);
  Button(client.right - 2 * kButtonWidth - 20, y, "Cancel");
  Button(client.right - kButtonWidth - 10, y, "Bounce");
  return 0;
}

void EntryDone() {
  BounceRecord* r = gRecord.get();
  const int field = gEntryField;
  // The field is closed before the text is parsed, so text that does not parse is dropped and the
  // old position shows again.
  gEntryField = -1;
  if (!r || field < 0) return;
  ParamDesc* desc = ValueKindDescriptor(kKindBarPosition);
  int32_t unused = 0, value = 0;
  // Both positions are passed even though one changed, because the sample length depends on the
  // pair.
  if (ValueKindText(desc)(1, gEntry, desc, &unused, &value) > 0)
    SetBouncePositions(*r, field == 0 ? value : r->startPosition, field == 1 ? value : r->endPosition);
  Redraw();
}

int32_t BounceKey(intptr_t key, intptr_t, intptr_t) {
  // 1 reports a key that was not used, 0 one that was taken. Without an open field no key is used.
  if (gEntryField < 0) return 1;
  const int k = static_cast<int>(key);
  const size_t n = std::strlen(gEntry);
  if (k == VK_RETURN) {
    EntryDone();
  } else if (k == VK_ESCAPE) {
    gEntryField = -1;
  } else if (k == VK_BACK) {
    // An empty entry stays empty, and the key still counts as taken.
    if (n) gEntry[n - 1] = 0;
  } else if (k < 128 && (std::isdigit(k) || k == ' ' || k == '.') && n + 1 < sizeof gEntry) {
    gEntry[n] = static_cast<char>(k);
    gEntry[n + 1] = 0;
  } else {
    return 1;
  }
  Redraw();
  return 0;
}

int32_t ClickBounceWindow(intptr_t xa, intptr_t ya, intptr_t) {
  const int x = static_cast<int>(xa), y = static_cast<int>(ya);
  BounceRecord* r = gRecord.get();
  WindowRec* w = CurrentWindow();
  if (!r || !w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  const int by = ButtonsY(w->window);
  if (y >= by && y < by + kButtonHeight) {
    if (x >= client.right - kButtonWidth - 10 && x < client.right - 10) {
      // A position still being typed is taken over first, so the bounce covers the range the user
      // sees in the fields.
      if (gEntryField >= 0) EntryDone();
      StartBounce();
      return 1;
    }
    if (x >= client.right - 2 * kButtonWidth - 20 && x < client.right - kButtonWidth - 20) {
      // The bounce is aborted before its window closes. Closing drops the record, so `r` must not
      // be used after it.
      CancelBounce();
      if (WindowRec* open = FindProgramWindowOfClass(kBounceWindowClass)) CloseProgramWindow(open);
      return 1;
    }
  }
  // The range and the file type stay fixed while a bounce runs, since the files were made for that
  // length and channel count.
  if (r->running || x < kFieldX || x >= kFieldX + kFieldWidth) return 0;
  for (int field = 0; field < 2; ++field) {
    const int fy = field == 0 ? kStartY : kEndY;
    if (y < fy || y >= fy + 16) continue;
    // Changing to another field accepts the text of the one left; the new field then starts empty
    // rather than with its old value.
    if (gEntryField >= 0) EntryDone();
    gEntryField = field;
    gEntry[0] = 0;
    Redraw();
    return 1;
  }
  if (r->partner >= 0 && y >= kTypeY && y < kTypeY + 16) {
    r->stereoType = r->stereoType == 1 ? 2 : 1;
    Redraw();
    return 1;
  }
  return 0;
}

int32_t BounceWindowIdle(intptr_t, intptr_t, intptr_t) {
  BounceIdle();
  return 0;
}

int32_t BounceClosed(intptr_t, intptr_t, intptr_t) {
  BounceWindowClosed();
  return 0;
}

void DeleteMadeFiles(BounceRecord& r) {
  // Clearing each mark with its file makes a second call do nothing, which matters when a failed
  // start cleans up here and then again through FinishBounce.
  for (int i = 0; i < 2; ++i)
    if (r.created[i]) {
      DeleteFileSpec(&r.specs[i]);
      r.created[i] = false;
    }
}

// Closes the engine's files of the bounce (the driver stops writing first).
void DetachFiles(BounceRecord& r) {
  AudioEngine* engine = GetAudioDeviceDriver(r.device);
  // File 0 belongs to the output and file 1 to its partner. Each output lets go of its file before
  // the file is closed, so the engine keeps no target that points to a closed file. Without an
  // engine the pointers are just cleared.
  for (int i = 0; i < 2; ++i) {
    if (!r.files[i]) continue;
    if (engine) {
      engine->AttachOutputFile(i == 0 ? r.output : r.partner, nullptr);
      DevicesFileWrite(r.device, r.files[i], false);
      engine->CloseStreamFile(r.files[i]);
    }
    r.files[i] = nullptr;
  }
}

}  // namespace

BounceServices& BounceHooks() { return gHooks; }
int& RememberedStereoType() { return gStereoType; }
BounceRecord* CurrentBounce() { return gRecord.get(); }

// Split stereo gives 2 files of 1 channel, interleaved 1 file of 2 channels, and a single output 1
// file of 1 channel. The two functions must agree, as the size and the file creation combine them.
int BounceFileCount(const BounceRecord& r) { return r.partner >= 0 && r.stereoType == 1 ? 2 : 1; }
int BounceChannelsPerFile(const BounceRecord& r) { return r.partner >= 0 && r.stereoType == 2 ? 2 : 1; }

int64_t BounceFileBytes(const BounceRecord& r) {
  // 44 is the size of the WAV header. One second at 44100 Hz, 24 bits, interleaved, needs 44 +
  // 44100 * 3 * 2 = 264644 bytes. The product is taken in 64 bits so that a range too long for a
  // file is still measured correctly.
  return 44 + static_cast<int64_t>(r.length) * (r.bits / 8) * BounceChannelsPerFile(r);
}

int64_t BounceBytesNeeded(const BounceRecord& r) {
  // One percent is added as a reserve: the 264644 bytes of a single file become 267290.
  return BounceFileCount(r) * BounceFileBytes(r) * 101 / 100;
}

std::string BounceProposedName(const char* outputName, int32_t start, int32_t songStart) {
  std::string name = outputName;
  // The position is added to the name only when the bounce starts later than the song, so bounces
  // of different places propose different names.
  if (start != songStart) {
    char text[32];
    BarPositionText(text, start, 0);
    // The position's numbers, each run of other characters one space.
    std::string digits;
    bool gap = false;
    for (const char* c = text; *c; ++c) {
      if (std::isdigit(static_cast<unsigned char>(*c))) {
        // A gap is written only before a following digit and after an earlier one, so there are no
        // spaces at either end. A text "5. 1. 1" gives "5 1 1", and the output "Bus" is then
        // proposed as "Bus (5 1 1)".
        if (gap && !digits.empty()) digits += ' ';
        digits += *c;
        gap = false;
      } else {
        gap = true;
      }
    }
    name += " (" + digits + ")";
  }
  char valid[64];
  std::snprintf(valid, sizeof valid, "%s", name.c_str());
  MakeValidFileName(valid, '_');
  return valid;
}

std::string BounceInfoText(const BounceRecord& r) {
  // The empty range is tested first, since its size would otherwise be shown as that of a bare
  // header.
  if (r.length <= 0) return std::string(" ---- Nothing to bounce on \"") + r.outputName + "\" ---- ";
  if (BounceFileBytes(r) > kBounceFileLimit) return "Too long for a WAV file";
  char size[40];
  SizeText(size, BounceBytesNeeded(r), 0);
  return std::string("Requires ") + size + " of free disk space";
}

int BounceProgress(BounceRecord& r) {
  BounceServices& h = Hooks();
  r.current = h.position(r.device);
  // The end is tested before the running state, so a device that stops after reaching the length
  // counts as finished (0) and not as cut short (-1).
  if (r.current >= r.length) return 0;
  if (h.running(r.device)) return 1;
  // The device stopped before the end: the file would be cut short.
  return -1;
}

bool TrackFeedsOutput(int device, int channel, int output) {
  const int pair = RoutedPair(device, channel);
  // A pair covers two neighbouring outputs: pair 1 matches outputs 2 and 3.
  return pair >= 0 && (2 * pair == output || 2 * pair + 1 == output);
}

void SetBouncePositions(BounceRecord& r, int32_t start, int32_t end) {
  const int32_t songEnd = SongEnd();
  // The start is kept between the song's start and end, while the end is limited only upwards. An
  // end at or before the start gives length 0, which the window reports as nothing to bounce and
  // StartBounce refuses.
  r.startPosition = std::max(std::min(start, songEnd), SongStart());
  r.endPosition = std::min(end, songEnd);
  r.startSample = static_cast<int32_t>(std::max<int64_t>(SamplesBetweenSong(SongStart(), r.startPosition), 0));
  r.length = r.endPosition > r.startPosition
                 ? static_cast<int32_t>(std::max<int64_t>(SamplesBetweenSong(r.startPosition, r.endPosition), 0))
                 : 0;
}

void SetBounceRange(BounceRecord& r) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  const int32_t left = static_cast<int32_t>(Get32(song + EngineSongField::LeftLocator));
  const int32_t right = static_cast<int32_t>(Get32(song + EngineSongField::RightLocator));
  // An active cycle with its right locator after the left one sets the range, whether or not
  // anything plays in it.
  if (song[EngineSongField::CycleActive] && right > left) {
    SetBouncePositions(r, left, right);
    return;
  }
  // The regions on the tracks that feed the output.
  BuildAudioPlayList();
  int32_t first = 0, last = 0;
  bool any = false;
  for (const PlayListEntry& e : AudioPlayListEntries()) {
    if (e.kind != r.device || !TrackFeedsOutput(r.device, e.channel, r.output)) continue;
    const uint8_t* g = GetRegionAt(e.file, e.region);
    if (!g) continue;
    int32_t end = e.start + PosDeltaForSamplesSong(e.start, AF32(g, RF::Length));
    // An entry with its own end may last longer than its region only when it repeats. If the
    // region ends at 5000 and the entry at 9000, the repeating entry ends at 9000, the other at
    // 5000.
    if (e.ownEnd) end = e.repeats > 0 ? e.end : std::min(end, e.end);
    // The first region found sets both bounds; starting from 0 would make 0 the earliest position
    // even if nothing plays there.
    first = any ? std::min(first, e.start) : e.start;
    last = any ? std::max(last, end) : end;
    any = true;
  }
  if (!any) {
    // Nothing feeds the output: equal positions give length 0.
    SetBouncePositions(r, SongStart(), SongStart());
    return;
  }
  SetBouncePositions(r, QuantizePosition(first, SongStart(), 1 | 0x200 | 0x100),
                     QuantizePosition(last, SongStart(), 1 | 0x800 | 0x100));
}

int32_t MakeBounceFiles(BounceRecord& r) {
  const std::string proposed = BounceProposedName(r.outputName, r.startPosition, SongStart());
  std::snprintf(r.fileName, sizeof r.fileName, "%s", proposed.c_str());
  if (BounceFileBytes(r) > kBounceFileLimit) {
    AlertBox(1, "[1][The range is too long|for a WAV file.][Cancel]");
    return -34;
  }
  const int files = BounceFileCount(r), channels = BounceChannelsPerFile(r);
  const AudioFileType* type = FindTypeEntry(kTypeWAVE);
  // A failed check or creation leads back to the name dialog with the proposed name; the loop ends
  // when the files exist or the dialog is cancelled, which returns -128.
  for (;;) {
    FileSpec chosen{};
    char name[64];
    std::snprintf(name, sizeof name, "%s", r.fileName);
    if (!Hooks().askName(&chosen, name)) return -128;
    if (!CheckFreeDiskSpace(BounceBytesNeeded(r), &chosen)) continue;
    if (std::strlen(name) >= 32) {
      AlertBox(1, "[1][The filename is too long.][Ok]");
      continue;
    }
    const bool silent = proposed == name;
    r.created[0] = r.created[1] = false;
    int32_t e = 0;
    for (int i = 0; i < files && e == 0; ++i) {
      r.specs[i] = chosen;
      // Split files share the chosen name and differ by the left and right endings; a single file,
      // interleaved or not, gets the mono ending.
      std::snprintf(r.specs[i].name, sizeof r.specs[i].name, "%s%s", name,
                    files == 2 ? (i == 0 ? type->left : type->right) : type->mono);
      FileRef ref = 0;
      e = CreateAudioFileWithHeader(&r.specs[i], &ref, r.length, AudioSampleRate(), kTypeWAVE, &r.headerSize, silent,
                                    r.bits, channels);
      // The file is closed again here because the engine opens it by its spec in
      // CreateBounceFiles.
      if (ref) FSClose(ref);
      if (e == 0) r.created[i] = true;
    }
    if (e != 0) {
      // If the second of two files fails, the first is removed as well, so a new attempt starts
      // without leftovers.
      DeleteMadeFiles(r);
      if (e == dskFulErr) AlertDiskFull(chosen.drive, "for Bounce.");
      else if (e != -128) ReportError(e);
      continue;
    }
    return 0;
  }
}

int32_t CreateBounceFiles(BounceRecord& r) {
  const int32_t made = MakeBounceFiles(r);
  if (made != 0) return made;
  const int files = BounceFileCount(r);
  // The files go to the engine, which writes the output into them.
  const uint32_t streaming = SuspendAudioStreaming();
  AudioEngine* engine = GetAudioDeviceDriver(r.device);
  int32_t e = engine ? 0 : -1;
  for (int i = 0; i < files && e == 0; ++i) {
    e = engine->OpenStreamFile(&r.specs[i], &r.files[i]);
    // A call that reports success without giving a file counts as a failure, because the next
    // steps need the file.
    if (e == 0 && !r.files[i]) e = -1;
    if (e == 0 && DevicesFileWrite(r.device, r.files[i], true) > 0) e = -1;
    RecordTarget target{0, 0, r.length, r.files[i], 0};
    if (e == 0) e = engine->AttachOutputFile(i == 0 ? r.output : r.partner, &target);
  }
  RestoreAudioStreaming(streaming);
  if (e != 0) {
    DetachFiles(r);
    DeleteMadeFiles(r);
    ShowDriverErrorAlert(r.device, e);
    return e;
  }
  return 0;
}

void FinishBounce(BounceRecord& r) {
  if (r.state == 0) return;
  // Playback stops first: the engine writes out what it still holds.
  Hooks().stop();
  const uint32_t streaming = SuspendAudioStreaming();
  DetachFiles(r);
  RestoreAudioStreaming(streaming);
  for (int i = 0; i < 2; ++i) {
    // Only a completed bounce has its files set to their exact size, header plus `length` samples,
    // matching the length the header was created with.
    if (!r.created[i] || r.state != 1) continue;
    FileRef ref = 0;
    if (FSpOpenRW(&r.specs[i], &ref) == 0) {
      SetEOF(ref, static_cast<int32_t>(BounceFileBytes(r)));
      FSClose(ref);
    }
  }
  // StartBounce switched the cycle off, so each way out of a bounce has to pass here to give the
  // user's setting back.
  if (uint8_t* song = CurrentSong()) song[EngineSongField::CycleActive] = r.savedCycle ? 1 : 0;
  if (r.state == -1) DeleteMadeFiles(r);
  r.state = 0;
  r.running = false;
  Redraw();
}

void StartBounce() {
  BounceRecord* r = gRecord.get();
  uint8_t* song = CurrentSong();
  if (!r || !song || r->state != 0 || r->length <= 0) return;
  Hooks().stop();
  r->savedCycle = song[EngineSongField::CycleActive] != 0;
  // With the cycle on, the song could jump back to the left locator and the range would not be
  // recorded in one run.
  song[EngineSongField::CycleActive] = 0;
  r->created[0] = r->created[1] = false;
  const int32_t e = CreateBounceFiles(*r);
  if (e != 0) {
    // State -1 is needed here: with state 0 FinishBounce would return at once and leave the cycle
    // off.
    r->state = -1;
    FinishBounce(*r);
    return;
  }
  r->state = 1;
  r->running = true;
  r->current = 0;
  // The position is set after the files are ready and just before playing, so that the first
  // sample recorded belongs to the start of the range.
  Put32(CurrentSong() + EngineSongField::Position, static_cast<uint32_t>(r->startPosition));
  Hooks().play();
  Redraw();
}

void CancelBounce() {
  BounceRecord* r = gRecord.get();
  if (!r || r->state != 1) return;
  r->state = -1;
  FinishBounce(*r);
}

void BounceWindowClosed() {
  // Cancelling needs the record, so it comes before the reset; it does nothing when no bounce
  // runs.
  CancelBounce();
  if (gRecord && gRecord->partner >= 0) gStereoType = gRecord->stereoType;
  gRecord.reset();
  gEntryField = -1;
}

void BounceIdle() {
  BounceRecord* r = gRecord.get();
  if (!r || !r->running) return;
  const int progress = BounceProgress(*r);
  if (progress > 0) {
    // Only the bar changes while the bounce runs.
    if (WindowRec* w = FindProgramWindowOfClass(kBounceWindowClass)) {
      // The strip reaches from 52 to 70 and so covers the bar, drawn from 54 to 68, with a margin
      // of 2 pixels.
      RECT bar{0, kInfoY - 2, kBounceWindowWidth, kInfoY + 16};
      InvalidateRect(w->window, &bar, FALSE);
    }
    return;
  }
  if (progress < 0) {
    r->state = -1;
    // The bounce is ended before the alert appears, so `running` is already off should the idle
    // step be called while the alert is open.
    FinishBounce(*r);
    AlertBox(1, "[1][The bounce stopped before its end.|Its files were removed.][Cancel]");
  } else {
    FinishBounce(*r);
  }
  if (WindowRec* open = FindProgramWindowOfClass(kBounceWindowClass)) CloseProgramWindow(open);
}

void OpenBounceWindow(int device, int output, int partner, const char* name) {
  if (WindowRec* open = FindProgramWindowOfClass(kBounceWindowClass)) {
    // A window with a bounce in progress is brought to the front and keeps its record; an idle one
    // is replaced, as the new call may name another output.
    if (gRecord && gRecord->state != 0) {
      SelectProgramWindow(open);
      return;
    }
    // The old window closes before the new record is made, since its closed handler resets
    // gRecord. That handler also remembers the stereo type used below.
    CloseProgramWindow(open);
  }
  gRecord = std::make_unique<BounceRecord>();
  BounceRecord& r = *gRecord;
  r.fileType = kTypeWAVE;
  r.device = device;
  r.output = output;
  r.partner = partner;
  r.stereoType = partner >= 0 ? gStereoType : 0;
  std::snprintf(r.outputName, sizeof r.outputName, "%s", name);
  std::snprintf(r.title, sizeof r.title, "Bounce \"%s\"", name);
  SetBounceRange(r);
  RECT rect{80, 80, 80 + kBounceWindowWidth, 80 + (partner >= 0 ? 158 : 130)};
  WindowRec* win = CreateProgramWindow(kWinThinFrame | kWinNoDocument | kWinNoSizing, &rect, r.title,
                                       kBounceWindowClass, 0, 0);
  if (!win) {
    gRecord.reset();
    return;
  }
  // The handlers are set after the window exists, so the window is invalidated afterwards to be
  // drawn through them.
  win->slots[kSlotDraw] = DrawBounceWindow;
  win->slots[kSlotMouseDown] = ClickBounceWindow;
  win->slots[kSlotKey] = BounceKey;
  win->slots[kSlotIdle] = BounceWindowIdle;
  win->slots[kSlotClosed] = BounceClosed;
  InvalidateRect(win->window, nullptr, FALSE);
}

int BounceCommand(int flags) {
  const int device = FirstActiveKind();
  // With flag 0x100 the call only answers whether the command is available, which takes an active
  // device and a song; nothing is opened.
  if (flags & 0x100) return device >= 0 && CurrentSong() ? 1 : 0;
  if (device < 0) return 0;
  // The device's first output pair, named by its output object.
  char name[32] = "Output 1-2";
  if (uint8_t* block = GetAudioConfig(device))
    if (const uint8_t* o = GetAudioObjByType(block, kStereoOutput, 0))
      if (o[ObjField::Name]) std::snprintf(name, sizeof name, "%.*s", 15, reinterpret_cast<const char*>(o + ObjField::Name));
  OpenBounceWindow(device, 0, 1, name);
  return 0;
}
