#include "trelvo/store/WaveOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/user/MessageBox.h"
#include "host/kernel/Files.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/ImportConversion.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/WavMetadata.h"

void (*g_NotifyPeerProjectSaved)(const char* path) = nullptr;

namespace {

enum : UINT { kTextSaving = 21318, kTextOverwrite = 333, kTextCancel = 21368 };

constexpr FOURCC kWave = MakeFourcc("WAVE");
constexpr FOURCC kFmt = MakeFourcc("fmt ");
constexpr FOURCC kData = MakeFourcc("data");
constexpr FOURCC kAfra = MakeFourcc("Afra");
constexpr const char* kWaveFilter = "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||";

bool RefuseInUse(const char* path) {
  if (!IsFileUsedByOpenProject(path)) return false;
  MessageBoxText(host::Format("The file\n%s\nis used by an open project and cannot be replaced!", path).c_str(),
                 MB_OK | MB_ICONEXCLAMATION);
  return true;
}

// Arms the Escape query for the life of a long operation.
struct ArmedAbortCheck {
  ArmedAbortCheck() : old(g_AbortCheckArmed.exchange(1)) {}
  ~ArmedAbortCheck() { g_AbortCheckArmed = old; }
  LONG old;
};

void FormatBlock(BYTE* out, WORD tag, WORD channels, DWORD rate, DWORD average, WORD align, WORD bits) {
  PutLe16(out, tag);
  PutLe16(out + 2, channels);
  PutLe32(out + 4, rate);
  PutLe32(out + 8, average);
  PutLe16(out + 12, align);
  PutLe16(out + 14, bits);
}

// The float samples of one storage block of the channel into `out`.
bool ReadBlockFloats(SampleInfo* si, BlockEntry* b, float* out) {
  if (si->si_Flags & SI_FILE) return ReadSampleBytes(si, out, b->be_StartOffset, b->be_Bytes) == b->be_Bytes;
  if (!b->be_Memory) return false;
  std::memcpy(out, b->be_Memory, static_cast<size_t>(b->be_Bytes));
  return true;
}

// The largest magnitude of the float channel, in 24-bit scale.
double MeasurePeak(SampleInfo* si) {
  std::vector<float> buffer(kPageSize / 4);
  float peak = 0.0f;
  for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b)) {
    if (b->be_Bytes > kPageSize || !ReadBlockFloats(si, b, buffer.data())) continue;
    for (LONG i = 0; i < b->be_Bytes / 4; ++i) {
      const float v = std::fabs(buffer[static_cast<size_t>(i)]);
      if (v > peak) peak = v;
    }
  }
  return static_cast<double>(peak) * 8388607.0;
}

// Converts and writes the float channel's samples as 16-bit or packed 24-bit.
bool WriteIntegerSamples(RiffWriter& out, SampleInfo* si, LONG bits) {
  const double measure = MeasurePeak(si);
  const float scale = measure > 8388607.0 ? static_cast<float>(8388607.0 / measure) : 1.0f;
  std::vector<float> floats(kPageSize / 4);
  std::vector<BYTE> converted(kPageSize);
  g_KeepRunning = 1;
  ArmedAbortCheck armed;
  StartProgress(0, si->si_BlockCount, kTextSaving);
  bool ok = true;
  LONG index = 0;
  for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b && ok; b = NextEntry(b), ++index) {
    SetProgress(index, 0);
    if (b->be_Bytes > kPageSize || !ReadBlockFloats(si, b, floats.data())) {
      ok = false;
      break;
    }
    const LONG n = b->be_Bytes / 4;
    if (scale != 1.0f) ScaleFloats(floats.data(), n, scale);
    LONG bytes;
    if (bits == 16) {
      for (LONG i = 0; i < n; ++i) {
        float v = floats[static_cast<size_t>(i)] * 32767.0f;
        v = v != v ? 0.0f : std::clamp(v, -32768.0f, 32767.0f);
        PutLe16(converted.data() + 2 * i, static_cast<WORD>(static_cast<SHORT>(v)));
      }
      bytes = 2 * n;
    } else {
      FloatToPcm24Dither(converted.data(), floats.data(), 0, 0, n);
      bytes = 3 * n;
    }
    if (!out.Write(converted.data(), bytes)) ok = false;
    if (ok && NextEntry(b)) {
      if (!g_PlaybackRunning) AbortCheckPlain();
      if (!g_KeepRunning.load()) ok = false;
    }
  }
  StopProgress();
  return ok;
}

bool FileExists(const char* path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }



}  // namespace

int SaveWaveProjectAsWav(const char* path, ProjektInfo* project) {
  if (!path || !*path || !project || project->pi_Type != PROJECT_WAVE) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return 0;
  if (RefuseInUse(path)) return 0;
  WriteAllPagesOfProject(project);
  const LONG records = project->pi_Mode;
  const LONG bytes = first->si_BytesPerSample;
  const WORD channels = (records == 2 || (first->si_Flags & SI_STEREO)) ? 2 : 1;
  LONG code;
  if (records >= 2)
    code = bytes == 1 ? ST_8U_STEREO : bytes == 2 ? ST_16_STEREO : ST_FLOAT_STEREO;
  else
    code = bytes == 1 ? ST_8U_MONO : bytes == 2 ? ST_16_MONO : ST_FLOAT_MONO;
  BYTE format[16];
  if (first->si_Bits == 32)
    FormatBlock(format, 3, channels, static_cast<DWORD>(first->si_Rate), static_cast<DWORD>(channels * first->si_Rate * 4),
                static_cast<WORD>(channels * 4), 32);
  else
    FormatBlock(format, 1, channels, static_cast<DWORD>(project->pi_Rate),
                static_cast<DWORD>(project->pi_Rate * bytes * channels), static_cast<WORD>(channels * bytes),
                static_cast<WORD>(first->si_Bits));
  return WriteFileReplacing(path, 1, [&](HMMIO file, const char* name) {
    RiffWriter out(file, name, 1);
    if (!out.BeginForm(kWave) || !out.Chunk(kFmt, format, 16) || !out.BeginChunk(kData)) return 0;
    if (!WriteByCode(project, file, name, code)) return 0;
    if (!out.End()) return 0;
    if (!WriteWavMetadataChunks(project, out, 1)) return 0;
    return out.End() ? 1 : 0;
  });
}

int SaveWaveProjectFile(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_WAVE) return 0;
  char path[MAX_PATH];
  GetProjectFilePath(project, path);
  if (!WriteProjectFile(project, path, 1, 1)) return 0;
  if ((project->pi_Flags & SI_FILE) && g_NotifyPeerProjectSaved) {
    SetExtHDP(path, 1);
    g_NotifyPeerProjectSaved(path);
  }
  return 1;
}

int WriteIntegerWav(const char* path, ProjektInfo* project, LONG channels, LONG bits) {
  if (!path || !project || (bits != 16 && bits != 20 && bits != 24)) return 0;
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!si || si->si_Bits != 32) return 0;
  if (RefuseInUse(path)) return 0;
  WriteAllPagesOfProject(project);
  const LONG bytes = bits == 16 ? 2 : 3;
  const LONG frames = project->pi_Length;
  // The 20-bit export holds the same 3-byte samples as the 24-bit one, and
  // its format block says so: a block of 20 bits per sample in 3-byte
  // frames makes readers count 2.5 bytes per sample and misjudge the length.
  BYTE format[16];
  FormatBlock(format, 1, static_cast<WORD>(channels), static_cast<DWORD>(project->pi_Rate),
              static_cast<DWORD>(project->pi_Rate * bytes * channels), static_cast<WORD>(bytes * channels),
              static_cast<WORD>(bits == 16 ? 16 : 24));
  BYTE afra[12];
  PutLe16(afra, 5);
  afra[2] = 6;
  afra[3] = 0;
  PutLe32(afra + 4, static_cast<DWORD>(frames * bytes * channels));
  PutLe32(afra + 8, 0);
  const int ok = WriteFileReplacing(path, 1, [&](HMMIO file, const char* name) {
    RiffWriter out(file, name, 1);
    if (!out.BeginForm(kWave) || !out.Chunk(kFmt, format, 16) || !out.Chunk(kAfra, afra, 12) ||
        !out.BeginChunk(kData))
      return 0;
    if (!WriteIntegerSamples(out, si, bits) || !out.End()) return 0;
    if (!WriteWavMetadataChunks(project, out, 1)) return 0;
    return out.End() ? 1 : 0;
  });
  if (!ok) return 0;
  // An old companion of a file of that name would be taken for the new file.
  for (const char* ext : {".HDP", ".H0"}) {
    char companion[MAX_PATH];
    host::CopyBounded(companion, sizeof companion, path);
    SetExtension(companion, ext, 1);
    if (FileExists(companion) && !IsFileUsedByOpenProject(companion)) DeleteFile(companion);
  }
  return 1;
}

int ExportIntegerWav(ProjektInfo* project, LONG bits, const char* nameSource) {
  if (!project || project->pi_Type != PROJECT_WAVE || (bits != 16 && bits != 20 && bits != 24)) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  // 2. Float projects of one record only.
  if (!first || first->si_Bits != 32) {
    MessageBoxText("Export is only possible with 32 bit float projects", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (project->pi_Mode >= 2) {
    MessageBoxText("Export only allowed with Mono or Stereo projects", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // 1. The proposed name: the base name with the bit count.
  char base[MAX_PATH];
  GetFileNamePart(nameSource && *nameSource ? nameSource : project->pi_Name, base);
  if (char* dot = std::strrchr(base, '.')) *dot = '\0';
  char proposed[MAX_PATH];
  host::CopyBounded(proposed, sizeof proposed, host::Format("%s%ld.WAV", base, static_cast<long>(bits)));
  // 3. The target.
  char* folder = g_Settings.OutputDirectoryName[0] ? g_Settings.OutputDirectoryName : project->pi_Folder;
  // Numbered when taken; the bit count stays part of the name.
  MakeUniqueNumberedName(folder, proposed, FIND_WAVE);
  char target[MAX_PATH];
  if (!AskFileName(true, "Export Sample...", kWaveFilter, folder, proposed, false, target)) return 0;
  char chosenFolder[MAX_PATH];
  GetFolderPart(target, chosenFolder);
  host::CopyBounded(g_Settings.OutputDirectoryName, sizeof g_Settings.OutputDirectoryName, chosenFolder);
  // 4. The extension and an existing file.
  SetExtWAV(target, 0);
  if (FileExists(target) &&
      TwoReq(host::Format("The project\n%s\nalready exist!", target).c_str(), kTextOverwrite, kTextCancel, nullptr) != 1)
    return 0;
  // 5, 6. The file; an abort or a failure leaves any old file as it was.
  WriteIntegerWav(target, project, first->si_Channels == 2 ? 2 : 1, bits);
  return 1;
}
