/*
 * Runs modal dialogs, message boxes and string loading with no user present, and checks results,
 * side effects and what was recorded. A dialog test registers a template, may queue a script, then
 * calls DialogBoxParam, which returns only once the dialog has ended; the script therefore has to
 * be queued first and runs inside that call. TestDialogProc copies what it sees into a DialogState
 * on the test's stack, reached through the dialog's init parameter. The script queues and records
 * outlive a single test, so they are reset before use, and taking the records empties them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/kernel/System.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"

namespace {

constexpr int kDialog = 700;
constexpr int kText = 10, kCheck = 11, kEdit = 12;

void RegisterTestDialog() {
  host::DialogResource d;
  d.id = kDialog;
  d.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION;
  d.cx = 200;
  d.cy = 80;
  d.caption = "Test dialog";
  d.font = "MS Sans Serif";
  d.pointSize = 8;
  // The BS_DEFPUSHBUTTON style on OK matters beyond its looks: with no script queued, that button
  // is the one that answers.
  d.items = {{"STATIC", "label", kText, 5, 5, 190, 20, SS_LEFT},
             {"BUTTON", "Tick", kCheck, 5, 30, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
             {"EDIT", "", kEdit, 5, 42, 100, 12, WS_TABSTOP},
             {"BUTTON", "OK", IDOK, 40, 60, 50, 14, BS_DEFPUSHBUTTON},
             {"BUTTON", "Cancel", IDCANCEL, 110, 60, 50, 14, BS_PUSHBUTTON}};
  host::RegisterDialog(nullptr, d);
}

// Filled by TestDialogProc while the dialog lives, because its controls can no longer be asked
// once DialogBoxParam has returned. The test owns it and must keep it alive for the whole modal
// call.
struct DialogState {
  bool initSeen = false;
  LPARAM param = 0;
  HFONT font = nullptr;
  UINT checked = 0;
  std::string edit;
};

// Until WM_INITDIALOG stores the pointer, DWLP_USER holds zero and state is null, so earlier
// messages may only take the branches that don't touch it. The init parameter must be a valid
// DialogState, as it is dereferenced unchecked.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      state = reinterpret_cast<DialogState*>(lParam);
      state->initSeen = true;
      state->param = lParam;
      state->font = reinterpret_cast<HFONT>(SendDlgItemMessage(dialog, kText, WM_GETFONT, 0, 0));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        state->checked = IsDlgButtonChecked(dialog, kCheck);
        char buf[64];
        GetDlgItemText(dialog, kEdit, buf, sizeof buf);
        state->edit = buf;
        // 100 and 200 differ from the button ids (IDOK is 1, IDCANCEL is 2), so a matching result
        // proves that the value given to EndDialog came back, not the id of the button.
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 100 : 200);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

class DialogTest : public ::testing::Test {
 protected:
  // Drops scripts and records left by an earlier test, which could otherwise answer this test's
  // dialog or upset its record count.
  void SetUp() override {
    RegisterTestDialog();
    host::test::ResetScripts();
  }
};

TEST_F(DialogTest, ScriptDrivesTheModalLoopLikeAUser) {
  DialogState state;
  RECT client{}, mapped{0, 0, 4, 8};
  // Capturing locals by reference works because the script runs before DialogBoxParam returns. The
  // OK click must come last: the procedure reads the check box and the edit field while handling
  // it.
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    GetClientRect(d, &client);
    MapDialogRect(d, &mapped);
    host::test::ClickButton(d, kCheck);
    SetDlgItemText(d, kEdit, "typed");
    host::test::ClickButton(d, IDOK);
  });
  INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(kDialog), nullptr, TestDialogProc,
                             reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(r, 100);
  EXPECT_TRUE(state.initSeen);
  EXPECT_NE(state.font, nullptr);
  EXPECT_EQ(state.checked, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(state.edit, "typed");
  // Dialog units follow the dialog font: 4 x 8 units are one average
  // character wide and one line high.
  HDC dc = GetDC(nullptr);
  // Rebuilds the dialog's font to measure it independently: 8 points at 96 dpi is 8 * 96 / 72 =
  // 10.67, rounded to 11, and the minus sign asks for character height rather than cell height.
  HFONT f = CreateFont(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The font has to leave the DC before DeleteObject, since a selected object must not be deleted.
  SelectObject(dc, old);
  DeleteObject(f);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(mapped.right, tm.tmAveCharWidth);
  EXPECT_EQ(mapped.bottom, tm.tmHeight);
  // The template's cx sizes the client area, not the outer frame: 200 units are 50 average
  // characters, so a 6 pixel average would give 300 pixels.
  EXPECT_EQ(client.right, MulDiv(200, tm.tmAveCharWidth, 4));
  auto records = host::test::TakeDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].scripted);
  EXPECT_EQ(records[0].caption, "Test dialog");
  EXPECT_EQ(records[0].result, 100);
}

TEST_F(DialogTest, WithoutAScriptTheDefaultButtonAnswers) {
  DialogState state;
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kDialog), nullptr, TestDialogProc,
                           reinterpret_cast<LPARAM>(&state)),
            100);
  EXPECT_EQ(state.checked, static_cast<UINT>(BST_UNCHECKED));
  auto records = host::test::TakeDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].scripted);
}

TEST_F(DialogTest, HeadlessADialogPrintsWhatItShowsAndItsAnswer) {
  constexpr int kShown = 701;
  host::DialogResource d = host::MakeDialogResource(kShown, "Keep take", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 200, 100);
  const DWORD v = WS_VISIBLE;
  // Each item tests one printing rule. The newline splits a label into two parts, SS_NOPREFIX
  // keeps its ampersand while "&Keep" loses the mnemonic mark, and the empty label and the one
  // without WS_VISIBLE leave no trace.
  d.items = {{"BUTTON", "Options", -1, 5, 5, 190, 60, BS_GROUPBOX | v},
             {"STATIC", "Line one\nline &two", -1, 10, 15, 180, 20, SS_LEFT | SS_NOPREFIX | v},
             {"STATIC", "", -1, 10, 35, 180, 10, SS_LEFT | v},
             {"STATIC", "hidden", -1, 10, 35, 180, 10, SS_LEFT},
             {"BUTTON", "&Keep", 20, 10, 45, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP | v},
             {"EDIT", "take1", 21, 100, 45, 80, 12, WS_BORDER | WS_TABSTOP | v},
             {"BUTTON", "&Yes", IDOK, 40, 75, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | v},
             {"BUTTON", "No", IDCANCEL, 110, 75, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | v}};
  host::RegisterDialog(nullptr, d);
  struct Case {
    bool disableDefault;
    INT_PTR result;
    const char* answer;
  };
  const Case cases[] = {{false, IDOK, "Yes"}, {true, IDCANCEL, "Escape (its default button is disabled)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The two lambdas have different types; the unary plus turns each into a plain function
    // pointer, giving the conditional a common type. It works only while they capture nothing.
    auto proc = c.disableDefault ? +[](HWND dialog, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
      if (msg == WM_INITDIALOG) {
        CheckDlgButton(dialog, 20, BST_CHECKED);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        return TRUE;
      }
      if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return EndDialog(dialog, LOWORD(wParam));
      return FALSE;
    }
                                 : +[](HWND dialog, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
      if (msg == WM_INITDIALOG) {
        CheckDlgButton(dialog, 20, BST_CHECKED);
        return TRUE;
      }
      if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return EndDialog(dialog, LOWORD(wParam));
      return FALSE;
    };
    // Capture surrounds just the dialog call, so the exact comparison below sees no other output.
    testing::internal::CaptureStderr();
    INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(kShown), nullptr, proc, 0);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(printed, std::string("[dialog 701 \"Keep take\"] Options | Line one | line &two | [x] Keep | \"take1\" [Yes|No] -> ") +
                           c.answer + " (default)\n");
  }
}

TEST_F(DialogTest, MissingTemplateAndEndingDuringInit) {
  // The null init parameter does no harm here: without a template no WM_INITDIALOG arrives to
  // dereference it.
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(9999), nullptr, TestDialogProc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  auto endAtOnce = [](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      // Ending before the modal loop has begun must still deliver 5 as the result, without waiting
      // for input or pressing the default button.
      EndDialog(d, 5);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kDialog), nullptr, endAtOnce, 0), 5);
}

TEST_F(DialogTest, OwnerIsDisabledWhileTheDialogRuns) {
  HWND owner = CreateWindowEx(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  // Starts as TRUE so that the check below also fails if the script never runs.
  BOOL enabledInside = TRUE;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    enabledInside = IsWindowEnabled(owner);
    host::test::ClickButton(d, IDCANCEL);
  });
  DialogState state;
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kDialog), owner, TestDialogProc, reinterpret_cast<LPARAM>(&state)),
            200);
  EXPECT_FALSE(enabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

// A dialog opened from a dialog: when it ends, the keyboard goes back to
// the dialog that opened it, not to another window that stayed enabled (a
// main window beside the chain of owners).
TEST_F(DialogTest, TheEndedDialogsOwnerIsActiveAgain) {
  HWND main = CreateWindowEx(0, "STATIC", "main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                             nullptr, nullptr);
  HWND owner = CreateWindowEx(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                              nullptr);
  SetActiveWindow(owner);
  ASSERT_EQ(GetActiveWindow(), owner);
  HWND activeInside = nullptr;
  std::vector<HWND> activated;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    activeInside = GetActiveWindow();
    host::test::ClickButton(d, IDOK);
    // Taken after the click has ended the dialog but before DialogBoxParam returns, so activation
    // must already have moved to the owner by then, not only during the final cleanup.
    activated.push_back(GetActiveWindow());
  });
  DialogState state;
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kDialog), owner, TestDialogProc, reinterpret_cast<LPARAM>(&state)),
            100);
  EXPECT_NE(activeInside, owner);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0], owner) << "as the dialog ended, the active window was " << activated[0];
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
  DestroyWindow(main);
}

TEST(MessageBoxTest, AnswersWithTheQueuedOrTheDefaultButton) {
  host::test::ResetScripts();
  struct Case {
    UINT type;
    int queued;  // -1: none
    int want;
  } cases[] = {
      {MB_OK, -1, IDOK},
      {MB_YESNO, -1, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, -1, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, -1, IDCANCEL},
      {MB_RETRYCANCEL, IDCANCEL, IDCANCEL},
      {MB_OK, 0, 0},  // the box cannot be shown
  };
  for (const Case& c : cases) {
    // Zero is a real answer, standing for a box that could not be shown, so only negative values
    // mean that nothing is queued.
    if (c.queued >= 0) host::test::PushMessageBoxAnswer(c.queued);
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.want) << c.type;
  }
  auto records = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(records.size(), std::size(cases));
  EXPECT_EQ(records[0].caption, "caption");
  EXPECT_EQ(records[0].text, "text");
  EXPECT_EQ(MessageBox(nullptr, "t", nullptr, MB_OK), IDOK);
  // The earlier take emptied the list, so index 0 is the box just shown; its null caption is
  // recorded as "Error".
  EXPECT_EQ(host::test::TakeMessageBoxRecords()[0].caption, "Error");
}

TEST(Resources, LoadStringCopiesWithTruncation) {
  const host::StringEntry strings[] = {{4001, "Hello resource"}};
  host::RegisterStringTable(nullptr, strings, 1);
  // Six bytes hold five characters and the terminator, so the copy stops at "Hello" and returns 5,
  // the count without the terminator.
  char buf[6];
  EXPECT_EQ(LoadString(nullptr, 4001, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hello");
  const char* direct = nullptr;
  // A buffer size of 0 switches LoadString to storing a pointer to the resource's own text in the
  // buffer argument, hence the cast of a pointer's address. It returns the full length, 14, and
  // the text is not the caller's to change or free.
  EXPECT_EQ(LoadString(nullptr, 4001, reinterpret_cast<LPSTR>(&direct), 0), 14);
  EXPECT_STREQ(direct, "Hello resource");
  // An unknown id returns 0 and also clears the buffer, which still held "Hello" from the first
  // call.
  EXPECT_EQ(LoadString(nullptr, 4002, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

}  // namespace
