#include "trelvo/AudioEffects/MasterFxSwitch.h"

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

LONG EffectTypeOfCode(LONG code) {
  switch (code) {
    case 4:
      return 236;
    case 32:
      return 202;
    case 35:
      return 201;
    case 36:
      return 235;
    case 37:
      return 234;
    default:
      return 0;
  }
}

CAudioEffect* MasterEffect(MixerChannel* m, LONG type) {
  CAudioEffChain* chain = FirstChain(m->mc_Chains, m->mc_ChainCount);
  if (!chain) return nullptr;
  chain->BeginIteration();
  CAudioEffect* e = chain->FindFirstEff(type, 0);
  chain->EndIteration();
  return e;
}

bool Known(LONG code) {
  return code == 2 || code == 38 || code == 69 || code == 70 || code == 71 || EffectTypeOfCode(code) != 0;
}

}  // namespace

LONG IsMasterFxOn(ProjektInfo* project, LONG code) {
  if (!Known(code)) return -1;
  MixerChannel* m = project ? GetMixerChannel(project, 0) : nullptr;
  if (!m) return -2;
  switch (code) {
    case 2:
      return (m->mc_Flags & MC_EQ_BYPASSED) ? 0 : 1;
    case 38:
    case 70:
      if (!m->mc_DxPre && !m->mc_DxPost) return -2;
      return (m->mc_Flags & MC_DX_ACTIVE) ? 1 : 0;
    case 69:
      return (m->mc_Flags & MC_DISTORTION_ON) ? 1 : 0;
    case 71:
      return 1;
    default: {
      CAudioEffect* e = MasterEffect(m, EffectTypeOfCode(code));
      if (!e) return -2;
      return e->CheckOn(0) && !e->CheckBypass(0) ? 1 : 0;
    }
  }
}

LONG SwitchMasterFx(ProjektInfo* project, LONG code, BOOL on) {
  if (!Known(code)) return -1;
  MixerChannel* m = project ? GetMixerChannel(project, 0) : nullptr;
  if (!m || code == 71) return -2;
  auto flag = [&](DWORD bit, bool set) {
    if (set)
      m->mc_Flags |= bit;
    else
      m->mc_Flags &= ~bit;
  };
  switch (code) {
    case 2:
      flag(MC_EQ_BYPASSED, !on);
      return 0;
    case 38:
    case 70:
      if (!m->mc_DxPre && !m->mc_DxPost) return -2;
      flag(MC_DX_ACTIVE, on != 0);
      return 0;
    case 69:
      flag(MC_DISTORTION_ON, on != 0);
      return 0;
    default: {
      CAudioEffect* e = MasterEffect(m, EffectTypeOfCode(code));
      if (!e) return -2;
      if (on) {
        e->SwitchOn(1, 0, 0);
        e->SwitchBypass(0, 0, 0);
        return e->CheckOn(0) ? 0 : -2;
      }
      e->SwitchOn(0, 0, 0);
      return 0;
    }
  }
}
