// The engine's side of the region audition: the segments it is handed on the
// audition's channel (once, or repeated while it loops), nothing on the
// others, the frame it plays in the file, its end, and which region changes
// it follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Writes each segment as start+length@fileOffset:streamFile and a space, so 500 frames at device
// frame 100 from file frame 1000 of stream 7 read "100+500@1000:7 ". A null list gives an empty
// string.
std::string Dump(const Segment* s) {
  std::string out;
  for (; s; s = s->next)
    out += std::to_string(s->start) + "+" + std::to_string(s->length) + "@" + std::to_string(s->fileOffset) + ":" +
           std::to_string(s->streamFile) + " ";
  return out;
}

class AuditionProviderTest : public kestrom::testing::SongTest {
 protected:
  void TearDown() override {
    // The request is held outside the fixture, so it is dropped here; otherwise the next test
    // would begin with an audition running.
    DropAuditionRequest();
    SongTest::TearDown();
  }
  // start and length are frames in the file, while offset is the device frame at which they begin.
  // The file number 8 is what position queries ask for; the stream number 7 is what ends up in the
  // segments.
  static AuditionRequest Request(int32_t start, int32_t length, int32_t offset, bool loop) {
    AuditionRequest r;
    r.kind = 1;
    r.channel = 4;
    r.file = 8;
    r.region = 0;
    r.start = start;
    r.length = length;
    r.offset = offset;
    r.stream = 7;
    r.loop = loop;
    return r;
  }
};

TEST_F(AuditionProviderTest, TheAuditionsChannelGetsItsSegmentOnceOrRepeatedWhileItLoops) {
  // The order of a case's calls matters, because the provider keeps segments between windows. In
  // the first case the window from 200 gets the segment made earlier, still whole from 100. In the
  // second the first window opens at 120, so the new segment is cut to match: 500 - 120 = 380
  // frames from file frame 1120.
  struct Call {
    int64_t from, to;
    const char* segments;
  };
  struct Case {
    const char* name;
    AuditionRequest request;
    std::vector<Call> calls;
  };
  const std::vector<Case> cases = {
      {"once, from its device frame",
       Request(1000, 500, 100, false),
       {{0, 50, ""}, {0, 200, "100+500@1000:7 "}, {200, 400, "100+500@1000:7 "}, {600, 900, ""}, {900, 5000, ""}}},
      {"a window opened inside it", Request(1000, 500, 0, false), {{120, 300, "120+380@1120:7 "}, {500, 900, ""}}},
      {"looping, repeated at its length to the window's end",
       Request(40, 100, 0, true),
       {{0, 350, "0+100@40:7 100+100@40:7 200+100@40:7 300+100@40:7 "},
        {250, 500, "200+100@40:7 300+100@40:7 400+100@40:7 "},
        {1000, 1100, "1000+100@40:7 "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each request also clears what the previous case left, so no drop is needed between cases.
    ASSERT_TRUE(SetAuditionRequest(c.request));
    for (const Call& call : c.calls) {
      SCOPED_TRACE(std::to_string(call.from) + ".." + std::to_string(call.to));
      EXPECT_EQ(Dump(RegionProvider(call.from, call.to, 1, 4)), call.segments);
    }
    // Other channels and devices play nothing while it runs.
    EXPECT_EQ(RegionProvider(0, 5000, 1, 5), nullptr);
    EXPECT_EQ(RegionProvider(0, 5000, 2, 4), nullptr);
  }
}

TEST_F(AuditionProviderTest, ALinkedPairsRightFilePlaysOnTheNextChannel) {
  AuditionRequest r = Request(0, 300, 0, false);
  r.partner = 12;
  r.partnerStream = 9;
  // Bits 4 and 5, the audition's channel and the one after it, which carries the partner's stream.
  r.mask = 3u << 4;
  ASSERT_TRUE(SetAuditionRequest(r));
  EXPECT_EQ(Dump(RegionProvider(0, 1000, 1, 4)), "0+300@0:7 ");
  EXPECT_EQ(Dump(RegionProvider(0, 1000, 1, 5)), "0+300@0:9 ");
  EXPECT_EQ(RegionProvider(0, 1000, 1, 6), nullptr);
  // The partner's frames are those of the pair.
  EXPECT_EQ(AuditionFrameAt(12, 20), 20);
}

TEST_F(AuditionProviderTest, RequestsOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    // Each change spoils one thing in a request that is otherwise accepted, so a refusal can be
    // put down to that change.
    void (*change)(AuditionRequest&);
  };
  const Case cases[] = {
      {"no device kind", [](AuditionRequest& r) { r.kind = -1; }},
      {"device kind 11", [](AuditionRequest& r) { r.kind = 11; }},
      {"channel 24", [](AuditionRequest& r) { r.channel = 24; }},
      {"nothing to play", [](AuditionRequest& r) { r.length = 0; }},
      {"a negative start", [](AuditionRequest& r) { r.start = -1; }},
      {"a partner (file 0) beyond channel 23", [](AuditionRequest& r) { r.channel = 23, r.partner = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuditionRequest r = Request(0, 100, 0, false);
    c.change(r);
    EXPECT_FALSE(SetAuditionRequest(r));
    EXPECT_FALSE(AuditionRequested());
  }
  // The limits themselves are taken.
  const Case limits[] = {
      {"device kind 0 on channel 0", [](AuditionRequest& r) { r.kind = 0, r.channel = 0; }},
      {"device kind 10 on channel 23", [](AuditionRequest& r) { r.kind = 10, r.channel = 23; }},
      {"one frame from frame 0 at device frame 0", [](AuditionRequest& r) { r.length = 1, r.start = 0, r.offset = 0; }},
      {"file 0 as the partner on channel 22", [](AuditionRequest& r) { r.channel = 22, r.partner = 0; }},
  };
  for (const Case& c : limits) {
    SCOPED_TRACE(c.name);
    AuditionRequest r = Request(0, 100, 0, false);
    c.change(r);
    EXPECT_TRUE(SetAuditionRequest(r));
    EXPECT_NE(RegionProvider(0, 200, r.kind, r.channel), nullptr);
    // File 0 is a valid partner, so having none is shown by a negative number; testing for nonzero
    // would miss the last row.
    if (r.partner >= 0) {
      EXPECT_NE(RegionProvider(0, 200, r.kind, r.channel + 1), nullptr);
    }
    DropAuditionRequest();
  }
}

TEST_F(AuditionProviderTest, LoopingSwitchedWhileItPlays) {
  EXPECT_FALSE(SetAuditionLoop(true));  // nothing plays
  ASSERT_TRUE(SetAuditionRequest(Request(40, 100, 0, false)));
  EXPECT_EQ(Dump(RegionProvider(0, 150, 1, 4)), "0+100@40:7 ");
  EXPECT_TRUE(AuditionEnded(100));
  // Switched on: the next windows repeat it, and it never ends.
  ASSERT_TRUE(SetAuditionLoop(true));
  // Frame 150 is 50 frames into a repeat of 100, so the first segment holds the remaining 50
  // frames from file frame 40 + 50 = 90. The repeats after it are whole.
  EXPECT_EQ(Dump(RegionProvider(150, 350, 1, 4)), "150+50@90:7 200+100@40:7 300+100@40:7 ");
  EXPECT_FALSE(AuditionEnded(100000));
  // 1234 leaves 34 after whole rounds of 100, and 40 + 34 = 74.
  EXPECT_EQ(AuditionFrameAt(8, 1234), 74);
  // Switched off: the repeat under way is the last.
  ASSERT_TRUE(SetAuditionLoop(false));
  // The segment at 300 was handed out while looping and is still under way at 350, so it stays;
  // none is added at 400.
  EXPECT_EQ(Dump(RegionProvider(350, 600, 1, 4)), "300+100@40:7 ");
  EXPECT_TRUE(AuditionEnded(100));
  EXPECT_EQ(AuditionFrameAt(8, 1234), -1);
}

TEST_F(AuditionProviderTest, ANewRequestReplacesTheSegmentsOfTheLast) {
  ASSERT_TRUE(SetAuditionRequest(Request(40, 100, 0, true)));
  EXPECT_EQ(Dump(RegionProvider(0, 250, 1, 4)), "0+100@40:7 100+100@40:7 200+100@40:7 ");
  // The window asked for next is the same as before, so segments kept from the first request would
  // show up at once.
  ASSERT_TRUE(SetAuditionRequest(Request(500, 50, 10, false)));
  EXPECT_EQ(Dump(RegionProvider(0, 250, 1, 4)), "10+50@500:7 ");
}

TEST_F(AuditionProviderTest, TheFramePlayedAndTheEnd) {
  struct Case {
    bool loop;
    int32_t file;
    // position is a device frame and frame the resulting file frame, with -1 when the file is not
    // being played there.
    int64_t position, frame;
    bool ended;
  };
  const Case cases[] = {
      {false, 8, 99, -1, false},    // before its device frame
      {false, 8, 100, 1000, false}, // its first frame
      {false, 8, 599, 1499, false}, // its last
      {false, 8, 600, -1, true},    // played to its end
      {false, 3, 200, -1, false},   // another file
      {true, 8, 600, 1000, false},  // looping: round again
      {true, 8, 1234, 1134, false},  // 1134 frames in: 134 into the third round
  };
  for (const Case& c : cases) {
    // In the last row the expected 1134 only happens to equal the frames elapsed: it is the start
    // 1000 plus 1134 - 2 * 500 = 134.
    SCOPED_TRACE(std::to_string(c.position) + (c.loop ? " looping" : ""));
    ASSERT_TRUE(SetAuditionRequest(Request(1000, 500, 100, c.loop)));
    EXPECT_EQ(AuditionFrameAt(c.file, c.position), c.frame);
    // The general position query has to agree with the audition in each row, including those that
    // give -1.
    EXPECT_EQ(PlayPositionInFile(c.file, c.position), c.frame);
    EXPECT_EQ(AuditionEnded(c.position), c.ended);
  }
  DropAuditionRequest();
  EXPECT_EQ(AuditionFrameAt(8, 200), -1);
  // Without a request nothing has ended, so false does not mean that something is still playing.
  EXPECT_FALSE(AuditionEnded(5000));
}

TEST_F(AuditionProviderTest, ARegionChangeIsFollowedOnlyForTheAuditionsFileAndRegion) {
  struct Case {
    const char* name;
    bool provided;  // the engine took segments before the change
    int32_t file, region, start, length;
    // Allows a move to another region of the same file. It takes effect only once segments exist,
    // and that move is the one that posts the update.
    bool any;
    int32_t result;
    bool posted;  // update 276
  };
  const Case cases[] = {
      {"the same region, new borders", false, 8, 0, 200, 300, false, 1, false},
      {"the same borders", false, 8, 0, 1000, 500, false, 0, false},
      {"another region before any segment", false, 8, 2, 200, 300, true, 0, false},
      {"another region while segments exist", true, 8, 2, 200, 300, true, 1, true},
      {"another region, not asked for", true, 8, 2, 200, 300, false, 0, false},
      {"another file", true, 3, 0, 200, 300, true, 0, false},
      {"no frames", true, 8, 0, 200, 0, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetAuditionRequest(Request(1000, 500, 0, false)));
    // Called for its side effect: it makes the segments that the rows with another region depend
    // on.
    if (c.provided) RegionProvider(0, 100, 1, 4);
    int before = 0;
    // Messages from earlier rows may still be in the list, so just those added after this count
    // are searched.
    updates::PostedMessages(&before);
    EXPECT_EQ(SetAuditionRegion(c.file, c.region, c.start, c.length, c.any), c.result);
    int count = 0;
    const updates::UpdateMessage* m = updates::PostedMessages(&count);
    bool posted = false;
    for (int i = before; i < count; ++i) posted = posted || m[i].code == 276;
    EXPECT_EQ(posted, c.posted);
    // The engine is handed the new borders at its next call.
    const std::string expected = c.result ? std::to_string(0) + "+" + std::to_string(c.length) + "@" +
                                                std::to_string(c.start) + ":7 "
                                          : "0+500@1000:7 ";
    // An accepted change replaces segments already handed out, giving 0+300@200:7. A refused one
    // leaves the request's own 0+500@1000:7.
    EXPECT_EQ(Dump(RegionProvider(0, 100, 1, 4)), expected);
  }
}

TEST_F(AuditionProviderTest, TheSongsChannelsStartOverAfterTheAudition) {
  ASSERT_TRUE(SetAuditionRequest(Request(0, 100, 0, false)));
  // Channel 2 is not the audition's channel 4. Setting 0 first means that the 255 found below
  // comes from the drop, which therefore reaches the device's other channels too.
  PlayChannelOf(1, 2).state = 0;
  DropAuditionRequest();
  EXPECT_FALSE(AuditionRequested());
  EXPECT_EQ(PlayChannelOf(1, 2).state.load(), 255);
  // Writes 0 back so that the 255 is not left behind for later tests.
  PlayChannelOf(1, 2).state = 0;
}

}  // namespace
