// What the end-to-end programs of the audio editor share: the running
// application as the test environment (its profile in $E2E_WORK), pumping
// its messages while X events arrive, and xdotool with a retry. Included by
// one test program each, which defines the application object gApp.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/afx/Afx.h"
#include "host/base/Strings.h"
#include "host/user/MessageQueue.h"
#include "host/user/Scripted.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/app/Vex4App.h"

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

// Lets the X events of the last command arrive and be handled.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    host::test::PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// xdotool on the X window that shows the main frame, with a retry when the
// busy server refuses a connection.
bool Xdo(const std::string& arguments) {
  for (int i = 0; i < 20; ++i) {
    if (std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace
