// Prints the objects of a song file's root folder as the sequencer reads
// it (its own document open and song loader, headless): one line per object
// "object NAME track T bar B beat Q tick K length L" in the folder's order,
// positions counted from bar 1 in 4/4 at 960 ticks a quarter.
// Exits 2 when the file does not open as a song.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/base/Config.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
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

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SONG\n", argv[0]);
    return 1;
  }
  uint8_t* song = songtool::OpenSong(argv[1]);
  if (!song) return 2;
  uint8_t* root = GetSeq(kRootFolder);
  constexpr int32_t kTicksPerBar = 3840;
  for (uint8_t* e = root ? FirstHead(ObjectEvents(root)) : nullptr; e; e = NextEvent(e)) {
    if ((e[0] & 0xF0) != 0x20) continue;
    const int32_t seq = Get16(e + 12);
    const int track = -static_cast<int16_t>(Get16(e + 14));
    const int32_t ticks = (LaunchTime(kRootFolder, static_cast<int32_t>(Get32(e) & kPositionMask)) - kBar1) >> 8;
    const int32_t length = seq > 0 ? GetSeqLength(seq) >> 8 : 0;
    std::string name;
    if (uint8_t* o = seq > 0 ? GetSeq(seq) : nullptr; o && o != NullObject(song)) {
      const char* raw = reinterpret_cast<const char*>(o + SeqField::Name);
      name.assign(raw, strnlen(raw, kSeqNameLength - 1));
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name)
      if (c == ' ') c = '_';
    if (name.empty()) name = "-";
    std::printf("object %s track %d bar %d beat %d tick %d length %d\n", name.c_str(), track,
                ticks / kTicksPerBar + 1, ticks % kTicksPerBar / 960 + 1, ticks % 960, length);
  }
  return 0;
}
