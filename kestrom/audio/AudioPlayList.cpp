#include "kestrom/audio/AudioPlayList.h"

#include <algorithm>
#include <climits>
#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <set>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioReconcile.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventTags.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

PlayListServices gHooks;
std::vector<PlayListEntry> gEntries;
bool gMarked = true;
std::atomic<int32_t> gOrigin{kBar1};
// The cycle as the user-interface thread last gave it, in frames from the
// origin: the locators the provider takes for the turns it has yet to begin.
// Written under a sequence count (odd while it changes).
std::atomic<uint32_t> gCycleSeq{0};
std::atomic<uint32_t> gCycleGeneration{0};
std::atomic<bool> gCycleOn{false};
std::atomic<int64_t> gCycleLeft{0}, gCycleRight{0};
// The locators' positions it was last given (on, left, right).
bool gGivenOn = false;
int32_t gGivenLeft = 0, gGivenRight = 0;

// The turns of the cycle the provider has begun, in engine frames: turn k
// plays its frames start..end as the song frames they are less `shift`
// (turn 0 from the origin on: no start). The last turn's end follows the
// locators until the frames provided pass it; later turns take the
// locators as they are when the window reaches them. Written by the
// provider only, under a sequence count for the user-interface thread's
// look.
constexpr int kTurns = 16;
struct Turn {
  std::atomic<int64_t> start{INT64_MIN}, end{INT64_MAX}, shift{0}, left{0}, right{INT64_MAX};
};
std::array<Turn, kTurns> gTurns;
std::atomic<int64_t> gTurnCount{1};
std::atomic<int64_t> gProvidedTo{0};
std::atomic<uint32_t> gTurnSeq{0};
// Provider side: the generation of the locators it took over, and those;
// the count of take-overs (every walk starts over in its turn after one).
uint32_t gTakenGeneration = 0;
uint32_t gTakeOvers = 0;
bool gNextOn = false;
int64_t gNextLeft = 0, gNextRight = 0;
// Frames already provided disagree with locators changed since: the rings
// need a refill.
std::atomic<bool> gCycleMismatch{false};

Turn& TurnOf(int64_t k) { return gTurns[static_cast<size_t>(k % kTurns)]; }
std::array<std::array<PlayChannel, kPlayListChannels>, kPlayListDeviceKinds> gChannels;
std::array<std::array<PlayInstrument, kPlayListInstruments>, kPlayListDeviceKinds> gInstruments;
std::vector<PlayListMidiEntry> gMidi;

// The segment pool: allocated once when the drivers launch (the provider
// on the engine's thread allocates nothing), zero-filled and chained.
Segment* gPool = nullptr;
Segment* gFree = nullptr;
int gFreeCount = 0;
bool gPoolReady = false;
void* (*gPoolAllocator)(size_t) = nullptr;

bool ReadyPool() {
  if (gPoolReady) return true;
  void* block = gPoolAllocator ? gPoolAllocator(sizeof(Segment) * kSegmentPool)
                               : ::operator new(sizeof(Segment) * kSegmentPool, std::nothrow);
  if (!block) return false;
  std::memset(block, 0, sizeof(Segment) * kSegmentPool);
  gPool = static_cast<Segment*>(block);
  for (int i = kSegmentPool - 1; i >= 0; --i) {
    gPool[i].next = gFree;
    gFree = &gPool[i];
  }
  gFreeCount = kSegmentPool;
  gPoolReady = true;
  return true;
}

// The build's working state: the entries and the last entry of each
// (kind, channel).
struct Build {
  std::vector<PlayListEntry> entries;
  std::array<std::array<int, kPlayListChannels>, kPlayListDeviceKinds> last;
  std::set<int32_t> visited;
  std::set<int32_t> alerted;
  std::set<const uint8_t*> refused;    // launches whose sequence was reached before
  std::vector<uint8_t*> duplicates;    // region events among them
  std::vector<int32_t> path;           // the sequences being walked, outermost first
  std::vector<PlayListMidiEntry> midi;  // events for the audio instruments
  bool carriesMidi = false;
  bool circularTold = false;
  // The counting walk: counts the region uses, adds no entries and changes
  // nothing else (no tracks moved, no alerts).
  bool usesOnly = false;
};

bool OnPath(const Build& b, int32_t sequence) {
  return std::find(b.path.begin(), b.path.end(), sequence) != b.path.end();
}

// A launch reached again that no region event makes: the song holds a
// circular or duplicated structure. Told once a build; the launch plays
// nothing.
void TellCircular(Build& b) {
  if (b.usesOnly || b.circularTold) return;
  b.circularTold = true;
  AlertBox(1, "[1][Circular Structure!|Please report how you did this...|Try emptying the trash.][EXIT]");
}

int32_t EventPosition(const uint8_t* e) { return Get32(e) & 0x7FFFFF00; }

void AddPlacement(Build& b, uint8_t* event, int32_t position, int32_t endLimit) {
  const int32_t fileId = Get16(event + 12), index = Get16(event + 22);
  uint8_t* record = GetAudioFile(fileId);
  if (!record || static_cast<int8_t>(record[AF::State]) < 0 || !record[AF::Found]) return;
  if (index < 0 || index >= AF32(record, AF::Count)) return;
  uint8_t* region = RegionOf(record, index);
  if (region[RF::State] & 0x80) return;  // a hidden or removed region
  if (b.usesOnly) {
    // Every placement counts, muted and unplayable ones too.
    Put16(region + RF::Uses, static_cast<uint16_t>(Get16(region + RF::Uses) + 1));
    return;
  }
  const uint8_t* env = GetEnvObject(Get16(event + 16));
  if (!env || env[EnvField::Type] != kAudioObjectType || position >= endLimit) return;
  int channel = -1, kind = -1;
  if (!gHooks.channelOfEnv || !gHooks.channelOfEnv(env, &channel, &kind)) return;
  if (channel < 0 || channel >= kPlayListChannels || kind < 0 || kind >= kPlayListDeviceKinds) return;
  const bool stereo = AF16(record, AF::Channels) == 2;
  const bool splits = gHooks.deviceSplitsStereo && gHooks.deviceSplitsStereo(kind);
  if (stereo && (channel & 1) && !splits) return;
  const int32_t start = position + (static_cast<int16_t>(Get16(event + 18)) + 0x9600) * 256;
  int& last = b.last[static_cast<size_t>(kind)][static_cast<size_t>(channel)];
  if (last >= 0 && !(event[4] & 0x10)) {
    PlayListEntry& p = b.entries[static_cast<size_t>(last)];
    if (!p.ownEnd || p.end > start) {
      // A looped placement loops only up to the new start; one that is not
      // looped ends there and stays unlooped.
      p.end = start;
      if (!p.ownEnd) p.ownEnd = kEndedByNext;
    }
  }
  if (event[4]) return;
  PlayListEntry e{};
  e.start = start;
  e.file = fileId;
  e.region = index;
  e.channel = static_cast<int16_t>(channel);
  e.kind = static_cast<uint8_t>(kind);
  const int32_t loopWord = Get32(event + 6);
  if ((event[5] & 0x02) && loopWord < 0 && static_cast<uint32_t>(loopWord) != kNoLoopEnd) {
    int64_t end = static_cast<int64_t>(start) - loopWord;
    end = std::min<int64_t>(end, static_cast<int64_t>(endLimit) + kBar1);
    e.end = end < 0 ? 0x7F000000 : static_cast<int32_t>(end);
    e.ownEnd = kOwnEnd;
  }
  b.entries.push_back(e);
  last = static_cast<int>(b.entries.size()) - 1;
  if (stereo && !splits && channel + 1 < kPlayListChannels) {
    PlayListEntry right = e;
    right.channel = static_cast<int16_t>(channel + 1);
    b.entries.push_back(right);
    b.last[static_cast<size_t>(kind)][static_cast<size_t>(channel + 1)] = static_cast<int>(b.entries.size()) - 1;
  }
}

// The walk of one sequence's events at an offset. Every sequence is walked
// once: one reached again is a duplicate or circular reference, and the
// walk of that launch stops. The repeats of a looped launch walk what the
// first pass walked again (`repeat`), launches refused there left out.
void WalkLaunch(Build& b, int32_t sequence, int32_t offset, int32_t endLimit, int depth, bool repeat);

// A looped launch: the loop's end (its loop end word, or the song's end
// without one), at most the end limit. The walk counts positions from bar 1.
int32_t LoopEndOf(const uint8_t* e, int32_t position, int32_t endLimit) {
  const uint32_t word = GetU32(e + 6);
  // As the sequencer plays it: the song's end, when it has one.
  const int32_t songEnd = Get32(CurrentSong() + SongField::SongEnd);
  int64_t end = int64_t{songEnd > 0 && songEnd < kSongEndLimit ? songEnd : kSongEndLimit} - kBar1;
  if (word != kNoLoopEnd && Get32(e + 6) < 0) end = int64_t{position} - Get32(e + 6);
  return static_cast<int32_t>(std::min<int64_t>(end, endLimit));
}

// The events of a launched sequence for the audio instrument its track
// object shows (index 0..3), from the launch's position to the end limit:
// notes transposed by the launch (those leaving 0..127 and
// notes marked as without length left out) with their lengths, the
// controllers an instrument takes (64, 0-2, 4-6, 11-24), poly pressure,
// program change, channel pressure and pitch bend. A muted launch gives
// none.
void CollectInstrumentEvents(Build& b, const uint8_t* launch, int32_t sequence, int32_t position, int32_t endLimit) {
  const uint8_t* env = GetEnvObject(Get16(launch + 16));
  if (!env || env[EnvField::Type] == kMutedObjectType || launch[4] || !gHooks.instrumentOfEnv) return;
  int kind = -1, index = -1;
  if (!gHooks.instrumentOfEnv(env, &kind, &index)) return;
  if (kind < 0 || kind >= kPlayListDeviceKinds || index < 0 || index >= kPlayListInstruments) return;
  const int32_t target = GetSeqAlias(sequence);
  if (target != 0 && (target < 0 || !SeqUsable(target))) return;
  uint8_t* seq = GetSeq(target ? target : sequence);
  if (!seq || seq == NullObject(CurrentSong())) return;
  // Walk positions count from bar 1; the list's are song positions.
  const int64_t offset = int64_t{position} - kBar1, end = endLimit;
  const int transpose = static_cast<int8_t>(launch[19]);
  const bool noChannel = (env[EnvField::MidiChannel] & 0x80) != 0;
  for (const uint8_t* e = FirstHead(ObjectEvents(seq)); e && Get32(e) < 0x7F000000; e = NextEvent(e)) {
    const uint8_t status = e[0], type = status & 0xF0;
    if (status < 0x90 || status > 0xEF) continue;
    const int64_t at = int64_t{EventPosition(e)} + offset;
    if (at < position || at >= end) continue;
    uint8_t data1 = EventData1(e), data2 = e[4] & 0x7F;
    int32_t length = 0;
    if (type == 0x90) {
      const int pitch = data1 + transpose;
      const uint32_t second = GetU32(e + kCellSize);
      if (pitch < 0 || pitch > 127 || ((second & 0x80000000u) && (second & 0xFF) == 0xFE)) continue;
      data1 = static_cast<uint8_t>(pitch);
      length = GetEventLength(e);
    } else if (type == 0xB0) {
      if (data1 != 64 && (data1 >= 32 || !((0x1FFF877u >> data1) & 1))) continue;
    } else if (type == 0xC0 || type == 0xD0) {
      data1 = e[4] & 0x7F;
      data2 = 0;
    }
    if (b.midi.size() >= kPlayListMaxEntries) return;
    PlayListMidiEntry m{};
    m.position = static_cast<int32_t>((at + kBar1) & 0x7FFFFF00) | type | (noChannel ? 0 : status & 0x0F);
    m.length = length;
    m.data1 = data1;
    m.data2 = data2;
    m.kind = static_cast<uint8_t>(kind);
    m.instrument = static_cast<uint8_t>(index);
    b.midi.push_back(m);
  }
}

void WalkChild(Build& b, uint8_t* e, int32_t position, int32_t endLimit, int depth, bool repeat) {
  const int32_t child = GetLaunchSeq(e);
  const int64_t childOffset = static_cast<int64_t>(position) - kBar1;
  if (child <= 0 || childOffset < INT32_MIN || b.refused.count(e)) return;
  if ((!repeat && !b.visited.insert(child).second) || OnPath(b, child)) {
    // Reached again: nothing of it is walked from here. A region event
    // sharing its Hyper Draw sequence loses the reference after the walk;
    // any other launch is a circular structure.
    b.refused.insert(e);
    if (e[0] == kStatusRegionLaunch && !b.usesOnly) b.duplicates.push_back(e);
    else TellCircular(b);
    return;
  }
  const bool loops = e[0] == kStatusLaunch && (e[5] & 0x02);
  const int32_t loopEnd = loops ? LoopEndOf(e, position, endLimit) : endLimit;
  const size_t before = b.entries.size();
  WalkLaunch(b, child, static_cast<int32_t>(childOffset), loopEnd, depth + 1, repeat);
  // Up to nesting depth 8 a looped launch that placed regions repeats them
  // every sequence length until its loop end.
  const int64_t length = GetSeqLength(child);
  if (!loops || b.entries.size() == before || length <= 0 || depth + 1 > kMaxLoopDepth) {
    if (e[0] == kStatusLaunch && b.carriesMidi && !b.usesOnly) CollectInstrumentEvents(b, e, child, position, endLimit);
    return;
  }
  for (int64_t at = int64_t{position} + length; at < loopEnd && at >= 0; at += length) {
    const size_t count = b.entries.size();
    if (count >= kPlayListMaxEntries) break;
    WalkLaunch(b, child, static_cast<int32_t>(at - kBar1), loopEnd, depth + 1, true);
    if (b.entries.size() == count) break;
  }
}

void WalkLaunch(Build& b, int32_t sequence, int32_t offset, int32_t endLimit, int depth, bool repeat) {
  if (depth > 32) return;
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(CurrentSong())) return;
  // An alias plays its target's events at its own place. The target may be
  // walked elsewhere as well: its launches are walked as a repeat is (no
  // visit claimed, no reference removed); a target being walked already
  // is a circular structure. An orphan alias plays nothing.
  int32_t seqNumber = sequence;
  const int32_t target = GetSeqAlias(sequence);
  if (target != 0) {
    if (target < 0 || !SeqUsable(target) || target == sequence) return;
    if (OnPath(b, target)) {
      TellCircular(b);
      return;
    }
    seqNumber = target;
    seq = GetSeq(target);
    repeat = true;
  }
  const int32_t tracks = Get16(seq + SeqField::TrackListSize) / kTrackEntrySize;
  b.path.push_back(sequence);
  if (seqNumber != sequence) b.path.push_back(seqNumber);
  uint8_t* e = FirstHead(ObjectEvents(seq));
  while (e && Get32(e) < 0x7F000000) {
    const uint8_t status = e[0];
    if ((status & 0xF0) == 0x20) {
      int32_t track = -Get16(e + 14);
      if ((track < 1 || track > tracks) && !b.usesOnly) {
        if (b.alerted.insert(seqNumber).second)
          AlertBox(1, "[1][LAUNCH Event without|associated track found!|Changed to track 1.][EXIT]");
        Put16(e + 14, static_cast<uint16_t>(-1));
      }
      // A damaged song can hold positions whose sum leaves the song's range:
      // such a launch places nothing.
      const int64_t wide = static_cast<int64_t>(EventPosition(e)) + offset;
      if (wide < INT32_MIN || wide > INT32_MAX) {
        e = NextEvent(e);
        continue;
      }
      const int32_t position = static_cast<int32_t>(wide);
      if (status == kStatusRegionLaunch) {
        // The sequence of its Hyper Draw data first (once: a repeat adds
        // nothing of it), then the region.
        if (!repeat) WalkChild(b, e, position, endLimit, depth, false);
        if (b.entries.size() < kPlayListMaxEntries) AddPlacement(b, e, position, endLimit);
      } else if (status == kStatusLaunch) {
        WalkChild(b, e, position, endLimit, depth, repeat);
      }
    }
    e = NextEvent(e);
  }
  b.path.pop_back();
  if (seqNumber != sequence) b.path.pop_back();
}

// Region events that shared their Hyper Draw sequence with another lose
// their reference to it (the latest event first, so that the earlier ones
// do not move), and the user is told.
void RemoveDuplicateReferences(Build& b) {
  if (b.duplicates.empty()) return;
  std::sort(b.duplicates.begin(), b.duplicates.end(), std::greater<uint8_t*>());
  StructLock();
  for (uint8_t* e : b.duplicates) RemoveExtraCell(e, kRegionSequenceTag);
  StructUnlock();
  b.duplicates.clear();
  updates::PostSongMessage(130);
  AlertBox(1, "[1][Duplicated reference to|the same HyperDraw data|from audio region removed.][OK]");
}

int32_t RegionLength(int32_t file, int32_t region) {
  uint8_t* g = GetRegionAt(file, region);
  return g ? AF32(g, RF::Length) : 0;
}

void ApplyLoops(std::vector<PlayListEntry>& entries) {
  for (PlayListEntry& e : entries) {
    const int32_t length = RegionLength(e.file, e.region);
    if (e.ownEnd != kOwnEnd || length <= kShortestLoopedRegion || !gHooks.posDeltaForSamples) continue;
    int32_t step = gHooks.posDeltaForSamples(e.start, length);
    if (gHooks.samplesBetween && gHooks.samplesBetween(e.start, e.start + step) < length && (step & 0x700))
      step += 256;
    if (step <= 0) continue;
    int32_t repeats = (e.end - e.start) / step;
    if ((e.end - e.start) % step == 0) --repeats;
    e.repeats = std::clamp(repeats, 0, kPlayListMaxRepeats);
    e.step = step;
  }
}

bool gVolumeAlertSilenced = false;
std::set<const uint8_t*> gDepthAlertSilenced;  // songs whose "No mess" was chosen

// A file that the device holds no stream of: one of a width it cannot play
// is counted, one on a volume that is not there is told of (once a build).
void CheckUnstreamed(int kind, const PlayListEntry& e, std::array<int, 3>& depths, bool& volumeTold) {
  const uint8_t* record = GetAudioFile(e.file);
  if (!record) return;
  const int bits = AF16(record, AF::Bits);
  if (gHooks.playsBitDepth && !gHooks.playsBitDepth(kind, bits)) {
    if (bits == 8 || bits == 16 || bits == 24) ++depths[static_cast<size_t>(bits / 8 - 1)];
    return;
  }
  char volume[64] = "";
  if (volumeTold || gVolumeAlertSilenced || !gHooks.volumeAvailable ||
      gHooks.volumeAvailable(e.file, volume, sizeof volume))
    return;
  volumeTold = true;
  char name[kAudioFileNameChars + 1];
  std::memcpy(name, record + AF::Name, kAudioFileNameChars);
  name[kAudioFileNameChars] = 0;
  if (AlertFormat(1, "[1][\"@\"|can't be played back|on Track %|from drive/partition|\"@\"][Ok|No Mess]",
                  {name, e.channel + 1, volume}) == 2)
    gVolumeAlertSilenced = true;
}

void TellUnplayableDepths(int kind, const std::array<int, 3>& depths) {
  uint8_t* song = CurrentSong();
  for (size_t i = 0; i < depths.size(); ++i) {
    if (!depths[i] || gDepthAlertSilenced.count(song)) continue;
    const char* label = gHooks.deviceLabel ? gHooks.deviceLabel(kind) : "";
    if (AlertFormat(1,
                    "[1][% audio region(s) or file(s)|with a % bit format found.|This format can't be played|back "
                    "thru &.][Ok|No mess]",
                    {depths[i], static_cast<int>(8 * (i + 1)), label ? label : ""}) == 2)
      gDepthAlertSilenced.insert(song);
  }
}

void Distribute(const std::vector<PlayListEntry>& entries) {
  bool volumeTold = false;
  for (int kind = 0; kind < kPlayListDeviceKinds; ++kind) {
    std::array<int, 3> depths{};
    for (int channel = 0; channel < kPlayListChannels; ++channel) {
      std::vector<ChannelNode> nodes;
      for (const PlayListEntry& e : entries) {
        if (e.kind != kind || e.channel != channel) continue;
        uint8_t* g = GetRegionAt(e.file, e.region);
        if (!g) continue;
        const int32_t stream = gHooks.streamFileOf ? gHooks.streamFileOf(kind, e.file) : 0;
        if (!stream) CheckUnstreamed(kind, e, depths, volumeTold);
        g = GetRegionAt(e.file, e.region);
        if (!g) continue;
        ChannelNode n{e.start, AF32(g, RF::Length), stream, e.file, e.region, AF32(g, RF::Start)};
        for (int r = 0; r <= e.repeats; ++r) {
          nodes.push_back(n);
          n.start += e.step;
        }
      }
      PlayChannel& c = gChannels[static_cast<size_t>(kind)][static_cast<size_t>(channel)];
      if (gHooks.channelPlays && (!nodes.empty() || !c.nodes.empty())) gHooks.channelPlays(kind, channel, !nodes.empty());
      bool same = nodes.size() == c.nodes.size() &&
                  std::equal(nodes.begin(), nodes.end(), c.nodes.begin(), [](const ChannelNode& a, const ChannelNode& b) {
                    return std::memcmp(&a, &b, sizeof a) == 0;
                  });
      if (same) continue;
      c.nodes = std::move(nodes);
      c.state.store(255, std::memory_order_release);
    }
    TellUnplayableDepths(kind, depths);
  }
}

// Each instrument's events become its nodes; an instrument whose nodes
// changed is read afresh by the provider.
void DistributeMidi(const std::vector<PlayListMidiEntry>& midi) {
  for (int kind = 0; kind < kPlayListDeviceKinds; ++kind)
    for (int index = 0; index < kPlayListInstruments; ++index) {
      std::vector<MidiNode> nodes;
      for (const PlayListMidiEntry& m : midi)
        if (m.kind == kind && m.instrument == index)
          nodes.push_back({m.position & 0x7FFFFF00, m.length, m.data1, m.data2, static_cast<uint8_t>(m.position & 0xFF)});
      PlayInstrument& p = gInstruments[static_cast<size_t>(kind)][static_cast<size_t>(index)];
      const bool same = nodes.size() == p.nodes.size() &&
                        std::equal(nodes.begin(), nodes.end(), p.nodes.begin(), [](const MidiNode& a, const MidiNode& b) {
                          return a.position == b.position && a.length == b.length && a.data1 == b.data1 &&
                                 a.data2 == b.data2 && a.status == b.status;
                        });
      if (same) continue;
      p.nodes = std::move(nodes);
      p.state.store(255, std::memory_order_release);
    }
}

}  // namespace

PlayListServices& PlayListHooks() { return gHooks; }
PlayInstrument& PlayInstrumentOf(int kind, int instrument) {
  return gInstruments[static_cast<size_t>(std::clamp(kind, 0, kPlayListDeviceKinds - 1))]
                     [static_cast<size_t>(std::clamp(instrument, 0, kPlayListInstruments - 1))];
}
const std::vector<PlayListMidiEntry>& AudioPlayListMidi() { return gMidi; }
bool& MissingVolumeAlertSilenced() { return gVolumeAlertSilenced; }
bool UnplayableDepthAlertSilenced() { return gDepthAlertSilenced.count(CurrentSong()) > 0; }

PlayChannel& PlayChannelOf(int kind, int channel) {
  return gChannels[static_cast<size_t>(std::clamp(kind, 0, kPlayListDeviceKinds - 1))]
                  [static_cast<size_t>(std::clamp(channel, 0, kPlayListChannels - 1))];
}

void MarkAudioPlayList() { gMarked = true; }
bool AudioPlayListMarked() { return gMarked; }

void SetPlayListOrigin(int32_t position) {
  gOrigin.store(position, std::memory_order_relaxed);
  for (auto& kinds : gChannels)
    for (PlayChannel& c : kinds) c.state.store(255, std::memory_order_release);
  for (auto& kinds : gInstruments)
    for (PlayInstrument& i : kinds) i.state.store(255, std::memory_order_release);
}
int32_t PlayListOrigin() { return gOrigin.load(std::memory_order_relaxed); }

namespace {

void PublishCycle(bool on, int64_t left, int64_t right) {
  gCycleSeq.fetch_add(1, std::memory_order_acq_rel);
  gCycleOn.store(on, std::memory_order_relaxed);
  gCycleLeft.store(left, std::memory_order_relaxed);
  gCycleRight.store(right, std::memory_order_relaxed);
  gCycleSeq.fetch_add(1, std::memory_order_release);
  gCycleGeneration.fetch_add(1, std::memory_order_release);
}

void ReadCycle(bool* on, int64_t* left, int64_t* right) {
  for (;;) {
    const uint32_t a = gCycleSeq.load(std::memory_order_acquire);
    *on = gCycleOn.load(std::memory_order_relaxed);
    *left = gCycleLeft.load(std::memory_order_relaxed);
    *right = gCycleRight.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!(a & 1) && gCycleSeq.load(std::memory_order_relaxed) == a) return;
  }
}

// The locators in frames from the origin; off when they enclose nothing.
void CycleFrames(bool* on, int32_t left, int32_t right, int64_t* l, int64_t* r) {
  *on = *on && gHooks.samplesBetween && right > left;
  const int32_t origin = gOrigin.load(std::memory_order_relaxed);
  *l = *on ? gHooks.samplesBetween(origin, left) : 0;
  *r = *on ? gHooks.samplesBetween(origin, right) : 0;
}

// The turn that holds engine frame `frame` (the last one begun before it).
int64_t TurnHolding(int64_t frame) {
  int64_t k = gTurnCount.load(std::memory_order_relaxed) - 1;
  while (k > 0 && TurnOf(k).start.load(std::memory_order_relaxed) > frame) --k;
  return k;
}

// Provider side, once per window: the locators changed since are taken
// over for the last turn's end (unless the frames provided passed it) and
// for the turns to come; turns are begun up to the window's end.
void AdvanceTurns(int64_t from, int64_t to) {
  const uint32_t generation = gCycleGeneration.load(std::memory_order_acquire);
  const bool changed = generation != gTakenGeneration;
  const int64_t provided = gProvidedTo.load(std::memory_order_relaxed);
  if (!changed && to <= provided) return;
  gTurnSeq.fetch_add(1, std::memory_order_acq_rel);
  if (changed) {
    gTakenGeneration = generation;
    ++gTakeOvers;
    ReadCycle(&gNextOn, &gNextLeft, &gNextRight);
    Turn& last = TurnOf(gTurnCount.load(std::memory_order_relaxed) - 1);
    const int64_t shift = last.shift.load(std::memory_order_relaxed);
    if (!gNextOn) {
      last.end.store(INT64_MAX, std::memory_order_relaxed);
      last.right.store(INT64_MAX, std::memory_order_relaxed);
    } else if (gNextRight >= provided - shift) {
      last.end.store(gNextRight + shift, std::memory_order_relaxed);
      last.right.store(gNextRight, std::memory_order_relaxed);
    } else {
      gCycleMismatch.store(true, std::memory_order_release);
    }
  }
  const int64_t oldest = TurnHolding(from);
  for (;;) {
    const int64_t count = gTurnCount.load(std::memory_order_relaxed);
    const Turn& last = TurnOf(count - 1);
    const int64_t end = last.end.load(std::memory_order_relaxed);
    if (end == INT64_MAX || end >= to || !gNextOn || gNextRight <= gNextLeft || count - oldest >= kTurns) break;
    Turn& next = TurnOf(count);
    next.start.store(end, std::memory_order_relaxed);
    next.shift.store(end - gNextLeft, std::memory_order_relaxed);
    next.end.store(end + gNextRight - gNextLeft, std::memory_order_relaxed);
    next.left.store(gNextLeft, std::memory_order_relaxed);
    next.right.store(gNextRight, std::memory_order_relaxed);
    gTurnCount.store(count + 1, std::memory_order_relaxed);
  }
  gProvidedTo.store(std::max(provided, to), std::memory_order_relaxed);
  gTurnSeq.fetch_add(1, std::memory_order_release);
}

}  // namespace

void SetPlayListCycle(bool on, int32_t left, int32_t right) {
  gGivenOn = on;
  gGivenLeft = left;
  gGivenRight = right;
  int64_t l = 0, r = 0;
  CycleFrames(&on, left, right, &l, &r);
  // A start at or behind the right locator plays on.
  on = on && r > 0;
  gTurnSeq.fetch_add(1, std::memory_order_acq_rel);
  Turn& first = gTurns[0];
  first.start.store(INT64_MIN, std::memory_order_relaxed);
  first.shift.store(0, std::memory_order_relaxed);
  first.left.store(0, std::memory_order_relaxed);
  first.end.store(on ? r : INT64_MAX, std::memory_order_relaxed);
  first.right.store(on ? r : INT64_MAX, std::memory_order_relaxed);
  gTurnCount.store(1, std::memory_order_relaxed);
  gProvidedTo.store(0, std::memory_order_relaxed);
  gTurnSeq.fetch_add(1, std::memory_order_release);
  PublishCycle(on, l, r);
  gTakenGeneration = gCycleGeneration.load(std::memory_order_acquire);
  gNextOn = on;
  gNextLeft = l;
  gNextRight = r;
  gCycleMismatch.store(false);
  for (auto& kinds : gChannels)
    for (PlayChannel& c : kinds) c.state.store(255, std::memory_order_release);
}

int FollowPlayListCycle(bool on, int32_t left, int32_t right, int64_t songTurn) {
  if (on == gGivenOn && (!on || (left == gGivenLeft && right == gGivenRight))) return -1;
  gGivenOn = on;
  gGivenLeft = left;
  gGivenRight = right;
  int64_t l = 0, r = 0;
  CycleFrames(&on, left, right, &l, &r);
  PublishCycle(on, l, r);
  // What the provider has begun: every wrap it made between the song's turn
  // and its last turn must be the song's next ones, and the frames of its
  // last turn must lie before the new right locator.
  bool agree = true;
  for (;;) {
    const uint32_t a = gTurnSeq.load(std::memory_order_acquire);
    if (a & 1) continue;
    const int64_t count = gTurnCount.load(std::memory_order_relaxed);
    const int64_t provided = gProvidedTo.load(std::memory_order_relaxed);
    const int64_t from = std::clamp<int64_t>(songTurn, std::max<int64_t>(0, count - kTurns), count - 1);
    agree = true;
    for (int64_t j = from; j + 1 < count && agree; ++j)
      agree = on && TurnOf(j).right.load(std::memory_order_relaxed) == r && TurnOf(j + 1).left.load(std::memory_order_relaxed) == l;
    const Turn& last = TurnOf(count - 1);
    if (agree && on) agree = r >= provided - last.shift.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (gTurnSeq.load(std::memory_order_relaxed) == a) break;
  }
  if (!agree) gCycleMismatch.store(true, std::memory_order_release);
  return agree ? 1 : 0;
}

bool TakePlayListCycleMismatch() { return gCycleMismatch.exchange(false, std::memory_order_acq_rel); }

PlayListCycle CurrentPlayListCycle() {
  PlayListCycle c;
  int64_t l = 0, r = 0;
  ReadCycle(&c.on, &l, &r);
  c.start = l;
  c.end = r;
  c.length = r - l;
  return c;
}

PlayListTurn PlayListTurnOf(int64_t k) {
  PlayListTurn t;
  if (k < 0 || k >= gTurnCount.load() || k < gTurnCount.load() - kTurns) return t;
  const Turn& s = TurnOf(k);
  t.start = s.start.load();
  t.end = s.end.load();
  t.shift = s.shift.load();
  return t;
}
int64_t PlayListTurnCount() { return gTurnCount.load(); }

namespace {
[[maybe_unused]] const bool kMarkInstalled = [] {
  gMarkPlayListForRebuild = MarkAudioPlayList;
  return true;
}();
}  // namespace

namespace {
const uint8_t* AudioEnvOf(int32_t number) {
  uint8_t* song = CurrentSong();
  if (!song || number <= 0 || number + 4 > TableSize(kEnvTable)) return nullptr;
  const uint8_t* env = GetEnvObject(number);
  return env && env != NullObject(song) && env[EnvField::Type] == kAudioEnvType ? env : nullptr;
}
}  // namespace

int CompleteSplitStereoTracks() {
  if (!CurrentSong()) return 0;
  std::vector<int32_t> folders{kRootFolder};
  WalkSeqTree(kRootFolder, 0x01, [&](uint8_t* event, int32_t) {
    const int32_t n = Get16(event + 12);
    if (event[0] == kStatusLaunch && n != kRootFolder && std::find(folders.begin(), folders.end(), n) == folders.end())
      folders.push_back(n);
  }, kWalkAll | kWalkFolders);
  auto object = [](int32_t folder, int track) -> int32_t {
    const uint8_t* entry = track <= GetTrackCount(folder) ? GetTrackEntry(folder, track) : nullptr;
    return entry ? GetU16(entry + 6) : -1;
  };
  int added = 0;
  for (int32_t folder : folders) {
    int companions = 0;
    for (int b = 2; companions < 21; ++b) {
      const int32_t c = object(folder, b - 1);
      if (c <= 0) break;
      const int32_t d = object(folder, b);
      const int32_t e = FindRightPartnerEnv(c, d);
      if (e <= 0) continue;
      // A right half already in place is not given another.
      const uint8_t* dEnv = AudioEnvOf(d);
      const uint8_t* dObj = dEnv ? GetAudioObjectOfEnv(dEnv) : nullptr;
      if (dObj && Get16(dObj + 2) == kMonoTrack && (Get16(dObj + 4) & 1)) continue;
      if (InsertTrackAt(folder, b) <= 0) break;
      SetTrackInstrument(folder, b, e);
      ++companions;
      ++added;
    }
  }
  if (added) updates::PostSongMessage(135);
  return added;
}

namespace {

// The walk from the root folder. Event positions count from the song's
// folder origin, shifted by the root folder's start offset (as the arrange
// window shows them).
void WalkSong(Build& b) {
  const int32_t origin = static_cast<int32_t>(Get32(CurrentSong() + SongField::FolderOrigin));
  b.visited.insert(kRootFolder);
  WalkLaunch(b, kRootFolder, GetSeqStart(kRootFolder) - origin, 0x7F000000, 0, false);
}

}  // namespace

int32_t BuildAudioPlayList() {
  Build b;
  for (auto& k : b.last) k.fill(-1);
  if (!CurrentSong()) return 0;
  CompleteSplitStereoTracks();
  b.carriesMidi = gHooks.carriesInstrumentMidi && gHooks.carriesInstrumentMidi();
  WalkSong(b);
  RemoveDuplicateReferences(b);
  // The second walk counts the region uses.
  CountRegionUses();
  std::stable_sort(b.entries.begin(), b.entries.end(),
                   [](const PlayListEntry& x, const PlayListEntry& y) { return x.start < y.start; });
  std::stable_sort(b.midi.begin(), b.midi.end(), [](const PlayListMidiEntry& x, const PlayListMidiEntry& y) {
    return (x.position & 0x7FFFFF00) < (y.position & 0x7FFFFF00);
  });
  ApplyLoops(b.entries);
  gEntries = b.entries;
  gMidi = std::move(b.midi);
  Distribute(gEntries);
  DistributeMidi(gMidi);
  gMarked = false;
  updates::PostSongMessage(1033);
  return static_cast<int32_t>(gEntries.size());
}

const std::vector<PlayListEntry>& AudioPlayListEntries() { return gEntries; }

void CountRegionUses() {
  if (!CurrentSong()) return;
  Build b;
  b.usesOnly = true;
  ResetRegionUses();
  WalkSong(b);
}

// ---- Segments ------------------------------------------------------------------

int32_t AllocPlayListBuffers() { return ReadyPool() ? 0 : -108; }
bool ReleasePlayListBuffers() {
  if (!gPoolReady) return true;
  if (gFreeCount != kSegmentPool) return false;
  ::operator delete(static_cast<void*>(gPool));
  gPool = gFree = nullptr;
  gFreeCount = 0;
  gPoolReady = false;
  return true;
}
void*(*&PlayListPoolAllocator())(size_t) { return gPoolAllocator; }

Segment* NewSegment() {
  if (!ReadyPool()) return nullptr;
  Segment* s = gFree;
  if (!s) return nullptr;
  gFree = s->next;
  --gFreeCount;
  *s = Segment{};
  return s;
}

void FreeSegment(Segment* s) {
  if (!s) return;
  s->next = gFree;
  gFree = s;
  ++gFreeCount;
}

int FreeSegmentCount() {
  if (!ReadyPool()) return 0;
  return gFreeCount;
}

void InsertSegment(Segment** list, Segment* n) {
  Segment** link = list;
  Segment* p = nullptr;
  while (*link && (*link)->start < n->start) {
    p = *link;
    link = &(*link)->next;
  }
  const int64_t nEnd = n->start + n->length;
  if (p && p->start + p->length > n->start) {
    const int64_t pEnd = p->start + p->length;
    p->length = static_cast<int32_t>(n->start - p->start);
    if (pEnd > nEnd) {
      if (Segment* rest = NewSegment()) {
        rest->start = nEnd;
        rest->length = static_cast<int32_t>(pEnd - nEnd);
        rest->streamFile = p->streamFile;
        rest->fileOffset = p->fileOffset + p->length + n->length;
        rest->next = *link;
        *link = rest;
      }
    }
  }
  n->next = *link;
  *link = n;
  // Later segments that N overlaps.
  Segment** after = &n->next;
  while (*after && (*after)->start < nEnd) {
    Segment* s = *after;
    const int64_t sEnd = s->start + s->length;
    if (sEnd <= nEnd) {
      *after = s->next;
      FreeSegment(s);
      continue;
    }
    const int64_t cut = nEnd - s->start;
    s->start = nEnd;
    s->fileOffset += cut;
    s->length = static_cast<int32_t>(sEnd - nEnd);
    after = &s->next;
  }
}

namespace {

// The first node still sounding at the cycle's start: every later pass
// walks the nodes again from it.
size_t FirstCycleNode(const PlayChannel& c, int32_t origin, int64_t cycleStart) {
  for (size_t i = 0; i < c.nodes.size(); ++i)
    if (gHooks.samplesBetween(origin, c.nodes[i].start) + c.nodes[i].length > cycleStart) return i;
  return c.nodes.size();
}

}  // namespace

Segment* RegionProvider(int64_t from, int64_t to, int kind, int channel) {
  if (AuditionRequested()) return AuditionProvider(from, to, kind, channel);
  PlayChannel& c = PlayChannelOf(kind, channel);
  const bool restart = c.state.exchange(0, std::memory_order_acq_rel) == 255;
  // Locators taken over since the walk's segments were made may have moved
  // a turn's end: the walk starts over in its turn.
  const int32_t origin = gOrigin.load(std::memory_order_relaxed);
  if (gHooks.samplesBetween) AdvanceTurns(from, to);
  if (restart || c.takeOvers != gTakeOvers) {
    c.takeOvers = gTakeOvers;
    while (c.segments) {
      Segment* s = c.segments;
      c.segments = s->next;
      FreeSegment(s);
    }
    c.nextNode = 0;
    c.pass = 0;
  }
  // Segments wholly before the window go back to the pool.
  while (c.segments && c.segments->start + c.segments->length <= from) {
    Segment* s = c.segments;
    c.segments = s->next;
    FreeSegment(s);
  }
  if (!gHooks.samplesBetween) return c.segments;
  // A walk that starts over, or fell behind the window, goes on in the
  // turn that holds the window.
  if (const int64_t holding = TurnHolding(from); c.pass < holding) {
    c.pass = holding;
    c.nextNode = FirstCycleNode(c, origin, TurnOf(holding).left.load(std::memory_order_relaxed));
  }
  bool wrapped = false;
  for (;;) {
    // The frames of the turn: the first has no start, the last none but the
    // cycle's end.
    const Turn& turn = TurnOf(c.pass);
    const int64_t shift = turn.shift.load(std::memory_order_relaxed);
    const int64_t passStart = turn.start.load(std::memory_order_relaxed);
    const int64_t passEnd = turn.end.load(std::memory_order_relaxed);
    bool passDone = c.nextNode >= c.nodes.size();
    for (; !passDone && c.nextNode < c.nodes.size(); ++c.nextNode) {
      const ChannelNode& n = c.nodes[c.nextNode];
      int64_t start = gHooks.samplesBetween(origin, n.start) + shift;
      if (start >= passEnd) {
        passDone = true;
        break;
      }
      int64_t length = n.length, offset = n.sampleStart;
      // What sounds before the turn's start (or the window's) is cut off.
      const int64_t first = std::max(from, passStart);
      if (start < first) {
        offset += first - start;
        length -= first - start;
        start = first;
      }
      if (length <= 0) continue;
      if (start >= to) break;  // left for the next call
      // A region does not sound past the turn's end.
      if (passEnd != INT64_MAX) length = std::min(length, passEnd - start);
      Segment* s = NewSegment();
      if (!s) break;
      s->start = start;
      s->length = static_cast<int32_t>(length);
      s->streamFile = n.streamFile;
      s->fileOffset = offset;
      InsertSegment(&c.segments, s);
    }
    if (c.nextNode >= c.nodes.size()) passDone = true;
    // The next turn, once begun, at most once per call.
    if (!passDone || wrapped || c.pass + 1 >= gTurnCount.load(std::memory_order_relaxed)) break;
    wrapped = true;
    ++c.pass;
    c.nextNode = FirstCycleNode(c, origin, TurnOf(c.pass).left.load(std::memory_order_relaxed));
  }
  return c.segments;
}

int InstrumentMidiProvider(int64_t from, int64_t to, int kind, int instrument, MidiSegment* out, int capacity) {
  if (kind < 0 || kind >= kPlayListDeviceKinds || instrument < 0 || instrument >= kPlayListInstruments ||
      !gHooks.samplesBetween || AuditionRequested())
    return 0;
  PlayInstrument& p = gInstruments[static_cast<size_t>(kind)][static_cast<size_t>(instrument)];
  const int32_t origin = gOrigin.load(std::memory_order_relaxed);
  AdvanceTurns(from, to);
  // New nodes, moved locators or a window that went back: the walk starts
  // over in the turn that holds the window.
  if (p.state.exchange(0, std::memory_order_acq_rel) == 255 || p.takeOvers != gTakeOvers || from < p.providedTo) {
    p.takeOvers = gTakeOvers;
    p.nextNode = 0;
    p.pass = 0;
    p.heldFrom = INT64_MAX;
  }
  p.providedTo = to;
  // What found no room last time goes out now, late.
  const int64_t low = std::min(from, p.heldFrom);
  p.heldFrom = INT64_MAX;
  auto firstFrom = [&](int64_t left) {
    size_t i = 0;
    while (i < p.nodes.size() && gHooks.samplesBetween(origin, p.nodes[i].position) < left) ++i;
    return i;
  };
  if (const int64_t holding = TurnHolding(from); p.pass < holding) {
    p.pass = holding;
    p.nextNode = firstFrom(TurnOf(holding).left.load(std::memory_order_relaxed));
  }
  const int8_t tune = gHooks.instrumentTune ? gHooks.instrumentTune() : 0;
  int count = 0;
  bool wrapped = false;
  for (;;) {
    const Turn& turn = TurnOf(p.pass);
    const int64_t shift = turn.shift.load(std::memory_order_relaxed);
    const int64_t passStart = turn.start.load(std::memory_order_relaxed);
    const int64_t passEnd = turn.end.load(std::memory_order_relaxed);
    bool passDone = false, full = false;
    for (; p.nextNode < p.nodes.size(); ++p.nextNode) {
      const MidiNode& n = p.nodes[p.nextNode];
      const int64_t start = gHooks.samplesBetween(origin, n.position) + shift;
      if (start >= passEnd) {
        passDone = true;
        break;
      }
      if (start < std::max(low, passStart)) continue;  // its moment is gone
      if (start >= to) break;                          // for a later call
      if (count >= capacity) {
        p.heldFrom = start;
        full = true;
        break;
      }
      MidiSegment& m = out[count++];
      m.start = start;
      m.length = n.length > 0 ? static_cast<int32_t>(gHooks.samplesBetween(n.position, n.position + n.length)) : 0;
      m.status = n.status;
      m.data1 = n.data1;
      m.data2 = n.data2;
      m.tune = tune;
    }
    if (p.nextNode >= p.nodes.size()) passDone = true;
    if (full || !passDone || wrapped || p.pass + 1 >= gTurnCount.load(std::memory_order_relaxed)) break;
    wrapped = true;
    ++p.pass;
    p.nextNode = firstFrom(TurnOf(p.pass).left.load(std::memory_order_relaxed));
  }
  return count;
}

void RegionChanged(int32_t file, int32_t region) {
  uint8_t* g = GetRegionAt(file, region);
  for (auto& kinds : gChannels)
    for (PlayChannel& c : kinds) {
      bool touched = false;
      for (ChannelNode& n : c.nodes)
        if (n.file == file && n.region == region) {
          touched = true;
          if (g) {
            n.length = AF32(g, RF::Length);
            n.sampleStart = AF32(g, RF::Start);
          }
        }
      if (!touched) continue;
      if (!g) {
        c.nodes.clear();
        gMarked = true;
      }
      c.state.store(255, std::memory_order_release);
    }
}

int64_t PlayPositionInFile(int32_t file, int64_t devicePosition) {
  if (AuditionRequested()) return AuditionFrameAt(file, devicePosition);
  for (auto& kinds : gChannels)
    for (PlayChannel& c : kinds)
      for (const Segment* s = c.segments; s; s = s->next) {
        if (devicePosition < s->start || devicePosition >= s->start + s->length) continue;
        for (const ChannelNode& n : c.nodes)
          if (n.file == file && n.streamFile == s->streamFile) return s->fileOffset + (devicePosition - s->start);
      }
  return -1;
}

// ---- The region audition ---------------------------------------------------------

namespace {

// The request as the engine's thread reads it: the borders may change while
// it plays (a region dragged in the audio window), each change counted.
struct Audition {
  AuditionRequest request;  // user-interface thread's copy
  std::atomic<bool> active{false};
  std::atomic<int32_t> start{0}, length{0}, changes{0};
  std::atomic<bool> provided{false};  // the engine has taken segments
  std::atomic<bool> loop{false};
  // Provider state per half (engine thread).
  Segment* segments[2] = {nullptr, nullptr};
  int64_t repeats[2] = {0, 0};
  int32_t seen[2] = {-1, -1};
} gAudition;

void FreeList(Segment** list) {
  while (*list) {
    Segment* s = *list;
    *list = s->next;
    FreeSegment(s);
  }
}

}  // namespace

bool SetAuditionRequest(const AuditionRequest& r) {
  if (r.kind < 0 || r.kind >= kPlayListDeviceKinds || r.channel < 0 || r.channel >= kPlayListChannels ||
      r.length <= 0 || r.start < 0 || r.offset < 0 || (r.partner >= 0 && r.channel + 1 >= kPlayListChannels))
    return false;
  // The provider finds the change count moved and makes its segments anew.
  gAudition.active.store(false, std::memory_order_release);
  gAudition.request = r;
  gAudition.loop.store(r.loop, std::memory_order_relaxed);
  gAudition.provided.store(false, std::memory_order_relaxed);
  gAudition.start.store(r.start, std::memory_order_relaxed);
  gAudition.length.store(r.length, std::memory_order_relaxed);
  gAudition.changes.fetch_add(1, std::memory_order_release);
  gAudition.active.store(true, std::memory_order_release);
  return true;
}

void DropAuditionRequest() {
  if (!gAudition.active.exchange(false, std::memory_order_acq_rel)) return;
  gAudition.request = AuditionRequest{};
  // The song's channels walk their nodes again at the next start.
  for (auto& kinds : gChannels)
    for (PlayChannel& c : kinds) c.state.store(255, std::memory_order_release);
}

bool AuditionRequested() { return gAudition.active.load(std::memory_order_acquire); }

const AuditionRequest& CurrentAuditionRequest() { return gAudition.request; }

Segment* AuditionProvider(int64_t from, int64_t to, int kind, int channel) {
  if (!AuditionRequested()) return nullptr;
  const AuditionRequest& r = gAudition.request;
  int half = -1;
  if (kind == r.kind && channel == r.channel) half = 0;
  else if (kind == r.kind && r.partner >= 0 && channel == r.channel + 1) half = 1;
  if (half < 0) return nullptr;
  Segment** list = &gAudition.segments[half];
  const int32_t changes = gAudition.changes.load(std::memory_order_acquire);
  if (changes != gAudition.seen[half]) {
    // New borders: the segments are made again from the audition's start.
    FreeList(list);
    gAudition.repeats[half] = 0;
    gAudition.seen[half] = changes;
  }
  while (*list && (*list)->start + (*list)->length <= from) {
    Segment* s = *list;
    *list = s->next;
    FreeSegment(s);
  }
  const int32_t start = gAudition.start.load(std::memory_order_relaxed);
  const int32_t length = gAudition.length.load(std::memory_order_relaxed);
  if (length <= 0) return *list;
  const int32_t stream = half == 0 ? r.stream : r.partnerStream;
  for (;;) {
    const int64_t k = gAudition.repeats[half];
    if (k > 0 && !gAudition.loop.load(std::memory_order_relaxed)) break;
    const int64_t at = r.offset + k * length;
    if (at >= to) break;
    gAudition.repeats[half] = k + 1;
    if (at + length <= from) continue;
    Segment* s = NewSegment();
    if (!s) break;
    s->start = at;
    s->length = length;
    s->streamFile = stream;
    s->fileOffset = start;
    if (at < from) {
      s->fileOffset += from - at;
      s->length = static_cast<int32_t>(at + length - from);
      s->start = from;
    }
    InsertSegment(list, s);
    gAudition.provided.store(true, std::memory_order_relaxed);
  }
  return *list;
}

int32_t SetAuditionRegion(int32_t file, int32_t region, int32_t start, int32_t length, bool anyRegion) {
  if (!AuditionRequested()) return 0;
  AuditionRequest& r = gAudition.request;
  if (file != r.file && (r.partner < 0 || file != r.partner)) return 0;
  if (region != r.region && !(anyRegion && gAudition.provided.load(std::memory_order_relaxed))) return 0;
  if (start < 0 || length <= 0) return 0;
  const bool moved = region != r.region;
  const bool borders = start != r.start || length != r.length;
  if (!moved && !borders) return 0;
  r.region = region;
  r.start = start;
  r.length = length;
  gAudition.start.store(start, std::memory_order_relaxed);
  gAudition.length.store(length, std::memory_order_relaxed);
  gAudition.changes.fetch_add(1, std::memory_order_release);
  if (moved) updates::PostUpdateObjRange(276, nullptr, r.file, nullptr, nullptr);
  return 1;
}

bool SetAuditionLoop(bool loop) {
  if (!AuditionRequested()) return false;
  gAudition.request.loop = loop;
  gAudition.loop.store(loop, std::memory_order_relaxed);
  return true;
}

int64_t AuditionFrameAt(int32_t file, int64_t devicePosition) {
  if (!AuditionRequested()) return -1;
  const AuditionRequest& r = gAudition.request;
  if (file != r.file && (r.partner < 0 || file != r.partner)) return -1;
  const int64_t length = gAudition.length.load(std::memory_order_relaxed);
  int64_t p = devicePosition - r.offset;
  if (p < 0 || length <= 0) return -1;
  if (gAudition.loop.load(std::memory_order_relaxed)) p %= length;
  else if (p >= length) return -1;
  return gAudition.start.load(std::memory_order_relaxed) + p;
}

bool AuditionEnded(int64_t devicePosition) {
  if (!AuditionRequested()) return false;
  const AuditionRequest& r = gAudition.request;
  return !gAudition.loop.load(std::memory_order_relaxed) && devicePosition >= int64_t{r.offset} + gAudition.length.load(std::memory_order_relaxed);
}

namespace {
void (*gAuditionStop)() = nullptr;
void (*gAuditionPeriodic)() = nullptr;
}  // namespace
void (*&AuditionStopHook())() { return gAuditionStop; }
void (*&AuditionPeriodicHook())() { return gAuditionPeriodic; }
