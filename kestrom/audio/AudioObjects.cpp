/*
 * Resolves environment objects to audio configuration records and from there to record channels,
 * which it arms, disarms and meters. Most queries run through GetAudioObjectOfEnv, which takes the
 * device and slot bytes of the environment object and looks the record up afresh on each call.
 * RecordChannelOfEnv is the shared step behind arm state, toggling and metering: it turns an
 * object into a device, a channel and an optional partner. Arming hands the channels their
 * object's input settings first, then arms them, then reads the state back to decide whether the
 * track becomes the record track.
 */
#include "kestrom/audio/AudioObjects.h"

#include <algorithm>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/EngineLink.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Gives null for number 0, for the song's null object and for other object types. The lookups fed
// from here accept null, so a track without an audio object ends as -1 or false.
uint8_t* EnvOf(int32_t number) {
  uint8_t* song = CurrentSong();
  if (!song || number <= 0) return nullptr;
  uint8_t* env = GetEnvObject(number);
  return env && env != NullObject(song) && env[EnvField::Type] == kAudioEnvType ? env : nullptr;
}

// The mask drops bit 15 and the two low bits, because object numbers go in steps of 4: a stored
// 0x8013 gives 0x0010. A missing entry gives 0, which EnvOf refuses.
int32_t TrackObjectNumber(int32_t folder, int track) {
  const uint8_t* entry = GetTrackEntry(folder, track);
  return entry ? GetU16(entry + 6) & 0x7FFC : 0;
}

}  // namespace

uint8_t* GetAudioObjectOfEnv(const uint8_t* env) {
  if (!env || env[EnvField::Type] != kAudioEnvType || env[AudioEnvField::Device] >= kAudioKinds) return nullptr;
  uint8_t* block = GetAudioConfig(env[AudioEnvField::Device]);
  const int slot = env[AudioEnvField::Slot];
  if (!block || slot < 1) return nullptr;
  return GetAudioObjBySlot(block, slot - 1);
}

int AudioChannelKindOfEnv(const uint8_t* env) {
  const uint8_t* o = GetAudioObjectOfEnv(env);
  return o ? static_cast<int16_t>(Get16(o + ConfigField::Type)) : -1;
}

namespace {

// The type and index of the object an environment object shows; false
// when it shows none.
bool ShownObject(const uint8_t* env, int* type, int* index) {
  const uint8_t* o = GetAudioObjectOfEnv(env);
  if (!o) return false;
  *type = static_cast<int16_t>(Get16(o + ConfigField::Type));
  *index = static_cast<int16_t>(Get16(o + ConfigField::Index));
  return true;
}

// Needs only the device byte, so callers run it before looking for the object: `splits` is filled
// in even when they then return -1.
void TellSplits(const uint8_t* env, bool* splits) {
  if (!splits) return;
  const uint8_t* block = env && env[AudioEnvField::Device] < kAudioKinds ? GetAudioConfig(env[AudioEnvField::Device]) : nullptr;
  *splits = block && (GetU32(block + ConfigField::Capabilities) & kCapSplitsStereo);
}

// 1 or 2 for the mono or stereo form of an object class, else 0.
int WidthOf(const uint8_t* env, int mono, int stereo) {
  int type = -1, index = -1;
  if (!ShownObject(env, &type, &index)) return 0;
  return type == mono ? 1 : type == stereo ? 2 : 0;
}

}  // namespace

int AudioTrackChannelOfEnv(const uint8_t* env, bool* splits) {
  TellSplits(env, splits);
  int type = -1, index = -1;
  if (!ShownObject(env, &type, &index)) return -1;
  const int slot = env[AudioEnvField::Slot] - 1;
  // ShownObject succeeded only by finding this configuration, so the pointer is not tested again.
  const uint8_t* block = GetAudioConfig(env[AudioEnvField::Device]);
  // Capacities are 16-bit words indexed by the low four bits of the object type, hence the factor
  // 2.
  const int monoTracks = static_cast<int16_t>(Get16(block + ConfigField::ClassCapacities + 2 * (kMonoTrack & 15)));
  if (type == kMonoTrack && slot < monoTracks) return slot;
  // A stereo track covers two channels: index 3 gives channel 6, with 7 as its partner in
  // RecordChannelOfEnv.
  if (type == kStereoTrack) return 2 * index;
  return -1;
}

int BusWidthOfEnv(const uint8_t* env) { return WidthOf(env, kMonoBus, kStereoBus); }
int OutputWidthOfEnv(const uint8_t* env) { return WidthOf(env, kMonoOutput, kStereoOutput); }

int InstrumentIndexOfEnv(const uint8_t* env, bool* splits) {
  TellSplits(env, splits);
  int type = -1, index = -1;
  return ShownObject(env, &type, &index) && type == kMonoInstrument ? index : -1;
}

bool IsAudioInstrumentObj(const uint8_t* env) { return InstrumentIndexOfEnv(env) >= 0; }

bool IsOddMonoTrackEnv(int32_t number) {
  int type = -1, index = -1;
  return ShownObject(EnvOf(number), &type, &index) && type == kMonoTrack && (index & 1);
}

int ForEachAudioObject(int (*callback)(int32_t object, intptr_t user), intptr_t user) {
  uint8_t* song = CurrentSong();
  if (!song || !callback) return 0;
  int sum = 0;
  // The table holds 4 bytes per object number, so a size of 12 visits 0, 4 and 8.
  for (int32_t n = 0; n + 4 <= TableSize(kEnvTable); n += 4) {
    uint8_t* env = GetEnvObject(n);
    if (env && env != NullObject(song) && env[EnvField::Type] == kAudioEnvType) sum += callback(n, user);
  }
  return sum;
}

bool PointEnvAtAudioObject(uint8_t* env, int device, int type, int index) {
  uint8_t* block = device >= 0 && device < kAudioKinds ? GetAudioConfig(device) : nullptr;
  uint8_t* o = block ? GetAudioObjByType(block, type, index) : nullptr;
  // Both bytes are written only once the target is found; on failure the object keeps pointing
  // where it did.
  if (!env || !o) return false;
  env[AudioEnvField::Device] = static_cast<uint8_t>(device);
  // Stored one up because 0 means no slot: global index 11 is stored as 12, and
  // GetAudioObjectOfEnv takes the 1 off again.
  env[AudioEnvField::Slot] = static_cast<uint8_t>(AudioObjGlobalIndex(block, o) + 1);
  return true;
}

// Use the outputs only when this returns true: on false some may already be written, such as
// `device` for an object that shows a bus.
bool RecordChannelOfEnv(const uint8_t* env, int* device, int* channel, int* partner) {
  if (!env || env[EnvField::Type] != kAudioEnvType) return false;
  *partner = -1;
  if (const uint8_t* o = GetAudioObjectOfEnv(env)) {
    const int type = static_cast<int16_t>(Get16(o + ConfigField::Type));
    const int index = static_cast<int16_t>(Get16(o + ConfigField::Index));
    *device = env[AudioEnvField::Device];
    if (type == kMonoTrack) {
      *channel = index;
      // The left half of a split stereo track arms its right half too.
      if (o[ObjField::InputMode] == 2 && (GetU32(o + ObjField::Capabilities) & 0x80)) *partner = index + 1;
      return true;
    }
    if (type == kStereoTrack) {
      *channel = 2 * index;
      *partner = 2 * index + 1;
      return true;
    }
    // An object showing some other kind stops here and must not fall through to the channel field
    // below.
    return false;
  }
  // Instruments, busses and outputs (a kind in the low nibble) record nothing.
  if (env[EnvBody::TypeByte58] & 0x0F) return false;
  *device = FirstActiveKind();
  *channel = env[AudioEnvField::Channel];
  return *device >= 0;
}

// Only the main channel decides; the partner is not consulted. A channel without a record counts
// as disarmed (0), not as -1.
int AudioObjectArmState(int32_t object) {
  int device = -1, channel = -1, partner = -1;
  if (!RecordChannelOfEnv(EnvOf(object), &device, &channel, &partner)) return -1;
  const ChannelRec* r = GetDeviceChannelRec(device, channel);
  return r && r->armed > 0 ? 1 : 0;
}

int AudioTrackArmState(int32_t folder, int track) { return AudioObjectArmState(TrackObjectNumber(folder, track)); }

namespace {

// The channels about to record take their objects' input and input mode
// (the engine track's input channel and stereo form); a mode change
// suspended the streaming, which resumes once the channels have them.
void GiveChannelsTheirObjects(const uint8_t* env, int device, int channel, int partner) {
  const uint8_t* o = GetAudioObjectOfEnv(env);
  uint8_t* block = GetAudioConfig(device);
  if (!o || !block) return;
  const int type = static_cast<int16_t>(Get16(o + ConfigField::Type));
  for (int ch : {channel, partner}) {
    ChannelRec* r = ch >= 0 ? GetDeviceChannelRec(device, ch) : nullptr;
    if (!r || !r->objectCallback) continue;
    // Split halves are separate mono objects, so channels 4 and 5 get mono tracks 4 and 5; both
    // channels of a true stereo track get the same object.
    const uint8_t* mine = type == kMonoTrack ? GetAudioObjByType(block, kMonoTrack, ch) : o;
    if (mine) r->objectCallback(r, mine);
  }
  // Runs after the loop so that streaming resumes once for both channels. The low 31 bits are
  // passed on (0x80000003 gives 3), and zeroing the word keeps the next arming from resuming
  // again.
  if (uint32_t& restart = ChannelRestartState()) {
    RestoreAudioStreaming(restart & 0x7FFFFFFFu);
    restart = 0;
  }
}

}  // namespace

int ToggleAudioObjectArm(int32_t object, int32_t folder, int track) {
  int device = -1, channel = -1, partner = -1;
  if (!RecordChannelOfEnv(EnvOf(object), &device, &channel, &partner)) return -1;
  const bool arm = AudioObjectArmState(object) != 1;
  if (arm) GiveChannelsTheirObjects(EnvOf(object), device, channel, partner);
  ArmRecordChannels(device, channel, partner, arm, false);
  // Read back rather than taken from `arm`: if the channel did not arm, the record track stays as
  // it is.
  const int now = AudioObjectArmState(object);
  if (now == 1 && track > 0) RecordIntoTrack(track, folder);
  // The track rows and the mixer strips show the new state.
  PostUpdateEx(1045, nullptr, folder, reinterpret_cast<const void*>(static_cast<intptr_t>(track)), nullptr);
  return now;
}

bool ToggleAudioTrackArm(int32_t folder, int track) {
  // Disarming returns 0 and counts as success; only -1 gives false.
  return ToggleAudioObjectArm(TrackObjectNumber(folder, track), folder, track) >= 0;
}

int32_t AudioObjectMeter(int32_t object) {
  int device = -1, channel = -1, partner = -1;
  if (!RecordChannelOfEnv(EnvOf(object), &device, &channel, &partner)) return 0;
  // Asked for: the next poll brings the meters up to date.
  AudioMeterRequest() = true;
  AudioDevice* d = GetAudioDevice(device);
  EngineLink& l = AudioEngineLink();
  // The request above is made before this test, so a device not metered yet gives 0 now and can
  // deliver a level on a later call.
  if (!d || !d->driver || !l.GetMeterLevel || !(MeteredDeviceMask() & d->bit)) return 0;
  int32_t level = 0;
  for (int c : {channel, partner}) {
    if (c < 0) continue;
    const ChannelRec* r = GetDeviceChannelRec(device, c);
    for (int side = 0; side < 2; ++side) {
      int32_t v;
      // With input 2, a stereo input mode reads inputs 2 and 3 for the two sides; otherwise both
      // passes read input 2. Channels that are not recording, or have no input, are metered by
      // channel and side instead.
      if (r && r->recording && r->input >= 0) {
        // A recording (armed) track shows what comes in at its input.
        const int input = r->input + (r->inputMode == 1 && (r->flags & 0x80) ? side : 0);
        v = l.GetMeterLevel(d->driver, 1, input, 0);
      } else {
        v = l.GetMeterLevel(d->driver, 0, c, side);
      }
      // Clearing the low 19 bits turns levels below 0x80000 into 0 and coarsens the rest:
      // 0x12345678 becomes 0x12300000. A negative value loses against the starting 0.
      level = std::max(level, static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFF80000u));
    }
  }
  return level;
}
