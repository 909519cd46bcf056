// Fuzzes the reader of the editor's project files with what such a file may
// hold: the header query, the full reader (virtual projects, wave projects,
// mixer setups, object files into a target project) and, for RIFF "WAVE"
// input, the WAV metadata reader. Every load ends with a project or none,
// and every project it made is taken down again. The first input byte
// chooses the target and the reader flags.
//
// Speed: about 600 inputs a second from the seed projects under load (some
// thousand from short inputs), not more. Each project the reader makes is
// a real one: its master effect chain builds the denoiser and its noise
// print tables, and a target that took part is made again the same way; a
// project file that names a missing file asks its question through a real
// dialog; and the sanitizer's zero-filled allocations for a project's
// buffers cost a page fault per page. The input's own file was once the
// largest cost: rewriting it by truncation made ext4 write it out on each
// close, so it is made anew instead (fuzz/InputFile.h).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/InputFile.h"
#include "host/base/Strings.h"
#include "host/mm/Mmio.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/WavMetadata.h"
#include "trelvo/store/tests/RamProjectParams.h"

namespace {

std::string gFolder;
ProjektInfo* gTarget = nullptr;

ProjektInfo* MakeTarget() {
  ProjectParams p{};
  p.pp_Kind = PROJECT_VIP;
  p.pp_Channels = 4;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 100000;
  p.pp_Sample.sp_Bits = 16;
  p.pp_TemplateIndex = 9;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, "target.vip");
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, gFolder);
  return CreateProjekt(&p);
}

// Deletes every project but the target: virtual projects first, their
// objects hold users of the wave channels.
void DeleteOthers() {
  for (;;) {
    ProjektInfo* victim = nullptr;
    for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v && !victim; v = NextEntry(v))
      if (v != gTarget) victim = v;
    if (!victim) break;
    DeleteProjekt(victim);
  }
  while (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects)) DeleteProjekt(w);
}

bool Setup() {
  char pattern[] = "/tmp/fuzz-projectXXXXXX";
  if (const char* t = std::getenv("TMPDIR"); t && *t) {
    static std::string custom = std::string(t) + "/fuzz-projectXXXXXX";
    if (!mkdtemp(custom.data())) return false;
    gFolder = custom;
  } else {
    if (!mkdtemp(pattern)) return false;
    gFolder = pattern;
  }
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) return false;
  gTarget = MakeTarget();
  return gTarget != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) __builtin_trap();
  if (size < 1 || size > (1u << 20)) return 0;
  char name[MAX_PATH];
  HMMIO file = OpenFuzzInput(gFolder + "/input.vip", data, size, name);
  if (!file) return 0;
  ReadProjectHeader(name, file, 1);
  ReadProjectHeader(name, file, 2);
  const uint8_t choice = data[0];
  ProjektInfo* target = (choice & 0x1) ? gTarget : nullptr;
  const DWORD flags = (choice >> 1) & 0x1F;
  // A file of the project that is found nowhere is skipped a few times,
  // then the load is cancelled (unanswered, the question would search).
  host::test::ResetScripts();
  for (int i = 0; i < 12; ++i) {
    host::test::DialogAnswer answer;
    answer.button = i < 4 ? 5 : 2;
    host::test::PushDialogAnswer(IDD_THREE_BUTTON_REQUESTER, answer);
  }
  ProjektInfo* p = ReadProjectFile(name, file, 0, target, flags);
  if (p && p != target) DeleteProjekt(p);
  if (size >= 13 && std::string(reinterpret_cast<const char*>(data) + 9, 4) == "WAVE") {
    ProjectParams w = RamProjectParams(PROJECT_WAVE, 1, 1000, "meta", gFolder, 0, 0);
    if (ProjektInfo* wave = CreateProjekt(&w)) ReadWavMetadataChunks(wave, file, nullptr);
  }
  mmioClose(file, 0);
  // A target that took objects or a mixer setup is made afresh.
  if (target) DeleteProjekt(gTarget);
  DeleteOthers();
  if (target) gTarget = MakeTarget();
  if (!gTarget) __builtin_trap();
  host::test::TakeMessageBoxRecords();
  host::test::TakeDialogRecords();
  host::test::TakeFileDialogRecords();
  return 0;
}
