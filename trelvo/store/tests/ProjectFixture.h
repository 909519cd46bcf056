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
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/StoreFixture.h"

class ProjectFixture : public StoreFixture {
 protected:
  // An object [start, end) on `track` playing `channel` of `source` from
  // `sourceStart`, sorted in; the channel's user count is taken.
  static PlayListEntry* PlaceObject(SampleInfo* track, ProjektInfo* source, SampleInfo* channel, LONG start, LONG end,
                                    LONG sourceStart) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    o->ple_SI = channel;
    o->ple_PI = source;
    o->ple_StartZeit = start;
    o->ple_EndZeit = end;
    o->ple_SourceStart = sourceStart;
    o->ple_SourceEnd = sourceStart + (end - start);
    o->ple_TimeStamp = -1;
    LockSample(channel);
    InsertObjectSorted(o, track);
    return o;
  }

  void SetUp() override {
    host::test::ResetScripts();
    dir_ = host::test::MakeTempFolder("project");
    host::test::SetConfigHome(dir_ + "/config");
    // After the configuration folder is set: the host keeps the emptied log there.
    ClearCrashLog();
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
