/*
 * Reads the bytes that follow the sample data of a WAV file into a buffer held by the channel's
 * file record, and duplicates such buffers from one wave project to another. Both functions fill
 * the new buffer before they free the old one, so a failed allocation or read leaves the earlier
 * bytes in place. sf_KeptBytes must match the buffer, because it is handed back when the memory is
 * freed.
 */
#include "trelvo/arrange/WaveTailChunks.h"

#include <cstring>

#include "host/base/Strings.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"

namespace {
constexpr LONG kKeptChunkClass = 9;
constexpr LONG kMaxKeptBytes = 1 << 20;
constexpr int kMaxChunks = 1000;
}  // namespace

int KeepWaveTailChunks(SampleInfo* si, HMMIO file) {
  if (!si || !si->si_Extension) return 0;
  SampleFileRecord* rec = si->si_Extension;
  bool own = false;
  if (!file) {
    // Without a handle from the caller the channel's own file is opened here and closed at the
    // end; a handle passed in stays open, but its position moves.
    char name[MAX_PATH];
    lstrcpyn(name, rec->sf_Name, MAX_PATH);
    file = MyMmioOpen(name, MMIO_READ, 0);
    own = true;
  }
  if (!file) return 0;
  int result = 0;
  MMCKINFO riff{};
  mmioSeek(file, 0, SEEK_SET);
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
    result = 1;
    LONG riffEnd = static_cast<LONG>(riff.dwDataOffset + riff.cksize);
    LONG dataEnd = -1;
    for (int i = 0; i < kMaxChunks; ++i) {
      MMCKINFO ck{};
      if (mmioDescend(file, &ck, &riff, 0) != MMSYSERR_NOERROR) break;
      // RIFF chunks are padded to an even size, so a cksize of 7 moves the end on by 8 bytes.
      if (ck.ckid == mmioFOURCC('d', 'a', 't', 'a')) dataEnd = static_cast<LONG>(ck.dwDataOffset + ck.cksize + (ck.cksize & 1));
      if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR) break;
    }
    LONG fileEnd = mmioSeek(file, 0, SEEK_END);
    // The size in the RIFF header may promise more than the file holds, so the smaller end limits
    // the read.
    LONG end = riffEnd < fileEnd ? riffEnd : fileEnd;
    LONG bytes = dataEnd >= 0 ? end - dataEnd : 0;
    if (bytes > 0 && bytes < kMaxKeptBytes) {
      auto* buffer = static_cast<BYTE*>(MyGlobalAlloc(bytes, kKeptChunkClass, 0));
      if (buffer && mmioSeek(file, dataEnd, SEEK_SET) == dataEnd && mmioRead(file, reinterpret_cast<HPSTR>(buffer), bytes) == bytes) {
        if (rec->sf_KeptChunks) MyGlobalFree(rec->sf_KeptChunks, rec->sf_KeptBytes, kKeptChunkClass);
        rec->sf_KeptChunks = buffer;
        rec->sf_KeptBytes = bytes;
      } else if (buffer) {
        MyGlobalFree(buffer, bytes, kKeptChunkClass);
      }
    }
  }
  if (own) MyMmioClose(file);
  return result;
}

void CopyTrailingChunks(ProjektInfo* source, ProjektInfo* destination) {
  if (!source || !destination || source->pi_Type != PROJECT_WAVE || destination->pi_Type != PROJECT_WAVE) return;
  SampleInfo* to = FirstEntry<SampleInfo>(&destination->pi_Channels);
  // Channels pair up by their order, and the walk ends with the shorter list.
  for (SampleInfo* from = FirstEntry<SampleInfo>(&source->pi_Channels); from && to;
       from = NextEntry(from), to = NextEntry(to)) {
    const SampleFileRecord* a = from->si_Extension;
    SampleFileRecord* b = to->si_Extension;
    if (!a || !b || !a->sf_KeptChunks || a->sf_KeptBytes <= 0) continue;
    auto* buffer = static_cast<BYTE*>(MyGlobalAlloc(a->sf_KeptBytes, kKeptChunkClass, 0));
    if (!buffer) continue;
    std::memcpy(buffer, a->sf_KeptChunks, static_cast<size_t>(a->sf_KeptBytes));
    if (b->sf_KeptChunks) MyGlobalFree(b->sf_KeptChunks, b->sf_KeptBytes, kKeptChunkClass);
    b->sf_KeptChunks = buffer;
    b->sf_KeptBytes = a->sf_KeptBytes;
  }
}
