/*
 * Designs low-pass taps in two ways: directly, as a windowed sinc scaled by its sum, or by the
 * Remez exchange. The exchange lays a dense frequency grid over the bands, then repeats two steps:
 * Solve fits a curve through r + 1 chosen grid points with errors of alternating sign, and Search
 * picks the points where the resulting error peaks. When those peaks are equal in size, the curve
 * is sampled at n frequencies and turned into taps by a cosine or sine sum. The work arrays are
 * local, so calls share no state.
 */
#include "trelvo/dsp/FirDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Barycentric weight of extremal k among the r + 1 abscissas, the product
// taken in interleaved passes so it neither overflows nor underflows.
double BaryWeight(int k, int count, const std::vector<double>& x) {
  // The number of passes grows by one for every 15 points: 40 points give 38 / 15 + 1 = 3 passes,
  // over indices 0, 3, 6 ..., then 1, 4, 7 ..., then 2, 5, 8 ... Mixing near and far points keeps
  // the partial products moderate.
  const int ld = (count - 2) / 15 + 1;
  double denom = 1.0;
  const double xk = x[static_cast<size_t>(k)];
  for (int j = 0; j < ld; ++j)
    for (int i = j; i < count; i += ld)
      if (i != k) denom *= 2.0 * (xk - x[static_cast<size_t>(i)]);
  // Points that nearly coincide would make the product vanish; the floor keeps the weight finite.
  if (std::fabs(denom) < 1e-7) denom = 1e-7;
  return 1.0 / denom;
}

struct Interp {
  std::vector<double> x, y, ad;
  int count = 0;
  // The Lagrange interpolation at frequency f in barycentric form.
  double At(double f) const {
    const double xc = std::cos(2.0 * kPi * f);
    double num = 0.0, den = 0.0;
    for (int i = 0; i < count; ++i) {
      double c = xc - x[static_cast<size_t>(i)];
      // On top of a support point the quotient would divide by almost zero; the curve passes
      // through y there, so y is the answer.
      if (std::fabs(c) < 1e-7) return y[static_cast<size_t>(i)];
      c = ad[static_cast<size_t>(i)] / c;
      den += c;
      num += c * y[static_cast<size_t>(i)];
    }
    return num / den;
  }
};

void Solve(int r, const std::vector<int>& ext, const std::vector<double>& grid, const std::vector<double>& d,
           const std::vector<double>& w, Interp& in) {
  const int count = r + 1;
  in.count = count;
  in.x.assign(static_cast<size_t>(count), 0.0);
  in.y.assign(static_cast<size_t>(count), 0.0);
  in.ad.assign(static_cast<size_t>(count), 0.0);
  for (int i = 0; i < count; ++i) in.x[static_cast<size_t>(i)] = std::cos(2.0 * kPi * grid[static_cast<size_t>(ext[static_cast<size_t>(i)])]);
  for (int i = 0; i < count; ++i) in.ad[static_cast<size_t>(i)] = BaryWeight(i, count, in.x);
  double num = 0.0, den = 0.0, sign = 1.0;
  for (int i = 0; i < count; ++i) {
    const size_t e = static_cast<size_t>(ext[static_cast<size_t>(i)]);
    num += in.ad[static_cast<size_t>(i)] * d[e];
    den += sign * in.ad[static_cast<size_t>(i)] / w[e];
    sign = -sign;
  }
  // The one error size for which a curve with r free coefficients can miss the desired values at
  // all r + 1 points by plus and minus delta / weight in turn. The values y below are the desired
  // ones shifted by that error.
  const double delta = num / den;
  sign = 1.0;
  for (int i = 0; i < count; ++i) {
    const size_t e = static_cast<size_t>(ext[static_cast<size_t>(i)]);
    in.y[static_cast<size_t>(i)] = d[e] - sign * delta / w[e];
    sign = -sign;
  }
}

// The extremals of the error: local extrema in grid order, thinned to r + 1
// alternating ones.
void Search(int r, std::vector<int>& ext, const std::vector<double>& e, int g) {
  std::vector<int> found;
  if (g > 1 && ((e[0] > 0 && e[0] > e[1]) || (e[0] < 0 && e[0] < e[1]))) found.push_back(0);
  for (int j = 1; j + 1 < g; ++j) {
    const double a = e[static_cast<size_t>(j - 1)], b = e[static_cast<size_t>(j)], c = e[static_cast<size_t>(j + 1)];
    // Strict on one side only, so a flat top counts once: for errors 1, 2, 2, 1 the second 2 is
    // taken and the first is not.
    if ((b >= a && b > c && b > 0.0) || (b <= a && b < c && b < 0.0)) found.push_back(j);
  }
  if (g > 1) {
    const double a = e[static_cast<size_t>(g - 2)], b = e[static_cast<size_t>(g - 1)];
    if ((b > 0 && b > a) || (b < 0 && b < a)) found.push_back(g - 1);
  }
  auto mag = [&](int k) { return std::fabs(e[static_cast<size_t>(found[static_cast<size_t>(k)])]); };
  while (static_cast<int>(found.size()) > r + 1) {
    int smallest = 0;
    bool alternate = true;
    size_t i = 1;
    for (; i < found.size(); ++i) {
      if (mag(static_cast<int>(i)) < mag(smallest)) smallest = static_cast<int>(i);
      const bool up = e[static_cast<size_t>(found[i])] > 0.0, prev = e[static_cast<size_t>(found[i - 1])] > 0.0;
      if (up == prev) {
        alternate = false;
        break;
      }
    }
    // With a single point too many and the signs already alternating, removing an inner one would
    // put two equal signs side by side. Dropping the weaker end keeps the alternation. Otherwise
    // the smallest point seen so far goes and the loop checks again.
    if (alternate && static_cast<int>(found.size()) == r + 2) {
      if (mag(static_cast<int>(found.size()) - 1) < mag(0))
        found.pop_back();
      else
        found.erase(found.begin());
    } else {
      found.erase(found.begin() + smallest);
    }
  }
  // When fewer than r + 1 peaks are found, the remaining entries keep their indices from the
  // previous round.
  for (int i = 0; i <= r && i < static_cast<int>(found.size()); ++i) ext[static_cast<size_t>(i)] = found[static_cast<size_t>(i)];
}

}  // namespace

void DesignWindowedSincLowpass(float* taps, int n, float pass, float stop) {
  if (!taps || n <= 0) return;
  const double fc = (static_cast<double>(pass) + stop) / 2.0;
  std::vector<double> t(static_cast<size_t>(n));
  const int c = n / 2;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    // A single tap has no window span; the weight 1 avoids dividing by n - 1 = 0.
    const double w = n > 1 ? 0.5 - 0.46 * std::cos(2.0 * kPi * i / (n - 1)) : 1.0;
    const double u = 2.0 * kPi * fc * (i - c);
    const double s = std::fabs(u) < 1e-50 ? 1.0 : std::sin(u) / u;
    t[static_cast<size_t>(i)] = s * w;
    sum += t[static_cast<size_t>(i)];
  }
  for (int i = 0; i < n; ++i) taps[i] = static_cast<float>(sum != 0.0 ? t[static_cast<size_t>(i)] * 0.9999 / sum : 0.0);
}

bool DesignEquirippleLowpass(float* taps, int n, float pass, float stop) {
  // The held count is what gets written, so the caller's array needs room for 2 taps even when it
  // asks for fewer.
  n = std::clamp(n, 2, 500);
  double p = pass < 1e-7f ? 0.005 : pass;
  if (stop < 1e-7f) p = 0.1;
  if (p > 1.0 || stop > 1.0f) p = 1.0;
  double bands[4] = {0.0, p, static_cast<double>(stop), 0.5};
  const double desired[2] = {1.0, 0.0}, weight[2] = {2.0, 1.0};
  return RemezFirDesign(taps, n, 2, bands, desired, weight, 1);
}

bool RemezFirDesign(float* taps, int n, int bandCount, double* bands, const double* desired, const double* weight,
                    int type) {
  if (!taps || n < 1 || bandCount < 1 || !bands || !desired || !weight) return false;
  const bool symmetric = type == 1;
  int r = n / 2;
  if ((n % 2) && symmetric) ++r;
  if (r < 1) r = 1;
  // Sixteen grid steps per free coefficient: 31 symmetric taps give r = 16 and a step of 0.5 /
  // 256, about 0.00195.
  const double delta = 0.5 / (16.0 * r);
  int g = 0;
  for (int b = 0; b < bandCount; ++b) g += static_cast<int>(32.0 * r * (bands[2 * b + 1] - bands[2 * b]) + 0.5);
  if (!symmetric) --g;
  if (g < r + 1) g = r + 1;
  std::vector<double> grid, d, w;
  try {
    grid.assign(static_cast<size_t>(g + 2 * bandCount + 4), 0.0);
    d.assign(grid.size(), 0.0);
    w.assign(grid.size(), 0.0);
  } catch (...) {
    return false;
  }
  // Antisymmetric taps have no response at frequency 0, and the division by the sine further down
  // would fail there.
  if (!symmetric && bands[0] < delta) bands[0] = delta;
  int j = 0;
  for (int b = 0; b < bandCount; ++b) {
    const double lower = bands[2 * b], upper = bands[2 * b + 1];
    const int k = static_cast<int>((upper - lower) / delta + 0.5);
    for (int i = 0; i < k && j < static_cast<int>(grid.size()); ++i, ++j) {
      grid[static_cast<size_t>(j)] = lower + i * delta;
      d[static_cast<size_t>(j)] = desired[b];
      w[static_cast<size_t>(j)] = weight[b];
    }
    if (j > g) j = g;
    // The last point of a band is set on its edge exactly, since the stepped grid stops short of
    // it or passes it by rounding.
    if (j > 0) grid[static_cast<size_t>(j - 1)] = upper;
  }
  g = j;
  // The exchange needs r + 1 distinct grid points; narrower bands are refused with the taps
  // unchanged.
  if (g < r + 1) return false;
  if (!symmetric && (n % 2) && grid[static_cast<size_t>(g - 1)] > 0.5 - delta) grid[static_cast<size_t>(g - 1)] = 0.5 - delta;
  std::vector<int> ext(static_cast<size_t>(r + 1));
  for (int i = 0; i <= r; ++i) ext[static_cast<size_t>(i)] = i * (g - 1) / r;
  for (int i = 0; i < g; ++i) {
    const double f = grid[static_cast<size_t>(i)];
    if (type == 2 && d[static_cast<size_t>(i)] > 0.0001) w[static_cast<size_t>(i)] /= f;
    double c = 1.0;
    if (symmetric)
      c = (n % 2) ? 1.0 : std::cos(kPi * f);
    else
      c = (n % 2) ? std::sin(2.0 * kPi * f) : std::sin(kPi * f);
    if (symmetric && (n % 2)) continue;
    // The response is c times the fitted curve. Dividing the desired value by c and multiplying
    // the weight by c leaves the weighted error unchanged, so one cosine fit serves the different
    // symmetries.
    d[static_cast<size_t>(i)] /= c;
    w[static_cast<size_t>(i)] *= c;
  }
  Interp in;
  std::vector<double> e(static_cast<size_t>(g));
  bool converged = false;
  for (int iteration = 0; iteration < 40; ++iteration) {
    Solve(r, ext, grid, d, w, in);
    for (int i = 0; i < g; ++i)
      e[static_cast<size_t>(i)] = w[static_cast<size_t>(i)] * (d[static_cast<size_t>(i)] - in.At(grid[static_cast<size_t>(i)]));
    Search(r, ext, e, g);
    double hi = 0.0, lo = 1e300;
    for (int i = 0; i <= r; ++i) {
      const double m = std::fabs(e[static_cast<size_t>(ext[static_cast<size_t>(i)])]);
      hi = std::max(hi, m);
      lo = std::min(lo, m);
    }
    if (hi > 0.0 && (hi - lo) / hi < 1e-7) {
      converged = true;
      break;
    }
  }
  // The design goes on with the last points found, and the function still returns true.
  if (!converged) std::fputs("Reached maximum iteration count.\nResults may be bad.\n", stdout);
  // Search has replaced the points since the last fit, so the curve is fitted once more before it
  // is sampled.
  Solve(r, ext, grid, d, w, in);
  const int half = n / 2;
  std::vector<double> a(static_cast<size_t>(half + 1));
  for (int k = 0; k <= half; ++k) {
    const double f = static_cast<double>(k) / n;
    double c = 1.0;
    if (symmetric)
      c = (n % 2) ? 1.0 : std::cos(kPi * f);
    else
      c = (n % 2) ? std::sin(2.0 * kPi * f) : std::sin(kPi * f);
    a[static_cast<size_t>(k)] = in.At(f) * c;
  }
  const double m = (n - 1) / 2.0;
  for (int t = 0; t < n; ++t) {
    const double phi = 2.0 * kPi * (t - m) / n;
    double v = 0.0;
    if (symmetric) {
      v = a[0];
      // For even n the term at n / 2 is left out: the factor cos(pi / 2) makes the response there
      // zero. The other terms count twice, once for the mirrored frequency.
      const int last = (n % 2) ? static_cast<int>(m) : n / 2 - 1;
      for (int k = 1; k <= last; ++k) v += 2.0 * a[static_cast<size_t>(k)] * std::cos(phi * k);
    } else if (n % 2) {
      for (int k = 1; k <= static_cast<int>(m); ++k) v += 2.0 * a[static_cast<size_t>(k)] * std::sin(phi * k);
    } else {
      // The term at half the sample rate is its own mirror image and counts once, unlike the
      // doubled ones in the loop.
      v = a[static_cast<size_t>(n / 2)] * std::sin(kPi * (t - m));
      for (int k = 1; k <= n / 2 - 1; ++k) v += 2.0 * a[static_cast<size_t>(k)] * std::sin(phi * k);
    }
    taps[t] = static_cast<float>(v / n);
  }
  return true;
}
