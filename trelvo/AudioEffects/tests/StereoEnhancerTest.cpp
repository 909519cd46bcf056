// The stereo enhancer and karaoke: mid and side against the numpy model in
// both sample forms, the mono and difference extremes, the 16-bit limits,
// the knobs, and the vector scope's buffer and picture.
#include <gtest/gtest.h>

#include <cmath>

#include "BuiltinEffectsSupport.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Shapes.h"
#include "trelvo/AudioEffects/StereoEnhancer.h"

namespace {

using namespace fxbuiltin;

enum : LONG { kEnhance, kLeft, kRight };

std::string Params(float enhance, float left, float right) {
  return "enhance=" + std::to_string(enhance) + " left=" + std::to_string(left) + " right=" + std::to_string(right);
}

TEST(StereoEnhancer, MidAndSideFollowTheModel) {
  const auto input = Concat(Sine16(1000, 440, 20000, 660), Noise16(1000, 30000));
  const struct {
    LONG preset;
    float enhance, left, right;
  } presets[] = {{1, 140, 0, 0},  {2, 50, 0, 0},   {3, 100, 6, 0},    {6, 100, 0, -6},
                 {7, 0, 0, 0},    {8, 200, 0, 0},  {9, 200, 0, -50},  {10, 200, -50, 0}};
  for (const auto& p : presets) {
    for (LONG format : {FORMAT_INT16_STEREO, FORMAT_FLOAT_STEREO}) {
      Playing e(171, format);
      SCOPED_TRACE(testing::Message() << e.effect->GetPresetName(p.preset) << (format == FORMAT_FLOAT_STEREO ? " float" : " 16-bit"));
      e.effect->SelectPreset(p.preset);
      EXPECT_EQ(e.effect->GetParameterValueById(kEnhance), p.enhance);
      if (format == FORMAT_INT16_STEREO) {
        std::vector<SHORT> out = input;
        e.Process(out);
        const auto expected = Model("enhancer16", input, Params(p.enhance, p.left, p.right));
        EXPECT_EQ(FirstDifference(out, expected), -1);
      } else {
        std::vector<float> out = ToFloat(input);
        e.Process(out);
        const auto expected = Model("enhancer", ToFloat(input), Params(p.enhance, p.left, p.right));
        EXPECT_LE(MaxDifference(out, expected), 1e-6);
      }
    }
  }
}

TEST(StereoEnhancer, TheExtremes) {
  // Enhance 100 at 0 dB: inactive, untouched.
  Playing e(171, FORMAT_FLOAT_STEREO);
  e.effect->SelectPreset(0);
  EXPECT_FALSE(e.effect->CheckActive());
  std::vector<float> s = ToFloat(Noise16(256, 20000)), in = s;
  e.Process(s);
  EXPECT_EQ(s, in);
  // Enhance 0: mono, (L + R) x 2/3; L = R gives 4/3 L, L = -R silence.
  e.Set(kEnhance, 0.0f);
  std::vector<float> same = {0.25f, 0.25f, -0.5f, -0.5f}, opposite = {0.25f, -0.25f, -0.5f, 0.5f};
  e.Process(same);
  e.Process(opposite);
  for (float v : {same[0], same[1]}) EXPECT_FLOAT_EQ(v, 0.25f * 4 / 3);
  for (float v : opposite) EXPECT_NEAR(v, 0.0f, 1e-7);
  // Karaoke (enhance 200): what is centred cancels, the sides stay.
  Playing k(172, FORMAT_FLOAT_STEREO);
  EXPECT_EQ(k.effect->GetEffectType(), 172);
  k.effect->SelectPreset(8);
  std::vector<float> song(2 * 1000);
  for (size_t i = 0; i < 1000; ++i) {
    const float voice = 0.4f * static_cast<float>(std::sin(2 * M_PI * 300 * i / 44100.0));
    const float guitar = 0.2f * static_cast<float>(std::sin(2 * M_PI * 1100 * i / 44100.0));
    song[2 * i] = voice + guitar;  // the guitar on the left only
    song[2 * i + 1] = voice;
  }
  std::vector<float> kept = song;
  k.Process(kept);
  for (size_t i = 0; i < 1000; ++i) {
    const float guitar = song[2 * i] - song[2 * i + 1];
    ASSERT_NEAR(kept[2 * i], guitar * 4 / 3, 1e-6) << i;
    ASSERT_NEAR(kept[2 * i + 1], -guitar * 4 / 3, 1e-6) << i;
  }
  // 16 bits: the left gain saturates at 32767 before the mix; results stop
  // at 32735.
  Playing x(171, FORMAT_INT16_STEREO);
  x.Set(kEnhance, 200.0f);
  x.Set(kLeft, 6.0f);
  std::vector<SHORT> frame = {30000, 30000, -30000, 10000};
  x.Process(frame);
  EXPECT_EQ(frame[0], static_cast<SHORT>((32767.0f - 30000.0f) * 4 / 3));
  EXPECT_EQ(frame[1], -frame[0]);
  EXPECT_EQ(frame[2], -32735);
  EXPECT_EQ(frame[3], 32735);
  // One frame of four bytes is enough.
  std::vector<SHORT> one = {30000, 30000};
  x.Process(one);
  EXPECT_EQ(one[0], static_cast<SHORT>((32767.0f - 30000.0f) * 4 / 3));
}

TEST(StereoEnhancer, ErrorsMonoAndKnobs) {
  // Not stereo: refused, nothing done. (The framework hands a stereo
  // effect stereo blocks; this one is told otherwise.)
  struct Mono : CEnhancer {
    int GetFormatProperty(LONG property, LONG* value) override {
      if (property != PROPERTY_CHANNELS) return CEnhancer::GetFormatProperty(property, value);
      *value = 1;
      return EFFECT_OK;
    }
  } mono;
  mono.SwitchOn(1, 0, 0);
  mono.SetParameterValueById(kEnhance, 200.0f, 1, 0);
  std::vector<SHORT> m = {1000, 2000, 3000, 4000}, mIn = m;
  EXPECT_TRUE(mono.CheckActive());
  EXPECT_EQ(mono.CalcEffect(m.data(), 8), EFFECT_NOT_POSSIBLE);
  EXPECT_EQ(m, mIn);

  CAudioEffect* e = CreateAudioEffect(171);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetPresetCount(), 13);
  EXPECT_STREQ(e->GetPresetName(12), "");
  EXPECT_STREQ(e->GetParameterNameById(2), "right volume");
  EXPECT_EQ(e->GetParameterValueById(kEnhance), 140.0f);  // "Wide" from the factory
  e->SwitchOn(1, 0, 0);
  std::vector<float> s = {0.5f, 0.1f, 0.2f, 0.3f}, in = s;
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  EXPECT_EQ(e->CalcEffect(nullptr, 16), EFFECT_NOT_POSSIBLE);
  EXPECT_EQ(e->CalcEffect(s.data(), 3), EFFECT_NOT_POSSIBLE);
  EXPECT_EQ(e->CalcEffect(s.data(), 16), EFFECT_OK);
  EXPECT_NE(s, in);

  // Knob 0: enhance over 0..200.
  e->SetEasyControl(0, 60);
  EXPECT_EQ(e->GetParameterValueById(kEnhance), 50.0f);
  EXPECT_EQ(e->GetEasyControl(0), 60.0f);
  // Knob 1: the louder volume over -12..6 dB, the other at the same
  // distance.
  e->SetParameterValueById(kLeft, 0.0f, 1, 0);
  e->SetParameterValueById(kRight, -6.0f, 1, 0);
  e->SetEasyControl(1, 240);
  EXPECT_EQ(e->GetParameterValueById(kLeft), 6.0f);
  EXPECT_EQ(e->GetParameterValueById(kRight), 0.0f);
  EXPECT_EQ(e->GetEasyControl(1), 240.0f);
  e->SetEasyControl(1, 0);
  EXPECT_EQ(e->GetParameterValueById(kLeft), -12.0f);
  EXPECT_EQ(e->GetParameterValueById(kRight), -18.0f);
  EXPECT_EQ(e->GetEasyControl(1), 0.0f);
  // -50 dB mutes.
  e->SetParameterValueById(kRight, -50.0f, 1, 0);
  EXPECT_EQ(static_cast<CEnhancer*>(e)->GetRightGain(), 0.0f);
  e->CloseEffect();

  CAudioEffect* k = new CKaraoke();
  EXPECT_EQ(k->GetParameterValueById(kEnhance), 200.0f);  // its own default
  k->SwitchOn(1, 0, 0);
  EXPECT_FLOAT_EQ(static_cast<CEnhancer*>(k)->GetWidth(), 1.0f);
  k->CloseEffect();
}

TEST(StereoEnhancer, TheVectorScope) {
  Playing e(171, FORMAT_FLOAT_STEREO, false);
  auto* enhancer = static_cast<CEnhancer*>(e.effect);
  ASSERT_EQ(enhancer->AttachGraphicContext(nullptr), 0);
  // A display shows the effect and takes the graphic kind.
  enhancer->RaiseClientCount();
  enhancer->SetEnabledKinds(4);
  e.effect->LocalPlayStop();
  e.effect->SwitchOn(1, 0, 0);
  e.Start();  // the display client is active while playing
  ASSERT_TRUE(enhancer->IsClientActive(nullptr));
  LONG size = 0;
  auto* scope = static_cast<const SHORT*>(enhancer->GetClientBuffer(nullptr, &size));
  ASSERT_NE(scope, nullptr);
  ASSERT_EQ(size, 2048);
  // Mono material (enhance 0): the first 512 output frames as 16-bit pairs.
  e.Set(kEnhance, 0.0f);
  std::vector<float> s(2 * 600);
  for (size_t i = 0; i < 600; ++i) s[2 * i] = s[2 * i + 1] = 0.6f * static_cast<float>(std::sin(i * 0.05));
  e.Process(s, 4800);
  for (size_t i = 0; i < 512; ++i) {
    ASSERT_EQ(scope[2 * i], static_cast<SHORT>(s[2 * i] * 32768.0f)) << i;
    ASSERT_EQ(scope[2 * i + 1], scope[2 * i]) << i;
  }
  // Mono draws a vertical line through the centre.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 100;
  info.bmiHeader.biHeight = -100;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT white{0, 0, 100, 100};
  FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const RECT area{0, 0, 100, 100};
  EXPECT_EQ(enhancer->DrawGraphic(dc, &area, scope, 0), EFFECT_NOT_POSSIBLE);
  int onCentre = 0, offCentre = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (GetPixel(dc, x, y) == RGB(255, 10, 10)) ++(x == 50 ? onCentre : offCentre);
  EXPECT_GT(onCentre, 20);
  EXPECT_EQ(offCentre, 0);
  EXPECT_EQ(enhancer->DrawGraphic(nullptr, &area, scope, 0), EFFECT_NULL_ARGUMENT);
  EXPECT_EQ(enhancer->DrawGraphic(dc, nullptr, scope, 0), EFFECT_NULL_ARGUMENT);
  EXPECT_EQ(enhancer->DrawGraphic(dc, &area, nullptr, 0), EFFECT_NULL_ARGUMENT);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  enhancer->LowerClientCount();
}

}  // namespace
