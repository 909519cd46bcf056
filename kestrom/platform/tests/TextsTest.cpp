// Localized texts: lookup by text id in the program language, the resource
// format, the fallbacks and the choice of the language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/kernel/Registry.h"
#include "host/kernel/Time.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramResources.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/shell/ShellServices.h"

namespace {

using kestrom::ResourceType;

// The text state, the language byte, the keyboard language and the alert hooks are shared by the
// whole process, so SetUp and TearDown both reset them. Each test then starts with no language
// chosen, whatever ran before.
class TextsTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    kestrom::test::ResetTexts();
    PrefsLanguageByte() = 0;
    kestrom::test::SetKeyboardLayoutLanguage(0x09);
    kestrom::test::RecordAlerts(true);
    // Alerts are recorded and answered with 1 at once, so a failed lookup can't hold up the run.
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 1; });
  }
  void TearDown() override {
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
    kestrom::test::SetKeyboardLayoutLanguage(-1);
    kestrom::test::ResetTexts();
    PrefsLanguageByte() = 0;
    // Only the alert test moves the clock. Putting it back here also covers an ASSERT that leaves
    // that test early.
    host::test::SetTickOffset(0);
  }
  void SetRegistryLanguage(DWORD value) {
    HKEY key;
    // A failed ASSERT leaves only this helper, not the calling test, which goes on without the
    // registry value.
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kProgramRegistryKey, &key), ERROR_SUCCESS);
    RegSetValueEx(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
};

TEST_F(TextsTest, UntitledInEnglishAndGerman) {
  PrefsLanguageByte() = 2;
  SetLanguageBase();
  // The base is the language number times 100: 2 gives 200, and Chinese, number 10, gives 1000
  // below. A group's resource number is the base plus the group letter.
  EXPECT_EQ(LanguageBase(), 200);
  EXPECT_STREQ(LookupText(kTextUntitled), "Untitled");
  kestrom::test::ResetTexts();
  PrefsLanguageByte() = 3;
  SetLanguageBase();
  EXPECT_STREQ(LookupText(kTextUntitled), "Ohne Namen");
  EXPECT_STREQ(ResolveText(TextIdArg(kTextUntitled)), "Ohne Namen");
  const char* plain = "plain";
  // This compares addresses: an ordinary string comes back as the same pointer.
  EXPECT_EQ(ResolveText(plain), plain);
  // A group a language lacks is taken from English.
  EXPECT_STREQ(LookupText(kTextAbort), "Abort");
}

TEST_F(TextsTest, LanguageFromPreferencesRegistryOrKeyboard) {
  struct Case {
    int8_t prefs;
    int registry;  // -1: no value
    int keyboard;
    int language;
  } const cases[] = {
      {5, 3, 0x07, 5},   // the preferences win
      {0, 6, 0x07, 6},   // then the registry
      {1, 11, 0x07, 3},  // 11 and above is no setting: the keyboard layout
      {0, -1, 0x07, 3},  {0, -1, 0x11, 4}, {0, -1, 0x0C, 5}, {0, -1, 0x13, 6}, {0, -1, 0x0A, 7},
      {0, -1, 0x10, 8},  {0, -1, 0x14, 9}, {0, -1, 0x04, 10}, {0, -1, 0x19, 2}, {0, -1, 0x407, 3},
      {12, -1, 0x07, 2},  // out of range: English
  };
  for (const Case& c : cases) {
    // Each case gets its own config folder, so the 6 and 11 written by earlier cases are not found
    // by those that expect no value.
    host::test::SetConfigHome(folder_ + "/config" + std::to_string(&c - cases));
    if (c.registry >= 0) SetRegistryLanguage(static_cast<DWORD>(c.registry));
    // Needed for every case, because GetLanguage leaves a value of at least 1 here. A 1 counts as
    // no choice, just like 0.
    PrefsLanguageByte() = c.prefs;
    kestrom::test::SetKeyboardLayoutLanguage(c.keyboard);
    EXPECT_EQ(GetLanguage(), c.language) << (&c - cases);
    EXPECT_GE(PrefsLanguageByte(), 1);
  }
  // The last case began with 12 and no registry value: the setting reads 0 although the language
  // came out as 2.
  EXPECT_EQ(GetLanguageSetting(), 0);
}

TEST_F(TextsTest, ChineseFallsBackToEnglishTexts) {
  kestrom::test::SetKeyboardLayoutLanguage(0x04);
  SetLanguageBase();
  EXPECT_EQ(LanguageBase(), 1000);
  EXPECT_STREQ(LookupText(kTextUntitled), "Untitled");
}

TEST_F(TextsTest, MissingKeysAndTheThrottledAlert) {
  EXPECT_STREQ(LookupText(MakeTextId('G', 'z', 'z')), kTextNotFound);
  EXPECT_STREQ(LookupText(MakeTextId('Q', 'a', '\0')), kTextNotFound);  // a group without resource
  // Two lookups failed but one alert came, for the first. Taking the records also empties the
  // list, so the next count starts from zero.
  std::vector<kestrom::test::AlertRecord> r = kestrom::test::TakeAlertRecords();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, "[3][Text not found.|Check Text Resource for|ID 'zz'][OK]");
  // Just over ten seconds later, the same missing key may alert again.
  host::test::SetTickOffset(10001);
  EXPECT_STREQ(LookupText(MakeTextId('Q', 'a', '\0')), kTextNotFound);
  r = kestrom::test::TakeAlertRecords();
  ASSERT_EQ(r.size(), 1u);
  // The alert names the two key letters without the group, and a zero second letter shows as a
  // blank.
  EXPECT_EQ(r[0].text, "[3][Text not found.|Check Text Resource for|ID 'a '][OK]");
}

TEST_F(TextsTest, ResourceFormatListItemsAndFirstMatch) {
  // English group Z: a list text, a text with a leading blank, a duplicate key.
  kestrom::RegisterCustomResource(ResourceType("TEXT"), 200 + 'Z',
                                  std::string("li:one\x0btwo\x0bthree\r\nmb: Menu\r\nli:second\r\n\r"));
  const char* list = LookupText(MakeTextId('Z', 'l', 'i'));
  // Each 0x0B separator reads as a string end, so the items follow one another: "one" takes 3
  // characters plus the end, putting "two" at 4 and "three" at 8.
  EXPECT_STREQ(list, "one");
  EXPECT_STREQ(list + 4, "two");
  EXPECT_STREQ(list + 8, "three");
  EXPECT_STREQ(LookupText(MakeTextId('Z', 'm', 'b')), " Menu");
  // Texts stay where they are: callers keep the pointers.
  EXPECT_EQ(LookupText(MakeTextId('Z', 'l', 'i')), list);

  // Japanese texts end in CR alone; a resource without a final CR still works.
  kestrom::RegisterCustomResource(ResourceType("TEXT"), 400 + 'Y', std::string("ab:x\rcd:y"));
  // Layout 0x11 selects language 4, hence base 400 and the resource registered above.
  kestrom::test::SetKeyboardLayoutLanguage(0x11);
  SetLanguageBase();
  EXPECT_STREQ(LookupText(MakeTextId('Y', 'a', 'b')), "x");
  EXPECT_STREQ(LookupText(MakeTextId('Y', 'c', 'd')), "y");
  // The fixture doesn't remove registered resources, so each test must do it.
  kestrom::RemoveCustomResource(ResourceType("TEXT"), 200 + 'Z');
  kestrom::RemoveCustomResource(ResourceType("TEXT"), 400 + 'Y');
}

TEST_F(TextsTest, ResourcesByTypeAndNumber) {
  // The explicit length keeps the two zero bytes; without it the string would stop after 4.
  kestrom::RegisterCustomResource(ResourceType("WAVE"), 128, std::string("RIFF\0\0", 6));
  Handle h = LoadResourceHandle(ResourceType("WAVE"), 128);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 6);
  EXPECT_EQ(std::string(h->data, 4), "RIFF");
  DisposeHandle(h);
  EXPECT_EQ(LoadResourceHandle(ResourceType("WAVE"), 129), nullptr);
  kestrom::RemoveCustomResource(ResourceType("WAVE"), 128);
}

TEST(TextIds, TaggedValuesAreNeverAddresses) {
  EXPECT_TRUE(IsTextId(TextIdArg(0xFF000000u)));
  EXPECT_TRUE(IsTextId(TextIdArg(0xFFFFFFFFu)));
  EXPECT_FALSE(IsTextId("a real text"));
  EXPECT_FALSE(IsTextId(nullptr));
  // The tag 0xFF fills the top byte, followed by the group and the two key letters: 0x47, 0x6F,
  // 0x66.
  EXPECT_EQ(MakeTextId('G', 'o', 'f'), 0xFF476F66u);
  LookupText(kTextUntitled);  // reserves the range on first use
  // 64 characters are too long for the usual in-object buffer, so this tests a heap address.
  std::string mine(64, 'x');
  EXPECT_FALSE(IsTextId(mine.c_str()));
}

}  // namespace
