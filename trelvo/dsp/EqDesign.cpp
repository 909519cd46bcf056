#include "trelvo/dsp/EqDesign.h"

#include <cmath>
#include <cstring>

#include "trelvo/engine/MixerChannels.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

// The design's constants are these single-precision values, not full pi.
constexpr double kTwoPi = static_cast<double>(6.28318f);
constexpr double kPi = static_cast<double>(3.14159f);
// Impulse length of the normalisation measure, and the fixed reference of
// the bands that are not normalised at a bin.
constexpr int kImpulse = 256;
constexpr double kFixedReference = 40.0;

struct Design {
  double gain = 1.0;  // G (b0 of a second-order section)
  double c[5] = {};   // the five coefficients in state order
};

// One sample through a peak, shelf or second-order band with G = 1.
struct BandRun {
  LONG type;
  double e, c, h0, m;
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  double Step(double x) {
    switch (type) {
      case EQ_LOW_SHELF:
      case EQ_HIGH_SHELF: {
        double y = type == EQ_LOW_SHELF ? (1 + h0 * (c + 1) / 2) * x + (c + h0 * (c + 1) / 2) * x1 - c * y1
                                        : (1 + h0 * (1 - c) / 2) * x + (c + h0 * (c - 1) / 2) * x1 - c * y1;
        x1 = x;
        y1 = std::fabs(y) < 1e-34 ? 0.0 : y;
        return y;
      }
      case EQ_LOW_PASS:
      case EQ_HIGH_PASS: {
        double w = x - a1 * x1 - a2 * x2;
        double y = b0 * w + b1 * x1 + b2 * x2;
        x2 = x1;
        x1 = w;
        return y;
      }
      default: {
        double ce = (c + 1) * e;
        double a = c * x + ce * x1 + x2 - ce * y1 - c * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = std::fabs(a) < 1e-34 ? 0.0 : a;
        return (x - a) * (1 - m) + (x + a) * m;
      }
    }
  }
};

// |X[k]| / N of the band's response to an impulse of 10000.
double BinMagnitude(BandRun run, int bin) {
  double re = 0, im = 0;
  for (int n = 0; n < kImpulse; ++n) {
    double h = run.Step(n == 0 ? 10000.0 : 0.0);
    double angle = kTwoPi * bin * n / kImpulse;
    re += h * std::cos(angle);
    im -= h * std::sin(angle);
  }
  return std::sqrt(re * re + im * im) / kImpulse;
}

}  // namespace

void DesignEqBand(const EqBand* band, EqFilterState* state, LONG rate) {
  if (!band || !state) return;
  const double fs = rate > 0 ? rate : 44100;
  const double g = band->eb_Gain;
  double f = band->eb_Frequency;
  // The dialogs keep Q within 0.1..10; a stored Q outside it must not reach
  // the coefficients as a division by zero.
  double q = band->eb_Width;
  if (!(q >= 0.1)) q = 0.1;
  const double bw = g > 0 ? f / q : 2 * f / q;
  const double limit = 0.5 * fs - 0.05 * fs;
  const double v0 = std::pow(10.0, g * 0.05);

  BandRun run{};
  run.type = band->eb_Type;
  run.m = 1.0 / (v0 + 1.0);
  switch (band->eb_Type) {
    case EQ_LOW_SHELF:
    case EQ_HIGH_SHELF: {
      if (f > limit) f = limit;
      run.h0 = v0 - 1;
      double t = std::tan(0.5 * kTwoPi * f / fs);
      if (g > 0)
        run.c = (t - 1) / (t + 1);
      else if (band->eb_Type == EQ_LOW_SHELF)
        run.c = (t - v0) / (t + v0);
      else
        run.c = (v0 * t - 1) / (v0 * t + 1);
      run.e = run.c;
      break;
    }
    case EQ_LOW_PASS:
    case EQ_HIGH_PASS: {
      double k = static_cast<float>(std::tan(kPi * f / fs));
      double d = 1 + std::sqrt(2.0) * k + k * k;
      if (band->eb_Type == EQ_LOW_PASS) {
        run.b0 = k * k / d;
        run.b1 = 2 * k * k / d;
        run.b2 = k * k / d;
      } else {
        run.b0 = 1 / d;
        run.b1 = -2 / d;
        run.b2 = 1 / d;
      }
      run.a1 = 2 * (k * k - 1) / d;
      run.a2 = (1 - std::sqrt(2.0) * k + k * k) / d;
      break;
    }
    case EQ_PEAK_ALLPASS: {
      if (f > limit) f = limit;
      run.e = -std::cos(kTwoPi * f / fs);
      double t = g > 0 ? std::tan(0.5 * kTwoPi * bw / fs) : std::tan(0.25 * kTwoPi * bw / fs);
      run.c = g > 0 ? (1 - t) / (1 + t) : (v0 - t) / (v0 + t);
      break;
    }
    default:
      run.e = -std::cos(kTwoPi * f / fs);
      run.c = std::exp(-kTwoPi * bw / fs);
      break;
  }

  const bool shelf = band->eb_Type == EQ_LOW_SHELF || band->eb_Type == EQ_HIGH_SHELF;
  const bool pass = band->eb_Type == EQ_LOW_PASS || band->eb_Type == EQ_HIGH_PASS;
  // Peak bands are normalised to unity away from their centre: at DC, or
  // near the Nyquist bin for a centre in the lowest eighth of the rate.
  const double reference =
      shelf || pass ? kFixedReference : BinMagnitude(run, fs * 0.125 > f ? kImpulse / 2 - 1 : 0);
  const double normal = reference > 0 ? 10000.0 / (reference * kImpulse) : 1.0;

  if (pass) {
    state->efs_Gain = static_cast<float>(run.b0);
    state->efs_Coef[0] = static_cast<float>(run.b1);
    state->efs_Coef[1] = static_cast<float>(run.b2);
    state->efs_Coef[2] = 0.0f;
    state->efs_Coef[3] = static_cast<float>(run.a1);
    state->efs_Coef[4] = static_cast<float>(run.a2);
    return;
  }
  state->efs_Gain = static_cast<float>(normal);
  state->efs_Coef[0] = static_cast<float>(run.e);
  state->efs_Coef[1] = static_cast<float>(shelf ? run.h0 : run.c);
  state->efs_Coef[2] = (state->efs_Coef[1] + 1.0f) * state->efs_Coef[0];
  state->efs_Coef[3] = static_cast<float>(run.m);
  state->efs_Coef[4] = 1.0f - state->efs_Coef[3];
}

void DesignEqBands(const EqBand* bands, EqFilterState* states, int n, LONG rate) {
  for (int i = 0; i < n; ++i) DesignEqBand(&bands[i], &states[i], rate);
}

void UpdateObjectEqFilters(PlayListEntry* object, LONG rate) {
  if (!object) return;
  if (rate <= 0) rate = static_cast<LONG>(MixProjectRate());
  if (rate <= 0) rate = 44100;
  DesignEqBands(object->ple_Eq, object->ple_EqFilter, 4, rate);
  std::memcpy(object->ple_EqDesigned, object->ple_Eq, sizeof object->ple_Eq);
  object->ple_EqDesignRate = rate;
}

bool EnsureObjectEqFilters(PlayListEntry* object, LONG rate) {
  if (!object) return false;
  if (rate <= 0) rate = static_cast<LONG>(MixProjectRate());
  if (rate <= 0) rate = 44100;
  if (object->ple_EqDesignRate == rate &&
      std::memcmp(object->ple_EqDesigned, object->ple_Eq, sizeof object->ple_Eq) == 0)
    return false;
  UpdateObjectEqFilters(object, rate);
  return true;
}
