#include "trelvo/AudioEffects/ModuleChains.h"

#include <algorithm>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/ProjectChains.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

struct ChainRow {
  LONG key;
  CAudioEffChain* chain;
  LONG count;
  LONG types[5];
};

// Twenty rows; the unused ones are free (key 0).
ChainRow g_Rows[20] = {
    {MODULE_KEY_EQUALIZER, nullptr, 1, {101}},   {MODULE_KEY_DYNAMICS, nullptr, 1, {84}},
    {MODULE_KEY_STEREO, nullptr, 1, {171}},      {MODULE_KEY_DENOISER, nullptr, 1, {200}},
    {MODULE_KEY_DEHISSER, nullptr, 1, {201}},    {MODULE_KEY_ECHO, nullptr, 2, {24, 46}},
};

int g_EditorAnswer = -1;

// The noise family lives in its compound: the compound is built and every
// member but the wanted one is bypassed.
CAudioEffChain* BuildChain(const ChainRow& row) {
  if (row.count != 1) return CreateAudioEffChain(row.types, row.count);
  const LONG type = row.types[0];
  if (type < 200 || type > 202) return CreateAudioEffChain(row.types, 1);
  const LONG compound = EFFECT_NOISE_COMPOUND;
  CAudioEffChain* chain = CreateAudioEffChain(&compound, 1);
  if (!chain) return nullptr;
  chain->BeginIteration();
  CAudioEffect* c = chain->FindFirstEff(4, 0);
  chain->EndIteration();
  if (CAudioEffChain* members = AsChain(c)) {
    members->BeginIteration();
    for (CAudioEffect* m = members->FindFirstEff(4, 0); m; m = members->FindNextEff(4, 0))
      if (m->GetEffectType() != type) m->SwitchBypass(1, 0, 0);
    members->EndIteration();
  }
  return chain;
}

ChainRow* RowOf(LONG key) {
  for (ChainRow& r : g_Rows)
    if (r.key == key || r.key == 0) return r.key == key ? &r : nullptr;
  return nullptr;
}

// The module's editor on its first effect, switched on and out of bypass:
// true when it ended with OK.
bool RunModuleEditor(CAudioEffect* first) {
  if (!first->CheckOn(0)) first->SwitchOn(1, 0, 0);
  if (first->CheckBypass(0)) first->SwitchBypass(0, 0, 0);
  if (g_EditorAnswer >= 0) return g_EditorAnswer == 1;
  return RunEffectEditor(first, 0) == 2;
}

}  // namespace

CAudioEffChain** GetRealtimeChain(LONG key, int create) {
  ChainRow* row = RowOf(key);
  if (!row) return nullptr;
  if (!row->chain && create) row->chain = BuildChain(*row);
  return row->chain ? &row->chain : nullptr;
}

LONG GetRealtimeChainTypes(LONG key, const LONG** types) {
  ChainRow* row = RowOf(key);
  if (types) *types = row ? row->types : nullptr;
  return row ? row->count : 0;
}

void FreeRealtimeChains() {
  for (ChainRow& r : g_Rows)
    if (r.chain) {
      r.chain->CloseEffect();
      r.chain = nullptr;
    }
}

int ApplyModuleChain(ProjektInfo* destination, ProjektInfo* source, CAudioEffChain** chain, LONG start, LONG end,
                     LONG position) {
  if (!source || source->pi_Type != PROJECT_WAVE || !chain || !*chain || end <= start) return OFFLINE_NOTHING;
  if (!destination) destination = source;
  // A zeroed object over the range that plays plainly (factor 1, no
  // resampling) through the module's chain; the chain stays the module's.
  PlayListEntry o{};
  o.ple_PI = source;
  o.ple_SI = FirstEntry<SampleInfo>(&source->pi_Channels);
  o.ple_SourceStart = start;
  o.ple_StartZeit = 0;
  o.ple_EndZeit = end - start;
  o.ple_RateFactor = 1.0f;
  o.ple_SourceRateFactor = 1.0f;
  o.ple_Volume = 65535;
  o.ple_FXChains = chain;
  o.ple_FXChainCount = 1;
  const int r = ApplyObjectEffects(destination, &o, 0, position);
  o.ple_FXChains = nullptr;
  o.ple_FXChainCount = 0;
  return r;
}

CAudioEffChain** ConfirmModuleChain(LONG key) {
  CAudioEffChain** chain = GetRealtimeChain(key, 1);
  if (!chain) return nullptr;
  (*chain)->BeginIteration();
  CAudioEffect* first = (*chain)->FindFirstEff(4, 0);
  // The noise family's chain holds its compound, which has no editor of its
  // own: the module's editor is its wanted member's.
  const LONG* types = nullptr;
  if (first && first->GetEffectType() == EFFECT_NOISE_COMPOUND && GetRealtimeChainTypes(key, &types) == 1)
    first = (*chain)->FindFirstEff(types[0], 0);
  (*chain)->EndIteration();
  return first && RunModuleEditor(first) ? chain : nullptr;
}

int RunModuleChainOffline(ProjektInfo* project, LONG key) {
  if (!project || !IsValidWaveProject(project) || project->pi_Length <= 0) return 0;
  g_KeepRunning = 1;
  StopPlayback(1);
  // The range, or the whole project without marking it.
  const RangeInfo& range = project->pi_RangeInfo;
  LONG start = std::max<LONG>(0, std::min(range.ri_Left, range.ri_Right));
  LONG end = std::min(std::max(range.ri_Left, range.ri_Right), project->pi_Length);
  if (start >= end) {
    start = 0;
    end = project->pi_Length;
  }
  CAudioEffChain** chain = ConfirmModuleChain(key);
  if (!chain) return 0;
  if (!CheckProjectWritable(project, 1, 0)) return 0;
  g_KeepRunning = 1;
  AddUndoStep(project, start, end, start, end, UNDO_REPLACE, 200, 1);
  if (g_KeepRunning.load() == 0) {
    g_KeepRunning = 1;
    return 0;
  }
  const int r = ApplyModuleChain(project, project, chain, start, end, start);
  g_KeepRunning = 1;
  if (r == OFFLINE_DONE || r == OFFLINE_ENDED_EARLY) {
    project->pi_Edited = 1;
    RedrawProject(project);
  }
  return r == OFFLINE_DONE ? 1 : 0;
}

namespace trelvo::test {
void SetModuleEditorAnswer(int answer) { g_EditorAnswer = answer; }
}  // namespace trelvo::test
