// What the song tools of the end-to-end runs share: a song file opened the
// way the sequencer opens it (its own document open and song loader,
// headless, alerts printed as "alert TEXT" and answered with their default),
// and the pieces of a Standard MIDI File they write.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/song/SongBlock.h"

namespace songtool {

// The song of `path` as the sequencer's current song; null (with the reason
// on stderr) when the file does not open as a song. Its document in `opened`
// when asked.
inline uint8_t* OpenSong(const char* path, Handle* opened = nullptr) {
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) {
    std::printf("alert %s\n", r.text.c_str());
    return r.defaultButton;
  });
  kestrom::test::SetSongWaits(false);
  RegisterWindowClasses();
  if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
  AllocClassCountTable();
  TheApp().installHook = InstallDocCommands;
  if (!CreateFrameWindow()) {
    std::fprintf(stderr, "%s: no frame window\n", path);
    return nullptr;
  }
  FileSpec spec{};
  PathToFileSpec(path, &spec);
  Handle doc = nullptr;
  int32_t r = OpenDocument(&doc, &spec, 2);
  if (r == 0) r = DocumentOpened(doc, 1, r);
  uint8_t* song = CurrentSong();
  if (r != 0 || !song || GetU32(song) != kSongMagic) {
    std::fprintf(stderr, "%s: not opened as a song (%d)\n", path, static_cast<int>(r));
    return nullptr;
  }
  if (opened) *opened = doc;
  return song;
}

// A variable-length quantity of a MIDI file.
inline void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[5];
  int n = 0;
  b[n++] = v & 0x7F;
  while (v >>= 7) b[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n) out.push_back(b[--n]);
}

// A chunk: its id, its length (big-endian) and its body.
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(id, id + 4);
  const uint32_t n = static_cast<uint32_t>(body.size());
  out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                         static_cast<uint8_t>(n)});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace songtool
