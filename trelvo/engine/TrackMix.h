// The volume, send and panorama stages of a track (mix codes 71 to 75 of
// the track walk) and the routing of whole tracks into submix tracks: the
// fader and its envelope, the second volume value, the AUX sends of two taps
// and the panorama with its envelope. The walk reaches them through
// g_TrackMixStages (InstallTrackMixStages fills the table).
//
// Values: fader and envelope values -32768..32767 with gain
// (value + 32768) / 65535, so 32767 is unity and -32768 silence; panorama
// 0 centre, positive to the right. Track fields: si_Volume (fader),
// si_VolumeRef (second value), si_Pan, envelopes 0 (volume) and 1
// (panorama), track flags 0x4000 and 0x40000 switch the envelopes on.
//
// Buffers are interleaved two-channel buffers of the mix resolution; a mono
// track (one member of a linked pair) uses one channel of such a buffer,
// and its volume and sends step over the other channel. Panorama applies to
// two-channel tracks only: the pair's members keep their sides.
#pragma once

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffects.h"

struct ProjektInfo;
struct SampleInfo;

// si_TrackFlags bits of the track stages.
enum : DWORD {
  TF_VOLUME_ENVELOPE = 0x4000,
  TF_PAN_ENVELOPE = 0x40000,
};
// The routing flag that a receiving track got something in this buffer
// (with ROUTE_IS_SUBMIX and ROUTE_IS_AUX in si_TrackKind).
enum : DWORD { ROUTE_RECEIVED = 0x8 };

// Envelope kinds and the count from which an envelope counts as off.
enum : int { ENVELOPE_VOLUME = 0, ENVELOPE_PANORAMA = 1 };
constexpr LONG kEnvelopeOff = 0x7FFFFFFF;

// Puts the three stages into g_TrackMixStages.
void InstallTrackMixStages();

// The engine's two panorama buffers (stereo frames of the mix resolution):
// the panorama moves a track from the one the context points into to the
// other. The render sets them for each track.
void SetPanoramaBuffers(void* first, void* second);

// The size that receive buffers are allocated with (bytes; the render sets
// frames per buffer x mix frame size plus a margin).
void SetReceiveBufferBytes(LONG bytes);

void ApplyTrackVolume(TrackStageContext* context, int useSecondValue);
void ApplyTrackSends(ProjektInfo* project, SampleInfo* track, LONG trackIndex, TrackStageContext* context,
                     int secondTap);
int ApplyTrackPanorama(TrackStageContext* context);

// The volume envelope over `frames` frames of `buffer` (already at the
// span's frame and channel) for the project span [spanStart, spanEnd).
void ApplyVolumeEnvelope(ProjektInfo* project, SampleInfo* track, void* buffer, LONG channels, LONG frames,
                         LONGLONG spanStart, LONGLONG spanEnd);
// The panorama envelope from the stereo frames of `source` into `target`
// (copy mode) over the span.
void ApplyPanoramaEnvelope(ProjektInfo* project, SampleInfo* track, const void* source, void* target, LONG frames,
                           LONGLONG spanStart, LONGLONG spanEnd);

// Adds `frames` stereo frames of `buffer` into the receive buffer of a
// submix track at the frame offset and marks it received.
void SendToSubmix(ProjektInfo* project, SampleInfo* target, const void* buffer, LONG offset, LONG frames);
// Allocates the track's receive buffer once (class 13; its size stays 0
// when that fails) and, on the first send of a buffer, clears `frames`
// frames at the offset. 1 when the buffer is there.
int PrepareSubmixBuffer(SampleInfo* track, LONG frames, LONG offset);

// Track n of a virtual project in list order, null when out of range.
SampleInfo* GetVipTrack(ProjektInfo* project, LONG n);
