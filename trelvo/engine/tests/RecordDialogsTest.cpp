// The record window, the multitrack record dialog, the keep dialog and the
// wave-in capabilities dialog, driven by scripted answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "host/mm/WaveIn.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/engine/RecordDialogResources.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/tests/RecordFixture.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

// Keeps the global settings and the record runtime flags of one test from reaching the next. A
// test queues its dialog scripts first and then opens the dialog; the scripts run inside that
// call, so what they capture by reference is still alive.
class RecordDialogsTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be asked
    // for here before anything is built on it.
    if (HasFatalFailure()) return;
    host::test::ResetScripts();
    savedFlags_ = g_Settings.Flags;
    savedFlags2_ = g_Settings.Flags2;
    savedFlags3_ = g_Settings.Flags3;
    savedLength_ = g_Settings.RecordLengthTime;
    // The record length and timed start switches live in these flags outside g_Settings, so they
    // are cleared at both ends of a test.
    SetRecordRuntimeFlags(0);
    // A fixed take path lets the tests name the files they expect: NEW1.HDP is shown in the window
    // and NEW1.WAV is the file that can already exist.
    SetTakePath("NEW1.HDP");
  }
  // Scripts go first, so that answers left unused by a test that failed midway are dropped. The
  // base tear-down comes last because it stops a take still running and deletes the projects.
  void TearDown() override {
    host::test::ResetScripts();
    SetRecordRuntimeFlags(0);
    g_Settings.Flags = savedFlags_;
    g_Settings.Flags2 = savedFlags2_;
    g_Settings.Flags3 = savedFlags3_;
    g_Settings.RecordLengthTime = savedLength_;
    RecordFixture::TearDown();
  }

  // Left and right get different tones, so a take with swapped channels would not match the input.
  // At -3 dB the sine peaks near 0.708 * 32767, about 23200, well above the meter limits the tests
  // use. The file name is fixed, so a second call in one test replaces the first input.
  std::string Input(double seconds) {
    char cmd[120];
    std::snprintf(cmd, sizeof cmd, "synth %g sine 440 sine 660 gain -3", seconds);
    return MakeWav("in.wav", "-r 44100 -c 2 -b 16", cmd);
  }
  static std::string Text(HWND d, int id) {
    char text[256] = {};
    GetDlgItemText(d, id, text, sizeof text);
    return text;
  }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
  static bool IsChecked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
  // Pumps to idle after the click. A click that starts a take or monitoring goes through the bare
  // ClickButton instead, because with the fast clock this pump would run on through the input.
  static void Click(HWND d, int id) {
    host::test::ClickButton(d, id);
    Pump();
  }
  // Types into an edit and leaves it.
  static void Enter(HWND d, int id, const char* text) {
    SetDlgItemText(d, id, text);
    // Setting the text does not move the focus, so the notification of a left edit is sent by
    // hand; the dialogs limit and take over a typed value when it arrives.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }
  // Returns false when 30 seconds pass without the condition. The condition is tested before each
  // message, so pumping stops at the first buffer that fulfils it and a take overshoots by little.
  static bool PumpTake(const std::function<bool()>& done) {
    return PumpRecord(done, 30000);
  }
  // Taking the records also uses them up: a later call counts just the dialogs opened since, and a
  // test can drop the earlier ones by taking them once beforehand.
  static int KeepDialogsShown() {
    int n = 0;
    for (const auto& r : host::test::TakeDialogRecords())
      if (r.id == IDD_KEEP_TAKE) ++n;
    return n;
  }

  DWORD savedFlags_ = 0, savedFlags2_ = 0, savedFlags3_ = 0;
  LONG savedLength_ = 0;
};

TEST_F(RecordDialogsTest, TheDialogArithmetic) {
  const LONG rates[] = {22050, 32000, 44100, 48000, 88200, 96000};
  // Index and rate are checked in both directions, so the two functions must keep the same order
  // of rates.
  for (LONG i = 0; i < 6; ++i) {
    EXPECT_EQ(RecordRateOfIndex(i), rates[i]);
    EXPECT_EQ(RecordRateIndex(rates[i]), i);
  }
  // An index outside 0 to 5 gives 44100, and an unlisted rate gives index 2, which is 44100 as
  // well.
  EXPECT_EQ(RecordRateOfIndex(6), 44100);
  EXPECT_EQ(RecordRateOfIndex(-1), 44100);
  EXPECT_EQ(RecordRateIndex(12345), 2);
  // The limits are 5000 and 48000, so 96000 is cut although it has an index of its own above.
  EXPECT_EQ(LimitRecordRate(96000), 48000);
  EXPECT_EQ(LimitRecordRate(4000), 5000);
  EXPECT_EQ(LimitRecordRate(32000), 32000);
  EXPECT_EQ(LimitRecordLength(500), 1000);
  EXPECT_EQ(LimitRecordLength(2500), 2500);
  char text[40];
  g_Settings.SmpteFramesPerSecond = 25;
  // 3723520 ms are 1 h, 2 min, 3 s and 520 ms; at 25 frames per second the 520 ms make 520 * 25 /
  // 1000 = 13 frames.
  EXPECT_STREQ(FormatRecordTime(3723520, text), "01:02:03:13");
  EXPECT_STREQ(FormatRecordTime(-5, text), "00:00:00:00");
  // Each case runs at 44100 with a record length of 5000 ms, and the smallest of the limits that
  // apply decides the result.
  struct Remaining {
    // Counted in frames: 441000 at 44100 per second are 10 s. It may be negative, and the size cap
    // case needs more than 32 bits.
    LONGLONG freeFrames;
    // Frames the take file already holds. With 44100 frames left below the cap, one second remains
    // however much disk is free.
    LONGLONG inFile;
    // Milliseconds, unlike the two fields before it: 5000 less 4000 leaves 1000.
    LONG recorded;
    // When false the record length is left out, which is why the first case gives 10000 and not
    // 5000.
    bool active;
    LONG want;
  } cases[] = {
      {441000, 0, 0, false, 10000},                      // the disk decides
      {441000, 0, 4000, true, 1000},                      // the record length of 5 s less 4 s recorded
      {-100, 0, 0, false, 0},                             // a full disk leaves nothing
      {0x7FFFFFFFLL * 100, kMaxTakeFrames - 44100, 0, false, 1000},  // the size cap of a take file
      {441000, 0, 6000, true, 0},                         // past the record length: never below 0
  };
  for (const Remaining& c : cases)
    EXPECT_EQ(RemainingRecordMs(c.freeFrames, 44100, c.inFile, c.recorded, 5000, c.active), c.want) << c.freeFrames;
}

TEST_F(RecordDialogsTest, TheMonitorBoxMonitorsTheWindowInputOrTheArmedTracks) {
  // A long input, because the fast clock runs through it much quicker than real time and both the
  // monitoring and the take need sound from it.
  UseFileInput(Input(20));
  g_Settings.RecordMono = 2;
  g_Settings.RecordSamplingrate = 44100;
  // The bit that stores the monitoring switch for projects; it starts cleared so that the second
  // half can see the box set it.
  g_Settings.Flags3 &= ~0x2u;
  // Without a project: unit 0 monitors the device and feeds the window's meters.
  bool ran = false;
  // Expectations inside a script that is never run would pass unnoticed, so the script sets a flag
  // that is checked once the window is closed.
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    ran = true;
    EXPECT_FALSE(IsChecked(d, IDC_REC_MONITOR));
    // No pump after this click: with the fast clock a pump to idle would
    // monitor the whole input before the meter is read.
    host::test::ClickButton(d, IDC_REC_MONITOR);
    EXPECT_TRUE(IsChecked(d, IDC_REC_MONITOR));
    EXPECT_TRUE(IsMonitoringFlagSet());
    AudioInUnit* unit = GetAudioInUnit(0);
    // In the unit tests a unit has state 256 once opened, 512 once prepared and 1024 once stopped;
    // 768 is the state expected while it runs.
    EXPECT_EQ(unit->ru_State, 768);
    EXPECT_TRUE(PumpTake([&] { return unit->ru_PeakLeft > 5000; }));
    EXPECT_EQ(unit->ru_Written[0], 0);  // monitoring writes nothing
    // Recording takes the device from monitoring; its stop gives it back.
    // No pump after this click either: with the fast clock the take's
    // buffers come back as fast as they are queued, so a pump to idle would
    // record until the take file is full.
    host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDOK, {}, {}});
    host::test::ClickButton(d, IDC_REC_RECORD);
    EXPECT_TRUE(IsRecordFlagSet());
    EXPECT_FALSE(IsMonitoringFlagSet());
    // 4410 frames are 100 ms, enough to show that the device now delivers to the take.
    EXPECT_TRUE(PumpTake([&] { return unit->ru_Frames >= 4410; }));
    // Stopping opens the keep dialog within this click, so its answer had to be queued before the
    // take began.
    Click(d, IDC_REC_STOP);
    EXPECT_FALSE(IsRecordFlagSet());
    EXPECT_TRUE(IsMonitoringFlagSet());
    EXPECT_TRUE(IsChecked(d, IDC_REC_MONITOR));
    Click(d, IDC_REC_MONITOR);
    EXPECT_FALSE(IsMonitoringFlagSet());
    EXPECT_FALSE(IsChecked(d, IDC_REC_MONITOR));
    // A cleared flag alone would not show that the device was released; the empty handle does.
    EXPECT_EQ(unit->ru_Handle, nullptr);
    Click(d, IDOK);
  });
  OpenRecordWindow(nullptr);
  EXPECT_TRUE(ran);

  // A VIP: the box switches the monitoring of its armed tracks and stores it.
  ProjektInfo* v = Vip(1);
  ASSERT_NE(v, nullptr);
  // Vip() leaves its tracks unarmed, and the box acts on armed tracks here, so one is armed before
  // the window opens.
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ran = false;
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    ran = true;
    Click(d, IDC_REC_MONITOR);
    // The switch, its stored bit in Flags3 and the open input are three separate things, and the
    // box has to move them together both ways.
    EXPECT_TRUE(IsMonitoringSwitchedOn());
    EXPECT_TRUE(g_Settings.Flags3 & 0x2);
    EXPECT_TRUE(IsMonitoringOpen());
    EXPECT_TRUE(IsChecked(d, IDC_REC_MONITOR));
    Click(d, IDC_REC_MONITOR);
    EXPECT_FALSE(IsMonitoringSwitchedOn());
    EXPECT_FALSE(g_Settings.Flags3 & 0x2);
    EXPECT_FALSE(IsMonitoringOpen());
    EXPECT_FALSE(IsChecked(d, IDC_REC_MONITOR));
    Click(d, IDOK);
  });
  OpenRecordWindow(v);
  EXPECT_TRUE(ran);
}

TEST_F(RecordDialogsTest, TheRecordWindowRecordsOneSecondFromTheFileInput) {
  std::string input = Input(3);
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  g_Settings.RecordMono = 2;
  g_Settings.RecordSamplingrate = 44100;
  // A value of 0 selects recording to hard disk, as the checked box in the script shows.
  g_Settings.RecordHD = 0;
  g_Settings.Flags |= 0x800;  // takes in WAV files
  bool ran = false;
  // Answers are found by dialog id, not by order of queuing: this one is queued first although the
  // record window opens before the keep dialog.
  host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDOK, {}, {}});
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    ran = true;
    char caption[64] = {};
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, " Record Parameter");
    EXPECT_EQ(Text(d, IDC_REC_FORMAT_INFO), "Wave\n(editable)");
    EXPECT_EQ(Text(d, IDC_REC_TAKE_PATH), "NEW1.HDP");
    EXPECT_EQ(Text(d, IDC_REC_RATE), "44100");
    EXPECT_TRUE(IsChecked(d, IDC_REC_RATE_44100));
    EXPECT_TRUE(IsChecked(d, IDC_REC_STEREO));
    EXPECT_TRUE(IsChecked(d, IDC_REC_HD));
    // Off at the standard rate; the record length test sees it enabled once the rate is 48000.
    EXPECT_FALSE(Enabled(d, IDC_REC_RESAMPLE));
    EXPECT_FALSE(Enabled(d, IDC_REC_STOP));
    EXPECT_FALSE(Enabled(d, IDC_REC_WITH_PLAYBACK));  // no project
    EXPECT_TRUE(Enabled(d, IDC_REC_RECORD));
    EXPECT_EQ(Text(d, IDC_REC_TIME), "00:00:00:00");
    // Just the drive is compared, because the rest of the text depends on the machine.
    EXPECT_EQ(Text(d, IDC_REC_DISK).substr(0, 3), "C: ");
    EXPECT_EQ(SendDlgItemMessage(d, IDC_REC_DEVICE, CB_GETCOUNT, 0, 0), GetWaveInDeviceCount());
    // A wave project's track controls are hidden.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_REC_PREV_TRACK)));
    // Pressed without pumping, so that the take holds what was pumped below.
    host::test::ClickButton(d, IDC_REC_RECORD);
    EXPECT_TRUE(IsRecordFlagSet());
    EXPECT_TRUE(IsChecked(d, IDC_REC_RECORD));
    EXPECT_TRUE(Enabled(d, IDC_REC_STOP));
    EXPECT_TRUE(Enabled(d, IDC_REC_PAUSE));
    EXPECT_FALSE(Enabled(d, IDC_REC_FORMAT));
    EXPECT_FALSE(Enabled(d, IDC_REC_RATE));
    // A take into a wave project keeps the window open until it is stopped.
    EXPECT_FALSE(Enabled(d, IDOK));
    // OK is disabled during this take, and pressing it all the same must leave the window
    // standing.
    host::test::ClickButton(d, IDOK);
    EXPECT_TRUE(IsWindow(d));
    AudioInUnit* unit = GetAudioInUnit(0);
    // One second at 44100. The count grows by whole buffers, so it can pass this value by up to
    // one buffer.
    EXPECT_TRUE(PumpTake([&] { return unit->ru_Frames >= 44100; }));
    EXPECT_NE(Text(d, IDC_REC_TIME), "00:00:00:00");
    // The meters hold the peak of the sine.
    EXPECT_GT(std::atol(Text(d, IDC_REC_HOLD_LEFT).c_str()), 10000);
    Click(d, IDC_REC_STOP);
    EXPECT_FALSE(IsRecordFlagSet());
    EXPECT_FALSE(IsChecked(d, IDC_REC_RECORD));
    EXPECT_TRUE(Enabled(d, IDOK));
    EXPECT_EQ(Text(d, IDC_REC_TIME), "00:00:00:00");
    Click(d, IDOK);
  });
  OpenRecordWindow(nullptr);
  ASSERT_TRUE(ran);
  EXPECT_FALSE(IsRecordWindowOpen());
  EXPECT_EQ(KeepDialogsShown(), 1);
  // The unit still points to its last take after it is closed, which is how the tests reach the
  // take project once the window is gone.
  ProjektInfo* take = g_AudioInUnits[0].ru_Take[0];
  ASSERT_NE(take, nullptr);
  // A new take project renews the take path.
  EXPECT_STREQ(take->pi_Name, "NEW00.HDP");
  EXPECT_STREQ(GetTakePath(), "NEW00.HDP");
  EXPECT_GE(take->pi_Length, 44100);
  // The stop follows the buffer that reached 44100 frames, so at most one buffer of RecordBuffer
  // frames is added.
  EXPECT_LE(take->pi_Length, 44100 + g_Settings.RecordBuffer);
  EXPECT_EQ(take->pi_Status & PS_BEING_RECORDED, 0u);
  std::vector<int16_t> got = TakeSamples(take);
  // The length counts frames and the samples are interleaved, so a stereo take of 44100 frames
  // holds 88200 values.
  ASSERT_EQ(got.size(), static_cast<size_t>(take->pi_Length) * 2);
  // The input of 132300 frames is cut to the length of the take. A take longer than the input
  // would make this pad with zeros and the comparison fail.
  want.resize(got.size());
  // The comparison is exact from the first sample on: nothing may be lost at the start or between
  // buffers. A result of -1 means no difference.
  EXPECT_EQ(FirstDifference(want, got), -1);
  EXPECT_FALSE(AnyUnitInUse());
  // Closing stores the window's choices.
  EXPECT_EQ(g_Settings.RecordMono, 2);
  EXPECT_EQ(g_Settings.RecordSamplingrate, 44100);
}

TEST_F(RecordDialogsTest, TheRecordLengthEndsTheTakeAndIsAtLeastOneSecond) {
  UseFileInput(Input(5));
  g_Settings.RecordSamplingrate = 44100;
  // 0 is mono and 2 is stereo, as the boxes checked in this test and the one before show.
  g_Settings.RecordMono = 0;
  host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDOK, {}, {}});
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    EXPECT_TRUE(IsChecked(d, IDC_REC_MONO));
    // The lower limit is applied when the edit is left; both the shown text and the stored setting
    // must then hold 1000.
    Enter(d, IDC_REC_LENGTH, "500");
    EXPECT_EQ(Text(d, IDC_REC_LENGTH), "1000");
    EXPECT_EQ(g_Settings.RecordLengthTime, 1000);
    Click(d, IDC_REC_LENGTH_ACTIVE);
    EXPECT_NE(GetRecordRuntimeFlags() & RR_RECORD_LENGTH, 0u);
    // The remaining time follows the record length once that is switched on, instead of the much
    // larger space on the disk.
    EXPECT_EQ(Text(d, IDC_REC_REMAINING), "00:00:01:00");
    // A typed rate is limited to 48000.
    Enter(d, IDC_REC_RATE, "96000");
    EXPECT_EQ(Text(d, IDC_REC_RATE), "48000");
    EXPECT_TRUE(IsChecked(d, IDC_REC_RATE_48000));
    EXPECT_TRUE(Enabled(d, IDC_REC_RESAMPLE));
    // Back to 44100, because the length limits below count one second as 44100 frames.
    Click(d, IDC_REC_RATE_44100);
    host::test::ClickButton(d, IDC_REC_RECORD);
    EXPECT_TRUE(IsRecordFlagSet());
    // The take ends by itself once a second is recorded.
    EXPECT_TRUE(PumpTake([] { return !IsRecordFlagSet(); }));
    Click(d, IDOK);
  });
  OpenRecordWindow(nullptr);
  ProjektInfo* take = g_AudioInUnits[0].ru_Take[0];
  ASSERT_NE(take, nullptr);
  EXPECT_GE(take->pi_Length, 44100);
  // The end is noticed when a buffer arrives, so the take may run over one second but must stay
  // below two.
  EXPECT_LT(take->pi_Length, 2 * 44100);
  EXPECT_EQ(take->pi_Flags & SI_STEREO, 0u);
}

TEST_F(RecordDialogsTest, EscapeStopsTheTakeAndDeletingDiscardsIt) {
  UseFileInput(Input(3));
  g_Settings.RecordMono = 2;
  // "&Delete", then "Delete Audio" in the question with its box ticked.
  host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDC_KEEP_DELETE, {}, {}});
  std::string question;
  // This question comes after the keep dialog, so it is scripted separately; its text is copied
  // out and compared when everything is closed.
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER_CHECK, [&](HWND q) {
    question = Text(q, IDC_REQUESTER_TEXT);
    EXPECT_EQ(Text(q, 1), "Delete Audio");
    // The box has to be ticked before button 1, because that button ends the question.
    host::test::ClickButton(q, IDC_REQUESTER_DONT_SHOW);
    host::test::ClickButton(q, 1);
  });
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    host::test::ClickButton(d, IDC_REC_RECORD);
    AudioInUnit* unit = GetAudioInUnit(0);
    EXPECT_TRUE(PumpTake([&] { return unit->ru_Frames >= 22050; }));
    // Escape reaches a dialog as the command IDCANCEL. The take is stopped and both questions are
    // answered before this call returns.
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  OpenRecordWindow(nullptr);
  EXPECT_FALSE(IsRecordFlagSet());
  EXPECT_EQ(question, "Would you delete the recorded audio material ?");
  // The ticked box is stored as this bit, which makes later deletions go without the question.
  EXPECT_NE(g_Settings.Flags3 & 0x4, 0u);
  ProjektInfo* take = g_AudioInUnits[0].ru_Take[0];
  ASSERT_NE(take, nullptr);
  // Discarding empties the take but leaves its project in place, so the pointer is valid and the
  // length is 0.
  EXPECT_EQ(take->pi_Length, 0);
  EXPECT_FALSE(AnyUnitInUse());
}

// No take is recorded here: the fields of unit 0 are filled by hand so that the dialog finds a
// leading unit with a start position and errors.
TEST_F(RecordDialogsTest, TheKeepDialogShowsThePositionAndTheErrors) {
  ProjektInfo* v = Vip(1);
  ASSERT_NE(v, nullptr);
  SetAskBeforeKeeping(1);
  AudioInUnit* unit = GetAudioInUnit(0);
  unit->ru_Flags |= RF_ATTACHED;
  unit->ru_Leading = 1;
  // 44100 frames into the project, which the dialog shows as 44.100 samples and, at 44100 per
  // second, as 1000 ms.
  unit->ru_RecordStart = 44100;
  unit->ru_Errors = 3;
  std::string text, samples, ms;
  host::test::PushDialogScript(IDD_KEEP_TAKE, [&](HWND d) {
    text = Text(d, IDC_KEEP_TEXT);
    samples = Text(d, IDC_KEEP_SAMPLES);
    ms = Text(d, IDC_KEEP_MS);
    // A new position in milliseconds moves the record start and the range.
    SetDlgItemText(d, IDC_KEEP_MS, "2000");
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_KEEP_MS, EN_KILLFOCUS), 0);
    // 2000 ms * 44100 / 1000 = 88200 samples, shown with a point between the thousands.
    EXPECT_EQ(Text(d, IDC_KEEP_SAMPLES), "88.200");
    host::test::ClickButton(d, IDOK);
  });
  // The dialog returns 1 to keep the take and 0 to discard it.
  EXPECT_EQ(KeepTakeDialog(v), 1);
  EXPECT_EQ(text, "3 Record Errors occurred. \nContinue ?");
  EXPECT_EQ(samples, "44.100");
  EXPECT_EQ(ms, "1000");
  EXPECT_EQ(unit->ru_RecordStart, 88200);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 88200);
  // "&Delete" then "Cancel" asks again; with the question switched off "&Delete" discards at once.
  host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDC_KEEP_DELETE, {}, {}});
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER_CHECK, {2, {}, {}});
  host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDOK, {}, {}});
  // Delete, then Cancel in the question, leads back to the keep dialog, where the second answer
  // queued for it keeps the take. Answers for the same dialog are used in the order they were
  // queued.
  EXPECT_EQ(KeepTakeDialog(v), 1);
  // The same bit that the tick box of the question sets. With it the single Delete answer is
  // enough and no question is scripted.
  g_Settings.Flags3 |= 0x4;
  host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDC_KEEP_DELETE, {}, {}});
  EXPECT_EQ(KeepTakeDialog(v), 0);
  // Without the ask-before-keeping flag nothing is shown.
  host::test::TakeDialogRecords();
  SetAskBeforeKeeping(0);
  EXPECT_EQ(KeepTakeDialog(v), 1);
  EXPECT_EQ(KeepDialogsShown(), 0);
  // The unit belongs to a global table, so the pretended attachment is taken back before the
  // tear-down closes the units.
  unit->ru_Flags &= ~static_cast<DWORD>(RF_ATTACHED);
  unit->ru_Errors = 0;
}

TEST_F(RecordDialogsTest, TheCapabilitiesDialogShowsTheDeviceFormats) {
  UseFileInput(Input(1));
  WAVEINCAPS caps{};
  // The expected values come from the device itself, so the test holds for whatever formats the
  // file device reports.
  ASSERT_EQ(waveInGetDevCaps(static_cast<UINT_PTR>(MapWaveInDevice(0)), &caps, sizeof caps),
            static_cast<MMRESULT>(MMSYSERR_NOERROR));
  bool ran = false;
  host::test::PushDialogScript(IDD_WAVEIN_CAPS, [&](HWND d) {
    ran = true;
    char caption[64] = {};
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Record Capabilities");
    EXPECT_EQ(Text(d, IDC_INCAPS_NAME), caps.szPname);
    EXPECT_EQ(Text(d, IDC_INCAPS_MANUFACTURER), std::to_string(caps.wMid));
    // The format bits come in groups of four for each rate: a column is a rate and a row is one of
    // mono or stereo at 8 or 16 bits. Row 1 in column 2 is bit 2 * 4 + 1 = 9, which is 44.1 kHz
    // stereo at 8 bits.
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 3; ++col)
        EXPECT_EQ(IsChecked(d, kInCapsBoxes[row][col]), ((caps.dwFormats >> (col * 4 + row)) & 1) != 0)
            << row << "," << col;
    host::test::ClickButton(d, IDOK);
  });
  // Called with -1 instead of an index, the dialog is expected to show what the mapped device 0
  // reports.
  ShowRecordCapabilities(-1);
  EXPECT_TRUE(ran);
}

TEST_F(RecordDialogsTest, TheMultitrackDialogShowsTheTakeAndItsStopEndsIt) {
  UseFileInput(Input(4));
  ProjektInfo* v = Vip(1);
  ASSERT_NE(v, nullptr);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  // This dialog accompanies a take that is already running, so recording starts before it is
  // shown. The track had to be armed by then.
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  std::string takeName, time;
  host::test::PushDialogScript(IDD_RECORD_MULTI, [&](HWND d) {
    takeName = Text(d, IDC_REC_TAKE_NAME);
    EXPECT_TRUE(IsRecordMultiDialogOpen());
    AudioInUnit* lead = GetLeadingUnit(v);
    EXPECT_TRUE(PumpTake([&] { return lead->ru_Frames >= 44100; }));
    time = Text(d, IDC_REC_TIME);
    // The marker takes its name from this edit when the button is pressed, so the text goes in
    // first.
    SetDlgItemText(d, IDC_REC_MARKER_NAME, "verse");
    Click(d, IDC_REC_MARKER);
    // The button carries the number of the next marker, so it moves on to 2 after the first one is
    // set.
    EXPECT_EQ(Text(d, IDC_REC_MARKER), "Marker 2");
    // OK ends the take as well as the dialog.
    Click(d, IDOK);
  });
  ShowRecordMultiDialog(v, 0);
  EXPECT_FALSE(IsRecordMultiDialogOpen());
  EXPECT_FALSE(IsRecordFlagSet());
  EXPECT_EQ(takeName, "Take1");
  // The exact time depends on where the last buffer ended, so just its form is checked.
  EXPECT_NE(time.find(':'), std::string::npos);
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 1);
  bool marked = false;
  // The marker's name is its number followed by the typed text, and the project may hold other
  // markers, so the list is searched.
  for (auto* m = FirstEntry<PlayListEntry>(&v->pi_Markers); m; m = NextEntry(m))
    if (std::string(m->ple_Name) == "1 verse") marked = true;
  EXPECT_TRUE(marked);
}

TEST_F(RecordDialogsTest, TheMultitrackDialogEndsTheTakeAtTheRecordLength) {
  UseFileInput(Input(4));
  ProjektInfo* v = Vip(1);
  ASSERT_NE(v, nullptr);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  g_Settings.RecordLengthTime = 500;  // no lower limit here
  // Set directly instead of through the box, to show that the dialog picks up a length already
  // switched on.
  SetRecordRuntimeFlags(RR_RECORD_LENGTH);
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  bool ended = false;
  host::test::PushDialogScript(IDD_RECORD_MULTI, [&](HWND d) {
    EXPECT_TRUE(IsChecked(d, IDC_REC_LENGTH_ACTIVE));
    EXPECT_EQ(Text(d, IDC_MULTI_LENGTH), "500");
    // The end of the take may close the dialog too, so the window is tested first and a vanished
    // one counts as ended.
    ended = PumpTake([&] { return !IsWindow(d) || !IsRecordFlagSet(); });
  });
  ShowRecordMultiDialog(v, 0);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(IsRecordFlagSet());
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(v, 0)->si_Objects);
  // 500 ms at 44100 are 22050 frames. The upper limit of two seconds leaves room for the end being
  // noticed late.
  EXPECT_GE(o->ple_EndZeit - o->ple_StartZeit, 22050);
  EXPECT_LT(o->ple_EndZeit - o->ple_StartZeit, 44100 * 2);
}

TEST_F(RecordDialogsTest, TheRecordWindowRecordsOntoTheArmedTrackOfAVip) {
  UseFileInput(Input(3));
  ProjektInfo* v = Vip(2);
  ASSERT_NE(v, nullptr);
  Track(v, 1)->si_TrackFlags |= TF_ARMED;
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    // Tracks are counted from 0 in the code and from 1 in the window, so index 1 is shown as Track
    // 2.
    EXPECT_EQ(Text(d, IDC_REC_TRACK_LABEL), "Track 2");
    EXPECT_TRUE(IsChecked(d, IDC_REC_CREATE_VIP));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_REC_NEXT_TRACK)));
    // Mono input goes to the track.
    Click(d, IDC_REC_MONO);
    // With a project the choice is written to the track at once, before any take starts.
    EXPECT_EQ(Track(v, 1)->si_RecInput, REC_INPUT_MONO);
    Click(d, IDC_REC_STEREO);
    EXPECT_EQ(Track(v, 1)->si_RecInput, REC_INPUT_STEREO);
    host::test::ClickButton(d, IDC_REC_RECORD);
    EXPECT_EQ(GetRecordingProject(), v);
    // A take into a VIP leaves the window free to close.
    EXPECT_TRUE(Enabled(d, IDOK));
    AudioInUnit* lead = GetLeadingUnit(v);
    EXPECT_TRUE(PumpTake([&] { return lead->ru_Frames >= 44100; }));
    // Pressed during a take, the record button ends it, just as Stop does.
    Click(d, IDC_REC_RECORD);
    EXPECT_FALSE(IsRecordFlagSet());
    Click(d, IDOK);
  });
  OpenRecordWindow(v);
  EXPECT_EQ(Track(v, 1)->si_ObjectCount, 1);
  // The unarmed track must stay empty, which shows that the take went by arming and not to the
  // first track.
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 0);
}

TEST_F(RecordDialogsTest, AnExistingTakeFileIsKeptWhenTheOverwriteQuestionIsCancelled) {
  UseFileInput(Input(1));
  std::filesystem::create_directories(recDir_);
  // The take path names NEW1.HDP, but the clash is with the audio file of the same base name.
  const std::string old = recDir_ + "NEW1.WAV";
  host::test::WriteWholeFile(old, "an earlier take");
  std::string question;
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER_CHECK, [&](HWND q) {
    question = Text(q, IDC_REQUESTER_TEXT);
    EXPECT_EQ(Text(q, 1), "Overwrite");
    EXPECT_EQ(Text(q, 2), "Cancel");
    host::test::ClickButton(q, 2);
  });
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    Click(d, IDC_REC_RECORD);
    EXPECT_FALSE(IsRecordFlagSet());
    EXPECT_FALSE(IsChecked(d, IDC_REC_RECORD));
    Click(d, IDOK);
  });
  OpenRecordWindow(nullptr);
  // A search limited to position 0 tests how the text begins. The folder in the middle differs
  // from run to run, so start and end are checked apart.
  EXPECT_EQ(question.rfind("The project\n", 0), 0u) << question;
  EXPECT_NE(question.find("NEW1.WAV\nalready exist!"), std::string::npos) << question;
  // The content is compared and not just the existence, because a file emptied before the question
  // would still exist.
  EXPECT_EQ(host::test::ReadWholeFile(old), "an earlier take");
  EXPECT_FALSE(AnyUnitInUse());
}

TEST_F(RecordDialogsTest, ATimedStartWaitsPausedUntilItsTime) {
  UseFileInput(Input(2));
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char later[8];
  // Two hours ahead, so the start cannot come due while the test runs. The hour wraps at midnight:
  // 23:10 gives 01:10.
  std::snprintf(later, sizeof later, "%02d:%02d", (local.tm_hour + 2) % 24, local.tm_min);
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    Enter(d, IDC_REC_START, later);
    Click(d, IDC_REC_START_ACTIVE);
    EXPECT_NE(GetRecordRuntimeFlags() & RR_TIMER_START, 0u);
    host::test::ClickButton(d, IDC_REC_RECORD);
    EXPECT_TRUE(IsRecordFlagSet());
    EXPECT_TRUE(IsRecordPaused());
    EXPECT_TRUE(IsChecked(d, IDC_REC_PAUSE));
    AudioInUnit* unit = GetAudioInUnit(0);
    const LONG before = unit->ru_Frames;
    // With the fast clock a running take would gain frames within these 100 ms, so an unchanged
    // count shows that it waits.
    PumpFor(100);
    EXPECT_EQ(unit->ru_Frames, before);
    Click(d, IDC_REC_STOP);
    EXPECT_FALSE(IsRecordPaused());
    Click(d, IDOK);
  });
  OpenRecordWindow(nullptr);
  // The time is stored as seconds since midnight: 01:10 is 1 * 3600 + 10 * 60 = 4200.
  EXPECT_EQ(g_Settings.RecordStartTime, ((local.tm_hour + 2) % 24) * 3600 + local.tm_min * 60);
  // Nothing was recorded: no keep question.
  EXPECT_EQ(KeepDialogsShown(), 0);
}

}  // namespace

// A take into a wave project opened from a WAV: with the project's own
// folder as the record folder it goes on at the project's end with a take
// range; with another record folder it goes into a new take project there
// and the WAV's project is left as it was. The keep dialog waits for its
// answer while the window's meter timer runs.
TEST_F(RecordDialogsTest, ATakeIntoAWaveProjectFromAWavGoesWhereTheRecordFolderSays) {
  UseFileInput(Input(3));
  g_Settings.Flags |= 0x800;  // takes in WAV files, as the WAV's project is
  for (bool ownFolder : {true, false}) {
    SCOPED_TRACE(ownFolder ? "own folder" : "record folder");
    // Each round has its own WAV, because the first round lengthens the project it records into;
    // the name also decides that of the new take project.
    std::string song = MakeWav(ownFolder ? "song.wav" : "other.wav", "-r 44100 -c 2 -b 16", "synth 1 sine 220 gain -6");
    if (ownFolder)
      g_Settings.RecordDirectory[0] = '\0';
    else
      std::snprintf(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, "%s", recDir_.c_str());
    ProjektInfo* p = OpenWav(song);
    ASSERT_NE(p, nullptr);
    // Read before the window opens, since the first round changes this length by recording onto
    // the project's end.
    const LONG before = p->pi_Length;
    g_Settings.RecordHD = 0;
    SetAskBeforeKeeping(1);
    bool keepShown = false;
    host::test::PushDialogScript(IDD_KEEP_TAKE, [&](HWND k) {
      keepShown = true;
      // More than a second of pumping lets the timers of the record window fire while the question
      // is open; they must not close it.
      PumpFor(1200);
      EXPECT_TRUE(IsWindow(k));
      host::test::ClickButton(k, IDOK);
    });
    host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
      EXPECT_TRUE(IsChecked(d, IDC_REC_STEREO));
      host::test::ClickButton(d, IDC_REC_RECORD);
      EXPECT_TRUE(IsRecordFlagSet());
      AudioInUnit* unit = GetAudioInUnit(0);
      EXPECT_TRUE(PumpTake([&] { return unit->ru_Frames >= 2 * 44100; }));
      Click(d, IDC_REC_STOP);
      EXPECT_FALSE(IsRecordFlagSet());
      Click(d, IDOK);
    });
    OpenRecordWindow(p);
    EXPECT_TRUE(keepShown);
    ProjektInfo* take = g_AudioInUnits[0].ru_Take[0];
    ASSERT_NE(take, nullptr);
    // Onto the project itself the take starts at the old end, about 44100 for the one-second WAV;
    // in a new take project it starts at 0.
    const LONG start = ownFolder ? before : 0;
    EXPECT_EQ(take == p, ownFolder);
    EXPECT_GE(take->pi_Length - start, 2 * 44100);
    EXPECT_LE(take->pi_Length - start, 2 * 44100 + g_Settings.RecordBuffer);
    PlayListEntry* range = FirstEntry<PlayListEntry>(&take->pi_Ranges);
    ASSERT_NE(range, nullptr);
    EXPECT_NE(range->ple_Flags & RANGE_TAKE, 0u);
    EXPECT_EQ(range->ple_StartZeit, start);
    // The range covers just the new take: in the first round it leaves out the second that was
    // there before.
    EXPECT_EQ(range->ple_EndZeit, take->pi_Length);
    if (!ownFolder) {
      EXPECT_EQ(p->pi_Length, before);
      EXPECT_STREQ(take->pi_Name, "other00.HDP");
      EXPECT_TRUE(std::filesystem::exists(recDir_ + "other00.HDP"));
    }
    EXPECT_FALSE(AnyUnitInUse());
  }
}
