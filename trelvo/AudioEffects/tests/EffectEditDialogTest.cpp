// The generic effect dialog driven as a user would (the list chosen, a
// value typed, the field left, the switches clicked): typed values kept to
// the range, an effect without parameters, the switches' start states and
// the editor button of an effect without its own editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/EffectEditDialog.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/tests/EffectTestSupport.h"

namespace {

// Reads at most 127 characters, since GetDlgItemText cuts the text to the buffer and ends it with
// a zero. An empty field gives an empty string.
std::string Text(HWND d, int id) {
  char t[128] = "";
  GetDlgItemText(d, id, t, sizeof t);
  return t;
}

// Chooses list entry n and types a value into the value field, then leaves it.
void TypeValue(HWND d, int n, const char* text) {
  // CB_SETCURSEL changes the selection without telling the parent window, so the CBN_SELCHANGE
  // that a real choice would send follows by hand. Without it the dialog would not learn that
  // another parameter was chosen.
  SendDlgItemMessage(d, IDC_AEE_LIST, CB_SETCURSEL, n, 0);
  SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_AEE_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_AEE_LIST)));
  SetDlgItemText(d, IDC_AEE_VALUE, text);
  // The field never has the focus here, so leaving it is played by sending EN_KILLFOCUS. It must
  // come after the text is set, because the dialog takes the value over when it handles this
  // message.
  SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_AEE_VALUE, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_AEE_VALUE)));
}

// All cases run on one effect, so each dialog starts from the value the case before it stored.
// Positions 0 and 1 have different ranges, which is why "abc" ends as 1 in one and as 0 in the
// other: it reads as 0 and is then moved into the range.
TEST(EffectEditDialog, TypedValuesAreKeptToTheParametersRange) {
  CAudioEffect* e = CreateAudioEffect(81);
  ASSERT_NE(e, nullptr);
  struct Case {
    int position;
    const char* typed;
    float stored;
  } cases[] = {
      {0, "9", 5.0f},        // ratio 1..5: above the maximum
      {0, "abc", 1.0f},      // not a number: 0, below the range
      {1, "abc", 0.0f},      // threshold -60..0: 0 lies in the range
      {1, "-12.5", -12.5f},
      {1, "-100", -60.0f},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The script is queued before EditAudioEffect, which returns only once the dialog is closed.
    // The lambda may therefore capture locals by reference, and its click on IDOK is what lets the
    // call return.
    host::test::PushDialogScript(IDD_AUDIO_EFFECT_EDIT, [&](HWND d) {
      TypeValue(d, c.position, c.typed);
      // Read after the field was left and before OK, so this is the text the dialog put back
      // itself: "9" has become "5.00".
      shown = Text(d, IDC_AEE_VALUE);
      host::test::ClickButton(d, IDOK);
    });
    EXPECT_EQ(EditAudioEffect(e, nullptr), IDOK);
    EXPECT_FLOAT_EQ(e->GetParameterValue(c.position), c.stored) << c.typed;
    char expected[32];
    // The field shows two decimals, so a typed "-12.5" comes back as "-12.50" and has to be
    // compared in that form.
    std::snprintf(expected, sizeof expected, "%.2f", c.stored);
    EXPECT_EQ(shown, expected);
  }
  // Reset gives the default back.
  host::test::PushDialogScript(IDD_AUDIO_EFFECT_EDIT, [&](HWND d) {
    // -30 lies inside -60..0 and is taken as typed, so the -6.00 read below can only come from the
    // reset. Parameter 1 stays chosen, and the range fields still belong to it.
    TypeValue(d, 1, "-30");
    host::test::ClickButton(d, IDC_AEE_RESET);
    EXPECT_EQ(Text(d, IDC_AEE_VALUE), "-6.00");
    EXPECT_EQ(Text(d, IDC_AEE_MINIMUM), "-60.00");
    EXPECT_EQ(Text(d, IDC_AEE_MAXIMUM), "0.00");
    EXPECT_EQ(Text(d, IDC_AEE_DEFAULT), "-6.00");
    host::test::ClickButton(d, IDOK);
  });
  EditAudioEffect(e, nullptr);
  EXPECT_FLOAT_EQ(e->GetParameterValue(1), -6.0f);
  e->CloseEffect();
}

TEST(EffectEditDialog, AnEffectWithoutParametersOrEditorShowsNothingToEdit) {
  fxtest::GainEffect gain(2.0f);
  CAudioEffect* none = CreateAudioEffect(3);
  ASSERT_NE(none, nullptr);
  // The gain effect has one parameter and no editor, the effect of type 3 has neither. Both go
  // through the same checks, and only the expected number of entries differs.
  for (CAudioEffect* e : {static_cast<CAudioEffect*>(&gain), none}) {
    // The start values are the opposite of what is expected, so a script that never ran would fail
    // the checks below.
    LONG entries = -1;
    bool editor = true;
    std::vector<std::string> fields;
    host::test::PushDialogScript(IDD_AUDIO_EFFECT_EDIT, [&](HWND d) {
      entries = static_cast<LONG>(SendDlgItemMessage(d, IDC_AEE_LIST, CB_GETCOUNT, 0, 0));
      editor = IsWindowEnabled(GetDlgItem(d, IDC_AEE_PROPERTY_PAGE)) != FALSE;
      for (int id : {IDC_AEE_VALUE, IDC_AEE_MINIMUM, IDC_AEE_MAXIMUM, IDC_AEE_DEFAULT}) fields.push_back(Text(d, id));
      // Only the gain effect has an entry to read. Its text is the position in two digits, a
      // point, two spaces and the parameter's name.
      if (entries > 0) {
        char item[64] = "";
        SendDlgItemMessage(d, IDC_AEE_LIST, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, "00.  gain");
      }
      host::test::ClickButton(d, IDOK);
    });
    EditAudioEffect(e, nullptr);
    EXPECT_EQ(entries, e == none ? 0 : 1);
    EXPECT_FALSE(editor) << "no editor of its own";
    // All four fields are empty even for the gain effect, whose list has an entry: opening the
    // dialog chooses nothing, and the fields fill only after a choice.
    EXPECT_EQ(fields, std::vector<std::string>(4, "")) << "nothing chosen yet";
  }
  none->CloseEffect();
}

TEST(EffectEditDialog, TheSwitchesStartAsTheEffectIsAndSetItsUserState) {
  fxtest::GainEffect gain(2.0f);
  // Bypassed but not off, so both boxes have to start checked. They work in opposite senses: the
  // "on" box is checked while USER_OFF is clear, the bypass box while USER_BYPASS is set.
  gain.SetUserState(USER_BYPASS, FALSE);
  bool on = false, bypass = false;
  host::test::PushDialogScript(IDD_AUDIO_EFFECT_EDIT, [&](HWND d) {
    on = IsDlgButtonChecked(d, IDC_AEE_ON) == BST_CHECKED;
    bypass = IsDlgButtonChecked(d, IDC_AEE_BYPASS) == BST_CHECKED;
    // One click on each box flips it, which sets USER_OFF and clears USER_BYPASS.
    host::test::ClickButton(d, IDC_AEE_ON);      // off
    host::test::ClickButton(d, IDC_AEE_BYPASS);  // not bypassed
    host::test::ClickButton(d, IDOK);
  });
  EditAudioEffect(&gain, nullptr);
  EXPECT_TRUE(on);
  EXPECT_TRUE(bypass);
  EXPECT_TRUE(gain.GetUserState() & USER_OFF);
  EXPECT_FALSE(gain.GetUserState() & USER_BYPASS);
  EXPECT_EQ(EffectEditListEntry(true, 3, "Reverb"), "03.  Reverb");
  EXPECT_EQ(EffectEditListEntry(true, 12, "Echo"), "12.  Echo");
}

TEST(EffectEditDialog, ChainsEditedTogetherEditTheHoldersOwnEffects) {
  auto* first = dynamic_cast<CAudioEffChain*>(CreateAudioEffect(1));
  auto* second = dynamic_cast<CAudioEffChain*>(CreateAudioEffect(1));
  ASSERT_TRUE(first && second);
  auto* a = new fxtest::GainEffect(1.0f);
  auto* b = new fxtest::GainEffect(1.0f);
  first->AddEffect(a);
  second->AddEffect(b);
  // Taken after AddEffect, so whatever hold the chain has on the effect is already counted. The
  // same number at the end shows that the common dialog kept nothing.
  const SHORT references = b->GetReferenceCount();
  LONG entries = 0;
  // The chain's dialog lists both; choosing the second opens its dialog.
  host::test::PushDialogScript(IDD_AUDIO_EFFECT_EDIT, [&](HWND d) {
    entries = static_cast<LONG>(SendDlgItemMessage(d, IDC_AEE_LIST, CB_GETCOUNT, 0, 0));
    SendDlgItemMessage(d, IDC_AEE_LIST, CB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_AEE_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_AEE_LIST)));
    host::test::ClickButton(d, IDOK);
  });
  // Scripts are used in the order they were pushed: the first serves the dialog with the chains'
  // effects, this one the dialog that the choice in it opens. Swapped, the value would be typed
  // into the wrong dialog.
  host::test::PushDialogScript(IDD_AUDIO_EFFECT_EDIT, [&](HWND d) {
    TypeValue(d, 0, "3");
    host::test::ClickButton(d, IDOK);
  });
  // The empty slot in the middle is passed over and takes no list entry, so b is entry 1 and not
  // entry 2.
  CAudioEffChain* chains[] = {first, nullptr, second};
  EXPECT_TRUE(EditChainsTogether(chains, 3));
  EXPECT_EQ(entries, 2);
  EXPECT_FLOAT_EQ(b->GetParameterValue(0), 3.0f) << "the holder's own instance";
  EXPECT_FLOAT_EQ(a->GetParameterValue(0), 1.0f);
  EXPECT_EQ(b->GetReferenceCount(), references) << "the extra references are given back";
  // With a count of 0, or with nothing but empty slots, there is nothing to edit. No script is
  // waiting for these calls, and they answer false.
  EXPECT_FALSE(EditChainsTogether(chains, 0));
  CAudioEffChain* empty[] = {nullptr};
  EXPECT_FALSE(EditChainsTogether(empty, 1));
  first->CloseEffect();
  second->CloseEffect();
}

// Opened without a parent (the master chain's key in the mixer), the dialog
// belongs to the window the user works in: that window waits under it.
TEST(EffectEditDialog, WithoutAParentTheActiveWindowOwnsItAndWaits) {
  HWND mixer = CreateWindowEx(0, "STATIC", "Mixer", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(mixer, nullptr);
  // The mixer has to be active before the effect is edited, because with a null parent the dialog
  // takes its owner from the active window.
  SetActiveWindow(mixer);
  ASSERT_EQ(GetActiveWindow(), mixer);
  CAudioEffect* e = CreateAudioEffect(81);
  ASSERT_NE(e, nullptr);
  HWND owner = nullptr;
  BOOL mixerEnabled = TRUE;
  host::test::PushDialogScript(IDD_AUDIO_EFFECT_EDIT, [&](HWND d) {
    owner = GetWindow(d, GW_OWNER);
    // Has to be read inside the script: the owner of a modal dialog is disabled only while the
    // dialog is open, and the check after EditAudioEffect expects it enabled again.
    mixerEnabled = IsWindowEnabled(mixer);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(EditAudioEffect(e, nullptr), IDOK);
  EXPECT_EQ(owner, mixer);
  EXPECT_FALSE(mixerEnabled);
  EXPECT_TRUE(IsWindowEnabled(mixer)) << "enabled again once the dialog closed";
  e->CloseEffect();
  // Left alive, the window could stay active and become the owner of dialogs that other tests open
  // with a null parent.
  DestroyWindow(mixer);
}

}  // namespace
