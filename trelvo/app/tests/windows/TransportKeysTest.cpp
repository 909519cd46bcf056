// The playback keys of a project window in the running application: the
// keys reach the playback commands through the main frame's accelerators
// and play on the file device; the remote key codes reach the remote keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Time.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/RemoteKeys.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

template <typename F>
bool PumpUntil(F done) {
  for (int i = 0; i < 1000; ++i) {
    host::test::PumpUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void Key(int vk, bool down) { host::user::KeyboardInput(vk, down, 0, false, 0, GetTickCount()); }

// A key pressed and released, with Shift held around it when asked.
void Press(int vk, bool shift) {
  if (shift) Key(VK_SHIFT, true);
  Key(vk, true);
  host::test::PumpUntilIdle();
  Key(vk, false);
  if (shift) Key(VK_SHIFT, false);
  host::test::PumpUntilIdle();
}

std::string OutPath() {
  const char* out = std::getenv("HOST_AUDIO_OUT");
  return out ? out : "";
}

// Playback has ended and the frame's timer closed its device, which writes
// the output file whole as it closes (the next playback's start would close
// it too, and write this playback's file in the place of the next one's).
bool PlayedOut() {
  return !IsPlaying() && !IsAnyUnitOpen() && host::test::ReadWholeFile(OutPath()).size() > 44;
}

TEST(TransportKeysTest, PlaybackKeysReachTheirCommands) {
  const std::string dir = host::test::MakeTempFolder("transport-keys");
  const std::string wav = dir + "/keys.wav";
  ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 0.3 sine 440").c_str()), 0);
  ASSERT_FALSE(OutPath().empty());
  ProjektInfo* project = OpenFileForCommandLine(wav.c_str());
  ASSERT_NE(project, nullptr);
  CVex4View* view = GetProjectView(project);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  host::test::PumpUntilIdle();

  // Shift+Space: play with preload, to the end on the file device.
  std::remove(OutPath().c_str());
  Press(VK_SPACE, true);
  ASSERT_TRUE(PumpUntil(PlayedOut));
  EXPECT_GE(host::test::ReadWholeFile(OutPath()).size(), host::test::ReadWholeFile(wav).size());

  // F4 to F8: the cut previews, each playing with its own mode.
  const struct {
    int key;
    DWORD mode;
  } previews[] = {{VK_F4, PF_OVER_CUT}, {VK_F5, PF_TO_CUT_START}, {VK_F6, PF_FROM_CUT_START},
                  {VK_F7, PF_TO_CUT_END}, {VK_F8, PF_FROM_CUT_END}};
  for (const auto& p : previews) {
    SetProjectPlayFlags(project, 0);
    std::remove(OutPath().c_str());
    Press(p.key, false);
    EXPECT_EQ(GetProjectPlayFlags(project) & PF_STATE_BITS & ~PF_INTO_LOOP, p.mode) << p.key;
    EXPECT_TRUE(PumpUntil(PlayedOut)) << p.key;
  }

  // Shift+R records only in a virtual project.
  Press('R', true);
  EXPECT_FALSE(IsRecordFlagSet());

  // The synchronisation driver's key codes reach the remote keys through
  // the main frame.
  CWnd* main = AfxGetMainWnd();
  ASSERT_NE(main, nullptr);
  main->SendMessage(WM_SYNC_DRIVER_KEY, REMOTE_FORWARD, 0);
  EXPECT_EQ(GetRemotePressedKey(), REMOTE_FORWARD);
  main->SendMessage(WM_SYNC_DRIVER_KEY, REMOTE_FORWARD + 1, 0);
  EXPECT_EQ(GetRemotePressedKey(), -1);

  CFrameWnd* frame = GetProjectFrame(project);
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::PumpUntilIdle();
  EXPECT_EQ(FindProjectDocument(project), nullptr);
}

}  // namespace
