// The sample editor's opening zoom, its column and sample conversions, and
// where a zoom step leaves the view.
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

TEST(SampleEditorWindowTest, ZoomKeepsTheAnchorInPlace) {
  struct Case {
    int32_t oldSpp, newSpp, scroll, anchor, frames;
    int width;
    int32_t scrolled;
  } cases[] = {
      {128, 64, 0, 12800, 441000, 547, 100},     // in: the anchor stays 100 columns from the left
      {64, 128, 100, 12800, 441000, 547, 0},     // and out again
      {128, 64, 2937, 440000, 441000, 547, 6375},
      {64, 256, 6000, 384000, 441000, 547, 1215},  // no further than 20 columns past the content
      {1, -2, 900, 1000, 441000, 547, 1900},       // two pixels a sample
      {2, 1, 100, 500, 500, 547, 0},               // a file shorter than the view
      {128, 128, 40, 5000, 441000, 547, 40},       // no change of zoom: the scroll stays
      {128, 64, 0, 0, 441000, 547, 0},
      {1, 1, 100, 0, 547, 547, 0},    // exactly the view's width: no scrolling
      {1, 1, 1005, 0, 1000, 32, 998},  // a narrow view keeps a sixteenth of it on the file
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZoomedScroll(c.oldSpp, c.newSpp, c.scroll, c.anchor, c.frames, c.width), c.scrolled)
        << c.oldSpp << " " << c.newSpp << " " << c.scroll << " " << c.anchor;

  struct AnchorCase {
    int32_t scroll, selStart, selEnd, regionAnchor, anchor;
  } anchors[] = {
      {0, 12800, 38400, 5000, 12800},    // the selection start when shown
      {200, 12800, 38400, 5000, 38400},  // else its end
      {0, 100000, 200000, 5000, 5000},   // else the region's anchor
      {0, 100000, 200000, -1, 0},        // else the first frame shown
      {200, 100000, 200000, 5000, 25600},
      {100, 12800, 38400, 5000, 12800},  // in the first column shown
      {0, 70016, 80000, 5000, 5000},     // one column past the view is not shown
      {0, 0, 1000, 5000, 0},
  };
  for (const AnchorCase& c : anchors)
    EXPECT_EQ(ZoomAnchor(128, c.scroll, 547, c.selStart, c.selEnd, c.regionAnchor), c.anchor) << c.scroll;
}

TEST(SampleEditorWindowTest, RegionHandlesDrag) {
  const RegionBounds r{1000, 5000, 500};  // absolute anchor 1500
  struct Case {
    int handle;  // 1 anchor, 2 start, 3 end
    RegionBounds pressed;
    int32_t change, minimum;
    bool alt;
    RegionBounds want;
  } cases[] = {
      {1, r, 300, 1, false, {1000, 5000, 800}},
      {1, r, -600, 1, false, {1000, 5000, 0}},
      {1, r, 10000, 1, false, {1000, 5000, 5000}},
      // the start moves, the end stays, the anchor keeps its place in the file
      {2, r, 400, 1, false, {1400, 4600, 100}},
      {2, r, 600, 1, false, {1600, 4400, 0}},
      {2, r, 600, 1, true, {1500, 4500, 0}},  // Alt: not past the anchor
      {2, r, -2000, 1, false, {0, 6000, 1500}},
      {2, r, 10000, 128, false, {5872, 128, 0}},
      // an anchor at 0 becomes the distance to the old start when that lies inside
      {2, {1000, 5000, 0}, -500, 1, false, {500, 5500, 500}},
      {2, {1000, 5000, 0}, 500, 1, false, {1500, 4500, 0}},
      // the end: the anchor drops to 0 below it and comes back above it
      {3, r, -4700, 1, false, {1000, 300, 0}},
      {3, r, -4000, 1, false, {1000, 1000, 500}},
      {3, r, -4700, 1, true, {1000, 500, 500}},
      {3, r, 100000, 1, false, {1000, 7000, 500}},  // not past the file's end
      {3, r, -10000, 128, false, {1000, 128, 0}},
      {2, r, 10000, 0, false, {5999, 1, 0}},  // at least one frame
      {3, r, -10000, 0, false, {1000, 1, 0}},
  };
  for (const Case& c : cases) {
    const RegionBounds b = c.handle == 1   ? DragRegionAnchor(c.pressed, c.change)
                           : c.handle == 2 ? DragRegionStart(c.pressed, c.change, c.minimum, c.alt)
                                           : DragRegionEnd(c.pressed, c.change, c.minimum, c.alt, 8000);
    EXPECT_EQ(b.start, c.want.start) << c.handle << " " << c.change;
    EXPECT_EQ(b.length, c.want.length) << c.handle << " " << c.change;
    EXPECT_EQ(b.anchor, c.want.anchor) << c.handle << " " << c.change;
  }
}

}  // namespace

namespace {

TEST(SampleEditorWindowTest, ABandZoomsToTheClosestZoomThatHoldsItsFrames) {
  struct Case {
    int32_t frames;
    int width;
    int32_t samplesPerPixel;
  } cases[] = {
      {25600, 547, 64},   // 400 columns at 64, 800 at 32: 64
      {547 * 128, 547, 128},  // exactly the width
      {548 * 128 - 1, 547, 128},  // 547 whole columns and a part
      {548 * 128, 547, 256},
      {547, 547, 1},      // one sample a pixel
      {100, 547, -4},     // 400 pixels at four a sample, 800 at eight
      {1, 547, -64},      // the closest zoom there is
      {0, 547, -64},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SamplesPerPixel(BandZoom(c.frames, c.width)), c.samplesPerPixel) << c.frames << " " << c.width;
  EXPECT_EQ(SamplesPerPixel(BandZoom(INT32_MAX, 10)), 1 << 28);  // no overflow at the closest zooms
  EXPECT_EQ(BandZoom(INT32_MAX, 0), kMaxSampleZoom);           // nothing fits: the farthest zoom
}

}  // namespace
