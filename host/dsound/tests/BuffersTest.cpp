// Buffers of the output devices: creation, locks, controls, lost buffers,
// play cursors and notifications, real time, and what the WAV file device
// writes of what was played.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "host/dsound/tests/DSoundTestSupport.h"
#include "host/kernel/Time.h"

namespace {

using host::dsound::test::Device;
using dstest::Output;

// Both notification tests and file tests build their buffers with these flags. The first one is
// what makes IDirectSoundNotify available: a buffer created without it answers E_NOINTERFACE in
// PositionsAreCheckedAndNeedTheFlag.
constexpr DWORD kNotifyFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2;

// Checks the order of refusals first (no cooperative level, then bad levels), then runs a table of
// descriptions against one device that has DSSCL_PRIORITY. Reference counts are checked at the end
// of every buffer and of the device, so a leaked reference fails here too.
TEST(DSoundBuffers, CreationChecksTheDescription) {
  dstest::DeviceScope scope;
  IDirectSound* s = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &s, nullptr), DS_OK);
  WAVEFORMATEX pcm16 = mmtest::Pcm(2, 44100, 16);
  DSBUFFERDESC d{};
  // 20 and 36 are the structure's sizes without and with its 16-byte GUID where pointers take four
  // bytes. The fields are still filled through the native structure, so on a 64-bit build
  // lpwfxFormat reaches past byte 20 and must nevertheless be read whole.
  d.dwSize = 20;
  d.dwBufferBytes = 4096;
  d.lpwfxFormat = &pcm16;
  IDirectSoundBuffer* b = nullptr;
  // The description itself is valid, the same one that succeeds as the first row of the table
  // below, so the missing level is the sole reason for this refusal.
  EXPECT_EQ(s->CreateSoundBuffer(&d, &b, nullptr), DSERR_PRIOLEVELNEEDED);  // no cooperative level yet
  EXPECT_EQ(s->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
  EXPECT_EQ(s->SetCooperativeLevel(dstest::TestWindow(), 9), DSERR_INVALIDPARAM);
  ASSERT_EQ(s->SetCooperativeLevel(dstest::TestWindow(), DSSCL_PRIORITY), DS_OK);

  WAVEFORMATEX twelve = mmtest::Pcm(2, 44100, 16);
  // Changed after Pcm built the format, so the frame size stays that of 16-bit samples while the
  // sample width no longer equals the container width.
  twelve.wBitsPerSample = 12;  // in 16-bit containers
  WAVEFORMATEX float64 = mmtest::Pcm(1, 48000, 64);
  float64.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  WAVEFORMATEX adpcm = pcm16;
  adpcm.wFormatTag = 2;
  WAVEFORMATEX badAlign = pcm16;
  // Two channels of 16 bits make a frame of 4 bytes; 3 contradicts the other fields.
  badAlign.nBlockAlign = 3;
  WAVEFORMATEX noChannels = pcm16;
  noChannels.nChannels = 0;
  // Sizes are cut down to whole frames: 4099 bytes hold 1024 frames of 4 bytes, so 4096 are
  // reported. 2 bytes do not hold one frame and are refused. The 64-bit mono format has 8-byte
  // frames, so 800 bytes are exactly 100. A primary buffer takes neither a byte count nor a format
  // at creation.
  struct Case {
    const char* what;
    DWORD size, flags, bytes;
    WAVEFORMATEX* format;
    HRESULT expected;
    DWORD bufferBytes;  // as GetCaps reports it
  } cases[] = {
      {"32-bit size 20", 20, 0, 4096, &pcm16, DS_OK, 4096},
      {"32-bit size 36", 36, 0, 4096, &pcm16, DS_OK, 4096},
      {"native size", sizeof(DSBUFFERDESC), 0, 4096, &pcm16, DS_OK, 4096},
      {"bytes rounded to frames", 20, 0, 4099, &pcm16, DS_OK, 4096},
      {"12-bit PCM", 20, 0, 4096, &twelve, DS_OK, 4096},
      {"64-bit float", 20, 0, 800, &float64, DS_OK, 800},
      {"size 0", 0, 0, 4096, &pcm16, DSERR_INVALIDPARAM, 0},
      {"size 12", 12, 0, 4096, &pcm16, DSERR_INVALIDPARAM, 0},
      {"no format", 20, 0, 4096, nullptr, DSERR_INVALIDPARAM, 0},
      {"too small", 20, 0, 2, &pcm16, DSERR_INVALIDPARAM, 0},
      {"tag 2", 20, 0, 4096, &adpcm, DSERR_BADFORMAT, 0},
      {"block align", 20, 0, 4096, &badAlign, DSERR_BADFORMAT, 0},
      {"no channels", 20, 0, 4096, &noChannels, DSERR_BADFORMAT, 0},
      {"primary with bytes", 36, DSBCAPS_PRIMARYBUFFER, 4096, nullptr, DSERR_INVALIDPARAM, 0},
      {"primary with format", 36, DSBCAPS_PRIMARYBUFFER, 0, &pcm16, DSERR_INVALIDPARAM, 0},
  };
  for (const Case& c : cases) {
    DSBUFFERDESC desc{};
    desc.dwSize = c.size;
    desc.dwFlags = c.flags;
    desc.dwBufferBytes = c.bytes;
    desc.lpwfxFormat = c.format;
    // A non-null junk value, so that the null check after a refusal proves that CreateSoundBuffer
    // cleared the pointer itself. It is not dereferenced: refused rows leave the loop before b is
    // used.
    b = reinterpret_cast<IDirectSoundBuffer*>(&desc);
    EXPECT_EQ(s->CreateSoundBuffer(&desc, &b, nullptr), c.expected) << c.what;
    if (c.expected != DS_OK) {
      EXPECT_EQ(b, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(b, nullptr) << c.what;
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    EXPECT_EQ(b->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, c.bufferBytes) << c.what;
    WAVEFORMATEX back{};
    DWORD written = 0;
    EXPECT_EQ(b->GetFormat(&back, sizeof back, &written), DS_OK);
    // Each row that expects DS_OK carries a format, so c.format can be read here. A new successful
    // row with a null format would crash on this line.
    EXPECT_EQ(back.wBitsPerSample, c.format->wBitsPerSample) << c.what;
    EXPECT_EQ(b->Release(), 0u);
  }
  // The outer object is refused for being non-null; s merely serves as a handy pointer. The level
  // is set and d is valid by now, which leaves aggregation as the reason.
  EXPECT_EQ(s->CreateSoundBuffer(&d, &b, reinterpret_cast<IUnknown*>(s)), DSERR_NOAGGREGATION);
  EXPECT_EQ(s->Release(), 0u);
}

// The buffer is circular: a lock that runs past the end yields a second region starting at byte 0.
// The table gives the two lengths, and the addresses are compared with the base found by a first
// small lock.
TEST(DSoundBuffers, LockGivesOneOrTwoRegionsAndUnlockChecksThem) {
  dstest::DeviceScope scope;
  Output out;
  IDirectSoundBuffer* b = out.Secondary(mmtest::Pcm(2, 44100, 16), 4096, 0);
  ASSERT_NE(b, nullptr);
  // With 4096 bytes, a lock of 200 at 4000 gives 4096 - 4000 = 96 bytes up to the end and 104 from
  // the start. DSBLOCK_ENTIREBUFFER ignores the byte count but keeps the offset: from 3000 that is
  // 1096 and then 3000. Offset 4096 is already past the last byte, and neither 0 nor 4097 bytes is
  // a valid length.
  struct Case {
    DWORD offset, bytes, flags;
    HRESULT expected;
    DWORD first, second;  // offsets into the buffer are checked as well
  } cases[] = {
      {0, 4096, 0, DS_OK, 4096, 0},         {1024, 1024, 0, DS_OK, 1024, 0},
      {4000, 200, 0, DS_OK, 96, 104},       {3000, 1, DSBLOCK_ENTIREBUFFER, DS_OK, 1096, 3000},
      {4096, 4, 0, DSERR_INVALIDPARAM, 0, 0}, {0, 4097, 0, DSERR_INVALIDPARAM, 0, 0},
      {0, 0, 0, DSERR_INVALIDPARAM, 0, 0},
  };
  BYTE* base = nullptr;
  {
    void *p1, *p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
    // Later checks measure from this address, so they rely on the memory staying in place between
    // locks.
    base = static_cast<BYTE*>(p1);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  }
  for (const Case& c : cases) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), c.expected) << c.offset << "+" << c.bytes;
    // A refused lock has nothing to unlock, so the region checks and Unlock are skipped.
    if (c.expected != DS_OK) continue;
    EXPECT_EQ(static_cast<BYTE*>(p1), base + c.offset);
    EXPECT_EQ(n1, c.first);
    EXPECT_EQ(n2, c.second);
    // Without a wrap the second pointer has to be null, not just its length zero.
    EXPECT_EQ(p2, c.second ? static_cast<void*>(base) : nullptr);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  }
  BYTE outside[8];
  EXPECT_EQ(b->Unlock(outside, 8, nullptr, 0), DSERR_INVALIDPARAM);
  // The pointer lies inside the buffer but the region does not: 4090 + 8 = 4098, two bytes past
  // the end. The call before it covers a pointer that is foreign altogether.
  EXPECT_EQ(b->Unlock(base + 4090, 8, nullptr, 0), DSERR_INVALIDPARAM);
  // The primary buffer is not written by callers.
  void *p1, *p2;
  DWORD n1, n2;
  EXPECT_EQ(out.primaryBuffer->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_PRIOLEVELNEEDED);
  b->Release();
}

TEST(DSoundBuffers, ControlsNeedTheirFlagsAndStayInRange) {
  dstest::DeviceScope scope;
  Output out;
  IDirectSoundBuffer* plain = out.Secondary(mmtest::Pcm(2, 44100, 16), 4096, 0);
  IDirectSoundBuffer* all = out.Secondary(mmtest::Pcm(2, 44100, 16), 4096,
                                          DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY);
  ASSERT_TRUE(plain && all);
  EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  // The setters differ in name and argument type, so each row wraps its call in a lambda without
  // captures, which converts to this plain function pointer.
  struct Case {
    const char* what;
    HRESULT (*set)(IDirectSoundBuffer*, LONG);
    LONG value;
    HRESULT expected;
  } cases[] = {
      {"volume 0", [](IDirectSoundBuffer* b, LONG v) { return b->SetVolume(v); }, 0, DS_OK},
      {"volume -10000", [](IDirectSoundBuffer* b, LONG v) { return b->SetVolume(v); }, -10000, DS_OK},
      {"volume 1", [](IDirectSoundBuffer* b, LONG v) { return b->SetVolume(v); }, 1, DSERR_INVALIDPARAM},
      {"volume -10001", [](IDirectSoundBuffer* b, LONG v) { return b->SetVolume(v); }, -10001, DSERR_INVALIDPARAM},
      {"pan 10000", [](IDirectSoundBuffer* b, LONG v) { return b->SetPan(v); }, 10000, DS_OK},
      {"pan -10001", [](IDirectSoundBuffer* b, LONG v) { return b->SetPan(v); }, -10001, DSERR_INVALIDPARAM},
      {"frequency 100", [](IDirectSoundBuffer* b, LONG v) { return b->SetFrequency(static_cast<DWORD>(v)); }, 100,
       DS_OK},
      {"frequency 99", [](IDirectSoundBuffer* b, LONG v) { return b->SetFrequency(static_cast<DWORD>(v)); }, 99,
       DSERR_INVALIDPARAM},
      {"frequency original", [](IDirectSoundBuffer* b, LONG v) { return b->SetFrequency(static_cast<DWORD>(v)); },
       0, DS_OK},
  };
  // The rows share one buffer and run in order. The reads below expect the last accepted value of
  // each control, so a refused row must leave the setting alone: volume stays at -10000 after 1
  // and -10001 were turned down, and pan stays at 10000 after -10001. Reordering rows changes what
  // those reads must expect.
  for (const Case& c : cases) EXPECT_EQ(c.set(all, c.value), c.expected) << c.what;
  LONG volume = 1, pan = 0;
  DWORD frequency = 0;
  EXPECT_EQ(all->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -10000);
  EXPECT_EQ(all->GetPan(&pan), DS_OK);
  EXPECT_EQ(pan, 10000);
  EXPECT_EQ(all->GetFrequency(&frequency), DS_OK);
  // The last frequency row passed 0, which replaces the 100 set before it with the rate of the
  // buffer's format.
  EXPECT_EQ(frequency, 44100u);  // original: the format's rate
  const WAVEFORMATEX other = mmtest::Pcm(1, 8000, 8);
  EXPECT_EQ(plain->SetFormat(&other), DSERR_INVALIDCALL);  // only the primary buffer's format changes
  plain->Release();
  all->Release();
}

TEST(DSoundBuffers, ALostBufferRefusesUntilRestored) {
  dstest::DeviceScope scope;
  Output out;
  IDirectSoundBuffer* b = out.Secondary(mmtest::Pcm(2, 44100, 16), 4096, 0);
  ASSERT_NE(b, nullptr);
  // Playing before the loss matters: the status check below then also shows that losing the buffer
  // ends playback, because the lost flag stands there without the playing and looping flags.
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  host::dsound::test::LoseBuffers();
  void *p1, *p2;
  DWORD n1, n2, status = 0;
  EXPECT_EQ(b->Lock(0, 16, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_BUFFERLOST));
  EXPECT_EQ(b->Restore(), DS_OK);
  EXPECT_EQ(b->Lock(0, 16, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(b->GetStatus(&status), DS_OK);
  // Restore brings back access to the memory but does not resume the loop that was running when
  // the buffer was lost.
  EXPECT_EQ(status, 0u);
  b->Release();
}

TEST(DSoundInterfaces, TheDeviceAndItsPrimaryBufferAnswerForTheirOwnInterface) {
  dstest::DeviceScope scope;
  Output out;
  dstest::ExpectOnlyInterface(out.sound, IID_IDirectSound, IID_IDirectSoundBuffer);
  dstest::ExpectOnlyInterface(out.primaryBuffer, IID_IDirectSoundBuffer, IID_IDirectSoundNotify);
}

TEST(DSoundNotify, PositionsAreCheckedAndNeedTheFlag) {
  dstest::DeviceScope scope;
  Output out;
  IDirectSoundBuffer* plain = out.Secondary(mmtest::Pcm(2, 44100, 16), 4096, 0);
  // Starts as a non-null junk pointer so that the refused QueryInterface has to null it for the
  // next check to pass.
  IDirectSoundNotify* n = reinterpret_cast<IDirectSoundNotify*>(&out);
  EXPECT_EQ(plain->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), E_NOINTERFACE);
  EXPECT_EQ(n, nullptr);
  IDirectSoundBuffer* b = out.Secondary(mmtest::Pcm(2, 44100, 16), 4096, kNotifyFlags);
  ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), S_OK);
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // 4095 is the last byte of the buffer and the highest offset accepted; 4096 in the next array is
  // one past it. DSBPN_OFFSETSTOP is a special value, not an offset, and is exempt from the range
  // check. The three entries may share one event since this test does not wait on it.
  DSBPOSITIONNOTIFY ok[] = {{0, e}, {4095, e}, {DSBPN_OFFSETSTOP, e}};
  DSBPOSITIONNOTIFY past[] = {{4096, e}};
  EXPECT_EQ(n->SetNotificationPositions(3, ok), DS_OK);
  EXPECT_EQ(n->SetNotificationPositions(1, past), DSERR_INVALIDPARAM);
  EXPECT_EQ(n->SetNotificationPositions(1, nullptr), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(n->SetNotificationPositions(3, ok), DSERR_INVALIDCALL);  // not while playing
  b->Stop();
  // The notify interface goes first, so that the buffer pointer is the last reference and its
  // Release can return 0.
  n->Release();
  EXPECT_EQ(b->Release(), 0u);
  plain->Release();
  CloseHandle(e);
}

// A looping buffer on the null device: the event at 0 comes at Play, the
// one at the half when the cursor reaches it, and again at 0 when it wraps;
// Stop sets the stop event; the cursor moves in real time.
TEST(DSoundNotify, EventsComeInCursorOrderAndTheCursorMoves) {
  dstest::DeviceScope scope;
  Output out;
  const DWORD bytes = 8820 * 4;  // 0.2 s
  IDirectSoundBuffer* b = out.Secondary(mmtest::Pcm(2, 44100, 16), bytes, kNotifyFlags);
  ASSERT_NE(b, nullptr);
  // The handles come back in the order of the offsets: ev[0] for the start, ev[1] for byte 17640,
  // ev[2] for the stop.
  std::vector<HANDLE> ev = dstest::Notify(b, {0, bytes / 2, DSBPN_OFFSETSTOP});
  // Setting the positions must not signal anything by itself, even though the cursor already
  // stands at offset 0.
  ASSERT_EQ(WaitForSingleObject(ev[0], 0), static_cast<DWORD>(WAIT_TIMEOUT));
  const int64_t start = host::MonotonicNanoseconds();
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(WaitForSingleObject(ev[0], 0), WAIT_OBJECT_0);  // at once
  EXPECT_EQ(WaitForSingleObject(ev[1], 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_EQ(WaitForSingleObject(ev[1], 5000), WAIT_OBJECT_0);
  const int64_t half = host::MonotonicNanoseconds();
  // Half the buffer is 4410 frames, 100 ms at 44100 Hz; the bound allows 5 ms less.
  EXPECT_GE(half - start, 95'000'000);  // not before 0.1 s of sound was played (less one step)
  DWORD play = 0, write = 0;
  EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  // 1024 bytes are 256 frames, about 5.8 ms of tolerance below the half.
  EXPECT_GE(play, bytes / 2 - 1024);  // the cursor is about at the half
  EXPECT_EQ(write % 4, 0u);
  // The write cursor is kept apart from the play cursor while the buffer plays, and on a frame
  // boundary, so data written from it starts with a left sample.
  EXPECT_NE(write, play);
  // The successful wait right after Play consumed the first signal without a ResetEvent, so this
  // timeout relies on auto-reset events. It also relies on reaching this line within the 0.1 s the
  // cursor needs from the half to the wrap; slow work must not be added in between.
  EXPECT_EQ(WaitForSingleObject(ev[0], 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_EQ(WaitForSingleObject(ev[0], 5000), WAIT_OBJECT_0);  // the wrap
  EXPECT_GE(host::MonotonicNanoseconds() - start, 195'000'000);
  DWORD status = 0;
  EXPECT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  EXPECT_EQ(WaitForSingleObject(ev[2], 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(b->Stop(), DS_OK);
  EXPECT_EQ(WaitForSingleObject(ev[2], 0), WAIT_OBJECT_0);
  EXPECT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  // The buffer's own length is one past the last offset and is refused, as for notification
  // positions.
  EXPECT_EQ(b->SetCurrentPosition(bytes), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetCurrentPosition(1000), DS_OK);
  EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  // 1000 is a multiple of the 4-byte frame, and the stopped buffer does not move on, so the value
  // is read back exactly. The write cursor's pointer may be null.
  EXPECT_EQ(play, 1000u);
  b->Release();
  dstest::CloseAll(ev);
}

// A buffer played once on the null device lasts as long as its sound.
TEST(DSoundNullDevice, KeepsRealTime) {
  dstest::DeviceScope scope;
  Output out;
  const DWORD frames = 22050;  // 0.5 s
  IDirectSoundBuffer* b = out.Secondary(mmtest::Pcm(2, 44100, 16), frames * 4, kNotifyFlags);
  ASSERT_NE(b, nullptr);
  // Without DSBPLAY_LOOPING the stop event is signalled when the buffer reaches its end, with no
  // call to Stop.
  std::vector<HANDLE> ev = dstest::Notify(b, {DSBPN_OFFSETSTOP});
  const int64_t start = host::MonotonicNanoseconds();
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(WaitForSingleObject(ev[0], 10000), WAIT_OBJECT_0);
  const int64_t elapsed = host::MonotonicNanoseconds() - start;
  EXPECT_GE(elapsed, 500'000'000 - 6'000'000);  // at most one mixing step early
  // Ten times the length of the sound, which leaves room for a busy machine while still failing on
  // a device that stalls.
  EXPECT_LT(elapsed, 5'000'000'000);
  // Both start at 1 so that the zeros expected below have to come from the calls. After playing to
  // its end the buffer is stopped and its cursor is back at 0.
  DWORD status = 1, play = 1;
  EXPECT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 0u);
  b->Release();
  dstest::CloseAll(ev);
}

// The WAV file device's file, its frames from the first one that is not
// silent on.
std::vector<BYTE> Played(const std::string& path, int blockAlign) {
  // Callers compare the result with their source from index 0, so the source must begin with a
  // frame that is not silent in the output; a silent first frame would be skipped and shift the
  // whole comparison. A file of nothing but silence gives an empty vector, which their size checks
  // catch.
  std::vector<BYTE> data = mmtest::WavData(mmtest::ReadFile(path));
  size_t first = 0;
  while (first + blockAlign <= data.size()) {
    bool silent = true;
    // A frame counts as silent when all its bytes are zero, which suits the signed 16-bit data
    // used here. Testing whole frames keeps the channels aligned: with the sound panned right, the
    // left zero beside a right sample is not cut off.
    for (int i = 0; i < blockAlign; ++i) silent = silent && data[first + i] == 0;
    if (!silent) break;
    first += blockAlign;
  }
  return std::vector<BYTE>(data.begin() + static_cast<long>(first), data.end());
}

// What the file device writes of one buffer played once, with controls.
TEST(DSoundFileDevice, WritesWhatWasPlayedWithVolumePanAndFrequency) {
  const std::string folder = mmtest::TempFolder("dsound-file");
  const size_t frames = 3000;
  // 3000 stereo frames are 6000 samples, or 12000 bytes.
  const std::vector<BYTE> sound = dstest::Pattern16(frames * 2, 7);
  // Zero in a field leaves that control neutral, and the comparison below picks its branch by the
  // first non-zero one of frequency, pan and volume. A row that combines controls would therefore
  // need a branch of its own.
  struct Case {
    const char* what;
    LONG volume, pan;
    DWORD frequency;
  } cases[] = {
      {"as it is", 0, 0, 0},
      {"right only", 0, 10000, 0},
      {"6 dB down", -600, 0, 0},
      {"half speed", 0, 0, 22050},
  };
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.what + ".wav";
    {
      // The device lives in this inner block, so it is gone before the file is read back below.
      // The lambda captures path by reference, which is why path is declared outside.
      dstest::DeviceScope scope({dstest::Dev(0, "File", [&](Device& d) {
        d.defaultDevice = true;
        d.fast = true;
        d.wavFile = path;
      })});
      Output out;
      IDirectSoundBuffer* b = out.Secondary(mmtest::Pcm(2, 44100, 16), static_cast<DWORD>(sound.size()),
                                            kNotifyFlags | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                                DSBCAPS_CTRLFREQUENCY);
      ASSERT_NE(b, nullptr);
      dstest::Fill(b, 0, sound);
      ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
      ASSERT_EQ(b->SetPan(c.pan), DS_OK);
      ASSERT_EQ(b->SetFrequency(c.frequency), DS_OK);
      std::vector<HANDLE> ev = dstest::Notify(b, {DSBPN_OFFSETSTOP});
      ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
      ASSERT_EQ(WaitForSingleObject(ev[0], 10000), WAIT_OBJECT_0) << c.what;
      // The buffer and the output go before the event handles, so nothing that could still signal
      // an event outlives its handle.
      b->Release();
      out.Close();
      dstest::CloseAll(ev);
    }
    const std::vector<BYTE> played = Played(path, 4);
    ASSERT_GE(played.size(), sound.size()) << c.what;
    const std::vector<BYTE> data = mmtest::WavData(mmtest::ReadFile(path));
    size_t nonSilent = 0;
    // Counts 16-bit samples with a non-zero byte over the whole file, not just the part Played
    // returns, so stray sound before or after the buffer raises the count.
    for (size_t i = 0; i + 1 < data.size(); i += 2) nonSilent += data[i] || data[i + 1];
    // Volume is in hundredths of a decibel, so the amplitude factor is 10^(volume / 2000): -600
    // gives 10^-0.3, about 0.501.
    const double gain = std::pow(10.0, c.volume / 2000.0);
    for (size_t f = 0; f < frames; ++f) {
      const int16_t l = dstest::Sample16(sound, 2 * f), r = dstest::Sample16(sound, 2 * f + 1);
      // At 22050 Hz into a 44100 Hz output, source frame f lands on output frame 2f, whose left
      // sample has index 4f; the frame in between has its left sample at 4f + 2. For f = 1 these
      // are samples 4 and 6, and sample 6 is the mean of the left samples of source frames 1 and
      // 2, within 1 for rounding. The left channel alone is compared.
      if (c.frequency) {  // every second output frame is a source frame, those between lie halfway
        if (c.pan == 0 && f + 1 < frames) {
          const int16_t mid = dstest::Sample16(played, 4 * f + 2);
          const double expected = (l + dstest::Sample16(sound, 2 * f + 2)) / 2.0;
          ASSERT_LE(std::abs(mid - expected), 1.0) << c.what << " frame " << f;
        }
        if (c.pan == 0 && f + 1 == frames) {  // past the last frame it fades to silence, not into other memory
          // With no next frame to blend with, the value lies halfway between the last sample and
          // zero.
          const double expected = l / 2.0;
          ASSERT_LE(std::abs(dstest::Sample16(played, 4 * f + 2) - expected), 1.0) << c.what;
        }
        ASSERT_EQ(dstest::Sample16(played, 4 * f), l) << c.what << " frame " << f;
        continue;
      }
      const int16_t pl = dstest::Sample16(played, 2 * f), pr = dstest::Sample16(played, 2 * f + 1);
      if (c.pan) {
        // Full pan to one side must silence the other completely and pass its own channel
        // unchanged, so both checks are exact.
        ASSERT_EQ(pl, 0) << c.what << " frame " << f;
        ASSERT_EQ(pr, r) << c.what << " frame " << f;
      } else if (c.volume) {
        ASSERT_LE(std::abs(pl - l * gain), 1.0) << c.what << " frame " << f;
        ASSERT_LE(std::abs(pr - r * gain), 1.0) << c.what << " frame " << f;
      } else {
        ASSERT_EQ(pl, l) << c.what << " frame " << f;
        ASSERT_EQ(pr, r) << c.what << " frame " << f;
      }
    }
    // Nothing but the sound is in the file.
    const size_t expectedSamples = c.frequency ? frames * 4 - 2 : c.pan ? frames : frames * 2;
    // The plain and the quieter sound have 6000 non-zero samples, the panned one 3000. These
    // counts are exact, which requires that no sample of the pattern is zero or becomes zero at
    // the lower volume. At half speed 6000 output frames give 12000 samples, less 2; a blended
    // sample may come out as zero, hence the tolerance.
    EXPECT_NEAR(static_cast<double>(nonSilent), static_cast<double>(expectedSamples), c.frequency ? 4.0 : 0.0)
        << c.what;
  }
}

// A looping buffer streamed part by part as its users do it: each part is
// filled when the event of the part before it comes; the file holds every
// part in order, whole.
TEST(DSoundFileDevice, StreamedPartsArriveWholeAndInOrder) {
  const std::string path = mmtest::TempFolder("dsound-stream") + "/out.wav";
  // A part is 4096 frames, 16384 bytes or about 93 ms, and the buffer holds two. That is the time
  // available to refill one part while the other plays.
  const DWORD partBytes = 4096 * 4, parts = 2;
  const int rounds = 8;
  std::vector<BYTE> all = dstest::Pattern16(static_cast<size_t>(rounds) * partBytes / 2, 11);
  {
    dstest::DeviceScope scope({dstest::Dev(0, "File", [&](Device& d) {
      d.defaultDevice = true;
      d.wavFile = path;
    })});
    Output out;
    IDirectSoundBuffer* b = out.Secondary(mmtest::Pcm(2, 44100, 16), partBytes * parts, kNotifyFlags);
    ASSERT_NE(b, nullptr);
    // One manual-reset event serves both positions, so the loop resets it by hand and cannot tell
    // the positions apart; it relies on their strict alternation.
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    IDirectSoundNotify* n = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), S_OK);
    DSBPOSITIONNOTIFY at[] = {{0, e}, {partBytes, e}};
    ASSERT_EQ(n->SetNotificationPositions(2, at), DS_OK);
    // The positions stay in force after the notify interface is released, since the buffer keeps
    // signalling them.
    n->Release();
    auto part = [&](int k) {
      // Parts past the last round are silence. Without them the loop would play old parts again
      // and the file would go on with repeated sound.
      std::vector<BYTE> bytes(partBytes, 0);
      if (k < rounds) bytes.assign(all.begin() + static_cast<long>(k) * partBytes,
                                   all.begin() + static_cast<long>(k + 1) * partBytes);
      // Even parts go to the first half, odd ones to the second.
      dstest::Fill(b, (k % parts) * partBytes, bytes);
    };
    part(0);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The event at offset 0 comes right at Play, so part 1 is filled while part 0 plays. Event k
    // thus means that part k - 1 has begun. The ninth wait, k = rounds + 1, sees silent part 8
    // begin, which shows that part 7, the last with sound, was played to its end before Stop.
    for (int k = 1; k <= rounds + 1; ++k) {  // each event: fill the part after the one now playing
      ASSERT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0) << k;
      // Reset before filling, not after: a position reached during the fill would otherwise have
      // its signal wiped out, and the next wait would time out.
      ResetEvent(e);
      part(k);
    }
    b->Stop();
    b->Release();
    CloseHandle(e);
  }
  const std::vector<BYTE> played = Played(path, 4);
  // This must be an assertion that ends the test, because std::equal below reads as many bytes
  // from played as all holds. Trailing silence in the file is allowed.
  ASSERT_GE(played.size(), all.size());
  EXPECT_TRUE(std::equal(all.begin(), all.end(), played.begin()));
}

}  // namespace

namespace {

// The back end chosen as host/mm chooses it: HOST_AUDIO=file plays into
// HOST_AUDIO_OUT and records from HOST_AUDIO_IN through the default devices.
TEST(DSoundFileDevice, TheDefaultDevicesUseTheFilesOfTheEnvironment) {
  dstest::DeviceScope scope;
  const std::string folder = mmtest::TempFolder("dsound-env");
  const size_t frames = 4410;
  const std::vector<BYTE> sound = dstest::Pattern16(frames * 2, 5);
  ASSERT_TRUE(mmtest::WriteFile(folder + "/in.wav", mmtest::WavImage(2, 44100, 16, sound)));
  mmtest::ScopedEnv env;
  // Both the variables and the input file have to be in place before Output opens the default
  // device and before the capture device is created below.
  env.Set("HOST_AUDIO", "file").Set("HOST_AUDIO_OUT", folder + "/out.wav").Set("HOST_AUDIO_IN", folder + "/in.wav");
  {
    Output out;
    IDirectSoundBuffer* b = out.Secondary(mmtest::Pcm(2, 44100, 16), static_cast<DWORD>(sound.size()), kNotifyFlags);
    ASSERT_NE(b, nullptr);
    dstest::Fill(b, 0, sound);
    std::vector<HANDLE> ev = dstest::Notify(b, {DSBPN_OFFSETSTOP});
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(WaitForSingleObject(ev[0], 10000), WAIT_OBJECT_0);
    b->Release();
    out.Close();
    dstest::CloseAll(ev);
  }
  const std::vector<BYTE> played = Played(folder + "/out.wav", 4);
  ASSERT_GE(played.size(), sound.size());
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), played.begin()));

  IDirectSoundCapture* c = nullptr;
  ASSERT_EQ(DirectSoundCaptureCreate(nullptr, &c, nullptr), DS_OK);
  DSCBUFFERDESC d{};
  d.dwSize = 20;
  // The capture buffer is exactly as long as the recorded sound, 4410 frames or 17640 bytes, so
  // one pass without looping takes in the input once and then signals the stop event.
  d.dwBufferBytes = static_cast<DWORD>(sound.size());
  WAVEFORMATEX f = mmtest::Pcm(2, 44100, 16);
  d.lpwfxFormat = &f;
  IDirectSoundCaptureBuffer* cb = nullptr;
  ASSERT_EQ(c->CreateCaptureBuffer(&d, &cb, nullptr), DS_OK);
  std::vector<HANDLE> ev = dstest::Notify(cb, {DSBPN_OFFSETSTOP});
  ASSERT_EQ(cb->Start(0), DS_OK);
  ASSERT_EQ(WaitForSingleObject(ev[0], 10000), WAIT_OBJECT_0);
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  ASSERT_EQ(cb->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
  // A lock of the whole buffer from offset 0 does not wrap, so the first region holds everything.
  // The match must be exact from the first byte, with no leading silence skipped as on the output
  // side.
  EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(p1), static_cast<BYTE*>(p1) + n1), sound);
  cb->Unlock(p1, n1, p2, n2);
  cb->Release();
  c->Release();
  dstest::CloseAll(ev);
}

}  // namespace

namespace {

TEST(DSoundPrimary, SetFormatNeedsPriorityAndAFormatTheDevicePlays) {
  dstest::DeviceScope scope;
  IDirectSound* s = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &s, nullptr), DS_OK);
  ASSERT_EQ(s->SetCooperativeLevel(dstest::TestWindow(), DSSCL_NORMAL), DS_OK);
  DSBUFFERDESC d{};
  d.dwSize = 36;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* p = nullptr;
  ASSERT_EQ(s->CreateSoundBuffer(&d, &p, nullptr), DS_OK);
  WAVEFORMATEX standard = mmtest::Pcm(2, 44100, 16);
  // PCM has no extra format bytes, so this count must be ignored: SetFormat may not look for 18
  // bytes behind the structure, and GetFormat still reports 18 written, the size of the bare
  // WAVEFORMATEX.
  standard.cbSize = 18;  // as the users' standard format carries it
  EXPECT_EQ(p->SetFormat(&standard), DSERR_PRIOLEVELNEEDED);
  // The level is raised after the primary buffer was made, and the existing buffer has to honour
  // it without being created anew.
  ASSERT_EQ(s->SetCooperativeLevel(dstest::TestWindow(), DSSCL_PRIORITY), DS_OK);
  WAVEFORMATEX float32 = mmtest::Pcm(2, 48000, 32);
  float32.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  WAVEFORMATEX twelve = mmtest::Pcm(2, 44100, 16);
  twelve.wBitsPerSample = 12;
  struct Case {
    const char* what;
    const WAVEFORMATEX* format;
    HRESULT expected;
  } cases[] = {
      {"standard", &standard, DS_OK},
      {"none", nullptr, DSERR_INVALIDPARAM},
      {"float", &float32, DS_OK},
      {"12-bit", &twelve, DSERR_BADFORMAT},
  };
  // Holds the last format that was accepted. After a refused row GetFormat must still return it:
  // the null format leaves the standard one in force, and the 12-bit one leaves 48000 Hz float.
  WAVEFORMATEX last = standard;
  for (const Case& c : cases) {
    EXPECT_EQ(p->SetFormat(c.format), c.expected) << c.what;
    if (c.expected == DS_OK) last = *c.format;
    WAVEFORMATEX now{};
    DWORD written = 0;
    ASSERT_EQ(p->GetFormat(&now, sizeof now, &written), DS_OK);
    EXPECT_EQ(written, 18u);
    EXPECT_EQ(now.nSamplesPerSec, last.nSamplesPerSec) << c.what;
    EXPECT_EQ(now.wBitsPerSample, last.wBitsPerSample) << c.what;
    EXPECT_EQ(now.wFormatTag, last.wFormatTag) << c.what;
  }
  DWORD status = 1;
  EXPECT_EQ(p->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(p->Play(0, 0, 0), DSERR_INVALIDPARAM);  // the primary buffer only loops
  EXPECT_EQ(p->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(p->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  // Released while still looping, without a Stop; the device's count must reach 0 all the same.
  p->Release();
  EXPECT_EQ(s->Release(), 0u);
}

}  // namespace
