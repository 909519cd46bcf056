/*
 * Draws one lane in a fixed sequence: background, then either a virtual project's objects and
 * envelopes or the waveform of a channel record. PaintTrackSamples puts the frame range in
 * ascending order and hands it to Paint, which calls itself on the overview record when the range
 * is too long for the lane's width. At the level that fits, the columns are first gathered through
 * SampleReader, then scaled by object gain and auto-scaling, and only then turned into bars,
 * envelope lines and grid. The scanner's two globals are scratch shared by those reads and are
 * seeded anew per column. A DrawRequest carries object data in and the ends of the envelope lines
 * out, so consecutive paints with one request join up.
 */
#include "trelvo/arrange/WaveformPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "trelvo/arrange/EnvelopeEditing.h"
#include "host/gdi/Text.h"
#include "trelvo/arrange/FadeCurves.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/ViewMapping.h"

// Both are running extremes: ScanMinMax widens them and does not reset them, so a caller that
// forgets to seed them inherits the previous column's range.
float g_ScanMin = 0.0f;
float g_ScanMax = 0.0f;

namespace {

constexpr float kFloatScale = 8388607.0f;
constexpr COLORREF kEditedObjectColour = 0xC2E8FC;

// COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 blue. ObjectWaveColour takes
// the group number modulo 16 as index, so the table must keep 16 entries.
const COLORREF kGroupColours[16] = {0x400040, 0x00FF80, 0x800080, 0xFF0000, 0x00C8FF, 0x808040, 0x0000FF, 0x400080,
                                    0x00FFFF, 0x408000, 0xFF00FF, 0xFFFF80, 0x8000FF, 0x408080, 0x4080FF, 0xFFFFFF};

// Bars use the columns left to left + width inclusive, one more than the width, and are clamped to
// the rows top to top + height, also inclusive. The backgrounds are therefore filled to height + 2
// rows.
struct Lane {
  LONG left, top, width, height;
};

LONG Component(COLORREF c, int shift) { return static_cast<LONG>((c >> shift) & 0xFF); }

// Each part is clamped on its own, so 0xF0 + 32 stops at 255 and does not carry into the
// neighbouring colour byte.
COLORREF Shifted(COLORREF c, LONG by) {
  auto part = [&](int shift) { return std::clamp<LONG>(Component(c, shift) + by, 0, 255); };
  return RGB(part(0), part(8), part(16));
}

// Rows of a vertical gradient between columns left..right (exclusive): row
// r has the colour at fraction f0 + r * df from `top` to `bottom`.
void PaintGradient(const ProjektInfo* p, HDC dc, LONG left, LONG right, LONG y, LONG rows, COLORREF top,
                   COLORREF bottom, double f0, double df) {
  if (right <= left || rows <= 0) return;
  if (top == bottom) {
    FillOrientedRect(p, dc, left, y, right, y + rows, top);
    return;
  }
  std::vector<COLORREF> colours(static_cast<size_t>(rows));
  for (LONG row = 0; row < rows; ++row) {
    // The clamp matters for the last visible track of a virtual project: its lane has two rows
    // more than the height that the step was computed from, which takes the fraction past 1.
    const double f = std::clamp(f0 + row * df, 0.0, 1.0);
    auto mix = [&](int shift) {
      // The signed difference lets a part fall as well as rise: from 100 to 50 at fraction 0.5
      // gives 100 - 25 = 75.
      return Component(top, shift) + static_cast<LONG>((Component(bottom, shift) - Component(top, shift)) * f);
    };
    colours[static_cast<size_t>(row)] = RGB(mix(0), mix(8), mix(16));
  }
  FillOrientedRows(p, dc, left, right, y, colours.data(), rows);
}

// Reads stored samples in order, moving the pointer only when a jump is
// asked; float data comes in the 24-bit scale.
class SampleReader {
 public:
  // Creation can fail, so ok() has to be tested before any other method: they use the pointer
  // without a check. The object owns the pointer and frees it when destroyed, which is why copying
  // is deleted.
  explicit SampleReader(SampleInfo* si, LONGLONG start) {
    ptr_ = CreatePointer(si, start, 0, __FILE__, __LINE__, 0);
    at_ = start;
  }
  ~SampleReader() {
    if (ptr_) FreeVPointer(ptr_, __FILE__, __LINE__);
  }
  SampleReader(const SampleReader&) = delete;
  SampleReader& operator=(const SampleReader&) = delete;
  bool ok() const { return ptr_ != nullptr; }
  float scale() const { return ptr_->vp_Type == 4 ? kFloatScale : 1.0f; }
  void Seek(LONGLONG position) {
    if (position != at_) {
      MovePointer(ptr_, position);
      at_ = position;
    }
  }
  // Reading steps the pointer on by one sample and at_ follows it, so a read at the next position
  // needs no move.
  float At(LONGLONG position) {
    Seek(position);
    float v = ReadSample(ptr_);
    ++at_;
    return v * scale();
  }
  // Folds `count` stored samples from `position` (every second one in pair
  // mode) into the scanner's minimum and maximum.
  void Fold(LONGLONG position, LONGLONG count, bool pairs) {
    // The globals hold scaled values while the scanner compares raw ones, so they are divided by
    // the scale before the scan and multiplied back after it. Without this a float record's
    // samples would be compared with numbers of the 24-bit scale. `count` must be at least 1.
    Seek(position);
    const float k = scale();
    g_ScanMin /= k;
    g_ScanMax /= k;
    ScanMinMax(ptr_, count, pairs);
    g_ScanMin *= k;
    g_ScanMax *= k;
    // In pair mode the scan does not step over the partner of its last sample. With count 6 it
    // reads three values and skips two, moving 5 and not 6, so the next column's Seek sees a
    // difference and moves the pointer.
    at_ += pairs ? 2 * ((count + 1) / 2) - 1 : count;
  }

 private:
  VPointer* ptr_ = nullptr;
  LONGLONG at_ = 0;
};

// `any` is false for a column beyond the stored samples; such a column gets no gain and is not
// drawn.
struct Column {
  float min, max;
  bool any;
  LONGLONG frame;  // position of the column in frames of the painted record
};

// Stays the same through the descent into overviews except for sourceFactor, which is 1 for
// samples, 128 for the first overview and 16384 for the second.
struct PaintArgs {
  ProjektInfo* project;
  SampleInfo* track;
  DrawRequest* request;
  BOOL labels, marks;
  COLORREF wave, background;
  int band;
  DWORD styles;
  double scaleLimit;
  double sourceFactor;  // source samples per frame of the painted record
};

bool IsObjectPaint(const PaintArgs& a) { return a.request && a.request->dr_Object; }

// An object's gradient: its own colour darkened and brightened by 32, else
// the object colours of the table (the selected ones when selected).
void ObjectGradient(const PlayListEntry* o, COLORREF* top, COLORREF* bottom) {
  *top = g_Colors.BackGround;
  *bottom = g_Colors.BackGround2;
  // Selection wins over the object's own colour. A colour of 0 counts as none, and one equal to
  // the table's background also keeps the table's pair of colours.
  if (o->ple_Flags & OF_SELECTED) {
    *top = g_Colors.SelectedObjectColor;
    *bottom = g_Colors.SelectedObjectColor2;
  } else if (o->ple_BackColor != 0 && o->ple_BackColor != g_Colors.BackGround) {
    *top = Shifted(o->ple_BackColor, -32);
    *bottom = Shifted(o->ple_BackColor, 32);
  }
}

// The object's background within its pixel range; the part that the
// following object overlaps is painted in the crossfade colour or in the
// following object's gradient.
void PaintObjectBackground(const PaintArgs& a, HDC dc, const Lane& lane) {
  const PlayListEntry* o = a.request->dr_Object;
  LONG left = std::max(lane.left, a.request->dr_PixelLeft);
  LONG right = std::min(lane.left + lane.width, a.request->dr_PixelRight);
  // A right edge below the left one, as in the request's defaults 0 and -1, means that no range
  // was given, so the whole lane is filled.
  if (a.request->dr_PixelRight < a.request->dr_PixelLeft) left = lane.left, right = lane.left + lane.width;
  if (a.styles & WP_TRANSPARENT) {
    FillOrientedRect(a.project, dc, left, lane.top, right, lane.top + lane.height + 2, a.background);
    return;
  }
  // The gradient comes with band 0 alone; band 1 draws its bars onto what is already there.
  if (a.band != 0) return;
  COLORREF top, bottom;
  ObjectGradient(o, &top, &bottom);
  const LONG rows = lane.height + 2;
  // Dividing by rows - 1 lets the last row reach fraction 1 exactly; the maximum avoids a division
  // by zero for a single row.
  const double df = 1.0 / std::max<LONG>(1, rows - 1);
  // Without an overlap the split is the right edge and the second part is empty. With a range of
  // 100 to 300 and an overlap from 260, the object's own gradient fills 100 to 259 and the overlap
  // 260 to 299. A split short of the right edge also implies that dr_Next is set, which the code
  // below relies on.
  const LONG split = a.request->dr_Next && a.request->dr_CrossfadeX >= 0
                         ? std::clamp(a.request->dr_CrossfadeX, left, right)
                         : right;
  PaintGradient(a.project, dc, left, split, lane.top, rows, top, bottom, 0.0, df);
  if (split >= right) return;
  if (a.styles & WP_HIGHLIGHT_CROSSFADES) {
    FillOrientedRect(a.project, dc, split, lane.top, right, lane.top + rows, g_Colors.VipBackgroundCrossFade);
  } else {
    ObjectGradient(a.request->dr_Next, &top, &bottom);
    PaintGradient(a.project, dc, split, right, lane.top, rows, top, bottom, 0.0, df);
  }
}

// A virtual project's lane: one gradient running over all visible tracks
// of the display.
void PaintVipBackground(const PaintArgs& a, HDC dc, const Lane& lane, SampleInfo* track, const DisplayInfo* di) {
  if (a.styles & WP_TRANSPARENT) {
    FillOrientedRect(a.project, dc, lane.left, lane.top, lane.left + lane.width, lane.top + lane.height + 2,
                     a.background);
    return;
  }
  const LONG d = std::clamp<LONG>(di->di_DisplayIndex, 0, 2);
  const LONG first = a.project->pi_VisibleStartChannels[d];
  const LONG visible = std::max<LONG>(1, a.project->pi_VisibleEndChannels[d] - first);
  LONG index = 0;
  // Counts the tracks ahead of this one in the whole channel list, hidden ones included; the first
  // visible index is subtracted afterwards.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&a.project->pi_Channels); t && t != track; t = NextEntry(t)) ++index;
  // With visible tracks from 2 up to but excluding 6, track 4 starts at (4 - 2) / 4 = 0.5 and its
  // height covers a quarter of the gradient, so the next lane continues at 0.75.
  const double f0 = static_cast<double>(index - first) / visible;
  const double df = 1.0 / (static_cast<double>(visible) * std::max<LONG>(1, lane.height));
  PaintGradient(a.project, dc, lane.left, lane.left + lane.width, lane.top, lane.height + 2, g_Colors.VipBackground,
                g_Colors.VipBackground2, f0, df);
}

// Puts the text alignment back, while the text colour and the transparent background mode stay set
// on the dc.
void CentredText(const ProjektInfo* p, HDC dc, const Lane& lane, const char* text, COLORREF colour) {
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  const UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  OrientedTextOut(p, dc, lane.left + lane.width / 2, lane.top + lane.height / 2, text,
                  static_cast<int>(std::strlen(text)));
  SetTextAlign(dc, oldAlign);
}

// `start` and `end` count frames of `si`, which is the channel itself at level 0 and an overview
// below that. The background and the "EMPTY" text belong to level 0, so a nested call adds just
// the waveform, envelope and grid to what is there.
PaintResult Paint(const PaintArgs& a, SampleInfo* si, DisplayInfo* di, HDC dc, LONGLONG start, LONGLONG end,
                  int level) {
  ProjektInfo* project = a.project;
  PaintResult result;
  result.level = level;
  const Lane lane{di->di_Left, di->di_Top, di->di_Width, di->di_Height};
  const bool object = IsObjectPaint(a);
  const bool vip = !object && project->pi_Type == PROJECT_VIP;
  double v1 = di->di_TopValue, v0 = di->di_BottomValue;
  if (level == 0 && a.background != kNoColour) {
    if (object) {
      PaintObjectBackground(a, dc, lane);
    } else if (vip) {
      PaintVipBackground(a, dc, lane, a.track, di);
    } else if (a.styles & WP_TRANSPARENT) {
      FillOrientedRect(project, dc, lane.left, lane.top, lane.left + lane.width, lane.top + lane.height + 2,
                       a.background);
    } else if (a.band == 0) {
      // A wave project's channel: the arrangement gradient in grey.
      const LONG rows = lane.height + 2;
      PaintGradient(project, dc, lane.left, lane.left + lane.width, lane.top, rows, GreyOf(g_Colors.BackGround),
                    GreyOf(g_Colors.BackGround2), 0.0, 1.0 / std::max<LONG>(1, rows - 1));
    }
  }
  result.topValue = static_cast<float>(v1);
  result.bottomValue = static_cast<float>(v0);
  // A lane this small gets its background and nothing else; the result still reports the value
  // range.
  if (lane.height < 3 || lane.width < 3) return result;
  if (vip) {
    // A display from 32768 to -32768 spans exactly 65536 and gets no shade; one from 40000 to
    // -40000 spans 80000 and does.
    if (static_cast<double>(di->di_TopValue) - di->di_BottomValue > 65536.0) ShadeAboveFullScale(project, di, dc);
    // With the arrangement areas shown, the upper half of a lane works on
    // play cursor and range, the lower half on objects.
    const bool areas = (GetMouseMode(project) & 0x800) != 0;
    const LONG middle = lane.top + lane.height / 2;
    if (lane.height > 40 && areas && (a.styles & WP_ARRANGEMENT_TEXT) && !(a.styles & WP_TRANSPARENT)) {
      DrawLabelText(project, dc, lane.left + 10, middle - 20, "Play Cursor and Range Manipulation Area",
                    lane.width - 10, g_Colors.BackGround, LT_SHADOW_LIGHTER, 0);
      DrawLabelText(project, dc, lane.left + 10, middle, "Object Manipulation Area", lane.width - 10,
                    g_Colors.BackGround, LT_SHADOW_LIGHTER, 0);
    }
    result.objects = DrawTrackObjects(project, a.track, di, dc, FALSE, a.labels, a.marks, a.request);
    DrawEnvelopes(project, a.track, di, dc);
    if (lane.height >= 21 && areas) {
      HPEN pen = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
      HGDIOBJ old = SelectObject(dc, pen);
      OrientedMoveTo(project, dc, lane.left, middle);
      OrientedLineTo(project, dc, lane.left + lane.width, middle);
      // The old pen has to be selected again first, because GDI does not delete a pen that is
      // still selected into a dc.
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    return result;
  }
  if (si->si_Length < 1 || project->pi_Length < 1) {
    if (level == 0) {
      DrawLabelText(project, dc, lane.left + lane.width / 2 - 16, lane.top + lane.height / 2 - 2 - 6, "EMPTY",
                    lane.width, RGB(255, 0, 0), 0, 0);
      result.empty = true;
    }
    return result;
  }
  // A column would fold more than 128 values: the overview serves.
  if (si->si_Overview && si->si_Overview->si_Length > 0 && static_cast<LONGLONG>(lane.width) * 128 < end - start) {
    // For a lane 800 wide the limit is 102400 frames. A range of 200000 goes to the overview as
    // 1562 frames and is painted there; 20000000 becomes 156250, still too long, and descends once
    // more if that overview has one of its own. a.track stays the channel, so its pending flag is
    // still seen further down.
    PaintArgs nested = a;
    nested.sourceFactor = a.sourceFactor * 128.0;
    return Paint(nested, si->si_Overview, di, dc, start / 128, end / 128, level + 1);
  }
  if (a.wave == kNoColour) return result;
  // The overview is still being built: its values cannot be trusted yet.
  if ((a.track->si_Flags2 & SF2_PEAKS_PENDING) || (si->si_Flags2 & SF2_PEAKS_PENDING)) {
    CentredText(project, dc, lane, "Building Graphic", RGB(0, 0, 0));
    result.building = true;
    return result;
  }

  const bool stereo = si->si_Channels == 2;
  const bool pairs = stereo && (a.styles & WP_SEPARATE_STEREO);
  // From here on positions count stored samples, where stereo sides alternate. Frames 1000 to 1400
  // of a stereo record become p0 = 2000 and n = 800; painted separately, band 1 starts at 2001 and
  // moves in steps of 2.
  const LONGLONG step = pairs ? 2 : 1;
  const LONGLONG p0 = stereo ? start * 2 + (pairs ? a.band : 0) : start;
  const LONGLONG n = stereo ? (end - start) * 2 : end - start;
  const LONGLONG stored = si->si_Length;
  // The divisor is width + 1 because that many columns are gathered, both edges included.
  const double perColumn = static_cast<double>(n) / (lane.width + 1);
  const bool many = lane.width < n;
  const bool overview = level > 0;

  // The start is held to the last stored sample, so a view beginning past the record's end still
  // opens its pointer inside it; the columns there then come out as not present.
  SampleReader reader(si, std::min(p0, std::max<LONGLONG>(0, stored - 1)));
  if (!reader.ok()) return result;
  auto fold = [&](LONGLONG from, LONGLONG to) {
    Column c{0.0f, 0.0f, false, 0};
    // Rounding to one stereo side can make both ends equal; the column then still folds one value.
    if (to <= from) to = from + step;
    to = std::min(to, stored);
    if (from >= to) return c;
    // Seeding with zero keeps zero inside each folded range: samples from 100 to 300 give 0 to
    // 300, so the bar reaches the zero line.
    g_ScanMin = g_ScanMax = 0.0f;
    reader.Fold(from, to - from, pairs);
    c.min = g_ScanMin;
    c.max = g_ScanMax;
    c.any = true;
    // Overview values are taken as peaks and mirrored: a maximum of 500 is drawn from -500 to 500.
    if (overview) c.min = -c.max;
    return c;
  };
  auto single = [&](LONGLONG at) {
    Column c{0.0f, 0.0f, at < stored, 0};
    if (!c.any) return c;
    float v = reader.At(at);
    if (stereo && !pairs && at + 1 < stored) {
      const float w = reader.At(at + 1);
      // When both sides share one band the louder one by magnitude is shown with its sign: -900
      // against 400 gives -900.
      if (std::fabs(w) > std::fabs(v)) v = w;
    }
    c.max = v;
    c.min = overview ? -v : v;
    return c;
  };
  auto columnAt = [&](LONG c) {
    LONGLONG p = p0 + static_cast<LONGLONG>(c * perColumn);
    // An odd distance from p0 would land on the other stereo side. With p0 = 2001 an offset of 5
    // gives 2006, which is taken back to 2005.
    if (pairs && ((p - p0) & 1)) --p;
    // In a joint stereo paint each column starts on the first sample of a frame.
    if (stereo && !pairs) p &= ~1LL;
    Column col;
    if (many) {
      // The end comes from the same formula as the next column's start, so no samples are missed
      // between columns.
      LONGLONG next = p0 + static_cast<LONGLONG>((c + 1) * perColumn);
      if (pairs && ((next - p0) & 1)) --next;
      col = fold(p, next);
    } else {
      col = single(p);
    }
    col.frame = stereo ? p / 2 : p;
    return col;
  };
  // Everything is read before the first bar is drawn, since auto-scaling needs the extremes of all
  // columns.
  std::vector<Column> columns(static_cast<size_t>(lane.width) + 1);
  {
    // Page reads of a redraw are never cut short by an abort request.
    const LONG keep = g_KeepRunning.load(), armed = g_AbortCheckArmed.load();
    g_KeepRunning = 1;
    g_AbortCheckArmed = 0;
    for (LONG c = 0; c <= lane.width; ++c) columns[static_cast<size_t>(c)] = columnAt(c);
    // The earlier values return, so an abort requested before the redraw still counts after it.
    g_KeepRunning = keep;
    g_AbortCheckArmed = armed;
  }

  // An object's waveform follows its volume and fades.
  if (object && !(a.styles & WP_NO_FADE_SCALING))
    for (Column& c : columns)
      if (c.any)
        ApplyObjectGain(a.request->dr_Object, static_cast<LONG>(std::min(c.frame * a.sourceFactor, 2147483647.0)),
                        &c.max, &c.min, a.request);

  if (a.styles & WP_AUTOSCALE) {
    float m = 0.0f, mx = 0.0f;
    for (const Column& c : columns) {
      m = std::min(m, c.min);
      mx = std::max(mx, c.max);
    }
    // The limits of 128 keep near silence from being blown up to full height. With a range of
    // 32768 to -32768 and peaks of 8192 and -4096 the factors are 4 and 8; the smaller one is
    // taken and the range becomes 8192 to -8192. A range that does not have zero strictly inside
    // gives a factor of zero or less and is left alone.
    const double f = std::min(v0 / std::min<double>(m, -128.0), v1 / std::max<double>(mx, 128.0));
    if (f > 0.0 && std::isfinite(f)) {
      v0 /= f;
      v1 /= f;
    }
  }
  double span = v1 - v0;
  if (span == 0.0) span = 1.0;
  const double k = lane.height / span;
  // This is the y of value zero: for a lane 200 high with values from 32768 to -32768 it lies 100
  // below the top.
  LONG y0 = static_cast<LONG>(lane.height * v1 / span + lane.top);
  if (object && !(a.styles & WP_HALVE)) {
    // An object's waveform is centred in its rectangle.
    v1 = span / 2;
    v0 = -span / 2;
    y0 = lane.top + lane.height / 2;
  }
  // Single-sample bars start at the zero line; when zero is outside the visible range they start
  // at the nearer lane edge.
  LONG zero = y0;
  if (v0 > 0) zero = lane.top + lane.height;
  if (v1 < 0) zero = lane.top;
  const LONG bottomY = lane.top + lane.height;
  result.topValue = static_cast<float>(v1);
  result.bottomValue = static_cast<float>(v0);

  COLORREF wave = a.wave;
  if (object) wave = ObjectWaveColour(a.request->dr_Object, a.request->dr_ObjectIndex, wave, a.styles);
  const COLORREF highlight = object ? HighlightColour(wave, a.request->dr_GreyHighlight) : wave;
  const bool bars = !(a.styles & WP_ENVELOPE_ONLY);
  const bool envelope = a.styles & (WP_ENVELOPE_ONLY | WP_DRAW_ENVELOPE);
  const bool merge = (a.styles & WP_TRANSPARENT) != 0;
  HPEN wavePen = merge ? CreatePen(PS_SOLID, 1, wave) : nullptr;
  HPEN highlightPen = merge ? CreatePen(PS_SOLID, 1, highlight) : nullptr;
  // R2_MERGEPEN ORs the pen with the pixels already there, so overlapping drawings show through
  // each other.
  const int oldRop = merge ? SetROP2(dc, R2_MERGEPEN) : 0;
  HGDIOBJ oldPen = merge ? SelectObject(dc, wavePen) : nullptr;
  std::vector<POINT> tops, bottoms;
  const int b = std::clamp(a.band, 0, 1);
  // A request that has been painted before continues its lines from the stored y. The first paint
  // starts from the middle of the lane, or from the bottom for an object in half height.
  if (a.request && a.request->dr_LastTop[b] >= 0) {
    tops.push_back({lane.left, a.request->dr_LastTop[b]});
    bottoms.push_back({lane.left, a.request->dr_LastBottom[b]});
  } else {
    const LONG from = (object && (a.styles & WP_HALVE)) ? bottomY : lane.top + lane.height / 2;
    tops.push_back({lane.left, from});
    bottoms.push_back({lane.left, from});
  }
  // "Interleaved": where a crossfaded start lies over its predecessor, only
  // every second column is drawn, so that both objects show.
  const PlayListEntry* self = object ? a.request->dr_Object : nullptr;
  const PlayListEntry* previous =
      self && (a.styles & WP_INTERLEAVED) && (self->ple_Flags & OF_CROSSFADE)
          ? PrevEntry(const_cast<PlayListEntry*>(self))
          : nullptr;
  // A looped predecessor does not count, so the crossfaded start is then drawn in full.
  if (previous && (previous->ple_Flags & OF_LOOP)) previous = nullptr;
  const double rate = self && self->ple_RateFactor > 0.0f ? self->ple_RateFactor : 1.0;
  // Copied bars go out in one call per colour; they never overlap.
  const bool batchBars = bars && !merge && GetROP2(dc) == R2_COPYPEN;
  std::vector<VBar> waveBars, litBars;
  for (LONG c = 0; c <= lane.width; ++c) {
    const Column& col = columns[static_cast<size_t>(c)];
    if (!col.any) continue;
    double mx = col.max, mn = col.min;
    // A column entirely above or below the visible values is left out, and the envelope lines run
    // straight across the gap.
    if (mx < v0 || mn > v1) continue;
    mx = std::min(mx, v1 * a.scaleLimit);
    const LONG x = lane.left + c;
    // With y0 = 100 and a lane 200 high for 65536 values, a column from -8192 to 16384 runs from y
    // 50 to 125. A single sample of -8192 gives top 125 and bottom 100, so the two can be in
    // reverse order; the line and envelope code below sorts them.
    LONG top = y0 - static_cast<LONG>(std::lround(k * mx));
    LONG bottom;
    if (many || overview) {
      bottom = mn >= v0 ? y0 - static_cast<LONG>(std::lround(k * mn)) : bottomY;
    } else {
      bottom = zero;  // one sample: from its value to the zero line
      if (mx > v1) top = lane.top;
    }
    top = std::clamp(top, lane.top, bottomY);
    bottom = std::clamp(bottom, lane.top, bottomY);
    const LONGLONG source = static_cast<LONGLONG>(col.frame * a.sourceFactor);
    if (previous) {
      // Takes the source position back to the arrangement: start 10000, source start 2000, source
      // 6000 and rate 2 give 12000 without a loop offset. Interleaving ends where the
      // predecessor's drawing ends.
      const double at = self->ple_StartZeit + (source - self->ple_SourceStart + a.request->dr_LoopOffset) / rate;
      const bool odd = (x & 1) != 0;
      // An object with an even index keeps the odd x, one with an odd index the even x. The test
      // uses the lane's x and not the column number, so the pattern does not shift with the lane's
      // left edge.
      if (at < previous->ple_DrawEnd && odd != ((a.request->dr_ObjectIndex & 1) == 0)) continue;
    }
    // The end of the span is exclusive, so the default of 0 to -1 highlights nothing.
    const bool lit = object && source >= a.request->dr_HighlightFrom && source < a.request->dr_HighlightTo;
    if (bars) {
      if (merge) {
        SelectObject(dc, lit ? highlightPen : wavePen);
        OrientedLine(project, dc, x, std::min(top, bottom), x, std::max(top, bottom) + 1);
      } else if (batchBars) {
        (lit ? litBars : waveBars).push_back(VBar{x, top, bottom});
      } else {
        OrientedVBar(project, dc, x, top, bottom, lit ? highlight : wave);
      }
    }
    tops.push_back({x, std::min(top, bottom)});
    bottoms.push_back({x, std::max(top, bottom)});
  }
  FillOrientedVBars(project, dc, waveBars, wave);
  FillOrientedVBars(project, dc, litBars, highlight);
  if (merge) {
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
    DeleteObject(wavePen);
    DeleteObject(highlightPen);
  }
  if (envelope && !tops.empty()) {
    HPEN pen = CreatePen(PS_SOLID, 1, (a.styles & WP_ENVELOPE_ONLY) ? wave : g_Colors.Envelopes);
    HGDIOBJ old = SelectObject(dc, pen);
    const bool both = !(object && (a.styles & WP_HALVE));
    for (const std::vector<POINT>* line : {&tops, &bottoms}) {
      if (line == &bottoms && !both) break;
      OrientedMoveTo(project, dc, (*line)[0].x, (*line)[0].y);
      if (GetROP2(dc) == R2_COPYPEN) {
        // Copied, the segments one by one cover what the polyline does.
        std::vector<POINT> pts = *line;
        // PolylineTo is plain GDI and knows nothing of the project's orientation, so the points
        // are swapped here; the other calls do this through the Oriented functions.
        if (IsVerticalLayout(project))
          for (POINT& pt : pts) std::swap(pt.x, pt.y);
        PolylineTo(dc, pts.data(), static_cast<DWORD>(pts.size()));
      } else {
        for (const POINT& pt : *line) OrientedLineTo(project, dc, pt.x, pt.y);
      }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (a.request && !tops.empty()) {
    // Kept for the next paint with this request, which starts its envelope at these heights.
    a.request->dr_LastTop[b] = tops.back().y;
    a.request->dr_LastBottom[b] = bottoms.back().y;
  }
  // The value grid once single values are several pixels apart.
  if (2 * span < lane.height && a.background != kNoColour) {
    // The lines have the background's colour, so they show as cuts through the bars.
    HPEN pen = CreatePen(PS_SOLID, 1, a.background);
    HGDIOBJ old = SelectObject(dc, pen);
    double last = std::floor(v1);
    for (LONG row = 0; row < lane.height; ++row) {
      // A line is drawn where the truncated value changes. With values from 5 to -5 on 200 rows a
      // value is 20 rows high: row 1 turns from 5 to 4 and gets a line, then row 21 for 3.
      // Truncation towards zero joins the rows on both sides of zero, and zero itself gets no
      // line.
      const double v = std::trunc(v1 - row * span / lane.height);
      if (v != last && v != 0.0) {
        OrientedMoveTo(project, dc, lane.left, lane.top + row);
        OrientedLineTo(project, dc, lane.left + lane.width, lane.top + row);
        ++result.gridLines;
      }
      last = v;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  return result;
}

}  // namespace

// Compares raw sample values; a null pointer or a count below 1 leaves the extremes as they were
// seeded.
void ScanMinMax(VPointer* ptr, LONGLONG count, bool pairs) {
  if (!ptr || count <= 0) return;
  const LONGLONG reads = pairs ? (count + 1) / 2 : count;
  for (LONGLONG i = 0; i < reads; ++i) {
    const float v = ReadSample(ptr);
    g_ScanMin = std::min(g_ScanMin, v);
    g_ScanMax = std::max(g_ScanMax, v);
    // The second sample of the pair is stepped over.
    if (pairs && i + 1 < reads) ReadSample(ptr);
  }
}

COLORREF GreyOf(COLORREF colour) {
  const LONG g = (Component(colour, 0) + Component(colour, 8) + Component(colour, 16)) / 3;
  return RGB(g, g, g);
}

COLORREF AboveFullScaleColour(COLORREF background) {
  // Clearing the two low bits of each part makes the division by 4 exact, so no remainder spills
  // into the part below. 0x808080 becomes 0x606060, and the addition raises red and green to give
  // 0x60689E; the largest red, 0xBD + 0x3E, still fits its byte.
  return static_cast<COLORREF>(((background & 0xFCFCFCFCu) * 3) / 4 + 0x83Eu);
}

void ShadeAboveFullScale(ProjektInfo* project, const DisplayInfo* di, HDC dc) {
  if (!project || !di || !dc) return;
  const LONG y = ValueToPixel(di, 32768.0f);
  // When value 32768 lies at or above the lane's top, there is nothing to shade.
  if (y <= di->di_Top) return;
  FillOrientedRect(project, dc, di->di_Left, di->di_Top, di->di_Left + di->di_Width, y,
                   AboveFullScaleColour(g_Colors.BackGround));
}

COLORREF ObjectWaveColour(const PlayListEntry* object, LONG index, COLORREF wave, DWORD styles) {
  if (!object) return wave;
  // The edited object's colour comes before the styles, and below a group colour replaces the red
  // or blue chosen by index.
  if (IsEditedObject(object)) return kEditedObjectColour;
  if (styles & WP_DRAW_SAMPLES) {
    if (styles & WP_RED_BLUE) wave = (index & 1) ? RGB(255, 0, 0) : RGB(0, 0, 255);
    if ((styles & WP_GROUP_COLOURS) && object->ple_Group != 0) wave = kGroupColours[object->ple_Group % 16];
  }
  return wave;
}

COLORREF HighlightColour(COLORREF wave, bool grey) {
  if (grey) return 0xC8C8C8;
  // A quarter of the colour on a light base: 0xFF0000 gives 0x3F0000 + 0xA5A5A5 = 0xE4A5A5. The
  // mask keeps the low bits of one part out of the next.
  return (wave & 0xFCFCFC) / 4 + 0xA5A5A5;
}

void ApplyObjectGain(const PlayListEntry* object, LONG position, float* max, float* min, const DrawRequest* request) {
  if (!object || !max || !min) return;
  // Source start 1000, position 5000 and rate factor 2 give 2000, the distance into the object at
  // which the fades are looked up.
  double offset = static_cast<double>(position) - object->ple_SourceStart;
  if (request && request->dr_Looped) offset += request->dr_LoopOffset;
  if (object->ple_RateFactor > 0.0f && object->ple_RateFactor != 1.0f) offset /= object->ple_RateFactor;
  const SampleInfo* track = request ? request->dr_Track : nullptr;
  // Volume runs from -32768 (gain 0) to 32767 (gain 1); without a track the gain starts at 1.
  const double volume = track ? track->si_Volume : 32767;
  double gain = (volume + 32768.0) / 65535.0;
  // Converting a double outside the range of LONG is undefined, so the offset is limited first.
  const LONG at = static_cast<LONG>(std::clamp(offset, -2.0e9, 2.0e9));
  gain *= static_cast<double>(FadeInGain(object, at)) * static_cast<double>(FadeOutGain(object, at));
  *max = static_cast<float>(*max * gain);
  *min = static_cast<float>(*min * gain);
}

PaintResult PaintTrackSamples(ProjektInfo* project, SampleInfo* si, DisplayInfo* di, HDC dc, COLORREF wave,
                              COLORREF background, int band, DWORD styles, double scaleLimit, SampleInfo* track,
                              DrawRequest* request, BOOL labels, BOOL marks) {
  if (!project || !si || !di || !dc) return PaintResult{};
  // A display whose first sample lies after its last is painted in ascending order: 200 to 100
  // becomes 100 to 200.
  LONGLONG start = std::min(di->di_FirstSample, di->di_LastSample);
  LONGLONG end = std::max(di->di_FirstSample, di->di_LastSample);
  const PaintArgs args{project, track ? track : si, request, labels, marks, wave, background, band, styles,
                       scaleLimit, 1.0};
  PaintResult r = Paint(args, si, di, dc, start, end, 0);
  RememberDrawnSections(di);
  return r;
}
