/*
 * Opens an audio file, recognises it by its first 12 bytes and walks its chunks until the sample
 * data is found. ReadAudioFileInfo sets the defaults and hands over to ParseWave or ParseAiff,
 * which take the format from one chunk and the data position from a later one. The type is set
 * last, so a non-zero type tells the caller that both chunks were read. WAVE numbers are read low
 * byte first, AIFF numbers high byte first.
 */
#include "kestrom/audiofiles/AudioFileInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kTypeWave = 0x57415645;  // "WAVE"
constexpr uint32_t kTypeAiff = 0x41494646;  // "AIFF"

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// An 80-bit extended float (AIFF sample rate).
double Extended(const uint8_t* p) {
  // The exponent is biased by 16383 and the mantissa has 63 fraction bits. 44100 is stored as
  // exponent 16398 with 0xAC44 in the top 16 mantissa bits, which gives (0xAC44 << 48) * 2^-48.
  const int exponent = ((p[0] & 0x7F) << 8) | p[1];
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | p[2 + i];
  if (!exponent && !mantissa) return 0;
  const double v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (p[0] & 0x80) ? -v : v;
}

void ParseWave(FileRef ref, int32_t size, AudioFileInfo* info) {
  uint8_t chunk[24];
  int32_t at = 12;
  // Until the format is known a data chunk is skipped like an unknown one, since its frame size
  // cannot be worked out.
  bool format = false;
  while (at + 8 <= size) {
    if (FSReadAt(ref, chunk, at, 8) != 0) return;
    const uint32_t length = Le32(chunk + 4);
    if (!std::memcmp(chunk, "fmt ", 4) && length >= 16) {
      if (FSReadAt(ref, chunk, at + 8, 16) != 0) return;
      const uint16_t tag = Le16(chunk);
      info->channels = static_cast<int16_t>(Le16(chunk + 2));
      info->rate = static_cast<int32_t>(Le32(chunk + 4));
      info->bits = static_cast<int16_t>(Le16(chunk + 14));
      info->isFloat = tag == 3;
      format = true;
    } else if (!std::memcmp(chunk, "data", 4) && format) {
      info->dataOffset = at + 8;
      const int32_t frameBytes = info->channels * ((info->bits + 7) / 8);
      // Capped by what is left of the file, so a length field that is too large still gives the
      // frames that are present.
      const int64_t bytes = std::min<int64_t>(length, size - (at + 8));
      info->frames = frameBytes > 0 ? static_cast<int32_t>(bytes / frameBytes) : 0;
      info->type = kTypeWave;
      return;
    }
    if (length > static_cast<uint32_t>(size)) return;
    // Chunks are padded to an even size: a length of 5 moves on by 8 + 6 bytes.
    at += 8 + static_cast<int32_t>((length + 1) & ~1u);
  }
}

void ParseAiff(FileRef ref, int32_t size, AudioFileInfo* info) {
  uint8_t chunk[26];
  int32_t at = 12;
  bool common = false;
  while (at + 8 <= size) {
    if (FSReadAt(ref, chunk, at, 8) != 0) return;
    const uint32_t length = Be32(chunk + 4);
    if (!std::memcmp(chunk, "COMM", 4) && length >= 18) {
      if (FSReadAt(ref, chunk, at + 8, 18) != 0) return;
      info->channels = static_cast<int16_t>(Be16(chunk));
      info->bits = static_cast<int16_t>(Be16(chunk + 6));
      info->rate = static_cast<int32_t>(Extended(chunk + 8));
      common = true;
    } else if (!std::memcmp(chunk, "SSND", 4) && common && length >= 8) {
      if (FSReadAt(ref, chunk, at + 8, 4) != 0) return;
      // Behind the 8-byte chunk head stand two 4-byte fields, offset and block size, and then the
      // offset's own bytes. With SSND at 38 and offset 0 the samples start at 54.
      info->dataOffset = at + 16 + static_cast<int32_t>(Be32(chunk));
      const int32_t frameBytes = info->channels * ((info->bits + 7) / 8);
      info->frames = frameBytes > 0 ? static_cast<int32_t>((size - info->dataOffset) / frameBytes) : 0;
      info->bigEndian = true;
      info->type = kTypeAiff;
      return;
    }
    if (length > static_cast<uint32_t>(size)) return;
    at += 8 + static_cast<int32_t>((length + 1) & ~1u);
  }
}

}  // namespace

int32_t ReadAudioFileInfo(const FileSpec* spec, AudioFileInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->rate = 44100;
  info->bits = 16;
  info->channels = 1;
  FileRef ref = 0;
  const int32_t error = FSpOpenRead(spec, &ref);
  if (error != 0) return error;
  int32_t size = 0;
  GetEOF(ref, &size);
  info->fileSize = size;
  uint8_t head[12];
  if (size >= 12 && FSReadAt(ref, head, 0, 12) == 0) {
    if (!std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4)) ParseWave(ref, size, info);
    else if (!std::memcmp(head, "FORM", 4) && (!std::memcmp(head + 8, "AIFF", 4) || !std::memcmp(head + 8, "AIFC", 4)))
      ParseAiff(ref, size, info);
  }
  FSClose(ref);
  return 0;
}
