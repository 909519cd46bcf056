// The transport of playback: preparing a project's units and filling every
// buffer while the devices are paused (PreLoadPlay), starting, stopping, the
// space-key toggle, and the refill of every buffer that a device returns
// (WomDoneKernel, SendOneBuffer). Also the direct playback of a wave file,
// the playback of effect previews and the units without a device of the
// offline processing.
#pragma once

#include <atomic>

#include "host/base/Types.h"
#include "host/mm/MmSystem.h"

struct ProjektInfo;
struct AudioOutUnit;

// ---- Program-wide playback state (written by the main and playback threads)

bool IsPlaying();
void SetPlaying(LONG on);
// Sets the playing flag and returns its old value.
LONG SwapPlaying(LONG on);
LONG GetStopRequest();
void SetStopRequest(LONG on);
LONG GetSpaceKeyState();
void SetSpaceKeyState(LONG state);
double GetPlaySpeed();
void SetPlaySpeed(double speed);
// The speed shown last in the status bar.
double GetShownSpeed();

// The play clock of the data model root (written for the sync unit).
struct PlayClock {
  LONGLONG pc_SamplesPlayed;
  LONGLONG pc_MeasuredPosition;
  double pc_MeasuredMs;
  DWORD pc_MeasuredTime;   // system time of the measurement
  LONG pc_Rate;
  DWORD pc_StartTime;
  DWORD pc_RecordTime;
  DWORD pc_NoteTime;       // time of the last buffer's note
  LONGLONG pc_RenderClock; // frames the sync unit rendered
  double pc_RenderMs;
};
extern PlayClock g_PlayClock;
void ResetPlayClock();

// Settings of the play dialog that the refill reads.
enum : LONG { SCRUB_PROPORTIONAL = 0, SCRUB_ABSOLUTE = 1, SCRUB_JOGGING = 2, SCRUB_TWO_SPEED = 3 };
extern LONG g_ScrubMode;
extern float g_ScrubValue;
// The program's derived option word: bit 2 live input monitoring of virtual
// projects, bit 8 the space-key trace.
extern DWORD g_DerivedOptions;
enum : DWORD { OPTION_INPUT_MONITORING = 0x4, OPTION_SPACE_TRACE = 0x100 };
// The last sync start event (system ms) and the sync wait and start flags.
extern DWORD g_LastSyncStartTime;
extern LONG g_SyncWait;
extern LONG g_SyncStart;
// The preview playback mark of the effect dialogs.
extern LONG g_PreviewPlaying;
// Units without a device for offline processing are open.
extern LONG g_OfflineUnits;

// "Flags" bits read here.
enum : DWORD {
  FLAGS_PAGE_SCROLL = 0x2,
  FLAGS_VIP_RECORD = 0xC,
  FLAGS_LOAD_DISPLAY = 0x4000000,
  FLAGS_READ_AHEAD_LABEL = 0x10000000,
  FLAGS_CURSOR_STAYS = 0x80000000,
};
// "Flags2" bit: the position by counting buffers.
enum : DWORD { FLAGS2_COUNT_BUFFERS = 0x2000000 };

// The command "Stop playback" that the refill posts to the main frame.
constexpr UINT kStopPlaybackCommand = 32958;

// ---- Status texts ---------------------------------------------------------

// Each slot is a buffer that stays valid after posting (message 1144).
enum : int {
  STATUS_SLOT_UNIT = 0,
  STATUS_SLOT_BUFFERS = 1,
  STATUS_SLOT_SPEED = 2,
  STATUS_SLOT_LOAD = 3,
  STATUS_SLOT_FILE = 4,
  STATUS_SLOT_RESAMPLE = 5,
  kStatusSlots = 6,
};
// Copies the text (cut to the slot) and posts it with the pane and kind code.
void PostPlaybackStatusText(int slot, WPARAM code, const char* text);
// The same for a text that changes with every buffer: one not shown yet is
// replaced without a second message (nothing is allocated).
void ReplacePlaybackStatusText(int slot, WPARAM code, const char* text);
// The main frame showed `text`: when it is a slot's, the slot posts again.
void PlaybackStatusTextShown(const char* text);
// The texts the refill shows, loaded before playback runs.
void PreparePlaybackTexts();

// ---- Transport (main thread) -------------------------------------------------

int PreLoadPlay(ProjektInfo* project);
void StartPlayback(ProjektInfo* project);
void StopPlayback(DWORD flags);
void MySpace(ProjektInfo* project, int showPreloadDialog);
void StopAtPlayPosition(ProjektInfo* project);
void ClearProjectPlayFlags(ProjektInfo* project);
void StopAndCloseAudioOut(DWORD flags);
void StartSourcePlayback(ProjektInfo* project, HWND window, LONG sourceKind, LONG channels);
int PlayWaveFile(const char* path);
int StartFilePlayback();
int OpenOfflineUnits(ProjektInfo* project);
void CloseOfflineUnits(ProjektInfo* project);
void StopAllUnits(ProjektInfo* project);
int StartAOU(AudioOutUnit* unit);
void StartProjectUnits(ProjektInfo* project);

// ---- Refill (playback thread, or main thread) ----------------------------------

void WomDoneKernel(HWAVEOUT device, WAVEHDR* header);
// Set by the mixer window: before the sync unit's refill, the faders under
// automation write or follow their envelopes at the position one buffer on.
extern void (*g_MixerAutomationTick)(AudioOutUnit* unit, LONG position);
int SendOneBuffer(WAVEHDR* header);
// What SendOneBuffer does when the play speed changed its sign: the
// project's object resamplers, the chains of the unit's mixer entry and
// the unit's own resampler are reset.
void ResetAfterDirectionChange(AudioOutUnit* unit);
int RefillSendOutputBuffer(LONG bufferIndex);
int PreloadUnit(AudioOutUnit* unit, LONG start);
int PreloadMultiOutputUnits(ProjektInfo* project);
int OpenSendOutputUnits(ProjektInfo* project);

// The speed that scrubbing sets for one returned buffer of the sync unit.
struct ScrubInput {
  LONG mode;
  double speed;           // the current speed
  LONG mouseX;            // the mouse in the view's client pixels
  LONG cursorX;           // the unit's play position in pixels of the section
  double samplesPerPixel; // of the section (at least 1)
  LONG mouseSample;       // the sample under the mouse
  LONG renderPosition;
  LONG frames;            // frames per buffer
  LONG screenWidth;
  LONG renderX;           // the pixel of the render position now
  LONG previousRenderX;   // and after the previous buffer (-1: none)
  float scrubValue;
};
struct ScrubResult {
  double speed;
  LONG renderPosition;  // moved by jogging when the mouse lies far away
  bool directionChanged;
};
ScrubResult ComputeScrubSpeed(const ScrubInput& in);

// The arrow keys steer a mouse scrub: while the key speed is not 0 it is
// the play speed and the mouse is not followed. The backward mark says the
// steering runs backwards. Resetting the scrub state forgets the render
// pixel of the last buffer (the crossing test starts afresh).
void SetScrubKeySpeed(double speed);
double GetScrubKeySpeed();
void SetScrubBackward(bool backward);
bool IsScrubBackward();
void ResetScrubState();

// ---- File playback ---------------------------------------------------------------

// The format of the file played last (PlayWaveFile).
struct FilePlayFormat {
  LONG fpf_Channels;
  LONG fpf_Bits;
  LONG fpf_Rate;
  LONG fpf_FormatCode;  // 11 mono 16-bit, 17 mono 8-bit, 10 stereo 16-bit, 16 stereo 8-bit
  LONG fpf_DataBytes;
  LONG fpf_FloatFile;
};
extern FilePlayFormat g_FilePlayFormat;
// Snaps rates within a few hertz of 44100, 48000, 22050 and 24000.
LONG SnapFileRate(LONG rate);
