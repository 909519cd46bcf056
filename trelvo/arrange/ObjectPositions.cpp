#include "trelvo/arrange/ObjectPositions.h"

#include <algorithm>
#include <cstdlib>

#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr LONG kMaxFadeLength = 16777216;

LONG Trunc(double v) {
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<LONG>(v);
}

LONG Scaled(const PlayListEntry* o, LONG v) { return Trunc(static_cast<double>(o->ple_RateFactor) * v); }

LONG LeftAnchor(const PlayListEntry* o) {
  return o->ple_SourceStart + Trunc(o->ple_FadeInLength * o->ple_FadeInShare);
}
LONG RightAnchor(const PlayListEntry* o) {
  return o->ple_SourceEnd - Trunc(o->ple_FadeOutLength * o->ple_FadeOutShare);
}

// A fade-out change in length mode: the new length and how far the end moves.
struct FadeOutChange {
  LONGLONG length;
  LONGLONG shift;
};

FadeOutChange ComputeFadeOutChange(const PlayListEntry* o, LONG offset) {
  const LONGLONG b = o->ple_FadeOutLength;
  const double f = o->ple_FadeOutShare;
  FadeOutChange c{b - offset, 0};
  if (c.length == 0) {
    // The end moves onto the anchor.
    c.shift = static_cast<LONGLONG>(o->ple_RightBorder) - o->ple_SourceEnd;
  } else {
    LONGLONG inside = static_cast<LONGLONG>((1.0 - f) * static_cast<double>(c.length));
    LONGLONG outside = c.length - inside;
    c.shift = outside - static_cast<LONGLONG>(static_cast<double>(b) * f);
  }
  return c;
}

bool FadeOutChangeValid(const PlayListEntry* o, LONG offset, int neighbours) {
  FadeOutChange c = ComputeFadeOutChange(o, offset);
  if (c.length < 0 || c.length > kMaxFadeLength) return false;
  const LONGLONG end = static_cast<LONGLONG>(o->ple_EndZeit) + c.shift;
  const LONGLONG fadeOutStart = end - c.length;
  if (fadeOutStart < static_cast<LONGLONG>(o->ple_StartZeit) + o->ple_FadeInLength) return false;
  if (c.shift > 0) {
    const auto* next = static_cast<const PlayListEntry*>(GetNextListEntry(const_cast<PlayListEntry*>(o)));
    if (next) {
      if (end > static_cast<LONGLONG>(next->ple_EndZeit) - next->ple_FadeOutLength) return false;
      const auto* after = static_cast<const PlayListEntry*>(GetNextListEntry(const_cast<PlayListEntry*>(next)));
      if (after && end > after->ple_StartZeit) return false;
    }
    if (!(o->ple_Flags & OF_LOOP) &&
        static_cast<LONGLONG>(o->ple_SourceEnd) + c.shift > GetObjectSourceLength(o))
      return false;
  }
  if (neighbours) {
    const auto* prev = static_cast<const PlayListEntry*>(GetPrevListEntry(const_cast<PlayListEntry*>(o)));
    if (prev && fadeOutStart < std::min(prev->ple_EndZeit, prev->ple_DrawEnd)) return false;
  }
  return true;
}

}  // namespace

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
      return arr ? anchor + start - ss : samples ? Scaled(o, anchor) : anchor;
    }
    case OP_FADE_IN_END: {
      LONG len = alt ? o->ple_DrawFadeIn : o->ple_FadeInLength;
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
  if ((reference & OP_ARRANGEMENT) && (flags & 0x8002) == 0x8002) last = o->ple_DrawEnd = o->ple_EndZeit;
  return last;
}

void MoveObjectOnTrack(PlayListEntry* o, LONG offset) {
  if (!o) return;
  o->ple_StartZeit += offset;
  o->ple_EndZeit += offset;
}

LONG ShiftObjectPosition(PlayListEntry* o, LONG offset) {
  if (!o) return 0;
  if (static_cast<LONGLONG>(o->ple_SourceStart) + offset < 0) offset = -o->ple_SourceStart;
  o->ple_SourceStart += offset;
  o->ple_StartZeit += offset;
  o->ple_LeftBorder += offset;
  UpdateObjectPositions(o, 1, OP_SOURCE_SAMPLES);
  return offset;
}

void ExtendObjectEnd(PlayListEntry* o, LONG offset) {
  if (!o) return;
  o->ple_SourceEnd += offset;
  o->ple_EndZeit += offset;
  o->ple_RightBorder += offset;
  UpdateObjectPositions(o, 2, OP_SOURCE_SAMPLES);
}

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
    if (f && f->ple_StartZeit < o->ple_EndZeit) {
      if ((f->ple_Flags & OF_CROSSFADE) && (f->ple_Flags & OF_ASYMMETRIC)) {
        LONG end = std::min(o->ple_EndZeit, f->ple_DrawEnd - f->ple_DrawFadeOut);
        if (afterF) end = std::min(end, afterF->ple_StartZeit);
        o->ple_DrawEnd = end;
        o->ple_DrawFadeOut = std::max<LONG>(0, end - fadeOutStart);
      } else if (f->ple_Flags & OF_CROSSFADE) {
        o->ple_DrawFadeOut = f->ple_DrawFadeIn;
        o->ple_DrawEnd = f->ple_StartZeit + f->ple_DrawFadeIn;
      } else {
        o->ple_DrawEnd = f->ple_StartZeit;
        o->ple_DrawFadeOut = std::max<LONG>(0, f->ple_StartZeit - fadeOutStart);
      }
    }
    LONG fadeIn = std::min(o->ple_FadeInLength, o->ple_DrawEnd - o->ple_DrawFadeOut - o->ple_StartZeit);
    if (f && (f->ple_Flags & OF_ASYMMETRIC) && f->ple_StartZeit < o->ple_StartZeit + fadeIn)
      fadeIn = f->ple_StartZeit - o->ple_StartZeit;
    if ((o->ple_Flags & OF_CROSSFADE) && !(o->ple_Flags & OF_ASYMMETRIC)) {
      PlayListEntry* prev = PrevEntry(o);
      if (prev && prev->ple_EndZeit > o->ple_StartZeit) fadeIn = std::min(fadeIn, prev->ple_EndZeit - o->ple_StartZeit);
    }
    o->ple_DrawFadeIn = fadeIn;
    following = o;
  }
}

LONG TryChangeFadeOut(PlayListEntry* o, LONG offset, int lengthMode, int neighbours) {
  if (!o || lengthMode != 1 || offset == 0) return 0;
  if (FadeOutChangeValid(o, offset, neighbours)) return offset;
  // The largest part of the offset, with its sign, that is still valid.
  LONGLONG good = 0, bad = std::llabs(static_cast<LONGLONG>(offset));
  const LONG sign = offset < 0 ? -1 : 1;
  while (bad - good > 1) {
    LONGLONG mid = good + (bad - good) / 2;
    if (FadeOutChangeValid(o, static_cast<LONG>(sign * mid), neighbours))
      good = mid;
    else
      bad = mid;
  }
  return static_cast<LONG>(sign * good);
}

int ChangeFadeOut(PlayListEntry* o, LONG offset, int lengthMode, int) {
  if (!o || lengthMode != 1) return 0;
  FadeOutChange c = ComputeFadeOutChange(o, offset);
  o->ple_FadeOutLength = static_cast<LONG>(c.length);
  o->ple_EndZeit += static_cast<LONG>(c.shift);
  o->ple_SourceEnd += static_cast<LONG>(c.shift);
  UpdateObjectPositions(o, 2, OP_SOURCE_SAMPLES);
  return 1;
}
