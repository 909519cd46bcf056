// The device list: which devices are listed, how their texts are handed
// out, and how initialisation counts.
#include <gtest/gtest.h>

#include <cstring>

#include "OrvuDS/DSound/tests/QuarnTestSupport.h"
#include "host/kernel/Modules.h"

namespace {

using host::dsound::test::Device;
using host::dsound::test::SetDevices;
using quarnds_test::DeviceList;
using quarnds_test::QuarnTest;

class DeviceListTest : public QuarnTest {};

std::string NameOf(LONG index, _ORVUiomode mode) {
  char text[256];
  return CDdDevice::GetName(index, mode, text, sizeof text) ? text : "<none>";
}

TEST_F(DeviceListTest, TheDefaultDeviceHasTheNullGuidAndTheOthersTheirOwn) {
  DeviceList list;
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(CDdDevice::CountDevices(kOrvuOutput), 2);
  ASSERT_EQ(CDdDevice::CountDevices(kOrvuInput), 2);
  EXPECT_EQ(NameOf(0, kOrvuOutput), "Primary Sound Driver");
  EXPECT_EQ(NameOf(1, kOrvuInput), "Studio In");
  GUID g = {1, 1, 1, {}};
  ASSERT_TRUE(CDdDevice::GetGuid(0, kOrvuOutput, g));
  EXPECT_EQ(g, GUID_NULL);
  ASSERT_TRUE(CDdDevice::GetGuid(1, kOrvuOutput, g));
  EXPECT_EQ(g, host::dsound::test::DeviceGuid("Studio Out", 0));
  char text[64];
  EXPECT_EQ(CDdDevice::GetDriver(1, kOrvuOutput, text, sizeof text), 10);
  EXPECT_STREQ(text, "snd-studio");
}

TEST_F(DeviceListTest, EmulatedAndRefusingDevicesAreLeftOut) {
  std::vector<Device> devices = {
      quarnds_test::Dev(0, "Primary Sound Driver", "", true),
      quarnds_test::Dev(0, "Card EMULATED", "", false),
      quarnds_test::Dev(0, "Card with emulated caps", "", false),
      quarnds_test::Dev(0, "Plain Card", "", false),
      quarnds_test::Dev(0, "Card that refuses", "", false),
      quarnds_test::Dev(1, "Capture eMuL", "", false),
      quarnds_test::Dev(1, "Capture that refuses", "", false),
      quarnds_test::Dev(1, "Plain Capture", "", false),
  };
  devices[2].description = "Card caps";
  devices[2].emulatedCaps = true;
  devices[4].refuseCreate = true;
  devices[6].refuseCreate = true;
  SetDevices(devices);
  DeviceList list;
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(CDdDevice::CountDevices(kOrvuOutput), 2);
  EXPECT_EQ(NameOf(0, kOrvuOutput), "Primary Sound Driver");
  EXPECT_EQ(NameOf(1, kOrvuOutput), "Plain Card");
  ASSERT_EQ(CDdDevice::CountDevices(kOrvuInput), 1);
  EXPECT_EQ(NameOf(0, kOrvuInput), "Plain Capture");
}

TEST_F(DeviceListTest, UnknownModesAndIndexesGiveNothingAndLeaveTheBufferAlone) {
  SetDevices({quarnds_test::Dev(0, "A description of twenty", "", true)});
  DeviceList list;
  EXPECT_EQ(CDdDevice::CountDevices(static_cast<_ORVUiomode>(5)), 0);
  char buffer[256];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(CDdDevice::GetName(-1, kOrvuOutput, buffer, sizeof buffer), 0);
  EXPECT_EQ(CDdDevice::GetName(1, kOrvuOutput, buffer, sizeof buffer), 0);
  EXPECT_EQ(CDdDevice::GetName(0, static_cast<_ORVUiomode>(2), buffer, sizeof buffer), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(buffer[255], 'x');
  GUID g = {7, 7, 7, {}};
  EXPECT_FALSE(CDdDevice::GetGuid(-1, kOrvuOutput, g));
  EXPECT_EQ(g.Data1, 7u);

  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(CDdDevice::GetName(0, kOrvuOutput, small, sizeof small), 7);
  EXPECT_STREQ(small, "A descr");
  EXPECT_TRUE(CDdDevice::IsEmulated(-1, kOrvuOutput));
  EXPECT_FALSE(CDdDevice::IsEmulated(0, kOrvuOutput));
}

TEST_F(DeviceListTest, TheTextRulesOfEmulatedDevices) {
  struct Case {
    const char* text;
    const char* word;
    bool contains;
  };
  const Case cases[] = {
      {"", "", true},           {"abc", "", true},          {"", "emul", false},       {"emu", "emul", false},
      {"emul", "emul", true},   {"EMUL", "emul", true},     {"xEmUlx", "emul", true},  {"Card emul", "emul", true},
      {"emul Card", "emul", true}, {"e m u l", "emul", false}, {"emmul", "emul", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CDdDevice::StringContains(c.text, c.word), c.contains) << c.text;
  EXPECT_FALSE(CDdDevice::IsEmulated(""));
  EXPECT_TRUE(CDdDevice::IsEmulated("Emulated Device"));
}

TEST_F(DeviceListTest, InitialisationCountsAndTheLastReleaseFreesTheLists) {
  ASSERT_TRUE(CDdDevice::DdInitialize());
  ASSERT_TRUE(CDdDevice::DdInitialize());
  CDdDevice::DdUninitialize();
  EXPECT_EQ(CDdDevice::CountDevices(kOrvuOutput), 2) << "one initialisation is still held";
  CDdDevice::DdUninitialize();
  EXPECT_EQ(CDdDevice::CountDevices(kOrvuOutput), 0);
  EXPECT_EQ(GetModuleHandle("DSound.dll"), nullptr) << "the module was given back";
  // The lists are built again from the devices now present.
  SetDevices({quarnds_test::Dev(0, "Primary Sound Driver", "", true)});
  DeviceList list;
  EXPECT_EQ(CDdDevice::CountDevices(kOrvuOutput), 1);
}

TEST_F(DeviceListTest, MissingDirectSoundFailsInitialisationWithoutACrash) {
  struct Case {
    bool present;
    const char* missingEntry;
  };
  const Case cases[] = {{false, nullptr}, {true, "DirectSoundEnumerateA"}, {true, "DirectSoundCaptureEnumerateA"}};
  for (const Case& c : cases) {
    host::dsound::test::SetModulePresent(c.present);
    host::dsound::test::SetMissingEntryPoint(c.missingEntry);
    EXPECT_FALSE(CDdDevice::DdInitialize()) << (c.missingEntry ? c.missingEntry : "no module");
    // While the first call's count is held, no second try is made.
    EXPECT_TRUE(CDdDevice::DdInitialize());
    CDdDevice::DdUninitialize();
    CDdDevice::DdUninitialize();
    EXPECT_EQ(CDdDevice::CountDevices(kOrvuOutput), 0);
  }
  host::dsound::test::SetModulePresent(true);
  host::dsound::test::SetMissingEntryPoint(nullptr);
  DeviceList list;
  EXPECT_TRUE(list.ok());
}

}  // namespace
