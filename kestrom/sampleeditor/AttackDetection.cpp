/*
 * Finds the attacks in a run of 16-bit samples. The samples are first reduced to a list with one
 * peak per half-wave, framed by an entry of level 0 at each end. A chain of filters then marks the
 * peaks to reject by giving them a non-zero state, and those still at 0 are written out as
 * attacks. Filters skip peaks already rejected, so their order affects the result. The sample rate
 * is shared by all calls and has to be set before an analysis.
 */
#include "kestrom/sampleeditor/AttackDetection.h"

#include <algorithm>
#include <vector>

#include "kestrom/platform/Alerts.h"

namespace {

struct Candidate {
  // 0 means still an attack. Otherwise it tells what rejected the peak: 1 granulation, 2 smooth
  // release, 4 attack range, 8 velocity, 16 decay.
  uint8_t state;
  uint8_t link;
  int16_t level;
  int32_t position;
};

constexpr int kDepthLimit = 200;
int32_t gRate = 44100;

struct Analysis {
  std::vector<Candidate> list;
  // Shortest segment, in samples, that Subdivide still splits.
  int32_t g = 0;
  bool overflow = false;
};

bool Quiet(int32_t x) { return x < 0 ? x >= -256 : x <= 256; }

// Stores each half-wave whose peak reaches 256 in size, placed at the last quiet sample before the
// peak or at the half-wave's start. For 0, 100, 300, 500, 400, -5 the peak 500 is at 3 with
// counterAt 2, so the position is 1.
void CollectHalfWaves(Analysis& a, const int16_t* x, int32_t n) {
  a.list.reserve(1000);
  a.list.push_back({0, 0, 0, 0});
  if (n <= 0) return;
  bool positive = x[0] >= 0;
  int32_t extreme = x[0], at = 0, counter = 0, counterAt = 0;
  bool memory = true;
  auto finish = [&]() {
    if (!(extreme >= 256 || extreme < -255) || !memory) return;
    if (a.list.size() == a.list.capacity()) {
      try {
        a.list.reserve(a.list.capacity() + 1000);
      } catch (...) {
        // Stops further collecting, so the alert comes once and the peaks found so far are still
        // analysed.
        memory = false;
        AlertBox(1, "[1][Out of Memory!][Cancel]");
        return;
      }
    }
    a.list.push_back({0, 0, static_cast<int16_t>(extreme), at - counterAt});
  };
  for (int32_t i = 1; i < n; ++i) {
    const bool s = x[i] >= 0;
    if (s != positive) {
      finish();
      positive = s;
      counter = 0;
      extreme = x[i];
      at = i;
      counterAt = 0;
      continue;
    }
    counter = Quiet(x[i]) ? 0 : counter + 1;
    if (positive ? x[i] > extreme : x[i] < extreme) {
      extreme = x[i];
      at = i;
      counterAt = counter;
    }
  }
}

void FinishHalfWaves(Analysis& a, int32_t n) {
  for (auto& c : a.list) {
    // -32768 has no positive counterpart in 16 bits, so it becomes 32767.
    c.level = c.level == -32768 ? 32767 : static_cast<int16_t>(c.level < 0 ? -c.level : c.level);
    c.state = 0;
    c.link = 0;
  }
  a.list.push_back({0, 0, 0, n});
}

// Keeps the highest peak strictly between the two ends, the first one if several are equal, then
// does the same on both sides of it. With g at 882, a stretch of 800 samples is left whole. At the
// depth limit the stretch is left unsplit and overflow is noted.
void Subdivide(Analysis& a, size_t from, size_t to, int depth) {
  if (depth >= kDepthLimit) {
    a.overflow = true;
    return;
  }
  if (a.list[to].position - a.list[from].position < a.g || to - from < 2) return;
  size_t best = 0;
  int16_t level = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (a.list[i].level > level) {
      level = a.list[i].level;
      best = i;
    }
  if (!best) return;
  a.list[best].state ^= 1;
  Subdivide(a, from, best, depth + 1);
  Subdivide(a, best, to, depth + 1);
}

// Subdivide leaves a start shorter than g unsplit. This adds the highest peak before the first
// attack, then the highest before that one, until a peak falls in the first quarter of the
// stretch.
void FirstSegmentAttacks(Analysis& a) {
  size_t first = 0;
  for (size_t i = 1; i < a.list.size(); ++i)
    if (a.list[i].state == 0) {
      first = i;
      break;
    }
  if (!first) return;
  const int32_t d = a.list[first].position - a.list[0].position;
  if (!(d > 3 && d < a.g)) return;
  size_t last = first;
  for (;;) {
    size_t best = 0;
    int16_t level = 0;
    for (size_t i = 1; i < last; ++i)
      if (a.list[i].level > level) {
        level = a.list[i].level;
        best = i;
      }
    if (!best || a.list[best].position - a.list[0].position < d / 4) return;
    a.list[best].state ^= 1;
    last = best;
  }
}

void SmoothReleaseFilter(Analysis& a, int32_t share) {
  bool rising = true;
  int32_t b = 0;
  for (auto& c : a.list) {
    if (c.state) continue;
    const int32_t d = c.level;
    if (rising) {
      if (d < b) rising = false;
      b = d;
    } else if (d <= b) {
      b = d;
    } else if (b < d - d * share / 100) {
      rising = true;
      b = d;
    } else {
      c.state = 2;
    }
  }
}

void DecayFilter(Analysis& a) {
  int32_t previous = -1;
  for (auto& c : a.list) {
    if (c.state) continue;
    const int32_t level = c.level;
    if (previous >= 0 && level <= previous) c.state = 16;
    // Rejected peaks count too: of 900, 700, 800 only 700 goes.
    previous = level;
  }
}

// Runs backwards so that the lower peaks leading up to a higher one within range are dropped in
// its favour.
void AttackRangeFilter(Analysis& a, int32_t range) {
  const Candidate* next = nullptr;
  for (size_t i = a.list.size(); i-- > 0;) {
    Candidate& c = a.list[i];
    if (c.state) continue;
    if (next && c.level < next->level && next->position - c.position <= range) {
      c.state = 4;
      continue;
    }
    next = &c;
  }
}

void LinkRiseStarts(Analysis& a) {
  for (size_t k = a.list.size(); k-- > 0;) {
    if (a.list[k].state) continue;
    size_t earliest = k;
    // The limit keeps the distance within the 8 bits of link.
    for (size_t j = k; j-- > 0 && k - j < 256;) {
      if (a.list[j].state == 0) break;
      if (a.list[j].state == 4) earliest = j;
    }
    a.list[k].link = static_cast<uint8_t>(k - earliest);
  }
}

void SelectAttacks(Analysis& a, const AttackSettings& s, int32_t rate) {
  if (s.granulation > 0) {
    for (auto& c : a.list) c.state = 1;
    a.g = static_cast<int32_t>(static_cast<int64_t>(rate) * s.granulation / 1000);
    Subdivide(a, 0, a.list.size() - 1, 0);
    FirstSegmentAttacks(a);
  } else {
    for (auto& c : a.list) c.state = 0;
  }
  SmoothReleaseFilter(a, s.smoothRelease);
  if (s.decayFilter > 0) DecayFilter(a);
  AttackRangeFilter(a, static_cast<int32_t>(static_cast<int64_t>(rate) * s.attackRange / 1000));
  // Must come before the velocity test, so that peaks rejected there still end the walk back.
  LinkRiseStarts(a);
  if (s.velocityThreshold > 0)
    for (auto& c : a.list)
      if (c.state == 0 && c.level < s.velocityThreshold * 256) c.state = 8;
  if (a.overflow) AlertBox(1, "[1][Difficult Structure|of Audiodata. May be|selection is too long?][Ok]");
}

int32_t SameSignRun(const int16_t* x, int32_t n, int32_t p) {
  if (p < 0 || p >= n) return 0;
  const bool positive = x[p] >= 0;
  int32_t k = 0;
  for (int32_t i = p + 1; i < n && (x[i] >= 0) == positive; ++i) ++k;
  return k;
}

}  // namespace

int32_t& AttackSampleRate() { return gRate; }

int32_t AnalyseAttacks(const int16_t* samples, int32_t count, AttackRecord* attacks, int32_t maximum,
                       const AttackSettings& settings) {
  Analysis a;
  CollectHalfWaves(a, samples, count);
  FinishHalfWaves(a, count);
  SelectAttacks(a, settings, gRate);
  int32_t written = 0;
  for (size_t k = 0; k < a.list.size() && written < maximum; ++k) {
    const Candidate& c = a.list[k];
    // Level 0 marks the two end entries, which can still have state 0 when granulation is off.
    if (c.state || c.level == 0) continue;
    // A peak at 1000 linked to one at 900 has a rise of 100; with 40 more samples of its sign, the
    // record starts at 900 with length 140.
    const int32_t rise = c.link ? c.position - a.list[k - c.link].position : 0;
    attacks[written++] = {c.position - rise, c.level,
                          static_cast<int16_t>(std::min(rise + SameSignRun(samples, count, c.position), 32767))};
  }
  return written;
}
