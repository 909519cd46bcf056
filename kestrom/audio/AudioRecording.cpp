#include "kestrom/audio/AudioRecording.h"

#include <algorithm>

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
}  // namespace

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
  return 1;
}

int StopAudioRecording(int) {
  if (!RecordingFilesActive()) return 0;
  const int32_t at = GetAudioPosition(Recording().firstDevice);
  // Counted from the record start: the pre-roll before it is in the file
  // but not in the take's region.
  const int32_t recorded = std::max(0, std::min(at, gPunch.end) - gPunch.start - gPunch.offset);
  StopAudioStreaming();
  StopAudioDevices();
  BusyBegin();
  const int kept = FinishRecording(false, 0, gPunch.offset, recorded, false);
  BusyEnd();
  gPunch = PunchSetup{};
  return kept;
}
