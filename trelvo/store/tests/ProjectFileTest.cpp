#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/engine/TrackEffects.h"
#include "trelvo/engine/TrackReverb.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjectInfoChunk.h"
#include "trelvo/store/StoredEffects.h"
#include "trelvo/store/WavMetadata.h"
#include "trelvo/store/WaveProjectChunks.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

class ProjectFileTest : public ProjectFileFixture {
 protected:
  // A virtual project of three tracks playing two RAM wave projects: faded
  // and overlapping (crossfaded) objects, envelopes, an effect chain, a
  // plug-in graph, sends, ranges, markers, stored views, texts and
  // control states.
  ProjektInfo* BuildVip() {
    ProjektInfo* a = MakeRamWave("drums", 200000, false, 1);
    ProjektInfo* b = MakeRamWave("bass", 150000, true, 7);
    if (!a || !b) return nullptr;
    ProjektInfo* vip = MakeVip(3);
    if (!vip) return nullptr;
    SampleInfo* t0 = Track(vip, 0);
    SampleInfo* t1 = Track(vip, 1);
    SampleInfo* t2 = Track(vip, 2);
    PlayListEntry* o1 = AddObject(t0, a, 0, 100000, 0);
    PlayListEntry* o2 = AddObject(t0, a, 90000, 180000, 50000);  // overlaps o1: a crossfade
    PlayListEntry* o3 = AddObject(t1, b, 1000, 60000, 10);
    AddObject(t2, a, 5000, 25000, 100);
    o1->ple_FadeInLength = 441;
    o1->ple_FadeOutLength = 10000;
    o1->ple_FadeInShape = -3;
    o1->ple_Volume = 40000;
    host::CopyBounded(o1->ple_Name, sizeof o1->ple_Name, "Intro");
    o2->ple_FadeInLength = 10000;
    o2->ple_Group = 3;
    o2->ple_Eq[1].eb_Gain = 4.5f;
    o2->ple_Eq[1].eb_Type = 2;
    o2->ple_Dynamics.db_Ratio = 3.0f;
    o3->ple_Flags2 = 0x40;
    // An effect chain in the first of two slots, and a plug-in graph kept
    // in its stored form.
    const LONG volume[] = {192};
    CAudioEffChain* chain = CreateAudioEffChain(volume, 1);
    chain->GetEffectAt(0)->SetParameterValue(0, -7.5f, 1, 0);
    o3->ple_FXChains = static_cast<CAudioEffChain**>(MyGlobalAlloc(kEffectChainSlots * sizeof(void*), kChainArrayMemType));
    o3->ple_FXChains[0] = chain;
    o3->ple_FXChains[1] = nullptr;
    o3->ple_FXChainCount = kEffectChainSlots;
    // The master's chains: a volume and a resample effect in the first slot,
    // a bypassed volume effect in the second.
    const LONG master[] = {192, 147};
    CAudioEffChain* m0 = CreateAudioEffChain(master, 2);
    m0->GetEffectAt(0)->SetParameterValue(1, 3.25f, 1, 0);
    m0->GetEffectAt(1)->SetParameterValue(0, 1.5f, 1, 0);
    CAudioEffChain* m1 = CreateAudioEffChain(volume, 1);
    m1->GetEffectAt(0)->SwitchBypass(1, 0, 0);
    MixerChannel& mc = vip->pi_Master;
    FreeMixerChannelChains(&mc);
    mc.mc_Chains = static_cast<CAudioEffChain**>(MyGlobalAlloc(kEffectChainSlots * sizeof(void*), kChainArrayMemType));
    mc.mc_Chains[0] = m0;
    mc.mc_Chains[1] = m1;
    mc.mc_ChainCount = kEffectChainSlots;
    auto* graph = new StoredFilterGraph;
    graph->sfg_Stream = {9, 8, 7, 6, 5};
    o3->ple_FilterGraph = graph;
    // Envelopes.
    InsertRubberPoint(t0, 0, 30000, 0, 0);
    InsertRubberPoint(t0, 50000, 12000, 2, 0);
    InsertRubberPoint(t1, 7000, 20000, 0, 2);
    t0->si_Envelopes[0].er_Active = 1;
    // Track mixer state.
    host::CopyBounded(t0->si_Name, sizeof t0->si_Name, "Drums");
    t1->si_Effects.te_Pan = 45.0f;
    t1->si_Effects.te_Eq[0].eb_Gain = -6.0f;
    t1->si_Effects.te_Echo.es_DelayMs = 333.5f;
    CopySendTable(&t2->si_Effects.te_Sends, nullptr);
    t2->si_Effects.te_Sends = MyGlobalAlloc(SendTableBytes(4), kSendTableMemType);
    *static_cast<LONG*>(t2->si_Effects.te_Sends) = 4;
    for (LONG i = 0; i < 4; ++i) {
      SendEntry s{static_cast<DWORD>(i == 1), i == 1 ? 0 : -1, i == 1 ? 0.5f : 0.0f};
      std::memcpy(static_cast<BYTE*>(t2->si_Effects.te_Sends) + 4 + i * kSendEntryBytes, &s, sizeof s);
    }
    GetTrackFileState(vip, t1)->tf_ControlStates[3].cs_Words[3] = 77;
    // Ranges, markers, views, texts, master.
    NewRangeEntry(vip, RangeParams{1000, 5000, -30000, 30000, "Verse"});
    NewRangeEntry(vip, RangeParams{6000, 9000, -100, 100, "Take 2"});
    PlayListEntry* m = NewCursorEntry(vip, 4410, "Cue A");
    m->ple_Group = 12;
    host::CopyBounded(m->ple_Isrc, sizeof m->ple_Isrc, "ISRC1");
    NewCursorEntry(vip, 88200, "Cue B");
    ProjectFileState* fs = GetProjectFileState(vip);
    fs->pf_StoredViews[0][2][4] = 1;
    fs->pf_StoredViews[0][2][0] = 12345;
    fs->pf_StoredViews[1][3][9] = 9;
    fs->pf_ControlStates[5].cs_Words[1] = 2;
    fs->pf_HasControlStates = true;
    SetProjectNoteText(vip, "a note");
    SetMetadataText(vip, 0, "The Title");
    SetMetadataText(vip, 8, "Someone");
    vip->pi_Master.mc_Volume[0] = 0.5f;
    vip->pi_Master.mc_Eq[2].eb_Gain = 2.0f;
    vip->pi_Tempo = 98.5;
    vip->pi_Beats = 3;
    // The derived effect state as the mixer keeps it (a load derives it too).
    RebuildProjectEffectStates(vip, 0);
    // A mixer setup slot, kept compressed in the project.
    EXPECT_EQ(SaveMixerSlot(vip, 3), 1);
    return vip;
  }

  std::string Save(ProjektInfo* p, const std::string& name) {
    std::string path = Path(name);
    EXPECT_EQ(WriteProjectFile(p, path.c_str(), 0, 1), 1) << name;
    return ReadFile(path);
  }

  // Where two files first differ: the chunk path and the offset in its data.
  static std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return "";
    std::string path;
    std::vector<Node> nodes = Parse(a, 0, a.size());
    const std::vector<Node>* level = &nodes;
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (const Node& n : *level)
        if (at >= n.data - 8 && at < n.data + n.size) {
          path += "/" + n.id + "@" + std::to_string(at - n.data);
          level = &n.children;
          deeper = !n.children.empty();
          break;
        }
    }
    return path.empty() ? "offset " + std::to_string(at) : path;
  }

  // The whole chunk (header, data, pad) of a parsed node.
  static std::string Raw(const std::string& file, const Node& n) {
    return file.substr(n.data - 8, 8 + n.size + (n.size & 1));
  }
  static LONG OpenProjects() {
    return static_cast<LONG>(ListCount(&g_GlobalInfo->gi_Vips) + ListCount(&g_GlobalInfo->gi_WaveProjects));
  }
  static size_t ListCount(ListHeader* h) {
    size_t n = 0;
    for (ListNode* e = FirstEntry<ListNode>(h); e; e = NextEntry(e)) ++n;
    return n;
  }
  static std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> v;
    for (auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file()) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }

  // The chunks that hold data, in file order, without the effect lists.
  static std::vector<std::string> LeavesButEffects(const std::string& file) {
    std::vector<std::string> v;
    std::function<void(const std::vector<Node>&)> walk = [&](const std::vector<Node>& nodes) {
      for (const Node& n : nodes) {
        if (n.id == "LIST:AUFX") continue;
        if (n.id == "RIFF:QUIB" || !n.children.empty())
          walk(n.children);
        else
          v.push_back(n.id + ":" + file.substr(n.data, n.size));
      }
    };
    walk(Parse(file, 0, file.size()));
    return v;
  }

  static std::vector<LONG> ObjectStarts(SampleInfo* t) {
    std::vector<LONG> v;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) v.push_back(o->ple_StartZeit);
    return v;
  }
};

TEST_F(ProjectFileTest, AVirtualProjectSavedLoadedAndSavedAgainIsTheSameFile) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  std::string first = Save(vip, "one.vip");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.substr(0, 4), "RIFF");
  EXPECT_EQ(U32(first, 4) + 8, first.size());
  EXPECT_EQ(first.substr(8, 4), "QUIB");
  std::vector<std::string> order = TopIds(first);
  std::vector<std::string> expected = {"SVIP", "LIST:phys", "LIST:trks", "LIST:rngs", "LIST:crss", "LIST:stvl", "PROI"};
  ASSERT_GE(order.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + expected.size()), expected);
  EXPECT_EQ(order[order.size() - 2], "LIST:INFO");
  EXPECT_EQ(order.back(), "muma");
  std::vector<Node> keep;
  const Node* svip = FindTop(first, "SVIP", &keep);
  ASSERT_NE(svip, nullptr);
  EXPECT_EQ(svip->size, 80u);
  EXPECT_EQ(U32(first, svip->data + 8), 3u);
  EXPECT_EQ(U32(first, svip->data + 20), 0x00020107u);
  const Node* proi = FindTop(first, "PROI", &keep);
  ASSERT_NE(proi, nullptr);
  EXPECT_EQ(proi->size, static_cast<DWORD>(kProjectInfoBytes));
  EXPECT_EQ(U32(first, proi->data + 1084), 5740u);
  EXPECT_EQ(U32(first, proi->data + 484), kSaveTime);

  ProjektInfo* loaded = Read(Path("one.vip"));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded, vip);
  std::string second = Save(loaded, "one.vip");
  // Reading completed the master's first chain with the master effects it
  // lacked; every other chunk comes back as it was.
  EXPECT_TRUE(LeavesButEffects(first) == LeavesButEffects(second));
  EXPECT_GT(second.size(), first.size());

  // The loaded project equals the first.
  EXPECT_EQ(loaded->pi_Mode, 3);
  EXPECT_EQ(loaded->pi_Length, vip->pi_Length);
  EXPECT_DOUBLE_EQ(loaded->pi_Tempo, 98.5);
  for (LONG t = 0; t < 3; ++t) EXPECT_EQ(ObjectStarts(Track(loaded, t)), ObjectStarts(Track(vip, t))) << t;
  auto* o1 = FirstEntry<PlayListEntry>(&Track(loaded, 0)->si_Objects);
  ASSERT_NE(o1, nullptr);
  EXPECT_EQ(o1->ple_EndZeit, 100000);
  EXPECT_EQ(o1->ple_FadeInLength, 441);
  EXPECT_EQ(o1->ple_FadeOutLength, 10000);
  EXPECT_EQ(o1->ple_FadeInShape, -3);
  EXPECT_EQ(o1->ple_Volume, 40000);
  EXPECT_STREQ(o1->ple_Name, "Intro");
  EXPECT_STREQ(o1->ple_PI->pi_Name, "drums");
  auto* o2 = NextEntry(o1);
  ASSERT_NE(o2, nullptr);
  EXPECT_EQ(o2->ple_SourceStart, 50000);
  EXPECT_EQ(o2->ple_Group, 3);
  EXPECT_FLOAT_EQ(o2->ple_Eq[1].eb_Gain, 4.5f);
  EXPECT_FLOAT_EQ(o2->ple_Dynamics.db_Ratio, 3.0f);
  auto* o3 = FirstEntry<PlayListEntry>(&Track(loaded, 1)->si_Objects);
  ASSERT_NE(o3, nullptr);
  EXPECT_STREQ(o3->ple_PI->pi_Name, "bass");
  ASSERT_EQ(o3->ple_FXChainCount, kEffectChainSlots);
  CAudioEffChain* chain = o3->ple_FXChains[0];
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->GetEffectCount(), 1);
  EXPECT_EQ(chain->GetEffectAt(0)->GetEffectType(), 192);
  EXPECT_EQ(chain->GetEffectAt(0)->GetParameterValue(0), -7.5f);
  EXPECT_EQ(o3->ple_FXChains[1], nullptr);
  const MixerChannel& mc = loaded->pi_Master;
  ASSERT_EQ(mc.mc_ChainCount, kEffectChainSlots);
  ASSERT_NE(mc.mc_Chains[0], nullptr);
  ASSERT_NE(mc.mc_Chains[1], nullptr);
  // The stored two first, as they were, then what the master list adds.
  ASSERT_EQ(mc.mc_Chains[0]->GetEffectCount(), 8);
  EXPECT_EQ(mc.mc_Chains[0]->GetEffectAt(0)->GetParameterValue(1), 3.25f);
  EXPECT_EQ(mc.mc_Chains[0]->GetEffectAt(1)->GetEffectType(), 147);
  EXPECT_EQ(mc.mc_Chains[0]->GetEffectAt(1)->GetParameterValue(0), 1.5f);
  const LONG added[] = {235, 203, 305, 302, 236, 304};
  for (LONG i = 0; i < 6; ++i) EXPECT_EQ(mc.mc_Chains[0]->GetEffectAt(i + 2)->GetEffectType(), added[i]) << i;
  ASSERT_EQ(mc.mc_Chains[1]->GetEffectCount(), 1);
  EXPECT_TRUE(mc.mc_Chains[1]->GetEffectAt(0)->CheckBypass(0));
  auto* graph = dynamic_cast<StoredFilterGraph*>(o3->ple_FilterGraph);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->sfg_Stream, (std::vector<BYTE>{9, 8, 7, 6, 5}));
  EXPECT_EQ(Track(loaded, 0)->si_Envelopes[0].er_Count, 2);
  EXPECT_EQ(Track(loaded, 1)->si_Envelopes[2].er_Count, 1);
  auto* point = static_cast<RubberListEntry*>(ListLast(&Track(loaded, 0)->si_Envelopes[0].er_Points));
  EXPECT_EQ(point->rle_Position, 50000);
  EXPECT_EQ(point->rle_Value, 12000);
  EXPECT_STREQ(Track(loaded, 0)->si_Name, "Drums");
  EXPECT_FLOAT_EQ(Track(loaded, 1)->si_Effects.te_Pan, 45.0f);
  EXPECT_FLOAT_EQ(Track(loaded, 1)->si_Effects.te_Echo.es_DelayMs, 333.5f);
  EXPECT_EQ(SendTableCount(Track(loaded, 2)->si_Effects.te_Sends), 4);
  EXPECT_EQ(GetTrackFileState(loaded, Track(loaded, 1))->tf_ControlStates[3].cs_Words[3], 77);
  ASSERT_EQ(loaded->pi_RangeCount, 2);
  auto* r2 = NextEntry(FirstEntry<PlayListEntry>(&loaded->pi_Ranges));
  EXPECT_STREQ(r2->ple_Name, "Take 2");
  EXPECT_EQ(r2->ple_StartZeit, 6000);
  EXPECT_EQ(r2->ple_LowerBound, -100);
  ASSERT_EQ(loaded->pi_MarkerCount, 2);
  auto* m = FirstEntry<PlayListEntry>(&loaded->pi_Markers);
  EXPECT_STREQ(m->ple_Name, "Cue A");
  EXPECT_EQ(m->ple_Group, 12);
  EXPECT_STREQ(m->ple_Isrc, "ISRC1");
  EXPECT_EQ(GetProjectFileState(loaded)->pf_StoredViews[0][2][0], 12345);
  EXPECT_EQ(GetProjectFileState(loaded)->pf_StoredViews[1][3][9], 9);
  EXPECT_EQ(GetProjectFileState(loaded)->pf_ControlStates[5].cs_Words[1], 2);
  EXPECT_STREQ(GetProjectFileState(loaded)->pf_NoteText, "a note");
  EXPECT_STREQ(GetMetadataText(loaded, 0), "The Title");
  EXPECT_STREQ(GetMetadataText(loaded, 8), "Someone");
  EXPECT_FLOAT_EQ(loaded->pi_Master.mc_Volume[0], 0.5f);
  EXPECT_FLOAT_EQ(loaded->pi_Master.mc_Eq[2].eb_Gain, 2.0f);
  const MixerSetupSlot& slot = GetProjectFileState(loaded)->pf_Slots[3];
  const MixerSetupSlot& was = GetProjectFileState(vip)->pf_Slots[3];
  ASSERT_NE(slot.ms_Data, nullptr);
  EXPECT_EQ(slot.ms_ImageBytes, was.ms_ImageBytes);
  ASSERT_EQ(slot.ms_CompressedBytes, was.ms_CompressedBytes);
  EXPECT_EQ(std::memcmp(slot.ms_Data, was.ms_Data, static_cast<size_t>(slot.ms_CompressedBytes)), 0);
}

// What a user sets on objects and in the project window is saved: the
// object's pitch, its time stamp and take time, the volume scale and grid
// switches, the snap and grid settings, the file state and the record
// folder. Saved, read and saved again, the file is the same.
TEST_F(ProjectFileTest, TheUsersSettingsAreKeptThroughSaveAndReopen) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  auto* o1 = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  auto* o3 = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects);
  ASSERT_TRUE(o1 && o3);
  o1->ple_Pitch = 3.5f;
  o1->ple_TimeStamp = 0x123456789LL;
  o1->ple_TakeTime = 0x1000000005LL;
  o3->ple_Pitch = -7.25f;
  o3->ple_TimeStamp = 0;  // at the very start: a stamp, not none
  vip->pi_VolumeScale = 1;
  vip->pi_GridShown = 1;
  vip->pi_FileState = 1;
  vip->pi_SnapMode = 3;
  vip->pi_GridSnapMode = 4;
  vip->pi_GridFlags = 0x2;
  vip->pi_GridDivision = 4;
  vip->pi_GridInterval = 22050.5;
  vip->pi_TimeOffset = 1234;
  host::CopyBounded(vip->pi_RecordFolder, sizeof vip->pi_RecordFolder, "/takes/of this song/");
  vip->pi_TemplateIndex = 6;  // made from another template than the one it is read with
  vip->pi_RangeInfo.ri_Flags |= 0x1;  // fixed vertically
  vip->pi_AutoCrossfade = 1;
  vip->pi_Flags |= 0x40 | 0x80000;  // mono output, an output folder of its own
  const std::string first = Save(vip, "kept.vip");
  std::vector<Node> keep;
  const Node* svip = FindTop(first, "SVIP", &keep);
  ASSERT_NE(svip, nullptr);
  EXPECT_EQ(U32(first, svip->data + 12), 6u);
  const Node* proi = FindTop(first, "PROI", &keep);
  ASSERT_NE(proi, nullptr);
  EXPECT_EQ(proi->size, static_cast<DWORD>(kProjectInfoBytes));

  ProjektInfo* loaded = Read(Path("kept.vip"));
  ASSERT_NE(loaded, nullptr);
  auto* l1 = FirstEntry<PlayListEntry>(&Track(loaded, 0)->si_Objects);
  auto* l2 = l1 ? NextEntry(l1) : nullptr;
  auto* l3 = FirstEntry<PlayListEntry>(&Track(loaded, 1)->si_Objects);
  ASSERT_TRUE(l1 && l2 && l3);
  EXPECT_FLOAT_EQ(l1->ple_Pitch, 3.5f);
  EXPECT_EQ(l1->ple_TimeStamp, 0x123456789LL);
  EXPECT_EQ(l1->ple_TakeTime, 0x1000000005LL);
  EXPECT_FLOAT_EQ(l3->ple_Pitch, -7.25f);
  EXPECT_EQ(l3->ple_TimeStamp, 0);
  EXPECT_EQ(l2->ple_TimeStamp, NextEntry(o1)->ple_TimeStamp);
  EXPECT_EQ(loaded->pi_VolumeScale, 1);
  EXPECT_EQ(loaded->pi_GridShown, 1);
  EXPECT_EQ(loaded->pi_FileState, 1);
  EXPECT_EQ(loaded->pi_SnapMode, 3);
  EXPECT_EQ(loaded->pi_GridSnapMode, 4);
  EXPECT_EQ(loaded->pi_GridFlags, 0x2u);
  EXPECT_EQ(loaded->pi_GridDivision, 4);
  EXPECT_DOUBLE_EQ(loaded->pi_GridInterval, 22050.5);
  EXPECT_EQ(loaded->pi_TimeOffset, 1234);
  EXPECT_STREQ(loaded->pi_RecordFolder, "/takes/of this song/");
  EXPECT_EQ(loaded->pi_TemplateIndex, 9) << "read with template 9";
  EXPECT_EQ(loaded->pi_RangeInfo.ri_Flags & 0x1, 0x1);
  EXPECT_EQ(loaded->pi_AutoCrossfade, 1);
  EXPECT_EQ(loaded->pi_Flags & (0x40 | 0x80 | 0x1000 | 0x80000), 0x40u | 0x80000u);
  // Everything but the master chain that reading completes (see above).
  const std::string second = Save(loaded, "kept.vip");
  const Node* again9 = FindTop(second, "SVIP", &keep);
  ASSERT_NE(again9, nullptr);
  EXPECT_EQ(U32(second, again9->data + 12), 6u) << "the template the file had";
  EXPECT_TRUE(LeavesButEffects(first) == LeavesButEffects(second));
  ProjektInfo* again = Read(Path("kept.vip"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(again, "kept.vip"), second) << FirstDifference(second, Save(again, "kept.vip"));

  // The same file as the older form wrote it (those bytes 0): nothing of
  // the above, the objects without a time stamp.
  std::string old = second;
  std::vector<Node> nodes = Parse(old, 0, old.size());
  std::function<void(const std::vector<Node>&)> clear = [&](const std::vector<Node>& level) {
    for (const Node& n : level) {
      if (n.id == "PROI") std::fill(old.begin() + n.data + kProjectInfoSettings, old.begin() + n.data + n.size, '\0');
      if (n.id == "objc")
        for (size_t at : {32, 68, 156, 360}) std::fill_n(old.begin() + n.data + at, at == 360 ? 8 : 4, '\0');
      clear(n.children);
    }
  };
  clear(nodes);
  WriteFile(Path("old.vip"), old);
  ProjektInfo* older = Read(Path("old.vip"));
  ASSERT_NE(older, nullptr);
  auto* p1 = FirstEntry<PlayListEntry>(&Track(older, 0)->si_Objects);
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->ple_Pitch, 0.0f);
  EXPECT_EQ(p1->ple_TimeStamp, -1);
  EXPECT_EQ(p1->ple_TakeTime, 0);
  EXPECT_EQ(older->pi_VolumeScale, 0);
  EXPECT_EQ(older->pi_AutoCrossfade, 0);
  EXPECT_EQ(older->pi_Flags & 0x80000u, 0u);
  EXPECT_EQ(older->pi_GridShown, 0);
  EXPECT_EQ(older->pi_SnapMode, 0);
  EXPECT_DOUBLE_EQ(older->pi_GridInterval, 0.0);
  EXPECT_STREQ(older->pi_RecordFolder, "");

  // Values no program writes are not taken as they stand.
  std::string odd = second;
  nodes = Parse(odd, 0, odd.size());
  std::function<void(const std::vector<Node>&)> spoil = [&](const std::vector<Node>& level) {
    for (const Node& n : level) {
      if (n.id == "PROI") {
        odd.replace(n.data + kProjectInfoSettings + 8, 4, Le32(77));   // snap mode
        odd.replace(n.data + kProjectInfoSettings + 20, 4, Le32(static_cast<DWORD>(-5)));  // division
        odd.replace(n.data + kProjectInfoSettings + 24, 8, Le32(0) + Le32(0x7FF00000));  // interval: infinite
        odd.replace(n.data + kProjectInfoSettings + 32, 4, Le32(0xFFFFFF00));  // offset
      }
      if (n.id == "objc") odd.replace(n.data + 156, 4, Le32(0x7F800000));  // pitch: infinite
      spoil(n.children);
    }
  };
  spoil(nodes);
  WriteFile(Path("odd.vip"), odd);
  ProjektInfo* spoilt = Read(Path("odd.vip"));
  ASSERT_NE(spoilt, nullptr);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(spoilt, 0)->si_Objects)->ple_Pitch, 0.0f);
  EXPECT_EQ(spoilt->pi_SnapMode, 0);
  EXPECT_EQ(spoilt->pi_GridDivision, 0);
  EXPECT_DOUBLE_EQ(spoilt->pi_GridInterval, 0.0);
  EXPECT_EQ(spoilt->pi_TimeOffset, 0);
}

// A new project as the program makes it (its mixer and master chain at
// their defaults, an object with the default object chain): saved, read
// and saved again, the file is the same, byte for byte.
TEST_F(ProjectFileTest, ANewProjectSavedReadAndSavedAgainIsTheSameFile) {
  ProjektInfo* a = MakeRamWave("tone", 50000, true, 3);
  ProjektInfo* vip = MakeVip(2);
  ASSERT_TRUE(a && vip);
  PlayListEntry* o = AddObject(Track(vip, 0), a, 1000, 41000, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(CreateObjectFXChain(o, nullptr, -1));
  const std::string first = Save(vip, "fresh.vip");
  ProjektInfo* loaded = Read(Path("fresh.vip"));
  ASSERT_NE(loaded, nullptr);
  const std::string second = Save(loaded, "fresh.vip");
  EXPECT_EQ(second.size(), first.size());
  EXPECT_TRUE(second == first) << FirstDifference(first, second);
}

// The output mode comes back with the project: it is kept in the master's
// flags, so a project put on its tracks' own devices reopens so (its
// Multicard display with it) and one on a single card stays there; saved
// again the file is the same. A mixer setup of a multi-output project leaves
// the mode of the project it is loaded into alone.
TEST_F(ProjectFileTest, TheOutputModeSurvivesSaveAndReopen) {
  const struct {
    const char* name;
    std::vector<int> changes;  // ChangeMixerOutputMode steps before the save
    LONG mode, display;
  } rows[] = {
      {"multi", {1}, 2, 1},
      {"single", {}, 1, 0},
      {"multi, then single", {1, 0}, 1, 0},
      {"single, then multi", {0, 1}, 2, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A project as the program makes it, which saves the same bytes again.
    const std::string name = std::string("mode ") + r.name;
    ProjektInfo* tone = MakeRamWave(name.c_str(), 50000, true, 3);
    ProjektInfo* vip = MakeVip(2, (name + ".vip").c_str());
    ASSERT_TRUE(tone && vip);
    ASSERT_NE(AddObject(Track(vip, 0), tone, 1000, 41000, 0), nullptr);
    for (int multi : r.changes) ChangeMixerOutputMode(vip, multi);
    const std::string first = Save(vip, name + ".vip");
    ProjektInfo* loaded = Read(Path(name + ".vip"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pi_PlayDeviceMode, r.mode);
    EXPECT_EQ(GetProjectFileState(loaded)->pf_MultiOutputDisplay, r.display);
    EXPECT_EQ((loaded->pi_Master.mc_Flags & MC_OUTPUT_BYPASS) != 0, r.mode == 2);
    const std::string second = Save(loaded, name + ".vip");
    EXPECT_TRUE(second == first) << FirstDifference(first, second);
  }
  ProjektInfo* multi = BuildVip();
  ASSERT_NE(multi, nullptr);
  ChangeMixerOutputMode(multi, 1);
  const std::string mix = Path("multi.MIX");
  ASSERT_EQ(SaveMixerSetup(multi, mix.c_str(), -1), 1);
  ProjektInfo* single = MakeVip(3, "single.vip");
  ASSERT_NE(single, nullptr);
  ASSERT_EQ(LoadMixerSetup(single, mix.c_str(), -1), 1);
  EXPECT_EQ(single->pi_PlayDeviceMode, 1);
  EXPECT_EQ(GetProjectFileState(single)->pf_MultiOutputDisplay, 0);
}

// What a play leaves in the dynamics blocks (the reset before it marks
// them, the processing moves their peaks and gain), in the echo (its place
// in the delay line) and in the equalizer (its filters' histories) is not
// stored: saved
// after a play, and saved again after reopening, a project is the file it
// was before the play. A file that holds such state (an older writer's)
// reads as before and saves the same file too.
TEST_F(ProjectFileTest, APlayedProjectSavesTheBytesOfAnUnplayedOne) {
  ProjektInfo* tone = MakeRamWave("played tone", 50000, true, 3);
  ProjektInfo* vip = MakeVip(2, "played.vip");
  ASSERT_TRUE(tone && vip);
  PlayListEntry* o = AddObject(Track(vip, 0), tone, 1000, 41000, 0);
  ASSERT_NE(o, nullptr);
  // Compressors that act on what plays: track 1's, the object's, the master's.
  DynamicsBlock* blocks[] = {&Track(vip, 0)->si_Effects.te_Dyn, &o->ple_Dynamics, &vip->pi_Master.mc_Comp,
                             &vip->pi_Master.mc_Limiter};
  for (DynamicsBlock* b : blocks) {
    b->db_Ratio = 4.0f;
    b->db_Threshold = -20.0f;
    PrepareDynamicsState(b);
  }
  // And an echo on track 1, its delay line built.
  TrackEffectBlock& effects = Track(vip, 0)->si_Effects;
  effects.te_Flags |= TE_ECHO_ON;
  UpdateEchoParameters(&effects.te_Echo, &effects.te_Reverb, 16000 / 32768.0f, 0);
  ASSERT_GT(effects.te_Echo.es_BufferBytes, 0);
  // And its equalizer's first band lifted.
  effects.te_Flags &= ~static_cast<DWORD>(TE_EQ_BYPASSED);
  effects.te_Eq[0].eb_Gain = 6.0f;
  UpdateTrackEqFilters(&effects);
  const std::string unplayed = Save(vip, "played.vip");
  std::vector<float> loud(2 * 4000);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 2) % 40 < 20 ? 0.9f : -0.9f;
  const struct {
    const char* name;
    std::function<void()> play;
  } rows[] = {
      {"the reset before a play", [&] { ResetMixerForPlayback(vip, 0); }},
      {"a play through the compressors and the echo",
       [&] {
         ResetMixerForPlayback(vip, 0);
         for (DynamicsBlock* b : blocks) {
           std::vector<float> buffer = loud;
           ProcessDynamicsFloatStereo(b, buffer.data(), 3999);
         }
         std::vector<float> buffer = loud;
         ProcessEchoFloat(&effects.te_Echo, buffer.data(), 3999, 2, &effects.te_Reverb, 0);
         EXPECT_NE(effects.te_Echo.es_ReadPosition, 0) << "the echo ran";
         ProcessEqFloat(effects.te_Eq, effects.te_EqFilter, buffer.data(), 3999, 2);
         const EqFilterState& f = effects.te_EqFilter[0];
         EXPECT_TRUE(std::any_of(f.efs_Values + 6, f.efs_Values + 14, [](DWORD v) { return v != 0; }))
             << "the equalizer ran";
         // The master's histories as such a play leaves them.
         for (EqFilterState& m : vip->pi_Master.mc_EqFilter) m.efs_InLeft[0] = m.efs_OutRight[1] = 0.25f;
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    r.play();
    const std::string played = Save(vip, "played.vip");
    EXPECT_TRUE(played == unplayed) << FirstDifference(unplayed, played);
    ProjektInfo* reopened = Read(Path("played.vip"));
    ASSERT_NE(reopened, nullptr);
    const std::string again = Save(reopened, "played.vip");
    EXPECT_TRUE(again == unplayed) << FirstDifference(unplayed, again);
  }
  // Track 1's block as a play left it in an older file: the reset mark in
  // word 19, peaks, a gain and a step, a part window.
  std::vector<Node> root = Parse(unplayed, 0, unplayed.size());
  const Node* trks = Find(root[0].children, "LIST:trks");
  ASSERT_NE(trks, nullptr);
  const Node* tcmp = Find(trks->children[0].children, "tcmp");
  ASSERT_NE(tcmp, nullptr);
  std::string older = unplayed;
  const std::pair<int, float> words[] = {{17, 0.5f}, {18, 0.25f}, {19, -1.0f}, {20, 0.7f}, {22, 0.6f}, {23, -0.01f}};
  for (const auto& [w, value] : words) {
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    older.replace(tcmp->data + 4 * w, 4, Le32(bits));
  }
  older.replace(tcmp->data + 4 * 25, 4, Le32(3));
  WriteFile(Path("older.vip"), older);
  ProjektInfo* read = Read(Path("older.vip"));
  ASSERT_NE(read, nullptr);
  const DynamicsBlock& b = Track(read, 0)->si_Effects.te_Dyn;
  EXPECT_FLOAT_EQ(b.db_Ratio, 4.0f);
  EXPECT_FLOAT_EQ(b.db_Reserved, 0.0f) << "the reading prepares the block";
  EXPECT_FLOAT_EQ(b.db_Gain, 1.0f);
  EXPECT_FLOAT_EQ(b.db_LastLevel, 0.7f) << "the rest of the stored words read as they stand";
  const std::string resaved = Save(read, "played.vip");
  EXPECT_TRUE(resaved == unplayed) << FirstDifference(unplayed, resaved);
}

// The time units 12 to 16 are stored as 3, every other one as it is.
TEST_F(ProjectFileTest, TimeUnitsTwelveToSixteenAreStoredAsThree) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  const std::pair<LONG, DWORD> units[] = {{11, 11}, {12, 3}, {14, 3}, {16, 3}, {17, 17}, {3, 3}};
  for (const auto& [unit, stored] : units) {
    vip->pi_TimeFormat = unit;
    std::string file = Save(vip, "units.vip");
    std::vector<Node> keep;
    const Node* proi = FindTop(file, "PROI", &keep);
    ASSERT_NE(proi, nullptr);
    EXPECT_EQ(U32(file, proi->data + 56), stored) << unit;
  }
}

// The status word is taken from the file as stored, its bit 0x8 (the
// comment's "show on start") included; only the run-time bits are dropped.
TEST_F(ProjectFileTest, TheStatusBitsOfAFileAreTakenButTheRunTimeOnes) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  BYTE record[kProjectInfoBytes];
  FillProjectInfoDefaults(record);
  const DWORD stored = 0x48 | PS_NO_UNDO;
  BYTE status[4] = {static_cast<BYTE>(stored), static_cast<BYTE>(stored >> 8), static_cast<BYTE>(stored >> 16),
                    static_cast<BYTE>(stored >> 24)};
  std::memcpy(record + 188, status, 4);
  ApplyProjectInfo(vip, record, 0);
  EXPECT_TRUE(vip->pi_Status & 0x8);
  EXPECT_TRUE(vip->pi_Status & 0x40);
  EXPECT_FALSE(vip->pi_Status & PS_NO_UNDO);
}

// How the window shows its time fields lives for the run only: the file is
// the same with or without it, and a read project starts without it.
TEST_F(ProjectFileTest, TheTimeFieldLayoutIsNotSaved) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  const std::string plain = Save(vip, "layout.vip");
  vip->pi_TimeFieldLayout = TFL_NO_FIELDS | TFL_TWO_ROWS;
  const std::string laid = Save(vip, "layout.vip");
  EXPECT_TRUE(laid == plain) << FirstDifference(plain, laid);
  ProjektInfo* loaded = Read(Path("layout.vip"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pi_TimeFieldLayout, 0u);
}

// A file in the form older versions wrote (made from a saved one by a
// script): tempo, metre and resolution left at 0 read as 120, 4/4 and 384;
// an echo chunk whose float delay is 0.0 gives the delay of its integer word.
TEST_F(ProjectFileTest, OldFormFilesReadWithTheirDefaults) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  vip->pi_Beats = 3;
  vip->pi_BeatUnit = 8;
  vip->pi_Resolution = 960;
  Save(vip, "new.vip");
  const std::string script = "/usr/bin/python3 '" TEST_SOURCE_DIR "/data/old_project_form.py' '" + Path("new.vip") +
                             "' '" + Path("old.vip") + "'";
  ASSERT_EQ(std::system(script.c_str()), 0);
  ProjektInfo* current = Read(Path("new.vip"));
  ASSERT_NE(current, nullptr);
  EXPECT_DOUBLE_EQ(current->pi_Tempo, 98.5);
  EXPECT_EQ(current->pi_Beats, 3);
  EXPECT_FLOAT_EQ(Track(current, 1)->si_Effects.te_Echo.es_DelayMs, 333.5f);
  ProjektInfo* old = Read(Path("old.vip"));
  ASSERT_NE(old, nullptr);
  EXPECT_DOUBLE_EQ(old->pi_Tempo, 120.0);
  EXPECT_EQ(old->pi_Beats, 4);
  EXPECT_EQ(old->pi_BeatUnit, 4);
  EXPECT_EQ(old->pi_Resolution, 384);
  EXPECT_FLOAT_EQ(Track(old, 1)->si_Effects.te_Echo.es_DelayMs, 333.0f);
}

TEST_F(ProjectFileTest, AMixerSetupSlotGivesBackTheMixerAndKeepsTheArrangement) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  SampleInfo* t1 = Track(vip, 1);
  const LONG length = vip->pi_Length;
  // Change the mixer, the names and the arrangement after the slot was kept.
  t1->si_Effects.te_Pan = -20.0f;
  t1->si_Effects.te_Eq[0].eb_Gain = 9.0f;
  vip->pi_Master.mc_Volume[0] = 0.9f;
  host::CopyBounded(Track(vip, 0)->si_Name, sizeof Track(vip, 0)->si_Name, "Renamed");
  vip->pi_Length = length + 1000;
  AddObject(Track(vip, 2), FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects)->ple_PI, 300000, 310000, 0);
  ASSERT_EQ(LoadMixerSlot(vip, 3), 1);
  EXPECT_FLOAT_EQ(t1->si_Effects.te_Pan, 45.0f);
  EXPECT_FLOAT_EQ(t1->si_Effects.te_Eq[0].eb_Gain, -6.0f);
  EXPECT_FLOAT_EQ(vip->pi_Master.mc_Volume[0], 0.5f);
  EXPECT_STREQ(Track(vip, 0)->si_Name, "Renamed");
  EXPECT_EQ(vip->pi_Length, length + 1000);
  EXPECT_EQ(ObjectStarts(Track(vip, 2)), (std::vector<LONG>{5000, 300000}));
  EXPECT_EQ(Track(vip, 0)->si_Envelopes[0].er_Count, 2);
  // A slot whose data does not decompress loads nothing.
  MixerSetupSlot& s = GetProjectFileState(vip)->pf_Slots[3];
  std::memset(s.ms_Data, 0x5A, static_cast<size_t>(s.ms_CompressedBytes));
  t1->si_Effects.te_Pan = 10.0f;
  EXPECT_EQ(LoadMixerSlot(vip, 3), 0);
  EXPECT_FLOAT_EQ(t1->si_Effects.te_Pan, 10.0f);
  EXPECT_EQ(LoadMixerSlot(vip, 5), 0);  // empty
}

TEST_F(ProjectFileTest, AMixerSetupFileRoundTrips) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  std::string mix = Path("setup.MIX");
  ASSERT_EQ(SaveMixerSetup(vip, mix.c_str(), -1), 1);
  std::string first = ReadFile(mix);
  std::vector<std::string> ids = TopIds(first);
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(ids[0], "SMIX");
  EXPECT_EQ(ids[1], "PROI");
  EXPECT_EQ(ids.back(), "LIST:trks");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "mix0"), 0);
  std::vector<Node> keep;
  const Node* header = FindTop(first, "SMIX", &keep);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(U32(first, header->data + 20), 0x00020107u);
  // The tracks carry only their mixer chunks.
  const Node* trks = FindTop(first, "LIST:trks", &keep);
  ASSERT_NE(trks, nullptr);
  for (const Node& trck : trks->children)
    for (const Node& c : trck.children) EXPECT_TRUE(c.id != "LIST:objs" && c.id != "rubb" && c.id != "cntr") << c.id;

  ProjektInfo* other = MakeVip(3, "other.vip");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(LoadMixerSetup(other, mix.c_str(), -1), 1);
  EXPECT_FLOAT_EQ(Track(other, 1)->si_Effects.te_Pan, 45.0f);
  EXPECT_FLOAT_EQ(Track(other, 1)->si_Effects.te_Echo.es_DelayMs, 333.5f);
  EXPECT_FLOAT_EQ(other->pi_Master.mc_Eq[2].eb_Gain, 2.0f);
  EXPECT_EQ(GetProjectFileState(other)->pf_ControlStates[5].cs_Words[1], 2);
  EXPECT_STRNE(Track(other, 0)->si_Name, "Drums");
  EXPECT_EQ(other->pi_Length, 500000);
  // Saved again, every chunk but the project's own settings and the track
  // records (which hold the names the target kept) is the same.
  ASSERT_EQ(SaveMixerSetup(other, mix.c_str(), -1), 1);
  std::string second = ReadFile(mix);
  auto leaves = [](const std::string& file) {
    std::vector<std::string> v;
    std::function<void(const std::vector<Node>&)> walk = [&](const std::vector<Node>& nodes) {
      for (const Node& n : nodes) {
        if (!n.children.empty()) {
          walk(n.children);
        } else if (n.id != "PROI" && n.id != "trci") {
          v.push_back(n.id + ":" + file.substr(n.data, n.size));
        }
      }
    };
    walk(Parse(file, 0, file.size()));
    return v;
  };
  EXPECT_TRUE(leaves(first) == leaves(second));
  // A file of another kind is no mixer setup.
  std::string notMix = Save(vip, "song.vip");
  EXPECT_EQ(LoadMixerSetup(other, Path("song.vip").c_str(), -1), 0);
}

TEST_F(ProjectFileTest, ASaveThatFailsHalfWayLeavesTheOldFileAsItWas) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  std::string path = Path("keep.vip");
  WriteFile(path, "the previous file");
  std::string whole = Save(vip, "whole.vip");
  const std::vector<std::string> before = FilesIn(dir_);
  for (LONGLONG allowed : {LONGLONG{0}, LONGLONG{11}, static_cast<LONGLONG>(whole.size() / 2),
                           static_cast<LONGLONG>(whole.size()) - 100}) {
    SCOPED_TRACE(allowed);
    MessageTexts();
    project_file_test::FailWritesAfter(allowed);
    EXPECT_EQ(WriteProjectFile(vip, path.c_str(), 0, 1), 0);
    project_file_test::FailWritesAfter(-1);
    EXPECT_TRUE(ReadFile(path) == "the previous file");
    EXPECT_EQ(FilesIn(dir_), before);  // no half-written file is left beside it
    EXPECT_FALSE(MessageTexts().empty());  // the failure was reported
  }
  EXPECT_EQ(WriteProjectFile(vip, path.c_str(), 0, 1), 1);
  EXPECT_TRUE(ReadFile(path) == whole);
}

// What the reader makes of damaged and unusual files, built from the chunks
// of a valid one.
TEST_F(ProjectFileTest, DamagedFilesFailCleanlyAndUnusualOnesLoad) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  const std::string good = Save(vip, "good.vip");
  std::vector<Node> root = Parse(good, 0, good.size());
  ASSERT_EQ(root.size(), 1u);
  const std::vector<Node>& top = root[0].children;
  auto raw = [&](const std::string& id) {
    const Node* n = Find(top, id);
    EXPECT_NE(n, nullptr) << id;
    return n ? Raw(good, *n) : std::string();
  };
  std::string all;
  for (const Node& n : top) all += Raw(good, n);
  std::string svip = raw("SVIP"), rest = all.substr(svip.size());
  auto withTracks = [&](DWORD tracks) {
    std::string h = svip;
    h.replace(8 + 8, 4, Le32(tracks));
    return h;
  };
  std::string deep = Chunk("junk", "x");
  for (int i = 0; i < 12; ++i) deep = List("deep", deep);
  std::string trks = raw("LIST:trks");
  // A "trck" list with an unknown chunk in front of its record.
  std::string trksUnknown = trks;
  trksUnknown.insert(12 + 12, Chunk("zzzz", "unknown data"));
  trksUnknown.replace(4, 4, Le32(U32(trksUnknown, 4) + 20));
  trksUnknown.replace(16, 4, Le32(U32(trksUnknown, 16) + 20));
  std::string proi = raw("PROI");
  std::string shortProi = Chunk("PROI", proi.substr(8, 200));
  std::string rngsFirst = raw("LIST:rngs") + raw("LIST:crss") + svip;
  std::string reordered = svip + raw("LIST:rngs") + raw("LIST:crss") + raw("LIST:phys") + raw("LIST:trks") + raw("LIST:stvl") + proi;

  struct Case {
    const char* name;
    std::string file;
    bool loads;
    const char* message;  // a part of the message shown, or ""
  } cases[] = {
      {"as written", good, true, ""},
      {"cut in half", good.substr(0, good.size() / 2), false, ""},
      {"cut inside the last chunk", good.substr(0, good.size() - 3), false, ""},
      {"form claims more than the file", Chunk("RIFF", "QUIB" + all).replace(4, 4, Le32(static_cast<DWORD>(all.size() + 100))), false, ""},
      {"another form type", Chunk("RIFF", "QUIX" + all), false, ""},
      {"chunk past its list", Form(svip + List("rngs", Chunk("rnge", std::string(96, '\0')).replace(4, 4, Le32(500))) + rest), false, ""},
      {"odd size with its pad", Form(svip + Chunk("odd!", "abc") + rest), true, ""},
      {"odd size without its pad", Form(svip + Chunk("odd!", "abc").substr(0, 11) + rest), false, ""},
      {"lists nested too deep", Form(svip + deep + rest), false, ""},
      {"list before the header", Form(rngsFirst + rest), false, ""},
      {"two headers", Form(svip + svip + rest), false, ""},
      {"33 tracks", Form(withTracks(33) + rest), false, "up to 32 track"},
      {"no tracks", Form(withTracks(0) + rest), false, ""},
      {"32 tracks", Form(withTracks(32) + rest), true, ""},
      {"unknown chunks at the top and in a track", Form(svip + Chunk("abcd", "12345") + List("what", Chunk("x", "")) + all.substr(svip.size()).replace(all.substr(svip.size()).find(trks), trks.size(), trksUnknown)), true, ""},
      {"lists in another order", Form(reordered), true, ""},
      {"a short info chunk", Form(svip + raw("LIST:phys") + trks + shortProi), true, ""},
  };
  const LONG openBefore = OpenProjects();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path("case.vip");
    WriteFile(path, c.file);
    MessageTexts();
    ProjektInfo* p = Read(path);
    std::vector<std::string> texts = MessageTexts();
    EXPECT_EQ(p != nullptr, c.loads);
    if (*c.message) {
      bool shown = false;
      for (const std::string& t : texts) shown |= t.find(c.message) != std::string::npos;
      EXPECT_TRUE(shown) << ::testing::PrintToString(texts);
    }
    if (p) {
      EXPECT_EQ(ObjectStarts(Track(p, 0)), ObjectStarts(Track(vip, 0)));
      EXPECT_EQ(p->pi_RangeCount, std::string(c.name) == "a short info chunk" ? 0 : 2);
      if (std::string(c.name) == "a short info chunk") {
        EXPECT_EQ(GetProjectFileState(p)->pf_Word536, 1);  // past the 200 bytes: the defaults
        EXPECT_FLOAT_EQ(p->pi_Master.mc_Volume[0], 0.0f);
        EXPECT_EQ(p->pi_Rate, 44100);
      }
      DeleteProjekt(p);
      for (auto& q : projects_)
        if (q == p) q = nullptr;
    }
    // A failed load leaves no project behind, and the file is as it was.
    EXPECT_EQ(OpenProjects(), openBefore);
    EXPECT_TRUE(ReadFile(path) == c.file);
  }
}

TEST_F(ProjectFileTest, ASkippedFileDropsExactlyItsObjects) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  const std::string path = Path("skip.vip");
  ASSERT_EQ(WriteProjectFile(vip, path.c_str(), 0, 1), 1);
  // The second file ("bass", a RAM project never saved) is nowhere; a wave
  // project left with that entry's number by an earlier save must not take
  // its objects.
  ProjektInfo* bass = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects)->ple_PI;
  DeleteProjekt(vip);
  DeleteProjekt(bass);
  for (auto& q : projects_)
    if (q == vip || q == bass) q = nullptr;
  ProjektInfo* decoy = MakeRamWave("decoy", 1000, false);
  ASSERT_NE(decoy, nullptr);
  decoy->pi_FileIndex = 1;
  std::string question;
  host::test::PushDialogScript(IDD_THREE_BUTTON_REQUESTER, [&](HWND d) {
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char buf[512];
      GetWindowText(c, buf, sizeof buf);
      question += std::string(buf) + "|";
    }
    host::test::ClickButton(d, 5);  // Skip
  });
  ProjektInfo* p = Read(path);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(question.find("A file of the VIP cannot be opened."), std::string::npos) << question;
  EXPECT_NE(question.find("Skip"), std::string::npos) << question;
  EXPECT_EQ(ObjectStarts(Track(p, 0)), (std::vector<LONG>{0, 90000}));
  EXPECT_TRUE(ObjectStarts(Track(p, 1)).empty());
  EXPECT_EQ(ObjectStarts(Track(p, 2)), (std::vector<LONG>{5000}));
}

TEST_F(ProjectFileTest, AMissingFileIsAskedForByNameAndAGivenUpSearchEndsTheLoad) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  const std::string path = Path("missing.vip");
  ASSERT_EQ(WriteProjectFile(vip, path.c_str(), 0, 1), 1);
  const std::string bytes = ReadFile(path);
  // "bass" (a RAM project never saved) is nowhere.
  ProjektInfo* bass = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects)->ple_PI;
  DeleteProjekt(vip);
  DeleteProjekt(bass);
  for (auto& q : projects_)
    if (q == vip || q == bass) q = nullptr;
  // Search, then the file dialog cancelled: the load ends there, asked
  // once; a second answer (Skip) is left unused.
  std::vector<std::string> questions;
  auto ask = [&](int button) {
    host::test::PushDialogScript(IDD_THREE_BUTTON_REQUESTER, [&questions, button](HWND d) {
      std::string text;
      for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char buf[512];
        GetWindowText(c, buf, sizeof buf);
        text += std::string(buf) + "|";
      }
      questions.push_back(text);
      host::test::ClickButton(d, button);
    });
  };
  ask(1);  // Search
  ask(5);  // Skip
  const LONG before = OpenProjects();
  EXPECT_EQ(OpenProject(path.c_str(), 0, 0, 1, 0), nullptr);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("bass"), std::string::npos) << questions[0];
  EXPECT_NE(questions[0].find("A file of the VIP cannot be opened."), std::string::npos) << questions[0];
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
  // A search given up is no damaged file: no message, the file as it was.
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(OpenProjects(), before);
  EXPECT_TRUE(ReadFile(path) == bytes);
  host::test::ResetScripts();
  // Cancel ends it the same way.
  questions.clear();
  ask(2);
  EXPECT_EQ(OpenProject(path.c_str(), 0, 0, 1, 0), nullptr);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ProjectFileTest, ACutOrDamagedVipIsReportedByNameAndLeftAsItIs) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  const std::string path = Path("cut.vip");
  const std::string whole = Save(vip, "cut.vip");
  MessageTexts();
  const LONG before = OpenProjects();
  auto open = [&](const std::string& bytes) {
    WriteFile(path, bytes);
    EXPECT_EQ(OpenProject(path.c_str(), 0, 0, 1, 0), nullptr);
    EXPECT_TRUE(ReadFile(path) == bytes) << "the file was changed";
    EXPECT_EQ(OpenProjects(), before);
    return MessageTexts();
  };
  for (int percent = 10; percent <= 90; percent += 10) {
    SCOPED_TRACE(percent);
    EXPECT_EQ(open(whole.substr(0, whole.size() * percent / 100)),
              std::vector<std::string>{"The project file:\n" + path + "\nis cut short and cannot be opened."});
  }
  std::string broken = whole;
  broken.replace(16, 4, Le32(0xFFFF));  // the header chunk runs past the form
  EXPECT_EQ(open(broken), std::vector<std::string>{"The project file:\n" + path + "\nis damaged and cannot be opened."});
  // A file that says why itself gets no second message.
  std::vector<std::string> texts = open(Chunk("RIFF", "QUIB" + whole.substr(12)).replace(12 + 8 + 8, 4, Le32(33)));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("up to 32 track"), std::string::npos) << texts[0];
}

// Numbers inside records that point past what exists are bounded: the
// record is dropped or ignored, the rest of the file loads.
TEST_F(ProjectFileTest, IndexesBeyondWhatExistsAreIgnored) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  const std::string good = Save(vip, "bounds.vip");
  std::vector<Node> root = Parse(good, 0, good.size());
  const Node* trks = Find(root[0].children, "LIST:trks");
  ASSERT_NE(trks, nullptr);
  const Node* firstObject = Find(trks->children[0].children, "LIST:objs");
  ASSERT_NE(firstObject, nullptr);
  const Node* objc = Find(firstObject->children, "objc");
  const Node* taux = Find(trks->children[2].children, "taux");
  const Node* stve = Find(Find(root[0].children, "LIST:stvl")->children, "stve");
  const Node* slot = Find(root[0].children, "mix0");
  const Node* tcmp = Find(trks->children[0].children, "tcmp");
  ASSERT_TRUE(objc && taux && stve && slot && tcmp);
  struct Case {
    const char* name;
    size_t at;
    DWORD value;
  } cases[] = {
      {"object channel beyond the source's", objc->data + 4, 7},
      {"object of a file index that has no entry", objc->data, 9},
      {"send entry beyond the table", taux->data, 4000},
      {"stored view of a display that does not exist", stve->data, 3},
      {"mixer slot beyond the eight", slot->data, 8},
      {"curve kind beyond the shaping amounts", tcmp->data + 20, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = good;
    file.replace(c.at, 4, Le32(c.value));
    WriteFile(Path("bounds.vip"), file);
    ProjektInfo* p = Read(Path("bounds.vip"));
    ASSERT_NE(p, nullptr);
    const bool objectDropped = c.at == objc->data + 4 || c.at == objc->data;
    const std::vector<LONG> starts = objectDropped ? std::vector<LONG>{90000} : std::vector<LONG>{0, 90000};
    EXPECT_EQ(ObjectStarts(Track(p, 0)), starts);
    EXPECT_EQ(ObjectStarts(Track(p, 1)).size(), 1u);
    EXPECT_EQ(SendTableCount(Track(p, 2)->si_Effects.te_Sends), 4);
    const bool viewsKept = c.at != stve->data;
    EXPECT_EQ(GetProjectFileState(p)->pf_StoredViews[0][2][0], viewsKept ? 12345 : 0);
    const bool slotKept = c.at != slot->data;
    EXPECT_EQ(GetProjectFileState(p)->pf_Slots[3].ms_Data != nullptr, slotKept);
    EXPECT_EQ(Track(p, 0)->si_Effects.te_Dyn.db_CurveKind, c.at == tcmp->data + 20 ? 100 : 0);
    DeleteProjekt(p);
    for (auto& q : projects_)
      if (q == p) q = nullptr;
  }
}

TEST_F(ProjectFileTest, AnObjectBehindItsShortenedSourceIsClampedOrTheLoadCancelled) {
  ProjektInfo* vip = BuildVip();
  ASSERT_NE(vip, nullptr);
  const std::string path = Path("behind.vip");
  ASSERT_EQ(WriteProjectFile(vip, path.c_str(), 0, 1), 1);
  // The second object of track 0 plays [50000, 140000) of "drums".
  ProjektInfo* drums = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects)->ple_PI;
  const LONG length = drums->pi_Length;
  drums->pi_Length = 120000;
  for (int button : {2, 1}) {
    SCOPED_TRACE(button == 1 ? "Continue" : "Cancel");
    g_AcceptedObjectBehindSource = 0;
    bool asked = false;
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
      asked = true;
      host::test::ClickButton(d, button);
    });
    const LONG openBefore = OpenProjects();
    ProjektInfo* p = Read(path);
    EXPECT_TRUE(asked);
    if (button == 2) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(OpenProjects(), openBefore);
      continue;
    }
    ASSERT_NE(p, nullptr);
    auto* o = NextEntry(FirstEntry<PlayListEntry>(&Track(p, 0)->si_Objects));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_SourceStart, 50000);
    EXPECT_EQ(o->ple_SourceEnd, 120000);
    EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, 70000);
    EXPECT_FLOAT_EQ(o->ple_RateFactor, 1.0f);
    EXPECT_EQ(g_AcceptedObjectBehindSource, 1);
    host::test::ResetScripts();
  }
  drums->pi_Length = length;
}

}  // namespace
