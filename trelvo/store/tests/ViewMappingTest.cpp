// Pixel and sample mapping of display records, and the channel crossfade.
#include "trelvo/store/ViewMapping.h"

#include <gtest/gtest.h>

#include <vector>

#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// Pixels x to x + w show samples s0 to s1, and y to y + h show values from vt at the top down to
// vb. Fields not set here are zero.
DisplayInfo Record(LONG x, LONG w, LONG s0, LONG s1, LONG y = 0, LONG h = 100, float vt = 1.0f, float vb = -1.0f) {
  DisplayInfo d{};
  d.di_Left = x;
  d.di_Width = w;
  d.di_FirstSample = s0;
  d.di_LastSample = s1;
  d.di_Top = y;
  d.di_Height = h;
  d.di_TopValue = vt;
  d.di_BottomValue = vb;
  return d;
}

TEST(ViewMapping, SamplesAndPixels) {
  // Ten samples per pixel: pixel 60 lies 50 pixels past the left edge and so shows sample 500.
  // Positions outside the record are clamped to its edges, while the two count conversions ignore
  // the left edge.
  const DisplayInfo d = Record(10, 100, 0, 1000);
  EXPECT_EQ(PixelToSample(&d, 60), 500);
  EXPECT_EQ(SampleToPixel(&d, 500), 60);
  EXPECT_EQ(SampleToPixel(&d, -5), 10);
  EXPECT_EQ(SampleToPixel(&d, 2000), 110);
  EXPECT_EQ(PixelToSample(&d, 0), 0);
  EXPECT_EQ(PixelToSample(&d, 500), 1000);
  EXPECT_EQ(PixelsToSampleCount(&d, 10), 100);
  EXPECT_EQ(SampleCountToPixels(&d, 250), 25);
  EXPECT_EQ(SampleToPixelClamped(&d, 500, 20), 50);   // (100 - 20) x 0.5 + 10
  EXPECT_EQ(SampleToPixelClamped(&d, 5000, 20), 90);  // x + w - margin
  EXPECT_EQ(SampleToPixelClamped(&d, -1, 20), 10);
}

TEST(ViewMapping, ValuesAndPixels) {
  // A value range of 2.0 over 100 pixels makes 50 pixels per unit, so 0.0 sits at 20 + 50 = 70.
  // The span conversion leaves out the top offset.
  const DisplayInfo d = Record(0, 100, 0, 1000, 20, 100, 1.0f, -1.0f);
  EXPECT_FLOAT_EQ(PixelToValue(&d, 70), 0.0f);
  EXPECT_FLOAT_EQ(PixelToValue(&d, 0), 1.0f);     // above the top edge
  EXPECT_FLOAT_EQ(PixelToValue(&d, 500), -1.0f);  // below the bottom edge
  EXPECT_EQ(ValueToPixel(&d, 0.0f), 70);
  EXPECT_EQ(ValueToPixel(&d, 2.0f), 20);
  EXPECT_EQ(ValueToPixel(&d, -2.0f), 120);
  EXPECT_EQ(ValueSpanToPixels(&d, 1.0f), 50);
}

TEST(ViewMapping, LongSpansDoNotWrapAndEmptySpansDoNotDivide) {
  // Two hours at 96 kHz across a wide window: the products pass 32 bits.
  const LONG s1 = 0x78000000;
  const DisplayInfo d = Record(0, 4000, 0, s1);
  // 2000 x 0x78000000 is about 4 x 10^12, far past 32 bits, before the division by the width
  // brings it back into range.
  EXPECT_EQ(PixelToSample(&d, 2000), s1 / 2);
  EXPECT_EQ(SampleToPixel(&d, s1 / 2), 2000);
  EXPECT_EQ(PixelsToSampleCount(&d, 4000), s1);
  EXPECT_EQ(SampleCountToPixels(&d, s1), 4000);
  EXPECT_EQ(SampleToPixelClamped(&d, s1 / 4, 0), 1000);

  // Width, height, sample span and value span are all zero, so each conversion meets a zero
  // divisor. Positions then fall back to the first sample or the edge, and counts to 0.
  const DisplayInfo empty = Record(10, 0, 500, 500, 5, 0, 1.0f, 1.0f);
  EXPECT_EQ(PixelToSample(&empty, 40), 500);
  EXPECT_EQ(PixelsToSampleCount(&empty, 40), 0);
  EXPECT_EQ(SampleCountToPixels(&empty, 40), 0);
  EXPECT_EQ(SampleToPixelClamped(&empty, 500, 0), 10);
  EXPECT_FLOAT_EQ(PixelToValue(&empty, 30), 1.0f);
  EXPECT_EQ(ValueSpanToPixels(&empty, 0.5f), 0);
  EXPECT_EQ(ValueToPixel(&empty, 1.0f), 5);
}

class CrossfadeTest : public StoreFixture {
 protected:
  // The abort test leaves g_KeepRunning at 0, so it is set back for whatever runs next. The
  // channels are deleted while the base fixture is still set up.
  void TearDown() override {
    g_KeepRunning = 1;
    for (SampleInfo* si : channels_) DeleteSample(nullptr, si);
    StoreFixture::TearDown();
  }
  SampleInfo* Ram(LONG length, LONG bits, float value) {
    SampleParams p{};
    p.sp_Length = length;
    p.sp_Bits = bits;
    p.sp_CreationFlags = SI_RAM;
    SampleInfo* si = CreateSample(nullptr, &p, nullptr, 1);
    EXPECT_NE(si, nullptr);
    if (!si) return nullptr;
    // Listed before it is filled, so TearDown deletes it whatever happens afterwards. The write
    // pointer moves on with each sample written.
    channels_.push_back(si);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONG i = 0; i < length; ++i) WriteSample(w, value);
    FreeVPointer(w, __FILE__, __LINE__);
    return si;
  }
  static std::vector<float> Samples(SampleInfo* si) {
    std::vector<float> out;
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) out.push_back(ReadSample(r));
    FreeVPointer(r, __FILE__, __LINE__);
    return out;
  }
  std::vector<SampleInfo*> channels_;
};

TEST_F(CrossfadeTest, SixteenAndEightBitRampsInFixedPoint) {
  g_KeepRunning = 1;
  SampleInfo* source = Ram(4, 16, 1000.0f);
  SampleInfo* dest = Ram(6, 16, 0.0f);
  // The source weight is i / 4 for i = 0 to 3, which gives 0, 250, 500 and 750 at positions 1 to
  // 4. The fade stops one step short of full weight, and positions 0 and 5 stay as they were.
  CrossfadeIntoChannel(source, dest, 1, 4);
  EXPECT_EQ(Samples(dest), (std::vector<float>{0, 0, 250, 500, 750, 0}));

  // The old content fades out as the source fades in.
  SampleInfo* src8 = Ram(4, 8, 0.0f);
  SampleInfo* dst8 = Ram(4, 8, 100.0f);
  CrossfadeIntoChannel(src8, dst8, 0, 4);
  EXPECT_EQ(Samples(dst8), (std::vector<float>{100, 75, 50, 25}));
}

TEST_F(CrossfadeTest, FloatRampAndCountZero) {
  g_KeepRunning = 1;
  SampleInfo* source = Ram(4, 32, 1.0f);
  SampleInfo* dest = Ram(4, 32, -1.0f);
  // A count of zero leaves the channel alone and must not be used as a divisor for the ramp step.
  CrossfadeIntoChannel(source, dest, 0, 0);
  EXPECT_EQ(Samples(dest), (std::vector<float>{-1, -1, -1, -1}));
  CrossfadeIntoChannel(source, dest, 0, 4);
  const std::vector<float> got = Samples(dest);
  // From -1 to 1 in quarters of the difference: -1 + 2 x i / 4.
  const float want[] = {-1.0f, -0.5f, 0.0f, 0.5f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[static_cast<size_t>(i)], want[i], 1e-6f) << i;
}

TEST_F(CrossfadeTest, AnAbortStopsItAndKeepsWhatWasWritten) {
  SampleInfo* source = Ram(4, 16, 1000.0f);
  SampleInfo* dest = Ram(4, 16, 7.0f);
  // Cleared before the call, so the fade stops before its first sample and the destination keeps
  // all its sevens.
  g_KeepRunning = 0;
  CrossfadeIntoChannel(source, dest, 0, 4);
  EXPECT_EQ(Samples(dest), (std::vector<float>{7, 7, 7, 7}));
}

}  // namespace
