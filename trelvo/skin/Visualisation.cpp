/*
 * Turns blocks of playing and recorded audio into levels, scope samples and spectra, then draws
 * them in the open windows. The playback pass estimates which part of which output buffer is
 * audible from an index and a time noted as buffers are filled; the record pass takes the filled
 * input buffer it is handed. Both write into one shared collector per kind, and the windows of
 * that kind draw from it, so one feed can serve several displays. In each pass the order is
 * measure, feed, draw, then decay, so that a new peak is drawn before it starts to fall. Engine
 * level reports go into the same playback statistics as the pass's own measurements. The words
 * shared between threads are relaxed atomics; the collectors have no lock.
 */
#include "trelvo/skin/Visualisation.h"

#include "trelvo/skin/FxRackDisplays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "host/mm/Timer.h"
#include "host/afx/Afx.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// Both collectors exist for the whole program; no pass allocates.
OsciCollector gPlayback{};
OsciCollector gRecord{};

// Until this constructor runs both collectors are all zero, and with channels at 0 the level
// updates and decays do nothing.
struct CollectorInit {
  CollectorInit() {
    gPlayback.kind = OSCI_KIND_PLAYBACK;
    gPlayback.channels = kOsciChannels;
    gPlayback.transformCapacity = 2048;
    gRecord.kind = OSCI_KIND_RECORD;
    gRecord.channels = kOsciChannels;
    gRecord.transformCapacity = 4096;
  }
} gCollectorInit;

// Index of the buffer taken to be audible, -1 for none. It is stored separately from its start
// time, so a reader must not rely on the two changing together.
std::atomic<LONG> gCurrentBuffer{-1};
std::atomic<DWORD> gBufferTime{0};
std::atomic<bool> gPreloading{false};
std::atomic<LONG> gDevice{-1};
std::atomic<bool> gRmsShown{false};
std::atomic<LONG> gResets{0};
// When the engine last reported the visualised output's levels with sums
// of squares (main thread), -1 never.
LONG gEngineSumsAt = -1;
// How long such a report leaves the sums to the engine.
constexpr LONG kEngineSumsHold = 250;

// The clock is masked to 31 bits so a reading is never negative, because a negative argument is
// what asks for the clock to be read. The masked clock therefore starts again at 0 after 2^31 ms.
LONG Now(LONG now) { return now < 0 ? static_cast<LONG>(timeGetTime() & 0x7FFFFFFF) : now; }

// 2^x with x = -(delta / constant) log2(e), in extended precision.
double Fall(double delta, double constant) {
  // The result equals exp(-delta / constant): 1 at delta 0 and about 0.37 once delta equals the
  // constant. A constant of 0 or less means an immediate fall to nothing.
  if (constant <= 0) return 0.0;
  const long double x = -(static_cast<long double>(delta) / constant) * 1.4426950408889634074L;
  return static_cast<double>(std::exp2(x));
}

const OsciSettings& DefaultSettingsOf(const OsciCollector* c) {
  return GetOsciRecord(c->kind == OSCI_KIND_RECORD ? 3 : 0);
}

// The upper 16 bits of a little-endian 24-bit sample.
inline SHORT Upper16(const BYTE* p) { return static_cast<SHORT>(static_cast<WORD>(p[1] | (p[2] << 8))); }
// Copying the bytes avoids an unaligned read, as the byte pointer carries no alignment promise.
inline SHORT Read16(const BYTE* p) {
  SHORT v;
  std::memcpy(&v, p, 2);
  return v;
}

// The block's peak per channel (16-bit scale) and, when asked, its sums of
// squares (s^2 / 32768 over the 16-bit samples), into the level statistics.
void MeasureLevels(OsciCollector* c, const BYTE* data, LONG frames, bool wide, bool squares, LONG now) {
  LONG l = 0, r = 0;
  MeasureBufferPeaks(data, frames, wide ? 24 : 16, 2, &l, &r);
  // Brings 24-bit peaks down to the 16-bit scale of the statistics: 8388608 becomes 32768.
  if (wide) {
    l >>= 8;
    r >>= 8;
  }
  double sum[2] = {0, 0};
  if (squares) {
    const LONG step = wide ? 6 : 4, width = wide ? 3 : 2;
    for (LONG i = 0; i < frames; ++i)
      for (int ch = 0; ch < 2; ++ch) {
        const BYTE* p = data + i * step + ch * width;
        const double v = wide ? Upper16(p) : Read16(p);
        sum[ch] += v * v;
      }
    // UpdateChannelLevel multiplies by 32768 again before its square root, so every source of sums
    // must use this same scaling.
    sum[0] /= 32768.0;
    sum[1] /= 32768.0;
  }
  // Without squares the sample count is passed as 0 as well. Passing the frames would add samples
  // with no energy and pull the RMS down.
  UpdateChannelLevel(c, 0, l, sum[0], squares ? frames : 0, now);
  UpdateChannelLevel(c, 1, r, sum[1], squares ? frames : 0, now);
}

}  // namespace

OsciCollector* GetOsciCollector(LONG kind) {
  if (kind == OSCI_KIND_PLAYBACK) return &gPlayback;
  if (kind == OSCI_KIND_RECORD) return &gRecord;
  return nullptr;
}

void ResetOsciCollector(OsciCollector* c, bool full) {
  if (!c) return;
  // With 0 here the next OsciDecayFactor normally sees a very long gap and returns nearly 0, so
  // old band values vanish at once.
  c->lastAnalysis = 0;
  for (LONG i = 0; i < c->channels; ++i) {
    OsciChannelStats& s = c->stats[i];
    s.peak = 0;
    s.peakTime = 0;
    s.sumSquares = 0;
    s.rmsSum = 0;
    s.windowStart = 0;
    s.rmsCount = 0;
    s.sampleCount = 0;
    s.fullScaleRun = 0;
    // A partial reset restarts the running measurements but leaves what a meter still shows: the
    // hold, the RMS, the maxima and the over count.
    if (full) {
      s.runningMax = 0;
      s.hold = 0;
      s.holdTime = 0;
      s.holdBase = 0;
      s.rms = 0;
      s.rmsTime = 0;
      s.smoothedRms = 0;
      s.smoothingTime = 0;
      s.lastMax = 0;
      s.overallMax = 0;
      s.averageRms = 0;
      s.overCount = 0;
    }
  }
}

// Takes one block's peak and energy. Playback ticks and engine reports both arrive here, so
// samples may be 0 when only the peak is known, and blocks may differ in length.
void UpdateChannelLevel(OsciCollector* c, LONG channel, LONG peak, double sumOfSquares, LONG samples, LONG now) {
  if (!c || channel < 0 || channel >= c->channels) return;
  const LONG t = Now(now);
  OsciChannelStats& s = c->stats[channel];
  const float p = static_cast<float>(peak);
  // holdBase keeps the height at which the hold was set, while hold itself sinks from it later.
  // Since every raise of hold also updates overallMax, a new overall maximum cannot slip past this
  // test.
  if (p > s.hold) {
    s.hold = p;
    s.holdBase = p;
    s.holdTime = t;
    s.overallMax = std::max(s.overallMax, s.hold);
  }
  if (p > s.peak) {
    s.peak = p;
    s.peakTime = t;
  }
  s.runningMax = std::max(s.runningMax, p);
  s.sampleCount += samples;
  s.sumSquares += sumOfSquares;
  // The RMS is renewed only after at least 1024 samples, so short blocks are pooled: two of 682
  // frames give one value over 1364. A steady level of 16384 adds 8192 per sample, and 8192 *
  // 32768 has the root 16384.
  if (s.sampleCount > 1023) {
    s.rms = static_cast<float>(std::sqrt(s.sumSquares * 32768.0 / s.sampleCount));
    s.rmsTime = t;
    s.sumSquares = 0;
    s.sampleCount = 0;
  }
  // The average counts calls, not samples, and repeats the current RMS for calls that bring no new
  // one. Counting before the division below keeps the divisor above 0.
  s.rmsCount += 1;
  s.rmsSum += s.rms;
  // Every half second the window closes: its highest peak moves to lastMax and its mean RMS to
  // averageRms, and both start afresh.
  if (t >= s.windowStart + 500) {
    s.lastMax = s.runningMax;
    s.runningMax = 0;
    s.averageRms = s.rmsSum / static_cast<float>(s.rmsCount);
    s.rmsCount = 0;
    s.rmsSum = 0;
    s.windowStart = t;
  }
  // A single full-scale block is not an over; a run of two counts two.
  if (peak < 32768) {
    s.fullScaleRun = 0;
  } else {
    // The run counts consecutive blocks, not samples. Four full-scale blocks in a row take the
    // over count to 0, 2, 3 and 4; one quieter block ends the run.
    s.fullScaleRun += 1;
    if (s.fullScaleRun == 2)
      s.overCount += 2;
    else if (s.fullScaleRun > 2)
      s.overCount += 1;
  }
}

void DecayChannelLevels(OsciCollector* c, LONG now, const OsciSettings* settings) {
  if (!c) return;
  const LONG t = Now(now);
  const OsciSettings& o = settings ? *settings : DefaultSettingsOf(c);
  const double D = o.OsciPeakDecay, Dh = o.OsciPeakHoldDownDecay;
  for (LONG i = 0; i < c->channels; ++i) {
    OsciChannelStats& s = c->stats[i];
    // The peak falls step by step from its last value, so peakTime must move along with it. Two
    // steps of 50 ms then give the same fall as one of 100 ms.
    if (s.peakTime < t) {
      s.peak = static_cast<float>(s.peak * Fall(t - s.peakTime, D));
      s.peakTime = t;
    }
    // The hold is computed afresh from holdBase, so holdTime must stay unchanged while it falls.
    // With a hold of 1000 ms and a decay of 500, it stands still for 1000 ms and is at 37 percent
    // of its base after 1500. A hold time of -1 never falls.
    if (o.OsciPeakHold != -1 && s.holdBase != 0 && s.holdTime + o.OsciPeakHold < t) {
      s.hold = static_cast<float>(s.holdBase * Fall(static_cast<double>(t) - s.holdTime - o.OsciPeakHold, Dh));
      // Once the last closed window and the current one are both silent, the remaining tail is
      // dropped to exactly 0.
      if (s.lastMax == 0 && s.runningMax == 0) s.hold = s.holdBase = 0;
    }
    if (s.rmsTime != 0 || s.rms != 0) {
      // The first RMS is taken over as it is, so the meter does not creep up from zero.
      if (s.smoothingTime == 0 && s.rms != 0) {
        s.smoothedRms = s.rms;
        s.smoothingTime = t;
      } else if (s.smoothingTime < t) {
        // Moves towards the latest RMS by the time between that RMS and the previous smoothing.
        // From 0 towards 1000, a gap equal to the decay constant gives about 632; a gap of 0
        // changes nothing.
        s.smoothedRms = static_cast<float>(
            s.rms - (s.rms - s.smoothedRms) * Fall(std::fabs(static_cast<double>(s.rmsTime) - s.smoothingTime), D));
        s.smoothingTime = t;
      }
    }
  }
}

void FeedOsciCollector(OsciCollector* c, const BYTE* data, LONG frames, LONG byteOffset, LONG format, bool wantScope,
                       bool wantSpectrum, bool wantLevels, const OsciSettings* settings) {
  if (!c || !data || frames <= 0) return;
  const bool wide = format == OSCI_FORMAT_24;
  const OsciSettings& o = settings ? *settings : DefaultSettingsOf(c);
  if (byteOffset < 0) byteOffset = 0;
  if (wantLevels) MeasureLevels(c, data, frames, wide, false, -1);
  if (wantScope) {
    // The scope array holds both channels, so at most 2048 frames fit.
    const LONG n = std::min<LONG>(frames, kOsciScopeValues / 2);
    if (wide) {
      // Rounding down to a whole 6-byte frame keeps the left sample first: offset 1000 becomes
      // 996.
      const BYTE* p = data + byteOffset / 6 * 6;
      for (LONG i = 0; i < n; ++i, p += 6) {
        c->scope[2 * i] = Upper16(p);
        c->scope[2 * i + 1] = Upper16(p + 3);
      }
    } else {
      const BYTE* p = data + byteOffset / 4 * 4;
      for (LONG i = 0; i < n; ++i, p += 4) {
        c->scope[2 * i] = Read16(p);
        c->scope[2 * i + 1] = Read16(p + 2);
      }
    }
    c->scopeFrames = n;
  }
  if (wantSpectrum) {
    // The transform length becomes the largest power of two not above the block, at most 2048:
    // 1024 frames give 1024, and 700 give 512.
    LONG N = 2048;
    const LONG L = std::min(frames, N);
    while (frames < N) N /= 2;
    if (N > c->transformCapacity) N = c->transformCapacity;
    const BYTE* p = wide ? data + byteOffset / 6 * 6 : data + byteOffset / 2 * 2;
    const LONG step = wide ? 6 : 4;
    const LONG mask = o.OsciFlags & OSCI_CHANNEL_MASK;
    const LONG half = L / 2;
    float* out = c->transform;
    for (LONG i = 0; i < L && i < N; ++i, p += step) {
      const float left = wide ? Upper16(p) : Read16(p);
      const float right = wide ? Upper16(p + 3) : Read16(p + 2);
      float v;
      switch (mask) {
        case 0x100: v = left; break;
        case 0x200: v = right; break;
        // The difference channel is halved like the sum, so opposite full-scale samples stay
        // within the 16-bit range.
        case 0x300: v = (left - right) * 0.5f; break;
        default: v = (left + right) * 0.5f; break;
      }
      float w = 1.0f;
      // A triangular window fades the block in and out to reduce the smearing caused by its cut
      // ends. With 1024 frames the weight is 0 at frame 0, 0.5 at 256, 1 at 512 and 0.5 at 768.
      if (half > 0) {
        if (i < half)
          w = static_cast<float>(i) / static_cast<float>(half);
        else if (i > L - half)
          w = 1.0f - static_cast<float>(i - (L - half)) / static_cast<float>(half);
      }
      out[i] = v * w;
    }
    for (LONG i = std::min(L, N); i < N; ++i) out[i] = 0.0f;
    c->N = N;
    // Below 512 the array still holds windowed samples, not magnitudes. N is stored all the same,
    // so readers must check it before using the array as a spectrum.
    if (N > 511) {
      RealFft(out, N);
      // The packed spectrum is (re, im) pairs; magnitudes go to the front.
      const float scale = 1.0f / static_cast<float>(N);
      // Working upwards makes the overwrite harmless: slot k is written only after 2k and 2k + 1
      // were read, and later rounds read higher slots.
      for (LONG k = 0; k <= N / 2; ++k) {
        const float re = out[2 * k], im = out[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im) * scale;
      }
    }
  }
}

double OsciBandFrequency(LONG band, LONG bands) {
  if (bands < 1) return 0;
  // Up to 50 bands lie a sixth of an octave apart, and more bands lie closer: 51 to 99 use a
  // twelfth. The top band stays at 17742 Hz, so with 50 bands the one six below it is at 8871.
  const double ratio = bands <= 50 ? std::pow(2.0, 1.0 / 6.0) : std::pow(2.0, (1.0 / 6.0) / (bands / 50 + 1));
  return 17742.0 / std::pow(ratio, bands - 1 - band);
}

double OsciDecayFactor(OsciCollector* c, const OsciSettings& s, LONG now) {
  if (!c) return 0.9;
  const LONG t = Now(now);
  const double factor = t == c->lastAnalysis ? 0.9 : Fall(static_cast<double>(t) - c->lastAnalysis, s.OsciPeakDecay);
  // The time is kept in the collector, not the window, so a second window of the same kind
  // analysed with the same time gets the fixed 0.9.
  c->lastAnalysis = t;
  return factor;
}

// Walks the bins and the ascending band centres together. Here g is the value of the last band
// closed from bins, n the number of bands filled by copying since then, and e the last bin already
// used.
void AnalyseBands(OsciDisplay* d, LONG N, double factor, LONG now) {
  if (!d || N <= 511 || d->bands < 1) return;
  const OsciCollector* c = GetOsciCollector(d->kind);
  if (!c) return;
  const LONG flags = d->s().OsciFlags;
  const bool sum = flags & (OSCI_FLAG_AVERAGE | OSCI_FLAG_POWER);
  const LONG B = d->bands;
  const double fs = d->rate;
  float* v = d->value.data();
  const float* cf = d->centre.data();
  double acc = 0, g = 0;
  LONG k = 0, n = 0, e = -1;
  for (LONG j = 0; j <= N / 2 && k < B; ++j) {
    const double m = c->transform[j];
    acc = sum ? acc + m : std::max(acc, m);
    const double f = fs * (j + 1) / N;
    // A band closes at the first bin whose successor's frequency passes its centre. At 44100 Hz
    // and N 1024 the bins are about 43 Hz apart, so a centre of 100 Hz closes at bin 2, where f is
    // about 129.
    if (cf[k] < f) {
      if (flags & OSCI_FLAG_AVERAGE) acc /= static_cast<double>(j - e);
      // A louder result shows at once; a quieter one only lets the old value fall by the factor.
      v[k] = static_cast<float>(std::max(acc, factor * v[k]));
      // Replaces the copies below with a straight line between the two measured bands. With g 90,
      // a new value of 30 and two copies, the lower becomes 70 and the upper 50.
      for (LONG l = 1; l <= n; ++l) v[k - l] = static_cast<float>(v[k] + (g - v[k]) * l / (n + 1));
      g = v[k];
      n = 0;
      ++k;
      acc = 0;
      // Low bands can be narrower than a bin, so several centres may lie below the same f. They
      // take the neighbour's value until the next measured band allows interpolation.
      while (k < B && cf[k] < f) {
        v[k] = v[k - 1];
        ++n;
        ++k;
      }
      e = j;
    }
  }
  if (!(flags & OSCI_FLAG_NO_HOLD)) UpdateBandHolds(d, now);
}

void UpdateBandHolds(OsciDisplay* d, LONG now) {
  if (!d) return;
  const LONG t = Now(now);
  const OsciSettings& s = d->s();
  for (LONG i = 0; i < d->bands; ++i) {
    const float v = d->value[i];
    // Follows the same law as the channel hold: set at the peak, wait, then fall from holdBase. A
    // silent band clears its hold only once the waiting time is over.
    if (v > d->hold[i]) {
      d->hold[i] = d->holdBase[i] = v;
      d->holdTime[i] = t;
    } else if (s.OsciPeakHold != -1 && d->holdBase[i] != 0 && d->holdTime[i] + s.OsciPeakHold < t) {
      d->hold[i] = static_cast<float>(
          d->holdBase[i] * Fall(static_cast<double>(t) - d->holdTime[i] - s.OsciPeakHold, s.OsciPeakHoldDownDecay));
      if (v == 0) d->hold[i] = d->holdBase[i] = 0;
    }
  }
}

void FeedOsciWindow(OsciDisplay* d, const BYTE* data, LONG frames, LONG offset, LONG format, LONG now,
                    int scopeUsers, int spectrumUsers) {
  if (!d) return;
  OsciCollector* c = GetOsciCollector(d->kind);
  if (!c) return;
  // The user counts include this window, so only the first user of a pass fills the shared scope
  // or transform and the later ones reuse it. The spectrum's channel choice is therefore that of
  // the window that fed it.
  const bool scope = (d->mode == OSCI_MODE_SCOPE || d->mode == OSCI_MODE_PHASE) && scopeUsers < 2;
  const bool spectrum = (d->mode == OSCI_MODE_SPECTRUM || d->mode == OSCI_MODE_SPECTROGRAM) && spectrumUsers < 2;
  FeedOsciCollector(c, data, frames, offset, format, scope, spectrum, false, &d->s());
  if ((d->mode == OSCI_MODE_SPECTRUM || d->mode == OSCI_MODE_SPECTROGRAM) && c->N >= 512) {
    const double factor = OsciDecayFactor(c, d->s(), now);
    if (d->s().OsciFlags & OSCI_FLAG_LOG_FREQ) AnalyseBands(d, c->N, factor, now);
  }
}

namespace {

// The unit that drives the output (the sync unit), else any playing one.
AudioOutUnit* ActiveUnit() {
  AudioOutUnit* any = nullptr;
  for (int i = 0; i < GetUnitsInUse(); ++i) {
    AudioOutUnit* u = GetAudioOutUnit(i);
    if (!u || !u->pu_Project || u->pu_BufferCount < 1) continue;
    if (u->pu_SyncUnit) return u;
    if (!any) any = u;
  }
  return any;
}

AudioOutUnit* VisualisedUnit(AudioOutUnit* unit) {
  const LONG device = gDevice.load(std::memory_order_relaxed);
  // With a device chosen, the caller's unit is ignored; if no unit with a project plays on that
  // device the result is null and the playback pass ends.
  if (device < 0) return unit ? unit : ActiveUnit();
  for (int i = 0; i < GetUnitsInUse(); ++i) {
    AudioOutUnit* u = GetAudioOutUnit(i);
    if (u && u->pu_Project && u->pu_DeviceIndex == device) return u;
  }
  return nullptr;
}

LONG LargestPowerOfTwo(LONG n, LONG limit) {
  LONG w = 1;
  while (w * 2 <= n && w * 2 <= limit) w *= 2;
  return n > 0 ? w : 0;
}

}  // namespace

void FeedPlaybackOsci(AudioOutUnit* unit, ProjektInfo* project) {
  unit = VisualisedUnit(unit);
  if (!unit) return;
  if (!project) project = unit->pu_Project;
  const LONG index = gCurrentBuffer.load(std::memory_order_relaxed);
  const DWORD started = gBufferTime.load(std::memory_order_relaxed);
  // An index may be -1 after a reset or lie beyond the buffers of the unit now followed, so it is
  // checked before use.
  if (index < 0 || index >= unit->pu_BufferCount || index >= kUnitBufferSlots || !unit->pu_Buffers[index]) return;
  const BYTE* data = unit->pu_Buffers[index];
  const bool wide = unit->pu_Bits == 24;
  const LONG bpf = wide ? 6 : 4;
  const LONG format = wide ? OSCI_FORMAT_24 : OSCI_FORMAT_16;
  const LONG length = unit->pu_BufferBytes;
  const LONG W = LargestPowerOfTwo(length, 8192);
  if (W <= 0) return;
  const LONG now = Now(-1);
  LONG offset = project ? MillisecondsToSamples(project, static_cast<LONG>(static_cast<DWORD>(now) - started)) * bpf
                        : 0;
  // A late tick could point past the buffer's end, so at least W bytes are kept after the offset.
  // With 17640 bytes W is 8192 and the offset stops at 9448.
  offset = std::max<LONG>(0, std::min(offset, length - W));
  // At most 4096 bytes are shown per tick: 1024 frames of 16-bit or 682 of 24-bit stereo.
  const LONG frames = std::min<LONG>(W, 4096) / bpf;
  OsciCollector* c = &gPlayback;
  HWND windows[4];
  OsciDisplay* displays[4];
  const int count = ListOsciWindows(OSCI_KIND_PLAYBACK, windows, displays, 4);
  bool rms = false;
  for (int i = 0; i < count; ++i)
    if (displays[i] && displays[i]->mode == OSCI_MODE_PEAK && (displays[i]->s().OsciFlags & OSCI_FLAG_RMS)) rms = true;
  gRmsShown.store(rms, std::memory_order_relaxed);
  // The level measurement runs on every tick, of the block now audible; the
  // peak meters draw it with the engine's reports. The RMS sums come from
  // the engine's reports while it sends them, else from this block.
  const bool engineSums = gEngineSumsAt >= 0 && now >= gEngineSumsAt && now - gEngineSumsAt <= kEngineSumsHold;
  // Squares are left out while engine reports are fresh, as the same sound would otherwise enter
  // the RMS twice. A report at 1000 ms keeps them out up to 1250. A report time later than now,
  // after the clock restarts, does not count as fresh.
  MeasureLevels(c, data + offset, frames, wide, rms && !engineSums, now);
  // The FX rack first: its meters, and its stereo display as a scope user.
  int scopeUsers = FXRackPlaybackPass(c, data, frames, offset, format, now) ? 1 : 0, spectrumUsers = 0;
  for (int i = 0; i < count; ++i) {
    OsciDisplay* d = displays[i];
    if (!d || !d->layoutValid) continue;
    if (project && project->pi_Rate > 0) d->rate = project->pi_Rate;
    const OsciSettings& s = d->s();
    const bool linear = d->mode == OSCI_MODE_SCOPE || d->mode == OSCI_MODE_PHASE ||
                        (d->mode == OSCI_MODE_SPECTRUM && !(s.OsciFlags & OSCI_FLAG_LOG_FREQ));
    if (linear) {
      const LONG since = now - d->lastScopeFeed;
      // Linear displays wait for half the decay time: with 100 ms they are skipped up to 50 and
      // drawn from 51. A negative gap after a clock restart lets them through.
      if (since >= 0 && since <= s.OsciPeakDecay / 2) continue;
      d->lastScopeFeed = now;
    }
    // Counted only after the waiting test. A skipped window that was counted would keep the next
    // one from filling the collector.
    if (d->mode == OSCI_MODE_SCOPE || d->mode == OSCI_MODE_PHASE) ++scopeUsers;
    if (d->mode == OSCI_MODE_SPECTRUM || d->mode == OSCI_MODE_SPECTROGRAM) ++spectrumUsers;
    FeedOsciWindow(d, data, frames, offset, format, now, scopeUsers, spectrumUsers);
    if (HDC dc = ::GetDC(windows[i])) {
      DrawOsciDisplay(d, dc, frames, now);
      ::ReleaseDC(windows[i], dc);
    }
  }
  DecayChannelLevels(c, now, nullptr);
}

void FeedRecordOsci(AudioInUnit* unit, const BYTE* data, LONG bytes) {
  if (!unit || !data || bytes <= 0) return;
  HWND windows[1];
  OsciDisplay* displays[1];
  if (ListOsciWindows(OSCI_KIND_RECORD, windows, displays, 1) < 1) return;
  OsciDisplay* d = displays[0];
  if (!windows[0] || !d || !d->layoutValid) return;
  const bool wide = unit->ru_InFormat == 4 || unit->ru_Bits == 24;
  const LONG frames = bytes / (wide ? 6 : 4);
  const LONG limit = wide ? 1024 : 2048;
  const LONG format = wide ? OSCI_FORMAT_24 : OSCI_FORMAT_16;
  OsciCollector* c = &gRecord;
  const LONG now = Now(-1);
  // Scope and spectrum modes use only the start of the buffer, up to the limit.
  LONG block = std::min(frames, limit);
  if (d->mode == OSCI_MODE_PEAK) {
    // The whole buffer: its peaks and sums of squares per channel.
    block = frames;
    double sum[2] = {0, 0};
    LONG peak[2] = {0, 0};
    const LONG step = wide ? 6 : 4, width = wide ? 3 : 2;
    for (LONG i = 0; i < frames; ++i)
      for (int ch = 0; ch < 2; ++ch) {
        const BYTE* p = data + i * step + ch * width;
        const LONG v = wide ? Upper16(p) : Read16(p);
        // Negating as LONG makes -32768 into 32768, which counts as full scale and would not fit a
        // SHORT.
        peak[ch] = std::max(peak[ch], v < 0 ? -v : v);
        sum[ch] += static_cast<double>(v) * v / 32768.0;
      }
    for (int ch = 0; ch < 2; ++ch) UpdateChannelLevel(c, ch, peak[ch], sum[ch], frames, now);
  }
  if (d->rate <= 0 || unit->ru_Rate > 0) d->rate = unit->ru_Rate > 0 ? unit->ru_Rate : d->rate;
  // User counts of 0 let this single window fill the record collector itself.
  FeedOsciWindow(d, data, block, 0, format, now, 0, 0);
  if (HDC dc = ::GetDC(windows[0])) {
    DrawOsciDisplay(d, dc, block, now);
    ::ReleaseDC(windows[0], dc);
  }
  DecayChannelLevels(c, now, nullptr);
}

void FeedOsciEngineLevels(LONG peakLeft, LONG peakRight, double sumSquaresLeft, double sumSquaresRight,
                          LONG samples) {
  UpdateChannelLevel(&gPlayback, 0, peakLeft, sumSquaresLeft, samples);
  UpdateChannelLevel(&gPlayback, 1, peakRight, sumSquaresRight, samples);
  // Only reports that carry samples hold back the playback pass's own squares; peak-only reports
  // do not.
  if (samples > 0) gEngineSumsAt = Now(-1);
}

void NoteOsciBufferSent(LONG index) {
  const LONG count = PlayBufferCount() > 0 ? PlayBufferCount() : 4;
  LONG current = gCurrentBuffer.load(std::memory_order_relaxed);
  if (index == -2) {
    gPreloading.store(true, std::memory_order_relaxed);
    current = -1;
  } else if (gPreloading.load(std::memory_order_relaxed)) {
    // While the ring is first being filled, buffer 0 is the one that will sound. With four
    // buffers, -2, 0, 1, 2, 3 note -1, -1, 0, 0, 0, and the last one ends the preloading.
    current = index == 0 ? -1 : 0;
    if (index == count - 1) gPreloading.store(false, std::memory_order_relaxed);
  } else {
    // In steady play the buffer after the one just refilled is taken as audible, wrapping at the
    // end: with four buffers, 0 gives 1 and 3 gives 0.
    current = index + 1 >= count ? 0 : index + 1;
  }
  gCurrentBuffer.store(current, std::memory_order_relaxed);
  gBufferTime.store(timeGetTime(), std::memory_order_relaxed);
}

LONG GetNotedOsciBuffer() { return gCurrentBuffer.load(std::memory_order_relaxed); }
DWORD GetNotedOsciBufferTime() { return gBufferTime.load(std::memory_order_relaxed); }

void SetVisualizedDevice(LONG index) {
  gDevice.store(index < 0 ? -1 : index, std::memory_order_relaxed);
  ResetPlaybackOsci(true, false);
}

LONG GetVisualizedDeviceIndex() { return gDevice.load(std::memory_order_relaxed); }

namespace {

void ResetKind(LONG kind, bool full, bool onlyLast) {
  // The collector is reset even with onlyLast, which limits just the windows; the others of this
  // kind then go on from the emptied statistics.
  ResetOsciCollector(GetOsciCollector(kind), full);
  HWND windows[4];
  OsciDisplay* displays[4];
  const int count = ListOsciWindows(kind, windows, displays, 4);
  const HWND last = GetLastOsciWindow();
  for (int i = 0; i < count; ++i) {
    if (!displays[i] || displays[i]->mode == OSCI_MODE_SPECTROGRAM) continue;
    if (onlyLast && windows[i] != last) continue;
    ResetOsciDisplay(displays[i], full);
    ::InvalidateRect(windows[i], nullptr, TRUE);
  }
}

}  // namespace

void ResetPlaybackOsci(bool full, bool onlyLast) {
  ResetKind(OSCI_KIND_PLAYBACK, full, onlyLast);
  ResetFXRackDisplay(full);
}
void ResetRecordOsci(bool full, bool onlyLast) { ResetKind(OSCI_KIND_RECORD, full, onlyLast); }
void ResetLastOsciKind(bool full, bool onlyLast) { ResetKind(GetLastOsciKind(), full, onlyLast); }

void ResetVisualisation(LONG, LONG) {
  // Both arguments are ignored. Noting -2 leaves no audible buffer, so the playback pass returns
  // early until the ring is being filled again.
  gResets.fetch_add(1, std::memory_order_relaxed);
  NoteOsciBufferSent(-2);
}

LONG GetVisualisationResets() { return gResets.load(std::memory_order_relaxed); }

LONG GetVisualizedProjectIndex() { return -1; }

bool IsOsciRmsShown() { return gRmsShown.load(std::memory_order_relaxed); }
// The value lasts only until the next playback pass that finds a valid buffer, which sets it again
// from the open peak meters.
void SetOsciRmsShown(bool shown) { gRmsShown.store(shown, std::memory_order_relaxed); }
