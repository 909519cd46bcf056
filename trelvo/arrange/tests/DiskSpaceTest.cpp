// The disk estimate of projects and the free-space check against it, with
// the drive's free space set by the test.
#include "trelvo/arrange/DiskSpace.h"

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/settings/DiskInfo.h"

namespace {

class DiskSpaceTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    host::test::ResetScripts();
  }
  void TearDown() override {
    trelvo::test::SetFreeSpaceOverride(~0ULL);
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  // The source as a hard-disk project of two 16-bit mono channels.
  void AsTwoChannelHardDisk(DWORD extra) {
    SampleInfo* c = FirstEntry<SampleInfo>(&wave_->pi_Channels);
    c->si_Flags = (c->si_Flags & ~static_cast<DWORD>(SI_STEREO | SI_RAM | SI_WAV_FILE)) | SI_FILE | extra;
    c->si_FileBytesPerSample = 2;
    wave_->pi_Mode = 2;
  }
  static ProjectParams TwoChannelHardDisk(LONG length) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = 2;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = SI_FILE;
    std::strcpy(p.pp_Folder, "/tmp/");
    return p;
  }
};

TEST_F(DiskSpaceTest, AHardDiskProjectIsItsSamplesOverviewsAndHeaders) {
  const ULONGLONG n = static_cast<ULONGLONG>(wave_->pi_Length);
  const int markers = wave_->pi_MarkerCount, ranges = wave_->pi_RangeCount;
  ASSERT_EQ(markers + ranges, 0);
  AsTwoChannelHardDisk(0);
  EXPECT_EQ(GetProjectDiskSize(wave_), 4 * n + 4 * n / 128 + 9916);
  AsTwoChannelHardDisk(SI_WAV_FILE);
  EXPECT_EQ(GetProjectDiskSize(wave_), 4 * n + 4 * n / 128 + 9916 + 80) << "the per-channel records";
  // A VIP: its own bytes and each wave project it plays once.
  ProjektInfo* vip = MakeVip(2, 100000);
  EXPECT_EQ(GetProjectDiskSize(vip), 51200u);
  AddObject(Track(vip, 0), 0, 1000);
  AddObject(Track(vip, 1), 5000, 6000);
  EXPECT_EQ(GetProjectDiskSize(vip), 51200 + GetProjectDiskSize(wave_));
}

TEST_F(DiskSpaceTest, EnoughIsTheNeedPlusAReserveOf1024Bytes) {
  ProjectParams p = TwoChannelHardDisk(100000);
  const ULONGLONG needed = 400000 + 400000 / 128 + 9908;
  struct Case {
    ULONGLONG free;
    int multiplier, ask, answer;  // the button pressed when asked
    int want;
  };
  const Case cases[] = {
      {needed + 1024, 1, 0, 0, 1},
      {needed + 1023, 1, 0, 0, 2},
      {needed + 1023, 1, 1, 1, 2},  // "Other Directory"
      {needed + 1023, 1, 1, 2, 0},  // "Cancel"
      {2 * needed + 1024, 2, 0, 0, 1},
      {2 * needed + 1023, 2, 0, 0, 2},
      {needed + 1024, 0, 0, 0, 1},  // the creation check counts once
  };
  for (const Case& c : cases) {
    trelvo::test::SetFreeSpaceOverride(c.free);
    std::string text;
    if (c.ask) {
      host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
        char buf[256] = "";
        GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
        text = buf;
        host::test::ClickButton(d, c.answer);
      });
    }
    EXPECT_EQ(CheckDiskSpace(nullptr, &p, c.multiplier, c.ask), c.want)
        << "free " << c.free << " times " << c.multiplier << " ask " << c.ask;
    if (c.ask) {
      EXPECT_NE(text.find("Bytes space on disk!"), std::string::npos) << text;
      // The drive named by the mount point of the project's folder.
      EXPECT_NE(text.find("on drive '" + MountPointOf(p.pp_Folder) + "' is"), std::string::npos) << text;
    }
  }
}

// The mount point names the drive of a folder or file, existing or not,
// with or without a closing slash.
TEST(MountPoint, TheLastParentOnTheSameFileSystem) {
  const struct {
    const char* path;
    const char* mount;
  } cases[] = {
      {"/proc/self/status", "/proc"}, {"/proc/", "/proc"}, {"/proc", "/proc"},
      {"/proc/no/such/file", "/proc"}, {"/proc//", "/proc"}, {"/", "/"}, {"", "/"},
      // Paths of the program's own form (the drive letter stands for the
      // file-system root here): they ended in an endless walk up.
      {"C:\\proc\\self\\status", "/proc"}, {"C:\\proc\\none", "/proc"},
  };
  for (const auto& c : cases) EXPECT_EQ(MountPointOf(c.path), c.mount) << c.path;
  EXPECT_EQ(WithMountPointDrive("drive '%c:' is %s"), "drive '%s' is %s");
  EXPECT_EQ(WithMountPointDrive("no drive"), "no drive");
}

}  // namespace
