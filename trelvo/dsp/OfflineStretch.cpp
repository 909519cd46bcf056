/*
 * Stretches, resamples or shifts the pitch of a range, and runs the dialog that chooses how. The
 * dialog edits a DialogState and writes its results into the shared settings and the engine's
 * parameters; RunResampleEffect then renders behind the project's material, stores an undo step
 * and moves the result over the range. Two global values tie the parts together: ResaFaktor
 * carries the factor from dialog to run, and g_KeepRunning goes to 0 when a run is cancelled. The
 * apply functions report 1 even then, so callers must check that flag too.
 */
#include "trelvo/dsp/OfflineStretch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/MessageBox.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/bmpdlg/BeautyDialog.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/PackedDib.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/dsp/BeatDetector.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/OfflineStretchObjects.h"
#include "trelvo/dsp/PhaseVocoder.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/dsp/ResampleWorkers.h"
#include "trelvo/dsp/StretchPreview.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

using trelvo::dsp::g_StretchUnit;

// The choices shared by the dialog, the previews and the run; they outlive the dialog, so the next
// opening starts from them.
StretchSettings g_StretchSettings;

namespace {

// The settings of the last run or processed preview, compared by StretchSettingsUnchanged. The
// zeros stand until the first SnapshotStretchSettings.
StretchSettings g_snapshot{0.0f, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0};

// Collects the channels in list order, so that index i means the same side in source and
// destination. The pointers stay owned by the project; a null project gives an empty list.
std::vector<SampleInfo*> ChannelsOf(ProjektInfo* p) {
  std::vector<SampleInfo*> v;
  if (!p) return v;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) v.push_back(si);
  return v;
}

bool Refuse8Bit(const std::vector<SampleInfo*>& s, const std::vector<SampleInfo*>& d) {
  // Looks at the first channel of either list and takes it as typical for the rest. An empty list
  // is not refused here.
  if ((!s.empty() && s[0]->si_Bits <= 8) || (!d.empty() && d[0]->si_Bits <= 8)) {
    MessageBoxText(LoadResString(kTextNo8Bit, "This function does not support 8 Bit files !"), MB_OK);
    return true;
  }
  return false;
}

bool Usable(const SampleInfo* si) { return si && (si->si_BytesPerSample == 2 || si->si_BytesPerSample == 4); }

// The phase vocoder over every channel: an interleaved pair left, then
// right (a failed left half skips the right one).
void VocoderChannels(ProjektInfo* dest, const std::vector<SampleInfo*>& s, const std::vector<SampleInfo*>& d,
                     LONG start, LONG end, LONG destStart, double factor, int rate) {
  // The setting 0 to 4 becomes a quality of 1 to 5, and a stored value outside that span is pulled
  // in.
  const int quality = std::clamp<int>(g_StretchSettings.Smoothness, 0, 4) + 1;
  const int count = static_cast<int>(s.size());
  for (size_t i = 0; i < s.size() && i < d.size() && g_KeepRunning.load(); ++i) {
    if (!Usable(d[i])) continue;
    const int index = static_cast<int>(i);
    if (d[i]->si_Channels == 2 && dest->pi_Mode <= 2 && d.size() == 1) {
      // An interleaved pair counts values, not frames: 1000 frames are 2000 values. The two calls
      // then differ in the last argument, 0 for the left side and 1 for the right.
      const int64_t c = 2 * static_cast<int64_t>(end - start);
      if (trelvo::dsp::PhaseVocoderStretch(s[i], d[i], index, count, c, start, destStart, factor, rate, quality, 2, 0))
        trelvo::dsp::PhaseVocoderStretch(s[i], d[i], index, count, c, start, destStart, factor, rate, quality, 2, 1);
    } else {
      trelvo::dsp::PhaseVocoderStretch(s[i], d[i], index, count, end - start, start, destStart, factor, rate, quality,
                                       1, 0);
    }
  }
}

// The engine over the project's layout: one call for an interleaved pair
// (positions in samples), one for two channels, one for mono.
void EngineChannels(const std::vector<SampleInfo*>& s, const std::vector<SampleInfo*>& d, ProjektInfo* source,
                    ProjektInfo* dest, LONG start, LONG end, LONG destStart) {
  if (s.empty() || d.empty()) return;
  const LONG inLength = source->pi_Length, outLength = dest->pi_Length;
  // In interleaved material frame 1000 starts at value 2000, hence the doubled positions and
  // lengths. Separate channels are passed together in one call, so that both sides are handled as
  // a pair.
  if (s[0]->si_Channels == 2) {
    trelvo::dsp::StretchRange(s[0], nullptr, d[0], nullptr, 2 * start, 2 * end, 2 * destStart, 2 * inLength,
                              2 * outLength, 2, &g_StretchUnit.params);
  } else if (s.size() >= 2 && d.size() >= 2) {
    trelvo::dsp::StretchRange(s[0], s[1], d[0], d[1], start, end, destStart, inLength, outLength, 2,
                              &g_StretchUnit.params);
  } else {
    trelvo::dsp::StretchRange(s[0], nullptr, d[0], nullptr, start, end, destStart, inLength, outLength, 1,
                              &g_StretchUnit.params);
  }
}

}  // namespace

// Writes the stretched range at destStart, which may lie in the source project itself, as long as
// it is behind the range. The factor comes from ResaFaktor; algorithm 2 goes to the phase vocoder,
// the others to the engine, with mode 0 for the Drum Loop Mode and 1 otherwise. Returns 0 for an
// empty range, a null project or 8-bit material.
int ApplyTimeStretch(ProjektInfo* dest, ProjektInfo* source, LONG start, LONG end, LONG destStart) {
  if (!dest || !source || end <= start) return 0;
  const int rate = GetProjectSampleRate(source);
  const auto s = ChannelsOf(source), d = ChannelsOf(dest);
  if (Refuse8Bit(s, d)) return 0;
  g_StretchUnit.params.resampleOnly = g_StretchSettings.Operation;
  const double factor = g_Settings.ResaFaktor;
  if (g_StretchSettings.Algorithm == 2) {
    VocoderChannels(dest, s, d, start, end, destStart, factor, rate);
  } else {
    g_StretchUnit.mode = g_StretchSettings.Algorithm == 3 ? 0 : 1;
    g_StretchUnit.pitchFlag = 0;
    g_StretchUnit.project = source;
    g_StretchUnit.params.timeFactor = factor;
    trelvo::dsp::SetStretchParams(&g_StretchUnit, g_StretchSettings, static_cast<float>(factor));
    // Unusable beat markers are treated like a cancel by the user: the flag goes to 0, the engine
    // is skipped and the caller discards the result.
    if (!trelvo::dsp::CheckBeatMarkersInRange(&g_StretchUnit, source, start, end)) g_KeepRunning = 0;
    if (g_KeepRunning.load()) EngineChannels(s, d, source, dest, start, end, destStart);
  }
  SnapshotStretchSettings();
  // Covers the length of the result, not of the range: 1000 frames at a factor of 1.5 rebuild 1500
  // from destStart.
  BuildProjectSubSubSamples(dest, destStart, static_cast<LONGLONG>((end - start) * factor), 0);
  return 1;
}

// Shifts the pitch in two steps: the range is stretched by 1 / ResaFaktor into a scratch area,
// then resampled back to its old length, which moves the pitch. The destination therefore needs
// room for the range and the scratch together. For 1000 frames at 0.5 that is 1000 for the result
// and 2001 behind it.
int ApplyPitchShift(ProjektInfo* dest, ProjektInfo* source, LONG start, LONG end, LONG destStart) {
  if (!dest || !source || end <= start) return 0;
  const int rate = GetProjectSampleRate(source);
  const auto s = ChannelsOf(source), d = ChannelsOf(dest);
  if (Refuse8Bit(s, d)) return 0;
  const LONG length = end - start, scratch = destStart + length;
  int taps = g_StretchSettings.FilterTaps;
  g_StretchUnit.params.timeFactor = 1.0;
  g_StretchUnit.params.pitchRatio = 1.0 / g_Settings.ResaFaktor;
  trelvo::dsp::SetStretchParams(&g_StretchUnit, g_StretchSettings, static_cast<float>(g_Settings.ResaFaktor));
  // A shift too small for the engine: the range stays as it is.
  const bool small = g_Settings.ResaFaktor > 0.9942 && g_Settings.ResaFaktor < 1.0;
  if (small && g_StretchSettings.Algorithm == 1) {
    // Changes the shared setting itself, so it must happen before f is read from it below. With
    // the filter off and a factor of 1, the resampling leaves the pitch alone.
    g_Settings.ResaFaktor = 1.0;
    taps = 0;
  }
  const double f = g_Settings.ResaFaktor;
  if (g_StretchSettings.Algorithm == 2) {
    VocoderChannels(dest, s, d, start, end, scratch, 1.0 / f, rate);
  } else if (g_StretchSettings.Algorithm == 3 || !small) {
    g_StretchUnit.mode = 1;
    g_StretchUnit.pitchFlag = 1;
    g_StretchUnit.project = source;
    // The engine stretches the range to d / ResaFaktor at the same pitch;
    // the resampling back below raises or lowers it.
    g_StretchUnit.params.segmentPitchFactor = 1.0;
    g_StretchUnit.params.pitchRatio = 1.0;
    g_StretchUnit.params.resampleFactor = 1.0;
    trelvo::dsp::SetStretchParams(&g_StretchUnit, g_StretchSettings, static_cast<float>(1.0 / f));
    if (!trelvo::dsp::CheckBeatMarkersInRange(&g_StretchUnit, source, start, end)) g_KeepRunning = 0;
    if (g_KeepRunning.load()) EngineChannels(s, d, source, dest, start, end, scratch);
  } else {
    for (size_t i = 0; i < s.size() && i < d.size() && g_KeepRunning.load(); ++i) {
      // The splicing exists once for 16-bit and once for float samples; ResaDelta passes on the
      // dialog's fade length.
      if (s[i]->si_BytesPerSample == 2)
        trelvo::dsp::SpliceStretchRange16(s[i], d[i], start, end, scratch, static_cast<int>(i),
                                          static_cast<int>(s.size()), 1.0 / f, static_cast<int>(g_Settings.ResaDelta));
      else
        trelvo::dsp::SpliceStretchRangeFloat(s[i], d[i], start, end, scratch, static_cast<int>(i),
                                             static_cast<int>(s.size()), 1.0 / f,
                                             static_cast<int>(g_Settings.ResaDelta));
    }
  }
  // Back to the range's length in place: reading stays ahead of writing.
  const LONG scratchEnd = static_cast<LONG>(scratch + length / f + 1);
  for (size_t i = 0; i < d.size() && g_KeepRunning.load(); ++i) {
    // f is the ratio of output to input length, so from 1 upwards samples are added and below 1
    // they are thinned out.
    if (f >= 1.0)
      trelvo::dsp::FilteredResampleUp(d[i], d[i], scratch, scratchEnd, destStart, static_cast<int>(i),
                                      static_cast<int>(d.size()), f, taps);
    else
      trelvo::dsp::FilteredResampleDown(d[i], d[i], scratch, scratchEnd, destStart, static_cast<int>(i),
                                        static_cast<int>(d.size()), f, taps);
  }
  SnapshotStretchSettings();
  BuildProjectSubSubSamples(dest, destStart, length, 0);
  return 1;
}

// Compares field by field and leaves out RealtimeFilterTaps, which affects playing through the
// engine but not a rendered result. The Preview button uses the answer to replay an earlier
// result.
int StretchSettingsUnchanged() {
  const StretchSettings& a = g_StretchSettings;
  const StretchSettings& b = g_snapshot;
  return a.PitchSemitones == b.PitchSemitones && a.Algorithm == b.Algorithm && a.Smoothness == b.Smoothness &&
                 a.TimeFactor == b.TimeFactor && a.TimeFactor2 == b.TimeFactor2 && a.Operation == b.Operation &&
                 a.FilterTaps == b.FilterTaps && a.FadeLength == b.FadeLength
             ? 1
             : 0;
}

void SnapshotStretchSettings() {
  // The realtime filter choice is carried over, so the snapshot holds nothing about it from the
  // current settings.
  const LONG keep = g_snapshot.RealtimeFilterTaps;
  g_snapshot = g_StretchSettings;
  g_snapshot.RealtimeFilterTaps = keep;
}

// For a VIP this is the source span of the first selected object, otherwise the marked range in
// either direction. 0 means no selection or no range; the dialog then takes the project's whole
// length.
LONG GetEditRangeLength(ProjektInfo* project) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    PlayListEntry* o = FindFirstSelectedObject(project);
    return o ? o->ple_SourceEnd - o->ple_SourceStart : 0;
  }
  return std::abs(project->pi_RangeInfo.ri_Right - project->pi_RangeInfo.ri_Left);
}

// For a VIP the rate is that of the object's source project, not of the VIP itself. 0 means that
// there is no such object or source.
LONG GetEditSampleRate(ProjektInfo* project) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    PlayListEntry* o = FindFirstSelectedObject(project);
    return o && o->ple_PI ? o->ple_PI->pi_Rate : 0;
  }
  return project->pi_Rate;
}

// --- The host's run -------------------------------------------------------

namespace {

constexpr LONG kChunk = 65536;

// Copies `count` samples of a channel from `from` to `to`, in the order that
// keeps an overlapping copy intact.
void MoveSamples(SampleInfo* si, int64_t from, int64_t to, int64_t count) {
  if (count <= 0 || from == to) return;
  std::vector<float> buf;
  auto copy = [&](int64_t src, int64_t dst, int64_t n) {
    buf.resize(static_cast<size_t>(n));
    // The chunk is read completely and its pointer released before the write pointer is created,
    // so an overlap within one chunk does no harm. The order of the chunks takes care of the rest.
    VPointer* r = CreatePointer(si, src, 0, __FILE__, __LINE__, 0);
    if (!r) return;
    for (int64_t i = 0; i < n; ++i) buf[static_cast<size_t>(i)] = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    VPointer* w = CreatePointer(si, dst, VP_WRITE, __FILE__, __LINE__, 0);
    if (!w) return;
    for (int64_t i = 0; i < n; ++i) WriteSample(w, buf[static_cast<size_t>(i)]);
    FreeVPointer(w, __FILE__, __LINE__);
  };
  // Moving down goes front to back, so a chunk is read before the writing reaches it. Moving up
  // must start at the end: for 100000 values the first chunk copied begins at from + 34464.
  if (to < from) {
    for (int64_t done = 0; done < count; done += kChunk)
      copy(from + done, to + done, std::min<int64_t>(kChunk, count - done));
  } else {
    for (int64_t left = count; left > 0; left -= kChunk) {
      const int64_t n = std::min<int64_t>(kChunk, left);
      copy(from + left - n, to + left - n, n);
    }
  }
}

// The result at [old, old + n) takes the place of the range [a, b); the
// material behind the range follows it.
void MoveResultOverRange(ProjektInfo* p, LONG a, LONG b, LONG old, LONG n) {
  // With 1000 frames, a range of 200 to 500 and a result of 600, the result is read from 1000 to
  // 1600, the tail 500 to 1000 moves to 800, and the result is written from 200 to 800. The moved
  // tail ends at 1300 and so overwrites the place of the result, which is why that is held in
  // memory first.
  for (SampleInfo* si : ChannelsOf(p)) {
    const int64_t k = si->si_Channels == 2 ? 2 : 1;
    // The result first to the end of the grown channel's free room is not
    // needed: it is kept in memory while the tail moves.
    std::vector<float> result(static_cast<size_t>(n * k));
    if (VPointer* r = CreatePointer(si, old * k, 0, __FILE__, __LINE__, 0)) {
      for (float& v : result) v = ReadSample(r);
      FreeVPointer(r, __FILE__, __LINE__);
    }
    MoveSamples(si, b * k, (static_cast<int64_t>(a) + n) * k, (static_cast<int64_t>(old) - b) * k);
    if (VPointer* w = CreatePointer(si, a * k, VP_WRITE, __FILE__, __LINE__, 0)) {
      for (float v : result) WriteSample(w, v);
      FreeVPointer(w, __FILE__, __LINE__);
    }
  }
}

}  // namespace

// Runs the dialog and carries out its choice on a wave project. The result is rendered behind the
// material, so until the undo step exists the range stays untouched and a cancel just cuts the
// project back to its old length. Returns 1 when the project was changed, 0 when the user
// cancelled or something was refused.
int RunResampleEffect(ProjektInfo* p) {
  if (!p || p->pi_Type == PROJECT_VIP || p->pi_Length <= 0) return 0;
  const int effect = RunResampleDialog(p);
  if (effect == 0 || !CheckProjectWritable(p, 1, 0)) return 0;
  // The range may have been marked from right to left, hence the minimum and maximum. An empty
  // range stands for the whole project.
  LONG a = std::max<LONG>(0, std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right));
  LONG b = std::min(std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right), p->pi_Length);
  if (a >= b) {
    a = 0;
    b = p->pi_Length;
  }
  const LONG old = p->pi_Length, length = b - a;
  {
    const auto channels = ChannelsOf(p);
    if (Refuse8Bit(channels, channels)) return 0;
  }
  // F says how much room to add, in multiples of the range. A pitch shift needs the range plus its
  // stretched copy: a factor of 0.5 gives 1 / 0.5 + 1 = 3, so 1000 frames add 3002 with the spare
  // two.
  double F = g_Settings.ResaFaktor;
  if (effect == 16)
    F = 1.0 / g_Settings.ResaFaktor + 1.0;
  else if (g_StretchSettings.Algorithm != 2)
    F = g_StretchUnit.params.timeFactor;
  // Set before the long work starts, since a cancel left over from an earlier run would stop this
  // one at once.
  g_KeepRunning = 1;
  if (!SetProjectLength(p, old + static_cast<LONGLONG>(length * F) + 2)) return 0;
  const int done = effect == 16 ? ApplyPitchShift(p, p, a, b, old) : ApplyTimeStretch(p, p, a, b, old);
  EndProgress();
  // A pitch shift ends at the length it started with; the scratch copy behind it does not count as
  // result.
  const LONG n = effect == 16 ? length : static_cast<LONG>(length * (effect == 16 ? 1.0 : F));
  bool ok = done && g_KeepRunning.load();
  if (ok) {
    // The undo copy of the range is taken before anything in it moves.
    AddUndoStep(p, a, b, a, a + n, UNDO_REPLACE, effect, 1);
    ok = g_KeepRunning.load() != 0;
  }
  if (!ok) {
    // Cutting the project back removes the partial result, as nothing in front of the old end has
    // been written.
    SetProjectLength(p, old);
    g_KeepRunning = 1;
    RedrawProject(p);
    trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
    return 0;
  }
  MoveResultOverRange(p, a, b, old, n);
  // Cuts off what the move left behind, after the result has left that area. The rebuild that
  // follows starts at a, because nothing in front of the range has changed.
  SetProjectLength(p, static_cast<LONGLONG>(old) - length + n);
  BuildProjectSubSubSamples(p, a, static_cast<LONGLONG>(old) - length + n - a, 0);
  SetRangeFromTo(p, a, a + n);
  const double factor = effect == 16 ? 1.0 : F;
  // Markers keep their beats only if they move with the material; after a pitch shift the
  // positions still fit.
  if (factor != 1.0) trelvo::dsp::RescaleBeatMarkers(p, a, b, factor, 0);
  trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
  trelvo::dsp::FreeBeatBuffers();
  ++p->pi_Changes;
  p->pi_Edited = 1;
  g_KeepRunning = 1;
  RedrawProject(p);
  return 1;
}

// --- The dialog ------------------------------------------------------------
// The choices the offline run needs: operation, algorithm, smoothness, time
// factor, pitch in half steps and the splice fade length.

namespace {

enum : int {
  IDD_RESAMPLE = 110,
  IDC_PREVIEW = 3,
  // The four operation ids must stay consecutive and in this order: the code takes id -
  // IDC_OP_RATE as the operation, 0 for rate, 1 for resampling, 2 for pitch shifting and 3 for
  // stretching.
  IDC_OP_RATE = 171,
  IDC_OP_RESAMPLE = 172,
  IDC_OP_PITCH = 173,
  IDC_OP_STRETCH = 174,
  IDC_ALG_STANDARD = 462,
  IDC_ALG_SMOOTH = 463,
  IDC_ALG_DRUM = 512,
  IDC_SMOOTHNESS = 464,
  IDC_FADE = 176,
  IDC_GET_LENGTH = 175,
  IDC_TIME_FACTOR = 163,
  IDC_PITCH = 164,
  IDC_OLD_LENGTH = 169,
  IDC_NEW_LENGTH = 170,
  IDC_OLD_BPM = 177,
  IDC_NEW_BPM = 178,
  IDC_OLD_RATE = 167,
  IDC_NEW_RATE = 168,
  IDC_CALCULATE = 114,
  IDC_RESET = 115,
  IDC_PLAY = 189,
  IDC_PLAY_ORIGINAL = 465,
  IDC_FILTER = 466,
  IDC_FILTER_REALTIME = 467,
  IDC_FIND_BEATS = 573,
  IDC_TIME_SCROLL = 574,
  IDC_PITCH_SCROLL = 575,
  IDC_THRESHOLD_SCROLL = 576,
  IDC_THRESHOLD = 577,
  IDC_BEATS_RESET = 579,
  IDC_TIME_FADER = 895,
  IDC_PITCH_FADER = 896,
  IDC_THRESHOLD_FADER = 897,
  IDC_LABEL_STANDARD = 900,
  IDC_LABEL_SMOOTH = 901,
  // The faders' pictures.
  IDB_FADER_TRACK = 1101,
  IDB_FADER_THUMB = 1102,
  IDB_FADER_THUMB_CENTRE = 1103,
  IDB_HFADER_TRACK = 1104,
  IDB_HFADER_THUMB = 1105,
  IDB_HFADER_THUMB_CENTRE = 1106,
};

// The position in this list is the stored Smoothness value, so the order matters and five entries
// match the accepted 0 to 4.
const char* const kSmoothness[] = {"Very Low", "Low", "Medium", "High", "Very High"};
const char* const kLabelStandard = "Time Stretching / Pitch Shifting";
const char* const kLabelSmooth = "Time Stretching: Ver\xE4ndert L\xE4nge, Tonh\xF6he bleibt konst.";
constexpr COLORREF kFace = RGB(192, 192, 192);

// A groove with a scale along the travel; `across` the thumb's half size
// kept free at both ends.
COLORREF Groove(int along, int cross, int length, int width, int margin) {
  // Draws a line three pixels wide along the middle and scale marks at every twelfth pixel near
  // both edges. With a width of 26 the line covers 12 to 14.
  const int mid = width / 2;
  if (std::abs(cross - mid) <= 1 && along >= margin && along < length - margin) return RGB(20, 20, 30);
  if ((cross < 4 || cross >= width - 4) && along >= margin && along < length - margin &&
      (along - margin) % 12 == 0)
    return RGB(70, 70, 70);
  return kFace;
}
COLORREF Thumb(int x, int y, int w, int h, COLORREF body, bool vertical) {
  // Light on the top and left, dark on the bottom and right, so the thumb looks raised; the black
  // line across its middle marks the set position.
  if (x == 0 || y == 0) return RGB(255, 255, 255);
  if (x == w - 1 || y == h - 1) return RGB(64, 64, 64);
  if (vertical ? y == h / 2 : x == w / 2) return RGB(0, 0, 0);
  return body;
}

void RegisterTemplate() {
  // The bitmaps and the dialog template are registered once per program run, however often the
  // dialog opens.
  static std::once_flag once;
  std::call_once(once, [] {
    auto bitmap = [](int id, std::vector<BYTE> bytes) {
      host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(id), std::move(bytes));
    };
    bitmap(IDB_FADER_TRACK, PackedDib(26, 236, [](int x, int y, int w, int h) { return Groove(y, x, h, w, 7); }));
    bitmap(IDB_FADER_THUMB, PackedDib(24, 14, [](int x, int y, int w, int h) {
             return Thumb(x, y, w, h, RGB(150, 150, 160), true);
           }));
    bitmap(IDB_FADER_THUMB_CENTRE, PackedDib(24, 14, [](int x, int y, int w, int h) {
             return Thumb(x, y, w, h, RGB(90, 190, 90), true);
           }));
    bitmap(IDB_HFADER_TRACK, PackedDib(170, 22, [](int x, int y, int w, int h) { return Groove(x, y, w, h, 6); }));
    bitmap(IDB_HFADER_THUMB, PackedDib(12, 20, [](int x, int y, int w, int h) {
             return Thumb(x, y, w, h, RGB(150, 150, 160), false);
           }));
    bitmap(IDB_HFADER_THUMB_CENTRE, PackedDib(12, 20, [](int x, int y, int w, int h) {
             return Thumb(x, y, w, h, RGB(90, 190, 90), false);
           }));
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_RESAMPLE, "Resampling / Time Stretching / Pitch Shifting",
                                                      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                                      440, 292);
    // Frames first, their captions after them so that they paint over the line.
    const DWORD frame = SS_LEFT | WS_VISIBLE;
    r.items.push_back({"STATIC", "", 885, 6, 4, 368, 58, frame});
    r.items.push_back({"STATIC", "", 894, 6, 66, 368, 58, frame});
    r.items.push_back({"STATIC", "", 891, 10, 74, 92, 48, frame});
    r.items.push_back({"STATIC", "", 844, 6, 126, 368, 22, frame});
    r.items.push_back({"STATIC", "", 887, 6, 148, 368, 40, frame});
    r.items.push_back({"STATIC", "", 893, 6, 192, 368, 28, frame});
    r.items.push_back({"STATIC", "", 898, 6, 224, 368, 40, frame});
    r.items.push_back({"STATIC", "", 899, 378, 4, 56, 162, frame});
    r.items.push_back({"STATIC", "Factor", 886, 12, 4, 26, 9, label});
    r.items.push_back({"STATIC", "Internal Algorithmus for Pitch Shifting / Time Stretching", 889, 12, 66, 180, 9, label});
    r.items.push_back({"STATIC", "Algorithmus", 890, 16, 74, 42, 9, label});
    r.items.push_back({"STATIC", "Time Factor Calculation", 888, 12, 148, 78, 9, label});
    r.items.push_back({"STATIC", "Anti Aliasing Filter (High Quality Resampling)", 892, 12, 192, 147, 9, label});
    r.items.push_back({"BUTTON", "Resampling:       Change Length and Pitch (Transpose 1)", IDC_OP_RESAMPLE, 12, 14,
                       296, 12, radio | WS_GROUP});
    r.items.push_back(
        {"BUTTON", "Pitch Shifting:     Change Pitch (Transpose 2)", IDC_OP_PITCH, 12, 28, 296, 12, radio});
    r.items.push_back({"BUTTON", "Time Stretching: Change Length", IDC_OP_STRETCH, 12, 42, 296, 12, radio});
    // Created without WS_VISIBLE, in the same place as the stretching button. Operation 0 still
    // has a button this way, so the loop over the four ids in ShowState works.
    r.items.push_back({"BUTTON", "Resampling 1:    Change Rate", IDC_OP_RATE, 12, 42, 296, 12,
                       BS_AUTORADIOBUTTON | WS_TABSTOP});
    // Two hidden texts used as storage: ChooseAlgorithm copies one of them onto the stretching
    // button.
    r.items.push_back({"STATIC", kLabelStandard, IDC_LABEL_STANDARD, 12, 42, 10, 10, SS_LEFT});
    r.items.push_back({"STATIC", kLabelSmooth, IDC_LABEL_SMOOTH, 12, 42, 10, 10, SS_LEFT});
    // WS_GROUP starts a second set of radio buttons here, so choosing an algorithm does not clear
    // the operation. The combo box below carries the same style and ends the set.
    r.items.push_back({"BUTTON", "Standard", IDC_ALG_STANDARD, 16, 84, 80, 11, radio | WS_GROUP});
    r.items.push_back({"BUTTON", "Smooth", IDC_ALG_SMOOTH, 16, 96, 80, 11, radio});
    r.items.push_back({"BUTTON", "Drum Loop Mode", IDC_ALG_DRUM, 16, 108, 80, 11, radio});
    r.items.push_back({"STATIC", "Strength Smoothness:", -1, 110, 80, 90, 10, label});
    r.items.push_back({"COMBOBOX", "", IDC_SMOOTHNESS, 204, 78, 100, 80,
                       CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_GROUP});
    r.items.push_back({"STATIC", "Fade Range Length:", -1, 110, 100, 90, 10, label});
    r.items.push_back({"EDIT", "", IDC_FADE, 204, 98, 50, 12, edit});
    r.items.push_back({"BUTTON", "Get Length", IDC_GET_LENGTH, 260, 98, 50, 12, BS_PUSHBUTTON | WS_TABSTOP});
    r.items.push_back({"STATIC", "Time Factor:", -1, 12, 134, 60, 10, label});
    r.items.push_back({"EDIT", "", IDC_TIME_FACTOR, 76, 132, 60, 12, edit});
    r.items.push_back({"STATIC", "Pitch (Half Steps)", -1, 150, 134, 70, 10, label});
    r.items.push_back({"EDIT", "", IDC_PITCH, 224, 132, 50, 12, edit});
    r.items.push_back({"STATIC", "Old BPM:", -1, 12, 160, 40, 10, label});
    r.items.push_back({"EDIT", "", IDC_OLD_BPM, 54, 158, 40, 12, edit});
    r.items.push_back({"STATIC", "New &BPM:", -1, 102, 160, 44, 10, label});
    r.items.push_back({"EDIT", "", IDC_NEW_BPM, 148, 158, 40, 12, edit});
    r.items.push_back({"STATIC", "New &Length:", -1, 196, 160, 48, 10, label});
    r.items.push_back({"EDIT", "", IDC_NEW_LENGTH, 246, 158, 62, 12, edit});
    r.items.push_back({"STATIC", "", IDC_OLD_LENGTH, 312, 160, 58, 10, label});
    r.items.push_back({"EDIT", "", IDC_OLD_RATE, 312, 172, 40, 12, ES_AUTOHSCROLL | WS_BORDER});
    r.items.push_back({"EDIT", "", IDC_NEW_RATE, 312, 172, 40, 12, ES_AUTOHSCROLL | WS_BORDER});
    r.items.push_back({"BUTTON", "Calculate Time Factor", IDC_CALCULATE, 12, 172, 90, 13, push});
    r.items.push_back({"BUTTON", "Reset", IDC_RESET, 106, 172, 44, 13, push});
    r.items.push_back({"BUTTON", "Enabled for Processing and Preview", IDC_FILTER, 12, 204, 170, 12,
                       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Enabled for RealtimeTest ", IDC_FILTER_REALTIME, 190, 204, 170, 12,
                       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    // Beat markers for the Drum Loop Mode.
    r.items.push_back({"BUTTON", "Find Beat Markers", IDC_FIND_BEATS, 12, 238, 80, 12,
                       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"STATIC", "Beat Detection Threshold:", -1, 96, 229, 90, 10, label});
    r.items.push_back({"STATIC", "", IDC_THRESHOLD_FADER, 96, 240, 110, 14, SS_NOTIFY | WS_VISIBLE});
    r.items.push_back({"EDIT", "", IDC_THRESHOLD, 236, 240, 56, 12, edit});
    r.items.push_back({"BUTTON", "Reset", IDC_BEATS_RESET, 300, 239, 44, 13, push});
    // The faders: time factor and pitch.
    r.items.push_back({"STATIC", "", IDC_TIME_FADER, 386, 12, 18, 150, SS_NOTIFY | WS_VISIBLE});
    r.items.push_back({"STATIC", "", IDC_PITCH_FADER, 410, 12, 18, 150, SS_NOTIFY | WS_VISIBLE});
    // The three scroll bars are hidden too; they are enabled and disabled together with the faders
    // that do the visible work.
    r.items.push_back({"SCROLLBAR", "", IDC_TIME_SCROLL, 386, 200, 10, 10, SBS_VERT});
    r.items.push_back({"SCROLLBAR", "", IDC_PITCH_SCROLL, 410, 200, 10, 10, SBS_VERT});
    r.items.push_back({"SCROLLBAR", "", IDC_THRESHOLD_SCROLL, 96, 250, 10, 10, SBS_HORZ});
    r.items.push_back({"BUTTON", "Pre&view", IDC_PREVIEW, 6, 270, 52, 14, push});
    r.items.push_back({"BUTTON", "Play / S&top", IDC_PLAY, 62, 270, 52, 14, push});
    r.items.push_back({"BUTTON", "Play Ori&ginal", IDC_PLAY_ORIGINAL, 118, 270, 56, 14, push});
    r.items.push_back({"BUTTON", "&OK", IDOK, 290, 270, 44, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "C&ancel", IDCANCEL, 338, 270, 44, 14, push});
    r.items.push_back({"BUTTON", "&Help", 57670, 386, 270, 44, 14, push});
    host::RegisterDialog(nullptr, r);
  });
}

// What the dialog edits while it is open.
struct DialogState {
  ProjektInfo* project = nullptr;
  // Both in frames. The old length is the span being edited, the new one follows from the factor.
  LONG oldLength = 0, newLength = 0;
  LONG oldRate = 0, newRate = 0;
  // New length divided by old length, so 2 means twice as long. Where pitch follows from it, 0.5
  // is an octave up, or +12 half steps.
  double factor = 1.0;
  double halfSteps = 0.0;
  LONG fade = 900;
  LONG operation = 3;
  double oldBpm = 120.0, newBpm = 120.0;
  bool ready = false;  // the edits are filled: their notifications count
  // The whole-number threshold of the last detection or display, which tells ThresholdChanged
  // whether a new search is due.
  int previousThreshold = 50;
  RL_Fader timeFader, pitchFader, thresholdFader;
  TWEdit factorEdit, pitchEdit;
  CColorButton buttons[9];
  CColoredFrame frames[8];
};

const double kHalfStep = std::pow(2.0, 1.0 / 12.0);

// Takes the number at the start of the text, so "1.5x" reads as 1.5. Text that does not begin with
// a number gives the fallback.
double ReadDouble(HWND dialog, int id, double fallback) {
  char text[64] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  return end == text ? fallback : v;
}

void SetText(HWND dialog, int id, const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  SetDlgItemText(dialog, id, text);
}

void SetLong(HWND dialog, int id, LONG v) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
  SetDlgItemText(dialog, id, text);
}

bool Smooth() { return g_StretchSettings.Algorithm == 2; }

// Writes an edit from code without its change notice counting as typing.
template <typename F>
void Quietly(DialogState& d, F write) {
  // The former value is put back rather than true, so nested use works and the filling before the
  // dialog is ready stays quiet.
  const bool ready = d.ready;
  d.ready = false;
  write();
  d.ready = ready;
}

// The time factor held to the limits of the operation and algorithm; the
// limit's text written into the factor edit when it was outside (with
// `text`).
double ClampFactor(HWND dialog, LONG operation, LONG algorithm, double f, bool text = true) {
  // The base limits match one octave either way. An entry of 3 is cut to 2 when stretching with
  // Standard, but kept with Smooth, which allows 0.2 to 50, and with resampling, which allows 0.1
  // to 10.
  double lo = 0.5, hi = 2.0;
  const char *loText = "0.5", *hiText = "2.0";
  if (operation <= 1) {
    lo = 0.1, hi = 10.0, loText = "0.1", hiText = "10.0";
  } else if (algorithm == 2) {
    lo = 0.2, hi = 50.0, loText = "0.2", hiText = "50.0";
  }
  if (f < lo) {
    if (text) SetDlgItemText(dialog, IDC_TIME_FACTOR, loText);
    return lo;
  }
  if (f > hi) {
    if (text) SetDlgItemText(dialog, IDC_TIME_FACTOR, hiText);
    return hi;
  }
  return f;
}

// The half steps held to their limits, the limit's text written into the
// pitch edit; `afterFade`: the limits of a fade-length entry.
double ClampPitch(HWND dialog, const DialogState& d, double h, bool afterFade) {
  const bool wide = d.operation <= 1 || Smooth();
  // The narrow limits of 12 half steps correspond to the factors 2 and 0.5 that the engine is held
  // to.
  const double lo = wide ? -36.0 : -12.0;
  const double hi = wide ? (afterFade && d.operation <= 1 ? 24.0 : 28.0) : 12.0;
  if (h < lo) {
    SetText(dialog, IDC_PITCH, "%.0f", lo);
    return lo;
  }
  if (h > hi) {
    SetText(dialog, IDC_PITCH, "%.0f", hi);
    return hi;
  }
  return h;
}

LONG LimitFade(LONG fade) { return fade <= 200 ? 200 : std::min<LONG>(fade, 3000); }

double HalfStepsOf(double factor) {
  // The sign turns round because a shorter result sounds higher: a factor of 0.5 gives +12 and 2
  // gives -12. Zero or a negative factor has no logarithm and counts as no shift.
  const double h = factor > 0.0 ? -std::log10(factor) / std::log10(kHalfStep) : 0.0;
  return h == 0.0 ? 0.0 : h;  // never "-0.00"
}

// The pitch fader shows the pitch ratio, upwards for a higher pitch; for
// resampling and Smooth the ratio is the time factor, so it mirrors the
// time fader.
double PitchFaderRatio(const DialogState& d) {
  return d.operation == 1 || Smooth() ? d.factor : g_StretchUnit.params.pitchRatio;
}

void PlaceFaders(DialogState& d) {
  const bool smooth = Smooth();
  // Each condition leaves out the fader that ShowState disables for Smooth, so a locked fader does
  // not wander. The pitch fader is turned round: a ratio of 0.5 is position 0 on the scale and is
  // shown at 10000.
  if (!(d.operation == 2 && smooth)) d.timeFader.SetPos(StretchFaderPosition(d.factor));
  if (!(d.operation == 3 && smooth)) d.pitchFader.SetPos(10000 - StretchFaderPosition(PitchFaderRatio(d)));
}

void ShowLengths(HWND dialog, DialogState& d) {
  if (d.operation == 1 || d.operation == 3)
    d.newLength = static_cast<LONG>(static_cast<double>(d.oldLength) * d.factor + 0.1);
  // Must be quiet: the change notice of the length edit leads back into Commit. A pitch shift
  // shows the old length, because it does not change it.
  Quietly(d, [&] { SetLong(dialog, IDC_NEW_LENGTH, d.operation == 1 || d.operation == 3 ? d.newLength : d.oldLength); });
  char text[96] = "";
  FormatPosition(d.project, d.oldLength, text, 0, 1);
  SetDlgItemText(dialog, IDC_OLD_LENGTH, (std::string(text) + "  ").c_str());
}

// Derives everything from the time factor edit: lengths, rates, tempo,
// the half steps of resampling, the faders, the engine's parameters.
void Commit(HWND dialog, DialogState& d, bool showLengths = true) {
  StretchSettings& s = g_StretchSettings;
  // The edit is the source of the factor here, so callers that compute a new one write it into the
  // edit first. Text that cannot be read leaves the current factor in force.
  double factor = ClampFactor(dialog, d.operation, s.Algorithm, ReadDouble(dialog, IDC_TIME_FACTOR, d.factor));
  if (factor == 0.0) return;
  d.factor = factor;
  d.newLength = static_cast<LONG>(static_cast<double>(d.oldLength) * factor);
  // Resampling changes the rate along with the length, while the others keep the rate. Pitch
  // shifting also puts the length back.
  if (d.operation <= 1) {
    d.newRate = static_cast<LONG>(static_cast<double>(d.oldRate) * factor);
  } else {
    d.newRate = d.oldRate;
    if (d.operation == 2) d.newLength = d.oldLength;
  }
  // Twice the length halves the tempo: 120 BPM at a factor of 2 become 60.
  d.newBpm = d.oldBpm / factor;
  Quietly(d, [&] {
    SetText(dialog, IDC_NEW_BPM, "%g", d.newBpm);
    SetLong(dialog, IDC_NEW_RATE, d.newRate);
  });
  if (showLengths) ShowLengths(dialog, d);
  if (d.operation == 1) {
    // The pitch follows the factor when resampling: 0.5 gives +12 half steps, 2 gives -12.
    d.halfSteps = -12.0 * std::log2(factor);
    Quietly(d, [&] { SetText(dialog, IDC_PITCH, "%#.2f", d.halfSteps); });
    s.PitchSemitones = static_cast<float>(d.halfSteps);
  }
  if (Smooth() && d.operation == 2) {
    // Here the half steps lead and the factor follows, since the factor edit is locked: +12 gives
    // 0.5. It has to be settled before the faders, ResaFaktor and the engine take it over below.
    d.factor = 1.0 / std::pow(kHalfStep, d.halfSteps);
    s.PitchSemitones = static_cast<float>(d.halfSteps);
  }
  PlaceFaders(d);
  g_Settings.ResaFaktor = d.factor;
  d.fade = LimitFade(d.fade);
  trelvo::dsp::SetStretchParams(&g_StretchUnit, s, static_cast<float>(d.factor));
  g_StretchUnit.params.changeMark = g_StretchUnit.params.pitchRatio;
}

// What OK and Cancel keep for the next opening and for the run.
void Store(DialogState& d) {
  StretchSettings& s = g_StretchSettings;
  // Copies the dialog's values to where the run and the next opening look for them: ResaFaktor and
  // ResaDelta for the apply functions, the stretch settings for the dialog. OK and Cancel both
  // call it, so a cancelled dialog reopens with its last values.
  if (d.fade == 0) d.fade = 900;
  g_Settings.ResaFaktor = d.factor;
  g_Settings.ResaDelta = d.fade;
  s.FadeLength = d.fade;
  g_Settings.ResaAlgorithmus = d.operation;
  s.TimeFactor = s.TimeFactor2 = static_cast<float>(d.factor);
  s.Operation = d.operation;
  g_StretchUnit.params.resampleOnly = d.operation;
}

// Enables controls; the faders through their own switch.
void Enable(HWND dialog, DialogState& d, std::initializer_list<int> ids, bool on) {
  for (int id : ids) {
    RL_Fader* f = id == IDC_TIME_FADER        ? &d.timeFader
                  : id == IDC_PITCH_FADER     ? &d.pitchFader
                  : id == IDC_THRESHOLD_FADER ? &d.thresholdFader
                                              : nullptr;
    // A fader that is attached draws its own disabled look; before that, and for ordinary
    // controls, the window itself is switched.
    if (f && f->GetSafeHwnd())
      f->EnableFader(on ? 1 : 0);
    else
      EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
  }
}

// The entries that ShowState enables at the start of its work, before the algorithm and the
// operation take some of them away.
const std::initializer_list<int> kEntries = {IDC_TIME_FACTOR, IDC_NEW_LENGTH, IDC_OLD_BPM,     IDC_NEW_BPM,
                                             IDC_NEW_RATE,    IDC_PITCH,      IDC_TIME_FADER,  IDC_PITCH_FADER,
                                             IDC_TIME_SCROLL, IDC_PITCH_SCROLL};

// The range the beat markers are found in: the marked range of the wave
// project (all of it without one); for a virtual project the span of the
// first selected object in its source.
ProjektInfo* BeatProject(DialogState& d, LONG* a, LONG* b) {
  ProjektInfo* p = d.project;
  if (!p) return nullptr;
  if (p->pi_Type == PROJECT_VIP) {
    PlayListEntry* o = FindFirstSelectedObject(p);
    // Without a selected object that has a source there is nothing to search; a and b are left
    // unset then, so callers must test the result first.
    if (!o || !o->ple_PI) return nullptr;
    // Source positions are object units times the object's rate factor.
    const double x = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
    *a = std::clamp<LONG>(static_cast<LONG>(std::min(o->ple_SourceStart, o->ple_SourceEnd) * x), 0,
                          o->ple_PI->pi_Length);
    *b = std::clamp<LONG>(static_cast<LONG>(std::max(o->ple_SourceStart, o->ple_SourceEnd) * x), 0,
                          o->ple_PI->pi_Length);
    return o->ple_PI;
  }
  *a = std::max<LONG>(0, std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right));
  *b = std::min(std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right), p->pi_Length);
  if (*a >= *b) *a = 0, *b = p->pi_Length;
  return p;
}

// A wave file edited as objects shows the markers of its file: the range's
// markers in the source become the VIP's over the object's span.
void ShowMarkersInVip(DialogState& d, ProjektInfo* source, LONG a, LONG b) {
  if (d.project && d.project != source && d.project->pi_Type == PROJECT_VIP &&
      (d.project->pi_Status & PS_STANDS_FOR_WAVE))
    ReplaceVipSpanMarkers(source, d.project, a, b);
}

// "Find Beat Markers" with the Drum Loop Mode: the range's markers become
// the beats found at the threshold, framed by markers at both ends.
void FindBeatMarkers(DialogState& d) {
  // The flag keeps a second search from starting while one is running, for example through a
  // control notice. Outside the Drum Loop Mode the markers are not used, so nothing is touched.
  if (g_StretchSettings.Algorithm != 3 || g_BeatDetectionRunning) return;
  LONG a = 0, b = 0;
  ProjektInfo* p = BeatProject(d, &a, &b);
  if (!p || a >= b) return;
  g_BeatDetectionRunning = 1;
  // The end is b + 1 so that a marker exactly on b goes too; otherwise the frame marker added
  // below would double it.
  DeleteMarkers(p, a, b + 1, nullptr, -1, 0, 0);
  trelvo::dsp::AddMarker(p, a, "Beat");
  trelvo::dsp::AddMarker(p, b, "Beat");
  trelvo::dsp::DetectBeatsInRange(p, a, b, g_BeatThreshold);
  RedrawTimeRulers(p);
  RedrawProject(p);
  ShowMarkersInVip(d, p, a, b);
  g_BeatDetectionRunning = 0;
}

void ResetBeatMarkers(HWND dialog, DialogState& d) {
  // Without an earlier search the markers are still those of the opening, and there is nothing to
  // bring back. The copy was taken by RunResampleDialog before the dialog appeared.
  if (!g_BeatMarkersFound) return;
  LONG a = 0, b = 0;
  if (ProjektInfo* p = BeatProject(d, &a, &b)) {
    DeleteMarkers(p, a, b + 1, nullptr, -1, 0, 0);
    // Those of the range only: the markers outside it were not deleted.
    trelvo::dsp::RestoreBeatMarkers(p, a, b);
    RedrawTimeRulers(p);
    RedrawProject(p);
    ShowMarkersInVip(d, p, a, b);
  }
  g_FindBeatMarkersOn = 0;
  CheckDlgButton(dialog, IDC_FIND_BEATS, BST_UNCHECKED);
}

// The threshold placed on its fader and into its edit.
void ShowThreshold(HWND dialog, DialogState& d) {
  // Holds the shared value to the fader's span first, so that fader, edit and setting agree. The
  // remembered position is set as well, so showing the value does not count as a change.
  g_BeatThreshold = std::clamp(g_BeatThreshold, 1.0f, 100.0f);
  d.thresholdFader.SetPos(static_cast<int>(g_BeatThreshold));
  d.previousThreshold = static_cast<int>(g_BeatThreshold);
  Quietly(d, [&] { SetText(dialog, IDC_THRESHOLD, "%#.4f", g_BeatThreshold); });
}

// A new threshold from the fader or the edit; the detection runs again
// when beat finding is on and the value moved.
void ThresholdChanged(DialogState& d, int position) {
  // Compares whole numbers, so typing 50.2 and then 50.7 does not repeat a search that can take a
  // while.
  if (g_FindBeatMarkersOn && position != d.previousThreshold) FindBeatMarkers(d);
  d.previousThreshold = position;
}

// Shows the settings and enables what the operation and algorithm use.
void ShowState(HWND dialog, DialogState& d) {
  // Works from general to special, and the order of the Enable calls matters: a later call
  // overrules an earlier one. It ends with Commit, so the derived fields fit what is shown. Call
  // it after changing the algorithm or the operation.
  StretchSettings& s = g_StretchSettings;
  SendDlgItemMessage(dialog, IDC_SMOOTHNESS, CB_SETCURSEL, static_cast<WPARAM>(s.Smoothness), 0);
  for (int id = IDC_OP_RATE; id <= IDC_OP_STRETCH; ++id)
    CheckDlgButton(dialog, id, id - IDC_OP_RATE == d.operation ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ALG_STANDARD, s.Algorithm == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ALG_SMOOTH, s.Algorithm == 2 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ALG_DRUM, s.Algorithm == 3 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FILTER, s.FilterTaps ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FILTER_REALTIME, s.RealtimeFilterTaps ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FIND_BEATS, g_FindBeatMarkersOn ? BST_CHECKED : BST_UNCHECKED);
  // What every situation offers, then the algorithm's row, then the
  // operation's.
  Enable(dialog, d, kEntries, true);
  Enable(dialog, d, {IDC_ALG_STANDARD, IDC_ALG_SMOOTH, IDC_ALG_DRUM, IDC_FILTER, IDC_FILTER_REALTIME, IDC_CALCULATE,
                     IDC_PREVIEW, IDC_OP_PITCH, IDC_OP_STRETCH},
         true);
  const std::initializer_list<int> beats = {IDC_FIND_BEATS, IDC_THRESHOLD_SCROLL, IDC_THRESHOLD, IDC_BEATS_RESET,
                                            IDC_THRESHOLD_FADER};
  if (s.Algorithm == 1) {
    // Standard splices the material, so it offers the fade length but no smoothness and no beat
    // search.
    Enable(dialog, d, {IDC_GET_LENGTH, IDC_FADE, IDC_PLAY}, true);
    Enable(dialog, d, {IDC_SMOOTHNESS}, false);
    Enable(dialog, d, beats, false);
  } else if (s.Algorithm == 2) {
    Enable(dialog, d, {IDC_SMOOTHNESS, IDC_PREVIEW}, true);
    // Smooth renders through the phase vocoder, which does not use the fade length and is not
    // offered for playing live.
    Enable(dialog, d, {IDC_GET_LENGTH, IDC_FADE, IDC_PLAY}, false);
    Enable(dialog, d, beats, false);
  } else {
    Enable(dialog, d, {IDC_PLAY}, true);
    Enable(dialog, d, beats, true);
    Enable(dialog, d, {IDC_SMOOTHNESS, IDC_GET_LENGTH, IDC_FADE}, false);
  }
  const bool smooth = s.Algorithm == 2;
  if (d.operation == 1) {
    Enable(dialog, d, {IDC_OP_RATE, IDC_FILTER, IDC_FILTER_REALTIME, IDC_PLAY, IDC_PREVIEW, IDC_PITCH,
                       IDC_PITCH_SCROLL, IDC_PITCH_FADER},
           true);
    // Resampling uses none of the stretching algorithms, so this takes back what the algorithm's
    // row has just enabled.
    Enable(dialog, d, {IDC_ALG_STANDARD, IDC_ALG_SMOOTH, IDC_ALG_DRUM, IDC_SMOOTHNESS, IDC_GET_LENGTH, IDC_FADE,
                       IDC_THRESHOLD_SCROLL, IDC_THRESHOLD, IDC_FIND_BEATS, IDC_THRESHOLD_FADER},
           false);
  } else if (d.operation == 2 && smooth) {
    Enable(dialog, d, {IDC_PITCH, IDC_PITCH_SCROLL, IDC_PITCH_FADER, IDC_PREVIEW, IDC_OP_PITCH}, true);
    Enable(dialog, d, {IDC_TIME_FACTOR, IDC_NEW_LENGTH, IDC_OLD_BPM, IDC_NEW_BPM, IDC_NEW_RATE, IDC_CALCULATE,
                       IDC_TIME_SCROLL, IDC_TIME_FADER, IDC_PLAY},
           false);
  } else if (d.operation == 2) {
    Enable(dialog, d, {IDC_CALCULATE, IDC_PLAY, IDC_OP_PITCH}, true);
  } else if (d.operation == 3 && smooth) {
    Enable(dialog, d, {IDC_OP_STRETCH}, true);
    Enable(dialog, d, {IDC_PITCH, IDC_PITCH_SCROLL, IDC_PITCH_FADER, IDC_FILTER, IDC_FILTER_REALTIME, IDC_PLAY},
           false);
  } else if (d.operation == 3) {
    Enable(dialog, d, {IDC_PLAY, IDC_OP_STRETCH}, true);
  }
  if (d.fade == 0) d.fade = 900;
  d.fade = LimitFade(d.fade);
  s.FadeLength = d.fade;
  Quietly(d, [&] {
    SetLong(dialog, IDC_FADE, d.fade);
    // For a Smooth pitch shift the factor comes from the half steps, so its edit is left as it is.
    if (!(d.operation == 2 && smooth)) SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
    // Resampling and Smooth show the half steps the commit derives.
    if (d.operation != 1 && !smooth) {
      SetText(dialog, IDC_PITCH, "%#.2f", HalfStepsOf(g_StretchUnit.params.pitchRatio));
      g_StretchUnit.params.segmentPitchFactor = 1.0;
    }
  });
  if (d.operation != 1) ShowThreshold(dialog, d);
  Commit(dialog, d);
}

// "Standard" hides pitch shifting and names the third operation for both;
// "Smooth" and "Drum Loop Mode" offer pitch shifting apart.
void ChooseAlgorithm(HWND dialog, DialogState& d, LONG algorithm) {
  // Standard has no separate pitch operation, so the choice moves to operation 3 before the pitch
  // button disappears; otherwise a hidden button could stay selected.
  g_StretchSettings.Algorithm = algorithm;
  if (algorithm == 1) d.operation = 3;
  ShowWindow(GetDlgItem(dialog, IDC_OP_PITCH), algorithm == 1 ? SW_HIDE : SW_SHOW);
  char label[128] = "";
  GetDlgItemText(dialog, algorithm == 1 ? IDC_LABEL_STANDARD : IDC_LABEL_SMOOTH, label, sizeof label);
  SetDlgItemText(dialog, IDC_OP_STRETCH, label);
  if (algorithm == 3 && d.operation != 1) ShowThreshold(dialog, d);
  ShowState(dialog, d);
}

void ChooseOperation(HWND dialog, DialogState& d, LONG operation) {
  d.operation = operation;
  g_Settings.ResaAlgorithmus = operation;
  // Commit reads the factor from the edit, so the current one is written there first and then held
  // to the limits of the new operation.
  SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
  Commit(dialog, d);
  if (operation == 0) return;
  // Resampling sets the algorithm to 1, so nothing of Smooth or the Drum Loop Mode applies to it.
  if (operation == 1) g_StretchSettings.Algorithm = 1;
  g_StretchUnit.params.resampleOnly = operation;
  ShowState(dialog, d);
}

// The pitch ratio taken from the pitch edit or fader: half steps into the
// edit; for resampling and Smooth it is the time factor too.
void PitchRatioSet(HWND dialog, DialogState& d, double ratio) {
  // A ratio of 0.5 becomes +12 half steps. For resampling and Smooth the same number then goes
  // through the factor edit and Commit; otherwise the engine gets it directly and the length
  // factor stays as it was.
  d.halfSteps = HalfStepsOf(ratio);
  g_StretchSettings.PitchSemitones = static_cast<float>(d.halfSteps);
  Quietly(d, [&] { SetText(dialog, IDC_PITCH, "%#.2f", d.halfSteps); });
  if (d.operation == 1 || Smooth()) {
    d.factor = ratio;
    SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
    Commit(dialog, d);
  } else {
    g_StretchUnit.params.pitchRatio = g_StretchUnit.params.changeMark = ratio;
  }
}

// Leaving the pitch edit: the half steps give the factor (resampling,
// Smooth) or the engine's pitch ratio.
void PitchLeft(HWND dialog, DialogState& d) {
  // Text that cannot be read keeps the last half steps. The limits are applied before the power,
  // so the factor stays in a sensible span: with Standard, 20 becomes 12 and the ratio 0.5.
  d.halfSteps = ClampPitch(dialog, d, ReadDouble(dialog, IDC_PITCH, d.halfSteps), false);
  g_StretchSettings.PitchSemitones = static_cast<float>(d.halfSteps);
  if (d.operation == 1 || Smooth()) {
    d.factor = 1.0 / std::pow(kHalfStep, d.halfSteps);
    SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
    Commit(dialog, d);
  } else {
    g_StretchUnit.params.pitchRatio = 1.0 / std::pow(kHalfStep, d.halfSteps);
    g_StretchUnit.params.changeMark = g_StretchUnit.params.pitchRatio;
    if (!(d.operation == 3 && Smooth())) PlaceFaders(d);
  }
}

// Leaving the fade edit: read as unsigned (a negative entry is large),
// limited, then everything held to the limits and stored.
void FadeLeft(HWND dialog, DialogState& d) {
  char text[32] = "";
  GetDlgItemText(dialog, IDC_FADE, text, sizeof text);
  // A typed "-5" wraps to a very large number and so ends up at 3000, not at 200.
  const unsigned long typed = std::strtoul(text, nullptr, 10);
  d.fade = typed <= 200 ? 200 : typed >= 3000 ? 3000 : static_cast<LONG>(typed);
  Quietly(d, [&] { SetLong(dialog, IDC_FADE, d.fade); });
  g_StretchSettings.FadeLength = d.fade;
  // Called without writing the limit's text, as the user left the fade edit and not the factor
  // edit.
  d.factor = ClampFactor(dialog, d.operation, g_StretchSettings.Algorithm, d.factor, false);
  d.halfSteps = ClampPitch(dialog, d, d.halfSteps, true);
  Store(d);
  Commit(dialog, d);
  ShowState(dialog, d);
}

void Reset(HWND dialog, DialogState& d) {
  // The span and the rate are read again, so a range changed since the opening is taken into
  // account.
  d.oldLength = GetEditRangeLength(d.project);
  if (d.oldLength == 0 && d.project) d.oldLength = d.project->pi_Length;
  d.oldRate = GetEditSampleRate(d.project);
  d.factor = 1.0;
  d.halfSteps = 0.0;
  SetDlgItemText(dialog, IDC_PITCH, "0.00");
  trelvo::dsp::StretchParams& e = g_StretchUnit.params;
  // The engine's own ratios go back to 1 before Commit, which hands them on and places the pitch
  // fader by them.
  e.pitchRatio = e.changeMark = e.segmentPitchFactor = e.timeFactor = 1.0;
  SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
  Commit(dialog, d);
}

// The ranges the platform's data exchange allows; false (with its message)
// keeps the dialog open.
bool ValuesInRange(HWND dialog) {
  const struct {
    int id;
    double lo, hi;
  } kRanges[] = {{IDC_TIME_FACTOR, 0.1, 50.0}, {IDC_OLD_BPM, 1.0, 1200.0}, {IDC_NEW_BPM, 1.0, 1200.0}};
  for (const auto& r : kRanges) {
    // An entry without a number reads as the lower limit and passes, so an empty edit does not
    // block OK. The limits here are the widest ones; Commit applies those of the operation
    // afterwards.
    const double v = ReadDouble(dialog, r.id, r.lo);
    if (v < r.lo || v > r.hi) {
      char text[96];
      std::snprintf(text, sizeof text, "Please enter a number between %g and %g.", r.lo, r.hi);
      MessageBox(dialog, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(dialog, r.id));
      return false;
    }
  }
  return true;
}

int EffectOfSettings() {
  // Standard and the Drum Loop Mode report 15 for stretching, pitch and resampling alike, because
  // the engine receives the operation through its parameters. With Smooth, operation 2 gives 16, 0
  // or 1 gives 17 and 3 gives 15.
  if (g_StretchSettings.Algorithm != 2) return 15;
  const LONG op = g_StretchSettings.Operation;
  return op <= 1 ? 17 : op == 2 ? 16 : 15;
}

// The engine's buffers go and the choices a running preview locked come
// back (Preview and Play Original).
void ReleasePreviewEngine(HWND dialog, DialogState& d) {
  // The buffers are rebuilt by the next preview. Enabling the choices would also open the
  // algorithms for resampling, so in that case ShowState sets the locks again.
  trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
  trelvo::dsp::FreeBeatBuffers();
  Enable(dialog, d, {IDC_ALG_STANDARD, IDC_ALG_SMOOTH, IDC_ALG_DRUM, IDC_OP_RESAMPLE, IDC_OP_PITCH, IDC_OP_STRETCH,
                     IDC_FILTER, IDC_THRESHOLD_SCROLL},
         true);
  if (d.operation == 1) ShowState(dialog, d);
}

// The range the previews and the beat check work on, in the edited wave
// project.
bool BeatsUsable(DialogState& d) {
  if (g_StretchSettings.Algorithm != 3) return true;
  LONG a = 0, b = 0;
  ProjektInfo* p = BeatProject(d, &a, &b);
  // The mode is set before the check, which receives the unit and is meant for the Drum Loop Mode
  // here.
  g_StretchUnit.mode = 0;
  return p && trelvo::dsp::CheckBeatMarkersInRange(&g_StretchUnit, p, a, b) != 0;
}

// "Preview": the first seconds of the range processed as OK would, and
// played; played again as they are while nothing changed.
void Preview(HWND dialog, DialogState& d) {
  ReleasePreviewEngine(dialog, d);
  Store(d);
  Commit(dialog, d);
  const int effect = EffectOfSettings();
  if (!BeatsUsable(d)) return;
  // A processed preview is replayed when the settings match the snapshot. The Drum Loop Mode is
  // processed again regardless, because its result depends on markers that the snapshot does not
  // compare.
  if (!StretchSettingsUnchanged() || g_StretchSettings.Algorithm == 3 || !FindPreviewProject())
    PreviewEffectOnRange(d.project, effect, nullptr);
  else
    PlayPreviewProject(0);
}

// "Play / Stop": the range played through the engine while the settings
// change; a second press stops it.
void PlayStop(HWND dialog, DialogState& d) {
  // One button with two meanings, decided by whether something is playing. Starting goes in a
  // fixed order: check the markers, fill the unit, begin the engine, prepare playback, lock the
  // choices, start. The locked controls are those that would change the engine's set-up while it
  // runs.
  Commit(dialog, d);
  const std::initializer_list<int> locked = {IDC_ALG_STANDARD, IDC_ALG_SMOOTH, IDC_ALG_DRUM, IDC_OP_RESAMPLE,
                                             IDC_OP_PITCH,     IDC_OP_STRETCH, IDC_FILTER,   IDC_THRESHOLD_SCROLL};
  const bool playing = IsPlaying() || g_PreviewPlaying == 1;
  if (playing) {
    // Playback is ended before the engine's buffers are freed, since it draws its samples from
    // them.
    PrepareEffectPreview(d.project, PREVIEW_STRETCH);
    trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
    trelvo::dsp::FreeBeatBuffers();
    Enable(dialog, d, locked, true);
    ShowState(dialog, d);
    return;
  }
  if (!BeatsUsable(d)) return;
  LONG a = 0, b = 0;
  ProjektInfo* p = BeatProject(d, &a, &b);
  if (!p || a >= b) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!first) return;
  // An interleaved channel holds both sides, so there is no second one to pass; the count is still
  // 2. A lone mono channel gives 1.
  SampleInfo* second = first->si_Channels == 2 ? nullptr : NextEntry(first);
  const int channels = first->si_Channels == 2 || second ? 2 : 1;
  trelvo::dsp::StretchUnit& u = g_StretchUnit;
  u.mode = g_StretchSettings.Algorithm == 3 ? 0 : 1;
  u.pitchFlag = 0;
  u.project = p;
  u.params.timeFactor = d.factor;
  // Room for twice the realtime buffer, which is taken as at least 1 so that a setting of 0 does
  // not give an empty block.
  u.blockFrames = 2 * std::max<LONG>(g_Settings.RealTimeBufferSize, 1);
  trelvo::dsp::SetStretchParams(&u, g_StretchSettings, static_cast<float>(d.factor));
  if (!trelvo::dsp::BeginStretchPreview(&u, first, second, a, b, channels,
                                        static_cast<int>(std::max<LONG>(g_Settings.RealTimeBufferSize, 1))))
    return;
  if (PrepareEffectPreview(d.project, PREVIEW_STRETCH) != 1) return;
  Enable(dialog, d, locked, false);
  // If playback does not start, the engine is freed and the controls are unlocked again, which
  // leaves the dialog as it was before the press.
  if (!StartEffectPreview(d.project, dialog, PREVIEW_STRETCH, -1)) {
    trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
    Enable(dialog, d, locked, true);
    ShowState(dialog, d);
  }
}

void PlayOriginal(HWND dialog, DialogState& d) {
  ReleasePreviewEngine(dialog, d);
  ProjektInfo* p = d.project;
  if (p && p->pi_Type == PROJECT_VIP) {
    PlayListEntry* o = FindFirstSelectedObject(p);
    if (!o || !o->ple_PI) return;
    // An object plays from its source project, so the VIP's range is carried over to that project
    // first and playback then runs there.
    MapVipRangeToObject(o->ple_PI, o, p);
    p = o->ple_PI;
  }
  PreviewPlayToggle(p, 0);
}

// Finds the fader that sent a scroll message by its window. Null means that the message came from
// something else and is dropped.
RL_Fader* FaderOf(DialogState& d, HWND w) {
  for (RL_Fader* f : {&d.timeFader, &d.pitchFader, &d.thresholdFader})
    if (f->GetSafeHwnd() && f->GetSafeHwnd() == w) return f;
  return nullptr;
}

void FaderMoved(HWND dialog, DialogState& d, RL_Fader* f) {
  const int position = f->GetPos();
  if (f == &d.timeFader) {
    // Follows ShowState, which locks the time fader for a Smooth pitch shift; moving it would
    // overwrite the factor derived from the half steps.
    if (d.operation == 2 && Smooth()) return;
    d.factor = StretchFaderValue(position);
    SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
    Commit(dialog, d);
  } else if (f == &d.pitchFader) {
    if (d.operation == 3 && Smooth()) return;
    // Undoes the turn made in PlaceFaders, so the fader at 10000 gives a ratio of 0.5, one octave
    // up.
    PitchRatioSet(dialog, d, StretchFaderValue(10000 - position));
  } else if (f == &d.thresholdFader) {
    g_BeatThreshold = static_cast<float>(position);
    // Written quietly, as the edit's change notice would start the same search that the next line
    // decides about.
    Quietly(d, [&] { SetText(dialog, IDC_THRESHOLD, "%f", g_BeatThreshold); });
    ThresholdChanged(d, position);
  }
}

void SetUpControls(CWnd* owner, DialogState& d) {
  struct {
    RL_Fader* fader;
    int id, max, centre, thumb, centreThumb, track, style;
  } const kFaders[] = {
      {&d.timeFader, IDC_TIME_FADER, 10000, 5000, IDB_FADER_THUMB, IDB_FADER_THUMB_CENTRE, IDB_FADER_TRACK, 148},
      {&d.pitchFader, IDC_PITCH_FADER, 10000, 5000, IDB_FADER_THUMB, IDB_FADER_THUMB_CENTRE, IDB_FADER_TRACK, 148},
      {&d.thresholdFader, IDC_THRESHOLD_FADER, 100, 50, IDB_HFADER_THUMB, IDB_HFADER_THUMB_CENTRE, IDB_HFADER_TRACK,
       149},
  };
  // Nine entries for the nine elements of DialogState::buttons, and likewise eight frames below.
  // The loops run over these lists, so a new entry needs a larger array there.
  const int kButtons[] = {IDC_CALCULATE, IDC_RESET, IDC_BEATS_RESET, IDC_PREVIEW, IDC_PLAY, IDC_PLAY_ORIGINAL,
                          IDOK,          IDCANCEL,  57670};
  for (size_t i = 0; i < std::size(kButtons); ++i)
    d.buttons[i].Attach(kButtons[i], owner, RGB(192, 192, 192), RGB(0, 0, 0), RGB(160, 160, 160), 2, 0);
  // The time factor steps by 0.1, the pitch by a half step (keys, wheel,
  // drag); each step is committed as if the edit were left, so the limits
  // of the operation and algorithm hold it with their texts. The edits have
  // no limits of their own: theirs would cut Smooth's and resampling's.
  const struct {
    TWEdit* edit;
    int id;
    double step;
    const char* format;
  } kEdits[] = {{&d.factorEdit, IDC_TIME_FACTOR, 0.1, "%g"}, {&d.pitchEdit, IDC_PITCH, 1.0, "%#.2f"}};
  for (const auto& e : kEdits)
    if (e.edit->SubclassDlgItem(static_cast<UINT>(e.id), owner)) {
      e.edit->Setup(e.step, kEditNoLimit, kEditNoLimit, EDIT_DEFER | EDIT_DEFER_KILLFOCUS);
      e.edit->SetFormat(e.format);
    }
  for (const auto& f : kFaders)
    if (f.fader->SubclassDlgItem(static_cast<UINT>(f.id), owner))
      f.fader->Setup(f.id, f.max, f.centre, 20, f.centre, owner, f.thumb, f.centreThumb, f.track, f.style, 0,
                     static_cast<COLORREF>(-1));
  const struct {
    int id, style;
  } kFrames[] = {{885, 1}, {887, 1}, {894, 1}, {891, 1}, {893, 1}, {898, 2}, {899, 2}, {844, 4}};
  for (size_t i = 0; i < std::size(kFrames); ++i) d.frames[i].Attach(kFrames[i].id, owner, kFrames[i].style);
}

// The captions that sit on the frame lines; their background is coloured apart from that of other
// static texts.
bool IsResampleCaption(int id) { return id == 886 || id == 888 || id == 889 || id == 890 || id == 892; }

// The dialog: its handlers work on the state the caller filled.
class CResam : public CBeautyDialog {
 public:
  explicit CResam(DialogState& state)
      : CBeautyDialog(IDD_RESAMPLE, CWnd::FromHandle(GetMainFrameWindow()), BEAUTY_DEFAULT), d(state) {}
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Command(int id, int code);
  // A reference to the caller's state, which must live longer than the dialog; the caller reads
  // nothing through the dialog itself.
  DialogState& d;
};

BOOL CResam::OnInitDialog() {
  CBeautyDialog::OnInitDialog();
  HWND dialog = m_hWnd;
  AppendEditModeToCaption(dialog, EDIT_DESTRUCTIVE, -1);
  // Attaches the faders and edits before ShowState, which places the faders and writes into the
  // edits.
  SetUpControls(this, d);
  for (const char* t : kSmoothness)
    SendDlgItemMessage(IDC_SMOOTHNESS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SetText(dialog, IDC_OLD_BPM, "%g", d.oldBpm);
  SetLong(dialog, IDC_OLD_RATE, d.oldRate);
  SetText(dialog, IDC_PITCH, "%#.2f", d.halfSteps);
  ::ShowWindow(::GetDlgItem(dialog, IDC_OP_PITCH), g_StretchSettings.Algorithm == 1 ? SW_HIDE : SW_SHOW);
  ShowState(dialog, d);
  // Set last, so the notices caused by filling the controls are not taken for input by the user.
  d.ready = true;
  return TRUE;
}

LRESULT CResam::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = m_hWnd;
  switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return AnswerDialogColour(message, wParam, lParam,
                                message == WM_CTLCOLORSTATIC &&
                                    IsResampleCaption(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
    case WM_VSCROLL:
    case WM_HSCROLL:
      // Scroll messages that arrive while the dialog is being set up are answered but not acted
      // on.
      if (d.ready)
        if (RL_Fader* f = FaderOf(d, reinterpret_cast<HWND>(lParam))) FaderMoved(dialog, d, f);
      return TRUE;
    case 957:
      // The play unit's buffer notices go to the main frame.
      if (HWND frame = GetMainFrameWindow()) ::SendMessage(frame, message, wParam, lParam);
      return TRUE;
    case WM_DESTROY:
      // A running preview ends with its dialog, and its engine with it.
      if (g_StretchUnit.previewRun && (IsPlaying() || g_PreviewPlaying == 1))
        PrepareEffectPreview(d.project, PREVIEW_STRETCH);
      // Comes after playback has been ended, because the engine's buffers are in use until then.
      if (g_StretchUnit.previewRun) trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
      // Controls may still send notices while they are destroyed; clearing the flag keeps the
      // edits' handlers from working on them.
      d.ready = false;
      break;
    case WM_COMMAND:
      if (Command(LOWORD(wParam), HIWORD(wParam))) return TRUE;
      break;
    default: break;
  }
  return CBeautyDialog::WindowProc(message, wParam, lParam);
}

// Returns true for ids that belong to this dialog, even when the notice itself needs no action,
// and false to pass the rest to the base class. Edits act when they lose the focus, except those
// that must follow the typing.
bool CResam::Command(int id, int code) {
  HWND dialog = m_hWnd;
  switch (id) {
    case IDC_OP_RATE:
    case IDC_OP_RESAMPLE:
    case IDC_OP_PITCH:
    case IDC_OP_STRETCH:
      if (code == BN_CLICKED) ChooseOperation(dialog, d, id - IDC_OP_RATE);
      return true;
    case IDC_ALG_STANDARD:
    case IDC_ALG_SMOOTH:
    case IDC_ALG_DRUM:
      if (code == BN_CLICKED)
        ChooseAlgorithm(dialog, d, id == IDC_ALG_STANDARD ? 1 : id == IDC_ALG_SMOOTH ? 2 : 3);
      return true;
    case IDC_SMOOTHNESS:
      if (code == CBN_SELCHANGE) {
        const LRESULT i = ::SendDlgItemMessage(dialog, IDC_SMOOTHNESS, CB_GETCURSEL, 0, 0);
        if (i >= 0 && i <= 4) g_StretchSettings.Smoothness = static_cast<LONG>(i);
      }
      return true;
    case IDC_FILTER:
      // The check box stands for 24 taps or none, and 0 is what the rest of the code reads as
      // filter off.
      g_StretchSettings.FilterTaps = ::IsDlgButtonChecked(dialog, IDC_FILTER) == BST_CHECKED ? 24 : 0;
      return true;
    case IDC_FILTER_REALTIME:
      g_StretchSettings.RealtimeFilterTaps = ::IsDlgButtonChecked(dialog, IDC_FILTER_REALTIME) == BST_CHECKED ? 24 : 0;
      // A running preview switches between the filter and the
      // interpolator at its next buffer.
      g_StretchUnit.realtimeFilter = g_StretchSettings.RealtimeFilterTaps;
      return true;
    case IDC_FIND_BEATS:
      if (code == BN_CLICKED) {
        g_FindBeatMarkersOn = ::IsDlgButtonChecked(dialog, IDC_FIND_BEATS) == BST_CHECKED ? 1 : 0;
        if (g_FindBeatMarkersOn) {
          // From here on the range's markers differ from the saved ones, so the Reset button has
          // something to restore.
          g_BeatMarkersFound = 1;
          FindBeatMarkers(d);
        }
      }
      return true;
    case IDC_BEATS_RESET:
      if (code == BN_CLICKED) ResetBeatMarkers(dialog, d);
      return true;
    case IDC_THRESHOLD:
      // Follows the typing, so an unfinished number may place the fader for a moment;
      // ShowThreshold holds the value to 1 to 100 when the state is shown next.
      if (code == EN_CHANGE && d.ready) {
        g_BeatThreshold = static_cast<float>(ReadDouble(dialog, IDC_THRESHOLD, g_BeatThreshold));
        d.thresholdFader.SetPos(static_cast<int>(g_BeatThreshold));
        ThresholdChanged(d, static_cast<int>(g_BeatThreshold));
      }
      return true;
    case IDC_PREVIEW:
      if (code == BN_CLICKED) Preview(dialog, d);
      return true;
    case IDC_PLAY:
      if (code == BN_CLICKED) PlayStop(dialog, d);
      return true;
    case IDC_PLAY_ORIGINAL:
      if (code == BN_CLICKED) PlayOriginal(dialog, d);
      return true;
    case IDC_TIME_FACTOR:
      if (code == EN_KILLFOCUS && d.ready) Commit(dialog, d);
      return true;
    case IDC_PITCH:
      if (code == EN_KILLFOCUS && d.ready) PitchLeft(dialog, d);
      return true;
    case IDC_FADE:
      if (code == EN_KILLFOCUS && d.ready) FadeLeft(dialog, d);
      return true;
    case IDC_NEW_RATE:
      if (code == EN_KILLFOCUS && d.ready && d.oldRate > 0) {
        const double typed = ReadDouble(dialog, IDC_NEW_RATE, d.newRate);
        // The added half makes up for the cut to whole numbers in Commit: 48000 typed at a rate of
        // 44100 gives 1.08845, and 44100 times that is cut back to 48000.
        d.factor = ClampFactor(dialog, d.operation, g_StretchSettings.Algorithm, (typed + 0.5) / d.oldRate);
        SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
      }
      return true;
    case IDC_NEW_LENGTH:
      if (code == EN_KILLFOCUS && d.ready) Commit(dialog, d);
      // Acts on each keystroke: 88200 frames typed for an old length of 44100 give a factor of 2.
      // An old length of 0 is left out because it is the divisor.
      if (code == EN_CHANGE && d.ready && d.oldLength > 0) {
        const double typed = ReadDouble(dialog, IDC_NEW_LENGTH, d.newLength);
        d.factor = ClampFactor(dialog, d.operation, g_StretchSettings.Algorithm, typed / d.oldLength);
        SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
        // The lengths follow without rewriting what is being typed.
        Commit(dialog, d, false);
      }
      return true;
    case IDC_OLD_BPM:
      if (code == EN_CHANGE && d.ready) {
        d.oldBpm = ReadDouble(dialog, IDC_OLD_BPM, d.oldBpm);
        // A corrected old tempo keeps the factor and moves the new tempo: 140 at a factor of 2
        // shows 70.
        d.newBpm = d.oldBpm / d.factor;
        Quietly(d, [&] { SetText(dialog, IDC_NEW_BPM, "%g", d.newBpm); });
      }
      return true;
    case IDC_NEW_BPM:
      if (code == EN_KILLFOCUS && d.ready) {
        const double typed = ReadDouble(dialog, IDC_NEW_BPM, 0.0);
        // The factor is old tempo over new, so 120 to 150 BPM gives 0.8. Zero or unreadable text
        // is no tempo; the field then shows the old one and the factor stays.
        if (typed != 0.0) {
          d.factor = d.oldBpm / typed;
          SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
          Commit(dialog, d);
        } else {
          d.newBpm = d.oldBpm;
          SetText(dialog, IDC_NEW_BPM, "%g", d.newBpm);
        }
      }
      return true;
    case IDC_GET_LENGTH:
      if (code == BN_CLICKED) {
        // Uses the range marked in the project as the fade length, held to 200 to 3000 frames;
        // marking 5000 gives 3000.
        const LONG range = d.project ? std::abs(d.project->pi_RangeInfo.ri_Right - d.project->pi_RangeInfo.ri_Left) : 0;
        if (range == 0) {
          MsgNoRangeMarked();
        } else {
          d.fade = LimitFade(range);
          SetLong(dialog, IDC_FADE, d.fade);
          g_StretchSettings.FadeLength = d.fade;
        }
      }
      return true;
    case IDC_CALCULATE:
      if (code == BN_CLICKED) Commit(dialog, d);
      return true;
    case 57670:
      if (code == BN_CLICKED) ForwardHelpToMainWindow();
      return true;
    case IDC_RESET:
      if (code == BN_CLICKED) Reset(dialog, d);
      return true;
    case IDOK:
      // Checks before anything is stored, so a refused value leaves the dialog open with its
      // settings. Then the edits are taken over, a running preview is ended and the final factor
      // is stored for the run.
      if (!ValuesInRange(dialog)) return true;
      Commit(dialog, d);
      if (g_StretchSettings.Algorithm != 2 && g_StretchUnit.previewRun && (IsPlaying() || g_PreviewPlaying == 1))
        PrepareEffectPreview(d.project, PREVIEW_STRETCH);
      d.factor = ClampFactor(dialog, d.operation, g_StretchSettings.Algorithm, d.factor);
      Store(d);
      EndDialog(IDOK);
      return true;
    case IDCANCEL:
      if (g_StretchSettings.Algorithm != 2 && (IsPlaying() || g_PreviewPlaying == 1))
        PrepareEffectPreview(d.project, PREVIEW_STRETCH);
      // Keeps the values for the next opening, while the return code tells the caller not to run
      // the effect.
      Store(d);
      EndDialog(IDCANCEL);
      return true;
    default: return false;
  }
}

}  // namespace

// Shared with the beat detection, on the fader's scale of 1 to 100.
float g_BeatThreshold = 50.0f;
int g_FindBeatMarkersOn = 0;
// Becomes 1 when a search is first switched on, and allows ResetBeatMarkers to act.
int g_BeatMarkersFound = 0;
int g_BeatDetectionRunning = 0;

int StretchFaderPosition(double v) {
  v = std::clamp(v, 0.5, 2.0);
  // Two straight halves with the factor 1 in the centre: 0.5 is 0, 0.75 is 2500, 1 is 5000, 1.5 is
  // 7500 and 2 is 10000. Larger or smaller factors, which Smooth and resampling allow, rest at the
  // ends.
  return static_cast<int>(std::lround(v <= 1.0 ? (v - 0.5) * 10000.0 : v * 5000.0));
}

double StretchFaderValue(int position) {
  position = std::clamp(position, 0, 10000);
  // The inverse of StretchFaderPosition: 2500 gives 0.75 and 7500 gives 1.5. Both formulas give 1
  // at 5000, so there is no jump in the centre.
  return position <= 5000 ? position * 0.0001 + 0.5 : position * 0.0002;
}

// Prepares the state, shows the dialog and returns the number of the effect to run, or 0 after
// Cancel. The chosen values are not returned but lie in the shared settings and the engine's
// parameters.
int RunResampleDialog(ProjektInfo* project) {
  RegisterTemplate();
  RegisterStretchPreview();
  // The values of the first opening in a program run.
  static bool first = true;
  if (first) {
    first = false;
    g_StretchSettings = StretchSettings{};
    g_Settings.ResaDelta = 900;
    trelvo::dsp::StretchParams& e = g_StretchUnit.params;
    e.pitchRatio = e.segmentPitchFactor = e.changeMark = 1.0;
    g_BeatThreshold = 50.0f;
  }
  DialogState d;
  d.project = project;
  d.oldLength = GetEditRangeLength(project);
  if (d.oldLength == 0 && project) d.oldLength = project->pi_Length;
  d.oldRate = GetEditSampleRate(project);
  // A stored factor of 0 or less means that none was set, and the dialog opens with 1.
  d.factor = g_StretchSettings.TimeFactor > 0.0f ? g_StretchSettings.TimeFactor : 1.0;
  d.operation = std::clamp<LONG>(g_StretchSettings.Operation, 0, 3);
  d.fade = g_Settings.ResaDelta;
  d.newBpm = d.oldBpm / d.factor;
  if (project) {
    LONG a = 0, b = 0;
    // Saves the markers before a search in the dialog can replace them.
    if (ProjektInfo* p = BeatProject(d, &a, &b)) trelvo::dsp::SaveBeatMarkers(p);
  }
  // Beyond 2000000 frames, about 45 seconds at 44100, the search starts switched off, since it
  // would otherwise repeat at each change of the threshold.
  if (d.oldLength > 2000000) g_FindBeatMarkersOn = 0;
  g_StretchUnit.sampleRate = d.oldRate > 0 ? static_cast<int>(d.oldRate) : 44100;
  const LONG buffer = g_Settings.RealTimeBufferSize;
  // The realtime buffer is held to 16000 while the dialog is open, which also limits the preview's
  // blocks, and gets its old value back as soon as the dialog closes.
  g_Settings.RealTimeBufferSize = std::min<LONG>(buffer, 16000);
  CResam dialog(d);
  const INT_PTR r = dialog.DoModal();
  g_Settings.RealTimeBufferSize = buffer;
  if (r != IDOK) return 0;
  return EffectOfSettings();
}
