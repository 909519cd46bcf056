#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/RecordDialogResources.h"
#include "trelvo/engine/tests/RecordFixture.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"

namespace {

class RecordingTest : public RecordFixture {
 protected:
  std::string Input(double seconds, const char* synth = "sine 440 sine 660") {
    char cmd[200];
    std::snprintf(cmd, sizeof cmd, "synth %g %s gain -3", seconds, synth);
    return MakeWav("in.wav", "-r 44100 -c 2 -b 16", cmd);
  }
  static PlayListEntry* ObjectOf(ProjektInfo* v, LONG track, int n = 0) {
    PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(v, track)->si_Objects);
    while (o && n-- > 0) o = NextEntry(o);
    return o;
  }
  static std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, int side) {
    std::vector<int16_t> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + side];
    return out;
  }
};

TEST_F(RecordingTest, TakeOfAStereoInputEqualsTheInput) {
  std::string input = Input(120);
  std::vector<int16_t> want = WavSamples(input);
  ASSERT_EQ(want.size(), 44100u * 120 * 2);
  UseFileInput(input);
  ProjektInfo* v = Vip(2);
  v->pi_RangeInfo.ri_Left = 1000;
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(RecordFrames(v, 44100 * 120));
  SampleInfo* track = Track(v, 0);
  ASSERT_EQ(track->si_ObjectCount, 1);
  PlayListEntry* o = ObjectOf(v, 0);
  ProjektInfo* take = o->ple_PI;
  ASSERT_NE(take, nullptr);
  EXPECT_GE(take->pi_Length, 44100 * 120);
  EXPECT_EQ(o->ple_StartZeit, 1000);
  EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, take->pi_Length);
  EXPECT_EQ(take->pi_Status & PS_BEING_RECORDED, 0u);
  std::vector<int16_t> got = TakeSamples(take);
  ASSERT_EQ(got.size(), static_cast<size_t>(take->pi_Length) * 2);
  EXPECT_EQ(FirstDifference(want, got), -1);
  EXPECT_TRUE(SilentFrom(got, want.size()));
  // The overview covers the take and holds its peaks.
  SampleInfo* si = FirstEntry<SampleInfo>(&take->pi_Channels);
  ASSERT_NE(si->si_Overview, nullptr);
  EXPECT_EQ(si->si_Overview->si_Length, si->si_Length / kOverviewFactor);
  VPointer* r = CreatePointer(si->si_Overview, 1000, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_GT(ReadSample(r), 10000.0f);
  FreeVPointer(r, __FILE__, __LINE__);
  // A marker and a take range with the take's name; an undo step on the VIP.
  ASSERT_GE(take->pi_MarkerCount, 1);
  EXPECT_STREQ(GetTakeNameText(), "Take2");
  PlayListEntry* range = FirstEntry<PlayListEntry>(&take->pi_Ranges);
  ASSERT_NE(range, nullptr);
  EXPECT_STREQ(range->ple_Name, "Take1");
  EXPECT_EQ(range->ple_Flags & RANGE_TAKE, RANGE_TAKE);
  EXPECT_GE(v->pi_UndoSnapshotCount, 1);
  EXPECT_LE(RecordCachePeakBytes(), kRecordCacheLimit + 2 * 65536);
  EXPECT_FALSE(AnyUnitInUse());
}

// The answers of the keep dialog ("&Yes" or "&Delete") and of the delete
// question that follows "&Delete" (1 "Delete Audio", 2 "Cancel").
struct KeepAnswer {
  int dialog;
  int button;
};
struct KeepCase {
  std::vector<KeepAnswer> answers;
  bool kept;
};

TEST_F(RecordingTest, TheKeepQuestionKeepsOrDiscards) {
  std::string input = Input(2);
  UseFileInput(input);
  const KeepCase cases[] = {
      {{{IDD_KEEP_TAKE, IDOK}}, true},
      {{{IDD_KEEP_TAKE, IDC_KEEP_DELETE}, {IDD_TWO_BUTTON_REQUESTER_CHECK, 1}}, false},
      // cancelling the delete question asks again
      {{{IDD_KEEP_TAKE, IDC_KEEP_DELETE}, {IDD_TWO_BUTTON_REQUESTER_CHECK, 2}, {IDD_KEEP_TAKE, IDOK}}, true},
  };
  int n = 0;
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(n);
    SetKeepTakeQuestion(nullptr);
    char name[16];
    std::snprintf(name, sizeof name, "keep%d", n++);
    ProjektInfo* v = Vip(1, name);
    Track(v, 0)->si_TrackFlags |= TF_ARMED;
    host::test::TakeDialogRecords();
    for (const KeepAnswer& a : c.answers) host::test::PushDialogAnswer(a.dialog, {a.button, {}, {}});
    ASSERT_TRUE(RecordFrames(v, 44100));
    auto shown = host::test::TakeDialogRecords();
    ASSERT_EQ(shown.size(), c.answers.size());
    // The question names the overruns of the take when there were any.
    std::string text;
    for (const auto& control : shown[0].controls)
      if (control.id == IDC_KEEP_TEXT) text = control.text;
    EXPECT_TRUE(text == "Recording OK ?" || text.find(" Record Errors occurred. \nContinue ?") != std::string::npos)
        << text;
    EXPECT_EQ(shown[0].caption, "Recording finished");
    EXPECT_EQ(Track(v, 0)->si_ObjectCount, c.kept ? 1 : 0);
    ProjektInfo* take = g_AudioInUnits[0].ru_Take[0];
    ASSERT_NE(take, nullptr);
    if (c.kept) {
      EXPECT_GE(take->pi_Length, 44100);
    } else {
      // A discarded take leaves its new file empty.
      EXPECT_EQ(take->pi_Length, 0);
      EXPECT_TRUE(TakeSamples(take).empty());
    }
  }
}

TEST_F(RecordingTest, RecordingTwiceOntoATrackAppendsToItsTakeFile) {
  std::string input = Input(3);
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(RecordFrames(v, 44100));
  PlayListEntry* first = ObjectOf(v, 0);
  ASSERT_NE(first, nullptr);
  const LONG firstLength = first->ple_PI->pi_Length;
  v->pi_RangeInfo.ri_Left = firstLength;
  ASSERT_TRUE(RecordFrames(v, 44100));
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 2);
  PlayListEntry* second = ObjectOf(v, 0, 1);
  EXPECT_EQ(second->ple_PI, first->ple_PI);
  EXPECT_EQ(second->ple_SourceStart, firstLength);
  EXPECT_EQ(second->ple_StartZeit, firstLength);
  std::vector<int16_t> got = TakeSamples(second->ple_PI);
  ASSERT_GE(got.size(), 2u * firstLength + 2 * 44100);
  // The second take starts the input again behind the first.
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin(), want.begin() + 2 * 44100), got, 2 * firstLength), -1);
}

// What the record cache wrote for a take's records before (here a write far
// behind their end) does not count for the next take: its channel and
// overview grow only with what this take has on disk.
TEST_F(RecordingTest, ATakeGrowsOnlyWithWhatItWroteItself) {
  UseFileInput(Input(4));
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(RecordFrames(v, 44100));
  ProjektInfo* take = ObjectOf(v, 0)->ple_PI;
  SampleInfo* si = FirstEntry<SampleInfo>(&take->pi_Channels);
  ASSERT_NE(si->si_Overview, nullptr);
  const BYTE word[4] = {1, 2, 3, 4};
  for (SampleInfo* c : {si, si->si_Overview})
    ASSERT_EQ(WriteToRecordCache(c, word, 4, (si->si_Length + 40 * 44100) * 2), 1);
  FlushRecordCache();
  v->pi_RangeInfo.ri_Left = take->pi_Length;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_EQ(lead->ru_SI[0], si);
  LONGLONG longest = 0;
  bool within = true;
  ASSERT_TRUE(PumpRecord([&] {
    longest = std::max(longest, si->si_Length);
    within = within && si->si_Length <= 2LL * lead->ru_Written[0];
    return lead->ru_Frames >= 3 * 44100;
  }));
  StopRecording(v);
  EXPECT_TRUE(within) << longest << " " << lead->ru_Written[0];
}

TEST_F(RecordingTest, LeftAndRightTracksOfOneDeviceRecordSplitStereo) {
  std::string input = Input(2, "sine 300 square 500");
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  ProjektInfo* v = Vip(2);
  Track(v, 0)->si_RecInput = REC_INPUT_LEFT;
  Track(v, 1)->si_RecInput = REC_INPUT_RIGHT;
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  Track(v, 1)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(RecordFrames(v, 44100 * 2));
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    PlayListEntry* o = ObjectOf(v, side);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_PI->pi_Flags & SI_STEREO, 0u);
    std::vector<int16_t> got = TakeSamples(o->ple_PI);
    EXPECT_EQ(FirstDifference(Channel(want, side), got), -1);
  }
  EXPECT_NE(ObjectOf(v, 0)->ple_PI, ObjectOf(v, 1)->ple_PI);
}

TEST_F(RecordingTest, TracksOnTwoDevicesRecordIntoTheirOwnTakes) {
  std::string input = Input(2);
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  ProjektInfo* v = Vip(3);
  Track(v, 0)->si_RecDevice = 0;
  Track(v, 2)->si_RecDevice = 1;  // a second device index (the file device's input too)
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  Track(v, 2)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  EXPECT_NE(g_AudioInUnits[0].ru_Handle, nullptr);
  EXPECT_NE(g_AudioInUnits[1].ru_Handle, nullptr);
  EXPECT_EQ(g_AudioInUnits[0].ru_Leading, 1);
  EXPECT_EQ(g_AudioInUnits[1].ru_Leading, 0);
  ASSERT_TRUE(PumpRecord([&] { return g_AudioInUnits[0].ru_Frames >= 88200 && g_AudioInUnits[1].ru_Frames >= 88200; }));
  StopRecording(v);
  ASSERT_NE(ObjectOf(v, 0), nullptr);
  ASSERT_NE(ObjectOf(v, 2), nullptr);
  EXPECT_EQ(Track(v, 1)->si_ObjectCount, 0);
  EXPECT_NE(ObjectOf(v, 0)->ple_PI, ObjectOf(v, 2)->ple_PI);
  for (LONG t : {0, 2}) EXPECT_EQ(FirstDifference(want, TakeSamples(ObjectOf(v, t)->ple_PI)), -1) << t;
}

TEST_F(RecordingTest, ConflictingAndSurplusTracksAreDisarmed) {
  std::string input = Input(1);
  UseFileInput(input);
  // Two stereo tracks on one device: the second records nothing.
  ProjektInfo* v = Vip(2, "twice");
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  Track(v, 1)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(RecordFrames(v, 22050));
  EXPECT_EQ(Track(v, 1)->si_TrackFlags & TF_ARMED, 0u);
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 1);
  EXPECT_EQ(Track(v, 1)->si_ObjectCount, 0);
  // Five stereo tracks on five devices: the fifth passes the eight channels.
  ProjektInfo* w = Vip(5, "many");
  for (LONG i = 0; i < 5; ++i) {
    Track(w, i)->si_RecDevice = i;
    Track(w, i)->si_TrackFlags |= TF_ARMED;
  }
  host::test::TakeMessageBoxRecords();
  ASSERT_TRUE(StartRecording(w, 44100, 1, 1));
  StopRecording(w);
  EXPECT_EQ(Track(w, 4)->si_TrackFlags & TF_ARMED, 0u);
  EXPECT_NE(Track(w, 3)->si_TrackFlags & TF_ARMED, 0u);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text,
            "The number of multi IO channels for record and playback is limited to 8 mono channels or 4 stereo "
            "channels.");
}

TEST_F(RecordingTest, StartingWithoutAnArmedTrackArmsTheCurrentTrack) {
  UseFileInput(Input(1));
  ProjektInfo* v = Vip(3);
  v->pi_RangeInfo.ri_StartChannel = 1;
  ASSERT_TRUE(RecordFrames(v, 22050));
  EXPECT_NE(Track(v, 1)->si_TrackFlags & TF_ARMED, 0u);
  EXPECT_EQ(Track(v, 1)->si_ObjectCount, 1);
}

TEST_F(RecordingTest, ARecordFolderWrittenWithBackslashesStillFindsTheExistingTakes) {
  // The record folder is a path of the system: written with its own
  // separators, the existing take is found and asked about all the same.
  UseFileInput(Input(1));
  std::filesystem::create_directories(recDir_);
  std::filesystem::copy_file(dir_ + "/in.wav", recDir_ + "song1.WAV");
  const std::string before = host::test::ReadWholeFile(recDir_ + "song1.WAV");
  std::string windows = recDir_;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  std::snprintf(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, "%s", windows.c_str());
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  host::test::PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(StartRecording(v, 44100, 1, 1), 0);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("song1.WAV\nWould you like to overwrite them?"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(host::test::ReadWholeFile(recDir_ + "song1.WAV"), before);
}

TEST_F(RecordingTest, ExistingTakeFilesAreOverwrittenOnlyWhenTheUserSaysSo) {
  UseFileInput(Input(1));
  std::filesystem::create_directories(recDir_);
  const std::string old = recDir_ + "song1.WAV";
  std::filesystem::copy_file(dir_ + "/in.wav", old);
  const std::string before = host::test::ReadWholeFile(old);
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  host::test::PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(StartRecording(v, 44100, 1, 1), 0);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Following files already exist:\n" + old + "\nWould you like to overwrite them?");
  EXPECT_FALSE(IsRecordFlagSet());
  EXPECT_FALSE(AnyUnitInUse());
  EXPECT_EQ(host::test::ReadWholeFile(old), before);
  host::test::PushMessageBoxAnswer(IDOK);
  ASSERT_TRUE(RecordFrames(v, 22050));
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  EXPECT_STREQ(ObjectOf(v, 0)->ple_PI->pi_Name, "song1.HDP");
  EXPECT_EQ(ObjectOf(v, 0)->ple_SourceStart, 0);
}

TEST_F(RecordingTest, OverrunsAreMarkedWithNumberedErrorMarkers) {
  UseFileInput(Input(3));
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  // Nothing is handled for a while: every buffer comes back at once, twice.
  for (int i = 0; i < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const LONG errors = lead->ru_Errors;
    PumpRecord([&] { return lead->ru_Errors > errors; }, 2000);
  }
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Frames >= 88200; }));
  ProjektInfo* take = lead->ru_Take[0];
  const LONG errors = lead->ru_Errors;
  ASSERT_GE(errors, 2);
  StopRecording(v);
  EXPECT_NE(g_MainFrame->GetStatusPaneText(0).find("Computer is overloaded"), std::string::npos);
  std::vector<std::string> names;
  for (auto* m = FirstEntry<PlayListEntry>(&take->pi_Markers); m; m = NextEntry(m))
    if (m->ple_Name[0] == 'E') names.push_back(m->ple_Name);
  ASSERT_EQ(names.size(), static_cast<size_t>(errors));
  EXPECT_EQ(names[0], "E1");
  EXPECT_EQ(names[1], "E2");
}

// Without the record window Escape only drops the buffers: they are neither
// written nor given back, and the take runs on until it is stopped.
TEST_F(RecordingTest, EscapeWithoutTheRecordWindowDropsTheBuffers) {
  std::string input = Input(5);
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Frames >= 44100; }));
  const LONG written = lead->ru_Written[0];
  host::SetKeyState(VK_ESCAPE, true);
  // Every buffer comes back once more and stays with the program.
  EXPECT_TRUE(PumpRecord([&] { return lead->ru_Pending == 0; }, 5000));
  PumpRecord([] { return false; }, 200);
  host::SetKeyState(VK_ESCAPE, false);
  EXPECT_TRUE(IsRecordFlagSet());
  EXPECT_EQ(lead->ru_Written[0], written);
  EXPECT_EQ(lead->ru_Pending, 0);
  StopRecording(v);
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  ProjektInfo* take = ObjectOf(v, 0)->ple_PI;
  EXPECT_EQ(take->pi_Length, written);
  std::vector<int16_t> got = TakeSamples(take);
  ASSERT_EQ(got.size(), 2u * written);
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin(), want.begin() + got.size()), got), -1);
  EXPECT_FALSE(AnyUnitInUse());
}

TEST_F(RecordingTest, AFullDiskEndsTheTakeAndKeepsWhatWasWritten) {
  std::string input = Input(10);
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  // The disk is full after ten buffers of the take file (its overview file
  // asks too).
  static std::atomic<int> calls;
  static std::string takeFile;
  calls = 0;
  takeFile.clear();
  SetFreeDiskSpaceProc([](const char* path) -> LONGLONG {
    if (takeFile.empty()) takeFile = path;
    if (takeFile != path) return 1LL << 40;
    return ++calls > 10 ? 0 : (1LL << 40);
  });
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  EXPECT_TRUE(PumpRecord([] { return !IsRecordFlagSet(); }, 10000));
  SetFreeDiskSpaceProc(nullptr);
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  ProjektInfo* take = ObjectOf(v, 0)->ple_PI;
  const LONG frames = RecordBufferFrames(v);
  EXPECT_EQ(take->pi_Length, 10 * frames);
  std::vector<int16_t> got = TakeSamples(take);
  ASSERT_EQ(got.size(), 20u * frames);
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin(), want.begin() + got.size()), got), -1);
}

TEST_F(RecordingTest, SilenceStopsTheTakeAfterTwentySecondsOnceSignalWasSeen) {
  UseFileInput(MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 9 sine 440 gain -3 pad 0 60"));
  g_Settings.Flags3 |= 0x80000;
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  EXPECT_TRUE(PumpRecord([&] { return !IsRecordFlagSet() || lead->ru_Frames > 44100 * 60; }));
  EXPECT_FALSE(IsRecordFlagSet());
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  const LONG length = ObjectOf(v, 0)->ple_PI->pi_Length;
  EXPECT_GT(length, 44100 * 29);
  EXPECT_LT(length, 44100 * 31);
}

TEST_F(RecordingTest, TheSizeCapEndsTheTakeWithItsMessage) {
  UseFileInput(Input(3));
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  SetKeepTakeQuestion([](ProjektInfo*, LONG) { return 0; });
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Frames > 0; }));
  lead->ru_Written[0] = kMaxTakeFrames + 1;
  host::test::TakeMessageBoxRecords();
  EXPECT_TRUE(PumpRecord([] { return !IsRecordFlagSet(); }, 5000));
  bool shown = false;
  for (const auto& b : host::test::TakeMessageBoxRecords())
    if (b.text.find("must not be larger than 2.000.000.000 Samples") != std::string::npos) shown = true;
  EXPECT_TRUE(shown);
}

TEST_F(RecordingTest, TakesAreResampledTo44100WhenAsked) {
  UseFileInput(MakeWav("in48.wav", "-r 48000 -c 2 -b 16", "synth 3 sine 1000 gain -3"));
  g_Settings.Flags |= 0x800000;
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  const bool started = StartRecording(v, 48000, 1, 1);
  AudioInUnit* lead = GetLeadingUnit(v);
  if (started) PumpRecord([&] { return lead->ru_Frames >= 48000 * 2; });
  StopRecording(v);
  g_Settings.Flags &= ~0x800000u;
  ASSERT_TRUE(started);
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  ProjektInfo* take = ObjectOf(v, 0)->ple_PI;
  EXPECT_EQ(take->pi_Rate, 44100);
  // As many frames as the input had, at 44100 per second.
  const double ratio = static_cast<double>(take->pi_Length) / lead->ru_Frames;
  EXPECT_NEAR(ratio, 44100.0 / 48000.0, 0.001);
  // A 1 kHz tone keeps its pitch: 2000 zero crossings per second of the left side.
  std::vector<int16_t> left = Channel(TakeSamples(take), 0);
  ASSERT_GE(left.size(), 88200u);
  int crossings = 0;
  for (size_t i = 44100; i < 88200; ++i)
    if ((left[i - 1] < 0) != (left[i] < 0)) ++crossings;
  EXPECT_NEAR(crossings, 2000, 4);
}

// With "Resamp. to 44.1" on a 48 kHz device the record length is the time
// of the 44.1 kHz take.
TEST_F(RecordingTest, AResampledTakeEndsAtTheRecordLength) {
  UseFileInput(MakeWav("in48.wav", "-r 48000 -c 2 -b 16", "synth 20 sine 1000 gain -3"));
  g_Settings.Flags |= 0x800000;
  g_Settings.RecordLengthTime = 10000;
  const DWORD runtime = GetRecordRuntimeFlags();
  SetRecordRuntimeFlags(runtime | RR_RECORD_LENGTH);
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  const bool started = StartRecording(v, 48000, 1, 1);
  const bool ended = started && PumpRecord([] { return !IsRecordFlagSet(); });
  SetRecordRuntimeFlags(runtime);
  g_Settings.Flags &= ~0x800000u;
  ASSERT_TRUE(ended);
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  ProjektInfo* take = ObjectOf(v, 0)->ple_PI;
  EXPECT_EQ(take->pi_Rate, 44100);
  // Ten seconds, to within the last buffer (16384 device frames, 15052 at 44.1 kHz).
  EXPECT_GE(take->pi_Length, 441000);
  EXPECT_LE(take->pi_Length, 441000 + 15053);
}

// The resampled take is the input taken linearly at every 48000/44100th
// input frame, across the buffer seams (buffers of 3000 frames), as a
// model in numpy computes it.
TEST_F(RecordingTest, AResampledTakeMatchesTheLinearModelAcrossBufferSeams) {
  const std::string input =
      MakeWav("in48.wav", "-r 48000 -c 2 -b 16", "synth 3 sine 300-9000 sine 7000 remix 1 2v0.4 gain -2");
  UseFileInput(input);
  g_Settings.Flags |= 0x800000;
  g_Settings.RecordBuffer = g_Settings.StudioBuffer = 3000;
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  const bool started = StartRecording(v, 48000, 1, 1);
  AudioInUnit* lead = GetLeadingUnit(v);
  if (started) PumpRecord([&] { return lead->ru_Frames >= 48000 * 2; });
  StopRecording(v);
  g_Settings.Flags &= ~0x800000u;
  ASSERT_TRUE(started);
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  ProjektInfo* take = ObjectOf(v, 0)->ple_PI;
  ASSERT_GT(take->pi_Length, 44100);
  SampleInfo* si = FirstEntry<SampleInfo>(&take->pi_Channels);
  const std::string model = "/usr/bin/python3 '" TEST_SOURCE_DIR "/record_resampler_model.py' '" + input + "' '" +
                            si->si_Extension->sf_Name + "'";
  EXPECT_EQ(std::system(model.c_str()), 0);
}

// An overrun marker lies a whole ring of buffers behind what was written
// when the overrun was seen.
TEST_F(RecordingTest, AnOverrunIsMarkedWhereTheRingOfBuffersEnds) {
  UseFileInput(Input(3));
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The handler runs one buffer at a time: the written count is that of the
  // buffer that saw the overrun.
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Errors > 0; }, 5000));
  const LONG written = lead->ru_Written[0];
  const LONG frames = lead->ru_BufBytes * 8 / (lead->ru_DevChannels * lead->ru_Bits);
  ProjektInfo* take = lead->ru_Take[0];
  PlayListEntry* marker = nullptr;
  for (auto* m = FirstEntry<PlayListEntry>(&take->pi_Markers); m; m = NextEntry(m))
    if (std::strcmp(m->ple_Name, "E1") == 0) marker = m;
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->ple_StartZeit, (lead->ru_BufCount - 1) * frames + written);
  StopRecording(v);
}

// The silence stop is armed by eight seconds of buffers whose mean level
// (the average of both sides) is above 500; it then ends the take after
// twenty seconds below a peak of 1400.
TEST_F(RecordingTest, TheSilenceStopIsArmedByEightSecondsAboveAMeanOf500) {
  struct Case {
    double amplitude;  // of both sides, in 16-bit steps
    double loud;       // seconds, then silence
    bool stops;
    double at;         // seconds of take where it stops
  } cases[] = {
      {540, 9.0, true, 28.1},    // armed after 8 s; quieter than 1400 from then on
      {460, 9.0, false, 0.0},    // never above the mean
      {8000, 7.5, false, 0.0},   // loud, but not for 8 s
      {8000, 8.5, true, 28.5},   // armed, then 20 s of silence after the signal
  };
  g_Settings.Flags3 |= 0x80000;
  // Buffers of 4096 frames (0.09 s) tell 7.5 s from 8 s.
  g_Settings.RecordBuffer = g_Settings.StudioBuffer = 4096;
  for (const Case& c : cases) {
    char synth[160];
    std::snprintf(synth, sizeof synth, "synth %g sine 440 vol %.6f pad 0 %g", c.loud, c.amplitude / 32768.0, 45.0 - c.loud);
    const std::string name = "silence" + std::to_string(&c - cases);
    UseFileInput(MakeWav(name + ".wav", "-r 44100 -c 2 -b 16", synth));
    ProjektInfo* v = Vip(1, name.c_str());
    Track(v, 0)->si_TrackFlags |= TF_ARMED;
    ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
    AudioInUnit* lead = GetLeadingUnit(v);
    ASSERT_TRUE(PumpRecord([&] { return !IsRecordFlagSet() || lead->ru_Frames > 44100 * 40; }));
    EXPECT_EQ(!IsRecordFlagSet(), c.stops) << c.amplitude << " " << c.loud;
    if (IsRecordFlagSet()) StopRecording(v);
    ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
    const double seconds = ObjectOf(v, 0)->ple_PI->pi_Length / 44100.0;
    if (c.stops) {
      EXPECT_NEAR(seconds, c.at, 0.25) << c.amplitude << " " << c.loud;
    }
    CloseAllUnits();
  }
}

// A hard-disk take writes its overview while it runs (the take grows with
// it); the values are the peaks of every block of 128 frames, also of the
// blocks that span two buffers (of 3000 frames), and the second level
// follows.
TEST_F(RecordingTest, AHardDiskTakeWritesItsOverviewWhileItRuns) {
  std::string input = MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 12 sine 440 sine 660 tremolo 3 90 gain -3");
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  g_Settings.RecordBuffer = g_Settings.StudioBuffer = 3000;
  // The take channel is marked as written while a buffer goes to its file.
  static SampleInfo* watched;
  static std::atomic<int> seen, unmarked;
  watched = nullptr;
  seen = unmarked = 0;
  SetFreeDiskSpaceProc([](const char*) -> LONGLONG {
    if (watched) {
      ++seen;
      if (!(watched->si_Flags2 & SF2_QUIET_IO)) ++unmarked;
    }
    return 1LL << 40;
  });
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  SampleInfo* channel = lead->ru_SI[0];
  SampleInfo* overview = lead->ru_OverviewSI[0];
  ASSERT_NE(overview, nullptr);
  watched = channel;
  bool extended = false;
  const bool grew = PumpRecord([&] {
    extended = extended || (lead->ru_Flags & RF_OVERVIEW_EXTENDED);
    return overview->si_Length >= 2 * 44100 * 6 / kOverviewFactor;
  });
  watched = nullptr;
  SetFreeDiskSpaceProc(nullptr);
  EXPECT_TRUE(grew);
  EXPECT_TRUE(extended || lead->ru_OverviewDone[0] > 0);
  EXPECT_GT(seen.load(), 0);
  EXPECT_EQ(unmarked.load(), 0);
  EXPECT_EQ(channel->si_Flags2 & SF2_QUIET_IO, 0u);
  // The overview values written so far are those of the input.
  auto peak = [&](LONG block, int side) {
    LONG lo = 0, hi = 0;
    for (LONG f = block * kOverviewFactor; f < (block + 1) * kOverviewFactor; ++f) {
      lo = std::min<LONG>(lo, want[2 * f + side]);
      hi = std::max<LONG>(hi, want[2 * f + side]);
    }
    return lo == -32768 ? 32767 : std::max(hi, -lo);
  };
  auto compare = [&](LONG values, const char* when) {
    VPointer* r = CreatePointer(overview, 0, 0, __FILE__, __LINE__, 0);
    ASSERT_NE(r, nullptr);
    // A loaded machine may let the take run on past the end of the input;
    // the values compared are those of the input's whole blocks.
    values = std::min<LONG>(values, static_cast<LONG>(want.size() / 2 / kOverviewFactor * 2));
    long wrong = -1;
    for (LONG i = 0; i < values && wrong < 0; ++i)
      if (static_cast<LONG>(ReadSample(r)) != peak(i / 2, i & 1)) wrong = i;
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_EQ(wrong, -1) << when;
  };
  compare(static_cast<LONG>(overview->si_Length), "during the take");
  StopRecording(v);
  ProjektInfo* take = ObjectOf(v, 0)->ple_PI;
  ASSERT_GE(overview->si_Length, static_cast<LONGLONG>(take->pi_Length) / kOverviewFactor * 2);
  // (The last value also holds the tail behind the last whole block.)
  compare(take->pi_Length / kOverviewFactor * 2 - 2, "after the take");
  // The second level holds the peaks of the first level's blocks.
  SampleInfo* second = overview->si_Overview;
  ASSERT_NE(second, nullptr);
  ASSERT_GE(second->si_Length, 4);
  VPointer* r1 = CreatePointer(overview, 0, 0, __FILE__, __LINE__, 0);
  std::vector<LONG> level1(static_cast<size_t>(overview->si_Length));
  for (LONG& x : level1) x = static_cast<LONG>(ReadSample(r1));
  FreeVPointer(r1, __FILE__, __LINE__);
  VPointer* r2 = CreatePointer(second, 0, 0, __FILE__, __LINE__, 0);
  // (Its last value too holds the tail of the first level.)
  for (LONG i = 0; i < (static_cast<LONG>(second->si_Length) / 2 - 1) * 2; ++i) {
    LONG m = 0;
    for (LONG k = 0; k < kOverviewFactor; ++k) m = std::max(m, level1[static_cast<size_t>(((i / 2) * kOverviewFactor + k) * 2 + (i & 1))]);
    EXPECT_EQ(static_cast<LONG>(ReadSample(r2)), m) << i;
  }
  FreeVPointer(r2, __FILE__, __LINE__);
}

// The take path of the record window: renewed when forced, or when an
// encoder is used or an open wave project has it; the number that replaces
// its two trailing digits is the first that neither an open project nor a
// file in the record folder has.
TEST_F(RecordingTest, TheTakePathIsRenewedToANameNoProjectOrFileHas) {
  std::filesystem::create_directories(recDir_);
  ProjektInfo* open = MakeRamProject(10, false, [](LONG) { return 0; });
  ASSERT_NE(open, nullptr);
  std::snprintf(open->pi_Name, sizeof open->pi_Name, "SONG7.HDP");
  host::test::WriteWholeFile(recDir_ + "Take00.RAP", "an earlier take");
  struct Case {
    const char* path;
    int force;
    DWORD mode;
    const char* want;
  } cases[] = {
      {"NEW1.HDP", 0, 0, "NEW1.HDP"},                   // kept
      {"NEW1.HDP", 1, 0, "NEW00.HDP"},                  // forced
      {"C:\\rec\\NEW1.HDP", 1, 0, "C:\\rec\\NEW00.HDP"},  // the folder part stays
      {"Take12.RAP", 1, RM_RAM, "Take01.RAP"},          // Take00.RAP lies in the record folder
      {"SONG7.HDP", 0, 0, "SONG00.HDP"},                // an open project has it
      {"Mix3.HDP", 0, RM_ENCODED, "Mix00.HDP"},         // an encoder makes the take
  };
  for (const Case& c : cases) {
    SetTakePath(c.path);
    MakeUniqueTakePath(c.force, nullptr, c.mode);
    EXPECT_STREQ(GetTakePath(), c.want) << c.path << " " << c.force;
  }
  SetTakePath("NEW1.HDP");
  DeleteProjekt(open);
}

TEST_F(RecordingTest, RamTakesHoldTheInputInMemory) {
  std::string input = Input(2);
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED | TF_RECORD_TO_RAM;
  ASSERT_TRUE(RecordFrames(v, 88200));
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  ProjektInfo* take = ObjectOf(v, 0)->ple_PI;
  SampleInfo* si = FirstEntry<SampleInfo>(&take->pi_Channels);
  EXPECT_EQ(si->si_Flags & SI_RAM, SI_RAM);
  ASSERT_GE(si->si_Length, static_cast<LONGLONG>(want.size()));
  VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(r, nullptr);
  long diff = -1;
  for (size_t i = 0; i < want.size() && diff < 0; ++i)
    if (static_cast<int16_t>(ReadSample(r)) != want[i]) diff = static_cast<long>(i);
  FreeVPointer(r, __FILE__, __LINE__);
  EXPECT_EQ(diff, -1);
}

// Run by KilledTakeStaysReadable in a process of its own, which it kills.
TEST_F(RecordingTest, CrashChild) {
  const char* folder = std::getenv("RECORD_CRASH_FOLDER");
  if (!folder) GTEST_SKIP() << "runs inside KilledTakeStaysReadable";
  std::snprintf(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, "%s/", folder);
  UseFileInput(std::string(folder) + "/in.wav");
  ProjektInfo* v = Vip(1, "crash");
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  PumpRecord([&] { return lead->ru_Frames >= 44100 * 20; });
  // Killed once the cache thread has written what waited (the take still runs).
  for (int i = 0; i < 5000 && RecordCacheWaitingBytes() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  WaitForCacheIdle(5000);
  std::raise(SIGKILL);
}

TEST_F(RecordingTest, KilledTakeStaysReadable) {
  std::string input = Input(40);
  std::vector<int16_t> want = WavSamples(input);
  // The test program as it was started (a rebuild may have replaced the file).
  const char* self = program_invocation_name;
  std::string other = dir_ + "/other.wav";
  MakeWav("other.wav", "-r 44100 -c 1 -b 16", "synth 1 sine 100");
  std::string before = host::test::ReadWholeFile(other);
  std::string cmd = "RECORD_CRASH_FOLDER='" + dir_ + "' '" + self + "' --gtest_filter=RecordingTest.CrashChild";
  int status = std::system(cmd.c_str());
  EXPECT_NE(status, 0);
  std::string wav;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    if (e.path().extension() == ".WAV" && e.path().filename().string().rfind("crash1", 0) == 0) wav = e.path().string();
  ASSERT_FALSE(wav.empty());
  std::vector<int16_t> got = WavSamples(wav);
  // About 20 s were recorded; the buffers still on their way to the cache
  // when the process died may be missing.
  ASSERT_GE(got.size(), 2u * 44100 * 19);
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin(), want.begin() + got.size()), got), -1);
  EXPECT_EQ(Capture("soxi -s '" + wav + "'"), std::to_string(got.size() / 2) + "\n");
  EXPECT_EQ(host::test::ReadWholeFile(other), before);
  // Opened again, the take holds what was written.
  std::remove((wav.substr(0, wav.size() - 4) + ".HDP").c_str());
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Length, static_cast<LONG>(got.size() / 2));
}

}  // namespace

namespace {

class OverdubTest : public RecordFixture {};

TEST_F(OverdubTest, ATakeRecordsWhileTheProjectPlays) {
  std::string input = MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 3 sine 440 gain -3");
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  ProjektInfo* source = MakeRamProject(44100 * 4, true, [](LONG i) { return (i % 200) * 10; });
  ProjektInfo* v = Vip(2);
  v->pi_Length = 44100 * 4;
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_SI = FirstEntry<SampleInfo>(&source->pi_Channels);
  o->ple_PI = source;
  o->ple_StartZeit = 0;
  o->ple_EndZeit = o->ple_SourceEnd = 44100 * 4;
  o->ple_TimeStamp = -1;
  LockSample(o->ple_SI);
  InsertObjectSorted(o, Track(v, 1));
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  g_Settings.Flags |= 0x200;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  bool played = IsPlaying();
  AudioInUnit* lead = GetLeadingUnit(v);
  EXPECT_TRUE(PumpRecord([&] {
    played = played || IsPlaying();
    return lead->ru_Frames >= 88200;
  }));
  StopRecording(v);
  g_Settings.Flags &= ~0x200u;
  EXPECT_TRUE(played);
  EXPECT_FALSE(IsPlaying());
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 1);
  std::vector<int16_t> got = TakeSamples(FirstEntry<PlayListEntry>(&Track(v, 0)->si_Objects)->ple_PI);
  ASSERT_GE(got.size(), 2u * 88200);
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin(), want.begin() + 2 * 88200), got), -1);
}

}  // namespace
