// The waveform pencil: the zoom-in before drawing, "Draw Wave" along the
// mouse path (one stereo half or both, kept to the channel's range), "Draw
// Volume" by the mouse height, the read-only refusal, the keep-or-undo
// question, the wave undo step, and in wave editing mode the virtual
// project's undo putting the drawn samples back.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/WavePencil.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/arrange/tests/WaveEditFixture.h"

namespace {

// Plays scripted mouse strokes on a wave project and compares its samples before and after. The
// base fixture fills a stereo RAM project with the constant frame (1000, -2000), so a differing
// value shows where the pencil wrote, and displays it at 8 samples per pixel, so mouse positions
// map to known frames. A stroke is PencilDown, PencilMove, then PencilUp, and Frame or Samples
// reads the outcome. The tool, the undo flags and the draw mode words are global, so SetUp saves
// them and TearDown puts them back. The derived fixture draws through a virtual project that plays
// the same samples.
constexpr LONG kFrames = 4000;
constexpr LONG kWidth = 100, kHeight = 200;
constexpr int16_t kLeft = 1000, kRight = -2000;

class WavePencilTest : public WaveEditFixture {
 protected:
  void SetUp() override {
    WaveEditFixture::SetUp();
    savedWaveMode_ = g_Settings.MouseModeWave;
    savedUndo_ = g_UndoFlags;
    std::vector<int16_t> v;
    for (LONG i = 0; i < kFrames; ++i) {
      v.push_back(kLeft);
      v.push_back(kRight);
    }
    drawn_ = RamWave(v, 2, "drawn");
    ASSERT_NE(drawn_, nullptr);
    channel_ = FirstEntry<SampleInfo>(&drawn_->pi_Channels);
    View(drawn_, 0, 8 * kWidth);
    Tool(kPencilDrawWave);
    SetPencilKeepQuestion([] { return 1; });
    // The copy has to be taken before SetSeparateHalves changes a word, or TearDown would put the
    // changed word back. If the assertion above ends SetUp early, the vector stays empty and
    // TearDown copies nothing.
    savedModes_ = std::vector<DWORD>(std::begin(g_ObjectDefWords), std::end(g_ObjectDefWords));
    SetSeparateHalves(false);
  }
  void TearDown() override {
    // A test that stops at a failed assertion can leave its stroke open, so the stroke is ended
    // while the project it draws on still exists; the base TearDown deletes that project.
    CancelPencilStroke();
    SetPencilKeepQuestion(nullptr);
    std::copy(savedModes_.begin(), savedModes_.end(), std::begin(g_ObjectDefWords));
    g_Settings.MouseModeWave = savedWaveMode_;
    g_UndoFlags = savedUndo_;
    WaveEditFixture::TearDown();
  }
  static void Tool(LONG tool) { g_Settings.MouseModeWave = tool; }
  void SetSeparateHalves(bool on, ProjektInfo* p = nullptr) {
    // The word belongs to a draw mode and not to one project, so the change reaches every project
    // with the same mode. That is why SetUp saves the whole array.
    DWORD& w = g_ObjectDefWords[ProjectDrawMode(p ? p : drawn_)];
    w = on ? (w | DMF_SEPARATE_STEREO) : (w & ~static_cast<DWORD>(DMF_SEPARATE_STEREO));
  }
  // The display records of every channel: 100 x 200 pixels at (0, 0).
  static void View(ProjektInfo* p, LONG first, LONG last, float top = 32767, float bottom = -32768) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
      DisplayInfo& d = t->si_Displays[0];
      // Clearing the record first keeps fields of an earlier view from mixing with the new ones.
      // The last sample is exclusive: 0 to 800 over 100 pixels gives 8 samples per pixel.
      d = DisplayInfo{};
      d.di_Width = kWidth;
      d.di_Height = kHeight;
      d.di_TopValue = top;
      d.di_BottomValue = bottom;
      d.di_FirstSample = first;
      d.di_LastSample = last;
    }
  }
  // Left and right sample of a frame.
  std::pair<int, int> Frame(LONG i) {
    // The one channel record holds left and right interleaved, so frame 400 is values 800 and 801.
    // The index must stay below kFrames.
    const std::vector<int16_t> s = Samples(drawn_);
    return {s[static_cast<size_t>(2 * i)], s[static_cast<size_t>(2 * i + 1)]};
  }
  // The division rounds down, so a frame that is no multiple of 8 lands on an earlier one: X(100)
  // is pixel 12, which stands for frame 96. This holds only for a view that starts at 0 with 8
  // samples per pixel.
  static LONG X(LONG frame) { return frame / 8; }  // 8 samples per pixel from 0
  // Every frame back to (kLeft, kRight).
  void Refill() {
    // Rewrites the same record instead of making a new project, so drawn_, channel_ and the view
    // stay usable for the next case.
    VPointer* w = CreatePointer(channel_, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONG i = 0; i < kFrames; ++i) {
      WriteSample(w, kLeft);
      WriteSample(w, kRight);
    }
    FreeVPointer(w, __FILE__, __LINE__);
  }

  SampleInfo* channel_ = nullptr;
  ProjektInfo* drawn_ = nullptr;
  LONG savedWaveMode_ = 0;
  std::vector<DWORD> savedModes_;
  DWORD savedUndo_ = 0;
};

TEST_F(WavePencilTest, APressAtACoarseZoomOnlyZoomsInToEightSamplesPerPixel) {
  // Pixel 50 of this view is sample 1000. After the zoom the view runs from 600 to 1400, and pixel
  // 50 is 600 + 50 x 8 = 1000 again, so the second press at the same place draws on frame 1000.
  View(drawn_, 0, 2000);  // 20 samples per pixel
  EXPECT_EQ(PencilDown(drawn_, 50, 10), 2);
  EXPECT_FALSE(IsPencilDrawing());
  const DisplayInfo& d = channel_->si_Displays[0];
  EXPECT_EQ(d.di_LastSample - d.di_FirstSample, 8 * kWidth);
  EXPECT_EQ(d.di_FirstSample, 600) << "the sample under x stays at x: 1000 - 0.5 x 800";
  PencilUp(drawn_);
  EXPECT_EQ(Frame(1000), std::make_pair(int{kLeft}, int{kRight}));
  // The next press draws.
  EXPECT_EQ(PencilDown(drawn_, 50, 10), 1);
  PencilUp(drawn_);
  EXPECT_NE(Frame(1000).first, kLeft);
}

TEST_F(WavePencilTest, DrawWaveWritesBothChannelsOrOnlyThePressedHalf) {
  struct Case {
    bool halves;
    LONG y;
    // With separate halves the press height picks the side: the display is 200 high, so y 20 lies
    // in the upper, left half and y 150 in the lower, right half.
    bool left, right;
  } cases[] = {{false, 20, true, true}, {true, 20, true, false}, {true, 150, false, true}};
  for (const Case& c : cases) {
    SetSeparateHalves(c.halves);
    ASSERT_EQ(PencilDown(drawn_, X(200), c.y), 1);
    PencilMove(drawn_, X(600), c.y);
    PencilUp(drawn_);
    for (LONG f : {200L, 400L, 600L}) {
      const auto [l, r] = Frame(f);
      EXPECT_EQ(l != kLeft, c.left) << "halves " << c.halves << " y " << c.y << " frame " << f;
      EXPECT_EQ(r != kRight, c.right) << "halves " << c.halves << " y " << c.y << " frame " << f;
    }
    EXPECT_EQ(Frame(700), std::make_pair(int{kLeft}, int{kRight})) << "past the stroke";
    Refill();
  }
}

TEST_F(WavePencilTest, ADrawnLineIsInterpolatedInBothDirectionsAndKeptToTheChannelRange) {
  // The display shows twice the channel's range: the top is beyond it.
  View(drawn_, 0, 8 * kWidth, 65536, -65536);
  ASSERT_EQ(PencilDown(drawn_, X(0), 0), 1);
  // The line falls by 65536 / 400 = 163.84 per frame. Frame 300 would be 16384 after this segment,
  // so the 0 expected there proves that the leftward move wrote too.
  PencilMove(drawn_, X(400), kHeight / 2);  // 65536 down to 0
  PencilMove(drawn_, X(200), kHeight / 2);  // back left: 0 from 400 to 200
  PencilUp(drawn_);
  // Cut to 16 bits without a limit, 65536 would become 0.
  EXPECT_EQ(Frame(0).first, 32767) << "not wrapped";
  EXPECT_EQ(Frame(0).second, 32767);
  EXPECT_EQ(Frame(100).first, 32767);     // 65536 - 16384 still beyond
  EXPECT_EQ(Frame(300).first, 0);         // redrawn by the leftward segment
  EXPECT_EQ(Frame(400).first, 0);
  EXPECT_EQ(Frame(401).first, kLeft);
}

TEST_F(WavePencilTest, DrawVolumeScalesByTheMouseHeight) {
  Tool(kPencilDrawVolume);
  struct Case {
    LONG y;
    int left, right;
  } cases[] = {
      {kHeight / 2, kLeft, kRight},   // the middle: unchanged
      {0, 2 * kLeft, 2 * kRight},     // the top: doubled
      {kHeight, 0, 0},                // the bottom: silence
  };
  for (const Case& c : cases) {
    ASSERT_EQ(PencilDown(drawn_, X(200), c.y), 1);
    EXPECT_EQ(Frame(200), std::make_pair(int{kLeft}, int{kRight})) << "nothing at the first point";
    PencilMove(drawn_, X(600), c.y);
    PencilUp(drawn_);
    EXPECT_EQ(Frame(600), std::make_pair(int{kLeft}, int{kRight})) << "the segment's right end is left alone";
    const auto [l, r] = Frame(400);
    EXPECT_NEAR(l, c.left, 2) << c.y;
    EXPECT_NEAR(r, c.right, 2) << c.y;
    Refill();
  }
  // Doubling keeps to the channel's range.
  ASSERT_EQ(PencilDown(drawn_, X(200), 0), 1);
  // Each of the 12 segments doubles frame 400 again. Left goes 1000, 2000 and so on to 32000 after
  // five and meets the limit on the sixth; right reaches -32000 after four and the limit on the
  // fifth.
  for (int i = 0; i < 6; ++i) {
    PencilMove(drawn_, X(600), 0);
    PencilMove(drawn_, X(200), 0);
  }
  PencilUp(drawn_);
  EXPECT_EQ(Frame(400).first, 32767);
  EXPECT_EQ(Frame(400).second, -32768);
}

TEST_F(WavePencilTest, AReadOnlyProjectIsRefusedWithItsMessage) {
  drawn_->pi_Status |= PS_READ_ONLY;
  // Empties the record of earlier boxes, so the single box counted below belongs to this press.
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(PencilDown(drawn_, X(400), 10), 0);
  EXPECT_FALSE(IsPencilDrawing());
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("drawn\nis read-only!"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("is read-only! Use 'Project Information...' in menu 'File->Properties'"),
            std::string::npos);
  EXPECT_EQ(Frame(400), std::make_pair(int{kLeft}, int{kRight}));
  drawn_->pi_Status &= ~static_cast<DWORD>(PS_READ_ONLY);
}

TEST_F(WavePencilTest, WithoutItsUndoTheStrokeAsksAndUndoRestoresTheSectionExactly) {
  g_UndoFlags &= ~0x2u;  // no undo steps for wave projects
  const std::vector<int16_t> before = Samples(drawn_);
  // The refused stroke has to come first: it leaves the samples as they were, while the kept one
  // changes them and would spoil the comparison with the earlier state.
  for (int keep : {0, 1}) {
    // Being static, the variable can be read by a lambda without a capture. It is assigned on its
    // own line because a static initializer would run only in the first round.
    static int answer;
    answer = keep;
    SetPencilKeepQuestion([] { return answer; });
    ASSERT_EQ(PencilDown(drawn_, X(0), 5), 1);
    PencilMove(drawn_, X(799), 190);
    PencilUp(drawn_);
    if (keep)
      EXPECT_NE(Samples(drawn_), before);
    else
      EXPECT_EQ(Samples(drawn_), before);
  }
}

TEST_F(WavePencilTest, WithItsUndoOnTheStrokeIsOneWaveUndoStep) {
  g_UndoFlags |= 0x2u;
  const std::vector<int16_t> before = Samples(drawn_);
  ASSERT_EQ(PencilDown(drawn_, X(100), 5), 1);
  PencilMove(drawn_, X(700), 190);
  PencilUp(drawn_);
  ASSERT_NE(Samples(drawn_), before);
  ASSERT_EQ(UndoWaveProject(drawn_), 1);
  EXPECT_EQ(Samples(drawn_), before);
}

// Wave editing mode: a virtual project standing for the wave project, one
// object playing it from 0.
class WaveEditPencilTest : public WavePencilTest {
 protected:
  void SetUp() override {
    WavePencilTest::SetUp();
    vip_ = MakeVip(1, kFrames);
    ASSERT_NE(vip_, nullptr);
    vip_->pi_Status |= PS_STANDS_FOR_WAVE;
    // The object starts at 0 and plays the source from 0, so a frame of the virtual project is the
    // same frame of drawn_.
    PlayListEntry* o = PlaceObject(Track(vip_, 0), drawn_, channel_, 0, kFrames, 0);
    ASSERT_NE(o, nullptr);
    View(vip_, 0, 8 * kWidth);
    // The base SetUp switched the halves off for the draw mode of drawn_; the virtual project may
    // use another word.
    SetSeparateHalves(false, vip_);
    g_UndoFlags |= UF_SNAPSHOT_UNDO;
    SaveUndoSnapshot(vip_, 503, 1, 0);
  }
  void TearDown() override {
    // The virtual project goes before the wave project it plays.
    if (IsValidVip(vip_)) DeleteProjekt(vip_);
    // The deleted pointer must also leave the list, or later clean-up would meet it there.
    projects_.erase(std::remove(projects_.begin(), projects_.end(), vip_), projects_.end());
    WavePencilTest::TearDown();
  }
  ProjektInfo* vip_ = nullptr;
};

TEST_F(WaveEditPencilTest, TheVirtualProjectsUndoPutsTheDrawnSamplesBackAndRedoDrawsThemAgain) {
  const std::vector<int16_t> before = Samples(drawn_);
  ASSERT_EQ(PencilDown(vip_, X(100), 5), 1);
  PencilMove(vip_, X(600), 5);
  PencilUp(vip_);
  const std::vector<int16_t> after = Samples(drawn_);
  ASSERT_NE(after, before);
  // Height 5 of 200 is 32767 - 5 / 200 x 65535 = 31128.6, cut to 31128. Press and move share that
  // height, so the line is level and frame 300 has its value.
  EXPECT_EQ(Frame(300).first, 31128) << "about the top value of the virtual display";
  EXPECT_EQ(NewestUndoName(vip_), "Draw rubberbands");
  UndoProject(vip_, 0);
  EXPECT_EQ(Samples(drawn_), before);
  RedoProject(vip_);
  EXPECT_EQ(Samples(drawn_), after);
}

}  // namespace
