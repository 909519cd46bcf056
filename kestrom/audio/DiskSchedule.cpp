// The engine's stream files, the disk schedule that turns a track's regions
// into read requests, the conversion of completed reads and the writing of
// recorded audio.
#include "kestrom/audio/DiskSchedule.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audiofiles/AudioFileInfo.h"

namespace {

// The conversion buffer that reads of files of more than 4 bytes a frame
// share (used by the disk thread only, one request at a time).
uint8_t* gShared = nullptr;
int32_t gSharedUsers = 0;

int32_t FrameBytes(const StreamFile* f) { return f->channels * f->bytesPerSample; }

void ClearFrames(float* at, int32_t frames) {
  if (frames > 0) std::memset(at, 0, static_cast<size_t>(frames) * 4);
}

}  // namespace

int32_t SharedConversionUsers() { return gSharedUsers; }
bool SharedConversionAllocated() { return gShared != nullptr; }

int32_t AudioEngine::OpenHandle(StreamFile* f) {
  return OpenFileForStreaming(&f->spec, &f->handle, f->write, &f->cache);
}

int32_t AudioEngine::OpenStreamFile(const FileSpec* spec, StreamFile** out) {
  if (out) *out = nullptr;
  auto* f = new (std::nothrow) StreamFile{};
  if (!f) return kNoMemory;
  f->spec = *spec;
  // The file's information record: rate at 4, bits at 8, channels at 10,
  // big-endian flag at 11, first frame at 12 (little-endian fields).
  uint8_t info[kAudioFileInfoSize];
  ReadAudioFileInfo(spec, info);
  auto le = [&](int at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | info[at + i];
    return v;
  };
  const int channels = info[10];
  if (channels != 1 && channels != 2) {
    delete f;
    return -50;
  }
  f->channels = static_cast<int16_t>(channels);
  f->bigEndian = info[11] != 0;
  f->rate = static_cast<int32_t>(le(4, 4));
  f->dataOffset = static_cast<int32_t>(le(12, 4));
  f->bytesPerSample = (static_cast<int32_t>(le(8, 2)) + 7) / 8;
  // Float files are refused by the header reader: every width is PCM.
  const int32_t width = f->bytesPerSample;
  if (FrameBytes(f) > 4) {
    if (!gShared) {
      const size_t bytes = static_cast<size_t>(FrameBytes(f) > 8 ? FrameBytes(f) : 8) * std::max(LargestDiskBlock(), diskBlock_) + 512;
      gShared = static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
      if (!gShared) {
        delete f;
        return kNoMemory;
      }
    }
    ++gSharedUsers;
  }
  f->encoder = SelectEncoder(width, f->bigEndian);
  f->decoder = SelectDecoder(width, f->bigEndian);
  f->link = files_;
  files_ = f;
  const int32_t error = OpenHandle(f);
  if (out) *out = f;
  return error;
}

int32_t AudioEngine::CloseStreamFile(StreamFile* file) {
  StreamFile** at = &files_;
  while (*at && *at != file) at = &(*at)->link;
  if (!*at) return -43;
  *at = file->link;
  if (FrameBytes(file) > 4 && --gSharedUsers == 0) {
    ::operator delete(gShared);
    gShared = nullptr;
  }
  if (file->pair) file->pair->pairOf = nullptr;
  if (file->pairOf) file->pairOf->pair = nullptr;
  const int32_t result = CloseFileForStreaming(file->handle, &file->cache, &file->spec);
  ::operator delete(file->conversion);
  delete[] file->cache.block;
  delete file;
  return result;
}

int32_t AudioEngine::ReopenStreamFile(StreamFile* file) {
  CloseFileForStreaming(file->handle, &file->cache, &file->spec);
  file->handle = nullptr;
  return OpenHandle(file);
}

int32_t AudioEngine::BeginFileWrite(StreamFile* file) {
  if (FrameBytes(file) > 4 && !file->conversion) {
    file->conversion = static_cast<uint8_t*>(
        ::operator new(static_cast<size_t>(FrameBytes(file)) * diskBlock_ + 512, std::nothrow));
    if (!file->conversion) {
      PushError(kNoMemory);
      return kNoMemory;
    }
    file->conversionStart = kEmptyStart;
  }
  CloseFileForStreaming(file->handle, &file->cache, &file->spec);
  file->handle = nullptr;
  file->write = true;
  const int32_t error = OpenHandle(file);
  if (error != 0) {
    file->write = false;
    OpenHandle(file);
    PushError(error);
  }
  return error;
}

int32_t AudioEngine::EndFileWrite(StreamFile* file) {
  file->write = false;
  WaitDiskIdle(5000);
  ::operator delete(file->conversion);
  file->conversion = nullptr;
  CloseFileForStreaming(file->handle, &file->cache, &file->spec);
  file->handle = nullptr;
  return OpenHandle(file);
}

int32_t AudioEngine::CountStreamFiles() {
  int32_t n = 0;
  for (StreamFile* f = files_; f; f = f->link) ++n;
  return n;
}

StreamFile* AudioEngine::GetStreamFile(int32_t index) {
  StreamFile* f = files_;
  while (f && index-- > 0) f = f->link;
  return index < 0 ? f : nullptr;
}

int32_t AudioEngine::ReadFileSync(StreamFile* file, void* buffer, int32_t offset, int32_t count) {
  if (!file) return -1;
  DiskRequest r{};
  r.data = buffer;
  r.count = count;
  r.file = file->handle;
  r.tag = kDiskRequestTag;
  r.offset = offset;
  const int32_t status = TransferSync(&r, kDiskRead);
  return status == 0 && r.done < count ? kErrShortRead : status;
}

int32_t AudioEngine::LinkFiles(StreamFile* file, StreamFile* other) {
  if (!file) return -1;
  if (file->pair) file->pair->pairOf = nullptr;
  file->pair = other;
  if (other) other->pairOf = file;
  return 0;
}

// ---- Requests ----

DiskRequest* AudioEngine::TakeRequest() {
  if (!freeRequests_) CollectRequests(nullptr, false);
  DiskRequest* r = freeRequests_;
  if (!r) return nullptr;
  freeRequests_ = r->link;
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->tag = kDiskRequestTag;
  return r;
}

void AudioEngine::ReleaseRequest(DiskRequest* r) {
  r->link = freeRequests_;
  freeRequests_ = r;
}

// Completed requests of `buffer` go back to the free list (their errors on
// the error ring unless `all` forgets them); those still in flight wait in
// the holding list. Without a buffer the holding list is collected.
void AudioEngine::CollectRequests(AudioBuffer* buffer, bool all) {
  DiskRequest* chain = buffer ? buffer->requests : holding_;
  if (buffer) buffer->requests = nullptr;
  else holding_ = nullptr;
  while (chain) {
    DiskRequest* next = chain->bufferLink;
    if (chain->status.load() == 1) {
      chain->bufferLink = holding_;
      holding_ = chain;
    } else {
      if (!all) PushError(chain->status.load() == kErrShortRead ? 0 : chain->status.load());
      ReleaseRequest(chain);
    }
    chain = next;
  }
}

void AudioEngine::ConvertRequest(DiskRequest* r) {
  r->state.store(kRequestConverting);
  if (r->done < r->count) std::memset(static_cast<uint8_t*>(r->data) + std::max(r->done, 0), 0,
                                      static_cast<size_t>(r->count - std::max(r->done, 0)));
  r->decoder(r->left, r->data, r->frames, r->right);
  if (r->right && r->clearFrames > 0) {
    ClearFrames(r->left + r->frames, r->clearFrames);
    ClearFrames(r->right + r->frames, r->clearFrames);
  }
  if (r->foldOffset)
    for (int32_t i = 0; i < r->frames; ++i) r->left[i] = (r->left[i] + r->left[r->foldOffset + i]) * 0.5f;
  if (r->copyOffset) std::memcpy(r->left + r->copyOffset, r->left, static_cast<size_t>(r->frames) * 4);
  r->state.store(kRequestDone);
}

void AudioEngine::ReadCompleted(DiskRequest* r) {
  DiskRequest* next = r->nextInBatch;
  r->state.store(kRequestTransferred);
  SubmitFromDiskThread(next);
}

void AudioEngine::SplitCompleted(DiskRequest* r) {
  DiskRequest* next = r->nextInBatch;
  r->state.store(kRequestTransferred);
  ConvertRequest(r);
  SubmitFromDiskThread(next);
}

void AudioEngine::FinishConversions(AudioBuffer* b, int32_t budget) {
  bool all = true;
  for (DiskRequest* r = b->requests; r; r = r->bufferLink) {
    const int32_t state = r->state.load();
    if (state == kRequestDone) continue;
    if (state == kRequestTransferred && budget > 0) {
      ConvertRequest(r);
      --budget;
      continue;
    }
    all = false;
  }
  if (all) b->filled.store(1);
}

// ---- The disk schedule ----

void AudioEngine::DiskSchedule() {
  if (playState_ == 0) return;
  const int32_t t = diskBlock_;
  const int32_t a = readAhead_;
  readAhead_ += t;
  scheduling_.store(true);
  int32_t issued = 0;
  // With chained requests only the first of the batch goes to the disk
  // thread; each completion submits the next.
  const bool chained = (flags_ & kChainedRequests) != 0;
  DiskRequest* chainHead = nullptr;
  DiskRequest* chainTail = nullptr;
  auto submit = [&](DiskRequest* q) {
    if (!chained) {
      QueueRequest(q, kDiskRead);
      return;
    }
    q->operation = kDiskRead;
    q->done = 0;
    q->link = nullptr;
    q->status.store(1);
    if (chainTail) chainTail->nextInBatch = q;
    else chainHead = q;
    chainTail = q;
  };
  AudioChannel* filledByPrevious = nullptr;
  for (AudioChannel* track = lists_[kTrack]; track; track = track->next) {
    AudioBuffer* b = track->fillCursor = track->fillCursor->next;
    CollectRequests(b, false);
    const bool stereoTrack = interleaved_ && track->mode == 1;
    b->rightOffset = stereoTrack ? t : 0;
    b->start = static_cast<uint32_t>(a);
    b->length = t;
    b->filled.store(0);
    b->stereoContent = stereoTrack;
    const int32_t f = a + positionBase_;
    const int32_t g = f + t;
    if (recording_ && track->recordEnabled && recordTargets_) {
      if (AudioChannel* input = FindChannel(kInput, track->input)) {
        input->targetValid = recordTargets_(f, g, track->recordId, &input->target) == 0 && input->target.file;
      }
    }
    AudioRegion* regions = regions_ ? regions_(track->ownerValue, f, g) : nullptr;
    if (track == filledByPrevious) {
      b->content = 1;
      b->filled.store(1);
      filledByPrevious = nullptr;
      continue;
    }
    AudioChannel* rightTrack = nullptr;
    int32_t cursor = 0;  // frames of the buffer accounted for
    bool any = false;
    const bool halves = interleaved_ || !track->next;
    for (AudioRegion* r = regions; r; r = r->link) {
      int32_t s = std::max(r->start, f);
      int32_t e = std::min(r->start + r->length, g);
      if (recording_ && track->recordEnabled && punchEnd_ > punchStart_) {
        // The punch range is recorded, not played.
        if (s < punchEnd_ && e > punchStart_) {
          if (s >= punchStart_) s = std::max(s, punchEnd_);
          else e = std::min(e, punchStart_);
        }
      }
      StreamFile* file = r->file;
      if (interleaved_ && file && file->pairOf) file = file->pairOf;
      if (interleaved_ && file && track->mode == 3 && file->pair) file = file->pair;
      if (s >= e || !file || !file->handle) continue;
      DiskRequest* q = TakeRequest();
      if (!q) {
        PushError(kPlaylistTooDense);
        break;
      }
      const int32_t at = s - f;
      const int32_t frames = e - s;
      const int32_t skipped = s - r->start;
      ClearFrames(b->samples + cursor, at - cursor);
      if (halves) ClearFrames(b->samples + t + cursor, at - cursor);
      q->file = file->handle;
      q->operation = kDiskRead;
      q->left = b->samples + at;
      q->data = q->left;
      q->frames = frames;
      q->count = frames * FrameBytes(file);
      q->offset = static_cast<int64_t>(r->fileOffset + skipped) * FrameBytes(file) + file->dataOffset;
      q->decoder = file->decoder;
      q->completion = ReadCompleted;
      if (file->channels == 2) {
        if (interleaved_) {
          if (track->mode == 3) {
            // The right channel alone: read from one sample in, each frame's
            // right sample decodes as the left one the track plays (the
            // unused right half gets the next frame's left).
            q->offset += file->bytesPerSample;
            q->count -= file->bytesPerSample;
            q->right = b->samples + t + at;
          } else {
            q->right = b->samples + t + at;
            if (track->mode == 0) q->foldOffset = t;
          }
        } else if (track->next) {
          rightTrack = track->next;
          AudioBuffer* rb = rightTrack->fillCursor->next;
          if (!filledByPrevious) ClearFrames(rb->samples, t);
          q->right = rb->samples + at;
          filledByPrevious = rightTrack;
        } else {
          // The last track has no neighbour: the right channel lands in its
          // own unused right half.
          q->right = b->samples + t + at;
        }
      } else if (interleaved_ && track->mode == 1) {
        if (file->pair) {
          // A linked pair: the paired file fills the right half.
          DiskRequest* p = TakeRequest();
          if (p) {
            p->file = file->pair->handle;
            p->operation = kDiskRead;
            p->left = b->samples + t + at;
            p->data = p->left;
            p->frames = frames;
            p->count = frames * FrameBytes(file->pair);
            p->offset = static_cast<int64_t>(r->fileOffset + skipped) * FrameBytes(file->pair) + file->pair->dataOffset;
            p->decoder = file->pair->decoder;
            p->completion = ReadCompleted;
            p->bufferLink = b->requests;
            b->requests = p;
            submit(p);
            ++issued;
          }
        } else {
          q->copyOffset = t;
        }
      }
      if (FrameBytes(file) > 4 && gShared) {
        // Wider than the floats it becomes: read aside, converted at once.
        q->data = gShared;
        q->split = 1;
        q->completion = SplitCompleted;
      }
      q->bufferLink = b->requests;
      b->requests = q;
      submit(q);
      ++issued;
      cursor = e - f;
      any = true;
    }
    ClearFrames(b->samples + cursor, t - cursor);
    if (halves) ClearFrames(b->samples + t + cursor, t - cursor);
    b->content = any ? 1 : 0;
    track->silenceCountdown = any ? 2 : track->silenceCountdown;
    if (!b->requests) b->filled.store(1);
  }
  if (chainHead) QueueRequest(chainHead, kDiskRead);
  FlushRequests();
  conversionBudget_ = blocksPerDisk_ ? (issued + blocksPerDisk_ - 1) / blocksPerDisk_ : issued;
  // Called directly (Prepare, a driver's Start) the reads run ahead of the
  // parts: the ring's two buffers hold the blocks before the read-ahead, so
  // the next scheduling job waits until the older one has played, when the
  // last block scheduled starts playing.
  if (!inDiskJob_) diskTrigger_ = readAhead_ - t;
  scheduling_.store(false);
}

// ---- Recording ----

int32_t AudioEngine::IssueWrite(AudioChannel* input, AudioBuffer* b, bool final, uint8_t* encodedData) {
  StreamFile* file = input->target.file;
  if (b->requests) {
    if (b->requests->status.load() == 1) {
      if (!final) return kDiskSlowWrite;
      const DWORD start = GetTickCount();
      while (b->requests->status.load() == 1 && GetTickCount() - start < 60 * 16) Sleep(1);
      if (b->requests->status.load() == 1) return kDiskSlowWrite;
    }
    ReleaseRequest(b->requests);
    b->requests = nullptr;
  }
  const int32_t base = final ? previousBase_ : positionBase_;
  int32_t s = static_cast<int32_t>(b->start) + base;
  int32_t e = s + b->length;
  const int32_t takeStart = input->target.takeStart;
  const int32_t takeEnd = takeStart + input->target.takeLength;
  const int32_t from = std::max(s, takeStart), to = std::min(e, takeEnd);
  if (from >= to) return 0;
  DiskRequest* q = TakeRequest();
  if (!q) return kPlaylistTooDense;
  const int32_t frameBytes = FrameBytes(file);
  uint8_t* encoded = encodedData ? encodedData
                              : file->conversion ? file->conversion : reinterpret_cast<uint8_t*>(b->samples);
  q->file = file->handle;
  q->data = encoded + static_cast<size_t>(from - s) * frameBytes;
  q->count = (to - from) * frameBytes;
  q->offset = static_cast<int64_t>(input->target.fileOffset + (from - takeStart)) * frameBytes + file->dataOffset;
  q->cache = &file->cache;
  if (file->recorded && !encodedData)
    file->recorded(file->recordedContext, input->target.fileOffset + (from - takeStart),
                   static_cast<const uint8_t*>(q->data), q->count);
  q->completion = nullptr;
  b->requests = q;
  if (final) {
    TransferSync(q, kDiskWrite);
    b->requests = nullptr;
    ReleaseRequest(q);
    return 0;
  }
  QueueRequest(q, kDiskWrite);
  return 0;
}

void AudioEngine::BounceFlush(bool final) {
  auto before = [](AudioBuffer* b) {
    AudioBuffer* p = b;
    while (p->next != b) p = p->next;
    return p;
  };
  for (AudioChannel* c = lists_[kOutput]; c; c = c->next) {
    StreamFile* file = c->target.file;
    if (!c->targetValid || !c->bounceBuffer || !file || !file->write) continue;
    AudioChannel* right = file->channels == 2 ? c->next : nullptr;
    auto write = [&](AudioBuffer* b, AudioBuffer* rb) {
      if (b->length <= 0) return;
      // A silent buffer holds no samples worth keeping.
      if (!b->content) std::memset(b->samples, 0, static_cast<size_t>(b->length) * sizeof(float));
      if (rb && !rb->content) std::memset(rb->samples, 0, static_cast<size_t>(b->length) * sizeof(float));
      file->conversionStart = b->start;
      file->encoder(c->bounceBuffer, b->samples, b->length, rb ? rb->samples : nullptr);
      // The bounce buffer is the output's only one: each write completes
      // before the next buffer is encoded into it.
      if (const int32_t error = IssueWrite(c, b, true, c->bounceBuffer)) PushError(error);
    };
    // The buffer played before the current one, unless written already
    // (the write cursor marks the last one written).
    AudioBuffer* played = before(c->realTimeCursor);
    if (played != c->writeCursor) {
      write(played, right ? before(right->realTimeCursor) : nullptr);
      c->writeCursor = played;
    }
    if (final && c->realTimeCursor != c->writeCursor) {
      write(c->realTimeCursor, right ? right->realTimeCursor : nullptr);
      c->writeCursor = c->realTimeCursor;
    }
  }
}

void AudioEngine::RecordFlush(bool final) {
  for (AudioChannel* input = lists_[kInput]; input; input = input->next) {
    StreamFile* file = input->target.file;
    if (!input->recordLink || !input->targetValid || !file || !file->write) continue;
    AudioBuffer* b = final ? input->recordCursor : input->writeCursor;
    if (!final && b == input->recordCursor) continue;  // still being filled
    if (b->length > 0) {
      AudioChannel* right = file->channels == 2 ? input->next : nullptr;
      AudioBuffer* rb = right ? (final ? right->recordCursor : right->writeCursor) : nullptr;
      uint8_t* out = file->conversion ? file->conversion : reinterpret_cast<uint8_t*>(b->samples);
      file->conversionStart = b->start;
      file->encoder(out, b->samples, b->length, rb ? rb->samples : nullptr);
      const int32_t error = IssueWrite(input, b, final);
      if (error) PushError(error);
      // Each write goes to the disk thread at once, so the disk is busy
      // while the next inputs are encoded; the ring keeps half its slots
      // for the others, the rest go in one chain at the end.
      if (!final && RequestRingRoom() > kRingSlots / 2) FlushRequests();
    }
    if (!final) {
      input->writeCursor = b->next;
      if (file->channels == 2 && input->next) input->next->writeCursor = input->next->writeCursor->next;
      b->length = 0;
    }
  }
  if (!final) FlushRequests();
}
