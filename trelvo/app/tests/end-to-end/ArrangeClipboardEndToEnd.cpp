// The running application on a real X display (run by
// arrange-end-to-end.sh under Xvfb): a virtual project of two tracks whose
// first track plays a WAV through a volume envelope. The mouse (X events by
// xdotool) marks a range of the first track; the range is copied to the
// clipboard; a click puts the cursor on the second track, where the clipboard
// is pasted; a click near the start and Shift+Space play the project from
// there on the file device. The copy and the paste are called as the document's Copy
// and Paste commands would call them: those commands are not routed to the
// document yet. What the script's numpy model needs is written to
// $E2E_WORK/played.txt.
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
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/ClipboardEdits.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {



// The point of a track's display at a sample position, half-way down.
POINT At(ProjektInfo* p, int track, LONG sample) {
  const DisplayInfo& d = Track(p, track)->si_Displays[0];
  return POINT{SampleToPixel(&d, sample), d.di_Top + d.di_Height / 2};
}

TEST(ArrangeClipboardEndToEnd, ARangeCopiedByMouseIsPastedOnAnotherTrackAndPlayed) {
  const std::string wav = gWork + "/in.wav", out = gWork + "/out.wav";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  g_Settings.MouseMode = MOUSE_RANGES;
  // Rounded output without dither noise: the model is exact.
  g_Settings.DitherFlags = 1;
  // The material and the arrangement: the WAV on track 1 from 0 through a
  // volume envelope.
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("arrangement.vip", 3);
  ASSERT_NE(vip, nullptr);
  SampleInfo* first = Track(vip, 0);
  PlayListEntry* o = CreatePlayListEntry("E2E", __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_PI = wave;
  o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
  o->ple_StartZeit = 0;
  o->ple_EndZeit = wave->pi_Length;
  o->ple_SourceStart = 0;
  o->ple_SourceEnd = wave->pi_Length;
  o->ple_RightBorder = wave->pi_Length;
  o->ple_TimeStamp = -1;
  LockSample(o->ple_SI);
  InsertObjectSorted(o, first);
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  UpdateTrackOverlaps(vip, first);
  first->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  const LONG points[2][2] = {{11025, 32767}, {33075, -16384}};
  for (const auto& pt : points) ASSERT_NE(InsertRubberPoint(first, pt[0], pt[1], 0, ENV_VOLUME, 0), nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  // On every way out the project counts as unchanged: no close question
  // waits for a user on the display.
  struct Unchanged {
    ProjektInfo* p;
    ~Unchanged() {
      p->pi_Changes = 0;
      p->pi_Edited = 0;
      if (CFrameWnd* frame = GetProjectFrame(p)) frame->SendMessage(WM_CLOSE, 0, 0);
      host::test::TakeMessageBoxRecords();
    }
  } unchanged{vip};
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  // The X window of the main frame.
  XWindow w{XWindowTitled("arrangement")};
  ASSERT_FALSE(w.id.empty()) << "no X window shows the project";
  Xdo("windowactivate --sync " + w.id);
  Settle();
  // 1. A range of the first track, dragged with the mouse from 0.2 s to 0.6 s.
  const POINT a = w.From(view, At(vip, 0, 8820)), b = w.From(view, At(vip, 0, 26460));
  ASSERT_TRUE(Xdo(Move(w, a) + " mousedown 1"));
  Settle();
  HoldPressed(vip);
  const POINT half{(a.x + b.x) / 2, a.y};
  ASSERT_TRUE(Xdo(Move(w, half)));
  Settle();
  ASSERT_TRUE(Xdo(Move(w, b)));
  Settle();
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !IsRangeDragRunning() && vip->pi_RangeInfo.ri_Right > vip->pi_RangeInfo.ri_Left; }));
  const RangeInfo copied = vip->pi_RangeInfo;
  EXPECT_EQ(copied.ri_StartChannel, 0);
  std::system(("import -window root '" + gWork + "/range.png' >/dev/null 2>&1").c_str());
  // 2. Copy (what the Copy command of a virtual project calls).
  ASSERT_EQ(CopyTrackRangeToClip(vip, 0), 1);
  // 3. A click on the second track at 1.5 s puts the cursor there.
  ASSERT_TRUE(Xdo(Move(w, w.From(view, At(vip, 1, 66150))) + " click 1"));
  ASSERT_TRUE(PumpUntil([&] {
    const RangeInfo& r = vip->pi_RangeInfo;
    return !IsRangeDragRunning() && r.ri_Left == r.ri_Right && r.ri_StartChannel == 1;
  }));
  const LONG pasteAt = vip->pi_RangeInfo.ri_Left;
  // 4. Paste with ripple (what Paste with ripple calls).
  ASSERT_EQ(PasteTrackClip(vip, 0, CE_RIPPLE), 1);
  Settle();
  std::system(("import -window root '" + gWork + "/pasted.png' >/dev/null 2>&1").c_str());
  // 5. A click near the start of the first track puts the cursor there, and
  // Shift+Space plays from it to the end.
  ASSERT_TRUE(Xdo(Move(w, w.From(view, At(vip, 0, 0))) + " click 1"));
  ASSERT_TRUE(PumpUntil([&] {
    const RangeInfo& r = vip->pi_RangeInfo;
    return !IsRangeDragRunning() && r.ri_Left == r.ri_Right && r.ri_StartChannel == 0 && r.ri_Left < 44100 / 10;
  }));
  const LONG playFrom = vip->pi_RangeInfo.ri_Left;
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + w.id + " shift+space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  // What the model needs.
  std::ofstream f(gWork + "/played.txt");
  f << copied.ri_Left << " " << copied.ri_Right << " " << pasteAt << " " << vip->pi_Length << " " << playFrom << "\n";
  for (const auto& pt : points) f << pt[0] << " " << pt[1] << "\n";
  f.close();
  // The second track now holds the copied span's object.
  PlayListEntry* pasted = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->ple_StartZeit, pasteAt);
  EXPECT_EQ(pasted->ple_EndZeit, pasteAt + copied.ri_Right - copied.ri_Left);
  EXPECT_EQ(pasted->ple_SourceStart, copied.ri_Left);
}

}  // namespace
