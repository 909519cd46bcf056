#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/WavMetadata.h"
#include "trelvo/store/WaveProjectChunks.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

class WaveProjectFileTest : public ProjectFileFixture {
 protected:
  ProjektInfo* OpenWav(const std::string& path) {
    return Keep(LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0));
  }
  void Close(ProjektInfo* p) {
    DeleteProjekt(p);
    for (auto& q : projects_)
      if (q == p) q = nullptr;
  }
  static void AddListEntries(ProjektInfo* p) {
    NewCursorEntry(p, 1000, "First");
    NewCursorEntry(p, 20000, "Second");
    NewRangeEntry(p, RangeParams{3000, 9000, -32768, 32767, "Chorus"});
    p->pi_RangeInfo.ri_Left = 100;
    p->pi_RangeInfo.ri_Right = 700;
  }
  // Answers the damaged-project question with a button (1 Repair, 2 Cancel,
  // 5 Ignore) and returns its text, or "" when it was not asked.
  std::string* AnswerDamaged(int button) {
    auto* text = new std::string;
    questions_.emplace_back(text);
    host::test::PushDialogScript(IDD_THREE_BUTTON_REQUESTER, [text, button](HWND d) {
      for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char buf[1024];
        GetWindowText(c, buf, sizeof buf);
        *text += buf;
        *text += "|";
      }
      host::test::ClickButton(d, button);
    });
    return text;
  }
  std::vector<std::unique_ptr<std::string>> questions_;

  static std::vector<std::string> Names(ListHeader* list) {
    std::vector<std::string> v;
    for (auto* e = FirstEntry<PlayListEntry>(list); e; e = NextEntry(e)) v.push_back(e->ple_Name);
    return v;
  }
  static std::vector<LONG> Starts(ListHeader* list) {
    std::vector<LONG> v;
    for (auto* e = FirstEntry<PlayListEntry>(list); e; e = NextEntry(e)) v.push_back(e->ple_StartZeit);
    return v;
  }
};

TEST_F(WaveProjectFileTest, ARamWaveProjectRoundTripsWithItsSamples) {
  ProjektInfo* w = MakeRamWave("take", 30000, true, 11);
  ASSERT_NE(w, nullptr);
  AddListEntries(w);
  SetMetadataText(w, 1, "comment");
  w->pi_Beats = 6;
  w->pi_BeatUnit = 3;
  // A block kept from a file: its other bytes stay.
  std::memset(GetWavMetadata(w, true)->wm_Muma, 0x11, sizeof GetWavMetadata(w, true)->wm_Muma);
  std::string path = Path("take.RAP");
  ASSERT_EQ(WriteProjectFile(w, path.c_str(), 0, 1), 1);
  std::string first = ReadFile(path);
  EXPECT_EQ(TopIds(first), (std::vector<std::string>{"SRAP", "data", "LIST:rngs", "LIST:crss", "LIST:stvl", "PROI",
                                                     "LIST:INFO", "muma"}));
  std::vector<Node> keep;
  // The program's own 124-byte block: 0 at 20, the beats at 24, the beat
  // unit at 28, the kept bytes elsewhere.
  const Node* muma = FindTop(first, "muma", &keep);
  ASSERT_NE(muma, nullptr);
  EXPECT_EQ(muma->size, 124u);
  EXPECT_EQ(U32(first, muma->data + 20), 0u);
  EXPECT_EQ(U32(first, muma->data + 24), 6u);
  EXPECT_EQ(U32(first, muma->data + 28), 3u);
  EXPECT_EQ(U32(first, muma->data + 16), 0x11111111u);
  EXPECT_EQ(U32(first, muma->data + 32), 0x11111111u);
  const Node* header = FindTop(first, "SRAP", &keep);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->size, 824u);
  EXPECT_EQ(U32(first, header->data + 820), 4u);
  Close(w);

  ProjektInfo* r = Read(path);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->pi_Length, 30000);
  EXPECT_EQ(r->pi_Beats, 6);
  SampleInfo* si = FirstEntry<SampleInfo>(&r->pi_Channels);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->si_Channels, 2);
  SHORT expected = 11;
  LONGLONG wrong = 0;
  for (auto* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b)) {
    auto* s = reinterpret_cast<SHORT*>(b->be_Memory);
    for (LONG i = 0; i < b->be_Bytes / 2; ++i)
      if (s[i] != expected++) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Names(&r->pi_Markers), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(Names(&r->pi_Ranges), (std::vector<std::string>{"Chorus"}));
  EXPECT_STREQ(GetMetadataText(r, 1), "comment");
  ASSERT_EQ(WriteProjectFile(r, path.c_str(), 0, 1), 1);
  EXPECT_TRUE(ReadFile(path) == first) << "the second save differs";
}

TEST_F(WaveProjectFileTest, AHardDiskProjectIsTheCompanionOfItsWav) {
  std::string wav = MakeWav("song.wav", "-b 16 -r 44100 -c 2", "synth 1 sine 440");
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  AddListEntries(p);
  SetMetadataText(p, 0, "Song");
  std::string hdp = Path("song.HDP");
  ASSERT_EQ(WriteProjectFile(p, hdp.c_str(), 0, 1), 1);
  std::string first = ReadFile(hdp);
  EXPECT_EQ(TopIds(first),
            (std::vector<std::string>{"SHDP", "LIST:rngs", "LIST:crss", "LIST:stvl", "PROI", "LIST:INFO", "muma"}));
  std::vector<Node> keep;
  const Node* header = FindTop(first, "SHDP", &keep);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(U32(first, header->data + 8), 1u);     // one interleaved channel record
  EXPECT_EQ(U32(first, header->data + 32), 16u);  // bits
  EXPECT_EQ(first.substr(header->data + 40, wav.size()), wav);
  Close(p);

  // Opening the WAV again opens its companion with the stored lists.
  ProjektInfo* again = OpenWav(wav);
  ASSERT_NE(again, nullptr) << ::testing::PrintToString(MessageTexts());
  EXPECT_EQ(Names(&again->pi_Markers), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(Starts(&again->pi_Markers), (std::vector<LONG>{1000, 20000}));
  EXPECT_EQ(Names(&again->pi_Ranges), (std::vector<std::string>{"Chorus"}));
  EXPECT_STREQ(GetMetadataText(again, 0), "Song");
  EXPECT_EQ(again->pi_Length, 44100);
  ASSERT_EQ(WriteProjectFile(again, hdp.c_str(), 0, 1), 1);
  EXPECT_TRUE(ReadFile(hdp) == first) << "the second save differs";
  // The header query answers without loading.
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, hdp);
  HMMIO f = mmioOpen(name, nullptr, MMIO_READ);
  ASSERT_NE(f, nullptr);
  g_StoredSampleFileName[0] = '\0';
  EXPECT_EQ(ReadProjectHeader(name, f, 1), 1);
  EXPECT_EQ(ReadProjectHeader(name, f, 2), 16);
  EXPECT_STREQ(g_StoredSampleFileName, wav.c_str());
  mmioClose(f, 0);
}

// Opening a WAV whose project file holds what the project is writes
// nothing, whenever it happens: the file keeps its inode, its time and its
// bytes, and no save file is left beside it. A changed project is still
// saved.
TEST_F(WaveProjectFileTest, OpeningAWavWritesItsProjectFileOnlyWhenItChanged) {
  std::string wav = MakeWav("kept.wav", "-b 16 -r 44100 -c 2", "synth 0.5 sine 440");
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  Close(p);
  const std::string hdp = Path("kept.HDP");
  const std::string bytes = ReadFile(hdp);
  ASSERT_EQ(bytes.substr(8, 8), "QUIBSHDP");
  // Old times (the project file younger than its WAV, as after a save): a
  // rewrite would give the project file the time of now.
  struct timespec wavTime[2] = {{1000000000, 0}, {1000000000, 0}};
  struct timespec old[2] = {{1000000100, 0}, {1000000100, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, wav.c_str(), wavTime, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, hdp.c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(::stat(hdp.c_str(), &before), 0);

  for (int round = 0; round < 2; ++round) {
    // Each open happens at a time of its own.
    project_file_test::SetSaveTime(kSaveTime + 60 * (round + 1));
    // Nothing is made or removed in the folder either (its time would move).
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("").c_str(), old, 0), 0);
    ProjektInfo* again = OpenWav(wav);
    ASSERT_NE(again, nullptr) << ::testing::PrintToString(MessageTexts());
    struct stat after {};
    ASSERT_EQ(::stat(hdp.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "round " << round;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "round " << round;
    struct stat folder {};
    ASSERT_EQ(::stat(Path("").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mtim.tv_sec, old[1].tv_sec) << "round " << round;
    const std::string now = ReadFile(hdp);
    EXPECT_TRUE(now == bytes) << "the project file changed at byte "
                              << std::mismatch(now.begin(), now.end(), bytes.begin(), bytes.end()).first - now.begin();
    for (const auto& e : std::filesystem::directory_iterator(Path("")))
      EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    if (round == 1) {
      // A change is written: a new file with the marker in it.
      NewCursorEntry(again, 1234, "Changed");
      ASSERT_EQ(WriteProjectFile(again, hdp.c_str(), 0, 1), 1);
      struct stat saved {};
      ASSERT_EQ(::stat(hdp.c_str(), &saved), 0);
      EXPECT_NE(saved.st_ino, before.st_ino);
      EXPECT_NE(ReadFile(hdp).find("Changed"), std::string::npos);
    }
    Close(again);
  }
}

// An old project file of the same length whose chunk sizes are damaged is
// replaced, whatever its chunks claim.
TEST_F(WaveProjectFileTest, ADamagedProjectFileOfTheSameLengthIsReplaced) {
  std::string wav = MakeWav("damaged.wav", "-b 16 -r 44100 -c 1", "synth 0.2 sine 440");
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr);
  const std::string hdp = Path("damaged.HDP");
  const std::string good = ReadFile(hdp);
  const size_t proi = good.find("PROI");
  ASSERT_NE(proi, std::string::npos);
  for (DWORD size : {0xFFFFFFF0u, 8u, static_cast<DWORD>(good.size())}) {
    std::string bad = good;
    bad.replace(proi + 4, 4, Le32(size));
    // The chunk before it too: the walk must not run off the end.
    bad.replace(16, 4, Le32(size));
    WriteFile(hdp, bad);
    ASSERT_EQ(WriteProjectFile(p, hdp.c_str(), 0, 1), 1);
    EXPECT_TRUE(ReadFile(hdp) == good) << size;
  }
}

TEST_F(WaveProjectFileTest, AReadOnlyHardDiskProjectIsNotWrittenUnlessForced) {
  std::string wav = MakeWav("ro.wav", "-b 16 -r 44100 -c 1", "synth 0.2 sine 440");
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr);
  std::string hdp = Path("ro.HDP");
  WriteFile(hdp, "old contents");
  p->pi_Status |= PS_READ_ONLY;
  EXPECT_EQ(WriteProjectFile(p, hdp.c_str(), 0, 1), 1);
  EXPECT_EQ(ReadFile(hdp), "old contents");
  EXPECT_EQ(WriteProjectFile(p, hdp.c_str(), 1, 1), 1);
  EXPECT_EQ(ReadFile(hdp).substr(8, 8), "QUIBSHDP");
}

// The channel-file checks of a hard-disk project whose WAV changed behind
// its back: each case answers the damaged-project question with Cancel, so
// only a project that passed the checks comes back.
TEST_F(WaveProjectFileTest, AChannelFileThatNoLongerFitsItsProjectIsOfferedForRepair) {
  struct Case {
    const char* name;
    const char* replacement;  // sox options and generator of the new WAV ("" keeps it)
    bool valid;
  } cases[] = {
      {"unchanged", "", true},
      {"longer", "-b 16 -r 44100 -c 2|synth 1.5 sine 300", true},
      {"shorter", "-b 16 -r 44100 -c 2|synth 0.5 sine 300", false},
      {"mono under the same name", "-b 16 -r 44100 -c 1|synth 2 sine 300", false},
      {"24-bit under the same name", "-b 24 -r 44100 -c 2|synth 1 sine 300", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Path("check.HDP").c_str());
    std::string wav = MakeWav("check.wav", "-b 16 -r 44100 -c 2", "synth 1 sine 440");
    ProjektInfo* p = OpenWav(wav);
    ASSERT_NE(p, nullptr);
    NewCursorEntry(p, 500, "Kept");
    std::string hdp = Path("check.HDP");
    ASSERT_EQ(WriteProjectFile(p, hdp.c_str(), 0, 1), 1);
    Close(p);
    if (*c.replacement) {
      std::string r = c.replacement;
      size_t bar = r.find('|');
      MakeWav("check.wav", r.substr(0, bar), r.substr(bar + 1));
    }
    std::string* question = AnswerDamaged(2);
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, hdp);
    ProjektInfo* q = Keep(LoadWaveProject(name, nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(question->find("is damaged") != std::string::npos, !c.valid) << *question;
    EXPECT_EQ(q != nullptr, c.valid);
    if (q) {
      EXPECT_EQ(Names(&q->pi_Markers), (std::vector<std::string>{"Kept"}));
      Close(q);
    }
    host::test::ResetScripts();
  }
}

TEST_F(WaveProjectFileTest, ADataChunkThatClaimsMoreThanTheFileHoldsIsCutToWholeBlocks) {
  std::string wav = MakeWav("cut.wav", "-b 16 -r 44100 -c 2", "synth 1 sine 440");
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr);
  std::string hdp = Path("cut.HDP");
  ASSERT_EQ(WriteProjectFile(p, hdp.c_str(), 0, 1), 1);
  Close(p);
  // Claim 1000 bytes more than there are, and leave one odd byte at the end.
  std::string bytes = ReadFile(wav);
  size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  DWORD claimed = U32(bytes, data + 4);
  bytes.replace(data + 4, 4, Le32(claimed + 1000));
  bytes += '\x01';
  WriteFile(wav, bytes);
  std::string* question = AnswerDamaged(2);
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, hdp);
  EXPECT_EQ(Keep(LoadWaveProject(name, nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0)), nullptr);
  std::string after = ReadFile(wav);
  EXPECT_NE(question->find("The project \"" + hdp + "\" is damaged."), std::string::npos) << *question;
  EXPECT_NE(question->find("\"cut.wav\""), std::string::npos) << *question;
  EXPECT_EQ(U32(after, data + 4), claimed);  // the whole blocks present
}

TEST_F(WaveProjectFileTest, MarkersAndRangesInAWavAreReadByOtherPrograms) {
  std::string wav = MakeWav("meta.wav", "-b 16 -r 44100 -c 2", "synth 1 sine 440");
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr);
  AddListEntries(p);
  SetMetadataText(p, 0, "Name of the song");
  SetMetadataText(p, 8, "Artist");
  p->pi_Options |= PO_WRITE_METADATA;
  ASSERT_EQ(SaveProject(p, 0, 0, 1, 0), 1);
  Close(p);

  std::string walked = Capture("python3 '" TEST_SOURCE_DIR "/data/riff_cues.py' '" + wav + "'");
  EXPECT_EQ(walked,
            "cue 0 1000 1000\ncue 1 20000 20000\ncue 2 3000 3000\nlabl 0 First\nlabl 1 Second\nltxt 2 6000 rgn \n"
            "INAM Name of the song\nIART Artist\n");
  // The samples still play in the reference tools.
  EXPECT_NE(Capture("soxi -s '" + wav + "'").find("44100"), std::string::npos);
  EXPECT_EQ(Run("sox '" + wav + "' -n stat"), 0);
  EXPECT_EQ(Run("ffmpeg -v error -xerror -i '" + wav + "' -f null -"), 0);
  EXPECT_NE(Capture("ffprobe -v error -show_entries format_tags=title -of default=nw=1 '" + wav + "'").find("Name of the song"),
            std::string::npos);

  // Without the companion the WAV's own metadata comes back.
  std::remove(Path("meta.HDP").c_str());
  ProjektInfo* q = OpenWav(wav);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(Names(&q->pi_Markers), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(Starts(&q->pi_Markers), (std::vector<LONG>{1000, 20000}));
  // The labelled text made the third cue point a range, named by its label
  // order: it had no label, so it is named after the range count.
  ASSERT_EQ(q->pi_RangeCount, 1);
  auto* range = FirstEntry<PlayListEntry>(&q->pi_Ranges);
  EXPECT_EQ(range->ple_StartZeit, 3000);
  EXPECT_EQ(range->ple_EndZeit, 9000);
  EXPECT_STREQ(range->ple_Name, "F2");
  EXPECT_EQ(q->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(q->pi_RangeInfo.ri_Right, 700);
  EXPECT_STREQ(GetMetadataText(q, 0), "Name of the song");
  EXPECT_STREQ(GetMetadataText(q, 8), "Artist");
  EXPECT_NE(ReadFile(wav).find("smpl"), std::string::npos);
  // A cursor instead of a range writes no loop; the markers stay.
  q->pi_RangeInfo.ri_Right = q->pi_RangeInfo.ri_Left;
  q->pi_Options |= PO_WRITE_METADATA;
  ASSERT_EQ(SaveProject(q, 0, 0, 1, 0), 1);
  EXPECT_EQ(ReadFile(wav).find("smpl"), std::string::npos);
  std::string again = Capture("python3 '" TEST_SOURCE_DIR "/data/riff_cues.py' '" + wav + "'");
  EXPECT_NE(again.find("labl 1 Second"), std::string::npos) << again;
}

// Metadata chunks of WAV files written by other programs.
TEST_F(WaveProjectFileTest, WavMetadataOfOtherProgramsIsReadAsFarAsItGoes) {
  auto cue = [](std::vector<std::pair<DWORD, DWORD>> points, DWORD claimed) {
    std::string c = Le32(claimed);
    for (auto [number, position] : points) {
      std::string p = Le32(number) + Le32(position) + Le32(0) + Le32(0) + Le32(0) + Le32(position);
      c += p;
    }
    return Chunk("cue ", c);
  };
  auto labl = [](DWORD number, const std::string& text) { return Chunk("labl", Le32(number) + text + '\0'); };
  auto ltxt = [](DWORD number, DWORD length) {
    return Chunk("ltxt", Le32(number) + Le32(length) + "rgn " + std::string(8, '\0'));
  };
  const std::string fmt = Chunk("fmt ", std::string("\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 16));
  const std::string data = Chunk("data", std::string(2000, '\0'));
  struct Case {
    const char* name;
    std::string chunks;
    std::vector<std::string> markers;
    std::vector<std::string> ranges;
    size_t titleLength;
  } cases[] = {
      {"labelled text before its label", cue({{0, 100}, {1, 200}}, 2) + List("adtl", ltxt(1, 50) + labl(1, "Named")),
       {"0"}, {"Named"}, 0},
      {"label before its labelled text", cue({{0, 100}, {1, 200}}, 2) + List("adtl", labl(1, "Named") + ltxt(1, 50)),
       {"0"}, {"F2"}, 0},
      {"a count larger than the chunk", cue({{0, 100}}, 1000), {"0"}, {}, 0},
      {"a text of 500 characters", List("INFO", Chunk("INAM", std::string(500, 'x') + '\0')), {}, {}, 400},
      {"a chunk past the end of the file", cue({{5, 300}}, 1) + Chunk("junk", "abcd").replace(4, 4, Le32(100000)),
       {"5"}, {}, 0},
      // A number given twice: a label names the first marker of the number
      // still in the list, and the range made of it.
      {"one number twice", cue({{7, 200}, {7, 300}}, 2) + List("adtl", labl(7, "A") + ltxt(7, 50) + labl(7, "B")),
       {"B"}, {"B"}, 0},
      {"two ranges of one number", cue({{7, 200}, {7, 300}}, 2) + List("adtl", ltxt(7, 50) + ltxt(7, 50) + labl(7, "B")),
       {}, {"B", "F3"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = "WAVE" + fmt + data + c.chunks;
    std::string file = "RIFF" + Le32(static_cast<DWORD>(body.size())) + body;
    std::string path = Path("other.wav");
    WriteFile(path, file);
    ProjektInfo* p = MakeRamWave("meta", 1000, false);
    ASSERT_NE(p, nullptr);
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, path);
    HMMIO f = mmioOpen(name, nullptr, MMIO_READ);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadWavMetadataChunks(p, f, nullptr), 1);
    mmioClose(f, 0);
    EXPECT_EQ(Names(&p->pi_Markers), c.markers);
    EXPECT_EQ(Names(&p->pi_Ranges), c.ranges);
    if (!c.ranges.empty()) {
      auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges);
      EXPECT_EQ(r->ple_StartZeit, 200);
      EXPECT_EQ(r->ple_EndZeit, 250);
    }
    const char* title = GetMetadataText(p, 0);
    EXPECT_EQ(title ? std::strlen(title) : 0u, c.titleLength);
    Close(p);
  }
  // A file that is no RIFF "WAVE" gives 0.
  WriteFile(Path("no.wav"), "RIFF\x04\x00\x00\x00AIFF");
  ProjektInfo* p = MakeRamWave("none", 1000, false);
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, Path("no.wav"));
  HMMIO f = mmioOpen(name, nullptr, MMIO_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadWavMetadataChunks(p, f, nullptr), 0);
  mmioClose(f, 0);
}

// A window that looks at the status bar's progress when a long read pumps.
StatusProgressState gSeenProgress;
LRESULT CALLBACK ProgressWatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 960 && g_MainFrame) gSeenProgress = g_MainFrame->GetStatusProgress();
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Files with very many cue points and labels: every label finds its marker
// at once, the progress shows while they are read, and no file makes the
// project take more markers than it keeps from one file.
TEST_F(WaveProjectFileTest, ManyCuePointsAreReadInLinearTimeAndBounded) {
  auto file = [&](DWORD points, DWORD labels) {
    std::string cue = Le32(points);
    cue.reserve(4 + points * 24);
    for (DWORD i = 0; i < points; ++i) cue += Le32(i) + Le32(i * 10) + Le32(0) + Le32(0) + Le32(0) + Le32(i * 10);
    std::string adtl;
    for (DWORD i = 0; i < labels; ++i) adtl += Chunk("labl", Le32(i) + "M" + std::to_string(i) + '\0');
    const std::string fmt = Chunk("fmt ", std::string("\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 16));
    std::string body = "WAVE" + fmt + Chunk("data", std::string(2000, '\0')) + Chunk("cue ", cue) + List("adtl", adtl);
    return "RIFF" + Le32(static_cast<DWORD>(body.size())) + body;
  };
  auto read = [&](ProjektInfo* p, const std::string& path) {
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, path);
    HMMIO f = mmioOpen(name, nullptr, MMIO_READ);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(ReadWavMetadataChunks(p, f, nullptr), 1);
    mmioClose(f, 0);
  };

  WNDCLASS wc{};
  wc.lpfnWndProc = ProgressWatchProc;
  wc.lpszClassName = "CueProgressWatch";
  RegisterClass(&wc);
  HWND watch = CreateWindowEx(0, "CueProgressWatch", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(watch, nullptr);

  const DWORD kPoints = 60000;
  WriteFile(Path("markers.wav"), file(kPoints, kPoints));
  // A quadratic lookup takes minutes here; the bound leaves a loaded machine
  // a wide margin and is measured again before it counts.
  double seconds = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ProjektInfo* p = MakeRamWave("markers", 1000, false);
    ASSERT_NE(p, nullptr);
    gSeenProgress = StatusProgressState{};
    PostMessage(watch, 960, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    read(p, Path("markers.wav"));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(p->pi_MarkerCount, static_cast<LONG>(kPoints));
    auto* first = FirstEntry<PlayListEntry>(&p->pi_Markers);
    EXPECT_STREQ(first->ple_Name, "M0");
    PlayListEntry* last = first;
    for (auto* m = first; m; m = NextEntry(m)) last = m;
    EXPECT_STREQ(last->ple_Name, ("M" + std::to_string(kPoints - 1)).c_str());
    EXPECT_EQ(last->ple_StartZeit, static_cast<LONG>((kPoints - 1) * 10));
    Close(p);
    if (seconds < 20) break;
  }
  EXPECT_LT(seconds, 20);
  EXPECT_TRUE(gSeenProgress.active);
  EXPECT_EQ(gSeenProgress.text, "Importing");
  EXPECT_FALSE(IsProgressActive());

  // A short list shows no progress (and pumps no message).
  gSeenProgress = StatusProgressState{};
  WriteFile(Path("few.wav"), file(10, 10));
  ProjektInfo* few = MakeRamWave("few", 1000, false);
  PostMessage(watch, 960, 0, 0);
  read(few, Path("few.wav"));
  EXPECT_EQ(few->pi_MarkerCount, 10);
  EXPECT_FALSE(gSeenProgress.active);
  Close(few);
  Pump();

  // 200 000 points without labels: the project keeps the first ones up to
  // its limit, with the progress shown.
  WriteFile(Path("flood.wav"), file(200000, 0));
  ProjektInfo* flood = MakeRamWave("flood", 1000, false);
  NewRangeEntry(flood, RangeParams{0, 10, -1, 1, "kept"});
  gSeenProgress = StatusProgressState{};
  PostMessage(watch, 960, 0, 0);
  read(flood, Path("flood.wav"));
  EXPECT_TRUE(gSeenProgress.active);
  DestroyWindow(watch);
  EXPECT_EQ(flood->pi_MarkerCount + flood->pi_RangeCount, kMaxFileCueEntries);
  PlayListEntry* end = nullptr;
  for (auto* m = FirstEntry<PlayListEntry>(&flood->pi_Markers); m; m = NextEntry(m)) end = m;
  ASSERT_NE(end, nullptr);
  EXPECT_STREQ(end->ple_Name, std::to_string(kMaxFileCueEntries - 2).c_str());
  Close(flood);
}

TEST_F(WaveProjectFileTest, ADamagedProjectIsRepairedFromItsWavOrReadAsItIs) {
  for (int button : {1, 5}) {
    SCOPED_TRACE(button == 1 ? "Repair" : "Ignore");
    std::remove(Path("fix.HDP").c_str());
    std::string wav = MakeWav("fix.wav", "-b 16 -r 44100 -c 2", "synth 1 sine 440");
    ProjektInfo* p = OpenWav(wav);
    ASSERT_NE(p, nullptr);
    NewCursorEntry(p, 500, "Kept");
    std::string hdp = Path("fix.HDP");
    ASSERT_EQ(WriteProjectFile(p, hdp.c_str(), 0, 1), 1);
    Close(p);
    MakeWav("fix.wav", "-b 16 -r 44100 -c 2", "synth 0.5 sine 300");
    AnswerDamaged(button);
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, hdp);
    ProjektInfo* q = Keep(LoadWaveProject(name, nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0));
    ASSERT_NE(q, nullptr);
    if (button == 1) {
      // Built again over the WAV as it is now.
      EXPECT_EQ(q->pi_Length, 22050);
    } else {
      // The project file unchanged, with its stored lists.
      EXPECT_EQ(Names(&q->pi_Markers), (std::vector<std::string>{"Kept"}));
    }
    Close(q);
    host::test::ResetScripts();
  }
}

}  // namespace
