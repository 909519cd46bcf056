// The application record: what the application shell tells the platform
// layer about itself (document types, hooks) and the state the platform layer
// keeps for the whole program. Only the fields in use so far are here.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct AppRecord {
  // The default document type (an extension type code such as ".MSP").
  uint32_t defaultType = 0;
  // Number of document types; negative means "any file".
  int16_t typeCount = 0;
  // Called when the user chooses to quit after a fatal error.
  void (*quitHook)() = nullptr;
  // 1 while a modal loop of the platform (alert, file dialog) runs, so that
  // the periodic user-interface step stays out.
  int16_t modalBusy = 0;
  // Raised by every window procedure and by alerts; the 10 ms user-interface
  // timer does nothing while it is not zero.
  int16_t messageNesting = 0;
  // The frame window, owner of the alerts (null until it exists).
  HWND frame = nullptr;
};

AppRecord& TheApp();
