/*
 * Loads the .dll and .so files found directly in a resource folder and keeps their handles in one
 * list, which callers read by reference. The handles stay valid until the next start or stop.
 */
#include "kestrom/graphics/GraphicsEngine.h"

#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"

namespace {

std::vector<HMODULE> gLibraries;

bool IsLibraryName(const std::string& name) {
  auto ends = [&name](const char* e) {
    size_t n = std::char_traits<char>::length(e);
    // Strictly longer, so a file named just ".dll" does not count, while "Png.DLL" does.
    return name.size() > n && host::EqualNoCase(name.substr(name.size() - n).c_str(), e);
  };
  return ends(".dll") || ends(".so");
}

}  // namespace

void GraphicsStart(HINSTANCE, const char* resourcePath, int) {
  // Frees what an earlier start loaded, even when the new path turns out to be empty.
  GraphicsStop();
  if (!resourcePath || !*resourcePath) return;
  std::string folder = resourcePath;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((folder + "*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!IsLibraryName(found.cFileName)) continue;
    if (HMODULE m = LoadLibrary((folder + found.cFileName).c_str())) gLibraries.push_back(m);
  } while (FindNextFile(find, &found));
  FindClose(find);
}

void GraphicsStop() {
  for (HMODULE m : gLibraries) FreeLibrary(m);
  gLibraries.clear();
}

const std::vector<HMODULE>& ImageLibraries() { return gLibraries; }
