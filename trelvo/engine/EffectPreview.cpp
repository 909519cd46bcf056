#include "trelvo/engine/EffectPreview.h"

#include <algorithm>
#include <cmath>

#include "host/kernel/Threads.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/classicnr/ClassicNoiseReduction.h"
#include "trelvo/dsp/declip/Declip.h"
#include "trelvo/dsp/dehiss/DehissKernel.h"
#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/dsp/RoomSimulator.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/TrackMeters.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"

namespace {

constexpr UINT kTextClipIntoClip = 21244;
constexpr UINT kTextCreatingPreview = 264;
constexpr DWORD kProcessOnlyBits = PO_PROCESS_LEFT_ONLY | PO_PROCESS_RIGHT_ONLY;

bool IsSpectralPreview(LONG id) {
  return id == PREVIEW_FFT_FILTER || id == PREVIEW_NOISE_REDUCTION || id == PREVIEW_DEHISSER;
}

// A stopped preview leaves the spectral engine's stream to be set up afresh.
void ResetSpectralPreview(LONG id) {
  if (IsSpectralPreview(id)) g_Engine.enginePreview = 0;
}

LONG RecordCount(ProjektInfo* p) {
  LONG n = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) ++n;
  return n;
}

// "Preview" can take the project's samples as they are: same layout, sample
// type and rate.
bool SameFormat(ProjektInfo* preview, ProjektInfo* project) {
  SampleInfo* a = FirstEntry<SampleInfo>(&preview->pi_Channels);
  SampleInfo* b = FirstEntry<SampleInfo>(&project->pi_Channels);
  return a && b && RecordCount(preview) == RecordCount(project) && a->si_Channels == b->si_Channels &&
         a->si_Bits == b->si_Bits && preview->pi_Rate == project->pi_Rate;
}

// The restoration effects' apply steps: the classic noise reduction (5,
// `settings` its noise project), the declipper (10) and the dehisser (35).
int ApplyRestorationPreviewStep(ProjektInfo* preview, void* settings, LONG effect, LONG start, LONG end) {
  switch (effect) {
    case 5: {
      auto* noise = static_cast<ProjektInfo*>(settings);
      return noise && ApplyClassicNoiseReduction(preview, noise, start, end) ? 1 : 0;
    }
    case 10: return ApplyDeclip(preview, start, end - start) >= 0 ? 1 : 0;
    case 35:
      g_Engine.enginePreview = 0;
      RegisterDehisser();
      return ApplyFftFilter(preview, preview, start, end, 2) ? 1 : 0;
    default: return 0;
  }
}

// The apply step of the offline effects whose dialogs render a preview,
// on frames start ... end-1 of "Preview"; nonzero when it processed them.
// `peak` is the peak of the span the effect itself would measure, so that
// a normalized excerpt gets the gain the whole range gets.
int ApplyPreviewStep(ProjektInfo* preview, void* settings, LONG effect, LONG start, LONG end, double peak) {
  switch (effect) {
    case 1: return NormalizeRange(preview, g_Settings.NormFaktor, peak);
    case 5:
    case 10:
    case 35: return ApplyRestorationPreviewStep(preview, settings, effect, start, end);
    case 30: {
      // `settings` is the impulse response the dialog chose.
      auto* response = static_cast<ProjektInfo*>(settings);
      if (!response) return 0;
      ApplyRoomSimulator(preview, response, start, end, 0);
      return 1;
    }
    case 32: return ApplyFftFilter(preview, preview, start, end, 1) ? 1 : 0;
    case 34: return ApplyNoiseReduction(preview, static_cast<ProjektInfo*>(settings), start, end) >= 0 ? 1 : 0;
    default: return 0;
  }
}

// The length factor of the excerpt an effect makes of a preview: the time
// stretch and resampling change the length, the pitch shift needs room
// behind the excerpt for its intermediate stretch.
double PreviewLengthFactor(LONG effect) {
  if (effect == 15 || effect == 17) return g_Settings.ResaFaktor;
  if (effect == 16 && g_Settings.ResaFaktor > 0.0) return 1.0 / g_Settings.ResaFaktor + 1.0;
  return 1.0;
}

// The apply step of the effects that read the project's excerpt
// start ... end-1 and write their result into "Preview" from 0.
int ApplyPreviewFromProject(ProjektInfo* preview, ProjektInfo* project, LONG effect, LONG start, LONG end) {
  switch (effect) {
    case 15:
    case 17: return ApplyTimeStretch(preview, project, start, end, 0);
    case 16: {
      if (!ApplyPitchShift(preview, project, start, end, 0)) return 0;
      // The intermediate stretch behind the result goes.
      SetProjectLength(preview, end - start);
      ResetProjectView(preview);
      return 1;
    }
    default: return 0;
  }
}

// "Preview" processes the sides the project's switches leave.
void TakeProcessOnlyBits(ProjektInfo* preview, const ProjektInfo* project) {
  preview->pi_Options = (preview->pi_Options & ~kProcessOnlyBits) | (project->pi_Options & kProcessOnlyBits);
}

// The peak normalizing measures over frames a ... b-1 of the project (only
// normalizing asks for it).
double PeakFor(LONG effect, ProjektInfo* project, LONG a, LONG b) {
  return effect == 1 && b > a ? MeasureRangePeak(project, a, b) : -1.0;
}

// Plays "Preview" once from the start of its range; a speed below `least`
// becomes 1.0.
int PlayPreview(ProjektInfo* preview, double least) {
  if (GetPlaySpeed() < least) SetPlaySpeed(1.0);
  g_Link.ls_StartedByPeer = 0;
  SetProjectPlayFlags(preview, PF_ONCE);
  if (!PreLoadPlay(preview)) return 0;
  StartPlayback(preview);
  return 1;
}

}  // namespace

bool PreviewCopiesFirst(LONG effect) {
  switch (effect) {
    case 1:
    case 5:
    case 10:
    case 30:
    case 31:
    case 32:
    case 34:
    case 35:
    case 38:
    case 39: return true;
    default: return false;
  }
}

LONG PreviewLength(LONG rate, LONG rangeLength) {
  const double want = static_cast<double>(g_Settings.PreViewTime) * rate;
  const double l = std::min(want, static_cast<double>(rangeLength));
  return l > 0.0 ? static_cast<LONG>(l) : 0;
}

int PrepareEffectPreview(ProjektInfo* project, LONG id) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    PlayListEntry* object = FindFirstSelectedObject(project);
    if (!object || !object->ple_PI) return 0;
    MapVipRangeToObject(object->ple_PI, object, project);
    project = object->ple_PI;
  }
  if (g_PreviewPlaying == 1) {
    ResetSpectralPreview(id);
    StopAndCloseAudioOut(1);
    return 0;
  }
  if (g_PreviewPlaying == 2) {
    g_PreviewPlaying = 0;
    return 0;
  }
  if (IsPlaying()) {
    ResetSpectralPreview(id);
    StopAndCloseAudioOut(0);
    return 0;
  }
  switch (id) {
    case PREVIEW_PARAMETRIC_EQ:
    case PREVIEW_GRAPHIC_EQ:
    case PREVIEW_STEREO_ENHANCER:
    case PREVIEW_STRETCH: SetProjectPlayFlags(project, 0); break;
    case PREVIEW_DYNAMICS:
    case PREVIEW_MULTIBAND_DYNAMICS:
    case PREVIEW_FFT_FILTER:
    case PREVIEW_DELAY_TEST:
    case PREVIEW_NOISE_REDUCTION:
    case PREVIEW_DEHISSER:
    case PREVIEW_ECHO: SetProjectPlayFlags(project, GetProjectPlayFlags(project) & ~static_cast<DWORD>(PF_INTO_LOOP)); break;
    default: break;
  }
  return 1;
}

LONG PreviewChannelsFor(ProjektInfo* project, LONG id) {
  SampleInfo* first = project ? FirstEntry<SampleInfo>(&project->pi_Channels) : nullptr;
  LONG channels = first ? first->si_Channels : 1;
  switch (id) {
    case PREVIEW_MULTIBAND_DYNAMICS:
    case PREVIEW_FFT_FILTER:
    case PREVIEW_NOISE_REDUCTION:
    case PREVIEW_DEHISSER:
    case PREVIEW_ECHO:
      if (RecordCount(project) == 2) channels = 2;
      break;
    case PREVIEW_STEREO_ENHANCER:
    case PREVIEW_STRETCH: channels = 2; break;
    case PREVIEW_DELAY_TEST: channels = 1; break;
    default: break;
  }
  return channels;
}

int StartEffectPreview(ProjektInfo* project, HWND window, LONG id, LONG channels) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    PlayListEntry* object = FindFirstSelectedObject(project);
    if (!object || !object->ple_PI) return 0;
    ProjektInfo* source = object->ple_PI;
    source->pi_Options = (source->pi_Options & ~kProcessOnlyBits) | (project->pi_Options & kProcessOnlyBits);
    project = source;
  }
  if (channels < 0) channels = PreviewChannelsFor(project, id);
  StartSourcePlayback(project, window, id, channels);
  return g_PreviewPlaying == 1 ? 1 : 0;
}

void MapVipRangeToObject(ProjektInfo* source, const PlayListEntry* object, const ProjektInfo* vip) {
  if (!source || !object || !vip) return;
  LONG a = std::min(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
  LONG b = std::max(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
  if (a < object->ple_StartZeit || b > object->ple_EndZeit) {
    a = object->ple_StartZeit;
    b = object->ple_EndZeit;
  } else if (a == b) {
    b = object->ple_EndZeit;
  }
  const LONG shift = object->ple_SourceStart - object->ple_StartZeit;
  a += shift;
  b += shift;
  if (object->ple_Flags & OF_LOOP) {
    const LONG h = object->ple_LoopStart, g = object->ple_LoopEnd;
    if (a < h) {
      b = std::min(b, g);
    } else if (g - h > 0) {
      const LONG passes = (a - h) / (g - h);
      a -= (g - h) * passes;
      b -= (g - h) * passes;
      if (b > g || b < a) b = g;
    }
  }
  const double speed = object->ple_RateFactor;
  source->pi_RangeInfo.ri_Left = static_cast<LONG>(a * speed);
  source->pi_RangeInfo.ri_Right = static_cast<LONG>(b * speed);
  RedrawProject(source);
}

void PreviewExcerptOfObject(const PlayListEntry* o, LONG rangeStart, LONG rangeEnd, LONG rate, LONG* start,
                            LONG* length) {
  LONG c = std::min(rangeStart, rangeEnd);
  if (c < o->ple_StartZeit || c >= o->ple_EndZeit) c = o->ple_StartZeit;
  c += o->ple_SourceStart - o->ple_StartZeit;
  const LONG want = static_cast<LONG>(static_cast<double>(g_Settings.PreViewTime) * rate);
  const LONG loop = o->ple_LoopEnd - o->ple_LoopStart;
  LONG l;
  if ((o->ple_Flags & OF_LOOP) && c > o->ple_LoopStart && loop > 0) {
    c -= loop * ((c - o->ple_LoopStart) / loop);
    l = std::min(want, o->ple_LoopEnd - c);
  } else {
    l = std::min(want, o->ple_SourceEnd - c);
  }
  const double speed = o->ple_RateFactor;
  *start = static_cast<LONG>(c * speed);
  *length = std::max<LONG>(0, static_cast<LONG>(l * speed));
}

ProjektInfo* PreparePreviewProject(ProjektInfo* project, int copy, LONG a, LONG b) {
  if (!project || project->pi_Type != PROJECT_WAVE) return nullptr;
  ProjektInfo* preview = FindPreviewProject();
  if (preview == project) {
    MessageBoxText(LoadResString(kTextClipIntoClip, "Cannot copy Clip into Clip"), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (b < a) return nullptr;
  // Kept from the last preview while it fits the project; made anew in the
  // project's format when it does not (its samples would play wrongly).
  if (!preview || !SameFormat(preview, project)) preview = CreatePreviewProject(project, nullptr);
  if (!preview || !SameFormat(preview, project)) return nullptr;
  if (preview->pi_Length != b - a && !SetProjectLength(preview, b - a)) return nullptr;
  if (copy && b > a && !CopyProjectSamples(project, preview, a, b - a, 0, kTextCreatingPreview)) return nullptr;
  CopyRanges(project, preview, a, b);
  CopyMarkers(project, preview, a, b);
  ResetProjectView(preview);
  const RangeInfo kept = project->pi_RangeInfo;
  preview->pi_RangeInfo = kept;
  preview->pi_RangeInfo.ri_Left = 0;
  preview->pi_RangeInfo.ri_Right = preview->pi_Length;
  ClearWaveProjectModified(preview);
  // The project stays the one the commands work on.
  if (g_CurrentProject != project) ActivateProject(project, 0x1);
  return preview;
}

bool CloseOldPreviewProject(ProjektInfo* target) {
  ProjektInfo* old = FindPreviewProject();
  if (!old) return true;
  if (old != target) CloseProject(old);
  if (old == target || (FindPreviewProject() == old && IsValidWaveProject(old))) {
    MessageBoxText(LoadResString(21398, "Old clip cannot be closed!"), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

int PreviewEffectOnRange(ProjektInfo* project, LONG effect, void* settings) {
  if (IsPlaying()) {
    StopPlayback(1);
    return 0;
  }
  if (!project) return 0;
  const bool copyFirst = PreviewCopiesFirst(effect);
  ProjektInfo* preview = nullptr;
  int applied = 0;
  if (project->pi_Type == PROJECT_WAVE) {
    LONG start = std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    LONG end = std::min(std::max(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right), project->pi_Length);
    start = std::max<LONG>(0, start);
    // Without a range the effect processes the whole project: so does its preview.
    if (start >= end) {
      start = 0;
      end = project->pi_Length;
    }
    const LONG l = PreviewLength(project->pi_Rate, end - start);
    const LONG made = copyFirst ? l : static_cast<LONG>(l * PreviewLengthFactor(effect));
    preview = PreparePreviewProject(project, copyFirst ? 1 : 0, start, start + made);
    if (preview) {
      g_KeepRunning = 1;
      TakeProcessOnlyBits(preview, project);
      applied = copyFirst ? ApplyPreviewStep(preview, settings, effect, 0, l, PeakFor(effect, project, start, end))
                          : ApplyPreviewFromProject(preview, project, effect, start, start + l);
    }
  } else if (project->pi_Type == PROJECT_VIP) {
    PlayListEntry* object = FindFirstSelectedObject(project);
    ProjektInfo* source = object ? object->ple_PI : nullptr;
    if (source) {
      LONG c = 0, l = 0;
      PreviewExcerptOfObject(object, project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right, source->pi_Rate,
                             &c, &l);
      preview = PreparePreviewProject(source, copyFirst ? 1 : 0, c, c + l);
      if (preview) {
        g_KeepRunning = 1;
        TakeProcessOnlyBits(preview, project);
        applied = copyFirst ? ApplyPreviewStep(preview, settings, effect, 0, l,
                                               PeakFor(effect, source, object->ple_SourceStart, object->ple_SourceEnd))
                            : 0;
      }
    }
  }
  g_KeepRunning = 1;
  if (!preview) return 0;
  TakeProcessOnlyBits(preview, project);
  if (!applied) return 0;
  return PlayPreview(preview, 0.0);
}

void PlayPreviewProject(LONG) {
  if (IsPlaying()) {
    StopPlayback(1);
    return;
  }
  ProjektInfo* preview = FindPreviewProject();
  if (!preview) return;
  PlayPreview(preview, 1.0);
}

void NotifyPlayState(ProjektInfo* project, LONG state) {
  if (state == 5) {
    OnTransportPlayStarted();
    NotifyFXRack(1, 0);
  } else if (state == 6) {
    OnTransportPlayStopped();
    NotifyFXRack(0, 0);
    if (project) ResetTrackMeters(project, 0, 0, 0);
  }
}

DWORD g_CacheBusyWaitMs = 30000;

bool ReleaseProjectServices(ProjektInfo* project, LONG mode) {
  if (mode != 1 || !(IsValidVip(project) || IsValidWaveProject(project))) return true;
  if (project->pi_Type == PROJECT_WAVE) ReleaseWaveProjectCache(project);
  if (project == GetCachedProject()) SetCachedProject(nullptr);
  // The cache thread may still be working for the project; a bit that
  // never clears does not hold the deletion for ever.
  // The bit lives in the play-direction and channel word, which no file
  // holds; the project's status bit 0x8 is the comment's "show on start".
  ProjectPlayWords* words = GetProjectPlayWords(project);
  auto busy = [&] { return words && (__atomic_load_n(&words->pw_ChannelWord, __ATOMIC_ACQUIRE) & kProjectCacheBusy); };
  for (DWORD waited = 0; busy(); waited += 100) {
    if (waited >= g_CacheBusyWaitMs) return false;
    Sleep(100);
  }
  CloseObjectEditor(project, true);
  return true;
}

void ForwardCacheMode(ProjektInfo* project, LONG value) {
  if (value)
    SetCachedProject(project);
  else if (project && project == GetCachedProject())
    SetCachedProject(nullptr);
}
