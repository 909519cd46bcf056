// Helpers of the multimedia tests: a recorder of device callbacks that a
// test waits on (always with a time-out), environment settings restored at
// the end of a test, and WAV files written and read field by field.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Time.h"
#include "host/mm/MmSystem.h"

namespace mmtest {

struct Event {
  UINT message;
  DWORD_PTR param1;
  DWORD_PTR param2;
  DWORD flags;  // the header's flags as the callback saw them (0 without a header)
  std::thread::id thread;
  int64_t ms;
};

// Records every callback; a test waits for a number of events.
class Recorder {
 public:
  // Of the callback type of the device's handle.
  template <typename Device>
  static void CALLBACK Callback(Device, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2) {
    auto* r = reinterpret_cast<Recorder*>(instance);
    r->Add(message, p1, p2);
  }

  // Set to look at the header flags of WOM_DONE / WIM_DATA.
  bool headersAreWave = true;
  // Called inside the callback (after recording), on the device's thread.
  std::function<void(const Event&)> onEvent;

  void Add(UINT message, DWORD_PTR p1, DWORD_PTR p2) {
    Event e{message, p1, p2, 0, std::this_thread::get_id(), host::MonotonicMilliseconds()};
    if ((message == MM_WOM_DONE || message == MM_WIM_DATA) && p1) e.flags = reinterpret_cast<WAVEHDR*>(p1)->dwFlags;
    if ((message == MM_MOM_DONE || message == MM_MIM_LONGDATA) && p1) e.flags = reinterpret_cast<MIDIHDR*>(p1)->dwFlags;
    {
      std::lock_guard<std::mutex> lock(m_);
      events_.push_back(e);
    }
    cv_.notify_all();
    if (onEvent) onEvent(e);
  }

  // Waits until `count` events of `message` arrived; false after the time-out.
  bool WaitFor(UINT message, size_t count, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return CountLocked(message) >= count; });
  }

  size_t Count(UINT message) {
    std::lock_guard<std::mutex> lock(m_);
    return CountLocked(message);
  }

  std::vector<Event> Of(UINT message) {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<Event> out;
    for (const Event& e : events_)
      if (e.message == message) out.push_back(e);
    return out;
  }

  DWORD_PTR Instance() { return reinterpret_cast<DWORD_PTR>(this); }
  template <typename Device>
  DWORD_PTR Function() {
    return reinterpret_cast<DWORD_PTR>(&Recorder::Callback<Device>);
  }

 private:
  size_t CountLocked(UINT message) const {
    size_t n = 0;
    for (const Event& e : events_) n += e.message == message;
    return n;
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// Sets environment variables for one test and restores them after it.
class ScopedEnv {
 public:
  ScopedEnv& Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
    return *this;
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline WAVEFORMATEX Pcm(int channels, int rate, int bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = static_cast<WORD>(bits);
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

// Monotonic times taken just before and just after an action, and what it
// returned: what the action did happened between the two, however long a
// loaded machine kept the test from running around it (or in a sleep).
struct Span {
  int64_t before = 0;
  int64_t after = 0;
  MMRESULT result = MMSYSERR_NOERROR;
};
template <typename F>
Span Around(F&& action) {
  Span s;
  s.before = host::MonotonicNanoseconds();
  s.result = action();
  s.after = host::MonotonicNanoseconds();
  return s;
}

// The fewest and the most frames that a clock at `rate` ran from a moment
// within `from` to one within `to`.
inline int64_t FewestFrames(const Span& from, const Span& to, int rate) {
  return std::max<int64_t>(0, (to.before - from.after) * rate / 1000000000);
}
inline int64_t MostFrames(const Span& from, const Span& to, int rate) {
  return ((to.after - from.before) * rate + 999999999) / 1000000000;
}

// A fresh folder under $TMPDIR for one test.
inline std::string TempFolder(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/mm-" + name + "-XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back(0);
  const char* made = mkdtemp(buf.data());
  return made ? made : "";
}

inline void Put16(std::vector<BYTE>& v, uint32_t x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}
inline void Put32(std::vector<BYTE>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
}
inline uint32_t Get32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// A PCM WAV file image.
inline std::vector<BYTE> WavImage(int channels, int rate, int bits, const std::vector<BYTE>& data) {
  std::vector<BYTE> v;
  v.insert(v.end(), {'R', 'I', 'F', 'F'});
  Put32(v, static_cast<uint32_t>(36 + data.size() + (data.size() & 1)));
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(v, 16);
  Put16(v, WAVE_FORMAT_PCM);
  Put16(v, static_cast<uint32_t>(channels));
  Put32(v, static_cast<uint32_t>(rate));
  Put32(v, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(v, static_cast<uint32_t>(channels * bits / 8));
  Put16(v, static_cast<uint32_t>(bits));
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  Put32(v, static_cast<uint32_t>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
  if (data.size() & 1) v.push_back(0);
  return v;
}

inline bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline std::vector<BYTE> ReadFile(const std::string& path) {
  std::vector<BYTE> v;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return v;
  BYTE buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  std::fclose(f);
  return v;
}

// The data chunk of a WAV image (empty when there is none).
inline std::vector<BYTE> WavData(const std::vector<BYTE>& image) {
  size_t pos = 12;
  while (pos + 8 <= image.size()) {
    uint32_t size = Get32(&image[pos + 4]);
    if (std::memcmp(&image[pos], "data", 4) == 0) {
      size_t end = std::min(image.size(), pos + 8 + size);
      return std::vector<BYTE>(image.begin() + static_cast<long>(pos + 8), image.begin() + static_cast<long>(end));
    }
    pos += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace mmtest
