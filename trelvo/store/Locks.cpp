#include "trelvo/store/Locks.h"

#include <atomic>

#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"

namespace {

struct TrackedLock {
  CRITICAL_SECTION section;
  // Written under the meta section, or by the thread that just entered
  // `section`; atomics so that readers under the meta section see whole values.
  std::atomic<LONG> owner{-1};
  std::atomic<LONG> count{0};
  std::atomic<LONG> waiting{0};
};

struct LockSet {
  CRITICAL_SECTION meta;
  TrackedLock locks[kOwnerTrackedLocks];
  CRITICAL_SECTION video;

  LockSet() {
    InitializeCriticalSection(&meta);
    for (TrackedLock& l : locks) InitializeCriticalSection(&l.section);
    InitializeCriticalSection(&video);
  }
};

// Created before first use and kept for the whole run: threads may still
// release locks while static objects are destroyed at exit.
LockSet& Locks() {
  static LockSet* set = new LockSet();
  return *set;
}

// Which of the other locks a request looks at, in order.
constexpr GlobalLockId kLookAt[kOwnerTrackedLocks][kOwnerTrackedLocks - 1] = {
    /* effect */ {GlobalLockId::List, GlobalLockId::Curve, GlobalLockId::Page, GlobalLockId::Play},
    /* play   */ {GlobalLockId::List, GlobalLockId::Curve, GlobalLockId::Page, GlobalLockId::Effect},
    /* list   */ {GlobalLockId::Curve, GlobalLockId::Effect, GlobalLockId::Play, GlobalLockId::Page},
    /* page   */ {GlobalLockId::List, GlobalLockId::Curve, GlobalLockId::Effect, GlobalLockId::Play},
    /* curve  */ {GlobalLockId::List, GlobalLockId::Effect, GlobalLockId::Play, GlobalLockId::Page},
};

TrackedLock& Lock(GlobalLockId id) { return Locks().locks[static_cast<int>(id)]; }

bool Request(GlobalLockId id) {
  LockSet& set = Locks();
  TrackedLock& x = Lock(id);
  const LONG self = static_cast<LONG>(GetCurrentThreadId());
  if (x.owner.load() == self) {
    // Taken again by its owner: no other thread can change the owner, so
    // there is nothing to look at under the meta section, and the section
    // is already this thread's (entered once for the outermost hold; the
    // count says how deep). A wait that another thread announced for the
    // lock stays in view: it still waits.
    x.count.fetch_add(1);
    return true;
  }
  EnterCriticalSection(&set.meta);
  // The owner is written only by the thread that holds the section: one
  // claimed before the section is entered could overwrite the store of the
  // thread that just entered it, whose next hold would then enter the
  // section once more and keep it after its last release.
  if (x.owner.load() != -1) {
    for (GlobalLockId other : kLookAt[static_cast<int>(id)]) {
      TrackedLock& y = Lock(other);
      if (y.owner.load() != self) continue;
      x.waiting.store(1);
      if (y.waiting.load()) {
        // The owner of X waits for a lock we hold: waiting here would close
        // the cycle.
        LeaveCriticalSection(&set.meta);
        return false;
      }
    }
  }
  LeaveCriticalSection(&set.meta);
  EnterCriticalSection(&x.section);
  x.count.fetch_add(1);
  x.waiting.store(0);
  x.owner.store(self);
  return true;
}

void Release(GlobalLockId id) {
  LockSet& set = Locks();
  TrackedLock& x = Lock(id);
  if (x.count.load() > 1) {
    // An inner release: the lock stays with this thread (only its owner
    // changes the count), and so does the section.
    x.count.fetch_sub(1);
    return;
  }
  EnterCriticalSection(&set.meta);
  if (x.count.fetch_sub(1) - 1 < 1) {
    x.owner.store(-1);
    x.count.store(0);
  }
  LeaveCriticalSection(&set.meta);
  LeaveCriticalSection(&x.section);
}

}  // namespace

COwnerTrackedLock::COwnerTrackedLock(GlobalLockId id, int enabledFlag) : enabled(enabledFlag), held(0), id_(id) {
  if (enabled) held = Request(id_) ? 1 : 0;
}

COwnerTrackedLock::~COwnerTrackedLock() {
  if (held) Unlock();
}

int COwnerTrackedLock::Unlock() {
  if (!enabled) return 0;
  if (held) {
    held = 0;
    Release(id_);
  }
  return 1;
}

CVideoLock::CVideoLock(int enabledFlag) : enabled(enabledFlag) {
  if (enabled) {
    EnterCriticalSection(&Locks().video);
    entered_ = true;
  }
}

CVideoLock::~CVideoLock() {
  if (entered_) Unlock();
}

int CVideoLock::Unlock() {
  if (!enabled) return 0;
  if (entered_) {
    entered_ = false;
    LeaveCriticalSection(&Locks().video);
  }
  return 1;
}

GlobalLockState GetGlobalLockState(GlobalLockId id) {
  LockSet& set = Locks();
  EnterCriticalSection(&set.meta);
  TrackedLock& x = Lock(id);
  GlobalLockState s{x.owner.load(), x.count.load(), x.waiting.load()};
  LeaveCriticalSection(&set.meta);
  return s;
}
