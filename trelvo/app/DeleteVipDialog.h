// "Delete Virtual Project (VIP)...": a VIP file chosen from the recent
// files or by browsing, the audio files it uses with their sizes, and the
// VIP file, its backup and the audio files marked in the list deleted after
// a question. Files in the VIP's own folder come first and marked; files
// elsewhere last and unmarked. Nothing goes to a recycle bin.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_DELETE_PROJECT = 558,
  IDC_DELETE_PROJECT_COMBO = 483,
  IDC_DELETE_PROJECT_FILES = 279,
  IDC_DELETE_PROJECT_SUMS = 102,
  IDC_DELETE_PROJECT_BROWSE = 705,
  IDC_DELETE_PROJECT_DELETE = 166,
};

struct VipAudioFile {
  std::string path;
  ULONGLONG bytes = 0;
  bool marked = false;
};

// The audio files a VIP file names, in the order the dialog lists them:
// those of its own folder first (marked), the others after. A name that is
// not found where the file says is looked for in the VIP's folder; a
// hard-disk project is listed by its WAV file. Empty when the file cannot
// be read.
std::vector<VipAudioFile> ListVipAudioFiles(const char* vipPath);

// Deletes the VIP file, its "_bak" backup and each marked audio file with
// its project and overview files. Single failures are passed over.
void DeleteVipWithFiles(const char* vipPath, const std::vector<VipAudioFile>& files);

// Runs the dialog; the VIP of the window it came from is not offered.
void DeleteVipDialog(ProjektInfo* from);
