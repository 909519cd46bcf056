// The rules of the wave player's key map over the song's key records: the
// defaults of a new key, key ranges kept apart, and the whole map loaded
// into the wave player. The window keeps the records in the song; these
// functions see them as one span of keys.
#pragma once

#include <functional>

#include "kestrom/waveplayer/WavePlayer.h"

// The records of keys lowest..highest (none when highest < lowest).
struct WaveKeySpan {
  int lowest = 0;
  int highest = -1;
  WaveKeyInfo* records = nullptr;

  WaveKeyInfo* Record(int key) const {
    return records && key >= lowest && key <= highest ? &records[key - lowest] : nullptr;
  }
  bool Assigned(int key) const {
    const WaveKeyInfo* r = Record(key);
    return r && r->path[0];
  }
};

// Flags of WaveKeyDefaults.
enum WaveDefaults {
  kDefaultSample = 1,        // start, length and tune 0, hold on
  kDefaultRange = 2,         // no key range
  kDefaultFilter = 4,        // the filter values, filter on
  kDefaultFilterOff = 8,
  kDefaultFilterOnce = 0x10  // the filter values unless they were set before
};
void WaveKeyDefaults(WaveKeyInfo& record, int flags);

// Keeps the assigned keys' ranges within 12 above, inside 0..127 and apart;
// `edited` (or -1) is the key whose range the user changed, which its lower
// neighbour yields to. True when anything changed.
bool WaveMapNormalizeRanges(const WaveKeySpan& span, int edited);

// Loads every assigned key and its range into the wave player, keys that
// link their filter taking it from the nearest unlinked key above, and
// unloads every other key. Errors go to `report` (WavePlayerError by default).
void WaveMapReloadAll(const WaveKeySpan& span, const std::function<void(int code, const WaveKeyInfo*)>& report = {});
void WaveMapUnloadRange(int first, int last);
