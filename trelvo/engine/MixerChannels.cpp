/*
 * Keeps a project's mixer state ready for rendering: default blocks for tracks and masters, the
 * master being mixed through, derived echo and dynamics values, and a one-slot clipboard of track
 * effect settings. A project is either filled from the defaults or has its derived state rebuilt
 * after loading; selecting it makes its master current, the playback reset clears running state,
 * and the final free detaches the globals from it. The multiband and enhancer work buffers exist
 * once for the program, not per project, so they are dropped when the current master changes. The
 * defaults are built on first use.
 */
#include "trelvo/engine/MixerChannels.h"

#include <cstring>

#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/dsp/DynamicsCurve.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/dsp/MasterWorkBuffers.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

ProjektInfo* g_MixProject = nullptr;
MixerChannel* g_MixMaster = nullptr;
LONG g_MixPlaybackRunning = 0;
LONG g_MixMasterChanged = 0;
LONG g_MixerWindowChanged = 0;
LONG g_MixerStagesChanged = 0;

namespace {

MixerChannel s_masterTemplate;
MixerChannel s_standInMaster;
TrackEffectBlock s_defaultTrackBlock;
SampleInfo s_trackClipboard;
// True while s_trackClipboard holds effect state that FreeTrackEffectState has to release.
bool s_clipboardFilled = false;
bool s_defaultsReady = false;

void EnsureDefaults() {
  if (!s_defaultsReady) InitMixerDefaults();
}

void SetMixerChanged() { g_MixerWindowChanged = g_MixerStagesChanged = 1; }

double ProjectRate(const ProjektInfo* project) {
  return project && project->pi_Rate > 0 ? project->pi_Rate : 44100.0;
}

template <typename F>
void ForEachTrack(ProjektInfo* project, F&& f) {
  // The index counts tracks from 0 in list order. The successor is read after f returns, so f must
  // not unlink or free its track.
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) f(t, index++);
}

template <typename F>
void ForEachObject(ProjektInfo* project, F&& f) {
  ForEachTrack(project, [&](SampleInfo* t, LONG) {
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) f(o);
  });
}

// Derives a block afresh: its old curve table pointer is forgotten first.
void RederiveDynamics(DynamicsBlock* block) {
  // Nothing is freed here: after the structure copy in ResetProjectMixer the pointer comes from
  // the template block, not from the track.
  block->db_Curve = nullptr;
  PrepareDynamicsState(block);
}

void FreeMasterWorkBuffers() {
  FreeGlobalWorkBuffers();
  FreeMultibandDynamicsBuffers();
  FreeStereoEnhancerBuffers();
}

// The multiband and enhancer set-up of a master, shared by the creation
// reset and the rebuild after loading.
void SetUpMasterStages(ProjektInfo* project, MixerChannel* master) {
  if (master->mc_Flags & MC_MULTIBAND_ON) {
    g_MultibandState = 0;
    AllocMultibandDynamicsBuffers();
    UpdateMultiband(project, master);
  }
  // Both the flag and a 1 in slot 4 are needed; with either missing the enhancer state and buffers
  // are left alone.
  if (master->mc_Stereo[4] == 1 && (master->mc_Flags & MC_ENHANCER_ON)) {
    g_EnhancerState = 0;
    AllocStereoEnhancerBuffers();
  }
}

}  // namespace

double MixProjectRate() { return ProjectRate(g_MixProject); }

void InitMixerDefaults() {
  // Must run before the memset below, which would otherwise wipe the pointers of a filled
  // clipboard before they are released. This lets the function be called again.
  FreeMixerDefaults();
  s_defaultsReady = true;
  InitMixerChannel(&s_masterTemplate);
  // The master FFT filter starts flat.
  for (float& v : s_masterTemplate.mc_FftCurve) v = 1.0f;
  InitMixerChannel(&s_standInMaster);
  for (float& v : s_standInMaster.mc_FftCurve) v = 1.0f;
  InitTrackEffectBlock(&s_defaultTrackBlock);
  SetCompressorDefaults(&g_ObjectDynamicsDefaults);
  // The clipboard is a whole SampleInfo outside any project list, so the copy and free routines
  // for tracks work on it unchanged.
  std::memset(static_cast<void*>(&s_trackClipboard), 0, sizeof s_trackClipboard);
  InitTrackEffectBlock(&s_trackClipboard.si_Effects);
  s_clipboardFilled = false;
  // Only a null pointer is replaced, so a repeated call keeps the master of a selected project.
  if (!g_MixMaster) g_MixMaster = &s_standInMaster;
}

void FreeMixerDefaults() {
  if (s_clipboardFilled) FreeTrackEffectState(&s_trackClipboard);
  s_clipboardFilled = false;
}

const MixerChannel* GetDefaultMasterTemplate() {
  EnsureDefaults();
  return &s_masterTemplate;
}

const TrackEffectBlock* GetDefaultTrackEffectBlock() {
  EnsureDefaults();
  return &s_defaultTrackBlock;
}

MixerChannel* GetMixerChannel(ProjektInfo* project, LONG n) {
  if (!project) return nullptr;
  // Both 0 and 0xFFFF mean the master. Other numbers are zero-based list positions: n = 2 steps
  // twice from the head to the third entry, and the result is null if the list ends earlier.
  if (n == 0 || n == 0xFFFF) return &project->pi_Master;
  if (n < 0 || n >= project->pi_MixerChannelCount) return nullptr;
  ListNode* e = ListFirst(&project->pi_MixerChannels);
  for (LONG i = 0; e && i < n; ++i) e = GetNextListEntry(e);
  return static_cast<MixerChannel*>(e);
}

MixerChannel* FindMixerChannelByDevice(ProjektInfo* project, LONG device) {
  if (!project || device < 0) return nullptr;
  for (MixerChannel* c = FirstEntry<MixerChannel>(&project->pi_MixerChannels); c; c = NextEntry(c))
    if (c->mc_Device == device) return c;
  return nullptr;
}

// Hands out the addresses of the channel's own fields, so a caller can replace the chain array and
// its count in place. For an unknown channel both results are null.
CAudioEffChain*** GetChannelEffectChains(ProjektInfo* project, LONG n, LONG** count) {
  MixerChannel* c = GetMixerChannel(project, n);
  if (count) *count = c ? &c->mc_ChainCount : nullptr;
  return c ? &c->mc_Chains : nullptr;
}

void ResetProjectMixer(ProjektInfo* project) {
  if (!project) return;
  EnsureDefaults();
  ForEachTrack(project, [](SampleInfo* t, LONG i) {
    TrackEffectBlock& b = t->si_Effects;
    // The structure copy also brings the template's pointers, which is why te_Sends is cleared and
    // the curve rederived below.
    b = s_defaultTrackBlock;
    b.te_Flags = TE_CREATED;
    b.te_Reverb.rs_Build1 = 20.0f;
    b.te_Reverb.rs_Build2 = 1500.0f;
    b.te_Reverb.rs_Damping = 0.75f;
    // Mono tracks alternate by list index, and stereo tracks count in that index too: mono, mono,
    // stereo, mono gives 0.0, 2.0, 1.0, 2.0.
    b.te_Pan = t->si_Channels == 2 ? 1.0f : ((i & 1) ? 2.0f : 0.0f);
    b.te_Sends = nullptr;
    // The derived values as the rebuild after reading a project gives them:
    // a new project is saved as it is saved again once read.
    UpdateEchoParameters(&b.te_Echo, &b.te_Reverb, b.te_Echo.es_Level / 32768.0f, 0);
    RederiveDynamics(&b.te_Dyn);
  });
  MixerChannel* master = &project->pi_Master;
  // The master is itself a list node, so assigning the template would overwrite its links; they
  // are saved here and put back afterwards.
  ListNode links = *master;
  // The master's effect chains belong to it, not to its settings: they stay.
  CAudioEffChain** chains = master->mc_Chains;
  const LONG chainCount = master->mc_ChainCount;
  *master = s_masterTemplate;
  static_cast<ListNode&>(*master) = links;
  master->mc_Chains = chains;
  master->mc_ChainCount = chainCount;
  master->mc_Device = g_Settings.PlayDevice;
  g_MixMasterChanged = 1;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (first && first->si_Channels == 2) master->mc_Flags |= MC_CREATED_STEREO;
  SetUpMasterStages(project, master);
  SetMixerChanged();
}

void UpdateMultiband(ProjektInfo* project, MixerChannel* master) {
  if (!master) return;
  const float ratio = master->mc_Comp.db_Ratio;
  // With slot 13 at 1 the master compressor's ratio goes to all four bands. Otherwise slot 12
  // names one band counted from 1, so 3 writes mc_BandComp[2], and a value outside 1 to 4 changes
  // no band.
  if (master->mc_Multiband[13] == 1) {
    for (DynamicsBlock& b : master->mc_BandComp) b.db_Ratio = ratio;
  } else {
    const DWORD band = master->mc_Multiband[12];
    if (band >= 1 && band <= 4) master->mc_BandComp[band - 1].db_Ratio = ratio;
  }
  bool allUnity = true;
  for (int i = 0; i < 4; ++i) {
    PrepareDynamicsState(&master->mc_BandComp[i]);
    // Copied after the preparation so that the global copy carries the derived values as well.
    g_MultibandBandCopies[i] = master->mc_BandComp[i];
    if (master->mc_BandComp[i].db_Ratio != 1.0f) allUnity = false;
  }
  // At ratio 1.0 a band does not compress, so with all four there neither buffers nor filters are
  // made. The band copies are already up to date by then.
  if (allUnity) return;
  AllocMultibandDynamicsBuffers();
  const LONG rate = static_cast<LONG>(ProjectRate(project));
  if (MultibandNeedsRebuild(rate, master->mc_Multiband)) BuildMultibandFilters(rate, master->mc_Multiband);
}

void RebuildProjectEffectStates(ProjektInfo* project, int freeFirst) {
  if (!project) return;
  ForEachTrack(project, [&](SampleInfo* t, LONG) {
    // Without freeFirst the old pointers are simply overwritten, which suits blocks just read from
    // a file, whose pointers own nothing.
    if (freeFirst) FreeTrackEffectState(t);
    TrackEffectBlock& b = t->si_Effects;
    // Buffer pointers and lengths are cleared before UpdateEchoParameters, which would otherwise
    // be handed stale ones.
    b.te_Echo.es_BufferBytes = 0;
    b.te_Echo.es_Buffer = nullptr;
    b.te_Reverb.rs_Buffer = nullptr;
    b.te_Reverb.rs_BufferLength = 0;
    UpdateEchoParameters(&b.te_Echo, &b.te_Reverb, b.te_Echo.es_Level / 32768.0f, 0);
    RederiveDynamics(&b.te_Dyn);
  });
  MixerChannel* master = &project->pi_Master;
  master->mc_DxPre = master->mc_DxPost = nullptr;
  RederiveDynamics(&master->mc_Comp);
  for (DynamicsBlock& b : master->mc_BandComp) RederiveDynamics(&b);
  RederiveDynamics(&master->mc_Limiter);
  SetUpMasterStages(project, master);
  SetMixerChanged();
}

void SelectMixProject(ProjektInfo* project) {
  EnsureDefaults();
  g_MixProject = project;
  MixerChannel* master = project ? &project->pi_Master : &s_standInMaster;
  // Selecting the same master again keeps the work buffers and their running state; g_MixProject
  // has been set by then in either case.
  if (master == g_MixMaster) return;
  g_MixMaster = master;
  g_MultibandState = 0;
  g_EnhancerState = 0;
  SetMixerChanged();
  FreeMasterWorkBuffers();
}

// Optional hook, skipped while null. It runs first in FreeProjectMixerState, when the tracks and
// the master still have their state.
void (*g_FreeMixerSurface)(ProjektInfo* project) = nullptr;

void FreeProjectMixerState(ProjektInfo* project) {
  if (!project) return;
  if (g_FreeMixerSurface) g_FreeMixerSurface(project);
  EnsureDefaults();
  ForEachTrack(project, [](SampleInfo* t, LONG) { FreeTrackEffectState(t); });
  MixerChannel* master = &project->pi_Master;
  FreeDynamicsCurve(&master->mc_Comp.db_Curve);
  FreeDynamicsCurve(&master->mc_Limiter.db_Curve);
  for (DynamicsBlock& b : master->mc_BandComp) FreeDynamicsCurve(&b.db_Curve);
  if (g_MixMaster == master) g_MixMaster = &s_standInMaster;
  // The engine must not keep rendering a project that is going away.
  if (g_MixProject == project) g_MixProject = nullptr;
  FreeMasterWorkBuffers();
}

void ResetMixerForPlayback(ProjektInfo* project, int keepStarted) {
  if (!project) return;
  ForEachTrack(project, [](SampleInfo* t, LONG) {
    TrackEffectBlock& b = t->si_Effects;
    // Dropping the buffers keeps the echo and reverb tail of the previous playback out of the new
    // one; the parameters are then derived again.
    FreeEchoBuffers(&b.te_Echo, &b.te_Reverb);
    UpdateEchoParameters(&b.te_Echo, &b.te_Reverb, b.te_Echo.es_Level / 32768.0f, 0);
    ResetDynamicsRuntime(&b.te_Dyn);
    ClearEqFilterStates(b.te_EqFilter, 4);
  });
  SetMixerChanged();
  MixerChannel* master = &project->pi_Master;
  if (master->mc_Flags & MC_MULTIBAND_ON) {
    g_MultibandState = 0;
    AllocMultibandDynamicsBuffers();
    ResetMultibandDynamicsBuffers();
    UpdateMultiband(project, master);
  }
  ResetDynamicsRuntime(&master->mc_Limiter);
  ClearEqFilterStates(master->mc_EqFilter, 4);
  g_MixMasterChanged = 1;
  // With keepStarted set, the resamplers are not prepared again and the master and band
  // compressors get no runtime reset, while track effects, limiter and master EQ have already been
  // reset above.
  if (keepStarted) return;
  PrepareProjectResamplers(project);
  if (master->mc_Flags & MC_MULTIBAND_ON) FreeGlobalWorkBuffers();
  ResetDynamicsRuntime(&master->mc_Comp);
  for (int i = 0; i < 4; ++i) {
    ResetDynamicsRuntime(&master->mc_BandComp[i]);
    // The copies UpdateMultiband may have taken above predate this reset, so they are taken again.
    g_MultibandBandCopies[i] = master->mc_BandComp[i];
  }
  if (master->mc_Stereo[4] == 1 && (master->mc_Flags & MC_ENHANCER_ON)) AllocStereoEnhancerBuffers();
}

void StopMixerEffects(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  ReleaseProjectResamplers(project);
}

int CopyTrackEffectSettings(ProjektInfo* project, SampleInfo* track) {
  if (!track) return 0;
  EnsureDefaults();
  // The previous contents are released before the copy overwrites their pointers.
  if (s_clipboardFilled) FreeTrackEffectState(&s_trackClipboard);
  CopyMixerChannelSettings(project, &s_trackClipboard, track, 1);
  s_clipboardFilled = true;
  return 1;
}

int PasteTrackEffectSettings(ProjektInfo* project, SampleInfo* track) {
  if (!track || !s_clipboardFilled) return 0;
  CEffectLock lock;
  if (!lock.IsHeld()) return 0;
  // The sends stay with the track: they are detached so that FreeTrackEffectState does not see
  // them, and put back after the copy, replacing whatever it left there.
  void* sends = track->si_Effects.te_Sends;
  track->si_Effects.te_Sends = nullptr;
  FreeTrackEffectState(track);
  CopyMixerChannelSettings(project, track, &s_trackClipboard, 3);
  track->si_Effects.te_Sends = sends;
  return 1;
}

int ResetTrackEffectSettings(ProjektInfo*, SampleInfo* track) {
  if (!track) return 0;
  CEffectLock lock;
  // Without the lock the block stays untouched and the caller gets 0, the same result as for a
  // null track.
  if (!lock.IsHeld()) return 0;
  ResetTrackEffectBlock(&track->si_Effects);
  return 1;
}

BOOL IsTrackEffectClipboardFilled() { return s_clipboardFilled ? TRUE : FALSE; }
