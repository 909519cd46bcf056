// Helpers for the platform layer's tests: a fresh folder with its own
// configuration home, and file records (folder and name) of files in it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Window.h"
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

// A visible top-level window of a class with the default window procedure
// (registered on first use), for tests that draw or track the mouse.
inline HWND MakeTestWindow(const char* className, const char* title, int x, int y, int width, int height) {
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, className, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = className;
    RegisterClass(&wc);
  }
  return CreateWindow(className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                      nullptr, nullptr);
}

}  // namespace kestrom::testing
