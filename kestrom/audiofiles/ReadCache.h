// The 2 KB read cache of the audio file layer, which the file layer consults
// for small positioned reads, and the sample editor's remembered file
// references.
#pragma once

#include <cstdint>

#include "kestrom/platform/Files.h"

constexpr int32_t kReadCacheBytes = 2048;

struct ReadCache {
  int32_t blockOffset;  // file offset of the cached block
  int32_t validBytes;   // bytes of the block that hold file data
  int32_t fileSize;     // the file's length when the cache was installed
  uint8_t data[kReadCacheBytes];
};

// Installs a cache for an open file (block 0, nothing valid, size from
// GetEOF) or removes it (null); returns the GetEOF result.
int32_t SetReadCache(FileRef ref, ReadCache* cache);
// The cache installed now, or null.
ReadCache* InstalledReadCache();
// Serves a read from the cached block, reloading the block from the
// requested offset when the bytes are not in it; 0 or the error of the reload.
int32_t ReadThroughCache(FileRef ref, void* buffer, int32_t offset, int32_t count);

// The sample editor forgets a reference that is being closed.
void ForgetFileRef(FileRef ref);
// The two references the sample editor remembers (its file and its undo file).
FileRef& SampleEditorFileRef(int which);
