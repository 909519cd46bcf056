// Fuzzes the Kalvid KD song import through the import driver. Byte 0 of the
// input chooses the answers given to the alerts. Byte 1 bit 7 clear: the
// image is built around the input (bit 0 time base, bit 1 32 tracks; then
// 24 big-endian 16-bit offsets into the data part for the blocks 3, 5, 7,
// 15 and 32 .. 51; then the data part, laid behind the block table), so
// that the block walks are reached; bit 7 set: the rest of the input is the
// file itself. Every input ends either in a new song whose layout holds and
// whose lists can be walked, or in a failure that leaves no song behind.
//
// Speed: about 60 inputs a second, not 1000. Every arrange entry becomes a
// launch inserted into the song block, and each insertion moves the whole
// block behind it (the song is one relocatable block); under the address
// sanitizer such a move is copied byte by byte, so an input of a few
// thousand entries takes tens of milliseconds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/SongFuzzSupport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/KalvidImport.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/SongImport.h"

namespace {

std::vector<uint8_t> BuildImage(const uint8_t* data, size_t size) {
  static const int kBlocks[24] = {3, 5, 7, 15, 32, 33, 34, 35, 36, 37, 38, 39,
                                  40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
  const uint8_t flags = size > 0 ? data[0] : 0;
  std::vector<uint8_t> image(kKalvidHeaderSize, 0);
  image[0] = 0x3B;
  image[1] = 0x9E;
  image[811] = (flags >> 1) & 1;
  image[815] = flags & 1;
  auto be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  for (int n = 0; n < kKalvidBlocks; ++n) be32(kKalvidBlockTable + 4 * static_cast<size_t>(n), kKalvidHeaderSize);
  size_t at = 1;
  for (int k = 0; k < 24 && at + 1 < size; ++k, at += 2) {
    const uint32_t offset = static_cast<uint32_t>(data[at] << 8 | data[at + 1]);
    be32(kKalvidBlockTable + 4 * static_cast<size_t>(kBlocks[k]), kKalvidHeaderSize + 1 + offset);
  }
  // The data part starts one byte in, so that block 0 (the absent blocks'
  // offset) is not any block's.
  image.push_back(0);
  if (at < size) image.insert(image.end(), data + at, data + size);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  songfuzz::PrepareOnce(true);
  if (size < 2 || size > 16384) return 0;
  songfuzz::StartAnswers(data[0], 1);
  std::vector<uint8_t> image;
  if (data[1] & 0x80) {
    image.assign(data + 2, data + size);
    if (image.size() >= 2) {
      image[0] = 0x3B;
      image[1] = 0x9E;
    }
  } else {
    image = BuildImage(data + 1, size - 1);
  }
  Handle file = NewHandle(static_cast<int32_t>(image.size()));
  if (!file) return 0;
  if (!image.empty()) std::memcpy(file->data, image.data(), image.size());
  Handle song = nullptr;
  ResetKalvidImport();
  const int r = RunSongImport(&song, file, false, true);
  if (r == 0) {
    uint8_t* s = CurrentSong();
    if (!song || s != reinterpret_cast<uint8_t*>(song->data) || GetU32(s) != kSongMagic ||
        !SongLayoutValid(s, static_cast<uint32_t>(GetHandleSize(song))))
      __builtin_trap();
    songfuzz::WalkSong();
    ClearCurrentSong();
    DisposeHandle(song);
  } else if (song || CurrentSong()) {
    __builtin_trap();
  }
  DisposeHandle(file);
  return 0;
}
