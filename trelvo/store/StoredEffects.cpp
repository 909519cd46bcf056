#include "trelvo/store/StoredEffects.h"

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/EffectStorage.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/RiffChunks.h"

namespace {

void FreeChains(CAudioEffChain*** chains, LONG* count) {
  if (!*chains) return;
  for (LONG i = 0; i < *count; ++i)
    if ((*chains)[i]) (*chains)[i]->CloseEffect();
  MyGlobalFree(*chains, static_cast<LONG>(*count * sizeof(CAudioEffChain*)), kChainArrayMemType);
  *chains = nullptr;
  *count = 0;
}

// What a slot of a chain array holds of a stored effect: a chain as it is,
// a placeholder of an empty slot nothing, any other effect a chain of its
// own.
CAudioEffChain* AsSlotChain(CAudioEffect* e) {
  if (!e) return nullptr;
  if (e->GetEffectKind() == EFFECT_KIND_CHAIN) return static_cast<CAudioEffChain*>(e);
  if (e->GetEffectType() == 3) {
    e->CloseEffect();
    return nullptr;
  }
  auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  if (!chain || chain->AddEffect(e) != EFFECT_OK) {
    e->CloseEffect();
    if (chain) chain->CloseEffect();
    return nullptr;
  }
  return chain;
}

}  // namespace

int WriteEffectChainList(RiffWriter& out, CAudioEffChain* const* chains, LONG count) {
  if (!chains || count <= 0) return 1;
  std::vector<CAudioEffect*> slots(chains, chains + count);
  return SaveEffectSlots(&out, slots.data(), count) ? 1 : 0;
}

int ReadEffectChainList(RiffReader& in, const MMCKINFO& list, CAudioEffChain*** chains, LONG* count) {
  if (!chains || !count) return 0;
  const bool fresh = !*chains || *count <= 0;
  const LONG n = fresh ? kEffectChainSlots : *count;
  std::vector<CAudioEffect*> slots(static_cast<size_t>(n), nullptr);
  // The chains held are handed over: the framework releases them first.
  if (!fresh)
    for (LONG i = 0; i < n; ++i) {
      slots[i] = (*chains)[i];
      (*chains)[i] = nullptr;
    }
  const BOOL ok = LoadEffectSlots(&in, &list, slots.data(), n);
  LONG used = 0;
  for (LONG i = 0; i < n; ++i)
    if (slots[i]) used = i + 1;
  std::vector<CAudioEffChain*> read(static_cast<size_t>(n), nullptr);
  for (LONG i = 0; i < n; ++i) read[i] = AsSlotChain(slots[i]);
  if (fresh) {
    if (!ok || used == 0) return 0;
    auto* array = static_cast<CAudioEffChain**>(
        MyGlobalAlloc(static_cast<LONG>(used * sizeof(CAudioEffChain*)), kChainArrayMemType));
    if (!array) {
      for (CAudioEffChain* c : read)
        if (c) c->CloseEffect();
      return 0;
    }
    for (LONG i = 0; i < used; ++i) array[i] = read[i];
    *chains = array;
    *count = used;
    return 1;
  }
  for (LONG i = 0; i < n; ++i) (*chains)[i] = read[i];
  return ok ? 1 : 0;
}

void FreeMixerChannelChains(MixerChannel* channel) {
  if (channel) FreeChains(&channel->mc_Chains, &channel->mc_ChainCount);
}

int WriteFilterGraphChunk(RiffWriter& out, FOURCC id, const FilterGraph* graph) {
  auto* stored = dynamic_cast<const StoredFilterGraph*>(graph);
  if (!stored) return 1;
  return out.Chunk(id, stored->sfg_Stream.data(), static_cast<LONG>(stored->sfg_Stream.size())) ? 1 : 0;
}

int ReadFilterGraphChunk(RiffReader& in, const MMCKINFO& chunk, FilterGraph** holder) {
  if (!holder) return 0;
  auto* graph = new StoredFilterGraph;
  graph->sfg_Stream.resize(chunk.cksize);
  if (!in.ReadAt(chunk, 0, graph->sfg_Stream.data(), static_cast<LONG>(chunk.cksize))) {
    delete graph;
    return 0;
  }
  DestroyFilterGraph(holder, 1);
  *holder = graph;
  return 1;
}
