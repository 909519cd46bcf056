// The room simulator: the sizes of a pass, the response envelope, the
// damping curve, and the convolution of whole projects against numpy's FFT
// convolution in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/dsp/RoomSimulator.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

const RoomSimSettings kPlain = {0, 50, 100, 100, 100, 100, 100};

TEST(RoomSimulatorSizes, SizesOfAPass) {
  const struct {
    LONG length, lenght, c, n, w, m, nr;
  } kCases[] = {
      {200000, 50, 200000, 99999, 131072, 65536, 49999},
      {220500, 100, 220500, 220499, 262144, 131072, 110249},
      {220500, 130, 220500, 220499, 262144, 131072, 110249},  // above 100 counts as 100
      {2000000, 100, 1048572, 1048571, 1048576, 524288, 524285},
      {10, 100, 10, 9, 16, 8, 4},
      {1, 5, 1, 0, 2, 1, 0},
  };
  for (const auto& k : kCases) {
    const RoomPassSizes s = RoomSizesFor(k.length, k.lenght);
    EXPECT_EQ(s.c, k.c) << k.length;
    EXPECT_EQ(s.n, k.n) << k.length << " " << k.lenght;
    EXPECT_EQ(s.w, k.w) << k.length;
    EXPECT_EQ(s.m, k.m) << k.length;
    EXPECT_EQ(s.nr, k.nr) << k.length;
  }
}

TEST(RoomSimulatorSizes, EnvelopeRisesOverTheEarlyZoneAndDecaysBehindIt) {
  // 200000 samples at 50 %: the early zone E = 19999, e = 9999 half-rate.
  const LONG c = 200000, nr = 49999;
  g_RoomSim = kPlain;
  for (LONG j : {LONG{0}, LONG{5000}, LONG{9999}, LONG{30000}, LONG{nr - 1}}) EXPECT_FLOAT_EQ(RoomResponseEnvelope(nr, j, c), 1.0f) << j;
  g_RoomSim.lenght = 50;
  g_RoomSim.frefl = 50;
  g_RoomSim.diffusdamp = 0;
  EXPECT_NEAR(RoomResponseEnvelope(nr, 0, c), 1.0 / 64.0, 1e-6);
  EXPECT_NEAR(RoomResponseEnvelope(nr, 9998, c), std::pow(0.5, 0.3 / (0.05 * 9999)), 1e-5);
  EXPECT_FLOAT_EQ(RoomResponseEnvelope(nr, 9999, c), 1.0f);
  EXPECT_NEAR(RoomResponseEnvelope(nr, nr, c), std::pow(0.15, 6.0), 1e-8);  // about -99 dB
  EXPECT_LT(RoomResponseEnvelope(nr, 30000, c), RoomResponseEnvelope(nr, 20000, c));
  g_RoomSim = kPlain;
}

TEST(RoomSimulatorSizes, DampingCurvesOfTheLowAndHighSide) {
  const LONG m = 1024, w = 2048;
  std::vector<float> curve(m + 1);
  g_RoomSim = kPlain;
  g_RoomSim.lowfreqdamp = 0;
  RoomDampingCurve(curve.data(), m, w);
  EXPECT_NEAR(curve[0], std::pow(1.0 - 0.0333334 * 0.25, 450.0), 2e-3);  // about 0.023
  EXPECT_NEAR(curve[0], 0.023, 1e-3);
  EXPECT_FLOAT_EQ(curve[m], 1.0f);
  EXPECT_LT(curve[m / 4], curve[m / 2]);
  g_RoomSim = kPlain;
  g_RoomSim.highfreqdamp = 0;
  RoomDampingCurve(curve.data(), m, w);
  // The low side at 100 is still run with the factor 0.0333333: bin 0 is
  // scaled by 0.9999.
  EXPECT_NEAR(curve[0], 1.0f, 2e-4);
  EXPECT_NEAR(curve[m], std::pow(0.75, 16.0), 1e-5);  // about 0.010
  g_RoomSim = kPlain;
}

class RoomSimulatorTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    g_RoomSim = kPlain;
    g_KeepRunning = 1;
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    g_RoomSim = kPlain;
    ProjectFileFixture::TearDown();
  }

  // A RAM wave project of one record (interleaved for two channels) holding
  // `values`, float samples when `bits` is 32 (given in 16-bit scale).
  ProjektInfo* Wave(const char* name, const std::vector<float>& values, int channels, int bits) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = static_cast<LONG>(values.size() / channels);
    p.pp_Sample.sp_Bits = bits;
    p.pp_Sample.sp_CreationFlags = SI_RAM | (channels == 2 ? SI_STEREO : SI_ONE_CHANNEL);
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name);
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_.c_str());
    ProjektInfo* w = Keep(CreateProjekt(&p));
    if (!w) return nullptr;
    VPointer* out = CreatePointer(FirstEntry<SampleInfo>(&w->pi_Channels), 0, VP_WRITE, __FILE__, __LINE__, 0);
    const float scale = bits > 16 ? 1.0f / 32768.0f : 1.0f;
    for (float v : values) WriteSample(out, v * scale);
    FreeVPointer(out, __FILE__, __LINE__);
    return w;
  }
  static std::vector<float> Values(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    const float scale = si->si_Bits > 16 ? 32768.0f : 1.0f;
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r) * scale;
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  static std::vector<float> Noise(size_t n, unsigned seed, float level) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, level);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
  }
  // Decaying noise, as a room's response (channels interleaved).
  static std::vector<float> Response(size_t frames, int channels, unsigned seed) {
    std::vector<float> v = Noise(frames * channels, seed, 20000.0f);
    for (size_t i = 0; i < v.size(); ++i) v[i] *= std::exp(-6.9f * static_cast<float>(i / channels) / frames);
    return v;
  }
  void Write(const std::string& path, const std::vector<float>& v) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()),
                                                static_cast<std::streamsize>(v.size() * sizeof(float)));
  }
  // numpy's relative RMS error of `after` against the reference of `before`.
  double ReferenceError(const std::vector<float>& before, int tc, const std::vector<float>& response, int rc,
                        const std::vector<float>& after) {
    Write(Path("t.f32"), before);
    Write(Path("h.f32"), response);
    Write(Path("y.f32"), after);
    const std::string cmd = "/usr/bin/python3 " TEST_SOURCE_DIR "/room_reference.py " + Path("t.f32") + " " +
                            std::to_string(tc) + " " + Path("h.f32") + " " + std::to_string(rc) + " " +
                            std::to_string(g_RoomSim.db) + " " + std::to_string(g_RoomSim.orig) + " " +
                            std::to_string(g_RoomSim.lenght) + " " + Path("y.f32");
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return 1.0;
    double err = 1.0;
    if (std::fscanf(pipe, "%lf", &err) != 1) err = 1.0;
    return pclose(pipe) == 0 ? err : 1.0;
  }
};

// Whole projects of float samples in every pairing of the channels, an odd
// frame count, shortened responses and the dry mix.
TEST_F(RoomSimulatorTest, TheConvolutionEqualsTheReference) {
  const struct {
    int tc, rc;
    LONG frames, responseFrames;
    SHORT db;
    LONG orig, lenght;
  } kCases[] = {
      {2, 1, 200001, 30000, -6, 30, 100},
      {2, 2, 150000, 44100, 0, 0, 100},
      {1, 2, 99999, 20000, 6, 100, 50},
      {1, 1, 5000, 17, 0, 50, 100},  // a response shorter than one block
  };
  for (const auto& k : kCases) {
    g_RoomSim = kPlain;
    g_RoomSim.db = k.db;
    g_RoomSim.orig = k.orig;
    g_RoomSim.lenght = k.lenght;
    const std::vector<float> in = Noise(static_cast<size_t>(k.frames) * k.tc, 7, 3000.0f);
    const std::vector<float> h = Response(static_cast<size_t>(k.responseFrames), k.rc, 11);
    ProjektInfo* t = Wave("target", in, k.tc, 32);
    ProjektInfo* r = Wave("rev_room", h, k.rc, 32);
    ASSERT_TRUE(t && r);
    ApplyRoomSimulator(t, r, 0, t->pi_Length, 0);
    const std::vector<float> out = Values(t);
    EXPECT_LT(ReferenceError(in, k.tc, h, k.rc, out), 1e-4) << k.tc << "x" << k.rc << " " << k.frames;
    EXPECT_EQ(g_RoomSimLast.response, r);
    EXPECT_EQ(g_RoomSimLast.firstPreview, 0);
    EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  }
}

// Ten minutes of stereo with a five-second stereo response, the length the
// effect is made for: still numpy's FFT convolution within 1e-4.
TEST_F(RoomSimulatorTest, TenMinutesOfStereoWithAFiveSecondResponseEqualTheReference) {
  g_RoomSim.orig = 30;
  const std::vector<float> in = Noise(static_cast<size_t>(600) * 44100 * 2, 21, 3000.0f);
  const std::vector<float> h = Response(5 * 44100, 2, 22);
  ProjektInfo* t = Wave("target", in, 2, 32);
  ProjektInfo* r = Wave("rev_room", h, 2, 32);
  ASSERT_TRUE(t && r);
  ApplyRoomSimulator(t, r, 0, t->pi_Length, 0);
  EXPECT_LT(ReferenceError(in, 2, h, 2, Values(t)), 1e-4);
}

// A range inside the project: nothing outside it is written, and the range
// changes.
TEST_F(RoomSimulatorTest, OnlyTheRangeChanges) {
  const std::vector<float> in = Noise(2 * 60000, 3, 3000.0f);
  ProjektInfo* t = Wave("target", in, 2, 16);
  ProjektInfo* r = Wave("room", Response(5000, 1, 5), 1, 16);
  ApplyRoomSimulator(t, r, 10001, 40000, 0);
  const std::vector<float> out = Values(t);
  size_t changed = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const LONG frame = static_cast<LONG>(i / 2);
    const float before = std::trunc(std::clamp(in[i], -32768.0f, 32767.0f));
    if (frame < 10001 || frame >= 40000)
      ASSERT_EQ(out[i], before) << i;
    else if (out[i] != before)
      ++changed;
  }
  EXPECT_GT(changed, static_cast<size_t>(2 * 29999 * 9 / 10));
}

// A response beyond the limit is announced and cut; no response and a
// cleared processing flag leave the target as it was.
TEST_F(RoomSimulatorTest, LongResponsesMissingResponsesAndAStop) {
  const std::vector<float> in = Noise(40000, 9, 3000.0f);
  ProjektInfo* t = Wave("target", in, 1, 32);
  ApplyRoomSimulator(t, nullptr, 0, t->pi_Length, 0);
  EXPECT_EQ(Values(t), Values(Wave("copy", in, 1, 32)));
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());

  ProjektInfo* r = Wave("room", Response(1000, 1, 4), 1, 32);
  g_KeepRunning = 0;
  ApplyRoomSimulator(t, r, 0, t->pi_Length, 0);
  EXPECT_EQ(Values(t), Values(Wave("copy2", in, 1, 32)));
  g_KeepRunning = 1;

  std::vector<float> longResponse(kRoomResponseLimit + 10, 0.0f);
  longResponse[0] = 32767.0f;
  longResponse[1] = 32767.0f;
  ProjektInfo* big = Wave("big", longResponse, 1, 32);
  g_RoomSim.orig = 0;
  ApplyRoomSimulator(t, big, 0, t->pi_Length, 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Impulseresponse-Sample is to long! Only the first  524286 Samples will be used! ");
  // A unit impulse: the output is the input pairs' average times
  // 32767 x 2e-6 x 2 on the second frame of each pair.
  const std::vector<float> out = Values(t);
  const float k = 32767.0f * 2e-6f;
  for (size_t i = 1; i < 200; i += 2) EXPECT_NEAR(out[i], 2.0f * k * (in[i - 1] + in[i]) * 0.5f, 1e-3f) << i;
}

}  // namespace
