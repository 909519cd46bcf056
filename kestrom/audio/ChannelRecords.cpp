/*
 * Turns parameter and audio object changes into engine calls, using one record per engine channel
 * to remember what was sent. CreateEngineTracks allocates a device's records, creates its engine
 * tracks and then sets up the other kinds, so it has to run before a change can reach the engine.
 * Later changes arrive through each record's two callbacks. A channel level, pan or route that is
 * sent is stored only when the call returned 0, so a refused one still counts as a change next
 * time, and 255 marks a level as unknown.
 */
#include "kestrom/audio/ChannelRecords.h"

#include <algorithm>
#include <map>
#include <vector>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioEngineRegions.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kChannelKinds[5] = {0, 1, 3, 4, 5};

struct DeviceRecords {
  std::vector<ChannelRec> byKind[6];
};
// The vectors own the records, while the device heads and the next links point into them, as do
// the pointers given to the engine. Resizing a vector outside AllocChannelRecords would leave
// these dangling.
DeviceRecords gRecords[kDeviceKinds];
uint32_t gRestart = 0;

EngineLink& L() { return AudioEngineLink(); }
template <class F, class... A>
int32_t Call(F f, A... a) {
  // A missing engine entry counts as 0, which the setters read as success and the queries as no.
  return f ? f(a...) : 0;
}
int32_t Info(AudioEngine* e, int code) { return Call(L().GetInfo, e, code); }
int32_t Err(ChannelRec* r, int32_t code) {
  if (code) ShowDriverErrorAlert(r->deviceKind, code);
  return code;
}

void NoParam(ChannelRec*, int, int) {}
void NoObject(ChannelRec*, const uint8_t*) {}

// The new level and pan after one parameter and their left and right
// levels; false when neither changed. Commit() keeps them once the engine
// took them.
struct LevelPan {
  uint8_t level, pan;
  int left, right;
  void Commit(ChannelRec* r) const {
    r->level = level;
    r->pan = pan;
  }
};
bool TakeLevelPan(const ChannelRec* r, int code, int value, LevelPan* out) {
  uint8_t level = r->level, pan = r->pan;
  if (code == kParamLevel) level = static_cast<uint8_t>(value);
  else if (code == kParamPan) pan = static_cast<uint8_t>(value);
  else return false;
  if (level == r->level && pan == r->pan) return false;
  out->level = level;
  out->pan = pan;
  // An unknown level (255) counts as silence and an unknown pan as the centre, so one parameter
  // can be sent before the other is known.
  LevelPanLaw(level == 255 ? 0 : level, pan == 255 ? 64 : pan, &out->left, &out->right);
  return true;
}

void ResendSendLevels(ChannelRec* r) {
  // Sends follow the channel level only under this capability. Nodes still at 255 have no level to
  // send again.
  if (!(r->device->capabilityFlags & kCapSendLevel)) return;
  for (SendNode* n = r->sendNodes; n; n = n->next)
    if (n->level != 255) {
      const uint8_t given = n->level;
      n->level = 255;
      SendNodeLevel(n, given);
    }
}

ChannelRec* InputRec(ChannelRec* r, int input) {
  int n = 0;
  ChannelRec* inputs = DeviceChannelRecs(r->deviceKind, 1, &n);
  return input >= 0 && input < n ? &inputs[input] : nullptr;
}

void TrackParam(ChannelRec* r, int code, int value) {
  // The track's own level is not updated here: StartTrackRecording and StopTrackRecording set it
  // to 255, so the first level after the recording goes to the track again.
  if (r->recording && IsNativeDeviceKind(r->deviceKind)) {
    // While recording the input being recorded takes the level and pan.
    if (ChannelRec* in = InputRec(r, r->input)) in->paramCallback(in, code, value);
    if (r->inputMode == 1 && (r->flags & 0x80))
      if (ChannelRec* in = InputRec(r, r->input + 1)) in->paramCallback(in, code, value);
    return;
  }
  if (code == kParamLevel && value != r->level) {
    // A value with bit 7 set is sent as 0 but stored as given, so the same value arriving again is
    // seen as unchanged.
    if (Call(L().TrackSetVolume, r->engineTrack, (value & 0x80) ? 0 : value) == 0) r->level = static_cast<uint8_t>(value);
    // Comes after the store, because SendNodeLevel scales with r->level.
    ResendSendLevels(r);
  } else if (code == kParamPan && value != r->pan) {
    if (Call(L().TrackSetPan, r->engineTrack, value) == 0) r->pan = static_cast<uint8_t>(value);
  }
}

void InputParam(ChannelRec* r, int code, int value) {
  LevelPan v;
  if (TakeLevelPan(r, code, value, &v) && Err(r, Call(L().SetInputLevels, r->device->driver, r->index, v.left, v.right)) == 0)
    v.Commit(r);
}
void InstrumentParam(ChannelRec* r, int code, int value) {
  LevelPan v;
  if (!TakeLevelPan(r, code, value, &v)) return;
  if (Err(r, Call(L().SetLevels, r->device->driver, 3, r->index, v.left, v.right)) == 0) v.Commit(r);
  if (code == kParamLevel) ResendSendLevels(r);
}
void BusParam(ChannelRec* r, int code, int value) {
  LevelPan v;
  if (!(r->flags & kCapPan)) {
    if (code != kParamLevel || value == r->level) return;
    const int level = (value & 0x80) ? 0 : value;
    if (Err(r, Call(L().SetBusLevels, r->device->driver, r->index, level, level)) == 0)
      r->level = static_cast<uint8_t>(value);
  } else if (TakeLevelPan(r, code, value, &v)) {
    if (Err(r, Call(L().SetBusLevels, r->device->driver, r->index, v.left, v.right)) == 0) v.Commit(r);
  } else {
    return;
  }
  if (code == kParamLevel) ResendSendLevels(r);
}
void OutputParam(ChannelRec* r, int code, int value) {
  if (code != kParamLevel || value == r->level) return;
  // Read as a signed byte, a value of 128 or more is negative and becomes 0: 200 turns into -56
  // and is sent as 0.
  if (Err(r, Call(L().SetOutputLevel, r->device->driver, r->index, std::max<int>(static_cast<int8_t>(value), 0))) == 0)
    r->level = static_cast<uint8_t>(value);
}

// Object changes: output routing, use, input mode, input.
void RouteOutput(ChannelRec* r, const uint8_t* object) {
  if (!(r->flags & 0x20)) {
    r->output = 0;
    return;
  }
  int a = object ? Get16(object + ObjField::Output) : 0;
  if (a == -2) a = 0;
  if (a == r->output) return;
  int left = a < 0 ? -1 : 2 * a, right = a < 0 ? -1 : 2 * a + 1;
  const int outputs = r->device->capacity[4];
  if (object && a >= 0) {
    const uint8_t* block = GetAudioConfig(r->deviceKind);
    const int e = block ? Get16(block + ConfigField::ClassCounts + 2 * 4) : 0;
    // Pairs from the configured count on are placed behind the device's outputs. With 8 outputs, a
    // count of 4 and a = 3, the first channel 6 is past 4 and becomes 6 + 8 - 4 = 10, with 11 as
    // the right one. Where stereo is split and the top flag bit is set, both sides go to (6 - 4) /
    // 2 + 8 = 9.
    if (2 * a >= e) {
      if (!(r->flags & kCapSplitsStereo)) {
        left = 2 * a + outputs - e;
        right = left + 1;
      } else if (r->flags & 0x80000000u) {
        left = right = (2 * a - e) / 2 + outputs;
      } else {
        left = right = -1;
      }
    } else if (2 * a >= outputs) {
      left = right = -1;
    }
  }
  int32_t result;
  if (r->kindCode == kMonoInstrument)
    result = Call(L().RouteChannel, r->device->driver, 3, r->index, left, right);
  else if (r->kindCode == kMonoBus)
    result = Call(L().RouteBus, r->device->driver, r->index, left, right);
  else
    result = Call(L().TrackRoute, r->engineTrack, left, right);
  if (result == 0) r->output = static_cast<int16_t>(a);
}

void ChannelObject(ChannelRec* r, const uint8_t* object) {
  RouteOutput(r, object);
  const uint8_t used = object ? 1 : 0;
  if (r->kindCode == kMonoTrack || r->kindCode == kMonoInstrument) {
    // Instrument records start with active at 255, so their first object change is sent with or
    // without an object; track records start at 0 and are first sent when an object appears.
    if (used != r->active) {
      r->active = used;
      if (used) r->device->capabilityFlags |= 0x80000000u;
      Call(L().SetChannelFlag, r->device->driver, r->kindCode & 7, r->index, used);
    }
  } else if (r->kindCode == kMonoBus) {
    Call(L().SetChannelFlag, r->device->driver, 5, r->index, used);
  }
  if ((r->flags & 0x80) && r->kindCode != kMonoInstrument) {
    const uint8_t mode = object ? object[ObjField::InputMode] : 0;
    if (mode != r->inputMode) {
      r->inputMode = mode;
      // One suspension covers a run of mode changes. The top bit keeps the word nonzero even when
      // SuspendAudioStreaming returns 0, so a second change before the word is cleared does not
      // suspend again.
      if (gRestart == 0) gRestart = SuspendAudioStreaming() | 0x80000000u;
      if (r->kindCode == kMonoBus)
        Call(L().SetChannelMode, r->device->driver, 5, r->index, mode);
      else
        Call(L().TrackSetMode, r->engineTrack, mode);
    }
  }
  if (r->kindCode == kMonoTrack && (r->flags & 0x2) && object) {
    // A mono object's input is an input channel; a stereo object's, and a
    // mono object's recording a stereo pair (input mode 1), is a pair: its
    // left channel is 2 × the pair, the stereo object's right track takes
    // the pair's right channel.
    const int in = Get16(object + ObjField::Input);
    // Input 3 of a stereo object becomes channel 6 on an even track and 7 on an odd one; a mono
    // object in input mode 1 gets 6, other mono objects keep 3.
    int input = in;
    if (Get16(object + 2) & 0x08)
      input = (2 * in) | (r->index & 1);
    else if ((r->flags & 0x80) && object[ObjField::InputMode] == 1)
      input = 2 * in;
    // Has to follow the doubling, which would turn -1 into -2 on an even track.
    if (in < 0) input = -1;
    if (input == r->input) return;
    if (!r->recording) {
      r->input = static_cast<int16_t>(input);
      return;
    }
    // The engine is given the input in StartTrackRecording, which returns at once for a track
    // still recording, so the track is stopped first. It stays stopped when another track already
    // records the new input.
    StopTrackRecording(r);
    r->input = static_cast<int16_t>(input);
    int n = 0;
    ChannelRec* tracks = DeviceChannelRecs(r->deviceKind, 0, &n);
    for (int i = 0; i < n; ++i)
      if (&tracks[i] != r && tracks[i].recording && tracks[i].input == input) return;
    StartTrackRecording(r);
  }
}

void InputRouting(ChannelRec* r, const uint8_t* object) {
  int a = object ? Get16(object + ObjField::Output) : 0;
  if (a == -2) a = 0;
  if (a == r->output) return;
  if (Call(L().RouteInput, r->device->driver, r->index, a < 0 ? -1 : 2 * a, a < 0 ? -1 : 2 * a + 1) == 0)
    r->output = static_cast<int16_t>(a);
}

void SetupOtherRecords(int kind) {
  AudioDevice* d = GetAudioDevice(kind);
  AudioEngine* e = d->driver;
  int n = 0;
  ChannelRec* r = DeviceChannelRecs(kind, 4, &n);
  for (int i = 0; i < n; ++i) {
    r[i].paramCallback = OutputParam;
    r[i].flags |= 0x2040;
    if (d->featureFlags & kFeatureSendLevels) r[i].flags |= 0x200;
    // Bit 0x40 was set with 0x2040 above, so the exclusive or clears it here.
    if (d->capabilityFlags & 0x800) r[i].flags ^= 0x40;
    if (Info(e, 31)) r[i].flags |= 0x20000;
    if (Info(e, 43) && (kind != 7 || i == 0)) r[i].flags |= 0x08000000;
  }
  r = DeviceChannelRecs(kind, 1, &n);
  for (int i = 0; i < n && !IsNativeDeviceKind(kind); ++i) {
    r[i].paramCallback = InputParam;
    r[i].flags |= 0x2000;
    if (Info(e, 33)) r[i].flags |= 0x8000;
    if (Info(e, 29)) r[i].flags |= 0x20000;
    if (Info(e, 44)) r[i].flags |= 0x08000000;
    if (Info(e, 45)) r[i].flags |= 0x02000000;
    if (Info(e, 34)) {
      r[i].objectCallback = InputRouting;
      r[i].flags |= 0x20;
    }
  }
  // Inputs on the native kinds still take their levels.
  for (int i = 0; i < n && IsNativeDeviceKind(kind); ++i) r[i].paramCallback = InputParam;
  r = DeviceChannelRecs(kind, 3, &n);
  for (int i = 0; i < n; ++i) {
    r[i].paramCallback = InstrumentParam;
    r[i].flags |= 0x2000 | 0x08000000;
    if (Info(e, 53)) r[i].flags |= 0x20;
    if (Info(e, 52)) r[i].flags |= 0x8000;
    if (Info(e, 50)) r[i].flags |= 0x20000;
    if (Info(e, 51)) r[i].flags |= 0x02000000;
    r[i].objectCallback = ChannelObject;
    Call(L().SetChannelOwner, e, 3, i, static_cast<void*>(&r[i]));
    r[i].engineValue = Call(L().QueryChannel, e, 3, i, 770);
  }
  r = DeviceChannelRecs(kind, 5, &n);
  for (int i = 0; i < n; ++i) {
    r[i].paramCallback = BusParam;
    r[i].objectCallback = ChannelObject;
    if (Info(e, 30)) r[i].flags |= 0x20000;
    r[i].flags |= 0xA060;
    // A device with at most two outputs, capability 0x800 and the top bit clear has its buses
    // fixed to channels 0 and 1. The 0x20 set just above is taken back, so RouteOutput later
    // records output 0 and sends no route.
    if (d->capacity[4] <= 2 && (d->capabilityFlags & 0x800) && !(d->capabilityFlags & 0x80000000u)) {
      r[i].flags &= ~0x20u;
      Call(L().RouteBus, e, i, 0, 1);
    }
    if (d->capabilityFlags & kCapDeviceInserts) r[i].flags |= 0x08000000;
    if (d->capabilityFlags & kCapSplitsStereo) r[i].flags |= 0x80;
  }
}

}  // namespace

uint32_t& ChannelRestartState() { return gRestart; }

// Away from the centre one side keeps the full level while the other falls linearly; at 64 both
// are full. Level 100 gives 48 and 100 at pan 96 (100 * 31 / 64), and 100 and 50 at pan 32.
void LevelPanLaw(int level, int pan, int* left, int* right) {
  const int l = (level & 0x80) ? 0 : level;
  *left = *right = l;
  if (pan > 64) *left = l * (127 - pan) / 64;
  if (pan <= 63) *right = l * pan / 64;
}

ChannelRec* DeviceChannelRecs(int kind, int channelKind, int* count) {
  if (count) *count = 0;
  if (kind < 0 || kind >= kDeviceKinds || channelKind < 0 || channelKind > 5) return nullptr;
  std::vector<ChannelRec>& v = gRecords[kind].byKind[channelKind];
  if (count) *count = static_cast<int>(v.size());
  return v.empty() ? nullptr : v.data();
}

ChannelRec* GetDeviceChannelRec(int kind, int track) {
  int n = 0;
  ChannelRec* r = DeviceChannelRecs(kind, 0, &n);
  return r && track >= 0 && track < n ? &r[track] : nullptr;
}

void AllocChannelRecords(int kind, bool on) {
  AudioDevice* d = GetAudioDevice(kind);
  if (!d) return;
  void** heads[6] = {&d->trackRecs, &d->inputRecs, &d->reservedRecs, &d->instrumentRecs, &d->outputRecs, &d->busRecs};
  for (int c : kChannelKinds) {
    std::vector<ChannelRec>& v = gRecords[kind].byKind[c];
    for (ChannelRec& r : v)
      for (SendNode* n = r.sendNodes; n;) {
        SendNode* next = n->next;
        delete n;
        n = next;
      }
    v.clear();
    *heads[c] = nullptr;
    if (!on) continue;
    v.resize(static_cast<size_t>(std::max<int>(d->capacity[c], 0)));
    for (size_t i = 0; i < v.size(); ++i) {
      ChannelRec& r = v[i];
      r.next = i + 1 < v.size() ? &v[i + 1] : nullptr;
      r.paramCallback = NoParam;
      r.objectCallback = NoObject;
      r.kindCode = static_cast<int16_t>(64 + c);
      r.device = d;
      r.index = static_cast<int16_t>(i);
      r.deviceKind = static_cast<int16_t>(kind);
      r.flags = d->capabilityFlags;
      if ((c == 0 || c == 1) && static_cast<int>(i) < d->capacity[1]) r.input = static_cast<int16_t>(i);
      if (c == 3) r.active = 255;
    }
    *heads[c] = v.empty() ? nullptr : v.data();
  }
}

int CreateEngineTrack(int kind, int track) {
  ChannelRec* r = GetDeviceChannelRec(kind, track);
  if (!r) return 0;
  AudioDevice* d = r->device;
  r->flags = d->capabilityFlags;
  AudioTrackHandle* t = L().CreateTrack ? L().CreateTrack(d->driver, track) : nullptr;
  if (!t) return 0;
  Call(L().SetRegionProvider, d->driver, reinterpret_cast<void*>(EngineRegionProvider));
  Call(L().SetMidiProvider, d->driver, reinterpret_cast<void*>(EngineMidiProvider));
  Call(L().SetRecordTargetProvider, d->driver, static_cast<void*>(nullptr));
  // Only -108 gives the track up: the handle goes to RemovePlugInNode and the record does not take
  // it. Other results are ignored here.
  if (Call(L().TrackSetOwner, t, static_cast<void*>(r)) == -108 || Call(L().TrackSetRecordId, t, static_cast<void*>(r)) == -108) {
    if (L().RemovePlugInNode) L().RemovePlugInNode(d->driver, t);
    return 0;
  }
  r->engineTrack = r->trackHandle = t;
  r->flags |= 0x2000;
  if (Info(d->driver, 28)) r->flags |= 0x20000;
  if (Call(L().TrackQuery, t, 259)) r->flags |= 0x8000;
  if (Call(L().TrackQuery, t, 258)) r->flags |= 0x200;
  if ((d->capabilityFlags & kCapDeviceEq) && Call(L().TrackQuery, t, 257)) r->flags |= 0x20000000;
  if ((d->capabilityFlags & kCapDeviceSends) && Call(L().TrackQuery, t, 260)) r->flags |= 0x02000000;
  if (Call(L().TrackQuery, t, 262)) r->flags |= 0x2;
  if (Call(L().TrackQuery, t, 263)) r->flags |= 0x20;
  if (d->capabilityFlags & kCapSplitsStereo) r->flags |= 0x80;
  // A recording track that cannot choose its input and has none gets one by wrapping around: with
  // 8 inputs, track 9 takes input 1. Two inputs are assumed when the device reports none.
  if (!(r->flags & 0x2) && r->input < 0 && (r->flags & 0x200)) {
    const int inputs = d->capacity[1] > 0 ? d->capacity[1] : 2;
    r->input = static_cast<int16_t>(track % inputs);
  }
  r->paramCallback = TrackParam;
  if (r->flags & 0xA2) r->objectCallback = ChannelObject;
  return 1;
}

void CreateEngineTracks(int kind) {
  AllocChannelRecords(kind, true);
  AudioDevice* d = GetAudioDevice(kind);
  int n = 0;
  if (DeviceChannelRecs(kind, 0, &n)) {
    SuspendAudioStreaming();
    // Stops at the first track that fails; the records after it keep a null engineTrack and
    // callbacks that do nothing.
    for (int i = 0; i < n; ++i)
      if (!CreateEngineTrack(kind, i)) break;
    Err(GetDeviceChannelRec(kind, 0), Call(L().Prepare, d->driver));
    SuspendAudioStreaming();
  }
  SetupOtherRecords(kind);
}

int StartTrackRecording(ChannelRec* r) {
  if (!r || r->recording || !(r->flags & 0x200) || !r->engineTrack || !r->device->driver) return r ? r->recording : 0;
  r->recording = 1;
  int32_t e = Call(L().TrackSetInput, r->engineTrack, static_cast<int32_t>(r->input));
  if (e == 0) e = Call(L().TrackSetRecordEnable, r->engineTrack, 1);
  if (e == 0)
    r->device->armedChannels |= 1u << r->index;
  else
    r->recording = 0;
  Err(r, e);
  // Forgets the level even when the start failed, so the next one is sent: to the input while a
  // native kind records, otherwise to the track.
  r->level = 255;
  return r->recording;
}

int StopTrackRecording(ChannelRec* r) {
  if (!r || !r->recording || !r->engineTrack || !r->device->driver) return 0;
  r->level = 255;
  r->recording = 0;
  Err(r, Call(L().TrackSetRecordEnable, r->engineTrack, 0));
  return 1;
}

bool ClearTakeMarkIfArmed(ChannelRec* r) {
  if (r->armed > 0) r->takeMark = 0;
  return r->takeMark != 0;
}
void ClearTakeMark(ChannelRec* r) { r->takeMark = 0; }
bool HasTakeMark(const ChannelRec* r) { return r->takeMark != 0; }

int TrackStereoForm(const ChannelRec& r) {
  if (!(r.flags & 0x80)) return 0;
  return r.inputMode == 1 || r.inputMode == 2 ? r.inputMode : 0;
}

int SendNodeCallback(SendNode* node, const uint8_t* object, const uint8_t* send, int a) {
  ChannelRec* r = node->channel;
  int b = send ? Get16(send + 12) : -1;
  const uint32_t objectFlags = object ? GetU32(object + ObjField::Capabilities) : 0;
  if (object && (Get16(object + 2) & 0x08) && b >= 0) {
    // For a stereo object the target counts pairs: 3 on an odd track becomes 7. With a second send
    // and a = 4 it is folded to 4 + (7 - 4) / 2 = 5.
    b = (r->index & 1) | (b * 2);
    if (a < b && (objectFlags & kCapSecondSend)) b = a + (b - a) / 2;
  }
  if (b == node->target) return b >= 0;
  const int outputs = r->device->capacity[4];
  // The engine gets b - a and ~a, with a adjusted first. With 8 outputs and a = 10, without flag
  // 0x800, target 3 sends 3 and -1, target 9 sends -1 and -11, and target 12 sends 10 and -3. With
  // the flag, a target below a sends -1 and -1.
  if (objectFlags & 0x800) {
    if (b < a) {
      b = -1;
      a = 0;
    }
  } else if (b < a) {
    a = b < outputs ? 0 : b + 1;
  } else {
    a = a - outputs;
  }
  int32_t result;
  if (r->kindCode == kMonoTrack)
    result = Call(L().TrackSetSend, r->engineTrack, node->send, b - a, ~a);
  else
    result = Call(L().SetSend, r->device->driver, r->kindCode & 7, r->index, node->send, b - a, ~a);
  if (result == 0) node->target = static_cast<int16_t>(b);
  return b >= 0;
}

void SendNodeLevel(SendNode* node, int sendLevel) {
  ChannelRec* r = node->channel;
  int level = sendLevel;
  // A channel level of 90 passes the send level unchanged: send 100 gives 50 at channel level 45
  // and 127 at level 127, cut from 141. An unknown channel level gives 0.
  if (r->device->capabilityFlags & kCapSendLevel)
    level = std::clamp(sendLevel * ((r->level == 255 ? 0 : r->level) & 0x7F) / 90, 0, 127);
  // The given level is kept even if the engine refuses it; effective changes only on success, so
  // the next call tries again.
  node->level = static_cast<uint8_t>(sendLevel);
  if (level == node->effective) return;
  int32_t result;
  if (r->kindCode == kMonoTrack)
    result = Call(L().TrackSetSendLevels, r->engineTrack, node->send, level);
  else
    result = Call(L().SetSendLevels, r->device->driver, r->kindCode & 7, r->index, node->send, level);
  if (result == 0) node->effective = static_cast<uint8_t>(level);
}

void ForgetInputLevels() {
  for (int kind = 0; kind < kDeviceKinds; ++kind) {
    if (!GetAudioDeviceDriver(kind)) continue;
    int n = 0;
    ChannelRec* inputs = DeviceChannelRecs(kind, 1, &n);
    for (int i = 0; i < n && inputs; ++i)
      if (inputs[i].level > 0) inputs[i].level = 255;
  }
}
