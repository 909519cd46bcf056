// The logical wave-device list: the user's order and names, switched-off
// devices, the map to device ids, and the settings that follow a device by
// its driver name.
#include <cstdio>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Profile.h"
#include "trelvo/app/Profile.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/settings/Colors.h"

namespace {

class WaveDevicesTest : public PlaybackFixture {
 protected:
  // The settings go to a profile file of the test's own folder.
  void SetUp() override {
    PlaybackFixture::SetUp();
    saved_ = ProfilePath();
    host::CopyBounded(ProfilePath(), kProfilePathSize, (dir_ + "/trelvo.ini").c_str());
  }
  void TearDown() override {
    host::CopyBounded(ProfilePath(), kProfilePathSize, saved_.c_str());
    PlaybackFixture::TearDown();
  }
  std::string saved_;

  static std::vector<WaveDeviceEntry> Entries(const std::vector<std::pair<LONG, LONG>>& orderAndFlags) {
    std::vector<WaveDeviceEntry> e(kMaxWaveDevices);
    for (size_t i = 0; i < orderAndFlags.size(); ++i) {
      e[i].wd_Order = orderAndFlags[i].first;
      e[i].wd_Flags = orderAndFlags[i].second;
    }
    return e;
  }
};

TEST_F(WaveDevicesTest, OrderingGivesContiguousPositionsWithTiesByDeviceIndex) {
  struct Case {
    std::vector<std::pair<LONG, LONG>> entries;  // order, flags per device
    int includeOff;
    std::vector<LONG> map;     // logical index -> device
    std::vector<LONG> orders;  // positions afterwards
  };
  const Case cases[] = {
      {{{1, 0}, {2, 0}, {3, 0}}, 0, {0, 1, 2}, {1, 2, 3}},
      {{{3, 0}, {1, 0}, {2, 0}}, 0, {1, 2, 0}, {3, 1, 2}},
      // Equal orders: consecutive positions by device index.
      {{{1, 0}, {1, 0}, {3, 0}}, 0, {0, 1, 2}, {1, 2, 3}},
      // The device moved on from a tie meets the next position's holder,
      // and the lower device index keeps the position.
      {{{2, 0}, {1, 0}, {1, 0}}, 0, {1, 0, 2}, {2, 1, 3}},
      // Orders below 1 and above the count become the count; gaps close.
      {{{0, 0}, {9, 0}, {1, 0}}, 0, {2, 0, 1}, {2, 3, 1}},
      {{{5, 0}, {6, 0}}, 0, {0, 1}, {1, 2}},
      // A switched-off device keeps its position but gets no logical index.
      {{{1, 0}, {2, DEVICE_SWITCHED_OFF}, {3, 0}}, 0, {0, 2}, {1, 2, 3}},
      {{{1, 0}, {2, DEVICE_SWITCHED_OFF}, {3, 0}}, 1, {0, 1, 2}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<WaveDeviceEntry> e = Entries(c.entries);
    std::vector<LONG> map(kMaxWaveDevices, 7);
    LONG n = OrderDevices(map.data(), e.data(), static_cast<LONG>(c.entries.size()), c.includeOff);
    ASSERT_EQ(n, static_cast<LONG>(c.map.size()));
    for (size_t i = 0; i < c.map.size(); ++i) EXPECT_EQ(map[i], c.map[i]) << i;
    for (size_t i = c.map.size(); i < map.size(); ++i) EXPECT_EQ(map[i], -1);
    for (size_t i = 0; i < c.orders.size(); ++i) EXPECT_EQ(e[i].wd_Order, c.orders[i]) << i;
  }
}

TEST_F(WaveDevicesTest, TheMapFallsBackToTheFirstDeviceAndNamesNeedAMappedIndex) {
  EXPECT_EQ(GetWaveOutDeviceCount(), 1);
  EXPECT_EQ(MapWaveOutDevice(0), 0);
  EXPECT_EQ(MapWaveOutDevice(-1), -1);
  EXPECT_EQ(MapWaveOutDevice(-7), -7);
  EXPECT_EQ(MapWaveOutDevice(5), 0);
  EXPECT_EQ(MapWaveOutDevice(200), 0);
  char name[kDeviceNameLength];
  GetWaveOutDeviceName(0, name, sizeof name);
  EXPECT_STREQ(name, "Null Output");
  GetWaveOutDeviceName(1, name, sizeof name);
  EXPECT_STREQ(name, "");
  GetWaveOutDeviceName(-1, name, sizeof name);
  EXPECT_STREQ(name, "");
  // A configured name wins over the driver's.
  host::CopyBounded(g_WaveOutTable.wdt_Entries[0].wd_Name, kDeviceNameLength, "Studio Out");
  GetWaveOutDeviceName(0, name, sizeof name);
  EXPECT_STREQ(name, "Studio Out");
  // With every entry unmapped even logical 0 falls back to device 0.
  g_WaveOutTable.wdt_Map[0] = -1;
  EXPECT_EQ(MapWaveOutDevice(0), 0);
}

TEST_F(WaveDevicesTest, SettingsFollowTheDeviceByItsDriverName) {
  // A value under another key still reaches the device of that name; values
  // of two characters or less and unknown drivers are ignored.
  const char* profile = GetProfilePath();
  WritePrivateProfileString("AudioOut", "out05", "\"Null Output\",1,2,\"Desk\"", profile);
  WritePrivateProfileString("AudioOut", "out06", "\"Other Card\",1,0,\"Ghost\"", profile);
  WritePrivateProfileString("AudioOut", "out00", "\"\"", profile);
  LoadDeviceSettings(DEVICE_KIND_OUT, &g_WaveOutTable);
  EXPECT_STREQ(g_WaveOutTable.wdt_Entries[0].wd_Name, "Desk");
  EXPECT_EQ(g_WaveOutTable.wdt_Entries[0].wd_Order, 1);
  EXPECT_EQ(g_WaveOutTable.wdt_Entries[0].wd_Flags, DEVICE_SWITCHED_OFF);
  // Switched off, the only device leaves no logical device.
  EXPECT_EQ(ReloadWaveOutDevices(), 0);
  // Saving writes one key per installed device in the stored form.
  g_WaveOutTable.wdt_Entries[0].wd_Flags = 0;
  SaveDeviceSettings(DEVICE_KIND_OUT, &g_WaveOutTable);
  std::string text = host::test::ReadWholeFile(profile);
  EXPECT_NE(text.find("out00=\"Null Output\",1,0,\"Desk\""), std::string::npos) << text;
  // The keys of the other indices stay as the user left them; without them
  // the saved value alone is loaded again.
  WritePrivateProfileString("AudioOut", "out05", nullptr, profile);
  WritePrivateProfileString("AudioOut", "out06", nullptr, profile);
  ResetWaveDeviceTables();
  EXPECT_EQ(ReloadWaveOutDevices(), 1);
  char name[kDeviceNameLength];
  GetWaveOutDeviceName(0, name, sizeof name);
  EXPECT_STREQ(name, "Desk");
}

TEST_F(WaveDevicesTest, AnEditedNameThatEqualsTheDriversNameIsNotKept) {
  std::vector<WaveDeviceEntry> table(kMaxWaveDevices);
  std::vector<LONG> map(kMaxWaveDevices);
  LONG count = 0;
  CopyDeviceTableForEditing(table.data(), map.data(), &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(map[0], 0);
  host::CopyBounded(table[0].wd_Name, kDeviceNameLength, "Null Output");
  ApplyEditedDeviceTable(table.data(), map.data(), &count);
  EXPECT_STREQ(g_WaveOutTable.wdt_Entries[0].wd_Name, "");
  EXPECT_EQ(count, 1);
  SaveDeviceSettings(DEVICE_KIND_OUT, &g_WaveOutTable);
  EXPECT_NE(host::test::ReadWholeFile(GetProfilePath()).find("out00=\"Null Output\",1,0,\"\""), std::string::npos);
  // Switching the device off in the editor leaves no logical device.
  table[0].wd_Flags = DEVICE_SWITCHED_OFF;
  ApplyEditedDeviceTable(table.data(), map.data(), &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(GetWaveOutDeviceCount(), 0);
}

}  // namespace
