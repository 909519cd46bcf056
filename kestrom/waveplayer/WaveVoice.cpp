/*
 * Streams WAV data from disk into looping sound buffers, one thread per voice that has a buffer.
 * Play only notes what should sound and when. The voice's thread then wakes on the buffer's event
 * and FillPart writes the next part, taking frames from the shared file's cache where it can and
 * from the disk otherwise. Ranges and velocity offsets are preloaded when they are set, so that a
 * note's first frames are in memory. Locks nest in one order: the voice's state_, then the file's
 * lock_, then diskLock_.
 */
#include "kestrom/waveplayer/WaveVoice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/kernel/Handles.h"
#include "host/kernel/Threads.h"
#include "host/mm/Timer.h"

namespace {

// A function-local static is built on first use, so the list is there even for a caller that runs
// during static initialisation.
std::vector<WaveFile*>& OpenFiles() {
  static std::vector<WaveFile*> files;
  return files;
}
std::mutex& OpenFilesLock() {
  static std::mutex lock;
  return lock;
}

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

// A buffer with frequency, pan and volume control, position notification,
// sticky focus and an accurate play cursor.
constexpr DWORD kVoiceBufferFlags = 0x141E0;

}  // namespace

// The product is taken in 64 bits so that a long time cannot overflow it. Example: 200 ms of
// 16-bit stereo at 11023 Hz is 44092 * 200 / 1000 = 8818 bytes, rounded up to 8820, which is 2205
// whole frames.
uint32_t WaveFile::PartBytes(const WAVEFORMATEX& format, uint32_t ms) {
  const uint32_t align = format.nBlockAlign ? format.nBlockAlign : 1;
  const uint64_t bytes = static_cast<uint64_t>(ms) * format.nAvgBytesPerSec / 1000;
  return static_cast<uint32_t>((bytes + align - 1) / align * align);
}

// Rounds up to a whole frame: 5 ms of 16-bit stereo at 44100 Hz is 882 bytes, and (882 + 3) / 4
// gives 221 frames. FillPart passes the size of the time difference and applies the sign itself.
int64_t WaveFile::FramesForMs(int64_t ms) const {
  const int64_t align = format_.nBlockAlign ? format_.nBlockAlign : 1;
  const int64_t bytes = ms * static_cast<int64_t>(format_.nAvgBytesPerSec) / 1000;
  return (bytes + align - 1) / align;
}

int WaveFile::Open(const std::string& path, WaveFile*& file) {
  file = nullptr;
  // Held from the search to the insertion, so two callers asking for the same path cannot both
  // miss it and open it twice.
  std::lock_guard<std::mutex> hold(OpenFilesLock());
  for (WaveFile* f : OpenFiles()) {
    if (f->path_ == path) {
      ++f->refs_;
      file = f;
      return kWpOk;
    }
  }
  auto* f = new (std::nothrow) WaveFile;
  if (!f) return kWpNoMemory;
  // Must come before OpenFile: the destructor enters and deletes this lock, also when a failed
  // open deletes the object.
  InitializeCriticalSection(&f->lock_);
  const int result = f->OpenFile(path);
  if (result != kWpOk) {
    delete f;
    return result;
  }
  try {
    OpenFiles().push_back(f);
  } catch (const std::bad_alloc&) {
    delete f;
    return kWpNoMemory;
  }
  f->refs_ = 1;
  file = f;
  return kWpOk;
}

// Walks the RIFF chunks in file order and leaves the handle open for later reads. On failure it
// just returns; Open deletes the object and the destructor closes the handle.
int WaveFile::OpenFile(const std::string& path) {
  std::string name = path;
  mmio_ = mmioOpen(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
  if (!mmio_) return kWpFileNotFound;
  MMCKINFO riff = {};
  riff.fccType = kWave;
  if (mmioDescend(mmio_, &riff, nullptr, MMIO_FINDRIFF) != 0) return kWpInvalidFormat;
  MMCKINFO chunk = {};
  chunk.ckid = kFmt;
  if (mmioDescend(mmio_, &chunk, &riff, MMIO_FINDCHUNK) != 0) return kWpInvalidFormat;
  // A PCM format chunk may hold only the 16 bytes without cbSize, or more than the structure. At
  // least 16 are required and no more than the structure's size is read.
  const LONG want = static_cast<LONG>(std::min<DWORD>(chunk.cksize, sizeof format_));
  if (want < 16 || mmioRead(mmio_, reinterpret_cast<HPSTR>(&format_), want) != want) return kWpInvalidFormat;
  if (format_.wFormatTag != WAVE_FORMAT_PCM || (format_.nChannels != 1 && format_.nChannels != 2) ||
      (format_.wBitsPerSample != 8 && format_.wBitsPerSample != 16))
    return kWpInvalidFormat;
  // A rate no sound buffer plays: a damaged header (a rate of 10^9 would
  // also ask for gigabytes of part buffers).
  if (format_.nSamplesPerSec < DSBFREQUENCY_MIN || format_.nSamplesPerSec > DSBFREQUENCY_MAX) return kWpInvalidFormat;
  // The frame size and the byte rate follow from the format itself: a header
  // that states them otherwise must not make the frame arithmetic wrong.
  format_.nBlockAlign = static_cast<WORD>(format_.nChannels * format_.wBitsPerSample / 8);
  format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
  format_.cbSize = 0;
  // Moves to the end of the format chunk so that the search for the data chunk goes on from the
  // next one.
  mmioAscend(mmio_, &chunk, 0);
  chunk = {};
  chunk.ckid = kData;
  if (mmioDescend(mmio_, &chunk, &riff, MMIO_FINDCHUNK) != 0) return kWpInvalidFormat;
  dataOffset_ = static_cast<LONG>(chunk.dwDataOffset);
  // A data chunk cut short by the end of the file plays as far as it goes.
  const LONG fileEnd = mmioSeek(mmio_, 0, SEEK_END);
  uint64_t size = chunk.cksize;
  // A failed seek gives -1, which lies below the data offset, and the chunk's own size is then
  // kept.
  if (fileEnd >= dataOffset_) size = std::min<uint64_t>(size, static_cast<uint64_t>(fileEnd - dataOffset_));
  // Drops a partial last frame, so that byte and frame counts convert exactly: 402 bytes of 16-bit
  // stereo become 400, or 100 frames.
  size -= size % format_.nBlockAlign;
  dataSize_ = static_cast<uint32_t>(size);
  if (dataSize_ == 0) return kWpNoSampleData;
  try {
    path_ = path;
  } catch (const std::bad_alloc&) {
    return kWpNoMemory;
  }
  return kWpOk;
}

WaveFile::~WaveFile() {
  if (mmio_) mmioClose(mmio_, 0);
  EnterCriticalSection(&lock_);
  cache_.clear();
  LeaveCriticalSection(&lock_);
  DeleteCriticalSection(&lock_);
}

void WaveFile::Release() {
  {
    std::lock_guard<std::mutex> hold(OpenFilesLock());
    // The count drops and the entry leaves the list under one lock, so Open cannot hand out a file
    // that is about to be deleted. The deletion itself needs no list lock, as nobody can find the
    // object any more.
    if (--refs_ > 0) return;
    auto& files = OpenFiles();
    files.erase(std::remove(files.begin(), files.end(), this), files.end());
  }
  delete this;
}

size_t WaveFile::OpenCount() {
  std::lock_guard<std::mutex> hold(OpenFilesLock());
  return OpenFiles().size();
}

size_t WaveFile::CacheBlocks() {
  EnterCriticalSection(&lock_);
  const size_t n = cache_.size();
  LeaveCriticalSection(&lock_);
  return n;
}

// 8-bit PCM is unsigned with its middle at 128; 16-bit PCM is signed with its middle at 0.
void WaveFile::FillSilence(unsigned char* to, size_t bytes) const {
  std::memset(to, format_.wBitsPerSample == 8 ? 128 : 0, bytes);
}

// A path longer than the buffer is cut to size - 1 characters; the result is zero-terminated
// either way.
void WaveFile::GetName(char* buffer, size_t size) const {
  if (!buffer || !size) return;
  const size_t n = std::min(size - 1, path_.size());
  std::memcpy(buffer, path_.data(), n);
  buffer[n] = 0;
}

// Silence past the end of the data counts as read; only a short disk read lowers the result. With
// 1000 bytes of data, 200 bytes asked for at 900 give 100 from the disk, 100 of silence and a
// result of 200. If the disk delivers only 60, the result is 60.
int32_t WaveFile::ReadData(void* destination, int32_t n, int64_t p, int32_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  count = std::min(count, n);
  if (count <= 0) return 0;
  const int64_t inside = p >= dataSize_ ? 0 : std::min<int64_t>(count, dataSize_ - p);
  if (p + count > dataSize_) FillSilence(to + inside, static_cast<size_t>(n - inside));
  if (inside <= 0) return count;
  // Separate from lock_ because GetOverview comes here without lock_, while Preload and Read
  // already hold it. Without it another thread could move the file position between the seek and
  // the read.
  std::lock_guard<std::mutex> hold(diskLock_);
  if (mmioSeek(mmio_, static_cast<LONG>(dataOffset_ + p), SEEK_SET) < 0) {
    FillSilence(to, static_cast<size_t>(inside));
    return 0;
  }
  const LONG got = mmioRead(mmio_, reinterpret_cast<HPSTR>(to), static_cast<LONG>(inside));
  const int64_t have = got > 0 ? got : 0;
  // What the disk did not give plays as silence.
  if (have < inside) FillSilence(to + have, static_cast<size_t>(inside - have));
  diskBytes_ += have;
  return have < inside ? static_cast<int32_t>(have) : count;
}

// Bounds are clamped to the data, and an empty result is no error. Blocks stay until the file is
// closed, so the cache only grows.
int WaveFile::Preload(int64_t first, int64_t end) {
  const int64_t align = format_.nBlockAlign;
  int64_t fb = std::max<int64_t>(first, 0) * align, eb = std::min<int64_t>(end * align, dataSize_);
  if (eb <= fb) return kWpOk;
  int result = kWpOk;
  EnterCriticalSection(&lock_);
  Block* hit = nullptr;
  for (Block& b : cache_) {
    if (b.first < eb && b.end > fb) {
      hit = &b;
      break;
    }
  }
  try {
    if (hit && hit->first <= fb && hit->end >= eb) {
      // already in memory
    } else if (hit) {
      // The first overlapping block is replaced by one covering both ranges, read anew as a whole:
      // 0..1000 held and 800..1500 wanted gives 0..1500. It is built aside first, so running out
      // of memory leaves the old block intact.
      Block grown;
      grown.first = std::min(hit->first, fb);
      grown.end = std::max(hit->end, eb);
      grown.data.resize(static_cast<size_t>(grown.end - grown.first));
      const auto bytes = static_cast<int32_t>(grown.end - grown.first);
      ReadData(grown.data.data(), bytes, grown.first, bytes);
      *hit = std::move(grown);
    } else {
      Block b;
      b.first = fb;
      b.end = eb;
      b.data.resize(static_cast<size_t>(eb - fb));
      ReadData(b.data.data(), static_cast<int32_t>(eb - fb), fb, static_cast<int32_t>(eb - fb));
      cache_.push_back(std::move(b));
    }
  } catch (const std::bad_alloc&) {
    result = kWpNoMemory;
  }
  LeaveCriticalSection(&lock_);
  return result;
}

// Uses the first cached block that overlaps and reads what lies before and after it from the disk.
// For bytes 400..1200 with 600..1000 cached, it reads 400..600, copies 600..1000 and reads
// 1000..1200. The destination must hold all frames from first to end.
int64_t WaveFile::Read(void* destination, int64_t first, int64_t end) {
  const int64_t align = format_.nBlockAlign;
  if (end <= first || first < 0) return 0;
  const int64_t fb = first * align, eb = end * align;
  auto* to = static_cast<unsigned char*>(destination);
  int64_t delivered = 0;
  auto fromDisk = [&](int64_t a, int64_t b) {
    const auto n = static_cast<int32_t>(b - a);
    delivered += ReadData(to + (a - fb), n, a, n);
  };
  EnterCriticalSection(&lock_);
  const Block* hit = nullptr;
  for (const Block& b : cache_) {
    if (b.first < eb && b.end > fb) {
      hit = &b;
      break;
    }
  }
  if (!hit) {
    fromDisk(fb, eb);
  } else {
    const int64_t a = std::max(hit->first, fb), b = std::min(hit->end, eb);
    if (fb < a) fromDisk(fb, a);
    std::memcpy(to + (a - fb), hit->data.data() + (a - hit->first), static_cast<size_t>(b - a));
    delivered += b - a;
    if (b < eb) fromDisk(b, eb);
  }
  LeaveCriticalSection(&lock_);
  return delivered / align;
}

WaveVoice::WaveVoice(WaveFile* file) : file_(file) {
  if (!file_) return;
  const WAVEFORMATEX& f = file_->Format();
  partBytes_ = WaveFile::PartBytes(f, kPartMs);
  frequency_ = static_cast<LONG>(f.nSamplesPerSec);
  chain_.reset(new (std::nothrow) WaveFilterChain);
  // The chain is sized for one part, the most FillPart hands it at a time. If it cannot be made,
  // the voice still plays, and the filter calls return kWpNoFilter.
  if (chain_ && !chain_->Create(f.nChannels, f.nSamplesPerSec, static_cast<int>(partBytes_ / f.nBlockAlign)))
    chain_.reset();
}

WaveVoice::~WaveVoice() {
  // The order matters: the thread uses both the buffer and the file, so it must have ended before
  // either is let go.
  Stop();
  EndThread();
  delete buffer_;
  buffer_ = nullptr;
  if (file_) file_->Release();
}

int64_t WaveVoice::BufferFrames() const {
  return file_ && file_->Format().nBlockAlign ? BufferBytes() / file_->Format().nBlockAlign : 0;
}

void WaveVoice::EndThread() {
  if (!thread_) return;
  // Set before the event, so that the woken thread finds it and leaves instead of filling another
  // part.
  quit_ = true;
  if (buffer_) SetEvent(buffer_->GetEvent());
  // The buffer goes once the thread has left it: a thread that does not
  // end in time is waited for all the same.
  if (WaitForSingleObject(thread_, 1000) != WAIT_OBJECT_0) WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  // Cleared so that the next thread SetDevice starts does not leave at once.
  quit_ = false;
}

// The old thread and buffer go first in every case; a null sound therefore just detaches the voice
// and counts as success.
int WaveVoice::SetDevice(CDdSound* sound) {
  EndThread();
  delete buffer_;
  buffer_ = nullptr;
  if (!sound || !file_) return kWpOk;
  WAVEFORMATEX format = file_->Format();
  DSBUFFERDESC desc = {};
  desc.dwSize = 20;
  desc.dwFlags = kVoiceBufferFlags;
  desc.dwBufferBytes = BufferBytes();
  desc.lpwfxFormat = &format;
  buffer_ = new (std::nothrow) CDdBuffer(sound, desc, 2);
  if (!buffer_) return kWpNoMemory;
  if (!buffer_->IsCreated()) {
    delete buffer_;
    buffer_ = nullptr;
    return kWpNoBuffer;
  }
  // Levels set while there was no buffer were only remembered; they take effect here.
  buffer_->SetVolume(volume_);
  buffer_->SetPan(pan_);
  buffer_->SetFrequency(frequency_);
  // Started last, because the loop reads buffer_ as soon as it runs.
  thread_ = CreateThread(nullptr, 0, ThreadEntry, this, 0, nullptr);
  if (thread_) SetThreadPriority(thread_, THREAD_PRIORITY_ABOVE_NORMAL);
  return kWpOk;
}

// A refused range leaves the old one in place. In a file of 1000 frames, start 600 with length 0
// or 900 both give 400 frames.
int WaveVoice::SetRange(int64_t start, int64_t length) {
  if (!file_) return kWpFileNotFound;
  const int64_t frames = file_->Frames();
  if (start < 0 || start >= frames || length < 0) return kWpInvalidRange;
  // No length: to the end of the file (start and length 0: the whole file).
  if (length == 0 || start + length > frames) length = frames - start;
  {
    std::lock_guard<std::mutex> hold(state_);
    start_ = start;
    length_ = length;
  }
  // Without the state lock, so that the disk read does not hold it against Play. One buffer, two
  // parts of 200 ms, is kept from the start; the rest of the range is streamed.
  const int64_t buffer = BufferFrames();
  int result = file_->Preload(start, std::min(start + std::min(length, buffer), frames));
  // A velocity start offset begins the note further in: that start is kept
  // in memory as well.
  if (result == kWpOk && offset_ > 0 && start + offset_ < frames)
    result = file_->Preload(start + offset_, std::min(start + offset_ + buffer, frames));
  return result;
}

int WaveVoice::SetTrigger(int64_t offset, int low, int high) {
  // Equal limits would make StartForVelocity divide by zero, so they are moved one apart: 64/64
  // becomes 63/64, a step between those two velocities, and 0/0 becomes 0/1.
  if (low == high) {
    if (low == 0) high = 1;
    else low = low - 1;
  }
  {
    std::lock_guard<std::mutex> hold(state_);
    offset_ = std::max<int64_t>(offset, 0);
    low_ = low;
    high_ = high;
  }
  // Called after the lock is released, since SetRange takes the same non-recursive mutex. It
  // preloads the frames at the new offset.
  return SetRange(start_, length_);
}

// Interpolates between the limits and holds the end values outside them. With start 1000, offset
// 800 and limits 20 and 100, velocity 60 starts at 1000 + 800 * 40 / 80 = 1400. When low is above
// high the direction turns round, and soft notes start further in.
int64_t WaveVoice::StartForVelocity(int v) const {
  if (low_ < high_) {
    if (v <= low_) return start_;
    if (v >= high_) return start_ + offset_;
    return start_ + static_cast<int64_t>(static_cast<double>(offset_) * (v - low_) / (high_ - low_));
  }
  if (v >= low_) return start_;
  if (v <= high_) return start_ + offset_;
  return start_ + static_cast<int64_t>(static_cast<double>(offset_) * (low_ - v) / (low_ - high_));
}

void WaveVoice::Play(DWORD startTime, int velocity) {
  // Keeps FillPart from seeing a half-written note: start time, velocity and read position change
  // together.
  std::lock_guard<std::mutex> hold(state_);
  if (buffer_ && buffer_->IsPlaying()) buffer_->Stop();
  pendingStart_ = startTime;
  startPending_ = true;
  newNote_ = true;
  velocity_ = velocity;
  readPos_ = offset_ ? StartForVelocity(velocity) : start_;
  if (buffer_) buffer_->BeforeStart(true);
}

void WaveVoice::Stop() {
  if (file_ && buffer_) buffer_->Stop();
}

bool WaveVoice::IsPlaying() const { return buffer_ && buffer_->IsPlaying(); }

// The value is remembered even without a buffer, and that counts as success; SetDevice applies it
// later.
bool WaveVoice::SetVolume(LONG v) {
  volume_ = v;
  return !buffer_ || buffer_->SetVolume(v);
}

bool WaveVoice::SetPan(LONG v) {
  pan_ = v;
  return !buffer_ || buffer_->SetPan(v);
}

bool WaveVoice::SetFrequency(LONG v) {
  frequency_ = v;
  return !buffer_ || buffer_->SetFrequency(v);
}

LONG WaveVoice::GetFrequency() const {
  // The remembered value stands in when there is no buffer to ask.
  LONG v = frequency_;
  if (buffer_) buffer_->GetFrequency(v);
  return v;
}

int WaveVoice::SetFilter(const uint8_t values[kFilterValueCount]) {
  if (!chain_) return kWpNoFilter;
  // FillPart runs the chain under this lock, so the values cannot change in the middle of a part.
  std::lock_guard<std::mutex> hold(state_);
  chain_->SetFilter(values);
  return kWpOk;
}

int WaveVoice::GetFilter(uint8_t values[kFilterValueCount]) const {
  if (!chain_) return kWpNoFilter;
  chain_->GetFilter(values);
  return kWpOk;
}

int WaveVoice::GetOverview(int64_t first, int32_t count, int16_t* destination) {
  if (!file_) return kWpFileNotFound;
  if (!destination || count <= 0) return kWpOk;
  // Cleared first, so that running out of memory leaves a flat line rather than old contents.
  std::fill(destination, destination + count, 0);
  const WAVEFORMATEX& f = file_->Format();
  const int32_t bytes = count * f.nBlockAlign;
  std::vector<unsigned char> data;
  try {
    data.resize(static_cast<size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return kWpNoMemory;
  }
  // Reads straight from the disk, past the cache; frames beyond the data come back as silence.
  file_->ReadData(data.data(), bytes, std::max<int64_t>(first, 0) * f.nBlockAlign, bytes);
  const bool stereo = f.nChannels == 2;
  for (int32_t i = 0; i < count; ++i) {
    if (f.wBitsPerSample == 16) {
      int16_t l, r;
      std::memcpy(&l, &data[static_cast<size_t>(i) * f.nBlockAlign], 2);
      if (!stereo) {
        destination[i] = l;
        continue;
      }
      std::memcpy(&r, &data[static_cast<size_t>(i) * f.nBlockAlign + 2], 2);
      // Stereo keeps the sample further from zero, with its sign: 1000 and -3000 give -3000.
      destination[i] = std::abs(static_cast<int>(r)) > std::abs(static_cast<int>(l)) ? r : l;
    } else {
      int l = data[static_cast<size_t>(i) * f.nBlockAlign];
      if (stereo) {
        const int r = data[static_cast<size_t>(i) * f.nBlockAlign + 1];
        if (std::abs(r - 127) > std::abs(l - 127)) l = r;
      }
      // Byte 255 lies 128 steps above the centre: kept at the top of the scale.
      destination[i] = static_cast<int16_t>(std::min((l - 127) * 256, 32767));
    }
  }
  return kWpOk;
}

DWORD WINAPI WaveVoice::ThreadEntry(LPVOID self) {
  static_cast<WaveVoice*>(self)->StreamLoop();
  return 0;
}

void WaveVoice::StreamLoop() {
  while (buffer_) {
    WaitForSingleObject(buffer_->GetEvent(), INFINITE);
    // Reset before quit_ is tested: if this wipes out the event set by EndThread, quit_ was
    // already true by then and the test still sees it.
    ResetEvent(buffer_->GetEvent());
    if (quit_) return;
    FillPart();
  }
}

void WaveVoice::FillPart() {
  std::lock_guard<std::mutex> hold(state_);
  if (!buffer_ || !file_) return;
  const bool starting = startPending_;
  LONG lateness = 0;
  if (starting) {
    counter_ = 0;
    // The unsigned difference read as signed stays right when the millisecond timer wraps: now 5
    // and start 0xFFFFFFFB give 10 ms late.
    lateness = static_cast<LONG>(static_cast<int32_t>(timeGetTime() - pendingStart_));
  } else {
    ++counter_;
  }
  _ORVUxfer* xfer = nullptr;
  // Leaving here keeps startPending_ set, so a note that could not start is tried again at the
  // next event, with its lateness measured afresh.
  if (!buffer_->GetTransfer(counter_, xfer, 0) || !xfer) return;
  if (starting) {
    // A late note skips what it missed; an early one starts later in the part.
    if (lateness > 0) readPos_ += file_->FramesForMs(lateness);
    else if (lateness < 0) readPos_ -= file_->FramesForMs(-lateness);
    startPending_ = false;
  }
  const WAVEFORMATEX& f = file_->Format();
  const int64_t partFrames = partBytes_ / f.nBlockAlign;
  auto* part = static_cast<unsigned char*>(xfer->data);
  const uint8_t silence = f.wBitsPerSample == 8 ? 128 : 0;
  int64_t done = 0;
  // An early note has its read position before the range, and the gap is silence. At 44100 Hz, 50
  // ms early without an offset gives 2205 silent frames and then 6615 of sound in a part of 8820.
  // A longer gap carries over into the next part.
  if (readPos_ < start_) {
    const int64_t n = std::min(start_ - readPos_, partFrames);
    std::memset(part, silence, static_cast<size_t>(n * f.nBlockAlign));
    done = n;
    readPos_ += n;
  }
  // The range plays once: what lies past its end in the file is not heard.
  const int64_t rangeEnd = start_ + length_;
  int64_t wanted = partFrames - done;
  // Zero once the range is over; the part is then all silence.
  const int64_t inRange = std::clamp<int64_t>(rangeEnd - readPos_, 0, wanted);
  int64_t delivered = 0;
  if (inRange > 0) delivered = file_->Read(part + done * f.nBlockAlign, readPos_, readPos_ + inRange);
  if (done + delivered < partFrames)
    std::memset(part + (done + delivered) * f.nBlockAlign, silence,
                static_cast<size_t>((partFrames - done - delivered) * f.nBlockAlign));
  // Advances by the frames wanted, not those delivered, so the position keeps time after a short
  // read and runs on past the range's end for the stop test below.
  readPos_ += wanted;
  xfer->frames = static_cast<int32_t>(partFrames);
  // Runs after the silence is filled in, because the chain gets the whole part. newNote_ is true
  // for the first part of a note only.
  if (filterOn && chain_) chain_->Run(*xfer, velocity_, newNote_);
  newNote_ = false;
  if (!buffer_->CompleteTransfer(counter_)) {
    buffer_->Stop();
    return;
  }
  // Waits a whole buffer beyond the end so that the last sound is not cut off. At 44100 Hz, a
  // range of 10000 frames from 0 stops once the position passes 27640, at the fourth part (35280),
  // when silence has replaced both parts that held sound.
  if (readPos_ > start_ + length_ + BufferFrames()) buffer_->Stop();
}
