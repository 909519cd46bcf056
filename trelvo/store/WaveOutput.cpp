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
#include "trelvo/store/PackedSamples.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"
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

// Floats as 16-bit or packed 24-bit samples through the engine's
// converters, with dither as the settings ask; the bytes written into `out`.
// Without dither the 16-bit samples are rounded, so that a mix of 16-bit
// sources at unity gain gives back their samples (multiplying by 32767 and
// truncating moved every sample one step toward zero).
LONG ConvertFloats(BYTE* out, const float* in, LONG n, LONG bits) {
  if (bits != 16) {
    FloatToPcm24Dither(out, in, 0, 0, n);
    return 3 * n;
  }
  constexpr LONG kPiece = 1024;
  SHORT piece[kPiece];
  float clean[kPiece];
  for (LONG done = 0; done < n;) {
    const LONG k = std::min(kPiece, n - done);
    // A value that is not a number becomes silence.
    for (LONG i = 0; i < k; ++i) clean[i] = in[done + i] != in[done + i] ? 0.0f : in[done + i];
    FloatToPcm16Dither(piece, clean, k);
    for (LONG i = 0; i < k; ++i) PutLe16(out + 2 * (done + i), static_cast<WORD>(piece[i]));
    done += k;
  }
  return 2 * n;
}

// The "fmt " and "Afra" chunks of the integer export.
void IntegerWavHeaders(BYTE* format, BYTE* afra, LONG rate, LONG channels, LONGLONG frames, LONG bits) {
  const LONG bytes = bits == 16 ? 2 : 3;
  // The 20-bit export holds the same 3-byte samples as the 24-bit one, and
  // its format block says so: a block of 20 bits per sample in 3-byte
  // frames makes readers count 2.5 bytes per sample and misjudge the length.
  FormatBlock(format, 1, static_cast<WORD>(channels), static_cast<DWORD>(rate),
              static_cast<DWORD>(rate * bytes * channels), static_cast<WORD>(bytes * channels),
              static_cast<WORD>(bits == 16 ? 16 : 24));
  PutLe16(afra, 5);
  afra[2] = 6;
  afra[3] = 0;
  PutLe32(afra + 4, static_cast<DWORD>(frames * bytes * channels));
  PutLe32(afra + 8, 0);
}

// Packed 24-bit channels (held as floats in memory) written as 3-byte PCM,
// the records interleaved.
bool WritePacked24(RiffWriter& out, ProjektInfo* project) {
  std::vector<VPointer*> pointers;
  std::vector<LONG> widths;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    VPointer* p = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    if (!p) break;
    pointers.push_back(p);
    widths.push_back(si->si_Channels == 2 ? 2 : 1);
  }
  bool ok = !pointers.empty() && pointers.size() == static_cast<size_t>(std::max<LONG>(project->pi_Mode, 1));
  constexpr LONG kFrames = 4096;
  LONG channels = 0;
  for (LONG w : widths) channels += w;
  std::vector<float> values(static_cast<size_t>(kFrames) * std::max<LONG>(channels, 1));
  std::vector<BYTE> block(values.size() * 3);
  for (LONGLONG done = 0; ok && done < project->pi_Length;) {
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(kFrames, project->pi_Length - done));
    float* at = values.data();
    for (LONG f = 0; f < n; ++f)
      for (size_t c = 0; c < pointers.size(); ++c)
        for (LONG k = 0; k < widths[c]; ++k) *at++ = ReadSample(pointers[c]);
    // The samples came from 24-bit values: rounding gives them back exactly.
    const LONG count = static_cast<LONG>(at - values.data());
    PackFloatsTo24(values.data(), block.data(), count);
    ok = out.Write(block.data(), 3 * count);
    done += n;
  }
  for (VPointer* p : pointers) FreeVPointer(p, __FILE__, __LINE__);
  return ok;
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
    if (!out.Write(converted.data(), ConvertFloats(converted.data(), floats.data(), n, bits))) ok = false;
    if (ok && NextEntry(b)) {
      if (!g_PlaybackRunning) AbortCheckPlain();
      if (!g_KeepRunning.load()) ok = false;
    }
  }
  StopProgress();
  return ok;
}


// An old companion of a file of that name would be taken for the new file.
void DeleteStaleCompanions(const char* path) {
  for (const char* ext : {".HDP", ".H0"}) {
    char companion[MAX_PATH];
    host::CopyBounded(companion, sizeof companion, path);
    SetExtension(companion, ext, 1);
    if (PathExists(companion) && !IsFileUsedByOpenProject(companion)) DeleteFile(companion);
  }
}

}  // namespace

bool WavDataFits(LONGLONG frames, LONG channels, LONG bytesPerSample) {
  if (frames < 0 || channels <= 0 || bytesPerSample <= 0) return false;
  return frames <= kMaxWavDataBytes / (static_cast<LONGLONG>(channels) * bytesPerSample);
}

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
  // Samples of 20 or 24 bits are held as floats and go back as 3 bytes.
  const bool packed24 = bytes == 4 && first->si_Bits > 16 && first->si_Bits <= 24;
  if (packed24)
    FormatBlock(format, 1, channels, static_cast<DWORD>(project->pi_Rate),
                static_cast<DWORD>(project->pi_Rate * 3 * channels), static_cast<WORD>(channels * 3), 24);
  else if (first->si_Bits == 32)
    FormatBlock(format, 3, channels, static_cast<DWORD>(first->si_Rate), static_cast<DWORD>(channels * first->si_Rate * 4),
                static_cast<WORD>(channels * 4), 32);
  else
    FormatBlock(format, 1, channels, static_cast<DWORD>(project->pi_Rate),
                static_cast<DWORD>(project->pi_Rate * bytes * channels), static_cast<WORD>(channels * bytes),
                static_cast<WORD>(first->si_Bits));
  return WriteFileReplacing(path, 1, [&](HMMIO file, const char* name) {
    RiffWriter out(file, name, 1);
    if (!out.BeginForm(kWave) || !out.Chunk(kFmt, format, 16) || !out.BeginChunk(kData)) return 0;
    if (!(packed24 ? WritePacked24(out, project) : WriteByCode(project, file, name, code) != 0)) return 0;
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
  // The sizes of the RIFF header must hold the sample data.
  if (!WavDataFits(project->pi_Length, channels, bits == 16 ? 2 : 3)) return 0;
  if (RefuseInUse(path)) return 0;
  WriteAllPagesOfProject(project);
  BYTE format[16], afra[12];
  IntegerWavHeaders(format, afra, project->pi_Rate, channels, project->pi_Length, bits);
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
  DeleteStaleCompanions(path);
  return 1;
}

int WriteIntegerWavStream(const char* path, LONG rate, LONG channels, LONGLONG frames, LONG bits,
                          const WavFrameProducer& produce) {
  if (!path || !*path || (bits != 16 && bits != 20 && bits != 24) || channels <= 0 || rate <= 0) return 0;
  const LONG bytes = bits == 16 ? 2 : 3;
  if (!WavDataFits(frames, channels, bytes)) return 0;
  if (RefuseInUse(path)) return 0;
  BYTE format[16], afra[12];
  IntegerWavHeaders(format, afra, rate, channels, frames, bits);
  constexpr LONG kFrames = 4096;
  std::vector<float> values(static_cast<size_t>(kFrames) * channels);
  std::vector<BYTE> block(values.size() * 3);
  const int ok = WriteFileReplacing(path, 1, [&](HMMIO file, const char* name) {
    RiffWriter out(file, name, 1);
    if (!out.BeginForm(kWave) || !out.Chunk(kFmt, format, 16) || !out.Chunk(kAfra, afra, 12) ||
        !out.BeginChunk(kData))
      return 0;
    LONGLONG done = 0;
    // More frames than the header gives are not written.
    const WavFrameWriter write = [&](const float* given, LONG count) {
      count = static_cast<LONG>(std::min<LONGLONG>(count, frames - done));
      while (count > 0) {
        const LONG n = std::min(kFrames, count);
        // Full scale is the limit: the 24-bit conversion clips, the 16-bit
        // one is kept inside it here.
        for (LONG i = 0; i < n * channels; ++i) values[static_cast<size_t>(i)] = std::clamp(given[i], -1.0f, 1.0f);
        if (!out.Write(block.data(), ConvertFloats(block.data(), values.data(), n * channels, bits))) return false;
        given += static_cast<size_t>(n) * channels;
        count -= n;
        done += n;
      }
      return true;
    };
    if (!produce(write) || done != frames) return 0;
    return out.End() && out.End() ? 1 : 0;
  });
  if (!ok) return 0;
  DeleteStaleCompanions(path);
  return 1;
}

int WriteIntegerWavFrames(const char* path, LONG rate, LONG channels, LONGLONG frames, LONG bits,
                          const WavFrameSource& source) {
  return WriteIntegerWavStream(path, rate, channels, frames, bits, [&](const WavFrameWriter& write) {
    constexpr LONG kFrames = 4096;
    std::vector<float> values(static_cast<size_t>(kFrames) * std::max<LONG>(channels, 1));
    for (LONGLONG done = 0; done < frames;) {
      const LONG n = static_cast<LONG>(std::min<LONGLONG>(kFrames, frames - done));
      if (!source(values.data(), n) || !write(values.data(), n)) return false;
      done += n;
    }
    return true;
  });
}

bool AskWavExportTarget(ProjektInfo* project, const char* nameSource, LONG bits, char* target) {
  if (!project || !target) return false;
  // 1. The proposed name: the base name with the bit count.
  char base[MAX_PATH];
  GetFileNamePart(nameSource && *nameSource ? nameSource : project->pi_Name, base);
  if (char* dot = std::strrchr(base, '.')) *dot = '\0';
  char proposed[MAX_PATH];
  if (bits > 0)
    host::CopyBounded(proposed, sizeof proposed, host::Format("%s%ld.WAV", base, static_cast<long>(bits)));
  else
    host::CopyBounded(proposed, sizeof proposed, host::Format("%s.WAV", base));
  // 3. The target, in the export folder.
  char* folder = g_Settings.OutputDirectoryName[0] ? g_Settings.OutputDirectoryName : project->pi_Folder;
  // Numbered when taken; the bit count stays part of the name.
  MakeUniqueNumberedName(folder, proposed, FIND_WAVE);
  if (!AskFileName(true, "Export Sample...", kWaveFilter, folder, proposed, false, target)) return false;
  char chosenFolder[MAX_PATH];
  GetFolderPart(target, chosenFolder);
  host::CopyBounded(g_Settings.OutputDirectoryName, sizeof g_Settings.OutputDirectoryName, chosenFolder);
  // 4. The extension and an existing file.
  SetExtWAV(target, 0);
  return !PathExists(target) ||
         TwoReq(host::Format("The project\n%s\nalready exist!", target).c_str(), kTextOverwrite, kTextCancel,
                nullptr) == 1;
}

int ExportIntegerWav(ProjektInfo* project, LONG bits, const char* nameSource, const char* path) {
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
  char target[MAX_PATH];
  if (path && *path)
    host::CopyBounded(target, sizeof target, path);
  else if (!AskWavExportTarget(project, nameSource, bits, target))
    return 0;
  // 5, 6. The file; an abort or a failure leaves any old file as it was.
  WriteIntegerWav(target, project, first->si_Channels == 2 ? 2 : 1, bits);
  return 1;
}
