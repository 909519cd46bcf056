/*
 * Builds small RAM projects or loads WAV files made by sox, changes their bit resolution and
 * checks the samples, names, files and undo steps that result. When the old and the new resolution
 * take the same number of bytes, the change happens in place and the same project pointer comes
 * back; otherwise a new project is made and the source stays open. Dialog answers are queued
 * before the call that opens the dialog. The tests that call ConvertProject to convert samples set
 * g_KeepRunning to 1 first, because an abort leaves it at 0.
 */
#include "trelvo/store/BitConversion.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/tests/ConversionSupport.h"

namespace {

// Adds the RAM project builder to the shared fixture, whose dir_ is the folder for the files of a
// test.
class BitConversionTest : public ConversionFixture {
 protected:
  // A RAM wave project of one record holding the values (repeated to `length`).
  ProjektInfo* RamProject(LONG bits, const std::vector<float>& values, LONG length, DWORD flags = SI_RAM) {
    // Value-initialised, so the fields not set below are zero.
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = bits;
    p.pp_Sample.sp_CreationFlags = flags;
    std::strcpy(p.pp_Name, "level.RAP");
    std::strcpy(p.pp_Folder, (dir_ + "/").c_str());
    ProjektInfo* project = CreateProjekt(&p);
    EXPECT_NE(project, nullptr);
    if (!project) return nullptr;
    SampleInfo* si = First(project);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    // The list is repeated by the remainder of the index, so it must hold at least one value: with
    // 8 values, sample 8 gets values[0] again.
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, values[static_cast<size_t>(i % values.size())]);
    FreeVPointer(w, __FILE__, __LINE__);
    // Comes after the samples are written, since the overview is built from them.
    BuildProjectSubSamples(project, 0, project->pi_Length);
    return project;
  }
};

TEST_F(BitConversionTest, InPlaceConversionShiftsSamplesAndOverview) {
  // The two ends of the 16-bit range, and negative values that 16 does not divide, where rounding
  // down and cutting toward zero differ: -1001 becomes -63, not -62, and -5 becomes -1, not 0.
  const std::vector<float> values = {1000, -1001, 32767, -32768, 5, -5, 0, 16};
  ProjektInfo* p = RamProject(16, values, 20000);
  ASSERT_NE(p, nullptr);
  SampleInfo* si = First(p);
  const std::vector<float> overviewBefore = ChannelSamples(si->si_Overview);
  // Target bits, source bits, then the bytes of a target and a source sample. 12 and 16 bits both
  // take two bytes, so the samples can stay where they are and no name or folder is needed.
  ConversionRecord to12{12, 16, 2, 2, nullptr, nullptr};
  g_KeepRunning = 1;
  // Getting the source pointer back is the sign of an in-place change; a new project would have
  // another address.
  EXPECT_EQ(ConvertProject(p, &to12, 0), p);
  EXPECT_EQ(si->si_Bits, 12);
  EXPECT_EQ(si->si_MinValue, -2048);
  EXPECT_EQ(si->si_MaxValue, 2047);
  // An arithmetic shift: -1001 / 16 rounds down.
  std::vector<float> got = ChannelSamples(si);
  for (size_t i = 0; i < got.size(); ++i) {
    const LONG want = static_cast<LONG>(values[i % values.size()]) >> 4;
    ASSERT_EQ(got[i], static_cast<float>(want)) << i;
  }
  std::vector<float> overview = ChannelSamples(si->si_Overview);
  // The overview keeps its number of entries; each is shifted like a sample.
  ASSERT_EQ(overview.size(), overviewBefore.size());
  for (size_t i = 0; i < overview.size(); ++i)
    EXPECT_EQ(overview[i], static_cast<float>(static_cast<LONG>(overviewBefore[i]) >> 4));
  // And back: times 16.
  ConversionRecord to16{16, 12, 2, 2, nullptr, nullptr};
  // The four bits shifted out do not return: -1001 went to -63 and comes back as -1008, 32767
  // comes back as 32752 and 5 as 0.
  EXPECT_EQ(ConvertProject(p, &to16, 0), p);
  got = ChannelSamples(si);
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], static_cast<float>((static_cast<LONG>(values[i % values.size()]) >> 4) * 16)) << i;
  DeleteProjekt(p);
}

TEST_F(BitConversionTest, FloatSamplesBecomeClippedIntegersInANewProject) {
  // 1.5 and -2.0 lie beyond full scale and have to stop at the ends of the integer range instead
  // of wrapping round.
  const std::vector<float> values = {1.5f, -1.0f, 0.5f, -0.3f, 0.0f, -2.0f};
  struct Case {
    LONG bits;
    // Each value is scaled by 32768 or 128 and loses its fraction: -0.3 gives -9830.4 and so
    // -9830, or -38.4 and so -38. Rounding down as the integer shift does would give -9831 and
    // -39.
    std::vector<float> want;
  } cases[] = {{16, {32767, -32768, 16384, -9830, 0, -32768}}, {8, {127, -128, 64, -38, 0, -128}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    ProjektInfo* p = RamProject(32, values, 6000);
    ASSERT_NE(p, nullptr);
    // Bounds on the 24-bit scale. For 16 bits they are shifted by 8 to -100 and 100; for 8 bits by
    // 16, which leaves -1 and 0 because the negative bound rounds down.
    ASSERT_NE(NewRangeEntry(p, RangeParams{10, 20, -25600, 25600, "Loop"}), nullptr);
    ASSERT_NE(NewCursorEntry(p, 300, "Here"), nullptr);
    const std::string folder = dir_ + "/";
    // A float sample takes four bytes and the target one or two, so this cannot be done in place
    // and the record must carry a name and a folder.
    ConversionRecord record{c.bits, 32, BytesForBitResolution(c.bits), 4, "converted.WAV", folder.c_str()};
    g_KeepRunning = 1;
    ProjektInfo* q = ConvertProject(p, &record, 0);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q, p);
    EXPECT_STREQ(q->pi_Name, "converted.RAP");  // the source is held in memory
    EXPECT_EQ(First(q)->si_Bits, c.bits);
    EXPECT_EQ(q->pi_Length, p->pi_Length);
    std::vector<float> got = ChannelSamples(First(q));
    ASSERT_EQ(got.size(), 6000u);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], c.want[i % c.want.size()]) << i;
    // Ranges and markers come along; amplitudes follow the resolution (float
    // counts as 24 bits).
    ASSERT_EQ(q->pi_RangeCount, 1);
    PlayListEntry* range = FirstEntry<PlayListEntry>(&q->pi_Ranges);
    EXPECT_STREQ(range->ple_Name, "Loop");
    EXPECT_EQ(range->ple_LowerBound, -25600 >> (24 - c.bits));
    EXPECT_EQ(range->ple_UpperBound, 25600 >> (24 - c.bits));
    ASSERT_EQ(q->pi_MarkerCount, 1);
    EXPECT_EQ(FirstEntry<PlayListEntry>(&q->pi_Markers)->ple_StartZeit, 300);
    DeleteProjekt(q);
    DeleteProjekt(p);
  }
}

TEST_F(BitConversionTest, AConversionReadsLikeTheReferenceTool) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
  // Different tones in the two channels, so that swapped channels would show up in the comparison.
  std::string wav = MakeWav("tone.wav", "-b 16 -c 2 -r 44100", "synth 1.5 sine 440 sine 660 gain -1");
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  // To float: x / 32768 exactly, as the reference tool reads 16-bit samples.
  ProjektInfo* flt = ConvertProjectBits(p, 1, "tone_float.WAV", (dir_ + "/").c_str(), 0);
  ASSERT_NE(flt, nullptr);
  EXPECT_STREQ(flt->pi_Name, "tone_float.HDP");
  const std::vector<float> reference = Reference<float>(wav, "-e floating-point -b 32");
  // The difference can be exactly zero, since a 16-bit integer divided by 32768 fits a 32-bit
  // float without rounding.
  EXPECT_EQ(MaxDifference(ChannelSamples(First(flt)), reference), 0.0);
  DeleteProjekt(flt);
  // Read after the project is closed, so this compares what stays on disk, not what the project
  // held in memory.
  EXPECT_EQ(MaxDifference(Reference<float>(dir_ + "/tone_float.WAV", "-e floating-point -b 32"), reference), 0.0);
  // To 8 bits: a shift by 8 rounds down where the reference tool (without
  // dither) rounds to nearest, so they differ by at most one 8-bit step.
  const std::string folder = dir_ + "/";
  ConversionRecord to8{8, 16, 1, 2, "tone8.WAV", folder.c_str()};
  g_KeepRunning = 1;
  ProjektInfo* eight = ConvertProject(p, &to8, 0);
  ASSERT_NE(eight, nullptr);
  DeleteProjekt(eight);
  // Without -D sox would add dither noise when it reduces the resolution, and the limit of one
  // step would no longer hold.
  ASSERT_EQ(Run("sox -D '" + wav + "' -b 8 '" + dir_ + "/sox8.wav'"), 0);
  EXPECT_LE(MaxDifference(Reference<int8_t>(dir_ + "/tone8.WAV", "-e signed -b 8"),
                          Reference<int8_t>(dir_ + "/sox8.wav", "-e signed -b 8")),
            1.0);
  // The source's own file is never the target.
  EXPECT_EQ(ConvertProjectBits(p, 1, "tone.wav", (dir_ + "/").c_str(), 0), nullptr);
  EXPECT_EQ(ConvertProjectBits(p, 0, nullptr, nullptr, 0), nullptr);  // 16 bits already
  DeleteProjekt(p);
  // Takes away the messages collected so far, so that they are not left over for a later check.
  MessageTexts();
}

TEST_F(BitConversionTest, AnAbortedConversionKeepsTheSourceAndLeavesNoTarget) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
  std::string wav = MakeWav("long.wav", "-b 16 -c 2 -r 44100", "synth 3 sine 440");
  const std::string before = host::test::ReadWholeFile(wav);
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  const std::string folder = dir_ + "/";
  {
    // The block ends the key press: the destructor waits for the thread that releases Escape and
    // sets g_KeepRunning back to 1, so the checks below run in a normal state.
    AbortByEscape escape;
    EXPECT_EQ(ConvertProjectBits(p, 1, "long_float.WAV", folder.c_str(), 0), nullptr);
  }
  // Two "Cancel" answers were queued, and both questions must have come up.
  EXPECT_EQ(AbortQuestions(), 2);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/long_float.WAV"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/long_float.HDP"));
  DeleteProjekt(p);
  // Compared only after the source is closed, so a change written while closing would be noticed
  // too.
  EXPECT_EQ(host::test::ReadWholeFile(wav), before);
  EXPECT_TRUE(std::filesystem::exists(wav));
}

TEST_F(BitConversionTest, TheProposedNameTellsTheTargetResolution) {
  ProjektInfo* p = RamProject(16, {1.0f}, 1000);
  ASSERT_NE(p, nullptr);
  struct Case {
    LONG bits;
    const char* proposal;
  } cases[] = {{32, "level_flt.WAV"}, {8, "level_8b.WAV"}};
  for (const Case& c : cases) {
    host::test::FileDialogAnswer cancel;
    cancel.ok = false;
    host::test::PushFileDialogAnswer(cancel);
    // With no name in the record and 1 as the last argument, ConvertProject asks for the file. The
    // proposal is the project name "level" without its extension plus a suffix for the resolution.
    ConversionRecord record{c.bits, 16, BytesForBitResolution(c.bits), 2, nullptr, nullptr};
    EXPECT_EQ(ConvertProject(p, &record, 1), nullptr);
    auto dialogs = host::test::TakeFileDialogRecords();
    // Taking the records also empties them, so each round sees its own single dialog.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].fileName, c.proposal);
    EXPECT_EQ(dialogs[0].title, "Project save as...");
  }
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 1);
  DeleteProjekt(p);
}

TEST_F(BitConversionTest, TheBitResolutionCommandConvertsInPlace) {
  ProjektInfo* p = RamProject(16, {4096, -4096}, 1000);
  ASSERT_NE(p, nullptr);
  host::test::DialogAnswer a;
  // The button of a resolution is IDC_BITS_FIRST plus the bits less one, so 16 bits is +15 and 10
  // bits is +9. The preset button is cleared explicitly so that just one stays checked.
  a.checks = {{IDC_BITS_FIRST + 15, BST_UNCHECKED}, {IDC_BITS_FIRST + 9, BST_CHECKED}};  // 10 bits
  host::test::PushDialogAnswer(IDD_BIT_RESOLUTION, a);
  RunBitResolutionDialog(p);
  EXPECT_EQ(First(p)->si_Bits, 10);
  // From 16 to 10 bits is a shift by 6: 4096 / 64 = 64.
  EXPECT_EQ(ChannelSamples(First(p))[0], 64.0f);
  // Cancelled, or the same resolution: nothing changes.
  host::test::DialogAnswer cancel;
  cancel.button = 2;
  host::test::PushDialogAnswer(IDD_BIT_RESOLUTION, cancel);
  RunBitResolutionDialog(p);
  host::test::PushDialogAnswer(IDD_BIT_RESOLUTION, host::test::DialogAnswer{});
  RunBitResolutionDialog(p);
  EXPECT_EQ(First(p)->si_Bits, 10);
  EXPECT_EQ(ChannelSamples(First(p))[0], 64.0f);
  auto dialogs = host::test::TakeDialogRecords();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.front().caption, "Change Bit Resolution to");
  DeleteProjekt(p);
}

TEST_F(BitConversionTest, AnInPlaceChangeFromTheDialogCanBeUndoneAndRedone) {
  // Several values lose low bits at 12 bits: 17 becomes 1, and multiplying back would give 16.
  // Undo can therefore restore them only from a kept copy, not by calculation.
  const std::vector<float> values = {4096, -4095, 32767, -32768, 17, -17, 0, 1000};
  ProjektInfo* p = RamProject(16, values, 30000);
  ASSERT_NE(p, nullptr);
  PlayListEntry* range = NewRangeEntry(p, {10, 20, -32768, 32767, "loud"});
  ASSERT_NE(range, nullptr);
  const std::vector<float> before = ChannelSamples(First(p));
  host::test::DialogAnswer a;
  a.checks = {{IDC_BITS_FIRST + 15, BST_UNCHECKED}, {IDC_BITS_FIRST + 11, BST_CHECKED}};  // 12 bits
  host::test::PushDialogAnswer(IDD_BIT_RESOLUTION, a);
  RunBitResolutionDialog(p);
  ASSERT_EQ(First(p)->si_Bits, 12);
  const std::vector<float> converted = ChannelSamples(First(p));
  EXPECT_EQ(converted[0], 256.0f);
  EXPECT_EQ(p->pi_UndoStepCount, 1);
  // Undo gives back the 16-bit samples, resolution, value range and range
  // bounds; redo the 12-bit ones.
  ASSERT_EQ(UndoProject(p, 0), 1);
  EXPECT_EQ(First(p)->si_Bits, 16);
  EXPECT_EQ(First(p)->si_MinValue, -32768);
  EXPECT_EQ(First(p)->si_MaxValue, 32767);
  EXPECT_EQ(ChannelSamples(First(p)), before);
  ASSERT_NE(FirstEntry<PlayListEntry>(&p->pi_Ranges), nullptr);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Ranges)->ple_UpperBound, 32767);
  ASSERT_EQ(RedoProject(p), 1);
  EXPECT_EQ(First(p)->si_Bits, 12);
  EXPECT_EQ(ChannelSamples(First(p)), converted);
  // The upper bound follows the resolution again: 32767 >> 4 = 2047.
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Ranges)->ple_UpperBound, 2047);
  DeleteProjekt(p);
}

TEST_F(BitConversionTest, UndoOfAStereoWaveFileComesBackFromAHardDiskCopy) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
  std::string wav = MakeWav("st.wav", "-b 16 -c 2 -r 44100", "synth 0.5 sine 440 sine 660");
  const std::string temp = dir_ + "/temp/";
  std::filesystem::create_directories(temp);
  // Set before the first edit, because the undo copy of a project held in a file is made in this
  // folder.
  host::CopyBounded(g_Settings.TempFilePath, sizeof g_Settings.TempFilePath, temp);
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  const std::vector<float> before = ChannelSamples(First(p));
  host::test::DialogAnswer a;
  a.checks = {{IDC_BITS_FIRST + 15, BST_UNCHECKED}, {IDC_BITS_FIRST + 7, BST_CHECKED}};  // 8 bits: another container
  host::test::PushDialogAnswer(IDD_BIT_RESOLUTION, a);
  ChooseFile(dir_ + "/st_8b.WAV");
  // 8-bit samples need one byte instead of two, so a new project is written to the file chosen
  // above and p keeps its 16 bits.
  RunBitResolutionDialog(p);
  EXPECT_EQ(p->pi_UndoStepCount, 0);  // a new project: nothing to undo here
  host::test::DialogAnswer to12;
  to12.checks = {{IDC_BITS_FIRST + 15, BST_UNCHECKED}, {IDC_BITS_FIRST + 11, BST_CHECKED}};
  host::test::PushDialogAnswer(IDD_BIT_RESOLUTION, to12);
  // p still has 16 bits, and 12 bits use the same two bytes; this change is in place and therefore
  // records an undo step.
  RunBitResolutionDialog(p);
  ASSERT_EQ(p->pi_UndoStepCount, 1);
  EXPECT_FALSE(std::filesystem::is_empty(temp));  // the copy is on disk
  ASSERT_EQ(UndoProject(p, 0), 1);
  EXPECT_EQ(First(p)->si_Bits, 16);
  EXPECT_EQ(ChannelSamples(First(p)), before);
  // The 8-bit project goes too, with the undo copy.
  while (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects)) DeleteProjekt(w);
  EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(BitConversionTest, AnAbortWhileTheUndoCopyIsMadeLeavesNoStepAndStopsTheEdit) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
  std::string wav = MakeWav("undo.wav", "-b 16 -c 2 -r 44100", "synth 3 sine 440");
  const std::string before = host::test::ReadWholeFile(wav);
  const std::string temp = dir_ + "/temp/";
  std::filesystem::create_directories(temp);
  host::CopyBounded(g_Settings.TempFilePath, sizeof g_Settings.TempFilePath, temp);
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  LONG keepRunning = 1;
  {
    AbortByEscape escape;
    g_KeepRunning = 1;
    // The source is a file, so the copy for the step is written to the temp folder, and Escape
    // interrupts that writing.
    EXPECT_EQ(AddUndoStep(p, 0, p->pi_Length, 0, p->pi_Length, UNDO_REPLACE, 44, 1), nullptr);
    // Has to be read inside the block, since the destructor of AbortByEscape sets the flag back to
    // 1 and would hide the result.
    keepRunning = g_KeepRunning.load();
  }
  EXPECT_EQ(keepRunning, 0);  // the caller stops its edit
  EXPECT_EQ(AbortQuestions(), 2);
  EXPECT_EQ(p->pi_UndoStepCount, 0);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 1);  // the half copy is gone
  EXPECT_TRUE(std::filesystem::is_empty(temp));
  DeleteProjekt(p);
  EXPECT_EQ(host::test::ReadWholeFile(wav), before);
}

TEST_F(BitConversionTest, TheImportFormatDialogComposesItsAnswer) {
  host::test::DialogAnswer a;
  a.checks = {{IDC_IMPORT_FORMAT_FIRST, BST_UNCHECKED}, {IDC_IMPORT_FORMAT_FIRST + 3, BST_CHECKED},
              {IDC_IMPORT_MONO, BST_UNCHECKED},       {IDC_IMPORT_STEREO, BST_CHECKED},
              {IDC_IMPORT_HD, BST_UNCHECKED},         {IDC_IMPORT_RAM, BST_CHECKED}};
  host::test::PushDialogAnswer(IDD_IMPORT_FORMAT, a);
  // The index of the format, 3, plus one high bit each for the stereo and the RAM choice: together
  // 0xC003.
  EXPECT_EQ(RunImportFormatDialog(), 3 + 0x8000 + 0x4000);
  // The answer is the next call's preselection; cancel gives -1.
  host::test::PushDialogAnswer(IDD_IMPORT_FORMAT, host::test::DialogAnswer{});
  // An answer without checks leaves the buttons as the dialog preset them, so this result depends
  // on the call before it.
  EXPECT_EQ(RunImportFormatDialog(), 0xC003);
  host::test::DialogAnswer cancel;
  cancel.button = 2;
  host::test::PushDialogAnswer(IDD_IMPORT_FORMAT, cancel);
  EXPECT_EQ(RunImportFormatDialog(), -1);
}

TEST_F(BitConversionTest, AMonoChannelIsDoubledIntoAStereoOne) {
  ProjektInfo* mono = RamProject(16, {100, -200, 300}, 900);
  ProjektInfo* stereo = RamProject(16, {0}, 900, SI_RAM | SI_STEREO);
  ASSERT_TRUE(mono && stereo);
  // The target was filled with zeros, so the values found below can only come from the copy.
  EXPECT_EQ(DuplicateToStereo(First(mono), First(stereo), 0, 0, 900), 1);
  std::vector<float> got = ChannelSamples(First(stereo));
  ASSERT_EQ(got.size(), 1800u);
  const float want[] = {100, -200, 300};
  // Both samples of a frame hold the same mono value: entries 2 and 3 belong to frame 1 and are
  // both -200.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[(i / 2) % 3]) << i;
  DeleteProjekt(stereo);
  DeleteProjekt(mono);
}

}  // namespace
