/*
 * Learns the average power spectrum of a noise recording and subtracts a multiple of it from a
 * range of a wave project, in place. ApplyClassicNoiseReduction splits target and noise into
 * channel sides and runs ClassicNoiseReductionPass for each target side; the pass decides whether
 * the profile must be learnt and then hands it to Process. Settings, profiles and the record of
 * what they were learnt from live in g_ClassicNr, which the dialog edits and the passes read.
 * Learning and processing share the same FFT sizes and sample scale, so a profile can be taken
 * directly from a target spectrum.
 */
#include "trelvo/dsp/classicnr/ClassicNoiseReduction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <strings.h>

#include "host/kernel/Profile.h"
#include "host/user/MessageBox.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

ClassicNrState g_ClassicNr;

const char* const kClassicNrBitsMessage = "The noise sample and the project have different bit resolutions!";
const char* const kClassicNrTooShortLow =
    "The noise sample is not long enough!  Please increase \nthe length of the noise sample! ";
const char* const kClassicNrTooShortHigher =
    "The noise sample is not long enough!  Please choose lower \nresolution or increase the length of the noise "
    "sample! ";
const char* const kClassicNrNoNoiseMessage = "There is no noise sample selected!";

namespace {

constexpr const char* kSection = "Denoising";
constexpr UINT kTextAnalysingNoise = 205;
constexpr UINT kTextRemovingNoise = 206;

// One signal inside a channel record: `side` is its offset and `interleave` the distance between
// its values. An interleaved record with si_Length 20000 therefore holds two sides of 10000
// frames. The record is pointed to, not owned.
struct Side {
  SampleInfo* si = nullptr;
  LONG interleave = 1;
  LONG side = 0;
  LONGLONG frames() const { return si ? si->si_Length / interleave : 0; }
  // Records above 16 bits are multiplied by 32768 on reading and divided by it on writing, so 0.5
  // becomes 16384 in the spectra.
  float scale() const { return si && si->si_Bits > 16 ? 32768.0f : 1.0f; }
};

// Values from..from+count-1 of a side on the 16-bit scale; zeros outside
// the channel. False when no pointer could be made.
bool ReadSpan(const Side& s, LONGLONG from, LONGLONG count, std::vector<float>& out) {
  out.assign(static_cast<size_t>(std::max<LONGLONG>(count, 0)), 0.0f);
  // The read is clipped to the channel while `out` keeps its full length: from = -8192 leaves the
  // first 8192 values zero and puts frame 0 at index 8192. Process relies on this when its frames
  // reach past the ends of the channel.
  const LONGLONG a = std::max<LONGLONG>(from, 0), b = std::min(from + count, s.frames());
  if (a >= b) return true;
  VPointer* p = CreatePointer(s.si, a * s.interleave + s.side, 0, __FILE__, __LINE__, 0);
  if (!p) return false;
  const float k = s.scale();
  for (LONGLONG i = a; i < b; ++i) {
    out[static_cast<size_t>(i - from)] = ReadSample(p) * k;
    if (s.interleave == 2) SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
  return true;
}

// Undoes the scale of ReadSpan. It does not clip, so the caller has to keep the span inside the
// channel; Process does so by writing exactly the requested range. The other side of an
// interleaved record is stepped over and keeps its values.
bool WriteSpan(const Side& s, LONGLONG from, const float* values, LONGLONG count) {
  if (count <= 0) return true;
  VPointer* p = CreatePointer(s.si, from * s.interleave + s.side, VP_WRITE, __FILE__, __LINE__, 0);
  if (!p) return false;
  const float k = 1.0f / s.scale();
  for (LONGLONG i = 0; i < count; ++i) {
    WriteSample(p, values[i] * k);
    if (s.interleave == 2) SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
  return true;
}

// Symmetric window that is 0 at both ends. Shifted by n/2 and added to itself it gives very nearly
// 1, which lets precision 1 overlap-add its frames without a second window or a level correction.
std::vector<float> HannWindow(int n) {
  std::vector<float> w(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) w[static_cast<size_t>(k)] = (1.0f - std::cos(6.2831852f * k / (n - 1))) / 2.0f;
  return w;
}

// The filter bank's windows, w[-(N-1) ... N-1] around index N-1.
struct WolaWindows {
  std::vector<float> wa, ws;
  LONG m;
};
WolaWindows MakeWolaWindows(LONG n) {
  WolaWindows w;
  w.m = n - 1;
  w.wa.assign(static_cast<size_t>(2 * w.m + 1), 0.0f);
  w.ws.assign(static_cast<size_t>(2 * w.m + 1), 0.0f);
  float* a = w.wa.data() + w.m;
  float* s = w.ws.data() + w.m;
  HammingHalfWindow(a, static_cast<int>(w.m));
  HammingHalfWindow(s, static_cast<int>(w.m));
  // The synthesis sinc uses d = n/4, the hop of the filter bank, so it is almost 0 at every other
  // frame centre. With n = 2048 a value lying on a centre gets its level from that frame alone, as
  // the neighbours 512, 1024 and 1536 away weigh next to nothing.
  const double pi = 3.14159, d = n / 4.0;
  // Starts at 1 because the sinc would divide 0 by 0 at the centre.
  for (LONG i = 1; i <= w.m; ++i) {
    const double x = i * pi;
    a[i] = a[-i] = static_cast<float>(a[i] * std::sin(x / n) / (x / n));
    s[i] = s[-i] = static_cast<float>(s[i] * std::sin(x / d) / (x / d));
  }
  double sum = 0.0;
  for (LONG i = -w.m; i <= w.m; ++i) sum += a[i];
  // The two gains are reciprocal: analysis is brought to a sum of 2 and synthesis gets the inverse
  // correction, so the product of the windows, which sets the level after Fold and Unfold, does
  // not change. Scaling only one would change the output volume.
  for (LONG i = -w.m; i <= w.m; ++i) {
    a[i] = static_cast<float>(a[i] * 2.0 / sum);
    s[i] = static_cast<float>(s[i] * sum / 2.0);
  }
  return w;
}

// Folds x[c - m ... c + m] (x indexed from `base`) times the analysis window
// into an N block.
void Fold(const std::vector<float>& x, LONGLONG c, const WolaWindows& w, LONG n, float* block) {
  std::fill(block, block + n + 2, 0.0f);
  const float* a = w.wa.data() + w.m;
  for (LONG j = -w.m; j <= w.m; ++j) {
    const LONGLONG i = c + j;
    if (i < 0 || i >= static_cast<LONGLONG>(x.size())) continue;
    // Values n apart land on the same place, so 2n-1 inputs shrink to n. With n = 2048 and c =
    // 512, x[52] and x[2100] both go to block[52]. The place follows the index and not the
    // distance to c, and Unfold has to use the same rule.
    block[((i % n) + n) % n] += a[j] * x[static_cast<size_t>(i)];
  }
}

// Reads the block as periodic in n and adds 2n-1 weighted values around c. Overlapping frames
// accumulate, so y has to be zero before the first one.
void Unfold(std::vector<float>& y, LONGLONG c, const WolaWindows& w, LONG n, const float* block) {
  const float* s = w.ws.data() + w.m;
  for (LONG j = -w.m; j <= w.m; ++j) {
    const LONGLONG i = c + j;
    if (i < 0 || i >= static_cast<LONGLONG>(y.size())) continue;
    y[static_cast<size_t>(i)] += s[j] * block[((i % n) + n) % n];
  }
}

// Precision 0 and 1: plain or half-overlapping Hann frames of the noise.
bool LearnNoiseProfile(const Side& noise, LONGLONG L, LONG n, LONG precision, std::vector<float>& profile) {
  const LONG hop = precision == 0 ? n : n / 2;
  // Precision 1 counts a frame for every n/2 samples, so the last one can run past the noise: L =
  // 10000 with n = 8192 gives two frames, and the second, from 4096 on, holds zeros from sample
  // 10000.
  const LONGLONG count = precision == 0 ? L / n : 2 * L / n;
  std::vector<float> x;
  if (!ReadSpan(noise, 0, L, x)) return false;
  const std::vector<float> hann = HannWindow(n);
  std::vector<float> block(static_cast<size_t>(n + 2)), power(static_cast<size_t>(n / 2 + 1));
  StartProgress(0, count + 1, kTextAnalysingNoise);
  auto add = [&] {
    for (LONG k = 0; k < n; ++k) block[static_cast<size_t>(k)] *= hann[static_cast<size_t>(k)];
    PowerSpectrum(block.data(), n, power.data());
    for (LONG k = 0; k <= n / 2; ++k) profile[static_cast<size_t>(k)] += power[static_cast<size_t>(k)];
  };
  for (LONGLONG f = 0; f < count; ++f) {
    std::fill(block.begin(), block.end(), 0.0f);
    for (LONG k = 0; k < n; ++k) {
      const LONGLONG i = f * hop + k;
      if (i < L) block[static_cast<size_t>(k)] = x[static_cast<size_t>(i)];
    }
    add();
    SetProgress(f + 1, 1);
  }
  // A short noise sample: the rest after the last full frame, repeated
  // periodically up to N, is one more frame.
  if (count <= (precision == 0 ? 5 : 2)) {
    const LONGLONG restStart = count == 0 ? 0 : (count - 1) * hop + n;
    if (restStart < L) {
      const LONGLONG rest = L - restStart;
      std::fill(block.begin(), block.end(), 0.0f);
      // With precision 0, L = 7000 and n = 8192 there is no full frame: rest is 7000, and places
      // 7000 ... 8191 take the first 1192 samples again.
      for (LONG k = 0; k < n; ++k) block[static_cast<size_t>(k)] = x[static_cast<size_t>(restStart + k % rest)];
      add();
    }
  }
  // Divided by the full frames; with none, by the one rest frame.
  const float d = static_cast<float>(std::max<LONGLONG>(count, 1));
  for (float& v : profile) v /= d;
  StopProgress();
  return true;
}

// Precision 2: the analysis half of the filter bank with hop N/4.
bool LearnNoiseProfileWola(const Side& noise, LONGLONG L, LONG n, std::vector<float>& profile) {
  std::vector<float> x;
  if (!ReadSpan(noise, 0, L, x)) return false;
  // The same windows, folding and hop as precision 2 of Process, so that the learnt powers have
  // the level of the spectra they are later subtracted from.
  const WolaWindows w = MakeWolaWindows(n);
  const LONG hop = n / 4;
  std::vector<float> block(static_cast<size_t>(n + 2)), power(static_cast<size_t>(n / 2 + 1));
  const LONGLONG lp = L / (n / 2) * (n / 2);
  StartProgress(0, 4 * lp / n + 8, kTextAnalysingNoise);
  LONGLONG blocks = 0;
  for (LONGLONG c = 0; c < L; c += hop) {
    Fold(x, c, w, n, block.data());
    PowerSpectrum(block.data(), n, power.data());
    for (LONG k = 0; k < n / 2; ++k) profile[static_cast<size_t>(k)] += power[static_cast<size_t>(k)];
    ++blocks;
    SetProgress(blocks, 1);
  }
  if (blocks > 0)
    for (float& v : profile) v /= static_cast<float>(blocks);
  StopProgress();
  return true;
}

// Processing of one target side over [start, end) with the profile.
bool Process(const Side& t, LONGLONG start, LONGLONG end, LONG n, LONG precision, const float* profile,
             float factor) {
  // Each branch reads the whole span first, works in memory and writes only at its end.
  // Overlapping frames thus see the unprocessed input, and a failed read leaves the channel as it
  // was.
  const LONGLONG len = end - start;
  std::vector<float> block(static_cast<size_t>(n + 2));
  if (precision == 0) {
    // One frame more than fits covers the remainder: len = 5000 with n = 2048 gives 3 frames and
    // 6144 values, of which only 5000 are written back.
    const LONGLONG frames = len / n + 1;
    std::vector<float> x;
    if (!ReadSpan(t, start, frames * n, x)) return false;
    StartProgress(0, len / n, kTextRemovingNoise);
    for (LONGLONG f = 0; f < frames; ++f) {
      std::copy(x.begin() + f * n, x.begin() + (f + 1) * n, block.begin());
      SubtractNoiseSpectrum(block.data(), n, profile, factor);
      std::copy(block.begin(), block.begin() + n, x.begin() + f * n);
      SetProgress(f, 1);
    }
    StopProgress();
    return WriteSpan(t, start, x.data(), len);
  }
  if (precision == 1) {
    const LONG hop = n / 2;
    // The span starts n before the range and runs beyond its end, so each written value lies under
    // two Hann frames. For n = 8192 and len = 10000 there are 7 frames over 32768 values, and
    // y[8192 ... 18191] is the result.
    const LONGLONG frames = (4LL * n + 2 * len) / n + 1;
    const LONGLONG from = start - n;
    std::vector<float> x, y;
    if (!ReadSpan(t, from, (frames - 1) * hop + n, x)) return false;
    y.assign(x.size(), 0.0f);
    const std::vector<float> hann = HannWindow(n);
    StartProgress(0, frames - 1, kTextRemovingNoise);
    for (LONGLONG f = 0; f < frames; ++f) {
      for (LONG k = 0; k < n; ++k)
        block[static_cast<size_t>(k)] = x[static_cast<size_t>(f * hop + k)] * hann[static_cast<size_t>(k)];
      SubtractNoiseSpectrum(block.data(), n, profile, factor);
      for (LONG k = 0; k < n; ++k) y[static_cast<size_t>(f * hop + k)] += block[static_cast<size_t>(k)];
      SetProgress(f, 1);
    }
    StopProgress();
    return WriteSpan(t, start, y.data() + n, len);
  }
  // Precision 2: the filter bank, with a pre-roll before the range.
  const WolaWindows w = MakeWolaWindows(n);
  const LONG hop = n / 4;
  // With the full pre-roll the first wanted value sits at index 2n-1; the centres reaching it
  // start at n and their windows at index 1, so none is cut short. Near the channel's start only
  // `start` frames are there to read.
  const LONGLONG pre = std::min<LONGLONG>(start, 2 * n - 1);
  const LONGLONG from = start - pre;
  const LONGLONG total = pre + len + 2 * n;
  std::vector<float> x, y;
  if (!ReadSpan(t, from, total, x)) return false;
  y.assign(x.size(), 0.0f);
  StartProgress(0, 4 * len / n + 16, kTextRemovingNoise);
  LONGLONG step = 0;
  // Runs m past the span because a centre behind the end still reaches back into it.
  for (LONGLONG c = 0; c < static_cast<LONGLONG>(x.size()) + w.m; c += hop) {
    Fold(x, c, w, n, block.data());
    SubtractNoiseSpectrum(block.data(), n, profile, factor);
    Unfold(y, c, w, n, block.data());
    SetProgress(++step, 1);
  }
  StopProgress();
  return WriteSpan(t, start, y.data() + pre, len);
}

// Fades at a range that starts in the first step or ends in the last step
// of the channel.
void Fades(const Side& t, LONGLONG start, LONGLONG end, LONG step) {
  const LONGLONG length = t.frames();
  if (start <= step) {
    const LONGLONG h = step - start;
    if (h > 1) {
      std::vector<float> x;
      if (ReadSpan(t, start, h / 2, x)) {
        for (LONGLONG i = 0; i < h / 2; ++i)
          x[static_cast<size_t>(i)] *= (1.0f - std::cos(6.2831852f * i / (h - 1))) / 2.0f;
        WriteSpan(t, start, x.data(), h / 2);
      }
    }
  }
  if (length - step < end) {
    // Length 100000, end 98000 and step 4096 give m = 2096, so the last 1048 values before `end`
    // fall to 0 along the second half of a Hann window. The check of m / 2 keeps `from` from going
    // below 0.
    const LONGLONG m = end + step - length;
    if (m > 1 && m / 2 <= end) {
      std::vector<float> x;
      const LONGLONG from = end - m / 2;
      if (ReadSpan(t, from, m / 2, x)) {
        for (LONGLONG i = 0; i < m / 2; ++i)
          x[static_cast<size_t>(i)] *= (1.0f - std::cos(6.2831852f * (m / 2 + i) / (m - 1))) / 2.0f;
        WriteSpan(t, from, x.data(), m / 2);
      }
    }
  }
}

// Powers learnt with one precision do not fit another, because the frames are windowed
// differently, so precision counts besides the size.
bool ProfileFits(const ClassicNrState& s, LONG n) {
  return !s.profilesFreed && s.profile[0].size() == static_cast<size_t>(n / 2 + 1) &&
         s.profile[1].size() == static_cast<size_t>(n / 2 + 1) && s.learntPrecision == s.precision;
}

// One target side with one noise side into profile `which`.
bool ClassicNoiseReductionPass(const Side& t, const Side& noise, int which, LONGLONG start, LONGLONG end) {
  ClassicNrState& s = g_ClassicNr;
  const LONG n = s.fftSize;
  // Taken before the block below overwrites learntPrecision, which the comparison reads.
  const bool changed = !ProfileFits(s, n);
  if (changed) {
    s.learntPrecision = s.precision;
    s.learntFftSize = n;
    s.learntName = s.noiseName;
    s.learntIndex = s.chosenIndex;
  }
  const LONGLONG L = noise.frames();
  const double print = NoiseSampleFingerprint(noise.si, noise.interleave, noise.side, L);
  // A changed sum reveals other audio under the same name, which UpdateClassicRelearn cannot
  // notice. The flag then holds for the next side too, since nothing in the pass clears it.
  if (print != s.fingerprint[which]) s.relearn = 1;
  s.fingerprint[which] = print;
  if (s.profilesFreed || changed) {
    try {
      s.profile[0].assign(static_cast<size_t>(n / 2 + 1), 0.0f);
      s.profile[1].assign(static_cast<size_t>(n / 2 + 1), 0.0f);
    } catch (const std::bad_alloc&) {
      FreeClassicNrProfiles();
      return false;
    }
    s.profilesFreed = false;
  }
  // For n = 8192 precision 2 asks for 4096 frames of noise and the others for 6144. At n = 2048
  // the message speaks only of a longer sample, as there is no lower resolution to choose.
  const LONGLONG need = s.precision == 2 ? n / 2 : n / 2 + n / 4;
  if (L < need) {
    MessageBoxText(n == 2048 ? kClassicNrTooShortLow : kClassicNrTooShortHigher, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::vector<float>& profile = s.profile[which];
  if (s.relearn) {
    // A profile is learnt afresh, not added onto what an earlier noise left.
    std::fill(profile.begin(), profile.end(), 0.0f);
    const bool ok = s.precision == 2 ? LearnNoiseProfileWola(noise, L, n, profile)
                                     : LearnNoiseProfile(noise, L, n, s.precision, profile);
    if (!ok) return false;
    s.learntLength = L;
  }
  const float factor = ClassicEffectiveFactor(s.factor, s.precision);
  bool ok = false;
  // The buffers of Process grow with the range, so a long one can run out of memory; that counts
  // as a failed pass.
  try {
    ok = Process(t, start, end, n, s.precision, profile.data(), factor);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok && s.fadeInOut == 1) Fades(t, start, end, s.precision == 0 ? n : s.precision == 1 ? n / 2 : n / 4);
  return ok;
}

}  // namespace

LONG ClassicFftSizeOfResolution(LONG resolution) {
  return resolution == 1 ? 2048 : resolution == 3 ? 16384 : 8192;
}

// The gentler slope below 0 keeps the result positive for the dialog's strengths: 2 with fine -20
// gives 2 - 1.622 = 0.378, while the steeper slope would give -1.003.
float ClassicNrFactor(LONG strength, LONG fine) {
  return static_cast<float>(strength) + static_cast<float>(fine) * (fine < 0 ? 0.081103005f : 0.15015015f);
}

// The number in the edit box is not the one subtracted with: 4 becomes 10, 6 or 8 for precision 0,
// 1 or 2.
float ClassicEffectiveFactor(float factor, LONG precision) {
  return factor * (precision == 0 ? 2.5f : precision == 1 ? 1.5f : 2.0f);
}

// Strength is not compared, only the absorption choice that goes with it, and a fine value other
// than 0 rules every preset out. The defaults (precision 1, resolution 2, absorption 2) give 3.
SHORT DeriveClassicPreset(const ClassicNrState& s) {
  if (s.strengthFine != 0) return 0;
  struct Row {
    SHORT precision, resolution, absorption, preset;
  } rows[] = {{0, 1, 2, 1}, {1, 2, 1, 2}, {1, 2, 2, 3}, {2, 1, 2, 4}};
  for (const Row& r : rows)
    if (s.precision == r.precision && s.resolution == r.resolution && s.absorption == r.absorption) return r.preset;
  return 0;
}

void ApplyClassicPresetButton(ClassicNrState& s, int button) {
  struct Row {
    int button;
    LONG fftSize;
    SHORT precision, strength, resolution, absorption;
  } rows[] = {{313, 2048, 0, 4, 1, 2}, {314, 8192, 1, 2, 2, 1}, {315, 8192, 1, 4, 2, 2}, {316, 2048, 2, 4, 1, 2}};
  for (const Row& r : rows)
    if (r.button == button) {
      s.fftSize = r.fftSize;
      s.precision = r.precision;
      s.strength = r.strength;
      s.resolution = r.resolution;
      s.absorption = r.absorption;
      s.strengthFine = 0;
      s.factor = ClassicNrFactor(s.strength, 0);
      s.preset = DeriveClassicPreset(s);
    }
}

void ApplyClassicNrDefaults(ClassicNrState& s) {
  s.resolution = 2;
  s.fftSize = 8192;
  s.absorption = 2;
  s.precision = 1;
  s.strength = 4;
  s.strengthFine = 0;
  s.factor = ClassicNrFactor(4, 0);
  s.fadeInOut = 1;
  s.relearn = 1;
  s.preset = 3;
}

void UpdateClassicRelearn(ClassicNrState& s) {
  const bool same = !s.profilesFreed && !s.profile[0].empty() && s.learntPrecision == s.precision &&
                    s.learntFftSize == s.fftSize && strcasecmp(s.learntName.c_str(), s.noiseName.c_str()) == 0;
  s.relearn = same ? 0 : 1;
}

// clear alone would keep the memory, hence shrink_to_fit. The learnt fields stay, but
// profilesFreed makes UpdateClassicRelearn and ProfileFits disregard them.
void FreeClassicNrProfiles() {
  ClassicNrState& s = g_ClassicNr;
  s.profile[0].clear();
  s.profile[0].shrink_to_fit();
  s.profile[1].clear();
  s.profile[1].shrink_to_fit();
  s.profilesFreed = true;
}

// The factor is not stored, since loading computes it from strength and fine value; a number typed
// into the edit box is therefore not kept. "Stren" holds the absorption choice and "Strength" the
// base factor.
bool SaveClassicNrPreset(const char* path, const ClassicNrState& s) {
  struct Key {
    const char* key;
    LONG value;
  } keys[] = {{"Precision", s.precision}, {"StrengthFine", s.strengthFine}, {"Strength", s.strength},
              {"Stren", s.absorption},    {"Res", s.resolution},            {"FadeIn", s.fadeInOut}};
  bool ok = true;
  for (const Key& k : keys) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(k.value));
    // The write stands before `&& ok`, so the remaining keys are still written after one has
    // failed.
    ok = WritePrivateProfileString(kSection, k.key, text, path) != 0 && ok;
  }
  return ok;
}

void LoadClassicNrPreset(const char* path, ClassicNrState& s) {
  auto get = [path](const char* key, int fallback) {
    // The Windows call returns an unsigned number; going through int gives a stored -5 its sign
    // back before it is narrowed.
    return static_cast<SHORT>(static_cast<int>(GetPrivateProfileInt(kSection, key, fallback, path)));
  };
  s.precision = get("Precision", 1);
  s.strengthFine = get("StrengthFine", 0);
  s.strength = get("Strength", 4);
  s.absorption = get("Stren", 2);
  s.resolution = get("Res", 2);
  s.fadeInOut = get("FadeIn", 1);
  // Values the buttons cannot show fall back to the defaults.
  if (s.precision < 0 || s.precision > 2) s.precision = 1;
  if (s.strengthFine < -20 || s.strengthFine > 20) s.strengthFine = 0;
  // An unknown resolution already yields 8192 here, the size that belongs to the 2 it is replaced
  // with below.
  s.fftSize = ClassicFftSizeOfResolution(s.resolution);
  if (s.resolution < 1 || s.resolution > 3) s.resolution = 2;
  s.factor = ClassicNrFactor(s.strength, s.strengthFine);
  s.preset = DeriveClassicPreset(s);
}

// Adds up values spread over the noise as a cheap mark of its contents, used only to compare for
// equality. For length 48000 the step is 40 frames, so the values come from frames 40, 80 ...
// 44000. A null record, no length or a failed pointer gives 0.
double NoiseSampleFingerprint(SampleInfo* si, LONG interleave, LONG side, LONGLONG length) {
  if (!si || length <= 0) return 0.0;
  const LONGLONG step = static_cast<LONGLONG>(std::floor(static_cast<double>(length) * 0.00083333335));
  VPointer* p = CreatePointer(si, side, 0, __FILE__, __LINE__, 0);
  if (!p) return 0.0;
  double sum = 0.0;
  const LONGLONG limit = si->si_Length - side;
  LONGLONG at = 0;
  for (int i = 0; i < 1100; ++i) {
    const LONGLONG next = at + step * interleave;
    if (next >= limit) break;
    SkipSamples(p, step * interleave);
    at = next;
    sum += GetSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
  return sum;
}

void SubtractNoiseSpectrum(float* block, int n, const float* profile, float factor) {
  if (!block || !profile || !IsFftSize(n)) return;
  RealFft(block, n);
  // The new magnitude with the old phase: re and im scaled by sqrt(Y / P),
  // the same as rebuilding them from atan2(im, re) without the three
  // trigonometric calls per bin.
  for (int k = 0; k <= n / 2; ++k) {
    float& re = block[2 * k];
    float& im = block[2 * k + 1];
    const float P = re * re + im * im;
    const float Y = P - factor * profile[k];
    // With P = 100 and factor 6, a profile value of 10 leaves Y = 40 and a scale of 0.632, while
    // 20 gives Y = -20 and the bin is silenced. P is tested too because it is the divisor.
    const float scale = (Y > 0.0f && P > 0.0f) ? std::sqrt(Y / P) : 0.0f;
    re *= scale;
    im *= scale;
  }
  CcsFftInverse(block, n);
}

int ApplyClassicNoiseReduction(ProjektInfo* target, ProjektInfo* noise, LONGLONG start, LONGLONG end) {
  if (!target || !noise) return 0;
  SampleInfo* t0 = FirstEntry<SampleInfo>(&target->pi_Channels);
  SampleInfo* n0 = FirstEntry<SampleInfo>(&noise->pi_Channels);
  if (!t0 || !n0) return 0;
  if (t0->si_Bits != n0->si_Bits) {
    MessageBoxText(kClassicNrBitsMessage, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  ClassicNrState& s = g_ClassicNr;
  // Has to come before the passes: it settles relearn from the present settings, and the passes
  // can only switch it on.
  UpdateClassicRelearn(s);
  SampleInfo* t1 = NextEntry(t0);
  SampleInfo* n1 = NextEntry(n0);
  // Target and noise sides by layout: an interleaved record gives left and
  // right, two records give one side each, a mono noise serves both.
  std::vector<Side> targets, noises;
  if (t0->si_Channels == 2)
    targets = {{t0, 2, 0}, {t0, 2, 1}};
  else if (t1)
    targets = {{t0, 1, 0}, {t1, 1, 0}};
  else
    targets = {{t0, 1, 0}};
  if (n0->si_Channels == 2)
    noises = {{n0, 2, 0}, {n0, 2, 1}};
  else if (n1)
    noises = {{n0, 1, 0}, {n1, 1, 0}};
  else
    noises = {{n0, 1, 0}};
  start = std::max<LONGLONG>(start, 0);
  end = std::min(end, targets[0].frames());
  if (start >= end) return 0;
  for (size_t c = 0; c < targets.size(); ++c) {
    const size_t nc = std::min(c, noises.size() - 1);
    // A mono noise under a stereo target has nc = 0 twice, yet the second side gets its own
    // profile 1, learnt from the same noise. A stereo noise under a mono target uses only its
    // first side.
    const int which = (c == 1 || nc == 1) ? 1 : 0;
    if (!ClassicNoiseReductionPass(targets[c], noises[nc], which, start, end)) return 0;
  }
  return 1;
}
