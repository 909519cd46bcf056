// Writes the seed files the project-file fuzzer starts from: a virtual
// project with objects, envelopes, ranges, markers and a mixer slot, the
// RAM wave project it plays, and a mixer setup. Each seed starts with the
// fuzzer's choice byte. Usage: project_seeds FOLDER
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host/base/Strings.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/WaveProjectChunks.h"

namespace {

// Copies `from` to `to` with the choice byte in front, then deletes `from`, so only the prefixed
// copy stays in the folder. A missing or unreadable source reads as no bytes and fails just like
// an empty one.
bool Seed(const std::string& from, const std::string& to, char choice) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.empty()) return false;
  // The temporary stream closes at the end of this statement, so the copy is flushed before the
  // source is removed.
  std::ofstream(to, std::ios::binary) << choice << bytes;
  std::remove(from.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) return 1;
  ProjectParams w{};
  w.pp_Kind = PROJECT_WAVE;
  w.pp_Channels = 1;
  w.pp_Rate = 44100;
  w.pp_Sample.sp_Length = 2000;
  w.pp_Sample.sp_Bits = 16;
  w.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  host::CopyBounded(w.pp_Name, sizeof w.pp_Name, "seed");
  host::CopyBounded(w.pp_Folder, sizeof w.pp_Folder, dir);
  ProjektInfo* wave = CreateProjekt(&w);
  ProjectParams v{};
  v.pp_Kind = PROJECT_VIP;
  v.pp_Channels = 2;
  v.pp_Rate = 44100;
  v.pp_Sample.sp_Length = 10000;
  v.pp_Sample.sp_Bits = 16;
  v.pp_TemplateIndex = 9;
  v.pp_Tempo = 120.0;
  v.pp_Resolution = 384;
  host::CopyBounded(v.pp_Name, sizeof v.pp_Name, "seed.vip");
  host::CopyBounded(v.pp_Folder, sizeof v.pp_Folder, dir);
  ProjektInfo* vip = CreateProjekt(&v);
  if (!wave || !vip) return 1;
  SampleInfo* track = FirstEntry<SampleInfo>(&vip->pi_Channels);
  // Two objects of 1000 samples with a gap of 500 between them: k = 0 covers 0 to 1000 and plays
  // source 0 to 1000, k = 1 covers 1500 to 2500 and plays source 100 to 1100. Both stay inside the
  // wave's 2000 samples and the project's 10000.
  for (int k = 0; k < 2; ++k) {
    PlayListEntry* o = CreatePlayListEntry("SEED", __LINE__);
    o->ple_PI = wave;
    o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
    o->ple_StartZeit = k * 1500;
    o->ple_EndZeit = k * 1500 + 1000;
    o->ple_SourceStart = 100 * k;
    o->ple_SourceEnd = 100 * k + 1000;
    o->ple_FadeInLength = 10;
    o->ple_TimeStamp = -1;
    // The object counts as a user of the wave channel it plays, so ple_SI has to be set before
    // this call.
    LockSample(o->ple_SI);
    InsertObjectSorted(o, track);
    UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  }
  InsertRubberPoint(track, 100, 20000, 0, 0);
  NewRangeEntry(vip, RangeParams{10, 500, -1, 1, "Take 1"});
  NewCursorEntry(vip, 700, "Mark");
  NewRangeEntry(wave, RangeParams{10, 50, -1, 1, "r"});
  NewCursorEntry(wave, 70, "m");
  SaveMixerSlot(vip, 1);
  const std::string vipPath = dir + "/seed.vip", rapPath = dir + "/seed.RAP", mixPath = dir + "/seed.MIX";
  int ok = WriteProjectFile(vip, vipPath.c_str(), 0, 0) && WriteProjectFile(wave, rapPath.c_str(), 0, 0) &&
           SaveMixerSetup(vip, mixPath.c_str(), -1);
  // The fuzzer takes bit 0 of the choice byte as "load into the target" and the five bits above it
  // as reader flags. 0x00 thus loads without a target and with flags 0; 0x03 gives the mixer setup
  // the target and flags 1.
  if (!ok || !Seed(vipPath, dir + "/project-vip", 0x00) || !Seed(rapPath, dir + "/project-rap", 0x00) ||
      !Seed(mixPath, dir + "/project-mix", 0x03))
    return 1;
  // The virtual project goes first because its objects still hold the wave's channel.
  DeleteProjekt(vip);
  DeleteProjekt(wave);
  return 0;
}
