/*
 * Runs an ASIO driver as an audio engine. Open loads the chosen driver, creates its double buffers
 * and wires them into transfer sets; after that the driver's own callback drives the work, and
 * BufferSwitch renders one part of driverBuffer frames at a time. The callbacks carry no object
 * pointer, so they reach the engine through gCurrent, which Open sets and Close clears. streaming_
 * steers the callback: 0 does nothing, 1 streams, and -1 runs for monitoring alone. The driver
 * must be running before either yields sound, and Close stops it before the buffers go.
 */
#include "kestrom/audio/AsioDriver.h"

#include <algorithm>
#include <cstring>

#include "host/base/Debug.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/platform/Alerts.h"

namespace {

AsioDriver* gCurrent = nullptr;  // the engine the callbacks reach
// The rate the driver last announced through its callback. ApplyClockSource takes it and puts 0
// back, which stands for no announcement.
int32_t gReportedRate = 0;
// Caps on the channels Open uses, where 0 means no cap. SelectAsioDriverItem sets them, and Open
// clears one that exceeds what the driver has.
int32_t gInputLimit = 0, gOutputLimit = 0;
int32_t gRecordOffsetFactor = 0;
// Keeps ShowDriverSetup from being entered again while the driver's control panel is still open.
int gPanelNesting = 0;
constexpr double kStandardRates[4] = {44100, 48000, 88200, 96000};
constexpr int32_t kTimeCodeOrigin = 5760000;

void OnBufferSwitch(long half, AsioBool) {
  if (gCurrent) gCurrent->BufferSwitch(half, nullptr);
}
AsioTime* OnBufferSwitchTimeInfo(AsioTime* time, long half, AsioBool) {
  if (gCurrent) gCurrent->BufferSwitch(half, time);
  return nullptr;
}
void OnRateChange(AsioSampleRate rate) { gReportedRate = static_cast<int32_t>(rate); }
long OnMessage(long selector, long value, void*, double*) { return gCurrent ? gCurrent->Message(selector, value) : 0; }
// Static because the driver holds on to the address given to createBuffers until the buffers are
// disposed of. The order of the entries is fixed by the ASIO structure.
AsioCallbacks gCallbacks = {OnBufferSwitch, OnRateChange, OnMessage, OnBufferSwitchTimeInfo};

// Milliseconds of the driver's nanosecond stamp, as the host reads it.
double StampMs(uint64_t stamp) {
  // Joining the halves this way equals stamp >> 20, a count of 2^20 ns units of 1.048576 ms each.
  // A stamp of 1,048,576,000 ns gives 1000 units, or 1048.576 ms.
  const uint32_t hi = static_cast<uint32_t>(stamp >> 32), lo = static_cast<uint32_t>(stamp);
  return static_cast<double>((static_cast<uint64_t>(hi) << 12) | (lo >> 20)) * 1.048576;
}

}  // namespace

int32_t& AsioReportedRate() { return gReportedRate; }
int32_t& AsioInputLimit() { return gInputLimit; }
int32_t& AsioOutputLimit() { return gOutputLimit; }

AsioDriver::AsioDriver() = default;
AsioDriver::~AsioDriver() { Close(); }

// Returns 0 or an error: -10201 for no chosen name, -10202 for a name not in the list, -1000 if
// the object can't be created, -999 if init refuses, else the code of the step that failed. Once
// the driver object exists, each failure goes through Close, so nothing stays half open.
int32_t AsioDriver::Open() {
  Close();
  if (EngineSettings* block = DriverSettingsBlock(kKindAsio)) settings = block;
  const char* name = ChosenDriverName(kKindAsio);
  if (!name || !*name) return -10201;
  if (AsioDriverCount() == 0) LoadAsioDriverList();
  const int index = FindAsioDriver(name);
  if (index < 0) {
    NoteAsioDriverNotFound(name);
    return -10202;
  }
  entry_ = AsioDriverList()[index];
  gCurrent = this;
  CoInitialize(nullptr);
  void* object = nullptr;
  // ASIO drivers use their class id as the interface id too, hence the same value twice.
  if (FAILED(CoCreateInstance(entry_.clsid, nullptr, CLSCTX_INPROC_SERVER, entry_.clsid, &object)) || !object) {
    gCurrent = nullptr;
    return -1000;
  }
  asio_ = static_cast<IAsio*>(object);
  if (!asio_->init(nullptr)) {
    Close();
    return -999;
  }
  ForgetAsioNotFoundText();
  Sleep(50);
  auto fail = [&](int32_t code) {
    Close();
    return code;
  };

  rateCount_ = 0;
  for (double r : kStandardRates)
    if (asio_->canSampleRate(r) == kAsioOk) rates_[rateCount_++] = static_cast<int32_t>(r);
  // Keeps the rate list from being empty when the driver accepts none of the probed rates.
  if (rateCount_ == 0) rates_[rateCount_++] = 44100;

  // Goes in as the capacity of clocks_ and comes back as the number of sources.
  long clocks = 32;
  const AsioError clockResult = asio_->getClockSources(clocks_, &clocks);
  // A count of 1 to 31 is accepted even with an error result, since it shows that the driver did
  // change the 32 passed in.
  if (clockResult == kAsioOk || (clocks >= 1 && clocks <= 31)) {
    clockCount_ = static_cast<int32_t>(std::clamp<long>(clocks, 0, 32));
    // The saved index may exceed this driver's list and then falls back to 0. With no clocks at
    // all the next test fails as well, so clocks_ isn't read.
    if (settings->clockSource >= clockCount_) settings->clockSource = 0;
    if (settings->clockSource < clockCount_ && !clocks_[settings->clockSource].isCurrentSource)
      asio_->setClockSource(settings->clockSource);
  }

  long inputs = 0, outputs = 0;
  if (const AsioError e = asio_->getChannels(&inputs, &outputs)) return fail(e);
  inputs = std::min<long>(inputs, 2);
  outputs = std::min<long>(outputs, 8);
  // With 2 inputs, a limit of 1 leaves one input, while a limit of 4 is dropped to 0 and both are
  // used. Outputs follow the same rule.
  if (gInputLimit > 0 && gInputLimit <= inputs) inputs = gInputLimit; else if (gInputLimit > inputs) gInputLimit = 0;
  if (gOutputLimit > 0 && gOutputLimit <= outputs) outputs = gOutputLimit; else if (gOutputLimit > outputs) gOutputLimit = 0;

  long inLatency = 0, outLatency = 0, minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
  asio_->getLatencies(&inLatency, &outLatency);
  if (const AsioError e = asio_->getBufferSize(&minSize, &maxSize, &preferred, &granularity)) return fail(e);
  const int32_t d = static_cast<int32_t>(preferred);
  if (d <= 0) return fail(kAsioInvalidMode);
  inputCount = static_cast<int32_t>(inputs);
  outputCount = static_cast<int32_t>(outputs);
  requestedTracks = settings->tracks;

  // Inputs come first, then outputs. The transfer sets and ClearOutputBuffers rely on this when
  // they look for output j at inputCount + j.
  bufferCount_ = 0;
  for (long i = 0; i < inputs; ++i) buffers_[bufferCount_++] = {1, i, {nullptr, nullptr}};
  for (long j = 0; j < outputs; ++j) buffers_[bufferCount_++] = {0, j, {nullptr, nullptr}};
  if (const AsioError e = asio_->createBuffers(buffers_, bufferCount_, d, &gCallbacks)) {
    // Close takes a nonzero count as a sign that buffers exist, so it is cleared here to keep
    // Close from disposing of buffers that were never created.
    bufferCount_ = 0;
    return fail(e);
  }
  // Asked again because the latencies can depend on the buffers just created. Neither is taken as
  // less than one buffer.
  asio_->getLatencies(&inLatency, &outLatency);
  driverBuffer = d;
  inputLatency = std::max<int32_t>(static_cast<int32_t>(inLatency), d);
  outputLatency = std::max<int32_t>(static_cast<int32_t>(outLatency), d);

  // Sets 0/1 both directions of a half, 2/3 outputs only, 4 none.
  for (auto& set : sets_)
    for (AudioTransfer& t : set) t = AudioTransfer{};
  // Half 1, for example, fills set 1 with its inputs and outputs and set 3 with the same outputs
  // alone. Set 4 keeps the empty transfers from the loop above.
  for (int h = 0; h < 2; ++h) {
    AudioTransfer& in = sets_[h][0];
    in.channels = inputCount;
    for (int32_t i = 0; i < inputCount; ++i) in.channel[i] = {buffers_[i].buffers[h], d, {0, 0}};
    for (int s : {h, h + 2}) {
      AudioTransfer& out = sets_[s][1];
      out.channels = outputCount;
      for (int32_t j = 0; j < outputCount; ++j) out.channel[j] = {buffers_[inputCount + j].buffers[h], d, {0, 0}};
    }
  }
  if (const int32_t r = AudioEngine::Open()) return fail(r);

  wideInput_ = false;
  for (int32_t i = 0; i < inputCount; ++i) {
    AsioChannelInfo info{};
    info.channel = i;
    info.isInput = 1;
    if (const AsioError e = asio_->getChannelInfo(&info)) return fail(e);
    int32_t bytes = 0;
    const AsioConverter c = SelectAsioConverter(static_cast<int32_t>(info.type), true, &bytes);
    if (AudioChannel* ch = FindChannel(kInput, i)) ch->inputConverter = c.decode;
    // Formats over 2 bytes count as wide, except the two that carry 16 significant bits in a
    // 32-bit word.
    if (bytes > 2 && info.type != kAsioInt32MSB16 && info.type != kAsioInt32LSB16) wideInput_ = true;
  }
  if (!wideInput_) settings->flags &= static_cast<uint8_t>(~kWideInputs);
  for (int32_t j = 0; j < outputCount; ++j) {
    AsioChannelInfo info{};
    info.channel = j;
    info.isInput = 0;
    if (const AsioError e = asio_->getChannelInfo(&info)) return fail(e);
    int32_t bytes = 0;
    const AsioConverter c = SelectAsioConverter(static_cast<int32_t>(info.type), false, &bytes);
    // ClearOutputBuffers needs this size to know how many bytes a half holds.
    outputBytes_[j] = bytes;
    if (AudioChannel* ch = FindChannel(kOutput, j)) {
      ch->outputConverter = c.encode;
      ch->bytesPerSample = bytes;
    }
  }
  open_ = true;

  // Direct monitoring where the driver offers it.
  for (int32_t i = 0; i < inputCount && i < 32; ++i) {
    long pair = i & ~1;
    if (pair >= outputCount) pair = 0;
    // Starts with gain and state 0, so monitoring is off. Inputs 0 and 1 share output 0, the even
    // one panned fully left and the odd one fully right.
    monitors_[i] = {i, pair, 0, 0, i % 2 ? 0x7FFFFFFF : 0};
    AsioInputMonitor m = monitors_[i];
    // Sending the setting doubles as the test for support: only inputs whose call succeeds are
    // driven later.
    hwMonitor_[i] = asio_->future(kAsioSetInputMonitor, &m) == kAsioSuccess;
  }
  // Time code.
  if (asio_->future(kAsioCanTimeCode, nullptr) == kAsioSuccess) {
    timeCodeCapable_ = true;
    asio_->future(kAsioDisableTimeCodeRead, nullptr);
  } else {
    // A driver that doesn't answer the question is tried out by switching reading on and off
    // again. Either way reading ends up off until SetPositionCallback asks for it.
    timeCodeCapable_ = asio_->future(kAsioEnableTimeCodeRead, nullptr) == kAsioSuccess &&
                       asio_->future(kAsioDisableTimeCodeRead, nullptr) == kAsioSuccess;
  }
  return 0;
}

// The order matters: the driver stops, its monitors are silenced while it still exists, the
// buffers are disposed of, and only then is the object released. With no driver loaded, only the
// engine part is closed. An error from disposing wins over the engine's.
int32_t AsioDriver::Close() {
  int32_t r = 0;
  if (asio_) {
    if (bufferCount_) {
      StopDriver();
      for (int32_t i = 0; i < inputCount && i < 32; ++i)
        if (hwMonitor_[i]) SetMonitor(i, -1, 0, -1);
      r = asio_->disposeBuffers();
      bufferCount_ = 0;
    }
    asio_->Release();
    asio_ = nullptr;
  }
  open_ = running_ = false;
  // Another engine may have been opened since and taken the callbacks over; then they stay with
  // it.
  if (gCurrent == this) gCurrent = nullptr;
  for (bool& m : hwMonitor_) m = false;
  const int32_t e = AudioEngine::Close();
  return r ? r : e;
}

// The driver goes on playing the two halves in turn while it runs, so old samples would repeat if
// they weren't zeroed.
void AsioDriver::ClearOutputBuffers() {
  for (int32_t j = 0; j < outputCount; ++j)
    for (int h = 0; h < 2; ++h)
      if (void* b = buffers_[inputCount + j].buffers[h])
        std::memset(b, 0, static_cast<size_t>(driverBuffer) * static_cast<size_t>(outputBytes_[j]));
}

int32_t AsioDriver::StartDriver() {
  if (running_) return 0;
  if (!asio_) return kAsioNotPresent;
  // Reset before start(), because the first callbacks can arrive before that call returns.
  inputPosition_ = outputPosition_ = catchUp_ = 0;
  ClearOutputBuffers();
  const AsioError e = asio_->start();
  if (e != kAsioOk) return e;
  // Gives the driver 640 ms to settle. The unsigned difference stays right when the tick count
  // wraps.
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 40 * 16) Sleep(1);
  running_ = true;
  return 0;
}

void AsioDriver::StopDriver() {
  if (!running_ || !asio_) return;
  running_ = false;
  PushError(asio_->stop());
}

// Carries the last reported position forward by the time since its stamp: 48000 reported 10 ms ago
// at 48000 Hz gives 48480. The two values are loaded separately, so if the callback changes the
// position meanwhile the sum is made again; after two tries the plain reported position is
// returned.
int64_t AsioDriver::DriverPosition() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint64_t position = lastSamplePosition_.load();
    const uint64_t stamp = lastSystemTime_.load();
    const double now = static_cast<double>(timeGetTime());
    const int64_t p = static_cast<int64_t>(position) +
                      static_cast<int64_t>((now - StampMs(stamp)) * GetSampleRate() / 1000.0);
    if (position == lastSamplePosition_.load()) return p;
  }
  return static_cast<int64_t>(lastSamplePosition_.load());
}

// Gives 0 until the first part has gone out. From then on it counts from origin_, less the
// catch-up still held in catchUp_.
int32_t AsioDriver::GetDriverPosition() {
  if (streaming_.load() <= 0) return 0;
  if (outputPosition_ == 0) return 0;
  return static_cast<int32_t>(DriverPosition() - catchUp_ - origin_);
}

int32_t AsioDriver::Start() {
  AudioEngine::Start();
  if (playState_ > 0) DiskSchedule();
  playState_ = 2;
  primed_ = 0;
  if (const int32_t e = StartDriver()) return e;
  const int32_t d = driverBuffer;
  const int32_t r = outputLatency - d * 1;
  // Renders ahead the parts that fit into the latency beyond one buffer, two at most. With d =
  // 256, a latency of 768 leaves r = 512 and primes two parts, 512 primes one, and 256 none.
  for (int32_t part = 0; part < 2 && r >= d * (part + 1); ++part) {
    // A copy, so that clearing the pointers leaves the set used by the callback intact.
    AudioTransfer out = sets_[2 + part % 2][1];
    for (int32_t j = 0; j < out.channels; ++j) out.channel[j].samples = nullptr;  // priming writes nowhere
    out.start = static_cast<int64_t>(part) * d;
    RunPart(nullptr, &out, d);
    ++primed_;
  }
  if (d >= 512) {
    if (margin_ == 0) margin_ = 320;
    if (margin_ > 1024) margin_ = 1024;
    // Aims at a point margin_ frames before the next buffer switch. With d = 1024, a last position
    // of 10000 and a margin of 320 the target is 10704; if that has passed already, it moves on by
    // one buffer.
    int64_t target = d + static_cast<int64_t>(lastSamplePosition_.load()) - margin_;
    if (target < DriverPosition()) target += d;
    // The position the next switch should report, 11024 in that example. BufferSwitch compares it
    // with the real one and widens the margin on a mismatch.
    startWaitPosition_ = margin_ + target;
    const DWORD begin = GetTickCount();
    while (DriverPosition() < target && GetTickCount() - begin < 2000) Sleep(0);
  }
  return 0;
}

int32_t AsioDriver::StartStreaming(int32_t) {
  // Start must have come first, since it sets this state; otherwise the call does nothing and
  // still returns 0.
  if (playState_ != 2) return 0;
  if (streaming_.load() == -1 && monitoring_ != 1) return -10020;
  if (!running_ && StartDriver() != 0) return -1;
  const int32_t d = driverBuffer;
  outputPosition_ = 0;
  // Inputs lag two parts behind. As long as this is negative, BufferSwitch asks for parts with
  // outputs only.
  inputPosition_ = -2 * static_cast<int64_t>(d);
  recordOffset_ = d * gRecordOffsetFactor;
  inputLatency = 2 * d;
  catchUp_ = 0;
  origin_ = DriverPosition();
  partsStreamed_.store(0);
  streamingSince_ = host::MonotonicNanoseconds();
  // Set last, because the callback begins to use the positions and the origin as soon as it sees
  // 1.
  streaming_.store(1);
  host::DebugPrintf("asio %s: streaming started at %d Hz, %d frames a part\n", entry_.name, GetSampleRate(), d);
  return 0;
}

int32_t AsioDriver::StopStreaming(int32_t) {
  if (streaming_.load() <= 0) return 0;
  host::DebugPrintf("asio %s: streaming stopped: %lld parts of %d frames at %d Hz in %.3f s (%lld in all)\n",
                    entry_.name, static_cast<long long>(partsStreamed_.load()), driverBuffer, GetSampleRate(),
                    static_cast<double>(host::MonotonicNanoseconds() - streamingSince_) / 1e9,
                    static_cast<long long>(partsInAll_.load()));
  // Taken before streaming_ changes, as GetDriverPosition gives 0 from then on.
  SetPositionBase(GetPlayPosition());
  if (monitoring_ == 1) {
    streaming_.store(-1);
    // A block of 1024 frames with parts of 256 gives 4 + 1 = 5. The lower bound of 1 avoids a
    // division by zero.
    stopCountdown_ = Block() / std::max<int32_t>(1, driverBuffer) + 1;
    return 0;
  }
  streaming_.store(0);
  ClearOutputBuffers();
  return 0;
}

// While a stream runs, switching monitoring on is only noted as -1 and the stream goes on.
// Otherwise the driver is started and streaming_ becomes -1, so that BufferSwitch renders parts
// without a stream.
int32_t AsioDriver::SetMonitoring(int32_t on) {
  if (!on) {
    if (streaming_.load() == -1) {
      streaming_.store(0);
      ClearOutputBuffers();
    }
    monitoring_ = 0;
    return 0;
  }
  if (streaming_.load() > 0) {
    monitoring_ = -1;
    return 0;
  }
  if (const int32_t e = StartDriver()) return e;
  streaming_.store(-1);
  monitoring_ = 1;
  return 0;
}

void AsioDriver::ProcessPart(int half, bool outputsOnly) {
  const AudioTransfer* in = outputsOnly ? nullptr : &sets_[half][0];
  AudioTransfer* out = &sets_[outputsOnly ? half + 2 : half][1];
  if (in) sets_[half][0].start = inputPosition_;
  out->start = outputPosition_;
  // Moves on in output-only parts too, which is what ends them: with d = 256 it goes -512, -256,
  // 0, and the third part has inputs.
  inputPosition_ += driverBuffer;
  outputPosition_ += driverBuffer;
  RunPart(in, out, driverBuffer);
  partsStreamed_.fetch_add(1);
  partsInAll_.fetch_add(1);
}

void AsioDriver::BufferSwitch(long half, AsioTime* time) {
  // A call that arrives while another is still rendering is turned away and reported, so the
  // transfer sets and positions have one user at a time.
  if (reentry_.fetch_add(1) != 0) {
    reentry_.fetch_sub(1);
    PushError(kTooManyInterrupts);
    return;
  }
  if (!time) time = &zeroTime_;
  const unsigned long want = kSystemTimeValid | kSamplePositionValid;
  // Both stamps must be valid to be used together; if one is missing, the driver is asked
  // directly.
  if ((time->timeInfo.flags & want) == want) {
    lastSamplePosition_.store(AsioValue(time->timeInfo.samplePosition));
    lastSystemTime_.store(AsioValue(time->timeInfo.systemTime));
  } else if (asio_) {
    AsioSamples position{}, stamp{};
    if (asio_->getSamplePosition(&position, &stamp) == kAsioOk) {
      lastSamplePosition_.store(AsioValue(position));
      lastSystemTime_.store(AsioValue(stamp));
    }
  }
  const int32_t d = driverBuffer;
  if (positionCallback_) {
    int32_t position = 0;
    if ((time->timeCode.flags & (kTcValid | kTcRunning)) == (kTcValid | kTcRunning)) {
      position = static_cast<int32_t>(time->timeCode.timeCodeSamples.lo) + kTimeCodeOrigin;
      const int32_t step = position - tcLast_;
      // A step may differ from one part by a quarter. With d = 512, a step of 500 is accepted and
      // evened out to exactly 512, while 700 counts as a jump and starts the count over.
      if (step <= 0 || std::abs(step - d) > d / 4) {
        tcCounter_ = -GetSampleRate();
        tcState_ = 3;
      } else {
        position = tcLast_ + d;
        // Climbs from minus one second of samples, so tcState_ becomes 2 only after a second of
        // steady time code, 94 parts of 512 at 48000 Hz.
        tcCounter_ += d;
        tcState_ = tcCounter_ >= 0 ? 2 : 3;
      }
      tcLast_ = position;
    } else {
      position = static_cast<int32_t>(time->timeCode.timeCodeSamples.lo);
      tcState_ = 3;
    }
    positionCallback_(position);
  }
  if (streaming_.load() != 0) {
    if (streaming_.load() == 1 && outputPosition_ == 0) {
      // On the first streamed part, works out how far the output must run ahead. With d = 256, a
      // latency of 768 and 256 frames since the origin this is 768; two primed parts take off 512,
      // and one extra part is rendered before the regular one.
      catchUp_ = outputLatency + static_cast<int64_t>(lastSamplePosition_.load()) - origin_ - d;
      if (static_cast<int64_t>(lastSamplePosition_.load()) != startWaitPosition_ && margin_ < d) margin_ += 64;
      if (primed_) {
        // Start has already rendered these parts, so both positions skip over them.
        inputPosition_ += static_cast<int64_t>(primed_) * d;
        outputPosition_ += static_cast<int64_t>(primed_) * d;
        catchUp_ -= static_cast<int64_t>(primed_) * d;
        primed_ = 0;
      }
      while (catchUp_ >= d) {
        ProcessPart(static_cast<int>(half), inputPosition_ < 0);
        catchUp_ -= d;
      }
    }
    ProcessPart(static_cast<int>(half), inputPosition_ < 0);
  }
  // Comes after rendering, as it tells the driver that this half's output is filled.
  if (asio_) asio_->outputReady();
  reentry_.fetch_sub(1);
}

long AsioDriver::Message(long selector, long value) {
  switch (selector) {
    case kAsioSelectorSupported:
      // These are the ASIO numbers of the selectors answered below. 4 and 5, buffer size change
      // and resync, are declined.
      return value == 2 || value == 3 || value == 6 || value == 7 || value == 8 ? 1 : 0;
    case kAsioEngineVersion: return 2;
    case kAsioResetRequest:
      // The callback only stops the stream and leaves a mark; Poll shows the alert later, outside
      // the driver's call.
      StopStreaming(0);
      resetRequest_.store(true);
      return 1;
    case kAsioLatenciesChanged: {
      long in = 0, out = 0;
      if (asio_ && asio_->getLatencies(&in, &out) == kAsioOk) {
        inputLatency = std::max<int32_t>(static_cast<int32_t>(in), driverBuffer);
        outputLatency = std::max<int32_t>(static_cast<int32_t>(out), driverBuffer);
      }
      return 1;
    }
    case kAsioSupportsTimeInfo:
    case kAsioSupportsTimeCode: return 1;
    default: return 0;
  }
}

int32_t AsioDriver::Poll() {
  // Reading and clearing in one step gives one alert per mark, even if a new request comes in at
  // the same moment.
  if (resetRequest_.exchange(false)) {
    AlertBox(1, "[1][The ASIO driver returned a reset request.|Please reboot ^P.][Ok]");
    return 0;
  }
  return AudioEngine::Poll();
}

int32_t AsioDriver::ShowDriverSetup() {
  if (!asio_) return 0;
  if (gPanelNesting) return -1000;
  ++gPanelNesting;
  const bool wasRunning = running_;
  StopStreaming(0);
  StopDriver();
  PushError(asio_->controlPanel());
  --gPanelNesting;
  // The panel itself may have caused a reset request, and then the driver stays stopped. It also
  // stays stopped without a position callback, until something calls StartDriver again.
  if (!resetRequest_.load() && wasRunning && positionCallback_) StartDriver();
  return 0;
}

// Returns the driver's new rate if the engine should follow it, else 0. With the engine at 44100,
// a driver now at 48000 gives 48000, while one at 96000 gives 0.
int32_t AsioDriver::ApplyClockSource() {
  if (!asio_) return 0;
  const bool wasRunning = running_;
  StopDriver();
  const int32_t engineRate = GetSampleRate();
  PushError(asio_->setClockSource(settings->clockSource));
  AsioSampleRate rate = 0;
  if (asio_->getSampleRate(&rate) != kAsioOk) rate = 0;
  if (wasRunning) StartDriver();
  // Read after the restart, so that an announcement made during it counts too. It is preferred
  // over the rate the driver was asked for.
  const int32_t reported = gReportedRate;
  gReportedRate = 0;
  const int32_t driverRate = reported ? reported : static_cast<int32_t>(rate);
  return driverRate != engineRate && (driverRate == 44100 || driverRate == 48000) ? driverRate : 0;
}

// The engine takes the new rate even with no driver loaded, though the result is then -1000. A
// running driver is stopped around the change.
int32_t AsioDriver::SetSampleRate(int32_t rate) {
  AudioEngine::SetSampleRate(rate);
  if (!asio_) return -1000;
  const bool wasRunning = running_;
  StopDriver();
  const AsioError e = asio_->setSampleRate(rate);
  if (wasRunning) StartDriver();
  return e;
}

int32_t AsioDriver::SetPositionCallback(PositionCallback fn) {
  if (fn && asio_ && asio_->future(kAsioEnableTimeCodeRead, nullptr) == kAsioSuccess) {
    // Positions are delivered from BufferSwitch, so the driver must run even when nothing plays.
    StartDriver();
    positionCallback_ = fn;
    return 0;
  }
  positionCallback_ = nullptr;
  // Reached with a null callback, and also when time code couldn't be switched on; both leave
  // reading off.
  if (!asio_ || asio_->future(kAsioDisableTimeCodeRead, nullptr) != kAsioSuccess) return -998;
  return 0;
}

// Changes the parts of the stored setting that aren't -1 and sends the whole. Levels run from 0 to
// 127: 64 becomes 0x40000000, and 127 is mapped to 0x7FFFFFFF because the shift alone would stop
// at 0x7F000000. A gain of 0 turns the monitor off. The caller must keep input within the array.
AsioError AsioDriver::SetMonitor(int input, long output, long gain, long pan) {
  AsioInputMonitor& m = monitors_[input];
  if (output != -1) m.output = output;
  if (gain != -1) m.gain = gain == 127 ? 0x7FFFFFFF : gain << 24;
  if (pan != -1) m.pan = pan == 127 ? 0x7FFFFFFF : pan << 24;
  m.state = m.gain != 0;
  AsioInputMonitor sent = m;
  return asio_ ? asio_->future(kAsioSetInputMonitor, &sent) : kAsioNotPresent;
}

int32_t AsioDriver::SetInputLevels(int32_t input, int32_t left, int32_t right) {
  const int32_t r = AudioEngine::SetInputLevels(input, left, right);
  if (input < 0 || input >= 32 || !hwMonitor_[input]) return r;
  const int32_t l = std::max(left, 0), rr = std::max(right, 0);
  int32_t gain = std::max(l, rr);
  int32_t pan = 64;
  // 64 is the middle. Left 100 and right 50 give 32, the reverse gives 127 - 32 = 95. Equal
  // levels, two zeros included, skip both divisions.
  if (rr < l) pan = rr * 64 / l;
  else if (l < rr) pan = 127 - l * 64 / rr;
  // When the engine does the monitoring itself, the driver's monitor is silenced so the input
  // isn't heard twice, and left alone if already off.
  if (settings->flags & kSoftwareMonitoring) {
    if (monitors_[input].state == 0) return r;
    gain = 0;
  }
  SetMonitor(input, -1, gain, pan);
  return r;
}

int32_t AsioDriver::RouteInput(int32_t input, int32_t left, int32_t right) {
  const int32_t r = AudioEngine::RouteInput(input, left, right);
  // Only the left target goes to the driver; gain and pan keep their stored values.
  if (input >= 0 && input < 32 && hwMonitor_[input]) SetMonitor(input, left | 0x8000, -1, -1);
  return r;
}

int32_t AsioDriver::GetInfo(int32_t code) {
  switch (code) {
    case 18: return rateCount_;
    case 41: return wideInput_ ? 1 : 0;
    case 54: return timeCodeCapable_ ? 1 : 0;
    case 59: return outputLatency;
    default: return AudioEngine::GetInfo(code);
  }
}

int32_t AsioDriver::GetSampleRateAt(int32_t index) {
  return index >= 0 && index < rateCount_ ? rates_[index] : 0;
}

int32_t AsioDriver::GetChannelName(int32_t kind, int32_t index, int32_t maxLen, char* out) {
  if ((kind != kInput && kind != kOutput) || !out || maxLen <= 0) return AudioEngine::GetChannelName(kind, index, maxLen, out);
  out[0] = 0;
  AsioChannelInfo info{};
  info.channel = index;
  info.isInput = kind == kInput;
  if (!asio_ || asio_->getChannelInfo(&info) != kAsioOk) return 0;
  std::strncpy(out, info.name, static_cast<size_t>(maxLen) - 1);
  // strncpy leaves no terminator when the name fills the space, so it is written here.
  out[maxLen - 1] = 0;
  return 1;
}

// ---- The preferences' popups --------------------------------------------------------

void SelectAsioDriverItem(int index) {
  const char* name = index >= 0 && index < AsioDriverCount() ? AsioDriverList()[index].name : "";
  SetChosenDriverName(kKindAsio, name);
  // Starts from 0, which Open takes as no cap. The limits take effect at the next Open.
  int inputs = 0, outputs = 0;
  AsioCardLimits(name, &inputs, &outputs);
  gInputLimit = inputs;
  gOutputLimit = outputs;
}

const char* ClockSourceItemName(int index) {
  // With no driver open, or an index beyond its clocks, the popup shows dashes.
  return gCurrent && index >= 0 && index < gCurrent->ClockCount() ? gCurrent->ClockName(index) : "-----";
}
