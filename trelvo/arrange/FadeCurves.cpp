/*
 * Computes fade gains, adjusts the crossfade between an object and its predecessor, and draws
 * fades as polylines. The two shape functions do the arithmetic without range checks; FadeInGain
 * and FadeOutGain check the offset first, and the drawing goes through these two. Editing works on
 * two sets of values: the stored lengths and ends, and the effective ple_Draw ones, which the
 * Adopt functions copy into the stored ones. The toggles run over the selected objects, refresh
 * the overlaps of each touched track and redraw once at the end.
 */
#include "trelvo/arrange/FadeCurves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/gdi/Shapes.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// The length must not be 0. Example for the parabolic branch: shape 100 at half the length has
// start slope 2 / L and gives (2 - 0.5) x 0.5 = 0.75.
float RisingFadeGain(LONG shape, bool cosine, LONG offset, LONG length) {
  const float off = static_cast<float>(offset);
  const float len = static_cast<float>(length);
  if (shape == 0) return off / len;
  const float s = static_cast<float>(shape);
  if (cosine) {
    const float p = off / len;
    return s * 0.005f * (1.0f - std::cos(kFadePi * p)) + (1.0f - s * 0.01f) * p;
  }
  // Start slope v, evaluated as v x + (1/L - v) x^2 / L.
  const float v = (s + 100.0f) * 0.01f / len;
  const float inv = 1.0f / len;
  return (v + (inv - v) * off / len) * off;
}

// Mirrors the rising fade: `into` counts from the fade's start, so 0 gives full level and `length`
// gives silence. Parabolic shape 100 at half the length gives 1 - 0.25 = 0.75, as the rising curve
// does.
float FallingFadeGain(LONG shape, bool cosine, LONG into, LONG length) {
  const float b = static_cast<float>(into);
  const float lo = static_cast<float>(length);
  if (shape == 0) return (lo - b) / lo;
  const float s = static_cast<float>(shape);
  if (cosine) return s * 0.005f * (1.0f + std::cos(kFadePi * b / lo)) + (1.0f - s * 0.01f) * (lo - b) / lo;
  const float u = -1.0f / lo;
  const float w = (100.0f - s) * 0.01f * u;
  return 1.0f + w * b + (u - w) * b * b / lo;
}

long double FadeInGain(const PlayListEntry* o, LONG offset) {
  if (!o || offset < 0) return 0.0L;
  const LONG length = o->ple_DrawFadeIn;
  // Leaving here for a missing fade also keeps a zero length out of the division.
  if (length <= 0 || offset >= length) return 1.0L;
  return RisingFadeGain(o->ple_FadeInShape, (o->ple_Flags & OF_FADE_IN_COSINE) != 0, offset, length);
}

long double FadeOutGain(const PlayListEntry* o, LONG offset) {
  if (!o) return 0.0L;
  // In 64 bits, so the sums cannot overflow. With start 1000, effective end 5000 and fade-out 800,
  // offsets up to 3200 give 1, offset 3600 is 400 into the fade, and 4000 on gives 0.
  const LONGLONG e = o->ple_DrawEnd, s = o->ple_StartZeit, lo = o->ple_DrawFadeOut;
  if (offset >= e - s) return 0.0L;
  if (lo <= 0 || offset <= e - lo - s) return 1.0L;
  const LONG into = static_cast<LONG>(offset + s + lo - e);
  return FallingFadeGain(o->ple_FadeOutShape, (o->ple_Flags & OF_FADE_OUT_COSINE) != 0, into, static_cast<LONG>(lo));
}

void BuildCrossfade(PlayListEntry* o) {
  PlayListEntry* p = o ? PrevEntry(o) : nullptr;
  if (!p) return;
  const LONG reach = o->ple_StartZeit + o->ple_FadeInLength;
  if (p->ple_EndZeit < reach && !(p->ple_Flags & OF_LOOP)) {
    // The extension stops at the end of the source: 400 samples short with 300 left extends by
    // 300. It stays even if the fade-out change below is refused.
    LONG d = std::min(reach - p->ple_EndZeit, GetObjectSourceLength(p) - p->ple_SourceEnd);
    if (d > 0) ExtendObjectEnd(p, d);
  }
  // The share is 0 during both the trial and the change, then put back whether or not the change
  // was possible.
  const double share = p->ple_FadeOutShare;
  p->ple_FadeOutShare = 0.0;
  const LONG change = p->ple_FadeOutLength - o->ple_FadeInLength;
  if (TryChangeFadeOut(p, change, 1, 0) == change) {
    ChangeFadeOut(p, change, 1, 0);
    UpdateObjectPositions(o, 32, OP_SOURCE_SAMPLES);
  }
  p->ple_FadeOutShare = static_cast<float>(share);
}

void AdoptFadeIn(PlayListEntry* o) {
  if (o) o->ple_FadeInLength = o->ple_DrawFadeIn;
}

void AdoptFadeOut(PlayListEntry* o) {
  if (!o) return;
  o->ple_FadeOutLength = o->ple_DrawFadeOut;
  // Must come before the end is overwritten, as it needs the old one: an effective end 500 samples
  // earlier takes 500 off the source end.
  o->ple_SourceEnd += o->ple_DrawEnd - o->ple_EndZeit;
  o->ple_EndZeit = o->ple_DrawEnd;
}

void MakeAsymmetric(PlayListEntry* o) {
  if (!o) return;
  o->ple_Flags |= OF_ASYMMETRIC;
  AdoptFadeOut(PrevEntry(o));
}

namespace {

// Every selected object of the project that starts at `start`, with its track.
template <typename F>
void ForSelectedStartingAt(ProjektInfo* project, LONG start, F f) {
  // The overlaps are refreshed after the track's last match, not per object. `f` must leave the
  // object in the list, because the walk continues from it.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    bool touched = false;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if ((o->ple_Flags & OF_SELECTED) && o->ple_StartZeit == start) {
        f(o);
        touched = true;
      }
    if (touched) UpdateTrackOverlaps(project, t);
  }
}

}  // namespace

void ToggleCrossfadeAsymmetric(ProjektInfo* project, PlayListEntry* object) {
  if (!project || !object) return;
  // Read before the loop, which may change this very object; all matches then get the same state
  // instead of each inverting its own.
  const bool asymmetric = (object->ple_Flags & OF_ASYMMETRIC) != 0;
  ForSelectedStartingAt(project, object->ple_StartZeit, [&](PlayListEntry* o) {
    if (asymmetric)
      o->ple_Flags &= ~static_cast<DWORD>(OF_ASYMMETRIC);
    else if (!(o->ple_Flags & OF_ASYMMETRIC))
      MakeAsymmetric(o);
  });
  RedrawProject(project);
}

void ToggleCrossfadeActive(ProjektInfo* project, PlayListEntry* object) {
  if (!project || !object) return;
  const bool active = (object->ple_Flags & OF_CROSSFADE) != 0;
  ForSelectedStartingAt(project, object->ple_StartZeit, [&](PlayListEntry* o) {
    if (!active) {
      o->ple_Flags |= OF_CROSSFADE;
      return;
    }
    o->ple_Flags &= ~static_cast<DWORD>(OF_CROSSFADE);
    PlayListEntry* p = PrevEntry(o);
    if (!p) return;
    // Example: predecessor from 0 to 5000 with a fade-out of 800, object at 4200 with a fade-in of
    // 800. The fade-out starts exactly at 4200, so the predecessor is cut there; otherwise it
    // keeps its effective end and fade-out.
    const LONG fadeOutStart = p->ple_DrawEnd - p->ple_DrawFadeOut;
    if (fadeOutStart == o->ple_StartZeit && o->ple_StartZeit >= p->ple_StartZeit + o->ple_FadeInLength) {
      // The predecessor ends where the object starts, without a fade-out.
      p->ple_SourceEnd += o->ple_StartZeit - p->ple_EndZeit;
      p->ple_EndZeit = o->ple_StartZeit;
      p->ple_FadeOutLength = 0;
    } else {
      AdoptFadeOut(p);
    }
  });
  RedrawProject(project);
}

namespace {

// A fade of the arrangement between samples [from, to) with the level at
// every pixel column given by `level` (0 at the bottom row, 1 at the top).
template <typename Level>
void DrawFadeLine(HDC dc, const DisplayInfo* d, LONGLONG from, LONGLONG to, Level level) {
  if (!dc || !d || d->di_Width <= 0 || d->di_Height <= 0 || to <= from) return;
  const LONGLONG span = static_cast<LONGLONG>(d->di_LastSample) - d->di_FirstSample;
  if (span <= 0) return;
  // Samples to pixels in 64 bits: long projects at high zoom overflow 32.
  auto toX = [&](LONGLONG sample) {
    return d->di_Left + (sample - d->di_FirstSample) * d->di_Width / span;
  };
  const LONGLONG left = std::max<LONGLONG>(toX(from), d->di_Left);
  const LONGLONG right = std::min<LONGLONG>(toX(to), static_cast<LONGLONG>(d->di_Left) + d->di_Width - 1);
  if (right < left) return;
  const LONG top = d->di_Top, bottom = d->di_Top + d->di_Height - 1;
  // At least one column is left here, so points.back() below is valid.
  const LONGLONG columns = right - left + 1;
  std::vector<POINT> points;
  points.reserve(static_cast<size_t>(std::min<LONGLONG>(columns, 1 << 16)));
  for (LONGLONG x = left; x <= right && points.size() < (1u << 16); ++x) {
    // The sample under the pixel column, as an offset into the fade.
    const LONGLONG sample = d->di_FirstSample + (x - d->di_Left) * span / d->di_Width;
    // A column's first sample can lie before the fade: at 10 samples per pixel, a fade from 55
    // starts in column 5, which maps back to 50 and is clamped to offset 0.
    const double g = std::clamp(static_cast<double>(level(std::clamp(sample, from, to) - from)), 0.0, 1.0);
    LONG y = bottom - static_cast<LONG>(std::lround(g * (bottom - top)));
    y = std::clamp(y, top, bottom);
    points.push_back(POINT{static_cast<LONG>(x), y});
  }
  // A line leaves out its last point: one more step lights the last column.
  points.push_back(POINT{points.back().x + 1, points.back().y});
  Polyline(dc, points.data(), static_cast<int>(points.size()));
}

}  // namespace

void DrawFadeInCurve(ProjektInfo*, SampleInfo*, HDC dc, const PlayListEntry* o, const DisplayInfo* d) {
  if (!o || o->ple_DrawFadeIn <= 0) return;
  const LONGLONG start = o->ple_StartZeit;
  DrawFadeLine(dc, d, start, start + o->ple_DrawFadeIn,
               [&](LONGLONG offset) { return FadeInGain(o, static_cast<LONG>(offset)); });
}

void DrawFadeOutCurve(ProjektInfo*, SampleInfo*, HDC dc, const PlayListEntry* o, const DisplayInfo* d) {
  if (!o || o->ple_DrawFadeOut <= 0) return;
  const LONGLONG from = static_cast<LONGLONG>(o->ple_DrawEnd) - o->ple_DrawFadeOut;
  DrawFadeLine(dc, d, from, o->ple_DrawEnd, [&](LONGLONG into) {
    // The drawing counts from the fade's start, FadeOutGain from the object's start.
    return FadeOutGain(o, static_cast<LONG>(from + into - o->ple_StartZeit));
  });
}
