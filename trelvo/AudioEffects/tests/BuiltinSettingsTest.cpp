// The settings of every built-in effect survive its flat parameter block,
// the form chains keep their members' settings in: a new effect of the
// same type given the block holds the same values, switch and sound.
#include <gtest/gtest.h>

#include <cmath>

#include "BuiltinEffectsSupport.h"

namespace {

using namespace fxbuiltin;

TEST(BuiltinSettings, TheParameterBlockCarriesEveryEffectsSettings) {
  const LONG types[] = {81, 84, 87, 22, 23, 24, 29, 43, 44, 45, 46, 47, 50, 51, 53, 55,
                        101, 121, 122, 123, 127, 171, 172};
  const auto input = Concat(Sine16(1500, 500, 12000, 700), Noise16(1500, 9000));
  for (LONG type : types) {
    SCOPED_TRACE(type);
    Playing a(type);
    ASSERT_NE(a.effect, nullptr);
    // Every parameter a third of the way from its minimum; not the defaults.
    for (LONG i = 0; i < a.effect->GetParameterCount(); ++i) {
      const LONG id = a.effect->GetParameterId(i);
      float lo, hi, def;
      ASSERT_TRUE(a.effect->GetParameterRangeById(id, &lo, &hi, &def));
      a.Set(id, lo + (hi - lo) / 3.0f);
    }
    LONG words = 0;
    const DWORD* block = a.effect->GetParameterBlock(&words);
    ASSERT_NE(block, nullptr);
    std::vector<DWORD> copy(block, block + words);

    CAudioEffect* fresh = CreateAudioEffect(a.effect->GetEffectType());
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->SetParameterBlock(copy.data()), EFFECT_OK);
    EXPECT_TRUE(fresh->CheckOn(0));
    for (LONG i = 0; i < a.effect->GetParameterCount(); ++i) {
      const LONG id = a.effect->GetParameterId(i);
      const float want = a.effect->GetParameterValueById(id);
      EXPECT_NEAR(fresh->GetParameterValueById(id), want, 1e-5 * std::max(1.0f, std::fabs(want))) << id;
    }
    fresh->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
    fresh->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_INT16_STEREO);
    std::vector<SHORT> x = input, y = input;
    a.Process(x);
    for (DWORD at = 0; at < y.size() * 2; at += 4096) fresh->DoEffect(y.data() + at / 2, std::min<DWORD>(4096, y.size() * 2 - at));
    // The same sound; values may differ in their last bit after the block's
    // fixed-point form, which moves a 16-bit sample by one at most.
    long worst = 0;
    for (size_t i = 0; i < x.size(); ++i) worst = std::max<long>(worst, std::abs(x[i] - y[i]));
    EXPECT_LE(worst, 1);
    fresh->LocalPlayStop();
    fresh->GlobalPlayStop();
    fresh->CloseEffect();
  }
}

}  // namespace
