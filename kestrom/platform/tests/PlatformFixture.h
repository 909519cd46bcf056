// Helpers for the platform layer's tests: a fresh folder with its own
// configuration home, and file records (folder and name) of files in it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "kestrom/platform/Files.h"

namespace kestrom::testing {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = host::test::MakeTempFolder("kestrom");
    host::test::SetConfigHome(folder_ + "/config");
  }
  FileSpec MakeFileSpec(const std::string& name) const {
    FileSpec fileSpec{};
    PathToFileSpec((folder_ + "/" + name).c_str(), &fileSpec);
    return fileSpec;
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

}  // namespace kestrom::testing
