// The four customizable bars of the running program: one button table for
// all of them with the image index of every button, the buttons of each
// bar from its resource or from the layout stored for a workspace, and the
// tool tips with the commands' names and keys.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/afx/Afx.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/settings/Toolbars.h"

extern CVex4App gApp;

namespace {

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(gApp.m_pMainWnd); }

// The bar's buttons as (command, image), separators as (0, -1).
std::vector<std::pair<UINT, int>> Buttons(CToolBar& bar) {
  std::vector<std::pair<UINT, int>> out;
  for (int i = 0; i < bar.GetCount(); ++i) {
    UINT id, style;
    int image;
    bar.GetButtonInfo(i, id, style, image);
    out.emplace_back(id, (LOWORD(style) & TBSTYLE_SEP) ? -1 : image);
  }
  return out;
}

TEST(ToolbarButtons, OneTableGivesEveryButtonItsImage) {
  ASSERT_NE(Frame(), nullptr);
  ASSERT_EQ(BuildButtonTable(Frame()), 91);
  const std::vector<ToolbarButtonEntry>& table = ToolbarButtonTable();
  const struct {
    UINT command;
    int image;
    UINT resource;
  } probes[] = {{32907, 0, 2},     {57603, 3, 2},     {33271, 23, 2},    {32768, 30, 3},   {32772, 40, 3},
                {33182, 58, 3},    {33024, 61, 165},  {32937, 69, 165},  {33351, 73, 258}, {33302, 83, 258}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.command);
    int found = 0;
    for (const ToolbarButtonEntry& e : table)
      if (e.command == p.command) {
        ++found;
        EXPECT_EQ(e.image, p.image);
        EXPECT_EQ(e.resource, p.resource);
      }
    EXPECT_EQ(found, 1);
  }
  int separators = 0;
  for (const ToolbarButtonEntry& e : table) separators += e.command == 0;
  EXPECT_EQ(separators, 91 - 73);
}

TEST(ToolbarButtons, TheBarsHoldTheirResourcesButtonsAtTheirSizes) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  const std::vector<std::pair<UINT, int>> mouse = Buttons(frame->m_wndMouseMode);
  const std::vector<std::pair<UINT, int>> expected = {
      {33351, 73}, {33010, 74}, {33012, 75}, {33013, 76}, {0, -1}, {33578, 77}, {33740, 78},
      {0, -1},     {33137, 79}, {33139, 80}, {33135, 81}, {0, -1}, {33198, 82}, {33302, 83}};
  EXPECT_EQ(mouse, expected);
  EXPECT_EQ(frame->m_wndTools.GetCount(), 30);
  EXPECT_EQ(frame->m_wndPosition.GetCount(), 35);
  EXPECT_EQ(frame->m_wndRange.GetCount(), 12);
  EXPECT_EQ(frame->m_wndTools.SendMessage(TB_GETBUTTONSIZE), MAKELONG(26, 26));
}

TEST(ToolbarButtons, ToolTipsNameTheCommandAndItsKeys) {
  ASSERT_NE(Frame(), nullptr);
  EXPECT_EQ(ToolbarTipText(32983), "Open Audio File [W]");
  EXPECT_EQ(ToolbarTipText(32907), "New Virtual Project [E]");
  EXPECT_EQ(ToolbarTipText(33302), "Zoom Mouse Mode");
  // A text without a line break is the tip as a whole.
  EXPECT_EQ(ToolbarTipText(32969).rfind("Undo last Undo action", 0), 0u);
  // The bar answers the tip's request with that text.
  NMTTDISPINFO info{};
  info.hdr.hwndFrom = reinterpret_cast<HWND>(Frame()->m_wndMouseMode.SendMessage(TB_GETTOOLTIPS));
  info.hdr.idFrom = 33351;
  info.hdr.code = TTN_NEEDTEXT;
  Frame()->m_wndMouseMode.SendMessage(WM_NOTIFY, 33351, reinterpret_cast<LPARAM>(&info));
  ASSERT_NE(info.lpszText, nullptr);
  EXPECT_STREQ(info.lpszText, "Universal Mode");
}

TEST(ToolbarButtons, AStoredLayoutOfAWorkspaceGivesTheBarItsButtons) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CUniToolBar& bar = frame->m_wndMouseMode;
  auto store = [](const char* section, const char* value) {
    ToolbarProfileScope scope;
    WriteIniString(section, "193991", value);
  };
  EXPECT_EQ(BarLayoutSection(19399, 0), "19399");
  EXPECT_EQ(BarLayoutSection(19394, 11), "19394_11");
  EXPECT_EQ(BarLayoutSection(19394, 1), "19394_1");
  EXPECT_EQ(BarLayoutKey(19394), "193941");
  // Any bar takes any button of the table, with its image; a command the
  // table lacks is dropped.
  store("19399_11", "4,32772,0,12345,33351,");
  ASSERT_TRUE(bar.LoadBarLayout(19399, 258, 11));
  EXPECT_EQ(Buttons(bar), (std::vector<std::pair<UINT, int>>{{32772, 40}, {0, -1}, {33351, 73}}));
  // An unreadable number counts as 0, and so does one past the end.
  store("19399_11", "3,abc,33351");
  ASSERT_TRUE(bar.LoadBarLayout(19399, 258, 11));
  EXPECT_EQ(Buttons(bar), (std::vector<std::pair<UINT, int>>{{0, -1}, {33351, 73}, {0, -1}}));
  // A count of 0 leaves one separator.
  store("19399_11", "0,");
  ASSERT_TRUE(bar.LoadBarLayout(19399, 258, 11));
  EXPECT_EQ(Buttons(bar), (std::vector<std::pair<UINT, int>>{{0, -1}}));
  // A count of 1 whose command is dropped leaves the bar empty.
  store("19399_11", "1,12345,");
  ASSERT_TRUE(bar.LoadBarLayout(19399, 258, 11));
  EXPECT_EQ(bar.GetCount(), 0);
  // Workspace 0 has nothing stored: the resource's buttons; saved as the
  // count and the commands.
  store("19399", nullptr);
  ASSERT_TRUE(bar.LoadBarLayout(19399, 258, 0));
  EXPECT_EQ(bar.GetCount(), 14);
  bar.SaveBarLayout(19399, 258, 0);
  {
    ToolbarProfileScope scope;
    EXPECT_EQ(GetIniCString("19399", "193991", ""),
              "14,33351,33010,33012,33013,0,33578,33740,0,33137,33139,33135,0,33198,33302,");
  }
  store("19399", nullptr);
  store("19399_11", nullptr);
}

TEST(ToolbarButtons, TheResetCommandsGiveTheBarsTheirResourceButtonsAgain) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  auto store = [](const char* key, const char* section, const char* value) {
    ToolbarProfileScope scope;
    WriteIniString(section, key, value);
  };
  const std::vector<std::pair<UINT, int>> tools = Buttons(frame->m_wndTools);
  const std::vector<std::pair<UINT, int>> mouse = Buttons(frame->m_wndMouseMode);
  store("193991", "19399", "1,32772,");
  store("593921", "59392", "2,33302,33351,");
  ASSERT_TRUE(frame->m_wndMouseMode.LoadBarLayout(19399, 258, 0));
  ASSERT_TRUE(frame->m_wndTools.LoadBarLayout(59392, 2, 0));
  ASSERT_EQ(frame->m_wndMouseMode.GetCount(), 1);
  // "Mouse Mode" resets that bar only.
  frame->SendMessage(WM_COMMAND, 33525, 0);
  EXPECT_EQ(Buttons(frame->m_wndMouseMode), mouse);
  EXPECT_EQ(frame->m_wndTools.GetCount(), 2);
  // "Reset all" resets every bar.
  ASSERT_TRUE(frame->m_wndMouseMode.LoadBarLayout(19399, 258, 0));
  frame->SendMessage(WM_COMMAND, 33520, 0);
  EXPECT_EQ(Buttons(frame->m_wndMouseMode), mouse);
  EXPECT_EQ(Buttons(frame->m_wndTools), tools);
  store("193991", "19399", nullptr);
  store("593921", "59392", nullptr);
}

}  // namespace
