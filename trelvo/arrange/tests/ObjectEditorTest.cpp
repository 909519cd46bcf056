// The object editor on its object: the volume scale, the caption and the
// modified mark, OK and Cancel with their undo rules, the propagation of
// only the changed settings to the other selected objects, the fade length
// limits (typed and from the global crossfade settings) and the bounded
// wait for the Escape release.
#include <gtest/gtest.h>

#include <cmath>

#include "host/user/Scripted.h"
#include "trelvo/arrange/ObjectChanges.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/EffectPreview.h"

namespace {

class ObjectEditorTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(3);
    ASSERT_NE(vip_, nullptr);
    SaveUndoSnapshot(vip_, 503, 1, 0);
    a_ = AddObject(Track(vip_, 0), 0, 40000, 1000, OF_SELECTED);
    b_ = AddObject(Track(vip_, 1), 10000, 50000, 1000, OF_SELECTED);
    c_ = AddObject(Track(vip_, 2), 20000, 60000, 1000);
    std::strcpy(a_->ple_Name, "a");
    std::strcpy(b_->ple_Name, "b");
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    CloseObjectEditor(nullptr, true);
    SetEditorKeyState(nullptr);
    ArrangeFixture::TearDown();
  }
  LONG Snapshots() {
    LONG n = 0;
    for (auto* s = FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots); s; s = NextEntry(s)) ++n;
    return n;
  }
  ProjektInfo* vip_ = nullptr;
  PlayListEntry *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST(ObjectEditorVolume, TheFaderAndTheTypedDbFollowTheirScales) {
  struct Case {
    LONG position;
    double db;
  } cases[] = {{90, 0.0}, {110, 6.000006}, {62, -8.0}, {0, -70.0}, {63, -8.1000081}};
  for (const Case& c : cases) {
    EXPECT_NEAR(FaderPositionDb(c.position), c.db, 1e-9) << c.position;
    EXPECT_EQ(VolumeFromFaderPosition(c.position), static_cast<LONG>(65535.0 * std::pow(10.0, c.db / 20.0)));
  }
  EXPECT_EQ(VolumeFromFaderPosition(90), 65535);
  // Typed values are limited; -9 dB sits at position 60 (which reads -10).
  EXPECT_EQ(VolumeFromTypedDb(-300), 1);
  EXPECT_NEAR(20.0 * std::log10(VolumeFromTypedDb(-300) / 65535.0), -96.33, 0.005);
  EXPECT_EQ(VolumeFromTypedDb(300), 0x7FFF0000);
  EXPECT_EQ(FaderPositionFromDb(-9), 60);
  EXPECT_EQ(FaderPositionDb(60), -10.0);
  EXPECT_EQ(FaderPositionFromVolume(65535), 90);
  EXPECT_EQ(FaderPositionFromVolume(0), -20);
}

TEST_F(ObjectEditorTest, WithoutASelectedObjectTheEditorSaysSoAndStaysClosed) {
  a_->ple_Flags &= ~OF_SELECTED;
  b_->ple_Flags &= ~OF_SELECTED;
  EXPECT_EQ(OpenObjectEditor(vip_, 0, nullptr), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No objects selected");
  EXPECT_EQ(GetObjectEditorWindow(), nullptr);
  // A selected object on another track than the one asked for is taken.
  b_->ple_Flags |= OF_SELECTED;
  EXPECT_EQ(OpenObjectEditor(vip_, 0, nullptr), 1);
  EXPECT_EQ(GetObjectEditorObject(), b_);
  EXPECT_NE(GetObjectEditorWindow(), nullptr);
  // Opened again, it closes (a toggle), with no undo step for no change.
  const LONG before = Snapshots();
  EXPECT_EQ(OpenObjectEditor(vip_, 0, nullptr), 0);
  EXPECT_EQ(GetObjectEditorWindow(), nullptr);
  EXPECT_EQ(Snapshots(), before);
}

TEST_F(ObjectEditorTest, TheCaptionMarksAChangeAndOkRecordsExactlyOneUndoStep) {
  ASSERT_EQ(OpenObjectEditor(vip_, 1, b_), 1);
  char text[256] = "";
  GetWindowText(GetObjectEditorWindow(), text, sizeof text);
  EXPECT_STREQ(text, "Object Editor \"b\"  (Track 2)");
  const LONG before = Snapshots();
  ObjectEditorSetFaderPosition(110);
  GetWindowText(GetObjectEditorWindow(), text, sizeof text);
  EXPECT_STREQ(text, "Object Editor \"b\"  (Track 2) *");
  EXPECT_EQ(vip_->pi_Changes, kEditorModifiedMark) << "the unmodified project shows as modified";
  ObjectEditorOk();
  EXPECT_EQ(Snapshots(), before + 1);
  EXPECT_EQ(NewestUndoName(vip_), "Use Object Editor");
  EXPECT_EQ(b_->ple_Volume, VolumeFromFaderPosition(110));
  EXPECT_EQ(a_->ple_Volume, b_->ple_Volume) << "the other selected object takes the change";
  EXPECT_EQ(c_->ple_Volume, 65535) << "an unselected one does not";
  // Unchanged, OK records nothing.
  ASSERT_EQ(OpenObjectEditor(vip_, 1, b_), 1);
  ObjectEditorOk();
  EXPECT_EQ(Snapshots(), before + 1);
}

TEST_F(ObjectEditorTest, CancelKeepsAMoveOfTheStartAndRestoresEverythingElse) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSetFaderPosition(0);
  ObjectEditorSetFadeLength(true, 5000);
  std::strcpy(a_->ple_Name, "renamed");
  a_->ple_StartZeit += 2000;  // the start field moved the object
  a_->ple_EndZeit += 2000;
  ObjectEditorCancel();
  EXPECT_EQ(a_->ple_StartZeit, 2000);
  EXPECT_EQ(a_->ple_EndZeit, 42000) << "the backup's length";
  EXPECT_EQ(a_->ple_Volume, 65535);
  EXPECT_EQ(a_->ple_FadeInLength, 0);
  EXPECT_STREQ(a_->ple_Name, "a");
  EXPECT_EQ(Objects(Track(vip_, 0)).front(), a_) << "still on its track";
}

TEST_F(ObjectEditorTest, CancelTakesBackOnlyTheEditorsOwnModifiedMark) {
  for (bool elsewhere : {false, true}) {
    vip_->pi_Changes = 0;
    ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
    ObjectEditorSetFaderPosition(20);
    ASSERT_EQ(vip_->pi_Changes, kEditorModifiedMark);
    if (elsewhere) ++vip_->pi_Changes;  // the project was changed meanwhile
    ObjectEditorCancel();
    EXPECT_EQ(vip_->pi_Changes != 0, elsewhere);
  }
}

TEST_F(ObjectEditorTest, OnlyTheChangedSettingsReachTheOtherSelectedObjects) {
  b_->ple_Volume = 1000;
  b_->ple_Flags |= 0x200000;  // its left channel muted
  std::strcpy(b_->ple_Name, "keep");
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSetFadeLength(true, 3000);
  a_->ple_Flags |= 0x4;  // locked
  ObjectEditorOk();
  EXPECT_EQ(b_->ple_FadeInLength, 3000);
  EXPECT_EQ(b_->ple_Volume, 1000);
  EXPECT_STREQ(b_->ple_Name, "keep");
  EXPECT_EQ(b_->ple_Flags & 0x200004, 0x200004u) << "the lock bit came, the mute stayed";
  EXPECT_EQ(c_->ple_FadeInLength, 0);
}

TEST_F(ObjectEditorTest, ALongerObjectExtendsOthersOnlyAsFarAsTheirSource) {
  PlayListEntry* o = a_;
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  const PlayListEntry* backup = GetObjectEditorBackup();
  ASSERT_NE(backup, nullptr);
  // b plays its source up to 1000 samples before the source's end.
  b_->ple_SourceEnd = GetObjectSourceLength(b_) - 1000;
  b_->ple_EndZeit = b_->ple_StartZeit + (b_->ple_SourceEnd - b_->ple_SourceStart);
  const LONG bEnd = b_->ple_EndZeit;
  o->ple_EndZeit += 5000;
  ApplyObjectChangesToSelected(vip_, o, backup, true);
  EXPECT_EQ(b_->ple_EndZeit, bEnd + 1000);
  b_->ple_Flags |= 0x40;  // may pass its source
  ApplyObjectChangesToSelected(vip_, o, backup, true);
  EXPECT_EQ(b_->ple_EndZeit, bEnd + 6000);
  // Shortened by more than b's room: its fades meet.
  const LONG bStart = b_->ple_StartZeit;
  b_->ple_EndZeit = bStart + 20000;
  b_->ple_SourceEnd = b_->ple_SourceStart + 20000;
  b_->ple_FadeInLength = 4000;
  b_->ple_FadeOutLength = 4000;
  o->ple_EndZeit = o->ple_StartZeit + 1000;
  ApplyObjectChangesToSelected(vip_, o, backup, true);
  EXPECT_EQ(b_->ple_EndZeit - b_->ple_FadeOutLength, bStart + b_->ple_FadeInLength);
}

TEST_F(ObjectEditorTest, BothFadeFieldsCountAsAModificationAndFadesKeepToTheObject) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  vip_->pi_Changes = 5;  // modified already: the editor's own mark stays out of it
  for (bool fadeIn : {true, false}) {
    const LONG before = vip_->pi_Changes;
    ObjectEditorSetFadeLength(fadeIn, 2000);
    EXPECT_GT(vip_->pi_Changes, before) << fadeIn;
  }
  // A fade-in longer than the object allows is cut to the longest possible.
  const LONG got = ObjectEditorSetFadeLength(true, 1000000);
  EXPECT_LT(got, 40000);
  EXPECT_LE(got + a_->ple_FadeOutLength, a_->ple_EndZeit - a_->ple_StartZeit);
  EXPECT_EQ(a_->ple_FadeInLength, got);
}

TEST_F(ObjectEditorTest, GetAndSetCarryTheFadeInLengthAndGetKeepsItToTheObject) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSetFadeLength(true, 4410);  // 100 ms
  ObjectEditorSetGlobalFades();
  EXPECT_EQ(g_GlobalCrossfade.gc_FadeInMs, 100);
  EXPECT_EQ(g_GlobalCrossfade.gc_FadeOutMs, 100);
  ObjectEditorOk();
  ASSERT_EQ(OpenObjectEditor(vip_, 1, b_), 1);
  ObjectEditorGetGlobalFades();
  EXPECT_EQ(b_->ple_FadeInLength, 4410);
  EXPECT_EQ(b_->ple_FadeOutLength, 4410);
  // Global lengths beyond the object are cut to what it allows.
  g_GlobalCrossfade.gc_FadeInMs = g_GlobalCrossfade.gc_FadeOutMs = 100000;
  ObjectEditorGetGlobalFades();
  EXPECT_LE(b_->ple_FadeInLength + b_->ple_FadeOutLength, b_->ple_EndZeit - b_->ple_StartZeit);
  g_GlobalCrossfade = GlobalCrossfade{0, 0, 10, 10, 0.0f, 0.0f};
}

TEST_F(ObjectEditorTest, PitchIsHeldToAnOctaveAndTheFactorGoesByTwelfthsOfIt) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  struct Case {
    float typed;
    bool factor;
    float pitch;
  } cases[] = {{13, false, 12}, {-30, false, -12}, {7, false, 7}, {2, true, 12}, {0.5f, true, -12},
               {3, true, 12}, {1, true, 0}};
  for (const Case& c : cases) {
    const float got = c.factor ? ObjectEditorSetPitchFactor(c.typed) : ObjectEditorSetPitch(c.typed);
    EXPECT_NEAR(got, c.pitch, 1e-4) << c.typed << (c.factor ? " as a factor" : "");
    EXPECT_NEAR(a_->ple_Pitch, c.pitch, 1e-4);
  }
  ObjectEditorSetPitch(5);
  EXPECT_NEAR(ObjectEditorSetPitchFactor(0), 5, 1e-6) << "a factor of 0 is ignored";
  ObjectEditorOk();
  EXPECT_NEAR(b_->ple_Pitch, 5, 1e-6) << "the pitch reaches the other selected object";
}

TEST_F(ObjectEditorTest, FadeCurvesAreLimitedAndTheButtonsSetValueAndFamily) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  EXPECT_EQ(ObjectEditorSetFadeCurve(true, -20), -20);
  EXPECT_EQ(ObjectEditorSetFadeCurve(true, -250), -100);
  EXPECT_EQ(ObjectEditorSetFadeCurve(false, 300), 100);
  EXPECT_EQ(a_->ple_FadeInShape, -100);
  EXPECT_EQ(a_->ple_FadeOutShape, 100);
  // Exponential, then cosine: the value stays 100, the family changes.
  ObjectEditorFadeCurveButton(true, FCB_EXPONENTIAL);
  EXPECT_EQ(a_->ple_FadeInShape, 100);
  EXPECT_FALSE(a_->ple_Flags & 0x02000000u);
  ObjectEditorFadeCurveButton(true, FCB_COSINE);
  EXPECT_EQ(a_->ple_FadeInShape, 100);
  EXPECT_TRUE(a_->ple_Flags & 0x02000000u);
  EXPECT_FALSE(a_->ple_Flags & 0x04000000u) << "the fade-out keeps its family";
  ObjectEditorFadeCurveButton(false, FCB_SINE);
  EXPECT_EQ(a_->ple_FadeOutShape, -100);
  EXPECT_TRUE(a_->ple_Flags & 0x04000000u);
  ObjectEditorSetFadeOffsets(50);
  EXPECT_DOUBLE_EQ(a_->ple_FadeInShare, 0.5);
  EXPECT_DOUBLE_EQ(a_->ple_FadeOutShare, 0.5);
}

TEST(ObjectEditorKeys, TheEscapeReleaseWaitEndsEvenWhenTheKeyStaysDown) {
  SetEditorKeyState([](int) -> SHORT { return static_cast<SHORT>(0x8000); });
  EXPECT_FALSE(WaitForEscapeRelease(50));
  SetEditorKeyState([](int) -> SHORT { return 0; });
  EXPECT_TRUE(WaitForEscapeRelease(50));
  SetEditorKeyState(nullptr);
}

}  // namespace

// A project on its way out closes the object editor that shows it, with no
// undo step; the release of another project leaves the editor open.
TEST_F(ObjectEditorTest, ReleasingTheProjectItShowsClosesTheEditorWithoutAnUndoStep) {
  ProjektInfo* other = MakeVip(1);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  a_->ple_Volume = 1000;  // a change an OK would record
  const LONG before = Snapshots();
  EXPECT_TRUE(ReleaseProjectServices(other, 1));
  EXPECT_NE(GetObjectEditorWindow(), nullptr);
  EXPECT_TRUE(ReleaseProjectServices(vip_, 0));
  EXPECT_NE(GetObjectEditorWindow(), nullptr) << "only mode 1 releases";
  EXPECT_TRUE(ReleaseProjectServices(vip_, 1));
  EXPECT_EQ(GetObjectEditorWindow(), nullptr);
  EXPECT_EQ(Snapshots(), before);
  // Deleting the project it shows does the same.
  PlayListEntry* o = AddObject(Track(other, 0), 0, 20000, 1000, OF_SELECTED);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(OpenObjectEditor(other, 0, o), 1);
  DeleteProjekt(other);
  EXPECT_EQ(GetObjectEditorWindow(), nullptr);
  EXPECT_EQ(GetObjectEditorObject(), nullptr);
}
