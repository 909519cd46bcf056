#include "trelvo/media/MediaReaders.h"

#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"

LONG ReadFromReader(CMediaReader* reader, void* buffer, LONGLONG framePos, LONG byteCount) {
  if (!reader || !buffer || byteCount <= 0 || framePos < 0) return 0;
  LONG n = reader->ReadSamples(buffer, framePos, byteCount);
  return n > 0 ? n : 0;
}

int ReopenProjectReader(ProjektInfo*, SampleInfo* si, SampleFileRecord* record, int) {
  if (!record && si) record = si->si_Extension;
  if (!record) return 0;
  // The reader kept in the record belongs to the file it was opened on.
  delete record->sf_Reader;
  record->sf_Reader = nullptr;
  record->sf_ReaderKind = 0;
  // A reader is chosen by the source file's extension; the program has no
  // reader kind for any extension, so the channel stays without one.
  return 0;
}
