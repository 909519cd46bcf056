// Sample formats through the mixer: a buffer of one format played into a
// primary buffer of another, as the WAV file device writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/dsound/tests/DSoundTestSupport.h"

namespace {

using host::dsound::test::Device;

WAVEFORMATEX Format(WORD tag, int channels, int bits) {
  WAVEFORMATEX f = mmtest::Pcm(channels, 44100, bits);
  // Only the tag changes; the frame size stays as Pcm set it, so the bits passed must be the true
  // width of a sample, such as 32 for a float.
  f.wFormatTag = tag;
  return f;
}

// The frames of the file that are not silence.
std::vector<std::vector<BYTE>> Sounding(const std::vector<BYTE>& data, const WAVEFORMATEX& f) {
  // 8-bit PCM is unsigned and rests at 0x80; in the other formats used here silence is all zero
  // bytes.
  const BYTE silence = f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 8 ? 0x80 : 0;
  std::vector<std::vector<BYTE>> frames;
  // An incomplete frame at the end of the data is left out.
  for (size_t at = 0; at + f.nBlockAlign <= data.size(); at += f.nBlockAlign) {
    std::vector<BYTE> frame(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + f.nBlockAlign));
    // One byte that differs is enough to keep the frame, and the break keeps it from being added
    // twice. A frame in which every byte is silence is not counted, so no expected frame may be
    // one.
    for (BYTE b : frame)
      if (b != silence) {
        frames.push_back(frame);
        break;
      }
  }
  return frames;
}

// Taking ints lets the cases write values such as 0xC0 without a cast.
std::vector<BYTE> Bytes(std::initializer_list<int> v) {
  std::vector<BYTE> b;
  for (int x : v) b.push_back(static_cast<BYTE>(x));
  return b;
}

std::vector<BYTE> FloatBytes(float a, float b) {
  std::vector<BYTE> v(8);
  std::memcpy(v.data(), &a, 4);
  std::memcpy(v.data() + 4, &b, 4);
  return v;
}

TEST(DSoundMix, SampleFormatsAreConvertedAndSumsClipped) {
  const std::string folder = mmtest::TempFolder("dsound-formats");
  // The 64-bit case has 0.5 on the left and -1.0 on the right, which become 0x4000 and 0x8000, the
  // lowest 16-bit value.
  const double half = 0.5, minusOne = -1.0;
  std::vector<BYTE> f64(16);
  std::memcpy(f64.data(), &half, 8);
  std::memcpy(f64.data() + 8, &minusOne, 8);
  const float tenthValue = 0.1f;
  std::vector<BYTE> tenth(4);
  std::memcpy(tenth.data(), &tenthValue, 4);
  const float quarter = 0.25f;
  std::vector<BYTE> f32(4);
  std::memcpy(f32.data(), &quarter, 4);
  // Narrowing rounds to the nearest value: 24-bit 0x1234C0 becomes 0x1235, while 0xF23440 becomes
  // 0xF234. Float 0.1 times 8388608 is 838860.8, which gives 0x0CCCCD in 24 bits. Samples are
  // stored low byte first.
  struct Case {
    const char* what;
    // With fewer channels in the primary the two sides are averaged: 0x4000 and 0x2000 give
    // 0x3000. A mono buffer goes to both sides unchanged.
    WAVEFORMATEX buffer, primary;
    std::vector<BYTE> frame;  // one frame of the buffer, played by `copies` buffers at once
    // Sums saturate instead of wrapping: 0x4000 twice is 32768, one too many, and gives 0x7FFF,
    // while 0xC000 twice is exactly -32768 and gives 0x8000.
    int copies;
    std::vector<BYTE> expected;  // one frame of the file
  } cases[] = {
      {"8-bit mono to 16-bit stereo", Format(1, 1, 8), Format(1, 2, 16), Bytes({0xC0}), 1,
       Bytes({0x00, 0x40, 0x00, 0x40})},
      {"24-bit to 16-bit", Format(1, 2, 24), Format(1, 2, 16), Bytes({0xC0, 0x34, 0x12, 0x40, 0x34, 0xF2}), 1,
       Bytes({0x35, 0x12, 0x34, 0xF2})},
      {"32-bit to 16-bit", Format(1, 2, 32), Format(1, 2, 16), Bytes({0, 0, 0, 0x20, 0, 0, 0, 0xE0}), 1,
       Bytes({0x00, 0x20, 0x00, 0xE0})},
      {"32-bit float to 16-bit", Format(3, 1, 32), Format(1, 2, 16), f32, 1, Bytes({0x00, 0x20, 0x00, 0x20})},
      {"64-bit float to 16-bit", Format(3, 2, 64), Format(1, 2, 16), f64, 1, Bytes({0x00, 0x40, 0x00, 0x80})},
      {"16-bit to 24-bit", Format(1, 2, 16), Format(1, 2, 24), Bytes({0x34, 0x12, 0xCC, 0xED}), 1,
       Bytes({0, 0x34, 0x12, 0, 0xCC, 0xED})},
      {"float to 24-bit", Format(3, 1, 32), Format(1, 2, 24), tenth, 1,
       Bytes({0xCD, 0xCC, 0x0C, 0xCD, 0xCC, 0x0C})},
      {"16-bit to 8-bit", Format(1, 2, 16), Format(1, 2, 8), Bytes({0x00, 0x40, 0x00, 0xC0}), 1, Bytes({0xC0, 0x40})},
      {"16-bit to float", Format(1, 2, 16), Format(3, 2, 32), Bytes({0x00, 0x40, 0x00, 0xE0}), 1,
       FloatBytes(0.5f, -0.25f)},
      {"stereo to a mono primary", Format(1, 2, 16), Format(1, 1, 16), Bytes({0x00, 0x40, 0x00, 0x20}), 1,
       Bytes({0x00, 0x30})},
      {"two buffers sum", Format(1, 2, 16), Format(1, 2, 16), Bytes({0x00, 0x10, 0x00, 0xF0}), 2,
       Bytes({0x00, 0x20, 0x00, 0xE0})},
      {"a sum of full scale clips", Format(1, 2, 16), Format(1, 2, 16), Bytes({0x00, 0x40, 0x00, 0xC0}), 2,
       Bytes({0xFF, 0x7F, 0x00, 0x80})},
      {"sums clip", Format(1, 2, 16), Format(1, 2, 16), Bytes({0x00, 0x60, 0x00, 0xA0}), 2,
       Bytes({0xFF, 0x7F, 0x00, 0x80})},
  };
  for (const Case& c : cases) {
    // The case's name becomes the file's name, so names must differ and be valid in a path.
    const std::string path = folder + "/" + c.what + ".wav";
    // 4410 frames last 0.1 s, long enough for two buffers started one after the other to overlap.
    const int frames = c.copies == 1 ? 1000 : 4410;
    {
      dstest::DeviceScope scope({dstest::Dev(0, "File", [&](Device& d) {
        d.defaultDevice = true;
        d.fast = c.copies == 1;  // a sum in real time, so that the second Play comes in time
        d.wavFile = path;
      })});
      dstest::Output out(nullptr, c.primary);
      std::vector<BYTE> sound;
      for (int i = 0; i < frames; ++i) sound.insert(sound.end(), c.frame.begin(), c.frame.end());
      std::vector<IDirectSoundBuffer*> buffers;
      std::vector<HANDLE> events;
      for (int k = 0; k < c.copies; ++k) {
        IDirectSoundBuffer* b =
            out.Secondary(c.buffer, static_cast<DWORD>(sound.size()), DSBCAPS_CTRLPOSITIONNOTIFY);
        ASSERT_NE(b, nullptr) << c.what;
        dstest::Fill(b, 0, sound);
        std::vector<HANDLE> ev = dstest::Notify(b, {DSBPN_OFFSETSTOP});
        events.push_back(ev[0]);
        buffers.push_back(b);
      }
      // Every buffer is created and filled before the first Play, which keeps the starts close
      // together.
      for (IDirectSoundBuffer* b : buffers) ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
      for (HANDLE e : events) ASSERT_EQ(WaitForSingleObject(e, 10000), WAIT_OBJECT_0) << c.what;
      for (IDirectSoundBuffer* b : buffers) b->Release();
      // The file is written when the device ends, so this has to come before ReadFile below.
      out.Close();
      dstest::CloseAll(events);
    }
    // The primary buffer plays before and after the sound, so the silence around it is removed
    // before counting.
    const std::vector<std::vector<BYTE>> sounding = Sounding(mmtest::WavData(mmtest::ReadFile(path)), c.primary);
    ASSERT_FALSE(sounding.empty()) << c.what;
    const size_t matching = static_cast<size_t>(std::count(sounding.begin(), sounding.end(), c.expected));
    if (c.copies == 1) {
      // The two counts together show that no frame was lost, added or altered.
      EXPECT_EQ(sounding.size(), static_cast<size_t>(frames)) << c.what;
      EXPECT_EQ(matching, static_cast<size_t>(frames)) << c.what;
    } else {  // the second buffer may start some mixing steps after the first
      // Frames where only one buffer sounds carry the single value, such as 0x1000 instead of
      // 0x2000, and do not match. At least 2205 of 4410 must overlap, so the starts may lie up to
      // 50 ms apart.
      EXPECT_GE(matching, static_cast<size_t>(frames / 2)) << c.what;
    }
  }
}

}  // namespace
