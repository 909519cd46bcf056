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
  int64_t start = offset, end = static_cast<int64_t>(offset) + count;
  if (start < cache->blockOffset || end > static_cast<int64_t>(cache->blockOffset) + cache->validBytes) {
    // Reload from the requested offset, with the cache out of the way so
    // that the read goes to the file.
    int32_t length = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(cache->fileSize) - offset, 0, kReadCacheBytes));
    gInstalled = nullptr;
    cache->blockOffset = offset;
    cache->validBytes = 0;
    int32_t result = FSReadAt(ref, cache->data, offset, length);
    gInstalled = cache;
    if (result != 0) return result;
    cache->validBytes = length;
    if (end > static_cast<int64_t>(offset) + length) return FSReadAt(ref, buffer, offset, count);
  }
  std::memcpy(buffer, cache->data + (offset - cache->blockOffset), static_cast<size_t>(count));
  return 0;
}

void ForgetFileRef(FileRef ref) {
  for (FileRef& r : gEditorRefs)
    if (r == ref) r = 0;
}

FileRef& SampleEditorFileRef(int which) { return gEditorRefs[which & 1]; }
