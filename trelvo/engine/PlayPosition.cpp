#include "trelvo/engine/PlayPosition.h"

#include <algorithm>
#include <mutex>

#include "host/mm/Timer.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/TrackMeters.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

LONG gDisplayed = 0;
double gDisplayedMs = 0.0;
LONG gDrawn = -1;
ProjektInfo* gDrawnProject = nullptr;  // the project whose view shows the line
LONGLONG gConsumedClock = -1;  // the newest position entry shown
constexpr DWORD kSyncNoTimeDisplay = 0x4;

host::DialogResource PreloadTemplate() {
  host::DialogResource d = host::MakeDialogResource(IDD_PRELOAD, "Preload", host::kModalDialogStyle, 180, 60);
  d.items = {
      {"STATIC", "Buffers are ready, waiting for start...", -1, 10, 10, 160, 10, SS_LEFT | WS_VISIBLE},
      {"BUTTON", "OK", IDOK, 62, 36, 56, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
  };
  return d;
}

INT_PTR CALLBACK PreloadProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(d, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

bool PageMode() { return (g_Settings.Flags & FLAGS_PAGE_SCROLL) != 0; }

// The section of the first display of every track follows the position;
// true when one moved.
bool FollowPosition(ProjektInfo* p, LONG a) {
  bool moved = false;
  const bool backward = (GetProjectPlayFlags(p) & PF_BACKWARD) != 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
    DisplayInfo& d = t->si_Displays[0];
    const LONG width = d.di_LastSample - d.di_FirstSample;
    if (width <= 0) continue;
    LONG end = 0;
    const LONG start = FollowSection(d.di_FirstSample, width, a, p->pi_Length, PageMode(), backward, &end);
    if (start != d.di_FirstSample || end != d.di_LastSample) {
      d.di_FirstSample = start;
      d.di_LastSample = end;
      moved = true;
    }
  }
  return moved;
}

// The pixel of a sample in the first display of the first track.
bool PixelOf(ProjektInfo* p, LONG sample, LONG* pixel) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!t) return false;
  const DisplayInfo& d = t->si_Displays[0];
  const LONG width = d.di_LastSample - d.di_FirstSample;
  if (width <= 0 || d.di_Width <= 0) return false;
  *pixel = static_cast<LONG>(static_cast<LONGLONG>(sample - d.di_FirstSample) * d.di_Width / width);
  return true;
}

bool OutsideSection(ProjektInfo* p, LONG sample) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!t) return true;
  const DisplayInfo& d = t->si_Displays[0];
  return sample < d.di_FirstSample || sample > d.di_LastSample;
}

void FeedMeter(const MeterEntryValues& e, void* user) {
  if (e.target >= 0) {
    FeedTrackMeter(static_cast<ProjektInfo*>(user), e.target, e.peakLeft, e.peakRight, timeGetTime());
    return;
  }
  // The master's peaks (no track) go to the mixer's master meters and to
  // the visualisation.
  if (g_MixerMeterHooks.feed) g_MixerMeterHooks.feed(static_cast<ProjektInfo*>(user), e.target, e.peakLeft, e.peakRight);
  ReportTrackLevels(e);
}

}  // namespace

void ReportTrackLevels(const MeterEntryValues& e) {
  if (e.target >= 0) return;
  const LONG device = GetVisualizedDeviceIndex();
  if (device >= 0 && e.device != device) return;
  FeedOsciEngineLevels(e.peakLeft, e.peakRight, e.sumsLeft, e.sumsRight, e.frames);
}

LONG FollowSection(LONG start, LONG width, LONG a, LONG length, bool pageMode, bool backward, LONG* end) {
  if (end) *end = start + width;
  if (width <= 0 || a < 0) return start;
  const LONG w12 = width / 12;
  LONG s = start;
  if (!pageMode) {
    // Centred on the position, inside the project.
    s = a - width / 2;
    if (length > 0 && s + width > length) s = length - width;
    s = std::max<LONG>(s, 0);
    if (end) *end = s + width;
    return s;
  }
  if (!backward) {
    if (a < start)
      s = a;
    else if (a > start + width - w12)
      s = a - w12;  // the position lies one twelfth after the start
  } else {
    if (a < start + w12)
      s = a + w12 - width;
    else if (a > start + width)
      s = a;
  }
  if (s == start) return start;
  // A moved section keeps its width inside the project: one that would pass
  // the project's end ends there, one that would begin before 0 begins there.
  if (length > 0 && s + width > length) s = length - width;
  s = std::max<LONG>(s, 0);
  if (end) *end = s + width;
  return s;
}

LONGLONG GetPlayClockPosition() {
  const PlayClock& c = g_PlayClock;
  if (c.pc_Rate <= 0) return 0;
  const double ms = c.pc_MeasuredMs + static_cast<double>(timeGetTime() - c.pc_MeasuredTime);
  return MillisecondsToSamplesAtRate(c.pc_Rate, ms);
}

void ClearPendingPositionLists() {
  ClearPositionHistory();
  TakeMeterEntries(0x7FFFFFFFFFFFFFFFLL);
  gConsumedClock = -1;
}

void UpdatePlayPosition(AudioOutUnit* unit) {
  if (!IsPlaying() || !unit) return;
  const LONGLONG c = GetPlayClockPosition();
  ProjektInfo* p = unit->pu_Project;
  // The newest position entry the clock has passed.
  static PlayedPosition history[kPositionHistorySize];
  const LONG n = GetPositionHistory(history, kPositionHistorySize);
  LONGLONG bestClock = -1;
  LONG position = 0;
  for (LONG i = 0; i < n; ++i)
    if (history[i].pp_Clock < c && history[i].pp_Clock >= bestClock) {
      bestClock = history[i].pp_Clock;
      position = history[i].pp_Position;
    }
  AudioOutUnit* active = p ? GetActiveAudioOutUnit(p) : nullptr;
  if (bestClock > gConsumedClock && active) {
    gConsumedClock = bestClock;
    gDisplayed = position;
    gDisplayedMs = SamplesToMillisecondsAtRate(p->pi_Rate > 0 ? p->pi_Rate : 44100, position);
    active->pu_PlayPosition = position;
    RangeInfo& r = p->pi_RangeInfo;
    const bool rangeDisplay = (p->pi_Flags & PROJECT_RANGE_DISPLAY) != 0;
    if (rangeDisplay || IsViewMouseTracking()) {
      DrawPlayCursor(active);
    } else {
      LONG at = 0, from = 0;
      const bool known = PixelOf(p, position, &at) && PixelOf(p, r.ri_Left, &from);
      if (!known || at != from || OutsideSection(p, position))
        DrawPlayCursor(active);
      else if (!(g_Settings.SyncFlags & kSyncNoTimeDisplay))
        UpdateTimeDisplays(p, position, TIME_FIELD_START, TFU_SKIP_EQUAL);
    }
    if (rangeDisplay && r.ri_Left == r.ri_Right) r.ri_Left = r.ri_Right = position;
  }
  // The meters of what became audible.
  if (p && TakeMeterEntriesWith(c, &FeedMeter, p) > 0 && active) DecayTrackMeters(p, 0);
  // The header meters show the tracks' peaks as they play.
  if (p && active) RedrawHeaderPeakMeters(p);
}

void UpdatePlayPositionTick() {
  if (!IsPlaying()) {
    // A cursor moved since playback stopped takes the cache's fill along.
    FollowCachedCursor();
    // The line of the playback that ended goes; the fields show the range.
    if (gDrawnProject) {
      ProjektInfo* p = gDrawnProject;
      gDrawnProject = nullptr;
      gDrawn = -1;
      if (IsValidWaveProject(p) || IsValidVip(p)) {
        RedrawProject(p, nullptr, true);
        UpdateTimeFields(p, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD | TFU_SKIP_EQUAL);
      }
    }
    return;
  }
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i)
    if (g_AudioOutUnits[i].pu_SyncUnit && g_AudioOutUnits[i].pu_Project) {
      UpdatePlayPosition(&g_AudioOutUnits[i]);
      return;
    }
}

void DrawPlayCursor(AudioOutUnit* unit) {
  if (!unit || !unit->pu_SyncUnit || !unit->pu_Project) return;
  ProjektInfo* p = unit->pu_Project;
  const LONG a = unit->pu_PlayPosition;
  bool moved = false;
  if (AutoScrollAllowed(p)) {
    const int tracking = IsViewMouseTracking();
    SetViewMouseTracking(0);
    moved = a >= 0 && FollowPosition(p, a);
    SetViewMouseTracking(tracking);
  }
  // A display whose section moved is drawn again whole; otherwise the lanes
  // are, which draw the line at the unit's position (and so erase the old
  // one). A line that stays on its pixel is left as it is.
  if (moved) {
    RedrawChangedSections(p);
  } else {
    LONG was = 0, now = 0;
    const bool samePixel = gDrawnProject == p && gDrawn >= 0 && a >= 0 && PixelOf(p, gDrawn, &was) &&
                           PixelOf(p, a, &now) && was == now;
    if (!samePixel) RedrawProject(p, nullptr, true);
  }
  gDrawn = a;
  gDrawnProject = p;
  if (!(g_Settings.SyncFlags & kSyncNoTimeDisplay)) {
    gDisplayed = a;
    UpdateTimeDisplays(p, a, TIME_FIELD_START, TFU_SKIP_EQUAL);
  }
}

LONG GetPlayCursorPosition(const ProjektInfo* project) {
  if (!project || !IsPlaying()) return -1;
  AudioOutUnit* u = GetActiveAudioOutUnit(const_cast<ProjektInfo*>(project));
  return u && u->pu_PlayPosition >= 0 ? u->pu_PlayPosition : -1;
}

void ShowPreloadDialog() {
  static std::once_flag once;
  std::call_once(once, [] { host::RegisterDialog(nullptr, PreloadTemplate()); });
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PRELOAD), GetMainFrameWindow(), PreloadProc, 0);
}

LONG GetDisplayedPlayPosition() { return gDisplayed; }
double GetDisplayedPlayMs() { return gDisplayedMs; }
LONG GetDrawnCursorPosition() { return gDrawn; }
