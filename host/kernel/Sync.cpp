/*
 * Implements critical sections, and events, mutexes and semaphores behind handles, on Linux
 * futexes, a condition variable and file locks. A critical section is a futex word plus an owner
 * and a depth, and stays apart from the rest. The handle objects share one mutex, WaitLock, and
 * one condition variable: a call that makes an object available changes it under the lock and
 * notifies, and each sleeping wait then tests its own objects again. Named objects are found
 * through a table under a second lock, which is taken before WaitLock where both are needed. A
 * mutex name is also held by a file lock, so that other processes can see that it exists.
 */
#include "host/kernel/Sync.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Debug.h"
#include "host/kernel/Threads.h"

// ---- Critical sections -----------------------------------------------------

namespace {

// The kernel puts the thread to sleep only if the word still holds `value`, so a change made just
// before the call is not missed. It can also return without a wake, so the caller must test the
// word again in a loop.
void FutexWait(LONG* word, LONG value) {
  ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void FutexWakeOne(LONG* word) { ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Takes the lock word: 0 free, 1 held, 2 held and someone may sleep on it.
void LockWord(LPCRITICAL_SECTION cs) {
  // The uncontended case costs one atomic instruction and no system call. The acquire order pairs
  // with the release in UnlockWord, so the new holder sees what the last one wrote.
  LONG* word = &cs->LockCount;
  LONG c = 0;
  if (__atomic_compare_exchange_n(word, &c, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
  for (ULONG_PTR spins = cs->SpinCount; spins > 0; --spins) {
    CpuRelax();
    c = 0;
    // The plain load comes first so that spinning threads mostly read the word and try the
    // costlier exchange only when it looks free.
    if (__atomic_load_n(word, __ATOMIC_RELAXED) == 0 &&
        __atomic_compare_exchange_n(word, &c, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
      return;
  }
  // Storing 2 rather than 1 announces a possible sleeper. Say A holds the word at 1: B swaps in 2,
  // gets 1 back and sleeps. A's unlock swaps in 0, gets 2 back and wakes B, which swaps in 2
  // again, gets 0 and owns the lock. B can't tell whether others still sleep, so it leaves 2
  // there, at the price of perhaps one needless wake later.
  c = __atomic_exchange_n(word, 2, __ATOMIC_ACQUIRE);
  while (c != 0) {
    FutexWait(word, 2);
    c = __atomic_exchange_n(word, 2, __ATOMIC_ACQUIRE);
  }
}

void UnlockWord(LPCRITICAL_SECTION cs) {
  // One waiter is enough to wake, because it puts 2 back when it takes the word, and its own
  // unlock then wakes the next.
  if (__atomic_exchange_n(&cs->LockCount, 0, __ATOMIC_RELEASE) == 2) FutexWakeOne(&cs->LockCount);
}

// Call only while holding the lock word. Relaxed stores are enough: other threads merely compare
// the id with their own, and the ordering of the guarded data comes from the lock word.
void TakeOwnership(LPCRITICAL_SECTION cs, DWORD me) {
  __atomic_store_n(&cs->OwningThread, me, __ATOMIC_RELAXED);
  __atomic_store_n(&cs->RecursionCount, 1, __ATOMIC_RELAXED);
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) { InitializeCriticalSectionAndSpinCount(section, 0); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  section->DebugInfo = nullptr;
  // Zero means free here, as LockWord expects.
  section->LockCount = 0;
  section->RecursionCount = 0;
  section->OwningThread = 0;
  section->LockSemaphore = nullptr;
  // Only the low 24 bits are kept as the spin count; the upper eight are dropped.
  section->SpinCount = spinCount & 0x00FFFFFFu;
  return TRUE;
}

namespace host {
namespace {
// Counts requests for a critical section, WaitLock or the names lock, whether or not they had to
// wait or succeeded. Being per thread, it needs no atomic access.
thread_local uint64_t tLockCalls = 0;
}  // namespace
uint64_t LockCallsOnThisThread() { return tLockCalls; }
void NoteLockCall() { ++tLockCalls; }
}  // namespace host

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  host::NoteLockCall();
  const DWORD me = GetCurrentThreadId();
  // Only this thread can have stored its own id here.
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) == me) {
    // A nested entry only raises the depth and leaves the lock word alone. Going through LockWord
    // here would make the thread wait for itself.
    __atomic_store_n(&section->RecursionCount, section->RecursionCount + 1, __ATOMIC_RELAXED);
    return;
  }
  LockWord(section);
  TakeOwnership(section, me);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  host::NoteLockCall();
  const DWORD me = GetCurrentThreadId();
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) == me) {
    __atomic_store_n(&section->RecursionCount, section->RecursionCount + 1, __ATOMIC_RELAXED);
    return TRUE;
  }
  LONG c = 0;
  // A single attempt with no spinning. On failure the word is not set to 2, since this thread will
  // not sleep on it.
  if (!__atomic_compare_exchange_n(&section->LockCount, &c, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
    return FALSE;
  TakeOwnership(section, me);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // A leave without ownership would open the lock under its real owner.
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) != GetCurrentThreadId()) {
    OutputDebugString("host: LeaveCriticalSection by a thread that does not own it (ignored)\n");
    return;
  }
  const LONG depth = section->RecursionCount - 1;
  __atomic_store_n(&section->RecursionCount, depth, __ATOMIC_RELAXED);
  if (depth > 0) return;
  // The owner must be cleared before the word is released. In the other order, a new owner could
  // store its id in between and have it wiped, and its own leave would then be ignored.
  __atomic_store_n(&section->OwningThread, 0u, __ATOMIC_RELAXED);
  UnlockWord(section);
}

// There is no kernel object to free, so deleting just puts the fields back to the free state with
// no spinning. It must not run while a thread holds the section or waits for it.
void DeleteCriticalSection(LPCRITICAL_SECTION section) { InitializeCriticalSectionAndSpinCount(section, 0); }

// ---- The wait machinery --------------------------------------------------------

namespace host {
namespace {

// Never destroyed: threads may still wait while the process exits.
std::condition_variable& StateChanged() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

// A thread blocked in a wait. PulseEvent completes waiters directly (the
// event is reset again before they could see it).
struct Waiter {
  std::span<const std::shared_ptr<KernelObject>> objects;
  bool waitAll;
  DWORD tid;
  bool done = false;
  DWORD result = 0;
};

std::vector<Waiter*>& Waiters() {
  static auto* waiters = new std::vector<Waiter*>;
  return *waiters;
}

}  // namespace

// Guards the signal state of the objects and the list of waiters. Each call also raises the
// thread's lock count, so fetch it only to lock it.
std::mutex& WaitLock() {
  NoteLockCall();
  static auto* lock = new std::mutex;
  return *lock;
}

// Wakes every waiter, because they all share one condition variable; waking just one might pick a
// thread that waits for something else.
void SignalStateChanged() { StateChanged().notify_all(); }

// ---- Objects ---------------------------------------------------------------

namespace {

// Events, mutexes and semaphores; a named one is listed in the process's
// name table while it has handles.
struct SyncObject : KernelObject {
  using KernelObject::KernelObject;
  bool IsWaitable() const override { return true; }
  void OnClose() override;
  // Called when the last handle of a named object closes (names lock held).
  virtual void NameReleased() {}

  std::string name;  // empty: unnamed
  int handles = 0;   // handles of a named object (names lock)
};

struct EventObject : SyncObject {
  EventObject(bool manual, bool initial) : SyncObject(Kind::Event), manualReset(manual), signaled(initial) {}
  bool IsSignaled(DWORD) const override { return signaled; }
  // An auto-reset event is consumed by the one wait it satisfies; a manual-reset event stays
  // signaled until it is reset.
  void Acquire(DWORD) override {
    if (!manualReset) signaled = false;
  }
  const bool manualReset;
  bool signaled;
};

struct SemaphoreObject : SyncObject {
  SemaphoreObject(LONG initial, LONG max) : SyncObject(Kind::Semaphore), count(initial), maximum(max) {}
  bool IsSignaled(DWORD) const override { return count > 0; }
  void Acquire(DWORD) override { --count; }
  LONG count;
  const LONG maximum;
};

struct MutexObject : SyncObject, std::enable_shared_from_this<MutexObject> {
  MutexObject() : SyncObject(Kind::Mutex) {}
  ~MutexObject() override {
    if (lockFd >= 0) ::close(lockFd);
  }
  // A mutex also counts as available to its own owner, which lets that thread wait on it again
  // without blocking. Each such wait raises `count` and needs its own ReleaseMutex.
  bool IsSignaled(DWORD tid) const override { return owner == 0 || owner == tid; }
  void Acquire(DWORD tid) override {
    if (owner == tid) {
      ++count;
      return;
    }
    owner = tid;
    count = 1;
    abandoned = false;
    // The list lets AbandonMutexes find what a thread still holds when it ends. The references are
    // weak, so being owned does not keep a mutex alive.
    CurrentThreadRecord().ownedMutexes.push_back(weak_from_this());
  }
  void NameReleased() override {
    if (lockFd >= 0) ::close(lockFd);
    // Reset so that the destructor does not close the same number again, which might by then
    // belong to another open file.
    lockFd = -1;
  }

  DWORD owner = 0;
  LONG count = 0;
  bool abandoned = false;  // the last owner ended while holding it
  int lockFd = -1;         // the shared lock held on the name's lock file
};

bool IsAbandonedMutex(const KernelObject& o) {
  return o.kind == KernelObject::Kind::Mutex && static_cast<const MutexObject&>(o).abandoned;
}

// Also drops entries whose mutex no longer exists, so the list does not collect dead references.
void ForgetOwnedMutex(ThreadRecord& thread, const MutexObject* m) {
  auto& owned = thread.ownedMutexes;
  owned.erase(std::remove_if(owned.begin(), owned.end(),
                             [&](const std::weak_ptr<KernelObject>& w) {
                               auto o = w.lock();
                               return !o || o.get() == m;
                             }),
              owned.end());
}

// ---- Names -------------------------------------------------------------------

std::mutex& NamesLock() {
  NoteLockCall();
  static auto* lock = new std::mutex;
  return *lock;
}

// The entries are weak: the table finds objects but does not keep them alive.
std::map<std::string, std::weak_ptr<SyncObject>>& Names() {
  static auto* names = new std::map<std::string, std::weak_ptr<SyncObject>>;
  return *names;
}

// "Local\" is the default namespace.
std::string ObjectName(LPCSTR name) {
  std::string n = name;
  // "Local\Foo" and "Foo" therefore name the same object. The prefix is matched with case, and any
  // other prefix stays part of the name.
  if (n.compare(0, 6, "Local\\") == 0) n.erase(0, 6);
  return n;
}

void SyncObject::OnClose() {
  if (name.empty()) return;
  std::lock_guard<std::mutex> lock(NamesLock());
  if (--handles > 0) return;
  auto it = Names().find(name);
  // The entry is erased only if it still refers to this object, so that a newer object under the
  // same name keeps its place.
  if (it != Names().end() && it->second.lock().get() == this) Names().erase(it);
  NameReleased();
}

// A file name for an object name: letters, digits, '-' and '_' stay, every
// other byte becomes %XX, so distinct names never share a file; a very long
// name is cut and completed by a hash of the whole.
std::string LockFileName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  // The limit applies to the escaped length, where one byte may take three characters. A cut name
  // has 140 characters, '~' and 16 hash digits, 157 in all. Since '~' is itself escaped, a cut
  // name can't equal an uncut one.
  if (out.size() > 160) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    out.resize(140);
    out += '~';
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(h >> shift) & 15];
  }
  return "mutex-" + out + ".lock";
}

int FlockRetry(int fd, int operation) {
  int rc;
  do rc = ::flock(fd, operation);
  while (rc != 0 && errno == EINTR);
  return rc;
}

// Checks and joins a named mutex across the user's processes. Every process
// with the name open holds a shared lock on its lock file, so an exclusive
// try-lock succeeds only when no other process has it. The check and the
// taking of the shared lock run under an exclusive lock on a guard file, so
// that two processes never both find themselves first. Sets *fd to the
// descriptor that holds the shared lock (-1 when the run folder is unusable,
// and then the name counts within this process only). With `create` false
// the name is joined only when another process holds it.
// Returns true when another process already has the name.
bool JoinNamedMutex(const std::string& name, bool create, int* fd) {
  *fd = -1;
  const std::string folder = ConfigFolder("run");
  int guard = ::open((folder + "/mutex.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (guard < 0 || FlockRetry(guard, LOCK_EX) != 0) {
    DebugPrintf("host: no lock for named mutex \"%s\" in %s (errno %d)\n", name.c_str(), folder.c_str(), errno);
    if (guard >= 0) ::close(guard);
    return false;
  }
  bool elsewhere = false;
  // Without O_CREAT a missing file makes the open fail, which for a mere open request means that
  // no process holds the name.
  int lockFd = ::open((folder + "/" + LockFileName(name)).c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (lockFd >= 0) {
    // flock conflicts between separate opens even within one process, so this must run only when
    // the name has no object here. CreateNamed sees to that by looking in its table first, under
    // the names lock.
    if (FlockRetry(lockFd, LOCK_EX | LOCK_NB) == 0) {
      elsewhere = false;
    } else if (errno == EWOULDBLOCK) {
      elsewhere = true;
    } else {
      ::close(lockFd);
      lockFd = -1;
    }
  }
  if (lockFd >= 0) {
    // Turns the exclusive lock into a shared one, or joins the holders already there. Closing the
    // descriptor instead gives up whatever lock it had.
    if ((!create && !elsewhere) || FlockRetry(lockFd, LOCK_SH) != 0) {
      ::close(lockFd);
      lockFd = -1;
    }
  }
  ::close(guard);
  *fd = lockFd;
  return elsewhere;
}

// Creates or opens a named object under the names lock. `make` builds a new
// object; returns the handle, with the last error set as CreateX leaves it.
template <typename T, typename Make>
HANDLE CreateNamed(LPCSTR rawName, KernelObject::Kind kind, Make make) {
  const std::string name = ObjectName(rawName);
  std::shared_ptr<SyncObject> object;
  bool exists = false;
  {
    std::lock_guard<std::mutex> lock(NamesLock());
    auto it = Names().find(name);
    if (it != Names().end()) object = it->second.lock();
    if (object && object->handles > 0) {
      if (object->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      exists = true;
    } else {
      std::shared_ptr<T> made = make(name, &exists);
      if (!made) return nullptr;
      made->name = name;
      object = made;
      Names()[name] = object;
    }
    // Counted before the handle exists, so that another thread closing its last handle meanwhile
    // can't release the name. If no handle can be made, OnClose takes the count back.
    ++object->handles;
  }
  HANDLE h = AddKernelHandle(object);
  if (!h) {
    object->OnClose();
    return nullptr;
  }
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Opens an object of this process by name (ERROR_FILE_NOT_FOUND when none).
HANDLE OpenNamed(LPCSTR rawName, KernelObject::Kind kind) {
  if (!rawName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<SyncObject> object;
  {
    std::lock_guard<std::mutex> lock(NamesLock());
    auto it = Names().find(ObjectName(rawName));
    if (it != Names().end()) object = it->second.lock();
    if (!object || object->handles <= 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (object->kind != kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    ++object->handles;
  }
  HANDLE h = AddKernelHandle(object);
  if (!h) object->OnClose();
  return h;
}

HANDLE AddUnnamed(std::shared_ptr<SyncObject> object) {
  HANDLE h = AddKernelHandle(std::move(object));
  // Clears an old ERROR_ALREADY_EXISTS, which a caller might otherwise take for the result of this
  // creation.
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

// ---- Waiting -------------------------------------------------------------------

// Takes what the waiter waits for if it is available now (WaitLock held).
bool TrySatisfy(Waiter& w) {
  const auto& objects = w.objects;
  if (!w.waitAll) {
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!objects[i]->IsSignaled(w.tid)) continue;
      // Must be read before Acquire, which clears the flag for the new owner. If the second object
      // is an abandoned mutex, the result is WAIT_ABANDONED_0 + 1, and the caller owns it all the
      // same.
      const bool abandoned = IsAbandonedMutex(*objects[i]);
      objects[i]->Acquire(w.tid);
      w.result = static_cast<DWORD>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
      return true;
    }
    return false;
  }
  // All objects are tested before the first is taken, so a wait for all never holds some of them
  // while it sleeps.
  for (const auto& o : objects)
    if (!o->IsSignaled(w.tid)) return false;
  w.result = WAIT_OBJECT_0;
  bool abandonedSeen = false;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!abandonedSeen && IsAbandonedMutex(*objects[i])) {
      abandonedSeen = true;
      w.result = static_cast<DWORD>(WAIT_ABANDONED_0 + i);
    }
    objects[i]->Acquire(w.tid);
  }
  return true;
}

DWORD WaitForObjects(std::span<const std::shared_ptr<KernelObject>> objects, bool waitAll, DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that wake-ups for other objects do not lengthen the wait.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  Waiter w{objects, waitAll, GetCurrentThreadId()};
  bool registered = false;
  std::unique_lock<std::mutex> lock(WaitLock());
  DWORD result;
  for (;;) {
    // Tested before TrySatisfy: PulseEvent has already settled this wait, and trying again could
    // take a second object on top.
    if (w.done) {
      result = w.result;
      break;
    }
    if (TrySatisfy(w)) {
      result = w.result;
      break;
    }
    // Comes after the attempt, so a timeout of 0 still takes an object that is available now.
    if (milliseconds == 0 || (milliseconds != INFINITE && Clock::now() >= deadline)) {
      result = WAIT_TIMEOUT;
      break;
    }
    if (!registered) {
      Waiters().push_back(&w);
      registered = true;
    }
    if (milliseconds == INFINITE)
      StateChanged().wait(lock);
    else
      StateChanged().wait_until(lock, deadline);
  }
  if (registered) Waiters().erase(std::find(Waiters().begin(), Waiters().end(), &w));
  return result;
}

}  // namespace

// Frees what the thread still owns, so that the next owner's wait reports WAIT_ABANDONED. It takes
// no lock itself, so the caller must hold WaitLock.
void AbandonMutexes(ThreadRecord& thread) {
  bool any = false;
  for (auto& weak : thread.ownedMutexes) {
    std::shared_ptr<KernelObject> o = weak.lock();
    if (!o) continue;
    auto& m = static_cast<MutexObject&>(*o);
    if (m.owner != thread.tid) continue;
    m.owner = 0;
    m.count = 0;
    m.abandoned = true;
    any = true;
  }
  thread.ownedMutexes.clear();
  if (any) SignalStateChanged();
}

}  // namespace host

using host::EventObject;
using host::MutexObject;
using host::SemaphoreObject;

// ---- Events --------------------------------------------------------------------

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  auto make = [&](const std::string&, bool*) {
    return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
  };
  if (name && *name) return host::CreateNamed<EventObject>(name, host::KernelObject::Kind::Event, make);
  return host::AddUnnamed(make(std::string(), nullptr));
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR name) { return host::OpenNamed(name, host::KernelObject::Kind::Event); }

namespace {
std::shared_ptr<EventObject> EventOf(HANDLE h) {
  return host::GetKernelObjectAs<EventObject>(h, host::KernelObject::Kind::Event);
}
}  // namespace

BOOL SetEvent(HANDLE event) {
  auto e = EventOf(event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lock(host::WaitLock());
  e->signaled = true;
  // With an auto-reset event all sleepers wake, but the first to get WaitLock consumes the signal
  // and the others go back to sleep.
  host::SignalStateChanged();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = EventOf(event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lock(host::WaitLock());
  // No notification is needed, as a reset can't make any wait succeed.
  e->signaled = false;
  return TRUE;
}

// Hands the result straight to threads already in the waiter list. With none there the pulse is
// lost, and the event merely ends up reset.
BOOL PulseEvent(HANDLE event) {
  auto e = EventOf(event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lock(host::WaitLock());
  bool released = false;
  for (host::Waiter* w : host::Waiters()) {
    // A finished waiter stays listed until its thread runs again, so a second pulse must pass over
    // it.
    if (w->done) continue;
    const auto& objects = w->objects;
    size_t index = 0;
    while (index < objects.size() && objects[index].get() != e.get()) ++index;
    if (index == objects.size()) continue;
    if (w->waitAll) {
      bool others = true;
      for (size_t j = 0; j < objects.size(); ++j)
        if (j != index && !objects[j]->IsSignaled(w->tid)) others = false;
      if (!others) continue;
      for (size_t j = 0; j < objects.size(); ++j)
        if (j != index) objects[j]->Acquire(w->tid);
      w->result = WAIT_OBJECT_0;
    } else {
      w->result = static_cast<DWORD>(WAIT_OBJECT_0 + index);
    }
    w->done = true;
    released = true;
    // An auto-reset event releases one waiter, the one registered longest among those that
    // qualify.
    if (!e->manualReset) break;
  }
  e->signaled = false;
  if (released) host::SignalStateChanged();
  return TRUE;
}

// ---- Mutexes -------------------------------------------------------------------

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  auto make = [&](const std::string& objectName, bool* elsewhere) {
    auto m = std::make_shared<MutexObject>();
    if (!objectName.empty()) *elsewhere = host::JoinNamedMutex(objectName, true, &m->lockFd);
    if (initialOwner) {
      // For a named mutex the names lock is already held here, so code that holds WaitLock must
      // not ask for the names lock.
      std::lock_guard<std::mutex> lock(host::WaitLock());
      m->Acquire(GetCurrentThreadId());
    }
    return m;
  };
  if (name && *name) return host::CreateNamed<MutexObject>(name, host::KernelObject::Kind::Mutex, make);
  return host::AddUnnamed(make(std::string(), nullptr));
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE h = host::OpenNamed(name, host::KernelObject::Kind::Mutex);
  if (h || GetLastError() != ERROR_FILE_NOT_FOUND) return h;
  // Not open in this process: join it when another process holds the name.
  std::shared_ptr<MutexObject> joined;
  // If another thread has created the name here in the meantime, CreateNamed finds that object and
  // opens it without calling the lambda.
  h = host::CreateNamed<MutexObject>(name, host::KernelObject::Kind::Mutex,
                                     [&](const std::string& objectName, bool* elsewhere) {
                                       auto m = std::make_shared<MutexObject>();
                                       *elsewhere = host::JoinNamedMutex(objectName, false, &m->lockFd);
                                       if (!*elsewhere || m->lockFd < 0) {
                                         SetLastError(ERROR_FILE_NOT_FOUND);
                                         m.reset();
                                       }
                                       return m;
                                     });
  // Replaces the ERROR_ALREADY_EXISTS that CreateNamed leaves for a name that was found, which is
  // the normal case for an open.
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto m = host::GetKernelObjectAs<MutexObject>(mutex, host::KernelObject::Kind::Mutex);
  if (!m) return FALSE;
  const DWORD me = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(host::WaitLock());
  if (m->owner != me) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  // Only the release matching the first acquire frees the mutex: after two waits by the owner, the
  // first release takes the count from 2 to 1 and wakes nobody.
  if (--m->count == 0) {
    m->owner = 0;
    host::ForgetOwnedMutex(host::CurrentThreadRecord(), m.get());
    host::SignalStateChanged();
  }
  return TRUE;
}

// ---- Semaphores ----------------------------------------------------------------

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto make = [&](const std::string&, bool*) { return std::make_shared<SemaphoreObject>(initialCount, maximumCount); };
  if (name && *name) return host::CreateNamed<SemaphoreObject>(name, host::KernelObject::Kind::Semaphore, make);
  return host::AddUnnamed(make(std::string(), nullptr));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  auto s = host::GetKernelObjectAs<SemaphoreObject>(semaphore, host::KernelObject::Kind::Semaphore);
  if (!s) return FALSE;
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(host::WaitLock());
  // Written as a subtraction so that a large releaseCount can't overflow the sum. With a count of
  // 3 and a maximum of 5, releasing 2 passes and releasing 3 fails, leaving the count unchanged.
  if (releaseCount > s->maximum - s->count) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  if (previousCount) *previousCount = s->count;
  s->count += releaseCount;
  host::SignalStateChanged();
  return TRUE;
}

// ---- Waits ---------------------------------------------------------------------

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // On the stack: a wait allocates nothing (the audio thread waits too).
  std::array<std::shared_ptr<host::KernelObject>, MAXIMUM_WAIT_OBJECTS> objects;
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<host::KernelObject> o = host::ResolvePseudoHandle(handles[i]);
    if (!o) o = host::GetKernelObject(handles[i]);
    if (!o || !o->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Compares objects, not handles, so two handles to one object are refused as well. Otherwise a
    // semaphore with count 1 listed twice would pass both tests and be taken down to -1.
    if (waitAll)
      for (DWORD j = 0; j < i; ++j)
        if (objects[j] == o) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
    objects[i] = std::move(o);
  }
  return host::WaitForObjects(std::span<const std::shared_ptr<host::KernelObject>>(objects.data(), count),
                              waitAll != FALSE, milliseconds);
}
