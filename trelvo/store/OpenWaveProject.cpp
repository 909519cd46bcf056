#include "trelvo/store/OpenWaveProject.h"

#include <cstring>
#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/WaveTailChunks.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"

namespace {

constexpr UINT kWrongFileFormat = 21270;

void ShowWrongFormat(const char* path) {
  char text[kResStringSize];
  LoadResString(kWrongFileFormat, text, sizeof text);
  MessageBoxText(host::Format("%s\n\n%s", path, text).c_str(), MB_OK | MB_ICONEXCLAMATION);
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

}  // namespace

ProjektInfo* OpenFileAsWaveProject(ProjektInfo* targetVip, HMMIO file, void* context, LONG mode, const char* path,
                                   WaveProbeRecord* probe) {
  (void)targetVip;
  (void)context;
  const SampleFormatHeader header = g_SampleFormatHeader;
  if (mode != OPEN_MODE_WAVE) {
    // Media readers, raw data and the older project formats are opened by
    // the import and the older-format readers.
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
  project->pi_Edited = 0;
  return project;
}

ProjektInfo* LoadWaveProject(const char* path, void* context, LONG type, int showErrors, WaveProbeRecord* probe,
                             ProjektInfo* targetVip, const char* wavePath, int insert) {
  (void)wavePath;
  (void)insert;
  if (!path) return nullptr;
  if (targetVip && targetVip->pi_Type == PROJECT_VIP && !(targetVip->pi_Status & PS_STANDS_FOR_WAVE))
    context = targetVip;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  // 1. Open read-write for hard-disk projects and wave files, else for reading.
  DWORD access = (type == OPEN_HD_PROJECT || type == OPEN_WAVE_FILE) ? MMIO_READWRITE : MMIO_READ;
  HMMIO file = MyMmioOpen(name, access, 0);
  if (!file) file = MyMmioOpen(name, MMIO_READ, showErrors);
  if (!file) return nullptr;
  // 2. The kind of the file.
  LONG code = CheckFile(&file, path, IsHdpFileName(path));
  if (code >= FK_WAV24_ALIGN6 && code <= FK_WAV20_ALIGN3) code = FK_MEDIA_READER;
  ProjektInfo* project = nullptr;
  switch (code) {
    case FK_WAV:
      if (type != OPEN_WAVE_FILE) break;
      project = OpenFileAsWaveProject(targetVip, file, context, OPEN_MODE_WAVE, path, probe);
      file = nullptr;
      if (project) {
        for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
          KeepWaveTailChunks(si, nullptr);
        CheckGraphicDataCurrent(project, path);
        project->pi_Changes = 0;
      }
      if (file) MyMmioClose(file);
      return project;
    case FK_AIFF:
      if (showErrors)
        MessageBoxText("Quarn Trelvo cannot work directly on AIFF files. \nPlease use menu File->Import...  ",
                       MB_OK | MB_ICONEXCLAMATION);
      if (file) MyMmioClose(file);
      return nullptr;
    default:
      break;
  }
  if (showErrors) ShowWrongFormat(path);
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
  LONG bytesPerSample = word(16);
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
