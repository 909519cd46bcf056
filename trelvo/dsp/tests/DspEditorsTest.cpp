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

// Learning from the project's audio: the denoiser's curves follow the
// noise (its level, not the built-in buzz), it is named "NoisePrint" and
// the list selects that entry; the editor keeps the audio as a sample
// project, which it stores as a WAV of that length and closes on release.
TEST_F(DspEditorsTest, NoisePrintFromTheProjectsAudio) {
  ProjektInfo* wave = Wave(50000, true, Noise);
  ASSERT_NE(wave, nullptr);
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  auto* d = static_cast<CVirtualDenoiser*>(c->FindMember(200));
  CDSP1* e = d->FindNoiseEditor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(d->LearnNoisePrint(), 0);  // no project yet
  EXPECT_EQ(e->m_NoisePrintProject, nullptr);
  e->m_Project = wave;
  e->m_SampleFolder = dir_;
  e->InitNoiseEditorState();
  const float before = d->GetCurve(0)[50];
  ASSERT_EQ(d->LearnNoisePrint(), 1);
  EXPECT_STREQ(d->GetNoisePrintName(), "NoisePrint");
  EXPECT_STREQ(e->m_NoisePrints.GetNameAt(e->m_NoisePrints.GetSelection()), "NoisePrint");
  EXPECT_NE(d->GetCurve(0)[50], before);
  // Flat noise: the learned spectrum has no mains peak, bins agree within a
  // factor of a few.
  EXPECT_LT(d->GetCurve(0)[100] / d->GetCurve(0)[400], 4.0f);
  EXPECT_GT(d->GetCurve(0)[100] / d->GetCurve(0)[400], 0.25f);
  ProjektInfo* sample = e->m_NoisePrintProject;
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(FirstEntry<SampleInfo>(&sample->pi_Channels)->si_Length, 2 * kNoisePrintAutoLength);
  const std::string path = e->StoreNoisePrintSample();
  ASSERT_EQ(path, dir_ + "/NoisePrintSamples/NoisePrint1.wav");
  EXPECT_EQ(WavFrames(path), kNoisePrintAutoLength);
  // A second store does not overwrite the first.
  EXPECT_EQ(e->StoreNoisePrintSample(), dir_ + "/NoisePrintSamples/NoisePrint2.wav");
  EXPECT_EQ(d->ClearNoisePrintSample(), 1);
  EXPECT_EQ(e->m_NoisePrintProject, nullptr);
  EXPECT_EQ(d->ClearNoisePrintSample(), 0);
  EXPECT_EQ(e->StoreNoisePrintSample(), "");
  // Without a sample the preview goes to the rack, which is not open.
  EXPECT_EQ(d->TogglePreview(), 0);
  // A project shorter than the sample gives what it has.
  ProjektInfo* shortWave = Wave(5000, false, Noise);
  e->m_Project = shortWave;
  ASSERT_EQ(d->LearnNoisePrint(), 1);
  EXPECT_EQ(FirstEntry<SampleInfo>(&e->m_NoisePrintProject->pi_Channels)->si_Length, 5000);
  // Closed from outside (as closing all projects does): the editor lets go.
  EXPECT_EQ(CloseProject(e->m_NoisePrintProject), 1);
  EXPECT_FALSE(e->PlayNoisePrintSample());
  EXPECT_EQ(e->m_NoisePrintProject, nullptr);
  EXPECT_EQ(d->ClearNoisePrintSample(), 0);
  c->CloseEffect();
}

// A stored sample is listed by its name between the built-in prints and
// "NoisePrint", and choosing it gives the curves it was learned with; a
// damaged file is listed but changes nothing.
TEST_F(DspEditorsTest, StoredNoisePrintsAreChosenFromTheList) {
  ProjektInfo* wave = Wave(30000, true, Noise);
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  auto* d = static_cast<CVirtualDenoiser*>(c->FindMember(200));
  CDSP1* e = d->FindNoiseEditor();
  e->m_Project = wave;
  e->m_SampleFolder = dir_;
  ASSERT_EQ(d->LearnNoisePrint(), 1);
  std::vector<float> learned(d->GetCurve(0), d->GetCurve(0) + 1024);
  ASSERT_EQ(e->StoreNoisePrintSample(), dir_ + "/NoisePrintSamples/NoisePrint1.wav");
  // A stereo 16-bit file whose data chunk claims more than the file holds.
  const unsigned char broken[] = {'R', 'I', 'F', 'F', 52, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                  1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a',
                                  0xFF, 0xFF, 0xFF, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  FILE* bad = std::fopen((dir_ + "/NoisePrintSamples/Broken.wav").c_str(), "wb");
  ASSERT_NE(bad, nullptr);
  std::fwrite(broken, 1, sizeof broken, bad);
  std::fclose(bad);
  e->InitNoiseEditorState();
  const LONG builtIn = BuiltInNoisePrintCount();
  ASSERT_EQ(e->m_NoisePrints.GetCount(), builtIn + 3);
  EXPECT_STREQ(e->m_NoisePrints.GetNameAt(builtIn), "Broken");
  EXPECT_STREQ(e->m_NoisePrints.GetNameAt(builtIn + 1), "NoisePrint1");
  EXPECT_STREQ(e->m_NoisePrints.GetNameAt(builtIn + 2), "NoisePrint");
  d->ApplyPreset(0, 0);  // the default print again
  EXPECT_STREQ(d->GetNoisePrintName(), "Buzz_50Hz_Bright_1");
  d->ApplyPreset(builtIn + 1, 0);
  EXPECT_STREQ(d->GetNoisePrintName(), "NoisePrint1");
  for (int k = 0; k < 1024; k += 51) EXPECT_FLOAT_EQ(d->GetCurve(0)[k], learned[static_cast<size_t>(k)]) << k;
  d->ApplyPreset(builtIn, 0);
  EXPECT_STREQ(d->GetNoisePrintName(), "NoisePrint1");
  EXPECT_FLOAT_EQ(d->GetCurve(0)[51], learned[51]);
  c->CloseEffect();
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
  g_CurrentProject = mixer;
  EXPECT_STREQ(d->GetFirstPreset(), "Buzz_50Hz_Bright_1");
  EXPECT_EQ(g_CurrentProject, mixer);
  // The editor's own switch does activate its project.
  d->SetRemovedNoiseOnly(1);
  EXPECT_EQ(g_CurrentProject, edited);
  EXPECT_TRUE(d->GetRemovedNoiseOnly());
  c->CloseEffect();
}

// The graph of the default print (50 Hz buzz): the curve in its colour
// inside the rectangle only, with its mains peaks above the floor.
TEST_F(DspEditorsTest, DrawNoisePrintDrawsTheCurveInItsRectangle) {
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
  const RECT r{20, 10, 280, 110};
  c->GetEngine()->DrawNoisePrint(dc, &r);
  const auto* px = static_cast<const uint32_t*>(bits);
  auto green = [](uint32_t p) { return ((p >> 8) & 0xFF) == 230 && (p & 0xFF) == 90 && ((p >> 16) & 0xFF) == 60; };
  int inside = 0, outside = 0, top = H;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!green(px[y * W + x])) continue;
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      (in ? inside : outside)++;
      if (in) top = std::min(top, y);
    }
  EXPECT_GT(inside, r.right - r.left - 1);  // at least one point per column
  EXPECT_EQ(outside, 0);
  // The peaks (3000 on a floor near 300) reach 20 dB above the floor's line.
  int floorY = 0;
  for (int y = r.bottom - 1; y >= r.top; --y)
    if (green(px[y * W + (r.right - 2)])) floorY = y;
  EXPECT_LT(top, floorY - 10);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  c->CloseEffect();
}

}  // namespace
