// The guarded list with its cursor: walks, removal and nested iterations.
#include <gtest/gtest.h>

#include <vector>

#include "trelvo/AudioEffects/MRList.h"

namespace {

int items[6] = {10, 11, 12, 13, 14, 15};

void Fill(CMRList<int>& list, int n) {
  for (int i = 0; i < n; ++i) ASSERT_TRUE(list.AddTail(&items[i]));
}

std::vector<int> Walk(CMRList<int>& list) {
  std::vector<int> v;
  for (int* p = list.First(); p; p = list.Next()) v.push_back(*p);
  return v;
}

void Empty(CMRList<int>& list) {
  while (list.First()) list.RemoveCurrent();
}

TEST(MRList, FirstAndNextAtTheEnds) {
  CMRList<int> list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_FALSE(list.HasCurrent());
  EXPECT_EQ(list.Next(), nullptr);
  Fill(list, 3);
  EXPECT_EQ(Walk(list), (std::vector<int>{10, 11, 12}));
  // At the last node next answers null and the cursor stays on it.
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Current(), &items[2]);
  EXPECT_EQ(list.GetCount(), 3);
  Empty(list);
}

TEST(MRList, RemovingMovesTheCursorBackOrToTheNewFirst) {
  struct Case {
    int remove;                 // position of the removed node
    int nextAfter;              // what next answers afterwards
    std::vector<int> left;
  } cases[] = {
      {0, 12, {11, 12}},  // the first: the cursor goes to the new first, next skips it
      {1, 12, {10, 12}},  // a later one: the cursor goes to its predecessor
      {2, -1, {10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove);
    CMRList<int> list;
    Fill(list, 3);
    list.First();
    for (int i = 0; i < c.remove; ++i) list.Next();
    list.RemoveCurrent();
    EXPECT_EQ(list.GetCount(), 2);
    int* n = list.Next();
    EXPECT_EQ(n ? *n : -1, c.nextAfter);
    EXPECT_EQ(Walk(list), c.left);
    Empty(list);
  }
  // With the cursor at the head nothing goes.
  CMRList<int> list;
  Fill(list, 2);
  list.ClearCursor();
  list.RemoveCurrent();
  EXPECT_EQ(list.GetCount(), 2);
  Empty(list);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_FALSE(list.HasCurrent());
}

TEST(MRList, NestedIterationsKeepTheOuterCursor) {
  CMRList<int> list;
  Fill(list, 4);
  // An inner walk over the whole list inside an outer one.
  std::vector<int> outer;
  list.BeginIteration();
  for (int* p = list.First(); p; p = list.Next()) {
    outer.push_back(*p);
    list.BeginIteration();
    for (int* q = list.First(); q; q = list.Next()) {
    }
    list.EndIteration();
  }
  list.EndIteration();
  EXPECT_EQ(outer, (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(list.GetDepth(), 0);
  // The outermost end leaves the cursor where the walk ended.
  list.BeginIteration();
  list.First();
  list.Next();
  list.EndIteration();
  EXPECT_EQ(list.Current(), &items[1]);
  // When the outer cursor's node went meanwhile, the inner walk's end stays.
  list.BeginIteration();
  list.First();
  list.Next();  // outer cursor on 11
  list.BeginIteration();
  list.Seek(&items[1]);
  list.RemoveCurrent();  // 11 goes; the cursor is on 10
  list.Next();
  list.Next();  // the inner walk ends on 13
  list.EndIteration();
  EXPECT_EQ(list.Current(), &items[3]);
  list.EndIteration();
  Empty(list);
}

TEST(MRList, InsertingBehindTheCursor) {
  CMRList<int> list;
  Fill(list, 2);
  list.First();
  ASSERT_TRUE(list.InsertBehindCurrent(&items[4]));
  ASSERT_TRUE(list.AddHead(&items[5]));
  EXPECT_EQ(Walk(list), (std::vector<int>{15, 10, 14, 11}));
  list.Last();
  EXPECT_EQ(*list.Prev(), 14);
  EXPECT_TRUE(list.ReplaceCurrent(&items[3]));
  EXPECT_EQ(Walk(list), (std::vector<int>{15, 10, 13, 11}));
  Empty(list);
}

}  // namespace
