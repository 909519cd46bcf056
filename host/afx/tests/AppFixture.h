// The test application set up for one test: a fresh configuration folder,
// the application started (its main frame shown, headless) and torn down.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "TestApp.h"
#include "host/base/Config.h"
#include "host/user/Scripted.h"

// A new empty folder under $TMPDIR.
std::string MakeTempFolder(const char* tag);

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the application's message loop until nothing is waiting.
  void Pump();
  // Sends a menu or accelerator command to the main frame (as WM_COMMAND).
  void Command(UINT id);
  CTestDoc* NewDocument();
  CMainFrame* Frame() const { return static_cast<CMainFrame*>(app->m_pMainWnd); }
  CChildFrame* ActiveChild() const;

  std::string home;
  std::unique_ptr<CTestApp> app;
};
