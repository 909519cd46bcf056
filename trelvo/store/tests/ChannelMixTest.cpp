// Mixing one channel into another, the mono fold-down of a two-channel
// project and the merge of two mono projects into a new stereo file.
#include "trelvo/store/ChannelMix.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectRenaming.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/tests/ConversionSupport.h"

namespace {

// Adds builders and lookups for projects with one mono record per channel. The merge functions may
// close their sources themselves, so after a merge a test finds projects by name and not through
// its old pointers.
class ChannelMixTest : public ConversionFixture {
 protected:
  void SetUp() override {
    ConversionFixture::SetUp();
    EnsureProjectFileStrings();
  }
  // Closes whatever a test left open by going through the global lists. VIPs go first, because
  // they can use wave projects, and the base class clears up only when both lists are empty.
  void TearDown() override {
    while (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips)) DeleteProjekt(v);
    while (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects)) DeleteProjekt(w);
    ConversionFixture::TearDown();
  }

  // A 16-bit project of mono channel records (RAM or headerless hard disk),
  // each filled with its list of values.
  ProjektInfo* MakeProject(const char* name, DWORD storage, const std::vector<std::vector<float>>& channels) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    // One record is made for each list, so there must be at least one list.
    p.pp_Channels = static_cast<LONG>(channels.size());
    p.pp_Rate = 44100;
    // The first list sets the length of every channel; the others must be just as long, since each
    // is written in full.
    p.pp_Sample.sp_Length = static_cast<LONG>(channels[0].size());
    p.pp_Sample.sp_Bits = 16;
    // SI_ONE_CHANNEL gives each channel a record of its own, in contrast to SI_STEREO, where one
    // record holds both channels interleaved.
    p.pp_Sample.sp_CreationFlags = storage | SI_ONE_CHANNEL;
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name);
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_ + "/");
    ProjektInfo* project = CreateProjekt(&p);
    EXPECT_NE(project, nullptr);
    if (!project) return nullptr;
    size_t c = 0;
    for (SampleInfo* si = First(project); si; si = NextEntry(si), ++c) {
      VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
      for (float v : channels[c]) WriteSample(w, v);
      FreeVPointer(w, __FILE__, __LINE__);
    }
    return project;
  }

  // Walks the record list from its head; an index past the last record gives null.
  static SampleInfo* Channel(ProjektInfo* p, int index) {
    SampleInfo* si = First(p);
    for (int i = 0; si && i < index; ++i) si = NextEntry(si);
    return si;
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ + "/" + name); }

  static ProjektInfo* OpenWave(const std::string& path) {
    return LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  }

  // The open wave project of that name (with or without its extension).
  static ProjektInfo* OpenNamed(const char* name) {
    for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) {
      std::string own = w->pi_Name;
      // A name without a dot is compared whole, because substr then runs to the end. "L" finds
      // "L.HDP" but not "L_Left.HDP", and the first match in the list wins.
      if (own == name || own.substr(0, own.rfind('.')) == name) return w;
    }
    return nullptr;
  }

  // Queues the button for a later dialog, so it must be called before the function that opens it.
  // For linking two projects, 1 links the files and 5 merges them into a new one.
  static void Answer(int button) {
    host::test::DialogAnswer a;
    a.button = button;
    host::test::PushDialogAnswer(0, a);
  }
};

TEST_F(ChannelMixTest, MixingTakesTheMeanOfBothSamplesWithinBothChannels) {
  // The first two cases have sums outside the 16-bit range, such as 65534, that must not wrap. The
  // odd sums are cut toward zero: -3 / 2 gives -1, where a shift would give -2.
  struct Case {
    float target, source, mixed;
  } cases[] = {
      {32767, 32767, 32767},    {-32768, -32768, -32768}, {100, -100, 0},
      {3, 0, 1} /* truncated */, {-3, 0, -1},             {1000, 3000, 2000},
  };
  std::vector<float> a, b;
  for (const Case& c : cases) {
    a.push_back(c.target);
    b.push_back(c.source);
  }
  ProjektInfo* p = MakeProject("mix.RAP", SI_RAM, {a, b});
  ASSERT_NE(p, nullptr);
  g_KeepRunning = 1;
  // A count beyond the channels is clamped to them.
  EXPECT_EQ(MixChannelIntoChannel(Channel(p, 1), Channel(p, 0), 0, 0, 1000), 1);
  const std::vector<float> got = ChannelSamples(Channel(p, 0));
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].mixed) << i;
  // The source channel is only read.
  EXPECT_EQ(ChannelSamples(Channel(p, 1)), b);

  // A span: only the samples inside it change.
  ProjektInfo* q = MakeProject("span.RAP", SI_RAM, {{10, 10, 10, 10, 10}, {30, 50, 70, 90, 110}});
  ASSERT_NE(q, nullptr);
  // Source start 3, target start 1, two samples: (10 + 90) / 2 = 50 and (10 + 110) / 2 = 60 go to
  // positions 1 and 2.
  EXPECT_EQ(MixChannelIntoChannel(Channel(q, 1), Channel(q, 0), 3, 1, 2), 1);
  EXPECT_EQ(ChannelSamples(Channel(q, 0)), (std::vector<float>{10, 50, 60, 10, 10}));
  // A start at the end of the source leaves a count of zero, which is a success without any
  // change, not an error.
  EXPECT_EQ(MixChannelIntoChannel(Channel(q, 1), Channel(q, 0), 5, 0, 2), 1);  // nothing left to mix
  EXPECT_EQ(ChannelSamples(Channel(q, 0)), (std::vector<float>{10, 50, 60, 10, 10}));
}

TEST_F(ChannelMixTest, ConvertToMonoFoldsTheSecondChannelAwayWithItsFiles) {
  std::vector<float> left, right, mean;
  for (int i = 0; i < 3000; ++i) {
    // Two different ramps that stay within 16 bits. The first pair is -10000 and 9000, with the
    // mean -500.
    left.push_back(static_cast<float>((i * 37) % 20000 - 10000));
    right.push_back(static_cast<float>(9000 - (i * 53) % 18000));
    mean.push_back(std::trunc((left.back() + right.back()) * 0.5f));
  }
  ProjektInfo* song = MakeProject("song", SI_FILE, {left, right});
  ASSERT_NE(song, nullptr);
  // Saved first, so that the files of both channels are on disk. The two checks that follow prove
  // that the second pair existed before the fold is expected to remove it.
  SaveProject(song, 0, 0, 1, 0);
  ASSERT_TRUE(Exists("song.S1"));
  ASSERT_TRUE(Exists("song.H1"));
  ASSERT_EQ(ConvertToMono(song), 1);
  EXPECT_EQ(song->pi_Mode, 1);
  // The visible channel range shrinks with the record count, or it would still reach to a channel
  // that is gone.
  EXPECT_EQ(song->pi_VisibleEndChannels[0], 1);
  EXPECT_EQ(ChannelSamples(Channel(song, 0)), mean);
  EXPECT_TRUE(Exists("song.S0"));
  EXPECT_TRUE(Exists("song.H0"));
  EXPECT_FALSE(Exists("song.S1"));
  EXPECT_FALSE(Exists("song.H1"));
  EXPECT_EQ(ConvertToMono(song), 0);  // one record already

  // The project file on disk says one channel too.
  DeleteProjekt(song);
  // mmioOpen takes a writable char pointer, so the path is copied into a buffer.
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, dir_ + "/song.HDP");
  HMMIO file = mmioOpen(name, nullptr, MMIO_READ);
  ASSERT_NE(file, nullptr);
  ProjektInfo* again = ReadProjectFile(name, file, 1, nullptr, 0);
  mmioClose(file, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pi_Mode, 1);
  EXPECT_EQ(ChannelSamples(Channel(again, 0)), mean);
}

TEST_F(ChannelMixTest, ConvertToMonoRefusesAProjectInUse) {
  ProjektInfo* used = MakeProject("used.RAP", SI_RAM, {{1, 2, 3}, {4, 5, 6}});
  ASSERT_NE(used, nullptr);
  // The lock stands in for a VIP that uses the sample; it is on the second channel, the one the
  // fold would remove.
  LockSample(Channel(used, 0));
  // Empties the collected messages, so that the count below covers the refusal alone.
  MessageTexts();
  EXPECT_EQ(ConvertToMono(used), 0);
  const auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Project is used in a VIP, cannot change track number!");
  EXPECT_EQ(used->pi_Mode, 2);
  EXPECT_EQ(ChannelSamples(Channel(used, 0)), (std::vector<float>{1, 2, 3}));
  // Released before TearDown deletes the project.
  UnLockSample(Channel(used, 0));
}

TEST_F(ChannelMixTest, MergeToStereoWaveWritesWhatTheReferenceToolMerges) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox missing";
  // 1000 samples here and 600 in the other file, so the last 400 frames of the merge have a silent
  // right side.
  const std::string l = MakeWav("L.wav", "-b 16 -c 1 -r 44100", "synth 1000s sine 440 gain -3");
  const std::string r = MakeWav("R.wav", "-b 16 -c 1 -r 44100", "synth 600s sine 1000 gain -6");
  ProjektInfo* left = OpenWave(l);
  ProjektInfo* right = OpenWave(r);
  ASSERT_TRUE(left && right);
  // Shows that the lookup finds the open project, so the null result after the merge really means
  // that it was closed.
  ASSERT_EQ(OpenNamed("L"), left);
  // Kept in a variable because the merge closes the left project, and its pointer must not be used
  // afterwards.
  const LONG frames = left->pi_Length;
  ASSERT_GT(frames, right->pi_Length);
  const std::string leftBytes = host::test::ReadWholeFile(l);
  Answer(5);  // "Merge to Stereo Wave"
  ChooseFile(dir_ + "/LR.WAV");
  // The project passed second becomes the left channel, which is why the reference below is merged
  // in the order L, R.
  ASSERT_EQ(LinkProjectsToStereo(right, left), 1);
  ProjektInfo* merged = OpenNamed("LR");
  ASSERT_NE(merged, nullptr);
  // One record, not two: both channels are interleaved in it, as the stereo flag shows.
  EXPECT_EQ(merged->pi_Mode, 1);
  EXPECT_EQ(merged->pi_Length, frames);
  EXPECT_NE(First(merged)->si_Flags & SI_STEREO, 0u);
  // The sources nobody uses are closed; their files stay as they were.
  EXPECT_EQ(OpenNamed("L"), nullptr);
  EXPECT_EQ(OpenNamed("R"), nullptr);
  EXPECT_EQ(host::test::ReadWholeFile(l), leftBytes);
  // sox pads the shorter input with silence as the merge does.
  ASSERT_EQ(Run("sox -M '" + l + "' '" + r + "' '" + dir_ + "/ref.wav'"), 0);
  const auto want = Reference<int16_t>(dir_ + "/ref.wav", "-e signed -b 16");
  const auto got = Reference<int16_t>(dir_ + "/LR.WAV", "-e signed -b 16");
  ASSERT_EQ(want.size(), 2u * static_cast<size_t>(frames));
  EXPECT_EQ(got, want);
  EXPECT_EQ(Capture("soxi -c '" + dir_ + "/LR.WAV'"), "2\n");
}

TEST_F(ChannelMixTest, MergeTakesTheRangesAndACancelChangesNothing) {
  std::vector<float> a, b;
  for (int i = 0; i < 400; ++i) a.push_back(static_cast<float>(i));
  for (int i = 0; i < 150; ++i) b.push_back(static_cast<float>(-i - 1));
  ProjektInfo* left = MakeProject("a_Left.RAP", SI_RAM, {a});
  ProjektInfo* right = MakeProject("b.RAP", SI_RAM, {b});
  ASSERT_TRUE(left && right);
  // Marks both sources as unsaved, which the last check of this test relies on.
  left->pi_Changes = right->pi_Changes = 1;

  // A cancelled file dialog: no project, both sources as they were.
  Answer(5);
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  EXPECT_EQ(LinkProjectsToStereo(right, left), 0);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 2);

  // The left range 100..300 against the whole right project (150): 200
  // frames, the right side silent from frame 150 on.
  left->pi_RangeInfo.ri_Left = 100;
  left->pi_RangeInfo.ri_Right = 300;
  Answer(5);
  ChooseFile(dir_ + "/a.RAP");
  ASSERT_EQ(LinkProjectsToStereo(right, left), 1);
  ProjektInfo* merged = OpenNamed("a");
  ASSERT_NE(merged, nullptr);
  // The longer of the two spans decides: 300 - 100 = 200 against 150.
  ASSERT_EQ(merged->pi_Length, 200);
  const std::vector<float> got = ChannelSamples(First(merged));
  ASSERT_EQ(got.size(), 400u);
  for (size_t i = 0; i < 200; ++i) {
    // Frame 0 holds 100 on the left and -1 on the right; frame 149 holds 249 and -150, and from
    // frame 150 on the right side is 0.
    ASSERT_EQ(got[2 * i], static_cast<float>(100 + i)) << i;
    ASSERT_EQ(got[2 * i + 1], i < 150 ? static_cast<float>(-static_cast<int>(i) - 1) : 0.0f) << i;
  }
  // Unsaved RAM sources without a window stay open rather than lose their
  // samples.
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 3);
}

}  // namespace

namespace {

TEST_F(ChannelMixTest, AWavProjectFoldedToMonoHasItsOneFileAgain) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox missing";
  const std::string l = MakeWav("L.wav", "-b 16 -c 1 -r 44100", "synth 700s sine 440 gain -3");
  const std::string r = MakeWav("R.wav", "-b 16 -c 1 -r 44100", "synth 700s sine 1000 gain -6");
  ProjektInfo* left = OpenWave(l);
  ProjektInfo* right = OpenWave(r);
  ASSERT_TRUE(left && right);
  // Copied now, because linking and folding change the left project, and the expected mean needs
  // the samples of both sources.
  const std::vector<float> a = ChannelSamples(First(left)), b = ChannelSamples(First(right));
  Answer(1);  // "Link to L && R Wave"
  ASSERT_EQ(LinkProjectsToStereo(right, left), 1);
  // Linking, unlike merging, gives the left project two mono records, which is what ConvertToMono
  // needs to fold.
  ASSERT_EQ(left->pi_Mode, 2);
  ASSERT_EQ(ConvertToMono(left), 1);
  std::vector<float> mean;
  for (size_t i = 0; i < a.size(); ++i) mean.push_back(std::trunc((a[i] + b[i]) * 0.5f));
  EXPECT_EQ(ChannelSamples(First(left)), mean);
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    if (e.is_regular_file()) files.insert(e.path().filename().string());
  // The whole folder is compared, so any leftover of the second channel or of a temporary file
  // makes this fail. One overview file, the project file and one WAV remain.
  EXPECT_EQ(files, (std::set<std::string>{"L.H0", "L.HDP", "L.WAV"}));
  // The one file is a mono WAV of the mixed samples.
  EXPECT_EQ(Capture("soxi -c '" + dir_ + "/L.WAV'"), "1\n");
  const auto stored = Reference<int16_t>(dir_ + "/L.WAV", "-e signed -b 16");
  EXPECT_EQ(std::vector<float>(stored.begin(), stored.end()), mean);
}

}  // namespace

namespace {

TEST_F(ChannelMixTest, AnUnaskedMergeNameSkipsOpenProjectsAndFilesOnDisk) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox missing";
  const std::string l = MakeWav("x_Left.wav", "-b 16 -c 1 -r 44100", "synth 300s sine 440");
  const std::string r = MakeWav("x_Right.wav", "-b 16 -c 1 -r 44100", "synth 300s sine 880");
  // A file of the first name that no project has open is not taken over.
  const std::string bystander = MakeWav("x.WAV", "-b 16 -c 1 -r 44100", "synth 10s sine 100");
  // The names x_Left and x_Right lead to the name x, which this file already has on disk; its
  // bytes are kept to show that it is not written to.
  const std::string bystanderBytes = host::test::ReadWholeFile(bystander);
  ProjektInfo* left = OpenWave(l);
  ProjektInfo* right = OpenWave(r);
  ASSERT_TRUE(left && right);
  LockSample(First(right));  // used: stays open
  ProjektInfo* merged = nullptr;
  // No file dialog answer is queued: the merge picks the name itself and hands the new project
  // back through the last argument.
  ASSERT_EQ(MergeMonoToStereo(left, right, 0, 0, left->pi_Length, 0, 0, 0, &merged), 1);
  ASSERT_NE(merged, nullptr);
  // x is taken, so a number is appended and x1 is the first free name.
  EXPECT_STREQ(merged->pi_Name, "x1");
  EXPECT_TRUE(Exists("x1.WAV"));
  EXPECT_EQ(host::test::ReadWholeFile(bystander), bystanderBytes);
  EXPECT_EQ(OpenNamed("x_Left"), nullptr);
  // The left source had no user and was closed; the lock keeps the right one open, so its pointer
  // stays valid for the checks below.
  EXPECT_EQ(OpenNamed("x_Right"), right);
  UnLockSample(First(right));

  // Different resolutions are refused before anything is made.
  ProjektInfo* eight = MakeProject("e.RAP", SI_RAM, {{1, 2}});
  ASSERT_NE(eight, nullptr);
  // Only the stored resolution is changed, not the samples. That is enough here, since the refusal
  // comes before samples are mixed.
  First(eight)->si_Bits = 8;
  MessageTexts();
  EXPECT_EQ(MergeMonoToStereo(eight, right, 0, 0, 2, 0, 0, 1, nullptr), 0);
  const auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Only projects with the same bit resolution can be linked");
}

}  // namespace
