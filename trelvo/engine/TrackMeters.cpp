/*
 * Keeps two level meters per track, turning peaks into a level that falls exponentially with time
 * and a hold threshold, and paints them as rows of coloured segments. A meter has no segments
 * until LayoutTrackMeter has run, so drawing does nothing before that. FeedTrackMeter only stores
 * peaks; DecayTrackMeters lowers the levels and repaints the shown meters, while
 * FeedRecordingMeters stores and repaints in one pass. Times given to a feed must come from the
 * GetTickCount clock, because the decay pass subtracts them from it. Playback feeds, decay passes
 * and project-wide resets also go to the mixer hooks that are set.
 */
#include "trelvo/engine/TrackMeters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/kernel/Time.h"
#include "host/user/Window.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

LONG g_MetersMirrored = 0;

namespace {

// Exponents of the thresholds 65536 / 10^x of segments 46 down to 1.
constexpr double kExponents[46] = {0.00075, 0.04, 0.075, 0.1, 0.125, 0.15, 0.2, 0.3, 0.35, 0.4, 0.45, 0.5,
                                   0.6,     0.65, 0.7,   0.75, 0.8,  0.85, 0.9, 0.95, 1.0, 1.1, 1.2, 1.3,
                                   1.4,     1.5,  1.6,   1.7,  1.8,  1.9,  2.0, 2.1,  2.2, 2.3, 2.4, 2.5,
                                   2.6,     2.7,  2.8,   2.9,  3.0,  3.1,  3.2, 3.5,  3.7, 3.8};
constexpr LONG kTopThreshold = 65534;
// Tracks whose meters show their input while a take runs, and the mono
// input mode.
constexpr DWORD kRecordedTrack = 0x100;
constexpr DWORD kMonitoredTrack = 0x10000000;
constexpr LONG kMonoInput = 8;
// About 1/333, so a level falls to roughly 37 % of its value in 333 ms.
constexpr double kDecayPerMs = 0.003003003;

struct Label {
  int segment;
  const char* text;
};
constexpr Label kLabels[] = {{0, "-40"}, {10, "-26"}, {16, "-20"}, {26, "-10"}, {34, "-6"}, {40, "-3"}, {46, "0"}};

std::mutex gMetersMutex;
// Call with gMetersMutex held. The map is never destroyed, so meter pointers stay usable during
// static destruction.
std::map<const SampleInfo*, TrackMeter[2]>& Meters() {
  static auto* meters = new std::map<const SampleInfo*, TrackMeter[2]>();
  return *meters;
}

// Rises with k, which SetHold and the drawing build on: segment 1 gives 65536 / 10^3.8 = 10,
// segment 26 gives 65536 / 10 = 6553 and segment 46 gives 65422.
LONG Threshold(int k) {
  if (k >= kMeterSegments - 1) return kTopThreshold;
  if (k <= 0) return 0;
  return static_cast<LONG>(65536.0 / std::pow(10.0, kExponents[46 - k]));
}

// Counts along the channel list; a negative index or one past the end gives null.
SampleInfo* TrackAt(ProjektInfo* p, LONG index) {
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i)
    if (i == index) return t;
  return nullptr;
}

// Stores the largest threshold not above the peak, so the hold is an exact copy of a segment's
// threshold and can be compared with ==. A peak of 700 gives 655, from segment 16. It replaces the
// old hold even when the new one is lower.
void SetHold(TrackMeter* m, LONG peak) {
  LONG hold = 0;
  for (int k = 0; k < m->tm_SegmentCount; ++k)
    if (m->tm_Segments[k].ms_Threshold <= peak && m->tm_Segments[k].ms_Threshold > hold) hold = m->tm_Segments[k].ms_Threshold;
  m->tm_Hold = hold;
}

bool Running() { return IsPlaying() || g_PreviewPlaying; }

}  // namespace

// Returns an array of two, null only for a null track. Map nodes do not move when others are
// inserted, so the pointer outlives the lock.
TrackMeter* GetTrackMeters(SampleInfo* track) {
  if (!track) return nullptr;
  std::lock_guard<std::mutex> lock(gMetersMutex);
  auto it = Meters().find(track);
  if (it == Meters().end()) {
    it = Meters().emplace(std::piecewise_construct, std::forward_as_tuple(track), std::forward_as_tuple()).first;
    for (TrackMeter& m : it->second) {
      std::memset(static_cast<void*>(&m), 0, sizeof m);
      m.tm_Decay = 0.95f;
    }
  }
  return it->second;
}

void LayoutTrackMeter(SampleInfo* track, TrackMeter* meter, LONG left, LONG top, LONG width, LONG height,
                      COLORREF colour) {
  (void)track;
  (void)colour;
  if (!meter) return;
  const bool floatMix = g_MixResolution == MIX_FLOAT;
  // Whole pixels per segment: a width of 200 gives 4, leaving 8 pixels unused, and a width below
  // 48 gives empty rectangles.
  const LONG w = width / kMeterSegments;
  const LONG x0 = left - 3;
  meter->tm_SegmentCount = kMeterSegments;
  for (int k = 0; k < kMeterSegments; ++k) {
    MeterSegment& s = meter->tm_Segments[k];
    // Mirroring changes only the position, not thresholds or colours. With left 10 and width 200,
    // segment 46 starts at 191, or at 11 when mirrored.
    const int slot = g_MetersMirrored ? kMeterSegments - 1 - k : k;
    s.ms_Rect = RECT{x0 + slot * w, top + 1, x0 + slot * w + w, top + height - 1};
    if (k <= 27) {
      s.ms_Lit = RGB(0, 255, 0);
      s.ms_Unlit = RGB(64, 64, 64);
    } else if (k <= 45) {
      s.ms_Lit = RGB(255, 255, 0);
      s.ms_Unlit = RGB(128, 128, 128);
    } else if (k == 46) {
      s.ms_Lit = floatMix ? RGB(200, 0, 100) : RGB(255, 0, 0);
      s.ms_Unlit = RGB(64, 64, 64);
    } else {
      s.ms_Lit = s.ms_Unlit = 0;
    }
    // Matches neither drawn state, so the next draw paints every visible segment again.
    s.ms_Drawn = 0;
    s.ms_Threshold = Threshold(k);
    s.ms_Label[0] = '\0';
  }
  for (const Label& l : kLabels) {
    // Copies at most three characters and leaves the fourth byte alone; it must already be 0, as
    // GetTrackMeters makes it.
    std::strncpy(meter->tm_Segments[l.segment].ms_Label, l.text, sizeof meter->tm_Segments[l.segment].ms_Label - 1);
  }
}

// A higher peak is taken at once; otherwise the level decays by the time since the last update,
// but not below the peak. After 100 ms without signal 20000 becomes 14811.
void UpdateMeterLevel(TrackMeter* meter, LONG peak, DWORD time) {
  if (!meter) return;
  if (peak > meter->tm_Level) {
    meter->tm_Level = peak;
    // Stays set until a reset with clearOverload, however far the level falls.
    if (peak > 32766) meter->tm_Flags |= METER_OVERLOAD;
  } else if (meter->tm_Level > 0) {
    // The unsigned difference stays right when the tick count wraps; a time earlier than the last
    // one counts as 0 and causes no decay.
    const double dt = static_cast<double>(static_cast<LONG>(time - meter->tm_Time));
    LONG decayed = static_cast<LONG>(meter->tm_Level * std::exp(-kDecayPerMs * (dt > 0 ? dt : 0)));
    meter->tm_Level = decayed < peak ? peak : decayed;
  }
  meter->tm_Time = time;
  SetHold(meter, peak);
}

// Unlike UpdateMeterLevel this lowers neither level nor hold; it still stores the time, so the
// next decay counts from here.
void RaiseMeterLevel(TrackMeter* meter, LONG peak, DWORD time) {
  if (!meter) return;
  if (peak > meter->tm_Level) {
    meter->tm_Level = peak;
    if (peak > 32766) meter->tm_Flags |= METER_OVERLOAD;
  }
  meter->tm_Time = time;
  if (peak > meter->tm_Hold) SetHold(meter, peak);
}

void DrawTrackMeter(TrackMeter* meter, ProjektInfo* project) {
  if (!meter || !project || !project->pi_Window || meter->tm_SegmentCount <= 0) return;
  HDC dc = GetDC(project->pi_Window);
  if (!dc) return;
  const bool running = Running();
  // The last segment serves only as a threshold and is not painted.
  for (int k = 0; k < meter->tm_SegmentCount && k < kMeterSegments - 1; ++k) {
    MeterSegment& s = meter->tm_Segments[k];
    // The hold segment is lit even when stopped, the level only while playback or a preview runs.
    // A hold of 0 equals the threshold of segment 0, which therefore stays lit in silence.
    const bool lit = s.ms_Threshold == meter->tm_Hold || (running && meter->tm_Level >= s.ms_Threshold);
    const LONG state = lit ? SEGMENT_LIT : SEGMENT_UNLIT;
    // Painting only changed segments relies on the window still showing the earlier ones; after an
    // erase the meter needs a new layout.
    if (s.ms_Drawn == state) continue;
    HBRUSH brush = CreateSolidBrush(lit ? s.ms_Lit : s.ms_Unlit);
    FillRect(dc, &s.ms_Rect, brush);
    DeleteObject(brush);
    s.ms_Drawn = state;
    if ((meter->tm_Flags & METER_TICKS) && s.ms_Label[0]) {
      MoveToEx(dc, s.ms_Rect.left, s.ms_Rect.bottom, nullptr);
      LineTo(dc, s.ms_Rect.left, s.ms_Rect.bottom + 3);
      SetBkMode(dc, TRANSPARENT);
      const int shift = g_MetersMirrored ? 5 : 0;
      const int line = g_MetersMirrored ? 10 : 0;
      TextOut(dc, s.ms_Rect.left + shift, s.ms_Rect.bottom + 3 + line, s.ms_Label,
              static_cast<int>(std::strlen(s.ms_Label)));
    }
  }
  ReleaseDC(project->pi_Window, dc);
}

void ResetTrackMeter(TrackMeter* meter, ProjektInfo* project, int clearOverload) {
  if (!meter) return;
  meter->tm_Level = 0;
  meter->tm_DrawMode = 0;
  // Without clearOverload the hold segment and the overload flag survive the reset.
  if (clearOverload) {
    meter->tm_Hold = 0;
    meter->tm_Flags &= ~static_cast<DWORD>(METER_OVERLOAD);
  }
  if (meter->tm_Flags & METER_SHOWN) DrawTrackMeter(meter, project);
}

MixerMeterHooks g_MixerMeterHooks;

void ResetTrackMeters(ProjektInfo* project, int clearOverload, LONG, LONG flag) {
  if (!project) return;
  if (g_MixerMeterHooks.reset) g_MixerMeterHooks.reset(project, clearOverload);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    TrackMeter* m = GetTrackMeters(t);
    ResetTrackMeter(&m[0], project, clearOverload);
    ResetTrackMeter(&m[1], project, clearOverload);
  }
  ResetVisualisation(0, flag);
}

void FeedTrackMeter(ProjektInfo* project, LONG trackIndex, LONG left, LONG right, DWORD time) {
  if (!project) return;
  SampleInfo* t = TrackAt(project, trackIndex);
  // An unknown track index reaches neither these meters nor the mixer's.
  if (!t) return;
  TrackMeter* m = GetTrackMeters(t);
  UpdateMeterLevel(&m[0], left, time);
  UpdateMeterLevel(&m[1], right, time);
  if (g_MixerMeterHooks.feed) g_MixerMeterHooks.feed(project, trackIndex, left, right);
}

void FeedRecordingMeters(ProjektInfo* project) {
  if (!project) return;
  const DWORD now = GetTickCount();
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (!(t->si_TrackFlags & (kRecordedTrack | kMonitoredTrack))) continue;
    LONG left = t->si_InputPeak[0], right = t->si_InputPeak[1];
    if (t->si_Channels != 2) {
      // One channel of a linked pair: the peak of its side.
      left = right = (t->si_Flags & SI_RIGHT) ? right : left;
    } else if (t->si_RecInput == kMonoInput) {
      left = right = std::max(left, right);
    }
    TrackMeter* m = GetTrackMeters(t);
    for (int side = 0; side < 2; ++side) {
      UpdateMeterLevel(&m[side], side ? right : left, now);
      if (m[side].tm_Flags & METER_SHOWN) DrawTrackMeter(&m[side], project);
    }
  }
}

void DecayTrackMeters(ProjektInfo* project, int withoutDrawing) {
  if (!project) return;
  if (g_MixerMeterHooks.pass) g_MixerMeterHooks.pass(project);
  const DWORD now = GetTickCount();
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    TrackMeter* m = GetTrackMeters(t);
    for (int side = 0; side < 2; ++side) {
      // A peak of 0 makes this a pure decay step. It runs even without drawing, so levels keep
      // falling while nothing is painted.
      UpdateMeterLevel(&m[side], 0, now);
      if (!withoutDrawing && (m[side].tm_Flags & METER_SHOWN)) DrawTrackMeter(&m[side], project);
    }
  }
}
