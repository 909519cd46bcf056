// Alerts from bracketed strings, shown through the alert dialog and answered
// by scripts that read the dialog as a user sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/gdi/Fonts.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/Dialog.h"
#include "host/user/Draw.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/ProgramResources.h"
#include "kestrom/platform/Texts.h"

#ifndef WM_NCACTIVATE
// Runs alerts with a script queued beforehand: the alert call opens the dialog, and the script
// copies the visible controls into a record and then presses a button. The test compares that
// record and the call's result, a button number counted from 1, with what the alert string asks
// for. Some cases queue no script and look at stderr, the alert records or the dialog records
// instead. Scripts, responder and parameters live outside the fixture, which therefore clears them
// before each test.
#define WM_NCACTIVATE 0x0086
#endif

namespace {

struct Button {
  std::string label;
  // In the dialog's client coordinates, like the line rectangles and `client`, so they compare
  // directly.
  RECT rect;
};

// What an alert showed.
struct Shown {
  std::string caption;
  std::vector<std::string> lines;
  // Filled together with `lines`, so the same index means the same line.
  std::vector<RECT> lineRects;
  std::vector<Button> buttons;
  bool icon = false;
  // Read even when the icon control is hidden; `icon` tells whether it could be seen.
  HICON iconImage = nullptr;
  RECT client{};
  // In screen coordinates, with the frame and title bar; good for sizes, not for comparing with
  // the rectangles above.
  RECT window{};
  // -1 is no button number, so an inner alert that never ran is told from one that answered.
  int nested = -1;
  // Starts at -1 because 0 is the answer the test looks for.
  LRESULT ncActivate = -1;
};

// Text beyond 511 characters comes back cut.
std::string Text(HWND w) {
  char buf[512];
  GetWindowText(w, buf, sizeof buf);
  return buf;
}

// GetWindowRect answers in screen coordinates, so both corners are moved into the dialog's client
// area; the size stays the same.
RECT ClientRectOf(HWND child, HWND dialog) {
  RECT r;
  GetWindowRect(child, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

// Queues a script for the next alert: it reads the dialog into `shown`,
// then runs `act` (which ends the dialog).
void OnNextAlert(Shown* shown, std::function<void(HWND)> act) {
  host::test::PushDialogScript(kestrom::kAlertDialogId, [shown, act](HWND d) {
    shown->caption = Text(d);
    // Line controls have the ids 11 to 30, twenty in all; those the alert doesn't use are not
    // visible and are skipped.
    for (int id = 11; id <= 30; ++id) {
      HWND c = GetDlgItem(d, id);
      if (IsWindowVisible(c)) {
        shown->lines.push_back(Text(c));
        shown->lineRects.push_back(ClientRectOf(c, d));
      }
    }
    // Button n has the id 100 + n, and only the visible ones are recorded, in order.
    for (int id = 101; id <= 110; ++id) {
      HWND b = GetDlgItem(d, id);
      if (IsWindowVisible(b)) shown->buttons.push_back({Text(b), ClientRectOf(b, d)});
    }
    shown->icon = IsWindowVisible(GetDlgItem(d, 31));
    shown->iconImage = reinterpret_cast<HICON>(SendDlgItemMessage(d, 31, STM_GETICON, 0, 0));
    GetClientRect(d, &shown->client);
    GetWindowRect(d, &shown->window);
    // Runs last: once the button is pressed the dialog ends and its controls can no longer be
    // read.
    act(d);
  });
}

// The button number is captured by value, since the returned script runs after this call is over.
// Click(2) presses control 102.
auto Click(int button) {
  return [button](HWND d) { host::test::ClickButton(d, 100 + button); };
}

class AlertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A script that an earlier test queued but never used would otherwise answer this test's first
    // alert.
    host::test::ResetScripts();
    kestrom::test::SetAlertResponder(nullptr);
    SetAlertParams(nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(AlertsTest, IconTitleLinesAndButtons) {
  Shown s;
  OnNextAlert(&s, Click(2));
  // The first argument is the default button; pressing the second one must give 2, not that
  // default.
  EXPECT_EQ(AlertBox(1, "[1|My Title][First line|Second line][Yes|No]"), 2);
  EXPECT_EQ(s.caption, "My Title");
  EXPECT_EQ(s.lines, (std::vector<std::string>{"First line", "Second line"}));
  ASSERT_EQ(s.buttons.size(), 2u);
  EXPECT_EQ(s.buttons[0].label, "Yes");
  EXPECT_EQ(s.buttons[1].label, "No");
  EXPECT_TRUE(s.icon);
  EXPECT_GT(s.lineRects[1].top, s.lineRects[0].top);
  EXPECT_GE(s.buttons[0].rect.top, 60);
  EXPECT_GE(s.buttons[0].rect.right - s.buttons[0].rect.left, 58);

  Shown t;
  OnNextAlert(&t, Click(1));
  // Group 0 shows no icon, and without a "|" title in the first group the caption falls back to
  // the product title.
  EXPECT_EQ(AlertBox(1, "[0][Just text][OK]"), 1);
  EXPECT_EQ(t.caption, kProductTitle);
  EXPECT_FALSE(t.icon);
}

TEST_F(AlertsTest, TheIconGroupShowsItsSystemIcon) {
  struct Case {
    const char* alert;
    LPCSTR icon;
  };
  const Case cases[] = {{"[1][Careful.][OK]", IDI_EXCLAMATION},
                        {"[2][Really?][Yes|No]", IDI_QUESTION},
                        {"[3][Broken.][OK]", IDI_HAND},
                        {"[9|Odd][Any other character stops.][OK]", IDI_HAND}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert);
    Shown s;
    OnNextAlert(&s, Click(1));
    AlertBox(1, c.alert);
    EXPECT_TRUE(s.icon);
    // LoadIcon gives the same shared handle for a system icon each time, so comparing handles is
    // enough.
    EXPECT_EQ(s.iconImage, LoadIcon(nullptr, c.icon));
  }
}

TEST_F(AlertsTest, HeadlessAnAlertPrintsItsLinesAndButtons) {
  testing::internal::CaptureStderr();
  // With no script queued the default button 2 answers. The empty label is not counted, so the
  // buttons are Don't Save 1, Cancel 2 and Save 3, and the "&" marks are left out of the printed
  // line.
  EXPECT_EQ(AlertBox(2, "[1][Save the changes|to \"Song\"?][&Don't Save||Cancel|&Save]"), 2);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, std::string("[dialog 4000 \"") + kProductTitle +
                         "\"] Save the changes | to \"Song\"? [Don't Save|Cancel|Save] -> Cancel (default)\n");
}

TEST_F(AlertsTest, EmptyLabelSplitsTheButtonsToTheRight) {
  Shown s;
  // "Open" is button 3: the empty label between the bars takes no number.
  OnNextAlert(&s, Click(3));
  EXPECT_EQ(AlertBox(1, "[1][Open a copy?][New Document||Cancel|Open]"), 3);
  ASSERT_EQ(s.buttons.size(), 3u);
  EXPECT_EQ(s.buttons[2].label, "Open");
  // The right group ends at the right margin, away from the left group.
  EXPECT_GE(s.buttons[1].rect.left - s.buttons[0].rect.right, 50);
  // The gap right of the last button equals the gap left of the first.
  EXPECT_EQ(s.client.right - s.buttons[2].rect.right, s.buttons[0].rect.left);
}

TEST_F(AlertsTest, BracketsSubstitutionsAndParameters) {
  Shown s;
  OnNextAlert(&s, Click(1));
  // Set before the alert, which puts them in for ^0 to ^3. The bar inside "one|two" breaks the
  // line just as one in the alert string would.
  SetAlertParams("one|two", TextIdArg(kTextUntitled), nullptr, nullptr);
  // A "]" inside the text doesn't end the group. ^P becomes the product title, ^x vanishes, ^0
  // brings "one" and a new line starting with "two", ^1 gives "Untitled", and the null ^2 leaves
  // nothing, hence the two blanks before "end".
  AlertBox(1, "[1][a]b ^P^x ^0 ^1 ^2 end][OK]^");
  EXPECT_EQ(s.lines, (std::vector<std::string>{std::string("a]b ") + kProductTitle + " one",
                                                "two Untitled  end"}));
}

TEST_F(AlertsTest, MalformedStringsShowTheFixedErrorAlert) {
  // One string lacks the opening bracket, the other the group of buttons.
  for (const char* bad : {"no bracket", "[1][only two groups]"}) {
    Shown s;
    OnNextAlert(&s, Click(1));
    EXPECT_EQ(AlertBox(1, bad), 1);
    EXPECT_EQ(s.lines, (std::vector<std::string>{"Error in alert message parameter."})) << bad;
    ASSERT_EQ(s.buttons.size(), 1u);
    EXPECT_EQ(s.buttons[0].label, "OK");
  }
}

TEST_F(AlertsTest, NestedAlertAnswersAtOnceAndTheAlertStaysActive) {
  Shown s;
  OnNextAlert(&s, [&s](HWND d) {
    // The inner alert opens no dialog while the outer one is up; it returns its default, 2.
    s.nested = AlertBox(2, "[1][inner][A|B|C]");
    // Answering 0 to a WM_NCACTIVATE with FALSE refuses the change to the inactive title bar.
    s.ncActivate = SendMessage(d, WM_NCACTIVATE, FALSE, 0);
    host::test::ClickButton(d, 101);
  });
  EXPECT_FALSE(AlertIsUp());
  EXPECT_EQ(AlertBox(1, "[1][outer][OK]"), 1);
  EXPECT_EQ(s.nested, 2);
  EXPECT_EQ(s.ncActivate, 0);
  // Only the outer alert left a record, so the inner one really showed nothing.
  EXPECT_EQ(host::test::TakeDialogRecords().size(), 1u);
  EXPECT_FALSE(AlertIsUp());
  EXPECT_EQ(TheApp().modalBusy, 0);
  EXPECT_EQ(TheApp().messageNesting, 0);
}

TEST_F(AlertsTest, EscapeChoosesTheCancelButton) {
  Shown s;
  // IDCANCEL is the command a dialog gets when Escape is pressed.
  OnNextAlert(&s, [](HWND d) { SendMessage(d, WM_COMMAND, IDCANCEL, 0); });
  SetAlertParams("song.MSP", nullptr, nullptr, nullptr);
  // The result is 1 although the default is 2, so Escape looks for the Cancel button instead of
  // taking the default.
  EXPECT_EQ(AlertBox(2, TextIdArg(0xFF476F64)), 1);  // the revert question
  std::string shown;
  // Where the question wraps depends on the font, so the lines are joined before comparing.
  for (const std::string& l : s.lines) shown += (shown.empty() ? "" : " ") + l;
  EXPECT_EQ(shown, "Revert to the last saved version of \"song.MSP\"? ");

  // Without a Cancel button Escape does nothing; the default then answers.
  Shown t;
  OnNextAlert(&t, [](HWND d) {
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    // Can only answer if the dialog is still open after the Escape above.
    host::test::ClickButton(d, 102);
  });
  EXPECT_EQ(AlertBox(1, "[1][x][&Keep|&Drop]"), 2);
  // The default button of a headless alert without a script answers.
  EXPECT_EQ(AlertBox(2, "[1][x][A|B]"), 2);
}

TEST_F(AlertsTest, AtMostTwentyLinesAndLongLinesWrap) {
  std::string text = "[1][";
  for (int i = 1; i <= 25; ++i) text += "L" + std::to_string(i) + (i < 25 ? "|" : "");
  text += "][OK]";
  Shown s;
  OnNextAlert(&s, Click(1));
  AlertBox(1, text.c_str());
  ASSERT_EQ(s.lines.size(), 20u);
  EXPECT_EQ(s.lines.front(), "L1");
  // L21 to L25 are dropped, not squeezed into the last line.
  EXPECT_EQ(s.lines.back(), "L20");

  std::string words;
  for (int i = 0; i < 80; ++i) words += (i ? " word" : "word") + std::to_string(i);
  Shown w;
  OnNextAlert(&w, Click(1));
  AlertBox(1, ("[1][" + words + "][OK]").c_str());
  EXPECT_GT(w.lines.size(), 2u);
  // 450 pixels is the widest a wrapped line may be here.
  for (const RECT& r : w.lineRects) EXPECT_LE(r.right - r.left, 450);
  std::string joined;
  for (const std::string& l : w.lines) joined += (joined.empty() ? "" : " ") + l;
  // Joining the lines gives back the text: wrapping loses or doubles no word.
  EXPECT_EQ(joined, words);
}

// A first line with no blank that is wider than the wrap width (a long file
// name) makes the box wide: the reason under it fills that width, and no
// word of it goes to a line of its own.
// An alert with a short text is still as wide as its title: the caption is
// shown whole beside the title bar's icon and buttons.
TEST_F(AlertsTest, AnAlertIsWideEnoughForItsWholeCaption) {
  for (const std::string& caption : {std::string(kProductTitle), std::string("The Name Of A Program With A Long Title")}) {
    SCOPED_TRACE(caption);
    Shown s;
    OnNextAlert(&s, Click(1));
    EXPECT_EQ(AlertBox(1, ("[1|" + caption + "][Gone.][OK]").c_str()), 1);
    ASSERT_EQ(s.caption, caption);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, host::user::MenuFont());
    SIZE text{};
    GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    // The font the DC came with goes back in before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Four title bar button widths are allowed for the icon and buttons beside the caption.
    EXPECT_GE(s.window.right - s.window.left, text.cx + 4 * GetSystemMetrics(SM_CXSIZE)) << "caption " << text.cx << " px";
  }
}

TEST_F(AlertsTest, ALongFirstLineSetsTheWidthTheOtherLinesWrapTo) {
  // 96 characters with no blank, so there is no place to wrap it.
  const std::string name = "\"/home/user/" + std::string(79, 'x') + ".MSP\"";
  const std::string reason = "This is a pipe or a device, not a file.";
  Shown s;
  OnNextAlert(&s, Click(1));
  AlertBox(1, ("[1][" + name + "|" + reason + "|Result Code = 5][Ok]").c_str());
  EXPECT_EQ(s.lines, (std::vector<std::string>{name, reason, "Result Code = 5"}));

  // Where the long line leaves too little room, the reason wraps at the
  // long line's width, in whole lines.
  std::string words;
  for (int i = 0; i < 40; ++i) words += (i ? " word" : "word") + std::to_string(i);
  Shown w;
  OnNextAlert(&w, Click(1));
  AlertBox(1, ("[1][" + name + "|" + words + "][Ok]").c_str());
  ASSERT_GE(w.lines.size(), 3u);
  EXPECT_EQ(w.lines[0], name);
  // The name's own control gives the width the later lines are measured against.
  const LONG width = w.lineRects[0].right - w.lineRects[0].left;
  std::string joined;
  for (size_t i = 1; i < w.lines.size(); ++i) {
    EXPECT_LE(w.lineRects[i].right - w.lineRects[i].left, width) << i;
    // Every line but the last is filled (a word is far shorter than an eighth of it).
    if (i + 1 < w.lines.size()) {
      EXPECT_GT(w.lineRects[i].right - w.lineRects[i].left, width - width / 8) << i;
    }
    joined += (joined.empty() ? "" : " ") + w.lines[i];
  }
  EXPECT_EQ(joined, words);
  // At most five lines: the name and four of the reason. Wrapping at a narrower width would need
  // more.
  EXPECT_LT(w.lines.size(), 6u);
}

TEST_F(AlertsTest, ReportErrorAndFatalError) {
  // Zero and a cancel by the user are not reported: the result is 1 and no dialog opens.
  EXPECT_EQ(ReportError(0), 1);
  EXPECT_EQ(ReportError(userCanceledErr), 1);
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());

  Shown s;
  OnNextAlert(&s, Click(1));
  EXPECT_EQ(ReportError(2), 0);
  EXPECT_EQ(s.lines, (std::vector<std::string>{"The system cannot find the file specified.", "Result Code = 2"}));
  ASSERT_EQ(s.buttons.size(), 1u);
  EXPECT_EQ(s.buttons[0].label, "Ok");

  // Static, so the hook's lambda can count without capturing anything.
  static int quits = 0;
  TheApp().quitHook = [] { ++quits; };
  EXPECT_EQ(FatalError(0), 0);
  Shown f;
  // The last button, "Quit", is number 2; pressing it runs the quit hook once, and the error code
  // is returned.
  OnNextAlert(&f, Click(2));
  EXPECT_EQ(FatalError(-108), -108);
  EXPECT_EQ(f.lines.back(), "Result Code = -108");
  EXPECT_EQ(f.buttons.back().label, "Quit");
  EXPECT_EQ(quits, 1);
  Shown g;
  OnNextAlert(&g, Click(1));
  FatalError(-109);
  // The first button was pressed this time, so the hook did not run again.
  EXPECT_EQ(quits, 1);
  // The application record outlives the test, and so would the hook.
  TheApp().quitHook = nullptr;
}

TEST_F(AlertsTest, StringTableAlerts) {
  const char* loaded = LoadAlertString(10000, "a.MSP", nullptr, nullptr, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded, "[1][Open a copy of the Document \"a.MSP\"?][New Document||Cancel|Open]");
  EXPECT_EQ(StringAlert(10003, 2), 2);  // not the string loaded: nothing shown
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  Shown s;
  OnNextAlert(&s, Click(3));
  // 10000 is the string loaded above, so this one is shown, with the parameter already in its
  // text.
  EXPECT_EQ(StringAlert(10000, 2), 3);
  EXPECT_EQ(s.lines.front(), "Open a copy of the Document \"a.MSP\"?");
  EXPECT_EQ(host::test::TakeDialogRecords().size(), 1u);

  // A null parameter drops the "^" and keeps the digit.
  EXPECT_STREQ(LoadAlertString(10005, nullptr, "7", nullptr, nullptr), "[1][0|Result Code = 7][Ok]");
  EXPECT_EQ(LoadAlertString(31999, nullptr, nullptr, nullptr, nullptr), nullptr);
  // With nothing loaded the default passed in comes straight back.
  EXPECT_EQ(StringAlert(31999, 4), 4);
  EXPECT_EQ(StringAlert(10005, 1), 1);  // the failed load forgot the string before
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
}

TEST_F(AlertsTest, ResponderAnswersWithoutADialog) {
  kestrom::test::RecordAlerts(true);
  // Answers 2 for two buttons and 9 otherwise, to try both a valid and an impossible number.
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) {
    return r.parsed.buttons.size() == 2 ? 2 : 9;
  });
  EXPECT_EQ(AlertBox(1, "[3][Damaged][Cancel|Repair]"), 2);
  EXPECT_EQ(AlertBox(1, "[3][x][OK]"), 1);  // 9 is no button: the default
  std::vector<kestrom::test::AlertRecord> records = kestrom::test::TakeAlertRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "[3][Damaged][Cancel|Repair]");
  EXPECT_EQ(records[0].result, 2);
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  kestrom::test::SetAlertResponder(nullptr);
  // SetUp clears the responder but not the recording, so it has to be switched off here.
  kestrom::test::RecordAlerts(false);
}

}  // namespace
