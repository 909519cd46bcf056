#include "trelvo/app/ProjectCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Strings.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "trelvo/dsp/DistortionDialog.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/OfflineStretchObjects.h"
#include "trelvo/dsp/RoomSimulatorDialog.h"
#include "trelvo/dsp/classicnr/ClassicNrDialog.h"
#include "trelvo/dsp/declip/DeclipDialog.h"
#include "trelvo/dsp/fftfilter/FftFilterDialog.h"
#include "trelvo/dsp/dehiss/DehisserDialog.h"
#include "trelvo/dsp/noise/NoiseReductionDialog.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/dsp/RoomSimulator.h"
#include "trelvo/dsp/classicnr/ClassicNoiseReduction.h"
#include "trelvo/dsp/declip/Declip.h"
#include "trelvo/dsp/dehiss/DehissKernel.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/AudioEffects/EffectEditDialog.h"
#include "trelvo/AudioEffects/ModuleChains.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/LevelEditor.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MixerSetup.h"
#include "trelvo/app/NumberDialog.h"
#include "trelvo/app/OfflineObjects.h"
#include "trelvo/app/SmpteGenerator.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/Profile.h"
#include "host/kernel/Profile.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/app/SmpteFields.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TrackDevices.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/WaveformGenerator.h"
#include "trelvo/arrange/Bounce.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ViewMemories.h"
#include "trelvo/arrange/ClipboardEdits.h"
#include "trelvo/arrange/CrossfadeEditor.h"
#include "trelvo/arrange/DrawModeSetup.h"
#include "trelvo/arrange/EnvelopeEditing.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/FadeCurves.h"
#include "trelvo/arrange/KeyMoves.h"
#include "trelvo/arrange/ManagerDialogs.h"
#include "trelvo/arrange/ObjectManager.h"
#include "trelvo/arrange/ObjectMouse.h"
#include "trelvo/arrange/TrackInfo.h"
#include "trelvo/arrange/ObjectDialogs.h"
#include "trelvo/arrange/UnusedMaterial.h"
#include "trelvo/arrange/Navigation.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/app/Normalize.h"
#include "trelvo/arrange/ObjectNormalize.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/arrange/SilenceMarkers.h"
#include "trelvo/arrange/SoloStates.h"
#include "trelvo/arrange/Tracks.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/arrange/TakeManager.h"
#include "trelvo/arrange/UndoDialogs.h"
#include "trelvo/arrange/WaveRangeEdits.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/store/BitConversion.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectRenaming.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/skin/MixerWindow.h"

LONG g_PopupListMode = 0;
LONG g_QuickNormalizeLevel = 100;
LONG g_NormalizeLevel = 100;
LONG g_ObjectMoveMode = 0;
bool g_ColoursToForeground = false;
bool g_ObjectLassoArmed = false;
LONG g_MarkerJumpDisplay = 0;
LONG g_ThreadLocale = 1033;

namespace {

// --- what the rules and operations look at -------------------------------------

bool IsVip(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }
bool IsWave(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_WAVE; }
bool IsWaveEditVip(const ProjektInfo* p) { return IsVip(p) && (p->pi_Status & PS_STANDS_FOR_WAVE); }
bool IsPlainVip(const ProjektInfo* p) { return IsVip(p) && !IsWaveEditVip(p); }
bool InCrossfadeMode(const ProjektInfo* p) { return p && p->pi_AutoCrossfade != 0; }
bool HasRange(const ProjektInfo* p) { return p && p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right; }
bool HasTrackRange(const ProjektInfo* p) { return HasRange(p) && p->pi_RangeInfo.ri_StartChannel >= 0; }
LONG RangeStart(const ProjektInfo* p) { return std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right); }
LONG RangeEnd(const ProjektInfo* p) { return std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right); }
bool ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }
LONG SelectedCount(ProjektInfo* p) { return CountSelectedObjects(p, 0); }

SampleInfo* FirstTrack(ProjektInfo* p) { return p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr; }
DisplayInfo* CurrentSection(ProjektInfo* p) {
  SampleInfo* t = FirstTrack(p);
  return t ? &t->si_Displays[GetCurrentDisplay(p)] : nullptr;
}
LONG TrackCount(const ProjektInfo* p) { return p ? p->pi_Mode : 0; }

template <typename F>
void ForEachObject(ProjektInfo* vip, F&& f) {
  LONG index = 0;
  for (SampleInfo* t = FirstTrack(vip); t; t = NextEntry(t), ++index)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o;) {
      auto* next = NextEntry(o);
      f(t, o, index);
      o = next;
    }
}

PlayListEntry* LastSelectedObject(ProjektInfo* vip) {
  PlayListEntry* last = nullptr;
  if (IsVip(vip))
    ForEachObject(vip, [&](SampleInfo*, PlayListEntry* o, LONG) {
      if (o->ple_Flags & OF_SELECTED) last = o;
    });
  return last;
}

void Redraw(ProjektInfo* p) { RedrawProject(p); }

// --- sections ----------------------------------------------------------------

// The section of the current display becomes first..first+width; every
// track gets it and the displays whose section changed are drawn again.
void SetSection(ProjektInfo* p, LONG first, LONG width, bool clampEnd) {
  DisplayInfo* di = CurrentSection(p);
  if (!di) return;
  width = std::max<LONG>(width, 1);
  if (clampEnd && IsWave(p) && first + width > p->pi_Length) first = p->pi_Length - width;
  first = std::max<LONG>(first, 0);
  di->di_FirstSample = first;
  di->di_LastSample = first + width;
  SyncChannelSections(p, GetCurrentDisplay(p));
  RedrawChangedSections(p);
}
LONG SectionWidth(ProjektInfo* p) {
  DisplayInfo* di = CurrentSection(p);
  return di ? std::max<LONG>(di->di_LastSample - di->di_FirstSample, 1) : 1;
}
LONG SectionStart(ProjektInfo* p) {
  DisplayInfo* di = CurrentSection(p);
  return di ? di->di_FirstSample : 0;
}
void CenterSection(ProjektInfo* p, LONG position) { ::CenterSection(p, nullptr, position, 1, 0); }

void OpSection(ProjektInfo* p, UINT id, LONG) {
  if (!p || !CurrentSection(p)) return;
  const LONG w = SectionWidth(p), s = SectionStart(p), len = std::max<LONG>(p->pi_Length, 1);
  switch (id) {
    case 32775: ShowAllSection(p, 1, 1); return;
    case 32769: SetSection(p, s - w, w, true); return;
    case 32768: SetSection(p, 0, w, true); return;
    case 32770: SetSection(p, s - w / 2, w, true); return;
    case 32773: RangeToSection(p, 1); return;
    case 32777: SectionRightBy(p, w); return;
    case 32778: SetSection(p, len - w, w, true); return;
    case 32776: SectionRightBy(p, w / 2); return;
    case 33872: CenterSection(p, RangeStart(p)); return;
    case 33873: CenterSection(p, RangeEnd(p)); return;
    case 32771: SetSection(p, s, std::max<LONG>(CurrentSection(p)->di_Width, 1), true); return;
    case 32772: ZoomSectionStep(p, true); return;
    case 32774: ZoomOutSection(p); return;
    case 33655: {
      LONG at = 0;
      if (IsPlaying()) {
        at = GetPlayPosition(p);
      } else {
        at = p->pi_RangeInfo.ri_Left;
        p->pi_RangeInfo.ri_Right = at;
      }
      CenterSection(p, at);
      return;
    }
    default: return;
  }
}

void OpZoomSeconds(ProjektInfo* p, UINT, LONG seconds) { ZoomToSeconds(p, seconds); }

void OpDefinableZoom(ProjektInfo* p, UINT id, LONG) { DefinableZoom(p, static_cast<int>(id - 33650)); }

void OpVertical(ProjektInfo* p, UINT id, LONG) {
  if (!p) return;
  switch (id) {
    case 32790: SectionToUpperEnd(p); return;
    case 32791: SectionUp(p, 0); return;
    case 32792: HalfSectionUp(p); return;
    case 32793: ZoomOneBitPerPixel(p); return;
    case 32794: ZoomInTrack(p); return;
    case 32795: RangeToVerticalSection(p); return;
    case 32796: ZoomOutTrack(p); return;
    case 32797: ShowAllVertical(p); return;
    case 32798: HalfSectionDown(p); return;
    case 32799: SectionDown(p, 0); return;
    case 32800: SectionToLowerEnd(p); return;
    case 33866: ZoomDefaultVertical(p); return;
    case 33181: ZoomInWave(p); return;
    case 33182: ZoomOutWave(p); return;
    default: return;
  }
}

void OpNextSection(ProjektInfo* p, UINT id, LONG) {
  if (!p || p->pi_Displays < 2) return;
  const LONG n = std::clamp<LONG>(GetCurrentDisplay(p) + (id == 33752 ? 1 : -1), 0, p->pi_Displays - 1);
  SetActiveDisplay(p, n);
}

void OpFixVertically(ProjektInfo* p, UINT, LONG) {
  if (p) p->pi_RangeInfo.ri_Flags ^= 0x1;
}

// The lanes' volume scale of a VIP, switched per project.
void OpVolumeScale(ProjektInfo* p, UINT, LONG) {
  if (!IsVip(p) || IsWaveEditVip(p)) return;
  p->pi_VolumeScale = p->pi_VolumeScale ? 0 : 1;
  RedrawProject(p);
}

void OpRebuildOverview(ProjektInfo* p, UINT, LONG) {
  if (!p) return;
  StopPlayback(1);
  if (IsVip(p)) {
    std::vector<ProjektInfo*> sources;
    ForEachObject(p, [&](SampleInfo*, PlayListEntry* o, LONG) {
      if (o->ple_PI && std::find(sources.begin(), sources.end(), o->ple_PI) == sources.end()) sources.push_back(o->ple_PI);
    });
    for (ProjektInfo* w : sources) {
      BuildProjectSubSamples(w, 0, w->pi_Length);
      Redraw(w);
    }
  } else if ((p->pi_Flags & 0x20000000) || (p->pi_Status & 0x1000000) || RequireWaveProject(p, 0)) {
    BuildProjectSubSamples(p, 0, p->pi_Length);
  }
  Redraw(p);
}

// Every open wave project's window is minimised (33040) or hidden (33237);
// the active project's window is then activated once more.
void OpAllWaveWindows(ProjektInfo* p, UINT id, LONG) {
  if (!g_GlobalInfo) return;
  const bool iconise = id == 33040;
  CWnd* main = AfxGetMainWnd();
  if (iconise) {
    if (main) ::LockWindowUpdate(main->m_hWnd);
    g_RunTimeState |= 0x220000;
  }
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
    if (CFrameWnd* frame = GetProjectFrame(w)) frame->ShowWindow(iconise ? SW_MINIMIZE : SW_HIDE);
  if (iconise) {
    g_RunTimeState &= ~static_cast<DWORD>(0x220000);
    if (main) ::LockWindowUpdate(nullptr);
  }
  if (ProjektInfo* active = GetActiveProject() ? GetActiveProject() : p)
    if (CFrameWnd* frame = GetProjectFrame(active)) ReactivateProjectFrame(frame);
}

void OpSelectF1(ProjektInfo* p, UINT, LONG) {
  if (p) SelectStoredRange(p, 1);
}

// --- the range -----------------------------------------------------------------

// The range marks are drawn inverted: inverting the old marks again takes
// them away and inverting the new ones draws them, so a move of the range
// touches only the columns of the two marks.
void MoveRangeMarks(ProjektInfo* p, LONG oldA, LONG oldB, LONG newA, LONG newB) {
  CVex4View* view = GetProjectView(p);
  HWND window = view && view->m_hWnd && IsWindow(view->m_hWnd) ? view->m_hWnd : nullptr;
  HDC dc = window ? GetDC(window) : nullptr;
  if (!dc) return;
  for (LONG d = 0; d < std::max<LONG>(p->pi_Displays, 1) && d < 3; ++d)
    for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) {
      if (!IsTrackInDisplay(p, t, d)) continue;
      const DisplayInfo& di = t->si_Displays[d];
      for (const auto& [a, b] : {std::pair<LONG, LONG>{oldA, oldB}, std::pair<LONG, LONG>{newA, newB}}) {
        if ((a < di.di_FirstSample && b < di.di_FirstSample) || a > di.di_LastSample) continue;
        const LONG xa = SampleToPixel(&di, a), xb = SampleToPixel(&di, b);
        OrientedInvertRect(p, dc, RECT{xa, di.di_Top, std::max(xb, xa + 1), di.di_Top + di.di_Height});
      }
    }
  ReleaseDC(window, dc);
}

void SetRangeTo(ProjektInfo* p, LONG left, LONG right) {
  const LONG oldL = RangeStart(p), oldR = RangeEnd(p);
  p->pi_RangeInfo.ri_Left = left;
  p->pi_RangeInfo.ri_Right = right;
  // Only the strips around the old and the new marks are drawn again.
  DisplayInfo* di = CurrentSection(p);
  const LONG nl = std::min(left, right), nr = std::max(left, right);
  if (di && (nl < di->di_FirstSample || nl > di->di_LastSample)) {
    CenterSection(p, nl);
  } else if (IsPlaying()) {
    // The play mark is drawn into the lanes meanwhile: they are drawn whole.
    RedrawProjectSpan(p, std::min(oldL, nl), std::max(oldR, nr));
  } else {
    MoveRangeMarks(p, oldL, oldR, nl, nr);
  }
  UpdateTimeFields(p, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD | TFU_SKIP_EQUAL);
}

void MoveRange(ProjektInfo* p, LONG kind, LONG amount, int right) {
  if (!p) return;
  const LONG len = p->pi_Length, a = RangeStart(p), b = RangeEnd(p);
  switch (kind) {
    case 0: {
      const LONG at = std::clamp<LONG>(p->pi_RangeInfo.ri_Left + amount, 0, std::max<LONG>(len, 0));
      SetRangeTo(p, at, at);
      break;
    }
    case 1: {
      LONG d = amount;
      if (a + d < 0) d = -a;
      if (b + d > len) d = len - b;
      SetRangeTo(p, a + d, b + d);
      break;
    }
    case 3: { const LONG at = right ? b : a; SetRangeTo(p, at, at); break; }
    case 5: {
      // The range flips over its own border: one length on, kept inside the project.
      const LONG width = b - a;
      if (width <= 0) return;
      const LONG from = right ? std::min(b, std::max<LONG>(len - width, 0)) : std::max<LONG>(a - width, 0);
      SetRangeTo(p, from, std::min(from + width, std::max<LONG>(len, 0)));
      break;
    }
    case 6: { const LONG at = right ? len : 0; SetRangeTo(p, at, at); break; }
    case 7:
      p->pi_RangeInfo.ri_StartChannel = p->pi_RangeInfo.ri_EndChannel = -1;
      SetRangeTo(p, 0, len);
      break;
    default: return;
  }
  if (IsPlaying()) RestartPlayback(p, 0);
}

void OpMoveLeft(ProjektInfo* p, UINT, LONG kind) { MoveRangeLeft(p, kind, 0, g_KeyHeld); }
void OpMoveRight(ProjektInfo* p, UINT, LONG kind) { MoveRangeRight(p, kind, 0, g_KeyHeld); }
void OpPage(ProjektInfo* p, UINT id, LONG) { PageMove(p, id == 33067 ? -1 : 1, g_KeyRepeat); }
void OpScrollMove(ProjektInfo* p, UINT id, LONG) {
  if (!p || !CurrentSection(p)) return;
  const LONG w = SectionWidth(p), step = std::max<LONG>(w / 12, 1) * (id == 32784 ? -1 : 1);
  if (step > 0)
    SectionRightBy(p, step);
  else
    SetSection(p, SectionStart(p) + step, w, IsWave(p));
  const LONG c = SectionStart(p) + SectionWidth(p) / 2;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = c;
  Redraw(p);
  if (IsPlaying()) RestartPlayback(p, 0);
}

// Markers and object borders: arg 0 previous marker, 1 next marker, 2
// previous object border, 3 next; bit 4 always extends.
void OpJump(ProjektInfo* p, UINT, LONG arg) {
  if (!p) return;
  const LONG kind = arg & 3;
  const bool extend = (arg & 4) || ShiftHeld();
  if (kind >= 2 && !RequireVip(p)) return;
  const bool next = kind & 1;
  LONG from = HasRange(p) && !extend ? SectionStart(p) + SectionWidth(p) / 2 : (next && extend ? RangeEnd(p) : RangeStart(p));
  LONG best = -1;
  if (kind < 2) {
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) {
      const LONG s = m->ple_StartZeit;
      if (next ? (s > from && (best < 0 || s < best)) : (s < from && (best < 0 || s > best))) best = s;
    }
  } else if (const LONG d = next ? NextObjectBorder(p, from) : PrevObjectBorder(p, from)) {
    best = next ? from + d : from - d;
  }
  if (best < 0) return;
  if (extend) {
    if (next)
      SetRangeTo(p, RangeStart(p), best);
    else
      SetRangeTo(p, best, RangeEnd(p));
  } else {
    SetRangeTo(p, best, best);
    // Only a position out of sight moves the section.
    ::CenterSection(p, nullptr, best, 1, 1);
  }
  if (IsPlaying()) RestartPlayback(p, 0);
}

void OpBeats(ProjektInfo* p, UINT, LONG beats) {
  if (!p || p->pi_Length <= 0 || p->pi_Tempo <= 0) return;
  const LONGLONG length = static_cast<LONGLONG>(static_cast<double>(p->pi_Rate) * beats * 60.0 / p->pi_Tempo);
  const LONG a = RangeStart(p);
  SetRangeTo(p, a, static_cast<LONG>(std::min<LONGLONG>(a + length, p->pi_Length)));
}

void OpMoveBound(ProjektInfo* p, UINT, LONG which) {
  if (!p) return;
  if (which >= 2 && IsVip(p) && (GetMouseMode(p) & 0x2000) && SelectedCount(p) > 0) {
    AdjustSelectedStretch(p, which == 2 ? -0.01f : 0.01f);
    return;
  }
  DisplayInfo* di = CurrentSection(GetActiveProject() ? GetActiveProject() : p);
  const LONG step = di && di->di_Width > 0 ? std::max<LONG>(2 * ((di->di_LastSample - di->di_FirstSample) / di->di_Width), 1) : 1;
  LONG a = RangeStart(p), b = RangeEnd(p);
  switch (which) {
    case 0: a -= step; break;
    case 1: a += step; break;
    case 2: b -= step; break;
    default: b += step; break;
  }
  a = std::clamp<LONG>(a, 0, p->pi_Length);
  b = std::clamp<LONG>(b, 0, p->pi_Length);
  SetRangeTo(p, std::min(a, b), std::max(a, b));
}

void OpRangeOverSelection(ProjektInfo* p, UINT, LONG) {
  if (!IsVip(p) || SelectedCount(p) == 0) return;
  LONG lo = 0x7fffffff, hi = 0, t0 = 0x7fffffff, t1 = -1;
  ForEachObject(p, [&](SampleInfo*, PlayListEntry* o, LONG t) {
    if (!(o->ple_Flags & OF_SELECTED)) return;
    lo = std::min(lo, o->ple_StartZeit);
    hi = std::max(hi, o->ple_EndZeit);
    t0 = std::min(t0, t);
    t1 = std::max(t1, t);
  });
  p->pi_RangeInfo.ri_StartChannel = t0;
  p->pi_RangeInfo.ri_EndChannel = t1;
  SetRangeTo(p, lo, hi);
  Redraw(p);
  if (IsPlaying()) RestartPlayback(p, 0);
}

void OpBorderMarkers(ProjektInfo* p, UINT, LONG) {
  if (!p) return;
  if (!HasRange(p)) {
    MessageBoxText(LoadResString(21266, "No range marked!"), MB_OK);
    return;
  }
  SetMarkersAtRangeBorders(p);
  Redraw(p);
}

void OpStoreMarker(ProjektInfo* p, UINT id, LONG arg) {
  if (!p) return;
  LONG n = arg > 0 ? static_cast<LONG>(id - 33025) : 0;
  if (n == 0) {
    n = 1;
    while (FindNumberedMarker(p, n)) ++n;
  }
  const LONG at = IsPlaying() ? GetPlayPosition(p) : RangeStart(p);
  char name[16];
  std::snprintf(name, sizeof name, "%ld", static_cast<long>(n));
  if (PlayListEntry* old = FindNumberedMarker(p, n)) DeleteMarkerEntry(p, old);
  EntryDesc desc{};
  desc.ed_Start = desc.ed_End = at;
  desc.ed_Name = name;
  NewCursorEntry(p, &desc);
  Redraw(p);
}

void OpRecallRange(ProjektInfo* p, UINT id, LONG) {
  if (p) SelectStoredRange(p, static_cast<LONG>(id - 33160));
}

void OpMarkerJump(ProjektInfo* p, UINT id, LONG) {
  if (!p) return;
  const LONG n = static_cast<LONG>(id - 34300);
  if (n < 0 || n >= p->pi_MarkerCount) return;
  PlayListEntry* m = FirstEntry<PlayListEntry>(&p->pi_Markers);
  for (LONG i = 0; m && i < n; ++i) m = NextEntry(m);
  if (!m) return;
  p->pi_CurrentMarker = m;
  SetActiveDisplay(p, g_MarkerJumpDisplay < p->pi_Displays ? g_MarkerJumpDisplay : 0);
  CenterSection(p, m->ple_StartZeit);
  SetRangeTo(p, m->ple_StartZeit, m->ple_StartZeit);
  if (IsPlaying()) RestartPlayback(p, 0);
}

void OpSnap(ProjektInfo* p, UINT id, LONG) {
  if (!p) return;
  // Snapping comes back in the mode the snap and grid dialog chose.
  if (id == 32944)
    SetSnapping(p, false);
  else if (id == 33047)
    SetSnapping(p, true);
  else {
    SetSnapping(p, p->pi_SnapMode == 0);
    Redraw(p);
  }
}

void OpLasso(ProjektInfo* p, UINT, LONG) {
  if (IsPlainVip(p)) g_ObjectLassoArmed = true;
}

// The audio marker: the objects of the tracks in sight that hold the
// position (the range start, or the play position while playing); the
// selected ones, or else the only one. Each gets a marker in its source
// project at the matching source position.
LONG g_AudioMarkerCounter = 0;

std::vector<PlayListEntry*> AudioMarkerObjects(ProjektInfo* p) {
  std::vector<PlayListEntry*> selected, all;
  if (!IsVip(p)) return selected;
  const LONG at = IsPlaying() ? GetPlayPosition(p) : RangeStart(p);
  const LONG d = GetCurrentDisplay(p);
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) {
    if (!IsTrackInDisplay(p, t, d)) continue;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (!o->ple_PI || at < o->ple_StartZeit || at >= o->ple_EndZeit) continue;
      all.push_back(o);
      if (o->ple_Flags & OF_SELECTED) selected.push_back(o);
    }
  }
  if (selected.empty() && all.size() == 1) selected = all;
  return selected;
}

void OpAudioMarker(ProjektInfo* p, UINT, LONG) {
  const std::vector<PlayListEntry*> objects = AudioMarkerObjects(p);
  if (objects.empty()) return;
  const LONG at = IsPlaying() ? GetPlayPosition(p) : RangeStart(p);
  for (PlayListEntry* o : objects) {
    const double rate = o->ple_RateFactor > 0 ? o->ple_RateFactor : 1.0;
    char name[16];
    std::snprintf(name, sizeof name, "%ld", static_cast<long>(++g_AudioMarkerCounter));
    EntryDesc desc{};
    desc.ed_Start = desc.ed_End = o->ple_SourceStart + static_cast<LONG>((at - o->ple_StartZeit) * rate);
    desc.ed_Name = name;
    NewCursorEntry(o->ple_PI, &desc);
  }
  Redraw(p);
}

// --- edit and clipboard --------------------------------------------------------

int CopyWaveRange(ProjektInfo* p) {
  AbortableAction action(true);
  return CopyRangeToClip(p);
}

void OpCopy(ProjektInfo* p, UINT, LONG) {
  if (IsWave(p))
    CopyWaveRange(p);
  else if (IsVip(p))
    CopyTrackRangeToClip(p, 0);
}

void OpCut(ProjektInfo* p, UINT, LONG) {
  if (IsWave(p)) {
    if (CheckProjectWritable(p, 1, 0)) CutWaveRangeToClip(p, 15);
  } else if (IsVip(p)) {
    CutTrackRangeToClip(p, 0, 0x12);
  }
}

void OpDelete(ProjektInfo* p, UINT, LONG flags) {
  if (IsVip(p)) {
    (void)flags;
    DeleteCommandOnVip(p);
  } else if (IsWave(p) && CheckProjectWritable(p, 1, 0)) {
    if (!HasRange(p))
      DeleteSelectedMarker(p);
    else
      DeleteWaveRange(p, 21378, 19);
  }
}

void OpExtract(ProjektInfo* p, UINT, LONG) {
  if (CheckProjectWritable(p, 1, 1)) ExtractWaveRange(p);
}

void OpPaste(ProjektInfo* p, UINT, LONG) {
  if (IsWave(p)) {
    if (CheckProjectWritable(p, 1, 0)) PasteWaveClip(p, 1, 1, 1);
  } else if (IsVip(p)) {
    PasteTrackClip(p, 0, CE_RIPPLE);
  }
}

void OpOverwrite(ProjektInfo* p, UINT, LONG) {
  if (IsVip(p))
    PasteTrackClip(p, 0, 0);
  else if (RequireWaveProject(p, 0))
    OverwriteWithClip(p);
}

void OpCrossfadeClip(ProjektInfo* p, UINT, LONG) {
  if (!RequireWaveProject(p, 0)) return;
  AbortableAction action;
  CrossfadeWithClip(p, RangeStart(p), RangeEnd(p));
}
void OpMixClip(ProjektInfo* p, UINT, LONG) {
  if (RequireWaveProject(p, 0)) MixWithClip(p);
}
void OpInsertSilence(ProjektInfo* p, UINT, LONG) {
  if (p) InsertWorkspace(p);
}
void OpSetSilence(ProjektInfo* p, UINT, LONG) {
  if (IsPlainVip(p))
    DeleteTrackRange(p, 0, CE_UNDO);
  else if (RequireWaveProject(p, 1))
    SetSilence(p);
}
void OpCopySilence(ProjektInfo* p, UINT, LONG) {
  if (IsVip(p)) {
    CutTrackRangeToClip(p, 0, CE_UNDO);
  } else if (RequireWaveProject(p, 0)) {
    // Silence only what reached the clip: a refused or failed copy (no
    // range marked) leaves the samples as they are.
    if (CopyWaveRange(p)) SetSilence(p);
  }
}
void OpVipDelete(ProjektInfo* p, UINT, LONG) { DeleteTrackRange(p, 0, 0x12); }
void OpVipCut(ProjektInfo* p, UINT, LONG) { CutTrackRangeToClip(p, 0, 0x12); }
void OpVipCopy(ProjektInfo* p, UINT, LONG) { CopyTrackRangeToClip(p, 0); }
void OpVipPaste(ProjektInfo* p, UINT, LONG flags) { PasteTrackClip(p, 0, static_cast<DWORD>(flags)); }

// The copies of the selected objects a fifth of the longest one to the right.
void OpDuplicateSelection(ProjektInfo* p, UINT, LONG) {
  if (IsWave(p)) {
    CopyRangeToClip(p);
    return;
  }
  if (!IsVip(p) || SelectedCount(p) == 0) return;
  LONG longest = 0;
  ForEachObject(p, [&](SampleInfo*, PlayListEntry* o, LONG) {
    if (o->ple_Flags & OF_SELECTED) longest = std::max(longest, o->ple_EndZeit - o->ple_StartZeit);
  });
  const LONG offset = longest / 5;
  // Each copy is made behind its object, then moved to the object's start
  // plus the offset and linked in by position; the walk stops at the first
  // copy that cannot be made.
  std::vector<std::pair<SampleInfo*, PlayListEntry*>> made;
  bool failed = false;
  ForEachObject(p, [&](SampleInfo* t, PlayListEntry* o, LONG) {
    if (failed || !(o->ple_Flags & OF_SELECTED) || (o->ple_Flags & OF_RENUMBER)) return;
    if (!DuplicateObjectInPlace(p, t, o)) {
      failed = true;
      return;
    }
    PlayListEntry* copy = NextEntry(o);
    if (!copy) return;
    MoveObjectOnTrack(copy, o->ple_StartZeit + offset - copy->ple_StartZeit);
    made.emplace_back(t, copy);
  });
  for (auto& [t, copy] : made) {
    RemoveListEntry(copy, &t->si_ObjectCount);
    InsertObjectSorted(copy, t);
    copy->ple_Flags |= OF_SELECTED;
  }
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) UpdateTrackOverlaps(p, t);
  RenumberNewGroups(p);
  MarkVipModified(p);
  SaveUndoSnapshot(p, IDS_UNDO_DUPLICATE_OBJECTS, 0, 0);
  Redraw(p);
}

void OpDeleteWaveOrObjects(ProjektInfo* p, UINT, LONG) {
  if (IsWave(p))
    DeleteWaveRange(p, 21378, 19);
  else if (IsVip(p))
    DeleteSelectedObjects(p, 1);
}

void OpCrossfadeSwitch(ProjektInfo* p, UINT id, LONG) {
  if (!IsVip(p)) return;
  if (id == 33049)
    p->pi_AutoCrossfade = 1;
  else if (id == 33051)
    p->pi_AutoCrossfade = 0;
  else
    p->pi_AutoCrossfade = p->pi_AutoCrossfade ? 0 : 1;
  Redraw(p);
}

void OpCrossfadeToggle(ProjektInfo* p, UINT id, LONG) {
  PlayListEntry* o = LastSelectedObject(p);
  if (!o) return;
  if (id == 33597)
    ToggleCrossfadeAsymmetric(p, o);
  else
    ToggleCrossfadeActive(p, o);
}

// --- objects -------------------------------------------------------------------

void OnEveryTrack(ProjektInfo* p, LONG_PTR a, LONG code) {
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) ObjectOperation(p, t, a, 0, code);
}

void OpGroup(ProjektInfo* p, UINT, LONG) {
  if (!RequireVip(p)) return;
  GroupSelectedObjects(p);
}
void OpUngroup(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) UngroupSelectedObjects(p);
}
void OpBackColour(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) SetObjectBackgroundColour(p);
}
void OpForeColour(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) SetObjectForegroundColour(p);
}

constexpr COLORREF kSystemColours[20] = {0x000000, 0x808080, 0xA4A0A0, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x0000FF,
                                         0x008080, 0x00FFFF, 0xF0FBFF, 0xC0DCC0, 0x00FF00, 0x008000, 0x808000,
                                         0xF0CAA6, 0xFFFF00, 0xFF0000, 0x800000, 0x800080, 0xFF00FF};

void OpPaletteColour(ProjektInfo* p, UINT id, LONG) {
  if (!IsVip(p)) return;
  OnEveryTrack(p, static_cast<LONG_PTR>(kSystemColours[id - 33110]), g_ColoursToForeground ? OO_FORE_COLOUR : OO_BACK_COLOUR);
  ++p->pi_Changes;
  Redraw(p);
  SaveUndoSnapshot(p, 516, 0, 0);
}

void OpColourTarget(ProjektInfo*, UINT, LONG) { g_ColoursToForeground = !g_ColoursToForeground; }
void OpCopyObjects(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) CopyObjects(p);
}
void OpCutObjects(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) CutObjects(p);
}
void OpDeleteObjects(ProjektInfo* p, UINT, LONG selected) {
  if (RequireVip(p)) DeleteSelectedObjects(p, selected);
}
void OpDuplicateObjects(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) DuplicateSelectedObjects(p);
}
void OpInsertObjects(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) InsertClipObjects(p);
}
void OpLock(ProjektInfo* p, UINT, LONG lock) {
  if (!RequireVip(p)) return;
  if (lock)
    LockSelectedObjects(p);
  else
    UnlockSelectedObjects(p);
}
void OpHotspot(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p) && !HasRange(p)) SetHotspot(p);
}
void OpSelectObjects(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) SelectObjectsInRange(p);
}
void OpSwitchSelection(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) SwitchObjectSelection(p);
}
void OpSplit(ProjektInfo* p, UINT, LONG) {
  if (!RequireVip(p)) return;
  if (IsPlaying()) {
    const LONG at = GetPlayPosition(p);
    SplitObjectsAtRange(p, at, at, 1);
  } else {
    SplitObjectsAtRange(p, RangeStart(p), RangeEnd(p), 1);
  }
}
void OpTrim(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) TrimObjects(p);
}
void OpMuteObjects(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) ToggleMuteSelectedObjects(p);
}
void OpMoveMode(ProjektInfo*, UINT, LONG mode) { g_ObjectMoveMode = mode; }

// Split at markers: 33640 every marker but CD track and the special kinds,
// 33755 only CD track markers; objects with more than 10000 samples to
// both borders are split, the right part named after the marker.
void OpSplitAtMarkers(ProjektInfo* p, UINT id, LONG) {
  if (!IsVip(p) || p->pi_MarkerCount <= 0) return;
  const bool cd = id == 33755;
  bool any = false;
  for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) {
    const DWORD kinds = m->ple_KindFlags;
    if (cd ? !(kinds & 0x200) : (kinds & (0x200 | 0x400 | 0x800 | 0x2000 | 0x4000))) continue;
    const LONG at = m->ple_StartZeit;
    for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) {
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        if (!(o->ple_Flags & OF_SELECTED)) continue;
        if (std::min(at - o->ple_StartZeit, o->ple_EndZeit - at) <= 10000) continue;
        SplitObjectsAtPosition(p, t, at);
        PlayListEntry* right = nullptr;
        for (auto* q = FirstEntry<PlayListEntry>(&t->si_Objects); q; q = NextEntry(q))
          if (q->ple_StartZeit == at) right = q;
        if (right) {
          char name[128] = "";
          if (m->ple_Name[0])
            std::snprintf(name, sizeof name, "%s", m->ple_Name);
          else if (cd)
            std::snprintf(name, sizeof name, "Track %ld", static_cast<long>(m->ple_ObjectId));
          std::snprintf(right->ple_Name, sizeof right->ple_Name, "%s", name);
        }
        any = true;
        break;
      }
    }
  }
  if (!any) return;
  Redraw(p);
  SaveUndoSnapshot(p, IDS_UNDO_SPLIT_OBJECTS, 0, 0);
}

// Whether the VIP shows the markers of its objects' sources.
bool ShowsSourceMarkers(ProjektInfo* p) {
  return IsVip(p) && (((p->pi_Flags & 0x100000) && GetCurrentDisplay(p) != 0) || (DrawModeExtras(p) & 0x1));
}

// Split at audio markers: every selected object is split at each marker of
// its source that lies strictly inside the span it plays, the new part named
// after the marker (or after the object); splitting goes on in that part.
void OpSplitAtAudioMarkers(ProjektInfo* p, UINT, LONG) {
  if (!RequireVip(p)) return;
  bool any = false;
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) {
    std::vector<PlayListEntry*> chosen;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if ((o->ple_Flags & OF_SELECTED) && o->ple_PI && o->ple_PI->pi_Type == PROJECT_WAVE) chosen.push_back(o);
    for (PlayListEntry* o : chosen) {
      const double speed = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
      std::vector<std::pair<LONG, std::string>> cuts;
      for (auto* m = FirstEntry<PlayListEntry>(&o->ple_PI->pi_Markers); m; m = NextEntry(m)) {
        const LONG at = o->ple_StartZeit + static_cast<LONG>((m->ple_StartZeit - o->ple_SourceStart) / speed);
        if (at > o->ple_StartZeit && at < o->ple_EndZeit) cuts.emplace_back(at, m->ple_Name[0] ? m->ple_Name : o->ple_Name);
      }
      std::sort(cuts.begin(), cuts.end());
      for (const auto& [at, name] : cuts) {
        SplitObjectsAtPosition(p, t, at);
        for (auto* q = FirstEntry<PlayListEntry>(&t->si_Objects); q; q = NextEntry(q))
          if (q->ple_StartZeit == at && q->ple_PI == o->ple_PI) {
            std::snprintf(q->ple_Name, sizeof q->ple_Name, "%s", name.c_str());
            any = true;
          }
      }
    }
  }
  if (!any) return;
  Redraw(p);
  SaveUndoSnapshot(p, IDS_UNDO_SPLIT_OBJECTS, 0, 0);
}

// --- loops ---------------------------------------------------------------------

void OpPhysicalLoop(ProjektInfo* p, UINT, LONG) { BuildPhysicalLoop(p); }
void OpLoopObject(ProjektInfo* p, UINT, LONG) { BuildLoopObject(p); }

// --- tracks --------------------------------------------------------------------

void OpNextTrack(ProjektInfo* p, UINT id, LONG) {
  if (!IsPlainVip(p)) return;
  const LONG t = GetCurrentTrack(p), n = TrackCount(p);
  const LONG to = id == 33828 ? t + 1 : t - 1;
  if (to < 0 || to >= n) return;
  SelectTrack(p, to);
  const LONG d = GetCurrentDisplay(p);
  LONG& a = p->pi_VisibleStartChannels[d];
  LONG& b = p->pi_VisibleEndChannels[d];
  if (b >= a) {
    if (to >= b) { ++a; ++b; }
    if (to < a) { --a; --b; }
  }
  Redraw(p);
}

void OpMinimise(ProjektInfo* p, UINT id, LONG) {
  if (!IsVip(p)) return;
  const LONG current = GetCurrentTrack(p);
  LONG i = 0;
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t), ++i)
    for (DisplayInfo& di : t->si_Displays) {
      if (id == 33748 && i == current) di.di_Minimized = di.di_Minimized ? 0 : -1;
      if (id == 33750) di.di_Minimized = i == current ? 0 : -1;
      if (id == 33751) di.di_Minimized = 0;
    }
  UpdateProjectViews(p, 1);
}

SampleInfo* MonoPartner(SampleInfo* t);

// The input channel mode of the current track; an armed track gives way to
// no other track on its device but keeps to the channel limit.
void OpInputMode(ProjektInfo* p, UINT, LONG mode) {
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  if (!t) return;
  t->si_RecInput = mode;
  UpdateRecordButtonText(p, t, true);
  if (t->si_TrackFlags & TF_ARMED) ResolveInputConflicts(p, t->si_RecDevice, t, mode, true);
  RestartInputMonitoring(p);
  Redraw(p);
}

void OpInputDevice(ProjektInfo* p, UINT id, LONG) {
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  if (!t) return;
  // An armed track keeps its input while a recording runs.
  const bool armed = (t->si_TrackFlags & 0x10000100) != 0;
  if (armed && IsRecordFlagSet()) return;
  const LONG n = static_cast<LONG>(id - 34100);
  const bool changed = n != t->si_RecDevice;
  if (changed) t->si_TrackFlags |= 0x200;
  t->si_RecDevice = n;
  if (SampleInfo* partner = MonoPartner(t)) {
    if (changed) partner->si_TrackFlags |= 0x200;
    partner->si_RecDevice = n;
    UpdateRecordButtonText(p, partner, true);
  }
  if (t->si_TrackFlags & TF_ARMED) ResolveInputConflicts(p, n, t, t->si_RecInput, true);
  UpdateRecordButtonText(p, t, true);
  RestartInputMonitoring(p);
  Redraw(p);
}

void OpBusSwitch(ProjektInfo* p, UINT id, LONG) {
  SampleInfo* t = IsPlainVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  if (!t) return;
  t->si_TrackKind ^= id == 33830 ? 0x2 : 0x4;
  UpdateProjectViews(p, 1);
}

// Track switches: bit 0 mute, 0x4 solo, 0x40 lock, 0x100 record armed,
// 0x4000 volume curve, 0x40000 panorama curve; bit 31 a mute held by 33901.
constexpr DWORD kTrackMute = 0x1, kTrackSolo = 0x4, kTrackLock = 0x40, kTrackArmed = 0x100,
                kTrackVolumeCurve = 0x4000, kTrackPanCurve = 0x40000, kTrackMuteHeld = 0x80000000u;

void OpTrackSwitch(ProjektInfo* p, UINT id, LONG bit) {
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  if (!t) return;
  const DWORD b = static_cast<DWORD>(bit);
  if (id == 33827) {
    // Solo-exclusive: the track alone is solo.
    for (SampleInfo* o = FirstTrack(p); o; o = NextEntry(o)) o->si_TrackFlags &= ~kTrackSolo;
    t->si_TrackFlags |= kTrackSolo;
  } else if (id == 33901) {
    if (!(t->si_TrackFlags & kTrackMuteHeld)) {
      t->si_TrackFlags |= kTrackMuteHeld;
      if (t->si_TrackFlags & kTrackMute) SyncMuteButtonState(p, t, true, true);
    } else {
      t->si_TrackFlags ^= kTrackMute;
    }
  } else {
    t->si_TrackFlags ^= b;
  }
  if (b == kTrackSolo) UpdateTrackSoloStates(p);
  if (b == kTrackMute || b == kTrackSolo) {
    // The mixer's switches show the same mute and solo.
    for (SampleInfo* o = FirstTrack(p); o; o = NextEntry(o)) {
      DWORD& mix = o->si_Effects.te_Flags;
      mix = (o->si_TrackFlags & kTrackMute) ? mix | STRIP_MUTE : mix & ~DWORD{STRIP_MUTE};
      mix = (o->si_TrackFlags & kTrackSolo) ? mix | STRIP_SOLO : mix & ~DWORD{STRIP_SOLO};
    }
    RefreshMixerSwitches(p);
  }
  if (b == kTrackMute || b == kTrackArmed) SaveUndoSnapshot(p, 584, 0, 0);
  UpdateProjectViews(p, 1);
}

// The object editor opens on the current track's selected object, or closes.
void OpObjectEditor(ProjektInfo* p, UINT, LONG) { OpenObjectEditor(p, GetCurrentTrack(p), nullptr); }

// The view and zoom memories: store 1-4, store zoom 1-4, get 1-4, get zoom 1-4.
void OpMemory(ProjektInfo* p, UINT id, LONG) { RunMemoryCommand(p, id); }

void OpInsertTracks(ProjektInfo* p, UINT, LONG mode) { ::InsertTracks(p, mode, 1); }
// Add several Tracks: 1 to 99 stereo tracks, as many as the user asks for.
void OpAddTracks(ProjektInfo* p, UINT, LONG mode) {
  if (!RequireVip(p)) return;
  LONG count = 2;
  if (!NumberDialog(753, 752, &count) || count < 1 || count > 99) return;
  ::InsertTracks(p, mode, count);
}

// The partner of a track of a mono pair (left and right on consecutive tracks).
SampleInfo* MonoPartner(SampleInfo* t) {
  if (!t || t->si_Channels == 2) return nullptr;
  if (t->si_Flags & SI_LEFT) return NextEntry(t);
  if (t->si_Flags & SI_RIGHT) return PrevEntry(t);
  return nullptr;
}

// Output n of the current track; while playing only an output whose play
// unit is open.
void OpOutput(ProjektInfo* p, UINT id, LONG) {
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  const LONG n = static_cast<LONG>(id - 34000);
  if (!t || n < 0 || n >= kPlayUnitCount) return;
  if (IsPlaying() && g_AudioOutUnits[n].pu_State == UNIT_CLOSED) return;
  GetTrackRouting(t)->tr_Target = n;
  if (t->si_Channels == 2) t->si_TrackKind &= ~static_cast<DWORD>(ROUTE_TO_SUBMIX);
  if (SampleInfo* partner = MonoPartner(t)) {
    GetTrackRouting(partner)->tr_Target = n;
    UpdateMuteButtonText(p, partner, false);
    UpdateStripLabel(p, partner);
  }
  UpdateMuteButtonText(p, t, false);
  UpdateStripLabel(p, t);
  // At most four play devices at a time.
  CheckOutputDeviceLimit(p);
  UpdateProjectViews(p, 1);
}

// The n-th submix bus after the current track, or null.
SampleInfo* NthSubmixAfter(ProjektInfo* p, LONG n, LONG* index) {
  const LONG current = GetCurrentTrack(p);
  LONG i = 0, found = 0;
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t), ++i) {
    if (i <= current || !(t->si_TrackKind & ROUTE_IS_SUBMIX)) continue;
    if (found++ == n) {
      if (index) *index = i;
      return t;
    }
  }
  return nullptr;
}

void OpBusRouting(ProjektInfo* p, UINT id, LONG) {
  SampleInfo* t = IsPlainVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  LONG target = -1;
  if (!t || !NthSubmixAfter(p, static_cast<LONG>(id - 34800), &target)) return;
  for (SampleInfo* s : {t, MonoPartner(t)}) {
    if (!s) continue;
    GetTrackRouting(s)->tr_Target = target;
    s->si_TrackKind |= ROUTE_TO_SUBMIX;
  }
  UpdateProjectViews(p, 1);
}

void OpWholeTracks(ProjektInfo* p, UINT id, LONG) {
  if (!IsVip(p)) return;
  switch (id) {
    case 33284: DeleteTrackRange(p, 1, 0x12); break;
    case 33285: CopyTrackRangeToClip(p, 1); break;
    case 33286: PasteTrackClip(p, 1, CE_RIPPLE); break;
    case 33288: CutTrackRangeToClip(p, 1, 0x12); break;
    default: break;
  }
}

// Objects to the range start (the play position while playing).
void OpObjectsToCursor(ProjektInfo* p, UINT, LONG) {
  if (!IsVip(p)) return;
  const LONG at = IsPlaying() ? GetPlayPosition(p) : RangeStart(p);
  bool moved = false;
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t)) {
    std::vector<PlayListEntry*> mine;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Flags & OF_SELECTED) mine.push_back(o);
    for (PlayListEntry* o : mine) {
      MoveObjectOnTrack(o, at - o->ple_StartZeit);
      RemoveListEntry(o, &t->si_ObjectCount);
      InsertObjectSorted(o, t);
      moved = true;
    }
    if (!mine.empty()) UpdateTrackOverlaps(p, t);
  }
  if (!moved) return;
  MarkVipModified(p);
  Redraw(p);
  SaveUndoSnapshot(p, 571, 0, 0);
}

// Zero crossings of the first channel: mode 0 the end to the next one, 1
// the start to the next, 2 the end to the previous, 3 the start to the
// previous.
LONG ZeroCrossing(ProjektInfo* p, LONG from, bool forward) {
  SampleInfo* si = FirstTrack(p);
  if (!si || p->pi_Length <= 0) return from;
  const LONGLONG k = si->si_Channels > 1 ? si->si_Channels : 1;
  const LONG chunk = 4096;
  std::vector<float> buf(static_cast<size_t>(chunk * k));
  auto read = [&](LONG at, LONG n) {
    VPointer* r = CreatePointer(si, at * k, 0, __FILE__, __LINE__, 0);
    if (!r) return false;
    for (LONG i = 0; i < n * k; ++i) buf[static_cast<size_t>(i)] = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return true;
  };
  // A crossing at x: the sample at x is 0, or it and its predecessor are
  // both off zero and differ in sign.
  auto crossing = [](float v, float prev) { return v == 0 || (prev != 0 && (v > 0) != (prev > 0)); };
  float before = 0;
  if (forward) {
    bool first = true;
    for (LONG at = std::max<LONG>(from, 0); at < p->pi_Length; at += chunk) {
      const LONG n = std::min<LONG>(chunk, p->pi_Length - at);
      if (!read(at, n)) return from;
      for (LONG i = 0; i < n; ++i) {
        const float v = buf[static_cast<size_t>(i * k)];
        if (!first && at + i > from && crossing(v, before)) return at + i;
        before = v;
        first = false;
      }
    }
    return p->pi_Length;
  }
  for (LONG end = std::min(from, p->pi_Length); end > 0; end -= chunk) {
    const LONG at = std::max<LONG>(end - chunk, 0), n = end - at;
    if (!read(at, n)) return from;
    for (LONG i = n - 1; i >= 1; --i) {
      const float v = buf[static_cast<size_t>(i * k)], prev = buf[static_cast<size_t>((i - 1) * k)];
      if (at + i < from && crossing(v, prev)) return at + i;
    }
  }
  return 0;
}

void SnapRangeToZeroCrossing(ProjektInfo* p, LONG mode) {
  if (!p) return;
  LONG a = RangeStart(p), b = RangeEnd(p);
  if (mode == 0) b = ZeroCrossing(p, b, true);
  if (mode == 1) a = ZeroCrossing(p, a, true);
  if (mode == 2) b = ZeroCrossing(p, b, false);
  if (mode == 3) a = ZeroCrossing(p, a, false);
  if (a > b) std::swap(a, b);
  SetRangeTo(p, a, b);
}

void OpZeroCrossing(ProjektInfo* p, UINT, LONG mode) {
  if (!IsWave(p)) return;
  if (mode < 0) {
    if (!RequireWaveProjectKind(p)) return;
    SnapRangeToZeroCrossing(p, 1);
    SnapRangeToZeroCrossing(p, 2);
    return;
  }
  SnapRangeToZeroCrossing(p, mode);
}

// --- processing ----------------------------------------------------------------

bool WaveGuard(ProjektInfo* p) { return RequireWaveProject(p, 1) && IsWave(p); }

void OpReverse(ProjektInfo* p, UINT, LONG) {
  if (WaveGuard(p)) ReverseRange(p);
}
void OpInvert(ProjektInfo* p, UINT, LONG mask) {
  if (WaveGuard(p)) InvertPhase(p, static_cast<int>(mask));
}
void OpWaveformGenerator(ProjektInfo* p, UINT, LONG) { RunWaveformGenerator(p); }
void OpRemoveSilence(ProjektInfo* p, UINT, LONG) { RemoveSilenceDialog(p); }
void OpFilter(ProjektInfo* p, UINT, LONG) {
  if (RequireWaveProject(p, 0)) FilterDialog(p);
}
void OpSmpteGenerator(ProjektInfo* p, UINT, LONG) { SmpteGeneratorDialog(p); }
// Change Sample Rate: a wave project into a new project at the chosen rate;
// a VIP standing for a wave file then plays its converted wave project.
void OpChangeSampleRate(ProjektInfo* p, UINT, LONG) {
  if ((IsWave(p) || IsWaveEditVip(p)) && CheckProjectWritable(p, 1, 0)) ChangeSampleRate(p);
}
// Remove unused Samples: a wave project loses what no VIP plays; a VIP does
// that for its sources after asking, and must be saved then.
void OpRemoveUnused(ProjektInfo* p, UINT, LONG) {
  if (!p || !CheckProjectWritable(p, 1, 0)) return;
  if (IsWave(p)) {
    RemoveUnusedSamples(p);
    return;
  }
  if (!IsVip(p) || !RemoveUnusedSamplesOfVip(p)) return;
  ++p->pi_Changes;
  UpdateProjectStatusText(p);
  MessageBoxText(
      LoadResString(676, "Please save your project first !\nAll previous copies of these project are invalid."),
      MB_OK);
}

// The in-place editor of the current track's volume (33895) or panorama
// (33896) value.
void OpLevelEditor(ProjektInfo* p, UINT id, LONG) {
  if (IsVip(p)) OpenTrackLevelEditor(p, GetCurrentTrack(p), id == 33895 ? LEVEL_VOLUME : LEVEL_PANORAMA);
}

// Wave editing of an object: its source opens for destructive editing with
// the VIP's range mapped into it when the range lies within the object,
// else with the object's region as its range.
PlayListEntry* ObjectForWaveEditing(ProjektInfo* p) {
  const LONG current = GetCurrentTrack(p);
  PlayListEntry* before = nullptr;
  LONG i = 0;
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t), ++i)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & OF_SELECTED) || !o->ple_PI) continue;
      if (i == current) return o;
      if (i < current) before = o;
    }
  return before;
}
void OpWaveEditing(ProjektInfo* p, UINT, LONG) {
  if (!IsVip(p)) return;
  StopPlayback(1);
  PlayListEntry* o = ObjectForWaveEditing(p);
  if (!o || !IsWave(o->ple_PI)) return;
  ProjektInfo* wave = o->ple_PI;
  if (IsRecordingRunning() && (wave->pi_Flags & 0x200)) return;
  LONG a = 0, b = 0;
  const bool mapped = MapVipRangeToSource(p, o, &a, &b);
  ProjektInfo* shown = FindVipOfWaveProject(wave);
  if (!shown) {
    shown = wave;
    wave->pi_Status &= ~static_cast<DWORD>(PS_STANDS_FOR_WAVE);
    if (!GetProjectFrame(wave)) CreateProjectWindow(wave);
  }
  // The range once the window is there (a new window starts on the whole project).
  if (mapped) {
    wave->pi_RangeInfo.ri_Left = a;
    wave->pi_RangeInfo.ri_Right = b;
    wave->pi_RangeInfo.ri_StartChannel = wave->pi_RangeInfo.ri_EndChannel = -1;
  } else {
    SelectObjectSource(wave, o);
  }
  if (CFrameWnd* frame = GetProjectFrame(shown)) {
    frame->ShowWindow(SW_SHOW);
    frame->ActivateFrame();
  }
  ActivateProject(shown, 0x1);
  Redraw(shown);
}

// Stereo material: a wave project whose first channel record is stereo, the
// first selected object of a VIP playing one, or a wave file of two
// channels edited as objects.
bool IsStereoMaterial(ProjektInfo* p) {
  SampleInfo* c = nullptr;
  if (IsWave(p) && p->pi_Length > 0 && !(p->pi_Status & PS_READ_ONLY)) {
    c = FirstEntry<SampleInfo>(&p->pi_Channels);
  } else if (IsWaveEditVip(p)) {
    WAVEFORMATEX f{};
    return GetVipWaveFormat(p, &f) && f.nChannels == 2;
  } else if (IsPlainVip(p)) {
    if (PlayListEntry* o = FindFirstSelectedObject(p)) c = o->ple_SI;
  }
  return c && c->si_Channels == 2;
}

// Stereo to mono: a wave file edited as objects goes through "Save in new
// Format"; wave projects and a VIP's selected object split into two mono
// projects.
void OpStereoToMono(ProjektInfo* p, UINT, LONG) {
  if (!p) return;
  if (IsWaveEditVip(p)) {
    if (IsStereoMaterial(p)) BounceProject(p, 1);
    return;
  }
  AbortableAction action;
  if (SplitStereoToMono(p, RangeStart(p), RangeEnd(p), nullptr, nullptr)) UpdateProjectViews(p, 0);
}
// Doubling and halving the samples of a wave project. A project a VIP
// plays is not halved: its objects would point past the new end.
void OpDoubleSamples(ProjektInfo* p, UINT, LONG) {
  if (RequireWaveProject(p, 0) && IsWave(p)) ChangeSampleCount(p, 1);
}
void OpHalveVip(ProjektInfo* p, UINT, LONG);
void OpHalveSamples(ProjektInfo* p, UINT, LONG) {
  if (IsPlainVip(p)) {
    OpHalveVip(p, 0, 0);
    return;
  }
  if (!IsWave(p) || !CheckProjectWritable(p, 1, 0)) return;
  if (FindVipUsingProject(p)) {
    MessageBoxText(LoadResString(21257, "This project is used by a virtual project and cannot be cut!"), MB_OK);
    return;
  }
  ChangeSampleCount(p, 0);
}
void OpFade(ProjektInfo* p, UINT, LONG) {
  if (WaveGuard(p)) FadeDialog(p);
}
void OpSetZero(ProjektInfo* p, UINT, LONG) {
  if (RequireWaveProject(p, 1)) SetSilence(p);
}
void OpScale(ProjektInfo* p, UINT, LONG direction) {
  if (WaveGuard(p)) ScaleAmplitude(p, static_cast<int>(direction));
}
void OpDifferentiate(ProjektInfo* p, UINT, LONG) {
  if (IsWave(p)) DifferentiateRange(p);
}
void OpRescale(ProjektInfo* p, UINT, LONG) {
  if (!CheckProjectWritable(p, 1, 0)) return;
  AbortableAction action;
  ActionKind = 4;
  RescaleFloatSamples(p);
  ActionKind = 0;
}
void OpQuickNormalize(ProjektInfo* p, UINT, LONG) {
  // A VIP's selected objects (in a wave file edited as objects, the object
  // over the range) get the volume that brings their peak to the quick
  // level, each its own with the quick preset's independent choice.
  if (IsVip(p)) {
    PlayListEntry* edited = nullptr;
    if (IsWaveEditVip(p) && !PrepareVipRangeForEdit(p, 0, nullptr, nullptr, nullptr, &edited, -1, -1)) return;
    NormalizeToLevel(p, edited, 0, g_QuickNormalizeLevel * 0.01, (g_Settings.Flags4 & 0x10) != 0);
    return;
  }
  if (IsWave(p)) NormalizeRange(p, g_QuickNormalizeLevel);
}
void OpReverbNothing(ProjektInfo* p, UINT, LONG) { RequireWaveProject(p, 0); }

// Offline effects by number (module for effect 200); those built here run,
// the others are not offered (their entries are disabled).
bool OfflineEffectBuilt(LONG effect) {
  return effect == 1 || effect == 5 || effect == 8 || effect == 9 || effect == 10 || effect == 17 || effect == 30 ||
         effect == 32 || effect == 34 || effect == 35 || effect == 69 || effect == 200;
}
// A wave file edited as objects: the objects over the VIP's range (all of
// it when none is marked, which then becomes the range) are split at its
// ends and become the selection, so that only the range is processed.
bool SelectWaveEditSpan(ProjektInfo* p) {
  LONG a = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  LONG b = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (a >= b) {
    a = 0;
    b = p->pi_Length;
    SetRangeFromTo(p, a, b);
  }
  if (a >= b) return false;
  SplitObjectsAtRange(p, a, b, 0);
  int selected = 0;
  for (SampleInfo* t = FirstTrack(p); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      const bool in = o->ple_StartZeit < b && o->ple_EndZeit > a && o->ple_PI;
      if (in) {
        o->ple_Flags |= OF_SELECTED;
        ++selected;
      } else {
        o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
      }
    }
  return selected > 0;
}

// Whether the effect runs on a VIP's selected objects: every built one.
bool OfflineEffectRunsOnObjects(LONG effect) { return OfflineEffectBuilt(effect); }

// The effects with a dialog on a VIP's selected objects: the dialog opens
// for the first selected object's source over its span, as for a wave
// project (the FFT filter's for the VIP, whose object it analyses), and
// the confirmed effect then runs over every selected span.
int RunDialogEffectOnObjects(ProjektInfo* vip, LONG effect) {
  PlayListEntry* first = FindFirstSelectedObject(vip);
  ProjektInfo* source = first ? first->ple_PI : nullptr;
  if (!source || !IsValidWaveProject(source) || source->pi_Length <= 0) return 0;
  const LONG a = std::clamp<LONG>(std::min(first->ple_SourceStart, first->ple_SourceEnd), 0, source->pi_Length);
  const LONG b = std::clamp<LONG>(std::max(first->ple_SourceStart, first->ple_SourceEnd), 0, source->pi_Length);
  SetRangeFromTo(source, a, b);
  ObjectSpanEffect apply;
  std::function<void()> after = [] {};
  switch (effect) {
    case 5: {
      ProjektInfo* noise = RunClassicNoiseReductionDialog(source);
      if (!noise) return 0;
      apply = [noise](ProjektInfo* t, LONG s, LONG e) { return ApplyClassicNoiseReduction(t, noise, s, e); };
      after = [] { FreeClassicNrProfiles(); };
      break;
    }
    case 10:
      if (!RunDeclipDialog(source)) return 0;
      apply = [](ProjektInfo* t, LONG s, LONG e) { return ApplyDeclip(t, s, e - s) >= 0 ? 1 : 0; };
      break;
    case 30: {
      ProjektInfo* response = RunRoomSimulatorDialog(source);
      if (!response) return 0;
      // A stereo room on a mono object: the object is made stereo first.
      if (RoomOutputIsStereo(source, response) && !ExpandMonoToStereo(vip, a, b, 0, nullptr, nullptr)) return 0;
      apply = [response](ProjektInfo* t, LONG s, LONG e) {
        ApplyRoomSimulator(t, response, s, e, 0);
        return 1;
      };
      break;
    }
    case 32:
    case 35:
      if (!(effect == 32 ? RunFftFilterDialog(vip) : RunDehisserDialog(source))) return 0;
      apply = [effect](ProjektInfo* t, LONG s, LONG e) {
        g_Engine.enginePreview = 0;
        if (effect == 35) {
          SetSpectralToolKernel(2, nullptr);
          RegisterDehisser();
        }
        return ApplyFftFilter(t, t, s, e, effect == 32 ? 1 : 2);
      };
      after = [] {
        if (g_ReleaseBuffersAfterRun == 1) FreeFftFilterBuffers();
        g_ReleaseBuffersAfterRun = 0;
      };
      break;
    case 34: {
      ProjektInfo* noise = RunNoiseReductionDialog(source);
      if (!noise) {
        FreeNoiseReductionBuffers();
        return 0;
      }
      apply = [noise](ProjektInfo* t, LONG s, LONG e) {
        g_Engine.enginePreview = 0;
        return ApplyNoiseReduction(t, noise, s, e) == 0 ? 1 : 0;
      };
      after = [] {
        FreeFftFilterBuffers();
        FreeNoiseReductionBuffers();
      };
      break;
    }
    case 69:
      if (!RunDistortionDialog(source)) return 0;
      apply = [](ProjektInfo* t, LONG s, LONG e) { return ApplyDistortion(t, &g_DistortionRecord, s, e - s, s, 0); };
      break;
    default: return 0;
  }
  if (g_CurrentProject != vip) ActivateProject(vip, 0x3);
  const int done = RunOfflineEffectOnObjects(vip, effect, 0.0, 0, -1, nullptr, apply);
  after();
  return done;
}

// The effects the host has a dialog (or a direct run) for; the commands
// also pass ids without one (14, 37).
bool HasOfflineDialogCase(LONG effect) {
  switch (effect) {
    case 1: case 2: case 3: case 4: case 5: case 8: case 9: case 10: case 15: case 16: case 17:
    case 30: case 31: case 32: case 34: case 35: case 38: case 39: case 69: case 200: return true;
    default: return false;
  }
}

// Whether the host finds material to run on: a wave project always (its
// range or all of it), a VIP its first selected object, a wave file edited
// as objects an object of the first track over its range (all of it when
// none is marked). Only looks: nothing is split or selected.
bool OfflineMaterialFound(ProjektInfo* p) {
  if (IsWave(p)) return true;
  if (!IsVip(p)) return false;
  if (!IsWaveEditVip(p)) return FindFirstSelectedObject(p) != nullptr;
  LONG a = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  LONG b = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (a >= b) {
    a = 0;
    b = p->pi_Length;
  }
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (auto* o = first ? FirstEntry<PlayListEntry>(&first->si_Objects) : nullptr; o; o = NextEntry(o))
    if (o->ple_StartZeit < b && o->ple_EndZeit > a && o->ple_PI && IsValidWaveProject(o->ple_PI)) return true;
  return false;
}

void RunOfflineEffect(ProjektInfo* p, LONG effect, int quick, LONG module) {
  if (!OfflineEffectBuilt(effect)) {
    // An id without a dialog ends once the material is found, changing
    // nothing, with the project's window in front and focused.
    if (!HasOfflineDialogCase(effect) && OfflineMaterialFound(p)) ActivateProject(p, 0x2);
    return;
  }
  if (IsVip(p) && !OfflineEffectRunsOnObjects(effect)) return;
  // A wave file edited as objects: a module's editor is asked before the
  // objects are split, so that a cancel leaves them as they were.
  CAudioEffChain** chain = nullptr;
  if (IsWaveEditVip(p)) {
    if (effect == 200 && !(chain = ConfirmModuleChain(module))) {
      ActivateProject(p, 0x2);  // a refused editor, as a cancelled dialog
      return;
    }
    if (!SelectWaveEditSpan(p)) return;
  }
  if (!RequireSixteenBit(p, effect)) return;
  // A VIP: the selected objects' material.
  // Normalize asks its dialog first (which may also do it virtually).
  const int sideMode = (p->pi_Options & PO_PROCESS_LEFT_ONLY) ? 2 : (p->pi_Options & PO_PROCESS_RIGHT_ONLY) ? 1 : 0;
  if (effect == 1 && !quick) {
    if (!RunNormalizeDialog(p, nullptr, sideMode)) {
      ActivateProject(p, 0x2);
      return;
    }
    g_NormalizeLevel = std::lround(g_Settings.NormFaktor);
  }
  // A run ends with its project's window in front and focused, also after
  // its dialog was cancelled; a VIP without a selected object is refused
  // unchanged.
  if (IsVip(p)) {
    const bool material = FindFirstSelectedObject(p) != nullptr;
    if (effect == 1 || effect == 8 || effect == 9 || effect == 200)
      RunOfflineEffectOnObjects(p, effect, quick ? g_QuickNormalizeLevel : g_NormalizeLevel, module, -1, chain);
    else if (effect == 17)
      RunResampleEffectOnObjects(p);
    else
      RunDialogEffectOnObjects(p, effect);
    if (material && IsValidVip(p)) ActivateProject(p, 0x2);
    return;
  }
  if (!IsWave(p)) return;
  // A run that makes a new project (a mono source's stereo room) leaves
  // that one in front.
  auto waveProjects = [] {
    int n = 0;
    for (auto* w = g_GlobalInfo ? FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects) : nullptr; w;
         w = NextEntry(w))
      ++n;
    return n;
  };
  const int before = waveProjects();
  OfflineEffectRun run;
  switch (effect) {
    case 200: RunModuleChainOffline(p, module); break;
    case 1: NormalizeRange(p, quick ? g_QuickNormalizeLevel : g_Settings.NormFaktor); break;
    case 5: RunClassicNoiseReductionEffect(p); break;
    case 8: RemoveDcOffset(p); break;
    case 9: SwitchChannels(p); break;
    case 10: RunDeclipEffect(p); break;
    case 17: RunResampleEffect(p); break;
    case 30: RunRoomSimulatorEffect(p); break;
    case 32: RunFftFilterEffect(p); break;
    case 34: RunNoiseReductionEffect(p); break;
    case 35: RunDehisserEffect(p); break;
    case 69: RunDistortionEffect(p); break;
    default: break;
  }
  if (IsValidWaveProject(p) && waveProjects() <= before) ActivateProject(p, 0x2);
}
void OpOffline(ProjektInfo* p, UINT, LONG code) { RunOfflineEffect(p, code & 0xFFFF, 0, code >> 16); }

// Get Noise Sample: the range's samples (of the first selected object's
// source in a VIP) copied into the temporary wave project "NoiseSample"; an
// aborted copy leaves no half-made project behind.
void OpNoiseSample(ProjektInfo* p, UINT, LONG) {
  if (!p) return;
  if (!HasRange(p)) {
    MsgNoRangeMarked();
    return;
  }
  ProjektInfo* source = p;
  LONG from = RangeStart(p), count = RangeEnd(p) - RangeStart(p);
  if (IsVip(p)) {
    if (IsWaveEditVip(p) && !PrepareVipRangeForEdit(p, 0, nullptr, nullptr, nullptr, nullptr, -1, -1)) return;
    PlayListEntry* o = FindFirstSelectedObject(p);
    if (!o || !o->ple_PI) {
      MessageBoxText(LoadResString(21250, "No objects selected"), MB_OK);
      return;
    }
    if (RangeStart(p) < o->ple_StartZeit || RangeEnd(p) > o->ple_EndZeit) {
      MessageBoxText(LoadResString(262, "The marked range is outside the selected object!"), MB_OK);
      return;
    }
    const double speed = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
    source = o->ple_PI;
    count = static_cast<LONG>(count * speed);
    from = static_cast<LONG>((o->ple_SourceStart + RangeStart(p) - o->ple_StartZeit) * speed);
  }
  if (!IsWave(source) || count <= 0) return;
  AbortableAction action(true);
  ProjektInfo* noise = CreateNoiseSampleProject(source, nullptr);
  if (!noise) return;
  bool ok = SetProjectLength(noise, count) != 0;
  SampleInfo* to = FirstEntry<SampleInfo>(&noise->pi_Channels);
  for (SampleInfo* si = FirstEntry<SampleInfo>(&source->pi_Channels); ok && si && to;
       si = NextEntry(si), to = NextEntry(to)) {
    const LONGLONG k = si->si_Channels > 1 ? si->si_Channels : 1;
    ok = CopySampleData(si, to, from * k, 0, static_cast<LONGLONG>(count) * k, 263, 1) && ActionContinue;
  }
  if (!ok) {
    CloseAndDeleteProject(noise);
    return;
  }
  ResetProjectView(noise);
  ClearWaveProjectModified(noise);
  ActivateProject(p, 0);
}

// Bit resolution: the dialog of every resolution (32914; a wave file
// edited as objects goes through "Save in new Format"), and the direct
// conversions to 16-bit integer (arg 0) and 32-bit float (arg 1).
void OpBitResolutionDialog(ProjektInfo* p, UINT, LONG) {
  if (!RequireWaveProject(p, 1)) return;
  if (IsWaveEditVip(p)) {
    BounceProject(p, 1);
    return;
  }
  if (IsWave(p)) RunBitResolutionDialog(p);
}
void OpConvertBits(ProjektInfo* p, UINT, LONG choice) {
  if (RequireWaveProjectKind(p) && IsWave(p)) ConvertProjectBits(p, choice, nullptr, nullptr, 1);
}

// New object from a wave file edited as objects: what its VIP plays over
// its range (all of it for a cursor) goes through the object clipboard to
// the target track at the range start, named after the file.
void NewObjectFromEditedWave(ProjektInfo* p, ProjektInfo* edited) {
  RangeInfo span = edited->pi_RangeInfo;
  const bool whole = span.ri_Left == span.ri_Right;
  if (span.ri_Left > span.ri_Right) std::swap(span.ri_Left, span.ri_Right);
  span.ri_StartChannel = span.ri_EndChannel = 0;
  if (!CopyTrackSpanToClip(edited, &span, whole ? 1 : 0)) return;
  const LONG track = GetRangeFirstTrack(p);
  RangeInfo place{};
  place.ri_Left = RangeStart(p);
  place.ri_StartChannel = place.ri_EndChannel = track;
  char name[sizeof edited->pi_Name];
  host::CopyBounded(name, sizeof name, edited->pi_Name);
  *const_cast<char*>(FindExtension(name)) = '\0';
  const int pasted = PasteClipAt(p, edited, &place, 0, 0, 0, name);
  if (ProjektInfo* clip = FindClipProject(PROJECT_VIP)) CloseProject(clip);
  if (!pasted) return;
  if (SampleInfo* t = GetVipTrack(p, track)) MarkTrackChanged(p, t);
  RedrawChangedTracks(p);
  SaveUndoSnapshot(p, 542, 0, 0);
}

// New object: the current wave project's range (all of it for a cursor)
// as objects from the range's first track at the range start.
void OpNewObject(ProjektInfo* p, UINT, LONG) {
  if (!RequireVip(p)) return;
  ProjektInfo* source = g_GlobalInfo ? g_GlobalInfo->gi_CurrentWaveProject : nullptr;
  if (!IsWave(source)) return;
  // A wave file edited as objects shows in the window of its VIP.
  ProjektInfo* edited = FindVipOfWaveProject(source);
  if (edited && edited != p && IsWaveEditVip(edited)) {
    if (edited->pi_Window) NewObjectFromEditedWave(p, edited);
    return;
  }
  if (!source->pi_Window) return;
  if (source->pi_RangeInfo.ri_Left == source->pi_RangeInfo.ri_Right) {
    source->pi_RangeInfo.ri_Left = 0;
    source->pi_RangeInfo.ri_Right = source->pi_Length;
    Redraw(source);
  }
  if (!InsertWaveObjects(p, RangeStart(p), GetRangeFirstTrack(p), kDefaultObjectColour2, kDefaultObjectColour1, 0,
                         nullptr, 1, nullptr, 0))
    return;
  SaveUndoSnapshot(p, 542, 0, 0);
  Redraw(p);
}

// The effect chain editor of the first selected object (its default chain
// made first when it has none) and of the master.
void OpObjectChain(ProjektInfo* p, UINT, LONG) {
  PlayListEntry* o = IsVip(p) ? FindFirstSelectedObject(p) : nullptr;
  if (!o) return;
  if (!FirstChain(o->ple_FXChains, o->ple_FXChainCount) && !CreateObjectFXChain(o, nullptr, -1)) return;
  EditChainsTogether(o->ple_FXChains, o->ple_FXChainCount);
  Redraw(p);
}
void OpMasterChain(ProjektInfo* p, UINT, LONG) {
  LONG* count = nullptr;
  CAudioEffChain*** chains = IsVip(p) ? GetChannelEffectChains(p, 0, &count) : nullptr;
  if (!chains || !count) return;
  if (!FirstChain(*chains, *count) && !InitMasterFXChain(p)) return;
  // The master stages' editors work on the current project: while the
  // chain's editor runs it is this one, whichever was current before.
  ProjektInfo* const current = g_CurrentProject;
  g_CurrentProject = p;
  EditChainsTogether(*chains, *count);
  g_CurrentProject = current;
}

// The mixer commands act on the current track, the channel a mixer shows
// selected. Inactive: the track plays on no output until one is chosen.
void OpInactive(ProjektInfo* p, UINT, LONG) {
  SampleInfo* t = IsPlainVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  if (!t) return;
  GetTrackRouting(t)->tr_Target = kTrackInactive;
  t->si_TrackKind &= ~static_cast<DWORD>(ROUTE_TO_SUBMIX);
  if (SampleInfo* partner = MonoPartner(t)) GetTrackRouting(partner)->tr_Target = kTrackInactive;
  UpdateProjectViews(p, 1);
}
// The surround switches of the current track: the 5.1 master (no bits) or
// the LFE alone; either takes the track off a bus onto the current output.
void OpSurround(ProjektInfo* p, UINT id, LONG) {
  SampleInfo* t = IsPlainVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  if (!t) return;
  TrackRouting* r = GetTrackRouting(t);
  r->tr_Surround = id == 33877 ? kSurroundLfe : 0;
  if (t->si_TrackKind & ROUTE_TO_SUBMIX) {
    t->si_TrackKind &= ~static_cast<DWORD>(ROUTE_TO_SUBMIX);
    r->tr_Target = std::max<LONG>(0, GetCurrentWaveOutDevice());
  }
  ++p->pi_Changes;
  UpdateProjectViews(p, 1);
}
void OpBusState(ProjektInfo* p, UINT, LONG) { ToggleMixerBusState(p); }
// Hiding the busses shows them at the minimum track height.
void OpHideBusses(ProjektInfo* p, UINT, LONG) {
  if (!IsPlainVip(p) || CountBusTracks(p) == 0) return;
  p->pi_MinimizeBusses = p->pi_MinimizeBusses ? 0 : 1;
  UpdateProjectViews(p, 1);
}
void OpMixerSetup(ProjektInfo* p, UINT, LONG) { RunMixerSetup(p); }

void OpResetAuxSends(ProjektInfo* p, UINT, LONG) {
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  if (!t || !t->si_Effects.te_Sends) return;
  FreeSendTable(&t->si_Effects.te_Sends);
  ++p->pi_Changes;
  UpdateProjectViews(p, 1);
}

// Mono and stereo conversions of wave projects. A project the linked
// sequencer opened keeps its channels: the sequencer refers to them.
bool RefuseSequencerProject(const ProjektInfo* p) {
  if (!p || !(p->pi_Options & PO_FOR_SEQUENCER)) return false;
  MessageBoxText(LoadResString(116, ""), MB_OK | MB_ICONEXCLAMATION);
  return true;
}
void OpSplitLrWave(ProjektInfo* p, UINT, LONG) {
  if (!p || RefuseSequencerProject(p) || !CheckProjectWritable(p, 1, 0)) return;
  if (IsVip(p)) {
    if (SplitStereoProjectsOfVip(p)) UpdateProjectViews(p, 0);
  } else if (RequireWaveProject(p, 0) && SplitStereoProject(p)) {
    UpdateProjectViews(p, 0);
  }
}
void OpMonoToLr(ProjektInfo* p, UINT, LONG) {
  if (RequireWaveProject(p, 0) && ConvertToStereo(p)) UpdateProjectViews(p, 0);
}
void OpLrToMono(ProjektInfo* p, UINT, LONG) {
  if (RequireWaveProject(p, 0) && !RefuseSequencerProject(p) && ConvertToMono(p)) UpdateProjectViews(p, 0);
}
ProjektInfo* gJoinFirst = nullptr;
bool JoinCandidate(const ProjektInfo* p) {
  return IsWave(p) && p->pi_Length > 0 && p->pi_Mode == 1 && !(p->pi_Flags & SI_STEREO) &&
         !(p->pi_Status & PS_READ_ONLY);
}
void OpJoinMono(ProjektInfo* p, UINT, LONG) {
  if (!RequireWaveProject(p, 0) || RefuseSequencerProject(p)) return;
  if (gJoinFirst && gJoinFirst != p) {
    CompleteMonoJoin(p);
    return;
  }
  ArmMonoJoin(p);
}

// Bouncing: the range mixed onto the current track (16-bit or float), and
// the track bouncing dialog.
void OpBounce(ProjektInfo* p, UINT id, LONG floatSamples) {
  if (id == 33172 && !RequireVip(p)) return;
  if (!IsPlainVip(p)) return;
  StopPlayback(1);
  if (BounceRange(p, static_cast<int>(floatSamples))) ActivateProject(p, 0x1);
}
void OpTrackBouncing(ProjektInfo* p, UINT, LONG) {
  if (!RequireVip(p) || !IsPlainVip(p)) return;
  StopPlayback(1);
  TrackBouncingDialog(p);
}

void OpProcessOnly(ProjektInfo* p, UINT id, LONG) {
  if (!p) return;
  const DWORD mine = id == 33834 ? PO_PROCESS_LEFT_ONLY : PO_PROCESS_RIGHT_ONLY;
  const DWORD other = id == 33834 ? PO_PROCESS_RIGHT_ONLY : PO_PROCESS_LEFT_ONLY;
  p->pi_Options ^= mine;
  p->pi_Options &= ~other;
  Redraw(p);
}

// --- undo ----------------------------------------------------------------------

void RefreshAfterUndo(ProjektInfo* p, int restored) {
  if (restored)
    UpdateProjectViews(p, 0);
  else
    Redraw(p);
}
void OpUndo(ProjektInfo* p, UINT, LONG) {
  if (p) RefreshAfterUndo(p, IsVip(p) ? UndoProject(p, 0) : (UndoProject(p, 0), 0));
}
void OpRedo(ProjektInfo* p, UINT, LONG) {
  if (p) RefreshAfterUndo(p, IsVip(p) ? RedoProject(p) : (RedoProject(p), 0));
}
void OpDeleteUndoLevels(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) ClearUndoSnapshots(p, 0);
}
void OpUndoHistory(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) ShowUndoHistory(p);
}

// --- envelope handles, crossfade editor, managers, silence, takes ---------

void OpDeleteEnvelopeHandles(ProjektInfo* p, UINT, LONG kind) {
  if (RequireVip(p)) DeleteSelectedEnvelopePoints(p, kind);
}
void OpCrossfadeEditor(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) OpenCrossfadeEditor(p);
}
void OpMarkersOnSilence(ProjektInfo* p, UINT, LONG cdMode) {
  if (p) OpenMarkersOnSilence(p, cdMode);
}
void OpDrawSetup(ProjektInfo* p, UINT, LONG) { EditDrawModes(p); }
void OpRangeManager(ProjektInfo* p, UINT, LONG) { OpenRangeManager(p); }
void OpTakeManager(ProjektInfo* p, UINT, LONG) {
  if (RequireVip(p)) ShowTakeManager(p);
}
void OpMarkerManager(ProjektInfo* p, UINT id, LONG) {
  if (id == 33644)
    OpenMarkerManagerForSelection(p);
  else
    OpenMarkerManager(p, nullptr, nullptr);
}
void OpColorSetup(ProjektInfo*, UINT, LONG) { EditColorSetup(); }
void OpPopupList(ProjektInfo* p, UINT id, LONG) { OnPopupListEntry(p, id); }

// --- time units and options ----------------------------------------------------

void OpTimeUnit(ProjektInfo* p, UINT, LONG code) { SetProjectTimeFormat(p, code, 1); }
void OpTrackTimeBase(ProjektInfo*, UINT, LONG) { g_Settings.Flags3 ^= kTrackOneTimeBase; }
void OpSaveBeside(ProjektInfo* p, UINT, LONG) {
  if (!IsWaveEditVip(p)) return;
  // The save marks a VIP whose changes are not in the wave file yet.
  if (SaveVipCompanion(p)) {
    p->pi_Changes = 0;
    UpdateProjectStatusText(p);
  }
}
void OpThreadLanguage(ProjektInfo*, UINT id, LONG) { g_ThreadLocale = id == 33239 ? 1033 : 1031; }

void OpNothing(ProjektInfo*, UINT, LONG) {}

void OpObjectDialog(ProjektInfo* p, UINT id, LONG) {
  if (!IsPlainVip(p)) return;
  if (id == 32911) RenameSelectedObjects(p);
  if (id == 33023) CopyObjectsMultiple(p);
  if (id == 33144) MoveObjectsTo(p);
  if (id == 32981) ShowObjectManager(p);
  if (id == 33395) ObjectsToOriginalTime(p);
  if (id == 33397) SetObjectsOriginalTime(p);
}

void OpLockOptions(ProjektInfo*, UINT, LONG) { EditLockOptions(); }

// Divide samples on a VIP: the wave projects it plays must all be writable.
void OpHalveVip(ProjektInfo* p, UINT, LONG) {
  if (IsPlainVip(p) && CheckVipSourcesWritable(p)) HalveVip(p);
}

void OpStepWidths(ProjektInfo* p, UINT, LONG) {
  if (p) EditMoveStepWidths(p);
}

void OpTrackInfo(ProjektInfo* p, UINT, LONG) {
  if (IsPlainVip(p)) ShowTrackInfo(p, GetCurrentTrack(p));
}

void OpMixer(ProjektInfo* p, UINT, LONG) {
  if (IsMixerWindowOpen()) ToggleMixerWindow(GetMixerVip());
  else ToggleMixerWindow(p);
}

void OpKeyMove(ProjektInfo* p, UINT id, LONG) {
  if (IsPlainVip(p)) RunKeyMoveCommand(p, id);
}

// --- rules ---------------------------------------------------------------------

void Disabled(ProjektInfo*, CCmdUI* ui, LONG) { ui->Enable(FALSE); }
// The mixer: for a VIP, or to close the open one; checked while open.
void RuleMixer(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->Enable((p && p->pi_Type == PROJECT_VIP) || IsMixerWindowOpen());
  ui->SetCheck(IsMixerWindowOpen());
}
void RuleVip(ProjektInfo* p, CCmdUI* ui, LONG plainOnly) { EnableForVip(p, ui, static_cast<int>(plainOnly)); }
// Any VIP, whatever the row's argument.
void RuleAnyVip(ProjektInfo* p, CCmdUI* ui, LONG) { EnableForVip(p, ui, 0); }
void RuleWaveData(ProjektInfo* p, CCmdUI* ui, LONG allow) { EnableForWaveData(p, ui, static_cast<int>(allow)); }
void RuleSelected(ProjektInfo* p, CCmdUI* ui, LONG) { EnableForSelectedObjects(p, ui); }
void RuleTrackRange(ProjektInfo* p, CCmdUI* ui, LONG orCurrent) { EnableForTrackRange(p, ui, static_cast<int>(orCurrent)); }
void RuleClipTarget(ProjektInfo* p, CCmdUI* ui, LONG) { EnableForClipTarget(p, ui); }
void RuleObjectMoves(ProjektInfo* p, CCmdUI* ui, LONG) { EnableForObjectMoves(p, ui); }

void RuleCopy(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->Enable(p && !(p->pi_Flags & 0x20000000) && HasTrackRange(p));
}
void RuleCut(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->Enable(p && !(p->pi_Status & PS_READ_ONLY) && HasTrackRange(p));
}
void RuleOverwrite(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (IsVip(p)) {
    EnableForClipTarget(p, ui);
    return;
  }
  EnableForWaveData(p, ui, 0);
  if (!FindClipProject(PROJECT_WAVE)) ui->Enable(FALSE);
}
void RuleSetSilence(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (IsPlainVip(p))
    EnableForTrackRange(p, ui, 0);
  else
    EnableForWaveData(p, ui, 1);
}
void RuleCopySilence(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (IsVip(p))
    EnableForTrackRange(p, ui, 0);
  else
    EnableForWaveData(p, ui, 0);
}
void RuleCrossfadeEditor(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(IsVip(p)); }
void RuleAutoCrossfade(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (EnablingRulesOn()) ui->Enable(IsVip(p));
  const bool on = InCrossfadeMode(p);
  ui->SetCheck(ui->m_nID == 33051 ? !on : on);
}
void RuleAsymmetric(ProjektInfo* p, CCmdUI* ui, LONG) {
  PlayListEntry* o = LastSelectedObject(p);
  ui->Enable(!InCrossfadeMode(p));
  ui->SetCheck(o && (o->ple_Flags & OF_ASYMMETRIC));
}
void RuleCrossfadeActive(ProjektInfo* p, CCmdUI* ui, LONG) {
  PlayListEntry* o = LastSelectedObject(p);
  ui->SetCheck(o && (o->ple_Flags & OF_CROSSFADE));
}

void RuleVolumeScale(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->Enable(IsVip(p) && !IsWaveEditVip(p));
  ui->SetCheck(p && p->pi_VolumeScale != 0);
}
void RuleFixVertically(ProjektInfo* p, CCmdUI* ui, LONG) { ui->SetCheck(p && (p->pi_RangeInfo.ri_Flags & 0x1)); }
void RuleRangeToSection(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (IsWave(p) && (p->pi_RangeInfo.ri_Flags & 0x1)) ui->Enable(FALSE);
}
void RuleRebuild(ProjektInfo* p, CCmdUI* ui, LONG) {
  EnableUnlessReadOnly(p, ui);
  if (p && ((p->pi_Flags & 0x20000000) || (p->pi_Status & 0x1000000))) ui->Enable(TRUE);
}
void RuleNextSection(ProjektInfo*, CCmdUI* ui, LONG) {
  ui->Enable(TRUE);
  ui->SetCheck(0);
}
void RuleEnabled(ProjektInfo*, CCmdUI* ui, LONG) { ui->Enable(TRUE); }

void RuleRangeAll(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->SetCheck(p && RangeStart(p) == 0 && RangeEnd(p) == p->pi_Length && p->pi_Length > 0);
}
void RuleAtStart(ProjektInfo* p, CCmdUI* ui, LONG) { ui->SetCheck(p && !HasRange(p) && p->pi_RangeInfo.ri_Left == 0); }
void RuleAtEnd(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->SetCheck(p && !HasRange(p) && p->pi_RangeInfo.ri_Left == p->pi_Length);
}
void RuleMarkers(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(p && p->pi_MarkerCount > 0); }
void RuleRangeOverSelection(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(SelectedCount(p) > 0); }
void RuleHasRange(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(HasRange(p)); }
void RuleMarkerEntry(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->Enable(TRUE);
  PlayListEntry* m = p ? FirstEntry<PlayListEntry>(&p->pi_Markers) : nullptr;
  for (UINT i = 34300; m && i < ui->m_nID; ++i) m = NextEntry(m);
  ui->SetCheck(m && p && m->ple_StartZeit == RangeStart(p));
}
// Selected objects, and source markers the VIP shows.
void RuleSplitAudioMarkers(ProjektInfo* p, CCmdUI* ui, LONG) {
  bool markers = false;
  if (ShowsSourceMarkers(p))
    for (SampleInfo* t = FirstTrack(p); t && !markers; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o && !markers; o = NextEntry(o))
        markers = o->ple_PI && o->ple_PI->pi_MarkerCount > 0;
  ui->Enable(markers && (!EnablingRulesOn() || SelectedCount(p) > 0));
}
void RuleAudioMarker(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(!AudioMarkerObjects(p).empty()); }
void RuleLasso(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(IsPlainVip(p) && !g_ObjectLassoArmed); }
void RuleSnapOff(ProjektInfo* p, CCmdUI* ui, LONG) { ui->SetCheck(p && p->pi_SnapMode == 0); }
void RuleSnapOn(ProjektInfo* p, CCmdUI* ui, LONG) { ui->SetCheck(p && p->pi_SnapMode != 0); }

void RuleColourTarget(ProjektInfo*, CCmdUI* ui, LONG) { ui->SetCheck(g_ColoursToForeground); }
void RuleInsertObjects(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(IsVip(p) && FindClipProject(PROJECT_VIP)); }
void RulePlainVipOnly(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(IsPlainVip(p)); }
void RuleHalveSamples(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (IsPlainVip(p))
    ui->Enable(TRUE);
  else
    RuleWaveData(p, ui, 0);
}
void RuleSplit(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->Enable(IsPlainVip(p) && !InCrossfadeMode(p) && (HasRange(p) || SelectedCount(p) > 0));
}
void RuleMuteObjects(ProjektInfo* p, CCmdUI* ui, LONG) {
  const bool on = IsPlainVip(p) && !InCrossfadeMode(p) && SelectedCount(p) > 0;
  if (EnablingRulesOn()) ui->Enable(on);
  ui->SetCheck(on && MuteSelectedObjects(p, 2) == 1);
}
void RuleSplitMarkers(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (EnablingRulesOn()) EnableForSelectedObjects(p, ui);
  if (!p || p->pi_MarkerCount <= 0) ui->Enable(FALSE);
}
void RuleMoveMode(ProjektInfo*, CCmdUI* ui, LONG mode) { ui->SetRadio(g_ObjectMoveMode == mode); }
void RuleLoopObject(ProjektInfo* p, CCmdUI* ui, LONG) {
  const bool on = IsPlainVip(p);
  ui->Enable(on);
  PlayListEntry* o = on ? LastSelectedObject(p) : nullptr;
  ui->SetCheck(o && (o->ple_Flags & OF_LOOP));
}

void RuleNextTrack(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (EnablingRulesOn()) EnableForVip(p, ui, 1);
  const LONG t = GetCurrentTrack(p);
  if (ui->m_nID == 33828 ? t >= TrackCount(p) - 1 : t <= 0) ui->Enable(FALSE);
}
void RuleMinimise(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->Enable(IsPlainVip(p));
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  ui->SetCheck(t && t->si_Displays[GetCurrentDisplay(p)].di_Minimized != 0);
}
void RuleInputMode(ProjektInfo* p, CCmdUI* ui, LONG mode) {
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  ui->SetCheck(t && t->si_RecInput == mode);
}
void RuleInputDevice(ProjektInfo* p, CCmdUI* ui, LONG) {
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  ui->SetCheck(t && t->si_RecDevice == static_cast<LONG>(ui->m_nID - 34100));
}
void RuleBusSwitch(ProjektInfo* p, CCmdUI* ui, LONG) {
  SampleInfo* t = IsPlainVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  ui->Enable(t != nullptr);
  ui->SetCheck(t && (t->si_TrackKind & (ui->m_nID == 33830 ? 0x2 : 0x4)));
}

void RuleTrackSwitch(ProjektInfo* p, CCmdUI* ui, LONG bit) {
  if (EnablingRulesOn()) EnableForVip(p, ui, ui->m_nID == 33823 || ui->m_nID == 33822 ? 0 : 1);
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  if (ui->m_nID == 33827) return;
  if (ui->m_nID == 33901) {
    ui->SetCheck(t && (t->si_TrackFlags & kTrackMuteHeld) && (t->si_TrackFlags & kTrackMute));
    return;
  }
  ui->SetCheck(t && (t->si_TrackFlags & static_cast<DWORD>(bit)));
}
void RuleOutput(ProjektInfo* p, CCmdUI* ui, LONG) {
  SampleInfo* t = IsVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  const LONG n = static_cast<LONG>(ui->m_nID - 34000);
  ui->SetCheck(t && !(t->si_TrackKind & ROUTE_TO_SUBMIX) && GetTrackRouting(t)->tr_Target == n);
  if (IsPlaying() && n < kPlayUnitCount && g_AudioOutUnits[n].pu_State == UNIT_CLOSED) ui->Enable(FALSE);
}
void RuleBusRouting(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (!IsPlainVip(p)) {
    ui->Enable(FALSE);
    return;
  }
  SampleInfo* t = GetCurrentTrackRecord(p);
  LONG target = -1;
  const bool exists = NthSubmixAfter(p, static_cast<LONG>(ui->m_nID - 34800), &target) != nullptr;
  ui->SetCheck(t && exists && (t->si_TrackKind & ROUTE_TO_SUBMIX) && GetTrackRouting(t)->tr_Target == target);
}
void RuleNoWave(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (IsWave(p) || IsWaveEditVip(p)) ui->Enable(FALSE);
}
void RuleZeroCrossing(ProjektInfo* p, CCmdUI* ui, LONG) {
  // Only wave projects are searched here; the end entries need a range.
  const bool needsRange = ui->m_nID == 32878 || ui->m_nID == 32880;
  ui->Enable(IsWave(p) && (!needsRange || HasRange(p)));
}
void RuleWaveLengthKind(ProjektInfo* p, CCmdUI* ui, LONG) { EnableForWaveLength(p, ui, 0); }

void RuleOffline(ProjektInfo* p, CCmdUI* ui, LONG code) {
  if (!OfflineEffectBuilt(code & 0xFFFF)) {
    ui->Enable(FALSE);
    return;
  }
  if (EnablingRulesOn()) EnableForAudioMaterial(p, ui);
  if (!IsWave(p) && !(IsVip(p) && OfflineEffectRunsOnObjects(code & 0xFFFF))) ui->Enable(FALSE);
}
void RuleStereoOffline(ProjektInfo* p, CCmdUI* ui, LONG code) {
  if (!OfflineEffectBuilt(code & 0xFFFF)) ui->Enable(FALSE);
  else if (EnablingRulesOn()) EnableForStereo(p, ui);
  if (!IsWave(p) && !IsVip(p)) ui->Enable(FALSE);
}
// A range in a wave project or wave-edit VIP, or in a VIP with selected
// objects that are not MIDI.
void RuleNoiseSample(ProjektInfo* p, CCmdUI* ui, LONG) {
  bool on = p && p->pi_Length > 0 && HasRange(p);
  if (on && IsVip(p) && !IsWaveEditVip(p)) {
    const PlayListEntry* o = FindFirstSelectedObject(p);
    on = o && o->ple_PI && o->ple_PI->pi_Type == PROJECT_WAVE;
  }
  ui->Enable(on);
}
// A wave project with a length whose samples have other bits than the
// conversion makes (32914: any resolution but read-only hard-disk material).
void RuleWaveBits(ProjektInfo* p, CCmdUI* ui, LONG) {
  SampleInfo* first = IsWave(p) ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr;
  bool on = first && p->pi_Length > 0;
  if (ui->m_nID == 33262) on = on && first->si_Bits == 32;
  else if (ui->m_nID == 33263) on = on && first->si_Bits == 16;
  else on = (on && !(p->pi_Status & PS_READ_ONLY)) || IsWaveEditVip(p);
  ui->Enable(on);
}
void RuleQuickNormalize(ProjektInfo* p, CCmdUI* ui, LONG) {
  if (IsWaveEditVip(p)) return ui->Enable(p->pi_Length > 0);
  if (IsPlainVip(p)) return ui->Enable(p->pi_Length > 0 && CountSelectedObjects(p, 1) > 0);
  ui->Enable(IsWave(p) && p->pi_Length > 0 && !(p->pi_Status & PS_READ_ONLY));
}
void RuleProcessOnly(ProjektInfo* p, CCmdUI* ui, LONG) {
  ui->Enable(CanProcessOneChannel(p));
  ui->SetCheck(p && (p->pi_Options & (ui->m_nID == 33834 ? PO_PROCESS_LEFT_ONLY : PO_PROCESS_RIGHT_ONLY)));
}

void RuleUndo(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(CanUndoProject(p) && !(IsVip(p) && InCrossfadeMode(p))); }
void RuleRedo(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(CanRedoProject(p)); }
void RulePopupList(ProjektInfo*, CCmdUI* ui, LONG) {
  ui->Enable(g_PopupListMode == 1 || g_PopupListMode == 2 || g_PopupListMode == 3 || g_PopupListMode == 5);
}

void RuleTimeUnit(ProjektInfo* p, CCmdUI* ui, LONG code) {
  const LONG unit = p ? p->pi_TimeFormat : -1;
  ui->SetCheck(code == 3 ? (unit >= 12 && unit <= 16) : unit == code);
}
void RuleTrackTimeBase(ProjektInfo*, CCmdUI* ui, LONG) { ui->SetCheck((g_Settings.Flags3 & kTrackOneTimeBase) != 0); }
void RuleWaveEditVip(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(IsWaveEditVip(p)); }
// A wave project with a length that is not read-only hard-disk material,
// with two channel records (32912, 32915) or one mono record (32913,
// 32916); 32912 also for a VIP whose first selected object plays a source
// of two channel records.
// A wave project with a length, not read-only, whose first channel record
// is stereo; a plain VIP whose first selected object plays such a record.
void RuleStereoMaterial(ProjektInfo* p, CCmdUI* ui, LONG) { ui->Enable(IsStereoMaterial(p)); }
void RuleNotRecording(ProjektInfo*, CCmdUI* ui, LONG) { ui->Enable(!IsRecordFlagSet()); }
void RuleSurround(ProjektInfo* p, CCmdUI* ui, LONG) {
  SampleInfo* t = IsPlainVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  const DWORD bits = t ? GetTrackRouting(t)->tr_Surround : 0;
  ui->SetCheck(t && (ui->m_nID == 33876 ? bits == 0 : (bits & kSurroundLfe) != 0));
}
void RuleBusState(ProjektInfo* p, CCmdUI* ui, LONG) {
  SampleInfo* bus = SelectedMixerBus(p);
  ui->Enable(bus != nullptr);
  ui->SetCheck(bus && (GetTrackRouting(bus)->tr_BusState & 0x2));
}
void RuleHideBusses(ProjektInfo* p, CCmdUI* ui, LONG) {
  const bool busses = IsPlainVip(p) && CountBusTracks(p) > 0;
  ui->Enable(busses);
  ui->SetCheck(busses && p->pi_MinimizeBusses);
}
void RuleInactive(ProjektInfo* p, CCmdUI* ui, LONG) {
  SampleInfo* t = IsPlainVip(p) ? GetCurrentTrackRecord(p) : nullptr;
  ui->Enable(t != nullptr);
  ui->SetCheck(t && !(t->si_TrackKind & ROUTE_TO_SUBMIX) && GetTrackRouting(t)->tr_Target < -1);
}
void RuleNewObject(ProjektInfo* p, CCmdUI* ui, LONG) {
  ProjektInfo* source = g_GlobalInfo ? g_GlobalInfo->gi_CurrentWaveProject : nullptr;
  if (!IsWave(source)) {
    ui->Enable(FALSE);
    return;
  }
  EnableForVip(p, ui, 1);
}
void RuleChannels(ProjektInfo* p, CCmdUI* ui, LONG channels) {
  if (ui->m_nID == 32912 && IsVip(p)) {
    PlayListEntry* o = FindFirstSelectedObject(p);
    ui->Enable(o && o->ple_PI && o->ple_PI->pi_Mode == 2);
    return;
  }
  bool on = IsWave(p) && p->pi_Length > 0 && !(p->pi_Status & PS_READ_ONLY) && p->pi_Mode == channels;
  if (channels == 1) on = on && !(p->pi_Flags & SI_STEREO);
  ui->Enable(on);
}
// 33172 and 32960 are off while a recording runs, whatever the option says.
void RuleBounce(ProjektInfo* p, CCmdUI* ui, LONG) {
  if ((ui->m_nID == 33172 || ui->m_nID == 32960) && IsRecordingRunning()) {
    ui->Enable(FALSE);
    return;
  }
  if (ui->m_nID == 32960)
    ui->Enable(IsPlainVip(p));
  else
    EnableForVip(p, ui, 1);
}

// The commands whose operation is not built yet: shown, never silent.
void NotBuilt(ProjektInfo*, CCmdUI* ui, LONG) { ui->Enable(FALSE); }

constexpr RuleGate G = RuleGate::kGated, A = RuleGate::kAlways, N = RuleGate::kNone;

#define ROW(a, b, rule, gate, op, arg) {a, b, rule, gate, op, arg}

const ProjectCommandRow kRows[] = {
    // Sections and zoom.
    ROW(32768, 32778, nullptr, N, OpSection, 0),
    ROW(33655, 33655, nullptr, N, OpSection, 0),
    ROW(33872, 33873, nullptr, N, OpSection, 0),
    ROW(33145, 33145, nullptr, N, OpZoomSeconds, 1),
    ROW(33611, 33626, nullptr, N, OpMemory, 0),
    ROW(33146, 33146, nullptr, N, OpZoomSeconds, 10),
    ROW(33147, 33147, nullptr, N, OpZoomSeconds, 60),
    ROW(33148, 33148, nullptr, N, OpZoomSeconds, 600),
    ROW(33651, 33654, nullptr, N, OpDefinableZoom, 0),
    ROW(32790, 32794, nullptr, N, OpVertical, 0),
    ROW(32795, 32795, RuleRangeToSection, A, OpVertical, 0),
    ROW(32796, 32800, nullptr, N, OpVertical, 0),
    ROW(33866, 33866, nullptr, N, OpVertical, 0),
    ROW(33181, 33182, nullptr, N, OpVertical, 0),
    ROW(33752, 33753, RuleNextSection, A, OpNextSection, 0),
    ROW(32881, 32881, RuleFixVertically, A, OpFixVertically, 0),
    ROW(kVolumeScaleCommand, kVolumeScaleCommand, RuleVolumeScale, A, OpVolumeScale, 0),
    ROW(32934, 32934, RuleRebuild, G, OpRebuildOverview, 0),
    ROW(32831, 32831, nullptr, N, OpSelectF1, 0),
    ROW(33040, 33040, RuleEnabled, A, OpAllWaveWindows, 0),
    ROW(33237, 33237, RuleEnabled, A, OpAllWaveWindows, 0),
    ROW(33271, 33271, RuleMixer, A, OpMixer, 0),
    // Range, cursor and markers.
    ROW(32781, 32781, RuleRangeAll, A, OpMoveRight, 7),
    ROW(32782, 32782, RuleAtStart, A, OpMoveLeft, 6),
    ROW(32783, 32783, RuleAtEnd, A, OpMoveRight, 6),
    ROW(33024, 33024, nullptr, N, OpMoveLeft, 3),
    ROW(33025, 33025, nullptr, N, OpMoveRight, 3),
    ROW(32779, 32779, nullptr, N, OpMoveLeft, 5),
    ROW(32780, 32780, nullptr, N, OpMoveRight, 5),
    ROW(33067, 33068, nullptr, N, OpPage, 0),
    ROW(32784, 32785, nullptr, N, OpScrollMove, 0),
    ROW(32978, 32978, RuleMarkers, G, OpJump, 0),
    ROW(32979, 32979, RuleMarkers, G, OpJump, 1),
    ROW(32976, 32976, RuleVip, G, OpJump, 2),
    ROW(32977, 32977, RuleVip, G, OpJump, 3),
    ROW(33807, 33807, RuleMarkers, G, OpJump, 4),
    ROW(33808, 33808, RuleMarkers, G, OpJump, 5),
    ROW(33805, 33805, RuleVip, G, OpJump, 6),
    ROW(33806, 33806, RuleVip, G, OpJump, 7),
    ROW(33072, 33072, nullptr, N, OpBeats, 1),
    ROW(33073, 33073, nullptr, N, OpBeats, 2),
    ROW(33074, 33074, nullptr, N, OpBeats, 4),
    ROW(33075, 33075, nullptr, N, OpBeats, 8),
    ROW(33076, 33076, nullptr, N, OpBeats, 16),
    ROW(33176, 33176, nullptr, N, OpMoveBound, 0),
    ROW(33177, 33177, nullptr, N, OpMoveBound, 1),
    ROW(33178, 33178, nullptr, N, OpMoveBound, 2),
    ROW(33179, 33179, nullptr, N, OpMoveBound, 3),
    // Zero crossings and silence markers need the sample operations of the
    // zero-crossing search, not built yet.
    ROW(32877, 32877, RuleZeroCrossing, A, OpZeroCrossing, 1),
    ROW(32878, 32878, RuleZeroCrossing, A, OpZeroCrossing, 0),
    ROW(32879, 32879, RuleZeroCrossing, A, OpZeroCrossing, 3),
    ROW(32880, 32880, RuleZeroCrossing, A, OpZeroCrossing, 2),
    ROW(33078, 33078, RuleWaveLengthKind, G, OpZeroCrossing, -1),
    ROW(33070, 33070, RuleEnabled, A, OpMarkersOnSilence, 0),
    ROW(33537, 33537, RuleEnabled, A, OpMarkersOnSilence, 1),
    ROW(33795, 33795, RuleRangeOverSelection, A, OpRangeOverSelection, 0),
    ROW(33063, 33063, RuleHasRange, G, OpBorderMarkers, 0),
    ROW(33026, 33035, nullptr, N, OpStoreMarker, 1),
    ROW(33435, 33435, RuleEnabled, A, OpStoreMarker, 0),
    ROW(33161, 33170, nullptr, N, OpRecallRange, 0),
    ROW(34300, 34399, RuleMarkerEntry, A, OpMarkerJump, 0),
    ROW(33705, 33705, RuleAudioMarker, A, OpAudioMarker, 0),
    ROW(33382, 33382, RuleEnabled, A, OpMarkerManager, 0),
    ROW(32923, 32923, RuleEnabled, A, OpMarkerManager, 0),
    ROW(33644, 33644, RuleEnabled, A, OpMarkerManager, 0),
    ROW(32924, 32924, RuleEnabled, A, OpRangeManager, 0),
    ROW(33041, 33041, RuleLasso, A, OpLasso, 0),
    ROW(32944, 32944, RuleSnapOff, A, OpSnap, 0),
    ROW(33047, 33047, RuleSnapOn, A, OpSnap, 0),
    ROW(33048, 33048, RuleSnapOn, A, OpSnap, 0),
    // Edit and clipboard.
    ROW(57634, 57634, RuleCopy, G, OpCopy, 0),
    ROW(57635, 57635, RuleCut, G, OpCut, 0),
    ROW(33799, 33799, RuleCut, G, OpCut, 0),
    ROW(32804, 32804, RuleEnabled, A, OpDelete, 0x22),
    ROW(33798, 33798, RuleEnabled, A, OpDelete, 0x12),
    ROW(32806, 32806, RuleCut, G, OpExtract, 0),
    ROW(57637, 57637, RuleClipTarget, G, OpPaste, 0),
    ROW(33797, 33797, RuleClipTarget, G, OpPaste, 0),
    ROW(32929, 32929, RuleOverwrite, G, OpOverwrite, 0),
    ROW(33893, 33893, RuleWaveData, G, OpCrossfadeClip, 0),
    ROW(32922, 32922, RuleWaveData, G, OpMixClip, 0),
    ROW(32807, 32807, RuleEnabled, A, OpInsertSilence, 0),
    ROW(33296, 33296, RuleSetSilence, G, OpSetSilence, 0),
    ROW(33297, 33297, RuleCopySilence, G, OpCopySilence, 0),
    ROW(33295, 33295, RuleTrackRange, G, OpVipDelete, 0),
    ROW(33298, 33298, RuleTrackRange, G, OpVipCut, 0),
    ROW(33299, 33299, RuleTrackRange, G, OpVipCopy, 0),
    ROW(33300, 33300, RuleTrackRange, G, OpVipPaste, 0),
    ROW(33301, 33301, RuleTrackRange, G, OpVipPaste, CE_RIPPLE),
    ROW(33132, 33132, RuleEnabled, A, OpDuplicateSelection, 0),
    ROW(33133, 33133, RuleEnabled, A, OpDeleteWaveOrObjects, 0),
    ROW(32993, 32993, RuleAnyVip, G, OpDeleteEnvelopeHandles, ENV_VOLUME),
    ROW(33273, 33273, RuleAnyVip, G, OpDeleteEnvelopeHandles, ENV_PANORAMA),
    ROW(32921, 32921, RuleCrossfadeEditor, A, OpCrossfadeEditor, 0),
    ROW(33049, 33051, RuleAutoCrossfade, A, OpCrossfadeSwitch, 0),
    ROW(33597, 33597, RuleAsymmetric, A, OpCrossfadeToggle, 0),
    ROW(33642, 33642, RuleCrossfadeActive, A, OpCrossfadeToggle, 0),
    // Objects.
    ROW(32812, 32812, RuleSelected, G, OpGroup, 0),
    ROW(32813, 32813, RuleSelected, G, OpUngroup, 0),
    ROW(32910, 32910, RuleSelected, G, OpBackColour, 0),
    ROW(32933, 32933, RuleSelected, G, OpForeColour, 0),
    ROW(33110, 33129, nullptr, N, OpPaletteColour, 0),
    ROW(33131, 33131, RuleColourTarget, A, OpColourTarget, 0),
    ROW(32810, 32810, RuleSelected, G, OpCopyObjects, 0),
    ROW(32811, 32811, RuleSelected, G, OpCutObjects, 0),
    ROW(32819, 32819, RuleSelected, G, OpDeleteObjects, 1),
    ROW(32864, 32864, RuleVip, G, OpDeleteObjects, 0),
    ROW(32939, 32939, RuleSelected, G, OpDuplicateObjects, 0),
    ROW(32814, 32814, RuleInsertObjects, G, OpInsertObjects, 0),
    ROW(32815, 32815, RuleSelected, G, OpLock, 1),
    ROW(32817, 32817, RuleSelected, G, OpLock, 0),
    ROW(32818, 32818, RuleSelected, G, OpHotspot, 0),
    ROW(32940, 32940, RulePlainVipOnly, G, OpSelectObjects, 0),
    ROW(32941, 32941, RulePlainVipOnly, G, OpSwitchSelection, 0),
    ROW(32942, 32942, RuleSplit, G, OpSplit, 0),
    ROW(33235, 33235, RuleSelected, G, OpTrim, 0),
    ROW(33676, 33676, RuleMuteObjects, A, OpMuteObjects, 0),
    ROW(33640, 33640, RuleSplitMarkers, A, OpSplitAtMarkers, 0),
    ROW(33755, 33755, RuleSplitMarkers, A, OpSplitAtMarkers, 0),
    ROW(33346, 33346, RuleMoveMode, A, OpMoveMode, 0),
    ROW(33347, 33347, RuleMoveMode, A, OpMoveMode, 2),
    ROW(33348, 33348, RuleMoveMode, A, OpMoveMode, 1),
    ROW(33349, 33349, RuleMoveMode, A, OpMoveMode, 3),
    ROW(33350, 33350, RuleMoveMode, A, OpMoveMode, 4),
    // The object dialogs, editor, manager, take manager and keyboard moves;
    // new objects are not built yet.
    ROW(33023, 33023, RuleSelected, G, OpObjectDialog, 0),
    ROW(32973, 32973, RuleVip, G, OpObjectEditor, 0),
    ROW(32981, 32981, RulePlainVipOnly, G, OpObjectDialog, 0),
    ROW(32911, 32911, RuleSelected, G, OpObjectDialog, 0),
    ROW(32809, 32809, RuleNewObject, A, OpNewObject, 0),
    ROW(33682, 33682, RuleSplitAudioMarkers, A, OpSplitAtAudioMarkers, 0),
    ROW(33366, 33366, RuleSelected, G, OpWaveEditing, 0),
    ROW(33394, 33394, RuleSelected, G, OpTakeManager, 0),
    ROW(33395, 33395, RuleSelected, G, OpObjectDialog, 0),
    ROW(33061, 33061, RuleEnabled, A, OpLockOptions, 0),
    ROW(33397, 33397, RuleSelected, G, OpObjectDialog, 0),
    ROW(33687, 33687, RuleSelected, G, OpObjectsToCursor, 0),
    ROW(33144, 33144, RuleObjectMoves, G, OpObjectDialog, 0),
    ROW(33410, 33410, RuleEnabled, A, OpStepWidths, 0),
    ROW(33384, 33393, RuleObjectMoves, G, OpKeyMove, 0),
    ROW(33400, 33409, RuleObjectMoves, G, OpKeyMove, 0),
    ROW(33411, 33434, RuleObjectMoves, G, OpKeyMove, 0),
    ROW(33754, 33754, RuleEnabled, A, OpObjectChain, 0),
    ROW(33757, 33757, RuleEnabled, A, OpMasterChain, 0),
    ROW(33864, 33864, Disabled, A, OpNothing, 0),
    // Loops.
    ROW(32967, 32967, RuleWaveData, G, OpPhysicalLoop, 1),
    ROW(32994, 32994, RuleLoopObject, A, OpLoopObject, 0),
    // Tracks.
    ROW(33828, 33829, RuleNextTrack, A, OpNextTrack, 0),
    ROW(33748, 33748, RuleMinimise, A, OpMinimise, 0),
    ROW(33750, 33751, nullptr, N, OpMinimise, 0),
    ROW(33369, 33369, RuleInputMode, A, OpInputMode, 8),
    ROW(33370, 33370, RuleInputMode, A, OpInputMode, 4),
    ROW(33371, 33371, RuleInputMode, A, OpInputMode, 1),
    ROW(33372, 33372, RuleInputMode, A, OpInputMode, 2),
    ROW(34100, 34163, RuleInputDevice, A, OpInputDevice, 0),
    ROW(33830, 33831, RuleBusSwitch, A, OpBusSwitch, 0),
    ROW(33284, 33286, RuleTrackRange, G, OpWholeTracks, 1),
    ROW(33288, 33288, RuleTrackRange, G, OpWholeTracks, 1),
    ROW(33819, 33819, RuleTrackSwitch, A, OpTrackSwitch, kTrackMute),
    ROW(33901, 33901, RuleTrackSwitch, A, OpTrackSwitch, kTrackMute),
    ROW(33820, 33820, RuleTrackSwitch, A, OpTrackSwitch, kTrackSolo),
    ROW(33827, 33827, RuleTrackSwitch, A, OpTrackSwitch, kTrackSolo),
    ROW(33818, 33818, RuleTrackSwitch, A, OpTrackSwitch, kTrackLock),
    ROW(33821, 33821, RuleTrackSwitch, A, OpTrackSwitch, kTrackArmed),
    ROW(33823, 33823, RuleTrackSwitch, A, OpTrackSwitch, kTrackVolumeCurve),
    ROW(33822, 33822, RuleTrackSwitch, A, OpTrackSwitch, kTrackPanCurve),
    ROW(33886, 33886, nullptr, N, OpNothing, 0),
    // The mixer commands act on the current track, the strip a mixer shows
    // selected; DirectX plug-ins do not exist on this platform.
    ROW(33283, 33283, RuleTrackRange, G, OpInsertTracks, 24),
    ROW(33320, 33320, RuleTrackRange, G, OpInsertTracks, 25),
    ROW(33321, 33321, RuleVip, G, OpInsertTracks, 26),
    ROW(33633, 33633, RuleVip, G, OpAddTracks, 26),
    ROW(33832, 33832, RuleNoWave, A, OpInsertTracks, 0x10018),
    ROW(33833, 33833, RuleNoWave, A, OpInsertTracks, 0x20018),
    ROW(33352, 33352, RuleVip, G, OpTrackInfo, 1),
    ROW(33895, 33896, RuleVip, G, OpLevelEditor, 0),
    ROW(33437, 33437, Disabled, A, OpNothing, 0),
    ROW(34000, 34063, RuleOutput, A, OpOutput, 0),
    ROW(34800, 34863, RuleBusRouting, A, OpBusRouting, 0),
    ROW(33876, 33877, RuleSurround, A, OpSurround, 0),
    ROW(33878, 33878, RuleBusState, A, OpBusState, 0),
    ROW(33885, 33885, nullptr, N, OpResetAuxSends, 0),
    ROW(33869, 33869, RuleInactive, A, OpInactive, 0),
    ROW(33870, 33870, RuleNoWave, A, OpMixerSetup, 0),
    ROW(33874, 33874, RuleHideBusses, A, OpHideBusses, 0),
    // Processing and conversion.
    ROW(32873, 32873, RuleOffline, A, OpOffline, 1),
    ROW(33266, 33266, RuleQuickNormalize, A, OpQuickNormalize, 0),
    ROW(32918, 32918, RuleOffline, A, OpOffline, 17),
    ROW(32998, 32998, RuleOffline, A, OpOffline, 200 | (78 << 16)),
    ROW(33053, 33053, RuleOffline, A, OpOffline, 200 | (77 << 16)),
    ROW(32919, 32919, RuleOffline, A, OpOffline, 200 | (80 << 16)),
    ROW(33323, 33323, RuleStereoOffline, A, OpOffline, 200 | (79 << 16)),
    ROW(33309, 33309, RuleOffline, A, OpOffline, 200 | (34 << 16)),
    ROW(33322, 33322, RuleOffline, A, OpOffline, 200 | (35 << 16)),
    ROW(33867, 33867, RuleOffline, A, OpOffline, 69),
    ROW(33241, 33241, RuleOffline, A, OpOffline, 5),
    // The dehisser and the spectral noise reduction have no menu entry of
    // their own in the command table: these two are ours.
    ROW(33990, 33990, RuleOffline, A, OpOffline, 35),
    ROW(33991, 33991, RuleOffline, A, OpOffline, 34),
    ROW(33276, 33276, RuleOffline, A, OpOffline, 31),
    ROW(33277, 33277, RuleOffline, A, OpOffline, 30),
    ROW(33260, 33260, RuleOffline, A, OpOffline, 10),
    ROW(226, 226, RuleOffline, A, OpOffline, 32),
    // DirectX plug-ins do not exist on this platform.
    ROW(33368, 33368, Disabled, A, OpNothing, 38),
    ROW(33197, 33197, RuleOffline, A, OpOffline, 8),
    ROW(33257, 33257, RuleOffline, A, OpOffline, 9),
    ROW(33280, 33280, RuleOffline, A, OpOffline, 14),
    ROW(33365, 33365, RuleOffline, A, OpOffline, 37),
    ROW(32871, 32871, RuleWaveData, G, OpReverse, 1),
    ROW(32870, 32870, RuleWaveData, G, OpInvert, 3),
    ROW(33264, 33264, RuleWaveData, G, OpInvert, 1),
    ROW(33265, 33265, RuleWaveData, G, OpInvert, 2),
    ROW(32867, 32867, RuleWaveData, G, OpSetZero, 1),
    ROW(32869, 32869, RuleWaveData, G, OpScale, 1),
    ROW(32868, 32868, RuleWaveData, G, OpScale, -1),
    ROW(32920, 32920, RuleWaveData, G, OpReverbNothing, 0),
    ROW(33238, 33238, RuleEnabled, A, OpDifferentiate, 0),
    ROW(33367, 33367, RuleEnabled, A, OpRescale, 0),
    ROW(33834, 33835, RuleProcessOnly, A, OpProcessOnly, 0),
    // The filter, remove-silence, SMPTE generator, sample rate and test
    // dialogs and the removal of unused samples are not built yet.
    ROW(32872, 32872, RuleWaveData, G, OpFade, 1),
    ROW(32936, 32936, RuleWaveData, G, OpFilter, 0),
    ROW(32951, 32951, RuleWaveData, G, OpDoubleSamples, 0),
    // Divide samples: a wave project halves its samples, a virtual project
    // every wave project it plays with its objects.
    ROW(32952, 32952, RuleHalveSamples, G, OpHalveSamples, 0),
    ROW(32912, 32912, RuleChannels, G, OpSplitLrWave, 2),
    ROW(32913, 32913, RuleChannels, G, OpJoinMono, 1),
    ROW(32914, 32914, RuleWaveBits, G, OpBitResolutionDialog, 0),
    ROW(32915, 32915, RuleChannels, G, OpLrToMono, 2),
    ROW(32916, 32916, RuleChannels, G, OpMonoToLr, 1),
    ROW(33262, 33262, RuleWaveBits, A, OpConvertBits, 0),
    ROW(33263, 33263, RuleWaveBits, A, OpConvertBits, 1),
    ROW(33538, 33538, RuleStereoMaterial, G, OpStereoToMono, 0),
    ROW(33234, 33234, RuleNoiseSample, G, OpNoiseSample, 0),
    ROW(33017, 33017, RuleNotRecording, A, OpRemoveUnused, 0),
    ROW(33172, 33172, RuleBounce, A, OpBounce, 0),
    ROW(33267, 33267, RuleBounce, A, OpBounce, 1),
    ROW(32960, 32960, RuleBounce, A, OpTrackBouncing, 0),
    ROW(33209, 33209, RuleEnabled, A, OpRemoveSilence, 0),
    ROW(33279, 33279, RuleEnabled, A, OpWaveformGenerator, 0),
    ROW(33636, 33636, nullptr, N, OpSmpteGenerator, 0),
    ROW(33310, 33310, RuleWaveData, G, OpChangeSampleRate, 1),
    ROW(1559, 1559, NotBuilt, A, OpNothing, 0),
    ROW(1562, 1562, NotBuilt, A, OpNothing, 0),
    ROW(1563, 1563, RuleEnabled, A, OpChangeSampleRate, 0),
    // Undo.
    ROW(32968, 32968, RuleUndo, G, OpUndo, 0),
    ROW(32969, 32969, RuleRedo, G, OpRedo, 0),
    ROW(33046, 33046, RuleVip, G, OpDeleteUndoLevels, 0),
    ROW(33383, 33383, RuleVip, G, OpUndoHistory, 0),
    ROW(34600, 34799, RulePopupList, A, OpPopupList, 0),
    // Time units and options.
    ROW(32884, 32884, RuleTimeUnit, A, OpTimeUnit, 1),
    ROW(32885, 32885, RuleTimeUnit, A, OpTimeUnit, 2),
    ROW(32889, 32889, RuleTimeUnit, A, OpTimeUnit, 6),
    ROW(33152, 33152, RuleTimeUnit, A, OpTimeUnit, 7),
    ROW(33505, 33505, RuleTimeUnit, A, OpTimeUnit, 9),
    ROW(33586, 33586, RuleTimeUnit, A, OpTimeUnit, 10),
    ROW(33587, 33587, RuleTimeUnit, A, OpTimeUnit, 11),
    ROW(33673, 33673, RuleTimeUnit, A, OpTimeUnit, 17),
    ROW(32886, 32888, RuleTimeUnit, A, OpTimeUnit, 3),
    ROW(33706, 33706, RuleTrackTimeBase, A, OpTrackTimeBase, 0),
    ROW(33817, 33817, RuleWaveEditVip, A, OpSaveBeside, 0),
    ROW(32948, 32948, RuleEnabled, A, OpDrawSetup, 0),
    ROW(33815, 33815, RuleEnabled, A, OpColorSetup, 0),
    ROW(33239, 33240, RuleEnabled, A, OpThreadLanguage, 0),
};

#undef ROW

}  // namespace

const ProjectCommandRow* ProjectCommandRows(size_t* count) {
  if (count) *count = std::size(kRows);
  return kRows;
}

const ProjectCommandRow* FindProjectCommand(UINT id) {
  for (const ProjectCommandRow& r : kRows)
    if (id >= r.first && id <= r.last) return &r;
  return nullptr;
}

bool IsProjectCommand(UINT id) { return FindProjectCommand(id) != nullptr; }

bool RunProjectCommand(ProjektInfo* project, UINT id) {
  const ProjectCommandRow* row = FindProjectCommand(id);
  if (!row) return false;
  if (row->op) row->op(project, id, row->arg);
  return true;
}

bool UpdateProjectCommand(ProjektInfo* project, CCmdUI* ui) {
  if (!ui) return false;
  const ProjectCommandRow* row = FindProjectCommand(ui->m_nID);
  if (!row) return false;
  if (!row->rule || row->gate == RuleGate::kNone) return true;
  if (row->gate == RuleGate::kGated && !EnablingRulesOn()) return true;
  row->rule(project, ui, row->arg);
  return true;
}

// --- operations shared with other callers --------------------------------------

void MoveRangeLeft(ProjektInfo* project, LONG kind, LONG amount, int) { MoveRange(project, kind, -amount, 0); }
void MoveRangeRight(ProjektInfo* project, LONG kind, LONG amount, int) { MoveRange(project, kind, amount, 1); }

void PageMove(ProjektInfo* project, int direction, bool repeat) {
  if (!project) return;
  if (GetCapture()) return;  // a mouse button held in a view
  SampleInfo* first = FirstTrack(project);
  if (!first) return;
  if (project->pi_CurrentDisplay < 0) SetActiveDisplay(project, 0);
  const DisplayInfo& di = first->si_Displays[GetCurrentDisplay(project)];
  if (di.di_Width <= 0) return;
  LONG step = (di.di_LastSample - di.di_FirstSample) / di.di_Width;
  if (repeat) step *= 5;
  step = std::max<LONG>(step, 1);
  const LONG kind = HasRange(project) ? 1 : 0;
  if (direction < 0)
    MoveRangeLeft(project, kind, step, g_KeyHeld);
  else
    MoveRangeRight(project, kind, step, g_KeyHeld);
}

// Level 1 is a field of the settings; levels 2 to 4 are read from and
// written to the profile's "Factors" section as they are used.
float ZoomLevelSeconds(int n) {
  if (n == 1) return g_Settings.ZoomSetup1;
  if (n < 2 || n > 4) return 0.0f;
  static const char* const defaults[] = {"1.0", "2.0", "5.0"};
  char key[16], text[32];
  std::snprintf(key, sizeof key, "ZoomSetup%d", n);
  GetPrivateProfileString("Factors", key, defaults[n - 2], text, sizeof text, ProfilePath());
  const float v = std::strtof(text, nullptr);
  return v > 0.0f && std::isfinite(v) ? v : std::strtof(defaults[n - 2], nullptr);
}

void StoreZoomLevelSeconds(int n, float seconds) {
  if (n == 1) {
    g_Settings.ZoomSetup1 = seconds;
    return;
  }
  if (n < 2 || n > 4) return;
  char key[16], text[32];
  std::snprintf(key, sizeof key, "ZoomSetup%d", n);
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(seconds));
  WritePrivateProfileString("Factors", key, text, ProfilePath());
}

void DefinableZoom(ProjektInfo* project, int n) {
  if (!project || n < 1 || n > 4) return;
  if (!ShiftHeld()) {
    // A level of seconds at the project's rate; a project without a rate has no width for it.
    if (project->pi_Rate <= 0) return;
    const double w = static_cast<double>(ZoomLevelSeconds(n)) * project->pi_Rate;
    SetSection(project, SectionStart(project),
               static_cast<LONG>(std::clamp(w, 1.0, static_cast<double>(kMaxWaveProjectLength))), IsWave(project));
    return;
  }
  char caption[128];
  std::snprintf(caption, sizeof caption, LoadResString(1048, "Save Zoom Level %d"), n);
  const LONG entered = AskTimeValue(project, SectionWidth(project), caption);
  if (entered < 0) return;
  // The seconds are the width at the project's rate: without a rate there
  // is nothing to store.
  if (project->pi_Rate <= 0) return;
  const LONG width = std::clamp<LONG>(entered, 10, kMaxWaveProjectLength);
  const float seconds = static_cast<float>(static_cast<double>(width) / project->pi_Rate);
  StoreZoomLevelSeconds(n, seconds);
  char text[160];
  std::snprintf(text, sizeof text, LoadResString(1040, "Save Zoom Level %d  with %.3f sec"), n,
                static_cast<double>(seconds));
  SetStatusPaneText(text, 0, 0x20000);
}

void SetProjectTimeFormat(ProjektInfo* project, LONG code, int redraw) {
  if (!project) return;
  const LONG old = project->pi_TimeFormat;
  LONG unit = code;
  if (code >= 3 && code <= 5) {
    switch (GlobalFrameFormat()) {
      case 2: unit = 16; GlobalSmpteFrameRate() = 30; break;
      case 3: unit = 14; GlobalSmpteFrameRate() = 30; break;
      case 5: unit = 12; GlobalSmpteFrameRate() = 24; break;
      case 6: unit = 15; GlobalSmpteFrameRate() = 30; break;
      default: unit = 13; GlobalSmpteFrameRate() = 25; break;
    }
  } else if (code == 9) {
    GlobalSmpteFrameRate() = 1000;
  }
  project->pi_TimeFormat = unit;
  if (IsVip(project)) {
    std::vector<ProjektInfo*> sources;
    ForEachObject(project, [&](SampleInfo*, PlayListEntry* o, LONG) {
      if (o->ple_PI && std::find(sources.begin(), sources.end(), o->ple_PI) == sources.end()) sources.push_back(o->ple_PI);
    });
    for (ProjektInfo* w : sources)
      if (w->pi_TimeFormat == old && w->pi_TimeFormat != unit) {
        w->pi_TimeFormat = unit;
        if (redraw) Redraw(w);
      }
  }
  if (redraw) {
    Redraw(project);
    UpdateTimeDisplays(project, 0, 0, 0);
  }
}

void AdjustSelectedStretch(ProjektInfo* project, float delta) {
  if (!IsVip(project)) return;
  ForEachObject(project, [&](SampleInfo*, PlayListEntry* o, LONG) {
    if (!(o->ple_Flags & OF_SELECTED)) return;
    // A factor of 0 or below would play nothing (or backwards): 0.01 is the least.
    o->ple_RateFactor = std::max(o->ple_RateFactor + delta, 0.01f);
  });
  Redraw(project);
}

LONG LoopCrossfadeStart(ProjektInfo* project, LONG left, LONG right, LONG floor) {
  const LONG len = right - left;
  const LONG lower = std::max(left - len, floor);
  LONG best = -1;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
    const LONG at = m->ple_StartZeit;
    if (at > lower && at < left && at > best) best = at;
  }
  if (best > 0) return best;
  return std::max(left - len / 2, floor);
}

int BuildPhysicalLoop(ProjektInfo* project) {
  if (!project) return 0;
  AbortableAction action;
  if (IsPlaying()) MySpace(project, 0);
  if (IsWaveEditVip(project) || !RequireWaveProject(project, 0)) return 0;
  if (!HasRange(project)) {
    project->pi_RangeInfo.ri_Left = 0;
    project->pi_RangeInfo.ri_Right = project->pi_Length;
    project->pi_RangeInfo.ri_StartChannel = project->pi_RangeInfo.ri_EndChannel = -1;
  }
  const LONG L = RangeStart(project), R = RangeEnd(project);
  StoreRangeNumber(project, 1);
  const LONG S = LoopCrossfadeStart(project, L, R, 0);
  project->pi_RangeInfo.ri_Left = S;
  project->pi_RangeInfo.ri_Right = L;
  if (S < L) {
    CopyRangeToClip(project);
    if (ActionContinue) {
      project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = R;
      CrossfadeWithClip(project, L, R);
    }
  }
  SelectStoredRange(project, 1);
  Redraw(project);
  return 1;
}

void RemoveObjectLoop(PlayListEntry* o) {
  o->ple_Flags &= ~static_cast<DWORD>(OF_LOOP);
  const LONG e = std::min(o->ple_LoopEnd, GetObjectSourceLength(o));
  const LONG loop = o->ple_LoopEnd - o->ple_LoopStart;
  // An empty or reversed loop folds nothing (it would never end).
  if (o->ple_SourceStart >= e && loop > 0) {
    LONG s = o->ple_SourceStart;
    if (s >= e) s -= ((s - e) / loop + 1) * loop;
    o->ple_SourceStart = std::max<LONG>(s, 0);
  }
  const LONG length = o->ple_EndZeit - o->ple_StartZeit;
  if (o->ple_SourceStart + length > e && o->ple_SourceStart < e) {
    o->ple_SourceEnd = e;
    o->ple_EndZeit = e + o->ple_StartZeit - o->ple_SourceStart;
    if (o->ple_EndZeit - o->ple_FadeOutLength < o->ple_StartZeit + o->ple_FadeInLength) o->ple_FadeOutLength = 0;
    if (o->ple_StartZeit + o->ple_FadeInLength > o->ple_EndZeit) o->ple_FadeInLength = 0;
  }
  UpdateObjectPositions(o, 51, 0x20000);
}

int BuildLoopObject(ProjektInfo* project) {
  if (!IsVip(project)) return 0;
  PlayListEntry* last = LastSelectedObject(project);
  if (!last) return 0;
  std::vector<SampleInfo*> changed;
  if (last->ple_Flags & OF_LOOP) {
    ForEachObject(project, [&](SampleInfo* t, PlayListEntry* o, LONG) {
      if (!(o->ple_Flags & OF_SELECTED) || !(o->ple_Flags & OF_LOOP)) return;
      RemoveObjectLoop(o);
      if (changed.empty() || changed.back() != t) changed.push_back(t);
    });
  } else {
    struct Loop {
      SampleInfo* track;
      PlayListEntry* object;
      LONG start, end;
    };
    std::vector<Loop> loops;
    const bool cursor = !HasRange(project);
    const LONG a = RangeStart(project), b = RangeEnd(project);
    bool refused = false;
    // Every selected object is checked first: a refusal leaves all of them as they were.
    ForEachObject(project, [&](SampleInfo* t, PlayListEntry* o, LONG) {
      if (refused || !(o->ple_Flags & OF_SELECTED)) return;
      LONG s = o->ple_StartZeit, e = o->ple_EndZeit;
      if (!cursor) {
        if (a < o->ple_StartZeit || b > o->ple_EndZeit) {
          MessageBoxText(LoadResString(21382, "Marked range must be within the limits of selected object(s)! "), MB_OK);
          refused = true;
          return;
        }
        const double rate = o->ple_RateFactor > 0 ? o->ple_RateFactor : 1.0;
        const LONG physicalEnd =
            static_cast<LONG>(o->ple_StartZeit + GetObjectSourceLength(o) / rate - o->ple_SourceStart / rate);
        if (b > physicalEnd) {
          MessageBoxText(LoadResString(21383, "Marked range must be within the physical size of selected object(s)! "),
                         MB_OK);
          refused = true;
          return;
        }
        s = a;
        e = b;
      }
      loops.push_back({t, o, s, e});
    });
    if (refused) return 0;
    for (const Loop& l : loops) {
      PlayListEntry* o = l.object;
      const LONG f = o->ple_SourceStart - o->ple_StartZeit;
      const double rate = o->ple_RateFactor > 0 ? o->ple_RateFactor : 1.0;
      o->ple_LoopStart = static_cast<LONG>((f + l.start) * rate);
      o->ple_LoopEnd = static_cast<LONG>((f + l.end) * rate);
      o->ple_Flags |= OF_LOOP;
      if (changed.empty() || changed.back() != l.track) changed.push_back(l.track);
    }
  }
  for (SampleInfo* t : changed) RedrawObject(project, t);
  return changed.empty() ? 0 : 1;
}

const ProjectCommandKey* ProjectCommandKeys(size_t* count) {
  static const ProjectCommandKey keys[] = {
      {FVIRTKEY | FCONTROL, 'C', 57634},        {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
      {FVIRTKEY, 'C', 57634},                   {FVIRTKEY | FCONTROL, 'X', 57635},
      {FVIRTKEY | FSHIFT, VK_DELETE, 57635},    {FVIRTKEY, 'X', 57635},
      {FVIRTKEY, VK_DELETE, 32804},             {FVIRTKEY | FCONTROL, VK_DELETE, 32804},
      {FVIRTKEY | FCONTROL, 'V', 57637},        {FVIRTKEY | FSHIFT, VK_INSERT, 57637},
      {FVIRTKEY, 'V', 57637},                   {FVIRTKEY | FALT, 'V', 32929},
      {FVIRTKEY, VK_INSERT, 32929},             {FVIRTKEY | FALT, VK_DELETE, 33296},
      {FVIRTKEY | FALT, 'C', 33297},            {FVIRTKEY | FCONTROL, 'F', 32921},
      {FVIRTKEY | FSHIFT, 'C', 33077},
      {FVIRTKEY | FCONTROL, 'Z', 32968},        {FVIRTKEY | FALT, VK_BACK, 32968},
      {FVIRTKEY | FCONTROL, 'A', 32969},        {FVIRTKEY, 'A', 32781},
      {FVIRTKEY, VK_HOME, 32782},               {FVIRTKEY, VK_END, 32783},
      {FVIRTKEY | FCONTROL, VK_HOME, 33024},    {FVIRTKEY | FCONTROL, VK_END, 33025},
      {FVIRTKEY, VK_LEFT, 33067},               {FVIRTKEY, VK_RIGHT, 33068},
      {FVIRTKEY | FALT, VK_LEFT, 32784},        {FVIRTKEY | FALT, VK_RIGHT, 32785},
      {FVIRTKEY, VK_F2, 32978},                 {FVIRTKEY, VK_F3, 32979},
      {FVIRTKEY | FSHIFT, VK_F2, 33807},        {FVIRTKEY | FSHIFT, VK_F3, 33808},
      {FVIRTKEY | FSHIFT, VK_LEFT, 33178},      {FVIRTKEY | FSHIFT, VK_RIGHT, 33179},
      {FVIRTKEY | FCONTROL, VK_LEFT, 32772},    {FVIRTKEY | FCONTROL, VK_RIGHT, 32774},
      {FVIRTKEY | FCONTROL, VK_UP, 33181},      {FVIRTKEY | FCONTROL, VK_DOWN, 33182},
      {FVIRTKEY | FSHIFT, VK_UP, 32792},        {FVIRTKEY | FSHIFT, VK_DOWN, 32798},
      {FVIRTKEY | FALT, VK_HOME, 33872},        {FVIRTKEY | FALT, VK_END, 33873},
      {FVIRTKEY, VK_NEXT, 33752},               {FVIRTKEY, VK_PRIOR, 33753},
      {FVIRTKEY, 'Q', 32944},                   {FVIRTKEY | FCONTROL, 'R', 33048},
      {FVIRTKEY, 'T', 32942},                   {FVIRTKEY | FCONTROL, 'T', 33235},
      {FVIRTKEY | FCONTROL, 'M', 33676},        {FVIRTKEY, 'N', 33266},
      {FVIRTKEY | FSHIFT, 'N', 32873},          {FVIRTKEY, VK_DOWN, 33828},
      {FVIRTKEY, VK_UP, 33829},                 {FVIRTKEY | FCONTROL | FSHIFT, 'M', 33870},
  };
  // The keyboard object moves follow.
  static const std::vector<ProjectCommandKey> all = [] {
    std::vector<ProjectCommandKey> v(std::begin(keys), std::end(keys));
    for (const KeyMoveKey& k : KeyMoveKeys()) v.push_back({k.virt, k.key, k.cmd});
    return v;
  }();
  if (count) *count = all.size();
  return all.data();
}

void ArmMonoJoin(ProjektInfo* first) { gJoinFirst = first; }
bool IsMonoJoinPending() { return gJoinFirst != nullptr; }

void NoteActivationForJoin(ProjektInfo* project) {
  if (!gJoinFirst || project == gJoinFirst) return;
  if (!IsValidWaveProject(gJoinFirst) || !JoinCandidate(project)) {
    gJoinFirst = nullptr;
    return;
  }
  // The join closes the second project: it runs once its activation is over.
  if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_COMMAND, 32913, 0);
}

int CompleteMonoJoin(ProjektInfo* second) {
  ProjektInfo* first = gJoinFirst;
  gJoinFirst = nullptr;
  if (!first || first == second || !IsValidWaveProject(first) || !JoinCandidate(first) || !JoinCandidate(second)) return 0;
  if (!LinkProjectsToStereo(second, first)) return 0;
  UpdateProjectViews(first, 0);
  return 1;
}

bool MapVipRangeToSource(ProjektInfo* vip, const PlayListEntry* o, LONG* start, LONG* end) {
  if (!IsVip(vip) || !o || !o->ple_PI) return false;
  const RangeInfo& r = vip->pi_RangeInfo;
  const LONG left = std::min(r.ri_Left, r.ri_Right), right = std::max(r.ri_Left, r.ri_Right);
  if (left == right || left < o->ple_StartZeit || right > o->ple_EndZeit) return false;
  // With a track range, the range must cover the object's track.
  if (r.ri_StartChannel >= 0) {
    LONG index = 0;
    bool found = false;
    for (SampleInfo* t = FirstTrack(vip); t && !found; t = NextEntry(t), ++index)
      for (auto* x = FirstEntry<PlayListEntry>(&t->si_Objects); x && !found; x = NextEntry(x)) found = x == o;
    --index;
    const LONG lo = std::min(r.ri_StartChannel, r.ri_EndChannel), hi = std::max(r.ri_StartChannel, r.ri_EndChannel);
    if (index < lo || index > hi) return false;
  }
  LONGLONG sourceStart = o->ple_SourceStart, sourceEnd = o->ple_SourceEnd;
  // A loop object's span folded into its loop first.
  if ((o->ple_Flags & OF_LOOP) && o->ple_LoopEnd > o->ple_LoopStart) {
    const LONGLONG loop = static_cast<LONGLONG>(o->ple_LoopEnd) - o->ple_LoopStart;
    auto fold = [&](LONGLONG x) { return x < o->ple_LoopStart ? x : o->ple_LoopStart + (x - o->ple_LoopStart) % loop; };
    sourceStart = fold(sourceStart);
    sourceEnd = fold(sourceEnd);
  }
  (void)sourceEnd;
  const double speed = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
  const LONGLONG a = sourceStart + (left - o->ple_StartZeit);
  const LONGLONG length = static_cast<LONGLONG>(o->ple_PI->pi_Length);
  *start = static_cast<LONG>(std::clamp<LONGLONG>(std::llround(a * speed), 0, length));
  *end = static_cast<LONG>(std::clamp<LONGLONG>(std::llround((a + (right - left)) * speed), 0, length));
  return true;
}

bool OnPopupListEntry(ProjektInfo* project, UINT id) {
  if (id < kPopupListFirstId || id > kPopupListLastId) return false;
  const LONG n = static_cast<LONG>(id - kPopupListFirstId);
  switch (g_PopupListMode) {
    case 1:
    case 2: {
      if (!project) return false;
      const bool redo = g_PopupListMode == 2;
      if (project->pi_Type != PROJECT_WAVE) {
        ApplyUndoListChoice(project, static_cast<int>(g_PopupListMode), id);
        return true;
      }
      // Entry n is n + 1 single steps; the walk stops at the first step
      // that is not there or cannot be applied.
      for (LONG k = n + 1; k > 0; --k) {
        if (!(redo ? CanRedoProject(project) : CanUndoProject(project))) break;
        if ((redo ? RedoWaveProject(project) : UndoWaveProject(project)) != 1) break;
      }
      RedrawProject(project);
      return true;
    }
    // The mixer's preset list is for the mixer's project.
    case 3: return LoadMixerSetupPresetByIndex(GetMixerVip() ? GetMixerVip() : project, n) != 0;
    case 5: return LoadOsciPresetByIndex(n) != 0;
    default: return false;
  }
}

namespace {

std::vector<std::string> FxPresetNames(const char* extension) {
  std::vector<std::string> names;
  const std::string folder = MixerPresetFolder();
  std::error_code error;
  const std::string dotted = std::string(".") + (extension ? extension : "");
  for (const auto& e : std::filesystem::directory_iterator(folder, error))
    if (e.is_regular_file(error) && host::EqualNoCase(e.path().extension().string().c_str(), dotted.c_str()))
      names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string FxPresetName(const char* extension, LONG index) {
  const std::vector<std::string> names = FxPresetNames(extension);
  return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : std::string();
}

LONG AppendFxPresets(HMENU menu, const char* extension) {
  const std::vector<std::string> names = FxPresetNames(extension);
  const LONG count = static_cast<LONG>(std::min<size_t>(names.size(), kPopupListLastId - kPopupListFirstId + 1));
  for (LONG i = 0; menu && i < count; ++i)
    AppendMenu(menu, MF_STRING, kPopupListFirstId + static_cast<UINT>(i), names[static_cast<size_t>(i)].c_str());
  return count;
}

int LoadMixerSetupPresetByIndex(ProjektInfo* project, LONG n) {
  const std::string name = FxPresetName("mis", n);
  if (!project || project->pi_Type != PROJECT_VIP || name.empty()) return 0;
  MixerSetupPreset preset;
  if (!ReadMixerSetupFile(project, name.c_str(), &preset, 0x3)) return 0;
  if (!ApplyMixerSetup(project, &preset)) return 0;
  ShowMixerPresetName(project, name.c_str());
  UpdateProjectViews(project, 0);
  return 1;
}

int LoadOsciPresetByIndex(LONG n) {
  const std::string name = FxPresetName("vis", n);
  OsciSettings* settings = GetLastOsciSettings();
  if (name.empty() || !settings) return 0;
  const std::string path = MixerPresetFolder() + name + ".vis";
  if (!LoadOsciSetup(path.c_str(), settings)) return 0;
  RefreshOsciWindows();
  return 1;
}
