// Times the save and the load of a 20 MB song (2000 sequences of 850 notes):
// the song written to its file, read back whole and loaded (relocation,
// integrity check, the load's set-up), against `cp` of the same file in the
// same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/SongBenchSupport.h"
#include "host/kernel/Files.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

using bench::SaveSongTo;

// Reads a song file whole into `data` (sized with room behind) and loads it.
bool LoadFrom(Handle data, const std::string& path) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr), got = 0;
  bool ok = ReadFile(file, data->data, size, &got, nullptr) && got == size;
  CloseHandle(file);
  if (!ok) return false;
  SongLoad(reinterpret_cast<uint8_t*>(data->data), static_cast<int32_t>(size), false,
           static_cast<uint32_t>(GetHandleSize(data)));
  return LoadState().newSongWord == 0;
}

}  // namespace

int main() {
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
  kestrom::test::SetSongWaits(false);
  PrefsBlock()[kPrefsNoRefreshAfterSave] |= 0x08;
  const int32_t size = bench::kSongBlockBytes;
  Handle a = NewHandleClear(size), b = NewHandleClear(size);
  if (!a || !b) {
    std::fprintf(stderr, "bench_song_file: out of memory\n");
    return 1;
  }
  if (!bench::BuildNoteSong(a)) {
    std::fprintf(stderr, "bench_song_file: the song could not be built\n");
    return 1;
  }
  const std::filesystem::path folder = bench::TempFolder() + "song_file";
  std::filesystem::create_directories(folder);
  const std::string first = (folder / "first.MSP").string(), second = (folder / "second.MSP").string(),
                    copy = (folder / "copy.MSP").string();

  if (SaveSongTo(a, first) != 0) {
    std::fprintf(stderr, "bench_song_file: the first save failed\n");
    return 1;
  }
  const double megabytes = static_cast<double>(std::filesystem::file_size(first)) / (1 << 20);

  // Ours: load the file into another block, then save it again.
  double ours = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    if (!LoadFrom(b, first) || SaveSongTo(b, second) != 0) {
      std::fprintf(stderr, "bench_song_file: round %d failed\n", round);
      return 1;
    }
    ours = std::min(ours, Ms(start));
  }
  if (std::filesystem::file_size(second) != std::filesystem::file_size(first)) {
    std::fprintf(stderr, "bench_song_file: the saved song differs in size\n");
    return 1;
  }

  // Reference: cp of the same file.
  const std::string command = "cp '" + first + "' '" + copy + "'";
  double reference = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "bench_song_file: cp failed\n");
      return 1;
    }
    reference = std::min(reference, Ms(start));
  }

  std::printf("bench song-file-load-save-%.0fMB: ours %.1f ms, reference %.1f ms, ratio %.2f\n", megabytes, ours,
              reference, reference / ours);
  std::fflush(stdout);
  ClearCurrentSong();
  DisposeHandle(a);
  DisposeHandle(b);
  std::filesystem::remove_all(folder);
  return 0;
}
