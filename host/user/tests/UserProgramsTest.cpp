// Windows and messages between two programs: the test binary starts itself
// again as a small peer program (chosen by the environment before the tests
// run) and talks to its window.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/base/Config.h"
#include "host/base/Errors.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Threads.h"
#include "host/user/Atoms.h"
#include "host/user/Clipboard.h"
#include "host/user/Ddeml.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/UserPrograms.h"
#include "host/user/Window.h"
#include "host/user/tests/TestWindows.h"

namespace {

constexpr char kPeerVariable[] = "HOST_USER_TEST_PEER";
constexpr char kPeerTitle[] = "user programs peer";

struct Ids {
  UINT ping, echo, hello, helloBack, atomName, vanish;
  static Ids Get() {
    return {RegisterWindowMessage("UserProgramsTest Ping"),    RegisterWindowMessage("UserProgramsTest Echo"),
            RegisterWindowMessage("UserProgramsTest Hello"),   RegisterWindowMessage("UserProgramsTest HelloBack"),
            RegisterWindowMessage("UserProgramsTest AtomName"), RegisterWindowMessage("UserProgramsTest Vanish")};
  }
};

// --- The peer program -------------------------------------------------------

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  static const Ids ids = Ids::Get();
  if (msg == ids.ping) return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
  // Sends back to the asking window while that one waits for this answer.
  if (msg == ids.echo) return SendMessage(reinterpret_cast<HWND>(lParam), ids.ping, 5, 2) + 1;
  if (msg == ids.hello) {
    SendMessage(reinterpret_cast<HWND>(lParam), ids.helloBack, reinterpret_cast<WPARAM>(hwnd), 0);
    return 0;
  }
  if (msg == ids.atomName) {
    char name[256];
    const UINT n = GlobalGetAtomName(static_cast<ATOM>(wParam), name, sizeof name);
    if (!n) return 0;
    // The peer holds the name too, then lets it go again.
    const ATOM own = GlobalAddAtom(name);
    GlobalDeleteAtom(own);
    return own == static_cast<ATOM>(wParam) ? static_cast<LRESULT>(n) : -1;
  }
  if (msg == ids.vanish) _exit(3);  // ends without answering
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

constexpr char kPeerService[] = "UserProgramsTest Service";
constexpr char kPeerTopic[] = "Peer Topic";
DWORD gPeerDde = 0;
HSZ gPeerService = nullptr, gPeerTopic = nullptr;

// The peer's DDE service: takes the topic, and an execute command that
// starts with "[" (each one it takes becomes a global atom, which the test
// finds); refuses others.
HDDEDATA CALLBACK PeerDde(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_CONNECT)
    return reinterpret_cast<HDDEDATA>(
        static_cast<uintptr_t>(DdeCmpStringHandles(hsz1, gPeerTopic) == 0 && DdeCmpStringHandles(hsz2, gPeerService) == 0));
  if (type != XTYP_EXECUTE) return nullptr;
  char command[300] = {};
  DdeGetData(data, reinterpret_cast<LPBYTE>(command), sizeof command - 1, 0);
  if (command[0] != '[') return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FNOTPROCESSED));
  GlobalAddAtom(command);
  return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
}

int RunPeer() {
  DdeInitialize(&gPeerDde, PeerDde, APPCLASS_STANDARD | APPCMD_FILTERINITS, 0);
  gPeerService = DdeCreateStringHandle(gPeerDde, kPeerService, CP_WINANSI);
  gPeerTopic = DdeCreateStringHandle(gPeerDde, kPeerTopic, CP_WINANSI);
  DdeNameService(gPeerDde, gPeerService, nullptr, DNS_REGISTER);
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = "UserProgramsPeer";
  RegisterClass(&wc);
  HWND w = CreateWindow("UserProgramsPeer", kPeerTitle, WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                        nullptr, nullptr);
  if (!w) return 1;
  // Announces itself to every window of every program.
  PostMessage(HWND_BROADCAST, Ids::Get().hello, 0, reinterpret_cast<LPARAM>(w));
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  return 0;
}

// Runs before the tests when the binary was started as the peer.
const bool gPeerRan = [] {
  const char* v = std::getenv(kPeerVariable);
  if (v && std::strcmp(v, "1") == 0) _exit(RunPeer());
  return false;
}();

// --- The tests ----------------------------------------------------------------

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    testwin::Pump();
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

class UserProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A configuration of its own: the programs of this test meet only there.
    savedHome_ = host::ConfigHome();
    host::test::SetConfigHome(host::test::MakeTempFolder("userprograms"));
    testwin::RegisterRecorder();
    testwin::TheLog() = {};
    ids_ = Ids::Get();
    const Ids ids = ids_;
    testwin::TheLog().filter = [ids](UINT m) { return m == ids.hello || m == ids.helloBack || m == ids.ping; };
    testwin::TheLog().handler = [ids](HWND, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
      if (m != ids.ping) return false;
      *r = static_cast<LRESULT>(w * static_cast<WPARAM>(l));
      return true;
    };
    own_ = testwin::Make(WS_OVERLAPPEDWINDOW, 0, 0, 80, 80, nullptr, 0, 0, "user programs test");
    ASSERT_NE(own_, nullptr);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    DestroyWindow(own_);
    testwin::TheLog() = {};
    host::test::SetConfigHome(savedHome_);
  }

  // Starts the peer in this configuration and waits for its window.
  HWND StartPeer() {
    const std::string self = "/proc/self/exe";
    std::vector<std::string> env{std::string(kPeerVariable) + "=1", "HOST_CONFIG_HOME=" + host::ConfigHome(),
                                 "HOST_DISPLAY=none"};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(self.c_str()), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      // An earlier test may have left us in a folder that is gone.
      if (chdir("/") != 0) _exit(126);
      execve(self.c_str(), argv, envp.data());
      _exit(127);
    }
    HWND peer = nullptr;
    PumpUntil([&] { return (peer = FindWindow("UserProgramsPeer", kPeerTitle)) != nullptr; }, 10000);
    return peer;
  }
  int WaitPeer() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string savedHome_;
  Ids ids_{};
  HWND own_ = nullptr;
  pid_t pid_ = -1;
};

TEST_F(UserProgramsTest, SentAndPostedMessagesReachTheOtherProgramsWindow) {
  HWND peer = StartPeer();
  ASSERT_NE(peer, nullptr);
  EXPECT_NE(peer, own_);
  EXPECT_EQ(FindWindow(nullptr, kPeerTitle), peer);
  EXPECT_EQ(FindWindow("NoSuchClass", kPeerTitle), nullptr);

  // Its start-up broadcast reached our window with its handle, and its
  // answer to our broadcast names the same window.
  ASSERT_TRUE(PumpUntil([&] { return testwin::TheLog().Count(ids_.hello, own_) == 1; }, 5000));
  PostMessage(HWND_BROADCAST, ids_.hello, 0, reinterpret_cast<LPARAM>(own_));
  ASSERT_TRUE(PumpUntil([&] { return testwin::TheLog().Count(ids_.helloBack, own_) == 1; }, 5000));
  for (const testwin::Received& r : testwin::TheLog().all) {
    if (r.msg == ids_.helloBack) {
      EXPECT_EQ(reinterpret_cast<HWND>(r.wParam), peer);
    }
  }

  // Damaged datagrams are dropped by the other program, which goes on.
  {
    const std::string path = host::ConfigFolder("run") + "/user-" + std::to_string(host::user::WindowSlotOf(peer)) + ".sock";
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof a.sun_path);
    std::memcpy(a.sun_path, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    std::string good(64, '\0');
    std::memcpy(good.data(), "VXU1", 4);
    good[4] = 2;  // a send without a place to answer
    for (const std::string& junk : {std::string("x"), std::string(64, '\xff'), good.substr(0, 20), good + "\x01\xff",
                                    good, std::string(2000, 'V')})
      sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    close(fd);
  }

  // A sent message waits for the answer; while waiting we answer what the
  // peer sends back to us (5 * 2, plus one there).
  EXPECT_EQ(SendMessage(peer, ids_.ping, 40, 2), 42);
  EXPECT_EQ(SendMessage(peer, ids_.echo, 0, reinterpret_cast<LPARAM>(own_)), 11);

  // Messages whose arguments are pointers or private values never cross.
  char text[] = "changed";
  SetLastError(0);
  EXPECT_EQ(SendMessage(peer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(PostMessage(peer, WM_USER + 1, 0, reinterpret_cast<LPARAM>(text)));
  EXPECT_EQ(FindWindow(nullptr, kPeerTitle), peer);

  // A window closed by a posted WM_CLOSE ends the peer; its handle then
  // reaches nothing.
  EXPECT_TRUE(PostMessage(peer, WM_CLOSE, 0, 0));
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_FALSE(PostMessage(peer, ids_.ping, 1, 1));
  EXPECT_EQ(SendMessage(peer, ids_.ping, 1, 1), 0);
  EXPECT_EQ(FindWindow(nullptr, kPeerTitle), nullptr);
}

TEST_F(UserProgramsTest, ASendToAProgramThatEndsReturnsInsteadOfWaitingForever) {
  HWND peer = StartPeer();
  ASSERT_NE(peer, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessage(peer, ids_.vanish, 0, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(WaitPeer(), 3);
}

TEST_F(UserProgramsTest, GlobalAtomsAreSharedAndLiveUntilTheirLastDelete) {
  const ATOM a = GlobalAddAtom("C:\\Songs\\Take 1.wav");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtom("c:\\songs\\TAKE 1.WAV"), a);  // the same name, counted twice
  EXPECT_EQ(GlobalFindAtom("C:\\SONGS\\take 1.wav"), a);
  HWND peer = StartPeer();
  ASSERT_NE(peer, nullptr);
  // The other program reads the name, adds and deletes it once itself.
  EXPECT_EQ(SendMessage(peer, ids_.atomName, a, 0), 19);
  char name[64];
  ASSERT_EQ(GlobalGetAtomName(a, name, sizeof name), 19u);
  EXPECT_STREQ(name, "C:\\Songs\\Take 1.wav");
  EXPECT_EQ(GlobalGetAtomName(a, name, 5), 4u);
  EXPECT_STREQ(name, "C:\\S");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("C:\\Songs\\Take 1.wav"), a);
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("C:\\Songs\\Take 1.wav"), 0);
  EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 0u);
  EXPECT_EQ(GlobalDeleteAtom(a), a);  // no atom any more
  EXPECT_EQ(SendMessage(peer, ids_.atomName, a, 0), 0);

  // Integer atoms are their own value and are not stored.
  struct Case {
    const char* name;
    ATOM atom;
  } cases[] = {{"#123", 123}, {MAKEINTATOM(77), 77}, {"#0", 0}, {"#49152", 0}, {"#12a", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(GlobalAddAtom(c.name), c.atom) << (IS_INTRESOURCE(c.name) ? "int" : c.name);
  EXPECT_EQ(GlobalGetAtomName(123, name, sizeof name), 4u);
  EXPECT_STREQ(name, "#123");
  EXPECT_EQ(GlobalAddAtom(std::string(256, 'x').c_str()), 0);
}

}  // namespace

namespace {

// A DDE client of this program reaches the other program's service: the
// conversation takes only its topic, the command arrives whole and its
// answer comes back; a service nobody offers, a conversation that ended and
// a program that is gone fail instead of waiting.
TEST_F(UserProgramsTest, ADdeClientReachesTheServiceOfAnotherProgram) {
  ASSERT_NE(StartPeer(), nullptr);
  DWORD client = 0;
  ASSERT_EQ(DdeInitialize(&client, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
              return nullptr;
            }, APPCLASS_STANDARD, 0), static_cast<UINT>(DMLERR_NO_ERROR));
  HSZ service = DdeCreateStringHandle(client, kPeerService, CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(client, kPeerTopic, CP_WINANSI);
  HSZ otherTopic = DdeCreateStringHandle(client, "Other", CP_WINANSI);
  HSZ nobody = DdeCreateStringHandle(client, "Nobody's Service", CP_WINANSI);
  auto execute = [&](HCONV conv, std::string command, DWORD* flags) {
    return DdeClientTransaction(reinterpret_cast<LPBYTE>(command.data()), static_cast<DWORD>(command.size() + 1), conv,
                                nullptr, 0, XTYP_EXECUTE, 5000, flags) != nullptr;
  };

  EXPECT_EQ(DdeConnect(client, service, otherTopic, nullptr), nullptr);
  EXPECT_EQ(DdeConnect(client, nobody, topic, nullptr), nullptr);
  EXPECT_EQ(DdeGetLastError(client), static_cast<UINT>(DMLERR_NO_CONV_ESTABLISHED));
  HCONV conv = DdeConnect(client, service, topic, nullptr);
  ASSERT_NE(conv, nullptr);
  const std::string command = "[OPEN(/songs/a song (2).MSP)]";
  DWORD flags = 0;
  EXPECT_TRUE(execute(conv, command, &flags));
  EXPECT_EQ(flags & DDE_FACK, static_cast<DWORD>(DDE_FACK));
  EXPECT_NE(GlobalFindAtom(command.c_str()), 0) << "the command arrived whole";
  EXPECT_FALSE(execute(conv, "OPEN(x)", &flags));
  EXPECT_EQ(flags & DDE_FACK, 0u);
  EXPECT_EQ(DdeGetLastError(client), static_cast<UINT>(DMLERR_NOTPROCESSED));
  // A caller that wants no flags back gets the answer all the same.
  EXPECT_TRUE(execute(conv, "[NO FLAGS]", nullptr));
  EXPECT_FALSE(execute(conv, "NO FLAGS", nullptr));
  EXPECT_TRUE(DdeDisconnect(conv));
  EXPECT_FALSE(execute(conv, "[AFTER]", &flags));
  EXPECT_EQ(GlobalFindAtom("[AFTER]"), 0);

  // The peer ends: the next command fails at once.
  HCONV again = DdeConnect(client, service, topic, nullptr);
  ASSERT_NE(again, nullptr);
  kill(pid_, SIGKILL);
  WaitPeer();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(execute(again, "[GONE]", &flags));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  DdeDisconnect(again);
  DdeUninitialize(client);
}

// What the server side of this program records of another program's client.
struct ServedCall {
  UINT type;
  DWORD thread;
  std::string data;
};
std::vector<ServedCall> gServed;
HSZ gServedTopic = nullptr;

HDDEDATA CALLBACK ServeOthers(UINT type, UINT, HCONV, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  ServedCall call{type, GetCurrentThreadId(), {}};
  if (type == XTYP_EXECUTE) {
    char text[100] = {};
    DdeGetData(data, reinterpret_cast<LPBYTE>(text), sizeof text - 1, 0);
    call.data = text;
  }
  gServed.push_back(call);
  if (type == XTYP_CONNECT)
    return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DdeCmpStringHandles(hsz1, gServedTopic) == 0));
  if (type == XTYP_EXECUTE)
    return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(call.data == "[TAKE]" ? DDE_FACK : DDE_FNOTPROCESSED));
  return nullptr;
}

// This program's service as another program's client meets it: the
// conversation takes only the service's topic, runs on the service's thread,
// hands each command to the service and tells it of the end; conversations
// of this program's own clients are out of the other program's reach, and
// other programs hold no more than 64 conversations at once.
TEST(DdeServedToOtherPrograms, AnotherProgramsClientTalksToThisProgramsService) {
  constexpr char kService[] = "DdeServedToOtherPrograms Service";
  DWORD server = 0;
  ASSERT_EQ(DdeInitialize(&server, ServeOthers, APPCLASS_STANDARD | APPCMD_FILTERINITS, 0),
            static_cast<UINT>(DMLERR_NO_ERROR));
  HSZ service = DdeCreateStringHandle(server, kService, CP_WINANSI);
  gServedTopic = DdeCreateStringHandle(server, "Served Topic", CP_WINANSI);
  ASSERT_NE(DdeNameService(server, service, nullptr, DNS_REGISTER), nullptr);
  gServed.clear();
  const DWORD thread = GetCurrentThreadId();

  EXPECT_EQ(host::user::DdeServiceThread(kService), thread);
  EXPECT_EQ(host::user::DdeServiceThread("Nobody's Service"), 0u);
  EXPECT_EQ(host::user::DdeAcceptFromOtherProgram("Nobody's Service", "Served Topic"), 0u);
  EXPECT_EQ(host::user::DdeAcceptFromOtherProgram(kService, "Other Topic"), 0u);
  const uint64_t conv = host::user::DdeAcceptFromOtherProgram(kService, "served topic");
  ASSERT_NE(conv, 0u);
  EXPECT_EQ(host::user::DdeConversationThread(conv), thread);
  EXPECT_EQ(host::user::DdeConversationThread(conv + 1000), 0u);
  EXPECT_EQ(host::user::DdeExecuteFromOtherProgram(conv, std::string("[TAKE]", 7)), static_cast<DWORD>(DDE_FACK));
  EXPECT_EQ(host::user::DdeExecuteFromOtherProgram(conv, std::string("[LEAVE]", 8)),
            static_cast<DWORD>(DDE_FNOTPROCESSED));
  EXPECT_EQ(host::user::DdeExecuteFromOtherProgram(conv + 1000, std::string("[TAKE]", 7)),
            static_cast<DWORD>(DDE_FNOTPROCESSED));
  ASSERT_EQ(gServed.size(), 4u) << "two offers, two commands";
  EXPECT_EQ(gServed[1].type, static_cast<UINT>(XTYP_CONNECT));
  EXPECT_EQ(gServed[3].type, static_cast<UINT>(XTYP_EXECUTE));
  EXPECT_EQ(gServed[2].data, "[TAKE]");
  EXPECT_EQ(gServed[3].data, "[LEAVE]");
  for (const ServedCall& call : gServed) EXPECT_EQ(call.thread, thread);
  host::user::DdeEndFromOtherProgram(conv);
  ASSERT_EQ(gServed.size(), 5u);
  EXPECT_EQ(gServed[4].type, static_cast<UINT>(XTYP_DISCONNECT));
  EXPECT_EQ(host::user::DdeExecuteFromOtherProgram(conv, std::string("[TAKE]", 7)),
            static_cast<DWORD>(DDE_FNOTPROCESSED));
  host::user::DdeEndFromOtherProgram(conv);
  EXPECT_EQ(gServed.size(), 5u) << "an ended conversation ends once";

  // A conversation of this program's own client: the other program can
  // neither run commands in it nor end it.
  DWORD client = 0;
  ASSERT_EQ(DdeInitialize(&client, ServeOthers, APPCLASS_STANDARD, 0), static_cast<UINT>(DMLERR_NO_ERROR));
  HSZ clientService = DdeCreateStringHandle(client, kService, CP_WINANSI);
  HSZ clientTopic = DdeCreateStringHandle(client, "Served Topic", CP_WINANSI);
  HCONV own = DdeConnect(client, clientService, clientTopic, nullptr);
  ASSERT_NE(own, nullptr);
  const uint64_t ownId = reinterpret_cast<uintptr_t>(own);
  EXPECT_EQ(host::user::DdeConversationThread(ownId), 0u);
  gServed.clear();
  EXPECT_EQ(host::user::DdeExecuteFromOtherProgram(ownId, std::string("[TAKE]", 7)),
            static_cast<DWORD>(DDE_FNOTPROCESSED));
  host::user::DdeEndFromOtherProgram(ownId);
  EXPECT_TRUE(gServed.empty());
  std::string take = "[TAKE]";
  DWORD flags = 0;
  EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(take.data()), 7, own, nullptr, 0, XTYP_EXECUTE, 1000, &flags),
            nullptr) << "the own conversation goes on";
  EXPECT_TRUE(DdeDisconnect(own));
  ASSERT_EQ(gServed.size(), 2u);
  EXPECT_EQ(gServed[1].type, static_cast<UINT>(XTYP_DISCONNECT));

  // At most 64 conversations of other programs; one that ends makes room.
  std::vector<uint64_t> many;
  for (int i = 0; i < 64; ++i) {
    const uint64_t c = host::user::DdeAcceptFromOtherProgram(kService, "Served Topic");
    ASSERT_NE(c, 0u) << i;
    many.push_back(c);
  }
  EXPECT_EQ(host::user::DdeAcceptFromOtherProgram(kService, "Served Topic"), 0u);
  host::user::DdeEndFromOtherProgram(many.back());
  many.pop_back();
  const uint64_t room = host::user::DdeAcceptFromOtherProgram(kService, "Served Topic");
  EXPECT_NE(room, 0u);
  many.push_back(room);
  for (uint64_t c : many) host::user::DdeEndFromOtherProgram(c);
  DdeUninitialize(server);
  EXPECT_EQ(host::user::DdeServiceThread(kService), 0u);

  // A service that asked for no notifications hears of no end.
  server = 0;
  ASSERT_EQ(DdeInitialize(&server, ServeOthers, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS, 0),
            static_cast<UINT>(DMLERR_NO_ERROR));
  service = DdeCreateStringHandle(server, kService, CP_WINANSI);
  gServedTopic = DdeCreateStringHandle(server, "Served Topic", CP_WINANSI);
  ASSERT_NE(DdeNameService(server, service, nullptr, DNS_REGISTER), nullptr);
  const uint64_t quiet = host::user::DdeAcceptFromOtherProgram(kService, "Served Topic");
  ASSERT_NE(quiet, 0u);
  gServed.clear();
  host::user::DdeEndFromOtherProgram(quiet);
  own = DdeConnect(client, clientService, clientTopic, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(DdeDisconnect(own));
  ASSERT_EQ(gServed.size(), 1u) << "only the own client's offer";
  EXPECT_EQ(gServed[0].type, static_cast<UINT>(XTYP_CONNECT));
  DdeUninitialize(client);
  DdeUninitialize(server);
}

}  // namespace
