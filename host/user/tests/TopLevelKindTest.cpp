// What the display is told of a top-level window's kind: menus, drop-down
// lists and tool tips are transient (no desktop frame, shown over
// everything); a floating tool window owned by its frame, with a title and
// not kept on top, is a window the desktop manages and stacks with its owner.
#include <gtest/gtest.h>

#include <string>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/DisplayHook.h"
#include "host/user/Window.h"
#include "host/user/tests/TestWindows.h"

namespace {

TEST(TopLevelKindTest, MenusListsAndTipsAreTransientAndOwnedToolWindowsAreManaged) {
  HWND frame = testwin::Make(WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, 0, 0, "frame");
  ASSERT_NE(frame, nullptr);
  struct Case {
    const char* what;
    const char* cls;
    DWORD style, exStyle;
    const char* title;
    bool owned;
    bool transient, decorated, dialog;
  };
  const DWORD tool = WS_EX_TOOLWINDOW, tip = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  const Case cases[] = {
      // A skinned console: captionless, titled, owned, not kept on top.
      {"floating console", "Recorder", WS_POPUP, tool, "Transport Console", true, false, false, false},
      {"floating console, bordered", "Recorder", WS_POPUP | WS_BORDER, tool, "Parameters", true, false, false, false},
      // A program's own tip: kept on top, untitled or titled.
      {"own tip", "Recorder", WS_POPUP | WS_BORDER, tip, "", false, true, false, false},
      {"titled tip", "Recorder", WS_POPUP | WS_BORDER, tip, "Probe tip", true, true, false, false},
      // A list chooser popped up at the pointer: untitled.
      {"list chooser", "Recorder", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, tool, "", true, true, false, false},
      {"system tip", TOOLTIPS_CLASS, WS_POPUP, tip, "", true, true, false, false},
      // Not tool windows, or captioned: never transient.
      {"splash picture", "Recorder", WS_POPUP, 0, "", true, false, false, false},
      {"captioned tool window", "Recorder", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, tool, "Visualisation",
       true, false, true, true},
      {"untitled plain popup", "Recorder", WS_POPUP | WS_BORDER, 0, "", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = testwin::Make(c.style, 10, 10, 120, 40, c.owned ? frame : nullptr, 0, c.exStyle, c.title, c.cls);
    ASSERT_NE(w, nullptr);
    host::user::TopLevelInfo info;
    ASSERT_TRUE(host::user::DescribeTopLevel(w, &info));
    EXPECT_EQ(info.transient, c.transient);
    EXPECT_EQ(info.decorated, c.decorated);
    EXPECT_EQ(info.dialog, c.dialog);
    EXPECT_EQ(info.owner, c.owned ? frame : nullptr);
    DestroyWindow(w);
  }

  // A combo box's drop-down list stays transient.
  HWND combo = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 100, 120, frame,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  HWND list = nullptr;
  for (HWND top : host::user::TopLevelStacking()) {
    host::user::TopLevelInfo info;
    if (host::user::DescribeTopLevel(top, &info) && info.className == "ComboLBox") {
      list = top;
      EXPECT_TRUE(info.transient);
    }
  }
  EXPECT_NE(list, nullptr) << "the combo box made no drop-down list";
  DestroyWindow(frame);
  testwin::Pump();
}

}  // namespace
