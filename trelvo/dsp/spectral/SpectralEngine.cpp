#include "trelvo/dsp/spectral/SpectralEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/user/MessageBox.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/PreviewSources.h"
#include "trelvo/dsp/spectral/ContextSpectra.h"
#include "trelvo/dsp/spectral/FrameEngine.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

SpectralEngineControl g_Engine;

namespace {

constexpr LONG kMemClass = 12;
constexpr float kSampleScale = 32768.0f;
constexpr UINT kTextFiltering = 21313;
constexpr UINT kTextAnalysing = 312;

SpectralToolKernel g_ToolKernels[4] = {};

void Free(float*& p, LONGLONG floats) {
  if (p) MyGlobalFree(p, static_cast<LONG>(floats * static_cast<LONGLONG>(sizeof(float))), kMemClass);
  p = nullptr;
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

struct OfflinePass {
  Source src[2];
  int channels = 1;
  bool interleaved = false;
};


// The one frame engine of the program's offline spectral tools and their
// previews (the DSP contexts of the real-time effects have their own
// instances of the same engine).
SpectralFrameEngine g_Frames;
LONG g_FramesFor[2] = {0, 0};  // N and framing code the preview stream was started with

// What the engine's kernel calls need to know of the pass.
struct KernelPass {
  bool twoChannels = false;
  int processed = 1;  // channels whose output is used
};
KernelPass g_KernelPass;

void ToolBlock(void*, float* block, LONG n, int channel) {
  // A preview of one channel (averaged or picked) uses only the first.
  if (channel >= g_KernelPass.processed) return;
  RunKernel(block, n, channel, g_KernelPass.twoChannels);
}

void SetUpFrames() {
  g_Frames.resolution = engineParams.Resolution;
  g_Frames.precision = engineParams.Filter_Precision;
  g_Frames.kernel = ToolBlock;
  g_Frames.kernelUser = nullptr;
  g_Frames.keepRunning = &g_KeepRunning;
}

// The samples of an offline pass, with the progress of the run (and its
// Escape) kept going once per frame.
class PassFrameIo : public SampleFrameIo {
 public:
  PassFrameIo(const OfflinePass& pass, ProgressTracker* progress)
      : SampleFrameIo(pass.src[0].si, pass.interleaved ? nullptr : pass.src[1].si, pass.interleaved ? 2 : 1,
                      pass.channels),
        progress_(progress) {}
  bool Read(int channel, LONGLONG pos, LONG count, float* dst, LONG* got) override {
    if (channel == 0) progress_->Update(++frames_);
    return SampleFrameIo::Read(channel, pos, count, dst, got);
  }

 private:
  ProgressTracker* progress_;
  LONGLONG frames_ = 0;
};

// Filters start ... start+length-1 of the pass's channels in place. 0 when
// the engine's arrays could not be made (nothing is then written).
int RunFilterPassOffline(const OfflinePass& pass, LONGLONG start, LONGLONG length, LONGLONG channelLength) {
  const LONG n = engineParams.Resolution;
  if (!IsFftSize(static_cast<int>(n)) || !PrepareFftSize(static_cast<int>(n))) return 0;
  g_Engine.blockCounter = 1.0f;
  SetUpFrames();
  g_KernelPass = {pass.channels == 2, pass.channels};
  FrameGeometry g{};
  if (!FrameGeometryFor(g_Frames.precision, n, &g)) FrameGeometryFor(3, n, &g);
  g_Engine.blockCount = std::floor(static_cast<float>(length) * g.F / static_cast<float>(g.L)) - 1.0f;
  ProgressTracker progress;
  progress.Start(0, std::max<LONGLONG>(1, static_cast<LONGLONG>(g_Engine.blockCount)), kTextFiltering, PT_PUMP);
  PassFrameIo io(pass, &progress);
  const int done = g_Frames.RunOffline(io, start, length, channelLength);
  progress.Stop();
  g_FramesFor[0] = 0;  // a preview after an offline run starts afresh
  return done;
}

LONGLONG g_PreviewLoop = 0;  // the preview's read position in its loop
void SetPreviewLoop(LONGLONG v) { g_PreviewLoop = v; }

// The loop of a preview as the engine's input: interleaved stereo floats,
// round the loop; one channel (averaged or picked) on both sides when the
// dialog asks for it, a mono source on both.
struct PreviewFeed {
  const OfflinePass* pass;
  LONGLONG loopStart, loopEnd;
  bool averaged, single;
  bool failed;
};

bool FeedPreview(void* user, void* dst, DWORD bytes) {
  auto* f = static_cast<PreviewFeed*>(user);
  const OfflinePass& pass = *f->pass;
  auto* out = static_cast<float*>(dst);
  const LONG frames = static_cast<LONG>(bytes / (2 * sizeof(float)));
  const float scale = pass.src[0].isFloat ? 1.0f : 1.0f / kSampleScale;
  LONG filled = 0;
  while (filled < frames) {
    if (g_PreviewLoop >= f->loopEnd) {
      SetPreviewLoop(f->loopStart);
      g_Engine.blockCounter = 1.0f;
    }
    const LONG run = static_cast<LONG>(std::min<LONGLONG>(frames - filled, f->loopEnd - g_PreviewLoop));
    VPointer* p[2] = {};
    const int records = pass.interleaved ? 1 : pass.channels;
    bool made = true;
    for (int r = 0; r < records; ++r) {
      const Source& s = pass.src[r];
      p[r] = CreatePointer(s.si, g_PreviewLoop * s.stride + s.index, 0, __FILE__, __LINE__, 0);
      made = made && p[r];
    }
    for (LONG i = 0; i < run && made; ++i) {
      float x[2] = {0.0f, 0.0f};
      if (pass.interleaved) {
        x[0] = ReadSample(p[0]);
        x[1] = ReadSample(p[0]);
      } else {
        for (int r = 0; r < records; ++r) x[r] = ReadSample(p[r]);
        if (records == 1) x[1] = x[0];
      }
      if (f->averaged) x[0] = x[1] = (x[0] + x[1]) / 2.0f;
      if (f->single) x[0] = x[1] = x[g_Engine.monitorChannel == 1 ? 1 : 0];
      out[2 * (filled + i)] = x[0] * scale;
      out[2 * (filled + i) + 1] = x[1] * scale;
    }
    for (VPointer* q : p)
      if (q) FreeVPointer(q, __FILE__, __LINE__);
    if (!made) {
      f->failed = true;
      return false;
    }
    filled += run;
    SetPreviewLoop(g_PreviewLoop + run);
  }
  return true;
}

// One playback block of the preview: `previewBlockLength` values of the
// loop's channels through the frame engine's real-time run into
// `previewOutput` (16-bit scale). The stream lags the loop by the engine's
// delay. 0 when the engine's arrays could not be made or a sample pointer
// failed (the block is then silence).
int RunFilterPassPreview(const OfflinePass& pass, LONGLONG loopStart, LONGLONG loopEnd) {
  if (!g_Engine.outputRing || !g_Engine.previewOutput || loopEnd <= loopStart) return 1;
  const LONG n = engineParams.Resolution;
  const LONG outChannels = pass.channels;
  const LONG want = std::clamp<LONG>(g_Engine.previewBlockLength, 0, kPreviewRingFloats / 2);
  const LONG frames = want / outChannels;
  std::fill(g_Engine.previewOutput, g_Engine.previewOutput + want, 0.0f);
  if (frames <= 0) return 1;
  SetUpFrames();
  g_Frames.outputFloat = 1;
  g_Frames.realtimeChain = 1;
  g_Frames.primeFifo = 1;
  const bool restart = g_Engine.engineRestart == 1 || g_Engine.engineRestart == 2 || g_FramesFor[0] != n ||
                       g_FramesFor[1] != engineParams.Filter_Precision || !g_Frames.Allocated();
  if (restart) {
    if (!IsFftSize(static_cast<int>(n)) || !PrepareFftSize(static_cast<int>(n))) return 0;
    g_Frames.reinitRequest = 1;
    g_PreviewLoop = loopStart;
    g_Engine.blockCounter = 1.0f;
    g_Engine.engineRestart = 0;
    g_FramesFor[0] = n;
    g_FramesFor[1] = engineParams.Filter_Precision;
  }
  if (g_PreviewLoop < loopStart || g_PreviewLoop >= loopEnd) g_PreviewLoop = loopStart;
  const bool averaged = g_Engine.sourceChannelMode == 1 && pass.channels == 2;
  const bool single = g_Engine.sourceChannelMode == 0 && pass.channels == 2;
  g_Engine.singleChannelTest = (averaged || single) ? 1 : 0;
  g_KernelPass = {pass.channels == 2 && !g_Engine.singleChannelTest, g_Engine.singleChannelTest ? 1 : pass.channels};
  PreviewFeed feed{&pass, loopStart, loopEnd, averaged, single, false};
  // Both sides of every frame: the ring holds twice the largest block.
  float* stereo = g_Engine.outputRing;
  if (!g_Frames.RunRealtime(FeedPreview, &feed, 2 * frames, nullptr, stereo) || feed.failed) {
    g_Frames.reinitRequest = 1;
    g_FramesFor[0] = 0;
    return 0;
  }
  for (LONG i = 0; i < frames; ++i)
    for (LONG c = 0; c < outChannels; ++c)
      g_Engine.previewOutput[i * outChannels + c] =
          std::clamp(stereo[2 * i + (g_KernelPass.processed == 1 ? 0 : c)] * kSampleScale, -32768.0f, 32767.0f);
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
  // The second of two channel passes sums two channels' frames; a lone pass
  // (one channel chosen, or a one-channel range) only its own.
  const bool secondOfTwo = s_lastWasFirst != 0;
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
  // Every frame starts inside the range, and what it reaches past the
  // range's end counts as zero, so nothing outside the range is analysed;
  // the rest from the hop after the last frame becomes one more,
  // zero-padded frame when few frames were found.
  const LONGLONG full = frames;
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
  const double frameCount = std::max<LONGLONG>(1, done) * (secondOfTwo ? 2.0 : 1.0);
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
  FrameGeometry g{};
  if (!FrameGeometryFor(code, n, &g) || g.Ha <= 0) return false;
  if (out) *out = {g.L, static_cast<LONG>(g.F), g.Ha};
  return true;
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

LONGLONG PreRollFor(LONGLONG start, LONG L) { return FramePreRoll(start, L); }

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

bool FilterBankAllocated() { return g_Frames.Allocated(); }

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
  if (!g_Engine.engineBusy && g_Frames.Allocated()) {
    g_Frames.Release();
    g_FramesFor[0] = 0;
  }
  g_Curves.curvesReady = 0;
}

int FftFilterPreviewBlock(AudioOutUnit* unit) {
  if (!unit || !unit->pu_Project) return 0;
  const LONG index = unit->pu_CurrentBuffer;
  if (index < 0 || index >= kUnitBufferSlots || !unit->pu_Buffers[index]) return 0;
  auto* buffer = reinterpret_cast<SHORT*>(unit->pu_Buffers[index]);
  SampleInfo* first = FirstEntry<SampleInfo>(&unit->pu_Project->pi_Channels);
  const LONG channels = first && first->si_Channels == 2 ? 2 : 1;
  // Never more values than the buffer holds, and whole frames.
  const LONG values = std::min<LONG>(unit->pu_BufferBytes / 2, kPreviewRingFloats / 2) / channels * channels;
  g_Engine.previewPosition = unit->pu_RenderPosition;
  g_Engine.previewBlockLength = values;
  g_Engine.previewTarget = buffer;
  g_Engine.enginePreview = 1;
  std::memset(buffer, 0, static_cast<size_t>(unit->pu_BufferBytes));
  if (ApplyFftFilter(unit->pu_Project, unit->pu_Project, 1, 1, 1) && g_Engine.previewOutput)
    for (LONG i = 0; i < values; ++i) buffer[i] = static_cast<SHORT>(static_cast<LONG>(g_Engine.previewOutput[i]));
  unit->pu_RenderPosition += unit->pu_Frames;
  return 1;
}

void RegisterFftFilterPreview() { RegisterPreviewBlockFunction(30, FftFilterPreviewBlock); }
