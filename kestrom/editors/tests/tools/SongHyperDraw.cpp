// Gives a song file's sequences a Hyper Draw lane, the way a song made
// elsewhere brings one: reads the song as the sequencer does (its own
// document open and song loader, headless), sets the lane of every sequence
// launched in the root folder to TYPE (a controller number, or 133 for the
// notes' velocities) on its instrument's channel, and saves the song with
// the program's own Save As to OUT. Exits 2 when the file does not open as
// a song, 3 when nothing was written.
#include <cstdio>
#include <cstdlib>

#include "host/user/Scripted.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/editors/tests/tools/SongTool.h"
#include "kestrom/editors/HyperDraw.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SONG OUT TYPE\n", argv[0]);
    return 1;
  }
  Handle doc = nullptr;
  if (!songtool::OpenSong(argv[1], &doc) || !doc) return 2;
  const int type = std::atoi(argv[3]);
  int lanes = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch)
      if (uint8_t* s = HyperDrawSetting(GetLaunchSeq(e))) {
        s[2] = 0;
        s[3] = static_cast<uint8_t>(type);
        ++lanes;
      }
  std::printf("hyper draw lane %d on %d sequences\n", type, lanes);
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
