// The one list type of the effect framework: a circular doubly linked list
// of untyped data pointers with a cursor (the "current" node) kept inside
// the list and a critical section of its own around every step.
//
// The list never owns its data. A walk is first, then next until null; a
// walk that must see a consistent list is bracketed by BeginIteration and
// EndIteration, which hold the lock for the whole walk and save the cursor,
// so that an inner walk over the same list does not disturb an outer one.
// The saved cursors live in nodes that are kept for reuse: once a list has
// been walked at some depth, walking it again allocates nothing.
#pragma once

#include <new>

#include "host/base/Types.h"
#include "host/kernel/Sync.h"

class CMRListElem {
 public:
  // A list head: linked to itself, its data pointing to itself.
  CMRListElem() : prev(this), next(this), data(this) {}
  virtual ~CMRListElem() {
    if (prev && next) {
      prev->next = next;
      next->prev = prev;
    }
    prev = next = nullptr;
    data = nullptr;
  }
  CMRListElem(const CMRListElem&) = delete;
  CMRListElem& operator=(const CMRListElem&) = delete;

  // A new node carrying `item`, linked directly behind `after`; null when
  // memory is short.
  static CMRListElem* Link(CMRListElem* after, void* item) {
    auto* n = new (std::nothrow) CMRListElem();
    if (!n) return nullptr;
    n->LinkBehind(after, item);
    return n;
  }
  // Links this (self-linked) node behind `after`.
  void LinkBehind(CMRListElem* after, void* item) {
    data = item;
    prev = after;
    next = after->next;
    after->next->prev = this;
    after->next = this;
  }
  // Unlinks this node and makes it a self-linked node again.
  void Unlink() {
    prev->next = next;
    next->prev = prev;
    prev = next = this;
  }

  void* GetData() const { return data; }
  CMRListElem* GetNext() const { return next == this ? nullptr : next; }
  CMRListElem* GetPrev() const { return prev == this ? nullptr : prev; }

  CMRListElem* prev;
  CMRListElem* next;
  void* data;
};

template <typename T>
class CMRList {
 public:
  // One walk's cursor node is made with the list, so that a first walk
  // (which may be on the audio thread) allocates nothing.
  CMRList() {
    InitializeCriticalSection(&lock_);
    if (auto* s = new (std::nothrow) CMRListElem()) s->LinkBehind(&spare_, nullptr);
  }
  virtual ~CMRList() {
    // Saved cursors still on the stack and the spare nodes; data nodes are
    // the owner's to empty first.
    while (CMRListElem* s = cursorStack_.GetNext()) delete s;
    while (CMRListElem* s = spare_.GetNext()) delete s;
    DeleteCriticalSection(&lock_);
    head_.Unlink();
  }
  CMRList(const CMRList&) = delete;
  CMRList& operator=(const CMRList&) = delete;

  LONG GetCount() const { return count_; }
  LONG GetDepth() const { return depth_; }

  // A new node behind the last one; false when memory is short.
  bool AddTail(T* item) {
    Guard g(this);
    if (!CMRListElem::Link(head_.prev, item)) return false;
    ++count_;
    return true;
  }
  // A new node directly behind the current node (at the front without one).
  bool InsertBehindCurrent(T* item) {
    Guard g(this);
    if (!CMRListElem::Link(Cursor(), item)) return false;
    ++count_;
    return true;
  }
  // A new node at the front of the list.
  bool AddHead(T* item) {
    Guard g(this);
    if (!CMRListElem::Link(&head_, item)) return false;
    ++count_;
    return true;
  }

  // The cursor moves to the first node; its data, or null for an empty list
  // (the cursor is left as it was then).
  T* First() {
    Guard g(this);
    if (head_.next == &head_) return nullptr;
    head_.data = head_.next;
    return static_cast<T*>(head_.next->data);
  }
  // The cursor moves to the next node; null at the end (the cursor stays).
  T* Next() {
    Guard g(this);
    CMRListElem* c = Cursor();
    if (c->next == &head_) return nullptr;
    head_.data = c->next;
    return static_cast<T*>(c->next->data);
  }
  // The cursor moves to the previous node; null at the front (the cursor
  // stays).
  T* Prev() {
    Guard g(this);
    CMRListElem* c = Cursor();
    if (c == &head_ || c->prev == &head_) return nullptr;
    head_.data = c->prev;
    return static_cast<T*>(c->prev->data);
  }
  // The last node's data (the cursor moves there), null for an empty list.
  T* Last() {
    Guard g(this);
    if (head_.prev == &head_) return nullptr;
    head_.data = head_.prev;
    return static_cast<T*>(head_.prev->data);
  }
  // The data under the cursor, null without a current node.
  T* Current() {
    Guard g(this);
    CMRListElem* c = Cursor();
    return c == &head_ ? nullptr : static_cast<T*>(c->data);
  }
  // Whether the cursor stands on a node.
  bool HasCurrent() {
    Guard g(this);
    return Cursor() != &head_;
  }
  // Puts the cursor back at the head (no current node).
  void ClearCursor() {
    Guard g(this);
    head_.data = &head_;
  }

  // Unlinks and frees the current node (not its data): the cursor moves to
  // the previous node, or to the new first node when it was the first.
  void RemoveCurrent() {
    Guard g(this);
    CMRListElem* c = Cursor();
    if (c == &head_) return;
    --count_;
    head_.data = c->prev;
    delete c;
    if (head_.data == &head_) head_.data = head_.next;  // the head itself when now empty
  }

  // The current node carries `item` instead of its data (nothing without a
  // current node); false without one.
  bool ReplaceCurrent(T* item) {
    Guard g(this);
    CMRListElem* c = Cursor();
    if (c == &head_) return false;
    c->data = item;
    return true;
  }

  // Moves the cursor to the node carrying `item`; false (cursor unchanged)
  // when no node carries it.
  bool Seek(const T* item) {
    Guard g(this);
    for (CMRListElem* n = head_.next; n != &head_; n = n->next)
      if (n->data == item) {
        head_.data = n;
        return true;
      }
    return false;
  }

  // Holds the lock until EndIteration and saves the cursor.
  void BeginIteration() {
    EnterCriticalSection(&lock_);
    CMRListElem* s = spare_.GetNext();
    if (s)
      s->Unlink();
    else
      s = new (std::nothrow) CMRListElem();
    if (s) s->LinkBehind(&cursorStack_, head_.data);
    ++depth_;
  }
  // Pops the saved cursor: a nested walk puts the cursor back when its node
  // is still in the list (or it was the head); the outermost walk leaves the
  // cursor where it ended. Leaves the lock.
  void EndIteration() {
    CMRListElem* s = cursorStack_.GetNext();
    if (!s) {
      if (depth_ > 0) --depth_;
      LeaveCriticalSection(&lock_);
      return;
    }
    if (depth_ > 1) {
      void* saved = s->data;
      bool present = saved == &head_;
      for (CMRListElem* n = head_.next; !present && n != &head_; n = n->next) present = n == saved;
      if (present) head_.data = saved;
    }
    --depth_;
    s->Unlink();
    s->LinkBehind(&spare_, nullptr);
    LeaveCriticalSection(&lock_);
  }

 private:
  struct Guard {
    explicit Guard(CMRList* l) : list(l) { EnterCriticalSection(&l->lock_); }
    ~Guard() { LeaveCriticalSection(&list->lock_); }
    CMRList* list;
  };
  CMRListElem* Cursor() { return static_cast<CMRListElem*>(head_.data); }

  CMRListElem head_;
  LONG count_ = 0;
  CMRListElem cursorStack_;
  LONG depth_ = 0;
  CMRListElem spare_;
  CRITICAL_SECTION lock_;
};
