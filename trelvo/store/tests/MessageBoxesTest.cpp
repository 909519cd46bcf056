/*
 * Checks how message boxes and requesters behave when called from the main thread, from workers
 * and without a main frame, and what internal failures write to the crash log. The host layer's
 * test hooks record each message box and play a script for a dialog, so an answer or script has to
 * be pushed before the call that opens the box. A worker's box travels as a hand-over text through
 * the main frame and appears when the main thread pumps its messages. Taking the records also
 * empties them, so a test sees what happened since it last took them.
 */
#include "trelvo/store/MessageBoxes.h"

#include <atomic>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

constexpr UINT kTextId = 30001, kYes = 30002, kNo = 30003, kMaybe = 30004;

class MessageBoxesTest : public StoreFixture {
 protected:
  // The main frame is created for every test because boxes from worker threads are handed over
  // through it.
  void SetUp() override {
    StoreFixture::SetUp();
    static const host::StringEntry strings[] = {
        {kTextId, "Text from the table"}, {kYes, "Yes"}, {kNo, "No"}, {kMaybe, "Maybe"}};
    host::RegisterStringTable(nullptr, strings, 4);
    ASSERT_NE(CreateMainFrameWindow(), nullptr);
  }
};

TEST_F(MessageBoxesTest, InternalFailuresGoToTheCrashLogOnly) {
  EXPECT_EQ(InternalFailure("No PI in DeleteProjekt", nullptr, 12), 1);
  EXPECT_EQ(InternalFailure("Bad MemType", "PRIM", 345), 1);
  std::string log = CrashLog();
  std::string rule(70, '-');
  // The digits of the time stamp are left open, as they differ from run to run; the rules, the
  // name, the spacing and the mix of CR LF with bare line feeds must match exactly.
  std::regex entry("\r\n\r\n" + rule + "\r\nQuarn Trelvo   \\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d\r\n" + rule +
                   "\r\nInternal Failure !\n\nNo PI in DeleteProjekt\n\r\n");
  EXPECT_TRUE(std::regex_search(log, entry)) << log;
  // A null file name drops the line number too, so the 12 passed above must not turn up.
  EXPECT_EQ(log.find("Line: 12"), std::string::npos);
  EXPECT_NE(log.find("Internal Failure !\n\nBad MemType\nFile: PRIM\nLine: 345\n\r\n"), std::string::npos);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());

  // A message longer than the entry's buffer is cut, not overrun.
  std::string longMessage(1000, 'x');
  InternalFailure(longMessage.c_str(), "PRIM", 1);
  log = CrashLog();
  // Entries are appended to the log, so the last heading belongs to the long message.
  size_t start = log.rfind("Internal Failure !");
  size_t end = log.find("\r\n", start);
  // Counted from the heading to the next CR LF. The heading and its two line feeds take 20 of the
  // 259 characters, which leaves room for at most 239 of the 1000 x's.
  EXPECT_EQ(end - start, 259u);
}

TEST_F(MessageBoxesTest, BoxesFromWorkerThreadsAreShownByTheMainThread) {
  std::atomic<int> result{-1};
  // The worker is joined before anything is pumped, so the call has to return 1 without waiting
  // for the box; a call that waited would hang here.
  std::thread([&] { result = MessageBoxId(kTextId, MB_ICONEXCLAMATION); }).join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  Pump();
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Text from the table");
  EXPECT_EQ(boxes[0].caption, "Quarn Trelvo");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
  // Shown once: the hand-over text is empty again.
  Pump();
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  // 0 means that nothing was handed over and the caller has to show the box itself.
  EXPECT_EQ(PostMessageToMainThread("main thread", MB_OK), 0);
}

TEST_F(MessageBoxesTest, ConcurrentHandOversNeverTearTheText) {
  std::set<std::string> texts;
  std::vector<std::thread> workers;
  std::atomic<int> finished{0};
  for (int t = 0; t < 4; ++t) {
    // Each text has its own letter and length, from 208 characters for worker 0 to 319 for worker
    // 3, so a mixture of two texts matches no entry of the set.
    std::string text = "worker " + std::to_string(t) + std::string(200 + t * 37, static_cast<char>('a' + t));
    texts.insert(text);
    workers.emplace_back([text, &finished] {
      for (int i = 0; i < 300; ++i) MessageBoxText(text.c_str(), MB_OK);
      ++finished;
    });
  }
  // The main thread shows handed-over boxes while the workers replace the text.
  while (finished < 4) Pump();
  for (auto& w : workers) w.join();
  // A text may have been handed over after the loop's last Pump; this one brings it up.
  Pump();
  auto boxes = host::test::TakeMessageBoxRecords();
  // A new text can replace one that was not shown yet, so the 1200 calls give no fixed number of
  // boxes.
  EXPECT_FALSE(boxes.empty());
  for (const auto& b : boxes) EXPECT_TRUE(texts.count(b.text)) << b.text.substr(0, 40);
}

TEST_F(MessageBoxesTest, ABoxThatCannotBeShownLeavesAStatusText) {
  // 0 is what MessageBox returns when it cannot create the box. The three steps alternate between
  // the fixed text and the caller's own, so none can pass on the text left by the step before.
  host::test::PushMessageBoxAnswer(0);
  EXPECT_EQ(MessageBoxId(kTextId, MB_OK), 0);
  Pump();
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(0), "Katastrophe: Kein Speicher");
  host::test::PushMessageBoxAnswer(0);
  EXPECT_EQ(MessageBoxText("Own text", MB_OK), 0);
  Pump();
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(0), "Own text");
  host::test::PushMessageBoxAnswer(0);
  MessageBoxTextHelp("With help", 77);
  Pump();
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(0), "Katastrophe: Kein Speicher");
}

TEST_F(MessageBoxesTest, WithoutAMainFrameTheCallerShowsTheBox) {
  DestroyMainFrameWindow();
  // Even a worker gets 0 without a frame, and no box is recorded for it: the single record counted
  // below comes from MessageBoxText.
  std::thread([] { EXPECT_EQ(PostMessageToMainThread("no frame", MB_OK), 0); }).join();
  EXPECT_EQ(MessageBoxText("shown here", MB_OK), IDOK);
  EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), 1u);
}

TEST_F(MessageBoxesTest, TwoButtonRequesterWithTheCheckBox) {
  struct Case {
    // The button decides the result and the tick alone decides the flag: {true, 2} returns 0 for
    // the second button and still clears the flag.
    bool tick;
    int button;
    int wantResult;
    int wantFlag;
  } cases[] = {{true, 1, 1, 0}, {false, 1, 1, 1}, {true, 2, 0, 0}, {false, 2, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tick " << c.tick << " button " << c.button);
    std::string shownText, first, second;
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER_CHECK, [&](HWND d) {
      char buf[128];
      GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
      shownText = buf;
      GetDlgItemText(d, 1, buf, sizeof buf);
      first = buf;
      GetDlgItemText(d, 2, buf, sizeof buf);
      second = buf;
      EXPECT_EQ(IsDlgButtonChecked(d, IDC_REQUESTER_DONT_SHOW), static_cast<UINT>(BST_UNCHECKED));
      if (c.tick) host::test::ClickButton(d, IDC_REQUESTER_DONT_SHOW);
      host::test::ClickButton(d, c.button);
    });
    // A flag other than 0 brings up the check box. It is set again for each case because a ticked
    // box leaves it 0.
    int flag = 1;
    EXPECT_EQ(TwoReq("Really?", kYes, kNo, &flag), c.wantResult);
    EXPECT_EQ(flag, c.wantFlag);
    EXPECT_EQ(shownText, "Really?");
    EXPECT_EQ(first, "Yes");
    EXPECT_EQ(second, "No");
  }
}

TEST_F(MessageBoxesTest, TwoButtonRequesterWithoutTheCheckBox) {
  // Starts as true, so a script that never ran fails the check below.
  bool hasCheckBox = true;
  std::string caption;
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
    hasCheckBox = GetDlgItem(d, IDC_REQUESTER_DONT_SHOW) != nullptr;
    char buf[64];
    GetWindowText(d, buf, sizeof buf);
    caption = buf;
    host::test::ClickButton(d, 1);
  });
  int flag = 0;  // a flag of value 0 shows no check box
  EXPECT_EQ(TwoReqId(kTextId, kYes, kNo, &flag), 1);
  EXPECT_FALSE(hasCheckBox);
  EXPECT_EQ(caption, "Quarn Trelvo");
  EXPECT_EQ(flag, 0);
  // Unanswered, the requester takes its first (default) button.
  EXPECT_EQ(TwoReqId(kTextId, kYes, kNo, nullptr), 1);
}

TEST_F(MessageBoxesTest, ThreeButtonRequesterGivesOneTwoOrFive) {
  for (int button : {1, 2, 5}) {
    std::string third;
    host::test::PushDialogScript(IDD_THREE_BUTTON_REQUESTER, [&](HWND d) {
      char buf[64];
      GetDlgItemText(d, 5, buf, sizeof buf);
      third = buf;
      host::test::ClickButton(d, button);
    });
    EXPECT_EQ(ThreeReqId(kTextId, kYes, kNo, kMaybe), button);
    EXPECT_EQ(third, "Maybe");
  }
}

// Gives the window procedure access to the vector of the running test; while it is null, commands
// pass unrecorded.
std::vector<WPARAM>* gCommands = nullptr;
LRESULT CALLBACK CommandProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && gCommands) gCommands->push_back(wParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(MessageBoxesTest, PendingCommandsRunBeforeTheRequesterAndCancelIsDropped) {
  WNDCLASS wc{};
  wc.lpfnWndProc = CommandProc;
  wc.lpszClassName = "CommandTarget";
  RegisterClass(&wc);
  HWND target = CreateWindowEx(0, "CommandTarget", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::vector<WPARAM> commands;
  gCommands = &commands;
  PostMessage(target, WM_COMMAND, 32958, 0);
  // 2 is IDCANCEL. It has to be taken out of the queue, not just delayed, which the Pump after the
  // requester proves.
  PostMessage(target, WM_COMMAND, 2, 0);
  std::vector<WPARAM> seenByRequester;
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
    // Copied while the requester is open, to show that 32958 had already run by then.
    seenByRequester = commands;
    host::test::ClickButton(d, 2);
  });
  EXPECT_EQ(TwoReq("Stop?", kYes, kNo, nullptr), 0);
  EXPECT_EQ(seenByRequester, (std::vector<WPARAM>{32958}));
  Pump();
  EXPECT_EQ(commands, (std::vector<WPARAM>{32958}));
  // Reset before the vector goes out of scope and before DestroyWindow sends its messages to
  // CommandProc.
  gCommands = nullptr;
  DestroyWindow(target);
}

TEST_F(MessageBoxesTest, RequesterFitsItsWidestWordAndShrinksForShortTexts) {
  // The rectangles are read inside the script, while the dialog exists. They are screen
  // coordinates, so the checks below compare sizes and distances from the frame's edges.
  auto measure = [](const std::string& text) {
    RECT frame{}, button{}, textRect{};
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
      GetWindowRect(d, &frame);
      GetWindowRect(GetDlgItem(d, 1), &button);
      GetWindowRect(GetDlgItem(d, IDC_REQUESTER_TEXT), &textRect);
      host::test::ClickButton(d, 1);
    });
    TwoReq(text.c_str(), kYes, kNo, nullptr);
    return std::make_tuple(frame, button, textRect);
  };
  std::string shortText = "Short text";
  std::string longText(90, 'a');
  // Words of nine letters: the text passes 80 characters without a word that needs a wider field.
  for (int i = 9; i < 90; i += 10) longText[i] = ' ';
  std::string wideWord = std::string(120, 'W') + " end";
  auto [shortFrame, shortButton, shortTextRect] = measure(shortText);
  auto [longFrame, longButton, longTextRect] = measure(longText);
  auto [wideFrame, wideButton, wideTextRect] = measure(wideWord);
  // Below 80 characters the requester is 25 pixels lower, and the buttons
  // move up with its bottom.
  EXPECT_EQ((longFrame.bottom - longFrame.top) - (shortFrame.bottom - shortFrame.top), 25);
  EXPECT_EQ(longButton.bottom - longFrame.bottom, shortButton.bottom - shortFrame.bottom);
  EXPECT_EQ(longFrame.right - longFrame.left, shortFrame.right - shortFrame.left);
  // A word wider than the text field widens the requester by the difference,
  // keeps the buttons centred and leaves it centred in the work area.
  int grow = (wideFrame.right - wideFrame.left) - (shortFrame.right - shortFrame.left);
  EXPECT_GT(grow, 0);
  EXPECT_EQ((wideTextRect.right - wideTextRect.left) - (shortTextRect.right - shortTextRect.left), grow);
  EXPECT_EQ(wideButton.left - wideFrame.left, shortButton.left - shortFrame.left + grow / 2);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // Halving an odd width can move the centre by one pixel.
  EXPECT_LE(std::abs((wideFrame.left + wideFrame.right) / 2 - (work.left + work.right) / 2), 1);
  // The word that ends the text is not measured.
  auto [lastFrame, lastButton, lastTextRect] = measure("end " + std::string(120, 'W'));
  EXPECT_EQ(lastFrame.right - lastFrame.left, shortFrame.right - shortFrame.left);
}

}  // namespace
