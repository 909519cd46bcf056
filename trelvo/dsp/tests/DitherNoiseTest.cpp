// The dither noise table and the dithering options dialog.
#include <algorithm>
#include <cmath>
#include <string>

#include "host/user/Dialog.h"
#include "host/user/Paint.h"
#include "host/user/Scripted.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

// The helpers read the global g_DitherNoise directly, so each result describes whichever table was
// built last. A test sets g_Settings.DitherFlags and DitherBits first, then rebuilds the table by
// BuildDitherNoiseTable or through the dialog's OK.
class DitherNoiseTest : public PlaybackFixture {
 protected:
  static double Sum() {
    // Summed in double so that the rounding of a long float sum does not hide a small leftover
    // mean.
    double s = 0.0;
    for (float v : g_DitherNoise) s += v;
    return s;
  }
  static float Peak() {
    float m = 0.0f;
    for (float v : g_DitherNoise) m = std::max(m, std::fabs(v));
    return m;
  }
  // The span of the noise in steps of the target format (the table holds 1/256 steps).
  static double SpanInSteps() {
    // Both ends start from a real entry, not from 0, so the span is right even for a table lying
    // wholly on one side of zero. At depth 3 the ends are about 2048 apart, which gives 8 steps.
    float lo = g_DitherNoise[0], hi = g_DitherNoise[0];
    for (float v : g_DitherNoise) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return (hi - lo) / 256.0;
  }
};

TEST_F(DitherNoiseTest, EachKindFillsTheTableAsItsNoise) {
  struct Case {
    LONG kind;
    float depth;
    double span;  // peak to peak in steps: 2^depth
  };
  const Case cases[] = {{DITHER_RECTANGULAR, 0.0f, 1.0}, {DITHER_RECTANGULAR, 0.5f, 1.4142}, {DITHER_RECTANGULAR, 3.0f, 8.0},
                        {DITHER_TRIANGULAR, 0.5f, 1.4142}, {DITHER_TRIANGULAR, 2.0f, 4.0}};
  for (const Case& c : cases) {
    g_Settings.DitherFlags = c.kind;
    g_Settings.DitherBits = c.depth;
    BuildDitherNoiseTable();
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " depth " << c.depth);
    // The mean is removed: the sum is 0 within float precision.
    EXPECT_LT(std::fabs(Sum()), 1e-5 * kDitherNoiseCount * Peak());
    // The rectangular noise fills its span; the triangular one peaks at 0 and
    // rarely reaches its ends.
    if (c.kind == DITHER_RECTANGULAR) {
      EXPECT_NEAR(SpanInSteps(), c.span, c.span * 0.01);
    } else {
      EXPECT_LE(SpanInSteps(), c.span * 1.001);
      EXPECT_GT(SpanInSteps(), c.span * 0.9);
      int nearZero = 0, nearEdge = 0;
      // A quarter of the half span, in table units: a span of 4 steps is 1024 units, so values
      // reach about +-512 and this is 128. A triangular density puts 7/16 of the values within one
      // quarter of zero and 1/16 beyond three, a ratio of 7; an even spread would give 1 and fail
      // the check for 3.
      const double quarter = c.span * 256.0 / 8.0;
      for (float v : g_DitherNoise) {
        if (std::fabs(v) < quarter) ++nearZero;
        if (std::fabs(v) > 3 * quarter) ++nearEdge;
      }
      EXPECT_GT(nearZero, 3 * nearEdge);
    }
  }
  // No dither: zeros; an unknown kind leaves the table as it is.
  g_Settings.DitherFlags = DITHER_NONE;
  BuildDitherNoiseTable();
  EXPECT_EQ(Peak(), 0.0f);
  g_Settings.DitherFlags = DITHER_RECTANGULAR;
  BuildDitherNoiseTable();
  // Taken from a rebuilt rectangular table, since after the zeros above a cleared table would look
  // the same as an untouched one.
  const float kept = g_DitherNoise[1234];
  g_Settings.DitherFlags = 7;
  BuildDitherNoiseTable();
  EXPECT_EQ(g_DitherNoise[1234], kept);
}

TEST_F(DitherNoiseTest, TheDepthTextIsHeldToZeroToSixteen) {
  struct Case {
    const char* text;
    float depth;
  };
  const Case cases[] = {{"0", 0.0f},   {"20", 16.0f}, {"-3", 0.0f},  {"abc", 0.0f},
                        {"2.75", 2.75f}, {"16", 16.0f}, {"0.01", 0.01f}, {"12345678901.5", 16.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CDither::ParseDepth(c.text), c.depth) << c.text;
}

TEST_F(DitherNoiseTest, OkStoresTheDialogsChoiceAndRebuildsTheTable) {
  g_Settings.DitherFlags = DITHER_NONE;
  g_Settings.DitherBits = 0.5f;
  // Starts from an all-zero table, so the nonzero peak checked at the end can only come from the
  // rebuild on OK.
  BuildDitherNoiseTable();
  // Queued before DoModal, which does not return until the script's click closes the dialog.
  host::test::PushDialogScript(CDither::IDD, [](HWND d) {
    char text[32] = {};
    GetDlgItemText(d, CDither::IDC_DEPTH, text, sizeof text);
    EXPECT_STREQ(text, "0.50");
    EXPECT_EQ(IsDlgButtonChecked(d, CDither::IDC_NO_DITHER), static_cast<UINT>(BST_CHECKED));
    // Above the range on purpose: OK has to store 16, not 20.
    SetDlgItemText(d, CDither::IDC_DEPTH, "20");
    CheckRadioButton(d, CDither::IDC_NO_DITHER, CDither::IDC_TRIANGULAR, CDither::IDC_TRIANGULAR);
    host::test::ClickButton(d, IDOK);
  });
  CDither dialog(g_MainFrame->m_hWnd);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(g_Settings.DitherFlags, DITHER_TRIANGULAR);
  EXPECT_FLOAT_EQ(g_Settings.DitherBits, 16.0f);
  EXPECT_GT(Peak(), 0.0f);
  auto records = host::test::TakeDialogRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().caption, "Dithering Options");
}

TEST_F(DitherNoiseTest, CancelAndARepaintKeepTheStoredSettings) {
  g_Settings.DitherFlags = DITHER_RECTANGULAR;
  g_Settings.DitherBits = 1.25f;
  host::test::PushDialogScript(CDither::IDD, [](HWND d) {
    SetDlgItemText(d, CDither::IDC_DEPTH, "9");
    host::test::ClickButton(d, IDCANCEL);
  });
  CDither cancelled;
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(g_Settings.DitherFlags, DITHER_RECTANGULAR);
  EXPECT_FLOAT_EQ(g_Settings.DitherBits, 1.25f);
  // Covering and uncovering the dialog puts the stored values back before OK.
  host::test::PushDialogScript(CDither::IDD, [](HWND d) {
    SetDlgItemText(d, CDither::IDC_DEPTH, "9");
    CheckRadioButton(d, CDither::IDC_NO_DITHER, CDither::IDC_TRIANGULAR, CDither::IDC_NO_DITHER);
    InvalidateRect(d, nullptr, TRUE);
    // Forces the paint to happen now; a merely invalidated window could still be unpainted when OK
    // reads the controls, and 9 would be stored.
    UpdateWindow(d);
    host::test::ClickButton(d, IDOK);
  });
  CDither repainted;
  EXPECT_EQ(repainted.DoModal(), IDOK);
  EXPECT_EQ(g_Settings.DitherFlags, DITHER_RECTANGULAR);
  EXPECT_FLOAT_EQ(g_Settings.DitherBits, 1.25f);
}

}  // namespace
