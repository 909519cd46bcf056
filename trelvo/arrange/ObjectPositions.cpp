/*
 * Keeps an object's positions on its track and in its source in step while it is moved, trimmed,
 * faded or stretched. Source positions and borders are held in object units, and the rate factor
 * turns them into source samples. The Clamp functions change nothing and tell how much of a wanted
 * offset is allowed; the functions that write an object do not look at its neighbours, so the
 * clamp has to come first. UpdateTrackOverlaps derives the drawn ends and fades from the stored
 * ones, and the neighbour limits read those drawn ends, so it has to run again after a track has
 * changed.
 */
#include "trelvo/arrange/ObjectPositions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr LONG kMaxFadeLength = 16777216;
// The latest start of an object.
constexpr LONGLONG kLatestStart = 2013265920;

// Cuts towards zero and saturates, because converting a double beyond the LONG range is undefined.
LONG Trunc(double v) {
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<LONG>(v);
}

// The rate factor; one that is no rate (from a damaged file) counts as 1.
double Rate(const PlayListEntry* o) {
  // The test is phrased so that NaN fails it as well, along with zero, negative and infinite
  // rates.
  const double r = o->ple_RateFactor;
  return r > 0.0 && r < 1e9 ? r : 1.0;
}

// From object units to source samples: at rate 0.5, position 1001 becomes 500.
LONG Scaled(const PlayListEntry* o, LONG v) { return Trunc(Rate(o) * v); }

LONG Sat(LONGLONG v) {
  return v > 2147483647LL ? 2147483647 : (v < -2147483647LL - 1 ? -2147483647 - 1 : static_cast<LONG>(v));
}

const PlayListEntry* Prev(const PlayListEntry* o) {
  return static_cast<const PlayListEntry*>(GetPrevListEntry(const_cast<PlayListEntry*>(o)));
}
const PlayListEntry* Next(const PlayListEntry* o) {
  return static_cast<const PlayListEntry*>(GetNextListEntry(const_cast<PlayListEntry*>(o)));
}

bool Looped(const PlayListEntry* o) { return (o->ple_Flags & OF_LOOP) != 0; }

// The limits of the neighbours on an offset applied to the start, in this
// order (the last one wins): right of the previous object's fade-in end,
// never over the object two places back, the fade-in ending before the
// next object begins.
LONGLONG NeighbourLimits(const PlayListEntry* o, LONGLONG offset) {
  const LONGLONG start = o->ple_StartZeit;
  if (const PlayListEntry* p = Prev(o)) {
    const LONGLONG fadeInEnd = static_cast<LONGLONG>(p->ple_StartZeit) + p->ple_FadeInLength;
    // The new start lands one past that fade-in. With the previous object at 1000, its fade-in
    // 200, the own start 1500 and offset -400, the target 1100 is not past 1200, so the offset
    // becomes -299 and the start 1201.
    if (fadeInEnd >= start + offset) offset = fadeInEnd - start + 1;
    if (const PlayListEntry* q = Prev(p)) {
      // The smaller of the drawn and the stored end counts, so an object whose drawn end was cut
      // short blocks only up to the cut.
      const LONGLONG limit = std::min(q->ple_DrawEnd, q->ple_EndZeit);
      if (start + offset < limit) offset = limit - start;
    }
  }
  if (const PlayListEntry* n = Next(o))
    if (o->ple_FadeInLength + start + offset >= n->ple_StartZeit) offset = n->ple_StartZeit - o->ple_FadeInLength - start - 1;
  return offset;
}

// A fade change as the fade-in sees it: `change` counts into the object
// (the fade-out passes minus its offset). Length mode changes the length,
// edge mode moves the fade's inner end point; the fade keeps the share of
// itself on each side of its anchor. `toAnchor` is what the edge moves when
// the length becomes 0 (onto the anchor).
struct FadeChange {
  LONGLONG length;
  LONGLONG shift;  // the edge moves outward by this much
};

// b is the old length and f the share of the fade between the object's edge and the anchor; d is
// that outer part in units. The result is not limited: a negative length can come out and is left
// for the validity checks to refuse.
FadeChange ComputeFade(LONGLONG b, double f, LONGLONG change, int lengthMode, LONGLONG toAnchor) {
  const LONGLONG d = static_cast<LONGLONG>(static_cast<double>(b) * f);
  if (lengthMode) {
    const LONGLONG length = b + change;
    if (length == 0) return {0, toAnchor};
    // The shift is the growth of the outer part. Length 1000, share 0.5 and change 200 give d 500,
    // length 1200 and after 600, so the edge moves out by 100 and the inner end moves in by 100.
    const LONGLONG after = static_cast<LONGLONG>((1.0 - f) * static_cast<double>(length));
    return {length, length - after - d};
  }
  // The larger part follows the change one to one and the smaller in proportion, which also avoids
  // dividing by zero at shares 0 and 1. Length 1000, share 0.75 and change 100 give after 1000 +
  // 33 - 750 = 283 and before 850, so the length is 1133 and the shift 100.
  if (f > 0.5) {
    const LONGLONG after = b + static_cast<LONGLONG>((1.0 - f) / f * static_cast<double>(change)) - d;
    const LONGLONG before = change + d;
    return {before + after, change};
  }
  const LONGLONG after = change + b - d;
  const LONGLONG before = static_cast<LONGLONG>(f / (1.0 - f) * static_cast<double>(after));
  return {before + after, before - d};
}

FadeChange ComputeFadeInChange(const PlayListEntry* o, LONG offset, int lengthMode) {
  return ComputeFade(o->ple_FadeInLength, o->ple_FadeInShare, offset, lengthMode,
                     static_cast<LONGLONG>(o->ple_SourceStart) - o->ple_LeftBorder);
}

// The sign is turned because a positive offset points out of the object at this end. With the
// anchor before the source end the last argument is negative, so a fade shrunk to 0 pulls the end
// in onto the anchor.
FadeChange ComputeFadeOutChange(const PlayListEntry* o, LONG offset, int lengthMode) {
  return ComputeFade(o->ple_FadeOutLength, o->ple_FadeOutShare, -static_cast<LONGLONG>(offset), lengthMode,
                     static_cast<LONGLONG>(o->ple_RightBorder) - o->ple_SourceEnd);
}

bool FadeInChangeValid(const PlayListEntry* o, LONG offset, int lengthMode, int neighbours) {
  const FadeChange c = ComputeFadeInChange(o, offset, lengthMode);
  if (c.length < 0 || c.length > kMaxFadeLength) return false;
  const LONGLONG start = static_cast<LONGLONG>(o->ple_StartZeit) - c.shift;
  if (start < 0 || static_cast<LONGLONG>(o->ple_SourceStart) - c.shift < 0) return false;
  const LONGLONG fadeInEnd = start + c.length;
  if (fadeInEnd > static_cast<LONGLONG>(o->ple_EndZeit) - o->ple_FadeOutLength) return false;
  // A fade-in that already runs past the next object's start may stay or shrink; growing it
  // further is refused.
  if (const PlayListEntry* n = Next(o))
    if (fadeInEnd > n->ple_StartZeit && fadeInEnd > static_cast<LONGLONG>(o->ple_StartZeit) + o->ple_FadeInLength)
      return false;
  if (neighbours) {
    const PlayListEntry* p = Prev(o);
    // A previous object with the same start sets no limit here.
    if (p && p->ple_StartZeit < o->ple_StartZeit) {
      if (start < static_cast<LONGLONG>(p->ple_StartZeit) + p->ple_FadeInLength) return false;
      const PlayListEntry* q = Prev(p);
      if (q && start < std::min(q->ple_EndZeit, q->ple_DrawEnd)) return false;
    }
  }
  return true;
}

bool FadeOutChangeValid(const PlayListEntry* o, LONG offset, int lengthMode, int neighbours) {
  const FadeChange c = ComputeFadeOutChange(o, offset, lengthMode);
  if (c.length < 0 || c.length > kMaxFadeLength) return false;
  const LONGLONG end = static_cast<LONGLONG>(o->ple_EndZeit) + c.shift;
  const LONGLONG fadeOutStart = end - c.length;
  if (fadeOutStart < static_cast<LONGLONG>(o->ple_StartZeit) + o->ple_FadeInLength) return false;
  // Tested only when the end moves outward, so an object already beyond these limits can still be
  // pulled in. The end may enter the next object, but not its fade-out, and may not pass the start
  // of the one after it.
  if (c.shift > 0) {
    if (const PlayListEntry* next = Next(o)) {
      if (end > static_cast<LONGLONG>(next->ple_EndZeit) - next->ple_FadeOutLength) return false;
      const PlayListEntry* after = Next(next);
      if (after && end > after->ple_StartZeit) return false;
    }
    if (!Looped(o) && static_cast<LONGLONG>(o->ple_SourceEnd) + c.shift > GetObjectSourceLength(o)) return false;
  }
  if (neighbours) {
    const PlayListEntry* prev = Prev(o);
    if (prev && fadeOutStart < std::min(prev->ple_EndZeit, prev->ple_DrawEnd)) return false;
  }
  return true;
}

// The largest part of `offset` (with its sign) that `valid` accepts.
template <typename Valid>
LONG LargestValid(LONG offset, Valid valid) {
  // Zero is returned untested. The halving relies on larger amounts being refused once a smaller
  // one is. For offset -100 with 37 as the largest accepted amount it tries 50, 25, 37, 43, 40 and
  // 38, then returns -37.
  if (offset == 0 || valid(offset)) return offset;
  LONGLONG good = 0, bad = std::llabs(static_cast<LONGLONG>(offset));
  const LONGLONG sign = offset < 0 ? -1 : 1;
  while (bad - good > 1) {
    const LONGLONG mid = good + (bad - good) / 2;
    if (valid(static_cast<LONG>(sign * mid)))
      good = mid;
    else
      bad = mid;
  }
  return static_cast<LONG>(sign * good);
}

// The first of the candidate shares (each kept within 0 .. 1) that puts the
// anchor exactly where it was; the last one when none does.
double ShareKeepingAnchor(double given, LONGLONG edge, LONGLONG length, LONGLONG anchor, int sign) {
  // The distance from the edge to the anchor, counted backwards from the end when sign is -1. The
  // length must be above 0, which both callers test. Edge 1100, length 400, anchor 1200 and a
  // given share of 0.5 miss at 1300; the next candidate, 100 / 400 = 0.25, hits.
  const double base = static_cast<double>(sign * (anchor - edge));
  const double candidates[] = {given, base / length, (base + 0.001) / length, (base + 0.5 - 0.000001) / length};
  double share = 0.0;
  for (double c : candidates) {
    // A negative given share means that the caller asks for none.
    if (c == given && given < 0.0) continue;
    share = std::clamp(c, 0.0, 1.0);
    // Truncated like the borders themselves. At a fade-in, a product falling just under the anchor
    // would be cut to the unit below, and the slightly raised candidates make up for that.
    if (static_cast<LONGLONG>(static_cast<double>(edge) + sign * static_cast<double>(length) * share) == anchor) break;
  }
  return share;
}

LONG LeftAnchor(const PlayListEntry* o) {
  return o->ple_SourceStart + Trunc(o->ple_FadeInLength * o->ple_FadeInShare);
}
// The whole difference is truncated, not the fade part: end 1000, length 101 and share 0.5 give
// 949. ChangeFadeOut and ShareKeepingAnchor cut in the same way, and the three have to agree or
// the border drifts by one.
LONG RightAnchor(const PlayListEntry* o) {
  return Trunc(o->ple_SourceEnd - o->ple_FadeOutLength * o->ple_FadeOutShare);
}

}  // namespace

// OP_ALTERNATE selects the drawn end and fades left by the last UpdateTrackOverlaps; it makes no
// difference for the start and the borders. A null object and an unknown point or reference give
// 0, which a caller cannot tell from a real position 0.
LONG GetObjectPosition(const PlayListEntry* o, LONG point, LONG reference) {
  if (!o) return 0;
  const bool alt = (point & OP_ALTERNATE) != 0;
  const LONG kind = point & ~OP_ALTERNATE;
  const bool arr = reference == 0 || reference == OP_ARRANGEMENT;
  const bool samples = reference == OP_SOURCE_SAMPLES;
  const bool units = reference == OP_OBJECT_UNITS;
  if (!arr && !samples && !units) return 0;
  const LONG start = o->ple_StartZeit;
  const LONG ss = o->ple_SourceStart;
  switch (kind) {
    case OP_START:
      return arr ? start : samples ? Scaled(o, ss) : ss;
    case OP_END: {
      if (arr) return alt ? o->ple_DrawEnd : o->ple_EndZeit;
      // The drawn end is stored as a track position, so it is carried over to the source: drawn
      // end 6000, start 5000 and source start 200 give 1200.
      LONG v = alt ? o->ple_DrawEnd + ss - start : o->ple_SourceEnd;
      return samples ? Scaled(o, v) : v;
    }
    case OP_FADE_IN:
    case OP_FADE_OUT: {
      LONG v = kind == OP_FADE_IN ? (alt ? o->ple_DrawFadeIn : o->ple_FadeInLength)
                                  : (alt ? o->ple_DrawFadeOut : o->ple_FadeOutLength);
      return samples ? Scaled(o, v) : v;
    }
    case OP_LEFT_BORDER:
    case OP_RIGHT_BORDER: {
      LONG anchor = kind == OP_LEFT_BORDER ? o->ple_LeftBorder : o->ple_RightBorder;
      // Start minus source start is the distance between track and source positions. It serves the
      // right border too as long as both edges keep the same distance.
      return arr ? anchor + start - ss : samples ? Scaled(o, anchor) : anchor;
    }
    case OP_FADE_IN_END: {
      LONG len = alt ? o->ple_DrawFadeIn : o->ple_FadeInLength;
      // In source samples the two parts are truncated separately: at rate 0.5, length 101 and
      // source start 201 give 50 + 100 = 150, where their sum would give 151.
      return arr ? start + len : samples ? Scaled(o, len) + Scaled(o, ss) : ss + len;
    }
    case OP_FADE_OUT_START: {
      if (alt) {
        if (arr) return o->ple_DrawEnd - o->ple_DrawFadeOut;
        LONG v = o->ple_DrawEnd + ss - o->ple_DrawFadeOut - start;
        return samples ? Scaled(o, v) : v;
      }
      if (arr) return o->ple_EndZeit - o->ple_FadeOutLength;
      return samples ? Scaled(o, o->ple_SourceEnd) - Scaled(o, o->ple_FadeOutLength)
                     : o->ple_SourceEnd - o->ple_FadeOutLength;
    }
    default:
      return 0;
  }
}

// flags is a set of bits and the result is the last value computed, in the order below. Bits 1 and
// 2 report a value and store nothing; 0x10 and 0x20 rewrite the borders from the fade shares under
// any reference.
LONG UpdateObjectPositions(PlayListEntry* o, LONG flags, LONG reference) {
  if (!o) return 0;
  LONG last = 0;
  // The source positions in source samples are derived on every query.
  if (reference & OP_SOURCE_SAMPLES) {
    if (flags & 0x1) last = Scaled(o, o->ple_SourceStart);
    if (flags & 0x2) last = Scaled(o, o->ple_SourceEnd);
  }
  if (flags & 0x10) last = o->ple_LeftBorder = LeftAnchor(o);
  if (flags & 0x20) last = o->ple_RightBorder = RightAnchor(o);
  // Both bits of 0x8002 are needed. This drops whatever shortening UpdateTrackOverlaps had given
  // the drawn end.
  if ((reference & OP_ARRANGEMENT) && (flags & 0x8002) == 0x8002) last = o->ple_DrawEnd = o->ple_EndZeit;
  return last;
}

// Moves the object with its content unchanged. The list order and the drawn end stay as they were,
// and no limit is applied.
void MoveObjectOnTrack(PlayListEntry* o, LONG offset) {
  if (!o) return;
  o->ple_StartZeit += offset;
  o->ple_EndZeit += offset;
}

// Moves the start edge while the end stays, so a negative offset makes the object longer. The
// source start is held at 0 or above: with source start 200, offset -300 is applied and returned
// as -200. The left border moves along, so the fade-in share still fits.
LONG ShiftObjectPosition(PlayListEntry* o, LONG offset) {
  if (!o) return 0;
  if (static_cast<LONGLONG>(o->ple_SourceStart) + offset < 0) offset = -o->ple_SourceStart;
  o->ple_SourceStart += offset;
  o->ple_StartZeit += offset;
  o->ple_LeftBorder += offset;
  UpdateObjectPositions(o, 1, OP_SOURCE_SAMPLES);
  return offset;
}

// Moves the end edge and its border without looking at the length of the source;
// ClampObjectEndTrim does that.
void ExtendObjectEnd(PlayListEntry* o, LONG offset) {
  if (!o) return;
  o->ple_SourceEnd += offset;
  o->ple_EndZeit += offset;
  o->ple_RightBorder += offset;
  UpdateObjectPositions(o, 2, OP_SOURCE_SAMPLES);
}

// In object units, so that it can be compared with ple_SourceEnd: 44100 frames at rate 0.5 give
// 88200. si_Length is divided by the channel count first. An object with no source has length 0.
LONG GetObjectSourceLength(const PlayListEntry* o) {
  if (!o) return 0;
  LONGLONG length = 0;
  if (o->ple_PI)
    length = o->ple_PI->pi_Length;
  else if (o->ple_SI)
    length = o->ple_SI->si_Length / (o->ple_SI->si_Channels > 0 ? o->ple_SI->si_Channels : 1);
  const float rate = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0f;
  return Trunc(static_cast<double>(length) / rate);
}

int InsertObjectSorted(PlayListEntry* object, SampleInfo* track) {
  if (!object || !track) return 0;
  // Searched from the tail: new objects mostly go at the end.
  PlayListEntry* after = static_cast<PlayListEntry*>(ListLast(&track->si_Objects));
  while (after && after->ple_StartZeit > object->ple_StartZeit) after = PrevEntry(after);
  // `after` is the last object that starts no later than the new one, so objects with equal starts
  // keep the order of insertion. It is null when the list is empty or everything in it starts
  // later.
  return InsertListEntry(&track->si_Objects, object, after, &track->si_ObjectCount);
}

void UpdateTrackOverlaps(ProjektInfo*, SampleInfo* track) {
  if (!track) return;
  // From the last object to the first: each object's follower is done first.
  PlayListEntry* following = nullptr;
  for (auto* o = static_cast<PlayListEntry*>(ListLast(&track->si_Objects)); o; o = PrevEntry(o)) {
    PlayListEntry* f = following;
    PlayListEntry* afterF = f ? NextEntry(f) : nullptr;
    o->ple_DrawEnd = o->ple_EndZeit;
    o->ple_DrawFadeOut = o->ple_FadeOutLength;
    o->ple_DrawFadeIn = o->ple_FadeInLength;
    const LONG fadeOutStart = o->ple_EndZeit - o->ple_FadeOutLength;
    // The index counts from the tail: the last object has 0.
    o->ple_ObjectIndex = f ? f->ple_ObjectIndex + 1 : 0;
    // The start mark is set again when the walk reaches the object in front. Walking from head to
    // tail, this clearing would wipe a mark just set.
    o->ple_KindFlags &= ~static_cast<DWORD>(OV_OVERLAPPED_AT_START | OV_OVERLAPPED_AT_END);
    if (f && f->ple_StartZeit < o->ple_EndZeit) {
      // A crossfade marks both sides; a plain overlap neither.
      if (f->ple_Flags & OF_CROSSFADE) {
        o->ple_KindFlags |= OV_OVERLAPPED_AT_END;
        f->ple_KindFlags |= OV_OVERLAPPED_AT_START;
      } else {
        f->ple_KindFlags &= ~static_cast<DWORD>(OV_OVERLAPPED_AT_START);
      }
      if ((f->ple_Flags & OF_CROSSFADE) && (f->ple_Flags & OF_ASYMMETRIC)) {
        // In an asymmetric crossfade this object is drawn on beneath its follower, at most to the
        // follower's drawn fade-out or the start of the object after that. Its fade-out keeps its
        // starting point and is cut at the new end.
        LONG end = std::min(o->ple_EndZeit, f->ple_DrawEnd - f->ple_DrawFadeOut);
        if (afterF) end = std::min(end, afterF->ple_StartZeit);
        o->ple_DrawEnd = end;
        o->ple_DrawFadeOut = std::max<LONG>(0, end - fadeOutStart);
      } else if (f->ple_Flags & OF_CROSSFADE) {
        // The fade-out covers exactly the follower's drawn fade-in, which is final by now. A
        // follower at 900 with fade-in 100 gives fade-out 100 and drawn end 1000.
        o->ple_DrawFadeOut = f->ple_DrawFadeIn;
        o->ple_DrawEnd = f->ple_StartZeit + f->ple_DrawFadeIn;
      } else {
        // The follower cuts this object off. With end 1000, fade-out 200 and the follower at 900,
        // the drawn end is 900 and 100 of the fade-out remain; a follower at 700 leaves none.
        o->ple_DrawEnd = f->ple_StartZeit;
        o->ple_DrawFadeOut = std::max<LONG>(0, f->ple_StartZeit - fadeOutStart);
      }
    }
    LONG fadeIn = std::min(o->ple_FadeInLength, o->ple_DrawEnd - o->ple_DrawFadeOut - o->ple_StartZeit);
    if (f && (f->ple_Flags & OF_ASYMMETRIC) && f->ple_StartZeit < o->ple_StartZeit + fadeIn)
      fadeIn = f->ple_StartZeit - o->ple_StartZeit;
    // A symmetric fade-in lasts no longer than the overlap with the object in front. That object's
    // stored end is used because its drawn end is computed later in this walk, from this very
    // fade-in.
    if ((o->ple_Flags & OF_CROSSFADE) && !(o->ple_Flags & OF_ASYMMETRIC)) {
      PlayListEntry* prev = PrevEntry(o);
      if (prev && prev->ple_EndZeit > o->ple_StartZeit) fadeIn = std::min(fadeIn, prev->ple_EndZeit - o->ple_StartZeit);
    }
    o->ple_DrawFadeIn = fadeIn;
    following = o;
  }
}

// Tells how much of the change would fit and writes nothing. A mode other than 1 gives 0.
LONG TryChangeFadeOut(PlayListEntry* o, LONG offset, int lengthMode, int neighbours) {
  if (!o || lengthMode != 1) return 0;
  return ClampFadeOutChange(o, offset, lengthMode, neighbours);
}

// ---- Moves and their limits ---------------------------------------------------------------------

void MoveObjectBy(PlayListEntry* o, LONG offset) {
  if (!o) return;
  // Slides the content beneath the object: the source positions and borders move together, while
  // start and end on the track stay.
  o->ple_SourceStart = Sat(static_cast<LONGLONG>(o->ple_SourceStart) + offset);
  o->ple_SourceEnd = Sat(static_cast<LONGLONG>(o->ple_SourceEnd) + offset);
  o->ple_LeftBorder = Sat(static_cast<LONGLONG>(o->ple_LeftBorder) + offset);
  o->ple_RightBorder = Sat(static_cast<LONGLONG>(o->ple_RightBorder) + offset);
  UpdateObjectPositions(o, 3, OP_SOURCE_SAMPLES);
}

LONG ClampObjectMove(const PlayListEntry* o, LONG offset, int withNeighbours) {
  if (!o) return 0;
  LONGLONG x = offset;
  const LONGLONG start = o->ple_StartZeit;
  if (start + x < 0) x = -start;
  if (start + x > kLatestStart) x = kLatestStart - start;
  // Applied last, so the neighbours win over the two range limits above.
  if (withNeighbours) x = NeighbourLimits(o, x);
  return Sat(x);
}

LONG ClampObjectContentMove(const PlayListEntry* o, LONG offset) {
  if (!o) return 0;
  LONGLONG x = std::max<LONGLONG>(offset, -static_cast<LONGLONG>(o->ple_SourceStart));
  // A looped object may run past the end of its source. Otherwise a source of 1000 with the object
  // ending at 900 turns offset 300 into 100.
  if (!Looped(o) && o->ple_SourceEnd + x > GetObjectSourceLength(o))
    x = static_cast<LONGLONG>(GetObjectSourceLength(o)) - o->ple_SourceEnd;
  return Sat(x);
}

LONG ClampObjectStartTrim(const PlayListEntry* o, LONG offset, int withNeighbours) {
  if (!o) return 0;
  LONGLONG x = std::max<LONGLONG>(offset, -static_cast<LONGLONG>(o->ple_StartZeit));
  x = std::max<LONGLONG>(x, -static_cast<LONGLONG>(o->ple_SourceStart));
  // What lies between the two fades: an object from 1000 to 2000 with fades of 100 and 200 can
  // lose 700 at its start.
  const LONGLONG room = static_cast<LONGLONG>(o->ple_EndZeit) - o->ple_FadeOutLength - o->ple_FadeInLength - o->ple_StartZeit;
  x = std::min(x, room);
  if (withNeighbours) x = NeighbourLimits(o, x);
  return Sat(x);
}

LONG ClampObjectEndTrim(const PlayListEntry* o, LONG offset, int stretch) {
  if (!o || (o->ple_Flags2 & OF2_RECORD_SLOT)) return 0;
  LONGLONG x = offset;
  const LONGLONG start = o->ple_StartZeit, end = o->ple_EndZeit;
  if (end - o->ple_FadeOutLength + x < start + o->ple_FadeInLength) x = start + o->ple_FadeInLength + o->ple_FadeOutLength - end;
  if (!stretch) {
    if (!Looped(o) && o->ple_SourceEnd + x > GetObjectSourceLength(o))
      x = static_cast<LONGLONG>(GetObjectSourceLength(o)) - o->ple_SourceEnd;
  } else if (!(o->ple_Flags2 & OF2_PLAIN_RESAMPLING)) {
    // Stretched between half and twice the source span.
    const LONGLONG length = end - start;
    // Measured in source samples, so the limits refer to the unstretched material and do not add
    // up over repeated stretches. With span 1000 and length 1000, an offset of 1500 becomes 1000
    // and -700 becomes -500; at length 2000 no growth is left.
    const LONGLONG span = static_cast<LONGLONG>(Scaled(o, o->ple_SourceEnd)) - Scaled(o, o->ple_SourceStart);
    if (length + x > 2 * span) x = 2 * span - length;
    if (length + x < span / 2) x = span / 2 - length;
  }
  return Sat(x);
}

// ---- Fades ----------------------------------------------------------------------------------------

LONG ClampFadeInChange(const PlayListEntry* o, LONG offset, int lengthMode, int neighbours) {
  if (!o) return 0;
  return LargestValid(offset, [&](LONG x) { return FadeInChangeValid(o, x, lengthMode, neighbours); });
}

LONG ClampFadeOutChange(const PlayListEntry* o, LONG offset, int lengthMode, int neighbours) {
  if (!o) return 0;
  return LargestValid(offset, [&](LONG x) { return FadeOutChangeValid(o, x, lengthMode, neighbours); });
}

// Applies the change unchecked; ClampFadeInChange finds an offset that fits. The shift points
// outward, which at this end means earlier, so it is subtracted.
int ChangeFadeIn(PlayListEntry* o, LONG offset, int lengthMode, int keepAnchor) {
  if (!o) return 0;
  const FadeChange c = ComputeFadeInChange(o, offset, lengthMode);
  const LONGLONG anchor = o->ple_LeftBorder;
  o->ple_FadeInLength = Sat(c.length);
  LONGLONG start = static_cast<LONGLONG>(o->ple_StartZeit) - c.shift;
  LONGLONG sourceStart = static_cast<LONGLONG>(o->ple_SourceStart) - c.shift;
  if (keepAnchor) {
    // Takes out what rounding adds. Fade 10 with share 0.3 grown by 1 gets 11 - 7 = 4 units before
    // the anchor from ComputeFade, while the share itself gives 3, so the start moves back in by
    // 1.
    const LONGLONG moved = anchor - (sourceStart + static_cast<LONGLONG>(static_cast<double>(c.length) * o->ple_FadeInShare));
    start += moved;
    sourceStart += moved;
  }
  o->ple_StartZeit = Sat(start);
  o->ple_SourceStart = Sat(sourceStart);
  UpdateObjectPositions(o, 1, OP_SOURCE_SAMPLES);
  return 1;
}

int ChangeFadeOut(PlayListEntry* o, LONG offset, int lengthMode, int keepAnchor) {
  if (!o) return 0;
  const FadeChange c = ComputeFadeOutChange(o, offset, lengthMode);
  const LONGLONG anchor = o->ple_RightBorder;
  o->ple_FadeOutLength = Sat(c.length);
  LONGLONG end = static_cast<LONGLONG>(o->ple_EndZeit) + c.shift;
  LONGLONG sourceEnd = static_cast<LONGLONG>(o->ple_SourceEnd) + c.shift;
  if (keepAnchor) {
    // Uses the rounding of RightAnchor, so the stored border still matches length and share
    // afterwards.
    const LONGLONG moved =
        anchor - static_cast<LONGLONG>(static_cast<double>(sourceEnd) - static_cast<double>(c.length) * o->ple_FadeOutShare);
    end += moved;
    sourceEnd += moved;
  }
  o->ple_EndZeit = Sat(end);
  o->ple_SourceEnd = Sat(sourceEnd);
  UpdateObjectPositions(o, 2, OP_SOURCE_SAMPLES);
  return 1;
}

LONG ClampFadeInEdgeMove(const PlayListEntry* o, LONG offset, int withNeighbours) {
  if (!o || o->ple_FadeInLength == 0) return 0;
  LONGLONG x = std::max<LONGLONG>(offset, -static_cast<LONGLONG>(o->ple_StartZeit));
  x = std::max<LONGLONG>(x, -static_cast<LONGLONG>(o->ple_SourceStart));
  x = std::min<LONGLONG>(x, static_cast<LONGLONG>(o->ple_EndZeit) - o->ple_FadeOutLength - o->ple_FadeInLength - o->ple_StartZeit);
  const LONGLONG anchor = o->ple_LeftBorder, sourceStart = o->ple_SourceStart;
  // The fade slides with its length fixed, so the anchor has to stay inside it. Source start 1000,
  // border 1050 and length 200 allow offsets from -150 to 50.
  x = std::min(x, anchor - sourceStart);
  x = std::max(x, anchor - sourceStart - o->ple_FadeInLength);
  if (withNeighbours) x = NeighbourLimits(o, x);
  return Sat(x);
}

LONG ClampFadeOutEdgeMove(const PlayListEntry* o, LONG offset) {
  if (!o || o->ple_FadeOutLength == 0) return 0;
  LONGLONG x = offset;
  const LONGLONG sourceEnd = o->ple_SourceEnd, anchor = o->ple_RightBorder;
  if (!Looped(o)) x = std::min<LONGLONG>(x, static_cast<LONGLONG>(GetObjectSourceLength(o)) - sourceEnd);
  x = std::max<LONGLONG>(x, static_cast<LONGLONG>(o->ple_StartZeit) + o->ple_FadeInLength + o->ple_FadeOutLength - o->ple_EndZeit);
  // The mirrored rule for the fade-out: source end 2000, border 1950 and length 200 allow offsets
  // from -50 to 150.
  x = std::max(x, anchor - sourceEnd);
  x = std::min(x, anchor - sourceEnd + o->ple_FadeOutLength);
  return Sat(x);
}

void MoveStartKeepingFadeInAnchor(PlayListEntry* o, LONG offset, double factor) {
  if (!o) return;
  // Read before the edge moves. The fade keeps its length and slides across this fixed point, so
  // the share is what has to change.
  const LONGLONG anchor = o->ple_LeftBorder;
  o->ple_StartZeit = Sat(static_cast<LONGLONG>(o->ple_StartZeit) + offset);
  o->ple_SourceStart = Sat(static_cast<LONGLONG>(o->ple_SourceStart) + offset);
  UpdateObjectPositions(o, 1, OP_SOURCE_SAMPLES);
  if (o->ple_FadeInLength > 0)
    o->ple_FadeInShare = ShareKeepingAnchor(factor, o->ple_SourceStart, o->ple_FadeInLength, anchor, 1);
  else if (factor >= 0.0)
    o->ple_FadeInShare = factor;
  // Rewrites the border from the chosen share. It stays put when a candidate share fitted, and
  // moves when the anchor lies outside the fade.
  UpdateObjectPositions(o, 16, OP_SOURCE_SAMPLES);
}

void MoveEndKeepingFadeOutAnchor(PlayListEntry* o, LONG offset, double factor) {
  if (!o) return;
  const LONGLONG anchor = o->ple_RightBorder;
  o->ple_EndZeit = Sat(static_cast<LONGLONG>(o->ple_EndZeit) + offset);
  o->ple_SourceEnd = Sat(static_cast<LONGLONG>(o->ple_SourceEnd) + offset);
  UpdateObjectPositions(o, 2, OP_SOURCE_SAMPLES);
  if (o->ple_FadeOutLength > 0)
    o->ple_FadeOutShare = ShareKeepingAnchor(factor, o->ple_SourceEnd, o->ple_FadeOutLength, anchor, -1);
  else if (factor >= 0.0)
    o->ple_FadeOutShare = factor;
  UpdateObjectPositions(o, 32, OP_SOURCE_SAMPLES);
}

// ---- End-edge stretch -------------------------------------------------------------------------

void ExtendObjectEnd(PlayListEntry* o, LONG offset, const EndStretch* stretch) {
  if (!o) return;
  if (!stretch) {
    ExtendObjectEnd(o, offset);
    return;
  }
  // The source span in source samples stays as it is: it is what the new
  // rate spreads over the new length.
  const double old = Rate(o);
  // Taken with the old rate, before any field changes. Once the new rate is stored, the same
  // positions in object units would mean other samples.
  const double loopStart = Trunc(old * o->ple_LoopStart), loopEnd = Trunc(old * o->ple_LoopEnd);
  const double sourceStart = Scaled(o, o->ple_SourceStart), sourceEnd = Scaled(o, o->ple_SourceEnd);
  o->ple_SourceEnd = Sat(static_cast<LONGLONG>(o->ple_SourceEnd) + offset);
  o->ple_EndZeit = Sat(static_cast<LONGLONG>(o->ple_EndZeit) + offset);
  o->ple_RightBorder = Sat(static_cast<LONGLONG>(o->ple_RightBorder) + offset);
  const double r = stretch->es_ObjectRate > 0.0 ? stretch->es_ObjectRate : old;
  const double pressRate = stretch->es_PressRate > 0.0 ? stretch->es_PressRate : 1.0;
  double rate = stretch->es_Stretch * r / pressRate;
  // Phrased to catch NaN too; an unusable rate leaves the old one in force.
  if (!(rate > 0.0) || !(rate < 1e9)) rate = old;
  o->ple_StretchFactor = static_cast<float>(stretch->es_Stretch);
  o->ple_RateFactor = static_cast<float>(rate);
  o->ple_LoopStart = Trunc(loopStart / rate);
  o->ple_LoopEnd = Trunc(loopEnd / rate);
  o->ple_SourceStart = Trunc(sourceStart / rate);
  o->ple_SourceEnd = Trunc(sourceEnd / rate);
  // Set from the truncated source positions, so the length on the track equals the length in the
  // source. Source 0 to 1000 at rate 1, stretched to rate 0.5, gives source end 2000, and an
  // object starting at 5000 ends at 7000.
  o->ple_EndZeit = Sat(static_cast<LONGLONG>(o->ple_StartZeit) + o->ple_SourceEnd - o->ple_SourceStart);
  UpdateObjectPositions(o, 48, OP_SOURCE_SAMPLES);
  // The first stretch of a plain object gives it its resampler; so does the
  // first of an object that only resamples its source's rate.
  const LONG mode = o->ple_PlayState.ops_ResampleMode;
  const bool sourceRateOnly = mode == RESAMPLE_FIXED_RATIO && !(o->ple_Flags2 & OF2_PLAIN_RESAMPLING) &&
                              !IsNeutralFactor(ObjectSourceRateFactor(o));
  // Comes last, when the new rate and stretch factor are already stored. A stretch of exactly 1.0
  // leaves the resample mode alone, as does an object that already has another mode.
  if (stretch->es_Stretch != 1.0 && ((r == 1.0 && mode == 0) || sourceRateOnly)) UpdateObjectResampleMode(o);
}
