// Where the host keeps its state, and who the running program is.
//
// The suite's configuration folder holds the registry, the Windows folder
// (win.ini, default profiles), the run folder of single-instance objects and
// the store for files that a program writes beside itself when its own folder
// is not writable. It is $HOST_CONFIG_HOME when set, else
// $XDG_CONFIG_HOME/vexiotone, else ~/.config/vexiotone.
#pragma once

#include <string>

namespace host {

// The configuration folder, without a trailing separator; created on first use.
std::string ConfigHome();
// A sub-folder of it ("registry", "Windows", "run", ...), created on first use.
std::string ConfigFolder(const std::string& name);

// The running executable's full path, and its folder without a trailing '/'.
std::string ProgramPath();
std::string ProgramFolder();
// The executable's file name without folder and extension ("trelvo").
std::string ProgramName();

// Creates a folder and its parents (mode 0700 for the configuration tree).
bool MakeFolders(const std::string& path, unsigned mode = 0755);

namespace test {
// Points the configuration folder elsewhere (tests use a fresh folder each).
void SetConfigHome(const std::string& path);
}  // namespace test

}  // namespace host
