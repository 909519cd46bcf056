/*
 * Turns the transport commands into changes of the song block, the engine and the audio transport.
 * The command handlers share a flags convention: kCommandEnabled asks whether the command can be
 * used, kCommandState whether it shows as active, and without either bit the command runs. Moves
 * mostly pass through Locate, and starts through SongStartPlayback, which sets the play flag only
 * after audio has accepted the position. SetEnginePosition is called under EngineGuard, and
 * KickEngine after the guard has been released. The start and locate positions, the wind distance
 * and the scrub flag are shared between the commands.
 */
#include "kestrom/engine/Transport.h"

#include <algorithm>
#include <cstdlib>

#include "kestrom/audio/AudioTransport.h"

#include "host/kernel/Threads.h"
#include "host/user/Input.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/Markers.h"
#include "kestrom/engine/Panic.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Set by SongStartPlayback and WindPaused; RestartFromStart goes back to it unless a recording is
// on.
int32_t gLastStart = kBar1;
// Locate leaves it alone: it changes only through the reference from LastLocatePosition.
// PlaySelection falls back on it.
int32_t gLastLocate = kBar1;
// In ticks, an eighth of the distance moved: the factor 2048 is 8 * 256 position units, so 480
// gives 983040 units, or 3840 ticks.
int32_t gFastWind = 480;
// Keeps the loop in ScrubWind going; clearing it, as TransportPlay does, ends the scrub even with
// the button held.
bool gScrubbing = false;

// The engine's song goes before the current one. The result can be null, so callers test it before
// they touch a field.
uint8_t* Song() { return EngineSong() ? EngineSong() : CurrentSong(); }
bool Playing(uint8_t* s) { return s && SongByte(s, EngineSongField::PlayFlag); }
int32_t Position(uint8_t* s) { return SongWord(s, EngineSongField::Position); }

// Returns early when the source is already internal, so that a second call cannot overwrite the
// remembered source in SyncBefore with 0.
void SwitchToInternalSync(uint8_t* s) {
  if (s[EngineSongField::SyncSource] == 0) return;
  s[EngineSongField::SyncBefore] = s[EngineSongField::SyncSource];
  SetSongByte(s, EngineSongField::SyncSource, 0);
}

// A tick is 256 position units: a bar of 960 ticks gives 245760.
int32_t BarPositions(int32_t position) { return TicksPerBar(position) << 8; }

// Rounds down to a bar grid counted from kBar1, using the bar length at `position` for the whole
// way. Before kBar1 plain division would round towards it, so that branch rounds the magnitude up:
// with a bar of 1000 units, -1 becomes -1000 and -1000 stays.
int32_t QuantizeDown(int32_t position) {
  const int32_t bar = BarPositions(position);
  const int64_t rel = int64_t{position} - kBar1;
  const int64_t q = rel >= 0 ? rel / bar * bar : -((-rel + bar - 1) / bar) * bar;
  return static_cast<int32_t>(q + kBar1);
}

}  // namespace

int32_t& LastStartPosition() { return gLastStart; }
int32_t& LastLocatePosition() { return gLastLocate; }
int32_t& FastWindDistance() { return gFastWind; }

// The root folder's start offset counts from kBar1; without a usable root object the song starts
// at kBar1 itself.
int32_t SongStart() {
  uint8_t* s = Song();
  if (!s) return kBar1;
  uint8_t* root = SongTableEntryOrNullOf(s, kSeqTable, Get32(s + SongField::RootFolder));
  const int32_t offset = root && root != NullObject(s) ? Get32(root + SeqField::StartOffset) : 0;
  return offset + kBar1;
}

// Clamps the position to the clock's lowest position and the song's end limit. The play flag is
// not touched, so a playing song goes on from the new place.
void Locate(int32_t position) {
  uint8_t* s = Song();
  if (!s) return;
  if (position < kLowestClockPosition) position = kLowestClockPosition;
  if (position > kSongEndLimit) position = kSongEndLimit;
  {
    EngineGuard guard;
    SetEnginePosition(s, position);
  }
  KickEngine();
  // Audio follows the jump after its restart delay.
  if (Playing(s)) RequestAudioRestart(position);
}

// Does nothing while the song plays, so callers that want a restart clear PlayFlag first. The last
// start position is updated even when audio refuses and the song stays stopped.
void SongStartPlayback() {
  uint8_t* s = Song();
  if (!s || Playing(s)) return;
  gLastStart = Position(s);
  // Audio starts at the same position; the song plays only when it accepted.
  if (!StartAudioAtPosition(gLastStart, 1)) return;
  {
    // The tracks are built at the position on the first playing pass.
    EngineGuard guard;
    SetEnginePosition(s, gLastStart);
    SetSongByte(s, EngineSongField::StartPending, 0);
    SetSongByte(s, EngineSongField::PlayFlag, 1);
  }
  KickEngine();
}

int TransportPlay(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  uint8_t* s = Song();
  if (flags & kCommandState) return Playing(s) ? 1 : 0;
  if (!s) return 0;
  // Lets a running ScrubWind loop end before playback starts.
  gScrubbing = false;
  SwitchToInternalSync(s);
  // Pause is tested before the cycle, so a paused song resumes where it stands instead of jumping
  // to the left locator.
  if (SongByte(s, EngineSongField::PauseFlag)) {
    SetSongByte(s, EngineSongField::PauseFlag, 0);
  } else if (SongByte(s, EngineSongField::CycleActive) &&
             SongWord(s, EngineSongField::RightLocator) >= SongWord(s, EngineSongField::LeftLocator)) {
    // Writing the word is enough here: SongStartPlayback reads it back and makes the guarded
    // SetEnginePosition call itself.
    if (!Playing(s)) SetSongWord(s, EngineSongField::Position, SongWord(s, EngineSongField::LeftLocator));
  } else if (Playing(s) || ClickCount() == 2) {
    // Play again while playing: from the last start position.
    if (ClickCount() >= 3) {
      // A stopped song enters this branch only on a double click, so a third click finds the song
      // playing and moving it suffices.
      Locate(SongStart());
      return 0;
    }
    RestartFromStart(1);
    return 0;
  }
  SongStartPlayback();
  return 0;
}

void TransportStop(int argument) {
  (void)argument;
  uint8_t* s = Song();
  if (!s) return;
  // Must be read before the flag is cleared: the return to the start and the device reset below
  // depend on it.
  const bool wasPlaying = Playing(s);
  SetSongByte(s, EngineSongField::PlayFlag, 0);
  EngineCommand(1);
  SetSongByte(s, EngineSongField::EngineRequests,
              static_cast<uint8_t>(SongByte(s, EngineSongField::EngineRequests) | 4));
  KickEngine();
  if (SongByte(s, EngineSongField::MidiRecord)) {
    // Stop ends the take.
    StopRecording(0);
  } else {
    UpdateLocators();
    // The pause flag is tested before it is cleared. Stop in a paused song therefore only ends the
    // pause and keeps the position; the next Stop goes to the start.
    if (!wasPlaying && !SongByte(s, EngineSongField::PauseFlag)) GotoStart();
    SetSongByte(s, EngineSongField::PauseFlag, 0);
  }
  // Stop pressed while stopped resets the devices when the preferences ask.
  if (!wasPlaying && (PrefsBlock()[kPrefsResetOptions] & kResetOnSecondStop)) EngineCommand(4);
  // Only with automatic sync on (bit 1 clear) is the source dropped, since TrySetSync can then
  // take it up again. Otherwise the chosen source stays.
  if (!(s[EngineSongField::SyncFlags] & 2)) SwitchToInternalSync(s);
  // Audio stops and waits at the song position.
  StartAudioAtPosition(Position(s), 0);
}

int TransportStopCommand(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  uint8_t* s = Song();
  if (flags & kCommandState) return Playing(s) ? 0 : 1;
  TransportStop(1);
  return 0;
}

// With the cycle on, repeated calls alternate: the first goes to the left locator, and the next,
// already there, to the song start.
void GotoStart() {
  uint8_t* s = Song();
  if (!s) return;
  const int32_t left = SongWord(s, EngineSongField::LeftLocator);
  if (SongByte(s, EngineSongField::CycleActive) && left != Position(s))
    Locate(left);
  else
    Locate(SongStart());
}

int TransportPause(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  uint8_t* s = Song();
  if (flags & kCommandState) return s && SongByte(s, EngineSongField::PauseFlag) ? 1 : 0;
  if (!s) return 0;
  // Ending the pause here clears only PauseFlag; StartPending stays as it was set and nothing is
  // restarted. TransportPlay both ends the pause and starts playback.
  const bool pause = !SongByte(s, EngineSongField::PauseFlag);
  SetSongByte(s, EngineSongField::PauseFlag, pause ? 1 : 0);
  if (pause) {
    SetSongByte(s, EngineSongField::PlayFlag, 0);
    SetSongByte(s, EngineSongField::StartPending, 1);
    KickEngine();
    StartAudioAtPosition(Position(s), 0);
  }
  return 0;
}

namespace {

// Rounding down can swallow a short forward step, so the distance grows by half up to five times.
// With bars of 1000 units from 0, position 100 and distance 300, the targets 400, 550 and 775
// round to 0, and 1112 reaches 1000. Backward needs no retry, as rounding down moves further back.
int32_t WindTarget(int32_t position, int32_t distance) {
  int32_t target = QuantizeDown(position + distance);
  // Forward always reaches the next grid position.
  for (int step = 0; distance > 0 && target <= position && step < 5; ++step) {
    distance += distance / 2;
    target = QuantizeDown(position + distance);
  }
  return target;
}

}  // namespace

void Wind(int32_t distance) {
  uint8_t* s = Song();
  if (!s) return;
  Locate(WindTarget(Position(s), distance));
}

// Unlike Locate, it asks nothing of audio and moves the last start position along.
void WindPaused(int32_t distance) {
  uint8_t* s = Song();
  if (!s) return;
  // The take goes on from the new pause position when it resumes.
  int32_t target = WindTarget(Position(s), distance);
  if (target < kLowestClockPosition) target = kLowestClockPosition;
  {
    EngineGuard guard;
    SetEnginePosition(s, target);
  }
  gLastStart = target;
  KickEngine();
}

// Blocks until the button is released or the scrub flag is cleared. Each pass moves by `distance`
// times the pixels from the press point, so with Forward's 0x3C000 three pixels right give 737280
// units; Rewind's negative distance reverses the direction. The wait between passes shrinks from
// 50 to 10 ticks at 40 pixels, and the signed difference keeps it right when the tick counter
// wraps.
void ScrubWind(int32_t distance) {
  if (!Song()) return;
  HWND window = MousePortWindow();
  CaptureMouse(window);
  POINT press{0, 0};
  GetCursorPos(&press);
  gScrubbing = true;
  while (gScrubbing && StillDown()) {
    POINT now{0, 0};
    GetCursorPos(&now);
    const int offset = now.x - press.x;
    if (offset) {
      // Computed in 64 bits and clamped before the cast: 0x3C000 times 9000 pixels already exceeds
      // an int32_t.
      const int64_t target = int64_t{Position(Song())} + int64_t{distance} * offset;
      Locate(static_cast<int32_t>(target < kLowestClockPosition ? kLowestClockPosition
                                  : target > kSongEndLimit     ? kSongEndLimit
                                                               : target));
    }
    // Further from the press point: faster steps.
    const uint32_t until = SysTicks() + static_cast<uint32_t>(50 - std::min(std::abs(offset), 40));
    while (static_cast<int32_t>(SysTicks() - until) < 0) Sleep(5);
  }
  gScrubbing = false;
  ReleaseMouse(window);
}

namespace {

// Rewind and Forward: held down they scrub; a single click while stopped
// goes to the previous or next marker; in a paused recording they move the
// pause position; otherwise one bar on the grid.
void WindCommand(int32_t distance, int markerCommand) {
  uint8_t* s = Song();
  if (!s) return;
  if (gScrubbing || HeldDown()) {
    ScrubWind(distance);
    return;
  }
  // A paused recording moves its pause position, never to a marker.
  if (SongByte(s, EngineSongField::MidiRecord) && SongByte(s, EngineSongField::PauseFlag)) {
    WindPaused(distance);
    return;
  }
  if (ClickCount() == 1 && !Playing(s)) {
    // If MarkerCommand leaves the position unchanged, the click falls through to an ordinary wind.
    const int32_t before = Position(s);
    MarkerCommand(markerCommand);
    if (Position(s) != before) return;
  }
  Wind(distance);
}

}  // namespace

int TransportRewind(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  if (flags & kCommandState) return 0;
  // 0x3C000 is 960 ticks of 256 units. It is the step before grid rounding, and the step per pixel
  // when scrubbing.
  WindCommand(-0x3C000, kPreviousMarkerCommand);
  return 0;
}

int TransportForward(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  if (flags & kCommandState) return 0;
  WindCommand(0x3C000, kNextMarkerCommand);
  return 0;
}

bool& ScrubRunning() { return gScrubbing; }

// 1 plays again from the start position; 2 and 3 stop through TransportStop and only move the
// position. With 1 a running take is not ended, so playback returns to LastRecordStart and
// recording is armed again.
void RestartFromStart(int argument) {
  uint8_t* s = Song();
  if (!s) return;
  if (argument == 3) {
    TransportStop(0);
    // 17 is 16 | 1: the left locator, without starting playback.
    GotoAndPlay(17);
  } else if (argument == 2) {
    TransportStop(0);
  } else if (Playing(s)) {
    // The notes sounding end before it starts again.
    SetSongByte(s, EngineSongField::PlayFlag, 0);
    EngineCommand(1);
  }
  const bool recording = SongByte(s, EngineSongField::MidiRecord) != 0;
  const int32_t from = recording ? LastRecordStart() : gLastStart;
  {
    EngineGuard guard;
    SetEnginePosition(s, from);
  }
  if (argument != 1) {
    KickEngine();
    return;
  }
  SwitchToInternalSync(s);
  if (recording) ArmRecording();
  SongStartPlayback();
  // Has to follow SongStartPlayback, which clears StartPending. If audio refused the start, it
  // stays 0.
  SetSongByte(s, EngineSongField::StartPending, Playing(s) ? 1 : 0);
}

int ToggleAutoSync(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  uint8_t* s = Song();
  // Shown checked while the bit is clear.
  if (flags & kCommandState) return s && !(s[EngineSongField::SyncFlags] & 2) ? 1 : 0;
  if (!s) return 0;
  s[EngineSongField::SyncFlags] ^= 2;
  return 0;
}

int TransportFastWind(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  if (flags & kCommandState) return 0;
  uint8_t* s = Song();
  if (!s) return 0;
  // Bit 0 chooses forward. Backward goes eight bars, measured at the position just before the
  // current one, so that on a bar line the length of the bar behind it counts.
  if (flags & 1)
    Wind(gFastWind * 2048);
  else
    Wind(-8 * BarPositions(Position(s) - 1));
  return 0;
}

// The low four bits choose the target, and bit 4 (16) moves there without starting playback. The
// menu's 0 plays from the song start; 3 goes back by the fast wind distance, rounded to a bar.
int GotoAndPlay(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  if (flags & kCommandState) return 0;
  uint8_t* s = Song();
  if (!s) return 0;
  int32_t target;
  switch (flags & 15) {
    case 1: target = SongWord(s, EngineSongField::LeftLocator); break;
    case 2: target = SongWord(s, EngineSongField::RightLocator); break;
    case 3: target = QuantizeDown(Position(s) - gFastWind * 2048); break;
    default: target = SongStart(); break;
  }
  const bool keep = (flags & 16) != 0;
  // Needed because SongStartPlayback returns at once while the play flag is set. It also keeps
  // Locate from requesting an audio restart just before the start does its own.
  if (Playing(s) && !keep) {
    SetSongByte(s, EngineSongField::PlayFlag, 0);
    EngineCommand(1);
  }
  SetSongWord(s, EngineSongField::Position, target);
  Locate(target);
  if (!keep) {
    SetSongByte(s, EngineSongField::StartPending, 0);
    SongStartPlayback();
  }
  return 0;
}

int ToggleCycle(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  uint8_t* s = Song();
  if (flags & kCommandState) return s && s[EngineSongField::CycleSetting] ? 1 : 0;
  if (!s) return 0;
  const uint8_t old = SongByte(s, EngineSongField::CycleActive);
  s[EngineSongField::CycleSetting] = s[EngineSongField::CycleSetting] ? 0 : 1;
  // Posted with the old active value, before CycleActive takes over the setting.
  PostUpdateEx(258, nullptr, old, nullptr, nullptr);
  SetSongByte(s, EngineSongField::CycleActive, s[EngineSongField::CycleSetting]);
  SetSongByte(s, EngineSongField::CycleSkip, s[EngineSongField::CycleSkipSetting]);
  return 0;
}

// Available without a song. TransportStop sends the same two commands when pressed while stopped
// with kResetOnSecondStop set.
int SendResetControllers(int flags) {
  if (flags & kCommandEnabled) return 1;
  if (flags & kCommandState) return 0;
  EngineCommand(1);
  EngineCommand(4);
  return 0;
}

int SelectSyncSource(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  uint8_t* s = Song();
  const int source = flags & 0xFF;
  if (flags & kCommandState) return s && s[EngineSongField::SyncSource] == source ? 1 : 0;
  if (!s) return 0;
  // The source is set before the alert, which only informs: closing it does not undo the choice.
  SetSongByte(s, EngineSongField::SyncSource, static_cast<uint8_t>(source));
  if (source == 8 && !(s[EngineSongField::SyncFlags] & 2))
    AlertBox(1, "[1][Auto Sync enabled!|SMPTE Sync (MTC) will|be set automatically|if signal is available.][Exit]");
  return 0;
}

// Its stop is lighter than TransportStop: a take is not ended, the pause flag stays, and the
// position does not return to the start.
int PlayOrStop(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  uint8_t* s = Song();
  if (flags & kCommandState) return Playing(s) ? 1 : 0;
  if (!s) return 0;
  if (!Playing(s)) {
    SwitchToInternalSync(s);
    SongStartPlayback();
  } else {
    if (!(s[EngineSongField::SyncFlags] & 2)) SwitchToInternalSync(s);
    SetSongByte(s, EngineSongField::PlayFlag, 0);
    KickEngine();
  }
  return 0;
}

int PlaySelection(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  if (flags & kCommandState) return 0;
  uint8_t* s = Song();
  if (!s) return 0;
  if (Playing(s)) {
    // The notes sounding end before it starts again.
    SetSongByte(s, EngineSongField::PlayFlag, 0);
    EngineCommand(1);
  }
  // When PlayWindowSelection returns false, playback starts from the last locate position instead.
  if (!PlayWindowSelection((flags & 0x7F) | 2)) Locate(gLastLocate);
  SongStartPlayback();
  return 0;
}

int ToggleSolo(int flags) {
  if (flags & kCommandEnabled) return Song() ? 1 : 0;
  uint8_t* s = Song();
  if (flags & kCommandState) return s && s[kSoloSettingField] ? 1 : 0;
  // Bit 0 means on, so a single click turns a locked solo (3) off as well: 3 & 1 is 1, which gives
  // 0.
  if (!s) return 0;
  // A double click locks solo (3); otherwise solo toggles.
  const uint8_t setting = ClickCount() == 2 ? 3 : (s[kSoloSettingField] & 1) ? 0 : 1;
  s[kSoloSettingField] = setting;
  const uint8_t active = setting == 3 ? 3 : setting & 1;
  // The setting is stored already; the tree and the engine are left alone when the active state
  // does not change.
  if (active == s[kSoloStateField]) return 0;
  // Solo plays what is selected in the sequence the front window shows and
  // silences the rest of the song's launches.
  const int32_t root = Get32(s + SongField::RootFolder);
  int32_t target = root;
  // Without a front view, or when its sequence no longer resolves, solo works on the root folder.
  if (WindowClassRec* view = FrontView(); view && view->sequence > 0 && GetSeq(view->sequence)) target = view->sequence;
  if (target != root) SelectParentLaunch(target, 1);
  {
    // The state and the tree selection change under one guard, so that an engine pass honouring it
    // does not meet one without the other.
    EngineGuard guard;
    s[kSoloStateField] = active;
    if (active)
      SetTreeSelection(target, target != root);
    else
      ClearSoloTree(root);
    // A playing song takes the change at once: its tracks are built again.
    if (static_cast<int8_t>(SongBusy(s)) > 0) SetSongBusy(s, 0);
  }
  KickEngine();
  PostUpdateEx(269, nullptr, 0, nullptr, nullptr);
  return 0;
}

// The mask drops a caller's bit 0, which would turn the rewind into a forward wind.
int TransportFastRewind(int flags) { return TransportFastWind(flags & (kCommandState | kCommandEnabled)); }
int TransportFastForward(int flags) { return TransportFastWind((flags & (kCommandState | kCommandEnabled)) | 1); }

int TransportCommandUnavailable(int) { return 0; }

// Handed out by reference so that other code can install the handler. While it is null,
// TransportGotoPosition answers 0 and the command counts as disabled.
TransportHandler& GotoPositionHandler() {
  static TransportHandler handler = nullptr;
  return handler;
}

int TransportGotoPosition(int flags) { return GotoPositionHandler() ? GotoPositionHandler()(flags) : 0; }

namespace {

const TransportMenuItem kMenu[] = {
    {TransportRecord, 0x0200, 2, "Record|n*"},
    {TransportRecordToggle, 0, 3, "\xB7Record Toggle|SPACE"},
    {TransportPlay, 0x0200, 4, "Play|0"},
    {TransportPause, 0x0200, 5, "Pause|n,"},
    {TransportStopCommand, 0x0200, 10, "Stop|ENTER"},
    {TransportRewind, 0, 11, "Rewind|^LEFT"},
    {TransportForward, 0, 12, "Forward|^RIGHT"},
    {TransportFastRewind, 0, 13, "Fast Rewind|^aLEFT"},
    {TransportFastForward, 0, 14, "Fast Forward|^sRIGHT"},
    {GotoAndPlay, 0, 21, "\xB7Play from Beginning"},
    {TransportGotoPosition, 0, 15, "\xB7goto Position...|G"},
    {ToggleCycle, 0x0200, 17, "@coCycle"},
    {ToggleSolo, 0x0200, 474, "Solo|S"},
    {ToggleMetronome, 0x0200, 27, "MIDI/Monitor Metronome Click|K"},
    {SendResetControllers, 0, 29, "Send Reset Controllers|HELP"},
    {PanicCommand, 0, 479, "Send discrete Note Offs (Panic)|sHELP"},
};

}  // namespace

const TransportMenuItem* TransportMenu(int* count) {
  if (count) *count = static_cast<int>(sizeof kMenu / sizeof kMenu[0]);
  return kMenu;
}

// Calls the first matching handler with flags 0, without asking kCommandEnabled. The result tells
// whether the table holds the command; what the handler returns is dropped.
bool RunTransportCommand(int command) {
  for (const TransportMenuItem& item : kMenu)
    if (item.command == command) {
      item.handler(0);
      return true;
    }
  return false;
}
