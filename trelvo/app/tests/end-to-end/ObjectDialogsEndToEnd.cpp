// The running application on a real X display (run by
// object-dialogs-end-to-end.sh under Xvfb): New Virtual Project (its
// key E) makes a virtual project of two tracks from its dialog; the WAV is
// dropped on each track as a file manager drops it (the drag-and-drop tool
// named by $E2E_XDND_DROP), which makes an object of it there. With the first track's object selected, the
// object name dialog, typed into with xdotool, renames it; the multiple
// copy dialog makes three copies of it; Ctrl+2 moves the selection right by
// the first step width and Alt+3 shortens it; the step width dialog sets a
// new first width, which Ctrl+2 then moves by; the track info dialog names
// the first track; the object manager shows and closes; the lock
// definitions dialog sets "Disable Moving"; S saves the project. The saved file, opened again, must
// hold the same objects at the same places and the track's name.
// Screenshots of the dialogs and of the arrangement go to $E2E_WORK.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ObjectDialogs.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

// Drops `file` on a point of the view as a file manager does: the drag-and-
// drop protocol run by the drop tool against the main frame's X window,
// while this thread pumps the messages that answer it. True once `done()`.
// The X window shows the frame's client area, so the point is taken from
// the client area's origin.
template <typename F>
bool DropFile(const XWindow& w, CVex4View* view, POINT client, const std::string& file, F done) {
  const char* tool = std::getenv("E2E_XDND_DROP");
  if (!tool) return false;
  POINT at = client, origin{0, 0};
  ClientToScreen(view->m_hWnd, &at);
  ClientToScreen(AfxGetMainWnd()->m_hWnd, &origin);
  at.x -= origin.x;
  at.y -= origin.y;
  int status = -1;
  std::thread user([&] {
    status = std::system((std::string("'") + tool + "' " + w.id + " " + std::to_string(at.x) + " " +
                          std::to_string(at.y) + " '" + file + "'").c_str());
  });
  const bool dropped = PumpUntil([&] { return status != -1 && done(); }, 20);
  user.join();
  EXPECT_EQ(status, 0) << "the drop was refused";
  return dropped;
}

struct Placed {
  int track;
  LONG start, end;
  std::string name;
  bool operator==(const Placed&) const = default;
};
void PrintTo(const Placed& p, std::ostream* os) {
  *os << "track " << p.track << " " << p.start << ".." << p.end << " '" << p.name << "'";
}

std::vector<Placed> Layout(ProjektInfo* p) {
  std::vector<Placed> v;
  int i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      v.push_back({i, o->ple_StartZeit, o->ple_EndZeit, o->ple_Name});
  return v;
}

// Runs a command as a menu entry does, a user answering its dialog (see
// xsession::DialogUser) while this thread runs the dialog's modal loop.
void RunCommandAnswered(DialogUser& user, UINT id, const std::string& title, std::vector<std::string> steps,
                        const std::string& shot) {
  user.Start(title, std::move(steps), gWork + "/" + shot);
  AfxGetMainWnd()->PostMessage(WM_COMMAND, id, 0);
}

TEST(ObjectDialogsEndToEnd, RenamedAndCopiedObjectsMovedByKeysAreSavedAndReadBack) {
  const std::string wav = gWork + "/in.wav";
  g_Settings.MouseMode = MOUSE_OBJECTS;
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  g_Settings.ssb_ObjectMoveTimeInSamples0 = 4410;
  host::CopyBounded(g_Settings.NewVIPBaseDirectory, sizeof g_Settings.NewVIPBaseDirectory, gWork + "/");
  g_Settings.NewVipFlags = 0x4 | 0x20000;  // SMPTE, the dialog opened widened
  // 0. New Virtual Project by its key E: two tracks, the name typed.
  const std::string frameWindow = XWindowTitled("Quarn");
  ProjektInfo* vip = nullptr;
  {
    DialogUser user;
    user.Start("^Setup for new Virtual Project", [](DialogUser& u) {
      if (!u.Do("key ctrl+a") || !u.Do("type dialogs")) return;
      Shot("new-vip-dialog.png");
      if (u.Do("key Return")) u.WaitClosed();
    });
    g_Settings.Spurenzahl = 1;  // "2 Tracks" chosen last time
    ASSERT_FALSE(frameWindow.empty());
    Xdo("windowactivate --sync " + frameWindow);
    Xdo("key --window " + frameWindow + " e");
    ASSERT_TRUE(PumpUntil([&] {
      for (auto* v = g_GlobalInfo ? FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips) : nullptr; v; v = NextEntry(v))
        if (std::strncmp(v->pi_Name, "dialogs", 7) == 0) vip = v;
      return vip != nullptr;
    }, 20)) << "no new VIP";
    ASSERT_FALSE(user.Window().empty()) << "the new VIP dialog did not show";
  }
  ASSERT_EQ(vip->pi_Mode, 2);
  EXPECT_STREQ(vip->pi_Name, "dialogs.VIP");
  EXPECT_EQ(std::string(vip->pi_Folder), gWork + "/dialogs/");
  ASSERT_NE(GetProjectFrame(vip), nullptr);
  EXPECT_FALSE(IsIconic(GetProjectFrame(vip)->m_hWnd)) << "the new VIP shows in its window";
  EXPECT_EQ(vip->pi_UndoSnapshotCount, 1) << "the first undo step, New VIP";
  // On a way out before the save the project counts as unchanged: no close
  // question waits for a user on the display.
  struct Unchanged {
    ProjektInfo* p;
    bool closed = false;
    ~Unchanged() {
      if (closed) return;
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
  const std::string main = XWindowTitled("dialogs");
  ASSERT_FALSE(main.empty()) << "no X window shows the project";
  Xdo("windowactivate --sync " + main);
  Settle();

  // 0a. The WAV dropped on each track from outside: on the first at its
  // start, on the second at one second. Each drop makes one object there.
  const XWindow xw{main};
  const LONG dropAt[2] = {0, 44100};
  for (int k = 0; k < 2; ++k) {
    const DisplayInfo& lane = Track(vip, k)->si_Displays[0];
    const POINT client{SampleToPixel(&lane, dropAt[k]), lane.di_Top + lane.di_Height / 2};
    ASSERT_TRUE(DropFile(xw, view, client, wav, [&] { return Track(vip, k)->si_ObjectCount == 1; }))
        << "the WAV dropped on track " << k + 1 << " made no object";
    Settle();
  }
  PlayListEntry* dropped[2] = {FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects),
                               FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects)};
  ASSERT_TRUE(dropped[0] && dropped[1]);
  ProjektInfo* wave = dropped[0]->ple_PI;
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->pi_Length, 44100) << "the one-second WAV";
  EXPECT_EQ(dropped[1]->ple_PI, wave) << "both drops play the one wave project";
  for (int k = 0; k < 2; ++k) {
    // Where the pointer was, to a pixel; as long as the WAV.
    const DisplayInfo& lane = Track(vip, k)->si_Displays[0];
    const double perPixel = static_cast<double>(lane.di_LastSample - lane.di_FirstSample) / lane.di_Width;
    EXPECT_NEAR(dropped[k]->ple_StartZeit, dropAt[k], perPixel) << "track " << k + 1;
    EXPECT_EQ(dropped[k]->ple_EndZeit - dropped[k]->ple_StartZeit, wave->pi_Length) << "track " << k + 1;
  }
  ProjektInfo* newest = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(std::string(newest->pi_UndoText).rfind("Drag and Drop", 0), 0u) << newest->pi_UndoText;
  EXPECT_EQ(vip->pi_UndoSnapshotCount, 3) << "New VIP and one step per drop";
  const LONG start0 = dropped[0]->ple_StartZeit, start1 = dropped[1]->ple_StartZeit;
  const std::string dropName = dropped[1]->ple_Name;
  Xdo("windowactivate --sync " + main);
  Settle();
  Shot("arrangement.png");
  // 1. The first track's object is selected (selecting by a click is the
  // mouse editing's, not built yet) and the view drawn again.
  PlayListEntry* first = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(first, nullptr);
  first->ple_Flags |= OF_SELECTED;
  view->Invalidate();
  Settle();
  Shot("selected.png");

  // 2. Ob&jectname...: the dialog shows on the display; the name is typed.
  {
    DialogUser user;
    RunCommandAnswered(user, 32911, "^Object Name$", {"key ctrl+a", "type Lead", "key Return"}, "name-dialog.png");
    ASSERT_TRUE(PumpUntil([&] { return std::string(first->ple_Name) == "Lead"; }, 20)) << first->ple_Name;
    ASSERT_FALSE(user.Window().empty()) << "the object name dialog did not show";
  }

  // 3. Duplicate Objects multiple...: three copies, one after the other.
  {
    DialogUser user;
    RunCommandAnswered(user, 33023, "^Multiple Object Copy$",
                       {"key ctrl+a", "key BackSpace", "type 3", "key Tab", "key Return"}, "copy-dialog.png");
    ASSERT_TRUE(PumpUntil([&] { return Track(vip, 0)->si_ObjectCount == 4; }, 20)) << Track(vip, 0)->si_ObjectCount;
    ASSERT_FALSE(user.Window().empty()) << "the multiple copy dialog did not show";
  }
  const LONG length = wave->pi_Length;
  std::vector<Placed> want;
  for (int k = 0; k < 4; ++k) want.push_back({0, start0 + k * length, start0 + (k + 1) * length, "Lead"});
  want.push_back({1, start1, start1 + length, dropName});
  EXPECT_EQ(Layout(vip), want);

  // 4. Keys: Ctrl+2 moves the left objects of the selection right by the
  // first step; Alt+3 moves the left objects' end left. The four grouped
  // objects are selected and only the first has the smallest start: it is
  // the one left object, the copies stay.
  Xdo("windowactivate --sync " + main);
  Settle();
  view->SetFocus();
  Settle();
  Xdo("key --window " + main + " ctrl+2");
  ASSERT_TRUE(PumpUntil([&] { return first->ple_StartZeit == start0 + 4410; })) << first->ple_StartZeit;
  want[0].start += 4410;
  want[0].end += 4410;
  Xdo("key --window " + main + " alt+3");
  ASSERT_TRUE(PumpUntil([&] { return first->ple_EndZeit == start0 + length; })) << first->ple_EndZeit;
  want[0].end -= 4410;
  EXPECT_EQ(Layout(vip), want);
  Settle();
  Shot("moved.png");

  // 4a. Object Move Step Settings...: the first width typed in samples.
  {
    DialogUser user;
    RunCommandAnswered(user, 33410, "^Step Width for Object Move Commands$", {"key ctrl+a", "type 2205", "key Return"},
                       "step-width-dialog.png");
    ASSERT_TRUE(PumpUntil([&] { return g_Settings.ssb_ObjectMoveTimeInSamples0 == 2205; }, 20))
        << g_Settings.ssb_ObjectMoveTimeInSamples0;
    ASSERT_FALSE(user.Window().empty()) << "the step width dialog did not show";
  }
  // The new width moves by keys at once.
  Xdo("windowactivate --sync " + main);
  view->SetFocus();
  Settle();
  Xdo("key --window " + main + " ctrl+2");
  ASSERT_TRUE(PumpUntil([&] { return first->ple_StartZeit == start0 + 4410 + 2205; })) << first->ple_StartZeit;
  want[0].start += 2205;
  want[0].end += 2205;

  // 4b. Track Information... of the current (first) track: its name typed.
  {
    DialogUser user;
    RunCommandAnswered(user, 33352, "^Track Info - Mixer Track 1$", {"key ctrl+a", "type Drums", "key Return"},
                       "track-info-dialog.png");
    ASSERT_TRUE(PumpUntil([&] { return std::string(Track(vip, 0)->si_Name) == "Drums"; }, 20))
        << Track(vip, 0)->si_Name;
    ASSERT_FALSE(user.Window().empty()) << "the track info dialog did not show";
  }
  EXPECT_EQ(Layout(vip), want);

  // 4c. &Object Manager...: the list shows; OK closes it.
  {
    DialogUser user;
    bool closed = false;
    RunCommandAnswered(user, 32981, "^Object Manager$", {"key Return"}, "object-manager.png");
    ASSERT_TRUE(PumpUntil([&] {
      closed = user.Closed();
      return closed;
    }, 20)) << "the object manager did not show or close";
  }
  // 4d. Lock &Definitions...: Space on the first box, "Disable Moving".
  g_Settings.Flags &= ~0x8000u;
  {
    DialogUser user;
    RunCommandAnswered(user, 33061, "^Object Lock Definition$", {"key space", "key Return"}, "lock-dialog.png");
    ASSERT_TRUE(PumpUntil([&] { return (g_Settings.Flags & 0x8000u) != 0; }, 20)) << "Disable Moving not set";
  }
  Xdo("windowactivate --sync " + main);
  view->SetFocus();
  Settle();

  // 5. S saves; the file opened again holds the same objects.
  Xdo("key --window " + main + " s");
  ASSERT_TRUE(PumpUntil([&] { return vip->pi_Changes == 0; })) << "the save did not end";
  const std::string path = gWork + "/dialogs/dialogs.VIP";
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  unchanged.closed = true;
  if (CFrameWnd* f = GetProjectFrame(vip)) f->SendMessage(WM_CLOSE, 0, 0);
  Settle();
  host::test::TakeMessageBoxRecords();
  ProjektInfo* again = OpenProject(path.c_str(), 0, 0, 1, 0);
  ASSERT_NE(again, nullptr) << path;
  EXPECT_EQ(Layout(again), want);
  EXPECT_STREQ(Track(again, 0)->si_Name, "Drums");
}

}  // namespace
