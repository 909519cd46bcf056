// The file device: wave-out writes exactly the frames that were played into
// a WAV file, wave-in plays a WAV file as the recording input (then silence).
//
// The output goes to "<file>.partial" and replaces the file only when the
// device closes, so an old file stays whole until the new one is. The input
// file is checked when the device opens: a file that is not a WAV file of a
// format served here, or whose rate differs from the one opened, is refused;
// a data chunk cut short by the file's end plays as far as it goes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/base/Debug.h"
#include "host/mm/MmDevices.h"

namespace host::mm {
namespace {

// Stores the low 16 bits with the lowest byte first, the order RIFF files use whatever the host's
// own byte order; higher bits are dropped.
void Put16(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
uint32_t Get16(const BYTE* p) { return p[0] | (p[1] << 8); }
// Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the sign
// bit of an int.
uint32_t Get32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Data beyond this stays out of a RIFF size field.
constexpr uint64_t kMaxData = 0xFFFFFFFFull - 64;

// Owns the open "<path>.partial". WriteHeader must come first, then the Write calls, then Finish,
// which fills in the sizes and renames the file. A sink destroyed without Finish deletes the
// partial file and leaves the file at `path` as it was.
class WavFileSink : public WaveSink {
 public:
  WavFileSink(std::FILE* file, std::string path, const WaveFormat& format, bool fast)
      : file_(file), path_(std::move(path)), format_(format), fast_(fast) {
    // The float format chunk carries a two-byte cbSize word after the 16 bytes that PCM has.
    fmtSize_ = format.isFloat ? 18 : 16;
  }
  ~WavFileSink() override {
    // Finish clears `file_`, so this runs only for a recording that was not completed.
    if (file_) {
      std::fclose(file_);
      std::remove((path_ + ".partial").c_str());
    }
  }

  // Writes the header with both size fields still zero, as the length is not known yet; Finish
  // goes back and fills them in. The 46 bytes fit the larger, float layout: 20 + 18 + 8.
  bool WriteHeader() {
    BYTE h[46] = {};
    std::memcpy(h, "RIFF", 4);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    Put32(h + 16, fmtSize_);
    Put16(h + 20, format_.isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM);
    Put16(h + 22, format_.channels);
    Put32(h + 24, format_.rate);
    Put32(h + 28, static_cast<uint32_t>(format_.rate) * format_.blockAlign);
    Put16(h + 32, format_.blockAlign);
    Put16(h + 34, format_.bits);
    // 36 for PCM and 38 for float, so the samples start at byte 44 or 46.
    size_t at = 20 + fmtSize_;  // cbSize (0) of a float format is already there
    std::memcpy(h + at, "data", 4);
    dataOffset_ = at + 8;
    return std::fwrite(h, 1, dataOffset_, file_) == dataOffset_;
  }

  bool Fast() const override { return fast_; }

  bool Write(const BYTE* data, size_t frames) override {
    size_t bytes = frames * static_cast<size_t>(format_.blockAlign);
    // A failure sticks: later writes are refused too, and Finish then discards the file. The limit
    // is tested before writing, so `dataBytes_` stays within kMaxData and the RIFF size, at most
    // 39 bytes more, fits its 32 bits.
    if (failed_ || dataBytes_ + bytes > kMaxData) {
      failed_ = true;
      return false;
    }
    if (bytes && std::fwrite(data, 1, bytes, file_) != bytes) {
      host::DebugPrintf("host: cannot write the audio output file %s\n", path_.c_str());
      failed_ = true;
      return false;
    }
    dataBytes_ += bytes;
    return true;
  }

  void Finish() override {
    if (!file_) return;
    bool ok = !failed_;
    // RIFF chunks are padded to an even length. The pad byte counts in the RIFF size but not in
    // the data chunk's own: 3 bytes of PCM data give a data size of 3 and a RIFF size of 4 + 24 +
    // 8 + 3 + 1 = 40, in a file of 48 bytes.
    if (ok && (dataBytes_ & 1)) ok = std::fputc(0, file_) != EOF;
    BYTE size[4];
    uint64_t riff = 4 + (8 + fmtSize_) + (8 + dataBytes_ + (dataBytes_ & 1));
    Put32(size, static_cast<uint32_t>(riff));
    ok = ok && std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file_) == 4;
    Put32(size, static_cast<uint32_t>(dataBytes_));
    // The data size field is the four bytes just before the samples.
    ok = ok && std::fseek(file_, static_cast<long>(dataOffset_ - 4), SEEK_SET) == 0 &&
         std::fwrite(size, 1, 4, file_) == 4;
    // fclose stands first so that the file is closed even after an earlier failure. Its result
    // counts, because buffered data may reach the disk only here.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    std::string partial = path_ + ".partial";
    if (!ok || std::rename(partial.c_str(), path_.c_str()) != 0) {
      host::DebugPrintf("host: cannot complete the audio output file %s\n", path_.c_str());
      std::remove(partial.c_str());
    }
  }

 private:
  std::FILE* file_;
  std::string path_;
  WaveFormat format_;
  bool fast_;
  uint32_t fmtSize_ = 16;
  size_t dataOffset_ = 44;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

// The format and the data chunk of a WAV file.
struct WavInfo {
  WaveFormat format;
  uint64_t dataOffset = 0;
  uint64_t dataBytes = 0;
};

// Walks the chunks up to the data chunk and fills `info`. Returns false with the reason in `why`;
// a plain read or seek failure leaves the text the caller put there.
bool ReadWavInfo(std::FILE* f, WavInfo* info, std::string* why) {
  BYTE h[12];
  if (std::fread(h, 1, 12, f) != 12 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) {
    *why = "not a RIFF WAVE file";
    return false;
  }
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  long end = std::ftell(f);
  if (end < 0) return false;
  uint64_t fileSize = static_cast<uint64_t>(end);
  uint64_t pos = 12;
  bool haveFormat = false;
  while (pos + 8 <= fileSize) {
    BYTE ck[8];
    if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0 || std::fread(ck, 1, 8, f) != 8) break;
    // Held in 64 bits, so adding a size near 2^32 to the position does not wrap; such a chunk just
    // ends the walk.
    uint64_t size = Get32(ck + 4);
    uint64_t body = pos + 8;
    if (std::memcmp(ck, "fmt ", 4) == 0) {
      BYTE fmt[40] = {};
      if (size < 16 || body + 16 > fileSize) {
        *why = "the format chunk is cut short";
        return false;
      }
      // Longer format chunks are read only as far as the buffer goes; the walk still moves on by
      // the chunk's full size.
      size_t take = static_cast<size_t>(std::min<uint64_t>(size, sizeof fmt));
      if (std::fread(fmt, 1, take, f) != take) return false;
      WAVEFORMATEX wf{};
      wf.wFormatTag = static_cast<WORD>(Get16(fmt));
      wf.nChannels = static_cast<WORD>(Get16(fmt + 2));
      wf.nSamplesPerSec = Get32(fmt + 4);
      wf.nAvgBytesPerSec = Get32(fmt + 8);
      wf.nBlockAlign = static_cast<WORD>(Get16(fmt + 12));
      wf.wBitsPerSample = static_cast<WORD>(Get16(fmt + 14));
      // An extensible format names its real format in its sub-format's first word.
      if (wf.wFormatTag == 0xFFFE && take >= 26) wf.wFormatTag = static_cast<WORD>(Get16(fmt + 24));
      if (CheckWaveFormat(&wf, &info->format) != MMSYSERR_NOERROR) {
        *why = "the file's sample format is not served";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(ck, "data", 4) == 0) {
      // The format must be known by now, since its block size is what cuts the data to whole
      // frames.
      if (!haveFormat) {
        *why = "the data chunk comes before the format chunk";
        return false;
      }
      info->dataOffset = body;
      uint64_t avail = fileSize > body ? fileSize - body : 0;
      uint64_t bytes = std::min(size, avail);
      // Drops a partial last frame: 1003 bytes at 4 bytes a frame become 1000.
      info->dataBytes = bytes - bytes % static_cast<uint64_t>(info->format.blockAlign);
      return true;
    }
    // Odd chunks are followed by a pad byte that their size leaves out: a size of 5 moves on by 6.
    pos = body + size + (size & 1);
  }
  *why = haveFormat ? "the file has no data chunk" : "the file has no format chunk";
  return false;
}

// Owns the file and closes it. Frames are read in the file's format and converted to the one
// opened; one file frame makes one output frame, so both rates must be equal, which
// MakeWavFileSource checks.
class WavFileSource : public WaveSource {
 public:
  WavFileSource(std::FILE* file, const WavInfo& info, const WaveFormat& format, bool fast)
      : file_(file), info_(info), format_(format), fast_(fast) {
    left_ = info.dataBytes / static_cast<uint64_t>(info.format.blockAlign);
    std::fseek(file_, static_cast<long>(info.dataOffset), SEEK_SET);
    scratch_.resize(static_cast<size_t>(kChunk) * static_cast<size_t>(info.format.blockAlign));
  }
  ~WavFileSource() override { std::fclose(file_); }

  bool Fast() const override { return fast_; }

  bool Read(BYTE* data, size_t frames) override {
    while (frames > 0) {
      if (left_ == 0) {
        Silence(format_, data, frames);
        return true;
      }
      // At most kChunk frames a turn, which is what `scratch_` holds.
      size_t n = static_cast<size_t>(std::min<uint64_t>({frames, left_, kChunk}));
      size_t got = std::fread(scratch_.data(), static_cast<size_t>(info_.format.blockAlign), n, file_);
      // With 5000 frames left and only 1000 of a 4096-frame read delivered, `left_` becomes 1000
      // and then 0 below, and the next turn fills the other 4000 frames with silence. A read of
      // nothing goes straight to that silence.
      if (got < n) left_ = got;  // the file shrank: what is left is silence
      if (got == 0) continue;
      ConvertFrames(info_.format, scratch_.data(), format_, data, got);
      data += got * static_cast<size_t>(format_.blockAlign);
      frames -= got;
      left_ -= got;
    }
    return true;
  }

  // Moves the file position and `left_` together; a skip past the end stops there, and later reads
  // give silence.
  void Skip(size_t frames) override {
    uint64_t n = std::min<uint64_t>(frames, left_);
    left_ -= n;
    std::fseek(file_, static_cast<long>(n * static_cast<uint64_t>(info_.format.blockAlign)), SEEK_CUR);
  }

 private:
  static constexpr uint64_t kChunk = 4096;
  std::FILE* file_;
  WavInfo info_;
  WaveFormat format_;
  bool fast_;
  uint64_t left_ = 0;  // frames of the file not yet recorded
  std::vector<BYTE> scratch_;
};

}  // namespace

MMRESULT MakeWavFileSink(const std::string& path, const WaveFormat& format, bool fast, std::unique_ptr<WaveSink>* out) {
  std::string partial = path + ".partial";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) {
    host::DebugPrintf("host: cannot create the audio output file %s\n", partial.c_str());
    return MMSYSERR_ERROR;
  }
  auto sink = std::make_unique<WavFileSink>(f, path, format, fast);
  // The sink owns the file by now, so leaving here closes and removes the partial file.
  if (!sink->WriteHeader()) return MMSYSERR_ERROR;
  *out = std::move(sink);
  return MMSYSERR_NOERROR;
}

MMRESULT MakeWavFileSource(const std::string& path, const WaveFormat& format, bool fast, bool queryOnly,
                           std::unique_ptr<WaveSource>* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    host::DebugPrintf("host: cannot open the audio input file %s\n", path.c_str());
    return MMSYSERR_ERROR;
  }
  WavInfo info;
  // Stands when ReadWavInfo fails without a reason of its own.
  std::string why = "it cannot be read";
  if (!ReadWavInfo(f, &info, &why)) {
    host::DebugPrintf("host: the audio input file %s is refused: %s\n", path.c_str(), why.c_str());
    std::fclose(f);
    return MMSYSERR_ERROR;
  }
  if (info.format.rate != format.rate) {
    std::fclose(f);
    return WAVERR_BADFORMAT;
  }
  // A query has passed the same checks as a real open, but makes no source and leaves `out`
  // untouched. Past this point the source closes the file.
  if (queryOnly) {
    std::fclose(f);
    return MMSYSERR_NOERROR;
  }
  *out = std::make_unique<WavFileSource>(f, info, format, fast);
  return MMSYSERR_NOERROR;
}

}  // namespace host::mm
