// Capture buffers: creation, recording a WAV file back bit-exact (at once
// and streamed part by part), the stop event and running to the end, and
// the null device's real time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dsound/tests/DSoundTestSupport.h"
#include "host/kernel/Time.h"

namespace {

using dstest::Dev;
using host::dsound::test::Device;

// The capture device of a test, with its buffer.
struct Capture {
  // Both pointers stay null when creation fails, so a test has to check buffer with ASSERT_NE
  // before it uses it.
  IDirectSoundCapture* capture = nullptr;
  IDirectSoundCaptureBuffer* buffer = nullptr;

  // The format is taken by value because the description holds only a pointer to it; the copy
  // lives until CreateCaptureBuffer returns. A failure here is recorded by EXPECT but does not end
  // the test.
  Capture(DWORD bytes, WAVEFORMATEX format = mmtest::Pcm(2, 44100, 16)) {
    EXPECT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DS_OK);
    if (!capture) return;
    DSCBUFFERDESC d{};
    d.dwSize = 20;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = &format;
    EXPECT_EQ(capture->CreateCaptureBuffer(&d, &buffer, nullptr), DS_OK);
  }
  // The buffer goes before the device that made it. Both null checks cover a constructor that
  // stopped halfway.
  ~Capture() {
    if (buffer) buffer->Release();
    if (capture) capture->Release();
  }
  // Lock may give the range in two pieces when it wraps past the buffer's end; joining p1 and then
  // p2 restores the order of recording. If Lock fails, both pointers stay null and the result is
  // empty, so a later comparison with the samples fails as well.
  std::vector<BYTE> Read(DWORD offset, DWORD bytes) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    std::vector<BYTE> v;
    EXPECT_EQ(buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    if (p1) v.insert(v.end(), static_cast<BYTE*>(p1), static_cast<BYTE*>(p1) + n1);
    if (p2) v.insert(v.end(), static_cast<BYTE*>(p2), static_cast<BYTE*>(p2) + n2);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    return v;
  }
};

// A WAV file of `frames` stereo 16-bit frames at 44100 Hz.
std::string InputFile(const char* name, size_t frames, std::vector<BYTE>* samples) {
  // Two samples per frame of two bytes each make frames * 4 bytes: 100 frames give 400. The same
  // bytes go to the caller, to compare with what is recorded.
  const std::string path = mmtest::TempFolder(name) + "/in.wav";
  *samples = dstest::Pattern16(frames * 2, 3);
  EXPECT_TRUE(mmtest::WriteFile(path, mmtest::WavImage(2, 44100, 16, *samples)));
  return path;
}

Device FileInput(const std::string& path, bool fast) {
  return Dev(1, "File In", [&](Device& d) {
    // A null GUID selects the default device, and that is how Capture opens it.
    d.defaultDevice = true;
    d.wavFile = path;
    // Without fast the device keeps to the pace of the sound, which the streaming test measures.
    d.fast = fast;
  });
}

TEST(DSoundCapture, TheDeviceAnswersForItsOwnInterface) {
  std::vector<BYTE> samples;
  const std::string path = InputFile("dscap-interface", 100, &samples);
  dstest::DeviceScope scope({FileInput(path, true)});
  IDirectSoundCapture* c = nullptr;
  ASSERT_EQ(DirectSoundCaptureCreate(nullptr, &c, nullptr), DS_OK);
  dstest::ExpectOnlyInterface(c, IID_IDirectSoundCapture, IID_IDirectSound);
  c->Release();
}

TEST(DSoundCapture, CreationChecksTheDescriptionAndTheSource) {
  std::vector<BYTE> samples;
  const std::string path = InputFile("dscap-create", 100, &samples);
  dstest::DeviceScope scope({FileInput(path, true)});
  IDirectSoundCapture* c = nullptr;
  ASSERT_EQ(DirectSoundCaptureCreate(nullptr, &c, nullptr), DS_OK);
  // Only the rate has to agree with the file: mono8 differs in width and channels and is accepted,
  // while otherRate is refused.
  WAVEFORMATEX pcm = mmtest::Pcm(2, 44100, 16), otherRate = mmtest::Pcm(2, 22050, 16), mono8 = mmtest::Pcm(1, 44100, 8);
  WAVEFORMATEX adpcm = pcm;
  adpcm.wFormatTag = 2;
  struct Case {
    const char* what;
    DWORD size, bytes;
    WAVEFORMATEX* format;
    HRESULT expected;
  } cases[] = {
      {"32-bit size", 20, 4096, &pcm, DS_OK},
      {"native size", sizeof(DSCBUFFERDESC), 4096, &pcm, DS_OK},
      {"other width and channels", 20, 4096, &mono8, DS_OK},
      {"size 36", 36, 4096, &pcm, DSERR_INVALIDPARAM},
      {"no format", 20, 4096, nullptr, DSERR_INVALIDPARAM},
      {"no bytes", 20, 0, &pcm, DSERR_INVALIDPARAM},
      {"tag 2", 20, 4096, &adpcm, DSERR_BADFORMAT},
      {"not the file's rate", 20, 4096, &otherRate, DSERR_BADFORMAT},
  };
  for (const Case& cs : cases) {
    DSCBUFFERDESC d{};
    d.dwSize = cs.size;
    d.dwBufferBytes = cs.bytes;
    d.lpwfxFormat = cs.format;
    // A pointer that is not null goes in, so that the null check below proves that a failed
    // creation clears it.
    IDirectSoundCaptureBuffer* b = reinterpret_cast<IDirectSoundCaptureBuffer*>(&d);
    EXPECT_EQ(c->CreateCaptureBuffer(&d, &b, nullptr), cs.expected) << cs.what;
    if (cs.expected != DS_OK) {
      EXPECT_EQ(b, nullptr) << cs.what;
      continue;
    }
    DSCBCAPS caps{};
    caps.dwSize = 16;
    EXPECT_EQ(b->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 4096u) << cs.what;
    // The count reaches 0 for each buffer, so the test held its only reference; the device is
    // checked the same way after the loop.
    EXPECT_EQ(b->Release(), 0u);
  }
  EXPECT_EQ(c->Release(), 0u);
}

TEST(DSoundCapture, AFileRecordedOnceComesBackBitExact) {
  std::vector<BYTE> samples;
  const size_t frames = 20000;
  const std::string path = InputFile("dscap-once", frames, &samples);
  dstest::DeviceScope scope({FileInput(path, true)});
  // The buffer is exactly as long as the file, 20000 * 4 = 80000 bytes, so one pass without
  // looping records all of it.
  Capture cap(static_cast<DWORD>(frames * 4));
  ASSERT_NE(cap.buffer, nullptr);
  std::vector<HANDLE> ev = dstest::Notify(cap.buffer, {DSBPN_OFFSETSTOP});
  ASSERT_EQ(cap.buffer->Start(0), DS_OK);
  ASSERT_EQ(WaitForSingleObject(ev[0], 10000), WAIT_OBJECT_0);  // it stops at the buffer's end
  // Both start at 1, so the zeros expected below must have been written by the calls.
  DWORD status = 1, cursor = 1;
  EXPECT_EQ(cap.buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(cap.buffer->GetCurrentPosition(&cursor, nullptr), DS_OK);
  EXPECT_EQ(cursor, 0u);  // the next capture begins at byte 0
  EXPECT_EQ(cap.Read(0, static_cast<DWORD>(frames * 4)), samples);
  dstest::CloseAll(ev);
}

// Part by part as the users stream it: the event at the start of part k+1
// says that part k is whole.
TEST(DSoundCapture, StreamedPartsComeBackBitExactInRealTime) {
  std::vector<BYTE> samples;
  // A part is 16384 bytes and the buffer holds four, 65536 bytes. Six wanted parts make the
  // recording wrap: the fifth and sixth land in the places of the first and second. They take
  // 24576 of the file's 30000 frames, so the file does not run out.
  const DWORD partBytes = 4096 * 4, parts = 4;
  const int wanted = 6;
  const std::string path = InputFile("dscap-stream", 30000, &samples);
  dstest::DeviceScope scope({FileInput(path, false)});
  Capture cap(partBytes * parts);
  ASSERT_NE(cap.buffer, nullptr);
  std::vector<DWORD> offsets;
  for (DWORD i = 0; i < parts; ++i) offsets.push_back(i * partBytes);
  // The stop event comes last and therefore has the index ev[parts].
  offsets.push_back(DSBPN_OFFSETSTOP);
  std::vector<HANDLE> ev = dstest::Notify(cap.buffer, offsets);
  const int64_t start = host::MonotonicNanoseconds();
  ASSERT_EQ(cap.buffer->Start(DSCBSTART_LOOPING), DS_OK);
  // The timeout of 0 demands that the event is set by the time Start returns. The wait also resets
  // this auto-reset event, which is needed because k = 4 waits on ev[0] again and would otherwise
  // pass at once.
  ASSERT_EQ(WaitForSingleObject(ev[0], 0), WAIT_OBJECT_0);  // part 0 begins
  std::vector<BYTE> got;
  for (int k = 1; k <= wanted; ++k) {
    // For k = 1 this waits for offset 16384 and reads bytes 0 to 16383. For k = 4 the index wraps
    // to ev[0], and the part read begins at 49152.
    ASSERT_EQ(WaitForSingleObject(ev[k % parts], 5000), WAIT_OBJECT_0) << k;
    // The part has to be read before the recording comes round to it again, three parts later: 3 *
    // 4096 / 44100 s, about 279 ms.
    const std::vector<BYTE> part = cap.Read(((k - 1) % parts) * partBytes, partBytes);
    got.insert(got.end(), part.begin(), part.end());
  }
  // Six parts of 4096 frames cannot be recorded faster than the sound lasts.
  EXPECT_GE(host::MonotonicNanoseconds() - start, 6LL * 4096 * 1000000000 / 44100 - 6000000);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), samples.begin()));
  // Passing the buffer's end while looping is not a stop, so the event is still clear here; Stop
  // below must set it before it returns.
  EXPECT_EQ(WaitForSingleObject(ev[parts], 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_EQ(cap.buffer->Stop(), DS_OK);
  EXPECT_EQ(WaitForSingleObject(ev[parts], 0), WAIT_OBJECT_0);
  dstest::CloseAll(ev);
}

// After a stop in the middle, a start without looping runs to the end of
// the buffer and stops there, as the users rely on to begin again at byte 0.
TEST(DSoundCapture, AStartWithoutLoopingRunsToTheEndAndStops) {
  dstest::DeviceScope scope;  // the null device: silence in real time
  const DWORD bytes = 8820 * 4;  // 0.2 s
  Capture cap(bytes);
  ASSERT_NE(cap.buffer, nullptr);
  // The first event is at byte 17640, half of 35280, so the stop comes after at least 0.1 s of
  // sound and leaves a remainder to run.
  std::vector<HANDLE> ev = dstest::Notify(cap.buffer, {bytes / 2, DSBPN_OFFSETSTOP});
  ASSERT_EQ(cap.buffer->Start(DSCBSTART_LOOPING), DS_OK);
  ASSERT_EQ(WaitForSingleObject(ev[0], 5000), WAIT_OBJECT_0);
  ASSERT_EQ(cap.buffer->Stop(), DS_OK);
  ASSERT_EQ(WaitForSingleObject(ev[1], 0), WAIT_OBJECT_0);
  // The event has to be clear before the second Start, or the wait for the end could be met by the
  // first stop.
  ResetEvent(ev[1]);
  DWORD cursor = 0;
  // Read after Stop, so the cursor stands still and tells where the next Start goes on.
  ASSERT_EQ(cap.buffer->GetCurrentPosition(nullptr, &cursor), DS_OK);
  EXPECT_GE(cursor, bytes / 2);
  const int64_t start = host::MonotonicNanoseconds();
  ASSERT_EQ(cap.buffer->Start(0), DS_OK);
  DWORD status = 0;
  EXPECT_EQ(cap.buffer->GetStatus(&status), DS_OK);
  // The whole status is compared, so a looping flag left over from the first Start would fail
  // here.
  EXPECT_EQ(status, static_cast<DWORD>(DSCBSTATUS_CAPTURING));
  ASSERT_EQ(WaitForSingleObject(ev[1], 5000), WAIT_OBJECT_0);
  // With the cursor at 17640, 17640 bytes are left, which are 4410 frames or 100000000 ns.
  const int64_t rest = static_cast<int64_t>(bytes - cursor) / 4 * 1000000000 / 44100;
  EXPECT_GE(host::MonotonicNanoseconds() - start, rest - 6000000);  // in real time
  ASSERT_EQ(cap.buffer->GetCurrentPosition(nullptr, &cursor), DS_OK);
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(cap.buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  dstest::CloseAll(ev);
}

}  // namespace
