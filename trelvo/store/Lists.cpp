/*
 * Links and unlinks records in doubly linked lists whose header doubles as both end markers, so no
 * link step needs a special case for an empty list. Apart from RemoveListHeadUnlocked, which
 * leaves locking to its caller, the functions that change a list check their pointers, take the
 * list lock through a local CListLock and confirm it with Locked. Only then do they relink and
 * adjust the caller's count, and the lock is released on return.
 */
#include "trelvo/store/Lists.h"

#include <string>

#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"

namespace {

constexpr const char* kSourceName = "INTERN";

bool Locked(const CListLock& lock, const char* operation, long line) {
  if (lock.IsHeld()) return true;
  // The caller holds another lock that the list lock's owner waits for: the
  // list is left untouched rather than changed without the lock.
  InternalFailure((std::string("List lock refused in ") + operation).c_str(), kSourceName, line);
  return false;
}

// In an empty list `last` is the front marker, so `last->succ = e` sets the header's `head` as
// well.
void LinkTail(ListHeader* h, ListNode* e) {
  ListNode* last = h->tailPred;
  e->pred = last;
  e->succ = ListEndMarker(h);
  last->succ = e;
  h->tailPred = e;
}

void LinkHead(ListHeader* h, ListNode* e) {
  ListNode* first = h->head;
  e->succ = first;
  e->pred = ListFrontMarker(h);
  first->pred = e;
  h->head = e;
}

// `next` may be the end marker, whose `pred` is the header's `tailPred`, so linking behind the
// last entry updates that too.
void LinkBehind(ListNode* after, ListNode* e) {
  ListNode* next = after->succ;
  e->succ = next;
  e->pred = after;
  after->succ = e;
  next->pred = e;
}

void Unlink(ListNode* e) {
  e->pred->succ = e->succ;
  e->succ->pred = e->pred;
}

}  // namespace

void InitList(ListHeader* header, LONG* count) {
  if (!header) return;
  CListLock lock;
  if (!Locked(lock, "InitList", __LINE__)) return;
  // `head` and `tailPred` each point at the opposite marker, the state that the removals recognise
  // as empty.
  header->head = ListEndMarker(header);
  header->tail = nullptr;
  header->tailPred = ListFrontMarker(header);
  if (count) *count = 0;
}

int AddListHead(ListHeader* header, ListNode* entry, LONG* count) {
  if (!header || !entry) return 0;
  CListLock lock;
  if (!Locked(lock, "AddListHead", __LINE__)) return 0;
  LinkHead(header, entry);
  if (count) ++*count;
  return 1;
}

int AddListTail(ListHeader* header, ListNode* entry, LONG* count) {
  if (!header || !entry) return 0;
  CListLock lock;
  if (!Locked(lock, "AddListTail", __LINE__)) return 0;
  LinkTail(header, entry);
  if (count) ++*count;
  return 1;
}

int InsertListEntry(ListHeader* header, ListNode* entry, ListNode* after, LONG* count) {
  if (!header || !entry) return 0;
  CListLock lock;
  if (!Locked(lock, "InsertListEntry", __LINE__)) return 0;
  if (!after)
    LinkHead(header, entry);
  else if (!after->succ)
    LinkTail(header, entry);  // behind the end marker
  else
    LinkBehind(after, entry);
  if (count) ++*count;
  return 1;
}

int RemoveListEntry(ListNode* entry, LONG* count) {
  // Both markers fail this test, the front one by its null `pred`, the end one by its null `succ`.
  if (!entry || !entry->succ || !entry->pred) return 0;
  CListLock lock;
  if (!Locked(lock, "RemoveListEntry", __LINE__)) return 0;
  Unlink(entry);
  if (count) --*count;
  return 1;
}

ListNode* RemoveListHeadUnlocked(ListHeader* header, LONG* count) {
  if (!header) return nullptr;
  ListNode* first = header->head;
  if (!first || !first->succ) return nullptr;
  Unlink(first);
  if (count) --*count;
  return first;
}

ListNode* RemoveListHead(ListHeader* header, LONG* count) {
  if (!header) return nullptr;
  CListLock lock;
  if (!Locked(lock, "RemoveListHead", __LINE__)) return nullptr;
  return RemoveListHeadUnlocked(header, count);
}

ListNode* RemoveListTail(ListHeader* header, LONG* count) {
  if (!header) return nullptr;
  CListLock lock;
  if (!Locked(lock, "RemoveListTail", __LINE__)) return nullptr;
  ListNode* last = header->tailPred;
  if (!last || !last->pred) return nullptr;
  // With a single entry, `last->pred` is the front marker: `tailPred` returns to it, `head` to the
  // end marker, and a count of 1 becomes 0.
  header->tailPred = last->pred;
  last->pred->succ = ListEndMarker(header);
  if (count) --*count;
  return last;
}

ListNode* GetNextListEntry(ListNode* entry) {
  if (!entry) return nullptr;
  ListNode* next = entry->succ;
  return next && next->succ ? next : nullptr;
}

ListNode* GetPrevListEntry(ListNode* entry) {
  if (!entry) return nullptr;
  ListNode* prev = entry->pred;
  return prev && prev->pred ? prev : nullptr;
}
