// Recording control: starting and ending a take. StartRecording opens one
// record unit per wave-in device that an armed track of the project uses,
// attaches the take files, gives the buffers to the devices and starts
// them, optionally together with playback of the project (overdub).
// StopRecording ends the take, flushes the record cache, finalises the
// takes into the project and records an undo step. Main thread only.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct AudioInUnit;

// si_TrackFlags bits of VIP tracks.
enum : DWORD {
  TF_ARMED = 0x100,
  TF_RECORD_TO_RAM = 0x20000000,
  TF_NOT_OFFERED = 0x10000000,
};
// si_RecInput values.
enum : LONG { REC_INPUT_LEFT = 1, REC_INPUT_RIGHT = 2, REC_INPUT_STEREO = 4, REC_INPUT_MONO = 8 };
// Runtime flag word.
enum : DWORD {
  RR_MONITORING = 0x4,
  RR_MONITOR_FAILED = 0x200,
  RR_STARTING = 0x10000,
  RR_RECORD_LENGTH = 0x40000,
  RR_TIMER_START = 0x80000,
};

// Limit of armed record channels (mono channels; a stereo track counts 2).
constexpr LONG kMaxRecordChannels = 8;

int StartRecording(ProjektInfo* project, LONG rate, int noDialog, int noDialogObject);
// When the external master's start arrives for a take that waits for it:
// opens and prepares the units of the recording project (1 when prepared;
// the caller then sets the record flag).
int SyncStartRecording();
// The project of a take that waits for synchronisation (the record flag is
// set only once it runs).
void SetRecordingProject(ProjektInfo* project);
int StopRecording(ProjektInfo* project);
ProjektInfo* GetRecordingProject();
int CountArmedTracks(ProjektInfo* project, LONG* count);
AudioInUnit* GetLeadingUnit(ProjektInfo* project);
LONG RecordBufferFrames(ProjektInfo* project);
void ResolveInputConflicts(ProjektInfo* project);
// `purpose` is OPEN_FOR_RECORD or OPEN_FOR_MONITOR (RecordUnits.h).
int OpenUnitsForArmedTracks(ProjektInfo* project, HWND window, LONG rate, LONG frames, LONG buffers, int showErrors,
                            LONG purpose = 0);
int AttachTrackTakes(ProjektInfo* project);
int PrepareUnits(ProjektInfo* project, DWORD kind);
int StartUnits(ProjektInfo* project, int syncMaster);
void StopUnits(ProjektInfo* project);
void CloseAllUnits();
int FinaliseTakes(ProjektInfo* project, int undo);
int CheckTakeOverwrite(ProjektInfo* project);

// Program-wide recording state.
int IsRecordFlagSet();
void SetRecordFlag(int on);
DWORD GetRecordRuntimeFlags();
void SetRecordRuntimeFlags(DWORD flags);
int IsInputMonitoring();
// One of the option bits of playback while recording (0x20c) is set.
bool IsRecordWithPlayback();
LONG ArmedTrackCountOfTake();
// 2: per-track take names of a VIP; 1: a VIP created for a wave project.
LONG GetRecordSourceState();
void SetRecordSourceState(LONG state);
LONG GetTakesSinceStart();

// The keep question at the end of a take: 1 keeps, 0 discards. Without a
// question of its own the keep dialog asks (KeepTakeDialog).
typedef int (*KeepTakeProc)(ProjektInfo* project, LONG errors);
void SetKeepTakeQuestion(KeepTakeProc proc);
int AskKeepTake(ProjektInfo* project, LONG errors);
