// Normalize: the peak measurement exact and through the overview, the gain,
// the dialog's read-outs and what typed values do, and the zero-peak refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/Normalize.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

// Keeps the tests apart: running the dialog writes the level to the global settings, so the
// fixture saves that level before each test and puts it back afterwards. Dialog scripts are
// cleared at both ends, so an unused answer cannot reach the next test.
class NormalizeTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    host::test::ResetScripts();
    factor_ = g_Settings.NormFaktor;
  }
  void TearDown() override {
    g_Settings.NormFaktor = factor_;
    host::test::ResetScripts();
    ProjectFileFixture::TearDown();
  }
  // A wave project of small values with the overview built, and the
  // stored sample `at` set to `value`.
  ProjektInfo* Quiet(const char* name, LONG frames, bool stereo, LONG at, float value) {
    ProjektInfo* p = MakeRamWave(name, frames, stereo, 0);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    // si_Length counts stored values, so in a stereo project the loop covers both sides, left at
    // even and right at odd positions. The filler i % 7 - 3 runs from -3 to 3, which makes 3 the
    // peak of any longer span that misses `value`.
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, i == at ? value : static_cast<float>(i % 7) - 3.0f);
    FreeVPointer(w, __FILE__, __LINE__);
    // Has to follow the last write: long spans are measured through the overview, which must
    // already know the new peak.
    BuildProjectSubSamples(p, 0, p->pi_Length);
    return p;
  }
  float factor_ = 100.0f;
};

TEST_F(NormalizeTest, PeakFoundWhereverItLiesExactlyAndThroughTheOverview) {
  struct Case {
    LONG frames;
    bool stereo;
    LONG at;  // stored sample of the peak
    // The span in frames, with b one past its last frame, whereas `at` counts stored values. In
    // stereo, 2 * 60000 + 1 is the right value of frame 60000.
    LONG a, b;
    // 0 measures both sides, 1 the right and 2 the left. With the peak on the right, mode 2
    // therefore finds only the filler's 3.
    int mode;
    float want;
  } cases[] = {
      {1000, false, 500, 0, 1000, 0, 9000},          // short: exact
      {100000, false, 5, 3, 99990, 0, 9000},         // head before the first whole block
      {100000, false, 99989, 3, 99990, 0, 9000},     // tail after the last whole block
      {100000, false, 64000, 3, 99990, 0, 9000},     // inside the overview part
      {100000, false, 99995, 3, 99990, 0, 3},        // behind the span
      {100000, true, 2 * 60000 + 1, 0, 100000, 1, 9000},  // right side, mode 1
      {100000, true, 2 * 60000 + 1, 0, 100000, 2, 3},     // left side only
      {100000, true, 2 * 60000 + 1, 0, 100000, 0, 9000},
      {100000, true, 2 * 7 + 1, 3, 100000, 1, 9000},     // right side in the exact head
      {100000, true, 2 * 99998, 3, 100000, 2, 9000},     // left side in the exact tail
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Elsewhere the material stays within 3.
    ProjektInfo* p = Quiet(("peak" + std::to_string(n++)).c_str(), c.frames, c.stereo, c.at, -9000.0f);
    // The peak is stored as -9000 and expected as 9000, so the measurement has to return a
    // magnitude.
    EXPECT_EQ(MeasureRangePeakRaw(p, c.a, c.b, c.mode), c.want);
  }
}

// The gain is percent / 100 * full scale / peak, for example 0.5 * 127 / 100 = 0.635 for the 8-bit
// row.
TEST(NormalizeGainTest, GainFormula) {
  EXPECT_DOUBLE_EQ(NormalizeGain(100, 32767, 16, 16384), 32767.0 / 16384.0);
  EXPECT_DOUBLE_EQ(NormalizeGain(50, 127, 8, 100), 0.5 * 127 / 100);
  EXPECT_DOUBLE_EQ(NormalizeGain(100, 8388607, 32, 0.5 * 8388607), 2.0);
  // A zero peak gives a gain of 1 instead of a division by zero.
  EXPECT_DOUBLE_EQ(NormalizeGain(100, 32767, 16, 0), 1.0);
}

TEST(NormalizeTextsTest, ReadOuts) {
  // v is the level in percent, F the full scale. For v = 100, F = 32767 and peak = 16384 the level
  // is 0 dB, the peak lies 6.02 dB below full scale, and the change is +6.02 dB. A level of 0 has
  // no logarithm and reads "off", with the change held at -90.00.
  struct Case {
    double v, F, peak;
    const char *percent, *db, *change, *peakText;
  } cases[] = {
      {100, 32767, 16384, "100.00", "0.00", "+6.02", " -6.02"},
      {0, 32767, 16384, "0.00", "off", "-90.00", " -6.02"},
      {400, 32767, 32767, "400.00", "12.04", "+12.04", " 0.00"},
      {50, 65535, 65535, "50.00", "-6.02", "-6.02", " 0.00"},
  };
  for (const Case& c : cases) {
    const NormalizeTexts t = FormatNormalizeTexts(c.v, c.F, c.peak);
    EXPECT_EQ(t.percent, c.percent) << c.v;
    EXPECT_EQ(t.db, c.db) << c.v;
    EXPECT_EQ(t.change, c.change) << c.v;
    EXPECT_EQ(t.peak, c.peakText) << c.v;
  }
  // The way back from decibels: 100 * 10^(-6 / 20) = 50.12 percent.
  EXPECT_NEAR(FactorFromDb(-6), 50.12, 0.005);
  // A change is relative to the peak: doubling 16384 gives 32768, about 100 percent of 32767.
  EXPECT_NEAR(FactorFromChange(6.0206, 16384, 32767), 100.0, 0.01);
}

// Reads an edit of the running dialog.
std::string Text(HWND dialog, int id) {
  char text[64] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

TEST_F(NormalizeTest, DialogKeepsItsControlsInStepAndIgnoresOutOfRangeValues) {
  ProjektInfo* p = Quiet("dialog.wav", 2000, false, 100, 16384);
  p->pi_RangeInfo.ri_Left = 0, p->pi_RangeInfo.ri_Right = 2000;
  g_Settings.NormFaktor = 100.0f;
  std::vector<std::string> seen;
  // The script is queued first and runs while RunNormalizeDialog has the dialog open. It only
  // collects texts; the checks follow once the dialog has closed, with indices in the order of the
  // push_back calls.
  host::test::PushDialogScript(IDD_NORMALIZE, [&](HWND d) {
    seen.push_back(Text(d, IDC_NORM_PEAK));
    seen.push_back(Text(d, IDC_NORM_CHANGE));
    SetDlgItemText(d, IDC_NORM_DB, "-6");
    seen.push_back(Text(d, IDC_NORM_PERCENT));
    seen.push_back(Text(d, IDC_NORM_DB));
    SetDlgItemText(d, IDC_NORM_PERCENT, "400.5");
    seen.push_back(Text(d, IDC_NORM_DB));
    seen.push_back(IsWindowEnabled(GetDlgItem(d, IDC_NORM_VIRTUAL)) ? "virtual on" : "virtual off");
    // The percent edit still holds the ignored 400.5. The button replaces it, so OK stores 95.
    host::test::ClickButton(d, IDC_NORM_95);
    seen.push_back(Text(d, IDC_NORM_PERCENT));
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunNormalizeDialog(p, nullptr, 0), 1);
  // Stops here if the script did not run to its end, since the indices below would then be out of
  // bounds.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], " -6.02");
  EXPECT_EQ(seen[1], "+6.02");
  EXPECT_EQ(seen[2], "50.12");
  EXPECT_EQ(seen[3], "-6") << "the edit being typed in is not rewritten";
  EXPECT_EQ(seen[4], "-6") << "400.5 is ignored";
  EXPECT_EQ(seen[5], "virtual off");
  EXPECT_EQ(seen[6], "95.00");
  EXPECT_FLOAT_EQ(g_Settings.NormFaktor, 95.0f);
  // Cancel keeps the level.
  host::test::PushDialogAnswer(IDD_NORMALIZE, {IDCANCEL, {{IDC_NORM_PERCENT, "20"}}, {}});
  EXPECT_EQ(RunNormalizeDialog(p, nullptr, 0), 0);
  EXPECT_FLOAT_EQ(g_Settings.NormFaktor, 95.0f);
}

TEST_F(NormalizeTest, ZeroPeakIsRefusedWithItsMessage) {
  ProjektInfo* p = MakeRamWave("silent.wav", 3000, false, 0);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  for (LONG i = 0; i < 3000; ++i) WriteSample(w, 0.0f);
  FreeVPointer(w, __FILE__, __LINE__);
  // Drops earlier records, so that the single box counted below comes from this call.
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(RunNormalizeDialog(p, nullptr, 0), 0);
  const auto shown = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The marked range contains zero values only!");
  EXPECT_TRUE(host::test::TakeDialogRecords().empty()) << "no dialog for a silent range";
}

}  // namespace
