// The link between two processes: the audio editor program runs headless
// and this test stands in for the sequencer, speaking the link's messages
// to it across the programs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Atoms.h"
#include "host/user/Clipboard.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/engine/SequencerLink.h"

namespace {

struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string atomName;  // read while the message is handled
};
std::vector<Heard> gHeard;
UINT gOpen = 0, gClose = 0, gSync = 0;

LRESULT CALLBACK StandInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == gOpen || msg == gClose || msg == gSync) {
    Heard h{msg, wParam, lParam, {}};
    char name[MAX_PATH];
    if (msg == gSync && wParam >= LINK_CLOSED && wParam <= LINK_SAVED &&
        GlobalGetAtomName(static_cast<ATOM>(lParam), name, sizeof name))
      h.atomName = name;
    gHeard.push_back(h);
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

const Heard* Find(UINT message, WPARAM wParam) {
  for (const Heard& h : gHeard)
    if (h.message == message && h.wParam == wParam) return &h;
  return nullptr;
}

class SequencerLinkProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(SUITE_BINARY_DIR) + "/trelvo/trelvo";
    if (!std::filesystem::exists(program_)) GTEST_SKIP() << "the program is not built: " << program_;
    savedHome_ = host::ConfigHome();
    dir_ = host::test::MakeTempFolder("linkprocess");
    host::test::SetConfigHome(dir_ + "/home");
    gHeard.clear();
    gOpen = RegisterWindowMessage("CmOpenMessage");
    gClose = RegisterWindowMessage("CmCloseMessage");
    gSync = RegisterWindowMessage("CmSyncMessage");
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = StandInProc;
      wc.lpszClassName = "LinkStandInSequencer";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindow("LinkStandInSequencer", "stand-in sequencer", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (window_) DestroyWindow(window_);
    if (!savedHome_.empty()) host::test::SetConfigHome(savedHome_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // With `playedTo`, the program plays on the file device into that file.
  void StartEditor(const std::string& playedTo = "") {
    std::vector<std::string> env{"HOST_CONFIG_HOME=" + dir_ + "/home", "HOST_DISPLAY=none",  "HOST_MIDI=loopback",
                                 "TMPDIR=" + dir_, "HOME=" + dir_, "HOST_VIRTUAL_STORE=always"};
    if (playedTo.empty()) {
      env.push_back("HOST_AUDIO=null");
    } else {
      env.push_back("HOST_AUDIO=file");
      env.push_back("HOST_AUDIO_OUT=" + playedTo);
      env.push_back("HOST_AUDIO_CLOCK=fast");
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string dash = "-e";
    char* argv[] = {program_.data(), dash.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      execve(program_.c_str(), argv, envp.data());
      _exit(127);
    }
  }
  // The exit status, or -1 when the program did not end in time.
  int WaitEditor(int ms) {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

  std::string program_, savedHome_, dir_;
  HWND window_ = nullptr;
  pid_t pid_ = -1;
};

TEST_F(SequencerLinkProcessTest, TheEditorProgramLinksOpensTheAskedFileAndTellsItClosed) {
  const std::string wav = dir_ + "/asked.wav";
  ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 1 '" + wav + "' synth 0.3 sine 440 >/dev/null 2>&1").c_str()), 0);
  StartEditor();

  // The editor announces itself to every window of every program.
  ASSERT_TRUE(PumpUntil([] { return Find(gOpen, kLinkKindEditor) != nullptr; }, 20000));
  HWND editor = reinterpret_cast<HWND>(Find(gOpen, kLinkKindEditor)->lParam);
  ASSERT_NE(editor, nullptr);
  // Our answer links us; the editor answers that directly, while we wait.
  gHeard.clear();
  EXPECT_EQ(SendMessage(editor, gOpen, kLinkKindSequencer, reinterpret_cast<LPARAM>(window_)), 1);
  ASSERT_NE(Find(gOpen, kLinkKindEditor), nullptr);
  EXPECT_EQ(Find(gOpen, kLinkKindEditor)->lParam, reinterpret_cast<LPARAM>(editor));

  // The file named by our atom is opened for us.
  const ATOM atom = GlobalAddAtom(wav.c_str());
  ASSERT_NE(atom, 0);
  EXPECT_EQ(SendMessage(editor, gSync, LINK_OPEN_FILE_FRONT, atom), 1);
  GlobalDeleteAtom(atom);
  // Positions and transport are answered too (no echo comes back).
  EXPECT_EQ(SendMessage(editor, gSync, LINK_CURSOR, 100), 1);
  EXPECT_EQ(SendMessage(editor, gSync, LINK_STOP, 0), 1);
  EXPECT_EQ(Find(gSync, LINK_STOP), nullptr);

  // Closing the program closes the file, which is reported with its
  // project name, and the program says goodbye.
  gHeard.clear();
  ASSERT_TRUE(PostMessage(editor, WM_CLOSE, 0, 0));
  EXPECT_EQ(WaitEditor(20000), 0);
  // What the program posted before it ended may still be on its way through
  // this program's listener (slow on a loaded machine).
  PumpUntil([] { return Find(gSync, LINK_CLOSED) && Find(gClose, kLinkKindEditor); }, 5000);
  const Heard* closed = Find(gSync, LINK_CLOSED);
  ASSERT_NE(closed, nullptr);
  std::string expected = wav.substr(0, wav.size() - 4) + ".HDP";
  std::string got = closed->atomName;
  for (char& c : got)
    if (c == '\\') c = '/';
  EXPECT_EQ(got.substr(got.size() >= expected.size() ? got.size() - expected.size() : 0), expected) << got;
  const Heard* bye = Find(gClose, kLinkKindEditor);
  ASSERT_NE(bye, nullptr);
  EXPECT_EQ(bye->lParam, reinterpret_cast<LPARAM>(editor));
}


TEST_F(SequencerLinkProcessTest, APlaybackThePeerStartedEndsWithoutAStopSentBack) {
  const std::string wav = dir_ + "/played.wav", out = dir_ + "/out.wav";
  ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 0.3 sine 440 >/dev/null 2>&1").c_str()), 0);
  StartEditor(out);
  ASSERT_TRUE(PumpUntil([] { return Find(gOpen, kLinkKindEditor) != nullptr; }, 20000));
  HWND editor = reinterpret_cast<HWND>(Find(gOpen, kLinkKindEditor)->lParam);
  EXPECT_EQ(SendMessage(editor, gOpen, kLinkKindSequencer, reinterpret_cast<LPARAM>(window_)), 1);
  const ATOM atom = GlobalAddAtom(wav.c_str());
  ASSERT_NE(atom, 0);
  EXPECT_EQ(SendMessage(editor, gSync, LINK_OPEN_FILE_FRONT, atom), 1);
  GlobalDeleteAtom(atom);
  gHeard.clear();
  EXPECT_EQ(SendMessage(editor, gSync, LINK_START, 0), 1);
  // The file plays to its end on the device (all of its samples come out).
  const auto whole = std::filesystem::file_size(wav);
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::error_code e;
        return std::filesystem::file_size(out, e) >= whole && !e;
      },
      20000));
  PumpUntil([] { return false; }, 1000);
  EXPECT_EQ(Find(gSync, LINK_STOP), nullptr);
  ASSERT_TRUE(PostMessage(editor, WM_CLOSE, 0, 0));
  EXPECT_EQ(WaitEditor(20000), 0);
  Pump();
  EXPECT_EQ(Find(gSync, LINK_STOP), nullptr);
  EXPECT_NE(Find(gSync, LINK_CLOSED), nullptr);
}

}  // namespace
