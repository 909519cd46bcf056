// The echo dialog of a mixer track, answered by script as a user would:
// tempo, typed and faded delays and levels go into the track's echo record
// at once, the modes and the reverb's room and colour with their limits,
// OK's range check, Cancel putting the records back, and the ".ech"
// presets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/dsp/EchoDialog.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"
#include "trelvo/dsp/tests/FrameCommandHook.h"

namespace {

class EchoDialogTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    ProjectParams params{};
    params.pp_Kind = PROJECT_VIP;
    params.pp_Channels = 2;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 44100;
    params.pp_Sample.sp_Bits = 16;
    params.pp_TemplateIndex = 6;
    std::snprintf(params.pp_Name, sizeof params.pp_Name, "echoes");
    project_ = CreateProjekt(&params);
    ASSERT_TRUE(project_);
    track_ = GetVipTrack(project_, 0);
    ASSERT_TRUE(track_);
    echo_ = &track_->si_Effects.te_Echo;
    reverb_ = &track_->si_Effects.te_Reverb;
    echo_->es_DelayMs = 250;
    echo_->es_Level = 0;
    echo_->es_Mode = ECHO_FEEDBACK;
    ResetReverb(reverb_);
    g_MixResolution = MIX_16BIT;
  }
  void TearDown() override {
    FreeEchoBuffers(echo_, reverb_);
    ProjectFixture::TearDown();
  }
  int Run(host::test::DialogScript script) {
    host::test::PushDialogScript(IDD_ECHO, std::move(script));
    return RunTrackEchoDialog(project_, 0);
  }
  ProjektInfo* project_ = nullptr;
  SampleInfo* track_ = nullptr;
  EchoSettings* echo_ = nullptr;
  ReverbState* reverb_ = nullptr;
};

void Click(HWND d, int id) { SendMessage(GetDlgItem(d, id), BM_CLICK, 0, 0); }
// Types into an edit and leaves it.
void Leave(HWND d, int id, const char* text) {
  SetDlgItemText(d, id, text);
  SendMessage(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}
// Types into a combo box's edit.
void TypeCombo(HWND d, int id, const char* text) {
  SetWindowText(GetDlgItem(d, id), text);
  SendMessage(d, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}
std::string Text(HWND d, int id) {
  char text[64] = {};
  GetWindowText(GetDlgItem(d, id), text, sizeof text);
  return text;
}

RL_Fader* FaderAt(HWND d, int id) { return dynamic_cast<RL_Fader*>(CWnd::FromHandlePermanent(GetDlgItem(d, id))); }
FaderGeometry Geometry(RL_Fader* f) {
  RECT c{};
  GetClientRect(f->GetSafeHwnd(), &c);
  return ComputeFaderGeometry(false, f->thumbWidth, f->thumbHeight, c, f->GetPos(), f->min, f->max);
}
LPARAM ThumbCentre(RL_Fader* f) {
  const FaderGeometry g = Geometry(f);
  return MAKELPARAM((g.thumb.left + g.thumb.right) / 2, (g.thumb.top + g.thumb.bottom) / 2);
}
// The user presses a fader's thumb, moves the pointer `by` pixels down (up
// when negative) and lets go.
void Drag(HWND d, int id, int by) {
  RL_Fader* f = FaderAt(d, id);
  ASSERT_TRUE(f);
  const LPARAM at = ThumbCentre(f);
  const LPARAM to = MAKELPARAM(LOWORD(at), static_cast<short>(HIWORD(at)) + by);
  SendMessage(f->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessage(f->GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, to);
  SendMessage(f->GetSafeHwnd(), WM_LBUTTONUP, 0, to);
}
// A click above the thumb: a page (10) up.
void PageUp(HWND d, int id) {
  RL_Fader* f = FaderAt(d, id);
  ASSERT_TRUE(f);
  const FaderGeometry g = Geometry(f);
  const LPARAM at = MAKELPARAM(4, g.thumb.top - 3);
  SendMessage(f->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessage(f->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
}
void DoubleClick(HWND d, int id) {
  RL_Fader* f = FaderAt(d, id);
  ASSERT_TRUE(f);
  SendMessage(f->GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, ThumbCentre(f));
}
void Key(HWND d, int id, UINT key) { SendMessage(GetDlgItem(d, id), WM_KEYDOWN, key, 0); }

TEST_F(EchoDialogTest, ValuesGoIntoTheTrackAtOnce) {
  EXPECT_EQ(Run([&](HWND d) {
              Leave(d, 188, "120");  // BPM 120: 500 ms
              EXPECT_EQ(Text(d, 862), "500.000");
              EXPECT_FLOAT_EQ(echo_->es_DelayMs, 500.0f);
              Leave(d, 188, "0");  // counts as 1 BPM: 60000 ms, held to 2000 outside Reverb
              EXPECT_FLOAT_EQ(echo_->es_DelayMs, 2000.0f);
              TypeCombo(d, 862, "5000");
              EXPECT_FLOAT_EQ(echo_->es_DelayMs, 2000.0f);
              TypeCombo(d, 862, "300");
              TypeCombo(d, 863, "50");
              // The level at once: 50 % of 16384 as a fraction, 13300 samples of delay line.
              EXPECT_EQ(echo_->es_Level, 16384);
              EXPECT_EQ(echo_->es_DelayLength, 26460);
              for (int page = 0; page < 3; ++page) PageUp(d, 852);  // the level fader at 80
              EXPECT_EQ(Text(d, 863), "80");
              Click(d, 432);  // Track Delay: level 100
              EXPECT_EQ(Text(d, 863), "100");
              // The track's echo was off: Bypass shows it; unchecked, the echo is on.
              EXPECT_EQ(IsDlgButtonChecked(d, 301), BST_CHECKED);
              Click(d, 301);
              EXPECT_TRUE(track_->si_Effects.te_Flags & TE_ECHO_ON);
              Click(d, 301);
              EXPECT_FALSE(track_->si_Effects.te_Flags & TE_ECHO_ON);
              Click(d, 301);
              Click(d, IDOK);
            }),
            1);
  EXPECT_FLOAT_EQ(echo_->es_DelayMs, 300.0f);
  EXPECT_EQ(echo_->es_Mode, ECHO_DELAY_ONLY);
  EXPECT_EQ(echo_->es_Level, 32767);
  EXPECT_TRUE(track_->si_Effects.te_Flags & TE_ECHO_ON);
}

// Picks item `index` of a combo box's list.
void Pick(HWND d, int id, int index) {
  SendMessage(GetDlgItem(d, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessage(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}

TEST_F(EchoDialogTest, TheListsItemsSetDelayAndLevel) {
  Run([&](HWND d) {
    const struct {
      int item;
      float delay;
      LONG level;
    } kItems[] = {{0, 1000, 31129}, {1, 500, 26214}, {2, 200, 16384}};  // 95, 80, 50 %
    for (const auto& k : kItems) {
      Pick(d, 862, k.item);
      Pick(d, 863, k.item);
      EXPECT_FLOAT_EQ(echo_->es_DelayMs, k.delay) << k.item;
      EXPECT_NEAR(echo_->es_Level, k.level, 2) << k.item;
    }
    // Typing leaves the lists' items aside.
    TypeCombo(d, 862, "321");
    EXPECT_FLOAT_EQ(echo_->es_DelayMs, 321.0f);
    Click(d, IDOK);
  });
}

TEST_F(EchoDialogTest, ReverbRoomAndColourWithTheirLimits) {
  Run([&](HWND d) {
    Click(d, 433);  // Reverb: level 30, the delay is the reverb time
    EXPECT_EQ(Text(d, 863), "30");
    EXPECT_EQ(Text(d, 862), "1500.000");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 566)));
    Leave(d, 566, "60");
    EXPECT_EQ(Text(d, 566), "20");
    Leave(d, 566, "35");
    EXPECT_FLOAT_EQ(reverb_->rs_Build1, 35.0f);
    Leave(d, 568, "0");
    EXPECT_EQ(Text(d, 568), "0.75");
    Leave(d, 568, "0.4");
    EXPECT_FLOAT_EQ(reverb_->rs_Damping, 0.4f);
    TypeCombo(d, 862, "5000");
    EXPECT_FLOAT_EQ(reverb_->rs_Build2, 5000.0f);
    EXPECT_TRUE(reverb_->rs_Buffer);
    Click(d, 429);  // another mode: the reverb's controls are off
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 566)));
    EXPECT_FLOAT_EQ(echo_->es_DelayMs, 2000.0f);
    Click(d, IDOK);
  });
}

// The skinned faders as the user works them: the top is the largest
// value, the bottom the smallest (the delay at least 1 ms), a double click
// on the thumb jumps to the mark (250 ms, in mode Reverb 1500); the
// reverb's faders only in mode Reverb; the room and colour edits stepped
// by their keys and left move their faders; the wheel steps a fader by 10.
TEST_F(EchoDialogTest, TheFadersSetTheValuesAndFollowTheEdits) {
  std::vector<std::string> seen;
  auto note = [&](HWND d, const std::string& what) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: delay %g level %ld room %g time %g colour %g | %s %s %s %s", what.c_str(),
                  echo_->es_DelayMs, static_cast<long>(echo_->es_Level), reverb_->rs_Build1, reverb_->rs_Build2,
                  reverb_->rs_Damping, Text(d, 862).c_str(), Text(d, 863).c_str(), Text(d, 566).c_str(),
                  Text(d, 568).c_str());
    seen.push_back(line);
  };
  EXPECT_EQ(Run([&](HWND d) {
              Click(d, 430);
              Drag(d, 851, -1000);
              Drag(d, 852, -1000);
              note(d, "tops");
              Drag(d, 851, 1000);
              Drag(d, 852, 1000);
              note(d, "bottoms");
              DoubleClick(d, 851);
              DoubleClick(d, 852);
              note(d, "marks");
              SendMessage(GetDlgItem(d, 852), WM_CTRL_WHEEL, 1, 0);
              note(d, "wheel");
              // Outside mode Reverb the room and colour faders are off.
              seen.push_back(std::to_string(FaderAt(d, 853)->enabled) + std::to_string(FaderAt(d, 854)->enabled));
              Click(d, 433);
              seen.push_back(std::to_string(FaderAt(d, 853)->enabled) + std::to_string(FaderAt(d, 854)->enabled));
              Drag(d, 851, -1000);
              Drag(d, 853, -1000);
              Drag(d, 854, 1000);
              Drag(d, 854, -1000);
              note(d, "reverb");
              DoubleClick(d, 851);
              DoubleClick(d, 854);
              Drag(d, 853, 1000);
              note(d, "reverb marks");
              // The edits' keys, then leaving the edit.
              SetDlgItemText(d, 566, "20");
              Key(d, 566, VK_UP);
              Key(d, 566, VK_UP);
              Leave(d, 566, Text(d, 566).c_str());
              SetDlgItemText(d, 568, "0.40");
              Key(d, 568, VK_PRIOR);
              Leave(d, 568, Text(d, 568).c_str());
              note(d, "keys");
              // Typed out of range and left by moving the focus on: the
              // dialog's replacements, not a limit of the edits.
              SetFocus(GetDlgItem(d, 566));
              SetDlgItemText(d, 566, "60");
              SetFocus(GetDlgItem(d, 568));
              SetDlgItemText(d, 568, "0");
              SetFocus(GetDlgItem(d, 566));
              seen.push_back(Text(d, 566) + " " + Text(d, 568));
              TypeCombo(d, 863, "0");
              seen.push_back(std::to_string(FaderAt(d, 853)->GetPos()) + " " +
                             std::to_string(FaderAt(d, 854)->GetPos()) + " " +
                             std::to_string(FaderAt(d, 852)->GetPos()));
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "tops: delay 2000 level 32767 room 20 time 1500 colour 0.75 | 2000.000 100 20 0.75",
                      "bottoms: delay 1 level 0 room 20 time 1500 colour 0.75 | 1.000 0 20 0.75",
                      "marks: delay 250 level 9830 room 20 time 1500 colour 0.75 | 250.000 30 20 0.75",
                      "wheel: delay 250 level 13106 room 20 time 1500 colour 0.75 | 250.000 40 20 0.75",
                      "00",
                      "11",
                      "reverb: delay 10000 level 9830 room 50 time 10000 colour 1 | 10000.000 30 50 1.00",
                      "reverb marks: delay 1500 level 9830 room 10 time 1500 colour 0.75 | 1500.000 30 10 0.75",
                      "keys: delay 1500 level 9830 room 22 time 1500 colour 0.5 | 1500.000 30 22 0.50",
                      "20 0.75",
                      "10 75 0",
                  }));
}

// The title names the mixer track. The dialog's colours: the group
// captions in the heading colours (text and brush), the edits in the edit
// colours, other texts in the dialog colours. The buttons are colour
// buttons drawn by the program, the groups coloured frames.
TEST_F(EchoDialogTest, TheCaptionsAndEditsInTheSkinsColours) {
  Run([&](HWND d) {
    char title[128] = {};
    GetWindowText(d, title, sizeof title);
    EXPECT_STREQ(title, "Echo / Delay / Reverb - Mixer Track 1");
    for (int id : {191, 190, 194, 3, 1, 2, 57670}) {
      EXPECT_NE(dynamic_cast<CColorButton*>(CWnd::FromHandlePermanent(GetDlgItem(d, id))), nullptr) << id;
      EXPECT_EQ(GetWindowLongPtr(GetDlgItem(d, id), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << id;
    }
    for (int id : {844, 189, 176, 562, 182, 850, 1089}) {
      auto* f = dynamic_cast<CColoredFrame*>(CWnd::FromHandlePermanent(GetDlgItem(d, id)));
      ASSERT_NE(f, nullptr) << id;
      EXPECT_EQ(f->style, id == 1089 ? 4 : 1) << id;
    }
    const DialogColours& c = GetDialogColours();
    HDC dc = CreateCompatibleDC(nullptr);
    const LRESULT dialogBrush = SendMessage(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(GetDlgItem(d, 851)));
    const LRESULT captionBrush = SendMessage(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(GetDlgItem(d, 845)));
    EXPECT_NE(dialogBrush, 0);
    EXPECT_NE(captionBrush, 0);
    EXPECT_NE(captionBrush, dialogBrush);
    const struct {
      UINT message;
      int id;
      COLORREF text, back;
    } cases[] = {{WM_CTLCOLORSTATIC, 845, c.captionText, c.captionBack}, {WM_CTLCOLORSTATIC, 846, c.captionText, c.captionBack},
                 {WM_CTLCOLORSTATIC, 847, c.captionText, c.captionBack}, {WM_CTLCOLORSTATIC, 849, c.captionText, c.captionBack},
                 {WM_CTLCOLOREDIT, 566, c.editText, c.editBack},         {WM_CTLCOLORSTATIC, 851, c.dialogText, c.dialogBack}};
    for (const auto& k : cases) {
      SetTextColor(dc, RGB(1, 2, 3));
      SetBkColor(dc, RGB(1, 2, 3));
      const LRESULT brush =
          SendMessage(d, k.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetDlgItem(d, k.id)));
      if (k.message == WM_CTLCOLORSTATIC) {
        EXPECT_EQ(brush, k.text == c.captionText ? captionBrush : dialogBrush) << k.id;
      }
      EXPECT_EQ(GetTextColor(dc), k.text) << k.id;
      EXPECT_EQ(GetBkColor(dc), k.back) << k.id;
    }
    DeleteDC(dc);
    Click(d, IDCANCEL);
  });
}

TEST_F(EchoDialogTest, OkChecksTheRangesAndCancelPutsTheTrackBack) {
  bool refused = false;
  EXPECT_EQ(Run([&](HWND d) {
              TypeCombo(d, 863, "250");
              host::test::PushMessageBoxAnswer(IDOK);
              Click(d, IDOK);
              refused = IsWindow(d) != FALSE;
              TypeCombo(d, 863, "150");  // accepted outside Reverb
              Click(d, IDOK);
            }),
            1);
  EXPECT_TRUE(refused);
  EXPECT_EQ(echo_->es_Level, 32767);
  const float delay = echo_->es_DelayMs;
  const LONG level = echo_->es_Level;
  EXPECT_EQ(Run([&](HWND d) {
              TypeCombo(d, 862, "777");
              TypeCombo(d, 863, "10");
              Click(d, 433);
              EXPECT_EQ(echo_->es_Mode, ECHO_REVERB);
              Click(d, IDCANCEL);
            }),
            0);
  EXPECT_FLOAT_EQ(echo_->es_DelayMs, delay);
  EXPECT_EQ(echo_->es_Level, level);
  EXPECT_EQ(echo_->es_Mode, ECHO_FEEDBACK);
}

TEST_F(EchoDialogTest, PresetsKeepTheReverbAndWriteTheSameBytes) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("echo-presets-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  EchoEdit e;
  e.mode = ECHO_REVERB;
  e.delay = 3200;
  e.decay = 40;
  e.room = 25;
  e.colour = 60;
  const std::string a = (dir / "hall.ech").string(), b = (dir / "again.ech").string();
  ASSERT_TRUE(WriteEchoPreset(a, e));
  ASSERT_TRUE(WriteEchoPreset(b, e));
  ASSERT_TRUE(WriteEchoPreset(b, e));
  auto bytes = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  EXPECT_EQ(bytes(a), bytes(b));
  EXPECT_EQ(bytes(a), "[ECHO]\r\nDelay=3200.000\r\nDecay=40\r\nFeedback=4\r\nReverbDelay=35\r\nReverbCutOff=0.60\r\n");
  // Loaded from the dialog: room, colour and reverb time come back.
  Run([&](HWND d) {
    host::test::FileDialogAnswer answer;
    answer.files = {a};
    host::test::PushFileDialogAnswer(answer);
    Click(d, 190);
    EXPECT_EQ(Text(d, 566), "35");
    EXPECT_EQ(Text(d, 568), "0.60");
    EXPECT_EQ(Text(d, 862), "3200.000");
    Click(d, IDOK);
  });
  EXPECT_EQ(echo_->es_Mode, ECHO_REVERB);
  EXPECT_FLOAT_EQ(reverb_->rs_Build1, 35.0f);
  EXPECT_FLOAT_EQ(reverb_->rs_Build2, 3200.0f);
  // Outside Reverb the keys of the reverb are not written, a long delay is held.
  e.mode = ECHO_FEEDBACK;
  e.delay = 4000;
  ASSERT_TRUE(WriteEchoPreset(b, e));
  EXPECT_EQ(ReadEchoPreset(b).mode, ECHO_FEEDBACK);
  std::filesystem::remove_all(dir);
}

// OK takes a level only inside 0..200; outside it the range message shows
// and the dialog stays (then cancelled here).
TEST_F(EchoDialogTest, OkRefusesALevelOutsideItsRangeWithTheRangeMessage) {
  const struct {
    const char* level;
    bool refused;
  } kCases[] = {{"201", true}, {"-1", true}, {"200", false}, {"0", false}};
  for (const auto& k : kCases) {
    host::test::TakeMessageBoxRecords();
    std::vector<host::test::MessageBoxRecord> boxes;
    const int result = Run([&](HWND d) {
      TypeCombo(d, 863, k.level);
      Click(d, IDOK);
      boxes = host::test::TakeMessageBoxRecords();
      if (!boxes.empty()) Click(d, IDCANCEL);
    });
    EXPECT_EQ(result, k.refused ? 0 : 1) << k.level;
    if (k.refused) {
      ASSERT_EQ(boxes.size(), 1u) << k.level;
      EXPECT_EQ(boxes[0].text, "Please enter an integer between 0 and 200.") << k.level;
    } else {
      EXPECT_TRUE(boxes.empty()) << k.level;
    }
  }
}

// Help sends the help command to the main window while the dialog waits;
// the dialog stays open.
TEST_F(EchoDialogTest, HelpGoesToTheMainWindow) {
  FrameCommandHook frame;
  std::vector<UINT> during;
  EXPECT_EQ(Run([&](HWND d) {
              Click(d, 57670);
              during = FrameCommandHook::ids;
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(during, std::vector<UINT>{57670});
}

}  // namespace
