// The cache settings dialog and the memory defaults of the cache sizes.
#include <string>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/engine/CacheDialog.h"
#include "trelvo/engine/DiskCache.h"
#include "host/kernel/Memory.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/engine/TrackMix.h"

namespace {

constexpr ULONGLONG kMB = 1024 * 1024;

// Starts each test from the same cache settings. The dialog writes straight into g_Settings, so
// the whole structure is saved and put back.
class CacheDialogTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    // Saved after the base setup, so the restored settings include what that setup changed.
    saved_ = g_Settings;
    SetLargestCacheIndex(13);
    const LONG sizes[4] = {0, 7, 9, 11};
    for (int i = 0; i < 4; ++i) g_Settings.CacheMem[i] = sizes[i];
    g_Settings.CacheReadPageValue = 80;
    // Clears the option bits 0x8000, 0x10000 and 0x20000, whatever the settings held before.
    g_Settings.ProgramOptions &= ~0x38000u;
    // Stands for no remembered position: the dialog then places itself relative to the main frame.
    SetCacheDialogPosition(-1, -1);
  }
  // The dialog closes first, while the active project still exists; the project is then deselected
  // before it is deleted. The settings come back last, when no control can write to them any more.
  void TearDown() override {
    if (IsCacheDialogOpen()) ToggleCacheDialog();
    SetActiveProject(nullptr);
    for (ProjektInfo* v : vips_) DeleteProjekt(v);
    SetLargestCacheIndex(14);
    g_Settings = saved_;
    PlaybackFixture::TearDown();
  }

  static std::string Text(int id) {
    char text[64] = {};
    GetDlgItemText(GetCacheDialog(), id, text, sizeof text);
    return text;
  }
  static void Click(int id) {
    host::test::ClickButton(GetCacheDialog(), id);
    Pump();
  }
  // TBM_SETPOS does not notify the parent, so the scroll message a user's drag would cause is sent
  // by hand. Its high word, where the thumb position would be, stays 0; the dialog has to ask the
  // slider itself.
  static void Slide(LONG value) {
    HWND bar = GetDlgItem(GetCacheDialog(), IDC_CACHE_READ_SLIDER);
    SendMessage(bar, TBM_SETPOS, TRUE, value);
    SendMessage(GetCacheDialog(), WM_HSCROLL, SB_THUMBPOSITION, reinterpret_cast<LPARAM>(bar));
  }
  static bool Shown(int id) { return IsWindowVisible(GetDlgItem(GetCacheDialog(), id)) != FALSE; }

  ProgramSettings saved_;
  // Holds the wave sources too. They are deleted in the order they were added, so a virtual
  // project goes in before the source its objects play.
  std::vector<ProjektInfo*> vips_;
};

TEST_F(CacheDialogTest, DefaultsFollowThePhysicalMemory) {
  struct Case {
    ULONGLONG memory;
    LONG largest;
    LONG sizes[4];
  } cases[] = {
      {256 * kMB, 13, {0, 7, 9, 11}},   // 192 MB at most; 24, 48 and 96 MB
      {32 * kMB, 6, {0, 0, 2, 4}},      // 16 MB at most; off, 4 and 8 MB
      {128 * kMB, 10, {0, 4, 6, 8}},     // 64 MB at most
      {8 * kMB, 2, {0, 0, 0, 0}},
      {2047 * kMB, 14, {0, 8, 10, 12}},  // more than 256 MB asked: the largest index
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory / kMB);
    const CacheDefaults d = ComputeCacheDefaults(c.memory);
    EXPECT_EQ(d.cd_Largest, c.largest);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.cd_Sizes[i], c.sizes[i]) << i;
  }
  // The settings-defaults step applied the values of this machine.
  MEMORYSTATUS m{};
  m.dwLength = sizeof m;
  GlobalMemoryStatus(&m);
  ApplyCacheMemoryDefaults();
  // Computed from the same memory reading, so the check holds on a machine of any size.
  const CacheDefaults here = ComputeCacheDefaults(m.dwTotalPhys);
  EXPECT_EQ(GetLargestCacheIndex(), here.cd_Largest);
  EXPECT_EQ(g_Settings.CacheMem[3], here.cd_Sizes[3]);
  EXPECT_EQ(g_Settings.CacheReadPageValue, 80);
}

TEST_F(CacheDialogTest, PlusAndMinusStayWithinTheAllowedSizes) {
  // Opening the dialog is enough to bring this down to 13, in the settings as well as in the text.
  g_Settings.CacheMem[3] = 14;  // above what the machine allows
  ToggleCacheDialog();
  ASSERT_TRUE(IsCacheDialogOpen());
  char caption[64] = {};
  GetWindowText(GetCacheDialog(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Velorin settings");
  EXPECT_EQ(Text(IDC_CACHE_SIZE_8), "cache off");
  EXPECT_EQ(Text(IDC_CACHE_SIZE_16), "24 MB");
  EXPECT_EQ(Text(IDC_CACHE_SIZE_32), "48 MB");
  EXPECT_EQ(Text(IDC_CACHE_SIZE_64), "192 MB");  // limited to index 13
  EXPECT_EQ(g_Settings.CacheMem[3], 13);
  // Already at the largest index, so the button changes nothing; the same goes for minus at 0
  // below.
  Click(IDC_CACHE_PLUS_64);
  EXPECT_EQ(g_Settings.CacheMem[3], 13);
  EXPECT_EQ(Text(IDC_CACHE_SIZE_64), "192 MB");
  Click(IDC_CACHE_MINUS_8);
  EXPECT_EQ(g_Settings.CacheMem[0], 0);
  EXPECT_EQ(Text(IDC_CACHE_SIZE_8), "cache off");
  Click(IDC_CACHE_PLUS_8);
  EXPECT_EQ(Text(IDC_CACHE_SIZE_8), "2 MB");
  // From index 7 to 6, which is 24 MB to 16 MB.
  Click(IDC_CACHE_MINUS_16);
  EXPECT_EQ(g_Settings.CacheMem[1], 6);
  EXPECT_EQ(Text(IDC_CACHE_SIZE_16), "16 MB");
  // The focus goes back to the slider.
  EXPECT_EQ(GetFocus(), GetDlgItem(GetCacheDialog(), IDC_CACHE_READ_SLIDER));
}

TEST_F(CacheDialogTest, TheSliderSetsTheReadAheadShare) {
  ToggleCacheDialog();
  ASSERT_TRUE(IsCacheDialogOpen());
  // The slider runs backwards in steps of ten: the share is 100 - 10 * position, so 80 % sits at
  // position 2 and position 5 gives 50 %.
  EXPECT_EQ(SendDlgItemMessage(GetCacheDialog(), IDC_CACHE_READ_SLIDER, TBM_GETPOS, 0, 0), 2);
  EXPECT_EQ(Text(IDC_CACHE_READ_PERCENT), "80 %");
  struct Case {
    LONG position;
    LONG percent;
    const char* text;
  } cases[] = {{0, 100, "100 %"}, {5, 50, "50 %"}, {3, 70, "70 %"}};
  for (const Case& c : cases) {
    Slide(c.position);
    EXPECT_EQ(g_Settings.CacheReadPageValue, c.percent);
    EXPECT_EQ(Text(IDC_CACHE_READ_PERCENT), c.text);
  }
}

TEST_F(CacheDialogTest, CheckBoxesSetTheOptionBits) {
  // Set before the dialog opens, because the boxes take their state from the bits then. This bit
  // means no preload, so the box is the reverse of it: unchecked while the bit is set. The
  // scrubbing box follows its bit directly.
  g_Settings.ProgramOptions |= CACHE_NO_PRELOAD_FILE_CACHE;
  ToggleCacheDialog();
  HWND d = GetCacheDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_CACHE_PRELOAD), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_FALSE(Shown(IDC_CACHE_SHOW_AREA));
  Click(IDC_CACHE_PRELOAD);
  EXPECT_EQ(g_Settings.ProgramOptions & CACHE_NO_PRELOAD_FILE_CACHE, 0u);
  Click(IDC_CACHE_PRELOAD);
  EXPECT_NE(g_Settings.ProgramOptions & CACHE_NO_PRELOAD_FILE_CACHE, 0u);
  Click(IDC_CACHE_OPTIMISE);
  EXPECT_NE(g_Settings.ProgramOptions & CACHE_OPTIMISE_SCRUBBING, 0u);
  Click(IDC_CACHE_OPTIMISE);
  EXPECT_EQ(g_Settings.ProgramOptions & CACHE_OPTIMISE_SCRUBBING, 0u);
}

TEST_F(CacheDialogTest, ActivationMarksTheClassOfTheCurrentProject) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 12;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 44100;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 6;
  std::snprintf(params.pp_Name, sizeof params.pp_Name, "marks");
  ProjektInfo* v = CreateProjekt(&params);
  ASSERT_NE(v, nullptr);
  // Handed to TearDown at once, so a failed assertion further down does not leave the project
  // behind.
  vips_.push_back(v);
  // Ten tracks play file sources from the start.
  std::string wav = MakeWav("src.wav", "-r 44100 -c 2 -b 16", "synth 1 sine 300");
  ProjektInfo* source = OpenWav(wav);
  ASSERT_NE(source, nullptr);
  vips_.push_back(source);
  // Ten tracks playing at once are more than 8 and at most 16, which makes the mark of the
  // 16-track class the expected one.
  for (LONG i = 0; i < 10; ++i)
    PlaceObject(GetVipTrack(v, i), source, FirstEntry<SampleInfo>(&source->pi_Channels), 0, 44100, 0);
  SetActiveProject(v);
  ToggleCacheDialog();
  HWND d = GetCacheDialog();
  ASSERT_NE(d, nullptr);
  // Sent directly, so the result does not depend on whether the window really gets activated.
  SendMessage(d, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(Shown(IDC_CACHE_MARK_8));
  EXPECT_TRUE(Shown(IDC_CACHE_MARK_16));
  SendMessage(d, WM_ACTIVATE, WA_INACTIVE, 0);
  for (int id : {IDC_CACHE_MARK_8, IDC_CACHE_MARK_16, IDC_CACHE_MARK_32, IDC_CACHE_MARK_64}) EXPECT_FALSE(Shown(id));
}

TEST_F(CacheDialogTest, ClosingRemembersThePositionAndTheToggleReopensThere) {
  ToggleCacheDialog();
  HWND d = GetCacheDialog();
  ASSERT_NE(d, nullptr);
  RECT frame{}, r{};
  GetWindowRect(GetMainFrameWindow(), &frame);
  GetWindowRect(d, &r);
  // The default place is 510 left of the frame's right edge and 230 above its bottom, but never
  // negative: a frame ending at 1024, 768 gives 514, 538, and one ending at 400 gives a left of 0.
  EXPECT_EQ(r.left, std::max<LONG>(0, frame.right - 510));
  EXPECT_EQ(r.top, std::max<LONG>(0, frame.bottom - 230));
  // Only the position changes; the size is passed on as it was.
  MoveWindow(d, 40, 50, r.right - r.left, r.bottom - r.top, FALSE);
  ToggleCacheDialog();
  EXPECT_FALSE(IsCacheDialogOpen());
  LONG left = 0, top = 0;
  GetCacheDialogPosition(&left, &top);
  EXPECT_EQ(left, 40);
  EXPECT_EQ(top, 50);
  // The position stored on closing now takes the place of the one worked out from the frame.
  ToggleCacheDialog();
  ASSERT_TRUE(IsCacheDialogOpen());
  GetWindowRect(GetCacheDialog(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
}

}  // namespace
