// Shared set-up of the sample store's tests: a fresh data model root, a main
// frame on the test's thread and access to the crash log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/user/MessageQueue.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/store/GlobalInfo.h"

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCrashLog();
    host::test::ResetScripts();
    ASSERT_NE(CreateDataModelRoot(), nullptr);
  }
  void TearDown() override {
    if (g_MainFrame) DestroyMainFrameWindow();
    FreeGlobalInfo();
    host::test::ResetScripts();
  }

  // The crash log lies beside the program, where the host may keep it in
  // its store: it is emptied and read through the host's paths. (Emptied,
  // not deleted: a log an earlier run left beside the program is then
  // hidden by the store's empty copy.)
  static void ClearCrashLog() {
    HANDLE f = CreateFile(GetCrashLogPath(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }
  static std::string CrashLog() {
    std::ifstream in(host::ToHostPath(GetCrashLogPath(), host::PathUse::Read), std::ios::binary);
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
