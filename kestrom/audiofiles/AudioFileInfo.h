// Windows shortcuts (".lnk") followed to their targets, and the compact
// description of an audio file that the sampler and the engine read.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "host/kernel/Files.h"
#include "kestrom/platform/Files.h"

constexpr int kAudioFileInfoSize = 48;

// Fills the 48-byte information record (little-endian fields).
int32_t ReadAudioFileInfo(const FileSpec* spec, uint8_t* info);
int ResolveShortcutSpec(FileSpec* spec, WIN32_FIND_DATA* findData, bool folderRequired);
// A COM result; on success `path` (260 characters) holds the target.
int32_t ResolveShortcut(HWND window, char* path, WIN32_FIND_DATA* findData);
// There are no resource forks here: always -1 with an empty text.
int32_t GetFileStringResource(const FileSpec* spec, char* text, uint32_t resourceType, int number);
