// Times the import of a 5 MB Standard MIDI File (16 tracks of 54 000 notes,
// running status, note-offs as velocity-0 note-ons) through the import
// driver into a new song, against libsmf loading the same bytes from memory
// into its event lists in the same run (each the best of three, the two
// sides in turn).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongImport.h"

#include <smf.h>

namespace {

using Clock = std::chrono::steady_clock;

// At most 16, because the track index goes into the low four bits of the note-on status byte as
// its channel.
constexpr int kTracks = 16;
constexpr int kNotes = 54000;
constexpr int kRounds = 3;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Appends the high byte first, as chunk lengths in a MIDI file require: 324005 (0x0004F1A5) goes
// in as 00 04 F1 A5.
void Be32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

std::vector<uint8_t> BuildFile() {
  // Format 1, and a division of 0x01E0 = 480 ticks per quarter note.
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x01, 0xE0};
  for (int t = 0; t < kTracks; ++t) {
    // The first note's delta time and the track's one note-on status byte; the loop therefore
    // skips the delta when n is 0.
    std::vector<uint8_t> e = {0x00, static_cast<uint8_t>(0x90 | t)};
    for (int n = 0; n < kNotes; ++n) {
      // Keys stay within 36..95 and velocities within 40..119: below 0x80, so no data byte reads
      // as a status byte, and never 0, which would turn the note-on into a note-off. For t = 0, n
      // = 1 gives key 43, velocity 41.
      const uint8_t key = static_cast<uint8_t>(36 + (n * 7 + t) % 60);
      if (n) e.push_back(0x3C);
      e.insert(e.end(), {key, static_cast<uint8_t>(40 + n % 80), 0x3C, key, 0});
    }
    e.insert(e.end(), {0x00, 0xFF, 0x2F, 0x00});
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    // The length is known only once the events are complete, hence the separate buffer: 2 + 54000
    // * 6 - 1 + 4 = 324005 bytes.
    Be32(b, static_cast<uint32_t>(e.size()));
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

}  // namespace

int main() {
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
  const std::vector<uint8_t> bytes = BuildFile();
  const std::filesystem::path path = bench::TempFolder() + "bench-smf-import.mid";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "bench_smf_import: the file could not be written\n");
      return 1;
    }
  }
  Handle file = NewHandle(static_cast<int32_t>(bytes.size()));
  if (!file) {
    std::fprintf(stderr, "bench_smf_import: out of memory\n");
    return 1;
  }
  std::memcpy(file->data, bytes.data(), bytes.size());

  double ours = 1e30, reference = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    Handle song = nullptr;
    auto start = Clock::now();
    const int r = RunSongImport(&song, file, true, false);
    // Taken before the clean-up, so releasing the song doesn't count; the libsmf side does the
    // same.
    const double ms = Ms(start);
    if (r != 0) {
      std::fprintf(stderr, "bench_smf_import: the import failed\n");
      return 1;
    }
    ours = std::min(ours, ms);
    ClearCurrentSong();
    DisposeHandle(song);

    start = Clock::now();
    smf_t* smf = smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size()));
    const double peer = Ms(start);
    // Read before smf_delete frees the structure; a null result counts as a failed load.
    const bool whole = smf && smf->number_of_tracks == kTracks;
    if (smf) smf_delete(smf);
    if (!whole) {
      std::fprintf(stderr, "bench_smf_import: libsmf did not load the file\n");
      return 1;
    }
    reference = std::min(reference, peer);
  }
  std::filesystem::remove(path);
  // The size in the name follows the data: 5184222 bytes print as 5MB. A ratio above 1 means the
  // import was faster than libsmf.
  std::printf("bench smf-import-%.0fMB: ours %.1f ms, reference %.1f ms, ratio %.2f\n", bytes.size() / 1e6, ours,
              reference, reference / ours);
  DisposeHandle(file);
  return 0;
}
