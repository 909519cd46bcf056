#include "kestrom/audio/AudioRecording.h"

#include <algorithm>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Files.h"
#include "kestrom/song/SongBlock.h"

namespace {
PunchSetup gPunch;
constexpr int32_t kOpenEnd = 0x7F000000;
// The passes of a cycle recording: the file frame the running pass starts
// at, the engine frame of the next cycle wrap (counted from the play start,
// as the punch range), the cycle's length in samples and the passes placed.
CycleTakes gCycle;

uint8_t* RecordSong() { return EngineSong() ? EngineSong() : CurrentSong(); }
}  // namespace

// The song has come round to the cycle's start once it passed the left
// locator + 3840; at most 60 ticks are waited for it.
void WaitCycleWrap() {
  uint8_t* song = RecordSong();
  if (!song || !SongByte(song, EngineSongField::PlayFlag)) return;
  const int32_t left = SongWord(song, EngineSongField::LeftLocator);
  const int32_t right = SongWord(song, EngineSongField::RightLocator);
  const uint32_t since = TickCount();
  while (TickCount() - since < 60) {
    const int32_t p = SongWord(song, EngineSongField::Position);
    if (p >= left + 3840 && p < right) return;
    Sleep(1);
  }
}

const CycleTakes& CurrentCycleTakes() { return gCycle; }

void BeginCycleTakes(int32_t playFrom) {
  gCycle = CycleTakes{};
  uint8_t* song = CurrentSong();
  if (!song || !gPunch.valid || !gPunch.cycleRecording) return;
  const int32_t left = static_cast<int32_t>(Get32(song + EngineSongField::LeftLocator));
  const int32_t right = static_cast<int32_t>(Get32(song + EngineSongField::RightLocator));
  // A song that starts behind the cycle never wraps.
  if (right <= left || playFrom >= right) return;
  gCycle.on = true;
  gCycle.length = SamplesBetweenSong(left, right);
  gCycle.nextWrap = gPunch.start + SamplesBetweenSong(playFrom, right);
  gCycle.passStart = gPunch.offset;
  gCycle.left = left;
}

int32_t PunchCheck() {
  if (!RecordingFilesActive() || !gPunch.valid) return 0;
  const int32_t at = GetAudioPosition(Recording().firstDevice);
  if (static_cast<int64_t>(at) - gPunch.preroll >= gPunch.end) {
    StopAudioRecording(0);
    return 0;
  }
  // Each wrap ends a pass: it is placed while its file keeps recording,
  // and the next pass begins at the left locator.
  while (gCycle.on && gCycle.length > 0 && at >= gCycle.nextWrap && gCycle.nextWrap < gPunch.end) {
    const int32_t passEnd = gCycle.nextWrap - gPunch.start;
    WaitCycleWrap();
    if (passEnd > gCycle.passStart) {
      Recording().active = 255;
      BusyBegin();
      FinishRecording(false, 0, gCycle.passStart, passEnd - gCycle.passStart, true);
      BusyEnd();
      ++gCycle.passes;
    }
    Recording().active = 1;
    Recording().startPosition = gCycle.left;
    gCycle.passStart = passEnd;
    gCycle.nextWrap += gCycle.length;
  }
  return gPunch.end - at;
}

int32_t PrerollSamples(bool autopunch, int32_t rate) { return autopunch ? 10 * rate : rate / 100; }

const PunchSetup& CurrentPunch() { return gPunch; }

bool ArmedChannelsHavePaths() {
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    for (int i = 0; r && i < n; ++i) {
      FileSpec spec{};
      if (r[i].armed > 0 && !RecordPathSpec(&spec, k, i)) return false;
    }
  }
  return true;
}

PunchSetup ComputePunch(int32_t a, int32_t b, int32_t base) {
  PunchSetup p;
  uint8_t* song = CurrentSong();
  if (!song) return p;
  const bool cycle = song[EngineSongField::CycleActive] != 0;
  const bool autopunch = song[EngineSongField::CycleSkip] != 0;
  const int32_t rate = AudioSampleRate() > 0 ? AudioSampleRate() : 44100;
  p.cycleRecording = cycle && !autopunch;
  p.preroll = PrerollSamples(autopunch, rate);
  const int32_t right = static_cast<int32_t>(Get32(song + EngineSongField::RightLocator));
  int32_t e = autopunch ? static_cast<int32_t>(Get32(song + RecordField::DropOut)) : kOpenEnd;
  if (cycle && !p.cycleRecording && right > 0) e = std::min(e, right);
  if (autopunch && right > e) p.preroll = std::max(SamplesBetweenSong(e, right), rate / 100);
  const int32_t punchIn = autopunch ? static_cast<int32_t>(Get32(song + RecordField::DropIn)) : a;
  const int32_t f = std::max(punchIn, b);
  if (f >= e) return p;
  const int32_t h = base + (e >= kOpenEnd ? 0x7FFFFFFF - base : SamplesBetweenSong(a, e));
  int32_t c = base + SamplesBetweenSong(a, f);
  if (b >= f) {
    c = base;
    p.offset = SamplesBetweenSong(a, b);
  }
  if (c >= h) return p;
  p.start = c;
  p.end = h;
  p.startPosition = f;
  p.valid = true;
  return p;
}

int StartAudioRecording(int32_t playFrom, int32_t recordFrom) {
  if (!ArmedDeviceMask()) {
    AlertBox(1, "[1][No Audio Track is|enabled for recording.|][Ok]");
    return 0;
  }
  // An armed channel whose path no longer holds (a folder gone, a path
  // removed) records nothing: the record path window opens instead.
  if (!ArmedChannelsHavePaths()) {
    if (RecordPathWindowOpener()) RecordPathWindowOpener()();
    return 0;
  }
  StopAudioStreaming();
  StopAudioDevices();
  gPunch = ComputePunch(playFrom, std::max(recordFrom, playFrom), 0);
  if (!gPunch.valid) return 0;
  BusyBegin();
  const int entries = StartRecordingFiles(gPunch.start, gPunch.end);
  BusyEnd();
  if (entries <= 0) return 0;
  Recording().startPosition = gPunch.startPosition;
  PrepareRecordRegions(gPunch.startPosition);
  BeginCycleTakes(playFrom);
  return 1;
}

int StopAudioRecording(int) {
  if (!RecordingFilesActive()) return 0;
  const int32_t at = GetAudioPosition(Recording().firstDevice);
  // Counted from the record start: the pre-roll before it is in the file
  // but not in the take's region.
  // The last pass of a cycle recording runs from the last wrap.
  const int32_t from = gCycle.on ? gCycle.passStart : gPunch.offset;
  const int32_t recorded = std::max(0, std::min(at, gPunch.end) - gPunch.start - from);
  StopAudioStreaming();
  StopAudioDevices();
  BusyBegin();
  const int kept = FinishRecording(false, 0, from, recorded, false);
  BusyEnd();
  gPunch = PunchSetup{};
  gCycle = CycleTakes{};
  return kept;
}
