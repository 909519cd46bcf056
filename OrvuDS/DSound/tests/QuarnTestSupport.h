// What the library's checks share: a device list of the test's own, fresh
// settings and the debugger output read back.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvuDS/DSound/DdDevice.h"
#include "OrvuDS/DSound/DsSettings.h"
#include "OrvuDS/DSound/Library.h"
#include "OrvuDS/DSound/OrvuInterface.h"
#include "host/dsound/DSoundTesting.h"
#include "host/kernel/Registry.h"

namespace quarnds_test {

using host::dsound::test::Device;

inline Device Dev(int mode, const char* description, const char* module = "", bool isDefault = false) {
  Device d;
  d.mode = mode;
  d.description = description;
  d.module = module;
  d.defaultDevice = isDefault;
  return d;
}

// The default output and capture devices and one more of each, all in real
// time on the null back end.
inline std::vector<Device> StandardDevices() {
  return {
      Dev(0, "Primary Sound Driver", "", true),
      Dev(0, "Studio Out", "snd-studio"),
      Dev(1, "Primary Sound Capture Driver", "", true),
      Dev(1, "Studio In", "snd-studio"),
  };
}

inline void ClearSettings() {
  RegDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Quarn\\Studio\\DirectSound");
}

inline std::string StoredText(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kDsSettingsPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char text[256] = {};
  DWORD type = 0, size = sizeof text - 1;
  LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? std::string(text, size) : "<none>";
}

inline DWORD StoredNumber(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kDsSettingsPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xDEAD;
  DWORD value = 0xDEAD, type = 0, size = sizeof value;
  RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

inline void StoreText(const char* name, const std::string& text) {
  HKEY key = nullptr;
  RegCreateKey(HKEY_CURRENT_USER, kDsSettingsPath, &key);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size()));
  RegCloseKey(key);
}

inline void StoreNumber(const char* name, DWORD value) {
  HKEY key = nullptr;
  RegCreateKey(HKEY_CURRENT_USER, kDsSettingsPath, &key);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

inline std::string GuidText(const GUID& g) {
  char text[39];
  DsGuidToText(g, text);
  return text;
}

// The host's answer to a part. The test sets a new one while the stream
// thread may still be inside the last: that one runs to its end on its own
// copy.
class PartAnswer {
 public:
  PartAnswer& operator=(std::function<void(LONG)> answer) {
    auto next = answer ? std::make_shared<const std::function<void(LONG)>>(std::move(answer)) : nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    answer_ = std::move(next);
    return *this;
  }
  void operator()(LONG counter) {
    std::shared_ptr<const std::function<void(LONG)>> answer;
    {
      std::lock_guard<std::mutex> hold(lock_);
      answer = answer_;
    }
    if (answer) (*answer)(counter);
  }

 private:
  std::mutex lock_;
  std::shared_ptr<const std::function<void(LONG)>> answer_;
};

// The host's object of an aggregated driver: it answers PartSwitch with
// `onPart` and holds the driver's inner unknown.
class TestHost : public IOrvuCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IOrvuCallback) {
      *object = static_cast<IOrvuCallback*>(this);
      return S_OK;
    }
    if (iid == IID_IOrvuDriver && inner) return inner->QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  LONG PartSwitch(LONG counter) override {
    ++parts;
    onPart(counter);
    return 0;
  }

  // Makes the driver through the library's factory, aggregated in this
  // object; the driver interface is taken through the outer object.
  IOrvuDriver* MakeDriver() {
    IClassFactory* factory = nullptr;
    const CLSID any = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    if (DllGetClassObject(any, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) return nullptr;
    HRESULT hr = factory->CreateInstance(this, IID_IUnknown, reinterpret_cast<void**>(&inner));
    factory->Release();
    if (hr != S_OK) return nullptr;
    void* driver = nullptr;
    inner->QueryInterface(IID_IOrvuDriver, &driver);
    return static_cast<IOrvuDriver*>(driver);
  }
  // Closes and deletes the driver.
  void DropDriver(IOrvuDriver* driver) {
    if (driver) {
      driver->Close();
      driver->Release();
    }
    if (inner) inner->Release();
    inner = nullptr;
  }

  IUnknown* inner = nullptr;
  std::atomic<LONG> refs{0};
  std::atomic<LONG> parts{0};
  PartAnswer onPart;
};

// Each check starts with the standard devices, no settings and the debugger
// output on, and ends with the device list released.
class QuarnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOST_DEBUG", "1", 1);
    host::dsound::test::SetModulePresent(true);
    host::dsound::test::SetMissingEntryPoint(nullptr);
    host::dsound::test::SetDevices(StandardDevices());
    ClearSettings();
  }
  void TearDown() override {
    host::dsound::test::ResetDevices();
    host::dsound::test::SetModulePresent(true);
    host::dsound::test::SetMissingEntryPoint(nullptr);
  }
  // The debugger output of `run`.
  template <typename F>
  static std::string DebugOutputOf(F&& run) {
    ::testing::internal::CaptureStderr();
    run();
    return ::testing::internal::GetCapturedStderr();
  }
};

// Holds one initialisation of the device list for a check's length.
class DeviceList {
 public:
  DeviceList() : ok_(CDdDevice::DdInitialize()) {}
  ~DeviceList() { CDdDevice::DdUninitialize(); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace quarnds_test
