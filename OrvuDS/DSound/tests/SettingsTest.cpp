// The driver's stored settings: GUID texts, first-use defaults and the
// accepted part sizes.
#include <gtest/gtest.h>

#include "OrvuDS/DSound/DdDevice.h"
#include "OrvuDS/DSound/DsSettings.h"
#include "OrvuDS/DSound/tests/QuarnTestSupport.h"

namespace {

using namespace quarnds_test;

class SettingsTest : public QuarnTest {};

// The reader accepts just what the writer produces: braces, dashes and upper-case hex digits, 38
// characters in all. Text that other GUID parsers would take, such as lower case, is refused.
TEST_F(SettingsTest, GuidTextsReadBackOnlyInTheirOwnForm) {
  const GUID driver = {0xC1D06481, 0xCB39, 0x11D2, {0xA7, 0xE0, 0x00, 0x00, 0xB4, 0x3F, 0x4F, 0xFC}};
  EXPECT_EQ(GuidText(driver), "{C1D06481-CB39-11D2-A7E0-0000B43F4FFC}");
  EXPECT_EQ(GuidText(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
  struct Case {
    const char* text;
    bool ok;
  };
  // After the one good text come all lower case, a single lower-case digit at the very end, one
  // digit too few, a letter that is not hex, and no text at all.
  const Case cases[] = {
      {"{C1D06481-CB39-11D2-A7E0-0000B43F4FFC}", true},
      {"{c1d06481-cb39-11d2-a7e0-0000b43f4ffc}", false},
      {"{C1D06481-CB39-11D2-A7E0-0000B43F4FFc}", false},
      {"{C1D06481-CB39-11D2-A7E0-0000B43F4FF}", false},
      {"{G1D06481-CB39-11D2-A7E0-0000B43F4FFC}", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that a match cannot be left over from the case before.
    GUID g = {};
    EXPECT_EQ(DsTextToGuid(c.text, g), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(g, driver);
    }
  }
}

TEST_F(SettingsTest, FirstUseStoresTheDefaultDevicesAndSize) {
  DeviceList list;
  WAVEFORMATEX format = {};
  // Neither null nor a device's GUID, so the GUID_NULL expected below must have been written by
  // the load.
  GUID guid = {1, 2, 3, {}};
  DWORD bytes = 0;
  LoadDsSettings(kOrvuOutput, format, guid, bytes);
  EXPECT_EQ(guid, GUID_NULL);
  // The play buffer is twice the stored part size: 0x4000 stored gives 0x8000 bytes. At 4 bytes a
  // stereo frame, one part is 4096 frames.
  EXPECT_EQ(bytes, 0x8000u);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(StoredText("OutName"), "Primary Sound Driver") << "stored without a terminator";
  EXPECT_EQ(StoredText("InName"), "Primary Sound Capture Driver");
  EXPECT_EQ(StoredText("OutGUID"), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(StoredText("InGUID"), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(StoredNumber("BufferSize"), 0x4000u);
}

// Sizes from 128 to 32768 are accepted, both ends included, and the play buffer is double the
// size: 0x6000 gives 0xC000. Anything else falls back to 0x4000, which is also written over the
// stored value. The last case would double to 0 in 32 bits, so it has to be refused before the
// doubling is used.
TEST_F(SettingsTest, StoredSizesOutsideTheRangeAreReplaced) {
  struct Case {
    DWORD stored;
    DWORD playBytes;
    DWORD storedAfter;
  };
  const Case cases[] = {{128, 256, 128},        {127, 0x8000, 0x4000},     {32768, 65536, 32768},
                        {32769, 0x8000, 0x4000}, {0, 0x8000, 0x4000},       {0x6000, 0xC000, 0x6000},
                        {0x80000000u, 0x8000, 0x4000}};
  DeviceList list;
  for (const Case& c : cases) {
    // Both values are stored again in each round, because a load that refuses the size replaces it
    // in the registry.
    StoreText("OutName", "Primary Sound Driver");
    StoreNumber("BufferSize", c.stored);
    WAVEFORMATEX format;
    GUID guid;
    DWORD bytes = 0;
    LoadDsSettings(kOrvuOutput, format, guid, bytes);
    EXPECT_EQ(bytes, c.playBytes) << c.stored;
    EXPECT_EQ(StoredNumber("BufferSize"), c.storedAfter) << c.stored;
  }
}

// The two GUIDs differ, so a load that read the other direction's value would show.
TEST_F(SettingsTest, EachDirectionReadsItsOwnGuid) {
  const GUID out = host::dsound::test::DeviceGuid("Studio Out", 0);
  const GUID in = host::dsound::test::DeviceGuid("Studio In", 1);
  StoreText("OutName", "Studio Out");
  StoreText("OutGUID", GuidText(out));
  StoreText("InGUID", GuidText(in));
  StoreNumber("BufferSize", 0x4000);
  WAVEFORMATEX format;
  GUID guid;
  DWORD bytes;
  LoadDsSettings(kOrvuOutput, format, guid, bytes);
  EXPECT_EQ(guid, out);
  LoadDsSettings(kOrvuInput, format, guid, bytes);
  EXPECT_EQ(guid, in);
  // A text that cannot be read gives GUID_NULL, the default device, and not the GUID left in
  // `guid` by the previous load.
  StoreText("InGUID", "{not a guid at all, not at all}");
  LoadDsSettings(kOrvuInput, format, guid, bytes);
  EXPECT_EQ(guid, GUID_NULL);
}

}  // namespace
