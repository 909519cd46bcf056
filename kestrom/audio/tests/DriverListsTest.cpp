/*
 * Puts made-up drivers into the registry, scans them into the ASIO and ORVU lists and checks what
 * the lists, name lookups and result texts give back. The registry outlives a test, so each test
 * that installs drivers empties its list first and again at the end. A lookup answers from the
 * last scan, so the load call has to come before it.
 */
#include "kestrom/audio/DriverLists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/kernel/Registry.h"

namespace {

// Lists a driver under HKLM\SOFTWARE\<list>\<name> (no CLSID value when
// clsid is null).
void Install(const char* list, const std::string& name, const char* clsid) {
  HKEY key = nullptr;
  const std::string path = std::string("SOFTWARE\\") + list + "\\" + name;
  // A failed ASSERT leaves only this helper, not the calling test, and it compiles only in a
  // function that returns void.
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, path.c_str(), &key), ERROR_SUCCESS);
  if (clsid) {
    // The size of a REG_SZ value includes its terminating zero, hence the + 1.
    ASSERT_EQ(RegSetValueEx(key, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                            static_cast<DWORD>(std::strlen(clsid) + 1)),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}
// Deletes the drivers but keeps the list's own key; a list that doesn't exist is left as it is.
void Uninstall(const char* list) {
  HKEY software = nullptr;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", &software) != ERROR_SUCCESS) return;
  HKEY drivers = nullptr;
  if (RegOpenKey(software, list, &drivers) == ERROR_SUCCESS) {
    // Index 0 is read each time because a deletion moves the remaining keys down; a rising index
    // would skip some.
    char name[81];
    while (RegEnumKey(drivers, 0, name, sizeof name) == ERROR_SUCCESS) ASSERT_EQ(RegDeleteKey(drivers, name), ERROR_SUCCESS);
    RegCloseKey(drivers);
  }
  RegCloseKey(software);
}

const char* const kClsid = "{12345678-9ABC-DEF0-1122-334455667788}";

TEST(DriverListsTest, TheAsioScanSkipsTheSystemDriversAndKeysWithoutAClassId) {
  Uninstall("ASIO");
  Install("ASIO", "ASIO Multimedia", kClsid);
  Install("ASIO", "ASIO DirectX", kClsid);
  Install("ASIO", "Card", kClsid);
  Install("ASIO", "No Class", nullptr);
  Install("ASIO", "Bad Class", "{1234}");
  // Of the five keys only Card has both an accepted name and a well-formed class id. ASSERT guards
  // the reads of entry 0 below.
  ASSERT_EQ(LoadAsioDriverList(), 1);
  EXPECT_STREQ(AsioDriverList()[0].name, "Card");
  // The first three groups of the text are numbers, the last two are eight bytes in written order.
  const CLSID want = {0x12345678, 0x9ABC, 0xDEF0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
  EXPECT_EQ(AsioDriverList()[0].clsid, want);
  EXPECT_EQ(FindAsioDriver("Card"), 0);
  EXPECT_EQ(FindAsioDriver("ASIO DirectX"), -1);
  EXPECT_EQ(FindAsioDriver(""), -1);
  EXPECT_STREQ(AsioDriverItemName(0), "Card");
  EXPECT_STREQ(AsioDriverItemName(1), "No Driver");
  Uninstall("ASIO");
}

TEST(DriverListsTest, TheScansStopAtTheirLimits) {
  struct Row {
    const char* list;
    int installed, want;
  } rows[] = {{"ASIO", 105, 100}, {"ORVU", 20, 16}};
  for (const Row& r : rows) {
    Uninstall(r.list);
    for (int i = 0; i < r.installed; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Driver %03d", i);
      Install(r.list, name, kClsid);
    }
    const int n = std::string(r.list) == "ASIO" ? LoadAsioDriverList() : LoadOrvuDriverList(1);
    EXPECT_EQ(n, r.want) << r.list;
    Uninstall(r.list);
  }
  EXPECT_EQ(LoadOrvuDriverList(0), 0);
}

TEST(DriverListsTest, OnlyTheFirst31CharactersOfANameCount) {
  Uninstall("ORVU");
  Install("ORVU", "A driver whose name is longer than thirty-one", kClsid);
  ASSERT_EQ(LoadOrvuDriverList(1), 1);
  // This is exactly 31 characters; the next query has 34 and matches because it is cut too, while
  // the 30-character one shows that a mere prefix doesn't match.
  EXPECT_EQ(FindOrvuDriver("A driver whose name is longer t"), 0);
  EXPECT_EQ(FindOrvuDriver("A driver whose name is longer than"), 0);
  EXPECT_EQ(FindOrvuDriver("A driver whose name is longer "), -1);
  Uninstall("ORVU");
}

TEST(DriverListsTest, ResultCodesHaveTheirTexts) {
  NoteAsioDriverNotFound("Gone Card");
  struct Row {
    int32_t code;
    const char* text;
  } rows[] = {
      {-10202, "Selected ASIO Driver|\"Gone Card\"|not found."},
      {-1000, "Selected ASIO Driver|\"Gone Card\"|not found."},
      {-999, "Hardware is malfunctioning"}, {-998, "Invalid parameter"},   {-997, "Hardware is in a bad mode"},
      {-996, "Hardware is not running"},    {-995, "Sample clock problem"}, {-994, "Not enough memory"},
      {-993, nullptr},
  };
  for (const Row& r : rows) {
    const char* t = AsioErrorText(r.code);
    if (r.text) {
      EXPECT_STREQ(t, r.text) << r.code;
    } else {
      EXPECT_EQ(t, nullptr) << r.code;
    }
  }
  // Until this call the noted name replaces the normal text of -1000.
  ForgetAsioNotFoundText();
  EXPECT_STREQ(AsioErrorText(-1000), "Hardware not available");
  // Codes 1, 2 and 6 become -10700 minus the code, so 6 gives -10706; 0, 7 and -5 pass unchanged.
  const int32_t mapped[][2] = {{0, 0}, {1, -10701}, {2, -10702}, {6, -10706}, {7, 7}, {-5, -5}};
  for (const auto& m : mapped) EXPECT_EQ(MapOrvuResult(m[0]), m[1]);
  EXPECT_STREQ(OrvuErrorText(-10705), "System Overload.|(ORVU driver message).");
  EXPECT_STREQ(OrvuErrorText(-10701), "Feature not supported.");
  EXPECT_EQ(OrvuErrorText(-10707), nullptr);
  int in = 0, out = 0;
  AsioCardLimits("Maker DS2416 ASIO", &in, &out);
  EXPECT_EQ(in, 4);
  EXPECT_EQ(out, 8);
  // The second call must overwrite the 4 and 8 left by the first.
  AsioCardLimits("Core32 Card", &in, &out);
  EXPECT_EQ(in, 2);
  EXPECT_EQ(out, 0);
}

}  // namespace
