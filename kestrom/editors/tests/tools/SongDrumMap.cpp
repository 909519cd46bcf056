// Gives a song file's drum sequences a drum-mapped instrument, the way a
// song made elsewhere brings one: reads the song as the sequencer does (its
// own document open and song loader, headless), makes a mapped instrument
// (environment type 5) whose keys have the engine's names but for 36 and 38,
// named "Big Kick" and "Snare", lets every sequence launched in the root folder
// play through it, and saves the song with the program's own Save As to
// OUT. Exits 2 when the file does not open as a song, 3 when nothing was
// written.
#include <cstdio>
#include <cstring>

#include "host/user/Scripted.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/editors/tests/tools/SongTool.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SONG OUT\n", argv[0]);
    return 1;
  }
  Handle doc = nullptr;
  if (!songtool::OpenSong(argv[1], &doc) || !doc) return 2;
  // The engine names a new mapped instrument's keys; two are renamed.
  uint8_t* entry = NewEnvObject(5, -1, -1, kMappedBodySize);
  if (!entry) return 3;
  const int32_t number = FindTableEntry(kEnvTable, EnvObjectOf(entry));
  if (!SetMappedKeyName(number, 36, "Big Kick") || !SetMappedKeyName(number, 38, "Snare")) return 3;
  int launches = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && GetEventCellCount(e) >= 3) {
      Put16(e + 16, static_cast<uint16_t>(number));
      ++launches;
    }
  std::printf("mapped instrument %d on %d sequences\n", static_cast<int>(number), launches);
  host::test::FileDialogAnswer answer;
  answer.files = {argv[2]};
  host::test::PushFileDialogAnswer(answer);
  const int32_t r = SaveDocument(doc, 1);
  if (r != 0) {
    std::fprintf(stderr, "%s: not written (%d)\n", argv[2], static_cast<int>(r));
    return 3;
  }
  return 0;
}
