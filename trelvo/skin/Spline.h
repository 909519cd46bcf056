// A natural cubic spline through integer control points of strictly
// increasing x (at least two): the curve of the graphic equalizer, evaluated
// column by column, reusing the interval found last.
#pragma once

#include <vector>

#include "host/base/Types.h"

class CSpline {
 public:
  CSpline() = default;
  virtual ~CSpline() = default;

  // The points replace the old ones; the cached interval is forgotten.
  void SetPoints(int count, const POINT* points);
  // The value at x, through the cached interval when x lies in it or in a
  // neighbour, else by bisection.
  double Evaluate(int x);
  // The same, always finding the interval by bisection (and caching it).
  double EvaluateSearch(int x);

  // The cached interval (-1, -1 when none is cached).
  int Low() const { return klo_; }
  int High() const { return khi_; }

 private:
  double ValueIn(double x) const;
  void Bisect(double x);

  int n_ = 0;
  std::vector<double> y2_, xa_, ya_;
  int khi_ = -1, klo_ = -1;
};
