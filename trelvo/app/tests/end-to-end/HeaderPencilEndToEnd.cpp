// The running application on a real X display (run by
// header-pencil-end-to-end.sh under Xvfb), driven by X events as a user
// works it:
// 1. A virtual project of two tracks, a sine on the first and noise on the
//    second. The second track's mute button is clicked in its header; a
//    double click on the sine object opens the object editor, whose dB
//    field is typed -6 into, whose name field is edited with End and
//    BackSpace, whose pan knob goes to its end, whose EQ dialog makes EQ1
//    a +6 dB peak at the sine's frequency, and OK pressed. The project
//    plays on the file device (the script checks: the sine at 0 dB, -6 dB
//    of volume and +6 dB of EQ, on the right only, no noise); the sine's
//    track is dragged by its name below the others; the project is saved
//    and opened again with the mute, the volume, the pan, the name, the
//    EQ and the new order.
// 2. A wave project: with "Draw Wave" chosen, a first click zooms in to 8
//    samples per pixel, then a stroke along the top draws; the project
//    plays on the file device (the script finds the drawn stretch).
// What the script's numpy check needs goes to $E2E_WORK/played.txt and
// $E2E_WORK/drawn.txt.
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
#include <vector>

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
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectEditDialog.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/WavePencil.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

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

std::string NewestUndo(ProjektInfo* p) {
  ProjektInfo* s = FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots);
  if (!s) return "";
  const std::string t = s->pi_UndoText;
  return t.substr(0, t.find('\t'));
}
LONG Snapshots(ProjektInfo* p) {
  LONG n = 0;
  for (auto* s = FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots); s; s = NextEntry(s)) ++n;
  return n;
}

POINT Centre(const HeaderButton& b) { return POINT{b.hb_X + b.hb_Width / 2, b.hb_Y + b.hb_Height / 2}; }

// A point of a window's client area in the coordinates of the X window of
// `top`, which shows the top-level window's client area with its menu bar.
POINT InXWindow(HWND top, HWND window, POINT client) {
  POINT screen = client, origin{0, 0};
  ClientToScreen(window, &screen);
  ClientToScreen(top, &origin);
  if (GetMenu(top)) origin.y -= GetSystemMetrics(SM_CYMENU);
  return POINT{screen.x - origin.x, screen.y - origin.y};
}
POINT FromView(CVex4View* view, POINT client) { return InXWindow(AfxGetMainWnd()->m_hWnd, view->m_hWnd, client); }
// The middle of a dialog's control.
POINT InDialog(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT c{};
  GetClientRect(control, &c);
  return InXWindow(dialog, control, POINT{c.right / 2, c.bottom / 2});
}

// Plays the project on the file device. On a loaded server a playback now
// and then ends early (fewer than `frames` frames written): it is played
// again, at most three times, before the check blames the mix.
void Play(const std::string& out, const XWindow& w, LONG frames = 0) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::remove(out.c_str());
    ASSERT_TRUE(Xdo("key --window " + w.id + " shift+space"));
    ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
    const size_t bytes = host::test::ReadWholeFile(out).size();
    if (bytes >= 44 + 4 * static_cast<size_t>(frames)) return;
    std::fprintf(stderr, "played %zu bytes of %ld frames: played again\n", bytes, static_cast<long>(frames));
    Settle();
  }
}

void CloseUnchanged(ProjektInfo* p) {
  p->pi_Changes = 0;
  p->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(p)) frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::TakeMessageBoxRecords();
  Settle();
}

TEST(HeaderPencilEndToEnd, AHeaderMuteAndTheObjectEditorsVolumeAreHeardAndSaved) {
  const std::string out = gWork + "/out.wav", file = gWork + "/headers.vip";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  g_Settings.DitherFlags = 1;
  ProjektInfo* a = LoadWaveProject((gWork + "/a.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ProjektInfo* b = LoadWaveProject((gWork + "/b.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(a && b);
  ProjektInfo* vip = NewStereoVip("headers.vip", 4);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* oa = Place(vip, 0, a, 0, "sine");
  PlayListEntry* ob = Place(vip, 1, b, 0, "noise");
  ASSERT_TRUE(oa && ob);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("headers")};
  ASSERT_FALSE(w.id.empty()) << "no X window shows the project";
  Xdo("windowactivate --sync " + w.id);
  Settle();
  Shot("headers.png");

  // 1. The second track's mute button in its header.
  ASSERT_GE(view->TrackHeaders().size(), 2u) << "the headers are laid out";
  const POINT mute = FromView(view, Centre(view->TrackHeaders()[1].th_Controls[TC_MUTE]));
  ASSERT_TRUE(Xdo(Move(w, mute) + " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return (Track(vip, 1)->si_TrackFlags & HF_MUTED) != 0; }));
  EXPECT_EQ(NewestUndo(vip), "Button/Fader");
  EXPECT_EQ(StripButtonState(vip, 11), 1u) << "the any-mute indicator is lit";
  Settle();
  Shot("muted.png");

  // 2. A double click on the sine object opens the object editor.
  const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
  const POINT body = FromView(view, POINT{SampleToPixel(&lane, 44100), lane.di_Top + lane.di_Height / 2});
  ASSERT_TRUE(Xdo(Move(w, body) + " click --repeat 2 --delay 60 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorWindow() != nullptr; }));
  EXPECT_EQ(GetObjectEditorObject(), oa);
  Settle();
  const std::string editor = XWindowTitled("Object Editor");
  ASSERT_FALSE(editor.empty()) << "the editor is shown";
  Shot("editor.png");
  const LONG before = Snapshots(vip);
  // -6 typed into the dB field, the field left, OK pressed.
  HWND dialog = GetObjectEditorWindow();
  // The field's text selected by a drag across it, then typed over.
  const POINT db = InDialog(dialog, IDC_OE_VOLUME_DB);
  RECT field{};
  GetClientRect(GetDlgItem(dialog, IDC_OE_VOLUME_DB), &field);
  const std::string y = std::to_string(db.y);
  Xdo("windowfocus --sync " + editor);
  ASSERT_TRUE(Xdo("mousemove --window " + editor + " " + std::to_string(db.x - field.right / 2 + 2) + " " + y +
                  " mousedown 1"));
  Settle();
  ASSERT_TRUE(Xdo("mousemove --window " + editor + " " + std::to_string(db.x + field.right / 2 - 2) + " " + y +
                  " mouseup 1"));
  Settle();
  ASSERT_TRUE(Xdo("type -- -6"));
  Settle();
  Shot("typed.png");
  // Leaving the field (a click into the name field) applies it.
  const POINT name = InDialog(dialog, IDC_OE_NAME);
  ASSERT_TRUE(Xdo("mousemove --window " + editor + " " + std::to_string(name.x) + " " + std::to_string(name.y) +
                  " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return oa->ple_Volume == VolumeFromTypedDb(-6); }));
  Settle();
  // End and BackSpace typed in the name field edit the name (the main
  // frame's shortcuts for them must not take them).
  ASSERT_TRUE(Xdo("key End"));
  ASSERT_TRUE(Xdo("type Q"));
  ASSERT_TRUE(PumpUntil([&] { return std::strcmp(oa->ple_Name, "sineQ") == 0; })) << oa->ple_Name;
  ASSERT_TRUE(Xdo("key BackSpace"));
  ASSERT_TRUE(Xdo("key BackSpace"));
  ASSERT_TRUE(Xdo("type 2"));
  ASSERT_TRUE(PumpUntil([&] { return std::strcmp(oa->ple_Name, "sin2") == 0; })) << oa->ple_Name;
  EXPECT_FALSE(IsPlaying()) << "BackSpace did not start playback";
  // The pan knob taken to its right end: the left side goes silent.
  const POINT pan = InDialog(dialog, IDC_OE_PAN_KNOB);
  ASSERT_TRUE(Xdo("mousemove --window " + editor + " " + std::to_string(pan.x) + " " + std::to_string(pan.y) +
                  " click 1"));
  Settle();
  ASSERT_TRUE(Xdo("key End"));
  ASSERT_TRUE(PumpUntil([&] { return oa->ple_Pan == 1.0f; })) << oa->ple_Pan;
  Settle();
  Shot("edited.png");
  // Every page by its button, and back: the editor reopens on the object
  // with the changes kept.
  std::string shown = editor;
  auto page = [&](int button, int expected, const char* shot) {
    const POINT at = InDialog(dialog, button);
    ASSERT_TRUE(Xdo("mousemove --window " + shown + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
                    " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorTemplate() == expected && GetObjectEditorWindow(); }));
    dialog = GetObjectEditorWindow();
    Settle();
    char caption[128] = "";
    GetWindowText(dialog, caption, sizeof caption);
    const std::string title = std::string(caption).substr(0, std::string(caption).find(' '));
    xsession::WaitFor([&] { return !(shown = Capture("xdotool search --name '^" + title + "' | tail -1")).empty(); },
                      10000);
    ASSERT_FALSE(shown.empty()) << caption;
    Xdo("windowfocus --sync " + shown);
    Settle();
    if (shot) Shot(shot);
  };
  page(IDC_OE_PAGE_FADES, 2152, "page-fades.png");
  page(IDC_OE_PAGE_TIME_PITCH, 2153, "page-time-pitch.png");
  page(IDC_OE_MINI, 2164, "page-mini.png");
  page(IDC_OE_MINI, 2151, nullptr);
  page(IDC_OE_MAXI, 2165, "page-maxi.png");
  // The Maxi page's EQ "Edit...": EQ1 becomes a +6 dB peak at the sine's
  // 440 Hz (typed, each box left by Tab), OK. Then the dynamics "Edit...",
  // looked at and cancelled.
  auto modal = [&](int button, const char* title, std::vector<std::string> keys, const char* shot) {
    DialogUser user;
    user.Start("^" + std::string(title), [keys, shot](DialogUser& u) {
      for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (!u.Do(keys[i])) return;
      Shot(shot);
      if (u.Do(keys.back())) u.WaitClosed();
    });
    const POINT at = InDialog(dialog, button);
    Xdo("mousemove --window " + shown + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    // The click's modal loop runs inside this pump until the user closed the dialog.
    EXPECT_TRUE(PumpUntil([&] { return user.Finished(); }, 60)) << title;
    EXPECT_TRUE(user.Closed()) << title << " stayed";
    user.Join();
    Settle();
  };
  const DynamicsBlock dynamics = oa->ple_Dynamics;
  modal(IDC_OE_EQ_EDIT, "Parametric Equalizer",
        {"key ctrl+a", "type 6", "key Tab", "key Tab", "key ctrl+a", "type 440", "key Tab", "key Return"},
        "eq-dialog.png");
  EXPECT_FLOAT_EQ(oa->ple_Eq[0].eb_Gain, 6.0f);
  EXPECT_FLOAT_EQ(oa->ple_Eq[0].eb_Frequency, 440.0f);
  EXPECT_TRUE(oa->ple_Flags2 & 0x0400) << "the EQ is on";
  modal(IDC_OE_DYN_EDIT, "Compressor", {"key Escape"}, "compressor-dialog.png");
  EXPECT_FLOAT_EQ(oa->ple_Dynamics.db_Ratio, dynamics.db_Ratio) << "cancelled";
  EXPECT_FALSE(oa->ple_Flags2 & 0x1000 && dynamics.db_Ratio != 1.0f) << "the dynamics stay inaudible";
  Shot("maxi-after-dialogs.png");
  page(IDC_OE_MAXI, 2151, nullptr);
  EXPECT_EQ(GetObjectEditorObject(), oa);
  EXPECT_EQ(oa->ple_Pan, 1.0f);
  EXPECT_STREQ(oa->ple_Name, "sin2");
  const POINT ok = InDialog(dialog, IDOK);
  ASSERT_TRUE(Xdo("mousemove --window " + shown + " " + std::to_string(ok.x) + " " + std::to_string(ok.y) +
                  " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorWindow() == nullptr; }));
  EXPECT_EQ(Snapshots(vip), before + 1) << "OK gives exactly one undo step";
  EXPECT_EQ(NewestUndo(vip), "Use Object Editor");

  // 3. Played on the file device.
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  view->SetFocus();
  Play(out, w, a->pi_Length);
  std::filesystem::copy_file(out, gWork + "/out-headers.wav", std::filesystem::copy_options::overwrite_existing);
  {
    std::ofstream f(gWork + "/played.txt");
    f << a->pi_Length << "\n";
  }

  // 4. The sine's track dragged by its name (with Shift) onto the noise's
  //    track below: the two change places.
  const POINT name0 = FromView(view, Centre(view->TrackHeaders()[0].th_Controls[TC_PROPERTIES]));
  const DisplayInfo& last = Track(vip, 1)->si_Displays[0];
  const POINT onto = FromView(view, POINT{last.di_Left + 40, last.di_Top + last.di_Height / 2});
  ASSERT_TRUE(Xdo(Move(w, name0) + " keydown shift mousedown 1"));
  Settle();
  HoldPressed(vip);
  ASSERT_TRUE(Xdo(Move(w, onto)));
  Settle();
  ASSERT_TRUE(Xdo("mouseup 1 keyup shift"));
  ASSERT_TRUE(PumpUntil([&] { return FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects) == oa; }));
  EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects), ob);
  EXPECT_TRUE(Track(vip, 0)->si_TrackFlags & HF_MUTED) << "the mute went with its track";
  EXPECT_EQ(NewestUndo(vip), "Add/Copy Tracks");
  Settle();
  Shot("moved.png");

  // 5. Saved, closed and opened again: the mute, the volume, the pan, the
  //    name and the order came back.
  const LONG volume = oa->ple_Volume;
  ASSERT_EQ(SaveProject(vip, 0, 0, 0, 0), 1);
  CloseUnchanged(vip);
  ASSERT_FALSE(IsValidVip(vip));
  LONG code = 0;
  ProjektInfo* back = OpenMediaFile(file.c_str(), 1, 1, nullptr, &code, 0);
  ASSERT_NE(back, nullptr) << code;
  Settle();
  Shot("reopened.png");
  EXPECT_TRUE(Track(back, 0)->si_TrackFlags & HF_MUTED) << "the noise's track, now the first";
  PlayListEntry* ra = FirstEntry<PlayListEntry>(&Track(back, 1)->si_Objects);
  ASSERT_NE(ra, nullptr) << "the sine on the second track";
  EXPECT_EQ(ra->ple_Volume, volume);
  EXPECT_EQ(ra->ple_Pan, 1.0f);
  EXPECT_STREQ(ra->ple_Name, "sin2");
  EXPECT_FLOAT_EQ(ra->ple_Eq[0].eb_Gain, 6.0f);
  EXPECT_FLOAT_EQ(ra->ple_Eq[0].eb_Frequency, 440.0f);
  CloseUnchanged(back);
}

TEST(HeaderPencilEndToEnd, TheLinkButtonOfAPairOfMonoTracksLinksBoth) {
  ProjektInfo* vip = NewStereoVip("linked.vip", 2);
  ASSERT_NE(vip, nullptr);
  // The two tracks made a pair of mono tracks, left and right.
  for (int i = 0; i < 2; ++i) {
    SampleInfo* t = Track(vip, i);
    t->si_Channels = 1;
    t->si_Flags = (t->si_Flags & ~static_cast<DWORD>(SI_STEREO)) | (i == 0 ? SI_LEFT : SI_RIGHT);
  }
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("linked")};
  ASSERT_FALSE(w.id.empty());
  Xdo("windowactivate --sync " + w.id);
  Settle();
  ASSERT_GE(view->TrackHeaders().size(), 2u);
  const HeaderButton& link = view->TrackHeaders()[0].th_Controls[TC_LINK];
  ASSERT_GT(link.hb_Height, 0) << "a track of a pair has a link button";
  ASSERT_TRUE(Xdo(Move(w, FromView(view, Centre(link))) + " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return (Track(vip, 1)->si_TrackFlags & HF_LINKED) != 0; }));
  EXPECT_TRUE(Track(vip, 0)->si_TrackFlags & HF_LINKED);
  EXPECT_EQ(NewestUndo(vip), "Button/Fader");
  Settle();
  Shot("linked.png");
  CloseUnchanged(vip);
}

TEST(HeaderPencilEndToEnd, ThePencilZoomsInFirstThenDrawsWhatThenPlays) {
  const std::string out = gWork + "/out.wav";
  ProjektInfo* c = LoadWaveProject((gWork + "/c.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(CreateProjectWindow(c), nullptr);
  CVex4View* view = GetProjectView(c);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("^Quarn Trelvo")};
  ASSERT_FALSE(w.id.empty()) << "no X window shows the wave project";
  Xdo("windowactivate --sync " + w.id);
  // "Draw Wave" chosen as from its menu.
  AfxGetMainWnd()->SendMessage(WM_COMMAND, 33135, 0);
  ASSERT_EQ(PencilTool(c), kPencilDrawWave);
  Settle();
  SampleInfo* channel = FirstEntry<SampleInfo>(&c->pi_Channels);
  const DisplayInfo& d = channel->si_Displays[0];
  const LONG y = d.di_Top + d.di_Height / 10;

  // 1. The first click only zooms in to 8 samples per pixel.
  const POINT middle = FromView(view, POINT{d.di_Left + d.di_Width / 2, y});
  ASSERT_TRUE(Xdo(Move(w, middle) + " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return d.di_LastSample - d.di_FirstSample <= 8 * d.di_Width; }));
  Settle();
  Shot("zoomed.png");

  // 2. A stroke along the upper tenth from a quarter to three quarters.
  const LONG x0 = d.di_Left + d.di_Width / 4, x1 = d.di_Left + 3 * d.di_Width / 4;
  const LONG from = PixelToSample(&d, x0), to = PixelToSample(&d, x1);
  // With the stereo halves drawn apart the upper half is the first
  // channel, on its own scale.
  const bool halves = channel->si_Channels == 2 && (DrawModeFlags(c) & DMF_SEPARATE_STEREO);
  DisplayInfo scale = d;
  if (halves) scale.di_Height = d.di_Height / 2;
  const LONG value = static_cast<LONG>(PixelToValue(&scale, y));
  ASSERT_TRUE(Xdo(Move(w, FromView(view, POINT{x0, y})) + " mousedown 1"));
  Settle();
  HoldPressed(c);
  for (int i = 1; i <= 8; ++i) {
    ASSERT_TRUE(Xdo(Move(w, FromView(view, POINT{x0 + (x1 - x0) * i / 8, y}))));
    Settle();
  }
  Shot("drawing.png");
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !IsPencilDrawing(); }));
  Settle();
  Shot("drawn.png");
  // The value drawn: the one under the pointer's row (a pixel either way,
  // as X places the pointer).
  VPointer* r = CreatePointer(channel, static_cast<LONGLONG>((from + to) / 2) * channel->si_Channels, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(r, nullptr);
  const LONG written = static_cast<LONG>(GetSample(r));
  FreeVPointer(r, __FILE__, __LINE__);
  const double pixel = (scale.di_TopValue - scale.di_BottomValue) / scale.di_Height;
  EXPECT_NEAR(written, value, pixel + 1);
  {
    std::ofstream f(gWork + "/drawn.txt");
    f << from << " " << to << " " << written << " " << (halves ? 1 : 0) << "\n";
  }
  // 3. Played from the start of the file.
  c->pi_RangeInfo.ri_Left = c->pi_RangeInfo.ri_Right = 0;
  view->SetFocus();
  Play(out, w);
  std::filesystem::copy_file(out, gWork + "/out-drawn.wav", std::filesystem::copy_options::overwrite_existing);
  CloseUnchanged(c);
}

TEST(HeaderPencilEndToEnd, TheGenericEffectDialogShowsAnEffectsParameterAndTakesATypedValue) {
  CAudioEffect* compressor = CreateAudioEffect(81);
  ASSERT_NE(compressor, nullptr);
  // A user waits for the dialog, picks the first parameter with the keys,
  // types a value beyond its range and leaves with the default button.
  DialogUser user;
  user.Start("Audio Effect Edit", [](DialogUser& u) {
    Shot("effect-dialog.png");
    if (!u.Do("key Escape") || !u.Do("key Down") || !u.Do("key Tab") || !u.Do("type 9")) return;  // Escape closes the opened list
    Shot("effect-typed.png");
    if (u.Do("key Return")) u.WaitClosed();
  });
  const INT_PTR result = EditAudioEffect(compressor, AfxGetMainWnd()->m_hWnd);
  user.Join();
  EXPECT_EQ(result, IDOK);
  ASSERT_FALSE(user.Window().empty()) << "the dialog was shown";
  EXPECT_FLOAT_EQ(compressor->GetParameterValue(0), 5.0f) << "ratio typed 9: its maximum 5";
  compressor->CloseEffect();
}

}  // namespace
