#include "trelvo/arrange/Bounce.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectRender.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PackedSamples.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"

namespace {

LONG TrackCount(const ProjektInfo* vip) { return vip ? vip->pi_Mode : 0; }

std::vector<SampleInfo*> TracksOf(ProjektInfo* vip) {
  std::vector<SampleInfo*> tracks;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t)) tracks.push_back(t);
  return tracks;
}

// The bounce marks a render sets are cleared on every track when it ends,
// whatever it ended with.
struct BounceMarksCleared {
  ProjektInfo* vip;
  ~BounceMarksCleared() { ClearBounceMarks(vip); }
};

// Whether track `sender` sends to track number `target`.
bool SendsTo(SampleInfo* sender, LONG target) {
  void* table = sender->si_Effects.te_Sends;
  const LONG count = SendTableCount(table);
  if (count <= 0) return false;
  const auto* entries = reinterpret_cast<const SendEntry*>(static_cast<const BYTE*>(table) + sizeof(LONG));
  for (LONG i = 0; i < count; ++i)
    if (entries[i].se_Target == target) return true;
  return false;
}

bool RoutedInto(SampleInfo* t, LONG bus) {
  return (t->si_TrackKind & ROUTE_TO_SUBMIX) && GetTrackRouting(t)->tr_Target == bus;
}

// A submix track and every track routed into it, through nested submix
// tracks, are heard (`depth` stops a routing loop).
void HearSubmix(const std::vector<SampleInfo*>& tracks, LONG bus, int depth) {
  tracks[bus]->si_Flags2 &= ~static_cast<DWORD>(BOUNCE_LEFT_OUT);
  if (depth >= static_cast<int>(tracks.size())) return;
  for (LONG j = 0; j < static_cast<LONG>(tracks.size()); ++j) {
    if (j == bus || !RoutedInto(tracks[j], bus)) continue;
    tracks[j]->si_Flags2 &= ~static_cast<DWORD>(BOUNCE_LEFT_OUT);
    if (tracks[j]->si_TrackKind & ROUTE_IS_SUBMIX) HearSubmix(tracks, j, depth + 1);
  }
}

// A name for the rendered project that neither an open project nor a file
// of the folder has: "<base>_Bounce<n>".
std::string FreeBounceName(const char* folder, const char* base) {
  char stem[64];
  host::CopyBounded(stem, sizeof stem, base && *base ? base : "Bounce");
  *const_cast<char*>(FindExtension(stem)) = '\0';
  for (char& c : stem)
    if (c == '\\' || c == '/' || c == ':') c = '_';
  for (int n = 1; n < 10000; ++n) {
    char name[96];
    std::snprintf(name, sizeof name, "%s_Bounce%d", stem, n);
    if (FindProject(name, FIND_WAVE, 0, folder && *folder ? folder : nullptr)) continue;
    if (folder && *folder) {
      bool taken = false;
      for (const char* ext : {".WAV", ".wav", ".HDP", ".hdp", ".H0", ".h0"}) {
        char path[MAX_PATH];
        MakePath(folder, (std::string(name) + ext).c_str(), path);
        if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) taken = true;
      }
      if (taken) continue;
    }
    return name;
  }
  return "Bounce";
}

// A new empty wave project for the render: stereo or one channel, 8 or 16
// bits or float.
ProjektInfo* NewBounceProject(ProjektInfo* vip, const BounceFormat& format, const char* name) {
  char folder[MAX_PATH] = "";
  GetRecordFolder(vip, folder);
  auto exists = [](const char* f) { return f[0] && GetFileAttributes(f) != INVALID_FILE_ATTRIBUTES; };
  if (!exists(folder)) host::CopyBounded(folder, sizeof folder, vip->pi_Folder);
  const bool file = exists(folder);
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = vip->pi_Rate > 0 ? vip->pi_Rate : 44100;
  params.pp_Sample.sp_Length = 0;
  params.pp_Sample.sp_Bits = format.bits;
  params.pp_Sample.sp_CreationFlags =
      (file ? SI_FILE | SI_WAV_FILE : SI_RAM) | (format.channels == BOUNCE_STEREO ? DWORD{SI_STEREO} : DWORD{0});
  params.pp_Tempo = vip->pi_Tempo > 0.0 ? vip->pi_Tempo : 120.0;
  params.pp_Resolution = vip->pi_Resolution > 0 ? vip->pi_Resolution : 384;
  const std::string n = FreeBounceName(file ? folder : nullptr, name && *name ? name : vip->pi_Name);
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, n.c_str());
  if (file) host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, folder);
  ProjektInfo* w = CreateProjekt(&params);
  if (w) w->pi_Rate = params.pp_Rate;
  return w;
}

// Float mix samples (full scale 1.0) to integers of `bits`, rounded and
// clipped: a source played at unity gain comes back sample for sample.
template <typename T>
void ToInteger(const float* in, T* out, LONG count, double scale, int bits) {
  const double full = static_cast<double>(1L << (bits - 1));
  for (LONG i = 0; i < count; ++i) {
    const double v = std::nearbyint(static_cast<double>(in[i]) * scale * full);
    out[i] = static_cast<T>(std::clamp(v, -full, full - 1.0));
  }
}

// The stereo mix frames as the channels of the result: both, one side or
// their mean.
void PickChannels(const float* mix, float* out, LONG frames, int channels) {
  for (LONG i = 0; i < frames; ++i) {
    const float l = mix[2 * i], r = mix[2 * i + 1];
    switch (channels) {
      case BOUNCE_LEFT: out[i] = l; break;
      case BOUNCE_RIGHT: out[i] = r; break;
      case BOUNCE_MONO_MIX: out[i] = 0.5f * (l + r); break;
      default: out[2 * i] = l; out[2 * i + 1] = r; break;
    }
  }
}

void DropProject(ProjektInfo* w) {
  if (w) CloseAndDeleteProject(w);
}

// Whether a track plays whole in a render (not only by its sends): not
// left out, muted, outside the solo tracks or inactive.
bool HeardWhole(SampleInfo* t, bool solo) {
  if (solo && !(t->si_TrackFlags & TF_SOLO)) return false;
  if ((t->si_TrackFlags & TF_MUTED) && !(t->si_TrackFlags & TF_SOLO)) return false;
  if (t->si_Flags2 & (BOUNCE_LEFT_OUT | BOUNCE_BY_SEND)) return false;
  // An inactive track plays on no output: it is not heard either.
  return (t->si_TrackKind & ROUTE_TO_SUBMIX) || GetTrackRouting(t)->tr_Target > kTrackInactive;
}

bool HasSolo(ProjektInfo* vip) {
  for (SampleInfo* t : TracksOf(vip))
    if (t->si_TrackFlags & TF_SOLO) return true;
  return false;
}

// Makes the rendered project the insertion source over its span [left,
// right) and inserts it as one object at `position` on the track.
PlayListEntry* InsertRender(ProjektInfo* vip, ProjektInfo* w, LONG left, LONG right, LONG position, LONG track,
                            LONG crossfade, DWORD objectFlags) {
  const LONG savedCrossfade = vip->pi_AutoCrossfade;
  vip->pi_AutoCrossfade = crossfade;
  if (g_GlobalInfo) g_GlobalInfo->gi_CurrentWaveProject = w;
  w->pi_SelectedRange = nullptr;
  w->pi_RangeInfo.ri_Left = left;
  w->pi_RangeInfo.ri_Right = right;
  w->pi_RangeInfo.ri_Top = w->pi_RangeInfo.ri_Bottom = 0;
  PlayListEntry* o = InsertWaveObjects(vip, position, track, kDefaultObjectColour1, kDefaultObjectColour2, objectFlags,
                                       nullptr, 0, nullptr, crossfade ? 0 : 1);
  vip->pi_AutoCrossfade = savedCrossfade;
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 0;
  return o;
}

// The peak of a finished bounce, when the user asked for it.
void ReportBouncePeak(double peak16) {
  if (g_Settings.Flags & BOUNCE_FLAGS_MAX_AMPLITUDE) ShowPeakMessage(peak16);
}

void RangeOf(const ProjektInfo* vip, LONG* left, LONG* right) {
  *left = std::min(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
  *right = std::max(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
}

}  // namespace

void MarkTracksForBounce(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return;
  const std::vector<SampleInfo*> tracks = TracksOf(vip);
  const LONG n = static_cast<LONG>(tracks.size());
  if (n < 1) return;
  const RangeInfo& r = vip->pi_RangeInfo;
  LONG first = GetCurrentTrack(vip), last = first;
  if (r.ri_Left != r.ri_Right && r.ri_StartChannel >= 0) {
    first = r.ri_StartChannel;
    last = r.ri_EndChannel >= 0 ? r.ri_EndChannel : first;
    if (last < first) std::swap(first, last);
  }
  first = std::clamp<LONG>(first, 0, n - 1);
  last = std::clamp<LONG>(last, 0, n - 1);
  auto selected = [&](LONG i) { return i >= first && i <= last; };
  for (SampleInfo* t : tracks) t->si_Flags2 |= BOUNCE_LEFT_OUT;
  for (LONG i = first; i <= last; ++i) {
    SampleInfo* t = tracks[i];
    if ((t->si_TrackKind & ROUTE_TO_SUBMIX) && !selected(GetTrackRouting(t)->tr_Target))
      t->si_Flags2 |= BOUNCE_TO_OUTPUT;
    if (t->si_TrackKind & ROUTE_IS_SUBMIX)
      HearSubmix(tracks, i, 0);
    else
      t->si_Flags2 &= ~static_cast<DWORD>(BOUNCE_LEFT_OUT | BOUNCE_BY_SEND);
  }
  // The senders of a marked AUX track after that: a track heard whole
  // already (marked, or in a marked submix) keeps its own output.
  for (LONG i = first; i <= last; ++i) {
    if (!(tracks[i]->si_TrackKind & ROUTE_IS_AUX)) continue;
    for (LONG j = 0; j < n; ++j) {
      SampleInfo* s = tracks[j];
      if (j == i || !(s->si_Flags2 & BOUNCE_LEFT_OUT) || !SendsTo(s, i)) continue;
      s->si_Flags2 = (s->si_Flags2 & ~static_cast<DWORD>(BOUNCE_LEFT_OUT)) | BOUNCE_BY_SEND;
    }
  }
}

void ClearBounceMarks(ProjektInfo* vip) {
  if (!vip) return;
  for (SampleInfo* t : TracksOf(vip)) t->si_Flags2 &= ~kBounceMarks;
}

ProjektInfo* RenderVipSpan(ProjektInfo* vip, LONG from, LONG to, int floatSamples, const char* name,
                           double* peak16) {
  BounceFormat format;
  format.bits = floatSamples ? 32 : 16;
  return RenderVipSpanAs(vip, from, to, format, name, peak16);
}

namespace {

// One offline pass of the mix over [from, to): each block of stereo float
// frames goes to `sink`; false when the engine failed, the sink refused or
// the user aborted.
template <typename Sink>
bool RenderPass(ProjektInfo* vip, LONG from, LONG to, bool masterStages, Sink&& sink) {
  MixdownRequest request;
  request.project = vip;
  request.from = from;
  request.to = to;
  request.floatMix = true;
  request.masterStages = masterStages;
  request.progressText = kRenderTextBouncing;
  return RenderProject(request, [&](const RenderBlock& b) { return sink(b.mix, b.frames); }) == RENDER_DONE;
}

}  // namespace

ProjektInfo* RenderVipSpanAs(ProjektInfo* vip, LONG from, LONG to, const BounceFormat& format, const char* name,
                             double* peak16) {
  if (peak16) *peak16 = 0.0;
  if (!vip || vip->pi_Type != PROJECT_VIP || IsPlaying()) return nullptr;
  if (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32) return nullptr;
  from = std::max<LONG>(from, 0);
  to = std::min(to, vip->pi_Length);
  if (to <= from) return nullptr;
  // The peak first, when a mix above full scale is to be brought down to it.
  double scale = 1.0;
  if (format.limitPeak) {
    double peak = 0.0;
    std::vector<float> picked;
    const LONG k = format.channels == BOUNCE_STEREO ? 2 : 1;
    if (!RenderPass(vip, from, to, format.masterStages, [&](const float* mix, LONG frames) {
          picked.resize(static_cast<size_t>(frames) * k);
          PickChannels(mix, picked.data(), frames, format.channels);
          for (float v : picked) peak = std::max(peak, std::fabs(static_cast<double>(v)));
          return true;
        }))
      return nullptr;
    // 24 bits: the converter's largest value.
    const double full = format.bits == 32   ? 1.0
                        : format.bits == 24 ? 8388352.0 / 8388607.0
                                            : static_cast<double>((1L << (format.bits - 1)) - 1) /
                                                  static_cast<double>(1L << (format.bits - 1));
    if (peak > full) scale = full / peak;
  }
  ProjektInfo* w = NewBounceProject(vip, format, name);
  if (!w) return nullptr;
  const LONG k = format.channels == BOUNCE_STEREO ? 2 : 1;
  std::vector<float> picked;
  std::vector<BYTE> out;
  double written = 0.0;  // the peak of what was written, in 16-bit units
  bool ok = RenderPass(vip, from, to, format.masterStages, [&](const float* mix, LONG frames) {
    const LONG n = frames * k;
    picked.resize(static_cast<size_t>(n));
    PickChannels(mix, picked.data(), frames, format.channels);
    out.resize(static_cast<size_t>(n) * 4);
    if (format.bits == 32) {
      float* f = reinterpret_cast<float*>(out.data());
      for (LONG i = 0; i < n; ++i) f[i] = static_cast<float>(picked[i] * scale);
      written = PeakOfFloat(f, n, written);
    } else if (format.bits == 24) {
      // The engine's 24-bit conversion (its rounding and dither), kept as
      // the floats the 24-bit channel holds.
      float* f = reinterpret_cast<float*>(out.data());
      if (scale != 1.0)
        for (LONG i = 0; i < n; ++i) picked[i] = static_cast<float>(picked[i] * scale);
      std::vector<BYTE> packed(static_cast<size_t>(n) * 3);
      FloatToPcm24Dither(packed.data(), picked.data(), 0, 0, n);
      Unpack24ToFloats(packed.data(), f, n);
      written = PeakOfFloat(f, n, written);
    } else if (format.bits == 16) {
      ToInteger(picked.data(), reinterpret_cast<SHORT*>(out.data()), n, scale, 16);
      written = std::max(written, static_cast<double>(PeakOf16(reinterpret_cast<SHORT*>(out.data()), n, 0)));
    } else {
      const signed char* c = reinterpret_cast<signed char*>(out.data());
      ToInteger(picked.data(), reinterpret_cast<signed char*>(out.data()), n, scale, 8);
      for (LONG i = 0; i < n; ++i) written = std::max(written, 256.0 * std::abs(static_cast<int>(c[i])));
    }
    return AppendFrames(w, out.data(), frames);
  });
  if (ok && (w->pi_Flags & SI_FILE)) ok = SaveProject(w, 0, 0, 0, 0) != 0;
  if (!ok) {
    DropProject(w);
    return nullptr;
  }
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 0;
  BuildProjectSubSamples(w, 0, w->pi_Length);
  if (peak16) *peak16 = written;
  return w;
}

ProjektInfo* BounceRange(ProjektInfo* vip, int floatSamples) {
  if (!vip || vip->pi_Type != PROJECT_VIP || TrackCount(vip) < 1) return nullptr;
  // 1. Live input monitoring would play into the render.
  if (g_Settings.Flags & FLAGS_LIVE_INPUT) SetLiveInputMode(vip, false);
  // 2. A cursor bounces the whole project.
  LONG left, right;
  RangeOf(vip, &left, &right);
  if (left == right) {
    left = 0;
    right = vip->pi_Length;
  }
  const LONG track = std::clamp<LONG>(GetCurrentTrack(vip), 0, TrackCount(vip) - 1);
  SampleInfo* target = GetVipTrack(vip, track);
  if (!target) return nullptr;
  // 3.-4. The render, with the current track receiving it.
  BounceMarksCleared cleared{vip};
  target->si_Flags2 |= BOUNCE_RECEIVES;
  double peak = 0.0;
  ProjektInfo* w = RenderVipSpan(vip, left, right, floatSamples, nullptr, &peak);
  target->si_Flags2 &= ~static_cast<DWORD>(BOUNCE_RECEIVES);
  if (!w) return nullptr;
  // 5. What was heard leaves the tracks that played it.
  const bool solo = HasSolo(vip);
  for (SampleInfo* t : TracksOf(vip))
    if (HeardWhole(t, solo)) DeleteTimeFromTrack(vip, t, left, right, 0);
  // 6. The render goes back as one object, without automatic crossfades.
  InsertRender(vip, w, 0, w->pi_Length, left, track, 0, 0);
  // 7.
  SaveUndoSnapshot(vip, kBouncingUndoText, 0, 0);
  ++vip->pi_Changes;
  RedrawProject(vip);
  ReportBouncePeak(peak);
  return w;
}

namespace {

// RenderTrackRangeToObject, the tracks it hears marked for the track alone
// (`byMarks` false: every other track left out) or by MarkTracksForBounce
// with the track as the selection. What every track heard whole played
// over the range leaves it.
PlayListEntry* RenderTrackRange(ProjektInfo* vip, LONG trackIndex, const char* name, int floatSamples, DWORD options,
                                bool byMarks) {
  if (!vip || vip->pi_Type != PROJECT_VIP || trackIndex < 0 || trackIndex >= TrackCount(vip)) return nullptr;
  SampleInfo* target = GetVipTrack(vip, trackIndex);
  if (!target) return nullptr;
  LONG left, right;
  RangeOf(vip, &left, &right);
  if (right <= left) return nullptr;
  // 2. The crossfade margin around the range.
  LONG from = left, to = right;
  if (options & BOUNCE_CROSSFADE_MARGIN) {
    const LONG margin =
        static_cast<LONG>(static_cast<double>(vip->pi_Rate) * static_cast<double>(g_AutoFadePresets[0].afp_FadeInMs) * 0.001);
    from = std::max<LONG>(0, left - margin);
    to = std::min(vip->pi_Length, right + margin);
  }
  const LONG pre = left - from, post = to - right;
  // 1., 3. Only the target plays, on its output, with its own stages left
  // for playback.
  ProjektInfo* w = nullptr;
  double peak = 0.0;
  std::vector<SampleInfo*> heard;
  {
    BounceMarksCleared cleared{vip};
    if (byMarks) {
      RangeInfo& r = vip->pi_RangeInfo;
      const LONG first = r.ri_StartChannel, last = r.ri_EndChannel;
      r.ri_StartChannel = r.ri_EndChannel = trackIndex;
      MarkTracksForBounce(vip);
      r.ri_StartChannel = first;
      r.ri_EndChannel = last;
      // Tracks heard only by their sends go on sending into the AUX track
      // after the render replaced its range: their sends stay out of it.
      for (SampleInfo* t : TracksOf(vip))
        if (t->si_Flags2 & BOUNCE_BY_SEND)
          t->si_Flags2 = (t->si_Flags2 & ~static_cast<DWORD>(BOUNCE_BY_SEND)) | BOUNCE_LEFT_OUT;
    } else {
      for (SampleInfo* t : TracksOf(vip))
        if (t != target) t->si_Flags2 |= BOUNCE_LEFT_OUT;
    }
    target->si_Flags2 |= BOUNCE_RECEIVES | BOUNCE_TO_OUTPUT;
    const bool solo = HasSolo(vip);
    for (SampleInfo* t : TracksOf(vip))
      if (t == target || HeardWhole(t, solo)) heard.push_back(t);
    w = RenderVipSpan(vip, from, to, floatSamples, name, &peak);
  }
  if (!w) return nullptr;
  // 4. The target's range (and with the marks, that of the tracks its
  // submix brought in, whose sound is in the render now).
  for (SampleInfo* t : heard) DeleteTimeFromTrack(vip, t, left, right, 0);
  // 5. The render overlaps what stays by half the margin on each side.
  const LONG n = w->pi_Length;
  LONG sourceLeft = n - (pre / 2 + post + (right - left));
  if (sourceLeft < 1) sourceLeft = 0;
  const LONG sourceRight = n - post / 2;
  const DWORD flags = (options & BOUNCE_KEEP_SELECTION) ? 0 : DWORD{OF_SELECTED};
  PlayListEntry* o = InsertRender(vip, w, sourceLeft, sourceRight, left - pre / 2, trackIndex,
                                  (options & BOUNCE_CROSSFADE_MARGIN) ? 1 : 0, flags);
  ReportBouncePeak(peak);
  return o;
}

}  // namespace

PlayListEntry* RenderTrackRangeToObject(ProjektInfo* vip, LONG trackIndex, const char* name, int floatSamples,
                                        DWORD options) {
  return RenderTrackRange(vip, trackIndex, name, floatSamples, options, false);
}

bool IsTrackSpanFree(ProjektInfo* vip, LONG trackIndex, LONG position, LONG length, SampleInfo** trackOut) {
  if (trackOut) *trackOut = nullptr;
  if (!vip || TrackCount(vip) < 1) return false;
  SampleInfo* t = GetVipTrack(vip, std::clamp<LONG>(trackIndex, 0, TrackCount(vip) - 1));
  if (trackOut) *trackOut = t;
  if (!t) return false;
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
    if (o->ple_StartZeit < position + length && o->ple_EndZeit > position) return false;
  return true;
}

LONG FindFreeTrack(ProjektInfo* vip, LONG position, LONG length) {
  if (!vip || TrackCount(vip) < 1) return 0;
  const LONG first = GetRangeFirstTrack(vip);
  if (IsTrackSpanFree(vip, first, position, length, nullptr)) return first;
  for (LONG i = TrackCount(vip) - 1; i >= 0; --i)
    if (!IsTrackSpanFree(vip, i, position, length, nullptr)) return i + 1 >= TrackCount(vip) ? -1 : i + 1;
  return 0;
}

int BounceTracks(ProjektInfo* vip, const LONG* tracks, LONG count, int floatSamples, DWORD options) {
  if (!vip || !tracks || count < 1) return 0;
  // A cursor bounces the whole project.
  const RangeInfo saved = vip->pi_RangeInfo;
  if (vip->pi_RangeInfo.ri_Left == vip->pi_RangeInfo.ri_Right) {
    vip->pi_RangeInfo.ri_Left = 0;
    vip->pi_RangeInfo.ri_Right = vip->pi_Length;
  }
  int done = 0;
  for (LONG i = 0; i < count; ++i) {
    SampleInfo* t = GetVipTrack(vip, tracks[i]);
    if (!t) continue;
    char name[64];
    host::CopyBounded(name, sizeof name, t->si_Name[0] ? t->si_Name : vip->pi_Name);
    if (RenderTrackRange(vip, tracks[i], name, floatSamples, options, true)) ++done;
  }
  vip->pi_RangeInfo = saved;
  if (done) {
    SaveUndoSnapshot(vip, kBouncingUndoText, 0, 0);
    ++vip->pi_Changes;
  }
  RedrawProject(vip);
  return done;
}

// --- the track bouncing dialog ---------------------------------------------------

namespace {

enum : int {
  IDD_TRACK_BOUNCING = 2171,
  IDC_BOUNCE_TRACKS = 1000,
  IDC_BOUNCE_16BIT = 1001,
  IDC_BOUNCE_FLOAT = 1002,
  IDC_BOUNCE_CROSSFADE = 1003,
  IDC_BOUNCE_PROMPT = 1004,
};

void RegisterBouncingTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD visible = WS_VISIBLE, tab = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d =
        host::MakeDialogResource(IDD_TRACK_BOUNCING, "Track Bouncing", host::kModalDialogStyle, 220, 176);
    d.items.push_back({"STATIC", "Tracks to bounce over the range:", IDC_BOUNCE_PROMPT, 8, 8, 204, 10, SS_LEFT | visible});
    d.items.push_back({"LISTBOX", "", IDC_BOUNCE_TRACKS, 8, 20, 204, 80,
                       LBS_MULTIPLESEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | tab});
    d.items.push_back({"BUTTON", "16 Bit (&Integer)", IDC_BOUNCE_16BIT, 8, 106, 100, 12,
                       BS_AUTORADIOBUTTON | WS_GROUP | tab});
    d.items.push_back({"BUTTON", "24 Bit (&Float)", IDC_BOUNCE_FLOAT, 112, 106, 100, 12, BS_AUTORADIOBUTTON | tab});
    d.items.push_back({"BUTTON", "&Crossfade with the material around the range", IDC_BOUNCE_CROSSFADE, 8, 124, 204,
                       12, BS_AUTOCHECKBOX | WS_GROUP | tab});
    d.items.push_back({"BUTTON", "&OK", IDOK, 50, 152, 56, 14, BS_DEFPUSHBUTTON | tab});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 114, 152, 56, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

struct BouncingChoice {
  ProjektInfo* vip;
  std::vector<LONG> tracks;
  int floatSamples = 0;
  DWORD options = 0;
};

// The choice the dialog starts with (and the last one, within a run).
BouncingChoice gLastChoice{nullptr, {}, 0, 0};

INT_PTR CALLBACK BouncingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      auto* c = reinterpret_cast<BouncingChoice*>(lParam);
      HWND list = GetDlgItem(dialog, IDC_BOUNCE_TRACKS);
      const LONG current = GetCurrentTrack(c->vip);
      LONG i = 0;
      for (SampleInfo* t : TracksOf(c->vip)) {
        char text[64];
        std::snprintf(text, sizeof text, "%ld: %s", static_cast<long>(i + 1), t->si_Name);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (i == current) SendMessage(list, LB_SETSEL, TRUE, i);
        ++i;
      }
      CheckDlgButton(dialog, c->floatSamples ? IDC_BOUNCE_FLOAT : IDC_BOUNCE_16BIT, BST_CHECKED);
      CheckDlgButton(dialog, IDC_BOUNCE_CROSSFADE, (c->options & BOUNCE_CROSSFADE_MARGIN) ? BST_CHECKED : BST_UNCHECKED);
      SetFocus(list);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* c = reinterpret_cast<BouncingChoice*>(GetWindowLongPtr(dialog, DWLP_USER));
        HWND list = GetDlgItem(dialog, IDC_BOUNCE_TRACKS);
        c->tracks.clear();
        const LONG n = static_cast<LONG>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (LONG i = 0; i < n; ++i)
          if (SendMessage(list, LB_GETSEL, i, 0) > 0) c->tracks.push_back(i);
        c->floatSamples = IsDlgButtonChecked(dialog, IDC_BOUNCE_FLOAT) == BST_CHECKED ? 1 : 0;
        c->options = IsDlgButtonChecked(dialog, IDC_BOUNCE_CROSSFADE) == BST_CHECKED ? DWORD{BOUNCE_CROSSFADE_MARGIN} : 0;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int TrackBouncingDialog(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP || TrackCount(vip) < 1) return 0;
  RegisterBouncingTemplate();
  BouncingChoice c{vip, {}, gLastChoice.floatSamples, gLastChoice.options};
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_TRACK_BOUNCING), GetMainFrameWindow(), BouncingProc,
                     reinterpret_cast<LPARAM>(&c)) != IDOK)
    return 0;
  gLastChoice.floatSamples = c.floatSamples;
  gLastChoice.options = c.options;
  if (c.tracks.empty()) return 0;
  return BounceTracks(vip, c.tracks.data(), static_cast<LONG>(c.tracks.size()), c.floatSamples, c.options);
}
