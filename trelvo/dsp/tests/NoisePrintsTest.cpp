// The denoiser editor's noise prints: the list on its own, the built-in
// print, filling the list from the samples folder, capturing noise from a
// project, saving it as a sample file and choosing it again, and the
// stored print behind "NoisePrint".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

TEST(ComboBoxListOnItsOwn, AnswersAsTheControlWould) {
  CComboBoxList list;
  EXPECT_EQ(list.AddString(251, "Alpha"), 0);
  EXPECT_EQ(list.AddString(251, "beta"), 1);
  EXPECT_EQ(list.AddString(251, "Gamma"), 2);
  EXPECT_EQ(list.GetCurSel(251), -1);
  struct {
    LONG index, result;
  } sel[] = {{1, 1}, {3, -1}, {-1, -1}, {2, 2}};
  for (auto& k : sel) EXPECT_EQ(list.SetCurSel(251, k.index), k.result) << k.index;
  EXPECT_EQ(list.GetCurSel(251), 2);
  char text[16] = "junk";
  EXPECT_EQ(list.GetText(251, 3, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(list.GetText(251, 1, text, sizeof text), 4);
  EXPECT_STREQ(text, "beta");
  struct {
    LONG start;
    const char* text;
    LONG found;
  } finds[] = {{-1, "BETA", 1}, {2, "alpha", 0}, {1, "gamma", 2}, {-1, "Delta", -1}, {0, "Alph", -1}};
  for (auto& k : finds) EXPECT_EQ(list.FindExact(251, k.start, k.text), k.found) << k.text;
  EXPECT_EQ(list.DeleteString(251, "ALPHA"), 0);
  EXPECT_EQ(list.DeleteString(251, "ALPHA"), -1);
  EXPECT_EQ(list.GetAt(0), "beta");
  EXPECT_EQ(list.GetAt(5), "");
  CComboBoxList copy;
  copy.AddString(251, "old");
  copy.Assign(list);
  EXPECT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.GetAt(1), "Gamma");
  EXPECT_EQ(copy.GetCurSel(251), list.GetCurSel(251));
}

// The built-in buzz: the given first bins, its bounds and its shape.
TEST(BuiltInNoisePrint, IsAMainsBuzzOfTheDescribedShape) {
  std::vector<float> a(1024), b(1024);
  FillDefaultNoisePrint(a.data());
  FillDefaultNoiseAnalysis(b.data());
  const float firstA[8] = {4.61f, 65.90f, 243.36f, 187.59f, 23.75f, 2.57f, 33.37f, 67.46f};
  const float firstB[8] = {1767.92f, 2464.82f, 9739.06f, 4626.16f, 1895.59f, 1207.59f, 885.01f, 1650.36f};
  for (int k = 0; k < 8; ++k) {
    EXPECT_FLOAT_EQ(a[k], firstA[k]) << k;
    EXPECT_FLOAT_EQ(b[k], firstB[k]) << k;
  }
  EXPECT_NEAR(*std::min_element(a.begin(), a.end()), 0.49f, 1e-3f);
  EXPECT_NEAR(*std::max_element(a.begin(), a.end()), 243.36f, 0.1f);
  EXPECT_NEAR(*std::min_element(b.begin(), b.end()), 8.0f, 1e-3f);
  EXPECT_NEAR(*std::max_element(b.begin(), b.end()), 9739.06f, 0.1f);
  auto mean = [](const std::vector<float>& v, int from, int to) {
    return std::accumulate(v.begin() + from, v.begin() + to, 0.0) / (to - from);
  };
  EXPECT_NEAR(mean(a, 0, 10), 66.0, 1.0);
  EXPECT_GT(mean(a, 51, 1023), 3.0);
  EXPECT_LT(mean(a, 51, 1023), 4.0);
  for (int k : {245, 491, 737}) EXPECT_GT(a[k], 5.0f * a[k + 3]) << k;
  EXPECT_NEAR(mean(b, 0, 10), 2500.0, 700.0);
  EXPECT_NEAR(mean(b, 700, 1023), 38.0, 3.0);
}

class NoisePrintsTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    compound_ = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    ASSERT_NE(compound_, nullptr);
    ASSERT_EQ(compound_->EnsureEngine(), 1);
    d_ = static_cast<CVirtualDenoiser*>(compound_->FindMember(200));
    e_ = d_->FindNoiseEditor();
    ASSERT_NE(e_, nullptr);
    e_->m_SampleFolder = dir_;
    folder_ = dir_ + "/NoisePrintSamples";
  }
  void TearDown() override {
    if (compound_) compound_->CloseEffect();
    g_CurrentProject = nullptr;
    ProjectFixture::TearDown();
  }

  // A RAM wave project of 16-bit frames (stereo interleaved).
  static ProjektInfo* Wave(LONG frames, bool stereo, float (*value)(LONGLONG)) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = frames;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = SI_RAM | (stereo ? SI_STEREO : SI_ONE_CHANNEL);
    std::strcpy(params.pp_Name, "noisy");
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
    static std::mt19937 gen(11);
    return std::uniform_real_distribution<float>(-3000.0f, 3000.0f)(gen);
  }
  static float Ramp(LONGLONG i) { return static_cast<float>(i % 20000 - 10000); }
  static std::vector<float> Samples(ProjektInfo* p) {
    std::vector<float> out;
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* r = si ? CreatePointer(si, 0, 0, __FILE__, __LINE__, 0) : nullptr;
    for (LONGLONG i = 0; r && i < si->si_Length; ++i) out.push_back(static_cast<float>(ReadSample16(r)));
    if (r) FreeVPointer(r, __FILE__, __LINE__);
    return out;
  }
  void Touch(const std::string& name) {
    std::filesystem::create_directories(folder_);
    FILE* f = std::fopen((folder_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (LONG i = 0; i < e_->m_NoisePrints.GetCount(); ++i) out.push_back(e_->m_NoisePrints.GetAt(i));
    return out;
  }
  std::string Selected() { return e_->m_NoisePrints.GetAt(e_->m_NoisePrints.GetCurSel(IDC_NR_PRINTS)); }
  std::vector<float> Curve(int i) { return std::vector<float>(d_->GetCurve(i), d_->GetCurve(i) + 1024); }

  CCompoundDenoisDehiss* compound_ = nullptr;
  CVirtualDenoiser* d_ = nullptr;
  CDSP1* e_ = nullptr;
  std::string folder_;
};

// A new denoiser holds the built-in print under its name; the first
// listing shows the sample files (the folder made when missing, the
// temporary name left out only when spelled exactly) and "NoisePrint"
// for the built-in print.
TEST_F(NoisePrintsTest, TheFirstListingShowsTheSamplesAndTheBuiltInPrint) {
  EXPECT_STREQ(d_->GetNoisePrintName(), "Buzz_50Hz_Bright_1");
  std::vector<float> buzz(1024);
  FillDefaultNoisePrint(buzz.data());
  EXPECT_EQ(Curve(0), buzz);
  EXPECT_EQ(Curve(1), buzz);
  e_->InitNoisePrintList();
  EXPECT_TRUE(std::filesystem::is_directory(folder_));
  EXPECT_EQ(Entries(), std::vector<std::string>{"NoisePrint"});
  EXPECT_EQ(Selected(), "NoisePrint");
  EXPECT_STREQ(d_->GetNoisePrintName(), "NoisePrint");

  Touch("Hum.wav");
  Touch("NoisePrintSampleTemp.wav");
  Touch("noiseprintsampletemp.wav");
  Touch("notes.txt");
  e_->InitNoisePrintList();
  std::vector<std::string> entries = Entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Hum", "NoisePrint", "noiseprintsampletemp"}));
  EXPECT_EQ(e_->NoisePrintFileExists("Hum"), 1);
  EXPECT_EQ(e_->NoisePrintFileExists("hum"), 0);
}

TEST_F(NoisePrintsTest, BuffersOfZerosAreNoPrint) {
  std::fill(d_->GetCurve(0), d_->GetCurve(0) + 1024, 0.0f);
  std::fill(d_->GetCurve(1), d_->GetCurve(1) + 1024, 0.0f);
  e_->InitNoisePrintList();
  EXPECT_TRUE(Entries().empty());
}

// "NoisePrint" and "NoisePrint*" stand for one entry: adding one drops the
// other; removing the selected entry selects entry 0.
TEST_F(NoisePrintsTest, OneStoredEntryAtATime) {
  LONG sel = 0;
  e_->AddNoisePrintEntry("Hum", &sel);
  e_->AddNoisePrintEntry("NoisePrint", &sel);
  EXPECT_EQ(sel, 1);
  e_->AddNoisePrintEntry("NoisePrint*", &sel);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Hum", "NoisePrint*"}));
  EXPECT_EQ(sel, 1);
  e_->AddNoisePrintEntry("NoisePrintSampleTemp", &sel);
  EXPECT_EQ(Entries().size(), 2u);
  EXPECT_EQ(sel, 1);
  EXPECT_TRUE(e_->RemoveNoisePrintEntry("noiseprint*", &sel));
  EXPECT_EQ(sel, 0);
  EXPECT_FALSE(e_->RemoveNoisePrintEntry("NoisePrint*", &sel));
}

// Capture: the stretch from the range start goes into "NoiseSample" titled
// "NoisePrint", the print is analysed from it and stored; "NoisePrint" is
// selected.
TEST_F(NoisePrintsTest, CaptureTakesTheStretchAtThePositionLine) {
  ProjektInfo* p = Wave(60000, true, Ramp);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 20000;
  e_->m_Project = p;
  const std::vector<float> before = Curve(0);
  ASSERT_EQ(e_->CaptureNoisePrint(), 1);
  ProjektInfo* captured = e_->m_CapturedNoise;
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(captured, e_->FindNoiseSample());
  EXPECT_STREQ(captured->pi_Text1, "NoisePrint");
  const std::vector<float> got = Samples(captured);
  ASSERT_EQ(got.size(), 2u * kNoisePrintAutoLength);
  for (size_t i = 0; i < got.size(); i += 499) EXPECT_EQ(got[i], Ramp(static_cast<LONGLONG>(i) + 40000)) << i;
  EXPECT_NE(Curve(0), before);
  EXPECT_EQ(Selected(), "NoisePrint");
  EXPECT_STREQ(d_->GetNoisePrintName(), "NoisePrint");
  const auto& s = e_->m_Context->storedNoisePrint;
  EXPECT_EQ(std::vector<float>(s.Channel1, s.Channel1 + 1024), Curve(0));
  EXPECT_EQ(std::vector<float>(s.Display, s.Display + 1024), Curve(2));

  // A set length: 500 is raised to 4410 samples; the old capture is replaced.
  e_->m_Context->Params->DspSetDenoiserParam("AutoLengthFlag", 0.0f);
  e_->m_Context->Params->DspSetDenoiserParam("Length", 500.0f);
  ASSERT_EQ(e_->CaptureNoisePrint(), 1);
  int samples = 0;
  for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
    samples += std::strcmp(w->pi_Name, "NoiseSample") == 0;
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(Samples(e_->m_CapturedNoise).size(), 2u * kNoisePrintMinLength);
  EXPECT_EQ(Entries(), std::vector<std::string>{"NoisePrint"});
  EXPECT_EQ(e_->CloseCapturedNoise(), 1);
  EXPECT_EQ(e_->m_CapturedNoise, nullptr);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(e_->CloseCapturedNoise(), 0);
}

// In a virtual project the stretch comes from the object of the current
// track at the position line, read at the matching source position; with
// no object there message 15 is shown, and an object that ends inside the
// stretch gives nothing. "NoisePrint" is selected in every case.
TEST_F(NoisePrintsTest, ACaptureInAVirtualProjectTakesTheCurrentTracksObject) {
  ProjektInfo* wave = Wave(60000, true, Ramp);
  ASSERT_NE(wave, nullptr);
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 100000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 6;
  std::strcpy(params.pp_Name, "arrangement");
  ProjektInfo* vip = CreateProjekt(&params);
  ASSERT_NE(vip, nullptr);
  ASSERT_GE(vip->pi_Mode, 2);
  SampleInfo* channel = FirstEntry<SampleInfo>(&wave->pi_Channels);
  // Track 0 has an object over the early positions only; track 1's object
  // starts at 10000 and plays the source from 5000.
  ASSERT_NE(PlaceObject(GetVipTrack(vip, 0), wave, channel, 0, 15000, 0), nullptr);
  ASSERT_NE(PlaceObject(GetVipTrack(vip, 1), wave, channel, 10000, 60000, 5000), nullptr);
  e_->m_Project = vip;
  struct Case {
    LONG track, position;
    bool captured, message;
    LONG sourceFrame;
  };
  const Case cases[] = {
      {1, 20000, true, false, 15000},  // inside track 1's object
      {0, 20000, false, true, 0},      // track 0 has no object there
      {1, 55000, false, false, 0},     // track 1's object ends inside the stretch
      {1, 48975, true, false, 43975},  // the stretch ends with the object
      {0, 1000, true, false, 1000},    // track 0's object covers the stretch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "track " << c.track << " at " << c.position);
    vip->pi_CurrentTrack = c.track;
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = c.position;
    host::test::TakeMessageBoxRecords();
    EXPECT_EQ(e_->CaptureNoisePrint(), c.captured ? 1 : 0);
    bool shown = false;
    for (const auto& b : host::test::TakeMessageBoxRecords())
      shown = shown || b.text == "The Start position of the Position line can not be placed between objects!";
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(Selected(), "NoisePrint");
    if (!c.captured) {
      EXPECT_EQ(e_->m_CapturedNoise, nullptr);
      continue;
    }
    ASSERT_NE(e_->m_CapturedNoise, nullptr);
    const std::vector<float> got = Samples(e_->m_CapturedNoise);
    ASSERT_EQ(got.size(), 2u * kNoisePrintAutoLength);
    for (size_t i = 0; i < got.size(); i += 499)
      ASSERT_EQ(got[i], Ramp(static_cast<LONGLONG>(i) + 2 * c.sourceFrame)) << i;
  }
}

// "NoisePrint" chosen while no noise sample is open gives back the stored
// print as it was, whatever the buffers held since.
TEST_F(NoisePrintsTest, SelectingTheStoredPrintRestoresItWithoutASample) {
  e_->InitNoisePrintList();
  const std::vector<float> stored = Curve(0);
  std::fill(d_->GetCurve(0), d_->GetCurve(0) + 1024, 1.0f);
  std::fill(d_->GetCurve(2), d_->GetCurve(2) + 1024, 1.0f);
  d_->SetTextProperty(1, "Other");
  ASSERT_EQ(e_->FindNoiseSample(), nullptr);
  e_->m_NoisePrints.SetCurSel(IDC_NR_PRINTS, 0);
  e_->SelectNoisePrint();
  EXPECT_EQ(Curve(0), stored);
  std::vector<float> display(1024);
  FillDefaultNoiseAnalysis(display.data());
  EXPECT_EQ(Curve(2), display);
  EXPECT_STREQ(d_->GetNoisePrintName(), "NoisePrint");
}

// Save: the captured noise goes through the save dialog into the samples
// folder; the list then holds the file, and choosing it analyses the same
// audio into the same print.
TEST_F(NoisePrintsTest, ASavedSampleIsListedAndChosenAgain) {
  ProjektInfo* p = Wave(40000, true, Noise);
  ASSERT_NE(p, nullptr);
  e_->m_Project = p;
  ASSERT_EQ(e_->CaptureNoisePrint(), 1);
  const std::vector<float> captured = Samples(e_->m_CapturedNoise);
  const std::vector<float> print = Curve(0);
  const std::string file = folder_ + "/Mine.wav";
  host::test::FileDialogAnswer answer;
  answer.files = {file};
  host::test::PushFileDialogAnswer(answer);
  ASSERT_EQ(e_->SaveNoisePrintSample(), 1);
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::vector<std::string> entries = Entries();
  ASSERT_NE(std::find(entries.begin(), entries.end(), "Mine"), entries.end());
  // Another print in between.
  std::fill(d_->GetCurve(0), d_->GetCurve(0) + 1024, 1.0f);
  ASSERT_EQ(e_->CloseCapturedNoise(), 1);
  e_->m_NoisePrints.SetCurSel(IDC_NR_PRINTS, e_->m_NoisePrints.FindExact(IDC_NR_PRINTS, -1, "Mine"));
  e_->SelectNoisePrint();
  EXPECT_STREQ(d_->GetNoisePrintName(), "Mine");
  ASSERT_NE(currentNoiseSample.project, nullptr);
  EXPECT_EQ(Samples(currentNoiseSample.project), captured);
  EXPECT_EQ(Curve(0), print);
  // Played from its file.
  EXPECT_EQ(e_->PlayNoisePrintSample(), 1);
}

// The reduction uses the chosen print: noise like the captured stretch
// falls by several dB with it, and hardly at all with the built-in buzz.
TEST_F(NoisePrintsTest, TheReductionUsesTheCapturedPrint) {
  auto reduction = [&](bool capture) {
    CCompoundDenoisDehiss* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    EXPECT_EQ(c->EnsureEngine(), 1);
    auto* d = static_cast<CVirtualDenoiser*>(c->FindMember(200));
    CDSP1* e = d->FindNoiseEditor();
    e->m_SampleFolder = dir_;
    e->InitNoisePrintList();
    if (capture) {
      ProjektInfo* p = Wave(30000, true, Noise);
      e->m_Project = p;
      EXPECT_EQ(e->CaptureNoisePrint(), 1);
    }
    d->SwitchOn(1, 0, 0);
    c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-3000.0f / 32768.0f, 3000.0f / 32768.0f);
    std::vector<float> in(2 * 1024 * 64);
    for (float& v : in) v = u(gen);
    std::vector<float> out = in;
    for (size_t at = 0; at + 2048 <= out.size(); at += 2048)
      EXPECT_EQ(c->FillAudioBuffer(out.data() + at, 2048 * 4), EFFECT_OK);
    c->CloseEffect();
    double ein = 0, eout = 0;
    for (size_t i = out.size() / 2; i < out.size(); ++i) {  // past the start-up
      ein += static_cast<double>(in[i]) * in[i];
      eout += static_cast<double>(out[i]) * out[i];
    }
    return 10.0 * std::log10(ein / std::max(eout, 1e-30));
  };
  const double withCapture = reduction(true);
  const double withBuzz = reduction(false);
  std::printf("noise fell %.1f dB with the captured print, %.1f dB with the built-in one\n", withCapture, withBuzz);
  EXPECT_GT(withCapture, 6.0);
  EXPECT_LT(withBuzz, 3.0);
}

}  // namespace
