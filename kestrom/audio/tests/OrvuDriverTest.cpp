/*
 * Runs OrvuDriver against a scripted COM driver inside this process, so opening, latency
 * measurement, streaming and faults can be checked without hardware. The fixture registers a class
 * factory and a registry entry, loads the driver list and chooses the entry by name; Open then
 * reaches the fake through that factory. The fake is aggregated into the host, which it calls back
 * once for each part. Tests steer it through one global script, whose channel and frame counts
 * have to be set before Open, and read the results from the driver and two other globals.
 */
#include "kestrom/audio/OrvuDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/kernel/Registry.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/DriverSettings.h"

namespace {

const IID kDriverIid = {0xC1D06481, 0xCB39, 0x11D2, {0xA7, 0xE0, 0x00, 0x00, 0xB4, 0x3F, 0x4F, 0xFC}};
const CLSID kFakeClsid = {0x0F0A1E00, 0x1234, 0x4321, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

// What the fake driver offers and does.
struct Script {
  std::vector<LONG> rates{44100};
  LONG inputs = 2, outputs = 2, voices = 0;
  LONG outFrames = 256, inFrames = 256;
  // False withholds the input records while GetChannels still counts the inputs.
  bool inputRecords = true;
  LONG errorAfterPart = 0;  // GetError's answer after a part
  int partsPerStart = 12;   // parts its Start runs at once
  LONG inShift = 0, playShift = 85;  // where its positions lie off the parts
};
// Global because the host creates the fake through COM, which leaves no way to pass it arguments.
Script gScript;
// Raised in the constructor and lowered when the inner count reaches zero, so a leaked reference
// leaves it above 0 in TearDown.
int gLiveDrivers = 0;
std::vector<float> gWritten;  // output channel 0 as the host wrote it

// Has two IUnknown identities, as COM aggregation requires: the IOrvuDriver side forwards
// reference calls to the outer object, while inner_ keeps the count that decides when the fake is
// deleted. outer_ is held without AddRef, since a counted pointer back to the owner would form a
// cycle.
class FakeDriver final : public IOrvuDriver {
 public:
  explicit FakeDriver(IUnknown* outer) : outer_(outer) {
    inner_.owner = this;
    ++gLiveDrivers;
  }
  // CreateInstance needs this one, because QueryInterface on the driver itself goes to the outer
  // object.
  IUnknown* Inner() { return &inner_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** o) override { return outer_->QueryInterface(iid, o); }
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

  // The records point into the two buffers, so they must be filled again whenever the buffers are
  // resized.
  LONG Open() override {
    out_.assign(static_cast<size_t>(gScript.outFrames * gScript.outputs), 0);
    in_.assign(static_cast<size_t>(gScript.inFrames * gScript.inputs), 0.25f);
    for (LONG c = 0; c < 64; ++c) {
      // Channels are interleaved: record c starts c samples into the buffer and carries the
      // channel count.
      outX_[c] = {out_.data() + c, 0, static_cast<int32_t>(gScript.outputs), static_cast<int32_t>(gScript.outFrames), 5, 1.0f};
      inX_[c] = {in_.data() + c, 0, static_cast<int32_t>(gScript.inputs), static_cast<int32_t>(gScript.inFrames), 5, 1.0f};
    }
    return 0;
  }
  LONG SetPosition(LONG) override { return 0; }
  LONG BeforeStart(LONG, LONG) override { return 0; }
  LONG ReadyToStart() override { return 0; }
  LONG Start() override {
    // The parts come at once, as a fast device would run them.
    for (int i = 0; i < gScript.partsPerStart; ++i) {
      // The cast is unchecked and relies on the outer IUnknown being the base of the host's
      // IOrvuCallback. counter_ goes up after the call, so positions asked for during a part match
      // the counter it was given.
      static_cast<IOrvuCallback*>(outer_)->PartSwitch(counter_);
      ++counter_;
    }
    return 0;
  }
  // Input is io 1; output lies two parts ahead. At counter 9 with 256 frames, input is 2304 and
  // output (9 + 2) * 256 = 2816, while GetPosition gives 2304 + 85 = 2389 with the default shifts.
  LONG GetXferPosition(LONG counter, LONG io) override {
    return io == 1 ? counter * gScript.inFrames + gScript.inShift : (counter + 2) * gScript.outFrames;
  }
  LONG GetPosition() override { return counter_ * gScript.outFrames + gScript.playShift; }
  // Reading clears the error, so one faulty part is reported once.
  LONG GetError() override { return std::exchange(error_, 0); }
  LONG Stop() override { return 0; }
  LONG AfterStop() override { return 0; }
  LONG Close() override { return 0; }
  LONG GetChannels(LONG io) override { return io == 1 ? gScript.inputs : gScript.outputs; }
  const char* GetChannelName(LONG io, LONG) override { return io == 1 ? "fake in" : "fake out"; }
  LONG GetOutputVoices() override { return gScript.voices; }
  LONG GetRateCount() override { return static_cast<LONG>(gScript.rates.size()); }
  LONG GetRate(LONG i) override { return gScript.rates[static_cast<size_t>(i)]; }
  bool IsFormatSupported(LONG, LONG format) override { return format == 12 || format == 16; }
  _ORVUxfer* GetXferArray(LONG io) override {
    return io == 1 ? (gScript.inputRecords && gScript.inputs ? inX_ : nullptr) : outX_;
  }
  LONG Reserved21() override { return 0; }
  bool Reserved22(LONG) override { return false; }
  // The output side copies the whole interleaved buffer before it arms the scripted error, so a
  // failing part is captured too.
  bool CompleteTransfer(LONG, LONG io) override {
    if (io == 0) {
      gWritten.assign(out_.begin(), out_.end());
      error_ = gScript.errorAfterPart;
    }
    return true;
  }
  // The counter is ignored because each part uses the same buffers.
  _ORVUxfer* GetTransfer(LONG, LONG io, LONG channel) override {
    if (channel < 0 || channel >= 64) return nullptr;
    return io == 1 ? &inX_[channel] : &outX_[channel];
  }
  LONG GetFramesPerPart(LONG) override { return gScript.outFrames; }
  LONG SetRate(LONG) override { return 0; }
  bool GetRateOffsetRange(LONG, LONG* lo, LONG* hi) override {
    *lo = *hi = 0;
    return false;
  }
  LONG SetRateValue(LONG) override { return 0; }
  float Reserved29(LONG, LONG) override { return 0; }
  LONG SetInputRoute(LONG, LONG, LONG, LONG) override { return 0; }
  LONG SetChannelLevels(LONG, LONG, float, float) override { return 0; }
  bool Setup(HWND*) override { return false; }

 private:
  struct InnerUnknown : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** o) override {
      if (iid == kDriverIid) {
        *o = static_cast<IOrvuDriver*>(owner);
        // Counts on the outer object, as aggregation asks for an interface other than the inner
        // IUnknown.
        owner->AddRef();
        return S_OK;
      }
      if (iid == IID_IUnknown) {
        *o = this;
        AddRef();
        return S_OK;
      }
      *o = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
    ULONG STDMETHODCALLTYPE Release() override {
      // Kept in a local because deleting the owner destroys this object and its count.
      const LONG left = --count;
      if (left == 0) {
        --gLiveDrivers;
        delete owner;
      }
      return static_cast<ULONG>(left);
    }
    FakeDriver* owner = nullptr;
    LONG count = 0;
  };
  IUnknown* outer_;
  InnerUnknown inner_;
  std::vector<float> out_, in_;
  _ORVUxfer outX_[64] = {}, inX_[64] = {};
  LONG counter_ = 0;
  LONG error_ = 0;
};

// A static object that nothing deletes, so its reference counts can be constant.
struct Factory final : IClassFactory {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** o) override {
    *o = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** o) override {
    // COM allows an aggregated object to be created only as IUnknown, and the fake cannot work
    // without an outer object to forward to.
    if (!outer || iid != IID_IUnknown) return E_NOINTERFACE;
    auto* d = new FakeDriver(outer);
    // The new fake has a count of 0; this query makes it 1, the caller's reference. It cannot
    // fail, as the check above leaves IID_IUnknown alone.
    return d->Inner()->QueryInterface(iid, o);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
Factory gFactory;
HRESULT STDAPICALLTYPE FakeClassObject(REFCLSID, REFIID, LPVOID* o) {
  *o = &gFactory;
  return S_OK;
}

class OrvuDriverTest : public ::testing::Test {
 protected:
  // The registry entry has to exist before the list is loaded, and its CLSID text has to match the
  // class registered above it.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    host::RegisterComServer("orvu-fake", FakeClassObject, nullptr);
    ASSERT_TRUE(host::RegisterComClass(kFakeClsid, "orvu-fake"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ORVU\\Fake", &key), ERROR_SUCCESS);
    const std::string text = host::GuidText(kFakeClsid);
    // The size includes the closing zero, as REG_SZ data requires.
    RegSetValueEx(key, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    ASSERT_GE(LoadOrvuDriverList(1), 1);
    gScript = Script{};
    SetChosenDriverName(kKindPcAv, "Fake");
    uint8_t* block = DriverSettingsBytes(kKindPcAv);
    block[0] = 0x50;
    block[2] = 50;
    block[3] = 4;
  }
  // Closes before counting, so the host has given up its references. After a test that closed the
  // driver itself this is a second Close, which must do no harm.
  void TearDown() override {
    driver.Close();
    EXPECT_EQ(gLiveDrivers, 0) << "the host released its driver";
    EXPECT_EQ(OrvuHost::LiveCount(), 0);
    CoUninitialize();
  }
  OrvuDriver driver;
};

TEST_F(OrvuDriverTest, OpenReadsRatesChannelsAndMeasuresTheLatency) {
  // The second row offers four rates and 128 inputs; three rates and 64 inputs remain, with 44100
  // first although the device lists it last.
  struct Row {
    std::vector<LONG> rates;
    LONG inputs, outputs;
    int32_t wantRates, wantInputs;
  } rows[] = {{{44100}, 2, 2, 1, 2}, {{22050, 96000, 48000, 44100}, 128, 2, 3, 64}};
  for (const Row& r : rows) {
    gScript.rates = r.rates;
    gScript.inputs = r.inputs;
    gScript.outputs = r.outputs;
    ASSERT_EQ(driver.Open(), 0);
    EXPECT_EQ(driver.GetInfo(18), r.wantRates);
    EXPECT_EQ(driver.GetSampleRateAt(0), 44100) << "the standard order";
    EXPECT_EQ(driver.inputCount, r.wantInputs);
    EXPECT_EQ(driver.outputCount, 2);
    EXPECT_EQ(driver.driverBuffer, 256);
    // Measured at the ninth part: input 2304, output 2816, play 2389 →
    // normalised to 256, 768 and the play position 512.
    EXPECT_EQ(driver.inputLatency, 256);
    EXPECT_EQ(driver.OutputOffset(), 256);
    EXPECT_EQ(driver.PreRollParts(), 2);
    char name[16];
    EXPECT_EQ(driver.GetChannelName(kOutput, 0, sizeof name, name), 1);
    EXPECT_STREQ(name, "fake out");
    driver.Close();
  }
}

// The positions taken at the ninth part (input 2304 + shift, output 2816,
// play 2304 + shift) normalised to the first part, the play position to
// the nearest part with an exact half rounding down.
TEST_F(OrvuDriverTest, TheMeasuredLatencyRoundsThePlayPosition) {
  // Taking 2048 off, an input shift of -200 leaves input 56. Play shift 128 gives 384, exactly
  // between 256 and 512, and goes down to 256: latency 256 - 56 = 200, offset 768 - 256 = 512.
  // Shift 140 gives 396 and goes up to 512: latency 456, offset 256.
  const struct {
    LONG inShift, playShift;
    int32_t inputLatency, outputOffset, preRoll;
  } rows[] = {{0, 85, 256, 256, 2}, {-200, 128, 200, 512, 2}, {-200, 140, 456, 256, 2}, {-200, 0, 200, 512, 2}};
  for (const auto& r : rows) {
    gScript.inShift = r.inShift;
    gScript.playShift = r.playShift;
    ASSERT_EQ(driver.Open(), 0);
    EXPECT_EQ(driver.inputLatency, r.inputLatency) << r.inShift << " " << r.playShift;
    EXPECT_EQ(driver.OutputOffset(), r.outputOffset) << r.inShift << " " << r.playShift;
    EXPECT_EQ(driver.PreRollParts(), r.preRoll) << r.inShift << " " << r.playShift;
    driver.Close();
  }
}

TEST_F(OrvuDriverTest, OpenRefusesWhatTheEngineCannotStream) {
  // In order: no name, a name not listed, parts of unequal size, parts of no size, and neither
  // outputs nor input records. The last row opens, since outputs alone are enough to play.
  const struct {
    const char* name;
    LONG outFrames, inFrames, outputs;
    bool inputRecords;
    int32_t result;
  } rows[] = {{"", 256, 256, 2, true, -10201},      {"Other", 256, 256, 2, true, -10202},
              {"Fake", 256, 128, 2, true, -10711},  {"Fake", 0, 0, 2, true, -10711},
              {"Fake", 256, 256, 0, false, -10702}, {"Fake", 256, 256, 2, false, 0}};
  for (const auto& r : rows) {
    SetChosenDriverName(kKindPcAv, r.name);
    gScript.outFrames = r.outFrames;
    gScript.inFrames = r.inFrames;
    gScript.outputs = r.outputs;
    gScript.inputRecords = r.inputRecords;
    EXPECT_EQ(driver.Open(), r.result) << r.name << " " << r.outFrames << "/" << r.inFrames;
    if (r.result == 0) {
      EXPECT_EQ(driver.GetInfo(5), 0) << "no recording without input records";
      EXPECT_EQ(driver.Poll(), -10304) << "Can't open the input device.";
    }
    driver.Close();
  }
}

TEST_F(OrvuDriverTest, PartsStreamTheOutputsAndAFaultClosesTheHardware) {
  ASSERT_EQ(driver.Open(), 0);
  ASSERT_EQ(driver.Prepare(), 0);
  // Set after Open, whose measurement needs the parts that Start runs. From here the test calls
  // PartSwitch itself and knows how many parts have run.
  gScript.partsPerStart = 0;
  ASSERT_EQ(driver.Start(), 0);
  ASSERT_EQ(driver.StartStreaming(0), 0);
  EXPECT_EQ(driver.Streaming(), 1);
  for (int i = 0; i < 4; ++i) driver.PartSwitch(i);
  EXPECT_EQ(gWritten.size(), 512u) << "two channels of 256 frames";
  EXPECT_GT(driver.GetDriverPosition(), 0);
  EXPECT_EQ(driver.Poll(), 0);
  // The error appears as the fifth part's output completes. It is first seen as a stored fault;
  // Poll then turns it into the result, and the hardware is checked after that.
  gScript.errorAfterPart = 2;
  driver.PartSwitch(4);
  EXPECT_EQ(driver.StoredFault(), 2);
  EXPECT_EQ(driver.Poll(), -10702) << "Hardware not found.";
  EXPECT_FALSE(driver.HardwareActive());
  EXPECT_EQ(driver.Streaming(), 0);
}

// A listed driver whose server cannot be made: the host answers its Open
// with "hardware not found", nothing is left behind.
TEST_F(OrvuDriverTest, ADriverThatCannotBeMadeIsHardwareNotFound) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ORVU\\Ghost", &key), ERROR_SUCCESS);
  // Differs from kFakeClsid in its last byte and has no server, so the driver can be listed but
  // not created.
  const char* ghost = "{0F0A1E00-1234-4321-8011-2233445566FF}";
  RegSetValueEx(key, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(ghost), static_cast<DWORD>(std::strlen(ghost) + 1));
  RegCloseKey(key);
  ASSERT_GE(LoadOrvuDriverList(1), 2);
  SetChosenDriverName(kKindPcAv, "Ghost");
  EXPECT_EQ(driver.Open(), -10702);
  EXPECT_STREQ(OrvuErrorText(-10702), "Hardware not found.");
  EXPECT_EQ(OrvuHost::LiveCount(), 0);
  HKEY orvu = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ORVU", &orvu), ERROR_SUCCESS);
  // The key would otherwise outlive this test and put Ghost into later driver lists.
  RegDeleteKey(orvu, "Ghost");
  RegCloseKey(orvu);
}

TEST_F(OrvuDriverTest, ThePopupChoosesByNameAndClearsLargeBlocksOnAChange) {
  ASSERT_GE(OrvuDriverCount(), 1);
  const int index = FindOrvuDriver("Fake");
  ASSERT_GE(index, 0);
  EXPECT_STREQ(OrvuDriverItemName(index), "Fake");
  EXPECT_STREQ(OrvuDriverItemName(OrvuDriverCount()), "No Driver");
  // A different name comes first, so that choosing Fake counts as a change and must clear the
  // flag.
  SetChosenDriverName(kKindPcAv, "Before");
  DriverSettingsBlock(kKindPcAv)->flags |= kLargeBlocks;
  SelectOrvuDriverItem(index);
  EXPECT_STREQ(ChosenDriverName(kKindPcAv), "Fake");
  EXPECT_FALSE(DriverSettingsBlock(kKindPcAv)->flags & kLargeBlocks);
  DriverSettingsBlock(kKindPcAv)->flags |= kLargeBlocks;
  SelectOrvuDriverItem(index);
  EXPECT_TRUE(DriverSettingsBlock(kKindPcAv)->flags & kLargeBlocks) << "the same name keeps it";
  SelectOrvuDriverItem(-1);
  EXPECT_STREQ(ChosenDriverName(kKindPcAv), "");
  EXPECT_EQ(FindOrvuDriverOn("Fake", 0), -1);
}

}  // namespace
