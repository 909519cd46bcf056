// Prints the notes of a song file's root-folder sequences as the sequencer
// reads it (its own document open and song loader, headless): one line per
// note "note NAME tick T pitch P velocity V length L", ticks from bar 1 in
// song time at 960 a quarter, then "selected NAME tick T pitch P" when the
// note is selected, and the song's first tempo as "tempo BPM".
// With a second argument, writes the same notes and tempo as a Standard
// MIDI File (format 1, 960 ticks a quarter, a track per sequence) there.
// Exits 2 when the file does not open as a song.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/editors/tests/tools/SongTool.h"

namespace {

struct Note {
  int32_t tick, length;
  int pitch, velocity, channel;
};

using songtool::Chunk;

void PutBig(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteSmf(const char* path, int32_t tempo, const std::map<std::string, std::vector<Note>>& tracks) {
  std::vector<uint8_t> file = Chunk("MThd", {0, 1, 0, static_cast<uint8_t>(tracks.size() + 1), 0x03, 0xC0});
  std::vector<uint8_t> first{0, 0xFF, 0x51, 3};
  PutBig(first, static_cast<uint32_t>(600000000000LL / tempo), 3);
  first.insert(first.end(), {0, 0xFF, 0x2F, 0});
  const std::vector<uint8_t> c = Chunk("MTrk", first);
  file.insert(file.end(), c.begin(), c.end());
  for (const auto& [name, notes] : tracks) {
    std::multimap<int64_t, std::vector<uint8_t>> events;  // tick*2 + (on: 1, off: 0)
    for (const Note& n : notes) {
      events.insert({int64_t{n.tick} * 2 + 1, {static_cast<uint8_t>(0x90 | n.channel), static_cast<uint8_t>(n.pitch),
                                               static_cast<uint8_t>(n.velocity)}});
      events.insert({int64_t{n.tick + n.length} * 2, {static_cast<uint8_t>(0x80 | n.channel),
                                                      static_cast<uint8_t>(n.pitch), 0}});
    }
    std::vector<uint8_t> body{0, 0xFF, 0x03, static_cast<uint8_t>(name.size())};
    body.insert(body.end(), name.begin(), name.end());
    int64_t at = 0;
    for (const auto& [key, bytes] : events) {
      songtool::PutVarLen(body, static_cast<uint32_t>(key / 2 - at));
      at = key / 2;
      body.insert(body.end(), bytes.begin(), bytes.end());
    }
    body.insert(body.end(), {0, 0xFF, 0x2F, 0});
    const std::vector<uint8_t> t = Chunk("MTrk", body);
    file.insert(file.end(), t.begin(), t.end());
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s SONG [MIDIFILE]\n", argv[0]);
    return 1;
  }
  uint8_t* song = songtool::OpenSong(argv[1]);
  if (!song) return 2;
  const uint8_t* tempoEvent = GetTempoEventAt(kBar1, song);
  const int32_t tempo = tempoEvent ? static_cast<int32_t>(GetU32(tempoEvent + 12) & 0x7FFFFFFF) : kDefaultTempo;
  std::printf("tempo %.4f\n", tempo / 10000.0);
  std::map<std::string, std::vector<Note>> tracks;
  uint8_t* root = GetSeq(kRootFolder);
  for (uint8_t* e = root ? FirstHead(ObjectEvents(root)) : nullptr; e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch) continue;
    const int32_t seq = Get16(e + 12);
    if (!SeqUsable(seq) || IsFolder(seq)) continue;
    const char* raw = reinterpret_cast<const char*>(GetSeq(seq) + SeqField::Name);
    std::string name(raw, strnlen(raw, kSeqNameLength - 1));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    if (name.empty()) name.push_back('-');
    const int32_t start = GetSeqStart(seq);
    for (uint8_t* n = FirstHead(ObjectEvents(GetSeq(seq))); n; n = NextEvent(n)) {
      if ((n[0] & 0xF0) != kStatusNote || n[4] == 0) continue;
      const int32_t tick = ((Get32(n) & ~0xFF) + start - kBar1) >> 8;
      const Note note{tick, GetEventLength(n) >> 8, EventData1(n), n[4], n[0] & 0x0F};
      tracks[name].push_back(note);
      std::printf("note %s tick %d pitch %d velocity %d length %d\n", name.c_str(), note.tick, note.pitch,
                  note.velocity, note.length);
      if (IsSelected(n)) std::printf("selected %s tick %d pitch %d\n", name.c_str(), note.tick, note.pitch);
    }
  }
  if (argc == 3 && !WriteSmf(argv[2], tempo, tracks)) {
    std::fprintf(stderr, "%s: not written\n", argv[2]);
    return 3;
  }
  return 0;
}
