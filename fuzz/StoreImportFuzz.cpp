// Fuzzes the readers of the editor's foreign and older arrangement files:
// edit decision lists and the play list and virtual project streams of the
// older formats. The first input byte chooses the reader; the rest is the
// file. Every project a read made is taken down again.
//
// Speed: about 120 to 200 inputs a second, not 1000. Each virtual project a
// read makes is a whole project with its master effect chain (the denoiser
// and its noise prints are built for it), and every source the file names
// is looked for on disk, with the folder scanned for a name that differs in
// case only.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/InputFile.h"
#include "host/base/Strings.h"
#include "host/mm/Mmio.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EdlImport.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OldProjectFormats.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/tests/RamProjectParams.h"

namespace {

std::string gFolder;

bool Setup() {
  std::string pattern = "/tmp/fuzz-importXXXXXX";
  if (const char* t = std::getenv("TMPDIR"); t && *t) pattern = std::string(t) + "/fuzz-importXXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  gFolder = pattern;
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) return false;
  host::CopyBounded(g_Settings.VipDirectory, MAX_PATH, gFolder);
  // A source wave project that lists and streams can name ("src" here).
  ProjectParams w = RamProjectParams(PROJECT_WAVE, 1, 1000, "src", gFolder, 0, 0);
  return CreateProjekt(&w) != nullptr;
}

void DeleteVipsAndNewWaves() {
  while (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips)) DeleteProjekt(v);
  for (;;) {
    ProjektInfo* victim = nullptr;
    for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w && !victim; w = NextEntry(w))
      if (std::string(w->pi_Name) != "src") victim = w;
    if (!victim) break;
    DeleteProjekt(victim);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) __builtin_trap();
  if (size < 1 || size > (1u << 20)) return 0;
  char name[MAX_PATH];
  HMMIO file = OpenFuzzInput(gFolder + "/input.bin", data, size, name);
  if (!file) return 0;
  // Sources that are found nowhere are skipped; objects behind their source
  // are dropped (Continue).
  host::test::ResetScripts();
  for (int i = 0; i < 16; ++i) {
    host::test::DialogAnswer skip;
    skip.button = 5;
    host::test::PushDialogAnswer(IDD_THREE_BUTTON_REQUESTER, skip);
    host::test::DialogAnswer go;
    go.button = 1;
    host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, go);
  }
  switch (data[0] % 3) {
    case 0: ImportEdl(file, "input.edl", name, 0); break;
    case 1: ReadPlayFile(file, name, 0); break;
    default: ReadOldVipFile(file, name, 0); break;
  }
  mmioClose(file, 0);
  DeleteVipsAndNewWaves();
  host::test::TakeMessageBoxRecords();
  host::test::TakeDialogRecords();
  host::test::TakeFileDialogRecords();
  return 0;
}
