/*
 * Fills in default key records, trims overlapping key ranges and pushes the whole map into the
 * wave player. The reload normalizes first, because its downward walk relies on no two ranges
 * sharing a key. Each record that loads is read back from the player, and keys left between ranges
 * are unloaded on the way.
 */
#include "kestrom/waveplayer/WaveKeyMap.h"

#include <algorithm>

void WaveKeyDefaults(WaveKeyInfo& r, int flags) {
  if (flags & kDefaultSample) {
    r.start = 0;
    r.length = 0;
    r.tune = 0;
    r.flags |= kKeyHold;
  }
  if (flags & kDefaultRange) r.rangeBelow = r.rangeAbove = 0;
  if ((flags & kDefaultFilterOnce) && !(r.flags & kKeyFilterInitialised)) {
    r.flags |= kKeyFilterInitialised;
    flags |= kDefaultFilter;
  }
  if (flags & kDefaultFilter) {
    // cutoff, resonance, filter attack, filter decay, envelope amount,
    // amplitude attack, amplitude decay, amplitude velocity
    const uint8_t values[8] = {64, 0, 0, 64, 0, 0, 100, 64};
    std::copy(values, values + 8, r.filter);
    r.filterVelocity = 64;
    r.flags |= kKeyFilterOn;
  }
  // Runs last, so asking for the values and filter off together stores the values but leaves the
  // filter switched off.
  if (flags & kDefaultFilterOff) r.flags &= static_cast<uint8_t>(~kKeyFilterOn);
  r.reserved247 = 0;
}

bool WaveMapNormalizeRanges(const WaveKeySpan& span, int edited) {
  bool changed = false;
  auto set = [&](uint8_t& field, int value) {
    value = std::max(value, 0);
    if (field != value) {
      field = static_cast<uint8_t>(value);
      changed = true;
    }
  };
  int p = -1;  // the previous assigned key; -1 keeps the first range inside 0
  for (int k = std::max(span.lowest, 0); k <= std::min(span.highest, 127); ++k) {
    if (!span.Assigned(k)) continue;
    WaveKeyInfo& r = *span.Record(k);
    if (r.rangeAbove > 12) set(r.rangeAbove, 12);
    // With no key before it, p is -1: key 3 reaching 5 below is cut to 3 - (-1) - 1 = 3 and ends
    // at key 0.
    if (k - r.rangeBelow <= p) set(r.rangeBelow, k - p - 1);
    if (p >= 0) {
      WaveKeyInfo& prev = *span.Record(p);
      if (p + prev.rangeAbove >= k) set(prev.rangeAbove, k - p - 1);
      const int top = p + prev.rangeAbove;
      if (top >= k - r.rangeBelow) {
        // Say key 60 reaches up to 66 and key 67 reaches 5 down to 62. If 67 was edited, 60 keeps
        // 67 - 5 - 60 - 1 = 1 above; otherwise 67 keeps 67 - 66 - 1 = 0 below.
        if (k == edited) set(prev.rangeAbove, k - r.rangeBelow - p - 1);
        else set(r.rangeBelow, k - top - 1);
      }
    }
    if (k + r.rangeAbove >= 128) set(r.rangeAbove, 127 - k);
    p = k;
  }
  return changed;
}

void WaveMapUnloadRange(int first, int last) {
  for (int k = std::max(first, 0); k <= std::min(last, 127); ++k) WavePlayerLoad(k, nullptr, kLoadSample | kLoadFilter);
}

void WaveMapReloadAll(const WaveKeySpan& span, const std::function<void(int, const WaveKeyInfo*)>& report) {
  WaveMapNormalizeRanges(span, -1);
  int source = -1;  // the key whose filter linked keys take
  int covered = 128;
  // Downwards, so a filter source is loaded before the linked keys below copy from it.
  for (int n = 127; n >= 0; --n) {
    if (!span.Assigned(n)) continue;
    WaveKeyInfo& r = *span.Record(n);
    if (source < 0 || !(r.flags & kKeyFilterLinked)) source = n;
    const int error = WavePlayerLoad(n, &r, kLoadSample | kLoadFilter);
    if (error != kWpOk) {
      if (report) report(error, &r);
      else WavePlayerError(error, &r);
      // covered stays put, so the next sweep also unloads this key and its range.
      continue;
    }
    WavePlayerGetKeyInfo(n, &r);
    WaveMapUnloadRange(n + r.rangeAbove + 1, covered - 1);
    // A linked key takes the filter of its source, with or without a range.
    if (n != source) WavePlayerCopyKey(n, source, kLoadFilter);
    if (r.rangeBelow || r.rangeAbove) {
      for (int k = n - r.rangeBelow; k <= n + r.rangeAbove; ++k) {
        if (k == n) continue;
        WavePlayerCopyKey(k, n, kLoadSample | kLoadFilter);
        if (n != source) WavePlayerCopyKey(k, source, kLoadFilter);
      }
      covered = n - r.rangeBelow;
    } else {
      covered = n;
    }
  }
  WaveMapUnloadRange(0, covered - 1);
}
