#include "kestrom/audiofiles/ResampledWrite.h"

#include <algorithm>
#include <cstdint>

#include "kestrom/platform/Alerts.h"

namespace {

FileRef gOpenAudioFile = 0;

// Writes a piece at the record's position and moves the position on.
bool WritePiece(ResampleRecord* record, const int16_t* samples, int32_t count) {
  if (count <= 0) return true;
  if (WriteSamples16(samples, record->filePosition, count) != 0) return false;
  record->filePosition += count;
  return true;
}

}  // namespace

FileRef& OpenAudioFile() { return gOpenAudioFile; }

int32_t WriteSamples16(const int16_t* buffer, int32_t position, int32_t count) {
  if (position < 0 || count < 0 || position > INT32_MAX / 2 - count) return fnOpnErr;
  return FSWriteAt(gOpenAudioFile, buffer, 2 * position, 2 * count);
}

int WriteResampled(ResampleRecord* record, int16_t* buffer, const int16_t* samples, int32_t count) {
  const int64_t a = record->outputRate, b = record->inputRate;
  bool written = true;
  if (count > 0 && a == b) {
    written = WritePiece(record, samples, count);
  } else if (count > 0 && a > 0 && b > 0 && buffer && record->bufferSamples > 0) {
    int32_t filled = 0;
    int64_t c = a;
    int32_t k = 0;
    // Output sample j lies (a - c) / a of the way from input k to k + 1; at
    // the last input only a sample exactly on it can be made.
    while (k < count && (k + 1 < count || c == a)) {
      const int64_t next = k + 1 < count ? samples[k + 1] : 0;
      buffer[filled++] = static_cast<int16_t>((next * (a - c) + samples[k] * c) / a);
      if (filled == record->bufferSamples) {
        if (!(written = WritePiece(record, buffer, filled))) break;
        filled = 0;
      }
      for (c -= b; c <= 0; c += a) ++k;
    }
    if (written) written = WritePiece(record, buffer, filled);
  }
  if (!written) {
    AlertBox(1, "[3][Couldn't write new data][Abort]");
    return -1;
  }
  record->inputWritten += std::max(count, 0);
  return 1;
}
