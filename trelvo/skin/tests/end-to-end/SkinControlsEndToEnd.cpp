// The control test window of the default skin on a real X server, bare and
// with openbox, at zoom 1.0 and 0.5: the server shows what the window drew
// from the generated skin, and dragging the fader and the knob with xdotool
// changes their values as the drag formulas say. With SKIN_SHOTS naming a
// folder, screenshots of the screen are left there.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/xsession/XSession.h"

namespace {

using xsession::Dump;

struct Param {
  bool openbox;
  double zoom;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The numbers after the first line that starts with `key`.
bool Numbers(const std::string& log, const std::string& key, std::vector<double>* out) {
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + " ", 0) != 0) continue;
    std::istringstream values(line.substr(key.size()));
    out->clear();
    double v;
    while (values >> v) out->push_back(v);
    return true;
  }
  return false;
}

// The value of the last line that starts with `key`.
bool Last(const std::string& log, const std::string& key, double* value) {
  std::istringstream in(log);
  std::string line;
  bool found = false;
  while (std::getline(in, line))
    if (line.rfind(key + " ", 0) == 0) {
      *value = std::atof(line.substr(key.size()).c_str());
      found = true;
    }
  return found;
}

class SkinControlsEndToEnd : public ::testing::TestWithParam<Param> {
 protected:
  void TearDown() override {
    xsession::Kill(program);
    if (!home.empty()) std::filesystem::remove_all(home);
  }
  // Waits until the server shows what the window last presented, once it
  // presented a painted picture (many colours, not the blank first frame)
  // that passes `ready`.
  bool ShowsTheDump(Dump* d, const std::function<bool(const Dump&)>& ready = nullptr) {
    return xsession::WaitFor(
        [&] {
          if (!xsession::ReadDump(dumps, window, d)) return false;
          std::set<uint32_t> colours(d->image.pixels.begin(), d->image.pixels.end());
          if (colours.size() <= 50 || (ready && !ready(*d))) return false;
          return xsession::Differences(display, window, *d) == 0;
        },
        10000);
  }
  void Do(const std::vector<std::string>& args) {
    ASSERT_TRUE(xsession::Xdotool(session.Name(), args));
    ASSERT_TRUE(xsession::Settle(display, window));
  }
  std::string Log() { return ReadAll(log); }
  void Shot(const std::string& name) {
    if (const char* folder = std::getenv("SKIN_SHOTS")) {
      setenv("DISPLAY", session.Name().c_str(), 1);
      xsession::Screenshot(std::string(folder) + "/" + name);
    }
  }

  xsession::Session session;
  Display* display = nullptr;
  pid_t program = -1;
  xsession::Window window = 0;
  std::string home, dumps, log;
};

TEST_P(SkinControlsEndToEnd, DrawnFromTheSkinAndDraggedByTheMouse) {
  const Param p = GetParam();
  std::string why;
  bool skip = false;
  if (!session.Start(p.openbox, &why, &skip, 640, 480)) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }
  if (xsession::Which("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  display = session.X();
  char folder[] = "/tmp/skin-controls-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  home = folder;
  dumps = home + "/shown";
  log = home + "/log.txt";
  std::filesystem::create_directories(dumps);
  char zoom[16];
  std::snprintf(zoom, sizeof zoom, "%.2f", p.zoom);
  program = xsession::Spawn({CONTROLS_PROGRAM, log, zoom, SKIN_FOLDER, BITMAP_FOLDER},
                            {"DISPLAY=" + session.Name(), "HOST_DISPLAY=x11", "HOST_CONFIG_HOME=" + home,
                             "HOST_DISPLAY_DUMP=" + dumps},
                            home + "/output.txt");
  ASSERT_GT(program, 0);
  ASSERT_TRUE(xsession::WaitFor([&] { return Log().find("READY") != std::string::npos; }, 10000)) << Log();
  ASSERT_TRUE(xsession::WaitFor([&] { return (window = xsession::FindWindowOf(display, program)) != 0; }, 10000));
  std::vector<double> fader, knob;
  ASSERT_TRUE(Numbers(Log(), "FADER", &fader) && fader.size() == 6) << Log();
  ASSERT_TRUE(Numbers(Log(), "KNOB", &knob) && knob.size() == 6) << Log();

  // The server shows what the window drew, and that is the skin's pictures.
  // The server shows what the window drew, and that is the skin's pictures:
  // the lit lamp of the mute button (red) among them.
  auto muteIsLit = [&](const Dump& d) {
    const int x = static_cast<int>((130 + 8) * p.zoom), y = static_cast<int>((20 + 8) * p.zoom);
    if (x >= d.image.width || y >= d.image.height) return false;
    const uint32_t mute = d.image.Pixel(x, y);
    return ((mute >> 16) & 255) > 2 * ((mute >> 8) & 255);
  };
  Dump first;
  ASSERT_TRUE(ShowsTheDump(&first, muteIsLit)) << xsession::Differences(display, window, first) << " pixels differ";
  Shot(std::string("controls-") + (p.openbox ? "openbox" : "bare") + "-" + zoom + ".png");

  const std::string id = std::to_string(window);
  // The window is the client area: pixels are window units times the zoom.
  auto px = [&](double units) { return static_cast<int>(units * p.zoom); };
  auto units = [&](int pixel) { return static_cast<int>(pixel / p.zoom); };

  // The fader: grabbed at its handle and moved up; absolute dragging adds
  // (anchor - y) / (height - handle length) in window units.
  const double fx = fader[0], fy = fader[1], fh = fader[3], handle = fader[4], fv = fader[5];
  const int grabX = px(fx + 8);
  const int grabY = px(fy + static_cast<int>((fh - handle) * (1 - fv)) + handle / 2);
  const int dragTo = grabY - 23;
  Do({"mousemove", "--window", id, std::to_string(grabX), std::to_string(grabY), "mousedown", "1"});
  Do({"mousemove", "--window", id, std::to_string(grabX), std::to_string(grabY - 10)});
  Do({"mousemove", "--window", id, std::to_string(grabX), std::to_string(dragTo), "mouseup", "1"});
  const double expectedFader = fv + (units(grabY) - units(dragTo)) / (fh - handle);
  double released = -1;
  ASSERT_TRUE(xsession::WaitFor([&] { return Last(Log(), "RELEASE FADER", &released); }, 10000)) << Log();
  EXPECT_NEAR(released, expectedFader, 1e-3) << Log();

  // The next press must not count as the second half of a double-click.
  const auto releasedAt = std::chrono::steady_clock::now();
  xsession::WaitFor([&] { return std::chrono::steady_clock::now() - releasedAt > std::chrono::milliseconds(650); }, 2000);

  // The knob follows the pointer's angle around its centre:
  // 0.5 + atan2(dx, -dy) / (5 pi / 3).
  const double cx = knob[0] + knob[2], cy = knob[1] + knob[3];
  Do({"mousemove", "--window", id, std::to_string(px(cx)), std::to_string(px(cy - 6)), "mousedown", "1"});
  Do({"mousemove", "--window", id, std::to_string(px(cx + 10)), std::to_string(px(cy - 1))});
  const int kx = px(cx + 10), ky = px(cy);
  Do({"mousemove", "--window", id, std::to_string(kx), std::to_string(ky)});
  Do({"mouseup", "1"});
  const double dx = units(kx) - cx, dy = units(ky) - cy;
  const double expectedKnob = 0.5 + std::atan2(dx, -dy) / (5 * M_PI / 3);
  ASSERT_TRUE(xsession::WaitFor([&] { return Last(Log(), "RELEASE KNOB", &released); }, 10000)) << Log();
  EXPECT_NEAR(released, expectedKnob, 1e-3) << Log();

  // What the server shows afterwards is again what the window drew.
  Dump after;
  ASSERT_TRUE(ShowsTheDump(&after)) << xsession::Differences(display, window, after) << " pixels differ";
  EXPECT_NE(after.image.pixels, first.image.pixels);
  Shot(std::string("controls-") + (p.openbox ? "openbox" : "bare") + "-" + zoom + "-dragged.png");
}

INSTANTIATE_TEST_SUITE_P(DesktopsAndZooms, SkinControlsEndToEnd,
                         ::testing::Values(Param{false, 1.0}, Param{false, 0.5}, Param{true, 1.0}, Param{true, 0.5}),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(info.param.openbox ? "Openbox" : "Bare") +
                                  (info.param.zoom == 1.0 ? "Zoom100" : "Zoom50");
                         });

}  // namespace
