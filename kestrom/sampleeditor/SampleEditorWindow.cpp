#include "kestrom/sampleeditor/SampleEditorWindow.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/gdi/Shapes.h"
#include "host/user/ColorDialogs.h"
#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/Audition.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/audiofiles/LocateFiles.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/ExternalSampleEditor.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/editors/TimeMachine.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/sampleeditor/ChangeGainWindow.h"
#include "kestrom/sampleeditor/ChannelFiles.h"
#include "kestrom/sampleeditor/SampleEdits.h"
#include "kestrom/sampleeditor/SampleEditorDisplay.h"
#include "kestrom/sampleeditor/SampleFormats.h"
#include "kestrom/sampleeditor/TimeConversion.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/FloatingWindow.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

extern int (*gOpenAudioRegion)(const uint8_t* event);

namespace {

constexpr int kLeftColumn = 53;
constexpr int kHeaderHeight = 58;
constexpr int kStripHeight = 30;  // the overview strip below the header
constexpr int kRulerHeight = 34;

struct Editor {
  SampleEditorState state;
  int32_t fileId = -1;
  int zoom = 6;
  int waveHeight = 0;  // H
  int32_t scroll = 0;  // first visible column
  WindowRec* window = nullptr;
  WindowClassRec* view = nullptr;
  int32_t shownFrames = 0;  // the file's length when its overview was last brought up to date
  int64_t cursor = -1;      // the frame the playback cursor is drawn at (-1: none)
  // The file closed while the song's files are checked (its length, and
  // whether it and its partner held the undo step).
  bool released = false, releasedUndo = false, releasedPartner = false;
  int32_t releasedFrames = 0;
  uint8_t timeFormat = kFormatSamples;  // of the ruler and the position display
  uint8_t displayFlags = 0;             // kShowSampleHold, kAmplitudeValues
  int32_t songPosition = 0;             // of the arrange object showing the region (0: none)
};
Editor gEditor;

void ShowUndoItemText();

// The display options' item numbers: the time formats 30..33, the amplitude
// scale 34 and 35, sample-and-hold 36, the wave colour 37.
constexpr int kDisplayFirst = 30, kDisplayLast = 37;

uint8_t* EditedFile() { return gEditor.fileId >= 0 ? GetAudioFile(gEditor.fileId) : nullptr; }

// The record may have moved since the last call: look it up again.
SampleEditorState* Refresh() {
  gEditor.state.file = EditedFile();
  gEditor.state.partner = gEditor.state.file ? GetLinkedPartner(gEditor.state.file) : nullptr;
  CurrentSampleEditor() = gEditor.state.file ? &gEditor.state : nullptr;
  return CurrentSampleEditor();
}

void RedrawWindow(SampleEditorState*, int32_t) {
  if (gEditor.window && gEditor.window->window) InvalidateRect(gEditor.window->window, nullptr, FALSE);
}

// Samples were written: the audio engine picks up the file's regions again
// (lengths and data), the other windows hear of it.
void EditedFileChanged(SampleEditorState*, uint8_t* file) {
  if (!file) return;
  const int32_t id = FindAudioFileNumber(file);
  if (id < 0) return;
  for (int32_t r = 0; r < AF32(file, AF::Count); ++r) RegionChanged(id, r);
  // The overview follows: the written range, or all of it when the length changed.
  const int32_t frames = FramesOf(file);
  const SampleEditorState& s = gEditor.state;
  if (frames != gEditor.shownFrames || s.selEnd <= s.selStart)
    RefreshOverviews(id);
  else
    UpdateOverviewRange(id, s.selStart, s.selEnd - s.selStart);
  gEditor.shownFrames = frames;
  if (uint8_t* partner = GetLinkedPartner(file)) {
    const int32_t other = FindAudioFileNumber(partner);
    for (int32_t r = 0; other >= 0 && r < AF32(partner, AF::Count); ++r) RegionChanged(other, r);
  }
  updates::PostUpdateMessage(1032, gEditor.view, id, -1, nullptr, nullptr, 0);
}

std::string EditedFileName(const uint8_t* file) {
  char name[kAudioFileNameChars + 1] = {};
  std::memcpy(name, file + AF::Name, kAudioFileNameChars);
  return name;
}

// Functions > Change Gain...: the peak of the selection is searched, then the
// window opens at the mouse; it asks back with update 1061 to apply.
int32_t ChangeGainWindow(SampleEditorState* s) {
  if (!ConfirmSampleFunction(nullptr, s->selEnd - s->selStart, false)) return -1;
  int32_t peak = -1;
  SearchPeak(&peak);
  POINT at{0, 0};
  GetCursorPos(&at);
  const std::string name = EditedFileName(s->file);
  return OpenChangeGainWindow(gEditor.view, gEditor.fileId, name.c_str(), peak,
                              FullScaleOfDepth(FileDepth(s->file)) >> 8, at.x, at.y)
             ? 1
             : -1;
}

// Functions > Sample Rate Convert...: the time and pitch window, given the
// selection's length and the file's rate.
int32_t OpenRateConversion(SampleEditorState* s) {
  TimeMachineRec& r = TimeMachine();
  if (s->selEnd > s->selStart) {
    r.origLength = s->selEnd - s->selStart;
    r.valid = 1;
  }
  TimeMachineSourceRate() = AF32(s->file, AF::Rate);
  TimeMachineDestinationRate() = kTimeMachineRate;
  OpenTimeMachine(0);
  return 1;
}

// Opens the file for reading and writing (else for reading, marked locked).
int32_t ReopenEditedFile(uint8_t* record) {
  FileSpec spec{};
  AudioFileSpecOf(&spec, record);
  if (FileRef old = AF16(record, AF::FileRef)) FSClose(old);
  FileRef ref = 0;
  int32_t e = FSpOpenRW(&spec, &ref);
  if (e != 0) {
    e = FSpOpenRead(&spec, &ref);
    record[AF::Flags] |= 0x10;
  } else {
    record[AF::Flags] &= static_cast<uint8_t>(~0x10);
  }
  if (e != 0) {
    ReportError(e);
    SetAF16(record, AF::FileRef, 0);
    return e;
  }
  SetAF16(record, AF::FileRef, ref);
  return 0;
}

// Before the song's files are checked again the editor closes its file
// (and its partner when that is open), remembering its length and whether
// the undo step was its; `ReopenReleasedFile` opens them again after.
void ReleaseEditedFiles() {
  SampleEditorState* s = Refresh();
  if (!s || gEditor.released) return;
  gEditor.released = true;
  gEditor.releasedFrames = FramesOf(s->file);
  gEditor.releasedUndo = SampleUndo().type && SampleUndo().fileRef == FileRefOf(s->file);
  gEditor.releasedPartner = s->partner && AF16(s->partner, AF::FileRef) != 0;
  for (uint8_t* f : {s->file, s->partner})
    if (f && AF16(f, AF::FileRef)) {
      FSClose(AF16(f, AF::FileRef));
      SetAF16(f, AF::FileRef, 0);
    }
}

// The released file opened again: the undo step stays only when its length
// did; a file that is gone or cannot be opened closes the window. 1 when
// the editor goes on.
int32_t ReopenReleasedFile() {
  if (!gEditor.released) return 1;
  gEditor.released = false;
  SampleEditorState* s = Refresh();
  bool failed = !s || !s->file[AF::Found] || (AF16(s->file, AF::FileRef) == 0 && ReopenEditedFile(s->file) != 0);
  if (!failed && gEditor.releasedPartner) {
    s = Refresh();
    failed = !s->partner || (AF16(s->partner, AF::FileRef) == 0 && ReopenEditedFile(s->partner) != 0);
  }
  s = Refresh();
  if (gEditor.releasedUndo) {
    if (!failed && FramesOf(s->file) == gEditor.releasedFrames)
      SampleUndo().fileRef = FileRefOf(s->file);
    else
      ClearSampleUndo(SampleUndo().fileRef);
  }
  if (failed) {
    if (gEditor.window) CloseCurrentWindowLater(gEditor.window);
    return 0;
  }
  s->selEnd = std::min(s->selEnd, FramesOf(s->file));
  s->selStart = std::min(s->selStart, s->selEnd);
  gEditor.shownFrames = FramesOf(s->file);
  RedrawWindow(nullptr, 0);
  return 1;
}

// Audio File > Update File Information: the song's files checked again,
// the editor's file with them.
int32_t UpdateEditedFileInformation() {
  UpdateFileInformation();
  return ReopenReleasedFile() ? 1 : -1;
}

struct Layout {
  int width, height, rowsTop, rowHeight, channels;
};

Layout LayoutOf(HWND hwnd, const uint8_t* file) {
  RECT r;
  GetClientRect(hwnd, &r);
  Layout l{};
  l.width = r.right - kLeftColumn;
  l.height = r.bottom;
  l.rowsTop = kHeaderHeight + kStripHeight + kRulerHeight;
  l.channels = file && (IsInterleavedStereo(file) || GetLinkedPartner(file)) ? 2 : 1;
  l.rowHeight = std::max((r.bottom - l.rowsTop - 2) / l.channels, 20);
  return l;
}

// Minimum and maximum of each column's samples, as 16-bit values.
void ColumnExtremes(uint8_t* file, int channel, int32_t firstColumn, int columns, int32_t spp,
                    std::vector<int16_t>* lo, std::vector<int16_t>* hi) {
  lo->assign(columns, 0);
  hi->assign(columns, 0);
  const int32_t frames = FramesOf(file);
  const int32_t per = std::max<int32_t>(spp, 1);
  const int32_t first = SampleOfColumn(firstColumn, spp);
  const int32_t count = std::clamp<int32_t>(static_cast<int32_t>(static_cast<int64_t>(columns) * per), 0, std::max(frames - first, 0));
  if (count <= 0) return;
  std::vector<int16_t> data(static_cast<size_t>(count));
  uint8_t* source = channel == 2 && !IsInterleavedStereo(file) ? GetLinkedPartner(file) : file;
  if (!source || ReadFrames(source, data.data(), first, count, 16, IsInterleavedStereo(file) ? channel : 1) != 0) return;
  for (int c = 0; c < columns; ++c) {
    const int32_t a = spp > 0 ? c * per : SampleOfColumn(firstColumn + c, spp) - first;
    const int32_t b = spp > 0 ? std::min(a + per, count) : a + 1;
    if (a >= count) break;
    int16_t mn = data[a], mx = data[a];
    for (int32_t i = a; i < b; ++i) {
      mn = std::min(mn, data[i]);
      mx = std::max(mx, data[i]);
    }
    (*lo)[c] = mn;
    (*hi)[c] = mx;
  }
}

// The region handles in the ruler: the anchor handle (15 x 8) at the top,
// the start and end handles (15 x 13) 2 pixels below the top, or 10 below
// when the anchor handle is within 15 pixels; each centred on its column.
struct HandleRects {
  RECT anchor, start, end;
};
HandleRects RegionHandles(const uint8_t* region, int32_t spp) {
  const int top = kHeaderHeight + kStripHeight;
  const int32_t start = AF32(region, RF::Start), length = AF32(region, RF::Length), anchor = AF32(region, RF::Anchor);
  auto x = [&](int32_t frame) { return kLeftColumn + ColumnOfSample(frame, spp) - gEditor.scroll - 7; };
  const int ax = x(start + anchor), sx = x(start), ex = x(start + length);
  const int sy = top + (std::abs(sx - ax) < 15 ? 10 : 2), ey = top + (std::abs(ex - ax) < 15 ? 10 : 2);
  return {{ax, top, ax + 15, top + 8}, {sx, sy, sx + 15, sy + 13}, {ex, ey, ex + 15, ey + 13}};
}

void DrawRegionHandles(const uint8_t* region, int32_t spp, int left, int right) {
  const HandleRects h = RegionHandles(region, spp);
  const COLORREF ink = RGB(0, 0, 0xA0);
  auto column = [&](int x, int y, int n) {
    if (x >= left && x < right) PaintRectInColor(x, y, 1, n, ink);
  };
  // Anchor: a triangle pointing down at its column.
  for (int i = 0; i < 8; ++i)
    for (int x = h.anchor.left + i; x < h.anchor.right - i; ++x) column(x, h.anchor.top + i, 1);
  // Start: a bar at the column and a flag to the right; end: mirrored.
  column(h.start.left + 7, h.start.top, 13);
  column(h.end.left + 7, h.end.top, 13);
  for (int i = 0; i < 7; ++i) {
    column(h.start.left + 8 + i, h.start.top + i / 2, 7 - i);
    column(h.end.left + 6 - i, h.end.top + i / 2, 7 - i);
  }
}

bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Where the ruler and the position display count from: file frames, or,
// for a region an arrange object shows (its song position known), song
// time: the region's start plus anchor lies at the object's position.
struct TimeOrigin {
  bool song = false;
  int32_t reference = 0;  // the frame at `position`
  int32_t position = kBar1;
  int64_t songFrames = 0;  // frames from bar 1 to `position`
  // A frame in the count of the samples, min:sec:ms and SMPTE displays.
  int64_t Frames(int64_t frame) const { return songFrames + frame - reference; }
  int64_t FrameOf(int64_t count) const { return count - songFrames + reference; }
};
// (A song position comes only from an arrange object that shows the
// region, so the region is in use even before the play list counted it.)
TimeOrigin EditorTimeOrigin() {
  TimeOrigin o;
  const SampleEditorState& s = gEditor.state;
  uint8_t* file = EditedFile();
  if (!file || gEditor.songPosition <= 0 || s.region < 0 || s.region >= AF32(file, AF::Count)) return o;
  const uint8_t* r = RegionOf(file, s.region);
  o.song = true;
  o.reference = AF32(r, RF::Start) + AF32(r, RF::Anchor);
  o.position = gEditor.songPosition;
  o.songFrames = SamplesBetweenSong(kBar1, gEditor.songPosition);
  return o;
}

// Columns from frame 0 to a frame (64-bit: far frames zoomed in).
int64_t WidthOfFrames(int64_t frames, int32_t spp) { return spp > 0 ? frames / spp : frames * -int64_t{spp}; }

// A label drawn only as far as it lies between two x.
void DrawClippedText(int x, int y, const char* text, COLORREF back, int left, int right) {
  const int w = StringWidth(text);
  if (x < left || x + w > right) return;
  DrawStringInColors(x, y, text, RGB(0, 0, 0), back);
}
void DrawSmallText(int x, int y, const char* text, COLORREF back) { DrawStringInColors(x, y, text, RGB(0, 0, 0), back); }

void DrawRegionLabel(const Layout& l, int32_t spp, bool song);

void DrawRuler(const Layout& l, int32_t spp) {
  const int top = kHeaderHeight + kStripHeight;
  PaintRectInColor(kLeftColumn, top, l.width, kRulerHeight, RGB(0xE8, 0xE8, 0xE0));
  PaintRectInColor(kLeftColumn, top + kRulerHeight - 1, l.width, 1, RGB(0, 0, 0));
  const TimeOrigin time = EditorTimeOrigin();
  DrawRegionLabel(l, spp, time.song);
  const int format = gEditor.timeFormat;
  const int32_t rate = SongRate();
  const int32_t firstSample = SampleOfColumn(gEditor.scroll, spp);
  const COLORREF back = RGB(0xE8, 0xE8, 0xE0);
  const int tickTop = top + kRulerHeight - 10 - 7;
  if (format == kFormatBars) {
    // Bar lines with their numbers, beat and division ticks where they are
    // at least 3 pixels apart: found column by column along the tempo map.
    int32_t lastBar = INT32_MIN, lastBeat = -1, lastDivision = -1, barX = -100, beatX = -100;
    const int32_t origin = time.position;
    for (int c = -1; c <= l.width; ++c) {
      // (Column -1 lies before the file's start at scroll 0: bar 1 gets its line.)
      const int32_t frame = SampleOfColumn(gEditor.scroll + c, spp) - (gEditor.scroll + c < 0 ? 1 : 0);
      int32_t inBar = 0;
      const int32_t position = origin + PosDeltaForSamplesSong(origin, frame - time.reference);
      const int32_t bar = BarOfPosition(position, &inBar);
      const GridLengths g = Grid();
      const int32_t beat = inBar / std::max(g.ticksPerBeat, 1), division = inBar / std::max(g.ticksPerDivision, 1);
      const int x = kLeftColumn + c;
      if (c >= 0 && bar != lastBar && lastBar != INT32_MIN) {
        PaintRectInColor(x, top + 9, 1, kRulerHeight - 9, RGB(0, 0, 0));
        DrawSmallText(x + 2, top + 1, std::to_string(bar).c_str(), back);
        barX = beatX = x;
      } else if (c >= 0 && beat != lastBeat && lastBeat >= 0 && x - beatX >= 3 && x - barX >= 3) {
        PaintRectInColor(x, top + kRulerHeight - 9, 1, 9, RGB(0, 0, 0));
        beatX = x;
      } else if (c >= 0 && division != lastDivision && lastDivision >= 0 && x - beatX >= 3) {
        PaintRectInColor(x, top + kRulerHeight - 5, 1, 5, RGB(0x60, 0x60, 0x60));
      }
      lastBar = bar;
      lastBeat = beat;
      lastDivision = division;
    }
  } else {
    // Labels at multiples of a step at least as wide as a label (twice ten
    // characters for samples), centred on their ticks.
    const char* widest = format == kFormatMinSec ? "12:23:12:123" : format == kFormatSmpte ? nullptr : "0000000000";
    std::string smpteZero = format == kFormatSmpte ? RulerLabel(kFormatSmpte, 0, rate, 0) : "";
    const int labelWidth = StringWidth(widest ? widest : smpteZero.c_str());
    const int64_t step = RulerStep(format, spp, rate, format == kFormatSamples ? 2 * labelWidth : labelWidth);
    // Multiples of the step in the count shown (floored below zero).
    const int64_t firstCount = time.Frames(firstSample);
    const int64_t startCount = (firstCount >= 0 ? firstCount : firstCount - step + 1) / step * step;
    for (int64_t v = startCount;; v += step) {
      const int64_t f = time.FrameOf(v);
      const int64_t x = kLeftColumn + WidthOfFrames(f, spp) - gEditor.scroll;
      if (x > kLeftColumn + l.width + labelWidth) break;
      if (x < kLeftColumn - labelWidth) continue;
      if (x >= kLeftColumn && x < kLeftColumn + l.width) PaintRectInColor(static_cast<int>(x), tickTop, 1, 7, RGB(0, 0, 0));
      const std::string label = format == kFormatSamples ? std::to_string(v) : RulerLabel(format, v, rate, 0);
      const int w = StringWidth(label.c_str());
      DrawClippedText(static_cast<int>(x) - w / 2, top + 2, label.c_str(), back, kLeftColumn, kLeftColumn + l.width);
    }
  }
  uint8_t* file = EditedFile();
  const int32_t region = gEditor.state.region;
  if (file && region >= 0 && region < AF32(file, AF::Count))
    DrawRegionHandles(RegionOf(file, region), spp, kLeftColumn, kLeftColumn + l.width);
}

// The region label at the ruler's foot (under the ticks drawn after it),
// right of the region's start.
void DrawRegionLabel(const Layout& l, int32_t spp, bool song) {
  uint8_t* file = EditedFile();
  const int32_t region = gEditor.state.region;
  if (!file || region < 0 || region >= AF32(file, AF::Count)) return;
  uint8_t* r = RegionOf(file, region);
  const int x = kLeftColumn + ColumnOfSample(AF32(r, RF::Start), spp) - gEditor.scroll;
  char name[kRegionNameChars + 1] = {};
  std::memcpy(name, r + RF::Name, kRegionNameChars);
  const std::string label = std::string(song ? "ARRANGE:" : "") + "Region " + std::to_string(region + 1) + ": " + name;
  if (x + 10 >= kLeftColumn && x < kLeftColumn + l.width)
    DrawStringInColors(x + 10, kHeaderHeight + kStripHeight + kRulerHeight - 13, label.c_str(), RGB(0, 0, 0xA0),
                       RGB(0xE8, 0xE8, 0xE0));
  PaintRectInColor(kLeftColumn, kHeaderHeight + kStripHeight + kRulerHeight - 1, l.width, 1, RGB(0, 0, 0));
}

// The overview strip: the whole file's overview (of both files of a linked
// pair) in a framed box, the selection's columns inverted, the visible part
// of the file framed with the XOR pen.
void DrawOverviewStrip(uint8_t* file, int width, int32_t spp, int visibleColumns) {
  const int x = 0, y = kHeaderHeight, h = kStripHeight;
  const int w = std::max(width, 15);
  PaintRectInColor(x, y, w, h, RGB(0xD4, 0xD0, 0xC8));
  PaintRectInColor(x + 6, y + 2, w - 12, h - 4, RGB(0xFF, 0xFF, 0xFF));
  FrameRectOut(x + 6, y + 2, w - 12, h - 4);
  const int32_t frames = std::max(FramesOf(file), 1);
  const int pixels = w - 14;
  const int32_t perPixel = std::max(frames / pixels, 1);
  Handle ov = AudioFileOverview(file);
  int32_t size = AF32(file, AF::OverviewSize);
  std::vector<uint8_t> combined;
  if (uint8_t* partner = GetLinkedPartner(file); partner && ov && AudioFileOverview(partner)) {
    Handle right = AudioFileOverview(partner);
    const int32_t n = std::min({size, AF32(partner, AF::OverviewSize), GetHandleSize(ov), GetHandleSize(right)});
    combined.assign(reinterpret_cast<const uint8_t*>(ov->data), reinterpret_cast<const uint8_t*>(ov->data) + n);
    const auto* r = reinterpret_cast<const uint8_t*>(right->data);
    for (int32_t i = 8; i + 1 < n; i += 2) {
      combined[i] = static_cast<uint8_t>(std::min<int8_t>(static_cast<int8_t>(combined[i]), static_cast<int8_t>(r[i])));
      combined[i + 1] =
          static_cast<uint8_t>(std::max<int8_t>(static_cast<int8_t>(combined[i + 1]), static_cast<int8_t>(r[i + 1])));
    }
  }
  if (ov && DrawOverviewBitmap(x + 7, y + 3, pixels, h - 6, pixels, 0, true, ov, size, 0, frames, true) > 0) {
    const OverviewPicture& pic = KeptOverviewBitmap();
    if (!combined.empty()) {
      OverviewPicture both = pic;
      std::fill(both.bits, both.bits + static_cast<size_t>(both.rowBytes) * both.rows, 0);
      RenderOverview(&both, pixels, h - 6, pixels, 0, true, combined.data(), static_cast<int32_t>(combined.size()), 0,
                     frames);
    }
    PushPortForeColor();
    SetForeColor(RGB(0, 0, 0));
    SetBackColor(RGB(0xFF, 0xFF, 0xFF));
    DrawBitsInverse(x + 7, y + 3, pic.columns, h - 6, pic.rowBytes, pic.bits, 12);
    PopPortForeColor();
    ReleaseOverviewBitmap();
  }
  const SampleEditorState& s = gEditor.state;
  if (s.selEnd > s.selStart) {
    const int a = static_cast<int>(s.selStart / perPixel), b = static_cast<int>(s.selEnd / perPixel);
    InvertRect(x + 7 + a, y + 3, std::max(b - a, 1), h - 6);
  }
  const int32_t first = SampleOfColumn(gEditor.scroll, spp), last = SampleOfColumn(gEditor.scroll + visibleColumns, spp);
  const int fx = static_cast<int>(first / perPixel);
  const int fw = std::clamp(static_cast<int>(std::min(last, frames) / perPixel) - fx, 2, 16383);
  XorFrameRect(x + 7 + fx, y + 3, fw, h - 6);
}

// The header's buttons in one row at its right: the audition button
// ("Play", lit while the audition runs) and the loop-audition button
// ("Loop", the song's flag), Catch and Link (the view's window flags), and
// the tool box (the left button's tool drawn pressed, the right button's
// underlined).
constexpr int kButtonWidth = 40, kButtonStep = 44, kButtonTop = 4, kButtonHeight = 18;
constexpr uint8_t kPointerTool = 0, kMoveTool = 18, kZoomTool = 29;
constexpr uint8_t kTools[] = {kPointerTool, kMoveTool, kZoomTool};
constexpr const char* kToolNames[] = {"Ptr", "Move", "Zoom"};
int ToolBoxLeft(int width) { return width - 3 * kButtonStep - 6; }
int SwitchButtonsLeft(int width) { return ToolBoxLeft(width) - 2 * kButtonStep - 6; }
int AuditionButtonsLeft(int width) { return SwitchButtonsLeft(width) - 2 * kButtonStep - 6; }
// The button of a row starting at `left` under x, or -1.
int ButtonAt(int left, int count, int x, int y) {
  if (y < kButtonTop || y >= kButtonTop + kButtonHeight || x < left) return -1;
  const int i = (x - left) / kButtonStep;
  return i < count && (x - left) % kButtonStep < kButtonWidth ? i : -1;
}

void DrawButton(int x, const char* text, bool on) {
  const COLORREF fill = on ? RGB(0x90, 0xC0, 0x90) : RGB(0xE8, 0xE8, 0xE8);
  PaintRectInColor(x, kButtonTop, kButtonWidth, kButtonHeight, fill);
  FrameRectOut(x, kButtonTop, kButtonWidth, kButtonHeight);
  DrawStringInColors(x + 4, kButtonTop + 2, text, RGB(0, 0, 0), fill);
}

void DrawHeaderButtons(int width) {
  const uint8_t flags = CurrentSong() ? CurrentSong()[kAuditionByte] : 0;
  DrawButton(AuditionButtonsLeft(width), "Play", (flags & kAuditionRuns) != 0);
  DrawButton(AuditionButtonsLeft(width) + kButtonStep, "Loop", (flags & kAuditionLoops) != 0);
  const uint8_t view = gEditor.view ? gEditor.view->editor.viewFlags : 0;
  DrawButton(SwitchButtonsLeft(width), "Catch", (view & kCatch) != 0);
  DrawButton(SwitchButtonsLeft(width) + kButtonStep, "Link", (view & kLink) != 0);
  for (int i = 0; i < 3; ++i) {
    const int x = ToolBoxLeft(width) + i * kButtonStep;
    DrawButton(x, kToolNames[i], gEditor.view && gEditor.view->editor.leftTool == kTools[i]);
    if (gEditor.view && gEditor.view->editor.rightTool == kTools[i])
      PaintRectInColor(x + 2, kButtonTop + kButtonHeight - 3, kButtonWidth - 4, 2, RGB(0xC0, 0, 0));
  }
}

// A click on the header's buttons; true when one took it.
bool ClickHeaderButtons(HWND hwnd, int width, int x, int y) {
  if (const int i = ButtonAt(AuditionButtonsLeft(width), 2, x, y); i >= 0) {
    if (i == 0) PlayStopSelection(0);
    else if (CurrentSong()) CurrentSong()[kAuditionByte] ^= kAuditionLoops;
  } else if (const int j = ButtonAt(SwitchButtonsLeft(width), 2, x, y); j >= 0) {
    if (gEditor.view) gEditor.view->editor.viewFlags ^= j == 0 ? kCatch : kLink;
  } else if (const int t = ButtonAt(ToolBoxLeft(width), 3, x, y); t >= 0) {
    // The button used chooses which of the two tool slots it sets.
    if (gEditor.view) PressedToolSlot(gEditor.view) = kTools[t];
  } else {
    return false;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

constexpr COLORREF kDefaultWave = RGB(0, 0x60, 0);

// The palette's colour index (1..127) closest to a colour.
int NearestPaletteIndex(COLORREF c) {
  int best = 1;
  int64_t bestDistance = INT64_MAX;
  for (int i = 1; i < 128; ++i) {
    const COLORREF p = ColorWordRgb(i << 8);
    const int64_t r = GetRValue(p) - GetRValue(c), g = GetGValue(p) - GetGValue(c), b = GetBValue(p) - GetBValue(c);
    const int64_t d = r * r + g * g + b * b;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// The position display: the selection's start and length in the time format.
void DrawPositionDisplay() {
  const std::pair<std::string, std::string> lines = SampleEditorPositionLines();
  const COLORREF white = RGB(0xFF, 0xFF, 0xFF);
  PaintRectInColor(2, 32, 75, 22, white);
  FrameRectOut(2, 32, 75, 22);
  DrawStringInColors(4, 33, lines.first.c_str(), RGB(0, 0, 0), white);
  DrawStringInColors(4, 43, lines.second.c_str(), RGB(0, 0, 0), white);
}

// The amplitude scale of a channel row: labels from +100 to -100 percent (or
// their sample values) by a step that follows the wave height, each a
// 10-pixel tick at the column's right edge with its number right-aligned 12
// pixels left of it; the topmost 3 pixels lower, -100 of an upper stereo row
// 3 pixels higher.
void DrawAmplitudeScale(int top, int h, int rowHeight, bool upperOfPair) {
  const bool values = (gEditor.displayFlags & kAmplitudeValues) != 0;
  const int step = AmplitudeStep(h);
  const COLORREF back = RGB(0xD4, 0xD0, 0xC8);
  PaintRectInColor(0, top, kLeftColumn, rowHeight, back);
  for (int p = 100; p >= -100; p -= step) {
    int y = top + h - p * h / 100;
    if (p == 100) y += 3;
    if (p == -100 && upperOfPair) y -= 3;
    if (y >= top + rowHeight) continue;
    PaintRectInColor(kLeftColumn - 10, y, 10, 1, RGB(0, 0, 0));
    const std::string text = std::to_string(std::abs(AmplitudeLabel(p, values)));
    const int right = kLeftColumn - 10 - 2;
    const int ty = std::clamp(y - 5, top, top + rowHeight - 10);
    DrawStringInColors(right - StringWidth(text.c_str()), ty, text.c_str(), RGB(0, 0, 0), back);
    if (p < 0) PaintRectInColor(kLeftColumn - 10 - (values ? 40 : 30), y, 3, 1, RGB(0, 0, 0));
  }
}

// Zoomed in to one sample per pixel or closer: each sample a point P pixels
// after the one before, joined by lines, or with sample-and-hold a step of P
// pixels at each sample's level and a riser to the next.
void DrawSampleLine(const std::vector<int16_t>& samples, int columns, int32_t spp, int zero, int h, COLORREF wave) {
  auto yOf = [&](int c) { return zero - static_cast<int>(static_cast<int64_t>(samples[c]) * h / 32767); };
  const bool hold = (gEditor.displayFlags & kShowSampleHold) != 0;
  const int p = spp < 0 ? -spp : 1;
  for (int c = 0; c < columns; ++c) {
    // The column's place inside its sample's P pixels, and the next sample's column.
    const int32_t column = gEditor.scroll + c;
    const int offset = static_cast<int>(column - WidthOfFrames(SampleOfColumn(column, spp), spp));
    const int nextColumn = c + (p - offset);
    const int y = yOf(c), to = nextColumn < columns ? yOf(nextColumn) : y;
    if (hold) {
      PaintRectInColor(kLeftColumn + c, y, 1, 1, wave);
      if (offset == 0 && c > 0 && yOf(c - 1) != y)
        PaintRectInColor(kLeftColumn + c, std::min(y, yOf(c - 1)), 1, std::abs(y - yOf(c - 1)) + 1, wave);
    } else {
      const int a = y + (to - y) * offset / p, b = y + (to - y) * (offset + 1) / p;
      PaintRectInColor(kLeftColumn + c, std::min(a, b), 1, std::abs(b - a) + 1, wave);
    }
  }
}

void DrawEditor(HWND hwnd) {
  uint8_t* file = Refresh() ? gEditor.state.file : nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0xD4, 0xD0, 0xC8));
  if (!file) return;
  const Layout l = LayoutOf(hwnd, file);
  const int32_t spp = SamplesPerPixel(gEditor.zoom);
  SampleEditorState& s = gEditor.state;
  // The header: the file's name and the position display.
  char name[kAudioFileNameChars + 1] = {};
  std::memcpy(name, file + AF::Name, kAudioFileNameChars);
  DrawStringInColors(84, 6, name, RGB(0, 0, 0), RGB(0xD4, 0xD0, 0xC8));
  DrawPositionDisplay();
  char info[96];
  std::snprintf(info, sizeof info, "%d Hz  %d bit  %s  %d frames", AF32(file, AF::Rate), AF16(file, AF::Bits),
                l.channels == 2 ? "stereo" : "mono", FramesOf(file));
  DrawStringInColors(84, 22, info, RGB(0, 0, 0), RGB(0xD4, 0xD0, 0xC8));
  std::snprintf(info, sizeof info, "Selection from Sample:%d to Sample:%d   Count:%d", s.selStart, s.selEnd,
                s.selEnd - s.selStart);
  DrawStringInColors(84, 38, info, RGB(0, 0, 0), RGB(0xD4, 0xD0, 0xC8));
  DrawHeaderButtons(client.right);
  DrawOverviewStrip(file, client.right, spp, l.width);
  DrawRuler(l, spp);
  std::vector<int16_t> lo, hi;
  const int colour = WaveColourIndex(file);
  const COLORREF wave = colour ? ColorWordRgb(colour << 8) : kDefaultWave;
  for (int ch = 0; ch < l.channels; ++ch) {
    const int top = l.rowsTop + ch * (l.rowHeight + 2);
    const int h = l.rowHeight / 2 - 1;
    const int zero = top + h;
    PaintRectInColor(kLeftColumn, top, l.width, l.rowHeight, RGB(0xFF, 0xFF, 0xFF));
    ColumnExtremes(file, l.channels == 2 ? ch + 1 : 1, gEditor.scroll, l.width, spp, &lo, &hi);
    const int32_t endColumn = ColumnOfSample(FramesOf(file), spp) - gEditor.scroll;
    if (spp > 1) {
      for (int c = 0; c < l.width && c < endColumn; ++c) {
        const int t = static_cast<int>(static_cast<int64_t>(hi[c]) * h / 32767);
        const int b = static_cast<int>(static_cast<int64_t>(lo[c]) * h / 32767);
        PaintRectInColor(kLeftColumn + c, zero - t, 1, std::max(t - b, 1), wave);
      }
    } else {
      DrawSampleLine(lo, std::min(l.width, endColumn), spp, zero, h, wave);
    }
    PaintRectInColor(kLeftColumn, zero, std::clamp(endColumn, 0, l.width), 1, RGB(0, 0, 0));
    DrawAmplitudeScale(top, h, l.rowHeight, l.channels == 2 && ch == 0);
    // The selection inverted, or the insertion point line.
    const int a = ColumnOfSample(s.selStart, spp) - gEditor.scroll;
    const int e = std::max(ColumnOfSample(s.selEnd, spp) - gEditor.scroll, a + 1);
    const int x0 = std::clamp(a, 0, l.width), x1 = std::clamp(e, 0, l.width);
    if (x1 > x0) InvertRect(kLeftColumn + x0, top, x1 - x0, l.rowHeight);
    if (endColumn >= 0 && endColumn < l.width) PaintRectInColor(kLeftColumn + endColumn, top, 1, l.rowHeight, RGB(0x80, 0, 0));
  }
  // The playback cursor: a line across the rows, inverted, and its mark in
  // the overview strip.
  if (gEditor.cursor >= 0) {
    const int64_t column = ColumnOfSample(static_cast<int32_t>(gEditor.cursor), spp) - int64_t{gEditor.scroll};
    if (column >= 0 && column < l.width)
      InvertRect(kLeftColumn + static_cast<int>(column), l.rowsTop, 1, l.channels * (l.rowHeight + 2) - 2);
    const int pixels = std::max(static_cast<int>(client.right), 15) - 14;
    const int32_t perPixel = std::max(FramesOf(file) / pixels, 1);
    InvertRect(7 + static_cast<int>(gEditor.cursor / perPixel), kHeaderHeight, 1, kStripHeight);
  }
}

// The song plays, a mixdown runs or the audition plays.
bool SomethingPlays() {
  const uint8_t* song = CurrentSong();
  return (song && SongByte(song, EngineSongField::PlayFlag)) || IsAuditionActive() || gEditor.cursor >= 0;
}

// A running audition of this file takes a non-empty range as its own (with
// the region's index when the range is the region's): by default the
// selection.
void RangeToAudition(int32_t start, int32_t end) {
  SampleEditorState* s = Refresh();
  if (!s || !IsAuditionActive() || end <= start) return;
  int32_t region = -1;
  if (s->region >= 0 && s->region < AF32(s->file, AF::Count)) {
    const uint8_t* g = RegionOf(s->file, s->region);
    if (AF32(g, RF::Start) == start && AF32(g, RF::Length) == end - start) region = s->region;
  }
  SetAuditionRegion(gEditor.fileId, region, start, end - start, true);
}
void SelectionToAudition() { RangeToAudition(gEditor.state.selStart, gEditor.state.selEnd); }

// A handle held for more than 250 ms drags the region's anchor, start or end
// (the linked partner's region alike); afterwards the region is the selection
// and the engine and the other windows hear of the change.
bool ClickRegionHandle(HWND hwnd, uint8_t* file, int x, int y, int32_t spp) {
  const int32_t index = gEditor.state.region;
  if (index < 0 || index >= AF32(file, AF::Count)) return false;
  const HandleRects h = RegionHandles(RegionOf(file, index), spp);
  const int which = InRect(h.anchor, x, y) ? 1 : InRect(h.start, x, y) ? 2 : InRect(h.end, x, y) ? 3 : 0;
  if (!which) return false;
  if (RegionOf(file, index)[RF::Locked]) {
    while (StillDown()) RunPeriodicStep();
    return true;
  }
  if (!HeldDown()) return true;
  const uint8_t* r = RegionOf(file, index);
  const RegionBounds pressed{AF32(r, RF::Start), AF32(r, RF::Length), AF32(r, RF::Anchor)};
  RegionBounds now = pressed;
  const int32_t minimum = std::max<int32_t>(spp, 1);
  auto apply = [&]() {
    // Alt restricts while it is held, at any time of the drag.
    const bool alt = (ModifierFlags() & kModAlt) != 0;
    const int32_t change = SampleOfColumn(Mouse().point.x - x, spp);
    const RegionBounds b = which == 1   ? DragRegionAnchor(pressed, change)
                           : which == 2 ? DragRegionStart(pressed, change, minimum, alt)
                                        : DragRegionEnd(pressed, change, minimum, alt, FramesOf(file));
    if (b.start == now.start && b.length == now.length && b.anchor == now.anchor) return;
    now = b;
    for (uint8_t* f : {file, GetLinkedPartner(file)}) {
      if (!f || index >= AF32(f, AF::Count)) continue;
      uint8_t* g = RegionOf(f, index);
      SetAF32(g, RF::Start, b.start);
      SetAF32(g, RF::Length, b.length);
      SetAF32(g, RF::Anchor, b.anchor);
    }
    gEditor.state.selStart = b.start;
    gEditor.state.selEnd = b.start + b.length;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  };
  CaptureMouse(hwnd);
  while (StillDown()) apply();
  apply();
  ReleaseMouse(nullptr);
  // Afterwards the region is the selection and the audition's range.
  gEditor.state.selStart = now.start;
  gEditor.state.selEnd = now.start + now.length;
  if (now.start != pressed.start || now.length != pressed.length || now.anchor != pressed.anchor) {
    const int32_t id = FindAudioFileNumber(file);
    RegionChanged(id, index);
    if (uint8_t* partner = GetLinkedPartner(file)) RegionChanged(FindAudioFileNumber(partner), index);
    updates::PostUpdateMessage(1032, gEditor.view, id, static_cast<int16_t>(index), nullptr, nullptr, 0);
  }
  SelectionToAudition();
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

// Where playback is in the file now: the cursor follows (the view is drawn
// again when its column or its overview mark moved); with nothing playing
// it goes.
void FollowPlaybackCursor() {
  SampleEditorState* s = Refresh();
  if (!s || !gEditor.window) return;
  int64_t frame = PlayingFrameOf(gEditor.fileId);
  if (frame < 0 && s->partner) frame = PlayingFrameOf(FindAudioFileNumber(s->partner));
  if (frame == gEditor.cursor) return;
  const int32_t spp = SamplesPerPixel(gEditor.zoom);
  RECT client;
  GetClientRect(gEditor.window->window, &client);
  // With Catch set a position outside the visible columns scrolls the view.
  if (frame >= 0 && gEditor.view && (gEditor.view->editor.viewFlags & kCatch)) {
    const int32_t scroll =
        CatchScroll(ColumnOfSample(static_cast<int32_t>(frame), spp), gEditor.scroll, LayoutOf(gEditor.window->window, s->file).width);
    if (scroll != gEditor.scroll) {
      gEditor.scroll = scroll;
      gEditor.cursor = frame;
      RedrawWindow(nullptr, 0);
      UpdateWindow(gEditor.window->window);
      return;
    }
  }
  const int32_t perPixel = std::max(FramesOf(s->file) / std::max(static_cast<int>(client.right) - 14, 1), 1);
  auto column = [&](int64_t f) { return f < 0 ? -1 : ColumnOfSample(static_cast<int32_t>(f), spp); };
  const bool moved = column(frame) != column(gEditor.cursor) ||
                     (frame < 0) != (gEditor.cursor < 0) || frame / perPixel != gEditor.cursor / perPixel;
  gEditor.cursor = frame;
  if (!moved) return;
  // Drawn at once: the idle passes come faster than the window's paint.
  RedrawWindow(nullptr, 0);
  UpdateWindow(gEditor.window->window);
}

// A short click on the overview strip puts the cursor at the clicked frame.
void CursorToFrame(void*, int32_t frame) {
  gEditor.cursor = frame;
  RedrawWindow(nullptr, 0);
}

// The overview strip: held, the file plays from the clicked frame until the
// release.
int32_t OverviewStripClick(HWND hwnd, uint8_t* file, int x) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int pixels = std::max(static_cast<int>(client.right), 15) - 14;
  HoldActions actions;
  actions.shortClick = CursorToFrame;
  actions.whilePlaying = [](void*) {
    FollowPlaybackCursor();
    if (gEditor.window) UpdateWindow(gEditor.window->window);
  };
  const int column = std::clamp(x - 7, 0, pixels);
  AuditionOrDragRegion(pixels, column, 0, FramesOf(file), gEditor.fileId, -1, actions);
  FollowPlaybackCursor();
  InvalidateRect(hwnd, nullptr, FALSE);
  return 1;
}

int32_t ZoomBandClick(HWND hwnd, int x, int y);

int32_t ClickEditor(HWND hwnd, int x, int y) {
  uint8_t* file = Refresh() ? gEditor.state.file : nullptr;
  if (!file) return 0;
  const Layout l = LayoutOf(hwnd, file);
  const int32_t spp = SamplesPerPixel(gEditor.zoom);
  RECT client;
  GetClientRect(hwnd, &client);
  if (ClickHeaderButtons(hwnd, client.right, x, y)) return 1;
  if (y >= kHeaderHeight && y < kHeaderHeight + kStripHeight) return OverviewStripClick(hwnd, file, x);
  // A click while something plays stops the view from following it.
  if (y >= kHeaderHeight + kStripHeight && gEditor.view && SomethingPlays()) gEditor.view->editor.viewFlags &= ~kCatch;
  const uint8_t tool = gEditor.view ? PressedToolSlot(gEditor.view) : kPointerTool;
  if (y >= kHeaderHeight + kStripHeight && y < l.rowsTop && ClickRegionHandle(hwnd, file, x, y, spp)) return 1;
  if (y < l.rowsTop || x < kLeftColumn) return 0;
  if ((ModifierFlags() & kModControl) || tool == kZoomTool) {
    ZoomBandClick(hwnd, x, y);
    return 1;
  }
  const int32_t frames = FramesOf(file);
  auto frameAt = [&](int px) {
    return std::clamp(SampleOfColumn(px - kLeftColumn + gEditor.scroll, spp), 0, frames);
  };
  SampleEditorState& s = gEditor.state;
  const int32_t anchor = frameAt(x);
  if ((ModifierFlags() & kModAlt) || tool == kMoveTool) {
    // Inside the selection it moves as a whole; outside nothing happens.
    if (anchor < s.selStart || anchor >= s.selEnd) {
      while (StillDown()) RunPeriodicStep();
      return 1;
    }
    const FrameRange pressed{s.selStart, s.selEnd};
    const int32_t pressedFrame = SampleOfColumn(x - kLeftColumn + gEditor.scroll, spp);
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    CaptureMouse(hwnd);
    auto drag = [&]() {
      const int32_t change = SampleOfColumn(Mouse().point.x - kLeftColumn + gEditor.scroll, spp) - pressedFrame;
      const FrameRange now = MoveSelection(pressed, change, frames);
      if (now.start == s.selStart && now.end == s.selEnd) return;
      s.selStart = now.start;
      s.selEnd = now.end;
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
    };
    while (StillDown()) drag();
    drag();
    ReleaseMouse(nullptr);
    SetCursor(previous);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
  }
  if (ModifierFlags() & kModShift && s.selEnd > s.selStart) {
    const bool left = anchor < (s.selStart + s.selEnd) / 2;
    (left ? s.selStart : s.selEnd) = anchor;
  } else {
    s.selStart = s.selEnd = anchor;
  }
  const int32_t fixed = ModifierFlags() & kModShift ? (anchor < (s.selStart + s.selEnd) / 2 ? s.selEnd : s.selStart) : anchor;
  CaptureMouse(hwnd);
  // The frame under the mouse while it is down, and where it is released.
  auto follow = [&]() {
    const int32_t at = frameAt(Mouse().point.x);
    const int32_t a = std::min(fixed, at), b = std::max(fixed, at);
    if (a != s.selStart || b != s.selEnd) {
      s.selStart = a;
      s.selEnd = b;
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
    }
  };
  while (StillDown()) follow();
  follow();
  ReleaseMouse(nullptr);
  InvalidateRect(hwnd, nullptr, FALSE);
  return 1;
}

// A new zoom index: the anchor frame keeps its place.
void ChangeZoom(int zoom) {
  SampleEditorState* s = Refresh();
  if (!s || !gEditor.window) return;
  zoom = std::clamp(zoom, 0, kMaxSampleZoom);
  const Layout l = LayoutOf(gEditor.window->window, s->file);
  const int32_t oldSpp = SamplesPerPixel(gEditor.zoom), newSpp = SamplesPerPixel(zoom);
  int32_t regionAnchor = -1;
  if (s->region >= 0 && s->region < AF32(s->file, AF::Count)) {
    const uint8_t* r = RegionOf(s->file, s->region);
    regionAnchor = AF32(r, RF::Start) + AF32(r, RF::Anchor);
  }
  const int32_t anchor = ZoomAnchor(oldSpp, gEditor.scroll, l.width, s->selStart, s->selEnd, regionAnchor);
  gEditor.scroll = ZoomedScroll(oldSpp, newSpp, gEditor.scroll, anchor, FramesOf(s->file), l.width);
  gEditor.zoom = zoom;
  RedrawWindow(nullptr, 0);
}

// A band dragged with Control held over the rows: its frames fill the
// view's width at the closest zoom that holds them, the band's start 6
// pixels from the left edge. A band smaller than 16 x 16 pixels does
// nothing. 1 when the zoom changed.
int32_t ZoomBandClick(HWND hwnd, int x, int y) {
  SampleEditorState* s = Refresh();
  if (!s) return 0;
  const Layout l = LayoutOf(hwnd, s->file);
  const RECT area{kLeftColumn, l.rowsTop, kLeftColumn + l.width, l.rowsTop + l.channels * l.rowHeight};
  auto clampX = [&](int px) { return std::clamp(px, static_cast<int>(area.left), static_cast<int>(area.right)); };
  auto clampY = [&](int py) { return std::clamp(py, static_cast<int>(area.top), static_cast<int>(area.bottom)); };
  const POINT start{clampX(x), clampY(y)};
  RECT band{start.x, start.y, start.x, start.y};
  bool shown = false;
  HDC dc = GetDC(hwnd);
  auto toggle = [&]() {
    if (band.right - band.left > 1 && band.bottom - band.top > 1) DrawFocusRect(dc, &band);
  };
  CaptureMouse(hwnd);
  auto follow = [&]() {
    const POINT p{clampX(Mouse().point.x), clampY(Mouse().point.y)};
    const RECT now{std::min(start.x, p.x), std::min(start.y, p.y), std::max(start.x, p.x), std::max(start.y, p.y)};
    if (shown && EqualRect(&now, &band)) return;
    if (shown) toggle();
    band = now;
    toggle();
    shown = true;
  };
  while (StillDown()) follow();
  follow();
  if (shown) toggle();
  ReleaseMouse(nullptr);
  ReleaseDC(hwnd, dc);
  if (band.right - band.left < 16 || band.bottom - band.top < 16) return 0;
  const int32_t spp = SamplesPerPixel(gEditor.zoom);
  const int32_t frames = FramesOf(s->file);
  const int32_t first = std::clamp(SampleOfColumn(band.left - kLeftColumn + gEditor.scroll, spp), 0, frames);
  const int32_t last = std::clamp(SampleOfColumn(band.right - kLeftColumn + gEditor.scroll, spp), 0, frames);
  const int zoom = BandZoom(last - first, l.width);
  if (zoom == gEditor.zoom) return 0;
  gEditor.zoom = zoom;
  gEditor.scroll = std::max(ColumnOfSample(first, SamplesPerPixel(zoom)) - 6, 0);
  RedrawWindow(nullptr, 0);
  return 1;
}

// The control wheel and the zoom keys: a step up zooms in.
int32_t ZoomStepSlot(intptr_t steps, intptr_t, intptr_t) {
  ChangeZoom(gEditor.zoom - static_cast<int>(steps));
  return 0;
}

// The wheel scrolls the rows sideways: -delta x step / 120 columns, the step
// 16 x the line count (the view's width without one).
int32_t WheelSlot(intptr_t delta, intptr_t lines, intptr_t) {
  SampleEditorState* s = Refresh();
  if (!s || !gEditor.window) return 0;
  const Layout l = LayoutOf(gEditor.window->window, s->file);
  const int64_t step = lines > 0 ? 16 * lines : l.width;
  const int64_t content = static_cast<int64_t>(ColumnOfSample(FramesOf(s->file), SamplesPerPixel(gEditor.zoom))) + 20;
  const int64_t to = gEditor.scroll - static_cast<int64_t>(delta) * step / 120;
  gEditor.scroll = static_cast<int32_t>(std::clamp<int64_t>(to, 0, std::max<int64_t>(content + 20 - l.width, 0)));
  RedrawWindow(nullptr, 0);
  return 0;
}

// The editor goes on with another file in its window: the old file (and
// its partner) closed with their undo step, the new one opened, the title
// its own. False (nothing changed) when the file is not usable or cannot
// be opened.
bool SwitchEditorFile(int32_t id) {
  uint8_t* file = GetAudioFile(id);
  if (!file || !file[AF::Found] || static_cast<int8_t>(file[AF::State]) < 0 || !gEditor.window) return false;
  if (uint8_t* old = EditedFile()) {
    if (SampleUndo().type && SampleUndo().fileRef == FileRefOf(old)) ClearSampleUndo(SampleUndo().fileRef);
    for (uint8_t* f : {old, GetLinkedPartner(old)})
      if (f && AF16(f, AF::FileRef)) {
        FSClose(AF16(f, AF::FileRef));
        SetAF16(f, AF::FileRef, 0);
      }
  }
  if (ReopenEditedFile(GetAudioFile(id)) != 0) {
    // The old file is closed already: the window cannot go on.
    CloseCurrentWindowLater(gEditor.window);
    return false;
  }
  gEditor.fileId = id;
  gEditor.shownFrames = FramesOf(GetAudioFile(id));
  gEditor.cursor = -1;
  gEditor.released = false;
  char title[kAudioFileTitleChars];
  AudioFileTitle(title, id);
  SetWindowTitle(gEditor.window, title);
  Refresh();
  return true;
}

// A region to show (selected or auditioned elsewhere): another file only
// with Link set; the selection becomes the region's bounds (0..0 without
// one), scrolled into view, a new file zoomed to fit.
void ShowRegionInEditor(int32_t id, int32_t region, int32_t songPosition) {
  uint8_t* file = GetAudioFile(id);
  if (!file || !gEditor.window) return;
  if (AF32(file, AF::Partner) != 0 && file[AF::Side] == 1) {
    id = AF32(file, AF::Partner) - 4;
    if (!GetAudioFile(id)) return;
  }
  const bool other = id != gEditor.fileId;
  if (other && (!gEditor.view || !(gEditor.view->editor.viewFlags & kLink) || !SwitchEditorFile(id))) return;
  SampleEditorState* s = Refresh();
  if (!s) return;
  file = s->file;
  gEditor.songPosition = songPosition;
  if (region < 0 || region >= AF32(file, AF::Count) || static_cast<int8_t>(RegionOf(file, region)[RF::State]) < 0) region = -1;
  int32_t start = 0, end = 0;
  if (region >= 0) {
    const uint8_t* r = RegionOf(file, region);
    start = std::clamp(AF32(r, RF::Start), 0, FramesOf(file));
    end = std::clamp(AF32(r, RF::Start) + AF32(r, RF::Length), start, FramesOf(file));
  }
  if (!other && region == s->region && start == s->selStart && end == s->selEnd) {
    RedrawWindow(nullptr, 0);  // the position display
    return;
  }
  s->region = region;
  s->selStart = start;
  s->selEnd = end;
  const Layout l = LayoutOf(gEditor.window->window, file);
  if (other && SamplesPerPixel(gEditor.zoom) >= 128) gEditor.zoom = ZoomToFit(std::max(end - start, 1), l.width);
  if (other || end > start) gEditor.scroll = std::max(ColumnOfSample(start, SamplesPerPixel(gEditor.zoom)) - 20, 0);
  SelectionToAudition();
  RedrawWindow(nullptr, 0);
}

// A region of this file (or of its partner) changed or was selected
// elsewhere: the selection takes its bounds; with Catch set the view
// scrolls to it.
void SelectRegionFromUpdate(int32_t id, int32_t region, int32_t flags) {
  SampleEditorState* s = Refresh();
  if (!s || region < 0 || region != s->region) return;
  const bool ours = id == gEditor.fileId || (s->partner && id == FindAudioFileNumber(s->partner));
  if (!ours || region >= AF32(s->file, AF::Count)) return;
  const uint8_t* r = RegionOf(s->file, region);
  const int32_t frames = FramesOf(s->file);
  s->selStart = std::clamp(AF32(r, RF::Start), 0, frames);
  s->selEnd = std::clamp(AF32(r, RF::Start) + AF32(r, RF::Length), s->selStart, frames);
  if (gEditor.view && (gEditor.view->editor.viewFlags & kCatch) && gEditor.window) {
    const int32_t spp = SamplesPerPixel(gEditor.zoom);
    const Layout l = LayoutOf(gEditor.window->window, s->file);
    gEditor.scroll = RegionCatchScroll(ColumnOfSample(s->selStart, spp),
                                       ColumnOfSample(AF32(r, RF::Start) + AF32(r, RF::Anchor), spp),
                                       ColumnOfSample(s->selEnd, spp), flags, l.width,
                                       ColumnOfSample(frames, spp) + 20);
  }
}

// An object selected in another window: an audio region event is shown;
// without one, with Link set, the first selected region event of the
// message's sequence.
void ArrangeObjectSelected(const updates::UpdateMessage& m) {
  const uint8_t* event = static_cast<const uint8_t*>(m.object);
  if (!event || event[0] != kStatusRegionLaunch) {
    event = nullptr;
    if (!gEditor.view || !(gEditor.view->editor.viewFlags & kLink)) return;
    uint8_t* seq = m.number >= 0 ? GetSeq(m.number) : nullptr;
    for (uint8_t* e = seq ? FirstHead(ObjectEvents(seq)) : nullptr; e && !IsEndCell(e); e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch && IsSelected(e)) {
        event = e;
        break;
      }
  }
  if (event)
    ShowRegionInEditor(Get16(event + 12), Get16(event + 22),
                       m.number >= 0 ? LaunchTime(m.number, static_cast<int32_t>(Get32(event))) : 0);
}

// The update messages handed to the windows: the Change Gain window's request
// to apply its gain to this view's file, files changed by others, regions
// selected or auditioned elsewhere.
void HandleUpdates(WindowClassRec* view) {
  int count = 0;
  const updates::UpdateMessage* m = updates::DispatchedMessages(&count);
  bool redraw = false;
  for (int i = 0; i < count && m; ++i) {
    const int code = m[i].code & ~0x40;
    if (code == 1061 && m[i].target == view && m[i].number == gEditor.fileId) {
      if (m[i].extra == kApplyGainArgument && Refresh()) ApplyChangeGain(ChangeGainValue());
      redraw = true;
    } else if ((code == 275 || code == 276) && m[i].target != view) {
      redraw = true;  // the audition buttons
    } else if (code == 1048 && m[i].target != view && gEditor.view && (gEditor.view->editor.viewFlags & kLink)) {
      int32_t id = m[i].number, region = m[i].value;
      // Without a file named: the one the window in front offers.
      if (id < 0) {
        const uint8_t* file = FrontAudioChoice(&region, false);
        id = file ? FindAudioFileNumber(file) : -1;
      }
      if (id >= 0) ShowRegionInEditor(id, region, 0);
    } else if (code == 1075 && m[i].target != view) {
      ArrangeObjectSelected(m[i]);
    } else if ((code == 1032 || code == 1070) && m[i].target != view &&
               (m[i].number == gEditor.fileId || m[i].number == -1 || code == 1032)) {
      if (code == 1070 && !ReopenReleasedFile()) return;
      if (code == 1032 && m[i].number >= 0) SelectRegionFromUpdate(m[i].number, m[i].value, m[i].extra);
      if (SampleEditorState* s = Refresh()) {
        const int32_t frames = FramesOf(s->file);
        s->selEnd = std::min(s->selEnd, frames);
        s->selStart = std::min(s->selStart, s->selEnd);
      }
      redraw = true;
    }
  }
  if (redraw) RedrawWindow(nullptr, 0);
}

// A window closed by the user is forgotten.
void ForgetClosedWindow() {
  // (A window opened since may have the closed one's address: it must be
  // a sample editor too.)
  bool listed = false;
  for (WindowRec* w = FirstProgramWindow(); w && !listed; w = NextProgramWindow(w))
    listed = w == gEditor.window && WindowView(w) && WindowView(w)->classWord == kSampleEditorClassWord;
  if (gEditor.window && !listed) {
    CurrentSampleEditor() = nullptr;
    gEditor = Editor();
  }
}

// The window and its state serve one file: the editor of another file closes
// first (its state would otherwise be drawn in both windows).
void CloseEditorOfOtherFile(int32_t id) {
  ForgetClosedWindow();
  if (!gEditor.window || gEditor.fileId == id) return;
  CloseProgramWindow(gEditor.window);
  ForgetClosedWindow();
}

}  // namespace

int32_t SampleEditorMayClose() {
  uint8_t* file = EditedFile();
  const SampleUndoRecord& u = SampleUndo();
  // The box is checked while its bit is clear; only an edit that closing
  // would make final is asked about. The window closes either way (a song
  // being closed takes its windows with it).
  if (!file || (SampleFunctionPrefs() & 0x01) || !u.type || u.fileRef != FileRefOf(file) || u.redoState == 1)
    return 1;
  const std::string name = EditedFileName(file);
  if (AlertFormat(2, "[2][Keep the last edit of|\"&\" ?|It can't be undone|after closing.][Undo|Keep]",
                  {name.c_str()}) == 1 &&
      Refresh())
    SampleEditorUndoRedo();
  return 1;
}

namespace {

int32_t MayCloseSlot(intptr_t, intptr_t, intptr_t) { return SampleEditorMayClose(); }

int OpenEditorOn(int32_t id, int32_t region) {
  uint8_t* file = GetAudioFile(id);
  if (!file) return 0;
  CloseEditorOfOtherFile(id);
  if (gEditor.window && gEditor.fileId != id) return 0;  // the other file's editor stayed open
  if (gEditor.fileId != id || !gEditor.window) {
    if (ReopenEditedFile(file) != 0) return 0;
    gEditor = Editor();
    gEditor.fileId = id;
    gEditor.shownFrames = FramesOf(file);
  }
  file = GetAudioFile(id);
  gEditor.state.region = region >= 0 && region < AF32(file, AF::Count) ? region : -1;
  gEditor.songPosition = 0;  // an opener that knows one sets it after
  if (gEditor.state.region >= 0) {
    uint8_t* r = RegionOf(file, gEditor.state.region);
    gEditor.state.selStart = AF32(r, RF::Start);
    gEditor.state.selEnd = std::min(AF32(r, RF::Start) + AF32(r, RF::Length), FramesOf(file));
  }
  gEditor.state.redraw = RedrawWindow;
  gEditor.state.fileChanged = EditedFileChanged;
  gEditor.zoom = ZoomToFit(std::max(gEditor.state.selEnd - gEditor.state.selStart, 1), 600 - kLeftColumn);
  const int32_t spp = SamplesPerPixel(gEditor.zoom);
  gEditor.scroll = std::max(ColumnOfSample(gEditor.state.selStart, spp) - 20, 0);
  Refresh();
  if (!gEditor.window) {
    gEditor.window = OpenWindowByClass(kSampleEditorClassWord, id);
    if (!gEditor.window) return 0;
    gEditor.window->slots[kSlotStep] = ZoomStepSlot;
    gEditor.window->slots[kSlotCloseQuery] = MayCloseSlot;
    gEditor.window->slots[kSlotWheel] = WheelSlot;
    // Unset tool slots: the right button moves the selection.
    if (WindowClassRec* v = WindowView(gEditor.window); v && !v->editor.leftTool && !v->editor.rightTool)
      v->editor.rightTool = kMoveTool;
    char title[kAudioFileTitleChars];
    AudioFileTitle(title, id);
    SetWindowTitle(gEditor.window, title);
  }
  RedrawWindow(nullptr, 0);
  return 1;
}

int OpenFromArrange(const uint8_t* event) {
  uint8_t* region = GetRegionOfRef(event);
  uint8_t* file = LastRegionFile();
  if (!region || !file) return 0;
  const int32_t id = FindAudioFileNumber(file), index = Get16(event + 22);
  // The object's song position: the time displays count from it.
  const EditorView* v = CommandView();
  const int32_t position =
      v && v->classWord == kArrangeClassWord ? LaunchTime(ArrangeFolder(v), static_cast<int32_t>(Get32(event))) : 0;
  if (!OpenEditorOn(id, index)) return 0;
  gEditor.songPosition = gEditor.state.region == index ? position : 0;
  RedrawWindow(nullptr, 0);
  return 1;
}

}  // namespace

int32_t SamplesPerPixel(int zoom) { return zoom >= 6 ? 1 << std::min(zoom - 6, 30) : -(1 << (6 - zoom)); }

int ZoomToFit(int32_t frames, int width) {
  int z = 6;
  const int32_t limit = width > 20 ? frames / (width - 20) : frames;
  while (SamplesPerPixel(z) < limit && SamplesPerPixel(z) < 128) ++z;
  return z;
}

int32_t ColumnOfSample(int32_t s, int32_t spp) { return spp > 0 ? s / spp : s * -spp; }
int32_t SampleOfColumn(int32_t c, int32_t spp) { return spp > 0 ? c * spp : c / -spp; }

RegionBounds DragRegionAnchor(RegionBounds r, int32_t change) {
  r.anchor = static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.anchor} + change, 0, r.length));
  return r;
}

RegionBounds DragRegionStart(RegionBounds r, int32_t change, int32_t minimum, bool alt) {
  const int64_t end = int64_t{r.start} + r.length, absolute = int64_t{r.start} + r.anchor;
  int64_t start = std::max<int64_t>(int64_t{r.start} + change, 0);
  start = std::min<int64_t>(start, end - std::max(minimum, 1));
  if (alt) start = std::min(start, absolute);
  start = std::max<int64_t>(start, 0);
  RegionBounds out{static_cast<int32_t>(start), static_cast<int32_t>(end - start), 0};
  if (r.anchor > 0 || alt)
    out.anchor = static_cast<int32_t>(std::max<int64_t>(absolute - start, 0));
  else if (absolute >= start && absolute < end)
    out.anchor = static_cast<int32_t>(absolute - start);
  return out;
}

RegionBounds DragRegionEnd(RegionBounds r, int32_t change, int32_t minimum, bool alt, int32_t frames) {
  int64_t length = std::max<int64_t>(int64_t{r.length} + change, std::max(minimum, 1));
  if (alt) length = std::max<int64_t>(length, r.anchor);
  length = std::min<int64_t>(length, int64_t{frames} - r.start);
  RegionBounds out{r.start, static_cast<int32_t>(std::max<int64_t>(length, 1)), r.anchor};
  if (out.length < r.anchor) out.anchor = 0;  // back when the end passes it again
  return out;
}

int32_t ZoomAnchor(int32_t spp, int32_t scroll, int width, int32_t selStart, int32_t selEnd, int32_t regionAnchor) {
  auto visible = [&](int32_t frame) {
    const int32_t c = ColumnOfSample(frame, spp) - scroll;
    return frame >= 0 && c >= 0 && c < width;
  };
  if (visible(selStart)) return selStart;
  if (visible(selEnd)) return selEnd;
  if (regionAnchor >= 0 && visible(regionAnchor)) return regionAnchor;
  return SampleOfColumn(scroll, spp);
}

int32_t ZoomedScroll(int32_t oldSpp, int32_t newSpp, int32_t scroll, int32_t anchor, int32_t frames, int width) {
  int64_t s = scroll;
  if (newSpp != oldSpp) {
    const int64_t x = static_cast<int64_t>(ColumnOfSample(anchor, oldSpp)) - scroll;
    s = ColumnOfSample(anchor, newSpp) - x;
  }
  const int64_t content = static_cast<int64_t>(ColumnOfSample(frames, newSpp)) + 20;
  if (content - 20 <= width) return 0;
  s = std::min<int64_t>(s, content + 20 - width);
  s = std::min<int64_t>(s, content - 20 - width / 16);
  return static_cast<int32_t>(std::max<int64_t>(s, 0));
}

int BandZoom(int32_t frames, int width) {
  auto columns = [&](int z) {
    const int64_t spp = SamplesPerPixel(z), f = std::max(frames, 1);
    return spp > 0 ? f / spp : f * -spp;
  };
  int z = 0;
  while (z < kMaxSampleZoom && columns(z) > width) ++z;
  return z;
}

int OpenSampleEditorForRegion(const uint8_t* event) { return OpenFromArrange(event); }

std::pair<std::string, std::string> SampleEditorPositionLines() {
  const SampleEditorState& s = gEditor.state;
  const int32_t rate = SongRate();
  const TimeOrigin time = EditorTimeOrigin();
  const int format = gEditor.timeFormat;
  if (format == kFormatBars) {
    const int32_t start = time.position + PosDeltaForSamplesSong(time.position, s.selStart - time.reference);
    return {PositionText(kFormatBars, s.selStart - time.reference, rate, false, time.position),
            PositionText(kFormatBars, s.selEnd - s.selStart, rate, true, start)};
  }
  return {PositionText(format, time.Frames(s.selStart), rate, false, 0),
          PositionText(format, s.selEnd - s.selStart, rate, true, 0)};
}

int PlayStopSelection(int type) {
  SampleEditorState* s = Refresh();
  uint8_t* song = CurrentSong();
  if (!song || (EngineSong() && SongByte(EngineSong(), EngineSongField::MidiRecord))) return 0;
  song[kAuditionByte] ^= kAuditionRuns;
  if (!(song[kAuditionByte] & kAuditionRuns) || !s) {
    song[kAuditionByte] |= kAuditionRuns;  // StopAudition looks at it
    StopAudition(gEditor.view);
    RedrawWindow(nullptr, 0);
    return 0;
  }
  const bool hasRegion = s->region >= 0 && s->region < AF32(s->file, AF::Count);
  const uint8_t* g = hasRegion ? RegionOf(s->file, s->region) : nullptr;
  const AuditionRange range =
      AuditionRangeOf(type, s->selStart, s->selEnd, FramesOf(s->file), g ? AF32(g, RF::Start) : 0,
                      g ? AF32(g, RF::Length) : 0, g ? AF32(g, RF::Anchor) : 0, hasRegion);
  const int32_t region = range.region ? s->region : -1;
  const int ok = StartAudition(s->file, 0, range.start, range.end, 0, gEditor.fileId, region,
                               (song[kAuditionByte] & kAuditionLoops) != 0, true, s->partner != nullptr);
  song = CurrentSong();
  if (!ok) {
    song[kAuditionByte] &= static_cast<uint8_t>(~kAuditionRuns);
    RedrawWindow(nullptr, 0);
    return 0;
  }
  if (region >= 0) updates::PostUpdateMessage(1048, gEditor.view, gEditor.fileId, static_cast<int16_t>(region), nullptr, nullptr, 0);
  updates::PostUpdateMessage(276, gEditor.view, gEditor.fileId, static_cast<int16_t>(region), nullptr, nullptr, 1);
  RedrawWindow(nullptr, 0);
  return 1;
}

namespace {

// Display options > Wave Color...: the colour dialog, starting on the
// file's colour; the palette colour nearest to the one chosen becomes the
// file's wave colour and the other windows hear of it.
int32_t ChooseWaveColour(SampleEditorState* s) {
  static COLORREF custom[16] = {};
  const int index = WaveColourIndex(s->file);
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = gEditor.window ? gEditor.window->window : nullptr;
  cc.rgbResult = index ? ColorWordRgb(index << 8) : kDefaultWave;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  if (!ChooseColor(&cc)) return 0;
  SampleEditorState* now = Refresh();
  if (!now) return 0;
  SetWaveColourIndex(now->file, NearestPaletteIndex(cc.rgbResult));
  updates::PostUpdateMessage(1061, gEditor.view, gEditor.fileId, 0, nullptr, nullptr, 0);
  return 1;
}

// The display options: the time formats (radio items), the amplitude scale
// in percent or sample values (radio items), sample-and-hold drawing (a
// check item, only when zoomed in beyond one sample per pixel) and the
// file's wave colour. `query` 0x100 asks whether the item can run, 0x200
// whether it is checked.
int32_t DisplayOption(int n, int query, SampleEditorState* s) {
  const int option = n - kDisplayFirst;
  if (query & 0x200) {
    if (option <= 3) return gEditor.timeFormat == option;
    if (option == 4) return !(gEditor.displayFlags & kAmplitudeValues);
    if (option == 5) return (gEditor.displayFlags & kAmplitudeValues) != 0;
    if (option == 6) return (gEditor.displayFlags & kShowSampleHold) != 0;
    return 0;
  }
  if (query) return s && (option != 6 || SamplesPerPixel(gEditor.zoom) < 0);
  if (!s) return 0;
  if (option <= 3) {
    gEditor.timeFormat = static_cast<uint8_t>(option);
  } else if (option <= 5) {
    gEditor.displayFlags = static_cast<uint8_t>((gEditor.displayFlags & ~kAmplitudeValues) | (option == 5 ? kAmplitudeValues : 0));
  } else if (option == 6) {
    gEditor.displayFlags ^= kShowSampleHold;
  } else {
    return ChooseWaveColour(s);
  }
  return 1;
}

}  // namespace

int32_t SampleEditorCommand(int number) {
  const bool query = number & 0x300;
  const int n = number & 0xFF;
  SampleEditorState* s = Refresh();
  const bool selection = s && s->selEnd > s->selStart;
  if (query && n >= kDisplayFirst && n <= kDisplayLast) return DisplayOption(n, number & 0x300, s);
  if (query) {
    if (number & 0x200) return 0;
    switch (n) {
      case 1:
        ShowUndoItemText();  // asked as the Edit menu opens
        return s && SampleUndo().type && SampleUndo().fileRef == FileRefOf(s->file);
      case 2: case 3: case 5: return selection;
      case 4: return s && CurrentClipboardRef() != 0;
      case 6: return s != nullptr;
      case 18: case 19: case 20: case 22: case kSampleEditorPlayStop: return s != nullptr;
      default: return selection;
    }
  }
  if (!s) return 0;
  int32_t r = 0;
  switch (n) {
    case 1: r = SampleEditorUndoRedo(); break;
    case 2: r = SampleCut(); break;
    case 3: r = SampleCopy(); break;
    case 4: {
      // The pasted frames end where the paste leaves the insertion point.
      const int32_t from = s->selStart;
      r = SamplePaste();
      if (r > 0) RangeToAudition(from, s->selEnd);
      break;
    }
    case 5: r = SampleClear(); break;
    case 6: s->selStart = 0; s->selEnd = FramesOf(s->file); break;
    case 10: r = NormalizeSelection(); break;
    case 11: r = ChangeGainWindow(s); break;
    case 12: r = FadeInSelection(); break;
    case 13: r = FadeOutSelection(); break;
    case 14: r = SilenceSelection(); break;
    case 15: r = InvertSelection(); break;
    case 16: r = ReverseSelection(); break;
    case 17: r = TrimSelection(); break;
    case 18: r = AnalyseDcOffset(); break;
    case 19: r = OpenRateConversion(s); break;
    case 20: RefreshOverviews(FindAudioFileNumber(s->file)); r = 1; break;
    case 22: r = UpdateEditedFileInformation(); break;
    case kSampleEditorPlayStop: return PlayStopSelection(0);
    default:
      if (n >= kDisplayFirst && n <= kDisplayLast) r = DisplayOption(n, 0, s);
      break;
  }
  // Select All, and the range an undo or redo leaves selected, become the
  // range of a running audition.
  if (n == 6 || (n == 1 && r > 0)) SelectionToAudition();
  RedrawWindow(nullptr, 0);
  return r;
}

int32_t SampleEditorClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  switch (reason) {
    case kReasonDraw:
      gEditor.window = window;
      gEditor.view = view;
      DrawEditor(window->window);
      return 0;
    case kReasonIdle:
      gEditor.window = window;
      gEditor.view = view;
      HandleUpdates(view);
      FollowPlaybackCursor();
      return 0;
    case kReasonClick:
      gEditor.window = window;
      gEditor.view = view;
      return ClickEditor(window->window, static_cast<int16_t>(argument & 0xFFFF),
                         static_cast<int16_t>((argument >> 16) & 0xFFFF));
    case kReasonLostView:
      if (uint8_t* f = EditedFile()) {
        if (SampleUndo().fileRef == FileRefOf(f)) ClearSampleUndo(SampleUndo().fileRef);
      }
      CurrentSampleEditor() = nullptr;
      gEditor = Editor();
      return 0;
    default: return 0;
  }
}

namespace {

// The Edit menu's Undo item names the last edit, as Redo once it was undone.
void ShowUndoItemText() {
  SampleEditorState* s = Refresh();
  const SampleUndoRecord& u = SampleUndo();
  const bool ours = s && u.type && u.fileRef == FileRefOf(s->file);
  const bool undone = ours && u.redoState == 1;
  std::string text = ours ? (undone ? RedoMenuText() : UndoMenuText()) : "";
  if (text.empty() || text[0] == '\t') text = std::string(undone ? "Redo" : "Undo") + "\tCtrl+Z";
  text.insert(0, "&");
  for (const auto& [id, item] : BarMenuItems())
    if (item->text.rfind(" &Undo|", 0) == 0 && item->number == 1) SetMenuItemTextById(id, text.c_str());
}

int FrontViewId() {
  WindowClassRec* v = FrontView();
  return v && v->classWord == kSampleEditorClassWord ? kSampleEditorView : 0;
}

// "Convert" of the time and pitch window: its settings over the selection.
int32_t ConvertFromTimeMachine(WindowClassRec* view) {
  if (!view || view->classWord != kSampleEditorClassWord) return 0;
  SampleEditorState* s = Refresh();
  if (!s || s->selEnd - s->selStart < 1) return 0;
  TimeMachineRec& r = TimeMachine();
  r.origLength = s->selEnd - s->selStart;
  r.valid = 1;
  ComputeTimeMachine(r, kEditNothing, r.origTempo);
  SettingsFromTimeMachine(&ConversionSettingsRecord(), r, TimeMachineSourceRate(), TimeMachineDestinationRate());
  const int32_t result = ConvertSelection();
  Refresh();
  RedrawWindow(nullptr, 0);
  return result;
}

}  // namespace

int OpenSampleEditorFor(int32_t id, int32_t region) {
  uint8_t* file = GetAudioFile(id);
  if (!file || static_cast<int8_t>(file[AF::State]) < 0) return 0;
  // The questions name the file as it is on disk.
  char name[kAudioFileNameChars + 1] = {};
  std::memcpy(name, file + AF::Name, kAudioFileNameChars);
  if (!file[AF::Found]) {
    if (AlertFormat(1, "[2][Do you want to locate|the audio file|\"@\" ?| ][Cancel|Locate]", {name}) != 2) return 0;
    if (LocateAudioFile(GetAudioFile(id)) != 1) return 0;
    updates::PostUpdateMessage(1070, nullptr, id, 0, nullptr, nullptr, 0);
    file = GetAudioFile(id);
  }
  // A linked pair is edited from its left file.
  if (AF32(file, AF::Partner) != 0 && file[AF::Side] == 1) {
    const int32_t left = AF32(file, AF::Partner) - 4;
    if (uint8_t* l = GetAudioFile(left)) {
      id = left;
      file = l;
    }
  }
  if (region < 0 || region >= AF32(file, AF::Count)) region = -1;
  // The file's editor is found by its title.
  ForgetClosedWindow();
  char title[kAudioFileTitleChars];
  AudioFileTitle(title, id);
  bool open = gEditor.window && gEditor.fileId == id && FindWindowByName(title) == gEditor.window;
  // An editor whose file was closed under it starts again on the file.
  if (open && AF16(file, AF::FileRef) == 0) {
    CloseProgramWindow(gEditor.window);
    ForgetClosedWindow();
    open = false;
  }
  if (!open && !AudioFileOverview(file)) {
    std::memcpy(name, file + AF::Name, kAudioFileNameChars);
    if (AlertFormat(1, "[2][Create Overview for|\"@\"?|][Create|Continue]", {name}) == 1) {
      CreateOverview(id, false);
      return 0;
    }
  }
  if (!OpenEditorOn(id, region)) return 0;
  if (open) updates::PostUpdateMessage(1048, gEditor.view, id, static_cast<int16_t>(region), nullptr, nullptr, 0);
  SelectProgramWindow(gEditor.window);
  return 1;
}

int32_t SampleEditorTarget(int32_t* region) {
  *region = -1;
  if (uint8_t* file = FrontAudioChoice(region, true)) return FindAudioFileNumber(file);
  AudioAddFileCommand(0);
  return -1;
}

static int OpenSampleEditorOnSelection() {
  int32_t region = -1;
  const int32_t id = SampleEditorTarget(&region);
  return id < 0 ? 0 : OpenSampleEditorFor(id, region);
}

// The display options as a menu of the window, after its own.
static void AddDisplayOptionsMenu() {
  static std::deque<MenuObject> objects;
  MenuObject* bar = ProgramWindowMenus(kSampleEditorClass);
  if (!bar || !objects.empty()) return;
  MenuObject& title = objects.emplace_back();
  title.type = kMenuTitleObject;
  title.text = " &View ";
  const struct {
    const char* text;
    int number;
  } items[] = {{" Samples||The ruler and the positions in samples", 30},
               {" Min:Sec:Ms||The ruler and the positions in hours, minutes, seconds and milliseconds", 31},
               {" SMPTE Time||The ruler and the positions in time code", 32},
               {" Bars/Beats...||The ruler and the positions in bars and beats of the song", 33},
               {nullptr, 0},
               {" Amplitude Percentage||The amplitude scale in percent of full scale", 34},
               {" Amplitude Sample Value||The amplitude scale in sample values", 35},
               {" Show as Sample && Hold ||Zoomed in, each sample as a step", 36},
               {nullptr, 0},
               {" Wave Color...||Chooses the colour of the file's waveform", 37}};
  for (const auto& i : items) {
    MenuObject& o = objects.emplace_back();
    o.type = kMenuItemObject;
    if (i.text) {
      o.text = i.text;
      o.handler = SampleEditorCommand;
      o.number = static_cast<uint8_t>(i.number);
      o.flags = kAskEnabled | (i.number < 37 ? kAskChecked : 0);
    } else {
      o.text = "-";
    }
    title.list.push_back(&o);
  }
  bar->list.push_back(&title);
}

// The window opens only on a usable file.
static bool EditedFileUsable() { return EditedFile() != nullptr; }

void InstallSampleEditor() {
  SampleRegionValid() = EditedFileUsable;
  if (WindowClassRec* c = GetWindowClass(kSampleEditorClassWord)) c->handler = SampleEditorClassHandler;
  gOpenAudioRegion = OpenFromArrange;
  gOpenSampleEditorOnSelection = OpenSampleEditorOnSelection;
  gOpenSampleEditorFor = OpenSampleEditorFor;
  gReleaseSampleEditorFiles = ReleaseEditedFiles;
  gSampleEditorMenuCommand = SampleEditorCommand;
  gConvertInSampleEditor = ConvertFromTimeMachine;
  AddDisplayOptionsMenu();
  MenuHooks().currentViewId = FrontViewId;
  MenuHooks().sampleEditorUndoTexts = ShowUndoItemText;
}
