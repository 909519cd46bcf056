// The test instrument in an instrument slot of the "DirectSound" ORVU driver
// on the WAV-file audio device: what it plays is in the WAV the device
// writes, each note from the frame its MIDI message gave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/com/Com.h"
#include "host/kernel/Registry.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/audio/OrvuDriver.h"
#include "kestrom/audio/tests/TestInstrument.h"

namespace {

// The driver with the test instrument as its plug-in number 1.
class InstrumentDriver : public OrvuDriver {
 public:
  AudioPlugInBase* CreatePlugInByNumber(int32_t number) override {
    return number == 1 ? new TestInstrument : OrvuDriver::CreatePlugInByNumber(number);
  }
};

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) had_ = true, old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The 16-bit samples of a WAV's first channel and its channel count.
bool ReadWav(const std::string& path, std::vector<int16_t>* left, int* channels, int* bits) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4)) return false;
  size_t at = 12;
  *channels = 0;
  while (at + 8 <= bytes.size()) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    const uint8_t* body = bytes.data() + at + 8;
    if (!std::memcmp(bytes.data() + at, "fmt ", 4)) {
      *channels = body[2] | body[3] << 8;
      *bits = body[14] | body[15] << 8;
    } else if (!std::memcmp(bytes.data() + at, "data", 4) && *channels > 0 && *bits == 16) {
      const size_t frames = std::min<size_t>(size, bytes.size() - at - 8) / (2 * static_cast<size_t>(*channels));
      left->resize(frames);
      for (size_t i = 0; i < frames; ++i) std::memcpy(&(*left)[i], body + 2 * i * static_cast<size_t>(*channels), 2);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

TEST(InstrumentWavTest, TheInstrumentsNotesAreInTheWavOfTheFileDeviceFromTheirFrames) {
  const std::string folder = host::test::MakeTempFolder("instrumentwav");
  const std::string out = folder + "/out.wav";
  int32_t instrumentStart = 0;  // the part the messages' times count from
  {
    ScopedVariable audio("HOST_AUDIO", "file"), file("HOST_AUDIO_OUT", out), clock("HOST_AUDIO_CLOCK", "fast");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(RegisterInstalledOrvuDrivers());
    // The sound-device library as built.
    const std::string library = std::string(SUITE_BINARY_DIR) + "/OrvuDS/DSound/QuarnDS.dll";
    HKEY key = nullptr;
    const std::string entry = std::string("SOFTWARE\\ORVU\\") + kDirectSoundDriverName;
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, entry.c_str(), &key), ERROR_SUCCESS);
    char clsid[64] = {};
    DWORD size = sizeof clsid, type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "CLSID", nullptr, &type, reinterpret_cast<BYTE*>(clsid), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string server = std::string("CLSID\\") + clsid + "\\InprocServer32";
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, server.c_str(), REG_SZ, library.c_str(), static_cast<DWORD>(library.size())),
              ERROR_SUCCESS);
    ASSERT_GE(LoadOrvuDriverList(1), 1);
    SetChosenDriverName(kKindPcAv, kDirectSoundDriverName);
    {
      InstrumentDriver driver;
      ASSERT_EQ(driver.Open(), 0);
      AudioPlugInBase* p = nullptr;
      ASSERT_EQ(driver.OpenPlugIn(&p, 1, 0, 0), 0);
      auto* instrument = static_cast<TestInstrument*>(p);
      instrument->engine = &driver;
      instrument->slot = 0;
      ASSERT_EQ(driver.InsertPlugIn(instrument, kInstrument, 0, 0), 0);
      driver.RouteChannel(kInstrument, 0, 0, 1);
      driver.SetLevels(kInstrument, 0, 90, 90);
      ASSERT_EQ(driver.Prepare(), 0);
      ASSERT_EQ(driver.Start(), 0);
      // Three notes, given as the MIDI input's messages after the start (which
      // empties the queues) and beyond what it mixed ahead: frames from the
      // engine's frame 0, each with its note-off time.
      const struct {
        int32_t frame, length;
        uint8_t key, velocity;
      } notes[] = {{30000, 5000, 69, 127}, {42050, 4410, 76, 100}, {53333, 2000, 81, 90}};
      for (const auto& n : notes) {
        InstrumentMessage m;
        m.status = 0x90;
        m.data1 = n.key;
        m.data2 = n.velocity;
        m.time = n.frame;
        m.noteOffTime = n.length;
        instrument->MidiInput(0, m);
      }
      ASSERT_GT(30000, driver.Prefill());
      instrumentStart = driver.PartStart();
      ASSERT_EQ(driver.StartStreaming(0), 0);
      const DWORD begun = GetTickCount();
      while (driver.GetPlayPosition() < 66150 && GetTickCount() - begun < 20000) Sleep(1);
      EXPECT_GE(driver.GetPlayPosition(), 66150) << "the device did not play 1.5 s within 20 s";
      driver.StopStreaming(0);
      driver.Stop();
      driver.RemovePlugIn(instrument, kInstrument, 0);
      driver.ClosePlugIn(instrument);
      driver.Close();
    }
    CoUninitialize();
  }
  std::vector<int16_t> left;
  int channels = 0, bits = 0;
  ASSERT_TRUE(ReadWav(out, &left, &channels, &bits)) << "no 16-bit WAV at " << out;
  ASSERT_GE(left.size(), 60000u);
  // The device's WAV starts with what the driver played before the
  // engine's frame 0 came out: the first note's onset gives that offset,
  // and the notes keep their frames from there on.
  size_t onset = 0;
  while (onset < left.size() && left[onset] == 0) ++onset;
  ASSERT_LT(onset, left.size()) << "the WAV is silent";
  const int64_t offset = static_cast<int64_t>(onset) - 30000 - instrumentStart;
  EXPECT_GE(offset, 0);
  EXPECT_LT(offset, 88200) << "the first note came more than 2 s late";
  // Each note: silence (or the end of the one before) right before it, its
  // level at its first frame, its cosine after, silence after its end.
  const struct {
    int32_t frame, length;
    int key, velocity;
  } expected[] = {{30000, 5000, 69, 127}, {42050, 4410, 76, 100}, {53333, 2000, 81, 90}};
  for (const auto& n : expected) {
    SCOPED_TRACE(testing::Message() << "key " << n.key);
    const double level = 0.25 * n.velocity / 127.0 * 32767.0;
    EXPECT_EQ(left[static_cast<size_t>(offset + n.frame - 1)], 0);
    for (int32_t k = 0; k < n.length; k += 97) {
      const double want = level * std::cos(2 * M_PI * TestInstrument::Frequency(n.key) * k / 44100.0);
      ASSERT_NEAR(left[static_cast<size_t>(offset + n.frame + k)], want, 2.0) << "frame " << n.frame + k;
    }
    EXPECT_EQ(left[static_cast<size_t>(offset + n.frame + n.length)], 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
