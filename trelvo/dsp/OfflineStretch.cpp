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
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/BeatDetector.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/PhaseVocoder.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/dsp/ResampleWorkers.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

using trelvo::dsp::g_StretchUnit;

StretchSettings g_StretchSettings;

namespace {

StretchSettings g_snapshot{0.0f, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0};

std::vector<SampleInfo*> ChannelsOf(ProjektInfo* p) {
  std::vector<SampleInfo*> v;
  if (!p) return v;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) v.push_back(si);
  return v;
}

bool Refuse8Bit(const std::vector<SampleInfo*>& s, const std::vector<SampleInfo*>& d) {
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
  const int quality = std::clamp<int>(g_StretchSettings.Smoothness, 0, 4) + 1;
  const int count = static_cast<int>(s.size());
  for (size_t i = 0; i < s.size() && i < d.size() && g_KeepRunning.load(); ++i) {
    if (!Usable(d[i])) continue;
    const int index = static_cast<int>(i);
    if (d[i]->si_Channels == 2 && dest->pi_Mode <= 2 && d.size() == 1) {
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
    if (!trelvo::dsp::CheckBeatMarkersInRange(&g_StretchUnit, source, start, end)) g_KeepRunning = 0;
    if (g_KeepRunning.load()) EngineChannels(s, d, source, dest, start, end, destStart);
  }
  SnapshotStretchSettings();
  BuildProjectSubSubSamples(dest, destStart, static_cast<LONGLONG>((end - start) * factor), 0);
  return 1;
}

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
  const LONG keep = g_snapshot.RealtimeFilterTaps;
  g_snapshot = g_StretchSettings;
  g_snapshot.RealtimeFilterTaps = keep;
}

LONG GetEditRangeLength(ProjektInfo* project) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    PlayListEntry* o = FindFirstSelectedObject(project);
    return o ? o->ple_SourceEnd - o->ple_SourceStart : 0;
  }
  return std::abs(project->pi_RangeInfo.ri_Right - project->pi_RangeInfo.ri_Left);
}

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
    VPointer* r = CreatePointer(si, src, 0, __FILE__, __LINE__, 0);
    if (!r) return;
    for (int64_t i = 0; i < n; ++i) buf[static_cast<size_t>(i)] = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    VPointer* w = CreatePointer(si, dst, VP_WRITE, __FILE__, __LINE__, 0);
    if (!w) return;
    for (int64_t i = 0; i < n; ++i) WriteSample(w, buf[static_cast<size_t>(i)]);
    FreeVPointer(w, __FILE__, __LINE__);
  };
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

int RunResampleEffect(ProjektInfo* p) {
  if (!p || p->pi_Type == PROJECT_VIP || p->pi_Length <= 0) return 0;
  const int effect = RunResampleDialog(p);
  if (effect == 0 || !CheckProjectWritable(p, 1, 0)) return 0;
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
  double F = g_Settings.ResaFaktor;
  if (effect == 16)
    F = 1.0 / g_Settings.ResaFaktor + 1.0;
  else if (g_StretchSettings.Algorithm != 2)
    F = g_StretchUnit.params.timeFactor;
  g_KeepRunning = 1;
  if (!SetProjectLength(p, old + static_cast<LONGLONG>(length * F) + 2)) return 0;
  const int done = effect == 16 ? ApplyPitchShift(p, p, a, b, old) : ApplyTimeStretch(p, p, a, b, old);
  const LONG n = effect == 16 ? length : static_cast<LONG>(length * (effect == 16 ? 1.0 : F));
  bool ok = done && g_KeepRunning.load();
  if (ok) {
    // The undo copy of the range is taken before anything in it moves.
    AddUndoStep(p, a, b, a, a + n, UNDO_REPLACE, effect, 1);
    ok = g_KeepRunning.load() != 0;
  }
  if (!ok) {
    SetProjectLength(p, old);
    g_KeepRunning = 1;
    RedrawProject(p);
    trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
    return 0;
  }
  MoveResultOverRange(p, a, b, old, n);
  SetProjectLength(p, static_cast<LONGLONG>(old) - length + n);
  BuildProjectSubSubSamples(p, a, static_cast<LONGLONG>(old) - length + n - a, 0);
  SetRangeFromTo(p, a, a + n);
  const double factor = effect == 16 ? 1.0 : F;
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
  IDC_FILTER = 466,
  IDC_FILTER_REALTIME = 467,
  IDC_LABEL_STANDARD = 900,
  IDC_LABEL_SMOOTH = 901,
};

const char* const kSmoothness[] = {"Very Low", "Low", "Medium", "High", "Very High"};
const char* const kLabelStandard = "Time Stretching / Pitch Shifting";
const char* const kLabelSmooth = "Time Stretching: Ver\xE4ndert L\xE4nge, Tonh\xF6he bleibt konst.";

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_RESAMPLE, "Resampling / Time Stretching / Pitch Shifting",
                                                      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                                      380, 250);
    r.items.push_back({"BUTTON", "Factor", 886, 6, 4, 368, 58, BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Resampling:       Change Length and Pitch (Transpose 1)", IDC_OP_RESAMPLE, 12, 14,
                       296, 12, radio | WS_GROUP});
    r.items.push_back(
        {"BUTTON", "Pitch Shifting:     Change Pitch (Transpose 2)", IDC_OP_PITCH, 12, 28, 296, 12, radio});
    r.items.push_back({"BUTTON", "Time Stretching: Change Length", IDC_OP_STRETCH, 12, 42, 296, 12, radio});
    r.items.push_back({"BUTTON", "Resampling 1:    Change Rate", IDC_OP_RATE, 12, 42, 296, 12,
                       BS_AUTORADIOBUTTON | WS_TABSTOP});
    r.items.push_back({"STATIC", kLabelStandard, IDC_LABEL_STANDARD, 12, 42, 10, 10, SS_LEFT});
    r.items.push_back({"STATIC", kLabelSmooth, IDC_LABEL_SMOOTH, 12, 42, 10, 10, SS_LEFT});
    r.items.push_back({"BUTTON", "Internal Algorithmus for Pitch Shifting / Time Stretching", 889, 6, 66, 368, 58,
                       BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Standard", IDC_ALG_STANDARD, 12, 78, 80, 12, radio | WS_GROUP});
    r.items.push_back({"BUTTON", "Smooth", IDC_ALG_SMOOTH, 12, 92, 80, 12, radio});
    r.items.push_back({"BUTTON", "Drum Loop Mode", IDC_ALG_DRUM, 12, 106, 80, 12, radio});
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
    r.items.push_back({"BUTTON", "Time Factor Calculation", 888, 6, 148, 368, 40, BS_GROUPBOX | WS_VISIBLE});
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
    r.items.push_back(
        {"BUTTON", "Anti Aliasing Filter (High Quality Resampling)", 892, 6, 192, 368, 28, BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Enabled for Processing and Preview", IDC_FILTER, 12, 204, 170, 12,
                       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Enabled for RealtimeTest ", IDC_FILTER_REALTIME, 190, 204, 170, 12,
                       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&OK", IDOK, 230, 228, 44, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "C&ancel", IDCANCEL, 278, 228, 44, 14, push});
    r.items.push_back({"BUTTON", "&Help", 57670, 326, 228, 44, 14, push | WS_DISABLED});
    host::RegisterDialog(nullptr, r);
  });
}

// What the dialog edits while it is open.
struct DialogState {
  ProjektInfo* project = nullptr;
  LONG oldLength = 0, newLength = 0;
  LONG oldRate = 0, newRate = 0;
  double factor = 1.0;
  double halfSteps = 0.0;
  LONG fade = 900;
  LONG operation = 3;
  double oldBpm = 120.0, newBpm = 120.0;
  bool ready = false;  // the edits are filled: their notifications count
};

const double kHalfStep = std::pow(2.0, 1.0 / 12.0);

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

// The time factor held to the limits of the operation and algorithm; the
// limit's text written into the factor edit when it was outside (with
// `text`).
double ClampFactor(HWND dialog, LONG operation, LONG algorithm, double f, bool text = true) {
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

void ShowLengths(HWND dialog, DialogState& d) {
  if (d.operation == 1 || d.operation == 3)
    d.newLength = static_cast<LONG>(static_cast<double>(d.oldLength) * d.factor + 0.1);
  const bool ready = d.ready;
  d.ready = false;
  SetLong(dialog, IDC_NEW_LENGTH, d.operation == 1 || d.operation == 3 ? d.newLength : d.oldLength);
  d.ready = ready;
  char text[96] = "";
  FormatPosition(d.project, d.oldLength, text, 0, 1);
  SetDlgItemText(dialog, IDC_OLD_LENGTH, (std::string(text) + "  ").c_str());
}

// Derives everything from the time factor edit: lengths, rates, tempo,
// the half steps of resampling, the engine's parameters.
void Commit(HWND dialog, DialogState& d, bool showLengths = true) {
  StretchSettings& s = g_StretchSettings;
  double factor = ClampFactor(dialog, d.operation, s.Algorithm, ReadDouble(dialog, IDC_TIME_FACTOR, d.factor));
  if (factor == 0.0) return;
  d.factor = factor;
  d.newLength = static_cast<LONG>(static_cast<double>(d.oldLength) * factor);
  if (d.operation <= 1) {
    d.newRate = static_cast<LONG>(static_cast<double>(d.oldRate) * factor);
  } else {
    d.newRate = d.oldRate;
    if (d.operation == 2) d.newLength = d.oldLength;
  }
  d.newBpm = d.oldBpm / factor;
  const bool ready = d.ready;
  d.ready = false;
  SetText(dialog, IDC_NEW_BPM, "%g", d.newBpm);
  SetLong(dialog, IDC_NEW_RATE, d.newRate);
  d.ready = ready;
  if (showLengths) ShowLengths(dialog, d);
  if (d.operation == 1) {
    d.halfSteps = -12.0 * std::log2(factor);
    SetText(dialog, IDC_PITCH, "%#.2f", d.halfSteps);
    s.PitchSemitones = static_cast<float>(d.halfSteps);
  }
  if (Smooth() && d.operation == 2) {
    d.factor = 1.0 / std::pow(kHalfStep, d.halfSteps);
    s.PitchSemitones = static_cast<float>(d.halfSteps);
  }
  g_Settings.ResaFaktor = d.factor;
  d.fade = LimitFade(d.fade);
  trelvo::dsp::SetStretchParams(&g_StretchUnit, s, static_cast<float>(d.factor));
  g_StretchUnit.params.changeMark = g_StretchUnit.params.pitchRatio;
}

// What OK and Cancel keep for the next opening and for the run.
void Store(DialogState& d) {
  StretchSettings& s = g_StretchSettings;
  if (d.fade == 0) d.fade = 900;
  g_Settings.ResaFaktor = d.factor;
  g_Settings.ResaDelta = d.fade;
  s.FadeLength = d.fade;
  g_Settings.ResaAlgorithmus = d.operation;
  s.TimeFactor = s.TimeFactor2 = static_cast<float>(d.factor);
  s.Operation = d.operation;
  g_StretchUnit.params.resampleOnly = d.operation;
}

void Enable(HWND dialog, std::initializer_list<int> ids, bool on) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// Shows the settings and enables what the operation and algorithm use.
void ShowState(HWND dialog, DialogState& d) {
  const StretchSettings& s = g_StretchSettings;
  SendDlgItemMessage(dialog, IDC_SMOOTHNESS, CB_SETCURSEL, static_cast<WPARAM>(s.Smoothness), 0);
  for (int id = IDC_OP_RATE; id <= IDC_OP_STRETCH; ++id)
    CheckDlgButton(dialog, id, id - IDC_OP_RATE == d.operation ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ALG_STANDARD, s.Algorithm == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ALG_SMOOTH, s.Algorithm == 2 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ALG_DRUM, s.Algorithm == 3 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FILTER, s.FilterTaps ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FILTER_REALTIME, s.RealtimeFilterTaps ? BST_CHECKED : BST_UNCHECKED);
  const std::initializer_list<int> entries = {IDC_TIME_FACTOR, IDC_NEW_LENGTH, IDC_OLD_BPM, IDC_NEW_BPM, IDC_NEW_RATE,
                                              IDC_PITCH, IDC_CALCULATE};
  Enable(dialog, {IDC_ALG_STANDARD, IDC_ALG_SMOOTH, IDC_ALG_DRUM, IDC_FILTER, IDC_FILTER_REALTIME}, true);
  Enable(dialog, entries, true);
  Enable(dialog, {IDC_SMOOTHNESS}, s.Algorithm == 2);
  Enable(dialog, {IDC_GET_LENGTH, IDC_FADE}, s.Algorithm == 1);
  if (d.operation == 1) {
    Enable(dialog, {IDC_ALG_STANDARD, IDC_ALG_SMOOTH, IDC_ALG_DRUM, IDC_SMOOTHNESS, IDC_GET_LENGTH, IDC_FADE}, false);
  } else if (d.operation == 2 && s.Algorithm == 2) {
    Enable(dialog, {IDC_TIME_FACTOR, IDC_NEW_LENGTH, IDC_OLD_BPM, IDC_NEW_BPM, IDC_NEW_RATE, IDC_CALCULATE}, false);
  } else if (d.operation == 3 && s.Algorithm == 2) {
    Enable(dialog, {IDC_PITCH, IDC_FILTER, IDC_FILTER_REALTIME}, false);
  }
  if (d.fade == 0) d.fade = 900;
  d.fade = LimitFade(d.fade);
  s.FadeLength == d.fade ? void() : void(g_StretchSettings.FadeLength = d.fade);
  const bool ready = d.ready;
  d.ready = false;
  SetLong(dialog, IDC_FADE, d.fade);
  if (!(d.operation == 2 && s.Algorithm == 2)) SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
  if (d.operation != 1 && s.Algorithm != 2) {
    SetText(dialog, IDC_PITCH, "%#.2f", d.halfSteps);
    g_StretchUnit.params.segmentPitchFactor = 1.0;
  }
  d.ready = ready;
  Commit(dialog, d);
}

// "Standard" hides pitch shifting and names the third operation for both;
// "Smooth" and "Drum Loop Mode" offer pitch shifting apart.
void ChooseAlgorithm(HWND dialog, DialogState& d, LONG algorithm) {
  g_StretchSettings.Algorithm = algorithm;
  if (algorithm == 1) d.operation = 3;
  ShowWindow(GetDlgItem(dialog, IDC_OP_PITCH), algorithm == 1 ? SW_HIDE : SW_SHOW);
  char label[128] = "";
  GetDlgItemText(dialog, algorithm == 1 ? IDC_LABEL_STANDARD : IDC_LABEL_SMOOTH, label, sizeof label);
  SetDlgItemText(dialog, IDC_OP_STRETCH, label);
  ShowState(dialog, d);
}

void ChooseOperation(HWND dialog, DialogState& d, LONG operation) {
  d.operation = operation;
  g_Settings.ResaAlgorithmus = operation;
  SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
  Commit(dialog, d);
  if (operation == 0) return;
  if (operation == 1) g_StretchSettings.Algorithm = 1;
  g_StretchUnit.params.resampleOnly = operation;
  ShowState(dialog, d);
}

// Leaving the pitch edit: the half steps give the factor (resampling,
// Smooth) or the engine's pitch ratio.
void PitchLeft(HWND dialog, DialogState& d) {
  d.halfSteps = ClampPitch(dialog, d, ReadDouble(dialog, IDC_PITCH, d.halfSteps), false);
  g_StretchSettings.PitchSemitones = static_cast<float>(d.halfSteps);
  if (d.operation == 1 || Smooth()) {
    d.factor = 1.0 / std::pow(kHalfStep, d.halfSteps);
    SetText(dialog, IDC_TIME_FACTOR, "%g", d.factor);
    Commit(dialog, d);
  } else {
    g_StretchUnit.params.pitchRatio = 1.0 / std::pow(kHalfStep, d.halfSteps);
    g_StretchUnit.params.changeMark = g_StretchUnit.params.pitchRatio;
  }
}

// Leaving the fade edit: read as unsigned (a negative entry is large),
// limited, then everything held to the limits and stored.
void FadeLeft(HWND dialog, DialogState& d) {
  char text[32] = "";
  GetDlgItemText(dialog, IDC_FADE, text, sizeof text);
  const unsigned long typed = std::strtoul(text, nullptr, 10);
  d.fade = typed <= 200 ? 200 : typed >= 3000 ? 3000 : static_cast<LONG>(typed);
  SetLong(dialog, IDC_FADE, d.fade);
  g_StretchSettings.FadeLength = d.fade;
  d.factor = ClampFactor(dialog, d.operation, g_StretchSettings.Algorithm, d.factor, false);
  d.halfSteps = ClampPitch(dialog, d, d.halfSteps, true);
  Store(d);
  Commit(dialog, d);
  ShowState(dialog, d);
}

void Reset(HWND dialog, DialogState& d) {
  d.oldLength = GetEditRangeLength(d.project);
  if (d.oldLength == 0 && d.project) d.oldLength = d.project->pi_Length;
  d.oldRate = GetEditSampleRate(d.project);
  d.factor = 1.0;
  d.halfSteps = 0.0;
  SetDlgItemText(dialog, IDC_PITCH, "0.00");
  trelvo::dsp::StretchParams& e = g_StretchUnit.params;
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

INT_PTR CALLBACK ResampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<DialogState*>(lParam);
      AppendEditModeToCaption(dialog, EDIT_DESTRUCTIVE, -1);
      for (const char* t : kSmoothness)
        SendDlgItemMessage(dialog, IDC_SMOOTHNESS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      SetText(dialog, IDC_OLD_BPM, "%g", d->oldBpm);
      SetLong(dialog, IDC_OLD_RATE, d->oldRate);
      SetText(dialog, IDC_PITCH, "%#.2f", d->halfSteps);
      ShowWindow(GetDlgItem(dialog, IDC_OP_PITCH), g_StretchSettings.Algorithm == 1 ? SW_HIDE : SW_SHOW);
      ShowState(dialog, *d);
      d->ready = true;
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (!d) return FALSE;
      switch (id) {
        case IDC_OP_RATE:
        case IDC_OP_RESAMPLE:
        case IDC_OP_PITCH:
        case IDC_OP_STRETCH:
          if (code == BN_CLICKED) ChooseOperation(dialog, *d, id - IDC_OP_RATE);
          return TRUE;
        case IDC_ALG_STANDARD:
        case IDC_ALG_SMOOTH:
        case IDC_ALG_DRUM:
          if (code == BN_CLICKED)
            ChooseAlgorithm(dialog, *d, id == IDC_ALG_STANDARD ? 1 : id == IDC_ALG_SMOOTH ? 2 : 3);
          return TRUE;
        case IDC_SMOOTHNESS:
          if (code == CBN_SELCHANGE) {
            const LRESULT i = SendDlgItemMessage(dialog, IDC_SMOOTHNESS, CB_GETCURSEL, 0, 0);
            if (i >= 0 && i <= 4) g_StretchSettings.Smoothness = static_cast<LONG>(i);
          }
          return TRUE;
        case IDC_FILTER:
          g_StretchSettings.FilterTaps = IsDlgButtonChecked(dialog, IDC_FILTER) == BST_CHECKED ? 24 : 0;
          return TRUE;
        case IDC_FILTER_REALTIME:
          g_StretchSettings.RealtimeFilterTaps = IsDlgButtonChecked(dialog, IDC_FILTER_REALTIME) == BST_CHECKED ? 24 : 0;
          return TRUE;
        case IDC_TIME_FACTOR:
          if (code == EN_KILLFOCUS && d->ready) Commit(dialog, *d);
          return TRUE;
        case IDC_PITCH:
          if (code == EN_KILLFOCUS && d->ready) PitchLeft(dialog, *d);
          return TRUE;
        case IDC_FADE:
          if (code == EN_KILLFOCUS && d->ready) FadeLeft(dialog, *d);
          return TRUE;
        case IDC_NEW_RATE:
          if (code == EN_KILLFOCUS && d->ready && d->oldRate > 0) {
            const double typed = ReadDouble(dialog, IDC_NEW_RATE, d->newRate);
            d->factor = ClampFactor(dialog, d->operation, g_StretchSettings.Algorithm, (typed + 0.5) / d->oldRate);
            SetText(dialog, IDC_TIME_FACTOR, "%g", d->factor);
          }
          return TRUE;
        case IDC_NEW_LENGTH:
          if (code == EN_KILLFOCUS && d->ready) Commit(dialog, *d);
          if (code == EN_CHANGE && d->ready && d->oldLength > 0) {
            const double typed = ReadDouble(dialog, IDC_NEW_LENGTH, d->newLength);
            d->factor = ClampFactor(dialog, d->operation, g_StretchSettings.Algorithm, typed / d->oldLength);
            SetText(dialog, IDC_TIME_FACTOR, "%g", d->factor);
            // The lengths follow without rewriting what is being typed.
            Commit(dialog, *d, false);
          }
          return TRUE;
        case IDC_OLD_BPM:
          if (code == EN_CHANGE && d->ready) {
            d->oldBpm = ReadDouble(dialog, IDC_OLD_BPM, d->oldBpm);
            d->newBpm = d->oldBpm / d->factor;
            d->ready = false;
            SetText(dialog, IDC_NEW_BPM, "%g", d->newBpm);
            d->ready = true;
          }
          return TRUE;
        case IDC_NEW_BPM:
          if (code == EN_KILLFOCUS && d->ready) {
            const double typed = ReadDouble(dialog, IDC_NEW_BPM, 0.0);
            if (typed != 0.0) {
              d->factor = d->oldBpm / typed;
              SetText(dialog, IDC_TIME_FACTOR, "%g", d->factor);
              Commit(dialog, *d);
            } else {
              d->newBpm = d->oldBpm;
              SetText(dialog, IDC_NEW_BPM, "%g", d->newBpm);
            }
          }
          return TRUE;
        case IDC_GET_LENGTH:
          if (code == BN_CLICKED) {
            const LONG range = d->project ? std::abs(d->project->pi_RangeInfo.ri_Right - d->project->pi_RangeInfo.ri_Left) : 0;
            if (range == 0) {
              MsgNoRangeMarked();
            } else {
              d->fade = LimitFade(range);
              SetLong(dialog, IDC_FADE, d->fade);
              g_StretchSettings.FadeLength = d->fade;
            }
          }
          return TRUE;
        case IDC_CALCULATE:
          if (code == BN_CLICKED) Commit(dialog, *d);
          return TRUE;
        case IDC_RESET:
          if (code == BN_CLICKED) Reset(dialog, *d);
          return TRUE;
        case IDOK:
          if (!ValuesInRange(dialog)) return TRUE;
          Commit(dialog, *d);
          d->factor = ClampFactor(dialog, d->operation, g_StretchSettings.Algorithm, d->factor);
          Store(*d);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          Store(*d);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

int RunResampleDialog(ProjektInfo* project) {
  RegisterTemplate();
  // The values of the first opening in a program run.
  static bool first = true;
  if (first) {
    first = false;
    g_StretchSettings = StretchSettings{};
    g_Settings.ResaDelta = 900;
    trelvo::dsp::StretchParams& e = g_StretchUnit.params;
    e.pitchRatio = e.segmentPitchFactor = e.changeMark = 1.0;
  }
  DialogState d;
  d.project = project;
  d.oldLength = GetEditRangeLength(project);
  if (d.oldLength == 0 && project) d.oldLength = project->pi_Length;
  d.oldRate = GetEditSampleRate(project);
  d.factor = g_StretchSettings.TimeFactor > 0.0f ? g_StretchSettings.TimeFactor : 1.0;
  d.operation = std::clamp<LONG>(g_StretchSettings.Operation, 0, 3);
  d.fade = g_Settings.ResaDelta;
  d.newBpm = d.oldBpm / d.factor;
  const LONG buffer = g_Settings.RealTimeBufferSize;
  g_Settings.RealTimeBufferSize = std::min<LONG>(buffer, 16000);
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_RESAMPLE), GetMainFrameWindow(),
                                   ResampleProc, reinterpret_cast<LPARAM>(&d));
  g_Settings.RealTimeBufferSize = buffer;
  if (r != IDOK) return 0;
  if (g_StretchSettings.Algorithm != 2) return 15;
  const LONG op = g_StretchSettings.Operation;
  return op <= 1 ? 17 : op == 2 ? 16 : 15;
}
