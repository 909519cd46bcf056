#include "trelvo/dsp/OfflineStretch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/MessageBox.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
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
  IDC_OP_RESAMPLE = 172,
  IDC_OP_PITCH = 173,
  IDC_OP_STRETCH = 174,
  IDC_ALG_STANDARD = 462,
  IDC_ALG_SMOOTH = 463,
  IDC_ALG_DRUM = 512,
  IDC_SMOOTHNESS = 464,
  IDC_FADE = 176,
  IDC_TIME_FACTOR = 163,
  IDC_PITCH = 164,
  IDC_FILTER = 466,
};

const char* const kSmoothness[] = {"Very Low", "Low", "Medium", "High", "Very High"};

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_RESAMPLE, "Resampling / Time Stretching / Pitch Shifting",
                                                      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                                      380, 200);
    r.items.push_back({"BUTTON", "Factor", -1, 6, 4, 368, 58, BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Resampling:       Change Length and Pitch (Transpose 1)", IDC_OP_RESAMPLE, 12, 14,
                       296, 12, radio | WS_GROUP});
    r.items.push_back(
        {"BUTTON", "Pitch Shifting:     Change Pitch (Transpose 2)", IDC_OP_PITCH, 12, 28, 296, 12, radio});
    r.items.push_back({"BUTTON", "Time Stretching: Change Length", IDC_OP_STRETCH, 12, 42, 296, 12, radio});
    r.items.push_back(
        {"BUTTON", "Internal Algorithmus for Pitch Shifting / Time Stretching", -1, 6, 66, 368, 58,
         BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Standard", IDC_ALG_STANDARD, 12, 78, 80, 12, radio | WS_GROUP});
    r.items.push_back({"BUTTON", "Smooth", IDC_ALG_SMOOTH, 12, 92, 80, 12, radio});
    r.items.push_back({"BUTTON", "Drum Loop Mode", IDC_ALG_DRUM, 12, 106, 80, 12, radio});
    r.items.push_back({"STATIC", "Strength Smoothness:", -1, 110, 80, 90, 10, label});
    r.items.push_back({"COMBOBOX", "", IDC_SMOOTHNESS, 204, 78, 100, 80,
                       CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_GROUP});
    r.items.push_back({"STATIC", "Fade Range Length:", -1, 110, 100, 90, 10, label});
    r.items.push_back({"EDIT", "", IDC_FADE, 204, 98, 50, 12, edit});
    r.items.push_back({"STATIC", "Time Factor:", -1, 12, 134, 60, 10, label});
    r.items.push_back({"EDIT", "", IDC_TIME_FACTOR, 76, 132, 60, 12, edit});
    r.items.push_back({"STATIC", "Pitch (Half Steps)", -1, 150, 134, 70, 10, label});
    r.items.push_back({"EDIT", "", IDC_PITCH, 224, 132, 50, 12, edit});
    r.items.push_back({"BUTTON", "Enabled for Processing and Preview", IDC_FILTER, 12, 152, 180, 12,
                       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&OK", IDOK, 230, 178, 44, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "C&ancel", IDCANCEL, 278, 178, 44, 14, push});
    r.items.push_back({"BUTTON", "&Help", 57670, 326, 178, 44, 14, push | WS_DISABLED});
    host::RegisterDialog(nullptr, r);
  });
}

struct DialogState {
  ProjektInfo* project = nullptr;
  LONG operation = 3;
};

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

// The time factor held to the limits of the operation and algorithm; the
// limit's text written back when it was outside.
double ClampFactor(HWND dialog, LONG operation, LONG algorithm, double f) {
  double lo = 0.5, hi = 2.0;
  const char *loText = "0.5", *hiText = "2.0";
  if (operation <= 1) {
    lo = 0.1, hi = 10.0, loText = "0.1", hiText = "10.0";
  } else if (algorithm == 2) {
    lo = 0.2, hi = 50.0, loText = "0.2", hiText = "50.0";
  }
  if (f < lo) {
    SetDlgItemText(dialog, IDC_TIME_FACTOR, loText);
    return lo;
  }
  if (f > hi) {
    SetDlgItemText(dialog, IDC_TIME_FACTOR, hiText);
    return hi;
  }
  return f;
}

void ShowState(HWND dialog, const DialogState& d) {
  const StretchSettings& s = g_StretchSettings;
  CheckRadioButton(dialog, IDC_OP_RESAMPLE, IDC_OP_STRETCH, IDC_OP_RESAMPLE + static_cast<int>(d.operation) - 1);
  CheckDlgButton(dialog, IDC_ALG_STANDARD, s.Algorithm == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ALG_SMOOTH, s.Algorithm == 2 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ALG_DRUM, s.Algorithm == 3 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FILTER, s.FilterTaps ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessage(dialog, IDC_SMOOTHNESS, CB_SETCURSEL, static_cast<WPARAM>(s.Smoothness), 0);
  EnableWindow(GetDlgItem(dialog, IDC_SMOOTHNESS), s.Algorithm == 2);
}

// Reads the edits into the settings: the factor held to its limits; for
// pitch shifting the factor follows from the half steps.
bool Commit(HWND dialog, DialogState& d) {
  StretchSettings& s = g_StretchSettings;
  const LONG fade = static_cast<LONG>(ReadDouble(dialog, IDC_FADE, s.FadeLength));
  s.FadeLength = fade <= 200 ? 200 : std::min<LONG>(fade, 3000);
  const double r = std::pow(2.0, 1.0 / 12.0);
  double factor = ReadDouble(dialog, IDC_TIME_FACTOR, g_Settings.ResaFaktor);
  double halfSteps = ReadDouble(dialog, IDC_PITCH, s.PitchSemitones);
  const bool wide = d.operation <= 1 || s.Algorithm == 2;
  halfSteps = std::clamp(halfSteps, wide ? -36.0 : -12.0, wide ? 28.0 : 12.0);
  double pitchRatio = 1.0;
  if (d.operation == 2 && s.Algorithm == 2) {
    // Smooth pitch shifting: the factor of the stretch that is resampled back.
    factor = 1.0 / std::pow(r, halfSteps);
  } else {
    factor = ClampFactor(dialog, d.operation, s.Algorithm, factor);
    if (d.operation == 1)
      halfSteps = -12.0 * std::log2(factor);
    else
      pitchRatio = 1.0 / std::pow(r, halfSteps);
  }
  if (factor <= 0.0) return false;
  s.PitchSemitones = static_cast<float>(halfSteps);
  s.TimeFactor = s.TimeFactor2 = static_cast<float>(factor);
  s.Operation = d.operation;
  g_Settings.ResaFaktor = factor;
  g_Settings.ResaAlgorithmus = d.operation;
  g_Settings.ResaDelta = s.FadeLength;
  g_StretchUnit.params.pitchRatio = pitchRatio;
  g_StretchUnit.params.resampleOnly = d.operation;
  trelvo::dsp::SetStretchParams(&g_StretchUnit, s, static_cast<float>(factor));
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
      SetText(dialog, IDC_TIME_FACTOR, "%g", g_Settings.ResaFaktor);
      SetText(dialog, IDC_PITCH, "%#.2f", g_StretchSettings.PitchSemitones);
      SetText(dialog, IDC_FADE, "%.0f", g_StretchSettings.FadeLength);
      ShowState(dialog, *d);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      switch (id) {
        case IDC_OP_RESAMPLE:
        case IDC_OP_PITCH:
        case IDC_OP_STRETCH:
          d->operation = id - IDC_OP_RESAMPLE + 1;
          if (d->operation == 1) g_StretchSettings.Algorithm = 1;
          ShowState(dialog, *d);
          return TRUE;
        case IDC_ALG_STANDARD:
        case IDC_ALG_SMOOTH:
        case IDC_ALG_DRUM:
          g_StretchSettings.Algorithm = id == IDC_ALG_STANDARD ? 1 : id == IDC_ALG_SMOOTH ? 2 : 3;
          if (d->operation == 1 && g_StretchSettings.Algorithm != 1) d->operation = 3;
          ShowState(dialog, *d);
          return TRUE;
        case IDC_SMOOTHNESS:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            const LRESULT i = SendDlgItemMessage(dialog, IDC_SMOOTHNESS, CB_GETCURSEL, 0, 0);
            if (i >= 0 && i <= 4) g_StretchSettings.Smoothness = static_cast<LONG>(i);
          }
          return TRUE;
        case IDC_FILTER:
          g_StretchSettings.FilterTaps = IsDlgButtonChecked(dialog, IDC_FILTER) == BST_CHECKED ? 24 : 0;
          return TRUE;
        case IDOK:
          if (Commit(dialog, *d)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

int RunResampleDialog(ProjektInfo* project) {
  RegisterTemplate();
  DialogState d;
  d.project = project;
  d.operation = g_StretchSettings.Operation >= 1 && g_StretchSettings.Operation <= 3 ? g_StretchSettings.Operation : 3;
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
