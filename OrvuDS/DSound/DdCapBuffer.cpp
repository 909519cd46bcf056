// The capture side of the streaming buffers (declared with CDdBuffer).
#include <new>
#include <vector>

#include "OrvuDS/DSound/CheckReport.h"
#include "OrvuDS/DSound/DdBuffer.h"
#include "OrvuDS/DSound/DdSound.h"
#include "host/kernel/Sync.h"

#define CHECK(expr) DD_CHECK_AT("OrvuDS\\DSound\\DdCapBuffer", expr)
#define CHECK_TEXT(expr, text) DD_CHECK_TEXT_AT("OrvuDS\\DSound\\DdCapBuffer", expr, text)

namespace {
// A part is handed to the user this many part events after it was captured.
constexpr LONG kCaptureDelay = 3;
// Limits each of the two waits in Stop, so a stop can block for about four seconds at worst.
constexpr DWORD kStopWaitMs = 2000;
}  // namespace

CDdCapBuffer::CDdCapBuffer(CDdSound* pS, DSCBUFFERDESC& desc, LONG parts) : m_parts(parts) {
  if (!CHECK(pS)) return;
  bool created = pS->CreateDdCaptureBuffer(desc, m_pDdBuffer);
  if (!CHECK(created)) {
    m_pDdBuffer = nullptr;
    return;
  }
  DSCBCAPS ds = {};
  ds.dwSize = 16;
  // A different size is only reported; the sizes below still come from the description.
  if (SUCCEEDED(m_pDdBuffer->GetCaps(&ds))) CHECK(desc.dwBufferBytes == ds.dwBufferBytes);
  m_bytes = desc.dwBufferBytes;
  const WAVEFORMATEX* format = desc.lpwfxFormat;
  m_frames = format && format->nBlockAlign ? m_bytes / format->nBlockAlign : 0;
  m_pTxf = format && m_parts > 0 ? NewXferArray(*format, m_frames / m_parts, m_bytesPerSample) : nullptr;
  created = m_pTxf != nullptr;
  CHECK(created);
  if (m_pTxf) m_channels = m_pTxf[0].interleave;
  m_event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Kept apart from the part event, so that the end of a capture is not taken for a finished part.
  m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  SetNotifications();
}

CDdCapBuffer::~CDdCapBuffer() {
  if (m_pDdBuffer) m_pDdBuffer->Release();
  if (m_pNotify) m_pNotify->Release();
  if (m_event) CloseHandle(m_event);
  if (m_stopEvent) CloseHandle(m_stopEvent);
  delete[] m_pTxf;
}

bool CDdCapBuffer::SetNotifications() {
  if (!m_pDdBuffer || m_parts <= 0) return false;
  void* notify = nullptr;
  if (FAILED(m_pDdBuffer->QueryInterface(IID_IDirectSoundNotify, &notify)) || !notify) return false;
  m_pNotify = static_cast<IDirectSoundNotify*>(notify);
  std::vector<DSBPOSITIONNOTIFY> marks(m_parts + 1);
  // Marks sit at multiples of the whole part size: 32768 bytes in 8 parts give 0, 4096, 8192 and
  // so on.
  for (LONG i = 0; i < m_parts; ++i) marks[i] = {static_cast<DWORD>(i) * (m_bytes / m_parts), m_event};
  // Signalled when capture ends, be it through Stop or because a pass without looping reached the
  // end of the buffer. Both waits in Stop depend on it.
  marks[m_parts] = {DSBPN_OFFSETSTOP, m_stopEvent};
  HRESULT hr = m_pNotify->SetNotificationPositions(m_parts + 1, marks.data());
  if (!CHECK(SUCCEEDED(hr))) {
    if (hr == DSERR_INVALIDPARAM) quarnds::ReportText("DSERR_INVALIDPARAM");
    if (hr == DSERR_OUTOFMEMORY) quarnds::ReportText("DSERR_OUTOFMEMORY");
    return false;
  }
  return true;
}

// Signals the part event once by hand, so the waiter runs its first round at once. GetTransfer has
// nothing to give for that early counter. The base is kept.
bool CDdCapBuffer::BeforeStart() {
  if (!CHECK(m_pDdBuffer)) return false;
  m_wrap = 0;
  SetEvent(m_event);
  return true;
}

bool CDdCapBuffer::Start() {
  if (!CHECK(m_pDdBuffer)) return false;
  HRESULT hr = m_pDdBuffer->Start(DSCBSTART_LOOPING);
  return CHECK(SUCCEEDED(hr));
}

void CDdCapBuffer::SetPosition(LONG base) {
  m_wrap = 0;
  m_base = base;
}

// Returns with the capture ended and the stop event reset. Failures and timeouts of the steps
// below are reported but do not change the result.
bool CDdCapBuffer::Stop() {
  if (!m_pDdBuffer) return false;
  DWORD status = 0;
  // A buffer that is not capturing has no stop to wait for.
  if (FAILED(m_pDdBuffer->GetStatus(&status)) || !(status & DSCBSTATUS_CAPTURING)) {
    // Clears a signal left by a capture that ended by itself, which would otherwise end the wait
    // of the next stop too early.
    ResetEvent(m_stopEvent);
    return true;
  }
  HRESULT hr = m_pDdBuffer->Stop();
  CHECK(SUCCEEDED(hr));
  DWORD stopTimeout = WaitForSingleObject(m_stopEvent, kStopWaitMs);
  CHECK_TEXT(stopTimeout != WAIT_TIMEOUT, "stopTimeout != WAIT_TIMEOUT");
  // The event is manual-reset, so without this the second wait would return at once.
  ResetEvent(m_stopEvent);
  // Runs the buffer to its end so that the next capture starts at byte 0,
  // where part 0 lies.
  DWORD capture = 0, read = 0;
  // A capture buffer has no call to move its position, hence the extra pass. At read position 0 it
  // is already rewound and the pass is left out.
  if (SUCCEEDED(m_pDdBuffer->GetCurrentPosition(&capture, &read)) && read != 0) {
    // Without the looping flag capture stops by itself at the end of the buffer and signals the
    // stop event.
    hr = m_pDdBuffer->Start(0);
    if (CHECK(SUCCEEDED(hr))) {
      DWORD captureTimeout = WaitForSingleObject(m_stopEvent, kStopWaitMs);
      CHECK_TEXT(captureTimeout != WAIT_TIMEOUT, "captureTimeout != WAIT_TIMEOUT");
    }
    ResetEvent(m_stopEvent);
  }
  return true;
}

// Counters 0 to 2 give false because no part is old enough yet. With 4 parts counter 3 gives part
// 0, counter 5 part 2 and counter 7 part 0 again. The first call locks the part, and calls for
// other channels reuse the lock until CompleteTransfer.
bool CDdCapBuffer::GetTransfer(LONG counter, _ORVUxfer*& xfer, LONG channel) {
  if (!m_pDdBuffer || !m_pTxf || m_parts <= 0 || counter < kCaptureDelay) return false;
  if (channel < 0 || channel >= m_channels) return false;
  const LONG part = (counter - kCaptureDelay) % m_parts;
  const DWORD partBytes = m_pTxf[0].frames * m_pTxf[0].interleave * m_bytesPerSample;
  if (m_locked == part + 1) {
    xfer = &m_pTxf[channel];
    return true;
  }
  void *p1 = nullptr, *p2 = nullptr;
  DWORD s1 = 0, s2 = 0;
  HRESULT hr = m_pDdBuffer->Lock(part * partBytes, partBytes, &p1, &s1, &p2, &s2, 0);
  if (!CHECK(SUCCEEDED(hr))) return false;
  m_locked = part + 1;
  for (LONG c = 0; c < m_channels; ++c) m_pTxf[c].data = static_cast<char*>(p1) + c * m_bytesPerSample;
  xfer = &m_pTxf[channel];
  return true;
}

bool CDdCapBuffer::CompleteTransfer(LONG) {
  if (m_locked && m_pDdBuffer) {
    const DWORD partBytes = m_pTxf[0].frames * m_pTxf[0].interleave * m_bytesPerSample;
    // The data pointer of channel 0 is the start of the locked block, as its offset is 0.
    HRESULT hr = m_pDdBuffer->Unlock(m_pTxf[0].data, partBytes, nullptr, 0);
    CHECK(SUCCEEDED(hr));
    m_locked = 0;
  }
  return true;
}

// With 4 parts and 44100 frames counter 3 gives the base and counter 5 gives 22050 frames after
// it; smaller counters give positions before the base.
LONG CDdCapBuffer::GetXferPosition(LONG counter) const {
  if (m_parts <= 0) return m_base;
  return static_cast<LONG>(static_cast<int64_t>(counter - m_parts + 1) * m_frames / m_parts) + m_base;
}

// With 4 parts the total grows at counters 5, 9 and 13. GetXferPosition does not need it, since
// its counter already runs on across cycles.
void CDdCapBuffer::BufferCycles(LONG counter) {
  if (m_parts > 0 && counter > m_parts && counter % m_parts == 1) m_wrap += static_cast<LONG>(m_frames);
}
