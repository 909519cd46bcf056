/*
 * Copies and frees send tables, whose byte size follows from the count in their first four bytes,
 * and puts a track's effect block back to its defaults.
 */
#include "trelvo/skin/TrackSettings.h"

#include <cstring>

#include "trelvo/dsp/DynamicsCurve.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/store/Memory.h"

// Three entries take 3 x 12 + 4 = 40 bytes.
LONG SendTableBytes(LONG count) { return count * kSendEntryBytes + 4; }

LONG SendTableCount(const void* table) {
  if (!table) return 0;
  LONG count;
  std::memcpy(&count, table, sizeof count);
  return count;
}

void FreeSendTable(void** slot) {
  if (!slot || !*slot) return;
  MyGlobalFree(*slot, SendTableBytes(SendTableCount(*slot)), kSendTableMemType);
  *slot = nullptr;
}

// The slot's old pointer is overwritten without being freed, so a slot that owns a table goes
// through FreeSendTable first. A failed allocation leaves the slot null, and a count of 0 still
// gives a copy of 4 bytes.
void CopySendTable(void** slot, const void* source) {
  if (!slot) return;
  *slot = nullptr;
  const LONG count = SendTableCount(source);
  if (!source || count < 0) return;
  const LONG bytes = SendTableBytes(count);
  void* copy = MyGlobalAlloc(bytes, kSendTableMemType);
  if (!copy) return;
  std::memcpy(copy, source, static_cast<size_t>(bytes));
  *slot = copy;
}

void ResetTrackEffectBlock(TrackEffectBlock* block) {
  if (!block) return;
  FreeDynamicsCurve(&block->te_Dyn.db_Curve);
  SetCompressorDefaults(&block->te_Dyn);
  InitEqBands(block->te_Eq, 4);
  FreeEchoBuffers(&block->te_Echo, &block->te_Reverb);
  SetEchoDefaults(&block->te_Echo);
  block->te_Flags &= ~static_cast<DWORD>(TE_DISTORTION_ON | TE_ECHO_ON | TE_DYNAMICS_ON);
  block->te_Flags |= TE_EQ_BYPASSED;
  ResetReverb(&block->te_Reverb);
}
