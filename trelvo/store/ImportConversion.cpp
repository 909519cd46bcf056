/*
 * Turns an audio file into a wave project and holds the sample transfers for reading and writing
 * channels. ImportAudioWithConversion detects the format into the shared header, maps it to a
 * sample code, settles RAM or hard disk and the target, creates the project, fills its first
 * record through ReadByCode and builds the overview. The transfer loops move the data in pieces of
 * at most a page a channel and convert it on the way. Eight-bit samples are signed in RAM blocks
 * and unsigned in sample files, so each transfer has to know which it touches. A failed or aborted
 * read deletes the half-made project.
 */
#include "trelvo/store/ImportConversion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/AiffFormat.h"
#include "trelvo/store/BitConversion.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/WavMetadata.h"

namespace {

enum : UINT {
  kTextSaving = 21318,
  kTextImporting = 21319,
  kTextWrongFormat = 21270,
  kTextOverwrite = 333,
  kTextCancel = 21368,
  kTextWaveProject = 21601,
  kTextRamProject = 21602,
};

constexpr const char* kWaveFilter = "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||";

// The 24-bit scale: full scale comes out at about 1.0.
constexpr float kUnpack24Factor = 1.1920930e-7f;

bool IsFileChannel(const SampleInfo* si) { return (si->si_Flags & SI_FILE) != 0; }

// Arms the Escape query for the life of a long operation.
struct ArmedAbortCheck {
  // Keeps the previous state and puts it back at the end, so a nested use does not disarm the
  // query of the outer one.
  ArmedAbortCheck() : old(g_AbortCheckArmed.exchange(1)) {}
  ~ArmedAbortCheck() { g_AbortCheckArmed = old; }
  LONG old;
};

// Between blocks: the Escape query, unless playback runs.
bool KeepGoing() {
  // The flag is read even when the query is left out, so an abort raised elsewhere stops the loop
  // too.
  if (!g_PlaybackRunning) AbortCheckPlain();
  return g_KeepRunning.load() != 0;
}

void ShowText(const char* text) { MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION); }

// Paths compared as the file layer names them: either separator, case ignored.
bool SamePath(const char* a, const char* b) {
  // Null counts as an empty path. Only the spelling is compared, so a relative and an absolute
  // path to one file do not match.
  std::string x = a ? a : "", y = b ? b : "";
  for (char& c : x)
    if (c == '\\') c = '/';
  for (char& c : y)
    if (c == '\\') c = '/';
  return host::EqualNoCase(x, y);
}

struct RawChoice {
  // divisor is the size of one frame in bytes, channels times bytes, and turns a file size into a
  // frame count.
  LONG bits, bytes, divisor, code, channels;
};

// The raw-format answer (without the RAM bit) as a format.
bool RawFormat(LONG answer, RawChoice* out) {
  // In the dialog's answer bit 0x8000 means two channels and the low bits pick the sample type, so
  // 0x8001 is the stereo form of 1.
  static const struct {
    LONG answer;
    RawChoice choice;
  } kTable[] = {
      {0, {16, 2, 2, ST_16_MONO, 1}},         {1, {16, 2, 2, ST_16BE_MONO, 1}},
      {2, {8, 1, 1, ST_8U_MONO, 1}},          {3, {8, 1, 1, ST_8S_MONO, 1}},
      {4, {32, 4, 4, ST_FLOAT_MONO, 1}},      {0x8000, {16, 2, 4, ST_16_STEREO, 2}},
      {0x8001, {16, 2, 4, ST_16BE_STEREO, 2}}, {0x8002, {8, 1, 2, ST_8U_STEREO, 2}},
      {0x8003, {8, 1, 2, ST_8S_STEREO, 2}},   {0x8004, {32, 4, 8, ST_FLOAT_STEREO, 2}},
  };
  for (const auto& e : kTable)
    if (e.answer == answer) {
      *out = e.choice;
      return true;
    }
  return false;
}

bool IsInterleavedCode(LONG code) {
  switch (code) {
    case ST_16_STEREO: case ST_8S_STEREO: case ST_16BE_STEREO: case ST_8U_STEREO:
    case ST_FLOAT_STEREO: case ST_AIFF16_STEREO: case ST_24_STEREO: case ST_20_STEREO:
      return true;
    default:
      return false;
  }
}

// The sample format tag of a WAV file (the sub-format of an extensible
// block), 0 when it cannot be read.
WORD WaveFormatTag(const char* path) {
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  HMMIO file = MyMmioOpen(name, MMIO_READ, 0);
  if (!file) return 0;
  WORD tag = 0;
  RiffReader in(file);
  MMCKINFO form;
  if (in.OpenForm(MakeFourcc("WAVE"), &form, -1, 0)) {
    MMCKINFO c;
    while (in.Next(form, &c)) {
      if (c.ckid == MakeFourcc("fmt ")) {
        // Twenty-six bytes reach just past the first two bytes of the sub-format, which start at
        // offset 24 of an extensible block and hold the real tag.
        BYTE block[26] = {};
        if (in.ReadRecord(c, block, sizeof block)) {
          tag = GetLe16(block);
          // Only a block of at least 26 bytes has those two bytes; a shorter one keeps 0xFFFE as
          // its tag.
          if (tag == 0xFFFE && c.cksize >= 26) tag = GetLe16(block + 24);
        }
        break;
      }
      if (!in.Leave(&c)) break;
    }
  }
  MyMmioClose(file);
  return tag;
}

// Has to agree with the cases of ReadByCode. The range tests depend on the numeric order of the
// ST_ codes, so a new code inside a range needs a case there too.
bool IsReadableCode(LONG code) { return (code >= ST_16_STEREO && code <= ST_FLOAT_MONO) || code == ST_AIFF16_STEREO ||
                                        (code >= ST_24_STEREO && code <= ST_20_MONO); }

}  // namespace

// --- Kernels --------------------------------------------------------------------

void SwapBytes16(BYTE* data, LONG bytes) {
  // An odd last byte has no partner and stays as it is.
  for (LONG i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
}

void AddOffset128(BYTE* data, LONG bytes) {
  // The addition wraps in a byte, so the same call goes both ways: 200 becomes 72, and 72 becomes
  // 200 again.
  for (LONG i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(data[i] + 128);
}

void Unpack24ToFloat(const BYTE* source, float* target, LONG samples) {
  for (LONG i = 0; i < samples; ++i) {
    const BYTE* s = source + 3 * i;
    // The three bytes fill the top of the word so that the shift back by 8 carries the sign down:
    // 00 00 80 gives -8388608, and times the factor about -1.0.
    const auto word = static_cast<int32_t>((static_cast<uint32_t>(s[0]) << 8) | (static_cast<uint32_t>(s[1]) << 16) |
                                           (static_cast<uint32_t>(s[2]) << 24));
    target[i] = static_cast<float>(word >> 8) * kUnpack24Factor;
  }
}

void ScaleFloats(float* data, LONG count, float factor) {
  for (LONG i = 0; i < count; ++i) data[i] *= factor;
}

// target must have room for 2 * count bytes and lie apart from both sources.
void InterleaveBytes(BYTE* target, const BYTE* left, const BYTE* right, LONG count, bool add128) {
  const BYTE offset = add128 ? 128 : 0;
  for (LONG i = 0; i < count; ++i) {
    target[2 * i] = static_cast<BYTE>(left[i] + offset);
    target[2 * i + 1] = static_cast<BYTE>(right[i] + offset);
  }
}

// --- Transfers --------------------------------------------------------------------

int ReadIntoChannel(SampleInfo* si, HMMIO file, LONG conversion, bool sourceSigned) {
  // The caller must have placed the file at its first sample, since the blocks are filled one
  // after another by plain sequential reads.
  if (!si || !file) return 0;
  std::vector<BYTE> scratch;
  // File channels are read into one page of scratch and written on from there; RAM channels are
  // filled directly in their block memory.
  if (IsFileChannel(si)) scratch.resize(kPageSize);
  StartProgress(0, si->si_BlockCount, kTextImporting);
  int ok = 1;
  LONG index = 0;
  for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b && ok; b = NextEntry(b), ++index) {
    SetProgress(index, 0);
    const LONG bytes = b->be_Bytes;
    BYTE* data = IsFileChannel(si) ? scratch.data() : b->be_Memory;
    // A block larger than a page would overrun the scratch buffer, and a short read counts as
    // failure, not as silence.
    if (!data || bytes > kPageSize || MyMmioRead(file, data, bytes) != bytes) {
      ok = 0;
      break;
    }
    // XFER_SIGN is not tested here; for 8-bit data sourceSigned alone decides about the offset.
    if (conversion == XFER_SWAP) SwapBytes16(data, bytes);
    if (si->si_BytesPerSample == 1) {
      // Memory holds signed bytes, sample files unsigned ones.
      const bool wantSigned = !IsFileChannel(si);
      // Unsigned source bytes into RAM or signed ones into a sample file take the offset; the
      // other two cases are already right.
      if (sourceSigned != wantSigned) AddOffset128(data, bytes);
    }
    if (IsFileChannel(si) && WriteSampleData(si, data, b->be_StartOffset, bytes, 1) != bytes) ok = 0;
    // After the last block an abort is no longer asked for, so a finished transfer is not turned
    // into a failed one.
    if (ok && NextEntry(b) && !KeepGoing()) ok = 0;
  }
  StopProgress();
  return ok;
}

int ReadPackedIntoFloatChannel(SampleInfo* si, HMMIO file) {
  if (!si || !file || si->si_BytesPerSample != 4) return 0;
  // Three packed bytes become four, so three quarters of a page of source fill one page of floats.
  std::vector<BYTE> packed(kPageSize / 4 * 3);
  std::vector<float> floats;
  if (IsFileChannel(si)) floats.resize(kPageSize / 4);
  StartProgress(0, si->si_BlockCount, kTextImporting);
  int ok = 1;
  LONG index = 0;
  for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b && ok; b = NextEntry(b), ++index) {
    SetProgress(index, 0);
    // A block of 65536 bytes takes 16384 samples and so 49152 bytes from the file.
    const LONG samples = b->be_Bytes / 4;
    if (samples > kPageSize / 4 || MyMmioRead(file, packed.data(), samples * 3) != samples * 3) {
      ok = 0;
      break;
    }
    float* out = IsFileChannel(si) ? floats.data() : reinterpret_cast<float*>(b->be_Memory);
    if (!out) {
      ok = 0;
      break;
    }
    Unpack24ToFloat(packed.data(), out, samples);
    if (IsFileChannel(si) && WriteSampleData(si, out, b->be_StartOffset, samples * 4, 1) != samples * 4) ok = 0;
    if (ok && NextEntry(b) && !KeepGoing()) ok = 0;
  }
  StopProgress();
  return ok;
}

int WriteChannel(SampleInfo* si, HMMIO file, const char* name, LONG conversion) {
  if (!si || !file) return 0;
  std::vector<BYTE> scratch(kPageSize);
  StartProgress(0, si->si_BlockCount, kTextSaving);
  int ok = 1;
  LONG index = 0;
  // Unlike the read loops this one does not call KeepGoing, so the Escape query is not made
  // between blocks of a save.
  for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b && ok; b = NextEntry(b), ++index) {
    SetProgress(index, 0);
    const LONG bytes = b->be_Bytes;
    if (bytes > kPageSize) {
      ok = 0;
      break;
    }
    if (IsFileChannel(si)) {
      if (ReadSampleBytes(si, scratch.data(), b->be_StartOffset, bytes) != bytes) {
        ok = 0;
        break;
      }
      if (conversion == XFER_SWAP) SwapBytes16(scratch.data(), bytes);
    } else {
      // A copy instead of converting the block in place and back: the block
      // stays as it is even when the write fails.
      if (!b->be_Memory) {
        ok = 0;
        break;
      }
      std::memcpy(scratch.data(), b->be_Memory, static_cast<size_t>(bytes));
      if (conversion == XFER_SWAP) SwapBytes16(scratch.data(), bytes);
      // Memory holds signed bytes, WAV files unsigned ones.
      if (si->si_BytesPerSample == 1) AddOffset128(scratch.data(), bytes);
    }
    if (MyMmioWrite(file, scratch.data(), bytes, name, 1) != bytes) ok = 0;
  }
  StopProgress();
  return ok;
}

int WriteByCode(ProjektInfo* project, HMMIO file, const char* name, LONG code) {
  if (!project || !file) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return 0;
  // Mono codes pass the one record straight on; stereo codes go on below, where two records are
  // woven into one stream.
  switch (code) {
    case ST_16_MONO:
    case ST_8U_MONO:
    case ST_FLOAT_MONO:
      return WriteChannel(first, file, name, XFER_NONE);
    case ST_16_STEREO:
    case ST_8U_STEREO:
    case ST_FLOAT_STEREO:
      break;
    default:
      ShowText("NOT YET IMPLEMENTED");
      return 0;
  }
  SampleInfo* second = NextEntry(first);
  // The step and the byte counts below are worked out from the first record's sample size, so both
  // records must have the same.
  if (!second || second->si_BytesPerSample != first->si_BytesPerSample) return 0;
  const LONG bps = first->si_BytesPerSample;
  // Whole samples of both channels per step; the two-page buffer takes them
  // interleaved.
  const LONG step = kPageSize / bps;
  std::vector<BYTE> left(kPageSize), right(kPageSize), both(2 * kPageSize);
  // The longer channel is cut to the shorter one, so each written frame has a sample from both
  // sides.
  const LONGLONG total = std::min(first->si_Length, second->si_Length);
  StartProgress(0, total, kTextSaving);
  int ok = 1;
  for (LONGLONG pos = 0; pos < total && ok; pos += step) {
    SetProgress(pos, 0);
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(step, total - pos));
    SampleInfo* sides[2] = {first, second};
    BYTE* bufs[2] = {left.data(), right.data()};
    for (int s = 0; s < 2 && ok; ++s) {
      SampleInfo* si = sides[s];
      if (IsFileChannel(si)) {
        // For 8-bit data the offset brings file bytes to the signed form that RAM blocks have, so
        // that the interleaving below can add 128 to both sides alike.
        if (ReadSampleBytes(si, bufs[s], pos * bps, n * bps) != n * bps) ok = 0;
        // Files of 8-bit channels are unsigned already.
        if (bps == 1) AddOffset128(bufs[s], n);
      } else {
        // RAM blocks of 64 KB hold whole samples: find the bytes block by block.
        LONGLONG at = pos * bps;
        LONG done = 0;
        for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b && done < n * bps; b = NextEntry(b)) {
          // With blocks of 65536 bytes and at = 65536 the first block ends where the wanted bytes
          // start and is passed over; the second is entered at offset 0.
          if (at >= b->be_EndOffset || at + (n * bps - done) <= b->be_StartOffset) continue;
          const LONG from = static_cast<LONG>(at - b->be_StartOffset);
          // A step that runs over the end of a block takes the rest from the next one.
          const LONG piece = static_cast<LONG>(std::min<LONGLONG>(b->be_Bytes - from, n * bps - done));
          std::memcpy(bufs[s] + done, b->be_Memory + from, static_cast<size_t>(piece));
          done += piece;
          at += piece;
        }
        // Blocks that leave part of the step uncovered make the write fail, so no old buffer bytes
        // are sent.
        if (done != n * bps) ok = 0;
      }
    }
    if (!ok) break;
    if (bps == 1) {
      InterleaveBytes(both.data(), left.data(), right.data(), n, true);
    } else {
      for (LONG i = 0; i < n; ++i) {
        std::memcpy(both.data() + (2 * i) * bps, left.data() + i * bps, static_cast<size_t>(bps));
        std::memcpy(both.data() + (2 * i + 1) * bps, right.data() + i * bps, static_cast<size_t>(bps));
      }
    }
    if (MyMmioWrite(file, both.data(), 2 * n * bps, name, 1) != 2 * n * bps) ok = 0;
  }
  StopProgress();
  return ok;
}

int ReadByCode(ProjektInfo* project, HMMIO file, LONG code, const char* path) {
  (void)path;
  if (!project || !file) return 0;
  // Only the first record is filled, so for stereo codes it must be an interleaved one that takes
  // both sides; the import asks for such a record.
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!si) return 0;
  switch (code) {
    case ST_16_STEREO: case ST_16_MONO: case ST_FLOAT_STEREO: case ST_FLOAT_MONO:
      return ReadIntoChannel(si, file, XFER_NONE, true);
    case ST_8S_STEREO: case ST_8S_MONO:
      return ReadIntoChannel(si, file, XFER_NONE, true);
    case ST_16BE_STEREO: case ST_16BE_MONO: case ST_AIFF16_STEREO:
      return ReadIntoChannel(si, file, XFER_SWAP, true);
    case ST_8U_STEREO: case ST_8U_MONO:
      return ReadIntoChannel(si, file, XFER_SIGN, false);
    case ST_24_STEREO: case ST_24_MONO: case ST_20_STEREO: case ST_20_MONO:
      return ReadPackedIntoFloatChannel(si, file);
    default:
      ShowText("Mode not implemented");
      return 0;
  }
}

// --- Import ---------------------------------------------------------------------------

ProjektInfo* ImportAudioWithConversion(void* context, const char* path, int askProjectType, ProjektInfo* targetVip,
                                       int detect, int reuse) {
  (void)context;
  (void)targetVip;
  if (!path || !*path) return nullptr;
  // 1. The header's presets and the file.
  SampleFormatHeader& h = g_SampleFormatHeader;
  // The header is shared and may hold the values of an earlier file. Raw data brings no rate of
  // its own and keeps the 44100 set here.
  h = SampleFormatHeader{0, 8, 1, 1, 0, 44100, 0};
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  HMMIO file = MyMmioOpen(name, MMIO_READ, 1);
  if (!file) return nullptr;
  const LONGLONG fileSize = GetFileLength(path);
  // Captures file by reference, because CheckFile may have replaced or emptied the handle by the
  // time this runs.
  auto refuse = [&]() -> ProjektInfo* {
    if (file) MyMmioClose(file);
    return nullptr;
  };
  auto refuseWrongFormat = [&]() -> ProjektInfo* {
    char text[kResStringSize];
    LoadResString(kTextWrongFormat, text, sizeof text);
    ShowText(host::Format("%s\n\n%s", path, text).c_str());
    return refuse();
  };

  // 2. The sample type.
  LONG code = detect ? CheckFile(&file, name, 0) : FK_RAW;
  if (!file || code == FK_UNKNOWN || code == FK_OLD_PLAY) return refuse();
  // Stays -1 unless the raw dialog was answered; the RAM question further down depends on it.
  LONG rawAnswer = -1;
  LONGLONG dataStart = 0;
  switch (code) {
    case FK_RAW: {
      // Raw data holds not even one sample: nothing to ask about.
      if (fileSize <= 0) return refuseWrongFormat();
      rawAnswer = RunImportFormatDialog();
      if (rawAnswer < 0) return refuse();
      RawChoice raw;
      // Bit 0x4000 carries the RAM choice and is taken out before the table is searched.
      if (!RawFormat(rawAnswer & ~0x4000, &raw)) return refuse();
      h.sfh_Bits = raw.bits;
      h.sfh_Bytes = raw.bytes;
      h.sfh_Channels = raw.channels;
      // A file of 1000003 bytes read as 16-bit stereo has 250000 frames; the loose bytes at the
      // end are dropped. The count is held to what a LONG can carry.
      h.sfh_Length = static_cast<LONG>(std::min<LONGLONG>(fileSize / raw.divisor, 0x7FFFFFFF));
      // Shorter than one frame of the chosen format.
      if (h.sfh_Length <= 0) return refuseWrongFormat();
      h.sfh_Kind = raw.code;
      h.sfh_Flags = (rawAnswer & 0x4000) ? 0x41 : 0x42;
      code = raw.code;
      dataStart = 0;
      if (mmioSeek(file, 0, SEEK_SET) != 0) return refuse();
      break;
    }
    case FK_WAV24_ALIGN6: case FK_WAV24_ALIGN3: case FK_WAV20_ALIGN6: case FK_WAV20_ALIGN3:
      h.sfh_Bytes = 4;
      // The length arrives in bytes: 600 bytes of two channels become 100 frames, at three packed
      // bytes a sample.
      h.sfh_Length = h.sfh_Length / h.sfh_Channels / 3;
      // A seek by 0 only reports the position, which is taken as the start of the samples.
      dataStart = mmioSeek(file, 0, SEEK_CUR);
      break;
    case FK_WAV: {
      // Resolutions outside 1 to 32 give 0 bytes and are refused before the division below.
      const LONG bytes = h.sfh_Bits >= 1 && h.sfh_Bits <= 32 ? BytesForBitResolution(h.sfh_Bits) : 0;
      if (bytes <= 0 || h.sfh_Channels <= 0) {
        ShowText("Mode not implemented");
        return refuse();
      }
      h.sfh_Bytes = bytes;
      // From bytes to frames: 176400 bytes of 16-bit stereo are 44100 frames.
      h.sfh_Length = h.sfh_Length / h.sfh_Channels / bytes;
      if (h.sfh_Channels <= 2) {
        const bool stereo = h.sfh_Channels == 2;
        if (h.sfh_Bits == 16) code = stereo ? ST_16_STEREO : ST_16_MONO;
        if (h.sfh_Bits == 8) code = stereo ? ST_8U_STEREO : ST_8U_MONO;
        // 32 bits are read as float samples only when the file says so.
        if (h.sfh_Bits == 32 && WaveFormatTag(path) == 3) code = stereo ? ST_FLOAT_STEREO : ST_FLOAT_MONO;
      }
      dataStart = mmioSeek(file, 0, SEEK_CUR);
      break;
    }
    case FK_AIFF: {
      const LONG bytes = BytesForBitResolution(h.sfh_Bits);
      h.sfh_Bytes = bytes;
      // AIFF data is big-endian with signed bytes: 16-bit samples get their bytes swapped, 8-bit
      // ones use the signed codes.
      if (h.sfh_Channels == 1 && h.sfh_Bits == 16) code = ST_16BE_MONO;
      if (h.sfh_Channels == 1 && h.sfh_Bits == 8) code = ST_8S_MONO;
      if (h.sfh_Channels == 2 && h.sfh_Bits == 16) code = ST_AIFF16_STEREO;
      if (h.sfh_Channels == 2 && h.sfh_Bits == 8) code = ST_8S_STEREO;
      dataStart = mmioSeek(file, 0, SEEK_CUR);
      // The frame count of the header holds only for the bytes the file has.
      if (bytes > 0 && h.sfh_Channels > 0 && dataStart >= 0) {
        // With 1000 bytes after the header, 16-bit stereo has 250 frames at most, whatever the
        // header claims.
        const LONGLONG present = std::max<LONGLONG>(0, fileSize - dataStart) / (bytes * h.sfh_Channels);
        h.sfh_Length = static_cast<LONG>(std::min<LONGLONG>(std::max<LONG>(h.sfh_Length, 0), present));
      }
      break;
    }
    case FK_MEDIA_READER:
    case FK_WINDOWS_MEDIA:
    default: {
      // Compressed media are opened by the media readers.
      char text[kResStringSize];
      LoadResString(kTextWrongFormat, text, sizeof text);
      ShowText(host::Format("%s\n\n%s", path, text).c_str());
      return refuse();
    }
  }
  // Refuses before the user is asked for a target and before any project is made.
  if (!IsReadableCode(code)) {
    ShowText("Mode not implemented");
    return refuse();
  }

  // 3. The new project's parameters.
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  // One channel record even for stereo, which is stored interleaved in it.
  params.pp_Channels = 1;
  params.pp_Sample.sp_Length = h.sfh_Length;
  // Packed 24-bit samples are unpacked to 32-bit floats, so the project is created with the size
  // they will have in it.
  params.pp_Sample.sp_Bits = h.sfh_Bits == 24 ? 32 : h.sfh_Bits;
  params.pp_Rate = h.sfh_Rate;
  params.pp_Tempo = 120.0;
  params.pp_Resolution = 384;
  DWORD kind = 0x22;
  char sourceFolder[MAX_PATH], sourceName[MAX_PATH];
  SplitFolderAndFileName(path, sourceFolder, sourceName);

  // 5. RAM or hard disk, and the target.
  bool ram = false;
  if (askProjectType) {
    // The raw dialog has already asked for RAM or disk, so the question is not put twice.
    if (rawAnswer >= 0)
      ram = (rawAnswer & 0x4000) != 0;
    else
      ram = TwoReq("Which Project Type?", kTextWaveProject, kTextRamProject, nullptr) != 1;
  }
  if (ram) {
    kind = SI_RAM;
    char ramName[MAX_PATH];
    host::CopyBounded(ramName, sizeof ramName, sourceName);
    SetExtRAP(ramName, 1);
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, ramName);
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, sourceFolder);
  } else if (reuse) {
    // The WAV at the path holds the samples as they are edited: it opens in
    // place, without a byte of it rewritten.
    MyMmioClose(file);
    file = nullptr;
    // Only WAV data that can serve as the project's samples unchanged is taken; byte-swapped and
    // signed 8-bit codes would need a conversion.
    if (h.sfh_Kind != FK_WAV || code < ST_16_STEREO || code > ST_FLOAT_MONO ||
        code == ST_16BE_STEREO || code == ST_16BE_MONO || code == ST_8S_STEREO || code == ST_8S_MONO) {
      char text[kResStringSize];
      LoadResString(kTextWrongFormat, text, sizeof text);
      ShowText(host::Format("%s\n\n%s", path, text).c_str());
      return nullptr;
    }
    return LoadWaveProject(path, context, OPEN_WAVE_FILE, 1, nullptr, targetVip, nullptr, 0);
  } else {
    char proposed[MAX_PATH];
    host::CopyBounded(proposed, sizeof proposed, sourceName);
    SetExtWAV(proposed, 1);
    MakeUniqueNumberedName(g_Settings.HDDirectory, proposed, FIND_WAVE);
    char target[MAX_PATH];
    if (!AskFileName(true, "Format Conversion to Wave Project...", kWaveFilter, g_Settings.HDDirectory, proposed, false,
                     target))
      return refuse();
    char ownWav[MAX_PATH];
    // The name that SetExtWAV makes from the source is ruled out as a target along with the source
    // itself.
    host::CopyBounded(ownWav, sizeof ownWav, path);
    SetExtWAV(ownWav, 1);
    // The source itself is never the target: it would be emptied before a
    // sample of it was read.
    if (SamePath(target, ownWav) || SamePath(target, path)) {
      ShowText("Cannot import a wave file as HD-project with the same path and file name! \n"
               "Please use menu \"File->Open..->Wave\" or \nselect another file name!");
      return refuse();
    }
    if (GetFileAttributes(target) != INVALID_FILE_ATTRIBUTES) {
      // An open project's file is refused before the overwrite question, so the user cannot agree
      // to replace it.
      if (IsFileUsedByOpenProject(target)) {
        ShowText(host::Format("The file\n%s\nis used by an open project!", target).c_str());
        return refuse();
      }
      if (TwoReq(host::Format("The project\n%s\nalready exist!", target).c_str(), kTextOverwrite, kTextCancel,
                 nullptr) != 1)
        return refuse();
    }
    char folder[MAX_PATH], targetName[MAX_PATH];
    SplitFolderAndFileName(target, folder, targetName);
    SetExtHDP(targetName, 1);
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, folder);
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, targetName);
    host::CopyBounded(params.pp_Sample.sp_SourceName, sizeof params.pp_Sample.sp_SourceName, target);
    // The old file of that name goes only now that the user agreed.
    kind |= SI_WAV_FILE;
  }
  // 6. One interleaved record for two channels.
  if (IsInterleavedCode(code)) kind |= 0xA0;
  params.pp_Sample.sp_CreationFlags = kind;

  // 7. The project.
  ProjektInfo* project = CreateProjectThroughCommand(&params);
  if (!project) return refuse();
  project->pi_Rate = h.sfh_Rate;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) si->si_Rate = h.sfh_Rate;

  // 8. The samples and the source's metadata.
  g_KeepRunning = 1;
  // Failure to reach the samples drops the handle; ok then stays 0 and the project is deleted
  // below.
  if (mmioSeek(file, static_cast<LONG>(dataStart), SEEK_SET) != dataStart) {
    MyMmioClose(file);
    file = nullptr;
  }
  int ok = 0;
  if (file) {
    ArmedAbortCheck armed;
    ok = ReadByCode(project, file, code, path);
  }
  // The samples went to the sample file past the pages: none of them may
  // stand for the file's old content.
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    if ((si->si_Flags & SI_FILE) && si->si_Length > 0) InvalidatePagesInSpan(si, 0, si->si_Length - 1);
  // Metadata is looked for only in WAV sources, and it has to be read while the file is still
  // open.
  if (ok && (h.sfh_Kind == FK_WAV || (h.sfh_Kind >= FK_WAV24_ALIGN6 && h.sfh_Kind <= FK_WAV20_ALIGN3)))
    ReadWavMetadataChunks(project, file, nullptr);
  if (file) MyMmioClose(file);
  file = nullptr;

  if (!ok) {
    // A short read or an abort: the half-made project goes with the files
    // it made; the source was only read.
    CloseAndDeleteProject(project);
    return nullptr;
  }

  // 9. Stored or modified.
  if (!ram) {
    // The counters are cleared after the save, so that the new project counts as unmodified.
    SaveProject(project, 0, 0, 1, 0);
    project->pi_Changes = 0;
    project->pi_Edited = 0;
  } else {
    // A RAM project has not been saved here, so it is marked as modified from the start.
    project->pi_Edited = 1;
    project->pi_Changes = 1;
  }
  UpdateProjectViews(project, 0);

  // 10. The overview of the whole project.
  if (!BuildProjectSubSamples(project, 0, project->pi_Length) && !g_KeepRunning.load()) {
    // Only an abort leads here. An overview that fails for another reason leaves the project in
    // place, as its samples are complete.
    CloseAndDeleteProject(project);
    return nullptr;
  }
  // Saved a second time because the overview was built after the first save.
  if (!ram) SaveProject(project, 0, 0, 1, 0);
  return project;
}
