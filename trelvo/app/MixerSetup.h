// The mixer setup of a virtual project: the numbers of tracks, submix and
// AUX busses, the master and the tracks' output devices in one step, and
// the preset files (".mis" in the program's "fx-preset" folder) that keep
// such a setup.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Flags of a routing entry.
enum : DWORD { MRE_2BUS = 0x1, MRE_BUS = 0x2, MRE_AUX = 0x4 };

// One track's routing, in list order.
struct MixerRoutingEntry {
  LONG mre_Output = -1;  // -1 none
  LONG mre_Input = -1;   // -1 none
  DWORD mre_Flags = 0;
  LONG mre_Surround = 0;
};

// The entries a loaded preset's routing table has.
constexpr size_t kPresetRoutingEntries = 1000;

struct MixerSetupPreset {
  LONG keepTracks = 1;
  LONG keepBusses = 1;
  LONG keepAuxes = 1;
  LONG keepMasters = 1;
  LONG tracks = 0;
  LONG submixBusses = 0;
  LONG auxBusses = 0;
  LONG masterMode = 1;  // 0 none, 1 stereo master, 2 5.1 surround master
  LONG deviceMode = 0;  // 0 keep, 1 all to the default device, 2 one device a track, 3 the preset's routing
  std::vector<MixerRoutingEntry> routing;
};

// The VIP's ordinary tracks, submix busses and AUX busses.
void CountMixerTracks(ProjektInfo* project, LONG* tracks, LONG* submixBusses, LONG* auxBusses);
// One entry per track of the project (surround values 0).
std::vector<MixerRoutingEntry> CurrentRoutingTable(ProjektInfo* project);

// The preset folder ("fx-preset" under the program folder, created when
// missing) and the file of a preset name there (the base name only, so
// that it stays in the folder; empty for no name).
std::string MixerPresetFolder();
std::string MixerPresetFile(const std::string& name);
std::vector<std::string> ListMixerPresets();

// Writes the values and the routing table as a preset file; 0 when the file
// cannot be written.
int WriteMixerSetupFile(const std::string& path, const MixerSetupPreset& preset,
                        const std::vector<MixerRoutingEntry>& table);
// Reads a preset (flags bit 0: the name is a preset name of the folder;
// bit 1: ".mis" is appended). The routing table gets its 1000 entries at
// the first read and is reset by later ones; keys the file lacks leave
// their values. A file without "MixerSetup=1" changes nothing (`isSetup`,
// when given, says whether the file had it). 0 when the file cannot be
// opened.
int ReadMixerSetupFile(ProjektInfo* project, const char* name, MixerSetupPreset* preset, DWORD flags,
                       bool* isSetup = nullptr);

// Adds the tracks and busses the preset asks for (never removes any), sets
// the master and the tracks' outputs; 1, or 0 without a preset or project.
int ApplyMixerSetup(ProjektInfo* project, const MixerSetupPreset* preset);
// The "Project Mixer Setup" dialog for a VIP; applies the setup on OK.
// IDOK, or IDCANCEL (also when it does not open).
int RunMixerSetup(ProjektInfo* project);

// The bus the mixer shows selected: the current track when it is a submix
// or AUX bus, else null.
SampleInfo* SelectedMixerBus(ProjektInfo* project);
// Toggles the second state bit of the selected bus: its new state, or -1
// without a selected bus.
LONG ToggleMixerBusState(ProjektInfo* project);
// The number of submix and AUX bus tracks.
LONG CountBusTracks(ProjektInfo* project);
