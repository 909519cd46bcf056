// The time entry control in a window of its own, headless: digits typed in
// each time unit, field stepping within the unit's limits, the sign, refused
// characters, the vertical drag, the unit menu, Enter and Escape for the
// owner, and the recent values shared by all controls.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "host/afx/Afx.h"
#include "host/user/Scripted.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// The owner: counts the control's change notifications.
class COwner : public CWnd {
 public:
  int changes = 0;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == 256) ++changes;
    return CWnd::OnCommand(wParam, lParam);
  }
};

class SmpteEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSmpteEdit::ForgetRecentValues();
    host::test::ResetScripts();
    project_ = std::make_unique<ProjektInfo>();
    project_->pi_Rate = 44100;
    project_->pi_Beats = 4;
    project_->pi_BeatUnit = 4;
    project_->pi_Tempo = 120.0;
    project_->pi_Resolution = 384;
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr,
                                nullptr));
    ASSERT_TRUE(other_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 40, 100, 60), &owner_, 300));
  }
  void TearDown() override {
    if (edit_) edit_->DestroyWindow();
    edit_.reset();
    other_.DestroyWindow();
    owner_.DestroyWindow();
    FreeProjectFileState(project_.get());
  }
  // A control in `unit` showing `value`, with the focus (whole text selected).
  CSmpteEdit& Make(LONG unit, LONG value, DWORD flags = 0) {
    if (edit_) edit_->DestroyWindow();
    edit_ = std::make_unique<CSmpteEdit>();
    EXPECT_TRUE(edit_->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(0, 0, 200, 24), &owner_, 256));
    project_->pi_TimeFormat = unit;
    edit_->Setup(project_.get(), value, flags, nullptr);
    edit_->SetFocus();
    owner_.changes = 0;
    return *edit_;
  }
  std::string Text() const {
    CString s;
    edit_->GetWindowText(s);
    return static_cast<const char*>(s);
  }
  void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) edit_->SendMessage(WM_CHAR, static_cast<unsigned char>(*k), 1);
  }
  void Key(UINT vk, int times = 1) {
    for (int i = 0; i < times; ++i) edit_->SendMessage(WM_KEYDOWN, vk, 1);
  }
  std::pair<int, int> Sel() const {
    int a = 0, b = 0;
    edit_->GetSel(a, b);
    return {a, b};
  }
  LONG Parse(LONG unit, const char* text, DWORD flags = 0) {
    return ParsePositionAs(unit, project_.get(), text, flags, 0);
  }

  std::unique_ptr<ProjektInfo> project_;
  COwner owner_;
  CEdit other_;
  std::unique_ptr<CSmpteEdit> edit_;
};

TEST_F(SmpteEditTest, DigitsTypedOverTheWholeTextEnterEachUnit) {
  const struct {
    LONG unit;
    const char* typed;
    const char* text;
    LONG value;
  } cases[] = {
      {TF_SMPTE_25, "123", "00:00:01:23", 44100 + 23 * 1764},
      {TF_SMPTE_24, "100", "00:00:01:00", 44100},
      {TF_SMPTE_MS, "2500", "00:00:02:500", 110250},
      {TF_HMS, "10203", "01:02:03", 3723 * 44100},
      {TF_HM, "130", "01:30", 5400 * 44100},
      {TF_CD_MSF, "1234", "00:12:34", 12 * 44100 + 34 * 588},
      {TF_SAMPLES, "12345", "12345", 12345},
      {TF_MILLISECONDS, "1500", "1500", 66150},
      {TF_FEET_35MM, "2", "2", 2 * 44100 / 15},
  };
  for (const auto& c : cases) {
    Make(c.unit, 0);
    Type(c.typed);
    EXPECT_EQ(Text(), c.text) << c.unit;
    EXPECT_EQ(edit_->GetValue(), c.value) << c.unit;
    EXPECT_GE(owner_.changes, 1) << c.unit;
    EXPECT_TRUE(edit_->IsModified());
  }
  // Losing the focus shows the value formatted in the unit.
  Make(TF_SAMPLES, 0);
  Type("1234567");
  other_.SetFocus();
  EXPECT_EQ(Text(), "1.234.567");
  EXPECT_EQ(edit_->GetValue(), 1234567);
}

TEST_F(SmpteEditTest, DigitsTypedIntoAFieldRunInAndMoveOn) {
  Make(TF_SMPTE_25, 0);
  Key(VK_RIGHT);  // from the whole text to the first field
  EXPECT_EQ(Sel(), std::make_pair(0, 2));
  Key(VK_RIGHT);  // minutes
  EXPECT_EQ(Sel(), std::make_pair(3, 5));
  Type("4");
  EXPECT_EQ(Text(), "00:04:00:00");
  Type("5");  // the field is full: the caret moves to the seconds
  EXPECT_EQ(Text(), "00:45:00:00");
  EXPECT_EQ(Sel(), std::make_pair(6, 8));
  EXPECT_EQ(edit_->GetValue(), Parse(TF_SMPTE_25, "00:45:00:00"));
  Key(VK_LEFT);
  EXPECT_EQ(Sel(), std::make_pair(3, 5));
  Key(VK_DELETE);
  EXPECT_EQ(Text(), "00:00:00:00");
}

TEST_F(SmpteEditTest, SteppingAFieldKeepsWithinTheUnitsLimits) {
  project_->pi_Beats = 3;
  // 1000 ms at 120 BPM in 3/4: bar 1, beat 3.
  CSmpteEdit& bbt = Make(TF_BARS_BEATS, 44100);
  EXPECT_EQ(Text(), "001:03:000");
  Key(VK_LEFT);  // the ticks
  Key(VK_LEFT);  // the beats
  Key(VK_UP);
  EXPECT_EQ(Text(), "001:03:000");
  Key(VK_DOWN, 5);
  EXPECT_EQ(Text(), "001:01:000");
  Key(VK_RIGHT);
  Key(VK_PRIOR, 50);
  EXPECT_EQ(Text(), "001:01:383");
  EXPECT_EQ(bbt.GetValue(), Parse(TF_BARS_BEATS, "001:01:383"));

  const struct {
    LONG unit;
    int lefts;  // fields from the right
    UINT key;
    int times;
    const char* text;
  } cases[] = {
      {TF_CD_MSF, 1, VK_PRIOR, 10, "00:00:74"},
      {TF_CD_MSF, 2, VK_PRIOR, 10, "00:59:00"},
      {TF_CD_MSF, 1, VK_NEXT, 3, "00:00:00"},
      {TF_SMPTE_30, 1, VK_PRIOR, 5, "00:00:00:29"},
      {TF_SMPTE_2997_DROP, 1, VK_UP, 40, "00:00:00:29"},
      {TF_SMPTE_24, 1, VK_UP, 30, "00:00:00:23"},
      {TF_SMPTE_25, 4, VK_PRIOR, 9, "59:00:00:00"},
      {TF_FEET_16MM, 1, VK_PRIOR, 9, "0+39"},
      {TF_FEET_35MM, 1, VK_PRIOR, 9, "0+15"},
      {TF_HMS, 2, VK_PRIOR, 9, "00:59:00"},
      {TF_SAMPLES, 1, VK_UP, 1, "1"},
  };
  for (const auto& c : cases) {
    Make(c.unit, 0);
    Key(VK_LEFT, c.lefts);
    Key(c.key, c.times);
    EXPECT_EQ(Text(), c.text) << c.unit;
    EXPECT_EQ(edit_->GetValue(), Parse(c.unit, c.text)) << c.unit;
  }
  // Hours stop at 23 with the day limit; the wheel steps like the arrows.
  Make(TF_HMS, 0, SEF_DAY_LIMIT);
  Key(VK_RIGHT);
  Key(VK_PRIOR, 3);
  EXPECT_EQ(Text(), "23:00:00");
  edit_->SendMessage(WM_SMPTE_WHEEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Text(), "22:00:00");
}

TEST_F(SmpteEditTest, TheSignAndRefusedCharacters) {
  Make(TF_SMPTE_25, 5 * 44100, SEF_NEGATIVE);
  EXPECT_EQ(Text(), "00:00:05:00");
  Type("-");
  EXPECT_EQ(Text(), "-00:00:05:00");
  EXPECT_EQ(edit_->GetValue(), -5 * 44100);
  Type("-");
  EXPECT_EQ(Text(), "00:00:05:00");
  EXPECT_EQ(edit_->GetValue(), 5 * 44100);

  // Without the flag "-" is refused like a letter; a negative value shows as 0.
  Make(TF_SMPTE_25, -44100);
  EXPECT_EQ(Text(), "00:00:00:00");
  Type("-x?");
  EXPECT_EQ(Text(), "00:00:00:00");
  EXPECT_EQ(owner_.changes, 0);
  EXPECT_FALSE(edit_->IsModified());

  // An empty text is 0 where it is allowed.
  Make(TF_SAMPLES, 77, SEF_EMPTY_ALLOWED);
  edit_->SetWindowText("");
  EXPECT_EQ(edit_->GetValue(), 0);
  other_.SetFocus();
  EXPECT_EQ(Text(), "");
}

TEST_F(SmpteEditTest, AVerticalDragStepsTheFieldUnderTheMouse) {
  Make(TF_SMPTE_25, 0);
  // The click that gave the focus has selected everything; the next one
  // picks the seconds and starts the drag.
  edit_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
  EXPECT_EQ(Sel(), std::make_pair(0, 11));
  const LRESULT pos = edit_->SendMessage(EM_POSFROMCHAR, 7, 0);
  const int x = static_cast<SHORT>(LOWORD(pos)) + 1;
  edit_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
  EXPECT_EQ(Sel(), std::make_pair(6, 8));
  edit_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, static_cast<WORD>(5 - 16)));
  EXPECT_EQ(Text(), "00:00:02:00");
  edit_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 5 + 3));
  EXPECT_EQ(Text(), "00:00:00:00");
  edit_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 8));
  edit_->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, 0));
  EXPECT_EQ(Text(), "00:00:00:00");
}

TEST_F(SmpteEditTest, TheUnitButtonSwitchesTheUnitAndKeepsTheValue) {
  CSmpteEdit& edit = Make(TF_SAMPLES, 44100);
  EXPECT_EQ(edit.ButtonWidth(), kSmpteButtonWidth);
  host::test::PushMenuAnswer(32887);  // SMPTE 25
  edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(195, 5));
  auto menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  bool checked = false;
  for (const auto& item : menus[0].items)
    if (item.id == 32884) checked = (item.flags & MF_CHECKED) != 0;
  EXPECT_TRUE(checked);
  EXPECT_EQ(edit.GetTimeFormat(), TF_SMPTE_25);
  EXPECT_EQ(Text(), "00:00:01:00");
  EXPECT_EQ(edit.GetValue(), 44100);
  EXPECT_EQ(owner_.changes, 1);
  // The two 29.97 commands give the drop and non-drop codes.
  EXPECT_EQ(CSmpteEdit::UnitOfCommand(33647), TF_SMPTE_2997_DROP);
  EXPECT_EQ(CSmpteEdit::UnitOfCommand(33648), TF_SMPTE_2997);

  // No button: no menu, and the edit rectangle takes the full width.
  CSmpteEdit& bare = Make(TF_SAMPLES, 0, SEF_NO_BUTTON);
  EXPECT_EQ(bare.ButtonWidth(), 0);
  RECT r{};
  bare.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  CRect client;
  bare.GetClientRect(&client);
  EXPECT_EQ(r.right, client.right);
  bare.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(195, 5));
  EXPECT_TRUE(host::test::TakeMenuRecords().empty());
}

TEST_F(SmpteEditTest, EnterAndEscape) {
  // Notifying the owner: the flag bits tell which key it was.
  Make(TF_SMPTE_25, 44100, SEF_OWNER_KEYS | SEF_NOTIFY_KEYS);
  Key(VK_RETURN);
  EXPECT_TRUE(edit_->GetFlags() & SEF_ENTER_PRESSED);
  EXPECT_EQ(owner_.changes, 1);
  Key(VK_ESCAPE);
  EXPECT_TRUE(edit_->GetFlags() & SEF_ESCAPE_PRESSED);

  // Otherwise Escape restores the original value and the focus moves on.
  Make(TF_SMPTE_25, 44100);
  Key(VK_UP);
  EXPECT_EQ(Text(), "00:00:01:01");
  Key(VK_ESCAPE);
  EXPECT_EQ(Text(), "00:00:01:00");
  EXPECT_EQ(CWnd::GetFocus(), &other_);
  Make(TF_SMPTE_25, 44100);
  Key(VK_UP);
  Key(VK_RETURN);
  EXPECT_EQ(CWnd::GetFocus(), &other_);
  EXPECT_EQ(edit_->GetValue(), 44100 + 1764);
}

TEST_F(SmpteEditTest, RecentValuesAreSharedNewestFirstWithoutTheShownOne) {
  // Modified values are remembered when the focus leaves, once each.
  for (LONG v = 1; v <= 12; ++v) {
    Make(TF_SAMPLES, 0);
    Type(std::to_string(v * 100).c_str());
    other_.SetFocus();
  }
  Make(TF_SAMPLES, 0);
  Type("1200");
  other_.SetFocus();
  const auto& recent = CSmpteEdit::RecentValues();
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), 1200);
  EXPECT_EQ(recent.back(), 300);
  // An unmodified control remembers nothing.
  Make(TF_SAMPLES, 5);
  other_.SetFocus();
  EXPECT_EQ(recent.front(), 1200);

  // The menu lists every value but the one shown; picking one shows it.
  Make(TF_SAMPLES, 1100);
  host::test::PushMenuAnswer(ID_SMPTE_RECENT_FIRST + 3);
  edit_->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 5));
  auto menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  int values = 0;
  for (const auto& item : menus[0].items) {
    if (item.id >= ID_SMPTE_RECENT_FIRST) {
      ++values;
      EXPECT_NE(item.text, "1.100") << item.id;
    }
  }
  EXPECT_EQ(values, 9);
  EXPECT_EQ(edit_->GetValue(), recent[3]);
  EXPECT_EQ(owner_.changes, 1);

  // The day limit leaves out values of 24 hours and more.
  edit_->DestroyWindow();
  edit_.reset();
  CSmpteEdit::ForgetRecentValues();
  project_->pi_Rate = 8000;
  Make(TF_HMS, 0, SEF_DAY_LIMIT);
  Type("250000");  // 25 hours
  other_.SetFocus();
  Make(TF_HMS, 0, SEF_DAY_LIMIT);
  edit_->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 5));
  menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  for (const auto& item : menus[0].items) EXPECT_LT(item.id, ID_SMPTE_RECENT_FIRST) << item.text;
}

// Whatever is typed or stepped in any unit, the text stays within the
// control's 32 characters and the value read is the one the text shows.
TEST_F(SmpteEditTest, AnyKeysKeepTheTextBoundedAndTheValueInStepWithIt) {
  const LONG units[] = {TF_SAMPLES, TF_MILLISECONDS, TF_BARS_BEATS, TF_CD_MSF, TF_SMPTE_MS, TF_FEET_16MM,
                        TF_FEET_35MM, TF_SMPTE_24, TF_SMPTE_25, TF_SMPTE_2997_DROP, TF_SMPTE_2997, TF_SMPTE_30,
                        TF_HMS, TF_HM};
  const UINT keys[] = {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_BACK, VK_DELETE};
  const char chars[] = "0123456789-:.+x";
  std::mt19937 random(7);
  for (LONG unit : units) {
    for (int round = 0; round < 20; ++round) {
      Make(unit, static_cast<LONG>(random() % 100000000), SEF_NEGATIVE);
      for (int i = 0; i < 60; ++i) {
        if (random() % 2)
          Key(keys[random() % std::size(keys)]);
        else
          edit_->SendMessage(WM_CHAR, static_cast<unsigned char>(chars[random() % (sizeof chars - 1)]), 1);
        ASSERT_LE(Text().size(), 32u) << unit;
      }
      const LONG value = edit_->GetValue();
      if (Text().find_first_of("0123456789") != std::string::npos) {
        EXPECT_EQ(value, Parse(unit, Text().c_str())) << unit << " " << Text();
      }
      other_.SetFocus();
      char shown[64];
      FormatPositionAs(unit, project_.get(), value, shown, 0, 0, 0);
      EXPECT_EQ(Text(), shown) << unit;
    }
  }
}

}  // namespace
