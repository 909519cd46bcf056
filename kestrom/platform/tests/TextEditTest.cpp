// Text fields on plain EDIT controls: creation and alignment, text in and
// out (a text longer than the buffer comes back flagged, never replaced),
// styles through the output-font cache, clicks, and the field's keys.
#include <gtest/gtest.h>

#include <string>

#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/TextEdit.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

// Checks text fields built on plain EDIT controls by calling the text-edit functions and then
// asking the control itself for its style, position, selection and font. The fixture makes the
// parent window and enters it in the drawing port, where field creation looks for it, so that must
// come first. Key handling runs through a shared set of hooks, which one test fills and the
// fixture empties again after every test.
class TextEditTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    window_ = kestrom::testing::MakeTestWindow("TextEditTest", "text", 20, 20, 400, 300);
    Port().window = window_;
  }
  void TearDown() override {
    // The hooks are shared by all fields; left in place, the lambdas of the key test would answer
    // for fields in later tests.
    TEHooks() = TEFieldHooks{};
    Port().window = nullptr;
    DestroyWindow(window_);
  }
  // GetWindowRect answers in screen coordinates, while fields are created in the parent's client
  // coordinates. The top left corner is converted and the size added to it.
  RECT FieldRect(TEField f) {
    RECT r;
    GetWindowRect(f, &r);
    POINT tl{r.left, r.top};
    ScreenToClient(window_, &tl);
    return RECT{tl.x, tl.y, tl.x + r.right - r.left, tl.y + r.bottom - r.top};
  }
  HWND window_ = nullptr;
};

TEST_F(TextEditTest, FieldsAreEditControlsWidenedForTheirAlignment) {
  // The field becomes 6 pixels wider on the side away from its aligned edge: left-aligned text
  // keeps 100 and ends at 206, right-aligned text keeps 200 and starts at 94.
  struct Case {
    int alignment;
    bool right;
    RECT expected;  // from (100, 50, 200, 70)
  } cases[] = {{0, false, {100, 50, 206, 70}}, {1, false, {100, 50, 206, 70}}, {2, true, {94, 50, 200, 70}}};
  for (const Case& c : cases) {
    RECT r{100, 50, 200, 70};
    TEField f = TENewField(&r, nullptr, c.alignment);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(IsEditField(f));
    EXPECT_EQ(GetParent(f), window_);
    DWORD style = static_cast<DWORD>(GetWindowLong(f, GWL_STYLE));
    EXPECT_EQ((style & ES_RIGHT) != 0, c.right) << c.alignment;
    // 0x1084 is all three styles together: 0x1000 for ES_WANTRETURN, 0x80 for ES_AUTOHSCROLL and
    // 0x4 for ES_MULTILINE.
    EXPECT_EQ(style & (ES_AUTOHSCROLL | ES_WANTRETURN | ES_MULTILINE), 0x1084u);
    RECT got = FieldRect(f);
    EXPECT_EQ(got.left, c.expected.left) << c.alignment;
    EXPECT_EQ(got.right, c.expected.right) << c.alignment;
    EXPECT_EQ(TEJustOf(style), c.right ? -1 : 0);
    TEDispose(f);
    EXPECT_FALSE(IsWindow(f));
  }
  RECT centred{100, 50, 200, 70};
  // Centred text shares the 6 pixels between both sides, 3 each: 100 - 3 = 97 and 200 + 3 = 203.
  TEAdjustRect(&centred, ES_CENTER);
  EXPECT_EQ(centred.left, 97);
  EXPECT_EQ(centred.right, 203);
  EXPECT_EQ(TEJustOf(ES_CENTER), 1);
  // The extra creation style goes into the next field only.
  TEExtraCreateStyle() = WS_BORDER;
  RECT r{10, 10, 60, 30};
  TEField bordered = TENewField(&r, nullptr, 0);
  EXPECT_TRUE(GetWindowLong(bordered, GWL_STYLE) & WS_BORDER);
  // Creating a field uses the style up and sets it back to 0, which is why the next field has no
  // border.
  EXPECT_EQ(TEExtraCreateStyle(), 0u);
  TEField plain = TENewField(&r, nullptr, 0);
  EXPECT_FALSE(GetWindowLong(plain, GWL_STYLE) & WS_BORDER);
  TEDispose(bordered);
  TEDispose(plain);
  EXPECT_EQ(TEGetHeight(5, 2, plain), 48);
  int32_t size = 0, kind = 0;
  TEStyleDataSize(plain, &size, &kind);
  EXPECT_EQ(kind, kTEStyleKindPlain);
  EXPECT_EQ(size, 12);
}

TEST_F(TextEditTest, TextInAndOutAndTheBufferLimit) {
  RECT r{10, 10, 200, 30};
  TEField f = TENewField(&r, nullptr, 0);
  ASSERT_NE(f, nullptr);
  TESetText("Chorus\xE9 and more", 7, f);  // cp1252 text, cut to its length
  // Starts as true so that the call has to write false itself.
  bool cut = true;
  EXPECT_STREQ(*TEGetText(f, &cut), "Chorus\xE9");
  EXPECT_FALSE(cut);

  // The buffer's last byte is for the terminating zero: a text of kTETextBuffer - 1 characters
  // just fits, and one more is already cut.
  struct Case {
    size_t length;
    bool cut;
  } cases[] = {{kTETextBuffer - 1, false}, {kTETextBuffer, true}, {kTETextBuffer + 500, true}};
  for (const Case& c : cases) {
    std::string text(c.length, 'n');
    // The first character differs from the rest, so a result that starts at the wrong place does
    // not compare equal.
    text[0] = 'A';
    // Set directly on the control, so the length limit under test is that of reading and not of
    // TESetText.
    SetWindowText(f, text.c_str());
    const char* got = *TEGetText(f, &cut);
    EXPECT_EQ(cut, c.cut) << c.length;
    // Never a message in place of the text: the first 10239 characters.
    EXPECT_EQ(std::string(got), text.substr(0, kTETextBuffer - 1)) << c.length;
  }
  TEDispose(f);
}

TEST_F(TextEditTest, StylesComeFromTheOutputFontCache) {
  RECT r{10, 10, 200, 30};
  TEStyleRec style{};
  style.size = 14;
  style.face = kFaceBold;
  TEField f = TENewField(&r, &style, 0);
  ASSERT_NE(f, nullptr);
  TEStyleRec got{};
  // The ascent starts at -1 so that the 0 expected below must come from the call.
  int16_t line = 0, ascent = -1;
  TEGetStyle(&got, &line, &ascent, f);
  EXPECT_EQ(got.size, 14);
  EXPECT_EQ(got.face, kFaceBold);
  EXPECT_EQ(line, 16);
  EXPECT_EQ(ascent, 0);
  OutputFontKey key{0, 0, 14, kFaceBold};
  // Compares the handles themselves: the field uses the cache's own font for this key, not a
  // second font that looks the same.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(f, WM_GETFONT, 0, 0)), GetOutputFont(key));

  // The cases build on one another and must stay in this order. The face goes from bold to bold
  // italic, then italic, then italic underlined, then plain.
  struct Case {
    int mode;
    uint8_t face;
    uint8_t expected;
  } cases[] = {
      {kTEFace, kFaceItalic, kFaceBold | kFaceItalic},  // added
      {kTEFace | kTEToggleFace, kFaceBold, kFaceItalic},  // toggled off
      {kTEFace | kTEToggleFace, kFaceUnderline, kFaceItalic | kFaceUnderline},
      {kTEFace, 0, 0},  // an empty face clears all
  };
  for (const Case& c : cases) {
    TEStyleRec s{};
    s.face = c.face;
    TESetStyle(c.mode, &s, f);
    TEGetStyle(&got, nullptr, nullptr, f);
    EXPECT_EQ(got.face, c.expected) << c.mode << " " << int(c.face);
    // The record passed in has size 0, but its mode names only the face, so the size is left
    // alone.
    EXPECT_EQ(got.size, 14);
  }
  TEStyleRec bigger{};
  bigger.size = 20;
  // Only the size is named in the mode this time, so the other fields of the record do not count.
  TESetStyle(kTESize, &bigger, f);
  TEGetStyle(&got, nullptr, nullptr, f);
  EXPECT_EQ(got.size, 20);
  TEDispose(f);
}

TEST_F(TextEditTest, ClicksSelectionAndKeys) {
  RECT r{10, 10, 300, 30};
  TEField f = TENewField(&r, nullptr, 0);
  ASSERT_NE(f, nullptr);
  SetWindowText(f, "one two three");
  TESelectAll(f);
  DWORD start = 0, end = 0;
  SendMessage(f, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 13u);
  // A click at the start puts the caret there; with extend the selection grows to the click.
  TESetSelect(13, 13, f);
  // The point is in the parent's client coordinates, one pixel inside the field's left edge. With
  // the caret at 13 before, extending to the first character selects 0 to 13.
  TEClick(POINT{r.left + 1, r.top + 5}, true, f);
  SendMessage(f, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 13u);
  TEClick(POINT{r.left + 1, r.top + 5}, false, f);
  SendMessage(f, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(end - start, 0u);

  // Return ends the field and goes to the owner; keys go to the edit's owner while it runs.
  static int commits, keys, textKeys;
  // Statics keep their values when the test is repeated in one process, so the counts are set back
  // each time.
  commits = keys = textKeys = 0;
  static bool active;
  active = true;
  TEHooks().editActive = [] { return active; };
  TEHooks().commitFrontEdit = [] { ++commits; };
  TEHooks().frontTextWindowKey = [] { ++textKeys; };
  TEHooks().editKey = [](int, bool released) -> int32_t {
    // The hook is called for releases too; only presses are counted.
    if (!released) ++keys;
    return 1;  // not consumed: the control types it
  };
  // The count runs on over all fields, so the check is for an increase of one and not for a fixed
  // value.
  const int32_t ended = TEEndedFieldCount();
  SendMessage(f, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(TEEndedFieldCount(), ended + 1);
  SendMessage(f, WM_KEYDOWN, 'A', 0);
  // Still only one: the Return before it ended the field without passing through editKey.
  EXPECT_EQ(keys, 1);
  active = false;
  SendMessage(f, WM_KEYDOWN, 'B', 0);
  // With no edit active the same kind of key goes to the front text window's hook, and the count
  // of edit keys stays where it was.
  EXPECT_EQ(textKeys, 1);
  EXPECT_EQ(keys, 1);
  SendMessage(f, WM_KEYDOWN, VK_SHIFT, 0);  // a modifier alone is no key
  EXPECT_EQ(textKeys, 1);
  TEDispose(f);
}

}  // namespace
