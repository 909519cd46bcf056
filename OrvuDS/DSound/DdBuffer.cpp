/*
 * Plays sound through a looping buffer that is refilled one part at a time. BeforeStart stops and
 * rewinds the buffer and signals the event, so that part 0 can be filled before anything is heard.
 * GetTransfer locks the part for a running counter and points the channel records into it;
 * CompleteTransfer unlocks it and, the first time after BeforeStart, may start playback. The
 * position methods turn counters and the play cursor into frames from the user's base, with
 * BufferCycles adding the frames of finished cycles.
 */
#include "OrvuDS/DSound/DdBuffer.h"

#include <cstring>
#include <new>
#include <vector>

#include "OrvuDS/DSound/CheckReport.h"
#include "OrvuDS/DSound/DdSound.h"
#include "host/kernel/Sync.h"

#define CHECK(expr) DD_CHECK_AT("OrvuDS\\DSound\\DdBuffer", expr)

// Tag and bits are matched as a pair: 32 bits gives full scale 2147483648 for PCM but 1 for float.
// The outputs stay untouched when no row matches.
bool XferTypeOf(const WAVEFORMATEX& format, LONG& type, float& scale, LONG& bytesPerSample) {
  struct Row {
    WORD tag, bits;
    LONG type;
    float scale;
    LONG bytes;
  };
  static const Row rows[] = {
      {WAVE_FORMAT_PCM, 8, kOrvuPcm8, 127.0f, 1},
      {WAVE_FORMAT_PCM, 16, kOrvuPcm16, 32767.0f, 2},
      {WAVE_FORMAT_PCM, 24, kOrvuPcm24, 8388607.0f, 3},
      {WAVE_FORMAT_PCM, 32, kOrvuPcm32, 2147483648.0f, 4},
      {WAVE_FORMAT_IEEE_FLOAT, 32, kOrvuFloat32, 1.0f, 4},
      {WAVE_FORMAT_IEEE_FLOAT, 64, kOrvuFloat64, 1.0f, 8},
  };
  for (const Row& r : rows) {
    if (r.tag == format.wFormatTag && r.bits == format.wBitsPerSample) {
      type = r.type;
      scale = r.scale;
      bytesPerSample = r.bytes;
      return true;
    }
  }
  return false;
}

// The caller owns the array and frees it with delete[]. bytesPerSample is written only on success.
_ORVUxfer* NewXferArray(const WAVEFORMATEX& format, LONG frames, LONG& bytesPerSample) {
  LONG type = 0, bytes = 0;
  float scale = 0;
  const LONG channels = format.nChannels;
  if (channels <= 0 || !XferTypeOf(format, type, scale, bytes)) return nullptr;
  _ORVUxfer* m_pTxf = new (std::nothrow) _ORVUxfer[channels];
  if (!CHECK(m_pTxf)) return nullptr;
  for (LONG c = 0; c < channels; ++c) m_pTxf[c] = {nullptr, 0, channels, frames, type, scale};
  bytesPerSample = bytes;
  return m_pTxf;
}

// A failure leaves the members it did not reach at their null defaults and throws nothing, so the
// owner has to ask IsCreated before using the object.
CDdBuffer::CDdBuffer(CDdSound* pS, DSBUFFERDESC& desc, LONG parts) : m_parts(parts) {
  if (!CHECK(pS)) return;
  bool created = pS->CreateDdBuffer(desc, m_pDdBuffer);
  if (!CHECK(created)) {
    m_pDdBuffer = nullptr;
    return;
  }
  SetPosition(0);
  m_bytes = desc.dwBufferBytes;
  const WAVEFORMATEX* format = desc.lpwfxFormat;
  // A missing format or a zero block size gives 0 frames instead of a division by zero.
  m_frames = format && format->nBlockAlign ? m_bytes / format->nBlockAlign : 0;
  m_pTxf = format && m_parts > 0 ? NewXferArray(*format, m_frames / m_parts, m_bytesPerSample) : nullptr;
  created = m_pTxf != nullptr;
  CHECK(created);
  if (m_pTxf) m_channels = m_pTxf[0].interleave;
  // Manual-reset and unsignalled at first. This class sets the event but never resets it, so
  // whoever waits on it must do so.
  m_event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  SetNotifications();
}

// The buffer is stopped and its interfaces are released before the event handle they signal is
// closed.
CDdBuffer::~CDdBuffer() {
  Stop();
  if (m_pDdBuffer) m_pDdBuffer->Release();
  if (m_pNotify) m_pNotify->Release();
  if (m_event) CloseHandle(m_event);
  delete[] m_pTxf;
}

// Runs from the constructor, before any Play, because DirectSound takes notification positions
// only while the buffer is stopped. On failure before the interface is obtained m_pNotify stays
// null, which IsCreated reports.
bool CDdBuffer::SetNotifications() {
  if (!m_pDdBuffer || m_parts <= 0) return false;
  void* notify = nullptr;
  if (FAILED(m_pDdBuffer->QueryInterface(IID_IDirectSoundNotify, &notify)) || !notify) return false;
  m_pNotify = static_cast<IDirectSoundNotify*>(notify);
  std::vector<DSBPOSITIONNOTIFY> marks(m_parts);
  // One mark at the start of each part: 17640 bytes in 4 parts give 0, 4410, 8820 and 13230. The
  // product is formed in 64 bits so that a large buffer cannot overflow it.
  for (LONG i = 0; i < m_parts; ++i)
    marks[i] = {static_cast<DWORD>(static_cast<uint64_t>(i) * m_bytes / m_parts), m_event};
  HRESULT hr = m_pNotify->SetNotificationPositions(m_parts, marks.data());
  if (!CHECK(SUCCEEDED(hr))) {
    if (hr == DSERR_INVALIDPARAM) quarnds::ReportText("DSERR_INVALIDPARAM");
    if (hr == DSERR_OUTOFMEMORY) quarnds::ReportText("DSERR_OUTOFMEMORY");
    return false;
  }
  return true;
}

// Rewinds to byte 0 and forgets finished cycles, so positions count from the new base again.
// Without a buffer the base is not changed either.
void CDdBuffer::SetPosition(LONG base) {
  if (!m_pDdBuffer) return;
  m_pDdBuffer->SetCurrentPosition(0);
  m_wrap = 0;
  m_lastPosition = 0;
  m_base = base;
}

// Arms CompleteTransfer: with startOnComplete set, the first completed transfer calls Start,
// otherwise the user has to.
bool CDdBuffer::BeforeStart(bool startOnComplete) {
  if (!CHECK(m_pDdBuffer)) return false;
  m_startOnComplete = startOnComplete;
  m_armed = true;
  // A buffer still playing (a new run without a stop) is stopped first:
  // its first part is filled before it plays, and Start's play from the
  // cursor signals the part after it.
  Stop();
  SetPosition(m_base);
  // Wakes the waiter once by hand, since a stopped buffer signals no marks and part 0 would never
  // be filled.
  SetEvent(m_event);
  return true;
}

bool CDdBuffer::Start() {
  if (!CHECK(m_pDdBuffer)) return false;
  HRESULT hr = m_pDdBuffer->Play(0, 0, DSBPLAY_LOOPING);
  return CHECK(SUCCEEDED(hr));
}

bool CDdBuffer::Stop() {
  if (!m_pDdBuffer) return false;
  if (IsPlaying()) {
    HRESULT hr = m_pDdBuffer->Stop();
    CHECK(SUCCEEDED(hr));
  }
  return true;
}

bool CDdBuffer::IsPlaying() const {
  DWORD status = 0;
  return m_pDdBuffer && SUCCEEDED(m_pDdBuffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

// Maps the running counter to a part, so counter 5 with 4 parts is part 1. The first call for a
// part locks it and sets the records of all channels; calls for the other channels reuse that
// lock. m_locked holds part + 1, which leaves 0 to mean that nothing is locked.
bool CDdBuffer::GetTransfer(LONG counter, _ORVUxfer*& xfer, LONG channel) {
  if (!m_pDdBuffer || !m_pTxf || m_parts <= 0) return false;
  if (channel < 0 || channel >= m_channels) return false;
  const LONG part = counter % m_parts;
  const DWORD partBytes = m_pTxf[0].frames * m_pTxf[0].interleave * m_bytesPerSample;
  if (m_locked == part + 1) {
    xfer = &m_pTxf[channel];
    return true;
  }
  void *p1 = nullptr, *p2 = nullptr;
  DWORD s1 = 0, s2 = 0;
  HRESULT hr = m_pDdBuffer->Lock(part * partBytes, partBytes, &p1, &s1, &p2, &s2, 0);
  if (hr == DSERR_BUFFERLOST) {
    // The restored part is tried once more and handed back at once: this
    // part is skipped, the next event proceeds.
    m_pDdBuffer->Restore();
    if (SUCCEEDED(m_pDdBuffer->Lock(part * partBytes, partBytes, &p1, &s1, &p2, &s2, 0)))
      m_pDdBuffer->Unlock(p1, s1, p2, s2);
    return false;
  }
  if (FAILED(hr)) {
    // Only these codes are reported as failed checks; other failures just give no transfer.
    if (hr == DSERR_INVALIDCALL || hr == DSERR_INVALIDPARAM || hr == DSERR_PRIOLEVELNEEDED) CHECK(SUCCEEDED(hr));
    return false;
  }
  // A part lies whole inside the buffer, so the lock is expected as one block and p2 is not used
  // for the records. Both names appear in the reported text.
  const DWORD test = s1, size = partBytes;
  CHECK(test==size);
  m_locked = part + 1;
  // Samples are interleaved, so each channel starts one sample after the one before: in 16-bit
  // stereo channel 1 begins 2 bytes into the part.
  for (LONG c = 0; c < m_channels; ++c) m_pTxf[c].data = static_cast<char*>(p1) + c * m_bytesPerSample;
  xfer = &m_pTxf[channel];
  return true;
}

bool CDdBuffer::CompleteTransfer(LONG) {
  if (m_locked && m_pDdBuffer) {
    const DWORD partBytes = m_pTxf[0].frames * m_pTxf[0].interleave * m_bytesPerSample;
    // Channel 0 has offset 0, so its data pointer is the very address Lock returned, which Unlock
    // needs.
    HRESULT hr = m_pDdBuffer->Unlock(m_pTxf[0].data, partBytes, nullptr, 0);
    CHECK(SUCCEEDED(hr));
    m_locked = 0;
  }
  // Disarmed before starting, so later completions only unlock and do not call Play again.
  if (m_armed) {
    m_armed = false;
    if (m_startOnComplete) Start();
  }
  return true;
}

// While stopped it repeats the last position computed, so the value does not jump. While playing,
// byte 8820 of 16-bit stereo is frame 2205, to which finished cycles and the base are added.
LONG CDdBuffer::GetCurrentPosition() {
  if (!m_pDdBuffer || !IsPlaying()) return m_lastPosition;
  if (!m_pTxf) return 0;
  DWORD play = 0, write = 0;
  if (FAILED(m_pDdBuffer->GetCurrentPosition(&play, &write))) return m_lastPosition;
  const DWORD frames = play / static_cast<DWORD>(m_pTxf[0].interleave) / static_cast<DWORD>(m_bytesPerSample);
  m_lastPosition = static_cast<LONG>(frames) + m_wrap + m_base;
  return m_lastPosition;
}

// The counter is not reduced to a part, so the result grows past the buffer: counter 5 with 4
// parts and 44100 frames gives 55125 plus the base.
LONG CDdBuffer::GetXferPosition(LONG counter) const {
  if (m_parts <= 0) return m_base;
  return static_cast<LONG>(static_cast<int64_t>(counter) * m_frames / m_parts) + m_base;
}

// With 4 parts the total grows at counters 5, 9 and 13, when the cursor is back at part 0 if
// counter 0 was the fill before playing. Call it once per counter, as a repeated call adds the
// cycle twice.
void CDdBuffer::BufferCycles(LONG counter) {
  if (m_parts > 0 && counter > m_parts && counter % m_parts == 1) m_wrap += static_cast<LONG>(m_frames);
}

// Locks the whole buffer itself, so it refuses while a part is still locked.
bool CDdBuffer::FillSilence() {
  if (!CHECK(m_locked == 0)) return false;
  if (!m_pDdBuffer) return false;
  void *p1 = nullptr, *p2 = nullptr;
  DWORD s1 = 0, s2 = 0;
  HRESULT hr = m_pDdBuffer->Lock(0, m_bytes, &p1, &s1, &p2, &s2, 0);
  if (!CHECK(SUCCEEDED(hr))) return false;
  if (p1) std::memset(p1, 0, s1);
  if (p2) std::memset(p2, 0, s2);
  hr = m_pDdBuffer->Unlock(p1, s1, p2, s2);
  return CHECK(SUCCEEDED(hr));
}

// Volume, pan and frequency can be changed only if the buffer description asked for the matching
// DirectSound control flag.
bool CDdBuffer::SetVolume(LONG v) {
  if (!m_pDdBuffer) return false;
  HRESULT hr = m_pDdBuffer->SetVolume(v);
  return CHECK(SUCCEEDED(hr));
}

bool CDdBuffer::SetPan(LONG v) {
  if (!m_pDdBuffer) return false;
  HRESULT hr = m_pDdBuffer->SetPan(v);
  return CHECK(SUCCEEDED(hr));
}

bool CDdBuffer::SetFrequency(LONG v) {
  if (!m_pDdBuffer) return false;
  HRESULT hr = m_pDdBuffer->SetFrequency(static_cast<DWORD>(v));
  return CHECK(SUCCEEDED(hr));
}

bool CDdBuffer::GetVolume(LONG& v) {
  if (!m_pDdBuffer) return false;
  HRESULT hr = m_pDdBuffer->GetVolume(&v);
  return CHECK(SUCCEEDED(hr));
}

bool CDdBuffer::GetPan(LONG& v) {
  if (!m_pDdBuffer) return false;
  HRESULT hr = m_pDdBuffer->GetPan(&v);
  return CHECK(SUCCEEDED(hr));
}

bool CDdBuffer::GetFrequency(LONG& v) {
  if (!m_pDdBuffer) return false;
  DWORD f = 0;
  HRESULT hr = m_pDdBuffer->GetFrequency(&f);
  // Written even when the call failed, so the caller must look at the result before using v.
  v = static_cast<LONG>(f);
  return CHECK(SUCCEEDED(hr));
}
