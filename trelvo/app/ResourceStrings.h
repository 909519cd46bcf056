// Texts of the string table by number.
#pragma once

#include <cstddef>

#include "host/base/Types.h"

// Size of the program-wide shared text and the size assumed for a caller's
// buffer when none is given.
constexpr size_t kResStringSize = 1024;

// Loads the string-table text into `buffer` (of `size` characters), or into
// a program-wide shared text when `buffer` is null, under the effect lock.
// Returns the buffer that holds the text (empty when the number has none).
char* LoadResString(UINT id, char* buffer = nullptr, size_t size = kResStringSize);
