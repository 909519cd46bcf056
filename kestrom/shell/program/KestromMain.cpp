// The sequencer program: its command line goes to the platform's entry.
#include <string>

#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "kestrom/platform/ProgramEntry.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
}
