/*
 * Turns a parameter name or id into the place where its value lives, then reads or writes it
 * there. A name first becomes an id; ids that stand for the on/bypass state go to the effect's
 * state calls, and the rest are put to the effect's range query. What the effect turns down may
 * land in a value block of the context, and buffers follow the same pattern with the effect first
 * and a context array second. The effect and block pointers are fetched from the context on every
 * call and not kept, so a rebinding shows at the next access.
 */
#include "trelvo/dsp/DspParams.h"

#include <cstring>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"

namespace {

// Negative markers lie outside the ids the name tables give out. They must be sorted out before an
// id is handed to the effect.
constexpr LONG kNoId = -1;
constexpr LONG kStateName = -2;  // the effect's on/bypass state

// A null `a` matches nothing, so callers may pass a null name; `b` must be a real string.
bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// The range query doubles as the test for whether the effect knows an id. *def is written even
// when the answer is no, and is then 0 unless the query changed it, so use it after a true result.
bool Defines(CAudioEffect* e, LONG id, float* def = nullptr) {
  float lo = 0, hi = 0, d = 0;
  const BOOL r = e->GetParameterRangeById(id, &lo, &hi, &d);
  if (def) *def = d;
  return r != 0;
}

// The state rule of "bypflag": 0 while the effect is active, 1 otherwise.
float ActiveState(CAudioEffect* e) { return e->CheckActive() ? 0.0f : 1.0f; }
// The state rule of "bypass": 1 while the effect is bypassed.
float BypassState(CAudioEffect* e) { return e->CheckBypass(0) ? 1.0f : 0.0f; }
// An exact compare: 1.0 asks for bypass, and any other value, 0.99 or 2.0 included, asks for the
// opposite.
void SetState(CAudioEffect* e, float value) { e->SwitchBypass(value == 1.0f, 0, 0); }

// Ids are the effect's own numbers, so they have gaps and differ between effects: "inversflag" is
// 12 here and 11 in the dehisser. Where two spellings share an id, no others are taken; "MIX"
// gives kNoId.
LONG DenoiserId(const char* name) {
  if (Is(name, "ampfaktor")) return 0;
  if (Is(name, "mix") || Is(name, "Mix")) return 1;
  if (Is(name, "bypflag") || Is(name, "BypDenoiseFlag")) return kStateName;
  if (Is(name, "SubBassFilterFlag")) return 2;
  if (Is(name, "Length")) return 3;
  if (Is(name, "AutoLengthFlag")) return 4;
  if (Is(name, "SpektrMin")) return 50;
  if (Is(name, "SpektrMax")) return 51;
  if (Is(name, "inversflag")) return 12;
  return kNoId;
}

// The dehisser's id of a name, and its fallback word.
LONG DehisserId(const char* name) {
  if (Is(name, "ampfaktor")) return 0;
  if (Is(name, "mix") || Is(name, "Mix")) return 1;
  if (Is(name, "inversflag")) return 11;
  if (Is(name, "bypflag") || Is(name, "BypDehissFlag")) return kStateName;
  if (Is(name, "volume")) return 192;
  return kNoId;
}

// The FFT filter's fallback word of an id, null when it has none.
LONG* FftWord(DspFftFilterValues* v, LONG id) {
  // Yields LONG words alone. Ids 7 and 9 also have fallback values, but the FFT getter and setter
  // handle those themselves before they ask here.
  if (!v) return nullptr;
  switch (id) {
    case 14:
      return &v->OnBypass;
    case 16:
      return &v->Scrollx;
    case 17:
      return &v->Scrolly;
    case 18:
      return &v->Scrollyfilter;
    case 19:
      return &v->Zoomx;
    case 20:
      return &v->Histo;
    case 21:
      return &v->Hznote;
    case 22:
      return &v->Scalex;
    case 23:
      return &v->Scaley;
    default:
      return nullptr;
  }
}

// Sets *id from the name even when `v` is null, so a caller can still try the effect when there is
// no fallback block.
float* DynamicsWord(DspDynamicsValues* v, const char* name, LONG* id) {
  static const char* const kNames[8] = {"center", "ratio", "threshold", "thresgain", "attack", "release", "typ", "volband"};
  for (LONG i = 0; i < 8; ++i)
    if (Is(name, kNames[i])) {
      *id = i;
      // Indexes from Center, so the block must hold eight floats in a row in the order of kNames.
      // "thresgain" is i = 3 and takes the fourth float. A reordering of either side has to be
      // matched in the other.
      return v ? &(&v->Center)[i] : nullptr;
    }
  *id = kNoId;
  return nullptr;
}

// The effect's parameter buffer of `id` when it holds at least
// `minimumBytes`; its float count in *floats.
float* EffectBuffer(CAudioEffect* e, LONG id, LONG minimumBytes, LONG* floats) {
  if (!e) return nullptr;
  const LONG size = e->GetParamBufferSize(id);
  // Sizes are in bytes. An empty buffer is refused even with a minimum of 0, which otherwise
  // accepts any size.
  if (size <= 0 || size < minimumBytes) return nullptr;
  auto* data = static_cast<float*>(e->GetParamBufferData(id, minimumBytes));
  // The count covers the whole buffer and not just the minimum asked for: 4096 bytes give 1024
  // floats. On a null result *floats keeps its old value, so test the pointer first.
  if (data && floats) *floats = size / 4;
  return data;
}

// Like EffectBuffer, leaves *floats alone when there is no data.
float* ContextArray(const DspArray& a, LONG* floats) {
  if (a.data && floats) *floats = a.count;
  return a.data;
}

}  // namespace

// ---- Denoiser --------------------------------------------------------------------------------

float TDspParamAccessor::DspGetDenoiserParam(const char* name) {
  CAudioEffect* e = context_->DenoiserEffect;
  if (!e) return 0.0f;
  const LONG id = DenoiserId(name);
  // The state marker has to be caught ahead of the range query, as it is no parameter id.
  if (id == kStateName) return ActiveState(e);
  if (id != kNoId && Defines(e, id)) return e->GetParameterValueById(id);
  return 0.0f;  // the denoiser has no fallback block
}

// A value for an unknown name, or for an id the effect does not define, is dropped.
void TDspParamAccessor::DspSetDenoiserParam(const char* name, float value) {
  CAudioEffect* e = context_->DenoiserEffect;
  if (!e) return;
  const LONG id = DenoiserId(name);
  if (id == kStateName)
    SetState(e, value);
  else if (id != kNoId && Defines(e, id))
    e->SetParameterValueById(id, value, 0, 0);
}

void TDspParamAccessor::DspGetNoisePrintName(const char* name, char* out) {
  CAudioEffect* e = context_->DenoiserEffect;
  if (!e || !out || !Is(name, "NoisePrintName")) return;
  // Reading and writing the name go through the same effect call, told apart by the first
  // argument: 2 here with the caller's buffer, 1 in the setter with the new text. No length is
  // passed, so `out` must have room for whatever the effect puts there.
  e->SetTextProperty(2, out);
}

void TDspParamAccessor::DspSetNoisePrintName(const char* name, const char* text) {
  CAudioEffect* e = context_->DenoiserEffect;
  if (!e || !text || !Is(name, "NoisePrintName")) return;
  e->SetTextProperty(1, text);
}

float* TDspParamAccessor::DspGetFloatBuffer(const char* name) {
  CAudioEffect* e = context_->DenoiserEffect;
  if (!e) return nullptr;
  LONG number = 0;
  if (Is(name, "NBQKanal1"))
    number = 1;
  else if (Is(name, "NBQKanal2"))
    number = 2;
  else if (Is(name, "Analysebuffer"))
    number = 3;
  else
    return nullptr;
  // Curves exist on the denoiser class alone; with an effect of another class bound the cast gives
  // null, and so does this method. The numbers count from 1 and the curves from 0, so "NBQKanal2"
  // is number 2 and curve 1.
  auto* denoiser = dynamic_cast<CVirtualDenoiser*>(e);
  return denoiser ? denoiser->GetCurve(static_cast<int>(number - 1)) : nullptr;
}

// ---- Dehisser and FFT filter -------------------------------------------------------------------

float TDspParamAccessor::DspGetDehisserParam(const char* name) {
  CAudioEffect* e = context_->DehisserEffect;
  if (!e) return 0.0f;
  const LONG id = DehisserId(name);
  if (id == kStateName) return ActiveState(e);
  if (id == kNoId) return 0.0f;
  // The fallback is reached when an effect is bound but does not define the id. With no effect
  // bound the result is 0 even if the block holds a value.
  if (Defines(e, id)) return e->GetParameterValueById(id);
  const DspDehisserValues* v = context_->DehisserValues;
  if (!v) return 0.0f;
  switch (id) {
    case 0:
      return v->Strength;
    case 1:
      return v->Mix;
    case 11:
      return static_cast<float>(v->RemoveHiss);
    case 192:
      return v->Volume;
    default:
      return 0.0f;
  }
}

void TDspParamAccessor::DspSetDehisserParam(const char* name, float value) {
  CAudioEffect* e = context_->DehisserEffect;
  if (!e) return;
  const LONG id = DehisserId(name);
  if (id == kStateName) {
    SetState(e, value);
    return;
  }
  if (id == kNoId) return;
  if (Defines(e, id)) {
    e->SetParameterValueById(id, value, 0, 0);
    return;
  }
  DspDehisserValues* v = context_->DehisserValues;
  if (!v) return;
  switch (id) {
    case 0:
      v->Strength = value;
      break;
    case 1:
      v->Mix = value;
      break;
    case 11:
      // The fraction is cut off, so 1.9 is stored as 1. The step through LONG makes the narrowing
      // to SHORT an integer conversion; going straight from a float outside the SHORT range would
      // be undefined.
      v->RemoveHiss = static_cast<SHORT>(static_cast<LONG>(value));
      break;
    case 192:
      v->Volume = value;
      break;
    default:
      break;
  }
}

float TDspParamAccessor::DspGetDehisserParamById(LONG id) {
  CAudioEffect* e = context_->DehisserEffect;
  if (!e || id == -1) return 0.0f;
  // By id the on/bypass state is 6, while the name path uses kStateName. This path does not
  // consult DehisserValues, so an id the effect does not define reads 0.
  if (id == 6) return ActiveState(e);
  return Defines(e, id) ? e->GetParameterValueById(id) : 0.0f;
}

// With `useDefault` the effect gets the default from its own range query and `value` is ignored.
// The state id 6 has no such default and takes `value` either way.
void TDspParamAccessor::DspSetDehisserParamById(LONG id, float value, BOOL useDefault) {
  CAudioEffect* e = context_->DehisserEffect;
  if (!e || id == -1) return;
  if (id == 6) {
    SetState(e, value);
    return;
  }
  float def = 0;
  if (Defines(e, id, &def)) e->SetParameterValueById(id, useDefault ? def : value, 0, 1);
}

float TDspParamAccessor::DspGetFftFilterParamById(LONG id) {
  CAudioEffect* e = context_->FftFilterEffect;
  if (!e || id == -1) return 0.0f;
  // The state comes from the effect itself, so the OnBypass word that the setter fills is not read
  // back here.
  if (id == 14) return ActiveState(e);
  if (Defines(e, id)) return e->GetParameterValueById(id);
  DspFftFilterValues* v = context_->FftFilterValues;
  if (!v) return 0.0f;
  if (id == 7) return v->Vol2;
  if (id == 9) return v->Vol2Old;
  if (LONG* w = FftWord(v, id)) return static_cast<float>(*w);
  return 0.0f;
}

// Effect and fallback block are both written here, unlike the dehisser's named setter, which
// writes one or the other. With id 19, value 3.7, `useDefault` set and a default of 1, the effect
// gets 1 and Zoomx gets 3. Without a bound effect neither is touched.
void TDspParamAccessor::DspSetFftFilterParamById(LONG id, float value, BOOL useDefault) {
  CAudioEffect* e = context_->FftFilterEffect;
  if (!e || id == -1) return;
  if (id == 14) {
    SetState(e, value);
  } else {
    float def = 0;
    if (Defines(e, id, &def)) e->SetParameterValueById(id, useDefault ? def : value, 0, 1);
  }
  // The fallback word keeps the given value, whether or not the effect took it.
  DspFftFilterValues* v = context_->FftFilterValues;
  // Id 14 comes through here as well, so OnBypass follows each state change made by id.
  if (!v) return;
  if (id == 7)
    v->Vol2 = value;
  else if (id == 9)
    v->Vol2Old = value;
  else if (LONG* w = FftWord(v, id))
    *w = static_cast<LONG>(value);
}

float TDspParamAccessor::DspGetEditorParam(LONG id) {
  // Controls must be set, as it is read without a test. Exactly one editor flag has to be 1 and
  // the other 0; with both or neither active the getter gives 0 and the setter does nothing, since
  // the same id means different things in the two effects.
  const DspControls& k = *context_->Controls;
  if (k.FftEditorActive == 1 && k.DehisserEditorActive == 0) return DspGetFftFilterParamById(id);
  if (k.FftEditorActive == 0 && k.DehisserEditorActive == 1) return DspGetDehisserParamById(id);
  return 0.0f;
}

void TDspParamAccessor::DspSetEditorParam(LONG id, float value, BOOL useDefault) {
  const DspControls& k = *context_->Controls;
  if (k.FftEditorActive == 1 && k.DehisserEditorActive == 0)
    DspSetFftFilterParamById(id, value, useDefault);
  else if (k.FftEditorActive == 0 && k.DehisserEditorActive == 1)
    DspSetDehisserParamById(id, value, useDefault);
}

float* TDspParamAccessor::DspGetParamBuffer(LONG id, LONG minimumBytes, LONG* floats) {
  // `minimumBytes` binds the effect's buffer alone. The fallback array is returned whatever its
  // length, so a caller that needs a certain size has to check *floats. The fallback also works
  // with no FFT filter bound.
  if (float* p = EffectBuffer(context_->FftFilterEffect, id, minimumBytes, floats)) return p;
  if (id == 10 && context_->CurveSet) return ContextArray(context_->CurveSet->Arrays[0], floats);
  return nullptr;
}

// ---- Spectrum range ----------------------------------------------------------------------------

float TDspParamAccessor::DspGetSpectrumRange(const char* name) {
  // The range lives in the context, so it can be read and set with no effect bound.
  const DspSpectrumRange* r = context_->SpectrumRange;
  if (!r) return 0.0f;
  if (Is(name, "SpektrMin")) return r->sr_Lower;
  if (Is(name, "SpektrMax")) return r->sr_Upper;
  return 0.0f;
}

// Bounds are stored as given; keeping the lower one below the upper one is up to the caller.
void TDspParamAccessor::DspSetSpectrumRange(const char* name, float value) {
  DspSpectrumRange* r = context_->SpectrumRange;
  if (!r) return;
  if (Is(name, "SpektrMin"))
    r->sr_Lower = value;
  else if (Is(name, "SpektrMax"))
    r->sr_Upper = value;
}

// ---- Dynamics ----------------------------------------------------------------------------------

float TDspParamAccessor::DspGetDynamicsParam(const char* name) {
  CAudioEffect* e = context_->DynamicsEffect;
  if (!e) return 0.0f;
  if (Is(name, "bypass")) return BypassState(e);
  LONG id = kNoId;
  float* word = DynamicsWord(context_->DynamicsValues, name, &id);
  // "DisPrevFlag" is not in DynamicsWord's table, because its fallback is a LONG outside the row
  // of floats. The lookup has therefore left kNoId, and this test must come before the kNoId
  // return.
  if (Is(name, "DisPrevFlag")) {
    id = 16;
    if (Defines(e, id)) return e->GetParameterValueById(id);
    return context_->DynamicsValues ? static_cast<float>(context_->DynamicsValues->DisPrevFlag) : 0.0f;
  }
  if (id == kNoId) return 0.0f;
  if (Defines(e, id)) return e->GetParameterValueById(id);
  return word ? *word : 0.0f;
}

// Returns `value` on every path, so the result does not tell whether anything was stored.
float TDspParamAccessor::DspSetDynamicsParam(const char* name, float value) {
  CAudioEffect* e = context_->DynamicsEffect;
  if (!e) return value;
  if (Is(name, "bypass")) {
    SetState(e, value);
    return value;
  }
  LONG id = kNoId;
  float* word = DynamicsWord(context_->DynamicsValues, name, &id);
  if (Is(name, "DisPrevFlag")) {
    if (Defines(e, 16))
      e->SetParameterValueById(16, value, 0, 0);
    else if (context_->DynamicsValues)
      context_->DynamicsValues->DisPrevFlag = static_cast<LONG>(value);
    return value;
  }
  // Stops names outside the table here, so that kNoId is not sent to the effect as an id.
  if (id == kNoId) return value;
  if (Defines(e, id))
    e->SetParameterValueById(id, value, 0, 0);
  else if (word)
    *word = value;
  return value;
}

// ---- Stereo enhancer -----------------------------------------------------------------------------

LONG TDspParamAccessor::DspEnhancerParamId(const char* name) {
  // The position in the table is the id: "filtertype" is 0 and "bypass" is 18, the number the
  // getter and setter by id test for. An entry put in the middle would renumber all that follow.
  static const char* const kNames[20] = {"filtertype", "freq1",    "freq2",   "quality",     "scalex",
                                         "scaley",     "flankensteil", "twochannel", "volume", "dirpan",
                                         "mute",       "mutechannel",  "stereo1", "stereo2", "stereo3",
                                         "pan1",       "pan2",     "pan3",    "bypass",      "oldvip"};
  if (!name) return -1;
  for (LONG i = 0; i < 20; ++i)
    if (Is(name, kNames[i])) return i;
  return -1;
}

float TDspParamAccessor::DspGetEnhancerParamById(LONG id) {
  CAudioEffect* e = context_->EnhancerEffect;
  if (!e || id == -1) return 0.0f;
  // "bypass" is answered before the range query, as it is a state of the effect. Other ids have no
  // fallback value and read 0 when the effect does not define them.
  if (id == 18) return BypassState(e);
  return Defines(e, id) ? e->GetParameterValueById(id) : 0.0f;
}

// An unknown or null name becomes -1, which the access by id turns into 0.
float TDspParamAccessor::DspGetEnhancerParam(const char* name) { return DspGetEnhancerParamById(DspEnhancerParamId(name)); }

void TDspParamAccessor::DspSetEnhancerParamById(LONG id, float value, BOOL useDefault) {
  CAudioEffect* e = context_->EnhancerEffect;
  if (!e || id == -1) return;
  if (id == 18) {
    SetState(e, value);
    return;
  }
  float def = 0;
  // The default is valid only because Defines has just returned true; the order of the two
  // matters.
  if (Defines(e, id, &def)) e->SetParameterValueById(id, useDefault ? def : value, 0, 1);
}

void TDspParamAccessor::DspSetEnhancerParam(const char* name, float value, BOOL useDefault) {
  DspSetEnhancerParamById(DspEnhancerParamId(name), value, useDefault);
}

float* TDspParamAccessor::DspGetEnhancerBuffer(LONG id, LONG minimumBytes, LONG* floats) {
  if (float* p = EffectBuffer(context_->EnhancerEffect, id, minimumBytes, floats)) return p;
  // Ids 0 to 2 index the coefficient arrays directly, so the range test also guards the array
  // access. As in DspGetParamBuffer, `minimumBytes` is not applied to this fallback.
  if (id >= 0 && id <= 2 && context_->EnhancerState)
    return ContextArray(context_->EnhancerState->Buffers.Coeff[id], floats);
  return nullptr;
}
