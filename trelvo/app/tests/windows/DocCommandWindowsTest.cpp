// The document's commands in the running application: the commands of a
// project window reach the command table through the frame's routing, and
// the commands on every wave project's window minimise or hide them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/app/DocCommands.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

std::string Wav(const std::string& name) {
  static const std::string dir = host::test::MakeTempFolder("doc-commands");
  const std::string path = dir + "/" + name;
  const std::string cmd = "sox -n -b 16 -r 44100 -c 2 '" + path + "' synth 0.2 sine 440 gain -3";
  return std::system(cmd.c_str()) == 0 ? path : std::string();
}

TEST(DocCommandWindowsTest, CommandsRouteToTheActiveProjectAndWaveWindowsGoTogether) {
  const std::string a = Wav("first.wav"), b = Wav("second.wav");
  ASSERT_FALSE(a.empty());
  ProjektInfo* first = OpenMediaFile(a.c_str(), 1, 0, nullptr, nullptr, 0);
  ProjektInfo* second = OpenMediaFile(b.c_str(), 1, 0, nullptr, nullptr, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  host::test::PumpUntilIdle();
  ProjektInfo* active = GetActiveProject();
  ASSERT_NE(active, nullptr);
  // "Range all" through the frame's routing reaches the active project.
  active->pi_RangeInfo.ri_Left = active->pi_RangeInfo.ri_Right = 0;
  ASSERT_TRUE(RouteProjectCommand(32781));
  EXPECT_EQ(active->pi_RangeInfo.ri_Right, active->pi_Length);

  CFrameWnd* f1 = GetProjectFrame(first);
  CFrameWnd* f2 = GetProjectFrame(second);
  ASSERT_NE(f1, nullptr);
  ASSERT_NE(f2, nullptr);
  ASSERT_TRUE(RouteProjectCommand(33040));
  host::test::PumpUntilIdle();
  EXPECT_TRUE(::IsIconic(f1->m_hWnd));
  EXPECT_TRUE(::IsIconic(f2->m_hWnd));
  ASSERT_TRUE(RouteProjectCommand(33237));
  host::test::PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(f1->m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(f2->m_hWnd));
  for (CFrameWnd* f : {f1, f2}) {
    f->ShowWindow(SW_RESTORE);
    f->SendMessage(WM_CLOSE, 0, 0);
    host::test::PumpUntilIdle();
  }
  host::test::TakeMessageBoxRecords();
}

}  // namespace
