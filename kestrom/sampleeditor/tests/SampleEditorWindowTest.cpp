// The sample editor's opening zoom and its column and sample conversions.
#include <gtest/gtest.h>

#include "kestrom/sampleeditor/SampleEditorWindow.h"

namespace {

TEST(SampleEditorWindowTest, OpeningZoomFitsBetweenOneAnd128SamplesPerPixel) {
  struct Case {
    int32_t frames;
    int width;
    int32_t samplesPerPixel;
  } cases[] = {
      {1000, 600, 1},          // short files open at one sample per pixel, not closer
      {10000000, 600, 128},    // long files at most 128 samples per pixel
      {441000, 547, 128},      {58000, 600, 128},
      {29000, 600, 64},        {2000, 600, 4},
      {1161, 600, 2},          {1159, 600, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SamplesPerPixel(ZoomToFit(c.frames, c.width)), c.samplesPerPixel) << c.frames << " " << c.width;
}

TEST(SampleEditorWindowTest, ColumnsAndSamples) {
  EXPECT_EQ(SamplesPerPixel(6), 1);
  EXPECT_EQ(SamplesPerPixel(13), 128);
  EXPECT_EQ(SamplesPerPixel(4), -4);  // 4 pixels per sample
  EXPECT_EQ(ColumnOfSample(1000, 1), 1000);
  EXPECT_EQ(SampleOfColumn(5, 1), 5);
  EXPECT_EQ(ColumnOfSample(1000, 128), 7);
  EXPECT_EQ(SampleOfColumn(7, 128), 896);
  EXPECT_EQ(ColumnOfSample(10, -4), 40);
  EXPECT_EQ(SampleOfColumn(43, -4), 10);
}

}  // namespace
