// The FX rack on a real X display (run by fxrack-end-to-end.sh under Xvfb),
// driven by X events: a virtual project with one object of two tones (170 Hz
// and 3 kHz); a double click opens the object editor, its "Sound FX..." the
// rack with the object's equalizer and compressor among its modules. The
// rack's Play starts the project on the file device; a second into it the
// equalizer's 3 kHz fader is dragged to the top. The first time Close ends
// the rack (the object's new chain is dropped), the second time OK (kept);
// S saves the project, which is opened again. The script measures the played
// files; the frames of the drags go to $E2E_WORK/drags.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/ObjectEditorDialogSupport.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/ProjectWindows.h"

CVex4App gApp;

namespace {

constexpr int kBand = 6;  // 3000 Hz

CAudioEffect* ObjectEq(PlayListEntry* o) {
  if (!o || !o->ple_FXChains || o->ple_FXChainCount <= 0 || !o->ple_FXChains[0]) return nullptr;
  return o->ple_FXChains[0]->FindFirstEff(101, FIND_VISIBLE);
}

// The gain in dB of a fresh equalizer with the settings of `model` on a
// 16-bit sine of `hz`, once it has settled.
double BandResponseDb(CAudioEffect* model, double hz) {
  CAudioEffect* e = CreateAudioEffect(101);
  if (!e || !model) return 0;
  e->SwitchOn(1, 0, 0);
  for (LONG b = 0; b < 10; ++b) e->SetParameterValueById(b, model->GetParameterValueById(b), 1, 0);
  e->UpdateCoefficients(-1);
  e->OnGlobalPlayStart();
  const int n = 44100;
  std::vector<SHORT> buffer(2 * n);
  for (int i = 0; i < n; ++i)
    buffer[2 * i] = buffer[2 * i + 1] = static_cast<SHORT>(std::lround(3000.0 * std::sin(2 * M_PI * hz * i / 44100.0)));
  const std::vector<SHORT> in = buffer;
  e->DoEffect(buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(SHORT)));
  double a = 0, b = 0;
  for (int i = n / 2; i < n; ++i) a += double(in[2 * i]) * in[2 * i], b += double(buffer[2 * i]) * buffer[2 * i];
  e->OnGlobalPlayStop();
  e->CloseEffect();
  return 10.0 * std::log10(b / a);
}

POINT Centre(const RackCtrl& c) { return POINT{(c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2}; }

// The screen's pixel at (x, y) as 0xRRGGBB, -1 when it cannot be read.
long ScreenPixel(int x, int y) {
  const std::string t = Capture("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                                " -depth 8 txt:-");
  const size_t hash = t.find('#', t.find('\n'));
  return hash == std::string::npos ? -1 : std::strtol(t.substr(hash + 1, 6).c_str(), nullptr, 16);
}

// The skin's outline cuts the rack's top left corner off: the screen there
// shows what lies below the rack, while inside it shows the rack's picture.
std::string OutlineCutsTheCorner(CAudioFXRack* rack) {
  RECT r{};
  if (!rack->hwnd || !GetWindowRect(rack->hwnd, &r)) return "the rack has no window";
  auto picture = [&](int x, int y) {
    const uint8_t* p = &rack->background.pixels[(static_cast<size_t>(y) * rack->background.width + x) * 3];
    return static_cast<long>(p[2]) << 16 | static_cast<long>(p[1]) << 8 | p[0];
  };
  const long corner = ScreenPixel(r.left + 1, r.top + 1), inside = ScreenPixel(r.left + 30, r.top + 40);
  if (corner < 0 || inside < 0) return "no screen pixels to read";
  if (inside != picture(30, 40)) return "the rack's inside does not show its picture";
  if (corner == picture(1, 1)) return "the rack's top left corner is not cut off";
  return "";
}

// Clicks the middle of a control of the rack.
bool Click(DialogUser& u, const RackCtrl& c) {
  return u.Do("mousemove --window " + u.Window() + " " + std::to_string(Centre(c).x) + " " + std::to_string(Centre(c).y) +
              " click 1");
}

// The equalizer's preset menu (drawn in the module's look, a screenshot
// <shots>-menu.png) picks its first entry, preset 1; the compressor's
// attack knob turned by the mouse changes the attack; its power button
// switches the compressor off and on. What went wrong, or "".
std::string WorkTheModules(DialogUser& u, CAudioFXRack* rack, const std::string& shots) {
  CEQModule* eq = rack->eq;
  if (!Click(u, *eq->Find("PresetBtn")) || !u.Settled()) return "no click on the preset button";
  Shot(shots + "-menu.png");
  if (!u.Do("key Down") || !u.Do("key Return")) return "no keys for the preset menu";
  CAudioEffect* model = CreateAudioEffect(101);
  model->ApplyPreset(1, 10);
  const bool picked = xsession::WaitFor([&] {
    for (LONG b = 0; b < 10; ++b)
      if (std::fabs(eq->effect->GetParameterValueById(b) - model->GetParameterValueById(b)) > 1e-4f) return false;
    return true;
  }, 10000);
  const std::string name = model->PresetDisplayName(1);
  model->CloseEffect();
  if (!picked) return "the preset menu's first entry did not set preset 1";
  if (eq->Find("PresetTxt")->text != name) return "the preset text shows \"" + eq->Find("PresetTxt")->text + "\"";
  u.Settled();
  Shot(shots + "-preset.png");

  CCompressorModule* comp = rack->compressor;
  const RackCtrl& attack = *comp->Find("AttackKnb");
  const float before = comp->effect->GetParameterValueById(2);
  const std::string at = "mousemove --window " + u.Window() + " ";
  const POINT c = Centre(attack);
  u.Do(at + std::to_string(c.x) + " " + std::to_string(c.y) + " mousedown 1");
  u.Do(at + std::to_string(attack.rect.left - 20) + " " + std::to_string(attack.rect.top - 20));
  u.Do(at + std::to_string(attack.rect.right + 20) + " " + std::to_string(attack.rect.top - 20) + " mouseup 1");
  if (!xsession::WaitFor([&] { return comp->effect->GetParameterValueById(2) != before; }, 10000))
    return "the attack knob's turn left the attack at " + std::to_string(before);
  const float attackNow = comp->effect->GetParameterValueById(2);
  if (attackNow < 5.0f || attackNow > 1000.0f) return "the attack knob set " + std::to_string(attackNow);
  if (comp->Find("PresetTxt")->text != kUserDefined) return "the turned knob left the preset text";

  const RackCtrl& power = *comp->Find("PowerBtn");
  if (!Click(u, power) ||
      !xsession::WaitFor([&] { return (comp->effect->GetUserState() & USER_OFF) && !comp->Find("ABBtn")->enabled; }, 10000))
    return "the power button did not switch the compressor off";
  u.Settled();
  Shot(shots + "-compressor-off.png");
  if (!Click(u, power) || !xsession::WaitFor([&] { return EffectIsOn(comp->effect); }, 10000))
    return "the power button did not switch the compressor on again";
  return "";
}

// One run of the rack: Play, the fader dragged a second in, the end of the
// playback waited for, then the button `closeWith` ("OKBtn" or "CloseBtn").
// The frame of the drag, or -1 with `failure` set.
LONG RunRack(HWND editorDialog, const std::string& editor, PlayListEntry* o, const char* closeWith,
             const std::string& shots, std::string* failure) {
  LONG frame = -1;
  DialogUser user;
  user.Start("^FX Rack$", [&](DialogUser& u) {
    CAudioFXRack* rack = nullptr;
    if (!xsession::WaitFor([&] { return (rack = OpenFXRack()) && rack->eq && rack->compressor && rack->shown; }, 10000)) {
      *failure = "the rack shows no equalizer and compressor";
      return;
    }
    u.Settled();
    Shot(shots + "-open.png");
    if (!(*failure = OutlineCutsTheCorner(rack)).empty()) return;
    Capture("import -window " + u.Window() + " " + gWork + "/" + shots + "-rack.png");
    const RackCtrl& play = rack->buttons[2];
    if (!u.Do("mousemove --window " + u.Window() + " " + std::to_string(Centre(play).x) + " " +
              std::to_string(Centre(play).y) + " click 1") ||
        !xsession::WaitFor([] { return IsPlaying(); }, 10000)) {
      *failure = "Play started nothing";
      return;
    }
    if (!xsession::WaitFor([] { return IsPlaying() && GetPlayClockPosition() >= 44100; }, 20000)) {
      *failure = "no playback past a second";
      return;
    }
    const RackCtrl* f = rack->eq->Find("EQBand7");
    const POINT grip = Centre(*f);
    const std::string at = "mousemove --window " + u.Window() + " " + std::to_string(grip.x) + " ";
    u.Do(at + std::to_string(grip.y) + " mousedown 1");
    u.Do(at + std::to_string((grip.y + f->rect.top) / 2));
    u.Do(at + std::to_string(f->rect.top - 10) + " mouseup 1");
    if (!xsession::WaitFor([&] { CAudioEffect* e = ObjectEq(o); return e && e->GetParameterValueById(kBand) > 12.4f; },
                           10000)) {
      *failure = "the drag set no gain";
      return;
    }
    frame = static_cast<LONG>(GetPlayClockPosition());
    u.Settled();
    Shot(shots + "-dragged.png");
    Capture("import -window " + u.Window() + " " + gWork + "/" + shots + "-rack-dragged.png");
    if (!xsession::WaitFor([] { return !IsPlaying(); }, 60000)) {
      *failure = "the playback did not end";
      return;
    }
    // Before Close drops it all: the modules' other controls.
    if (std::string(closeWith) == "CloseBtn" && !(*failure = WorkTheModules(u, rack, shots)).empty()) return;
    const RackCtrl* b = nullptr;
    for (const RackCtrl& c : rack->buttons)
      if (c.element == closeWith) b = &c;
    if (u.Do("mousemove --window " + u.Window() + " " + std::to_string(Centre(*b).x) + " " +
             std::to_string(Centre(*b).y) + " click 1"))
      u.WaitClosed();
  });
  Xdo(At(editor, InDialog(editorDialog, IDC_OE_SOUND_FX)) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return user.Finished(); }, 120));
  user.Join();
  Settle();
  if (failure->empty() && !user.Closed()) *failure = std::string("the rack stayed after ") + closeWith;
  return frame;
}

TEST(FxRackEndToEnd, AFaderDraggedWhilePlayingChangesTheBandAndOKKeepsIt) {
  const std::string out = gWork + "/out.wav";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  ProjektInfo* wave =
      LoadWaveProject((gWork + "/tones.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("rack.vip", 7);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, wave);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  // The project the mixer shows is the one the rack's Play starts.
  SetMixerVip(vip);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("rack")};
  ASSERT_FALSE(w.id.empty());
  Xdo("windowactivate --sync " + w.id);
  Settle();
  std::string editor;
  HWND dialog = nullptr;
  ASSERT_TRUE(OpenObjectEditorMaxi(vip, view, w, &editor, &dialog));

  std::string failure;
  std::remove(out.c_str());
  const LONG closeFrame = RunRack(dialog, editor, o, "CloseBtn", "close", &failure);
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  std::filesystem::copy_file(out, gWork + "/out-close.wav", std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(ObjectEq(o), nullptr) << "Close kept the new chain";

  std::remove(out.c_str());
  dialog = GetObjectEditorWindow();
  ASSERT_NE(dialog, nullptr);
  const LONG okFrame = RunRack(dialog, editor, o, "OKBtn", "ok", &failure);
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  std::filesystem::copy_file(out, gWork + "/out-ok.wav", std::filesystem::copy_options::overwrite_existing);
  ASSERT_NE(ObjectEq(o), nullptr) << "OK dropped the chain";
  EXPECT_NEAR(ObjectEq(o)->GetParameterValueById(kBand), 12.5f, 1e-3);
  std::ofstream(gWork + "/drags.txt") << closeFrame << " " << okFrame << "\n";
  // What the equalizer as OK left it does to each tone.
  std::ofstream(gWork + "/response.txt") << BandResponseDb(ObjectEq(o), 170.0) << " "
                                         << BandResponseDb(ObjectEq(o), 3000.0) << "\n";

  // The object editor's OK, then S saves; the project opened again holds
  // the equalizer as OK left it.
  if (HWND e = GetObjectEditorWindow()) {
    Xdo(At(editor, InDialog(e, IDOK)) + " click 1");
    PumpUntil([&] { return GetObjectEditorWindow() == nullptr; });
  }
  Xdo("windowactivate --sync " + w.id);
  view->SetFocus();
  Settle();
  vip->pi_Changes = 1;
  Xdo("key --window " + w.id + " s");
  ASSERT_TRUE(PumpUntil([&] { return vip->pi_Changes == 0; }, 30)) << "S saved nothing";
  std::string path;
  for (const auto& f : std::filesystem::directory_iterator(gWork)) {
    std::string ext = f.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".VIP") path = f.path().string();
  }
  ASSERT_FALSE(path.empty()) << "no project file in " << gWork;
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  if (CFrameWnd* f = GetProjectFrame(vip)) f->SendMessage(WM_CLOSE, 0, 0);
  Settle();
  host::test::TakeMessageBoxRecords();
  LONG code = 0;
  ProjektInfo* back = OpenMediaFile(path.c_str(), 1, 1, nullptr, &code, 0);
  ASSERT_NE(back, nullptr) << code;
  PlayListEntry* kept = FirstEntry<PlayListEntry>(&Track(back, 0)->si_Objects);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(ObjectEq(kept), nullptr);
  EXPECT_NEAR(ObjectEq(kept)->GetParameterValueById(kBand), 12.5f, 1e-3);
  EXPECT_NE(kept->ple_FXChains[0]->FindFirstEff(80, FIND_VISIBLE), nullptr) << "the compressor is kept too";
  // Closed again, for the next test.
  back->pi_Changes = 0;
  back->pi_Edited = 0;
  if (CFrameWnd* f = GetProjectFrame(back)) f->SendMessage(WM_CLOSE, 0, 0);
  Settle();
  host::test::TakeMessageBoxRecords();
}

}  // namespace

namespace {

// The pixels of a control's rectangle in the rack's X window (0xRRGGBB),
// empty when they cannot be read.
std::vector<long> RegionPixels(const std::string& window, const RECT& r) {
  const std::string t = Capture("import -window " + window + " -crop " + std::to_string(r.right - r.left) + "x" +
                                std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+" +
                                std::to_string(r.top) + " +repage -depth 8 txt:-");
  std::vector<long> px;
  for (size_t at = t.find('#'); at != std::string::npos; at = t.find('#', at + 1))
    px.push_back(std::strtol(t.substr(at + 1, 6).c_str(), nullptr, 16));
  return px;
}

int Differing(const std::vector<long>& a, const std::vector<long>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Plays the project from the rack and waits until the display's region
// differs from what it showed before in at least `pixels` pixels (and the
// Play button shows playing); then Stop (and the button shows it). What
// went wrong, or "".
std::string PlayAndWatch(DialogUser& u, CAudioFXRack* rack, const RackCtrl& display, const std::string& shots,
                         int pixels) {
  const std::vector<long> before = RegionPixels(u.Window(), display.rect);
  if (before.empty()) return "no pixels of the display";
  Shot(shots + "-before.png");
  if (!Click(u, rack->buttons[2]) || !xsession::WaitFor([] { return IsPlaying(); }, 10000))
    return "Play started nothing (button " + std::to_string(rack->buttons[2].on) + ", space state " +
           std::to_string(GetSpaceKeyState()) + ")";
  if (!xsession::WaitFor([&] { return rack->buttons[2].on == 1; }, 10000)) return "the Play button does not show playing";
  int changed = 0;
  const bool drawn = xsession::WaitFor([&] {
    changed = Differing(before, RegionPixels(u.Window(), display.rect));
    return changed >= pixels;
  }, 20000);
  Shot(shots + "-playing.png");
  Capture("import -window " + u.Window() + " " + gWork + "/" + shots + "-rack-playing.png");
  if (!drawn) return "the display changed in " + std::to_string(changed) + " pixels while playing";
  if (!Click(u, rack->buttons[3]) || !xsession::WaitFor([] { return !IsPlaying(); }, 10000)) return "Stop did not stop";
  if (!xsession::WaitFor([&] { return rack->buttons[2].on == 0; }, 10000)) return "the Play button still shows playing";
  return "";
}

// The rack from the object editor's Sound FX: Play (a tone of 300 Hz on the
// left, 450 Hz on the right, at -3 dB) draws the enhancer's
// stereo display and moves its meters; the rack from an insert slot given
// the denoiser: Play draws the playing spectra over its noise print.
TEST(FxRackEndToEnd, TheStereoDisplayAndTheDenoisersSpectrumShowWhatPlays) {
  ProjektInfo* wave =
      LoadWaveProject((gWork + "/loud.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("show.vip", 7);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, wave);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  SetMixerVip(vip);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("show")};
  ASSERT_FALSE(w.id.empty());
  Xdo("windowactivate --sync " + w.id);
  Settle();
  Shot("show-project.png");
  std::string editor;
  HWND dialog = nullptr;
  // The editor keeps its page: after an earlier test it opens as Maxi.
  if (!OpenObjectEditorMaxi(vip, view, w, &editor, &dialog)) {
    ASSERT_EQ(GetObjectEditorTemplate(), 2165) << "no object editor";
    dialog = GetObjectEditorWindow();
    ASSERT_NE(dialog, nullptr);
    char caption[128] = "";
    GetWindowText(dialog, caption, sizeof caption);
    const std::string title = std::string(caption).substr(0, std::string(caption).find(' '));
    editor = Capture("xdotool search --name '^" + title + "' | tail -1");
    ASSERT_FALSE(editor.empty());
    Xdo("windowfocus --sync " + editor);
    Settle();
  }

  std::string failure;
  int meter = 0;
  DialogUser user;
  user.Start("^FX Rack$", [&](DialogUser& u) {
    CAudioFXRack* rack = nullptr;
    if (!xsession::WaitFor([&] { return (rack = OpenFXRack()) && rack->enhancer && rack->shown; }, 10000)) {
      failure = "the rack shows no stereo enhancer";
      return;
    }
    u.Settled();
    const RackCtrl* display = rack->enhancer->display;
    if (!display || !display->placed) {
      failure = "the enhancer has no stereo display";
      return;
    }
    // A tone of its own on each channel: the points spread over the area.
    failure = PlayAndWatch(u, rack, *display, "stereo", 40);
    meter = rack->enhancer->Find("PeakMeterLeft")->position;
    if (failure.empty() && Click(u, rack->buttons[0])) u.WaitClosed();
  });
  Xdo(At(editor, InDialog(dialog, IDC_OE_SOUND_FX)) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return user.Finished(); }, 120));
  user.Join();
  Settle();
  ASSERT_TRUE(failure.empty()) << failure;
  EXPECT_TRUE(user.Closed());
  EXPECT_GT(meter, 11) << "the enhancer's meter stayed below -50 dB";

  // The first insert slot's list: its first effect is the denoiser.
  dialog = GetObjectEditorWindow();
  ASSERT_NE(dialog, nullptr);
  DialogUser denoiser;
  denoiser.Start("^FX Rack$", [&](DialogUser& u) {
    CAudioFXRack* rack = nullptr;
    if (!xsession::WaitFor([&] { return (rack = OpenFXRack()) && rack->denoiser && rack->shown; }, 10000)) {
      failure = "the rack shows no denoiser";
      return;
    }
    u.Settled();
    const RackCtrl* spectrum = rack->denoiser->Find("SpectrumDisplay");
    if (!spectrum || !spectrum->placed) {
      failure = "the denoiser has no spectrum display";
      return;
    }
    failure = PlayAndWatch(u, rack, *spectrum, "spectrum", 20);
    // A double click on the print view opens the denoiser's editor over the
    // rack; Escape closes it and the rack stays.
    if (failure.empty()) {
      const POINT c = Centre(*spectrum);
      u.Do("mousemove --window " + u.Window() + " " + std::to_string(c.x) + " " + std::to_string(c.y) +
           " click --repeat 2 --delay 60 1");
      const std::string editor = xsession::FindWindowByTitle("^Noise Reduction$", 10000);
      if (editor.empty()) {
        failure = "a double click on the print view opened no editor";
      } else {
        u.Settled();
        Shot("denoiser-editor.png");
        xsession::XdotoolLine("key --window " + editor + " Escape");
        if (!xsession::WaitFor([&] { return xsession::FindWindowByTitle("^Noise Reduction$", 0).empty(); }, 10000))
          failure = "Escape did not close the denoiser's editor";
        else if (!rack->shown)
          failure = "the rack closed with the denoiser's editor";
      }
    }
    if (failure.empty() && Click(u, rack->buttons[0])) u.WaitClosed();
  });
  // Dropped, the list's second row (below "No Effect") is the denoiser.
  HWND slot = GetDlgItem(dialog, IDC_OE_FX_SLOT1);
  ASSERT_NE(slot, nullptr);
  Xdo(At(editor, InDialog(dialog, IDC_OE_FX_SLOT1)) + " click 1");
  Settle();
  RECT box{};
  GetClientRect(slot, &box);
  const int row = static_cast<int>(SendMessage(slot, CB_GETITEMHEIGHT, 0, 0));
  Xdo(At(editor, InXWindow(dialog, slot, POINT{box.right / 2, box.bottom + row + row / 2 + 1})) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return denoiser.Finished(); }, 120));
  denoiser.Join();
  Settle();
  ASSERT_TRUE(failure.empty()) << failure;
  EXPECT_TRUE(denoiser.Closed());
  if (HWND e = GetObjectEditorWindow()) {
    Xdo(At(editor, InDialog(e, IDOK)) + " click 1");
    PumpUntil([&] { return GetObjectEditorWindow() == nullptr; });
  }
}

}  // namespace
