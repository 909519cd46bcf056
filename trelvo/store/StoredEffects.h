// Effect chains and plug-in graphs as the project files carry them. Until
// the effects themselves can be built here, a chain read from a LIST "AUFX"
// is kept in its stored form, and a plug-in graph stream ("nodx", "1tdx",
// "2tdx", "nmdx", "2mdx" and their older ids) as its bytes, so that both
// survive a save.
#pragma once

#include <vector>

#include "host/base/Types.h"
#include "host/mm/Mmio.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/media/FilterGraphs.h"

class RiffWriter;
class RiffReader;
struct MixerChannel;

// A chain kept as the content of its LIST "AUFX" (after the list type).
// It plays as an empty chain (its input passes unchanged).
class CStoredEffectChain : public CAudioEffChain {
 public:
  // A new instance keeps the stored form; other flags share this one.
  CAudioEffect* DuplicateEffect(DWORD flags) override;
  std::vector<BYTE> sec_Data;
};

// A plug-in graph kept as its stream.
class StoredFilterGraph : public FilterGraph {
 public:
  std::vector<BYTE> sfg_Stream;
};

// Chain arrays of objects and mixer channels hold two slots (class 27).
constexpr LONG kEffectChainSlots = 2;
constexpr LONG kChainArrayMemType = 27;

// The effect chain list writer: LIST "AUFX" of the chains in the slots; 1
// when there is nothing to write or the list was written, 0 on failure.
int WriteEffectChainList(RiffWriter& out, CAudioEffChain* const* chains, LONG count);
// The effect chain list reader: the chains of the list replace those in the
// slot array (a new array of two slots is made when there is none). Nonzero
// when chains were read.
int ReadEffectChainList(RiffReader& in, const MMCKINFO& list, CAudioEffChain*** chains, LONG* count);
// Frees the chains of a mixer channel and their array.
void FreeMixerChannelChains(MixerChannel* channel);

// Writes the graph as the chunk `id` when it is there; 1, or 0 on failure.
int WriteFilterGraphChunk(RiffWriter& out, FOURCC id, const FilterGraph* graph);
// Replaces the graph in the holder by the one the chunk holds. 1, or 0 when
// the chunk cannot be read.
int ReadFilterGraphChunk(RiffReader& in, const MMCKINFO& chunk, FilterGraph** holder);
