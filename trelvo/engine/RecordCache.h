// The record cache: copies of filled record buffers that wait in memory
// until the cache thread writes them to the take files, channel by channel,
// in runs of consecutive buffers. When more than 8 MB wait, a buffer is
// written at once by the caller, so the memory in use stays bounded.
#pragma once

#include <cstddef>

#include "host/base/Types.h"

struct SampleInfo;
struct ProjektInfo;

constexpr LONGLONG kRecordCacheLimit = 0x800000;  // bytes waiting before buffers are written at once
constexpr LONG kRecordRunBytes = 0x80000;         // the write buffer of one run

// Accepts one record buffer for `channel` at the 64-bit byte position of its
// sample data: 1 when it was cached or written, 0 on refusal (no channel, no
// data, no room on the disk) or a write failure.
int WriteToRecordCache(SampleInfo* channel, const void* data, LONG bytes, LONGLONG position);
// Writes the run of the channel with the most waiting bytes; 0 when nothing
// waited (or the write failed, which marks the channel failed).
int WriteRecordCacheRun();
// Writes everything that waits, on the calling thread, and frees the write
// buffer. Never returns before every waiting entry is on disk.
void FlushRecordCache();
// Writes the waiting entries of every channel of one wave project.
void FlushProjectRecordCache(ProjektInfo* project);
// Forgets the bookkeeping of a channel (its waiting entries are written first).
void ForgetRecordChannel(SampleInfo* channel);

// Bytes waiting in total and for one channel.
LONGLONG RecordCacheWaitingBytes();
LONGLONG RecordCacheChannelWaiting(SampleInfo* channel);
// The largest total that waited since the last reset of the statistics.
LONGLONG RecordCachePeakBytes();
void ResetRecordCacheStatistics();
// The frame up to which the channel's data is on disk (-1 when never written).
LONGLONG RecordCacheWrittenFrames(SampleInfo* channel);
// Whether a write of the channel failed since it was first cached.
bool RecordCacheChannelFailed(SampleInfo* channel);

// The free bytes of the drive that holds `path` (-1 when unknown). Tests can
// replace the query.
typedef LONGLONG (*FreeDiskSpaceProc)(const char* path);
void SetFreeDiskSpaceProc(FreeDiskSpaceProc proc);
