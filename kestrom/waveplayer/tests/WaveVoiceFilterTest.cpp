// The voice filter's tables, parameter arithmetic and sound, the sample
// conversions around it and the chain that leaves an open filter alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kestrom/waveplayer/WaveVoiceFilter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gives the test a contiguous block of floats, since SetParameters takes a plain pointer to its
// nine values in a fixed order.
std::vector<float> Values(std::initializer_list<float> v) { return std::vector<float>(v); }

TEST(WaveVoiceFilter, CutoffTableRunsFromTwentyHertzToTheTopByRate) {
  // The two rates below 44100 expect 0.262 of the rate: 22050 gives 5777.1 and 44000 gives 11528.
  // The latter exceeds the 11500 expected from 44100 up, so the top is chosen by rate and is not
  // the smaller of the two figures.
  struct Row {
    double rate, fmax;
  } rows[] = {{22050, 5777.1}, {44000, 11528.0}, {44100, 11500}, {48000, 11500}, {96000, 11500}};
  for (const Row& r : rows) {
    WaveVoiceFilter f;
    ASSERT_EQ(f.Setup(1, 1, r.rate), 0);
    EXPECT_NEAR(f.Fmax(), r.fmax, 0.01) << r.rate;
    // Entry 0 is the 20 Hz pole; the last one lies one step short of fmax.
    EXPECT_NEAR(f.Coefficient(0), -std::exp(-2 * kPi * 20 / r.rate), 1e-6) << r.rate;
    // The table is logarithmic: entry i lies at 20 * 10^(i * span / 1024). At 44100 Hz, 11500 / 20
    // is 575, so entry 1023 lies at 20 * 575^(1023/1024), about 11429 Hz.
    const double span = std::log10(r.fmax / 20);
    const double top = 20 * std::pow(10.0, 1023 * span / 1024);
    EXPECT_NEAR(f.Coefficient(1023), -std::exp(-2 * kPi * top / r.rate), 1e-6) << r.rate;
    // The first factor is what gives a one-pole stage unit gain at DC; the rest scales it down
    // slightly more as the frequency rises. At 44100 Hz that comes to about 0.804 * 0.893 / 1.038
    // = 0.69.
    EXPECT_NEAR(f.Gain(1023), (1 - std::exp(-2 * kPi * top / r.rate)) * 0.89285713 / (1 + top * 3.3333333e-6), 1e-6);
    // Coefficients are negative, so a rising cutoff brings them closer to zero: at 44100 Hz from
    // about -0.997 to about -0.196. Strict order also catches two neighbouring entries that
    // collapse into one value.
    for (int i = 1; i < 1024; ++i) ASSERT_LT(f.Coefficient(i - 1), f.Coefficient(i)) << "the cutoff rises with the index";
  }
}

// An unsupported count gives -1001 and unequal counts give -1002. A refused Setup leaves the
// object without state but usable, as the later stereo call on the same object succeeds.
TEST(WaveVoiceFilter, SetupRefusesChannelCounts) {
  WaveVoiceFilter f;
  EXPECT_EQ(f.Setup(3, 3, 44100), -1001);
  EXPECT_FALSE(f.HasState());
  EXPECT_EQ(f.Setup(0, 0, 44100), -1001);
  EXPECT_EQ(f.Setup(1, 2, 44100), -1002);
  EXPECT_FALSE(f.HasState());
  EXPECT_EQ(f.Setup(2, 2, 44100), 0);
  EXPECT_TRUE(f.HasState());
  EXPECT_EQ(f.Channels(), 2);
}

TEST(WaveVoiceFilter, ParametersAreClampedAndDerived) {
  WaveVoiceFilter f;
  ASSERT_EQ(f.Setup(1, 1, 44100), 0);
  // cutoff, res, f-atk, f-dcy, env, a-atk, a-dcy, f-vel, a-vel
  std::vector<float> v = Values({64, 50, 0, 100, 0, 10, 100, 0, 0});
  EXPECT_EQ(f.SetParameters(v.data(), 44100), 0);
  // A cutoff of 0 to 100 maps linearly onto 0 to 1024: 64 / 100 * 1024 = 655.36. The base stays
  // fractional, hence the tolerance.
  EXPECT_NEAR(f.BaseIndex(), 655.36, 1e-9);
  EXPECT_NEAR(f.Resonance(), 3.29, 1e-9);
  // The attack time is 0.05 * value^2 + 0.1, so value 0 still leaves 0.1 to divide by. Here the
  // rate is 1 - exp(-2400 / 4410), about 0.42; the amplitude attack of 10 gives 0.05 * 100 + 0.1 =
  // 5.1 on the next line.
  EXPECT_NEAR(f.FilterAttackRate(), 1 - std::exp(-2400 / (0.1 * 44100)), 1e-12);
  EXPECT_NEAR(f.AmpAttackRate(), 1 - std::exp(-2400 / (5.1 * 44100)), 1e-12);
  // Compared exactly, because a decay value of 100 must give a rate of precisely zero. Even a tiny
  // remainder would pull a held note down over time.
  EXPECT_EQ(f.FilterDecayRate(), 0.0) << "decay 100: no decay";
  EXPECT_EQ(f.AmpDecayRate(), 0.0);

  v = Values({120, 0, 0, 50, 0, 0, 100, 0, 0});
  // 1005 reports an adjusted value, not a failure: the clamped parameters are in force afterwards.
  // The maximum of 100 yields index 1024, one past the last table entry, so a base index cannot be
  // used to address the table unbounded.
  EXPECT_EQ(f.SetParameters(v.data(), 44100), 1005);
  EXPECT_NEAR(f.BaseIndex(), 1024.0, 1e-9) << "120 is stored as 100";
  EXPECT_GT(f.FilterDecayRate(), 0.0);
  v = Values({-5, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(f.SetParameters(v.data(), 48000), 1005);
  EXPECT_EQ(f.BaseIndex(), 0.0);

  // A 22050 Hz file: the envelope rates are those of 44000 Hz, and 1005.
  WaveVoiceFilter low;
  // Setup accepts this rate without remark, and it is SetParameters that reports the substitution.
  ASSERT_EQ(low.Setup(1, 1, 22050), 0);
  v = Values({30, 0, 20, 40, 0, 0, 100, 0, 0});
  // Attack 20 gives a time of 0.05 * 400 + 0.1 = 20.1 and, with 44000 in the divisor, a rate of
  // about 0.0027. The file's own 22050 would give about twice that, so the check tells the two
  // apart.
  EXPECT_EQ(low.SetParameters(v.data(), 22050), 1005);
  EXPECT_NEAR(low.FilterAttackRate(), 1 - std::exp(-2400 / ((0.05 * 400 + 0.1) * 44000)), 1e-12);
}

TEST(WaveVoiceFilter, TriggerScalesThePeaksByVelocity) {
  WaveVoiceFilter f;
  ASSERT_EQ(f.Setup(1, 1, 44100), 0);
  std::vector<float> v = Values({50, 0, 0, 50, 80, 0, 100, 40, 60});
  f.SetParameters(v.data(), 44100);
  f.Reset();
  // Reset leaves both peaks fully open, which makes certain that the values checked below come
  // from Trigger.
  EXPECT_EQ(f.FilterPeak(), 1023.0);
  EXPECT_EQ(f.AmpPeak(), 1.0);
  f.Trigger(127);
  // The peak is velocity * (f-vel * 1024 / 127) + (env - f-vel) * 1024. With env 0.8 and f-vel
  // 0.4, velocity 127 gives 409.6 + 409.6 = 819.2, the full envelope depth, and velocity 0 gives
  // 409.6. An f-vel above env makes the peak negative at low velocities.
  EXPECT_NEAR(f.FilterPeak(), 127 * (0.4 * 1024 / 127) + (0.8 - 0.4) * 1024, 1e-9);
  // Amplitude follows the same pattern with a full depth of 1: velocity 127 reaches 0.6 + 0.4 = 1,
  // and velocity 0 still sounds at 0.4.
  EXPECT_NEAR(f.AmpPeak(), 127 * (0.6 / 127) + 0.4, 1e-9);
  f.Trigger(0);
  EXPECT_NEAR(f.FilterPeak(), 0.4 * 1024, 1e-9);
  EXPECT_NEAR(f.AmpPeak(), 0.4, 1e-9);
}

// The RMS of the filter's answer to a sine, after the first 2000 frames.
double SineResponse(double hz, const std::vector<float>& values, int velocity = 127, double rate = 44100) {
  // A fresh filter for each call, so no envelope position or stage memory carries over from an
  // earlier tone.
  WaveVoiceFilter f;
  f.Setup(1, 1, rate);
  f.SetParameters(values.data(), rate);
  f.Trigger(velocity);
  std::vector<float> buf(8192);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<float>(0.5 * std::sin(2 * kPi * hz * i / rate));
  _ORVUxfer rec = {buf.data(), 0, 1, static_cast<int32_t>(buf.size()), kOrvuFloat32, 1.0f};
  // One record serves as source and destination, so Process must work in place. It returns the
  // number of frames handled.
  EXPECT_EQ(f.Process(&rec, &rec), 8192);
  double sum = 0;
  // The skipped 2000 frames, 45 ms at 44100 Hz, keep the attack and the filter's settling out of
  // the figure. The untouched sine would measure 0.5 / sqrt(2) = 0.354, the yardstick for the
  // limits in the tests below.
  for (size_t i = 2000; i < buf.size(); ++i) sum += buf[i] * buf[i];
  return std::sqrt(sum / (buf.size() - 2000));
}

TEST(WaveVoiceFilter, ALowCutoffPassesLowTonesAndDampsHighOnes) {
  // Cutoff 40 at 44.1 kHz lies near 20 * 575^0.4 = 250 Hz.
  const std::vector<float> v = Values({40, 0, 0, 100, 0, 0, 100, 0, 0});
  const double low = SineResponse(60, v), high = SineResponse(5000, v);
  EXPECT_GT(low, 0.2) << "a tone below the cutoff passes";
  // 5000 Hz lies some 20 times above the cutoff, where each of the three stages weakens the tone
  // by roughly that factor. A ratio of 100 therefore leaves a wide margin and yet could not be met
  // by a single stage.
  EXPECT_LT(high, low / 100) << "a tone far above it is damped";
  // Opened fully, the high tone passes as well.
  EXPECT_GT(SineResponse(5000, Values({100, 0, 0, 100, 0, 0, 100, 0, 0})), 0.1);
}

TEST(WaveVoiceFilter, ResonanceRaisesTheToneAtTheCutoff) {
  // The cutoff of index 512 lies at 20 * 575^0.5 = 480 Hz; three stages turn
  // the phase by half a turn a little above it, where the feedback adds.
  const double plain = SineResponse(830, Values({50, 0, 0, 100, 0, 0, 100, 0, 0}));
  // 830 Hz is about 480 * sqrt(3), where one pole shifts the phase by 60 degrees and three of them
  // by 180. Everything but the resonance equals the plain run, so the gain in level comes from the
  // feedback alone.
  const double resonant = SineResponse(830, Values({50, 80, 0, 100, 0, 0, 100, 0, 0}));
  EXPECT_GT(resonant, plain * 1.5);
}

TEST(WaveVoiceFilter, AmplitudeEnvelopeHoldsItsPeakWithoutDecayAndFallsWithIt) {
  auto run = [](float decay) {
    WaveVoiceFilter f;
    f.Setup(1, 1, 44100);
    std::vector<float> v = Values({100, 0, 0, 100, 0, 0, decay, 0, 0});
    f.SetParameters(v.data(), 44100);
    f.Trigger(100);
    // A constant input makes the output follow the amplitude envelope directly, so single samples
    // can be compared without averaging over a wave.
    std::vector<float> buf(44100, 0.25f);  // DC
    _ORVUxfer rec = {buf.data(), 0, 1, 44100, kOrvuFloat32, 1.0f};
    // Two blocks: the second continues from the first's state.
    _ORVUxfer half = rec;
    half.frames = 22050;
    f.Process(&half, &half);
    // The record describes one block, so the caller moves the data pointer on. Its frame count
    // stays at 22050.
    half.data = buf.data() + 22050;
    f.Process(&half, &half);
    return buf;
  };
  const std::vector<float> held = run(100);
  // Frame 22000 lies in the first block and 44000 in the second, so a jump caused by restarting
  // the envelope would show here as well.
  EXPECT_NEAR(held[22000], held[44000], 1e-4) << "decay 100 keeps the amplitude at its peak";
  EXPECT_GT(held[44000], 0.1f);
  const std::vector<float> falling = run(20);
  EXPECT_LT(std::fabs(falling[44000]), std::fabs(falling[2000]) / 4) << "a decay lets the level fall";
}

// Scaling is by the full negative range: 0.5 * 32768 = 16384, while 1.0 would be 32768 and is held
// at 32767. Out-of-range input saturates, so 2.0 gives 255 in 8 bits and -3.0 gives INT32_MIN. In
// 8 bits a value just above zero gives 127.
TEST(ConvertSamples, FloatsToIntegerTypesFromTheirBits) {
  struct Row {
    float x;
    int32_t type;
    int64_t expected;
  } rows[] = {
      {0.5f, kOrvuPcm16, 16384},   {1.0f, kOrvuPcm16, 32767},     {-1.0f, kOrvuPcm16, -32768},
      {-0.25f, kOrvuPcm16, -8192}, {1e-6f, kOrvuPcm16, 0},         {0.99999f, kOrvuPcm16, 32767},
      {0.5f, kOrvuPcm8, 191},      {-0.5f, kOrvuPcm8, 63},          {1e-6f, kOrvuPcm8, 127},
      {-1.5f, kOrvuPcm8, 0},       {2.0f, kOrvuPcm8, 255},          {0.5f, kOrvuPcm24, 0x400000},
      {-1.0f, kOrvuPcm24, -0x800000}, {0.5f, kOrvuPcm32, 0x40000000}, {-3.0f, kOrvuPcm32, INT32_MIN},
  };
  for (const Row& r : rows) {
    float in = r.x;
    unsigned char out[8] = {};
    _ORVUxfer s = {&in, 0, 1, 1, kOrvuFloat32, 1.0f};
    _ORVUxfer d = {out, 0, 1, 1, r.type, 1.0f};
    ConvertSamples(s, d);
    int64_t got = 0;
    if (r.type == kOrvuPcm8) got = out[0];
    if (r.type == kOrvuPcm16) got = static_cast<int16_t>(out[0] | out[1] << 8);
    // Shifting left by 8 puts the 24-bit sign into bit 31, and the signed shift back extends it:
    // bytes 00 00 80 become 0x80000000 and then -0x800000.
    if (r.type == kOrvuPcm24) got = static_cast<int32_t>(static_cast<uint32_t>(out[0] | out[1] << 8 | out[2] << 16) << 8) >> 8;
    if (r.type == kOrvuPcm32) {
      int32_t v;
      std::memcpy(&v, out, 4);
      got = v;
    }
    EXPECT_EQ(got, r.expected) << r.x << " to type " << r.type;
  }
  double wide = 0;
  float in = -0.375f;
  _ORVUxfer s = {&in, 0, 1, 1, kOrvuFloat32, 1.0f};
  _ORVUxfer d = {&wide, 0, 1, 1, kOrvuFloat64, 1.0f};
  ConvertSamples(s, d);
  // -0.375 is exact in binary, so widening must reproduce it without any tolerance.
  EXPECT_EQ(wide, -0.375);
}

TEST(ConvertSamples, IntegersToFloatsAtTheSourceStride) {
  const int16_t stereo[] = {32767, -100, -32767, 200, 0, 300};
  float out[3];
  // Stride 2 picks the left channel: 32767, -32767, 0. The right channel's values would betray a
  // wrong step. This direction divides by 32767, so -32767 is exactly -1.
  _ORVUxfer s = {const_cast<int16_t*>(stereo), 0, 2, 3, kOrvuPcm16, 1.0f};
  _ORVUxfer d = {out, 0, 1, 3, kOrvuFloat32, 1.0f};
  ConvertSamples(s, d);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], -1.0f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  const unsigned char bytes[] = {128, 255, 1};
  _ORVUxfer s8 = {const_cast<unsigned char*>(bytes), 0, 1, 3, kOrvuPcm8, 1.0f};
  // 8-bit input is read as (byte - 128) / 127, so 255 gives 1 and 1 gives -1. Silence is 128 here,
  // although the float-to-byte direction expects 127 near zero.
  ConvertSamples(s8, d);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], -1.0f);
  // Float to float of another stride: gathered.
  const float spread[] = {0.1f, 9.0f, 0.2f, 9.0f};
  _ORVUxfer sf = {const_cast<float*>(spread), 0, 2, 2, kOrvuFloat32, 1.0f};
  d.frames = 2;
  ConvertSamples(sf, d);
  EXPECT_FLOAT_EQ(out[0], 0.1f);
  EXPECT_FLOAT_EQ(out[1], 0.2f);
}

TEST(WaveFilterChain, DefaultsLeaveThePartAsItIsAndAClosedFilterChangesIt) {
  WaveFilterChain chain;
  ASSERT_TRUE(chain.Create(2, 44100, 64));
  EXPECT_TRUE(chain.IsTransparent());
  std::vector<int16_t> part(128), before;
  // Left samples are negative and right ones positive, with magnitudes from 1001 to 5700. The
  // product is computed unsigned, and the cast to 16 bits brings the sign back.
  for (size_t i = 0; i < part.size(); ++i) part[i] = static_cast<int16_t>((i % 2 ? 1 : -1) * (1001 + 37 * i));
  before = part;
  _ORVUxfer rec = {part.data(), 0, 2, 64, kOrvuPcm16, 32767.0f};
  // True means the part was handled, not that it was altered: the transparent chain and the closed
  // filter both return it.
  EXPECT_TRUE(chain.Run(rec, 100, true));
  EXPECT_EQ(part, before) << "bit for bit: no float conversion";

  const uint8_t closed[kFilterValueCount] = {10, 0, 0, 100, 0, 0, 100, 0, 0};
  chain.SetFilter(closed);
  EXPECT_FALSE(chain.IsTransparent());
  uint8_t back[kFilterValueCount];
  chain.GetFilter(back);
  EXPECT_EQ(std::memcmp(back, closed, kFilterValueCount), 0);
  EXPECT_TRUE(chain.Run(rec, 100, true));
  EXPECT_NE(part, before);
  // The right channel is filtered on its own: it stays positive-led, the left negative.
  EXPECT_LT(part[2 * 60], 0);
  EXPECT_GT(part[2 * 60 + 1], 0);

  // A chain whose Create was refused stays harmless to call: Run returns false.
  WaveFilterChain none;
  EXPECT_FALSE(none.Create(4, 44100, 64));
  EXPECT_FALSE(none.Run(rec, 100, true));
}

}  // namespace

namespace {

// The filter's output for a 5 kHz tone, in `blocks` equal blocks.
std::vector<float> ToneThrough(const std::vector<float>& values, int velocity, int frames, int channels = 1, int blocks = 1) {
  WaveVoiceFilter f;
  f.Setup(channels, channels, 44100);
  f.SetParameters(values.data(), 44100);
  f.Trigger(velocity);
  std::vector<std::vector<float>> buf(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
  for (auto& b : buf)
    for (int i = 0; i < frames; ++i) b[i] = static_cast<float>(0.5 * std::sin(2 * kPi * 5000 * i / 44100));
  // frames must be a multiple of blocks, as in 8000 / 4 = 2000; with a remainder the last block
  // would reach past the buffers.
  const int step = frames / blocks;
  for (int at = 0; at < frames; at += step) {
    std::vector<_ORVUxfer> rec;
    // One record per channel, each with stride 1: the channels lie in separate buffers, unlike the
    // interleaved part the chain takes.
    for (auto& b : buf) rec.push_back({b.data() + at, 0, 1, step, kOrvuFloat32, 1.0f});
    f.Process(rec.data(), rec.data());
  }
  std::vector<float> out;
  // The channels are joined end to end, so channel 1 of a stereo run begins at index frames.
  for (auto& b : buf) out.insert(out.end(), b.begin(), b.end());
  return out;
}

double Rms(const std::vector<float>& v, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += v[i] * v[i];
  return std::sqrt(s / (to - from));
}

}  // namespace

TEST(WaveVoiceFilter, TheFilterEnvelopeOpensTheCutoffAndItsDecayClosesIt) {
  // Cutoff 0 opened by a full envelope: the tone passes at first and fades
  // as the envelope decays; without decay it stays open.
  const std::vector<float> decaying = ToneThrough(Values({0, 0, 0, 60, 100, 0, 100, 0, 0}), 100, 40000);
  EXPECT_GT(Rms(decaying, 50, 400), 0.1);
  // The tone is measured once while the envelope is still near its peak and again over the last
  // 10000 frames, with the same run as its own reference.
  EXPECT_LT(Rms(decaying, 30000, 40000), Rms(decaying, 50, 400) / 100);
  const std::vector<float> held = ToneThrough(Values({0, 0, 0, 100, 100, 0, 100, 0, 0}), 100, 40000);
  EXPECT_GT(Rms(held, 30000, 40000), 0.1);
  // A velocity-driven envelope below zero closes a fully open filter.
  const std::vector<float> closing = ToneThrough(Values({100, 0, 0, 100, 0, 0, 100, 100, 0}), 0, 40000);
  // Env 0 and f-vel 100 at velocity 0 give a peak of (0 - 1) * 1024 = -1024, which cancels the
  // base index of 1024 and brings the cutoff down to the 20 Hz end.
  EXPECT_LT(Rms(closing, 30000, 40000), 0.005);
  // The counter-check: with f-vel 0 the same velocity 0 leaves the tone audible, so the silence
  // above comes from the cutoff and not from the amplitude.
  EXPECT_GT(Rms(ToneThrough(Values({100, 0, 0, 100, 0, 0, 100, 0, 0}), 0, 40000), 30000, 40000), 0.1);
}

TEST(WaveVoiceFilter, TheAmplitudeAttackRisesAndBlocksContinueOneAnother) {
  const std::vector<float> slow = ToneThrough(Values({100, 0, 0, 100, 0, 60, 100, 0, 0}), 100, 40000);
  // Attack 60 gives a time of 0.05 * 3600 + 0.1 = 180.1 and a rate of about 0.0003, against 0.42
  // for attack 0.
  EXPECT_LT(Rms(slow, 0, 500), Rms(slow, 30000, 40000) / 10) << "a slow attack starts quiet";
  // Four blocks give what one block gives: the envelopes go on from the state.
  const std::vector<float> values = Values({30, 40, 10, 30, 60, 20, 40, 30, 50});
  const std::vector<float> whole = ToneThrough(values, 90, 8000, 2), split = ToneThrough(values, 90, 8000, 2, 4);
  ASSERT_EQ(whole.size(), split.size());
  // None of the nine values is 0 or 100, so both envelopes, the resonance and the velocity scaling
  // are all in motion at the block borders, where lost state would show.
  for (size_t i = 0; i < whole.size(); ++i) ASSERT_FLOAT_EQ(whole[i], split[i]) << i;
  EXPECT_GT(Rms(whole, 8000, 16000), 0.001) << "the second channel is filtered too";
  EXPECT_FLOAT_EQ(Rms(whole, 0, 8000), Rms(whole, 8000, 16000)) << "both channels alike";
}
