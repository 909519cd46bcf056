/*
 * Reads two older project layouts into a newly created project. ReadPlayFile and ReadOldVipFile
 * load the whole file into memory, walk it with a bounded Stream, check the counts before
 * CreateOldVip makes the project, then add the objects track by track. An object needs an open
 * source project: one reader finds it by folder and name, the other by the number given while the
 * file's source table was read. FinishOldVip then runs the range, marker and header readers in
 * that order on the same cursor. Data that ends too early makes a reader return null or 0.
 */
#include "trelvo/store/OldProjectFormats.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipChunks.h"

namespace {

enum : UINT {
  kTextTooManyTracks = 625,
  kTextLoadVip = 562,
  kTextBehindSample = 21243,
  kTextContinue = 21247,
  kTextCancel = 21368,
};

constexpr size_t kMaxOldFileBytes = 256u * 1024 * 1024;
constexpr LONG kOldVipHeaderBytes = 36;
constexpr LONG kOldTrackRecordBytes = 566;  // the layout's last field ends at 566
// Shorter stored objects are spread out to this layout before CreateObjectFromOldRecord reads
// them.
constexpr LONG kOldObjectLayoutBytes = 110;
constexpr LONG kMaxOldRecordBytes = 65536;
// Four values from offset 0 and a 30-byte name at 32, which ends at 62.
constexpr LONG kOldRangeBytes = 62;
constexpr LONG kOldSkippedBytes = 64;
// The position, a flag word at 4 and a 30-byte name at 20, which ends at 50.
constexpr LONG kOldMarkerBytes = 50;
// The highest time unit code (hours and minutes).
constexpr LONG kLastTimeFormat = 18;

std::string Text(UINT id) {
  char buffer[1024];
  LoadResString(id, buffer, sizeof buffer);
  return buffer;
}

// A bounded cursor over the file's bytes.
class Stream {
 public:
  Stream(const std::vector<BYTE>& bytes, size_t at) : data_(bytes.data()), size_(bytes.size()), at_(at) {}
  // The next n bytes, or null when the file ends before them.
  const BYTE* Take(size_t n) {
    // Comparing with the bytes left, instead of adding n to the position, cannot overflow. It
    // needs at_ never to pass size_, which also binds whoever moves the position through at().
    if (n > size_ - at_) return nullptr;
    const BYTE* p = data_ + at_;
    at_ += n;
    return p;
  }
  bool Long(LONG* v) {
    const BYTE* p = Take(4);
    if (p) *v = GetLe32s(p);
    return p != nullptr;
  }
  // Whether `count` records of `bytes` each can still be in the file.
  bool Fits(LONG count, LONG bytes) const {
    // Counts come straight from the file, so negative ones are refused and the product is formed
    // in 64 bits: 100000 records of 65536 bytes would overflow 32.
    if (count < 0 || bytes < 0) return false;
    return static_cast<unsigned long long>(count) * static_cast<unsigned long long>(bytes) <= size_ - at_;
  }
  const BYTE* data() const { return data_; }
  size_t size() const { return size_; }
  // Gives out the position itself, so that the list and header readers move this same cursor.
  size_t* at() { return &at_; }

 private:
  const BYTE* data_;
  size_t size_;
  size_t at_;
};

bool ReadAll(HMMIO file, std::vector<BYTE>* out) {
  // Reading starts at the beginning wherever the caller left the file position, so the readers
  // step over the leading bytes themselves.
  if (mmioSeek(file, 0, SEEK_SET) != 0) return false;
  BYTE buffer[65536];
  for (;;) {
    // A negative count is a read error and 0 the end of the file. The size limit is tested before
    // the bytes are added.
    const LONG got = mmioRead(file, reinterpret_cast<char*>(buffer), sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    if (out->size() + static_cast<size_t>(got) > kMaxOldFileBytes) return false;
    out->insert(out->end(), buffer, buffer + got);
  }
}

// Tests the upper limit alone; a count of zero or less passes and is refused by the callers.
bool TrackCountFits(LONG tracks) {
  if (tracks <= kMaxVipTracks) return true;
  MessageBoxText(host::Format(Text(kTextTooManyTracks).c_str(), kMaxVipTracks).c_str(), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

ProjektInfo* CreateOldVip(const char* fileName, LONG tracks, LONG length, LONG rate, LONG templateIndex, int show) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_VIP;
  p.pp_Channels = tracks;
  p.pp_Rate = rate;
  // A negative length becomes 0 and a huge one is cut to 2013265920, which still leaves room below
  // the largest LONG.
  p.pp_Sample.sp_Length = std::clamp<LONG>(length, 0, 0x78000000);
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM;
  p.pp_TemplateIndex = templateIndex;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  GetFileNamePart(fileName ? fileName : "", p.pp_Name);
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, g_Settings.VipDirectory);
  ProjektInfo* vip = CreateProjekt(&p);
  if (!vip) return nullptr;
  // The window is created before the contents are read, but FinishOldVip is what shows it.
  if (show) CreateProjectWindow(vip);
  vip->pi_Displays = 1;
  vip->pi_CurrentDisplay = 0;
  vip->pi_DrawMode = 0;
  vip->pi_Rate = rate;
  MarkActiveDisplay(vip);
  ResetProjectView(vip);
  return vip;
}

// The end of both readers: the closing trio, kept file names, the undo
// snapshot and the window.
ProjektInfo* FinishOldVip(ProjektInfo* vip, Stream& in, int show, bool redraw) {
  // The order is that of the file: each reader leaves the cursor where the next one starts, and
  // the first failure skips the rest.
  if (!ReadOldRangeList(vip, in.data(), in.size(), in.at(), nullptr) ||
      !ReadOldMarkerList(vip, in.data(), in.size(), in.at(), nullptr) ||
      !ApplyOldProjectHeader(vip, in.data(), in.size(), in.at(), nullptr))
    return nullptr;
  vip->pi_KeepFileNames = 1;
  // Taken after the header has been applied, so the snapshot covers the loaded state.
  SaveUndoSnapshot(vip, kTextLoadVip, 1, 0);
  if (redraw) RedrawProject(vip);
  if (show) ShowProjectWindow(vip, 1);
  return vip;
}

ProjektInfo* FindSourceByName(const char* folder, const char* name) {
  ProjectParams params{};
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, folder);
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
  if (ProjektInfo* p = FindOpenWaveProject(&params)) return p;
  // The folder may be stored with a closing separator, so "C:\Wav\" is tried again as "C:\Wav". A
  // folder that is just one separator is left alone.
  size_t n = std::strlen(params.pp_Folder);
  if (n > 1 && (params.pp_Folder[n - 1] == '\\' || params.pp_Folder[n - 1] == '/')) {
    params.pp_Folder[n - 1] = '\0';
    return FindOpenWaveProject(&params);
  }
  return nullptr;
}

// Fades that do not fit between start and end are dropped.
void SetFades(PlayListEntry* o, LONG in, LONG out) {
  // Both times must be set before this runs. From 1000 to 5000 the span is 4000: a fade of 4000
  // stays, one of 4001 becomes 0. The fades are checked separately, not as a sum, and an end
  // before the start drops both.
  const LONGLONG span = static_cast<LONGLONG>(o->ple_EndZeit) - o->ple_StartZeit;
  o->ple_FadeInLength = in < 0 || in > span ? 0 : in;
  o->ple_FadeOutLength = out < 0 || out > span ? 0 : out;
}

}  // namespace

// Returns 1 to go on with the load, even if this record was dropped, and 0 when no entry could be
// created, which makes ReadPlayFile give up. The record must have at least 84 bytes, the end of
// the name at 54.
int CreateObjectFromPlayListRecord(SampleInfo* track, const BYTE* r, ProjektInfo* source) {
  const LONG sourceStart = GetLe32s(r + 0), sourceEnd = GetLe32s(r + 4);
  const DWORD sourceFlags = GetLe32(r + 16);
  // Bit 0x4000 of the source flags lifts the check on the end; the start is checked in either
  // case.
  if (source->pi_Length < sourceStart || (!(sourceFlags & 0x4000) && source->pi_Length < sourceEnd)) {
    MessageBoxId(kTextBehindSample, MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  SampleInfo* channel = ChannelAt(source, GetLe16(r + 52));
  if (!channel) return 1;
  PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__);
  if (!o) return 0;
  o->ple_PI = source;
  o->ple_SI = channel;
  o->ple_SourceStart = sourceStart;
  o->ple_SourceEnd = sourceEnd;
  o->ple_StartZeit = GetLe32s(r + 8);
  o->ple_EndZeit = GetLe32s(r + 12);
  o->ple_Hotspot = GetLe32s(r + 20);
  o->ple_Flags = GetLe32(r + 24);
  o->ple_LoopStart = GetLe32s(r + 28);
  o->ple_Group = GetLe16(r + 32);
  o->ple_SavedGroup = GetLe16(r + 34);
  o->ple_LoopEnd = GetLe32s(r + 36);
  SetFades(o, GetLe32s(r + 40), GetLe32s(r + 44));
  o->ple_Volume = GetLe32s(r + 48);
  o->ple_FadeInShare = 0.0;
  o->ple_FadeOutShare = 0.0;
  o->ple_TimeStamp = -1;
  GetText(r + 54, 30, o->ple_Name, sizeof o->ple_Name);
  // The channel is locked once the entry exists, so the early returns above have nothing to undo.
  // The object enters the track with its fields already filled.
  LockSample(channel);
  InsertObjectSorted(o, track);
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  return 1;
}

// Expects the full 110-byte layout, as the last two bytes are read. The result is used as in
// CreateObjectFromPlayListRecord, except that 0 can also mean the user chose to cancel.
int CreateObjectFromOldRecord(SampleInfo* track, const BYTE* r, ProjektInfo* source) {
  SampleInfo* channel = ChannelAt(source, GetLe16(r + 32));
  if (!channel) return 1;
  DWORD flags = GetLe32(r + 60);
  const LONG sourceStart = GetLe32s(r + 36), sourceEnd = GetLe32s(r + 40);
  // Bit 0x40 lifts both checks here, the one on the start as well as the one on the end.
  if (!(flags & 0x40) && (source->pi_Length < sourceStart || source->pi_Length < sourceEnd)) {
    // Continue drops the object, Cancel ends the load.
    return TwoReqId(kTextBehindSample, kTextContinue, kTextCancel, nullptr) == 1 ? 1 : 0;
  }
  PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__);
  if (!o) return 0;
  o->ple_PI = source;
  o->ple_SI = channel;
  GetText(r + 0, 30, o->ple_Name, sizeof o->ple_Name);
  o->ple_SourceStart = sourceStart;
  o->ple_SourceEnd = sourceEnd;
  o->ple_StartZeit = GetLe32s(r + 44);
  o->ple_EndZeit = GetLe32s(r + 48);
  o->ple_Hotspot = GetLe32s(r + 56);
  o->ple_LoopStart = GetLe32s(r + 64);
  o->ple_LoopEnd = GetLe32s(r + 68);
  o->ple_Group = GetLe16(r + 72);
  o->ple_SavedGroup = GetLe16(r + 74);
  SetFades(o, GetLe32s(r + 76), GetLe32s(r + 80));
  o->ple_Volume = GetLe32s(r + 84);
  o->ple_LeftBorder = GetLe32s(r + 92);
  o->ple_RightBorder = GetLe32s(r + 96);
  // The cast keeps the sign: a stored byte of 255 becomes -1.
  o->ple_FadeInShape = static_cast<signed char>(r[108]);
  o->ple_FadeOutShape = static_cast<signed char>(r[109]);
  o->ple_TimeStamp = -1;
  if (flags & 0x1000) {
    // The object is its track's own take.
    char name[MAX_PATH];
    GetFileNamePart(GetProjectFileName(source), name);
    host::CopyBounded(track->si_TakeFile, sizeof track->si_TakeFile, name);
    // The bit has done its work once the track knows the file name, so it is removed before the
    // flags reach the object.
    flags &= ~0x1000u;
  }
  o->ple_Flags = flags;
  LockSample(channel);
  InsertObjectSorted(o, track);
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  return 1;
}

ProjektInfo* ReadPlayFile(HMMIO file, const char* fileName, int show) {
  EnsureProjectFileStrings();
  std::vector<BYTE> bytes;
  if (!file || !ReadAll(file, &bytes)) return nullptr;
  Stream in(bytes, 0);
  if (!in.Take(8)) return nullptr;
  // 1. Track counts 1, 2, 4 and 8 choose the templates 0 to 3.
  LONG tracks = 0, length = 0;
  if (!in.Long(&tracks) || !in.Long(&length)) return nullptr;
  if (!TrackCountFits(tracks)) return nullptr;
  // A count without a template, such as 3, gives -1 and ends the load before a project is created.
  LONG templateIndex = tracks == 1 ? 0 : tracks == 2 ? 1 : tracks == 4 ? 2 : tracks == 8 ? 3 : -1;
  if (templateIndex < 0) return nullptr;
  // 2.
  ProjektInfo* vip = CreateOldVip(fileName, tracks, length, 22050, templateIndex, show);
  if (!vip) return nullptr;
  // 3.
  for (LONG t = 0; t < tracks; ++t) {
    SampleInfo* track = ChannelAt(vip, t);
    LONG count = 0;
    // This check covers the whole run of records, so Take in the loop below cannot return null.
    if (!in.Long(&count) || !in.Fits(count, kPlayObjectRecordBytes)) return nullptr;
    for (LONG i = 0; i < count; ++i) {
      const BYTE* r = in.Take(kPlayObjectRecordBytes);
      char folder[131], name[131];
      GetText(r + 84, 130, folder, sizeof folder);
      GetText(r + 214, 130, name, sizeof name);
      // Open projects are searched first, so a file used by several objects is not loaded again
      // for each.
      ProjektInfo* source = FindSourceByName(folder, name);
      if (!source && name[0]) {
        char path[MAX_PATH];
        MakePath(folder, name, path);
        const bool hd = GetLe32(r + 16) & 0x8000;
        const LONG type = hd ? OPEN_HD_PROJECT : OPEN_RAM_PROJECT;
        source = LoadWaveProject(path, nullptr, type, 1, nullptr, nullptr, nullptr, 0);
      }
      // An object without a source is dropped and the load goes on; its record has already been
      // stepped over.
      if (source && track && !CreateObjectFromPlayListRecord(track, r, source)) return nullptr;
    }
  }
  // 4.
  LONG rate = 0;
  if (!in.Long(&rate)) return nullptr;
  // The rate is stored behind the tracks, so the project was created with 22050. A value outside 1
  // to 1000000 leaves that, and the old header may still replace it.
  if (rate > 0 && rate <= 1000000) vip->pi_Rate = rate;
  return FinishOldVip(vip, in, show, false);
}

ProjektInfo* ReadOldVipFile(HMMIO file, const char* fileName, int show) {
  EnsureProjectFileStrings();
  std::vector<BYTE> bytes;
  if (!file || !ReadAll(file, &bytes)) return nullptr;
  Stream in(bytes, 0);
  if (!in.Take(12)) return nullptr;
  const BYTE* h = in.Take(kOldVipHeaderBytes);
  if (!h) return nullptr;
  // The file states its own record sizes, and the cursor moves by these and not by the sizes known
  // here.
  const LONG trackBytes = GetLe32s(h + 4), pointBytes = GetLe32s(h + 8), objectBytes = GetLe32s(h + 12);
  const LONG tracks = GetLe32s(h + 20), length = GetLe32s(h + 24), files = GetLe32s(h + 28);
  LONG rate = GetLe32s(h + 32);
  // Record sizes the file cannot mean are refused: a point holds three
  // words, objects of fewer than 106 bytes are of a format not read here.
  if (tracks < 1 || trackBytes < 0 || trackBytes > kMaxOldRecordBytes || pointBytes < 12 ||
      pointBytes > kMaxOldRecordBytes || objectBytes < 106 || objectBytes > kMaxOldRecordBytes ||
      !in.Fits(files, kFileRecordBytes))
    return nullptr;
  if (!TrackCountFits(tracks)) return nullptr;
  // An implausible rate does not end the load: a stored 0, for example, becomes 44100.
  if (rate <= 0 || rate > 1000000) rate = 44100;
  // 1.
  ProjektInfo* vip = CreateOldVip(fileName, tracks, length, rate, 9, show);
  if (!vip) return nullptr;
  g_LoaderStatus &= ~0x18u;
  // 2. The sources, numbered in file order.
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) w->pi_FileIndex = -1;
  ProjectLoad load;
  load.pl_FileName = fileName;
  load.pl_Project = vip;
  if (fileName) GetFolderPart(fileName, load.pl_Folder);
  for (LONG i = 0; i < files; ++i) {
    // Cannot be null, since the room for all file records was checked with the header.
    const BYTE* r = in.Take(kFileRecordBytes);
    if (!ResolveProjectFile(load, r, i)) {
      RedrawProject(vip);
      return nullptr;
    }
  }
  // 3. to 5. The tracks with their objects and envelope points.
  const LONG storedTrackBytes = trackBytes < 51 ? 50 : trackBytes;
  // One size moves the cursor, the other limits the copy. A stated size of 40 counts as 50; a
  // record of 600 bytes moves the cursor by 600 but has just its first 566 copied.
  const LONG readable = std::min(storedTrackBytes, kOldTrackRecordBytes);
  for (LONG t = 0; t < tracks; ++t) {
    SampleInfo* track = ChannelAt(vip, t);
    const BYTE* stored = in.Take(static_cast<size_t>(storedTrackBytes));
    if (!stored || !track) return nullptr;
    // Zero-filled, so that bytes a short record lacks read as 0.
    BYTE r[kOldTrackRecordBytes] = {};
    std::memcpy(r, stored, static_cast<size_t>(readable));
    const LONG objects = GetLe32s(r + 0), volumePoints = GetLe32s(r + 4);
    // A record of 50 bytes ends before this count and so has no pan points.
    const LONG panPoints = storedTrackBytes >= 51 ? GetLe32s(r + 50) : 0;
    if (!in.Fits(objects, objectBytes)) return nullptr;
    TrackEffectBlock& e = track->si_Effects;
    // Fields the stored record does not reach keep the track's own values.
    auto has = [&](LONG offset, LONG width) { return storedTrackBytes >= 55 && offset + width <= readable; };
    const LONG inputs = g_GlobalInfo->gi_WaveInDevices, outputs = g_GlobalInfo->gi_WaveOutDevices;
    // With a record of 60 bytes this field is taken, as 54 + 4 is within 60, while the next one at
    // 58 would end at 62 and is left alone.
    if (has(54, 4)) {
      // The stored number may exceed the devices present now. The inner max keeps the upper bound
      // at 0 when there are none, because std::clamp needs its bounds in order.
      track->si_RecDevice = std::clamp<LONG>(GetLe32s(r + 54), 0, std::max<LONG>(inputs - 1, 0));
      GetTrackFileState(vip, track)->tf_RecordDevice = track->si_RecDevice;
    }
    if (has(58, 4))
      GetTrackRouting(track)->tr_Target = std::clamp<LONG>(GetLe32s(r + 58), 0, std::max<LONG>(outputs - 1, 0));
    if (has(62, 4)) e.te_Flags = GetLe32(r + 62);
    if (has(74, 8)) {
      e.te_Pan = GetFloat(r + 74);
      e.te_Value = GetLe32s(r + 78);
    }
    for (int b = 0; b < 3; ++b) {
      // The bands start at 98, 110 and 122, their filter blocks at 266, 386 and 506. Each is
      // tested separately, so a shorter record can supply the bands without the filters.
      if (has(98 + 12 * b, 12)) {
        e.te_Eq[b].eb_Gain = GetFloat(r + 98 + 12 * b);
        e.te_Eq[b].eb_Frequency = GetFloat(r + 102 + 12 * b);
        e.te_Eq[b].eb_Width = GetFloat(r + 106 + 12 * b);
        e.te_Eq[b].eb_Type = EQ_PEAK;
      }
      if (has(266 + 120 * b, kEqFilterBytes)) DecodeEqFilter(r + 266 + 120 * b, &e.te_EqFilter[b]);
    }
    if (has(238, 28)) {
      // Rebuilds the block DecodeEcho expects: the delay goes in twice, for 500 as the integer at
      // 0 and as 500.0 at 28, and the next five words are copied in place. What is not written
      // stays 0.
      BYTE echo[kEchoBytes] = {};
      const LONG delay = GetLe32s(r + 238);
      PutLe32(echo + 0, static_cast<DWORD>(delay));
      for (int w = 1; w <= 5; ++w) PutLe32(echo + 4 * w, GetLe32(r + 238 + 4 * w));
      PutFloat(echo + 28, static_cast<float>(delay));
      DecodeEcho(echo, &e.te_Echo);
    }
    track->si_TrackFlags = GetLe32(r + 12);
    // The level must be set before the points are inserted, since InsertRubberPoint derives their
    // factors from it.
    track->si_Volume = GetLe32s(r + 8);
    if (storedTrackBytes >= 51) track->si_Pan = GetLe32s(r + 46);
    GetText(r + 16, 30, track->si_Name, sizeof track->si_Name);
    // The objects, widened to the current layout.
    for (LONG i = 0; i < objects; ++i) {
      const BYTE* stored = in.Take(static_cast<size_t>(objectBytes));
      BYTE o[kOldObjectLayoutBytes] = {};
      // This size lacks two bytes at 34 and two at 54 of the 110-byte layout. The pieces of 30, 4,
      // 18 and 54 bytes add up to 106, and the gaps stay 0.
      if (objectBytes == 106) {
        std::memcpy(o + 0, stored + 0, 30);
        std::memcpy(o + 30, stored + 30, 4);
        std::memcpy(o + 36, stored + 34, 18);
        std::memcpy(o + 56, stored + 52, 54);
      } else {
        // In this layout bytes 33, 34, 53 and 54 of the target have no stored counterpart and stay
        // 0. For records of 107 bytes the tail would be 56 and is cut to 55, so that it ends
        // exactly at 110.
        std::memcpy(o, stored, 33);
        std::memcpy(o + 35, stored + 33, 18);
        const size_t tail = std::min<size_t>(static_cast<size_t>(objectBytes) - 51, kOldObjectLayoutBytes - 55);
        std::memcpy(o + 55, stored + 51, tail);
      }
      ProjektInfo* source = nullptr;
      // The sources were numbered in file order after the open projects had been reset to -1, so a
      // number from an earlier load cannot match. An object whose number is not found is dropped.
      const LONG number = GetLe16(o + 30);
      for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w && !source; w = NextEntry(w))
        if (w->pi_FileIndex == number) source = w;
      if (source && !CreateObjectFromOldRecord(track, o, source)) {
        UpdateProjectViews(vip, 0);
        return nullptr;
      }
    }
    const DWORD storedFlags = track->si_TrackFlags;
    // Both bits are set just while the points go in, because InsertRubberPoint passes the track on
    // to EnvelopePointFactor; the stored flags are put back afterwards.
    track->si_TrackFlags |= 0x44000;
    for (LONG kind = 0; kind < 2; ++kind) {
      // The volume points come first in the file and the pan points follow directly, so both runs
      // must be read in this order.
      const LONG points = kind == 0 ? volumePoints : panPoints;
      if (!in.Fits(points, pointBytes)) return nullptr;
      for (LONG i = 0; i < points; ++i) {
        const BYTE* p = in.Take(static_cast<size_t>(pointBytes));
        // The three words read here are why a point size below 12 is refused; any bytes beyond
        // them are skipped.
        InsertRubberPoint(track, GetLe32s(p), GetLe32s(p + 4), GetLe32s(p + 8), kind);
      }
    }
    track->si_TrackFlags = storedFlags;
  }
  // 6.
  return FinishOldVip(vip, in, show, load.pl_SkippedFiles > 0);
}

// Works from *at and leaves it behind the data read. Without a project it just steps over the
// lists and reports the count. After a return of 0 the position may already have moved.
int ReadOldRangeList(ProjektInfo* project, const BYTE* data, size_t size, size_t* at, LONG* count) {
  if (!data || !at || *at > size) return 0;
  // The subtraction is valid because *at was checked against size just before.
  auto fits = [&](size_t n) { return n <= size - *at; };
  if (!fits(4)) return 0;
  const LONG ranges = GetLe32s(data + *at);
  *at += 4;
  if (ranges < 0 || static_cast<unsigned long long>(ranges) * kOldRangeBytes > size - *at) return 0;
  if (count) *count = ranges;
  // The step sits in the loop header so that `continue` moves on too. The room for all ranges was
  // checked above, so there is no test inside.
  for (LONG i = 0; i < ranges; ++i, *at += kOldRangeBytes) {
    if (!project) continue;
    const BYTE* r = data + *at;
    char name[31];
    GetText(r + 32, 30, name, sizeof name);
    NewRangeEntry(project, {GetLe32s(r), GetLe32s(r + 4), GetLe32s(r + 8), GetLe32s(r + 12), name});
  }
  // The list that follows the ranges is not used any more.
  if (!fits(4)) return 0;
  const LONG skipped = GetLe32s(data + *at);
  *at += 4;
  // Three entries, for example, move the position by 192 bytes beyond their count.
  if (skipped < 0 || static_cast<unsigned long long>(skipped) * kOldSkippedBytes > size - *at) return 0;
  *at += static_cast<size_t>(skipped) * kOldSkippedBytes;
  return 1;
}

// Follows the same rules as ReadOldRangeList: the count is checked against the bytes left before
// the loop, and a null project means stepping over.
int ReadOldMarkerList(ProjektInfo* project, const BYTE* data, size_t size, size_t* at, LONG* count) {
  if (!data || !at || *at > size || size - *at < 4) return 0;
  const LONG markers = GetLe32s(data + *at);
  *at += 4;
  if (markers < 0 || static_cast<unsigned long long>(markers) * kOldMarkerBytes > size - *at) return 0;
  if (count) *count = markers;
  for (LONG i = 0; i < markers; ++i, *at += kOldMarkerBytes) {
    if (!project) continue;
    const BYTE* r = data + *at;
    char name[31];
    GetText(r + 20, 30, name, sizeof name);
    // NewCursorEntry leaves the flags to its caller, so they are set here. If no entry can be had,
    // that marker is left out and reading goes on.
    if (PlayListEntry* m = NewCursorEntry(project, GetLe32s(r), name)) m->ple_KindFlags = GetLe32(r + 4);
  }
  return 1;
}

// The position moves by the whole header size even without a project, and the status word is given
// out in that case too.
int ApplyOldProjectHeader(ProjektInfo* project, const BYTE* data, size_t size, size_t* at, DWORD* status) {
  if (!data || !at || *at > size || size - *at < static_cast<size_t>(kOldProjectHeaderBytes)) return 0;
  const BYTE* h = data + *at;
  *at += kOldProjectHeaderBytes;
  if (status) *status = GetLe32(h + 200);
  if (!project) return 1;
  project->pi_Displays = std::clamp<LONG>(GetLe32s(h + 0), 1, 3);
  // Uses the display count clamped just above: a stored count of 5 with current display 4 becomes
  // 3 and 2.
  project->pi_CurrentDisplay = std::clamp<LONG>(GetLe32s(h + 4), 0, project->pi_Displays - 1);
  project->pi_DrawMode = GetLe32s(h + 8);
  const LONG rate = GetLe32s(h + 20);
  // Replaces the rate the project got from the reader; an implausible one leaves it. The same
  // holds for the fields below.
  if (rate > 0 && rate <= 1000000) project->pi_Rate = rate;
  const LONG beats = GetLe32s(h + 24), unit = GetLe32s(h + 28);
  if (beats > 0) project->pi_Beats = beats;
  if (unit > 0) project->pi_BeatUnit = unit;
  const float tempo = GetFloat(h + 32);
  // Both comparisons are false for a NaN, so damaged bytes leave the tempo at the 120 set by
  // CreateOldVip.
  if (tempo > 0.0f && tempo < 10000.0f) project->pi_Tempo = tempo;
  const LONG resolution = GetLe32s(h + 36);
  if (resolution > 0) project->pi_Resolution = resolution;
  const LONG perBeat = GetLe32s(h + 40);
  if (perBeat > 0) project->pi_SamplesPerBeat = perBeat;
  // A unit the program does not know leaves the project's own.
  const LONG timeUnit = GetLe32s(h + 56);
  if (timeUnit >= 1 && timeUnit <= kLastTimeFormat) project->pi_TimeFormat = timeUnit;
  GetText(h + 212, 260, project->pi_VideoFile, sizeof project->pi_VideoFile);
  project->pi_Created = GetLe32(h + 348);
  project->pi_Modified = GetLe32(h + 352);
  return 1;
}
