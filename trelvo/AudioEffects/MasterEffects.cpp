#include "trelvo/AudioEffects/MasterEffects.h"

#include "trelvo/AudioEffects/MasterFxSwitch.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/TrackEffects.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

WORD CapabilitiesOf(LONG type) {
  // The master volume is always on and never bypassed.
  return type == 304 ? WORD{EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH | EFFECT_NO_BYPASS | EFFECT_NO_OFF}
                     : WORD{EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH | EFFECT_HAS_EDITOR};
}

}  // namespace

CVexMasterFXWrapper::CVexMasterFXWrapper(LONG typeId)
    : CVexWrapper(CapabilitiesOf(typeId)), type_(typeId), code_(MasterFxCodeForType(typeId)) {}

const char* CVexMasterFXWrapper::GetTypeName() {
  switch (type_) {
    case 302:
      return "Equalizer";
    case 303:
      return "Distortion";
    case 304:
      return "Volume";
    case 305:
      return "DirectX Plugin (Pre)";
    case 306:
      return "DirectX Plugin (Post)";
    default:
      return "Vexiotone 6.0. master fx wrapper basis class";
  }
}

int CVexMasterFXWrapper::CalcEffect(void* samples, DWORD bytes) {
  // A bypassed stage leaves the block as it is.
  if (code_ != 0 && !CheckBypass(0)) ProcessMasterStage(static_cast<BYTE>(code_), samples, static_cast<LONG>(bytes));
  return EFFECT_OK;
}

int CVexMasterFXWrapper::ShowEditor(HWND) {
  // The stage is edited as the master section's own (switched on first).
  return OpenMasterFxEditor(code_, g_CurrentProject);
}
