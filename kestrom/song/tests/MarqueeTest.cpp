// Marquee selection: events the rectangle enters or leaves flip, the clicked
// event never does, a sweep out and back restores, and the alternative key
// zooms instead.
#include "kestrom/song/Marquee.h"

#include <gtest/gtest.h>

#include <deque>

#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

class MarqueeTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    seq_ = NewSequence();
    for (int i = 0; i < 4; ++i) AddNote(seq_, kBar1 + i * 0x3C000, static_cast<uint8_t>(60 + i), 90, 0x3C000);
    window_.SetKind(kEventListKindA);
    window_.SetSeq(seq_);
    CurrentEditorWindow() = &window_;
  }
  void TearDown() override {
    CurrentEditorWindow() = nullptr;
    MarqueeAudition() = nullptr;
    MarqueeState() = MarqueeStateRec{};
    SongTest::TearDown();
  }
  uint8_t* Note(int i) {
    uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_)));
    while (i-- > 0) e = NextEvent(e);
    return e;
  }
  // Notes side by side, 30 pixels apart, and the drag's rectangles.
  MarqueeDescription Describe(std::deque<ZoomRect> steps) {
    MarqueeDescription d;
    for (int i = 0; i < 4; ++i) d.objects.push_back({Note(i), ZoomRect{10 + 30 * i, 0, 30 + 30 * i, 10}});
    auto queue = std::make_shared<std::deque<ZoomRect>>(std::move(steps));
    d.track = [queue](ZoomRect* r) {
      if (queue->empty()) return false;
      *r = queue->front();
      queue->pop_front();
      return true;
    };
    d.rows = 10;
    return d;
  }
  int32_t seq_ = -1;
  EditorWindow window_;
};

TEST_F(MarqueeTest, ADragFlipsWhatItEntersAndLeaves) {
  Note(0)[5] |= 0x80;  // the clicked note, selected
  Note(3)[5] |= 0x80;
  std::vector<uint8_t*> played;
  MarqueeAudition() = [&](uint8_t* e) { played.push_back(e); };
  // Out over notes 1 and 2 (and the clicked note 0), back to note 1 only.
  MarqueeDescription d = Describe({{0, 0, 45, 5}, {0, 0, 75, 5}, {0, 0, 45, 5}});
  EXPECT_EQ(MarqueeSelect(d, Note(0), 0), 99);  // note 2 ended deselected
  EXPECT_TRUE(IsSelected(Note(0)));  // never toggled
  EXPECT_TRUE(IsSelected(Note(1)));
  EXPECT_FALSE(IsSelected(Note(2)));  // out and back: as it was
  EXPECT_TRUE(IsSelected(Note(3)));   // never reached
  EXPECT_EQ(MarqueeState().first, Note(1));
  EXPECT_EQ(MarqueeState().second, Note(2));
  EXPECT_EQ(MarqueeState().last, Note(2));
  EXPECT_EQ(played, (std::vector<uint8_t*>{Note(1), Note(2)}));
  // Note 1 goes off, note 2 on: something deselected saturates the count.
  MarqueeDescription out = Describe({{35, 0, 45, 5}, {35, 0, 75, 5}});
  EXPECT_EQ(MarqueeSelect(out, nullptr, 0), 99);
  EXPECT_FALSE(IsSelected(Note(1)));
  // Only selecting: the count of toggled events.
  Note(1)[5] &= 0x7F;
  Note(2)[5] &= 0x7F;
  MarqueeDescription fresh = Describe({{35, 0, 45, 5}, {35, 0, 75, 5}});
  EXPECT_EQ(MarqueeSelect(fresh, nullptr, 0), 2);
  EXPECT_TRUE(IsSelected(Note(1)));
  EXPECT_TRUE(IsSelected(Note(2)));
}

TEST_F(MarqueeTest, TheAlternativeKeyOrTheZoomToolZooms) {
  window_.viewWidth = 600;
  window_.SetHZoom(15);
  MarqueeDescription d = Describe({{0, 0, 100, 5}, {0, 0, 150, 40}});
  EXPECT_EQ(MarqueeSelect(d, nullptr, kMarqueeModifier), 0);
  EXPECT_EQ(window_.HZoom(), 11);  // 150 pixels of 240 ticks fill 600 at 60
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(IsSelected(Note(i)));
  window_.state[WinField::Tool] = kZoomTool;
  MarqueeDescription small = Describe({{0, 0, 5, 5}});
  MarqueeSelect(small, nullptr, 0);
  EXPECT_EQ(window_.HZoom(), 15);  // a click-sized band steps back
}

}  // namespace
