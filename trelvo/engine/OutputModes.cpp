/*
 * Keeps one routing record per track in a map keyed by the track's address and answers from it,
 * from the tracks' kind bits and from the project's output count which play units and devices are
 * involved. SelectAudioOutMode sets the global unit mode that the unit and device queries read
 * later, so it has to run before them. Changes to the track list pass through
 * UpdateTrackRoutingIndices, and changes of the output device through SetWaveOutDevice, which
 * applies them to each virtual project in the global list. Both rewrite the same target field,
 * which holds a track number or a device depending on ROUTE_TO_SUBMIX.
 */
#include "trelvo/engine/OutputModes.h"

#include <map>
#include <mutex>

#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

LONG g_AuxDevice1 = 0;
LONG g_AuxDevice2 = 0;

namespace {

constexpr UINT kRoutingConflict = 21445;
constexpr UINT kContinueButton = 21247;
constexpr UINT kCancelButton = 21368;

LONG gAudioOutMode = 0;

std::mutex gRoutingMutex;
// To be called with gRoutingMutex held. The map is allocated once and not destroyed, so it stays
// usable while other static objects are torn down at exit.
std::map<const SampleInfo*, TrackRouting>& Routings() {
  static auto* routings = new std::map<const SampleInfo*, TrackRouting>();
  return *routings;
}

LONG LastLogicalDevice() {
  LONG n = GetWaveOutDeviceCount();
  return n > 0 ? n - 1 : 0;
}

// Limits from above only: negative values such as kTrackInactive pass through unchanged. With no
// device at all the limit is 0.
LONG ClampDevice(LONG d) {
  LONG last = LastLogicalDevice();
  return d > last ? last : d;
}

// The send table of a track: the count, then the entries.
LONG SendCount(SampleInfo* t) {
  return t->si_Effects.te_Sends ? *static_cast<LONG*>(t->si_Effects.te_Sends) : 0;
}
// The entries follow the count directly, so this is valid only when SendCount gave more than 0; a
// null te_Sends would yield a bad pointer here.
SendEntry* Sends(SampleInfo* t) {
  return reinterpret_cast<SendEntry*>(static_cast<BYTE*>(t->si_Effects.te_Sends) + sizeof(LONG));
}

// What a target becomes after a change of tracks; -1 when it is removed.
// `own` is the index of the track that holds the target.
LONG NewTarget(LONG target, LONG own, LONG first, LONG last, DWORD mode) {
  const LONG span = last - first + 1;
  // The new tracks occupy first to last. Inserting 2 to 3 (span 2) turns target 2 into 4 and
  // leaves 1 alone.
  if (mode & ROUTING_INSERTED) return target >= first ? target + span : target;
  if (mode & (ROUTING_DELETED | ROUTING_DELETED_SUBMIX | ROUTING_DELETED_SENDS)) {
    if (target >= first && target <= last) return -1;
    // Only ROUTING_DELETED closes the gap: deleting 2 to 3 turns target 5 into 3. With just the
    // submix or sends bit the numbers behind the range stay.
    if ((mode & ROUTING_DELETED) && target > last) return target - span;
    return target;
  }
  // Here first is the old index and last the new one, so first may be the larger. Moving 1 to 4
  // turns target 1 into 4 and 3 into 2; moving 4 to 1 turns 4 into 1 and 2 into 3.
  if (mode & ROUTING_MOVED) {
    LONG t = target;
    if (target == first)
      t = last;
    else if (first < last && target > first && target <= last)
      t = target - 1;
    else if (first > last && target >= last && target < first)
      t = target + 1;
    // Targets must come later in the list than the track itself.
    return t > own ? t : -1;
  }
  return target;
}

}  // namespace

TrackRouting* GetTrackRouting(SampleInfo* track) {
  if (!track) return nullptr;
  std::lock_guard<std::mutex> lock(gRoutingMutex);
  auto it = Routings().find(track);
  // A track seen for the first time starts on the current play device, without a receive buffer
  // and with a sender bound so high that it excludes no track index.
  if (it == Routings().end()) it = Routings().emplace(track, TrackRouting{g_Settings.PlayDevice, nullptr, 0, 0x7FFFFFFF, 0, 0}).first;
  // The pointer is used after the lock is released. That works because map nodes keep their
  // address when other entries come or go; it ends with ForgetTrackRouting for this track. The
  // lock covers the map, not the fields of the record.
  return &it->second;
}

void ForgetTrackRouting(const SampleInfo* track) {
  if (!track) return;
  std::lock_guard<std::mutex> lock(gRoutingMutex);
  auto it = Routings().find(track);
  if (it == Routings().end()) return;
  // The record owns its buffer by plain pointer, so erasing the entry alone would leak it.
  if (it->second.tr_ReceiveBuffer) MyGlobalFree(it->second.tr_ReceiveBuffer, it->second.tr_ReceiveBytes, kUnitBufferClass);
  Routings().erase(it);
}

// Acquire here pairs with release in the setter: a thread that sees a new mode also sees what was
// written before it was set.
LONG GetAudioOutMode() { return __atomic_load_n(&gAudioOutMode, __ATOMIC_ACQUIRE); }
void SetAudioOutMode(LONG mode) { __atomic_store_n(&gAudioOutMode, mode, __ATOMIC_RELEASE); }

LONG GetCurrentWaveOutDevice() { return g_Settings.PlayDevice; }

void SelectAudioOutMode(ProjektInfo* project) {
  if (!project) return;
  if (project->pi_Type != PROJECT_VIP) {
    SetAudioOutMode(0);
    return;
  }
  // An output count of 0 also selects mode 1, not just several outputs.
  if (GetProjectOutputCount(project) != 1) {
    SetAudioOutMode(1);
    return;
  }
  const bool master = project->pi_MixerChannelCount > 0;
  const DWORD flags = project->pi_Master.mc_Flags;
  // The whole "or" is the condition. A single output gives 2 without mixer channels or with the
  // master mirrored on an auxiliary device, otherwise 0.
  SetAudioOutMode(!master || (flags & (MASTER_ON_AUX1 | MASTER_ON_AUX2)) ? 2 : 0);
}

AudioOutUnit* GetActiveAudioOutUnit(ProjektInfo* project) {
  if (!project) return nullptr;
  // In mode 0 unit 0 is returned whatever its state; the other modes want an open sync unit that
  // belongs to the project, and may find none.
  if (GetAudioOutMode() == 0) return &g_AudioOutUnits[0];
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i) {
    AudioOutUnit* u = &g_AudioOutUnits[i];
    if (u->pu_State != UNIT_CLOSED && u->pu_SyncUnit && UnitBelongsToProject(project, i)) return u;
  }
  return nullptr;
}

bool DeviceTakesPart(ProjektInfo* project, LONG device) {
  if (!project) return true;
  // With several outputs the tracks' targets alone decide; the mode and the master's auxiliary
  // flags are not consulted.
  if (project->pi_Type == PROJECT_VIP && GetProjectOutputCount(project) > 1) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      if (GetTrackOutputDevice(t) == device) return true;
    return false;
  }
  const LONG mode = GetAudioOutMode();
  if ((mode == 0 || mode == 1) && device == 0) return true;
  if (mode == 2 && device == GetCurrentWaveOutDevice()) return true;
  const DWORD flags = project->pi_Master.mc_Flags;
  if (device == g_AuxDevice1 && (flags & MASTER_ON_AUX1)) return true;
  if (device == g_AuxDevice2 && (flags & MASTER_ON_AUX2)) return true;
  return false;
}

AudioOutUnit* FindUnitForDevice(LONG logicalDevice) {
  if (!IsPlaying()) return nullptr;
  // Units store the mapped device id, not the logical index, so the index must be mapped before
  // comparing.
  const LONG id = MapWaveOutDevice(logicalDevice);
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i) {
    AudioOutUnit* u = &g_AudioOutUnits[i];
    if (u->pu_State != UNIT_CLOSED && u->pu_Handle && u->pu_Device == id) return u;
  }
  return nullptr;
}

bool HasUnitForDevice(LONG logicalDevice) { return FindUnitForDevice(logicalDevice) != nullptr; }

LONG GetTrackOutputDevice(SampleInfo* track) {
  if (!track) return -1;
  // For a track feeding a submix, tr_Target is a track number and must not be taken for a device.
  if (track->si_TrackKind & ROUTE_TO_SUBMIX) return -1;
  return GetTrackRouting(track)->tr_Target;
}

AudioOutUnit* GetTrackUnit(SampleInfo* track) {
  LONG device = GetTrackOutputDevice(track);
  // The logical index picks the unit directly; the range check also turns submix-routed (-1) and
  // inactive (-2) tracks into null.
  return device >= 0 && device < kPlayUnitCount ? &g_AudioOutUnits[device] : nullptr;
}

bool TrackPlaysOnUnit(ProjektInfo* project, SampleInfo* track, AudioOutUnit* unit) {
  if (!project || !unit) return false;
  // With a single output the track's target is not looked at.
  if (GetProjectOutputCount(project) == 1) return true;
  LONG device = GetTrackOutputDevice(track);
  return device >= 0 && MapWaveOutDevice(device) == unit->pu_Device;
}

LONG GetTrackOutputNumber(ProjektInfo* project, SampleInfo* track) {
  if (!project || !track || !(track->si_TrackKind & ROUTE_TO_SUBMIX)) return 0;
  // Counted from 1 so that 0 can mean "no submix": target 3 gives 4.
  return GetTrackRouting(track)->tr_Target + 1;
}

bool IsBusTrack(SampleInfo* track) { return track && (track->si_TrackKind & (ROUTE_IS_SUBMIX | ROUTE_IS_AUX)); }

// The track at `index` itself is not counted; -1 counts the whole list.
LONG CountSubmixTracksAfter(ProjektInfo* project, LONG index) {
  if (!project) return 0;
  LONG n = 0, i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i)
    if (i > index && (t->si_TrackKind & ROUTE_IS_SUBMIX)) ++n;
  return n;
}

LONG CountTracksWithFlags(ProjektInfo* project, DWORD bits) {
  if (!project) return 0;
  LONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    if (t->si_TrackFlags & bits) ++n;
  return n;
}

namespace {
// One more than the number of other tracks of the kind, wherever they stand in the list: with two
// others the result is 3. The track itself is left out, so its own bit may be set already.
LONG NextNumber(ProjektInfo* project, SampleInfo* track, DWORD kind) {
  LONG n = 1;
  if (!project) return n;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    if (t != track && (t->si_TrackKind & kind)) ++n;
  return n;
}
}  // namespace

LONG NextAuxNumber(ProjektInfo* project, SampleInfo* track) { return NextNumber(project, track, ROUTE_IS_AUX); }
LONG NextSubmixNumber(ProjektInfo* project, SampleInfo* track) { return NextNumber(project, track, ROUTE_IS_SUBMIX); }

// A null track means all tracks of the project. Pointer and size are cleared after freeing, so
// that a later ForgetTrackRouting does not free the buffer again.
void FreeTrackReceiveBuffers(ProjektInfo* project, SampleInfo* track) {
  if (!project) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (track && t != track) continue;
    TrackRouting* r = GetTrackRouting(t);
    if (r->tr_ReceiveBuffer) MyGlobalFree(r->tr_ReceiveBuffer, r->tr_ReceiveBytes, kUnitBufferClass);
    r->tr_ReceiveBuffer = nullptr;
    r->tr_ReceiveBytes = 0;
  }
}

// Returns 1 to go on, 0 when the user cancels. With ROUTING_CHECK_ONLY nothing is changed: the
// first target that would be lost raises the question, and its answer ends the walk.
int UpdateTrackRoutingIndices(ProjektInfo* project, LONG first, LONG last, DWORD mode) {
  if (!project) return 1;
  const bool checkOnly = (mode & ROUTING_CHECK_ONLY) != 0;
  // Submix targets are left out only when ROUTING_DELETED_SENDS stands without the other two
  // delete bits; the next line does the same for sends with ROUTING_DELETED_SUBMIX.
  const bool submixToo = !(mode & ROUTING_DELETED_SENDS) || (mode & (ROUTING_DELETED | ROUTING_DELETED_SUBMIX));
  const bool sendsToo = !(mode & ROUTING_DELETED_SUBMIX) || (mode & (ROUTING_DELETED | ROUTING_DELETED_SENDS));
  LONG own = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++own) {
    TrackRouting* r = GetTrackRouting(t);
    if (submixToo && (t->si_TrackKind & ROUTE_TO_SUBMIX)) {
      LONG target = NewTarget(r->tr_Target, own, first, last, mode);
      if (checkOnly) {
        if (target < 0) return TwoReqId(kRoutingConflict, kContinueButton, kCancelButton, nullptr) ? 1 : 0;
      } else if (target < 0) {
        // Bit and target change together: once the bit is gone, tr_Target is read as a device, and
        // the old track number would select an arbitrary one.
        t->si_TrackKind &= ~static_cast<DWORD>(ROUTE_TO_SUBMIX);
        r->tr_Target = GetCurrentWaveOutDevice();
      } else {
        r->tr_Target = target;
      }
    }
    if (!sendsToo) continue;
    LONG count = SendCount(t);
    SendEntry* sends = count > 0 ? Sends(t) : nullptr;
    for (LONG s = 0; s < count; ++s) {
      // Free entries are skipped, since a move would return -1 for them and raise the question for
      // nothing.
      if (sends[s].se_Target < 0) continue;
      LONG target = NewTarget(sends[s].se_Target, own, first, last, mode);
      if (checkOnly) {
        if (target < 0) return TwoReqId(kRoutingConflict, kContinueButton, kCancelButton, nullptr) ? 1 : 0;
      } else if (target < 0) {
        // The entry is emptied in place; the table's count and the order of the other sends stay.
        sends[s].se_Target = -1;
        sends[s].se_Flags = 0;
        sends[s].se_Level = 0.0f;
      } else {
        sends[s].se_Target = target;
      }
    }
  }
  return 1;
}

void ApplyWaveOutDevice(ProjektInfo* project, LONG newDevice, LONG oldDevice, LONG outputIndex) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  ProjectPlayWords* w = GetProjectPlayWords(project);
  if (oldDevice < 0) oldDevice = GetCurrentWaveOutDevice();
  newDevice = ClampDevice(newDevice);
  const LONG last = LastLogicalDevice();
  const LONG outputs = w->pw_OutputCount < kMaxProjectOutputs ? w->pw_OutputCount : kMaxProjectOutputs;
  if (outputIndex >= 0) {
    if (outputIndex < outputs) {
      // The slot's former device replaces `oldDevice`, so that the tracks that played on this
      // output follow it below.
      oldDevice = w->pw_Outputs[outputIndex];
      w->pw_Outputs[outputIndex] = newDevice;
    }
  } else {
    for (LONG i = 0; i < outputs; ++i)
      if (w->pw_Outputs[i] == oldDevice) w->pw_Outputs[i] = newDevice;
  }
  // Only two values can become double here: newDevice by replacement and `last` by clamping. The
  // first slot keeps the device, later ones become kDuplicateOutput: outputs 0, 2, 1 with 2
  // changed to 0 end as 0, duplicate, 1.
  bool onLast = false, onNew = false;
  for (LONG i = 0; i < outputs; ++i) {
    LONG& d = w->pw_Outputs[i];
    if (d == kDuplicateOutput) continue;
    if (d > last) d = last;
    if (d == newDevice) {
      if (onNew) d = kDuplicateOutput;
      onNew = true;
    } else if (d == last) {
      if (onLast) d = kDuplicateOutput;
      onLast = true;
    }
  }
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    // These targets are track numbers; replacing or clamping them as devices would reroute the
    // track.
    if (t->si_TrackKind & ROUTE_TO_SUBMIX) continue;
    TrackRouting* r = GetTrackRouting(t);
    if (r->tr_Target == oldDevice) r->tr_Target = newDevice;
    r->tr_Target = ClampDevice(r->tr_Target);
  }
}

void SetWaveOutDevice(LONG device, ProjektInfo* project, LONG outputIndex) {
  // Read before the setting is overwritten, because the projects below are searched for the old
  // device.
  const LONG old = GetCurrentWaveOutDevice();
  if (device >= 0) g_Settings.PlayDevice = device;
  if (!g_GlobalInfo) return;
  // A negative `device` reapplies the current one, which still clamps outputs and tracks to the
  // devices present. `outputIndex` counts only for `project`; elsewhere -1 replaces each output
  // that used the old device.
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); p; p = NextEntry(p))
    ApplyWaveOutDevice(p, device >= 0 ? device : old, old, p == project ? outputIndex : -1);
}

void SetProjectSampleRate(ProjektInfo* project, LONG rate) {
  if (!project || rate <= 0) return;
  project->pi_Rate = rate;
  // Each track carries its own copy of the rate, which has to follow the project's.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) t->si_Rate = rate;
  if (project->pi_Type == PROJECT_WAVE) project->pi_Changes = 0;
}

// Without a project the result is 1 rather than 0, so it can still serve as a divisor.
LONG GetProjectSampleRate(ProjektInfo* project) { return project ? project->pi_Rate : 1; }
