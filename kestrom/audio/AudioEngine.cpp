/*
 * Builds and runs the mixing engine under an audio driver: channels sorted by kind into linked
 * lists, each with a ring of sample buffers, and the block sizes that tie driver, mixer and disk
 * together. Open sizes and allocates all of this and Close releases it. Setters look a channel up
 * by kind and index and change gains, routing or plug-ins; routing changes then rebuild the list
 * of channels that must sound live. For playback, Prepare empties the rings and starts the disk
 * reading, and Start waits for the first track buffers and mixes ahead. Errors pass through a
 * small queue that Poll empties.
 */
#include "kestrom/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/SamplerServices.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Preferences.h"

namespace {

// The highest disk block size that an Open has worked out so far. It is shared by the engines and
// never goes down, not even when an engine closes.
std::atomic<int32_t> gLargestDiskBlock{0};

struct CodeText {
  int32_t code;
  const char* text;
};
// Some codes share one text on purpose of lookup by code alone, so a text does not lead back to a
// single code.
const CodeText kTexts[] = {
    {-108, "Not enough memory"},
    {-10000, "Playlist is too dense."},
    {-10001, "Disk is too slow. (Prepare)"},
    {-10002, "Disk is too slow. (Write)"},
    {-10003, "Disk is too slow. (Read)"},
    {-10004, "Disk is too slow. (Record)"},
    {-10005, "Disk is too slow. (Record)"},
    {-10006, "Disk is too slow. (Bounce)"},
    {-10007, "Disk is too slow. (Bounce)"},
    {-10008, "Disk is too slow or|System Overload."},
    {-10009, "Disk is too slow or|System Overload."},
    {-10010, "Disk is too slow or|System Overload."},
    {-10011, "System Overload.|The audio engine was not able to|process all required data in time."},
    {-10012, "Too many interrupts."},
    {-10021, "Invalid Input Setting."},
    {-10108, "Not enough memory to open plug in."},
    {-10201, "No Driver selected."},
    {-10202, "Selected Driver not found."},
    {-10204, "Hardware already in use."},
    {-10304, "Can't open the input device.|Recording is disabled."},
    {-10701, "Feature not supported."},
    {-10702, "Hardware not found."},
    {-10703, "Hardware failure."},
    {-10704, "Hardware is busy."},
    {-10705, "System Overload.|(ORVU driver message)."},
    {-10706, "Parameter out of range."},
    {-10710, "Wrong ORVU version."},
    {-10711, "Unequal or non-constant I/O buffer size."},
    {-10712, "Pre-Start missing."},
    {-10713, "Varipitch value out range."},
};

void ClearSamples(void* destination, int32_t bytes) { std::memset(destination, 0, static_cast<size_t>(bytes)); }

// Rounds up to whole units: unit 1500 and least 2048 give (2048 + 1499) / 1500 = 2 units, so 3000.
// A unit of zero or less would divide badly and yields the plain minimum instead.
int32_t SmallestMultipleAtLeast(int32_t unit, int32_t least) { return unit <= 0 ? least : (least + unit - 1) / unit * unit; }

// A memory size for the alert: "12.5 MB" or "640 KB".
void FormatMemory(int64_t bytes, char* out, size_t size) {
  // From 1 MB on the value is rounded to a tenth. Below that it is rounded up to whole KB, so 1025
  // bytes read as "2 KB" and a small shortage never reads as 0.
  if (bytes >= 1024 * 1024) std::snprintf(out, size, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  else std::snprintf(out, size, "%lld KB", static_cast<long long>((bytes + 1023) / 1024));
}

}  // namespace

// A code that is not in the table gives null, so callers need a text of their own for that case.
const char* AudioErrorText(int32_t code) {
  for (const CodeText& t : kTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

// One unit, disk * 8, is a ring of two mono float buffers of one disk block. A track has a stereo
// ring and counts as two units; the constant 4 matches the two stereo busses. With a = b = 2, 16
// tracks and small blocks: (2 + 32 + 2 + 4) * 32768 * 8 + 262144 = 10747904 bytes.
int32_t EstimateAudioMemory(int32_t a, int32_t b, const EngineSettings* settings) {
  const int32_t tracks = settings ? settings->tracks : 0;
  const int32_t disk = settings && (settings->flags & kLargeDiskBlocks) ? 49152 : 32768;
  return (a + 2 * tracks + b + 4) * disk * 8 + 262144;
}

int32_t LargestDiskBlock() { return gLargestDiskBlock.load(); }

// ---- Interface defaults ----

int32_t AudioDriverInterface::Destroy() {
  // The object must come from new, and the caller's pointer is dead after this call.
  delete this;
  return 0;
}

int32_t AudioDriverInterface::GetChannelName(int32_t, int32_t, int32_t maxLen, char* out) {
  if (out && maxLen > 0) out[0] = 0;
  return 0;
}

int32_t AudioPlugInBase::GetUnitText(int32_t index, char* text) {
  if (text) {
    text[0] = 'U';
    // Gives a single digit, so the text is "U0" to "U9" for an index of 0 to 9. The caller's
    // buffer needs room for three bytes.
    text[1] = static_cast<char>('0' + index);
    text[2] = 0;
  }
  return 0;
}

// Keeps the rule that the entry at the write position carries the latest possible time. A reader
// that compares times then finds nothing due at the end of the queue, without looking at the write
// index.
void MidiEventQueue::Clear() {
  std::memset(this, 0, sizeof *this);
  entries[0].time = 0x7FFFFFFF;
}

bool MidiEventQueue::Append(const MidiQueueEntry& e) {
  // One slot stays free to tell full from empty, so 127 events fit. With read at 0 and write at
  // 127, next becomes 0 and the event is refused.
  const int32_t next = (write + 1) % 128;
  if (next == read) return false;
  entries[write] = e;
  // The end mark goes into the next slot before write moves there, so the slot at the write
  // position holds it at each stage.
  entries[next].time = 0x7FFFFFFF;
  write = next;
  return true;
}

// ---- Engine object ----

AudioEngine::AudioEngine() {
  for (int i = 0; i < 4; ++i) {
    jobs_[i].user = this;
    jobs_[i].tag = 7;
  }
}

// Inside a destructor this call reaches the engine's own Close, not an override. The derived part
// is already gone by now, so a driver class has to close its device in its own destructor.
AudioEngine::~AudioEngine() { Close(); }

// Returns zeroed memory, which NewChannel and MakePool rely on for the fields they leave alone.
// Null means either that the system has no memory or that the budget would be exceeded; a negative
// budget means no limit.
void* AudioEngine::Allocate(size_t bytes) {
  if (memoryBudget >= 0 && liveBytes_ + static_cast<int64_t>(bytes) > memoryBudget) return nullptr;
  void* p = ::operator new(bytes, std::nothrow);
  if (!p) return nullptr;
  std::memset(p, 0, bytes);
  liveBytes_ += static_cast<int64_t>(bytes);
  return p;
}

// Makes all buffers or none. The buffers hang together through link, with the one made last at the
// head. 32768 stereo frames need 32768 * 2 * 4 + 512 = 262656 bytes of samples per buffer.
AudioBuffer* AudioEngine::MakePool(int32_t count, int32_t frames, int32_t channels) {
  AudioBuffer* pool = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    auto* b = static_cast<AudioBuffer*>(Allocate(sizeof(AudioBuffer)));
    const int32_t bytes = frames * channels * 4 + 512;
    void* handle = b ? Allocate(static_cast<size_t>(bytes)) : nullptr;
    if (!handle) {
      // This buffer is not in the pool yet, so its header is released and taken off the count
      // separately.
      if (b) {
        ::operator delete(b);
        liveBytes_ -= static_cast<int64_t>(sizeof(AudioBuffer));
      }
      // Must come before FreePool, because the sum is read from the buffers themselves.
      liveBytes_ -= PoolBytes(pool);
      FreePool(pool);
      return nullptr;
    }
    b->handle = handle;
    b->capacity = bytes;
    b->sampleCount = frames * channels;
    b->frames = frames;
    // Marks a buffer that holds no part of the song; UpdateMeters passes over it.
    b->start = kEmptyStart;
    b->link = pool;
    pool = b;
  }
  return pool;
}

// Counts header and samples of each buffer, the same two amounts that MakePool asked Allocate for,
// so that the budget comes out even.
int64_t AudioEngine::PoolBytes(const AudioBuffer* pool) {
  int64_t bytes = 0;
  for (; pool; pool = pool->link) bytes += static_cast<int64_t>(sizeof(AudioBuffer)) + pool->capacity;
  return bytes;
}

// Leaves liveBytes_ alone: MakePool corrects it beforehand, and Close sets it to zero at the end.
// A null pool is fine.
void AudioEngine::FreePool(AudioBuffer* pool) {
  while (pool) {
    AudioBuffer* next = pool->link;
    ::operator delete(pool->handle);
    ::operator delete(pool);
    pool = next;
  }
}

// Moves count buffers from the pool into a closed ring linked through next and puts all cursors of
// the channel on the first one. The count must be at least 1, since closing the ring needs a last
// buffer. If the pool runs dry, the channel is left untouched.
bool AudioEngine::TakeRing(AudioChannel* channel, AudioBuffer** pool, int32_t count) {
  AudioBuffer* first = nullptr;
  AudioBuffer* last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    AudioBuffer* b = *pool;
    if (!b) {
      // Dry: the channel's part of the ring goes back whole.
      while (first) {
        // The end is recognised by last and not by a null next: the chain is not closed yet, and
        // the last buffer's next may still hold a value from earlier use.
        AudioBuffer* n = first == last ? nullptr : first->next;
        first->link = *pool;
        *pool = first;
        first = n;
      }
      return false;
    }
    *pool = b->link;
    b->link = nullptr;
    b->samples = static_cast<float*>(b->handle);
    if (!first) first = b;
    else last->next = b;
    last = b;
  }
  // Closing the ring lets each cursor go round by following next, with no check for an end.
  last->next = first;
  channel->ring = first;
  channel->mixCursor = channel->realTimeCursor = channel->fillCursor = channel->writeCursor =
      channel->recordCursor = first;
  return true;
}

// The channel belongs to no list and has no ring yet; the caller adds both.
AudioChannel* AudioEngine::NewChannel(int32_t kind, int32_t index) {
  auto* c = static_cast<AudioChannel*>(Allocate(sizeof(AudioChannel)));
  if (!c) return nullptr;
  c->owner = this;
  c->kind = kind;
  c->index = index;
  // Target gains are squares and never negative, so -1 is a current gain that no target equals.
  c->gain.currentLeft = c->gain.currentRight = -1.0f;
  for (float& g : c->surround) g = -1.0f;
  // A negative input means that none is assigned; SetRecordEnable then refuses to arm the channel.
  c->input = -1;
  c->pan = 64;
  return c;
}

// The channel must already be out of its list. The plug-ins in its chain are not deleted here,
// that is the part of ClosePlugIn. A track calls ReturnRing first, so that its buffers survive for
// the next track.
void AudioEngine::FreeChannel(AudioChannel* c) {
  if (!c) return;
  // Ring buffers go back to no pool: they are freed with the channel.
  if (AudioBuffer* b = c->ring) {
    AudioBuffer* start = b;
    do {
      // The next pointer has to be read before the buffer is freed. The start address is used
      // afterwards for comparison and not followed.
      AudioBuffer* n = b->next;
      ::operator delete(b->handle);
      ::operator delete(b);
      b = n;
    } while (b && b != start);
  }
  for (MidiEventQueue* q : c->queues) ::operator delete(q);
  ::operator delete(c->bounceBuffer);
  ::operator delete(c);
}

AudioChannel* AudioEngine::FindChannel(int32_t kind, int32_t index) const {
  // Bits of kind above the lowest three are ignored, and the value 7 left by the mask names no
  // list.
  kind &= 7;
  if (kind > 6) return nullptr;
  // Indexes are compared as 16 bits, so -1 looks for number 65535 and finds nothing among normally
  // numbered channels. Route depends on this for "no destination".
  index &= 0xFFFF;
  for (AudioChannel* c = lists_[kind]; c; c = c->next)
    if (c->index == index) return c;
  return nullptr;
}

// Works out the block sizes first, since all buffers are measured by them, then allocates the
// fixed channels and takes the tracks last. A shortage of memory thus costs tracks first. Any
// other failed allocation closes the engine again and returns kNoMemory. A result of 0 can still
// mean fewer tracks than requested; trackAlert_ then holds the message.
int32_t AudioEngine::Open() {
  // The engine's own part only: a driver class calls this with its driver open.
  AudioEngine::Close();
  const int32_t requested = requestedTracks;
  busCount_ = 2;
  uint8_t& flags = settings->flags;
  // Engine block: a multiple of the driver buffer of at least 2048 frames
  // (4096 with large blocks).
  const int32_t d = std::max<int32_t>(1, driverBuffer);
  // The change goes through the reference into the settings, so it stays in force after this Open.
  if (outputLatency > 2048) flags |= kLargeBlocks;
  block_ = SmallestMultipleAtLeast(d, (flags & kLargeBlocks) ? 4096 : 2048);
  // An engine block as long as the driver buffer leaves the mixer no room to work ahead. With a
  // driver buffer of 2048 the block goes from 2048 to 4096. With 8192 it remains 8192, as that
  // already exceeds the minimum.
  if (block_ == d && !(flags & kLargeBlocks)) {
    flags |= kLargeBlocks;
    block_ = SmallestMultipleAtLeast(d, 4096);
  }
  // Being a multiple of the engine block, a disk block divides into whole mixes. A driver buffer
  // of 512 gives blocks of 2048 and 32768, 16 mixes per disk block; one of 1500 gives 3000 and
  // 33000, 11 mixes.
  diskBlock_ = SmallestMultipleAtLeast(block_, (flags & kLargeDiskBlocks) ? 49152 : 32768);
  blocksPerDisk_ = diskBlock_ / block_;
  int32_t largest = gLargestDiskBlock.load();
  // A failed exchange reloads largest, so the loop ends once this size is stored or another engine
  // has stored one at least as large.
  while (diskBlock_ > largest && !gLargestDiskBlock.compare_exchange_weak(largest, diskBlock_)) {
  }
  // With blocks of 2048 and 32768 this is 6144 frames. Start replaces the value once it knows how
  // far it has really mixed ahead.
  prefill_ = (2 * block_ < diskBlock_ || block_ <= d) ? 3 * block_ : 2 * block_;
  jobs_[kJobRecord].function = JobRecordFlush;
  jobs_[kJobBounce].function = JobBounceFlush;
  jobs_[kJobDisk].function = JobDiskSchedule;
  jobs_[kJobMix].function = JobBlockMix;
  // Taken after the block choice above, so the working copy includes a large-block flag set there.
  flags_ = flags;

  auto fail = [&] {
    AudioEngine::Close();
    return static_cast<int32_t>(kNoMemory);
  };
  // Sixteen requests per requested track, allocated as one array. The count stays as it is if
  // fewer tracks turn out to be available.
  const int32_t requestCount = 16 * std::max(requested, 0);
  if (requestCount) {
    requestBlock_ = static_cast<DiskRequest*>(Allocate(sizeof(DiskRequest) * static_cast<size_t>(requestCount)));
    if (!requestBlock_) return fail();
    for (int32_t i = requestCount - 1; i >= 0; --i) {
      // Pushing from the last element down leaves element 0 at the head of the free list.
      requestBlock_[i].link = freeRequests_;
      freeRequests_ = &requestBlock_[i];
    }
  }
  // Each list is built by pushing at its head while counting down.
  auto build = [&](int32_t kind, int32_t count, int32_t poolBuffers, int32_t frames, int32_t channels) -> bool {
    // The pool holds exactly what the rings of this kind take. The master asks for zero buffers
    // and has no ring, so code that walks rings must expect null.
    if (count > 0 && poolBuffers > 0) {
      pools_[kind] = MakePool(count * poolBuffers, frames, channels);
      if (!pools_[kind]) return false;
    }
    for (int32_t i = count - 1; i >= 0; --i) {
      AudioChannel* c = NewChannel(kind, i);
      if (!c) return false;
      if (poolBuffers > 0 && !TakeRing(c, &pools_[kind], poolBuffers)) {
        FreeChannel(c);
        break;
      }
      // Since the loop counts down, the finished list is in ascending index order.
      c->next = lists_[kind];
      lists_[kind] = c;
    }
    return true;
  };
  if (!build(kInput, inputCount, 2, diskBlock_, 1)) return fail();
  for (AudioChannel* c = lists_[kInput]; c; c = c->next) c->inputConverter = inputDecoder;
  if (!build(kOutput, outputCount, 2, diskBlock_, 1)) return fail();
  for (AudioChannel* c = lists_[kOutput]; c; c = c->next) {
    c->silence = ClearSamples;
    c->outputConverter = outputEncoder;
    c->bytesPerSample = outputBytesPerSample;
    SetChannelGains(c, 90, 90);  // unity until the sequencer side sets a level
  }
  if (!build(kMaster, 1, 0, 0, 0)) return fail();
  SetChannelGains(lists_[kMaster], 90, 90);
  if (!build(kBus, busCount_, 2, diskBlock_, 2)) return fail();
  instrumentCount_ = kInstrumentSlots;  // no ReWire channels on this platform
  if (!build(kInstrument, instrumentCount_, 1, block_, 2)) return fail();
  for (AudioChannel* c = lists_[kInstrument]; c; c = c->next) {
    if (c->index >= kInstrumentSlots) continue;
    // The first queue takes ordinary events, the second those for the selected instrument;
    // QueueMidiEvent picks between them.
    for (MidiEventQueue*& q : c->queues) {
      q = static_cast<MidiEventQueue*>(Allocate(sizeof(MidiEventQueue)));
      if (!q) return fail();
      q->Clear();
    }
  }
  // The mix buffers hold one engine block per side, the scratch buffers one driver buffer. The
  // stereo scratch has 8 bytes per frame, for two floats.
  mix_[0] = static_cast<float*>(Allocate(static_cast<size_t>(block_) * 4));
  mix_[1] = static_cast<float*>(Allocate(static_cast<size_t>(block_) * 4));
  scratch_[0] = static_cast<float*>(Allocate(static_cast<size_t>(d) * 4));
  scratch_[1] = static_cast<float*>(Allocate(static_cast<size_t>(d) * 4));
  stereoScratch_ = static_cast<float*>(Allocate(static_cast<size_t>(d) * 8));
  if (!mix_[0] || !mix_[1] || !scratch_[0] || !scratch_[1] || !stereoScratch_) return fail();
  // Tracks: fewer by two while the memory falls short.
  int32_t tracks = requested;
  // MakePool releases a partial pool before it returns, so the next, smaller try starts clean. A
  // request of 16 goes on with 14, then 12; a request of 2 that fails ends the loop with an error.
  // A request of 0 leaves the pool null and is no failure.
  for (;;) {
    trackPool_ = tracks > 0 ? MakePool(2 * tracks, diskBlock_, 2) : nullptr;
    if (trackPool_ || tracks <= 0) break;
    const int32_t previous = tracks;
    tracks -= 2;
    if (previous < 3 || tracks <= 0) return fail();
  }
  tracks_ = std::max(tracks, 0);
  SetSampleRate(GetSampleRateAt(0));
  trackAlert_[0] = 0;
  if (tracks_ < requested) {
    char memory[32];
    // A track needs two buffers of two 4-byte channels, 16 bytes per frame of the disk block. Four
    // missing tracks at 32768 frames give 2097152 bytes, shown as "2.0 MB".
    FormatMemory(static_cast<int64_t>(requested - tracks_) * diskBlock_ * 16, memory, sizeof memory);
    std::snprintf(trackAlert_, sizeof trackAlert_,
                  "[1][&:|Verso Audio is not able to allocate enough|memory for the required %d audiotracks.|Only "
                  "%d audiotracks are available.|%s of additional free system memory|is needed.][Ok]",
                  requested, tracks_, memory);
  }
  // Both steps need the finished channels: the live list walks them, and the disk threads are
  // started once the buffers exist.
  RebuildSkipList();
  StartDiskThreads();
  return 0;
}

// May be called on an engine that is not open, as Open and the destructor do. Jobs and disk work
// get up to five seconds each to finish first, because they use the buffers freed below. Track
// handles have to be deleted before this, since their destructor still reads the channel.
int32_t AudioEngine::Close() {
  WaitJobsIdle(5000);
  WaitDiskIdle(5000);
  while (files_) CloseStreamFile(files_);
  for (AudioChannel*& head : lists_) {
    while (head) {
      AudioChannel* n = head->next;
      FreeChannel(head);
      head = n;
    }
  }
  for (AudioBuffer*& pool : pools_) {
    FreePool(pool);
    pool = nullptr;
  }
  FreePool(trackPool_);
  trackPool_ = nullptr;
  for (float*& p : mix_) {
    ::operator delete(p);
    p = nullptr;
  }
  for (float*& p : scratch_) {
    ::operator delete(p);
    p = nullptr;
  }
  ::operator delete(stereoScratch_);
  stereoScratch_ = nullptr;
  ::operator delete(requestBlock_);
  requestBlock_ = nullptr;
  freeRequests_ = holding_ = nullptr;
  selectedInstrument_ = nullptr;
  liveA_[0] = liveB_[0] = nullptr;
  tracks_ = 0;
  playState_ = 0;
  streaming_.store(0);
  // What Allocate counted has been freed above, so the budget starts again from nothing.
  liveBytes_ = 0;
  return 0;
}

// The code is stored before the write index is released, so Poll never reads a slot that is not
// filled yet. The queue holds 15 codes. Zero is not queued because Poll uses it for "no error".
void AudioEngine::PushError(int32_t code) {
  if (code == 0) return;
  const int32_t w = errorWrite_.load(std::memory_order_relaxed);
  const int32_t next = (w + 1) % 16;
  if (next == errorRead_.load(std::memory_order_acquire)) return;  // full: dropped
  errors_[w] = static_cast<int16_t>(code);
  errorWrite_.store(next, std::memory_order_release);
}

// Returns one code per call and joins a run of equal ones. After -10003, -10003, -10001 the first
// call returns -10003 and the second -10001. The rest of the call is regular upkeep, so it must
// run even when no errors are expected.
int32_t AudioEngine::Poll() {
  int32_t code = 0;
  int32_t r = errorRead_.load(std::memory_order_relaxed);
  while (r != errorWrite_.load(std::memory_order_acquire)) {
    const int32_t c = errors_[r];
    if (code != 0 && c != code) break;
    code = c;
    r = (r + 1) % 16;
  }
  errorRead_.store(r, std::memory_order_release);
  // Covers the disk and overload codes from -10001 to -10011; these end streaming. Others, such as
  // -10000 and -10012, are just reported.
  if (code <= -10001 && code >= -10011) {
    lastFatal_ = code;
    StopStreaming(0);
  }
  if (settings->rampMs != lastRampMs_) {
    lastRampMs_ = settings->rampMs;
    // The ramp in frames: 20 ms at 44100 make 882. It is worked out again when the setting changes
    // or SetSampleRate has run.
    rampLength_ = rate_ * settings->rampMs / 1000;
  }
  // Chained disk requests are a program-wide option of the preferences.
  flags_ = static_cast<uint8_t>((settings->flags & ~kChainedRequests) |
                                (PrefsBlock()[kPrefsAudioOptions] & kChainedRequests));
  for (int kind = 0; kind < 7; ++kind)
    for (AudioChannel* c = lists_[kind]; c; c = c->next)
      for (AudioPlugInBase* p = c->chain; p; p = p->next) p->Idle();
  return code;
}

int32_t AudioEngine::BroadcastToPlugIns(int32_t value) {
  for (int kind = 0; kind < 7; ++kind)
    for (AudioChannel* c = lists_[kind]; c; c = c->next)
      for (AudioPlugInBase* p = c->chain; p; p = p->next) p->Broadcast(value);
  return 0;
}

int32_t AudioEngine::GetChannelName(int32_t kind, int32_t index, int32_t maxLen, char* out) {
  (void)kind, (void)index;
  // No ReWire channels here: every name is the default (empty) text.
  if (out && maxLen > 0) out[0] = 0;
  return 0;
}

int32_t AudioEngine::GetInfo(int32_t code) {
  switch (code) {
    case 1: return tracks_;
    case 2: return inputCount;
    case 3: return outputCount;
    case 4: return busCount_;
    case 7: return 4;
    case 9:
    case 18: return 2;
    // Reports the reverse of the mode that codes 47 and 48 set.
    case 11: return interleaved_ ? 0 : 1;
    case 14: return 3;  // no plug-in families on this platform
    case 15: return 8;
    case 22: return info22;
    // These two queries change state: 48 switches interleaved mode on and 47 switches it off.
    // Asking them just to test for support has that effect too.
    case 47:
    case 48: interleaved_ = code == 48; return 1;
    case 49: return instrumentCount_;
    case 58: return prefill_;
    case 5: case 6: case 10: case 12: case 23: case 28: case 29: case 30: case 31: case 32: case 33:
    case 36: case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 46: case 50: case 51:
    case 52: case 53: case 56: case 57:
      return 1;
    default: return 0;
  }
}

int32_t AudioEngine::SetSampleRate(int32_t rate) {
  rate_ = rate;
  // A value that no real ramp time has, so the next Poll computes the ramp length for the new
  // rate.
  lastRampMs_ = -1;
  return 0;
}

int32_t AudioEngine::SetPositionCallback(PositionCallback fn) {
  positionCallback_ = fn;
  return 0;
}

int32_t AudioEngine::SetPositionBase(int32_t frames) {
  previousBase_ = positionBase_;
  positionBase_ = frames;
  return 0;
}

int32_t AudioEngine::GetPlayPosition() {
  // The driver is asked just while streaming runs; otherwise the result is the base alone.
  lastDriverPosition_ = streaming_.load() > 0 ? GetDriverPosition() : 0;
  return positionBase_ + lastDriverPosition_;
}

int32_t AudioEngine::SetPunchRange(int32_t start, int32_t end) {
  punchStart_ = start;
  punchEnd_ = end;
  return 0;
}

int32_t AudioEngine::SetRecording() {
  recording_ = true;
  return 0;
}

int32_t AudioEngine::ClearRecording() {
  recording_ = false;
  return 0;
}

int32_t AudioEngine::GetMeterLevel(int32_t kind, int32_t index, int32_t right) {
  if (streaming_.load() <= 0) return 0;
  AudioChannel* c = FindChannel(kind, index);
  if (!c) return 0;
  return FloatToFixed(right ? c->meterRight : c->meterLeft);
}

// Refreshes the levels that GetMeterLevel reads. Inputs and outputs are measured from their ring
// buffers, the other kinds from peaks collected while mixing. A state of 0 leaves the old values
// in place, which GetMeterLevel then hides by returning 0.
int32_t AudioEngine::UpdateMeters(int32_t raw) {
  const int32_t state = streaming_.load();
  if (state == 0) return 0;
  // The buffers count the driver's frames: the position without the song's
  // base.
  const int64_t position = state == -1 ? GetDriverPosition() : int64_t{GetPlayPosition()} - positionBase_;
  // The largest sample (absolute, or signed from 0) of a channel's ring data
  // from where its last reading ended up to `until`; the reading then ends
  // there.
  auto measure = [](AudioChannel* c, int64_t until, bool absolute) {
    // A start from an earlier position measures from there.
    if (c->meterRead > until) c->meterRead = 0;
    float peak = 0;
    int64_t reached = c->meterRead;
    AudioBuffer* b = c->ring;
    for (int n = 0; b && (n == 0 || b != c->ring); ++n, b = b->next) {
      // The real-time pass moves on meanwhile: one reading of the buffer's
      // place keeps every index inside it.
      const uint32_t start = b->start;
      const int32_t length = std::clamp(b->length, 0, b->frames);
      if (!b->content || !b->samples || start == kEmptyStart) continue;
      // Takes only what is new since the last reading. For a buffer that starts at 32768, a last
      // reading at 40000 and an end at 42048, frames 40000 to 42047 are read, at indexes 7232 to
      // 9279.
      const int64_t from = std::max<int64_t>(start, c->meterRead);
      const int64_t to = std::min<int64_t>(int64_t{start} + length, until);
      for (int64_t f = from; f < to; ++f) {
        const float v = b->samples[f - start];
        peak = std::max(peak, absolute ? std::fabs(v) : v);
      }
      // If no buffer covers the range, the mark stays where it was and the frames can still be
      // read next time.
      reached = std::max(reached, to);
    }
    c->meterRead = static_cast<int32_t>(reached);
    return peak;
  };
  // Inputs: what has been heard (the position less the input latency), x 1.04.
  for (AudioChannel* c = lists_[kInput]; c; c = c->next) c->meterLeft = c->meterRight = measure(c, position - inputLatency, true) * 1.04f;
  // Outputs: what has been played.
  for (AudioChannel* c = lists_[kOutput]; c; c = c->next) c->meterLeft = c->meterRight = measure(c, position, false);
  // The others from the peaks their mixing raised: while streaming, and for
  // the selected instrument and the busses also while a stop is pending.
  for (int kind : {kTrack, kReserved, kInstrument, kBus}) {
    for (AudioChannel* c = lists_[kind]; c; c = c->next) {
      if (state != 1 && c != selectedInstrument_ && kind != kBus) {
        c->meterLeft = c->meterRight = 0;
        continue;
      }
      float l, r;
      // Also runs for channels whose result is shown raw, so the peaks change over at each
      // reading.
      c->gain.FlipPeaks(&l, &r);
      bool stereo = c->mode == 1 || (c->realTimeCursor && c->realTimeCursor->rightOffset != 0);
      if (kind == kInstrument)
        for (AudioPlugInBase* p = c->chain; p && !stereo; p = p->next) stereo = p->outChannels > 1;
      // Raw levels are those before the channel's gain. Busses are left out and get their gain
      // applied in either case.
      if (raw && kind != kBus) {
        if (!stereo) l = r = std::max(l, r);
        c->meterLeft = l;
        c->meterRight = r;
      } else if (stereo) {
        c->meterLeft = l * c->gain.targetLeft;
        c->meterRight = r * c->gain.targetRight;
      } else {
        // A mono channel shows one level on both sides, scaled by the louder side: a peak of 0.5
        // with gains 0.25 and 1.0 reads 0.5, however it is panned.
        c->meterLeft = c->meterRight = std::max(l, r) * std::max(c->gain.targetLeft, c->gain.targetRight);
      }
    }
  }
  return 0;
}

int32_t AudioEngine::SetRegionProvider(RegionProviderProc fn) {
  regions_ = fn;
  return 0;
}

int32_t AudioEngine::SetRecordTargetProvider(RecordTargetProvider fn) {
  recordTargets_ = fn;
  return 0;
}

// Replaces whatever was attached before; a null target just detaches. The target is marked invalid
// before its buffer goes and valid again after the new one is complete. If memory fails, the
// output stays detached.
int32_t AudioEngine::AttachOutputFile(int32_t output, const RecordTarget* target) {
  AudioChannel* c = FindChannel(kOutput, output);
  if (!c) return -1;
  ::operator delete(c->bounceBuffer);
  c->bounceBuffer = nullptr;
  c->targetValid = false;
  if (!target) return 0;
  const int32_t channels = target->file ? target->file->channels : 1;
  const int32_t bytes = target->file ? target->file->bytesPerSample : 2;
  // Room for one disk block in the file's format: 3 bytes, 2 channels and 32768 frames make 196608
  // + 512 bytes. A target without a file counts as 16-bit mono.
  c->bounceBuffer = static_cast<uint8_t*>(Allocate(static_cast<size_t>(bytes) * channels * diskBlock_ + 512));
  if (!c->bounceBuffer) return kNoMemory;
  c->target = *target;
  c->targetValid = true;
  // The buffer now current counts as written: what it holds was played
  // before the file came.
  c->writeCursor = c->realTimeCursor;
  return 0;
}

void AudioEngine::SetChannelGains(AudioChannel* c, int32_t left, int32_t right) {
  // Levels follow a square law with 90 as unity: 45 gives 2025 / 8100 = 0.25, and 127 gives about
  // 1.99.
  c->gain.targetLeft = static_cast<float>(left * left) / 8100.0f;
  c->gain.targetRight = static_cast<float>(right * right) / 8100.0f;
  c->copyLeft = c->gain.targetLeft;
  c->copyRight = c->gain.targetRight;
}

// Pan lowers the far side and leaves the near one at full level, so the centre, 64, is not
// attenuated. Volume 90 with pan 32 gives 90 on the left and 45 on the right, gains 1.0 and 0.25.
// Pan 0 silences the right side and 127 the left.
void AudioEngine::TrackGains(int32_t v, int32_t p, float* left, float* right) {
  int32_t l = v, r = v;
  if (p < 64) r = p * v / 64;
  else if (p > 64) l = (127 - p) * v / 64;
  *left = static_cast<float>(l * l) / 8100.0f;
  *right = static_cast<float>(r * r) / 8100.0f;
}

int32_t AudioEngine::SetOutputLevel(int32_t output, int32_t level) {
  if (AudioChannel* c = FindChannel(kOutput, output)) SetChannelGains(c, level, level);
  return 0;
}

int32_t AudioEngine::SetInputLevels(int32_t input, int32_t left, int32_t right) {
  return SetLevels(kInput, input, left, right);
}

// An unknown channel is ignored, and the result is 0 all the same.
int32_t AudioEngine::SetLevels(int32_t kind, int32_t index, int32_t left, int32_t right) {
  if (AudioChannel* c = FindChannel(kind, index)) SetChannelGains(c, left, right);
  return 0;
}

int32_t AudioEngine::SetBusLevels(int32_t bus, int32_t left, int32_t right) { return SetLevels(kBus, bus, left, right); }

// Without sendsToBusses the numbers run through the outputs and on into the busses: with 8
// outputs, 9 is bus 1. With it, 9 is bus 9.
AudioChannel* AudioEngine::Destination(int32_t number, bool sendsToBusses) const {
  if (!sendsToBusses && number < outputCount) return FindChannel(kOutput, number);
  return FindChannel(kBus, sendsToBusses ? number : number - outputCount);
}

void AudioEngine::Route(AudioChannel* c, int32_t left, int32_t right) {
  // Brings a 16-bit -1 that arrives as 65535 back to a negative number. It then counts as an
  // output that does not exist: on the left it means no destination, on the right the left
  // destination is used.
  left = static_cast<int16_t>(left);
  right = static_cast<int16_t>(right);
  // The left number decides between outputs and busses for both sides.
  const bool toOutputs = left < outputCount;
  c->destLeft = toOutputs ? FindChannel(kOutput, left) : FindChannel(kBus, left - outputCount);
  AudioChannel* r = toOutputs ? FindChannel(kOutput, right) : FindChannel(kBus, right - outputCount);
  c->destRight = r ? r : c->destLeft;
  ++generation_;
  RebuildSkipList();
}

int32_t AudioEngine::RouteChannel(int32_t kind, int32_t index, int32_t left, int32_t right) {
  if (AudioChannel* c = FindChannel(kind, index)) Route(c, left, right);
  return 0;
}

int32_t AudioEngine::RouteInput(int32_t input, int32_t left, int32_t right) {
  return RouteChannel(kInput, input, left, right);
}

int32_t AudioEngine::RouteBus(int32_t bus, int32_t left, int32_t right) { return RouteChannel(kBus, bus, left, right); }

int32_t AudioEngine::SetChannelMode(int32_t kind, int32_t index, int32_t mode) {
  AudioChannel* c = FindChannel(kind, index);
  if (!c) return -1;
  c->mode = static_cast<int16_t>(mode);
  return 0;
}

// A negative dest switches the send off, and a missing second destination falls back on the first.
// Numbers other than 0 and 1 are ignored.
int32_t AudioEngine::SetSend(int32_t kind, int32_t index, int32_t send, int32_t dest, int32_t destAlt) {
  AudioChannel* c = FindChannel(kind, index);
  if (!c || send < 0 || send > 1) return 0;
  SendSlot& s = c->sendSlot[send];
  dest = static_cast<int16_t>(dest);
  destAlt = static_cast<int16_t>(destAlt);
  s.left = dest >= 0 ? Destination(dest, interleaved_) : nullptr;
  AudioChannel* r = destAlt >= 0 ? Destination(destAlt, interleaved_) : nullptr;
  s.right = r ? r : s.left;
  s.gain.Reset();
  int n = 0;
  c->sends[0] = c->sends[1] = nullptr;
  for (SendSlot& slot : c->sendSlot)
    if (slot.left) c->sends[n++] = &slot;
  ++generation_;
  RebuildSkipList();
  return 0;
}

int32_t AudioEngine::SetSendLevels(int32_t kind, int32_t index, int32_t send, int32_t left, int32_t right) {
  AudioChannel* c = FindChannel(kind, index);
  if (!c || send < 0 || send > 1) return 0;
  GainState& g = c->sendSlot[send].gain;
  g.targetLeft = static_cast<float>(left * left) / 8100.0f;
  g.targetRight = static_cast<float>(right * right) / 8100.0f;
  if (interleaved_ && kind == kInstrument) {
    // The side that a stereo partner slot plays gets nothing.
    if (AudioChannel* partner = FindChannel(kInstrument, c->index ^ 1)) {
      if (partner->mode == 1) {
        if (c->index & 1) g.targetLeft = 0;
        else g.targetRight = 0;
      }
    }
  }
  return 0;
}

int32_t AudioEngine::SetChannelFlag(int32_t kind, int32_t index, int32_t value) {
  if (AudioChannel* c = FindChannel(kind, index)) c->flag = static_cast<int16_t>(value);
  return 0;
}

int32_t AudioEngine::SetChannelOwner(int32_t kind, int32_t index, int32_t value) {
  if (AudioChannel* c = FindChannel(kind, index)) c->ownerValue = value;
  return 0;
}

int32_t AudioEngine::QueryChannel(int32_t kind, int32_t index, int32_t code) {
  if ((kind & 7) != kInstrument || !FindChannel(kind, index)) return 0;
  index &= 0xFFFF;
  if (code == 769) return index >= kInstrumentSlots ? 1 : 0;
  // The upper half tells the sort of instrument and the lower its number: slot 3 gives 0x20003,
  // and the first one after the slots 0x10000.
  if (code == 770) return index < kInstrumentSlots ? index + 0x20000 : (index - kInstrumentSlots) + 0x10000;
  return 0;
}

// At most one instrument is selected. Choosing another replaces it, and on = 0 clears the choice
// whatever the index. The live list is rebuilt because the selected instrument counts as live.
int32_t AudioEngine::SelectMidiInstrument(int32_t kind, int32_t index, int32_t on) {
  if ((kind & 7) != kInstrument) return -50;
  AudioChannel* c = on ? FindChannel(kind, index) : nullptr;
  if (c && c != selectedInstrument_ && streaming_.load() <= 0 && c->queues[1]) {
    // Settle the live queue: what is left becomes due at once.
    MidiEventQueue* q = c->queues[1];
    for (int32_t r = q->read; r != q->write; r = (r + 1) % 128) q->entries[r].time = 0;
    for (uint16_t& held : q->held) held = 0;
  }
  selectedInstrument_ = c;
  ++generation_;
  RebuildSkipList();
  return 0;
}

int32_t AudioEngine::QueueMidiEvent(int32_t kind, int32_t index, const MidiQueueEntry* event) {
  AudioChannel* c = FindChannel(kind, index);
  if (!c || !event) return -1;
  // The selected instrument gets its events through the live queue. An event that no longer fits
  // is dropped.
  MidiEventQueue* q = c->queues[c == selectedInstrument_ ? 1 : 0];
  if (q) q->Append(*event);
  return 0;
}

AudioPlugInBase* AudioEngine::CreatePlugInByNumber(int32_t number) {
  if (number <= 0) return CreateSamplerPlugIn(0);
  // No plug-in families are installed on this platform.
  return nullptr;
}

int32_t AudioEngine::DestroyPlugIn(AudioPlugInBase* plugIn) {
  delete plugIn;
  return 0;
}

// The engine must be open, since Prepare receives its block size and rate. The caller sees the
// plug-in only after both steps succeed; until then out stays null.
int32_t AudioEngine::OpenPlugIn(AudioPlugInBase** out, int32_t number, int32_t a, int32_t b) {
  if (out) *out = nullptr;
  AudioPlugInBase* p = CreatePlugInByNumber(number);
  if (!p) return -1;
  int32_t result = p->Init(a, b);
  if (result == 0) result = p->Prepare(block_, rate_, driverBuffer);
  if (result != 0) {
    DestroyPlugIn(p);
    // A memory failure gets its own code, so that its text can speak of the plug-in and not of the
    // engine.
    return result == kNoMemory ? kPlugInNoMemory : result;
  }
  if (out) *out = p;
  return 0;
}

// Does not look for the plug-in in a chain. RemovePlugIn has to come first, or the chain would
// keep a pointer to a deleted object.
int32_t AudioEngine::ClosePlugIn(AudioPlugInBase* plugIn) {
  if (!plugIn) return 0;
  const int32_t result = plugIn->Close();
  DestroyPlugIn(plugIn);
  return result;
}

int32_t AudioEngine::InsertPlugIn(AudioPlugInBase* plugIn, int32_t kind, int32_t index, int32_t position) {
  AudioChannel* c = FindChannel(kind, index);
  // Instruments alone may hold a plug-in that changes the number of channels, such as one that
  // makes stereo from no input.
  if (!c || !plugIn || (plugIn->inChannels != plugIn->outChannels && (kind & 7) != kInstrument)) return -1;
  AudioPlugInBase** at = &c->chain;
  // A position beyond the end appends, and 0 or less puts the plug-in first.
  for (int32_t i = 0; i < position && *at; ++i) at = &(*at)->next;
  plugIn->next = *at;
  *at = plugIn;
  plugIn->onBus = (kind & 7) == kBus;
  SortChannels();
  return 0;
}

int32_t AudioEngine::RemovePlugIn(AudioPlugInBase* plugIn, int32_t kind, int32_t index) {
  AudioChannel* c = FindChannel(kind, index);
  if (!c) return -1;
  for (AudioPlugInBase** at = &c->chain; *at; at = &(*at)->next) {
    if (*at == plugIn) {
      *at = plugIn->next;
      plugIn->next = nullptr;
      // A right offset other than 0 marks a buffer as stereo. It is cleared in the current and the
      // next buffer, so what the removed plug-in left is not taken for a right side.
      if (c->mixCursor) {
        c->mixCursor->rightOffset = 0;
        c->mixCursor->next->rightOffset = 0;
      }
      SortChannels();
      return 0;
    }
  }
  return -1;
}

int32_t AudioEngine::InsertBusPlugIn(AudioPlugInBase* plugIn, int32_t bus, int32_t position) {
  return InsertPlugIn(plugIn, kBus, bus, position);
}

int32_t AudioEngine::RemoveBusPlugIn(AudioPlugInBase* plugIn, int32_t bus) { return RemovePlugIn(plugIn, kBus, bus); }

// Pairs the two chains place by place. Where the other chain is shorter, or other is negative, the
// link becomes null, so a negative number undoes the links.
int32_t AudioEngine::LinkPlugInChains(int32_t kind, int32_t index, int32_t other) {
  AudioChannel* a = FindChannel(kind, index);
  AudioChannel* b = other >= 0 ? FindChannel(kind, other) : nullptr;
  AudioPlugInBase* q = b ? b->chain : nullptr;
  for (AudioPlugInBase* p = a ? a->chain : nullptr; p; p = p->next) {
    p->linked = q;
    if (q) q = q->next;
  }
  return 0;
}

void AudioEngine::SortChannels() {
  // Within each kind, channels that feed a side chain come first (stable).
  for (int kind = 0; kind < 7; ++kind) {
    AudioChannel* first = nullptr;
    AudioChannel** tail = &first;
    // The first pass collects the channels that some plug-in uses as its side chain, the second
    // the rest. The result hangs on order and orderHead_, so the lists themselves keep their index
    // order.
    for (int pass = 0; pass < 2; ++pass) {
      for (AudioChannel* c = lists_[kind]; c; c = c->next) {
        bool feeds = false;
        for (int k = 0; k < 7 && !feeds; ++k)
          for (AudioChannel* o = lists_[k]; o && !feeds; o = o->next)
            for (AudioPlugInBase* p = o->chain; p; p = p->next)
              if (p->sideChain == c) feeds = true;
        if (feeds == (pass == 0)) {
          *tail = c;
          tail = &c->order;
        }
      }
    }
    *tail = nullptr;
    orderHead_[kind] = first;
  }
}

// Has to run after each change of routing, sends, record arming or selected instrument, because
// the live flags and final outputs are worked out here and not updated elsewhere.
void AudioEngine::RebuildSkipList() {
  // The surround speakers: nine output numbers of the preferences (signed;
  // an output that does not exist is no speaker).
  const auto* numbers = reinterpret_cast<const int8_t*>(PrefsBlock() + kPrefsSpeakerOutputs);
  for (int k = 0; k < 9; ++k) speakers_[k] = numbers[k] >= 0 ? FindChannel(kOutput, numbers[k]) : nullptr;
  for (int kind = 0; kind < 7; ++kind)
    for (AudioChannel* c = lists_[kind]; c; c = c->next) c->live = false;
  for (AudioChannel* c = lists_[kTrack]; c; c = c->next)
    if (c->recordEnabled && c->input >= 0 && (flags_ & kSoftwareMonitoring)) c->live = true;
  if (selectedInstrument_ && selectedInstrument_->index < kInstrumentSlots) selectedInstrument_->live = true;
  // Downstream of a live channel everything is live; the first output
  // reached is the channel's final output.
  for (int kind = 0; kind < 7; ++kind) {
    for (AudioChannel* c = lists_[kind]; c; c = c->next) {
      AudioChannel* l = c->destLeft;
      AudioChannel* r = c->destRight;
      // Busses can be routed to one another in a circle. The limit of 50 steps ends such a walk,
      // and the channel then has no final output.
      for (int step = 0; step < 50 && l; ++step) {
        if (c->live) {
          l->live = true;
          if (r) r->live = true;
          for (SendSlot* s : c->sends)
            if (s && s->left) s->left->live = true;
        }
        if (l->kind == kOutput) break;
        AudioChannel* nl = l->destLeft;
        r = l->destRight;
        l = nl;
      }
      c->finalLeft = l && l->kind == kOutput ? l : nullptr;
      c->finalRight = r && r->kind == kOutput ? r : c->finalLeft;
    }
  }
  // The new list is written into the one of the two arrays not in use, up to its closing null, and
  // the index moves over last. Until then the old list stays in force.
  const int32_t spare = 1 - liveIndex_.load();
  AudioChannel** out = live_[spare];
  int32_t n = 0;
  // Sources come before what they feed: busses follow the inputs, instruments and tracks, and
  // outputs come last.
  for (int kind : {kInput, kInstrument, kTrack, kBus, kOutput})
    for (AudioChannel* c = lists_[kind]; c && n < kMaxLive; c = c->next)
      if (c->live) out[n++] = c;
  out[n] = nullptr;
  liveIndex_.store(spare);
}

int32_t AudioEngine::SetSurroundPanner(int32_t kind, int32_t index, const float* gains) {
  AudioChannel* c = FindChannel(kind, index);
  if (!c) return -50;
  // The pointer itself is kept, so the caller's gains must stay in place while the channel uses
  // them.
  c->surroundGains = gains;
  return 0;
}

int32_t AudioEngine::SetObjectFlags(int32_t* object, int32_t value) {
  if (object) *object = value;
  return 0;
}

int32_t AudioEngine::RemovePlugInNode(void*, void*) { return -1; }

// ---- Tracks ----

void AudioEngine::ReturnRing(AudioChannel* c) {
  if (AudioBuffer* b = c->ring) {
    AudioBuffer* start = b;
    do {
      AudioBuffer* n = b->next;
      b->next = nullptr;
      b->link = trackPool_;
      trackPool_ = b;
      b = n;
    } while (b && b != start);
    // With the ring cleared, a FreeChannel that follows leaves the buffers to the pool.
    c->ring = nullptr;
  }
}

// Open made two buffers per available track, so the pool also limits the number of tracks: one
// more gives null. The handle returned owns the channel, and deleting it gives the ring back.
AudioTrackInterface* AudioEngine::CreateTrack(int32_t index) {
  AudioChannel* c = NewChannel(kTrack, index & 0xFFFF);
  if (!c) return nullptr;
  if (!TakeRing(c, &trackPool_, 2)) {
    ::operator delete(c);
    return nullptr;
  }
  auto* handle = new (std::nothrow) AudioTrackHandle(this, c);
  if (!handle) {
    ReturnRing(c);
    ::operator delete(c);
    return nullptr;
  }
  c->pan = 64;
  c->volume = 0;
  // Inputs are handed out in turn: with 8 inputs, track 10 starts on input 2. Without inputs the
  // track has none.
  c->input = inputCount > 0 ? c->index % inputCount : -1;
  Route(c, 0, 1);
  AudioChannel** at = &lists_[kTrack];
  while (*at && (*at)->index < c->index) at = &(*at)->next;
  c->next = *at;
  *at = c;
  SortChannels();
  return handle;
}

AudioTrackHandle::~AudioTrackHandle() {
  if (!channel_) return;
  for (AudioChannel** at = &engine_->lists_[kTrack]; *at; at = &(*at)->next) {
    if (*at == channel_) {
      *at = channel_->next;
      break;
    }
  }
  // Its ring goes back to the track pool for the next track.
  engine_->ReturnRing(channel_);
  engine_->FreeChannel(channel_);
  engine_->SortChannels();
  engine_->RebuildSkipList();
}

// Arming links the input back to the track. In interleaved mode a track in mode 1 takes the
// following input as well. Arming without a valid input changes nothing and returns an error,
// while disarming works without one.
int32_t AudioTrackHandle::SetRecordEnable(int32_t on) {
  AudioChannel* input = channel_->input >= 0 ? engine_->FindChannel(kInput, channel_->input) : nullptr;
  if (on && !input) return kInvalidInput;
  if (input) {
    input->recordLink = on ? channel_ : nullptr;
    if (engine_->interleaved_ && channel_->mode == 1)
      if (AudioChannel* next = engine_->FindChannel(kInput, channel_->input + 1)) next->recordLink = on ? channel_ : nullptr;
  }
  channel_->recordEnabled = on != 0;
  engine_->RebuildSkipList();
  return 0;
}

// Gives the measured level while streaming with a valid meter, and otherwise the gain that volume
// and pan would set.
int32_t AudioTrackHandle::GetLevel(int32_t side) {
  if (engine_->IsStreaming() && channel_->meterValid)
    return FloatToFixed(side ? channel_->meterRight : channel_->meterLeft);
  float l, r;
  AudioEngine::TrackGains(channel_->volume, channel_->pan, &l, &r);
  return FloatToFixed(side ? r : l);
}

int32_t AudioTrackHandle::SetOwner(int32_t value) {
  channel_->ownerValue = value;
  return 0;
}

int32_t AudioTrackHandle::SetRecordId(int32_t value) {
  channel_->recordId = value;
  return 0;
}

int32_t AudioTrackHandle::SetVolume(int32_t v) {
  channel_->volume = v;
  AudioEngine::TrackGains(channel_->volume, channel_->pan, &channel_->gain.targetLeft, &channel_->gain.targetRight);
  channel_->copyLeft = channel_->gain.targetLeft;
  channel_->copyRight = channel_->gain.targetRight;
  return 0;
}

int32_t AudioTrackHandle::SetPan(int32_t p) {
  channel_->pan = p;
  // Volume and pan share one pair of gains, so SetVolume computes both again with the new pan.
  return SetVolume(channel_->volume);
}

int32_t AudioTrackHandle::SetInput(int32_t input) {
  const bool recording = channel_->recordEnabled;
  // Disarming clears the link in the old input, which is found through channel_->input. It has to
  // happen before that number changes.
  if (recording) SetRecordEnable(0);
  channel_->input = input;
  if (recording) SetRecordEnable(1);
  return 0;
}

int32_t AudioTrackHandle::Route(int32_t left, int32_t right) {
  engine_->Route(channel_, left, right);
  return 0;
}

int32_t AudioTrackHandle::SetSend(int32_t send, int32_t dest, int32_t destAlt) {
  return engine_->SetSend(kTrack, channel_->index, send, dest, destAlt);
}

int32_t AudioTrackHandle::SetSendLevels(int32_t send, int32_t left, int32_t right) {
  return engine_->SetSendLevels(kTrack, channel_->index, send, left, right);
}

int32_t AudioTrackHandle::SetMode(int32_t mode) {
  channel_->mode = static_cast<int16_t>(mode);
  return 0;
}

int32_t AudioTrackHandle::Query(int32_t code) {
  if (code == 258) return engine_->GetInfo(22);
  return code >= 257 && code <= 263 ? 1 : 0;
}

int32_t AudioTrackHandle::InsertPlugIn(AudioPlugInBase* plugIn, int32_t position) {
  return engine_->InsertPlugIn(plugIn, kTrack, channel_->index, position);
}

int32_t AudioTrackHandle::RemovePlugIn(AudioPlugInBase* plugIn) {
  return engine_->RemovePlugIn(plugIn, kTrack, channel_->index);
}

// ---- Transport ----

void AudioEngine::ResetTrack(AudioChannel* t) {
  if (AudioBuffer* b = t->ring) {
    AudioBuffer* start = b;
    do {
      // Emptied: what a silent buffer holds is never mixed again.
      std::memset(b->samples, 0, static_cast<size_t>(b->sampleCount) * 4);
      b->start = kEmptyStart;
      b->length = 0;
      // Drops the pointer without giving the requests back. Prepare therefore collects them before
      // it resets the tracks.
      b->requests = nullptr;
      b->filled.store(0);
      b->content = 0;
      b->stereoContent = 0;
      b->rightOffset = 0;
      b = b->next;
    } while (b != start);
    // All cursors have to meet on one buffer again, or reading, mixing and writing would start out
    // of step.
    t->mixCursor = t->realTimeCursor = t->fillCursor = t->writeCursor = t->recordCursor = start;
  }
  t->gain.Reset();
  for (float& g : t->surround) g = -1.0f;
  t->gain.ClearPeaks();
  t->silenceCountdown = 0;
  for (SendSlot& s : t->sendSlot) s.gain.Reset();
}

void AudioEngine::ResetChannels(int32_t kind) {
  for (AudioChannel* c = lists_[kind]; c; c = c->next) {
    ResetTrack(c);
    ResetChannelMidi(c);
  }
}

// Silences the chain without leaving notes hanging. Queued note-offs for held keys are sent at
// once and other queued events are dropped. Keys still held then get a note-on with velocity 0,
// and the controllers go back to rest. Each plug-in is reset once until it has processed again, so
// repeated calls cost little.
void AudioEngine::ResetChannelMidi(AudioChannel* c) {
  uint16_t used = 0;
  MidiQueueEntry kept[128];
  int32_t keptCount = 0;
  for (MidiEventQueue* q : c->queues) {
    if (!q) continue;
    used |= q->used;
    q->used = 0;
    for (int32_t r = q->read; r != q->write && keptCount < 128; r = (r + 1) % 128) {
      MidiQueueEntry e = q->entries[r];
      const uint8_t type = e.status & 0xF0;
      // A note-on with velocity 0 is a note-off in MIDI. Status 0x83 gives type 0x80 and bit 8,
      // for the fourth channel.
      const bool off = type == 0x80 || (type == 0x90 && e.data2 == 0);
      const uint16_t bit = static_cast<uint16_t>(1u << (e.status & 0x0F));
      if (off && (q->held[e.data1 & 0x7F] & bit)) {
        // Clearing the bit here keeps the loop below from ending the same note a second time.
        q->held[e.data1 & 0x7F] &= static_cast<uint16_t>(~bit);
        e.time = 0;
        kept[keptCount++] = e;
        used |= bit;
      }
    }
    q->read = q->write;
    // The queue is empty now, and its write position needs the end mark again.
    q->entries[q->write].time = 0x7FFFFFFF;
  }
  bool first = true;
  for (AudioPlugInBase* p = c->chain; p; p = p->next) {
    if (p->processed) p->resetMark = false;
    p->processed = false;
    if (used) {
      p->resetMark = false;
      // Notes go to the first plug-in of the chain alone; the controllers below go to all of them.
      if (first) {
        for (int32_t i = 0; i < keptCount; ++i) p->MidiEvent(0, kept[i].status, kept[i].data1, kept[i].data2);
        for (MidiEventQueue* q : c->queues) {
          if (!q) continue;
          for (int key = 0; key < 128; ++key) {
            for (int ch = 0; ch < 16; ++ch)
              if (q->held[key] & (1u << ch)) p->MidiEvent(0, static_cast<uint8_t>(0x90 + ch), static_cast<uint8_t>(key), 0);
            q->held[key] = 0;
          }
        }
      }
      for (int ch = 0; ch < 16; ++ch) {
        if (!(used & (1u << ch))) continue;
        const uint8_t cc = static_cast<uint8_t>(0xB0 + ch);
        // All notes off, modulation wheel to 0 and sustain pedal up; the pitch bend after them, 0
        // and 64, is the centre position.
        p->MidiEvent(0, cc, 123, 0);
        p->MidiEvent(0, cc, 1, 0);
        p->MidiEvent(0, cc, 64, 0);
        p->MidiEvent(0, static_cast<uint8_t>(0xE0 + ch), 0, 64);
      }
    }
    first = false;
    if (!p->resetMark) {
      p->Reset();
      p->resetMark = true;
    }
  }
}

// Must come before Start. Stops a running playback, returns old disk requests, empties the rings
// and sets the positions to 0; the first disk schedule comes last, as it builds on all of that.
int32_t AudioEngine::Prepare() {
  Stop();
  // Forget pending and completed disk requests.
  for (AudioChannel* t = lists_[kTrack]; t; t = t->next) {
    AudioBuffer* b = t->ring;
    if (!b) continue;
    AudioBuffer* start = b;
    do {
      CollectRequests(b, true);
      b = b->next;
    } while (b != start);
  }
  // While the stream still runs, these channels are in use and keep their contents.
  if (streaming_.load() == 0) {
    ResetChannels(kInput);
    ResetChannels(kBus);
    ResetChannels(kOutput);
  }
  for (AudioChannel* c = lists_[kInput]; c; c = c->next) c->targetValid = false;
  for (AudioChannel* t = lists_[kTrack]; t; t = t->next) ResetTrack(t);
  const DWORD start = GetTickCount();
  // Waits at most 2880 ms for requests still held. The unsigned difference stays right when the
  // tick counter wraps.
  while (holding_ && GetTickCount() - start < 180 * 16) {
    CollectRequests(nullptr, false);
    Sleep(1);
  }
  playState_ = 1;
  readAhead_ = 0;
  diskTrigger_ = 0;
  mixPosition_ = 0;
  mixTrigger_ = 0;
  mixedThrough_.store(0);
  mixesOwed_.store(0);
  for (auto& p : jobPending_) p.store(false);
  DiskSchedule();
  return 0;
}

int32_t AudioEngine::Stop() {
  if (playState_ > 0) {
    StopStreaming(0);
    // Ends playback before the wait, and the two flushes follow when the jobs are idle, so they do
    // not work on the same buffers at once.
    playState_ = 0;
    WaitJobsIdle(5000);
    RecordFlush(true);
    BounceFlush(true);
  }
  return 0;
}

// Waits until the current buffer of each track is filled, then mixes the first blocks ahead. A
// timeout is not visible in the result, which is 0; it stops playback and reaches the caller
// through Poll.
int32_t AudioEngine::Start() {
  const DWORD deadline = GetTickCount() + 360 * 16;
  if (monitoring_ == 1) {
    SetMonitoring(0);
    ResetChannels(kInput);
    ResetChannels(kBus);
    ResetChannels(kOutput);
    monitoring_ = -1;
  }
  ResetChannels(kInstrument);
  for (;;) {
    StartDiskThreads();
    int32_t waiting = 0;
    for (AudioChannel* t = lists_[kTrack]; t; t = t->next) {
      AudioBuffer* b = t->fillCursor;
      if (b && !b->filled.load()) {
        FinishConversions(b, 1000);
        if (!b->filled.load()) ++waiting;
      }
    }
    for (int kind = 0; kind < 7; ++kind)
      for (AudioChannel* c = lists_[kind]; c; c = c->next)
        if (kind != kInstrument) ResetChannelMidi(c);
    if (!waiting) break;
    // The signed difference keeps the 5760 ms limit right across a wrap of the tick counter.
    if (static_cast<int32_t>(GetTickCount() - deadline) >= 0) {
      Stop();
      PushError(kDiskSlowPrepare);
      return 0;
    }
    Sleep(1);
  }
  if (playState_ > 0) {
    // Prime the block mix ahead of the first parts.
    mixPosition_ = 0;
    mixedThrough_.store(0);
    MixOneBlock();
    if (2 * block_ < diskBlock_) {
      MixOneBlock();
      // Sets the point for further mixing behind the position reached. If each mix advances by one
      // block of 2048, the position is 4096 and the trigger 2048; a smaller driver buffer moves it
      // half a block earlier, to 1024. A driver buffer as long as the block gets a third mix in
      // reserve instead.
      mixTrigger_ = mixPosition_ - block_;
      if (block_ > driverBuffer) mixTrigger_ -= block_ / 2;
      else MixOneBlock();
    } else {
      mixTrigger_ = 0;
    }
    prefill_ = mixPosition_ + block_;
  }
  return 0;
}
