// Wave files loaded for a virtual project: with the insert switch they
// become objects of the project at its cursor (or behind the objects lying
// there), without it they only open.
#include <string>
#include <vector>

#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

constexpr LONG kMonoTracks = 8;    // template of mono tracks
constexpr LONG kStereoTracks = 6;  // template of stereo tracks

class InsertIntoVipTest : public ProjectFileFixture {
 protected:
  // The base set-up runs first, then snapshot undo is switched on. NewestUndoText and the checks
  // of pi_UndoSnapshotCount read what inserts do under this setting.
  void SetUp() override {
    ProjectFileFixture::SetUp();
    g_UndoFlags = UF_SNAPSHOT_UNDO;
  }

  // Builds the target project of a test. Equal range ends make a plain cursor, and -1 in both
  // channel fields marks no track; the tests that leave it so expect their object on track 0. A
  // test that wants another track overwrites the channel fields before it loads.
  ProjektInfo* Vip(LONG templateIndex, LONG tracks, LONG cursor) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_VIP;
    p.pp_Channels = tracks;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = 441000;
    p.pp_Sample.sp_Bits = 16;
    p.pp_TemplateIndex = templateIndex;
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, "target.vip");
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_);
    ProjektInfo* vip = Keep(CreateProjekt(&p));
    // A failed creation is passed on as null, so the caller's ASSERT_NE reports it instead of a
    // crash here.
    if (vip) {
      vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = cursor;
      vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = -1;
    }
    return vip;
  }

  // Loads through the same call the program uses, with the insert switch as its last argument. The
  // result only tells whether the file opened: the stereo test gets a project back although
  // nothing was placed, so placement has to be checked on the tracks.
  ProjektInfo* Load(const std::string& wav, ProjektInfo* vip, int insert) {
    return Keep(LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, vip, nullptr, insert));
  }

  static std::vector<PlayListEntry*> Objects(ProjektInfo* vip, LONG track) {
    std::vector<PlayListEntry*> out;
    for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, track)->si_Objects); o; o = NextEntry(o)) out.push_back(o);
    return out;
  }
  // Sums over all tracks, so an object that landed on a wrong track is noticed too.
  static LONG ObjectCount(ProjektInfo* vip) {
    LONG n = 0;
    for (LONG t = 0; t < vip->pi_Mode; ++t) n += static_cast<LONG>(Objects(vip, t).size());
    return n;
  }
  // Takes the first entry of the snapshot list as the newest. Without a snapshot it gives an empty
  // text, which makes the caller's comparison fail rather than crash.
  static std::string NewestUndoText(ProjektInfo* vip) {
    ProjektInfo* s = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
    return s ? s->pi_UndoText : "";
  }
};

TEST_F(InsertIntoVipTest, AWaveFileWithTheInsertSwitchBecomesObjectsAtTheCursor) {
  const std::string wav = MakeWav("take.wav", "-b 16 -r 44100 -c 1", "synth 0.25 sine 440");
  ProjektInfo* vip = Vip(kMonoTracks, 4, 1000);
  ASSERT_NE(vip, nullptr);
  vip->pi_RangeInfo.ri_Right = 5000;  // a range: its start counts
  vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = 2;
  ProjektInfo* wave = Load(wav, vip, 1);
  ASSERT_NE(wave, nullptr) << ::testing::PrintToString(MessageTexts());
  const auto placed = Objects(vip, 2);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(ObjectCount(vip), 1);
  EXPECT_EQ(placed[0]->ple_PI, wave);
  EXPECT_EQ(placed[0]->ple_StartZeit, 1000);
  // A quarter of a second at 44100 Hz is 11025 frames, so the object runs from 1000 to 12025 and
  // its source range covers the whole file.
  EXPECT_EQ(placed[0]->ple_EndZeit, 1000 + 11025);
  EXPECT_EQ(placed[0]->ple_SourceStart, 0);
  EXPECT_EQ(placed[0]->ple_SourceEnd, 11025);
  // rfind with position 0 tests for a beginning; what follows the tab is left open.
  EXPECT_EQ(NewestUndoText(vip).rfind("Load File in VIP\t", 0), 0u) << NewestUndoText(vip);
}

TEST_F(InsertIntoVipTest, WithoutTheSwitchOrIntoAWaveEditProjectNothingIsPlaced) {
  const std::string wav = MakeWav("plain.wav", "-b 16 -r 44100 -c 1");
  ProjektInfo* vip = Vip(kMonoTracks, 2, 0);
  ASSERT_NE(vip, nullptr);
  // Both values are read after the project was created, so the comparison below measures the load
  // alone.
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  const LONG changes = vip->pi_Changes;
  ProjektInfo* wave = Load(wav, vip, 0);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(ObjectCount(vip), 0);
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots);
  EXPECT_EQ(vip->pi_Changes, changes);

  // A virtual project standing for a wave project takes no files.
  vip->pi_Status |= PS_STANDS_FOR_WAVE;
  // InsertProjectIntoVip is called directly here, as the wave is already open. It returns 0 when
  // it places nothing and 1 in the stereo test, where it places an object.
  EXPECT_EQ(InsertProjectIntoVip(wave, vip, vip, OPEN_WAVE_FILE), 0);
  EXPECT_EQ(ObjectCount(vip), 0);
  vip->pi_Status &= ~PS_STANDS_FOR_WAVE;
  // Nor does a wave project as target.
  EXPECT_EQ(InsertProjectIntoVip(wave, wave, nullptr, OPEN_WAVE_FILE), 0);
}

// The cursor stands at 10000 and one second is 44100 frames, so the stretch looked at ends at
// 54100. An object from 40000 to 90000 starts inside it, and the file goes to 90000 + 44100 =
// 134100. An object starting at 54101 is just outside, and the file stays at 10000, although its
// two seconds then reach 98200 and overlap that object.
TEST_F(InsertIntoVipTest, AnObjectWithinTheNextSecondSendsTheFileASecondBehindTheTrack) {
  const std::string wav = MakeWav("next.wav", "-b 16 -r 44100 -c 1", "synth 2 sine 440");
  // The objects already on the track use another wave, so the search by ple_PI below finds only
  // the newly placed one.
  ProjektInfo* other = MakeRamWave("other", 100000, false);
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* what;
    LONG objectStart, objectEnd;  // an object on track 1
    LONG wantStart;
  } cases[] = {
      {"object under the cursor reaching past the second", 0, 60000, 60000 + 44100},
      {"object starting within the second", 40000, 90000, 90000 + 44100},
      {"object starting right after the second", 10000 + 44100 + 1, 200000, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a project of its own; objects left from an earlier case would shift the end
    // of the track.
    ProjektInfo* vip = Vip(kMonoTracks, 3, 10000);
    ASSERT_NE(vip, nullptr);
    // The current track differs from the marked track 1, so that the switch to track 1 can be seen
    // when the file is moved back.
    vip->pi_CurrentTrack = 0;
    vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = 1;
    // An earlier object of the track counts for the end too.
    AddObject(Track(vip, 1), other, 0, 500, 0);
    AddObject(Track(vip, 1), other, c.objectStart, c.objectEnd, 0);
    ProjektInfo* wave = Load(wav, vip, 1);
    ASSERT_NE(wave, nullptr);
    PlayListEntry* placed = nullptr;
    for (PlayListEntry* o : Objects(vip, 1))
      if (o->ple_PI == wave) placed = o;
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->ple_StartZeit, c.wantStart);
    EXPECT_EQ(placed->ple_EndZeit, c.wantStart + 2 * 44100);
    if (c.wantStart != 10000) {
      // The track became current and the cursor went to the new object.
      EXPECT_EQ(vip->pi_CurrentTrack, 1);
      EXPECT_EQ(vip->pi_RangeInfo.ri_Left, c.wantStart);
      EXPECT_EQ(vip->pi_RangeInfo.ri_Right, c.wantStart);
    } else {
      EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 10000);
    }
    EXPECT_GE(vip->pi_Length, placed->ple_EndZeit);
  }
}

TEST_F(InsertIntoVipTest, AStereoFileGoesOntoStereoTracksButNotOntoAMonoFirstTrack) {
  const std::string wav = MakeWav("wide.wav", "-b 16 -r 44100 -c 2");
  ProjektInfo* mono = Vip(kMonoTracks, 2, 0);
  ASSERT_NE(mono, nullptr);
  ProjektInfo* wave = Load(wav, mono, 1);
  ASSERT_NE(wave, nullptr);
  // The load itself succeeds: the file is open and valid, it just has no object in the mono
  // project.
  EXPECT_EQ(ObjectCount(mono), 0);
  EXPECT_TRUE(IsValidWaveProject(wave));

  ProjektInfo* stereo = Vip(kStereoTracks, 2, 300);
  ASSERT_NE(stereo, nullptr);
  // The wave opened above is used again, now for stereo tracks. Both channels of the file go into
  // one object on track 0, and track 1 stays empty.
  EXPECT_EQ(InsertProjectIntoVip(wave, stereo, nullptr, OPEN_WAVE_FILE), 1);
  const auto placed = Objects(stereo, 0);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->ple_StartZeit, 300);
  EXPECT_EQ(placed[0]->ple_EndZeit, 300 + 22050);
  EXPECT_TRUE(Objects(stereo, 1).empty());
}

TEST_F(InsertIntoVipTest, AHardDiskProjectFileIsInsertedToo) {
  const std::string wav = MakeWav("kept.wav", "-b 16 -r 44100 -c 1", "synth 0.5 sine 440");
  // Not passed to Keep, because the test deletes this project itself once the project file is
  // written.
  ProjektInfo* plain = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(plain, nullptr);
  const std::string hdp = Path("kept.HDP");
  ASSERT_EQ(WriteProjectFile(plain, hdp.c_str(), 0, 1), 1);
  DeleteProjekt(plain);
  ProjektInfo* vip = Vip(kMonoTracks, 2, 2000);
  ASSERT_NE(vip, nullptr);
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, hdp);
  ProjektInfo* project = Keep(LoadWaveProject(name, nullptr, OPEN_HD_PROJECT, 1, nullptr, vip, nullptr, 1));
  ASSERT_NE(project, nullptr) << ::testing::PrintToString(MessageTexts());
  auto placed = Objects(vip, 0);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->ple_PI, project);
  EXPECT_EQ(placed[0]->ple_StartZeit, 2000);
  EXPECT_EQ(placed[0]->ple_EndZeit, 2000 + 22050);
}

TEST_F(InsertIntoVipTest, FilesLoadedInTheBackgroundFollowEachOtherWithoutUndoSteps) {
  const std::string first = MakeWav("one.wav", "-b 16 -r 44100 -c 1", "synth 0.5 sine 440");
  const std::string second = MakeWav("two.wav", "-b 16 -r 44100 -c 1", "synth 0.25 sine 440");
  ProjektInfo* vip = Vip(kMonoTracks, 2, 100);
  ASSERT_NE(vip, nullptr);
  // With this bit set, a load is expected to move the cursor to the end of the new object and to
  // add no undo snapshot. The first file covers 100 to 22150, the cursor goes to 22150, and the
  // second file covers 22150 to 33175.
  vip->pi_Options |= 0x10;
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  ASSERT_NE(Load(first, vip, 1), nullptr);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 100 + 22050);
  ASSERT_NE(Load(second, vip, 1), nullptr);
  const auto placed = Objects(vip, 0);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0]->ple_StartZeit, 100);
  EXPECT_EQ(placed[1]->ple_StartZeit, 100 + 22050);
  EXPECT_EQ(placed[1]->ple_EndZeit, 100 + 22050 + 11025);
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots);
}

}  // namespace
