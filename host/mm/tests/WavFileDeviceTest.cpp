/*
 * Checks the file-backed audio device by playing and recording through the wave API and comparing
 * the bytes with the files on disk. The fixture points the device's output and input at paths in a
 * temporary folder through environment variables, so a test puts its settings and input file in
 * place before it opens a device. Play sends buffers out and closes the device, after which the
 * test reads the finished WAV file; Record goes the other way and returns the filled buffers. Byte
 * patterns from Ramp make lost, swapped or shifted data show up as a mismatch.
 */
#include <gtest/gtest.h>

#include "host/mm/WaveIn.h"
#include "host/mm/WaveOut.h"
#include "host/mm/tests/MmTestSupport.h"

using mmtest::Recorder;

namespace {

class WavFileDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = mmtest::TempFolder("wavfile");
    ASSERT_FALSE(folder.empty());
    out = folder + "/out.wav";
    in = folder + "/in.wav";
    env.Set("HOST_AUDIO", "file").Set("HOST_AUDIO_OUT", out).Set("HOST_AUDIO_IN", in);
  }

  // Plays the buffers through the file device and closes it.
  void Play(const WAVEFORMATEX& f, std::vector<std::vector<BYTE>>& buffers, bool checkOldFileKept = false) {
    Recorder rec;
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, rec.Function<HWAVEOUT>(), rec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    // Sized once before the loop: the device is handed the address of each header, so the vector
    // must not grow while buffers are queued.
    std::vector<WAVEHDR> headers(buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i) {
      headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
      headers[i].dwBufferLength = static_cast<DWORD>(buffers[i].size());
      ASSERT_EQ(waveOutPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      ASSERT_EQ(waveOutWrite(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(rec.WaitFor(WOM_DONE, buffers.size()));
    // At this point each buffer has been reported done but the device is still open. The earlier
    // file at the output path must still be intact here, which shows that finished playback alone
    // does not replace it.
    if (checkOldFileKept) {
      EXPECT_EQ(mmtest::ReadFile(out), oldImage);
    }
    for (auto& hd : headers) ASSERT_EQ(waveOutUnprepareHeader(h, &hd, sizeof hd), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  }

  // Records `n` buffers of `frames` frames from the input file.
  std::vector<std::vector<BYTE>> Record(const WAVEFORMATEX& f, size_t n, size_t frames) {
    // The 0xAA fill is neither 16-bit silence (0) nor 8-bit silence (0x80), so silence found later
    // was written by the device and not left over from here.
    std::vector<std::vector<BYTE>> buffers(n, std::vector<BYTE>(frames * f.nBlockAlign, 0xAA));
    Recorder rec;
    HWAVEIN h = nullptr;
    EXPECT_EQ(waveInOpen(&h, 0, &f, rec.Function<HWAVEIN>(), rec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    // ASSERT macros need a void function, so a failed open is reported by the EXPECT above and
    // gives an empty result. Callers check the size before they index into it.
    if (!h) return {};
    std::vector<WAVEHDR> headers(n);
    for (size_t i = 0; i < n; ++i) {
      headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
      headers[i].dwBufferLength = static_cast<DWORD>(buffers[i].size());
      EXPECT_EQ(waveInPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      EXPECT_EQ(waveInAddBuffer(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(rec.WaitFor(WIM_DATA, n));
    // Takes back buffers still queued if the wait above timed out; they have to leave the queue
    // before they can be unprepared and the local vectors freed.
    waveInReset(h);
    for (auto& hd : headers) waveInUnprepareHeader(h, &hd, sizeof hd);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    return buffers;
  }

  mmtest::ScopedEnv env;
  std::string folder, out, in;
  // What the output file held before playback; read by Play only when checkOldFileKept is set.
  std::vector<BYTE> oldImage;
};

std::vector<BYTE> Ramp(size_t bytes, int seed) {
  std::vector<BYTE> v(bytes);
  // The term i >> 8 keeps the pattern from repeating every 256 bytes: with seed 0, byte 0 is 0 and
  // byte 256 is 1792 + 1, which is 1 as a BYTE. The seed shifts the whole pattern, so byte 0 is 31
  // with seed 1, and buffers in the wrong order do not compare equal.
  for (size_t i = 0; i < bytes; ++i) v[i] = static_cast<BYTE>(i * 7 + seed * 31 + (i >> 8));
  return v;
}

TEST_F(WavFileDevice, PlayedBuffersComeOutInTheFileBitForBitAndInOrder) {
  env.Set("HOST_AUDIO_CLOCK", "fast");
  oldImage = {'o', 'l', 'd'};
  ASSERT_TRUE(mmtest::WriteFile(out, oldImage));
  WAVEFORMATEX f = mmtest::Pcm(2, 44100, 16);
  std::vector<std::vector<BYTE>> buffers;
  std::vector<BYTE> expected;
  for (int i = 0; i < 5; ++i) {
    // Each buffer has 4096 frames of 4 bytes, except that the last is 100 frames shorter, so a
    // short final buffer must neither be padded nor dropped.
    buffers.push_back(Ramp(4096 * 4 - (i == 4 ? 400 : 0), i));
    expected.insert(expected.end(), buffers.back().begin(), buffers.back().end());
  }
  Play(f, buffers, true);
  std::vector<BYTE> image = mmtest::ReadFile(out);
  ASSERT_GE(image.size(), 44u);
  EXPECT_EQ(std::memcmp(image.data(), "RIFF", 4), 0);
  // The RIFF length leaves out its own 8-byte chunk header, so a length that was not brought up to
  // date after the last buffer fails here.
  EXPECT_EQ(mmtest::Get32(&image[4]), image.size() - 8);
  EXPECT_EQ(std::memcmp(&image[8], "WAVEfmt ", 8), 0);
  EXPECT_EQ(image[20] | (image[21] << 8), WAVE_FORMAT_PCM);
  EXPECT_EQ(image[22], 2);
  EXPECT_EQ(mmtest::Get32(&image[24]), 44100u);
  EXPECT_EQ(image[34], 16);
  EXPECT_EQ(mmtest::WavData(image), expected);
  EXPECT_TRUE(mmtest::ReadFile(out + ".partial").empty());
}

TEST_F(WavFileDevice, FloatOutputKeepsItsFormat) {
  env.Set("HOST_AUDIO_CLOCK", "fast");
  WAVEFORMATEX f = mmtest::Pcm(1, 48000, 32);
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  std::vector<std::vector<BYTE>> buffers{Ramp(4000, 3)};
  Play(f, buffers);
  std::vector<BYTE> image = mmtest::ReadFile(out);
  // The format chunk is 18 bytes here instead of 16, so the samples start no earlier than 12 + 8 +
  // 18 + 8 = 46, against 44 for a plain PCM header.
  ASSERT_GE(image.size(), 46u);
  EXPECT_EQ(image[20], WAVE_FORMAT_IEEE_FLOAT);
  EXPECT_EQ(mmtest::Get32(&image[16]), 18u);
  EXPECT_EQ(mmtest::WavData(image), buffers[0]);
}

// Unlike the other playback tests this one does not select the fast clock: the reset has to land
// in the middle of the buffer, which needs playback paced by time.
TEST_F(WavFileDevice, InRealTimeAResetKeepsOnlyWhatWasPlayed) {
  WAVEFORMATEX f = mmtest::Pcm(1, 8000, 16);
  std::vector<BYTE> buffer = Ramp(8000 * 2, 5);  // 1 s
  Recorder rec;
  HWAVEOUT h = nullptr;
  ASSERT_EQ(waveOutOpen(&h, 0, &f, rec.Function<HWAVEOUT>(), rec.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  WAVEHDR hdr{};
  hdr.lpData = reinterpret_cast<LPSTR>(buffer.data());
  hdr.dwBufferLength = static_cast<DWORD>(buffer.size());
  ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  const mmtest::Span write = mmtest::Around([&] { return waveOutWrite(h, &hdr, sizeof hdr); });
  ASSERT_EQ(write.result, MMSYSERR_NOERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const mmtest::Span reset = mmtest::Around([&] { return waveOutReset(h); });
  ASSERT_EQ(reset.result, MMSYSERR_NOERROR);
  ASSERT_TRUE(rec.WaitFor(WOM_DONE, 1));
  ASSERT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // The frames of the time from the write to the reset (about 250 ms).
  std::vector<BYTE> played = mmtest::WavData(mmtest::ReadFile(out));
  // Also keeps the std::equal below from reading past the end of buffer.
  ASSERT_LE(played.size(), buffer.size());
  // A frame is 2 bytes, so 250 ms at 8000 Hz is about 2000 frames or 4000 of the 16000 bytes. The
  // bounds come from the measured calls and not from the nominal sleep, and are capped at the
  // buffer size in case the machine stalls for longer than the second of sound.
  EXPECT_GE(played.size(), std::min<size_t>(2 * mmtest::FewestFrames(write, reset, 8000), buffer.size()));
  EXPECT_LE(played.size(), std::min<size_t>(2 * mmtest::MostFrames(write, reset, 8000), buffer.size()));
  EXPECT_TRUE(std::equal(played.begin(), played.end(), buffer.begin()));
}

TEST_F(WavFileDevice, TheInputFilePlaysAsRecordingThenSilence) {
  env.Set("HOST_AUDIO_CLOCK", "fast");
  std::vector<BYTE> samples = Ramp(1000 * 4, 9);  // 1000 stereo frames
  ASSERT_TRUE(mmtest::WriteFile(in, mmtest::WavImage(2, 22050, 16, samples)));
  WAVEFORMATEX f = mmtest::Pcm(2, 22050, 16);
  // Three buffers of 400 frames ask for 1200 frames while the file has 1000, so the file ends
  // halfway through the third buffer and the last 200 frames (800 bytes) must be zero.
  std::vector<std::vector<BYTE>> got = Record(f, 3, 400);
  ASSERT_EQ(got.size(), 3u);
  std::vector<BYTE> all;
  for (auto& b : got) all.insert(all.end(), b.begin(), b.end());
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), all.begin()));
  EXPECT_EQ(std::count(all.begin() + static_cast<long>(samples.size()), all.end(), 0), 200 * 4);
}

TEST_F(WavFileDevice, InputChannelsAndWidthsAreConverted) {
  env.Set("HOST_AUDIO_CLOCK", "fast");
  // An 8-bit mono file recorded as 16-bit stereo: each sample on both channels.
  std::vector<BYTE> samples{0x80, 0xFF, 0x00, 0x90};
  ASSERT_TRUE(mmtest::WriteFile(in, mmtest::WavImage(1, 8000, 8, samples)));
  std::vector<std::vector<BYTE>> got = Record(mmtest::Pcm(2, 8000, 16), 1, 4);
  ASSERT_EQ(got.size(), 1u);
  // 8-bit samples are unsigned around 0x80, so each becomes (s - 0x80) * 256: 0xFF gives 0x7F00,
  // 0x00 gives -0x8000 and 0x90 gives 0x1000.
  const int16_t expected[] = {0, 0, 0x7F00, 0x7F00, -0x8000, -0x8000, 0x1000, 0x1000};
  ASSERT_EQ(got[0].size(), sizeof expected);
  EXPECT_EQ(std::memcmp(got[0].data(), expected, sizeof expected), 0);
}

TEST_F(WavFileDevice, BadInputFilesAreRefusedAndLeftAsTheyWere) {
  std::vector<BYTE> good = mmtest::WavImage(1, 8000, 16, Ramp(200, 1));
  // Byte 16 is the low byte of the format chunk's length, and byte 20, changed by withTag, is the
  // low byte of the format tag. The rest of the image stays valid, so only the changed field can
  // be the reason for the refusal.
  auto withFmtSize = [&](uint32_t size) {
    std::vector<BYTE> v = good;
    v[16] = static_cast<BYTE>(size);
    return v;
  };
  auto withTag = [&](BYTE tag) {
    std::vector<BYTE> v = good;
    v[20] = tag;
    return v;
  };
  // No format chunk precedes the data, so nothing says how its four bytes are to be read.
  std::vector<BYTE> dataFirst = {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'A', 'V', 'E',
                                 'd', 'a', 't', 'a', 4,  0, 0, 0, 1,   2,   3,   4};
  struct Case {
    const char* what;
    std::vector<BYTE> image;
  };
  // The cuts aim at different reads: 10 bytes end inside the 12-byte RIFF header, and 28 bytes end
  // 8 bytes into the body of the format chunk, which starts at 20.
  const Case cases[] = {
      {"empty", {}},
      {"not RIFF", std::vector<BYTE>(64, 'x')},
      {"cut in the header", std::vector<BYTE>(good.begin(), good.begin() + 10)},
      {"cut in the format chunk", std::vector<BYTE>(good.begin(), good.begin() + 28)},
      {"format chunk too small", withFmtSize(8)},
      {"compressed format", withTag(2)},
      {"data before format", dataFirst},
  };
  WAVEFORMATEX f = mmtest::Pcm(1, 8000, 16);
  for (const Case& c : cases) {
    ASSERT_TRUE(mmtest::WriteFile(in, c.image)) << c.what;
    HWAVEIN h = nullptr;
    EXPECT_EQ(waveInOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ERROR) << c.what;
    EXPECT_EQ(h, nullptr) << c.what;
    EXPECT_EQ(mmtest::ReadFile(in), c.image) << c.what;
  }
  // Another rate is a format the device cannot record.
  ASSERT_TRUE(mmtest::WriteFile(in, good));
  WAVEFORMATEX other = mmtest::Pcm(1, 44100, 16);
  // A query opens no device, so no handle pointer is needed. The rate has to match the file's 8000
  // Hz, while channel count and sample width are converted.
  EXPECT_EQ(waveInOpen(nullptr, 0, &other, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
  EXPECT_EQ(waveInOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
}

TEST_F(WavFileDevice, ADataChunkCutShortPlaysWhatIsThere) {
  env.Set("HOST_AUDIO_CLOCK", "fast");
  std::vector<BYTE> samples = Ramp(100, 4);  // 50 mono frames
  std::vector<BYTE> image = mmtest::WavImage(1, 8000, 16, samples);
  // Bytes 40 and 41 are the low half of the data length, which goes from 100 to 65535.
  image[40] = 0xFF;  // the data chunk claims far more than the file has
  image[41] = 0xFF;
  image.resize(image.size() - 1);  // and its last sample lacks a byte
  ASSERT_TRUE(mmtest::WriteFile(in, image));
  std::vector<std::vector<BYTE>> got = Record(mmtest::Pcm(1, 8000, 16), 1, 60);
  ASSERT_EQ(got.size(), 1u);
  // Of the 100 sample bytes 99 are left, which makes 49 whole frames or 98 bytes. The odd byte is
  // dropped, and the rest of the 120-byte buffer, 22 bytes, is silence.
  EXPECT_TRUE(std::equal(samples.begin(), samples.end() - 2, got[0].begin()));
  EXPECT_EQ(std::count(got[0].begin() + 98, got[0].end(), 0), 22);
}

TEST_F(WavFileDevice, WithoutAnInputFileTheInputIsSilence) {
  env.Set("HOST_AUDIO_IN", "").Set("HOST_AUDIO_CLOCK", "fast");
  std::vector<std::vector<BYTE>> got = Record(mmtest::Pcm(1, 8000, 8), 1, 100);
  ASSERT_EQ(got.size(), 1u);
  // Silence in unsigned 8-bit sound is the midpoint 0x80, not 0.
  EXPECT_EQ(std::count(got[0].begin(), got[0].end(), 0x80), 100);
}

}  // namespace
