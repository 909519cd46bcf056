// The audition's ranges: what the sample editor's audition plays by type,
// where a press in a row or the overview strip starts playing, and the play
// button's state when nothing can play.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/Audition.h"
#include "kestrom/song/tests/SongFixture.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

class AuditionTest : public kestrom::testing::SongTest {};

TEST_F(AuditionTest, TheEditorsAuditionPlaysTheRangeOfItsType) {
  // A file of 10000 frames, its region 2000..6000 with the anchor at 1000
  // (frame 3000); the selection 500..800 unless a case gives another.
  struct Case {
    const char* name;
    int type;
    int32_t selStart, selEnd;
    bool hasRegion;
    AuditionRange range;
  };
  const Case cases[] = {
      {"the selection", 0, 500, 800, true, {500, 800, false}},
      {"an insertion point: to the file's end", 0, 700, 700, true, {700, 10000, false}},
      {"an insertion point at the end: from 0", 0, 10000, 10000, true, {0, 10000, false}},
      {"the selection that is the region", 0, 2000, 6000, true, {2000, 6000, true}},
      {"the whole file", 1, 500, 800, true, {0, 10000, false}},
      {"the region", 2, 500, 800, true, {2000, 6000, true}},
      {"region start to anchor", 3, 500, 800, true, {2000, 3000, false}},
      {"anchor to region end", 4, 500, 800, true, {3000, 6000, false}},
      {"the region without one: empty, from 0", 2, 500, 800, false, {0, 0, false}},
      {"a selection beyond the file is cut", 0, 9000, 12000, true, {9000, 10000, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AuditionRangeOf(c.type, c.selStart, c.selEnd, 10000, 2000, 4000, 1000, c.hasRegion), c.range);
  }
}

TEST_F(AuditionTest, APressPlaysFromTheFrameUnderItToTheEnd) {
  // A picture 400 columns wide of frames start .. start + length.
  struct Case {
    int32_t start, length;
    int column;
    int32_t frames;
    ClickedRange range;
  };
  const Case cases[] = {
      {0, 400000, 0, 400000, {0, 400000}},          // the first column: from the first frame
      {0, 400000, 100, 400000, {100000, 400000}},   // a quarter in
      {0, 441000, 399, 441000, {439698, 441000}},   // the last column (1102 frames a column)
      {0, 400000, -5, 400000, {0, 400000}},         // left of the picture: from its start
      {0, 400000, 500, 400000, {400000, 400000}},   // right of it: nothing left to play
      {10000, 4000, 200, 400000, {12000, 14000}},   // a region's picture: its rest
      {0, 400000, 100, 300000, {100000, 300000}},   // cut to the file's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length) + " at " + std::to_string(c.column));
    EXPECT_EQ(AuditionClickRange(c.start, c.length, 400, c.column, c.frames), c.range);
  }
}

TEST_F(AuditionTest, WithoutADeviceThePlayButtonGoesOffAgain) {
  const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
  uint8_t* r = GetAudioFile(id);
  r[AF::Found] = 1;
  SetAF32(r, AF::Frames, 1000);
  SetAF16(r, AF::Channels, 1);
  SetAF32(RegionOf(r, 0), RF::Length, 1000);
  RegionOf(r, 0)[RF::State] = 1;  // selected
  Song()[kAuditionByte] = 0;
  EXPECT_EQ(PlayStopRegion(false), 0);
  EXPECT_EQ(Song()[kAuditionByte] & kAuditionRuns, 0);
  EXPECT_FALSE(IsAuditionActive());
  EXPECT_EQ(StartAudition(GetAudioFile(id), 0, 0, 1000, 0, id, 0, false, true, false), 0);
  EXPECT_FALSE(IsAuditionActive());
  // A running flag with nothing playing: the button stops it.
  Song()[kAuditionByte] = kAuditionRuns;
  EXPECT_EQ(PlayStopRegion(false), 0);
  EXPECT_EQ(Song()[kAuditionByte] & kAuditionRuns, 0);
}

}  // namespace
