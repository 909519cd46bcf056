/*
 * Draws with the mouse straight into the samples of a wave project, or through an object of a
 * virtual project into the wave it plays. A press either zooms in or saves the visible section and
 * begins the one stroke held in gStroke; moves then write segments from the last point to the new
 * one, and the release ends it. The saved samples are the way back: on a wave project without undo
 * they answer the keep question, and in wave editing mode they travel with the virtual project's
 * undo snapshot. They must be read before the first sample is written.
 */
#include "trelvo/arrange/WavePencil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/user/Input.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr LONG kZoomSamplesPerPixel = 8;
constexpr LONG kOverviewMargin = 128;
constexpr UINT kTextReadOnly = 21369;
constexpr UINT kTextKeepWaveform = 21375;
constexpr UINT kTextUndoPainting = 21376;
constexpr UINT kDrawRubberbandsUndo = 598;  // "Draw rubberbands"
// The largest save buffer (samples) a stroke takes; the section is at most
// 8 samples per pixel of the display, so this is never reached on screen.
constexpr LONGLONG kMaxSaveSamples = 64LL * 1024 * 1024;
// Turns a drawn value into a float sample: with this scale 4194304 becomes 0.5, with the wave
// editing scale below 16384 does.
constexpr double kFloatScale = 1.1920930376163766e-7;  // 2^-23
constexpr double kWaveEditFloatScale = 1.0 / 32768.0;  // 2^-15

// The samples a stroke may change, as they were at its start: stored
// samples [first, first + samples.size()) of the channel.
struct SaveBuffer {
  SampleInfo* channel = nullptr;
  LONGLONG first = 0;
  std::vector<float> samples;
};

// The pointers are borrowed from the projects and must stay valid while `drawing` is set. Both
// press functions set `drawing` last, so an early return after the reset leaves no stroke active.
struct Stroke {
  bool drawing = false;
  ProjektInfo* project = nullptr;  // the project drawn in (the virtual project in wave editing mode)
  DisplayInfo* record = nullptr;
  SampleInfo* channel = nullptr;   // the channel written
  LONG interleave = 1;
  LONG half = 0;                   // 0 both channels, 1 the first, 2 the second
  LONG tool = 0;
  LONG length = 0;                 // frames of the channel
  // The last point reached, as a frame of the channel and its value; the next segment starts from
  // it.
  LONG last = 0;
  LONG lastValue = 0;
  LONG lowest = 0, highest = 0;
  double floatScale = kFloatScale;
  // Wave editing mode: the wave project written and the object mapping the
  // virtual positions onto it.
  ProjektInfo* wave = nullptr;
  PlayListEntry* object = nullptr;
  SaveBuffer save;
};
Stroke gStroke;

// The wave project's save buffer of its last stroke.
std::map<const ProjektInfo*, SaveBuffer> gSaveBuffers;
// Wave editing strokes kept with the virtual project's undo snapshot that
// follows them: undo and redo exchange the kept samples with the channel's.
std::map<const ProjektInfo*, SaveBuffer> gSnapshotSamples;

int AskKeep() {
  return TwoReq("Painting finished!\nKeep the new Waveform?", kTextKeepWaveform, kTextUndoPainting, nullptr);
}
PencilKeepQuestion gKeepQuestion = nullptr;

bool IsWaveEditVip(const ProjektInfo* p) { return p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE); }

void ShowReadOnly(const ProjektInfo* p) {
  char text[800];
  std::snprintf(text, sizeof text,
                LoadResString(kTextReadOnly, "The project\n%s\nis read-only! Use 'Project Information...' in menu "
                                             "'File->Properties' to change status."),
                (std::string(p->pi_Folder) + p->pi_Name).c_str());
  MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
}

// si_Length counts interleaved samples: a stereo channel record with 2000 of them has 1000 frames.
LONG Frames(const SampleInfo* si) { return static_cast<LONG>(si->si_Length / std::max<LONG>(1, si->si_Channels)); }

// Reads stored samples [first, first + count) of the channel into `out`.
bool ReadSpan(SampleInfo* si, LONGLONG first, LONGLONG count, std::vector<float>* out) {
  if (count <= 0 || count > kMaxSaveSamples) return false;
  out->assign(static_cast<size_t>(count), 0.0f);
  VPointer* p = CreatePointer(si, first, 0, __FILE__, __LINE__, 0);
  if (!p) return false;
  for (float& v : *out) v = ReadSample(p);
  FreeVPointer(p, __FILE__, __LINE__);
  return true;
}

// Exchanges the channel's samples with the buffer's (a restore when the
// buffer is thrown away afterwards).
void SwapSpan(SaveBuffer& b) {
  if (!b.channel || b.samples.empty()) return;
  VPointer* p = CreatePointer(b.channel, b.first, VP_WRITE, __FILE__, __LINE__, 0);
  if (!p) return;
  // The old value is fetched before it is overwritten and goes into the buffer, so a second call
  // reverses the first. That is what lets one buffer serve undo and redo in turn.
  for (float& v : b.samples) {
    const float now = GetSample(p);
    SetSample(p, v);
    v = now;
    SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
}

// Takes frames with an exclusive end, widens them by the margin, clips them to the channel and
// converts to interleaved samples. For stereo, frames 1000..1100 become 872..1228, that is 712
// samples from 1744 on.
void RebuildOverview(SampleInfo* si, LONGLONG firstFrame, LONGLONG lastFrame) {
  const LONG il = std::max<LONG>(1, si->si_Channels);
  const LONGLONG a = std::max<LONGLONG>(0, firstFrame - kOverviewMargin);
  const LONGLONG b = std::min<LONGLONG>(Frames(si), lastFrame + kOverviewMargin);
  if (b <= a || !si->si_Overview) return;
  BuildSubSample(si, a * il, (b - a) * il, 0, nullptr);
  BuildSubSubSample(si, a * il, (b - a) * il, 0);
}

// The value under y: the record's scale, or with a stereo half that half's
// own scale.
LONG ValueAt(const DisplayInfo* r, LONG y, LONG half) {
  if (half == 0) return static_cast<LONG>(PixelToValue(r, y));
  // Works on a copy, so the real record keeps its geometry. With top 10 and height 200, the second
  // half is measured from 110 with height 100, and each half spans the full value range.
  DisplayInfo h = *r;
  h.di_Height = std::max<LONG>(1, r->di_Height / 2);
  if (half == 2) h.di_Top = r->di_Top + r->di_Height / 2;
  return static_cast<LONG>(PixelToValue(&h, y));
}

// A new sample value for the channel's format: integer channels keep to
// their own range (a zoomed-out display reaches beyond it).
float DrawnSample(const SampleInfo* si, LONG v, double floatScale) {
  // Four-byte samples are floats and are scaled without a clamp.
  if (si->si_BytesPerSample == 4) return static_cast<float>(v * floatScale);
  return static_cast<float>(std::clamp(v, si->si_MinValue, si->si_MaxValue));
}

float ScaledSample(const SampleInfo* si, float old, double factor) {
  const double v = old * factor;
  if (si->si_BytesPerSample == 4) return static_cast<float>(v);
  // Integer formats take whole numbers, cut toward zero: -101 at factor 0.5 gives -50.
  return static_cast<float>(
      std::clamp(std::trunc(v), static_cast<double>(si->si_MinValue), static_cast<double>(si->si_MaxValue)));
}

// "Draw Wave" at one frame: the half's channel, or both.
void WriteFrame(LONG frame, LONG v) {
  Stroke& s = gStroke;
  VPointer* p = CreatePointer(s.channel, static_cast<LONGLONG>(frame) * s.interleave, VP_WRITE, __FILE__, __LINE__, 0);
  if (!p) return;
  const float sample = DrawnSample(s.channel, v, s.floatScale);
  // The pointer must move on for the channel that is not drawn too, or the second half's value
  // would land in the first channel.
  for (LONG c = 0; c < s.interleave; ++c) {
    if (s.half == 0 || s.half == c + 1) SetSample(p, sample);
    SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
}

// The segment from the last point to L (the right end itself only for
// "Draw Wave"), interpolated over the interleaved samples.
void WriteSegment(LONG L, LONG v) {
  // Needs L to differ from the last point, since equal frames would give zero steps and a division
  // by zero; PencilMove handles that case itself. The ends are ordered so that writing always runs
  // forward, whichever way the mouse moved.
  Stroke& s = gStroke;
  LONG left = s.last, leftValue = s.lastValue, right = L, rightValue = v;
  if (L < s.last) {
    left = L;
    leftValue = v;
    right = s.last;
    rightValue = s.lastValue;
  }
  // Steps count interleaved samples, not frames: 10 stereo frames with a rise of 200 give 20 steps
  // of 10 each.
  const LONGLONG steps = static_cast<LONGLONG>(right - left) * s.interleave;
  const double slope = static_cast<double>(rightValue - leftValue) / static_cast<double>(steps);
  // Drawing a wave includes the frame at the right end. Scaling leaves it out, because the next
  // segment in the same direction shares that point and would scale it twice: going right, 10 to
  // 20 covers 10..19 and the next begins at 20.
  const LONGLONG count = steps + (s.tool == kPencilDrawWave ? s.interleave : 0);
  VPointer* p = CreatePointer(s.channel, static_cast<LONGLONG>(left) * s.interleave, VP_WRITE, __FILE__, __LINE__, 0);
  if (!p) return;
  const double top = s.record->di_TopValue, bottom = s.record->di_BottomValue;
  for (LONGLONG i = 0; i < count; ++i) {
    const LONG channel = static_cast<LONG>(i % s.interleave);
    if (s.half == 0 || s.half == channel + 1) {
      const LONG value = leftValue + static_cast<LONG>(std::trunc(static_cast<double>(i) * slope));
      if (s.tool == kPencilDrawWave) {
        SetSample(p, DrawnSample(s.channel, value, s.floatScale));
      } else if (top != bottom) {
        // The height in the display becomes a gain: the top edge gives 2, the middle 1 and the
        // bottom 0. With a range of 100 to -100, a value of 50 gives 1.5.
        const double factor = (value - bottom) * 2.0 / (top - bottom);
        SetSample(p, ScaledSample(s.channel, GetSample(p), factor));
      }
    }
    SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
}

void ShowPencilInfo(LONG position, LONG value) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld  %ld", static_cast<long>(position), static_cast<long>(value));
  SetStatusPaneText(text, 1, 0);
}

// A press at more than 8 samples per pixel zooms in to 8 about x.
bool ZoomToPencil(ProjektInfo* project, DisplayInfo* r, LONG x) {
  const LONGLONG start = r->di_FirstSample, span = static_cast<LONGLONG>(r->di_LastSample) - start;
  const LONG width = std::max<LONG>(1, r->di_Width);
  if (span <= static_cast<LONGLONG>(kZoomSamplesPerPixel) * width) return false;
  const double f = static_cast<double>(x - r->di_Left) / width;
  // Keeps the sample under x at the same pixel. With width 800, x in the middle and a section
  // 0..80000, f is 0.5 and the sample 40000, so the new section is 36800..43200.
  LONGLONG a = static_cast<LONGLONG>(std::trunc(std::trunc(f * span + start) - f * kZoomSamplesPerPixel * width));
  LONGLONG b = a + static_cast<LONGLONG>(kZoomSamplesPerPixel) * width;
  if (a >= b) {
    --a;
    ++b;
  }
  // Near the project's ends the section is cut off rather than shifted, so it can come out shorter
  // than 8 samples per pixel.
  a = std::max<LONGLONG>(0, a);
  b = std::min<LONGLONG>(project->pi_Length, b);
  const LONG d = r->di_DisplayIndex;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    t->si_Displays[d].di_FirstSample = static_cast<LONG>(a);
    t->si_Displays[d].di_LastSample = static_cast<LONG>(b);
  }
  UpdateProjectViews(project, PV_VIEW);
  return true;
}

// Separate halves exist only for two interleaved channels shown in separate stereo; otherwise a
// stroke writes all channels at once.
LONG HalfOf(const ProjektInfo* project, const SampleInfo* channel, const DisplayInfo* r, LONG y) {
  if (channel->si_Channels != 2 || !(DrawModeFlags(project) & DMF_SEPARATE_STEREO)) return 0;
  return y < r->di_Top + r->di_Height / 2 ? 1 : 2;
}

LONG FramesAt(const DisplayInfo* r, LONG x, LONG length) { return std::min(PixelToSample(r, x), length - 1); }

// For an object at 1000..5000 with source start 200, position 1500 maps to 700. The end is
// exclusive, and -1 means outside the object or no object.
LONG MapToWavePosition(LONG position) {
  const PlayListEntry* o = gStroke.object;
  if (!o || position < o->ple_StartZeit || position >= o->ple_EndZeit) return -1;
  return position - o->ple_StartZeit + o->ple_SourceStart;
}

// Undo and redo take the same path, as each exchange leaves the other state in the buffer.
// Snapshots without kept samples are passed over.
void SnapshotStepped(ProjektInfo*, ProjektInfo* snapshot, int) {
  auto it = gSnapshotSamples.find(snapshot);
  if (it == gSnapshotSamples.end()) return;
  SwapSpan(it->second);
  SampleInfo* si = it->second.channel;
  const LONG il = std::max<LONG>(1, si->si_Channels);
  RebuildOverview(si, it->second.first / il, (it->second.first + static_cast<LONGLONG>(it->second.samples.size())) / il);
}
void SnapshotFreed(ProjektInfo* snapshot) { gSnapshotSamples.erase(snapshot); }

int PencilDownWaveEdit(ProjektInfo* vip, LONG x, LONG y) {
  SampleInfo* track = nullptr;
  DisplayInfo* r = DisplayInfoAtPoint(vip, x, y, &track);
  if (!r || !track) return 0;
  if (ZoomToPencil(vip, r, x)) return 2;
  // The object under the section (widened by 8000 samples) and its wave.
  const LONG a = std::max<LONG>(0, r->di_FirstSample - 8000);
  const LONG b = std::min<LONG>(vip->pi_Length, r->di_LastSample + 8000);
  PlayListEntry* object = nullptr;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o && !object; o = NextEntry(o))
    if (o->ple_StartZeit < b && o->ple_EndZeit > a && o->ple_PI && o->ple_SI) object = o;
  if (!object) return 0;
  ProjektInfo* wave = object->ple_PI;
  // The wave's status counts here, not the virtual project's, because the samples written belong
  // to the wave.
  if (wave->pi_Status & PS_READ_ONLY) {
    ShowReadOnly(wave);
    return 0;
  }
  Stroke& s = gStroke;
  s = Stroke{};
  s.project = vip;
  s.record = r;
  s.wave = wave;
  s.object = object;
  s.channel = object->ple_SI;
  s.interleave = std::max<LONG>(1, s.channel->si_Channels);
  s.half = HalfOf(vip, s.channel, r, y);
  s.tool = PencilTool(vip);
  s.floatScale = kWaveEditFloatScale;
  s.length = Frames(s.channel);
  // A buffer left from an earlier stroke drawn directly in this wave would be out of date after
  // this one.
  gSaveBuffers.erase(wave);
  const LONG p0 = MapToWavePosition(PixelToSample(r, x));
  // A press outside the object begins no stroke.
  if (p0 < 0) return 0;
  const LONG p = std::min(p0, s.length - 1);
  // The samples the stroke can reach: the visible section on the wave.
  const LONG from = std::max<LONG>(object->ple_SourceStart, MapToWavePosition(std::max(r->di_FirstSample, object->ple_StartZeit)));
  // The save covers as many frames as the section shows, plus one for its last sample, but never
  // beyond the end of the wave.
  const LONG to = std::min<LONG>(s.length, from + (r->di_LastSample - r->di_FirstSample) + 1);
  s.save.channel = s.channel;
  s.save.first = static_cast<LONGLONG>(from) * s.interleave;
  // Without saved samples there would be no way back, so no stroke begins. This read has to stay
  // ahead of WriteFrame.
  if (to <= from || !ReadSpan(s.channel, s.save.first, static_cast<LONGLONG>(to - from) * s.interleave, &s.save.samples))
    return 0;
  const LONG v = ValueAt(r, y, s.half);
  if (s.tool == kPencilDrawWave) WriteFrame(p, v);
  s.last = p;
  s.lastValue = v;
  s.lowest = s.highest = p;
  s.drawing = true;
  ++vip->pi_Changes;
  UpdateProjectViews(vip, PV_VIEW);
  ShowPencilInfo(p, v);
  return 1;
}

}  // namespace

// Returns 0 for any other mouse mode and for projects that cannot be drawn in. Bit 0x80 of the
// mode is ignored in the comparison.
LONG PencilTool(const ProjektInfo* project) {
  if (!project || (project->pi_Type != PROJECT_WAVE && !IsWaveEditVip(project))) return 0;
  const LONG mode = GetMouseMode(project) & ~0x80;
  return mode == kPencilDrawWave || mode == kPencilDrawVolume ? mode : 0;
}

void SetPencilKeepQuestion(PencilKeepQuestion ask) { gKeepQuestion = ask; }
bool IsPencilDrawing() { return gStroke.drawing; }
// Forgets the stroke without putting back samples it has already written.
void CancelPencilStroke() { gStroke = Stroke{}; }

// Returns 0 when nothing begins, 1 when a stroke has begun and 2 when the press only zoomed in, so
// that drawing needs another press.
int PencilDown(ProjektInfo* project, LONG x, LONG y) {
  if (!project) return 0;
  AddSnapshotHooks(SnapshotStepped, SnapshotFreed);
  if (IsWaveEditVip(project)) return PencilDownWaveEdit(project, x, y);
  if (project->pi_Type != PROJECT_WAVE) return 0;
  SampleInfo* channel = nullptr;
  DisplayInfo* r = DisplayInfoAtPoint(project, x, y, &channel);
  if (!r || !channel) return 0;
  if (ZoomToPencil(project, r, x)) return 2;
  if (project->pi_Status & PS_READ_ONLY) {
    ShowReadOnly(project);
    return 0;
  }
  Stroke& s = gStroke;
  s = Stroke{};
  gSaveBuffers.erase(project);
  s.project = project;
  s.record = r;
  s.channel = channel;
  s.interleave = std::max<LONG>(1, channel->si_Channels);
  s.half = HalfOf(project, channel, r, y);
  s.tool = PencilTool(project);
  s.length = Frames(channel);
  if (!s.tool || s.length <= 0) return 0;
  const LONG start = std::max<LONG>(0, r->di_FirstSample);
  // The section's last sample is included, so the exclusive end is one more: a section 100..199
  // saves 100 frames.
  const LONG end = std::min<LONG>(s.length, r->di_LastSample + 1);
  const LONG p = FramesAt(r, x, s.length);
  const LONG v = ValueAt(r, y, s.half);
  // The undo step (when the tool's undo is on), then the section as it is.
  const LONG code = s.tool == kPencilDrawWave ? kPencilWaveUndo : kPencilVolumeUndo;
  // Has to come before the first write, since the step must capture the old samples. Old and new
  // span are equal because drawing never changes the length.
  if (IsWaveUndoEnabled(project, code)) AddUndoStep(project, start, end, start, end, UNDO_REPLACE, code, 0);
  // Kept in the map rather than in the stroke, because PencilUp looks it up by project.
  SaveBuffer& save = gSaveBuffers[project];
  save.channel = channel;
  save.first = static_cast<LONGLONG>(start) * s.interleave;
  if (end <= start ||
      !ReadSpan(channel, save.first, static_cast<LONGLONG>(end - start) * s.interleave, &save.samples)) {
    gSaveBuffers.erase(project);
    ShowPencilInfo(p, v);
    s = Stroke{};
    return 0;
  }
  if (s.tool == kPencilDrawWave) WriteFrame(p, v);
  s.last = p;
  s.lastValue = v;
  s.lowest = s.highest = p;
  s.drawing = true;
  ++project->pi_Changes;
  UpdateProjectViews(project, PV_VIEW);
  ShowPencilInfo(p, v);
  return 1;
}

LONG PencilMove(ProjektInfo* project, LONG x, LONG y) {
  Stroke& s = gStroke;
  if (!s.drawing || project != s.project) return 0;
  DisplayInfo* r = DisplayInfoAtPoint(project, x, y, nullptr);
  // Leaving the display does not end the stroke. The last point stays, so a return to the same
  // display is joined to it by a straight segment.
  if (r != s.record) return 0;
  LONG L = 0;
  if (s.wave) {
    L = MapToWavePosition(PixelToSample(r, x));
    if (L < 0) return -1;
    L = std::min(L, s.length - 1);
  } else {
    L = FramesAt(r, x, s.length);
  }
  const LONG v = ValueAt(r, y, s.half);
  if (L == s.last) {
    // A move within the same frame redraws it for a wave, but does nothing for the volume tool;
    // otherwise small movements would scale that frame over and over.
    if (s.tool == kPencilDrawWave) WriteFrame(L, v);
  } else {
    s.lowest = std::min(s.lowest, L);
    s.highest = std::max(s.highest, L);
    WriteSegment(L, v);
    // Uses the previous point, so it must run before s.last is updated. In wave editing mode the
    // overview waits for the release.
    if (!s.wave) RebuildOverview(s.channel, std::min(L, s.last), std::max(L, s.last) + 1);
  }
  s.last = L;
  s.lastValue = v;
  UpdateProjectViews(project, PV_VIEW);
  ShowPencilInfo(L, v);
  return v;
}

void PencilUp(ProjektInfo* project) {
  Stroke& s = gStroke;
  if (!s.drawing || project != s.project) return;
  if (s.wave) {
    // The stroke's samples go with the virtual project's next undo
    // snapshot, so that its undo puts them back.
    const PlayListEntry* o = s.object;
    RebuildOverview(s.channel, o->ple_SourceStart, o->ple_SourceStart + (o->ple_EndZeit - o->ple_StartZeit));
    // The buffer holds the samples from before the stroke, so the first undo puts them back and
    // keeps the drawn ones for redo. It must be moved out before the stroke is reset; without a
    // snapshot it is dropped.
    if (ProjektInfo* snapshot = SaveUndoSnapshot(project, kDrawRubberbandsUndo, 0, 0))
      gSnapshotSamples[snapshot] = std::move(s.save);
    RedrawProject(project);
    s = Stroke{};
    return;
  }
  const LONG code = s.tool == kPencilDrawWave ? kPencilWaveUndo : kPencilVolumeUndo;
  // With undo on, the step added at the press is the way back and no question is asked.
  if (!IsWaveUndoEnabled(project, code)) {
    // The capture is given up first so that the mouse can reach the question's buttons.
    ReleaseCapture();
    const int keep = gKeepQuestion ? gKeepQuestion() : AskKeep();
    auto it = gSaveBuffers.find(project);
    // An answer of 0 restores the saved section. Otherwise the buffer stays in the map until the
    // next press on this project replaces it.
    if (!keep && it != gSaveBuffers.end()) {
      SwapSpan(it->second);
      const LONG il = s.interleave;
      const LONGLONG first = it->second.first / il;
      const LONGLONG last = first + static_cast<LONGLONG>(it->second.samples.size()) / il;
      // The restored span is converted to frames above, and the overview of every channel record
      // is rebuilt over it, not just the one drawn in.
      for (SampleInfo* c = FirstEntry<SampleInfo>(&project->pi_Channels); c; c = NextEntry(c))
        RebuildOverview(c, first, last);
      gSaveBuffers.erase(it);
    }
  }
  RedrawProject(project);
  s = Stroke{};
}
