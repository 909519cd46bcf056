// What the song fuzzers share: alerts answered from the input's first byte
// (one bit per alert for two-button alerts, more for larger ones), and a
// walk over every event list of the current song.
#pragma once

#include <cstdint>

#include "kestrom/platform/Alerts.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/SongBlock.h"

namespace songfuzz {

inline uint8_t gAnswers = 0;
inline int gAlertCount = 0;
inline int gAnswerBits = 1;  // bits of gAnswers used per alert

// Starts a run: the answers come from `first`.
inline void StartAnswers(uint8_t first, int bitsPerAlert) {
  gAnswers = first;
  gAlertCount = 0;
  gAnswerBits = bitsPerAlert;
}

inline int Answer(const kestrom::test::AlertRecord& r) {
  int n = static_cast<int>(r.parsed.buttons.size());
  if (n <= 1) return 1;
  const int mask = (1 << gAnswerBits) - 1;
  return 1 + ((gAnswers >> (gAlertCount++ % 8)) & mask) % n;
}

// Once per fuzzer run: alerts are answered by Answer; with `noSongWaits`
// song loading never waits.
inline void PrepareOnce(bool noSongWaits) {
  static const bool ready = [noSongWaits] {
    kestrom::test::SetAlertResponder(Answer);
    if (noSongWaits) kestrom::test::SetSongWaits(false);
    return true;
  }();
  (void)ready;
}

// Walks every list of every event-list table and measures what it finds;
// `deep` also measures spans, list lengths and searches each list.
inline void WalkSong(bool deep = true) {
  uint8_t* song = CurrentSong();
  for (int table : {1, 3, 16, 22, 23}) {
    for (int32_t n = 0; n + 4 <= TableSize(table); n += 4) {
      uint8_t* o = SeqTableEntryOrNull(table, n);
      ObjectLength(song, table, o);
      uint8_t* list = ObjectEvents(o);
      if (deep) {
        ObjectSpan(song, o);
        GetEventListLength(list);
      }
      for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
        GetEventCellCount(e);
        if (deep && IsLengthEvent(e)) GetEventLength(e);
      }
      if (deep) {
        FindLastEventAtOrBefore(list, 0x7E000000);
        SeqEmpty(table, n);
      }
    }
  }
}

}  // namespace songfuzz
