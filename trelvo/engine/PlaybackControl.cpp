/*
 * Runs playback from the preload to the stop on top of the unit table. PreLoadPlay opens the units
 * an output mode needs and fills their rings while the devices are paused; StartPlayback then
 * restarts the devices. From there the returned buffers drive everything: WomDoneKernel takes one
 * back, updates clock and position, and has SendOneBuffer fill and write it again. The playing
 * flag, the stop request, the space-key state and the play speed are shared atomics, and the end
 * of the data or Escape reaches the main frame as a posted stop command. Wave-file and preview
 * playback use the same ring on unit 0 with another source kind.
 */
#include "trelvo/engine/PlaybackControl.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Vexio35/Vexio35.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "host/mm/WaveOut.h"
#include "host/user/MessageBox.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/dsp/PreviewSources.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"


PlayClock g_PlayClock{};
LONG g_ScrubMode = SCRUB_PROPORTIONAL;
float g_ScrubValue = 0.5f;
DWORD g_DerivedOptions = 0;
// Tick against which MySpace measures: a start less than 200 ms after it is dropped.
DWORD g_LastSyncStartTime = 0;
LONG g_SyncWait = 0;
LONG g_SyncStart = 0;
LONG g_PreviewPlaying = 0;
LONG g_OfflineUnits = 0;
FilePlayFormat g_FilePlayFormat{1, 8, 22050, 0, 0, 0};

namespace {

constexpr const char* kSource = "PLAY";
constexpr UINT kPreloadingText = 21373;
constexpr UINT kMasterAuxConflict = 315;
constexpr UINT kAuxConflict = 371;
constexpr UINT kOverloadText = 300;
constexpr UINT kEffectOverloadText = 316;
constexpr UINT kPrecisionOverloadText = 317;
constexpr LONG kWaveFileCode = FK_WAV;

// Mirrored into g_PlaybackRunning and g_MixPlaybackRunning, so it must be changed through
// SetPlaying or SwapPlaying and not stored directly.
std::atomic<LONG> gPlaying{0};
// Asks the refill to end. The next SendOneBuffer that sees it renders no more project data, drops
// the playing flag and marks its buffer as the end.
std::atomic<LONG> gStopRequest{0};
// 0 idle, 1 set by the preload so that the next MySpace stops, 2 makes the next MySpace do nothing
// but return to 0.
std::atomic<LONG> gSpaceKey{0};
std::atomic<double> gPlaySpeed{1.0};
double gShownSpeed = 1.0;
double gVideoSpeed = 1.0;
LONG gVideoPosition = 0;
float gLoadFigure = 0.0f;
// An Escape press was handled for this playback (one line and one command).
std::atomic<LONG> gEscapeSeen{0};
// The stop command of the end of the data was posted for this playback.
std::atomic<LONG> gEndPosted{0};
// The pixel of the sync unit's render position after the previous buffer.
LONG gPreviousRenderX = -1;
// The arrow keys' scrub speed (0: the mouse steers) and direction mark.
std::atomic<double> gScrubKeySpeed{0.0};
std::atomic<bool> gScrubBackward{false};

// Posted messages carry a pointer into this array, so the texts need static storage. A second text
// for the same slot overwrites one that the frame has not read yet.
char gStatus[kStatusSlots][512];
// Loaded ahead by PreparePlaybackTexts, so that building the load text during a refill needs no
// resource access. Index 0 is the general text, 1 and 2 are chosen by source kind.
char gOverloadTexts[3][kResStringSize];

// Lets PlayWaveFile recognise a second call for the file that is already playing.
char gLastFile[MAX_PATH] = {};

ProjektInfo* ActiveProject() { return g_MixProject; }

bool IsStopState(DWORD state) { return state == UNIT_STOPPED || state == UNIT_RESET; }

void PostStatusFormat(int slot, WPARAM code, const char* format, ...) {
  if (slot < 0 || slot >= kStatusSlots) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(gStatus[slot], sizeof gStatus[slot], format, args);
  va_end(args);
  if (HWND frame = GetMainFrameWindow())
    PostMessage(frame, WM_FRAME_STATUSTEXT, code, reinterpret_cast<LPARAM>(gStatus[slot]));
}

// The section (visible span) of the project's current display.
struct Section {
  // Samples first to last are spread over width pixels that begin at left. CurrentSection hands
  // out a section only with last above first and a positive width, so callers may divide by both.
  LONG first;
  LONG last;
  LONG left;
  LONG width;
};
// Reads the display of the project's first channel. It fails for a project without channels or a
// display that has no width or no span; s is untouched then.
bool CurrentSection(ProjektInfo* p, Section* s) {
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!si) return false;
  LONG d = p->pi_CurrentDisplay;
  // A display number outside 0 to 2 falls back to the first display instead of indexing past the
  // array.
  if (d < 0 || d > 2) d = 0;
  const DisplayInfo& di = si->si_Displays[d];
  if (di.di_Width <= 0 || di.di_LastSample <= di.di_FirstSample) return false;
  *s = Section{di.di_FirstSample, di.di_LastSample, di.di_Left, di.di_Width};
  return true;
}

// The sample is a double, so the product with the width cannot overflow 32 bits. With first 1000,
// last 5000, left 10 and width 400, sample 3000 gives 10 + 2000 * 400 / 4000 = 210.
LONG SampleToPixel(const Section& s, double sample) {
  return s.left + static_cast<LONG>((sample - s.first) * s.width / (s.last - s.first));
}

// Scrubbing of one returned buffer while a mouse button is held in the view.
void Scrub(AudioOutUnit* unit, WaveInstance* instance) {
  ProjektInfo* p = unit->pu_Project;
  if (!p || !p->pi_Window) return;
  // While the mouse steers, reaching the end must not stop playback. WomDoneKernel tests the end
  // flag after this call, so clearing it here suppresses the stop command.
  instance->wi_EndFlag = 0;
  unit->pu_EndState = END_PLAYING;
  Section sec{};
  if (!CurrentSection(p, &sec)) return;
  POINT mouse{};
  GetCursorPos(&mouse);
  ScreenToClient(p->pi_Window, &mouse);
  // Samples per pixel, held to at least 1 when the view is zoomed in further than one sample per
  // pixel.
  const double z = std::max(1.0, static_cast<double>(sec.last - sec.first) / sec.width);
  const LONG renderX = SampleToPixel(sec, unit->pu_ReadPosition);
  // One unit sets the speed for all. The others get it through the shared play speed, so several
  // outputs do not each apply their own step.
  if (unit->pu_SyncUnit) {
    ScrubInput in{};
    in.mode = g_ScrubMode;
    in.speed = GetPlaySpeed();
    in.mouseX = mouse.x;
    in.cursorX = SampleToPixel(sec, unit->pu_PlayPosition < 0 ? 0 : unit->pu_PlayPosition);
    in.samplesPerPixel = z;
    in.mouseSample = sec.first + static_cast<LONG>((mouse.x - sec.left) * z);
    in.renderPosition = unit->pu_ReadPosition;
    in.frames = unit->pu_Frames;
    in.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    in.renderX = renderX;
    in.previousRenderX = gPreviousRenderX;
    in.scrubValue = g_ScrubValue;
    ScrubResult r = ComputeScrubSpeed(in);
    // Arrow keys held: their speed, whatever the mouse does.
    const double keySpeed = gScrubKeySpeed.load(std::memory_order_relaxed);
    // Replaces the whole result, so a position jump computed from the mouse is discarded as well.
    // The third value reports a change of sign between the old speed and the key speed.
    if (keySpeed != 0.0) r = ScrubResult{keySpeed, unit->pu_ReadPosition, (in.speed < 0.0) != (keySpeed < 0.0)};
    unit->pu_ReadPosition = r.renderPosition;
    if (r.directionChanged) unit->pu_DirectionChange = 1;
    SetPlaySpeed(r.speed);
  }
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i) g_AudioOutUnits[i].pu_SpeedFlags |= SPEED_CHANGED_BY_SCRUB;
  gPreviousRenderX = renderX;
}

// The play clock of the sync unit for one returned buffer.
void MeasurePlayClock(AudioOutUnit* unit) {
  PlayClock& c = g_PlayClock;
  const LONGLONG played = c.pc_SamplesPlayed;
  LONGLONG position;
  // With this setting the position is counted, not measured: it grows by one buffer length for
  // each returned buffer.
  if (g_Settings.Flags2 & FLAGS2_COUNT_BUFFERS) {
    position = played + unit->pu_Frames;
  } else {
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    DLLwaveOutGetPosition(unit, unit->pu_Handle, &t, sizeof t);
    // A driver may answer in another unit than the one asked for. The value is then taken as a
    // byte count with 4 bytes to the frame.
    LONGLONG low = t.wType == TIME_SAMPLES ? t.u.sample : t.u.cb / 4;
    // The device count has 32 bits, so the upper half comes from the running 64-bit count and the
    // lower half from the device.
    position = (played & ~0xFFFFFFFFLL) | (low & 0xFFFFFFFFLL);
  }
  // StartAOU sets the count to 0, so the first returned buffer only records its position; measured
  // values are published once the count has passed 120 samples.
  if (played > 120) {
    // Catches the wrap of the 32-bit device count. With played at 0xFFFFFF00, 0x2000 frames and a
    // device reading of 0x1F00, the combined value lies below played, so the position becomes
    // 0x100001F00 and the upper half is carried on from there.
    if (position < played) position = played + unit->pu_Frames;
    const LONG rate = unit->pu_Rate > 0 ? unit->pu_Rate : 1;
    c.pc_MeasuredPosition = position;
    c.pc_MeasuredMs = static_cast<double>(position) * 1000.0 / rate;
    c.pc_MeasuredTime = timeGetTime();
    c.pc_Rate = rate;
  }
  c.pc_SamplesPlayed = position;
  c.pc_NoteTime = timeGetTime();
}

// The load text of the sync unit.
void PostLoadText(AudioOutUnit* unit) {
  ProjektInfo* p = unit->pu_Project;
  const bool readAhead = (g_Settings.Flags & FLAGS_READ_AHEAD_LABEL) != 0;
  const LONG outputs = p && p->pi_Type == PROJECT_VIP ? GetProjectOutputCount(p) : 1;
  const char* label;
  float load = unit->pu_Load;
  bool firstCase = false;
  // A single output in mode 0 shows the unit's own load. Every other case adds up the loads of the
  // project's open units, so the figure can pass 100 % although no single unit does.
  if (outputs <= 1 && GetAudioOutMode() == 0) {
    label = readAhead ? "CPU" : "DSP";
    firstCase = true;
  } else {
    label = readAhead ? "CPU" : (outputs <= 1 ? "ADSP" : "MDSP");
    load = 0.0f;
    const int n = GetUnitsInUse();
    for (int i = 0; i < n; ++i)
      if (g_AudioOutUnits[i].pu_State != UNIT_CLOSED && UnitBelongsToProject(p, i)) load += g_AudioOutUnits[i].pu_Load;
  }
  char text[512];
  int len = std::snprintf(text, sizeof text, "%s: %.2f %% ", label, static_cast<double>(load) * 100.0);
  if (len < 0) len = 0;
  if (load != 0.0f) gLoadFigure = load * 100.0f;
  // A high load alone is not reported as an overload; at least one underrun must have been counted
  // too.
  if (load > 1.0f && unit->pu_Underruns > 0) {
    const char* overload = gOverloadTexts[0];
    if (firstCase) {
      switch (unit->pu_SourceKind) {
        case 3: case 5: case 7: case 8: case 36: case 37: case 38: case 101: overload = gOverloadTexts[1]; break;
        case 30: case 32: case 34: overload = gOverloadTexts[2]; break;
        default: break;
      }
    }
    // snprintf returns the length the full text would have had, which can exceed the array. The
    // test keeps text + len inside it.
    if (static_cast<size_t>(len) < sizeof text) host::CopyBounded(text + len, sizeof text - len, overload);
  }
  // The read-ahead's share of the disk.
  AppendDiskLoad(text, sizeof text);
  PostStatusFormat(STATUS_SLOT_LOAD, 0, "%s", text);
}

// Load is the time spent in refills divided by the playing time of the buffers refilled. With 46
// ms buffers, 10 refills that took 115 ms together give 115 / 460 = 0.25.
void NoteLoad(AudioOutUnit* unit) {
  if (!(g_Settings.Flags & FLAGS_LOAD_DISPLAY)) return;
  const DWORD now = timeGetTime();
  // The first call of a unit only sets the mark and counts nothing.
  if (!unit->pu_PrevRefill) {
    unit->pu_PrevRefill = now;
    return;
  }
  unit->pu_BusyMs += static_cast<LONG>(now - unit->pu_RefillStart);
  ++unit->pu_RefillCount;
  unit->pu_PrevRefill = now;
  // Evaluated at most once per round of the ring, when buffer 0 was the last one filled, and only
  // over more than 300 ms of audio, which steadies the figure. The counters then start again.
  if (unit->pu_CurrentBuffer == 0 && static_cast<LONGLONG>(unit->pu_RefillCount) * unit->pu_BufferMs > 300) {
    unit->pu_Load = static_cast<float>(unit->pu_BusyMs) / static_cast<float>(unit->pu_BufferMs * unit->pu_RefillCount);
    SetRenderLoadPercent(unit->pu_Load * 100.0f);
    unit->pu_RefillCount = 0;
    unit->pu_BusyMs = 0;
    if (unit->pu_SyncUnit) PostLoadText(unit);
  }
}

// Called after a refill. It counts the headers the device has finished with, starting at 1: in a
// ring of 4, three finished headers give 4, which means the device has almost nothing left to play
// and counts as an underrun.
void PostBufferStatus(AudioOutUnit* unit) {
  LONG waiting = 1;
  for (int i = 0; i < unit->pu_BufferCount; ++i)
    if (unit->pu_Headers[i] && (unit->pu_Headers[i]->dwFlags & WHDR_DONE)) ++waiting;
  bool underrun = false;
  // Underruns are not counted while the mouse is scrubbing.
  if (waiting == unit->pu_BufferCount && !IsViewMouseTracking()) {
    ++unit->pu_Underruns;
    underrun = true;
  }
  // The sync unit posts when the figure changes; an underrun is posted by whichever unit had it.
  // Nothing is posted during a stop.
  if (((waiting != unit->pu_ShownWaiting && unit->pu_SyncUnit) || underrun) && !GetStopRequest() && IsPlaying()) {
    if (waiting > unit->pu_MaxWaiting) unit->pu_MaxWaiting = waiting;
    PostStatusFormat(STATUS_SLOT_BUFFERS, 0x30001, "PlayBuf: %ld/%ld Max: %ld Err: %ld", static_cast<long>(waiting),
                     static_cast<long>(unit->pu_BufferCount), static_cast<long>(unit->pu_MaxWaiting),
                     static_cast<long>(unit->pu_Underruns));
    unit->pu_ShownWaiting = waiting;
  }
  const double speed = GetPlaySpeed();
  if ((speed != 1.0 || gShownSpeed != 1.0) && speed != gShownSpeed) {
    PostStatusFormat(STATUS_SLOT_SPEED, 0x30002, "Playback Speed %.3f", speed);
    gShownSpeed = speed;
  }
}

// Errors and the end of the file are reported through the stop request, not the result, which is 1
// in every case. SendOneBuffer reads the request afterwards and puts the end flag on this buffer,
// so the last piece of the file is still played.
int FillFileBuffer(AudioOutUnit* unit, BYTE* out) {
  if (unit->pu_EndState == END_RENDERED) unit->pu_EndState = END_SENT;
  const LONG bytes = unit->pu_BufferBytes;
  // Silence first, so that whatever a short or failed read leaves unfilled stays quiet. Unsigned
  // 8-bit samples have their zero line at 128.
  std::memset(out, unit->pu_Bits == 8 ? 128 : 0, static_cast<size_t>(bytes));
  if (unit->pu_File) {
    LONG n = bytes < unit->pu_FileBytesLeft ? bytes : unit->pu_FileBytesLeft;
    if (n < 0) n = 0;
    if (unit->pu_FileWidth == 4) {
      // The bytes left are counted in 16-bit output bytes, and a float takes twice the room. For
      // 4096 output bytes 8192 are read, which are 2048 floats and become 2048 16-bit samples.
      const LONG floatBytes = 2 * n;
      // The 4 extra bytes keep the request above zero when nothing is left to read. MyGlobalFree
      // below is given the same size and class.
      auto* temp = static_cast<float*>(MyGlobalAlloc(floatBytes + 4, kTempBufferClass, 0));
      if (!temp) {
        SetStopRequest(1);
      } else {
        LONG got = n > 0 ? MyMmioRead(unit->pu_File, temp, floatBytes) : 0;
        // A short read ends playback, but the part that did arrive is still converted and played.
        if (got < floatBytes) SetStopRequest(1);
        if (got > 0) FloatToPcm16Dither(reinterpret_cast<SHORT*>(out), temp, got / 4);
        MyGlobalFree(temp, floatBytes + 4, kTempBufferClass);
      }
    } else if (n > 0) {
      LONG got = MyMmioRead(unit->pu_File, out, n);
      if (got < n) SetStopRequest(1);
    }
    unit->pu_FileBytesLeft -= n;
    if (unit->pu_FileBytesLeft <= 0) {
      unit->pu_FileBytesLeft = 0;
      SetStopRequest(1);
    }
  }
  if (GetStopRequest() && unit->pu_EndState == END_PLAYING) unit->pu_EndState = END_RENDERED;
  return 1;
}

// The format must take exactly three long values in the order error, device, buffer index.
void ShowWriteError(const char* format, MMRESULT error, const AudioOutUnit* unit, LONG index) {
  char text[512];
  std::snprintf(text, sizeof text, format, static_cast<long>(error), static_cast<long>(unit->pu_Device),
                static_cast<long>(index));
  MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
}

// The units of a project in table order, opened on their own devices.
int OpenProjectUnits(ProjektInfo* project, AudioOutUnit** first) {
  *first = nullptr;
  const int n = GetUnitsInUse();
  // All marks are cleared before the loop, so that just the first unit of this project becomes the
  // sync unit and no mark is left from an earlier playback.
  for (int i = 0; i < n; ++i) g_AudioOutUnits[i].pu_SyncUnit = 0;
  for (int i = 0; i < n; ++i) {
    if (!UnitBelongsToProject(project, i)) continue;
    AudioOutUnit* u = &g_AudioOutUnits[i];
    if (!*first) u->pu_SyncUnit = 1;
    if (!OpenAudioOutUnit(u, project, i, GetMainFrameWindow())) return 0;
    if (!*first) *first = u;
  }
  return *first ? 1 : 0;
}

// Fills buffer 0 of every unit, then buffer 1 of every unit, and so on, so the outputs advance
// through the project together. Two units with three buffers make six progress steps. The ring
// size is taken from the first unit, and a failing PreloadUnit has already closed its own unit.
int PreloadProjectUnits(ProjektInfo* project, AudioOutUnit* first, bool progress) {
  const LONG count = first->pu_BufferCount;
  const int n = GetUnitsInUse();
  int units = 0;
  for (int i = 0; i < n; ++i)
    if (g_AudioOutUnits[i].pu_State != UNIT_CLOSED && UnitBelongsToProject(project, i)) ++units;
  if (progress) StartProgress(0, static_cast<LONGLONG>(units) * count, kPreloadingText);
  LONG step = 0;
  for (LONG b = 0; b < count; ++b)
    for (int i = 0; i < n; ++i) {
      AudioOutUnit* u = &g_AudioOutUnits[i];
      if (u->pu_State == UNIT_CLOSED || !UnitBelongsToProject(project, i)) continue;
      if (!PreloadUnit(u, b)) {
        if (progress) StopProgress();
        return 0;
      }
      if (progress) SetProgress(++step, 0);
    }
  if (progress) StopProgress();
  return 1;
}

}  // namespace

// ---- State -----------------------------------------------------------------------

bool IsPlaying() { return gPlaying.load() != 0; }
void SetPlaying(LONG on) {
  gPlaying.store(on ? 1 : 0);
  g_PlaybackRunning = g_MixPlaybackRunning = on ? 1 : 0;
}
// Returns the value from before the change. The exchange is atomic, so of several threads ending
// playback just one sees the old 1.
LONG SwapPlaying(LONG on) {
  LONG old = gPlaying.exchange(on ? 1 : 0);
  g_PlaybackRunning = g_MixPlaybackRunning = on ? 1 : 0;
  return old;
}
LONG GetStopRequest() { return gStopRequest.load(); }
void SetStopRequest(LONG on) { gStopRequest.store(on ? 1 : 0); }
LONG GetSpaceKeyState() { return gSpaceKey.load(); }
void SetSpaceKeyState(LONG state) { gSpaceKey.store(state); }
double GetPlaySpeed() { return gPlaySpeed.load(std::memory_order_relaxed); }
void SetPlaySpeed(double speed) { gPlaySpeed.store(speed, std::memory_order_relaxed); }
double GetShownSpeed() { return gShownSpeed; }

// Clears the counts and measurements but leaves the start time, the record time and the rate,
// which StartAOU sets for the sync unit.
void ResetPlayClock() {
  g_PlayClock.pc_SamplesPlayed = 0;
  g_PlayClock.pc_MeasuredPosition = 0;
  g_PlayClock.pc_MeasuredMs = 0.0;
  g_PlayClock.pc_MeasuredTime = 0;
  g_PlayClock.pc_NoteTime = 0;
  g_PlayClock.pc_RenderClock = 0;
  g_PlayClock.pc_RenderMs = 0.0;
}

// Takes a finished text, so percent signs in it are not read as formats. A null text empties the
// slot. Each call posts its own message.
void PostPlaybackStatusText(int slot, WPARAM code, const char* text) {
  if (slot < 0 || slot >= kStatusSlots) return;
  host::CopyBounded(gStatus[slot], sizeof gStatus[slot], text ? text : "");
  if (HWND frame = GetMainFrameWindow())
    PostMessage(frame, WM_FRAME_STATUSTEXT, code, reinterpret_cast<LPARAM>(gStatus[slot]));
}

// A slot's text posted by ReplacePlaybackStatusText and not shown yet (the
// tick of the post, 0 none, and the frame it went to): a newer text only
// replaces it, so that the playback thread's queue does not grow (and no
// message is allocated) while the main thread is busy. A message lost with
// its window is posted again to a new frame, or after a second.
namespace {
std::atomic<DWORD> gStatusPending[kStatusSlots];
std::atomic<HWND> gStatusPendingFrame[kStatusSlots];
constexpr DWORD kStatusRepostMs = 1000;
}  // namespace

void ReplacePlaybackStatusText(int slot, WPARAM code, const char* text) {
  if (slot < 0 || slot >= kStatusSlots) return;
  host::CopyBounded(gStatus[slot], sizeof gStatus[slot], text ? text : "");
  HWND frame = GetMainFrameWindow();
  // Bit 0 is forced on because 0 means that nothing is pending, and the tick count itself can be
  // 0.
  const DWORD now = GetTickCount() | 1;
  const DWORD pending = gStatusPending[slot].load();
  // The message already under way points at the slot, so the frame will read the text just copied.
  // The unsigned difference stays right when the tick count wraps.
  if (pending && now - pending < kStatusRepostMs && gStatusPendingFrame[slot].load() == frame) return;
  // Marked before the post, because the main thread may show the text and clear the mark before
  // PostMessage returns. A mark set afterwards would hold back new posts for a second.
  gStatusPending[slot] = now;
  gStatusPendingFrame[slot] = frame;
  if (!frame || !PostMessage(frame, WM_FRAME_STATUSTEXT, code, reinterpret_cast<LPARAM>(gStatus[slot])))
    gStatusPending[slot] = 0;
}

// Compares addresses, not contents, so the caller must pass the pointer it received with the
// message. Any other pointer clears nothing.
void PlaybackStatusTextShown(const char* text) {
  for (int slot = 0; slot < kStatusSlots; ++slot)
    if (text == gStatus[slot]) gStatusPending[slot] = 0;
}

void PreparePlaybackTexts() {
  LoadResString(kOverloadText, gOverloadTexts[0], sizeof gOverloadTexts[0]);
  LoadResString(kEffectOverloadText, gOverloadTexts[1], sizeof gOverloadTexts[1]);
  LoadResString(kPrecisionOverloadText, gOverloadTexts[2], sizeof gOverloadTexts[2]);
}

// ---- Scrubbing -------------------------------------------------------------------------

void SetScrubKeySpeed(double speed) { gScrubKeySpeed.store(speed, std::memory_order_relaxed); }
double GetScrubKeySpeed() { return gScrubKeySpeed.load(std::memory_order_relaxed); }
void SetScrubBackward(bool backward) { gScrubBackward.store(backward, std::memory_order_relaxed); }
bool IsScrubBackward() { return gScrubBackward.load(std::memory_order_relaxed); }
// -1 means there is no previous pixel, which switches off the crossing test of the two-speed mode
// for the next buffer.
void ResetScrubState() { gPreviousRenderX = -1; }

// Works on its input alone and touches no shared state; Scrub writes the result back. An unknown
// mode returns the speed and position unchanged.
ScrubResult ComputeScrubSpeed(const ScrubInput& in) {
  ScrubResult r{in.speed, in.renderPosition, false};
  const double z = in.samplesPerPixel < 1.0 ? 1.0 : in.samplesPerPixel;
  const double v = in.scrubValue;
  switch (in.mode) {
    case SCRUB_PROPORTIONAL:
      // 200 pixels right of the cursor give speed 1.0, and the limit of 2.0 below is reached at
      // 400 pixels.
      r.speed = (in.mouseX - in.cursorX) * 0.005;
      break;
    case SCRUB_JOGGING: {
      const LONG frames = in.frames > 0 ? in.frames : 1;
      const LONG target = in.mouseSample;
      // A target more than 8 buffers away is not approached but jumped to, stopping one buffer
      // short of it. With 1000 frames, position 0 and target 20000 the position becomes 19000. The
      // 64-bit sum cannot overflow near the ends of the range.
      if (target > static_cast<LONGLONG>(r.renderPosition) + 8LL * frames)
        r.renderPosition = target - frames;
      else if (target < static_cast<LONGLONG>(r.renderPosition) - 8LL * frames)
        r.renderPosition = target + frames;
      // The speed that would reach the target within one buffer: a distance of 500 samples with
      // 1000 frames gives 0.5.
      const double wanted = static_cast<double>(target - r.renderPosition) / frames;
      // The speed moves only part of the way per buffer, which smooths the motion. 8192 frames
      // give a step of 0.2048, so from 0 towards 1.0 the next speed is 0.2048. When the direction
      // turns, the step is four times as large, up to 1.
      double step = frames * 0.000025;
      if (in.speed * wanted < 0.0) step = std::min(step * 4.0, 1.0);
      r.speed = in.speed + step * (wanted - in.speed);
      break;
    }
    case SCRUB_TWO_SPEED: {
      // Two distances make a hysteresis. On a 1920 pixel screen with 100 samples per pixel they
      // are 15 and 360: the slow speed switches to full speed at 360 pixels, and full speed falls
      // back to slow only below 15. Without the gap the speed would flicker at a single threshold.
      const double near = in.screenWidth / 128.0;
      const double far = in.screenWidth / 32.0 + 30000.0 / z;
      if (in.mouseX > in.cursorX) {
        const double d = in.mouseX - in.cursorX;
        r.speed = d >= (in.speed > v ? near : far) ? 1.0 : v;
      } else {
        const double d = in.cursorX - in.mouseX;
        r.speed = d >= (in.speed < -v ? near : far) ? -1.0 : -v;
      }
      // The render position crossed the mouse between two buffers, so the speed drops to the slow
      // value pointing back at the mouse. The direction mark is set even if the sign stays the
      // same.
      if (in.previousRenderX >= 0 &&
          ((in.previousRenderX < in.mouseX && in.renderX >= in.mouseX) ||
           (in.previousRenderX > in.mouseX && in.renderX <= in.mouseX))) {
        r.speed = in.mouseX >= in.renderX ? v : -v;
        r.directionChanged = true;
      }
      break;
    }
    default:
      break;
  }
  // The two-speed mode needs no limit, since it yields only 1.0 or the scrub value with either
  // sign.
  if (in.mode == SCRUB_PROPORTIONAL || in.mode == SCRUB_JOGGING) {
    if (r.speed > 2.0) r.speed = 2.0;
    if (r.speed < -2.0) r.speed = -2.0;
  }
  // Zero counts as forward: going from 0.5 to 0 is no change of direction, going from -0.5 to 0 is
  // one.
  if ((in.speed < 0.0) != (r.speed < 0.0)) r.directionChanged = true;
  return r;
}

// ---- Refill --------------------------------------------------------------------------

void ResetAfterDirectionChange(AudioOutUnit* unit) {
  if (!unit) return;
  // The frames carried over belong to the old direction: the objects'
  // resamplers and the output's chain (or the unit's own resampler) start
  // afresh.
  ProjektInfo* p = unit->pu_Project;
  ResetProjectResamplers(p);
  if (MixerChannel* m = p ? GetMixerChannel(p, unit->pu_Index) : nullptr) ResetChainStates(m->mc_Chains, m->mc_ChainCount);
  // The unit's varispeed stream is reset in every case: a wave project's
  // unit resamples through it whatever its mixer holds.
  ResetLinearResampler(&unit->pu_Resample);
}

// Fills one buffer and hands it to the device; used for the preload and for each refill. 0 means
// that the fill, the prepare or the write failed. A header without instance or unit is reported
// but returns 1, so the caller carries on.
int SendOneBuffer(WAVEHDR* header) {
  // 1. The instance and the unit.
  auto* instance = header ? reinterpret_cast<WaveInstance*>(header->dwUser) : nullptr;
  if (!instance) {
    InternalFailure("No WaveInstance in SendOneBuffer", kSource, 3591);
    return 1;
  }
  AudioOutUnit* unit = instance->wi_Unit;
  if (!unit) {
    InternalFailure("No PU in SendOneBuffer", kSource, 3586);
    return 1;
  }
  // The links between header, instance and data are renewed on each send, so the header matches
  // the unit's buffer and byte count whatever happened to it in between.
  instance->wi_Header = header;
  instance->wi_SendWord = 0;
  header->lpData = reinterpret_cast<LPSTR>(instance->wi_Data);
  header->dwBufferLength = static_cast<DWORD>(unit->pu_BufferBytes);
  ProjektInfo* p = unit->pu_Project;
  // 2. The speed.
  if (p) {
    // The speed step comes before the fill, since the resamplers must be cleared of frames from
    // the old direction before new ones are rendered.
    int turned = 0;
    if (!PlaySpeedStep(unit, &turned)) {
      SetStopRequest(1);
      return 0;
    }
    if (turned) ResetAfterDirectionChange(unit);
  }
  // 3. The data by source kind.
  unit->pu_CurrentBuffer = instance->wi_Index;
  if (unit->pu_SourceKind == SOURCE_RENDER) {
    // An end noted during an earlier fill takes effect now, so this buffer gets the end flag in
    // step 5. An end noted during the fill below waits for the next buffer.
    if (unit->pu_EndState == END_RENDERED) unit->pu_EndState = END_SENT;
    // With a stop pending the render, the render clock and the frame count are skipped, yet the
    // buffer is still written, because its end flag has to come back.
    if (!GetStopRequest()) {
      if (!FillPlayBuffer(unit, 1, instance->wi_Index, nullptr)) {
        SetStopRequest(1);
        return 0;
      }
      if (unit->pu_SyncUnit) {
        // The milliseconds belong to the start of this buffer, so they use the count before the
        // addition. For the third buffer of 8192 frames at 44100 that is 16384 frames, or about
        // 371.5 ms.
        const LONGLONG before = g_PlayClock.pc_RenderClock;
        g_PlayClock.pc_RenderClock += unit->pu_Frames;
        g_PlayClock.pc_RenderMs = unit->pu_Rate > 0 ? static_cast<double>(before) * 1000.0 / unit->pu_Rate : 0.0;
      }
      unit->pu_FramesRendered += unit->pu_Frames;
    }
  } else if (unit->pu_SourceKind == SOURCE_WAVE_FILE) {
    // The result needs no test: failures arrive as a stop request, which step 5 evaluates.
    FillFileBuffer(unit, instance->wi_Data);
  } else if (PreviewBlockFunction block = FindPreviewBlockFunction(unit->pu_SourceKind)) {
    if (!block(unit)) {
      SetStopRequest(1);
      return 0;
    }
  } else {
    // A source kind without a fill function plays silence instead of the old contents.
    std::memset(instance->wi_Data, 0, static_cast<size_t>(unit->pu_BufferBytes));
  }
  // 4. The buffer's position.
  LONG position = unit->pu_RenderPosition;
  if (p) {
    const RangeInfo& r = p->pi_RangeInfo;
    const DWORD flags = unit->pu_Words ? unit->pu_Words->pw_PlayFlags : unit->pu_PlayFlags;
    // Equal range ends mean a plain cursor, so the project length is the limit. With a range
    // played forward once or against a cut, the limit is its right end, and the shown position
    // does not run past it.
    if (r.ri_Left == r.ri_Right) {
      if (position > p->pi_Length) position = p->pi_Length;
    } else if ((flags & (PF_ONCE | PF_FROM_CUT_START | PF_FROM_CUT_END | PF_TO_CUT_START | PF_TO_CUT_END)) &&
               !(flags & PF_BACKWARD)) {
      // The range ends may be stored in either order.
      const LONG hi = r.ri_Left > r.ri_Right ? r.ri_Left : r.ri_Right;
      if (position > hi) position = hi;
    }
  }
  instance->wi_Position = position;
  // 5. The end.
  if (GetStopRequest()) {
    // The flag drops here although buffers are still in the device, and those that return later
    // end at the IsPlaying test of WomDoneKernel. StopPlayback therefore also asks
    // IsAnyUnitRunning. An end reached during the preload passes here too; StartAOU sets the flag
    // again afterwards.
    SetPlaying(0);
    SetSpaceKeyState(0);
    instance->wi_EndFlag = 1;
  } else {
    instance->wi_EndFlag = 0;
  }
  if (unit->pu_EndState == END_SENT) instance->wi_EndFlag = 1;
  // 6. Prepared header.
  instance->wi_State = 1;
  // A header stays prepared from round to round, so this normally runs once per header. Preparing
  // and writing are both tried a second time before they count as failed.
  if (!(header->dwFlags & WHDR_PREPARED)) {
    MMRESULT r = DLLwaveOutPrepareHeader(unit, unit->pu_Handle, header, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) r = DLLwaveOutPrepareHeader(unit, unit->pu_Handle, header, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
      ShowWriteError("Cannot Prepare Second DLLwaveOutPrepareHeader Error #: %ld DeviceNumber #%ld pn #%ld\n", r, unit,
                     instance->wi_Index);
      return 0;
    }
  }
  // 7. Written; counted before the write, so that a buffer that comes back
  // at once is never counted below zero.
  __atomic_add_fetch(&unit->pu_InDevice, 1, __ATOMIC_ACQ_REL);
  MMRESULT r = DLLwaveOutWrite(unit, unit->pu_Handle, header, sizeof(WAVEHDR));
  if (r != MMSYSERR_NOERROR) r = DLLwaveOutWrite(unit, unit->pu_Handle, header, sizeof(WAVEHDR));
  if (r != MMSYSERR_NOERROR) {
    // The device did not take the buffer, so no return will ever count it down. Without this the
    // unit would never look drained.
    __atomic_sub_fetch(&unit->pu_InDevice, 1, __ATOMIC_ACQ_REL);
    DLLwaveOutUnprepareHeader(unit, unit->pu_Handle, header, sizeof(WAVEHDR));
    ShowWriteError(
        "Cannot waveOutWrite() Error #: %ld DeviceNumber #%ld pn #%ld\n\nPlease increase the buffer size and/or "
        "reduce the DSP load.",
        r, unit, instance->wi_Index);
    return 0;
  }
  return 1;
}

// Keeps the outputs of a project in step. While any open unit still has this buffer in the device,
// the call returns 1 and sends nothing. With three units the first two returns do nothing and the
// third refills all three, in table order.
int RefillSendOutputBuffer(LONG bufferIndex) {
  if (bufferIndex < 0 || bufferIndex >= kUnitBufferSlots) return 0;
  ProjektInfo* project = ActiveProject();
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i) {
    AudioOutUnit* u = &g_AudioOutUnits[i];
    if (u->pu_State == UNIT_CLOSED || !UnitBelongsToProject(project, i)) continue;
    WaveInstance* w = u->pu_Instances[bufferIndex];
    if (w && w->wi_State != 2) return 1;
  }
  for (int i = 0; i < n; ++i) {
    AudioOutUnit* u = &g_AudioOutUnits[i];
    if (u->pu_State == UNIT_CLOSED || !UnitBelongsToProject(project, i) || !u->pu_Headers[bufferIndex]) continue;
    if (!SendOneBuffer(u->pu_Headers[bufferIndex])) return 0;
  }
  return 1;
}

// Called for the sync unit before each refill, except in file playback, with the position one
// buffer ahead but not beyond the play end. It may stay null.
void (*g_MixerAutomationTick)(AudioOutUnit* unit, LONG position) = nullptr;

// Handles one returned buffer. The order of the steps matters: the count and the buffer state come
// before every early return, scrubbing comes before the end test because it clears the end flag,
// and the stop request is read last before the refill, so that an end or Escape found above
// prevents it.
void WomDoneKernel(HWAVEOUT, WAVEHDR* header) {
  CPlayLock lock;
  // 1. The returned buffer.
  auto* instance = header ? reinterpret_cast<WaveInstance*>(header->dwUser) : nullptr;
  if (!instance) {
    InternalFailure("No WaveInstance while WomData", kSource, 4387);
    return;
  }
  AudioOutUnit* unit = instance->wi_Unit;
  // Counted even if the lock was not obtained or the unit is stopping, since the drain test relies
  // on this count.
  if (unit) __atomic_sub_fetch(&unit->pu_InDevice, 1, __ATOMIC_ACQ_REL);
  instance->wi_State = 2;
  // A stopped or reset unit hands back its whole queue. Writing any of those buffers again would
  // keep the device busy and undo the stop.
  if (!unit || IsStopState(unit->pu_State)) return;
  // A refill that could deadlock against the main thread is left out.
  if (!lock.IsHeld()) return;
  // 2. Playback ended.
  if (!IsPlaying()) {
    NoteLoad(unit);
    return;
  }
  // 3. The play clock.
  if (unit->pu_SyncUnit && unit->pu_Handle) MeasurePlayClock(unit);
  // 4. The position the device reached.
  if (g_Settings.Flags & FLAGS_LOAD_DISPLAY) unit->pu_RefillStart = timeGetTime();
  unit->pu_PlayPosition = instance->wi_Position;
  ProjektInfo* project = unit->pu_Project;
  // 5. Scrubbing.
  if (IsViewMouseTracking() && project && project->pi_Window) Scrub(unit, instance);
  // 6. The end of the data: the stop command once, after the last buffer of
  // every unit of the project came back.
  if (instance->wi_EndFlag) {
    unit->pu_EndState = END_RETURNED;
    // Several units can reach this point, and a unit can return more than one end buffer. The
    // exchange lets the command go out once; PreloadUnit rearms it.
    if (AllUnitsAtEnd(project) && !gEndPosted.exchange(1)) {
      // Playback reached its end by itself: a peer that started it stops on
      // its own.
      NoteLinkPlaybackEnded();
      SetStopRequest(1);
      if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_COMMAND, kStopPlaybackCommand, 0);
    }
  }
  // 7. Escape, while the program is in front. The refill only sets the stop
  // state; the main frame stops the units, the recording and the windows.
  if ((GetAsyncKeyState(VK_ESCAPE) & 0x8001) && IsAppForeground() && !gEscapeSeen.exchange(1)) {
    SetStopRequest(1);
    unit->pu_PlayPosition = -1;
    SetSpaceKeyState(0);
    if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_COMMAND, kStopPlaybackCommand, 0);
    WriteCrashLog("WomDoneKernel force Playback Stop for Escape", 1);
  }
  // 8. The refill.
  if (GetStopRequest() || !IsPlaying()) {
    // -1 stands for no play position.
    unit->pu_PlayPosition = -1;
  } else {
    if (!unit->pu_File && unit->pu_SyncUnit && g_MixerAutomationTick)
      g_MixerAutomationTick(unit, std::min(unit->pu_PlayPosition + unit->pu_Frames, unit->pu_PlayEnd));
    // In mode 2 a buffer index is refilled for all units together; in the other modes each unit
    // refills on its own.
    const int ok = GetAudioOutMode() == 2 ? RefillSendOutputBuffer(instance->wi_Index) : SendOneBuffer(header);
    // A failed refill leaves the buffer status and the load figures as they were.
    if (!ok) return;
  }
  // 9. Buffer status and speed.
  PostBufferStatus(unit);
  // 10. Load.
  NoteLoad(unit);
  // 11. The shuttle's hold stops the motion after each buffer.
  if (GetSyncSpeedHold()) SetPlaySpeed(0.0);
}

// A start of -1 fills the whole ring with a progress display. 0 resets the play state and fills
// the first buffer, and a higher number fills just that buffer, so callers that go buffer by
// buffer must begin with 0. On failure the unit is reset and closed.
int PreloadUnit(AudioOutUnit* unit, LONG start) {
  if (!unit) return 0;
  if (start < 1) {
    // Clears what the previous playback left behind. A stop request still set would turn the first
    // buffer into the end of the data.
    SetStopRequest(0);
    gEscapeSeen.store(0);
    gEndPosted.store(0);
    __atomic_store_n(&unit->pu_InDevice, 0, __ATOMIC_RELEASE);
    ProjektInfo* p = unit->pu_Project;
    LONG from = 0;
    if (p) {
      // Backward play begins at the right end of the range, forward play at the left.
      const bool back = unit->pu_Words && (unit->pu_Words->pw_PlayFlags & PF_BACKWARD);
      from = back ? p->pi_RangeInfo.ri_Right : p->pi_RangeInfo.ri_Left;
      // Backward from a cursor at the start, the loop is the whole project:
      // it plays from its end (at the start there is nothing before it).
      if (back && p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right && from <= 0) from = p->pi_Length;
      // Clock or time-code output learns where playback starts.
      if (unit->pu_SyncUnit && !back) from = PrepareSyncOutput(p, from, 1);
    }
    unit->pu_StartPosition = unit->pu_RenderPosition = from;
    unit->pu_ReadPosition = unit->pu_SpanPosition = from;
    unit->pu_PlayedOffset = 0;
    unit->pu_EndReached = 0;
    ResetLinearResampler(&unit->pu_Resample);
    unit->pu_NextBuffer = 0;
    // The low bit of the result reports a press since the last query. Asking once here discards
    // older presses, which the 0x8001 test in WomDoneKernel would otherwise take for an Escape in
    // this playback.
    GetAsyncKeyState(VK_ESCAPE);
    GetAsyncKeyState(VK_SPACE);
    // From now on the space key means stop. A state of 2 is left alone.
    if (GetSpaceKeyState() == 0) SetSpaceKeyState(1);
    unit->pu_CurrentBuffer = kNoBufferFilled;
    if (unit->pu_SyncUnit) gPreviousRenderX = -1;
    // The device must be paused before the first write. Otherwise it would start on the first
    // buffer while the rest of the ring is still being filled.
    if (unit->pu_Handle) DLLwaveOutPause(unit, unit->pu_Handle);
  }
  bool ok = true;
  if (start == -1) {
    StartProgress(0, unit->pu_BufferCount, kPreloadingText);
    for (LONG i = 0; i < unit->pu_BufferCount && ok; ++i) {
      ok = unit->pu_Headers[i] && SendOneBuffer(unit->pu_Headers[i]);
      SetProgress(i + 1, 0);
    }
  } else {
    // A number outside the ring or a slot without a header fails and closes the unit.
    ok = start >= 0 && start < unit->pu_BufferCount && unit->pu_Headers[start] && SendOneBuffer(unit->pu_Headers[start]);
  }
  if (!ok) {
    // The reset gives back the queued buffers first; a wave device does not close while it still
    // holds any.
    ResetAudioOutUnit(unit);
    CloseAudioOutUnit(unit);
    if (start == -1) StopProgress();
    SetSpaceKeyState(0);
    return 0;
  }
  if (start == -1) StopProgress();
  unit->pu_State = UNIT_PRELOADED;
  return 1;
}

int PreloadMultiOutputUnits(ProjektInfo* project) {
  AudioOutUnit* first = nullptr;
  if (!OpenProjectUnits(project, &first)) return 0;
  return PreloadProjectUnits(project, first, true);
}

// The multi-unit start of mode 2, without a progress display. It refuses a project without mixer
// channels and any device assignment in which two outputs would claim the same device.
int OpenSendOutputUnits(ProjektInfo* project) {
  if (!project || project->pi_MixerChannelCount < 1) return 0;
  const LONG m = GetCurrentWaveOutDevice();
  const DWORD flags = project->pi_Master.mc_Flags;
  const bool aux1 = (flags & MASTER_ON_AUX1) && (flags & MASTER_AUX1_SEND);
  const bool aux2 = (flags & MASTER_ON_AUX2) && (flags & MASTER_AUX2_SEND);
  // The main output device cannot also serve an aux output that is switched on. With the current
  // device 0 and aux device 1 also set to 0, the start is refused once both flags of aux 1 are
  // set.
  if ((m == g_AuxDevice1 && aux1) || (m == g_AuxDevice2 && aux2)) {
    MessageBoxId(kMasterAuxConflict, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // Both aux outputs on one device are refused as soon as either of them is in use.
  if (g_AuxDevice1 == g_AuxDevice2 && (aux1 || aux2)) {
    MessageBoxId(kAuxConflict, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  AudioOutUnit* first = nullptr;
  if (!OpenProjectUnits(project, &first)) return 0;
  return PreloadProjectUnits(project, first, false);
}

// ---- Transport ---------------------------------------------------------------------

int StartAOU(AudioOutUnit* unit) {
  // Returns 1 in every case, also for a null unit or one that is not preloaded, so the result does
  // not tell whether playback began.
  if (!unit) return 1;
  if (unit->pu_State != UNIT_PRELOADED) {
    PostPlaybackStatusText(STATUS_SLOT_UNIT, 1, "StartAOU: Unit is not PreLoaded");
    return 1;
  }
  // Must come before the restart. A buffer that returned while the flag was still 0 would not be
  // refilled and would be lost to the ring.
  SetPlaying(1);
  if (unit->pu_Handle) DLLwaveOutRestart(unit, unit->pu_Handle);
  if (unit->pu_SyncUnit) {
    const DWORD now = timeGetTime();
    // The clock starts with the device restart. The preload has already counted its rendered
    // frames, so the render clock is not cleared here.
    g_PlayClock.pc_RecordTime = g_PlayClock.pc_StartTime = g_PlayClock.pc_MeasuredTime = now;
    g_PlayClock.pc_SamplesPlayed = 0;
    g_PlayClock.pc_MeasuredPosition = 0;
    g_PlayClock.pc_Rate = unit->pu_Rate;
  }
  unit->pu_State = UNIT_PLAYING;
  return 1;
}

void StartProjectUnits(ProjektInfo* project) {
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i)
    if (g_AudioOutUnits[i].pu_State != UNIT_CLOSED && UnitBelongsToProject(project, i)) StartAOU(&g_AudioOutUnits[i]);
}

// Ends and closes the previous playback, then opens and fills the units without starting them.
// StartPlayback must follow. A wave project uses unit 0 alone in mode 0 and no read-ahead cache;
// other projects choose the mode by their outputs.
int PreLoadPlay(ProjektInfo* project) {
  if (!project) return 0;
  ClearPendingPositionLists();
  ResetAllAudioOutUnits(project);
  CloseAllAudioOutUnits();
  // The rate is a divisor, hence the test. The 64-bit product is needed because a 32-bit one would
  // overflow beyond 2147483 samples, about 48 seconds at 44100. Sample 441000 gives 10000 ms.
  if (project->pi_Rate > 0)
    SendLinkPreload(static_cast<double>(static_cast<LONGLONG>(project->pi_RangeInfo.ri_Left) * 1000 / project->pi_Rate));
  SelectMixProject(project);
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i) g_AudioOutUnits[i].pu_SyncUnit = 0;
  if (project->pi_Type == PROJECT_WAVE) {
    SetAudioOutMode(0);
    AudioOutUnit* unit = &g_AudioOutUnits[0];
    unit->pu_SyncUnit = 1;
    return OpenAudioOutUnit(unit, project, GetCurrentWaveOutDevice(), GetMainFrameWindow()) && PreloadUnit(unit, -1)
               ? 1
               : 0;
  }
  // The read-ahead cache is sized and preloaded for the play start, which
  // is aligned to the grid of clock or time-code output first.
  PrepareSyncOutput(project, project->pi_RangeInfo.ri_Left, 0);
  StartPlaybackCache(project, project->pi_RangeInfo.ri_Left);
  SelectAudioOutMode(project);
  switch (GetAudioOutMode()) {
    case 1:
      return PreloadMultiOutputUnits(project);
    case 0: {
      AudioOutUnit* unit = &g_AudioOutUnits[0];
      unit->pu_SyncUnit = 1;
      return OpenAudioOutUnit(unit, project, GetCurrentWaveOutDevice(), GetMainFrameWindow()) &&
                     PreloadUnit(unit, -1)
                 ? 1
                 : 0;
    }
    default:
      return OpenSendOutputUnits(project);
  }
}

void StartPlayback(ProjektInfo* project) {
  if (!project) return;
  gVideoPosition = 0;
  gVideoSpeed = 1.0;
  SendLinkStart();
  if (GetAudioOutMode() == 0)
    StartAOU(&g_AudioOutUnits[0]);
  else
    StartProjectUnits(project);
  // Gives the view a position at once; the first returned buffer replaces it.
  if (IsViewMouseTracking())
    if (AudioOutUnit* u = GetActiveAudioOutUnit(project)) u->pu_PlayPosition = project->pi_RangeInfo.ri_Left;
}

// The cache is stopped last, after the wait for the playback thread, so that a refill under way
// does not lose its data source.
void StopAllUnits(ProjektInfo* project) {
  if (GetAudioOutMode() == 0)
    StopAudioOutUnit(&g_AudioOutUnits[0]);
  else
    StopProjectUnits(project);
  WaitForPlaybackIdle(1000);
  SetPlaying(0);
  StopPlaybackCache(project);
}

// Bit 0x2 clears the space-key state before the stop, bit 0x1 after it. Calling it while nothing
// plays is harmless: it then only ends the mouse tracking and handles the space state.
void StopPlayback(DWORD flags) {
  if (flags & 0x2) SetSpaceKeyState(0);
  SetViewMouseTracking(0);
  // Playing, or ended by a refill with its units still running.
  if (IsPlaying() || IsAnyUnitRunning()) {
    // Set before the units are stopped, so that a buffer returning meanwhile is not rendered
    // again.
    SetStopRequest(1);
    // The hold sets the speed to 0.0 after each buffer, so releasing it also has to put the speed
    // back to normal.
    if (GetSyncSpeedHold()) {
      SetSyncSpeedHold(false);
      SetPlaySpeed(1.0);
    }
    if (GetAudioOutMode() == 0)
      g_AudioOutUnits[0].pu_PlayPosition = -1;
    else
      StopProjectUnits(ActiveProject());
    StopAllUnits(ActiveProject());
    SendLinkStop();
  }
  if (flags & 0x1) SetSpaceKeyState(0);
}

void ClearProjectPlayFlags(ProjektInfo* project) {
  // Removes the state bits and keeps the other play flags. A project without play words is left as
  // it is.
  if (ProjectPlayWords* w = GetProjectPlayWords(project)) w->pw_PlayFlags &= ~static_cast<DWORD>(PF_STATE_BITS);
}

// The start and stop toggle. The space-key state is asked before the playing flag, because a
// playback that is preloaded but not yet started has state 1 while the flag is still 0.
void MySpace(ProjektInfo* project, int showPreloadDialog) {
  const bool trace = (g_DerivedOptions & OPTION_SPACE_TRACE) != 0;
  if (trace) {
    char line[128];
    std::snprintf(line, sizeof line, "MySpace:  frell %d  Playing %d  PI %08x", static_cast<int>(GetSpaceKeyState()),
                  IsPlaying() ? 1 : 0, static_cast<unsigned>(reinterpret_cast<uintptr_t>(project)));
    WriteCrashLog(line, 0);
  }
  if (GetSpaceKeyState() == 1) {
    StopPlayback(1);
    return;
  }
  if (GetSpaceKeyState() == 2) {
    SetSpaceKeyState(0);
    return;
  }
  if (IsPlaying() || !project) {
    StopPlayback(0);
    return;
  }
  ClearProjectPlayFlags(project);
  const DWORD now = timeGetTime();
  // A press shortly after a synchronised start is taken to belong to it: it ends the sync wait and
  // starts nothing.
  if (now > g_LastSyncStartTime && now < g_LastSyncStartTime + 200) {
    g_SyncWait = 0;
    if (trace) WriteCrashLog("MySpace:  sync exit", 0);
    return;
  }
  g_SyncStart = 0;
  if (PreLoadPlay(project)) {
    // The user starts playback by closing the preload dialog.
    if (showPreloadDialog && (g_Settings.Flags & 0x4000)) ShowPreloadDialog();
    StartPlayback(project);
  }
  else if (trace)
    WriteCrashLog("MySpace:  PreLoadPlay failed", 0);
}

void StopAtPlayPosition(ProjektInfo* project) {
  if (!IsPlaying()) return;
  AudioOutUnit* u = GetActiveAudioOutUnit(project);
  if (!u) return;
  // Read before the stop, because StopPlayback sets the position of unit 0 to -1.
  const LONG position = u->pu_PlayPosition;
  StopPlayback(2);
  // Moves a plain cursor to the place where playback stopped. A real range is kept, and so is the
  // cursor if no position was known.
  if (project && project->pi_RangeInfo.ri_Left == project->pi_RangeInfo.ri_Right && position >= 0)
    project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = position;
}

void StopAndCloseAudioOut(DWORD flags) {
  if (flags & 0x2) SetSpaceKeyState(0);
  g_PreviewPlaying = 0;
  if (IsPlaying()) {
    g_AudioOutUnits[0].pu_PlayPosition = -1;
    StopAudioOutUnit(&g_AudioOutUnits[0]);
    SetPlaying(0);
    // The wait comes before the close, since a refill still running would use the buffers that
    // closing gives up.
    WaitForPlaybackIdle(1000);
    CloseAllAudioOutUnits();
  }
  if (flags & 0x1) SetSpaceKeyState(0);
}

void StartSourcePlayback(ProjektInfo* project, HWND window, LONG sourceKind, LONG channels) {
  if (!project) return;
  SelectAudioOutMode(project);
  CloseAllAudioOutUnits();
  // Preview sources always play on unit 0, which also supplies the clock.
  AudioOutUnit* unit = &g_AudioOutUnits[0];
  unit->pu_SyncUnit = 1;
  if (!OpenPreviewUnit(unit, GetCurrentWaveOutDevice(), window, channels, PlayBufferCount(),
                       g_Settings.RealTimeBufferSize, project->pi_Rate, sourceKind, project))
    return;
  if (PreloadUnit(unit, -1)) StartAOU(unit);
  g_PreviewPlaying = 1;
}

// Pulls rates within 10 Hz of four common values onto them: 44099 becomes 44100, while 44111 is
// kept as it is.
LONG SnapFileRate(LONG rate) {
  if (rate >= 44090 && rate <= 44110) return 44100;
  if (rate >= 47990 && rate <= 48010) return 48000;
  if (rate >= 22040 && rate <= 22060) return 22050;
  if (rate >= 23990 && rate <= 24010) return 24000;
  return rate;
}

namespace {
// Hands the open file from PlayWaveFile to StartFilePlayback, which empties it at once, so that
// the file has one owner at a time.
HMMIO gFilePlayHandle = nullptr;
}  // namespace

// Returns 0 if a project is playing or the path is null, and 1 otherwise, even when the file could
// not be opened or is not a wave file.
int PlayWaveFile(const char* path) {
  g_FilePlayFormat = FilePlayFormat{1, 8, 22050, 0, 0, 0};
  AudioOutUnit* unit0 = &g_AudioOutUnits[0];
  if (IsPlaying() && unit0->pu_SourceKind == SOURCE_RENDER && unit0->pu_State == UNIT_PLAYING) return 0;
  // Taken before the stops below, which clear the playing flag.
  const bool wasPlaying = IsPlaying();
  if (GetSpaceKeyState() == 1)
    StopAndCloseAudioOut(1);
  else if (GetSpaceKeyState() == 2)
    SetSpaceKeyState(0);
  if (IsPlaying()) StopAndCloseAudioOut(0);
  if (!path) return 0;
  // Calling again with the file that was playing works as a stop: playback has ended above and is
  // not begun anew.
  if (wasPlaying && host::EqualNoCase(gLastFile, path)) return 1;
  host::CopyBounded(gLastFile, sizeof gLastFile, path);
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  HMMIO file = MyMmioOpen(name, MMIO_READ, 1);
  if (!file) return 1;
  // CheckFile receives the address of the handle, so the handle is tested again before it is used
  // or closed.
  LONG code = CheckFile(&file, path, 0);
  if (code != kWaveFileCode || !file) {
    if (file) MyMmioClose(file);
    return 1;
  }
  const SampleFormatHeader& h = g_SampleFormatHeader;
  FilePlayFormat& f = g_FilePlayFormat;
  f.fpf_Channels = h.sfh_Channels;
  f.fpf_Bits = h.sfh_Bits;
  f.fpf_Rate = SnapFileRate(h.sfh_Rate);
  f.fpf_DataBytes = h.sfh_Length;
  f.fpf_FloatFile = h.sfh_Bits == 32;
  if (h.sfh_Channels == 1)
    f.fpf_FormatCode = h.sfh_Bits == 8 ? 17 : 11;
  else
    f.fpf_FormatCode = h.sfh_Bits == 8 ? 16 : 10;
  gFilePlayHandle = file;
  if (!StartFilePlayback()) {
    if (gFilePlayHandle) MyMmioClose(gFilePlayHandle);
    gFilePlayHandle = nullptr;
  }
  return 1;
}

// Takes over the file. Every exit before a successful open closes it here; after that it belongs
// to the unit.
int StartFilePlayback() {
  HMMIO file = gFilePlayHandle;
  gFilePlayHandle = nullptr;
  if (!file) return 0;
  CloseAllAudioOutUnits();
  const FilePlayFormat& f = g_FilePlayFormat;
  const bool isFloat = f.fpf_FloatFile != 0;
  if ((f.fpf_Bits != 8 && f.fpf_Bits != 16 && !isFloat) || f.fpf_Channels < 1 || f.fpf_Channels > 2) {
    MyMmioClose(file);
    return 0;
  }
  AudioOutUnit* unit = &g_AudioOutUnits[0];
  for (int i = 0; i < GetUnitsInUse(); ++i) g_AudioOutUnits[i].pu_SyncUnit = 0;
  unit->pu_SyncUnit = 1;
  SetAudioOutMode(0);
  // Floats are played as 16-bit samples, so the length is given in output bytes: 400000 bytes of
  // float data become 200000. FillFileBuffer doubles its reads to match.
  const LONG bytes = isFloat ? f.fpf_DataBytes / 2 : f.fpf_DataBytes;
  if (!OpenFilePlayUnit(unit, GetCurrentWaveOutDevice(), GetMainFrameWindow(), f.fpf_Channels, PlayBufferCount(),
                        g_Settings.RealTimeBufferSize, f.fpf_Rate, SOURCE_WAVE_FILE, nullptr, f.fpf_Bits, file,
                        bytes)) {
    MyMmioClose(file);
    return 0;
  }
  if (!PreloadUnit(unit, -1)) return 1;  // the unit closed the file with itself
  StartAOU(unit);
  PostStatusFormat(STATUS_SLOT_FILE, 0, "Playing file: %s", gLastFile);
  return 1;
}

// Opens the same units a real playback would use, but with device index -1 and no window. A VIP
// project with an aux output switched on gets all its output units in mode 2; any other project
// gets unit 0.
int OpenOfflineUnits(ProjektInfo* project) {
  if (!project || project->pi_MixerChannelCount < 1) return 0;
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i) g_AudioOutUnits[i].pu_SyncUnit = 0;
  const DWORD flags = project->pi_Master.mc_Flags;
  if (project->pi_Type == PROJECT_VIP && (flags & (MASTER_ON_AUX1 | MASTER_ON_AUX2))) {
    SetAudioOutMode(2);
    bool first = true;
    for (int i = 0; i < n; ++i) {
      if (!IsProjectOutputUnit(project, i)) continue;
      AudioOutUnit* u = &g_AudioOutUnits[i];
      u->pu_SyncUnit = first ? 1 : 0;
      if (!OpenAudioOutUnit(u, project, -1, nullptr)) return 0;
      // Entered after the open, which was given -1; the first unit then carries the number of the
      // current device.
      if (first) u->pu_DeviceIndex = GetCurrentWaveOutDevice();
      first = false;
    }
    g_OfflineUnits = 1;
    return 1;
  }
  SetAudioOutMode(0);
  AudioOutUnit* u = &g_AudioOutUnits[0];
  u->pu_SyncUnit = 1;
  if (!OpenAudioOutUnit(u, project, -1, nullptr)) return 0;
  u->pu_DeviceIndex = GetCurrentWaveOutDevice();
  return 1;
}

// The units are stopped before they are closed, in the same order as in the other stop paths.
void CloseOfflineUnits(ProjektInfo* project) {
  g_OfflineUnits = 0;
  StopProjectUnits(project);
  CloseAllAudioOutUnits();
}
