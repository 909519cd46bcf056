#include "trelvo/settings/ProjectChecks.h"

#include <string>
#include <vector>

#include "host/kernel/Time.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

class ProjectChecksTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    trelvo::test::ForgetLastVipValidation();
    MessageTexts();
  }
};

// Every broken rule of a project record gets its own box naming the
// project; a sound record gets none.
TEST_F(ProjectChecksTest, EachBrokenRecordRuleIsReportedWithTheProjectName) {
  ProjektInfo* v = MakeVip(4, 1000000, "mix");
  ASSERT_NE(v, nullptr);
  CheckProjectRecord(v);
  EXPECT_TRUE(MessageTexts().empty());
  struct Case {
    void (*breakIt)(ProjektInfo*);
    const char* finding;
  };
  const Case cases[] = {
      {[](ProjektInfo* p) { p->pi_Mode = 0; }, "pi_Mode<=0"},
      {[](ProjektInfo* p) { p->pi_RangeInfo.ri_Left = -1; }, "pi_RangeInfo.ri_Left<0"},
      {[](ProjektInfo* p) { p->pi_RangeInfo.ri_StartChannel = 2, p->pi_RangeInfo.ri_EndChannel = 1; },
       "pi_RangeInfo.ri_StartChannel>pi_RangeInfo.ri_EndChannel"},
      {[](ProjektInfo* p) { p->pi_RangeInfo.ri_StartChannel = -2; }, "pi_RangeInfo.ri_StartChannel<-1"},
      {[](ProjektInfo* p) { p->pi_RangeInfo.ri_EndChannel = 4; }, "pi_RangeInfo.ri_EndChannel>pi_Mode-1"},
      {[](ProjektInfo* p) { p->pi_Displays = 0; }, "pi_Displays<1"},
      {[](ProjektInfo* p) { p->pi_Displays = 4; }, "pi_Displays>3"},
      {[](ProjektInfo* p) { p->pi_VisibleEndChannels[2] = p->pi_VisibleStartChannels[2] - 1; },
       "pi_VisibleStartChannels>pi_VisibleEndChannels"},
  };
  for (const Case& c : cases) {
    const ProjektInfo saved = *v;
    c.breakIt(v);
    CheckProjectRecord(v);
    *v = saved;
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string("PIError in mix\n") + c.finding}) << c.finding;
  }
}

// The survey's check runs over wave projects and VIPs alike and adds the
// 999 limit; a count gone below 0 is reported too.
TEST_F(ProjectChecksTest, AllOpenProjectsAreCheckedWithTheTrackLimit) {
  ProjektInfo* v = MakeVip(2, 1000000, "big");
  ASSERT_NE(v, nullptr);
  CheckAllProjects();
  EXPECT_TRUE(MessageTexts().empty());
  const LONG tracks = v->pi_Mode;
  v->pi_Mode = 1000;
  wave_->pi_Displays = 5;
  CheckAllProjects();
  v->pi_Mode = tracks;
  wave_->pi_Displays = 1;
  const std::vector<std::string> want = {std::string("PIError in ") + wave_->pi_Name + "\npi_Displays>3",
                                         "PIError in big\npi_Mode>999"};
  EXPECT_EQ(MessageTexts(), want);
  const LONG vips = g_GlobalInfo->gi_VipCount;
  g_GlobalInfo->gi_VipCount = -1;
  CheckAllProjects();
  g_GlobalInfo->gi_VipCount = vips;
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"sb_PLProjekts<0"});
}

// Objects without a project always go; with the flags, objects of no length
// and objects not before the next one go too. Each finding is one line of a
// single dated crash log entry.
TEST_F(ProjectChecksTest, BrokenObjectsAreLoggedAndRemovedByTheFlags) {
  struct Case {
    DWORD flags;
    std::vector<std::pair<LONG, LONG>> left;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0, {{100, 100}, {500, 900}, {500, 700}, {2000, 3000}},
       {"ple_PI==0  -  Track: 1  Objects: 5  Failure in Object: 0"}},
      {VALIDATE_NULL_SIZE, {{500, 900}, {500, 700}, {2000, 3000}},
       {"ple_PI==0  -  Track: 1  Objects: 5  Failure in Object: 0",
        "Remove NullSizeObject  -  Track: 1  Objects: 4  Failure in Object: 1  ple_StartZeit: 100"}},
      {VALIDATE_NULL_SIZE | VALIDATE_HIDDEN, {{500, 700}, {2000, 3000}},
       {"ple_PI==0  -  Track: 1  Objects: 5  Failure in Object: 0",
        "Remove NullSizeObject  -  Track: 1  Objects: 4  Failure in Object: 1  ple_StartZeit: 100",
        "Remove HiddenObject  -  Track: 1  Objects: 3  Failure in Object: 2  ple_StartZeit: 500"}},
  };
  for (const Case& c : cases) {
    ProjektInfo* v = MakeVip(2);
    ASSERT_NE(v, nullptr);
    SampleInfo* t = Track(v, 1);
    PlayListEntry* orphan = AddObject(t, 10, 50);
    AddObject(t, 100, 100);
    AddObject(t, 500, 900);
    AddObject(t, 500, 700);
    AddObject(t, 2000, 3000);
    ASSERT_EQ(t->si_ObjectCount, 5);
    UnLockSample(orphan->ple_SI);
    orphan->ple_SI = nullptr;
    orphan->ple_PI = nullptr;
    ClearCrashLog();
    trelvo::test::ForgetLastVipValidation();
    EXPECT_EQ(ValidateVipStructure(v, c.flags), 0);
    EXPECT_EQ(Spans(t), c.left) << c.flags;
    EXPECT_EQ(t->si_ObjectCount, static_cast<LONG>(c.left.size()));
    const std::string log = CrashLog();
    for (const std::string& line : c.lines) EXPECT_EQ(Count(log, line + "\r\n"), 1) << line << "\n" << log;
    EXPECT_EQ(Count(log, "\n"),
              static_cast<int>(c.lines.size()) + Count(log.substr(0, log.find(c.lines[0])), "\n"))
        << "one header, then only the findings:\n" << log;
    EXPECT_EQ(Count(log, "Quarn Trelvo"), 1) << log;
    // Mended, the track passes the same check.
    ClearCrashLog();
    trelvo::test::ForgetLastVipValidation();
    ValidateVipStructure(v, c.flags);
    EXPECT_EQ(CrashLog(), "");
    ClearTrack(t);
  }
}

// A second call within a second checks nothing; a track list shorter than
// the track count lowers the count; a wave project is not checked.
TEST_F(ProjectChecksTest, TheCheckRunsOncePerSecondAndMendsTheTrackCount) {
  ProjektInfo* v = MakeVip(3);
  ASSERT_NE(v, nullptr);
  SampleInfo* t = Track(v, 0);
  AddObject(t, 0, 0);
  EXPECT_EQ(ValidateVipStructure(v, 0), 0);
  EXPECT_EQ(ValidateVipStructure(v, VALIDATE_NULL_SIZE), 1);
  EXPECT_EQ(t->si_ObjectCount, 1);
  // A second later the check runs again.
  host::test::SetTickOffset(1000);
  EXPECT_EQ(ValidateVipStructure(v, VALIDATE_NULL_SIZE), 0);
  host::test::SetTickOffset(0);
  EXPECT_EQ(t->si_ObjectCount, 0);
  ClearCrashLog();
  AddObject(t, 0, 0);
  trelvo::test::ForgetLastVipValidation();
  EXPECT_EQ(ValidateVipStructure(wave_, VALIDATE_NULL_SIZE), 0);
  EXPECT_EQ(CrashLog(), "");
  trelvo::test::ForgetLastVipValidation();
  v->pi_Mode = 5;
  ValidateVipStructure(v, 0);
  EXPECT_EQ(v->pi_Mode, 3);
  EXPECT_EQ(Count(CrashLog(), "Failure in SI structur - pi_Mode: 5  Failure in Track: 3\r\n"), 1) << CrashLog();
  // Without a first track the count stays: there is nothing to lower it to.
  trelvo::test::ForgetLastVipValidation();
  const ListHeader tracks = v->pi_Channels;
  v->pi_Channels = ListHeader{};
  ValidateVipStructure(v, 0);
  v->pi_Channels = tracks;
  EXPECT_EQ(v->pi_Mode, 3);
  EXPECT_EQ(Count(CrashLog(), "Failure in SI structur - pi_Mode: 3  Failure in Track: 0\r\n"), 1) << CrashLog();
  // An object count above the list's length comes down to it.
  trelvo::test::ForgetLastVipValidation();
  t->si_ObjectCount = 4;
  ValidateVipStructure(v, 0);
  EXPECT_EQ(t->si_ObjectCount, 1);
  EXPECT_EQ(Count(CrashLog(), "Failure in PLE structur - Track: 0  Objects: 4  Failure in Object: 1\r\n"), 1)
      << CrashLog();
  ClearTrack(t);
}

}  // namespace
