// New virtual projects: the free default name, the remembered settings
// applied, lengths, the multi-IO device run and the quick new VIP.
#include "trelvo/arrange/NewVip.h"

#include <filesystem>
#include <fstream>

#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

class NewVipTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    savedFlags_ = g_Settings.NewVipFlags;
  }
  void TearDown() override {
    g_Settings.NewVipFlags = savedFlags_;
    trelvo::test::SetFoldersProgramFolder("");
    ArrangeFixture::TearDown();
  }
  void Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
  }
  DWORD savedFlags_ = 0;
};

TEST_F(NewVipTest, TheDefaultNameIsTheFirstFreeOne) {
  const std::string base = dir_ + "/vips/";
  EXPECT_EQ(NewVipDefaultName(base), "NEW");
  Touch(base + "NEW/NEW.VIP");
  EXPECT_EQ(NewVipDefaultName(base), "NEW1");
  Touch(base + "NEW1/NEW1.VIP");
  EXPECT_EQ(NewVipDefaultName(base), "NEW2");
}

TEST_F(NewVipTest, TheTimeUnitFollowsThePrecedenceOfTheFlags) {
  const struct {
    DWORD flags;
    LONG format;
  } cases[] = {{82052, 3}, {0, 7}, {0x2 | 0x4, 2}, {0x10, 3}, {0x20 | 0x1, 6}, {0x1 | 0x800, 1},
               {0x800 | 0x8000, 7}, {0x8000, 9}, {0x40000, 10}, {0x80000, 11}, {0x100000, 17}};
  for (const auto& c : cases) EXPECT_EQ(NewVipTimeFormat(c.flags), c.format) << std::hex << c.flags;
}

TEST_F(NewVipTest, CustomMinutesStayWithinTheLengthLimit) {
  LONG minutes = 100000;
  EXPECT_EQ(NewVipLength(3, &minutes, 48000), 48000 * 60 * 699);
  EXPECT_EQ(minutes, 699);
  minutes = 0;
  EXPECT_EQ(NewVipLength(3, &minutes, 44100), 44100 * 60);
  EXPECT_EQ(minutes, 1);
  EXPECT_EQ(NewVipLength(0, &minutes, 44100), 2646000);
  EXPECT_EQ(NewVipLength(2, &minutes, 96000), 345600000);
  EXPECT_EQ(NewVipLength(7, &minutes, 44100), 441000) << "another choice keeps the default";
}

TEST_F(NewVipTest, AMultiIoCardsDevicesGoRoundTheTracks) {
  LONG first = -1, size = 0;
  ASSERT_TRUE(FindMultiIoRun({6, 8, 8, 8, 8}, &first, &size));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(size, 4);
  EXPECT_FALSE(FindMultiIoRun({6, 7, 8}, &first, &size));
  ASSERT_TRUE(FindMultiIoRun({5, 5, 9, 9, 9}, &first, &size));
  EXPECT_EQ(first, 0) << "the walk stops after the first run";
  EXPECT_EQ(size, 2);
  ProjektInfo* v = MakeVip(8);
  g_Settings.NewVipFlags = 0;
  AssignRunDevices(v, 1, 4);
  std::vector<LONG> devices;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
    devices.push_back(GetTrackRouting(t)->tr_Target);
  EXPECT_EQ(devices, (std::vector<LONG>{1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_EQ(v->pi_PlayDeviceMode, 2);
}

TEST_F(NewVipTest, TheRememberedSettingsAreApplied) {
  ProjektInfo* v = MakeVip(2);
  g_Settings.NewVipFlags = 82052;  // SMPTE, fix vertically, auto save, auto crossfade
  ApplyNewVipFlags(v);
  EXPECT_GE(v->pi_TimeFormat, 12) << "SMPTE at the project's frame rate";
  EXPECT_LE(v->pi_TimeFormat, 16);
  EXPECT_TRUE(v->pi_RangeInfo.ri_Flags & 0x1);
  EXPECT_TRUE(v->pi_Flags & 0x1000);
  EXPECT_EQ(v->pi_AutoCrossfade, 1);
  EXPECT_EQ(v->pi_SnapMode, 0);
  g_Settings.NewVipFlags = 0x100 | 0x1;
  ApplyNewVipFlags(v);
  EXPECT_EQ(v->pi_SnapMode, 1);
  EXPECT_EQ(v->pi_TimeFormat, 1);
  EXPECT_FALSE(v->pi_RangeInfo.ri_Flags & 0x1);
}

TEST_F(NewVipTest, AQuickNewVipOfTypeFiveHasTwoTracks) {
  trelvo::test::SetFoldersProgramFolder(dir_);
  g_Settings.NewVipFlags = 82052;
  ProjektInfo* v = CreateQuickNewVip(5);
  ASSERT_NE(v, nullptr);
  projects_.push_back(v);
  EXPECT_EQ(v->pi_Type, PROJECT_VIP);
  EXPECT_EQ(v->pi_Mode, 2);
  EXPECT_EQ(v->pi_Rate, 44100);
  EXPECT_EQ(v->pi_Length, 441000);
  EXPECT_EQ(v->pi_Changes, 0) << "the settings do not count as a change";
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/Audio/NEW"));
  EXPECT_TRUE(FirstEntry<SampleInfo>(&v->pi_Channels)->si_TrackFlags & 0x100) << "the first track is armed";
}

}  // namespace
