/*
 * Works out the curvature at the control points in SetPoints and then evaluates the cubic between
 * the two points around x. Evaluate and EvaluateSearch first settle klo_ and khi_, which ValueIn
 * reads, so ValueIn must not run before them. Walking x column by column lets Evaluate keep that
 * pair or shift it by one.
 */
#include "trelvo/skin/Spline.h"

void CSpline::SetPoints(int count, const POINT* points) {
  n_ = points && count > 0 ? count : 0;
  xa_.assign(static_cast<size_t>(n_), 0.0);
  ya_.assign(static_cast<size_t>(n_), 0.0);
  y2_.assign(static_cast<size_t>(n_), 0.0);
  klo_ = khi_ = -1;
  for (int i = 0; i < n_; ++i) {
    xa_[i] = points[i].x;
    ya_[i] = points[i].y;
  }
  // With fewer than three points the curvatures stay 0, and two points give a straight line.
  if (n_ < 3) return;
  // Natural ends: no curvature at the first and last point.
  std::vector<double> u(static_cast<size_t>(n_), 0.0);
  for (int i = 1; i < n_ - 1; ++i) {
    const double sig = (xa_[i] - xa_[i - 1]) / (xa_[i + 1] - xa_[i - 1]);
    const double p = sig * y2_[i - 1] + 2.0;
    y2_[i] = (sig - 1.0) / p;
    u[i] = (6.0 * ((ya_[i + 1] - ya_[i]) / (xa_[i + 1] - xa_[i]) - (ya_[i] - ya_[i - 1]) / (xa_[i] - xa_[i - 1])) /
                (xa_[i + 1] - xa_[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  // Back substitution runs from the end, since y2_[k] needs the finished value to its right.
  for (int k = n_ - 2; k >= 1; --k) y2_[k] = y2_[k] * y2_[k + 1] + u[k];
}

void CSpline::Bisect(double x) {
  klo_ = 0;
  khi_ = n_ - 1;
  // An x outside the points ends in the first or last interval, whose cubic is then extended.
  while (khi_ - klo_ > 1) {
    const int k = (khi_ + klo_) / 2;
    if (x >= xa_[k])
      klo_ = k;
    else
      khi_ = k;
  }
}

double CSpline::ValueIn(double x) const {
  const double h = xa_[khi_] - xa_[klo_];
  if (h == 0.0) return ya_[klo_];  // equal x values: no interval to run through
  const double a = (xa_[khi_] - x) / h, b = (x - xa_[klo_]) / h;
  return a * ya_[klo_] + b * ya_[khi_] + ((a * a * a - a) * y2_[klo_] + (b * b * b - b) * y2_[khi_]) * (h * h) / 6.0;
}

double CSpline::EvaluateSearch(int x) {
  if (n_ == 0) return 0.0;
  if (n_ == 1) return ya_[0];
  Bisect(x);
  return ValueIn(x);
}

double CSpline::Evaluate(int xi) {
  if (n_ == 0) return 0.0;
  if (n_ == 1) return ya_[0];
  const double x = xi;
  if (klo_ < 0) {
    Bisect(x);
  } else if (xa_[klo_] <= x && x <= xa_[khi_]) {
    // the cached interval
  } else if (khi_ < n_ - 1 && xa_[klo_ + 1] < x && x < xa_[khi_ + 1]) {
    ++klo_;
    ++khi_;
  } else if (klo_ >= 1 && xa_[klo_ - 1] < x && x < xa_[khi_ - 1]) {
    --klo_;
    --khi_;
  } else {
    Bisect(x);
  }
  return ValueIn(x);
}
