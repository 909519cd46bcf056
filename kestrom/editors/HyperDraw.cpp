/*
 * Draws and edits a lane of value points inside an arrange object, such as a controller curve or
 * note velocities. A small setting in the sequence is turned into a definition, and the definition
 * picks the events that count as points. A drag is tried on temporary copies of the sequence,
 * which gPreview makes the paint code show, and the release applies the same change to the real
 * one. Slopes are filled with extra points marked temporary, which an edit removes at its start
 * and makes again at its end. Event pointers hold only until song memory moves, so code that
 * inserts events copies plain values out first or gathers the points again.
 */
#include "kestrom/editors/HyperDraw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Regions.h"
#include "host/kernel/Time.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ArrangeEditing.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/song/HyperSets.h"
#include "kestrom/song/LaunchEdits.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

constexpr int kTicks = 256;           // position units a tick
constexpr int32_t kQuarter = 960;     // ticks
constexpr int kSustain = 64;
constexpr int kArrangeFontNumber = 2;  // the arrange's rows and names
constexpr COLORREF kLaneBack = RGB(0xF8, 0xF8, 0xF0);
constexpr COLORREF kLaneFrame = RGB(0x50, 0x50, 0x50);
constexpr COLORREF kLaneNote = RGB(0x90, 0x90, 0xA0);
constexpr int32_t kFarTicks = 120;  // points further apart hold their value
// Indexed by controller number modulo 8, for the lane's own curve and for the background dots
// alike, so controller 10 has colour 2 in both.
const COLORREF kLaneColours[8] = {RGB(0xC0, 0x20, 0x20), RGB(0x20, 0x80, 0x20), RGB(0x20, 0x40, 0xC0),
                                  RGB(0xA0, 0x60, 0x00), RGB(0x80, 0x20, 0xA0), RGB(0x00, 0x80, 0x90),
                                  RGB(0x90, 0x90, 0x20), RGB(0x60, 0x60, 0x60)};

// The low byte of an event's first word is not part of the position. Code that moves an event has
// to keep that byte, as ApplyDrag does.
int32_t Pos(const uint8_t* e) { return Get32(e) & ~0xFF; }
int ValueOf(const uint8_t* e) { return e[4] & 0x7F; }
// The top bit of the value byte marks a point that FillInterpolatedPoints made; the value is the
// lower seven bits.
bool Temporary(const uint8_t* e) { return (e[4] & 0x80) != 0; }
uint8_t* Events(int32_t seq) { return SeqUsable(seq) ? ObjectEvents(GetSeq(seq)) : nullptr; }
bool NoteLane(const uint8_t* def) { return (def[DefField::Status] & 0xF0) == kStatusNote; }
bool ProgramLane(const uint8_t* def) { return (def[DefField::Status] & 0xF0) == kStatusProgram; }
bool SustainLane(const uint8_t* def) {
  return (def[DefField::Status] & 0xF0) == kStatusControl && def[DefField::Data1] == kSustain;
}
// Points match the definition; the walk takes no note-offs.
bool IsPoint(const uint8_t* def, const uint8_t* e) { return e[0] >= 0x80 && DefinitionMatches(def, e); }

// The pointers are in list order and may go stale once events are inserted, sorted or compacted.
std::vector<uint8_t*> Points(int32_t seq, const uint8_t* def) {
  std::vector<uint8_t*> out;
  for (uint8_t* e = FirstHead(Events(seq)); e; e = NextEvent(e))
    if (IsPoint(def, e)) out.push_back(e);
  return out;
}

// The value is written again after the insertion, so that bit 7, the temporary mark, ends up as
// given. The new point is left unselected; null means that it could not be inserted.
uint8_t* InsertPoint(int32_t seq, const uint8_t* def, int32_t position, int value) {
  uint8_t e[24];
  BuildDefinitionEvent(e, def);
  e[4] = static_cast<uint8_t>(value);
  uint8_t* n = InsertEventIntoSeq(kSeqTable, seq, position, e, false);
  if (n) {
    n[4] = static_cast<uint8_t>(value);
    n[5] &= 0x7F;
  }
  return n;
}

COLORREF LaneColour(const uint8_t* def) {
  switch (def[DefField::Status] & 0xF0) {
    case kStatusControl: case 0x50: return kLaneColours[def[DefField::Data1] % 8];
    case 0xD0: return RGB(0x00, 0x60, 0x60);
    case 0xE0: return RGB(0x80, 0x00, 0x40);
    default: return RGB(0x20, 0x20, 0x20);
  }
}

void Line(int x0, int y0, int x1, int y1, COLORREF c) {
  if (y0 == y1) {
    PaintRectInColor(std::min(x0, x1), y0, std::abs(x1 - x0) + 1, 1, c);
    return;
  }
  // One step for each pixel of the longer side leaves no gaps. The count is at least 1, since
  // level lines were handled above, so the division is never by zero.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i)
    PaintRectInColor(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, 1, 1, c);
}

// The label: the fixed channel and the kind, at the lane's top, or above its
// lower edge when the first point lies in the upper half.
void DrawLaneLabel(const uint8_t* setting, const uint8_t* def, int x, int y, int h, int firstValue) {
  std::string t;
  // The channel is stored from 0 and shown from 1: a fixed channel of 1 on controller 7 reads
  // "2,7".
  if (setting[2] & kLaneFixedChannel) t = std::to_string((setting[2] & 0x0F) + 1) + ",";
  const int type = setting[3];
  const int mid = y + h / 2;
  if (type == kLaneProgram) t += "Program";
  else if (type == kLanePressure) t += "C-Press";
  else if (type == kLanePitchBend) t += "Bender";
  else if (type != kLaneVelocity) t += std::to_string(def[DefField::Data1] & 0x7F);
  // Pitch bend and the centred controllers draw their centre line.
  if (type == kLanePitchBend || type == 8 || type == 10 || (type >= 71 && type <= 74))
    Line(x, mid, x + 4000, mid, RGB(0xB0, 0xB0, 0xB0));
  const int font = Port().fontNumber;
  TextFont(100);
  // An empty lane passes 0 as its first value, so its label sits at the top.
  const int ty = firstValue >= 64 ? y + h - Port().cellHeight - 1 : y;
  const int mode = Port().textMode;
  Port().textMode = kTextPlain;
  PushPortForeColor();
  SetForeColor(kLaneFrame);
  DrawString(x + 2, ty, t.c_str());
  PopPortForeColor();
  Port().textMode = mode;
  TextFont(font);
}

// With 10 ticks a pixel, a position 960 ticks past bar 1 falls 96 pixels right of the object's
// left edge. A scale below 1 counts as 1, which keeps the division from failing.
int ColumnOf(int objectLeft, int32_t position, int tpp) {
  return objectLeft + static_cast<int>(((int64_t{position} - kBar1) / kTicks) / std::max(1, tpp));
}

// Gives the position of a pixel's left edge, so going from a position to its column and back can
// land up to tpp - 1 ticks early.
int32_t PositionAtColumn(int objectLeft, int x, int tpp) {
  return kBar1 + static_cast<int32_t>(int64_t{x - objectLeft} * std::max(1, tpp) * kTicks);
}

}  // namespace

uint8_t* HyperDrawSetting(int32_t sequence) {
  return SeqUsable(sequence) ? GetSeq(sequence) + kHyperDrawSetting : nullptr;
}

// Also writes to the setting: without a fixed channel, the low four bits of byte 2 take the track
// instrument's channel, or 0 when no instrument of a fitting type is found. A caller that must
// keep its setting passes a copy.
void HyperDrawDefinition(int32_t sequence, uint8_t* setting, uint8_t* def) {
  MakeTemplateDefinition(def);
  const bool fixed = (setting[2] & kLaneFixedChannel) != 0;
  int channel = setting[2] & 0x0F;
  if (!fixed) {
    channel = 0;
    const int32_t instrument = SeqTrackInstrument(sequence);
    if (const uint8_t* o = instrument >= 0 ? GetEnvObject(instrument) : nullptr) {
      const int type = o[EnvField::Type];
      if (type == 0 || type == 5 || type == 18) channel = o[EnvField::Channel] & 0x0F;
    }
    setting[2] = static_cast<uint8_t>((setting[2] & 0xF0) | channel);
  }
  def[DefField::Cha] = static_cast<uint8_t>(fixed ? channel : (channel | 0x80));
  const int type = setting[3];
  if (setting[2] & kLaneAutomation) {
    def[DefField::Status] = static_cast<uint8_t>(0x50 | channel);
    def[DefField::Data1] = static_cast<uint8_t>(type);
  } else if (type == kLanePressure) {
    def[DefField::Status] = 0xD0;
    def[DefField::Data1] = 0x80;
  } else if (type == kLanePitchBend) {
    def[DefField::Status] = 0xE0;
    def[DefField::Data1] = 0x80;
  } else if (type == kLaneProgram) {
    def[DefField::Status] = 0xC0;
    def[DefField::Data1] = 0x80;
  } else if (type == kLaneVelocity) {
    def[DefField::Status] = kStatusNote;
    def[DefField::Data1] = 0x80;
  } else {
    def[DefField::Status] = kStatusControl;
    def[DefField::Data1] = static_cast<uint8_t>((type & 0x80) ? 0 : type);
  }
  // The channel joins the status here, whatever the kind: pressure on channel 3 gives 0xD3.
  def[DefField::Status] = static_cast<uint8_t>((def[DefField::Status] & 0xF0) | channel);
  SyncDefinitionChannel(def);
}

// Three pixels stay free above and below. In a lane 46 high the span is 40, so value 64 lies 20
// above the lowest place, at top + 23.
int LaneValueY(int value, int top, int height) {
  const int span = std::max(1, height - 6);
  return top + 3 + span - std::clamp(value, 0, 127) * span / 127;
}

// Half a span is added to round. At top + 23 in a lane 46 high the distance is 20, and (20 * 127 +
// 20) / 40 gives 64 again. In a span below 127 pixels several values share a pixel, so the way
// back is not exact for each value.
int LaneValueAt(int y, int top, int height) {
  const int span = std::max(1, height - 6);
  const int d = top + 3 + span - y;
  return std::clamp(d < 0 ? 0 : (d * 127 + span / 2) / span, 0, 127);
}

// A lane needs a row higher than 27 pixels and a sequence that is neither a folder nor an alias. A
// kind byte of 0 in the setting means that no lane is set.
bool HasHyperDrawLane(EditorView* view, const uint8_t* launch) {
  if (!view || !launch || (launch[0] & 0xF0) != 0x20 || ArrangeRowHeight(view) <= 27) return false;
  const int32_t seq = GetLaunchSeq(launch);
  if (seq <= 0 || !SeqUsable(seq) || IsFolder(seq)) return false;
  uint8_t* s = GetSeq(seq);
  return Get32(s + SeqField::Alias) == 0 && s[kHyperDrawSetting + 3] != 0;
}

RECT HyperDrawLaneBox(const ObjectBox& b) {
  // Below the name line of the arrange's font.
  KeepPortFont keep;
  TextFont(kArrangeFontNumber);
  // The lane starts below the name line. In a low box the bottom is held at the top, giving an
  // empty rectangle that no click can fall in.
  const int top = b.top + Port().cellHeight + 1 + 2;
  return RECT{b.left + 2, top, b.left + b.width - 1, std::max(top, b.top + b.height - 2)};
}

namespace {

// While a drag is previewed, the lane of the sequence is drawn from its
// temporary copy, with the flags of an edit's drawing.
struct LanePreview {
  int32_t seq = -1;
  int32_t copy = -1;
};
// Set only around a RedrawLane call, which paints before it returns. At other times both variables
// hold their defaults and paints show the real events.
LanePreview gPreview;
int gEditDrawFlags = 0;

}  // namespace

// Draws what else the sequence holds behind the curve, thinned by pixel distance. The thinning
// looks back at the last marks drawn, so it relies on events coming in order of position.
void DrawLaneBackground(int32_t seq, const uint8_t* def, int objectLeft, int tpp, int y, int h) {
  uint8_t* events = Events(seq);
  const bool controllerLane = (def[DefField::Status] & 0xF0) == kStatusControl;
  const int laneController = def[DefField::Data1] & 0x7F;
  std::vector<int> glyphs;              // the x of the notes drawn
  int lastDot[128];                     // the x of each controller's last dot
  // Far left of the drawn columns, so the first dot of each controller passes the distance test;
  // halved to keep the subtraction there from overflowing.
  std::fill(std::begin(lastDot), std::end(lastDot), INT32_MIN / 2);
  for (uint8_t* e = FirstHead(events); e; e = NextEvent(e)) {
    const int kind = e[0] & 0xF0;
    const int px = ColumnOf(objectLeft, Pos(e), tpp);
    if (kind == kStatusNote && (e[4] & 0x7F) != 0) {
      // At most two notes within 5 pixels.
      int near = 0;
      for (int g : glyphs)
        if (px - g < 5) ++near;
      // With marks at 10 and 12, a note at 14 is within 5 pixels of both and is dropped, while a
      // note at 15 is near only the second and is drawn.
      if (near >= 2) continue;
      glyphs.push_back(px);
      if (glyphs.size() > 2) glyphs.erase(glyphs.begin());
      // Three semitones make a pixel: note 60 lies (84 - 60) / 3 = 8 pixels below the lane's top.
      // Notes too high or too low are held near the edge.
      const int dy = std::clamp((84 - (e[5] & 0x7F)) / 3, -1, std::max(-1, h - 7));
      PaintRectInColor(px, y + dy, 3, 2, kLaneNote);
    } else if (kind == kStatusControl) {
      const int number = e[5] & 0x7F;
      // The lane's own controller is left out, since its points are drawn as the curve.
      if (controllerLane && number == laneController) continue;
      if (px - lastDot[number] < 3) continue;
      lastDot[number] = px;
      PaintRectInColor(px, LaneValueY(e[4] & 0x7F, y, h), 1, 1, kLaneColours[number % 8]);
    }
  }
}

bool IsRegionObject(int32_t seq) {
  return SeqUsable(seq) && GetSeq(seq)[SeqField::Name] == '$';
}

namespace {

// The region events of the sequence, each from its start to its end, on the
// lane's stretch of the window.
void DrawLaneRegions(int32_t seq, const LaneRegions& regions, int x, int y, int w, int h) {
  for (uint8_t* e = FirstHead(Events(seq)); e; e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch) continue;
    // Added in 64 bits, as start, offset and length together could pass 32; both ends are clamped
    // before they are cut back to 32 bits for the axis.
    const int64_t start = int64_t{Get32(e) & ~0xFF} + regions.offset;
    const int64_t end = start + std::max(0, GetEventLength(e));
    const int64_t x1 = std::max<int64_t>(regions.axis.X(static_cast<int32_t>(std::clamp<int64_t>(start, 0, 0x7F000000))), x);
    const int64_t x2 = std::min<int64_t>(regions.axis.X(static_cast<int32_t>(std::clamp<int64_t>(end, 0, 0x7F000000))), x + w);
    if (x2 <= x1) continue;
    DrawArrangeRegion(e, regions.axis, regions.offset, static_cast<int>(x1), y, static_cast<int>(x2 - x1), h, false);
  }
}

}  // namespace

// The background comes from `seq` and the curve from `pointsOf`, which is the temporary copy
// during a drag. Returns the number of points shown, or 0 when the box is too small or kLaneDraw
// is not set.
int DrawHyperDrawLane(int flags, int32_t seq, int32_t pointsOf, const uint8_t* setting, const uint8_t* def,
                      int objectLeft, int tpp, int x, int y, int w, int h, const LaneRegions* regions) {
  if (!(flags & kLaneDraw) || w <= 2 || h <= 4) return 0;
  PaintRectInColor(x, y, w, h, kLaneBack);
  PaintRectInColor(x, y, w, 1, kLaneFrame);
  PaintRectInColor(x, y, 1, h, kLaneFrame);
  HDC dc = Port().dc;
  const int saved = dc ? SaveDC(dc) : 0;
  // Points may lie outside the box, so drawing is clipped to it until the RestoreDC at the end; a
  // return added in between would leave the clip in place.
  if (dc) IntersectClipRect(dc, x, y, x + w, y + h);
  const bool regionObject = regions && IsRegionObject(seq);
  if (regionObject) DrawLaneRegions(seq, *regions, x + 1, y + 1, w - 1, h - 1);
  else DrawLaneBackground(seq, def, objectLeft, tpp, y, h);
  const std::vector<uint8_t*> points = Points(pointsOf, def);
  DrawLaneLabel(setting, def, x, y, h, points.empty() ? 0 : ValueOf(points.front()));
  const COLORREF c = LaneColour(def);
  // Sustain is an on/off step but in the box of an audio region object.
  const bool steps = NoteLane(def) || ProgramLane(def) || (SustainLane(def) && !IsRegionObject(seq));
  // The walk passes over temporary points but for the last one.
  std::vector<const uint8_t*> shown;
  for (size_t i = 0; i < points.size(); ++i)
    if (!Temporary(points[i]) || i + 1 == points.size()) shown.push_back(points[i]);
  // A long first gap: the first value held from the lane's start.
  if ((flags & kLaneHeldFirstGap) && !shown.empty()) {
    const int px = ColumnOf(objectLeft, Pos(shown[0]), tpp);
    if ((Pos(shown[0]) - kBar1) / kTicks > kFarTicks) Line(x, LaneValueY(ValueOf(shown[0]), y, h), px, LaneValueY(ValueOf(shown[0]), y, h), c);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    const int px = ColumnOf(objectLeft, Pos(shown[i]), tpp);
    const int py = LaneValueY(ValueOf(shown[i]), y, h);
    const bool last = i + 1 == shown.size();
    // The last point has no next one, so its value is held to the right edge.
    const int nx = last ? x + w : ColumnOf(objectLeft, Pos(shown[i + 1]), tpp);
    const int ny = last ? py : LaneValueY(ValueOf(shown[i + 1]), y, h);
    // Points far apart hold the first value: a change of more than 1 at
    // another x is a step.
    const bool far = !last && (flags & kLaneFarSteps) && (Pos(shown[i + 1]) - Pos(shown[i])) / kTicks > kFarTicks &&
                     std::abs(ValueOf(shown[i + 1]) - ValueOf(shown[i])) > 1 && nx != px;
    // A step is a level line and then an upright one at the next point's column. Values 20 and 100
    // set 480 ticks apart count as far; 20 and 21 do not, since they differ by just 1.
    if (steps || last || ny == py || far) {
      Line(px, py, nx, py, c);
      if (!last) Line(nx, py, nx, ny, c);
    } else {
      Line(px, py, nx, ny, c);
    }
    const COLORREF square = IsSelected(shown[i]) ? RGB(0xE0, 0x20, 0x20) : RGB(0x00, 0x00, 0x80);
    PaintRectInColor(px - 2, py - 2, 4, 4, square);
  }
  if (dc) RestoreDC(dc, saved);
  return static_cast<int>(shown.size());
}

void DrawLaunchHyperDraw(EditorView* view, const uint8_t* launch, int objectLeft, int x, int y, int w, int h) {
  const int32_t seq = GetLaunchSeq(launch);
  uint8_t* setting = HyperDrawSetting(seq);
  if (!setting) return;
  uint8_t def[kDefinitionSize];
  HyperDrawDefinition(seq, setting, def);
  const bool preview = gPreview.seq == seq && gPreview.copy >= 0;
  // The sequence's bar 1 lies at the object's start in song time.
  LaneRegions regions;
  regions.axis = TakeTimeAxis(view);
  // Maps a position in the sequence to song time: its bar 1 falls on the object's start plus the
  // offset of the folder shown.
  regions.offset = int64_t{Get32(launch) & ~0xFF} + LaunchOffset(ArrangeFolder(view)) - kBar1;
  DrawHyperDrawLane(kLaneDraw | kLaneFarSteps | (preview ? gEditDrawFlags : 0), seq, preview ? gPreview.copy : seq,
                    setting, def, objectLeft, ViewTicksPerPixel(view), x, y, w, h, &regions);
}

// Selects every point in the range and returns the one closest to the click, or null. The
// sequence's old selection is cleared even when nothing is hit, and of equally close points the
// first wins.
uint8_t* SelectPointsInRange(int32_t sequence, int32_t from, int32_t to, int32_t at, int low, int high,
                             const uint8_t* def) {
  DeselectSeq(sequence, false);
  uint8_t* nearest = nullptr;
  int64_t best = INT64_MAX;
  const int middle = (low + high) / 2;
  for (uint8_t* e : Points(sequence, def)) {
    const int32_t p = Pos(e);
    const int v = ValueOf(e);
    if (p < from || p > to || v < low || v > high) continue;
    e[5] |= 0x80;
    // A tick is 256 units, so the factor 256 lets one value step weigh as much as one tick.
    const int64_t d = std::abs(int64_t{p} - at) + int64_t{std::abs(v - middle)} * (high > 255 ? 1 : 256);
    if (d < best) {
      best = d;
      nearest = e;
    }
  }
  return nearest;
}

// Both ends count and may come in either order, so drags to the left work too. Selected points are
// spared, as they are the ones being dragged. Compacting is left to the caller.
int ClearPointsBetween(int32_t sequence, const uint8_t* def, int32_t from, int32_t to) {
  if (from > to) std::swap(from, to);
  int n = 0;
  for (uint8_t* e : Points(sequence, def))
    if (!IsSelected(e) && Pos(e) >= from && Pos(e) <= to) {
      ClearEvent(e);
      ++n;
    }
  return n;
}

// Puts temporary points along each slope so that the events follow the line that is drawn. Lanes
// drawn as steps get none.
int FillInterpolatedPoints(int32_t sequence, const uint8_t* def) {
  if (NoteLane(def) || ProgramLane(def) || (SustainLane(def) && !IsRegionObject(sequence))) return 0;
  const int number = def[DefField::Data1] & 0x7F;
  const bool fine = (def[DefField::Status] & 0xF0) == kStatusControl && number >= 7 && number <= 10;
  const int32_t minimum = fine ? 15 : 120;
  struct Point {
    int32_t ticks;
    int value;
  };
  // Positions and values are copied out first, as an insertion may move the events.
  std::vector<Point> pts;
  for (uint8_t* e : Points(sequence, def)) pts.push_back({Pos(e) / kTicks, ValueOf(e)});
  int inserted = 0, walked = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Point a = pts[i], b = pts[i + 1];
    const int32_t span = b.ticks - a.ticks;
    const int diff = std::abs(b.value - a.value);
    if (span <= 1 || diff == 0) continue;
    // Aims at one value step a point, within the minimum. For 0 to 80 over 960 ticks with minimum
    // 120, 960 / 80 is only 12, so spacing starts at 120. A linear step there is 10, not below 3,
    // so it halves to 60, where the step of 5 is below 6 and the halving ends.
    int32_t spacing = std::max<int32_t>(minimum, span / diff);
    // Halved (twice at most, never below 15) while one step jumps too far.
    for (int halving = 0; halving < 2 && spacing / 2 >= 15; ++halving) {
      const int step = std::abs(Interpolate(a.ticks + spacing, a.ticks, a.value, b.ticks, b.value) - a.value);
      if (step < (halving ? 6 : 3)) break;
      spacing /= 2;
    }
    int last = a.value;
    // `walked` runs on over all the gaps, so 10000 limits the whole call, and places skipped for
    // an unchanged value count too.
    for (int32_t t = a.ticks + spacing; t < b.ticks && walked < 10000; t += spacing, ++walked) {
      const int v = Interpolate(t, a.ticks, a.value, b.ticks, b.value);
      if (v == last) continue;
      last = v;
      uint8_t* n = InsertPoint(sequence, def, t * kTicks, v | 0x80);
      if (!n) return inserted;  // song memory short: what is in stays
      ++inserted;
    }
  }
  if (inserted) SortSeqEvents(sequence);
  return inserted;
}

// Puts a holding point before each far jump, by the limits that the drawing uses for a step. With
// 20 at tick 0 and 100 at tick 480, a second 20 goes in at tick 460, so a later filling finds a
// level stretch and a short rise instead of a long slope.
int MakeStepsExplicit(int32_t sequence, const uint8_t* def) {
  if (NoteLane(def) || ProgramLane(def)) return 0;
  std::vector<uint8_t*> pts;
  for (uint8_t* e : Points(sequence, def))
    if (!IsSelected(e)) pts.push_back(e);
  struct Copy {
    int32_t at;
    int value;
  };
  std::vector<Copy> copies;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    if ((Pos(pts[i + 1]) - Pos(pts[i])) / kTicks > 120 && std::abs(ValueOf(pts[i + 1]) - ValueOf(pts[i])) > 1)
      copies.push_back({Pos(pts[i + 1]) - 20 * kTicks, pts[i][4]});
  // The value byte is copied with its mark, so the copy of a temporary point is temporary too and
  // is removed with the others.
  for (const Copy& c : copies) InsertPoint(sequence, def, c.at, c.value);
  if (!copies.empty()) SortSeqEvents(sequence);
  return static_cast<int>(copies.size());
}

int RemoveTemporaryPoints(int32_t sequence, const uint8_t* def) {
  int n = 0;
  for (uint8_t* e : Points(sequence, def))
    if (Temporary(e)) {
      ClearEvent(e);
      ++n;
    }
  // Compacting waits until the walk is over, because it may move the events that the collected
  // pointers refer to.
  if (n) CompactEvents(kSeqTable, sequence, false);
  return n;
}

// Called through the split hook, which is set while the program's statics are initialised. Points
// next to the two places become permanent, so that a later RemoveTemporaryPoints leaves the values
// there standing.
int KeepAutomationAt(int32_t sequence, int32_t from, int32_t to, int flags) {
  uint8_t* setting = HyperDrawSetting(sequence);
  if (!setting) return 0;
  uint8_t own[4];
  std::memcpy(own, setting, 4);
  int changed = 0;
  // Every kind of lane data the sequence holds, in the lanes' order.
  uint8_t lane[4] = {0, 0, 0, 0};
  for (int guard = 0; guard < 1000 && AutoDefineLane(sequence, lane + 2, true); ++guard) {
    uint8_t def[kDefinitionSize];
    uint8_t kind[4];
    // HyperDrawDefinition writes a channel into the setting it gets. The copy keeps `lane` as
    // AutoDefineLane left it, which the next step of the walk starts from.
    std::memcpy(kind, lane, 4);
    HyperDrawDefinition(sequence, kind, def);
    std::vector<uint8_t*> points = Points(sequence, def);
    if (points.empty()) continue;
    // The points on both sides of each place lose their temporary mark.
    for (int32_t at : {from, to}) {
      uint8_t* before = nullptr;
      uint8_t* after = nullptr;
      for (uint8_t* e : points) {
        // A point exactly at the place counts as the one before it.
        if (Pos(e) <= at) before = e;
        else if (!after) after = e;
      }
      for (uint8_t* e : {before, after})
        if (e && Temporary(e)) {
          e[4] &= 0x7F;
          ++changed;
        }
    }
    // With bit 0 of the flags, a lane whose first point lies more than 3 ticks after bar 1 gets a
    // copy of that point at bar 1, so that a value stands from the start. Note lanes are left out,
    // as this would add a note.
    if ((flags & 1) && !NoteLane(def) && Pos(points.front()) > kBar1 + 3 * kTicks) {
      const int value = ValueOf(points.front());
      const uint8_t* first = points.front();
      // The record to insert is one event cell with an end cell behind it. It is built on the
      // stack, since the insertion may move the original.
      uint8_t e[3 * kCellSize] = {};
      std::memcpy(e, first, kCellSize);
      Put32(e + kCellSize, static_cast<uint32_t>(kRecordEndCell));
      if (uint8_t* n = InsertEventIntoSeq(kSeqTable, sequence, kBar1, e, false)) {
        n[4] = static_cast<uint8_t>(value);
        n[5] &= 0x7F;
        ++changed;
      }
    }
  }
  // Fetched again, because the insertions may have moved the sequence and made the first pointer
  // stale.
  if ((setting = HyperDrawSetting(sequence))) std::memcpy(setting, own, 4);
  return changed;
}

namespace {
// The song's object split keeps the lanes' automation through this.
[[maybe_unused]] const bool kSplitKeepsAutomation = (SplitAutomationHook() = KeepAutomationAt, true);
}  // namespace

int32_t ExtendSeqToPosition(int32_t sequence, int32_t position) {
  if (!SeqUsable(sequence)) return 0;
  const int64_t inside = int64_t{position} - kBar1;
  if (inside <= int64_t{kQuarter} * kTicks) return 0;
  // Rounds to the nearest quarter and adds one more: 2000 ticks past bar 1 give (2000 + 1440) /
  // 960 = 3 quarters, or 2880 ticks. The length is never reduced, and a position within the first
  // quarter changes nothing.
  int64_t length = (inside / kTicks + 1440) / kQuarter * kQuarter * kTicks;
  length = std::min<int64_t>(length, 0x7E6A0000);
  if (length <= GetSeqLength(sequence)) return 0;
  SetSeqLength(sequence, static_cast<int32_t>(length));
  return static_cast<int32_t>(length);
}

namespace {
uint32_t SystemMilliseconds() { return GetTickCount(); }
}  // namespace

// Returns a reference to the pointer, so assigning to it replaces the clock that tells a click
// from a drag.
uint32_t (*&HyperDrawClock())() {
  static uint32_t (*clock)() = SystemMilliseconds;
  return clock;
}

int VelocityLineMode(int modifiers) {
  int mode = 0;
  if (modifiers & kModRightButton) mode |= kLineScale;
  if (modifiers & (kModShift | kModControl)) mode |= kLineSelected;
  return mode;
}

const char* VelocityLineModeText(int mode) {
  switch (mode & (kLineScale | kLineSelected)) {
    case kLineScale: return "Scale";
    case kLineSelected: return "Selected";
    case kLineScale | kLineSelected: return "Scale & Sel.";
    default: return "";
  }
}

namespace {

// Left edge and scale are taken at the click and stay fixed, so pixels and points convert the same
// way for the whole edit.
struct LaneContext {
  EditorView* view;
  HWND window;
  int32_t seq;
  RECT lane;
  int objectLeft;
  int tpp;
  uint8_t def[kDefinitionSize];
  int32_t PositionAt(int x) const {
    return std::max<int32_t>(kBar1, PositionAtColumn(objectLeft, x, tpp) & ~0xFF);
  }
  int ValueAt(int y) const { return LaneValueAt(y, lane.top, lane.bottom - lane.top); }
  POINT PixelOf(int32_t position, int value) const {
    return {ColumnOf(objectLeft, position, tpp), LaneValueY(value, lane.top, lane.bottom - lane.top)};
  }
};

// Drawing the same line twice removes it, so a shown line has to be drawn again with the same ends
// before the next one appears.
void XorLine(const LaneContext& c, POINT a, POINT b) {
  BeginXorDraw();
  XorSolidPen();
  HDC dc = Port().dc;
  const int saved = dc ? SaveDC(dc) : 0;
  if (dc) IntersectClipRect(dc, c.lane.left, c.lane.top, c.lane.right, c.lane.bottom);
  LineFromTo(a.x, a.y, b.x, b.y);
  if (dc) RestoreDC(dc, saved);
  EndXorDraw();
}

void RedrawLane(const LaneContext& c) {
  RECT r = c.lane;
  InflateRect(&r, 2, 2);
  InvalidateRect(c.window, &r, FALSE);
  UpdateWindow(c.window);
}

// The velocity line: the start follows the mouse while the button is held,
// the end until the next click; the keys and buttons held choose the mode.
int VelocityLine(LaneContext& c) {
  BeginStatusLine();
  DrawStatusText("Start Line", nullptr);
  POINT at = GetMousePos();
  while (StillDown()) {
    at = GetMousePos();
    RunPeriodicStep();
  }
  const int32_t fromPos = c.PositionAt(at.x);
  // Kept at 1 or more, since a MIDI note-on with velocity 0 means note-off.
  const int fromValue = std::max(1, c.ValueAt(at.y));
  const POINT from = c.PixelOf(fromPos, fromValue);
  // A line without length is drawn first, so that the loop can begin each change by erasing
  // `shown`.
  POINT shown = from;
  XorLine(c, from, shown);
  int mode = -1;
  bool cancelled = false;
  while (!Button()) {
    if (EscapeDown() < 0) {
      cancelled = true;
      break;
    }
    const int now = VelocityLineMode(ModifierFlags());
    if (now != mode) {
      mode = now;
      DrawStatusText(*VelocityLineModeText(mode) ? VelocityLineModeText(mode) : "End Line", nullptr);
    }
    const POINT p = GetMousePos();
    const POINT to = c.PixelOf(c.PositionAt(p.x), c.ValueAt(p.y));
    if (to.x != shown.x || to.y != shown.y) {
      XorLine(c, from, shown);
      XorLine(c, from, to);
      shown = to;
    }
    RunPeriodicStep();
  }
  XorLine(c, from, shown);
  HyperLineResult r;
  if (!cancelled) {
    // Mouse and modifiers are read once more at the click, so the line applied is the one of that
    // moment; a right button pressed there adds the scale mode.
    const POINT p = GetMousePos();
    mode = VelocityLineMode(ModifierFlags());
    r = ApplyHyperLine(kSeqTable, c.seq, c.def,
                       HyperLine{fromPos, c.PositionAt(p.x), fromValue, std::max(1, c.ValueAt(p.y)), mode});
    while (StillDown()) RunPeriodicStep();
  }
  EndStatusLine();
  if (r.changed) PostUpdateEx(129, nullptr, c.seq, nullptr, nullptr);
  RedrawLane(c);
  return 1;
}

// The drag applied: a new point when none is selected, else the selected
// ones moved (clearing the points they pass over) and their values changed.
void ApplyDrag(LaneContext& c, int32_t seq, int32_t oldPos, int32_t newPos, int valueDiff, int newValue) {
  // Serves both the preview copy and the real sequence. The selection found in `seq` decides what
  // moves, so the copy has to carry the same one.
  std::vector<uint8_t*> selected;
  for (uint8_t* e : Points(seq, c.def))
    if (IsSelected(e)) selected.push_back(e);
  const bool velocity = NoteLane(c.def);
  if (selected.empty()) {
    // A velocity lane shows notes, and a drag there changes notes but adds none.
    if (velocity) return;
    ClearPointsBetween(seq, c.def, oldPos, newPos);
    if (uint8_t* n = InsertPoint(seq, c.def, newPos, newValue)) n[5] |= 0x80;
    CompactEvents(kSeqTable, seq, false);
    return;
  }
  const int32_t distance = velocity ? 0 : ((newPos - oldPos) & ~0xFF);
  if (distance != 0) {
    // The unselected points between the selected ones' old and new places.
    for (uint8_t* e : selected) ClearPointsBetween(seq, c.def, Pos(e), Pos(e) + distance);
    for (uint8_t* e : Points(seq, c.def))
      if (IsSelected(e)) Put32(e, (Get32(e) & 0xFF) | std::max<int32_t>(kBar1, Pos(e) + distance));
    SortSeqEvents(seq);
  }
  // Gathered anew, since the sort may have moved the events. For velocities the floor is 1, so a
  // drag cannot turn a note-on into a note-off.
  for (uint8_t* e : Points(seq, c.def))
    if (IsSelected(e)) {
      const int low = velocity ? 1 : 0;
      e[4] = static_cast<uint8_t>(std::clamp(ValueOf(e) + valueDiff, low, 127));
    }
  CompactEvents(kSeqTable, seq, false);
}

// A drag step previewed: the drag applied to a temporary copy of the
// sequence, the lane drawn from the copy, the copy deleted.
void PreviewDrag(LaneContext& c, int32_t oldPos, int32_t newPos, int valueDiff, int newValue) {
  // Each step starts from a new copy of the untouched sequence, so changes are measured from the
  // press and points passed over come back when the mouse returns.
  StructLock();
  const int32_t copy = DuplicateSeqObject(nullptr, kSeqTable, c.seq, kSeqTable, -1, 1);
  StructUnlock();
  if (copy < 0) return;
  ApplyDrag(c, copy, oldPos, newPos, valueDiff, newValue);
  gPreview = LanePreview{c.seq, copy};
  gEditDrawFlags = kLaneHeldFirstGap;
  RedrawLane(c);
  // Reset before the copy is deleted, so that no later paint looks for it.
  gPreview = LanePreview{};
  gEditDrawFlags = 0;
  StructLock();
  seqdelete(kSeqTable, copy);
  StructUnlock();
}

// The lane drawn as an edit leaves it.
void RedrawEditedLane(LaneContext& c) {
  // Naming the sequence as its own copy makes the paint use the edit's drawing flags on the real
  // events.
  gPreview = LanePreview{c.seq, c.seq};
  gEditDrawFlags = kLaneHeldFirstGap;
  RedrawLane(c);
  gPreview = LanePreview{};
  gEditDrawFlags = 0;
}

}  // namespace

int HyperDrawEdit(EditorView* view, HWND window, uint8_t* launch, RECT lane, int objectLeft, int x, int y) {
  const int32_t seq = GetLaunchSeq(launch);
  uint8_t* setting = HyperDrawSetting(seq);
  if (!setting || !setting[3]) return 0;
  LaneContext c{view, window, seq, lane, objectLeft, ViewTicksPerPixel(view), {}};
  HyperDrawDefinition(seq, setting, c.def);
  const bool velocity = NoteLane(c.def);
  SetUndoLabel("Hyper Draw");
  // Taken before the lane is rewritten below. If it fails, the click counts as handled and nothing
  // is changed.
  if (MakeUndoOne(kUndoSeq, seq) > 0) return 1;
  if (!velocity) {
    // The order matters. With its temporary points still in, a slope has no far jumps and stays a
    // slope; with them removed first, a slope over 960 ticks would look like a far jump and get a
    // holding point.
    MakeStepsExplicit(seq, c.def);
    RemoveTemporaryPoints(seq, c.def);
  }
  const int mods = ModifierFlags() & (kModShift | kModControl | kModAlt);
  const int32_t clickPos = c.PositionAt(x);
  const int clickValue = c.ValueAt(y);
  const int laneH = std::max(1, static_cast<int>(lane.bottom - lane.top));
  // Seven pixels to each side in time. The value range below is 1024 / laneH to each side: 16
  // steps in a lane 64 high, which is about 7 pixels as well.
  const int32_t near = 7 * c.tpp * kTicks;
  // The notes' selection, kept for a velocity line that changes only them.
  std::vector<uint8_t*> wasSelected;
  if (velocity)
    for (uint8_t* e : Points(seq, c.def))
      if (IsSelected(e)) wasSelected.push_back(e);
  uint8_t* clicked =
      SelectPointsInRange(seq, clickPos - near, clickPos + near, clickPos, clickValue - 1024 / laneH,
                          clickValue + 1024 / laneH, c.def);
  const bool held = HeldDown();
  if ((mods & kModShift) && (mods & kModControl)) {
    if (Mouse().clickKind == 2) {
      if (AskDeleteAutomation() == 2) {
        for (uint8_t* e : Points(seq, c.def)) ClearEvent(e);
        CompactEvents(kSeqTable, seq, false);
        PostUpdateEx(129, nullptr, seq, nullptr, nullptr);
      }
      RedrawLane(c);
      return 1;
    }
    // Every point from the click on, dragged.
    DeselectSeq(seq, false);
    for (uint8_t* e : Points(seq, c.def))
      if (Pos(e) >= clickPos) e[5] |= 0x80;
    clicked = nullptr;
    for (uint8_t* e : Points(seq, c.def))
      if (IsSelected(e)) {
        clicked = e;
        break;
      }
  }
  if (!clicked && velocity) {
    // The hit test cleared the selection, so it is given back before the line starts, as the
    // Selected mode needs it. A mere click on an empty place leaves the notes deselected.
    if (held) {
      for (uint8_t* e : wasSelected) e[5] |= 0x80;
      return VelocityLine(c);
    }
    DeselectSeq(seq, false);
    RedrawLane(c);
    return 1;
  }
  if (clicked) {
    DeselectSeq(seq, false);
    clicked[5] |= 0x80;
  }
  const int32_t pointPos = clicked ? Pos(clicked) : clickPos;
  const int pointValue = clicked ? ValueOf(clicked) : clickValue;
  // The distance between mouse and point at the press is kept through the drag, so a point grabbed
  // off its centre does not jump.
  const int32_t grabPos = clickPos - pointPos;
  const int grabValue = clickValue - pointValue;
  int32_t newPos = pointPos;
  int newValue = pointValue;
  // The clicked point by its place: the previews move song memory.
  const ptrdiff_t clickedAt = clicked ? clicked - ObjectEvents(GetSeq(seq)) : -1;
  const ptrdiff_t launchAt = launch - CurrentSong();
  int32_t previewPos = pointPos;
  int previewValue = pointValue;
  const uint32_t start = HyperDrawClock()();
  bool real = false, status = false;
  CaptureMouse(window);
  do {
    const POINT p = GetMousePos();
    if (mods & kModAlt) {
      // With Alt one pixel is one value step whatever the lane's height, and the position stays:
      // 10 pixels up from 64 gives 74.
      newValue = std::clamp(pointValue + (y - p.y), 0, 127);
    } else {
      newValue = std::clamp(c.ValueAt(p.y) - grabValue, 0, 127);
      // Sustain snaps to its ends, above 80 to 127 and below 48 to 0; values between are left as
      // they are.
      if (SustainLane(c.def) && !IsRegionObject(seq)) newValue = newValue > 80 ? 127 : newValue < 48 ? 0 : newValue;
      if (!velocity) newPos = std::max<int32_t>(kBar1, c.PositionAt(p.x) - grabPos);
    }
    // After 200 ms the press counts as a drag. The subtraction is unsigned, so it still holds when
    // the tick count wraps round to 0.
    if (!real && HyperDrawClock()() - start > 200) {
      real = true;
      BeginStatusLine();
      status = true;
    }
    if (status) {
      uint8_t shown[24];
      BuildDefinitionEvent(shown, c.def);
      Put32(shown, (Get32(shown) & 0xFF) | newPos);
      shown[4] = static_cast<uint8_t>(newValue);
      DrawStatusText("Hyper Draw", shown);
    }
    // A preview copies the whole sequence, so one is made only when the place or the value has
    // changed.
    if (newPos != previewPos || newValue != previewValue) {
      PreviewDrag(c, pointPos, newPos, newValue - pointValue, newValue);
      previewPos = newPos;
      previewValue = newValue;
    }
    RunPeriodicStep();
  } while (StillDown());
  ReleaseMouse(window);
  if (status) EndStatusLine();
  if (clicked) clicked = ObjectEvents(GetSeq(seq)) + clickedAt;
  launch = CurrentSong() + launchAt;
  // An empty place gets its point however short the click. An existing point has to be held past
  // 200 ms before it changes, so a slight movement in a quick click does not shift it.
  if (!clicked || real) {
    ApplyDrag(c, seq, pointPos, newPos, newValue - pointValue, newValue);
    if (!velocity && ExtendSeqToPosition(seq, newPos)) {
      const int32_t folder = SeqUsable(seq) ? Get32(GetSeq(seq) + SeqField::Parent) : -1;
      PostUpdateEx(1076, nullptr, folder, launch, nullptr);
    }
  } else if (!velocity) {
    // A click on a point released at once deletes it.
    ClearEvent(clicked);
    CompactEvents(kSeqTable, seq, false);
  }
  // Comes after the change, when the points have their final places, and replaces the temporary
  // points taken out at the start.
  if (!velocity && FillInterpolatedPoints(seq, c.def) > 0) CompactEvents(kSeqTable, seq, false);
  PostUpdateEx(129, nullptr, seq, nullptr, nullptr);
  RedrawEditedLane(c);
  return 1;
}

// The second button, Delete, answers 2, which HyperDrawEdit waits for before it clears the lane.
int AskDeleteAutomation() { return AlertBox(2, "[2][Do you want to delete the automation data?][No|Delete]"); }

// The tests come before any change, so a return of 0 (another tool, no lane, a place outside it or
// on the object's edge) leaves selection and events as they were.
int HyperDrawClick(EditorView* view, HWND window, uint8_t* launch, const ObjectBox& box, int x, int y) {
  const uint8_t tool = view->editor.tool;
  if (tool != kToolPointer && tool != kToolPencil && tool != kToolPointer41 && tool != kToolPointer42) return 0;
  if (!HasHyperDrawLane(view, launch)) return 0;
  const RECT lane = HyperDrawLaneBox(box);
  if (y < lane.top || y >= lane.bottom || x < lane.left || x >= lane.right) return 0;
  if (ObjectEdgeLeft(box, x) || ObjectEdgeRight(box, x)) return 0;
  {
    ViewScope scope(view);
    if (SelectEventInWindow(launch, 0) > 0) {
      RedrawArrangeObjects(view, window);
      RedrawArrangeParams(view, window);
      RunPeriodicStep();
      UpdateWindow(window);
    }
  }
  // The launch may have moved with the selection's posting.
  const int32_t seq = GetLaunchSeq(launch);
  (void)seq;
  SaveWindowCatch();
  ClearWindowFlag();
  const int r = HyperDrawEdit(view, window, launch, lane, box.left, x, y);
  RestoreWindowCatch();
  return r;
}
