#include "kestrom/audio/SamplerServices.h"

#include <atomic>

namespace {
std::atomic<bool> gEngineSwitched{false};
}  // namespace

// The sampler is not part of this program: it has no instruments, so no
// sampler object is made and there is nothing to scan, default or stop.
AudioPlugInBase* CreateSamplerPlugIn(int32_t) { return nullptr; }
void ScanSamplerInstruments() {}
void SamplerPrefsDefaults() {}
void NotifySamplerEngineSwitched() { gEngineSwitched.store(true); }
bool TakeSamplerEngineSwitched() { return gEngineSwitched.exchange(false); }
void StopSampler() {}
