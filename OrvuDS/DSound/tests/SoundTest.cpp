// Opened devices: one object per device and direction, the hidden window of
// the cooperative level, and the primary format.
#include <gtest/gtest.h>

#include "OrvuDS/DSound/DdSound.h"
#include "OrvuDS/DSound/tests/QuarnTestSupport.h"
#include "host/kernel/Modules.h"
#include "host/user/Window.h"

namespace {

using quarnds_test::DeviceList;
using quarnds_test::QuarnTest;

class SoundTest : public QuarnTest {};

// Open hands out the shared object without counting the caller, so each successful Open is
// followed by AddRef. Two opens of the same output therefore give a count of 2, and the releases
// return 1 and then 0.
TEST_F(SoundTest, OneObjectPerDeviceAndDirectionSharedByCount) {
  DeviceList list;
  CDdSound *a = nullptr, *b = nullptr, *capture = nullptr, *other = nullptr;
  ASSERT_TRUE(CDdSound::Open(0, kOrvuOutput, a));
  a->AddRef();
  ASSERT_TRUE(CDdSound::Open(0, kOrvuOutput, b));
  b->AddRef();
  EXPECT_EQ(a, b);
  // Index 0 is the default device in both directions, with one and the same GUID, so only the
  // direction keeps these two objects apart.
  ASSERT_TRUE(CDdSound::Open(0, kOrvuInput, capture));
  capture->AddRef();
  EXPECT_NE(capture, a) << "the same GUID in the other direction";
  ASSERT_TRUE(CDdSound::Open(1, kOrvuOutput, other));
  other->AddRef();
  EXPECT_NE(other, a);
  // Four opens but three objects: the shared output, the capture device and the second output.
  EXPECT_EQ(CDdSound::OpenCount(), 3u);
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(CDdSound::OpenCount(), 3u);
  // The last release takes the object off the open list; `a` and `b` both point to it and must not
  // be used after this.
  EXPECT_EQ(b->Release(), 0);
  EXPECT_EQ(CDdSound::OpenCount(), 2u);
  capture->Release();
  other->Release();
  EXPECT_EQ(CDdSound::OpenCount(), 0u);
  // Index 9 lies beyond the standard devices. Open reports failure and leaves the pointer null.
  CDdSound* none = nullptr;
  EXPECT_FALSE(CDdSound::Open(9, kOrvuOutput, none));
  EXPECT_EQ(none, nullptr);
}

TEST_F(SoundTest, TheHiddenWindowLivesWithTheSoundsAndIsOwnedByTheMainWindow) {
  DeviceList list;
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = "MdiFrame";
  RegisterClass(&wc);
  // The first round has no main window and the hidden one gets no owner; in the second a window of
  // class MdiFrame exists before Open and becomes the owner. The order matters, because the owner
  // is settled when the first sound opens.
  for (bool withFrame : {false, true}) {
    HWND frame = withFrame ? CreateWindowEx(0, "MdiFrame", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                            nullptr, wc.hInstance, nullptr)
                           : nullptr;
    CDdSound* sound = nullptr;
    ASSERT_TRUE(CDdSound::Open(0, kOrvuOutput, sound)) << "owner " << withFrame;
    sound->AddRef();
    HWND hidden = FindWindow("DsWndClass", "DsClass");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(CDdSound::GetHwnd(), hidden);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(GetWindow(hidden, GW_OWNER), frame);
    RECT r;
    GetWindowRect(hidden, &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right - r.left, 1);
    // With the last sound the hidden window goes too, which lets the next round create a new one
    // with its own owner.
    sound->Release();
    EXPECT_EQ(FindWindow("DsWndClass", nullptr), nullptr);
    EXPECT_EQ(CDdSound::GetHwnd(), nullptr);
    // Destroyed after the hidden window: destroying an owner also destroys the windows it owns,
    // which would spoil the checks above.
    if (frame) DestroyWindow(frame);
  }
}

TEST_F(SoundTest, TheStandardFormatIsThePrimaryFormat) {
  const WAVEFORMATEX& f = CDdSound::GetStandardFormat();
  EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.nSamplesPerSec, 44100u);
  // 44100 frames of 4 bytes each, the 4 being two channels of 16 bits.
  EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(f.cbSize, 18);
  DeviceList list;
  CDdSound* sound = nullptr;
  ASSERT_TRUE(CDdSound::Open(0, kOrvuOutput, sound));
  sound->AddRef();
  EXPECT_TRUE(sound->Succeeded());
  EXPECT_EQ(sound->GetFormat().nSamplesPerSec, 44100u);
  // Consistent in itself: one channel of 16 bits makes 2 bytes a frame, and 22050 frames make
  // 44100 bytes a second.
  WAVEFORMATEX mono = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  EXPECT_TRUE(sound->SetFormat(&mono));
  EXPECT_EQ(sound->GetFormat().nChannels, 1);
  // Null stands for the standard format, so the sound returns from mono to stereo.
  EXPECT_TRUE(sound->SetFormat(nullptr));
  EXPECT_EQ(sound->GetFormat().nChannels, 2);
  sound->Release();
}

TEST_F(SoundTest, ADeviceThatCannotBeCreatedIsNotOpened) {
  DeviceList list;
  const std::string out = DebugOutputOf([] {
    CDdSound* sound = nullptr;
    // A GUID that no device in the list has. It is tried in both directions, since each prints its
    // own message.
    GUID absent = {0xABCD, 1, 2, {3}};
    EXPECT_FALSE(CDdSound::Open(absent, kOrvuOutput, sound));
    EXPECT_FALSE(CDdSound::Open(absent, kOrvuInput, sound));
  });
  EXPECT_NE(out.find("Can't Create DirectSound Output Instance\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Can't Create DirectSound Input Instance\n"), std::string::npos) << out;
  // A failed open leaves nothing behind, neither an entry on the open list nor the hidden window.
  EXPECT_EQ(CDdSound::OpenCount(), 0u);
  EXPECT_EQ(FindWindow("DsWndClass", nullptr), nullptr);
}

}  // namespace
