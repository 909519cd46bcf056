// The parametric EQ and its filter presets, and the ten-band graphic EQ:
// the filters against the numpy model of their design and recursion, the
// band gain at the design frequency against the far end of the spectrum,
// bandwidths, activity, the volume, the presets and knobs; the curve window
// of the graphic EQ's editor driven by mouse messages.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "BuiltinEffectsSupport.h"
#include "host/afx/Afx.h"
#include "host/kernel/Memory.h"
#include "trelvo/AudioEffects/GraphicEq.h"
#include "trelvo/AudioEffects/ParametricEq.h"
#include "trelvo/store/Memory.h"

namespace {

using namespace fxbuiltin;

enum : LONG { kFrequency, kDamping, kQuality, kVolume };

double PeakOf(const std::vector<float>& v) {
  double peak = 0.0;
  for (float x : v) peak = std::max(peak, static_cast<double>(std::fabs(x)));
  return peak;
}

// |H| at `hz` of a response (the DFT of the impulse response).
double Magnitude(const std::vector<float>& h, double hz) {
  std::complex<double> sum = 0.0;
  for (size_t n = 0; n < h.size(); ++n) sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * M_PI * hz * n / 44100.0);
  return std::abs(sum);
}

// The left channel's response to a unit impulse (0.25 of full scale).
std::vector<float> Response(CAudioEffect* e, size_t frames = 8192) {
  std::vector<float> s(2 * frames, 0.0f);
  s[0] = 0.25f;
  e->DoEffect(s.data(), static_cast<DWORD>(s.size() * 4));
  std::vector<float> h(frames);
  for (size_t i = 0; i < frames; ++i) h[i] = s[2 * i] / 0.25f;
  return h;
}

std::string PeqParams(float frequency, float damping, float quality, float volume) {
  return "frequency=" + std::to_string(frequency) + " damping=" + std::to_string(damping) +
         " quality=" + std::to_string(quality) + " volume=" + std::to_string(volume);
}

TEST(ParametricEq, TheFilterFollowsTheModel) {
  const auto noise = ToFloat(Noise16(6000, 12000));
  const auto sines = ToFloat(Concat(Sine16(3000, 1000, 8000, 5000), Impulse16(1000, 20000)));
  const struct {
    const char* what;
    float frequency, damping, quality, volume;
    const std::vector<float>* input;
  } cases[] = {
      {"+12 dB at 2 kHz", 2.0f, 12.0f, 1.0f, 0.0f, &noise},
      {"-12 dB at 6 kHz, Q 2, volume +3", 2.4771f, -12.0f, 2.0f, 3.0f, &sines},
      {"+20.5 dB at 60 Hz, Q 0.5, volume -2", 0.477f, 20.5f, 0.5f, -2.0f, &noise},
      {"-20.5 dB at 20 kHz", 3.0f, -20.5f, 5.0f, 0.0f, &sines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Playing p(121, FORMAT_FLOAT_STEREO);
    p.Set(kFrequency, c.frequency);
    p.Set(kDamping, c.damping);
    p.Set(kQuality, c.quality);
    p.Set(kVolume, c.volume);
    std::vector<float> out = *c.input;
    p.Process(out, 4096);
    const auto expected = Model("peq", *c.input, PeqParams(c.frequency, c.damping, c.quality, c.volume));
    // The band design runs in extended precision (the program's one
    // design); against the model's single precision the output differs by
    // less than 5e-4 of its peak (0.004 dB; 2.8e-4 for a +20.5 dB band at 60 Hz).
    EXPECT_LE(MaxDifference(out, expected), 5e-4 * PeakOf(expected));
    EXPECT_GT(MaxDifference(out, *c.input), 1e-3);
  }
  // The 16-bit form: the same filter, rounded to 16 bits.
  Playing p(121, FORMAT_INT16_STEREO);
  p.Set(kDamping, 9.0f);
  std::vector<SHORT> in = Noise16(3000, 9000), out = in;
  p.Process(out, 4096);
  const auto expected = Model("peq", ToFloat(in), PeqParams(2.0f, 9.0f, 1.0f, 0.0f));
  double worst = 0.0;
  for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - expected[i] * 32768.0));
  EXPECT_LE(worst, 0.5 + 1e-2);
}

TEST(ParametricEq, TheBandGainAtItsFrequency) {
  const struct {
    float hz, gain, q;
  } bands[] = {{1000, 12, 1}, {1000, -12, 1}, {6000, 6, 2}, {2000, -20, 0.5f}, {150, 15, 1}, {10000, -9, 3}};
  for (const auto& b : bands) {
    SCOPED_TRACE(testing::Message() << b.hz << " Hz " << b.gain << " dB");
    Playing p(121, FORMAT_FLOAT_STEREO);
    p.Set(kFrequency, std::log10(b.hz / 20.0f));
    p.Set(kDamping, b.gain);
    p.Set(kQuality, b.q);
    const auto d = static_cast<CParametricEQ*>(p.effect)->GetDesign();
    EXPECT_NEAR(d.f0, b.hz, b.hz * 1e-5);
    // Boosts are f0 / Q wide, cuts twice as wide.
    EXPECT_NEAR(d.bandwidth, (b.gain > 0 ? 1.0f : 2.0f) * b.hz / b.q, b.hz * 1e-4);
    const auto h = Response(p.effect);
    // At f0 the band's gain relative to the far end, which is 0 dB: at 0 Hz
    // for a band above fs / 8, at 255/512 of fs otherwise.
    const double far = Magnitude(h, b.hz >= 44100.0 / 8 ? 0.0 : 255.0 / 512.0 * 44100.0);
    EXPECT_NEAR(far, 1.0, 1e-3);
    EXPECT_NEAR(20.0 * std::log10(Magnitude(h, b.hz) / far), b.gain, 0.05);
  }
}

TEST(ParametricEq, ActivityVolumeAndState) {
  // Flat: inactive; the volume still applies, a cut counting three times.
  Playing p(121, FORMAT_FLOAT_STEREO);
  EXPECT_TRUE(p.effect->CheckOn(0));  // the parametric EQ starts on
  EXPECT_FALSE(p.effect->CheckActive());
  p.Set(kVolume, -3.0f);
  std::vector<float> s = ToFloat(Noise16(512, 10000)), in = s;
  p.Process(s);
  for (size_t i = 0; i < s.size(); ++i) ASSERT_FLOAT_EQ(s[i], in[i] * static_cast<float>(std::pow(10.0, -0.45)));
  p.Set(kDamping, 0.05f);
  EXPECT_FALSE(p.effect->CheckActive());
  p.Set(kDamping, 0.2f);
  EXPECT_TRUE(p.effect->CheckActive());
  p.effect->SwitchBypass(1, 0, 0);
  EXPECT_FALSE(p.effect->CheckActive());

  // A change of the volume alone keeps the filter's state: the second half
  // is the continuous filter's output, scaled.
  const auto signal = ToFloat(Noise16(4000, 10000));
  Playing a(121, FORMAT_FLOAT_STEREO), b(121, FORMAT_FLOAT_STEREO);
  for (Playing* x : {&a, &b}) {
    x->Set(kDamping, 10.0f);
    x->Set(kFrequency, 2.5f);
  }
  std::vector<float> first(signal.begin(), signal.begin() + 4000), second(signal.begin() + 4000, signal.end());
  std::vector<float> whole = signal;
  a.Process(first);
  a.Set(kVolume, 6.0f);
  a.Process(second);
  b.Process(whole);
  const float g = static_cast<float>(std::pow(10.0, 0.3));
  double worst = 0.0;
  for (size_t i = 0; i < second.size(); ++i) worst = std::max<double>(worst, std::fabs(second[i] - whole[4000 + i] * g));
  EXPECT_LT(worst, 1e-6);
  EXPECT_NEAR(static_cast<CParametricEQ*>(a.effect)->GetOutputGain(), g, 1e-6);

  // Missing and short buffers do nothing.
  p.effect->DoEffect(nullptr, 64);
  float two[1] = {0.5f};
  p.effect->SwitchBypass(0, 0, 0);
  p.effect->DoEffect(two, 2);
  EXPECT_EQ(two[0], 0.5f);
}

// Without work memory for its design a band passes its input unchanged
// (not silence), and the next change designs it.
TEST(ParametricEq, ABandWhoseDesignFindsNoMemoryPassesItsInput) {
  for (LONG format : {FORMAT_INT16_STEREO, FORMAT_FLOAT_STEREO}) {
    Playing p(121, format);
    p.Set(kFrequency, 2.5f);
    const LONG before = GetMemTypeCount(27);
    host::test::FailGlobalAllocs(1);
    p.Set(kDamping, 12.0f);
    host::test::FailGlobalAllocs(0);
    EXPECT_EQ(GetMemTypeCount(27), before);
    ASSERT_TRUE(p.effect->CheckActive());
    // A tone at the band's 6325 Hz.
    const auto in = Sine16(2048, 20.0 * std::pow(10.0, 2.5), 3000);
    if (format == FORMAT_INT16_STEREO) {
      std::vector<SHORT> s = in;
      p.Process(s);
      EXPECT_EQ(s, in);
    } else {
      std::vector<float> s = ToFloat(in);
      const std::vector<float> f = s;
      p.Process(s);
      EXPECT_EQ(s, f);
    }
    // The same gain once more: designed now, so the band boosts.
    p.Set(kDamping, 12.0f);
    std::vector<SHORT> s = in;
    if (format == FORMAT_INT16_STEREO) {
      p.Process(s);
      const auto peak = [](const std::vector<SHORT>& v) {
        int m = 0;
        for (SHORT x : v) m = std::max(m, std::abs(static_cast<int>(x)));
        return m;
      };
      EXPECT_GT(peak(s), 2 * peak(in));
    }
  }
}

TEST(ParametricEq, TheFilterPresets) {
  const struct {
    LONG type;
    LONG knob1;
  } rows[] = {{122, kDamping}, {123, kQuality}, {124, kDamping}, {125, kDamping}, {126, kDamping}, {127, kDamping}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    CAudioEffect* e = CreateAudioEffect(r.type);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEffectType(), r.type);
    EXPECT_FALSE(e->CheckOn(0));  // the presets start off, flat
    EXPECT_EQ(e->GetPresetCount(), 0);
    EXPECT_EQ(e->GetParameterValueById(kDamping), 0.0f);
    e->SetEasyControl(0, 240);
    EXPECT_EQ(e->GetParameterValueById(kFrequency), 3.0f);
    EXPECT_EQ(e->GetEasyControl(0), 240.0f);
    e->SetEasyControl(1, 0);
    float lo, hi, def;
    ASSERT_TRUE(e->GetParameterRangeById(r.knob1, &lo, &hi, &def));
    EXPECT_EQ(e->GetParameterValueById(r.knob1), lo);
    EXPECT_EQ(e->GetEasyControl(1), 0.0f);
    e->CloseEffect();
  }
  CAudioEffect* peq = CreateAudioEffect(121);
  peq->SetEasyControl(0, 240);
  EXPECT_EQ(peq->GetParameterValueById(kFrequency), 2.0f);  // no knobs
  EXPECT_EQ(peq->GetEasyControl(0), 0.0f);
  peq->CloseEffect();
}

// ---- The graphic EQ ---------------------------------------------------------------

std::string GeqParams(const float* gains) {
  std::string s;
  for (int i = 0; i < 10; ++i) s += "band" + std::to_string(i) + "=" + std::to_string(gains[i]) + " ";
  return s;
}

TEST(GraphicEq, TheBandsFollowTheModel) {
  const auto noise = ToFloat(Noise16(5000, 8000));
  const struct {
    LONG preset;
    const char* name;
    float gains[10];
  } presets[] = {{6, "Phone", {-12.5f, -12.5f, -12.5f, 0, 7.3f, 8.8f, 7.3f, 0, -12.5f, -12.5f}},
                 {1, "Loudness", {3.3f, 3.3f, 1.5f, 0, 0, 0, 1.5f, 1.5f, 3.3f, 5.2f}},
                 {13, "Mid Suppress", {0, 0, 0, -2.9f, -7.6f, -5.5f, -1.8f, 0, 0, 0}}};
  for (const auto& p : presets) {
    SCOPED_TRACE(p.name);
    Playing g(101, FORMAT_FLOAT_STEREO);
    EXPECT_STREQ(g.effect->GetPresetName(p.preset), p.name);
    g.effect->SelectPreset(p.preset);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g.effect->GetParameterValueById(i), p.gains[i]) << i;
    std::vector<float> out = noise;
    g.Process(out, 4096);
    const auto expected = Model("geq", noise, GeqParams(p.gains));
    EXPECT_LE(MaxDifference(out, expected), 5e-4 * PeakOf(expected));
    EXPECT_GT(MaxDifference(out, noise), 1e-3);
  }
}

TEST(GraphicEq, ActivityByBandAndTheCurveAtTheBandFrequencies) {
  Playing g(101, FORMAT_FLOAT_STEREO);
  auto* eq = static_cast<CGraphicEQ*>(g.effect);
  EXPECT_EQ(eq->GetParameterCount(), 10);
  EXPECT_STREQ(eq->GetParameterNameById(7), "eq band 7");
  EXPECT_EQ(eq->GetPresetCount(), 15);
  // All flat: inactive, untouched.
  EXPECT_FALSE(eq->CheckActive());
  std::vector<float> s = ToFloat(Noise16(256, 5000)), in = s;
  g.Process(s);
  EXPECT_EQ(s, in);
  // One band at 0.2 dB: active, and only that band filters.
  g.Set(3, 0.2f);
  EXPECT_TRUE(eq->CheckActive());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(eq->GetBand(i)->CheckActive(), i == 3) << i;
  g.Set(3, 0.0f);
  EXPECT_FALSE(eq->CheckActive());
  // The bands: their frequencies, Q 1, cuts twice as wide.
  g.Set(0, -6.0f);
  g.Set(9, 6.0f);
  for (int i = 0; i < 10; ++i) {
    const auto d = eq->GetBand(i)->GetDesign();
    EXPECT_NEAR(d.f0, CGraphicEQ::kFrequencies[i], CGraphicEQ::kFrequencies[i] * 1e-5) << i;
  }
  EXPECT_NEAR(eq->GetBand(0)->GetDesign().bandwidth, 120.0f, 1e-3);
  EXPECT_NEAR(eq->GetBand(9)->GetDesign().bandwidth, 16000.0f, 0.1f);
  {
  }
  // One band boosted alone: its gain at its frequency.
  for (int band : {2, 5, 7}) {
    for (int i = 0; i < 10; ++i) g.Set(i, i == band ? 9.0f : 0.0f);
    const auto h = Response(eq);
    const double far = Magnitude(h, CGraphicEQ::kFrequencies[band] >= 44100.0 / 8 ? 0.0 : 255.0 / 512.0 * 44100.0);
    EXPECT_NEAR(20.0 * std::log10(Magnitude(h, CGraphicEQ::kFrequencies[band]) / far), 9.0, 0.05) << band;
  }
  eq->SwitchBypass(1, 0, 0);
  EXPECT_FALSE(eq->CheckActive());
}

// ---- The curve window -------------------------------------------------------------------

class CurveWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "Graphic EQ", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                                 nullptr));
    ASSERT_TRUE(ctrl_.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 100,
                               parent_.m_hWnd, nullptr));
    std::vector<DWORD> pixels(400 * 200, 0x203040);
    skin_.Assign(400, 200, pixels.data());
    ctrl_.Setup(&skin_, nullptr, 10, 10, 310, 110, 10, RGB(0, 255, 0));
    // The ten bands, 30 pixels apart, -125 .. 125 (tenths of a dB).
    for (int i = 0; i < 10; ++i) ctrl_.SetPoint(i, 15 + 30 * i, -125, 125, 0);
    Messages();
  }
  void TearDown() override {
    ctrl_.DestroyWindow();
    parent_.DestroyWindow();
  }
  // The change notices posted to the parent: the lParam of each.
  std::vector<LPARAM> Messages() {
    std::vector<LPARAM> out;
    MSG m;
    while (PeekMessage(&m, parent_.m_hWnd, WM_GRAPHIC_EQ_CHANGED, WM_GRAPHIC_EQ_CHANGED, PM_REMOVE)) {
      EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(&ctrl_));
      out.push_back(m.lParam);
    }
    return out;
  }
  LRESULT Mouse(UINT message, int x, int y) { return ctrl_.SendMessage(message, MK_LBUTTON, MAKELPARAM(x, y)); }

  CWnd parent_;
  CGraphicEQCtrl ctrl_;
  CEqSkinBitmap skin_;
};

TEST_F(CurveWindow, PointsValuesAndLimits) {
  EXPECT_TRUE(ctrl_.IsEnabled());
  // Value 0 of -125..125 on a 100-pixel control: the middle.
  EXPECT_EQ(ctrl_.GetScreenPoint(4).x, 135);
  EXPECT_EQ(ctrl_.GetScreenPoint(4).y, 50);
  ctrl_.SetValue(4, 125);
  EXPECT_EQ(ctrl_.GetScreenPoint(4).y, 0);
  ctrl_.SetValue(4, 400);  // outside: the nearer limit
  EXPECT_EQ(ctrl_.GetValue(4), 125);
  ctrl_.SetValue(4, -1000);
  EXPECT_EQ(ctrl_.GetValue(4), -125);
  EXPECT_EQ(ctrl_.GetScreenPoint(4).y, 100);
  // Disabled: values do not change.
  ctrl_.Disable();
  ctrl_.SetValue(4, 10);
  EXPECT_EQ(ctrl_.GetValue(4), -125);
  ctrl_.Enable();
  EXPECT_TRUE(Messages().empty());  // set by the program: no notices
}

TEST_F(CurveWindow, DraggingAndDoubleClicking) {
  // A press on band 2 takes its point to the mouse; a notice -1 first.
  Mouse(WM_LBUTTONDOWN, 75, 25);
  EXPECT_EQ(ctrl_.GetValue(2), -125 + 75 * 250 / 100);
  // Dragging above the top stops at the maximum.
  Mouse(WM_MOUSEMOVE, 75, -40);
  EXPECT_EQ(ctrl_.GetValue(2), 125);
  Mouse(WM_LBUTTONUP, 75, -40);
  EXPECT_EQ(Messages(), (std::vector<LPARAM>{-1, 2, 2, -1}));
  // Moving without the button changes nothing.
  Mouse(WM_MOUSEMOVE, 75, 90);
  EXPECT_EQ(ctrl_.GetValue(2), 125);
  EXPECT_TRUE(Messages().empty());
  // A double click puts it back to the value it was given.
  Mouse(WM_LBUTTONDBLCLK, 80, 0);
  EXPECT_EQ(ctrl_.GetValue(2), 0);
  EXPECT_EQ(ctrl_.GetScreenPoint(2).y, 50);
  EXPECT_EQ(Messages(), (std::vector<LPARAM>{2}));
  // The point under the mouse: columns round to the nearest band, within
  // the bands at the edges.
  Mouse(WM_LBUTTONDOWN, 299, 99);
  Mouse(WM_LBUTTONUP, 299, 99);
  EXPECT_EQ(ctrl_.GetValue(9), -125 + 1 * 250 / 100);
  Mouse(WM_LBUTTONDOWN, 0, 0);
  Mouse(WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(ctrl_.GetValue(0), 125);
}

TEST_F(CurveWindow, PlaceChildWindowTakesOffTheFrameAndTheCaption) {
  RECT r{100, 60, 200, 110};
  int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  if (frame == 0) frame = 3;
  if (caption == 0) caption = 19;
  PlaceChildWindow(&ctrl_, r, FALSE, TRUE);
  CRect placed;
  ctrl_.GetWindowRect(&placed);
  parent_.ScreenToClient(&placed);
  EXPECT_EQ(placed.left, 100 - frame);
  EXPECT_EQ(placed.top, 60 - frame - caption);
  EXPECT_EQ(placed.Width(), 100);
  PlaceChildWindow(&ctrl_, r, FALSE, FALSE);
  ctrl_.GetWindowRect(&placed);
  parent_.ScreenToClient(&placed);
  EXPECT_EQ(placed.top, 60 - frame);
  EXPECT_EQ(placed.Height(), 50);
}

}  // namespace
