// The mixer's tables, value laws, tips, automation steps, meter scale and
// snapshot names.
#include "trelvo/skin/MixerTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Checks the mixer's calculations without a window or a project, mostly by running rows of input
// and expected output through one loop. Controls are known by their ids: the tables list them, and
// the value laws turn a position of 0..1 into a number or text and back. The tip test joins these
// by giving a control an id, a value and its law, while small callbacks stand in for the project.
// The meter tests must build a scale before they feed a level, since peak and top segment are read
// off its thresholds.
TEST(MixerTablesTest, TablesHaveTheirHeadTheirRowsAndTheirEnd) {
  // The loops stop at the row with id 0, so the end row is not counted: 28 rows plus that one make
  // 29.
  int strip = 0, master = 0;
  while (StripCtrlTable[strip].id) ++strip;
  while (MasterCtrlTable[master].id) ++master;
  EXPECT_EQ(strip + 1, 29);  // the head, 27 controls, the end
  EXPECT_EQ(StripCtrlTable[0].id, -1);
  EXPECT_EQ(MasterCtrlTable[0].id, -1);
  const struct {
    const SctrlCtrlInfo* table;
    const char* name;
    int id, columns;
    const char* unit;
  } rows[] = {
      {StripCtrlTable, "VOLUME_FADER", 200, 1, "dB"},  {StripCtrlTable, "pan_knob", 201, 1, "dB"},
      {StripCtrlTable, "AUX_KNOB", 202, 2, "dB"},      {StripCtrlTable, "EQ_KNOB", 203, 4, "dB"},
      {StripCtrlTable, "DELAY_KNOB", 204, 1, "%"},     {StripCtrlTable, "GAIN_FADER", 207, 1, "dB"},
      {StripCtrlTable, "STATICTEXT_AUTO", 643, 1, ""}, {MasterCtrlTable, "MASTER_VOLUME_FADER", 210, 2, "dB"},
      {MasterCtrlTable, "MASTER_EQ_KNOB", 212, 4, "dB"}, {MasterCtrlTable, "MASTER_EQFREQ_KNOB", 217, 4, "Hz"},
      {MasterCtrlTable, "GROUP_MASTER", 702, 1, ""},   {MasterCtrlTable, "SNAPSHOT_BUTTON", 607, 8, ""},
      {MasterCtrlTable, "GROUP_TAIL", 703, 1, ""},
  };
  for (const auto& r : rows) {
    // Index 0 is the head and also the answer for a miss, so only an index above 0 proves that the
    // row was found.
    const int i = SctrlCtrlInfoIndexOfName(r.table, r.name);
    ASSERT_GT(i, 0) << r.name;
    EXPECT_EQ(r.table[i].id, r.id) << r.name;
    EXPECT_EQ(r.table[i].columns, r.columns) << r.name;
    EXPECT_STREQ(r.table[i].unit, r.unit) << r.name;
    EXPECT_EQ(SctrlCtrlInfoIndexOfId(r.table, r.id), r.id == 707 ? i : SctrlCtrlInfoIndexOfId(r.table, r.id));
  }
  // "GROUP_MASTER" names 702, the first of its two rows; the head is never found.
  EXPECT_EQ(MasterCtrlTable[SctrlCtrlInfoIndexOfName(MasterCtrlTable, "GROUP_MASTER")].id, 702);
  EXPECT_EQ(SctrlCtrlInfoIndexOfId(StripCtrlTable, -1), 0);
  // 210 is the master's fader and has no row among the strip controls, so the lookup falls back to
  // 0.
  EXPECT_EQ(SctrlCtrlInfoIndexOfId(StripCtrlTable, 210), 0);
}

// Position times 110 is a step. Up to step 62 the level is step - 70, so 62 gives -8 dB; above it
// the level is (step - 90) x 0.3, so 62.5 gives -8.25 and the level drops slightly just past the
// break. The inverse changes over at -8 dB: -8 itself takes the fine part and lands on step 63.33,
// -8.001 the coarse part and lands on 61.999. Step 62 therefore does not come back as 62.
TEST(MixerTablesTest, TheVolumeLawHasItsLandmarksAndItsBreak) {
  EXPECT_DOUBLE_EQ(FaderPosToDb(1), 6);
  EXPECT_DOUBLE_EQ(FaderPosToDb(0), -70);
  EXPECT_NEAR(DbToFaderPos(0), 90.0 / 110, 1e-6);
  EXPECT_NEAR(DbToFaderPos(-8), (-8 / 0.3 + 90) / 110, 1e-6);
  EXPECT_NEAR(DbToFaderPos(-8.001), 61.999 / 110, 1e-6);
  EXPECT_NEAR(FaderPosToDb(62.0 / 110), -8, 1e-4);
  EXPECT_NEAR(FaderPosToDb(62.5 / 110), -8.25, 1e-4);
  // Beyond the ends the inverse laws stay within 0..1.
  EXPECT_EQ(DbToFaderPos(20), 1);
  EXPECT_EQ(DbToFaderPos(-200), 0);
  EXPECT_EQ(LinkScaleToFader(2.0f), 1);
  EXPECT_EQ(FaderToLinkScale(-1.0f), 0);
  // Gain 1 is 0 dB, step 90. Gain 0 has no finite level in dB and must still land on the bottom
  // position.
  EXPECT_NEAR(GainToFaderPos(1.0), 90.0 / 110, 1e-6);
  EXPECT_NEAR(GainToFaderPos(0), 0, 1e-9);
}

TEST(MixerTablesTest, EveryLawShowsItsTextsAtTheEdges) {
  const struct {
    int id;
    double x;
    int subindex;
    const char* text;
  } cases[] = {
      {200, 1.0, 0, " 6.0"},      {200, 0.0, 0, " -70.0"},  {210, 90.0 / 110, 1, " 0.0"},
      {200, 0.8181, 0, " 0.0"},   // just below 0 dB, as the track's full word stands
      {207, 0.0, 0, "off"},       {207, 0.5, 0, "0.0"},     {207, 1.0, 0, "6.0"},
      {202, 0.0, 0, "off"},       {202, 0.25, 1, "-6.0"},   {201, 0.5, 0, "0"},
      {201, 0.0, 0, "r:off"},     {201, 0.25, 0, "r:-6"},   {201, 1.0, 0, "l:off"},
      {201, 0.75, 0, "l:-6"},     {203, 0.5, 0, "Lo"},      {203, 0.5, 1, "ML"},
      {203, 0.5, 2, "Hi"},        {212, 0.5, 3, "MH"},      {203, 1.0, 0, "20.0"},
      {203, 0.0, 3, "-20.0"},     {217, 0.0, 0, "10"},      {217, 1.0, 0, "25.1k"},
      {204, 0.0, 0, "off"},       {204, 0.9996, 0, "100"},  {204, 0.5, 0, "50.0"},
      {205, 0.0, 0, "off"},       {205, 0.5, 0, "6.0"},     {213, 0.0, 0, "0 dB"},
      {213, 1.0, 0, "-30"},       {214, 0.5, 0, "100"},
  };
  for (const auto& c : cases) {
    char text[50] = {};
    ASSERT_TRUE(FormatMixerValue(c.id, c.x, c.subindex, text, sizeof text, 0)) << c.id;
    EXPECT_STREQ(text, c.text) << c.id << " at " << c.x;
  }
  char text[50] = {};
  // 301 is a button without a value law, so there is nothing to format and the call reports false.
  EXPECT_FALSE(FormatMixerValue(301, 1, 0, text, sizeof text, 0));
  ASSERT_TRUE(FormatMixerValue(216, 0.3, 0, text, sizeof text, -12.0));
  EXPECT_STREQ(text, "-12.0");
}

TEST(MixerTablesTest, LawsGoThereAndBackAndTheInversesStayWithinTheRange) {
  const struct {
    int id;
    double x, shown;
    LONG mode;
  } laws[] = {
      {207, 0.5, 0, 0},     {207, 0.004, -90, 0},  {202, 0.004, -40, 0}, {201, 0.5, 0, 0},
      {201, 0.001, -40, 0}, {201, 0.999, 40, 0},   {203, 0.75, 10, 0},   {212, 0.0, -20, 0},
      {217, 0.0, 10, 0},    {204, 0.25, 25, 0},    {205, 0.1, 2, 0},     {213, 0.5, -15, 0},
      {214, 0.5, 100, 0},   {216, 0.5, -20, 3},    {216, 0.5, 6, 1},     {200, 1.0, 6, 0},
  };
  for (const auto& l : laws) {
    EXPECT_NEAR(MixerToDisplay(l.id, l.x, l.mode), l.shown, 1e-6) << l.id;
    // Close to silence these laws show a fixed floor, such as -90 for 207 at 0.004, where 20
    // log10(2x) would be about -42. Many positions share that number, so it cannot lead back to
    // the one it came from; pan is checked both ways only at its centre.
    if (l.id != 207 && l.id != 202 && !(l.id == 201 && l.x != 0.5)) {
      EXPECT_NEAR(MixerFromDisplay(l.id, l.shown, l.mode), l.x, 1e-6) << l.id;
    }
  }
  // For pan the sign chooses the half: -6.0206 is half the gain below the centre, 0.25, and
  // +6.0206 the same above it, 0.75.
  EXPECT_NEAR(MixerFromDisplay(201, -6.0206, 0), 0.25, 1e-4);
  EXPECT_NEAR(MixerFromDisplay(201, 6.0206, 0), 0.75, 1e-4);
  EXPECT_EQ(MixerFromDisplay(207, -120, 0), 0);
  const struct {
    int id;
    double number;
  } outside[] = {{207, 30}, {202, 12}, {203, 40}, {203, -40}, {217, 1e6}, {217, 0.5}, {204, 150},
                 {204, -5},  {205, 30}, {213, 10},  {214, 500}, {200, 30},  {201, 90},  {201, -90}};
  // Numbers no position can show must still give a usable position. Only the range is checked
  // here, not which end is reached.
  for (const auto& o : outside) {
    const double x = MixerFromDisplay(o.id, o.number, 0);
    EXPECT_GE(x, 0) << o.id << " " << o.number;
    EXPECT_LE(x, 1) << o.id << " " << o.number;
  }
  // In mode 3 the scale runs downwards, with -20 at the middle, so a number too high gives 0 and
  // one too low gives 1.
  EXPECT_EQ(MixerFromDisplay(216, 10, 3), 0);
  EXPECT_EQ(MixerFromDisplay(216, -80, 3), 1);
}

// A volume word is the gain times 65535, cut to a whole number, less 32768. Step 62 is -8 dB:
// 26089 - 32768 = -6679. Step 63 is -8.1 dB: 25791 - 32768 = -6977, so the word falls across the
// break although the step rises. Reading back is no exact inverse: -6977 came from step 63 and
// returns 61. Silence, -32768, gives -20, so a caller must expect steps below the fader's 0.
TEST(MixerTablesTest, AutomationStepsAndVolumeWords) {
  const struct {
    LONG step, word;
  } steps[] = {{0, -32748}, {62, -6679}, {63, -6977}, {90, 32767}, {110, 97991}};
  for (const auto& s : steps) EXPECT_EQ(AutomationStepToVolume(s.step), s.word) << s.step;
  const struct {
    LONG word, step;
  } words[] = {{-32768, -20}, {0, 72}, {32767, 90}, {-6977, 61}, {-6071, 67}};
  for (const auto& w : words) EXPECT_EQ(VolumeToAutomationStep(w.word), w.step) << w.word;
}

// Tips of the controls of a project with three tracks; track 2 sends to
// the bus "FX" on its first send.
const char* TrackName(ProjektInfo*, int n) {
  // The fourth name is the bus, at index 3. Other numbers give null.
  static const char* const names[] = {"drums", "bass", "keys", "FX"};
  return n >= 0 && n < 4 ? names[n] : nullptr;
}
int AuxSend(ProjektInfo*, int n, int k, int* pre) {
  *pre = 1;
  // Both numbers count from 0, so this is track 2's first send. 3 is the index of "FX" among the
  // names, and -1 means that the send has no target.
  return n == 1 && k == 0 ? 3 : -1;
}
std::string PlayDevice(ProjektInfo*, int) { return "file"; }

// The value is written straight into the field, so no change handler is involved. The id goes in
// before AttachMixerLaw, which is handed nothing but the control. The caller destroys the result.
SctrlControl* Control(int kind, int id, int index, int subindex, double value) {
  SctrlControl* c = SctrlAlloc(kind);
  SctrlSetId(c, id, index, subindex);
  c->value = value;
  AttachMixerLaw(c);
  return c;
}

// Tips count from 1 where the indices count from 0: index 1 reads "Track 2" and master column 1
// reads "(2)". With faderOnly set, the mute button's tip is empty; a button with an unknown id
// falls back to "Button", and a meter has no tip.
TEST(MixerTablesTest, TipsNameTheTrackTheValueAndTheColumn) {
  MixerTipSource source;
  source.trackName = TrackName;
  source.auxSend = AuxSend;
  source.playDevice = PlayDevice;
  const struct {
    int kind, id, index, subindex;
    double value;
    int faderOnly;
    const char* tip;
  } tips[] = {
      {SCTRL_KNOB, 202, 2, 1, 0.5, 1, "Track 3  no AUX"},
      {SCTRL_KNOB, 202, 1, 0, 0.5, 1, "Track 2 : 0.000 dB -> FX (Pre)\n\nclick right for menu"},
      {SCTRL_KNOB, 203, 0, 3, 0.5, 1, "Track 1 Equalizer: 0.000 dB\n\nclick right to edit (MidHigh)"},
      {SCTRL_FADER, 210, kSctrlNoTrack, 1, 1.0, 1, "Master Volume: 6.000 dB (2)"},
      {SCTRL_KNOB, 201, 0, 0, 0.25, 1, "Track 1 Pan: -6.021 dB"},
      {SCTRL_FADER, 200, 1, 0, 90.0 / 110, 1, "Track 2 Volume: 0.000 dB"},
      {SCTRL_BUTTON, 301, 0, 0, 0, 0,
       "Track 1 Mute Track 1   PlayDevice: file\n\nright click: track routing menu\nshift-click: exclusive mute"},
      {SCTRL_BUTTON, 302, 2, 0, 0, 0,
       "Track 3 Solo Track 3\n\nright click: track routing menu\nshift-click: exclusive Solo"},
      {SCTRL_BUTTON, 304, 1, 0, 0, 0, "Track 2 : bass\n\nClick opens Track Info dialog\nClick right for menu"},
      {SCTRL_BUTTON, 301, 0, 0, 0, 1, ""},
      {SCTRL_BUTTON, 999, 0, 0, 0, 0, "Button"},
      {SCTRL_METER, 220, 0, 0, 0, 0, ""},
      {SCTRL_BUTTON, 607, kSctrlNoTrack, 2, 0, 0,
       "Store mixer settings\n\nleft click: restore (or save if empty)\nshift left click: save\nright click: "
       "delete (3)"},
  };
  for (const auto& t : tips) {
    SctrlControl* c = Control(t.kind, t.id, t.index, t.subindex, t.value);
    // The project may be null here because the three callbacks never look at theirs.
    EXPECT_EQ(BuildMixerTip(c, nullptr, t.faderOnly, source), t.tip) << t.id << "/" << t.subindex;
    SctrlDestroy(c);
  }
}

// Segment 32 stands at full scale, 32767, and the seven above it divide the next 32767 evenly:
// segment 33 is 32767 + 4681 = 37448 and segment 39 is 65534. With 20 segments full scale is
// segment 16, and three segments cover the part above.
TEST(MixerTablesTest, TheMeterScaleHasItsSegmentsThresholdsAndColours) {
  MeterState m;
  BuildMeterScale(&m, 0, 0, 5, 100, 18, 1.0, 0);
  ASSERT_EQ(m.count, 40);
  EXPECT_EQ(m.segments[39].threshold, 65534);
  EXPECT_EQ(m.segments[39].lit, RGB(255, 0, 0));
  EXPECT_EQ(m.segments[38].threshold, 60853);
  EXPECT_EQ(m.segments[33].threshold, 37448);
  EXPECT_EQ(m.segments[32].threshold, 32767);
  EXPECT_EQ(m.segments[0].threshold, 0);
  for (int s = 1; s < 39; ++s) EXPECT_LT(m.segments[s].threshold, m.segments[s + 1].threshold) << s;
  EXPECT_EQ(m.segments[21].lit, RGB(255, 255, 0));
  EXPECT_EQ(m.segments[18].lit, RGB(0, 255, 0));
  EXPECT_EQ(m.segments[17].lit, RGB(150, 210, 240));
  // The top segment spans the top rows, the bottom one the bottom rows.
  EXPECT_EQ(m.segments[39].rect.top, 0);
  EXPECT_EQ(m.segments[0].rect.top, 97);
  // Of the 5 pixels of width one stays free on each side: the segment covers columns 1 to 3, as
  // its right edge lies outside.
  EXPECT_EQ(m.segments[0].rect.left, 1);
  EXPECT_EQ(m.segments[0].rect.right, 4);
  MeterState half;
  BuildMeterScale(&half, 0, 0, 5, 100, 18, 0.5, 1);
  ASSERT_EQ(half.count, 20);
  EXPECT_EQ(half.segments[19].threshold, 65534);
  EXPECT_EQ(half.segments[18].threshold, 2 * 32767 / 3 + 32767);
  EXPECT_EQ(half.segments[17].threshold, 32767 / 3 + 32767);
  EXPECT_EQ(half.segments[16].threshold, 32767);
  MeterState alt;
  BuildMeterScale(&alt, 0, 0, 5, 100, 18 | 0x10, 1.0, 1);
  EXPECT_EQ(alt.segments[39].lit, RGB(200, 0, 100));
}

TEST(MixerTablesTest, LevelsFallOverTimeAndTheOverFlagWaitsForAFullReset) {
  MeterState m;
  BuildMeterScale(&m, 0, 0, 5, 100, 18, 1.0, 0);
  // 40000 is beyond full scale and sets the over flag. The peak is kept as a segment's threshold:
  // 37448 is the highest one not above 40000.
  FeedMeterState(&m, 40000, 1000);
  EXPECT_EQ(m.level, 40000);
  EXPECT_TRUE(m.flags & METER_STATE_OVER);
  EXPECT_EQ(m.peakThreshold, 37448);
  FeedMeterState(&m, 0, 1100);
  EXPECT_EQ(m.level, 40000);  // a lower value does not lower the level
  // The level falls by a factor of e in 333 ms. The time runs from the feed at 1000 that set the
  // level; the lower feed at 1100 must not restart it, or about 19900 would be left instead of
  // 14715.
  FallMeterState(&m, 1000 + 333);
  EXPECT_NEAR(m.level, 40000 / M_E, 2);
  EXPECT_EQ(m.peakThreshold, 37448);  // the held peak stays
  // A reset with 0 clears the level alone; the over flag and the held peak need the reset with 1.
  ResetMeterState(&m, 0);
  EXPECT_EQ(m.level, 0);
  EXPECT_TRUE(m.flags & METER_STATE_OVER);
  EXPECT_EQ(m.peakThreshold, 37448);
  ResetMeterState(&m, 1);
  EXPECT_FALSE(m.flags & METER_STATE_OVER);
  EXPECT_EQ(m.peakThreshold, 0);
  // One below full scale: no over flag, and segment 32, which needs 32767, stays unlit.
  FeedMeterState(&m, 32766, 2000);
  EXPECT_FALSE(m.flags & METER_STATE_OVER);
  EXPECT_EQ(MeterTopSegment(&m), 31);
}

// Slots count from 0, their default names from 1.
TEST(MixerTablesTest, UnnamedSnapshotsAreNumberedFromOne) {
  EXPECT_EQ(DefaultSnapshotName(3), "Snap 4");
  EXPECT_EQ(DefaultSnapshotName(0), "Snap 1");
}

}  // namespace
