// Which play units a project uses and where each track's signal goes: the
// unit mode of the playing project, the active unit, whether a device takes
// part, the output or submix target of a track and its renumbering when
// tracks move, the application of a new wave-out device to virtual projects,
// and the project's sample rate.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;
struct AudioOutUnit;

// Track routing flags (the track's kind word).
enum : DWORD {
  ROUTE_TO_SUBMIX = 0x1,  // the track feeds a submix track
  ROUTE_IS_SUBMIX = 0x2,
  ROUTE_IS_AUX = 0x4,
};

// Master channel flags that mirror the master on the auxiliary devices.
enum : DWORD {
  MASTER_ON_AUX1 = 0x200,
  MASTER_ON_AUX2 = 0x400,
  MASTER_AUX1_SEND = 0x4000,
  MASTER_AUX2_SEND = 0x8000,
};

// Modes of UpdateTrackRoutingIndices.
enum : DWORD {
  ROUTING_INSERTED = 0x1,
  ROUTING_DELETED = 0x2,
  ROUTING_MOVED = 0x4,
  ROUTING_DELETED_SUBMIX = 0x10,
  ROUTING_DELETED_SENDS = 0x20,
  ROUTING_CHECK_ONLY = 0x10000,
};

// One entry of a track's send table (te_Sends: a count, then the entries).
struct SendEntry {
  DWORD se_Flags;
  LONG se_Target;  // track number, -1 none
  float se_Level;  // 1.0 unity
};

// The routing of a track besides its kind word: the target (a submix
// track's number when routed to one, else the logical output device) and
// the buffer that receives its sends.
struct TrackRouting {
  LONG tr_Target;
  BYTE* tr_ReceiveBuffer;  // class 13
  LONG tr_ReceiveBytes;
  // A receiving track takes sends only from tracks with a lower index; the
  // render sets it to the track's own index for every buffer.
  LONG tr_SenderBound;
  // The mixer's surround routing of the track (bit 0 LFE, bits 1 to 3 the
  // other surround channels; none: the 5.1 surround master) and the state
  // bits of a bus strip.
  DWORD tr_Surround;
  DWORD tr_BusState;
};
constexpr DWORD kSurroundLfe = 0x1;
TrackRouting* GetTrackRouting(SampleInfo* track);
// A deleted track's routing goes with it: a track made later at the same
// address starts on the default output, not on what the old one had.
void ForgetTrackRouting(const SampleInfo* track);
// The target of a track switched inactive: it plays on no output.
constexpr LONG kTrackInactive = -2;

// The auxiliary devices of the settings ("AuxDevice1", "AuxDevice2").
extern LONG g_AuxDevice1;
extern LONG g_AuxDevice2;

LONG GetAudioOutMode();
void SetAudioOutMode(LONG mode);
void SelectAudioOutMode(ProjektInfo* project);
AudioOutUnit* GetActiveAudioOutUnit(ProjektInfo* project);
bool DeviceTakesPart(ProjektInfo* project, LONG device);
AudioOutUnit* FindUnitForDevice(LONG logicalDevice);
bool HasUnitForDevice(LONG logicalDevice);

LONG GetTrackOutputDevice(SampleInfo* track);
AudioOutUnit* GetTrackUnit(SampleInfo* track);
bool TrackPlaysOnUnit(ProjektInfo* project, SampleInfo* track, AudioOutUnit* unit);
LONG GetTrackOutputNumber(ProjektInfo* project, SampleInfo* track);
bool IsBusTrack(SampleInfo* track);
LONG CountSubmixTracksAfter(ProjektInfo* project, LONG index);
LONG CountTracksWithFlags(ProjektInfo* project, DWORD bits);
LONG NextAuxNumber(ProjektInfo* project, SampleInfo* track);
LONG NextSubmixNumber(ProjektInfo* project, SampleInfo* track);
void FreeTrackReceiveBuffers(ProjektInfo* project, SampleInfo* track);
int UpdateTrackRoutingIndices(ProjektInfo* project, LONG first, LONG last, DWORD mode);

void ApplyWaveOutDevice(ProjektInfo* project, LONG newDevice, LONG oldDevice, LONG outputIndex);
void SetWaveOutDevice(LONG device, ProjektInfo* project, LONG outputIndex);
// The current wave-out device (logical index).
LONG GetCurrentWaveOutDevice();

void SetProjectSampleRate(ProjektInfo* project, LONG rate);
LONG GetProjectSampleRate(ProjektInfo* project);
