// The running application on a real X display (run by
// object-effects-end-to-end.sh under Xvfb):
// 1. A stereo WAV shown through a virtual project (edited as objects). Its
//    first quarter second is marked and "Switch Channels" picked from the
//    menu bar's "Effects" menu with the mouse and its key; then the third
//    quarter is marked and N (the quick normalize key) pressed; Shift+S
//    saves the project as "switched.wav", typed into the save dialog. The
//    project's window must name the new file, the old file must be as it
//    was, and $E2E_WORK/switched.wav is left for the script to read.
// 2. A virtual project whose two selected objects play overlapping spans
//    (0 .. 0.5 s and 0.25 .. 0.75 s) of "pair.wav": "Switch Channels" from
//    the menu bar changes the file in place, once over both spans; the WAV
//    is saved for the script to read.
// 3. A virtual project whose selected object plays 0 .. 0.5 s of
//    "room.wav": "Room Simulator..." from the Effects menu opens its dialog,
//    whose OK processes that span of the file in place; saved for the script.
// 4. Shift+N into a copy on "reuse.wav", whose companion "reuse_FX.WAV"
//    is there already: the copy goes behind that file's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/user/Dialog.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/ObjectEffectSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/Normalize.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/RoomSimulator.h"
#include "trelvo/dsp/RoomSimulatorDialog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VipLinks.h"

CVex4App gApp;

namespace {

// The room simulator dialog's "Create Copy" box.
constexpr int kRoomCreateCopy = 306;

int ObjectCount(ProjektInfo* vip) {
  int n = 0;
  for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects); o; o = NextEntry(o)) ++n;
  return n;
}

void MarkRange(ProjektInfo* vip, LONG from, LONG to) {
  vip->pi_RangeInfo.ri_Left = from;
  vip->pi_RangeInfo.ri_Right = to;
  RedrawProject(vip);
  Settle();
}

// Effects > Switch Channels (its key "w"), run until `done` holds.
template <typename F>
bool SwitchChannelsFromTheMenu(const std::string& frame, F done, const char* shot) {
  return EffectFromTheMenu(frame, done, shot, "w");
}

TEST(WaveEditEndToEnd, EffectsOnTheRangeAndSaveAsUnderTheTypedName) {
  g_Settings.Flags |= 0x80;               // commands are enabled by their rules
  g_Settings.Flags3 &= ~0x40000000u;      // wave files open through a virtual project
  g_QuickNormalizeLevel = 50;
  const std::string wav = gWork + "/tone.wav", saved = gWork + "/switched.wav";
  ProjektInfo* opened = OpenMediaFile(wav.c_str(), 1, 1, nullptr, nullptr, 0);
  ASSERT_NE(opened, nullptr);
  Settle();
  // Options > Project Properties > Destructive Wave Edit Mode switched off.
  ProjektInfo* vip = opened->pi_Type == PROJECT_VIP ? opened : nullptr;
  if (!vip) {
    AfxGetMainWnd()->PostMessage(WM_COMMAND, ID_DESTRUCTIVE_WAVE_EDIT_MODE, 0);
    PumpUntil([&] {
      for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
        if ((v->pi_Status & PS_STANDS_FOR_WAVE) && GetProjectFrame(v)) vip = v;
      return vip != nullptr;
    });
  }
  ASSERT_NE(vip, nullptr) << "the WAV is not shown through a virtual project";
  CFrameWnd* child = GetProjectFrame(vip);
  ASSERT_NE(child, nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  Settle();
  const std::string frame = XWindowTitled("^Quarn Trelvo");
  ASSERT_FALSE(frame.empty());
  ProjektInfo* wave = GetVipWaveProject(vip);
  ASSERT_NE(wave, nullptr);

  // 1. Effects > Switch Channels over the first quarter second: the bar's
  // "Effects" title clicked, then the entry's key once the menu shows.
  MarkRange(vip, 0, 11025);
  GiveKeyboard(frame, view);
  ASSERT_TRUE(SwitchChannelsFromTheMenu(frame, [&] { return ObjectCount(vip) == 2; }, "effects-menu.png"))
      << "Switch Channels made " << ObjectCount(vip) << " objects";
  Settle();
  Shot("switched.png");
  PlayListEntry* first = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->ple_PI, wave) << "the first quarter does not play a processed copy";
  EXPECT_EQ(first->ple_EndZeit, 11025);

  // 2. N over the third quarter: the object there gets its own volume.
  MarkRange(vip, 22050, 33075);
  GiveKeyboard(frame, view);
  Xdo("key --window " + frame + " n");
  ASSERT_TRUE(PumpUntil([&] { return ObjectCount(vip) == 4; }, 20)) << ObjectCount(vip) << " objects after N";
  Settle();
  Shot("normalized.png");

  // The processed copies are in the VIP's own temporary files.
  std::vector<std::string> temps;
  for (LONG n = 0; n < 10; ++n) {
    char temp[MAX_PATH] = "";
    MakeVipTempFileName(vip, temp, n);
    if (temp[0] && GetFileAttributes(temp) != INVALID_FILE_ATTRIBUTES) temps.push_back(temp);
  }
  EXPECT_FALSE(temps.empty()) << "no temporary file holds the processed copy";

  // 3. Shift+S: the new name typed into the save dialog.
  {
    DialogUser user;
    user.Start("^Project save as", {"key ctrl+a", "type " + saved, "key Return"}, gWork + "/save-as.png");
    GiveKeyboard(frame, view);
    Xdo("key --window " + frame + " shift+s");
    const bool renamed = PumpUntil([&] { return std::strncmp(vip->pi_Name, "switched.", 9) == 0; }, 30);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "Shift+S showed no save dialog";
    ASSERT_TRUE(renamed) << "the project is named " << vip->pi_Name;
  }
  Settle();
  Shot("saved-as.png");
  EXPECT_EQ(vip->pi_Changes, 0);
  for (const std::string& temp : temps)
    EXPECT_EQ(GetFileAttributes(temp.c_str()), INVALID_FILE_ATTRIBUTES) << temp << " is left behind";
  EXPECT_NE(vip->pi_Status & PS_STANDS_FOR_WAVE, 0u) << "the project no longer stands for a wave file";
  ProjektInfo* now = GetVipWaveProject(vip);
  ASSERT_NE(now, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&now->pi_Channels);
  ASSERT_TRUE(si && si->si_Extension);
  EXPECT_TRUE(host::EqualNoCase(si->si_Extension->sf_Name, saved)) << si->si_Extension->sf_Name;
  // The window names the new file: in the program and on the X server.
  char title[MAX_PATH] = "";
  ::GetWindowText(child->m_hWnd, title, sizeof title);
  EXPECT_NE(std::string(title).find("switched"), std::string::npos) << title;
  EXPECT_FALSE(xsession::FindWindowByTitle("switched", 10000).empty()) << "no window on the screen names switched";
  EXPECT_TRUE(xsession::FindWindowByTitle("tone", 2000).empty()) << "a window still names the old file";
}

std::vector<float> FirstSamples(ProjektInfo* p, LONG frames);

TEST(ObjectEffectsEndToEnd, OverlappingObjectsOfOneFileSwitchItsChannelsOnce) {
  const std::string wav = gWork + "/pair.wav";
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("overlap.VIP", 4);
  ASSERT_NE(vip, nullptr);
  // Track 1 plays 0 .. 22050 of the file at 0, track 2 11025 .. 33075 at 2 s.
  const struct {
    LONG from, to, at, track;
  } spans[] = {{0, 22050, 0, 0}, {11025, 33075, 88200, 1}};
  for (const auto& span : spans) ASSERT_TRUE(InsertSpan(vip, wave, span.from, span.to, span.at, span.track));
  for (LONG t = 0; t < 2; ++t)
    for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, t)->si_Objects); o; o = NextEntry(o)) {
      ASSERT_EQ(o->ple_PI, wave);
      o->ple_Flags |= OF_SELECTED;
    }
  CVex4View* view = nullptr;
  std::string frame;
  ASSERT_NO_FATAL_FAILURE(ShowWithKeyboard(vip, view, frame));
  // The arrangement as placed is the step Undo goes back to.
  ASSERT_NE(SaveUndoSnapshot(vip, 0, 1, 0), nullptr);
  const LONG frames = wave->pi_Length;
  const std::vector<float> original = FirstSamples(wave, frames);
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  ASSERT_TRUE(SwitchChannelsFromTheMenu(frame, [&] { return vip->pi_UndoSnapshotCount > snapshots; },
                                        "overlap-menu.png"))
      << "Switch Channels did not run";
  Settle();
  Shot("overlap-switched.png");
  // In place: both objects still play the file.
  for (LONG t = 0; t < 2; ++t) EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(vip, t)->si_Objects)->ple_PI, wave);
  const std::vector<float> switched = FirstSamples(wave, frames);
  ASSERT_NE(switched, original);
  // Ctrl+Z gives the file its samples back, Ctrl+A (Redo) switches them again.
  GiveKeyboard(frame, view);
  Xdo("key --clearmodifiers ctrl+z");
  EXPECT_TRUE(PumpUntil([&] { return FirstSamples(wave, frames) == original; }, 20)) << "Undo left the file switched";
  Settle();
  Shot("overlap-undone.png");
  GiveKeyboard(frame, view);
  Xdo("key --clearmodifiers ctrl+a");
  EXPECT_TRUE(PumpUntil([&] { return FirstSamples(wave, frames) == switched; }, 20)) << "Redo did not switch the file";
  Settle();
  ASSERT_TRUE(SaveProject(wave, 0, 0, 0, 0)) << "the WAV was not saved";
  vip->pi_Changes = vip->pi_Edited = 0;
}

// The room simulator's dialog: "Create Copy" is found as `shown` and
// clicked, then OK.
void ClickCopyBoxAndOk(DialogUser& u, UINT shown, const char* shot) {
  // Its caption names the edit mode after "Room Simulator".
  std::string title = Capture("xdotool getwindowname " + u.Window() + " 2>/dev/null");
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  HWND dialog = FindWindow(nullptr, title.c_str());
  const UINT state = dialog ? IsDlgButtonChecked(dialog, kRoomCreateCopy) : 99;
  std::fprintf(stderr, "user: \"%s\": Create Copy shows %u, expected %u\n", title.c_str(), state, shown);
  if (state != shown) return;
  if (!u.Do(ClickControl(u.Window(), dialog, kRoomCreateCopy))) return;
  Shot(shot);
  if (u.Do(ClickControl(u.Window(), dialog, IDOK))) u.WaitClosed();
}

// The first `frames` frames of a stereo wave project's first record.
std::vector<float> FirstSamples(ProjektInfo* p, LONG frames) {
  std::vector<float> v(static_cast<size_t>(frames) * 2);
  VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&p->pi_Channels), 0, 0, __FILE__, __LINE__, 0);
  for (float& x : v) x = ReadSample(r);
  FreeVPointer(r, __FILE__, __LINE__);
  return v;
}

TEST(ObjectEffectsEndToEnd, RoomSimulatorFromTheMenuProcessesTheSelectedObject) {
  SelectedSpan s;
  ASSERT_NO_FATAL_FAILURE(OpenSelectedSpan(s, gWork + "/room.wav", "room.VIP", 0, 22050, 0));
  ProjektInfo* const wave = s.wave;
  ProjektInfo* const vip = s.vip;
  PlayListEntry* const object = s.object;
  CVex4View* const view = s.view;
  const std::string& frame = s.frame;
  // "Create Copy" shows checked (every effect's copy bit is set at first)
  // and is cleared by the mouse: the object's span of the file is processed.
  g_Settings.UndoFunctionFlags = -1;
  LONG snapshots = vip->pi_UndoSnapshotCount;
  {
    DialogUser user;
    user.Start("^Room Simulator", [](DialogUser& u) { ClickCopyBoxAndOk(u, BST_CHECKED, "room-dialog.png"); });
    const bool ran =
        EffectFromTheMenu(frame, [&] { return vip->pi_UndoSnapshotCount > snapshots; }, "room-menu.png", "s");
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "Room Simulator showed no dialog";
    ASSERT_TRUE(ran) << "the room simulator did not run on the object";
  }
  Settle();
  Shot("room-done.png");
  EXPECT_EQ(object->ple_PI, wave) << "in place: the object still plays the file";
  EXPECT_FALSE(EffectCreatesCopy(30)) << "the cleared box was not kept";
  // Checked again: the object plays a processed copy marked by the room,
  // and the file stays as the first run left it.
  const std::vector<float> processed = FirstSamples(wave, 22050);
  snapshots = vip->pi_UndoSnapshotCount;
  {
    DialogUser user;
    user.Start("^Room Simulator", [](DialogUser& u) { ClickCopyBoxAndOk(u, BST_UNCHECKED, "room-copy-dialog.png"); });
    const bool ran =
        EffectFromTheMenu(frame, [&] { return vip->pi_UndoSnapshotCount > snapshots; }, "room-copy-menu.png", "s");
    user.Join();
    ASSERT_TRUE(ran) << "the room simulator did not run into a copy";
  }
  Settle();
  Shot("room-copy-done.png");
  ProjektInfo* copy = object->ple_PI;
  ASSERT_NE(copy, wave) << "the object still plays the file";
  EXPECT_TRUE(EffectCreatesCopy(30));
  EXPECT_EQ(FirstSamples(wave, 22050), processed) << "the file was processed again";
  ASSERT_EQ(copy->pi_MarkerCount, 1);
  EXPECT_EQ(std::string(FirstEntry<PlayListEntry>(&copy->pi_Markers)->ple_Name).rfind("Room Sim. ", 0), 0u);
  // The copy in a window of its own shows the marker at the processed span.
  if (copy->pi_Window == nullptr) {
    ASSERT_NE(CreateProjectWindow(copy), nullptr);
    Settle();
    Shot("room-copy-marker.png");
    // The VIP's window active again for the keys that follow.
    if (auto* vipChild = dynamic_cast<CMDIChildWnd*>(GetProjectFrame(vip))) vipChild->MDIActivate();
    Settle();
  }
  // The copy's span holds the room on the file's span: the same room on a
  // project of those samples, up to the dither.
  ProjektInfo* response = FindProject(g_RoomResponseName.c_str(), FIND_WAVE, 0, nullptr);
  ASSERT_NE(response, nullptr) << "the room's response was closed";
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 22050;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::strcpy(params.pp_Name, "room-model");
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, gWork + "/");
  ProjektInfo* model = CreateProjekt(&params);
  ASSERT_NE(model, nullptr);
  {
    VPointer* w = CreatePointer(FirstEntry<SampleInfo>(&model->pi_Channels), 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float v : processed) WriteSample(w, v);
    FreeVPointer(w, __FILE__, __LINE__);
  }
  ApplyRoomSimulator(model, response, 0, 22050, 0);
  const std::vector<float> room = FirstSamples(model, 22050);
  std::vector<float> held(room.size());
  {
    const LONG from = std::min(object->ple_SourceStart, object->ple_SourceEnd);
    VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&copy->pi_Channels), 2LL * from, 0, __FILE__, __LINE__, 0);
    for (float& v : held) v = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
  }
  float apart = 0.0f;
  for (size_t i = 0; i < room.size(); ++i) apart = std::max(apart, std::fabs(room[i] - held[i]));
  EXPECT_LE(apart, 12.0f) << "the copy does not hold the room on the object's span";
  model->pi_Changes = model->pi_Edited = 0;
  CloseAndDeleteProject(model);
  // Ctrl+Z: the object plays the file again.
  GiveKeyboard(frame, view);
  Xdo("key --clearmodifiers ctrl+z");
  ASSERT_TRUE(PumpUntil([&] { return object->ple_PI == wave; }, 20)) << "Undo left the object on the copy";
  Settle();
  Shot("room-copy-undone.png");
  EXPECT_EQ(FirstSamples(wave, 22050), processed) << "Undo changed the file";
  copy->pi_Changes = copy->pi_Edited = 0;
  ASSERT_TRUE(SaveProject(wave, 0, 0, 0, 0)) << "the WAV was not saved";
  vip->pi_Changes = vip->pi_Edited = 0;
}


// Shift+N on an object of "reuse.wav", its dialog's "Destruktive" and OK,
// with normalize's "Create Copy" bit set, while an earlier session left the
// companion "reuse_FX.WAV" of 0.25 s beside it: the normalized copy goes
// behind that file's end, and the file, kept on disk at once, is read by
// the script (its own frames first, then the copy at full scale).
TEST(ObjectEffectsEndToEnd, TheCopyGoesBehindTheCompanionFileLeftBesideTheSource) {
  SelectedSpan s;
  ASSERT_NO_FATAL_FAILURE(OpenSelectedSpan(s, gWork + "/reuse.wav", "reuse.VIP", 0, 22050, 0));
  g_Settings.UndoFunctionFlags = -1;
  g_Settings.NormFaktor = 100.0f;
  const LONG snapshots = s.vip->pi_UndoSnapshotCount;
  {
    DialogUser user;
    user.Start("^Normalization", [](DialogUser& u) {
      if (!u.Settled()) return;
      std::string title = Capture("xdotool getwindowname " + u.Window() + " 2>/dev/null");
      while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
      HWND dialog = FindWindow(nullptr, title.c_str());
      if (!dialog || !u.Do(ClickControl(u.Window(), dialog, IDC_NORM_DESTRUCTIVE))) return;
      Shot("reuse-dialog.png");
      if (u.Do(ClickControl(u.Window(), dialog, IDOK))) u.WaitClosed();
    });
    GiveKeyboard(s.frame, s.view);
    Xdo("key --clearmodifiers shift+n");
    const bool ran = PumpUntil([&] { return s.vip->pi_UndoSnapshotCount > snapshots; }, 30);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "Shift+N showed no normalize dialog";
    ASSERT_TRUE(ran) << "the normalize did not run into a copy";
  }
  Settle();
  Shot("reuse-done.png");
  ProjektInfo* copy = s.object->ple_PI;
  ASSERT_NE(copy, s.wave) << "the object still plays the file";
  const SampleInfo* si = FirstEntry<SampleInfo>(&copy->pi_Channels);
  ASSERT_TRUE(si && si->si_Extension);
  EXPECT_TRUE(host::EqualNoCase(si->si_Extension->sf_Name, gWork + "/reuse_FX.WAV")) << si->si_Extension->sf_Name;
  EXPECT_EQ(std::min(s.object->ple_SourceStart, s.object->ple_SourceEnd), 11025);
  EXPECT_EQ(copy->pi_Length, 33075);
  copy->pi_Changes = copy->pi_Edited = 0;
  s.vip->pi_Changes = s.vip->pi_Edited = 0;
}

// Effects > Stereo-Wave -> Mono on a VIP, picked with the mouse (the 26th
// item, below one separator): the selected object of split.wav's
// 0.25 .. 0.75 s becomes "take_Left" on its track and "take_Right" on the
// next, in one group, playing new mono files of that span (read back by
// sox in the script).
TEST(ObjectEffectsEndToEnd, StereoToMonoSplitsTheSelectedObjectOntoTwoTracks) {
  SelectedSpan s;
  ASSERT_NO_FATAL_FAILURE(OpenSelectedSpan(s, gWork + "/split.wav", "split.VIP", 11025, 33075, 44100, "take.wav"));
  ProjektInfo* const wave = s.wave;
  ProjektInfo* const vip = s.vip;
  const std::string& frame = s.frame;
  std::thread user([&] {
    Xdo("mousemove --window " + frame + " 258 9 click 1");
    if (!xsession::WaitFor([] { return ShownPopups() == 1; }, 10000)) return;
    Xdo("mousemove --window " + frame + " 276 " + std::to_string(20 + 3 + 25 * 17 + 9 + 8));
    Shot("split-menu.png");
    Xdo("click 1");
  });
  const bool split = PumpUntil([&] { return FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects) != nullptr; }, 20);
  user.join();
  ASSERT_TRUE(split) << "Stereo-Wave -> Mono put no object on the second track";
  Settle();
  Shot("split-objects.png");
  PlayListEntry* left = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  PlayListEntry* right = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects);
  ASSERT_TRUE(left && right);
  EXPECT_EQ(NextEntry(left), nullptr) << "the stereo object stays on its track";
  EXPECT_STREQ(left->ple_Name, "take_Left");
  EXPECT_STREQ(right->ple_Name, "take_Right");
  EXPECT_EQ(left->ple_StartZeit, 44100);
  EXPECT_EQ(right->ple_StartZeit, 44100);
  EXPECT_EQ(left->ple_EndZeit - left->ple_StartZeit, 22050);
  EXPECT_NE(left->ple_Group, 0);
  EXPECT_EQ(left->ple_Group, right->ple_Group);
  ASSERT_TRUE(left->ple_PI && right->ple_PI && left->ple_PI != wave && right->ple_PI != wave);
  std::fprintf(stderr, "split: %s and %s\n", left->ple_PI->pi_Name, right->ple_PI->pi_Name);
  vip->pi_Changes = vip->pi_Edited = 0;
}

}  // namespace
