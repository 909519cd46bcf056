// Bulk sample copy: 1 GB of 16-bit samples copied forward from one
// hard-disk wave project's sample file into another's in 4 MB steps (with
// the target's overview kept up to date), timed against cp of the same
// bytes in the same run (neither syncs). The files live in TMPDIR and are
// removed afterwards.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/BulkCopy.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;
using bench::Sh;

constexpr LONGLONG kSamples = 512LL * 1024 * 1024;  // 1 GB of 16-bit samples

ProjektInfo* HardDiskProject(const std::string& dir, const char* name) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = kSamples;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_FILE | SI_WAV_FILE | SI_ONE_CHANNEL;
  std::snprintf(params.pp_Name, sizeof params.pp_Name, "%s", name);
  std::snprintf(params.pp_Folder, sizeof params.pp_Folder, "%s", dir.c_str());
  return CreateProjekt(&params);
}

bool FillSource(SampleInfo* si) {
  std::vector<short> block(1 << 20);
  for (LONGLONG at = 0; at < kSamples; at += static_cast<LONGLONG>(block.size())) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<short>((at + static_cast<LONGLONG>(i)) * 7);
    if (!WritePosition(si, block.data(), static_cast<LONG>(block.size() * 2), at * 2)) return false;
  }
  return true;
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder() + "bench_bulk_copy/";
  Sh("rm -rf '" + dir + "'; mkdir -p '" + dir + "'");
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_bulk_copy: no data model root or main frame\n");
    return 1;
  }
  int status = 0;
  ProjektInfo* source = HardDiskProject(dir, "source");
  ProjektInfo* target = HardDiskProject(dir, "target");
  SampleInfo* from = source ? FirstEntry<SampleInfo>(&source->pi_Channels) : nullptr;
  SampleInfo* to = target ? FirstEntry<SampleInfo>(&target->pi_Channels) : nullptr;
  if (!from || !to || !FillSource(from)) {
    std::fprintf(stderr, "bench_bulk_copy: the sample files could not be made\n");
    status = 1;
  } else {
    // The source file as the reference copies it: the same bytes.
    const std::string raw = dir + "raw.bin";
    Sh("dd if='" + std::string(from->si_Extension->sf_Name) + "' of='" + raw + "' bs=1M iflag=skip_bytes skip=" +
       std::to_string(from->si_Extension->sf_DataOffset) + " count=1024");
    auto start = Clock::now();
    const int ran = CopySamplesForward(from, to, 0, 0, kSamples, 0, 0);
    const double ours = Seconds(start);
    start = Clock::now();
    // Neither side waits for the disk: the copy ends in the system's cache.
    const bool copied = Sh("cp '" + raw + "' '" + dir + "copy.bin'");
    const double reference = Seconds(start);
    if (!ran || !copied) {
      std::fprintf(stderr, "bench_bulk_copy: a copy failed\n");
      status = 1;
    } else {
      std::printf("bench bulk-copy-1GB: ours %.2f s, reference %.2f s, ratio %.2f\n", ours, reference,
                  reference / ours);
    }
  }
  if (source) DeleteProjekt(source);
  if (target) DeleteProjekt(target);
  DestroyMainFrameWindow();
  FreeGlobalInfo();
  Sh("rm -rf '" + dir + "'");
  return status;
}
