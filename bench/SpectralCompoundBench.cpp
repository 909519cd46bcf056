// The denoiser/dehisser/FFT-filter compound (203) with all three parts on,
// in the master chain, pulled the way the mix engine pulls the output chain:
// 60 s of a 1 kHz sine plus white noise, float stereo at 44.1 kHz, in
// buffers of 1024 frames (23.2 ms). Two lines:
// - throughput against `sox noisered` over the same file, in the same run
//   (the noise profile made beforehand from a noise-only file, as our noise
//   print is); ratio = sox time / ours, above 1 is faster;
//   both timed from the file (ours reads the same samples from their raw
//   copy before the first buffer);
// - the worst time of one buffer (after the first, which builds the
//   kernel's state) against the worst buffer of speexdsp's spectral noise
//   suppressor doing the same buffers (each channel of each 1024-frame
//   buffer) in the same run; each side makes three passes and its best one
//   counts. The benchmark fails when no pass of ours stays below half the
//   buffer period, or when a buffer after the first allocated anything.
// Two more lines for the compound's dehiss and filter frame, which runs
// while the FFT filter's editor is open (only the filter on, a curve that
// passes 0-3 kHz): the whole file against sox's 3 kHz low-pass FIR ("sinc
// -3000") over the same file, and its worst buffer against the same
// speexdsp worst buffer; the same budget and allocation rules, and the run
// fails when the filter did not take the noise above 3 kHz out.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CountedAllocations.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/store/ProjektInfo.h"

#include <speex/speex_preprocess.h>

namespace {

constexpr LONG kRate = 44100;
constexpr int kSeconds = 60;
constexpr LONG kFrames = 1024;

struct FileSource {
  EffectPull pull{};
  const std::vector<float>* data = nullptr;
  size_t next = 0;
  static int Fill(EffectPull* r) {
    auto* s = reinterpret_cast<FileSource*>(r);
    auto* f = static_cast<float*>(r->ep_Buffer);
    const size_t n = static_cast<size_t>(r->ep_Bytes) / 4;
    for (size_t i = 0; i < n; ++i) f[i] = s->next < s->data->size() ? (*s->data)[s->next++] : 0.0f;
    return 1;
  }
};

std::vector<float> ReadRaw(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  std::vector<float> v(static_cast<size_t>(f.tellg()) / 4);
  f.seekg(0);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
  return v;
}

// The energy of the third differences of one channel's samples: a
// frequency f weighs (2 sin(pi f / rate))^6, so the tone at 1 kHz and all
// below 3 kHz count for little and the noise above for almost all.
double Rough(const std::vector<float>& v) {
  double e = 0.0;
  for (size_t i = 6; i < v.size(); i += 2) {
    const double d = static_cast<double>(v[i]) - 3.0 * v[i - 2] + 3.0 * v[i - 4] - v[i - 6];
    e += d * d;
  }
  return e;
}

// One pass of the whole file through a new master chain with the compound's
// three parts on and the noise print learned (or, for `filterFrame`, only
// the FFT filter on with its editor's frame and a 0-3 kHz curve): total and
// worst buffer time; `rough` gets Rough of the output over Rough of the input.
const char* RunOnce(const std::vector<float>& noisePrint, const std::string& rawInput, double* total, double* worst,
                    long* allocations, bool filterFrame = false, double* rough = nullptr) {
  auto project = std::make_unique<ProjektInfo>();
  if (InitMasterFXChain(project.get()) != 1) return "no master chain";
  CAudioEffChain* master = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  master->BeginIteration();
  auto* compound = static_cast<CCompoundDenoisDehiss*>(master->FindFirstEff(203, 0));
  master->EndIteration();
  if (!compound) return "the master chain has no compound";
  for (LONG t : {200L, 201L, 202L}) compound->FindMember(t)->SwitchOn(filterFrame ? t == 202 : 1, 0, 0);
  if (!compound->CheckActive() || !compound->GetEngine()) return "the compound did not switch on";
  if (filterFrame) {
    TDspEngineContext* c = compound->GetEngine()->Context;
    CAudioEffect* filter = compound->FindMember(202);
    CAudioParameterBuffer* curve = filter ? filter->AcquireParameterBuffer(10) : nullptr;
    if (!c || !curve) return "the filter has no curve";
    std::vector<float> gains(2048, 0.0f);
    for (int k = 0; k < 2048 && k * static_cast<double>(kRate) / 2048.0 <= 3000.0; ++k) gains[k] = 1.0f;
    curve->SetData(gains.data(), static_cast<LONG>(gains.size() * sizeof(float)));
    filter->ReleaseParameterBuffer(curve);
    c->Controls->FftEditorActive = 1;
    c->Controls->DehisserEditorActive = 0;
    c->FrameSetup->EditorSwitch = 1;
    c->Params->DspSetEditorParam(14, 0.0f, 0);
  } else {
    std::vector<float> print = noisePrint;
    for (float& s : print) s *= 32768.0f;
    TNoisePrintScan* scan = TNoisePrintScan::Create(compound->FindMember(200));
    scan->Prepare();
    const bool learned = scan->Run(print.data(), static_cast<LONG>(print.size() / 2), 2, kRate);
    TNoisePrintScan::Free(scan);
    if (!learned) return "no noise print";
  }

  const auto start = bench::Clock::now();
  const std::vector<float> input = ReadRaw(rawInput);
  FileSource src;
  src.data = &input;
  std::vector<float> out(2 * kFrames);
  const DWORD bytes = static_cast<DWORD>(out.size() * 4);
  const size_t buffers = input.size() / out.size();
  if (buffers < 2) return "the input is short";
  *worst = 0.0;
  std::vector<float> played;
  if (rough) played.reserve(input.size());
  for (size_t b = 0; b < buffers; ++b) {
    const auto t = bench::Clock::now();
    if (RunOutputEffect(master, out.data(), bytes, &src.pull, FileSource::Fill, FORMAT_FLOAT_STEREO, 0) != EFFECT_OK)
      return "the master chain failed";
    if (b > 0) *worst = std::max(*worst, bench::Seconds(t));
    if (b == 0) gAllocations = 0;
    if (rough) played.insert(played.end(), out.begin(), out.end());
  }
  *allocations = gAllocations;
  *total = bench::Seconds(start);
  if (rough) *rough = Rough(played) / std::max(Rough(input), 1e-30);
  if (filterFrame) {
    // The blocks went through the dehiss and filter frame only while the
    // editor's flags stood and the denoiser read as bypassed.
    TDspEngineContext* c = compound->GetEngine()->Context;
    const bool frame = c->Controls->FftEditorActive == 1 && c->FrameSetup->EditorSwitch == 1 &&
                       c->Params->DspGetDenoiserParam("bypflag") != 0.0f;
    c->Controls->FftEditorActive = 0;
    if (!frame) return "the blocks did not run through the filter frame";
  }
  master->LocalPlayStop();
  master->GlobalPlayStop();
  FreeMasterFXChain(project.get());
  return nullptr;
}

// The peer's pass: speexdsp's noise suppressor on each channel of each
// 1024-frame buffer (as 16-bit samples, which it takes); the worst buffer
// after the first. Null, or what went wrong.
const char* RunPeer(const std::vector<float>& input, double* worst) {
  SpeexPreprocessState* side[2] = {speex_preprocess_state_init(kFrames, kRate),
                                   speex_preprocess_state_init(kFrames, kRate)};
  if (!side[0] || !side[1]) return "speexdsp did not start";
  for (SpeexPreprocessState* s : side) {
    int on = 1;
    speex_preprocess_ctl(s, SPEEX_PREPROCESS_SET_DENOISE, &on);
  }
  std::vector<spx_int16_t> channel[2] = {std::vector<spx_int16_t>(kFrames), std::vector<spx_int16_t>(kFrames)};
  std::vector<float> out(2 * kFrames);
  const size_t buffers = input.size() / out.size();
  *worst = 0.0;
  for (size_t b = 0; b < buffers; ++b) {
    const auto t = bench::Clock::now();
    const float* in = input.data() + b * out.size();
    for (LONG i = 0; i < kFrames; ++i)
      for (int c = 0; c < 2; ++c)
        channel[c][static_cast<size_t>(i)] =
            static_cast<spx_int16_t>(std::clamp(in[2 * i + c] * 32768.0f, -32768.0f, 32767.0f));
    for (int c = 0; c < 2; ++c) speex_preprocess_run(side[c], channel[c].data());
    for (LONG i = 0; i < kFrames; ++i)
      for (int c = 0; c < 2; ++c) out[2 * static_cast<size_t>(i) + c] = channel[c][static_cast<size_t>(i)] / 32768.0f;
    if (b > 0) *worst = std::max(*worst, bench::Seconds(t));
  }
  for (SpeexPreprocessState* s : side) speex_preprocess_state_destroy(s);
  return nullptr;
}

int Fail(const char* why) {
  std::fprintf(stderr, "bench spectral_compound: %s\n", why);
  return 1;
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  const std::string noise = dir + "bench-spectral-noise.wav", mix = dir + "bench-spectral-mix.wav";
  const std::string prof = dir + "bench-spectral.prof", noiseRaw = dir + "bench-spectral-noise.raw",
                    mixRaw = dir + "bench-spectral-mix.raw";
  const std::string secs = std::to_string(kSeconds);
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 32 -e floating-point " + noise + " synth " + secs + " whitenoise vol 0.02") ||
      !bench::Sh("sox -n -r 44100 -c 2 -b 32 -e floating-point " + mix + " synth " + secs +
                 " sine 1000 whitenoise remix 1v0.5,2v0.04 1v0.5,2v0.04") ||
      !bench::Sh("sox " + noise + " -n trim 0 5 noiseprof " + prof) ||
      !bench::Sh("sox " + noise + " -t raw " + noiseRaw + " trim 0 5") || !bench::Sh("sox " + mix + " -t raw " + mixRaw))
    return Fail("sox could not make the input");
  std::vector<float> print = ReadRaw(noiseRaw);
  const std::vector<float> input = ReadRaw(mixRaw);
  if (input.size() < static_cast<size_t>(2 * kRate * kSeconds)) return Fail("the input is short");

  // A loaded machine can preempt any one buffer: each side makes three
  // passes, and the pass with the best worst buffer counts.
  const double halfPeriod = 0.5 * kFrames / static_cast<double>(kRate);
  double ours = 0.0, worst = 1e9;
  long allocations = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    double runWorst = 0.0, runTime = 0.0;
    long runAllocations = 0;
    if (const char* why = RunOnce(print, mixRaw, &runTime, &runWorst, &runAllocations)) return Fail(why);
    allocations = std::max(allocations, runAllocations);
    if (runWorst < worst) {
      worst = runWorst;
      ours = runTime;
    }
  }

  double peerWorst = 1e9;
  for (int attempt = 0; attempt < 3; ++attempt) {
    double runWorst = 0.0;
    if (const char* why = RunPeer(input, &runWorst)) return Fail(why);
    peerWorst = std::min(peerWorst, runWorst);
  }

  const auto soxStart = bench::Clock::now();
  if (!bench::Sh("sox " + mix + " -t null - noisered " + prof + " 0.21")) return Fail("sox noisered failed");
  const double sox = bench::Seconds(soxStart);

  // The dehiss and filter frame, three passes as above.
  double frameTotal = 0.0, frameWorst = 1e9, rough = 1.0;
  long frameAllocations = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    double runWorst = 0.0, runTime = 0.0, runRough = 1.0;
    long runAllocations = 0;
    if (const char* why = RunOnce(print, mixRaw, &runTime, &runWorst, &runAllocations, true, &runRough))
      return Fail(why);
    frameAllocations = std::max(frameAllocations, runAllocations);
    rough = runRough;
    if (runWorst < frameWorst) {
      frameWorst = runWorst;
      frameTotal = runTime;
    }
  }
  const auto sincStart = bench::Clock::now();
  if (!bench::Sh("sox " + mix + " -t null - sinc -3000")) return Fail("sox sinc failed");
  const double sinc = bench::Seconds(sincStart);
  for (const std::string& f : {noise, mix, prof, noiseRaw, mixRaw}) std::remove(f.c_str());

  std::printf("bench spectral_compound_60s: ours %.3f s, reference %.3f s, ratio %.2f (sox noisered)\n", ours, sox,
              sox / ours);
  std::printf(
      "bench spectral_compound_worst_buffer: ours %.2f ms, reference %.2f ms, ratio %.2f (speexdsp denoise; half "
      "the 1024-frame period is %.2f ms)\n",
      1000 * worst, 1000 * peerWorst, peerWorst / std::max(worst, 1e-9), 1000 * halfPeriod);
  std::printf("bench spectral_filter_frame_60s: ours %.3f s, reference %.3f s, ratio %.2f (sox sinc -3000)\n",
              frameTotal, sinc, sinc / frameTotal);
  std::printf(
      "bench spectral_filter_frame_worst_buffer: ours %.2f ms, reference %.2f ms, ratio %.2f (speexdsp denoise; "
      "what lies high in the spectrum kept %.3f)\n",
      1000 * frameWorst, 1000 * peerWorst, peerWorst / std::max(frameWorst, 1e-9), rough);
  std::fflush(stdout);
  if (allocations > 0) std::fprintf(stderr, "bench spectral_compound: %ld allocations after the first buffer\n", allocations);
  if (frameAllocations > 0)
    std::fprintf(stderr, "bench spectral_compound: the filter frame made %ld allocations after the first buffer\n",
                 frameAllocations);
  if (rough > 0.5) std::fprintf(stderr, "bench spectral_compound: the filter frame left the upper band (%.3f)\n", rough);
  return worst < halfPeriod && allocations == 0 && frameWorst < halfPeriod && frameAllocations == 0 && rough <= 0.5
             ? 0
             : 1;
}
