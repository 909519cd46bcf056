/*
 * Moves the enhancer's settings between the live parameters, reached by name through the accessor,
 * the in-memory setups and preset files. EnhancerSetup is the common form: one function fills it
 * from the parameters and another sets them from it, and the quick setups are built on this pair.
 * Writing a preset goes straight from the parameters to the file, while reading one only returns a
 * setup, which the caller has to apply. The comparison takes a fresh snapshot of the parameters,
 * so it sees the same narrowed integers that a setup holds.
 */
#include "trelvo/dsp/EnhancerPresets.h"

#include <cstdio>
#include <cstdlib>

#include "host/kernel/Profile.h"
#include "trelvo/dsp/DspParams.h"

namespace {

float P(TDspParamAccessor* a, const char* name) { return a->DspGetEnhancerParam(name); }
void Set(TDspParamAccessor* a, const char* name, float v) { a->DspSetEnhancerParam(name, v, 0); }
// Indexed by band, so entry b must name the parameter that belongs to stereo[b] and pan[b].
const char* const kStereo[3] = {"stereo1", "stereo2", "stereo3"};
const char* const kPan[3] = {"pan1", "pan2", "pan3"};

}  // namespace

// A null accessor gives the struct's defaults. Without `withSlope` the result carries the default
// slope of 15, not the current one.
EnhancerSetup ReadEnhancerSetup(TDspParamAccessor* a, bool withSlope) {
  EnhancerSetup s;
  if (!a) return s;
  // Going through LONG drops the fraction first and then wraps to 16 bits, so 400.7 becomes 400; a
  // direct cast of an out-of-range float would be undefined.
  s.freq1 = static_cast<USHORT>(static_cast<LONG>(P(a, "freq1")));
  s.freq2 = static_cast<USHORT>(static_cast<LONG>(P(a, "freq2")));
  for (int b = 0; b < 3; ++b) {
    s.stereo[b] = P(a, kStereo[b]);
    s.pan[b] = P(a, kPan[b]);
  }
  if (withSlope) s.slope = P(a, "flankensteil");
  s.multiband = static_cast<LONG>(P(a, "twochannel"));
  s.volume = static_cast<SHORT>(static_cast<LONG>(P(a, "volume")));
  s.dirPan = static_cast<LONG>(P(a, "dirpan"));
  s.quality = static_cast<LONG>(P(a, "quality"));
  s.mute = static_cast<LONG>(P(a, "mute"));
  s.muteChannel = static_cast<LONG>(P(a, "mutechannel"));
  s.scaleX = static_cast<LONG>(P(a, "scalex"));
  s.scaleY = static_cast<LONG>(P(a, "scaley"));
  return s;
}

// Parameters left out by `scales` or `slope` keep their present values.
void ApplyEnhancerSetup(TDspParamAccessor* a, const EnhancerSetup& s, bool scales, bool slope) {
  if (!a) return;
  Set(a, "freq1", s.freq1);
  Set(a, "freq2", s.freq2);
  if (slope) Set(a, "flankensteil", s.slope);
  Set(a, "volume", s.volume);
  Set(a, "quality", static_cast<float>(s.quality));
  Set(a, "mute", static_cast<float>(s.mute));
  Set(a, "mutechannel", static_cast<float>(s.muteChannel));
  Set(a, "twochannel", static_cast<float>(s.multiband));
  Set(a, "dirpan", static_cast<float>(s.dirPan));
  for (int b = 0; b < 3; ++b) {
    Set(a, kStereo[b], s.stereo[b]);
    Set(a, kPan[b], s.pan[b]);
  }
  if (scales) {
    Set(a, "scalex", static_cast<float>(s.scaleX));
    Set(a, "scaley", static_cast<float>(s.scaleY));
  }
}

void EnhancerSetups::Switch(TDspParamAccessor* a, LONG index, bool keep) {
  if (!a || index < 0 || index > 2) return;
  // Must run before `current` moves, or the live values would land in the newly chosen setup and
  // overwrite it.
  setup[current] = ReadEnhancerSetup(a, true);
  current = static_cast<SHORT>(index);
  // With `keep` the live values stay, and the next switch saves them into the setup just chosen,
  // replacing what it held.
  if (keep) return;
  // The scales are saved with a setup but not restored here, so they carry over from one setup to
  // the next.
  ApplyEnhancerSetup(a, setup[current], false, true);
}

void EnhancerSetups::StoreAll(TDspParamAccessor* a) {
  for (EnhancerSetup& s : setup) {
    // Each setup's own slope survives, since the read below would reset it to 15; all else becomes
    // identical in the three.
    const float slope = s.slope;
    s = ReadEnhancerSetup(a, false);
    s.slope = slope;
  }
  initialised = true;
}

bool WriteEnhancerPreset(const std::string& path, TDspParamAccessor* a) {
  if (!a || path.empty()) return false;
  const char* file = path.c_str();
  char text[64];
  bool ok = true;
  auto f = [&](const char* key, float v) {
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    // The write stands left of `&&`, so later keys are still attempted after one fails, and a
    // single failure keeps the result false.
    ok = WritePrivateProfileString(kEnhancerPresetSection, key, text, file) && ok;
  };
  auto i = [&](const char* key, float v) {
    // Truncates toward zero, as the setup's casts do: -5.7 is written as -5.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
    ok = WritePrivateProfileString(kEnhancerPresetSection, key, text, file) && ok;
  };
  f("Pan1", P(a, "pan1"));
  f("Pan2", P(a, "pan2"));
  f("Pan3", P(a, "pan3"));
  i("Freq_1", P(a, "freq1"));
  i("Freq_2", P(a, "freq2"));
  f("Stereo1", P(a, "stereo1"));
  f("Stereo2", P(a, "stereo2"));
  f("Stereo3", P(a, "stereo3"));
  f("Filter_Flatness", P(a, "flankensteil"));
  i("Quality", P(a, "quality"));
  i("MuteFlag", P(a, "mute"));
  i("MuteChannel", P(a, "mutechannel"));
  i("TwoChannelFlag", P(a, "twochannel"));
  i("scalex", P(a, "scalex"));
  i("scaley", P(a, "scaley"));
  i("EnhancerFlag", P(a, "dirpan"));
  i("Enhance", P(a, "volume"));
  return ok;
}

// The fallbacks for missing keys are not those of EnhancerSetup: 500 and 10000 Hz instead of 400
// and 8000, for instance. The slope is not read and stays 15.
EnhancerSetup ReadEnhancerPreset(const std::string& path) {
  EnhancerSetup s;
  const char* file = path.c_str();
  auto text = [&](const char* key) {
    char buffer[64] = {};
    GetPrivateProfileString(kEnhancerPresetSection, key, "100.0", buffer, sizeof buffer, file);
    // Text that does not start with a number yields 0, not the 100 used for a missing key.
    return static_cast<float>(std::atof(buffer));
  };
  auto integer = [&](const char* key, int def) {
    return static_cast<LONG>(GetPrivateProfileInt(kEnhancerPresetSection, key, def, file));
  };
  s.pan[0] = text("Pan1");
  s.pan[1] = text("Pan2");
  s.pan[2] = text("Pan3");
  s.freq1 = static_cast<USHORT>(integer("Freq_1", 500));
  s.freq2 = static_cast<USHORT>(integer("Freq_2", 10000));
  s.stereo[0] = text("Stereo1");
  s.stereo[1] = text("Stereo2");
  s.stereo[2] = text("Stereo3");
  s.quality = integer("Quality", 1);
  s.mute = integer("MuteFlag", 0);
  s.muteChannel = integer("MuteChannel", 1);
  s.multiband = integer("TwoChannelFlag", 1);
  s.scaleX = integer("scalex", 1);
  s.scaleY = integer("scaley", 1);
  s.dirPan = integer("EnhancerFlag", 1);
  // A signed value: read as text, so -5 stays -5.
  char buffer[32] = {};
  GetPrivateProfileString(kEnhancerPresetSection, "Enhance", "0", buffer, sizeof buffer, file);
  s.volume = static_cast<SHORT>(std::atol(buffer));
  return s;
}

bool EnhancerSettingsDiffer(TDspParamAccessor* a, const EnhancerSetup& p) {
  if (!a) return false;
  const EnhancerSetup s = ReadEnhancerSetup(a, false);
  // Slope and scales are left out, so changing only those does not count as a difference. Floats
  // are compared exactly.
  bool differ = s.freq1 != p.freq1 || s.freq2 != p.freq2 || s.volume != p.volume || s.quality != p.quality ||
                s.mute != p.mute || s.muteChannel != p.muteChannel || s.multiband != p.multiband ||
                s.dirPan != p.dirPan;
  for (int b = 0; b < 3; ++b) differ = differ || s.stereo[b] != p.stereo[b] || s.pan[b] != p.pan[b];
  return differ;
}
