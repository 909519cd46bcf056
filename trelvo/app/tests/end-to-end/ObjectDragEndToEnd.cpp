// The running application on a real X display (run by
// object-drag-end-to-end.sh under Xvfb): a virtual project of two tracks,
// a sine on the first from 0 and pink noise on the second from 1 s. The
// mouse (X events by xdotool) drags the noise object 100 pixels to the
// right, then on beyond the lane's end, where the section scrolls; the sine's object gets a reverb in its effect chain (what the
// object editor's effect section will set); Shift+Space plays the project
// on the file device; the project is saved, closed and opened again. What
// the script's numpy check needs is written to $E2E_WORK/played.txt. Then,
// with two project windows side by side, an object is dragged from one
// into the other, which shows the drop marks and takes the object.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "host/afx/Afx.h"
#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/user/MessageQueue.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/DropFeedback.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

constexpr LONG kReverb = 24;
constexpr float kReverbMix = 0.35f;
const LONG kObjectChain[] = {203, 101, 84, 171, 24, 46};


PlayListEntry* Place(ProjektInfo* vip, int track, ProjektInfo* wave, LONG at) {
  PlayListEntry* o = CreatePlayListEntry("E2E", __LINE__);
  if (!o) return nullptr;
  o->ple_PI = wave;
  o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
  o->ple_StartZeit = at;
  o->ple_EndZeit = at + wave->pi_Length;
  o->ple_SourceStart = 0;
  o->ple_SourceEnd = wave->pi_Length;
  o->ple_RightBorder = wave->pi_Length;
  o->ple_TimeStamp = -1;
  std::strcpy(o->ple_Name, track == 0 ? "a" : "b");
  LockSample(o->ple_SI);
  InsertObjectSorted(o, Track(vip, track));
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  UpdateTrackOverlaps(vip, Track(vip, track));
  return o;
}

CAudioEffect* ChainEffect(PlayListEntry* o, LONG type) {
  CAudioEffChain* chain = o ? FirstChain(o->ple_FXChains, o->ple_FXChainCount) : nullptr;
  if (!chain) return nullptr;
  chain->BeginIteration();
  CAudioEffect* found = nullptr;
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e && !found; e = chain->FindNextEff(4, 0))
    if (e->GetEffectType() == type) found = e;
  chain->EndIteration();
  return found;
}

void CloseUnchanged(ProjektInfo* p) {
  p->pi_Changes = 0;
  p->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(p)) frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::TakeMessageBoxRecords();
  Settle();
}

TEST(ObjectDragEndToEnd, ANoiseObjectDraggedByMouseMovesPlaysAtItsNewPlaceAndComesBackFromTheFile) {
  const std::string out = gWork + "/out.wav", file = gWork + "/drag.vip";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  g_Settings.DitherFlags = 1;
  ProjektInfo* a = LoadWaveProject((gWork + "/a.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ProjektInfo* b = LoadWaveProject((gWork + "/b.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ProjektInfo* vip = NewStereoVip("drag.vip", 6);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* oa = Place(vip, 0, a, 0);
  PlayListEntry* ob = Place(vip, 1, b, 44100);
  ASSERT_TRUE(oa && ob);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("drag")};
  ASSERT_FALSE(w.id.empty()) << "no X window shows the project";
  Xdo("windowactivate --sync " + w.id);
  Settle();
  Shot("before.png");

  // 1. b's body grabbed in the middle of its lane and dragged 100 pixels
  // to the right in steps, as a hand would.
  const DisplayInfo& lane = Track(vip, 1)->si_Displays[0];
  const LONG x0 = SampleToPixel(&lane, 2 * 44100), y0 = lane.di_Top + lane.di_Height / 2;
  const double perPixel = static_cast<double>(lane.di_LastSample - lane.di_FirstSample) / lane.di_Width;
  const POINT from = w.From(view, POINT{x0, y0});
  ASSERT_TRUE(Xdo(Move(w, from) + " mousedown 1"));
  Settle();
  HoldPressed(vip);
  for (LONG dx : {25, 50, 75, 100}) {
    ASSERT_TRUE(Xdo(Move(w, POINT{from.x + dx, from.y})));
    Settle();
  }
  Shot("dragging.png");
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !IsObjectDragRunning(); }));
  Settle();
  // 100 pixels of the lane's scale (the pixel positions round by one
  // sample at most).
  EXPECT_NEAR(ob->ple_StartZeit - 44100, 100 * perPixel, 1.0);
  EXPECT_EQ(oa->ple_StartZeit, 0) << "a stays where it was";
  ProjektInfo* newest = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(std::string(newest->pi_UndoText).rfind("Move Objects\t", 0), 0u) << newest->pi_UndoText;
  Shot("moved.png");

  // 1b. Dragged on beyond the lane's right end and held there: the section
  // scrolls on the frame's timer and b follows it, farther than the mouse
  // could take it within the visible section.
  {
    // Zoomed in, so that the section has room to move.
    ASSERT_TRUE(ZoomSectionStep(vip, true));
    Settle();
    ASSERT_LT(lane.di_LastSample - lane.di_FirstSample, vip->pi_Length);
    const LONG firstBefore = lane.di_FirstSample, startBefore = ob->ple_StartZeit;
    // Grabbed between its start and the section's end.
    ASSERT_LT(ob->ple_StartZeit, lane.di_LastSample);
    const LONG xs = SampleToPixel(&lane, ob->ple_StartZeit + (lane.di_LastSample - ob->ple_StartZeit) / 2);
    const LONG reach = lane.di_LastSample - PixelToSample(&lane, xs);
    const POINT grab = w.From(view, POINT{xs, y0});
    const POINT beyond = w.From(view, POINT{lane.di_Left + lane.di_Width + 20, y0});
    ASSERT_TRUE(Xdo(Move(w, grab) + " mousedown 1"));
    Settle();
    HoldPressed(vip);
    for (LONG step = 1; step <= 4; ++step) {
      ASSERT_TRUE(Xdo(Move(w, POINT{grab.x + (beyond.x - grab.x) * step / 4, grab.y})));
      Settle();
    }
    EXPECT_TRUE(PumpUntil([&] { return Track(vip, 1)->si_Displays[0].di_FirstSample > firstBefore + reach; }, 20))
        << "the section did not scroll: " << Track(vip, 1)->si_Displays[0].di_FirstSample;
    Shot("autoscroll.png");
    ASSERT_TRUE(Xdo("mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !IsObjectDragRunning(); }));
    Settle();
    EXPECT_GT(ob->ple_StartZeit, startBefore + reach) << "b followed the scroll";
    EXPECT_EQ(Track(vip, 0)->si_Displays[0].di_FirstSample, Track(vip, 1)->si_Displays[0].di_FirstSample);
    ProjektInfo* last = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last->pi_UndoText).rfind("Move Objects\t", 0), 0u) << last->pi_UndoText;
  }

  const LONG expected = ob->ple_StartZeit;

  // 2. A reverb in a's chain.
  ASSERT_EQ(CreateObjectFXChain(oa, kObjectChain, 6), 1);
  CAudioEffect* reverb = ChainEffect(oa, kReverb);
  ASSERT_NE(reverb, nullptr);
  // Only the reverb plays: the other members of the object list stay off.
  CAudioEffChain* chain = FirstChain(oa->ple_FXChains, oa->ple_FXChainCount);
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) e->SwitchOn(0, 0, 0);
  chain->EndIteration();
  reverb->SetParameterValue(2, kReverbMix, 1, 1);
  reverb->SwitchOn(1, 0, 0);
  ASSERT_TRUE(reverb->CheckActive());

  // 3. Played from the start to the end on the file device.
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + w.id + " shift+space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  {
    std::ofstream f(gWork + "/played.txt");
    f << ob->ple_StartZeit << " " << 44100 << " " << a->pi_Length << "\n";
  }

  // 4. Saved, closed and opened again.
  ASSERT_EQ(SaveProject(vip, 0, 0, 0, 0), 1);
  CloseUnchanged(vip);
  ASSERT_FALSE(IsValidVip(vip));
  LONG code = 0;
  ProjektInfo* back = OpenMediaFile(file.c_str(), 1, 1, nullptr, &code, 0);
  ASSERT_NE(back, nullptr) << code;
  Settle();
  Shot("reopened.png");
  PlayListEntry* ra = FirstEntry<PlayListEntry>(&Track(back, 0)->si_Objects);
  PlayListEntry* rb = FirstEntry<PlayListEntry>(&Track(back, 1)->si_Objects);
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->ple_StartZeit, 0);
  EXPECT_EQ(rb->ple_StartZeit, expected);
  CAudioEffect* again = ChainEffect(ra, kReverb);
  ASSERT_NE(again, nullptr) << "a's chain came back";
  EXPECT_TRUE(again->CheckOn(0));
  EXPECT_FLOAT_EQ(again->GetParameterValue(2), kReverbMix);
  EXPECT_EQ(ChainEffect(rb, kReverb), nullptr);
  CloseUnchanged(back);
}

// Two project windows side by side: the noise object grabbed in the first
// and dragged across into the second shows the drop marks there, and the
// release leaves it on the second project's track under the mouse.
TEST(ObjectDragEndToEnd, AnObjectDraggedOntoAnotherProjectsWindowShowsItsDropAndMovesThere) {
  ProjektInfo* b = LoadWaveProject((gWork + "/b.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(b, nullptr);
  ProjektInfo* one = NewStereoVip("one.vip", 6);
  ProjektInfo* two = NewStereoVip("two.vip", 6);
  ASSERT_TRUE(one && two);
  PlayListEntry* o = Place(one, 1, b, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(CreateProjectWindow(one), nullptr);
  ASSERT_NE(CreateProjectWindow(two), nullptr);
  CVex4View* v1 = GetProjectView(one);
  CVex4View* v2 = GetProjectView(two);
  ASSERT_TRUE(v1 && v2);
  RECT area{};
  GetClientRect(GetParent(GetProjectFrame(one)->m_hWnd), &area);
  const int half = (area.right - area.left) / 2;
  GetProjectFrame(one)->MoveWindow(0, 0, half - 4, area.bottom);
  GetProjectFrame(two)->MoveWindow(half + 4, 0, half - 4, area.bottom);
  v1->LayoutProjectView();
  v2->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("Quarn")};
  ASSERT_FALSE(w.id.empty());
  Xdo("windowactivate --sync " + w.id);
  Settle();
  Shot("two-windows.png");

  const DisplayInfo& from = Track(one, 1)->si_Displays[0];
  const DisplayInfo& onto = Track(two, 0)->si_Displays[0];
  const POINT grab = w.From(v1, POINT{SampleToPixel(&from, 44100), from.di_Top + from.di_Height / 2});
  const POINT drop = w.From(v2, POINT{SampleToPixel(&onto, 44100), onto.di_Top + onto.di_Height / 2});
  ASSERT_TRUE(Xdo(Move(w, grab) + " mousedown 1"));
  Settle();
  HoldPressed(one);
  // Within the first window first (the drag arms), then across.
  ASSERT_TRUE(Xdo(Move(w, POINT{grab.x + 10, grab.y})));
  Settle();
  for (int step = 1; step <= 6; ++step) {
    ASSERT_TRUE(Xdo(Move(w, POINT{grab.x + 10 + (drop.x - grab.x - 10) * step / 6, grab.y + (drop.y - grab.y) * step / 6})));
    Settle();
  }
  EXPECT_TRUE(PumpUntil([&] { return GetDropFeedback().target == two; })) << "no drop marks over the second window";
  Shot("drop-feedback.png");
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !IsObjectDragRunning(); }));
  Settle();
  Shot("dropped.png");
  EXPECT_EQ(GetDropFeedback().target, nullptr) << "the marks went with the release";
  EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(one, 1)->si_Objects), nullptr) << "the object left the first project";
  PlayListEntry* moved = FirstEntry<PlayListEntry>(&Track(two, 0)->si_Objects);
  ASSERT_NE(moved, nullptr) << "the object is on the second project's first track";
  EXPECT_STREQ(moved->ple_Name, "b");
  ProjektInfo* newest = FirstEntry<ProjektInfo>(&two->pi_UndoSnapshots);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(std::string(newest->pi_UndoText).rfind("Move Objects\t", 0), 0u) << newest->pi_UndoText;
  CloseUnchanged(one);
  CloseUnchanged(two);
}

}  // namespace

namespace {

// Escape while an object is dragged out of its window: the drag between
// windows ends there, the other window shows no drop marks when the mouse
// reaches it, and the release leaves the object where it was.
TEST(ObjectDragEndToEnd, EscapeEndsADragBetweenWindowsAndTheObjectStays) {
  ProjektInfo* b = LoadWaveProject((gWork + "/b.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(b, nullptr);
  ProjektInfo* one = NewStereoVip("three.vip", 6);
  ProjektInfo* two = NewStereoVip("four.vip", 6);
  ASSERT_TRUE(one && two);
  PlayListEntry* o = Place(one, 1, b, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(CreateProjectWindow(one), nullptr);
  ASSERT_NE(CreateProjectWindow(two), nullptr);
  CVex4View* v1 = GetProjectView(one);
  CVex4View* v2 = GetProjectView(two);
  ASSERT_TRUE(v1 && v2);
  RECT area{};
  GetClientRect(GetParent(GetProjectFrame(one)->m_hWnd), &area);
  const int half = (area.right - area.left) / 2;
  GetProjectFrame(one)->MoveWindow(0, 0, half - 20, area.bottom);
  GetProjectFrame(two)->MoveWindow(half + 20, 0, half - 20, area.bottom);
  v1->LayoutProjectView();
  v2->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("Quarn")};
  ASSERT_FALSE(w.id.empty());
  Xdo("windowactivate --sync " + w.id);
  Settle();

  const DisplayInfo& from = Track(one, 1)->si_Displays[0];
  const DisplayInfo& onto = Track(two, 0)->si_Displays[0];
  const POINT grab = w.From(v1, POINT{SampleToPixel(&from, 44100), from.di_Top + from.di_Height / 2});
  const POINT drop = w.From(v2, POINT{SampleToPixel(&onto, 44100), onto.di_Top + onto.di_Height / 2});
  // The gap between the two windows: no project window is there.
  POINT gap{0, grab.y};
  {
    RECT r1{}, r2{};
    GetWindowRect(GetProjectFrame(one)->m_hWnd, &r1);
    GetWindowRect(GetProjectFrame(two)->m_hWnd, &r2);
    RECT main{};
    GetWindowRect(AfxGetMainWnd()->m_hWnd, &main);
    gap.x = (r1.right + r2.left) / 2 - main.left;
  }
  ASSERT_TRUE(Xdo(Move(w, grab) + " mousedown 1"));
  Settle();
  HoldPressed(one);
  ASSERT_TRUE(Xdo(Move(w, POINT{grab.x + 10, grab.y})));
  Settle();
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(Xdo(Move(w, POINT{grab.x + 10 + (gap.x - grab.x - 10) * step / 4, grab.y})));
    Settle();
  }
  EXPECT_TRUE(PumpUntil([] { return (g_RunTimeState & RTS_DRAG_PENDING) != 0; })) << "no drag between windows";
  ASSERT_TRUE(Xdo("key Escape"));
  EXPECT_TRUE(PumpUntil([] { return (g_RunTimeState & RTS_DRAG_PENDING) == 0; })) << "Escape left the drag pending";
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(Xdo(Move(w, POINT{gap.x + (drop.x - gap.x) * step / 4, gap.y + (drop.y - gap.y) * step / 4})));
    Settle();
    EXPECT_EQ(GetDropFeedback().target, nullptr) << "drop marks after Escape, step " << step;
  }
  Shot("escaped.png");
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !IsObjectDragRunning(); }));
  Settle();
  EXPECT_EQ(GetDropFeedback().target, nullptr);
  EXPECT_EQ(g_RunTimeState & RTS_DRAG_PENDING, 0u);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(two, 0)->si_Objects), nullptr) << "the object went over after Escape";
  PlayListEntry* kept = FirstEntry<PlayListEntry>(&Track(one, 1)->si_Objects);
  ASSERT_NE(kept, nullptr) << "the object left its project";
  EXPECT_STREQ(kept->ple_Name, "b");
  CloseUnchanged(one);
  CloseUnchanged(two);
}

}  // namespace
