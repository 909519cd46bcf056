// The link with the audio editor across two programs: this test's frame
// and the audio editor program, started headless on the same configuration
// folder, each get the other's open message.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/SampleEditorLink.h"

namespace {

// Open messages that reached the frame: (kind, sender).
std::vector<std::pair<WPARAM, HWND>> gOpens;
WNDPROC gFrameProc = nullptr;

LRESULT CALLBACK CountingFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg && msg == LinkPeers().openMessage) gOpens.emplace_back(wParam, reinterpret_cast<HWND>(lParam));
  return CallWindowProc(gFrameProc, hwnd, msg, wParam, lParam);
}

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_QUIT) DispatchMessage(&m);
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

int OpensFrom(HWND sender) {
  int n = 0;
  for (const auto& o : gOpens) n += o.second == sender;
  return n;
}

class EditorLinkProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(SUITE_BINARY_DIR) + "/trelvo/trelvo";
    if (!std::filesystem::exists(program_)) GTEST_SKIP() << "the audio editor is not built: " << program_;
    savedHome_ = host::ConfigHome();
    dir_ = host::test::MakeTempFolder("editorlink");
    host::test::SetConfigHome(dir_ + "/home");
    RegisterWindowClasses();
    if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
    AllocClassCountTable();
    frame_ = CreateFrameWindow();
    ASSERT_NE(frame_, nullptr);
    gOpens.clear();
    gFrameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingFrameProc)));
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (frame_ && IsWindow(frame_)) DestroyWindow(frame_);
    Pump();
    LinkPeers() = LinkPeerTable{};
    if (!savedHome_.empty()) host::test::SetConfigHome(savedHome_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  void StartEditor() {
    std::vector<std::string> env{"HOST_CONFIG_HOME=" + dir_ + "/home", "HOST_DISPLAY=none", "HOST_MIDI=loopback",
                                 "HOST_AUDIO=null", "TMPDIR=" + dir_, "HOME=" + dir_, "HOST_VIRTUAL_STORE=always"};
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
  std::string program_, savedHome_, dir_;
  HWND frame_ = nullptr;
  pid_t pid_ = -1;
};

TEST_F(EditorLinkProcessTest, EachProgramHearsTheOthersOpenMessage) {
  // The sequencer first: its announcement finds nobody.
  InitExtEditorMessages();
  Pump();
  EXPECT_EQ(LinkPeers().count, 0);
  StartEditor();
  // The editor's announcement reaches the frame, which takes the editor's
  // window as its (primary) peer and answers it.
  ASSERT_TRUE(PumpUntil([] { return LinkPeers().count == 1; }, 30000));
  HWND editor = LinkPeers().peers[0];
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(PrimaryLinkPeer(), editor);
  // Our answer made the frame the editor's peer: the editor says so with an
  // open message of its own to the frame.
  ASSERT_TRUE(PumpUntil([&] { return OpensFrom(editor) >= 2; }, 20000)) << OpensFrom(editor);
  EXPECT_EQ(LinkPeers().count, 1);  // the second one adds nothing
  // Messages of the editor's peers are answered now.
  EXPECT_EQ(SendMessage(frame_, LinkPeers().parameterMessage, 0, 0), 1);
  // The editor goes: its goodbye takes it out of the table.
  ASSERT_TRUE(PostMessage(editor, WM_CLOSE, 0, 0));
  EXPECT_TRUE(PumpUntil([] { return LinkPeers().count == 0; }, 20000));
  EXPECT_EQ(PrimaryLinkPeer(), nullptr);
}

}  // namespace
