// The spectral compound (203) and its three parameter sets: members and
// their starting values, switching on that needs the engine, the reset on
// the first member switched on, processing by format, the noise print as
// user data and curve ids, presets, duplication and the compound block.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <vector>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "host/user/Scripted.h"
#include "host/user/Dialog.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/store/Memory.h"

namespace {

struct Compound {
  Compound() : c(static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203))) {}
  ~Compound() {
    if (c) c->CloseEffect();
  }
  CCompoundDenoisDehiss* operator->() const { return c; }
  CVirtualDenoiser* denoiser() const { return static_cast<CVirtualDenoiser*>(c->FindMember(200)); }
  CAudioEffect* dehisser() const { return c->FindMember(201); }
  CAudioEffect* filter() const { return c->FindMember(202); }
  CCompoundDenoisDehiss* c;
};

TEST(SpectralSets, NewCompound) {
  Compound c;
  ASSERT_TRUE(c.c);
  EXPECT_EQ(c->GetEffectType(), 203);
  EXPECT_STREQ(c->GetTypeName(), "Denoiser/Dehisser/FFT Filter");
  EXPECT_EQ(c->GetEffectKind(), EFFECT_KIND_COMPOUND);
  EXPECT_EQ(c->GetEngine(), nullptr);
  EXPECT_FALSE(c->CheckActive());
  EXPECT_EQ(c->ShowEditor(nullptr), EFFECT_NOT_POSSIBLE);
  const struct {
    CAudioEffect* m;
    LONG type;
    const char* name;
    LONG params;
  } kMembers[] = {{c.denoiser(), 200, "Denoiser", 8}, {c.dehisser(), 201, "Dehisser", 10}, {c.filter(), 202, "FFT Filter", 10}};
  for (const auto& k : kMembers) {
    ASSERT_TRUE(k.m);
    EXPECT_EQ(k.m->GetEffectType(), k.type);
    EXPECT_STREQ(k.m->GetTypeName(), k.name);
    EXPECT_EQ(k.m->GetParameterCount(), k.params);
    EXPECT_FALSE(k.m->CheckOn(0));
  }
  // The dehisser starts on its preset "Schwach", reset and unchanged.
  CAudioEffect* d = c.dehisser();
  EXPECT_EQ(d->GetParameterValueById(0), 30.0f);
  EXPECT_EQ(d->GetParameterValueById(1), 12.0f);
  EXPECT_TRUE(d->TestStateFlag(EFFECT_DEFAULT));
  EXPECT_TRUE(d->TestStateFlag(EFFECT_WAS_RESETED));
  EXPECT_FALSE(d->TestStateFlag(EFFECT_CHANGED));
  EXPECT_STREQ(d->GetPresetName(3), "Mittel -12dB");
  EXPECT_EQ(c.filter()->GetParamBufferSize(10), 8192);
  EXPECT_EQ(c.denoiser()->GetPresetCount(), 0);
}

TEST(SpectralSets, SwitchingOnNeedsTheEngine) {
  Compound c;
  CAudioEffect* d = c.dehisser();
  EXPECT_EQ(c->GetEngine(), nullptr);
  d->SwitchOn(1, 0, 0);
  EXPECT_TRUE(d->CheckOn(0));
  ASSERT_TRUE(c->GetEngine());
  d->SwitchOn(0, 0, 0);
  EXPECT_FALSE(d->CheckOn(0));
}

TEST(SpectralSets, FirstMemberOnRequestsOneReset) {
  Compound c;
  ASSERT_EQ(c->EnsureEngine(), 1);
  TDenoiseEngine* e = c->GetEngine();
  e->Context->Controls->DenoiseResetPending = 0;
  c.filter()->SwitchOn(1, 0, 0);
  EXPECT_TRUE(c->CheckActive());  // the FFT filter alone is enough
  EXPECT_EQ(e->Context->Controls->DenoiseResetPending, 1);
  e->Context->Controls->DenoiseResetPending = 0;
  c.denoiser()->SwitchOn(1, 0, 0);
  EXPECT_EQ(e->Context->Controls->DenoiseResetPending, 0);
  // Off but bypassed does not count as on.
  c.filter()->SwitchOn(0, 0, 0);
  c.denoiser()->SwitchOn(0, 0, 0);
  c.denoiser()->SwitchBypass(1, 0, 0);
  EXPECT_FALSE(c->CheckActive());
}

TEST(SpectralSets, ProcessingByFormat) {
  Compound c;
  std::vector<SHORT> block(4096, 1000);
  EXPECT_EQ(c->FillAudioBuffer(nullptr, 8), EFFECT_NULL_ARGUMENT);
  EXPECT_EQ(c->FillAudioBuffer(block.data(), 0), EFFECT_NULL_ARGUMENT);
  EXPECT_EQ(c->FillAudioBuffer(block.data(), 8192), EFFECT_NOT_POSSIBLE);  // no engine
  ASSERT_EQ(c->EnsureEngine(), 1);
  // Mono 16-bit reaches the engine as code 4: untouched, success.
  c->ClearEffectFlags(EFFECT_IS_STEREO);
  c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_MONO);
  EXPECT_EQ(c->FillAudioBuffer(block.data(), 8192), EFFECT_OK);
  EXPECT_EQ(block, std::vector<SHORT>(4096, 1000));
  EXPECT_EQ(c->GetEngine()->Context->Controls->DenoiseResetPending, 1);
  EXPECT_EQ(c->GetEngine()->Context->DenoiseDriver, c.c);
}

TEST(SpectralSets, EngineProcessRunsTheStartupOnceAfterAReset) {
  Compound c;
  ASSERT_EQ(c->EnsureEngine(), 1);
  TDenoiseEngine* e = c->GetEngine();
  c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  std::vector<SHORT> block(2 * 1024);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<SHORT>((i * 37) % 2000 - 1000);
  // All members off: the kernel passes the signal, delayed by twice the
  // window length plus the hop the FIFO holds (4096 + 683 frames at
  // precision 3, 8192 + 1024 at 8).
  for (LONG precision : {3L, 8L}) {
    e->Context->FrameSetup->Precision = precision;
    e->RequestReset();
    std::vector<SHORT> out;
    for (int b = 0; b < 12; ++b) {
      std::vector<SHORT> buf = block;
      ASSERT_EQ(c->FillAudioBuffer(buf.data(), static_cast<DWORD>(buf.size() * 2)), EFFECT_OK);
      out.insert(out.end(), buf.begin(), buf.end());
      EXPECT_EQ(e->Context->Controls->DenoiseResetPending, 0);
    }
    const size_t delay = 2 * (precision == 3 ? 4096 + 683 : 8192 + 1024);
    // At precision 8 the window is twice the FFT size: the frames just ahead
    // of the signal's start carry a trace of it, up to one window early.
    const size_t silent = precision == 3 ? delay : delay - 2 * 4096;
    for (size_t i = 0; i < silent; ++i) ASSERT_EQ(out[i], 0) << i;
    for (size_t i = delay; i < out.size(); ++i) ASSERT_NEAR(out[i], block[(i - delay) % block.size()], 1) << i;
  }
}

// Every work array of a run goes with the compound.
TEST(SpectralSets, ClosingTheCompoundFreesItsWorkArrays) {
  const LONG before = GetMemTypeCount(26);
  {
    Compound c;
    c.filter()->SwitchOn(1, 0, 0);
    c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
    std::vector<SHORT> block(2 * 1024, 100);
    ASSERT_EQ(c->FillAudioBuffer(block.data(), static_cast<DWORD>(block.size() * 2)), EFFECT_OK);
    EXPECT_GT(GetMemTypeCount(26), before);
    c->GetEngine()->StartAnalysis();
    c->GetEngine()->StopAnalysis();
  }
  EXPECT_EQ(GetMemTypeCount(26), before);
}

// The denoiser's switches on a constant signal with a silent noise print
// (every bin keeps its gain of 1): the sub-bass cut takes the constant
// away, the removed-noise output leaves nothing, a bypassed denoiser
// passes it. At the full depth of 40 dB no dry share is mixed back; at 12
// dB a quarter of the cut bins stays.
TEST(SpectralSets, DenoiserSwitches) {
  const struct {
    float subBass, inverse, mix;
    bool bypass;
    double expected, tolerance;
  } kCases[] = {{0, 0, 12, false, 1000.0, 2.0}, {1, 0, 40, false, 0.0, 60.0}, {1, 0, 12, false, 251.0, 60.0},
                {0, 1, 12, false, 0.0, 2.0},    {1, 0, 40, true, 1000.0, 2.0}};
  for (const auto& k : kCases) {
    Compound c;
    CVirtualDenoiser* d = c.denoiser();
    d->SwitchOn(1, 0, 0);
    ASSERT_TRUE(c->GetEngine());
    for (LONG id = 1000; id < 5024; ++id) d->SetParameterValueById(id < 2024 || id >= 3000 ? id : 3000, 0.0f, 0, 0);
    d->SetParameterValueById(2, k.subBass, 0, 0);
    d->SetParameterValueById(12, k.inverse, 0, 0);
    d->SetParameterValueById(1, k.mix, 0, 0);
    if (k.bypass) d->SwitchBypass(1, 0, 0);
    c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
    std::vector<SHORT> out;
    for (int b = 0; b < 10; ++b) {
      std::vector<SHORT> buf(2 * 1024, 1000);
      ASSERT_EQ(c->FillAudioBuffer(buf.data(), static_cast<DWORD>(buf.size() * 2)), EFFECT_OK);
      out.insert(out.end(), buf.begin(), buf.end());
    }
    for (size_t i = 2 * 6144; i < out.size(); ++i)
      ASSERT_NEAR(out[i], k.expected, k.tolerance) << "sub-bass " << k.subBass << " inverse " << k.inverse << " mix "
                                                    << k.mix << " at " << i;
  }
}

TEST(SpectralSets, DenoiserCurvesAndUserData) {
  Compound c;
  CVirtualDenoiser* d = c.denoiser();
  LONG bytes = -1;
  EXPECT_EQ(d->GetUserData(&bytes, 2), nullptr);  // off at its defaults
  EXPECT_EQ(bytes, 0);
  char name[256] = {};
  EXPECT_EQ(d->SetTextProperty(2, name), EFFECT_OK);
  EXPECT_STREQ(name, "Buzz_50Hz_Bright_1");
  EXPECT_EQ(std::memcmp(d->GetCurve(0), d->GetCurve(1), 4096), 0);
  d->SetParameterValueById(1500, 0.25f, 0, 1);
  EXPECT_EQ(d->GetCurve(0)[500], 0.25f);
  EXPECT_EQ(d->GetParameterValueById(1500), 0.25f);
  d->SetParameterValueById(6023, 7.0f, 0, 0);
  EXPECT_EQ(d->GetCurve(2)[1023], 7.0f);
  EXPECT_EQ(d->GetParameterValueById(6024), 0.0f);
  d->SetParameterValue(1, 500.0f, 0, 1);  // no clamping
  EXPECT_EQ(d->GetParameterValue(1), 500.0f);

  d->SwitchOn(1, 0, 0);
  EXPECT_EQ(d->GetUserData(&bytes, 2), d->GetCurve(1));
  EXPECT_EQ(bytes, 4096);
  const char* stored = static_cast<const char*>(d->GetUserData(&bytes, 0));
  EXPECT_STREQ(stored, "Buzz_50Hz_Bright_1");
  EXPECT_EQ(bytes, 19);
  EXPECT_EQ(d->GetUserData(&bytes, 4), nullptr);
  std::vector<float> curve(1024, 3.0f);
  EXPECT_EQ(d->SetUserData(curve.data(), 4095, 1), EFFECT_NOT_POSSIBLE);
  EXPECT_NE(d->GetCurve(0)[0], 3.0f);
  EXPECT_EQ(d->SetUserData(curve.data(), 4096, 1), EFFECT_OK);
  EXPECT_EQ(d->GetCurve(0)[0], 3.0f);
  EXPECT_EQ(d->SetUserData("Hum", 0, 0), EFFECT_NOT_POSSIBLE);
  EXPECT_EQ(d->SetUserData("Hummm", 3, 0), EFFECT_OK);  // no terminating zero stored
  EXPECT_STREQ(d->GetNoisePrintName(), "Hum");
  EXPECT_EQ(d->SetUserData(curve.data(), 4096, 4), EFFECT_NOT_POSSIBLE);
  EXPECT_EQ(d->SetTextProperty(1, ""), EFFECT_NOT_SUPPORTED);
  EXPECT_EQ(d->SetTextProperty(7, "x"), EFFECT_NOT_SUPPORTED);
  EXPECT_EQ(d->SetTextProperty(1, nullptr), EFFECT_NULL_ARGUMENT);
}

TEST(SpectralSets, NoisePrintsAsPresets) {
  Compound c;
  CVirtualDenoiser* d = c.denoiser();
  // The list is the noise editor's, filled once the engine exists (the
  // first preset call makes it); a new denoiser's built-in print is its
  // stored entry; beyond the list the name is empty.
  EXPECT_EQ(c->GetEngine(), nullptr);
  EXPECT_STREQ(d->GetPresetName(0), "NoisePrint");
  EXPECT_STREQ(d->GetPresetName(99), "");
  EXPECT_EQ(d->GetNoisePrintNumber(), 1);
  EXPECT_STREQ(d->GetNoisePrintName(), "NoisePrint");
  ASSERT_TRUE(c->GetEngine());
  EXPECT_STREQ(d->GetFirstPreset(), "NoisePrint");
  EXPECT_STREQ(d->GetNextPreset(), "");
  // Preset 0 brings the stored print back over a changed one.
  std::fill(d->GetCurve(0), d->GetCurve(0) + 1024, 1.0f);
  d->ApplyPreset(0, 0);
  EXPECT_TRUE(d->TestStateFlag(EFFECT_WAS_RESETED));
  EXPECT_FALSE(d->TestStateFlag(EFFECT_CHANGED));
  EXPECT_FLOAT_EQ(d->GetCurve(0)[2], 243.36f);
  LONG n = 0;
  EXPECT_STREQ(d->FindMatchingPresetName(&n), "NoisePrint");
  EXPECT_EQ(n, 1);
}

TEST(SpectralSets, EditorsNeedTheEngine) {
  Compound c;
  EXPECT_EQ(c.denoiser()->StartAnalysis(), EFFECT_OK);
  ASSERT_TRUE(c->GetEngine());  // the analysis start made it
  EXPECT_EQ(c.denoiser()->StopAnalysis(), EFFECT_OK);
  TDspEngineContext* ctx = c->GetEngine()->Context;
  // The FFT filter's editor: its level edit (468) reaches the live effect
  // at once, and Cancel restores nothing.
  host::test::DialogAnswer ok;
  ok.texts = {{468, "-6"}};
  host::test::PushDialogAnswer(DSP9_FFT_FILTER, ok);
  EXPECT_EQ(c.filter()->ShowEditor(nullptr), 2);
  EXPECT_FLOAT_EQ(c.filter()->GetParameterValueById(7), -6.0f);
  host::test::DialogAnswer cancel;
  cancel.button = IDCANCEL;
  cancel.texts = {{468, "-12"}};
  host::test::PushDialogAnswer(DSP9_FFT_FILTER, cancel);
  EXPECT_EQ(c.filter()->ShowEditor(nullptr), 3);
  EXPECT_FLOAT_EQ(c.filter()->GetParameterValueById(7), -12.0f);
  EXPECT_EQ(ctx->Controls->FftEditorActive, 0);
  EXPECT_EQ(ctx->Controls->FilterEditorRunning, 0);
  EXPECT_EQ(ctx->FilterEditor, nullptr);
  EXPECT_EQ(g_Dsp9Variant, DSP9_OFFLINE_DEHISSER);
}

// A filter that is on before its compound ever ran (as a stored chain
// loads it) has no engine yet: its editor makes the engine and opens.
TEST(SpectralSets, TheFilterEditorMakesTheEngineItNeeds) {
  Compound c;
  ASSERT_EQ(c->GetEngine(), nullptr);
  host::test::DialogAnswer ok;
  ok.texts = {{468, "-3"}};
  host::test::PushDialogAnswer(DSP9_FFT_FILTER, ok);
  EXPECT_EQ(c.filter()->ShowEditor(nullptr), 2);
  ASSERT_NE(c->GetEngine(), nullptr);
  EXPECT_FLOAT_EQ(c.filter()->GetParameterValueById(7), -3.0f);
  EXPECT_EQ(c->GetEngine()->Context->Controls->FftEditorActive, 0);
}

TEST(SpectralSets, Duplication) {
  Compound c;
  EXPECT_EQ(c->DuplicateEffect(0), c.c);
  EXPECT_EQ(c->GetReferenceCount(), 2);
  c->CloseEffect();
  c.denoiser()->SetParameterValueById(3000 + 7, 42.0f, 0, 0);
  c.denoiser()->SetTextProperty(1, "Mine");
  c.dehisser()->SetParameterValueById(0, 66.0f, 0, 0);
  c.filter()->SwitchOn(1, 0, 0);
  static_cast<float*>(c.filter()->GetParamBufferData(10, 0))[5] = 0.5f;
  auto* copy = static_cast<CCompoundDenoisDehiss*>(c->DuplicateEffect(4));
  ASSERT_TRUE(copy);
  ASSERT_NE(copy, c.c);
  auto* d = static_cast<CVirtualDenoiser*>(copy->FindMember(200));
  EXPECT_EQ(d->GetCurve(1)[7], 42.0f);
  EXPECT_STREQ(d->GetNoisePrintName(), "Mine");
  EXPECT_EQ(copy->FindMember(201)->GetParameterValueById(0), 66.0f);
  EXPECT_TRUE(copy->FindMember(202)->CheckOn(0));
  EXPECT_EQ(static_cast<float*>(copy->FindMember(202)->GetParamBufferData(10, 0))[5], 0.5f);
  copy->CloseEffect();
}

TEST(SpectralSets, CompoundParameterBlock) {
  Compound c;
  c.dehisser()->SetParameterValueById(1, 21.0f, 0, 0);
  LONG words = 0;
  const DWORD* block = c->GetParameterBlock(&words);
  ASSERT_TRUE(block);
  EXPECT_EQ(static_cast<LONG>(block[0]), words);
  EXPECT_EQ(block[1], 203u);
  EXPECT_EQ(block[3], 4u);
  std::vector<DWORD> saved(block, block + words);
  EXPECT_EQ(c->GetParameterBlock(nullptr), nullptr);

  Compound other;
  EXPECT_EQ(other->SetParameterBlock(saved.data()), EFFECT_OK);
  EXPECT_EQ(other.dehisser()->GetParameterValueById(1), 21.0f);
  EXPECT_EQ(other->SetParameterBlock(nullptr), EFFECT_NULL_ARGUMENT);
  std::vector<DWORD> bad = saved;
  bad[0] = 4;
  EXPECT_EQ(other->SetParameterBlock(bad.data()), EFFECT_NOT_POSSIBLE);
  bad = saved;
  bad[1] = 202;
  EXPECT_EQ(other->SetParameterBlock(bad.data()), EFFECT_NOT_POSSIBLE);
  // A truncated last section: the first ones are applied, -2.
  Compound third;
  bad = saved;
  bad[0] = static_cast<DWORD>(words - 2);
  EXPECT_EQ(third->SetParameterBlock(bad.data()), EFFECT_NOT_POSSIBLE);
  EXPECT_EQ(third.dehisser()->GetParameterValueById(1), 21.0f);
  // A length word that points beyond the block.
  bad = saved;
  bad[6] = 0x7FFFFFFF;
  EXPECT_EQ(third->SetParameterBlock(bad.data()), EFFECT_NOT_POSSIBLE);
}

}  // namespace
