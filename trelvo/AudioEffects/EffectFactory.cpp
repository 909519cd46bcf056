/*
 * Turns numeric effect type ids into effect objects, alone or strung into a chain, and looks up
 * type names. CreateAudioEffect works in two stages: Construct picks the class for the id, then
 * SelectStartPreset applies the preset that StartPresetPosition derives from the same id. Several
 * ids share one class, so the start preset is what tells their effects apart. CreateAudioEffChain
 * sends the chain object and its members through that same path. Failure travels as a null
 * pointer.
 */
#include "trelvo/AudioEffects/EffectFactory.h"

#include "trelvo/AudioEffects/CompressorEffect.h"
#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EchoEffect.h"
#include "trelvo/AudioEffects/GraphicEq.h"
#include "trelvo/AudioEffects/MasterEffects.h"
#include "trelvo/AudioEffects/ParametricEq.h"
#include "trelvo/AudioEffects/ResampleEffect.h"
#include "trelvo/AudioEffects/ReverbEffect.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/AudioEffects/StereoEnhancer.h"
#include "trelvo/AudioEffects/VolumeEffect.h"

namespace {

struct TypeName {
  LONG id;
  const char* name;
};

// Independent of the switch in Construct: 192, for example, is built there but has no row here, so
// its name lookup ends at the fallback text.
constexpr TypeName kTypeNames[] = {
    {0, "Audio Effect"},     {1, "Audio Effect Chain"},
    {3, "no effect"},        {22, "Reverb"},
    {23, "dark reverb"},     {24, "reverb"},
    {25, "medium"},          {26, "long"},
    {27, "short"},           {28, "huge"},
    {29, "dark"},            {30, "Metallic"},
    {41, "Echo/Delay Effect"}, {42, "Echo with Feedback"},
    {43, "Robotize"},        {44, "Medium"},
    {45, "Long"},            {46, "no echo"},
    {47, "1/8 delay"},       {48, "1/4 delay"},
    {49, "1/2 delay"},       {50, "normal"},
    {51, "metallic"},        {52, "One Delay"},
    {53, "one delay"},       {54, "MultiTap"},
    {55, "multi tap"},       {81, "Compressor"},
    {82, "AnalogCompressor"}, {83, "Synchrones Gate"},
    {84, "no compressor"},   {85, "normal"},
    {86, "hard"},            {87, "soft"},
    {88, "leveler"},         {89, "Expander"},
    {90, "Limiter"},         {91, "Limiter100"},
    {92, "limiter max"},     {93, "limiter"},
    {94, "Gate"},            {95, "gate"},
    {101, "graph EQ"},       {121, "parametric EQ"},
    {122, "filter none"},    {123, "filter wah"},
    {124, "low cut"},        {125, "high cut"},
    {126, "mid boost"},      {127, "high boost"},
    {147, "Resample Effect"}, {171, "enhancer"},
    {172, "karaoke"},        {200, "Denoiser"},
    {201, "Dehisser"},       {202, "FFT Filter"},
    {203, "Denoiser/Dehisser/FFT Filter"}, {235, "MB Stereo Enhancer"},
    {236, "Dynamics"},
};

// Null covers both an id that nothing here builds and a failed allocation; callers can't tell the
// two apart.
CAudioEffect* Construct(LONG id) {
  switch (id) {
    case 1:
      return new (std::nothrow) CAudioEffChain();
    case 3:
      return new (std::nothrow) CNULLEffect();
    case 22:
      return new (std::nothrow) CReverb(true);
    case 23:
      return new (std::nothrow) CDarkReverb();
    // These seven ids build the same object and the id is not passed on. It survives only as the
    // start preset position, so this group and the range in StartPresetPosition must change
    // together.
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
      return new (std::nothrow) CReverbNone();
    case 81:
      return new (std::nothrow) CCompressor();
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
      return new (std::nothrow) CCompressorNone();
    case 101:
      return new (std::nothrow) CGraphicEQ();
    case 147:
      return new (std::nothrow) CResampleEff();
    case 171:
      return new (std::nothrow) CEnhancer();
    case 172:
      return new (std::nothrow) CKaraoke();
    case 192:
      return new (std::nothrow) CVolume(1.0f, 1.0f);
    case 203:
      return new (std::nothrow) CCompoundDenoisDehiss();
    case 235:
      return new (std::nothrow) CMultibandEnhancer();
    case 236:
      return new (std::nothrow) CVexOldDynamics();
    // One class serves these five ids, so it has to be told which one it stands for.
    case 302:
    case 303:
    case 304:
    case 305:
    case 306:
      return new (std::nothrow) CVexMasterFXWrapper(id);
    default:
      break;
  }
  // Ids without a case above are offered to the echo factory first, then to the parametric
  // equalizer factory. An id that both accept becomes an echo.
  if (CAudioEffect* echo = CreateEchoEffect(id)) return echo;
  if (CAudioEffect* eq = CreateParametricEq(id)) return eq;
  return nullptr;
}

}  // namespace

const char* GetAudioEffectTypeName(LONG typeId) {
  for (const TypeName& t : kTypeNames)
    if (t.id == typeId) return t.name;
  return "unknown Effect ID";
}

LONG StartPresetPosition(LONG typeId) {
  // Id 27 gives 3 and id 24 gives 0; in the next range id 86 gives 2.
  if (typeId >= 24 && typeId <= 30) return typeId - 24;
  if (typeId >= 84 && typeId <= 88) return typeId - 84;
  if (typeId == 101) return 0;
  return 1;
}

void SelectStartPreset(CAudioEffect* effect, LONG position) {
  if (!effect) return;
  // GetPreset returns null for a position past the end of the list, which is what leads to the
  // fallback.
  if (effect->GetPreset(position))
    effect->SelectPreset(position);
  else if (effect->GetPreset(1))
    effect->SelectPreset(1);
  // The preset marked a change; a fresh effect counts as unchanged.
  effect->CheckChangedState(1, 0);
}

CAudioEffect* CreateAudioEffect(LONG typeId) {
  CAudioEffect* e = Construct(typeId);
  if (!e) return nullptr;
  SelectStartPreset(e, StartPresetPosition(typeId));
  return e;
}

CAudioEffChain* CreateAudioEffChain(const LONG* typeIds, LONG count) {
  if (!typeIds || count <= 0) return nullptr;
  // The downcast relies on Construct returning a CAudioEffChain for id 1; keep the two in step.
  auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  if (!chain) return nullptr;
  for (LONG i = 0; i < count; ++i) {
    // Ids of 0 and ids that yield no effect are passed over, so the chain can hold fewer effects
    // than `count`.
    if (typeIds[i] == 0) continue;
    if (CAudioEffect* e = CreateAudioEffect(typeIds[i])) {
      // An effect the chain did not take has no other holder, so it is closed here rather than
      // leaked.
      if (chain->AddEffect(e) != EFFECT_OK) e->CloseEffect();
    }
  }
  return chain;
}
