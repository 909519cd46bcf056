// Fuzzes the wave player's reading of a key's WAV file, which may be any
// file a song names or the user picks: the header and chunks as opened,
// the range and trigger the first input bytes choose, a few parts streamed
// into a device buffer with the filter on, overview points over the whole
// file and reads past its end. Each input is opened, used and released; the
// file list holds nothing afterwards.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OrvuDS/DSound/DdDevice.h"
#include "host/dsound/DSoundTesting.h"
#include "kestrom/waveplayer/WaveVoice.h"

namespace {

std::string gFolder;
CDdSound* gSound = nullptr;

bool Setup() {
  static std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/fuzz-waveXXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  gFolder = pattern;
  host::dsound::test::Device d;
  d.description = "Null out";
  d.defaultDevice = true;
  d.fast = true;
  host::dsound::test::SetDevices({d});
  if (!CDdDevice::DdInitialize() || !CDdSound::Open(0, kOrvuOutput, gSound)) return false;
  gSound->AddRef();
  return true;
}

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

// Input: 12 bytes of choices (range start and length in frames, trigger
// offset, velocity low and high, cutoff, resonance), then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) __builtin_trap();
  if (size < 12 || size > (1u << 20)) return 0;
  const std::string path = gFolder + "/key.wav";
  ::unlink(path.c_str());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 12, 1, size - 12, f);
    std::fclose(f);
  } else {
    return 0;
  }
  WaveFile* file = nullptr;
  if (WaveFile::Open(path, file) != kWpOk) {
    if (file || WaveFile::OpenCount() != 0) __builtin_trap();  // a refused file is not kept
    return 0;
  }
  const int64_t frames = file->Frames();
  {
    WaveVoice voice(file);
    voice.SetDevice(gSound);
    voice.SetRange(Word(data) & 0xFFFFF, Word(data + 4) & 0xFFFFF);
    voice.SetTrigger(data[8] * 64, data[9] & 0x7F, data[10] & 0x7F);
    const uint8_t values[kFilterValueCount] = {static_cast<uint8_t>(data[11] % 101), static_cast<uint8_t>(data[11] / 3),
                                               0, 100, 0, 0, 100, 50, 50};
    voice.SetFilter(values);
    voice.filterOn = (data[11] & 1) != 0;
    for (int part = 0; part < 4; ++part) voice.FillPart();
    // Overview points over the file in a few pieces, one reaching past it.
    std::vector<int16_t> points(4096);
    for (int64_t first : {int64_t{0}, frames / 2, frames - 100, frames + 10})
      if (voice.GetOverview(first, static_cast<int32_t>(points.size()), points.data()) != kWpOk) break;
    std::vector<unsigned char> bytes(1 << 16);
    const int64_t block = std::max<int>(1, file->Format().nBlockAlign);
    const int64_t fit = static_cast<int64_t>(bytes.size()) / block;
    file->Read(bytes.data(), std::max<int64_t>(0, frames - fit / 2), std::max<int64_t>(0, frames - fit / 2) + fit);
    file->ReadData(bytes.data(), static_cast<int32_t>(bytes.size()), std::max<int64_t>(0, frames * block - 7),
                   static_cast<int32_t>(bytes.size()));
  }
  if (WaveFile::OpenCount() != 0) __builtin_trap();  // the voice's reference was the last
  return 0;
}
