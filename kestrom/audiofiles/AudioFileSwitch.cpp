/*
 * Carries each file's open state across the switch in the record's own flags: closing sets
 * kClosedForSwitch on the records it closed, and reopening acts on those marks. Both passes walk a
 * list of ids taken beforehand and fetch the record anew for each id. Reopening ends by marking
 * the streams and raising one pending flag, which callers can lower through the returned
 * reference.
 */
#include "kestrom/audiofiles/AudioFileSwitch.h"

#include <algorithm>
#include <vector>

#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/platform/Files.h"

namespace AF = AudioFileField;

namespace {

bool gReopenPending = false;

// Every record of the table, whether the list's chain reaches it yet or not.
std::vector<int32_t> FileIds() {
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < AudioFileCount(); id += 4)
    if (GetAudioFile(id)) ids.push_back(id);
  return ids;
}

int32_t OpenRecordFile(uint8_t* record, bool write) {
  FileSpec spec{};
  AudioFileSpecOf(&spec, record);
  FileRef ref = 0;
  const int32_t e = write ? FSpOpenRW(&spec, &ref) : FSpOpenRead(&spec, &ref);
  if (e == 0) SetAF16(record, AF::FileRef, ref);
  return e;
}

}  // namespace

bool& StreamReopenPending() { return gReopenPending; }

int32_t CloseAllAudioFiles() {
  int32_t closed = 0;
  for (int32_t id : FileIds()) {
    // Fetched again by id, since an earlier record pointer may have moved.
    uint8_t* r = GetAudioFile(id);
    if (!r || AF16(r, AF::FileRef) == 0) continue;
    CloseAudioFile(r);
    r[AF::Flags] |= kClosedForSwitch;
    ++closed;
  }
  return closed;
}

int32_t ReopenAllAudioFiles() {
  int32_t changed = 0;
  for (int32_t id : FileIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!r || !(r[AF::Flags] & kClosedForSwitch)) continue;
    // Cleared before the open, so a file that cannot be opened is not tried again next time.
    r[AF::Flags] &= static_cast<uint8_t>(~kClosedForSwitch);
    // A file made read-only meanwhile is still read.
    if (OpenRecordFile(r, true) != 0 && OpenRecordFile(r, false) != 0) continue;
    int32_t size = 0;
    if (GetEOF(static_cast<FileRef>(AF16(r, AF::FileRef)), &size) != 0 || size == AF32(r, AF::FileSize)) continue;
    SetAF32(r, AF::FileSize, size);
    // The frames the data holds behind its header.
    const int32_t frameBytes = std::max(1, AF16(r, AF::Channels) * BytesPerSample(AF16(r, AF::Bits)));
    // A size of 4044 with data at 44 and 4 bytes per frame gives 1000 frames.
    SetAF32(r, AF::Frames, std::max(0, size - AF32(r, AF::DataOffset)) / frameBytes);
    changed += ValidateRegions(r);
  }
  ReopenStreamsLater();
  return changed;
}

void ReopenStreamsLater() {
  for (int32_t id : FileIds())
    if (uint8_t* r = GetAudioFile(id)) r[AF::Flags] |= kReopenStreams;
  gReopenPending = true;
}
