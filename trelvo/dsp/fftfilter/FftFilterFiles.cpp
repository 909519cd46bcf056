/*
 * Saves and restores the filter settings and the three gain curves as a text profile plus a raw
 * float file. One key table ties each profile name to a field of the shared engineParams, so
 * saving walks it directly and loading looks names up in it. Loading has a fixed order: settings
 * first, then the curve store for the resulting size, then the gains, then the spectra derived
 * from them. The size is not stored in the curve file, so a curve file only makes sense together
 * with its settings.
 */
#include "trelvo/dsp/fftfilter/FftFilterFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Profile.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/dsp/spectral/SpectrumGraph.h"

namespace {

constexpr const char* kSection = "Spektral-Filter-Parameter";

struct Key {
  const char* name;
  // Must match the real type behind field, since ValueOf and the loader cast the pointer by this
  // number alone.
  int kind;  // 0 int16, 1 int32, 2 float written as a whole number
  void* field;
};

// The keys in the order they are written.
std::vector<Key> WrittenKeys() {
  SpectralParams& p = engineParams;
  return {{"Resolution", 1, &p.Resolution},       {"Mode", 0, &p.Mode},
          {"Analyse_Precision", 0, &p.Analyse_Precision}, {"Morph_Mode", 0, &p.Morph_Mode},
          {"Drawmode", 0, &p.Drawmode},           {"Notes_vs_kHz", 0, &p.Notes_vs_kHz},
          {"Threshold", 0, &p.Threshold},         {"Freq_lin_vs_log", 0, &p.Freq_lin_vs_log},
          {"dB_lin_vs_log", 0, &p.dB_lin_vs_log}, {"Edit_Mode", 0, &p.Edit_Mode},
          {"Max_Range", 0, &p.Max_Range},         {"Min_Range", 0, &p.Min_Range},
          {"Channels", 0, &p.Channels},           {"Gitter", 0, &p.Gitter},
          {"Number_Figures", 0, &p.Number_Figures}, {"Filter_Precision", 1, &p.Filter_Precision},
          {"Analyse_Accuracy", 0, &p.Analyse_Accuracy}, {"Scrollx", 2, &p.Scrollx},
          {"Scrolly", 2, &p.Scrolly},             {"Zoomx", 0, &p.Zoomx},
          {"Zoomy", 0, &p.Zoomy},                 {"Zoomy_Filter", 2, &p.Zoomy_Filter},
          {"Anal_Frames", 0, &p.Anal_Frames},     {"Vol", 2, &p.Vol}};
}

// "Vol" is absent here because the loader reads it separately, with a default instead of keeping
// the current value.
const char* const kReadOrder[] = {"Resolution", "Analyse_Precision", "Morph_Mode", "Drawmode", "Mode",
                                  "Notes_vs_kHz", "Threshold", "Freq_lin_vs_log", "dB_lin_vs_log", "Edit_Mode",
                                  "Max_Range", "Min_Range", "Channels", "Gitter", "Number_Figures",
                                  "Filter_Precision", "Analyse_Accuracy", "Zoomx", "Zoomy", "Zoomy_Filter",
                                  "Scrollx", "Scrolly", "Anal_Frames"};

long ValueOf(const Key& k) {
  switch (k.kind) {
    case 0: return *static_cast<int16_t*>(k.field);
    case 1: return *static_cast<int32_t*>(k.field);
    // The fraction is dropped toward zero: 2.9 is stored as 2 and -2.9 as -2.
    default: return static_cast<long>(std::trunc(*static_cast<float*>(k.field)));
  }
}

bool ReadLong(const std::string& path, const char* key, long* out) {
  char text[64] = "";
  GetPrivateProfileString(kSection, key, "", text, sizeof text, path.c_str());
  // An absent key and an empty value look the same here, and both leave *out untouched.
  if (!*text) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // Text without leading digits or a number too large for long is refused; trailing text is
  // ignored, so "12.5" gives 12.
  if (end == text || errno) return false;
  *out = v;
  return true;
}

double ReadDouble(const std::string& path, const char* key, double fallback) {
  char text[64] = "";
  GetPrivateProfileString(kSection, key, "", text, sizeof text, path.c_str());
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Values such as "nan", "inf" or an overflowing number also give the fallback.
  return (*text && end != text && std::isfinite(v)) ? v : fallback;
}

// A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 5000 & 4999 is 4992
// and is refused.
bool AcceptedResolution(long n) { return n >= 256 && n <= 131072 && (n & (n - 1)) == 0; }

}  // namespace

std::string FftPresetFolder() {
  std::string folder = ProgramFolder() + "fx-preset/";
  // The call fails when the folder already exists, which is harmless, so its result is ignored.
  CreateDirectory(folder.c_str(), nullptr);
  return folder;
}

std::string CurvePathFor(const std::string& settingsPath) {
  const std::filesystem::path p(settingsPath);
  std::filesystem::path c = p;
  // Only the last extension is replaced: "hall.v2.fff" becomes "hall.v2.ffx", but "hall.v2"
  // becomes "hall.ffx".
  c.replace_extension(".ffx");
  return c.string();
}

bool SaveFftFilterFiles(const std::string& settingsPath, const std::string& curvePath) {
  bool ok = true;
  const int n = engineParams.Resolution;
  if (std::FILE* f = std::fopen(host::ToHostPath(curvePath.c_str(), host::PathUse::Write).c_str(), "wb")) {
    const size_t half = static_cast<size_t>(n / 2);
    // Holds 1.0 throughout, a gain that changes nothing, and stands in for a slot that has no
    // usable curve.
    std::vector<float> zeros(half, 1.0f);
    for (int s = 1; s <= 3 && ok; ++s) {
      // The stored curve is used only if it was built for the size being saved; with another size,
      // n/2 floats would not match its buffer. At 4096 each slot takes 2048 floats, 8192 bytes.
      const float* g = (g_Curves.curvesReady && engineState.curveSize == n && g_Curves.filterGain[s])
                           ? g_Curves.filterGain[s]
                           : zeros.data();
      ok = std::fwrite(g, sizeof(float), half, f) == half;
    }
    // Closing comes first in the expression so the file is closed even after a failed write;
    // buffered data that cannot be flushed also counts as failure.
    ok = (std::fclose(f) == 0) && ok;
  } else {
    ok = false;
  }
  if (!ok) {
    const std::string text = "The curves could not be written to " + curvePath + ": " + std::strerror(errno);
    MessageBox(nullptr, text.c_str(), "FFT Filter", MB_OK | MB_ICONEXCLAMATION);
  }
  for (const Key& k : WrittenKeys()) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", ValueOf(k));
    WritePrivateProfileString(kSection, k.name, text, settingsPath.c_str());
  }
  char text[64];
  // Written apart from the table because it belongs to engineState and keeps its fraction.
  std::snprintf(text, sizeof text, "%lf", static_cast<double>(engineState.Volold));
  WritePrivateProfileString(kSection, "Volold", text, settingsPath.c_str());
  return ok;
}

bool LoadFftFilterFiles(const std::string& settingsPath, const std::string& curvePath) {
  // A different size in the file counts as a change of what is drawn.
  SnapshotGraphSettings();
  // Taken before the keys overwrite it, for the comparison at the end.
  const int oldResolution = engineParams.Resolution;
  const std::vector<Key> keys = WrittenKeys();
  for (const char* name : kReadOrder) {
    const Key* k = nullptr;
    for (const Key& c : keys)
      if (std::strcmp(c.name, name) == 0) k = &c;
    long v = 0;
    if (!k || !ReadLong(settingsPath, name, &v)) continue;
    switch (k->kind) {
      case 0: *static_cast<int16_t*>(k->field) = static_cast<int16_t>(v); break;
      case 1:
        // The address test singles out the size; the other 32-bit key is taken unchecked. A
        // refused size leaves the current one in force.
        if (k->field != &engineParams.Resolution || AcceptedResolution(v)) *static_cast<int32_t*>(k->field) = static_cast<int32_t>(v);
        break;
      default: *static_cast<float*>(k->field) = static_cast<float>(v); break;
    }
  }
  engineParams.Vol = static_cast<float>(ReadDouble(settingsPath, "Vol", 0.0));
  engineState.Volold = static_cast<float>(ReadDouble(settingsPath, "Volold", 1.0));
  // Mode picks one of the slots 1 to 3, so a value outside them falls back to the first.
  if (engineParams.Mode < 1 || engineParams.Mode > 3) engineParams.Mode = 1;
  const int n = engineParams.Resolution;
  // The smallest accepted size, 256 or 2 to the 8th, gets index 0, and 4096 gets 4.
  if (AcceptedResolution(n)) engineState.resolutionIndex = static_cast<int16_t>(FftOrderOf(n) - 8);
  g_Graph.fftSize = n;
  // Needs the new size in place, and must run before the gains are read into its buffers.
  PrepareSpectralCurves();
  if (g_Curves.curvesReady) {
    if (std::FILE* f = std::fopen(host::ToHostPath(curvePath.c_str(), host::PathUse::Read).c_str(), "rb")) {
      for (int s = 1; s <= 3; ++s) {
        const size_t half = static_cast<size_t>(n / 2);
        size_t got = std::fread(g_Curves.filterGain[s], sizeof(float), half, f);
        // A short read is tried once more from where it stopped.
        if (got < half) got += std::fread(g_Curves.filterGain[s] + got, sizeof(float), half - got, f);
        // A single NaN or infinity would spread into the filtered spectrum, so such a gain becomes
        // 1.
        for (size_t k = 0; k < got; ++k)
          if (!std::isfinite(g_Curves.filterGain[s][k])) g_Curves.filterGain[s][k] = 1.0f;
        // The file has run out, so later slots have nothing to read; gains not covered keep what
        // the curve store held.
        if (got < half) break;
      }
      std::fclose(f);
    }
    // Done even without a curve file, because the filtered spectra are not stored and must agree
    // with the current gains.
    for (int s = 1; s <= 3; ++s)
      for (int k = 0; k < n / 2; ++k) g_Curves.filteredSpectrum[s][k] = g_Curves.spectrum[s][k] * g_Curves.filterGain[s][k];
    if (engineParams.Edit_Mode == 3) {
      // PreventClipping takes no slot argument, so Mode is pointed at each slot in turn and then
      // put back; otherwise the loaded selection would end up as 3.
      const int16_t mode = engineParams.Mode;
      for (int16_t s = 1; s <= 3; ++s) {
        engineParams.Mode = s;
        PreventClipping();
      }
      engineParams.Mode = mode;
    }
  }
  return GraphSettingsChanged() || oldResolution != n;
}

void SaveFftFilterState() {
  const std::string folder = FftPresetFolder();
  // The curve name is given outright, since CurvePathFor would yield "fftfilt.ffx";
  // LoadFftFilterState must use the same pair.
  SaveFftFilterFiles(folder + "fftfilt.tfi", folder + "fftfilt.tfix");
}

bool LoadFftFilterState() {
  const std::string folder = FftPresetFolder();
  return LoadFftFilterFiles(folder + "fftfilt.tfi", folder + "fftfilt.tfix");
}
