/*
 * Keeps pre-sized WAVE files open in the engine for the armed channels and turns them into audio
 * files of the song when a recording ends. CreateStandbyFiles fills the slots, StartRecordingFiles
 * marks them running and lists them, and the engine then asks StandbyRecordTarget where to write
 * and passes the data to each slot's overview. FinishRecording makes the file records and regions,
 * closes and cuts the files, places the takes and prepares new standby files. These steps share
 * the slot table, the recording state and the record list, whose entries the slots refer to by
 * index. A slot must be released before its file is cut.
 */
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audio/EngineLink.h"
#include "kestrom/editors/ArrangeWindow.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/kernel/Files.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

// The one error on which the search for a take number goes on; any other ends it.
constexpr int32_t dupFNErr = -48;

// Indexed by device and channel. A slot holds a standby file exactly while its file pointer is
// set.
StandbySlot gSlots[kDeviceKinds][kMaxStandbyChannels];
int32_t gMaxRecordLength = 0;
RecordingState gRecording;
// Raw bytes: the entry count at 0, the capacity at 4, then after the header entries of 8 bytes
// each. There is room for four entries at first.
std::vector<uint8_t> gRecordList(kRecordListHeader + 4 * 8, 0);
// While this is above zero the list is not resized, because a caller may hold its address.
int gListLocks = 0;

bool SystemDriveSpace(int drive, int64_t* cluster, int64_t* freeClusters) {
  char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
  DWORD sectors = 0, bytes = 0, freeC = 0, totalC = 0;
  if (drive < 0 || drive > 25 || !GetDiskFreeSpace(root, &sectors, &bytes, &freeC, &totalC)) return false;
  *cluster = static_cast<int64_t>(sectors) * bytes;
  *freeClusters = freeC;
  return *cluster > 0;
}
// Can be replaced through DriveSpaceHook. When it is null or fails, CreateStandbyFiles counts the
// drive as having no room.
DriveSpaceQuery gSpace = SystemDriveSpace;

AudioEngine* DriverOf(int device) { return GetAudioDeviceDriver(device); }

int32_t ListCount() { return static_cast<int32_t>(Get32(gRecordList.data())); }
int32_t ListCapacity() { return static_cast<int32_t>((gRecordList.size() - kRecordListHeader) / 8); }

// Every armed track channel of every device, in device and channel order.
template <typename Visit>
void ForEachArmed(Visit visit) {
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    // The second limit keeps the channel inside the slot table even when the device has more
    // channels, so visitors may index gSlots with it.
    for (int i = 0; r && i < n && i < kMaxStandbyChannels; ++i)
      if (r[i].armed > 0) visit(k, i, r[i], r, n);
  }
}

// Closes the slot's file in the engine and forgets it.
void ReleaseSlot(int device, StandbySlot& s) {
  if (s.file) {
    // The callback is unhooked first because its context is the overview that the slot owns, and
    // the reset at the end destroys that.
    s.file->recorded = nullptr;
    s.file->recordedContext = nullptr;
  }
  if (s.file)
    if (AudioEngine* e = DriverOf(device)) {
      // Writing is switched off before the file is closed. Without a driver both calls are
      // skipped, but the slot is still forgotten.
      DevicesFileWrite(device, s.file, false);
      e->CloseStreamFile(s.file);
    }
  s = StandbySlot{};
}

void DeleteSlotFile(int device, StandbySlot& s) {
  // Copied because releasing the slot clears its spec, and the file is deleted only after the
  // engine has closed it.
  const FileSpec spec = s.spec;
  const bool had = s.file != nullptr || spec.name[0];
  ReleaseSlot(device, s);
  if (had && spec.name[0]) DeleteFileSpec(&spec);
}

// Makes the file of one take number: pre-sized, its header written, open
// in the engine for writing. dupFNErr when the name is taken.
int32_t MakeTakeFile(int device, StandbySlot& s, const FileSpec& pathSpec, const char* baseName, int take) {
  FileSpec spec = pathSpec;
  TakeFileName(spec.name, baseName, take, s.kind);
  FileRef ref = 0;
  // A name already in use ends the attempt here, before anything has been made that needs
  // removing.
  int32_t e = CreatePresizedFile(&spec, kTypeWAVE, s.fileSize, &ref);
  if (e != 0) return e;
  uint8_t header[kAiffHeaderSize] = {};
  const int32_t n = s.headerSize ? s.headerSize : kAiffHeaderSize;
  // The header already states the full pre-sized length; TruncateRecordedFile corrects the file
  // once the take's length is known. The header size must not exceed this array, as the write
  // below reads that many bytes from it.
  InitAudioFileHeader(header, kTypeWAVE, s.frames, AudioSampleRate(), s.channels, s.bits);
  e = FSWriteAt(ref, header, 0, n);
  // Our own reference is closed before the engine opens the same file.
  FSClose(ref);
  AudioEngine* engine = DriverOf(device);
  StreamFile* file = nullptr;
  if (e == 0) e = engine ? engine->OpenStreamFile(&spec, &file) : -1;
  if (e == 0 && !file) e = -1;
  if (e == 0 && DevicesFileWrite(device, file, true) > 0) e = -1;
  // From here on the file exists on disk, so a failure closes it in the engine and deletes it. The
  // slot receives the file only on success.
  if (e != 0) {
    if (file) engine->CloseStreamFile(file);
    DeleteFileSpec(&spec);
    return e;
  }
  s.file = file;
  s.spec = spec;
  s.take = take;
  return 0;
}

// Creates the channel's standby file from take `first` on; the take used,
// or a negative code.
int32_t CreateFrom(int device, int channel, const FileSpec& pathSpec, int first, int32_t frames, int channels,
                   int bits, int kind) {
  StandbySlot* s = StandbySlotOf(device, channel);
  if (!s) return -50;
  // The channel's earlier standby file goes first. This also resets the slot, so the fields must
  // be filled in after it.
  DeleteSlotFile(device, *s);
  s->capacity = s->frames = frames;
  s->channels = channels;
  s->kind = kind;
  s->bits = bits;
  s->type = kTypeWAVE;
  // With a null buffer the call serves only to give the header's size, from which the file size
  // follows.
  s->headerSize = InitAudioFileHeader(nullptr, kTypeWAVE, frames, AudioSampleRate(), channels, bits);
  s->fileSize = s->headerSize + frames * channels * (bits / 8);
  char base[kRecordBaseNameChars + 1];
  CopyCut(base, sizeof base, pathSpec.name);
  MakeValidFileName(base, '_');
  // Names already on disk are passed over up to take 9999. If 01 and 02 exist, a search from 1
  // returns 3.
  for (int take = std::max(first, 1); take < 10000; ++take) {
    const int32_t e = MakeTakeFile(device, *s, pathSpec, base, take);
    if (e == 0) return take;
    if (e != dupFNErr) {
      *s = StandbySlot{};
      return e;
    }
  }
  *s = StandbySlot{};
  return dupFNErr;
}

uint8_t* PathOf(int device, int channel) { return RecordPathOf(device, channel); }

}  // namespace

// ---- The overview gathered while recording ---------------------------------------

namespace {
// The smallest and largest sample of each of `channels` (1 or 2) channels
// over `frames` (> 0) interleaved 16-bit little-endian frames.
void ChannelExtremes(const uint8_t* data, int32_t frames, int channels, int32_t* lo, int32_t* hi) {
  const int32_t samples = frames * channels;
  int32_t i = 0;
  // The limits start reversed, so the first sample replaces both. With one channel the second pair
  // keeps these values and must not be used.
  lo[0] = lo[1] = 32767;
  hi[0] = hi[1] = -32768;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (samples >= 8) {
    // Eight samples a step; the lanes alternate left and right for a pair.
    __m128i vlo = _mm_set1_epi16(32767), vhi = _mm_set1_epi16(-32768);
    for (; i + 8 <= samples; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * i));
      vlo = _mm_min_epi16(vlo, v);
      vhi = _mm_max_epi16(vhi, v);
    }
    alignas(16) int16_t l[8], h[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), vlo);
    _mm_store_si128(reinterpret_cast<__m128i*>(h), vhi);
    for (int k = 0; k < 8; ++k) {
      // Even lanes are left and odd ones right. Eight is even, so the scalar loop that takes the
      // remaining samples can go on telling the channels apart by the parity of i.
      const int c = channels == 2 ? (k & 1) : 0;
      lo[c] = std::min<int32_t>(lo[c], l[k]);
      hi[c] = std::max<int32_t>(hi[c], h[k]);
    }
  }
#endif
  for (; i < samples; ++i) {
    // Put together from bytes, so alignment and host order do not matter; the cast to 16 bits
    // restores the sign.
    const int32_t v = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const int c = channels == 2 ? (i & 1) : 0;
    lo[c] = std::min(lo[c], v);
    hi[c] = std::max(hi[c], v);
  }
}
}  // namespace

void RecordedOverview::Add(int64_t frame, const uint8_t* data, int32_t bytes) {
  const int width = 2 * std::max(channels, 1);
  // A partial frame at the end of the block is dropped.
  int64_t count = bytes / width;
  // Frames already counted are skipped: with nextFrame at 100, a block of 100 frames from 60 loses
  // its first 40. A block that is wholly older ends with a count of 0 and changes nothing.
  if (frame < nextFrame) {
    const int64_t skip = std::min(count, nextFrame - frame);
    data += skip * width;
    count -= skip;
    frame += skip;
  }
  // Each finished point appends two bytes, low then high. Both limits restart at 0, so a point's
  // range always includes the zero line.
  auto endPoint = [&] {
    points.push_back(static_cast<uint8_t>(OverviewByte(low)));
    points.push_back(static_cast<uint8_t>(OverviewByte(high)));
    inPoint = 0;
    low = high = 0;
  };
  // A gap (frames the engine did not write) is silence.
  for (int64_t gap = count > 0 ? frame - nextFrame : 0; gap > 0;) {
    // Silence leaves low and high alone and only uses up frames of the point, so a long gap can
    // finish many points in turn.
    const int64_t take = std::min<int64_t>(gap, kFramesPerPoint - inPoint);
    inPoint += static_cast<int32_t>(take);
    gap -= take;
    nextFrame += take;
    if (inPoint == kFramesPerPoint) endPoint();
  }
  // A point's frames at a time: the extremes of each channel over the run,
  // then the point's low and high from them.
  while (count > 0) {
    const int32_t run = static_cast<int32_t>(std::min<int64_t>(count, kFramesPerPoint - inPoint));
    int32_t lo[2], hi[2];
    ChannelExtremes(data, run, channels == 2 ? 2 : 1, lo, hi);
    // A left run of -500..300 gives a high of 500 and a right run of -200..900 a low of -900. The
    // magnitude of -32768 would be 32768, which is why both are held at 32767.
    if (channels == 2) {
      // The left channel's magnitude up, the right one's down.
      high = std::max(high, std::min(std::max(hi[0], -lo[0]), 32767));
      low = std::min(low, -std::min(std::max(hi[1], -lo[1]), 32767));
    } else {
      low = std::min(low, lo[0]);
      high = std::max(high, hi[0]);
    }
    data += static_cast<ptrdiff_t>(run) * width;
    count -= run;
    nextFrame += run;
    inPoint += run;
    if (inPoint == kFramesPerPoint) endPoint();
  }
}

// Builds the overview for a file of the given length: a header with the frame count, then the
// points. The caller owns the handle, which is null when there is no memory.
Handle RecordedOverview::Make(int32_t frames) {
  const int32_t size = OverviewSizeFor(frames);
  Handle h = NewHandleClear(size);
  if (!h) return nullptr;
  auto* p = reinterpret_cast<uint8_t*>(h->data);
  Put32(p, static_cast<uint32_t>(frames));
  Put32(p + 4, 0);
  // Points past the file's length are left out, and points never gathered keep the zero bytes of
  // the cleared handle.
  const size_t whole = std::min(points.size(), static_cast<size_t>(size - kOverviewHeader));
  if (whole) std::memcpy(p + kOverviewHeader, points.data(), whole);
  // The point still being gathered when the take ended.
  if (inPoint > 0 && whole + 2 <= static_cast<size_t>(size - kOverviewHeader)) {
    p[kOverviewHeader + whole] = static_cast<uint8_t>(OverviewByte(low));
    p[kOverviewHeader + whole + 1] = static_cast<uint8_t>(OverviewByte(high));
  }
  return h;
}

namespace {
// The engine's callback for written data; the context is the overview that StartRecordingFiles
// attached to the file.
void GatherRecorded(void* context, int64_t frame, const uint8_t* data, int32_t bytes) {
  static_cast<RecordedOverview*>(context)->Add(frame, data, bytes);
}
}  // namespace

// Gives the file its overview, gathered or built in the background according to the preference.
// The result is 1 when the file has none afterwards, which FinishRecording reports as lack of
// memory, and 0 otherwise or when the file is gone.
int InstallRecordedOverview(int32_t id, RecordedOverview* overview) {
  uint8_t* r = GetAudioFile(id);
  if (!r) return 0;
  if (!(PrefsBlock()[kPrefsOption385] & 0x10)) {
    // "Create Overview after Recording": built from the file in the background.
    CreateOverview(id, true);
  } else if (Handle h = overview ? overview->Make(AF32(r, AF::Frames)) : nullptr) {
    FileSpec spec{};
    AudioFileSpecOf(&spec, r);
    // A file cut inside a point: that point holds only the frames kept,
    // read back from the file.
    const int32_t frames = AF32(r, AF::Frames);
    const int32_t tail = frames % kFramesPerPoint;
    // More frames were gathered than the file kept, so its last point also holds the extremes of
    // frames that were cut off.
    if (tail && overview->nextFrame > frames) {
      const int32_t width = 2 * std::max(overview->channels, 1);
      std::vector<uint8_t> data(static_cast<size_t>(tail) * width);
      FileRef ref = 0;
      if (FSpOpenRW(&spec, &ref) == 0) {
        // The byte position of the tail: the start of the data plus the frames of the whole
        // points.
        const int32_t at = AF32(r, AF::DataOffset) + (frames - tail) * width;
        RecordedOverview last;
        last.channels = overview->channels;
        // If the file cannot be opened or read, the point as gathered stays in place.
        if (FSReadAt(ref, data.data(), at, static_cast<int32_t>(data.size())) == 0) {
          // The tail is shorter than a point, so Add does not finish one and its limits are still
          // in low and high.
          last.Add(0, data.data(), static_cast<int32_t>(data.size()));
          // The last point is the final two bytes of the handle.
          auto* p = reinterpret_cast<uint8_t*>(h->data) + OverviewSizeFor(frames) - 2;
          p[0] = static_cast<uint8_t>(OverviewByte(last.low));
          p[1] = static_cast<uint8_t>(OverviewByte(last.high));
        }
        FSClose(ref);
      }
    }
    WriteOverviewFile(&spec, h, AF32(r, AF::Frames));
    // The record is fetched anew after the write. An older overview is detached before it is
    // disposed, so the record does not point to freed memory.
    r = GetAudioFile(id);
    if (Handle old = AudioFileOverview(r)) {
      SetAudioFileOverview(r, nullptr, 0);
      DisposeHandle(old);
    }
    SetAudioFileOverview(r, h, GetHandleSize(h));
  }
  r = GetAudioFile(id);
  return r && !AudioFileOverview(r) ? 1 : 0;
}

StandbySlot* StandbySlotOf(int device, int channel) {
  if (device < 0 || device >= kDeviceKinds || channel < 0 || channel >= kMaxStandbyChannels) return nullptr;
  return &gSlots[device][channel];
}
bool HasStandbyFile(int device, int channel) {
  const StandbySlot* s = StandbySlotOf(device, channel);
  return s && s->file;
}
// Zero means that no limit is known; StartRecordingFiles then leaves the end alone.
int32_t& MaxRecordLength() { return gMaxRecordLength; }
RecordingState& Recording() { return gRecording; }
bool RecordingFilesActive() { return gRecording.active != 0; }
DriveSpaceQuery& DriveSpaceHook() { return gSpace; }

int64_t StandbyShare(int64_t cluster, int64_t freeClusters, int files) {
  if (cluster <= 0 || files <= 0) return 0;
  const int64_t twoMegabytes = (2 * 1024 * 1024) / cluster;
  // Two megabytes, 1/256 of the free space and two clusters stay unused. With 4096-byte clusters,
  // 1,000,000 of them free and 2 files, this is (1000000 - 512 - 3906 - 2) / 2 = 497790 clusters.
  // On a nearly full drive it turns negative, which the caller's minimum test catches.
  const int64_t usable = (freeClusters - twoMegabytes - freeClusters / 256 - 2) / files;
  return cluster * std::min<int64_t>(kLargestStandbyShare / cluster, usable);
}

// A base of "Vocal.wav" with take 7 gives "Vocal-07" and with take 12 "Vocal-12", followed by the
// extension for the kind. A dot at the very start is not taken for an extension.
void TakeFileName(char* out, const char* baseName, int take, int kind) {
  std::string base = baseName;
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  const AudioFileType* t = FindTypeEntry(kTypeWAVE);
  const char* ext = kind == kStandbyLeft ? t->left : kind == kStandbyRight ? t->right : t->mono;
  std::snprintf(out, kFileSpecField, "%s-%s%d%s", base.c_str(), take < 10 ? "0" : "", take, ext);
}

int32_t CreateStandbyFile(int device, int channel, uint8_t* path, const FileSpec& pathSpec, int32_t frames,
                          int channels, int bits, int kind) {
  // The path holds the last take used. The new number is stored only on success, so a failed
  // attempt uses none up.
  const int take = CreateFrom(device, channel, pathSpec, Get16(path + RecordPathField::Take) + 1, frames, channels,
                              bits, kind);
  if (take < 0) return take;
  Put16(path + RecordPathField::Take, static_cast<uint16_t>(take));
  return 0;
}

// Makes the missing standby files and returns how many armed channels have one, or 0 when
// cancelled, on an error or with a full drive. With `force` nobody is asked for a path, and
// nothing happens unless files are to be made in advance.
int CreateStandbyFiles(bool force) {
  if (force && !PreallocateRecordFiles()) return 0;
  if (!force) {
    bool cancelled = false;
    ForEachArmed([&](int k, int i, ChannelRec&, ChannelRec*, int) {
      FileSpec spec{};
      // After the first cancel no further channel is asked.
      if (!cancelled && !RecordPathSpec(&spec, k, i) && !AskRecordPath(k, i, -1, true)) cancelled = true;
    });
    if (cancelled) return 0;
  }
  // Files per drive: new ones, and the existing ones of a drive that needs
  // new ones (they are made again at the common size).
  struct Drive {
    int drive;
    int newFiles;
    int oldFiles;
  };
  std::vector<Drive> drives;
  auto driveEntry = [&](int drive) -> Drive* {
    for (Drive& d : drives)
      if (d.drive == drive) return &d;
    // Channels on drives beyond this limit are left out of the space calculation.
    if (static_cast<int>(drives.size()) >= kMaxStandbyDrives) return nullptr;
    drives.push_back({drive, 0, 0});
    // Points into the vector, so it holds only until the next entry is added.
    return &drives.back();
  };
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    for (int i = 0; i < kMaxStandbyChannels; ++i) {
      StandbySlot& s = gSlots[k][i];
      FileSpec spec{};
      const bool armed = r && i < n && r[i].armed > 0;
      if (!armed || !RecordPathSpec(&spec, k, i)) {
        // A channel that is no longer armed, or has no path, gives its standby file back.
        if (s.file) DeleteSlotFile(k, s);
        continue;
      }
      // An interleaved pair takes twice the bytes of a mono file for the same time, so it counts
      // as two shares.
      const int shares = TrackStereoForm(r[i]) == 1 && PlaysStereoPairs(GetAudioDevice(k)) ? 2 : 1;
      if (Drive* d = driveEntry(spec.drive)) (s.file ? d->oldFiles : d->newFiles) += shares;
    }
  }
  int64_t share = kLargestStandbyShare;
  bool anyNew = false;
  // A drive that needs new files gives back its old ones first: all of its
  // files are made again at the common size.
  for (const Drive& d : drives)
    if (d.newFiles && d.oldFiles) DeleteStandbyFiles(true, d.drive);
  for (const Drive& d : drives) {
    if (!d.newFiles) continue;
    anyNew = true;
    int64_t cluster = 0, freeClusters = 0;
    const bool known = gSpace && gSpace(d.drive, &cluster, &freeClusters);
    const int64_t driveShare = known ? StandbyShare(cluster, freeClusters, d.newFiles + d.oldFiles) : 0;
    if (driveShare < kMinimumStandbyShare) {
      char letter[4];
      DriveText(d.drive, letter);
      AlertFormat(1, "[1][Drive \"@\"|is full.][Ok]", {letter});
      return 0;
    }
    // The smallest share of all drives wins, so that files on different drives can record equally
    // long.
    share = std::min(share, driveShare);
  }
  int count = 0;
  if (!anyNew) {
    ForEachArmed([&](int k, int i, ChannelRec&, ChannelRec*, int) { count += HasStandbyFile(k, i); });
    return count;
  }
  // A 16-bit mono frame is two bytes: a share of 100,000,000 bytes holds 50,000,000 frames.
  const int32_t frames = static_cast<int32_t>(share / 2);
  gMaxRecordLength = frames;
  // Streaming stays suspended while files are made and opened. Both exits below must restore it
  // with this same state.
  const uint32_t state = SuspendAudioStreaming();
  int32_t error = 0;
  for (int k = 0; k < kDeviceKinds && !error; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    for (int i = 0; r && i < n && i < kMaxStandbyChannels && !error; ++i) {
      // Channels that still have a file keep it.
      if (r[i].armed <= 0 || gSlots[k][i].file) continue;
      FileSpec spec{};
      if (!RecordPathSpec(&spec, k, i)) continue;
      uint8_t* path = PathOf(k, i);
      // A pair is one interleaved file where the device plays stereo pairs;
      // elsewhere the engine records the pair's first channel only.
      const int form = TrackStereoForm(r[i]);
      const bool pairs = PlaysStereoPairs(GetAudioDevice(k));
      const bool nextArmed = i + 1 < n && r[i + 1].armed > 0;
      if (form == 1 && pairs) {
        // One interleaved file; its bytes are kept within one share.
        const int32_t stereoFrames = std::min(frames, (kLargestStandbyShare - kAiffHeaderSize) / 4);
        error = CreateStandbyFile(k, i, path, spec, stereoFrames, 2, 16, kStandbyMono);
      } else if (form == 2 && nextArmed && i + 1 < kMaxStandbyChannels) {
        // A split pair: both halves share their take number.
        int first = Get16(path + RecordPathField::Take) + 1;
        // Both halves need the same number. If the left gets 5 but the right finds 5 taken and
        // gets 6, the search restarts at 6, where CreateFrom first deletes the files just made.
        for (;;) {
          const int left = CreateFrom(k, i, spec, first, frames, 1, 16, kStandbyLeft);
          if (left < 0) {
            error = left;
            break;
          }
          const int right = CreateFrom(k, i + 1, spec, left, frames, 1, 16, kStandbyRight);
          if (right < 0) {
            error = right;
            break;
          }
          if (right == left) {
            Put16(path + RecordPathField::Take, static_cast<uint16_t>(left));
            break;
          }
          first = right;
        }
        // The next channel already has its file as the right half.
        ++i;
      } else {
        error = CreateStandbyFile(k, i, path, spec, frames, 1, 16, kStandbyMono);
      }
    }
  }
  if (error) {
    // No partial set is left behind: one failure removes all standby files.
    DeleteStandbyFiles(false, 0);
    ReportError(error);
    RestoreAudioStreaming(state);
    return 0;
  }
  RestoreAudioStreaming(state);
  ForEachArmed([&](int k, int i, ChannelRec&, ChannelRec*, int) { count += HasStandbyFile(k, i); });
  return count;
}

int DeleteStandbyFiles(bool onDriveOnly, int drive) {
  int count = 0;
  bool suspended = false;
  uint32_t state = 0;
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    for (int i = 0; i < kMaxStandbyChannels; ++i) {
      StandbySlot& s = gSlots[k][i];
      if (!s.file) continue;
      // With `onDriveOnly` just the files of armed channels on that drive go, the ones that are
      // about to be made again.
      if (onDriveOnly && (s.spec.drive != drive || !(r && i < n && r[i].armed > 0))) continue;
      // Streaming is suspended once, and only if there is something to delete.
      if (!suspended) state = SuspendAudioStreaming();
      suspended = true;
      // Read before the slot is cleared; they are needed to put the take number back.
      const int take = s.take;
      const int kind = s.kind;
      DeleteSlotFile(k, s);
      ++count;
      // The unused number is handed back so that the next file can have it: a path at take 7 whose
      // file 7 is deleted returns to 6. A right half is skipped because its number was stored
      // through the left channel's path.
      if (kind != kStandbyRight && take > 0)
        if (uint8_t* path = PathOf(k, i))
          if (Get16(path + RecordPathField::Take) >= take) Put16(path + RecordPathField::Take, static_cast<uint16_t>(take - 1));
    }
  }
  if (suspended) RestoreAudioStreaming(state);
  return count;
}

// Unlike the deletions above, this leaves the file on disk.
void CloseStandbyFile(int device, int channel) {
  if (StandbySlot* s = StandbySlotOf(device, channel)) ReleaseSlot(device, *s);
}

bool IsStandbyFile(const FileSpec* spec) {
  for (auto& device : gSlots)
    for (StandbySlot& s : device)
      if (s.file && std::strcmp(s.spec.folder, spec->folder) == 0 && std::strcmp(s.spec.name, spec->name) == 0)
        return true;
  return false;
}

// Warns of each standby file that has vanished from the disk. If at least one has, all the others
// are deleted too, after a second alert.
void CheckStandbyFiles() {
  bool missing = false;
  for (auto& device : gSlots)
    for (StandbySlot& s : device) {
      if (!s.file) continue;
      char path[2 * kFileSpecField];
      FileSpec spec = s.spec;
      FSpGetPath(&spec, path);
      if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) continue;
      AlertFormat(1, "[1][WARNING:|Standby Recordingfile|\"@\"|not found!| ][BAD]", {s.spec.name});
      missing = true;
    }
  // The stored mark is cleared on the global path and on the paths of the group leaders, whether
  // or not a file is missing.
  GetGlobalRecordPath()[RecordPathField::Flags] &= static_cast<uint8_t>(~kPathStored);
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    DeviceChannelRecs(k, 0, &n);
    for (int i = 0; i < n; ++i)
      if (SongRecordPaths() && RecordGroupLeader(k, i) == i)
        if (uint8_t* p = RecordPathOf(k, i)) p[RecordPathField::Flags] &= static_cast<uint8_t>(~kPathStored);
  }
  if (!missing) return;
  AlertBox(1, "[1][Standby Recordingfiles are|deleted automatically when|^P quits, if not moved.|Switch off "
              "Record-Standby|to delete files within ^P.][Ok]");
  DeleteStandbyFiles(false, 0);
}

// ---- The record list ----------------------------------------------------------

void SizeRecordList() {
  int channels = 0;
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    DeviceChannelRecs(k, 0, &n);
    channels += n;
  }
  // Resizing can move the bytes, so it waits until nobody holds the list locked. With four
  // channels or fewer the size stays as it is.
  if (channels > 4 && gListLocks == 0) gRecordList.resize(kRecordListHeader + 8 * static_cast<size_t>(channels), 0);
  Put32(gRecordList.data() + 4, static_cast<uint32_t>(ListCapacity()));
}
uint8_t* LockRecordList() {
  ++gListLocks;
  return gRecordList.data();
}
void UnlockRecordList() {
  // An unlock without a matching lock is ignored, so the count cannot go negative.
  if (gListLocks > 0) --gListLocks;
}
int RecordEntryCount() { return ListCount(); }
// The pointer goes straight into the list's bytes and does not outlast a resize.
RecordEntry* RecordEntryAt(int index) {
  if (index < 0 || index >= ListCount()) return nullptr;
  return reinterpret_cast<RecordEntry*>(gRecordList.data() + kRecordListHeader + 8 * index);
}

int32_t ChannelRecordId(int device, int channel) {
  // The value the engine link gives the engine for the record: a truncated
  // address would never match on a 64-bit build.
  ChannelRec* r = GetDeviceChannelRec(device, channel);
  return r ? EngineOwnerValue(r) : 0;
}

int32_t StandbyRecordTarget(int32_t, int32_t, int32_t recordId, RecordTarget* out) {
  // Between the passes of a cycle recording the state is 255, so the engine gets no target then,
  // although RecordingFilesActive still says true.
  if (gRecording.active != 1) return -1;
  for (auto& device : gSlots)
    for (StandbySlot& s : device)
      if (s.running && s.file && s.recordId == recordId) {
        *out = RecordTarget{0, s.recordStart, s.recordLength, s.file, 0};
        return 0;
      }
  return -1;
}

// ---- Start and end of a recording -----------------------------------------------

int StartRecordingFiles(int32_t start, int32_t end) {
  gRecording = RecordingState{};
  Put32(gRecordList.data(), 0);
  if (!CreateStandbyFiles(false)) return 0;
  SizeRecordList();
  // The end is held to what a file can take: from 1000 with room for 500000 frames it is at most
  // 501000. The difference is taken in 64 bits so that it cannot overflow.
  if (gMaxRecordLength > 0 && static_cast<int64_t>(end) - start > gMaxRecordLength) end = start + gMaxRecordLength;
  int entries = 0;
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    AudioDevice* device = GetAudioDevice(k);
    bool any = false;
    for (int i = 0; r && i < n && i < kMaxStandbyChannels; ++i) any |= r[i].armed > 0 && gSlots[k][i].file && r[i].recording;
    if (!any || !device || !device->driver) continue;
    // The range and the target provider are in place before the device is switched to recording.
    SetDevicesPunchRange(k, start, end);
    if (auto provide = AudioEngineLink().SetRecordTargetProvider)
      provide(device->driver, reinterpret_cast<void*>(StandbyRecordTarget));
    for (int i = 0; i < n && i < kMaxStandbyChannels && entries < ListCapacity(); ++i) {
      StandbySlot& s = gSlots[k][i];
      if (r[i].armed <= 0 || !s.file || !r[i].recording) continue;
      s.running = true;
      s.recordStart = start;
      // Held to the slot's own capacity as well, since an interleaved file may have room for fewer
      // frames than the common maximum.
      s.recordLength = std::min(end - start, s.capacity);
      s.recordId = ChannelRecordId(k, i);
      s.entry = entries;
      s.lastRegion = -1;
      s.overview = std::make_unique<RecordedOverview>();
      s.overview->channels = s.channels;
      // The context is set before the callback, so the callback cannot run without its overview.
      s.file->recordedContext = s.overview.get();
      s.file->recorded = GatherRecorded;
      device->armedChannels |= 1u << i;
      // The file stays -1 until the first pass ends; FinishRecording uses that to tell a new take
      // from a further pass.
      RecordEntry* e = reinterpret_cast<RecordEntry*>(gRecordList.data() + kRecordListHeader + 8 * entries);
      *e = RecordEntry{-1, static_cast<int8_t>(i), static_cast<int8_t>(k), static_cast<int8_t>(s.kind), 0};
      ++entries;
      Put32(gRecordList.data(), static_cast<uint32_t>(entries));
    }
    if (gRecording.firstDevice < 0) gRecording.firstDevice = k;
    gRecording.deviceMask |= 1u << k;
    SetDevicesRecording(k, true);
  }
  if (entries > 0) {
    // Set last: until now StandbyRecordTarget has answered -1, so the engine gets no target while
    // entries are still being filled in.
    gRecording.active = 1;
    gRecording.recordEnd = end;
  }
  return entries;
}

// Enters the slot's file into the song with the take as region 0. The frame count is still the
// whole pre-sized length, and TruncateRecordedFile reduces it later. The result is the new id or
// -1.
int32_t CreateRecordedAudioFile(int device, int channel, int32_t start, int32_t length) {
  StandbySlot* s = StandbySlotOf(device, channel);
  if (!s || !s->spec.name[0]) return -1;
  const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
  uint8_t* r = id >= 0 ? GetAudioFile(id) : nullptr;
  if (!r) return -1;
  std::memcpy(r + AF::Name, s->spec.name, std::min<size_t>(std::strlen(s->spec.name), kAudioFileNameChars));
  std::memcpy(r + AF::Folder, s->spec.folder, std::min<size_t>(std::strlen(s->spec.folder), kAudioFolderChars));
  r[AF::Found] = 1;
  SetAF32(r, AF::Type, static_cast<int32_t>(s->type));
  SetAF32(r, AF::FileSize, s->fileSize);
  SetAF32(r, AF::DataOffset, s->headerSize);
  SetAF32(r, AF::Frames, s->frames);
  SetAF32(r, AF::Rate, AudioSampleRate());
  SetAF16(r, AF::Channels, static_cast<int16_t>(s->channels));
  SetAF16(r, AF::Bits, static_cast<int16_t>(s->bits));
  SetAF16(r, AF::Drive, static_cast<int16_t>(s->spec.drive));
  r[AF::Side] = s->kind == kStandbyRight ? 1 : 0;
  uint8_t* region = RegionOf(r, 0);
  SetAF32(region, RF::Start, start);
  SetAF32(region, RF::Length, length);
  r[AF::Flags] |= 0x01 | 0x08;
  AudioFilesChanged() = true;
  if (gMarkPlayListForRebuild) gMarkPlayListForRebuild();
  // The audio window lists the take at once, in its sort order.
  SortFiles(CurrentSong()[AudioWindowByte::SortMode], false);
  updates::PostUpdateMessage(1032, nullptr, -1, 0, nullptr, nullptr, 0x2000);
  return id;
}

// Cuts the file behind its last region, but not below `minimum`: regions ending at 48000 and 96000
// keep 96000 frames. A file is never made longer, and one that cannot be opened keeps its frame
// count.
void TruncateRecordedFile(int32_t id, int32_t minimum) {
  uint8_t* r = GetAudioFile(id);
  if (!r) return;
  int32_t keep = minimum;
  for (int32_t i = 0; i < AF32(r, AF::Count); ++i) {
    uint8_t* g = RegionOf(r, i);
    keep = std::max(keep, AF32(g, RF::Start) + AF32(g, RF::Length));
  }
  if (keep < AF32(r, AF::Frames)) {
    FileSpec spec{};
    AudioFileSpecOf(&spec, r);
    FileRef ref = 0;
    if (FSpOpenRW(&spec, &ref) == 0) {
      // The open reference is lent to the record for the time of the cut and taken out again
      // before the file is closed.
      Put16(r + AF::FileRef, static_cast<uint16_t>(ref));
      int32_t size = 0;
      if (TruncateAudioFile(r, keep, &size) == 0) {
        r = GetAudioFile(id);
        SetAF32(r, AF::Frames, keep);
        if (size > 0) SetAF32(r, AF::FileSize, size);
      }
      Put16(GetAudioFile(id) + AF::FileRef, 0);
      FSClose(ref);
    }
  }
  AudioFilesChanged() = true;
}

int32_t PlaceRecordedTake(int, int channel, int32_t file, int32_t position, int32_t region) {
  uint8_t* song = CurrentSong();
  if (!song) return -1;
  const int32_t folder = Get16(song + SongField::RecordFolder);
  const int track = AudioTrackOfChannel(folder, channel);
  // The record start is a song position; the folder's events count from its start.
  if (track <= 0) return -1;
  const int32_t at = LaunchPosition(folder, position);
  // A recording region waiting there takes the take.
  if (uint8_t* waiting = FindRecordRegionLaunch(folder, track, at)) {
    Put16(waiting + 12, static_cast<uint16_t>(file));
    Put16(waiting + 22, static_cast<uint16_t>(region));
    PlayListStale() = true;
    PostUpdateEx(1076, nullptr, folder, nullptr, nullptr);
    return file;
  }
  const int32_t placed = NewRegionEventEx(folder, file, region, at, track, false, 0);
  // The folder's windows show the new object.
  if (placed >= 0) PostUpdateEx(135, nullptr, folder, nullptr, nullptr);
  return placed;
}

namespace {
// The recording regions the record start made: (folder, track, position).
struct PreparedRegion {
  int32_t folder;
  int track;
  int32_t position;
};
// Positions are in the folder's time, as FindRecordRegionLaunch expects them.
std::vector<PreparedRegion> gPrepared;

// The prepared regions no take went into are taken away.
void RemoveEmptyPreparedRegions() {
  bool removed = false;
  // A region that took a take now has a real file and is no longer found here, so this deletes
  // just the ones still empty.
  for (const PreparedRegion& p : gPrepared)
    if (uint8_t* e = FindRecordRegionLaunch(p.folder, p.track, p.position)) {
      StructLock();
      DeleteEventCells(e, -1);
      StructUnlock();
      removed = true;
    }
  if (removed && !gPrepared.empty()) {
    PlayListStale() = true;
    PostUpdateEx(1076, nullptr, gPrepared.front().folder, nullptr, nullptr);
  }
  gPrepared.clear();
}
}  // namespace

// Puts an empty recording region on the track of each recording channel, so it needs the list made
// by StartRecordingFiles. The result is the number made.
int PrepareRecordRegions(int32_t position) {
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  const int32_t folder = Get16(song + SongField::RecordFolder);
  const int32_t at = LaunchPosition(folder, position);
  int made = 0;
  for (int n = 0; n < RecordEntryCount(); ++n) {
    const int track = AudioTrackOfChannel(folder, RecordEntryAt(n)->channel);
    // A region already waiting at the position is used as it is. It is not noted in gPrepared, so
    // it stays when the recording brings no take.
    if (track <= 0 || FindRecordRegionLaunch(folder, track, at)) continue;
    StructLock();
    const bool ok = NewRegionEventEx(folder, kRecordRegionFile, 0, at, track, false, 0) != -4;
    StructUnlock();
    if (!ok) continue;
    gPrepared.push_back(PreparedRegion{folder, track, at});
    ++made;
  }
  if (made) PostUpdateEx(1076, nullptr, folder, nullptr, nullptr);
  return made;
}

// Ends a recording or, with `keepOpen`, just one pass of it. The first half describes what was
// recorded as files and regions; the second closes the files and resets the state. The result
// counts the takes kept, which is 0 for a pass that leaves the files open.
int FinishRecording(bool cancel, int32_t minimumKeep, int32_t offset, int32_t recorded, bool keepOpen) {
  int kept = 0;
  bool shortOfMemory = false;
  bool addedToExisting = false;
  int32_t firstFile = -1;
  if (!cancel && recorded > 0) {
    for (int k = 0; k < kDeviceKinds; ++k)
      for (int i = 0; i < kMaxStandbyChannels; ++i) {
        StandbySlot& s = gSlots[k][i];
        if (!s.running) continue;
        const int32_t start = std::min(offset, s.capacity);
        // The region must fit the file: with a capacity of 1000, an offset of 900 and 300 recorded
        // frames it starts at 900 and is 100 long.
        int32_t length = std::max(0, std::min(s.capacity - start, recorded));
        // The region ends where the engine's data ends: the parts still on
        // their way to the disk when streaming stopped are not in the file.
        // A pass of a file kept open is still being written: its region is
        // the pass's whole length.
        if (s.file && !keepOpen) {
          const int64_t frameBytes = std::max(1, s.channels * s.bits / 8);
          // The end of the written data is a byte position in the file: 88244 with the data at 44
          // and two bytes a frame means 44100 frames.
          const int64_t written = (s.file->cache.writtenEnd - s.file->dataOffset) / frameBytes;
          length = static_cast<int32_t>(std::clamp<int64_t>(written - start, 0, length));
        }
        RecordEntry* e = RecordEntryAt(s.entry);
        if (e && e->file < 0) {
          e->file = CreateRecordedAudioFile(k, i, start, length);
          s.lastRegion = 0;
        } else if (e) {
          // Later passes go into the same file, each as a further region.
          const int32_t region = AddRegion(e->file, 0, false);
          if (uint8_t* g = region >= 0 ? GetRegionAt(e->file, region) : nullptr) {
            SetAF32(g, RF::Start, start);
            SetAF32(g, RF::Length, length);
            s.lastRegion = region;
          } else {
            // Without a region there is nothing to place for this pass.
            s.lastRegion = -1;
          }
          addedToExisting = true;
        }
        if (e && firstFile < 0) firstFile = e->file;
        // A pass of a cycle recording is placed as soon as it ends.
        if (keepOpen && e && e->file >= 0 && s.lastRegion >= 0 && gRecording.startPosition > 0)
          PlaceRecordedTake(k, i, e->file, gRecording.startPosition, s.lastRegion);
      }
    // The halves of a split pair are linked.
    for (int n = 0; n + 1 < RecordEntryCount(); ++n) {
      RecordEntry* l = RecordEntryAt(n);
      RecordEntry* r = RecordEntryAt(n + 1);
      // The halves are neighbours in the list because channels are entered in order. Each one
      // stores the other's id plus 4.
      if (l->kind != kStandbyLeft || r->kind != kStandbyRight || l->file < 0 || r->file < 0) continue;
      SetAF32(GetAudioFile(l->file), AF::Partner, r->file + 4);
      SetAF32(GetAudioFile(r->file), AF::Partner, l->file + 4);
    }
  }
  if (cancel || !keepOpen) {
    for (int k = 0; k < kDeviceKinds; ++k) {
      if (gRecording.deviceMask & (1u << k)) {
        // The devices stop recording before any of their files is closed.
        SetDevicesRecording(k, false);
        if (AudioDevice* d = GetAudioDevice(k)) d->armedChannels = 0;
      }
      for (int i = 0; i < kMaxStandbyChannels; ++i) {
        StandbySlot& s = gSlots[k][i];
        if (!s.running) continue;
        RecordEntry* e = RecordEntryAt(s.entry);
        s.running = false;
        if (s.file) {
          s.file->recorded = nullptr;
          s.file->recordedContext = nullptr;
        }
        // Moved out of the slot because ReleaseSlot destroys what the slot owns, while the
        // overview is needed after the file has been cut.
        std::unique_ptr<RecordedOverview> overview = std::move(s.overview);
        // After a cancel the slot keeps its open file, which can serve the next recording.
        if (cancel || !e || e->file < 0) continue;
        // The take is closed in the engine and becomes the file of the song.
        const int32_t id = e->file;
        const int32_t region = s.lastRegion;
        // The order matters: the engine closes the file, then it is cut, and the overview is made
        // for the final number of frames.
        ReleaseSlot(k, s);
        TruncateRecordedFile(id, minimumKeep);
        shortOfMemory |= InstallRecordedOverview(id, overview.get()) != 0;
        if (gRecording.startPosition > 0 && region >= 0 && recorded > 0)
          PlaceRecordedTake(k, i, id, gRecording.startPosition, region);
        ++kept;
      }
    }
    gRecording = RecordingState{};
    // All takes have been placed by now, so whatever is still empty is not needed.
    RemoveEmptyPreparedRegions();
    if (shortOfMemory) AlertBox(1, "[1][Out of memory!|^P needs more|memory to display|Waveforms.][Continue]");
    if (!kept && !PreallocateRecordFiles()) DeleteStandbyFiles(false, 0);
    // The slots of the kept takes are free again; with files made in advance, they get new ones at
    // once.
    if (!cancel) CreateStandbyFiles(true);
  } else {
    // The pass is over but the files stay open, and the slots stay marked as running.
    gRecording.active = 255;
  }
  (void)addedToExisting;
  (void)firstFile;
  return kept;
}
