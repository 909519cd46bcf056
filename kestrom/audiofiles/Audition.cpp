/*
 * Plays a stretch of one audio file straight through a device, apart from the song's playback.
 * StartAudition finds a device for the audition channel, stops streaming and the devices, hands
 * over a request and starts that one device; StopAudition takes this back and has the song's audio
 * restarted if the song plays. The running state lives both in the request and in a bit of the
 * song block, while gArmedKind and its neighbours remember the channels to give back.
 * PlayStopRegion and AuditionOrDragRegion choose a range and call that pair; ServeAuditionEnd,
 * installed as the periodic hook, stops an audition that has ended.
 */
#include "kestrom/audiofiles/Audition.h"

#include <algorithm>
#include <cstring>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineRegions.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTransport.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

int gChannel = 0;
// -1 stands for no device. StartAudition stores the device it finds here, so the next search
// begins with it.
int gDevice = -1;
// The channel the running audition armed, to be given back at its stop.
int gArmedKind = -1, gArmedChannel = -1, gArmedPartner = -1;

// Without a current song the flags read as 0 and setting one does nothing, so the bit alone can't
// tell whether an audition runs; StopAudition asks for the request too.
uint8_t AuditionFlags() { return CurrentSong() ? CurrentSong()[kAuditionByte] : 0; }
void SetAuditionFlag(uint8_t bit, bool on) {
  if (uint8_t* s = CurrentSong()) s[kAuditionByte] = static_cast<uint8_t>(on ? s[kAuditionByte] | bit : s[kAuditionByte] & ~bit);
}

bool HasTrackObject(int kind, int channel) {
  const AudioDevice* d = GetAudioDevice(kind);
  return d && d->driver && GetAudioObjByType(GetAudioConfig(kind), kMonoTrack, channel) != nullptr;
}

// The device whose configuration has a track object for the channel: the
// audition device first, then the others in the device list.
int DeviceForChannel(int channel) {
  if (gDevice >= 0 && HasTrackObject(gDevice, channel)) return gDevice;
  for (AudioDevice* d = FirstActiveDevice(); d; d = d->next)
    if (HasTrackObject(d->kind, channel)) return d->kind;
  return -1;
}

// Some audio object of the environment plays the channel.
bool EnvironmentShows(int channel) {
  if (!CurrentSong()) return false;
  const int32_t size = TableSize(kEnvTable);
  // Objects are addressed by offsets in steps of 4, and offset 0 is passed over.
  for (int32_t n = 4; n + 4 <= size; n += 4) {
    const uint8_t* o = GetEnvObject(n);
    if (o && o[EnvField::Type] == 17 && o[EnvField::Channel] == channel) return true;
  }
  return false;
}

bool SongRecordsAudio() {
  uint8_t* s = EngineSong() ? EngineSong() : CurrentSong();
  return RecordingFilesActive() || (s && SongByte(s, EngineSongField::AudioRecording));
}

bool SongPlaying() {
  uint8_t* s = EngineSong() ? EngineSong() : CurrentSong();
  return s && SongByte(s, EngineSongField::PlayFlag);
}

// The engine plays another song than the one shown.
bool EngineOnOtherSong() { return EngineSong() && EngineSong() != CurrentSong(); }

void PostAuditionChanged(int32_t id, int32_t region) {
  updates::PostUpdateMessage(276, nullptr, id, static_cast<int16_t>(region), nullptr, nullptr, 0);
}

void Arm(int kind, int channel, bool on) {
  // A channel that is given back stays on if its play list still holds nodes, so the end of an
  // audition does not switch off a track the song plays.
  if (PlayListHooks().channelPlays && channel >= 0)
    PlayListHooks().channelPlays(kind, channel, on || !PlayChannelOf(kind, channel).nodes.empty());
}

// Runs during static initialisation, so both hooks are set without a call from elsewhere. The hook
// functions must return storage that is usable that early.
[[maybe_unused]] const bool kInstalled = [] {
  AuditionStopHook() = [] { StopAudition(nullptr); };
  AuditionPeriodicHook() = ServeAuditionEnd;
  return true;
}();

}  // namespace

bool AudioRecordingRuns() { return SongRecordsAudio(); }

int& AuditionChannel() { return gChannel; }
int& AuditionDevice() { return gDevice; }

bool IsAuditionActive() { return AuditionRequested(); }

int StartAudition(uint8_t* record, int delay, int32_t start, int32_t end, int32_t offset, int32_t id,
                  int32_t region, bool loop, bool notify, bool stereo) {
  if (!record) return 0;
  const int channel = gChannel;
  const int kind = DeviceForChannel(channel);
  // The device found replaces the audition device for later calls too, and the message goes out
  // before the checks below, even if one of them then refuses the start.
  if (kind >= 0 && kind != gDevice) {
    gDevice = kind;
    PostAuditionChanged(id, region);
  }
  const int useKind = kind >= 0 ? kind : gDevice;
  AudioDevice* d = useKind >= 0 ? GetAudioDevice(useKind) : nullptr;
  if (!d || !d->driver || start >= end || EngineOnOtherSong() || SongRecordsAudio()) return 0;
  // A right half plays as the second channel of its left partner.
  if (stereo && record[AF::Side] == 1)
    if (uint8_t* left = GetLinkedPartner(record)) {
      record = left;
      // The id must change along with the record: the stream lookup and the request both go by id.
      id = FindAudioFileNumber(left);
    }
  // Cut after the change to the left half, whose length counts from here on. The range is then
  // tested again: frames 900 to 1200 of an 800 frame file become 900 to 800 and are refused.
  end = std::min(end, AF32(record, AF::Frames));
  if (start >= end) return 0;
  if (!EnvironmentShows(channel)) {
    AlertFormat(1, "[1][Please create an audio object|for audio track %|and its device & first.][Ok]",
                {channel + 1, DeviceKindLabel(useKind)});
    return 0;
  }
  const int32_t stream = StreamFileOfAudioFile(useKind, id);
  if (!stream) {
    // The folder buffer is one byte longer than the field and zeroed, so the copied name ends in a
    // null even when it fills the field.
    char name[64], folder[kAudioFolderChars + 1] = {};
    AudioFileDisplayName(name, record, false);
    std::memcpy(folder, record + AF::Folder, kAudioFolderChars);
    if (AF16(record, AF::Channels) == 2 && !(d->featureFlags & kFeatureInterleaved))
      AlertFormat(1, "[1][\"@\"|is an interleaved stereo file|and can't be played back|thru &.][Ok]",
                  {name, DeviceKindLabel(useKind)});
    else
      AlertFormat(1, "[1][Audio & & can not|be used to playback|\"@\"|from drive/partition|\"@\"][Ok]",
                  {"device", DeviceKindLabel(useKind), name, folder});
    return 0;
  }
  // Remembers whether streaming ran, so that it can be taken up again if the request is refused.
  const uint32_t streaming = StopAudioStreaming();
  StopAudioDevices();
  AuditionRequest r;
  r.kind = useKind;
  r.channel = channel;
  r.file = id;
  r.region = region;
  r.start = start;
  r.length = end - start;
  r.offset = offset + (useKind == kKindPcAv && delay == 0 ? 22050 : 0);
  r.stream = stream;
  r.loop = loop;
  r.mode = stereo ? kAuditionStereo : kAuditionMono;
  r.mask = 1;
  // The partner joins only if it reaches as far as the range's end, the device plays pairs, a next
  // channel exists and a stream is found for it. Otherwise the one file plays alone.
  if (stereo)
    if (uint8_t* partner = GetLinkedPartner(record);
        partner && AF32(partner, AF::Frames) >= end && PlaysStereoPairs(d) && channel + 1 < kPlayListChannels) {
      const int32_t pid = FindAudioFileNumber(partner);
      if (const int32_t ps = StreamFileOfAudioFile(useKind, pid)) {
        r.partner = pid;
        r.partnerStream = ps;
        r.mask = 3;
      }
    }
  // One bit per channel: on channel 4 a single file gives 1 << 4 = 0x10, a pair 3 << 4 = 0x30 for
  // channels 4 and 5.
  r.mask <<= channel;
  if (!SetAuditionRequest(r)) {
    if (streaming) StartAudioStreaming();
    return 0;
  }
  gArmedKind = useKind;
  gArmedChannel = channel;
  gArmedPartner = r.partner >= 0 ? channel + 1 : -1;
  Arm(useKind, channel, true);
  if (gArmedPartner >= 0) Arm(useKind, gArmedPartner, true);
  // Only the audition's device starts, at the position base.
  SetAudioPositionBase(0);
  // The mask is shared with other starts, so the old value is kept and put back. That happens
  // after streaming has started, which thus still runs under the restriction.
  const uint32_t restrict = DeviceRestrictMask();
  DeviceRestrictMask() = d->bit;
  StartAudioDevices(true);
  SetAuditionFlag(kAuditionRuns, true);
  if (notify || streaming) StartAudioStreaming();
  DeviceRestrictMask() = restrict;
  return 1;
}

// Either sign of a running audition is enough to go on. With neither set the call returns at once,
// so it may be repeated freely.
void StopAudition(const void* window) {
  if (!(AuditionFlags() & kAuditionRuns) && !IsAuditionActive()) return;
  // Copied before the request is dropped, since the message at the end still needs its file and
  // region.
  const AuditionRequest was = CurrentAuditionRequest();
  DropAuditionRequest();
  StopAudioStreaming();
  StopAudioDevices();
  if (gArmedKind >= 0) {
    Arm(gArmedKind, gArmedChannel, false);
    if (gArmedPartner >= 0) Arm(gArmedKind, gArmedPartner, false);
  }
  gArmedKind = gArmedChannel = gArmedPartner = -1;
  // The song's devices start again where it plays.
  if (SongPlaying()) RequestAudioRestart(SongPlayPosition());
  SetAuditionFlag(kAuditionRuns, false);
  updates::PostUpdateMessage(276, window, was.file, static_cast<int16_t>(was.region), nullptr, nullptr, 0);
}

void StopAuditionAndTransport() {
  // StopAudition asks for the song's audio again while the song plays; the transport stop after it
  // ends that playback as well.
  StopAudition(nullptr);
  if (SongPlaying()) TransportStop(0);
}

namespace {

// The first selected region (or region 0 of the first selected file, whose
// regions are then shown).
bool FirstSelectedRegion(int32_t* id, int32_t* region) {
  int32_t firstFile = -1;
  for (int32_t i = 0; i < AudioFileCount(); i += 4) {
    uint8_t* r = GetAudioFile(i);
    if (!r || r[AF::Hidden] || static_cast<int8_t>(r[AF::State]) < 0) continue;
    for (int32_t g = 0; g < AF32(r, AF::Count); ++g)
      if (static_cast<int8_t>(RegionOf(r, g)[RF::State]) == 1) {
        *id = i;
        *region = g;
        return true;
      }
    // Only remembered, as a selected region in a later file goes first: with file 0 selected and
    // region 2 of file 8 selected, the answer is file 8, region 2.
    if (firstFile < 0 && r[AF::State] == 1) firstFile = i;
  }
  if (firstFile < 0) return false;
  uint8_t* r = GetAudioFile(firstFile);
  if (AF32(r, AF::Count) < 1) return false;
  r[AF::Flags] |= 0x01;
  *id = firstFile;
  *region = 0;
  return true;
}

}  // namespace

int PlayStopRegion(bool modifier) {
  if (SongRecordsAudio() || !CurrentSong()) return 0;
  // The bit is flipped first and its new value decides: set means start, clear means stop. A start
  // that fails clears it again below.
  SetAuditionFlag(kAuditionRuns, !(AuditionFlags() & kAuditionRuns));
  if (EngineOnOtherSong()) return 0;
  if (!(AuditionFlags() & kAuditionRuns)) {
    SetAuditionFlag(kAuditionRuns, true);  // StopAudition looks at it
    StopAudition(nullptr);
    return 0;
  }
  int32_t id = -1, index = -1;
  uint8_t* r = nullptr;
  uint8_t* g = nullptr;
  if (FirstSelectedRegion(&id, &index)) {
    r = GetAudioFile(id);
    g = r ? RegionOf(r, index) : nullptr;
  }
  const bool stereo = r && GetLinkedPartner(r) && !modifier;
  const int ok = g ? StartAudition(r, 0, AF32(g, RF::Start), AF32(g, RF::Start) + AF32(g, RF::Length), 0, id, index,
                                   (AuditionFlags() & kAuditionLoops) != 0, true, stereo)
                   : 0;
  if (!ok) {
    SetAuditionFlag(kAuditionRuns, false);
    return 0;
  }
  // A right half is reported under its left partner's id, the one StartAudition plays a pair by.
  const int32_t shown = r[AF::Side] == 1 && GetLinkedPartner(r) ? FindAudioFileNumber(GetLinkedPartner(r)) : id;
  PostAuditionChanged(shown, index);
  return 1;
}

// Turns the chosen type into a frame range within 0 to frames. Types 2 to 4 need a region and give
// an empty range without one.
AuditionRange AuditionRangeOf(int type, int32_t selStart, int32_t selEnd, int32_t frames, int32_t regionStart,
                              int32_t regionLength, int32_t regionAnchor, bool hasRegion) {
  int32_t start = selStart, end = selEnd;
  switch (type) {
    case 0:
      if (selEnd <= selStart) end = frames;  // an insertion point plays to the file's end
      break;
    case 1: start = 0, end = frames; break;
    case 2: start = regionStart, end = regionStart + regionLength; break;
    case 3: start = regionStart, end = regionStart + regionAnchor; break;
    case 4: start = regionStart + regionAnchor, end = regionStart + regionLength; break;
    default: break;
  }
  if (type >= 2 && !hasRegion) start = end = 0;
  start = std::clamp(start, 0, frames);
  end = std::clamp(end, 0, frames);
  // An empty range is taken from frame 0 instead: an insertion point at the very end of a 1000
  // frame file gives 1000 to 1000, and so the whole file plays.
  if (end <= start) start = 0;
  // The flag compares the final frames, not the type, so a whole file range counts as the region's
  // if the region spans the file, and a region cut by the clamp does not.
  return {start, end, hasRegion && start == regionStart && end == regionStart + regionLength};
}

ClickedRange AuditionClickRange(int32_t start, int32_t length, int width, int clickColumn, int32_t frames) {
  // Whole frames per column: 1000 frames over 300 columns give 3, so column 100 is 300 frames in.
  // With fewer frames than columns it is 0, and a press anywhere plays from the start.
  const int64_t perColumn = int64_t{length} / std::max(width, 1);
  const int64_t from = int64_t{start} + perColumn * std::max(clickColumn, 0);
  const int64_t to = std::min<int64_t>(int64_t{start} + length, frames);
  // A press past the file's end gives from = to, an empty range that AuditionOrDragRegion handles
  // like a short click.
  return {static_cast<int32_t>(std::min(from, to)), static_cast<int32_t>(to)};
}

int AuditionOrDragRegion(int width, int clickColumn, int32_t start, int32_t length, int32_t id, int32_t region,
                         const HoldActions& actions) {
  uint8_t* r = GetAudioFile(id);
  if (!r) return 0;
  const ClickedRange range = AuditionClickRange(start, length, width, clickColumn, AF32(r, AF::Frames));
  if (!HeldDown() || range.end <= range.start) {
    if (actions.shortClick) actions.shortClick(actions.context, range.start);
    return 0;
  }
  // A press during an audition only stops it. The loop waits for the release, with the periodic
  // work kept going, so that the same hold does not start a new one.
  if (IsAuditionActive()) {
    StopAudition(nullptr);
    CaptureMouse(MousePortWindow());
    while (StillDown()) RunPeriodicStep();
    ReleaseMouse(nullptr);
    return 0;
  }
  const bool stereo = GetLinkedPartner(r) && !(ModifierFlags() & (kModControl | kModAlt | kModShift));
  if (!StartAudition(r, 0, range.start, range.end, 0, id, region, (AuditionFlags() & kAuditionLoops) != 0, true,
                     stereo))
    return 0;
  PostAuditionChanged(id, region);
  bool left = false;
  // HeldDown let the mouse go: it is taken again for the hold.
  CaptureMouse(MousePortWindow());
  // The hold outlasts the sound: an audition that reaches its end is stopped inside the loop, but
  // the loop runs on until the release or until the mouse leaves.
  while (StillDown()) {
    RunPeriodicStep();
    ServeAuditionEnd();
    if (actions.whilePlaying) actions.whilePlaying(actions.context);
    if (actions.leave && actions.leave(actions.context)) {
      left = true;
      break;
    }
  }
  ReleaseMouse(nullptr);
  StopAudition(nullptr);
  // Called last, with the mouse released and the audition stopped, so the drag begins with neither
  // in its way.
  if (left && actions.dragOut) actions.dragOut(actions.context);
  return 1;
}

int64_t PlayingFrameOf(int32_t id) {
  // While an audition runs its own device gives the position, and the song's playback is not
  // looked at.
  if (IsAuditionActive()) {
    const AuditionRequest& a = CurrentAuditionRequest();
    return AuditionFrameAt(id, GetAudioPosition(a.kind));
  }
  // At least one device must be both streaming and running, otherwise there is no position to
  // report.
  if (!SongPlaying() || !(StreamingDeviceMask() & RunningDeviceMask())) return -1;
  return PlayPositionInFile(id, GetAudioPosition(FirstActiveKind()));
}

void ServeAuditionEnd() {
  if (!IsAuditionActive()) return;
  const AuditionRequest& a = CurrentAuditionRequest();
  if (AuditionEnded(GetAudioPosition(a.kind))) StopAudition(nullptr);
}
