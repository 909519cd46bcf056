// The synchronisation window's Audio page: the sync state's list, the
// deviation meter at known drifts and the nominal rate field, read back from
// the window's surface.
#include "kestrom/editors/tests/ArrangeTestSupport.h"

#include <string>
#include <vector>

#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioSync.h"
#include "kestrom/editors/SyncWindow.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/shell/PageLayout.h"

// The song's rate (the audio clock's header clashes with the preferences' one).
int32_t SongRate();

namespace {

using arrange_test::Pixel;
using arrange_test::Pump;

constexpr uint32_t kLow = 0x4070C0, kHigh = 0xF0F0F0, kMarker = 0xD02020, kBlack = 0x000000;

int32_t Block512() { return 512; }

class SyncAudioPageTest : public arrange_test::ArrangeTest {
 protected:
  void SetUp() override {
    ArrangeTest::SetUp();
    savedHooks_ = SyncHooks();
    savedState_ = AudioSyncState();
    SyncHooks().block = Block512;
    AudioSyncState() = SyncState{};
    ASSERT_EQ(OpenSyncWindow(0), 1);
    window_ = FindProgramWindowOfClass(kSyncWindowClass);
    ASSERT_NE(window_, nullptr);
    Step();
    // The "Audio" tab: the first point of the tab row that is its.
    SetPortDC(GetDC(window_->window), window_->window);
    TextFont(1);
    RECT client;
    GetClientRect(window_->window, &client);
    int tabX = -1;
    for (int x = 6; x < client.right && tabX < 0; ++x)
      if (TabAt(x, 6, {"General", "Audio", "MIDI"}, 9, 0, 2, client.right - 12) == 1) tabX = x + 4;
    ASSERT_GE(tabX, 0);
    CallWindowHandler(window_, kSlotMouseDown, tabX, 15, 0);
    Step();
  }
  void TearDown() override {
    SyncHooks() = savedHooks_;
    AudioSyncState() = savedState_;
    ArrangeTest::TearDown();
  }
  void Redraw() {
    InvalidateRect(window_->window, nullptr, FALSE);
    Step();
  }
  uint32_t At(int x, int y) { return Pixel(window_->window, x, y); }
  // The pixels of a band of the window, to see whether its drawing changed.
  std::vector<uint32_t> Band(int x, int y, int w, int h) {
    std::vector<uint32_t> p;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) p.push_back(At(i, j));
    return p;
  }
  WindowRec* window_ = nullptr;
  SyncServices savedHooks_;
  SyncState savedState_;
};

TEST_F(SyncAudioPageTest, TheMeterSplitsAtTheDriftWithItsMarkerAndCentreMark) {
  // Engine blocks of 512: the range is 2048 samples, -1024..+1024 on 320 pixels.
  ASSERT_EQ(DeviationMeterRange(), 2048);
  EXPECT_EQ(DeviationMeterSplit(500, 0, kMeterWidth), kMeterWidth / 2) << "no range: the centre";
  struct Case {
    int32_t drift;
    int split;
  };
  const Case cases[] = {{0, 160}, {512, 240}, {-512, 80}, {-1024, 0}, {1024, 320}, {5000, 320}, {-9000, 0}};
  const int mid = kMeterY + kMeterHeight / 2;
  for (const Case& c : cases) {
    EXPECT_EQ(DeviationMeterSplit(c.drift, 2048, kMeterWidth), c.split) << c.drift;
    AudioSyncState().drift = c.drift;
    Redraw();
    const int markerX = std::clamp(kMeterX + c.split, kMeterX + 1, kMeterX + kMeterWidth - 2);
    // Three pixels wide, centred on the split (kept inside the bar at its ends).
    for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(At(markerX + dx, mid), kMarker) << c.drift << " " << dx;
    EXPECT_NE(At(markerX - 2, mid), kMarker) << c.drift;
    EXPECT_NE(At(markerX + 2, mid), kMarker) << c.drift;
    if (c.split >= 6) {
      EXPECT_EQ(At(kMeterX + c.split - 5, mid), kLow) << c.drift;
    }
    if (c.split <= kMeterWidth - 6) {
      EXPECT_EQ(At(kMeterX + c.split + 5, mid), kHigh) << c.drift;
    }
    // The whole bar is one colour on either side of the split.
    EXPECT_EQ(At(kMeterX + 1, mid), c.split > 4 ? kLow : kMarker) << c.drift;
    EXPECT_EQ(At(kMeterX + kMeterWidth - 1, mid), c.split < kMeterWidth - 4 ? kHigh : kMarker) << c.drift;
    // The centre mark stands above the bar, where the marker does not reach.
    EXPECT_EQ(At(kMeterX + kMeterWidth / 2, kMeterY - 3), kBlack) << c.drift;
    EXPECT_EQ(At(kMeterX + kMeterWidth / 2, kMeterY + kMeterHeight + 2), kBlack) << c.drift;
  }
}

TEST_F(SyncAudioPageTest, TheMeterShowsItsEndsAndTheDriftAsNumbers) {
  const int numbersY = kMeterY + kMeterHeight + 4;
  AudioSyncState().drift = 0;
  Redraw();
  const std::vector<uint32_t> atZero = Band(kMeterX + 100, numbersY, 120, 14);
  const std::vector<uint32_t> endsAtZero = Band(kMeterX, numbersY, 60, 14);
  // Some ink where the value is written.
  int dark = 0;
  for (uint32_t p : atZero) dark += p != 0xC8C8C8;
  EXPECT_GT(dark, 0);
  AudioSyncState().drift = -700;
  Redraw();
  EXPECT_NE(Band(kMeterX + 100, numbersY, 120, 14), atZero) << "the value follows the drift";
  EXPECT_EQ(Band(kMeterX, numbersY, 60, 14), endsAtZero) << "the range's end stays";
}

TEST_F(SyncAudioPageTest, TheListShowsTheStateAndTheRateFieldTheSongRate) {
  SyncState& s = AudioSyncState();
  s.lastSample = 88200;
  s.lastSong = 88000;
  s.lowDeviation = -300;
  s.highDeviation = 700;
  s.nudgeRun = 3;
  s.nudgeDirection = -1;
  s.nudgeTotal = 9;
  s.currentRate = 44100;
  s.measuredRate = 48000;
  s.repeats = 2;
  const std::vector<std::string> labels = SyncDiagnosticLabels();
  const std::vector<std::string> values = SyncDiagnosticValues();
  ASSERT_EQ(labels.size(), values.size());
  ASSERT_EQ(labels.size(), 16u);
  const struct {
    const char* label;
    int row;
    const char* value;
  } rows[] = {{"APS:", 0, "88200"}, {"MPS:", 1, "88000"}, {"M-A:", 2, "-200"}, {"L.D:", 3, "-300"},
              {"H.D:", 4, "700"},   {"CC1:", 8, "3"},     {"cad:", 9, "-1"},   {"CC2:", 10, "9"},
              {"CSR:", 12, "44100"}, {"nCSR:", 13, "48000 Hz"}, {"Rep:", 15, "2"}};
  for (const auto& r : rows) {
    EXPECT_EQ(labels[r.row], r.label);
    EXPECT_EQ(values[r.row], r.value) << r.label;
  }
  EXPECT_EQ(RateText(0), "-");

  // The song's frame rate code 4 (29.97); the first device's loop after a
  // step from 50000 and its stored offset.
  CurrentSong()[EngineSongField::SmpteFormat] = 4;
  // No driver open: no device rows, no offset.
  ASSERT_EQ(ActiveDeviceCount(), 0);
  EXPECT_TRUE(SyncDeviceRows().empty());
  EXPECT_EQ(NominalRateLines()[3], "Offset  -");
  // The ASIO device open (a driver that is never called here).
  AudioDevice* device = GetAudioDevice(9);
  int standIn = 0;
  device->driver = reinterpret_cast<AudioEngine*>(&standIn);
  RebuildActiveList();
  ASSERT_EQ(FirstActiveDevice(), device);
  RateControl loop;
  InitRateControl(&loop, 50000);
  RateControlStep(0, 300, &loop, 0);  // drift limited to 100: output 50000 + (100/40)/4 smoothed
  void* savedRecord = device->syncRecord;
  const int32_t savedOffset = device->syncOffset;
  device->syncRecord = &loop;
  device->syncOffset = -37;
  EXPECT_EQ(NominalRateLines(), (std::vector<std::string>{"Frame Rate [fps]  29.97", "Rate Control Base  50000",
                                                          "Rate Control Output  " + std::to_string(loop.output),
                                                          "Offset  -37"}));
  EXPECT_EQ(SyncDeviceRows(), std::vector<std::string>{"ASIO  -37"});
  device->syncRecord = nullptr;
  EXPECT_EQ(NominalRateLines()[1], "Rate Control Base  -");
  device->syncRecord = savedRecord;
  device->syncOffset = savedOffset;
  device->driver = nullptr;
  RebuildActiveList();
  CurrentSong()[EngineSongField::SmpteFormat] = 0;
  EXPECT_EQ(NominalRateLines()[0], "Frame Rate [fps]  24.00");
  // A changed value is drawn again; the labels stay.
  Redraw();
  const std::vector<uint32_t> before = Band(18 + 44, kSyncListY, 100, kSyncListRow);
  const std::vector<uint32_t> label = Band(18, kSyncListY, 40, kSyncListRow);
  s.lastSample = 1234567;
  Redraw();
  EXPECT_NE(Band(18 + 44, kSyncListY, 100, kSyncListRow), before);
  EXPECT_EQ(Band(18, kSyncListY, 40, kSyncListRow), label);
}

int32_t PaintMagentaOverTheSecondRow(intptr_t, intptr_t) {
  PaintRectInColor(18 + 44, kSyncListY + kSyncListRow, 100, kSyncListRow, RGB(0xFF, 0x00, 0xFF));
  return 0;
}

TEST_F(SyncAudioPageTest, WhileThePageShowsOnlyTheValuesThatChangedAreDrawnAgain) {
  Redraw();
  const int mid = kMeterY + kMeterHeight / 2;
  // The second row ("MPS:") painted over: a value drawn again would clear it.
  CallWindowHandler(window_, kNoSlot, reinterpret_cast<intptr_t>(PaintMagentaOverTheSecondRow), 0, 0);
  const std::vector<uint32_t> first = Band(18 + 44, kSyncListY, 100, kSyncListRow);
  CallWindowHandler(window_, kSlotIdle, 0, 0, 0);
  EXPECT_EQ(Band(18 + 44, kSyncListY, 100, kSyncListRow), first) << "nothing changed, nothing drawn";
  AudioSyncState().lastSample = 4410;
  AudioSyncState().drift = 512;
  CallWindowHandler(window_, kSlotIdle, 0, 0, 0);
  EXPECT_NE(Band(18 + 44, kSyncListY, 100, kSyncListRow), first) << "the audio position drawn anew";
  EXPECT_EQ(At(18 + 44 + 50, kSyncListY + kSyncListRow + 6), 0xFF00FFu) << "the unchanged row is left";
  EXPECT_EQ(At(kMeterX + 240, mid), kMarker) << "the meter follows the drift";
}

TEST_F(SyncAudioPageTest, AClickOnTheNominalRateTakesTheNextRate) {
  Redraw();
  const std::vector<uint32_t> field = Band(250, kRateFieldY, 100, 16);
  // The field's value sits at the row's right; a click there steps the rate.
  const int32_t rates[] = {48000, 32000, 44100};
  ASSERT_EQ(SongRate(), 44100);
  for (int32_t rate : rates) {
    CallWindowHandler(window_, kSlotMouseDown, 320, kRateFieldY + 8, 0);
    Step();
    EXPECT_EQ(SongRate(), rate);
    if (rate != 44100) {
      EXPECT_NE(Band(250, kRateFieldY, 100, 16), field) << rate;
    }
  }
  EXPECT_EQ(Band(250, kRateFieldY, 100, 16), field);
  // Beside the field nothing changes.
  CallWindowHandler(window_, kSlotMouseDown, 20, kMeterY, 0);
  EXPECT_EQ(SongRate(), 44100);
}

}  // namespace
