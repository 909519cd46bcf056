// The level meters in the track headers of a virtual project window: two
// per track (left and right), 48 segments each, fed with peak values during
// playback, decaying on every position tick and drawn into the project's
// window.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

constexpr int kMeterSegments = 48;

// Drawn states of a segment.
enum : LONG { SEGMENT_LIT = 4, SEGMENT_UNLIT = 8 };
// Meter flags.
enum : DWORD { METER_TICKS = 0x2, METER_SHOWN = 0x4, METER_OVERLOAD = 0x20 };

struct MeterSegment {
  RECT ms_Rect;
  COLORREF ms_Lit;
  COLORREF ms_Unlit;
  LONG ms_Drawn;      // SEGMENT_LIT, SEGMENT_UNLIT, 0 not drawn yet
  LONG ms_Threshold;  // amplitude, 65536 at the top
  char ms_Label[4];   // a label also marks a tick
};

struct TrackMeter {
  MeterSegment tm_Segments[kMeterSegments];
  LONG tm_SegmentCount;
  DWORD tm_Flags;
  LONG tm_Hold;   // the highest threshold reached
  LONG tm_Level;
  DWORD tm_Time;  // of the last update, ms
  float tm_Decay; // 0.95, stored
  LONG tm_DrawMode;
  HWND tm_Window; // where it is drawn
};

// The meters of a track drawn right to left.
extern LONG g_MetersMirrored;

// The two meters (left, right) of a track.
TrackMeter* GetTrackMeters(SampleInfo* track);

void LayoutTrackMeter(SampleInfo* track, TrackMeter* meter, LONG left, LONG top, LONG width, LONG height,
                      COLORREF colour);
void UpdateMeterLevel(TrackMeter* meter, LONG peak, DWORD time);
void RaiseMeterLevel(TrackMeter* meter, LONG peak, DWORD time);
void DrawTrackMeter(TrackMeter* meter, ProjektInfo* project);
void ResetTrackMeter(TrackMeter* meter, ProjektInfo* project, int clearOverload);

// Set by the mixer window: its meters take the same peaks, fall on the same
// ticks and are cleared with these.
struct MixerMeterHooks {
  void (*feed)(ProjektInfo* project, LONG trackIndex, LONG left, LONG right) = nullptr;
  void (*pass)(ProjektInfo* project) = nullptr;
  void (*reset)(ProjektInfo* project, int full) = nullptr;
};
extern MixerMeterHooks g_MixerMeterHooks;

void ResetTrackMeters(ProjektInfo* project, int clearOverload, LONG spare, LONG flag);
void FeedTrackMeter(ProjektInfo* project, LONG trackIndex, LONG left, LONG right, DWORD time);
void DecayTrackMeters(ProjektInfo* project, int withoutDrawing);
// While a take runs: the armed and the monitored tracks (track flags 0x100
// or 0x10000000) show the peaks of their input (a one-channel track the
// peak of its side on both meters, a track with mono input the larger of
// both peaks on both), redrawn where shown.
void FeedRecordingMeters(ProjektInfo* project);
