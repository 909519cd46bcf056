// The framework's collections: arrays (CArray and the typed arrays), doubly
// linked lists walked by POSITION (CList and the typed lists) and hash maps
// (CMap and the typed maps). Indexes out of range throw
// CInvalidArgException, as the framework's checked builds report them.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "host/afx/Exceptions.h"
#include "host/afx/Object.h"
#include "host/afx/String.h"


// ---- Arrays ------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  // An empty array. The elements live in a std::vector and are reached by signed INT_PTR indexes,
  // so a negative index can be recognised and refused before it is turned into a size_t.
  CArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return v_.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // nGrowBy is accepted for the framework's signature; storage grows as needed.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    (void)nGrowBy;
    if (nNewSize < 0) AfxThrowInvalidArgException();
    // Shrinking drops elements from the end; growing appends value-initialised ones, so new
    // numbers are 0 and new pointers are null.
    v_.resize(static_cast<size_t>(nNewSize));
  }
  void FreeExtra() { v_.shrink_to_fit(); }
  void RemoveAll() { v_.clear(); }

  const TYPE& GetAt(INT_PTR nIndex) const { return v_[Check(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return v_[Check(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { v_[Check(nIndex)] = newElement; }
  TYPE& ElementAt(INT_PTR nIndex) { return v_[Check(nIndex)]; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return v_[Check(nIndex)]; }
  // The pointer goes stale as soon as a later call makes the vector reallocate, for example an Add
  // or SetSize that grows it.
  const TYPE* GetData() const { return v_.data(); }
  TYPE* GetData() { return v_.data(); }

  // Writes past the end by growing first. SetAtGrow(5, x) on 2 elements gives 6: indexes 2 to 4
  // hold default values and 5 holds x.
  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) AfxThrowInvalidArgException();
    if (nIndex >= GetSize()) v_.resize(static_cast<size_t>(nIndex) + 1);
    v_[static_cast<size_t>(nIndex)] = newElement;
  }
  INT_PTR Add(ARG_TYPE newElement) {
    v_.push_back(newElement);
    return GetSize() - 1;
  }
  // Returns the index of the first appended element, which equals the size before the call.
  INT_PTR Append(const CArray& src) {
    INT_PTR old = GetSize();
    v_.insert(v_.end(), src.v_.begin(), src.v_.end());
    return old;
  }
  void Copy(const CArray& src) { v_ = src.v_; }

  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }

  // An index past the end pads the gap with default values first. InsertAt(4, x) on 2 elements
  // fills indexes 2 and 3 with defaults, puts x at 4 and leaves 5 elements.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount < 0) AfxThrowInvalidArgException();
    TYPE copy = newElement;  // the element may live in this array
    if (nIndex >= GetSize()) v_.resize(static_cast<size_t>(nIndex));
    v_.insert(v_.begin() + nIndex, static_cast<size_t>(nCount), copy);
  }
  void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
    if (nStartIndex < 0 || !pNewArray) AfxThrowInvalidArgException();
    // Copied first because pNewArray may be this very array, and resizing or inserting would
    // disturb the source range.
    std::vector<TYPE> copy = pNewArray->v_;
    if (nStartIndex >= GetSize()) v_.resize(static_cast<size_t>(nStartIndex));
    v_.insert(v_.begin() + nStartIndex, copy.begin(), copy.end());
  }
  // The range may end exactly at the last element, and a count of 0 removes nothing. Later
  // elements move down, so a loop that removes by index must not step on after a removal.
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize()) AfxThrowInvalidArgException();
    v_.erase(v_.begin() + nIndex, v_.begin() + nIndex + nCount);
  }

 private:
  // The single gate for indexed access. It throws instead of returning, so its result can index v_
  // directly.
  size_t Check(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<size_t>(nIndex);
  }
  // Elements are held by value. An array of pointers owns just the pointer slots, and removing one
  // does not delete the object it points to.
  std::vector<TYPE> v_;
};

class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
};
class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_DYNAMIC(CObArray)
};
class CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_DYNAMIC(CByteArray)
};
class CWordArray : public CArray<WORD, WORD> {
  DECLARE_DYNAMIC(CWordArray)
};
class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_DYNAMIC(CDWordArray)
};
class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};
// Callers pass plain C strings, while the array stores CString objects built from them.
class CStringArray : public CArray<CString, LPCSTR> {
  DECLARE_DYNAMIC(CStringArray)
};

// ---- Lists -------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct Node {
    Node* next;
    Node* prev;
    TYPE data;
  };
  // A POSITION is the node's own address in disguise. It therefore stays valid while other
  // elements come and go, and dies with its own node.
  static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
  static POSITION P(Node* n) { return reinterpret_cast<POSITION>(n); }

 public:
  CList() = default;
  explicit CList(INT_PTR nBlockSize) { (void)nBlockSize; }
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  TYPE& GetHead() { return NonEmpty(head_)->data; }
  const TYPE& GetHead() const { return NonEmpty(head_)->data; }
  TYPE& GetTail() { return NonEmpty(tail_)->data; }
  const TYPE& GetTail() const { return NonEmpty(tail_)->data; }

  // The value is moved out before Unlink deletes the node that holds it. An empty list throws.
  TYPE RemoveHead() {
    Node* n = NonEmpty(head_);
    TYPE value = std::move(n->data);
    Unlink(n);
    return value;
  }
  TYPE RemoveTail() {
    Node* n = NonEmpty(tail_);
    TYPE value = std::move(n->data);
    Unlink(n);
    return value;
  }
  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(P(head_), newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(P(tail_), newElement); }
  // Walks the other list from tail to head, because each AddHead lands in front of the one before.
  // Adding {A, B} to {C} thus gives {A, B, C}.
  void AddHead(CList* pNewList) {
    if (!pNewList) return;
    for (Node* n = pNewList->tail_; n; n = n->prev) AddHead(n->data);
  }
  void AddTail(CList* pNewList) {
    if (!pNewList) return;
    for (Node* n = pNewList->head_; n; n = n->next) AddTail(n->data);
  }
  void RemoveAll() {
    while (head_) {
      Node* n = head_;
      head_ = n->next;
      delete n;
    }
    tail_ = nullptr;
    count_ = 0;
  }

  POSITION GetHeadPosition() const { return P(head_); }
  POSITION GetTailPosition() const { return P(tail_); }
  // The element at pos; pos moves to the next (previous) element or null.
  TYPE& GetNext(POSITION& rPosition) {
    Node* n = Valid(rPosition);
    rPosition = P(n->next);
    return n->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    Node* n = Valid(rPosition);
    rPosition = P(n->next);
    return n->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    Node* n = Valid(rPosition);
    rPosition = P(n->prev);
    return n->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    Node* n = Valid(rPosition);
    rPosition = P(n->prev);
    return n->data;
  }
  TYPE& GetAt(POSITION position) { return Valid(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Valid(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Valid(pos)->data = newElement; }
  // The position is dead after this call. In a walk, step past the element with GetNext or GetPrev
  // before removing it.
  void RemoveAt(POSITION position) { Unlink(Valid(position)); }

  // A null position means the head, which is also how AddHead works on an empty list, where head_
  // is null. The list copies the element and returns the new node's position.
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    Node* at = N(position);
    Node* n = new Node{at, at ? at->prev : nullptr, TYPE(newElement)};
    if (!at) {  // an empty list, or before "nothing": at the head
      n->next = head_;
      n->prev = nullptr;
      if (head_) head_->prev = n;
      head_ = n;
      if (!tail_) tail_ = n;
    } else {
      if (at->prev) at->prev->next = n; else head_ = n;
      at->prev = n;
    }
    ++count_;
    return P(n);
  }
  // The mirror of InsertBefore: a null position appends at the tail. In an empty list the node
  // becomes both head and tail.
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    Node* at = N(position);
    Node* n = new Node{at ? at->next : nullptr, at, TYPE(newElement)};
    if (!at) {
      n->prev = tail_;
      n->next = nullptr;
      if (tail_) tail_->next = n;
      tail_ = n;
      if (!head_) head_ = n;
    } else {
      if (at->next) at->next->prev = n; else tail_ = n;
      at->next = n;
    }
    ++count_;
    return P(n);
  }

  // The first element equal to searchValue after startAfter (null: from the head).
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    Node* n = startAfter ? N(startAfter)->next : head_;
    for (; n; n = n->next)
      if (n->data == searchValue) return P(n);
    return nullptr;
  }
  // Counts from 0 along the links, so the cost grows with the index. Out of range gives null
  // instead of an exception.
  POSITION FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= count_) return nullptr;
    Node* n = head_;
    while (nIndex-- > 0) n = n->next;
    return P(n);
  }

 private:
  Node* NonEmpty(Node* n) const {
    if (!n) AfxThrowInvalidArgException();
    return n;
  }
  // Refuses null and the map's start marker, neither of which is a node address. It cannot tell
  // whether the node still exists.
  Node* Valid(POSITION p) const {
    if (!p || p == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    return N(p);
  }
  // Where a neighbour is absent, head_ or tail_ takes its role, so removing the last element
  // leaves both null.
  void Unlink(Node* n) {
    if (n->prev) n->prev->next = n->next; else head_ = n->next;
    if (n->next) n->next->prev = n->prev; else tail_ = n->prev;
    delete n;
    --count_;
  }
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  INT_PTR count_ = 0;
};

class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*> {
  DECLARE_DYNAMIC(CObList)
 public:
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CStringList : public CList<CString, LPCSTR> {
  DECLARE_DYNAMIC(CStringList)
 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// ---- Maps --------------------------------------------------------------------

template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  // The low four bits are dropped, as they vary little between aligned addresses. Small integer
  // keys therefore share buckets: 0 to 15 all hash to 0.
  return static_cast<UINT>((ULONG_PTR)key >> 4);  // integers and pointers alike
}
template <>
inline UINT HashKey<LPCSTR>(LPCSTR key) {
  // Each step computes h * 33 + c. For "ab" that is 97, then 97 * 33 + 98 = 3299, which is bucket
  // 1 of 17. A null key hashes to 0, as an empty string does.
  UINT h = 0;
  while (key && *key) h = (h << 5) + h + static_cast<unsigned char>(*key++);
  return h;
}
template <>
inline UINT HashKey<const CString&>(const CString& key) {
  return HashKey<LPCSTR>(key);
}
template <>
inline UINT HashKey<void*>(void* key) {
  return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(key) >> 4);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
  // One entry in a bucket's chain. The full hash is kept so that Find can skip most key
  // comparisons and a walk can find its bucket without hashing again.
  struct Assoc {
    Assoc* next;
    UINT hash;
    KEY key;
    VALUE value;
  };

 public:
  explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }
  UINT GetHashTableSize() const { return static_cast<UINT>(table_.size()); }
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    (void)bAllocNow;
    // Only an empty map may be resized. Entries sit in the bucket hash % size, so a new size would
    // leave them where Find does not look.
    if (count_ == 0 && hashSize > 0) table_.assign(hashSize, nullptr);
  }

  // On a miss rValue keeps whatever the caller had put there.
  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    Assoc* a = Find(key);
    if (!a) return FALSE;
    rValue = a->value;
    return TRUE;
  }
  // Creates the entry with a default value if the key is absent, so merely reading through it adds
  // to the map; use Lookup to test. The returned reference stays good until the entry is removed,
  // as nodes do not move.
  VALUE& operator[](ARG_KEY key) {
    if (Assoc* a = Find(key)) return a->value;
    // The table is allocated on the first insertion and does not grow by itself. InitHashTable is
    // the way to get shorter chains for a large map.
    if (table_.empty()) table_.assign(17, nullptr);
    UINT h = HashKey<ARG_KEY>(key);
    Assoc* a = new Assoc{nullptr, h, KEY(key), VALUE()};
    Assoc*& head = table_[h % table_.size()];
    a->next = head;
    head = a;
    ++count_;
    return a->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key) {
    if (table_.empty()) return FALSE;
    UINT h = HashKey<ARG_KEY>(key);
    for (Assoc** pp = &table_[h % table_.size()]; *pp; pp = &(*pp)->next) {
      if ((*pp)->key == key) {
        Assoc* a = *pp;
        *pp = a->next;
        delete a;
        --count_;
        return TRUE;
      }
    }
    return FALSE;
  }
  // Deletes the entries and keeps the bucket table at its size for reuse. Objects behind stored
  // pointers are left alone.
  void RemoveAll() {
    for (Assoc*& head : table_) {
      while (head) {
        Assoc* a = head;
        head = a->next;
        delete a;
      }
    }
    count_ = 0;
  }

  // Positions walk the entries in no particular order.
  POSITION GetStartPosition() const { return count_ == 0 ? nullptr : BEFORE_START_POSITION; }
  // The following position is worked out before returning, so the entry just delivered may be
  // removed during the walk. When a chain ends, the search goes on in the next non-empty bucket,
  // and null marks the end.
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    Assoc* a = rNextPosition == BEFORE_START_POSITION ? FirstFrom(0) : reinterpret_cast<Assoc*>(rNextPosition);
    if (!a) AfxThrowInvalidArgException();
    rKey = a->key;
    rValue = a->value;
    Assoc* next = a->next ? a->next : FirstFrom(a->hash % table_.size() + 1);
    rNextPosition = reinterpret_cast<POSITION>(next);
  }

 private:
  Assoc* Find(ARG_KEY key) const {
    if (table_.empty()) return nullptr;
    UINT h = HashKey<ARG_KEY>(key);
    for (Assoc* a = table_[h % table_.size()]; a; a = a->next)
      if (a->hash == h && a->key == key) return a;
    return nullptr;
  }
  Assoc* FirstFrom(size_t bucket) const {
    for (; bucket < table_.size(); ++bucket)
      if (table_[bucket]) return table_[bucket];
    return nullptr;
  }
  std::vector<Assoc*> table_;
  INT_PTR count_ = 0;
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)
};
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)
};
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
  DECLARE_DYNAMIC(CMapStringToOb)
};
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
  DECLARE_DYNAMIC(CMapStringToString)
};
