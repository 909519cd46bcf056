/*
 * Tests two things: how progress reaches the status bar, and how a held Escape key leads to
 * questions that can stop a running operation. Progress goes there directly on the main thread,
 * while a worker's tracker posts requests that the main frame must dispatch first. The abort tests
 * arm the check through global flags, queue the answers of the requesters, hold Escape and then
 * compare the recorded texts and the keep-running flags. Those flags, the key states and the tick
 * offset outlive a single test, so the fixture resets them on both sides of each one. The last
 * test covers the pump that lets through just some message kinds.
 */
#include "trelvo/store/Progress.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// Button ids that ClickButton presses in the two-button requester.
constexpr int kContinue = 1, kCancel = 2;

// The flags are globals shared with the code under test. The two keep-running flags rest at 1,
// meaning go on, and the others at 0, so a test has to arm the check itself before a question can
// appear.
void ResetAbortState() {
  g_KeepRunning = 1;
  g_OverviewKeepRunning = 1;
  g_AbortCheckArmed = 0;
  g_AbortAsking = 0;
  g_BreakOffKind = 0;
  g_NoWarning = 0;
  g_OverviewCalculation = 0;
  g_PlaybackRunning = 0;
}

class ProgressTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    ResetAbortState();
    frame_ = CreateMainFrameWindow();
    ASSERT_NE(frame_, nullptr);
    // The abort check asks only while a window of this program is in front, so without this line
    // the question tests would see no requester.
    SetForegroundWindow(frame_->m_hWnd);
    g_GlobalInfo->gi_PageLimit = 8;
  }
  void TearDown() override {
    // Keys and tick offset go back first, because a failed ASSERT can leave a test with Escape
    // down or the clock shifted.
    host::SetKeyState(VK_ESCAPE, false);
    host::SetKeyState(VK_MENU, false);
    host::test::SetTickOffset(0);
    if (IsProgressActive()) StopProgress();
    for (SampleInfo* si : channels_) DeleteSample(nullptr, si);
    ResetAbortState();
    StoreFixture::TearDown();
  }

  // Makes a 16-bit sample and notes it in channels_, so TearDown deletes it and the tests must
  // not. A failed creation returns null and is not noted.
  SampleInfo* Ram(LONG frames, bool stereo = false) {
    SampleParams p{};
    p.sp_Length = frames;
    p.sp_Bits = 16;
    p.sp_CreationFlags = 1 | (stereo ? static_cast<DWORD>(SI_STEREO) : 0u);
    SampleInfo* si = CreateSample(nullptr, &p, nullptr, 1);
    if (si) channels_.push_back(si);
    return si;
  }

  // Queues the answers of the coming requesters and records their texts.
  void Answer(std::vector<int> buttons) {
    // One script is queued per expected requester. The text is read before the click, while the
    // dialog is still there, and asked_ grows only when a requester really opens, so its size is
    // the number of questions shown.
    for (int b : buttons)
      host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [this, b](HWND d) {
        char text[1024];
        GetDlgItemText(d, IDC_REQUESTER_TEXT, text, sizeof text);
        asked_.push_back(text);
        host::test::ClickButton(d, b);
      });
  }
  // The string is copied out of the local buffer on return, so the result may outlive it.
  static std::string Text(UINT id) {
    char buf[kResStringSize];
    return LoadResString(id, buf, sizeof buf);
  }
  std::vector<std::string> TextsOf(std::vector<UINT> ids) {
    std::vector<std::string> t;
    for (UINT id : ids) t.push_back(Text(id));
    return t;
  }

  // Holds Escape down until the abort check waits for its release (asking
  // set), then lets it go; gives up after two seconds.
  struct HeldEscape {
    // The release has to come from a second thread because the abort check blocks its caller until
    // the key is up. The key goes down before that thread starts, so the release cannot come ahead
    // of the press.
    HeldEscape() {
      host::SetKeyState(VK_ESCAPE, true);
      releaser = std::thread([] {
        for (int i = 0; i < 400 && !g_AbortAsking.load(); ++i) Sleep(5);
        host::SetKeyState(VK_ESCAPE, false);
      });
    }
    // Joining at the end of the caller's inner block makes sure the key is up before the
    // expectations after it run.
    ~HeldEscape() { releaser.join(); }
    std::thread releaser;
  };

  // No window of this process is in front afterwards.
  static void PutAnotherProgramInFront() {
    // A window is brought to the front and destroyed there, which leaves no foreground window. The
    // last assertion checks this, since the callers depend on it.
    HWND other = CreateWindowEx(0, "STATIC", "other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    DestroyWindow(other);
    ASSERT_EQ(GetForegroundWindow(), nullptr);
  }

  // Dispatches the frame's posted progress requests one by one and returns
  // their codes.
  std::vector<WPARAM> DispatchProgressRequests(std::vector<StatusProgressState>* after = nullptr) {
    std::vector<WPARAM> codes;
    MSG m;
    // The filter takes this one message number and leaves other messages in the queue. The
    // snapshot is taken after each dispatch, so after[i] is the state that codes[i] produced.
    while (PeekMessage(&m, frame_->m_hWnd, WM_FRAME_PROGRESS, WM_FRAME_PROGRESS, PM_REMOVE)) {
      codes.push_back(m.wParam);
      DispatchMessage(&m);
      if (after) after->push_back(frame_->GetStatusProgress());
    }
    return codes;
  }

  CMainFrame* frame_ = nullptr;
  // Requester texts in the order they were shown; tests clear it between two rounds of questions.
  std::vector<std::string> asked_;
  std::vector<SampleInfo*> channels_;
};

TEST_F(ProgressTest, DefaultProgressGoesToTheStatusBar) {
  StartProgress(100, 1100, 675);
  EXPECT_TRUE(IsProgressActive());
  StatusProgressState s = frame_->GetStatusProgress();
  EXPECT_TRUE(s.active);
  EXPECT_EQ(s.text, "Abort action ?");
  SetProgress(350, 0);
  s = frame_->GetStatusProgress();
  EXPECT_EQ(s.rangeStart, 100);
  EXPECT_EQ(s.rangeEnd, 1100);
  EXPECT_EQ(s.position, 350);
  SetProgress(5000, 1);
  EXPECT_EQ(frame_->GetStatusProgress().position, 1100);  // held within the range
  EndProgress();
  EXPECT_FALSE(IsProgressActive());
  s = frame_->GetStatusProgress();
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.text, "Ready");
  // A closed pane does not move.
  SetProgress(200, 0);
  EXPECT_EQ(frame_->GetStatusProgress().position, 0);
}

TEST_F(ProgressTest, ATrackerOnTheMainThreadShowsAtMostOneUpdatePer200Milliseconds) {
  ProgressTracker t;
  // A leftover offset, set to show that a start without PT_KEEP_OFFSET clears it.
  t.pt_Offset = 500;
  t.Start(1000, 5000, 675, 0);
  EXPECT_EQ(t.pt_Offset, 0);
  StatusProgressState s = frame_->GetStatusProgress();
  EXPECT_TRUE(s.active);
  t.Update(2000);
  EXPECT_EQ(frame_->GetStatusProgress().position, 2000);
  EXPECT_EQ(frame_->GetStatusProgress().rangeEnd, 5000);
  t.Update(3000);
  EXPECT_EQ(frame_->GetStatusProgress().position, 2000);  // within 200 ms: dropped
  // A dropped update leaves the tracker's own position alone too, not just the display.
  EXPECT_EQ(t.pt_Current, 2000);
  // One millisecond past the 200 ms limit, so the same position that was just dropped now gets
  // through.
  host::test::SetTickOffset(201);
  t.Update(3000);
  EXPECT_EQ(frame_->GetStatusProgress().position, 3000);
  t.Stop();
  EXPECT_FALSE(frame_->GetStatusProgress().active);
  // The clock is moved well past the limit, so only the stop can be the reason that 4000 is
  // ignored.
  host::test::SetTickOffset(1000);
  t.Update(4000);  // not started: ignored
  EXPECT_EQ(t.pt_Current, 3000);

  // Flag 4 keeps the offset of the previous run; it is added to positions.
  t.pt_Offset = 500;
  // With the flag the 500 survives the start, and the update to 1000 is shown as 500 + 1000 =
  // 1500.
  t.Start(0, 5000, 675, PT_KEEP_OFFSET);
  t.Update(1000);
  EXPECT_EQ(frame_->GetStatusProgress().position, 1500);
  t.Stop();
  EXPECT_EQ(t.pt_Pending.load(), 0);
}

TEST_F(ProgressTest, ATrackerRangeBeyond32BitsIsShownInUnitsOf65536) {
  // The first end, 4294967295, still fits 32 bits and is shown as it is. The second, 6442450944,
  // does not and is shown as 6442450944 / 65536 = 98304; position 655365 then becomes 10, the
  // remainder of 5 being dropped.
  struct Case {
    LONGLONG end;
    LONG large;
    LONGLONG shownEnd;
    LONGLONG position, shownPosition;
  } cases[] = {{0xFFFFFFFFLL, 0, 0xFFFFFFFFLL, 65536 * 10, 65536 * 10},
               {6LL << 30, 1, (6LL << 30) / 65536, 65536LL * 10 + 5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    ProgressTracker t;
    t.Start(0, c.end, 675, 0);
    EXPECT_EQ(t.pt_LargeRange, c.large);
    EXPECT_EQ(frame_->GetStatusProgress().rangeStart, 0);
    t.Update(c.position);
    EXPECT_EQ(frame_->GetStatusProgress().rangeEnd, c.shownEnd);
    EXPECT_EQ(frame_->GetStatusProgress().position, c.shownPosition);
    t.Stop();
  }
}

TEST_F(ProgressTest, WorkerTrackersPostStartPositionAndStopToTheMainFrame) {
  ProgressTracker t;
  std::thread([&] {
    t.Start(0, 100, 675, 0);
    t.Update(10);
    t.Update(20);  // within 200 ms of the first: not posted
    t.Stop();
  }).join();
  EXPECT_FALSE(frame_->GetStatusProgress().active);  // the worker never touches the status bar
  // Three requests are outstanding: the start, one position and the stop. The update to 20 added
  // none.
  EXPECT_EQ(t.pt_Pending.load(), 3);
  std::vector<StatusProgressState> states;
  // Code 1 is the start, 3 a position and 2 the stop, handled in the order they were posted.
  EXPECT_EQ(DispatchProgressRequests(&states), (std::vector<WPARAM>{1, 3, 2}));
  ASSERT_EQ(states.size(), 3u);
  EXPECT_TRUE(states[0].active);
  // The start request opens the pane without a range; the end of 100 arrives with the first
  // position.
  EXPECT_EQ(states[0].rangeEnd, 0);
  EXPECT_EQ(states[1].rangeEnd, 100);
  EXPECT_EQ(states[1].position, 10);
  EXPECT_FALSE(states[2].active);
  EXPECT_EQ(t.pt_Pending.load(), 0);
}

TEST_F(ProgressTest, StopAndWaitWaitsForTheMainFrameAtMostFourTimes200Milliseconds) {
  ProgressTracker t;
  LONGLONG waited = 0;
  std::thread([&] {
    t.Start(0, 100, 675, 0);
    auto begin = std::chrono::steady_clock::now();
    t.StopAndWait();
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  }).join();
  // The main thread sits in join and dispatches nothing, so the wait runs its full 4 x 200 = 800
  // ms. The bound of 790 leaves 10 ms for timer rounding.
  EXPECT_GE(waited, 790);
  EXPECT_LT(waited, 2000);
  EXPECT_EQ(t.pt_Pending.load(), 2);
  EXPECT_EQ(DispatchProgressRequests(), (std::vector<WPARAM>{1, 2}));
  EXPECT_EQ(t.pt_Pending.load(), 0);

  // When the main thread handles the requests, the wait ends early.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    t.Start(0, 100, 675, 0);
    auto begin = std::chrono::steady_clock::now();
    t.StopAndWait();
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    done = true;
  });
  // This time the main thread keeps pumping while the worker waits. The loop ends after 400 x 5
  // ms, about two seconds, even if the worker never reports done.
  for (int i = 0; i < 400 && !done; ++i) {
    Pump();
    Sleep(5);
  }
  worker.join();
  // Below the full 800 ms, which proves the wait ended because the requests were handled.
  EXPECT_LT(waited, 700);
  EXPECT_EQ(t.pt_Pending.load(), 0);
}

TEST_F(ProgressTest, WithoutAMainFrameTheWorkersPostsDoNothing) {
  DestroyMainFrameWindow();
  ProgressTracker t;
  LONGLONG waited = -1;
  std::thread([&] {
    t.Start(0, 100, 675, 0);
    t.Update(50);
    auto begin = std::chrono::steady_clock::now();
    t.StopAndWait();
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  }).join();
  EXPECT_EQ(t.pt_Pending.load(), 0);
  // Less than a single 200 ms step: with nothing pending there is nothing to wait for.
  EXPECT_LT(waited, 150);
  EXPECT_EQ(t.pt_Current, 50);
}

TEST_F(ProgressTest, AnsweringCancelTwiceStopsTheOperation) {
  SampleInfo* si = Ram(100);
  ASSERT_NE(si, nullptr);
  VPointer* p = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  g_AbortCheckArmed = 1;
  Answer({kCancel, kCancel});
  {
    HeldEscape escape;
    AbortCheck(p);
  }
  // Text 675 is the first question; 305 is the warning for break-off kind 0 and no L&R project.
  EXPECT_EQ(asked_, TextsOf({675, 305}));
  EXPECT_EQ(g_KeepRunning.load(), 0);
  EXPECT_EQ(g_AbortAsking.load(), 0);
  EXPECT_EQ(Text(305),
            "Warning: After breaking off this function your wave project is changed partly. Do you really want to stop "
            "the function?");

  // Cancel, then Continue at the warning: the operation goes on.
  asked_.clear();
  // The first round cleared the flag, so it is set again to see that Continue leaves it at 1.
  g_KeepRunning = 1;
  Answer({kCancel, kContinue});
  {
    HeldEscape escape;
    AbortCheck(p);
  }
  EXPECT_EQ(asked_.size(), 2u);
  EXPECT_EQ(g_KeepRunning.load(), 1);
  FreeVPointer(p, __FILE__, __LINE__);
}

TEST_F(ProgressTest, ContinueAtTheFirstQuestionGoesOnAndTheNextEscapeAsksAgain) {
  g_AbortCheckArmed = 1;
  // This removes the warning text for kind 0, so a second question, when one comes, repeats text
  // 675.
  g_NoWarning = 1;
  for (int round = 0; round < 2; ++round) {
    Answer({kContinue});
    {
      HeldEscape escape;
      AbortCheck(nullptr);
    }
    EXPECT_EQ(asked_.size(), static_cast<size_t>(round + 1));
    EXPECT_EQ(g_KeepRunning.load(), 1);
    EXPECT_EQ(g_AbortAsking.load(), 0);
  }
  EXPECT_EQ(asked_, TextsOf({675, 675}));
  // Without a warning the question is asked a second time.
  asked_.clear();
  Answer({kCancel, kCancel});
  {
    HeldEscape escape;
    AbortCheck(nullptr);
  }
  EXPECT_EQ(asked_, TextsOf({675, 675}));
  EXPECT_EQ(g_KeepRunning.load(), 0);
}

TEST_F(ProgressTest, TheOverviewCalculationAsksText346AndStopsOnlyItself) {
  g_AbortCheckArmed = 1;
  g_OverviewCalculation = 1;
  g_NoWarning = 1;  // the overview's text wins
  Answer({kCancel, kCancel});
  {
    HeldEscape escape;
    AbortCheck(nullptr);
  }
  EXPECT_EQ(asked_, TextsOf({675, 346}));
  // Only the overview's own flag drops to 0; the general one stays at 1, so other work goes on.
  EXPECT_EQ(g_OverviewKeepRunning.load(), 0);
  EXPECT_EQ(g_KeepRunning.load(), 1);
}

TEST_F(ProgressTest, TheWarningFollowsTheBreakOffKindAndLeftRightProjects) {
  SampleInfo* left = Ram(10);
  SampleInfo* right = Ram(10);
  SampleInfo* stereo = Ram(10, true);
  ASSERT_TRUE(left && right && stereo);
  // A wave project with two mono channels (an L&R project).
  auto* project = new ProjektInfo{};
  // The project is put together by hand, so its list must be initialised before channels are
  // added, and it must be in the global wave project list for the lookup under test.
  InitList(&project->pi_Channels, &project->pi_Mode);
  project->pi_Type = PROJECT_WAVE;
  AddListTail(&project->pi_Channels, left, &project->pi_Mode);
  AddListTail(&project->pi_Channels, right, &project->pi_Mode);
  AddListTail(&g_GlobalInfo->gi_WaveProjects, project, &g_GlobalInfo->gi_WaveProjectCount);
  VPointer* lr = CreatePointer(right, 0, 0, __FILE__, __LINE__, 0);
  VPointer* plain = CreatePointer(stereo, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_TRUE(lr && plain);
  // Each row gives the texts for a plain and for an L&R pointer. Kind 5 is unknown and falls back
  // to 305 and 306. A set no-warning flag gives 0, meaning no text, except for kind 4, which keeps
  // 344 and 345.
  struct Case {
    LONG kind, noWarning;
    UINT plainText, lrText;
  } cases[] = {{0, 0, 305, 306}, {1, 0, 307, 308}, {2, 0, 309, 318}, {3, 0, 339, 343}, {4, 0, 344, 345},
               {4, 2, 344, 345}, {0, 1, 0, 0},     {2, 1, 0, 0},     {0, 2, 0, 0},     {5, 0, 305, 306}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " no-warning " << c.noWarning);
    g_BreakOffKind = c.kind;
    g_NoWarning = c.noWarning;
    EXPECT_EQ(AbortWarningText(plain), c.plainText);
    EXPECT_EQ(AbortWarningText(lr), c.lrText);
    // Without a pointer no project can be found, so the plain text is used.
    EXPECT_EQ(AbortWarningText(nullptr), c.plainText);
  }
  for (UINT id : {306u, 307u, 308u, 309u, 318u, 339u, 343u, 344u, 345u, 346u})
    EXPECT_NE(Text(id).find("Do you really want to stop the function?"), std::string::npos) << id;
  // The full question with an L&R text.
  g_BreakOffKind = 3;
  g_NoWarning = 0;
  g_AbortCheckArmed = 1;
  Answer({kCancel, kCancel});
  {
    HeldEscape escape;
    AbortCheck(lr);
  }
  EXPECT_EQ(asked_, TextsOf({675, 343}));
  FreeVPointer(lr, __FILE__, __LINE__);
  FreeVPointer(plain, __FILE__, __LINE__);
  // The project leaves the global list and its channels leave the project's list before the
  // delete, since both lists link into it. The channels themselves stay alive until TearDown
  // deletes them.
  RemoveListEntry(project, &g_GlobalInfo->gi_WaveProjectCount);
  RemoveListEntry(left, &project->pi_Mode);
  RemoveListEntry(right, &project->pi_Mode);
  delete project;
}

TEST_F(ProgressTest, NoQuestionWhileTheProgramIsNotInFrontOrNothingAsks) {
  g_AbortCheckArmed = 1;
  // Escape stays down through the whole loop, so each row's single differing condition is what
  // keeps the question away.
  host::SetKeyState(VK_ESCAPE, true);
  struct Case {
    const char* what;
    bool inFront;
    LONG armed, asking, playing;
  } cases[] = {{"another program in front", false, 1, 0, 0},
               {"not armed", true, 0, 0, 0},
               {"already asking", true, 1, 1, 0},
               {"playing", true, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.inFront)
      SetForegroundWindow(frame_->m_hWnd);
    else
      PutAnotherProgramInFront();
    EXPECT_EQ(IsAppForeground(), c.inFront ? TRUE : FALSE);
    g_AbortCheckArmed = c.armed;
    g_AbortAsking = c.asking;
    g_PlaybackRunning = c.playing;
    AbortCheck(nullptr);
    AbortCheckPlain();
    EXPECT_EQ(g_KeepRunning.load(), 1);
    EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  }
  EXPECT_EQ(g_AbortAsking.load(), 0);  // the plain check clears it in every case
  g_PlaybackRunning = 0;
  PutAnotherProgramInFront();
  // The key is still down here; the check reports false because no window of the program is in
  // front.
  EXPECT_FALSE(CheckEscapeKey());
  host::SetKeyState(VK_ESCAPE, false);
}

TEST_F(ProgressTest, ThePlainCheckAsksAbortActionTwice) {
  g_AbortCheckArmed = 1;
  // Kind 2 would give warning 309 in the full check, so a second 675 shows that the plain one
  // ignores it.
  g_BreakOffKind = 2;  // not used by the plain check
  Answer({kCancel, kCancel});
  {
    HeldEscape escape;
    AbortCheckPlain();
  }
  EXPECT_EQ(asked_, TextsOf({675, 675}));
  EXPECT_EQ(g_KeepRunning.load(), 0);
  asked_.clear();
  g_KeepRunning = 1;
  Answer({kContinue});
  {
    HeldEscape escape;
    AbortCheckPlain();
  }
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(g_KeepRunning.load(), 1);
}

TEST_F(ProgressTest, EscapeAtABlockEdgeOfAnArmedOperationAsks) {
  SampleInfo* si = Ram(2 * 32768);
  ASSERT_NE(si, nullptr);
  VPointer* p = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  g_AbortCheckArmed = 1;
  Answer({kCancel, kCancel});
  {
    HeldEscape escape;
    // The sample has 65536 frames, so the skip ends exactly in its middle. No abort check is
    // called here directly: SkipSamples has to run it by itself.
    SkipSamples(p, 32768);
  }
  EXPECT_EQ(asked_, TextsOf({675, 305}));
  EXPECT_EQ(g_KeepRunning.load(), 0);
  FreeVPointer(p, __FILE__, __LINE__);
}

TEST_F(ProgressTest, CheckEscapeKeyWaitsForTheReleaseAndAltIsRead) {
  host::SetKeyState(VK_ESCAPE, true);
  std::thread releaser([] {
    Sleep(50);
    host::SetKeyState(VK_ESCAPE, false);
  });
  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(CheckEscapeKey());
  auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  releaser.join();
  // The key is released after 50 ms; the bound of 40 allows for timer rounding.
  EXPECT_GE(waited, 40);
  EXPECT_FALSE(CheckEscapeKey());
  EXPECT_FALSE(IsAltDown());
  host::SetKeyState(VK_MENU, true);
  EXPECT_TRUE(IsAltDown());
}

// Points to the running test's local vector; while it is null the window procedure records
// nothing.
std::vector<UINT>* gSeen = nullptr;
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only the three posted message kinds are noted, so those sent while the window is created
  // cannot upset the exact comparison.
  if (gSeen && (msg == 960 || msg == WM_PAINT || msg == WM_USER + 7)) gSeen->push_back(msg);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(ProgressTest, PumpingDispatchesWaveInDataAndPaintMessagesOnly) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "PumpTarget";
  RegisterClass(&wc);
  HWND target = CreateWindowEx(0, "PumpTarget", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  std::vector<UINT> seen;
  gSeen = &seen;
  // Posted first, yet it must be passed over and stay queued. The two 960 messages are posted
  // after WM_PAINT but must be dispatched before it.
  PostMessage(target, WM_USER + 7, 0, 0);
  PostMessage(target, WM_PAINT, 0, 0);
  PostMessage(target, 960, 0, 0);
  PostMessage(target, 960, 1, 0);
  EXPECT_EQ(PumpRecordAndPaintMessages(), 0);
  EXPECT_EQ(seen, (std::vector<UINT>{960, 960, WM_PAINT}));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, target, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
  // Cleared before the window goes and before the vector leaves scope, so no late message writes
  // to it.
  gSeen = nullptr;
  DestroyWindow(target);
}

}  // namespace
