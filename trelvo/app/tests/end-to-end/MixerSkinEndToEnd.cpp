// The mixer's skins on a real display (run by mixer-skin-end-to-end.sh under
// Xvfb, the program and its pictures in a folder of the run's own), driven
// by X events: a VIP of two tracks with View > Mixer open in the default
// skin; Options > General/Directories... and its "Mixer" skin list choose
// "Slate": the mixer opens again in that skin (its dark background on the
// screen). In layout-edit mode (Ctrl+Shift+Alt+M) track 1's fader is
// clicked, moved three pixels right with Ctrl+Right and the layout saved
// with Ctrl+Home: the skin's "mixer.ini" places the fader there, and a
// second save writes the same bytes. Then "Studio" clicked in the list: the
// mixer shows its gradient background and filled value boxes on the screen;
// "Walnut" clicked: the mixer is drawn part by part from its pictures, then
// at zoom 0.5 by its window's size; "Zinc" clicked, a third track added by
// the arrangement's Track menu and the mixer widened: the column without a
// strip shows the skin's empty column.
// Screenshots go to $E2E_WORK.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/kernel/Modules.h"
#include "host/mm/Timer.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/SystemOptions.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/SkinLayout.h"

CVex4App gApp;

namespace {

// The mean brightness (0 to 1) of what the server shows of the X window.
double Brightness(const std::string& window, const std::string& name) {
  const std::string png = gWork + "/" + name;
  Capture("import -window " + window + " " + png);
  return std::atof(Capture("convert " + png + " -colorspace Gray -format '%[fx:mean]' info:").c_str());
}

std::atomic<bool> gPlaced{false};
std::string gListPoint, gOkPoint, gRowPoint;
int gRow = 0, gMode = 0;
std::atomic<bool> gReopened{false};
HWND gBefore = nullptr;
ProjektInfo* gVip = nullptr;

std::string MixerBackground(ProjektInfo* vip) {
  SctrlControl* w = GetMixerRoot(vip);
  return w && w->bitmaps[0] ? w->bitmaps[0]->fileName : "";
}

// The program's popup menus on the screen.
int ShownPopups() {
  int n = 0;
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) ++n;
  return n;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The "bbox=" line of the first section `name` with `track`, or "".
std::string SectionBox(const std::string& text, const std::string& header) {
  const size_t at = text.find(header);
  if (at == std::string::npos) return "";
  const size_t box = text.find("bbox=", at);
  return box == std::string::npos ? "" : text.substr(box, text.find('\n', box) - box);
}

// Options > General/Directories..., the "Mixer" list dropped by a click and
// its row `row` (from 0) clicked, then OK: the mixer opens again with the
// background mode `mode`.
void ChooseSkinByClick(const std::string& frame, int row, int mode, const char* shot) {
  gPlaced = false;
  gReopened = false;
  gRow = row;
  gMode = mode;
  const UINT_PTR finder = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND d = FindWindow(nullptr, "Paths");
    if (gPlaced || !d || !IsWindowVisible(d) || !GetDlgItem(d, IDC_SYS_SKIN_MIXER)) return;
    POINT origin{0, 0};
    ClientToScreen(d, &origin);
    RECT list{}, ok{};
    GetWindowRect(GetDlgItem(d, IDC_SYS_SKIN_MIXER), &list);
    GetWindowRect(GetDlgItem(d, IDOK), &ok);
    const int x = (list.left + list.right) / 2 - origin.x, y = (list.top + list.bottom) / 2 - origin.y;
    const int height = static_cast<int>(SendDlgItemMessage(d, IDC_SYS_SKIN_MIXER, CB_GETITEMHEIGHT, 0, 0));
    gListPoint = std::to_string(x) + " " + std::to_string(y);
    // The dropped list starts under the field: the middle of the row.
    gRowPoint = std::to_string(x) + " " + std::to_string(list.bottom - origin.y + gRow * height + height / 2 + 1);
    gOkPoint = std::to_string((ok.left + ok.right) / 2 - origin.x) + " " + std::to_string((ok.top + ok.bottom) / 2 - origin.y);
    gPlaced = true;
  });
  gBefore = GetMixerWindow(gVip);
  std::thread user([&] {
    Xdo("mousemove --window " + frame + " 366 9 click 1");
    if (!xsession::WaitFor([] { return ShownPopups() == 1; }, 10000)) return;
    Xdo("mousemove --window " + frame + " 380 31 click 1");
    const std::string paths = XWindowTitled("^Paths$");
    if (paths.empty() || !xsession::WaitFor([] { return gPlaced.load(); }, 10000)) return;
    Xdo("mousemove --window " + paths + " " + gListPoint + " click 1");
    Shot(shot);
    Xdo("mousemove --window " + paths + " " + gRowPoint + " click 1");
    if (!xsession::WaitFor([] { return gReopened.load(); }, 10000)) return;
    Xdo("mousemove --window " + paths + " " + gOkPoint + " click 1");
  });
  const UINT_PTR watcher = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
    if (IsMixerWindowOpen() && GetMixerWindow(gVip) != gBefore && GetMixerRoot(gVip)->backgroundMode == gMode)
      gReopened = true;
  });
  const bool chosen = PumpUntil([&] { return !FindWindow(nullptr, "Paths") && gPlaced && gReopened; }, 30);
  user.join();
  KillTimer(nullptr, finder);
  KillTimer(nullptr, watcher);
  ASSERT_TRUE(chosen) << "the mixer's skin is \"" << g_Settings.MixerSkin << "\"";
}

TEST(MixerSkin, ChosenInTheOptionsAndItsLayoutSavedInLayoutEditMode) {
  MixerSession s;
  ASSERT_NO_FATAL_FAILURE(OpenSineAndNoiseMixer("skins.vip", 3, &s));
  ProjektInfo* vip = s.vip;
  Settle();
  ASSERT_EQ(MixerBackground(vip), "vex_marmor4.bmp");
  const double marble = Brightness(s.window, "skin-default.png");
  Shot("skin-default-screen.png");

  // Options > General/Directories...: the "Mixer" list of the folder page
  // opened by a click, the entry after "Default" taken, then OK.
  const std::string frame = XWindowTitled("^Quarn Trelvo");
  ASSERT_FALSE(frame.empty());
  // The dialog runs its modal loop on this thread: a timer of the thread
  // reads where its list lies once it shows.
  gPlaced = false;
  const UINT_PTR finder = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND d = FindWindow(nullptr, "Paths");
    if (gPlaced || !d || !IsWindowVisible(d) || !GetDlgItem(d, IDC_SYS_SKIN_MIXER)) return;
    POINT origin{0, 0};
    ClientToScreen(d, &origin);
    auto middle = [&](int id) {
      RECT r{};
      GetWindowRect(GetDlgItem(d, id), &r);
      return std::to_string((r.left + r.right) / 2 - origin.x) + " " + std::to_string((r.top + r.bottom) / 2 - origin.y);
    };
    gListPoint = middle(IDC_SYS_SKIN_MIXER);
    gOkPoint = middle(IDOK);
    gPlaced = true;
  });
  std::atomic<bool>& placed = gPlaced;
  const std::string& listPoint = gListPoint;
  std::thread user([&] {
    Xdo("mousemove --window " + frame + " 366 9 click 1");
    if (!xsession::WaitFor([] { return ShownPopups() == 1; }, 10000)) return;
    Shot("skin-options-menu.png");
    Xdo("mousemove --window " + frame + " 380 31 click 1");
    const std::string paths = XWindowTitled("^Paths$");
    if (paths.empty() || !xsession::WaitFor([&] { return placed.load(); }, 10000)) return;
    Xdo("mousemove --window " + paths + " " + listPoint + " click 1");
    Shot("skin-list.png");
    Xdo("key --window " + paths + " Down");
    Xdo("key --window " + paths + " Return");
    // The mixer opens again over the dialog, which OK then closes.
    if (!xsession::WaitFor([] { return gReopened.load(); }, 10000)) return;
    Shot("skin-reopened-screen.png");
    Xdo("mousemove --window " + paths + " " + gOkPoint + " click 1");
  });
  const HWND before = s.mixer;
  gBefore = before;
  gVip = vip;
  const UINT_PTR watcher = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
    if (IsMixerWindowOpen() && GetMixerWindow(gVip) != gBefore && MixerBackground(gVip) == "slate_tile.bmp")
      gReopened = true;
  });
  const bool reopened = PumpUntil(
      [&] {
        return !FindWindow(nullptr, "Paths") && placed && gReopened;
      },
      30);
  user.join();
  KillTimer(nullptr, finder);
  KillTimer(nullptr, watcher);
  ASSERT_TRUE(reopened) << "the mixer shows " << MixerBackground(vip) << ", skin chosen \"" << g_Settings.MixerSkin
                        << "\"";
  EXPECT_STREQ(g_Settings.MixerSkin, "Slate");
  s.mixer = GetMixerWindow(vip);
  s.window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(s.window.empty());
  Settle();
  double slate = 1;
  EXPECT_TRUE(PumpFor([&] { return (slate = Brightness(s.window, "skin-slate.png")) < marble - 0.15; }))
      << "mean brightness " << slate << " in Slate, " << marble << " in the default skin";
  Shot("skin-slate-screen.png");

  // Layout-edit mode, track 1's fader focused by a click and moved by keys.
  SctrlControl* fader = SctrlFind(GetStripGroup(vip, 0), 200, 0, -1);
  ASSERT_NE(fader, nullptr);
  const int x = fader->relX, y = fader->relY, w = fader->width, h = fader->height;
  // The keyboard back to the mixer from the closed dialog: a click on its
  // background (the empty foot of the head group).
  ASSERT_TRUE(Xdo(MoveTo(s.window, InMixer(s.mixer, 10, 572)) + " click 1"));
  Settle();
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == s.mixer; })) << "the click gave the mixer no keyboard";
  ASSERT_TRUE(Xdo("key --window " + s.window + " ctrl+shift+alt+m"));
  Settle();
  ASSERT_TRUE(PumpUntil([&] { return (GetMixerRoot(vip)->editFlags & (1u << 5)) != 0; })) << "no layout-edit mode";
  const POINT middle = InMixer(s.mixer, fader->x + fader->width / 2, fader->y + fader->height / 2);
  ASSERT_TRUE(Xdo(MoveTo(s.window, middle) + " click 1"));
  Settle();
  ASSERT_TRUE(PumpUntil([&] { return GetMixerRoot(vip)->focused == fader; })) << "the click focused no fader";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Xdo("key --window " + s.window + " ctrl+Right"));
    Settle();
  }
  ASSERT_TRUE(PumpUntil([&] { return fader->relX == x + 3; })) << "the fader stands at " << fader->relX;
  const std::string file = std::string(GetBitmapFolder()) + "Slate/mixer.ini";
  const ino_t old = Inode(file);
  ASSERT_TRUE(Xdo("key --window " + s.window + " ctrl+Home"));
  ASSERT_TRUE(PumpUntil([&] { return Inode(file) != old; })) << "no layout written to " << file;
  Settle();
  Shot("skin-saved-screen.png");
  const std::string first = host::test::ReadWholeFile(file);
  char box[80];
  std::snprintf(box, sizeof box, "bbox= %4d,%4d,%4d,%4d", x + 3, y, x + 3 + w, y + h);
  EXPECT_EQ(SectionBox(first, "[VOLUME_FADER]\ntrack=    0\n"), box);
  EXPECT_NE(first.find("bitmap0=slate_tile.bmp\n"), std::string::npos);
  const ino_t second = Inode(file);
  ASSERT_TRUE(Xdo("key --window " + s.window + " ctrl+Home"));
  ASSERT_TRUE(PumpUntil([&] { return Inode(file) != second; })) << "the second save wrote nothing";
  EXPECT_EQ(host::test::ReadWholeFile(file), first);
  ASSERT_TRUE(Xdo("key --window " + s.window + " ctrl+shift+alt+m"));
  Settle();

  // "Studio" clicked in the list (its third row): the mixer opens again with
  // the gradient background, each part in its own bands and the value boxes
  // filled with the skin's value colour.
  ASSERT_NO_FATAL_FAILURE(ChooseSkinByClick(frame, 2, 8, "skin-list-studio.png"));
  EXPECT_STREQ(g_Settings.MixerSkin, "Studio");
  s.mixer = GetMixerWindow(vip);
  s.window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(s.window.empty());
  Settle();
  SctrlControl* root = GetMixerRoot(vip);
  SctrlControl* head = GetMixerPart(root, 700);
  SctrlControl* tail = GetMixerPart(root, 703);
  SctrlControl* volume = SctrlFind(GetStripGroup(vip, 0), 200, 0, -1);
  ASSERT_TRUE(head && tail && volume);
  // What the server shows at a place of the mixer.
  auto shown = [&](int x, int y) {
    const POINT p = InMixer(s.mixer, x, y);
    const std::string png = gWork + "/skin-studio.png";
    Capture("import -window " + s.window + " " + png);
    return Capture("convert " + png + " -format '%[pixel:p{" + std::to_string(p.x) + "," + std::to_string(p.y) +
                   "}]' info:");
  };
  EXPECT_TRUE(PumpFor([&] { return shown(head->x + 2, 0) == "srgb(200,210,225)"; }))
      << "the head's top shows " << shown(head->x + 2, 0);
  EXPECT_EQ(shown(head->x + 2, 96), "srgb(205,220,205)");
  EXPECT_EQ(shown(tail->x + 2, 0), "srgb(190,190,200)");
  EXPECT_EQ(shown(volume->x + volume->boxX + 1, volume->y + volume->boxY + 1), "srgb(245,245,235)");
  Shot("skin-studio-screen.png");

  // "Walnut" (the fourth row): each part of the mixer from its own picture,
  // the head, the strip pair, the master and the tail in their shades.
  ASSERT_NO_FATAL_FAILURE(ChooseSkinByClick(frame, 3, 4, "skin-list-walnut.png"));
  EXPECT_STREQ(g_Settings.MixerSkin, "Walnut");
  s.mixer = GetMixerWindow(vip);
  s.window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(s.window.empty());
  Settle();
  root = GetMixerRoot(vip);
  head = GetMixerPart(root, 700);
  SctrlControl* tracks = GetMixerPart(root, 701);
  SctrlControl* master = GetMixerPart(root, 702);
  tail = GetMixerPart(root, 703);
  ASSERT_TRUE(head && tracks && master && tail);
  // The colour the server shows at a place, within the grain of a shade.
  auto near = [&](int x, int y, int r, int g, int b) {
    const POINT p = InMixer(s.mixer, x, y);
    const std::string png = gWork + "/skin-walnut.png";
    Capture("import -window " + s.window + " " + png);
    int R = -1, G = -1, B = -1;
    const std::string at = Capture("convert " + png + " -format '%[fx:int(255*p{" + std::to_string(p.x) + "," +
                                   std::to_string(p.y) + "}.r)] %[fx:int(255*p{" + std::to_string(p.x) + "," +
                                   std::to_string(p.y) + "}.g)] %[fx:int(255*p{" + std::to_string(p.x) + "," +
                                   std::to_string(p.y) + "}.b)]' info:");
    std::sscanf(at.c_str(), "%d %d %d", &R, &G, &B);
    return std::abs(R - r) <= 7 && std::abs(G - g) <= 7 && std::abs(B - b) <= 7;
  };
  EXPECT_TRUE(PumpFor([&] { return near(head->x + 3, 2, 196, 160, 115); })) << "the head's wood";
  EXPECT_TRUE(near(tracks->x + 3, 2, 214, 180, 135)) << "the strips' wood";
  EXPECT_TRUE(near(master->x + 3, 2, 176, 136, 92)) << "the master's wood";
  EXPECT_TRUE(near(tail->x + 3, 2, 188, 148, 104)) << "the tail's wood";
  // An AUX knob's body comes with the strips' picture: its ring's lowest
  // point on the screen.
  SctrlControl* aux = SctrlFind(GetStripGroup(vip, 1), 202, 1, 0);
  ASSERT_NE(aux, nullptr);
  EXPECT_TRUE(near(aux->x + 16, aux->y + 31, 40, 40, 45)) << "track 2's AUX knob";
  Shot("skin-walnut-screen.png");

  // The mixer made half as high by its window's size (as a window manager
  // resizes it): zoom 0.5, each part's wood and the AUX knob's body at half
  // their places.
  RECT client{};
  GetClientRect(s.mixer, &client);
  const int fullWidth = client.right;
  ASSERT_TRUE(Xdo("windowsize " + s.window + " " + std::to_string(fullWidth / 2) + " 290"));
  ASSERT_TRUE(PumpUntil([&] { return std::abs(GetMixerRoot(vip)->zoomY - 0.5) < 0.01; }))
      << "the mixer's zoom is " << GetMixerRoot(vip)->zoomY;
  Settle();
  auto half = [&](int x, int y, int r, int g, int b) { return near(x / 2, y / 2, r, g, b); };
  EXPECT_TRUE(PumpFor([&] { return half(head->x + 5, 4, 196, 160, 115); })) << "the head's wood at zoom 0.5";
  EXPECT_TRUE(half(tracks->x + 5, 4, 214, 180, 135)) << "the strips' wood at zoom 0.5";
  EXPECT_TRUE(half(master->x + 5, 4, 176, 136, 92)) << "the master's wood at zoom 0.5";
  // (The tail's buttons start 5 units in.)
  EXPECT_TRUE(half(tail->x + 2, 4, 188, 148, 104)) << "the tail's wood at zoom 0.5";
  EXPECT_TRUE(half(aux->x + 16, aux->y + 30, 40, 40, 45)) << "track 2's AUX knob at zoom 0.5";
  Shot("skin-walnut-half-screen.png");

  // "Zinc" (the fifth row): one sheet behind the whole mixer. A third track
  // added from the arrangement's Track menu ("&Add one Track") and the
  // mixer widened by a pair: its fourth column holds no strip and shows the
  // skin's empty column, a dark recess.
  ASSERT_NO_FATAL_FAILURE(ChooseSkinByClick(frame, 4, 0, "skin-list-zinc.png"));
  EXPECT_STREQ(g_Settings.MixerSkin, "Zinc");
  std::thread adder([&] {
    Xdo("mousemove --window " + frame + " 129 9 click 1");
    if (!xsession::WaitFor([] { return ShownPopups() == 1; }, 10000)) return;
    Xdo("key a");
    Xdo("key Return");
  });
  const bool added = PumpUntil([&] { return GetMixerRoot(vip)->scrollRange == 3 && ShownPopups() == 0; }, 30);
  adder.join();
  ASSERT_TRUE(added) << "the mixer shows " << GetMixerRoot(vip)->scrollRange << " strips";
  s.mixer = GetMixerWindow(vip);
  s.window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(s.window.empty());
  Settle();
  root = GetMixerRoot(vip);
  const double zoom = root->zoomY;
  GetClientRect(s.mixer, &client);
  const int wider = client.right + static_cast<int>(g_MixerGeometry.trackWidth * zoom);
  ASSERT_TRUE(Xdo("windowsize " + s.window + " " + std::to_string(wider) + " " + std::to_string(client.bottom)));
  ASSERT_TRUE(PumpUntil([&] { return GetMixerRoot(vip)->columnsVisible == 4; }))
      << "the mixer shows " << GetMixerRoot(vip)->columnsVisible << " columns";
  Settle();
  tracks = GetMixerPart(root, 701);
  ASSERT_TRUE(tracks && tracks->bitmaps[2]);
  // The fourth column's middle, in the recess (window units of the mixer).
  const int cx = tracks->x + 2 * g_MixerGeometry.trackWidth - 30, cy = 305;
  auto zinc = [&](int r, int g, int b) {
    return near(static_cast<int>(cx * zoom), static_cast<int>(cy * zoom), r, g, b);
  };
  EXPECT_TRUE(PumpFor([&] { return zinc(82, 86, 94); })) << "the empty column's recess";
  // The third strip's AUX knob has its body (its ring's lowest point).
  aux = SctrlFind(GetStripGroup(vip, 2), 202, 2, 0);
  ASSERT_NE(aux, nullptr);
  EXPECT_TRUE(near(static_cast<int>((aux->x + 16) * zoom), static_cast<int>((aux->y + 30) * zoom), 40, 40, 45))
      << "track 3's AUX knob";
  // The third strip's own half of that column is no recess.
  EXPECT_FALSE(near(static_cast<int>((cx - 60) * zoom), static_cast<int>(cy * zoom), 82, 86, 94))
      << "the third strip's half is a recess too";
  Shot("skin-zinc-screen.png");
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

}  // namespace
