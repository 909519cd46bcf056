// The running application on a real X display (run by
// settings-kept-end-to-end.sh under Xvfb): what a user sets in a virtual
// project is kept. A new VIP named in its dialog (key E), the WAV dropped
// on its first track; the volume scale from the View menu, the grid by its
// key "#", the snap and grid settings from their dialog (View menu), the
// automatic crossfades and "Fix vertically" from the object's menu, the
// record folder in Track Information, the object's pitch in the object
// editor (opened by a double click), its original time from its dialog.
// S saves; the project is closed, opened again as File > Open does, every
// setting is checked, and S saves it again. The two saves go to
// $E2E_WORK/first.vip and $E2E_WORK/second.vip for the script to compare.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/TrackInfo.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/GridDialogs.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectWindows.h"

CVex4App gApp;

namespace {

// A point of a window's client area in the coordinates of the X window of
// `top`, which shows the top-level window's client area with its menu bar.
POINT InXWindow(HWND top, HWND window, POINT client) {
  POINT screen = client, origin{0, 0};
  ClientToScreen(window, &screen);
  ClientToScreen(top, &origin);
  if (GetMenu(top)) origin.y -= GetSystemMetrics(SM_CYMENU);
  return POINT{screen.x - origin.x, screen.y - origin.y};
}
// The middle of a dialog's control.
POINT InDialog(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT c{};
  GetClientRect(control, &c);
  return InXWindow(dialog, control, POINT{c.right / 2, c.bottom / 2});
}
std::string Click(const std::string& xwindow, POINT at) {
  return "mousemove --window " + xwindow + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
}

// The X window of a shown window whose title begins with `title`, waiting
// up to 10 s; empty when none shows.
std::string WaitForXWindow(const std::string& title) {
  std::string w;
  xsession::WaitFor(
      [&] { return !(w = Capture("xdotool search --onlyvisible --name '^" + title + "' 2>/dev/null | head -1")).empty(); },
      10000);
  return w;
}
// The program's popup menus on the screen.
int ShownPopups() {
  int n = 0;
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) ++n;
  return n;
}
// A right click on the object, then the keys of its menu's View submenu
// and of `item` in it, each once the menu it goes to is shown.
void ViewMenuItem(const XWindow& xw, POINT on, const char* item, const char* shot = nullptr) {
  Xdo(Move(xw, on) + " click 3");
  xsession::WaitFor([] { return ShownPopups() == 1; }, 10000);
  Xdo("key v");
  xsession::WaitFor([] { return ShownPopups() == 2; }, 10000);
  if (shot) Shot(shot);
  Xdo(std::string("key ") + item);
}
std::string DialogText(HWND dialog, int id) {
  char text[MAX_PATH] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

HWND WaitForDialog(const char* title) {
  HWND d = nullptr;
  xsession::WaitFor([&] { return (d = FindWindow(nullptr, title)) != nullptr; }, 10000);
  return d;
}

// A modal dialog answered by a user: `answer` runs in a thread of its own
// while this thread runs the dialog's modal loop (from the key or command
// that `open` gives), until `done` holds.
template <typename Open, typename Answer, typename Done>
bool Answered(Open open, Answer answer, Done done, int seconds = 30) {
  std::thread user(answer);
  open();
  const bool ok = PumpUntil(done, seconds);
  user.join();
  Settle();
  return ok;
}

// Presses the dialog's button again while the dialog is still there: on a
// loaded server a click is now and then lost.
void Close(const std::string& xwindow, HWND dialog, int button) {
  for (int again = 0; again < 5 && IsWindow(dialog); ++again) {
    Xdo(Click(xwindow, InDialog(dialog, button)));
    xsession::WaitFor([&] { return !IsWindow(dialog); }, 2000);
  }
}

ProjektInfo* VipNamed(const char* prefix) {
  for (auto* v = g_GlobalInfo ? FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips) : nullptr; v; v = NextEntry(v))
    if (std::strncmp(v->pi_Name, prefix, std::strlen(prefix)) == 0) return v;
  return nullptr;
}

bool HasSpectralCompound(PlayListEntry* o) {
  for (LONG i = 0; i < o->ple_FXChainCount; ++i) {
    CAudioEffChain* c = o->ple_FXChains ? o->ple_FXChains[i] : nullptr;
    for (LONG k = 0; c && k < c->GetEffectCount(); ++k)
      if (c->GetEffectAt(k)->GetEffectType() == 203) return true;
  }
  return false;
}

// The file's bytes once it has been written since `after` (its earlier
// time), waiting up to 10 s.
std::string WrittenSince(const std::string& path, std::filesystem::file_time_type after) {
  std::error_code e;
  const bool written = PumpFor([&] {
    return std::filesystem::exists(path, e) && std::filesystem::last_write_time(path, e) != after;
  });
  return written ? host::test::ReadWholeFile(path) : "";
}

TEST(SettingsKeptEndToEnd, WhatTheUserSetsComesBackAndSavesTheSameFile) {
  const std::string wav = gWork + "/in.wav";
  g_Settings.MouseMode = MOUSE_OBJECTS;
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  host::CopyBounded(g_Settings.NewVIPBaseDirectory, sizeof g_Settings.NewVIPBaseDirectory, gWork + "/");
  g_Settings.NewVipFlags = 0x20000;  // the dialog opened widened; no grid, snapping off
  g_Settings.Spurenzahl = 1;         // "2 Tracks"
  const std::string frame = Capture("xdotool search --name 'Quarn' | head -1");
  ASSERT_FALSE(frame.empty());

  // 1. New Virtual Project by its key E, the name typed.
  std::string newVip;
  ASSERT_TRUE(Answered(
      [&] {
        Xdo("windowactivate --sync " + frame);
        Xdo("key --window " + frame + " e");
      },
      [&] {
        newVip = WaitForXWindow("Setup for new Virtual Project");
        if (newVip.empty()) return;
        Xdo("windowfocus --sync " + newVip);
        Xdo("key ctrl+a");
        Xdo("type kept");
        Shot("new-vip.png");
        Xdo("key Return");
      },
      [] { return VipNamed("kept") != nullptr; }))
      << "no new VIP";
  ASSERT_FALSE(newVip.empty()) << "the new VIP dialog did not show";
  ProjektInfo* vip = VipNamed("kept");
  EXPECT_EQ(vip->pi_FileState, 1) << "a name of the user's own, no file yet";
  struct Unchanged {
    ProjektInfo* p;
    ~Unchanged() {
      if (!p) return;
      p->pi_Changes = 0;
      p->pi_Edited = 0;
      if (CFrameWnd* f = GetProjectFrame(p)) f->SendMessage(WM_CLOSE, 0, 0);
      host::test::TakeMessageBoxRecords();
    }
  } unchanged{vip};
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  const std::string main = Capture("xdotool search --name 'kept' | head -1");
  ASSERT_FALSE(main.empty()) << "no X window shows the project";
  const XWindow xw{main};
  Xdo("windowactivate --sync " + main);
  Settle();

  // 2. The WAV dropped on the first track at half a second.
  {
    const char* tool = std::getenv("E2E_XDND_DROP");
    ASSERT_NE(tool, nullptr);
    const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
    const POINT at = xw.From(view, POINT{SampleToPixel(&lane, 22050), lane.di_Top + lane.di_Height / 2});
    int status = -1;
    std::thread user([&] {
      status = std::system(("'" + std::string(tool) + "' " + main + " " + std::to_string(at.x) + " " +
                            std::to_string(at.y) + " '" + wav + "'").c_str());
    });
    const bool dropped = PumpUntil([&] { return status != -1 && Track(vip, 0)->si_ObjectCount == 1; }, 20);
    user.join();
    ASSERT_TRUE(dropped) << "the drop made no object (" << status << ")";
  }
  PlayListEntry* object = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(object, nullptr);
  // Its effect chain as the object's effect editor makes it.
  if (!HasSpectralCompound(object)) {
    ASSERT_TRUE(CreateObjectFXChain(object, nullptr, -1));
  }
  ASSERT_TRUE(HasSpectralCompound(object));
  Settle();

  // 3. View > Volume Scale from the object's menu (a right click on it),
  // by the items' keys. The menu runs its own loop on this thread.
  Xdo("windowactivate --sync " + main);
  view->SetFocus();
  Settle();
  {
    const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
    const POINT on = xw.From(view, POINT{SampleToPixel(&lane, 44100), lane.di_Top + lane.di_Height / 2});
    std::thread user([&] { ViewMenuItem(xw, on, "v", "view-menu.png"); });
    const bool on1 = PumpUntil([&] { return vip->pi_VolumeScale == 1; }, 20);
    user.join();
    ASSERT_TRUE(on1) << "View > Volume Scale did not switch it on";
  }
  Settle();

  // 4. The grid by its key.
  view->SetFocus();
  Settle();
  Xdo("key --window " + main + " numbersign");
  ASSERT_TRUE(PumpUntil([&] { return vip->pi_GridShown == 1; })) << "# showed no grid";
  Settle();
  Shot("grid.png");

  // 5. View > Snap and Grid Setup from the object's menu: snapping on, the
  // offset used, three partitions, 90 BPM and the bar snap; OK.
  {
    HWND dialog = nullptr;
    std::string shown;
    const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
    const POINT on = xw.From(view, POINT{SampleToPixel(&lane, 44100), lane.di_Top + lane.di_Height / 2});
    ASSERT_TRUE(Answered([] {},
                         [&] {
                           ViewMenuItem(xw, on, "p");
                           shown = WaitForXWindow("Snap and Grid definition");
                           dialog = WaitForDialog("Snap and Grid definition");
                           if (shown.empty() || !dialog) return;
                           Xdo("windowfocus --sync " + shown);
                           Xdo(Click(shown, InDialog(dialog, IDC_RASTER_SNAP_ON)));
                           Xdo(Click(shown, InDialog(dialog, IDC_RASTER_USE_OFFSET)));
                           Xdo(Click(shown, InDialog(dialog, IDC_RASTER_PARTITIONS)));
                           Xdo("key ctrl+a");
                           Xdo("type 3");
                           Xdo(Click(shown, InDialog(dialog, IDC_RASTER_TEMPO)));
                           Xdo("key ctrl+a");
                           Xdo("type 90");
                           Xdo(Click(shown, InDialog(dialog, IDC_RASTER_BAR)));
                           xsession::WaitFor(
                               [&] { return IsDlgButtonChecked(dialog, IDC_RASTER_BAR) == BST_CHECKED; }, 10000);
                           Shot("snap-and-grid.png");
                           Close(shown, dialog, IDOK);
                         },
                         [&] { return vip->pi_SnapMode == 3; }))
        << "the snap and grid settings were not taken";
    ASSERT_FALSE(shown.empty()) << "View > Snap and Grid Setup showed no dialog";
  }
  EXPECT_EQ(vip->pi_GridDivision, 3);
  EXPECT_EQ(vip->pi_GridFlags & kGridUseOffset, kGridUseOffset);
  EXPECT_DOUBLE_EQ(vip->pi_GridInterval, 44100.0 * 60.0 / 90.0);
  EXPECT_DOUBLE_EQ(vip->pi_Tempo, 90.0);

  // 5a. From the object's menu: "Auto Crossfade Mode active", and View >
  // "Fix vertically".
  {
    const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
    const POINT on = xw.From(view, POINT{SampleToPixel(&lane, 44100), lane.di_Top + lane.di_Height / 2});
    std::thread user([&] {
      Xdo(Move(xw, on) + " click 3");
      xsession::WaitFor([] { return ShownPopups() == 1; }, 10000);
      Xdo("key a");
    });
    const bool crossfades = PumpUntil([&] { return vip->pi_AutoCrossfade == 1; }, 20);
    user.join();
    ASSERT_TRUE(crossfades) << "Auto Crossfade Mode active did not switch it on";
    Settle();
    std::thread again([&] { ViewMenuItem(xw, on, "f"); });
    const bool fixed = PumpUntil([&] { return (vip->pi_RangeInfo.ri_Flags & 0x1) != 0; }, 20);
    again.join();
    ASSERT_TRUE(fixed) << "View > Fix vertically did not switch it on";
    Settle();
  }

  // 6. Track Information: the record file chosen in another folder, which
  // becomes the project's record folder.
  const std::string takes = gWork + "/takes/";
  std::filesystem::create_directories(takes);
  {
    std::string shown;
    std::atomic<bool> closed{false};
    ASSERT_TRUE(Answered([&] { AfxGetMainWnd()->PostMessage(WM_COMMAND, 33352, 0); },
                         [&] {
                           struct Mark {
                             std::atomic<bool>& c;
                             ~Mark() { c = true; }
                           } mark{closed};
                           shown = WaitForXWindow("Track Info - Mixer Track 1");
                           HWND dialog = WaitForDialog("Track Info - Mixer Track 1");
                           if (shown.empty() || !dialog) return;
                           Xdo("windowfocus --sync " + shown);
                           // The record file's "...": its file dialog, the
                           // take's name typed with the folder it goes to.
                           Xdo(Click(shown, InDialog(dialog, IDC_TI_BROWSE_FILE)));
                           const std::string name = WaitForXWindow("Name for recording project");
                           HWND files = WaitForDialog("Name for recording project...");
                           if (name.empty() || !files) return;
                           Xdo("windowfocus --sync " + name);
                           Xdo(Click(name, InDialog(files, 0x480)));
                           Xdo("key ctrl+a");
                           const std::string take = gWork + "/takes/take.WAV";
                           Xdo("type '" + take + "'");
                           xsession::WaitFor([&] { return DialogText(files, 0x480) == take; }, 10000);
                           Shot("record-file.png");
                           Close(name, files, IDOK);
                           xsession::WaitFor([&] { return !DialogText(dialog, IDC_TI_RECORD_FILE).empty(); },
                                             10000);
                           Xdo("windowfocus --sync " + shown);
                           Shot("track-info.png");
                           Close(shown, dialog, IDOK);
                         },
                         [&] { return closed.load(); }))
        << "Track Information did not close";
    ASSERT_FALSE(shown.empty()) << "Track Information did not show";
    EXPECT_EQ(takes, GetVipRecordFolder(vip));
  }
  Settle();

  // 7. A double click on the object opens the object editor: its
  // Time/Pitch page, 3.5 semitones typed, the field left, OK.
  Xdo("windowactivate --sync " + main);
  view->SetFocus();
  Settle();
  {
    const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
    const POINT body = xw.From(view, POINT{SampleToPixel(&lane, 44100), lane.di_Top + lane.di_Height / 2});
    ASSERT_TRUE(Xdo(Move(xw, body) + " click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorWindow() != nullptr; })) << "no object editor";
    Settle();
    HWND dialog = GetObjectEditorWindow();
    std::string shown = WaitForXWindow("Object Editor");
    ASSERT_FALSE(shown.empty());
    Xdo("windowfocus --sync " + shown);
    ASSERT_TRUE(Xdo(Click(shown, InDialog(dialog, IDC_OE_PAGE_TIME_PITCH))));
    ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorTemplate() == 2153 && GetObjectEditorWindow(); }));
    Settle();
    dialog = GetObjectEditorWindow();
    shown = Capture("xdotool search --onlyvisible --name '^Object Editor' | tail -1");
    ASSERT_FALSE(shown.empty());
    Xdo("windowfocus --sync " + shown);
    ASSERT_TRUE(Xdo(Click(shown, InDialog(dialog, IDC_OE_PITCH))));
    Settle();
    Xdo("key ctrl+a");
    Xdo("type 3.5");
    Settle();
    ASSERT_TRUE(Xdo(Click(shown, InDialog(dialog, IDC_OE_NAME))));
    ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorObject() && GetObjectEditorObject()->ple_Pitch == 3.5f; }))
        << (GetObjectEditorObject() ? GetObjectEditorObject()->ple_Pitch : 0.0f);
    Settle();
    Shot("object-editor.png");
    ASSERT_TRUE(Xdo(Click(shown, InDialog(dialog, IDOK))));
    ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorWindow() == nullptr; })) << "the editor did not close";
  }
  object = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(object, nullptr);
  EXPECT_FLOAT_EQ(object->ple_Pitch, 3.5f);

  // 8. Set Original Time Position of the selected object: its dialog
  // proposes the object's start; OK.
  object->ple_Flags |= OF_SELECTED;
  const LONGLONG stamp = object->ple_StartZeit + g_Sync.ss_OffsetSamples;
  {
    std::string shown;
    ASSERT_TRUE(Answered([&] { AfxGetMainWnd()->PostMessage(WM_COMMAND, 33397, 0); },
                         [&] {
                           shown = WaitForXWindow("Set Original Time Position");
                           if (shown.empty()) return;
                           Xdo("windowfocus --sync " + shown);
                           Shot("original-time.png");
                           // Return again while the dialog is still there: on a
                           // loaded server a key is now and then lost.
                           for (int again = 0; again < 5; ++again) {
                             Xdo("key --window " + shown + " Return");
                             if (xsession::WaitFor(
                                     [&] { return Capture("xdotool getwindowname " + shown + " 2>/dev/null").empty(); },
                                     2000))
                               break;
                           }
                         },
                         [&] { return object->ple_TimeStamp == stamp; }))
        << object->ple_TimeStamp;
    ASSERT_FALSE(shown.empty()) << "the original time dialog did not show";
  }

  // 9. S saves.
  const std::string path = gWork + "/kept/kept.VIP";
  Xdo("windowactivate --sync " + main);
  view->SetFocus();
  Settle();
  const std::filesystem::file_time_type none{};
  Xdo("key --window " + main + " s");
  const std::string first = WrittenSince(path, none);
  ASSERT_FALSE(first.empty()) << "S wrote no " << path;
  host::test::WriteWholeFile(gWork + "/first.vip", first);
  Shot("saved.png");

  // 10. Closed, opened again as File > Open does.
  unchanged.p = nullptr;
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  if (CFrameWnd* f = GetProjectFrame(vip)) f->SendMessage(WM_CLOSE, 0, 0);
  Settle();
  host::test::TakeMessageBoxRecords();
  ASSERT_EQ(VipNamed("kept"), nullptr) << "the project is still open";
  LONG code = 0;
  ProjektInfo* back = OpenMediaFile(path.c_str(), 1, 1, nullptr, &code, 0);
  ASSERT_NE(back, nullptr) << code;
  unchanged.p = back;
  Settle();
  Shot("reopened.png");
  EXPECT_EQ(back->pi_FileState, 1);
  EXPECT_EQ(back->pi_VolumeScale, 1);
  EXPECT_EQ(back->pi_GridShown, 1);
  EXPECT_EQ(back->pi_SnapMode, 3);
  EXPECT_EQ(back->pi_GridSnapMode, 3);
  EXPECT_EQ(back->pi_GridDivision, 3);
  EXPECT_EQ(back->pi_GridFlags & kGridUseOffset, kGridUseOffset);
  EXPECT_DOUBLE_EQ(back->pi_GridInterval, 44100.0 * 60.0 / 90.0);
  EXPECT_STREQ(GetVipRecordFolder(back), takes.c_str());
  EXPECT_EQ(back->pi_AutoCrossfade, 1);
  EXPECT_EQ(back->pi_RangeInfo.ri_Flags & 0x1, 0x1);
  PlayListEntry* kept = FirstEntry<PlayListEntry>(&Track(back, 0)->si_Objects);
  ASSERT_NE(kept, nullptr);
  EXPECT_FLOAT_EQ(kept->ple_Pitch, 3.5f);
  EXPECT_EQ(kept->ple_TimeStamp, stamp);
  EXPECT_TRUE(HasSpectralCompound(kept));

  // 11. S saves it again.
  CVex4View* again = GetProjectView(back);
  ASSERT_NE(again, nullptr);
  const std::string reopened = Capture("xdotool search --name 'kept' | head -1");
  ASSERT_FALSE(reopened.empty());
  Xdo("windowactivate --sync " + reopened);
  again->SetFocus();
  Settle();
  std::error_code e;
  const auto before = std::filesystem::last_write_time(path, e);
  Xdo("key --window " + reopened + " s");
  std::string second = WrittenSince(path, before);
  if (second.empty()) second = host::test::ReadWholeFile(path);  // nothing to write: the same file
  host::test::WriteWholeFile(gWork + "/second.vip", second);
}

}  // namespace
