// The clipboard by four-character types: "TEXT" is the platform's text
// format, any other type value is used as the clipboard format itself.
#pragma once

#include <cstdint>

#include "kestrom/platform/Memory.h"

constexpr uint32_t kScrapText = 0x54455854;  // 'TEXT'
constexpr int32_t noTypeErr = -102;

// Empties the clipboard: 0 or the system's error.
int32_t ZeroScrap();
// Adds data of a type (text gets a terminating zero): 0 or the system's error.
int32_t PutScrap(int32_t length, uint32_t type, const void* data);
// The data of a type into a handle (text up to its first zero): its size,
// -1 when the clipboard cannot be opened, -102 when there is none (the
// handle is left as it was), -108 when the handle cannot be sized.
int32_t GetScrap(Handle handle, uint32_t type);
// Counts ZeroScrap calls.
int32_t ScrapChangeCount();
