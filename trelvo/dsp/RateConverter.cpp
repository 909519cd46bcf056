#include "trelvo/dsp/RateConverter.h"

#include <algorithm>
#include <cmath>

namespace trelvo::dsp {

namespace {

constexpr int64_t kBlockFrames = 64000;
constexpr double kPi = 3.14159265358979323846;

double Sinc(double x) { return std::fabs(x) < 1e-50 ? 1.0 : std::sin(x) / x; }

}  // namespace

int64_t Gcd64(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

int64_t Lcm64(int64_t a, int64_t b) {
  const int64_t g = Gcd64(a, b);
  return g == 0 ? 0 : a / g * b;
}

std::vector<float> DesignResamplerFilter(int length, double fc) {
  std::vector<float> h(static_cast<size_t>(std::max(length, 0)), 0.0f);
  if (length <= 0) return h;
  std::vector<double> v(h.size());
  double sum = 0.0;
  for (int i = 0; i < length; ++i) {
    const double w = length > 1 ? 0.5 - 0.46 * std::cos(2.0 * kPi * i / (length - 1)) : 1.0;
    v[static_cast<size_t>(i)] = Sinc(kPi * fc * (i - length / 2)) * w / (2.0 * fc);
    sum += v[static_cast<size_t>(i)];
  }
  for (int i = 0; i < length; ++i) h[static_cast<size_t>(i)] = static_cast<float>(v[static_cast<size_t>(i)] * 0.9999 / sum);
  return h;
}

bool RationalFactors(int inputRate, int outputRate, int64_t* up, int64_t* down) {
  if (inputRate <= 0 || outputRate <= 0) return false;
  const int64_t lcm = Lcm64(inputRate, outputRate);
  if (lcm <= 0 || lcm >= (int64_t{1} << 31)) return false;
  *up = lcm / inputRate;
  *down = lcm / outputRate;
  return true;
}

bool ConvertChannel(const RateConversion& c, int64_t inputFrames, const FrameReader& read, const FrameWriter& write,
                    const std::function<bool()>& keepGoing) {
  int64_t L = 0, M = 0;
  if (!RationalFactors(c.inputRate, c.outputRate, &L, &M) || inputFrames < 0) return false;
  const double ratio = static_cast<double>(c.outputRate) / c.inputRate;
  const int64_t outputFrames = static_cast<int64_t>(static_cast<double>(inputFrames) * ratio);
  const int64_t N = c.tapsPerPhase;
  std::vector<float> h;
  int64_t n = 0;
  if (N > 0) {
    n = N * L;
    // The pass band ends at the lower of the two Nyquist frequencies.
    h = DesignResamplerFilter(static_cast<int>(n), c.outputRate <= c.inputRate ? 1.0 / M : 1.0 / L);
  }
  const int64_t k = std::max(1, c.channels);
  std::vector<float> in, out;
  for (int64_t m0 = 0; m0 < outputFrames; m0 += kBlockFrames) {
    if (keepGoing && !keepGoing()) return false;
    const int64_t m1 = std::min(outputFrames, m0 + kBlockFrames);
    out.assign(static_cast<size_t>((m1 - m0) * k), 0.0f);
    if (N == 0) {
      // Linear interpolation between the two input frames around m / ratio.
      const int64_t first = static_cast<int64_t>(std::floor(m0 * M / static_cast<double>(L)));
      const int64_t last = (m1 - 1) * M / L + 2;
      in.assign(static_cast<size_t>((last - first) * k), 0.0f);
      read(first, last - first, in.data());
      for (int64_t m = m0; m < m1; ++m) {
        const int64_t t = m * M;
        const int64_t i = t / L - first;
        const double f = static_cast<double>(t % L) / L;
        for (int64_t ch = 0; ch < k; ++ch) {
          const float a = in[static_cast<size_t>(i * k + ch)], b = in[static_cast<size_t>((i + 1) * k + ch)];
          out[static_cast<size_t>((m - m0) * k + ch)] = static_cast<float>(a * (1.0 - f) + b * f);
        }
      }
    } else {
      // y[m] = L x sum_j h[p + jL] x[q - j], with T = mM + n/2 on the
      // up-sampled clock, q = T div L and p = T mod L: the filter's centre
      // falls on the output frame, so the output is not delayed.
      const int64_t tFirst = m0 * M + n / 2, tLast = (m1 - 1) * M + n / 2;
      const int64_t first = tFirst / L - (N - 1), last = tLast / L + 1;
      in.assign(static_cast<size_t>((last - first) * k), 0.0f);
      read(first, last - first, in.data());
      for (int64_t m = m0; m < m1; ++m) {
        const int64_t T = m * M + n / 2;
        const int64_t q = T / L - first, p = T % L;
        for (int64_t ch = 0; ch < k; ++ch) {
          double sum = 0.0;
          for (int64_t j = 0, s = p; j < N && s < n; ++j, s += L)
            sum += static_cast<double>(h[static_cast<size_t>(s)]) * in[static_cast<size_t>((q - j) * k + ch)];
          out[static_cast<size_t>((m - m0) * k + ch)] = static_cast<float>(sum * L);
        }
      }
    }
    write(m0, m1 - m0, out.data());
  }
  return true;
}

}  // namespace trelvo::dsp
