// The wave display's selection: what a press takes hold of, where a drag
// moves the key's range in its file, and the ends snapped to zero crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kestrom/waveplayer/keymap/WaveMapWindow.h"

namespace {

TEST(WaveSelectionTest, APressTakesTheHandleOrTheBodyItLandsOn) {
  const struct {
    int x, y, first, last, part;
  } rows[] = {
      // A wide selection 100..300: handles 10 wide inside, 10 outside.
      {90, 5, 100, 300, kSelectStart},  {110, 5, 100, 300, kSelectStart}, {111, 5, 100, 300, kSelectBody},
      {200, 0, 100, 300, kSelectBody},  {289, 5, 100, 300, kSelectBody},  {290, 5, 100, 300, kSelectEnd},
      {310, 5, 100, 300, kSelectEnd},   {311, 5, 100, 300, kSelectNone},  {89, 5, 100, 300, kSelectNone},
      // 20 columns: handles (20 - 10) / 2 = 5 wide, only below the top third.
      {105, 10, 100, 120, kSelectStart}, {106, 10, 100, 120, kSelectBody}, {115, 10, 100, 120, kSelectEnd},
      {100, 2, 100, 120, kSelectBody},   {95, 2, 100, 120, kSelectNone},
      // 4 columns: a body 10 wide around them; handles of 1.
      {97, 2, 100, 104, kSelectBody},   {106, 2, 100, 104, kSelectBody}, {107, 2, 100, 104, kSelectNone},
      {101, 10, 100, 104, kSelectStart},
  };
  for (const auto& r : rows)
    EXPECT_EQ(WaveSelectionPartAt(r.x, r.y, r.first, r.last, 18), r.part) << r.x << "," << r.y << " in " << r.first
                                                                           << ".." << r.last;
}

TEST(WaveSelectionTest, DragsMoveTheRangeByWholeColumnsInsideTheFile) {
  const int64_t total = 100000, per = 256;
  const WaveSelection from{10240, 25600};  // columns 40..140
  const struct {
    int part, columns;
    int64_t start, length;
  } rows[] = {
      {kSelectStart, 10, 12800, 23040},  {kSelectStart, -10, 7680, 28160},
      {kSelectStart, -100, 0, 35840},    // never below 0
      {kSelectStart, 200, 35584, 256},   // never closer than a column to the end
      {kSelectEnd, 10, 10240, 28160},    {kSelectEnd, -200, 10240, 256},  // at least a column
      {kSelectEnd, 1000, 10240, 89760},  // never beyond the file
      {kSelectBody, 5, 11520, 25600},    {kSelectBody, -100, 0, 25600},
      {kSelectBody, 1000, 74400, 25600}, {kSelectNone, 5, 10240, 25600},
  };
  for (const auto& r : rows) {
    const WaveSelection s = DragWaveSelection(r.part, from, r.columns, per, total);
    EXPECT_EQ(s.start, r.start) << r.part << " " << r.columns;
    EXPECT_EQ(s.length, r.length) << r.part << " " << r.columns;
  }
}

TEST(WaveSelectionTest, TheEndsSnapToTheNearestZeroCrossings) {
  // A sine of 100 frames a period: rising crossings at 0, 100, 200, ...
  // (value 0 there, positive after), falling ones at 50, 150, ...
  std::vector<int16_t> wave(20000);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * i / 100.0)));
  auto read = [&](int64_t first, int32_t count, int16_t* out) {
    if (first < 0 || first + count > static_cast<int64_t>(wave.size())) return 12;
    std::copy(wave.begin() + first, wave.begin() + first + count, out);
    return 0;
  };
  std::vector<int> errors;
  auto report = [&](int e) { errors.push_back(e); };
  const struct {
    int64_t start, length, snappedStart, snappedLength;
  } rows[] = {
      // 1030 goes back to 1001 (the first positive value after 1000's 0);
      // the end 3030 forward to 3099, the last negative value before 3100's
      // 0: the range 1001..3099.
      {1030, 2000, 1001, 2098},
      {1001, 1000, 1001, 1098},  // already on a crossing: the start stays
      {0, 500, 0, 599},          // the start at 0 stays
      // An end close to the file's end is read to it only: no crossing there.
      {19950, 40, 19901, 89},
  };
  for (const auto& r : rows) {
    const WaveSelection s = SnapWaveSelection({r.start, r.length}, static_cast<int64_t>(wave.size()), read, report);
    EXPECT_EQ(s.start, r.snappedStart) << r.start;
    EXPECT_EQ(s.length, r.snappedLength) << r.start;
  }
  EXPECT_TRUE(errors.empty());
  // Exact edges: a rise from 0 to 1, a fall from -1 to 0, the smallest
  // values that make a crossing.
  std::vector<int16_t> edges(3000, -1);
  edges[1010] = 0;
  edges[1011] = 1;
  edges[2061] = 0;
  auto readEdges = [&](int64_t first, int32_t count, int16_t* out) {
    std::copy(edges.begin() + first, edges.begin() + first + count, out);
    return 0;
  };
  const WaveSelection e = SnapWaveSelection({1030, 1020}, 3000, readEdges, report);
  EXPECT_EQ(e.start, 1011);
  EXPECT_EQ(e.start + e.length, 2060);
  // A start at the file's end, an end one frame before it: nothing to read.
  int reads = 0;
  auto counting = [&](int64_t, int32_t, int16_t*) { ++reads; return 0; };
  const WaveSelection atEnd = SnapWaveSelection({3000, 0}, 3000, counting, report);
  EXPECT_EQ(atEnd.start, 3000);
  SnapWaveSelection({0, 2999}, 3000, counting, report);
  EXPECT_EQ(reads, 0);
  // A read error is reported and leaves the selection.
  auto failing = [](int64_t, int32_t, int16_t*) { return 4; };
  const WaveSelection s = SnapWaveSelection({1030, 2000}, 20000, failing, report);
  EXPECT_EQ(s.start, 1030);
  EXPECT_EQ(s.length, 2000);
  EXPECT_EQ(errors, (std::vector<int>{4, 4}));
}

}  // namespace
