// Named parameters of the DSP context against the real effects: name
// rules, the state names, fallback words, by-id sets with defaults, the
// editor routing and the buffers.
#include <gtest/gtest.h>

#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"

namespace {

// Checks the context's parameter accessor against real effects by writing on one side and reading
// on the other. The fixture builds the compound effect 203, starts its engine, and takes the
// context from the engine and the three members from the compound. A known name or id reaches the
// bound effect; other names end in the context's own value blocks or give zero or null. The last
// test works without the fixture and binds effects by hand to contexts of other types.
class NamedParams : public ::testing::Test {
 protected:
  void SetUp() override {
    compound_ = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    ASSERT_TRUE(compound_);
    // The context is reached through the engine, so the engine must exist before the pointers
    // below are read.
    ASSERT_EQ(compound_->EnsureEngine(), 1);
    ctx_ = compound_->GetEngine()->Context;
    p_ = ctx_->Params;
    denoiser_ = compound_->FindMember(200);
    dehisser_ = compound_->FindMember(201);
    filter_ = compound_->FindMember(202);
  }
  // The member pointers are borrowed from the compound, so only the compound is closed.
  void TearDown() override { compound_->CloseEffect(); }

  CCompoundDenoisDehiss* compound_ = nullptr;
  TDspEngineContext* ctx_ = nullptr;
  TDspParamAccessor* p_ = nullptr;
  CAudioEffect *denoiser_ = nullptr, *dehisser_ = nullptr, *filter_ = nullptr;
};

TEST_F(NamedParams, NamesAreExactAndCaseSensitive) {
  denoiser_->SetParameterValueById(1, 17.0f, 0, 0);
  // Both effects have a mix parameter under id 1; the different values 17 and 9 show which effect
  // a read reached.
  dehisser_->SetParameterValueById(1, 9.0f, 0, 0);
  EXPECT_EQ(p_->DspGetDenoiserParam("mix"), 17.0f);
  EXPECT_EQ(p_->DspGetDenoiserParam("Mix"), 17.0f);
  EXPECT_EQ(p_->DspGetDenoiserParam("MIX"), 0.0f);
  EXPECT_EQ(p_->DspGetDehisserParam("Mix"), 9.0f);
  EXPECT_EQ(p_->DspGetDehisserParam("MIX"), 0.0f);
  // An unknown name is dropped without an error, so the 17 set above must survive.
  p_->DspSetDenoiserParam("MIX", 3.0f);
  EXPECT_EQ(denoiser_->GetParameterValueById(1), 17.0f);
  p_->DspSetDenoiserParam("ampfaktor", 70.0f);
  EXPECT_EQ(denoiser_->GetParameterValueById(0), 70.0f);
  EXPECT_EQ(p_->DspGetDenoiserParam("SpektrMax"), 1600.0f);
  EXPECT_EQ(p_->DspGetDenoiserParam("inversflag"), 0.0f);
}

TEST_F(NamedParams, StateNames) {
  // The denoiser is switched on first because an effect that is off also reads as bypassed, which
  // would hide the change made by SwitchBypass.
  denoiser_->SwitchOn(1, 0, 0);
  ASSERT_TRUE(denoiser_->CheckOn(0));
  EXPECT_EQ(p_->DspGetDenoiserParam("bypflag"), 0.0f);
  denoiser_->SwitchBypass(1, 0, 0);
  EXPECT_EQ(p_->DspGetDenoiserParam("bypflag"), 1.0f);
  EXPECT_EQ(p_->DspGetDenoiserParam("BypDenoiseFlag"), 1.0f);
  // The number becomes a switch: 0.5 ends the bypass and 1.0 sets it, so a value that is merely
  // not zero is not enough.
  p_->DspSetDenoiserParam("bypflag", 0.5f);
  EXPECT_FALSE(denoiser_->CheckBypass(0));
  p_->DspSetDenoiserParam("bypflag", 1.0f);
  EXPECT_TRUE(denoiser_->CheckBypass(0));
  // Off counts as not active; id 6 and 14 follow the same rule.
  EXPECT_EQ(p_->DspGetDehisserParamById(6), 1.0f);
  // This test switches on only the denoiser, so the dehisser and the filter both read 1 without
  // any bypass call.
  EXPECT_EQ(p_->DspGetFftFilterParamById(14), 1.0f);
}

TEST_F(NamedParams, DehisserFallbackAndById) {
  // "volume" is no dehisser parameter: it lives in the fallback block.
  p_->DspSetDehisserParam("volume", -3.5f);
  EXPECT_EQ(ctx_->DehisserValues->Volume, -3.5f);
  EXPECT_EQ(p_->DspGetDehisserParam("volume"), -3.5f);
  // A last argument of 1 makes the effect take its default and ignore the value: 99 lies within
  // the range, yet 35 comes back.
  p_->DspSetDehisserParamById(0, 99.0f, 1);  // the default
  EXPECT_EQ(dehisser_->GetParameterValueById(0), 35.0f);
  p_->DspSetDehisserParamById(0, 500.0f, 0);  // clamped
  EXPECT_EQ(dehisser_->GetParameterValueById(0), 100.0f);
  EXPECT_EQ(p_->DspGetDehisserParamById(-1), 0.0f);
  EXPECT_EQ(p_->DspGetDehisserParamById(192), 0.0f);  // no fallback by id
}

TEST_F(NamedParams, FftFilterById) {
  // The two stores differ here: the effect takes its default of 0, while the context's word takes
  // the passed 250. With a last argument of 0, as for id 18, both take the passed value.
  p_->DspSetFftFilterParamById(17, 250.0f, 1);
  EXPECT_EQ(filter_->GetParameterValueById(17), 0.0f);  // the default
  EXPECT_EQ(ctx_->FftFilterValues->Scrolly, 250);
  p_->DspSetFftFilterParamById(18, 300.0f, 0);
  EXPECT_EQ(filter_->GetParameterValueById(18), 300.0f);
  EXPECT_EQ(ctx_->FftFilterValues->Scrollyfilter, 300);
  for (LONG id : {8L, 10L, 11L, 12L, 13L, 15L}) EXPECT_EQ(p_->DspGetFftFilterParamById(id), 0.0f) << id;
  // An id without a value reads as 0, the same as a real zero, so a caller cannot tell the two
  // apart.
  EXPECT_EQ(p_->DspGetFftFilterParamById(19), 0.0f);
}

TEST_F(NamedParams, EditorRouting) {
  dehisser_->SetParameterValueById(0, 44.0f, 0, 0);
  filter_->SetParameterValueById(18, 600.0f, 0, 0);
  // The two active words choose the effect behind the editor calls. The values 600 and 44 were set
  // on the effects directly, so each read shows where it was routed.
  DspControls& k = *ctx_->Controls;
  k.FftEditorActive = 1;
  k.DehisserEditorActive = 0;
  EXPECT_EQ(p_->DspGetEditorParam(18), 600.0f);
  k.FftEditorActive = 0;
  k.DehisserEditorActive = 1;
  EXPECT_EQ(p_->DspGetEditorParam(0), 44.0f);
  // DehisserEditorActive is still 1, so both words are set now. The dehisser is then out of reach:
  // the read gives 0 instead of 44, and the write of 10 leaves 44 in place.
  k.FftEditorActive = 1;
  EXPECT_EQ(p_->DspGetEditorParam(0), 0.0f);
  p_->DspSetEditorParam(0, 10.0f, 0);
  EXPECT_EQ(dehisser_->GetParameterValueById(0), 44.0f);
}

TEST_F(NamedParams, Buffers) {
  LONG floats = 0;
  // The size is in bytes: 8192 bytes are 2048 floats, exactly what the filter holds. The 8196 used
  // below asks for one float more.
  float* curve = p_->DspGetParamBuffer(10, 8192, &floats);
  ASSERT_TRUE(curve);
  EXPECT_EQ(floats, 2048);
  EXPECT_EQ(curve[2047], 1.0f);
  // Asking for more than the filter holds falls back to the context's array.
  EXPECT_EQ(p_->DspGetParamBuffer(10, 8196), nullptr);
  // The context's array exists only after Prepare, which is why the same request gave null just
  // before.
  compound_->GetEngine()->Prepare();
  float* own = p_->DspGetParamBuffer(10, 8196, &floats);
  EXPECT_EQ(own, ctx_->CurveSet->Arrays[0].data);
  EXPECT_EQ(floats, ctx_->CurveSet->Arrays[0].count);
  EXPECT_EQ(p_->DspGetParamBuffer(11, 0), nullptr);
  // The pointer in own leads into the context's array, so it is checked before the engine is
  // released.
  compound_->GetEngine()->Release();

  // The names lead to the denoiser's own curves, index 0 and index 2, and the equal addresses show
  // that no copy is handed out. An unknown name gives null.
  EXPECT_EQ(p_->DspGetFloatBuffer("NBQKanal1"), static_cast<CVirtualDenoiser*>(denoiser_)->GetCurve(0));
  EXPECT_EQ(p_->DspGetFloatBuffer("Analysebuffer"), static_cast<CVirtualDenoiser*>(denoiser_)->GetCurve(2));
  EXPECT_EQ(p_->DspGetFloatBuffer("NBQKanal3"), nullptr);

  // The getter is not told the buffer size. It writes up to 255 characters and a terminator, so
  // callers must provide 256 bytes.
  char name[256] = {};
  p_->DspGetNoisePrintName("NoisePrintName", name);
  EXPECT_STREQ(name, "Buzz_50Hz_Bright_1");
  p_->DspSetNoisePrintName("NoisePrintName", "Hum");
  // Only the exact parameter name stores anything; "X" under another name must not replace "Hum".
  p_->DspSetNoisePrintName("Other", "X");
  p_->DspGetNoisePrintName("NoisePrintName", name);
  EXPECT_STREQ(name, "Hum");
}

TEST_F(NamedParams, SpectrumRangeInvolvesNoEffect) {
  p_->DspSetSpectrumRange("SpektrMin", 12.5f);
  p_->DspSetSpectrumRange("SpektrMax", 9000.25f);
  // The lower-case name is ignored, so SpektrMin keeps 12.5 instead of becoming 1.
  p_->DspSetSpectrumRange("spektrmin", 1.0f);
  EXPECT_EQ(p_->DspGetSpectrumRange("SpektrMin"), 12.5f);
  EXPECT_EQ(p_->DspGetSpectrumRange("SpektrMax"), 9000.25f);
  EXPECT_EQ(p_->DspGetSpectrumRange("x"), 0.0f);
  // The range lives in the context alone; the denoiser's parameter 50 keeps its 8 after both
  // writes.
  EXPECT_EQ(denoiser_->GetParameterValueById(50), 8.0f);
}

TEST(NamedParamsOther, DynamicsAndEnhancer) {
  auto* dyn = static_cast<CVexOldDynamics*>(CreateAudioEffect(236));
  TDspEngineContext* c = DspContextCreate(DSP_CONTEXT_DYNAMICS);
  // A context made directly has no effect bound to it, so the test sets the pointer itself; the
  // accessor reaches the effect through it.
  c->DynamicsEffect = dyn;
  TDspParamAccessor& p = *c->Params;
  EXPECT_EQ(p.DspGetDynamicsParam("center"), -0.2f);
  EXPECT_EQ(p.DspSetDynamicsParam("ratio", 4.0f), 4.0f);
  EXPECT_EQ(dyn->GetParameterValueById(1), 4.0f);
  // The setter returns the passed value even for a name it does not know, so the result does not
  // prove a store; the read that follows gives 0.
  EXPECT_EQ(p.DspSetDynamicsParam("nothing", 7.0f), 7.0f);
  EXPECT_EQ(p.DspGetDynamicsParam("nothing"), 0.0f);
  EXPECT_EQ(p.DspGetDynamicsParam("bypass"), 0.0f);
  p.DspSetDynamicsParam("bypass", 1.0f);
  EXPECT_TRUE(dyn->CheckBypass(0));
  EXPECT_EQ(p.DspGetDynamicsParam("bypass"), 1.0f);
  // The same name asked for as a band parameter does not reach the dynamics effect, whose center
  // is -0.2.
  EXPECT_EQ(p.DspGetBandParam("center"), 0.0f);
  // A denoiser access on a dynamics context finds no effect.
  EXPECT_EQ(p.DspGetDenoiserParam("mix"), 0.0f);
  EXPECT_EQ(p.DspGetFloatBuffer("NBQKanal1"), nullptr);
  // The context goes first, so it never holds a pointer to an effect that is already closed.
  DspContextFree(c);
  dyn->CloseEffect();

  auto* enh = CreateAudioEffect(235);
  c = DspContextCreate(DSP_CONTEXT_ENHANCER);
  c->EnhancerEffect = enh;
  TDspParamAccessor& q = *c->Params;
  EXPECT_EQ(TDspParamAccessor::DspEnhancerParamId("pan3"), 17);
  EXPECT_EQ(TDspParamAccessor::DspEnhancerParamId(nullptr), -1);
  // The lookup is exact in case and returns -1 for an unknown name and for null alike.
  EXPECT_EQ(TDspParamAccessor::DspEnhancerParamId("Pan3"), -1);
  EXPECT_EQ(q.DspGetEnhancerParam("freq2"), 8000.0f);
  q.DspSetEnhancerParam("stereo2", 150.0f, 0);
  EXPECT_EQ(enh->GetParameterValueById(13), 150.0f);
  // The same call with a last argument of 1 restores the default of 100 and ignores the 150.
  q.DspSetEnhancerParam("stereo2", 150.0f, 1);
  EXPECT_EQ(enh->GetParameterValueById(13), 100.0f);
  enh->SwitchBypass(1, 0, 0);  // off and bypassed: "bypass" follows bypass alone
  EXPECT_EQ(q.DspGetEnhancerParam("bypass"), 1.0f);
  LONG floats = 0;
  // Buffer 0 is the effect's own storage of 500 floats, so writing through this pointer changes
  // the effect.
  EXPECT_EQ(q.DspGetEnhancerBuffer(0, 0, &floats), enh->GetParamBufferData(0, 0));
  EXPECT_EQ(floats, 500);
  EXPECT_EQ(q.DspGetEnhancerBuffer(2, 0), nullptr);  // the context's array, not yet made
  EXPECT_EQ(q.DspGetEnhancerBuffer(3, 0), nullptr);
  DspContextFree(c);
  enh->CloseEffect();
}

}  // namespace
