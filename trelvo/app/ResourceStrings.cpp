/*
 * Looks up numbered texts, shows a few fixed message boxes and switches the library the texts come
 * from. One atomic handle names the current library; a lookup tries it first and falls back to the
 * program's module. Each switch ends in UseLibrary, which keeps the framework's resource handle in
 * step.
 */
#include "trelvo/app/ResourceStrings.h"

#include <atomic>

#include "host/afx/Resources.h"
#include "host/kernel/Modules.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/MessageBoxes.h"

namespace {

// One shared text per thread: a text returned to a worker cannot be
// overwritten by a load on another thread before the caller has used it.
thread_local char tSharedText[kResStringSize];

std::atomic<HMODULE> gResourceLibrary{nullptr};

// The resource library first, then the program's own table.
bool Load(UINT id, char* out, size_t size) {
  EnsureProgramResources();
  const int limit = static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
  if (HMODULE library = gResourceLibrary.load()) {
    if (LoadString(reinterpret_cast<HINSTANCE>(library), id, out, limit) > 0) return true;
  }
  if (LoadString(GetModuleHandle(nullptr), id, out, limit) > 0) return true;
  // A failed lookup still writes a terminator, so `size` must be at least 1; LoadResString makes
  // no call for 0.
  out[0] = '\0';
  return false;
}

void UseLibrary(HMODULE library) {
  gResourceLibrary.store(library);
  AfxSetResourceHandle(library ? reinterpret_cast<HINSTANCE>(library) : AfxGetInstanceHandle());
}

}  // namespace

char* LoadResString(UINT id, char* buffer, size_t size) {
  if (!buffer) {
    buffer = tSharedText;
    size = sizeof tSharedText;
  }
  if (size) Load(id, buffer, size);
  return buffer;
}

const char* LoadResString(UINT id, const char* fallback) {
  if (!Load(id, tSharedText, sizeof tSharedText) && fallback) return fallback;
  return tSharedText;
}

int MsgNoRangeMarked() { return MessageBoxId(21266, MB_OK); }
int MsgCannotOpenNewProject() { return MessageBoxId(21240, MB_OK); }
int MsgNoClip() { return MessageBoxId(21268, MB_OK); }
int MsgClipEmpty() { return MessageBoxId(21269, MB_OK); }

HMODULE GetResourceLibrary() { return gResourceLibrary.load(); }

void FreeResourceLibrary() {
  // The exchange gives the handle to one caller only, so it is freed once here, and both resource
  // handles are moved off the library before it is unloaded.
  HMODULE library = gResourceLibrary.exchange(nullptr);
  UseLibrary(nullptr);
  if (library) FreeLibrary(library);
}

HMODULE LoadStartupResourceLibrary() {
  HMODULE library = LoadLibrary("vexcddeu.dll");
  UseLibrary(library);
  return library;
}

int SwitchLanguageLibrary(int english) {
  FreeResourceLibrary();
  if (!english) return 1;
  HMODULE library = LoadLibrary("eng.dll");
  // The previous library is already released at this point, so a failure leaves the program's own
  // resources in use.
  if (!library) {
    MessageBoxText("Language.dll kann nicht geladen werden", MB_OK);
    UseLibrary(nullptr);
    return 0;
  }
  UseLibrary(library);
  return 1;
}
