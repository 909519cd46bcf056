// Mixer channels of projects (the master, entry 0 of a project's mixer
// channel list, and one channel per output device of a multi-output
// virtual project), the project the mix engine renders, the program's
// default records and the track effect clipboard, and the operations that
// reset, rebuild and free the mixer state of a project.
//
// Everything here runs on the main thread; the render reads the records
// under the effect-chain lock.
#pragma once

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffectState.h"

struct ProjektInfo;
struct SampleInfo;
class CAudioEffChain;

// The project the mix engine renders (null for none) and its master record
// as last seen by SelectMixProject (the stand-in default record without one).
extern ProjektInfo* g_MixProject;
extern MixerChannel* g_MixMaster;
// Set by the playback control while a unit plays: PrepareDynamicsState then
// keeps the run-time state of the blocks it derives.
extern LONG g_MixPlaybackRunning;
// Polled by the master stages (master changed) and by the mixer window and
// the master stages (the two mixer-changed flags).
extern LONG g_MixMasterChanged;
extern LONG g_MixerWindowChanged;
extern LONG g_MixerStagesChanged;

// The sample rate of the mix project, 44100 without one.
double MixProjectRate();

// Sets up the program's default records (the master template copied into
// each new project, the stand-in master, the default track effect block,
// the object dynamics defaults and the track clipboard) at start-up;
// FreeMixerDefaults gives back what the clipboard holds at exit.
void InitMixerDefaults();
void FreeMixerDefaults();
const MixerChannel* GetDefaultMasterTemplate();
const TrackEffectBlock* GetDefaultTrackEffectBlock();

// n = 0 or 0xFFFF gives the master (null for a null project); otherwise
// entry n of the project's mixer channel list, null when n < 0 or n is not
// below the list's count.
MixerChannel* GetMixerChannel(ProjektInfo* project, LONG n);
// The channel whose mc_Device equals device; null for a null project or a
// negative device.
MixerChannel* FindMixerChannelByDevice(ProjektInfo* project, LONG device);
// The address of mc_Chains of GetMixerChannel(project, n), and the address
// of its count in *count; both null when there is no such channel.
CAudioEffChain*** GetChannelEffectChains(ProjektInfo* project, LONG n, LONG** count);

// The reset of a new project: every track gets the default effect block
// (te_Flags 0x40, te_Pan 1.0 for two channels, 2.0 for a mono track at an
// odd index, else 0.0, no sends), the master the default template with
// mc_Device from "PlayDevice" (and 0x81 when the first track has two
// channels); then the multiband and enhancer set-up of the master.
void ResetProjectMixer(ProjektInfo* project);
// The multiband update of a master: the compressor's ratio into the band
// blocks that edits go to, the band blocks derived and copied for the
// kernels, and, unless every band ratio is 1.0, the work buffers and the
// crossovers for the project's rate.
void UpdateMultiband(ProjektInfo* project, MixerChannel* master);
// After the mixer state was loaded or replaced: every track's echo and
// dynamics state and the master's dynamics blocks are derived afresh
// (freeFirst frees each track's state before).
void RebuildProjectEffectStates(ProjektInfo* project, int freeFirst);
// Makes the project the one the engine renders; a change of master clears
// the multiband and enhancer state and frees their work buffers.
void SelectMixProject(ProjektInfo* project);
// When a project is deleted: frees its tracks' and master's effect state;
// the stand-in takes over when its master was the remembered one.
void FreeProjectMixerState(ProjektInfo* project);
// Set by the mixer window: frees a deleted project's mixer window record.
extern void (*g_FreeMixerSurface)(ProjektInfo* project);
// Before playback starts and after a project file is read: echo rebuilt,
// dynamics run-time state and filter histories reset, multiband and limiter
// prepared; unless keepStarted also the per-object resampler states and the
// master compressor bands.
void ResetMixerForPlayback(ProjektInfo* project, int keepStarted);
// When playback stops: releases the per-object resampler states.
void StopMixerEffects(ProjektInfo* project);

// The commands on the current track.
enum : UINT {
  ID_COPY_TRACK_EFFECTS = 33882,
  ID_PASTE_TRACK_EFFECTS = 33883,
  ID_RESET_TRACK_EFFECTS = 33887,
};
// Copy: the track's settings into the clipboard (which owns its buffers).
// Paste (only when filled, else 0): the clipboard's settings into the
// track, which keeps its own sends. Reset: the track's block to the
// defaults. Each returns 1 when it did its work.
int CopyTrackEffectSettings(ProjektInfo* project, SampleInfo* track);
int PasteTrackEffectSettings(ProjektInfo* project, SampleInfo* track);
int ResetTrackEffectSettings(ProjektInfo* project, SampleInfo* track);
BOOL IsTrackEffectClipboardFilled();
