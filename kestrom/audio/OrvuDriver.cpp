/*
 * Runs an audio driver loaded through COM as the engine's playback and recording device. OrvuHost
 * aggregates the driver and forwards its part callbacks to OrvuDriver::PartSwitch, which has the
 * base engine mix one part and reaches the driver's buffers through WriteOutput, SilenceOutput and
 * ReadInput. Open must succeed first; then Start sets the positions and prepares the driver, and
 * StartStreaming sets it going. The callback and the control calls share atomics: prepared_ gates
 * callbacks, counter_ names the current part, and fault_ carries driver errors to Poll, which
 * reports them and shuts the hardware down for codes 2 to 4. The last functions choose a driver by
 * name and register one.
 */
#include "kestrom/audio/OrvuDriver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "host/kernel/Registry.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/Window.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/audio/SampleConverters.h"

namespace {

const IID kOrvuDriverIid = {0xC1D06481, 0xCB39, 0x11D2, {0xA7, 0xE0, 0x00, 0x00, 0xB4, 0x3F, 0x4F, 0xFC}};
const IID kOrvuCallbackIid = {0xC1D06480, 0xCB39, 0x11D2, {0xA7, 0xE0, 0x00, 0x00, 0xB4, 0x3F, 0x4F, 0xFC}};
// The class of the sound-device library's driver as its installation
// registers it.
const CLSID kDirectSoundDriverClsid = {0x5E1C7A40, 0x2B9D, 0x4F31, {0x8D, 0x0A, 0x51, 0x75, 0x61, 0x72, 0x6E, 0x44}};

// Raised in Create and lowered in the destructor, so LiveCount shows hosts that outstanding
// references still keep alive after Destroy.
std::atomic<int> gLiveHosts{0};
constexpr int32_t kStandardRates[4] = {44100, 48000, 88200, 96000};
constexpr int32_t kMaxChannels = 64;

}  // namespace

const char* const kDirectSoundDriverName = "DirectSound";

// ---- The host object --------------------------------------------------------------

OrvuHost* OrvuHost::Create(const DriverListEntry& entry, OrvuDriver* owner) {
  // A failed allocation gives nullptr instead of an exception; Open turns that into -108.
  OrvuHost* host = new (std::nothrow) OrvuHost;
  if (!host) return nullptr;
  ++gLiveHosts;
  // The back pointer must be in place before the driver is created, since Embedded reaches the
  // host through it in QueryInterface and Release, and creation may already call those.
  host->embedded_.host = host;
  host->entry_ = entry;
  host->owner_ = owner;
  CoInitialize(nullptr);
  void* inner = nullptr;
  // The host is passed as the outer unknown, so the driver is aggregated into it. COM then
  // requires the first request to be for IID_IUnknown: the pointer returned is the driver's
  // private unknown, the one that controls its lifetime.
  if (SUCCEEDED(CoCreateInstance(entry.clsid, static_cast<IOrvuCallback*>(host), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                 &inner)) &&
      inner) {
    host->inner_ = static_cast<IUnknown*>(inner);
    void* driver = nullptr;
    if (SUCCEEDED(host->inner_->QueryInterface(kOrvuDriverIid, &driver)) && driver) {
      host->driver_ = static_cast<IOrvuDriver*>(driver);
      // The driver's interface counts on the outer object: the reference
      // it took is the host's own, given back at once.
      host->Release();
    } else {
      host->inner_->Release();
      host->inner_ = nullptr;
    }
  }
  // Without the driver's interface the host stays: its Open answers 2
  // (hardware not found).
  return host;
}

OrvuHost::~OrvuHost() { --gLiveHosts; }

// Gives up one reference instead of deleting: the host goes when the count reaches zero, so a
// reference held elsewhere keeps it alive.
void OrvuHost::Destroy() { embedded_.Release(); }

int OrvuHost::LiveCount() { return gLiveHosts.load(); }

// The host keeps no count of its own; its three IUnknown methods pass on to control_.
HRESULT OrvuHost::QueryInterface(REFIID iid, void** object) { return control_->QueryInterface(iid, object); }
ULONG OrvuHost::AddRef() { return control_->AddRef(); }
ULONG OrvuHost::Release() { return control_->Release(); }

LONG OrvuHost::PartSwitch(LONG counter) {
  if (owner_) owner_->PartSwitch(counter);
  return 0;
}

// Answers for the aggregate: the callback interface comes from the host, the driver interface from
// the inner object, and IUnknown is this object itself. Any other id fails with *object left null.
HRESULT OrvuHost::Embedded::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == kOrvuCallbackIid) {
    *object = static_cast<IOrvuCallback*>(host);
  } else if (iid == kOrvuDriverIid) {
    // Returns without the AddRef below, because the inner object's own QueryInterface does the
    // counting for the pointer it hands out.
    return host->inner_ ? host->inner_->QueryInterface(iid, object) : E_NOINTERFACE;
  } else if (iid == IID_IUnknown) {
    *object = this;
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG OrvuHost::Embedded::AddRef() { return static_cast<ULONG>(++count); }

ULONG OrvuHost::Embedded::Release() {
  const LONG left = --count;
  if (left == 0) {
    // The inner unknown goes first; the driver's interface is not counted
    // separately (it counts on this object).
    if (IUnknown* inner = host->inner_) {
      // Both pointers are cleared before the release, so a call coming back in during the driver's
      // teardown finds no inner object to use.
      host->inner_ = nullptr;
      host->driver_ = nullptr;
      // With the count back at 1, an AddRef and Release pair from the driver goes 1, 2, 1. From 0
      // it would go 0, 1, 0 and enter this branch again, deleting the host twice.
      ++count;  // the driver's last calls on its outer object stay harmless
      inner->Release();
      --count;
    }
    delete host;
  }
  // The local copy is returned because the count may have gone with the host.
  return static_cast<ULONG>(left);
}

// ---- The engine -------------------------------------------------------------------

OrvuDriver::OrvuDriver() {
  // Starting at true makes the first pass with software monitoring on send zero levels to the
  // driver; SetInputLevels mutes just the inputs marked on.
  for (bool& on : monitorOn_) on = true;
}

OrvuDriver::~OrvuDriver() { Close(); }

// Opens or closes the driver and keeps active_ in step. Without a host, or while the setup dialog
// is open, it does nothing and still returns 0, so callers that need the hardware must look at
// active_, as PrepareDriver does.
int32_t OrvuDriver::SetHardwareActive(int32_t on) {
  if (!host_ || setupOpen_) return 0;
  if (on) {
    if (active_) return 0;
    const int32_t r = host_->Open();
    active_ = r == 0;
    return MapOrvuResult(r);
  }
  if (!active_) return 0;
  const int32_t r = host_->Close();
  // Cleared even when the driver's Close reports an error, so a later call with on set tries a
  // fresh open.
  active_ = false;
  prepared_.store(false);
  return MapOrvuResult(r);
}

// Closes whatever was open, then brings up the chosen driver, checks its formats, opens the base
// engine and wires its channels to the converters. Once the host exists, failures in the checks go
// through fail, which closes everything again.
int32_t OrvuDriver::Open() {
  Close();
  EngineSettings* block = DriverSettingsBlock(kKindPcAv);
  if (block) settings = block;
  // Storing the flags with the monitoring bit flipped makes the first Poll see a change and apply
  // the monitoring mode to every input.
  lastFlags_ = static_cast<uint8_t>(settings->flags ^ kSoftwareMonitoring);
  const char* name = ChosenDriverName(kKindPcAv);
  if (!name || !*name) return -10201;
  if (OrvuDriverCount() == 0) LoadOrvuDriverList(1);
  const int index = FindOrvuDriver(name);
  if (index < 0) return -10202;
  host_ = OrvuHost::Create(OrvuDriverList()[index], this);
  if (!host_) return -108;
  auto fail = [&](int32_t code) {
    Close();
    return code;
  };
  if (const int32_t r = SetHardwareActive(1)) return fail(r);

  // Rates the driver offers among the four standard ones.
  rateCount_ = 0;
  // The outer loop runs over the standard rates and breaks at the first match, so rates_ is
  // ascending, has no duplicates and holds at most four entries.
  varispeed_ = false;
  const LONG driverRates = host_->GetRateCount();
  for (int32_t rate : kStandardRates) {
    for (LONG i = 0; i < driverRates; ++i) {
      if (host_->GetRate(i) != rate) continue;
      rates_[rateCount_++] = rate;
      LONG low = 0, high = 0;
      if (host_->GetRateOffsetRange(i, &low, &high) && high != 0) varispeed_ = true;
      break;
    }
  }

  // Frames per part from the transfer records.
  _ORVUxfer* outputs = host_->GetXferArray(kOrvuOutput);
  _ORVUxfer* inputs = host_->GetXferArray(kOrvuInput);
  // With no output records frames is 0, which fails with -10711 in both branches below.
  const int32_t frames = outputs ? outputs[0].frames : 0;
  wideInput_ = false;
  if (inputs) {
    wideInput_ = (inputs[0].type >= 3 && inputs[0].type <= 6) || !host_->IsFormatSupported(kOrvuInput, 16);
    // One part length serves both directions, so a driver whose input and output sizes differ is
    // refused.
    if (inputs[0].frames != frames || frames < 1 || !host_->IsFormatSupported(kOrvuInput, 12) ||
        !host_->IsFormatSupported(kOrvuOutput, 12))
      return fail(-10711);
    info22 = 1;
  } else {
    // A driver without inputs is still usable: the error is pushed but not returned, and info22 at
    // 0 makes PartSwitch run parts without input.
    info22 = 0;
    if (frames > 0 && host_->IsFormatSupported(kOrvuOutput, 12))
      PushError(-10304);
    else
      return fail(-10711);
  }

  voices_ = host_->GetOutputVoices();
  outputChannels_ = host_->GetChannels(kOrvuOutput);
  inputCount = inputs ? std::min<int32_t>(host_->GetChannels(kOrvuInput), kMaxChannels) : 0;
  // Output voices take precedence over plain channels when the driver has them. The cap matches
  // the context arrays, which are filled for kMaxChannels entries.
  outputCount = std::min<int32_t>(voices_ > 0 ? voices_ : outputChannels_, kMaxChannels);
  if (outputCount <= 0) return fail(-10702);

  driverBuffer = frames;
  requestedTracks = settings->tracks;
  if (const int32_t r = AudioEngine::Open()) return fail(r);

  // Transfer sets: each channel's entry is its converter context.
  normal_ = AudioTransfer{};
  outputsOnly_ = AudioTransfer{};
  // A transfer set is filled for at most 32 channels, although outputCount can reach 64.
  normal_.channels = outputsOnly_.channels = std::min<int32_t>(outputCount, 32);
  for (int32_t i = 0; i < kMaxChannels; ++i) {
    inputContext_[i] = {this, i};
    outputContext_[i] = {this, i};
  }
  for (int32_t i = 0; i < normal_.channels; ++i) {
    normal_.channel[i] = {&outputContext_[i], frames, {0, 0}};
    outputsOnly_.channel[i] = normal_.channel[i];
  }
  for (int32_t i = 0; i < outputCount; ++i)
    if (AudioChannel* c = FindChannel(kOutput, i)) {
      c->outputConverter = WriteOutput;
      c->silence = SilenceOutput;
      c->silenceTail = 0x7FFFFFFF;
    }
  for (int32_t i = 0; i < inputCount; ++i)
    if (AudioChannel* c = FindChannel(kInput, i)) c->inputConverter = ReadInput;
  tailParts = 0x7FFFFFFF;
  for (int32_t i = 0; i < voices_; ++i) {
    // Voices go to output pairs by number: voice 5 plays on channels 4 and 5, but with just 4
    // output channels pair 4 does not exist and it falls back to 0 and 1.
    int32_t pair = i & ~1;
    if (pair >= outputChannels_) pair = 0;
    host_->SetInputRoute(kOrvuOutput, i, pair, pair + 1);
  }

  // Comes last because it really starts the driver, and its callbacks silence the outputs through
  // the contexts filled above.
  MeasureLatency();
  return 0;
}

// Runs the driver on silence for up to ten parts, or two seconds, and derives the latencies from
// the positions seen at the tenth. If that part never comes, the defaults stand: with parts of 512
// they are 0, 512 and 1024, giving inputLatency 512, outputOffset_ 512 and preRoll_ 2.
void OrvuDriver::MeasureLatency() {
  measuredIn_ = 0;
  measuredPlay_ = driverBuffer;
  measuredOut_ = 2 * driverBuffer;
  countdown_.store(10);
  // Set before the start and cleared after the stop, so the parts in between take the silent
  // branch of PartSwitch and leave the stream positions alone.
  measuring_.store(true);
  if (PrepareDriver() == 0) StartDriver();
  const DWORD start = GetTickCount();
  while (countdown_.load() > 0 && GetTickCount() - start < 2000) Sleep(1);
  StopDriver(false);
  measuring_.store(false);
  const int32_t d = std::max<int32_t>(1, driverBuffer);
  // Only the distances between the three positions matter, so whole parts are taken off together
  // until the input position is within the first part.
  while (measuredIn_ > d) {
    measuredIn_ -= d;
    measuredPlay_ -= d;
    measuredOut_ -= d;
  }
  // The play position to the nearest part (an exact half rounds down).
  const int32_t below = measuredPlay_ - ((measuredPlay_ % d) + d) % d;
  measuredPlay_ = (measuredPlay_ - below > d / 2) ? below + d : below;
  // Keeps the play position after the input position, so inputLatency is positive.
  if (measuredIn_ >= measuredPlay_) measuredPlay_ = measuredIn_ + d;
  inputLatency = measuredPlay_ - measuredIn_;
  outputOffset_ = measuredOut_ - measuredPlay_;
  preRoll_ = (measuredOut_ - measuredIn_) / d;
}

// Readies the driver for StartDriver, activating it if needed. The caller sets inputPosition_ and
// outputPosition_ first, since inputLatency is taken from their distance.
int32_t OrvuDriver::PrepareDriver() {
  if (const int32_t r = SetHardwareActive(1)) PushError(r);
  if (!active_) {
    prepared_.store(false);
    return -1;
  }
  // A paused stop leaves the driver prepared; that earlier preparation is ended before a new one
  // begins.
  if (prepared_.load()) host_->AfterStop();
  inputLatency = static_cast<int32_t>(outputPosition_ - inputPosition_);
  host_->SetPosition(0);
  // Must precede BeforeStart: PartSwitch ignores callbacks while this is false, so a part
  // requested during preparation would go unfilled.
  prepared_.store(true);
  if (const LONG r = host_->BeforeStart(-1, -1)) {
    prepared_.store(false);
    return MapOrvuResult(r);
  }
  host_->ReadyToStart();
  return 0;
}

int32_t OrvuDriver::StartDriver() {
  if (!prepared_.load()) return -10712;
  return MapOrvuResult(host_->Start());
}

// A pause skips AfterStop and leaves prepared_ set, so StartDriver can resume without another
// PrepareDriver.
void OrvuDriver::StopDriver(bool pause) {
  if (!host_ || !active_) return;
  host_->Stop();
  if (!pause) {
    host_->AfterStop();
    prepared_.store(false);
  }
}

// The driver's request for one part. It either counts down the latency measurement with silence or
// runs the engine's mix, then completes both transfers and notes errors for Poll.
void OrvuDriver::PartSwitch(int32_t counter) {
  if (!prepared_.load()) return;
  // A callback that overlaps a running one is turned away with an error, since counter_ and the
  // positions describe a single part at a time.
  if (reentry_.fetch_add(1) != 0) {
    reentry_.fetch_sub(1);
    PushError(kTooManyInterrupts);
    return;
  }
  // The converters get no part number as an argument; they read it from here to find the right
  // transfer record.
  counter_.store(counter);
  if (measuring_.load()) {
    if (countdown_.load() == 1) {
      measuredIn_ = host_->GetXferPosition(counter, kOrvuInput);
      measuredOut_ = host_->GetXferPosition(counter, kOrvuOutput);
      measuredPlay_ = host_->GetPosition();
    }
    if (countdown_.load() > 0) countdown_.fetch_sub(1);
    for (int32_t i = 0; i < outputCount; ++i) SilenceOutput(&outputContext_[i], 0);
  } else {
    AudioTransfer in{};
    const AudioTransfer* input = nullptr;
    const AudioTransfer* out = &normal_;
    // During pre-roll the input position is negative and nothing has been recorded for the song
    // yet. With preRoll_ 2 and parts of 512 it runs -1024, -512, 0, so the third part is the first
    // with input.
    if (inputPosition_ < 0 || !info22) {
      out = &outputsOnly_;
    } else {
      in.channels = std::min<int32_t>(inputCount, 32);
      in.start = inputPosition_;
      for (int32_t i = 0; i < in.channels; ++i) in.channel[i] = {&inputContext_[i], driverBuffer, {0, 0}};
      input = &in;
    }
    AudioTransfer* o = out == &normal_ ? &normal_ : &outputsOnly_;
    o->start = outputPosition_;
    inputPosition_ += driverBuffer;
    outputPosition_ += driverBuffer;
    RunPart(input, o, driverBuffer);
  }
  for (LONG io : {static_cast<LONG>(kOrvuOutput), static_cast<LONG>(kOrvuInput)}) {
    host_->CompleteTransfer(counter, io);
    const int32_t e = host_->GetError();
    if (e != 0) {
      int32_t none = 0;
      // Code 2 overwrites whatever is waiting; any other code is kept only if no fault is pending,
      // so the first one survives until Poll collects it.
      if (e == 2)
        fault_.store(e);
      else
        fault_.compare_exchange_strong(none, e);
    }
  }
  reentry_.fetch_sub(1);
}

// Copies one mixed channel into the driver's record in its own sample type and spacing. A missing
// or too short record is skipped, so nothing is written past its end.
void OrvuDriver::WriteOutput(void* context, const float* source, int32_t frames, const float*) {
  auto* c = static_cast<Context*>(context);
  OrvuDriver* e = c->engine;
  _ORVUxfer* x = e->host_->GetTransfer(e->counter_.load(), kOrvuOutput, c->channel);
  if (!x || !x->data || x->frames < frames) return;
  WriteOrvuRecord(x->data, source, frames, x->interleave, x->type, x->scale);
}

void OrvuDriver::SilenceOutput(void* context, int32_t) {
  auto* c = static_cast<Context*>(context);
  OrvuDriver* e = c->engine;
  _ORVUxfer* x = e->host_->GetTransfer(e->counter_.load(), kOrvuOutput, c->channel);
  if (x && x->data) ClearOrvuRecord(x->data, x->frames, x->interleave, x->type);
}

void OrvuDriver::ReadInput(float* destination, const void* context, int32_t frames, float*) {
  auto* c = static_cast<const Context*>(context);
  OrvuDriver* e = c->engine;
  _ORVUxfer* x = e->host_->GetTransfer(e->counter_.load(), kOrvuInput, c->channel);
  if (x && x->data && x->frames >= frames)
    ReadOrvuRecord(destination, x->data, frames, x->interleave, x->type, x->scale);
  else
    std::fill(destination, destination + frames, 0.0f);
}

// Applies what the callback and the settings have left behind: changed monitoring flags reach the
// driver here, and a pending fault is taken with an exchange so it is handled once.
int32_t OrvuDriver::Poll() {
  if (active_) {
    PushError(MapOrvuResult(host_->GetError()));
    if (settings->flags != lastFlags_ && ((settings->flags ^ lastFlags_) & kSoftwareMonitoring)) {
      for (int32_t i = 0; i < inputCount && i < kMaxChannels; ++i) {
        // With software monitoring off the mark is cleared, which makes SetInputLevels send the
        // remembered levels even though they are unchanged. With it on the mark stays, so inputs
        // still sounding get muted.
        monitorOn_[i] = !(settings->flags & kSoftwareMonitoring) ? false : monitorOn_[i];
        SetInputLevels(i, monitorLeft_[i], monitorRight_[i]);
      }
    }
    lastFlags_ = settings->flags;
    const int32_t fault = fault_.exchange(0);
    if (fault >= 2 && fault <= 4) {
      StopStreaming(0);
      SetMonitoring(0);
      SetHardwareActive(0);
    }
    PushError(MapOrvuResult(fault));
  }
  return AudioEngine::Poll();
}

// Prepares without starting: playState_ 2 is what StartStreaming requires. A failed preparation is
// pushed as an error and leaves prepared_ false, so StartDriver then answers -10712.
int32_t OrvuDriver::Start() {
  AudioEngine::Start();
  if (playState_ > 0) {
    DiskSchedule();
    // Starts the input preRoll_ parts behind the output, the measured distance between a part's
    // input and output.
    inputPosition_ = -static_cast<int64_t>(preRoll_) * driverBuffer;
    playState_ = 2;
    outputPosition_ = 0;
    if (const int32_t r = PrepareDriver()) PushError(r);
  }
  return 0;
}

int32_t OrvuDriver::StartStreaming(int32_t) {
  if (playState_ != 2) return -1;
  const int32_t r = StartDriver();
  if (r == 0) streaming_.store(1);
  return r;
}

// streaming_ is 1 while playing, 0 when stopped and -1 when the driver runs for monitoring alone.
// The position is saved first because GetDriverPosition answers 0 once streaming_ is no longer
// positive.
int32_t OrvuDriver::StopStreaming(int32_t pause) {
  if (streaming_.load() <= 0) return 0;
  SetPositionBase(GetPlayPosition());
  if (monitoring_ == 1) {
    streaming_.store(-1);
    // Monitoring keeps the driver running, so the stop is counted in parts: a Block() of 2048 with
    // parts of 512 gives 5.
    stopCountdown_ = Block() / std::max<int32_t>(1, driverBuffer) + 1;
    return 0;
  }
  streaming_.store(0);
  StopDriver(pause != 0);
  return 0;
}

int32_t OrvuDriver::SetMonitoring(int32_t on) {
  if (on) {
    if (monitoring_ == 1) return 0;
    if (streaming_.load() > 0) {
      // The driver already runs for playback, so the request is just recorded and nothing is
      // restarted.
      monitoring_ = -1;
      return 0;
    }
    inputPosition_ = -static_cast<int64_t>(preRoll_) * driverBuffer;
    outputPosition_ = 0;
    int32_t r = PrepareDriver();
    if (r == 0) r = StartDriver();
    if (r == 0) {
      monitoring_ = 1;
      streaming_.store(-1);
    } else {
      streaming_.store(0);
      StopDriver(false);
    }
    return r;
  }
  // Stops the driver only if monitoring alone kept it running; playback goes on undisturbed.
  if (streaming_.load() == -1) {
    StopDriver(false);
    streaming_.store(0);
  }
  monitoring_ = 0;
  return 0;
}

int32_t OrvuDriver::ShowDriverSetup() {
  if (!host_) return 0;
  SetHardwareActive(0);
  // While this is set SetHardwareActive does nothing, so the driver is not reopened behind its own
  // dialog. After a change the hardware stays closed and 1 is returned.
  setupOpen_ = true;
  HWND frame = FindWindow("MdiFrame", nullptr);
  const bool changed = host_->Setup(&frame);
  setupOpen_ = false;
  if (!changed) SetHardwareActive(1);
  return changed ? 1 : 0;
}

int32_t OrvuDriver::SetSampleRate(int32_t rate) {
  LONG index = -1;
  for (LONG i = 0, n = host_ ? host_->GetRateCount() : 0; i < n; ++i)
    if (host_->GetRate(i) == rate) index = i;
  rate_ = rate;
  AudioEngine::SetSampleRate(rate);
  return host_ ? MapOrvuResult(host_->SetRate(index)) : 0;
}

// The offset is added to the current rate: at 44100, an offset of 441 asks for 44541. An offset
// outside the driver's range gives -10713, except 0, which passes.
int32_t OrvuDriver::SetVarispeed(int32_t offset) {
  if (!varispeed_ || !host_) return 0;
  LONG index = -1;
  for (LONG i = 0, n = host_->GetRateCount(); i < n; ++i)
    if (host_->GetRate(i) == rate_) index = i;
  LONG low = 0, high = 0;
  if (host_->GetRateOffsetRange(index, &low, &high) && offset >= low && offset <= high)
    return MapOrvuResult(host_->SetRateValue(rate_ + offset));
  return offset ? -10713 : 0;
}

int32_t OrvuDriver::SetOutputLevel(int32_t output, int32_t level) {
  if (voices_ <= 0 || !host_) return AudioEngine::SetOutputLevel(output, level);
  // The engine's level is held at 90 while the driver applies the real one, as a squared curve: 90
  // gives 1.0 and 45 gives 0.25. Even outputs feed the left side and odd ones the right, matching
  // the pairs routed in Open.
  AudioEngine::SetOutputLevel(output, 90);
  const float g = static_cast<float>(level * level) / 8100.0f;
  return MapOrvuResult(output % 2 == 0 ? host_->SetChannelLevels(kOrvuOutput, output, g, 0.0f)
                                       : host_->SetChannelLevels(kOrvuOutput, output, 0.0f, g));
}

int32_t OrvuDriver::SetInputLevels(int32_t input, int32_t left, int32_t right) {
  const int32_t r = AudioEngine::SetInputLevels(input, left, right);
  if (input < 0 || input >= kMaxChannels || !host_) return r;
  // The levels are remembered in both modes, so Poll can send them when monitoring returns to the
  // driver. monitorOn_ tells whether the driver currently carries them, which avoids repeated
  // calls.
  const bool same = monitorLeft_[input] == left && monitorRight_[input] == right;
  monitorLeft_[input] = left;
  monitorRight_[input] = right;
  if (!(settings->flags & kSoftwareMonitoring)) {
    if (same && monitorOn_[input]) return r;
    monitorOn_[input] = true;
    return MapOrvuResult(host_->SetChannelLevels(kOrvuInput, input, left / 127.0f, right / 127.0f));
  }
  if (monitorOn_[input]) {
    monitorOn_[input] = false;
    return MapOrvuResult(host_->SetChannelLevels(kOrvuInput, input, 0.0f, 0.0f));
  }
  return r;
}

int32_t OrvuDriver::RouteInput(int32_t input, int32_t left, int32_t right) {
  const int32_t r = AudioEngine::RouteInput(input, left, right);
  if (!host_) return r;
  // A negative left asks for the default pair: input 5 goes to 4 and 5, or to 0 and 1 when output
  // 4 does not exist.
  if (left < 0) {
    left = input & ~1;
    if (left >= outputCount) left = 0;
    right = left + 1;
  }
  if (const int32_t e = MapOrvuResult(host_->SetInputRoute(kOrvuInput, input, left, right))) return e;
  return r;
}

// The order matters: StopDriver needs active_ still set, and the driver is closed before its host
// is released. It may be called with nothing open, and a driver error takes precedence over the
// engine's.
int32_t OrvuDriver::Close() {
  int32_t r = 0;
  if (host_) {
    StopDriver(false);
    r = SetHardwareActive(0);
    host_->Destroy();
    host_ = nullptr;
  }
  active_ = false;
  prepared_.store(false);
  const int32_t e = AudioEngine::Close();
  return r ? r : e;
}

int32_t OrvuDriver::GetInfo(int32_t code) {
  switch (code) {
    case 5: return info22;
    case 18: return rateCount_;
    case 21: return varispeed_ ? 1 : 0;
    case 41: return wideInput_ ? 1 : 0;
    default: return AudioEngine::GetInfo(code);
  }
}

int32_t OrvuDriver::GetSampleRateAt(int32_t index) {
  return index >= 0 && index < rateCount_ ? rates_[index] : 0;
}

int32_t OrvuDriver::GetChannelName(int32_t kind, int32_t index, int32_t maxLen, char* out) {
  if ((kind != kInput && kind != kOutput) || !out || maxLen <= 0) return AudioEngine::GetChannelName(kind, index, maxLen, out);
  const char* name = host_ ? host_->GetChannelName(kind == kInput ? kOrvuInput : kOrvuOutput, index) : nullptr;
  if (!name) {
    out[0] = 0;
    return 0;
  }
  std::strncpy(out, name, static_cast<size_t>(maxLen) - 1);
  // strncpy adds no terminator when the name fills the space; with maxLen 8, seven characters are
  // kept and this ends the string.
  out[maxLen - 1] = 0;
  return 1;
}

int32_t OrvuDriver::GetDriverPosition() { return streaming_.load() > 0 && host_ ? host_->GetPosition() : 0; }

// ---- The list and the preferences' popup -------------------------------------------

int FindOrvuDriverOn(const char* name, int on) { return on ? FindOrvuDriver(name) : -1; }

const char* OrvuDriverItemName(int index) {
  return index >= 0 && index < OrvuDriverCount() ? OrvuDriverList()[index].name : "No Driver";
}

void SelectOrvuDriverItem(int index) {
  if (index < 0 || index >= OrvuDriverCount()) {
    SetChosenDriverName(kKindPcAv, "");
    return;
  }
  const char* name = OrvuDriverList()[index].name;
  // Choosing the same driver again changes nothing; a different one also drops kLargeBlocks, so
  // that setting does not carry over.
  if (std::strncmp(name, ChosenDriverName(kKindPcAv), kOrvuNameLength) != 0) {
    DriverSettingsBlock(kKindPcAv)->flags &= static_cast<uint8_t>(~kLargeBlocks);
    SetChosenDriverName(kKindPcAv, name);
  }
}

// Registers the class first, then writes its id as text under the driver's key. Any failing step
// returns false, and earlier steps are not undone.
bool RegisterInstalledOrvuDrivers() {
  if (!host::RegisterComClass(kDirectSoundDriverClsid, "QuarnDS.dll")) return false;
  HKEY key = nullptr;
  const std::string path = std::string("SOFTWARE\\ORVU\\") + kDirectSoundDriverName;
  if (RegCreateKey(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS) return false;
  const std::string text = host::GuidText(kDirectSoundDriverClsid);
  // The size includes the terminating zero, as REG_SZ data requires.
  const bool ok = RegSetValueEx(key, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}
