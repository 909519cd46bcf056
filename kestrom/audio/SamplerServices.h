// What the audio engine and its preferences use of the software sampler.
#pragma once

#include <cstdint>

class AudioPlugInBase;

// A new sampler instrument object (plug-in number 0 of the engine), or null.
AudioPlugInBase* CreateSamplerPlugIn(int32_t number);
// Scans the sampler's instruments at start-up.
void ScanSamplerInstruments();
// The sampler's preference defaults.
void SamplerPrefsDefaults();
// Marks that the audio engine was switched.
void NotifySamplerEngineSwitched();
// Whether the engine-switched mark is set (cleared by reading it).
bool TakeSamplerEngineSwitched();
// Stops and deletes every sampler voice at shutdown.
void StopSampler();
