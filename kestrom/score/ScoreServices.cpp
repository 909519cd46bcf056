/*
 * Keeps the score editor's work buffers in a static table that stays null until AllocScoreBuffers
 * fills it, and turns the signature records of a Kalvid import into imported song globals.
 */
#include "kestrom/score/ScoreServices.h"

#include <algorithm>

#include "kestrom/platform/Memory.h"
#include "kestrom/song/KalvidImport.h"
#include "kestrom/song/SmfImport.h"

namespace {
constexpr int32_t kSizes[kScoreBufferCount] = {512, 768, 100, 160, 1024};
Ptr gBuffers[kScoreBufferCount] = {};
}  // namespace

bool AllocScoreBuffers() {
  bool ok = true;
  // A filled slot is kept, so a repeated call retries just the ones still null; one failure does
  // not stop the rest.
  for (int i = 0; i < kScoreBufferCount; ++i)
    if (!gBuffers[i] && !(gBuffers[i] = NewPtrClear(kSizes[i]))) ok = false;
  return ok;
}

uint8_t* ScoreBuffer(int index) {
  return index >= 0 && index < kScoreBufferCount ? reinterpret_cast<uint8_t*>(gBuffers[index]) : nullptr;
}

int32_t ScoreBufferSize(int index) { return index >= 0 && index < kScoreBufferCount ? kSizes[index] : 0; }

void ImportKalvidSignatures() {
  // Indexed by half of the record's byte 5, modulo 5: a byte of 6 gives index 3, so the value 5.
  static const int kDenominators[5] = {2, 3, 4, 5, 1};
  const int64_t first = KalvidRecords(15);
  // Leading records with the top bit set are passed over; a negative record number ends both
  // loops.
  int64_t r = first;
  while (r >= 0 && !KalvidEndRecord(r) && (KalvidByte(r) & 0x80)) r += kKalvidRecord;
  for (; r >= 0 && !KalvidEndRecord(r); r = KalvidNextRecord(r)) {
    if ((KalvidByte(r + 1) & 0xF0) != 0x70) continue;
    const int32_t position = std::min(KalvidPosition(KalvidRecordStep(r)), kSmfLastPosition) & ~0xFF;
    if (KalvidByte(r) == '7')
      ImportedGlobals().push_back({ImportedGlobal::kTimeSignature, position, KalvidByte(r + 4) / 2,
                                   kDenominators[(KalvidByte(r + 5) / 2) % 5], {}});
    else if (KalvidByte(r) == '8')
      ImportedGlobals().push_back({ImportedGlobal::kKeySignature, position, KalvidByte(r + 4) / 2, 0, {}});
  }
}
