// Fuzzes the import with conversion with what a foreign audio file may
// hold: WAV headers of any layout, AIFF forms and raw data. The first input
// byte chooses the detection (else raw data), RAM or hard-disk projects and
// the raw format. Every import ends with a project or none; the input file
// is never changed, and every project is taken down again.
//
// Speed: 20 to 50 inputs a second, not 1000. Each input is a whole import
// as the program makes it: the type and format dialogs are built and run,
// a project is created with its window, its sample files and project file
// are written to disk and removed again. That is a few milliseconds of file
// system work and window building per input before the sanitizers' share.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/BitConversion.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ImportConversion.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/TempProjects.h"

namespace {

std::string gFolder;

bool Setup() {
  static std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/fuzz-importXXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  gFolder = pattern;
  return InitGlobalInfo() && CreateMainFrameWindow();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) __builtin_trap();
  if (size < 1 || size > (1u << 20)) return 0;
  const std::string path = gFolder + "/input.bin";
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  const uint8_t choice = data[0];
  const bool detect = (choice & 0x1) != 0;
  const bool ram = (choice & 0x2) != 0;
  host::test::ResetScripts();
  // "Which Project Type?": RAM or hard disk.
  host::test::DialogAnswer type;
  type.button = ram ? 2 : 1;
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, type);
  // The raw format: one of the five, mono or stereo, HD or RAM.
  host::test::DialogAnswer raw;
  const int format = (choice >> 2) % 5;
  for (int i = 0; i < 5; ++i) raw.checks.push_back({IDC_IMPORT_FORMAT_FIRST + i, i == format ? BST_CHECKED : BST_UNCHECKED});
  const bool stereo = (choice & 0x80) != 0;
  raw.checks.push_back({IDC_IMPORT_MONO, stereo ? BST_UNCHECKED : BST_CHECKED});
  raw.checks.push_back({IDC_IMPORT_STEREO, stereo ? BST_CHECKED : BST_UNCHECKED});
  raw.checks.push_back({IDC_IMPORT_HD, ram ? BST_UNCHECKED : BST_CHECKED});
  raw.checks.push_back({IDC_IMPORT_RAM, ram ? BST_CHECKED : BST_UNCHECKED});
  host::test::PushDialogAnswer(IDD_IMPORT_FORMAT, raw);
  // The target of a hard-disk import, and "Overwrite" when it is there.
  host::test::FileDialogAnswer target;
  target.files = {gFolder + "/imported.wav"};
  host::test::PushFileDialogAnswer(target);
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, host::test::DialogAnswer{});
  ProjektInfo* p = ImportAudioWithConversion(nullptr, path.c_str(), 1, nullptr, detect ? 1 : 0, 0);
  if (p) CloseAndDeleteProject(p);
  while (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects)) DeleteProjekt(w);
  // The source is only ever read.
  if (ReadAll(path) != content) __builtin_trap();
  host::test::TakeMessageBoxRecords();
  host::test::TakeDialogRecords();
  host::test::TakeFileDialogRecords();
  return 0;
}
