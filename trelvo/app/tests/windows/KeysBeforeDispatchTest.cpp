// Keys as the running application sees them before dispatch: keyboard
// events queued like a user's and pumped through the program's own loop.
// Digits typed into a position field stay the field's even where a
// shortcut has their key; a key's release carries out a playback restart
// held back while it was down; Left and Right steer a scrub while the mouse
// button is held, which the file audio device's output shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Time.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/store/ViewMapping.h"

namespace {

using host::test::PumpUntil;

void Pump() { host::test::PumpUntilIdle(); }
void Key(int vk, bool down, int ch = 0) { host::user::KeyboardInput(vk, down, 0, false, ch, GetTickCount()); }
// A key pressed and released; digits and the keypad's type their digit.
void Press(int vk) {
  const int ch = vk >= '0' && vk <= '9' ? vk : vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9 ? '0' + (vk - VK_NUMPAD0) : 0;
  Key(vk, true, ch);
  Pump();
  Key(vk, false);
  Pump();
}

std::string OutPath() {
  const char* out = std::getenv("HOST_AUDIO_OUT");
  return out ? out : "";
}

// A mono 16-bit WAV whose sample i is i / step - offset: the played output
// shows which way playback ran, and how far.
std::string WriteRamp(const std::string& path, int frames, int offset, int step = 1) {
  std::vector<int16_t> samples(frames);
  for (int i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(i / step - offset);
  const uint32_t data = static_cast<uint32_t>(frames * 2);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::string();
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(88200);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data);
  std::fwrite(samples.data(), 2, samples.size(), f);
  std::fclose(f);
  return path;
}

// The first channel of the 16-bit WAV the file device wrote.
std::vector<int16_t> PlayedFirstChannel() {
  const std::string bytes = host::test::ReadWholeFile(OutPath());
  std::vector<int16_t> out;
  if (bytes.size() < 44) return out;
  uint16_t channels = 0;
  std::memcpy(&channels, bytes.data() + 22, 2);
  if (channels == 0) return out;
  const size_t frameBytes = 2u * channels;
  for (size_t at = 44; at + frameBytes <= bytes.size(); at += frameBytes) {
    int16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    out.push_back(v);
  }
  return out;
}

// Where the first run of at least `length` frames begins that never moves
// against the given way (+1 rising, -1 falling) and gets at least `change`
// along it; -1 when there is none.
long FindRun(const std::vector<int16_t>& s, int direction, size_t length, int change) {
  size_t begin = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if ((s[i] - s[i - 1]) * direction < 0) {
      begin = i;
      continue;
    }
    if (i - begin >= length && (s[i] - s[begin]) * direction >= change) return static_cast<long>(begin);
  }
  return -1;
}

class KeysBeforeDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::MakeTempFolder("keys-before-dispatch") + "/";
    savedMouseMode_ = g_Settings.MouseMode;
    savedWaveMode_ = g_Settings.MouseModeWave;
    savedScrubbing_ = g_Settings.ScrubbingMode;
    savedScrubMode_ = g_ScrubMode;
    savedScrubValue_ = g_ScrubValue;
  }
  void TearDown() override {
    StopPlayback(3);
    PumpUntil([] { return !IsPlaying() && !IsAnyUnitOpen(); });
    if (project_ && FindProjectDocument(project_)) {
      project_->pi_Edited = 0;
      project_->pi_Changes = 0;
      GetProjectFrame(project_)->SendMessage(WM_CLOSE, 0, 0);
      Pump();
    }
    g_Settings.MouseMode = savedMouseMode_;
    g_Settings.MouseModeWave = savedWaveMode_;
    g_Settings.ScrubbingMode = savedScrubbing_;
    g_ScrubMode = savedScrubMode_;
    g_ScrubValue = savedScrubValue_;
    SetPlaySpeed(1.0);
  }

  // The ramp file opened as a wave project in its own window, its view focused.
  ProjektInfo* OpenRamp(int frames, int offset, int step = 1) {
    const std::string wav = WriteRamp(dir_ + "ramp.wav", frames, offset, step);
    if (wav.empty()) return nullptr;
    project_ = OpenFileForCommandLine(wav.c_str());
    if (!project_) return nullptr;
    CVex4View* view = GetProjectView(project_);
    if (!view) return nullptr;
    view->SetFocus();
    view->LayoutProjectView();
    Pump();
    return project_;
  }

  ProjektInfo* project_ = nullptr;
  std::string dir_;
  LONG savedMouseMode_ = 0, savedWaveMode_ = 0, savedScrubbing_ = 0, savedScrubMode_ = 0;
  float savedScrubValue_ = 0.0f;
};

TEST_F(KeysBeforeDispatchTest, DigitsAndDeleteTypedIntoAPositionFieldAreNotShortcuts) {
  ProjektInfo* p = OpenRamp(44100, 0);
  ASSERT_NE(p, nullptr);
  const LONG length = p->pi_Length;
  p->pi_TimeFormat = TF_SAMPLES;
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 2000;
  CVex4View* view = GetProjectView(p);
  view->LayoutProjectView();
  Pump();
  CSmpteEdit* field = GetTimeEditWindow(view, 0, 0);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(TimeEditFieldKind(0, 0), TIME_FIELD_START);
  UpdateTimeFields(p, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD);

  // The user's shortcuts give "4" and keypad 1 the Delete command, as Delete
  // itself has it: each would cut the marked range out of the project.
  CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  ASSERT_NE(frame, nullptr);
  const HACCEL saved = frame->m_hAccelTable;
  const int n = ::CopyAcceleratorTable(saved, nullptr, 0);
  std::vector<ACCEL> entries(n);
  ::CopyAcceleratorTable(saved, entries.data(), n);
  UINT deleteCommand = 0;
  for (const ACCEL& a : entries)
    if (a.key == VK_DELETE && (a.fVirt & ~FNOINVERT) == FVIRTKEY) deleteCommand = a.cmd;
  ASSERT_NE(deleteCommand, 0u);
  entries.push_back({FVIRTKEY, '4', static_cast<WORD>(deleteCommand)});
  entries.push_back({FVIRTKEY, VK_NUMPAD1, static_cast<WORD>(deleteCommand)});
  frame->m_hAccelTable = ::CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));

  field->SetFocus();
  field->SendMessage(EM_SETSEL, 0, -1);
  Pump();
  for (int vk : {int{'4'}, int{'4'}, int{VK_NUMPAD1}, int{'0'}}) Press(vk);
  EXPECT_EQ(p->pi_Length, length) << "a key typed into the field ran a shortcut";
  Press(VK_RETURN);
  // The typed start lies past the range's end, which stays a border.
  EXPECT_EQ(std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right), 2000);
  EXPECT_EQ(std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right), 4410);
  // Delete in the field is the field's too.
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 2000;
  field->SetFocus();
  Pump();
  Press(VK_DELETE);
  EXPECT_EQ(p->pi_Length, length);

  // Outside the field the shortcut works.
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 2000;
  view->SetFocus();
  Pump();
  Press('4');
  EXPECT_EQ(p->pi_Length, length - 1000);

  ::DestroyAcceleratorTable(frame->m_hAccelTable);
  frame->m_hAccelTable = saved;
}

TEST_F(KeysBeforeDispatchTest, AKeysReleaseCarriesOutTheRestartHeldBackWhileItWasDown) {
  ProjektInfo* p = OpenRamp(30000, 0);
  ASSERT_NE(p, nullptr);
  // The whole project in a loop: playback runs until it is stopped.
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Length;
  SetProjectPlayFlags(p, 0);
  ASSERT_TRUE(PreLoadPlay(p));
  StartPlayback(p);
  ASSERT_TRUE(IsPlaying());
  RestartPlayback(p, 1);
  EXPECT_FALSE(IsPlaying());
  Key(VK_SHIFT, true);
  Pump();
  EXPECT_FALSE(IsPlaying()) << "the restart waits for the key to go up";
  Key(VK_SHIFT, false);
  Pump();
  EXPECT_TRUE(IsPlaying());

  // A project closed while its restart waited is not played.
  RestartPlayback(p, 1);
  EXPECT_FALSE(IsPlaying());
  p->pi_Edited = 0;
  p->pi_Changes = 0;
  GetProjectFrame(p)->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  ASSERT_EQ(FindProjectDocument(p), nullptr);
  project_ = nullptr;
  Press(VK_SHIFT);
  EXPECT_FALSE(IsPlaying());
}

TEST_F(KeysBeforeDispatchTest, LeftAndRightSteerAScrubWhileTheMouseButtonIsHeld) {
  ASSERT_FALSE(OutPath().empty());
  // A jogging scrub starts standing at the mouse, and the refill's absolute
  // mode leaves the speed alone: only the keys can move playback.
  g_Settings.MouseMode = MOUSE_RANGES | MOUSE_SCRUB_BIT;
  g_Settings.MouseModeWave = MOUSE_RANGES | MOUSE_SCRUB_BIT;
  g_Settings.ScrubbingMode = 2;
  g_ScrubMode = SCRUB_ABSOLUTE;
  // A slow scrub factor and a long project: even on the unpaced file device
  // playback takes several rounds of the loop to get far.
  g_ScrubValue = 0.05f;
  constexpr int kStep = 10, kOffset = 30000;
  ProjektInfo* p = OpenRamp(600000, kOffset, kStep);
  ASSERT_NE(p, nullptr);
  CVex4View* view = GetProjectView(p);
  const DisplayInfo& d = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
  const POINT press{d.di_Left + d.di_Width / 2, d.di_Top + d.di_Height / 2};
  const struct {
    int key;
    int direction;
  } rows[] = {{VK_LEFT, -1}, {VK_RIGHT, +1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key == VK_LEFT ? "Left" : "Right");
    std::remove(OutPath().c_str());
    POINT screen = press;
    ClientToScreen(view->m_hWnd, &screen);
    SetCursorPos(screen.x, screen.y);
    // The press prepares playback at normal speed and only then sets the
    // scrub's standing speed: the unpaced device would otherwise run on at
    // normal speed for as long as this thread is kept from running (to the
    // project's end on a loaded machine). Held, the refills wait for it.
    playback_test::HoldThread(true);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    playback_test::HoldThread(false);
    ASSERT_TRUE(IsViewMouseTracking());
    ASSERT_TRUE(IsPlaying());
    const LONG start = p->pi_RangeInfo.ri_Left;
    auto moved = [&](LONG from, LONG by) { return (GetPlayPosition(p) - from) * row.direction > by; };

    Key(row.key, true);
    Pump();
    EXPECT_DOUBLE_EQ(GetScrubKeySpeed(), row.direction * static_cast<double>(0.05f));
    EXPECT_EQ(IsScrubBackward(), row.direction < 0);
    // Farther than the buffers prepared at the start would carry it, and by
    // more than the buffers still in the device when the button goes up (the
    // stop drops them): what was played went past 20000 too.
    EXPECT_TRUE(PumpUntil([&] { return moved(start, 25000); })) << "playback did not move with the key";
    Key(row.key, false);
    Pump();
    // Released: playback stands where it got to, the cursor with it, and
    // the mouse scrub goes on.
    EXPECT_DOUBLE_EQ(GetScrubKeySpeed(), 0.0);
    EXPECT_DOUBLE_EQ(GetPlaySpeed(), 0.0);
    EXPECT_TRUE(IsViewMouseTracking());
    const LONG reached = p->pi_RangeInfo.ri_Left;
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, reached);
    EXPECT_GT((reached - start) * row.direction, 20000);

    // The button's release ends the scrub at the cursor the key left.
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(press.x, press.y));
    EXPECT_FALSE(IsViewMouseTracking());
    ASSERT_TRUE(PumpUntil([] { return !IsPlaying() && !IsAnyUnitOpen(); })) << [] {
      std::string t = "playing " + std::to_string(IsPlaying());
      for (int i = 0; i < 4; ++i)
        t += " | unit " + std::to_string(i) + " state " + std::to_string(g_AudioOutUnits[i].pu_State) + " in " +
             std::to_string(UnitBuffersInDevice(&g_AudioOutUnits[i])) + " handle " +
             std::to_string(g_AudioOutUnits[i].pu_Handle != nullptr) + " end " + std::to_string(g_AudioOutUnits[i].pu_EndState);
      return t;
    }();
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, reached);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, reached);

    // The device played the ramp the key's way, that far.
    const std::vector<int16_t> played = PlayedFirstChannel();
    ASSERT_FALSE(played.empty());
    EXPECT_GE(FindRun(played, row.direction, 20000, 50), 0) << played.size() << " frames played";
    const LONG farthest = ((row.direction > 0 ? *std::max_element(played.begin(), played.end())
                                              : *std::min_element(played.begin(), played.end())) + kOffset) * kStep;
    EXPECT_GT((farthest - start) * row.direction, 20000) << farthest;
  }
}

}  // namespace
