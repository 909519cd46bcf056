// The running application on a real X display (run by mixer-end-to-end.sh
// under Xvfb): a VIP of two tracks, a 440 Hz sine on the first and pink
// noise on the second. The toolbar's Mixer button opens the window "Trelvo"
// with one strip pair and the master; track 2's fader is dragged to the
// bottom and the mixer's space key plays the project: track 1's meters move
// while track 2's stay dark. Track 1's pan knob is turned to a quarter: its value
// box reads "r:-6" and the tip names the pan; Shift+E saves the mix as a
// wave file. Track 1's 1 kHz equalizer band is turned to +12 dB and the
// project played once more. At half size (the window made 290 high) the
// meters show as coloured segments while it plays. What the checks of the
// script need goes to
// $E2E_WORK/mixer.txt; screenshots go to $E2E_WORK. View > Mixer in the
// menu bar closes the mixer again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "host/kernel/Modules.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/VipLinks.h"

CVex4App gApp;

namespace {

// A popup menu of the program on the screen.
bool ViewMenuShown() {
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) return true;
  return false;
}

SctrlControl* StripControl(ProjektInfo* vip, int track, int id, int sub) {
  return SctrlFind(GetStripGroup(vip, track), id, track, sub);
}

TEST(MixerEndToEnd, TheMixerChangesWhatPlaysAndWhatIsSaved) {
  // View > Mixer: the window "Trelvo" with one strip pair and the master.
  MixerSession session;
  ASSERT_NO_FATAL_FAILURE(OpenSineAndNoiseMixer("mixer.vip", 3, &session));
  ProjektInfo* vip = session.vip;
  const std::string window = session.window;
  HWND mixer = session.mixer;
  SctrlControl* root = GetMixerRoot(vip);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->columnsVisible, 2);
  EXPECT_EQ(root->scrollRange, 2);
  ASSERT_TRUE(GetStripGroup(vip, 0) && GetStripGroup(vip, 1));
  EXPECT_TRUE(GetStripGroup(vip, 0)->state & SCT_VISIBLE);
  EXPECT_TRUE(GetStripGroup(vip, 1)->state & SCT_VISIBLE);
  SctrlControl* masterPart = SctrlFind(root, 702, -1, -1);
  ASSERT_NE(masterPart, nullptr);
  EXPECT_TRUE(masterPart->state & SCT_VISIBLE);
  Settle();
  Shot("mixer-open.png");

  // Track 2's fader dragged from its handle to below its bottom.
  SctrlControl* fader = StripControl(vip, 1, 200, -1);
  ASSERT_NE(fader, nullptr);
  const int hx = fader->x + fader->width / 2, hy = fader->y + SctrlHandleOffset(fader, fader->value) +
                                                  fader->handleLength / 2;
  ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, hx, hy))));
  Settle();
  ASSERT_TRUE(Xdo("mousedown 1"));
  Settle();
  for (int dy = 20; dy <= 200; dy += 20) {
    ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, hx, hy + dy))));
    Settle();
  }
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return fader->value == 0 && Track(vip, 1)->si_Volume == -32748; }))
      << "the fader stands at " << fader->value << ", the volume word is " << Track(vip, 1)->si_Volume;
  EXPECT_STREQ(fader->valueText, " -70.0");
  // Letting go of the fader took one undo step.
  ASSERT_TRUE(PumpUntil([&] {
    const ProjektInfo* step = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
    return step && std::string(step->pi_UndoText).rfind("Button/Fader", 0) == 0;
  })) << "no undo step for the fader";
  Settle();
  Shot("mixer-fader-down.png");

  // Space in the mixer plays the project; the meters follow.
  const std::string out = gWork + "/out.wav";
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + window + " space"));
  double first = 0, second = 0, master = 0;
  bool shot = false;
  ASSERT_TRUE(PumpUntil([&] {
    first = std::max(first, StripControl(vip, 0, 220, 0)->level);
    second = std::max({second, StripControl(vip, 1, 220, 0)->level, StripControl(vip, 1, 220, 1)->level});
    master = std::max(master, SctrlFind(root, 221, -1, 0)->level);
    if (!shot && first > 0.3) {
      Shot("mixer-playing.png");
      shot = true;
    }
    return PlayedOut(out);
  }, 60)) << "nothing played";
  EXPECT_GT(first, 0.3) << "track 1's meter did not move";
  EXPECT_EQ(second, 0) << "track 2's meters lit";
  EXPECT_GT(master, 0.3) << "the master's meter did not move";
  // Kept as the flat run for the equalizer's run below.
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/flat.wav").c_str()), 0);

  // Track 1's pan knob turned to a quarter: pressed, then the pointer goes
  // round the knob to 75 degrees left of the top.
  SctrlControl* pan = StripControl(vip, 0, 201, -1);
  ASSERT_NE(pan, nullptr);
  const int cx = pan->x + pan->centerX, cy = pan->y + pan->centerY;
  ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, cx, cy))));
  Settle();
  ASSERT_TRUE(Xdo("mousedown 1"));
  Settle();
  for (int deg = 0; deg <= 75; deg += 15) {
    const double a = -deg * M_PI / 180;
    const int x = cx + static_cast<int>(std::lround(30 * std::sin(a))), y = cy - static_cast<int>(std::lround(30 * std::cos(a)));
    ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, x, y))));
    Settle();
  }
  ASSERT_TRUE(PumpUntil([&] { return std::fabs(pan->value - 0.25) < 0.01; })) << "the pan stands at " << pan->value;
  Shot("mixer-pan-tip.png");
  ASSERT_TRUE(Xdo("mouseup 1"));
  Settle();
  EXPECT_STREQ(pan->valueText, "r:-6");
  EXPECT_STREQ(StripControl(vip, 1, 201, -1)->valueText, "0");  // the other pan stays centred
  // The tip shows the pan's decibels as the law gives them.
  char tip[64];
  std::snprintf(tip, sizeof tip, "Track 1 Pan: %.3f dB", MixerToDisplay(201, pan->value, 0));
  EXPECT_EQ(GetMixerTipText(), tip);
  EXPECT_EQ(Track(vip, 0)->si_Pan, static_cast<LONG>(65535.0 * static_cast<float>(pan->value) - 32768));
  Shot("mixer-panned.png");

  // Shift+E on the project saves its mix as a wave file.
  const std::string mix = gWork + "/mix.wav";
  host::test::FileDialogAnswer answer;
  answer.files = {mix};
  host::test::PushFileDialogAnswer(answer);
  ASSERT_TRUE(Xdo("key --window " + XWindowTitled("^Quarn Trelvo") + " shift+e"));
  ASSERT_TRUE(PumpUntil([&] { return host::test::ReadWholeFile(mix).size() > 44 * 1000; }, 60)) << "no mix saved";
  Settle();

  // Track 1's 1 kHz band knob turned to +12 dB: pressed, then the pointer
  // goes round to 90 degrees right of the top; played again.
  SctrlControl* band = StripControl(vip, 0, 203, 1);
  ASSERT_NE(band, nullptr);
  ASSERT_TRUE(band->state & SCT_VISIBLE);
  const int bx = band->x + band->centerX, by = band->y + band->centerY;
  ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, bx, by))));
  Settle();
  ASSERT_TRUE(Xdo("mousedown 1"));
  Settle();
  for (int deg = 0; deg <= 90; deg += 15) {
    const double a = deg * M_PI / 180;
    const int x = bx + static_cast<int>(std::lround(30 * std::sin(a))), y = by - static_cast<int>(std::lround(30 * std::cos(a)));
    ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, x, y))));
    Settle();
  }
  ASSERT_TRUE(Xdo("mouseup 1"));
  const EqBand& eq = Track(vip, 0)->si_Effects.te_Eq[1];
  ASSERT_TRUE(PumpUntil([&] { return std::fabs(eq.eb_Gain - 12) < 0.3; })) << "the band stands at " << eq.eb_Gain;
  EXPECT_EQ(eq.eb_Frequency, 1000.0f);
  EXPECT_FALSE(Track(vip, 0)->si_Effects.te_Flags & TE_EQ_BYPASSED);
  Settle();
  Shot("mixer-eq.png");
  ASSERT_TRUE(Xdo("key --window " + window + " space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played with the equalizer";
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/eq.wav").c_str()), 0);

  // Track 1's first AUX knob turned down to a twentieth: no AUX bus yet, so the
  // knob falls back and the main frame appends one; the next turn sends to it.
  auto turn = [&](SctrlControl* knob, int degrees) {
    const int kx = knob->x + knob->centerX, ky = knob->y + knob->centerY;
    if (!Xdo(MoveTo(window, InMixer(mixer, kx, ky)))) return false;
    Settle();
    if (!Xdo("mousedown 1")) return false;
    Settle();
    for (int deg = 0; std::abs(deg) <= std::abs(degrees); deg += degrees < 0 ? -15 : 15) {
      const double a = deg * M_PI / 180;
      const int x = kx + static_cast<int>(std::lround(30 * std::sin(a))), y = ky - static_cast<int>(std::lround(30 * std::cos(a)));
      if (!Xdo(MoveTo(window, InMixer(mixer, x, y)))) return false;
      Settle();
    }
    return Xdo("mouseup 1");
  };
  SctrlControl* aux = StripControl(vip, 0, 202, 0);
  ASSERT_TRUE(aux && (aux->state & SCT_VISIBLE));
  ASSERT_TRUE(turn(aux, -135));
  ASSERT_TRUE(PumpUntil([&] { return vip->pi_Mode == 3 && GetStripGroup(vip, 2) != nullptr; }))
      << "no AUX bus was added";
  EXPECT_TRUE(Track(vip, 2)->si_TrackKind & ROUTE_IS_AUX);
  EXPECT_EQ(StripControl(vip, 0, 202, 0)->value, 0) << "the knob did not fall back";
  Settle();
  aux = StripControl(vip, 0, 202, 0);
  // A tenth: the sine with the equalizer's boost keeps below full scale.
  ASSERT_TRUE(turn(aux, -135));
  const void* sends = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    sends = Track(vip, 0)->si_Effects.te_Sends;
    return GetAuxSend(vip, Track(vip, 0), 0, nullptr) == 2 && AuxSendEntries(const_cast<void*>(sends))[0].se_Level > 0.05f;
  })) << "the send found no bus";
  const float sendLevel = AuxSendEntries(const_cast<void*>(sends))[0].se_Level;
  EXPECT_NEAR(sendLevel, 2 * StripControl(vip, 0, 202, 0)->value, 1e-6);
  Settle();
  Shot("mixer-aux.png");
  const std::string auxOut = gWork + "/aux.wav";
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + window + " space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played with the send";
  ASSERT_EQ(std::rename(out.c_str(), auxOut.c_str()), 0);

  // The master's mono switch clicked: both sides play the same.
  SctrlControl* mono = SctrlFind(root, 328, -1, 0);
  ASSERT_TRUE(mono && (mono->state & SCT_VISIBLE));
  ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, mono->x + mono->width / 2, mono->y + mono->height / 2))));
  Settle();
  ASSERT_TRUE(Xdo("click 1"));
  ASSERT_TRUE(PumpUntil([&] { return (vip->pi_Master.mc_Flags & MC_MONO_FOLD) != 0; })) << "mono stayed off";
  EXPECT_EQ(mono->buttonState, 1);
  Settle();
  Shot("mixer-mono.png");
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + window + " space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played in mono";
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/mono.wav").c_str()), 0);

  // At half size (the window made 290 high) the meters are segments: while
  // playing, the server's picture shows track 1's lit in their colours and
  // track 2's dark. The window's own size comes back afterwards.
  RECT full{};
  GetClientRect(mixer, &full);
  ASSERT_TRUE(Xdo("windowsize " + window + " " + std::to_string(full.right) + " 290"));
  ASSERT_TRUE(PumpUntil([&] { return root->zoomY == 0.5; })) << "the zoom is " << root->zoomY;
  Settle();
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + window + " space"));
  // The colour the server shows at a meter segment's centre ("" before the
  // meter has its scale).
  auto segmentShown = [&](int track, int segment) -> std::string {
    const MeterState* m = GetTrackMeter(vip, Track(vip, track), 0);
    const SctrlControl* c = StripControl(vip, track, 220, 0);
    if (!m || !c || m->count != 20 || m->x != c->x) return "";
    const RECT& r = m->segments[segment].rect;
    const int x = static_cast<int>(root->zoomX * ((r.left + r.right) / 2));
    const int y = static_cast<int>(root->zoomY * ((r.top + r.bottom) / 2));
    const std::string png = gWork + "/half-probe.png";
    Capture("import -window " + window + " " + png);
    const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    return Capture("convert " + png + " -format '%[fx:int(255*" + at + ".r+0.5)],%[fx:int(255*" + at +
                   ".g+0.5)],%[fx:int(255*" + at + ".b+0.5)]' info:");
  };
  std::string first1, second1;
  ASSERT_TRUE(PumpFor([&] {
    first1 = segmentShown(0, 3);
    second1 = segmentShown(1, 3);
    return first1 == "150,210,240";
  }, 20000)) << "track 1's third segment shows \"" << first1 << "\"";
  EXPECT_EQ(second1, "64,64,64") << "track 2's meter lit";
  Shot("mixer-half.png");
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played at half size";
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("windowsize " + window + " " + std::to_string(full.right) + " " + std::to_string(full.bottom)));
  ASSERT_TRUE(PumpUntil([&] { return root->zoomY == 1.0; })) << "the zoom stays " << root->zoomY;
  Settle();

  std::ofstream(gWork + "/mixer.txt") << Track(vip, 0)->si_Pan << "\n" << Track(vip, 1)->si_Volume << "\n"
                                      << eq.eb_Gain << " " << eq.eb_Frequency << " " << eq.eb_Width << "\n"
                                      << sendLevel << "\n";

  // A right click on track 1's name opens its menu: Down, Right into
  // "Track Properties", Down to its first item, "Mute", and Return.
  SctrlControl* info = StripControl(vip, 0, 304, -1);
  ASSERT_TRUE(info && (info->state & SCT_VISIBLE));
  ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, info->x + info->width / 2, info->y + info->height / 2))));
  Settle();
  ASSERT_FALSE(Track(vip, 0)->si_TrackFlags & TF_MUTED);
  DialogUser user;
  user.StartOn(window, [](DialogUser& u) {
    if (!u.Do("click 3")) return;
    Shot("mixer-track-menu.png");
    for (const char* key : {"key Down", "key Right", "key Down"})
      if (!u.Do(key)) return;
    Shot("mixer-track-properties.png");
    u.Do("key Return");
  });
  EXPECT_TRUE(PumpUntil([&] { return user.Finished() && (Track(vip, 0)->si_TrackFlags & TF_MUTED); }, 20))
      << "the track menu's Mute did not mute track 1";
  user.Join();
  EXPECT_EQ(StripControl(vip, 0, 301, -1)->buttonState, 1) << "the mute switch does not show it";
  Settle();

  // The mixer toggles closed from View > Mixer in the main frame's menu bar:
  // the bar's "View" title clicked, then "m" twice (Units of Measurement
  // shares the key) and Return once the menu shows.
  const std::string frameWindow = XWindowTitled("^Quarn Trelvo");
  ASSERT_FALSE(frameWindow.empty());
  bool menuShown = false;
  std::thread keys([&] {
    if (!Xdo("mousemove --window " + frameWindow + " 170 9 click 1")) return;
    if (!(menuShown = xsession::WaitFor([] { return ViewMenuShown(); }, 10000))) return;
    Shot("mixer-view-menu.png");
    for (const char* key : {" m", " m", " Return"}) Xdo("key --window " + frameWindow + key);
  });
  const bool closed = PumpUntil([] { return IsMixerWindowOpen() == 0; }, 20);
  keys.join();
  ASSERT_TRUE(menuShown) << "a click on the bar's View showed no menu";
  ASSERT_TRUE(closed) << "View > Mixer did not close the mixer";

  // Saved, closed and opened again: the send and the mono switch are kept.
  ASSERT_EQ(SaveProject(vip, 0, 0, 0, 0), 1);
  const std::string saved = gWork + "/mixer.vip";
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::TakeMessageBoxRecords();
  Settle();
  LONG code = 0;
  ProjektInfo* back = OpenMediaFile(saved.c_str(), 1, 1, nullptr, &code, 0);
  ASSERT_NE(back, nullptr) << saved << " " << code;
  Settle();
  ASSERT_EQ(back->pi_Mode, 3);
  EXPECT_TRUE(Track(back, 2)->si_TrackKind & ROUTE_IS_AUX);
  int pre = -1;
  EXPECT_EQ(GetAuxSend(back, Track(back, 0), 0, &pre), 2);
  EXPECT_EQ(pre, 0);
  EXPECT_EQ(AuxSendEntries(Track(back, 0)->si_Effects.te_Sends)[0].se_Level, sendLevel);
  EXPECT_TRUE(back->pi_Master.mc_Flags & MC_MONO_FOLD);
  std::ofstream(gWork + "/saved.txt") << saved << "\n";
  back->pi_Changes = 0;
  back->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(back)) frame->SendMessage(WM_CLOSE, 0, 0);
  host::test::TakeMessageBoxRecords();
  Settle();
}

}  // namespace
