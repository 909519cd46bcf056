// The real-time FFT filter editor's rules on a live compound effect: the
// level folded into the curve, the level edit, the preset list, ".frf"
// presets with their ".frfx" curves and ".dhf" filter files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <strings.h>
#include <unistd.h>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Files.h"
#include "host/user/Dialog.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/EffectStorage.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/dehiss/FftFilterEditor.h"
#include "trelvo/dsp/dehiss/FilterMeterFeed.h"
#include "trelvo/store/RiffChunks.h"

namespace {

class FftFilterEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    compound_ = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    ASSERT_TRUE(compound_);
    ASSERT_EQ(compound_->EnsureEngine(), 1);
    ctx_ = compound_->GetEngine()->Context;
    p_ = ctx_->Params;
    filter_ = compound_->FindMember(202);
    ASSERT_TRUE(filter_);
    filter_->SwitchOn(1, 0, 0);
    ctx_->Controls->FftEditorActive = 1;
    const char* t = std::getenv("TMPDIR");
    folder_ = std::string(t && *t ? t : "/tmp") + "/h85d-frf-" + std::to_string(::getpid());
    CreateDirectory(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    ctx_->Controls->FftEditorActive = 0;
    compound_->CloseEffect();
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  float* Curve() {
    LONG n = 0;
    float* c = p_->DspGetParamBuffer(10, 0, &n);
    EXPECT_GE(n, 1024);
    return c;
  }
  void Write(const std::string& name, const std::string& body) {
    std::ofstream f(folder_ + "/" + name, std::ios::trunc);
    f << body;
  }
  void WriteCurve(const std::string& name, float value) {
    std::vector<float> v(1024, value);
    FILE* f = std::fopen((folder_ + "/" + name).c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(v.data(), 4, v.size(), f);
    std::fclose(f);
  }

  CCompoundDenoisDehiss* compound_ = nullptr;
  TDspEngineContext* ctx_ = nullptr;
  TDspParamAccessor* p_ = nullptr;
  CAudioEffect* filter_ = nullptr;
  FftEditorState st_;
  std::string folder_;
};

TEST_F(FftFilterEditor, LevelFoldsIntoTheCurve) {
  struct Row {
    float level, factor, stored;
  };
  const Row rows[] = {
      {0, 1.0f, 0},
      {-6, std::pow(10.0f, -0.35f), -6},  // one dB more than the value
      {6, std::pow(10.0f, 0.3f), 6},
      {20, 10.0f, 20},
      {-40, std::pow(10.0f, -2.05f), -40},
  };
  for (const Row& r : rows) {
    for (int i = 0; i < 1024; ++i) Curve()[i] = 1.0f;
    p_->DspSetFftFilterParamById(9, 1.0f, 0);
    p_->DspSetFftFilterParamById(7, r.level, 0);
    DspApplyLevelFigure(p_, &st_);
    EXPECT_NEAR(Curve()[0], r.factor, 1e-5f * r.factor) << r.level;
    EXPECT_NEAR(Curve()[1023], r.factor, 1e-5f * r.factor) << r.level;
    EXPECT_NEAR(p_->DspGetFftFilterParamById(9), r.factor, 1e-5f) << r.level;
    EXPECT_EQ(p_->DspGetFftFilterParamById(7), r.stored) << r.level;
  }
}

TEST_F(FftFilterEditor, LevelBackToZeroReturnsOnes) {
  for (int i = 0; i < 1024; ++i) Curve()[i] = 1.0f;
  p_->DspSetFftFilterParamById(9, 1.0f, 0);
  p_->DspSetFftFilterParamById(7, 6.0f, 0);
  DspApplyLevelFigure(p_, &st_);
  ASSERT_NEAR(Curve()[100], 1.99526f, 1e-4f);
  p_->DspSetFftFilterParamById(7, 0.0f, 0);
  DspApplyLevelFigure(p_, &st_);
  for (int i = 0; i < 1024; ++i) ASSERT_NEAR(Curve()[i], 1.0f, 1e-6f) << i;
}

TEST_F(FftFilterEditor, LevelEditTakesTheWholeNumberWithinItsRange) {
  struct Row {
    const char* text;
    float level;
  };
  const Row rows[] = {{"3.7", 3}, {"-3.7", -3}, {"30", 20}, {"-50", -40}, {"abc", 0}, {"", 0}, {"12345678901", 20}};
  for (const Row& r : rows) {
    EXPECT_EQ(FftEditorLevelFromText(p_, r.text), r.level) << r.text;
    EXPECT_EQ(p_->DspGetFftFilterParamById(7), r.level) << r.text;
  }
}

TEST_F(FftFilterEditor, PresetListEntries) {
  Write("Bright.frf", "[FFT-Filter-Parameter]\n");
  Write("bright.FRF", "[FFT-Filter-Parameter]\n");
  Write("Tape.dhf", "[Dehisser]\n");
  Write("Other.txt", "");
  const std::vector<std::string> e = FftEditorPresetEntries(folder_);
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[0], "Parameters from Mixer");
  int bright = 0, tape = 0;
  for (const std::string& s : e) {
    bright += strcasecmp(s.c_str(), "Bright") == 0;
    tape += s == "Tape.dhf";
    EXPECT_EQ(s.find("Other"), std::string::npos);
  }
  EXPECT_EQ(bright, 1);
  EXPECT_EQ(tape, 1);
}

TEST_F(FftFilterEditor, SavedPresetComesBackWithItsCurve) {
  for (int i = 0; i < 1024; ++i) Curve()[i] = 0.001f * static_cast<float>(i) + 0.5f;
  p_->DspSetFftFilterParamById(7, -3.0f, 0);
  p_->DspSetFftFilterParamById(9, 0.5f, 0);
  p_->DspSetFftFilterParamById(14, 1.0f, 0);
  p_->DspSetFftFilterParamById(20, 2.0f, 0);
  p_->DspSetFftFilterParamById(22, 1.0f, 0);
  p_->DspSetFftFilterParamById(23, 1.0f, 0);
  p_->DspSetFftFilterParamById(17, 300.0f, 0);
  const std::vector<float> saved(Curve(), Curve() + 1024);
  ASSERT_TRUE(SaveFftEditorPreset(p_, folder_ + "/Mine"));
  FILE* f = std::fopen((folder_ + "/Mine.frfx").c_str(), "rb");
  ASSERT_TRUE(f);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(std::ftell(f), 4096);
  std::fclose(f);
  // Everything changed, then the list entry loads it back.
  for (int i = 0; i < 1024; ++i) Curve()[i] = 1.0f;
  for (LONG id : {7, 14, 20, 22, 23, 17}) p_->DspSetFftFilterParamById(id, id == 14 ? 0.0f : 1.0f, 0);
  ASSERT_TRUE(LoadFftEditorPresetEntry(p_, &st_, folder_, 1, "Mine"));
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(Curve()[i], saved[i]) << i;
  EXPECT_EQ(p_->DspGetFftFilterParamById(7), -3.0f);
  EXPECT_NEAR(p_->DspGetFftFilterParamById(9), 0.5f, 1e-6f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(14), 1.0f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(20), 2.0f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(22), 1.0f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(23), 1.0f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(17), 300.0f);
  EXPECT_EQ(st_.Drawmode, 2);
  // Saving twice gives the same bytes.
  ASSERT_TRUE(SaveFftEditorPreset(p_, folder_ + "/Again.frf"));
  ASSERT_TRUE(SaveFftEditorPreset(p_, folder_ + "/Again2.frf"));
  std::ifstream a(folder_ + "/Again.frf"), b(folder_ + "/Again2.frf");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(a)), {}), std::string((std::istreambuf_iterator<char>(b)), {}));
}

TEST_F(FftFilterEditor, EntriesThatLoadNothing) {
  Write("NoCurve.frf", "[FFT-Filter-Parameter]\nLevelFigure=5.0\n");
  for (int i = 0; i < 1024; ++i) Curve()[i] = 1.0f;
  p_->DspSetFftFilterParamById(7, 2.0f, 0);
  struct Row {
    LONG index;
    const char* text;
  };
  const Row rows[] = {{0, "NoCurve"}, {1, " "}, {1, "parameters from mixer"}, {1, "NoCurve"}, {1, "Gone"}};
  for (const Row& r : rows) EXPECT_FALSE(LoadFftEditorPresetEntry(p_, &st_, folder_, r.index, r.text)) << r.text;
  EXPECT_EQ(p_->DspGetFftFilterParamById(7), 2.0f);
  // Chosen in the file dialog, the same file without its curve: keys applied, curve kept.
  LoadFftEditorPresetFile(p_, &st_, folder_ + "/NoCurve.frf");
  EXPECT_EQ(p_->DspGetFftFilterParamById(7), 5.0f);
  EXPECT_EQ(Curve()[10], 1.0f);
}

TEST_F(FftFilterEditor, DehisserFilterFilesReadTheirOwnSection) {
  Write("Tape.dhf",
        "[Dehisser]\nLevelFigure=-4.0\nVol2old=0.25\nBypFilter=1\nRange=2\n"
        "[FFT-Filter-Parameter]\nDrawmode=2\n");
  p_->DspSetFftFilterParamById(20, 2.0f, 0);
  p_->DspSetFftFilterParamById(22, 1.0f, 0);
  for (int i = 0; i < 1024; ++i) Curve()[i] = 0.7f;
  // The curve file is optional for a ".dhf".
  ASSERT_TRUE(LoadFftEditorPresetEntry(p_, &st_, folder_, 2, "Tape.dhf"));
  EXPECT_EQ(p_->DspGetFftFilterParamById(7), -4.0f);
  EXPECT_NEAR(p_->DspGetFftFilterParamById(9), 0.25f, 1e-6f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(14), 1.0f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(19), 69.0f);  // range 2
  EXPECT_EQ(p_->DspGetFftFilterParamById(16), 1.0f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(20), 1.0f);  // display settings: defaults
  EXPECT_EQ(p_->DspGetFftFilterParamById(22), 2.0f);
  EXPECT_EQ(Curve()[5], 0.7f);
  WriteCurve("Tape.dhfx", 0.125f);
  ASSERT_TRUE(LoadFftEditorPresetEntry(p_, &st_, folder_, 2, "Tape.dhf"));
  EXPECT_EQ(Curve()[5], 0.125f);
  // Deleting the entry's ".frf" pair leaves the ".dhf" file.
  DeleteFftEditorPresetFiles(folder_, "Tape.dhf");
  EXPECT_NE(GetFileAttributes((folder_ + "/Tape.dhf").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FftFilterEditor, ResetFilterFlattensOnlyWithAGraph) {
  for (int i = 0; i < 1024; ++i) Curve()[i] = 0.3f;
  p_->DspSetFftFilterParamById(7, 5.0f, 0);
  p_->DspSetFftFilterParamById(9, 1.0f, 0);
  st_.graphReady = 0;
  ResetFftEditorFilter(p_, &st_);
  EXPECT_EQ(p_->DspGetFftFilterParamById(7), 0.0f);
  EXPECT_EQ(Curve()[3], 0.3f);
  st_.graphReady = 1;
  ResetFftEditorFilter(p_, &st_);
  EXPECT_EQ(Curve()[3], 1.0f);
}

}  // namespace

namespace {

TEST_F(FftFilterEditor, DisplayOfTheAnalysisThroughTheCurve) {
  float* analysis = p_->DspGetFloatBuffer("Analysebuffer");
  ASSERT_TRUE(analysis) << "the denoiser has no analysis curve";
  for (int i = 0; i < 1024; ++i) analysis[i] = i % 2 ? 50.0f : -1.0f;
  p_->DspSetSpectrumRange("SpektrMin", 10.0f);
  st_.fftSize = 2048;
  EXPECT_EQ(DspPrepareHissDisplay(p_, &st_), 1024);
  for (int i : {0, 1, 1022, 1023}) {
    EXPECT_EQ(st_.displaySpectrum[i], i % 2 ? 50.0f : 0.0001f) << i;  // t = 0 in this editor
    EXPECT_EQ(st_.thresholdLine[i], 10.0f) << i;
  }
  for (int i = 0; i < 1024; ++i) Curve()[i] = 1.0f;
  p_->DspSetFftFilterParamById(9, 1.0f, 0);
  p_->DspSetFftFilterParamById(7, 6.0f, 0);
  DspApplyLevelFigure(p_, &st_);
  const float g = std::pow(10.0f, 0.3f);
  for (int i : {0, 1, 1022, 1023}) EXPECT_NEAR(st_.displaySpectrum[i], g * analysis[i], 1e-4f) << i;
}

}  // namespace

namespace {

// The columns a drag's move repaints (graph 35 ... 400, so the knee of the
// logarithmic axis lies at 250): few bins repaint the whole graph; on the
// logarithmic axis the left part is repainted whole and around the segment
// to the right of the knee, a segment across the knee once more; on the
// linear axis 10 columns around a rightward segment, 30 around a leftward
// one; another axis repaints nothing while moving.
TEST(FftFilterEditorSpans, AMoveRepaintsTheColumnsAroundItsSegment) {
  struct Row {
    LONG prev, last, bins, axis;
    std::vector<std::pair<LONG, LONG>> spans;
  } rows[] = {
      {300, 310, 299, 2, {{35, 400}}},
      {300, 310, 300, 2, {{280, 330}}},
      {310, 300, 1024, 2, {{280, 330}}},
      {100, 120, 1024, 2, {{35, 280}}},
      {240, 260, 1024, 2, {{35, 280}, {220, 280}}},
      {260, 240, 1024, 2, {{220, 280}, {220, 280}}},
      {250, 260, 1024, 2, {{230, 280}}},  // from the knee itself: no crossing
      {260, 250, 1024, 2, {{230, 280}}},
      {300, 310, 199, 1, {{35, 400}}},
      {300, 310, 200, 1, {{290, 320}}},
      {310, 300, 200, 1, {{270, 340}}},
      {300, 300, 200, 1, {{270, 330}}},  // no rightward move: the wider span
      {300, 310, 1024, 0, {}},
  };
  for (const Row& r : rows) {
    LONG spans[3][2] = {};
    const int n = FftEditorMoveSpans(35, 400, r.prev, r.last, r.bins, r.axis, spans);
    std::vector<std::pair<LONG, LONG>> got;
    for (int i = 0; i < n; ++i) got.emplace_back(spans[i][0], spans[i][1]);
    EXPECT_EQ(got, r.spans) << r.prev << " -> " << r.last << ", " << r.bins << " bins, axis " << r.axis;
  }
}

// The open editor's In and Out meters: beside the place 835 (In right of
// its left - 1, Out of its left + 35, 200 high on its bottom), empty when
// opened, drawn from what the effect handed over on the window thread's
// tick, emptied by Reset; the feed ends with the dialog.
TEST_F(FftFilterEditor, TheMetersShowWhatTheEffectHandedOverUntilReset) {
  const COLORREF kGreen = RGB(0, 255, 0), kYellow = RGB(255, 255, 0), kGrey = RGB(160, 160, 160);
  struct Seen {
    bool feeding = false;
    COLORREF opened[2]{}, fed[2][3]{}, over{}, reset[2]{};
  } seen;
  host::test::PushDialogScript(2157, [&](HWND d) {
    seen.feeding = FilterMeterFeedOpen(ctx_);
    RECT place{};
    GetWindowRect(GetDlgItem(d, 835), &place);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&place), 2);
    const LONG columns[2] = {place.left - 1 - 5, place.left + 35 - 5};
    // The pixel of a meter's bar column at a percentage of its height.
    auto at = [&](int meter, int percent) {
      HDC dc = GetDC(d);
      const COLORREF c = GetPixel(dc, columns[meter], place.bottom - 2 * percent) & 0xFFFFFF;
      ReleaseDC(d, dc);
      return c;
    };
    SendMessage(d, WM_PAINT, 0, 0);
    for (int m = 0; m < 2; ++m) seen.opened[m] = at(m, 10);
    // In at -6 dB (69 % of the height), Out at -26 dB (42 %).
    ReportEffectPeaks(&g_FilterLevels, 0.5f, 0.05f);
    SendMessage(d, WM_TIMER, 1, 0);
    for (int m = 0; m < 2; ++m) {
      seen.fed[m][0] = at(m, 10);
      seen.fed[m][1] = at(m, 50);
      seen.fed[m][2] = at(m, 64);
    }
    // Above full scale In shows +2 dB (96 %) in yellow, with no clip block.
    ReportEffectPeaks(&g_FilterLevels, 2.0f, 0.05f);
    SendMessage(d, WM_TIMER, 1, 0);
    seen.over = at(0, 93);
    host::test::ClickButton(d, 236);
    for (int m = 0; m < 2; ++m) seen.reset[m] = at(m, 10);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunFftFilterEditor(ctx_), 1);
  EXPECT_TRUE(seen.feeding) << "the editor's context feeds the meters while it is open";
  EXPECT_FALSE(FilterMeterFeedOpen(ctx_)) << "and no longer once it closed";
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(seen.opened[m], kGrey) << m;
    EXPECT_EQ(seen.fed[m][0], kGreen) << m;
    EXPECT_EQ(seen.reset[m], kGrey) << m;
  }
  EXPECT_EQ(seen.fed[0][1], kGreen) << "In reaches past the middle";
  EXPECT_EQ(seen.fed[0][2], kYellow) << "and into the yellow above -10 dB";
  EXPECT_EQ(seen.fed[1][1], kGrey) << "Out stays below the middle";
  EXPECT_EQ(seen.over, kYellow) << "a level over full scale is held at +2 dB without the clip block";
}

// The volume fader is the program's skinned fader on 0 ... 40 with 0 dB at
// 20: a click above its thumb raises the level a page of 10 dB; a level
// typed below its range leaves the fader at its lowest place (-20 dB), from
// where the next click gives -10 dB. The curve follows each level.
TEST_F(FftFilterEditor, TheVolumeFaderAndTheLevelEditMoveTogether) {
  struct Step {
    float level = 0.0f, curve = 0.0f;
    char text[16] = "";
  } seen[3];
  host::test::PushDialogScript(2157, [&](HWND d) {
    HWND fader = GetDlgItem(d, 767);
    RECT c{};
    GetClientRect(fader, &c);
    auto clickTop = [&] {
      SendMessage(fader, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.right / 2, 1));
      SendMessage(fader, WM_LBUTTONUP, 0, MAKELPARAM(c.right / 2, 1));
    };
    auto note = [&](Step& s) {
      s.level = p_->DspGetFftFilterParamById(7);
      s.curve = Curve()[100];
      GetDlgItemText(d, 468, s.text, sizeof s.text);
    };
    clickTop();
    note(seen[0]);
    SetDlgItemText(d, 468, "-50");
    note(seen[1]);
    clickTop();
    note(seen[2]);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunFftFilterEditor(ctx_), 1);
  EXPECT_FLOAT_EQ(seen[0].level, 10.0f);
  EXPECT_STREQ(seen[0].text, "10");
  EXPECT_NEAR(seen[0].curve, std::pow(10.0f, 0.5f), 1e-4f);
  EXPECT_FLOAT_EQ(seen[1].level, -40.0f);
  EXPECT_NEAR(seen[1].curve, std::pow(10.0f, -41.0f * 0.05f), 1e-5f);
  EXPECT_FLOAT_EQ(seen[2].level, -10.0f) << "the fader stopped at -20 dB";
  EXPECT_STREQ(seen[2].text, "-10");
  EXPECT_NEAR(seen[2].curve, std::pow(10.0f, -11.0f * 0.05f), 1e-5f);
}

}  // namespace

namespace {

// The compound in one effect slot written as a project file stores its
// effects; the file's bytes, empty when it could not be written.
std::string SaveSlot(const std::string& path, CAudioEffect* effect) {
  std::remove(path.c_str());
  std::string name = path;
  HMMIO f = mmioOpen(name.data(), nullptr, MMIO_CREATE | MMIO_READWRITE);
  if (!f) return {};
  bool ok = false;
  {
    RiffWriter w(f, path.c_str(), 0);
    CAudioEffect* slots[1] = {effect};
    ok = w.BeginForm(MakeFourcc("QUIB")) && SaveEffectSlots(&w, slots, 1) && w.End();
  }
  mmioClose(f, 0);
  std::ifstream in(path, std::ios::binary);
  return ok ? std::string((std::istreambuf_iterator<char>(in)), {}) : std::string();
}

CAudioEffect* LoadSlot(const std::string& path) {
  std::string name = path;
  HMMIO f = mmioOpen(name.data(), nullptr, MMIO_READ);
  if (!f) return nullptr;
  CAudioEffect* slots[1] = {nullptr};
  {
    RiffReader r(f);
    MMCKINFO form{}, c{};
    if (r.OpenForm(MakeFourcc("QUIB"), &form, 8, MakeFourcc("AUFX")) && r.Next(form, &c))
      LoadEffectSlots(&r, &c, slots, 1);
  }
  mmioClose(f, 0);
  return slots[0];
}

// What the editor set on the running filter (a level typed as -6 dB, folded
// into a curve drawn before, and Bypass) is stored with the effect: read
// back, the filter has the same level, folded factor, curve and bypass, and
// saving it again gives the same bytes. Opened again, the editor shows the
// level and folds nothing a second time.
TEST_F(FftFilterEditor, WhatTheEditorSetIsKeptWithTheEffect) {
  for (int i = 0; i < 1024; ++i) Curve()[i] = i < 512 ? 1.0f : 0.25f;
  host::test::PushDialogScript(2157, [&](HWND d) {
    SetDlgItemText(d, 468, "-6");
    host::test::ClickButton(d, 501);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(RunFftFilterEditor(ctx_), 1);
  const float g = std::pow(10.0f, -0.35f);
  ASSERT_NEAR(Curve()[600], 0.25f * g, 1e-6f);
  ASSERT_EQ(p_->DspGetFftFilterParamById(14), 1.0f);
  const std::vector<float> curve(Curve(), Curve() + 1024);

  const std::string first = SaveSlot(folder_ + "/a.fx", compound_);
  ASSERT_FALSE(first.empty());
  auto* back = static_cast<CCompoundDenoisDehiss*>(LoadSlot(folder_ + "/a.fx"));
  ASSERT_NE(back, nullptr);
  ctx_->Controls->FftEditorActive = 0;
  compound_->CloseEffect();
  compound_ = back;
  ASSERT_EQ(compound_->EnsureEngine(), 1);
  ctx_ = compound_->GetEngine()->Context;
  p_ = ctx_->Params;
  ctx_->Controls->FftEditorActive = 1;
  EXPECT_EQ(p_->DspGetFftFilterParamById(7), -6.0f);
  EXPECT_NEAR(p_->DspGetFftFilterParamById(9), g, 1e-6f);
  EXPECT_EQ(p_->DspGetFftFilterParamById(14), 1.0f);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(Curve()[i], curve[i]) << i;
  EXPECT_EQ(SaveSlot(folder_ + "/b.fx", compound_), first);

  char shown[16] = "";
  host::test::PushDialogScript(2157, [&](HWND d) {
    SendMessage(d, WM_PAINT, 0, 0);
    GetDlgItemText(d, 468, shown, sizeof shown);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(RunFftFilterEditor(ctx_), 1);
  EXPECT_STREQ(shown, "-6");
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(Curve()[i], curve[i]) << i;
}

}  // namespace

namespace {

// The presets in the program's own folder, which a store of the user's may
// stand in for (the program folder cannot be written): the curve file goes
// where its ".frf" goes, so the saved preset is listed and loads its curve.
TEST_F(FftFilterEditor, APresetSavedBesideTheProgramLoadsItsCurve) {
  const std::string folder = EffectPresetFolder();
  for (int i = 0; i < 1024; ++i) Curve()[i] = i < 300 ? 0.5f : 2.0f;
  ASSERT_TRUE(SaveFftEditorPreset(p_, folder + "Stored")) << "the curve file could not be written";
  for (int i = 0; i < 1024; ++i) Curve()[i] = 1.0f;
  const std::vector<std::string> listed = FftEditorPresetEntries(folder);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Stored"), listed.end());
  ASSERT_TRUE(LoadFftEditorPresetEntry(p_, &st_, folder, 1, "Stored"));
  EXPECT_EQ(Curve()[0], 0.5f);
  EXPECT_EQ(Curve()[1023], 2.0f);
  DeleteFftEditorPresetFiles(folder, "Stored");
  EXPECT_FALSE(LoadFftEditorPresetEntry(p_, &st_, folder, 1, "Stored")) << "both files are gone";
}

// A damaged curve file: gains that are no number are read as the flat gain,
// the others as they stand, and a short file changes only the gains it holds.
TEST_F(FftFilterEditor, ACurveFileWithGainsThatAreNoNumberLoadsThemFlat) {
  Write("Damaged.frf", "[FFT-Filter-Parameter]\n");
  const float values[] = {0.25f, std::nanf(""), INFINITY, -INFINITY, 3.0f};
  FILE* f = std::fopen((folder_ + "/Damaged.frfx").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(values, sizeof(float), std::size(values), f);
  std::fclose(f);
  for (int i = 0; i < 1024; ++i) Curve()[i] = 0.5f;
  ASSERT_TRUE(LoadFftEditorPresetEntry(p_, &st_, folder_, 1, "Damaged"));
  const float want[] = {0.25f, 1.0f, 1.0f, 1.0f, 3.0f, 0.5f};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(Curve()[i], want[i]) << i;
  EXPECT_EQ(Curve()[1023], 0.5f);
}

}  // namespace

namespace {

// Opening the editor makes the filter's curve the user's: the effect counts
// as changed and no longer at its defaults, before anything is drawn.
TEST_F(FftFilterEditor, OpeningTheEditorMarksTheCurveAsSet) {
  filter_->CheckChangedState(1, 0);
  bool changed = false, atDefaults = true;
  host::test::PushDialogScript(2157, [&](HWND d) {
    changed = filter_->CheckChangedState(0, 0) != 0;
    atDefaults = filter_->TestStateFlag(EFFECT_DEFAULT) != 0;
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_NE(RunFftFilterEditor(ctx_), 1);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(atDefaults);
  EXPECT_EQ(filter_->CommitParameterBuffer(99), EFFECT_NOT_POSSIBLE) << "no such buffer";
}

}  // namespace
