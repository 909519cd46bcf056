// The ON_WM_ entries hand each message to its handler with the arguments
// unpacked as the platform packs them (points with negative coordinates,
// repeat counts and key flags, wheel deltas, window objects), and the
// handler's answer becomes the message's result. Messages without an entry
// go to the default window procedure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"

namespace {

// Sends messages to a window whose handlers each append one line of text with their unpacked
// arguments to m_log, then compares that line and the message's result. The fixture creates the
// window afresh for each test and empties the log afterwards, so creation leaves no lines behind.
// Plain values are checked from a table and pointer arguments one by one. The remaining tests
// cover a message without an entry, a timer coming through the queue, and the window's message
// box.
class CProbeWnd : public CWnd {
 public:
  std::vector<std::string> m_log;
  void Log(const std::string& s) { m_log.push_back(s); }

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
    Log("lbuttondown " + std::to_string(nFlags) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    Log("keydown " + std::to_string(nChar) + " " + std::to_string(nRepCnt) + " " + std::to_string(nFlags));
  }
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    Log("wheel " + std::to_string(nFlags) + " " + std::to_string(zDelta) + " " + std::to_string(pt.x) + "," +
        std::to_string(pt.y));
    return TRUE;
  }
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    Log("size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  afx_msg void OnTimer(UINT_PTR nIDEvent) { Log("timer " + std::to_string(nIDEvent)); }
  // Comparing pWnd with this shows that the handle in wParam was turned back into the very object
  // that owns the window, not a temporary wrapper.
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos) {
    Log(std::string("contextmenu ") + (pWnd == this ? "self" : "other") + " " + std::to_string(pos.x) + "," +
        std::to_string(pos.y));
  }
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    Log(std::string("setcursor ") + (pWnd == this ? "self" : "other") + " " + std::to_string(nHitTest) + " " +
        std::to_string(message));
    return TRUE;
  }
  afx_msg BOOL OnNcActivate(BOOL bActive) {
    Log("ncactivate " + std::to_string(bActive));
    // The default procedure answers TRUE to this message, so a result of 0 can only come from this
    // handler.
    return FALSE;
  }
  afx_msg HCURSOR OnQueryDragIcon() {
    Log("querydragicon");
    // Not a real cursor. The value is only carried back as the message's result and is never used
    // as a handle.
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x1234));
  }
  // The section pointer may be null, and building a std::string from null is undefined, hence the
  // empty text instead.
  afx_msg void OnWinIniChange(LPCSTR lpszSection) { Log(std::string("wininichange ") + (lpszSection ? lpszSection : "")); }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    Log("getminmaxinfo");
    // Writes into the sender's structure, so the test can see that the pointer arrived and that
    // the change comes back.
    lpMMI->ptMinTrackSize.x = 123;
  }
  afx_msg void OnEnterSizeMove() { Log("entersizemove"); }
  afx_msg void OnExitSizeMove() { Log("exitsizemove"); }
  DECLARE_MESSAGE_MAP()
};

// Each entry binds a message to the member function of the fixed name and signature. A handler
// without its entry would compile but not be called.
BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_CONTEXTMENU()
  ON_WM_SETCURSOR()
  ON_WM_NCACTIVATE()
  ON_WM_QUERYDRAGICON()
  ON_WM_WININICHANGE()
  ON_WM_GETMINMAXINFO()
  ON_WM_ENTERSIZEMOVE()
  ON_WM_EXITSIZEMOVE()
END_MESSAGE_MAP()

class MessageMapTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(probe.CreateEx(0, AfxRegisterWndClass(0), "Probe", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr));
    // Creating a window already sends it messages, and those with an entry above would be logged.
    probe.m_log.clear();
  }
  void TearDown() override {
    // The window goes while the base fixture is still set up. The handle is null if creation
    // failed, and then there is nothing to destroy.
    if (probe.m_hWnd) probe.DestroyWindow();
    AppTest::TearDown();
  }
  CProbeWnd probe;
};

TEST_F(MessageMapTest, HandlersGetTheUnpackedArgumentsAndGiveTheResult) {
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* logged;
    LRESULT result;
  };
  // Negative halves are cast to WORD so that they don't spill into the other half: -5 travels as
  // 0xFFFB and must come out sign-extended. Flags are sums, such as MK_LBUTTON 1 + MK_SHIFT 4 = 5.
  // In the key message the low word 3 is the repeat count and the high word 0x401E gives 16414.
  const Case cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(static_cast<WORD>(-5), 7), "lbuttondown 5 -5,7", 0},
      {WM_KEYDOWN, 'A', MAKELPARAM(3, 0x401E), "keydown 65 3 16414", 0},
      {WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-240)), MAKELPARAM(300, 400), "wheel 8 -240 300,400", 1},
      {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480), "size 2 640x480", 0},
      {WM_TIMER, 42, 0, "timer 42", 0},
      {WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), "setcursor self 1 512", 1},
      {WM_NCACTIVATE, 1, 0, "ncactivate 1", 0},
      {WM_QUERYDRAGICON, 0, 0, "querydragicon", 0x1234},
      {WM_ENTERSIZEMOVE, 0, 0, "entersizemove", 0},
      {WM_EXITSIZEMOVE, 0, 0, "exitsizemove", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    probe.m_log.clear();
    WPARAM wParam = c.wParam;
    LPARAM lParam = c.lParam;
    // Messages that name a window name the probe itself.
    if (c.message == WM_SETCURSOR) wParam = reinterpret_cast<WPARAM>(probe.m_hWnd);
    EXPECT_EQ(probe.SendMessage(c.message, wParam, lParam), c.result);
    // Exactly one line means that the handler ran once and no other handler ran with it. The
    // assertion also guards the index below.
    ASSERT_EQ(probe.m_log.size(), 1u);
    EXPECT_EQ(probe.m_log[0], c.logged);
  }
}

TEST_F(MessageMapTest, PointerArgumentsReachTheHandler) {
  // The platform uses -1,-1 for a context menu opened from the keyboard. Both halves are 0xFFFF
  // and must not arrive as 65535.
  probe.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(probe.m_hWnd), MAKELPARAM(static_cast<WORD>(-1), static_cast<WORD>(-1)));
  EXPECT_EQ(probe.m_log.back(), "contextmenu self -1,-1");
  probe.SendMessage(WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl"));
  EXPECT_EQ(probe.m_log.back(), "wininichange intl");
  MINMAXINFO mmi{};
  probe.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(probe.m_log.back(), "getminmaxinfo");
  EXPECT_EQ(mmi.ptMinTrackSize.x, 123);
}

TEST_F(MessageMapTest, MessagesWithoutAnEntryGoToTheDefaultProcedure) {
  probe.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("New title"));
  CString title;
  probe.GetWindowText(title);
  EXPECT_EQ(title, "New title");
  EXPECT_TRUE(probe.m_log.empty());
  // A real timer arrives through the queue.
  probe.SetTimer(7, 1, nullptr);
  // Waits at least 400 ms in all before giving up, but stops at the first logged line. The timer's
  // message is delivered only while Pump runs.
  for (int i = 0; i < 200 && probe.m_log.empty(); ++i) {
    ::Sleep(2);
    Pump();
  }
  // Stopped before the assertion, which leaves the test at once when it fails.
  probe.KillTimer(7);
  ASSERT_FALSE(probe.m_log.empty());
  EXPECT_EQ(probe.m_log.front(), "timer 7");
}

TEST_F(MessageMapTest, WindowMessageBoxHasTheApplicationsNameUnlessGivenACaption) {
  // Only the first box has an answer queued. The second is left to the default, IDOK.
  host::test::PushMessageBoxAnswer(IDNO);
  EXPECT_EQ(probe.MessageBox("Really?", nullptr, MB_YESNO), IDNO);
  EXPECT_EQ(probe.MessageBox("Done", "Own caption"), IDOK);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "AfxDemo");
  EXPECT_EQ(boxes[0].text, "Really?");
  EXPECT_EQ(boxes[1].caption, "Own caption");
}

}  // namespace
