/*
 * Lowers hiss by weighing each spectral bin against a threshold, for the offline tool, the live
 * preview and the real-time effect frame. The settings become three constants, a block is
 * transformed, its bins are scaled in place by a gain taken from their magnitudes, and the inverse
 * gives samples again. The offline path reads engineParams at every frame and borrows its scratch
 * from the curve store; the real-time frame takes parameters and scratch from its caller.
 * RegisterDehisser must run before the engine or a play unit can reach this code by number. The
 * preset functions read and write the same settings as whole numbers.
 */
#include "trelvo/dsp/dehiss/DehissKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/kernel/Files.h"
#include "host/kernel/Profile.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/PreviewSources.h"
#include "trelvo/dsp/SignalLibrary.h"
#include "trelvo/dsp/dehiss/FilterMeterFeed.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// Absorption 10 gives T = 0.7 x (1.585 - 1) = 0.409 and reduction 15 gives F = 0.178, so E is
// 0.822. A bin of magnitude 1 then has the gate value 0.591 and the normal gain 0.178 + 0.822 x
// 0.591 = 0.663; one at or below 0.409 gets 0.178.
DehissConstants DehissConstantsFor(float absorption, float reductionDb) {
  DehissConstants c;
  c.T = 0.7f * (std::pow(10.0f, absorption * 0.02f) - 1.0f);
  c.F = std::pow(10.0f, -reductionDb * 0.05f);
  c.E = 1.0f - c.F;
  return c;
}

float DehissDisplayThreshold(float absorption) { return std::pow(10.0f, absorption * 0.02f) - 1.0f; }

void PrepareDehissBins(float* s, int k, float* mag) {
  for (int i = 0; i < k; ++i) {
    float& re = s[2 * i];
    float& im = s[2 * i + 1];
    // Written back into the spectrum, not just used for the magnitude: the gate divides T by the
    // magnitude, and this keeps an empty bin at about 0.00014 instead of 0.
    if (re == 0.0f) re = 0.0001f;
    if (im == 0.0f) im = 0.0001f;
    mag[i] = re * re + im * im;
  }
  nspsbSqrt1(mag, k);
}

namespace {

// Real and imaginary part take the same gain, so the bin's phase stays as it was.
inline void Scale(float* s, int i, float g) {
  s[2 * i] *= g;
  s[2 * i + 1] *= g;
}

}  // namespace

void DehissBlock(float* block, int n, float* work, const DehissConstants& c, bool bypass, bool invert) {
  // A refused block keeps its samples as they came in.
  if (!block || !work || !IsFftSize(n)) return;
  RealFft(block, n);
  // Bypass skips only the gate; the block still goes through both transforms, so it leaves on the
  // same path as a treated one.
  if (!bypass) {
    const int k = n / 2;  // bin n/2 is never changed
    PrepareDehissBins(block, k, work);
    for (int i = 0; i < k; ++i) Scale(block, i, invert ? DehissRemovedGain(c, work[i]) : DehissNormalGain(c, work[i]));
  }
  CcsFftInverse(block, n);
}

void DehissFrame(float* block, int n, float* work) {
  const DehissConstants c = DehissConstantsFor(engineParams.Vol, engineParams.Mix);
  DehissBlock(block, n, work, c, engineParams.BypDehiss != 0, engineParams.invertDehiss == 1);
}

namespace {

// The engine's tool kernel: the curve store's first work array is the
// scratch (it holds N floats).
void DehissToolKernel(float* block, int n, int) {
  float* work = g_Curves.spectralWork[0];
  // Without scratch or ready curves the block goes back to the engine unchanged.
  if (!work || g_Curves.curvesReady != 1) return;
  DehissFrame(block, n, work);
}

}  // namespace

void RegisterDehisser() {
  SetSpectralToolKernel(2, DehissToolKernel);
  RegisterPreviewBlockFunction(34, DehisserPreviewBlock);
}

// Has the spectral engine render one play buffer through tool 2. The request (position, length,
// target) is put into g_Engine before ApplyFftFilter runs and the result is read from
// previewOutput. When the filter fails the buffer stays silent, yet the position advances and 1 is
// returned, so playback goes on.
int DehisserPreviewBlock(AudioOutUnit* unit) {
  if (!unit || !unit->pu_Project) return 0;
  const LONG index = unit->pu_CurrentBuffer;
  if (index < 0 || index >= kUnitBufferSlots || !unit->pu_Buffers[index]) return 0;
  auto* buffer = reinterpret_cast<SHORT*>(unit->pu_Buffers[index]);
  SampleInfo* first = FirstEntry<SampleInfo>(&unit->pu_Project->pi_Channels);
  const LONG channels = first && (first->si_Channels == 2 || NextEntry(first)) ? 2 : 1;
  // Counts 16-bit values and rounds down to whole frames: 1001 values in stereo become 1000, so
  // left and right cannot change places in the next block.
  const LONG values = std::min<LONG>(unit->pu_BufferBytes / 2, kPreviewRingFloats / 2) / channels * channels;
  g_Engine.previewPosition = unit->pu_RenderPosition;
  g_Engine.previewBlockLength = values;
  g_Engine.previewTarget = buffer;
  g_Engine.enginePreview = 1;
  std::memset(buffer, 0, static_cast<size_t>(unit->pu_BufferBytes));
  SetSpectralToolKernel(2, DehissToolKernel);
  if (ApplyFftFilter(unit->pu_Project, unit->pu_Project, 1, 1, 2) && g_Engine.previewOutput)
    // Clipped first: a value outside the 16-bit range would wrap.
    for (LONG i = 0; i < values; ++i)
      buffer[i] = static_cast<SHORT>(std::clamp(g_Engine.previewOutput[i], -32768.0f, 32767.0f));
  // The position counts frames, not values: 1000 stereo values move it by 500.
  unit->pu_RenderPosition += values / channels;
  return 1;
}

// ---- Real-time frame ----------------------------------------------------------------------------

void DspDehissFilterFrame(TDspEngineContext* ctx, float* frame, LONG n, float* mags) {
  // Leaves the frame as it was when something is missing, before the transform has touched it.
  if (!ctx || !ctx->Params || !frame || !mags || !IsFftSize(static_cast<int>(n))) return;
  TDspParamAccessor* p = ctx->Params;
  const DehissConstants c = DehissConstantsFor(p->DspGetEditorParam(0), p->DspGetEditorParam(1));
  RealFft(frame, static_cast<int>(n));
  const LONG K = n / 2;
  const LONG mode = ctx->FrameSetup ? ctx->FrameSetup->EditorSwitch : 0;
  // The open editor's meters: In before the gains, Out after them.
  FilterMeterCall meter = BeginFilterMeterCall(ctx);
  MeasureFilterIn(&meter, frame, n, 1.0f, nullptr);
  SpectrumDisplayCall display = BeginSpectrumDisplayCall(ctx);
  bool filterBypassed = true;  // the dehiss mode has no curve
  // The filter curve; bins past its end keep gain 1.
  LONG curveFloats = 0;
  const float* curve = p->DspGetParamBuffer(10, 0, &curveFloats);
  // A missing curve gets length 0, so C answers 1 for every bin and does not touch the null
  // pointer.
  if (!curve) curveFloats = 0;
  auto C = [&](LONG k) { return k < curveFloats ? curve[k] : 1.0f; };
  if (mode == 0) {
    // The switches are compared for exact values: with the bypass at 0 and removed hiss at neither
    // 0 nor 1, no gain is applied.
    if (p->DspGetEditorParam(6) == 0.0f) {
      PrepareDehissBins(frame, static_cast<int>(K), mags);
      const float r = p->DspGetEditorParam(11);
      if (r == 1.0f)
        for (LONG k = 0; k < K; ++k) Scale(frame, static_cast<int>(k), DehissRemovedGain(c, mags[k]));
      else if (r == 0.0f)
        for (LONG k = 0; k < K; ++k) Scale(frame, static_cast<int>(k), DehissNormalGain(c, mags[k]));
    }
  } else if (mode == 1) {
    const LONG b = static_cast<LONG>(p->DspGetEditorParam(14));
    const float d = p->DspGetEditorParam(6);
    // Taken before the curve is applied, so a boost or cut in the curve does not change which bins
    // the gate treats as hiss.
    PrepareDehissBins(frame, static_cast<int>(K), mags);
    // The graph's live input: through the hiss gate, before the curve.
    if (b == 0 && d == 0.0f) BuildDisplayInput(&display, frame, n, 1.0f, 1, c.T, c.F, c.E);
    else if (b == 0 && d == 1.0f && p->DspGetEditorParam(11) == 0.0f)
      BuildDisplayInput(&display, frame, n, 1.0f, 0, 0.0f, 1.0f, 0.0f);
    filterBypassed = b != 0;
    // The curve alone, for a bypassed gate. The branch below needs d to be 0, so the curve cannot
    // be applied twice.
    if (d == 1.0f && b == 0)
      for (LONG k = 0; k < K; ++k) Scale(frame, static_cast<int>(k), C(k));
    const float r = p->DspGetEditorParam(11);
    if ((r == 1.0f || r == 0.0f) && d == 0.0f && (b == 0 || b == 1)) {
      const bool removed = r == 1.0f;
      for (LONG k = 0; k < K; ++k) {
        const float g = removed ? DehissRemovedGain(c, mags[k]) : DehissNormalGain(c, mags[k]);
        Scale(frame, static_cast<int>(k), b == 0 ? C(k) * g : g);
      }
    }
  }
  // Has to come while frame still holds the spectrum; the inverse below overwrites it with
  // samples.
  MeasureFilterOut(&meter, frame, n, 1.0f);
  EndFilterMeterCall(&meter);
  BuildDisplayOutput(&display, frame, n, 1.0f);
  CcsFftInverse2(frame, static_cast<int>(n), 1.0f, 1.0f, 0.0f);
  PublishDisplaySpectra(&display, n, filterBypassed);
}

// ---- Presets ------------------------------------------------------------------------------------

namespace {

constexpr const char* kSection = "Dehisser";

LONG ReadKey(const char* key, LONG fallback, const char* path) {
  // GetPrivateProfileInt returns an unsigned number; the cast to INT brings back the sign of a
  // stored negative value before it is widened.
  return static_cast<LONG>(static_cast<INT>(GetPrivateProfileInt(kSection, key, fallback, path)));
}

}  // namespace

int32_t DehissModeFilterFraming(LONG modeFilter, int32_t current) {
  if (modeFilter == 1) return 8;
  if (modeFilter == 2) return 3;
  return current;
}

bool LoadDehisserPresetFile(const char* path, SpectralParams* s) {
  if (!path || !s) return false;
  // Checked first because a missing file would otherwise answer each key with its fallback and
  // look like a successful load.
  const DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  s->Resolution = ReadKey("Resolution", s->Resolution, path);
  s->Drawmode = static_cast<int16_t>(ReadKey("Drawmode", s->Drawmode, path));
  s->Freq_lin_vs_log = static_cast<int16_t>(ReadKey("Freq_lin_vs_log", s->Freq_lin_vs_log, path));
  s->dB_lin_vs_log = static_cast<int16_t>(ReadKey("dB_lin_vs_log", s->dB_lin_vs_log, path));
  // Three keys set the framing and the later one wins: each read falls back on the result before
  // it. A file with Filter_Precision 8 and ModeFilter 2 ends at 3.
  s->Filter_Precision = ReadKey("Filter_Precision_Realtime", s->Filter_Precision, path);
  s->Filter_Precision = ReadKey("Filter_Precision", s->Filter_Precision, path);
  s->Filter_Precision = DehissModeFilterFraming(ReadKey("ModeFilter", 0, path), s->Filter_Precision);
  s->Vol = static_cast<float>(ReadKey("Absorption", static_cast<LONG>(s->Vol), path));
  s->Mix = static_cast<float>(ReadKey("Mix", static_cast<LONG>(s->Mix), path));
  s->BypDehiss = 0;
  return true;
}

bool SaveDehisserPresetFile(const char* path, const SpectralParams& s) {
  if (!path) return false;
  const std::pair<const char*, long> keys[] = {{"Resolution", s.Resolution},
                                               {"Drawmode", s.Drawmode},
                                               {"Freq_lin_vs_log", s.Freq_lin_vs_log},
                                               {"dB_lin_vs_log", s.dB_lin_vs_log},
                                               {"Filter_Precision", s.Filter_Precision},
                                               {"Absorption", static_cast<long>(s.Vol)},
                                               {"Mix", static_cast<long>(s.Mix)}};
  // Stops at the first key that cannot be written; the keys before it are then already in the
  // file.
  for (const auto& [key, value] : keys) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    if (!WritePrivateProfileString(kSection, key, text, path)) return false;
  }
  return true;
}
