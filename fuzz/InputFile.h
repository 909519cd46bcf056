// What the editor's file fuzzers share: the input behind its first byte
// (which chooses the road) is written to a file of the fuzzer's folder and
// opened for reading as the editor opens files.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/base/Strings.h"
#include "host/mm/Mmio.h"

// Writes data[1..size) to `path`, copies the path into `name` (MAX_PATH)
// and opens it; null when that fails.
inline HMMIO OpenFuzzInput(const std::string& path, const uint8_t* data, size_t size, char* name) {
  // A new file each time: truncating the last input's file makes ext4 write
  // it out on close (its guard for files replaced by truncation).
  ::unlink(path.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  host::CopyBounded(name, MAX_PATH, path);
  return mmioOpen(name, nullptr, MMIO_READ | MMIO_DENYNONE);
}
