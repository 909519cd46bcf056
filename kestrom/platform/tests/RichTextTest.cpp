// Rich text windows: creation and disposal, the stored form with its
// trailer, formats in and out, the toolbar's commands and state, the keys
// handed to the parent, and rich fields reached through the text-edit calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/user/ColorDialogs.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/RichEdit.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/RichText.h"
#include "kestrom/platform/TextEdit.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

// Drives rich text windows through their public calls and through the Windows messages a user's
// clicks and keys would cause, then reads the result back from the format record, the toolbar and
// the edit control. The fixture gives each test a parent window and one rich window in it. Text,
// selection and format live in the inner edit control, so a test sets the text first, selects a
// range, and only then changes or reads a format. The last test reaches the same kind of window
// through the text-edit calls, which find their parent through the drawing port.
std::vector<UINT> gParentKeys;
// The parent's own procedure, kept while KeyRecorder is installed in its place and put back at the
// end of the test.
WNDPROC gParentProc = nullptr;

// Notes the wParam of characters and key-downs in one list, in order of arrival, and hands every
// message on to the replaced procedure, so the parent goes on working as before.
LRESULT CALLBACK KeyRecorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR || msg == WM_KEYDOWN) gParentKeys.push_back(static_cast<UINT>(wParam));
  return CallWindowProc(gParentProc, hwnd, msg, wParam, lParam);
}

class RichTextTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    window_ = kestrom::testing::MakeTestWindow("RichTextTest", "text", 20, 20, 500, 300);
    // TENew takes no parent argument; it uses the port's window, so this must be set before a
    // field is made.
    Port().window = window_;
    // The four numbers are edges, not a size: from 10 to 410 gives the width of 400 checked below.
    rich_ = NewRichTextWindow(window_, 10, 10, 410, 250, 1);
    ASSERT_NE(rich_, nullptr);
  }
  void TearDown() override {
    // A test that disposes the window itself sets rich_ to null, because a second disposal returns
    // 0 and would fail here.
    if (rich_) {
      EXPECT_EQ(DisposeRichTextWindow(rich_), 1);
    }
    Port().window = nullptr;
    DestroyWindow(window_);
  }
  std::string Plain(HWND w) {
    char buf[256];
    RichGetPlainText(w, buf, sizeof buf);
    return buf;
  }
  // Looks the record up on each call, so it may be used only while rich_ is a live rich window.
  HWND Edit() { return RichRecordOf(rich_)->edit; }
  void SetText(const char* t) { RichSetPlainText(rich_, t, static_cast<int32_t>(std::strlen(t))); }
  HWND window_ = nullptr;
  HWND rich_ = nullptr;
};

TEST_F(RichTextTest, AWindowIsMadeWithItsPartsAndDisposedOnce) {
  RichTextRecord* r = RichRecordOf(rich_);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(IsRichTextWindow(rich_));
  EXPECT_EQ(GetDlgCtrlID(r->edit), kRichEditId);
  EXPECT_EQ(GetParent(r->fontCombo), r->toolbar);
  EXPECT_EQ(SendMessage(r->sizeCombo, CB_GETCOUNT, 0, 0), kRichSizeCount);
  EXPECT_GT(RichFontCount(), 0);
  // The edit control sits below the toolbar and fills the rest.
  RECT tb, ed, box;
  GetWindowRect(r->toolbar, &tb);
  GetWindowRect(r->edit, &ed);
  GetWindowRect(rich_, &box);
  EXPECT_EQ(ed.top, tb.bottom);
  EXPECT_EQ(ed.bottom, box.bottom);
  EXPECT_EQ(box.right - box.left, 400);
  // New windows start white, not bold, with keys going to the text.
  RichFormat f;
  ASSERT_EQ(RichGetFormat(rich_, &f), 1);
  EXPECT_EQ(f.backColour, 0xFFFFFF);
  EXPECT_EQ(f.bold, 0);
  EXPECT_EQ(f.keyMode, 1);
  EXPECT_EQ(f.toolbarShown, 1);
  // Without the toolbar the text starts at the top.
  ShowRichToolbar(rich_, 0);
  GetWindowRect(r->edit, &ed);
  EXPECT_EQ(ed.top, box.top);

  // Calls on a window that is none, or no longer one, change nothing.
  EXPECT_EQ(DisposeRichTextWindow(window_), 0);
  EXPECT_EQ(RichStreamOut(window_, nullptr, 0, 2), -1);
  // This window is a live one: here it is the empty input of length 0 that gives -1.
  EXPECT_EQ(RichStreamIn(rich_, "", 0, 1), -1);
  EXPECT_EQ(DisposeRichTextWindow(rich_), 1);
  EXPECT_FALSE(IsWindow(rich_));
  // The handle is dead by now, and the call must notice that and return 0.
  EXPECT_EQ(DisposeRichTextWindow(rich_), 0);
  rich_ = nullptr;
}

TEST_F(RichTextTest, TheStoredFormCarriesThePaddingAndTheBackground) {
  // Both parities of the RTF length.
  for (const char* text : {"odd or even", "odd or even!"}) {
    SetText(text);
    SendMessage(Edit(), EM_SETBKGNDCOLOR, 0, 0x123456);
    const int32_t rtf = RichStreamOut(rich_, nullptr, 0, 2);
    // A null buffer of length 0 only asks for the size, so the caller can allocate exactly that
    // much.
    const int32_t size = RichGetStoredForm(rich_, nullptr, 0);
    // An odd RTF length gets one padding byte before the 28-byte trailer: 181 gives 181 + 1 + 28 =
    // 210, and 182 gives 182 + 0 + 28 = 210 as well.
    EXPECT_EQ(size, rtf + (rtf & 1) + 28) << text;
    // Filled with 'x' so that the zero padding byte checked below must have been written by the
    // call.
    std::vector<char> data(static_cast<size_t>(size), 'x');
    EXPECT_EQ(RichGetStoredForm(rich_, data.data(), size), size);
    if (rtf & 1) {
      EXPECT_EQ(data[static_cast<size_t>(rtf)], '\0');
    }
    const char* t = data.data() + size - 28;
    int32_t trailer[7];
    // Copied out instead of cast, since the trailer starts at an even offset that need not be a
    // multiple of four.
    std::memcpy(trailer, t, sizeof trailer);
    EXPECT_EQ(trailer[0], 28);
    EXPECT_EQ(trailer[1], 918377);
    EXPECT_EQ(trailer[2], 0x123456);
    EXPECT_EQ(trailer[3] | trailer[4] | trailer[5] | trailer[6], 0);

    // A fresh window shows that text and background both come from the stored bytes and not from
    // state left in the first window.
    HWND other = NewRichTextWindow(window_, 0, 0, 200, 100, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(RichSetStoredForm(other, data.data(), size), size);
    EXPECT_EQ(Plain(other), text);
    // EM_SETBKGNDCOLOR returns the colour it replaces, so setting black here is a way to read the
    // old one. It changes the control, which is disposed right after.
    COLORREF back = static_cast<COLORREF>(SendMessage(RichRecordOf(other)->edit, EM_SETBKGNDCOLOR, 0, 0));
    EXPECT_EQ(back, 0x123456u);
    DisposeRichTextWindow(other);
  }
  // Without a trailer (or 28 bytes and less) everything is RTF.
  const std::string bare = "{\\rtf1 bare words}";
  // These 18 bytes are fewer than a trailer alone, and the return value counts all of them as
  // taken.
  EXPECT_EQ(RichSetStoredForm(rich_, bare.data(), static_cast<int32_t>(bare.size())), static_cast<int32_t>(bare.size()));
  EXPECT_EQ(Plain(rich_), "bare words");
  // A buffer too small for the form takes what fits, no trailer past its end.
  std::vector<char> small(20, 'x');
  // A guard byte just past the 20 the call is told about; it must still be there afterwards.
  small.push_back('#');
  RichGetStoredForm(rich_, small.data(), 20);
  EXPECT_EQ(small[20], '#');
  EXPECT_EQ(std::string(small.data(), 6), "{\\rtf1");
}

TEST_F(RichTextTest, FormatsGoInAndOutAndRefuseAWrongRecord) {
  SetText("styled");
  RichSetSelection(rich_, 0, 6);
  RichFormat f;
  ASSERT_EQ(RichGetFormat(rich_, &f), 1);
  // The record was read from the window first, so the fields not set here keep their present
  // values.
  f.bold = f.underline = f.alignCentre = 1;
  f.sizeIndex = 5;  // 14 points
  f.textColour = 0x0000C0;
  // The last index is valid however many fonts the machine has.
  f.fontIndex = RichFontCount() - 1;
  ASSERT_EQ(RichSetFormat(rich_, &f), 1);
  RichFormat got;
  ASSERT_EQ(RichGetFormat(rich_, &got), 1);
  EXPECT_EQ(got.bold, 1);
  EXPECT_EQ(got.italic, 0);
  EXPECT_EQ(got.underline, 1);
  EXPECT_EQ(got.alignCentre, 1);
  // The test never cleared alignLeft in the record it passed in; choosing centre is enough to end
  // left alignment.
  EXPECT_EQ(got.alignLeft, 0);
  EXPECT_EQ(got.sizeIndex, 5);
  EXPECT_EQ(got.textColour, 0x0000C0);
  EXPECT_EQ(got.fontIndex, RichFontCount() - 1);
  // The toolbar shows it.
  RichTextRecord* r = RichRecordOf(rich_);
  EXPECT_TRUE(SendMessage(r->toolbar, TB_ISBUTTONCHECKED, kRichCmdBold, 0));
  EXPECT_FALSE(SendMessage(r->toolbar, TB_ISBUTTONCHECKED, kRichCmdItalic, 0));
  EXPECT_TRUE(SendMessage(r->toolbar, TB_ISBUTTONCHECKED, kRichCmdCentre, 0));
  EXPECT_EQ(SendMessage(r->sizeCombo, CB_GETCURSEL, 0, 0), 5);

  // A size outside the table: index 16 and no size chosen in the box.
  CHARFORMAT2A cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_SIZE;
  // yHeight counts twentieths of a point, so 13 points are 260.
  cf.yHeight = 13 * 20;
  SendMessage(r->edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  // The size went straight to the edit control, past the rich text calls, so the toolbar is
  // brought up to date before its box is read.
  RichUpdateToolbar(rich_);
  RichGetFormat(rich_, &got);
  EXPECT_EQ(got.sizeIndex, 16);
  EXPECT_EQ(SendMessage(r->sizeCombo, CB_GETCURSEL, 0, 0), CB_ERR);

  RichFormat wrong;
  // A record carries its own size, and both calls refuse one whose size does not match. The other
  // records here are passed with that field untouched.
  wrong.size = 64;
  EXPECT_EQ(RichGetFormat(rich_, &wrong), 0);
  EXPECT_EQ(RichSetFormat(rich_, &wrong), 0);
}

TEST_F(RichTextTest, TheColourButtonColoursTheTextOrWithShiftTheBackground) {
  SetText("one two");
  RichSetSelection(rich_, 4, 7);
  host::test::ResetScripts();
  // Queues the dialog's answers before sending the command, because the dialog opens and closes
  // inside SendMessage and nothing could be clicked from here meanwhile.
  auto colourButton = [&](int cell, int button) {
    host::test::PushDialogScript(IDD_CHOOSE_COLOR, [=](HWND d) {
      host::test::ClickButton(d, IDC_COLOR_BASIC + cell);
      host::test::ClickButton(d, button);
    });
    SendMessage(rich_, WM_COMMAND, MAKEWPARAM(kRichCmdColour, BN_CLICKED), 0);
  };
  colourButton(8, IDOK);  // red
  RichFormat f;
  RichGetFormat(rich_, &f);
  // The mask drops the top byte, so only red, green and blue are compared.
  EXPECT_EQ(static_cast<COLORREF>(f.textColour) & 0xFFFFFF, RGB(255, 0, 0));
  colourButton(28, IDCANCEL);  // blue, cancelled
  RichGetFormat(rich_, &f);
  EXPECT_EQ(static_cast<COLORREF>(f.textColour) & 0xFFFFFF, RGB(255, 0, 0));
  // With Shift: the background of the selection and of the whole control.
  host::SetKeyState(VK_SHIFT, true);
  colourButton(9, IDOK);  // yellow
  // The key state stays set until it is cleared, and would turn later colour commands into
  // background ones.
  host::SetKeyState(VK_SHIFT, false);
  RichGetFormat(rich_, &f);
  EXPECT_EQ(static_cast<COLORREF>(f.backColour) & 0xFFFFFF, RGB(255, 255, 0));
  EXPECT_EQ(static_cast<COLORREF>(f.textColour) & 0xFFFFFF, RGB(255, 0, 0));
  RichTextRecord* r = RichRecordOf(rich_);
  // Reads the control's background by replacing it, as the message returns the previous colour.
  const LRESULT previous = SendMessage(r->edit, EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3));
  EXPECT_EQ(static_cast<COLORREF>(previous) & 0xFFFFFF, RGB(255, 255, 0));
  // The first word kept its colour.
  RichSetSelection(rich_, 0, 3);
  RichGetFormat(rich_, &f);
  EXPECT_NE(static_cast<COLORREF>(f.textColour) & 0xFFFFFF, RGB(255, 0, 0));
  host::test::ResetScripts();
}

TEST_F(RichTextTest, ToolbarCommandsChangeTheSelection) {
  SetText("one two");
  RichSetSelection(rich_, 4, 7);
  // Sends what a toolbar button or box would send its parent: the id in the low word and the
  // notification code in the high word.
  auto command = [&](int id, int code = BN_CLICKED) {
    SendMessage(rich_, WM_COMMAND, MAKEWPARAM(id, code), 0);
  };
  command(kRichCmdBold);
  command(kRichCmdItalic);
  command(kRichCmdItalic);  // a second click takes it off again
  command(kRichCmdRight);
  RichFormat f;
  RichGetFormat(rich_, &f);
  EXPECT_EQ(f.bold, 1);
  EXPECT_EQ(f.italic, 0);
  EXPECT_EQ(f.alignRight, 1);
  RichTextRecord* r = RichRecordOf(rich_);
  EXPECT_TRUE(SendMessage(r->toolbar, TB_ISBUTTONCHECKED, kRichCmdRight, 0));
  EXPECT_FALSE(SendMessage(r->toolbar, TB_ISBUTTONCHECKED, kRichCmdLeft, 0));
  // The size and font boxes.
  SendMessage(r->sizeCombo, CB_SETCURSEL, 13, 0);  // 36 points
  command(kRichSizeComboId, CBN_SELCHANGE);
  SendMessage(r->fontCombo, CB_SETCURSEL, 0, 0);
  command(kRichFontComboId, CBN_SELCHANGE);
  RichGetFormat(rich_, &f);
  EXPECT_EQ(f.sizeIndex, 13);
  EXPECT_EQ(f.fontIndex, 0);
  // The first word kept its format.
  RichSetSelection(rich_, 0, 3);
  RichGetFormat(rich_, &f);
  EXPECT_EQ(f.bold, 0);
  EXPECT_NE(f.sizeIndex, 13);
  // After the boxes were used the focus is in the text again, so typing continues there.
  EXPECT_EQ(GetFocus(), r->edit);
}

TEST_F(RichTextTest, WithKeyModeZeroKeysGoToTheParent) {
  // The list is global and may hold keys from an earlier run of this test.
  gParentKeys.clear();
  gParentProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeyRecorder)));
  SetText("keep");
  // The caret stands at the end: a backspace that reached the control would remove the 'p', and a
  // typed 'x' gives "keepx".
  RichSetSelection(rich_, 4, 4);
  SetRichKeyMode(rich_, 0);
  SendMessage(Edit(), WM_CHAR, 'x', 0);
  SendMessage(Edit(), WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(Plain(rich_), "keep");
  // Compares the whole list, so each key must arrive exactly once and in order.
  EXPECT_EQ(gParentKeys, (std::vector<UINT>{static_cast<UINT>('x'), static_cast<UINT>(VK_BACK)}));
  SetRichKeyMode(rich_, 1);
  SendMessage(Edit(), WM_CHAR, 'x', 0);
  EXPECT_EQ(Plain(rich_), "keepx");
  // Put back before TearDown destroys the window, so the recorder sees none of the messages of its
  // destruction.
  SetWindowLongPtr(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gParentProc));
}

TEST_F(RichTextTest, RichFieldsThroughTheTextEditCalls) {
  RECT r{20, 30, 300, 60};
  TEField field = TENew(&r);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(IsRichTextWindow(field));
  EXPECT_TRUE(IsEditField(RichRecordOf(field)->edit));
  RECT box, client;
  GetWindowRect(field, &box);
  GetClientRect(window_, &client);
  EXPECT_EQ(box.bottom - box.top, client.bottom);  // down to the parent's height plus the top
  // The length is passed separately; all 18 characters of the text are meant here.
  TESetText("notes for the take", 18, field);
  EXPECT_STREQ(*TEGetText(field), "notes for the take");
  TESetSelect(0, 5, field);
  TEStyleRec bold{};
  bold.face = 1;
  bold.size = 4;  // 12 points
  // Only the high byte of the channel is set, and the same value must come back from the field and
  // later from its copy.
  bold.red = 0xFF00;
  TESetStyle(kTEAll, &bold, field);
  TEStyleRec got;
  TEGetStyle(&got, nullptr, nullptr, field);
  EXPECT_EQ(got.face, 1);
  EXPECT_EQ(got.size, 4);
  EXPECT_EQ(got.red, 0xFF00);
  EXPECT_EQ(got.green, 0);
  int32_t size = 0, kind = 0;
  TEStyleDataSize(field, &size, &kind);
  EXPECT_EQ(kind, kTEStyleKindRich);
  std::vector<char> data(static_cast<size_t>(size));
  EXPECT_EQ(TEGetStyleData(field, data.data(), size), size);
  TEField copy = TENew(&r);
  // The copy never gets its text set: the style data of a rich field carries the text along with
  // the formats.
  TESetStyleData(copy, data.data(), size);
  EXPECT_STREQ(*TEGetText(copy), "notes for the take");
  // The copy has a selection of its own, so the styled word is selected there before its style is
  // read.
  TESetSelect(0, 5, copy);
  TEGetStyle(&got, nullptr, nullptr, copy);
  EXPECT_EQ(got.face, 1);
  EXPECT_EQ(got.red, 0xFF00);
  // The fixture disposes only rich_, so fields made in a test are disposed by that test.
  TEDispose(copy);
  TEDispose(field);
  EXPECT_FALSE(IsWindow(field));
}

}  // namespace
