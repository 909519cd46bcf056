/*
 * Moves blocks of bytes between the program and the clipboard. Each function opens the clipboard
 * for the frame window and closes it again on every path after a successful opening. Only
 * ZeroScrap empties it and raises the change count; PutScrap leaves both alone.
 */
#include "kestrom/platform/Scrap.h"

#include <cstring>

#include "host/base/Errors.h"
#include "host/kernel/Memory.h"
#include "host/user/Clipboard.h"
#include "kestrom/platform/AppRecord.h"

namespace {

int32_t gChanges = 0;

UINT FormatOf(uint32_t type) { return type == kScrapText ? CF_TEXT : type; }

// The fallback code keeps a failure from being returned as 0, which callers read as success.
int32_t LastError() {
  DWORD e = GetLastError();
  return e ? static_cast<int32_t>(e) : static_cast<int32_t>(ERROR_ACCESS_DENIED);
}

}  // namespace

int32_t ZeroScrap() {
  if (!OpenClipboard(TheApp().frame)) return LastError();
  EmptyClipboard();
  CloseClipboard();
  ++gChanges;
  return 0;
}

int32_t PutScrap(int32_t length, uint32_t type, const void* data) {
  if (length < 0) length = 0;
  const bool text = type == kScrapText;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(length) + (text ? 1 : 0));
  if (!memory) return LastError();
  char* p = static_cast<char*>(GlobalLock(memory));
  if (length) std::memcpy(p, data, static_cast<size_t>(length));
  if (text) p[length] = '\0';
  GlobalUnlock(memory);
  if (!OpenClipboard(TheApp().frame)) {
    int32_t e = LastError();
    // The block belongs to this function until SetClipboardData succeeds; from then on the system
    // owns it, so it is freed on the failure paths only.
    GlobalFree(memory);
    return e;
  }
  int32_t result = 0;
  if (!SetClipboardData(FormatOf(type), memory)) {
    result = LastError();
    GlobalFree(memory);
  }
  CloseClipboard();
  return result;
}

int32_t GetScrap(Handle handle, uint32_t type) {
  if (!OpenClipboard(TheApp().frame)) return -1;
  HANDLE data = GetClipboardData(FormatOf(type));
  if (!data) {
    CloseClipboard();
    return noTypeErr;
  }
  SIZE_T size = GlobalSize(data);
  const char* p = static_cast<const char*>(GlobalLock(data));
  int32_t bytes = static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
  // The search stops one byte before the block's end, so text without a zero loses its last byte.
  // "ABC" and its zero in a 16-byte block give 3.
  if (type == kScrapText) bytes = p ? static_cast<int32_t>(strnlen(p, size ? size - 1 : 0)) : 0;
  SetHandleSize(handle, bytes);
  int32_t result = bytes;
  if (MemError() != 0)
    result = memFullErr;
  else if (bytes)
    std::memcpy(handle->data, p, static_cast<size_t>(bytes));
  GlobalUnlock(data);
  CloseClipboard();
  return result;
}

int32_t ScrapChangeCount() { return gChanges; }
