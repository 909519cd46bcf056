// The built-in drivers: "Null" keeps real time on a timer thread, "ALSA"
// plays the output buffers on an ALSA PCM whose two periods are the two
// buffer halves, and "Test" reports what its script says.
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/asio/Asio.h"
#include "host/asio/TestAsioDriver.h"
#include "host/kernel/Registry.h"

namespace host {
namespace {

// The monotonic clock is the one NullDriver's Run sleeps on, so its deadlines can be computed from
// this value. Setting the system's wall clock does not move it.
uint64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// A real-time policy for the calling thread where the system allows it.
void RaiseToRealTime() {
  // The priority is 20 for root or under an unlimited RLIMIT_RTPRIO, otherwise the smaller of 20
  // and the soft limit: a limit of 10 gives 10, a limit of 95 gives 20.
  rlimit limit{};
  int priority = 20;
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && geteuid() != 0)
    priority = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 20));
  // A limit of 0 grants no real-time priority, so the thread keeps its ordinary policy. A refusal
  // by pthread_setschedparam has the same effect, as its result is ignored and the audio loop runs
  // either way.
  if (priority <= 0) return;
  sched_param param{};
  param.sched_priority = priority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// What every built-in driver shares: reference count, rate, buffers (two
// halves of 32-bit samples per channel), callbacks and sample position.
class DriverBase : public IAsio {
 public:
  explicit DriverBase(REFCLSID clsid) : clsid_(clsid) {}
  virtual ~DriverBase() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // The class id serves as the interface id, so each driver answers to its own clsid_ as well as
    // to IUnknown.
    if (iid == IID_IUnknown || iid == clsid_) {
      *object = static_cast<IAsio*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ no longer exists once the object is deleted.
    const ULONG n = --refs_;
    if (n == 0) {
      // Stopping here, while the object is still whole, lets the virtual call reach the derived
      // stop, which joins the driver's thread. From DriverBase's destructor the call would no
      // longer get there.
      stop();
      delete this;
    }
    return n;
  }

  AsioBool init(void*) override { return 1; }
  AsioError getChannels(long* inputs, long* outputs) override {
    *inputs = Inputs();
    *outputs = Outputs();
    return kAsioOk;
  }
  // Both latencies are one buffer half: the size in use once buffers exist, the preferred size
  // before that.
  AsioError getLatencies(long* input, long* output) override {
    *input = frames_ ? frames_ : Preferred();
    *output = frames_ ? frames_ : Preferred();
    return kAsioOk;
  }
  AsioError getBufferSize(long* minSize, long* maxSize, long* preferred, long* granularity) override {
    *minSize = 64;
    *maxSize = 8192;
    *preferred = Preferred();
    *granularity = -1;  // powers of two
    return kAsioOk;
  }
  AsioError canSampleRate(AsioSampleRate rate) override {
    return rate >= 8000 && rate <= 192000 ? kAsioOk : kAsioNoClock;
  }
  AsioError getSampleRate(AsioSampleRate* rate) override {
    *rate = rate_;
    return kAsioOk;
  }
  AsioError setSampleRate(AsioSampleRate rate) override {
    // The check is a virtual call, so a driver that overrides canSampleRate also decides what is
    // accepted here. A refused rate leaves rate_ as it was.
    if (canSampleRate(rate) != kAsioOk) return kAsioNoClock;
    rate_ = rate;
    return kAsioOk;
  }
  AsioError getClockSources(AsioClockSource* sources, long* count) override {
    // On entry count is the room in the caller's array, on return the number of entries filled.
    // The one source keeps index 0 from the memset, the only index setClockSource accepts.
    if (*count < 1) return kAsioInvalidParameter;
    std::memset(sources, 0, sizeof *sources);
    sources[0].associatedChannel = -1;
    sources[0].associatedGroup = -1;
    sources[0].isCurrentSource = 1;
    std::snprintf(sources[0].name, sizeof sources[0].name, "Internal");
    *count = 1;
    return kAsioOk;
  }
  AsioError setClockSource(long index) override { return index == 0 ? kAsioOk : kAsioInvalidParameter; }
  AsioError getSamplePosition(AsioSamples* position, AsioTimeStamp* systemTime) override {
    *position = AsioSplit(position_.load());
    *systemTime = AsioSplit(stamp_.load());
    return kAsioOk;
  }
  AsioError getChannelInfo(AsioChannelInfo* info) override {
    const long count = info->isInput ? Inputs() : Outputs();
    if (info->channel < 0 || info->channel >= count) return kAsioInvalidParameter;
    info->isActive = 0;
    // A channel is active when the last createBuffers call included it; disposeBuffers empties
    // infos_, after which no channel is.
    for (const AsioBufferInfo& b : infos_)
      if (b.isInput == info->isInput && b.channelNum == info->channel) info->isActive = 1;
    info->channelGroup = 0;
    info->type = info->isInput ? InputType() : OutputType();
    // Names count from 1 while channels count from 0: output channel 0 of the Null driver is "Null
    // Out 1". A longer name is cut to fit the record.
    std::snprintf(info->name, sizeof info->name, "%s %s %ld", Name(), info->isInput ? "In" : "Out", info->channel + 1);
    return kAsioOk;
  }
  AsioError createBuffers(AsioBufferInfo* infos, long count, long frames, AsioCallbacks* callbacks) override {
    if (!callbacks || frames <= 0 || count <= 0) return kAsioInvalidParameter;
    // All channels are checked before anything changes, so a refused call leaves the present
    // buffers and a running thread alone.
    for (long i = 0; i < count; ++i)
      if (infos[i].channelNum < 0 || infos[i].channelNum >= (infos[i].isInput ? Inputs() : Outputs()))
        return kAsioInvalidParameter;
    // The old thread has to end first, because it reads infos_, memory_ and frames_, which are all
    // replaced below.
    disposeBuffers();
    frames_ = frames;
    // The callbacks are copied, so the host's structure need not outlive this call.
    callbacks_ = *callbacks;
    // One block holds every half and starts as silence. Half h of entry i begins at (i * 2 + h) *
    // frames: with 512 frames, half 1 of entry 1 starts at sample 1536. The pointers handed out
    // stay valid until the next createBuffers or disposeBuffers, so the vector must not be resized
    // in between.
    memory_.assign(static_cast<size_t>(count) * 2 * static_cast<size_t>(frames), 0);
    infos_.assign(infos, infos + count);
    // Each address goes both to the host's records and to the driver's own copy, which Half reads
    // later.
    for (long i = 0; i < count; ++i)
      for (int h = 0; h < 2; ++h)
        infos[i].buffers[h] = infos_[static_cast<size_t>(i)].buffers[h] =
            &memory_[(static_cast<size_t>(i) * 2 + static_cast<size_t>(h)) * static_cast<size_t>(frames)];
    return kAsioOk;
  }
  AsioError disposeBuffers() override {
    // This is the derived driver's stop, so its thread is gone before the memory it works on is
    // released.
    stop();
    infos_.clear();
    memory_.clear();
    frames_ = 0;
    return kAsioOk;
  }
  AsioError controlPanel() override { return kAsioOk; }
  AsioError future(long, void*) override { return kAsioInvalidParameter; }
  AsioError start() override { return frames_ ? kAsioOk : kAsioInvalidMode; }
  AsioError stop() override { return kAsioOk; }
  AsioError outputReady() override { return kAsioInvalidParameter; }  // not used: the halves are timed

 protected:
  virtual const char* Name() const = 0;
  virtual long Inputs() const { return 2; }
  virtual long Outputs() const { return 2; }
  virtual long Preferred() const { return 512; }
  virtual AsioSampleType InputType() const { return kAsioInt32LSB; }
  virtual AsioSampleType OutputType() const { return kAsioInt32LSB; }

  // One buffer switch for a half: the host fills it; the position moves on.
  void Switch(long half) {
    const uint64_t now = NowNs();
    // The stamp is stored before the callback and the position moves on after it. A host that asks
    // for the position inside the callback therefore gets the first sample of the half it is
    // filling.
    stamp_.store(now);
    // The callback with time information is preferred when the host supplied one. The record lives
    // on this stack frame, so the host may use it only during the call.
    if (callbacks_.bufferSwitchTimeInfo) {
      AsioTime time{};
      time.timeInfo.speed = 1.0;
      time.timeInfo.systemTime = AsioSplit(now);
      time.timeInfo.samplePosition = AsioSplit(position_.load());
      time.timeInfo.sampleRate = rate_;
      time.timeInfo.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
      callbacks_.bufferSwitchTimeInfo(&time, half, 1);
    } else if (callbacks_.bufferSwitch) {
      callbacks_.bufferSwitch(half, 1);
    }
    position_.fetch_add(static_cast<uint64_t>(frames_));
  }
  // The channel argument is an index into infos_, not a driver channel number; the two differ when
  // the host asks for channels in another order or leaves some out.
  const int32_t* Half(size_t channel, long half) const {
    return static_cast<const int32_t*>(infos_[channel].buffers[half]);
  }

  CLSID clsid_;
  // The count starts at 1 for the creator, which the class factory gives up again after its
  // QueryInterface.
  std::atomic<ULONG> refs_{1};
  double rate_ = 44100;
  // Zero means that no buffers exist; the start methods and the test driver's Fire refuse to work
  // then.
  long frames_ = 0;
  AsioCallbacks callbacks_{};
  std::vector<int32_t> memory_;
  // The host's channel list in its own order, with the buffer addresses filled in by
  // createBuffers.
  std::vector<AsioBufferInfo> infos_;
  // Position and stamp are atomic because the host may read them from its own thread while the
  // driver's thread switches buffers.
  std::atomic<uint64_t> position_{0};
  std::atomic<uint64_t> stamp_{0};
};

// Keeps real time on a timer: a thread sleeps to absolute deadlines one
// half apart and switches there.
class NullDriver : public DriverBase {
 public:
  NullDriver() : DriverBase(CLSID_AsioNull) {}
  // A std::thread that is still joinable ends the program when destroyed, so it is joined here as
  // well. After Release has already stopped the driver this does nothing.
  ~NullDriver() override { stop(); }
  AsioError start() override {
    if (!frames_) return kAsioInvalidMode;
    // A second start while the thread exists is accepted and changes nothing.
    if (thread_.joinable()) return kAsioOk;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return kAsioOk;
  }
  AsioError stop() override {
    // The flag is cleared first, then the join waits for the current sleep or callback to finish,
    // so no callback runs after the return. Call it from a thread other than the one running the
    // callbacks, since a thread cannot join itself.
    running_ = false;
    if (thread_.joinable()) thread_.join();
    return kAsioOk;
  }

 protected:
  const char* Name() const override { return "Null"; }

 private:
  void Run() {
    RaiseToRealTime();
    const uint64_t origin = NowNs();
    uint64_t parts = 0;
    long half = 0;
    while (running_) {
      ++parts;
      // Each deadline is computed from the origin rather than from the previous one, so rounding
      // does not add up. With 512 frames at 44100 Hz the first is due after about 11.61 ms and the
      // 441st after exactly 5.12 s. A late callback makes the next sleeps shorter or skips them
      // until the schedule is met again.
      const uint64_t due = origin + static_cast<uint64_t>(static_cast<double>(parts * static_cast<uint64_t>(frames_)) *
                                                          1e9 / rate_);
      timespec t{static_cast<time_t>(due / 1000000000u), static_cast<long>(due % 1000000000u)};
      // The deadline is absolute, so a sleep broken by a signal is repeated with the same value
      // and loses no time.
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
      }
      // The flag may have been cleared during the sleep; checking again spares the host a callback
      // while stop is waiting.
      if (!running_) break;
      Switch(half);
      half ^= 1;
    }
  }
  std::atomic<bool> running_{false};
  std::thread thread_;
};

// Plays the two output channels on an ALSA PCM (HOST_ASIO_ALSA names the
// device, "default" otherwise) with two periods of one half each: after a
// half is filled by the host it is written, which waits while the other
// period plays.
class AlsaDriver : public DriverBase {
 public:
  AlsaDriver() : DriverBase(CLSID_AsioAlsa) {}
  ~AlsaDriver() override {
    // The thread must be joined before the PCM it writes to is closed.
    stop();
    if (pcm_) snd_pcm_close(pcm_);
  }
  AsioBool init(void*) override {
    const char* name = std::getenv("HOST_ASIO_ALSA");
    // An unset or empty variable selects "default". Mode 0 opens the PCM for blocking writes, and
    // that blocking is what paces Run. On failure pcm_ is set to null, which canSampleRate and
    // start test for.
    if (snd_pcm_open(&pcm_, name && *name ? name : "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      pcm_ = nullptr;
      return 0;
    }
    return 1;
  }
  AsioError canSampleRate(AsioSampleRate rate) override {
    if (!pcm_) return kAsioNotPresent;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(pcm_, hw);
    // The rate is tested against everything the device can do, not against the current setup, and
    // direction 0 asks for that rate exactly. Since setSampleRate goes through this check, it
    // succeeds only after init has opened the device.
    return snd_pcm_hw_params_test_rate(pcm_, hw, static_cast<unsigned>(rate), 0) == 0 ? kAsioOk : kAsioNoClock;
  }
  AsioError start() override {
    if (!frames_ || !pcm_) return kAsioInvalidMode;
    if (thread_.joinable()) return kAsioOk;
    // The device is set up anew on each start, so changes of rate or buffer size made while
    // stopped take effect here. The thread begins only once that has worked.
    if (Configure() != 0) return kAsioHwMalfunction;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return kAsioOk;
  }
  AsioError stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    // The drop discards what is still queued, so sound ends at once instead of playing out. It
    // comes after the join so that it does not run beside a write on the other thread.
    if (pcm_) snd_pcm_drop(pcm_);
    return kAsioOk;
  }

 protected:
  const char* Name() const override { return "ALSA"; }
  // With no inputs, createBuffers refuses any request that contains an input channel.
  long Inputs() const override { return 0; }

 private:
  int Configure() {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(pcm_, hw);
    unsigned rate = static_cast<unsigned>(rate_);
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(frames_);
    unsigned periods = 2;
    // The format matches the 32-bit little-endian samples OutputType reports, so samples go out
    // unconverted. Rate, period and period count take the closest value the device offers; any
    // step that fails ends the setup.
    if (snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S32_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm_, hw, 2) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr) < 0 ||
        snd_pcm_hw_params_set_periods_near(pcm_, hw, &periods, nullptr) < 0 || snd_pcm_hw_params(pcm_, hw) < 0)
      return -1;
    return snd_pcm_prepare(pcm_) < 0 ? -1 : 0;
  }
  void Run() {
    RaiseToRealTime();
    // One half for both channels, allocated once before the loop so that the loop itself allocates
    // nothing.
    std::vector<int32_t> frame(static_cast<size_t>(frames_) * 2);
    long half = 0;
    while (running_) {
      Switch(half);
      // Interleave the output channels of this half.
      std::fill(frame.begin(), frame.end(), 0);
      for (size_t i = 0; i < infos_.size(); ++i) {
        // The frame has room for two channels only. A channel the host made no buffer for is never
        // copied, and the fill above keeps it silent instead of repeating the previous half.
        if (infos_[i].isInput || infos_[i].channelNum > 1) continue;
        const int32_t* s = Half(i, half);
        // Sample f of channel c lands at f * 2 + c, so sample 3 of channel 1 goes to slot 7.
        for (long f = 0; f < frames_; ++f) frame[static_cast<size_t>(f) * 2 + infos_[i].channelNum] = s[f];
      }
      snd_pcm_sframes_t left = frames_;
      const int32_t* p = frame.data();
      while (left > 0 && running_) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, static_cast<snd_pcm_uframes_t>(left));
        if (n < 0) {
          // After an underrun or a suspend that could be recovered, the same frames are offered
          // again, as neither left nor p has moved.
          if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) break;
          continue;
        }
        // A write may take only part of the half. The result counts frames while p steps over
        // samples, two per frame: if 200 of 512 are taken, 312 remain and p moves by 400.
        left -= n;
        p += n * 2;
      }
      half ^= 1;
    }
  }
  snd_pcm_t* pcm_ = nullptr;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

// Each TestDriver copies the script when it is created, so a test sets it before that; later
// changes reach only the next driver.
TestAsioScript gScript;
TestAsioLog gLog;
std::mutex gTestLock;
class TestDriver;
// The most recently created test driver that still exists, or null; the free functions below act
// on it. gTestLock guards the pointer.
TestDriver* gLastTest = nullptr;

// Has no thread of its own: buffer switches happen when a test calls Fire, on the test's thread.
// Answers come from the script copy, and calls are noted in gLog.
class TestDriver : public DriverBase {
 public:
  TestDriver() : DriverBase(CLSID_AsioTest), script_(gScript) {
    std::lock_guard<std::mutex> lock(gTestLock);
    gLastTest = this;
    // Every new driver starts with a fresh log. The object is assigned in place, so a reference
    // from TestAsioDriverLog stays valid but loses the earlier entries.
    gLog = TestAsioLog{};
  }
  ~TestDriver() override {
    std::lock_guard<std::mutex> lock(gTestLock);
    // If a newer driver has already taken the place, the older one leaves the pointer alone as it
    // goes.
    if (gLastTest == this) gLastTest = nullptr;
  }
  AsioBool init(void*) override { return script_.initResult ? 1 : 0; }
  AsioError getLatencies(long* input, long* output) override {
    *input = script_.inputLatency;
    *output = script_.outputLatency;
    return kAsioOk;
  }
  AsioError canSampleRate(AsioSampleRate rate) override {
    // Only the listed rates pass, compared exactly, and the base range does not apply: 44100.5 is
    // refused unless the script names it.
    for (double r : script_.rates)
      if (r == rate) return kAsioOk;
    return kAsioNoClock;
  }
  AsioError setSampleRate(AsioSampleRate rate) override {
    const AsioError e = DriverBase::setSampleRate(rate);
    if (e == kAsioOk) gLog.rate = rate;
    return e;
  }
  AsioError getClockSources(AsioClockSource* sources, long* count) override {
    // No more entries are written than the caller has room for: room for 1 with 3 scripted sources
    // yields 1, and room for 0 yields 0 without an error.
    const long n = std::min(*count, script_.clockSources);
    for (long i = 0; i < n; ++i) {
      std::memset(&sources[i], 0, sizeof sources[i]);
      sources[i].index = static_cast<int32_t>(i);
      // The log doubles as the state here: setClockSource stores the choice in it, and a new
      // driver's fresh log resets that choice.
      sources[i].isCurrentSource = i == gLog.clockSource;
      std::snprintf(sources[i].name, sizeof sources[i].name, "Clock %ld", i + 1);
    }
    *count = n;
    return kAsioOk;
  }
  AsioError setClockSource(long index) override {
    if (index < 0 || index >= script_.clockSources) return kAsioInvalidParameter;
    gLog.clockSource = index;
    return kAsioOk;
  }
  AsioError createBuffers(AsioBufferInfo* infos, long count, long frames, AsioCallbacks* callbacks) override {
    // A scripted failure returns before the base class is reached, so existing buffers are neither
    // stopped nor disposed.
    if (script_.createBuffersResult != kAsioOk) return script_.createBuffersResult;
    return DriverBase::createBuffers(infos, count, frames, callbacks);
  }
  AsioError future(long selector, void* argument) override {
    switch (selector) {
      case kAsioCanTimeCode:
        // Supported selectors answer kAsioSuccess, which is not kAsioOk; a host comparing with
        // zero would read it as a failure.
        return script_.canTimeCode ? kAsioSuccess : kAsioNotPresent;
      case kAsioEnableTimeCodeRead:
      case kAsioDisableTimeCodeRead:
        return script_.enableTimeCode ? kAsioSuccess : kAsioNotPresent;
      case kAsioSetInputMonitor:
        if (!script_.inputMonitor || !argument) return kAsioNotPresent;
        // The record is copied, because the argument belongs to the caller.
        gLog.monitors.push_back(*static_cast<AsioInputMonitor*>(argument));
        return kAsioSuccess;
      default:
        return kAsioInvalidParameter;
    }
  }
  AsioError start() override {
    const AsioError e = DriverBase::start();
    // Only accepted starts count; without buffers the base class refuses and the log stays
    // unchanged.
    if (e == kAsioOk) ++gLog.starts;
    return e;
  }
  AsioError stop() override {
    // Counts internal calls too, since createBuffers, disposeBuffers and the last Release each
    // stop the driver. The sequence createBuffers, start, stop, disposeBuffers, last Release logs
    // 4 stops.
    ++gLog.stops;
    return kAsioOk;
  }
  AsioError outputReady() override {
    ++gLog.outputReadies;
    return kAsioOk;
  }
  bool Fire(long half, AsioTime* time) {
    if (!frames_) return false;
    // The test's time record is passed on as it is. Without one, or when the host gave no callback
    // for it, the plain callback is used. The direct flag is 0 here, where the timed drivers pass
    // 1.
    if (time && callbacks_.bufferSwitchTimeInfo)
      callbacks_.bufferSwitchTimeInfo(time, half, 0);
    else if (callbacks_.bufferSwitch)
      callbacks_.bufferSwitch(half, 0);
    position_.fetch_add(static_cast<uint64_t>(frames_));
    return true;
  }
  // Answers 0 when there are no buffers or no message callback, which a test cannot tell from a
  // host that answered 0.
  long Message(long selector, long value) {
    return frames_ && callbacks_.asioMessage ? callbacks_.asioMessage(selector, value, nullptr, nullptr) : 0;
  }
  void RateChanged(double rate) {
    if (callbacks_.sampleRateDidChange) callbacks_.sampleRateDidChange(rate);
  }

 protected:
  const char* Name() const override { return script_.channelNamePrefix; }
  long Inputs() const override { return script_.inputs; }
  long Outputs() const override { return script_.outputs; }
  long Preferred() const override { return script_.preferredSize; }
  AsioSampleType InputType() const override { return script_.inputType; }
  AsioSampleType OutputType() const override { return script_.outputType; }

 private:
  TestAsioScript script_;
};

// One static factory per driver type, never deleted, so its reference counts are constant and
// QueryInterface need not add one.
template <class Driver>
class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* d = new Driver;
    // The new object starts with count 1. A successful query makes it 2 and the Release below
    // leaves the caller's 1; after a failed query the same Release deletes the object.
    const HRESULT hr = d->QueryInterface(iid, object);
    d->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

template <class Driver>
HRESULT ClassObject(REFCLSID clsid, REFCLSID own, REFIID iid, LPVOID* object) {
  static Factory<Driver> factory;
  if (clsid != own) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}
// These three plain functions give each instance of the template the signature the server table
// needs.
HRESULT STDAPICALLTYPE NullClassObject(REFCLSID c, REFIID i, LPVOID* o) {
  return ClassObject<NullDriver>(c, CLSID_AsioNull, i, o);
}
HRESULT STDAPICALLTYPE AlsaClassObject(REFCLSID c, REFIID i, LPVOID* o) {
  return ClassObject<AlsaDriver>(c, CLSID_AsioAlsa, i, o);
}
HRESULT STDAPICALLTYPE TestClassObject(REFCLSID c, REFIID i, LPVOID* o) {
  return ClassObject<TestDriver>(c, CLSID_AsioTest, i, o);
}

}  // namespace

TestAsioScript& TestAsioDriverScript() { return gScript; }
TestAsioLog& TestAsioDriverLog() { return gLog; }

bool TestAsioFireSwitch(long half, AsioTime* time) {
  TestDriver* d;
  {
    std::lock_guard<std::mutex> lock(gTestLock);
    // The lock covers only the read of the pointer. The host's callback may then call the other
    // test functions, which take this non-recursive mutex themselves. The caller must keep the
    // driver alive until Fire returns.
    d = gLastTest;
  }
  return d && d->Fire(half, time);
}
long TestAsioSendMessage(long selector, long value) {
  // Here the lock is held while the host's callback runs, so that callback must not call these
  // test functions or release the last reference to a test driver. The same holds for
  // TestAsioRateChanged.
  std::lock_guard<std::mutex> lock(gTestLock);
  return gLastTest ? gLastTest->Message(selector, value) : 0;
}
void TestAsioRateChanged(double rate) {
  std::lock_guard<std::mutex> lock(gTestLock);
  if (gLastTest) gLastTest->RateChanged(rate);
}

bool RegisterBuiltInAsioDrivers() {
  struct Entry {
    const char* name;
    const char* server;
    const CLSID* clsid;
    LPFNGETCLASSOBJECT get;
  } entries[] = {
      {"ALSA", "asio-alsa", &CLSID_AsioAlsa, AlsaClassObject},
      {"Null", "asio-null", &CLSID_AsioNull, NullClassObject},
      {"Test", "asio-test", &CLSID_AsioTest, TestClassObject},
  };
  // The servers are registered once per process, while the class and registry entries below are
  // written on every call.
  static std::once_flag servers;
  std::call_once(servers, [&] {
    for (const Entry& e : entries) RegisterComServer(e.server, e.get, nullptr);
  });
  bool ok = true;
  for (const Entry& e : entries) {
    // The call stands before "&& ok" so that it still runs after an earlier failure: one refused
    // entry makes the result false but does not keep the others from being listed.
    ok = RegisterComClass(*e.clsid, e.server) && ok;
    HKEY key = nullptr;
    const std::string path = std::string("SOFTWARE\\ASIO\\") + e.name;
    if (RegCreateKey(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    const std::string text = GuidText(*e.clsid);
    // The length includes the terminating null, as REG_SZ data expects.
    ok = RegSetValueEx(key, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS &&
         ok;
    RegCloseKey(key);
  }
  return ok;
}

}  // namespace host
