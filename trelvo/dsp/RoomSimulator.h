// The room simulator: a range convolved with a room's impulse response
// (another wave project) after the response is shaped by the room values
// (fade-in of its early part, decay of its late part, shortening, low and
// high damping). The convolution runs at half the rate: frame pairs are
// averaged, convolved by overlap-add FFT blocks and brought back to the full
// rate by linear interpolation; the unprocessed signal is mixed in at full
// rate. The range is changed in place, nothing outside it is written.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// The room values (the keys of the room-type files), kept for the program run.
struct RoomSimSettings {
  SHORT db;          // response gain in dB, -40..20
  LONG orig;         // unprocessed level in percent, 0..100
  LONG diffusdamp;   // decay of the late part, 100 = none
  LONG highfreqdamp; // high damping, 100 = none
  LONG lowfreqdamp;  // low damping, 100 = none
  LONG lenght;       // share of the response used in percent, 5..100
  LONG frefl;        // level where the early part starts, 100 = no fade-in
};
extern RoomSimSettings g_RoomSim;

// What the last run used, for the dialog's preview: a preview plays the
// existing render again when nothing changed and the first-preview marker
// is clear.
struct RoomSimLastRun {
  RoomSimSettings settings;
  ProjektInfo* response;
  int firstPreview;  // set when the dialog opens: the next preview renders
};
extern RoomSimLastRun g_RoomSimLast;

// The longest response used, in samples at full rate.
constexpr LONG kRoomResponseLimit = 1048572;

// One channel pass: the target channel and the response channel, each with
// its step and offset in its record (1/0 for a record of one channel, 2/0 or
// 2/1 for an interleaved pair), the range's first frame and frame count,
// and the response length in frames.
struct RoomChannelPass {
  SampleInfo* target;
  LONG targetStep, targetOffset;
  SampleInfo* response;
  LONG responseStep, responseOffset;
  LONGLONG start, count;
  LONG responseLength;
};

// The sizes of a pass for a response of `responseLength` frames and the
// share `lenght` (percent, clamped to 100): c, the used samples n, the
// transform length w, the block length m (half-rate samples) and the
// half-rate response length nr.
struct RoomPassSizes {
  LONG c, n, w, m, nr;
};
RoomPassSizes RoomSizesFor(LONG responseLength, LONG lenght);

// The gain of half-rate response sample j (0 <= j < nr) under the settings:
// a rise over the early zone from (frefl/100)^6, then a decay to
// (Dm/100)^6 with Dm = 0.85 x diffusdamp + 15. `c` is the clamped response
// length at full rate.
float RoomResponseEnvelope(LONG nr, LONG j, LONG c);
// The damping curve over bins 0..m of a transform of length w (m + 1 values).
void RoomDampingCurve(float* curve, LONG m, LONG w);

// 1 when the pass ran (also when its buffers were not to be had, the channel
// then unchanged), 0 when a sample pointer could not be made.
int SimulateRoomChannel(const RoomChannelPass& pass);
// The offline effect on frames start..end of the target with the response:
// the passes of the channel pairing, then the overview, redraws and the
// modified state. Nothing without a response.
void ApplyRoomSimulator(ProjektInfo* target, ProjektInfo* response, LONGLONG start, LONGLONG end, LONG unused);
