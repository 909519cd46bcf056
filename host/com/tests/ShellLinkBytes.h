// The bytes of a shell link file for tests: the 76-byte header, then either
// link information with a local base path (and a common path suffix) or a
// relative path, and a description, in the shell link binary format.
#pragma once

#include <cstdint>
#include <string>

namespace host::test {

inline void PutLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// Strings in UTF-16 when `unicode`.
inline void PutString(std::string& s, const std::string& text, bool unicode) {
  PutLe(s, static_cast<uint32_t>(text.size()), 2);
  for (char c : text) PutLe(s, static_cast<unsigned char>(c), unicode ? 2 : 1);
}

inline std::string ShellLinkBytes(const std::string& basePath, const std::string& suffix,
                                  const std::string& relative, const std::string& description,
                                  bool unicode = true) {
  std::string s;
  uint32_t flags = (basePath.empty() ? 0 : 0x02) | (description.empty() ? 0 : 0x04) |
                   (relative.empty() ? 0 : 0x08) | (unicode ? 0x80 : 0) | 0x01;
  PutLe(s, 0x4C, 4);
  PutLe(s, 0x00021401, 4);
  PutLe(s, 0, 2);
  PutLe(s, 0, 2);
  s += std::string("\xC0\0\0\0\0\0\0\x46", 8);
  PutLe(s, flags, 4);
  s.resize(0x4C, '\0');
  // An item id list of one empty item (skipped by readers of the path).
  PutLe(s, 4, 2);
  PutLe(s, 2, 2);
  PutLe(s, 0, 2);
  if (!basePath.empty()) {
    std::string volume;
    PutLe(volume, 0x11, 4);  // size
    PutLe(volume, 3, 4);     // fixed drive
    PutLe(volume, 0x1234, 4);
    PutLe(volume, 0x10, 4);
    volume.push_back('\0');
    const uint32_t header = 28;
    const uint32_t volumeAt = header, baseAt = volumeAt + static_cast<uint32_t>(volume.size());
    const uint32_t suffixAt = baseAt + static_cast<uint32_t>(basePath.size()) + 1;
    const uint32_t size = suffixAt + static_cast<uint32_t>(suffix.size()) + 1;
    PutLe(s, size, 4);
    PutLe(s, header, 4);
    PutLe(s, 1, 4);
    PutLe(s, volumeAt, 4);
    PutLe(s, baseAt, 4);
    PutLe(s, 0, 4);
    PutLe(s, suffixAt, 4);
    s += volume;
    s += basePath + '\0';
    s += suffix + '\0';
  }
  if (!description.empty()) PutString(s, description, unicode);
  if (!relative.empty()) PutString(s, relative, unicode);
  PutLe(s, 0, 4);  // no extra data blocks
  return s;
}

}  // namespace host::test
