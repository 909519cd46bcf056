// Cables a song file's sequences to a channel strip fader, the way a song
// made elsewhere brings one: reads the song as the sequencer does (its own
// document open and song loader, headless), makes a fader (environment
// type 17) and an instrument (type 0) whose cable leads to it, lets every
// sequence launched in the root folder play through that instrument, and
// saves the song with the program's own Save As to OUT. Exits 2 when the
// file does not open as a song, 3 when nothing was written.
#include <cstdio>

#include "host/user/Scripted.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/editors/tests/tools/SongTool.h"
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
  uint8_t* faderEntry = NewEnvObject(17, -1, -1, 0);
  if (!faderEntry) return 3;
  const int32_t fader = FindTableEntry(kEnvTable, EnvObjectOf(faderEntry));
  uint8_t* instrumentEntry = NewEnvObject(0, fader, -1, 0);
  if (!instrumentEntry) return 3;
  const int32_t instrument = FindTableEntry(kEnvTable, EnvObjectOf(instrumentEntry));
  if (FollowCable(instrument, 0) != fader) return 3;
  int launches = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && GetEventCellCount(e) >= 3) {
      Put16(e + 16, static_cast<uint16_t>(instrument));
      ++launches;
    }
  std::printf("instrument %d cabled to fader %d on %d sequences\n", static_cast<int>(instrument),
              static_cast<int>(fader), launches);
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
