/*
 * Carries the denoiser's settings between a preset file, a table of built-in rows and the running
 * context. Saving gathers them from the context, its graph and the caller's rows. Loading and
 * applying a built-in row end in the same setters: the two strength values become one factor,
 * SetDenoiserFrame changes FFT size and precision under a guard, and SetDenoiserSmoothing takes
 * the times. The rows belong to the caller, so both paths update them together with the context.
 */
#include "trelvo/dsp/noise/DenoiserPresets.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/kernel/Files.h"
#include "host/kernel/Profile.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/spectral/EffectGraph.h"

namespace {

constexpr const char* kSection = "Denoising";

// The profile call returns an unsigned value; the step through INT restores the sign, so
// StrengthFine=-5 arrives as -5 and not as 4294967291, however wide LONG is.
LONG ReadKey(const char* key, LONG fallback, const char* path) {
  return static_cast<LONG>(static_cast<INT>(GetPrivateProfileInt(kSection, key, fallback, path)));
}
SHORT Clamped(LONG v, LONG lo, LONG hi) { return static_cast<SHORT>(std::clamp(v, lo, hi)); }

// Counterpart of FftSizeOfRes, which Load applies to the stored code: 2048 gives 1, 4096 gives 2,
// 8192 gives 3, and sizes below 4096 also give 1.
LONG ResOfFftSize(LONG n) { return n >= 8192 ? 3 : n >= 4096 ? 2 : 1; }

}  // namespace

bool SaveDenoiserPreset(TDspEngineContext* c, const DenoiserPresetRows& r, const char* path) {
  if (!c || !c->Params || !c->FrameSetup || !path) return false;
  // The same values Load falls back to when the keys are missing; they are saved if
  // GetDenoiserSmoothing fills in nothing.
  SHORT attack = 1, release = 10, smooth = 1;
  GetDenoiserSmoothing(c, &attack, &release, &smooth);
  const EffectGraphSettings shown = c->EffectGraph ? c->EffectGraph->Settings : EffectGraphSettings{};
  const LONG precision = c->FrameSetup->Precision;
  const std::pair<const char*, long> keys[] = {
      {"Presaudio", r.Presaudio},
      {"Presnoise", r.Presnoise},
      {"PrecisionRT", precision},
      {"Precision", precision},
      {"StrengthFine", r.StrengthFine},
      {"Strength", r.Strength},
      {"Stren", r.Stren},
      {"Res", ResOfFftSize(c->FrameSetup->FftSize)},
      {"Attack", attack},
      {"Release", release},
      {"Smooth", smooth},
      {"MixVex50", static_cast<long>(c->Params->DspGetDenoiserParam("mix"))},
      {"Histo", shown.Drawmode},
      {"Scalex", shown.Freq_lin_vs_log},
      {"Scaley", shown.dB_lin_vs_log}};
  for (const auto& [key, value] : keys) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    // Stops at the first failed write; keys written before it stay in the file.
    if (!WritePrivateProfileString(kSection, key, text, path)) return false;
  }
  return true;
}

bool LoadDenoiserPreset(TDspEngineContext* c, DenoiserPresetRows* r, const char* path) {
  if (!c || !c->Params || !c->FrameSetup || !r || !path) return false;
  const DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  r->Presaudio = Clamped(ReadKey("Presaudio", 1, path), 0, 4);
  r->Presnoise = Clamped(ReadKey("Presnoise", 1, path), 0, 6);
  LONG precision = ReadKey("PrecisionRT", 1, path);
  precision = ReadKey("Precision", precision, path);
  r->StrengthFine = Clamped(ReadKey("StrengthFine", 0, path), -20, 20);
  r->Strength = static_cast<SHORT>(ReadKey("Strength", 4, path));
  r->Stren = Clamped(ReadKey("Stren", 2, path), 1, 3);
  const LONG n = FftSizeOfRes(Clamped(ReadKey("Res", 1, path), 1, 3));
  const SHORT attack = Clamped(ReadKey("Attack", 1, path), 0, 100);
  const SHORT release = Clamped(ReadKey("Release", 10, path), 0, 100);
  const SHORT smooth = Clamped(ReadKey("Smooth", 1, path), 0, 20);
  LONG mix = Clamped(ReadKey("MixVex50", 40, path), 0, 40);
  // The fallback doubles as the sign of a missing key, so a file without "Mix" keeps the depth
  // read from "MixVex50".
  if (ReadKey("Mix", -32768, path) != -32768) mix = 40;  // an older layout
  c->Params->DspSetDenoiserParam("mix", static_cast<float>(mix));
  if (c->EffectGraph) {
    EffectGraphSettings& shown = c->EffectGraph->Settings;
    shown.Drawmode = static_cast<SHORT>(ReadKey("Histo", 1, path));
    shown.Freq_lin_vs_log = static_cast<SHORT>(ReadKey("Scalex", 1, path));
    shown.dB_lin_vs_log = static_cast<SHORT>(ReadKey("Scaley", 2, path));
  }
  SetDenoiserFrame(c, n, precision);
  c->Params->DspSetDenoiserParam("ampfaktor", NoiseStrengthFactor(r->Strength, r->StrengthFine));
  SetDenoiserSmoothing(c, attack, release, smooth);
  return true;
}

void SetDenoiserFrame(TDspEngineContext* c, LONG n, LONG precision) {
  // Without an effect graph, run state or controls, the frame setup is still updated.
  if (!c || !c->FrameSetup) return;
  // Between two of the kernel's buffers; a new size is built at the next.
  DspSpectralGuard guard(c);
  // A code without framing (a preset's default 1) runs as "Normal".
  c->FrameSetup->Precision = ValidNoisePrecision(precision);
  if (c->EffectGraph) c->EffectGraph->Settings.Filter_Precision = c->FrameSetup->Precision;
  // An unchanged size sets neither flag, so a preset that differs in precision alone requests no
  // reset.
  if (c->FrameSetup->FftSize != n) {
    c->FrameSetup->FftSize = n;
    if (c->RunState) c->RunState->KeepSettings = 1;
    if (c->Controls) c->Controls->DenoiseResetPending = 1;
  }
}

bool ApplyDenoiserPresetRow(TDspEngineContext* c, DenoiserPresetRows* r, LONG presnoise, LONG presaudio) {
  NoisePresetValues v{};
  // The table lookup comes last in the test and before the first write, so a pair outside the
  // table leaves rows and context as they were.
  if (!c || !c->Params || !r || !NoisePresetRowValues(presnoise, presaudio, &v)) return false;
  r->Presnoise = static_cast<SHORT>(presnoise);
  r->Presaudio = static_cast<SHORT>(presaudio);
  r->Stren = v.Stren;
  r->Strength = v.Strength;
  r->StrengthFine = v.StrengthFine;
  c->Params->DspSetDenoiserParam("ampfaktor", NoiseStrengthFactor(v.Strength, v.StrengthFine));
  c->Params->DspSetDenoiserParam("mix", static_cast<float>(v.MixVex50));
  SetDenoiserFrame(c, FftSizeOfRes(v.Res), v.precision);
  SetDenoiserSmoothing(c, v.Attack, v.Release, v.Smooth);
  return true;
}
