/*
 * Resolves a mix code to either a flag bit of the mixer channel or an effect type in its first
 * chain, then reads, switches or edits what it finds. SwitchMasterFx reads the present state, lets
 * NextState choose the new one and writes only a difference. EditMasterFx puts such switches
 * before and after an editor, and OpenMasterFxEditor enters it for channel 0.
 */
#include "trelvo/AudioEffects/MasterFxSwitch.h"

#include "trelvo/AudioEffects/EffectTypes.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/dsp/DistortionDialog.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// 0 means the code is no chain effect; no code has an entry both here and in FlagOfCode.
LONG EffectTypeOfCode(LONG code) {
  switch (code) {
    case 4: return 236;
    case 32: return 202;
    case 35: return 201;
    case 36: return 235;
    case 37: return 234;
    default: return 0;
  }
}

DWORD FlagOfCode(LONG code) {
  switch (code) {
    case 2: return MC_EQ_BYPASSED;
    // Both codes share one bit, so switching either switches the other.
    case 38:
    case 70: return MC_DX_ACTIVE;
    case 69: return MC_DISTORTION_ON;
    default: return 0;
  }
}

// The effect of the type in the channel's first chain (not created).
CAudioEffect* ChannelEffect(MixerChannel* m, LONG type) {
  // Null stands for a missing chain as well as a missing effect; SwitchMasterFx treats both as not
  // in use.
  CAudioEffChain* chain = FirstChain(m->mc_Chains, m->mc_ChainCount);
  if (!chain) return nullptr;
  chain->BeginIteration();
  CAudioEffect* e = chain->FindFirstEff(type, 0);
  chain->EndIteration();
  return e;
}

// Low and high pass bands count even at 0 dB, since they cut whatever their gain.
bool EqActive(const EqBand* bands, int n) {
  for (int i = 0; i < n; ++i)
    if (bands[i].eb_Gain != 0.0f || bands[i].eb_Type == EQ_LOW_PASS || bands[i].eb_Type == EQ_HIGH_PASS) return true;
  return false;
}

// For a state of 1 that is not in use, mode 2 gives 0, mode 3 keeps 1 and mode 4 gives 0.
LONG NextState(LONG mode, LONG state, bool inUse) {
  switch (mode) {
    case MASTER_FX_TOGGLE: return state ? 0 : 1;
    case MASTER_FX_OFF: return 0;
    case MASTER_FX_ON: return 1;
    case MASTER_FX_OFF_UNLESS_IN_USE: return inUse ? state : 0;
    case MASTER_FX_ON_IF_IN_USE: return inUse ? 1 : state;
    case MASTER_FX_IN_USE: return inUse ? 1 : 0;
    default: return state;  // the query and any other mode
  }
}

}  // namespace

void (*g_ShowMasterFxState)(ProjektInfo* project, LONG code, LONG state) = nullptr;

LONG SwitchMasterFx(ProjektInfo* project, LONG code, LONG mode, LONG channel) {
  const LONG type = EffectTypeOfCode(code);
  const DWORD flag = FlagOfCode(code);
  if (!type && !flag) return -1;
  MixerChannel* m = project ? GetMixerChannel(project, channel) : nullptr;
  if (!m) return -1;
  const bool usageAsked = mode >= MASTER_FX_OFF_UNLESS_IN_USE && mode <= MASTER_FX_IN_USE;
  if (flag) {
    LONG state = 0;
    bool inUse = false;
    if (code == 2) {
      state = (m->mc_Flags & flag) ? 0 : 1;
      inUse = usageAsked && EqActive(m->mc_Eq, 4);
    } else if (code == 69) {
      state = (m->mc_Flags & flag) ? 1 : 0;
      inUse = true;
    } else {
      state = (m->mc_Flags & flag) ? 1 : 0;
      inUse = usageAsked && (m->mc_DxPre || m->mc_DxPost);
    }
    // A query leaves next equal to state and returns before the flag or the hook is touched. For
    // code 2 with its bit set, state is 0; MASTER_FX_ON makes next 1, so the bit is cleared.
    const LONG next = NextState(mode, state, inUse);
    if (next == state) return state;
    // The equalizer's bit is set while it is off.
    const bool set = code == 2 ? next == 0 : next == 1;
    if (set)
      m->mc_Flags |= flag;
    else
      m->mc_Flags &= ~flag;
    if (g_ShowMasterFxState) g_ShowMasterFxState(project, code, next);
    return next;
  }
  CAudioEffect* e = ChannelEffect(m, type);
  const LONG state = e && e->CheckOn(1) && !e->CheckBypass(1) ? 1 : 0;
  const LONG next = NextState(mode, state, e != nullptr);
  if (g_ShowMasterFxState) g_ShowMasterFxState(project, code, next);
  if (next == state || !e) return next;
  // Switching on also lifts the bypass, because state counts as 1 only without one; switching off
  // leaves the bypass setting alone.
  if (next) {
    e->SwitchOn(1, 0, 0);
    e->SwitchBypass(0, 0, 0);
  } else {
    e->SwitchOn(0, 0, 0);
  }
  return next;
}

LONG EditMasterFx(ProjektInfo* project, LONG code, LONG channel, LONG flags) {
  if (!project || !GetMixerChannel(project, channel)) return 0;
  if (flags & MASTER_FX_EDIT_SWITCH_ON) SwitchMasterFx(project, code, MASTER_FX_ON, channel);
  // The plug-in codes leave here, after any switching on but before the closing switch.
  if (code == 38 || code == 70) return 0;
  if (code == 69) {
    // The channel's distortion, edited live in the distortion dialog.
    if (MixerChannel* c = GetMixerChannel(project, channel))
      EditMixDistortion(nullptr, project, &c->mc_Comp, EDIT_MIXER_MASTER, -1, nullptr);
  } else if (const LONG type = EffectTypeOfCode(code)) {
    LONG* count = nullptr;
    CAudioEffChain*** chains = GetChannelEffectChains(project, channel, &count);
    if (!chains) return 0;
    // chains points at the channel's own array pointer, so reading *chains again below picks up
    // what InitMasterFXChain stored there.
    if (!*chains || !(*chains)[0]) InitMasterFXChain(project);
    CAudioEffChain* chain = FirstChain(*chains, count ? *count : 0);
    if (chain) {
      chain->BeginIteration();
      CAudioEffect* e = chain->FindFirstEff(type, FIND_VISIBLE);
      // The iteration ends before the editor opens, so it does not span the editing.
      chain->EndIteration();
      if (e) EditTrackEffect(e, chain, 0);
    }
  }
  // With both flags, an equalizer whose four bands are flat is switched on above and off again
  // here; the distortion always counts as in use and keeps its state.
  if (flags & MASTER_FX_EDIT_OFF_UNLESS_IN_USE) SwitchMasterFx(project, code, MASTER_FX_OFF_UNLESS_IN_USE, channel);
  return 1;
}

LONG OpenMasterFxEditor(LONG code, ProjektInfo* project) {
  if (!project || !IsValidVip(project)) return -2;
  // The result is not passed on: codes 38 and 70, which have no editor here, also answer 2.
  EditMasterFx(project, code, 0, MASTER_FX_EDIT_SWITCH_ON);
  return 2;
}
