#include "kestrom/audio/AudioEngineRegions.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/kernel/Files.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/AudioInstruments.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFileSwitch.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

namespace {

// The stream files opened for audio files, by number (1-based). The
// engine's job thread reads the pointers; the user-interface thread fills
// and clears them while the devices are stopped.
constexpr int kStreams = 1024;
struct StreamEntry {
  AudioEngine* engine = nullptr;
  int32_t file = -1;
  std::atomic<StreamFile*> stream{nullptr};
};
std::array<StreamEntry, kStreams> gStreams;

// Whether an engine is still a device's and still has a stream file open
// (a device closed and opened again leaves stale entries).
bool EngineHolds(AudioEngine* engine, const StreamFile* file) {
  bool live = false;
  for (int k = 0; k < kDeviceKinds && !live; ++k)
    if (const AudioDevice* d = GetAudioDevice(k)) live = d->driver == engine || d->parkedDriver == engine;
  if (!live) return false;
  for (int32_t i = 0;; ++i) {
    StreamFile* f = engine->GetStreamFile(i);
    if (!f) return false;
    if (f == file) return true;
  }
}

bool SameSpec(const FileSpec& a, const FileSpec& b) {
  return std::strcmp(a.folder, b.folder) == 0 && std::strcmp(a.name, b.name) == 0;
}

// The engine's regions of one call, per device kind and track channel;
// the provider runs on one job thread per engine and allocates nothing.
constexpr int kRegionsPerCall = 64;
std::array<std::array<std::array<AudioRegion, kRegionsPerCall>, kPlayListChannels>, kPlayListDeviceKinds> gRegions;

bool ChannelOfAudioObject(const uint8_t* env, int* channel, int* kind) {
  // An object that shows a track of its device's configuration plays on that
  // track's channel, the channel it records on.
  if (env && GetAudioObjectOfEnv(env)) {
    *kind = env[AudioEnvField::Device];
    *channel = AudioTrackChannelOfEnv(env);
    return *channel >= 0;
  }
  const int k = FirstActiveKind();
  if (!env || k < 0 || k >= kPlayListDeviceKinds) return false;
  *kind = k;
  *channel = env[EnvField::Channel];
  return true;
}

bool SplitsStereo(int kind) {
  const AudioDevice* d = GetAudioDevice(kind);
  return d && d->driver && (d->capabilityFlags & kCapSplitsStereo);
}

int64_t SongSamplesBetween(int32_t from, int32_t to) { return SamplesBetweenSong(from, to); }

const uint8_t* ChannelObjectOf(int kind, int channel);

// A channel that plays regions is armed on its device (the devices start
// for it), takes its audio object (routing and channel mode: both halves of
// a stereo file, one of them, or the two mixed into one) and gets the
// object's level and pan the first time.
void ChannelPlays(int kind, int channel, bool plays) {
  AudioDevice* d = GetAudioDevice(kind);
  if (!d || channel < 0 || channel >= 32) return;
  ChannelRec* r = GetDeviceChannelRec(kind, channel);
  if (plays) {
    d->armedChannels |= 1u << channel;
  } else if (!r || !r->recording) {
    d->armedChannels &= ~(1u << channel);
  }
  if (plays) ApplyShownObjectLevels(kind);
  if (!plays || !r) return;
  if (const uint8_t* o = r->objectCallback ? ChannelObjectOf(kind, channel) : nullptr) {
    r->objectCallback(r, o);
    // A new channel mode suspended the streaming: it resumes with the mode.
    if (uint32_t& restart = ChannelRestartState()) {
      RestoreAudioStreaming(restart & 0x7FFFFFFFu);
      restart = 0;
    }
  }
  if (!r->paramCallback) return;
  int level = 90, pan = 64;
  TrackChannelLevelPan(kind, channel, &level, &pan);
  if (r->level == 255) r->paramCallback(r, kParamLevel, level);
  if (r->pan == 255) r->paramCallback(r, kParamPan, pan);
}

// Whether an audio object of the song points at configuration object `o`.
bool ObjectShown(int kind, const uint8_t* o) {
  return o && ForEachAudioObject([&](int32_t, uint8_t* env) {
           return env[AudioEnvField::Device] == kind && GetAudioObjectOfEnv(env) == o ? 1 : 0;
         }) > 0;
}

// The object a track channel plays as: the stereo object of its pair while
// an audio object shows it, else the channel's mono object.
const uint8_t* ChannelObjectOf(int kind, int channel) {
  uint8_t* block = kind >= 0 && kind < kPlayListDeviceKinds ? GetAudioConfig(kind) : nullptr;
  if (!block) return nullptr;
  if (const uint8_t* stereo = GetAudioObjByType(block, kStereoTrack, channel / 2); ObjectShown(kind, stereo))
    return stereo;
  return GetAudioObjByType(block, kMonoTrack, channel);
}

bool PlaysBitDepth(int kind, int bits) {
  const AudioDevice* d = GetAudioDevice(kind);
  return !d || !d->driver || DevicePlaysBitDepth(d, bits);
}

// The folder a file lies in must be there; the volume's name is its drive
// ("C:"), or the folder's path where it has none.
bool VolumeAvailable(int32_t file, char* volume, size_t size) {
  const uint8_t* record = GetAudioFile(file);
  if (!record || size == 0) return true;
  FileSpec spec{};
  AudioFileSpecOf(&spec, record);
  if (!spec.folder[0] || GetFileAttributes(spec.folder) != INVALID_FILE_ATTRIBUTES) return true;
  const size_t n = spec.folder[1] == ':' ? 2 : std::strlen(spec.folder);
  std::snprintf(volume, size, "%.*s", static_cast<int>(std::min(n, size - 1)), spec.folder);
  return false;
}

}  // namespace

int32_t StreamFileOfAudioFile(int kind, int32_t file) {
  AudioDevice* d = GetAudioDevice(kind);
  const uint8_t* record = GetAudioFile(file);
  if (!d || !d->driver || !record || !IsNativeDeviceKind(kind)) return 0;
  if (AF16(record, AF::Channels) == 2 && !(d->featureFlags & kFeatureInterleaved)) return 0;
  AudioEngine* engine = d->driver;
  FileSpec spec{};
  AudioFileSpecOf(&spec, record);
  int32_t freeSlot = -1;
  for (int32_t i = 0; i < kStreams; ++i) {
    StreamEntry& s = gStreams[static_cast<size_t>(i)];
    StreamFile* f = s.stream.load();
    if (f && !EngineHolds(s.engine, f) ) {
      // Closed with its engine: the slot is free again.
      s.stream.store(nullptr);
      s.engine = nullptr;
      f = nullptr;
    }
    if (!f) {
      if (freeSlot < 0) freeSlot = i;
      continue;
    }
    if (s.engine == engine && (s.file == file || SameSpec(f->spec, spec))) return i + 1;
  }
  if (freeSlot < 0) return 0;
  StreamFile* opened = nullptr;
  if (engine->OpenStreamFile(&spec, &opened) != 0 || !opened) return 0;
  StreamEntry& s = gStreams[static_cast<size_t>(freeSlot)];
  s.engine = engine;
  s.file = file;
  s.stream.store(opened);
  return freeSlot + 1;
}

void ReopenMarkedStreams() {
  if (!StreamReopenPending()) return;
  StreamReopenPending() = false;
  for (StreamEntry& s : gStreams) {
    StreamFile* f = s.stream.load();
    if (!f || !EngineHolds(s.engine, f)) continue;
    uint8_t* record = GetAudioFile(s.file);
    if (!record || !(record[AF::Flags] & kReopenStreams)) continue;
    // The same stream object: nodes and channels that hold it stay valid.
    s.engine->ReopenStreamFile(f);
  }
  for (int32_t id = 0; id < AudioFileCount(); id += 4)
    if (uint8_t* record = GetAudioFile(id)) record[AF::Flags] &= static_cast<uint8_t>(~(kReopenStreams | 0x02));
}

int32_t CloseStreamsOfFile(const FileSpec& spec) {
  int32_t closed = 0;
  for (StreamEntry& s : gStreams) {
    StreamFile* f = s.stream.load();
    if (!f) continue;
    const bool live = EngineHolds(s.engine, f);
    if (live && !SameSpec(f->spec, spec)) continue;
    s.stream.store(nullptr);
    if (live) {
      s.engine->CloseStreamFile(f);
      ++closed;
    }
    s.engine = nullptr;
  }
  return closed;
}

StreamFile* StreamFileOfNumber(int32_t number) {
  if (number < 1 || number > kStreams) return nullptr;
  return gStreams[static_cast<size_t>(number - 1)].stream.load(std::memory_order_acquire);
}

AudioRegion* EngineRegionProvider(int32_t owner, int32_t from, int32_t to) {
  const auto* r = static_cast<const ChannelRec*>(EngineOwnerPointer(owner));
  if (!r || r->kindCode != 64 || r->deviceKind < 0 || r->deviceKind >= kPlayListDeviceKinds || r->index < 0 ||
      r->index >= kPlayListChannels)
    return nullptr;
  auto& out = gRegions[static_cast<size_t>(r->deviceKind)][static_cast<size_t>(r->index)];
  AudioRegion* first = nullptr;
  AudioRegion** link = &first;
  int used = 0;
  for (Segment* s = RegionProvider(from, to, r->deviceKind, r->index); s && used < kRegionsPerCall; s = s->next) {
    if (s->start >= to) break;
    AudioRegion& a = out[static_cast<size_t>(used++)];
    a.link = nullptr;
    a.start = static_cast<int32_t>(s->start);
    a.length = s->length;
    a.file = StreamFileOfNumber(s->streamFile);
    a.fileOffset = static_cast<int32_t>(s->fileOffset);
    *link = &a;
    link = &a.link;
  }
  return first;
}

int32_t EngineMidiProvider(int32_t owner, int32_t from, int32_t to, MidiQueueEntry* out, int32_t capacity) {
  const auto* r = static_cast<const ChannelRec*>(EngineOwnerPointer(owner));
  if (!r || r->kindCode != 67 || r->deviceKind < 0 || r->deviceKind >= kPlayListDeviceKinds || r->index < 0 ||
      r->index >= kPlayListInstruments || !out)
    return 0;
  MidiSegment events[64];
  const int n = InstrumentMidiProvider(from, to, r->deviceKind, r->index, events, std::clamp(capacity, 0, 64));
  for (int i = 0; i < n; ++i) {
    out[i] = MidiQueueEntry{};
    out[i].time = static_cast<int32_t>(events[i].start);
    out[i].value = events[i].length;
    out[i].status = events[i].status;
    out[i].data1 = events[i].data1;
    out[i].data2 = events[i].data2;
  }
  return n;
}

namespace {

// The global instrument tune in cents (signed), a preference.
constexpr int32_t kPrefsInstrumentTune = 13010;

// An audio object that shows an instrument of its device's configuration:
// the device kind and the instrument's index.
bool InstrumentOfAudioObject(const uint8_t* env, int* kind, int* index) {
  if (!env || env[EnvField::Type] != kAudioEnvType) return false;
  const uint8_t* record = GetAudioObjectOfEnv(env);
  if (!record) return false;
  const int type = Get16(record + ConfigField::Type);
  if (type != kMonoInstrument && type != kStereoInstrument) return false;
  *kind = env[AudioEnvField::Device];
  *index = Get16(record + ConfigField::Index);
  return true;
}

}  // namespace

void TrackChannelLevelPan(int kind, int channel, int* level, int* pan) {
  uint8_t* block = kind >= 0 && kind < kPlayListDeviceKinds ? GetAudioConfig(kind) : nullptr;
  if (!block || channel < 0) return;
  if (const uint8_t* stereo = GetAudioObjByType(block, kStereoTrack, channel / 2); ObjectShown(kind, stereo)) {
    const int v = stereo[ObjField::Level], low = v & 0x7F, p = std::min<int>(stereo[ObjField::Pan], 127);
    const int side = channel & 1 ? (p >= 64 ? low : low * p / 64) : (p <= 64 ? low : low * (127 - p) / 64);
    *level = (v & 0x80) | side;
    *pan = channel & 1 ? 127 : 0;
    return;
  }
  if (const uint8_t* o = GetAudioObjByType(block, kMonoTrack, channel)) {
    *level = o[ObjField::Level];
    *pan = o[ObjField::Pan];
  }
}

void ApplyShownObjectLevels(int kind) {
  uint8_t* block = kind >= 0 && kind < kPlayListDeviceKinds ? GetAudioConfig(kind) : nullptr;
  if (!block) return;
  // (Inputs keep theirs: an input object's untouched level 0 must not
  // silence what is recorded.)
  for (int cls : {3, 4, 5}) {
    int n = 0;
    ChannelRec* records = DeviceChannelRecs(kind, cls, &n);
    for (int c = 0; records && c < n; ++c) {
      ChannelRec* r = &records[c];
      if (!r->paramCallback || r->level != 255) continue;
      const uint8_t* stereo = GetAudioObjByType(block, kMonoTrack + 8 + cls, c / 2);
      const uint8_t* mono = GetAudioObjByType(block, kMonoTrack + cls, c);
      int level = 0, pan = 0;
      if (ObjectShown(kind, stereo)) {
        int left = 0, right = 0;
        LevelPanLaw(stereo[ObjField::Level] & 0x7F, std::min<int>(stereo[ObjField::Pan], 127), &left, &right);
        level = (stereo[ObjField::Level] & 0x80) | (c & 1 ? right : left);
        pan = c & 1 ? 127 : 0;
      } else if (ObjectShown(kind, mono)) {
        level = mono[ObjField::Level];
        pan = std::min<int>(mono[ObjField::Pan], 127);
      } else {
        continue;
      }
      r->paramCallback(r, kParamLevel, level);
      r->paramCallback(r, kParamPan, pan);
    }
  }
}

void ConnectPlayList() {
  PlayListServices& h = PlayListHooks();
  h.channelOfEnv = ChannelOfAudioObject;
  h.deviceSplitsStereo = SplitsStereo;
  h.streamFileOf = StreamFileOfAudioFile;
  h.samplesBetween = SongSamplesBetween;
  h.posDeltaForSamples = PosDeltaForSamplesSong;
  h.channelPlays = ChannelPlays;
  h.playsBitDepth = PlaysBitDepth;
  h.volumeAvailable = VolumeAvailable;
  h.deviceLabel = DeviceKindLabel;
  h.carriesInstrumentMidi = [] {
    const InstrumentServices& i = InstrumentHooks();
    return i.playListCarriesMidi && i.playListCarriesMidi();
  };
  h.instrumentOfEnv = InstrumentOfAudioObject;
  h.instrumentTune = [] { return static_cast<int8_t>(PrefsBlock()[kPrefsInstrumentTune]); };
  AudioDeviceServices().allocatePlayListBuffers = [] { return AllocPlayListBuffers() == 0; };
  if (!AudioDeviceServices().reportError) AudioDeviceServices().reportError = [](int32_t code) { ReportError(code); };
}
