#include "trelvo/engine/RecordCache.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "trelvo/engine/DiskCache.h"
#include "host/kernel/Files.h"
#include "host/mm/Mmio.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"

namespace {

struct Entry {
  SampleInfo* channel;
  LONGLONG position;
  std::vector<BYTE> data;
};

struct ChannelState {
  LONGLONG waiting = 0;
  LONGLONG writtenFrames = -1;
  bool failed = false;
};

// The list lock of the cache: entries and waiting counters change only under it.
std::mutex gListMutex;
std::list<Entry> gEntries;
std::unordered_map<SampleInfo*, ChannelState> gChannels;
LONGLONG gWaiting = 0;
LONGLONG gPeak = 0;
// One run at a time writes to the take files (the cache thread or a flush).
std::mutex gRunMutex;
std::vector<BYTE> gWriteBuffer;

// The free space of the take file's folder, asked through the system's file
// layer (the path is a system path).
LONGLONG DefaultFreeSpace(const char* path) {
  std::string folder = path ? path : "";
  const size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
  ULARGE_INTEGER free{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceEx(folder.c_str(), &free, &total, &totalFree)) return -1;
  return static_cast<LONGLONG>(free.QuadPart);
}
FreeDiskSpaceProc gFreeSpace = DefaultFreeSpace;

LONG FrameBytes(const SampleInfo* si) {
  LONG bps = si->si_FileBytesPerSample > 0 ? si->si_FileBytesPerSample : (si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 2);
  return bps * (si->si_Channels > 0 ? si->si_Channels : 1);
}

// Writes bytes through the ordinary sample write; true when all went out.
bool WriteThrough(SampleInfo* si, const BYTE* data, LONG bytes, LONGLONG position) {
  LONG done = 0;
  while (done < bytes) {
    LONG put = WriteSampleData(si, data + done, position + done, bytes - done, 1);
    if (put <= 0) return false;
    done += put;
  }
  return true;
}

// Keeps the WAV header of a take file valid for what is on disk, so that a
// take broken off by a crash stays readable.
void UpdateWaveHeader(SampleInfo* si, LONGLONG dataEnd) {
  SampleFileRecord* rec = si->si_Extension;
  if (!rec || !(si->si_Flags & SI_WAV_FILE) || rec->sf_PartCount > 1 || !rec->sf_Handle) return;
  if (rec->sf_DataOffset < 12 || dataEnd + rec->sf_DataOffset > 0x7FFFFFFF) return;
  CPageLock lock;
  if (!lock.IsHeld()) return;
  BYTE size[4];
  auto put = [&](DWORD v) {
    size[0] = static_cast<BYTE>(v);
    size[1] = static_cast<BYTE>(v >> 8);
    size[2] = static_cast<BYTE>(v >> 16);
    size[3] = static_cast<BYTE>(v >> 24);
  };
  // Only ever grows: a header a finished save wrote stays as it is.
  const LONG sizeAt = rec->sf_DataOffset - 4;
  BYTE old[4] = {};
  if (mmioSeek(rec->sf_Handle, sizeAt, SEEK_SET) != sizeAt || MyMmioReadPlain(rec->sf_Handle, old, 4) != 4) return;
  const DWORD have = static_cast<DWORD>(old[0] | (old[1] << 8) | (old[2] << 16) | (static_cast<DWORD>(old[3]) << 24));
  if (have >= static_cast<DWORD>(dataEnd)) return;
  put(static_cast<DWORD>(dataEnd));
  if (mmioSeek(rec->sf_Handle, sizeAt, SEEK_SET) != sizeAt) return;
  MyMmioWrite(rec->sf_Handle, size, 4, rec->sf_Name, 0);
  put(static_cast<DWORD>(rec->sf_DataOffset + dataEnd - 8));
  if (mmioSeek(rec->sf_Handle, 4, SEEK_SET) != 4) return;
  MyMmioWrite(rec->sf_Handle, size, 4, rec->sf_Name, 0);
  mmioFlush(rec->sf_Handle, 0);
}

// Writes the run of one channel; with gRunMutex held.
int WriteRunOf(SampleInfo* channel) {
  LONGLONG start = 0, end = 0;
  {
    std::lock_guard<std::mutex> lock(gListMutex);
    auto it = gChannels.find(channel);
    if (it == gChannels.end() || it->second.waiting <= 0 || !channel->si_Extension) return 0;
    if (gWriteBuffer.size() < static_cast<size_t>(kRecordRunBytes)) gWriteBuffer.assign(kRecordRunBytes, 0);
    size_t used = 0;
    bool first = true;
    for (auto e = gEntries.begin(); e != gEntries.end();) {
      if (e->channel != channel) {
        ++e;
        continue;
      }
      if (!first && e->position != end) break;
      if (!first && used + e->data.size() > gWriteBuffer.size()) break;
      if (first && e->data.size() > gWriteBuffer.size()) gWriteBuffer.resize(e->data.size());
      if (first) start = end = e->position;
      std::memcpy(gWriteBuffer.data() + used, e->data.data(), e->data.size());
      used += e->data.size();
      end += static_cast<LONGLONG>(e->data.size());
      it->second.waiting -= static_cast<LONGLONG>(e->data.size());
      gWaiting -= static_cast<LONGLONG>(e->data.size());
      first = false;
      e = gEntries.erase(e);
    }
    if (first) return 0;
  }
  bool ok = WriteThrough(channel, gWriteBuffer.data(), static_cast<LONG>(end - start), start);
  if (ok) UpdateWaveHeader(channel, end);
  std::lock_guard<std::mutex> lock(gListMutex);
  ChannelState& state = gChannels[channel];
  if (!ok) {
    state.failed = true;
    return 0;
  }
  state.writtenFrames = std::max(state.writtenFrames, end / FrameBytes(channel));
  return 1;
}

SampleInfo* BusiestChannel() {
  std::lock_guard<std::mutex> lock(gListMutex);
  SampleInfo* best = nullptr;
  LONGLONG most = 0;
  for (auto& [si, state] : gChannels)
    if (state.waiting > most) {
      most = state.waiting;
      best = si;
    }
  return best;
}

}  // namespace

void SetFreeDiskSpaceProc(FreeDiskSpaceProc proc) { gFreeSpace = proc ? proc : DefaultFreeSpace; }

int WriteToRecordCache(SampleInfo* channel, const void* data, LONG bytes, LONGLONG position) {
  if (!channel || !data || bytes <= 0 || position < 0) return 0;
  LONGLONG waitingHere = 0;
  LONGLONG waitingAll = 0;
  {
    std::lock_guard<std::mutex> lock(gListMutex);
    ChannelState& state = gChannels[channel];
    if (state.failed) return 0;
    waitingHere = state.waiting;
    waitingAll = gWaiting;
  }
  if (channel->si_Extension) {
    LONGLONG space = gFreeSpace(channel->si_Extension->sf_Name);
    if (space >= 0 && waitingHere + bytes > space - 1024) return 0;
  }
  if (waitingAll > kRecordCacheLimit) {
    // Too much waits: this buffer goes to disk now, after what waits for its channel.
    std::lock_guard<std::mutex> run(gRunMutex);
    while (WriteRunOf(channel)) {
    }
    if (!channel->si_Extension || !WriteThrough(channel, static_cast<const BYTE*>(data), bytes, position)) {
      std::lock_guard<std::mutex> lock(gListMutex);
      gChannels[channel].failed = true;
      return 0;
    }
    UpdateWaveHeader(channel, position + bytes);
    std::lock_guard<std::mutex> lock(gListMutex);
    ChannelState& state = gChannels[channel];
    state.writtenFrames = std::max(state.writtenFrames, (position + bytes) / FrameBytes(channel));
    return 1;
  }
  Entry entry;
  entry.channel = channel;
  entry.position = position;
  try {
    entry.data.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + bytes);
  } catch (const std::bad_alloc&) {
    WriteCrashLog("Record Abort - No Memory for RecordCache", 1);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(gListMutex);
    gEntries.push_back(std::move(entry));
    gChannels[channel].waiting += bytes;
    gWaiting += bytes;
    gPeak = std::max(gPeak, gWaiting);
  }
  WakeCacheThread();
  return 1;
}

int WriteRecordCacheRun() {
  std::lock_guard<std::mutex> run(gRunMutex);
  SampleInfo* channel = BusiestChannel();
  if (!channel) return 0;
  return WriteRunOf(channel);
}

// Drops every entry that waits for `channel` and, under the same list lock,
// its channel record: forgotten, or kept with nothing waiting.
static void DropWaitingEntries(SampleInfo* channel, bool forget) {
  std::lock_guard<std::mutex> lock(gListMutex);
  for (auto e = gEntries.begin(); e != gEntries.end();) {
    if (e->channel == channel) {
      gWaiting -= static_cast<LONGLONG>(e->data.size());
      e = gEntries.erase(e);
    } else {
      ++e;
    }
  }
  if (forget)
    gChannels.erase(channel);
  else
    gChannels[channel].waiting = 0;
}

void FlushRecordCache() {
  // The cache thread may be in the middle of a run: waiting for its idle
  // state only shortens the flush; the run lock below makes it complete.
  WaitForCacheIdle(1000);
  for (;;) {
    std::lock_guard<std::mutex> run(gRunMutex);
    SampleInfo* channel = BusiestChannel();
    if (!channel) break;
    if (!WriteRunOf(channel)) {
      // A failed channel drops what waits for it: its take ends with what is on disk.
      DropWaitingEntries(channel, false);
    }
  }
  std::lock_guard<std::mutex> run(gRunMutex);
  std::vector<BYTE>().swap(gWriteBuffer);
}

void FlushProjectRecordCache(ProjektInfo* project) {
  if (!project) return;
  std::lock_guard<std::mutex> run(gRunMutex);
  for (auto* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    while (WriteRunOf(si)) {
    }
}

void ForgetRecordChannel(SampleInfo* channel) {
  std::lock_guard<std::mutex> run(gRunMutex);
  while (WriteRunOf(channel)) {
  }
  DropWaitingEntries(channel, true);
}

LONGLONG RecordCacheWaitingBytes() {
  std::lock_guard<std::mutex> lock(gListMutex);
  return gWaiting;
}

LONGLONG RecordCacheChannelWaiting(SampleInfo* channel) {
  std::lock_guard<std::mutex> lock(gListMutex);
  auto it = gChannels.find(channel);
  return it == gChannels.end() ? 0 : it->second.waiting;
}

LONGLONG RecordCachePeakBytes() {
  std::lock_guard<std::mutex> lock(gListMutex);
  return gPeak;
}

void ResetRecordCacheStatistics() {
  std::lock_guard<std::mutex> lock(gListMutex);
  gPeak = gWaiting;
}

LONGLONG RecordCacheWrittenFrames(SampleInfo* channel) {
  std::lock_guard<std::mutex> lock(gListMutex);
  auto it = gChannels.find(channel);
  return it == gChannels.end() ? -1 : it->second.writtenFrames;
}

bool RecordCacheChannelFailed(SampleInfo* channel) {
  std::lock_guard<std::mutex> lock(gListMutex);
  auto it = gChannels.find(channel);
  return it != gChannels.end() && it->second.failed;
}
