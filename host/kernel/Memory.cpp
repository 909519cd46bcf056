/*
 * Serves heap blocks, page reservations, memory statistics and pointer probes on top of malloc,
 * mmap, /proc and signal handlers. Heap calls go through two maps that point at the same blocks,
 * one by handle and one by address, and both must change together under HeapLock(). Virtual memory
 * calls keep a protection value per page in a reservation table under VirtualLock(), beside what
 * mprotect tells the system. Probes touch the memory and let a fault jump back out of the signal
 * handler. The signal functions at the end count handler changes, so that a probe knows when to
 * install its handler again.
 */
#include "host/kernel/Memory.h"

#include <dlfcn.h>
#include <errno.h>
#include <malloc.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The C library's own name of sigaction, which nothing stands in front of.
extern "C" int __sigaction(int, const struct sigaction*, struct sigaction*) noexcept;

namespace host {
namespace {

// ---- Heap blocks ---------------------------------------------------------------

struct Block {
  void* data;
  // The size asked for: it stays 0 for an empty block although one byte was allocated, and may be
  // less than malloc made usable.
  SIZE_T size;
  UINT flags;
  bool moveable;
  // Counted for moveable blocks only, up to GMEM_LOCKCOUNT; while it is not 0, GlobalReAlloc moves
  // the block only if told GMEM_MOVEABLE.
  UINT locks;
  uintptr_t handle;  // a fixed block's handle is its address
};

// Allocated once and never deleted, as the maps below are, so that heap calls made while static
// objects are being destroyed still find them.
std::mutex& HeapLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Live blocks by handle and by address, under HeapLock().
std::unordered_map<uintptr_t, Block*>& ByHandle() {
  static auto* map = new std::unordered_map<uintptr_t, Block*>;
  return *map;
}
std::unordered_map<uintptr_t, Block*>& ByAddress() {
  static auto* map = new std::unordered_map<uintptr_t, Block*>;
  return *map;
}

// Movable handles: above 4 GB (apart from every other kind of handle) and
// 4 modulo 16 (apart from every heap address); never reused within a run.
uintptr_t gNextMoveable = (static_cast<uintptr_t>(1) << 36) | 4;

// Atomic so that GlobalAlloc can see that no failure is pending without taking gFailMutex.
std::atomic<int> gFailAllocs{0};
std::mutex gFailMutex;
int gFailAfter = 0;  // allocations that still succeed before the failures

Block* FindHandle(HGLOBAL h) {
  auto it = ByHandle().find(reinterpret_cast<uintptr_t>(h));
  return it == ByHandle().end() ? nullptr : it->second;
}

HGLOBAL Allocate(UINT flags, SIZE_T bytes) {
  // malloc(0) may return null, which would look like a lack of memory, and every block needs an
  // address of its own as a key.
  const size_t real = bytes ? bytes : 1;
  void* data = (flags & GMEM_ZEROINIT) ? std::calloc(1, real) : std::malloc(real);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The handle starts as the data address, which is final for a fixed block; a moveable one gets
  // its number under the lock below.
  auto* b = new Block{data, bytes, flags, (flags & GMEM_MOVEABLE) != 0, 0, reinterpret_cast<uintptr_t>(data)};
  std::lock_guard<std::mutex> lock(HeapLock());
  if (b->moveable) {
    b->handle = gNextMoveable;
    // Steps of 16 keep the remainder 4: 0x1000000004 is followed by 0x1000000014.
    gNextMoveable += 16;
  }
  ByHandle()[b->handle] = b;
  ByAddress()[reinterpret_cast<uintptr_t>(data)] = b;
  return reinterpret_cast<HGLOBAL>(b->handle);
}

// Returns null on success and for a null handle, and the handle itself when it is unknown.
HGLOBAL Free(HGLOBAL h) {
  if (!h) return nullptr;
  Block* b;
  {
    std::lock_guard<std::mutex> lock(HeapLock());
    b = FindHandle(h);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return h;
    }
    // Both entries go before the memory does. Once free has run, malloc may give the same address
    // to another thread, and erasing afterwards could remove that thread's new entry.
    ByHandle().erase(b->handle);
    ByAddress().erase(reinterpret_cast<uintptr_t>(b->data));
  }
  std::free(b->data);
  delete b;
  return nullptr;
}

// ---- Virtual memory --------------------------------------------------------------

constexpr uintptr_t kGranularity = 0x10000;

uintptr_t PageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// The unit must be a power of two. With 0x1000, 0x12345 goes down to 0x12000 and up to 0x13000.
// Rounding up near the top of the address range wraps to 0, which callers catch by comparing the
// end with the start.
uintptr_t RoundDown(uintptr_t v, uintptr_t unit) { return v & ~(unit - 1); }
uintptr_t RoundUp(uintptr_t v, uintptr_t unit) { return (v + unit - 1) & ~(unit - 1); }

// A VirtualAlloc reservation: the protection of each page, 0 while it is
// reserved and not committed.
struct Reservation {
  uintptr_t base;
  uintptr_t size;
  DWORD allocationProtect;
  // Indexed by (address - base) / page size; holds the low byte of the protection. No accepted
  // protection is 0, so 0 can stand for not committed.
  std::vector<DWORD> pages;
};

std::mutex& VirtualLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<uintptr_t, Reservation>& Reservations() {
  static auto* map = new std::map<uintptr_t, Reservation>;
  return *map;
}

// The reservation holding [start, end), under VirtualLock().
Reservation* FindReservation(uintptr_t start, uintptr_t end) {
  auto& all = Reservations();
  // Finds the first reservation based above start, so the one before it is the only candidate.
  // With bases 0x10000 and 0x50000, a start of 0x20000 leads to 0x50000 and then back to 0x10000,
  // whose size decides.
  auto it = all.upper_bound(start);
  if (it == all.begin()) return nullptr;
  --it;
  Reservation& r = it->second;
  if (start < r.base || end > r.base + r.size || end < start) return nullptr;
  return &r;
}

// Looks at the low byte only, so modifier bits above it are ignored. The byte must be exactly one
// of these values; a combination of two is refused.
bool ProtectionFlags(DWORD protect, int* prot) {
  switch (protect & 0xFF) {
    case PAGE_NOACCESS: *prot = PROT_NONE; return true;
    case PAGE_READONLY: *prot = PROT_READ; return true;
    case PAGE_READWRITE: *prot = PROT_READ | PROT_WRITE; return true;
    case PAGE_EXECUTE: *prot = PROT_READ | PROT_EXEC; return true;
    case PAGE_EXECUTE_READ: *prot = PROT_READ | PROT_EXEC; return true;
    case PAGE_EXECUTE_READWRITE: *prot = PROT_READ | PROT_WRITE | PROT_EXEC; return true;
    default: return false;
  }
}

DWORD ProtectionOfPerms(const char* perms) {
  const bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
  if (x) return w ? PAGE_EXECUTE_READWRITE : r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
  if (w) return PAGE_READWRITE;
  return r ? PAGE_READONLY : PAGE_NOACCESS;
}

struct Mapping {
  uintptr_t start, end;
  char perms[5];
  uintptr_t offset;
  unsigned long inode;
  std::string path;
};

// Takes a snapshot of the process's mappings, in ascending address order as the kernel lists them.
// The list is empty when the file cannot be opened.
std::vector<Mapping> ReadMappings() {
  std::vector<Mapping> out;
  FILE* f = std::fopen("/proc/self/maps", "re");
  if (!f) return out;
  char line[4352];
  while (std::fgets(line, sizeof line, f)) {
    Mapping m{};
    unsigned long start, end, offset, inode;
    char perms[8] = {};
    int pathAt = 0;
    // Five values count: the device numbers are read but not stored, and %n adds nothing to the
    // result. pathAt ends up behind the blanks after the inode, where the path starts if there is
    // one.
    if (std::sscanf(line, "%lx-%lx %7s %lx %*x:%*x %lu %n", &start, &end, perms, &offset, &inode, &pathAt) < 5)
      continue;
    m.start = start;
    m.end = end;
    // Copies the four permission letters; the fifth byte is still zero from the initialisation and
    // ends the string.
    std::memcpy(m.perms, perms, 4);
    m.offset = offset;
    m.inode = inode;
    if (pathAt > 0) {
      m.path = line + pathAt;
      while (!m.path.empty() && (m.path.back() == '\n' || m.path.back() == ' ')) m.path.pop_back();
    }
    out.push_back(std::move(m));
  }
  std::fclose(f);
  return out;
}

// ---- Pointer probes --------------------------------------------------------------

// The C library's functions that set signal handlers, behind the ones this
// library puts in front of them (below).
using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);
using SignalFunction = sighandler_t (*)(int, sighandler_t);

// Looks a function up behind this library's own and caches it. Two threads may both do the lookup,
// which is harmless as they store the same answer; a null result is not kept, so the next call
// tries again.
template <typename F>
F NextDefinition(std::atomic<F>& slot, const char* name) {
  F f = slot.load(std::memory_order_acquire);
  if (!f) {
    f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    slot.store(f, std::memory_order_release);
  }
  return f;
}
std::atomic<SigactionFunction> gNextSigaction{nullptr};
std::atomic<SignalFunction> gNextSignal{nullptr}, gNextSysvSignal{nullptr}, gNextSigset{nullptr};

int RealSigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  if (SigactionFunction f = NextDefinition(gNextSigaction, "sigaction")) return f(sig, act, old);
  return __sigaction(sig, act, old);
}

// Counts the changes of the SIGSEGV and SIGBUS handlers; a probe asks the
// system whether its handler is still in place only after one (or now and
// then, for a change made past these functions).
std::atomic<unsigned> gFaultHandlerChanges{1};
// Starts different from gFaultHandlerChanges, so the first probe installs the handler.
std::atomic<unsigned> gFaultHandlerChecked{0};
// Zero in a new thread, so each thread's first probe asks the system whatever the counters say.
thread_local unsigned tProbesUntilCheck = 0;
constexpr unsigned kProbesBetweenChecks = 1u << 16;

// A call that only reads the current handler, or concerns another signal, is not counted.
void NoteHandlerChange(int sig, bool sets) {
  if (sets && (sig == SIGSEGV || sig == SIGBUS)) gFaultHandlerChanges.fetch_add(1, std::memory_order_acq_rel);
}

// Resolved before anything runs that could need them in a signal handler.
__attribute__((constructor)) void ResolveSignalFunctions() {
  // dlsym is not async-signal-safe, and ProbeSignal reaches RealSigaction from inside a handler,
  // so the pointer has to be cached by then.
  NextDefinition(gNextSigaction, "sigaction");
  NextDefinition(gNextSignal, "signal");
}

// Set only while this thread touches pages for a probe; this is how the handler tells a probe's
// fault from any other. It is per thread because a memory fault is delivered to the thread that
// caused it.
thread_local sigjmp_buf* tProbeJump = nullptr;
struct sigaction gPreviousSegv;
struct sigaction gPreviousBus;
std::mutex gProbeInstallLock;

// Ends a probe by jumping back into Probe, or passes a foreign signal on to the handler that was
// installed before.
void ProbeSignal(int sig, siginfo_t* info, void* context) {
  if (sigjmp_buf* jump = tProbeJump) {
    // Cleared before the jump, so that a later fault outside a probe does not jump into a finished
    // frame.
    tProbeJump = nullptr;
    siglongjmp(*jump, 1);
  }
  // Not a probe: the signal belongs to whoever handled it before us. That
  // handler may leave by a long jump, so nothing is kept across the call; a
  // fault inside it cannot come back here (the signal is blocked meanwhile,
  // and the system ends the process instead).
  const struct sigaction& previous = sig == SIGSEGV ? gPreviousSegv : gPreviousBus;
  // With no earlier handler the default action is restored and the function returns: the faulting
  // instruction then runs again, faults again and ends the process in the normal way.
  if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    // RealSigaction bypasses the counting sigaction below, so the change is counted here;
    // otherwise probes would go on believing that their handler is installed.
    NoteHandlerChange(sig, true);
    RealSigaction(sig, &fallback, nullptr);
    // A signal sent by kill or raise does not recur by itself. Raised here it stays pending, since
    // it is blocked in its own handler, and takes the default action on return.
    if (info->si_code <= 0) raise(sig);  // sent, not a fault that repeats on return
    return;
  }
  // SA_SIGINFO decides which of the two function pointers is valid, as they may share storage.
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  }
}

bool IsOurs(int sig) {
  struct sigaction current;
  if (RealSigaction(sig, nullptr, &current) != 0) return false;
  return (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == ProbeSignal;
}

// Installs the probe handler, chaining whatever handler is there; again
// when someone installed another handler since. Only after a change of the
// handlers does this ask the system (two system calls).
void EnsureProbeHandler() {
  const unsigned changes = gFaultHandlerChanges.load(std::memory_order_acquire);
  // The quick path needs both an unchanged counter and a probe left in this thread's countdown,
  // which forces a check after 65536 probes even if no change was counted.
  if (gFaultHandlerChecked.load(std::memory_order_acquire) == changes && tProbesUntilCheck > 0) {
    --tProbesUntilCheck;
    return;
  }
  std::lock_guard<std::mutex> lock(gProbeInstallLock);
  struct sigaction ours {};
  ours.sa_sigaction = ProbeSignal;
  // SA_SIGINFO supplies the info and context that a chained handler may need; SA_ONSTACK uses the
  // thread's alternate stack if it has one, which a fault from an exhausted stack depends on.
  ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&ours.sa_mask);
  // Skipped when the handler is already ours: saving it as the previous one would make ProbeSignal
  // call itself for every foreign fault.
  if (!IsOurs(SIGSEGV)) RealSigaction(SIGSEGV, &ours, &gPreviousSegv);
  if (!IsOurs(SIGBUS)) RealSigaction(SIGBUS, &ours, &gPreviousBus);
  tProbesUntilCheck = kProbesBetweenChecks;
  // A change made meanwhile is looked at by the next probe.
  gFaultHandlerChecked.store(changes, std::memory_order_release);
}

// Touches one byte of every page of [start, last]; a fault jumps out.
__attribute__((noinline)) void TouchPages(uintptr_t start, uintptr_t last, bool write) {
  const uintptr_t page = PageSize();
  // The first touch is at start itself, the others at page beginnings. With 4 KB pages, start
  // 0x1FFF and last 0x2000 touch both addresses, although the range is only two bytes long.
  for (uintptr_t a = start;;) {
    // An atomic OR with 0 needs write access but leaves the byte as it was. A separate load and
    // store could overwrite what another thread wrote in between.
    if (write)
      __atomic_fetch_or(reinterpret_cast<volatile char*>(a), static_cast<char>(0), __ATOMIC_RELAXED);
    else
      (void)*reinterpret_cast<const volatile char*>(a);
    // next is 0 when the page just touched was the last of the address range; without that test
    // the loop would start over at address 0.
    const uintptr_t next = RoundDown(a, page) + page;
    if (next == 0 || next > last) break;
    a = next;
  }
}

// Returns TRUE when the memory is bad. An empty range is never bad, not even at a null pointer,
// while a null pointer with a size is bad without being touched.
BOOL Probe(const void* pointer, UINT_PTR size, bool write) {
  if (size == 0) return FALSE;
  const uintptr_t start = reinterpret_cast<uintptr_t>(pointer);
  // The last byte rather than the end, so a range that reaches the very top does not wrap; a last
  // below start means that it really did.
  const uintptr_t last = start + (size - 1);
  if (!pointer || last < start) return TRUE;
  EnsureProbeHandler();
  sigjmp_buf jump;
  // The signal mask is not saved (that would cost a system call per probe);
  // after a fault the handler's blocked signal is unblocked here instead.
  if (sigsetjmp(jump, 0)) {
    sigset_t faults;
    sigemptyset(&faults);
    sigaddset(&faults, SIGSEGV);
    sigaddset(&faults, SIGBUS);
    // Left blocked, the next fault in this thread would end the process instead of reaching
    // ProbeSignal.
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
    return TRUE;
  }
  tProbeJump = &jump;
  TouchPages(start, last, write);
  // jump lives in this frame, so the pointer must be gone before the function returns.
  tProbeJump = nullptr;
  return FALSE;
}

// Limits a byte count to 2 GB less one byte: 3 GB is reported as 0x7FFFFFFF.
DWORD Cap(unsigned long long bytes) { return bytes > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<DWORD>(bytes); }

}  // namespace

namespace test {
// Makes GlobalAlloc fail count times once another `after` calls have passed. With count 2 and
// after 3, three calls go through, the next two fail and then all is normal again. Negative values
// count as 0, and LocalAlloc is not affected.
void FailGlobalAllocs(int count, int after) {
  std::lock_guard<std::mutex> lock(gFailMutex);
  gFailAfter = after < 0 ? 0 : after;
  gFailAllocs.store(count < 0 ? 0 : count);
}
}  // namespace test

}  // namespace host

// ---- Global and local heap -----------------------------------------------------

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (host::gFailAllocs.load() > 0) {
    // The counter is tested again under the mutex, because another thread may have used up the
    // last failure since the first look.
    std::lock_guard<std::mutex> lock(host::gFailMutex);
    if (host::gFailAfter > 0) {
      --host::gFailAfter;
    } else if (host::gFailAllocs.load() > 0) {
      host::gFailAllocs.fetch_sub(1);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  return host::Allocate(flags, bytes);
}

// Returns the data address. Only a moveable block counts its locks, and the count stops at
// GMEM_LOCKCOUNT rather than spill into the flag bits that GlobalFlags reports beside it.
LPVOID GlobalLock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(host::HeapLock());
  host::Block* b = host::FindHandle(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

// TRUE means still locked, or a fixed block. After two locks the first unlock gives TRUE, the
// second FALSE with ERROR_SUCCESS, and a third FALSE with ERROR_NOT_LOCKED.
BOOL GlobalUnlock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(host::HeapLock());
  host::Block* b = host::FindHandle(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return TRUE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks > 0) return TRUE;
  // The last lock is gone, which is reported as FALSE; clearing the error lets the caller tell
  // this from a failure.
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

// Finds a block by its first address only; a pointer into the middle of one is not recognised.
HGLOBAL GlobalHandle(LPCVOID pointer) {
  std::lock_guard<std::mutex> lock(host::HeapLock());
  auto it = host::ByAddress().find(reinterpret_cast<uintptr_t>(pointer));
  if (it == host::ByAddress().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(it->second->handle);
}

HGLOBAL GlobalFree(HGLOBAL memory) { return host::Free(memory); }

// 0 is also the answer for an empty block, so only the last error, set for an unknown handle,
// marks a failure.
SIZE_T GlobalSize(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(host::HeapLock());
  host::Block* b = host::FindHandle(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

UINT GlobalFlags(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(host::HeapLock());
  host::Block* b = host::FindHandle(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return (b->locks & GMEM_LOCKCOUNT) | (b->flags & (GMEM_DISCARDABLE | GMEM_SHARE));
}

// The lock is held across realloc on purpose: if malloc gives the old address to another thread,
// that thread cannot register it until the old entry has been replaced here.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lock(host::HeapLock());
  host::Block* b = host::FindHandle(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // In this mode the byte count is ignored and only the discardable bit changes.
  if (flags & GMEM_MODIFY) {
    b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
    return memory;
  }
  const SIZE_T old = b->size;
  // Shrinking, and growth within what malloc really provided, keeps the address, even for a fixed
  // or locked block. If a request for 20 bytes got 24 usable ones, growing to 24 ends here. A size
  // of 0 does too, so realloc never sees it.
  if (bytes <= malloc_usable_size(b->data)) {
    if (bytes > old && (flags & GMEM_ZEROINIT)) std::memset(static_cast<char*>(b->data) + old, 0, bytes - old);
    b->size = bytes;
    return memory;
  }
  // An explicit GMEM_MOVEABLE lets even a fixed or locked block move; without it only an unlocked
  // moveable block may.
  const bool mayMove = (flags & GMEM_MOVEABLE) || (b->moveable && b->locks == 0);
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = std::realloc(b->data, bytes);
  // A failed realloc leaves the old memory alone, so the block and both map entries are still
  // right.
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Starts at the old requested size, so the spare bytes behind it are cleared as well.
  if (flags & GMEM_ZEROINIT) std::memset(static_cast<char*>(data) + old, 0, bytes - old);
  // Erase first, then insert: realloc may have grown the memory in place, and the other order
  // would then remove the new entry. b->data must still hold the old address here.
  host::ByAddress().erase(reinterpret_cast<uintptr_t>(b->data));
  host::ByAddress()[reinterpret_cast<uintptr_t>(data)] = b;
  b->data = data;
  b->size = bytes;
  // A fixed block's handle follows its address, so the caller has to go on with the returned
  // handle; a moveable block keeps its own.
  if (!b->moveable) {
    host::ByHandle().erase(b->handle);
    b->handle = reinterpret_cast<uintptr_t>(data);
    host::ByHandle()[b->handle] = b;
  }
  return reinterpret_cast<HGLOBAL>(b->handle);
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return host::Allocate(flags, bytes); }

// Local and global blocks share the same maps, so either free function accepts a handle from
// either allocator.
HLOCAL LocalFree(HLOCAL memory) { return host::Free(memory); }

// ---- Virtual memory ------------------------------------------------------------

SIZE_T GetLargePageMinimum() { return 2 * 1024 * 1024; }

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
  using namespace host;
  int prot;
  const bool large = (allocationType & MEM_LARGE_PAGES) != 0;
  // Large pages have to be reserved and committed in one call, at an address the system picks, in
  // multiples of 2 MB.
  if (size == 0 || !ProtectionFlags(protect, &prot) || !(allocationType & (MEM_RESERVE | MEM_COMMIT)) ||
      (large && ((allocationType & (MEM_RESERVE | MEM_COMMIT)) != (MEM_RESERVE | MEM_COMMIT) || address ||
                 size % GetLargePageMinimum() != 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uintptr_t page = PageSize();
  const uintptr_t want = reinterpret_cast<uintptr_t>(address);
  std::lock_guard<std::mutex> lock(VirtualLock());

  // A commit without an address does not come here; it reserves a new region below and commits it
  // at once.
  if (!(allocationType & MEM_RESERVE) && address) {
    // Commit pages of an existing reservation.
    const uintptr_t start = RoundDown(want, page);
    // Every page the range touches is committed. With 4 KB pages, 0x1000 bytes at 0x11800 cover
    // 0x11000 up to 0x13000, which is two pages.
    const uintptr_t end = RoundUp(want + size, page);
    Reservation* r = end > start ? FindReservation(start, end) : nullptr;
    if (!r) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    // The pages have been mapped since the reservation, so committing only grants access. A page
    // that is already committed keeps its content and takes the new protection.
    if (mprotect(reinterpret_cast<void*>(start), end - start, prot) != 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    for (uintptr_t p = start; p < end; p += page) r->pages[(p - r->base) / page] = protect & 0xFF;
    return reinterpret_cast<LPVOID>(start);
  }

  // Reserve (and perhaps commit) a new region on a 64 KB boundary.
  const uintptr_t base = RoundDown(want, kGranularity);
  // The length counts from the rounded-down base. With 4 KB pages, 0x1000 bytes at 0x12345 give
  // base 0x10000, end 0x14000 and length 0x4000.
  const uintptr_t length = address ? RoundUp(want + size, page) - base : RoundUp(size, page);
  // True when rounding up wrapped past the top of the address range.
  if (length < size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  uintptr_t start;
  if (address) {
    // MAP_FIXED_NOREPLACE fails instead of replacing an existing mapping. Kernels that do not know
    // the flag take the address as a hint and may map elsewhere, hence the comparison with base.
    void* p = mmap(reinterpret_cast<void*>(base), length, PROT_NONE, flags | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED || reinterpret_cast<uintptr_t>(p) != base) {
      if (p != MAP_FAILED) munmap(p, length);
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    start = base;
  } else {
    const uintptr_t align = large ? GetLargePageMinimum() : kGranularity;
    // mmap aligns to pages only, so it maps one alignment unit too much and cuts off both ends.
    // For length 0x3000 and raw 0x7f0000005000, start becomes 0x7f0000010000, with 0xB000 bytes
    // removed before it and 0x5000 after it.
    void* p = mmap(nullptr, length + align, PROT_NONE, flags, -1, 0);
    if (p == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    const uintptr_t raw = reinterpret_cast<uintptr_t>(p);
    start = RoundUp(raw, align);
    if (start > raw) munmap(p, start - raw);
    const uintptr_t tail = raw + length + align - (start + length);
    if (tail) munmap(reinterpret_cast<void*>(start + length), tail);
    // A hint: without transparent huge pages the region has small ones.
    if (large) madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  }
  const bool commit = (allocationType & MEM_COMMIT) != 0;
  if (commit && mprotect(reinterpret_cast<void*>(start), length, prot) != 0) {
    // Nothing is in the table yet, so unmapping is all it takes to undo the reservation.
    munmap(reinterpret_cast<void*>(start), length);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Reservations()[start] =
      Reservation{start, length, protect & 0xFF, std::vector<DWORD>(length / page, commit ? (protect & 0xFF) : 0)};
  return reinterpret_cast<LPVOID>(start);
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
  using namespace host;
  const uintptr_t page = PageSize();
  const uintptr_t want = reinterpret_cast<uintptr_t>(address);
  std::lock_guard<std::mutex> lock(VirtualLock());
  if (freeType == MEM_RELEASE) {
    // A release takes the exact base address and size 0, and gives back the whole reservation,
    // committed or not.
    auto it = Reservations().find(want);
    if (it == Reservations().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    if (size != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    munmap(address, it->second.size);
    Reservations().erase(it);
    return TRUE;
  }
  if (freeType != MEM_DECOMMIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uintptr_t start = RoundDown(want, page);
  // Any address inside the reservation will do for a decommit, unlike a release.
  Reservation* r = FindReservation(start, start + 1);
  if (!r) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  // Size 0 at the base decommits the whole reservation.
  const uintptr_t end = size == 0 ? (want == r->base ? r->base + r->size : 0) : RoundUp(want + size, page);
  // Also catches size 0 away from the base, for which end was set to 0, and a range that wrapped.
  if (end <= start || end > r->base + r->size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Dropped pages come back zero when committed again.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  // The range stays mapped without access, so its addresses remain taken and can be committed
  // again.
  mprotect(reinterpret_cast<void*>(start), end - start, PROT_NONE);
  for (uintptr_t p = start; p < end; p += page) r->pages[(p - r->base) / page] = 0;
  return TRUE;
}

// Works on VirtualAlloc regions through the table and on other memory through the system's list of
// mappings. oldProtect receives the protection of the first page only, even if the later ones
// differ.
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect) {
  using namespace host;
  int prot;
  if (!oldProtect || size == 0 || !ProtectionFlags(newProtect, &prot)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uintptr_t page = PageSize();
  const uintptr_t start = RoundDown(reinterpret_cast<uintptr_t>(address), page);
  const uintptr_t end = RoundUp(reinterpret_cast<uintptr_t>(address) + size, page);
  std::lock_guard<std::mutex> lock(VirtualLock());
  if (Reservation* r = end > start ? FindReservation(start, end) : nullptr) {
    // All pages are checked before any is changed, so a range with an uncommitted page fails with
    // its protections untouched.
    for (uintptr_t p = start; p < end; p += page)
      if (r->pages[(p - r->base) / page] == 0) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
      }
    if (mprotect(reinterpret_cast<void*>(start), end - start, prot) != 0) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    *oldProtect = r->pages[(start - r->base) / page];
    for (uintptr_t p = start; p < end; p += page) r->pages[(p - r->base) / page] = newProtect & 0xFF;
    return TRUE;
  }
  // Memory the process has from elsewhere (heap, images): every page must be mapped.
  DWORD old = 0;
  // Everything from start up to here is known to be mapped. For 0x5000 to 0x9000 and mappings
  // 0x4000-0x7000 and 0x7000-0xA000 it moves to 0x7000, then to 0xA000. After a gap it stops
  // moving, as each later mapping starts above it.
  uintptr_t covered = start;
  for (const Mapping& m : ReadMappings()) {
    if (m.end <= covered || m.start > covered) continue;
    if (covered == start) old = ProtectionOfPerms(m.perms);
    covered = m.end;
    if (covered >= end) break;
  }
  // mprotect comes last in the condition, so it runs only once the whole range has proved to be
  // mapped.
  if (end <= start || covered < end || mprotect(reinterpret_cast<void*>(start), end - start, prot) != 0) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  *oldProtect = old;
  return TRUE;
}

// Asks the reservation table first, then the system's mappings; an address in neither is free.
// Returns the bytes filled in, or 0 on failure.
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length) {
  using namespace host;
  if (!buffer || length < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const uintptr_t page = PageSize();
  const uintptr_t at = RoundDown(reinterpret_cast<uintptr_t>(address), page);
  // 47 bits of user addresses, or 128 TB; this also closes the last free region.
  constexpr uintptr_t kUserEnd = static_cast<uintptr_t>(1) << 47;
  if (at >= kUserEnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  MEMORY_BASIC_INFORMATION info{};
  info.BaseAddress = reinterpret_cast<LPVOID>(at);
  {
    std::lock_guard<std::mutex> lock(VirtualLock());
    if (Reservation* r = FindReservation(at, at + 1)) {
      size_t i = (at - r->base) / page;
      const DWORD state = r->pages[i];
      // The region runs from the queried page, not from the start of its run, to the next page
      // with another state. If two read-write pages are followed by two reserved ones, page 1
      // gives one page and page 2 gives two.
      size_t j = i;
      while (j < r->pages.size() && r->pages[j] == state) ++j;
      info.AllocationBase = reinterpret_cast<LPVOID>(r->base);
      info.AllocationProtect = r->allocationProtect;
      info.RegionSize = (j - i) * page;
      info.State = state ? MEM_COMMIT : MEM_RESERVE;
      info.Protect = state;
      info.Type = MEM_PRIVATE;
      *buffer = info;
      return sizeof info;
    }
  }
  const std::vector<Mapping> maps = ReadMappings();
  // Becomes the start of the nearest mapping above the address, which is where a free region ends.
  uintptr_t nextStart = kUserEnd;
  for (const Mapping& m : maps) {
    if (m.end <= at) continue;
    if (m.start > at) {
      nextStart = std::min(nextStart, m.start);
      continue;
    }
    // A file's mappings belong to the image mapped from its offset 0.
    uintptr_t allocationBase = m.start;
    // Inode 0 means that no file is behind the mapping. The path is compared too, since inode
    // numbers are unique only within one file system.
    if (m.inode != 0)
      for (const Mapping& other : maps)
        if (other.inode == m.inode && other.path == m.path && other.offset == 0) {
          allocationBase = other.start;
          break;
        }
    info.AllocationBase = reinterpret_cast<LPVOID>(allocationBase);
    info.AllocationProtect = ProtectionOfPerms(m.perms);
    info.RegionSize = m.end - at;
    info.State = MEM_COMMIT;
    info.Protect = ProtectionOfPerms(m.perms);
    info.Type = m.inode != 0 ? MEM_IMAGE : MEM_PRIVATE;
    *buffer = info;
    return sizeof info;
  }
  info.AllocationBase = nullptr;
  info.RegionSize = nextStart - at;
  info.State = MEM_FREE;
  info.Protect = PAGE_NOACCESS;
  *buffer = info;
  return sizeof info;
}

// ---- Memory status ---------------------------------------------------------------

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  // These stay 0 if sysinfo fails, and the load below is then reported as 0 rather than divided by
  // zero.
  unsigned long long totalPhys = 0, availPhys = 0, totalSwap = 0, availSwap = 0;
  struct sysinfo si;
  if (sysinfo(&si) == 0) {
    // sysinfo counts in units of mem_unit bytes.
    const unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
    totalPhys = si.totalram * unit;
    availPhys = (si.freeram + si.bufferram) * unit;
    totalSwap = si.totalswap * unit;
    availSwap = si.freeswap * unit;
  }
  // The kernel's own estimate counts reclaimable caches as available.
  if (FILE* f = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long kb;
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        availPhys = kb * 1024;
        break;
      }
    }
    std::fclose(f);
  }
  // The two sources need not agree; the limit keeps the unsigned subtraction for the load from
  // wrapping.
  if (availPhys > totalPhys) availPhys = totalPhys;
  const DWORD kUserSpace = 0x7FFE0000u;  // the 32-bit platform's 2 GB less 128 KB
  const unsigned long long availCommit = availPhys + availSwap;
  status->dwLength = sizeof(MEMORYSTATUS);
  // Percentage in use, rounded down: 16 GB in total with 4 GB available gives 75.
  status->dwMemoryLoad = totalPhys ? static_cast<DWORD>((totalPhys - availPhys) * 100 / totalPhys) : 0;
  status->dwTotalPhys = host::Cap(totalPhys);
  status->dwAvailPhys = host::Cap(availPhys);
  status->dwTotalPageFile = host::Cap(totalPhys + totalSwap);
  status->dwAvailPageFile = host::Cap(availCommit);
  status->dwTotalVirtual = kUserSpace;
  status->dwAvailVirtual = availCommit < kUserSpace ? static_cast<DWORD>(availCommit) : kUserSpace;
}

// ---- Pointer probes --------------------------------------------------------------

BOOL IsBadReadPtr(const void* pointer, UINT_PTR size) { return host::Probe(pointer, size, false); }

// The touched bytes are written back unchanged, so memory that passes the probe keeps its content.
BOOL IsBadWritePtr(LPVOID pointer, UINT_PTR size) { return host::Probe(pointer, size, true); }

// ---- Signal handlers set by others --------------------------------------------------

// These stand in front of the C library's functions of the same names (the
// library is loaded before it): they tell the pointer probes that a fault
// handler may have changed and pass the call on.
extern "C" {

int sigaction(int sig, const struct sigaction* act, struct sigaction* old) noexcept {
  host::NoteHandlerChange(sig, act != nullptr);
  return host::RealSigaction(sig, act, old);
}

// Without a further definition there is nothing to pass the call to, so it fails with ENOSYS;
// sigaction has __sigaction to fall back on.
sighandler_t signal(int sig, sighandler_t handler) noexcept {
  host::NoteHandlerChange(sig, true);
  if (host::SignalFunction f = host::NextDefinition(host::gNextSignal, "signal")) return f(sig, handler);
  errno = ENOSYS;
  return SIG_ERR;
}

sighandler_t sysv_signal(int sig, sighandler_t handler) noexcept {
  host::NoteHandlerChange(sig, true);
  if (host::SignalFunction f = host::NextDefinition(host::gNextSysvSignal, "sysv_signal")) return f(sig, handler);
  errno = ENOSYS;
  return SIG_ERR;
}

// Counted even if the call then fails or sets no handler, which costs the next probe no more than
// a check with the system.
sighandler_t sigset(int sig, sighandler_t handler) noexcept {
  host::NoteHandlerChange(sig, true);
  if (host::SignalFunction f = host::NextDefinition(host::gNextSigset, "sigset")) return f(sig, handler);
  errno = ENOSYS;
  return SIG_ERR;
}

}  // extern "C"
