// The running application on a real X display (run by
// bounce-end-to-end.sh under Xvfb): a VIP of two tracks, a.wav on the
// first and b.wav on the second, with a range marked. Track Bouncing from
// its dialog (OK with the current track chosen) renders the first track
// over the range into a new object; then Bouncing (internal Mixdown) mixes
// both tracks over the range onto the first. The files of the two renders
// go to $E2E_WORK/bounces.txt for sox to check; screenshots of the dialog
// and of the arrangement go to $E2E_WORK. Then c.wav, edited as objects,
// is saved in new formats from the "Save in new Format" dialog: 8 bits
// (Change Bit Resolution), a 16-bit mono mixdown (Stereo-Wave -> Mono)
// and 24 bits (Change Bit Resolution); their files go to
// $E2E_WORK/formats.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <initializer_list>
#include <thread>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/arrange/Bounce.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/VipLinks.h"

CVex4App gApp;

namespace {

PlayListEntry* Place(ProjektInfo* vip, int track, ProjektInfo* wave, LONG start) {
  PlayListEntry* o = CreatePlayListEntry("E2E", __LINE__);
  if (!o) return nullptr;
  o->ple_PI = wave;
  o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
  o->ple_StartZeit = start;
  o->ple_EndZeit = start + wave->pi_Length;
  o->ple_SourceEnd = wave->pi_Length;
  o->ple_RightBorder = wave->pi_Length;
  o->ple_TimeStamp = -1;
  std::strcpy(o->ple_Name, track ? "b" : "a");
  LockSample(o->ple_SI);
  InsertObjectSorted(o, Track(vip, track));
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  UpdateTrackOverlaps(vip, Track(vip, track));
  return o;
}

// The render an object of the track plays, when one plays a bounce.
ProjektInfo* BounceOn(ProjektInfo* vip, int track, ProjektInfo* other) {
  for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, track)->si_Objects); o; o = NextEntry(o))
    if (o->ple_PI && o->ple_PI != other && std::strstr(o->ple_PI->pi_Name, "_Bounce")) return o->ple_PI;
  return nullptr;
}

std::string FileOf(ProjektInfo* w) {
  SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
  return ch && ch->si_Extension ? ch->si_Extension->sf_Name : "";
}

TEST(BounceEndToEnd, TracksAreBouncedFromTheDialogAndMixedDownFromTheCommand) {
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  g_Settings.StudioBuffer = 8000;  // the profile's default: the export's run-on
  host::CopyBounded(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, (gWork + "/").c_str());
  ProjektInfo* a = LoadWaveProject((gWork + "/a.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ProjektInfo* b = LoadWaveProject((gWork + "/b.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(a && b);
  ProjektInfo* vip = NewStereoVip("bounce.vip", 3);
  ASSERT_NE(vip, nullptr);
  ASSERT_TRUE(Place(vip, 0, a, 0) && Place(vip, 1, b, 0));
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  vip->pi_RangeInfo.ri_Left = 22050;
  vip->pi_RangeInfo.ri_Right = 66150;
  SelectTrack(vip, 0);
  Settle();
  Shot("arrangement.png");

  // File > Export Audio > Wave...: the VIP's mix as a 16-bit WAV, named in
  // the file dialog; left for the script as "exported.wav".
  {
    const std::string exported = gWork + "/exported.wav";
    DialogUser user;
    user.Start("^Export Sample", {"key ctrl+a", "type " + exported, "key Return"}, gWork + "/export-dialog.png");
    AfxGetMainWnd()->PostMessage(WM_COMMAND, ID_EXPORT_WAVE, 0);
    const bool written = PumpUntil([&] { return user.Finished() && std::filesystem::exists(exported); }, 30);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "Export Audio > Wave... showed no file dialog";
    ASSERT_TRUE(written) << "no exported WAV";
  }

  // Track Bouncing: the dialog shows with the current track chosen; OK.
  DialogUser user;
  user.Start("^Track Bouncing", [](DialogUser& u) {
    Shot("track-bouncing.png");
    if (u.Do("key Return")) u.WaitClosed();
  });
  AfxGetMainWnd()->PostMessage(WM_COMMAND, 32960, 0);
  const bool bounced = PumpUntil([&] { return BounceOn(vip, 0, nullptr) != nullptr; }, 30);
  user.Join();
  ASSERT_FALSE(user.Window().empty()) << "the track bouncing dialog did not show";
  ASSERT_TRUE(bounced) << "no track bounce on the first track";
  ProjektInfo* track = BounceOn(vip, 0, nullptr);
  Settle();
  Shot("track-bounced.png");

  // Bouncing (internal Mixdown) of both tracks onto the first, with the
  // bounce setting "calculate maximum amplitude" on: the message with the
  // peak is answered with Return, its text left for the script.
  const DWORD flags = g_Settings.Flags;
  g_Settings.Flags |= BOUNCE_FLAGS_MAX_AMPLITUDE;
  host::test::TakeMessageBoxRecords();
  DialogUser peak;
  peak.Start("^Quarn Trelvo$", {"key Return"}, gWork + "/peak-message.png");
  AfxGetMainWnd()->PostMessage(WM_COMMAND, 33172, 0);
  const bool mixed = PumpUntil([&] { return BounceOn(vip, 0, track) != nullptr && peak.Finished(); }, 30);
  peak.Join();
  g_Settings.Flags = flags;
  ASSERT_TRUE(mixed) << "no mixdown on the first track";
  ASSERT_FALSE(peak.Window().empty()) << "the mixdown showed no peak message";
  std::string peakText;
  for (const auto& box : host::test::TakeMessageBoxRecords())
    if (box.text.rfind("Maximum amplitude is ", 0) == 0) peakText = box.text;
  ASSERT_FALSE(peakText.empty()) << "no message gave the maximum amplitude";
  std::ofstream(gWork + "/peak.txt") << peakText << "\n";
  ProjektInfo* mix = BounceOn(vip, 0, track);
  Settle();
  Shot("mixed-down.png");

  // Track Bouncing of a submix track: in a second VIP a's object plays
  // through the submix track 1, which is the current track and so the one
  // the dialog has chosen; OK renders a's range onto the submix track and
  // takes it out of a's track.
  ProjektInfo* busVip = NewStereoVip("bus.vip", 3);
  ASSERT_NE(busVip, nullptr);
  ASSERT_TRUE(Place(busVip, 0, a, 0));
  Track(busVip, 0)->si_TrackKind |= ROUTE_TO_SUBMIX;
  GetTrackRouting(Track(busVip, 0))->tr_Target = 1;
  Track(busVip, 1)->si_TrackKind |= ROUTE_IS_SUBMIX;
  ASSERT_NE(CreateProjectWindow(busVip), nullptr);
  busVip->pi_RangeInfo.ri_Left = 22050;
  busVip->pi_RangeInfo.ri_Right = 66150;
  SelectTrack(busVip, 1);
  Settle();
  DialogUser busUser;
  busUser.Start("^Track Bouncing", [](DialogUser& u) {
    Shot("bus-bouncing.png");
    if (u.Do("key Return")) u.WaitClosed();
  });
  AfxGetMainWnd()->PostMessage(WM_COMMAND, 32960, 0);
  const bool busBounced = PumpUntil([&] { return BounceOn(busVip, 1, nullptr) != nullptr; }, 30);
  busUser.Join();
  ASSERT_TRUE(busBounced) << "no bounce on the submix track";
  ProjektInfo* bus = BounceOn(busVip, 1, nullptr);
  for (auto* o = FirstEntry<PlayListEntry>(&Track(busVip, 0)->si_Objects); o; o = NextEntry(o))
    EXPECT_FALSE(o->ple_StartZeit < 66150 && o->ple_EndZeit > 22050) << "a still plays over the range";
  for (SampleInfo* t = FirstEntry<SampleInfo>(&busVip->pi_Channels); t; t = NextEntry(t))
    EXPECT_EQ(t->si_Flags2 & kBounceMarks, 0u) << "a bounce mark is left";
  Settle();
  Shot("bus-bounced.png");
  busVip->pi_Changes = 0;
  std::ofstream(gWork + "/bounces.txt") << FileOf(track) << "\n" << FileOf(mix) << "\n" << FileOf(bus) << "\n";

  // Wave Editing of b's first object on the second track: b.wav opens in
  // its own window with the object's region as its range.
  PlayListEntry* part = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects);
  ASSERT_NE(part, nullptr);
  part->ple_Flags |= OF_SELECTED;
  SelectTrack(vip, 1);
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  RunProjectCommand(vip, 33366);
  Settle();
  ASSERT_NE(GetProjectFrame(b), nullptr) << "b.wav got no window";
  EXPECT_EQ(std::min(b->pi_RangeInfo.ri_Left, b->pi_RangeInfo.ri_Right), part->ple_SourceStart);
  EXPECT_EQ(std::max(b->pi_RangeInfo.ri_Left, b->pi_RangeInfo.ri_Right), part->ple_SourceEnd);
  Shot("wave-editing.png");

  // Fade In/Out on b.wav: the dialog, Fade Out picked by its key, then OK
  // by its key (the focused preset button would take Return).
  b->pi_RangeInfo.ri_Left = 0;
  b->pi_RangeInfo.ri_Right = 44100;
  const LONG changes = b->pi_Changes;
  DialogUser fader;
  fader.Start("^Fade In/Out", [](DialogUser& u) {
    if (!u.Do("key alt+u")) return;
    Shot("fade-dialog.png");
    if (u.Do("key alt+o")) u.WaitClosed();
  });
  RunProjectCommand(b, 32872);
  fader.Join();
  ASSERT_FALSE(fader.Window().empty()) << "the fade dialog did not show";
  EXPECT_EQ(b->pi_Changes, changes + 1) << "the fade did not run";
  b->pi_Changes = 0;
  b->pi_Edited = 0;

  // The waveform generator from the VIP: its dialog with the defaults, OK,
  // the offered file name taken; the new project becomes an object of the
  // VIP at its cursor.
  LONG objects = 0;
  for (LONG t = 0; Track(vip, t); ++t) objects += Track(vip, t)->si_ObjectCount;
  DialogUser maker;
  maker.Start("^Waveform Generator", [](DialogUser& u) {
    Shot("waveform-generator.png");
    if (!u.Do("key Return") || !u.WaitClosed()) return;
    DialogUser namer;
    namer.Start("Filename for new Project", {"key Return"}, gWork + "/generator-name.png");
  });
  RunProjectCommand(vip, 33279);
  ProjektInfo* made = nullptr;
  PumpUntil([&] { return (made = FindProject("GENERATOR.HDP", FIND_WAVE, 0, nullptr)) != nullptr; }, 30);
  maker.Join();
  ASSERT_FALSE(maker.Window().empty()) << "the waveform generator did not show";
  ASSERT_NE(made, nullptr) << "no generated project";
  EXPECT_EQ(GetProjectFrame(made), nullptr);
  EXPECT_EQ(made->pi_Length, 441000);
  LONG after = 0;
  for (LONG t = 0; Track(vip, t); ++t) after += Track(vip, t)->si_ObjectCount;
  EXPECT_EQ(after, objects + 1) << "the generated project was not placed into the VIP";
  Settle();
  Shot("generated.png");
  made->pi_Changes = 0;
  made->pi_Edited = 0;
  // The project counts as unchanged: no close question waits on the display.
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
}

// The user's part of a dialog answered by the mouse: the buttons are
// clicked, a screenshot is taken, OK.
void ClickButtons(DialogUser& u, const char* title, std::initializer_list<int> buttons, const std::string& shot) {
  HWND dialog = FindWindow(nullptr, title);
  if (!dialog) return;
  for (int id : buttons)
    if (!u.Do(ClickControl(u.Window(), dialog, id))) return;
  Shot(shot);
  if (u.Do(ClickControl(u.Window(), dialog, IDOK))) u.WaitClosed();
}

ProjektInfo* NewFormatResult(const std::vector<ProjektInfo*>& before) {
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
    if (std::strncmp(w->pi_Name, "c_Bounce", 8) == 0 && std::find(before.begin(), before.end(), w) == before.end())
      return w;
  return nullptr;
}

TEST(BounceEndToEnd, AWaveFileEditedAsObjectsIsSavedInNewFormats) {
  g_Settings.Flags |= 0x80;
  ProjektInfo* c = LoadWaveProject((gWork + "/c.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(CreateProjectWindow(c), nullptr);
  Settle();
  ProjektInfo* edited = nullptr;
  ASSERT_TRUE(SwitchWaveEditMode(c, 1, &edited) && edited) << "c.wav cannot be edited as objects";
  ASSERT_NE(edited->pi_Status & PS_STANDS_FOR_WAVE, 0u);
  Settle();
  // 106 "8 Bit"; then 105 "16 Bit" and 108 "Mono Mixdown"; then 1168
  // "24 Bit" and 107 "Stereo".
  struct Run {
    UINT command;
    std::initializer_list<int> buttons;
    const char* shot;
  } runs[] = {{32914, {106}, "new-format-8bit.png"},
              {33538, {105, 108}, "new-format-mono.png"},
              {32914, {1168, 107}, "new-format-24bit.png"}};
  std::vector<ProjektInfo*> made;
  for (const Run& r : runs) {
    SCOPED_TRACE(r.command);
    // The edited file's window is the active one again (the last result
    // took the focus).
    if (CFrameWnd* frame = GetProjectFrame(edited)) frame->ActivateFrame();
    ActivateProject(edited, 0x1);
    Settle();
    DialogUser user;
    user.Start("^Save in new Format$",
               [&r](DialogUser& u) { ClickButtons(u, "Save in new Format", r.buttons, r.shot); });
    AfxGetMainWnd()->PostMessage(WM_COMMAND, r.command, 0);
    const bool done = PumpUntil([&] { return NewFormatResult(made) != nullptr; }, 30);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "the Save in new Format dialog did not show";
    ASSERT_TRUE(done) << "no new project";
    ProjektInfo* w = NewFormatResult(made);
    made.push_back(w);
    EXPECT_NE(GetProjectFrame(w), nullptr) << "the result has no window";
    Settle();
  }
  Shot("new-formats.png");
  std::ofstream list(gWork + "/formats.txt");
  for (ProjektInfo* w : made) {
    list << FileOf(w) << "\n";
    w->pi_Changes = 0;
    w->pi_Edited = 0;
  }

  // Change Sample Rate of the edited file: 22.05 kHz by mouse, OK; the VIP
  // then plays the converted file from its start at that rate.
  if (CFrameWnd* frame = GetProjectFrame(edited)) frame->ActivateFrame();
  ActivateProject(edited, 0x1);
  Settle();
  DialogUser user;
  user.Start("^Change Sample Rate$",
             [](DialogUser& u) { ClickButtons(u, "Change Sample Rate", {480}, "sample-rate.png"); });
  AfxGetMainWnd()->PostMessage(WM_COMMAND, 33310, 0);
  const bool converted = PumpUntil([&] { return edited->pi_Rate == 22050; }, 30);
  user.Join();
  ASSERT_FALSE(user.Window().empty()) << "the Change Sample Rate dialog did not show";
  ASSERT_TRUE(converted) << "the edited file's VIP is not at 22050 Hz";
  PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(edited, 0)->si_Objects);
  ASSERT_TRUE(o && o->ple_PI && o->ple_PI != c);
  EXPECT_EQ(edited->pi_Length, o->ple_PI->pi_Length);
  Settle();
  Shot("sample-rate-changed.png");
  // The converted file is one of the VIP's temporary files, which go when
  // the program ends: a copy is kept for sox.
  std::error_code error;
  std::filesystem::copy_file(host::ToHostPath(FileOf(o->ple_PI).c_str(), host::PathUse::Read), gWork + "/rate.wav",
                             std::filesystem::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << error.message();
  o->ple_PI->pi_Changes = 0;
  o->ple_PI->pi_Edited = 0;
  edited->pi_Changes = 0;
  edited->pi_Edited = 0;
}

}  // namespace
