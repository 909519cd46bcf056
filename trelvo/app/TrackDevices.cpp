#include "trelvo/app/TrackDevices.h"

#include <cstdio>
#include <vector>

#include "trelvo/app/ResourceStrings.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr LONG kMaxMonoChannels = 8, kMaxStereoChannels = 4, kMaxPlayDevices = 4;

void ShowLimit() {
  char format[kResStringSize], text[kResStringSize];
  LoadResString(1123, format, sizeof format);
  std::snprintf(text, sizeof text, format, static_cast<int>(kMaxMonoChannels), static_cast<int>(kMaxStereoChannels));
  MessageBoxText(text, 0);
}

bool Armed(const SampleInfo* t) { return (t->si_TrackFlags & TF_ARMED) != 0; }
LONG Channels(const SampleInfo* t) { return t->si_RecInput == REC_INPUT_STEREO ? 2 : 1; }

// The other half of a mono pair (left and right on consecutive tracks).
SampleInfo* MonoPartner(SampleInfo* t) {
  if (!t || t->si_Channels == 2) return nullptr;
  if (t->si_Flags & SI_LEFT) return NextEntry(t);
  if (t->si_Flags & SI_RIGHT) return PrevEntry(t);
  return nullptr;
}

}  // namespace

std::string RecordButtonText(LONG device, LONG kind) {
  const LONG n = device + 1;
  char text[32];
  if (kind == REC_INPUT_STEREO && n >= 1 && n <= 9) {
    std::snprintf(text, sizeof text, " %s%ld%s", "R", static_cast<long>(n), "");
  } else {
    const char* letter = kind == REC_INPUT_LEFT ? "L" : kind == REC_INPUT_RIGHT ? "R" : kind == 8 ? "M" : "";
    std::snprintf(text, sizeof text, "%s %ld%s", n >= 10 ? "  " : "", static_cast<long>(n), letter);
  }
  return text;
}

std::string MuteButtonText(LONG device, bool ownOutput) {
  const LONG n = device + 1;
  char text[32];
  if (ownOutput)
    std::snprintf(text, sizeof text, " %s%ld", "B", static_cast<long>(n));
  else if (n >= 1 && n <= 9)
    std::snprintf(text, sizeof text, " %s%ld", "M", static_cast<long>(n));
  else
    std::snprintf(text, sizeof text, " %ld", static_cast<long>(n));
  return text;
}

void DisarmTrack(ProjektInfo*, SampleInfo* track) {
  if (track) track->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED);
}

bool CheckInputChannelLimit(ProjektInfo* project, SampleInfo* track, bool showMessage) {
  if (!project) return true;
  LONG count = 0;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    if (Armed(t)) count += Channels(t);
  if (count <= kMaxMonoChannels) return true;
  DisarmTrack(project, track);
  count = 0;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (!Armed(t)) continue;
    if (count + Channels(t) > kMaxMonoChannels)
      DisarmTrack(project, t);
    else
      count += Channels(t);
  }
  if (showMessage) ShowLimit();
  return false;
}

bool CheckOutputDeviceLimit(ProjektInfo* project) {
  if (!project) return true;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return true;
  const LONG firstDevice = GetTrackOutputDevice(first);
  std::vector<LONG> used;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    const LONG d = GetTrackOutputDevice(t);
    if (d < 0) continue;
    bool known = false;
    for (LONG u : used) known = known || u == d;
    if (!known) used.push_back(d);
  }
  // Devices count in their own order, each once.
  std::vector<LONG> sorted = used;
  for (size_t i = 0; i < sorted.size(); ++i)
    for (size_t j = i + 1; j < sorted.size(); ++j)
      if (sorted[j] < sorted[i]) std::swap(sorted[i], sorted[j]);
  if (static_cast<LONG>(sorted.size()) <= kMaxPlayDevices) return true;
  bool moved = false;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    const LONG d = GetTrackOutputDevice(t);
    for (size_t k = kMaxPlayDevices; k < sorted.size(); ++k)
      if (d == sorted[k]) {
        GetTrackRouting(t)->tr_Target = firstDevice;
        moved = true;
      }
  }
  if (moved) ShowLimit();
  return !moved;
}

LONG NextDeviceIndex(LONG current, LONG count) {
  if (count <= 0) return -1;
  return current < 0 || current + 1 >= count ? 0 : current + 1;
}

bool StepTrackDevice(ProjektInfo* project, SampleInfo* track, bool record) {
  if (!project || !track) return false;
  SampleInfo* partner = MonoPartner(track);
  if (record) {
    if (Armed(track) && IsRecordFlagSet()) return false;
    const LONG count = GetWaveInDeviceCount();
    if (count <= 0) return false;
    const LONG next = NextDeviceIndex(track->si_RecDevice, count);
    track->si_RecDevice = next;
    if (partner) partner->si_RecDevice = next;
    if (Armed(track)) CheckInputChannelLimit(project, track, true);
    return true;
  }
  const LONG count = GetWaveOutDeviceCount();
  if (count <= 0) return false;
  const LONG next = NextDeviceIndex(GetTrackOutputDevice(track), count);
  GetTrackRouting(track)->tr_Target = next;
  if (partner) GetTrackRouting(partner)->tr_Target = next;
  return true;
}
