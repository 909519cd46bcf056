// New virtual projects: the free default name, the time unit and length
// the remembered settings give, the device assignment over a multi-channel
// card, the remembered settings applied to a new VIP, and the quick new
// VIP of start-up.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;

// "NEW", or "NEW1", "NEW2", ... when the base folder already holds
// NEW\NEW.VIP (NEW1\NEW1.VIP, ...).
std::string NewVipDefaultName(const std::string& baseFolder);
// The time format of the "NewVipFlags" word (7 when no unit bit is set).
LONG NewVipTimeFormat(DWORD flags);
// The length in frames of a length choice (0 "1 min", 1 "10 min", 2 "60 min",
// 3 custom); the custom minutes are clamped to 1 .. what the length limit
// allows at the rate (kept back in *minutes).
LONG NewVipLength(LONG choice, LONG* minutes, LONG rate);
// The run of devices whose names have the same length (the channels of one
// multi-channel card): its first device and size; false when there is none.
bool FindMultiIoRun(const std::vector<size_t>& nameLengths, LONG* first, LONG* size);
// The tracks take the run's devices in turn, one per stereo track or mono
// pair.
void AssignRunDevices(ProjektInfo* project, LONG first, LONG size);
// The tracks take the wave-in run's devices in turn: one per stereo track,
// or (with "NewVipFlags" 0x2000) one per pair of mono tracks, left and right.
void AssignRecordRunDevices(ProjektInfo* project, LONG first, LONG size);
// The mixer of a new project reset; for mono wave projects (monoWaves) its
// strips are panned hard left and right in turn.
void SetupNewProjectMixer(ProjektInfo* project, bool monoWaves);
// With "NewVipFlags" 0x1000 the play and record devices of the tracks go
// round the runs of the wave-out and wave-in devices; with 0x2000 the tracks
// are panned and recorded left and right in turn. Then the mixer is set up,
// which does not count as a change.
void AssignMultiIODevices(ProjektInfo* project);
// Grid, fix vertically, snap, auto crossfade, project flags and time unit
// from "NewVipFlags".
void ApplyNewVipFlags(ProjektInfo* project);
// The window of a new VIP fills the width of the main frame's client area
// and two thirds of its height.
void PlaceNewVipWindow(ProjektInfo* project);
// Arms the first track (and the second with "NewVipFlags" 0x2000).
void ArmFirstTracks(ProjektInfo* project);
// The command "&New Virtual Project...".
constexpr UINT ID_NEW_VIRTUAL_PROJECT = 32907;
enum : int {
  IDD_NEW_VIP = 127,
  IDC_NEW_VIP_TRACKS = 1000,     // five radio buttons from "1 Track"
  IDC_NEW_VIP_CUSTOM_COUNT = 1005,
  IDC_NEW_VIP_RATE = 1010,       // four radio buttons from "22050"
  IDC_NEW_VIP_NAME = 1020,
  IDC_NEW_VIP_PATH = 1021,
  IDC_NEW_VIP_BASE = 1022,       // the base projects, "  -----" first
  IDC_NEW_VIP_ADVANCED = 1023,
  IDC_NEW_VIP_BROWSE = 114,
  IDC_NEW_VIP_LENGTH = 1030,     // four radio buttons from "1 min"
  IDC_NEW_VIP_MINUTES = 1034,
  IDC_NEW_VIP_UNITS = 1040,      // nine radio buttons from "Samples"
  IDC_NEW_VIP_FIX_VERTICALLY = 1050,
  IDC_NEW_VIP_MULTI_IO = 1051,
  IDC_NEW_VIP_MONO_WAVES = 1052,
  IDC_NEW_VIP_GRID = 1053,
  IDC_NEW_VIP_SNAP = 1054,
  IDC_NEW_VIP_AUTO_CROSSFADE = 1055,
  IDC_NEW_VIP_OUTPUT_MONO = 1056,
  IDC_NEW_VIP_LOCK_RECORDED = 1057,
  IDC_NEW_VIP_AUTO_SAVE = 1058,
};
// The set-up dialog of a new VIP (tracks, sample rate, length, name, folder,
// base project, settings, time unit and devices) and the VIP made from it,
// in a folder of its name under "NewVIPBaseDirectory" (or in a folder
// browsed to), or opened from a base project under the new name; its
// choices are kept for the next one. Null when cancelled or refused.
ProjektInfo* NewVirtualProject();
// A new VIP of the type without a dialog: "NEW.VIP" in Audio/NEW under the
// program folder, 44100 Hz, 441000 frames. Null when it cannot be made.
ProjektInfo* CreateQuickNewVip(LONG typeIndex);

// "Flags" bit: start with a new VIP and its record window.
constexpr DWORD kFlagsStartWithRecording = 0x2000;
// The start-up's new VIP: when no project came from the command line, no
// peer of the sequencer link is there and "Flags" asks for it, a quick new
// VIP of four tracks opens with its record window. An empty command line
// is where the start wizard would settle the option; with the wizard shown
// at start ("StartUp" 0 in section "Tip") and not built here, its "Close"
// is taken: the bit is cleared. The VIP, or null.
ProjektInfo* StartWithRecording(bool projectOpened, bool emptyCommandLine);
// The decision alone (clearing the bit as above).
bool StartsWithRecording(bool projectOpened, bool emptyCommandLine);
