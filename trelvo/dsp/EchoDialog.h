// The echo editor of a mixer track (dialog 111, "Echo / Delay / Reverb"):
// delay, level, mode and the reverb's room and colour, the echo pattern
// graph and the "*.ech" presets. Every change goes into the track's echo
// and reverb records at once, so it is heard while playing.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/user/Window.h"

struct ProjektInfo;
struct SampleInfo;
struct SctrlControl;

constexpr int IDD_ECHO = 111;

// The edited values of the dialog.
struct EchoEdit {
  LONG decay = 30;       // percent: the echo level
  float delay = 250.0f;  // ms; in mode Reverb the reverb time
  LONG mode = 0;         // ECHO_*
  float colour = 75.0f;  // percent
  float room = 10.0f;    // room size minus 10 (ms)
};

// Runs the dialog on track `index` of `project`; on Cancel the track's
// records are put back. 1 for OK, 0 for Cancel or no track.
int RunTrackEchoDialog(ProjektInfo* project, LONG index);
// The mixer's right click on a track's delay knob.
void OnEchoEdit(SctrlControl* control, ProjektInfo* project, SampleInfo* track, int index, int subindex, float value);

// The preset files: "Delay", "Decay", "Feedback" and, in mode Reverb,
// "ReverbDelay" and "ReverbCutOff" in section "ECHO". False when the file
// cannot be written.
bool WriteEchoPreset(const std::string& path, const EchoEdit& e);
EchoEdit ReadEchoPreset(const std::string& path);
