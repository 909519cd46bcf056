// Track effect processing: the walk over a track's processing-order string
// of mix codes with the built-in stages (equalizer, dynamics, distortion,
// echo and reverb, plug-in slots, and through the track mix stages volume,
// sends and panorama), the master stages, the master mono fold-down and the
// small kernels other render stages use. Every stage has a 16-bit and a
// float variant (the mix resolution picks one).
//
// Buffers are interleaved two-channel buffers. A mono track uses one
// channel of such a buffer (the left one for an even channel number, the
// right one for an odd one) and every stage steps over the other channel.
// Stages work in place and allocate nothing.
#pragma once

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffectState.h"

struct ProjektInfo;
struct SampleInfo;

// Mix codes handled by the track walk and the master stages.
enum : BYTE {
  MIX_EQ = 2,
  MIX_DYNAMICS = 4,
  MIX_DX_POST = 38,
  MIX_ECHO = 39,
  MIX_DISTORTION = 69,
  MIX_DX_PRE = 70,
  MIX_VOLUME = 71,
  MIX_VOLUME2 = 72,
  MIX_SEND1 = 73,
  MIX_SEND2 = 74,
  MIX_PANORAMA = 75,
};

// The track processing context the render hands to the walk, and that the
// volume, send and panorama stages read and update.
struct TrackStageContext {
  ProjektInfo* tc_Project;
  SampleInfo* tc_Track;
  LONG tc_TrackIndex;
  void* tc_Buffer;     // the current buffer, at the span's frame offset and the track's channel
  LONG tc_Channels;
  LONG tc_Offset;      // the span's frame offset in the buffer
  LONG tc_Frames;
  LONGLONG tc_Position;  // the span's position in the project
  void* tc_SavedBuffer;  // the tap that second-tap sends read
  LONG tc_SavedOffset;
  LONG tc_SavedFrames;
  LONG tc_NoEffects;   // the render's no-effects flag
};

// The volume, send and panorama stages of a track (mix codes 71-75); the
// walk calls them through this table. Panorama returns 1 when it moved the
// span into the other panorama buffer (tc_Buffer then points there).
struct TrackMixStages {
  void (*volume)(TrackStageContext* context, int useSecondValue);
  void (*sends)(ProjektInfo* project, SampleInfo* track, LONG trackIndex, TrackStageContext* context, int secondTap);
  int (*panorama)(TrackStageContext* context);
};
extern TrackMixStages g_TrackMixStages;

// Walks te_Order of the track over the buffer (the whole two-channel
// buffer at the span); channels 1 or 2. Nothing when there is no project or
// frames < 1. With the master's effects bypass (0x20) or the context's
// no-effects flag no equalizer, dynamics, echo, distortion or plug-in stage
// runs, and with the master's bypass no send.
void ProcessTrackStages16(ProjektInfo* project, SampleInfo* track, LONG channelNumber, LONG channels, SHORT* buffer,
                          LONG frames, TrackStageContext* context);
void ProcessTrackStagesFloat(ProjektInfo* project, SampleInfo* track, LONG channelNumber, LONG channels,
                             float* buffer, LONG frames, TrackStageContext* context);

// The master stage of one mix code (2, 38, 69, 70, 71) over `bytes` bytes
// of the stereo mix of the mix project, by the mix resolution.
void ProcessMasterStage(BYTE code, void* buffer, LONG bytes);
// With the master's mono bit: every frame becomes (left + right) / 2 on
// both channels; during an export of a float project to an integer file
// only for a project that stands for a wave project.
void ApplyMasterMonoFold16(ProjektInfo* project, SHORT* buffer, LONG frames);
void ApplyMasterMonoFoldFloat(ProjektInfo* project, float* buffer, LONG frames);

// The four-band equalizer over frames of a track (channels 1 or 2) or of
// the master (channels 2).
void ProcessEq16(EqBand* bands, EqFilterState* states, SHORT* buffer, LONG frames, LONG channels);
void ProcessEqFloat(EqBand* bands, EqFilterState* states, float* buffer, LONG frames, LONG channels);

// The dynamics processor; mono variants process every second sample.
void ProcessDynamics16Stereo(DynamicsBlock* block, SHORT* buffer, LONG frames);
void ProcessDynamics16Mono(DynamicsBlock* block, SHORT* buffer, LONG frames);
void ProcessDynamicsFloatStereo(DynamicsBlock* block, float* buffer, LONG frames);
void ProcessDynamicsFloatMono(DynamicsBlock* block, float* buffer, LONG frames);
// Shapes each processed sample through the block's curve table.
void ProcessDistortion16(DynamicsBlock* block, SHORT* buffer, LONG frames, LONG channels);
void ProcessDistortionFloat(DynamicsBlock* block, float* buffer, LONG frames, LONG channels);

// Whether a block changes the signal. With limiterRule modes 3 and 5 count
// when the threshold is not 0 dB and the others when the ratio is not 1.0;
// without it when the ratio is not 1.0, the gate is above -100 dB or the
// output gain is not 0 dB. The open dynamics editor's meters (meter flag
// bit 0) make a block active either way.
int IsDynamicsActive(const DynamicsBlock* block, int limiterRule);
// The curve kind is set, or the open distortion editor's meters (bit 1).
int IsDistortionActive(const DynamicsBlock* block);

// L' = L + (R x factor) >> 15, R' = R + (L x factor) >> 15 (L from before
// the frame), factor limited to 16 bits, saturated and counted; stride in
// samples between frames.
void CrossFeed16(SHORT* buffer, LONG frames, LONG factor, LONG stride);
// The same with f = percent x 0.01.
void CrossFeedFloat(float* buffer, LONG frames, float percent, LONG stride);
// One channel: x' = (x x factor) >> 16 (16.16), saturated and counted on
// the third counter; stride in samples.
void ScaleChannel16(SHORT* buffer, LONG frames, LONG factor, LONG stride);
void ScaleChannelFloat(float* buffer, LONG frames, float factor, LONG stride);
// Sets one channel (0 left, 1 right) of the frames to 0, by the mix
// resolution; the stride is in bytes of the 16-bit layout.
void ClearChannel(void* buffer, LONG channel, LONG frames, LONG stride);
// Running maxima of |L| and |R| from the given peaks, by the mix
// resolution. 16-bit: -32768 counts as 32767, frames are 4 + extraBytes
// bytes apart. Float: consecutive frames, peaks in 16-bit units (x 32768,
// truncated), values of a zero exponent ignored, nothing for fewer than two
// frames.
void FindPeaks(const void* buffer, LONG frames, LONG* leftPeak, LONG* rightPeak, LONG extraBytes);
