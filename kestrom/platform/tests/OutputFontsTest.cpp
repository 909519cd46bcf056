// Field fonts and output fonts: the field fonts' metrics, the cache of
// output fonts by key, measuring by justification, and font and colour
// switches of the port that make no new host objects once warmed up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Text.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Window.h"
#include "host/user/FontDialogs.h"
#include "host/user/Scripted.h"
#include "host/user/Paint.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

// Runs the font code on real device contexts and windows of the host layer and compares what it
// reports with what the context and the font records hold. The cache tests go through a get or
// measure call first and then read the entry that call left, so the order of the two matters. The
// command tests put FakeScore behind the score hooks and queue a dialog script before they call
// ChooseTextFont, then read the lists the hooks filled. Those lists are static, so they carry over
// from one case to the next until Install clears them.
class OutputFontsTest : public ::testing::Test {
 protected:
  void TearDown() override { DisposeFieldFonts(); }
};

TEST_F(OutputFontsTest, SameKeySameFont) {
  // The four values are font number, justification, size and face flags, in that order.
  const OutputFontKey a{0, 0, 14, 0}, bold{0, 0, 14, kFaceBold}, larger{0, 0, 20, 0};
  HFONT first = GetOutputFont(a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetOutputFont(a), first);
  EXPECT_EQ(FindOutputFont(a)->font, first);
  EXPECT_NE(GetOutputFont(bold), first);
  EXPECT_NE(GetOutputFont(larger), first);
  // Three keys were asked for, so three entries. Asking for the plain key twice added none, but
  // the count does rely on the cache being empty when the test starts.
  EXPECT_EQ(OutputFontCount(), 3);
  EXPECT_EQ(FindOutputFont(bold)->logFont.lfWeight, 700);
  // A negative lfHeight asks for a character height rather than a cell height, so size 20 becomes
  // -20.
  EXPECT_EQ(FindOutputFont(larger)->logFont.lfHeight, -20);
  FreeOutputFonts();
  EXPECT_EQ(OutputFontCount(), 0);
  // Finding only looks the key up and gives null when it is not there, whereas getting makes the
  // font.
  EXPECT_EQ(FindOutputFont(a), nullptr);
}

TEST_F(OutputFontsTest, MeasuresByJustification) {
  const char* text = "Allegro";
  RECT left{};
  MeasureOutputText(OutputFontKey{0, 0, 16, 0}, text, -1, &left);
  const int width = left.right - left.left;
  const int height = left.bottom - left.top;
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  // The entry is used without a null check because the measurement above has already cached a font
  // under this key.
  const int ascent = FindOutputFont(OutputFontKey{0, 0, 16, 0})->metrics.tmAscent;
  // The rectangle is relative to a baseline at y 0. With an ascent of 15 and a height of 19 it
  // would run from -15 to 4.
  EXPECT_EQ(left.top, -ascent);
  // Left, centred and right text around x 0. The centred right edge is width - width / 2 so that
  // an odd width loses no pixel: 101 gives -50 and 51. Value 7 counts as right, so the table is
  // not a plain remainder of three.
  const struct {
    int16_t justification;
    int left, right;
  } table[] = {
      {0, 0, width},          {3, 0, width},          {6, 0, width},          {-1, 0, width},
      {1, -width / 2, width - width / 2},             {4, -width / 2, width - width / 2},
      {2, -width, 0},         {5, -width, 0},         {7, -width, 0},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.justification);
    RECT r{};
    MeasureOutputText(OutputFontKey{0, t.justification, 16, 0}, text, -1, &r);
    EXPECT_EQ(r.left, t.left);
    EXPECT_EQ(r.right, t.right);
    EXPECT_EQ(r.top, -ascent);
    EXPECT_EQ(r.bottom, height - ascent);
  }
}

TEST_F(OutputFontsTest, FieldFontsWithoutInstalledFaceLoseTheirFace) {
  CreateFieldFonts();
  for (int n = 0; n < kFieldFontCount; ++n) {
    SCOPED_TRACE(n);
    const FieldFontRec* f = FieldFont(n);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->cellWidth, 0);
    EXPECT_GT(f->cellHeight, 0);
    EXPECT_EQ(f->charWidths[0], f->cellWidth);
    EXPECT_EQ(f->charWidths[63], f->cellWidth);
    // What the font was made from names the face it has, or none at all.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f->font);
    char face[LF_FACESIZE + 1] = {};
    GetTextFace(dc, LF_FACESIZE, face);
    // The field font has to leave the context before TearDown disposes of it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const char* asked = FieldFontDescription(n).lfFaceName;
    // Without a requested name there is nothing to compare, and whatever face was picked is
    // accepted. Face names are compared without regard to case.
    if (asked[0]) {
      EXPECT_STRCASEEQ(face, asked);
    }
  }
  EXPECT_EQ(StandardLineHeight(), FieldFont(2)->cellHeight);
  // The descriptions of fonts 1 and 2 differ only in height.
  EXPECT_LT(FieldFont(1)->cellHeight, FieldFont(2)->cellHeight);
}

TEST_F(OutputFontsTest, FieldFontMetricsStandForThePortsFontUntilItMakesItsOwn) {
  // The port starts without fonts of its own; field font 7 is 16 pixels high.
  DeleteFonts();
  CreateFieldFonts();
  const FieldFontRec* f = FieldFont(7);
  ASSERT_NE(f, nullptr);
  int w = 0, h = 0, a = 0;
  TextFontMeasure(7, &w, &h, &a);
  EXPECT_EQ(w, f->cellWidth);
  EXPECT_EQ(h, f->cellHeight);
  EXPECT_EQ(a, f->metrics.tmAscent);
  // The port's own font 7 is 7 pixels high: its metrics replace the entry.
  TextFont(7);
  // Kept as a number, so it can still be compared after the port and the field fonts change.
  const int ownHeight = Port().cellHeight;
  EXPECT_LT(ownHeight, f->cellHeight);
  TextFontMeasure(7, &w, &h, &a);
  EXPECT_EQ(h, ownHeight);
  // Field fonts made again do not undo the port's measurement.
  DisposeFieldFonts();
  CreateFieldFonts();
  TextFontMeasure(7, &w, &h, &a);
  EXPECT_EQ(h, ownHeight);
}

TEST_F(OutputFontsTest, CheckedFontRefusesASubstitute) {
  HDC dc = GetDC(nullptr);
  LOGFONT lf{};
  lf.lfHeight = -12;
  std::strcpy(lf.lfFaceName, "No Such Face Anywhere");
  HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  EXPECT_EQ(CreateCheckedFont(dc, &lf, true), nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before);
  HFONT unchecked = CreateCheckedFont(dc, &lf, false);
  EXPECT_NE(unchecked, nullptr);
  // Puts the earlier font back first, so the new one is not selected in the context when it is
  // deleted.
  SelectObject(dc, before);
  DeleteObject(unchecked);
  ReleaseDC(nullptr, dc);
}

TEST_F(OutputFontsTest, SwitchesMakeNoObjectsAfterWarmUp) {
  HWND window = kestrom::testing::MakeTestWindow("FontSwitchWindow", "fonts", 0, 0, 200, 100);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  const OutputFontKey keys[] = {{0, 0, 12, 0}, {0, 2, 18, kFaceItalic}};
  // The font, colour and key choices repeat together every 120 rounds, the least common multiple
  // of 3, 40 and 2. The 200 warm-up rounds therefore meet every combination, and the 2000 counted
  // ones bring no new one.
  auto switches = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      TextFont(i % 3);
      ForeColorEntry(i % 40);
      // Runs 7 entries ahead of the foreground and wraps: round 35 uses entry 2.
      BackColorEntry((i + 7) % 40);
      SelectPortFont();
      SelectOutputFont(keys[i % 2]);
    }
  };
  switches(200);
  const unsigned long before = host::gdi::test::ObjectsAdded();
  switches(2000);
  EXPECT_EQ(host::gdi::test::ObjectsAdded(), before);
  // Detaches the port before the context it draws on is released.
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// A score with two faces in its font name list, one text style and a
// record of what the "Text Font" command did to it.
struct FakeScore {
  // Font number 1 is "DejaVu Serif" in Name, with justification 2, 12 points and a plain face.
  static inline OutputFontKey style{1, 2, 12, 0};
  static inline std::vector<std::string> undo;
  static inline std::vector<OutputFontKey> applied;
  static inline std::vector<int> updates;
  // What beginUndo returns: 0 lets the command go on, and the test below uses 1 as a refusal.
  static inline int undoAnswer = 0;
  static const char* Name(int n) { return n == 0 ? "DejaVu Sans" : n == 1 ? "DejaVu Serif" : nullptr; }
  static int NumberOf(const char* face) {
    for (int n = 0; n < 2; ++n)
      if (strcasecmp(face, Name(n)) == 0) return n;
    return -1;
  }
  // Also called in the middle of a test to empty the records between cases. It leaves style as it
  // is.
  static void Install() {
    undo.clear();
    applied.clear();
    updates.clear();
    undoAnswer = 0;
    OutputFontNameHook = Name;
    ScoreTextFontHooks& h = ScoreTextFonts();
    h.currentStyle = [](OutputFontKey* k) {
      *k = style;
      return true;
    };
    h.fontNumberOfFace = NumberOf;
    h.beginUndo = [](const char* label) {
      undo.push_back(label);
      return undoAnswer;
    };
    h.applyStyle = [](const OutputFontKey& k) { applied.push_back(k); };
    h.updateView = [](int m) { updates.push_back(m); };
  }
  static void Remove() {
    ScoreTextFonts() = ScoreTextFontHooks{};
    OutputFontNameHook = nullptr;
    host::test::ResetScripts();
  }
};

TEST_F(OutputFontsTest, TextFontStartsFromTheCurrentTextAndGivesTheChoiceToTheSelection) {
  FakeScore::Install();
  ASSERT_NE(FindOrCreateOutputFont(FakeScore::style), nullptr);
  std::string shownFace, shownSize;
  // The script runs inside ChooseTextFont, so the strings it captures by reference are still
  // alive.
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [&](HWND d) {
    char text[64] = "";
    HWND list = GetDlgItem(d, IDC_FONT_FACES);
    const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    shownFace = text;
    GetDlgItemText(d, IDC_FONT_SIZE, text, sizeof text);
    shownSize = text;
    // Starting at -1 searches the whole list from its top.
    const LRESULT sans = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>("DejaVu Sans"));
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sans), 0);
    SetDlgItemText(d, IDC_FONT_SIZE, "72");  // beyond the 40 points allowed
    CheckDlgButton(d, IDC_FONT_BOLD, BST_CHECKED);
    CheckDlgButton(d, IDC_FONT_ITALIC, BST_CHECKED);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_TRUE(ChooseTextFont());
  EXPECT_EQ(shownFace, "DejaVu Serif");
  EXPECT_EQ(shownSize, "12");
  ASSERT_EQ(FakeScore::applied.size(), 1u);
  // "DejaVu Sans" becomes number 0 through NumberOf, justification 2 is kept from the current
  // style, and 72 is limited to 40.
  const OutputFontKey want{0, 2, 40, kFaceBold | kFaceItalic};
  EXPECT_EQ(FakeScore::applied[0], want);
  EXPECT_EQ(FakeScore::undo, std::vector<std::string>{"Text Font"});
  EXPECT_EQ(FakeScore::updates, std::vector<int>{kTextFontUpdate});
  FakeScore::Remove();
}

TEST_F(OutputFontsTest, TextFontChangesNothingOnCancelARefusedUndoOrAFaceNotInTheList) {
  // Without a score the command asks nothing.
  host::test::ResetScripts();
  EXPECT_FALSE(ChooseTextFont());
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  FakeScore::Install();
  // The smallest size is 4 points.
  ASSERT_NE(FindOrCreateOutputFont(FakeScore::style), nullptr);
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [](HWND d) {
    SetDlgItemText(d, IDC_FONT_SIZE, "2");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_TRUE(ChooseTextFont());
  ASSERT_EQ(FakeScore::applied.size(), 1u);
  EXPECT_EQ(FakeScore::applied[0].size, 4);
  // Clears the style applied by the first case, so the cases below start from empty records.
  FakeScore::Install();
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [](HWND d) { host::test::ClickButton(d, IDCANCEL); });
  EXPECT_FALSE(ChooseTextFont());
  // Cancelling ends the command before it asks for an undo step.
  EXPECT_TRUE(FakeScore::undo.empty());

  FakeScore::undoAnswer = 1;
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [](HWND d) { host::test::ClickButton(d, IDOK); });
  ASSERT_NE(FindOrCreateOutputFont(FakeScore::style), nullptr);
  EXPECT_FALSE(ChooseTextFont());
  // The undo step was asked for once and refused, and the command stopped there.
  EXPECT_EQ(FakeScore::undo.size(), 1u);

  // Allows undo again, so only the face can make the next call fail.
  FakeScore::undoAnswer = 0;
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [](HWND d) {
    HWND list = GetDlgItem(d, IDC_FONT_FACES);
    // This face is in the dialog's list, but NumberOf answers -1 for it. The exact search keeps it
    // apart from "DejaVu Sans".
    const LRESULT other = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>("DejaVu Sans Mono"));
    ASSERT_GE(other, 0);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(other), 0);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_FALSE(ChooseTextFont());
  // Still the one entry from the refused case: an unknown face is turned down before undo is asked
  // for.
  EXPECT_EQ(FakeScore::undo.size(), 1u);
  // Nothing has been cleared since the cancelled case, so these two checks cover all three
  // failures.
  EXPECT_TRUE(FakeScore::applied.empty());
  EXPECT_TRUE(FakeScore::updates.empty());
  FakeScore::Remove();
}

}  // namespace
