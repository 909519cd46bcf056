// The application record: what the application shell tells the platform
// layer about itself (window classes, document types and openers, hooks) and
// the state the platform layer keeps for the whole program.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/platform/Memory.h"

struct FileSpec;

// Opens a file of a document type: (file, 1, 0) -> a result code.
typedef int32_t (*DocumentOpener)(const FileSpec* file, int16_t flag, int32_t spare);

struct DocumentTypeEntry {
  uint32_t type = 0;  // an extension type code such as ".MSP"
  DocumentOpener opener = nullptr;
};

constexpr int kMaxDocumentTypes = 4;
// Room for the longest full path a file record holds.
constexpr int kCommandLineSize = 2 * MAX_PATH;

struct AppRecord {
  // Number of window classes; sizes the class count table.
  int32_t windowClassCount = 0;
  // 1 while a modal loop of the platform (alert, file dialog) runs, so that
  // the periodic user-interface step stays out.
  int16_t modalBusy = 0;
  // Fills the callback slots of a new document.
  Handle (*installHook)(Handle document) = nullptr;
  // Called when the user chooses to quit after a fatal error, and after the
  // main loop.
  void (*quitHook)() = nullptr;
  // Called with 1 when the program becomes inactive, 0 when it becomes active.
  void (*activationHook)(int inactive) = nullptr;
  // Called by the user-interface timer.
  void (*idleHook)() = nullptr;
  // Asked after each step of the timer: how long the user interface may
  // sleep now, in ms (0: it steps every 10 ms, something goes on).
  int32_t (*sleepHook)() = nullptr;
  // Called with the clip rectangle before each window handler runs.
  void (*clipHook)(const RECT* clip) = nullptr;
  // Called with a translated key; the hook writes 0 to *passOn when it took it.
  void (*keyHook)(int16_t key, int32_t* passOn) = nullptr;
  // Whether a document holds changes not yet saved.
  int32_t (*modifiedHook)(Handle document) = nullptr;
  // The command line without double quotes.
  char commandLine[kCommandLineSize] = {};
  // The description of the open dialog's first filter.
  const char* openFilter = "All suitable files";
  // The default document type (the first open type) and the number of open
  // types; a negative count means the dialogs have no default type.
  uint32_t defaultType = 0;
  int16_t typeCount = 0;
  uint32_t openTypes[kMaxDocumentTypes] = {};
  // The document types of dropped files and the command line, with their openers.
  int16_t openerCount = 0;
  DocumentTypeEntry openers[kMaxDocumentTypes] = {};

  // ---- Program-wide state of the platform layer ----
  // Raised by every window procedure and by alerts; the 10 ms user-interface
  // timer does nothing while it is not zero.
  int16_t messageNesting = 0;
  // The frame window, owner of the alerts (null until it exists).
  HWND frame = nullptr;
  HINSTANCE instance = nullptr;
};

AppRecord& TheApp();
