#include "trelvo/store/OpenWaveProject.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/WaveTailChunks.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ImportConversion.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OldProjectFormats.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/WavMetadata.h"
#include "trelvo/store/WaveProjectChunks.h"

namespace {

constexpr UINT kWrongFileFormat = 21270;

void ShowWrongFormat(const char* path) {
  char text[kResStringSize];
  LoadResString(kWrongFileFormat, text, sizeof text);
  MessageBoxText(host::Format("%s\n\n%s", PrintableName(path).c_str(), text).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Whether a file can be created in the folder of a path (a probe file is
// created and removed again).
bool FolderWritable(const char* path) {
  char folder[MAX_PATH];
  GetFolderPart(path, folder);
  std::string probe = std::string(folder[0] ? folder : ".\\") + "~trelvo-write-test.tmp";
  HANDLE h = CreateFile(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  DeleteFile(probe.c_str());
  return true;
}

void MakeReadOnly(ProjektInfo* project) {
  project->pi_Status |= PS_READ_ONLY | PS_READ_ONLY_SOURCE;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    si->si_TrackFlags |= TF_READ_ONLY;
    for (SampleInfo* o = si->si_Overview; o; o = o->si_Overview) o->si_TrackFlags |= TF_READ_ONLY;
  }
}

// The kind flags of a new wave project over a WAV or media-reader file.
DWORD WaveKindFlags(const SampleFormatHeader& h) {
  DWORD flags = (static_cast<DWORD>(h.sfh_Flags) & 0xA0000026u) | 0x26u;
  if (h.sfh_Channels == 1) flags |= SI_ONE_CHANNEL;
  if (h.sfh_Channels == 2) flags |= SI_STEREO;
  return flags;
}


// Texts of the damaged-project question.
enum : UINT { kTextRepair = 21450, kTextCancel = 21368, kTextIgnore = 21395 };

constexpr FOURCC kQuib = MakeFourcc("QUIB");
constexpr FOURCC kShdp = MakeFourcc("SHDP");
constexpr FOURCC kWave = MakeFourcc("WAVE");
constexpr FOURCC kFmt = MakeFourcc("fmt ");
constexpr FOURCC kData = MakeFourcc("data");
constexpr LONGLONG kTwoGigabytes = 0x80000000LL;

// The 824-byte header of a hard-disk project file, over its defaults; a
// header of another size has no sample path. False without one.
bool ReadHardDiskHeader(HMMIO file, BYTE* header) {
  FillWaveHeaderDefaults(header);
  RiffReader in(file);
  MMCKINFO form;
  if (!in.OpenForm(kQuib, &form, -1, 0)) return false;
  MMCKINFO c;
  while (in.Next(form, &c)) {
    if (c.ckid == kShdp) {
      if (!in.ReadRecord(c, header, kWaveHeaderBytes)) return false;
      if (c.cksize != static_cast<DWORD>(kWaveHeaderBytes)) std::memset(header + 40, 0, 780);
      return true;
    }
    if (!in.Leave(&c)) break;
  }
  return false;
}

// The sample file of channel i of a hard-disk project file: beside the
// project file with the stored extension (one channel record) or ".WA0" and
// ".WA1"; the stored path when no file is beside it.
std::string ChannelFileName(const char* projectPath, const BYTE* header, LONG index, LONG channels) {
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, projectPath);
  if (channels > 1) {
    SetExtension(name, index == 0 ? ".WA0" : ".WA1", 1);
    return name;
  }
  char stored[781];
  GetText(header + 40, 780, stored, sizeof stored);
  const char* ext = FindExtension(stored);
  SetExtension(name, ext[0] ? ext : ".WAV", 1);
  if (GetFileAttributes(name) == INVALID_FILE_ATTRIBUTES && stored[0]) return stored;
  return name;
}

// The checks of one channel file of a hard-disk project: a RIFF "WAVE" with
// "fmt " and "data" whose data the file holds (a longer claim is cut to the
// whole blocks present and written back), holding the project's frames, and
// smaller than 2 GB. *rewrite is set for a file without "data" or of 2 GB or
// more. A file that cannot be opened for writing is not checked.
bool CheckChannelFile(const std::string& fileName, LONGLONG frames, bool parts, WORD wantAlign, bool* rewrite) {
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, fileName);
  if (GetFileLength(name) >= kTwoGigabytes) {
    *rewrite = true;
    return false;
  }
  HMMIO h = mmioOpen(name, nullptr, MMIO_READWRITE | MMIO_DENYNONE);
  if (!h) return true;
  bool valid = false;
  RiffReader in(h);
  MMCKINFO form;
  if (in.OpenForm(kWave, &form, -1, 0)) {
    MMCKINFO c, fmt{}, data{};
    bool haveFmt = false, haveData = false;
    while (in.Next(form, &c)) {
      if (c.ckid == kFmt && !haveFmt) {
        fmt = c;
        haveFmt = true;
      } else if (c.ckid == kData && !haveData) {
        data = c;
        haveData = true;
      }
      if (!in.Leave(&c)) break;
    }
    if (!haveData) *rewrite = true;
    // Next() stops at a chunk that runs past the file: find "data" by its header.
    LONGLONG fileSize = GetFileLength(name);
    if (!haveData) {
      BYTE head[8];
      LONG pos = 12;
      while (pos + 8 <= fileSize && mmioSeek(h, pos, SEEK_SET) == pos && mmioRead(h, reinterpret_cast<HPSTR>(head), 8) == 8) {
        DWORD size = GetLe32(head + 4);
        if (GetLe32(head) == kData) {
          data.ckid = kData;
          data.cksize = size;
          data.dwDataOffset = static_cast<DWORD>(pos + 8);
          haveData = true;
          *rewrite = false;
          break;
        }
        LONGLONG next = pos + 8 + static_cast<LONGLONG>(size) + (size & 1);
        if (next > 0x7FFFFFFF) break;
        pos = static_cast<LONG>(next);
      }
    }
    BYTE format[16] = {};
    WORD align = 0;
    if (haveFmt && in.ReadRecord(fmt, format, 16)) align = GetLe16(format + 12);
    if (haveFmt && haveData && align > 0) {
      LONGLONG present = fileSize - data.dwDataOffset;
      valid = true;
      LONGLONG bytes = data.cksize;
      if (bytes > present) {
        bytes = present / align * align;
        BYTE size[4];
        PutLe32(size, static_cast<DWORD>(bytes));
        LONG at = static_cast<LONG>(data.dwDataOffset - 4);
        if (mmioSeek(h, at, SEEK_SET) == at) mmioWrite(h, reinterpret_cast<const char*>(size), 4);
        valid = false;
      }
      // A WAV that lost samples since the project file was written does not
      // fit the project's length.
      if (!parts && bytes / align < frames) valid = false;
      // Nor does a WAV of another sample format under the same name: its
      // samples would be read with the wrong channel count or width.
      if (wantAlign > 0 && align != wantAlign) valid = false;
    }
  }
  mmioClose(h, 0);
  return valid;
}

// Undo text of a file loaded into a virtual project.
constexpr UINT kTextLoadFileInVip = 537;
// pi_Options bit of a virtual project that files are loaded into in the
// background: no undo step, no window or view changes per file.
constexpr DWORD kOptionLoadInBackground = 0x10;

// The section of the project's current display, on every track, moved so
// that the position lies in its middle (kept inside the project).
void CentreSectionOn(ProjektInfo* project, LONG position) {
  const LONG display = project->pi_CurrentDisplay >= 0 && project->pi_CurrentDisplay < 3 ? project->pi_CurrentDisplay : 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    DisplayInfo& di = t->si_Displays[display];
    const LONGLONG span = static_cast<LONGLONG>(di.di_LastSample) - di.di_FirstSample;
    if (span <= 0) continue;
    const LONGLONG first =
        std::clamp<LONGLONG>(position - span / 2, 0, std::max<LONGLONG>(0, project->pi_Length - span));
    di.di_FirstSample = static_cast<LONG>(first);
    di.di_LastSample = static_cast<LONG>(first + span);
  }
}
}  // namespace

int InsertProjectIntoVip(ProjektInfo* wave, ProjektInfo* vip, void* context, LONG kind) {
  (void)kind;
  // 1. Only a virtual project of its own takes objects.
  if (!wave || !vip || vip->pi_Type != PROJECT_VIP || (vip->pi_Status & PS_STANDS_FOR_WAVE) || !IsValidVip(vip))
    return 0;
  if (wave->pi_Type != PROJECT_WAVE || !IsValidWaveProject(wave)) return 0;
  // 2. Interleaved channels do not go onto a mono first track.
  SampleInfo* channel = FirstEntry<SampleInfo>(&wave->pi_Channels);
  SampleInfo* firstTrack = FirstEntry<SampleInfo>(&vip->pi_Channels);
  if (channel && (channel->si_Flags & SI_STEREO) && firstTrack && !(firstTrack->si_Flags & SI_STEREO)) {
    if (context) {
      CreateProjectWindow(wave);
      ShowProjectWindow(wave, 1);
    }
    return 0;
  }
  // 3. The cursor on the range's first track, unless an object lies there
  // within the next second: then a second behind that track's last object.
  LONG track = GetRangeFirstTrack(vip);
  LONG position = std::max<LONG>(0, std::min(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right));
  const LONG second = std::min(vip->pi_Rate > 0 ? vip->pi_Rate : 44100, std::max<LONG>(wave->pi_Length, 1));
  bool moved = false;
  if (FindObjectAtPosition(vip, track, position + second)) {
    SelectTrack(vip, track);
    track = GetCurrentTrack(vip);
    LONG end = 0;
    SampleInfo* t = ChannelAt(vip, track);
    for (auto* o = t ? FirstEntry<PlayListEntry>(&t->si_Objects) : nullptr; o; o = NextEntry(o))
      end = std::max(end, o->ple_EndZeit);
    position = end + second;
    moved = true;
  }
  // 4. The whole wave project is placed.
  const bool background = (vip->pi_Options & kOptionLoadInBackground) != 0;
  if (g_GlobalInfo) g_GlobalInfo->gi_CurrentWaveProject = wave;
  wave->pi_SelectedRange = nullptr;
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = wave->pi_Length;
  // 5. One object per channel on consecutive tracks.
  if (!InsertWaveObjects(vip, position, track, kDefaultObjectColour1, kDefaultObjectColour1, 0, nullptr,
                         background ? 0 : 1, nullptr, 0))
    return 0;
  if (moved) SetPlayPosition(vip, position, 2);
  if (background) {
    // The next file loaded in the background follows this one.
    vip->pi_RangeInfo.ri_Left += wave->pi_Length;
    vip->pi_RangeInfo.ri_Right += wave->pi_Length;
    return 1;
  }
  // 6. An undo step, and the target shown at the new objects.
  SaveUndoSnapshot(vip, kTextLoadFileInVip, 0, 0);
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->BringWindowToTop();
  CentreSectionOn(vip, std::min(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right));
  RedrawProject(vip);
  return 1;
}

namespace {

// Texts of the question an old hard-disk project file asks.
enum : UINT { kTextOpen = 21451, kTextOpenReadOnly = 21452, kTextOlderVersion = 21453 };
// What follows the magic and the format header of an old project file.
constexpr LONG kOldHeaderEnd = 36;
constexpr LONG kOldRangeRecord = 62;
constexpr LONG kOldSkippedRecord = 64;
constexpr LONG kOldMarkerRecord = 50;
constexpr DWORD kOldKindMask = 0xE0;

// The range list, the skipped list, the marker list and the project header
// of an old project file, read whole from behind its format header; the
// file is left at what follows them (the samples of a RAM project). False
// when the file ends early or a count is more than it can hold.
bool ReadOldProjectTail(HMMIO file, LONGLONG fileBytes, std::vector<BYTE>* tail) {
  if (mmioSeek(file, kOldHeaderEnd, SEEK_SET) != kOldHeaderEnd) return false;
  LONGLONG left = fileBytes - kOldHeaderEnd;
  auto take = [&](LONGLONG n) {
    if (n < 0 || n > left) return false;
    const size_t at = tail->size();
    tail->resize(at + static_cast<size_t>(n));
    if (n > 0 && mmioRead(file, reinterpret_cast<HPSTR>(tail->data() + at), static_cast<LONG>(n)) != n) return false;
    left -= n;
    return true;
  };
  auto list = [&](LONG recordBytes) {
    if (!take(4)) return false;
    const LONG count = GetLe32s(tail->data() + tail->size() - 4);
    return count >= 0 && take(static_cast<LONGLONG>(count) * recordBytes);
  };
  return list(kOldRangeRecord) && list(kOldSkippedRecord) && list(kOldMarkerRecord) && take(kOldProjectHeaderBytes);
}

// An old hard-disk ("VEXH", mode 2) or RAM ("VEXR", mode 1) project file
// at `file`: a new wave project over the existing sample files, or in
// memory with the samples that follow the lists; its ranges, markers and
// project header. A writable hard-disk file asks whether to open it in the
// new format (the old file is kept under the extension ending in "O"),
// read-only, or not at all. Closes the file.
ProjektInfo* OpenOldWaveProject(HMMIO file, LONG mode, const char* path, WaveProbeRecord* probe) {
  const SampleFormatHeader header = g_SampleFormatHeader;
  const bool ram = mode == OPEN_MODE_OLD_RAM;
  auto refuse = [&](bool show) -> ProjektInfo* {
    if (file) MyMmioClose(file);
    if (show) ShowWrongFormat(path);
    return nullptr;
  };
  const DWORD kind = (static_cast<DWORD>(header.sfh_Flags) & kOldKindMask) | (ram ? 1u : 6u);
  const LONG records = (kind & SI_STEREO) ? 1 : header.sfh_Channels;
  const LONG bytes = BytesForBitResolution(header.sfh_Bits);
  if (!file || header.sfh_Bits <= 0 || header.sfh_Bits > 32 || header.sfh_Rate <= 0 || header.sfh_Rate > 1000000 ||
      header.sfh_Length < 0 || records < 1 || records > 2 || header.sfh_Channels < 1 || header.sfh_Channels > 2)
    return refuse(true);
  const LONGLONG fileBytes = GetFileLength(path);
  std::vector<BYTE> tail;
  if (!ReadOldProjectTail(file, fileBytes, &tail)) return refuse(true);
  // The samples of a RAM project must all be there.
  const LONGLONG samplesPerRecord = static_cast<LONGLONG>(header.sfh_Length) * ((kind & SI_STEREO) ? 2 : 1);
  if (ram && samplesPerRecord * bytes * records > fileBytes - kOldHeaderEnd - static_cast<LONGLONG>(tail.size()))
    return refuse(true);
  // The first byte written again tells whether the file can be written
  // (the detection left the file open for reading only).
  bool writable = false;
  if (!ram) {
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, path);
    if (HMMIO write = mmioOpen(name, nullptr, MMIO_READWRITE | MMIO_DENYNONE)) {
      char first = 'Q';
      writable = mmioSeek(write, 0, SEEK_SET) == 0 && mmioWrite(write, &first, 1) == 1;
      writable = mmioClose(write, 0) == MMSYSERR_NOERROR && writable;
    }
  }
  char folder[MAX_PATH], name[MAX_PATH];
  SplitFolderAndFileName(path, folder, name);
  if (probe) {
    probe->wpr_Kind = 1;
    probe->wpr_Length = header.sfh_Length;
    probe->wpr_Channels = header.sfh_Channels;
    probe->wpr_BytesPerSample = bytes;
    probe->wpr_Flags = kind;
    if (!ram) {
      host::CopyBounded(probe->wpr_Name, sizeof probe->wpr_Name, name);
      host::CopyBounded(probe->wpr_Folder, sizeof probe->wpr_Folder, folder);
    }
    size_t at = 0;
    ReadOldRangeList(nullptr, tail.data(), tail.size(), &at, &probe->wpr_Ranges);
    ReadOldMarkerList(nullptr, tail.data(), tail.size(), &at, &probe->wpr_Markers);
    ApplyOldProjectHeader(nullptr, tail.data(), tail.size(), &at, &probe->wpr_Status);
    probe->wpr_ReadOnly = !ram && !writable;
    return refuse(false);
  }
  ProjectParams params{};
  params.pp_Sample.sp_Bits = header.sfh_Bits;
  params.pp_Sample.sp_CreationFlags = kind;
  params.pp_Sample.sp_Length = header.sfh_Length;
  params.pp_Channels = records;
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Rate = header.sfh_Rate;
  params.pp_Tempo = 120.0;
  params.pp_Resolution = 384;
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, folder);
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
  ProjektInfo* project = CreateProjectThroughCommand(&params);
  if (!project) return refuse(false);
  project->pi_Rate = header.sfh_Rate;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) si->si_Rate = header.sfh_Rate;
  // A RAM project's samples, as the file holds them.
  bool aborted = false;
  if (ram) {
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si && !aborted; si = NextEntry(si))
      if (!ReadIntoChannel(si, file, XFER_NONE, true)) aborted = true;
  }
  size_t at = 0;
  ReadOldRangeList(project, tail.data(), tail.size(), &at, nullptr);
  ReadOldMarkerList(project, tail.data(), tail.size(), &at, nullptr);
  ApplyOldProjectHeader(project, tail.data(), tail.size(), &at, nullptr);
  MyMmioClose(file);
  file = nullptr;
  if (ram && !aborted) BuildProjectSubSamples(project, 0, project->pi_Length);
  if (!ram && !writable) MakeReadOnly(project);
  UpdateProjectViews(project, 0);
  project->pi_Edited = 0;
  if (ram || !writable) return project;
  // The old file is kept under its old name with the last letter of its
  // extension "O" (".HDP" becomes ".HDO"); the project then goes on in the
  // new format.
  char text[kResStringSize];
  LoadResString(kTextOlderVersion, text, sizeof text);
  const int answer = ThreeReq(host::Format(text, path).c_str(), kTextOpen, kTextCancel, kTextOpenReadOnly);
  if (answer == 5) {
    MakeReadOnly(project);
    return project;
  }
  if (answer == 1) {
    char old[MAX_PATH];
    host::CopyBounded(old, sizeof old, path);
    const size_t length = std::strlen(old);
    if (length > 0 && FindExtension(old)[0]) {
      old[length - 1] = 'O';
      if (RenameFile(path, old, 1, nullptr) != 0 && SaveProject(project, 0, 0, 1, 0)) return project;
    }
  }
  // Closed without writing its project file over the old one.
  MakeReadOnly(project);
  CloseProject(project);
  return nullptr;
}

}  // namespace

ProjektInfo* OpenFileAsWaveProject(ProjektInfo* targetVip, HMMIO file, void* context, LONG mode, const char* path,
                                   WaveProbeRecord* probe) {
  (void)targetVip;
  (void)context;
  const SampleFormatHeader header = g_SampleFormatHeader;
  if (mode == OPEN_MODE_OLD_RAM || mode == OPEN_MODE_OLD_HD) return OpenOldWaveProject(file, mode, path, probe);
  if (mode != OPEN_MODE_WAVE) {
    // Media readers and raw data are opened by the import.
    if (file) MyMmioClose(file);
    return nullptr;
  }
  if (header.sfh_Bits <= 0 || header.sfh_Channels <= 0 || header.sfh_Rate <= 0) {
    if (file) MyMmioClose(file);
    ShowWrongFormat(path);
    return nullptr;
  }
  ProjectParams params{};
  params.pp_Sample.sp_Bits = header.sfh_Bits;
  params.pp_Sample.sp_CreationFlags = WaveKindFlags(header);
  LONG bytesPerSample = header.sfh_Bits > 16 && header.sfh_Bits <= 24 ? 3 : BytesForBitResolution(header.sfh_Bits);
  LONGLONG frameBytes = static_cast<LONGLONG>(bytesPerSample) * header.sfh_Channels;
  params.pp_Sample.sp_Length = frameBytes > 0 ? static_cast<LONG>(static_cast<DWORD>(header.sfh_Length) / frameBytes) : 0;
  host::CopyBounded(params.pp_Sample.sp_SourceName, sizeof params.pp_Sample.sp_SourceName, path);
  params.pp_Channels = 1;  // two channels are interleaved in one record
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Rate = header.sfh_Rate;
  params.pp_Tempo = 120.0;
  params.pp_Resolution = 384;
  char folder[MAX_PATH], name[MAX_PATH];
  SplitFolderAndFileName(path, folder, name);
  SetExtHDP(name, 1);
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, folder);
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
  if (file) MyMmioClose(file);
  if (probe) {
    probe->wpr_Kind = 1;
    probe->wpr_Length = params.pp_Sample.sp_Length;
    probe->wpr_Channels = header.sfh_Channels;
    probe->wpr_BytesPerSample = BytesForBitResolution(header.sfh_Bits);
    probe->wpr_Flags = params.pp_Sample.sp_CreationFlags;
    return nullptr;
  }
  ProjektInfo* project = CreateProjectThroughCommand(&params);
  if (!project) return nullptr;
  project->pi_Rate = header.sfh_Rate;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) si->si_Rate = header.sfh_Rate;
  // A WAV that cannot be written, or whose folder cannot take the project
  // file, is opened read-only.
  char writable[MAX_PATH];
  host::CopyBounded(writable, sizeof writable, path);
  HMMIO probeWrite = mmioOpen(writable, nullptr, MMIO_READWRITE | MMIO_DENYNONE);
  if (probeWrite)
    mmioClose(probeWrite, 0);
  else
    MakeReadOnly(project);
  if (!FolderWritable(path)) MakeReadOnly(project);
  // The markers, ranges and texts the WAV carries.
  char metadataPath[MAX_PATH];
  host::CopyBounded(metadataPath, sizeof metadataPath, path);
  if (HMMIO read = MyMmioOpen(metadataPath, MMIO_READ, 0)) {
    SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
    ReadWavMetadataChunks(project, read, first ? first->si_Extension : nullptr);
    MyMmioClose(read);
  }
  project->pi_Edited = 0;
  return project;
}

namespace {
// Bytes of one sample in the channel files of a hard-disk project header:
// by its bits (24-bit samples take 3 bytes in their files); a header
// without them gives the bytes in memory, which older files always match.
LONG HeaderFileBytes(const BYTE* header) {
  const LONG bits = GetLe32s(header + 32);
  if (bits >= 1 && bits <= 32) return FileBytesForBitResolution(bits);
  return GetLe32s(header + 16);
}
}  // namespace

ProjektInfo* OpenHardDiskProject(ProjektInfo* targetVip, const char* projectPath, HMMIO file, void* context,
                                 const char* wavePath) {
  if (!projectPath || !file) return nullptr;
  EnsureProjectFileStrings();
  // 1. The project extension by the source.
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, projectPath);
  if (!IsHdpFileName(path)) SetExtension(path, (wavePath && IsMp3FileName(wavePath)) ? ".HMP" : ".HDP", 1);
  // 2. The header.
  BYTE header[kWaveHeaderBytes];
  SetProjectReadFault(PRF_NONE);
  if (!ReadHardDiskHeader(file, header)) {
    SetProjectReadFault(PRF_DAMAGED);
    return nullptr;
  }
  char stored[781];
  GetText(header + 40, 780, stored, sizeof stored);
  const DWORD flags = GetLe32(header + 28);
  // 3. A companion of another file: the wave file opens on its own.
  if (wavePath && *wavePath && stored[0] && !host::EqualNoCase(FindExtension(stored), FindExtension(wavePath))) {
    char overview[MAX_PATH];
    host::CopyBounded(overview, sizeof overview, path);
    SetExtHM0(overview, static_cast<LONG>(flags));
    DeleteFile(overview);
    return OpenFileAsWaveProject(targetVip, nullptr, context, OPEN_MODE_READER, wavePath, nullptr);
  }
  // 4. The checks.
  const LONGLONG length = GetLe64(header);
  const LONG channels = GetLe32s(header + 8);
  const bool reader = (flags & SI_FOREIGN_SOURCE) != 0;
  bool valid = length != 0 && channels >= 1 && channels <= 2;
  const LONG bytesPerSample = HeaderFileBytes(header);
  const WORD align =
      bytesPerSample > 0 && bytesPerSample <= 4 ? static_cast<WORD>(bytesPerSample * ((flags & SI_STEREO) ? 2 : 1)) : 0;
  bool rewrite = false;
  if (valid && !reader) {
    for (LONG i = 0; i < channels; ++i)
      if (!CheckChannelFile(ChannelFileName(path, header, i, channels), length, (flags & 0x4000) != 0, align,
                            &rewrite))
        valid = false;
  }
  // 5. A valid project is read as it is.
  if (valid) return ReadProjectFile(path, file, 1, nullptr, 0);
  // 6. Otherwise the user decides.
  std::string audio = wavePath && *wavePath ? wavePath : (stored[0] ? stored : "");
  if (audio.empty()) {
    char wav[MAX_PATH];
    host::CopyBounded(wav, sizeof wav, path);
    SetExtWAV(wav, 1);
    audio = wav;
  }
  char audioName[MAX_PATH];
  GetFileNamePart(audio.c_str(), audioName);
  std::string question = host::Format(
      "The project \"%s\" is damaged.\nWould you import the audio file \"%s\" and rebuild the project files ?",
      PrintableName(path).c_str(), PrintableName(audioName).c_str());
  int answer = ThreeReq(question.c_str(), kTextRepair, kTextCancel, kTextIgnore);
  if (answer == 2) return nullptr;
  if (answer == 5) return ReadProjectFile(path, file, 1, nullptr, 0);
  // Repair.
  if (reader) {
    const char* source = wavePath && *wavePath ? wavePath : stored;
    return OpenFileAsWaveProject(targetVip, nullptr, context, OPEN_MODE_READER, source, nullptr);
  }
  if (rewrite) RewriteChannelWaveHeaders(path, header);
  // A project of one channel file is built again over its WAV, which gets
  // fresh project files; two channel files would need the import.
  if (channels != 1) return nullptr;
  char wav[MAX_PATH];
  host::CopyBounded(wav, sizeof wav, ChannelFileName(path, header, 0, 1));
  HMMIO wave = MyMmioOpen(wav, MMIO_READWRITE, 0);
  if (!wave) wave = MyMmioOpen(wav, MMIO_READ, 1);
  if (!wave) return nullptr;
  LONG code = CheckFile(&wave, wav, 0);
  ProjektInfo* project = nullptr;
  if (code == FK_WAV) {
    project = OpenFileAsWaveProject(targetVip, wave, context, OPEN_MODE_WAVE, wav, nullptr);
    wave = nullptr;
  }
  if (wave) MyMmioClose(wave);
  if (project) project->pi_Status &= ~0x100u;
  return project;
}

ProjektInfo* LoadWaveProject(const char* path, void* context, LONG type, int showErrors, WaveProbeRecord* probe,
                             ProjektInfo* targetVip, const char* wavePath, int insert) {
  if (!path) return nullptr;
  EnsureProjectFileStrings();
  // Only a virtual project of its own is a target; it replaces the context.
  ProjektInfo* intoVip =
      targetVip && targetVip->pi_Type == PROJECT_VIP && !(targetVip->pi_Status & PS_STANDS_FOR_WAVE) ? targetVip
                                                                                                      : nullptr;
  if (intoVip) context = intoVip;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  // Saves that a process ended during left files behind: of this file and
  // of the project file of a wave file.
  RemoveStaleSaveFiles(path);
  if (type == OPEN_WAVE_FILE) {
    char projectFile[MAX_PATH];
    host::CopyBounded(projectFile, sizeof projectFile, path);
    SetExtension(projectFile, IsMp3FileName(path) ? ".HMP" : ".HDP", 1);
    RemoveStaleSaveFiles(projectFile);
  }
  // 1. Open read-write for hard-disk projects and wave files, else for reading.
  DWORD access = (type == OPEN_HD_PROJECT || type == OPEN_WAVE_FILE) ? MMIO_READWRITE : MMIO_READ;
  HMMIO file = MyMmioOpen(name, access, 0);
  if (!file) file = MyMmioOpen(name, MMIO_READ, showErrors);
  if (!file) return nullptr;
  // 2. The kind of the file.
  LONG code = CheckFile(&file, name, IsHdpFileName(name));
  // 24-bit samples in 3 bytes are read in place, and only read; 20-bit
  // ones go to the media readers.
  const bool packed24 = code == FK_WAV24_ALIGN6 || code == FK_WAV24_ALIGN3;
  if (code >= FK_WAV24_ALIGN6 && code <= FK_WAV20_ALIGN3) code = FK_MEDIA_READER;
  // 3. A wave file with a valid companion opens as that hard-disk project.
  char wave[MAX_PATH] = {};
  if (wavePath) host::CopyBounded(wave, sizeof wave, wavePath);
  if (code == FK_WAV || code == FK_MEDIA_READER) {
    char companion[MAX_PATH];
    host::CopyBounded(companion, sizeof companion, name);
    SetExtension(companion, IsMp3FileName(name) ? ".HMP" : ".HDP", 1);
    HMMIO other = MyMmioOpen(companion, MMIO_READWRITE, 0);
    if (!other) other = MyMmioOpen(companion, MMIO_READ, 0);
    if (!other) {
      MakeFallbackSamplePath(companion);
      other = MyMmioOpen(companion, MMIO_READWRITE, 0);
      if (!other) other = MyMmioOpen(companion, MMIO_READ, 0);
    }
    if (other && CheckFile(&other, companion, 1) == FK_HDP && other) {
      MyMmioClose(file);
      file = other;
      host::CopyBounded(wave, sizeof wave, name);
      host::CopyBounded(name, sizeof name, companion);
      code = FK_HDP;
      type = OPEN_HD_PROJECT;
    } else if (other) {
      MyMmioClose(other);
    }
  }
  ProjektInfo* project = nullptr;
  switch (code) {
    case FK_HDP:
    case FK_RAP: {
      // 4, 5. The project-file branches.
      if ((code == FK_HDP) != (type == OPEN_HD_PROJECT) || (code == FK_RAP && type != OPEN_RAM_PROJECT)) break;
      SetProjectReadFault(PRF_NONE);
      project = code == FK_HDP ? OpenHardDiskProject(targetVip, name, file, context, wave[0] ? wave : nullptr)
                               : ReadProjectFile(name, file, 1, nullptr, 0);
      if (file) MyMmioClose(file);
      if (!project) {
        // The reader tells nobody of a damaged file; the one who asked for it
        // is told which file it was.
        if (showErrors && LastProjectReadFault() == PRF_DAMAGED) ShowDamagedProjectFile(name);
        return nullptr;
      }
      if (code == FK_HDP) {
        for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
          KeepWaveTailChunks(si, nullptr);
        CheckGraphicDataCurrent(project, name);
      }
      ClearWaveProjectModified(project);
      project->pi_Changes = 0;
      if (insert && intoVip) InsertProjectIntoVip(project, intoVip, context, type);
      UpdateProjectViews(project, 0);
      return project;
    }
    case FK_MEDIA_READER:
      if (!packed24) break;
      [[fallthrough]];
    case FK_WAV:
      if (type != OPEN_WAVE_FILE) break;
      project = OpenFileAsWaveProject(targetVip, file, context, OPEN_MODE_WAVE, name, probe);
      file = nullptr;
      if (project && packed24) MakeReadOnly(project);
      if (project) {
        for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
          KeepWaveTailChunks(si, nullptr);
        CheckGraphicDataCurrent(project, name);
        ClearWaveProjectModified(project);
        project->pi_Changes = 0;
        if (insert && intoVip) InsertProjectIntoVip(project, intoVip, context, type);
        UpdateProjectViews(project, 0);
      }
      return project;
    case FK_OLD_HDP:
    case FK_OLD_RAP: {
      if (type != (code == FK_OLD_HDP ? OPEN_HD_PROJECT : OPEN_RAM_PROJECT)) break;
      project = OpenFileAsWaveProject(targetVip, file, context, code == FK_OLD_HDP ? OPEN_MODE_OLD_HD : OPEN_MODE_OLD_RAM,
                                      name, probe);
      file = nullptr;
      if (!project) return nullptr;
      ClearWaveProjectModified(project);
      project->pi_Changes = 0;
      if (insert && intoVip) InsertProjectIntoVip(project, intoVip, context, type);
      UpdateProjectViews(project, 0);
      return project;
    }
    case FK_AIFF:
      if (showErrors)
        MessageBoxText("Quarn Trelvo cannot work directly on AIFF files. \nPlease use menu File->Import...  ",
                       MB_OK | MB_ICONEXCLAMATION);
      if (file) MyMmioClose(file);
      return nullptr;
    default:
      break;
  }
  if (showErrors && !CheckFileRefusalShown()) ShowWrongFormat(path);
  if (file) MyMmioClose(file);
  return nullptr;
}

int RewriteChannelWaveHeaders(const char* projectPath, const BYTE* header) {
  if (!projectPath || !header) return 0;
  auto word = [&](int offset) {
    LONG v;
    std::memcpy(&v, header + offset, sizeof v);
    return v;
  };
  LONG channels = word(8);
  LONG bytesPerSample = HeaderFileBytes(header);
  LONG rate = word(24);
  DWORD flags = static_cast<DWORD>(word(28));
  LONG bits = word(32);
  if (bytesPerSample <= 0 || rate <= 0 || bits <= 0) return 0;
  WORD waveChannels = (flags & SI_STEREO) ? 2 : 1;
  int ok = 1;
  for (LONG i = 0; i < (channels > 1 ? channels : 1); ++i) {
    char file[MAX_PATH];
    host::CopyBounded(file, sizeof file, projectPath);
    if (channels <= 1)
      SetExtWAV(file, 1);
    else
      SetExtension(file, i == 0 ? ".WA0" : ".WA1", 1);
    HMMIO h = mmioOpen(file, nullptr, MMIO_READWRITE | MMIO_DENYNONE);
    if (!h) {
      ok = 0;
      continue;
    }
    LONG size = mmioSeek(h, 0, SEEK_END);
    LONGLONG end = size < 0 ? 0 : size;
    if (end > 0x7FFFFFF0) end = 0x7FFFFFF0;
    WORD align = static_cast<WORD>(bytesPerSample * waveChannels);
    DWORD dataBytes = end > 44 ? static_cast<DWORD>(end - 44) : 0;
    BYTE out[44];
    auto put32 = [&](int at, DWORD v) { std::memcpy(out + at, &v, 4); };
    auto put16 = [&](int at, WORD v) { std::memcpy(out + at, &v, 2); };
    std::memcpy(out, "RIFF", 4);
    put32(4, dataBytes + 36);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, waveChannels);
    put32(24, static_cast<DWORD>(rate));
    put32(28, static_cast<DWORD>(rate) * align);
    put16(32, align);
    put16(34, static_cast<WORD>(bits));
    std::memcpy(out + 36, "data", 4);
    put32(40, dataBytes);
    mmioSeek(h, 0, SEEK_SET);
    if (mmioWrite(h, reinterpret_cast<const char*>(out), sizeof out) != sizeof out) ok = 0;
    mmioClose(h, 0);
  }
  return ok;
}
