// The float mix render of virtual projects: one play buffer of a play unit
// is rendered by walking the arrangement (play range and loop, every object
// of every track, the track stages, the routing into the master, submix and
// AUX tracks), pulling the mix through the master effect chain (which also
// carries the varispeed resampler), metering it, recording it when asked
// and converting it for the device with dither.
//
// MixResolution 1 mixes 16-bit frames in the output buffer itself, with
// saturation and clip counting at every addition; 2 mixes float frames
// (full scale 1.0) in the unit's float mix buffer, which only the output
// conversion clips.
//
// Runs on the playback thread (or the main thread for units the thread does
// not serve) under the play lock the refill holds. After the first buffers
// of a playback nothing here allocates: work buffers belong to the unit,
// receive buffers, resampler buffers and meter entries are made on first
// use and reused. Sources in files are read from their sample files (the
// read-ahead cache, when there is one, comes first).
#pragma once

#include "host/base/Types.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"

struct AudioOutUnit;
struct ProjektInfo;
struct SampleInfo;
struct PeakPositionListEntry;

// Play flags the render tests besides those of ProjectPlayState.h.
enum : DWORD {
  PF_TO_PROJECT_END = 0x400000,  // set when a recording starts
  PF_SELECTED_ONLY = 0x60000,
  PF_MARKED_ONLY = 0x180000,
  PF_STOP_SET = 0x15F788,
};

// Render states of a unit.
enum : LONG { RENDER_NORMAL = 0, RENDER_WRAPPED = 1, RENDER_END = 4 };
// Jump-declick request bits of a unit.
enum : DWORD { DECLICK_FADE_IN = 0x4, DECLICK_FADE_OUT = 0x8 };
// The meter value of an overload.
constexpr LONG kOverloadPeak = 33000;
// At most this many peak-position entries wait for the display.
constexpr LONG kMaxMeterEntries = 15000;

// Track flags (si_TrackFlags) and second flag word bits (si_Flags2) the
// render reads.
enum : DWORD {
  TF_MUTED = 0x1,
  TF_SOLO = 0x4,
  TF_SILENCED = 0x10,
  TF_MONITOR = 0x100,
  TF_FADE_OUTS = 0x1000,
  TF_INVERT_LEFT = 0x10000,
};
enum : DWORD {
  SF2_TRACK_SILENT = 0x2,
  SF2_NO_EFFECTS = 0x200,
  SF2_SWITCHED_OFF = 0x400,
  SF2_ROUTE_TO_OUTPUT = 0x8000,  // plays on its output although routed to a submix
  SF2_NOT_ROUTED = 0x10000,
};

// The request of one buffer, built per buffer.
struct RenderRequest {
  LONG rr_Position;    // current position in the project (frames)
  LONG rr_PlayStart;   // this pass
  LONG rr_PlayEnd;
  LONG rr_RangeStart;  // the project's range
  LONG rr_RangeEnd;
  double rr_Speed;     // positive forward, negative backward
  void* rr_TrackBuffer;
  void* rr_ObjectBuffer;
  void* rr_PanBuffer;  // the second panorama buffer
  LONG rr_OutputFormat;  // OUTPUT_PCM16 or OUTPUT_PCM24
  LONG rr_MeterIndex;
  LONG rr_Frames;      // frames per buffer
  LONG rr_Headroom;    // the project's mix headroom in bits
  LONG rr_CopyMode;    // the next object segment overwrites the track buffer
  LONG rr_NoEffects;
};

// The pull record of the master chain (and of the direct fill).
struct PullRequest {
  EffectPull pr_Pull;
  AudioOutUnit* pr_Unit;
  RenderRequest* pr_Request;
  void* pr_TrackBuffer;
  void* pr_ObjectBuffer;
  LONG pr_MeterIndex;
};

// ---- Program-wide values ---------------------------------------------------------

// Set while an offline process renders through the engine: no master
// chain, output stage or meters.
extern LONG g_OfflineRenderActive;
// While a mixdown runs on past the project's end (so that echo and reverb
// tails after the last object are kept): the frame its span may reach;
// 0 otherwise, when every span ends at the project's length.
extern LONG g_MixdownEnd;
// Set when recording the master output failed.
extern LONG g_OutputRecordError;
// The highest master levels in dB seen so far (left, right), -100 at start.
extern float g_MasterPeakHoldDb[2];
// Set by FadePlayEdges when it faded a buffer.
extern LONG g_PlayFadeHappened;

// The project's mix headroom in bits (0 to 31; 0 without a record).
// Appends FRAMES stereo frames in the first channel's own sample size to the
// end of project W (memory or file); false when it cannot grow.
bool AppendStereoFrames(ProjektInfo* w, const BYTE* data, LONG frames);
// The same for a first channel of one or two interleaved channels.
bool AppendFrames(ProjektInfo* w, const BYTE* data, LONG frames);

LONG GetProjectMixHeadroom(const ProjektInfo* project);
void SetProjectMixHeadroom(const ProjektInfo* project, LONG bits);

// ---- The render -------------------------------------------------------------------

// One buffer of the unit's virtual project into its current output buffer:
// 1 rendered, 0 failed or no project.
int RenderVipBuffer(AudioOutUnit* unit, LONG meterIndex);
int RenderVipMix(RenderRequest* request, AudioOutUnit* unit, void* outBuffer, float* floatBuffer, void* trackBuffer,
                 void* objectBuffer, LONG frames, LONG meterIndex);
int RenderMasterChain(AudioOutUnit* unit, RenderRequest* request, void* mixBuffer, void* trackBuffer,
                      void* objectBuffer, LONG position, LONG frames, LONG offset, LONG meterIndex);
// The pull callback: 1, 0 for a missing record, -1 for a format code other
// than 6 or 7.
int PullMixInput(EffectPull* request);
// 0 failed, 1 done, 2 done inside the range.
int RenderForward(AudioOutUnit* unit, RenderRequest* request, void* buffer, void* trackBuffer, void* objectBuffer,
                  LONG frames, LONG offset, LONG meterIndex);
int RenderBackward(AudioOutUnit* unit, RenderRequest* request, void* buffer, void* trackBuffer, void* objectBuffer,
                   LONG frames, LONG offset, LONG meterIndex);
// Sets the pass's play start and end (and the position into them); true
// when the range holds frames.
bool EvaluatePlayRange(AudioOutUnit* unit, RenderRequest* request);
int MixTracks(AudioOutUnit* unit, RenderRequest* request, void* mixBuffer, void* trackBuffer, void* objectBuffer,
              LONG position, LONG frames, LONG offset, LONG meterIndex);
int RenderTrackObjects(AudioOutUnit* unit, RenderRequest* request, SampleInfo* track, void* objectBuffer,
                       void* trackBuffer, LONG position, LONG frames, LONG offset, LONG meterIndex);
int ApplyMasterOutput(AudioOutUnit* unit, RenderRequest* request, void* buffer, void* secondBuffer, LONG position,
                      LONG frames, LONG offset, LONG meterIndex);

// ---- Meters -------------------------------------------------------------------------

// Queues a peak-position entry: position, peaks (16-bit units, 33000
// overload), target (a track index, or -1 - output number for the master),
// the RMS sums and their frame count. The oldest goes when 15000 wait.
PeakPositionListEntry* QueueMeterEntry(AudioOutUnit* unit, LONGLONG position, LONG peakLeft, LONG peakRight,
                                       LONG target, LONG rmsLeft, LONG rmsRight, LONG rmsFrames);
// Peaks of `frames` stereo frames at the frame offset into *peakLeft and
// *peakRight (maxima with what they hold), with entries queued per window.
void MeasureBufferPeaks(AudioOutUnit* unit, const void* buffer, LONG offset, LONG frames, LONG* peakLeft,
                        LONG* peakRight, LONG meterIndex, LONG positionOffset, SampleInfo* track, int withRms);
// The waiting entries; the display takes those whose position it reached
// (the entries go back to their pool). Returns how many it took.
LONG GetMeterEntryCount();
LONG TakeMeterEntries(LONGLONG upToPosition);
// One waiting entry as the display takes it: its target, peaks, position,
// the RMS sums of squares (s^2 / 32768 over 16-bit-scaled samples) with the
// frames they cover (0 when none were taken) and the output device of the
// unit that queued it (-1 without one).
struct MeterEntryValues {
  LONG target;
  LONG peakLeft, peakRight;
  LONGLONG position;
  LONG sumsLeft, sumsRight, frames;
  LONG device;
};
// The same, handing each entry to `feed` first.
using MeterEntryFeed = void (*)(const MeterEntryValues& entry, void* user);
LONG TakeMeterEntriesWith(LONGLONG upToPosition, MeterEntryFeed feed, void* user);
// The peak words of the master of a unit and of a track (by list index)
// from the last buffer.
void GetMasterPeaks(const AudioOutUnit* unit, LONG* left, LONG* right);
void GetTrackPeaks(LONG trackIndex, LONG* left, LONG* right);

// ---- Frame routines (by the mix resolution) -----------------------------------------------

// True when both channels of every frame of the span are silent (16-bit: 0;
// float: |x| < 2^-31); buffers of another channel count never are.
bool IsSilentBuffer(const void* buffer, LONG channels, LONG spare, LONG frames, LONG offset);
void ClearFrames(void* buffer, LONG frames, LONG offset);
void CopyFrames(void* destination, const void* source, LONG frames);
// 16-bit: saturating, each saturation counted on the third clip counter;
// float: plain sums.
void AddFrames(void* destination, const void* source, LONG offset, LONG frames, LONG channelOffset);
// Copies frames forward one at a time from [from, to) over [to, frames).
void ReplicateLoop(void* buffer, LONG frames, LONG from, LONG to);
void ReverseFrames(void* buffer, LONG offset, LONG frames, LONG bytesPerFrame);
void InvertLeftChannel(void* buffer, LONG offset, LONG frames);

// The jump declick: asks for a fade at the head of the next buffer.
void RequestJumpDeclick(AudioOutUnit* unit);
// Fades the head (bit 4) or the tail (bit 8) of the output buffer of the
// unit's format: min(frames / 8, 200) frames.
void FadePlayEdges(AudioOutUnit* unit, RenderRequest* request, void* outBuffer, LONG frames);
DWORD GetJumpDeclickBits(const AudioOutUnit* unit);

// Unit values the render keeps: render state and rendered-ahead frames.
LONG GetUnitRenderState(const AudioOutUnit* unit);
LONG GetUnitFramesAhead(const AudioOutUnit* unit);

// Resets the resampler of every object and the running state of every
// effect chain of the project (a loop wrap, a new direction).
void ResetProjectEffectStates(ProjektInfo* project);
