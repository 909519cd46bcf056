// An object's own equalizer and dynamics in its render: heard only while
// switched on, at the size the band or the mode gives, with filters designed
// from the bands whenever these changed (a loaded object has none yet); and
// object volumes above unity boost the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "trelvo/dsp/EqDesign.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/tests/MixFixture.h"

namespace {

constexpr LONG kLen = 44100;

class ObjectEqDynamicsRenderTest : public MixFixture {
 protected:
  // One stereo track holding one object of a sine (both channels).
  PlayListEntry* Tone(double hz, double amplitude) {
    ProjektInfo* s = Source(kLen, 2, 16, [=](LONG f, int) { return amplitude * std::sin(2 * M_PI * hz * f / 44100); });
    vip_ = Vip(1, kLen);
    if (!s || !vip_) return nullptr;
    return Object(TrackOf(vip_, 0), s, 0, kLen);
  }
  // The left channel's rms and peak over the 4th to 8th buffer (the filters
  // and the dynamics have settled by then).
  std::pair<double, double> Level() {
    AudioOutUnit* u = Open(vip_);
    double sum = 0, peak = 0;
    size_t n = 0;
    for (int b = 0; b < 8; ++b) {
      std::vector<SHORT> out = Render(u);
      if (b < 4) continue;
      for (size_t i = 0; i < out.size(); i += 2) {
        sum += static_cast<double>(out[i]) * out[i];
        peak = std::max(peak, std::fabs(static_cast<double>(out[i])));
        ++n;
      }
    }
    return {std::sqrt(sum / std::max<size_t>(n, 1)), peak};
  }
  static double Db(double a, double b) { return 20 * std::log10(a / b); }
  ProjektInfo* vip_ = nullptr;
};

TEST_F(ObjectEqDynamicsRenderTest, TheObjectEqualizerIsHeardWhileOnAtTheBandsSize) {
  struct Case {
    const char* what;
    double hz;
    int band;
    LONG type;
    float frequency, gain;
    double expectDb, tolerance;
  } cases[] = {
      {"peak +6 dB at its centre", 1000, 1, EQ_PEAK, 1000, 6.0f, 6.0, 1.0},
      {"peak -12 dB at its centre", 1000, 1, EQ_PEAK, 1000, -12.0f, -12.0, 1.5},
      {"peak at 10 kHz leaves 100 Hz alone", 100, 2, EQ_PEAK, 10000, 12.0f, 0.0, 0.5},
      {"low-pass at 500 Hz on 8 kHz", 8000, 2, EQ_LOW_PASS, 500, 0.0f, -40.0, 25.0},
  };
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      PlayListEntry* o = Tone(c.hz, 8000);
      ASSERT_NE(o, nullptr);
      const double dry = Level().first;
      o->ple_Eq[c.band].eb_Type = c.type;
      o->ple_Eq[c.band].eb_Frequency = c.frequency;
      o->ple_Eq[c.band].eb_Gain = c.gain;
      EXPECT_NEAR(Level().first, dry, 1.0) << c.what << ": the EQ is off";
      // Switched on, never designed (as after loading): the render designs it.
      EXPECT_EQ(o->ple_EqDesignRate, 0);
      o->ple_Flags2 |= OBJECT_EQ_ON;
      EXPECT_NEAR(Db(Level().first, dry), c.expectDb, c.tolerance) << c.what << " " << resolution;
      EXPECT_EQ(o->ple_EqDesignRate, 44100);
    }
}

TEST_F(ObjectEqDynamicsRenderTest, ABandChangedAfterTheDesignIsDesignedAgain) {
  PlayListEntry* o = Tone(1000, 8000);
  ASSERT_NE(o, nullptr);
  const double dry = Level().first;
  o->ple_Flags2 |= OBJECT_EQ_ON;
  o->ple_Eq[1].eb_Gain = 6.0f;
  UpdateObjectEqFilters(o, 44100);
  EXPECT_NEAR(Db(Level().first, dry), 6.0, 1.0);
  // A paste or an undo puts bands in without designing them.
  o->ple_Eq[1].eb_Gain = -6.0f;
  EXPECT_NEAR(Db(Level().first, dry), -6.0, 1.0);
  // Filters designed for another rate are designed again for the mix's.
  UpdateObjectEqFilters(o, 22050);
  EXPECT_NEAR(Db(Level().first, dry), -6.0, 1.0);
  EXPECT_EQ(o->ple_EqDesignRate, 44100);
}

TEST_F(ObjectEqDynamicsRenderTest, TheObjectDynamicsAreHeardWhileOnByTheirMode) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    // The limiter holds a -6 dB tone at its -12 dB threshold.
    PlayListEntry* o = Tone(1000, 16384);
    ASSERT_NE(o, nullptr);
    SetLimiterDefaults(&o->ple_Dynamics);
    o->ple_Dynamics.db_Threshold = -12.0f;
    o->ple_Dynamics.db_Ratio = 10.0f;
    PrepareDynamicsState(&o->ple_Dynamics);
    const double dryPeak = Level().second;
    EXPECT_NEAR(dryPeak, 16384, 2) << "off: untouched";
    o->ple_Flags2 |= OBJECT_DYNAMICS_ON;
    const double limit = 32767 * std::pow(10.0, -12 / 20.0);
    const double peak = Level().second;
    EXPECT_LE(peak, limit + 1) << resolution;
    EXPECT_GT(peak, 0.8 * limit) << resolution;
    // "Compr. Max" lifts a quiet tone below its knee by the ratio.
    o = Tone(1000, 1000);
    ASSERT_NE(o, nullptr);
    SetCompressorDefaults(&o->ple_Dynamics);
    o->ple_Dynamics.db_Threshold = -6.0f;
    o->ple_Dynamics.db_Ratio = 2.0f;
    o->ple_Dynamics.db_Attack = 20.0f;
    o->ple_Dynamics.db_Release = 100.0f;
    o->ple_Dynamics.db_WindowLength = 0;  // never derived, as after loading
    const double dry = Level().first;
    o->ple_Flags2 |= OBJECT_DYNAMICS_ON;
    EXPECT_NEAR(Db(Level().first, dry), 6.0, 1.0) << resolution;
  }
}

TEST_F(ObjectEqDynamicsRenderTest, AVolumeAboveUnityBoostsTheSamples) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    PlayListEntry* o = Tone(1000, 4000);
    ASSERT_NE(o, nullptr);
    const double dry = Level().second;
    o->ple_Volume = 2 * 65535;
    EXPECT_NEAR(Level().second, 2 * dry, 2) << resolution;
    // A boost past full scale saturates.
    o->ple_Volume = 0x7FFF0000;
    EXPECT_NEAR(Level().second, 32767, 1) << resolution;
  }
}

}  // namespace
