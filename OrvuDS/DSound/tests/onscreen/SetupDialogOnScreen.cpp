// The setup dialog on the X display of setup-dialog-end-to-end.sh (bare,
// or under openbox with QUARNDS_WM "openbox"): it shows with its title and
// filled combo boxes; a screenshot goes to $QUARNDS_SHOTS. Escape closes it
// unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "OrvuDS/DSound/tests/QuarnTestSupport.h"
#include "common/xsession/XSession.h"
#include "host/kernel/Modules.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"

namespace {

using namespace quarnds_test;

TEST(SetupDialogOnScreen, TheDialogShowsItsDevicesAndSizes) {
  const char* wm = std::getenv("QUARNDS_WM");
  const bool openbox = wm && std::string(wm) == "openbox";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run by setup-dialog-end-to-end.sh";
  host::dsound::test::SetDevices(StandardDevices());
  ClearSettings();

  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = "QuarnOnScreenOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "QuarnOnScreenOwner", "Sequencer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640,
                              420, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(owner, nullptr);
  TestHost host;
  IOrvuDriver* driver = host.MakeDriver();
  ASSERT_NE(driver, nullptr);

  const char* shots = std::getenv("QUARNDS_SHOTS");
  const std::string shot =
      shots && *shots ? std::string(shots) + "/setup-dialog-" + (openbox ? "openbox" : "bare") + ".png" : "";
  xsession::DialogUser user;
  user.Start("^Orvu DirectSound Driver Setup$", {"key Escape"}, shot);
  const bool changed = driver->Setup(&owner);
  user.Join();
  EXPECT_FALSE(user.Window().empty()) << "no dialog showed";
  EXPECT_TRUE(user.Closed());
  EXPECT_FALSE(changed);

  const std::vector<host::test::DialogRecord> records = host::test::TakeDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].caption, "Orvu DirectSound Driver Setup");
  EXPECT_FALSE(records[0].scripted) << "a user closed it";
  std::map<int, std::string> texts;
  for (const host::test::ControlRecord& c : records[0].controls) texts[c.id] = c.text;
  EXPECT_EQ(texts[IDC_DS_INPUT], "No Driver");
  EXPECT_EQ(texts[IDC_DS_OUTPUT], "Primary Sound Driver");
  EXPECT_EQ(texts[IDC_DS_BUFFERSIZE], "") << "nothing stored yet: no size chosen";
  host.DropDriver(driver);
  DestroyWindow(owner);
  host::dsound::test::ResetDevices();
}

}  // namespace
