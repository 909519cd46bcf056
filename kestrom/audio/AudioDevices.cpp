/*
 * Opens and closes the audio devices and starts, stops and polls them, with one fixed record per
 * device kind. Records that have a driver are threaded into an active list, and nearly every
 * operation walks that list and calls the driver through the function table in gLink, where an
 * empty entry counts as a call returning 0. A device goes through three stages, each a mask with
 * one bit per kind: running after Prepare, started after Start, streaming after StartStreaming.
 * Stopping goes the other way, and SuspendAudioStreaming packs the old state into a word that
 * RestoreAudioStreaming takes back. Whatever changes a driver pointer must rebuild the list before
 * it is walked again.
 */
#include "kestrom/audio/AudioDevices.h"

#include <algorithm>
#include <atomic>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/audio/AudioSync.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/AlertFormat.h"

namespace {

// A device record as no driver left it: its kind, its bit and the null callbacks.
void ClearDevice(AudioDevice* d, int kind) {
  *d = AudioDevice{};
  d->kind = static_cast<int16_t>(kind);
  d->bit = 1u << kind;
  // A closed device still offers four objects of class 0; OpenAudioDevice replaces this with what
  // the engine reports.
  d->capacity[0] = 4;
  d->objectCallback = d->sendCallback = d->eqCallback = d->callback4 = d->callback5 = &ReturnNull;
}

// The records stay at fixed addresses, so the `next` links and pointers handed out by
// GetAudioDevice remain valid while devices open and close.
struct Table {
  AudioDevice* first = nullptr;
  AudioDevice devices[kDeviceKinds];
  // Every record knows its kind from the start, so a device opened before any launch is labelled and masked.
  Table() {
    for (int k = 0; k < kDeviceKinds; ++k) ClearDevice(&devices[k], k);
  }
};
Table gTable;
AudioDevice gDefaultDevice;  // what FirstActiveDevice gives without devices
EngineLink gLink;
DeviceServices gServices;
int gActiveCount = 0, gNativeCount = 0, gFirstKind = -1;
// Masks use bit `1 << kind`. The kinds stay below 16, so two masks fit into one 32-bit word. A
// gRestrict of 0 means no restriction.
uint32_t gRestrict = 0, gStreaming = 0, gRunning = 0, gStarted = 0;
int32_t gLatency = 0, gPositionBase = 0;
// Each counter is nonzero only while its operation runs, so that a driver calling back into this
// code cannot start it a second time.
int gStopNesting = 0, gStartNesting = 0, gPrefillNesting = 0;
// The kind whose Start call is in progress, or -1. It is atomic so that another thread can read it
// meanwhile.
std::atomic<int> gPrefilling{-1};
uint32_t gLastPoll = 0;
bool gPolledOnce = false;
int32_t gPunchStart = 0, gPunchEnd = 0;

// Also the order of the active list, and thus what decides which device is the first one.
constexpr int kLaunchOrder[2] = {kKindPcAv, kKindAsio};
constexpr int kStreamOrder[2] = {kKindAsio, kKindPcAv};
// Equalizer types per device kind (the mixer strips' table).
constexpr int kEqTypeCount[kDeviceKinds] = {5, 1, 9, 0, 0, 1, 1, 0, 1, 1, 1};

int32_t Info(AudioEngine* e, int32_t code) { return gLink.GetInfo ? gLink.GetInfo(e, code) : 0; }
// Calls an optional function pointer. A missing entry gives 0, which callers expecting an error
// code read as success.
template <class F, class... A>
int32_t Call(F f, A... a) {
  return f ? f(a...) : 0;
}

// A parked device counts as closed here, because only `driver` is looked at.
AudioConfigDevice ConfigDevice(int kind) {
  AudioDevice* d = GetAudioDevice(kind);
  if (!d || !d->driver) return {};
  return {true, d->sendCount, d->insertCount};
}
// The initializer installs the query during static initialization, so no setup call is needed.
const bool gHooked = [] {
  AudioConfigDeviceHook() = &ConfigDevice;
  return true;
}();

// Takes 10 ms at the current rate as the minimum, 441 samples at 44100, and raises it to the
// largest value an active driver reports. It needs an up-to-date active list.
void RecomputeLatency() {
  gLatency = AudioSampleRate() * 10 / 1000;
  for (AudioDevice* d = gTable.first; d; d = d->next) gLatency = std::max(gLatency, Info(d->driver, 58));
}

// Which active devices a kind argument names (-1: all).
bool Matches(const AudioDevice* d, int kind) { return kind < 0 || d->kind == kind; }

}  // namespace

EngineLink& AudioEngineLink() { return gLink; }
DeviceServices& AudioDeviceServices() { return gServices; }
int32_t ReturnNull() { return 0; }

const char* DeviceKindCode(int kind) {
  static const char* const kCodes[kDeviceKinds] = {"DAE ", "PC  ", "CBX ", "DR  ", "SSH ", "VL  ",
                                                   "K12 ", "DS  ", "DIO ", "ASIO", "SIO "};
  return kind >= 0 && kind < kDeviceKinds ? kCodes[kind] : "----";
}

const char* DeviceKindLabel(int kind) {
  static const char* const kLabels[kDeviceKinds] = {"( DAE )",    "PC AV",        "( CBX )",   "( VS )",
                                                    "( SSHDR )",  "( Vellum )",   "( 1212 I/O )", "( DS2416 )",
                                                    "( Direct I/O )", "ASIO",     "( StudI/O )"};
  return kind >= 0 && kind < kDeviceKinds ? kLabels[kind] : "Unknown";
}

bool IsNativeDeviceKind(int kind) { return kind == kKindPcAv || kind == kKindAsio; }

// Gives the record of a closed device too; null only means that the kind is out of range. Callers
// must test `driver` themselves.
AudioDevice* GetAudioDevice(int kind) {
  return kind >= 0 && kind < kDeviceKinds ? &gTable.devices[kind] : nullptr;
}
AudioEngine* GetAudioDeviceDriver(int kind) {
  AudioDevice* d = GetAudioDevice(kind);
  return d ? d->driver : nullptr;
}
// Never null: without active devices the caller gets a blank record.
AudioDevice* FirstActiveDevice() { return gTable.first ? gTable.first : &gDefaultDevice; }
int FirstActiveKind() { return gFirstKind; }
int ActiveDeviceCount() { return gActiveCount; }
int NativeActiveDeviceCount() { return gNativeCount; }

// Forgets the driver without closing it, and clears `next` as well, which can cut the active list.
// Callers therefore rebuild the list afterwards.
void ResetAudioDevice(int kind) {
  AudioDevice* d = GetAudioDevice(kind);
  if (d) ClearDevice(d, kind);
}

void RebuildActiveList() {
  gTable.first = nullptr;
  gActiveCount = gNativeCount = 0;
  gFirstKind = -1;
  // `link` points at the pointer to fill next, first the head and then each `next`, so the first
  // entry needs no special case.
  AudioDevice** link = &gTable.first;
  for (int kind : kLaunchOrder) {
    AudioDevice* d = &gTable.devices[kind];
    // Cleared for closed devices too, so no link from an earlier list survives.
    d->next = nullptr;
    if (!d->driver) continue;
    *link = d;
    link = &d->next;
    ++gActiveCount;
    if (IsNativeDeviceKind(kind)) ++gNativeCount;
    if (gFirstKind < 0) gFirstKind = kind;
  }
}

// Swaps every driver with its parked one, so a second call brings the first state back. A parked
// device leaves the active list but keeps its engine, which CloseAudioDevice still finds.
void ParkAudioDevices(bool setOpened) {
  for (AudioDevice& d : gTable.devices) {
    std::swap(d.driver, d.parkedDriver);
    if (setOpened && d.driver) d.openedDriver = d.driver;
  }
  RebuildActiveList();
}

// Preference words are stored big-endian whatever the host's byte order: the bytes 00 00 02 00
// read as 0x200, the bit of kind 9.
uint32_t PrefsDriverWord(int offset) {
  const uint8_t* p = PrefsBlock() + offset;
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void SetPrefsDriverWord(int offset, uint32_t value) {
  uint8_t* p = PrefsBlock() + offset;
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

// Tries the kinds in launch order and stops at the first that opens. The result is the first error
// met, so it can be nonzero although a later kind did open.
int32_t LaunchAudioDrivers() {
  const int16_t modifiers = gServices.modifierKeys ? gServices.modifierKeys() : ReadModifierKeys();
  // Kept to compare at the end, so the preferences are marked as changed only when a word really
  // differs.
  const uint32_t saved[3] = {PrefsDriverWord(kPrefsChosenDrivers), PrefsDriverWord(kPrefsLaunchDrivers),
                             PrefsDriverWord(kPrefsLaunchOr)};
  for (int k = 0; k < kDeviceKinds; ++k) ResetAudioDevice(k);
  RebuildActiveList();
  if (gServices.allocatePlayListBuffers && !gServices.allocatePlayListBuffers()) {
    if (gServices.reportError) gServices.reportError(-108);
    return -108;
  }
  int32_t result = 0;
  for (int kind : kLaunchOrder) {
    const uint32_t bit = 1u << kind;
    // With nothing chosen and nothing to launch, the first kind is noted as the choice and the
    // question is put off; no device opens in this launch.
    if (PrefsDriverWord(kPrefsChosenDrivers) == 0 && PrefsDriverWord(kPrefsLaunchDrivers) == 0) {
      SetPrefsDriverWord(kPrefsChosenDrivers, bit);
      if (gServices.askForDriverLater) gServices.askForDriverLater();
      break;
    }
    if (!(PrefsDriverWord(kPrefsLaunchDrivers) & bit)) continue;
    // Alt must be the only modifier reported. Button 2, "No", skips this driver without counting
    // as an error.
    if (modifiers == kModAlt &&
        AlertFormat(1, "[2][Launch the \"@\"|driver?][Yes|No]", {DeviceKindLabel(kind)}) == 2)
      continue;
    const int32_t e = OpenAudioDevice(kind);
    if (result == 0) result = e;
    // OpenAudioDevice shows the progress and leaves it up on success and failure alike, so it is
    // closed here before an error alert can appear.
    if (gServices.closeProgress) gServices.closeProgress();
    if (e == 0) {
      // The launch word keeps just the opened kind, while the chosen word collects kinds: if kind
      // 9 opens with 0x002 chosen, they become 0x200 and 0x202.
      SetPrefsDriverWord(kPrefsLaunchDrivers, bit);
      SetPrefsDriverWord(kPrefsChosenDrivers, PrefsDriverWord(kPrefsChosenDrivers) | bit);
      break;
    }
    ShowDriverErrorAlert(kind, e);
  }
  SetPrefsDriverWord(kPrefsLaunchOr, PrefsDriverWord(kPrefsLaunchOr) | 0);
  if ((PrefsDriverWord(kPrefsChosenDrivers) != saved[0] || PrefsDriverWord(kPrefsLaunchDrivers) != saved[1] ||
       PrefsDriverWord(kPrefsLaunchOr) != saved[2]) &&
      gServices.markPrefsChanged)
    gServices.markPrefsChanged();
  // Automatic sync modes are resolved for the active kinds.
  for (AudioDevice* d = gTable.first; d; d = d->next) {
    // A reference into the preferences block, so the resolved mode is written back. SyncModeOf
    // reads the same byte and turns 0 or a value above 6 into a usable mode.
    uint8_t& mode = PrefsBlock()[kPrefsSyncModes + d->kind];
    if (mode < 1 || mode > 6) mode = static_cast<uint8_t>(SyncModeOf(d));
  }
  if (gServices.afterLaunch) gServices.afterLaunch();
  return result;
}

// Returns 0 or an error code. The record receives the engine only after its Open succeeded, so a
// failure leaves the device closed.
int32_t OpenAudioDevice(int kind) {
  AudioDevice* d = GetAudioDevice(kind);
  if (!d) return -108;
  // Opening an open device is a restart: the old engine must be gone before a new one is created.
  if (d->driver) CloseAudioDevice(kind);
  std::string text = std::string("Initializing ") + DeviceKindLabel(kind);
  const char* name = gServices.chosenDriverName ? gServices.chosenDriverName(kind) : nullptr;
  if (IsNativeDeviceKind(kind) && name && *name) text += std::string(":") + name;
  if (gServices.showProgress) gServices.showProgress(text.c_str());
  AudioEngine* e = nullptr;
  if (kind == kKindPcAv && gLink.CreateOrvuDriver) e = gLink.CreateOrvuDriver();
  if (kind == kKindAsio && gLink.CreateAsioDriver) e = gLink.CreateAsioDriver();
  // Only two kinds have a creator. Any other kind, or a creator that gives nothing, ends here.
  if (!e) return -108;
  if (const int32_t r = Call(gLink.Open, e)) {
    if (gLink.Destroy) gLink.Destroy(e);
    return r;
  }
  // Fewer tracks than asked for: the engine's alert names the device.
  if (gLink.TrackAlert)
    if (const char* alert = gLink.TrackAlert(e); alert && *alert) AlertFormat(1, alert, {DeviceKindLabel(kind)});
  d->driver = d->openedDriver = e;
  d->parkedDriver = nullptr;
  d->objectCallback = &ReturnNull;
  // The list comes first, because RecomputeLatency finds the new driver by walking it.
  RebuildActiveList();
  RecomputeLatency();
  const bool native = IsNativeDeviceKind(kind);
  if (native) Info(e, 48);
  // Capacities per object class, within what the sequencer offers.
  for (int16_t& c : d->capacity) c = 0;
  // The engine's answers are clamped, so negative or oversized values cannot reach the 16-bit
  // capacities.
  d->capacity[0] = static_cast<int16_t>(std::clamp(Info(e, 1), 0, 24));
  d->capacity[1] = static_cast<int16_t>(std::clamp(Info(e, 2), 0, 2));
  d->capacity[4] = static_cast<int16_t>(std::clamp(Info(e, 3), 0, 2));
  d->capacity[3] = kind == 7 ? 0 : static_cast<int16_t>(std::clamp(Info(e, 49), 0, 4));
  d->capacity[5] = static_cast<int16_t>(std::clamp(Info(e, 4), 0, 2));
  // Index 8 + c holds the pairs of class c, just as each stereo record type is its mono type plus
  // 8. 24 mono objects give 12 pairs; an odd one is dropped.
  for (int c : {0, 1, 4, 5}) d->capacity[8 + c] = static_cast<int16_t>(d->capacity[c] / 2);
  // Native devices offer no pairs of classes 0 and 5; those of classes 1 and 4 remain.
  if (native) d->capacity[8] = d->capacity[13] = d->capacity[10] = 0;
  // Features and capability flags.
  static const struct {
    uint32_t bit;
    int code;
  } kFeatures[] = {{0x0004, 23}, {0x0008, 24}, {0x0010, 36}, {0x0020, 37}, {0x0040, 35},
                   {0x0080, 19}, {0x0100, 21}, {0x0400, 42}, {0x4000, 38}};
  d->featureFlags = 0;
  for (const auto& f : kFeatures)
    if (Info(e, f.code)) d->featureFlags |= f.bit;
  uint32_t caps = 0x15100;
  if (Info(e, 5) || Info(e, 6)) caps |= 1;
  const int32_t sends = Info(e, 9), inserts = Info(e, 15), bands = Info(e, 7);
  if (sends > 0) {
    // The same bit as kCapDeviceSends; 0x0400 below is kCapSendLevel.
    caps |= 0x01000000;
    if (Info(e, 11) == 0) caps |= 0x0800;
    if (Info(e, 10)) caps |= 0x0400;
  }
  // kCapDeviceInserts here and kCapDeviceEq in the next step.
  if (inserts > 0) caps |= 0x04000000;
  if (bands > 0) caps |= 0x10000000;
  // Contains kCapSplitsStereo and kCapSecondSend, which native devices get whatever the engine
  // answered.
  if (native) caps |= 0x00C00800;
  d->capabilityFlags = caps;
  d->info22 = Info(e, 22) ? 1 : 0;
  d->sendCount = static_cast<int16_t>(std::clamp(sends, 0, 2));
  d->insertCount = static_cast<int16_t>(std::clamp(inserts, 0, 3));
  // Kinds without equalizer types in kEqTypeCount are limited to two bands, the others to three.
  d->eqBandCount = static_cast<int16_t>(std::clamp(bands, 0, kEqTypeCount[kind] < 1 ? 2 : 3));
  // Comes last, when the capacities, flags and counts of the record are filled in.
  CreateEngineTracks(kind);
  return 0;
}

// Closes a parked engine as well as an active one. Other devices are paused meanwhile and then
// resume.
void CloseAudioDevice(int kind) {
  AudioDevice* d = GetAudioDevice(kind);
  if (!d) return;
  if (AudioEngine* e = d->driver ? d->driver : d->parkedDriver) {
    const uint32_t state = SuspendAudioStreaming();
    UpdateDeviceMonitoring(kind, 0);
    // Ends at the first track number that has no channel record.
    for (int t = 0; ChannelRec* r = GetDeviceChannelRec(kind, t); ++t) StopTrackRecording(r);
    AllocChannelRecords(kind, false);
    // The engine leaves the record and the list before it is closed, so nothing walking the list
    // can reach it while it goes away.
    d->driver = d->parkedDriver = nullptr;
    RebuildActiveList();
    Call(gLink.Close, e);
    if (gLink.Destroy) gLink.Destroy(e);
    // Removes this device from both halves of the state; for kind 9 that clears 0x02000200. If
    // nothing is left, the restore does nothing.
    RestoreAudioStreaming(state & ~((d->bit << 16) | d->bit));
  }
  ResetAudioDevice(kind);
  RebuildActiveList();
}

void ShutdownAudio() {
  SuspendAudioStreaming();
  for (int k = 0; k < kDeviceKinds; ++k) CloseAudioDevice(k);
}

uint32_t StreamingDeviceMask() { return gStreaming; }
uint32_t RunningDeviceMask() { return gRunning; }
uint32_t& DeviceRestrictMask() { return gRestrict; }
int32_t LatencySamples() { return gLatency; }

int PrefillingDeviceKind() { return gPrefilling.load(); }

// Returns the mask from before the stop. A nested call from a driver skips the stopping and
// returns the mask as it stands.
uint32_t StopAudioStreaming() {
  const uint32_t was = gStreaming;
  if (gStopNesting++ == 0) {
    for (AudioDevice* d = gTable.first; d; d = d->next)
      if (gStreaming & d->bit) Call(gLink.StopStreaming, d->driver, 1);
    gStreaming = 0;
  }
  --gStopNesting;
  return was;
}

uint32_t StopAudioDevices() {
  const uint32_t was = gRunning;
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if (gRunning & d->bit)
      if (const int32_t r = Call(gLink.Stop, d->driver)) ShowDriverErrorAlert(d->kind, r);
  // A device whose Stop failed is also counted as stopped. Clearing gStarted makes the next
  // streaming start go through Start again.
  gRunning = gStarted = 0;
  return was;
}

// Streaming ends before the devices do. The high half holds the streaming mask, the low half the
// running mask: 0x200 streaming and 0x202 running give 0x02000202.
uint32_t SuspendAudioStreaming() {
  const uint32_t streaming = StopAudioStreaming();
  const uint32_t running = StopAudioDevices();
  return (streaming << 16) | running;
}

void RestoreAudioStreaming(uint32_t state) {
  if (state == 0 || gStopNesting) return;
  SetAudioPositionBase(0);
  const uint32_t low = state & 0xFFFF, high = state >> 16;
  // Only the devices the word names start again.
  const uint32_t restrict = gRestrict;
  // The restriction also makes the forced start consider every named device; without it only the
  // first device and those with armed channels would start.
  gRestrict = low | high;
  StartAudioDevices(true);
  // A state with an empty high half, such as 0x00000200, brings the device back to running without
  // streaming.
  if (high) StartAudioStreaming();
  gRestrict = restrict;
}

// Prepares devices that are not yet running: those with armed channels and, with `force`, the
// first device or, under a restriction, all those it names. Returns only the newly running ones.
uint32_t StartAudioDevices(bool force) {
  if (gStopNesting) return 0;
  uint32_t mask = 0;
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if (!(gRunning & d->bit) && (d->armedChannels || (force && (d == gTable.first || gRestrict))))
      mask |= d->bit;
  if (gRestrict) mask &= gRestrict;
  for (AudioDevice* d = gTable.first; d; d = d->next) {
    if (!(mask & d->bit)) continue;
    d->counters[0] = d->counters[1] = 0;
    // The base is sent only when the driver stands elsewhere.
    if (Call(gLink.GetPlayPosition, d->driver) != gPositionBase) {
      Call(gLink.SetPositionBase, d->driver, gPositionBase);
      d->positionBase = gPositionBase;
    }
    if (const int32_t r = Call(gLink.Prepare, d->driver)) {
      ShowDriverErrorAlert(d->kind, r);
      // A device that fails to prepare is dropped, and the others go on.
      mask &= ~d->bit;
    }
  }
  gRunning |= mask;
  return mask;
}

// Calls Start on the masked devices that have not started yet. A mask of 0 stands for every
// running device that is not streaming.
uint32_t PrefillAudioDevices(uint32_t mask) {
  if (gPrefillNesting) return 0;
  ++gPrefillNesting;
  RecomputeLatency();
  if (mask == 0) mask = gRunning & ~gStreaming;
  uint32_t started = 0;
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if ((mask & d->bit) && !(gStarted & d->bit)) {
      // Set around the Start call alone, so PrefillingDeviceKind names the device just for that
      // time.
      gPrefilling.store(d->kind);
      const int32_t r = Call(gLink.Start, d->driver);
      gPrefilling.store(-1);
      if (r)
        ShowDriverErrorAlert(d->kind, r);
      else
        started |= d->bit;
    }
  gStarted |= started;
  --gPrefillNesting;
  return started;
}

// Needs StartAudioDevices first, since only running devices qualify. It runs the missing Start
// calls itself, and a device whose Start failed is left out.
uint32_t StartAudioStreaming() {
  if (gStartNesting || gStopNesting) return 0;
  ++gStartNesting;
  uint32_t mask = gRunning & ~gStreaming;
  if (gRestrict) mask &= gRestrict;
  PrefillAudioDevices(mask & ~gStarted);
  uint32_t streaming = 0;
  for (int kind : kStreamOrder) {
    AudioDevice* d = &gTable.devices[kind];
    if (!d->driver || !(mask & d->bit) || !(gStarted & d->bit)) continue;
    if (Call(gLink.StartStreaming, d->driver) == 0) streaming |= d->bit;
  }
  gStreaming |= streaming;
  --gStartNesting;
  return streaming;
}

int32_t AudioPositionBase() { return gPositionBase; }

// Sets the base on every active device even after an error, and returns the last error or 0.
int32_t SetAudioPositionBase(int32_t samples) {
  gPositionBase = samples;
  int32_t last = 0;
  for (AudioDevice* d = gTable.first; d; d = d->next) {
    d->positionBase = samples;
    if (const int32_t r = Call(gLink.SetPositionBase, d->driver, samples)) last = r;
  }
  return last;
}

// Answers for the first matching device; -1 takes the first active one. 0 may be a position or
// mean that no device matched.
int32_t GetAudioPosition(int kind) {
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if (Matches(d, kind)) return Call(gLink.GetPlayPosition, d->driver);
  return 0;
}

// ---- Rates and sync --------------------------------------------------------------

int32_t CommonSampleRate() {
  return gTable.first && gLink.GetSampleRate ? gLink.GetSampleRate(gTable.first->driver) : 44100;
}

// Returns the mask of the devices that took the rate, except that 1 also means nothing had to
// change, as is the case with no active device.
uint32_t SetAllSampleRates(int32_t rate) {
  bool same = true;
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if (Call(gLink.GetSampleRate, d->driver) != rate) same = false;
  if (same) return 1;
  // Streaming and devices are stopped before any rate changes, and start again once all devices
  // have been asked.
  const uint32_t state = SuspendAudioStreaming();
  uint32_t mask = 0;
  for (AudioDevice* d = gTable.first; d; d = d->next) {
    d->followedRate = rate;
    if (auto* loop = static_cast<RateControl*>(d->syncRecord)) InitRateControl(loop, rate);
    // A device with rate switching is asked for any rate; otherwise the rate must be in the
    // driver's own list.
    bool listed = (d->featureFlags & kFeatureRateSwitch) != 0;
    for (int32_t i = 0, n = Info(d->driver, 18); i < n && !listed; ++i)
      listed = Call(gLink.GetSampleRateAt, d->driver, i) == rate;
    if (listed) {
      if (Call(gLink.SetSampleRate, d->driver, rate) == 0) mask |= d->bit;
    } else {
      AlertFormat(1, "[1][&:|Sample Rate %|not allowed.][Ok]", {DeviceKindLabel(d->kind), rate});
    }
  }
  RestoreAudioStreaming(state);
  return mask;
}

// Turns the stored mode into one the device can do, falling from 1 to 2 to 3 as features are
// missing. A stored 0 on a device with rate switching but no varispeed becomes 1, fails that test
// and returns 2. Kind 3 gets 4 in place of 3.
int SyncModeOf(const AudioDevice* d) {
  if (!d) return 3;
  int m = PrefsBlock()[kPrefsSyncModes + d->kind];
  const int kind = d->kind;
  if (m == 0) {
    if (kind == 0 && (PrefsBlock()[kPrefsOption385] & 0x04)) return 4;
    m = 1;
  }
  if (m == 1) {
    if (d->featureFlags & kFeatureVarispeed) return 1;
    m = 2;
  }
  if (m == 2) {
    if (d->featureFlags & (kFeatureRateSwitch | kFeatureVarispeed)) return 2;
    m = 3;
  }
  if (m == 3 || m > 5) return kind == 3 ? 4 : 3;
  if (m == 4) return 4;
  return (kind == 1 || kind == 2 || kind == 3 || kind == 6) ? 4 : 5;  // m == 5
}

const char* SyncModeName(int mode, int kind, bool narrow) {
  switch (mode) {
    case 1: return "MTC Continuous";
    case 2: return narrow ? "MTC Trigger + ASD" : "MTC Trigger + Auto Speed Detection";
    case 3: return "MTC Trigger";
    case 4: return "External or Free";
    case 5: return kind == 5 ? "Digital (S/P DIF)" : "Digital";
    default: return "Unknown";
  }
}

namespace {
// Takes an absolute rate but hands the driver the difference: 44144 at a nominal 44100 sends 44.
void GiveVarispeed(AudioDevice* d, int32_t rate) {
  if (!(d->featureFlags & kFeatureVarispeed) || rate <= 0 || rate == d->lastDeviation) return;
  // Holds the whole rate, not the difference, and is stored before the call, so a refused rate is
  // not sent again until another one comes.
  d->lastDeviation = rate;
  if (const int32_t r = Call(gLink.SetVarispeed, d->driver, rate - AudioSampleRate())) ShowDriverErrorAlert(d->kind, r);
}
}  // namespace

void SetDeviceVarispeed(int kind, int32_t rate) {
  if (AudioDevice* d = GetAudioDevice(kind); d && d->driver) GiveVarispeed(d, rate);
}

void FollowExternalRate(bool externalSync) {
  const int32_t nominal = AudioSampleRate();
  // All devices start from the nominal rate; the measured rate is applied on top of it.
  SetAllSampleRates(nominal);
  for (AudioDevice* d = gTable.first; d; d = d->next) {
    if (!externalSync) {
      GiveVarispeed(d, nominal);
      continue;
    }
    int32_t rate = d->measuredRate;
    // A measurement more than 10 % off is ignored: at 44100, 48510 is still followed and 48511 is
    // not. The 64-bit product cannot overflow.
    if (static_cast<int64_t>(std::abs(rate - nominal)) * 10 > nominal) rate = nominal;
    const int mode = SyncModeOf(d);
    if (mode == 1) {
      GiveVarispeed(d, rate);
    } else if (mode == 2 && rate != nominal) {
      // In mode 2 switching the rate takes precedence over varispeed.
      if (d->featureFlags & kFeatureRateSwitch) {
        d->followedRate = rate;
        Call(gLink.SetSampleRate, d->driver, rate);
      } else {
        GiveVarispeed(d, rate);
      }
    }
  }
}

uint32_t SetVarispeedAll(int64_t speed) {
  uint32_t mask = 0;
  for (AudioDevice* d = gTable.first; d; d = d->next) {
    if (!(d->featureFlags & kFeatureVarispeed) && !(gRestrict & d->bit)) continue;
    // `speed` has 30 fraction bits, so 1 << 30 is normal speed and half of that gives 22050 at
    // 44100. The product is formed before the shift, which keeps the fraction.
    const int32_t rate = static_cast<int32_t>(speed * AudioSampleRate() >> 30);
    if (rate == d->lastDeviation) continue;
    d->lastDeviation = rate;
    // The first failure ends the loop with all bits set, so callers must test for that value
    // before reading the result as a mask.
    if (Call(gLink.SetVarispeed, d->driver, rate - AudioSampleRate()) != 0) return static_cast<uint32_t>(-1);
    mask |= d->bit;
  }
  return mask;
}

// ---- Poll and alerts ---------------------------------------------------------------

namespace {
bool gMeterRequest = false;
uint32_t gMetered = 0;
}  // namespace

bool& AudioMeterRequest() { return gMeterRequest; }
uint32_t MeteredDeviceMask() { return gMetered; }

uint32_t PollAudioDevices(uint32_t ticks) {
  // Meter requests are served on every call, ahead of the interval test below, and each request
  // gives one update.
  if (gMeterRequest) {
    gMeterRequest = false;
    gMetered = 0;
    for (AudioDevice* d = gTable.first; d; d = d->next)
      if (d->driver && gLink.UpdateMeters && gLink.UpdateMeters(d->driver) == 0) gMetered |= d->bit;
  }
  // The drivers are polled at most once per 60 ticks, and the first call always passes. The
  // unsigned difference survives a wrap: from 0xFFFFFFF0 to 0x2C is 60.
  if (gPolledOnce && ticks - gLastPoll < 60) return 0;
  gPolledOnce = true;
  gLastPoll = ticks;
  uint32_t mask = 0;
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if (const int32_t r = Call(gLink.Poll, d->driver)) {
      ShowDriverErrorAlert(d->kind, r);
      mask |= d->bit;
    }
  return mask;
}

// Returns the code unchanged so it can be passed on. Success and a cancel by the user show no
// alert.
int32_t ShowDriverErrorAlert(int kind, int32_t code) {
  if (code == 0 || code == userCanceledErr) return code;
  const char* text = nullptr;
  if (kind == kKindAsio && gLink.AsioErrorText) text = gLink.AsioErrorText(code);
  // The general text is used only if the ASIO one gave none; without any text the bare code is
  // shown.
  if (IsNativeDeviceKind(kind) && !text && gLink.AudioErrorText) text = gLink.AudioErrorText(code);
  if (text)
    AlertFormat(1, "[1][&:|&|(%)][Continue]", {DeviceKindLabel(kind), text, code});
  else
    AlertFormat(1, "[1][Error code %|was returned by the|& driver.][Continue]", {code, DeviceKindLabel(kind)});
  return code;
}

int CheckDeviceOpen(int kind) {
  if (GetAudioDeviceDriver(kind)) return 1;
  AlertFormat(1, "[1][& is not available.][Ok]", {DeviceKindLabel(kind)});
  return 0;
}

// The preference bit can turn pairs off, but not for devices with kCapSplitsStereo, which every
// opened native device has.
bool PlaysStereoPairs(const AudioDevice* d) {
  return d && (d->featureFlags & kFeatureStereoPairs) &&
         (!(PrefsBlock()[kPrefsOption8820] & 0x10) || (d->capabilityFlags & kCapSplitsStereo));
}

// Without the 24-bit feature only 16 bits play; with it, 16 bits need a feature of their own.
bool DevicePlaysBitDepth(const AudioDevice* d, int bits) {
  if (!d) return false;
  if (!(d->featureFlags & kFeature24Bit)) return bits == 16;
  return bits == 24 || (bits == 16 && (d->featureFlags & kFeature16Bit));
}

// ---- Recording and monitoring over the active list ----------------------------------

uint32_t SetDevicesRecording(int kind, bool on) {
  uint32_t mask = 0;
  for (AudioDevice* d = gTable.first; d; d = d->next) {
    if (!Matches(d, kind)) continue;
    const int32_t r = on ? Call(gLink.SetRecording, d->driver) : Call(gLink.ClearRecording, d->driver);
    // When clearing, the code 18500 also counts as done; when setting, only 0 does.
    if (r == 0 || (!on && r == 18500)) mask |= d->bit;
  }
  return mask;
}

int32_t SetDevicesPunchRange(int kind, int32_t start, int32_t end) {
  // Remembered even if no device matches, because IsInsidePunchRange compares against these
  // values.
  gPunchStart = start;
  gPunchEnd = end;
  int32_t last = -1;
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if (Matches(d, kind)) last = Call(gLink.SetPunchRange, d->driver, start, end);
  return last;
}

// The first device with armed channels decides. Both ends belong to the range, so with 1000 to
// 2000 position 2000 is still inside.
int IsInsidePunchRange(int recordingState) {
  if (recordingState <= 0 || gStreaming == 0) return 0;
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if (d->armedChannels) {
      const int32_t p = GetAudioPosition(d->kind);
      return p >= gPunchStart && p <= gPunchEnd ? 1 : 0;
    }
  return 0;
}

// Gives the result of the last matching device, or -1 if none matched; earlier errors are not
// kept.
int32_t DevicesFileWrite(int kind, void* file, bool begin) {
  int32_t last = -1;
  for (AudioDevice* d = gTable.first; d; d = d->next)
    if (Matches(d, kind))
      last = begin ? Call(gLink.BeginFileWrite, d->driver, file) : Call(gLink.EndFileWrite, d->driver, file);
  return last;
}

// Tells every active device its state, on or off, not just the named one. The named kind is always
// switched off: 0x202 with kind 9 leaves 0x002. A negative kind uses the mask as it is.
void UpdateDeviceMonitoring(int kind, uint32_t armedMask) {
  uint32_t mask = armedMask;
  if (kind >= 0) mask &= ~(1u << kind);
  for (AudioDevice* d = gTable.first; d; d = d->next) Call(gLink.SetMonitoring, d->driver, (mask & d->bit) ? 1 : 0);
}
