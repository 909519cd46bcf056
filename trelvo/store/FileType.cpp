#include "trelvo/store/FileType.h"

#include <cstring>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Threads.h"
#include "host/user/MessageBox.h"
#include "trelvo/media/MediaProbes.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/store/AiffFormat.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"

SampleFormatHeader g_SampleFormatHeader;

namespace {

// Texts of the string table.
enum : UINT {
  IDS_NO_SAMPLE_DATA = 21316,
  IDS_WAVE_DEFECTIVE = 21232,
  IDS_NO_DATA_CHUNK = 21391,
  IDS_FORMAT_READ_FAILED = 21392,
};

// Code that exists only between the RIFF probe and CheckFile.
constexpr LONG kWaveMpeg = FK_WAV_MPEG;

constexpr WORD kTagPcm = 1;
constexpr WORD kTagFloat = 3;
constexpr WORD kTagMpeg = 80;
constexpr WORD kTagExtensible = 0xFFFE;

// Positions in a WAV opened in place are 32-bit.
constexpr const char* kTooLargeText =
    "The file is larger than 2 GB.\nQuarn Trelvo cannot open wave files of this size.";
// Mono and interleaved stereo are what a wave project holds.
constexpr WORD kMaxWaveChannels = 2;

bool gRefusalShown = false;

// The reopen after the media reader probe: 1 + 50 attempts, 100 ms apart.
constexpr int kReopenRetries = 50;
constexpr DWORD kReopenWaitMs = 100;

WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

bool ReadExact(HMMIO handle, void* buffer, LONG count) {
  return handle && mmioRead(handle, static_cast<HPSTR>(buffer), count) == count;
}

bool SeekStart(HMMIO handle) { return handle && mmioSeek(handle, 0, SEEK_SET) == 0; }

// The file's length as the 32-bit file functions see it (0 when unknown).
DWORD FileEnd(HMMIO handle) {
  LONG here = mmioSeek(handle, 0, SEEK_CUR);
  LONG end = mmioSeek(handle, 0, SEEK_END);
  mmioSeek(handle, here, SEEK_SET);
  return end == -1 ? 0 : static_cast<DWORD>(end);
}

// The header chunk of a project file: the first sub-chunk of a "QUIB" form
// with one of the known ids.
LONG ProbeProjectForm(HMMIO handle) {
  MMCKINFO form{};
  form.fccType = mmioFOURCC('Q', 'U', 'I', 'B');
  if (mmioDescend(handle, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return -1;
  static const struct {
    FOURCC id;
    LONG code;
  } kHeaders[] = {
      {mmioFOURCC('S', 'O', 'B', 'J'), FK_OBJECT}, {mmioFOURCC('S', 'R', 'A', 'P'), FK_RAP},
      {mmioFOURCC('S', 'H', 'D', 'P'), FK_HDP},    {mmioFOURCC('S', 'V', 'I', 'P'), FK_VIP},
      {mmioFOURCC('S', 'M', 'I', 'X'), FK_MIXER},
  };
  MMCKINFO sub{};
  while (mmioDescend(handle, &sub, &form, 0) == MMSYSERR_NOERROR) {
    for (const auto& h : kHeaders)
      if (sub.ckid == h.id) return h.code;
    if (mmioAscend(handle, &sub, 0) != MMSYSERR_NOERROR) break;
  }
  return -1;
}

LONG ProbeWaveForm(HMMIO handle, bool* refused) {
  if (!SeekStart(handle)) return 0;
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(handle, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return 0;
  MMCKINFO fmt{};
  fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
  // A WAVE file whose structure is damaged (cut short, say) is refused
  // after its one message: its bytes are not samples of any format to ask
  // for, so no later probe takes it for raw data.
  const auto defective = [&](UINT text) {
    MessageBoxId(text, MB_OK);
    gRefusalShown = true;
    *refused = true;
    return 0;
  };
  if (mmioDescend(handle, &fmt, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return defective(IDS_WAVE_DEFECTIVE);
  // A file beyond the 32-bit positions has no end that mmioSeek can give.
  const LONG here = mmioSeek(handle, 0, SEEK_CUR);
  const bool tooLarge = mmioSeek(handle, 0, SEEK_END) < 0;
  mmioSeek(handle, here, SEEK_SET);
  if (tooLarge) {
    MessageBoxText(kTooLargeText, MB_OK | MB_ICONEXCLAMATION);
    gRefusalShown = true;
    *refused = true;
    return 0;
  }
  // The whole chunk is read; one that runs past the end of the file, or that
  // is too short for the PCM fields, counts as a short read.
  const DWORD end = FileEnd(handle);
  if (fmt.cksize < 16 || fmt.cksize > end || fmt.dwDataOffset > end - fmt.cksize) return defective(IDS_FORMAT_READ_FAILED);
  std::vector<BYTE> format(fmt.cksize);
  if (!ReadExact(handle, format.data(), static_cast<LONG>(fmt.cksize))) return defective(IDS_FORMAT_READ_FAILED);
  WORD tag = Le16(&format[0]);
  // An extensible format block names its sample format in the first two
  // bytes of its sub-format.
  if (tag == kTagExtensible && fmt.cksize >= 40) tag = Le16(&format[24]);
  const WORD channels = Le16(&format[2]);
  const DWORD rate = Le32(&format[4]);
  const WORD blockAlign = Le16(&format[12]);
  const WORD bits = Le16(&format[14]);
  if (tag == kTagMpeg) return kWaveMpeg;
  if (tag != kTagPcm && tag != kTagFloat) return 0;
  // Nothing can be divided into frames by these, and no channel of a wave
  // project holds other samples: the file is refused instead of being taken
  // for something else. A frame is the channels' samples in as many whole
  // bytes as their bits need; float samples are 32-bit.
  const WORD sampleBytes = bits >= 1 && bits <= 32 ? static_cast<WORD>((bits + 7) / 8) : 0;
  if (channels == 0 || channels > kMaxWaveChannels || rate == 0 || sampleBytes == 0 ||
      (tag == kTagFloat && bits != 32) || blockAlign != channels * sampleBytes) {
    *refused = true;
    return 0;
  }

  SampleFormatHeader& h = g_SampleFormatHeader;
  h.sfh_Bits = bits;
  h.sfh_Channels = channels;
  h.sfh_Rate = rate > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(rate);
  h.sfh_Flags = 0x20 | (channels == 1 ? 0x40 : channels == 2 ? 0x80 : 0);

  mmioAscend(handle, &fmt, 0);
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(handle, &data, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return defective(IDS_NO_DATA_CHUNK);
  h.sfh_Kind = FK_WAV;
  const DWORD present = end > data.dwDataOffset ? end - data.dwDataOffset : 0;
  DWORD length;
  if (data.cksize == 0) {
    MessageBoxId(IDS_NO_SAMPLE_DATA, MB_OK);
    length = present;
    mmioSeek(handle, static_cast<LONG>(data.dwDataOffset), SEEK_SET);
  } else if (data.cksize > present) {
    // A chunk that claims more than the file holds gives the whole frames present.
    length = present - present % blockAlign;
  } else {
    length = data.cksize;
  }
  if (length > 0x7FFFFFFF) length = 0x7FFFFFFF - 0x7FFFFFFF % blockAlign;
  h.sfh_Length = static_cast<LONG>(length);

  if (bits == 24 || bits == 20) {
    LONG code = 0;
    if (blockAlign == 6) code = bits == 24 ? FK_WAV24_ALIGN6 : FK_WAV20_ALIGN6;
    if (blockAlign == 3) code = bits == 24 ? FK_WAV24_ALIGN3 : FK_WAV20_ALIGN3;
    if (code) {
      h.sfh_Bits = 24;
      return code;
    }
  }
  return FK_WAV;
}

bool IsImmediateCode(LONG code) {
  return (code >= FK_WAV24_ALIGN6 && code <= FK_WAV20_ALIGN3) || code == FK_WAV ||
         (code >= FK_VIP && code <= FK_OBJECT) || code == FK_MIXER;
}

HMMIO ReopenForReading(const char* path) {
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  HMMIO handle = MyMmioOpen(name, MMIO_READ, 0);
  if (handle) return handle;
  WriteCrashLog("CheckFile: reopen failed", 1);
  for (int i = 0; i < kReopenRetries; ++i) {
    Sleep(kReopenWaitMs);
    host::CopyBounded(name, sizeof name, path);
    handle = MyMmioOpen(name, MMIO_READ, 0);
    if (handle) return handle;
  }
  WriteCrashLog("CheckFile: reopen loop failed also", 1);
  return nullptr;
}

// The old project headers: "QUIB" and a second id, for two of them followed
// by the 28-byte format header.
LONG ProbeOldHeader(HMMIO handle) {
  if (!SeekStart(handle)) return 0;
  char magic[4];
  if (!ReadExact(handle, magic, 4)) return 0;
  if (std::memcmp(magic, "QUIB", 4) != 0) return FK_RAW;
  char id[4];
  if (!ReadExact(handle, id, 4)) return 0;
  const bool vexh = std::memcmp(id, "VEXH", 4) == 0;
  if (vexh || std::memcmp(id, "VEXR", 4) == 0) {
    BYTE raw[28];
    if (!ReadExact(handle, raw, 28)) return 0;
    LONG* fields[] = {&g_SampleFormatHeader.sfh_Kind,     &g_SampleFormatHeader.sfh_Bits,
                      &g_SampleFormatHeader.sfh_Bytes,    &g_SampleFormatHeader.sfh_Channels,
                      &g_SampleFormatHeader.sfh_Length,   &g_SampleFormatHeader.sfh_Rate,
                      &g_SampleFormatHeader.sfh_Flags};
    for (int i = 0; i < 7; ++i) *fields[i] = static_cast<LONG>(Le32(raw + 4 * i));
    return vexh ? FK_OLD_HDP : FK_OLD_RAP;
  }
  if (std::memcmp(id, "PLAY", 4) == 0) return FK_OLD_PLAY;
  if (std::memcmp(id, "VIP ", 4) == 0) return FK_OLD_VIP;
  if (std::memcmp(id, "VIP2", 4) == 0) return FK_OLD_VIP2;
  if (std::memcmp(id, "VIP3", 4) == 0) return FK_OLD_VIP3;
  return 0;
}

LONG ProbeRiff(HMMIO handle, bool* refused) {
  *refused = false;
  if (!SeekStart(handle)) return 0;
  LONG code = ProbeProjectForm(handle);
  if (code > 0) return code;
  return ProbeWaveForm(handle, refused);
}

}  // namespace

LONG ProbeRiffFile(HMMIO handle) {
  bool refused = false;
  return ProbeRiff(handle, &refused);
}

bool CheckFileRefusalShown() { return gRefusalShown; }

LONG CheckFile(HMMIO* slot, const char* path, int hardDiskProjectOnly) {
  gRefusalShown = false;
  if (!slot) return 0;
  if (*slot) {
    bool refused = false;
    LONG code = ProbeRiff(*slot, &refused);
    if (IsImmediateCode(code) || refused) return code;
  }
  MyMmioClose(*slot);
  *slot = nullptr;
  if (!path) return 0;
  if (ProbeMediaReader(path) > 0) return FK_MEDIA_READER;

  *slot = ReopenForReading(path);
  if (hardDiskProjectOnly) return 0;

  if (SeekStart(*slot) && DetectAiff(*slot) == kAiffDetected) {
    SampleFormatHeader& h = g_SampleFormatHeader;
    h.sfh_Kind = FK_AIFF;
    h.sfh_Bits = g_AiffFormat.af_Bits;
    h.sfh_Bytes = g_AiffFormat.af_BytesPerSample;
    h.sfh_Channels = g_AiffFormat.af_Channels;
    h.sfh_Length = g_AiffFormat.af_Frames;
    h.sfh_Rate = g_AiffFormat.af_Rate;
    h.sfh_Flags = g_AiffFormat.af_Layout;
    return FK_AIFF;
  }

  SeekStart(*slot);
  int media = ProbeWindowsMedia(path);
  if (media > 0) return FK_WINDOWS_MEDIA;
  if (media < 0) return 0;

  return ProbeOldHeader(*slot);
}

LONG GetSampleFormatLength() { return g_SampleFormatHeader.sfh_Length; }
void SetSampleFormatLength(LONG length) { g_SampleFormatHeader.sfh_Length = length; }
