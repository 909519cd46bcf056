// Helpers of the driver library's tests: a window that logs what the
// library posts, unit tables shaped like trelvo's, a play unit on the null
// device whose buffers are refilled as they return, and a recorder of what
// arrives on a loopback MIDI input.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Vexio35/Vexio35.h"
#include "host/kernel/Time.h"
#include "host/mm/Midi.h"
#include "host/mm/Timer.h"
#include "host/mm/WaveIn.h"
#include "host/mm/WaveOut.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace vextest {

// trelvo's records are larger than the heads the library reads.
struct PlayUnit : AudioOutUnitHead {
  BYTE more[300];
};
struct RecordUnit : AudioInUnitHead {
  BYTE more[120];
};

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  double value;  // 963 with word 0: the speed read when the message was handled
  int64_t ms;
};

// A window of the test thread that logs the library's messages.
class HostWindow {
 public:
  HostWindow() {
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "VexTestWindow";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowEx(0, "VexTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Current() = this;
  }
  ~HostWindow() {
    Pump();
    Current() = nullptr;
    DestroyWindow(hwnd);
  }

  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // Pumps until `done` holds or the time runs out.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    int64_t end = host::MonotonicMilliseconds() + timeoutMs;
    while (host::MonotonicMilliseconds() < end) {
      Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Pump();
    return done();
  }
  void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
  }

  std::vector<Posted> Of(UINT message, std::optional<WPARAM> word = std::nullopt) const {
    std::vector<Posted> out;
    for (const Posted& p : log)
      if (p.message == message && (!word || p.wParam == *word)) out.push_back(p);
    return out;
  }

  HWND hwnd = nullptr;
  std::vector<Posted> log;

 private:
  static HostWindow*& Current() {
    static HostWindow* current = nullptr;
    return current;
  }
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    HostWindow* self = Current();
    if (self && h == self->hwnd && msg >= 957) {
      double v = (msg == VEX_MSG_SYNC && w == 0 && l) ? *reinterpret_cast<const double*>(l) : 0.0;
      self->log.push_back(Posted{msg, w, l, v, host::MonotonicMilliseconds()});
    }
    return DefWindowProc(h, msg, w, l);
  }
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

// Buffers of a play unit opened through the library; a returned buffer is
// refilled (by `fill`) and written again while `refill` holds.
class UnitBuffers {
 public:
  UnitBuffers(AudioOutUnitHead* unit, size_t count, size_t bytes) : unit_(unit), data_(count), headers_(count) {
    for (size_t i = 0; i < count; ++i) {
      data_[i].assign(bytes, 0);
      headers_[i].lpData = reinterpret_cast<LPSTR>(data_[i].data());
      headers_[i].dwBufferLength = static_cast<DWORD>(bytes);
    }
  }
  ~UnitBuffers() { Release(); }

  MMRESULT PrepareAll() {
    for (auto& h : headers_)
      if (MMRESULT r = DLLwaveOutPrepareHeader(unit_, unit_->pu_Handle, &h, sizeof h)) return r;
    return MMSYSERR_NOERROR;
  }
  void Fill(size_t i) {
    if (fill) fill(data_[i]);
  }
  MMRESULT WriteAll() {
    for (size_t i = 0; i < headers_.size(); ++i) {
      Fill(i);
      if (MMRESULT r = DLLwaveOutWrite(unit_, unit_->pu_Handle, &headers_[i], sizeof(WAVEHDR))) return r;
    }
    return MMSYSERR_NOERROR;
  }
  // What the installed callback does with a returned header. The refill
  // comes first and the count last, under the lock: a waiter that sees the
  // count may destroy this object at once.
  void Returned(LPWAVEHDR h) {
    const int64_t now = host::MonotonicMilliseconds();
    if (refill) {
      size_t i = static_cast<size_t>(h - headers_.data());
      Fill(i);
      DLLwaveOutWrite(unit_, unit_->pu_Handle, h, sizeof(WAVEHDR));
    }
    std::lock_guard<std::mutex> lock(m_);
    returned_.push_back(h);
    times_.push_back(now);
    cv_.notify_all();
  }
  bool WaitReturned(size_t n, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return returned_.size() >= n; });
  }
  std::vector<LPWAVEHDR> ReturnedHeaders() {
    std::lock_guard<std::mutex> lock(m_);
    return returned_;
  }
  std::vector<int64_t> ReturnTimes() {
    std::lock_guard<std::mutex> lock(m_);
    return times_;
  }
  // Stops the refill, resets and unprepares.
  void Release() {
    if (released_ || !unit_->pu_Handle) return;
    released_ = true;
    refill = false;
    DLLwaveOutReset(unit_, unit_->pu_Handle);
    WaitReturned(0);
    for (auto& h : headers_) {
      for (int i = 0; i < 200 && (h.dwFlags & WHDR_INQUEUE); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      DLLwaveOutUnprepareHeader(unit_, unit_->pu_Handle, &h, sizeof h);
    }
  }
  WAVEHDR& Header(size_t i) { return headers_[i]; }
  std::vector<BYTE>& Data(size_t i) { return data_[i]; }

  std::atomic<bool> refill{false};
  std::function<void(std::vector<BYTE>&)> fill;

 private:
  AudioOutUnitHead* unit_;
  std::vector<std::vector<BYTE>> data_;
  std::vector<WAVEHDR> headers_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<LPWAVEHDR> returned_;
  std::vector<int64_t> times_;
  bool released_ = false;
};

// The buffers that the installed callback hands on (one test at a time).
inline UnitBuffers*& CurrentBuffers() {
  static UnitBuffers* current = nullptr;
  return current;
}
inline void BufferDone(HWAVEOUT, LPWAVEHDR header, DWORD_PTR) {
  if (UnitBuffers* b = CurrentBuffers()) b->Returned(header);
}

struct MidiEvent {
  DWORD message;
  DWORD stamp;
  int64_t ms;
};

// What arrives on a loopback input port.
class MidiListener {
 public:
  explicit MidiListener(UINT port) {
    if (midiInOpen(&in_, port, reinterpret_cast<DWORD_PTR>(&Callback), reinterpret_cast<DWORD_PTR>(this),
                   CALLBACK_FUNCTION) == MMSYSERR_NOERROR)
      midiInStart(in_);
  }
  ~MidiListener() {
    if (!in_) return;
    midiInReset(in_);
    midiInClose(in_);
  }
  bool ok() const { return in_ != nullptr; }
  std::vector<MidiEvent> Events() {
    std::lock_guard<std::mutex> lock(m_);
    return events_;
  }
  std::vector<MidiEvent> Events(BYTE status) {
    std::vector<MidiEvent> out;
    for (const MidiEvent& e : Events())
      if ((e.message & 0xFF) == status) out.push_back(e);
    return out;
  }
  bool WaitFor(BYTE status, size_t n, int timeoutMs = 5000) {
    int64_t end = host::MonotonicMilliseconds() + timeoutMs;
    while (Events(status).size() < n && host::MonotonicMilliseconds() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Events(status).size() >= n;
  }

 private:
  static void CALLBACK Callback(HMIDIIN, UINT msg, DWORD_PTR self, DWORD_PTR p1, DWORD_PTR p2) {
    if (msg != MIM_DATA) return;
    auto* l = reinterpret_cast<MidiListener*>(self);
    std::lock_guard<std::mutex> lock(l->m_);
    l->events_.push_back(MidiEvent{static_cast<DWORD>(p1), static_cast<DWORD>(p2), host::MonotonicMilliseconds()});
  }
  HMIDIIN in_ = nullptr;
  std::mutex m_;
  std::vector<MidiEvent> events_;
};

}  // namespace vextest
