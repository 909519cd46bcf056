// The framework's arrays, lists and maps.
#include <gtest/gtest.h>

#include <set>

#include "host/afx/Afx.h"

namespace {

// Runs f and tells whether it threw a framework exception. These are thrown as pointers and must
// be released with Delete; an exception of another type passes through and fails the test.
template <typename F>
bool ThrowsFrameworkException(F f) {
  try {
    f();
  } catch (CException* e) {
    e->Delete();
    return true;
  }
  return false;
}

TEST(CollectionsTest, ArraysGrowInsertAndRemove) {
  CArray<int, int> a;
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(a.Add(3), 1);
  a.InsertAt(1, 2);
  // Puts the value 0 in twice at the front: 1, 2, 3 becomes 0, 0, 1, 2, 3.
  a.InsertAt(0, 0, 2);
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(a.GetUpperBound(), 4);
  std::vector<int> got(a.GetData(), a.GetData() + a.GetSize());
  EXPECT_EQ(got, (std::vector<int>{0, 0, 1, 2, 3}));
  a.RemoveAt(0, 2);
  EXPECT_EQ(a[0], 1);
  // The array is 1, 2, 3 here. Writing at index 5 extends it to 1, 2, 3, 0, 0, 9, with the skipped
  // places set to zero.
  a.SetAtGrow(5, 9);
  EXPECT_EQ(a.GetSize(), 6);
  EXPECT_EQ(a[3], 0);
  EXPECT_EQ(a[5], 9);
  a.InsertAt(8, 4);  // beyond the end: the gap is filled
  EXPECT_EQ(a.GetSize(), 9);
  // 9 is the size and so the first index out of range.
  EXPECT_TRUE(ThrowsFrameworkException([&] { (void)a.GetAt(9); }));
  // Index 8 is valid, but two elements from there would reach past the end; the call is refused as
  // a whole, as the size of the copy below shows.
  EXPECT_TRUE(ThrowsFrameworkException([&] { a.RemoveAt(8, 2); }));
  CArray<int, int> b;
  b.Copy(a);
  EXPECT_EQ(b.GetSize(), 9);
  // Append returns the index of the first element it added, which is the old size.
  EXPECT_EQ(b.Append(a), 9);
  EXPECT_EQ(b.GetSize(), 18);
  b.RemoveAll();
  EXPECT_TRUE(b.IsEmpty());
}

TEST(CollectionsTest, TypedArraysHoldTheirElements) {
  CStringArray strings;
  strings.Add("one");
  strings.Add("two");
  strings.SetAt(0, "zero");
  EXPECT_EQ(strings[0], "zero");
  EXPECT_EQ(strings.GetAt(1), "two");
  CPtrArray pointers;
  int x = 0;
  pointers.Add(&x);
  // The cast makes the null an element of type void* and leaves no doubt about which overload is
  // meant.
  pointers.InsertAt(0, static_cast<void*>(nullptr));
  EXPECT_EQ(pointers[1], &x);
  EXPECT_TRUE(pointers.IsKindOf(RUNTIME_CLASS(CPtrArray)));
  CDWordArray words;
  words.SetSize(3);
  EXPECT_EQ(words[2], 0u);
}

TEST(CollectionsTest, ListsWalkByPositionInBothDirections) {
  CStringList list;
  list.AddTail("b");
  list.AddHead("a");
  POSITION c = list.AddTail("c");
  // A position stays valid while others are inserted around it, so c serves for both calls.
  list.InsertBefore(c, "b2");
  list.InsertAfter(c, "d");
  EXPECT_EQ(list.GetCount(), 5);
  std::vector<std::string> forward, backward;
  for (POSITION p = list.GetHeadPosition(); p;) forward.push_back(list.GetNext(p).str());
  for (POSITION p = list.GetTailPosition(); p;) backward.push_back(list.GetPrev(p).str());
  EXPECT_EQ(forward, (std::vector<std::string>{"a", "b", "b2", "c", "d"}));
  EXPECT_EQ(backward, (std::vector<std::string>{"d", "c", "b2", "b", "a"}));
  EXPECT_EQ(list.Find("c"), c);
  // A search with a start position begins after it, so c does not find itself.
  EXPECT_EQ(list.Find("c", c), nullptr);
  EXPECT_EQ(list.GetAt(list.FindIndex(2)), "b2");
  EXPECT_EQ(list.FindIndex(5), nullptr);
  // Removing while walking: take the next position first.
  for (POSITION p = list.GetHeadPosition(); p;) {
    POSITION here = p;
    // GetNext returns the current element and moves p on, so p no longer refers to the node being
    // removed. Only "b2" has two characters.
    if (list.GetNext(p).GetLength() == 2) list.RemoveAt(here);
  }
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.RemoveHead(), "a");
  EXPECT_EQ(list.RemoveTail(), "d");
  EXPECT_EQ(list.GetHead(), "b");
  EXPECT_EQ(list.GetTail(), "c");
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(ThrowsFrameworkException([&] { (void)list.RemoveHead(); }));
}

TEST(CollectionsTest, PointerListsFindByValue) {
  CPtrList list;
  int a = 1, b = 2;
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&a);
  POSITION first = list.Find(&a);
  ASSERT_NE(first, nullptr);
  POSITION second = list.Find(&a, first);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(list.Find(&b), list.FindIndex(1));
}

TEST(CollectionsTest, MapsLookUpReplaceRemoveAndVisitEveryEntry) {
  CMapStringToPtr map;
  int one = 1, two = 2;
  map.SetAt("one", &one);
  map["two"] = &two;
  map.SetAt("one", &two);  // replaces
  EXPECT_EQ(map.GetCount(), 2);
  void* found = nullptr;
  ASSERT_TRUE(map.Lookup("one", found));
  EXPECT_EQ(found, &two);
  EXPECT_FALSE(map.Lookup("three", found));
  std::set<std::string> keys;
  // A map promises no order of its entries, so the keys are compared as a set.
  POSITION pos = map.GetStartPosition();
  while (pos) {
    CString key;
    void* value;
    map.GetNextAssoc(pos, key, value);
    keys.insert(key.str());
  }
  EXPECT_EQ(keys, (std::set<std::string>{"one", "two"}));
  EXPECT_TRUE(map.RemoveKey("one"));
  EXPECT_FALSE(map.RemoveKey("one"));
  EXPECT_EQ(map.GetCount(), 1);

  CMap<int, int, CString, LPCSTR> numbers;
  // The table size must be set while the map is empty. 100 keys in 7 buckets force many to share
  // one, so lookup and walking must follow the chains.
  numbers.InitHashTable(7);
  // The subscript adds a missing key with an empty string, which Format then fills in place.
  for (int i = 0; i < 100; ++i) numbers[i].Format("%d", i * i);
  EXPECT_EQ(numbers.GetCount(), 100);
  CString v;
  ASSERT_TRUE(numbers.Lookup(12, v));
  EXPECT_EQ(v, "144");
  int visited = 0;
  for (POSITION p = numbers.GetStartPosition(); p;) {
    int k;
    CString s;
    numbers.GetNextAssoc(p, k, s);
    EXPECT_EQ(s, CString(std::to_string(k * k)));
    ++visited;
  }
  // Together with the check of each value this catches entries that the walk skips or repeats.
  EXPECT_EQ(visited, 100);
  numbers.RemoveAll();
  EXPECT_EQ(numbers.GetStartPosition(), nullptr);
}

}  // namespace
