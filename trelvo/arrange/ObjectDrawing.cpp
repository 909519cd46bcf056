/*
 * Paints the objects of an arrangement track: waveform, frame, labels, fades and selection marks.
 * DeriveObjectSizeSets has to run before drawing, since the draw mode queries read the tables it
 * fills from the settings. DrawTrackObjects walks the list and hands each object, with a shared
 * scratch project and DrawRequest, to DrawArrangementObject. That function maps the visible part
 * of the object to a span of its source, lets DrawTrack paint the span as a wave project, and then
 * puts frame, labels and marks on top.
 */
#include "trelvo/arrange/ObjectDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/FadeCurves.h"
#include "trelvo/arrange/ObjectHandles.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/WaveformPainter.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/ViewMapping.h"

// Indexed by ProjectDrawMode: entries 0 and 1 are the two modes from the settings, 2 and 3 their
// variants for a VIP that stands for a wave project.
DWORD g_ObjectDefWords[4] = {};
DWORD g_DrawModeExtras[4] = {};
// Four pixel sizes for each draw mode; the label code uses the first as its side margin.
LONG g_ObjectSizeSets[4][4] = {};

// Copies the two modes from the settings and derives the other two from them. Call it again when
// the settings change, or drawing goes on with the old words.
void DeriveAltDrawModes() {
  g_ObjectDefWords[0] = g_Settings.ObjectDef1;
  g_ObjectDefWords[1] = g_Settings.ObjectDef2;
  g_DrawModeExtras[0] = static_cast<DWORD>(g_Settings.DrawModeDef2_1);
  g_DrawModeExtras[1] = static_cast<DWORD>(g_Settings.DrawModeDef2_2);
  for (int i = 0; i < 2; ++i) {
    // Of the user's word only the masked bits carry over, and the second constant's bits are
    // always set: a word of 0 becomes 0x60010001.
    g_ObjectDefWords[i + 2] = (g_ObjectDefWords[i] & 0x1240B400u) | 0x60010001u;
    g_DrawModeExtras[i + 2] = g_DrawModeExtras[i] & DMX_DRAW_ENVELOPE;
  }
}

// Derives the mode words first, because the sizes depend on a bit in them. Neither constant used
// for modes 2 and 3 contains that bit, so those two modes get the small sizes whatever the
// settings say.
void DeriveObjectSizeSets() {
  DeriveAltDrawModes();
  static const LONG large[4] = {8, 10, 8, 12};
  static const LONG small[4] = {5, 7, 5, 7};
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) g_ObjectSizeSets[w][i] = (g_ObjectDefWords[w] & 0x80000u) ? large[i] : small[i];
}

// Gives an index from 0 to 3, and 0 for a null project. A VIP that stands for a wave project is
// shifted to the derived modes, so 1 becomes 3; a mode that is already 2 or 3 stays.
LONG ProjectDrawMode(const ProjektInfo* project) {
  if (!project) return 0;
  LONG mode = project->pi_DrawMode & 3;
  if (mode < 2 && project->pi_Type == PROJECT_VIP && (project->pi_Status & PS_STANDS_FOR_WAVE)) mode += 2;
  return mode;
}

DWORD DrawModeFlags(const ProjektInfo* project) { return g_ObjectDefWords[ProjectDrawMode(project)]; }

DWORD DrawModeExtras(const ProjektInfo* project) { return g_DrawModeExtras[ProjectDrawMode(project)]; }

// Translates the mode words into the painter's own style bits, so the painter need not know the
// layout of the settings. The envelope style comes from the extras word.
DWORD PainterStyles(const ProjektInfo* project) {
  const DWORD flags = DrawModeFlags(project), extras = DrawModeExtras(project);
  DWORD styles = 0;
  if (flags & DMF_TRANSPARENT) styles |= WP_TRANSPARENT;
  if (flags & DMF_ENVELOPE_ONLY) styles |= WP_ENVELOPE_ONLY;
  if (flags & DMF_SEPARATE_STEREO) styles |= WP_SEPARATE_STEREO;
  if (extras & DMX_DRAW_ENVELOPE) styles |= WP_DRAW_ENVELOPE;
  if (flags & DMF_HALVE) styles |= WP_HALVE;
  if (flags & DMF_RED_BLUE) styles |= WP_RED_BLUE;
  if (flags & DMF_GROUP_COLOURS) styles |= WP_GROUP_COLOURS;
  if (flags & DMF_DRAW_SAMPLES) styles |= WP_DRAW_SAMPLES;
  if (flags & DMF_BACKGROUND) styles |= WP_OBJECT_BACKGROUND;
  if (flags & DMF_NO_FADE_SCALING) styles |= WP_NO_FADE_SCALING;
  if (flags & DMF_INTERLEAVED) styles |= WP_INTERLEAVED;
  if (flags & DMF_HIGHLIGHT_CROSSFADES) styles |= WP_HIGHLIGHT_CROSSFADES;
  // The setting is stored as a refusal, so the style is set when the bit is missing.
  if (!(flags & DMF_NO_ARRANGEMENT_TEXT)) styles |= WP_ARRANGEMENT_TEXT;
  return styles;
}

namespace {

// The sample value at which an object's upper edge is placed.
constexpr LONG kLevelValue = 32767;

// Every second pixel of a vertical line from y1 to y2 in one colour.
void DottedLine(const ProjektInfo* p, HDC dc, LONG x, LONG y1, LONG y2, COLORREF colour) {
  for (LONG y = y1; y < y2; y += 2) OrientedVBar(p, dc, x, y, y, colour);
}

// Measures with the font currently selected in the DC, so the label font has to be selected first.
SIZE Extent(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// The text shortened from its end until it is narrower than maxWidth.
std::string Shortened(HDC dc, const char* text, LONG maxWidth) {
  std::string s = text ? text : "";
  while (!s.empty() && Extent(dc, s).cx >= maxWidth) s.pop_back();
  // A leading space and one letter are no use as a label: " Vocal " cut down to " V" is dropped
  // altogether.
  if (s.size() == 2 && s[0] == ' ') s.clear();
  return s;
}

// Doubles or halves each colour channel. Doubling stops at 255, so 200 becomes 255 and cannot
// spill into the next channel; halving gives 100.
COLORREF Scaled(COLORREF c, int twice) {
  auto part = [&](int shift) {
    const LONG v = static_cast<LONG>((c >> shift) & 0xFF);
    return std::min<LONG>(255, twice ? v * 2 : v / 2);
  };
  return RGB(part(0), part(8), part(16));
}

// The label font (or the small one) selected into a DC for one drawing.
class LabelFontIn {
 public:
  LabelFontIn(HDC dc, bool small) : dc_(dc) {
    if (HFONT f = GetLabelFont(small)) old_ = SelectObject(dc, f);
  }
  ~LabelFontIn() {
    if (old_) SelectObject(dc_, old_);
  }
  LabelFontIn(const LabelFontIn&) = delete;
  LabelFontIn& operator=(const LabelFontIn&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

// The two fonts are made on first use and kept for the whole run. They are shared, so callers must
// not delete them.
HFONT GetLabelFont(bool small) {
  static HFONT label = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "MS Sans Serif");
  static HFONT smallLabel = CreateFont(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "MS Sans Serif");
  return small ? smallLabel : label;
}

// Draws text with a one-pixel shadow and returns the size used, or 0 by 0 when nothing fits, which
// lets callers place the next text. x is the left edge, the right edge with LT_RIGHT or the middle
// with LT_CENTRE; LT_RIGHT wins if both are given.
SIZE DrawLabelText(const ProjektInfo* project, HDC dc, LONG x, LONG y, const char* text, LONG maxWidth,
                   COLORREF colour, DWORD options, COLORREF background) {
  if (!dc || !text) return SIZE{0, 0};
  LabelFontIn font(dc, (options & LT_SMALL) != 0);
  const std::string s = Shortened(dc, text, maxWidth);
  if (s.empty()) return SIZE{0, 0};
  const SIZE size = Extent(dc, s);
  // Alignment uses the width of the shortened text, so it has to come after the cut.
  if (options & LT_RIGHT) x -= size.cx;
  else if (options & LT_CENTRE) x -= size.cx / 2;
  // By default the shadow is white and the text has the given colour. The two shadow options draw
  // the text at half brightness instead, over a shadow of double or unchanged brightness.
  COLORREF shadow = RGB(255, 255, 255), ink = colour;
  if (options & LT_SHADOW_LIGHTER) {
    shadow = Scaled(colour, 1);
    ink = Scaled(colour, 0);
  } else if (options & LT_SHADOW_SAME) {
    shadow = colour;
    ink = Scaled(colour, 0);
  }
  if (options & LT_SWAP) std::swap(shadow, ink);
  // The fill is one pixel larger than the text in both directions, to hold the shadow.
  if (options & LT_OPAQUE) FillOrientedRect(project, dc, x, y, x + size.cx + 1, y + size.cy + 1, background);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, shadow);
  // The shadow goes first, so that the text covers it where they overlap.
  OrientedTextOut(project, dc, x + 1, y + 1, s.c_str(), static_cast<int>(s.size()));
  if (!(options & LT_SHADOW_ONLY)) {
    SetTextColor(dc, ink);
    OrientedTextOut(project, dc, x, y, s.c_str(), static_cast<int>(s.size()));
  }
  SetBkMode(dc, oldMode);
  return size;
}

// Places text without a shadow in a box from (x, y) and returns the width drawn. A negative height
// asks for the small font, and its absolute value is the box height. LT_CENTRE wins over LT_RIGHT
// here, the reverse of DrawLabelText.
LONG DrawClippedText(const ProjektInfo* project, HDC dc, LONG x, LONG y, const char* text, LONG maxWidth, LONG height,
                     COLORREF colour, DWORD options) {
  if (!dc || !text) return 0;
  LabelFontIn font(dc, height < 0);
  const std::string s = Shortened(dc, text, maxWidth);
  if (s.empty()) return 0;
  const SIZE size = Extent(dc, s);
  if (options & LT_CENTRE) {
    // The free space is split evenly: a 60 pixel text in a box of 100 moves right by 20.
    x += (maxWidth - size.cx) / 2;
    y += (std::abs(height) - size.cy) / 2;
  } else if (options & LT_RIGHT) {
    x += maxWidth - size.cx;
  }
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  OrientedTextOut(project, dc, x, y, s.c_str(), static_cast<int>(s.size()));
  SetBkMode(dc, oldMode);
  return size.cx;
}

// Paints a track's objects in list order and returns how many were painted. A lane of 3 pixels or
// less gets no objects, but its section is still remembered as drawn.
int DrawTrackObjects(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, HDC dc, BOOL, BOOL labels, BOOL marks,
                     DrawRequest* request) {
  if (!project || !track || !di || !dc) return 0;
  int painted = 0;
  if (di->di_Height > 3) {
    // One scratch project serves the whole track; DrawArrangementObject sets the fields it needs
    // for each object.
    auto scratch = std::make_unique<ProjektInfo>();
    DrawRequest local;
    DrawRequest* r = request ? request : &local;
    // Refreshed before the walk, since painting an object takes its neighbours' overlaps into
    // account.
    UpdateTrackOverlaps(project, track);
    LONG index = -1;
    // Counts the entries first, as the index runs backwards: of three objects the first gets 2 and
    // the last 0.
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) ++index;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o), --index)
      if (DrawArrangementObject(project, track, index, o, NextEntry(o), scratch.get(), dc, di, r, marks, labels))
        ++painted;
  }
  RememberDrawnSections(di);
  return painted;
}

// Paints one object and returns false if data is missing or the object lies outside the section.
// The request is filled afresh each time, because the caller reuses it for the next object.
bool DrawArrangementObject(ProjektInfo* project, SampleInfo* track, LONG index, PlayListEntry* object,
                           PlayListEntry* next, ProjektInfo* scratch, HDC dc, DisplayInfo* di, DrawRequest* request,
                           BOOL marks, BOOL labels) {
  if (!project || !track || !object || !scratch || !dc || !di || !request) return false;
  if (!object->ple_PI || !object->ple_SI) return false;
  // The section's ends may be stored in either order.
  const LONG sectionStart = std::min(di->di_FirstSample, di->di_LastSample);
  const LONG sectionEnd = std::max(di->di_FirstSample, di->di_LastSample);
  const LONG start = object->ple_StartZeit;
  // An empty section is refused too; its scale of zero samples per pixel would be used as a
  // divisor further down.
  if (start >= sectionEnd || object->ple_DrawEnd < sectionStart || sectionEnd <= sectionStart) return false;
  const DWORD flags = DrawModeFlags(project);
  const bool halve = (flags & DMF_HALVE) != 0;

  request->dr_Object = object;
  request->dr_Track = track;
  request->dr_ObjectIndex = index;
  request->dr_HighlightFrom = 0;
  // An end before the start means that nothing is highlighted.
  request->dr_HighlightTo = -1;
  request->dr_GreyHighlight = false;
  // In the ratio-handles mode the whole source span shows in grey.
  if (track->si_TrackFlags & TF_RATIO_HANDLES) {
    request->dr_HighlightFrom = object->ple_SourceStart;
    request->dr_HighlightTo = object->ple_SourceEnd;
    request->dr_GreyHighlight = true;
  }
  request->dr_Looped = false;
  request->dr_LoopOffset = 0;
  for (int b = 0; b < 2; ++b) request->dr_LastTop[b] = request->dr_LastBottom[b] = -1;

  // The scratch project paints the source as a wave project in the
  // arrangement's draw mode.
  scratch->pi_Type = PROJECT_WAVE;
  // Stores the resolved mode. As the scratch project is no VIP, ProjectDrawMode returns this
  // number unchanged and does not shift it again.
  scratch->pi_DrawMode = ProjectDrawMode(project);
  scratch->pi_Status = 0;
  scratch->pi_Rate = project->pi_Rate;
  // The source length has 64 bits and is limited to what the 32-bit field can hold.
  scratch->pi_Length = track->si_Length > 0 ? static_cast<LONG>(std::min<LONGLONG>(track->si_Length, 0x7FFFFFFF))
                                            : project->pi_Length;
  scratch->pi_Window = project->pi_Window;
  scratch->pi_Displays = project->pi_Displays;
  // A fresh range with both channels at -1 keeps the arrangement's own range out of the waveform.
  scratch->pi_RangeInfo = RangeInfo{};
  scratch->pi_RangeInfo.ri_StartChannel = scratch->pi_RangeInfo.ri_EndChannel = -1;

  // An overlapped object ends where the next one's fade-in is complete: an end of 10000 with a
  // next start of 8000 and a fade-in of 500 is cut to 8500. A next object flagged as asymmetric
  // does not shorten it.
  LONG right = object->ple_DrawEnd;
  if (next && !(next->ple_Flags & OF_ASYMMETRIC))
    right = static_cast<LONG>(
        std::min<LONGLONG>(right, static_cast<LONGLONG>(next->ple_StartZeit) + next->ple_DrawFadeIn));
  // The part that the previous object still covers is its own.
  PlayListEntry* previous = PrevEntry(object);
  request->dr_PixelLeft = SampleToPixel(di, previous && previous->ple_DrawEnd > start ? previous->ple_DrawEnd : start);
  // Never left of PixelLeft, so a wholly covered object gets an empty span and not a negative one.
  request->dr_PixelRight = std::max(request->dr_PixelLeft, SampleToPixel(di, right));
  const bool overlapped = next && next->ple_StartZeit < right;
  request->dr_Next = overlapped ? next : nullptr;
  request->dr_CrossfadeX = overlapped ? SampleToPixel(di, next->ple_StartZeit) : -1;

  // The source span under the visible part of the object.
  const double perPixel =
      (static_cast<double>(sectionEnd) - sectionStart) / std::max<LONG>(1, di->di_Width);
  // Source samples used per project sample: at a factor of 2 a pixel of 100 project samples covers
  // 200 source samples. A factor that is not positive counts as 1.
  const double rate = object->ple_RateFactor > 0.0f ? object->ple_RateFactor : 1.0;
  request->dr_SamplesPerPixel = perPixel * rate;
  request->dr_ScaleGiven = true;
  const LONG visibleStart = std::max(start, sectionStart);
  const LONG visibleEnd = std::min(right, sectionEnd);
  double sourceLeft = object->ple_SourceStart;
  // Advances by whole pixels from the object's start. At 100 samples per pixel and 250 samples
  // scrolled off, floor gives 2 pixels, that is 200 samples times the rate. The columns thus keep
  // to one grid, and the waveform's peaks do not change while scrolling.
  if (start < sectionStart)
    sourceLeft += std::floor((static_cast<double>(sectionStart) - start) / perPixel) * perPixel * rate;
  request->dr_SourceStart = sourceLeft;
  DisplayInfo& od = request->dr_Display;
  od = *di;
  // From here the display describes only the visible part: pixels from the project times, samples
  // from the source.
  od.di_Left = SampleToPixel(di, visibleStart);
  od.di_Width = SampleToPixel(di, visibleEnd) - od.di_Left;
  od.di_FirstSample = static_cast<LONG>(std::clamp(sourceLeft, 0.0, 2147483647.0));
  const double sourceRight = sourceLeft + (static_cast<double>(visibleEnd) - visibleStart) * rate;
  od.di_LastSample = static_cast<LONG>(std::clamp(sourceRight, 0.0, 2147483647.0));

  // Values: the source's full scale over the object's height.
  const SampleInfo* source = object->ple_SI;
  const double fullScale = source->si_MaxValue > 0 ? source->si_MaxValue : 32767;
  const double span = static_cast<double>(di->di_TopValue) - di->di_BottomValue;
  const LONG volume = object->ple_Volume;
  // A volume of 0 cannot be divided by, so the bare span is used.
  double scale = volume ? span / volume : span;
  od.di_TopValue = static_cast<float>(fullScale);
  od.di_BottomValue = 0.0f;
  // A loud object that would exceed the display is shown by lowering the top value in place of the
  // scale. With full scale 32767, span 65536 and volume 131072 the top value becomes 16383.5.
  if (volume - 32768 > di->di_TopValue) {
    scale = 1.0;
    od.di_TopValue = static_cast<float>(fullScale * span / std::max<LONG>(1, volume));
  }
  const LONG level = kLevelValue;
  LONG top;
  LONG height;
  // Here the object reaches from the level line down to the lane's bottom; in the other case it
  // lies symmetrically in the lane.
  if (halve || di->di_TopValue >= 32768) {
    top = ValueToPixel(di, static_cast<float>(level));
    height = di->di_Top + di->di_Height - top;
  } else {
    top = ValueToPixel(di, static_cast<float>(level / 2 + 16384));
    // Mirrors the top margin at the bottom: a lane from 0 to 100 with top at 10 gives a height of
    // 80, so 10 to 90. Zoomed in, top can lie above the lane, and -20 gives 140.
    height = di->di_Height + 2 * di->di_Top - 2 * top;
  }
  od.di_Top = top;
  od.di_Height = std::max<LONG>(0, height);
  if (halve) {
    request->dr_CentreLine[0] = di->di_Top + di->di_Height / 2;
    request->dr_CentreLine[1] = di->di_Top + di->di_Height;
  } else {
    request->dr_CentreLine[0] = di->di_Top + di->di_Height / 4;
    request->dr_CentreLine[1] = di->di_Top + di->di_Height * 3 / 4;
  }

  // The object's own colour comes before the general one; a stored 0 means that it has none.
  const COLORREF wave = !(flags & DMF_DRAW_SAMPLES) ? kNoColour
                        : object->ple_ForeColor  ? object->ple_ForeColor
                                                 : g_Colors.ForeGround;
  const COLORREF background =
      (!(flags & DMF_BACKGROUND) || (flags & DMF_TRANSPARENT)) ? kNoColour : g_Colors.BackGround;
  // Unless the waveform is halved, the height has to hold both signs, so the value range is
  // doubled.
  if (!halve) od.di_TopValue *= 2;
  // Loop bounds that are empty, reversed or negative count as no loop; the code below divides by
  // the loop length and needs it positive.
  const bool looped =
      (object->ple_Flags & OF_LOOP) && object->ple_LoopEnd > object->ple_LoopStart && object->ple_LoopStart >= 0;
  if (di->di_Height > 3 && od.di_Width > 0 && !looped) {
    DisplayInfo painted = od;
    DrawTrack(scratch, object->ple_SI, &painted, FALSE, wave, background, marks, labels, scale, dc, FALSE, request);
  } else if (di->di_Height > 3 && od.di_Width > 0) {
    // Once per repetition of the loop: up to the loop's end, then the loop
    // span again and again, each piece bounding its own background.
    const double loopStart = object->ple_LoopStart, loopEnd = object->ple_LoopEnd, loopLength = loopEnd - loopStart;
    const LONG objectLeft = request->dr_PixelLeft, objectRight = request->dr_PixelRight;
    // Such repetitions cannot be told apart, and painting them singly would take more pieces than
    // there are pixels.
    const bool tiny = loopLength / rate < perPixel;  // a repetition narrower than a pixel
    double source = sourceLeft, offset = 0.0, at = visibleStart;
    // When the view begins after some repetitions, the position is folded back into the loop. With
    // a loop from 1000 to 3000, source 7500 becomes 1500 and the offset 6000 records the distance
    // skipped.
    if (source >= loopEnd) {
      const double folded = loopStart + std::fmod(source - loopStart, loopLength);
      offset = source - folded;
      source = folded;
    }
    std::vector<LONG> boundaries;
    request->dr_Looped = true;
    // The count limits the loop to about one piece per pixel, should rounding keep the position
    // from advancing.
    for (LONG guard = 0; at < visibleEnd && guard <= di->di_Width + 2; ++guard) {
      // Source material before the loop forms a piece of its own that ends at the loop's start;
      // from then on each piece ends at the loop's end.
      const bool inLoop = source >= loopStart;
      const double pieceEnd = inLoop ? loopEnd : loopStart;
      const bool rest = tiny && inLoop;  // the rest at once, the loop span squeezed into it
      // Source samples are divided by the rate to get project time: 2000 left in the loop at a
      // rate of 2 last 1000.
      const double atEnd = rest ? visibleEnd : std::min<double>(visibleEnd, at + (pieceEnd - source) / rate);
      DisplayInfo piece = od;
      piece.di_Left = SampleToPixel(di, static_cast<LONGLONG>(at));
      piece.di_Width = SampleToPixel(di, static_cast<LONGLONG>(atEnd)) - piece.di_Left;
      piece.di_FirstSample = static_cast<LONG>(source);
      piece.di_LastSample = static_cast<LONG>(rest ? loopEnd : source + (atEnd - at) * rate);
      request->dr_LoopOffset = static_cast<LONG>(std::min(offset, 2147483647.0));
      // Each piece is bounded by its own edges and by the object's, so its background covers
      // neither its neighbours nor the previous object.
      request->dr_PixelLeft = std::max(objectLeft, piece.di_Left);
      request->dr_PixelRight = atEnd >= visibleEnd ? objectRight : piece.di_Left + piece.di_Width;
      if (piece.di_Width > 0)
        DrawTrack(scratch, object->ple_SI, &piece, FALSE, wave, background, marks, labels, scale, dc, FALSE, request);
      if (rest || atEnd >= visibleEnd) break;
      // Only the end of a repetition is a boundary; the passage from the lead-in to the loop is
      // continuous.
      if (inLoop) {
        offset += loopLength;
        boundaries.push_back(SampleToPixel(di, static_cast<LONGLONG>(atEnd)));
      }
      source = loopStart;
      at = atEnd;
    }
    // The request again describes the whole object, not the last piece.
    request->dr_PixelLeft = objectLeft;
    request->dr_PixelRight = objectRight;
    LONG last = od.di_Left;
    // The lines invert what is below them, so they follow after the pieces are painted. Boundaries
    // within 2 pixels of the last line are skipped, or short loops would turn into a solid
    // inverted area.
    for (LONG x : boundaries)
      if (x > last + 2) {
        OrientedInvertRect(project, dc, RECT{x, od.di_Top, x + 1, od.di_Top + od.di_Height});
        last = x;
      }
  }
  // The hotspot is relative to the object's start and is turned into a project position here; 0
  // tells the frame to draw no anchor.
  if (!(flags & DMF_NO_FRAME))
    DrawObjectFrame(project, track, di, object, dc, start, right,
                    object->ple_Hotspot ? static_cast<LONG>(std::clamp<LONGLONG>(
                                              static_cast<LONGLONG>(start) + object->ple_Hotspot, 0, 0x7FFFFFFF))
                                        : 0,
                    level);
  // Called even with labels off, because it also draws the red end mark.
  DrawObjectLabels(project, track, di, object, dc, right, labels);
  if (marks) {
    DrawObjectFades(project, track, di, dc, object);
    if (object->ple_Flags & OF_SELECTED) {
      DrawObjectHandles(project, track, object, di, dc);
      // Records that the handles are now on screen; the else branch clears it for an object
      // painted without them. The lock mark below works the same way.
      object->ple_Flags |= OF_SELECTION_DRAWN;
    } else {
      object->ple_Flags &= ~static_cast<DWORD>(OF_SELECTION_DRAWN);
    }
    if (object->ple_Flags & OF_LOCKED) {
      DrawObjectLockMark(project, track, object, di, dc);
      object->ple_Flags |= OF_LOCK_DRAWN;
    } else {
      object->ple_Flags &= ~static_cast<DWORD>(OF_LOCK_DRAWN);
    }
  }
  return true;
}

namespace {

// Flag word B: the object's effect inserts are switched off.
constexpr DWORD kEffectInsertsOff = 0x2000;

// The short names of the switched-on, not bypassed effects of the object's
// first chain, in chain order (effects without a short name left out).
std::vector<std::string> ActiveEffectNames(const PlayListEntry* object) {
  std::vector<std::string> names;
  // Returns before the iteration begins, so BeginIteration and EndIteration stay paired.
  if (!object->ple_FXChains || object->ple_FXChainCount <= 0 || !object->ple_FXChains[0]) return names;
  CAudioEffChain* chain = object->ple_FXChains[0];
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) {
    if (!e->CheckOn(FALSE) || e->CheckBypass(FALSE)) continue;
    // A name of "?" stands for an effect without a short name and is left out.
    const char* name = ModuleShortName(e->GetEffectType());
    if (name && std::strcmp(name, "?") != 0) names.push_back(name);
  }
  chain->EndIteration();
  return names;
}

}  // namespace

// Draws a red disc of 8 pixels on a white square of 12, whose right edge lies at `right`.
void DrawRedEndMark(const ProjektInfo* project, HDC dc, LONG right, LONG top) {
  if (!dc) return;
  FillOrientedRect(project, dc, right - 12, top, right, top + 12, RGB(255, 255, 255));
  HPEN outline = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH disc = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, outline), oldBrush = SelectObject(dc, disc);
  // Ellipse takes raw device coordinates, so the rectangle is oriented for the layout beforehand.
  const RECT r = OrientedRect(project, right - 10, top + 2, right - 2, top + 10);
  Ellipse(dc, r.left, r.top, r.right, r.bottom);
  // Pen and brush have to leave the DC before they are deleted, as GDI does not delete objects
  // that are still selected.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(disc);
  DeleteObject(outline);
}

// Collects the label texts with their colours but draws nothing. The order of the parts matters:
// DrawObjectLabels stops at the first that is too wide, so later parts are the first to disappear.
std::vector<ObjectLabelPart> ObjectLabelParts(const ProjektInfo* project, const PlayListEntry* object) {
  std::vector<ObjectLabelPart> parts;
  if (!project || !object) return parts;
  const DWORD flags = DrawModeFlags(project);
  if ((flags & DMF_OBJECT_NAME) && object->ple_Name[0])
    parts.push_back({std::string(" ") + object->ple_Name + " ", kNameLabelColour, true, 0});
  if ((flags & DMF_PROJECT_NAME) && object->ple_PI && object->ple_PI->pi_Name[0])
    parts.push_back({std::string(" ") + object->ple_PI->pi_Name + " ", kNameLabelColour, false, 0});
  if (!(flags & DMF_NO_PROPERTIES)) {
    // Starts with a space, and each property adds its own trailing one: pitch and a muted left
    // side give " Pitch MuL ". A length above 1 therefore means that something was added.
    std::string props = " ";
    const bool resampleMode = (object->ple_Flags2 & OF2_PLAIN_RESAMPLING) != 0;
    // In plain resampling mode the pitch is not listed, and the rate is called "Resample" instead
    // of "Stretching".
    if (object->ple_Pitch != 0.0f && !resampleMode) props += "Pitch ";
    if (object->ple_RateFactor > 0.0f && object->ple_RateFactor != 1.0f) props += resampleMode ? "Resample " : "Stretching ";
    if (!(object->ple_Flags & OF_NO_EFFECTS) && !(object->ple_Flags2 & kEffectInsertsOff))
      for (const std::string& name : ActiveEffectNames(object)) props += name + " ";
    if (object->ple_Flags & OF_MUTE_LEFT) props += "MuL ";
    if (object->ple_Flags & OF_MUTE_RIGHT) props += "MuR ";
    if (object->ple_Flags & OF_SWAP_SIDES) props += "R-L ";
    float first = 0.0f, second = 0.0f;
    GetObjectPanorama(object, &first, &second);
    const bool twoPosition = (object->ple_Flags2 & OBJ_CHANNEL_GAINS) != 0;
    // The neutral setting depends on the mode: -1 and 1 with channel gains, otherwise 0 and 0.
    // "Pan" appears only for other values.
    if (twoPosition ? (first != -1.0f || second != 1.0f) : (first != 0.0f || second != 0.0f)) props += "Pan ";
    if (object->ple_FilterGraph && !(object->ple_Flags2 & OBJ_PLUGINS_BYPASSED)) props += "DirX ";
    if (object->ple_Flags & OF_NO_EFFECTS) props += "NoFX ";
    if (props.size() > 1) parts.push_back({props, kPropertyLabelColour, false, 0});
  }
  if ((flags & DMF_GROUP_NUMBER) && object->ple_Group > 0) {
    char text[48];
    std::snprintf(text, sizeof text, " %s%d ", "Group", static_cast<int>(object->ple_Group));
    parts.push_back({text, kPropertyLabelColour, false, 2});
  }
  return parts;
}

// Draws the parts from left to right and returns how many were drawn, the end mark not counted.
int DrawObjectLabels(ProjektInfo* project, SampleInfo*, const DisplayInfo* di, const PlayListEntry* object, HDC dc,
                     LONG right, BOOL labels) {
  if (!project || !di || !object || !dc) return 0;
  // Labels only in lanes high enough to hold them.
  if (di->di_Height <= 10) return 0;
  const DWORD flags = DrawModeFlags(project);
  const LONG s = g_ObjectSizeSets[ProjectDrawMode(project)][0];
  const LONG fadeInEnd = SampleToPixel(di, static_cast<LONGLONG>(object->ple_StartZeit) + object->ple_DrawFadeIn);
  const LONG xr = SampleToPixel(di, right);
  LONG y = (flags & DMF_HALVE) ? di->di_Top : di->di_Top + di->di_Height - kLabelLineOffset;
  if (IsVerticalLayout(project)) y += 2;
  // Labels begin after the fade-in and a margin and end one margin before the right edge, which
  // leaves the corners to the handles.
  LONG x = fadeInEnd + s + 1;
  const LONG limit = xr - s;
  // The mark needs free space: with a margin of 5, at least 24 pixels between the fade-in's end
  // and the right edge.
  if ((object->ple_KindFlags & OV_RED_END_MARK) && xr - fadeInEnd > 10 && xr - (fadeInEnd + 1) - 5 - s > 12)
    DrawRedEndMark(project, dc, xr, di->di_Top);
  if (!labels) return 0;
  // Extent below measures with this font. DrawLabelText selects it again and puts this one back.
  LabelFontIn font(dc, false);
  int drawn = 0;
  for (const ObjectLabelPart& part : ObjectLabelParts(project, object)) {
    x += part.gap;
    const SIZE size = Extent(dc, part.text);
    // A part that is too wide ends the row, while one that is too high is merely skipped and the
    // next gets its place.
    if (x + size.cx > limit) break;
    if (part.needsHeight && y + size.cy > di->di_Top + di->di_Height) continue;
    // The extra pixel is needed because Shortened demands a text narrower than the limit; without
    // it, an exactly fitting part would lose its last character.
    const SIZE done =
        DrawLabelText(project, dc, x, y, part.text.c_str(), limit - x + 1, RGB(0, 0, 0), LT_OPAQUE, part.background);
    if (done.cx > 0) {
      x += done.cx;
      ++drawn;
    }
  }
  return drawn;
}

void DrawObjectFades(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, HDC dc,
                     const PlayListEntry* object) {
  if (!project || !di || !dc || !object) return;
  const LONG top = GetObjectTopY(project, track, di, object);
  const LONG bottom = ValueToPixel(di, -32768.0f) + 1;
  // Times are added in 64 bits, so a fade near the end of the 32-bit range cannot overflow.
  const LONGLONG start = object->ple_StartZeit;
  const LONGLONG fadeInEnd = start + object->ple_DrawFadeIn;
  const LONGLONG drawEnd = object->ple_DrawEnd;
  const LONGLONG fadeOutStart = drawEnd - object->ple_DrawFadeOut;
  const LONGLONG s = std::min(di->di_FirstSample, di->di_LastSample), e = std::max(di->di_FirstSample, di->di_LastSample);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  // A slope from (a, ya) to (b, yb), each end cut at the section's edges.
  auto slope = [&](LONGLONG a, LONG ya, LONGLONG b, LONG yb) {
    if (b < s || a > e || b <= a) {
      if (a == b && a >= s && a <= e) OrientedLine(project, dc, SampleToPixel(di, a), ya, SampleToPixel(di, b), yb);
      return;
    }
    // Where an end is cut, its height is interpolated so the slope keeps its angle: from (0, 100)
    // to (1000, 0) with the section starting at 250, the line starts at height 75.
    const double k = static_cast<double>(yb - ya) / static_cast<double>(b - a);
    const LONGLONG ca = std::max(a, s), cb = std::min(b, e);
    const LONG cya = static_cast<LONG>(ya + k * static_cast<double>(ca - a));
    const LONG cyb = static_cast<LONG>(ya + k * static_cast<double>(cb - a));
    OrientedLine(project, dc, SampleToPixel(di, ca), cya, SampleToPixel(di, cb), cyb);
  };
  // The level line between the fades is left out for an object without fades that fills the lane,
  // as the frame's top edge already lies there.
  if (object->ple_DrawFadeIn > 0 || object->ple_DrawFadeOut > 0 || top > di->di_Top) {
    const LONGLONG from = std::max(fadeInEnd, s), to = std::min(fadeOutStart, e);
    if (to >= from) {
      const LONG x0 = SampleToPixel(di, from) + (object->ple_DrawFadeIn > 0 ? 0 : 1);
      OrientedLine(project, dc, x0, top, SampleToPixel(di, to), top);
    }
  }
  // Shaped fades follow their curve, plain ones are straight slopes.
  if (object->ple_DrawFadeOut > 0) {
    if (object->ple_FadeOutShape != 0)
      DrawFadeOutCurve(project, track, dc, object, di);
    else
      slope(fadeOutStart, top, drawEnd, bottom);
  }
  if (object->ple_DrawFadeIn > 0) {
    if (object->ple_FadeInShape != 0)
      DrawFadeInCurve(project, track, dc, object, di);
    else
      slope(start, bottom, fadeInEnd, top);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  // Drawn last, so the red end line stays visible over the fade-out.
  if ((object->ple_KindFlags & OV_RED_END_MARK) && drawEnd >= s && drawEnd <= e)
    OrientedVBar(project, dc, SampleToPixel(di, drawEnd), top, bottom - 1, RGB(255, 0, 0));
}

// Draws the left and top edges in white and the right and bottom edges in black for a raised look.
// Each line begins where the last one ended, so the order of the moves and lines matters.
void DrawObjectFrame(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, const PlayListEntry* object, HDC dc,
                     LONG start, LONG right, LONG anchor, LONG level) {
  if (!project || !di || !object || !dc) return;
  const DWORD flags = DrawModeFlags(project);
  const LONG sectionStart = std::min(di->di_FirstSample, di->di_LastSample);
  const LONG sectionEnd = std::max(di->di_FirstSample, di->di_LastSample);
  const LONG top = (flags & DMF_HALVE) ? ValueToPixel(di, static_cast<float>(level)) : di->di_Top;
  const LONG bottom = ValueToPixel(di, di->di_BottomValue) + 1;
  const LONG xa = SampleToPixel(di, start), xb = SampleToPixel(di, right);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, white);
  // A start left of the section gets no left edge, so the frame looks open where the object
  // continues.
  if (start >= sectionStart) {
    OrientedMoveTo(project, dc, xa, bottom);
    OrientedLineTo(project, dc, xa, top);
  } else {
    OrientedMoveTo(project, dc, xa, top);
  }
  OrientedLineTo(project, dc, xb, top);
  SelectObject(dc, black);
  const PlayListEntry* following = NextEntry(const_cast<PlayListEntry*>(object));
  const bool ratio = track && (track->si_TrackFlags & TF_RATIO_HANDLES);
  // When the next object starts before this one ends, the right edge is left out, unless the
  // mode's flag or the ratio handles ask for it.
  const bool sharedEnd =
      following && following->ple_StartZeit < object->ple_EndZeit && !(flags & 0x8000000u) && !ratio;
  if (right <= sectionEnd && !sharedEnd) {
    HPEN red = (object->ple_KindFlags & OV_RED_END_MARK) ? CreatePen(PS_SOLID, 1, RGB(255, 0, 0)) : nullptr;
    if (red) SelectObject(dc, red);
    OrientedMoveTo(project, dc, xb, top);
    OrientedLineTo(project, dc, xb, bottom);
    if (red) {
      // Black has to be selected again before the red pen is deleted, and the bottom edge needs it
      // too.
      SelectObject(dc, black);
      DeleteObject(red);
    }
  } else {
    OrientedMoveTo(project, dc, xb, bottom);
  }
  // A line does not paint its end point, so it goes one pixel further to include the left column.
  OrientedLineTo(project, dc, xa - 1, bottom);
  SelectObject(dc, old);
  DeleteObject(black);
  DeleteObject(white);
  // An anchor of 0 means that there is none; one outside the section is not drawn.
  if (anchor > 0 && anchor >= sectionStart && anchor <= sectionEnd)
    DottedLine(project, dc, SampleToPixel(di, anchor), top, bottom, RGB(192, 192, 192));
  if (ratio) DrawObjectGuideMarks(project, track, const_cast<PlayListEntry*>(object), di, dc);
}
