/*
 * Carries effect chains and plug-in graphs from a loaded project to the next save as raw bytes,
 * without interpreting them. The reader packs the whole content of a list into one stored chain in
 * slot 0; the writer finds such chains by their class and puts the same bytes back into a new
 * list. Graphs go the same way through a single chunk. Both readers finish reading before they
 * touch what the caller holds, so a failed read leaves the old chain or graph in place.
 */
#include "trelvo/store/StoredEffects.h"

#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/RiffChunks.h"

namespace {

constexpr FOURCC kAufx = MakeFourcc("AUFX");

void FreeChains(CAudioEffChain*** chains, LONG* count) {
  if (!*chains) return;
  for (LONG i = 0; i < *count; ++i)
    if ((*chains)[i]) (*chains)[i]->CloseEffect();
  MyGlobalFree(*chains, static_cast<LONG>(*count * sizeof(CAudioEffChain*)), kChainArrayMemType);
  *chains = nullptr;
  *count = 0;
}

}  // namespace

CAudioEffect* CStoredEffectChain::DuplicateEffect(DWORD flags) {
  // Flag 4, or 0x20 while a backup exists, makes a separate instance with its own copy of the
  // bytes; other requests go to the base class.
  if (!(flags & 4) && !((flags & 0x20) && HasBackup())) return CAudioEffChain::DuplicateEffect(flags);
  auto* copy = new (std::nothrow) CStoredEffectChain;
  if (copy) copy->sec_Data = sec_Data;
  return copy;
}

int WriteEffectChainList(RiffWriter& out, CAudioEffChain* const* chains, LONG count) {
  if (!chains) return 1;
  for (LONG i = 0; i < count; ++i) {
    // Only chains kept in their stored form are written; a chain that the
    // effect layer built has no stored form here.
    auto* stored = dynamic_cast<const CStoredEffectChain*>(chains[i]);
    if (!stored) continue;
    if (!out.BeginList(kAufx) || !out.Write(stored->sec_Data.data(), static_cast<LONG>(stored->sec_Data.size())) ||
        !out.End())
      return 0;
  }
  return out.Ok() ? 1 : 0;
}

int ReadEffectChainList(RiffReader& in, const MMCKINFO& list, CAudioEffChain*** chains, LONG* count) {
  if (!chains || !count || list.cksize < 4) return 0;
  auto* chain = new CStoredEffectChain;
  // The chunk size counts the four bytes of the list type, so a size of 20 leaves 16 bytes to
  // keep, read from offset 4. A size of 4 gives an empty chain.
  chain->sec_Data.resize(list.cksize - 4);
  if (!in.ReadAt(list, 4, chain->sec_Data.data(), static_cast<LONG>(chain->sec_Data.size()))) {
    chain->CloseEffect();
    return 0;
  }
  if (!*chains) {
    auto* slots = static_cast<CAudioEffChain**>(
        MyGlobalAlloc(static_cast<LONG>(kEffectChainSlots * sizeof(CAudioEffChain*)), kChainArrayMemType));
    if (!slots) {
      chain->CloseEffect();
      return 0;
    }
    for (LONG i = 0; i < kEffectChainSlots; ++i) slots[i] = nullptr;
    *chains = slots;
    *count = kEffectChainSlots;
  }
  // The chains read replace all the slots held.
  for (LONG i = 0; i < *count; ++i) {
    if ((*chains)[i]) (*chains)[i]->CloseEffect();
    (*chains)[i] = nullptr;
  }
  (*chains)[0] = chain;
  return 1;
}

void FreeMixerChannelChains(MixerChannel* channel) {
  if (channel) FreeChains(&channel->mc_Chains, &channel->mc_ChainCount);
}

int WriteFilterGraphChunk(RiffWriter& out, FOURCC id, const FilterGraph* graph) {
  auto* stored = dynamic_cast<const StoredFilterGraph*>(graph);
  // The cast also yields null for a null graph, so having no stored graph counts as success.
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
