// Building the overview of a 1 hour stereo WAV (16-bit, 44.1 kHz) with the
// sequencer's background overview pass, run to its end the way its Finish
// answer runs it (the job's pauses between blocks skipped), against
// `sox f.wav -n stat` reading and measuring the same file.
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty()) return 1;
  const std::string wav = dir + "hour.wav";
  if (!bench::Sh("sox -n -r 44100 -b 16 -c 2 '" + wav + "' synth 3600 whitenoise vol 0.5")) {
    std::fprintf(stderr, "sox cannot make the file\n");
    return 1;
  }
  Handle block = NewHandleClear(1 << 20);
  AttachSongBlock(reinterpret_cast<uint8_t*>(block->data), static_cast<uint32_t>(GetHandleSize(block)));
  NewEmptySong();
  FileSpec spec{};
  PathToFileSpec(wav.c_str(), &spec);
  const int32_t id = AddAudioFileToSong(&spec);  // queues the pass
  if (id < 0) return 1;
  double ours = 1e9;
  for (int pass = 0; pass < 2; ++pass) {
    const auto t0 = bench::Clock::now();
    if (pass > 0 && !CreateOverview(id, true)) return 1;
    int64_t now = 0;
    while (BackgroundJobCount() > 0) {
      now += 16 * 8;
      host::test::SetTickOffset(now);
      RunBackgroundStep();
    }
    ours = std::min(ours, bench::Seconds(t0));
  }
  uint8_t* r = GetAudioFile(id);
  if (!r || AF32(r, AF::OverviewSize) != OverviewSizeFor(AF32(r, AF::Frames))) {
    std::fprintf(stderr, "no whole overview\n");
    return 1;
  }
  double reference = 1e9;
  for (int pass = 0; pass < 2; ++pass) {
    const auto t0 = bench::Clock::now();
    if (!bench::Sh("sox '" + wav + "' -n stat")) return 1;
    reference = std::min(reference, bench::Seconds(t0));
  }
  bench::Sh("rm -rf '" + dir + "'");
  std::printf("bench kestrom-overview-1h-stereo: ours %.2f s, reference %.2f s, ratio %.4f\n", ours, reference,
              reference / ours);
  return 0;
}
