// The program-wide locks of the data model. Five of them are owner-tracked:
// a request that could close a wait cycle between two threads is refused
// (the guard's `held` stays 0) instead of blocking. The video lock is a plain
// critical section.
//
// A refused guard holds nothing: its caller must not touch the guarded data
// (it skips the work or reports a failure).
#pragma once

#include "host/base/Types.h"

enum class GlobalLockId { Effect = 0, Play = 1, List = 2, Page = 3, Curve = 4 };
constexpr int kOwnerTrackedLocks = 5;

// Shared by the five guard classes.
class COwnerTrackedLock {
 public:
  COwnerTrackedLock(GlobalLockId id, int enabled);
  ~COwnerTrackedLock();
  COwnerTrackedLock(const COwnerTrackedLock&) = delete;
  COwnerTrackedLock& operator=(const COwnerTrackedLock&) = delete;

  // Releases what the guard holds; 1 for an enabled guard, 0 otherwise.
  int Unlock();
  bool IsHeld() const { return held != 0; }

  int enabled;
  int held;

 private:
  GlobalLockId id_;
};

class CEffectLock : public COwnerTrackedLock {
 public:
  explicit CEffectLock(int enabled = 1) : COwnerTrackedLock(GlobalLockId::Effect, enabled) {}
};
class CPlayLock : public COwnerTrackedLock {
 public:
  explicit CPlayLock(int enabled = 1) : COwnerTrackedLock(GlobalLockId::Play, enabled) {}
};
class CListLock : public COwnerTrackedLock {
 public:
  explicit CListLock(int enabled = 1) : COwnerTrackedLock(GlobalLockId::List, enabled) {}
};
class CPageLock : public COwnerTrackedLock {
 public:
  explicit CPageLock(int enabled = 1) : COwnerTrackedLock(GlobalLockId::Page, enabled) {}
};
class CCurveLock : public COwnerTrackedLock {
 public:
  explicit CCurveLock(int enabled = 1) : COwnerTrackedLock(GlobalLockId::Curve, enabled) {}
};

class CVideoLock {
 public:
  explicit CVideoLock(int enabled = 1);
  ~CVideoLock();
  CVideoLock(const CVideoLock&) = delete;
  CVideoLock& operator=(const CVideoLock&) = delete;
  int Unlock();

  int enabled;

 private:
  bool entered_ = false;
};

// The bookkeeping of an owner-tracked lock, for diagnostics and tests.
struct GlobalLockState {
  LONG owner;  // thread id, or -1 when free
  LONG count;
  LONG waiting;
};
GlobalLockState GetGlobalLockState(GlobalLockId id);
