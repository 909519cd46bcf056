/*
 * Turns a wave project's samples, or frames handed over by a callback, into a RIFF WAVE file. The
 * public writers first choose a Layout, which fixes the sample width and scaling, and settle the
 * target path; the project writers then flush the project's pages. All of them end in WriteWav,
 * which pulls blocks of interleaved floats from a WavFrameSource, converts them with PutValue and
 * writes them inside WriteFileReplacing. For a project that source is a FrameReader, which must
 * yield exactly ProjectChannelCount values per frame.
 */
#include "trelvo/app/WaveFileOutput.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/WavMetadata.h"

namespace {

constexpr const char* kSourceName = "WaveFileOutput.cpp";
constexpr WORD kFormatPcm = 1;
constexpr WORD kFormatFloat = 3;
// Bounds the memory of a write: a 24-bit stereo block takes 8192 floats and 24576 bytes, however
// long the file is.
constexpr LONG kFramesPerBlock = 4096;

// How a sample value of the project reaches the file.
enum class Target { Unsigned8, Pcm16, Pcm24, Float32 };

// bits and bytes are kept apart because 20-bit samples travel in three bytes.
struct Layout {
  Target target;
  WORD tag;
  WORD bits;       // the file's bits per sample
  WORD bytes;      // bytes per sample in the file
  double scale;    // from the channel's value range to the target's
  LONG quantum;    // 20-bit export: the low bits stay zero
};

// Reads frames of every channel record in turn and hands them over as
// interleaved values.
class FrameReader {
 public:
  // After a failed CreatePointer the object still exists with ok_ false, so the destructor frees
  // the pointers made so far.
  explicit FrameReader(ProjektInfo* project) {
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
      VPointer* p = CreatePointer(si, 0, 0, kSourceName, __LINE__, 0);
      if (!p) {
        ok_ = false;
        return;
      }
      pointers_.push_back({p, si->si_Channels == 2 ? 2 : 1});
    }
  }
  ~FrameReader() {
    for (auto& e : pointers_) FreeVPointer(e.pointer, kSourceName, __LINE__);
  }
  // The entries own their pointers; a copy would free each of them twice.
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;
  bool Ok() const { return ok_ && !pointers_.empty(); }
  // One frame into out (one value per interleaved channel).
  void Next(float* out) {
    // A stereo record holds its two sides next to each other, so two reads in a row give one frame
    // of it. There is no end check here: the caller must not ask for more frames than the project
    // has.
    for (auto& e : pointers_)
      for (LONG c = 0; c < e.channels; ++c) *out++ = ReadSample(e.pointer);
  }

 private:
  struct Entry {
    VPointer* pointer;
    LONG channels;
  };
  std::vector<Entry> pointers_;
  bool ok_ = true;
};

// The first record speaks for the whole project; 0 means there is none, which every caller
// rejects.
LONG FirstSampleType(ProjektInfo* project) {
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  return si ? si->si_BytesPerSample : 0;
}

LONG FirstBits(ProjektInfo* project) {
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  return si ? si->si_Bits : 0;
}

void PutValue(BYTE* out, const Layout& l, float value) {
  if (l.target == Target::Float32) {
    PutFloat(out, value);
    return;
  }
  double v = std::nearbyint(value * l.scale);
  // Only NaN differs from itself; it becomes silence, since casting it to an integer is undefined.
  if (v != v) v = 0;
  // With a quantum of 16 the value 100 becomes 96, which clears the low four bits.
  if (l.quantum > 1) v = std::nearbyint(v / l.quantum) * l.quantum;
  const double high = l.target == Target::Pcm24 ? 8388607.0 : l.target == Target::Pcm16 ? 32767.0 : 127.0;
  const double low = -high - 1.0;
  // The 24-bit maximum 8388607 is no multiple of 16, so a full-scale 20-bit value ends at 8388592,
  // the highest step below it. The lower limit -8388608 is a multiple already.
  if (l.quantum > 1 && v > high) v = high - (l.quantum - 1);
  v = v > high ? high : v < low ? low : v;
  const LONG i = static_cast<LONG>(v);
  switch (l.target) {
    // 8-bit WAV samples are unsigned around 128: -128 is stored as 0 and 127 as 255.
    case Target::Unsigned8: out[0] = static_cast<BYTE>(i + 128); break;
    case Target::Pcm16: PutLe16(out, static_cast<WORD>(static_cast<SHORT>(i))); break;
    case Target::Pcm24:
      out[0] = static_cast<BYTE>(i);
      out[1] = static_cast<BYTE>(i >> 8);
      out[2] = static_cast<BYTE>(i >> 16);
      break;
    case Target::Float32: break;
  }
}

// Writes the WAV form: format, the frames the source gives, then (with a
// metadata project) its markers, ranges and texts.
int WriteWav(const char* path, LONG rate, LONG channels, LONGLONG frames, const Layout& l,
             const WavFrameSource& source, ProjektInfo* metadata, int report) {
  // Checked before any file is opened, so refused arguments leave the target alone.
  if (channels <= 0 || rate <= 0 || !WavDataFits(frames, channels, l.bytes)) return 0;
  return WriteFileReplacing(path, report, [&](HMMIO file, const char* name) {
    RiffWriter out(file, name, report);
    out.BeginForm(MakeFourcc("WAVE"));
    BYTE fmt[16];
    PutLe16(fmt, l.tag);
    PutLe16(fmt + 2, static_cast<WORD>(channels));
    PutLe32(fmt + 4, static_cast<DWORD>(rate));
    PutLe32(fmt + 8, static_cast<DWORD>(rate) * static_cast<DWORD>(channels) * l.bytes);
    // The frame size follows the bytes stored, not the nominal bits: 20-bit stereo gives 6.
    PutLe16(fmt + 12, static_cast<WORD>(channels * l.bytes));
    PutLe16(fmt + 14, l.bits);
    out.Chunk(MakeFourcc("fmt "), fmt, sizeof fmt);
    out.BeginChunk(MakeFourcc("data"));
    std::vector<float> values(static_cast<size_t>(kFramesPerBlock) * channels);
    std::vector<BYTE> block(values.size() * l.bytes);
    for (LONGLONG done = 0; done < frames && out.Ok();) {
      // The last block may be short: 10000 frames go out as 4096, 4096 and 1808. Zero frames leave
      // an empty data chunk.
      const LONG n = static_cast<LONG>(std::min<LONGLONG>(kFramesPerBlock, frames - done));
      if (!source(values.data(), n)) return 0;
      BYTE* at = block.data();
      for (LONG i = 0; i < n * channels; ++i, at += l.bytes) PutValue(at, l, values[static_cast<size_t>(i)]);
      out.Write(block.data(), static_cast<LONG>(at - block.data()));
      done += n;
    }
    // Closes the data chunk, so the metadata chunks follow it within the form; the second End
    // closes the form.
    out.End();
    if (metadata && out.Ok() && !WriteWavMetadataChunks(metadata, out, 1)) out.Fail();
    out.End();
    return out.Ok() ? 1 : 0;
  });
}

int WriteProjectWav(ProjektInfo* project, const char* path, const Layout& l, bool metadata, int report) {
  const LONG channels = ProjectChannelCount(project);
  const LONGLONG frames = project->pi_Length > 0 ? project->pi_Length : 0;
  if (channels <= 0 || !WavDataFits(frames, channels, l.bytes)) return 0;
  FrameReader reader(project);
  if (!reader.Ok()) return 0;
  const WavFrameSource source = [&](float* out, LONG n) {
    for (LONG f = 0; f < n; ++f, out += channels) reader.Next(out);
    return true;
  };
  return WriteWav(path, project->pi_Rate, channels, frames, l, source, metadata ? project : nullptr, report);
}

// The scales expect source values of about -1 to 1.
bool IntegerLayout(LONG bits, Layout* l) {
  switch (bits) {
    case 16: *l = {Target::Pcm16, kFormatPcm, 16, 2, 32768.0, 1}; return true;
    case 20: *l = {Target::Pcm24, kFormatPcm, 20, 3, 8388608.0, 16}; return true;
    case 24: *l = {Target::Pcm24, kFormatPcm, 24, 3, 8388608.0, 1}; return true;
    default: return false;
  }
}

// The file layout of the project's own sample format.
bool OwnLayout(ProjektInfo* project, Layout* l) {
  // One- and two-byte samples already have the file's value range, hence the scale 1. Four-byte
  // samples become 24-bit integers when si_Bits is 20 or 24, otherwise they are written as floats
  // without clamping.
  switch (FirstSampleType(project)) {
    case 1: *l = {Target::Unsigned8, kFormatPcm, 8, 1, 1.0, 1}; return true;
    case 2: *l = {Target::Pcm16, kFormatPcm, 16, 2, 1.0, 1}; return true;
    case 4:
      if (FirstBits(project) == 24 || FirstBits(project) == 20)
        *l = {Target::Pcm24, kFormatPcm, 24, 3, 8388608.0, 1};
      else
        *l = {Target::Float32, kFormatFloat, 32, 4, 1.0, 1};
      return true;
    default: return false;
  }
}

bool Exists(const char* path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

bool WavDataFits(LONGLONG frames, LONG channels, LONG bytesPerSample) {
  if (frames < 0 || channels <= 0 || bytesPerSample <= 0) return false;
  // Dividing the limit avoids an overflow in frames times size. For 16-bit stereo the limit is
  // 2147482624 / 4 = 536870656 frames.
  return frames <= kMaxWavDataBytes / (static_cast<LONGLONG>(channels) * bytesPerSample);
}

LONG ProjectChannelCount(ProjektInfo* project) {
  LONG n = 0;
  if (project)
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
      n += si->si_Channels == 2 ? 2 : 1;
  return n;
}

int WriteWaveProjectAsWav(ProjektInfo* project, const char* path) {
  if (!project || project->pi_Type != PROJECT_WAVE || !path || !*path) return 0;
  Layout l{};
  if (!OwnLayout(project, &l)) return 0;
  WriteAllPagesOfProject(project);
  return WriteProjectWav(project, path, l, true, 1);
}

// The target buffer must hold MAX_PATH characters. "Drum.RAP" with 24 bits is proposed as
// "Drum24.WAV", with 0 bits as "Drum.WAV".
bool AskExportPath(const char* startName, const char* folder, LONG bits, char* target) {
  char start[MAX_PATH];
  std::snprintf(start, sizeof start, "%s", startName ? startName : "");
  *const_cast<char*>(FindExtension(start)) = '\0';
  char proposed[MAX_PATH];
  if (bits > 0)
    std::snprintf(proposed, sizeof proposed, "%.240s%ld.WAV", start, static_cast<long>(bits));
  else
    std::snprintf(proposed, sizeof proposed, "%.240s.WAV", start);
  if (!AskFileName(true, LoadResString(21276, "Export Sample..."),
                   LoadResString(21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||"), folder, proposed, false,
                   target))
    return false;
  // The extension is settled before the existence check, so the question concerns the file that
  // will be written.
  SetExtWAV(target, 0);
  if (Exists(target)) {
    char text[MAX_PATH + 100];
    std::snprintf(text, sizeof text, LoadResString(607, "The project\n%s\nalready exist!"), target);
    if (!TwoReq(text, 333, 21368, nullptr)) return false;
  }
  return true;
}

// Covers the project from frame 0 to its full length and writes no markers or texts. A path passed
// in is used as it stands, without the overwrite question.
int ExportRangeAsWav(ProjektInfo* project, LONG bits, const char* path, const char* startName) {
  if (!project || project->pi_Type != PROJECT_WAVE) return 0;
  if (FirstSampleType(project) != 4) return 0;
  if (ProjectChannelCount(project) > 2 || project->pi_Mode > 2) {
    MessageBoxId(21220, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  Layout l{};
  // Checked before the dialog, so an unsupported depth never asks for a file.
  if (!IntegerLayout(bits, &l)) return 0;
  char target[MAX_PATH];
  if (path && *path)
    host::CopyBounded(target, sizeof target, path);
  else if (!AskExportPath(startName && *startName ? startName : project->pi_Name, project->pi_Folder, bits, target))
    return 0;
  WriteAllPagesOfProject(project);
  return WriteProjectWav(project, target, l, false, 1);
}

int WriteFloatFramesAsWav(const char* path, LONG rate, LONG channels, LONGLONG frames, LONG bits,
                          const WavFrameSource& source) {
  Layout l{};
  if (!path || !*path || !IntegerLayout(bits, &l)) return 0;
  // WriteWav checks rate, channels and frames itself, so they are passed on untested.
  return WriteWav(path, rate, channels, frames, l, source, nullptr, 1);
}

int ExportProjectAsWav(ProjektInfo* project, const char* path) {
  if (!project || project->pi_Type != PROJECT_WAVE) return 0;
  Layout l{};
  if (!OwnLayout(project, &l)) return 0;
  char target[MAX_PATH];
  if (path && *path)
    host::CopyBounded(target, sizeof target, path);
  else if (!AskExportPath(project->pi_Name, project->pi_Folder, 0, target))
    return 0;
  WriteAllPagesOfProject(project);
  return WriteProjectWav(project, target, l, true, 1);
}
