// Texts of the string table by number, from the current resource source:
// the resource library when one is loaded, then the program's own table.
#pragma once

#include <cstddef>

#include "host/base/Types.h"

// Size of the shared text and the size assumed for a caller's buffer when
// none is given.
constexpr size_t kResStringSize = 1024;

// Loads the string-table text into `buffer` (of `size` characters), or,
// when `buffer` is null, into the calling thread's shared text, which stays
// valid until that thread's next call. Returns the buffer that holds the
// text (empty when the number has none).
char* LoadResString(UINT id, char* buffer = nullptr, size_t size = kResStringSize);
// The text in the calling thread's shared text; `fallback` instead when the
// entry cannot be loaded.
const char* LoadResString(UINT id, const char* fallback);
// Without a fallback: the shared text, empty when the entry is missing.
inline const char* LoadResString(UINT id, std::nullptr_t) { return LoadResString(id, static_cast<const char*>(nullptr)); }

// Message boxes with OK and no icon for the most frequent errors.
int MsgNoRangeMarked();
int MsgCannotOpenNewProject();
int MsgNoClip();
int MsgClipEmpty();

// Frees the resource library in use; with `english` loads "eng.dll" and
// makes it the current source (0 with a message when it cannot be loaded),
// else makes the program's own resources the current source. Returns 1 on
// success.
int SwitchLanguageLibrary(int english);
// The optional start-up library "vexcddeu.dll": loaded and made the current
// source when present. Returns its handle or null.
HMODULE LoadStartupResourceLibrary();
// The resource library in use (null: the program's own resources).
HMODULE GetResourceLibrary();
void FreeResourceLibrary();
