// A profile file of its own for each test: ProfilePath points into a fresh
// folder while the fixture lives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/app/Profile.h"

class ProfileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::MakeTempFolder("shell");
    saved_ = ProfilePath();
    profile_ = dir_ + "/trelvo.ini";
    host::CopyBounded(ProfilePath(), kProfilePathSize, profile_.c_str());
  }
  void TearDown() override {
    host::CopyBounded(ProfilePath(), kProfilePathSize, saved_.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string Contents() const { return host::test::ReadWholeFile(profile_); }

  std::string dir_, saved_, profile_;
};
