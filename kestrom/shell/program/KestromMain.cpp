// The sequencer program: its command line goes to the platform's entry,
// each argument in the code page and quoted as a command line holds it, so
// that a name with blanks, quotes or letters beyond ASCII comes whole.
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/movie/VideoWindow.h"
#include "kestrom/sampleeditor/SampleEditorWindow.h"
#include "kestrom/waveplayer/keymap/WaveMapWindow.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += host::QuotedArgument(host::Utf8ToAnsi(argv[i] ? argv[i] : ""));
  }
  InstallSampleEditor();
  InstallVideoPlayer();
  InstallWaveMapWindow();
  return WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
}
