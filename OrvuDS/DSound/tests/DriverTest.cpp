// The ORVU driver on DirectSound: its answers with the default settings,
// its open results, the hand-overs with the host and streaming through it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "OrvuDS/DSound/tests/QuarnTestSupport.h"
#include "host/kernel/Sync.h"

namespace {

using namespace quarnds_test;
using host::dsound::test::Device;
using host::dsound::test::SetDevices;

class DriverTest : public QuarnTest {
 protected:
  void TearDown() override {
    host_.DropDriver(driver_);
    driver_ = nullptr;
    QuarnTest::TearDown();
  }
  IOrvuDriver* Make() {
    driver_ = host_.MakeDriver();
    return driver_;
  }
  TestHost host_;
  IOrvuDriver* driver_ = nullptr;
};

bool WaitFor(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Fills every output channel of the part with zero and hands it back.
void AnswerSilently(IOrvuDriver* d, LONG counter) {
  for (LONG c = 0; c < 2; ++c) {
    _ORVUxfer* x = d->GetTransfer(counter, 0, c);
    if (!x) continue;
    auto* s = static_cast<int16_t*>(x->data);
    for (LONG f = 0; f < x->frames; ++f) s[f * x->interleave] = 0;
  }
  d->CompleteTransfer(counter, 0);
  d->CompleteTransfer(counter, 1);
}

TEST_F(DriverTest, TheDefaultSettingsGiveTheseAnswers) {
  IOrvuDriver* d = Make();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Open(), 0);
  EXPECT_EQ(d->GetError(), 0);
  struct Case {
    const char* what;
    LONG got, expected;
  };
  LONG low = 7, high = 7;
  const bool range = d->GetRateOffsetRange(0, &low, &high);
  const Case cases[] = {
      {"GetFramesPerPart", d->GetFramesPerPart(0), 4096},
      {"GetChannels(0)", d->GetChannels(0), 2},
      {"GetChannels(1)", d->GetChannels(1), 2},
      {"GetChannels(2)", d->GetChannels(2), 0},
      {"GetRate(0)", d->GetRate(0), 44100},
      {"GetRate(5)", d->GetRate(5), 44100},
      {"GetRateCount", d->GetRateCount(), 1},
      {"GetOutputVoices", d->GetOutputVoices(), 0},
      {"IsFormatSupported(0,12)", d->IsFormatSupported(0, 12), 1},
      {"IsFormatSupported(1,8)", d->IsFormatSupported(1, 8), 1},
      {"IsFormatSupported(0,20)", d->IsFormatSupported(0, 20), 1},
      {"IsFormatSupported(2,12)", d->IsFormatSupported(2, 12), 0},
      {"IsFormatSupported(0,24)", d->IsFormatSupported(0, 24), 0},
      {"Reserved21", d->Reserved21(), 1},
      {"Reserved22", d->Reserved22(3), 0},
      {"SetInputRoute", d->SetInputRoute(0, 0, 0, 0), 1},
      {"SetChannelLevels", d->SetChannelLevels(0, 0, 1, 1), 1},
      {"SetRateValue", d->SetRateValue(44100), 0},
      {"SetRate", d->SetRate(0), 0},
      {"GetRateOffsetRange", range, 0},
      {"low", low, 0},
      {"high", high, 0},
      {"ReadyToStart", d->ReadyToStart(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(d->Reserved29(0, 0), -1.0f);
  EXPECT_STREQ(d->GetChannelName(0, 0), "ORVUDS out 0");
  EXPECT_STREQ(d->GetChannelName(1, 1), "ORVUDS in 1");
  EXPECT_EQ(d->GetChannelName(0, 2), nullptr);
  EXPECT_EQ(d->GetChannelName(2, 0), nullptr);
  ASSERT_NE(d->GetXferArray(0), nullptr);
  EXPECT_EQ(d->GetXferArray(0)[1].frames, 4096);
  ASSERT_NE(d->GetXferArray(1), nullptr);
  EXPECT_EQ(d->GetXferArray(2), nullptr);
  EXPECT_EQ(d->Close(), 0);
}

TEST_F(DriverTest, AChosenPartSizeGivesPartsOfThatSize) {
  StoreText("OutName", "Primary Sound Driver");
  StoreText("OutGUID", GuidText(GUID_NULL));
  StoreText("InGUID", GuidText(GUID_NULL));
  StoreNumber("BufferSize", 0x6000);
  IOrvuDriver* d = Make();
  ASSERT_EQ(d->Open(), 0);
  EXPECT_EQ(d->GetFramesPerPart(0), 0x6000 / 4);
  EXPECT_EQ(d->GetXferArray(1)[0].frames, 0x6000 / 4);
}

TEST_F(DriverTest, AStoredOutputThatIsGoneFallsBackToTheDefaultAtTheNextOpen) {
  StoreText("OutName", "Gone Card");
  StoreText("OutGUID", "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  IOrvuDriver* d = Make();
  EXPECT_EQ(d->Open(), 2);
  EXPECT_EQ(d->GetError(), 2);
  EXPECT_EQ(d->GetError(), 0);
  EXPECT_EQ(StoredText("OutGUID"), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(d->Open(), 0);
}

TEST_F(DriverTest, AnInputThatIsGoneLeavesTheDriverOutputOnly) {
  StoreText("OutName", "Primary Sound Driver");
  StoreText("OutGUID", GuidText(GUID_NULL));
  StoreText("InGUID", GuidText(kDsNoDeviceGuid));
  IOrvuDriver* d = Make();
  ASSERT_EQ(d->Open(), 0);
  EXPECT_EQ(d->GetChannels(0), 2);
  EXPECT_EQ(d->GetChannels(1), 0);
  EXPECT_EQ(d->GetXferArray(1), nullptr);
  EXPECT_EQ(d->GetTransfer(3, 1, 0), nullptr);
}

TEST_F(DriverTest, WithoutDirectSoundOpenAnswersOne) {
  struct Case {
    bool present;
    const char* missing;
  };
  for (const Case& c : {Case{false, nullptr}, Case{true, "DirectSoundEnumerateA"}, Case{true, "DirectSoundCaptureEnumerateA"}}) {
    host::dsound::test::SetModulePresent(c.present);
    host::dsound::test::SetMissingEntryPoint(c.missing);
    IOrvuDriver* d = Make();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Open(), 1) << (c.missing ? c.missing : "no module");
    EXPECT_EQ(d->GetError(), 1);
    EXPECT_EQ(d->GetChannels(0), 0);
    EXPECT_EQ(d->GetXferArray(0), nullptr);
    EXPECT_EQ(d->GetTransfer(0, 0, 0), nullptr);
    EXPECT_EQ(d->GetPosition(), 0);
    host_.DropDriver(d);
    driver_ = nullptr;
    EXPECT_EQ(CDdDevice::CountDevices(kOrvuOutput), 0) << "the device list was given back";
  }
}

TEST_F(DriverTest, BeforeStartReturnsAfterTwoSecondsWhenTheHostNeverAnswers) {
  IOrvuDriver* d = Make();
  ASSERT_EQ(d->Open(), 0);
  d->SetPosition(0);
  const auto start = std::chrono::steady_clock::now();
  LONG result = -1;
  const std::string out = DebugOutputOf([&] { result = d->BeforeStart(-1, 0); });
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result, 0);
  EXPECT_GE(ms, 1990);
  EXPECT_NE(out.find("OrvuDS\\OrvuDS("), std::string::npos) << out;
  EXPECT_NE(out.find("'beforeStart!=WAIT_TIMEOUT' assertion failed"), std::string::npos) << out;
  EXPECT_EQ(host_.parts, 1) << "part 0 was offered";
}

TEST_F(DriverTest, StoppingARecordingCallsTheHostForExactlyTwoMoreParts) {
  IOrvuDriver* d = Make();
  ASSERT_EQ(d->Open(), 0);
  std::atomic<bool> stopped{false}, afterStopDone{false};
  std::vector<LONG> beforeAfterStop;  // parts the host got after Stop and before the after-stop event
  std::mutex lock;
  // Looked at before the answer: part 0's answer lets BeforeStart return,
  // and the stop is marked only after that.
  host_.onPart = [&](LONG counter) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (stopped && !afterStopDone) beforeAfterStop.push_back(counter);
    }
    AnswerSilently(d, counter);
  };
  d->SetPosition(0);
  ASSERT_EQ(d->BeforeStart(-1, -1), 0);
  // Part 0 is answered and the streaming thread waits for the next part.
  ASSERT_EQ(d->Stop(), 0);
  stopped = true;
  ASSERT_EQ(d->Start(), 0);
  const std::string out = DebugOutputOf([&] { EXPECT_EQ(d->AfterStop(), 0); });
  {
    std::lock_guard<std::mutex> hold(lock);
    afterStopDone = true;
  }
  EXPECT_EQ(out, "") << "the after-stop event came in time";
  EXPECT_EQ(beforeAfterStop, (std::vector<LONG>{1, 2}));
}

TEST_F(DriverTest, AStopThatComesDuringAPartStillGetsTwoWholeParts) {
  IOrvuDriver* d = Make();
  ASSERT_EQ(d->Open(), 0);
  std::atomic<bool> afterStopDone{false};
  std::atomic<LONG> stopIn{-1};
  std::vector<LONG> after;
  std::mutex lock;
  host_.onPart = [&](LONG counter) {
    AnswerSilently(d, counter);
    std::lock_guard<std::mutex> hold(lock);
    if (stopIn < 0 && counter == 2) {
      d->Stop();  // while this part is under way
      stopIn = counter;
    } else if (stopIn >= 0 && !afterStopDone) {
      after.push_back(counter);
    }
  };
  d->SetPosition(0);
  ASSERT_EQ(d->BeforeStart(-1, -1), 0);
  ASSERT_EQ(d->Start(), 0);
  ASSERT_TRUE(WaitFor([&] { return stopIn >= 0; }, 5000));
  EXPECT_EQ(d->AfterStop(), 0);
  {
    std::lock_guard<std::mutex> hold(lock);
    afterStopDone = true;
  }
  EXPECT_EQ(after, (std::vector<LONG>{3, 4}));
}

// A locate while the stream thread is still inside a part of the last run
// (the host late with it): the new run's parts count from 0 all the same,
// each at its own position.
TEST_F(DriverTest, ALocateDuringAPartStillBeginsAtPartZero) {
  IOrvuDriver* d = Make();
  ASSERT_EQ(d->Open(), 0);
  std::atomic<bool> locating{false}, inside{false};
  std::vector<std::pair<LONG, LONG>> newRun;  // counter and position of the parts begun after the locate
  std::mutex lock;
  host_.onPart = [&](LONG counter) {
    if (locating) {
      std::lock_guard<std::mutex> hold(lock);
      newRun.push_back({counter, d->GetXferPosition(counter, 0)});
    } else if (counter == 2) {
      inside = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    AnswerSilently(d, counter);
  };
  d->SetPosition(0);
  ASSERT_EQ(d->BeforeStart(-1, -1), 0);
  ASSERT_EQ(d->Start(), 0);
  ASSERT_TRUE(WaitFor([&] { return inside.load(); }, 5000));
  locating = true;
  d->AfterStop();
  d->SetPosition(5000);
  ASSERT_EQ(d->BeforeStart(-1, -1), 0);
  ASSERT_EQ(d->Start(), 0);
  ASSERT_TRUE(WaitFor(
      [&] {
        std::lock_guard<std::mutex> hold(lock);
        return newRun.size() >= 3;
      },
      5000));
  d->Stop();
  d->AfterStop();
  std::lock_guard<std::mutex> hold(lock);
  newRun.resize(3);
  EXPECT_EQ(newRun, (std::vector<std::pair<LONG, LONG>>{{0, 5000}, {1, 9096}, {2, 13192}}));
}

// A stream thread held up in a part past BeforeStart's two seconds begins
// that run late; its answer to part 0 does not let the next BeforeStart
// return before that run's own part 0.
TEST_F(DriverTest, ALateAnswerToATimedOutBeforeStartDoesNotEndTheNext) {
  IOrvuDriver* d = Make();
  ASSERT_EQ(d->Open(), 0);
  std::atomic<bool> held{false};
  std::atomic<int> zeros{0};
  host_.onPart = [&](LONG counter) {
    if (counter == 1 && !held.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    AnswerSilently(d, counter);
    if (counter == 0) ++zeros;
  };
  d->SetPosition(0);
  ASSERT_EQ(d->BeforeStart(-1, -1), 0);
  ASSERT_EQ(d->Start(), 0);
  ASSERT_TRUE(WaitFor([&] { return held.load(); }, 5000));
  const std::string out = DebugOutputOf([&] { d->BeforeStart(-1, -1); });
  EXPECT_NE(out.find("'beforeStart!=WAIT_TIMEOUT' assertion failed"), std::string::npos) << out;
  ASSERT_TRUE(WaitFor([&] { return zeros == 2; }, 5000)) << "the held-up run's part 0, answered late";
  d->AfterStop();
  d->SetPosition(0);
  ASSERT_EQ(d->BeforeStart(-1, -1), 0);
  EXPECT_EQ(zeros, 3) << "BeforeStart returned once its own part 0 was answered";
  d->AfterStop();
}

TEST_F(DriverTest, ThePositionNeverGoesBack) {
  IOrvuDriver* d = Make();
  ASSERT_EQ(d->Open(), 0);
  host_.onPart = [&](LONG counter) { AnswerSilently(d, counter); };
  d->SetRate(0);
  d->SetPosition(1000);
  EXPECT_EQ(d->GetPosition(), 1000);
  ASSERT_EQ(d->BeforeStart(-1, 0), 0);
  ASSERT_EQ(d->Start(), 0);
  LONG last = d->GetPosition();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  while (std::chrono::steady_clock::now() < end) {
    const LONG p = d->GetPosition();
    ASSERT_GE(p, last);
    last = p;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  EXPECT_GT(last, 1000 + 4096) << "the play cursor went on past the first part";
  d->Stop();
  d->AfterStop();
  EXPECT_EQ(d->GetPosition(), d->GetPosition()) << "stopped, the position stays";
}

}  // namespace
