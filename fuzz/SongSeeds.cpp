// Writes seed inputs for the song fuzzers into a folder: a new song with
// sequences, launches, notes and tempo changes, in both byte orders. The
// song is one the program loads without a word: the program checks that
// before it writes, and fails when it does not.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/ByteOrder.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/Tempo.h"

namespace {

bool Write(const std::string& path, uint8_t answers, const uint8_t* bytes, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fputc(answers, f);
  bool ok = std::fwrite(bytes, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

uint8_t* AddLaunch(int32_t folder, int32_t position, int track, int32_t seq) {
  uint8_t* e = InsertEventCells(GetSeq(folder), 4, position | kStatusLaunch, 0);
  InitLaunchEvent(e, track, seq, 64);
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 1; });
  const int32_t size = 16384;
  Handle h = NewHandleClear(size);
  uint8_t* block = reinterpret_cast<uint8_t*>(h->data);
  AttachSongBlock(block, size);
  NewEmptySong();
  StructLock();
  // A sequence is launched from one place only: the folder plays one, the
  // root the folder and another.
  int32_t inner = static_cast<int32_t>(NewSeqSlot() - TableStart(block, kSeqTable));
  int32_t second = static_cast<int32_t>(NewSeqSlot() - TableStart(block, kSeqTable));
  int32_t folder = static_cast<int32_t>(NewSeqSlot() - TableStart(block, kSeqTable));
  InsertTrack(folder, -1, 64);
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  auto note = [](int32_t seq, int32_t position, int key) {
    uint8_t* n = InsertEventCells(GetSeq(seq), 2, position | 0x90, 0);
    n[0] = 0x90;
    n[5] = static_cast<uint8_t>(key);
    n[4] = 100;
    Put32(n + 6, kDefaultNoteLengthCell);
  };
  for (int i = 0; i < 8; ++i) note(inner, kBar1 + i * 0x3C000, 60 + i);
  for (int i = 0; i < 4; ++i) note(second, kBar1 + i * 0x78000, 48 + i);
  uint8_t* sysex = InsertEventCells(GetSeq(inner), 3, (kBar1 + 0x80000) | 0xF0, 0);
  sysex[0] = 0xF0;
  Put32(sysex + 6, 0x80010203u);
  Put32(sysex + 12, 0x81040506u);
  AddLaunch(folder, kBar1, 1, inner);
  AddLaunch(kRootFolder, kBar1, 1, folder);
  AddLaunch(kRootFolder, kBar1 + 0xF0000, 2, second);
  StructUnlock();
  InsertTempoChange(0, kBar1 + 0x3C0000, 0, 1400000, 1, false);

  const size_t used = static_cast<size_t>(UsedEnd(block) - block) + 6;
  ClearCurrentSong();
  // The song is loaded as the program loads a file and written as it saves
  // one (with what the load completes, such as the environment); that file
  // must load again without a word.
  int alerts = 0;
  kestrom::test::SetAlertResponder([&alerts](const kestrom::test::AlertRecord& r) {
    std::fprintf(stderr, "song_seeds: loading the seed song shows %s\n", r.text.c_str());
    ++alerts;
    return 1;
  });
  kestrom::test::SetSongWaits(false);
  auto loadAndSave = [](const uint8_t* bytes, size_t count) {
    const uint32_t room = 120000;
    Handle copy = NewHandleClear(static_cast<int32_t>(room));
    std::memcpy(copy->data, bytes, count);
    auto* song = reinterpret_cast<uint8_t*>(copy->data);
    SongLoad(song, static_cast<int32_t>(count), false, room);
    std::vector<uint8_t> saved;
    if (CurrentSong() == song && !LoadState().newSongWord) {
      PrepareSongForWrite(0);
      saved.assign(song, song + GetTrueSongSize(song));
    }
    unbuild_memory();
    ClearCurrentSong();
    DisposeHandle(copy);
    LoadState() = SongLoadState{};
    return saved;
  };
  const std::vector<uint8_t> saved = loadAndSave(block, used);
  const bool again = !saved.empty() && !loadAndSave(saved.data(), saved.size()).empty();
  if (!again || alerts) {
    std::fprintf(stderr, "song_seeds: the seed song does not load cleanly\n");
    return 1;
  }
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 1; });
  std::string dir = argv[1];
  bool ok = Write(dir + "/song-new", 0x00, saved.data(), saved.size()) &&
            Write(dir + "/song-control", 0xC5, saved.data(), saved.size());
  // The same song as the other byte order writes it: only its header and
  // section pointers are turned here, enough for the conversion to start.
  std::vector<uint8_t> other(saved);
  SwapByLayout(other.data(), kestrom::LayoutString(kestrom::Layout::SongHeader));
  SwapByLayout(other.data() + kSongRecordSize, kestrom::LayoutString(kestrom::Layout::SongHeader));
  SwapFields(other.data() + kSectionPointers, kSwapLong, kSectionCount);
  ok = ok && Write(dir + "/song-swapped", 0x2A, other.data(), other.size());
  DisposeHandle(h);
  return ok ? 0 : 1;
}
