// Times the open of a 20 MB song file (2000 sequences of 850 notes) through
// the running sequencer's document layer, as the File menu opens it: the
// document made and its file read whole, the song loaded and its window
// opened; closed again between rounds. Against `cp` of the same file in the
// same run (each the best of three). The program runs without a display, in
// its own configuration folder.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/SongBenchSupport.h"
#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/shell/AppStart.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

namespace {

constexpr int kRounds = 3;

struct Run {
  std::string path;
  int32_t songBytes = 0;
  double best = 1e30;
  bool ok = false;
};
Run gRun;

double Ms(bench::Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(bench::Clock::now() - since).count();
}

// Inside the program's main loop: opens the song, checks what came in,
// closes it; then ends the program.
void OpenRounds(intptr_t, intptr_t, intptr_t) {
  FileSpec spec{};
  PathToFileSpec(gRun.path.c_str(), &spec);
  gRun.ok = true;
  for (int round = 0; round < kRounds && gRun.ok; ++round) {
    const auto start = bench::Clock::now();
    const int32_t r = OpenSongFile(&spec, 0, 0);
    const double ms = Ms(start);
    uint8_t* song = CurrentSong();
    gRun.ok = r == 0 && CurrentDocument() && song && GetU32(song) == kSongMagic &&
              GetTrueSongSize(song) == gRun.songBytes;
    gRun.best = std::min(gRun.best, ms);
    CloseCurrentDocument(0);
  }
  QuitApplication(0);
}

}  // namespace

int main() {
  const std::string folder = bench::TempFolder() + "bench_song_open_" + std::to_string(getpid());
  std::filesystem::create_directories(folder + "/config");
  setenv("HOST_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("HOST_DISPLAY", "none", 1);
  setenv("HOST_AUDIO", "null", 1);
  setenv("HOST_MIDI", "loopback", 1);
  auto fail = [&](const char* why) {
    std::fprintf(stderr, "bench_song_open: %s\n", why);
    std::filesystem::remove_all(folder);
    return 1;
  };
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
  kestrom::test::SetSongWaits(false);

  // The song file, written as the program saves it.
  gRun.path = folder + "/Bench.MSP";
  {
    Handle block = NewHandleClear(bench::kSongBlockBytes);
    if (!block || !bench::BuildNoteSong(block)) return fail("the song could not be built");
    gRun.songBytes = GetTrueSongSize(CurrentSong());
    if (bench::SaveSongTo(block, gRun.path) != 0) return fail("the song could not be saved");
    ClearCurrentSong();
    DisposeHandle(block);
  }
  const double megabytes = static_cast<double>(std::filesystem::file_size(gRun.path)) / (1 << 20);

  if (!PostJob(OpenRounds, 0, 0, 0)) return fail("the job could not be posted");
  std::string line;
  WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_HIDE);
  if (!gRun.ok) return fail("the song did not open through the document layer");

  double reference = 1e30;
  const std::string copy = "cp '" + gRun.path + "' '" + folder + "/copy.MSP'";
  for (int round = 0; round < kRounds; ++round) {
    const auto start = bench::Clock::now();
    if (!bench::Sh(copy)) return fail("cp failed");
    reference = std::min(reference, Ms(start));
  }
  std::printf("bench song-open-document-%.0fMB: ours %.1f ms, reference %.1f ms, ratio %.2f\n", megabytes, gRun.best,
              reference, reference / gRun.best);
  std::filesystem::remove_all(folder);
  return 0;
}
