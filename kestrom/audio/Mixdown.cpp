/*
 * Turns the selected audio region events of one sequence into a single result, by joining regions
 * that already lie end to end or by summing them into new 16-bit files. DigitalMixdown drives it:
 * CollectMixObjects gathers tracks and objects into a Context, the user is asked where a choice is
 * needed, and MixToNewFiles creates, fills and registers the files. MixPass does the summing block
 * by block, once to find the peak where a scan is wanted and once to write. The selected events
 * are edited last, in ReplaceEvents, because objects refer to them by byte offset. Errors travel
 * as integer codes, with -128 meaning that the user cancelled.
 */
#include "kestrom/audio/Mixdown.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"

namespace AF = AudioFileField;
namespace RF = RegionField;


namespace {

// True only while DigitalMixdown is inside MixToNewFiles. A second call returns 0 in that time,
// and MixdownRunning reports it to other code.
bool gRunning = false;

// Adds sample x gain / unity, rounded to the nearest integer (halves away
// from zero), or the plain sample at unity.
inline int32_t Scaled(int32_t sample, int64_t gain) {
  if (gain == kMixUnityGain) return sample;
  const int64_t p = sample * gain;
  // Integer division drops the fraction toward zero, so half the divisor is added on the side of
  // the sign: a product of -1.5 times unity becomes -2, just as +1.5 times becomes 2.
  return static_cast<int32_t>(p >= 0 ? (p + kMixUnityGain / 2) / kMixUnityGain : (p - kMixUnityGain / 2) / kMixUnityGain);
}

}  // namespace

bool MixdownRunning() { return gRunning; }

// Adds to the sums already there, so the caller clears them once per block and then calls this for
// each source. Interleaved output uses `left` alone with a stride of 2 and ignores `right`; mono
// output never touches the right side.
void MixTrackBlock(int32_t* left, int32_t* right, const int16_t* samples, int32_t frames, int pan, int volume,
                   MixOutput output) {
  const int c = std::clamp(pan, 0, 127), v = std::clamp(volume, 0, 127);
  // Volume acts as a square: 90 gives 8100, and 45 gives 2025, a quarter of the gain.
  const int64_t g = static_cast<int64_t>(v) * v;
  // Each side stays at the full factor 64 up to the centre and falls only as the pan moves away
  // from it. Pan 64 gives 64 and 64, pan 100 gives 28 left and 64 right, pan 0 gives 64 and 0. Pan
  // 127 is forced to 0 on the left, where 128 - c would still leave 1.
  const int64_t leftGain = c == 127 ? 0 : (c < 65 ? 64 : 128 - c) * g;
  const int64_t rightGain = (c == 127 ? 64 : std::min(c, 64)) * g;
  const bool stereo = output != MixOutput::Mono;
  const int stride = output == MixOutput::Interleaved ? 2 : 1;
  if (leftGain)
    for (int32_t i = 0; i < frames; ++i) left[i * stride] += Scaled(samples[i], leftGain);
  if (!stereo || !rightGain) return;
  int32_t* r = output == MixOutput::Interleaved ? left + 1 : right;
  for (int32_t i = 0; i < frames; ++i) r[i * stride] += Scaled(samples[i], rightGain);
}

// Raises the peaks and never resets them, so calls for successive blocks build up the peak of the
// whole range. With stride 2, `peak` needs two entries, even positions going to the first and odd
// ones to the second; with stride 1 only the first is touched.
void ScanPeaks(const int32_t* sums, int32_t count, int stride, int32_t* peak) {
  for (int32_t i = 0; i < count; i += stride) peak[0] = std::max(peak[0], std::abs(sums[i]));
  if (stride == 2)
    for (int32_t i = 1; i < count; i += 2) peak[1] = std::max(peak[1], std::abs(sums[i]));
}

// Above the limit, the whole block shrinks by limit / peak, so a sum equal to the peak lands
// exactly on the limit. `peak` must therefore cover the whole range and not just this block, or
// the level would jump between blocks. Without a scan the peak is 0 and the sums are only clamped.
void ScaleOrClip(int32_t* sums, int32_t count, int32_t peak) {
  if (peak > kMixClipLimit) {
    for (int32_t i = 0; i < count; ++i) {
      // The product of a sum and the limit can exceed 32 bits, hence the 64-bit step before the
      // division.
      const int64_t p = static_cast<int64_t>(sums[i]) * kMixClipLimit;
      sums[i] = static_cast<int32_t>(p >= 0 ? (p + peak / 2) / peak : (p - peak / 2) / peak);
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i) sums[i] = std::clamp(sums[i], -kMixClipLimit, kMixClipLimit);
}

// Converts in place: the samples end up packed in the first half of the same buffer. Running
// upward is what makes this work, since sample i is written at byte 2i while the next sum is still
// unread at byte 4(i + 1). Values must already fit 16 bits, which ScaleOrClip sees to beforehand.
void SumsToSamples(int32_t* sums, int32_t count) {
  auto* out = reinterpret_cast<int16_t*>(sums);
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(sums[i]);
}

// Keeps repeated mixdowns from piling up suffixes: "Bass" becomes "Bass mixed", then "Bass
// mixed2", then "Bass mixed3". A final 9 stays as it is, so "Bass mixed9" comes back unchanged.
std::string MixResultName(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (name.size() >= n && name.compare(name.size() - n, n, suffix) == 0) return name + "2";
  // The length test comes first because size() - n - 1 is unsigned and would wrap around for a
  // name no longer than the suffix.
  if (name.size() > n && name.compare(name.size() - n - 1, n, suffix) == 0 && name.back() >= '0' &&
      name.back() <= '9') {
    std::string out = name;
    if (out.back() < '9') ++out.back();
    return out;
  }
  return name + suffix;
}

// True when the objects could be replaced by one region per track with no new audio. Neighbours
// must use the same file and continue each other both in song time and in the file: an object at
// start 0, offset 500, length 1000 needs a next one near start 1000, offset 1500. The objects must
// already be sorted by start.
bool IsSeamlessMerge(const std::vector<MixTrack>& tracks) {
  if (tracks.empty() || tracks.size() > 2) return false;
  for (const MixTrack& t : tracks) {
    if (t.objects.empty()) return false;
    for (size_t i = 1; i < t.objects.size(); ++i) {
      const MixObject& a = t.objects[i - 1];
      const MixObject& b = t.objects[i];
      if (b.file != a.file) return false;
      if (std::abs(b.start - (a.start + a.length)) > kMixSeamSlack) return false;
      if (std::abs(b.offset - (a.offset + a.length)) > kMixSeamSlack) return false;
    }
  }
  if (tracks.size() == 2) {
    // Two tracks qualify only as a hard left and right pair that begins at the same sample; other
    // pans would need a real mix.
    if (tracks[0].objects[0].start != tracks[1].objects[0].start) return false;
    if (!((tracks[0].pan == 0 && tracks[1].pan == 127) || (tracks[0].pan == 127 && tracks[1].pan == 0))) return false;
  }
  return true;
}

namespace {

// The working state of one DigitalMixdown call, filled step by step: collecting sets the tracks
// and the first event, MixRange the range, and MixToNewFiles the files and overviews.
struct Context {
  int32_t sequence = 0;
  std::vector<MixTrack> tracks;
  bool linkedFiles = false, interleavedSource = false;
  // The range in samples on the song's time line, with `last` exclusive; `length` is also the
  // frame count of the new files.
  int32_t first = 0, last = 0, length = 0;
  int32_t firstEvent = -1;  // byte offset of the first selected region event
  int32_t mixPosition = 0;
  MixOutput output = MixOutput::Mono;
  FileSpec specs[2] = {};
  FileRef refs[2] = {0, 0};
  // Byte position in the new files where the sample data starts, set by CreateMixdownFiles and
  // used for every write.
  int32_t header = 0;
  int files = 0;
  // Left and right peaks from the scan pass. They stay 0 when no scan is made.
  int32_t peak[2] = {0, 0};
  OverviewBuilder overview[2] = {};
  Handle overviewHandle[2] = {nullptr, nullptr};
  bool overviews = false;
};

// Events are kept as byte offsets and turned into pointers only when needed. An offset holds only
// until the event list is compacted.
uint8_t* EventAt(int32_t sequence, int32_t offset) {
  uint8_t* seq = GetSeq(sequence);
  return seq ? ObjectEvents(seq) + offset : nullptr;
}

// An installed hook takes precedence over the song's own conversion, so every start and cut goes
// through the same timing.
int64_t SongSamples(int32_t from, int32_t to) {
  if (PlayListHooks().samplesBetween) return PlayListHooks().samplesBetween(from, to);
  return SamplesBetweenSong(from, to);
}

// The tracks of the sequence's selected audio region events on the first
// event's device, each object where it plays (cut where the play list ends
// it). Returns the number of selected region events.
int CollectMixObjects(Context& m) {
  uint8_t* seq = GetSeq(m.sequence);
  uint8_t* song = CurrentSong();
  if (!seq || !song || !PlayListHooks().channelOfEnv) return 0;
  BuildAudioPlayList();
  const auto& entries = AudioPlayListEntries();
  seq = GetSeq(m.sequence);
  const int32_t origin = static_cast<int32_t>(Get32(song + SongField::FolderOrigin));
  const int32_t offset = GetSeqStart(m.sequence) - origin;
  uint8_t* list = ObjectEvents(seq);
  int selected = 0, kind = -1;
  // Counts each selected region event before any test that may skip it. DigitalMixdown compares
  // this count with the objects collected to learn whether something was left out.
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch || !IsSelected(e)) continue;
    ++selected;
    const uint8_t* env = GetEnvObject(Get16(e + 16));
    int channel = -1, k = -1;
    if (!env || !PlayListHooks().channelOfEnv(env, &channel, &k)) continue;
    // The first event that resolves to a channel fixes the device kind, and events on another kind
    // are passed over.
    if (kind < 0) kind = k;
    if (k != kind) continue;
    const int32_t file = Get16(e + 12), region = Get16(e + 22);
    uint8_t* g = GetRegionAt(file, region);
    if (!g) continue;
    // The track number is stored negated in the event: a stored -3 is track 3.
    const int track = -static_cast<int16_t>(Get16(e + 14));
    auto t = std::find_if(m.tracks.begin(), m.tracks.end(), [&](const MixTrack& x) { return x.track == track; });
    if (t == m.tracks.end()) {
      if (m.tracks.size() >= kMixMaxTracks) continue;
      MixTrack n;
      n.track = track;
      n.channel = channel;
      n.kind = k;
      if (const uint8_t* o = GetAudioObjByType(GetAudioConfig(k), kMonoTrack, channel)) {
        n.volume = o[ObjField::Level];
        n.pan = o[ObjField::Pan];
      }
      m.tracks.push_back(n);
      // push_back may move the vector's storage, so the iterator is taken again from the end.
      t = m.tracks.end() - 1;
    }
    // The mask drops the top bit and the low 8 bits of the event's first word, leaving the
    // position alone.
    const int32_t position = (Get32(e) & 0x7FFFFF00) + offset;
    // The signed 16-bit offset counts in steps of 256 position units, added to a fixed 0x9600
    // steps. An offset of 0 thus adds 0x960000.
    const int32_t start = position + (static_cast<int16_t>(Get16(e + 18)) + 0x9600) * 256;
    MixObject o{};
    o.start = static_cast<int32_t>(SongSamples(kBar1, start));
    o.length = AF32(g, RF::Length);
    o.offset = AF32(g, RF::Start);
    o.file = file;
    o.region = region;
    o.event = static_cast<int32_t>(e - list);
    // A placement that the next one on its channel cuts plays only so far.
    for (const PlayListEntry& p : entries)
      if (p.kind == k && p.channel == channel && p.start == start && p.file == file && p.region == region && p.ownEnd &&
          p.repeats == 0) {
        // The shorter of the region and its audible stretch wins: a region of 48000 samples cut
        // after 30000 gets length 30000. A negative distance counts as 0, and such an object is
        // not stored below.
        o.length = std::min<int64_t>(o.length, std::max<int64_t>(SongSamples(start, p.end), 0));
        break;
      }
    if (m.firstEvent < 0) {
      m.firstEvent = o.event;
      m.mixPosition = Get32(e) & 0x7FFFFF00;
    }
    if (o.length > 0) t->objects.push_back(o);
  }
  // Later steps compare neighbours and take front() and back() as the earliest and latest starts.
  // The stable sort keeps list order for equal starts.
  for (MixTrack& t : m.tracks)
    std::stable_sort(t.objects.begin(), t.objects.end(), [](const MixObject& a, const MixObject& b) { return a.start < b.start; });
  return selected;
}

// Sets the two flags that later decide the form of the result: linked files let a single track
// become stereo, and one interleaved source is enough to make a stereo result interleaved.
void ResolveMixFiles(Context& m) {
  for (const MixTrack& t : m.tracks)
    for (const MixObject& o : t.objects) {
      const uint8_t* r = GetAudioFile(o.file);
      if (!r) continue;
      if (GetLinkedPartner(r)) m.linkedFiles = true;
      if (AF16(r, AF::Channels) == 2) m.interleavedSource = true;
    }
}

size_t ObjectCount(const Context& m) {
  size_t n = 0;
  for (const MixTrack& t : m.tracks) n += t.objects.size();
  return n;
}

// Two tracks playing the same files together are a left and right pair.
bool DetectStereoPair(Context& m) {
  if (m.tracks.size() != 2) return false;
  MixTrack& a = m.tracks[0];
  MixTrack& b = m.tracks[1];
  if (a.objects.size() != b.objects.size() || a.stereoForm != 255) return false;
  for (size_t i = 0; i < a.objects.size(); ++i)
    if (a.objects[i].file != b.objects[i].file) return false;
  if (a.objects.front().start != b.objects.front().start || a.objects.back().start != b.objects.back().start)
    return false;
  a.pan = 0;
  b.pan = 127;
  return true;
}

// The range of every object; the tracks at volume 0.
int MixRange(Context& m) {
  int silent = 0;
  bool any = false;
  for (const MixTrack& t : m.tracks) {
    if (t.volume == 0) ++silent;
    for (const MixObject& o : t.objects) {
      // The first object sets the range outright; taking the minimum with the initial 0 would
      // start every mix at 0.
      m.first = any ? std::min(m.first, o.start) : o.start;
      m.last = any ? std::max(m.last, o.start + o.length) : o.start + o.length;
      any = true;
    }
  }
  m.length = any ? m.last - m.first : 0;
  return silent;
}

// Points an event at a file's region; the region's objects keep playing.
void PointEvent(uint8_t* e, int32_t file, int32_t region) {
  Put16(e + 12, static_cast<uint16_t>(file));
  Put16(e + 22, static_cast<uint16_t>(region));
}

// Replaces the selected region events by the kept ones: every collected
// object's event but the kept ones is removed.
void ReplaceEvents(Context& m, const std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>>& keep) {
  uint8_t* list = ObjectEvents(GetSeq(m.sequence));
  for (const auto& k : keep) PointEvent(list + k.first, k.second.first, k.second.second);
  for (const MixTrack& t : m.tracks)
    for (const MixObject& o : t.objects) {
      if (std::any_of(keep.begin(), keep.end(), [&](const auto& k) { return k.first == o.event; })) continue;
      ClearEvent(list + o.event);
    }
  // Compaction comes after the last use of an offset, since removing events shifts those behind
  // them. The play list is then marked stale because it still describes the old events.
  CompactEvents(kSeqTable, m.sequence, false);
  PlayListStale() = true;
  MarkAudioPlayList();
  updates::PostSongMessage(1076);
}

// A region of each track's file over its objects (found or added).
int TryMergeRegions(Context& m) {
  std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> keep;
  for (const MixTrack& t : m.tracks) {
    const MixObject& a = t.objects.front();
    const MixObject& z = t.objects.back();
    uint8_t* r = GetAudioFile(a.file);
    if (!r) return -1;
    // From the first object's offset to the end of the last: offsets 500 and 1500 with a last
    // length of 700 give 1700. The next line caps this at the file's end, so a file of 2000 frames
    // leaves 1500.
    int32_t length = z.offset + z.length - a.offset;
    length = std::min(length, AF32(r, AF::Frames) - a.offset);
    const int32_t anchor = AF32(GetRegionAt(a.file, a.region), RF::Anchor);
    int32_t found = -1;
    for (int32_t i = 0; i < AF32(r, AF::Count); ++i) {
      uint8_t* g = RegionOf(r, i);
      // A region is reused only if start, length and anchor all match and the top bit of its state
      // is clear; otherwise a new one is added from the first object's region.
      if (!(g[RF::State] & 0x80) && AF32(g, RF::Start) == a.offset && AF32(g, RF::Length) == length &&
          AF32(g, RF::Anchor) == anchor) {
        found = i;
        break;
      }
    }
    if (found < 0) {
      found = AddRegion(a.file, a.region, false);
      uint8_t* g = found >= 0 ? GetRegionAt(a.file, found) : nullptr;
      if (!g) return -1;
      SetAF32(g, RF::Start, a.offset);
      SetAF32(g, RF::Length, length);
      SetAF32(g, RF::Anchor, anchor);
    }
    keep.push_back({a.event, {a.file, found}});
  }
  AudioFilesChanged() = true;
  updates::PostSongMessage(1033);
  ReplaceEvents(m, keep);
  return 1;
}

// One pass over the range: the sums of every block, scanned or written.
int32_t MixPass(Context& m, bool write) {
  const int32_t blockFrames = kMixBlockBytes / 4;
  const bool interleaved = m.output == MixOutput::Interleaved;
  std::vector<int32_t> left(static_cast<size_t>(blockFrames) * (interleaved ? 2 : 1));
  std::vector<int32_t> right(m.output == MixOutput::Split ? static_cast<size_t>(blockFrames) : 0);
  std::vector<int16_t> read(static_cast<size_t>(blockFrames));
  // One peak for both sides, so left and right are scaled by the same factor and the stereo
  // balance is kept.
  const int32_t peak = std::max(m.peak[0], m.peak[1]);
  for (int32_t done = 0; done < m.length;) {
    const int32_t frames = std::min(blockFrames, m.length - done);
    std::fill(left.begin(), left.end(), 0);
    std::fill(right.begin(), right.end(), 0);
    if (EscapeDown() < 0 && AlertBox(1, "[1][Abort Digital Mixdown?][Continue|Abort]") == 2) return -128;
    const int32_t from = m.first + done, to = from + frames;
    for (const MixTrack& t : m.tracks) {
      if (t.volume <= 0) continue;
      for (const MixObject& o : t.objects) {
        // The part of the object inside this block. For a block from 10000 to 14000 and an object
        // at 12000 with offset 500 and length 5000, 2000 frames are read from file frame 500 and
        // added from frame 2000 of the block.
        const int32_t a = std::max(from, o.start), b = std::min(to, o.start + o.length);
        if (a >= b) continue;
        uint8_t* r = GetAudioFile(o.file);
        if (!r) return -43;
        // Remembers the file's state so that only files opened here are closed again; one that was
        // already open stays open.
        const bool wasOpen = AF16(r, AF::FileRef) != 0;
        if (!wasOpen) {
          const int32_t e = OpenAudioFileForRead(r);
          if (e) return e;
          r = GetAudioFile(o.file);
        }
        auto add = [&](uint8_t* record, int channel, int pan) -> int32_t {
          const int32_t e = ReadFrames(record, read.data(), o.offset + (a - o.start), b - a, 16, channel);
          if (e) return e;
          MixTrackBlock(left.data() + static_cast<size_t>(a - from) * (interleaved ? 2 : 1),
                        right.empty() ? nullptr : right.data() + (a - from), read.data(), b - a, pan, t.volume, m.output);
          return 0;
        };
        int32_t e = 0;
        uint8_t* partner = GetLinkedPartner(r);
        if (AF16(r, AF::Channels) == 2) {
          // An interleaved source: its second channel, then its first.
          const bool spread = m.output != MixOutput::Mono && t.stereoForm == 1;
          e = add(r, 2, spread ? 127 : t.pan);
          if (!e) e = add(GetAudioFile(o.file), 1, spread ? 0 : t.pan);
        } else if (partner && t.stereoForm == 1) {
          // The partner field stores the file id plus 4, so id 7 is held as 11. MixToNewFiles
          // writes it the same way.
          const int32_t partnerId = AF32(r, AF::Partner) - 4;
          const bool spread = m.output != MixOutput::Mono;
          // When the partner's record cannot be found, the mix goes on with this file's side
          // alone.
          if (uint8_t* p = GetAudioFile(partnerId)) {
            const bool pOpen = AF16(p, AF::FileRef) != 0;
            e = pOpen ? 0 : OpenAudioFileForRead(p);
            if (!e) e = add(GetAudioFile(partnerId), 1, spread ? 127 : t.pan);
            if (!pOpen) CloseAudioFile(GetAudioFile(partnerId));
          }
          if (!e) e = add(GetAudioFile(o.file), 1, spread ? 0 : t.pan);
        } else {
          e = add(r, 1, t.pan);
        }
        // Closing comes before the error check, so a failed read does not leave the file open.
        if (!wasOpen) CloseAudioFile(GetAudioFile(o.file));
        if (e) return e;
      }
    }
    const int32_t count = frames * (interleaved ? 2 : 1);
    if (!write) {
      ScanPeaks(left.data(), count, interleaved ? 2 : 1, m.peak);
      if (!right.empty()) ScanPeaks(right.data(), frames, 1, m.peak + 1);
    } else {
      int32_t* sums[2] = {left.data(), right.empty() ? nullptr : right.data()};
      const int32_t counts[2] = {count, frames};
      const int32_t frameBytes = interleaved ? 4 : 2;
      // The order matters: scale into range, narrow to 16 bits in place, write, then feed the
      // overview, which reads the converted samples from the same buffer.
      for (int f = 0; f < m.files; ++f) {
        ScaleOrClip(sums[f], counts[f], peak);
        SumsToSamples(sums[f], counts[f]);
        // Each block has a fixed place in the file: after 1000 frames, the next one starts 4000
        // bytes past the header when interleaved and 2000 bytes past it otherwise.
        const int32_t e = FSWriteAt(m.refs[f], sums[f], m.header + done * frameBytes, frames * frameBytes);
        // The system's disk-full code is translated to the one ReportError answers with its own
        // alert.
        if (e) return e == static_cast<int32_t>(ERROR_DISK_FULL) ? dskFulErr : e;
        if (m.overviews) OverviewBlock(&m.overview[f], reinterpret_cast<const int16_t*>(sums[f]), counts[f]);
      }
    }
    done += frames;
    SetProgressValues(done, m.length, write ? "Digital Mixdown" : "Digital Clip Scan", nullptr, false);
  }
  return 0;
}

// Clearing each reference makes a second call do nothing, which is needed because MixToNewFiles
// closes the files and may then call DeleteFiles.
void CloseFiles(Context& m) {
  for (FileRef& r : m.refs)
    if (r) {
      FSClose(r);
      r = 0;
    }
}

// Used when a run is given up after the files were created: closes them, deletes them and frees
// the overview memory.
void DeleteFiles(Context& m) {
  CloseFiles(m);
  for (int f = 0; f < m.files; ++f) FSpDelete(&m.specs[f]);
  for (Handle& h : m.overviewHandle)
    if (h) {
      DisposeHandle(h);
      h = nullptr;
    }
}

// Callers keep -128 away from here, since a cancel by the user is not reported as an error.
void ReportError(int32_t e) {
  if (e == dskFulErr) {
    AlertDiskFull(0, "for Digital Mixdown.");
    return;
  }
  char text[160];
  if (e == -108) std::snprintf(text, sizeof text, "[1][Not enough memory|for Digital Mixdown.][Cancel]");
  else std::snprintf(text, sizeof text, "[1][Digital Mixdown failed.|Error %d.][Cancel]", static_cast<int>(e));
  AlertBox(1, text);
}

// Returns 1 when the mix is in the song, 0 when the user aborts during a pass, and -1 when the
// files cannot be created, filled or added.
int MixToNewFiles(Context& m, bool undoable, bool scan, const std::string& name, const uint8_t* source) {
  m.files = m.output == MixOutput::Split ? 2 : 1;
  const int channels = m.output == MixOutput::Interleaved ? 2 : 1;
  const int32_t made = CreateMixdownFiles(&m.specs[0], m.files == 2 ? &m.specs[1] : nullptr, m.length, name.c_str(),
                                          source, &m.header, kTypeWAVE, 16, channels);
  if (made < 0) {
    if (made != -128) ReportError(made);
    return -1;
  }
  for (int f = 0; f < m.files; ++f) {
    const int32_t e = FSpOpenRW(&m.specs[f], &m.refs[f]);
    if (e) {
      DeleteFiles(m);
      ReportError(e);
      return -1;
    }
  }
  for (int f = 0; f < m.files; ++f) {
    m.overviewHandle[f] = NewHandle(OverviewSizeFor(m.length) + 512);
    if (m.overviewHandle[f]) InitOverviewBuilder(&m.overview[f], m.length, channels == 2, -1, false, m.overviewHandle[f]);
  }
  // Overviews are optional: if memory for one of them is lacking, none is built and the mix still
  // goes on.
  m.overviews = m.overviewHandle[0] && (m.files == 1 || m.overviewHandle[1]);
  OpenProgressWindow();
  int32_t e = scan ? MixPass(m, false) : 0;
  if (!e) e = MixPass(m, true);
  CloseProgressWindow(0);
  CloseFiles(m);
  if (e) {
    DeleteFiles(m);
    if (e != -128) ReportError(e);
    return e == -128 ? 0 : -1;
  }
  if (m.overviews)
    for (int f = 0; f < m.files; ++f) {
      FinishOverview(&m.overview[f]);
      WriteOverviewFile(&m.specs[f], m.overviewHandle[f], m.length);
    }
  for (Handle& h : m.overviewHandle)
    if (h) {
      DisposeHandle(h);
      h = nullptr;
    }
  // The new files join the song.
  int32_t ids[2] = {-1, -1};
  for (int f = 0; f < m.files; ++f) {
    ids[f] = AddAudioFileToSong(&m.specs[f]);
    if (ids[f] < 0) {
      // Undoes a half-done registration: a split result joins the song with both files or with
      // neither. No event has been changed at this point.
      for (int g = 0; g < f; ++g) DeleteAudioFileRec(GetAudioFile(ids[g]), ids[g]);
      for (int g = 0; g < m.files; ++g) FSpDelete(&m.specs[g]);
      return -1;
    }
  }
  // The first event still points at its source here, as ReplaceEvents runs last. Its file and
  // region supply the recording positions and the anchor for the new files.
  const uint8_t* firstEvent = EventAt(m.sequence, m.firstEvent);
  const int32_t sourceId = Get16(firstEvent + 12), sourceRegion = Get16(firstEvent + 22);
  for (int f = 0; f < m.files; ++f) {
    uint8_t* r = GetAudioFile(ids[f]);
    r[AF::Flags] |= 0x01 | 0x08;
    if (uint8_t* g = GetRegionAt(sourceId, sourceRegion)) {
      const int32_t anchor = AF32(g, RF::Anchor);
      if (const uint8_t* s = GetAudioFile(sourceId))
        for (int field : {AF::RecordPosition, AF::RecordStart, AF::RecordAnchor})
          SetAF32(GetAudioFile(ids[f]), field, AF32(s, field));
      SetAF32(RegionOf(GetAudioFile(ids[f]), 0), RF::Anchor, anchor);
    }
  }
  if (m.files == 2) {
    // Links the two halves to each other, each storing the other's id plus 4, with side 0 for left
    // and 1 for right.
    SetAF32(GetAudioFile(ids[0]), AF::Partner, ids[1] + 4);
    SetAF32(GetAudioFile(ids[1]), AF::Partner, ids[0] + 4);
    GetAudioFile(ids[0])[AF::Side] = 0;
    GetAudioFile(ids[1])[AF::Side] = 1;
  }
  updates::PostSongMessage(1033);
  // Undoing the mixdown offers its files for deletion.
  if (undoable) {
    SetUndoLabel("Digital Mixdown");
    // The undo copy is taken before ReplaceEvents so that it holds the original events. The new
    // files are tied to it only when MakeUndoOne returns 0.
    if (MakeUndoOne(kUndoSeq, m.sequence) == 0) SetMixdownFiles(std::vector<int32_t>(ids, ids + m.files));
  }
  std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> keep{{m.firstEvent, {ids[0], 0}}};
  // A split result: the right file on the pair's second track.
  if (m.files == 2 && m.tracks.size() == 2) keep.push_back({m.tracks[1].objects.front().event, {ids[1], 0}});
  ReplaceEvents(m, keep);
  return 1;
}

}  // namespace

// Returns 1 when done, 0 when there is nothing to do or the user declines, and -1 on failure.
int DigitalMixdown(int32_t sequence, int objectCount, bool undoable) {
  if (gRunning || objectCount < 2) return 0;
  Context m;
  m.sequence = sequence;
  const int selected = CollectMixObjects(m);
  BuildAudioPlayList();
  if (ObjectCount(m) < 2 || m.firstEvent < 0) return 0;
  ResolveMixFiles(m);
  // The merge without new audio is tried only if every selected event was collected; a skipped one
  // means the objects do not stand for the whole selection.
  if (static_cast<int>(ObjectCount(m)) == selected && IsSeamlessMerge(m.tracks)) {
    if (undoable) {
      SetUndoLabel("Digital Mixdown");
      MakeUndoOne(kUndoSeq, sequence);
    }
    return TryMergeRegions(m) > 0 ? 1 : -1;
  }
  const bool single = m.tracks.size() == 1;
  bool stereo = single && m.tracks[0].stereoForm == 1 && m.linkedFiles;
  const bool pair = DetectStereoPair(m);
  if (pair) stereo = true;
  if (single || pair)
    for (MixTrack& t : m.tracks) t.volume = 90;
  const int silent = MixRange(m);
  // Cannot apply to a pair, whose volumes were just set to 90. For other mixes it stops before the
  // user is asked anything.
  if (m.tracks.size() >= 2 && silent == static_cast<int>(m.tracks.size())) {
    char text[120];
    std::snprintf(text, sizeof text, "[1][No Volume for Mixdown|on %d track(s).|Result would be silence!|][Cancel]",
                  silent);
    AlertBox(1, text);
    return 0;
  }
  if (m.length <= 0) return 0;
  const char* suffix = " mixed";
  if (single || pair) {
    if (AlertBox(1, "[1][Non-contiguous audio regions|require the creation of|a new audio file!][Cancel|Create]") != 2)
      return 0;
    suffix = " merged";
  } else {
    const int answer = AlertBox(2, "[2][Mixdown of audio regions?][Cancel|Mono|Stereo]");
    if (answer != 2 && answer != 3) return 0;
    stereo = answer == 3;
  }
  if (!stereo)
    for (MixTrack& t : m.tracks) t.pan = 64;
  m.output = !stereo ? MixOutput::Mono : m.interleavedSource ? MixOutput::Interleaved : MixOutput::Split;
  // The name: the first event's region name.
  const uint8_t* e = EventAt(sequence, m.firstEvent);
  const int32_t sourceId = Get16(e + 12);
  const uint8_t* source = GetAudioFile(sourceId);
  std::string name = "Untitled";
  if (source && source[AF::Found])
    if (uint8_t* g = GetRegionAt(sourceId, Get16(e + 22)))
      name.assign(reinterpret_cast<const char*>(g + RF::Name), strnlen(reinterpret_cast<const char*>(g + RF::Name), kRegionNameChars));
  if (name.empty()) name = "Untitled";
  name = MixResultName(name, suffix);
  char valid[64];
  // Cuts the finished name, suffix included, to 63 characters before unsuitable ones are replaced.
  std::snprintf(valid, sizeof valid, "%s", name.c_str());
  MakeValidFileName(valid, '_');
  gRunning = true;
  // A single mono track or a left and right pair cannot clip: no scan.
  const bool scan = !(single && !stereo) && !pair;
  const int r = MixToNewFiles(m, undoable, scan, valid, source);
  gRunning = false;
  // Builds the play list again after the run, as a successful mix has replaced the events it was
  // made from.
  BuildAudioPlayList();
  return r;
}
