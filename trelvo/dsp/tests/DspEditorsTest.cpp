// The editor dialogs of the DSP effects, answered by script as a user
// would: the fields show the named parameters, OK writes them back and
// Cancel keeps them; the noise editor's capture from a project's audio,
// its stored sample and its graph; the noise-print list putting the
// mixer's project back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DynamicsKernel.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class DspEditorsTest : public ProjectFixture {
 protected:
  void TearDown() override {
    g_CurrentProject = nullptr;
    ProjectFixture::TearDown();
  }

  // A RAM wave project of `frames` 16-bit frames (stereo interleaved).
  static ProjektInfo* Wave(LONG frames, bool stereo, float (*value)(LONGLONG)) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = frames;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = SI_RAM | (stereo ? SI_STEREO : SI_ONE_CHANNEL);
    std::strcpy(params.pp_Name, "noise");
    ProjektInfo* p = CreateProjekt(&params);
    if (!p) return nullptr;
    p->pi_Rate = 44100;
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; w && i < si->si_Length; ++i) WriteSample(w, value(i));
    if (w) FreeVPointer(w, __FILE__, __LINE__);
    return p;
  }

  static float Noise(LONGLONG) {
    static std::mt19937 gen(7);
    return std::uniform_real_distribution<float>(-3000.0f, 3000.0f)(gen);
  }
  static float Silence(LONGLONG) { return 0.0f; }

  // The frames of a stereo 16-bit WAV file as sox reads them.
  static LONG WavFrames(const std::string& path) {
    FILE* f = popen(("soxi -s '" + path + "' 2>/dev/null").c_str(), "r");
    if (!f) return -1;
    long frames = -1;
    if (std::fscanf(f, "%ld", &frames) != 1) frames = -1;
    pclose(f);
    return static_cast<LONG>(frames);
  }
};

TEST(NoisePrintLength, AutoOrLengthTimesFourPointFourOneWithinItsBounds) {
  struct Case {
    BOOL autoLength;
    float length;
    LONG samples;
  } cases[] = {{1, 500, 11025}, {0, 2500, 11025}, {0, 500, 4410}, {0, 1000, 4410}, {0, 2000, 8820},
               {0, 25000, 110250}, {0, 30000, 110250}, {0, NAN, 4410}};
  for (const Case& k : cases)
    EXPECT_EQ(NoisePrintSampleLength(k.autoLength, k.length), k.samples) << k.autoLength << " " << k.length;
}

// The denoiser's noise-print list is filled through the editor, whose
// switch activates the editor's project; afterwards the mixer's project is
// the current one again.
TEST_F(DspEditorsTest, TheNoisePrintListPutsTheMixersProjectBack) {
  ProjektInfo* mixer = Wave(100, true, Silence);
  ProjektInfo* edited = Wave(100, true, Silence);
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  auto* d = static_cast<CVirtualDenoiser*>(c->FindMember(200));
  d->FindNoiseEditor()->m_Project = edited;
  d->FindNoiseEditor()->m_SampleFolder = dir_;
  g_CurrentProject = mixer;
  // The built-in print is the stored entry.
  EXPECT_STREQ(d->GetFirstPreset(), "NoisePrint");
  EXPECT_EQ(g_CurrentProject, mixer);
  // The editor's own switch does activate its project.
  d->SetRemovedNoiseOnly(1);
  EXPECT_EQ(g_CurrentProject, edited);
  EXPECT_TRUE(d->GetRemovedNoiseOnly());
  c->CloseEffect();
}

// The graph of the default print (50 Hz buzz): the curve in its colour
// inside the rectangle only, with its mains peaks above the floor.
TEST_F(DspEditorsTest, DrawNoisePrintDrawsThePrintInItsArea) {
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  constexpr int W = 300, H = 120;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = W;
  info.bmiHeader.biHeight = -H;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::memset(bits, 0, 4u * W * H);
  // The FX rack module's area (too small for the labels) shows the curves alone.
  const RECT small{2, 10, 14, 110};
  c->GetEngine()->DrawNoisePrint(dc, &small);
  {
    const auto* p = static_cast<const uint32_t*>(bits);
    int redIn = 0, drawnOut = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t v = p[y * W + x] & 0xFFFFFF;
        const bool in = x >= small.left && x < small.right && y >= small.top && y < small.bottom;
        if (!in && v != 0) ++drawnOut;
        if (in && v == 0xFF0000) ++redIn;
      }
    EXPECT_GT(redIn, 5);
    EXPECT_EQ(drawnOut, 0);
  }
  std::memset(bits, 0, 4u * W * H);
  const RECT r{20, 10, 280, 110};
  c->GetEngine()->DrawNoisePrint(dc, &r);
  const auto* px = static_cast<const uint32_t*>(bits);
  // The print in red inside the area (its axes' margins around the curve
  // area), nothing drawn outside the area.
  auto red = [](uint32_t p) { return ((p >> 16) & 0xFF) == 255 && ((p >> 8) & 0xFF) == 0 && (p & 0xFF) == 0; };
  int inside = 0, outside = 0, drawnOutside = 0, top = H, bottom = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!in && (px[y * W + x] & 0xFFFFFF) != 0) ++drawnOutside;
      if (!red(px[y * W + x])) continue;
      (in ? inside : outside)++;
      if (in) top = std::min(top, y), bottom = std::max(bottom, y);
    }
  const int curveWidth = (r.right - r.left) - 37 - 32;
  // Most of the span (the highest harmonics run above the level axis).
  EXPECT_GT(inside, curveWidth / 2);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(drawnOutside, 0);
  // The buzz's harmonics stand well above its floor.
  EXPECT_GT(bottom - top, 10);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  c->CloseEffect();
}

}  // namespace
