/*
 * Returns the project for a wave path, reusing one already open under the same name and folder.
 * Otherwise CheckFile classifies the file, the matching loader reads it and the new project gets a
 * window. Null means an empty path, a file that cannot be opened or has an unsupported kind, or a
 * failed load.
 */
#include "trelvo/dsp/WaveProjectOpener.h"

#include <string>

#include "host/base/Strings.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/TempProjects.h"

namespace {
constexpr UINT kTextWrongFormat = 21270;
}  // namespace

ProjektInfo* FindOrLoadWaveProject(const char* path, ProjektInfo* into, int mode) {
  if (!path || !*path) return nullptr;
  std::string folder, name;
  SplitPathDirAndName(path, &folder, &name);
  // Here neither `into` nor `mode` is used, and no window is created.
  if (ProjektInfo* open = FindProject(name.c_str(), FIND_WAVE, 0, folder.c_str())) return open;

  char file[MAX_PATH];
  host::CopyBounded(file, sizeof file, path);
  // Read access is all the classification needs; a read-only file opens too.
  HMMIO handle = MyMmioOpen(file, MMIO_READ, 0);
  if (!handle) return nullptr;
  const LONG kind = CheckFile(&handle, file, 0);
  // Tested again because CheckFile received the handle's address. The file is closed before the
  // loader is given its name.
  if (handle) MyMmioClose(handle);

  LONG loader = 0;
  switch (kind) {
    case FK_HDP:
    case FK_OLD_HDP: loader = OPEN_HD_PROJECT; break;
    case FK_RAP:
    case FK_OLD_RAP: loader = OPEN_RAM_PROJECT; break;
    case FK_WAV:
    case FK_MEDIA_READER: loader = OPEN_WAVE_FILE; break;
    default:
      // CheckFile has shown its own message for a damaged WAV.
      if (!CheckFileRefusalShown()) MessageBoxText(LoadResString(kTextWrongFormat, "Wrong file format!"), MB_OK);
      return nullptr;
  }
  ProjektInfo* project = LoadWaveProject(file, nullptr, loader, 1, nullptr, into, nullptr, mode);
  if (project) {
    CreateProjectWindow(project);
    ShowProjectWindow(project, 1);
  }
  return project;
}
