#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "trelvo/engine/PeakThread.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/store/Overview.h"

namespace {

class PeakThreadTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    SetPeakThreadIdleTime(200);
    EnablePeakThread();
  }
  void TearDown() override {
    StopPeakCalculation();
    SetPeakThreadIdleTime(4000);
    PlaybackFixture::TearDown();
  }
  static bool Built(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    return !(si->si_Flags2 & SF2_PEAKS_PENDING) && !(p->pi_Status & PS_OVERVIEW_INCOMPLETE) &&
           !(p->pi_Options & PO_PEAKS_REQUESTED);
  }
  // Opens a long stereo file and waits until the thread works on it. The
  // build takes a short while only; when this thread is held back past all
  // of it (a machine loaded by other work), it is tried again with a new
  // file twice as long (a build that lasts longer), at most four times.
  ProjektInfo* OpenWhileWorking(const std::string& name) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const std::string synth = "synth " + std::to_string(120 << std::min(attempt, 2)) + " sine 440";
      std::string path = MakeWav(std::to_string(attempt) + name, "-r 44100 -c 2 -b 16", synth);
      ProjektInfo* p = OpenWav(path);
      if (!p) return nullptr;
      // The thread runs at the lowest priority: other work can hold it back
      // for seconds before it takes the project up.
      EXPECT_TRUE(PumpUntil([&] { return (p->pi_Options & PO_PEAKS_WORKING) != 0 || Built(p); }, 20000));
      if (p->pi_Options & PO_PEAKS_WORKING) return p;
      DeleteProjekt(p);
    }
    ADD_FAILURE() << "the thread was never seen working on a project";
    return nullptr;
  }
  static float OverviewAt(ProjektInfo* p, LONGLONG at) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* r = CreatePointer(si->si_Overview, at, 0, __FILE__, __LINE__, 0);
    if (!r) return -1.0f;
    float v = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
};

TEST_F(PeakThreadTest, LongChannelsAreBuiltInTheBackgroundAndTheThreadEndsWhenIdle) {
  // Longer than what is built at once when a project opens.
  std::string a = MakeWav("a.wav", "-r 44100 -c 1 -b 16", "synth 62 sine 440 gain -6");
  std::string b = MakeWav("b.wav", "-r 44100 -c 1 -b 16", "synth 62 square 220 gain -6");
  // Long enough an idle time that the thread still runs when the second
  // file opens, however slowly a loaded machine opens it.
  SetPeakThreadIdleTime(1500);
  const LONG starts = PeakThreadStarts();
  ProjektInfo* pa = OpenWav(a);
  ProjektInfo* pb = OpenWav(b);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Built(pa) && Built(pb); }, 20000));
  EXPECT_GT(OverviewAt(pa, 20000), 10000.0f);
  EXPECT_GT(OverviewAt(pb, 20000), 10000.0f);
  EXPECT_EQ(PeakThreadStarts(), starts + 1);
  // Without requests the thread ends; the next request starts a new one.
  ASSERT_TRUE(PumpUntil([] { return !IsPeakThreadRunning(); }, 10000));
  RequestPeakCalculation(pa, FirstEntry<SampleInfo>(&pa->pi_Channels));
  EXPECT_EQ(PeakThreadStarts(), starts + 2);
  ASSERT_TRUE(PumpUntil([&] { return Built(pa); }, 20000));
  DeleteProjekt(pa);
  DeleteProjekt(pb);
}

TEST_F(PeakThreadTest, ARequestAsTheThreadEndsIsServedAllTheSame) {
  std::string a = MakeWav("a.wav", "-r 44100 -c 1 -b 16", "synth 1 sine 440");
  ProjektInfo* p = OpenWav(a);
  ASSERT_NE(p, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  SetPeakThreadIdleTime(1);
  for (int i = 0; i < 200; ++i) {
    RequestPeakCalculation(p, si);
    ASSERT_TRUE(PumpUntil([&] { return Built(p); }, 20000)) << i;
    if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(900 + i * 3));
  }
  DeleteProjekt(p);
}

TEST_F(PeakThreadTest, DeletingAProjectWaitsForTheThreadToLeaveIt) {
  std::string b = MakeWav("b.wav", "-r 44100 -c 1 -b 16", "synth 62 sine 330");
  ProjektInfo* pa = OpenWhileWorking("a.wav");
  ASSERT_NE(pa, nullptr);
  ProjektInfo* pb = OpenWav(b);
  ASSERT_NE(pb, nullptr);
  // Gone while it is being built; the one queued behind it is built.
  EXPECT_EQ(WaitForPeakCalculation(nullptr), 0);
  DeleteProjekt(pa);
  for (const PeakRequest& r : PendingPeakRequests()) EXPECT_NE(r.project, pa);
  ASSERT_TRUE(PumpUntil([&] { return Built(pb); }, 20000));
  DeleteProjekt(pb);
}

TEST_F(PeakThreadTest, APausedBuildLeavesTheOverviewIncomplete) {
  ProjektInfo* p = OpenWhileWorking("a.wav");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(WaitForPeakCalculation(p), 1);
  EXPECT_EQ(p->pi_Options & PO_PEAKS_WORKING, 0u);
  EXPECT_NE(p->pi_Status & PS_OVERVIEW_INCOMPLETE, 0u);
  EXPECT_NE(FirstEntry<SampleInfo>(&p->pi_Channels)->si_Flags2 & SF2_PEAKS_PENDING, 0u);
  DeleteProjekt(p);
}

}  // namespace
