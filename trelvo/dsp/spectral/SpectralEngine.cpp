#include "trelvo/dsp/spectral/SpectralEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/user/MessageBox.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

SpectralEngineControl g_Engine;

namespace {

constexpr LONG kMemClass = 12;
constexpr float kPrimeLevel = 100000.0f;
constexpr float kSampleScale = 32768.0f;
constexpr UINT kTextFiltering = 21313;
constexpr UINT kTextAnalysing = 312;

SpectralToolKernel g_ToolKernels[4] = {};

float* Alloc(LONGLONG floats) {
  const LONGLONG bytes = floats * static_cast<LONGLONG>(sizeof(float));
  if (bytes <= 0 || bytes > 0x7FFFFFFF) return nullptr;
  auto* p = static_cast<float*>(MyGlobalAlloc(static_cast<LONG>(bytes), kMemClass));
  if (p) std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

void Free(float*& p, LONGLONG floats) {
  if (p) MyGlobalFree(p, static_cast<LONG>(floats * static_cast<LONGLONG>(sizeof(float))), kMemClass);
  p = nullptr;
}

// The filter bank: windows, rings (indexed modulo R = 4L), the
// normalisation, the FFT blocks and the stream position.
struct FilterBank {
  LONG builtN = 0;  // the size the buffers were made for
  int state = 0;    // 2 built, -2 freed
  LONG code = 0;
  LONG L = 0, F = 0, D = 0, a = 0, R = 0;
  float* analysisWindow = nullptr;   // 4N, centre at 2N
  float* synthesisWindow = nullptr;  // 4N, centre at 2N
  float* inRing[2] = {};             // 16N
  float* outRing[2] = {};            // 16N
  float* endRing = nullptr;          // 16N: the response to the channel's own extent
  float* norm = nullptr;             // 32N: the response to a constant from time 0
  float* block[2] = {};              // N + 2
  float* scratch[2] = {};            // N + 2
  LONG normLength = 0, steadyFrom = 0;
  // Stream: samples read so far (the input time), preview read position.
  LONGLONG inputTime = 0;
  LONGLONG loopPosition = 0;
  LONGLONG ringWritten = 0, ringRead = 0;  // values in and out of the preview output ring
};

FilterBank g_Bank;

const float* AnalysisAt(LONG f) { return g_Bank.analysisWindow + 2 * g_Bank.builtN + f; }
const float* SynthesisAt(LONG f) { return g_Bank.synthesisWindow + 2 * g_Bank.builtN + f; }

void FreeBank() {
  const LONGLONG n = g_Bank.builtN;
  if (n == 0) return;
  Free(g_Bank.analysisWindow, 4 * n);
  Free(g_Bank.synthesisWindow, 4 * n);
  for (int c = 0; c < 2; ++c) {
    Free(g_Bank.inRing[c], 16 * n);
    Free(g_Bank.outRing[c], 16 * n);
    Free(g_Bank.block[c], n + 2);
    Free(g_Bank.scratch[c], n + 2);
  }
  Free(g_Bank.endRing, 16 * n);
  Free(g_Bank.norm, 32 * n);
  g_Bank.builtN = 0;
  g_Bank.state = -2;
}

bool AllocBank(LONG n) {
  if (g_Bank.builtN == n && g_Bank.state == 2) return true;
  FreeBank();
  g_Bank.builtN = n;
  bool ok = (g_Bank.analysisWindow = Alloc(4LL * n)) && (g_Bank.synthesisWindow = Alloc(4LL * n)) &&
            (g_Bank.endRing = Alloc(16LL * n)) && (g_Bank.norm = Alloc(32LL * n));
  for (int c = 0; c < 2 && ok; ++c)
    ok = (g_Bank.inRing[c] = Alloc(16LL * n)) && (g_Bank.outRing[c] = Alloc(16LL * n)) &&
         (g_Bank.block[c] = Alloc(n + 2LL)) && (g_Bank.scratch[c] = Alloc(n + 2LL));
  if (!ok) {
    FreeBank();
    return false;
  }
  g_Bank.state = 2;
  return PrepareFftSize(static_cast<int>(n));
}

void ClearRings() {
  const size_t bytes = static_cast<size_t>(16LL * g_Bank.builtN) * sizeof(float);
  for (int c = 0; c < 2; ++c) {
    std::memset(g_Bank.inRing[c], 0, bytes);
    std::memset(g_Bank.outRing[c], 0, bytes);
  }
  std::memset(g_Bank.endRing, 0, bytes);
  g_Bank.inputTime = 0;
}

LONG Mod(LONGLONG v, LONG m) {
  const LONGLONG r = v % m;
  return static_cast<LONG>(r < 0 ? r + m : r);
}

// The windows of the framing (pi 3.14159 in the sinc terms).
void DesignFilterBankWindows() {
  const LONG n = g_Bank.builtN, a = g_Bank.a, d = g_Bank.D;
  float* w = g_Bank.analysisWindow + 2 * n;
  float* v = g_Bank.synthesisWindow + 2 * n;
  HammingHalfWindow(w, static_cast<int>(a));
  HammingHalfWindow(v, static_cast<int>(a));
  constexpr double kPi = 3.14159;
  double sum = 1.0;
  for (LONG i = 1; i <= a; ++i) {
    const double xs = i * kPi / n, xv = i * kPi / d;
    w[i] = w[-i] = static_cast<float>(w[i] * std::sin(xs) / xs);
    v[i] = v[-i] = static_cast<float>(v[i] * std::sin(xv) / xv);
    sum += 2.0 * w[i];
  }
  if (sum > 0.0)
    for (LONG i = -a; i <= a; ++i) {
      w[i] = static_cast<float>(w[i] * 2.0 / sum);
      v[i] = static_cast<float>(v[i] * sum / 2.0);
    }
}

// Folds the window around centre c of a ring (or of a constant level over
// input times [0, end) when ring is null) into the block.
void Fold(const float* ring, LONGLONG c, float* block, LONGLONG end = 0) {
  const LONG n = g_Bank.builtN, a = g_Bank.a, r = g_Bank.R;
  std::memset(block, 0, static_cast<size_t>(n + 2) * sizeof(float));
  const float* w = AnalysisAt(0);
  LONG bi = Mod(c - a, n), ri = Mod(c - a, r);
  for (LONG f = -a; f <= a; ++f) {
    float x;
    if (ring) {
      x = ring[ri];
    } else {
      const LONGLONG t = c + f;
      x = (t >= 0 && t < end) ? kPrimeLevel : 0.0f;
    }
    block[bi] += x * w[f];
    if (++bi == n) bi = 0;
    if (++ri == r) ri = 0;
  }
}

void Unfold(const float* block, LONGLONG c, float* ring) {
  const LONG n = g_Bank.builtN, a = g_Bank.a, r = g_Bank.R;
  const float* v = SynthesisAt(0);
  LONG bi = Mod(c - a, n), ri = Mod(c - a, r);
  for (LONG f = -a; f <= a; ++f) {
    ring[ri] += block[bi] * v[f];
    if (++bi == n) bi = 0;
    if (++ri == r) ri = 0;
  }
}

// The bank's response to a constant from input time 0, for output time t.
float NormAt(LONGLONG t) {
  if (t < g_Bank.steadyFrom) return g_Bank.norm[t];
  return g_Bank.norm[g_Bank.steadyFrom + (t - g_Bank.steadyFrom) % g_Bank.D];
}

// Block k reads input times [kD, (k+1)D); its centre sits a samples before
// the newest; it completes output times [c - a, c - a + D).
LONGLONG CentreAfterRead() { return g_Bank.inputTime - 1 - g_Bank.a; }

// Runs the bank on a constant level with the unchanged block and keeps the
// output of the first 4L times: what the writer divides by.
void PrimeFilterBank() {
  ClearRings();
  const LONG L = g_Bank.L, D = g_Bank.D, R = g_Bank.R;
  g_Bank.normLength = std::min<LONG>(4 * L, 32 * g_Bank.builtN);
  std::memset(g_Bank.norm, 0, static_cast<size_t>(32LL * g_Bank.builtN) * sizeof(float));
  while (g_Bank.inputTime < 5LL * L) {
    g_Bank.inputTime += D;
    const LONGLONG c = CentreAfterRead();
    Fold(nullptr, c, g_Bank.block[0], g_Bank.inputTime);
    Unfold(g_Bank.block[0], c, g_Bank.outRing[0]);
    for (LONG i = 0; i < D; ++i) {
      const LONGLONG t = c - g_Bank.a + i;
      float& cell = g_Bank.outRing[0][Mod(t, R)];
      if (t >= 0 && t < g_Bank.normLength) g_Bank.norm[t] = cell;
      cell = 0.0f;
    }
  }
  // From 2a on every window covering a time lies inside the constant: the
  // response repeats with the hop.
  g_Bank.steadyFrom = std::min<LONG>(2 * g_Bank.a, g_Bank.normLength - D);
  for (LONG t = 0; t < g_Bank.normLength; ++t)
    if (g_Bank.norm[t] == 0.0f) g_Bank.norm[t] = kPrimeLevel;  // never divide by an empty response
  ClearRings();
}

bool RebuildFilterBank(LONG n) {
  BankFraming fr{};
  if (!FramingOf(engineParams.Filter_Precision, n, &fr)) return false;
  if (!AllocBank(n)) return false;
  g_Bank.code = engineParams.Filter_Precision;
  g_Bank.L = fr.L;
  g_Bank.F = fr.F;
  g_Bank.D = fr.D;
  g_Bank.a = (fr.L - 1) / 2;
  g_Bank.R = 4 * fr.L;
  DesignFilterBankWindows();
  PrimeFilterBank();
  g_Bank.ringWritten = g_Bank.ringRead = 0;
  if (g_Engine.outputRing) std::memset(g_Engine.outputRing, 0, sizeof(float) * kPreviewRingFloats);
  return true;
}

// The tool's kernel on a block of one channel.
void RunKernel(float* block, LONG n, int channel, bool twoChannels) {
  switch (g_Engine.spectralTool) {
    case 1:
      if (engineParams.Mode == 1) {
        FilterBinsStatic(block, static_cast<int>(n));
        return;
      }
      if (channel == 1 && twoChannels) g_Engine.blockCounter -= 1.0f;
      switch (engineParams.Morph_Mode) {
        case 1: FilterBinsDirect(block, static_cast<int>(n)); break;
        case 2: FilterBinsCircleDirect(block, static_cast<int>(n)); break;
        case 3: FilterBinsCircle(block, static_cast<int>(n)); break;
        case 4: FilterBinsPeakMorph(block, static_cast<int>(n)); break;
        default: break;
      }
      return;
    case 2:
    case 3:
      if (SpectralToolKernel k = g_ToolKernels[g_Engine.spectralTool]) {
        int profile = channel;
        if (!twoChannels) profile = g_Engine.singleChannelTest ? static_cast<int>(g_Engine.monitorChannel) : 4;
        k(block, static_cast<int>(n), profile);
      }
      return;
    default: return;
  }
}

// One channel source of a pass: a record and the place of the channel in
// its frames.
struct Source {
  SampleInfo* si = nullptr;
  LONG stride = 1, index = 0;
  bool isFloat = false;
};

bool IsFloatRecord(const SampleInfo* si) { return si && si->si_Bits > 16; }

// Reads one block's D new input samples per channel into the rings.
void ReadBlock(VPointer* const* readers, int channels, LONGLONG available, bool isFloat, bool interleaved) {
  const LONG D = g_Bank.D, R = g_Bank.R;
  const float scale = isFloat ? kSampleScale : 1.0f;
  for (LONG i = 0; i < D; ++i) {
    const LONGLONG t = g_Bank.inputTime + i;
    float x[2] = {0.0f, 0.0f};
    if (t < available) {
      if (interleaved) {
        x[0] = ReadSample(readers[0]) * scale;
        x[1] = ReadSample(readers[0]) * scale;
      } else {
        for (int c = 0; c < channels; ++c) x[c] = ReadSample(readers[c]) * scale;
      }
    }
    const LONG ri = Mod(t, R);
    g_Bank.inRing[0][ri] = x[0];
    g_Bank.inRing[1][ri] = x[1];
  }
  g_Bank.inputTime += D;
}

// Fold, kernel and unfold of one block for the channels; the channel-extent
// response too while `endActive`.
void ProcessBlock(int channels, bool endActive, LONGLONG channelEnd) {
  const LONG n = g_Bank.builtN;
  const LONGLONG c = CentreAfterRead();
  for (int ch = 0; ch < channels; ++ch) {
    Fold(g_Bank.inRing[ch], c, g_Bank.block[ch]);
    RunKernel(g_Bank.block[ch], n, ch, channels == 2);
    Unfold(g_Bank.block[ch], c, g_Bank.outRing[ch]);
  }
  if (endActive) {
    Fold(nullptr, c, g_Bank.scratch[0], channelEnd);
    Unfold(g_Bank.scratch[0], c, g_Bank.endRing);
  }
}

struct OfflinePass {
  Source src[2];
  int channels = 1;
  bool interleaved = false;
};

int RunFilterPassOffline(const OfflinePass& pass, LONGLONG start, LONGLONG length, LONGLONG channelLength) {
  const LONG n = engineParams.Resolution;
  g_Engine.blockCounter = 1.0f;
  if (!RebuildFilterBank(n)) return 1;  // allocation failed or no framing: nothing processed
  const LONG L = g_Bank.L, D = g_Bank.D, R = g_Bank.R;
  g_Engine.blockCount = std::floor(static_cast<float>(length) * static_cast<float>(g_Bank.F) / static_cast<float>(L)) - 1.0f;
  const LONGLONG pre = PreRollFor(start, L);
  const LONGLONG first = start - pre;            // channel position of input time 0
  const LONGLONG available = channelLength - first;  // input times the channel holds
  const LONGLONG total = pre + length;           // output times to produce
  // The channel's end inside the windows: from the first block whose window
  // reaches 2L before it, output is divided by the response to the channel's
  // own extent instead of the constant's.
  const LONGLONG endFrom = available - 2LL * L <= 0 ? 0 : available - 2LL * L;
  LONGLONG endSwitch = -1;

  VPointer* readers[2] = {};
  VPointer* writers[2] = {};
  const int records = pass.interleaved ? 1 : pass.channels;
  bool ok = true;
  for (int r = 0; r < records && ok; ++r) {
    const Source& s = pass.src[r];
    readers[r] = CreatePointer(s.si, first * s.stride + s.index, 0, __FILE__, __LINE__, 0);
    writers[r] = CreatePointer(s.si, start * s.stride + s.index, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
    ok = readers[r] && writers[r];
  }
  ProgressTracker progress;
  progress.Start(0, std::max<LONGLONG>(1, static_cast<LONGLONG>(g_Engine.blockCount)), kTextFiltering, PT_PUMP);
  const bool isFloat = pass.src[0].isFloat;
  const float outScale = isFloat ? kPrimeLevel / kSampleScale : kPrimeLevel;
  LONGLONG written = pre;  // output times before start are not written
  LONGLONG steps = 0;
  while (ok && written < total && g_KeepRunning.load()) {
    const bool endActive = g_Bank.inputTime + D >= endFrom;
    // Every block covering an output time from here on runs the response.
    if (endActive && endSwitch < 0) endSwitch = g_Bank.inputTime;
    ReadBlock(readers, pass.interleaved ? 2 : pass.channels, available, isFloat, pass.interleaved);
    ProcessBlock(pass.channels, endActive, available);
    const LONGLONG c = CentreAfterRead();
    const LONGLONG first = c - g_Bank.a;
    // The hop's place in the steady response, once per hop.
    LONG phase = first >= g_Bank.steadyFrom ? Mod(first - g_Bank.steadyFrom, D) : 0;
    for (LONG i = 0; i < D; ++i, phase = phase + 1 == D ? 0 : phase + 1) {
      const LONGLONG t = first + i;
      const LONG ri = Mod(t, R);
      float divisor = 1.0f;
      if (endSwitch >= 0 && t >= endSwitch && g_Bank.endRing[ri] > 0.0f)
        divisor = g_Bank.endRing[ri];
      else if (t >= g_Bank.steadyFrom && first >= g_Bank.steadyFrom)
        divisor = g_Bank.norm[g_Bank.steadyFrom + phase];
      else if (t >= 0)
        divisor = NormAt(t);
      g_Bank.endRing[ri] = 0.0f;
      for (int ch = 0; ch < pass.channels; ++ch) {
        float& cell = g_Bank.outRing[ch][ri];
        float y = cell * outScale / divisor;
        cell = 0.0f;
        if (t < written || t >= total) continue;
        if (!isFloat) y = std::nearbyint(y);  // the sample writer clips
        WriteSample(writers[pass.interleaved ? 0 : ch], y);
      }
      if (t >= written && t < total) written = t + 1;
    }
    progress.Update(++steps);
  }
  progress.Stop();
  for (int r = 0; r < 2; ++r) {
    if (readers[r]) FreeVPointer(readers[r], __FILE__, __LINE__);
    if (writers[r]) FreeVPointer(writers[r], __FILE__, __LINE__);
  }
  return ok ? 1 : 0;
}

// One playback block of the preview: blocks until the output ring holds a
// playback block's values beyond its read position.
int RunFilterPassPreview(const OfflinePass& pass, LONGLONG loopStart, LONGLONG loopEnd) {
  const LONG n = engineParams.Resolution;
  if (g_Engine.engineRestart == 1 || g_Engine.engineRestart == 2 || g_Bank.builtN != n || g_Bank.state != 2 ||
      g_Bank.code != engineParams.Filter_Precision) {
    if (!RebuildFilterBank(n)) return 1;
    g_Bank.loopPosition = loopStart;
    g_Engine.blockCounter = 1.0f;
    if (g_Engine.engineRestart == 1) g_Engine.engineRestart = 0;
  }
  if (!g_Engine.outputRing || !g_Engine.previewOutput || loopEnd <= loopStart) return 1;
  const LONG D = g_Bank.D, R = g_Bank.R;
  const LONG want = std::clamp<LONG>(g_Engine.previewBlockLength, 0, kPreviewRingFloats / 2);
  const int outChannels = pass.channels;
  const bool averaged = g_Engine.sourceChannelMode == 1 && pass.channels == 2;
  const bool single = g_Engine.sourceChannelMode == 0 && pass.channels == 2;
  g_Engine.singleChannelTest = (averaged || single) ? 1 : 0;
  const int processed = g_Engine.singleChannelTest ? 1 : pass.channels;
  int guard = 4 * (want / std::max<LONG>(1, D) + 8);
  while (g_Bank.ringWritten - g_Bank.ringRead < want && guard-- > 0) {
    // D input samples from the loop, wrapping at its end.
    const float scale = pass.src[0].isFloat ? kSampleScale : 1.0f;
    LONG filled = 0;
    while (filled < D) {
      if (g_Bank.loopPosition >= loopEnd) {
        g_Bank.loopPosition = loopStart;
        g_Engine.blockCounter = 1.0f;
      }
      const LONG run = static_cast<LONG>(std::min<LONGLONG>(D - filled, loopEnd - g_Bank.loopPosition));
      VPointer* p[2] = {};
      const int records = pass.interleaved ? 1 : pass.channels;
      bool made = true;
      for (int r = 0; r < records; ++r) {
        const Source& s = pass.src[r];
        p[r] = CreatePointer(s.si, g_Bank.loopPosition * s.stride + s.index, 0, __FILE__, __LINE__, 0);
        made = made && p[r];
      }
      for (LONG i = 0; i < run && made; ++i) {
        float x[2] = {0.0f, 0.0f};
        if (pass.interleaved) {
          x[0] = ReadSample(p[0]) * scale;
          x[1] = ReadSample(p[0]) * scale;
        } else {
          for (int r = 0; r < records; ++r) x[r] = ReadSample(p[r]) * scale;
        }
        if (averaged) x[0] = (x[0] + x[1]) / 2.0f;
        if (single) x[0] = x[g_Engine.monitorChannel == 1 ? 1 : 0];
        const LONG ri = Mod(g_Bank.inputTime + filled + i, R);
        g_Bank.inRing[0][ri] = x[0];
        g_Bank.inRing[1][ri] = x[1];
      }
      for (VPointer* q : p)
        if (q) FreeVPointer(q, __FILE__, __LINE__);
      if (!made) return 0;
      filled += run;
      g_Bank.loopPosition += run;
    }
    g_Bank.inputTime += D;
    ProcessBlock(processed, false, 0);
    const LONGLONG c = CentreAfterRead();
    for (LONG i = 0; i < D; ++i) {
      const LONGLONG t = c - g_Bank.a + i;
      const LONG ri = Mod(t, R);
      for (int ch = 0; ch < outChannels; ++ch) {
        float& cell = g_Bank.outRing[ch < processed ? ch : 0][ri];
        const float y = t >= 0 ? std::clamp(cell * kPrimeLevel / NormAt(t), -32768.0f, 32767.0f) : 0.0f;
        if (t >= 0) g_Engine.outputRing[Mod(g_Bank.ringWritten++, kPreviewRingFloats)] = y;
      }
      for (int ch = 0; ch < processed; ++ch) g_Bank.outRing[ch][ri] = 0.0f;
    }
  }
  for (LONG i = 0; i < want; ++i) {
    const bool have = g_Bank.ringRead < g_Bank.ringWritten;
    g_Engine.previewOutput[i] = have ? g_Engine.outputRing[Mod(g_Bank.ringRead, kPreviewRingFloats)] : 0.0f;
    if (have) ++g_Bank.ringRead;
  }
  return 1;
}

// The magnitude spectrum of one channel of a range into the current slot.
int AnalyseRange(const Source& src, LONGLONG start, LONGLONG length) {
  const LONG n = engineParams.Resolution;
  const int slot = engineParams.Mode;
  if (slot < 1 || slot > 3 || !g_Curves.curvesReady || engineState.curveSize != n) return 0;
  float* spectrum = g_Curves.spectrum[slot];
  static LONG s_lastWasFirst = 0;
  if (!s_lastWasFirst) std::fill(spectrum, spectrum + n / 2, 0.0f);
  const LONG first = g_Engine.analysisFirstOfTwo;
  s_lastWasFirst = first;
  if (length < n / 4 + n / 2) {
    if (n == 2048) {
      MessageBox(nullptr, "Sample or Range not long enough! Please increase the lenght! ", "", MB_OK);
      s_lastWasFirst = 0;
      return 1;
    }
    if (n > 2048) {
      MessageBox(nullptr, "Sample or Range not long enough! Please choose lower resolution or increase the lenght! ",
                 "", MB_OK);
      s_lastWasFirst = 0;
      return 1;
    }
  }
  LONGLONG frames = 0, hop = n;
  switch (engineParams.Analyse_Precision) {
    case 1: frames = 2 * length / n; hop = n / 2; break;
    case 2: frames = 8 * length / n; hop = n / 8; break;
    default: frames = length / n; hop = n; break;
  }
  // Full frames lie inside the range; the rest after the last one becomes
  // one more, zero-padded frame when few frames were found.
  LONGLONG full = 0;
  while (full < frames && full * hop + n <= length) ++full;
  const LONGLONG restFrom = full * hop;
  const bool rest = restFrom < length && ((engineParams.Analyse_Precision == 0 && full < 6) ||
                                          (engineParams.Analyse_Precision == 1 && full < 3) ||
                                          engineParams.Analyse_Precision == 2);
  const LONGLONG count = full + (rest ? 1 : 0);
  std::vector<float> buf(static_cast<size_t>(n) + 2);
  const float scale = src.isFloat ? kSampleScale : 1.0f;
  ProgressTracker progress;
  progress.Start(0, std::max<LONGLONG>(1, count), kTextAnalysing, PT_PUMP);
  int ok = 1;
  LONGLONG done = 0;
  for (LONGLONG f = 0; f < count && g_KeepRunning.load(); ++f) {
    const LONGLONG at = f * hop;
    const LONGLONG have = std::min<LONGLONG>(n, length - at);
    VPointer* p = CreatePointer(src.si, (start + at) * src.stride + src.index, 0, __FILE__, __LINE__, 0);
    if (!p) {
      ok = 0;
      break;
    }
    for (LONGLONG i = 0; i < n; ++i) {
      float x = 0.0f;
      if (i < have) {
        x = ReadSample(p) * scale;
        for (LONG skip = 1; skip < src.stride; ++skip) ReadSample(p);
      }
      if (engineParams.Analyse_Accuracy == 2)
        x *= static_cast<float>((1.0 - std::cos(6.283185 * static_cast<double>(i) / (n - 1))) / 2.0);
      buf[static_cast<size_t>(i)] = x;
    }
    FreeVPointer(p, __FILE__, __LINE__);
    RealFft(buf.data(), n);
    for (LONG k = 0; k <= n / 2; ++k) {
      const float re = buf[2 * static_cast<size_t>(k)], im = buf[2 * static_cast<size_t>(k) + 1];
      if (k < n / 2) spectrum[k] += std::sqrt(re * re + im * im);
    }
    progress.Update(++done);
  }
  progress.Stop();
  if (!ok) {
    s_lastWasFirst = 0;
    return 0;
  }
  for (LONG k = 0; k < n / 2; ++k)
    if (spectrum[k] <= 1.0f) spectrum[k] = 1.0f;
  if (first) return 1;
  const double frameCount = std::max<LONGLONG>(1, done) * (engineParams.Channels == 3 ? 2.0 : 1.0);
  for (LONG k = 0; k < n / 2; ++k) spectrum[k] = static_cast<float>(spectrum[k] / frameCount / n * 100.0);
  float top = 0.0f, bottom = spectrum[1];
  for (LONG k = 1; k <= n / 2 - 3; ++k) {
    top = std::max(top, spectrum[k]);
    bottom = std::min(bottom, spectrum[k]);
  }
  g_Engine.levelPeak = std::max(g_Engine.levelPeak, top);
  if (slot == 1) g_Engine.levelFloor = g_Engine.levelPeak;
  g_Engine.levelFloor = std::min(g_Engine.levelFloor, bottom);
  if (g_Engine.levelPeak < g_Engine.levelFloor) g_Engine.levelPeak = 2.0f * g_Engine.levelFloor;
  return 1;
}

}  // namespace

bool FramingOf(LONG code, LONG n, BankFraming* out) {
  BankFraming f{};
  switch (code) {
    case 2:
    case 8: f = {2 * n, 4, (2 * n + 1) / 4}; break;
    case 3: f = {n, 3, (n + 1) / 3}; break;
    case 4: f = {n - 1, 4, n / 4}; break;
    case 5: f = {4 * n - 1, 7, 4 * n / 7}; break;
    case 7: f = {4 * n, 8, (4 * n + 1) / 8}; break;
    case 10: {
      const LONG l = static_cast<LONG>(1.5 * n - 1);
      f = {l, 2, (l + 1) / 2};
      break;
    }
    default: return false;
  }
  if (out) *out = f;
  return f.D > 0;
}

LONG PreviewBlocksFor(LONG code, LONG n, LONG b) {
  BankFraming f{};
  if (!FramingOf(code, n, &f)) return 0;
  const LONG base = b / f.D;
  switch (code) {
    case 3:
    case 7: return base + 3;
    case 5:
    case 10: return base + (n > 8192 ? 2 : 3);
    default: return base + 2;
  }
}

LONGLONG PreRollFor(LONGLONG start, LONG L) { return start >= 16LL * L ? 4LL * L : start; }

void HammingHalfWindow(float* centre, int h) {
  if (!centre || h < 0) return;
  const double pi = 4.0 * std::atan(1.0);
  centre[0] = 1.0f;
  for (int i = 1; i <= h; ++i) centre[i] = centre[-i] = static_cast<float>(0.54 + 0.46 * std::cos(i * pi / h));
}

void PowerSpectrum(float* block, int n, float* out) {
  if (!block || !out || !IsFftSize(n)) return;
  RealFft(block, n);
  for (int k = 0; k <= n / 2; ++k) out[k] = block[2 * k] * block[2 * k] + block[2 * k + 1] * block[2 * k + 1];
}

void SetSpectralToolKernel(LONG tool, SpectralToolKernel kernel) {
  if (tool == 2 || tool == 3) g_ToolKernels[tool] = kernel;
}

bool FilterBankAllocated() { return g_Bank.state == 2; }

int RunSpectralEngine(int passKind, SampleInfo* channel1, SampleInfo* channel2, LONGLONG start, LONGLONG length,
                      LONGLONG, LONGLONG channelLength, LONG channels, LONG interleave) {
  if (!channel1) return 0;
  struct Busy {
    Busy() { g_Engine.engineBusy = 1; }
    ~Busy() { g_Engine.engineBusy = 0; }
  } busy;
  OfflinePass pass;
  pass.interleaved = interleave == 2;
  pass.channels = pass.interleaved ? 2 : (channels == 2 && channel2 ? 2 : 1);
  pass.src[0] = {channel1, pass.interleaved ? 2 : 1, 0, IsFloatRecord(channel1)};
  if (pass.interleaved)
    pass.src[1] = {channel1, 2, 1, pass.src[0].isFloat};
  else if (pass.channels == 2)
    pass.src[1] = {channel2, 1, 0, IsFloatRecord(channel2)};
  if (passKind == 0) {
    if (g_Engine.enginePreview == 0) g_Engine.blockCounter = 1.0f;
    // An interleaved record's right channel is analysed when channel 2 names it.
    Source s = pass.src[0];
    if (pass.interleaved && channel2 == channel1 && channels == 1) s.index = 1;
    return AnalyseRange(s, start, length);
  }
  if (g_Engine.enginePreview == 1) return RunFilterPassPreview(pass, start, start + length);
  return RunFilterPassOffline(pass, start, length, channelLength);
}

int ApplyFftFilter(ProjektInfo* project, ProjektInfo* other, LONGLONG start, LONGLONG end, LONG tool) {
  if (!project) return 0;
  if (!other) other = project;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return 0;
  g_Engine.sourceIsFloat = IsFloatRecord(first) ? 1 : 0;
  if (tool >= 1 && tool <= 3) g_Engine.spectralTool = tool;
  const bool preview = g_Engine.enginePreview == 1;
  if (preview) {
    const RangeInfo& r = project->pi_RangeInfo;
    start = std::min(r.ri_Left, r.ri_Right);
    end = std::max(r.ri_Left, r.ri_Right);
    if (end <= start) {
      start = 0;
      end = project->pi_Length;
    }
  } else {
    g_Engine.engineRestart = 2;
    g_Engine.monitorChannel = 0;
    g_Engine.sourceChannelMode = 2;
  }
  start = std::clamp<LONGLONG>(start, 0, project->pi_Length);
  end = std::clamp<LONGLONG>(end, start, project->pi_Length);
  // A curve store that cannot be built is a failed run: nothing changes.
  if (!PrepareSpectralCurves()) return 0;
  int result = 1;
  SampleInfo* second = NextEntry(first);
  SampleInfo* otherFirst = FirstEntry<SampleInfo>(&other->pi_Channels);
  const LONGLONG length = end - start;
  if (length > 0) {
    if (first->si_Channels == 2)
      result = RunSpectralEngine(1, first, nullptr, start, length, length, project->pi_Length, 2, 2);
    else if (second && otherFirst && otherFirst->si_Channels < 2)
      result = RunSpectralEngine(1, first, second, start, length, length, project->pi_Length, 2, 1);
    else
      result = RunSpectralEngine(1, first, nullptr, start, length, length, project->pi_Length, 1, 1);
  }
  if (!preview) {
    g_KeepRunning = 1;
    if (length > 0) {
      BuildProjectSubSubSamples(project, 0, 0, 1);
      RedrawProject(project);
    }
    g_Engine.appliedParams.Resolution = engineParams.Resolution;
    g_Engine.appliedParams.Morph_Mode = engineParams.Morph_Mode;
    g_Engine.appliedParams.Filter_Precision = engineParams.Filter_Precision;
    g_Engine.appliedParams.Mode = engineParams.Mode;
    g_Engine.appliedParams.Vol = engineParams.Vol;
  }
  return result;
}

void FreeFftFilterBuffers() {
  if (g_Curves.curvesFirstUse == 1) return;
  FreeCurveArrays();
  Free(g_Engine.outputRing, kPreviewRingFloats);
  Free(g_Engine.previewOutput, kPreviewRingFloats);
  if (!g_Engine.engineBusy && g_Bank.state == 2) FreeBank();
  g_Curves.curvesReady = 0;
}
