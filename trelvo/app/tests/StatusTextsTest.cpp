// Status texts by kind with hold, blink and expiry, the progress meter's
// arithmetic, and texts posted by workers. The clock is the test's.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/user/MessageQueue.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/StatusTexts.h"

namespace {

DWORD gNow = 100000;
DWORD TestClock() { return gNow; }

class StatusTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = 100000;
    SetStatusClock(&TestClock);
  }
  void TearDown() override {
    SetStatusClock(nullptr);
    if (g_MainFrame) DestroyMainFrameWindow();
  }
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
};

struct RuleCase {
  DWORD firstKind;
  DWORD secondKind;
  DWORD after;  // ms between the two
  bool playing;
  bool taken;
};

TEST_F(StatusTextsTest, KindsDecideWhichTextMayReplaceWhich) {
  const RuleCase cases[] = {
      {SK_16BIT_PLAYBACK, SK_PLAIN, 500, false, false},   // hold kind, young
      {SK_16BIT_PLAYBACK, SK_PLAIN, 1000, false, true},   // hold kind, old enough
      {SK_16BIT_PLAYBACK, SK_16BIT_PLAYBACK, 10, false, true},
      {SK_SYNC_HOLD, SK_POSITION, 5000, true, false},     // positions wait while playing
      {SK_SYNC_HOLD, SK_POSITION, 5000, false, true},
      {SK_SYNC_HOLD, SK_SYNC_STATE, 500, false, false},
      {SK_SYNC_HOLD, SK_SYNC_STATE, 1500, false, true},
      {SK_SYNC_LOCK, SK_SYNC_HOLD, 99999, false, false},
      {SK_SYNC_STATE, SK_POSITION, 500, false, false},    // a young other text keeps its place
      {SK_POSITION, SK_POSITION, 10, false, true},
      {SK_PLAIN, SK_PLAIN, 0, false, true},
      {SK_HOLD0 | SK_BLINK, SK_PLAIN, 200, false, false},
  };
  for (const RuleCase& c : cases) {
    StatusPanes panes;
    const int pane = static_cast<int>(c.firstKind & 0xFFFF) > 2 ? 0 : static_cast<int>(c.firstKind & 0xFFFF);
    ASSERT_TRUE(panes.Set(pane, "first", c.firstKind, 1000, c.playing));
    EXPECT_EQ(panes.Set(pane, "second", c.secondKind, 1000 + c.after, c.playing), c.taken)
        << std::hex << c.firstKind << " then " << c.secondKind << std::dec << " after " << c.after;
  }
}

TEST_F(StatusTextsTest, TheSameTextTwiceReachesTheControlOnce) {
  CMainFrame* frame = CreateMainFrameWindow();
  ASSERT_NE(frame, nullptr);
  frame->SetStatusPaneText("Hello", 1, 0);
  frame->SetStatusPaneText("Hello", 1, 0);
  EXPECT_EQ(frame->GetStatusPaneUpdates(1), 1);
  EXPECT_EQ(frame->GetStatusPaneText(1), "Hello");
  frame->SetStatusPaneText("Hello", 3, 0);  // no such pane
  EXPECT_EQ(frame->GetStatusPaneUpdates(1), 1);
  // A text longer than 128 characters is cut.
  frame->SetStatusPaneText(std::string(200, 'x').c_str(), 0, 0);
  EXPECT_EQ(frame->GetStatusPaneText(0), std::string(128, 'x'));
}

TEST_F(StatusTextsTest, TemporaryTextsExpireAndBlinkingTextsBlink) {
  CMainFrame* frame = CreateMainFrameWindow();
  ASSERT_NE(frame, nullptr);
  frame->OnTimer(kFrameTimerId);  // the first toggle: blank
  gNow += 301;
  frame->OnTimer(kFrameTimerId);  // visible from here
  frame->SetStatusPaneText("Object(s) locked!", 1, SK_TEMPORARY);
  frame->SetStatusPaneText("Chasing", 2, SK_SYNC_STATE | SK_BLINK);
  gNow += 1900;
  frame->OnTimer(kFrameTimerId);  // the blank phase begins
  EXPECT_EQ(frame->GetStatusPaneText(1), "Object(s) locked!");
  EXPECT_EQ(frame->GetStatusPaneText(2), "");
  gNow += 200;
  frame->OnTimer(kFrameTimerId);  // 2100 ms: the temporary text is gone
  EXPECT_EQ(frame->GetStatusPaneText(1), "");
  EXPECT_EQ(frame->GetStatusPanes().Pane(1).kind, 0u);
  EXPECT_EQ(frame->GetStatusPaneText(2), "");  // still blank: 300 ms not yet over
  gNow += 150;
  frame->OnTimer(kFrameTimerId);
  EXPECT_EQ(frame->GetStatusPaneText(2), "Chasing");
  gNow += 1400;
  frame->OnTimer(kFrameTimerId);
  EXPECT_EQ(frame->GetStatusPaneText(2), "Chasing");  // visible for 1500 ms
  gNow += 200;
  frame->OnTimer(kFrameTimerId);
  EXPECT_EQ(frame->GetStatusPaneText(2), "");
}

TEST_F(StatusTextsTest, WorkerTextsAreCopiedAndFreedByTheirOneOwner) {
  CMainFrame* frame = CreateMainFrameWindow();
  ASSERT_NE(frame, nullptr);
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([i] {
      std::string text = "worker " + std::to_string(i);
      PostStatusText(text.c_str());
      text.assign(text.size(), '#');  // the caller's buffer is not needed after the call
    });
  for (std::thread& t : workers) t.join();
  std::vector<std::string> seen;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessage(&m);
    if (m.message == WM_FRAME_STATUSTEXT) seen.push_back(frame->GetStatusPaneText(0));
  }
  ASSERT_EQ(seen.size(), 4u);
  for (const std::string& s : seen) EXPECT_EQ(s.rfind("worker ", 0), 0u) << s;
  // A worker's own text (1144 with a kind) is shown and left to its owner.
  static const char kOwn[] = "16 Bit Playback!";
  PostMessage(frame->m_hWnd, WM_FRAME_STATUSTEXT, SK_16BIT_PLAYBACK, reinterpret_cast<LPARAM>(kOwn));
  Pump();
  EXPECT_EQ(frame->GetStatusPaneText(2), kOwn);
  // Texts still queued when the frame goes are freed with it.
  PostStatusText("late");
}

TEST_F(StatusTextsTest, ProgressArithmetic) {
  const ProgressGeometry g{10, 110, 0, 20};  // 98 pixels of bar
  EXPECT_EQ(ProgressBarEnd(g, 0, 0, 1000), 11);
  EXPECT_EQ(ProgressBarEnd(g, 500, 0, 1000), 60);
  EXPECT_EQ(ProgressBarEnd(g, 1000, 0, 1000), 108);
  EXPECT_EQ(ProgressBarEnd(g, 5000, 0, 1000), 108);  // at most right - 2
  EXPECT_EQ(ProgressBarEnd(g, 7, 7, 7), 11);         // an empty range counts as 1 long
  EXPECT_EQ(ProgressBarEnd(g, 500, 1000, 0), 60);    // backwards from the start
  EXPECT_DOUBLE_EQ(ProgressFraction(1000, 0, 1000, 2, 1), 0.5);
  EXPECT_DOUBLE_EQ(ProgressFraction(500, 0, 1000, 2, 2), 0.75);
  EXPECT_DOUBLE_EQ(ProgressFraction(7, 7, 7, 1, 1), 0.0);
  EXPECT_DOUBLE_EQ(ProgressFraction(-5, 0, 10, 1, 1), 0.0);
  EXPECT_EQ(ProgressLine("Copy", 0.5, 900), "Copy  50% ");      // no estimate in the first second
  EXPECT_EQ(ProgressLine("Copy", 0.005, 5000), "Copy  0% ");    // nor below 1 %
  EXPECT_EQ(ProgressLine("Copy", 0.5, 10000), "Copy  50%    Remaining Time: 00:00:11");
}

}  // namespace

namespace {

TEST_F(StatusTextsTest, TimeCodeThatStopsArrivingIsForgottenAfterHalfASecond) {
  CMainFrame* frame = CreateMainFrameWindow();
  ASSERT_NE(frame, nullptr);
  TimeCodeState& tc = GetTimeCodeState();
  tc = {0x4 | 0x1, gNow, 7};
  gNow += 500;
  frame->OnTimer(kFrameTimerId);
  EXPECT_EQ(tc.bits, 0x5u);  // not yet
  gNow += 1;
  frame->OnTimer(kFrameTimerId);
  EXPECT_EQ(tc.bits, 0x1u);
  EXPECT_EQ(tc.chaseCounter, 0);
  // While a recording runs the bits stay.
  tc = {0x4, gNow, 3};
  SetRecordingRunning(true);
  gNow += 600;
  frame->OnTimer(kFrameTimerId);
  EXPECT_EQ(tc.bits, 0x4u);
  SetRecordingRunning(false);
  tc = {};
}

}  // namespace
