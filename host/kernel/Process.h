// Starting other programs: a program with arguments (no shell between, so
// that no argument can change what runs), and the desktop's file manager
// on a folder. Neither waits for the program; it is reaped when it ends.
// And whether a process of this machine still runs.
#pragma once

#include <string>
#include <vector>

namespace host {

// Starts `program` (a path of the system, or a bare name looked up in the
// search path) with `arguments` (paths of the system, passed as Linux
// paths). False when it could not be started.
bool StartProgram(const char* program, const std::vector<std::string>& arguments);

// Shows a folder (a path of the system) in the desktop's file manager
// ("xdg-open"). Without a display nothing is started: the folder is named
// on stderr and false returned.
bool OpenFolderInFileManager(const char* folder);

// Whether the process with this id (GetCurrentProcessId of that process)
// still runs on this machine.
bool ProcessIsRunning(unsigned long processId);

}  // namespace host
