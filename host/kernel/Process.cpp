/*
 * Starts programs through posix_spawn and asks the kernel whether a process id is alive.
 * StartProgram and OpenFolderInFileManager turn the paths they get into host paths and hand over
 * to Spawn, which gives each started child a detached thread that waits for its end.
 */
#include "host/kernel/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/kernel/Paths.h"

extern char** environ;

namespace host {

namespace {

bool Spawn(const std::string& program, const std::vector<std::string>& arguments, bool search) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers lead into the strings of argv, so argv must be complete before this loop and must
  // outlive the spawn call.
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int error = search ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, pointers.data(), environ)
                           : posix_spawn(&pid, program.c_str(), nullptr, nullptr, pointers.data(), environ);
  if (error != 0) return false;
  // Without waitpid an ended child would stay a zombie, and ProcessIsRunning would still report it
  // as running.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool HasDisplay() {
  const char* mode = std::getenv("HOST_DISPLAY");
  if (mode && std::strcmp(mode, "none") == 0) return false;
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

}  // namespace

bool StartProgram(const char* program, const std::vector<std::string>& arguments) {
  if (!program || !*program) return false;
  std::vector<std::string> native;
  for (const std::string& a : arguments) native.push_back(ToHostPath(a.c_str(), PathUse::Read));
  // "tool" is bare and searched in PATH; "C:\tool.exe" or "./tool" is converted as a path.
  const bool bare = !std::strchr(program, '\\') && !std::strchr(program, '/') && !std::strchr(program, ':');
  return Spawn(bare ? std::string(program) : ToHostPath(program, PathUse::Read), native, bare);
}

bool OpenFolderInFileManager(const char* folder) {
  if (!folder || !*folder) return false;
  const std::string native = ToHostPath(folder, PathUse::Read);
  if (!HasDisplay()) {
    std::fprintf(stderr, "folder: %s\n", native.c_str());
    return false;
  }
  return Spawn("xdg-open", {native}, true);
}

bool ProcessIsRunning(unsigned long processId) {
  // The upper bound keeps the cast to pid_t positive, as kill takes 0 and negative numbers for
  // process groups.
  if (processId == 0 || processId > 0x7FFFFFFFul) return false;
  // A process of another user answers EPERM: it runs all the same.
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

}  // namespace host
