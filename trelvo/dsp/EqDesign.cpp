/*
 * Turns equalizer bands into filter coefficients and runs single samples through such filters. A
 * block refresh copies the caller's four filter records and bands into the shared list and
 * records, designs the entries, loads the results and copies the records back, so the sample
 * histories travel along. A peak band's gain factor comes from running its own filter over an
 * impulse and reading one spectrum bin. Low-pass and high-pass coefficients go to two shared sets
 * instead of the entry, and each design of that kind replaces the previous one. The object
 * functions also remember which bands and rate their filters came from.
 */
#include "trelvo/dsp/EqDesign.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/dsp/EqResponseGraph.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/PlayListEntry.h"

EqBandList g_EqBandList{};
EqFilterState g_EqRecords[kEqListEntries]{};
float g_EqLowPassSet[5]{};
float g_EqHighPassSet[5]{};
LONG g_EqResetRequest = 0;

namespace {

// The design's constants are these single-precision values, not full pi.
constexpr double kTwoPi = static_cast<double>(6.28318f);
constexpr double kPi = static_cast<double>(3.14159f);
// The size cancels out, because G and the graph's dB reference are both taken relative to 10000.
constexpr float kImpulse = 10000.0f;

// Word numbers of a band record.
enum { kG = 0, kW1 = 1, kW2 = 2, kW3 = 3, kW4 = 4, kW5 = 5, kState = 6 };

float& Word(EqFilterState* r, int i) { return reinterpret_cast<float*>(r->efs_Values)[i]; }

// A record holding an entry's coefficients with G = 1 and fresh state.
EqFilterState MeasureRecord(const EqDesignEntry& e, const float* section) {
  EqFilterState r{};
  if (section) {
    for (int i = 0; i < 3; ++i) Word(&r, i) = section[i];
    Word(&r, kW4) = section[3];
    Word(&r, kW5) = section[4];
    return r;
  }
  // Measured with G = 1, the response is the raw one, from which the real G is then derived.
  Word(&r, kG) = 1.0f;
  Word(&r, kW1) = e.e;
  Word(&r, kW2) = e.c;
  Word(&r, kW3) = (e.c + 1.0f) * e.e;
  Word(&r, kW4) = e.m;
  Word(&r, kW5) = 1.0f - e.m;
  return r;
}

// |X[k]| / N, k = 0..N/2, of the record's response to an impulse of 10000.
std::vector<float> ImpulseMagnitude(EqFilterState record, LONG function, int points, float flush = kEqMeasureFlush) {
  // The two extra floats hold the last complex bin of the in-place transform. The record is a
  // by-value copy, so the impulse never disturbs a caller's histories.
  std::vector<float> block(points + 2, 0.0f);
  for (int n = 0; n < points; ++n) block[n] = EqBandStep(&record, function, 0, n == 0 ? kImpulse : 0.0f, flush);
  MagnitudeSpectrum(block.data(), points);
  block.resize(points / 2 + 1);
  return block;
}

// Null tells the caller that the coefficients are in the entry itself.
const float* SectionOf(LONG function) {
  return function == EQ_LOW_PASS ? g_EqLowPassSet : function == EQ_HIGH_PASS ? g_EqHighPassSet : nullptr;
}

}  // namespace

// Each channel has its own history words, so one record serves left and right without mixing them.
// Coefficient words are only read here.
float EqBandStep(EqFilterState* r, LONG function, int ch, float x, float flush) {
  float* w = reinterpret_cast<float*>(r->efs_Values);
  float* in = w + kState + 2 * ch;    // words 6, 7 or 8, 9
  float* out = w + 10 + 2 * ch;       // words 10, 11 or 12, 13
  switch (function) {
    case EQ_LOW_PASS:
    case EQ_HIGH_PASS: {
      // Direct form II; words 6..9 hold w.
      const double v = static_cast<double>(x) - static_cast<double>(w[kW4]) * in[0] - static_cast<double>(w[kW5]) * in[1];
      const double y = w[kG] * v + static_cast<double>(w[kW1]) * in[0] + static_cast<double>(w[kW2]) * in[1];
      in[1] = in[0];
      in[0] = static_cast<float>(v);
      return static_cast<float>(y);
    }
    case EQ_LOW_SHELF:
    case EQ_HIGH_SHELF: {
      // The shelf is 1 plus H0/2 times a first-order section. The low shelf reaches 1 + H0 at DC
      // and 1 at Nyquist, the high shelf the reverse.
      const double u = static_cast<double>(w[kG]) * x;
      const double c = w[kW1], h = w[kW2];
      const double y = function == EQ_LOW_SHELF
                           ? (1 + h * (c + 1) / 2) * u + (c + h * (c + 1) / 2) * in[0] - c * out[0]
                           : (1 + h * (1 - c) / 2) * u + (c + h * (c - 1) / 2) * in[0] - c * out[0];
      in[0] = static_cast<float>(u);
      // Only the stored history is flushed; the caller still gets the exact y. This lets a
      // decaying tail end in true zero instead of lingering in tiny, slow denormal values.
      out[0] = std::fabs(y) <= flush ? 0.0f : static_cast<float>(y);
      return static_cast<float>(y);
    }
    default: {
      // A second-order allpass mixed with its input.
      const double u = static_cast<double>(w[kG]) * x;
      const double c = w[kW2], ce = w[kW3];
      const double a = c * u + ce * in[0] + in[1] - ce * out[0] - c * out[1];
      in[1] = in[0];
      in[0] = static_cast<float>(u);
      out[1] = out[0];
      out[0] = std::fabs(a) <= flush ? 0.0f : static_cast<float>(a);
      // At the centre the allpass gives a = -u and at DC a = u. With v0 = 2, m is 1/3, so the
      // centre yields 4/3 u and DC 2/3 u: the ratio is v0, and G = 1.5 lifts DC back to 1.
      return static_cast<float>((u - a) * (1.0 - w[kW4]) + (u + a) * w[kW4]);
    }
  }
}

// The entry must already hold function, frequency, bandwidth and gain. The negated test on fs also
// turns away a NaN.
void DesignEqEntry(EqDesignEntry* entry, double fs, int points, float flush) {
  if (!entry || !(fs > 0)) return;
  const double g = entry->gain, bw = entry->bandwidth;
  const double v0 = std::pow(10.0, g * 0.05);
  // This is 0.45 fs, 19845 Hz at 44100. The shelf tangent grows without bound towards fs / 2, so
  // the centre has to stay below it.
  const double limit = 0.5 * fs - 0.05 * fs;
  entry->m = static_cast<float>(1.0 / (v0 + 1.0));
  const LONG fn = entry->function;
  if ((fn == EQ_PEAK_ALLPASS || fn == EQ_LOW_SHELF || fn == EQ_HIGH_SHELF) && entry->frequency > limit)
    entry->frequency = static_cast<float>(limit);
  const double f = entry->frequency;
  switch (fn) {
    case EQ_PEAK_ALLPASS: {
      entry->e = static_cast<float>(-std::cos(kTwoPi * f / fs));
      // EntryOf doubles the bandwidth of a band without boost, and the factor 0.25 undoes that:
      // boost and cut with equal Q get the same t. Both places must split at gain > 0.
      const double t = g > 0 ? std::tan(0.5 * kTwoPi * bw / fs) : std::tan(0.25 * kTwoPi * bw / fs);
      entry->c = static_cast<float>(g > 0 ? (1 - t) / (1 + t) : (v0 - t) / (v0 + t));
      break;
    }
    case EQ_LOW_SHELF:
    case EQ_HIGH_SHELF: {
      const double t = std::tan(0.5 * kTwoPi * f / fs);
      double c;
      if (g > 0)
        c = (t - 1) / (t + 1);
      else if (fn == EQ_LOW_SHELF)
        c = (t - v0) / (t + v0);
      else
        c = (v0 * t - 1) / (v0 * t + 1);
      entry->e = static_cast<float>(c);
      entry->c = static_cast<float>(v0 - 1);  // H0
      break;
    }
    case EQ_LOW_PASS:
    case EQ_HIGH_PASS: {
      // A second-order Butterworth section with k as the prewarped frequency. The low-pass has
      // gain 1 at DC and the high-pass at Nyquist, so the section itself needs no G.
      const double k = static_cast<float>(std::tan(kPi * f / fs));
      const double d = 1 + std::sqrt(2.0) * k + k * k;
      float* set = fn == EQ_LOW_PASS ? g_EqLowPassSet : g_EqHighPassSet;
      set[0] = static_cast<float>(fn == EQ_LOW_PASS ? k * k / d : 1 / d);
      set[1] = static_cast<float>(fn == EQ_LOW_PASS ? 2 * k * k / d : -2 / d);
      set[2] = set[0];
      set[3] = static_cast<float>(2 * (k * k - 1) / d);
      set[4] = static_cast<float>((1 - std::sqrt(2.0) * k + k * k) / d);
      break;
    }
    default:
      entry->e = static_cast<float>(-std::cos(kTwoPi * f / fs));
      entry->c = static_cast<float>(std::exp(-kTwoPi * bw / fs));
      break;
  }
  // G: unity at the reference point of a peak band (DC, or next to the
  // Nyquist bin for a centre in the lowest eighth); the fixed reference of
  // the other functions gives 0.9765625.
  double reference;
  if (fn == EQ_PEAK || fn == EQ_PEAK_ALLPASS) {
    const std::vector<float> mag = ImpulseMagnitude(MeasureRecord(*entry, nullptr), fn, points, flush);
    // The bin is taken at the end of the spectrum away from the centre, where the peak's own boost
    // hardly counts. At 44100 the switch is at 5512.5 Hz.
    reference = mag[fs * 0.125 > f ? points / 2 - 1 : 0];
  } else {
    reference = points == kEqGraphPoints ? 2.5 : 40.0;
  }
  // A response of 1 measures as 10000 / points, so this is the reciprocal of the raw response. At
  // 256 points a raw 2/3 reads about 26.04 and gives G = 1.5.
  entry->G = reference > 0 ? static_cast<float>(10000.0 / (reference * points)) : 1.0f;
}

// Adding dB values multiplies the gains, as for bands run one after another. The entries are
// redesigned on the way, so their G is then the one measured at 4096 points.
void EqListResponseDb(double fs, float* sum) {
  if (!sum) return;
  for (int k = 0; k <= kEqGraphPoints / 2; ++k) sum[k] = 0.0f;
  for (int i = 0; i < g_EqBandList.count && i < kEqListEntries; ++i) {
    EqDesignEntry& e = g_EqBandList.entries[i];
    DesignEqEntry(&e, fs, kEqGraphPoints);
    // Measuring directly after the design matters for low- and high-pass, whose shared set still
    // belongs to this entry.
    std::vector<float> mag = ImpulseMagnitude(MeasureRecord(e, SectionOf(e.function)), e.function, kEqGraphPoints);
    for (float& v : mag) v *= e.G;
    // A response of 1 is 10000 / 4096, about 2.44, and counts as 0 dB. The floor of 0.01 limits
    // one band to about -47.8 dB.
    MagnitudeToDb(mag.data(), static_cast<int>(mag.size()), 10000.0f / kEqGraphPoints, 0.01f);
    for (int k = 0; k <= kEqGraphPoints / 2; ++k) sum[k] += mag[k];
  }
}

// Both paths design the whole list, so LoadEqBandFilters may follow either one.
void DesignEqBands(HWND window, LONG rate, LONG) {
  const double fs = rate > 0 ? rate : 44100;
  if (window) {
    std::vector<float> sum(kEqGraphPoints / 2 + 1);
    EqListResponseDb(fs, sum.data());
    DrawEqResponse(window, sum.data(), kEqGraphPoints / 2, 20.0f, rate > 0 ? rate : 44100);
    return;
  }
  for (int i = 0; i < g_EqBandList.count && i < kEqListEntries; ++i)
    DesignEqEntry(&g_EqBandList.entries[i], fs, kEqDesignPoints);
}

// Run this after the design, as it only copies results. Without a reset the histories in words 6
// to 13 stay, so a playing filter continues without a jump to silence.
void LoadEqBandFilters(int reset) {
  for (int k = 0; k < g_EqBandList.count && k < kEqListEntries; ++k) {
    const EqDesignEntry& e = g_EqBandList.entries[k];
    EqFilterState* r = &g_EqRecords[k];
    Word(r, kG) = e.G;
    Word(r, kW1) = e.e;
    Word(r, kW2) = e.c;
    Word(r, kW4) = e.m;
    if (reset || g_EqResetRequest)
      for (int i = kState; i <= 13; ++i) Word(r, i) = 0.0f;
    // Derived from words 1 and 2, so it has to come before a low- or high-pass set overwrites
    // them.
    Word(r, kW3) = (Word(r, kW2) + 1.0f) * Word(r, kW1);
    if (const float* set = SectionOf(e.function)) {
      for (int i = 0; i < 3; ++i) Word(r, i) = set[i];
      Word(r, kW4) = set[3];
      Word(r, kW5) = set[4];
    } else {
      Word(r, kW5) = 1.0f - Word(r, kW4);
    }
  }
  // The request is used up by one load; later loads keep the histories again.
  g_EqResetRequest = 0;
}

namespace {

// A design entry from a band; stored Q outside the dialogs' range must not
// reach the bandwidth as a division by zero.
EqDesignEntry EntryOf(const EqBand& b) {
  // A NaN fails the comparison too and becomes 0.1. At 1000 Hz, Q = 0 then gives a bandwidth of
  // 10000 for a boost and 20000 otherwise.
  const double q = b.eb_Width >= 0.1f ? b.eb_Width : 0.1;
  const double bw = b.eb_Gain > 0 ? b.eb_Frequency / q : 2.0 * b.eb_Frequency / q;
  return EqDesignEntry{b.eb_Type, b.eb_Frequency, static_cast<float>(bw), b.eb_Gain, 1.0f, 0.0f, 0.0f, 0.5f};
}

}  // namespace

// Works on a local entry and leaves the design list and g_EqRecords alone.
void DesignEqBand(const EqBand* band, EqFilterState* state, LONG rate) {
  if (!band || !state) return;
  const double fs = rate > 0 ? rate : 44100;
  EqDesignEntry e = EntryOf(*band);
  DesignEqEntry(&e, fs, kEqDesignPoints);
  float* w = reinterpret_cast<float*>(state->efs_Values);
  if (const float* set = SectionOf(e.function)) {
    for (int i = 0; i < 3; ++i) w[i] = set[i];
    w[kW3] = 0.0f;
    w[kW4] = set[3];
    w[kW5] = set[4];
    return;
  }
  w[kG] = e.G;
  w[kW1] = e.e;
  w[kW2] = e.c;
  w[kW3] = (e.c + 1.0f) * e.e;
  w[kW4] = e.m;
  w[kW5] = 1.0f - e.m;
}

// Each band's set is copied out before the next design, so several low-pass bands keep their own
// coefficients.
void DesignEqBands(const EqBand* bands, EqFilterState* states, int n, LONG rate) {
  for (int i = 0; i < n; ++i) DesignEqBand(&bands[i], &states[i], rate);
}

bool RefreshEqBlock(const EqBand* bands, EqFilterState* filters, LONG rate, HWND window) {
  if (!bands || !filters || rate <= 0) return false;
  CEffectLock lock;
  if (!lock.IsHeld()) return false;
  g_EqBandList.count = 4;
  for (int i = 0; i < 4; ++i) {
    // The whole record is copied in, because the load writes only part of it and the rest must
    // come back unchanged.
    g_EqRecords[i] = filters[i];
    g_EqBandList.entries[i] = EntryOf(bands[i]);
  }
  DesignEqBands(window, rate);
  // No forced reset here, but a pending reset request still clears the histories.
  LoadEqBandFilters(0);
  for (int i = 0; i < 4; ++i) filters[i] = g_EqRecords[i];
  return true;
}

void UpdateMasterEqFilters(MixerChannel* master, HWND window, LONG) {
  if (master && g_MixProject) RefreshEqBlock(master->mc_Eq, master->mc_EqFilter, static_cast<LONG>(MixProjectRate()), window);
}

void UpdateTrackEqFilters(TrackEffectBlock* track, HWND window) {
  if (track && g_MixProject) RefreshEqBlock(track->te_Eq, track->te_EqFilter, static_cast<LONG>(MixProjectRate()), window);
}

void UpdateObjectEqFilters(PlayListEntry* object, LONG rate, HWND window) {
  if (!object) return;
  if (rate <= 0) rate = static_cast<LONG>(MixProjectRate());
  if (rate <= 0) rate = 44100;
  // When the refresh fails, the remembered bands and rate stay as they were, so a later
  // EnsureObjectEqFilters still sees the difference.
  if (!RefreshEqBlock(object->ple_Eq, object->ple_EqFilter, rate, window)) return;
  std::memcpy(object->ple_EqDesigned, object->ple_Eq, sizeof object->ple_Eq);
  object->ple_EqDesignRate = rate;
}

bool EnsureObjectEqFilters(PlayListEntry* object, LONG rate) {
  if (!object) return false;
  // The rate is resolved exactly as in UpdateObjectEqFilters; otherwise the stored rate would
  // never match a passed 0.
  if (rate <= 0) rate = static_cast<LONG>(MixProjectRate());
  if (rate <= 0) rate = 44100;
  if (object->ple_EqDesignRate == rate &&
      std::memcmp(object->ple_EqDesigned, object->ple_Eq, sizeof object->ple_Eq) == 0)
    return false;
  UpdateObjectEqFilters(object, rate);
  return true;
}
