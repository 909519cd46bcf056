// Helpers of the sound-device tests: a device object set up as its users set
// it up (cooperative level on a window, primary format), buffers with
// notifications, and waits on events with deadlines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dsound/DSound.h"
#include "host/dsound/DSoundTesting.h"
#include "host/kernel/Handles.h"
#include "host/kernel/Sync.h"
#include "host/mm/tests/MmTestSupport.h"
#include "host/user/Window.h"

namespace dstest {

// Restores the device list and the module switches after a test.
struct DeviceScope {
  explicit DeviceScope(const std::vector<host::dsound::test::Device>& devices) {
    host::dsound::test::SetDevices(devices);
  }
  DeviceScope() = default;
  ~DeviceScope() {
    host::dsound::test::ResetDevices();
    host::dsound::test::SetModulePresent(true);
    host::dsound::test::SetMissingEntryPoint(nullptr);
    host::dsound::test::SetAlsaHints(nullptr);
  }
};

// A test device: `mode` 0 output, 1 capture; `set` changes the other fields.
template <class F>
inline host::dsound::test::Device Dev(int mode, const char* description, F&& set) {
  host::dsound::test::Device d;
  d.mode = mode;
  d.description = description;
  set(d);
  return d;
}
inline host::dsound::test::Device Dev(int mode, const char* description) {
  return Dev(mode, description, [](host::dsound::test::Device&) {});
}

// An object that has one interface `own` besides IUnknown: both give the
// object itself, counted once more; `other` gives E_NOINTERFACE and null; no
// place for the answer, DSERR_INVALIDPARAM.
template <class I>
void ExpectOnlyInterface(I* p, REFIID own, REFIID other) {
  ASSERT_NE(p, nullptr);
  const ULONG held = p->AddRef() - 1;
  p->Release();
  for (const GUID* iid : {&own, &IID_IUnknown}) {
    void* got = nullptr;
    ASSERT_EQ(p->QueryInterface(*iid, &got), S_OK);
    EXPECT_EQ(got, static_cast<void*>(p));
    EXPECT_EQ(p->Release(), held);
  }
  void* got = p;
  EXPECT_EQ(p->QueryInterface(other, &got), E_NOINTERFACE);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(p->QueryInterface(own, nullptr), DSERR_INVALIDPARAM);
}

inline HWND TestWindow() {
  static HWND w = CreateWindowEx(0, "STATIC", "sound", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  return w;
}

// An output device at priority level with its primary buffer playing in
// `primary` format.
struct Output {
  IDirectSound* sound = nullptr;
  IDirectSoundBuffer* primaryBuffer = nullptr;

  explicit Output(LPCGUID guid = nullptr, WAVEFORMATEX primary = mmtest::Pcm(2, 44100, 16)) {
    EXPECT_EQ(DirectSoundCreate(guid, &sound, nullptr), DS_OK);
    if (!sound) return;
    EXPECT_EQ(sound->SetCooperativeLevel(TestWindow(), DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC d{};
    d.dwSize = 36;
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    EXPECT_EQ(sound->CreateSoundBuffer(&d, &primaryBuffer, nullptr), DS_OK);
    if (!primaryBuffer) return;
    EXPECT_EQ(primaryBuffer->SetFormat(&primary), DS_OK);
    EXPECT_EQ(primaryBuffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  }
  ~Output() { Close(); }
  // Ends the device (the file device then writes its file).
  void Close() {
    if (primaryBuffer) primaryBuffer->Release();
    if (sound) sound->Release();
    primaryBuffer = nullptr;
    sound = nullptr;
  }
  IDirectSoundBuffer* Secondary(const WAVEFORMATEX& format, DWORD bytes, DWORD flags) {
    DSBUFFERDESC d{};
    d.dwSize = 20;
    d.dwFlags = flags;
    d.dwBufferBytes = bytes;
    WAVEFORMATEX f = format;
    d.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(sound->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    return b;
  }
};

// Copies bytes into a buffer through Lock and Unlock.
template <class Buffer>
inline void Fill(Buffer* b, DWORD offset, const std::vector<BYTE>& bytes) {
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  ASSERT_EQ(b->Lock(offset, static_cast<DWORD>(bytes.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
  std::memcpy(p1, bytes.data(), n1);
  if (p2) std::memcpy(p2, bytes.data() + n1, n2);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
}

// Events at the given offsets (one each), set on a buffer's notify interface.
template <class Buffer>
inline std::vector<HANDLE> Notify(Buffer* b, const std::vector<DWORD>& offsets) {
  IDirectSoundNotify* n = nullptr;
  EXPECT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), S_OK);
  std::vector<HANDLE> events;
  std::vector<DSBPOSITIONNOTIFY> list;
  for (DWORD o : offsets) {
    events.push_back(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    list.push_back(DSBPOSITIONNOTIFY{o, events.back()});
  }
  if (n) {
    EXPECT_EQ(n->SetNotificationPositions(static_cast<DWORD>(list.size()), list.data()), DS_OK);
    n->Release();
  }
  return events;
}

inline void CloseAll(const std::vector<HANDLE>& events) {
  for (HANDLE e : events) CloseHandle(e);
}

// 16-bit samples of a pattern that is nowhere zero.
inline std::vector<BYTE> Pattern16(size_t samples, uint32_t seed) {
  std::vector<BYTE> v;
  uint32_t x = seed;
  for (size_t i = 0; i < samples; ++i) {
    x = x * 1664525u + 1013904223u;
    int16_t s = static_cast<int16_t>(x >> 16);
    if (s == 0) s = 1;
    mmtest::Put16(v, static_cast<uint16_t>(s));
  }
  return v;
}

inline int16_t Sample16(const std::vector<BYTE>& v, size_t index) {
  return static_cast<int16_t>(v[2 * index] | v[2 * index + 1] << 8);
}

}  // namespace dstest
