// Reads a song file as the sequencer does (its own document open and song
// loader, headless) and prints its tempo list and the notes of the
// sequences launched in its root folder:
//   "tempo BAR BEAT TICK BPM*10000"
//   "note TICKS PITCH VELOCITY LENGTH" (ticks from bar 1, 960 a quarter)
//   "control TICKS CHANNEL NUMBER VALUE" (channels from 1)
// With a second argument the same is written there as a Standard MIDI File
// (format 1, 960 ticks a quarter: track 0 the tempo events as set_tempo
// meta events, track 1 the notes on channel 1), for readers outside the
// program. Exits 2 when the file does not open as a song.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/editors/tests/tools/SongTool.h"

namespace {

struct Timed {
  int64_t tick;
  int order;  // note-offs before note-ons at one tick
  std::vector<uint8_t> bytes;
};

using songtool::PutVarLen;

std::vector<uint8_t> Track(std::vector<Timed> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const Timed& a, const Timed& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  std::vector<uint8_t> data;
  int64_t last = 0;
  for (const Timed& t : events) {
    PutVarLen(data, static_cast<uint32_t>(t.tick - last));
    last = t.tick;
    data.insert(data.end(), t.bytes.begin(), t.bytes.end());
  }
  data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
  return songtool::Chunk("MTrk", data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s SONG [OUT.mid]\n", argv[0]);
    return 1;
  }
  uint8_t* song = songtool::OpenSong(argv[1]);
  if (!song) return 2;
  std::vector<Timed> tempos, notes;
  uint8_t* tempoList = SongTableEntryOrNullOf(song, kTempoTable, 0);
  if (tempoList && tempoList != NullObject(song))
    for (uint8_t* e = FirstHead(ObjectEvents(tempoList)); e; e = NextEvent(e)) {
      if ((e[0] & 0xF0) != 0x60 || (e[5] & 0x7F) != 0x7F || GetEventCellCount(e) < 3) continue;
      const int64_t ticks = ((Get32(e) & kPositionMask) - kBar1) >> 8;
      const uint32_t tempo = GetU32(e + 2 * kCellSize) & 0x7FFFFFFF;
      std::printf("tempo %lld %lld %lld %u\n", static_cast<long long>(ticks / 3840 + 1),
                  static_cast<long long>(ticks % 3840 / 960 + 1), static_cast<long long>(ticks % 960), tempo);
      // Microseconds a quarter: 60e6 / (tempo / 10000).
      const uint32_t us = tempo ? static_cast<uint32_t>((600000000000LL + tempo / 2) / tempo) : 500000;
      tempos.push_back(Timed{ticks, 0, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
                                        static_cast<uint8_t>(us)}});
    }
  uint8_t* root = GetSeq(kRootFolder);
  for (uint8_t* l = root ? FirstHead(ObjectEvents(root)) : nullptr; l; l = NextEvent(l)) {
    if (l[0] != kStatusLaunch) continue;
    const int32_t seq = Get16(l + 12);
    uint8_t* o = seq > 0 ? GetSeq(seq) : nullptr;
    if (!o || o == NullObject(song)) continue;
    const int64_t start = (LaunchTime(kRootFolder, static_cast<int32_t>(Get32(l) & kPositionMask)) - kBar1) >> 8;
    for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
      const int64_t at = start + (((Get32(e) & kPositionMask) - kBar1) >> 8);
      if ((e[0] & 0xF0) == 0xB0) {
        std::printf("control %lld %d %d %d\n", static_cast<long long>(at), (e[0] & 0x0F) + 1, e[5] & 0x7F, e[4] & 0x7F);
        continue;
      }
      if ((e[0] & 0xF0) != 0x90 || (e[4] & 0x7F) == 0) continue;
      const int64_t length = GetEventLength(e) >> 8;
      const uint8_t pitch = e[5] & 0x7F, velocity = e[4] & 0x7F;
      std::printf("note %lld %d %d %lld\n", static_cast<long long>(at), pitch, velocity,
                  static_cast<long long>(length));
      notes.push_back(Timed{at, 1, {0x90, pitch, velocity}});
      notes.push_back(Timed{at + length, 0, {0x80, pitch, 0}});
    }
  }
  if (argc == 3) {
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 960 >> 8, 960 & 0xFF};
    for (const std::vector<uint8_t>& t : {Track(tempos), Track(notes)}) file.insert(file.end(), t.begin(), t.end());
    FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "%s: not written\n", argv[2]);
      return 3;
    }
  }
  return 0;
}
