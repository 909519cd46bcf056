/*
 * Draws position marks in two ways: inverted rectangles over the lanes, and coloured flags, labels
 * and triangles in the time rulers. The lane marks all end in InvertArea, so the same call made
 * twice with unchanged geometry takes the mark away again. Positions become pixels through
 * SampleToPixel and the given DisplayInfo, so the section must not change between drawing a lane
 * mark and removing it. In the ruler, DrawRulerMarkers works out the room for a marker, draws its
 * flag or skin bitmap and leaves the text to DrawMarkerLabel.
 */
#include "trelvo/arrange/RulerMarks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Text.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/ArrangementSkinDrawing.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

void InvertArea(const ProjektInfo* project, LONG x1, LONG y1, LONG x2, LONG y2, HDC dc) {
  if (!dc || x2 < x1 || y2 < y1) return;
  // The corners are inclusive while a RECT excludes its right and bottom edge, hence the + 1. With
  // x1 == x2 == 5 the rectangle runs 5..6, a line one pixel wide.
  OrientedInvertRect(project, dc, RECT{x1, y1, x2 + 1, y2 + 1});
}

std::vector<RECT> RangeChangeStrips(const RECT& o, const RECT& n) {
  std::vector<RECT> strips;
  // Only the left and right edges can differ here. Going from 10..20 to 40..50 gives the strips
  // 21..50 and 10..39: the pixels 21..39 are inverted twice and stay as they were, 10..20 loses
  // its mark and 40..50 gains one. Equal rectangles give no strips, so nothing flickers.
  if (o.bottom == n.bottom && o.top == n.top) {
    if (o.right != n.right)
      strips.push_back(RECT{std::min(o.right, n.right) + 1, o.top, std::max(o.right, n.right), o.bottom});
    if (o.left != n.left)
      strips.push_back(RECT{std::min(o.left, n.left), o.top, std::max(o.left, n.left) - 1, o.bottom});
    return strips;
  }
  // Top and bottom cannot both be equal any more, so at least one of them moved.
  if (o.left == n.left && o.right == n.right) {
    if (o.bottom == n.bottom)
      strips.push_back(RECT{o.left, std::min(o.top, n.top), o.right, std::max(o.top, n.top) - 1});
    else if (o.top == n.top)
      strips.push_back(RECT{o.left, std::min(o.bottom, n.bottom) + 1, o.right, std::max(o.bottom, n.bottom)});
    else {
      // Both horizontal edges moved: the old rectangle is inverted away and the new one inverted
      // in. Pixels that lie in both are toggled twice and so stay marked.
      strips.push_back(o);
      strips.push_back(n);
    }
    return strips;
  }
  strips.push_back(o);
  strips.push_back(n);
  return strips;
}

void InvertRangeChange(const ProjektInfo* project, HDC dc, const RECT& before, const RECT& after) {
  for (const RECT& r : RangeChangeStrips(before, after)) InvertArea(project, r.left, r.top, r.right, r.bottom, dc);
}

bool TrackInRange(const ProjektInfo* project, LONG track, const RangeInfo& r) {
  // Wave projects have no track selection to test, so the range counts for whatever track is asked
  // about.
  if (!project || project->pi_Type == PROJECT_WAVE || (project->pi_Status & PS_STANDS_FOR_WAVE)) return true;
  if (r.ri_StartChannel < 0 || r.ri_EndChannel < 0) return true;
  // The range may have been dragged upwards, so start and end are put in order first: 5..2 covers
  // tracks 2 to 5.
  return track >= std::min(r.ri_StartChannel, r.ri_EndChannel) && track <= std::max(r.ri_StartChannel, r.ri_EndChannel);
}

bool RangeRectInLane(const ProjektInfo*, const DisplayInfo* di, const RangeInfo& r, RECT* out) {
  // A negative ri_Left means that there is no range. On every false return *out is left unset, so
  // callers must test the result before using it.
  if (!di || r.ri_Left < 0 || di->di_Width < 3 || di->di_Height < 3) return false;
  const LONG a = std::min(r.ri_Left, r.ri_Right), b = std::max(r.ri_Left, r.ri_Right);
  const LONG s = std::min(di->di_FirstSample, di->di_LastSample), e = std::max(di->di_FirstSample, di->di_LastSample);
  // Touching is enough: a range that ends exactly on the section's first sample still shows.
  if (b < s || a > e) return false;
  *out = RECT{SampleToPixel(di, a), di->di_Top, SampleToPixel(di, b), di->di_Top + di->di_Height - 1};
  return true;
}

void DrawRangeMark(const ProjektInfo* project, LONG track, const DisplayInfo* di, const RangeInfo& range, HDC dc) {
  RECT r;
  if (!project || !dc || !RangeRectInLane(project, di, range, &r)) return;
  const LONG s = std::min(di->di_FirstSample, di->di_LastSample), e = std::max(di->di_FirstSample, di->di_LastSample);
  // A cursor is drawn as a single column whatever the track, since the track test comes after this
  // branch.
  if (range.ri_Left == range.ri_Right) {
    InvertArea(project, r.left, r.top, r.left, r.bottom, dc);
    return;
  }
  if (TrackInRange(project, track, range)) {
    InvertArea(project, r.left, r.top, r.right, r.bottom, dc);
    return;
  }
  // Outside the range's tracks: its borders only.
  const LONG a = std::min(range.ri_Left, range.ri_Right), b = std::max(range.ri_Left, range.ri_Right);
  // A border outside the section gets no line. With the section 200..1000 and the range 100..900,
  // only the right border is drawn.
  if (a >= s && a <= e) InvertArea(project, r.left, r.top, r.left, r.bottom, dc);
  if (b >= s && b <= e) InvertArea(project, r.right, r.top, r.right, r.bottom, dc);
}

void DrawDragLines(ProjektInfo* project, HDC dc, LONG a, LONG b) {
  if (!project || !dc) return;
  // The clamp keeps d within 0..2 even when pi_Displays holds an odd value, as d indexes the
  // per-display arrays.
  for (LONG d = 0; d < std::clamp<LONG>(project->pi_Displays, 1, 3); ++d) {
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
      // The index counts hidden tracks as well, because the visible limits are positions in the
      // full channel list, with the end exclusive.
      if (index < project->pi_VisibleStartChannels[d] || index >= project->pi_VisibleEndChannels[d]) continue;
      const DisplayInfo* di = &t->si_Displays[d];
      for (LONG p : {a, b})
        if (p >= di->di_FirstSample && p <= di->di_LastSample) {
          const LONG x = SampleToPixel(di, p);
          InvertArea(project, x, di->di_Top, x, di->di_Top + di->di_Height + 1, dc);
        }
    }
  }
}

// Two inverted columns make the flag: a pole at x from y - 10 to y - 1, and a shorter one beside
// it from y - 10 to y - 5. A second identical call removes it.
void DrawMarkerTick(const ProjektInfo* project, HDC dc, LONG x, LONG y) {
  InvertArea(project, x, y - 10, x, y - 1, dc);
  InvertArea(project, x - 1, y - 10, x - 1, y - 5, dc);
}

PlayListEntry* NextShownMarker(ProjektInfo*, PlayListEntry* marker) { return marker ? NextEntry(marker) : nullptr; }

namespace {

constexpr DWORD kPunchKinds = MARKER_PUNCH_IN | MARKER_PUNCH_OUT;
// The label's text starts this far into the marker's flag.
constexpr LONG kFlagInset = 4;

bool IsPunchMarker(const PlayListEntry* m) { return (m->ple_Flags & kPunchKinds) != 0; }

// The marker's flag in the ruler: a coloured tag with the name beside it.
void DrawMarkerFlag(const ProjektInfo* project, HDC dc, LONG x, LONG width, const RECT& ruler, COLORREF colour) {
  // The line colour also picks the fill: black gets pale yellow, anything else pale green. The tag
  // starts 12 pixels above the ruler's bottom and is at least 2 pixels wide, so it stays visible
  // in a tight gap.
  const LONG y = ruler.bottom - 12;
  FillOrientedRect(project, dc, x, y, x + std::max<LONG>(2, width), y + 11, colour == RGB(0, 0, 0) ? RGB(255, 255, 192)
                                                                                                   : RGB(192, 255, 192));
  OrientedVBar(project, dc, x, y, ruler.bottom - 1, colour);
}

// The pixels the label's numbers take before the name.
LONG NumberSlots(const PlayListEntry* m) {
  // Must agree with DrawMarkerLabel, which moves the name 8 pixels on for the track number and
  // again for the index. A marker with both flags needs 16, one that shows just a letter needs 0.
  if (m->ple_Flags & (MK_CD_PAUSE | MK_CD_OTHER)) return 0;
  return ((m->ple_Flags & MK_CD_TRACK) ? 8 : 0) + ((m->ple_Flags & MK_CD_INDEX) ? 8 : 0);
}

// The arrangement skin's look for the marker's kind.
LONG MarkerSkinElement(const PlayListEntry* m) {
  // The order is a priority for markers that carry several flags: punch kinds win over CD kinds,
  // and pause or end over track and index.
  if (m->ple_Flags & MARKER_PUNCH_IN) return SKIN_MARKER_PUNCHIN;
  if (m->ple_Flags & MARKER_PUNCH_OUT) return SKIN_MARKER_PUNCHOUT;
  if (m->ple_Flags & (MK_CD_PAUSE | MK_CD_OTHER)) return SKIN_MARKER_PAUSE;
  if (m->ple_Flags & MK_CD_TRACK) return SKIN_MARKER_INDEX;
  if (m->ple_Flags & MK_CD_INDEX) return SKIN_MARKER_SUBINDEX;
  return SKIN_MARKER_NORMAL;
}

}  // namespace

void DrawMarkerLabel(const ProjektInfo* project, HDC dc, const PlayListEntry* m, LONG x, LONG limit, LONG y,
                     COLORREF colour, const char* name) {
  if (!project || !dc || !m) return;
  const LONG at = x + kFlagInset;
  // CD pause and end markers show their letter alone.
  if (m->ple_Flags & MK_CD_PAUSE) {
    // The letter sits at x + 1, and its room is measured from there: x = 100 and limit = 120 put
    // it at 101 with 19 pixels.
    DrawClippedText(project, dc, at - 3, y, "P", std::max<LONG>(0, limit - at + 3), 0, colour, 0);
    return;
  }
  if (m->ple_Flags & MK_CD_OTHER) {
    DrawClippedText(project, dc, at - 3, y, "E", std::max<LONG>(0, limit - at + 3), 0, RGB(0, 0, 0), 0);
    return;
  }
  LONG nameX = at;
  char number[16];
  if (m->ple_Flags & MK_CD_TRACK) {
    // The track number, white on a dark tag.
    const LONG track = m->ple_UpperBound;
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(track));
    // Two-digit numbers start one pixel further left and get a wider tag. With x = 100, track 7 is
    // written at 101 on a tag 100..108, track 12 at 100 on a tag 99..113. The tag is cut at the
    // limit, and so is the text.
    const LONG nx = at - (track >= 0 && track < 10 ? 3 : 4);
    FillOrientedRect(project, dc, nx - 1, y + 1, std::min(limit, nx + (track >= 0 && track < 10 ? 7 : 13)), y + 12,
                     RGB(0, 0, 128));
    DrawClippedText(project, dc, nx, y, number, std::max<LONG>(0, limit - nx), 0, RGB(255, 255, 255), 0);
    nameX += 8;
  }
  if (m->ple_Flags & MK_CD_INDEX) {
    // The index is stored from 0 but shown from 1. It is placed from nameX, so it lands to the
    // right of a track number when the marker has both.
    const LONG index = m->ple_LowerBound + 1;
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(index));
    const LONG nx = nameX - (index >= 0 && index < 10 ? 3 : 4);
    DrawClippedText(project, dc, nx, y, number, std::max<LONG>(0, limit - nx), 0, RGB(0, 0, 0), 0);
    nameX += 8;
  }
  if (name && *name && nameX < limit)
    DrawClippedText(project, dc, nameX, y, name, limit - nameX, 0, colour, 0);
}

int DrawRulerMarkers(ProjektInfo* project, const DisplayInfo* di, const RECT& ruler, HDC dc) {
  if (!project || !di || !dc || ruler.right - ruler.left < 1) return 0;
  if (project->pi_Type != PROJECT_WAVE && project->pi_Type != PROJECT_VIP) return 0;
  const LONG s = std::min(di->di_FirstSample, di->di_LastSample), e = std::max(di->di_FirstSample, di->di_LastSample);
  const bool vertical = IsVerticalLayout(project);
  int drawn = 0;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextShownMarker(project, m)) {
    const LONG at = m->ple_StartZeit;
    if (at < s || at > e) continue;
    const bool punch = IsPunchMarker(m);
    const COLORREF colour = punch ? RGB(0, 128, 0) : RGB(0, 0, 0);
    const LONG x = SampleToPixel(di, at);
    // The next marker of the same group (or the section end) limits it.
    LONG limitPos = e;
    // The search stops at the first match in list order, so the limit is the nearest marker only
    // while pi_Markers is sorted by position. Markers of the group at the same position are passed
    // over, as they would leave no room at all.
    for (auto* n = NextEntry(m); n; n = NextEntry(n))
      if (IsPunchMarker(n) == punch && n->ple_StartZeit > at) {
        limitPos = std::min(limitPos, n->ple_StartZeit);
        break;
      }
    const LONG limit = std::min(SampleToPixel(di, limitPos), ruler.right - 3);
    // Happens near the ruler's right end, or when the next marker of the group falls on the same
    // pixel.
    if (x >= limit) {
      // No room for the flag: its line alone.
      OrientedVBar(project, dc, std::min<LONG>(x, ruler.right - 1), ruler.bottom - 12, ruler.bottom - 1, colour);
      ++drawn;
      continue;
    }
    std::string name = m->ple_Name;
    // Reckons about 8 pixels for a character: 60 pixels of room keep 7 characters. The vertical
    // layout uses a fixed count instead.
    const size_t maxChars = vertical ? 15 : static_cast<size_t>(std::max<LONG>(0, (limit - x) / 8));
    if (name.size() > maxChars) name.resize(maxChars);
    const bool letterOnly = (m->ple_Flags & (MK_CD_PAUSE | MK_CD_OTHER)) != 0;
    if (letterOnly) name.clear();
    // This estimate stands when there is no name or the text cannot be measured.
    LONG width = letterOnly ? 10 : 10 + NumberSlots(m);
    SIZE extent{0, 0};
    if (!name.empty()) {
      HGDIOBJ old = nullptr;
      // old stays null when no label font could be selected, which skips both the measuring and
      // the restoring below. A 40 pixel name on a CD track marker gives 40 + 4 + 4 + 8 = 56.
      if (HFONT font = GetLabelFont(false)) old = SelectObject(dc, font);
      if (old && GetTextExtentPoint32(dc, name.c_str(), static_cast<int>(name.size()), &extent))
        width = extent.cx + 4 + kFlagInset + NumberSlots(m);
      // The previous font goes back into the DC, so that later drawing does not run with the label
      // font.
      if (old) SelectObject(dc, old);
    }
    const LONG look = MarkerSkinElement(m);
    if (!vertical && HasSkinPartBitmap(look, 0, 0)) {
      // The skin's look, placed from the top of the marker bar: a plain
      // marker stretched over its name, the other kinds as they are, cut to
      // the room they have.
      const LONG bar = GetSkinPartHeight(SKIN_TOP_MARKERTILE, 0, 0);
      // Without a height for the tile, the bitmap starts at the ruler's top.
      const LONG top = bar > 0 ? ruler.bottom - bar : ruler.top;
      if (look == SKIN_MARKER_NORMAL) {
        DrawStretchedBar(look, dc, x, top, std::min<LONG>(extent.cx + 4, limit - x));
      } else {
        // A punch marker's bitmap may reach to 2 pixels before the display's right edge, even past
        // the next punch marker; the others stop at their limit.
        const LONG right = punch ? di->di_Left + di->di_Width - 2 : limit;
        DrawSkinPartClipped(look, 0, dc, x, top, std::max(ruler.left, di->di_Left), right, 1);
      }
    } else if (punch) {
      // Punch flags stay within the display.
      const LONG left = std::max(x, di->di_Left), right = std::min(x + width, di->di_Left + di->di_Width - 2);
      DrawMarkerFlag(project, dc, left, std::max<LONG>(2, right - left), ruler, colour);
    } else {
      DrawMarkerFlag(project, dc, x, std::min<LONG>(width, std::max<LONG>(2, limit - x)), ruler, colour);
    }
    // On a stretched bar the name starts two pixels in, so that the bar's
    // width (the name's plus 4) holds it.
    const bool stretched = !vertical && look == SKIN_MARKER_NORMAL && HasSkinPartBitmap(look, 0, 0);
    DrawMarkerLabel(project, dc, m, stretched ? x + 2 - kFlagInset : x + 1, limit, ruler.bottom - 13, colour,
                    name.c_str());
    ++drawn;
  }
  return drawn;
}

void DrawRulerCursors(ProjektInfo* project, const DisplayInfo* di, const RECT& ruler, HDC dc) {
  if (!project || !di || !dc) return;
  const LONG s = std::min(di->di_FirstSample, di->di_LastSample), e = std::max(di->di_FirstSample, di->di_LastSample);
  const RangeInfo& r = project->pi_RangeInfo;
  const LONG y = ruler.bottom - (project->pi_Displays > 1 ? 3 : 2);
  // Five rows form the triangle, from x - 4 .. x + 5 at the top to x .. x + 1 at the tip. A
  // position whose pixel lies outside the display is dropped.
  auto mark = [&](LONG at, COLORREF colour) {
    const LONG x = SampleToPixel(di, at);
    if (x < di->di_Left || x > di->di_Left + di->di_Width) return;
    // A small triangle pointing down at the position.
    for (LONG row = 0; row < 5; ++row)
      FillOrientedRect(project, dc, x - 4 + row, y - 5 + row, x + 5 - row, y - 4 + row, colour);
  };
  // Only a cursor gets this mark; a range with two different borders has none.
  if (r.ri_Left == r.ri_Right && r.ri_Left >= s && r.ri_Left <= e) mark(r.ri_Left, RGB(0, 0, 192));
  const LONG play = GetPlayCursorPosition(project);
  // A negative play position gives no mark. This one is drawn last, so it covers the edit cursor's
  // mark when both coincide.
  if (play >= 0 && play >= s && play <= e) mark(play, RGB(0, 160, 0));
}
