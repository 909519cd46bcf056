#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/asio/Asio.h"
#include "host/asio/TestAsioDriver.h"
#include "host/kernel/Registry.h"

namespace {

class AsioDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(host::RegisterBuiltInAsioDrivers());
  }
  void TearDown() override { CoUninitialize(); }
  IAsio* Create(REFCLSID clsid) {
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, &p), S_OK);
    return static_cast<IAsio*>(p);
  }
};

TEST_F(AsioDriversTest, TheBuiltInDriversAreListedWithTheirClassIds) {
  struct Row {
    const char* name;
    const CLSID* clsid;
  } rows[] = {{"ALSA", &CLSID_AsioAlsa}, {"Null", &CLSID_AsioNull}, {"Test", &CLSID_AsioTest}};
  HKEY list = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO", &list), ERROR_SUCCESS);
  for (const Row& r : rows) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKey(list, r.name, &key), ERROR_SUCCESS) << r.name;
    char text[80] = {};
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "CLSID", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    GUID g{};
    ASSERT_TRUE(host::ParseGuidText(text, &g));
    EXPECT_EQ(g, *r.clsid) << r.name;
    RegCloseKey(key);
    // The class id is its own interface.
    void* p = nullptr;
    if (*r.clsid != CLSID_AsioAlsa) {
      ASSERT_EQ(CoCreateInstance(*r.clsid, nullptr, CLSCTX_INPROC_SERVER, *r.clsid, &p), S_OK) << r.name;
      static_cast<IAsio*>(p)->Release();
    }
    EXPECT_EQ(CoCreateInstance(*r.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &p), E_NOINTERFACE);
  }
  RegCloseKey(list);
}

// What the host's callbacks saw.
struct Seen {
  std::atomic<int> switches{0};
  std::vector<long> halves;
  std::vector<uint64_t> positions;
  std::vector<std::chrono::steady_clock::time_point> stamps;
} gSeen;

AsioTime* OnSwitch(AsioTime* time, long half, AsioBool) {
  if (gSeen.halves.size() < 4096) {
    gSeen.halves.push_back(half);
    gSeen.positions.push_back(AsioValue(time->timeInfo.samplePosition));
    gSeen.stamps.push_back(std::chrono::steady_clock::now());
  }
  ++gSeen.switches;
  return time;
}

TEST_F(AsioDriversTest, TheNullDriversPartsArriveAtTheRateAndSizeChosen) {
  struct Row {
    double rate;
    long frames;
    int parts;
  } rows[] = {{44100, 128, 200}, {48000, 1024, 30}};
  for (const Row& r : rows) {
    gSeen.switches = 0;
    gSeen.halves.clear();
    gSeen.positions.clear();
    gSeen.stamps.clear();
    IAsio* d = Create(CLSID_AsioNull);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->init(nullptr), 1);
    ASSERT_EQ(d->setSampleRate(r.rate), kAsioOk);
    AsioBufferInfo infos[2] = {{0, 0, {}}, {0, 1, {}}};
    AsioCallbacks callbacks{nullptr, nullptr, nullptr, OnSwitch};
    ASSERT_EQ(d->createBuffers(infos, 2, r.frames, &callbacks), kAsioOk);
    ASSERT_NE(infos[0].buffers[0], nullptr);
    ASSERT_NE(infos[1].buffers[1], infos[1].buffers[0]);
    ASSERT_EQ(d->start(), kAsioOk);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gSeen.switches < r.parts && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(d->stop(), kAsioOk);
    const size_t n = gSeen.halves.size();
    ASSERT_GE(n, static_cast<size_t>(r.parts));
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(gSeen.halves[i], static_cast<long>(i % 2));
      EXPECT_EQ(gSeen.positions[i], i * static_cast<uint64_t>(r.frames));
    }
    // The deadlines are absolute, so the period is the slope of the arrival
    // times (one late wake-up under load moves it little).
    double si = 0, st = 0, sii = 0, sit = 0;
    for (size_t i = 0; i < n; ++i) {
      const double t = std::chrono::duration<double>(gSeen.stamps[i] - gSeen.stamps[0]).count();
      si += static_cast<double>(i);
      st += t;
      sii += static_cast<double>(i) * static_cast<double>(i);
      sit += static_cast<double>(i) * t;
    }
    const double dn = static_cast<double>(n);
    const double period = (dn * sit - si * st) / (dn * sii - si * si);
    const double want = static_cast<double>(r.frames) / r.rate;
    EXPECT_NEAR(period, want, want * 0.05) << r.rate << " Hz, " << r.frames << " frames";
    AsioSamples pos{};
    AsioTimeStamp stamp{};
    d->getSamplePosition(&pos, &stamp);
    EXPECT_EQ(AsioValue(pos), n * static_cast<uint64_t>(r.frames));
    d->disposeBuffers();
    d->Release();
  }
}

TEST_F(AsioDriversTest, TheAlsaDriverSwitchesItsHalvesOnAnAlsaDevice) {
  // ALSA's own "null" device takes every period; the driver must still
  // switch the halves in turn and count the frames.
  setenv("HOST_ASIO_ALSA", "null", 1);
  IAsio* d = Create(CLSID_AsioAlsa);
  ASSERT_NE(d, nullptr);
  if (d->init(nullptr) != 1) {
    d->Release();
    unsetenv("HOST_ASIO_ALSA");
    GTEST_SKIP() << "no ALSA null device";
  }
  gSeen.switches = 0;
  gSeen.halves.clear();
  gSeen.positions.clear();
  gSeen.stamps.clear();
  long in = -1, out = -1;
  d->getChannels(&in, &out);
  EXPECT_EQ(in, 0);
  EXPECT_EQ(out, 2);
  AsioBufferInfo infos[2] = {{0, 0, {}}, {0, 1, {}}};
  AsioCallbacks callbacks{nullptr, nullptr, nullptr, OnSwitch};
  ASSERT_EQ(d->createBuffers(infos, 2, 256, &callbacks), kAsioOk);
  ASSERT_EQ(d->start(), kAsioOk);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (gSeen.switches < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  d->stop();
  ASSERT_GE(gSeen.halves.size(), 20u);
  for (size_t i = 0; i < gSeen.halves.size(); ++i) {
    EXPECT_EQ(gSeen.halves[i], static_cast<long>(i % 2));
    EXPECT_EQ(gSeen.positions[i], i * 256u);
  }
  d->disposeBuffers();
  d->Release();
  unsetenv("HOST_ASIO_ALSA");
}

TEST_F(AsioDriversTest, TheTestDriverReportsItsScript) {
  host::TestAsioScript& s = host::TestAsioDriverScript();
  s = host::TestAsioScript{};
  s.inputs = 16;
  s.outputs = 32;
  s.rates = {96000};
  s.clockSources = 3;
  IAsio* d = Create(CLSID_AsioTest);
  ASSERT_NE(d, nullptr);
  long in = 0, out = 0;
  d->getChannels(&in, &out);
  EXPECT_EQ(in, 16);
  EXPECT_EQ(out, 32);
  EXPECT_EQ(d->canSampleRate(44100), kAsioNoClock);
  EXPECT_EQ(d->canSampleRate(96000), kAsioOk);
  AsioClockSource sources[32];
  long count = 32;
  ASSERT_EQ(d->getClockSources(sources, &count), kAsioOk);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(d->future(kAsioCanTimeCode, nullptr), kAsioNotPresent);
  AsioBufferInfo infos[1] = {{1, 0, {}}};
  AsioCallbacks callbacks{nullptr, nullptr, [](long sel, long, void*, double*) { return sel == 3 ? 1L : 0L; },
                          OnSwitch};
  ASSERT_EQ(d->createBuffers(infos, 1, 256, &callbacks), kAsioOk);
  gSeen.switches = 0;
  AsioTime time{};
  EXPECT_TRUE(host::TestAsioFireSwitch(1, &time));
  EXPECT_EQ(gSeen.switches, 1);
  EXPECT_EQ(host::TestAsioSendMessage(kAsioResetRequest, 0), 1);
  AsioChannelInfo info{};
  info.channel = 15;
  info.isInput = 1;
  ASSERT_EQ(d->getChannelInfo(&info), kAsioOk);
  EXPECT_STREQ(info.name, "Test In 16");
  d->Release();
  EXPECT_FALSE(host::TestAsioFireSwitch(0, &time));
  s = host::TestAsioScript{};
}

}  // namespace
