/*
 * Checks two queues that put work off to a later step: the job ring, emptied by RunJobs or
 * IdleTasks, and the update messages, which uperiodic hands to one dispatch function. Jobs leave
 * their trace in gRan and dispatched messages in the fixture's seen, so order and content can be
 * compared afterwards. Both queues and their switches are shared by the whole program, so each
 * fixture first drains what earlier tests left and only then clears its trace.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"

namespace {

std::vector<std::string> gRan;

void Record(intptr_t a, intptr_t, intptr_t) { gRan.push_back("job " + std::to_string(a)); }
void PostsAnother(intptr_t a, intptr_t, intptr_t) {
  gRan.push_back("poster");
  PostJob(Record, a + 1, 0, 0);
}
void Nested(intptr_t, intptr_t, intptr_t) {
  gRan.push_back("nested");
  PostJob(Record, 7, 0, 0);
  IdleTasks();  // does nothing inside the idle step
}

class JobRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Draining comes before clearing, because leftover jobs may write to gRan themselves.
    RunJobs();
    gRan.clear();
  }
};

TEST_F(JobRingTest, JobsRunInOrderAndJobsPostedByJobsWait) {
  PostJob(Record, 1, 0, 0);
  PostJob(PostsAnother, 10, 0, 0);
  RunJobs();
  EXPECT_EQ(gRan, (std::vector<std::string>{"job 1", "poster"}));
  // RunJobs takes only the jobs that were pending when it began; the one posted with 10 + 1 waits
  // for the next call.
  EXPECT_EQ(PendingJobs(), 1);
  RunJobs();
  EXPECT_EQ(gRan.back(), "job 11");
  PostJob(Nested, 0, 0, 0);
  IdleTasks();
  EXPECT_EQ(gRan.back(), "nested");
  IdleTasks();
  EXPECT_EQ(gRan.back(), "job 7");
}

TEST_F(JobRingTest, AFullRingRefusesAndKeepsWhatIsPending) {
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(PostJob(Record, i, 0, 0)) << i;
  EXPECT_FALSE(PostJob(Record, 99, 0, 0));
  EXPECT_EQ(PendingJobs(), 99);
  RunJobs();
  ASSERT_EQ(gRan.size(), 99u);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(gRan[static_cast<size_t>(i)], "job " + std::to_string(i));
}

TEST_F(JobRingTest, CancelTurnsOnePendingJobIntoNothing) {
  PostJob(Record, 1, 0, 0);
  PostJob(Record, 2, 0, 0);
  PostJob(Record, 2, 0, 0);
  EXPECT_TRUE(HasPendingJob(Record, 2));
  EXPECT_FALSE(HasPendingJob(Record, 3));
  // A match needs both the function and the first argument, and only one of the two equal jobs
  // goes. The next call looks at the function alone and takes job 1, which leaves a single "job
  // 2".
  EXPECT_TRUE(CancelJob(Record, 2));
  EXPECT_TRUE(CancelJobByFunction(Record));  // the first: job 1
  EXPECT_FALSE(CancelJob(PostsAnother, 0));
  RunJobs();
  EXPECT_EQ(gRan, std::vector<std::string>{"job 2"});
}

using namespace updates;
using updates::UpdateMessage;

class UpdateQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The messages are copied, since the queue is emptied once the dispatch is over.
    WindowDispatchPass() = [this](const UpdateMessage* m, int n) {
      seen.assign(m, m + n);
      ++dispatches;
    };
    SkipCounter() = 0;
    DispatchBusy() = false;
    // Flushing may post a final message of its own, so it precedes the dispatch that empties the
    // queue. The skip counter and busy flag are reset earlier still, as either would hold that
    // dispatch back.
    FlushRemembered();
    uperiodic();
    seen.clear();
    dispatches = 0;
  }
  // The function captures this fixture and must not outlive it.
  void TearDown() override { WindowDispatchPass() = nullptr; }
  std::vector<int> Codes() {
    int n = 0;
    const UpdateMessage* m = PostedMessages(&n);
    std::vector<int> codes;
    for (int i = 0; i < n; ++i) codes.push_back(m[i].code);
    return codes;
  }
  std::vector<UpdateMessage> seen;
  int dispatches = 0;
};

TEST_F(UpdateQueueTest, TheThirtySixthLongMessageEmptiesTheQueue) {
  for (int i = 0; i < 35; ++i) PostUpdateObj(257, nullptr, i);
  // Each long message takes 30 bytes, and 35 of them make 1050. The next one finds no room and
  // empties the queue, itself included, yet the caller still gets a pointer it may write to.
  EXPECT_EQ(PostedBytes(), 1050);
  UpdateMessage* lost = PostUpdateObj(257, nullptr, 35);
  lost->number = 99;  // writes to the dropped message go nowhere
  EXPECT_EQ(PostedBytes(), 0);
  EXPECT_TRUE(Codes().empty());
  PostSongValue(269, 4);
  EXPECT_EQ(PostedBytes(), 18);
}

TEST_F(UpdateQueueTest, CompactionMergesSequenceChanges) {
  int a = 0, b = 0;
  PostUpdateObjArg(129, &a, 5, &a);
  PostUpdateObjArg(129, &b, 5, &b);
  PostUpdateObj(130, &a, 7);
  PostUpdateObjArg(129, &a, 5, &b);
  CompactUpdateQueue();
  // Merged messages keep their places: the two 129s in front become one 130 and a voided entry,
  // and the third message absorbs the fourth while keeping its number 7.
  EXPECT_EQ(Codes(), (std::vector<int>{130, kVoided, 130, kVoided}));
  int n = 0;
  EXPECT_EQ(PostedMessages(&n)[2].number, 7);
}

TEST_F(UpdateQueueTest, ADragEndsWithItsFinalMessage) {
  int view = 0;
  for (int i = 0; i < 10; ++i) PostUpdateMessage(258 | kContinuous, &view, 1, static_cast<int16_t>(i), nullptr, nullptr, 0);
  PostUpdateMessage(259 | kContinuous, &view, 1, 0, nullptr, nullptr, 0);
  std::vector<int> expected(10, 258 | kContinuous);
  expected.push_back(258 | kFinal);
  expected.push_back(259 | kContinuous);
  // The first message of another code closes the drag before it, so the final 258 is placed ahead
  // of 259. The last drag has no successor and needs FlushRemembered.
  EXPECT_EQ(Codes(), expected);
  FlushRemembered();
  EXPECT_EQ(Codes().back(), 259 | kFinal);
}

TEST_F(UpdateQueueTest, DispatchHandsEveryMessageOverOnceAndSkipsVoidedSongs) {
  int songA = 0, songB = 0;
  CurrentSongSource() = [&] { return static_cast<const void*>(&songA); };
  PostSongMessage(269);
  CurrentSongSource() = [&] { return static_cast<const void*>(&songB); };
  PostSongMessage(270);
  VoidSongMessages(&songA);
  uperiodic();
  CurrentSongSource() = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].code, kVoided);
  EXPECT_EQ(seen[1].code, 270);
  EXPECT_TRUE(Codes().empty());
  // Skipped steps and a busy dispatch keep the messages for later.
  PostSongMessage(271);
  // A count of 1 uses up one step; the next is held back by the busy flag, so the message arrives
  // with the third.
  SkipCounter() = 1;
  uperiodic();
  DispatchBusy() = true;
  uperiodic();
  EXPECT_EQ(dispatches, 1);
  DispatchBusy() = false;
  uperiodic();
  EXPECT_EQ(dispatches, 2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 271);
}

TEST_F(UpdateQueueTest, TheSongModelsMessagesReachTheDispatchWithTheirSong) {
  ::UpdateQueue().clear();
  int songA = 0, songB = 0, first = 0, last = 0;
  CurrentSongSource() = [&] { return static_cast<const void*>(&songA); };
  PostUpdateEx(130, nullptr, 3, &first, nullptr);
  PostUpdateEx(1075, nullptr, 4, &first, &last);  // a selection range: kept last, first
  CurrentSongSource() = [&] { return static_cast<const void*>(&songB); };
  PostUpdateEx(135, nullptr, 5, nullptr, nullptr);
  PostUpdateEx(129, nullptr, 6, nullptr, nullptr);
  // Waiting messages of a song that goes are dropped; so are those that an
  // operation takes back before the step.
  VoidSongMessages(&songB);
  // In this queue a dropped message is removed, whereas the posted messages above stay in place as
  // voided entries.
  EXPECT_EQ(::UpdateQueue().size(), 2u);
  CurrentSongSource() = [&] { return static_cast<const void*>(&songB); };
  PostUpdateEx(136, nullptr, 7, nullptr, nullptr);
  ::UpdateQueue().pop_back();
  uperiodic();
  CurrentSongSource() = nullptr;
  EXPECT_TRUE(::UpdateQueue().empty());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].code, 130);
  EXPECT_EQ(seen[0].song, &songA);
  EXPECT_EQ(seen[0].number, 3);
  EXPECT_EQ(seen[0].object, &first);
  EXPECT_EQ(seen[1].code, 1075);
  EXPECT_EQ(seen[1].song, &songA);
  EXPECT_EQ(seen[1].object, &last);
  EXPECT_EQ(seen[1].other, &first);
}

}  // namespace
