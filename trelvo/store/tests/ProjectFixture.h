// Set-up of the project tests: the full settings-defaults step (root, first
// pages, built-in settings), a main frame, a fresh temporary folder and
// helpers that make WAV fixtures with the reference tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/tests/StoreFixture.h"

class ProjectFixture : public StoreFixture {
 protected:
  void SetUp() override {
    std::remove(GetCrashLogPath());
    host::test::ResetScripts();
    dir_ = host::test::MakeTempFolder("project");
    host::test::SetConfigHome(dir_ + "/config");
    ASSERT_NE(InitGlobalInfo(), 0);
    ASSERT_NE(CreateMainFrameWindow(), nullptr);
  }

  void TearDown() override {
    StoreFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Runs a shell command; returns its exit status.
  static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

  // A WAV made by sox: `options` are sox options for the output (bits, rate,
  // channels), `synth` the generator.
  std::string MakeWav(const std::string& name, const std::string& options, const std::string& synth = "synth 0.5 sine 440") {
    std::string path = dir_ + "/" + name;
    EXPECT_EQ(Run("sox -n " + options + " '" + path + "' " + synth), 0) << name;
    return path;
  }

  // Runs a shell command and returns what it printed.
  static std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* f = popen((command + " 2>&1").c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      pclose(f);
    }
    return out;
  }

  std::string dir_;
};
