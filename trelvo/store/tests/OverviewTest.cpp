#include "trelvo/store/Overview.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/engine/PeakThread.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// --- Peak values of sample buffers --------------------------------------------

TEST(OverviewValuesTest, PeakOfOneBlockByType) {
  {
    std::vector<SHORT> s(128, 0);
    s[5] = -32768;
    SHORT v = -1;
    EXPECT_EQ(ComputeOverviewValues(s.data(), 2, 1, 128, &v), 1);
    EXPECT_EQ(v, 32767);
    s[5] = -300;
    s[90] = 200;
    EXPECT_EQ(ComputeOverviewValues(s.data(), 2, 1, 128, &v), 1);
    EXPECT_EQ(v, 300);
  }
  {
    std::vector<signed char> s(128, 3);
    s[127] = -128;
    signed char v = -1;
    EXPECT_EQ(ComputeOverviewValues(s.data(), 1, 1, 128, &v), 1);
    EXPECT_EQ(v, 127);
    s[127] = -100;
    s[0] = 110;
    ComputeOverviewValues(s.data(), 1, 1, 128, &v);
    EXPECT_EQ(v, 110);
    std::vector<signed char> positive(128, 42);
    ComputeOverviewValues(positive.data(), 1, 1, 128, &v);
    EXPECT_EQ(v, 42);
  }
  {
    std::vector<float> s(128, 0.25f);
    s[64] = -9000000.0f;
    float v = -1;
    EXPECT_EQ(ComputeOverviewValues(s.data(), 4, 1, 128, &v), 1);
    EXPECT_EQ(v, 9000000.0f);
    // The same block as the left side of an interleaved record is limited.
    std::vector<float> pairs(256, 0.0f);
    for (int f = 0; f < 128; ++f) pairs[2 * f] = s[f];
    pairs[3] = 0.75f;
    float lr[2] = {-1, -1};
    EXPECT_EQ(ComputeOverviewValues(pairs.data(), 4, 2, 256, lr), 2);
    EXPECT_EQ(lr[0], 8388607.0f);
    EXPECT_EQ(lr[1], 0.75f);
  }
  SHORT unused = 0;
  EXPECT_EQ(ComputeOverviewValues(&unused, 3, 1, 1, &unused), 0);
  EXPECT_EQ(ComputeOverviewValues(&unused, 2, 3, 1, &unused), 0);
}

TEST(OverviewValuesTest, TailAndInterleavedPairs) {
  std::vector<SHORT> mono(300, 0);
  mono[10] = 100;
  mono[200] = -2000;
  mono[299] = 7;
  SHORT v[4] = {-1, -1, -1, -1};
  EXPECT_EQ(ComputeOverviewValues(mono.data(), 2, 1, 300, v), 3);
  EXPECT_EQ(v[0], 100);
  EXPECT_EQ(v[1], 2000);
  EXPECT_EQ(v[2], 7);
  EXPECT_EQ(v[3], -1);

  // 300 frames, left and right apart; an odd last sample is no frame.
  std::vector<SHORT> frames(601, 0);
  frames[2 * 5] = -32768;     // left, block 0
  frames[2 * 5 + 1] = 50;     // right, block 0
  frames[2 * 200 + 1] = -60;  // right, block 1
  frames[2 * 290] = 33;       // left, tail
  frames[600] = 32000;
  SHORT p[8];
  std::memset(p, 0xFF, sizeof p);
  EXPECT_EQ(ComputeOverviewValues(frames.data(), 2, 2, 601, p), 6);
  const SHORT want[6] = {32767, 50, 0, 60, 33, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], want[i]) << i;
  EXPECT_EQ(p[6], -1);
}

// --- Building levels of channels -----------------------------------------------

class OverviewTest : public StoreFixture {
 protected:
  void TearDown() override {
    g_OverviewPause = 0;
    g_OverviewKeepRunning = 1;
    g_GraphicDataAnswer = 0;
    g_GraphicDataNoQuestion = 0;
    TakePeakRequests();
    for (ProjektInfo* p : projects_) {
      if (g_GlobalInfo) RemoveListEntry(p, &g_GlobalInfo->gi_WaveProjectCount);
      while (ListNode* n = RemoveListHead(&p->pi_Channels, &p->pi_Mode)) {
        auto* si = static_cast<SampleInfo*>(n);
        if (si->si_Flags & SI_FILE)
          std::free(si);
        else
          DeleteOneSample(nullptr, si);
      }
      std::free(p);
    }
    for (SampleInfo* si : loose_) DeleteOneSample(nullptr, si);
    StoreFixture::TearDown();
  }

  // A RAM channel with its two overview levels.
  SampleInfo* Channel(LONG frames, LONG bits, bool stereo, bool keep = true) {
    SampleParams p{};
    p.sp_Length = frames;
    p.sp_Bits = bits;
    p.sp_CreationFlags = SI_RAM | (stereo ? SI_STEREO : SI_ONE_CHANNEL);
    SampleInfo* si = CreateSample(nullptr, &p, nullptr, 1);
    p.sp_Length = frames / 128;
    SampleInfo* level1 = CreateSample(nullptr, &p, nullptr, 1);
    p.sp_Length = frames / 16384;
    SampleInfo* level2 = CreateSample(nullptr, &p, nullptr, 1);
    EXPECT_TRUE(si && level1 && level2);
    // Sample memory comes uncleared.
    for (SampleInfo* r : {si, level1, level2})
      for (auto* b = FirstEntry<BlockEntry>(&r->si_Blocks); b; b = NextEntry(b)) std::memset(b->be_Memory, 0, b->be_Bytes);
    si->si_Overview = level1;
    level1->si_Overview = level2;
    level1->si_Level = 1;
    level2->si_Level = 2;
    if (keep) loose_.push_back(si);
    return si;
  }

  ProjektInfo* Project(std::vector<SampleInfo*> channels) {
    auto* p = static_cast<ProjektInfo*>(std::calloc(1, sizeof(ProjektInfo)));
    InitList(&p->pi_Channels, &p->pi_Mode);
    p->pi_Type = PROJECT_WAVE;
    for (SampleInfo* si : channels) AddListTail(&p->pi_Channels, si, &p->pi_Mode);
    AddListTail(&g_GlobalInfo->gi_WaveProjects, p, &g_GlobalInfo->gi_WaveProjectCount);
    projects_.push_back(p);
    return p;
  }

  // A file-stored channel record without storage, for the request rules.
  static SampleInfo* FileChannel() {
    auto* si = static_cast<SampleInfo*>(std::calloc(1, sizeof(SampleInfo)));
    si->si_Flags = SI_FILE | SI_WAV_FILE;
    si->si_Channels = 1;
    return si;
  }

  template <typename T>
  static T& At(SampleInfo* si, LONGLONG index) {
    for (auto* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b))
      if (index >= b->be_First && index < b->be_End) return reinterpret_cast<T*>(b->be_Memory)[index - b->be_First];
    ADD_FAILURE() << "no sample " << index;
    static T none{};
    return none;
  }

  template <typename T>
  static std::vector<LONGLONG> Values(SampleInfo* level) {
    std::vector<LONGLONG> v;
    for (LONGLONG i = 0; i < level->si_Length; ++i) v.push_back(static_cast<LONGLONG>(At<T>(level, i)));
    return v;
  }

  std::vector<SampleInfo*> loose_;
  std::vector<ProjektInfo*> projects_;
};

TEST_F(OverviewTest, LevelsHoldWholeBlocksAndTheTailFoldsIntoTheLast) {
  SampleInfo* tiny = Channel(100, 16, false);
  tiny->si_Flags2 |= SF2_PEAKS_PENDING;
  EXPECT_EQ(tiny->si_Overview->si_Length, 0);
  BuildSubSample(tiny, 0, 100, 0, nullptr);
  EXPECT_NE(tiny->si_Flags2 & SF2_PEAKS_PENDING, 0u);  // too short: nothing ran

  struct Case {
    SHORT block1Peak, tailPeak;
    LONGLONG want1;
  };
  for (const Case c : {Case{1000, 500, 1000}, Case{1000, -2000, 2000}}) {
    SampleInfo* si = Channel(300, 16, false);
    si->si_Flags2 |= SF2_PEAKS_PENDING;
    At<SHORT>(si, 3) = -77;
    At<SHORT>(si, 200) = c.block1Peak;
    At<SHORT>(si, 290) = c.tailPeak;
    ASSERT_EQ(si->si_Overview->si_Length, 2);
    EXPECT_EQ(si->si_Overview->si_Overview->si_Length, 0);
    BuildSubSample(si, 0, si->si_Length, 0, nullptr);
    EXPECT_EQ(Values<SHORT>(si->si_Overview), (std::vector<LONGLONG>{77, c.want1}));
    EXPECT_EQ(si->si_Flags2 & SF2_PEAKS_PENDING, 0u);
    // A range in the tail alone brings the last value up to date.
    At<SHORT>(si, 299) = 3000;
    BuildSubSample(si, 295, 5, 0, nullptr);
    EXPECT_EQ(Values<SHORT>(si->si_Overview), (std::vector<LONGLONG>{77, 3000}));
  }
}

TEST_F(OverviewTest, InterleavedChannelsKeepLeftAndRightApart) {
  SampleInfo* si = Channel(1000, 16, true);
  ASSERT_EQ(si->si_Length, 2000);
  ASSERT_EQ(si->si_Overview->si_Length, 14);  // 7 pairs
  At<SHORT>(si, 2 * 130) = -32768;           // left, block 1
  At<SHORT>(si, 2 * 10 + 1) = 900;           // right, block 0
  At<SHORT>(si, 2 * 999 + 1) = -1234;        // right, in the tail behind block 6
  At<SHORT>(si, 2 * 700) = 55;               // left, block 5
  BuildSubSample(si, 0, si->si_Length, 0, nullptr);
  EXPECT_EQ(Values<SHORT>(si->si_Overview),
            (std::vector<LONGLONG>{0, 900, 32767, 0, 0, 0, 0, 0, 0, 0, 55, 0, 0, 1234}));

  SampleInfo* f = Channel(256, 32, true);
  At<float>(f, 2 * 3) = -9000000.0f;
  At<float>(f, 2 * 200 + 1) = -0.5f;
  BuildSubSample(f, 0, f->si_Length, 0, nullptr);
  EXPECT_EQ(At<float>(f->si_Overview, 0), 8388607.0f);
  EXPECT_EQ(At<float>(f->si_Overview, 3), 0.5f);
}

TEST_F(OverviewTest, ByteAndFloatChannels) {
  SampleInfo* b = Channel(1000, 8, false);
  At<signed char>(b, 500) = -128;
  At<signed char>(b, 10) = 64;
  BuildSubSample(b, 0, b->si_Length, 0, nullptr);
  EXPECT_EQ(Values<signed char>(b->si_Overview), (std::vector<LONGLONG>{64, 0, 0, 127, 0, 0, 0}));

  SampleInfo* f = Channel(1000, 32, false);
  At<float>(f, 10) = -9000000.0f;
  At<float>(f, 999) = 0.125f;
  BuildSubSample(f, 0, f->si_Length, 0, nullptr);
  EXPECT_EQ(At<float>(f->si_Overview, 0), 9000000.0f);
  EXPECT_EQ(At<float>(f->si_Overview, 6), 0.125f);
}

TEST_F(OverviewTest, RangeRebuildRecomputesWholeBlocks) {
  SampleInfo* si = Channel(2048, 16, false);
  for (LONGLONG i = 0; i < 2048; ++i) At<SHORT>(si, i) = static_cast<SHORT>(i / 128 + 1);
  BuildSubSample(si, 0, 2048, 0, nullptr);
  ASSERT_EQ(At<SHORT>(si->si_Overview, 5), 6);
  At<SHORT>(si, 700) = 3000;  // block 5, outside the range below
  At<SHORT>(si, 900) = 4000;  // block 7, not in the range
  BuildSubSample(si, 650, 10, 0, nullptr);
  std::vector<LONGLONG> want;
  for (int i = 0; i < 16; ++i) want.push_back(i + 1);
  want[5] = 3000;
  EXPECT_EQ(Values<SHORT>(si->si_Overview), want);

  // Level 2 over the level-1 values of a range of the channel.
  SampleInfo* big = Channel(40000, 16, false);
  ASSERT_EQ(big->si_Overview->si_Length, 312);
  ASSERT_EQ(big->si_Overview->si_Overview->si_Length, 2);
  At<SHORT>(big, 100) = 10;
  At<SHORT>(big, 39990) = 20;  // level-1 tail, folded into level-2 value 1
  BuildSubSample(big, 0, big->si_Length, 0, nullptr);
  BuildSubSubSample(big, 39000, 100, 0);
  EXPECT_EQ(Values<SHORT>(big->si_Overview->si_Overview), (std::vector<LONGLONG>{0, 20}));
  BuildSubSubSample(big, 0, 0, 0);
  EXPECT_EQ(Values<SHORT>(big->si_Overview->si_Overview), (std::vector<LONGLONG>{10, 20}));
}

TEST_F(OverviewTest, ProjectBuildFillsBothLevelsOfEveryChannel) {
  SampleInfo* a = Channel(40000, 16, true, false);
  SampleInfo* b = Channel(40000, 16, true, false);
  At<SHORT>(a, 2 * 20000) = -500;
  At<SHORT>(b, 2 * 39999 + 1) = 600;
  ProjektInfo* p = Project({a, b});
  p->pi_Status = PS_OVERVIEW_INCOMPLETE;
  a->si_Flags2 = b->si_Flags2 = SF2_PEAKS_PENDING;
  EXPECT_EQ(BuildProjectSubSamples(p, 0, 40000), 1);
  EXPECT_EQ(p->pi_Status & PS_OVERVIEW_INCOMPLETE, 0u);
  EXPECT_EQ(a->si_Flags2 & SF2_PEAKS_PENDING, 0u);
  EXPECT_EQ(b->si_Flags2 & SF2_PEAKS_PENDING, 0u);
  EXPECT_EQ(At<SHORT>(a->si_Overview, 2 * (20000 / 128)), 500);
  EXPECT_EQ(Values<SHORT>(a->si_Overview->si_Overview), (std::vector<LONGLONG>{0, 0, 500, 0}));
  EXPECT_EQ(Values<SHORT>(b->si_Overview->si_Overview), (std::vector<LONGLONG>{0, 0, 0, 600}));
  EXPECT_EQ(g_OverviewKeepRunning.load(), 1);

  // After samples were written, level 2 follows level 1.
  At<SHORT>(a->si_Overview, 2 * 10) = 4444;
  BuildProjectSubSubSamples(p, 1000, 500, 0);
  EXPECT_EQ(Values<SHORT>(a->si_Overview->si_Overview), (std::vector<LONGLONG>{4444, 0, 500, 0}));
}

TEST_F(OverviewTest, PauseAndStopLeaveTheRestUnbuilt) {
  SampleInfo* si = Channel(1280, 16, false);
  for (LONGLONG i = 0; i < 1280; ++i) At<SHORT>(si, i) = 9;
  g_OverviewPause = 1;
  BuildSubSample(si, 0, 1280, 0, nullptr);
  EXPECT_EQ(Values<SHORT>(si->si_Overview), (std::vector<LONGLONG>{9, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ProjektInfo* p = Project({Channel(1280, 16, false, false)});
  p->pi_Status = PS_OVERVIEW_INCOMPLETE;
  EXPECT_EQ(BuildProjectSubSamples(p, 0, 1280), 0);
  EXPECT_NE(p->pi_Status & PS_OVERVIEW_INCOMPLETE, 0u);
  g_OverviewPause = 0;

  g_OverviewKeepRunning = 0;
  BuildSubSample(si, 0, 1280, 0, nullptr);
  EXPECT_EQ(At<SHORT>(si->si_Overview, 1), 0);
  g_OverviewKeepRunning = 1;
}

TEST_F(OverviewTest, LongBuildShowsProgressAndEndsIt) {
  ASSERT_NE(CreateMainFrameWindow(), nullptr);
  SampleInfo* si = Channel(2100000, 16, false);
  At<SHORT>(si, 2099999) = -31000;  // in the tail
  At<SHORT>(si, 1000000) = 12345;
  BuildSubSample(si, 0, si->si_Length, 1, nullptr);
  EXPECT_FALSE(IsProgressActive());
  EXPECT_EQ(At<SHORT>(si->si_Overview, 1000000 / 128), 12345);
  EXPECT_EQ(At<SHORT>(si->si_Overview, si->si_Overview->si_Length - 1), 31000);
}

// A window that presses Escape when the build pumps its first message.
std::atomic<bool> gPressed{false};
LRESULT CALLBACK EscapeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 960 && !gPressed.exchange(true)) host::SetKeyState(VK_ESCAPE, true);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(OverviewTest, EscapeDuringTheSecondChannelLeavesTheProjectIncomplete) {
  ASSERT_NE(CreateMainFrameWindow(), nullptr);
  SetForegroundWindow(g_MainFrame->m_hWnd);
  WNDCLASS wc{};
  wc.lpfnWndProc = EscapeProc;
  wc.lpszClassName = "OverviewEscapeWindow";
  RegisterClass(&wc);
  HWND w = CreateWindowEx(0, "OverviewEscapeWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  gPressed = false;

  // The first channel is one block: its build crosses no block edge, so it
  // neither pumps nor asks. The second one pumps and asks at its edges.
  SampleInfo* first = Channel(32768, 16, false, false);
  SampleInfo* second = Channel(2100000, 16, false, false);
  At<SHORT>(first, 32767) = 111;
  At<SHORT>(second, 2099999) = 222;
  ProjektInfo* p = Project({first, second});
  p->pi_Status = PS_OVERVIEW_INCOMPLETE;
  int asked = 0;
  for (int i = 0; i < 2; ++i)
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
      ++asked;
      host::test::ClickButton(d, 2);  // "&Cancel"
    });
  ASSERT_TRUE(PostMessage(w, 960, 0, 0));
  // Escape goes up once the question is on its way, as a user lets it go.
  std::thread release([] {
    for (int i = 0; i < 5000 && !g_AbortAsking.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host::SetKeyState(VK_ESCAPE, false);
  });
  EXPECT_EQ(BuildProjectSubSamples(p, 0, 2100000), 0);
  release.join();
  host::SetKeyState(VK_ESCAPE, false);
  DestroyWindow(w);

  EXPECT_TRUE(gPressed.load());
  EXPECT_EQ(asked, 2);
  EXPECT_NE(p->pi_Status & PS_OVERVIEW_INCOMPLETE, 0u);
  EXPECT_EQ(g_OverviewKeepRunning.load(), 1);
  EXPECT_EQ(At<SHORT>(first->si_Overview, 255), 111);
  EXPECT_EQ(At<SHORT>(first->si_Overview->si_Overview, 1), 111);
  EXPECT_EQ(At<SHORT>(second->si_Overview, second->si_Overview->si_Length - 1), 0);
}

// --- Levels of file-stored channels ----------------------------------------------

// WAV files and the level-1 and level-2 bytes expected of them, by numpy.
const char kPeakScript[] = R"PY(
import sys, os, wave
import numpy as np
import soundfile as sf
d = sys.argv[1]
rng = np.random.default_rng(7)

def levels(x, limit, dtype):
    # x: frames x sides; one value per 128 frames and side, the tail in the last.
    out = []
    n = len(x) // 128
    for v in range(n):
        b = x[v * 128:(v + 1) * 128 if v < n - 1 else len(x)]
        top = np.maximum(b.max(axis=0), 0).astype(np.float64)
        neg = -np.minimum(b.min(axis=0), 0).astype(np.float64)
        if limit is not None:
            neg = np.minimum(neg, limit)
        out.append(np.maximum(top, neg))
    return np.array(out, dtype=dtype).reshape(-1, x.shape[1])

def case(name, samples, rate, subtype, limit, dtype):
    sf.write(os.path.join(d, name + '.wav'), samples, rate, subtype=subtype)
    if subtype == 'FLOAT':
        x = sf.read(os.path.join(d, name + '.wav'), dtype='float32', always_2d=True)[0]
    else:
        with wave.open(os.path.join(d, name + '.wav')) as w:
            raw = w.readframes(w.getnframes())
            ch = w.getnchannels()
        x = (np.frombuffer(raw, np.uint8).astype(np.int16) - 128) if subtype == 'PCM_U8' else np.frombuffer(raw, '<i2')
        x = x.reshape(-1, ch)
    l1 = levels(x, limit, dtype)
    l2 = levels(l1, limit, dtype)
    l1.astype(dtype).tofile(os.path.join(d, name + '.l1'))
    l2.astype(dtype).tofile(os.path.join(d, name + '.l2'))

frames = 100000
s16 = rng.integers(-20000, 20000, size=(frames, 2)).astype(np.int16)
s16[5000, 0] = -32768
s16[99990, 1] = 32000
case('s16', s16, 44100, 'PCM_16', 32767, '<i2')
u8 = (rng.random(frames) * 1.6 - 0.8).astype(np.float32)
u8[7000] = -1.0
case('u8', u8, 22050, 'PCM_U8', 127, np.int8)
f32 = (rng.random((frames, 2)) * 1.8 - 0.9).astype(np.float32)
f32[300, 1] = -9000000.0
f32[40000, 0] = 9000000.0
case('f32', f32, 48000, 'FLOAT', 8388607.0, '<f4')
)PY";

class FileOverviewTest : public OverviewTest {
 protected:
  void SetUp() override {
    OverviewTest::SetUp();
    g_GlobalInfo->gi_PageLimit = 8;
    dir_ = host::test::MakeTempFolder("peaks");
    const std::string script = dir_ + "/peaks.py";
    host::test::WriteWholeFile(script, kPeakScript);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + dir_ + "' >/dev/null 2>&1").c_str()), 0);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    OverviewTest::TearDown();
  }

  static std::string Bytes(SampleInfo* level) {
    std::string bytes;
    for (auto* b = FirstEntry<BlockEntry>(&level->si_Blocks); b; b = NextEntry(b))
      bytes.append(reinterpret_cast<const char*>(b->be_Memory), static_cast<size_t>(b->be_Bytes));
    return bytes;
  }

  // A level's values as its sample pointers read them, in its sample type.
  static std::string ReadThrough(SampleInfo* level) {
    std::string bytes;
    VPointer* p = CreatePointer(level, 0, 0, "TEST", __LINE__, 0);
    if (!p) return bytes;
    for (LONGLONG i = 0; i < level->si_Length; ++i) {
      const float v = ReadSample(p);
      if (level->si_BytesPerSample == 1) {
        const signed char b = static_cast<signed char>(v);
        bytes.append(reinterpret_cast<const char*>(&b), 1);
      } else if (level->si_BytesPerSample == 2) {
        const SHORT w = static_cast<SHORT>(v);
        bytes.append(reinterpret_cast<const char*>(&w), 2);
      } else {
        bytes.append(reinterpret_cast<const char*>(&v), 4);
      }
    }
    FreeVPointer(p, "TEST", __LINE__);
    return bytes;
  }

  std::string dir_;
};

TEST_F(FileOverviewTest, LevelsOfAWavMatchTheReferencePeaks) {
  struct Case {
    const char* name;
    LONG bits;
    bool stereo;
  };
  for (const Case c : {Case{"s16", 16, true}, Case{"u8", 8, false}, Case{"f32", 32, true}}) {
    SCOPED_TRACE(c.name);
    const LONG frames = 100000;
    char wav[MAX_PATH], h0[MAX_PATH];
    std::snprintf(wav, sizeof wav, "%s/%s.wav", dir_.c_str(), c.name);
    std::snprintf(h0, sizeof h0, "%s/%s.H0", dir_.c_str(), c.name);
    const DWORD layout = c.stereo ? SI_STEREO : SI_ONE_CHANNEL;
    SampleParams p{};
    p.sp_Length = frames;
    p.sp_Bits = c.bits;
    p.sp_FlagsWord = 0x1;  // read only
    p.sp_CreationFlags = 6 | SI_WAV_FILE | layout;
    SampleInfo* si = CreateSample(nullptr, &p, wav, 1);
    ASSERT_NE(si, nullptr);
    // Level 1 in a new overview file, level 2 in memory, as for a hard-disk project.
    p.sp_FlagsWord = 0;
    p.sp_Length = frames / 128;
    p.sp_CreationFlags = 2 | layout;
    SampleInfo* level1 = CreateSample(nullptr, &p, h0, 1);
    ASSERT_NE(level1, nullptr);
    p.sp_Length = frames / 16384;
    p.sp_CreationFlags = SI_RAM | layout;
    SampleInfo* level2 = CreateSample(nullptr, &p, nullptr, 1);
    ASSERT_NE(level2, nullptr);
    si->si_Overview = level1;
    level1->si_Overview = level2;

    BuildSubSample(si, 0, si->si_Length, 0, nullptr);
    BuildSubSubSample(si, 0, 0, 0);
    ASSERT_EQ(WriteAllPagesForSI(nullptr, level1), 1);
    const std::string want1 = host::test::ReadWholeFile(dir_ + "/" + c.name + ".l1");
    EXPECT_EQ(ReadThrough(level1) == want1, true);
    // The file holds the values as they are, except that the page layer
    // keeps 8-bit data unsigned in every file.
    if (c.bits > 8) {
      EXPECT_EQ(host::test::ReadWholeFile(h0) == want1, true);
    }
    EXPECT_EQ(host::test::ReadWholeFile(h0).size(), want1.size());
    EXPECT_EQ(Bytes(level2) == host::test::ReadWholeFile(dir_ + "/" + c.name + ".l2"), true);
    EXPECT_TRUE(CheckOverviewFile(si, h0));
    EXPECT_EQ(si->si_Flags2 & SF2_IO_ERROR, 0u);
    DeleteOneSample(nullptr, si);
  }
}

// --- Overview files and stale data ---------------------------------------------

TEST_F(OverviewTest, OverviewFileIsTrustedAtItsExactSize) {
  const std::string dir = host::test::MakeTempFolder("overviewfile");
  SampleInfo* si = FileChannel();
  si->si_Length = 2 * 100000;
  si->si_Channels = 2;
  si->si_Flags |= SI_STEREO;
  si->si_BytesPerSample = si->si_FileBytesPerSample = 2;
  struct Case {
    LONG frames;
    bool reader;
    bool trusted;
  };
  const Case cases[] = {{781, false, true},  {780, false, false}, {782, false, false},
                        {781, true, true},   {880, true, true},   {881, true, false}, {780, true, false}};
  for (const Case& c : cases) {
    const std::string name = dir + "/song.H0";
    host::test::WriteWholeFile(name, std::string(static_cast<size_t>(c.frames) * 2 * 2, '\0'));
    si->si_Flags = c.reader ? (si->si_Flags | SI_FOREIGN_SOURCE) : (si->si_Flags & ~SI_FOREIGN_SOURCE);
    EXPECT_EQ(CheckOverviewFile(si, name.c_str()) != FALSE, c.trusted) << c.frames << (c.reader ? " reader" : "");
  }
  EXPECT_FALSE(CheckOverviewFile(si, (dir + "/missing.H0").c_str()));
  std::free(si);
  std::filesystem::remove_all(dir);
}

class StaleOverviewTest : public OverviewTest {
 protected:
  // The files lie on drive T, as the program names them.
  void SetUp() override {
    OverviewTest::SetUp();
    dir_ = host::test::MakeTempFolder("stale");
    setenv("HOST_DRIVE_T", dir_.c_str(), 1);
  }
  void TearDown() override {
    trelvo::test::SetDriveTypeOverride(0);
    unsetenv("HOST_DRIVE_T");
    std::filesystem::remove_all(dir_);
    OverviewTest::TearDown();
  }

  // song.WAV written `age` seconds after song.HDP (no .HDP for a negative
  // age); the path of the WAV.
  std::string Files(int age) {
    const std::string wav = dir_ + "/song.WAV", hdp = dir_ + "/song.HDP";
    host::test::WriteWholeFile(wav, "RIFF");
    std::filesystem::remove(hdp);
    auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(wav, now);
    if (age >= 0) {
      host::test::WriteWholeFile(hdp, "RIFF");
      std::filesystem::last_write_time(hdp, now - std::chrono::seconds(age));
    }
    return "T:\\song.WAV";
  }

  ProjektInfo* WaveProject(LONG length) {
    ProjektInfo* p = Project({FileChannel()});
    std::strcpy(p->pi_Name, "song.HDP");
    std::strcpy(p->pi_FileExt, ".WAV");
    p->pi_Length = length;
    p->pi_Changes = 3;
    return p;
  }

  std::string dir_;
};

TEST_F(StaleOverviewTest, ProjectFileOlderByMoreThanElevenSecondsIsStale) {
  struct Case {
    int age;  // seconds between project file and sample file; -1: no project file
    DWORD status;
    DWORD options;
    bool cdRom;
    bool rebuilt;
    bool changesCleared;
  };
  const Case cases[] = {
      {5, 0, 0, false, false, false},
      {12, 0, 0, false, true, true},
      {0, PS_OVERVIEW_INCOMPLETE, 0, false, true, true},
      {12, 0, PO_PEAKS_REQUESTED, false, false, false},
      {-1, PS_OVERVIEW_INCOMPLETE, 0, false, false, false},
      {12, 0, 0, true, false, false},
  };
  for (const Case& c : cases) {
    const std::string wav = Files(c.age);
    trelvo::test::SetDriveTypeOverride(c.cdRom ? DRIVE_CDROM : 0);
    ProjektInfo* p = WaveProject(100000);
    p->pi_Status = c.status;
    p->pi_Options = c.options;
    SampleInfo* channel = FirstEntry<SampleInfo>(&p->pi_Channels);
    CheckGraphicDataCurrent(p, wav.c_str());
    std::vector<PeakRequest> requests = TakePeakRequests();
    EXPECT_EQ(requests.size(), c.rebuilt ? 1u : 0u) << c.age;
    if (c.rebuilt && requests.size() == 1) {
      EXPECT_EQ(requests[0].channel, channel);
      EXPECT_EQ(requests[0].project, p);
      EXPECT_NE(channel->si_Flags2 & SF2_PEAKS_PENDING, 0u);
      EXPECT_NE(p->pi_Options & PO_PEAKS_REQUESTED, 0u);
      EXPECT_NE(p->pi_Status & PS_OVERVIEW_INCOMPLETE, 0u);
    }
    EXPECT_EQ(p->pi_Changes, c.changesCleared ? 0 : 3) << c.age;
    EXPECT_TRUE(host::test::TakeDialogRecords().empty()) << c.age;
  }
}

TEST_F(StaleOverviewTest, LongProjectAsksOnceAndTheAnswerIsKept) {
  // "&Ignore": no rebuild, and later projects are not asked.
  std::string text;
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER_CHECK, [&](HWND d) {
    char buf[512];
    GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
    text = buf;
    host::test::ClickButton(d, 2);
  });
  std::string wav = Files(12);
  ProjektInfo* p = WaveProject(3000000);
  CheckGraphicDataCurrent(p, wav.c_str());
  EXPECT_EQ(text,
            "The graphic data for the project:\n \"song.HDP\"\nis not up to date.\n\nShould I rebuild the graphic "
            "information ?");
  EXPECT_TRUE(TakePeakRequests().empty());
  EXPECT_EQ(p->pi_Changes, 0);
  EXPECT_EQ(host::test::TakeDialogRecords().size(), 1u);
  ProjektInfo* q = WaveProject(3000000);
  CheckGraphicDataCurrent(q, wav.c_str());
  EXPECT_TRUE(TakePeakRequests().empty());
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  EXPECT_EQ(q->pi_Changes, 0);

  // "Rebuild Graphic" with the box ticked: rebuilt, and never asked again.
  g_GraphicDataAnswer = 0;
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER_CHECK, [](HWND d) {
    host::test::ClickButton(d, IDC_REQUESTER_DONT_SHOW);
    host::test::ClickButton(d, 1);
  });
  ProjektInfo* r = WaveProject(3000000);
  CheckGraphicDataCurrent(r, wav.c_str());
  EXPECT_EQ(TakePeakRequests().size(), 1u);
  EXPECT_EQ(g_GraphicDataNoQuestion, 1);
  EXPECT_EQ(host::test::TakeDialogRecords().size(), 1u);
  g_GraphicDataAnswer = 0;
  ProjektInfo* s = WaveProject(3000000);
  CheckGraphicDataCurrent(s, wav.c_str());
  EXPECT_EQ(TakePeakRequests().size(), 1u);
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
}

TEST_F(OverviewTest, PeakRequestsMarkChannelAndProject) {
  SampleInfo* ram = Channel(1000, 16, false, false);
  SampleInfo* file = FileChannel();
  ProjektInfo* p = Project({ram, file});
  RequestPeakCalculation(p, ram);
  RequestPeakCalculation(nullptr, nullptr);
  EXPECT_TRUE(PendingPeakRequests().empty());
  EXPECT_EQ(ram->si_Flags2 & SF2_PEAKS_PENDING, 0u);
  // The owning project is found when none is given; a second request queues nothing new.
  RequestPeakCalculation(nullptr, file);
  RequestPeakCalculation(p, file);
  std::vector<PeakRequest> pending = PendingPeakRequests();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].project, p);
  EXPECT_EQ(pending[0].channel, file);
  EXPECT_NE(file->si_Flags2 & SF2_PEAKS_PENDING, 0u);
  EXPECT_EQ(p->pi_Status & PS_OVERVIEW_INCOMPLETE, PS_OVERVIEW_INCOMPLETE);
  EXPECT_EQ(p->pi_Options & PO_PEAKS_REQUESTED, PO_PEAKS_REQUESTED);
  EXPECT_EQ(TakePeakRequests().size(), 1u);
  EXPECT_TRUE(PendingPeakRequests().empty());
}

}  // namespace
