// The running application on a real X display (run by
// crossfade-silence-end-to-end.sh under Xvfb). A VIP holds two objects of
// a.wav that overlap by a 4410-sample crossfade on track 1, and sil.wav
// (tones after long silences) on track 2. The crossfade editor, opened by
// its command, is used with the mouse as a user does: "Play / Stop" plays
// the project on the file device and stops it, "Crossfade off" butts the
// two objects at the crossfade's centre, OK closes it. Then "Set Markers on
// Silence..." runs on the selected sil.wav object: the prefix is typed and
// OK pressed. The script checks the played WAV and the markers (written to
// $E2E_WORK/markers.txt) against numpy. Screenshots go to $E2E_WORK.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/CrossfadeEditor.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ManagerDialogs.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/SilenceMarkers.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"

CVex4App gApp;

namespace {

PlayListEntry* Place(ProjektInfo* vip, int track, ProjektInfo* wave, LONG at, const char* name) {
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
  std::strcpy(o->ple_Name, name);
  LockSample(o->ple_SI);
  InsertObjectSorted(o, Track(vip, track));
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  UpdateTrackOverlaps(vip, Track(vip, track));
  return o;
}

// The dialog with the caption (its X window shows: it is made).
HWND DialogNamed(const char* caption) { return FindWindow(nullptr, caption); }

std::string XWindowNamed(const std::string& pattern) { return XWindowTitled(pattern); }

// Clicks a control and waits until the program has handled it.
bool Click(DialogUser& u, HWND dialog, int id) { return u.Do(ClickControl(u.Window(), dialog, id)); }
// Clicks OK and waits until the dialog is gone.
bool Ok(DialogUser& u, HWND dialog) { return Click(u, dialog, IDOK) && u.WaitClosed(); }

TEST(CrossfadeSilenceEndToEnd, TheCrossfadeEditorAndTheSilenceMarkersAreUsedAsAUserDoes) {
  const std::string out = gWork + "/out.wav";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  ProjektInfo* a = LoadWaveProject((gWork + "/a.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ProjektInfo* sil =
      LoadWaveProject((gWork + "/sil.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(a && sil);
  ProjektInfo* vip = NewStereoVip("periphery.vip", 40);
  ASSERT_NE(vip, nullptr);
  // Two objects of a.wav overlapping by 4410 samples: a crossfade.
  const LONG overlap = 4410, second = a->pi_Length - overlap;
  PlayListEntry* left = Place(vip, 0, a, 0, "left");
  PlayListEntry* right = Place(vip, 0, a, second, "right");
  PlayListEntry* take = Place(vip, 1, sil, 0, "sil");
  ASSERT_TRUE(left && right && take);
  left->ple_FadeOutLength = overlap;
  right->ple_FadeInLength = overlap;
  right->ple_Flags |= OF_CROSSFADE | OF_SELECTED;
  UpdateTrackOverlaps(vip, Track(vip, 0));
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  const std::string main = XWindowNamed("periphery");
  ASSERT_FALSE(main.empty()) << "no X window shows the project";
  Xdo("windowactivate --sync " + main);
  Settle();
  Shot("arrangement.png");

  // 1. The crossfade editor: Play / Stop, Crossfade off, OK, by mouse.
  std::remove(out.c_str());
  DialogUser user;
  user.Start("^Crossfade Editor$", [out](DialogUser& u) {
    HWND dialog = DialogNamed("Crossfade Editor");
    if (!dialog) return;
    Shot("crossfade-editor.png");
    // Play / Stop: the preview plays (on the fast clock it may be over,
    // its WAV written, before it is looked at), then stops.
    const auto written = [&] { return std::filesystem::exists(out); };
    if (!Click(u, dialog, IDC_XF_PLAY) || !xsession::WaitFor([&] { return IsPlaying() || written(); }, 10000)) return;
    if (IsPlaying() && !Click(u, dialog, IDC_XF_PLAY)) return;
    if (!xsession::WaitFor([&] { return !IsPlaying() && written(); }, 10000)) return;
    if (!Click(u, dialog, IDC_XF_OFF)) return;
    Shot("crossfade-off.png");
    Ok(u, dialog);
  });
  AfxGetMainWnd()->PostMessage(WM_COMMAND, 32921, 0);
  const LONG centre = second + overlap / 2;
  const bool butted = PumpUntil([&] {
    PlayListEntry* l = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
    PlayListEntry* r = l ? NextEntry(l) : nullptr;
    return r && l->ple_EndZeit == centre && r->ple_StartZeit == centre && !FindWindow(nullptr, "Crossfade Editor");
  }, 40);
  user.Join();
  ASSERT_FALSE(user.Window().empty()) << "the crossfade editor did not show";
  ASSERT_TRUE(butted) << "Crossfade off did not butt the objects at " << centre;
  ASSERT_TRUE(PumpUntil([&] { return !IsPlaying(); }, 20));
  const std::string played = host::test::ReadWholeFile(out);
  EXPECT_GT(played.size(), 44u + 4 * 4410) << "the preview played nothing on the file device";
  // Kept for the script: the file device writes out.wav again on the next playback.
  host::test::WriteWholeFile(gWork + "/preview.wav", played);
  Settle();
  Shot("after-crossfade.png");

  // 2. Markers on silence for the selected sil.wav object.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) o->ple_Flags &= ~OF_SELECTED;
  take = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects);
  take->ple_Flags |= OF_SELECTED;
  g_SilenceSettings.ss_ThresholdDb = -40;
  g_SilenceSettings.ss_MinTimeMs = 500;
  g_SilenceSettings.ss_StartNumber = 1;
  DialogUser silenceUser;
  silenceUser.Start("^Set Markers on Silence", [](DialogUser& u) {
    HWND dialog = DialogNamed("Set Markers on Silence...");
    if (!dialog || !Click(u, dialog, IDC_SILENCE_PREFIX)) return;
    if (!u.Do("key --window " + u.Window() + " ctrl+a") || !u.Do("type --window " + u.Window() + " Take")) return;
    Shot("silence-dialog.png");
    Ok(u, dialog);
  });
  AfxGetMainWnd()->PostMessage(WM_COMMAND, 33070, 0);
  const bool marked = PumpUntil([&] {
    return FirstEntry<PlayListEntry>(&vip->pi_Markers) != nullptr && !FindWindow(nullptr, "Set Markers on Silence...");
  }, 40);
  silenceUser.Join();
  ASSERT_FALSE(silenceUser.Window().empty()) << "the silence dialog did not show";
  ASSERT_TRUE(marked) << "no markers were set";
  {
    std::ofstream f(gWork + "/markers.txt");
    for (auto* m = FirstEntry<PlayListEntry>(&vip->pi_Markers); m; m = NextEntry(m))
      f << m->ple_Name << " " << m->ple_StartZeit << "\n";
  }
  Settle();
  Shot("markers.png");
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::TakeMessageBoxRecords();
  Settle();
}

// The other dialogs of the arrangement, each opened by its command, seen on
// the display and closed with OK; the arrangement shows a volume envelope.
TEST(CrossfadeSilenceEndToEnd, TheManagersAndSetupPagesShowOnTheDisplay) {
  g_Settings.Flags |= 0x80;
  ProjektInfo* a = LoadWaveProject((gWork + "/a.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ProjektInfo* vip = NewStereoVip("dialogs.vip", 6);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, 0, a, 0, "take1");
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= OF_SELECTED;
  // A volume envelope on the first track: down to a third and back.
  SampleInfo* t = Track(vip, 0);
  t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  InsertRubberPoint(t, 44100, 30000, 0, ENV_VOLUME, 1);
  InsertRubberPoint(t, 88200, 10000, 0, ENV_VOLUME, 1);
  InsertRubberPoint(t, 132300, 30000, 0, ENV_VOLUME, 1);
  EntryDesc marker{};
  marker.ed_Start = marker.ed_End = 44100;
  marker.ed_Name = "Verse";
  NewCursorEntry(vip, &marker);
  EntryDesc take{};
  take.ed_Start = 0;
  take.ed_End = a->pi_Length;
  take.ed_Name = "Take 1";
  NewRangeEntry(a, &take);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  const std::string main = XWindowNamed("dialogs.vip");
  ASSERT_FALSE(main.empty());
  Xdo("windowactivate --sync " + main);
  Settle();
  Shot("envelope.png");
  const struct {
    UINT command;
    const char* caption;
    const char* shot;
  } dialogs[] = {
      {32924, "Range Manager", "range-manager.png"},
      {32923, "Marker Manager", "marker-manager.png"},
      {0, "Marker List Input", "marker-list-input.png"},
      {33394, "Take Manager", "take-manager.png"},
      {32948, "Draw Mode / Properties in Virtual Projects", "draw-mode.png"},
      {33815, "Colors", "colors.png"},
  };
  for (const auto& d : dialogs) {
    if (!d.command) continue;  // opened from the marker manager below
    DialogUser user;
    user.Start(std::string("^") + d.caption + "$", [&d](DialogUser& u) {
      HWND dialog = DialogNamed(d.caption);
      if (!dialog) return;
      Shot(d.shot);
      Ok(u, dialog);
    });
    Xdo("windowactivate --sync " + main);
    view->SetFocus();
    Settle();
    AfxGetMainWnd()->PostMessage(WM_COMMAND, d.command, 0);
    const bool closed = PumpUntil([&] { return user.Closed() && !FindWindow(nullptr, d.caption); }, 30);
    user.Join();
    EXPECT_FALSE(user.Window().empty()) << d.caption << " did not show";
    EXPECT_TRUE(closed) << d.caption << " did not close";
  }
  // The marker list input, from its button in the marker manager: one
  // marker typed in and kept with OK.
  {
    std::atomic<bool> shown{false};
    DialogUser user;
    user.Start("^Marker Manager$", [&shown](DialogUser& u) {
      HWND manager = DialogNamed("Marker Manager");
      if (!manager) return;
      // The list input opens from its button; its own user answers it.
      DialogUser input;
      input.Start("^Marker List Input$", [&shown](DialogUser& in) {
        HWND dialog = DialogNamed("Marker List Input");
        if (!dialog) return;
        shown = true;
        if (!in.Do(ClickControl(in.Window(), dialog, IDC_MLI_PREFIX) + " type Song") ||
            !Click(in, dialog, IDC_MLI_NEXT))
          return;
        Shot("marker-list-input.png");
        Ok(in, dialog);
      });
      if (!Click(u, manager, IDC_MARKER_LIST_INPUT)) return;
      input.Join();
      Ok(u, manager);
    });
    Xdo("windowactivate --sync " + main);
    view->SetFocus();
    Settle();
    const LONG before = vip->pi_MarkerCount;
    AfxGetMainWnd()->PostMessage(WM_COMMAND, 32923, 0);
    const bool closed = PumpUntil([&] { return shown && !FindWindow(nullptr, "Marker Manager"); }, 40);
    user.Join();
    EXPECT_TRUE(shown) << "the marker list input did not show";
    EXPECT_TRUE(closed);
    bool named = false;
    for (auto* m = FirstEntry<PlayListEntry>(&vip->pi_Markers); m; m = NextEntry(m))
      if (std::string(m->ple_Name) == "Song02") named = true;
    EXPECT_EQ(vip->pi_MarkerCount, before + 2) << "the first marker by Next, the second by OK";
    EXPECT_TRUE(named) << "the prefix typed names the next marker";
  }
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::TakeMessageBoxRecords();
  Settle();
}

// A volume envelope drawn with the mouse in the curve-drawing mode: a drag
// across the object from high to low leaves points along the path, which
// the saved project brings back; the reopened project is played on the
// file device and its points written to $E2E_WORK/envelope.txt.
TEST(CrossfadeSilenceEndToEnd, AVolumeEnvelopeDrawnWithTheMouseIsSavedWithTheProject) {
  g_Settings.Flags |= 0x80;
  ProjektInfo* a = LoadWaveProject((gWork + "/a.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ProjektInfo* vip = NewStereoVip("drawn.vip", 4);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(Place(vip, 0, a, 0, "take1"), nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowNamed("drawn.vip")};
  ASSERT_FALSE(w.id.empty());
  Xdo("windowactivate --sync " + w.id);
  Settle();
  // The curve-drawing mode for volume, as its toolbar button sets it.
  AfxGetMainWnd()->SendMessage(WM_COMMAND, 33137, 0);
  Settle();
  ASSERT_EQ(GetMouseMode(vip), MOUSE_DRAW_VOLUME);
  SampleInfo* t = Track(vip, 0);
  const DisplayInfo& lane = t->si_Displays[0];
  const LONG x0 = SampleToPixel(&lane, 22050), x1 = SampleToPixel(&lane, 66150);
  const LONG y0 = lane.di_Top + lane.di_Height / 5, y1 = lane.di_Top + lane.di_Height * 4 / 5;
  const POINT from = w.From(view, POINT{x0, y0});
  ASSERT_TRUE(Xdo(Move(w, from) + " mousedown 1"));
  Settle();
  for (LONG step = 1; step <= 8; ++step) {
    const POINT at = w.From(view, POINT{x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8});
    ASSERT_TRUE(Xdo(Move(w, at)));
    Settle();
  }
  ASSERT_TRUE(Xdo("mouseup 1"));
  Settle();
  Shot("envelope-drawn.png");
  EXPECT_TRUE(t->si_TrackFlags & TF_VOLUME_ENVELOPE) << "drawing switches the envelope on";
  std::vector<std::pair<LONG, LONG>> drawn;
  for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[ENV_VOLUME].er_Points); r; r = NextEntry(r))
    drawn.emplace_back(r->rle_Position, r->rle_Value);
  ASSERT_GE(drawn.size(), 5u) << "a point per mouse step";
  const double perPixel = static_cast<double>(lane.di_LastSample - lane.di_FirstSample) / lane.di_Width;
  // Where the press lands within a few pixels (the X window's origin), and
  // the path's length to a pixel or two.
  EXPECT_NEAR(drawn.front().first, 22050, 6 * perPixel);
  EXPECT_NEAR(drawn.back().first - drawn.front().first, 66150 - 22050, 2 * perPixel);
  for (size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_GT(drawn[i].first, drawn[i - 1].first) << "in the order drawn";
    EXPECT_LT(drawn[i].second, drawn[i - 1].second) << "falling with the mouse";
  }
  ProjektInfo* newest = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(std::string(newest->pi_UndoText).rfind("Draw rubberbands\t", 0), 0u) << newest->pi_UndoText;
  // Saved, closed and opened again: the same points.
  AfxGetMainWnd()->SendMessage(WM_COMMAND, 33137, 0);  // back to the normal mode
  ASSERT_EQ(SaveProject(vip, 0, 0, 0, 0), 1);
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::TakeMessageBoxRecords();
  Settle();
  LONG code = 0;
  ProjektInfo* back = OpenMediaFile((gWork + "/drawn.vip").c_str(), 1, 1, nullptr, &code, 0);
  ASSERT_NE(back, nullptr) << code;
  Settle();
  Shot("envelope-reopened.png");
  std::vector<std::pair<LONG, LONG>> reopened;
  SampleInfo* rt = Track(back, 0);
  for (auto* r = FirstEntry<RubberListEntry>(&rt->si_Envelopes[ENV_VOLUME].er_Points); r; r = NextEntry(r))
    reopened.emplace_back(r->rle_Position, r->rle_Value);
  EXPECT_EQ(reopened, drawn);
  EXPECT_TRUE(rt->si_TrackFlags & TF_VOLUME_ENVELOPE);
  // Played from the start on the file device: the script checks the WAV
  // against the envelope read back here.
  CVex4View* backView = GetProjectView(back);
  ASSERT_NE(backView, nullptr);
  XWindow bw{XWindowNamed("drawn.vip")};
  ASSERT_FALSE(bw.id.empty());
  Xdo("windowactivate --sync " + bw.id);
  backView->SetFocus();
  Settle();
  ASSERT_EQ(back->pi_RangeInfo.ri_Left, back->pi_RangeInfo.ri_Right) << "a cursor, no range";
  const LONG playFrom = back->pi_RangeInfo.ri_Left;
  const std::string out = gWork + "/out.wav";
  std::remove(out.c_str());
  g_Settings.DitherFlags = 1;  // rounded output without dither noise: the model is exact
  ASSERT_TRUE(Xdo("key --window " + bw.id + " shift+space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played";
  {
    std::ofstream f(gWork + "/envelope.txt");
    f << back->pi_Length << " " << playFrom << "\n";
    for (const auto& [position, value] : reopened) f << position << " " << value << "\n";
  }
  back->pi_Changes = 0;
  back->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(back)) frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::TakeMessageBoxRecords();
  Settle();
}

}  // namespace
