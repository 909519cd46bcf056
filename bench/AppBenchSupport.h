// Starting the editor for a benchmark: headless windows, the null audio
// and loopback MIDI devices, its configuration, temporary folder and
// profile in a scratch folder of the run.
#pragma once

#include <stdlib.h>

#include <string>

#include "host/afx/Afx.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "trelvo/app/Profile.h"

namespace bench {

// `dir` must hold the folders "home" and "tmp"; false when the
// application did not start.
inline bool StartHeadlessApp(CWinApp& app, const std::string& dir) {
  setenv("HOST_DISPLAY", "none", 1);
  setenv("HOST_AUDIO", "null", 1);
  setenv("HOST_MIDI", "loopback", 1);
  setenv("HOST_CONFIG_HOME", (dir + "/home").c_str(), 1);
  setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
  host::CopyBounded(ProfilePath(), kProfilePathSize, (dir + "/trelvo.ini").c_str());
  return AfxWinInit(GetModuleHandle(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL) && app.InitInstance();
}

}  // namespace bench
