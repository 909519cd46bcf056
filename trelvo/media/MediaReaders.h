// Media readers: sources whose samples are decoded on demand (compressed
// audio files standing in for a channel's sample file). A reader delivers
// the channel's samples, converted to its format, by frame position.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;
struct SampleFileRecord;

class CMediaReader {
 public:
  virtual ~CMediaReader() = default;
  // Reads up to `byteCount` bytes of converted samples from frame `framePos`
  // on; returns the bytes read, 0 (or less) on failure or at the end.
  virtual LONG ReadSamples(void* buffer, LONGLONG framePos, LONG byteCount) = 0;
};

// Reads through `reader`; returns the bytes read, or 0 without a reader or
// on failure.
LONG ReadFromReader(CMediaReader* reader, void* buffer, LONGLONG framePos, LONG byteCount);

// Opens a new reader for the compressed source of channel `si` (its file
// record `record`, the channel's when null) and stores it in the record,
// deleting the one kept there. Returns 1 when the channel has a reader again.
int ReopenProjectReader(ProjektInfo* project, SampleInfo* si, SampleFileRecord* record, int hint);
