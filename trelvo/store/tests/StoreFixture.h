// Shared set-up of the sample store's tests: a fresh data model root, a main
// frame on the test's thread and access to the crash log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/user/MessageQueue.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/store/GlobalInfo.h"

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(GetCrashLogPath());
    host::test::ResetScripts();
    ASSERT_NE(CreateDataModelRoot(), nullptr);
  }
  void TearDown() override {
    if (g_MainFrame) DestroyMainFrameWindow();
    FreeGlobalInfo();
    host::test::ResetScripts();
  }

  static std::string CrashLog() {
    std::ifstream in(GetCrashLogPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + needle.size())) ++n;
    return n;
  }

  // The texts of the message boxes shown since the last call.
  static std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (auto& r : host::test::TakeMessageBoxRecords()) texts.push_back(r.text);
    return texts;
  }

  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
};
