/*
 * Carries window messages, window searches and DDE requests between programs of one user, as
 * datagrams on Unix sockets in the run folder. A program claims a numbered slot by holding a file
 * lock, which also tells others that it is alive. Callers join first, then either send a datagram
 * without waiting or use Exchange, which files a pending entry under an id and waits for the
 * listening thread to fill it. That thread passes requests to Serve, which hands window and DDE
 * work to the owning threads. One mutex guards the endpoints, pending entries and id counter.
 */
#include "host/user/UserPrograms.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Errors.h"
#include "host/kernel/Threads.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

constexpr unsigned kSlots = 64;  // slot 0 stands for "none"
constexpr uint32_t kMagic = 0x31555856;  // "VXU1"
// The largest encoded packet fits: 48 bytes of fixed fields, two texts of at most 2 + 255 bytes
// and a command of at most 2 + 400 make 964.
constexpr size_t kMaxPacket = 1024;
// A text's length travels in a single byte, so this cannot grow without changing the packet
// layout.
constexpr size_t kMaxText = 255;
constexpr size_t kMaxData = 400;  // a DDE command (the services take 260 bytes)
// Cannot be mistaken for a window: IsWindowHandleValue wants the top four bits to be 2, and here
// they are 0.
constexpr uint32_t kBroadcastTarget = 0xFFFF;

enum Kind : uint32_t { kPost = 1, kSend = 2, kReply = 3, kFind = 4, kDdeConnect = 5, kDdeExecute = 6, kDdeEnd = 7 };

// One datagram, written field by field (little-endian on every machine the
// suite runs on, and only ever read by the same code).
struct Packet {
  uint32_t kind = 0;
  uint32_t id = 0;
  uint32_t hwnd = 0;
  uint32_t message = 0;
  uint32_t ok = 0;
  // DDE execute and end requests carry the conversation id here.
  uint64_t wParam = 0;
  uint64_t lParam = 0;
  uint64_t result = 0;
  // A DDE connect request carries the service and the topic in these two.
  std::string className, windowName;
  bool hasClass = false, hasName = false;
  std::string data;  // DDE: the command
};

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
void Put64(std::string& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
// The presence byte keeps a null name apart from an empty one. The text must already be cut to 255
// bytes, or the length byte would not match what follows.
void PutText(std::string& b, bool present, const std::string& s) {
  b.push_back(present ? 1 : 0);
  b.push_back(static_cast<char>(s.size()));
  b.append(s);
}

std::string Encode(const Packet& p) {
  std::string b;
  Put32(b, kMagic);
  Put32(b, p.kind);
  Put32(b, p.id);
  Put32(b, p.hwnd);
  Put32(b, p.message);
  Put32(b, p.ok);
  Put64(b, p.wParam);
  Put64(b, p.lParam);
  Put64(b, p.result);
  PutText(b, p.hasClass, p.className.substr(0, kMaxText));
  PutText(b, p.hasName, p.windowName.substr(0, kMaxText));
  const std::string data = p.data.substr(0, kMaxData);
  // Low byte first, as Reader::Get expects: a length of 300 (0x012C) goes out as 2C 01.
  b.push_back(static_cast<char>(data.size() & 0xFF));
  b.push_back(static_cast<char>(data.size() >> 8));
  b.append(data);
  return b;
}

struct Reader {
  const unsigned char* data;
  size_t size;
  size_t at = 0;
  bool ok = true;
  // A read past the end returns 0 and clears ok for good, so Decode can read a run of fields and
  // test ok once at the end.
  uint64_t Get(int bytes) {
    if (at + static_cast<size_t>(bytes) > size) {
      ok = false;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(data[at + static_cast<size_t>(i)]) << (8 * i);
    at += static_cast<size_t>(bytes);
    return v;
  }
  bool Text(bool* present, std::string* s) {
    *present = Get(1) != 0;
    const size_t n = static_cast<size_t>(Get(1));
    if (!ok || at + n > size) return ok = false;
    s->assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return true;
  }
};

// On failure the packet may be partly filled, so it must not be used unless this returns true.
bool Decode(const unsigned char* data, size_t size, Packet* p) {
  Reader r{data, size};
  if (r.Get(4) != kMagic) return false;
  p->kind = static_cast<uint32_t>(r.Get(4));
  p->id = static_cast<uint32_t>(r.Get(4));
  p->hwnd = static_cast<uint32_t>(r.Get(4));
  p->message = static_cast<uint32_t>(r.Get(4));
  p->ok = static_cast<uint32_t>(r.Get(4));
  p->wParam = r.Get(8);
  p->lParam = r.Get(8);
  p->result = r.Get(8);
  r.Text(&p->hasClass, &p->className);
  r.Text(&p->hasName, &p->windowName);
  // The command follows only in DDE requests.
  if (r.ok && r.at < size) {
    const size_t n = static_cast<size_t>(r.Get(2));
    if (!r.ok || n > kMaxData || r.at + n > size) return false;
    p->data.assign(reinterpret_cast<const char*>(data + r.at), n);
  }
  return r.ok;
}

// A socket of this program in one run folder. Endpoints stay open for the
// program's life: a test that moves the configuration gets a new one and
// the old one keeps answering.
struct Endpoint {
  std::string folder;
  int fd = -1;
  // Must stay open as long as the slot is held, since closing it releases the lock.
  int lockFd = -1;
};

// Guarded by the state mutex. It is shared between the waiting thread and the map, so the waiter
// can still read it after its entry is erased.
struct Pending {
  DWORD thread = 0;
  bool done = false;
  bool ok = false;
  uint64_t result = 0;
};

struct State {
  std::mutex mutex;
  // Atomic because OwnWindowSlot reads it without the mutex; 0 means that no slot was obtained.
  std::atomic<unsigned> slot{0};
  // Set at the first attempt to get a slot, whether or not it succeeds.
  bool claimed = false;
  std::vector<Endpoint> endpoints;
  std::map<uint32_t, std::shared_ptr<Pending>> pending;
  uint32_t nextId = 1;
  bool listening = false;
};

// Never freed, because the detached listening thread may use it until the process ends.
State& S() {
  static State* s = new State;
  return *s;
}

std::string LockPath(const std::string& folder, unsigned slot) {
  return folder + "/user-" + std::to_string(slot) + ".lock";
}
std::string SocketPath(const std::string& folder, unsigned slot) {
  return folder + "/user-" + std::to_string(slot) + ".sock";
}

bool MakeAddress(const std::string& path, sockaddr_un* a) {
  std::memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  // A path that exactly fills sun_path is refused too, which leaves room for the closing zero.
  if (path.size() >= sizeof a->sun_path) return false;
  std::memcpy(a->sun_path, path.data(), path.size());
  return true;
}

// The run folder must be the user's own and closed to others.
bool PrivateFolder(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  if (st.st_mode & 077) ::chmod(folder.c_str(), st.st_mode & 0700);
  return true;
}

// Takes the slot's lock in the folder; -1 when another program holds it.
int LockSlot(const std::string& folder, unsigned slot) {
  int fd = ::open(LockPath(folder, slot).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The lock belongs to this open file, and the kernel drops it when the program ends, even by a
  // crash. No stale slot needs cleaning up.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether a program holds the slot in the folder.
bool SlotAlive(const std::string& folder, unsigned slot) {
  int fd = ::open(LockPath(folder, slot).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock is enough to detect the holder's exclusive one, and two programs probing at once
  // do not take each other for a holder.
  const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  return !free;
}

// Binds the socket of a held slot (a file left by a program that died is
// replaced).
int BindSocket(const std::string& folder, unsigned slot) {
  // The caller must hold the slot's lock; otherwise the unlink below would cut a running program
  // off from its socket path.
  sockaddr_un a;
  const std::string path = SocketPath(folder, slot);
  if (!MakeAddress(path, &a)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::unlink(path.c_str());
  // The mask makes bind create the socket file for the owner only. It applies to the whole
  // process, so it is put back right after.
  const mode_t old = ::umask(077);
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::umask(old);
  int on = 1;
  // SO_PASSCRED makes the kernel attach the sender's credentials; Listen drops datagrams that come
  // without them.
  if (bound != 0 || ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Listen();

// With the state locked: the endpoint of the current run folder, made when
// missing; null when this program has no slot there.
Endpoint* CurrentEndpoint(State& s, int lockedFd = -1) {
  // The returned pointer is good only while the mutex stays held, as a later push_back may move
  // the vector's elements.
  if (!s.slot) return nullptr;
  const std::string folder = host::ConfigFolder("run");
  for (Endpoint& e : s.endpoints)
    if (e.folder == folder) return e.fd >= 0 ? &e : nullptr;
  Endpoint e;
  e.folder = folder;
  if (lockedFd >= 0) e.lockFd = lockedFd;
  // A new folder needs the same slot number again, because other programs find the socket from the
  // slot in a window handle. If that number is taken there, this program gets no endpoint in that
  // folder.
  if (e.lockFd >= 0 || (PrivateFolder(folder) && (e.lockFd = LockSlot(folder, s.slot)) >= 0)) {
    e.fd = BindSocket(folder, s.slot);
    if (e.fd < 0) {
      ::close(e.lockFd);
      e.lockFd = -1;
    }
  }
  // A failed endpoint is stored as well, with fd -1, so later calls for the same folder return
  // null at once instead of trying again.
  s.endpoints.push_back(e);
  // One thread serves all endpoints. It needs the mutex for its first step, so it starts work only
  // after the caller lets go.
  if (e.fd >= 0 && !s.listening) {
    s.listening = true;
    std::thread(Listen).detach();
  }
  return e.fd >= 0 ? &s.endpoints.back() : nullptr;
}

// Never blocks, which matters because callers may hold the state mutex: a full receive queue makes
// it return false. True means only that the datagram was queued, not that it was handled.
bool SendPacket(int fd, const std::string& path, const Packet& p) {
  sockaddr_un a;
  if (!MakeAddress(path, &a)) return false;
  const std::string b = Encode(p);
  return ::sendto(fd, b.data(), b.size(), MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
         static_cast<ssize_t>(b.size());
}

// For example 0x20010004 passes, while 0x20010006 fails because it is not a multiple of 4.
bool IsWindowHandleValue(uintptr_t v) { return v <= 0xFFFFFFFFu && (v >> 28) == 2 && (v & 3) == 0; }

// The live slots of other programs in the folder.
std::vector<unsigned> OtherSlots(const std::string& folder, unsigned own) {
  // Only a snapshot: a program may end right after it was listed, so the sends that follow must
  // cope with failure.
  std::vector<unsigned> slots;
  for (unsigned i = 1; i < kSlots; ++i)
    if (i != own && SlotAlive(folder, i)) slots.push_back(i);
  return slots;
}

// Sends a request and waits for its reply, serving what other threads and
// programs send to this thread meanwhile. Gives up when the other program
// ends, or after `limitMs` (0: no limit while it lives).
bool Exchange(unsigned slot, Packet request, uint64_t* result, unsigned limitMs) {
  State& s = S();
  host::EnsureMessageQueue();
  auto pending = std::make_shared<Pending>();
  pending->thread = GetCurrentThreadId();
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    Endpoint* e = CurrentEndpoint(s);
    if (!e) return false;
    folder = e->folder;
    request.id = s.nextId++;
    // When the counter wraps round, id 0 is skipped; it is the value that packets without an id
    // carry.
    if (!request.id) request.id = s.nextId++;
    // Filed before sending and under the mutex, so that even an immediate reply finds its entry.
    s.pending[request.id] = pending;
    if (!SendPacket(e->fd, SocketPath(folder, slot), request)) {
      s.pending.erase(request.id);
      return false;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  auto lastCheck = start;
  bool gone = false;
  for (;;) {
    // While handling our request the other program may send to this thread; without this call each
    // side would wait for the other. The mutex must not be held here, since served work may need
    // it.
    ServePending();
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (pending->done) break;
    }
    const auto now = std::chrono::steady_clock::now();
    // The limit is tested only between rounds, so work done in ServePending can delay the return
    // beyond it.
    if (limitMs && now - start > std::chrono::milliseconds(limitMs)) {
      gone = true;
      break;
    }
    // Each probe opens the lock file, so it is made at most about four times a second.
    if (now - lastCheck > std::chrono::milliseconds(250)) {
      lastCheck = now;
      if (!SlotAlive(folder, slot)) {
        gone = true;
        break;
      }
    }
    WaitForSentWork(50);
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  // A reply that comes after this finds no entry, and Serve ignores it.
  s.pending.erase(request.id);
  // A refusal from a living program and the loss of the program look the same to the caller.
  if (gone || !pending->ok) return false;
  if (result) *result = pending->result;
  return true;
}

void Reply(int fd, const std::string& path, uint32_t id, bool ok, uint64_t result) {
  Packet r;
  r.kind = kReply;
  r.id = id;
  r.ok = ok ? 1 : 0;
  r.result = result;
  SendPacket(fd, path, r);
}

// A DDE request of another program's client: served on the thread of the
// service's instance, which answers it.
void ServeDde(int fd, const std::string& from, const Packet& p) {
  const uint32_t id = p.id;
  // A sender without a bound socket has no address to answer to, and an end request expects no
  // answer.
  const bool reply = !from.empty() && p.kind != kDdeEnd;
  if (p.kind == kDdeConnect) {
    const DWORD thread = DdeServiceThread(p.className);
    const std::string service = p.className, topic = p.windowName;
    // The task captures copies because it can run after this function has returned and the
    // listener has dropped the packet.
    auto task = [=] {
      const uint64_t conv = DdeAcceptFromOtherProgram(service, topic);
      if (reply) Reply(fd, from, id, conv != 0, conv);
    };
    // Refuses at once when no thread serves the name or the task cannot be handed over, so the
    // client need not wait out its limit.
    if ((!thread || !RunOnThread(thread, task)) && reply) Reply(fd, from, id, false, 0);
    return;
  }
  const uint64_t conv = p.wParam;
  const DWORD thread = DdeConversationThread(conv);
  const std::string data = p.data;
  const bool execute = p.kind == kDdeExecute;
  auto task = [=] {
    if (!execute) {
      DdeEndFromOtherProgram(conv);
      return;
    }
    const DWORD flags = DdeExecuteFromOtherProgram(conv, data);
    // The ok here says only that the command reached the conversation's thread; its outcome is in
    // the flags.
    if (reply) Reply(fd, from, id, true, flags);
  };
  if ((!thread || !RunOnThread(thread, task)) && reply) Reply(fd, from, id, false, 0);
}

// Serves one request that arrived from another program (on the listening
// thread; window procedures run on the windows' own threads).
void Serve(int fd, const std::string& from, const Packet& p) {
  State& s = S();
  if (p.kind == kReply) {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.pending.find(p.id);
    // The waiter has already given up, so there is nobody to tell.
    if (it == s.pending.end()) return;
    it->second->done = true;
    it->second->ok = p.ok != 0;
    it->second->result = p.result;
    RunOnThread(it->second->thread, [] {});  // wakes the waiting thread
    return;
  }
  if (p.kind == kFind) {
    HWND h = FindOwnTopLevel(p.hasClass ? p.className.c_str() : nullptr, p.hasName ? p.windowName.c_str() : nullptr);
    Reply(fd, from, p.id, h != nullptr, reinterpret_cast<uintptr_t>(h));
    return;
  }
  if (p.kind == kDdeConnect || p.kind == kDdeExecute || p.kind == kDdeEnd) {
    ServeDde(fd, from, p);
    return;
  }
  if (p.kind != kPost && p.kind != kSend) return;
  const UINT message = p.message;
  const WPARAM wParam = static_cast<WPARAM>(p.wParam);
  const LPARAM lParam = static_cast<LPARAM>(p.lParam);
  const bool reply = p.kind == kSend && !from.empty();
  // Checked on arrival as well as by the sender: the parameters are bare numbers, and a pointer
  // from another program would mean nothing here.
  if (!CrossesPrograms(message)) {
    if (reply) Reply(fd, from, p.id, false, 0);
    return;
  }
  std::vector<HWND> targets;
  if (p.hwnd == kBroadcastTarget)
    targets = TopLevelWindows();
  else if (WindowThread(reinterpret_cast<HWND>(static_cast<uintptr_t>(p.hwnd))))
    targets.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(p.hwnd)));
  if (p.kind == kPost) {
    for (HWND h : targets) PostMessage(h, message, wParam, lParam);
    return;
  }
  if (targets.empty()) {
    // A broadcast that finds no windows still succeeds with 0, but a single window that does not
    // exist is a failure.
    if (reply) Reply(fd, from, p.id, p.hwnd == kBroadcastTarget, 0);
    return;
  }
  // Each window handles the message on its own thread; the answer goes back
  // once the last one has (a broadcast answers 0).
  auto left = std::make_shared<std::atomic<int>>(static_cast<int>(targets.size()));
  const bool broadcast = p.hwnd == kBroadcastTarget;
  const uint32_t id = p.id;
  for (HWND h : targets) {
    auto task = [=] {
      LRESULT r = IsWindow(h) ? SendMessage(h, message, wParam, lParam) : 0;
      // Whichever thread brings the count to 0 sends the one reply. With three windows the first
      // two tasks only count down, and the third answers.
      if (--*left == 0 && reply) Reply(fd, from, id, true, broadcast ? 0 : static_cast<uint64_t>(r));
    };
    // A window whose thread cannot take the task must still be counted, or the count would never
    // reach 0 and the sender would get no reply.
    if (!RunOnThread(WindowThread(h), task) && --*left == 0 && reply) Reply(fd, from, id, true, 0);
  }
}

// Reads datagrams of every endpoint; only the user's own programs are heard.
void Listen() {
  State& s = S();
  // The spare byte exposes oversized datagrams: one of 1025 bytes reads as longer than kMaxPacket
  // and is dropped whole.
  std::vector<unsigned char> buf(kMaxPacket + 1);
  for (;;) {
    // The list is rebuilt each round and poll waits at most 100 ms, so a new endpoint is soon
    // heard. The mutex is released before poll and Serve, which takes it itself for replies.
    std::vector<int> fds;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      for (const Endpoint& e : s.endpoints)
        if (e.fd >= 0) fds.push_back(e.fd);
    }
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), 100) <= 0) continue;
    for (const pollfd& pf : polls) {
      if (!(pf.revents & POLLIN)) continue;
      sockaddr_un from{};
      iovec io{buf.data(), buf.size()};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
      msghdr m{};
      m.msg_name = &from;
      m.msg_namelen = sizeof from;
      m.msg_iov = &io;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      const ssize_t n = ::recvmsg(pf.fd, &m, MSG_DONTWAIT);
      if (n <= 0 || static_cast<size_t>(n) > kMaxPacket || (m.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) continue;
      // Stays false when no credentials arrive, so such a datagram is dropped.
      bool ownUser = false;
      for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
          ucred cred;
          std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
          ownUser = cred.uid == ::geteuid();
        }
      Packet p;
      if (!ownUser || !Decode(buf.data(), static_cast<size_t>(n), &p)) continue;
      std::string path;
      // The path stays empty for a sender with no file path, and then nothing is sent back. The
      // length is bounded because a path may fill the array without a closing zero.
      if (m.msg_namelen > offsetof(sockaddr_un, sun_path) && from.sun_path[0])
        path.assign(from.sun_path, strnlen(from.sun_path, sizeof from.sun_path));
      Serve(pf.fd, path, p);
    }
  }
}

}  // namespace

unsigned OwnWindowSlot() { return S().slot.load(std::memory_order_relaxed); }

// Cheap to repeat, so the sending functions call it first. The search for a slot happens once: if
// it fails, the slot stays 0 and no endpoint is ever made.
void JoinUserPrograms() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  int locked = -1;
  if (!s.claimed) {
    s.claimed = true;
    const std::string folder = host::ConfigFolder("run");
    if (PrivateFolder(folder))
      for (unsigned i = 1; i < kSlots && locked < 0; ++i)
        if ((locked = LockSlot(folder, i)) >= 0) s.slot = i;
  }
  // The lock just taken is handed over because locking the file again through a second open would
  // conflict with it, even within one program. Later calls pass -1 and only add an endpoint if the
  // run folder has changed.
  CurrentEndpoint(s, locked);
}

// Judged from the handle's number alone, so true does not mean that the window exists.
bool IsOtherProgramsWindow(HWND hwnd) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
  const unsigned slot = WindowSlotOf(hwnd);
  return IsWindowHandleValue(v) && slot != 0 && slot != OwnWindowSlot();
}

// Messages not listed are refused, among them those whose parameters are pointers, such as
// WM_SETTEXT.
bool CrossesPrograms(UINT message) {
  if (message >= 0xC000 && message <= 0xFFFF) return true;  // registered messages carry plain values
  switch (message) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
    case WM_ACTIVATEAPP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      return true;
    default:
      return false;
  }
}

BOOL PostToOtherProgram(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!CrossesPrograms(message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  JoinUserPrograms();
  State& s = S();
  // Held through the send, because the endpoint pointer is used until then.
  std::lock_guard<std::mutex> lock(s.mutex);
  Endpoint* e = CurrentEndpoint(s);
  const unsigned slot = WindowSlotOf(hwnd);
  Packet p;
  p.kind = kPost;
  p.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
  p.message = message;
  p.wParam = static_cast<uint64_t>(wParam);
  p.lParam = static_cast<uint64_t>(lParam);
  if (!e || !SlotAlive(e->folder, slot) || !SendPacket(e->fd, SocketPath(e->folder, slot), p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The datagram is on its way, but nothing reports whether the window still exists or took the
  // message.
  return TRUE;
}

LRESULT SendToOtherProgram(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!CrossesPrograms(message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  JoinUserPrograms();
  Packet p;
  p.kind = kSend;
  p.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
  p.message = message;
  p.wParam = static_cast<uint64_t>(wParam);
  p.lParam = static_cast<uint64_t>(lParam);
  uint64_t result = 0;
  // No time limit: like a local SendMessage, this waits as long as the other program lives. A
  // result of 0 may also be the window's own answer.
  if (!Exchange(WindowSlotOf(hwnd), p, &result, 0)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<LRESULT>(result);
}

void BroadcastToOtherPrograms(UINT message, WPARAM wParam, LPARAM lParam, bool send) {
  if (!CrossesPrograms(message)) return;
  JoinUserPrograms();
  State& s = S();
  std::string folder;
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    Endpoint* e = CurrentEndpoint(s);
    if (!e) return;
    folder = e->folder;
    // The copied descriptor can be used after the mutex is released because bound endpoints are
    // never closed.
    fd = e->fd;
  }
  Packet p;
  p.kind = send ? kSend : kPost;
  p.hwnd = kBroadcastTarget;
  p.message = message;
  p.wParam = static_cast<uint64_t>(wParam);
  p.lParam = static_cast<uint64_t>(lParam);
  // Programs are served one after another, so with send set a slow one delays those after it.
  // Exchange takes the packet by value and gives each copy its own id.
  for (unsigned slot : OtherSlots(folder, OwnWindowSlot())) {
    if (send)
      Exchange(slot, p, nullptr, 0);
    else
      SendPacket(fd, SocketPath(folder, slot), p);
  }
}

HWND FindOtherProgramsWindow(LPCSTR className, LPCSTR windowName) {
  JoinUserPrograms();
  std::string folder;
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    Endpoint* e = CurrentEndpoint(s);
    if (!e) return nullptr;
    folder = e->folder;
  }
  Packet p;
  p.kind = kFind;
  p.hasClass = className != nullptr;
  p.hasName = windowName != nullptr;
  if (className) p.className = className;
  if (windowName) p.windowName = windowName;
  // Encode would cut a longer name, and the cut name could match a different window.
  if (p.className.size() > kMaxText || p.windowName.size() > kMaxText) return nullptr;
  for (unsigned slot : OtherSlots(folder, OwnWindowSlot())) {
    // An answer counts only if it has the form of a window handle and names the slot that was
    // asked.
    uint64_t h = 0;
    // The answer comes from the other program's listener, not from a window
    // thread, so it never takes long.
    if (Exchange(slot, p, &h, 2000) && IsWindowHandleValue(static_cast<uintptr_t>(h)) &&
        WindowSlotOf(reinterpret_cast<HWND>(static_cast<uintptr_t>(h))) == slot)
      return reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
  }
  return nullptr;
}

bool DdeConnectToOtherProgram(const std::string& service, const std::string& topic, unsigned* slot, uint64_t* conv) {
  if (service.size() > kMaxText || topic.size() > kMaxText) return false;
  JoinUserPrograms();
  std::string folder;
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    Endpoint* e = CurrentEndpoint(s);
    if (!e) return false;
    folder = e->folder;
  }
  Packet p;
  p.kind = kDdeConnect;
  p.hasClass = p.hasName = true;
  p.className = service;
  p.windowName = topic;
  // Slots are asked in ascending order and the first to return a nonzero conversation id wins.
  for (unsigned other : OtherSlots(folder, OwnWindowSlot())) {
    uint64_t id = 0;
    // A program whose service thread is busy answers later: 5 s each.
    if (Exchange(other, p, &id, 5000) && id) {
      *slot = other;
      *conv = id;
      return true;
    }
  }
  return false;
}

bool DdeExecuteInOtherProgram(unsigned slot, uint64_t conv, const std::string& data, unsigned ms, DWORD* flags) {
  // Refused here because Encode would otherwise cut the command short without a word.
  if (data.size() > kMaxData) return false;
  JoinUserPrograms();
  Packet p;
  p.kind = kDdeExecute;
  p.wParam = conv;
  p.data = data;
  uint64_t result = 0;
  // Exchange takes 0 as no limit, so a caller's 0 becomes 1 ms.
  if (!Exchange(slot, p, &result, ms ? ms : 1)) return false;
  *flags = static_cast<DWORD>(result);
  return true;
}

void DdeDisconnectFromOtherProgram(unsigned slot, uint64_t conv) {
  JoinUserPrograms();
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Endpoint* e = CurrentEndpoint(s);
  // If the program has ended there is no one left to tell, and otherwise the request is sent
  // without waiting.
  if (!e || !SlotAlive(e->folder, slot)) return;
  Packet p;
  p.kind = kDdeEnd;
  p.wParam = conv;
  SendPacket(e->fd, SocketPath(e->folder, slot), p);
}

}  // namespace host::user
