// The FFT filter's settings and curve files: the keys and their order, the
// curve layout, the read defaults, the size check and short curve files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "trelvo/dsp/fftfilter/FftFilterFiles.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"

namespace {

class FftFilterFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::MakeTempFolder("fftfiles");
    engineParams = SpectralParams{};
    engineState = SpectralState{};
    g_Curves.curvesFirstUse = 1;
    engineParams.Resolution = 256;
    ASSERT_TRUE(PrepareSpectralCurves());
  }
  void TearDown() override {
    FreeFftFilterBuffers();
    g_Curves.curvesFirstUse = 1;
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(FftFilterFilesTest, KeysInTheirOrderAndTheCurveLayout) {
  engineParams.Vol = -3.5f;
  engineState.Volold = 0.6683f;
  engineParams.Scrollx = 12.9f;
  engineParams.Threshold = -120;
  for (int k = 0; k < 128; ++k) {
    g_Curves.filterGain[1][k] = 0.5f;
    g_Curves.filterGain[2][k] = static_cast<float>(k);
    g_Curves.filterGain[3][k] = 2.0f;
  }
  const std::string ini = dir_ + "/bright.fff";
  ASSERT_TRUE(SaveFftFilterFiles(ini, CurvePathFor(ini)));
  EXPECT_EQ(CurvePathFor(dir_ + "/bright.txt"), dir_ + "/bright.ffx");
  const std::string text = Read(ini);
  const char* kOrder[] = {"Resolution=256", "Mode=1", "Analyse_Precision=", "Morph_Mode=", "Drawmode=",
                          "Notes_vs_kHz=", "Threshold=-120", "Freq_lin_vs_log=", "dB_lin_vs_log=", "Edit_Mode=",
                          "Max_Range=", "Min_Range=", "Channels=", "Gitter=", "Number_Figures=",
                          "Filter_Precision=", "Analyse_Accuracy=", "Scrollx=12", "Scrolly=", "Zoomx=", "Zoomy=",
                          "Zoomy_Filter=", "Anal_Frames=", "Vol=-3", "Volold=0.668300"};
  size_t at = text.find("[Spektral-Filter-Parameter]");
  ASSERT_NE(at, std::string::npos);
  for (const char* key : kOrder) {
    const size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key << " after " << at;
    at = next;
  }
  const std::string curves = Read(dir_ + "/bright.ffx");
  ASSERT_EQ(curves.size(), 6u * 256u);  // three slots of N/2 floats: 6N bytes
  std::vector<float> v(3 * 128);
  std::memcpy(v.data(), curves.data(), curves.size());
  EXPECT_EQ(v[5], 0.5f);
  EXPECT_EQ(v[128 + 7], 7.0f);
  EXPECT_EQ(v[256 + 100], 2.0f);

  // Read back: "Vol" -3 from -3.5, "Volold" with its fraction, the curves.
  engineParams = SpectralParams{};
  engineParams.Resolution = 256;
  for (int s = 1; s <= 3; ++s)
    for (int k = 0; k < 128; ++k) g_Curves.filterGain[s][k] = 1.0f;
  LoadFftFilterFiles(ini, CurvePathFor(ini));
  EXPECT_EQ(engineParams.Vol, -3.0f);
  EXPECT_NEAR(engineState.Volold, 0.6683f, 1e-6f);
  EXPECT_EQ(engineParams.Scrollx, 12.0f);
  EXPECT_EQ(g_Curves.filterGain[2][7], 7.0f);
  EXPECT_EQ(g_Curves.filterGain[3][100], 2.0f);
}

// Missing keys keep their values ("Vol" and "Volold" fall back to 0 and 1);
// a "Resolution" that is not a power of two in range is not taken; a short
// curve file fills what it holds, its gains that are no number flat.
TEST_F(FftFilterFilesTest, DefaultsSizeCheckAndShortCurves) {
  const std::string ini = dir_ + "/p.fff";
  {
    std::ofstream f(ini);
    f << "[Spektral-Filter-Parameter]\nResolution=3000\nThreshold=-90\n";
  }
  {
    std::ofstream f(dir_ + "/p.ffx", std::ios::binary);
    // Gains that are no number (a damaged file) are read as the flat gain.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float g[10] = {nan, 0.25f, inf, 0.25f, -inf, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    f.write(reinterpret_cast<const char*>(g), sizeof g);
  }
  engineParams.Gitter = 1;
  engineParams.Vol = 5.0f;
  engineState.Volold = 3.0f;
  LoadFftFilterFiles(ini, dir_ + "/p.ffx");
  EXPECT_EQ(engineParams.Resolution, 256);
  EXPECT_EQ(engineParams.Threshold, -90);
  EXPECT_EQ(engineParams.Gitter, 1);
  EXPECT_EQ(engineParams.Vol, 0.0f);
  EXPECT_EQ(engineState.Volold, 1.0f);
  EXPECT_EQ(g_Curves.filterGain[1][0], 1.0f);
  EXPECT_EQ(g_Curves.filterGain[1][1], 0.25f);
  EXPECT_EQ(g_Curves.filterGain[1][2], 1.0f);
  EXPECT_EQ(g_Curves.filterGain[1][4], 1.0f);
  EXPECT_EQ(g_Curves.filterGain[1][9], 0.25f);
  EXPECT_EQ(g_Curves.filterGain[1][10], 1.0f);
  {
    std::ofstream f(ini);
    f << "[Spektral-Filter-Parameter]\nResolution=1024\n";
  }
  LoadFftFilterFiles(ini, dir_ + "/missing.ffx");
  EXPECT_EQ(engineParams.Resolution, 1024);
  EXPECT_EQ(engineState.curveSize, 1024);
  EXPECT_EQ(engineState.resolutionIndex, 2);
  // The sizes at the ends of the range are taken, those beyond are not.
  const struct {
    long file, kept;
  } kSizes[] = {{256, 256}, {131072, 131072}, {128, 1024}, {262144, 1024}, {0, 1024}};
  for (const auto& c : kSizes) {
    engineParams.Resolution = 1024;
    {
      std::ofstream f(ini);
      f << "[Spektral-Filter-Parameter]\nResolution=" << c.file << "\n";
    }
    LoadFftFilterFiles(ini, dir_ + "/missing.ffx");
    EXPECT_EQ(engineParams.Resolution, c.kept) << c.file;
  }
}

}  // namespace

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/dsp/fftfilter/FftAdvancedSettings.h"

namespace {

// The advanced settings' edit fields hold their values within limits; text
// without digits counts as 0.
TEST(FftAdvancedSettings, EditFieldsAreHeldWithinTheirLimits) {
  const struct {
    int id;
    const char* text;
    int16_t value;
    bool clamped;
  } kCases[] = {
      {346, "250", 200, true},  {346, "-60", -50, true},   {346, "200", 200, false}, {346, "-50", -50, false},
      {347, "5", 0, true},      {347, "-250", -200, true}, {347, "-114", -114, false},
      {337, "150", 100, true},  {337, "-300", -200, true}, {337, "100", 100, false}, {337, "-200", -200, false},
      {337, "", 0, false},      {346, "abc", 0, false},    {347, "-12dB", -12, false},
  };
  for (const auto& c : kCases) {
    bool clamped = !c.clamped;
    EXPECT_EQ(AdvancedFieldValue(c.id, c.text, &clamped), c.value) << c.id << " " << c.text;
    EXPECT_EQ(clamped, c.clamped) << c.id << " " << c.text;
  }
}

// The filter bank's "Precision" radios store its framing codes, Low 8,
// Normal 3 and High 4; a paint checks the radio of the code held (none for
// a code the window offers no radio for) and clears no mark.
TEST(FftAdvancedSettings, PrecisionRadiosStoreTheFramingCodes) {
  const SpectralParams kept = engineParams;
  engineParams = SpectralParams{};
  const struct {
    int id;
    int32_t code;
  } kRadios[] = {{363, 8}, {374, 3}, {373, 4}};
  HWND w = OpenFftAdvancedSettings(nullptr, false, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_FftAdvancedOpen, 1);
  for (const auto& r : kRadios) {
    engineParams.Filter_Precision = 0;
    host::test::ClickButton(w, r.id);
    EXPECT_EQ(engineParams.Filter_Precision, r.code) << r.id;
  }
  const auto clearMarks = [&] {
    for (const auto& o : kRadios) CheckDlgButton(w, o.id, BST_UNCHECKED);
  };
  for (const auto& r : kRadios) {
    clearMarks();
    engineParams.Filter_Precision = r.code;
    SendMessage(w, WM_PAINT, 0, 0);
    for (const auto& o : kRadios)
      EXPECT_EQ(IsDlgButtonChecked(w, o.id) == BST_CHECKED, o.id == r.id) << r.code << " " << o.id;
  }
  clearMarks();
  engineParams.Filter_Precision = 10;
  SendMessage(w, WM_PAINT, 0, 0);
  for (const auto& o : kRadios) EXPECT_NE(IsDlgButtonChecked(w, o.id), BST_CHECKED) << o.id;
  host::test::ClickButton(w, IDCANCEL);
  EXPECT_EQ(g_FftAdvancedOpen, 0);
  EXPECT_FALSE(IsWindow(w));
  engineParams = kept;
}

}  // namespace
