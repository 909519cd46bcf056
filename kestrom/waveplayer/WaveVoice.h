// The wave player's voices: WaveFile, an opened WAV file shared by every key
// that plays it, with a cache of byte ranges; WaveVoice, one key's player
// with its looping two-part buffer and its streaming thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvuDS/DSound/DdBuffer.h"
#include "OrvuDS/DSound/DdSound.h"
#include "host/kernel/Sync.h"
#include "host/mm/Mmio.h"
#include "kestrom/waveplayer/WaveVoiceFilter.h"

// Wave player error codes (texts in WavePlayer.cpp).
enum WavePlayerResult {
  kWpOk = 0,
  kWpCancelled = 1,
  kWpNoMemory = 2,
  kWpInvalidFormat = 3,
  kWpNoSampleData = 4,
  kWpInvalidPointer = 5,
  kWpCannotTranspose = 6,
  kWpNoDevice = 7,
  kWpCannotAccessDevice = 8,
  kWpNotInitialized = 9,
  kWpFileNotFound = 10,
  kWpNoFile = 11,
  kWpInvalidRange = 12,
  kWpNoBuffer = 13,
  kWpNoFilter = 14,
  kWpError = 15,
};

class WaveFile {
 public:
  // The listed file of that path (exact comparison) with one more
  // reference, or the file opened anew; a wave player result.
  static int Open(const std::string& path, WaveFile*& file);
  // The last release closes the file and removes it from the list.
  void Release();

  // Reads count bytes at byte position p of the sample data into
  // destination (n bytes), silence where the data ends; the bytes read.
  int32_t ReadData(void* destination, int32_t n, int64_t p, int32_t count);
  // Keeps the frames first..end in the cache.
  int Preload(int64_t first, int64_t end);
  // Frames first..end into destination, from the cache and the disk; the
  // number of frames delivered.
  int64_t Read(void* destination, int64_t first, int64_t end);
  void GetName(char* buffer, size_t size) const;
  int64_t FramesForMs(int64_t ms) const;

  const WAVEFORMATEX& Format() const { return format_; }
  const std::string& Path() const { return path_; }
  int64_t Frames() const { return format_.nBlockAlign ? dataSize_ / format_.nBlockAlign : 0; }
  uint32_t DataSize() const { return dataSize_; }
  int References() const { return refs_; }
  size_t CacheBlocks();
  // The open files (for the checks).
  static size_t OpenCount();
  // The bytes that Read took from the disk since the file opened.
  int64_t DiskBytesRead() const { return diskBytes_; }

  // Part bytes for a part of ms milliseconds: whole blocks, rounded up.
  static uint32_t PartBytes(const WAVEFORMATEX& format, uint32_t ms);

  ~WaveFile();

 private:
  struct Block {
    int64_t first, end;
    std::vector<unsigned char> data;
  };
  WaveFile() = default;
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;
  int OpenFile(const std::string& path);
  void FillSilence(unsigned char* to, size_t bytes) const;

  std::string path_;
  WAVEFORMATEX format_ = {};
  uint32_t dataSize_ = 0;
  LONG dataOffset_ = 0;
  HMMIO mmio_ = nullptr;
  int refs_ = 0;
  std::vector<Block> cache_;
  CRITICAL_SECTION lock_;
  std::mutex diskLock_;  // one seek-and-read at a time on the shared handle
  std::atomic<int64_t> diskBytes_{0};
};

class WaveVoice {
 public:
  static constexpr uint32_t kPartMs = 200;

  // Takes over one reference of the file.
  explicit WaveVoice(WaveFile* file);
  ~WaveVoice();
  WaveVoice(const WaveVoice&) = delete;
  WaveVoice& operator=(const WaveVoice&) = delete;

  int SetDevice(CDdSound* sound);
  int SetRange(int64_t start, int64_t length);
  int SetTrigger(int64_t offset, int low, int high);
  // Starts the range at the absolute start time (ms of the multimedia
  // timer) with the velocity.
  void Play(DWORD startTime, int velocity);
  void Stop();
  bool IsPlaying() const;
  bool SetVolume(LONG volume);
  bool SetPan(LONG pan);
  bool SetFrequency(LONG frequency);
  LONG GetFrequency() const;
  int SetFilter(const uint8_t values[kFilterValueCount]);
  int GetFilter(uint8_t values[kFilterValueCount]) const;
  int GetOverview(int64_t first, int32_t count, int16_t* destination);

  WaveFile* File() const { return file_; }
  CDdBuffer* Buffer() const { return buffer_; }
  int64_t RangeStart() const { return start_; }
  int64_t RangeLength() const { return length_; }
  int64_t TriggerOffset() const { return offset_; }
  int VelocityLow() const { return low_; }
  int VelocityHigh() const { return high_; }
  LONG Volume() const { return volume_; }
  LONG Pan() const { return pan_; }
  bool filterOn = false;
  uint32_t PartBytes() const { return partBytes_; }
  uint32_t BufferBytes() const { return 2 * partBytes_; }
  int64_t BufferFrames() const;
  int64_t StartForVelocity(int velocity) const;
  // The read position (frames) for the checks.
  int64_t ReadPosition() const { return readPos_; }

  // One part of the buffer filled; the streaming thread's step.
  void FillPart();

 private:
  static DWORD WINAPI ThreadEntry(LPVOID self);
  void StreamLoop();
  void EndThread();

  WaveFile* file_;
  CDdBuffer* buffer_ = nullptr;
  std::unique_ptr<WaveFilterChain> chain_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> quit_{false};
  uint32_t partBytes_ = 0;
  int64_t start_ = 0, length_ = 0;
  LONG volume_ = 0, pan_ = 0, frequency_ = 0;
  int64_t readPos_ = 0;
  DWORD pendingStart_ = 0;
  bool startPending_ = false;
  bool newNote_ = false;
  int velocity_ = 0;
  int64_t offset_ = 0;
  int low_ = 0, high_ = 1;
  LONG counter_ = 0;
  mutable std::mutex state_;  // the note's state between the user's calls and the thread
};
