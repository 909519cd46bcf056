// Set-up of the arrangement tests: the settings defaults and a main frame
// (from the project tests), a wave project whose channel the objects play,
// virtual projects with tracks, and objects placed on their tracks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/kernel/Memory.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/tests/ProjectFixture.h"

class ArrangeFixture : public ProjectFixture {
 protected:
  static constexpr LONG kWaveLength = 200000;

  void SetUp() override {
    ProjectFixture::SetUp();
    g_UndoFlags = kUndoFlagsDefault;
    g_Settings.Flags4 = 0;
    SetAutoFadePresetDefaults();
    SetEditedObject(nullptr, nullptr, 0);
    wave_ = MakeWave(kWaveLength);
    ASSERT_NE(wave_, nullptr);
    source_ = FirstEntry<SampleInfo>(&wave_->pi_Channels);
  }

  void TearDown() override {
    host::test::FailGlobalAllocs(0);
    GivePoolBack();
    // Virtual projects first: their objects give back their users counts.
    // (Deleting a VIP may close the projects it used.)
    for (auto it = projects_.rbegin(); it != projects_.rend(); ++it)
      if (IsValidVip(*it) || IsValidWaveProject(*it)) DeleteProjekt(*it);
    projects_.clear();
    ProjectFixture::TearDown();
  }

  // A RAM wave project of one stereo channel.
  ProjektInfo* MakeWave(LONG length) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
    std::strcpy(p.pp_Name, "source");
    ProjektInfo* w = CreateProjekt(&p);
    if (w) projects_.push_back(w);
    return w;
  }

  // A virtual project with `tracks` stereo tracks (project type 6).
  ProjektInfo* MakeVip(LONG tracks, LONG length = 1000000, const char* name = "arrangement") {
    ProjectParams p{};
    p.pp_Kind = PROJECT_VIP;
    p.pp_Channels = tracks;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = 16;
    p.pp_TemplateIndex = 6;
    std::strcpy(p.pp_Name, name);
    ProjektInfo* v = CreateProjekt(&p);
    if (v) {
      v->pi_RangeInfo.ri_StartChannel = v->pi_RangeInfo.ri_EndChannel = -1;
      projects_.push_back(v);
    }
    return v;
  }

  static SampleInfo* Track(ProjektInfo* p, int index) {
    SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
    for (int i = 0; t && i < index; ++i) t = NextEntry(t);
    return t;
  }

  // An object [start, end) on the track playing the source from
  // `sourceStart`; the track's overlaps are brought up to date.
  PlayListEntry* AddObject(SampleInfo* track, LONG start, LONG end, LONG sourceStart = 1000, DWORD flags = 0,
                           WORD group = 0) {
    PlayListEntry* o = PlaceObject(track, wave_, source_, start, end, sourceStart);
    if (!o) return nullptr;
    o->ple_LeftBorder = o->ple_SourceStart;
    o->ple_RightBorder = o->ple_SourceEnd;
    o->ple_Flags = flags;
    o->ple_Group = group;
    UpdateTrackOverlaps(nullptr, track);
    return o;
  }

  // Deletes every object of the track.
  static void ClearTrack(SampleInfo* track) {
    while (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects)) DeleteTrackObject(track, o);
  }

  static std::vector<PlayListEntry*> Objects(SampleInfo* track) {
    std::vector<PlayListEntry*> v;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) v.push_back(o);
    return v;
  }

  // Start and end of every object of a track, in list order.
  static std::vector<std::pair<LONG, LONG>> Spans(SampleInfo* track) {
    std::vector<std::pair<LONG, LONG>> v;
    for (PlayListEntry* o : Objects(track)) v.emplace_back(o->ple_StartZeit, o->ple_EndZeit);
    return v;
  }

  // Takes every free entry of the object pool and makes its growth fail, so
  // that the next CreatePlayListEntry returns null. The entries taken are
  // given back by GivePoolBack.
  void ExhaustPlayListPool(bool failGrowth = true) {
    while (g_GlobalInfo->gi_PlayListPool.ep_FreeCount > 0) held_.push_back(CreatePlayListEntry("TEST", __LINE__));
    if (failGrowth) host::test::FailGlobalAllocs(1000);
  }
  void GivePoolBack() {
    host::test::FailGlobalAllocs(0);
    for (PlayListEntry* e : held_) FreePlayListEntry(e);
    held_.clear();
    host::test::TakeMessageBoxRecords();
  }

  // The undo text of the newest snapshot without its time.
  static std::string NewestUndoName(ProjektInfo* p) {
    ProjektInfo* s = FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots);
    if (!s) return "";
    std::string t = s->pi_UndoText;
    return t.substr(0, t.find('\t'));
  }

  ProjektInfo* wave_ = nullptr;
  SampleInfo* source_ = nullptr;
  std::vector<ProjektInfo*> projects_;
  std::vector<PlayListEntry*> held_;
};
