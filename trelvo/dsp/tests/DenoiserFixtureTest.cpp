// The denoiser on a real signal: a 1 kHz sine plus white noise made with
// sox, a noise print learned from another stretch of the same noise, the
// compound run buffer by buffer as playback runs it. numpy measures the
// noise floor, which falls by the reduction depth ("mix", dB), and the
// sine, which keeps its level within 0.5 dB.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"

namespace {

std::string Temp(const std::string& name) {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/" + name;
}

bool Sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<float> ReadRaw(const std::string& path) {
  std::vector<float> v;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return v;
  std::fseek(f, 0, SEEK_END);
  v.resize(static_cast<size_t>(std::ftell(f)) / 4);
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(v.data(), 4, v.size(), f) != v.size()) v.clear();
  std::fclose(f);
  return v;
}

class DenoiserFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string noise = Temp("noise.wav"), sine = Temp("sine.wav"), mix = Temp("mix.wav");
    ok_ = Sh("sox -R -n -r 44100 -c 2 -b 32 -e floating-point " + noise + " synth 12 whitenoise vol 0.02") &&
          Sh("sox -n -r 44100 -c 2 -b 32 -e floating-point " + sine + " synth 6 sine 1000 vol 0.25") &&
          Sh("sox " + noise + " -t raw " + Temp("print.f32") + " trim 0 6") &&
          Sh("sox -m -v 1 " + sine + " -v 1 \"|sox " + noise + " -p trim 6 6\" -t raw " + Temp("mix.f32"));
  }
  static bool ok_;

  // The reduction in dB of the noise floor and the sine's change, for a depth.
  void Measure(float mix, float* floor, float* level, SHORT smooth = -1) {
    std::vector<float> print = ReadRaw(Temp("print.f32"));
    std::vector<float> input = ReadRaw(Temp("mix.f32"));
    ASSERT_GT(input.size(), 44100u * 10);
    auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    ASSERT_TRUE(c);
    auto* denoiser = static_cast<CVirtualDenoiser*>(c->FindMember(200));
    denoiser->SwitchOn(1, 0, 0);
    ASSERT_TRUE(denoiser->CheckOn(0));
    ASSERT_TRUE(c->GetEngine());
    denoiser->SetParameterValueById(1, mix, 0, 0);
    // The noise print: its spectrum on the kernel's scale (16-bit samples).
    for (float& s : print) s *= 32768.0f;
    TNoisePrintScan* scan = TNoisePrintScan::Create(denoiser);
    scan->Prepare();
    ASSERT_TRUE(scan->Run(print.data(), static_cast<LONG>(print.size() / 2), 2, 44100));
    TNoisePrintScan::Free(scan);

    c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
    std::vector<float> output = input;
    bool smoothingSet = smooth < 0;
    const size_t block = 2 * 1024;
    for (size_t at = 0; at + block <= output.size(); at += block) {
      ASSERT_EQ(c->FillAudioBuffer(output.data() + at, static_cast<DWORD>(block * 4)), EFFECT_OK);
      // The kernel's state exists once the first buffer ran: the smoothing from then on.
      if (!smoothingSet) smoothingSet = SetDenoiserSmoothing(c->GetEngine()->Context, 1, 10, smooth);
    }
    ASSERT_TRUE(smoothingSet);
    c->CloseEffect();
    FILE* f = std::fopen(Temp("out.f32").c_str(), "wb");
    std::fwrite(output.data(), 4, output.size(), f);
    std::fclose(f);
    const std::string cmd = "/usr/bin/python3 " TEST_SOURCE_DIR "/denoise_measure.py " + Temp("mix.f32") + " " +
                            Temp("out.f32") + " 4779 1000";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    ASSERT_EQ(std::fscanf(p, "%f %f", floor, level), 2);
    pclose(p);
  }
};

bool DenoiserFixture::ok_ = false;

TEST_F(DenoiserFixture, NoiseFloorFallsByTheDepthAndTheSineStays) {
  if (!ok_) GTEST_SKIP() << "sox could not make the fixture";
  for (float mix : {12.0f, 20.0f}) {
    float floor = 0, level = 0;
    Measure(mix, &floor, &level);
    std::printf("depth %.0f dB: the noise floor fell %.2f dB, the sine changed %.2f dB\n", mix, floor, level);
    EXPECT_NEAR(floor, mix, 1.5f) << "mix " << mix;
    EXPECT_NEAR(level, 0.0f, 0.5f) << "mix " << mix;
  }
}

// Static smoothing averages the gains across 2 (Smooth - 1) bins: at 12 a
// lone sine loses part of its gain to the silent bins around it, at 1 the
// gains are not averaged.
TEST_F(DenoiserFixture, StaticSmoothingAveragesTheGainsAcrossBins) {
  if (!ok_) GTEST_SKIP() << "sox could not make the fixture";
  const struct {
    SHORT smooth;
    float lowestLevel, highestLevel;
  } cases[] = {{1, -0.5f, 0.5f}, {12, -20.0f, -3.0f}};
  for (const auto& c : cases) {
    float floor = 0, level = 0;
    Measure(20.0f, &floor, &level, c.smooth);
    std::printf("smoothing %d: the noise floor fell %.2f dB, the sine changed %.2f dB\n", c.smooth, floor, level);
    EXPECT_GT(floor, 15.0f) << "smoothing " << c.smooth;
    EXPECT_GE(level, c.lowestLevel) << "smoothing " << c.smooth;
    EXPECT_LE(level, c.highestLevel) << "smoothing " << c.smooth;
  }
}

}  // namespace
