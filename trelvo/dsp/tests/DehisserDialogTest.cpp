// The dehisser dialog's rendered preview: "Pre&view" dehisses the beginning
// of the range into "Preview"; pressed again it plays that rendering as it
// is while absorption, reduction and resolution stay, and renders anew once
// one of them changed. Also the play buffer while it is open, and what one
// opening leaves for the next; the preset list.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <random>
#include <vector>

#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/user/Scripted.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/dsp/dehiss/DehisserDialog.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

constexpr int kDialog = 1564;
constexpr int kPreview = 189, kAbsorptionEdit = 467, kResolutionHigh = 371;

class DehisserDialogTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    g_KeepRunning = 1;
    g_Settings.PreViewTime = 4.0f;
    host::test::TakeMessageBoxRecords();
  }
  static std::vector<float> Values(ProjektInfo* p) {
    if (!p) return {};
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  static void Zero(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, 0.0f);
    FreeVPointer(w, __FILE__, __LINE__);
  }
};

TEST_F(DehisserDialogTest, PreviewRendersAgainOnlyWhenItsSettingsChanged) {
  ProjektInfo* p = MakeRamWave("hiss", 60000, false);
  ASSERT_NE(p, nullptr);
  std::mt19937 g(7);
  std::normal_distribution<float> hiss(0.0f, 20.0f);
  {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONG i = 0; i < 60000; ++i) WriteSample(w, std::round(8000.0f * std::sin(0.1425f * i) + hiss(g)));
    FreeVPointer(w, __FILE__, __LINE__);
  }
  const std::vector<float> original = Values(p);
  p->pi_RangeInfo.ri_Left = 5000;
  p->pi_RangeInfo.ri_Right = 45000;
  std::vector<float> first, replayed, renewed, resized;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    auto press = [d] {
      host::test::ClickButton(d, kPreview);
      if (IsPlaying()) StopPlayback(3);
    };
    SetDlgItemText(d, kAbsorptionEdit, "100");
    press();
    first = Values(FindPreviewProject());
    if (FindPreviewProject()) Zero(FindPreviewProject());
    press();  // nothing changed: played as it is
    replayed = Values(FindPreviewProject());
    SetDlgItemText(d, kAbsorptionEdit, "90");
    press();
    renewed = Values(FindPreviewProject());
    if (FindPreviewProject()) Zero(FindPreviewProject());
    host::test::ClickButton(d, kResolutionHigh);
    press();
    resized = Values(FindPreviewProject());
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDehisserDialog(p), 0);
  ASSERT_EQ(first.size(), 40000u);
  const std::vector<float> excerpt(original.begin() + 5000, original.begin() + 45000);
  EXPECT_NE(first, excerpt) << "the excerpt was dehissed";
  EXPECT_EQ(replayed, std::vector<float>(40000, 0.0f)) << "unchanged settings render nothing anew";
  ASSERT_EQ(renewed.size(), 40000u);
  EXPECT_NE(renewed, replayed) << "a new absorption renders anew";
  ASSERT_EQ(resized.size(), 40000u);
  EXPECT_NE(resized, std::vector<float>(40000, 0.0f)) << "a new resolution renders anew";
  EXPECT_EQ(Values(p), original) << "the project stays as it was";
  if (ProjektInfo* preview = FindPreviewProject()) DeleteProjekt(preview);
}

// While the dialog is open the play buffers hold at least 8192 frames, and
// the setting comes back however it closes; Cancel waits for Escape's
// release first.
TEST_F(DehisserDialogTest, ThePlayBufferIsAtLeast8192WhileOpenAndCancelWaitsForEscape) {
  ProjektInfo* p = MakeRamWave("buffer", 20000, false);
  ASSERT_NE(p, nullptr);
  static int escapeLooks = 0;
  SetEditorKeyState([](int key) -> SHORT { return key == VK_ESCAPE && ++escapeLooks < 4 ? SHORT(-32768) : 0; });
  const struct {
    LONG setting;
    int button;
    LONG open;
    int result;
    int looks;  // Escape's state read until released
  } rows[] = {{4000, IDCANCEL, 8192, 0, 4}, {8192, IDOK, 8192, 1, 0}, {16384, IDCANCEL, 16384, 0, 4},
              {100, IDOK, 8192, 1, 0}};
  const LONG kept = g_Settings.RamBuffer;
  for (const auto& r : rows) {
    g_Settings.RamBuffer = r.setting;
    escapeLooks = 0;
    LONG whileOpen = -1;
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      whileOpen = g_Settings.RamBuffer;
      host::test::ClickButton(d, r.button);
    });
    EXPECT_EQ(RunDehisserDialog(p), r.result) << r.setting;
    EXPECT_EQ(whileOpen, r.open) << r.setting;
    EXPECT_EQ(g_Settings.RamBuffer, r.setting) << "the setting comes back";
    EXPECT_EQ(escapeLooks, r.looks) << r.setting;
  }
  g_Settings.RamBuffer = kept;
  SetEditorKeyState(nullptr);
}

// What the user set is what the next opening shows, whether the dialog
// closed with OK or Cancel, except "Invers Dehissing", which is off at every
// opening. The absorption edit moves its fader (a click above the thumb then
// adds a page of 10), a text that is no number reads as 0, and the window is
// at least 270 pixels high.
TEST_F(DehisserDialogTest, EachOpeningShowsWhatTheLastClosingLeft) {
  ProjektInfo* p = MakeRamWave("state", 20000, false);
  ASSERT_NE(p, nullptr);
  constexpr int kAbsorption = 984, kMixEdit = 498, kBypass = 500, kInvert = 502;
  // Radio buttons chosen, each against another of its group chosen before:
  // Bars, Smooth, log frequency, dB linear and High resolution against
  // Lines, Normal, lin, log and Normal.
  static constexpr int kChosen[] = {316, 345, 313, 311, kResolutionHigh}, kBefore[] = {315, 343, 312, 309, 370};
  struct Seen {
    char absorption[16] = "", mix[16] = "";
    bool bypass = false, invert = false, chosen[5] = {}, before[5] = {};
    LONG height = 0;
  };
  auto look = [](HWND d, Seen& s) {
    SendMessage(d, WM_PAINT, 0, 0);
    GetDlgItemText(d, kAbsorptionEdit, s.absorption, sizeof s.absorption);
    GetDlgItemText(d, kMixEdit, s.mix, sizeof s.mix);
    s.bypass = IsDlgButtonChecked(d, kBypass) == BST_CHECKED;
    s.invert = IsDlgButtonChecked(d, kInvert) == BST_CHECKED;
    for (int i = 0; i < 5; ++i) {
      s.chosen[i] = IsDlgButtonChecked(d, kChosen[i]) == BST_CHECKED;
      s.before[i] = IsDlgButtonChecked(d, kBefore[i]) == BST_CHECKED;
    }
    RECT w{};
    GetWindowRect(d, &w);
    s.height = w.bottom - w.top;
  };
  char afterClick[16] = "";
  Seen first, second, third;
  // A known start, whatever earlier openings left.
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    for (int id : kBefore) host::test::ClickButton(d, id);
    if (IsDlgButtonChecked(d, kBypass) == BST_CHECKED) host::test::ClickButton(d, kBypass);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunDehisserDialog(p), 1);
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    look(d, first);
    SetDlgItemText(d, kAbsorptionEdit, "40");
    HWND fader = GetDlgItem(d, kAbsorption);
    RECT c{};
    GetClientRect(fader, &c);
    SendMessage(fader, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.right / 2, 1));
    SendMessage(fader, WM_LBUTTONUP, 0, MAKELPARAM(c.right / 2, 1));
    GetDlgItemText(d, kAbsorptionEdit, afterClick, sizeof afterClick);
    SetDlgItemText(d, kMixEdit, "12");
    for (int id : {kBypass, kInvert}) host::test::ClickButton(d, id);
    for (int id : kChosen) host::test::ClickButton(d, id);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDehisserDialog(p), 0);
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    look(d, second);
    SetDlgItemText(d, kAbsorptionEdit, "abc");
    SetDlgItemText(d, kMixEdit, "30");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunDehisserDialog(p), 1);
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    look(d, third);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDehisserDialog(p), 0);

  EXPECT_STREQ(afterClick, "50") << "the fader stood at the typed 40";
  EXPECT_STREQ(second.absorption, "50");
  EXPECT_STREQ(second.mix, "12");
  EXPECT_FALSE(first.bypass);
  EXPECT_TRUE(second.bypass);
  EXPECT_FALSE(second.invert) << "Invers Dehissing is off at every opening";
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(first.before[i] && !first.chosen[i]) << kBefore[i] << " before " << kChosen[i];
    EXPECT_TRUE(second.chosen[i] && !second.before[i]) << kChosen[i];
    EXPECT_TRUE(third.chosen[i]) << kChosen[i];
  }
  EXPECT_GE(second.height, 270);
  EXPECT_STREQ(third.absorption, "0") << "a text that is no number";
  EXPECT_STREQ(third.mix, "30");
  EXPECT_TRUE(third.bypass);
}

// The preset list: entry 0 is the unsaved parameters and loads and deletes
// nothing; a ".deh" file is listed once whatever the case of its name; picking
// it takes its values (its "ModeFilter" 2 the High overlap) and clears Bypass.
// Saved twice, a preset gives the same bytes.
TEST_F(DehisserDialogTest, ThePresetListLoadsItsFilesAndEntryZeroNothing) {
  ProjektInfo* p = MakeRamWave("presets", 20000, false);
  ASSERT_NE(p, nullptr);
  const std::string folder = EffectPresetFolder();
  // The program's folder as the program sees it (a store of its own may
  // stand in for it).
  auto host = [](const std::string& f, host::PathUse use) { return host::ToHostPath(f.c_str(), use); };
  const std::string tape = folder + "Tape.deh", shouting = folder + "TAPE.deh";
  for (const std::string& f : {tape, shouting}) {
    std::ofstream(host(f, host::PathUse::Write))
        << "[Dehisser]\nResolution=1024\nFilter_Precision=8\nModeFilter=2\nAbsorption=33\nMix=7\n";
  }
  ASSERT_NE(GetFileAttributes(tape.c_str()), INVALID_FILE_ATTRIBUTES) << tape;
  auto read = [&](const std::string& f) {
    std::ifstream in(host(f, host::PathUse::Read), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  std::vector<std::string> listed;
  struct Seen {
    char absorption[16] = "", mix[16] = "";
    bool bypass = false, high = false, low = false;
  } zero, picked;
  for (const char* name : {"Mine", "Mine2"}) {
    host::test::FileDialogAnswer save;
    save.files = {folder + name};
    host::test::PushFileDialogAnswer(save);
  }
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    auto look = [d](Seen& s) {
      GetDlgItemText(d, kAbsorptionEdit, s.absorption, sizeof s.absorption);
      GetDlgItemText(d, 498, s.mix, sizeof s.mix);
      s.bypass = IsDlgButtonChecked(d, 500) == BST_CHECKED;
      s.high = IsDlgButtonChecked(d, 344) == BST_CHECKED;
      s.low = IsDlgButtonChecked(d, 369) == BST_CHECKED;
    };
    SetDlgItemText(d, kAbsorptionEdit, "61");
    SetDlgItemText(d, 498, "22");
    if (IsDlgButtonChecked(d, 500) != BST_CHECKED) host::test::ClickButton(d, 500);
    HWND list = GetDlgItem(d, 981);
    for (LRESULT i = 0; i < SendMessage(list, CB_GETCOUNT, 0, 0); ++i) {
      char t[128] = "";
      SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
      listed.push_back(t);
    }
    auto pick = [&](const char* text) {
      const LRESULT i = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
      SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      SendMessage(d, WM_COMMAND, MAKEWPARAM(981, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    };
    pick(kPresetUnsavedEntry);
    host::test::ClickButton(d, 196);  // Delete on entry 0
    look(zero);
    pick("Tape");
    look(picked);
    host::test::ClickButton(d, 191);
    host::test::ClickButton(d, 191);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDehisserDialog(p), 0);
  int tapes = 0;
  for (const std::string& e : listed) tapes += e == "Tape" || e == "TAPE";
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0], kPresetUnsavedEntry);
  EXPECT_EQ(tapes, 1) << "one entry for two names that differ in case";
  EXPECT_STREQ(zero.absorption, "61") << "entry 0 loads nothing";
  EXPECT_STREQ(zero.mix, "22");
  EXPECT_TRUE(zero.bypass);
  EXPECT_NE(GetFileAttributes(tape.c_str()), INVALID_FILE_ATTRIBUTES) << "and deletes nothing";
  EXPECT_STREQ(picked.absorption, "33");
  EXPECT_STREQ(picked.mix, "7");
  EXPECT_FALSE(picked.bypass) << "a loaded preset clears Bypass";
  EXPECT_TRUE(picked.high) << "ModeFilter 2";
  EXPECT_TRUE(picked.low) << "Resolution 1024";
  const std::string mine = read(folder + "Mine.deh");
  // The keys in their order (the display settings are those earlier
  // openings left).
  const std::string head = "[Dehisser]\r\nResolution=1024\r\nDrawmode=",
                    tail = "\r\nFilter_Precision=3\r\nAbsorption=33\r\nMix=7\r\n";
  EXPECT_EQ(mine.substr(0, head.size()), head) << mine;
  ASSERT_GT(mine.size(), tail.size());
  EXPECT_EQ(mine.substr(mine.size() - tail.size()), tail) << mine;
  EXPECT_NE(mine.find("\r\nFreq_lin_vs_log="), std::string::npos);
  EXPECT_LT(mine.find("Freq_lin_vs_log="), mine.find("dB_lin_vs_log="));
  EXPECT_EQ(read(folder + "Mine2.deh"), mine);
  for (const std::string& f : {tape, shouting, folder + "Mine.deh", folder + "Mine2.deh"}) DeleteFile(f.c_str());
}

}  // namespace
