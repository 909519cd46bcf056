#include "host/base/Config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace host {
namespace {

std::mutex gMutex;
std::string gConfigHome;

std::string DefaultConfigHome() {
  if (const char* h = std::getenv("HOST_CONFIG_HOME"); h && *h) return h;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/vexiotone";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/vexiotone";
}

std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

bool MakeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash), mode);
  if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return true;
  return false;
}

std::string ConfigHome() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gConfigHome.empty()) gConfigHome = StripSlash(DefaultConfigHome());
  MakeFolders(gConfigHome, 0700);
  return gConfigHome;
}

std::string ConfigFolder(const std::string& name) {
  std::string f = ConfigHome() + "/" + name;
  MakeFolders(f, 0700);
  return f;
}

std::string ProgramPath() {
  // The executable of a running process does not change: read once.
  static const std::string path = [] {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string("/proc/self/exe");
    buf[n] = '\0';
    return std::string(buf);
  }();
  return path;
}

std::string ProgramFolder() {
  std::string p = ProgramPath();
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string ProgramName() {
  std::string p = ProgramPath();
  size_t slash = p.find_last_of('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

namespace test {
void SetConfigHome(const std::string& path) {
  std::lock_guard<std::mutex> lock(gMutex);
  gConfigHome = StripSlash(path);
}
}  // namespace test

}  // namespace host
