/*
 * Drives the record units and their helpers directly, without a dialog. A unit is opened,
 * prepared, started and closed in that order, its state number rising with each step; the tests
 * check that a step out of order is refused and that closing gives up the device. Other tests call
 * the sample converters, meters and name builders with hand-made values. The last one records
 * twice through a project, to compare a float take with its input. Units come from a global table,
 * so fields set by hand stay until something resets them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "trelvo/engine/tests/RecordFixture.h"

namespace {

class RecordUnitsTest : public RecordFixture {};

TEST_F(RecordUnitsTest, UnitsRefuseToOpenTwiceAndToStartUnprepared) {
  UseFileInput(MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 1 sine 440"));
  AudioInUnit* u = GetAudioInUnit(0);
  HWND frame = g_MainFrame->m_hWnd;
  ASSERT_EQ(OpenAIU(u, 44100, 16, 0xA2, 1, 0, frame, 1024, 12, 0), 1);
  EXPECT_EQ(u->ru_State, 256u);
  EXPECT_EQ(u->ru_BufCount, kRecordBufferSlots);  // more than ten buffers are ten
  // 1024 frames of two channels with two bytes each make 4096 bytes.
  EXPECT_EQ(u->ru_BufBytes, 4096);
  EXPECT_EQ(u->ru_DevChannels, 2);
  HWAVEIN handle = u->ru_Handle;
  EXPECT_EQ(OpenAIU(u, 44100, 16, 0xA2, 1, 0, frame, 1024, 4, 0), 0);
  // The refused open must leave the running device alone, so the handle is compared with the one
  // saved before.
  EXPECT_EQ(u->ru_Handle, handle);
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(1), "OpenAIU: Unit is open");
  EXPECT_EQ(StartAIU(u, 0), 0);
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(1), "StartAIU: Unit is not PreLoaded");
  ASSERT_EQ(PrepareAIU(u, RB_RECORD), 1);
  // Preparing queues all the buffers at the device, and the pending count tracks those not yet
  // returned.
  EXPECT_EQ(u->ru_Pending, kRecordBufferSlots);
  EXPECT_EQ(u->ru_State, 512u);
  // Headers point at their records and back.
  for (int i = 0; i < kRecordBufferSlots; ++i) {
    // The device hands back just a header, so the handler finds the record, and through it the
    // unit, by this pointer. The links must agree in both directions.
    auto* rec = reinterpret_cast<RecordBufferRecord*>(u->ru_Headers[i]->dwUser);
    ASSERT_EQ(rec, u->ru_BufRec[i]);
    EXPECT_EQ(rec->rb_Size, 64);
    EXPECT_EQ(rec->rb_Header, u->ru_Headers[i]);
    EXPECT_EQ(rec->rb_Unit, u);
  }
  StopAIU(u);
  EXPECT_EQ(u->ru_State, 1024u);
  CloseAIU(u);
  EXPECT_EQ(u->ru_Handle, nullptr);
  EXPECT_EQ(u->ru_Pending, 0);
  EXPECT_FALSE(AnyUnitInUse());
}

TEST_F(RecordUnitsTest, ACloseThatDoesNotGetItsBuffersBackClosesAfterTwoSeconds) {
  UseFileInput(MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 1 sine 440"));
  AudioInUnit* u = GetAudioInUnit(0);
  ASSERT_EQ(OpenAIU(u, 44100, 16, 0xA2, 1, 0, g_MainFrame->m_hWnd, 1024, 4, 0), 1);
  ASSERT_EQ(PrepareAIU(u, RB_RECORD), 1);
  // A device that keeps three buffers to itself.
  u->ru_Pending += 3;
  const int64_t start = host::MonotonicMilliseconds();
  CloseAIU(u);
  const int64_t waited = host::MonotonicMilliseconds() - start;
  // The lower limit lies a little under two seconds to allow for coarse timers, the upper one
  // leaves room for a slow machine.
  EXPECT_GE(waited, 1900);
  EXPECT_LT(waited, 4000);
  EXPECT_EQ(u->ru_Handle, nullptr);
  EXPECT_FALSE(AnyUnitInUse());
}

TEST_F(RecordUnitsTest, AMissingDeviceIndexMapsToTheFirstDevice) {
  EXPECT_EQ(MapWaveInDevice(-3), -3);
  EXPECT_EQ(MapWaveInDevice(0), 0);
  // With one device an index past the end becomes 0, while a negative one passes through
  // unchanged.
  EXPECT_EQ(MapWaveInDevice(5), 0);
  char name[64];
  GetWaveInDeviceName(7, name, sizeof name);
  // Looking up a name does not map the index, so an index past the end gives an empty name.
  EXPECT_STREQ(name, "");
  GetWaveInDeviceName(0, name, sizeof name);
  EXPECT_STRNE(name, "");
}

TEST_F(RecordUnitsTest, ForeignOrStaleHeadersAreNotHandled) {
  WAVEHDR foreign{};
  RecordBufferRecord rec{};
  // The size matches that of a real record, so the refusal has to come from the missing unit and
  // the missing link back to the header.
  rec.rb_Size = 64;
  foreign.dwUser = reinterpret_cast<DWORD_PTR>(&rec);
  EXPECT_EQ(OnWimData(reinterpret_cast<HWAVEIN>(1), &foreign), 0);
  EXPECT_EQ(OnWimData(nullptr, &foreign), 0);
  EXPECT_EQ(OnWimData(reinterpret_cast<HWAVEIN>(1), nullptr), 0);
}

TEST_F(RecordUnitsTest, PackedConvertersReadWholeSamplesOnly) {
  // 24-bit samples, low byte first: 00 00 40 is 0x400000, half of full scale, and 00 00 C0 is
  // minus half. The last two bytes are an unfinished third sample.
  const BYTE in[8] = {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0xFF, 0x7F};
  float left[2] = {9.0f, 9.0f}, right[2] = {9.0f, 9.0f};
  // Eight bytes hold one whole stereo frame; the partial second is not read.
  Packed24StereoToFloat(left, right, in, 8);
  EXPECT_FLOAT_EQ(left[0], 0.5f);
  EXPECT_FLOAT_EQ(right[0], -0.5f);
  EXPECT_EQ(left[1], 9.0f);
  EXPECT_EQ(right[1], 9.0f);
  SHORT s16[3] = {7, 7, 7};
  // Two bytes are less than one sample, so nothing is written.
  Packed24To16(s16, in, 2);
  EXPECT_EQ(s16[0], 7);
  Packed24To16(s16, in, 8);
  EXPECT_EQ(s16[0], 0x4000);
  EXPECT_EQ(s16[1], static_cast<SHORT>(0xC000));
  EXPECT_EQ(s16[2], 7);
  float f[3] = {9.0f, 9.0f, 9.0f};
  // Seven bytes hold two whole samples; the third output keeps its 9.
  Packed24ToFloat(f, in, 7);
  EXPECT_NEAR(f[0], 0.5f, 1e-6);
  EXPECT_EQ(f[2], 9.0f);
  const LONG ints[2] = {2147483647, -2147483647};
  Int32ToFloat(f, ints, 8);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[1], -1.0f);
}

TEST_F(RecordUnitsTest, PeaksAndRmsOfABuffer) {
  AudioInUnit* u = GetAudioInUnit(0);
  u->ru_DevChannels = 2;
  u->ru_InFormat = 0;
  // Interleaved frames: left is 100, -200, 300 and right is -32768, 50, 0.
  const SHORT data[6] = {100, -32768, -200, 50, 300, 0};
  LONG l = 0, r = 0;
  MeasureUnitPeaks(u, reinterpret_cast<const BYTE*>(data), sizeof data, &l, &r);
  EXPECT_EQ(l, 300);
  EXPECT_EQ(r, 32767);  // -32768 counts as 32767
  ASSERT_EQ(MeasureUnitRms(u, reinterpret_cast<const BYTE*>(data), sizeof data), 1);
  EXPECT_EQ(u->ru_RmsFrames, 3);
  // The sum of the squares, not yet divided by the three frames: -32768 gives 1.0 and 50 adds a
  // little.
  EXPECT_NEAR(u->ru_RmsRight, 1.0 + (50.0 / 32768) * (50.0 / 32768), 1e-5);
  EXPECT_EQ(MeasureUnitRms(u, nullptr, 0), 0);
  // An empty buffer leaves a frame count of 1 and not 0, so a division by it remains possible.
  EXPECT_EQ(u->ru_RmsFrames, 1);
}

TEST_F(RecordUnitsTest, TakeNames) {
  struct Case {
    const char* text;
    // With 0 a name that is there stays as it is; otherwise its number goes up by one, text after
    // the number is dropped, and a name without a number gets 1.
    int increment;
    const char* want;
  };
  const Case cases[] = {
      {"", 0, "Take1"},
      {"Take 7", 1, "Take 8"},
      {"Take_3 vocals", 1, "Take_4"},
      {"Vocals", 1, "Vocals1"},
      {"Song12", 0, "Song12"},
      {"Song12", 1, "Song13"},
  };
  for (const Case& c : cases) {
    SetTakeNameText(c.text);
    NextTakeName(nullptr, c.increment);
    EXPECT_STREQ(GetTakeNameText(), c.want) << c.text;
  }
  EXPECT_EQ(TakeNumberOf("take_12"), 12);
  EXPECT_EQ(TakeNumberOf("Tak 3"), 0);
  ProjektInfo* v = Vip(1);
  char out[MAX_PATH];
  // The take number becomes a letter, 10 giving a and 11 giving b, and the record mode chooses the
  // extension.
  BuildTakeFileName(v, "D:/music/song.VIP", out, 10, RM_HARD_DISK, 1);
  EXPECT_STREQ(out, "D:/music/songa.HDP");
  // The first track holds two interleaved channels: no mono name.
  BuildTakeFileName(v, "D:/music/song.VIP", out, 11, RM_RAM, 0);
  EXPECT_STREQ(out, "D:/music/songb.RAP");
  MakeTrackTakeName(v, out, 0, 0xA2, 1, 0);
  EXPECT_STREQ(out, "song1.HDP");
  MakeTrackTakeName(v, out, 0, 0x262, 0, 1);
  EXPECT_STREQ(out, "song1M00.HDP");
}

TEST_F(RecordUnitsTest, FloatTakesGoToTheirOwnTakeFile) {
  std::string input = MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 1 sine 440");
  std::vector<int16_t> want = WavSamples(input);
  UseFileInput(input);
  ProjektInfo* v = Vip(1);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  ASSERT_TRUE(RecordFrames(v, 22050));
  // The second take goes behind the first (a take over an object cuts it away).
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = FirstEntry<PlayListEntry>(&Track(v, 0)->si_Objects)->ple_EndZeit;
  // Switches the second take to float samples. It is cleared again before the first assertion that
  // could leave the test.
  g_Settings.Flags |= 0x1000000;
  const bool started = StartRecording(v, 44100, 1, 1);
  AudioInUnit* lead = GetLeadingUnit(v);
  if (started) PumpRecord([&] { return lead->ru_Frames >= 22050; });
  StopRecording(v);
  g_Settings.Flags &= ~0x1000000u;
  ASSERT_TRUE(started);
  ASSERT_EQ(Track(v, 0)->si_ObjectCount, 2);
  PlayListEntry* second = NextEntry(FirstEntry<PlayListEntry>(&Track(v, 0)->si_Objects));
  ProjektInfo* take = second->ple_PI;
  EXPECT_STREQ(take->pi_Name, "song1_24.HDP");
  SampleInfo* si = FirstEntry<SampleInfo>(&take->pi_Channels);
  EXPECT_EQ(si->si_BytesPerSample, 4);
  std::string image = host::test::ReadWholeFile(si->si_Extension->sf_Name);
  // Makes sure the file has a header and at least 100 stereo float frames of 8 bytes before the
  // samples are copied out.
  ASSERT_GT(image.size(), 44u + 8 * 100);
  float first[8];
  std::memcpy(first, image.data() + si->si_Extension->sf_DataOffset, sizeof first);
  // Dividing a 16-bit value by 32768 is exact in a float. The second take is compared with the
  // start of the input, because opening the device again plays the file from the beginning.
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(first[i], want[i] / 32768.0f) << i;
}

}  // namespace
