/*
 * Convolves a frame range with a shaped impulse response, channel by channel and in place.
 * ApplyRoomSimulator pairs target channels with response channels and hands each pair to
 * SimulateRoomChannel, which shapes and transforms the response once and then works in blocks:
 * ReadBlock fetches frames, the spectra are multiplied, and the result is written over the frames
 * just read. The values come from the global g_RoomSim, which several functions read while a pass
 * is set up, so they must be final before the pass starts.
 */
#include "trelvo/dsp/RoomSimulator.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/user/MessageBox.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

RoomSimSettings g_RoomSim = {0, 50, 100, 100, 100, 100, 100};
RoomSimLastRun g_RoomSimLast = {{0, 50, 100, 100, 100, 100, 100}, nullptr, 1};

namespace {

constexpr LONG kScratchClass = 26;
constexpr UINT kTextTooLong = 314;
constexpr UINT kTextConvolution = 21399;
// The 32-bit constants the sizes and curves are computed with.
constexpr double kHundredth = static_cast<double>(0.01f);
constexpr float kThirtieth = 0.0333333f;
constexpr float kSpectrumScale = 2e-6f;

// A float channel is read in 16-bit scale and written back from it.
float ReadScale(const SampleInfo* si) { return si->si_Bits > 16 ? 32768.0f : 1.0f; }

// Zeroed scratch floats of memory class 26.
struct Scratch {
  float* data = nullptr;
  LONG bytes = 0;
  // Meant to be called once per object, because a second call would drop the first block. The
  // zeroing is relied on: the response buffer behind its last sample is the padding of the
  // transform, and the history must start silent. The byte count is kept because MyGlobalFree
  // takes it again.
  bool Get(LONG floats) {
    bytes = floats * static_cast<LONG>(sizeof(float));
    data = static_cast<float*>(MyGlobalAlloc(bytes, kScratchClass));
    if (data) std::memset(data, 0, static_cast<size_t>(bytes));
    return data != nullptr;
  }
  ~Scratch() {
    if (data) MyGlobalFree(data, bytes, kScratchClass);
  }
};

// Reads up to m frame pairs of the pass's target from frame `from` into the
// half-rate block (and the dry copy), without passing the range's end; an
// odd last frame stands as a pair with itself. The frames read, or -1 when
// no pointer could be made. The block is zeroed behind what was read.
LONGLONG ReadBlock(const RoomChannelPass& pass, LONGLONG from, LONG m, LONG w, float scale, float* block,
                   float* dry) {
  // The range's frames are counted from its start, so a request behind its end leaves nothing to
  // read and returns 0 with a silent block.
  const LONGLONG left = pass.start + pass.count - from;
  LONG pairs = 0;
  LONGLONG frames = 0;
  if (left > 0) {
    VPointer* r = CreatePointer(pass.target, from * pass.targetStep + pass.targetOffset, 0, __FILE__, __LINE__, 0);
    if (!r) return -1;
    auto next = [&]() {
      const float v = ReadSample(r) * scale;
      if (pass.targetStep == 2) SkipSample(r);
      return v;
    };
    while (pairs < m && frames < left) {
      const float a = next();
      // With 5 frames left the pairs are (0,1), (2,3) and (4,4), and 5 is returned, so the caller
      // never writes a sixth frame.
      float b = a;
      ++frames;
      if (frames < left) {
        b = next();
        ++frames;
      }
      block[pairs] = (a + b) * 0.5f;
      if (dry) {
        dry[2 * pairs] = a;
        dry[2 * pairs + 1] = b;
      }
      ++pairs;
    }
    FreeVPointer(r, __FILE__, __LINE__);
  }
  // The block still holds the previous inverse transform. Its upper half has to be silent so that
  // the convolution has room for its tail, and the two extra floats belong to the packed spectrum
  // of w / 2 + 1 complex bins.
  std::memset(block + pairs, 0, static_cast<size_t>(w + 2 - pairs) * sizeof(float));
  return frames;
}

}  // namespace

RoomPassSizes RoomSizesFor(LONG responseLength, LONG lenght) {
  RoomPassSizes s{};
  if (lenght > 100) lenght = 100;
  s.c = responseLength < kRoomResponseLimit ? responseLength : kRoomResponseLimit;
  if (s.c < 0) s.c = 0;
  // The factor is the float 0.01 widened to double, slightly below a hundredth, so exact products
  // lose one: 100 % of 48000 gives 47999 and nr becomes 23999.
  s.n = static_cast<LONG>(static_cast<double>(lenght) * s.c * kHundredth);
  if (s.n < 0) s.n = 0;
  // The smallest power of two from 2 up that holds n, 65536 for 47999. Since nr is at most m = w /
  // 2, a block of m samples and its response tail fit into w without wrapping round.
  LONG h = 2;
  while (h < s.n) h *= 2;
  s.w = h;
  s.m = h / 2;
  s.nr = s.n / 2;
  return s;
}

float RoomResponseEnvelope(LONG nr, LONG j, LONG c) {
  const RoomSimSettings& st = g_RoomSim;
  const LONG lenght = st.lenght > 100 ? 100 : st.lenght;
  // L repeats the used length from RoomSizesFor and must be computed the same way. E is a tenth of
  // the whole response, not of the used share, so shortening the response leaves the early zone at
  // the same duration.
  const LONG L = static_cast<LONG>(static_cast<double>(lenght) * c * kHundredth);
  const LONG E = static_cast<LONG>(static_cast<double>(c) * 10.0f * kHundredth);
  // Converts E to half rate: c = 48000 at 100 % gives 4799 x 23999 / 47999, so e = 2399. At 50 %
  // the result is again 2399.
  const LONG e = L > 0 ? static_cast<LONG>(static_cast<float>(E) * static_cast<float>(nr) / static_cast<float>(L)) : 0;
  const float dm = 0.85f * static_cast<float>(st.diffusdamp) + 15.0f;
  if (j < e) {
    // The exponent runs from 6 at j = 0 down to 0 at e. With frefl 50 the first sample gets 0.5^6,
    // about 0.016. An e of 0 never comes here, which avoids the division by zero.
    const double x = 0.3 * (e - j) / (0.05 * e);
    return static_cast<float>(std::pow(st.frefl * kHundredth, x));
  }
  // Guards the division below when the early zone covers the whole used response, as it does for
  // small shares.
  if (nr <= e) return 1.0f;
  const double x = 0.3 * (j - e) / (0.05 * (nr - e));
  return static_cast<float>(std::pow(dm * kHundredth, x));
}

void RoomDampingCurve(float* curve, LONG m, LONG w) {
  const RoomSimSettings& st = g_RoomSim;
  for (LONG k = 0; k <= m; ++k) curve[k] = 1.0f;
  const float fl = (100.0f - (static_cast<float>(st.lowfreqdamp) + 2900.0f) * kThirtieth) * 0.01f;
  for (LONG j = 0; j <= m; ++j) {
    // q reaches 0.5 at j = m, which is bin 0 here because the index runs backwards. With
    // lowfreqdamp 0, fl is about 0.0333 and bin 0 gets 0.99167^450, about 0.023, while bin m stays
    // at 1.
    const float q = static_cast<float>(j) / static_cast<float>(w);
    curve[m - j] = std::pow(1.0f - q * 0.5f * fl, 450.0f);
  }
  const float fh = (100.0f - static_cast<float>(st.highfreqdamp)) * 0.01f;
  for (LONG j = 0; j <= m; ++j) {
    // Now from the low end upwards and multiplied onto the first curve: with highfreqdamp 0 the
    // top bin gets 0.75^16, about 0.01.
    const float q = static_cast<float>(j) / static_cast<float>(w);
    curve[j] *= std::pow(1.0f - q * 0.5f * fh, 16.0f);
  }
}

int SimulateRoomChannel(const RoomChannelPass& pass) {
  if (!pass.target || !pass.response || pass.count <= 0) return 1;
  if (g_RoomSim.lenght > 100) g_RoomSim.lenght = 100;
  const LONGLONG count2 = pass.count / 2;
  const RoomPassSizes s = RoomSizesFor(pass.responseLength, g_RoomSim.lenght);
  const LONG w = s.w, m = s.m;
  if (!PrepareFftSize(w)) return 1;
  const float g = static_cast<float>(std::pow(10.0, g_RoomSim.db * 0.05));
  const float d = static_cast<float>(g_RoomSim.orig * kHundredth);
  // At 100 for both values the curve would be practically flat, so it is neither allocated nor
  // applied.
  const bool damping = g_RoomSim.highfreqdamp != 100 || g_RoomSim.lowfreqdamp != 100;

  Scratch response, block, history, dry, curve;
  // The spectra need w + 2 floats and the history m + 1. The dry buffer exists only for a level
  // above or below zero; its null pointer later tells ReadBlock and the output loop to leave the
  // dry signal out.
  if (!response.Get(w + 4) || !block.Get(w + 4) || !history.Get(m + 4) || (g_RoomSim.orig != 0 && !dry.Get(w + 4)) ||
      (damping && !curve.Get(m + 4)))
    return 1;

  const LONGLONG steps = static_cast<LONGLONG>(8.0 * (count2 * 0.5 / (2.0 * w) + 1.0));
  StartProgress(0, steps, kTextConvolution);
  SetProgress(0, 1);
  // Closes the progress display on each return below, including those for a failed pointer.
  struct ProgressEnd {
    ~ProgressEnd() { EndProgress(); }
  } progressEnd;

  // The half-rate response, its gain and envelope.
  {
    VPointer* r = CreatePointer(pass.response, pass.responseOffset, 0, __FILE__, __LINE__, 0);
    if (!r) return 0;
    const float rs = ReadScale(pass.response);
    auto next = [&]() {
      const float v = ReadSample(r) * rs;
      if (pass.responseStep == 2) SkipSample(r);
      return v;
    };
    // Reads 2 x nr frames, which is at most n and so stays within the response. The gain goes into
    // the response alone, leaving the dry level independent of it.
    for (LONG j = 0; j < s.nr; ++j) {
      const float a = next();
      const float b = next();
      response.data[j] = (a + b) * 0.5f * g;
    }
    FreeVPointer(r, __FILE__, __LINE__);
  }
  for (LONG j = 0; j < s.nr; ++j) response.data[j] *= RoomResponseEnvelope(s.nr, j, s.c);
  if (damping) RoomDampingCurve(curve.data, m, w);
  // The envelope works on time samples and must be applied before this call, which replaces them
  // with the spectrum.
  RealFft(response.data, w);

  const float scale = ReadScale(pass.target);
  const float back = pass.target->si_Bits > 16 ? 3.0517578125e-05f : 1.0f;
  // F counts the frames read and j the frames written, both from the range's start. Each block is
  // read completely before its frames are overwritten, which is what allows working in place.
  LONGLONG F = ReadBlock(pass, pass.start, m, w, scale, block.data, dry.data);
  if (F < 0) return 0;
  LONGLONG j = 0;
  LONGLONG progress = 0;
  float* const H = response.data;
  float* const X = block.data;
  float* const hist = history.data;
  // The abort flag is tested between blocks, so a block once begun is written out. After an abort
  // the earlier blocks stay changed and the function still returns 1.
  while (j < F && g_KeepRunning.load()) {
    SetProgress(++progress, 1);
    RealFft(X, w);
    SetProgress(progress, 1);
    AbortCheckPlain();
    for (LONG k = 0; k <= m; ++k) {
      const float gk = (damping ? curve.data[k] : 1.0f) * kSpectrumScale;
      const float xr = X[2 * k], xi = X[2 * k + 1];
      const float hr = H[2 * k], hi = H[2 * k + 1];
      X[2 * k] = (xr * hr - xi * hi) * gk;
      X[2 * k + 1] = (xr * hi + xi * hr) * gk;
    }
    SetProgress(++progress, 1);
    CcsFftInverse(X, w);
    // Adds the start of this block's result to the tail the previous block left in hist[1..m];
    // hist[0] is the last half-rate sample already put out.
    for (LONG i = 0; i < m; ++i) hist[1 + i] += X[i];

    VPointer* out = CreatePointer(pass.target, (pass.start + j) * pass.targetStep + pass.targetOffset,
                                  VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
    if (!out) return 0;
    auto put = [&](float v) {
      WriteSampleDither(out, v * back);
      if (pass.targetStep == 2) SkipSample(out);
    };
    for (LONG k = 0; k < m && j < F; ++k) {
      // Each half-rate sample yields two frames, the midpoint to its predecessor and the sample
      // itself, both doubled: 10 followed by 20 gives 30 and 40. The inner break drops the second
      // frame when the range has an odd length.
      const float prev = hist[k], cur = hist[k + 1];
      put(prev + cur + (dry.data ? d * dry.data[2 * k] : 0.0f));
      if (++j >= F) break;
      put(2.0f * cur + (dry.data ? d * dry.data[2 * k + 1] : 0.0f));
      ++j;
    }
    FreeVPointer(out, __FILE__, __LINE__);

    // The last sample has to be saved before the tail overwrites hist[m], and the tail has to be
    // copied before ReadBlock refills X.
    hist[0] = hist[m];
    for (LONG i = 0; i < m; ++i) hist[1 + i] = X[m + i];
    // At the range's end this adds 0 to F and the loop stops. The tail still in the history is
    // discarded, so the reverb does not ring on past the range.
    const LONGLONG more = ReadBlock(pass, pass.start + F, m, w, scale, X, dry.data);
    if (more < 0) return 0;
    F += more;
  }
  return 1;
}

namespace {

// The channels of a project as (record, step, offset): left and right of an
// interleaved record or of two records, or one channel.
struct Channels {
  int count = 0;
  SampleInfo* si[2] = {};
  LONG step[2] = {1, 1};
  LONG offset[2] = {0, 0};
};

Channels ChannelsOf(ProjektInfo* p) {
  Channels c;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!first) return c;
  // An interleaved pair is one record listed twice with different offsets. Otherwise the first two
  // records form the pair, and further records are not processed.
  if (first->si_Channels == 2) {
    c.count = 2;
    c.si[0] = c.si[1] = first;
    c.step[0] = c.step[1] = 2;
    c.offset[1] = 1;
  } else if (SampleInfo* second = NextEntry(first)) {
    c.count = 2;
    c.si[0] = first;
    c.si[1] = second;
  } else {
    c.count = 1;
    c.si[0] = first;
  }
  return c;
}

}  // namespace

void ApplyRoomSimulator(ProjektInfo* target, ProjektInfo* response, LONGLONG start, LONGLONG end, LONG) {
  // Recorded before the null test, so the preview comparison in the dialog sees the latest request
  // even when nothing was rendered.
  g_RoomSimLast.settings = g_RoomSim;
  g_RoomSimLast.response = response;
  g_RoomSimLast.firstPreview = 0;
  if (!target || !response) return;
  if (response->pi_Length > kRoomResponseLimit)
    MessageBoxText(LoadResString(kTextTooLong, "Impulseresponse-Sample is to long! Only the first  524286 Samples "
                                               "will be used! "),
                   MB_OK | MB_ICONEXCLAMATION);
  const Channels t = ChannelsOf(target);
  const Channels r = ChannelsOf(response);
  if (t.count == 0 || r.count == 0) return;
  if (start < 0) start = 0;
  if (end > target->pi_Length) end = target->pi_Length;
  for (int i = 0; i < t.count && end > start; ++i) {
    // A stereo response is used side by side, a mono response for both sides. A mono target gets
    // just the first response channel.
    const int ri = r.count == 2 ? i : 0;
    RoomChannelPass pass{t.si[i], t.step[i], t.offset[i], r.si[ri], r.step[ri], r.offset[ri], start, end - start,
                         response->pi_Length};
    // A failed sample pointer ends the run, but the overview and redraws below still follow
    // because earlier blocks may already be changed.
    if (!SimulateRoomChannel(pass)) break;
  }
  BuildProjectSubSubSamples(target, 0, target->pi_Length, 1);
  RedrawProject(target);
  RedrawVipsUsingProject(target, 0);
  ClearWaveProjectModified(target);
}
