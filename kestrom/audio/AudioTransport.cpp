#include "kestrom/audio/AudioTransport.h"

#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/platform/Files.h"

namespace {
int32_t gCachedPosition = -1;
int gStopCountdown = 0;
}  // namespace

int32_t CachedAudioPosition() { return gCachedPosition; }

int StartAudioAtPosition(int32_t position, int mode) {
  if (ActiveDeviceCount() == 0) return 1;
  StopAudioStreaming();
  if (mode == 0) {
    StopAudioDevices();
    FollowExternalRate(false);
    // Stopped devices must be started again at the next play, whatever
    // the position.
    gCachedPosition = -1;
    return 1;
  }
  // Devices stopped meanwhile (closed, suspended) start again at any position.
  if (position != gCachedPosition || RunningDeviceMask() == 0) {
    StopAudioDevices();
    if (AudioPlayListMarked()) BuildAudioPlayList();
    SetAudioPositionBase(0);
    StartAudioDevices(true);
    gCachedPosition = position;
  }
  if (mode == -1) {
    PrefillAudioDevices(0);
  } else if (mode > 0) {
    StartAudioStreaming();
  }
  return 1;
}

void StopAudioLater(int steps) { gStopCountdown = steps; }

int32_t AudioPeriodicStep(int) {
  if (gStopCountdown > 0 && --gStopCountdown == 0) StopAudioStreaming();
  PollAudioDevices(TickCount());
  return 0;
}
