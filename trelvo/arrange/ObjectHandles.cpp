/*
 * Works out, for one object in one display, the pixel rectangles of its handles and lock, keeps
 * them in a map keyed by the object, and draws them by inverting the screen. ComputeObjectHandles
 * fills the map; the drawing functions call it first and then read the block, while
 * GetObjectHandle only reads what the last computation left. DrawObjectSelection ties this
 * together: it compares each object's selected and locked bits with the bits that record what is
 * drawn, and acts only where they differ. Because inversion is a toggle, those drawn bits must
 * change together with the screen, or the next call would invert the wrong way round.
 */
#include "trelvo/arrange/ObjectHandles.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <unordered_map>
#include <vector>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RulerMarks.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/ViewMapping.h"

namespace {

using HandleBlock = std::array<RECT, HK_COUNT * 3>;
constexpr RECT kAbsent{-1, -1, -1, -1};
constexpr DWORD kLockButton = 0x20000;
constexpr DWORD kOffsetRatioHandles = 0x8000000;
constexpr LONG kLockIcon = 16;

// The handle blocks, one per object on first use; recomputed before every
// use, so a block left by an object that went away is harmless.
std::unordered_map<const PlayListEntry*, HandleBlock>& Blocks() {
  // The object pointer serves only as a key and is not dereferenced through the map. References to
  // a block stay valid when other objects are added, because an unordered_map does not move its
  // elements on a rehash.
  static std::unordered_map<const PlayListEntry*, HandleBlock> blocks;
  return blocks;
}

HandleBlock& BlockOf(const PlayListEntry* o) {
  auto [it, fresh] = Blocks().try_emplace(o);
  // A new array is all zeros, which IsHandlePresent would take for a real rectangle at the origin,
  // so a fresh block is filled with the absent value before anyone reads it.
  if (fresh) it->second.fill(kAbsent);
  return it->second;
}

// The frames of the object's source channel.
LONGLONG SourceFrames(const PlayListEntry* o) {
  // The length of a stereo source counts the samples of both channels: si_Length 88200 with two
  // channels gives 44100 frames. An object without a source gives 0.
  return o->ple_SI ? o->ple_SI->si_Length / (o->ple_SI->si_Channels == 2 ? 2 : 1) : 0;
}

// The two ends of a section are put in order here, so that the clamping and range tests below can
// rely on start <= end.
LONG SectionStart(const DisplayInfo* di) { return std::min(di->di_FirstSample, di->di_LastSample); }
LONG SectionEnd(const DisplayInfo* di) { return std::max(di->di_FirstSample, di->di_LastSample); }

void InvertInclusive(const ProjektInfo* p, HDC dc, const RECT& r) {
  if (IsHandlePresent(r)) OrientedInvertRect(p, dc, r);
}

// The handle and its hollow: the inner rectangle inverted back.
void InvertHandle(const ProjektInfo* p, HDC dc, const RECT& r, bool hollow) {
  if (!IsHandlePresent(r)) return;
  OrientedInvertRect(p, dc, r);
  // Inverting the inner part a second time restores it and leaves a frame one pixel wide. A
  // rectangle from 10 to 15 gets the inner part 11 to 14; at a width or height of 2 or less no
  // inner part is left, so the handle stays filled.
  if (hollow && r.right - r.left > 2 && r.bottom - r.top > 2)
    OrientedInvertRect(p, dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
}

// A vertical line of `on` pixels drawn and `off` left out, from y1 to y2.
void BrokenVLine(const ProjektInfo* p, HDC dc, LONG x, LONG y1, LONG y2, LONG on, LONG off) {
  // The last dash is cut at y2: with 4 on and 4 off, a line from 0 to 10 is drawn as 0 to 4 and 8
  // to 10. The sum of on and off must be positive, or the loop would not end.
  for (LONG y = y1; y < y2; y += on + off) {
    OrientedMoveTo(p, dc, x, y);
    OrientedLineTo(p, dc, x, std::min(y + on, y2));
  }
}

// The outline from its corner samples: the fade-in ends at a, the
// fade-out starts at c, the object runs from start to end.
void Outline(ProjektInfo* p, SampleInfo* track, const DisplayInfo* di, const PlayListEntry* o, HDC dc, LONG start,
             LONG a, LONG c, LONG end) {
  const LONG top = GetObjectTopY(p, track, di, o);
  const LONG bottom = ValueToPixel(di, -32768.0f) + 1;
  const LONG s0 = SectionStart(di), s1 = SectionEnd(di);
  // A corner outside the section is cut at its edge, its y taken on the slope.
  // The slope from (x0, y0) to (x1, y1) at its end `atEnd` (else its start).
  auto at = [&](LONG x0, LONG y0, LONG x1, LONG y1, bool atEnd) {
    const LONG sample = atEnd ? x1 : x0;
    const LONG clamped = std::clamp(sample, s0, s1);
    // A corner inside the section keeps its own y. The test for x1 == x0 covers a fade of length
    // 0, which would otherwise divide by zero. Example: a fade-in from sample 0 to 100 in a
    // section starting at 50 gives t = 0.5, so the left corner is drawn halfway up the slope.
    if (clamped == sample || x1 == x0) return POINT{SampleToPixel(di, clamped), atEnd ? y1 : y0};
    const double t = static_cast<double>(clamped - x0) / (static_cast<double>(x1) - x0);
    return POINT{SampleToPixel(di, clamped), static_cast<LONG>(y0 + t * (y1 - y0))};
  };
  const POINT left = at(start, bottom, a, top, false), fadeIn = at(start, bottom, a, top, true);
  const POINT fadeOut = at(c, top, end, bottom, false), right = at(c, top, end, bottom, true);
  OrientedMoveTo(p, dc, SampleToPixel(di, std::clamp(start, s0, s1)), bottom);
  OrientedLineTo(p, dc, SampleToPixel(di, std::clamp(end, s0, s1)), bottom);
  OrientedLineTo(p, dc, right.x, right.y);
  OrientedLineTo(p, dc, fadeOut.x, fadeOut.y);
  OrientedLineTo(p, dc, fadeIn.x, fadeIn.y);
  OrientedLineTo(p, dc, left.x, left.y);
}

}  // namespace

bool IsHandlePresent(const RECT& r) { return !(r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1); }

RECT GetObjectHandle(const PlayListEntry* o, LONG d, int kind) {
  if (!o || d < 0 || d > 2 || kind < 0 || kind >= HK_COUNT) return kAbsent;
  // Uses find instead of BlockOf, so that a mere query adds no entry for the object. The block
  // holds eight rectangles per display in a row: display 1 with HK_START (5) is element 13.
  auto it = Blocks().find(o);
  return it == Blocks().end() ? kAbsent : it->second[d * HK_COUNT + kind];
}

LONG HandleSize(const ProjektInfo* p) { return g_ObjectSizeSets[ProjectDrawMode(p)][0]; }
LONG HandleMaxHeight(const ProjektInfo* p) { return g_ObjectSizeSets[ProjectDrawMode(p)][1]; }

LONG GetObjectTopY(const ProjektInfo* p, const SampleInfo*, const DisplayInfo* di, const PlayListEntry*) {
  if (!di) return 0;
  // A VIP standing for a wave project uses the full value range up to 32767. Otherwise the top
  // line lies at 16383, half of the positive range, which leaves room above the object in its
  // lane.
  const bool single = p && p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE);
  return ValueToPixel(di, single ? 32767.0f : 16383.0f);
}

void ComputeObjectHandles(ProjektInfo* p, SampleInfo* track, PlayListEntry* o, const DisplayInfo* di, LONG d) {
  if (!p || !track || !o || !di || d < 0 || d > 2) return;
  HandleBlock& block = BlockOf(o);
  RECT* h = &block[d * HK_COUNT];
  // All eight rectangles of this display are cleared before the visibility test. Every return and
  // every failed condition below then means "absent" instead of leaving a handle from an earlier
  // position.
  for (int k = 0; k < HK_COUNT; ++k) h[k] = kAbsent;
  if (!IsTrackInDisplay(p, track, d) || o->ple_DrawEnd == o->ple_StartZeit) return;
  const LONG s = HandleSize(p), m = HandleMaxHeight(p);
  const LONG hh = std::min(m, di->di_Height);
  const LONG L = di->di_Left, R = L + di->di_Width, B = di->di_Top + di->di_Height;
  const LONG secStart = SectionStart(di), secEnd = SectionEnd(di);
  const LONG b = SampleToPixel(di, o->ple_StartZeit), e = SampleToPixel(di, o->ple_DrawEnd);
  LONG F = o->ple_DrawEnd - o->ple_DrawFadeOut;
  const PlayListEntry* next = NextEntry(o);
  // The fade-out start is pulled back to the start of the next object unless that one is flagged
  // asymmetric. Example: an object ending at 1000 with a fade-out of 200 has F = 800; a next
  // object at 600 makes it 600, which no longer equals the end minus the fade length, so the
  // fade-out handle is left out below.
  if (next && !(next->ple_Flags & OF_ASYMMETRIC)) F = std::min(F, next->ple_StartZeit);
  // The top band for the fade handles.
  const LONG yt = GetObjectTopY(p, track, di, o);
  LONG bandTop, bandBottom;
  // The band hangs one pixel below the object's top line. In a lane too low for that it sits on
  // the lane's bottom edge, but does not start above the lane's top.
  if (yt + hh < B) bandTop = yt + 1, bandBottom = yt + hh + 1;
  else bandTop = std::max(di->di_Top, B - hh), bandBottom = B;
  // Widened to 64 bits before the addition, so that a late start plus a long fade cannot overflow.
  const LONGLONG fadeInEnd = static_cast<LONGLONG>(o->ple_StartZeit) + o->ple_DrawFadeIn;
  const bool fadeInOk = static_cast<LONGLONG>(o->ple_StartZeit) + o->ple_FadeInLength >= secStart;
  const LONG xi = SampleToPixel(di, fadeInEnd);
  if (xi + s + 1 < R && fadeInOk) h[HK_FADE_IN] = RECT{xi + 1, bandTop, xi + s + 1, bandBottom};
  const LONG xF = SampleToPixel(di, F);
  const bool fadeOutOk = xF - s > L && F <= secEnd && F == o->ple_EndZeit - o->ple_FadeOutLength;
  if (fadeOutOk) {
    RECT fo{xF - s, bandTop, xF, bandBottom};
    RECT& fi = h[HK_FADE_IN];
    if (IsHandlePresent(fi) && fo.left < fi.right) {
      // Overlapping fade handles: the fade-out one right after the fade-in
      // one, or the fade-in one moved left so that both fit before the end.
      fo = RECT{fi.right, bandTop, fi.right + s, bandBottom};
      if (fo.right > e) {
        // Example with s = 5: the object covers pixels 100 to 112 and the fade-in handle 104 to
        // 109. The fade-out handle would be 109 to 114, two too far, so the fade-in handle moves
        // to 102 to 107 and the other takes 107 to 112. If the shift would push the fade-in handle
        // before the object's start, both stay and the fade-out handle reaches past the end.
        const LONG shift = fo.right - e;
        if (fi.left - shift >= b) {
          fi.left -= shift;
          fi.right -= shift;
          fo = RECT{fi.right, bandTop, fi.right + s, bandBottom};
        }
      }
    }
    h[HK_FADE_OUT] = fo;
  }
  // The volume handle in the middle of the part between the fades (in the
  // pitch and stretch mouse mode it stands at the height of the pitch).
  {
    const LONG Fs = std::max<LONG>(secStart, o->ple_StartZeit + o->ple_FadeInLength);
    // Half the distance is added to the start, in 64 bits, instead of halving a sum of two
    // positions. Only the part inside the section counts, so the handle stays in view while a long
    // object is scrolled.
    const LONGLONG mid = Fs + (static_cast<LONGLONG>(std::min(F, secEnd)) - Fs) / 2;
    const LONG xm = SampleToPixel(di, mid);
    const bool pitchMode = (GetMouseMode(p) & 0x2000) != 0;
    const bool resample = (o->ple_Flags2 & OF2_PLAIN_RESAMPLING) != 0;
    // In the pitch mouse mode an object with plain resampling gets no volume handle at all.
    if (xm + s + 1 < R && !(pitchMode && resample)) {
      const LONG w = pitchMode ? s + 1 : s;
      RECT v{xm - w / 2 + 1, bandTop, xm + w / 2 + 2, bandBottom};
      if (pitchMode) {
        const LONG half = (bandBottom - bandTop) / 2;
        const LONG T = di->di_Top, H = di->di_Height;
        // Pitch -6 to +6 maps to the lane from bottom to top. With T = 0, H = 100 and a band 7
        // high, pitch 0 gives 50 - 3 + 1 = 48 as the handle's top, so its middle lies near the
        // lane's middle.
        LONG top = T + static_cast<LONG>((1.0 - (o->ple_Pitch + 6.0) / 12.0) * H) - half + 1;
        // Holds pitches beyond the six steps at the lane's edge. The inner max keeps the upper
        // bound from falling below T in a very low lane, since std::clamp requires ordered bounds.
        top = std::clamp(top, T, std::max(T, T + H - half));
        v.bottom = top + (bandBottom - bandTop);
        v.top = top;
      }
      h[HK_VOLUME] = v;
    }
  }
  // The fade edge handles in the middle band, with "Handle for OffsetRatio"
  // or on a track in the ratio-handles mode.
  if ((DrawModeFlags(p) & kOffsetRatioHandles) || (track->si_TrackFlags & TF_RATIO_HANDLES)) {
    const LONG y0 = ValueToPixel(di, 0.0f);
    const LONG yb = y0 + hh + 1 < B ? y0 + hh + 1 : B;
    if (b + s + 1 < R && o->ple_StartZeit >= secStart) h[HK_FADE_IN_EDGE] = RECT{b + 1, y0 + 1, b + s + 1, yb};
    if (e - s > L && o->ple_DrawEnd <= secEnd && o->ple_DrawEnd == o->ple_EndZeit)
      h[HK_FADE_OUT_EDGE] = RECT{e - s, y0 + 1, e, yb};
  }
  // Start and end handles at the bottom of the lane.
  if (b + s + 1 < R && o->ple_StartZeit >= secStart) h[HK_START] = RECT{b + 1, B - hh + 2, b + s + 1, B};
  // The end handle needs the drawn end to be the real end, so an object whose drawing stops
  // elsewhere offers none.
  if (e - s > L && o->ple_DrawEnd <= secEnd && o->ple_DrawEnd == o->ple_EndZeit) h[HK_END] = RECT{e - s, B - hh + 2, e, B};
  // The lock button (or the locked icon) where it fits.
  if ((DrawModeFlags(p) & kLockButton) || (o->ple_Flags & OF_LOCKED)) {
    const LONG x1 = b;
    const LONG x2 = SampleToPixel(di, next ? std::min(o->ple_EndZeit, next->ple_StartZeit) : o->ple_EndZeit);
    // The visible part, up to the next object's start, must be wider than 34 pixels and at least
    // 28 high. For pixels 100 to 160 the centre is 130: a locked object gets 122 to 138, an
    // unlocked one the smaller 125 to 135.
    if (kLockIcon + 18 < x2 - x1 && kLockIcon + 12 <= B - yt) {
      const LONG cx = (x1 + x2) / 2;
      if (o->ple_Flags & OF_LOCKED)
        h[HK_LOCK] = RECT{cx - kLockIcon / 2, B - kLockIcon, cx + kLockIcon / 2, B};
      else
        h[HK_LOCK] = RECT{cx - kLockIcon / 2 + 3, B - kLockIcon + 4, cx + kLockIcon / 2 - 3, B - 4};
    }
  }
}

void ComputeAllObjectHandles(ProjektInfo* p) {
  if (!p) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d) {
        const DisplayInfo* di = &t->si_Displays[d];
        if (o->ple_StartZeit < SectionEnd(di) && o->ple_EndZeit >= SectionStart(di))
          ComputeObjectHandles(p, t, o, di, d);
      }
}

void DrawObjectHandles(ProjektInfo* p, SampleInfo* track, PlayListEntry* o, const DisplayInfo* di, HDC dc) {
  if (!p || !track || !o || !di || !dc) return;
  const LONG d = std::clamp<LONG>(di->di_DisplayIndex, 0, 2);
  if (!IsTrackInDisplay(p, track, d) || (p->pi_Status & PS_STANDS_FOR_WAVE)) return;
  ComputeObjectHandles(p, track, o, di, d);
  if (o->ple_DrawEnd == o->ple_StartZeit) return;
  // In the ratio-handles mode the object's frame draws the guide marks.
  if (!(track->si_TrackFlags & TF_RATIO_HANDLES)) DrawObjectGuideMarks(p, track, o, di, dc);
  const RECT* h = &BlockOf(o)[d * HK_COUNT];
  InvertHandle(p, dc, h[HK_FADE_IN_EDGE], o->ple_SourceStart == 0);
  InvertHandle(p, dc, h[HK_FADE_OUT_EDGE], o->ple_SI && static_cast<LONGLONG>(o->ple_SourceEnd) >= SourceFrames(o));
  InvertHandle(p, dc, h[HK_FADE_IN], o->ple_FadeInLength == 0);
  InvertHandle(p, dc, h[HK_FADE_OUT], o->ple_FadeOutLength == 0);
  InvertHandle(p, dc, h[HK_START], o->ple_SourceStart == 0);
  // A looped object's end handle stays filled wherever its source end lies, and so does that of an
  // object without a source.
  InvertHandle(p, dc, h[HK_END], !(o->ple_Flags & OF_LOOP) && o->ple_SI &&
                                     static_cast<LONGLONG>(o->ple_SourceEnd) >= o->ple_SI->si_Length);
  InvertHandle(p, dc, h[HK_VOLUME], o->ple_Volume == 65535);
}

void DrawObjectGuideMarks(ProjektInfo* p, SampleInfo* track, PlayListEntry* o, const DisplayInfo* di, HDC dc) {
  if (!p || !track || !o || !di || !dc) return;
  const LONG top = GetObjectTopY(p, track, di, o), bottom = di->di_Top + di->di_Height;
  const LONG inAnchor = GetObjectPosition(o, OP_LEFT_BORDER, OP_ARRANGEMENT);
  const LONG outAnchor = GetObjectPosition(o, OP_RIGHT_BORDER, OP_ARRANGEMENT);
  // The offset point divides the drawn fade by its share: start 1000, drawn fade-in 400 and share
  // 0.5 give 1200, so an anchor from 1181 to 1219 gets its line. The fade-out counts back from the
  // drawn end in the same way.
  const double inPoint = o->ple_StartZeit + o->ple_DrawFadeIn * o->ple_FadeInShare;
  const double outPoint = o->ple_DrawEnd - o->ple_DrawFadeOut * o->ple_FadeOutShare;
  const int old = SetROP2(dc, R2_NOT);
  if (inAnchor != o->ple_StartZeit && std::fabs(inAnchor - inPoint) < 20.0)
    BrokenVLine(p, dc, SampleToPixel(di, inAnchor), top, bottom, 1, 1);
  if (outAnchor != o->ple_EndZeit && std::fabs(outAnchor - outPoint) < 20.0)
    BrokenVLine(p, dc, SampleToPixel(di, outAnchor), top, bottom, 4, 4);
  SetROP2(dc, old);
}

void DrawObjectShapeOutline(ProjektInfo* p, SampleInfo* track, const DisplayInfo* di, PlayListEntry* o, HDC dc) {
  if (!p || !track || !di || !o || !dc) return;
  // With R2_NOT a second call with unchanged positions removes the outline, so the object must not
  // be altered between the two. The old mode is put back because the device context belongs to the
  // caller.
  const int old = SetROP2(dc, R2_NOT);
  Outline(p, track, di, o, dc, o->ple_StartZeit, o->ple_StartZeit + o->ple_FadeInLength,
          o->ple_EndZeit - o->ple_FadeOutLength, o->ple_EndZeit);
  SetROP2(dc, old);
}

void DrawObjectDragOutline(ProjektInfo* p, SampleInfo* track, const DisplayInfo* di, PlayListEntry* o, HDC dc,
                           int rop) {
  if (!p || !track || !di || !o || !dc) return;
  const int old = SetROP2(dc, rop);
  Outline(p, track, di, o, dc, o->ple_StartZeit, o->ple_StartZeit + o->ple_DrawFadeIn,
          o->ple_DrawEnd - o->ple_DrawFadeOut, o->ple_DrawEnd);
  SetROP2(dc, old);
}

void DrawObjectLockMark(ProjektInfo* p, SampleInfo* track, PlayListEntry* o, const DisplayInfo* di, HDC dc) {
  if (!p || !track || !o || !di || !dc) return;
  const LONG d = std::clamp<LONG>(di->di_DisplayIndex, 0, 2);
  ComputeObjectHandles(p, track, o, di, d);
  const RECT lock = BlockOf(o)[d * HK_COUNT + HK_LOCK];
  // The lock rectangle is also present for a locked object while the button option is off, hence
  // the separate test of the option; such an object gets the diagonal line.
  if ((DrawModeFlags(p) & kLockButton) && IsHandlePresent(lock)) {
    // The lock icon: a shackle over a body, inverted so that it toggles.
    InvertInclusive(p, dc, RECT{lock.left + 3, lock.top + 8, lock.right - 3, lock.bottom - 1});
    // The two legs, the bar and the body only touch and do not overlap, since pixels covered twice
    // would be inverted back and leave gaps in the icon.
    InvertInclusive(p, dc, RECT{lock.left + 5, lock.top + 2, lock.left + 7, lock.top + 8});
    InvertInclusive(p, dc, RECT{lock.right - 7, lock.top + 2, lock.right - 5, lock.top + 8});
    InvertInclusive(p, dc, RECT{lock.left + 7, lock.top + 2, lock.right - 7, lock.top + 4});
    return;
  }
  // A diagonal line from the top left to the bottom right of the object.
  const LONG x1 = SampleToPixel(di, o->ple_StartZeit);
  const PlayListEntry* next = NextEntry(o);
  const LONG x2 = SampleToPixel(di, next ? std::min(o->ple_EndZeit, next->ple_StartZeit) : o->ple_EndZeit);
  const int old = SetROP2(dc, R2_NOT);
  OrientedMoveTo(p, dc, x1, di->di_Top);
  OrientedLineTo(p, dc, x2, di->di_Top + di->di_Height);
  SetROP2(dc, old);
}

int DrawObjectSelection(ProjektInfo* p, HDC dc) {
  if (!p) return 0;
  ComputeAllObjectHandles(p);
  // A window device context is obtained only when the caller passed none.
  ProjectWindowDC own(dc ? nullptr : p);
  if (!dc) dc = own.dc();
  const bool background = (DrawModeFlags(p) & DMF_BACKGROUND) != 0;
  std::vector<SampleInfo*> repaint;
  int changed = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
    bool trackChanged = false;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      const bool sel = ((o->ple_Flags & OF_SELECTED) != 0) != ((o->ple_Flags & OF_SELECTION_DRAWN) != 0);
      const bool lock = ((o->ple_Flags & OF_LOCKED) != 0) != ((o->ple_Flags & OF_LOCK_DRAWN) != 0);
      if (!sel && !lock) continue;
      ++changed;
      trackChanged = true;
      // The two bits are known to differ here, so flipping the drawn one makes them equal. This
      // happens even when nothing is inverted, because in background mode the repaint below takes
      // over.
      if (sel) o->ple_Flags ^= OF_SELECTION_DRAWN;
      if (lock) o->ple_Flags ^= OF_LOCK_DRAWN;
      if (background || !dc) continue;
      for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d) {
        if (!IsTrackInDisplay(p, t, d)) continue;
        if (sel) DrawObjectHandles(p, t, o, &t->si_Displays[d], dc);
        if (lock) DrawObjectLockMark(p, t, o, &t->si_Displays[d], dc);
      }
    }
    if (trackChanged && background) repaint.push_back(t);
  }
  // Each changed track is repainted once, after all its bits are settled: three changed objects in
  // one track cost one repaint but count as 3 in the result.
  for (SampleInfo* t : repaint) RedrawObject(p, t, dc);
  return changed;
}
