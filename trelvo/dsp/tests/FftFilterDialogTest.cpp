// The FFT filter dialog, headless with scripted users: its skinned faders
// and scroll buttons set the graph's settings; it analyses what a wave
// project's range or a virtual project's object holds; from the Effects
// menu of a virtual project it filters the selected object's span of its
// source, and Undo gives the samples back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/kernel/Files.h"
#include "host/kernel/Profile.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "host/gdi/DeviceContext.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/UniButton.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/fftfilter/FftFilterFiles.h"
#include "trelvo/dsp/fftfilter/FftFilterDialog.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/dsp/spectral/SpectrumGraph.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

constexpr int kDialog = 226;
constexpr int kCreateCopy = 302, kVolumeText = 804, kReset = 352;
constexpr int kZoomFilter = 1016, kZoomSpectrum = 1017, kVolume = 1018, kScroll = 1019;
constexpr int kScrollDown = 1141, kScrollUp = 1142;
constexpr int kPresets = 981, kPresetDelete = 115;
constexpr UINT kFftFilterCommand = 226;
constexpr double kRate = 44100.0;

class FftFilterDialogTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    // The dialog's state files go to this test's own preset folder.
    setenv("HOST_VIRTUAL_STORE", "always", 1);
    ProjectFileFixture::SetUp();
    g_KeepRunning = 1;
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    FreeFftFilterBuffers();
    ProjectFileFixture::TearDown();
    unsetenv("HOST_VIRTUAL_STORE");
  }
  // A stereo RAM wave: `tones(i)` gives frame i's value on both sides.
  template <typename F>
  ProjektInfo* Stereo(const char* name, LONG frames, F tones) {
    std::vector<float> v(2 * static_cast<size_t>(frames));
    for (LONG i = 0; i < frames; ++i) v[2 * i] = v[2 * i + 1] = std::round(static_cast<float>(tones(i)));
    return RamWaveOf(name, v, true);
  }
  static double Tone(double hz, LONG i, double level = 6000.0) { return level * std::sin(2 * M_PI * hz * i / kRate); }
  // The amplitude of `hz` in the left channel over frames [a, b).
  static double Level(const std::vector<float>& v, LONG a, LONG b, double hz) {
    std::complex<double> sum = 0.0;
    for (LONG i = a; i < b; ++i) sum += static_cast<double>(v[2 * i]) * std::polar(1.0, -2 * M_PI * hz * i / kRate);
    return 2.0 * std::abs(sum) / (b - a);
  }
  static double Db(double x) { return 20.0 * std::log10(std::max(x, 1e-9)); }
  // The slot's spectrum at the bin of `hz` (N = Resolution).
  static float Bin(int slot, double hz) {
    return g_Curves.spectrum[slot][static_cast<int>(std::lround(hz * engineParams.Resolution / kRate))];
  }
  template <typename T>
  static T* Control(HWND dialog, int id) {
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, id)));
  }
  // A click on a fader's track at a share of its length (0 the top or left end).
  static void ClickFader(HWND dialog, int id, double along) {
    HWND fader = GetDlgItem(dialog, id);
    RECT r{};
    GetClientRect(fader, &r);
    const bool horizontal = r.right - r.left > r.bottom - r.top;
    const LONG x = horizontal ? static_cast<LONG>(along * (r.right - 1)) : r.right / 2;
    const LONG y = horizontal ? r.bottom / 2 : static_cast<LONG>(along * (r.bottom - 1));
    SendMessage(fader, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(fader, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // The thumb dragged by `by` pixels along the fader (beyond its end: to it).
  static void DragThumb(RL_Fader& fader, LONG by) {
    const bool horizontal = fader.horizontal != 0;
    const RECT t = fader.thumbRect;
    const LONG x = (t.left + t.right) / 2, y = (t.top + t.bottom) / 2;
    const LPARAM to = horizontal ? MAKELPARAM(x + by, y) : MAKELPARAM(x, y + by);
    SendMessage(fader.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(fader.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, to);
    SendMessage(fader.GetSafeHwnd(), WM_LBUTTONUP, 0, to);
  }
  static void ClickButtonImage(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  }
  static std::string Text(HWND dialog, int id) {
    char t[64] = "";
    GetDlgItemText(dialog, id, t, sizeof t);
    return t;
  }
};

// The faders are skinned faders set from the settings; a click beside a
// thumb moves it a page (10) and sets the setting it stands for: the
// volume (position - 40 dB, its text), the level zooms (1000 - position),
// the frequency scroll; a click on a scroll button moves the scroll by
// 0.1 once (its press and release notices do not count); Reset brings the
// volume fader to 0 dB; a wheel turn steps the fader under the cursor.
TEST_F(FftFilterDialogTest, TheSkinnedFadersAndScrollButtonsSetTheGraph) {
  ProjektInfo* p = Stereo("faders", 60000, [](LONG i) { return Tone(1000, i); });
  ASSERT_NE(p, nullptr);
  bool skinned = false;
  struct Seen {
    int volume, zoomFilter, zoomSpectrum, scroll;
    float vol, zoomy, zoomyFilter, scrollx;
    std::string text;
  };
  std::vector<Seen> seen;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    auto* volume = Control<RL_Fader>(d, kVolume);
    auto* zoomFilter = Control<RL_Fader>(d, kZoomFilter);
    auto* zoomSpectrum = Control<RL_Fader>(d, kZoomSpectrum);
    auto* scroll = Control<RL_Fader>(d, kScroll);
    skinned = volume && zoomFilter && zoomSpectrum && scroll && Control<RL_UniButton>(d, kScrollDown) &&
              Control<RL_UniButton>(d, kScrollUp);
    if (!skinned) {
      host::test::ClickButton(d, IDCANCEL);
      return;
    }
    auto look = [&] {
      seen.push_back({volume->GetPos(), zoomFilter->GetPos(), zoomSpectrum->GetPos(), scroll->GetPos(),
                      engineParams.Vol, static_cast<float>(engineParams.Zoomy), engineParams.Zoomy_Filter,
                      engineParams.Scrollx, Text(d, kVolumeText)});
    };
    look();                            // as opened
    ClickFader(d, kVolume, 0.98);      // below the thumb: -10 dB
    ClickFader(d, kZoomSpectrum, 0.02);  // above: position + 10, Zoomy - 10
    ClickFader(d, kZoomFilter, 0.98);  // below: position - 10, Zoomy_Filter + 10
    ClickFader(d, kScroll, 0.98);      // right of it: Scrollx + 10
    look();
    ClickButtonImage(d, kScrollUp);
    ClickButtonImage(d, kScrollUp);
    ClickButtonImage(d, kScrollDown);
    look();
    host::test::ClickButton(d, kReset);
    look();
    // To the ends: the volume at 0 is -40 dB, at 60 +20 dB; the scroll
    // dragged to its left end 0; the spectrum's zoom fader dragged to the
    // bottom Zoomy 1000.
    for (int i = 0; i < 6; ++i) ClickFader(d, kVolume, 0.98);
    look();
    for (int i = 0; i < 8; ++i) ClickFader(d, kVolume, 0.02);
    DragThumb(*scroll, -2000);
    DragThumb(*zoomSpectrum, 2000);
    look();
    // A wheel turn over the volume fader steps it down a page.
    RECT v{};
    GetWindowRect(volume->GetSafeHwnd(), &v);
    SetCursorPos((v.left + v.right) / 2, (v.top + v.bottom) / 2);
    SendMessage(d, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(v.left + 2, v.top + 2));
    look();
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunFftFilterDialog(p), 0);
  ASSERT_TRUE(skinned) << "the faders or the scroll buttons are not the skinned controls";
  ASSERT_EQ(seen.size(), 7u);
  const Seen& a = seen[0];
  EXPECT_EQ(a.volume, static_cast<int>(a.vol) + 40);
  EXPECT_EQ(a.zoomSpectrum, 1000 - static_cast<int>(a.zoomy));
  EXPECT_EQ(a.zoomFilter, 1000 - static_cast<int>(a.zoomyFilter));
  EXPECT_EQ(a.scroll, static_cast<int>(a.scrollx));
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", a.vol);
  EXPECT_EQ(a.text, text);
  const Seen& b = seen[1];
  EXPECT_EQ(b.volume, a.volume - 10);
  EXPECT_FLOAT_EQ(b.vol, a.vol - 10.0f);
  std::snprintf(text, sizeof text, "%.1f dB", a.vol - 10.0f);
  EXPECT_EQ(b.text, text);
  EXPECT_EQ(b.zoomSpectrum, a.zoomSpectrum + 10);
  EXPECT_FLOAT_EQ(b.zoomy, a.zoomy - 10.0f);
  EXPECT_EQ(b.zoomFilter, a.zoomFilter - 10);
  EXPECT_FLOAT_EQ(b.zoomyFilter, a.zoomyFilter + 10.0f);
  EXPECT_EQ(b.scroll, a.scroll + 10);
  EXPECT_FLOAT_EQ(b.scrollx, a.scrollx + 10.0f);
  const Seen& c = seen[2];
  EXPECT_NEAR(c.scrollx, b.scrollx + 0.1f, 1e-4f) << "two ups and a down are not one step of 0.1";
  EXPECT_EQ(c.scroll, static_cast<int>(c.scrollx));
  const Seen& r = seen[3];
  EXPECT_EQ(r.volume, 40);
  EXPECT_FLOAT_EQ(r.vol, 0.0f);
  EXPECT_EQ(r.text, "0.0 dB");
  EXPECT_EQ(seen[4].volume, 0);
  EXPECT_FLOAT_EQ(seen[4].vol, -40.0f);
  EXPECT_EQ(seen[4].text, "-40.0 dB");
  const Seen& e = seen[5];
  EXPECT_EQ(e.volume, 60);
  EXPECT_FLOAT_EQ(e.vol, 20.0f);
  EXPECT_EQ(e.text, "20.0 dB");
  EXPECT_EQ(e.scroll, 0);
  EXPECT_FLOAT_EQ(e.scrollx, 0.0f);
  EXPECT_EQ(e.zoomSpectrum, 0);
  EXPECT_FLOAT_EQ(e.zoomy, 1000.0f);
  EXPECT_EQ(seen[6].volume, 50) << "the wheel did not step the fader under the cursor";
  EXPECT_FLOAT_EQ(seen[6].vol, 10.0f);
}

// What is analysed: a wave project's range; a virtual project's first
// selected object's span of its source; a wave file edited as objects the
// object under its range; a virtual project without a selected object
// nothing. The source holds 3 kHz up to frame 30000, then 200 Hz.
TEST_F(FftFilterDialogTest, TheAnalysisTakesTheRangeOrTheSelectedObject) {
  ProjektInfo* take = Stereo("take", 100000, [](LONG i) { return i < 30000 ? Tone(3000, i) : Tone(200, i); });
  ProjektInfo* vip = MakeVip(1, "analysed.vip", 200000);
  ASSERT_TRUE(take && vip);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 1000, 61000, 40000);  // plays 40000 .. 100000
  ASSERT_NE(object, nullptr);
  engineParams.Resolution = 2048;
  engineParams.Channels = 3;
  engineParams.Mode = 1;
  const struct {
    const char* what;
    ProjektInfo* project;
    LONG left, right;  // the project's range
    bool selected, standsForWave;
    LONG shift;      // of the object's span in its source
    double present;  // 0: nothing analysed
  } kCases[] = {
      {"wave range", take, 0, 20000, false, false, 0, 3000},
      {"selected object", vip, 0, 0, true, false, 0, 200},
      {"wave file edited as objects", vip, 2000, 50000, false, true, 0, 200},
      {"no selected object", vip, 0, 0, false, false, 0, 0},
      {"an object's span behind its source's end", vip, 0, 0, true, false, 70000, 0},
  };
  for (const auto& c : kCases) {
    object->ple_SourceStart = 40000 + c.shift;
    object->ple_SourceEnd = 100000 + c.shift;
    c.project->pi_RangeInfo.ri_Left = c.left;
    c.project->pi_RangeInfo.ri_Right = c.right;
    object->ple_Flags = c.selected ? (object->ple_Flags | OF_SELECTED) : (object->ple_Flags & ~static_cast<DWORD>(OF_SELECTED));
    vip->pi_Status = c.standsForWave ? (vip->pi_Status | PS_STANDS_FOR_WAVE) : (vip->pi_Status & ~PS_STANDS_FOR_WAVE);
    const int ok = AnalyseCurveSlot(c.project, c.project, 0.0f);
    if (!c.present) {
      EXPECT_EQ(ok, 0) << c.what;
      continue;
    }
    ASSERT_NE(ok, 0) << c.what;
    const double other = c.present == 3000 ? 200 : 3000;
    EXPECT_GT(Bin(1, c.present), 100.0f * Bin(1, other)) << c.what;
  }
  vip->pi_Status &= ~PS_STANDS_FOR_WAVE;
}

// "Create Copy" is offered for a wave project and a virtual project, not
// for a wave file edited as objects (which always takes a copy).
TEST_F(FftFilterDialogTest, CreateCopyIsHiddenForAWaveFileEditedAsObjects) {
  ProjektInfo* take = Stereo("copy-take", 60000, [](LONG i) { return Tone(1000, i); });
  ProjektInfo* vip = MakeVip(1, "copy.vip", 100000);
  ASSERT_TRUE(take && vip);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 0, 60000, 0);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  vip->pi_RangeInfo.ri_Left = 0;
  vip->pi_RangeInfo.ri_Right = 60000;
  const struct {
    ProjektInfo* project;
    bool standsForWave, shown;
  } kCases[] = {{take, false, true}, {vip, false, true}, {vip, true, false}};
  for (const auto& c : kCases) {
    vip->pi_Status = c.standsForWave ? (vip->pi_Status | PS_STANDS_FOR_WAVE) : (vip->pi_Status & ~PS_STANDS_FOR_WAVE);
    int shown = -1;
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      shown = IsWindowVisible(GetDlgItem(d, kCreateCopy)) ? 1 : 0;
      host::test::ClickButton(d, IDCANCEL);
    });
    EXPECT_EQ(RunFftFilterDialog(c.project), 0);
    EXPECT_EQ(shown, c.shown ? 1 : 0) << (c.project == take ? "wave" : c.standsForWave ? "wave file as objects" : "vip");
  }
  vip->pi_Status &= ~PS_STANDS_FOR_WAVE;
}

// While the dialog is open the play buffer is at least 8192 frames and the
// setting comes back after it; Cancel waits until Escape is released.
TEST_F(FftFilterDialogTest, ThePlayBufferIsAtLeast8192WhileOpenAndCancelWaitsForEscape) {
  ProjektInfo* p = Stereo("buffer", 20000, [](LONG i) { return Tone(1000, i); });
  ASSERT_NE(p, nullptr);
  static int escapeLooks = 0;
  SetEditorKeyState([](int key) -> SHORT { return key == VK_ESCAPE && ++escapeLooks < 4 ? SHORT(-32768) : 0; });
  const struct {
    LONG setting;
    int button;
    LONG open;
    int result;
    int looks;  // Escape's state read until released
  } kRows[] = {{4000, IDCANCEL, 8192, 0, 4}, {8192, IDOK, 8192, 1, 0}, {16384, IDCANCEL, 16384, 0, 4},
               {100, IDOK, 8192, 1, 0}};
  const LONG kept = g_Settings.RamBuffer;
  for (const auto& r : kRows) {
    g_Settings.RamBuffer = r.setting;
    escapeLooks = 0;
    LONG whileOpen = -1;
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      whileOpen = g_Settings.RamBuffer;
      host::test::ClickButton(d, r.button);
    });
    EXPECT_EQ(RunFftFilterDialog(p), r.result) << r.setting;
    EXPECT_EQ(whileOpen, r.open) << r.setting;
    EXPECT_EQ(g_Settings.RamBuffer, r.setting) << "the setting comes back";
    EXPECT_EQ(escapeLooks, r.looks) << r.setting;
  }
  g_Settings.RamBuffer = kept;
  SetEditorKeyState(nullptr);
}

// The dialog's colours: the group captions the caption colours, the other
// labels the dialog's face, the preset list the edit colours.
TEST_F(FftFilterDialogTest, CaptionsLabelsAndListsTakeTheDialogColours) {
  ProjektInfo* p = Stereo("colours", 60000, [](LONG i) { return Tone(1000, i); });
  ASSERT_NE(p, nullptr);
  const DialogColours& c = GetDialogColours();
  const struct {
    UINT message;
    int id;
    COLORREF back;
  } kCases[] = {{WM_CTLCOLORSTATIC, 1006, c.captionBack}, {WM_CTLCOLORSTATIC, 1007, c.captionBack},
                {WM_CTLCOLORSTATIC, 1008, c.captionBack}, {WM_CTLCOLORSTATIC, kVolumeText, GetSysColor(COLOR_BTNFACE)},
                {WM_CTLCOLORLISTBOX, 981, c.editBack}};
  std::vector<COLORREF> backs;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    for (const auto& k : kCases) {
      HDC dc = CreateCompatibleDC(nullptr);
      SetBkColor(dc, RGB(1, 2, 3));
      const LRESULT brush =
          SendMessage(d, k.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetDlgItem(d, k.id)));
      backs.push_back(brush ? GetBkColor(dc) : RGB(1, 2, 3));
      DeleteDC(dc);
    }
    host::test::ClickButton(d, IDCANCEL);
  });
  RunFftFilterDialog(p);
  ASSERT_EQ(backs.size(), std::size(kCases));
  for (size_t i = 0; i < backs.size(); ++i) EXPECT_EQ(backs[i], kCases[i].back) << kCases[i].id;
}

// On a virtual project the previews take the selected object: "Pre&view"
// renders the first second of its span through the curve into "Preview";
// "Play Ori&ginal" plays its source over the span; "&Play / Stop" plays
// the source through the filter.
TEST_F(FftFilterDialogTest, ThePreviewsOfAVirtualProjectTakeTheSelectedObject) {
  const float keep = g_Settings.PreViewTime;
  g_Settings.PreViewTime = 1.0f;
  const LONG frames = 100000, from = 30000, to = 90000;
  ProjektInfo* take = Stereo("previewed", frames, [](LONG i) { return Tone(200, i) + Tone(5000, i); });
  ProjektInfo* vip = MakeVip(1, "preview.vip", 200000);
  ASSERT_TRUE(take && vip);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 5000, 5000 + (to - from), from);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  const std::vector<float> original = RecordValues(take);
  std::vector<float> rendered;
  bool originalPlayed = false, livePlayed = false;
  LONG playedFrom = -1, playedTo = -1;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    const int cut = static_cast<int>(2500.0 * engineParams.Resolution / kRate);
    for (int k = cut; k < engineState.curveSize / 2; ++k) g_Curves.filterGain[1][k] = 0.0f;
    g_Graph.curveChanged = 1;
    host::test::ClickButton(d, 189);
    if (ProjektInfo* preview = FindPreviewProject()) rendered = RecordValues(preview);
    if (IsPlaying()) StopPlayback(3);
    host::test::ClickButton(d, 351);
    originalPlayed = IsPlaying();
    playedFrom = take->pi_RangeInfo.ri_Left;
    playedTo = take->pi_RangeInfo.ri_Right;
    if (IsPlaying()) StopPlayback(3);
    host::test::ClickButton(d, 195);
    livePlayed = IsPlaying();
    host::test::ClickButton(d, 195);
    if (IsPlaying()) StopPlayback(3);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunFftFilterDialog(vip), 0);
  g_Settings.PreViewTime = keep;
  ASSERT_EQ(rendered.size(), 2u * 44100) << "Pre&view did not render a second of the object";
  const std::vector<float> excerpt(original.begin() + 2 * from, original.begin() + 2 * (from + 44100));
  const LONG a = 4096, b = 44100 - 4096;
  EXPECT_NEAR(Db(Level(rendered, a, b, 200)), Db(Level(excerpt, a, b, 200)), 0.5);
  EXPECT_LT(Db(Level(rendered, a, b, 5000)), Db(Level(excerpt, a, b, 5000)) - 40.0) << "the excerpt is not filtered";
  EXPECT_TRUE(originalPlayed) << "Play Original played nothing";
  EXPECT_EQ(playedFrom, from);
  EXPECT_EQ(playedTo, to);
  EXPECT_TRUE(livePlayed) << "Play / Stop played nothing";
  EXPECT_EQ(RecordValues(take), original) << "a preview changed the source";
}

// Effects > FFT Filter on a virtual project: the dialog analyses the
// selected object's span, and OK filters that span of the object's source
// in place as the curve says (above 2.5 kHz removed): 5 kHz gone, 200 Hz
// kept, the rest of the source unchanged; Undo gives the samples back.
TEST_F(FftFilterDialogTest, OkFiltersTheSelectedObjectsSpanAndUndoRestoresIt) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags;
    DWORD rules = g_Settings.Flags;
    DWORD undo = g_UndoFlags;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      g_Settings.Flags = rules;
      g_UndoFlags = undo;
    }
  } restore;
  g_UndoFlags = kUndoFlagsDefault;
  g_Settings.UndoFunctionFlags = 0;  // in place
  g_Settings.Flags |= 0x80;          // menu rules on
  const LONG frames = 100000, from = 30000, to = 90000;
  ProjektInfo* take = Stereo("filtered", frames, [](LONG i) { return Tone(200, i) + Tone(5000, i); });
  ProjektInfo* vip = MakeVip(1, "filter.vip", 200000);
  ASSERT_TRUE(take && vip);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 5000, 5000 + (to - from), from);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  SaveUndoSnapshot(vip, 592, 1, 0);  // the arrangement as it was opened
  const std::vector<float> original = RecordValues(take);
  float analysed200 = 0.0f, analysed5000 = 0.0f;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    analysed200 = Bin(1, 200);
    analysed5000 = Bin(1, 5000);
    // The curve of the static slot: nothing above 2.5 kHz.
    const int cut = static_cast<int>(2500.0 * engineParams.Resolution / kRate);
    for (int k = cut; k < engineState.curveSize / 2; ++k) g_Curves.filterGain[1][k] = 0.0f;
    g_Graph.curveChanged = 1;
    host::test::ClickButton(d, IDOK);
  });
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  ASSERT_TRUE(RunProjectCommand(vip, kFftFilterCommand));
  EXPECT_GT(analysed200, 10.0f) << "the object's span was not analysed";
  EXPECT_GT(analysed5000, 10.0f);
  EXPECT_EQ(object->ple_PI, take) << "in place: the object still plays its source";
  EXPECT_GT(vip->pi_UndoSnapshotCount, snapshots) << "no undo step";
  const std::vector<float> after = RecordValues(take);
  ASSERT_EQ(after.size(), original.size());
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2 * from, original.begin())) << "before the span";
  EXPECT_TRUE(std::equal(after.begin() + 2 * to, after.end(), original.begin() + 2 * to)) << "after the span";
  const LONG a = from + 4096, b = to - 4096;
  EXPECT_NEAR(Db(Level(after, a, b, 200)), Db(Level(original, a, b, 200)), 0.5) << "200 Hz not kept";
  EXPECT_LT(Db(Level(after, a, b, 5000)), Db(Level(original, a, b, 5000)) - 40.0) << "5 kHz not removed";
  UndoProject(vip, 0);
  EXPECT_EQ(RecordValues(take), original) << "Undo did not give the span its samples back";
}

// The preset list: entry 0 "Unsaved Parameters  (Offline Editing) " and
// the presets of the folder, entry 0 selected. Delete asks "The preset will
// be deleted! Are you sure?"; Cancel keeps the files, OK deletes the
// preset's settings and curve files and rebuilds the list with entry 0
// selected; asked for entry 0 it deletes nothing, also once the last
// preset is gone.
TEST_F(FftFilterDialogTest, ThePresetListAndDeletingAPreset) {
  ProjektInfo* p = Stereo("presets", 60000, [](LONG i) { return Tone(1000, i); });
  ASSERT_NE(p, nullptr);
  const std::string folder = FftPresetFolder();
  const auto file = [&](const std::string& name, const char* ext) { return folder + name + ext; };
  const auto exists = [](const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
  for (const char* name : {"bright", "calm"}) {
    ASSERT_TRUE(WritePrivateProfileString("Spektral-Filter-Parameter", "Resolution", "2048", file(name, ".fff").c_str()));
    ASSERT_TRUE(WritePrivateProfileString("x", "y", "z", file(name, ".ffx").c_str()));
  }
  // A curve file alone and another kind of file are no presets.
  ASSERT_TRUE(WritePrivateProfileString("x", "y", "z", file("lonely", ".ffx").c_str()));
  ASSERT_TRUE(WritePrivateProfileString("x", "y", "z", file("notes", ".txt").c_str()));
  const auto both = [&](const char* name) { return exists(file(name, ".fff")) && exists(file(name, ".ffx")); };
  const auto none = [&](const char* name) { return !exists(file(name, ".fff")) && !exists(file(name, ".ffx")); };
  const auto entries = [](HWND d) {
    std::vector<std::string> v;
    HWND list = GetDlgItem(d, kPresets);
    for (LRESULT i = 0; i < SendMessage(list, CB_GETCOUNT, 0, 0); ++i) {
      char t[260] = "";
      SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
      v.push_back(t);
    }
    return v;
  };
  const auto without = [](std::vector<std::string> v, const std::vector<std::string>& gone) {
    for (const auto& g : gone) v.erase(std::remove(v.begin(), v.end(), g), v.end());
    return v;
  };
  // The requester of each Delete: its text and buttons.
  struct Asked {
    std::string text, first, second;
  };
  std::vector<Asked> asked;
  struct Step {
    std::vector<std::string> list;
    LRESULT selected;
    bool deleteEnabled;
  };
  std::vector<Step> steps;
  bool brightKeptByCancel = false, brightGone = false, calmKeptByEntry0 = false, calmGone = false;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    HWND list = GetDlgItem(d, kPresets);
    const auto record = [&] {
      steps.push_back({entries(d), SendMessage(list, CB_GETCURSEL, 0, 0),
                       IsWindowEnabled(GetDlgItem(d, kPresetDelete)) != FALSE});
    };
    // Selects an entry by its text (entry 0 when none), then Delete answered with `button`.
    const auto deleteEntry = [&](const char* name, int button) {
      const LRESULT i =
          name ? SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)) : 0;
      SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&asked, button](HWND q) {
        asked.push_back({Text(q, IDC_REQUESTER_TEXT), Text(q, 1), Text(q, 2)});
        host::test::ClickButton(q, button);
      });
      host::test::ClickButton(d, kPresetDelete);
      record();
    };
    record();
    deleteEntry("bright", 2);  // Cancel
    brightKeptByCancel = both("bright");
    deleteEntry("bright", 1);  // OK
    brightGone = none("bright");
    deleteEntry(nullptr, 1);
    calmKeptByEntry0 = both("calm");
    deleteEntry("calm", 1);
    calmGone = none("calm");
    deleteEntry(nullptr, 1);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunFftFilterDialog(p), 0);
  ASSERT_EQ(steps.size(), 6u);
  const std::vector<std::string>& opened = steps[0].list;
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened[0], "Unsaved Parameters  (Offline Editing) ");
  for (const char* name : {"bright", "calm"}) EXPECT_EQ(std::count(opened.begin(), opened.end(), name), 1) << name;
  EXPECT_EQ(without(opened, {"lonely", "notes"}), opened) << "a file that is no preset is listed";
  ASSERT_EQ(asked.size(), 5u);
  for (const Asked& a : asked) {
    EXPECT_EQ(a.text, "The preset will be deleted! Are you sure?");
    EXPECT_EQ(a.first, "OK");
    EXPECT_EQ(a.second, "Cancel");
  }
  EXPECT_TRUE(brightKeptByCancel) << "Cancel deleted the preset";
  EXPECT_TRUE(brightGone) << "OK left a file of the preset";
  EXPECT_TRUE(calmKeptByEntry0) << "deleting entry 0 removed a preset";
  EXPECT_TRUE(calmGone);
  const std::vector<std::string> kWant[] = {opened, opened, without(opened, {"bright"}), without(opened, {"bright"}),
                                            without(opened, {"bright", "calm"}), without(opened, {"bright", "calm"})};
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].list, kWant[i]) << "step " << i;
    EXPECT_TRUE(steps[i].deleteEnabled) << "step " << i;
    if (i != 1) {
      EXPECT_EQ(steps[i].selected, 0) << "step " << i;
    }
  }
  EXPECT_TRUE(exists(file("lonely", ".ffx")));
  DeleteFile(file("lonely", ".ffx").c_str());
  DeleteFile(file("notes", ".txt").c_str());
}

}  // namespace
