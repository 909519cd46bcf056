#include "kestrom/audiofiles/ReadCache.h"

#include <algorithm>
#include <cstring>

namespace {
ReadCache* gInstalled = nullptr;
FileRef gEditorRefs[2] = {0, 0};
}  // namespace

int32_t SetReadCache(FileRef ref, ReadCache* cache) {
  gInstalled = nullptr;
  int32_t size = 0;
  int32_t result = GetEOF(ref, &size);
  if (cache) {
    cache->blockOffset = 0;
    cache->validBytes = 0;
    cache->fileSize = size;
    gInstalled = cache;
  }
  return result;
}

ReadCache* InstalledReadCache() { return gInstalled; }

int32_t ReadThroughCache(FileRef ref, void* buffer, int32_t offset, int32_t count) {
  ReadCache* cache = gInstalled;
  if (!cache) return FSReadAt(ref, buffer, offset, count);
  auto* out = static_cast<uint8_t*>(buffer);
  // Served in pieces: what the block holds from the position on, then a
  // refill of the block from the first byte it did not hold.
  while (count > 0) {
    const int64_t blockEnd = static_cast<int64_t>(cache->blockOffset) + cache->validBytes;
    if (offset >= cache->blockOffset && offset < blockEnd) {
      int32_t n = static_cast<int32_t>(std::min<int64_t>(count, blockEnd - offset));
      std::memcpy(out, cache->data + (offset - cache->blockOffset), static_cast<size_t>(n));
      out += n;
      offset += n;
      count -= n;
      continue;
    }
    int32_t length = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(cache->fileSize) - offset, 0, kReadCacheBytes));
    cache->blockOffset = offset;
    cache->validBytes = 0;
    if (length == 0) return FSReadAt(ref, out, offset, count);
    // The cache steps aside so that the refill goes to the file.
    gInstalled = nullptr;
    int32_t result = FSReadAt(ref, cache->data, offset, length);
    gInstalled = cache;
    if (result != 0) {
      std::memset(out, 0, static_cast<size_t>(count));
      return result;
    }
    cache->validBytes = length;
  }
  return 0;
}

void ForgetFileRef(FileRef ref) {
  for (FileRef& r : gEditorRefs)
    if (r == ref) r = 0;
}

FileRef& SampleEditorFileRef(int which) { return gEditorRefs[which & 1]; }
