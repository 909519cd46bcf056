// The lists of the data model and the pools of their small records.
//
// A list header has three words: `head`, `tail` (always null) and
// `tailPred`. Seen as an entry, the header is the front marker (its
// successor is `head`, its predecessor the null `tail`), and its `tail` field
// is the end marker (successor null, predecessor `tailPred`). Every listed
// record begins with `succ` and `pred`. The owner keeps the list's count
// beside the header; the primitives update it through an optional pointer.
//
// Every primitive except GetNextListEntry, GetPrevListEntry and the unlocked
// front removal runs under the list lock. When the list lock is refused (a
// wait would close a cycle with another thread) the primitive changes
// nothing, reports an internal failure and returns 0 or null.
#pragma once

#include "host/base/Types.h"

struct ListNode {
  ListNode* succ;
  ListNode* pred;
};

struct ListHeader {
  ListNode* head;
  ListNode* tail;
  ListNode* tailPred;
};

// The two markers of a header.
inline ListNode* ListFrontMarker(ListHeader* h) { return reinterpret_cast<ListNode*>(&h->head); }
inline ListNode* ListEndMarker(ListHeader* h) { return reinterpret_cast<ListNode*>(&h->tail); }
// The first and last real entries, or null for an empty list.
inline ListNode* ListFirst(ListHeader* h) { return h->head && h->head->succ ? h->head : nullptr; }
inline ListNode* ListLast(ListHeader* h) { return h->tailPred && h->tailPred->pred ? h->tailPred : nullptr; }
inline bool IsListEmpty(const ListHeader* h) { return !h->head || !h->head->succ; }

void InitList(ListHeader* header, LONG* count);
int AddListHead(ListHeader* header, ListNode* entry, LONG* count);
int AddListTail(ListHeader* header, ListNode* entry, LONG* count);
// Links `entry` behind `after`: at the front when `after` is null, at the end
// when it is the end marker.
int InsertListEntry(ListHeader* header, ListNode* entry, ListNode* after, LONG* count);
// Unlinks the entry from whatever list holds it; its own links stay as they were.
int RemoveListEntry(ListNode* entry, LONG* count);
ListNode* RemoveListHead(ListHeader* header, LONG* count);
ListNode* RemoveListTail(ListHeader* header, LONG* count);
// The neighbour, or null at an end marker (no lock taken).
ListNode* GetNextListEntry(ListNode* entry);
ListNode* GetPrevListEntry(ListNode* entry);
// RemoveListHead for callers that already hold the list lock.
ListNode* RemoveListHeadUnlocked(ListHeader* header, LONG* count);

// Typed forms for records that begin with a ListNode.
template <typename T>
T* NextEntry(T* entry) {
  return static_cast<T*>(GetNextListEntry(entry));
}
template <typename T>
T* PrevEntry(T* entry) {
  return static_cast<T*>(GetPrevListEntry(entry));
}
template <typename T>
T* FirstEntry(ListHeader* h) {
  return static_cast<T*>(ListFirst(h));
}
