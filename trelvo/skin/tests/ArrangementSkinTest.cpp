// The arrangement skin record: element lookup bounds, the built-in default
// geometry the project windows lay out with, the choice of an alternative
// skin by track height, and the placing and hiding of header buttons.
#include <gtest/gtest.h>

#include "trelvo/skin/ArrangementSkin.h"

namespace {

class ArrangementSkinTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadDefaultArrangementSkin(); }
  void TearDown() override { LoadDefaultArrangementSkin(); }
};

TEST_F(ArrangementSkinTest, ElementsExistForIdsOneTo89AndSkinsZeroToFour) {
  EXPECT_EQ(GetSkinElement(90, 0), nullptr);
  EXPECT_EQ(GetSkinElement(0, 0), nullptr);
  EXPECT_EQ(GetSkinElement(5, 5), nullptr);
  EXPECT_EQ(GetSkinElement(5, -1), nullptr);
  EXPECT_NE(GetSkinElement(89, 4), nullptr);
  EXPECT_EQ(GetSkinPartHeight(90, 0, 0), 0);
  RECT r{1, 2, 3, 4};
  GetSkinElementRect(90, &r, 10, 10, 0);
  EXPECT_EQ(r.right - r.left, 0);
}

TEST_F(ArrangementSkinTest, TheDefaultSkinGivesTheSizesTheLayoutReads) {
  EXPECT_EQ(GetSkinPartHeight(SKIN_TOP_MARKERTILE, 0, 0), 20);
  EXPECT_EQ(GetSkinPartSpan(SKIN_TRACK_TILE, 0, 0), 160);
  EXPECT_EQ(GetMinimizedTrackHeight(), 20);
  EXPECT_EQ(GetBottomBarHeight(), 12);
  EXPECT_FALSE(HasTrackGapLine());
  EXPECT_EQ(GetTopBarHeight(), 20);
  // Every control the project window places exists in skin 0.
  for (LONG id : {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 18, 29, 30, 31, 32, 44,
                  45, 46, 47, 48, 49, 50, 51, 59, 60, 61, 62, 65, 66, 69, 82, 83, 84, 85, 86, 87, 88})
    EXPECT_TRUE(IsSkinElementDefined(GetSkinElement(id, 0))) << id;
  EXPECT_FALSE(IsSkinElementDefined(GetSkinElement(40, 0)));
  // A freed skin has no elements and no sizes.
  FreeArrangementSkin();
  EXPECT_FALSE(IsSkinElementDefined(GetSkinElement(SKIN_MUTE_BUTTON, 0)));
  EXPECT_EQ(GetSkinPartHeight(SKIN_TOP_MARKERTILE, 0, 0), 0);
  EXPECT_EQ(GetArrangementSkin().as_TextColourGlobal, RGB(235, 235, 235));
  EXPECT_EQ(GetArrangementSkin().as_TrackGapColours[1], RGB(111, 113, 115));
}

TEST_F(ArrangementSkinTest, TheAlternativeSkinFollowsTheTrackHeight) {
  ArrangementSkin& skin = GetArrangementSkin();
  EXPECT_EQ(ChooseTrackSkin(5, 0), 0);  // no alternative heights: skin 0
  skin.as_TrackHeightSkin[0] = 60;
  skin.as_TrackHeightSkin[1] = 40;
  // The mute button has looks in both alternatives, the solo button in skin 0 only.
  GetSkinElement(SKIN_MUTE_BUTTON, 1)->se_Position = RECT{1, 1, 9, 9};
  GetSkinElement(SKIN_MUTE_BUTTON, 2)->se_Position = RECT{1, 1, 9, 9};
  struct Case {
    LONG height, id, skin;
  };
  const Case cases[] = {{30, SKIN_MUTE_BUTTON, 2}, {30, 0, 2}, {30, SKIN_SOLO_BUTTON, 0}, {50, SKIN_MUTE_BUTTON, 1},
                        {70, SKIN_MUTE_BUTTON, 0}, {60, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ChooseTrackSkin(c.height, c.id), c.skin) << c.height << " " << c.id;
}

TEST_F(ArrangementSkinTest, ButtonsArePlacedFromTheirElementAndHiddenInLowTracks) {
  HeaderButton b{};
  PlaceTrackButton(&b, SKIN_MUTE_BUTTON, 100, 50, 200);
  EXPECT_EQ(b.hb_Element, SKIN_MUTE_BUTTON);
  EXPECT_EQ(b.hb_X, 102);
  EXPECT_EQ(b.hb_Y, 68);
  EXPECT_EQ(b.hb_Width, 18);
  EXPECT_EQ(b.hb_Height, 14);
  // The track ends above the element's bottom: hidden.
  PlaceTrackButton(&b, SKIN_MUTE_BUTTON, 100, 50, 81);
  EXPECT_EQ(b.hb_Height, 0);
  // b = -1: never hidden.
  PlaceTrackButton(&b, SKIN_MUTE_BUTTON, 0, 0, -1);
  EXPECT_EQ(b.hb_Height, 14);
  // Faders take the width of their handle.
  PlaceTrackButton(&b, SKIN_VOLUME_FADER, 0, 0, -1);
  EXPECT_EQ(b.hb_HandleWidth, GetSkinPartSpan(SKIN_VOLUME_FADERHANDLE, 0, 0));
  // A value field hides with its fader's hide height, whatever its own position.
  GetSkinElement(SKIN_VOLUME_FADER, 0)->se_HideY = 40;
  PlaceTrackButton(&b, SKIN_VOLUME_FADERVALUE, 0, 0, 39);
  EXPECT_EQ(b.hb_Height, 0);
  PlaceTrackButton(&b, SKIN_VOLUME_FADERVALUE, 0, 0, 40);
  EXPECT_GT(b.hb_Height, 0);
  // Without an element there is no button.
  GetSkinElement(SKIN_SURROUND_BUTTON, 0)->se_Position = RECT{0, 0, 0, 0};
  PlaceTrackButton(&b, SKIN_SURROUND_BUTTON, 0, 0, 100);
  EXPECT_EQ(b.hb_Element, 0);
  EXPECT_EQ(b.hb_Height, 0);
}

}  // namespace
