/*
 * Removes steady noise from audio by spectral subtraction: a noise sample is averaged into one
 * magnitude per FFT bin, and bins of the signal are then turned down by how much of them that
 * profile explains. ApplyNoiseReduction runs the chain of buffers, engine parameters, profile and
 * ApplyFftFilter; the kernel registered for tool 3 hands the frames to DenoiseFrame. The preview
 * callback goes through the same function, so a changed setting is heard without separate code.
 * Settings, profiles and gain history are globals shared by both uses. Settings come from the
 * defaults, a preset table or an ini-style file, and strengthFactor must be refreshed after they
 * change.
 */
#include "trelvo/dsp/noise/NoiseReduction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Profile.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/PreviewSources.h"
#include "trelvo/dsp/SignalLibrary.h"
#include "trelvo/dsp/noise/GainPostProcess.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

NoiseReductionState g_NoiseReduction;
NoiseSmoothingState g_NoiseSmoothing;
NoiseReductionBuffers g_NoiseBuffers;
NoiseAppliedRecord g_NoiseApplied;
// The noise source for the preview. While it is null, the preview works with the profile already
// in the buffers.
ProjektInfo* g_NoiseSampleProject = nullptr;

namespace {

constexpr UINT kTextAnalysingNoise = 205;
constexpr float kPi = 3.14159f;
constexpr LONG kBufferBytes = kNoiseBufferFloats * static_cast<LONG>(sizeof(float));

float* AllocBuffer() { return static_cast<float*>(MyGlobalAlloc(kBufferBytes, kNoiseBufferClass)); }
// Takes the pointer by reference and nulls it, so a second call does nothing and the allocator
// sees the slot as empty.
void FreeBuffer(float*& p) {
  if (p) MyGlobalFree(p, kBufferBytes, kNoiseBufferClass);
  p = nullptr;
}

// The thirteen buffers in allocation order.
float** const kAllBuffers[kNoiseBufferCount] = {
    &g_NoiseReduction.profileLeft,  &g_NoiseReduction.profileRight,   &g_NoiseReduction.profileMid,
    &g_NoiseBuffers.drySpectrum,    &g_NoiseBuffers.gains,            &g_NoiseBuffers.gainScratch,
    &g_NoiseBuffers.subtractedMagnitudes, &g_NoiseBuffers.previousGainsLeft, &g_NoiseBuffers.previousGainsRight,
    &g_NoiseBuffers.display[0],     &g_NoiseBuffers.display[1],       &g_NoiseBuffers.display[2],
    &g_NoiseBuffers.display[3]};

LONG NoiseFftSize() { return noiseReductionParams.Resolution; }
LONG NoisePrecision() { return noiseReductionParams.Filter_Precision; }

// Floats allocated in class 12 and given back the same way.
struct ClassArray {
  explicit ClassArray(LONGLONG floats)
      : bytes(static_cast<LONG>(floats * static_cast<LONGLONG>(sizeof(float)))),
        data(static_cast<float*>(MyGlobalAlloc(bytes, kNoiseBufferClass))) {
    if (data && !IsClearedMemType(kNoiseBufferClass)) std::memset(data, 0, static_cast<size_t>(bytes));
  }
  ~ClassArray() {
    if (data) MyGlobalFree(data, bytes, kNoiseBufferClass);
  }
  // The destructor gives the block back, so a copy would free it twice.
  ClassArray(const ClassArray&) = delete;
  ClassArray& operator=(const ClassArray&) = delete;
  // Must stay declared before data: members are initialised in declaration order, and the
  // initialiser of data reads bytes.
  LONG bytes;
  float* data;
};

// The tool-3 kernel of the engine: the channel's profile and smoother state.
void NoiseReductionToolKernel(float* block, int n, int channel) {
  NoiseReductionBuffers& b = g_NoiseBuffers;
  NoiseReductionState& s = g_NoiseReduction;
  if (!b.noiseBuffersReady || n < 256 || n > 8192) return;  // no buffers: the frame passes as it is
  const float* profile = s.profileLeft;
  float* previous = b.previousGainsLeft;
  // Channel 1 is right and 4 is mid; other numbers take the left profile. Mid has a profile of its
  // own but shares the left gain history.
  if (channel == 1) {
    profile = s.profileRight;
    previous = b.previousGainsRight;
  } else if (channel == 4) {
    profile = s.profileMid;
  }
  // Shared between calls, like the scratch buffers, so two frames must not be processed at the
  // same time.
  static float magnitudes[kNoiseBufferFloats];
  DenoiseFrame(block, b.drySpectrum, n, n / 2, nullptr, magnitudes, b.gainScratch, b.gains, profile, previous, 1.0f,
               1.0f);
}

}  // namespace

// The fine value counts more upwards than downwards: strength 4 with fine 20 gives about 7.0, with
// fine -20 about 2.38. DenoiseFrame takes the square root of the result before using it.
float NoiseStrengthFactor(SHORT strength, SHORT fine) {
  const float f = static_cast<float>(fine);
  return static_cast<float>(strength) + (fine >= 0 ? 0.15015015f * f : 0.081103005f * f);
}

void UpdateStrengthFactor() {
  g_NoiseReduction.strengthFactor = NoiseStrengthFactor(g_NoiseReduction.Strength, g_NoiseReduction.StrengthFine);
}

// Codes other than 1 and 3, including 0, give 4096.
LONG FftSizeOfRes(LONG res) {
  switch (res) {
    case 1: return 2048;
    case 3: return 8192;
    default: return 4096;
  }
}

bool IsNoisePrecisionCode(LONG code) {
  return code == 2 || code == 3 || code == 4 || code == 7 || code == 8 || code == 10;
}

LONG ValidNoisePrecision(LONG code) { return IsNoisePrecisionCode(code) ? code : 3; }

// Gives the window length M and the hop T for a precision code. With n = 4096, code 3 gives M =
// 4096 and T = 1365, code 4 gives 4095 and 1024, code 10 gives 6143 and 3072, and code 7 gives
// 16384 and 2340. The casts cut fractions off. A null out just tests whether the code is usable.
bool NoiseAnalysisFramingOf(LONG code, LONG n, NoiseAnalysisFraming* out) {
  LONG M = 0, T = 0;
  switch (code) {
    case 10:
      M = static_cast<LONG>(1.5 * n - 1);
      T = static_cast<LONG>(static_cast<float>(M + 1) * 0.5f);
      break;
    case 3:
      M = n;
      T = static_cast<LONG>(static_cast<float>(n + 1) * 0.33333334f);
      break;
    case 4:
      M = n - 1;
      T = static_cast<LONG>(static_cast<float>(n) * 0.25f);
      break;
    case 7:
      M = 4 * n;
      T = static_cast<LONG>(static_cast<float>(4 * n + 1) * 0.14285715f);
      break;
    case 2:
    case 8:
      M = 4 * n;
      T = static_cast<LONG>(static_cast<float>(4 * n + 1) * 0.125f);
      break;
    default: return false;
  }
  // A hop of 0 would leave the analysis loop on the same spot.
  if (T < 1) return false;
  if (out) *out = {M, T};
  return true;
}

// Rounds the length down to whole half frames: 10000 samples at n = 4096 become 4 * 2048 = 8192.
// Below two halves the length stays as it is, so 3000 remains 3000.
LONGLONG NoiseAnalysisLength(LONGLONG l0, LONG n) {
  const LONGLONG h = n / 2;
  if (h <= 0) return l0;
  const LONGLONG halves = l0 / h;
  return halves >= 2 ? h * halves : l0;
}

// Compares the current settings with the key that BuildProfiles stored beside the profile; one
// difference is enough to mark it stale. The current noise name must therefore be in place before
// the call.
void CheckProfileCurrent() {
  NoiseReductionState& s = g_NoiseReduction;
  // The sample's name counts too: another project at the same list place
  // (a file loaded into the first entry) is another noise.
  s.profileStale = (NoisePrecision() == s.profilePrecision[0] && NoiseFftSize() == s.profileFftSize &&
                    s.noiseSelection == s.profileNoiseSelection &&
                    strcasecmp(s.noiseSampleName, s.profileNoiseSampleName) == 0)
                       ? 0
                       : 1;
}

void CheckProfileCurrentForApply() {
  CheckProfileCurrent();
  if (NoisePrecision() != g_NoiseReduction.profilePrecision[1]) g_NoiseReduction.profileStale = 1;
}

int AllocNoiseReductionBuffers() {
  if (g_NoiseBuffers.noiseBuffersReady) return 1;
  bool ok = true;
  for (float** slot : kAllBuffers) {
    // A slot that is already filled is kept, since overwriting the pointer would lose its block.
    if (*slot) continue;
    *slot = AllocBuffer();
    if (!*slot) {
      ok = false;
      break;
    }
    if (!IsClearedMemType(kNoiseBufferClass)) std::memset(*slot, 0, kBufferBytes);
  }
  // A partial set is given back at once: the arrays exist all or not at all.
  if (!ok)
    for (float** slot : kAllBuffers) FreeBuffer(*slot);
  g_NoiseBuffers.noiseBuffersReady = ok ? 1 : 0;
  g_NoiseBuffers.initInProgress = 0;
  return ok ? 1 : 0;
}

void FreeNoiseReductionBuffers() {
  // Does nothing while the flag is set; a full run of AllocNoiseReductionBuffers clears it.
  if (g_NoiseBuffers.initInProgress) return;
  for (float** slot : kAllBuffers) FreeBuffer(*slot);
  // The kernel tests this flag before it touches the arrays, so it has to fall together with them.
  g_NoiseBuffers.noiseBuffersReady = 0;
}

// Slides a window over one channel, transforms each position and adds up the power per bin, then
// turns the sums into magnitudes. The profile must be zeroed by the caller, because bins are added
// to it. For interleaved stereo, stride is 2 and offset picks the channel.
int AnalyseNoiseChannel(SampleInfo* channel, int channelIndex, int channelCount, int stride, int offset,
                        LONGLONG l0, float* profile) {
  const LONG N = NoiseFftSize();
  const LONG h = N / 2;
  NoiseAnalysisFraming fr{};
  // A code without a hop would never finish: it is analysed as "Normal".
  if (!channel || !profile || !IsFftSize(N) ||
      !NoiseAnalysisFramingOf(ValidNoisePrecision(NoisePrecision()), N, &fr))
    return kNoiseAnalysisFailed;
  const LONGLONG L = NoiseAnalysisLength(std::min(l0, kNoiseSampleCap), N);
  const LONG M = fr.M, T = fr.T;
  // The expected frame count, for the progress range only.
  const LONG code = ValidNoisePrecision(NoisePrecision());
  const double perWindow = code == 10 ? 2.0 : code == 3 ? 3.0 : code == 4 ? 4.0 : code == 7 ? 7.0 : 8.0;
  // An estimate: code 3 with L = 8192 and M = 4096 gives 3 * 8192 / 4096 - 1 = 5.
  const LONGLONG F = static_cast<LONGLONG>(std::floor(perWindow * static_cast<double>(L) / M)) - 1;
  (void)channelIndex;
  (void)channelCount;
  StartProgress(0, std::max<LONGLONG>(F, 0) + 8, kTextAnalysingNoise);
  // A window reaches back less than M samples from the newest one, so four window lengths hold
  // what it needs.
  const LONG R = 4 * M;
  // The frame has two floats more than N because the spectrum has N/2 + 1 complex pairs.
  ClassArray ring(R), frame(N + 2), power(h + 2), window(M);
  if (!ring.data || !frame.data || !power.data || !window.data) {
    StopProgress();
    return kNoiseAnalysisNoMemory;
  }
  VPointer* reader = CreatePointer(channel, offset, 0, __FILE__, __LINE__, 0);
  if (!reader) {
    StopProgress();
    return kNoiseAnalysisFailed;
  }
  // DenoiseFrame divides the profile by signal magnitudes, so the sample scale chosen here goes
  // straight into the gain.
  const float scale = channel->si_Bits > 16 ? 32768.0f : 1.0f;

  // Window taps w(-c ... c) at window[j + c]: a Hamming shape times the
  // sinc of the FFT size, summing to 2.
  const LONG c = (M - 1) / 2;
  // Points at the centre tap, which makes the negative indices below valid. With M = 4096, c is
  // 2047 and 4095 taps are used.
  float* w = window.data + c;
  // Set by hand because sin(x) / x is 0 / 0 at the centre.
  w[0] = 1.0f;
  for (LONG i = 1; i <= c; ++i) {
    const float x = kPi * static_cast<float>(i) / static_cast<float>(N);
    w[i] = w[-i] = (0.54f + 0.46f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(c))) * std::sin(x) / x;
  }
  double sum = 0.0;
  for (LONG j = -c; j <= c; ++j) sum += w[j];
  if (sum > 0.0)
    for (LONG j = -c; j <= c; ++j) w[j] = static_cast<float>(w[j] * (2.0 / sum));

  float* x = ring.data;
  LONGLONG read = 0;            // samples read
  LONGLONG lPrime = L;          // L until the data ran out
  LONGLONG H = 0;
  bool reading = true;
  // Puts one sample into the ring and stops after L - 1 of them. The call after that fixes the
  // end: with L = 8192, 8191 samples are read and lPrime becomes 8190.
  auto readOne = [&] {
    if (!reading) return;
    if (read >= L - 1) {
      reading = false;
      lPrime = read > 0 ? read - 1 : 0;
      return;
    }
    x[read % R] = ReadSample(reader) * scale;
    // Steps over the other channel's sample in interleaved data.
    if (stride == 2) SkipSample(reader);
    ++read;
  };
  for (LONGLONG k = 0;; ++k) {
    // p is the window centre. The first window touches sample 0 with its last tap alone; later,
    // while data lasts, 1 + k * T samples have been read and p + c = k * T is the newest one.
    const LONGLONG p = -c + k * T;
    // Runs on until the window has left the data. With L = 8192, M = 4096 and T = 1365 that is k =
    // 9, where p = 10238 = 8190 + 2048.
    if (p >= lPrime + M / 2) break;
    const LONGLONG want = k == 0 ? 1 : T;
    for (LONGLONG i = 0; i < want; ++i) readOne();
    // H is the divisor of the average and is fixed at the first window that reaches the end of the
    // data. In the same example 8191 samples are read at k = 6, so H = 7; the windows running out
    // after that still add power but are not counted.
    if (H == 0 && read > L - 3) H = k + 1;
    std::memset(frame.data, 0, sizeof(float) * static_cast<size_t>(N + 2));
    for (LONGLONG m = p - c; m <= p + c; ++m) {
      if (m < 0 || m >= read || m < read - R) continue;  // before the start or not read
      // Windows longer than N are folded: samples N apart are summed into one place. A window of
      // 4N thus gets its finer frequency separation from an FFT of size N. Starting the fold at m
      // rather than at the window's edge shifts only the phase, which the power ignores.
      LONG bi = static_cast<LONG>(m % N);
      frame.data[bi] += w[m - p] * x[m % R];
    }
    RealFft(frame.data, N);
    for (LONG b = 0; b <= h; ++b)
      power.data[b] = frame.data[2 * b] * frame.data[2 * b] + frame.data[2 * b + 1] * frame.data[2 * b + 1];
    // Bin h is left out, matching the h bins that DenoiseFrame works on.
    for (LONG b = 0; b < h; ++b) profile[b] += power.data[b];
    SetProgress(k + 1, 1);
    if (k > 4 * (L / T + 8)) break;  // bounded whatever the length
  }
  // The root of three times the mean power, so the profile sits about 1.73 times above the RMS
  // level of the noise. A sum of 700 over H = 7 gives sqrt(300), about 17.3.
  if (H > 0)
    for (LONG b = 0; b < h; ++b) profile[b] = std::sqrt(3.0f * profile[b] / static_cast<float>(H));
  FreeVPointer(reader, __FILE__, __LINE__);
  StopProgress();
  return kNoiseAnalysisDone;
}

// Works in place, from n samples to n samples. The order matters: raw gains, removal of isolated
// peaks, smoothing over time, averaging over bins, then the mix with the dry spectrum and the
// inverse. previousGains carries the smoother's state from frame to frame and must belong to the
// channel. Bin h is left as the transform gave it.
void DenoiseFrame(float* frame, float* drySpectrum, int n, int h, float*, float* magnitudes, float* scratch,
                  float* gains, const float* profile, float* previousGains, float, float) {
  if (!frame || !drySpectrum || !magnitudes || !scratch || !gains || !profile || !previousGains || h != n / 2) return;
  const NoiseSmoothingState& sm = g_NoiseSmoothing;
  float* sub = g_NoiseBuffers.subtractedMagnitudes;
  // The strength acts on power, so its root scales magnitudes: strength 4 subtracts twice the
  // profile. The clamp keeps a negative factor from giving NaN.
  const float g = std::sqrt(std::max(0.0f, g_NoiseReduction.strengthFactor));
  engineParams.Vol = 100.0f;
  RealFft(frame, n);
  for (int k = 0; k < h; ++k) {
    float& re = frame[2 * k];
    float& im = frame[2 * k + 1];
    // Exact zeros are nudged so that the magnitude used as a divisor below is not zero.
    if (re == 0.0f) re = 0.0001f;
    if (im == 0.0f) im = 0.0001f;
    magnitudes[k] = re * re + im * im;
  }
  // Turns the powers into magnitudes in place; the profile is in magnitudes too.
  nspsbSqrt1(magnitudes, h);
  const bool timed = sm.Attack > 0 || sm.Release > 0;
  const bool smooth = sm.Smooth > 0;
  for (int k = 0; k < h; ++k) {
    float& re = frame[2 * k];
    float& im = frame[2 * k + 1];
    // Copied before the branches below may overwrite the bin, because the final mix needs the
    // untouched values.
    drySpectrum[2 * k] = re;
    drySpectrum[2 * k + 1] = im;
    float m = magnitudes[k];
    float gk;
    if (!smooth && !timed) {
      // With g = 2 and a profile of 30, a magnitude of 100 gives gain 0.4, while 50 gives -0.2,
      // which becomes 0.
      gk = 1.0f - g * profile[k] / m;
      if (gk < 0.0f) gk = 0.0f;
    } else if (!smooth) {
      if (m == 0.0f) m = magnitudes[k] = 1e-12f;
      gk = 1.0f - g * profile[k] / m;
      // Written as a negation so that NaN also ends up as gain 0. The bin itself is set to a tiny
      // value because smoothing can raise the gain above 0 again, and it would then bring back the
      // noise.
      if (!(gk > 0.0f)) {
        gk = 0.0f;
        magnitudes[k] = 0.01f;
        re = im = 0.01f;
      }
    } else {
      if (m == 0.0f) {
        m = 1e-12f;
        if (timed) magnitudes[k] = m;
      }
      float d = m - g * profile[k];
      gk = d / m;
      if (!(gk > 0.0f)) {
        gk = 0.0f;
        d = 0.0f;
        re = im = 0.01f;
        if (timed) magnitudes[k] = 0.01f;
      }
      // The peak remover takes the subtracted magnitudes beside the gains.
      if (sub) sub[k] = d;
    }
    gains[k] = gk;
  }
  if (smooth && sub) {
    std::memcpy(scratch, gains, sizeof(float) * static_cast<size_t>(h));
    // The threshold depends on the FFT size. With gateOffset -65 and Smooth 1 it is -64 at 8192
    // and -79 at 4096; other sizes get -1000.
    const float offset = n == 8192   ? static_cast<float>(sm.gateOffset + sm.Smooth)
                         : n == 4096 ? static_cast<float>(sm.gateOffset + sm.Smooth - 15)
                                     : -1000.0f;
    RemoveIsolatedGainPeaks(scratch, gains, sub, n, offset);
  }
  if (timed) {
    // Copied afresh, as the previous stage may have changed the gains.
    std::memcpy(scratch, gains, sizeof(float) * static_cast<size_t>(h));
    SmoothGainOverTime(scratch, gains, previousGains, n, sm.Attack, sm.Release);
  }
  // Smooth 1 turns on the peak removal alone; from 2 on, neighbouring bins are averaged too, with
  // Smooth - 1 passed on.
  if (sm.Smooth > 1) {
    std::memcpy(scratch, gains, sizeof(float) * static_cast<size_t>(h));
    AverageGainAcrossBins(scratch, gains, n, sm.Smooth - 1);
  }
  // 40 means fully processed, with no dry signal at all. The formula in the other branch would
  // still leave 1 percent of it.
  if (sm.MixVex50 == 40) {
    for (int k = 0; k < h; ++k) {
      frame[2 * k] *= gains[k];
      frame[2 * k + 1] *= gains[k];
    }
  } else {
    // MixVex50 is the dry level in dB below full: 20 gives w = 0.1, so 90 percent processed plus
    // 10 percent dry, and 0 gives the dry signal alone.
    const float w = std::pow(10.0f, -0.05f * static_cast<float>(sm.MixVex50));
    for (int k = 0; k < h; ++k) {
      frame[2 * k] = (1.0f - w) * gains[k] * frame[2 * k] + w * drySpectrum[2 * k];
      frame[2 * k + 1] = (1.0f - w) * gains[k] * frame[2 * k + 1] + w * drySpectrum[2 * k + 1];
    }
  }
  CcsFftInverse(frame, n);
}

namespace {

// The profile from the noise sample's layout; the analysis result.
int BuildProfiles(ProjektInfo* noise, SampleInfo* first, LONGLONG l0) {
  // Stores the key of the profile first and analyses only if it was stale. profileStale is not
  // cleared here; the next CheckProfileCurrent finds the stored key equal and does so.
  NoiseReductionState& s = g_NoiseReduction;
  const LONG h = NoiseFftSize() / 2;
  const bool stale = s.profileStale == 1;
  s.profileFftSize = NoiseFftSize();
  s.profilePrecision[0] = s.profilePrecision[1] = static_cast<SHORT>(NoisePrecision());
  s.profileNoiseSelection = s.noiseSelection;
  std::memcpy(s.profileNoiseSampleName, s.noiseSampleName, sizeof s.profileNoiseSampleName);
  s.profileNoiseSampleName[sizeof s.profileNoiseSampleName - 1] = 0;
  s.appliedNoiseSelection = s.currentNoiseSelection;
  if (!stale) return kNoiseAnalysisDone;
  g_NoiseBuffers.analysisRunning = 1;
  auto one = [&](SampleInfo* si, int index, int count, int stride, int offset, float* profile) {
    // AnalyseNoiseChannel adds to the bins, so an old profile must go first.
    std::fill(profile, profile + h, 0.0f);
    return AnalyseNoiseChannel(si, index, count, stride, offset, l0, profile);
  };
  int r = kNoiseAnalysisFailed;
  SampleInfo* second = NextEntry(first);
  // Three layouts: one interleaved stereo entry, two separate entries, or one mono entry. The
  // first two get mid as the mean of left and right magnitudes, so 10 and 20 give 15; mono is
  // copied to both sides so that the kernel finds a profile for whichever channel it is given.
  if (first->si_Channels == 2) {
    r = one(first, 0, 2, 2, 0, s.profileLeft);
    if (r == kNoiseAnalysisDone) r = one(first, 1, 2, 2, 1, s.profileRight);
    if (r == kNoiseAnalysisDone)
      for (LONG k = 0; k < h; ++k) s.profileMid[k] = 0.5f * (s.profileLeft[k] + s.profileRight[k]);
  } else if (second) {
    r = one(first, 0, 2, 1, 0, s.profileLeft);
    if (r == kNoiseAnalysisDone) r = one(second, 1, 2, 1, 0, s.profileRight);
    if (r == kNoiseAnalysisDone)
      for (LONG k = 0; k < h; ++k) s.profileMid[k] = 0.5f * (s.profileLeft[k] + s.profileRight[k]);
  } else {
    r = one(first, 0, 1, 1, 0, s.profileMid);
    if (r == kNoiseAnalysisDone) {
      std::copy(s.profileMid, s.profileMid + h, s.profileLeft);
      std::copy(s.profileMid, s.profileMid + h, s.profileRight);
    }
  }
  g_NoiseBuffers.analysisRunning = 0;
  (void)noise;
  // A failed analysis leaves no profile that a later run would take as current.
  if (r != kNoiseAnalysisDone) s.profileFftSize = -100;
  return r;
}

}  // namespace

// Has to run before the stale check, which compares the resolution and precision settled here.
void CopyNoiseParamsToEngine() {
  // Res 0: the settings window chose a size the buttons do not offer.
  if (g_NoiseReduction.Res != 0) noiseReductionParams.Resolution = FftSizeOfRes(g_NoiseReduction.Res);
  noiseReductionParams.Filter_Precision = ValidNoisePrecision(noiseReductionParams.Filter_Precision);
  engineParams.Resolution = noiseReductionParams.Resolution;
  engineParams.Filter_Precision = noiseReductionParams.Filter_Precision;
}

void RegisterNoiseReduction() {
  SetSpectralToolKernel(3, NoiseReductionToolKernel);
  RegisterPreviewBlockFunction(32, NoiseReductionPreviewBlock);
}

// Returns -1 on failure, otherwise the engine's preview flag, so 0 after a full run. Without a
// noise project the profile in the buffers is used as it stands.
int ApplyNoiseReduction(ProjektInfo* target, ProjektInfo* noise, LONG start, LONG end) {
  if (!target) return -1;
  SetSpectralToolKernel(3, NoiseReductionToolKernel);
  if (!g_NoiseBuffers.noiseBuffersReady && !AllocNoiseReductionBuffers()) return -1;
  CopyNoiseParamsToEngine();
  UpdateStrengthFactor();
  if (noise) {
    SampleInfo* first = FirstEntry<SampleInfo>(&noise->pi_Channels);
    if (!first) return -1;
    const LONGLONG l0 = std::min<LONGLONG>(noise->pi_Length, kNoiseSampleCap);
    // Copied before the check, which compares this name with the one stored for the profile.
    host::CopyBounded(g_NoiseReduction.noiseSampleName, sizeof g_NoiseReduction.noiseSampleName, noise->pi_Name);
    CheckProfileCurrentForApply();
    if (BuildProfiles(noise, first, l0) != kNoiseAnalysisDone) return -1;
  }
  const int done = ApplyFftFilter(target, target, start, end, 3);
  noiseReductionState.curveSize = engineState.curveSize;
  if (!done) return -1;
  // Only a full run records its settings as applied; a preview leaves the record alone.
  if (g_Engine.enginePreview == 0) {
    g_NoiseApplied.Strength = g_NoiseReduction.Strength;
    g_NoiseApplied.StrengthFine = g_NoiseReduction.StrengthFine;
    g_NoiseApplied.Res = g_NoiseReduction.Res;
    g_NoiseApplied.precision = noiseReductionParams.Filter_Precision;
    g_NoiseApplied.fftSize = noiseReductionParams.Resolution;
    g_NoiseApplied.Attack = g_NoiseSmoothing.appliedAttack = g_NoiseSmoothing.Attack;
    g_NoiseApplied.Release = g_NoiseSmoothing.appliedRelease = g_NoiseSmoothing.Release;
    g_NoiseApplied.Smooth = g_NoiseSmoothing.appliedSmooth = g_NoiseSmoothing.Smooth;
    g_NoiseApplied.MixVex50 = g_NoiseSmoothing.appliedMixVex50 = g_NoiseSmoothing.MixVex50;
    g_NoiseReduction.appliedNoiseSelection = g_NoiseReduction.currentNoiseSelection;
  }
  return static_cast<int>(g_Engine.enginePreview);
}

// Fills the unit's current buffer by running the normal apply in preview mode, with position,
// length and target passed through g_Engine. The noise is not analysed again for each block,
// because an unchanged key keeps the profile current. Returns 0 only if there is nothing to write
// to.
int NoiseReductionPreviewBlock(AudioOutUnit* unit) {
  if (!unit || !unit->pu_Project) return 0;
  const LONG index = unit->pu_CurrentBuffer;
  if (index < 0 || index >= kUnitBufferSlots || !unit->pu_Buffers[index]) return 0;
  auto* out = reinterpret_cast<SHORT*>(unit->pu_Buffers[index]);
  // Counts 16-bit values over all channels, hence the bytes halved.
  const LONG values = std::min<LONG>(unit->pu_BufferBytes / 2, kPreviewRingFloats / 2);
  g_Engine.previewPosition = unit->pu_RenderPosition;
  g_Engine.previewBlockLength = values;
  g_Engine.previewTarget = out;
  g_Engine.enginePreview = 1;
  const int r = ApplyNoiseReduction(unit->pu_Project, g_NoiseSampleProject, 1, 1);
  if (r < 0 || !g_Engine.previewOutput) {
    // A failure gives silence, and the position below still moves on, so playback keeps its pace.
    std::memset(out, 0, static_cast<size_t>(unit->pu_BufferBytes));
  } else {
    // Clipped to the 16-bit range first: a value outside would wrap.
    for (LONG i = 0; i < values; ++i)
      out[i] = static_cast<SHORT>(std::clamp(g_Engine.previewOutput[i], -32768.0f, 32767.0f));
  }
  const LONG channels = unit->pu_Channels > 0 ? unit->pu_Channels : 1;
  // The position counts sample frames: 4096 values in stereo advance it by 2048.
  unit->pu_RenderPosition += values / channels;
  return 1;
}

// ---- Settings ----------------------------------------------------------------------------------------

namespace {

struct PresetRow {
  // The table below is initialised by position, so the order of these fields must not change.
  // stren is the code 1 to 3, not the strength itself.
  SHORT res, stren, fine, precision, smooth, attack, release, mix;
};
// [audio material][noise type]
const PresetRow kPresetTable[5][7] = {
    {{1, 1, 0, 3, 1, 0, 0, 40}, {1, 2, 0, 3, 3, 2, 20, 40}, {1, 2, 0, 3, 1, 0, 0, 40}, {1, 2, 0, 3, 3, 3, 20, 20},
     {1, 2, 0, 4, 12, 5, 30, 12}, {1, 2, 0, 4, 12, 15, 20, 20}, {1, 2, 5, 4, 15, 50, 10, 15}},
    {{3, 1, 0, 3, 1, 0, 0, 40}, {3, 2, 0, 3, 3, 2, 10, 40}, {3, 2, 0, 3, 1, 0, 0, 40}, {3, 2, 0, 3, 4, 3, 20, 20},
     {3, 2, 0, 4, 12, 15, 20, 12}, {3, 2, 0, 4, 12, 15, 20, 20}, {3, 2, 5, 4, 15, 50, 10, 15}},
    {{1, 1, 0, 3, 1, 0, 0, 40}, {1, 2, 0, 3, 2, 2, 20, 40}, {1, 2, 0, 3, 1, 0, 0, 40}, {1, 2, 0, 3, 3, 3, 20, 20},
     {1, 2, 0, 4, 10, 15, 20, 12}, {1, 2, 0, 4, 12, 10, 20, 20}, {1, 2, 5, 4, 15, 40, 10, 15}},
    {{2, 1, 0, 3, 1, 0, 0, 40}, {2, 2, 0, 3, 2, 2, 20, 40}, {2, 2, 0, 3, 1, 0, 0, 40}, {2, 2, 0, 3, 4, 3, 20, 20},
     {2, 2, 0, 4, 12, 15, 15, 12}, {2, 2, 0, 4, 13, 15, 20, 15}, {2, 2, 5, 4, 15, 50, 10, 20}},
    {{3, 1, 0, 3, 1, 0, 0, 40}, {3, 2, 0, 3, 1, 3, 20, 40}, {3, 2, 0, 3, 1, 0, 0, 40}, {3, 2, 0, 3, 2, 5, 20, 20},
     {3, 2, 0, 4, 6, 25, 20, 12}, {3, 2, 0, 4, 8, 25, 20, 20}, {3, 2, 5, 4, 12, 55, 10, 15}},
};

// After the square root in DenoiseFrame, codes 1, 2 and 3 subtract about 1.41, 2 and 3 times the
// profile.
SHORT StrengthOfStren(LONG stren) { return stren == 1 ? 2 : stren == 3 ? 9 : 4; }

}  // namespace

void ApplyNoiseReductionDefaults() {
  NoiseReductionState& s = g_NoiseReduction;
  s.Presnoise = 3;
  s.Presaudio = 3;
  s.Strength = 4;
  s.Stren = 2;
  s.StrengthFine = 0;
  s.Res = 2;
  NoiseSmoothingState& m = g_NoiseSmoothing;
  m.Smooth = 1;
  m.Attack = 1;
  m.Release = 10;
  m.MixVex50 = 40;
  // Not among the keys of a preset file, so loading one leaves this value as it was.
  m.gateOffset = -65;
  // Resets the whole structure, so the fields set by name have to follow it.
  noiseReductionParams = SpectralParams{};
  noiseReductionParams.Filter_Precision = 3;
  noiseReductionParams.Resolution = FftSizeOfRes(s.Res);
  noiseReductionParams.Drawmode = 1;
  noiseReductionParams.Freq_lin_vs_log = 1;
  noiseReductionParams.dB_lin_vs_log = 2;
  UpdateStrengthFactor();
}

// The table is indexed by audio material first, the reverse of the parameter order. Noise 3 with
// audio 3 gives Res 2, Strength 4, precision 3, Smooth 4, Attack 3, Release 20 and mix 20.
bool NoisePresetRowValues(LONG presnoise, LONG presaudio, NoisePresetValues* out) {
  if (!out || presnoise < 0 || presnoise > 6 || presaudio < 0 || presaudio > 4) return false;
  const PresetRow& r = kPresetTable[presaudio][presnoise];
  *out = {r.res, r.stren, StrengthOfStren(r.stren), r.fine, r.precision, r.smooth, r.attack, r.release, r.mix};
  return true;
}

// Indices out of range return false before a setting is touched.
bool ApplyNoisePresetRow(LONG presnoise, LONG presaudio) {
  NoisePresetValues r{};
  if (!NoisePresetRowValues(presnoise, presaudio, &r)) return false;
  NoiseReductionState& s = g_NoiseReduction;
  s.Presnoise = static_cast<SHORT>(presnoise);
  s.Presaudio = static_cast<SHORT>(presaudio);
  s.Res = r.Res;
  s.Stren = r.Stren;
  s.Strength = r.Strength;
  s.StrengthFine = r.StrengthFine;
  noiseReductionParams.Filter_Precision = r.precision;
  noiseReductionParams.Resolution = FftSizeOfRes(r.Res);
  g_NoiseSmoothing.Smooth = r.Smooth;
  g_NoiseSmoothing.Attack = r.Attack;
  g_NoiseSmoothing.Release = r.Release;
  g_NoiseSmoothing.MixVex50 = r.MixVex50;
  g_NoiseSmoothing.gateOffset = -65;
  UpdateStrengthFactor();
  return true;
}

namespace {

constexpr const char* kSection = "Denoising";

LONG ReadKey(const char* key, LONG fallback, const char* path) {
  // The profile call returns an unsigned value; going through INT first restores the sign of a
  // stored -20 even where LONG is wider.
  return static_cast<LONG>(static_cast<INT>(GetPrivateProfileInt(kSection, key, fallback, path)));
}

// Clamps before narrowing, so 70000 becomes the upper limit instead of wrapping.
SHORT Clamped(LONG v, LONG lo, LONG hi) { return static_cast<SHORT>(std::clamp(v, lo, hi)); }

}  // namespace

// Returns false for a missing file or a directory before changing settings. Absent keys take the
// fallbacks given here, not the values in use.
bool LoadNoiseReductionPreset(const char* path) {
  if (!path) return false;
  // Looked up as the profile reader looks it up (separators, case, the
  // virtual store).
  const DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  NoiseReductionState& s = g_NoiseReduction;
  NoiseSmoothingState& m = g_NoiseSmoothing;
  s.Presaudio = Clamped(ReadKey("Presaudio", 1, path), 0, 4);
  s.Presnoise = Clamped(ReadKey("Presnoise", 1, path), 0, 6);
  // A file without a valid precision (the key's default 1 has no framing) loads as "Normal".
  noiseReductionParams.Filter_Precision = ValidNoisePrecision(ReadKey("Precision", 1, path));
  s.StrengthFine = Clamped(ReadKey("StrengthFine", 0, path), -20, 20);
  s.Strength = static_cast<SHORT>(ReadKey("Strength", 4, path));
  s.Stren = Clamped(ReadKey("Stren", 2, path), 1, 3);
  s.Res = Clamped(ReadKey("Res", 2, path), 1, 3);
  m.Attack = Clamped(ReadKey("Attack", 1, path), 0, 100);
  m.Release = Clamped(ReadKey("Release", 10, path), 0, 100);
  m.Smooth = Clamped(ReadKey("Smooth", 1, path), 0, 20);
  m.MixVex50 = Clamped(ReadKey("MixVex50", 40, path), 0, 40);
  // The fallback doubles as a marker for an absent key. This has to come after MixVex50 is read,
  // since it overrides that value.
  if (ReadKey("Mix", -32768, path) != -32768) m.MixVex50 = 40;  // an older layout
  noiseReductionParams.Drawmode = static_cast<int16_t>(ReadKey("Histo", 1, path));
  noiseReductionParams.Freq_lin_vs_log = static_cast<int16_t>(ReadKey("Scalex", 1, path));
  noiseReductionParams.dB_lin_vs_log = static_cast<int16_t>(ReadKey("Scaley", 2, path));
  // Derived from Res, so it must follow the clamped read of it.
  noiseReductionParams.Resolution = FftSizeOfRes(s.Res);
  UpdateStrengthFactor();
  return true;
}

// Writes key by key and stops at the first failure, which leaves the earlier keys in the file. The
// names must match those read by LoadNoiseReductionPreset.
bool SaveNoiseReductionPreset(const char* path) {
  if (!path) return false;
  const NoiseReductionState& s = g_NoiseReduction;
  const NoiseSmoothingState& m = g_NoiseSmoothing;
  const std::pair<const char*, long> keys[] = {
      {"Presaudio", s.Presaudio},       {"Presnoise", s.Presnoise},
      {"Precision", noiseReductionParams.Filter_Precision},
      {"StrengthFine", s.StrengthFine}, {"Strength", s.Strength},
      {"Stren", s.Stren},               {"Res", s.Res},
      {"Attack", m.Attack},             {"Release", m.Release},
      {"Smooth", m.Smooth},             {"MixVex50", m.MixVex50},
      {"Histo", noiseReductionParams.Drawmode}, {"Scalex", noiseReductionParams.Freq_lin_vs_log},
      {"Scaley", noiseReductionParams.dB_lin_vs_log}};
  for (const auto& [key, value] : keys) {
    // Room for a 64-bit value: 20 characters with the sign, plus the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    if (!WritePrivateProfileString(kSection, key, text, path)) return false;
  }
  return true;
}

// Appends .nrd unless the last path component has a dot: "a.b/hall" becomes "a.b/hall.nrd", while
// "hall.txt" stays. A null name counts as empty, and a result too long for out is cut but still
// terminated.
void NoisePresetFileName(const char* name, char* out, size_t outBytes) {
  if (!out || outBytes == 0) return;
  const char* base = name ? name : "";
  const char* slash = std::max(std::strrchr(base, '/'), std::strrchr(base, '\\'));
  const char* dot = std::strrchr(slash ? slash : base, '.');
  std::snprintf(out, outBytes, dot ? "%s" : "%s.nrd", base);
}
