// The FX rack and its modules: module ids, the rack's bands, results, keys
// and help, the shared value functions, and each module's rules, driven on
// real effects in a real chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/AudioEffects/GraphicEq.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Display.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/UniButton.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/skin/FxRackDisplays.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/skin/FxRackModules.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

namespace fs = std::filesystem;

// Layout keys by (section, key), letter case of the section ignored as the
// profile reader does.
class MapLayout : public RackLayout {
 public:
  std::map<std::pair<std::string, std::string>, std::vector<int>> keys;
  void Set(const std::string& s, const std::string& k, std::vector<int> v) { keys[{Lower(s), k}] = std::move(v); }
  bool Values(const char* section, const char* key, int* v, int count) const override {
    auto it = keys.find({Lower(section), key});
    if (it == keys.end()) return false;
    for (int i = 0; i < count; ++i) v[i] = i < static_cast<int>(it->second.size()) ? it->second[i] : 0;
    return true;
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
};

// Bitmaps of 60 x 200 whose rows tell where they came from (row y has
// green y), in a folder of their own.
struct RackFolder {
  fs::path dir;
  explicit RackFolder(const fs::path& where) : dir(where) {
    fs::create_directories(dir);
    skintest::WriteBmp((dir / "FXRack_bg.bmp").string(), 60, 200, [](int, int y) { return RGB(10, y, 0); });
    skintest::WriteBmp((dir / "FXRack_dn.bmp").string(), 60, 200, [](int, int y) { return RGB(200, y, 0); });
  }
  ~RackFolder() {
    std::error_code ec;
    fs::remove(dir / "FXRack_bg.bmp", ec);
    fs::remove(dir / "FXRack_dn.bmp", ec);
  }
  std::string folder() const { return dir.string() + "/"; }
};

MapLayout BandLayout() {
  MapLayout l;
  l.Set("equalizer", "border", {0, 0, 60, 50});
  l.Set("compressor", "border", {0, 50, 60, 80});
  l.Set("audiofxrack", "border", {0, 180, 60, 200});
  l.Set("audiofxrack", "OKBtn", {5, 182, 25, 195});
  l.Set("equalizer", "EQBand1", {5, 5, 10, 45});
  return l;
}

// A chain holding effects of the given types.
struct Chain {
  CAudioEffChain* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  explicit Chain(std::initializer_list<LONG> types) {
    // Switched on as the rack's callers put them in a chain.
    for (LONG t : types) {
      CAudioEffect* e = CreateAudioEffect(t);
      e->SwitchOn(1, 0, 0);
      chain->AddEffect(e);
    }
  }
  ~Chain() { chain->CloseEffect(); }
  CAudioEffect* Find(LONG category) { return chain->FindFirstEff(category, FIND_VISIBLE); }
};

// A rack with no pictures or layout: its modules built as the first show
// builds them.
struct Rack {
  MapLayout layout;
  std::unique_ptr<CAudioFXRack> rack;
  Rack(CAudioEffChain* chain, std::initializer_list<TModuleID> ids, const std::string& folder) {
    CModuleList list;
    for (TModuleID id : ids) list.Add(id);
    CAudioEffChain* slot = chain;
    rack = std::make_unique<CAudioFXRack>(&list, &slot, folder, &layout);
    rack->Build();
  }
};

class FxRackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = new RackFolder(fs::temp_directory_path() / ("fxrack-" + std::to_string(getpid()))); }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::path d = folder_->dir;
    delete folder_;
    fs::remove_all(d, ec);
  }
  void TearDown() override { host::test::TakeMessageBoxRecords(); }
  static RackFolder* folder_;
};
RackFolder* FxRackTest::folder_ = nullptr;

RackCtrl* Ctrl(CAudioFXModule* m, const char* element) {
  RackCtrl* c = m->Find(element);
  EXPECT_NE(c, nullptr) << element;
  return c;
}

// Presses a module's button as the window does: a toggle flips, then the
// rack routes the command.
void Press(CAudioFXRack* rack, CAudioFXModule* m, const char* element) {
  RackCtrl* c = Ctrl(m, element);
  if (!c) return;
  if (c->kind == RACK_TOGGLE) c->on = !c->on;
  rack->Command(c->id);
}

}  // namespace

// ---- Module ids and lists ---------------------------------------------------------------------

TEST(FxRackIds, TheModuleOfEachEffectType) {
  const std::pair<LONG, TModuleID> table[] = {{21, 2},  {24, 2},  {40, 2},  {46, 2},  {23, 0}, {62, 5},
                                              {122, 5}, {81, 3},  {84, 3},  {85, 3},  {86, 0}, {101, 1},
                                              {171, 8}, {200, 10}, {201, 9}, {202, 0}, {0, 0}, {121, 0}};
  for (auto [type, module] : table) EXPECT_EQ(GetModuleIdForEffect(type), module) << type;
}

TEST(FxRackIds, ListsKeepTheirOrderAndAnswerContains) {
  CModuleList list;
  list.Add(3);
  list.Add(1);
  EXPECT_EQ(list.At(0), 3);
  EXPECT_EQ(list.At(1), 1);
  EXPECT_EQ(ModuleListContains(&list, 1), 1);
  EXPECT_EQ(ModuleListContains(&list, 2), 0);
  EXPECT_EQ(ModuleListContains(nullptr, 1), 0);
}

// ---- Shared value functions -------------------------------------------------------------------

TEST(FxRackValues, ParseDecimalText) {
  const struct {
    const char* text;
    int ok;
    float value;
  } table[] = {{"12.5", 1, 12.5f}, {"-0.5", 1, -0.5f}, {".5", 1, 0.5f}, {"1a2", 1, 12.0f}, {"0", 0, 0},
               {"", 0, 0},         {".", 0, 0},        {"0.0", 1, 0.0f}, {"007", 1, 7.0f},  {"1\n2", 0, 0},
               {"12\r", 0, 0},     {"9\x1f", 0, 0},    {"99.9", 1, 99.9f},     {"1\t2", 1, 12.0f},     {" 50.0", 1, 50.0f}, {"abc", 0, 0}};
  for (const auto& row : table) {
    float v = -999;
    EXPECT_EQ(ParseDecimalText(row.text, &v), row.ok) << '"' << row.text << '"';
    if (row.ok) {
      EXPECT_FLOAT_EQ(v, row.value) << row.text;
    }
  }
  float v = 0;
  EXPECT_EQ(ParseDecimalText(nullptr, &v), 0);
  // Longer integers than the store holds are refused.
  EXPECT_EQ(ParseDecimalText(std::string(33, '9').c_str(), nullptr), 0);
  EXPECT_EQ(ParseDecimalText(std::string(32, '1').c_str(), &v), 1);
  EXPECT_FLOAT_EQ(v, 1.1111111e31f);
}

TEST(FxRackValues, PositionsOnTheScaleOf240) {
  CAudioEffect* eq = CreateAudioEffect(101);
  const std::pair<float, int> table[] = {{0.0f, 120}, {12.5f, 240}, {-12.5f, 0}, {6.25f, 180}};
  for (auto [value, position] : table) {
    eq->SetParameterValueById(0, value, 1, 0);
    EXPECT_EQ(GetParameterPosition(eq, 0), position) << value;
  }
  std::string name;
  GetParameterPosition(eq, 0, &name);
  EXPECT_FALSE(name.empty());
  SetParameterFromPosition(eq, 3, 240);
  EXPECT_NEAR(eq->GetParameterValueById(3), 12.5f, 1e-4);
  SetParameterFromPosition(eq, 3, 0);
  EXPECT_FLOAT_EQ(eq->GetParameterValueById(3), -12.5f);
  EXPECT_EQ(GetDefaultPosition(eq, 3), 120);
  EXPECT_EQ(GetParameterPosition(nullptr, 0), -1);
  EXPECT_EQ(GetParameterPosition(eq, 99), -1);
  eq->CloseEffect();
  // The empty effect takes no value.
  CAudioEffect* none = CreateAudioEffect(3);
  SetParameterFromPosition(none, 0, 240);
  EXPECT_EQ(GetEasyControlPosition(none, 0), 0);
  none->CloseEffect();
}

TEST(FxRackValues, ASnapshotRestoresZeroExactly) {
  Chain c({101});
  CAudioEffect* eq = c.Find(101);
  eq->SetParameterValueById(0, 0.0f, 1, 0);
  eq->SetParameterValueById(1, 7.5f, 1, 0);
  eq->SetUserState(USER_BYPASS, 1);
  EffectSnapshot s;
  TakeSnapshot(eq, &s);
  EXPECT_EQ(s.type, 101);
  eq->SetParameterValueById(0, 3.0f, 1, 0);
  CAudioEffect* slot = eq;
  EXPECT_EQ(RestoreSnapshot(c.chain, s, &slot), 10);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(c.Find(101), slot);  // a new effect in the chain's place
  EXPECT_EQ(slot->GetParameterValueById(0), 0.0f);
  EXPECT_NEAR(slot->GetParameterValueById(1), 7.5f, 1e-5);
  EXPECT_EQ(slot->GetUserState() & USER_BYPASS, USER_BYPASS);
}

TEST(FxRackValues, AttackScaleAndDecibelScale) {
  const std::pair<float, int> attack[] = {{20, 230}, {5, 169}, {1000, 400}, {100, 300}};
  for (auto [value, position] : attack) EXPECT_EQ(AttackKnobPosition(value), position) << value;
  EXPECT_NEAR(AttackKnobValue(300), 100.0f, 1e-3);
  EXPECT_NEAR(AttackKnobValue(0), 0.1f, 1e-6);
  EXPECT_NEAR(AttackKnobValue(500), 10000.0f, 0.1);
  const std::tuple<float, int, int> db[] = {{0, 60, 71},  {6, 79, 91},   {-50, 0, 11}, {3, 70, 81},
                                            {-3, 50, 61}, {-10, 30, 41}, {-20, 20, 31}, {-8, 35, 46},
                                            {-100, 0, 0}};
  for (auto [value, fader, meter] : db) {
    EXPECT_EQ(DbToFaderPosition(value), fader) << value;
    EXPECT_EQ(std::clamp(DbToScalePosition(value) + 11, 0, 102), meter) << value;
  }
  EXPECT_EQ(DbToScalePosition(NAN), 60);
  const std::pair<int, float> back[] = {{79, 5.7f}, {0, -50.0f}, {65, 1.5f}, {60, 0.0f}, {80, 6.0f}};
  for (auto [position, value] : back) EXPECT_NEAR(FaderPositionToDb(position), value, 1e-5) << position;
}

// ---- The rack ---------------------------------------------------------------------------------

TEST_F(FxRackTest, BandsStackInListOrderAboveTheRacksOwn) {
  MapLayout layout = BandLayout();
  Chain c({101, 84});
  CModuleList list;
  list.Add(3);
  list.Add(1);
  CAudioEffChain* slot = c.chain;
  CAudioFXRack rack(&list, &slot, folder_->folder(), &layout);
  ASSERT_TRUE(rack.BitmapsLoaded());
  ASSERT_EQ(rack.modules.size(), 2u);
  EXPECT_EQ(rack.modules[0]->GetModuleID(), 3);
  EXPECT_EQ(rack.modules[1]->GetModuleID(), 1);
  // Compressor rows 50-79 on top, then equalizer rows 0-49, then the rack's 180-199.
  EXPECT_EQ(rack.background.height, 30 + 50 + 20);
  auto green = [&](const RackImage& img, int y) { return img.pixels[static_cast<size_t>(y) * img.width * 3 + 1]; };
  EXPECT_EQ(green(rack.background, 0), 50);
  EXPECT_EQ(green(rack.background, 30), 0);
  EXPECT_EQ(green(rack.background, 80), 180);
  EXPECT_EQ(rack.pressed.pixels[2], 200);  // red of the pressed picture
  EXPECT_EQ(rack.modules[1]->band.top, 30);
  EXPECT_EQ(rack.modules[1]->dy, 30);
  EXPECT_EQ(rack.rackBand.top, 80);
  rack.Build();
  // Controls move with their band: band 1's fader at skin row 5 sits at 35.
  RackCtrl* band1 = rack.eq->Find("EQBand1");
  ASSERT_NE(band1, nullptr);
  EXPECT_EQ(band1->rect.top, 35);
  EXPECT_EQ(band1->id, 60500);
  EXPECT_EQ(rack.buttons[1].id, 60205);
  EXPECT_EQ(rack.buttons[1].rect.top, 182 - 180 + 80);
  // Help in the rack's band opens the last module's (the equalizer's) help;
  // in the compressor's band the compressor's; outside all none.
  EXPECT_EQ(rack.HelpAt(10, 90), 1);
  EXPECT_EQ(rack.lastHelp, 131973u + 1);
  EXPECT_EQ(rack.HelpAt(10, 10), 1);
  EXPECT_EQ(rack.lastHelp, 131973u + 3);
  rack.lastHelp = 0;
  EXPECT_EQ(rack.HelpAt(10, 150), 0);
  EXPECT_EQ(rack.lastHelp, 0u);
}

TEST_F(FxRackTest, ModulesWithoutAClassAndTheDenoiserWithoutASlot) {
  MapLayout layout = BandLayout();
  layout.Set("denoiser", "border", {0, 80, 60, 100});
  Chain c({203});
  CModuleList list;
  for (TModuleID id : {5, 4, 10}) list.Add(id);
  CAudioFXRack rack(&list, nullptr, folder_->folder(), &layout);
  EXPECT_TRUE(rack.modules.empty());
  EXPECT_EQ(rack.background.height, 20);  // only the rack's own band
  EXPECT_EQ(rack.HelpAt(5, 5), 0);        // no last module to ask
  CAudioEffChain* slot = c.chain;
  CAudioFXRack withSlot(&list, &slot, folder_->folder(), &layout);
  ASSERT_EQ(withSlot.modules.size(), 1u);
  EXPECT_NE(withSlot.denoiser, nullptr);
}

TEST_F(FxRackTest, MissingBitmapsAndTheResults) {
  MapLayout layout = BandLayout();
  CModuleList list;
  list.Add(1);
  CAudioFXRack none(&list, nullptr, folder_->folder() + "nothing/", &layout);
  EXPECT_FALSE(none.BitmapsLoaded());
  EXPECT_TRUE(none.modules.empty());
  // A cut-off or foreign picture counts as missing.
  {
    RackFolder bad(folder_->dir / "bad");
    const std::string bg = (bad.dir / "FXRack_bg.bmp").string();
    const std::string whole = host::test::ReadWholeFile(bg);
    for (const std::string& broken : {whole.substr(0, whole.size() / 2), std::string("BM") + std::string(60, '\xff'),
                                      std::string("GIF89a")}) {
      host::test::WriteWholeFile(bg, broken);
      CAudioFXRack cut(&list, nullptr, bad.folder(), &layout);
      EXPECT_FALSE(cut.BitmapsLoaded()) << broken.size();
    }
  }
  // The program's own run: without pictures in its bitmap folder the box
  // says so and the result is 2, and no rack stays open.
  const fs::path programBitmaps{std::string(GetBitmapFolder())};
  if (!fs::exists(programBitmaps / "FXRack_bg.bmp")) {
    Chain c({101});
    EXPECT_EQ(OpenFXRackModule(c.chain, 1, 1), 2);
    auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to load FXRack bitmaps.");
    EXPECT_EQ(OpenFXRack(), nullptr);
  }
  // OK, Close and WM_CLOSE.
  Chain c({101});
  Rack r(c.chain, {1}, folder_->folder());
  r.rack->Command(60205);
  EXPECT_EQ(r.rack->result(), 1);
  Rack r2(c.chain, {1}, folder_->folder());
  r2.rack->Command(60203);
  EXPECT_EQ(r2.rack->result(), 2);
  Rack r3(c.chain, {1}, folder_->folder());
  r3.rack->Command(60204);
  EXPECT_EQ(r3.rack->result(), 2);
  EXPECT_FALSE(r3.rack->shown);
}

TEST_F(FxRackTest, PlacementKeysAndFeeds) {
  const struct {
    RECT work;
    int height;
    POINT at;
  } table[] = {{{0, 0, 1024, 700}, 800, {0, 0}}, {{0, 0, 1024, 768}, 200, {0, 284}}, {{40, 30, 1024, 730}, 100, {40, 300}}};
  for (const auto& row : table) {
    const POINT p = CAudioFXRack::Placement(row.work, row.height);
    EXPECT_EQ(p.x, row.at.x);
    EXPECT_EQ(p.y, row.at.y);
  }
  // Feeds without a rack do nothing.
  EXPECT_EQ(NotifyFXRack(0, 0), 0);
  EXPECT_EQ(IsFXRackShown(), 0);
  EXPECT_EQ(GetStereoMeterDisplay(), nullptr);
  EXPECT_EQ(GetDenoiserSpectrumDisplay(), nullptr);
  UpdateFXRackMeters();
  SetFXRackLevels(-100, -100, -100, -100, 0, 0);
  CloseFXRack();
  // Keys: Enter and Space are the rack's; Tab only with a denoiser.
  Chain c({101, 203});
  Rack eq(c.chain, {1}, folder_->folder());
  EXPECT_EQ(eq.rack->Key(VK_RETURN), 1);
  EXPECT_EQ(eq.rack->Key(VK_TAB), 0);
  EXPECT_EQ(eq.rack->Key('A'), 0);
  Rack dn(c.chain, {10}, folder_->folder());
  EXPECT_EQ(dn.rack->Key(VK_TAB), 1);
}

TEST_F(FxRackTest, ASecondRunWhileOneIsOpenClosesItAndReturnsMinusOne) {
  // The rack runs with its pictures from the program's bitmap folder.
  RackFolder program{fs::path(std::string(GetBitmapFolder()))};
  Chain c({101});
  int inner = 0;
  bool shownInside = false;
  host::test::PushDialogScript(900, [&](HWND dialog) {
    shownInside = IsFXRackShown() == 1;
    EXPECT_EQ(NotifyFXRack(1, 0), 1);
    inner = OpenFXRackModule(c.chain, 1, 1);
    // The open rack was asked to close: run its messages.
    MSG m;
    while (PeekMessage(&m, dialog, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  });
  const int outer = OpenFXRackModule(c.chain, 1, 1);
  EXPECT_TRUE(shownInside);
  EXPECT_EQ(inner, -1);
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(OpenFXRack(), nullptr);
}

// ---- Equalizer --------------------------------------------------------------------------------

TEST_F(FxRackTest, EqualizerLinkMovesNeighboursByHalf) {
  Chain c({101});
  Rack r(c.chain, {1}, folder_->folder());
  CEQModule* m = r.rack->eq;
  ASSERT_NE(m, nullptr);
  CAudioEffect* eq = m->effect;
  auto set = [&](int band, int pos) { SetParameterFromPosition(eq, band, pos); };
  auto pos = [&](int band) { return GetParameterPosition(eq, band); };
  auto fader = [&](int band) { return 60500 + band; };
  Press(r.rack.get(), m, "LinkBandsBtn");
  // Band 5 (index 4) at 120 with 100 and 140 beside it; bands 3 and 7 stay.
  set(2, 120), set(3, 100), set(4, 120), set(5, 140), set(6, 120);
  const struct {
    int to, left, self, right;
  } drag[] = {{160, 120, 160, 160}, {200, 140, 200, 180}};
  for (const auto& step : drag) {
    r.rack->Fader(fader(4), step.to);
    EXPECT_EQ(pos(3), step.left);
    EXPECT_EQ(pos(4), step.self);
    EXPECT_EQ(pos(5), step.right);
  }
  EXPECT_EQ(pos(2), 120);
  EXPECT_EQ(pos(6), 120);
  EXPECT_EQ(Ctrl(m, "EQBand4")->position, 140);
  EXPECT_EQ(Ctrl(m, "PresetTxt")->text, "User def.");
  EXPECT_EQ(Ctrl(m, "TouchscreenRect")->points[5], 180);
  // Band 1: only bands 1 and 2 move.
  set(0, 120), set(1, 120), set(2, 120);
  r.rack->Fader(fader(0), 160);
  EXPECT_EQ(pos(0), 160);
  EXPECT_EQ(pos(1), 140);
  EXPECT_EQ(pos(2), 120);
  EXPECT_EQ(Ctrl(m, "TouchscreenRect")->points[0], 160);
  // A neighbour at 230 stops at 240, one at 10 at 0; band 10 is moved too.
  set(7, 230), set(8, 120), set(9, 120);
  EXPECT_EQ(m->OnFader(fader(8), 160), 1);
  EXPECT_EQ(pos(7), 240);
  EXPECT_EQ(pos(9), 140);
  set(8, 10), set(9, 120);
  r.rack->Fader(fader(9), 80);
  EXPECT_EQ(pos(8), 0);
  EXPECT_EQ(pos(9), 80);
  EXPECT_EQ(m->OnFader(60499, 100), 0);  // not one of its faders
  // Link off: only the fader's own band.
  Press(r.rack.get(), m, "LinkBandsBtn");
  set(2, 120), set(3, 120), set(4, 120);
  r.rack->Fader(fader(3), 200);
  EXPECT_EQ(pos(2), 120);
  EXPECT_EQ(pos(3), 200);
  EXPECT_EQ(pos(4), 120);
}

TEST_F(FxRackTest, EqualizerPowerKeepsABAndResetEndsOff) {
  Chain c({101});
  Rack r(c.chain, {1}, folder_->folder());
  CEQModule* m = r.rack->eq;
  RackCtrl* ab = Ctrl(m, "ABBtn");
  RackCtrl* link = Ctrl(m, "LinkBandsBtn");
  SetParameterFromPosition(m->effect, 2, 200);
  Press(r.rack.get(), m, "ABBtn");  // to B: the settings of create time
  EXPECT_EQ(ab->on, 1);
  EXPECT_EQ(GetParameterPosition(m->effect, 2), 120);
  Press(r.rack.get(), m, "powerswitch");
  EXPECT_EQ(ab->on, 0);
  EXPECT_FALSE(link->enabled);
  EXPECT_EQ(Ctrl(m, "PresetTxt")->text, "");
  EXPECT_TRUE(m->effect->GetUserState() & USER_OFF);
  Press(r.rack.get(), m, "powerswitch");
  EXPECT_EQ(ab->on, 1);
  EXPECT_TRUE(link->enabled);
  // A fader move switches an effect that was off on first.
  Press(r.rack.get(), m, "powerswitch");
  r.rack->Fader(60500, 100);
  EXPECT_EQ(Ctrl(m, "powerswitch")->on, 1);
  EXPECT_FALSE(m->effect->GetUserState() & (USER_OFF | USER_BYPASS));
  // Reset: preset 0 and switched off.
  Press(r.rack.get(), m, "ResetBtn");
  EXPECT_EQ(Ctrl(m, "powerswitch")->on, 0);
  EXPECT_TRUE(m->effect->GetUserState() & USER_OFF);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(GetParameterPosition(m->effect, b), 120) << b;
}

TEST_F(FxRackTest, PresetMenusListFromTheSecondPresetAndChooseInTheirModule) {
  Chain c({101, 84});
  Rack r(c.chain, {1, 3}, folder_->folder());
  CEQModule* eq = r.rack->eq;
  CCompressorModule* comp = r.rack->compressor;
  Press(r.rack.get(), eq, "PresetBtn");
  EXPECT_EQ(static_cast<LONG>(eq->menuNames.size()), eq->effect->GetPresetCount() - 1);
  EXPECT_EQ(eq->menuNames[0], eq->effect->PresetDisplayName(1));
  EXPECT_EQ(comp->firstPreset(), eq->firstPreset() + eq->presetCount());
  // The first entry of the second module's menu: its preset 1, the
  // equalizer untouched.
  SetParameterFromPosition(eq->effect, 0, 200);
  r.rack->Command(comp->firstPreset());
  EXPECT_EQ(GetParameterPosition(eq->effect, 0), 200);
  EXPECT_EQ(Ctrl(comp, "PresetTxt")->text, comp->effect->PresetDisplayName(1));
  r.rack->Command(eq->firstPreset() + 1);
  EXPECT_EQ(Ctrl(eq, "PresetTxt")->text, eq->effect->PresetDisplayName(2));
}

TEST_F(FxRackTest, EqualizerCurvePointsSetTheirBands) {
  Chain c({101});
  Rack r(c.chain, {1}, folder_->folder());
  CEQModule* m = r.rack->eq;
  RackCtrl* curve = Ctrl(m, "TouchscreenRect");
  curve->points[3] = 200;
  EXPECT_EQ(r.rack->Display(curve, 3), 0);  // the rack answers 0 and routes on
  EXPECT_EQ(GetParameterPosition(m->effect, 3), 200);
  EXPECT_EQ(Ctrl(m, "EQBand4")->position, 200);
  EXPECT_EQ(Ctrl(m, "PresetTxt")->text, "User def.");
  RackCtrl other;
  other.points.assign(10, 0);
  EXPECT_EQ(m->OnDisplay(&other, 3), 0);
  // Index -1 (a drag's start or end) brings the faders to the bands.
  SetParameterFromPosition(m->effect, 0, 40);
  EXPECT_EQ(m->OnDisplay(curve, -1), 1);
  EXPECT_EQ(Ctrl(m, "EQBand1")->position, 40);
  EXPECT_EQ(GetParameterPosition(m->effect, 3), 200);
  // A point index outside the ten changes nothing.
  curve->points[0] = 220;
  EXPECT_EQ(m->OnDisplay(curve, 10), 1);
  EXPECT_EQ(m->OnDisplay(curve, -2), 1);
  EXPECT_EQ(GetParameterPosition(m->effect, 0), 40);
}

// ---- Reverb and echo --------------------------------------------------------------------------

TEST_F(FxRackTest, EchoTempoDelays) {
  Chain c({24, 46});
  auto project = std::make_unique<ProjektInfo>();
  project->pi_Tempo = 120;
  SetActiveProject(project.get());
  Rack r(c.chain, {2}, folder_->folder());
  CReverbEchoModule* m = r.rack->reverbEcho;
  ASSERT_NE(m->echo, nullptr);
  const std::pair<int, float> table[] = {{2, 22050.0f}, {3, 11025.0f}, {1, 44100.0f}};  // entries of 48, 47, 49
  for (auto [entry, delay] : table) {
    r.rack->Command(m->firstPreset() + 7 + entry);
    EXPECT_EQ(m->echo->GetEffectType(), CReverbEchoModule::kEchoTypes[entry]);
    EXPECT_FLOAT_EQ(m->echo->GetParameterValueById(1), delay) << entry;
    EXPECT_EQ(Ctrl(m, "EchoPresetTxt")->text, GetAudioEffectTypeName(CReverbEchoModule::kEchoTypes[entry]));
  }
  // Without a project the type's own delay stays.
  SetActiveProject(nullptr);
  r.rack->Command(m->firstPreset() + 7 + 2);
  CAudioEffect* fresh = CreateAudioEffect(48);
  EXPECT_FLOAT_EQ(m->echo->GetParameterValueById(1), fresh->GetParameterValueById(1));
  fresh->CloseEffect();
  // A knob of "normal" keeps its name; of "no echo" says "User def.".
  r.rack->Command(m->firstPreset() + 7 + 4);
  r.rack->Knob(Ctrl(m, "EchoMixKnb")->id, 100);
  EXPECT_EQ(Ctrl(m, "EchoPresetTxt")->text, "normal");
  r.rack->Command(m->firstPreset() + 7);
  EXPECT_EQ(Ctrl(m, "EchoPresetTxt")->text, "None");
  r.rack->Knob(Ctrl(m, "EchoMixKnb")->id, 100);
  EXPECT_EQ(Ctrl(m, "EchoPresetTxt")->text, "User def.");
  EXPECT_EQ(GetParameterPosition(m->echo, 0), 100);
}

TEST_F(FxRackTest, ReverbEchoPowerBypassAndReset) {
  Chain c({24, 46});
  Rack r(c.chain, {2}, folder_->folder());
  CReverbEchoModule* m = r.rack->reverbEcho;
  Press(r.rack.get(), m, "ReverbBypassBtn");
  EXPECT_TRUE(m->reverb->GetUserState() & USER_BYPASS);
  Press(r.rack.get(), m, "PowerBtn");
  for (const char* e : {"ReverbPresetTxt", "EchoPresetTxt"}) EXPECT_EQ(Ctrl(m, e)->text, "") << e;
  for (const char* e : {"ReverbBypassBtn", "ReverbABBtn", "EchoBypassBtn", "EchoABBtn"}) EXPECT_FALSE(Ctrl(m, e)->enabled) << e;
  Press(r.rack.get(), m, "PowerBtn");
  EXPECT_EQ(Ctrl(m, "ReverbBypassBtn")->on, 1);
  EXPECT_EQ(Ctrl(m, "EchoBypassBtn")->on, 0);
  // Echo bypassed, reverb reset: the whole module off.
  Press(r.rack.get(), m, "ReverbBypassBtn");
  Press(r.rack.get(), m, "EchoBypassBtn");
  Press(r.rack.get(), m, "ReverbResetBtn");
  EXPECT_EQ(Ctrl(m, "PowerBtn")->on, 0);
  EXPECT_EQ(m->reverb->GetEffectType(), 24);
  EXPECT_TRUE(m->reverb->GetUserState() & USER_OFF);
  EXPECT_TRUE(m->echo->GetUserState() & USER_OFF);
  // A knob brings its half back on.
  r.rack->Knob(Ctrl(m, "ReverbTimeKnb")->id, 60);
  EXPECT_EQ(Ctrl(m, "PowerBtn")->on, 1);
  EXPECT_FALSE(m->reverb->GetUserState() & (USER_OFF | USER_BYPASS));
}

// ---- Compressor -------------------------------------------------------------------------------

TEST_F(FxRackTest, CompressorAttackScaleStaysInTheParametersRange) {
  Chain c({84});
  Rack r(c.chain, {3}, folder_->folder());
  CCompressorModule* m = r.rack->compressor;
  ASSERT_NE(m->effect, nullptr);
  m->effect->SetParameterValueById(2, 20.0f, 1, 0);
  m->UpdateFromEffect();
  EXPECT_EQ(Ctrl(m, "AttackKnb")->position, 230);
  const struct {
    const char* knob;
    LONG parameter;
    int position;
    float value;
  } table[] = {{"AttackKnb", 2, 300, 100.0f}, {"AttackKnb", 2, 0, 5.0f},    {"AttackKnb", 2, 500, 1000.0f},
               {"ReleaseKnb", 3, 0, 5.0f},    {"ReleaseKnb", 3, 500, 1000.0f}, {"ReleaseKnb", 3, 230, 19.952623f}};
  for (const auto& row : table) {
    r.rack->Knob(Ctrl(m, row.knob)->id, row.position);
    EXPECT_NEAR(m->effect->GetParameterValueById(row.parameter), row.value, row.value * 1e-5) << row.knob << row.position;
  }
  EXPECT_EQ(Ctrl(m, "PresetTxt")->text, "User def.");
  // The other knobs on the linear scale; the gain's middle is 0 dB.
  EXPECT_EQ(Ctrl(m, "GainKnb")->neutral, 120);
  const struct {
    const char* knob;
    LONG parameter;
    int position;
    float value;
  } linear[] = {{"GainKnb", 4, 180, 6.25f}, {"GainKnb", 4, 120, 0.0f}, {"TresholdKnb", 1, 60, -45.0f},
                {"RatioKnb", 0, 120, 3.0f}};
  for (const auto& row : linear) {
    EXPECT_EQ(m->OnKnob(Ctrl(m, row.knob)->id, row.position), 1);
    EXPECT_NEAR(m->effect->GetParameterValueById(row.parameter), row.value, 1e-4) << row.knob;
  }
  EXPECT_NEAR(m->effect->GetParameterValueById(5), -100.0f, 1e-4);  // the gate has no knob here
  EXPECT_EQ(m->OnKnob(Ctrl(m, "PresetTxt")->id, 10), 0);
  EXPECT_EQ(m->OnKnob(59999, 10), 0);
  RackCtrl other;
  EXPECT_EQ(m->OnDisplay(&other, 0), 0);
  EXPECT_EQ(m->OnDisplay(Ctrl(m, "SensorArea"), 0), 1);
}

TEST_F(FxRackTest, CompressorPowerABAndMeters) {
  Chain c({81});
  Rack r(c.chain, {3}, folder_->folder());
  CCompressorModule* m = r.rack->compressor;
  ASSERT_NE(m->effect, nullptr);
  Press(r.rack.get(), m, "ABBtn");
  EXPECT_EQ(Ctrl(m, "ABBtn")->on, 1);
  for (const char* e : {"PeakMeterLeft", "ReductionMeterRight"}) Ctrl(m, e)->position = 50;
  Press(r.rack.get(), m, "PowerBtn");
  EXPECT_EQ(Ctrl(m, "ABBtn")->on, 0);
  EXPECT_FALSE(Ctrl(m, "ABBtn")->enabled);
  EXPECT_FALSE(Ctrl(m, "SensorArea")->visible);
  for (const char* e : {"PeakMeterLeft", "ReductionMeterRight"}) EXPECT_EQ(Ctrl(m, e)->position, 0) << e;
  Press(r.rack.get(), m, "PowerBtn");
  EXPECT_EQ(Ctrl(m, "ABBtn")->on, 1);
  // Meters follow the effect's meter parameters when it has them.
  float mn, mx, df;
  if (m->effect->GetParameterRangeById(6, &mn, &mx, &df)) {
    UpdateFXRackMeters();
    const int expected = static_cast<int>((m->effect->GetParameterValueById(6) - mn) * 240 / (mx - mn));
    EXPECT_EQ(Ctrl(m, "PeakMeterLeft")->position, expected);
  } else {
    Ctrl(m, "PeakMeterLeft")->position = 17;
    m->UpdateMeters();
    EXPECT_EQ(Ctrl(m, "PeakMeterLeft")->position, 17);
  }
}

// ---- Stereo enhancer --------------------------------------------------------------------------

TEST_F(FxRackTest, StereoEnhancerFadersAndMeters) {
  Chain c({171});
  Rack r(c.chain, {8}, folder_->folder());
  CStereoEnhancerModule* m = r.rack->enhancer;
  ASSERT_NE(m->effect, nullptr);
  const std::pair<int, float> table[] = {{79, 5.7f}, {0, -50.0f}, {65, 1.5f}};
  for (auto [position, db] : table) {
    r.rack->Fader(Ctrl(m, "volleftfader")->id, position);
    EXPECT_NEAR(m->effect->GetParameterValueById(1), db, 1e-5);
  }
  EXPECT_EQ(Ctrl(m, "VolLeftTxt")->text, "1.5");
  r.rack->Fader(Ctrl(m, "EnhancerFader")->id, 120);
  EXPECT_NEAR(m->effect->GetParameterValueById(0), 100.0f, 1e-3);
  // Levels: the meter on the decibel scale plus 11; peaks -100 leave the
  // peak texts empty, a peak above the held one is shown.
  const std::tuple<float, int> levels[] = {{0, 71}, {6, 91}, {-50, 11}, {-100, 0}};
  for (auto [db, meter] : levels) {
    SetFXRackLevels(db, db, -100, -100, 0, 0);  // no rack open: nothing
    m->SetLevels(db, db, -100, -100);
    EXPECT_EQ(Ctrl(m, "PeakMeterLeft")->position, meter) << db;
    EXPECT_EQ(Ctrl(m, "PeakLeftTxt")->text, "");
  }
  m->SetLevels(0, 0, -3.25f, -100);
  EXPECT_EQ(Ctrl(m, "PeakLeftTxt")->text, "-3.2");
  m->SetLevels(0, 0, -6.0f, -100);
  EXPECT_EQ(Ctrl(m, "PeakLeftTxt")->text, "-3.2");  // held
  // Off: texts empty, meters 0, later levels change nothing.
  Press(r.rack.get(), m, "PowerBtn");
  EXPECT_EQ(Ctrl(m, "VolLeftTxt")->text, "");
  EXPECT_EQ(Ctrl(m, "PeakMeterLeft")->position, 0);
  EXPECT_FALSE(m->display->drawUser);
  m->SetLevels(6, 6, 1, 1);
  EXPECT_EQ(Ctrl(m, "PeakMeterLeft")->position, 0);
}

TEST_F(FxRackTest, OKSwitchesTheDenoiserAsItsPowerButtonShows) {
  Chain c({203});
  const struct {
    int power;
    WORD before, after;
  } table[] = {{1, USER_OFF, 0}, {0, USER_BYPASS, USER_OFF}, {0, 0, USER_OFF}};
  for (const auto& row : table) {
    Rack r(c.chain, {10}, folder_->folder());
    CDenoiserModule* m = r.rack->denoiser;
    ASSERT_NE(m->effect, nullptr);
    Ctrl(m, "PowerBtn")->on = row.power;
    m->effect->SetUserState(row.before, 1);
    r.rack->OnOK();
    EXPECT_EQ(m->effect->GetUserState() & (USER_OFF | USER_BYPASS), row.after) << row.power << " " << row.before;
    EXPECT_EQ(r.rack->result(), 1);
    EXPECT_TRUE(r.rack->ended());
  }
}

// ---- Dehisser and denoiser --------------------------------------------------------------------

TEST_F(FxRackTest, DehisserPowerAndRemovedHiss) {
  Chain c({203});
  Rack r(c.chain, {9}, folder_->folder());
  CDehisserModule* m = r.rack->dehisser;
  ASSERT_NE(m->effect, nullptr);
  char shown[16];
  std::snprintf(shown, sizeof shown, "%.1f", m->effect->GetParameterValueById(0));
  EXPECT_EQ(Ctrl(m, "NoiseLevelTxt")->text, shown);
  const float first = m->effect->GetParameterValueById(11);
  Press(r.rack.get(), m, "RemovedHissBtn");
  EXPECT_NE(m->effect->GetParameterValueById(11), first);
  Press(r.rack.get(), m, "RemovedHissBtn");
  EXPECT_EQ(m->effect->GetParameterValueById(11), first);
  Press(r.rack.get(), m, "PowerBtn");
  for (const char* e : {"NoiseLevelTxt", "NoiseReductionTxt", "PresetTxt"}) EXPECT_EQ(Ctrl(m, e)->text, "") << e;
  EXPECT_FALSE(Ctrl(m, "RemovedHissBtn")->enabled);
  r.rack->Knob(Ctrl(m, "NoiseLevelKnb")->id, 120);
  EXPECT_EQ(Ctrl(m, "PowerBtn")->on, 1);
  EXPECT_NEAR(m->effect->GetParameterValueById(0), 50.0f, 1e-3);
  EXPECT_EQ(Ctrl(m, "NoiseLevelTxt")->text, "50.0");
  EXPECT_EQ(Ctrl(m, "PresetTxt")->text, "User def.");
}

TEST_F(FxRackTest, DenoiserLengthField) {
  Chain c({203});
  Rack r(c.chain, {10}, folder_->folder());
  CDenoiserModule* m = r.rack->denoiser;
  ASSERT_NE(m->effect, nullptr);
  // The length follows by itself at first: "Auto" and read-only.
  EXPECT_EQ(m->lengthField->text, "Auto");
  const float before = m->effect->GetParameterValueById(3);
  m->lengthField->text = "100";
  r.rack->Key(VK_RETURN);
  EXPECT_EQ(m->effect->GetParameterValueById(3), before);
  Press(r.rack.get(), m, "AutoLengthSampleBtn");
  EXPECT_EQ(m->effect->GetParameterValueById(4), 0.0f);
  const struct {
    const char* typed;
    float length;
    const char* shown;
  } table[] = {{"100", 1000, "100.0"}, {"1", 500, " 50.0"}, {"abc", 500, " 50.0"}, {"3000", 25000, "2500.0"}};
  for (const auto& row : table) {
    m->lengthField->text = row.typed;
    r.rack->Key(VK_RETURN);
    EXPECT_EQ(m->effect->GetParameterValueById(3), row.length) << row.typed;
    EXPECT_EQ(m->lengthField->text, row.shown) << row.typed;
  }
  // What the field's window holds is taken over when it loses the focus;
  // while the length follows by itself the field is read-only and Enter
  // takes nothing.
  m->lengthField->text = "120.5";
  m->CommitEdit();
  EXPECT_EQ(m->effect->GetParameterValueById(3), 1205.0f);
  EXPECT_EQ(m->lengthField->text, "120.5");
  Press(r.rack.get(), m, "AutoLengthSampleBtn");
  EXPECT_EQ(m->lengthField->text, "Auto");
  EXPECT_EQ(m->lengthField->on, 1);
  m->lengthField->text = "300";
  r.rack->Key(VK_RETURN);
  EXPECT_EQ(m->effect->GetParameterValueById(3), 1205.0f);
  Press(r.rack.get(), m, "AutoLengthSampleBtn");
  // Off: texts and field empty, the seven buttons and the field disabled.
  Press(r.rack.get(), m, "PowerBtn");
  EXPECT_EQ(m->lengthField->text, "");
  EXPECT_FALSE(m->lengthField->enabled);
  for (const char* e : {"LowCutFilterBtn", "ReducedNoiseBtn", "PickSampleBtn", "PlaySampleBtn", "AutoLengthSampleBtn",
                        "SaveSampleBtn", "PresetPlaySampleBtn"})
    EXPECT_FALSE(Ctrl(m, e)->enabled) << e;
  // A stop notice turns both play buttons off.
  Ctrl(m, "PlaySampleBtn")->on = Ctrl(m, "PresetPlaySampleBtn")->on = 1;
  m->OnNotify(0, 0);
  EXPECT_EQ(Ctrl(m, "PlaySampleBtn")->on, 0);
  EXPECT_EQ(Ctrl(m, "PresetPlaySampleBtn")->on, 0);
}

// Reset by code, the same for every module of one effect: 4 puts the
// parameters back to their defaults, 1 chooses preset 0, 2 chooses it only
// while the effect is switched on; other codes do nothing.
TEST_F(FxRackTest, ResetByCodeOfTheSingleEffectModules) {
  const struct {
    LONG chainType;
    TModuleID module;
    void (*preset0)(CAudioFXRack*);  // the module's own choice of preset 0
  } modules[] = {{84, MODULE_COMPRESSOR, [](CAudioFXRack* r) { r->compressor->ChoosePreset(0); }},
                 {171, MODULE_STEREO_ENHANCER, [](CAudioFXRack* r) { r->enhancer->ChoosePreset(0); }},
                 {203, MODULE_DEHISSER, [](CAudioFXRack* r) { r->dehisser->ChoosePreset(0); }}};
  enum Expect { UNCHANGED, DEFAULT, PRESET0 };
  const struct {
    int code;
    bool off;
    Expect expect;
  } rows[] = {{3, false, UNCHANGED}, {2, true, UNCHANGED}, {2, false, PRESET0}, {1, true, PRESET0}, {4, false, DEFAULT}};
  for (const auto& mod : modules) {
    // What preset 0 and the default make of parameter 1.
    Chain model({mod.chainType});
    Rack modelRack(model.chain, {mod.module}, folder_->folder());
    auto* first = static_cast<CSingleEffectModule*>(modelRack.rack->modules.at(0).get());
    ASSERT_NE(first->effect, nullptr) << mod.module;
    float mn = 0, mx = 0, def = 0;
    ASSERT_TRUE(first->effect->GetParameterRangeById(1, &mn, &mx, &def));
    first->effect->SetParameterValueById(1, mx, 1, 0);
    mod.preset0(modelRack.rack.get());
    const float preset0 = first->effect->GetParameterValueById(1);
    ASSERT_NE(preset0, mx) << "preset 0 must not sit at the maximum for this table";
    ASSERT_NE(def, mx);
    for (const auto& row : rows) {
      Chain c({mod.chainType});
      Rack r(c.chain, {mod.module}, folder_->folder());
      auto* m = static_cast<CSingleEffectModule*>(r.rack->modules.at(0).get());
      // Parameter 0 at its top too: a compressor counts as active only
      // while its ratio is above 1.
      float mn0 = 0, mx0 = 0, def0 = 0;
      ASSERT_TRUE(m->effect->GetParameterRangeById(0, &mn0, &mx0, &def0));
      m->effect->SetParameterValueById(0, mx0, 1, 0);
      m->effect->SetParameterValueById(1, mx, 1, 0);
      if (row.off) m->effect->SetUserState(static_cast<WORD>(m->effect->GetUserState() | USER_OFF), 1);
      m->ResetByCode(row.code);
      const float want = row.expect == UNCHANGED ? mx : row.expect == DEFAULT ? def : preset0;
      EXPECT_FLOAT_EQ(m->effect->GetParameterValueById(1), want) << "module " << mod.module << " code " << row.code;
    }
  }
}

// The rack's window shows its modules through the bitmap controls: each
// placed element is a control of its kind with the record's id; a fader's
// report reaches the module and the effect, a module's change reaches the
// controls, a toggle's click reads the button's state.
TEST_F(FxRackTest, TheWindowShowsTheModulesThroughBitmapControls) {
  RackFolder program{fs::path(std::string(GetBitmapFolder()))};
  const fs::path ini = program.dir / "Surface.ini";
  host::test::WriteWholeFile(ini.string(),
                             "[equalizer]\nborder=0,0,60,120\npowerswitch=2,2,20,12\nPresetTxt=22,2,58,12\n"
                             "EQBand1=5,20,12,110\nEQFader=7,4\nTouchscreenRect=20,20,58,110\n"
                             "LinkBandsBtn=2,14,20,18\n"
                             "[compressor]\nborder=0,120,60,180\nPowerBtn=2,122,20,130\nAttackKnb=5,132,25,152\n"
                             "SensorArea=30,132,58,178\n"
                             "[audiofxrack]\nborder=0,180,60,200\nOKBtn=5,182,25,195\n");
  Chain c({101, 84});
  CAudioEffect* eq = c.Find(101);
  ASSERT_NE(eq, nullptr);
  bool checked = false;
  CModuleList list;
  list.Add(MODULE_EQUALIZER);
  list.Add(MODULE_COMPRESSOR);
  host::test::PushDialogScript(900, [&](HWND dialog) {
    // A failed assertion returns from the checks; the rack closes anyway.
    [&] {
    CAudioFXRack* rack = OpenFXRack();
    ASSERT_NE(rack, nullptr);
    CEQModule* m = rack->eq;
    ASSERT_NE(m, nullptr);
    RackCtrl* band = Ctrl(m, "EQBand1");
    RackCtrl* power = Ctrl(m, "powerswitch");
    auto* fader = dynamic_cast<RL_Fader*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, band->id)));
    auto* button = dynamic_cast<RL_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, power->id)));
    auto* text = dynamic_cast<RL_Static*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, Ctrl(m, "PresetTxt")->id)));
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(dynamic_cast<RL_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, 60205))), nullptr) << "OK";
    EXPECT_EQ(GetDlgItem(dialog, 60206), nullptr) << "a button the layout leaves out has no window";
    EXPECT_EQ(fader->GetPos(), band->position);
    EXPECT_EQ(button->GetCheck(), 1);
    EXPECT_STREQ(text->Text(), m->Find("PresetTxt")->text.c_str());
    // The fader reports the top: the band is at +12.5 dB.
    SendMessage(dialog, WM_FADER_VCHANGE, static_cast<WPARAM>(band->id), 240);
    EXPECT_FLOAT_EQ(eq->GetParameterValueById(0), 12.5f);
    EXPECT_STREQ(text->Text(), kUserDefined);
    // A preset from the menu moves the fader back where the preset puts it.
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(m->firstPreset()), 0);
    EXPECT_EQ(fader->GetPos(), GetParameterPosition(eq, 0));
    EXPECT_NE(fader->GetPos(), 240);
    auto* curve = dynamic_cast<CGraphicEQCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, Ctrl(m, "TouchscreenRect")->id)));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetValue(0), fader->GetPos());
    SendMessage(dialog, WM_FADER_VCHANGE, static_cast<WPARAM>(band->id), 200);
    EXPECT_EQ(curve->GetValue(0), 200);
    // The power button clicked off: the effect is off, the text empty.
    button->SetCheck(0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(power->id, 0), reinterpret_cast<LPARAM>(button->m_hWnd));
    EXPECT_NE(eq->GetUserState() & USER_OFF, 0);
    EXPECT_STREQ(text->Text(), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, Ctrl(m, "LinkBandsBtn")->id)));
    EXPECT_FALSE(curve->IsEnabled());
    // The compressor: its knob follows a preset, its XY area hides when off.
    CCompressorModule* k = rack->compressor;
    ASSERT_NE(k, nullptr);
    RackCtrl* attack = Ctrl(k, "AttackKnb");
    auto* knob = dynamic_cast<CRellKnob*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, attack->id)));
    auto* area = dynamic_cast<CDualRingCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, Ctrl(k, "SensorArea")->id)));
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(knob->max, 500);
    const int before = knob->GetValue();
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(k->firstPreset() + 1), 0);
    EXPECT_EQ(knob->GetValue(), attack->position);
    EXPECT_EQ(knob->GetValue(), AttackKnobPosition(k->effect->GetParameterValueById(2)));
    EXPECT_NE(knob->GetValue(), before) << "preset 2 has another attack";
    EXPECT_EQ(area->visible, 1);
    RackCtrl* kPower = Ctrl(k, "PowerBtn");
    auto* kButton = dynamic_cast<RL_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, kPower->id)));
    ASSERT_NE(kButton, nullptr);
    kButton->SetCheck(0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kPower->id, 0), reinterpret_cast<LPARAM>(kButton->m_hWnd));
    EXPECT_EQ(area->visible, 0);
    checked = true;
    }();
    SendMessage(dialog, WM_COMMAND, 60205, 0);
  });
  EXPECT_EQ(RunFXRackModal(&list, c.chain), 1);
  EXPECT_TRUE(checked);
  std::error_code ec;
  fs::remove(ini, ec);
}

// The denoiser's window: the length field is an edit control whose typed
// text Enter takes over; the spectrum display draws only while the module
// is on, and switched off the field cannot be used.
TEST_F(FxRackTest, TheDenoisersLengthFieldAndSpectrumInTheWindow) {
  RackFolder program{fs::path(std::string(GetBitmapFolder()))};
  const fs::path ini = program.dir / "Surface.ini";
  host::test::WriteWholeFile(ini.string(),
                             "[denoiser]\nborder=0,0,60,120\nPowerBtn=2,2,20,12\n"
                             "AutoLengthSampleBtn=2,14,20,24\nLengthSampleEdt=22,2,58,14\nSpectrumDisplay=2,30,58,110\n"
                             "[audiofxrack]\nborder=0,180,60,200\n");
  Chain c({203});
  bool checked = false;
  host::test::PushDialogScript(900, [&](HWND dialog) {
    // A failed assertion returns from the checks; the rack closes anyway.
    [&] {
    CAudioFXRack* rack = OpenFXRack();
    ASSERT_NE(rack, nullptr);
    CDenoiserModule* m = rack->denoiser;
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->effect, nullptr);
    HWND field = GetDlgItem(dialog, 60699);
    ASSERT_NE(field, nullptr);
    auto* spectrum = dynamic_cast<CUserBitmapCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, Ctrl(m, "SpectrumDisplay")->id)));
    ASSERT_NE(spectrum, nullptr);
    if (Ctrl(m, "AutoLengthSampleBtn")->on) {
      char text[32] = "";
      GetWindowText(field, text, sizeof text);
      EXPECT_STREQ(text, "Auto");
      // A click unlatches the button, then it reports.
      const int id = Ctrl(m, "AutoLengthSampleBtn")->id;
      auto* automatic = dynamic_cast<RL_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, id)));
      ASSERT_NE(automatic, nullptr);
      automatic->SetCheck(0);
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(automatic->m_hWnd));
    }
    EXPECT_EQ(spectrum->drawUser, 1);
    SetWindowText(field, "100");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(m->effect->GetParameterValueById(3), 1000.0f);
    char text[32] = "";
    GetWindowText(field, text, sizeof text);
    EXPECT_STREQ(text, "100.0");
    EXPECT_EQ(rack->ended(), false) << "Enter commits, it does not close";
    RackCtrl* power = Ctrl(m, "PowerBtn");
    auto* button = dynamic_cast<RL_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, power->id)));
    ASSERT_NE(button, nullptr);
    button->SetCheck(0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(power->id, 0), reinterpret_cast<LPARAM>(button->m_hWnd));
    EXPECT_EQ(spectrum->drawUser, 0);
    EXPECT_FALSE(IsWindowEnabled(field));
    GetWindowText(field, text, sizeof text);
    EXPECT_STREQ(text, "");
    checked = true;
    }();
    SendMessage(dialog, WM_COMMAND, 60203, 0);
  });
  EXPECT_EQ(OpenDenoiserRack(&c.chain), 2);
  EXPECT_TRUE(checked);
  std::error_code ec;
  fs::remove(ini, ec);
}

// A double click on the denoiser's print view opens the denoiser's editor
// (a single click does not); what the editor set shows in the module.
TEST_F(FxRackTest, ADoubleClickOnTheDenoisersPrintViewOpensItsEditor) {
  RackFolder program{fs::path(std::string(GetBitmapFolder()))};
  const fs::path ini = program.dir / "Surface.ini";
  host::test::WriteWholeFile(ini.string(),
                             "[denoiser]\nborder=0,0,60,120\nPowerBtn=2,2,20,12\nSpectrumDisplay=2,30,58,110\n"
                             "[audiofxrack]\nborder=0,180,60,200\n");
  Chain c({203});
  int editorRuns = 0;
  bool checked = false;
  host::test::PushDialogScript(900, [&](HWND dialog) {
    [&] {
      CAudioFXRack* rack = OpenFXRack();
      ASSERT_NE(rack, nullptr);
      CDenoiserModule* m = rack->denoiser;
      ASSERT_NE(m, nullptr);
      HWND view = GetDlgItem(dialog, Ctrl(m, "SpectrumDisplay")->id);
      ASSERT_NE(view, nullptr);
      host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND editor) {
        ++editorRuns;
        SetDlgItemText(editor, 463, "30");
        host::test::ClickButton(editor, IDOK);
      });
      SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      SendMessage(view, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
      EXPECT_EQ(editorRuns, 0) << "a single click";
      SendMessage(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
      EXPECT_EQ(editorRuns, 1);
      EXPECT_EQ(m->effect->GetParameterValueById(0), 30.0f) << "the editor's strength";
      EXPECT_FALSE(rack->ended());
      checked = true;
    }();
    host::test::ResetScripts();
    SendMessage(dialog, WM_COMMAND, 60203, 0);
  });
  OpenDenoiserRack(&c.chain);
  EXPECT_TRUE(checked);
  EXPECT_EQ(editorRuns, 1);
  std::error_code ec;
  fs::remove(ini, ec);
}

// ---- The stereo display and the denoiser's spectrum -------------------------------------------

namespace {

// A memory device context over a bitmap of w x h, black.
struct MemoryPicture {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  MemoryPicture(int w, int h) {
    CClientDC screen(nullptr);
    dc.CreateCompatibleDC(&screen);
    bitmap.CreateCompatibleBitmap(&screen, w, h);
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, w, h, RGB(0, 0, 0));
  }
  ~MemoryPicture() { dc.SelectObject(old); }
  int Count(COLORREF colour, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y) n += dc.GetPixel(x, y) == colour;
    return n;
  }
};

}  // namespace

// The playback pass with an enhancer module open: the meters show the
// levels of the audible block, and the stereo display draws its phase
// picture: in phase on the vertical centre line, opposite on the
// horizontal one, one side alone on the diagonal.
TEST_F(FxRackTest, TheStereoDisplayAndMetersFollowWhatPlays) {
  RackFolder program{fs::path(std::string(GetBitmapFolder()))};
  const fs::path ini = program.dir / "Surface.ini";
  host::test::WriteWholeFile(ini.string(),
                             "[StereoFX]\nborder=0,0,60,120\nPowerBtn=2,2,20,12\n"
                             "StereoMeterDisplay=2,20,58,76\nPeakMeterLeft=2,80,8,118\nPeakMeterRight=10,80,16,118\n"
                             "PeakLeftTxt=20,80,58,90\n"
                             "[audiofxrack]\nborder=0,180,60,200\n");
  Chain c({171});
  CModuleList list;
  list.Add(MODULE_STEREO_ENHANCER);
  bool checked = false;
  host::test::PushDialogScript(900, [&](HWND dialog) {
    [&] {
      CAudioFXRack* rack = OpenFXRack();
      ASSERT_NE(rack, nullptr);
      CStereoEnhancerModule* m = rack->enhancer;
      ASSERT_NE(m, nullptr);
      ASSERT_EQ(GetStereoMeterDisplay(), m->display);
      auto* shown = dynamic_cast<CUserBitmapCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, m->display->id)));
      ASSERT_NE(shown, nullptr);
      ASSERT_NE(shown->draw, nullptr) << "the display has its paint callback";
      OsciCollector* collector = GetOsciCollector(OSCI_KIND_PLAYBACK);
      const struct {
        const char* what;
        double left, right;  // the channels' gains of one sine of half scale
        int meterRight;      // -6 dB: 40 + 11; silence 0
      } signals[] = {{"in phase", 1, 1, 51}, {"opposite", 1, -1, 51}, {"one side", 1, 0, 0}};
      LONG now = 100000;
      for (const auto& s : signals) {
        std::vector<SHORT> block(2 * 1024);
        for (int i = 0; i < 1024; ++i) {
          const double v = 16384.0 * std::sin(2 * M_PI * 441.0 * i / 44100.0);
          block[2 * i] = static_cast<SHORT>(std::lround(s.left * v));
          block[2 * i + 1] = static_cast<SHORT>(std::lround(s.right * v));
        }
        ResetOsciCollector(collector, true);
        const auto* data = reinterpret_cast<const BYTE*>(block.data());
        FeedOsciCollector(collector, data, 1024, 0, OSCI_FORMAT_16, false, false, true, nullptr);
        now += 1000;
        EXPECT_TRUE(FXRackPlaybackPass(collector, data, 1024, 0, OSCI_FORMAT_16, now)) << s.what;
        EXPECT_EQ(collector->scopeFrames, 1024) << s.what << ": the rack took the scope copy";
        EXPECT_EQ(Ctrl(m, "PeakMeterLeft")->position, 51) << s.what;
        EXPECT_EQ(Ctrl(m, "PeakMeterRight")->position, s.meterRight) << s.what;
        // The pass repainted the display: its points are the picture's.
        EXPECT_FALSE(FXRackDisplayHasNewData()) << s.what;
        const OsciDisplay* d = GetFXRackOsciDisplay();
        ASSERT_EQ(d->mode, OSCI_MODE_PHASE);
        ASSERT_EQ(d->traceCount, 1024) << s.what;
        int spreadX = 0, spreadY = 0, offDiagonal = 0;
        for (LONG k = 0; k < d->traceCount; ++k) {
          const int dx = d->trace[2 * k] - d->centreCol, dy = d->trace[2 * k + 1] - d->centreRow;
          spreadX = std::max(spreadX, std::abs(dx));
          spreadY = std::max(spreadY, std::abs(dy));
          // One side: x = -left / divX, y = -left / divY.
          const double ex = dy * static_cast<double>(d->divY) / d->divX;
          if (std::fabs(dx - ex) > 1.5) ++offDiagonal;
        }
        const int halfW = d->width() / 2, halfH = d->height() / 2;
        if (s.right == 1) {
          EXPECT_EQ(spreadX, 0) << s.what;
          EXPECT_NEAR(spreadY, halfH / 2, 1) << s.what << ": half scale on both reaches half the height";
        } else if (s.right == -1) {
          EXPECT_EQ(spreadY, 0) << s.what;
          EXPECT_NEAR(spreadX, halfW / 2, 1) << s.what;
        } else {
          EXPECT_EQ(offDiagonal, 0) << s.what;
          EXPECT_NEAR(spreadX, halfW / 4, 1) << s.what;
          EXPECT_NEAR(spreadY, halfH / 4, 1) << s.what;
        }
        // The same points in the picture the callback paints.
        MemoryPicture picture(60, 60);
        const RECT r{0, 0, 56, 56};
        FXRackPlaybackPass(collector, data, 1024, 0, OSCI_FORMAT_16, now + 10);  // new data, no repaint yet
        DrawRackStereoDisplay(&picture.dc, &r, nullptr);
        const COLORREF wave = RGB(0xFF, 0x0A, 0x0A);  // 0x0A0AFF as a COLORREF
        EXPECT_GT(picture.Count(wave, 0, 56, 0, 56), 10) << s.what;
        // The centre of 56 pixels is 28.
        if (s.right == 1) {
          EXPECT_EQ(picture.Count(wave, 0, 28, 0, 56) + picture.Count(wave, 29, 56, 0, 56), 0) << s.what;
        } else if (s.right == -1) {
          EXPECT_EQ(picture.Count(wave, 0, 56, 0, 28) + picture.Count(wave, 0, 56, 29, 56), 0) << s.what;
        }
      }
      // Without new data a paint draws nothing.
      MemoryPicture empty(60, 60);
      const RECT r{0, 0, 56, 56};
      DrawRackStereoDisplay(&empty.dc, &r, nullptr);
      EXPECT_EQ(empty.Count(RGB(0xFF, 0x0A, 0x0A), 0, 56, 0, 56), 0);
      // The display takes playback record 1's look without its grid.
      OsciSettings& record = GetOsciRecord(0);
      const LONG flags = record.OsciFlags;
      record.OsciFlags |= OSCI_FLAG_GRID | OSCI_FLAG_BOLD;
      DrawRackStereoDisplay(nullptr, &r, nullptr);  // no dc: nothing drawn
      EXPECT_EQ(GetFXRackOsciDisplay()->s().OsciFlags & (OSCI_FLAG_GRID | OSCI_FLAG_BOLD), OSCI_FLAG_BOLD);
      record.OsciFlags = flags;
      DrawDenoiserSpectrum(nullptr, &r, nullptr);
      // Repaints at most every 100 ms (and when the clock went back); the
      // pass leaves the spectrum alone and shows no peak texts.
      const LONG N = collector->N;
      std::vector<SHORT> block(2 * 1024, 8000);
      const auto* data = reinterpret_cast<const BYTE*>(block.data());
      const struct {
        LONG at;
        bool repainted;
      } ticks[] = {{now + 1000, true}, {now + 1050, false}, {now + 1100, false}, {now + 1101, true}, {now + 500, true}};
      for (const auto& t : ticks) {
        FXRackPlaybackPass(collector, data, 1024, 0, OSCI_FORMAT_16, t.at);
        EXPECT_EQ(!FXRackDisplayHasNewData(), t.repainted) << t.at - now;
      }
      EXPECT_EQ(collector->N, N);
      EXPECT_EQ(Ctrl(m, "PeakLeftTxt")->text, "");
      // The playback reset clears the meters and the display.
      ResetPlaybackOsci(true, false);
      EXPECT_EQ(Ctrl(m, "PeakMeterLeft")->position, 0);
      EXPECT_EQ(GetFXRackOsciDisplay()->traceCount, 0);
      checked = true;
    }();
    SendMessage(dialog, WM_COMMAND, 60203, 0);
  });
  EXPECT_EQ(RunFXRackModal(&list, c.chain), 2);
  EXPECT_TRUE(checked);
  // No rack: the pass does nothing.
  EXPECT_FALSE(FXRackPlaybackPass(GetOsciCollector(OSCI_KIND_PLAYBACK), nullptr, 0, 0, 0, 0));
  std::error_code ec;
  fs::remove(ini, ec);
}

// The denoiser's display: while the rack is open the playing denoiser's
// spectra reach it on the rack's timer; the spectrum entering it peaks at
// the tone's bin, and the display's picture shows it.
TEST_F(FxRackTest, TheDenoisersSpectrumShowsTheToneThatPlays) {
  RackFolder program{fs::path(std::string(GetBitmapFolder()))};
  const fs::path ini = program.dir / "Surface.ini";
  host::test::WriteWholeFile(ini.string(),
                             "[denoiser]\nborder=0,0,200,120\nPowerBtn=2,2,20,12\nSpectrumDisplay=2,20,198,118\n"
                             "[audiofxrack]\nborder=0,180,200,200\n");
  Chain c({203});
  auto* compound = dynamic_cast<CCompoundDenoisDehiss*>(c.Find(203));
  ASSERT_NE(compound, nullptr);
  compound->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  bool checked = false;
  host::test::PushDialogScript(900, [&](HWND dialog) {
    [&] {
      CAudioFXRack* rack = OpenFXRack();
      ASSERT_NE(rack, nullptr);
      ASSERT_NE(rack->denoiser, nullptr);
      ASSERT_NE(GetDenoiserSpectrumData(), nullptr) << "the effect's engine";
      // A rack without the enhancer takes no scope copy.
      EXPECT_FALSE(FXRackPlaybackPass(GetOsciCollector(OSCI_KIND_PLAYBACK), nullptr, 0, 0, 0, 0));
      CDSP1* editor = rack->DenoiserEffect()->FindNoiseEditor();
      ASSERT_NE(editor, nullptr);
      auto* shown = dynamic_cast<CUserBitmapCtrl*>(
          CWnd::FromHandlePermanent(GetDlgItem(dialog, Ctrl(rack->denoiser, "SpectrumDisplay")->id)));
      ASSERT_NE(shown, nullptr);
      ASSERT_NE(shown->draw, nullptr);
      // Nothing played yet: nothing live.
      SendMessage(dialog, WM_TIMER, 60211, 0);
      EXPECT_FALSE(editor->m_LiveShown);
      // A tone of 1/32 of the rate: bin 32 of the print's 1024.
      std::vector<float> io(2 * 2048);
      for (int b = 0; b < 200 && !editor->m_LiveShown; ++b) {
        for (size_t i = 0; i < io.size(); ++i) io[i] = 0.1f * std::sin(2 * M_PI * (b * 2048 + i / 2) / 64.0);
        ASSERT_EQ(compound->FillAudioBuffer(io.data(), static_cast<DWORD>(io.size() * 4)), EFFECT_OK);
        SendMessage(dialog, WM_TIMER, 60211, 0);
      }
      ASSERT_TRUE(editor->m_LiveShown) << "no spectra reached the rack";
      ASSERT_EQ(editor->m_LiveIn.size(), 1024u);
      const auto peak = std::max_element(editor->m_LiveIn.begin(), editor->m_LiveIn.end()) - editor->m_LiveIn.begin();
      EXPECT_EQ(peak, 32);
      // The callback paints the live spectra over the print (what comes out
      // in green, over what goes in), and the print alone without them.
      const COLORREF out = RGB(0, 255, 0);
      MemoryPicture picture(200, 100);
      const RECT r{0, 0, 196, 98};
      DrawDenoiserSpectrum(&picture.dc, &r, nullptr);
      EXPECT_GT(picture.Count(out, 0, 196, 0, 98), 20);
      editor->m_LiveShown = false;
      MemoryPicture print(200, 100);
      DrawDenoiserSpectrum(&print.dc, &r, nullptr);
      EXPECT_EQ(print.Count(out, 0, 196, 0, 98), 0);
      EXPECT_GT(print.Count(RGB(255, 0, 0), 0, 196, 0, 98), 20) << "the print";
      // The rack's own display has no room for the axis labels beside a
      // readable curve: the curves take all of it, from its left edge, where
      // a labelled graph keeps its level labels.
      MemoryPicture small(116, 76);
      const RECT rackRect{0, 0, 116, 76};
      DrawDenoiserSpectrum(&small.dc, &rackRect, nullptr);
      EXPECT_GT(small.Count(RGB(255, 0, 0), 0, 30, 0, 76), 0) << "the print from the left edge";
      checked = true;
    }();
    SendMessage(dialog, WM_COMMAND, 60203, 0);
  });
  EXPECT_EQ(OpenDenoiserRack(&c.chain), 2);
  EXPECT_TRUE(checked);
  EXPECT_EQ(GetDenoiserSpectrumData(), nullptr);
  std::error_code ec;
  fs::remove(ini, ec);
}
