// What the end-to-end programs of the audio editor share: the running
// application as the test environment (its profile in $E2E_WORK) and its
// messages handled once the X events of a step have arrived; the X session
// (xdotool, windows, dialog users) is common/xsession's. Included by one
// test program each, which defines the application object gApp.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/xsession/XSession.h"
#include "host/afx/Afx.h"
#include "host/display/Display.h"
#include "host/base/Strings.h"
#include "host/kernel/Time.h"
#include "host/user/DisplayHook.h"
#include "host/user/MessageQueue.h"
#include "host/user/Scripted.h"
#include "host/user/Timers.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"

extern CVex4App gApp;

namespace {

std::string gWork;

class RunningApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* work = std::getenv("E2E_WORK");
    ASSERT_NE(work, nullptr) << "E2E_WORK is not set";
    gWork = work;
    host::CopyBounded(ProfilePath(), kProfilePathSize, (gWork + "/trelvo.ini").c_str());
    // These runs open their projects themselves: no start wizard, and no
    // recording VIP at start (the default option words without 0x2000).
    WriteIniInt("Tip", "StartUp", 1);
    WriteIniInt("Factors", "Flags", 605072387 & ~0x2000);
    ASSERT_TRUE(AfxWinInit(GetModuleHandle(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL));
    ASSERT_TRUE(gApp.InitInstance());
  }
  void TearDown() override {
    // What a failed test left changed is not saved: no question waits for
    // a user who is not there.
    if (g_GlobalInfo)
      for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
        for (auto* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p)) p->pi_Changes = p->pi_Edited = 0;
    if (CWnd* main = gApp.m_pMainWnd) main->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    for (int i = 0; i < 50 && host::test::PumpUntilIdle(); ++i) {
    }
    gApp.ExitInstance();
  }
};
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new RunningApplication);

// Pumps until `done()` holds, `seconds` at most.
template <typename F>
bool PumpUntil(F done, int seconds = 10) {
  return host::test::PumpUntil(done, seconds * 100);
}

// Pumps until `done()` holds, `ms` of wall time at most (a check that takes
// a while, such as reading the screen, does not stretch the deadline).
template <typename F>
bool PumpFor(F done, int ms = 10000) {
  return xsession::WaitFor(
      [&] {
        host::test::PumpUntilIdle();
        return done();
      },
      ms);
}

// Lets the X events of the last command arrive and be handled: the display
// reads what the server holds for the program, the messages are handled,
// and what was drawn goes to the server (with what came back meanwhile).
// What the program defers to its timers (the frame's 30 ms timer) is done
// once two more timer messages have come and gone.
inline void Settle() {
  host::display::SyncWithServer();
  host::test::PumpUntilIdle();
  const DWORD self = GetCurrentThreadId();
  const uint64_t until = host::user::TimerDispatchCount(self) + 2;
  host::test::PumpUntil(
      [&] { return host::user::TimerDispatchCount(self) >= until || !host::user::TimerDueSoon(self); }, 500);
  host::display::SyncWithServer();
  host::test::PumpUntilIdle();
}

// Pumps until a timer of this thread has fired `ticks` times, `ms` apart:
// the program's own timers of that period have had as many turns (for a
// check that something has stopped).
inline int gTimerTicks = 0;
inline bool PumpTimerTicks(UINT ms, int ticks) {
  gTimerTicks = 0;
  const UINT_PTR id = SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT_PTR, DWORD) { ++gTimerTicks; });
  const bool ticked = host::test::PumpUntil([&] { return gTimerTicks >= ticks; }, 1000);
  KillTimer(nullptr, id);
  return ticked;
}

// A press held as a hand holds it before it drags: the draw mode's click
// time (a move sooner than that counts as part of a click, not a drag).
inline void HoldPressed(const ProjektInfo* project) {
  const DWORD from = GetTickCount(), hold = DrawModeClickTime(project);
  host::test::PumpUntil([&] { return GetTickCount() - from >= hold; }, 1000);
}

using xsession::Capture;
using xsession::DialogUser;

// xdotool on $DISPLAY (arguments as one line), with a retry when the busy
// server refuses a connection.
inline bool Xdo(const std::string& arguments) { return xsession::XdotoolLine(arguments); }

// The X window whose title matches the pattern, once it shows (10 s).
inline std::string XWindowTitled(const std::string& pattern) { return xsession::FindWindowByTitle(pattern); }
}  // namespace
