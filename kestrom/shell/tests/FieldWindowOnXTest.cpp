// A window built from an object list on an X server: the test program shows
// its fields under Xvfb, and what the server shows equals, pixel for pixel,
// what the window drew (the display's dump), before and after a user clicks a
// check box, types a value and opens a field's popup list; on a bare server and under openbox, whose
// frame holds the window. Skipped when Xvfb (or openbox) is not installed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/xsession/XSession.h"
#include "host/base/tests/TestFiles.h"

namespace {

using xsession::Dump;

// The parameter: whether openbox manages the windows.
class FieldWindowOnXTest : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override {
    xsession::Kill(program);
    if (!home.empty()) std::filesystem::remove_all(home);
  }

  // Waits until the server shows what the program last presented.
  bool ShowsTheDump(Window w, Dump* d) {
    return xsession::WaitFor(
        [&] { return xsession::ReadDump(dumps, w, d) && xsession::Differences(display, w, *d) == 0; }, 10000);
  }
  // Input by xdotool, and the program done with it.
  void Xdotool(Window w, const std::vector<std::string>& args) {
    ASSERT_TRUE(xsession::Xdotool(session.Name(), args));
    ASSERT_TRUE(xsession::Settle(display, w));
  }

  xsession::Session session;
  Display* display = nullptr;
  pid_t program = -1;
  std::string home, dumps;
};

TEST_P(FieldWindowOnXTest, TheServerShowsWhatTheWindowDrew) {
  std::string why;
  bool skip = false;
  if (!session.Start(GetParam(), &why, &skip)) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }
  display = session.X();
  home = host::test::MakeTempFolder("fieldwindow");
  dumps = home + "/shown";
  std::filesystem::create_directories(dumps);
  const std::string demo = xsession::PrivateProgram(FIELD_WINDOW_PROGRAM, home + "/program");
  ASSERT_FALSE(demo.empty());
  program = xsession::Spawn({demo}, {"DISPLAY=" + session.Name(), "HOST_DISPLAY=x11", "HOST_CONFIG_HOME=" + home,
                                     "HOST_DISPLAY_DUMP=" + dumps});
  ASSERT_GT(program, 0);
  Window w = 0;
  ASSERT_TRUE(xsession::WaitFor([&] { return (w = xsession::FindWindowOf(display, program)) != 0; }, 10000))
      << "no window shows";

  Dump first;
  ASSERT_TRUE(ShowsTheDump(w, &first)) << xsession::Differences(display, w, first) << " pixels differ";
  // The fields are drawn: ink in the check box, the value fields and the bars.
  int inked = 0;
  for (uint32_t p : first.image.pixels) inked += p == 0x000000;
  EXPECT_GT(inked, 2000);

  if (xsession::Which("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed: the input half is skipped";
  // A click on the check box and a typed volume.
  const std::string id = std::to_string(w);
  Xdotool(w, {"mousemove", "--window", id, "18", "140", "click", "1"});
  Xdotool(w, {"mousemove", "--window", id, "100", "38", "click", "1"});
  Xdotool(w, {"type", "--window", id, "42"});
  Dump after;
  ASSERT_TRUE(ShowsTheDump(w, &after)) << xsession::Differences(display, w, after) << " pixels differ";
  // Both changes have reached the picture.
  int box = 0, volume = 0;
  for (int y = 134; y < 149; ++y)
    for (int x = 12; x < 27; ++x) box += after.image.Pixel(x, y) != first.image.Pixel(x, y);
  for (int y = 32; y < 46; ++y)
    for (int x = 90; x < 130; ++x) volume += after.image.Pixel(x, y) != first.image.Pixel(x, y);
  EXPECT_GT(box, 0) << "the check box did not change";
  EXPECT_GT(volume, 0) << "the typed volume does not show";

  // A press on the mode field pops up its values over the field; Escape
  // closes the list again, and the window shows as drawn. (What the mouse
  // and keys choose in the list is the popup's own test.)
  Xdotool(w, {"mousemove", "--window", id, "120", "99", "mousedown", "1"});
  EXPECT_TRUE(xsession::WaitFor([&] { return xsession::WindowsOf(display, program) >= 2; }, 10000))
      << "no popup list shows";
  Xdotool(w, {"mouseup", "1"});
  if (xsession::WindowsOf(display, program) >= 2) Xdotool(w, {"key", "--window", id, "Escape"});
  EXPECT_TRUE(xsession::WaitFor([&] { return xsession::WindowsOf(display, program) == 1; }, 10000))
      << "the popup list stays";
  Dump closed;
  EXPECT_TRUE(ShowsTheDump(w, &closed)) << xsession::Differences(display, w, closed) << " pixels differ";

  // The desktop's close request ends the program normally.
  xsession::RequestClose(display, w);
  int status = 0;
  ASSERT_TRUE(xsession::WaitExit(program, 10000, &status));
  program = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FieldWindowOnXTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Openbox" : "Bare");
                         });

}  // namespace
