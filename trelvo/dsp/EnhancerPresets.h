// The stereo enhancer's settings kept two ways: three quick setups per
// effect instance, and preset files "<name>.ste" (section "StereoEnhancer")
// in the effect-preset folder.
#pragma once

#include <string>

#include "host/base/Types.h"

class TDspParamAccessor;

constexpr const char* kEnhancerPresetExt = "ste";
constexpr const char* kEnhancerPresetSection = "StereoEnhancer";
constexpr const char* kEnhancerPresetFilter =
    "Preset for Multiband Stereoenhancer(*.ste)|*.ste|All Files (*.*)|*.*||";

// One setup, or the settings read from a preset file.
struct EnhancerSetup {
  USHORT freq1 = 400, freq2 = 8000;
  float stereo[3] = {100, 100, 100};
  float pan[3] = {100, 100, 100};
  float slope = 15;
  LONG multiband = 0;
  SHORT volume = 0;
  LONG dirPan = 0, quality = 2, mute = 0, muteChannel = 0, scaleX = 2, scaleY = 1;
};

// The parameters into a setup (all but the slope when `withSlope` is 0).
EnhancerSetup ReadEnhancerSetup(TDspParamAccessor* params, bool withSlope);
// A setup into the parameters: freq1, freq2, volume, quality, mute,
// mutechannel, twochannel, dirpan, stereo1-3, pan1-3, and the scales or the
// slope as asked (each limited by its parameter's range).
void ApplyEnhancerSetup(TDspParamAccessor* params, const EnhancerSetup& s, bool scales, bool slope);

// The three setups of an editor and the current index.
struct EnhancerSetups {
  EnhancerSetup setup[3];
  SHORT current = 0;
  bool initialised = false;
  // Saves the parameters into the current setup and makes `index` current;
  // unless `keep` (Shift held) the parameters are then set from it.
  void Switch(TDspParamAccessor* params, LONG index, bool keep);
  void StoreAll(TDspParamAccessor* params);
};

// Writes every key of the preset, in order; false when the file cannot be
// written.
bool WriteEnhancerPreset(const std::string& path, TDspParamAccessor* params);
// Reads a preset (missing keys and files read as the defaults).
EnhancerSetup ReadEnhancerPreset(const std::string& path);
// Any of the compared settings differs from `preset`.
bool EnhancerSettingsDiffer(TDspParamAccessor* params, const EnhancerSetup& preset);
