/*
 * Implements the streaming driver object a host uses for playing and recording through
 * DirectSound. Open finds the stored devices, builds the buffers and starts a thread that wakes
 * once per part, refills the buffers and calls the host's PartSwitch. Host calls and the stream
 * thread meet through flags and two events: BeforeStart waits until the host has completed the
 * first output part, and AfterStop waits until a recording's last parts have run. The order of a
 * run is BeforeStart, Start, Stop, AfterStop. Close ends the thread before it deletes what the
 * thread uses.
 */
#include "OrvuDS/DSound/OrvuDriver.h"

#include <cstring>
#include <new>

#include "OrvuDS/DSound/CheckReport.h"
#include "OrvuDS/DSound/DdBuffer.h"
#include "OrvuDS/DSound/DdDevice.h"
#include "OrvuDS/DSound/DdSound.h"
#include "OrvuDS/DSound/DsSettings.h"
#include "OrvuDS/DSound/Library.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"
#include "host/mm/Timer.h"

#define CHECK(expr) DD_CHECK_AT("OrvuDS\\OrvuDS", expr)
#define CHECK_TEXT(expr, text) DD_CHECK_TEXT_AT("OrvuDS\\OrvuDS", expr, text)

const IID IID_IOrvuDriver = {0xC1D06481, 0xCB39, 0x11D2, {0xA7, 0xE0, 0x00, 0x00, 0xB4, 0x3F, 0x4F, 0xFC}};
const IID IID_IOrvuCallback = {0xC1D06480, 0xCB39, 0x11D2, {0xA7, 0xE0, 0x00, 0x00, 0xB4, 0x3F, 0x4F, 0xFC}};

namespace {

constexpr DWORD kHandOverWaitMs = 2000;
// Capture gets twice the bytes and twice the parts, so both directions have parts of equal size:
// with 0x8000 play bytes, 0x8000 / 2 and 0x10000 / 4 are both 0x4000.
constexpr LONG kPlayParts = 2, kCaptureParts = 4;
constexpr DWORD kPlayFlags = 0x141C0;  // volume, pan, position notify, sticky focus, accurate cursor
constexpr DWORD kDescriptorSize = 20;

// Indexed by direction, then channel, so the rows must stay in the order of the direction values.
const char* const kChannelNames[2][2] = {{"ORVUDS out 0", "ORVUDS out 1"}, {"ORVUDS in 0", "ORVUDS in 1"}};

}  // namespace

// Aggregated, the object sends its outward IUnknown calls to the outer unknown; alone, to its own
// inner one. No reference to the outer is taken, as COM's rules ask: the outer owns this object,
// and the two would otherwise keep each other alive.
OrvuDriverObject::OrvuDriverObject(IUnknown* outer) : m_outer(outer), m_control(outer ? outer : &m_inner) {
  m_inner.owner = this;
  quarnds::ObjectCreated();
}

OrvuDriverObject::~OrvuDriverObject() { quarnds::ObjectDeleted(); }

HRESULT OrvuDriverObject::InnerUnknown::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IOrvuDriver) {
    *object = static_cast<IOrvuDriver*>(owner);
    // Counted through the owner and thus on the controlling unknown, because a later Release on
    // the driver interface goes there too. The inner unknown below uses its own count.
    owner->AddRef();
    return S_OK;
  }
  if (iid == IID_IUnknown) {
    *object = this;
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG OrvuDriverObject::InnerUnknown::AddRef() { return static_cast<ULONG>(++count); }

ULONG OrvuDriverObject::InnerUnknown::Release() {
  // Read into a local first: deleting the owner destroys this member and its count.
  const LONG left = --count;
  if (left == 0) delete owner;
  return static_cast<ULONG>(left);
}

HRESULT OrvuDriverObject::QueryInterface(REFIID iid, void** object) { return m_control->QueryInterface(iid, object); }
ULONG OrvuDriverObject::AddRef() { return m_control->AddRef(); }
ULONG OrvuDriverObject::Release() { return m_control->Release(); }

LONG OrvuDriverObject::Open() {
  m_running = 0;
  m_error = 0;
  // Set before the call, so CloseDevices also calls DdUninitialize when the initialisation fails.
  m_deviceListHeld = true;
  if (!CDdDevice::DdInitialize()) {
    m_error = 1;
  } else {
    m_beforeStartDone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_afterStopDone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_error = OpenDsOutput();
    if (m_error == 0) {
      // The result is dropped on purpose of the design: only the output decides whether Open
      // succeeds, and without an input the driver plays only.
      OpenDsInput();
      m_quit = 0;
      m_thread = CreateThread(nullptr, 0, StreamThread, this, 0, nullptr);
      if (m_thread) SetThreadPriority(m_thread, THREAD_PRIORITY_ABOVE_NORMAL);
    }
  }
  const LONG error = m_error;
  if (error != 0) {
    Close();
    // The code stays for GetError: it tells the host why the open failed.
    m_error = error;
  }
  return error;
}

// Returns 0 on success, 2 when the stored device is not in the list and 1 when a later step fails.
// What has reached the members by then is freed by the Close that Open makes on an error.
LONG OrvuDriverObject::OpenDsOutput() {
  WAVEFORMATEX format;
  GUID guid;
  LoadDsSettings(kOrvuOutput, format, guid, m_playBytes);
  bool found = false;
  for (LONG i = 0; i < CDdDevice::CountDevices(kOrvuOutput) && !found; ++i) {
    GUID g;
    found = CDdDevice::GetGuid(i, kOrvuOutput, g) && g == guid;
  }
  if (!found) {
    // This open still fails, but the next one will look for the default device, whose GUID is
    // null.
    StoreDsOutputGuid(GUID_NULL);
    return 2;
  }
  CDdSound* sound = nullptr;
  if (!CDdSound::Open(guid, kOrvuOutput, sound)) return 1;
  // CDdSound::Open adds no reference. This one belongs to the driver and is dropped either just
  // below or in CloseDevices.
  sound->AddRef();
  if (!sound->SetFormat(&CDdSound::GetStandardFormat())) {
    sound->Release();
    return 1;
  }
  m_pOutSound = sound;
  DSBUFFERDESC desc = {};
  desc.dwSize = kDescriptorSize;
  desc.dwFlags = kPlayFlags;
  desc.dwBufferBytes = m_playBytes;
  WAVEFORMATEX standard = CDdSound::GetStandardFormat();
  desc.lpwfxFormat = &standard;
  m_pPlayBuffer = new (std::nothrow) CDdBuffer(sound, desc, kPlayParts);
  if (!CHECK(m_pPlayBuffer)) return 1;
  const bool errPlay = m_pPlayBuffer->IsCreated();
  if (!CHECK(errPlay)) return 1;
  const bool vol = m_pPlayBuffer->SetVolume(0);
  CHECK(vol);
  return 0;
}

LONG OrvuDriverObject::OpenDsInput() {
  WAVEFORMATEX format;
  GUID guid;
  DWORD playBytes = 0;
  LoadDsSettings(kOrvuInput, format, guid, playBytes);
  bool found = false;
  for (LONG i = 0; i < CDdDevice::CountDevices(kOrvuInput) && !found; ++i) {
    GUID g;
    found = CDdDevice::GetGuid(i, kOrvuInput, g) && g == guid;
  }
  if (!found) return 2;
  CDdSound* sound = nullptr;
  if (!CDdSound::Open(guid, kOrvuInput, sound)) return 1;
  sound->AddRef();
  m_pInSound = sound;
  DSCBUFFERDESC desc = {};
  desc.dwSize = kDescriptorSize;
  desc.dwBufferBytes = 2 * playBytes;
  WAVEFORMATEX standard = CDdSound::GetStandardFormat();
  desc.lpwfxFormat = &standard;
  m_pCapBuffer = new (std::nothrow) CDdCapBuffer(sound, desc, kCaptureParts);
  if (m_pCapBuffer && m_pCapBuffer->IsCreated()) return 0;
  // A capture buffer that cannot stream is no input: the driver runs
  // output-only and reports no input channels.
  delete m_pCapBuffer;
  m_pCapBuffer = nullptr;
  m_pInSound->Release();
  m_pInSound = nullptr;
  return 1;
}

DWORD WINAPI OrvuDriverObject::StreamThread(LPVOID self) {
  static_cast<OrvuDriverObject*>(self)->StreamLoop();
  return 0;
}

// One pass per part, timed by the play buffer's event. The event also serves as a wake-up call:
// BeforeStart and Close set it after raising their flags, so the flags are looked at without
// waiting for a part to end.
void OrvuDriverObject::StreamLoop() {
  while (!m_quit) {
    if (m_pPlayBuffer) {
      WaitForSingleObject(m_pPlayBuffer->GetEvent(), INFINITE);
      // Reset before the work and not after it, so a notification that arrives during the pass
      // survives and starts the next pass at once.
      ResetEvent(m_pPlayBuffer->GetEvent());
    }
    if (m_quit) return;
    // The exchange takes the request exactly once, and it comes before BufferCycles so that this
    // same pass already handles part 0 of the new run.
    if (m_restartPending.exchange(0)) BeginRun();
    if (m_pPlayBuffer) m_pPlayBuffer->BufferCycles(m_counter);
    if (m_pCapBuffer) m_pCapBuffer->BufferCycles(m_counter);
    // Only parts that began after the stop count down: a stop that comes
    // while a part is under way still gets its two whole parts.
    const bool stopping = m_stopPending;
    // The outer unknown is cast directly to the callback, so an aggregating host must pass a
    // pointer that really is its IOrvuCallback. Without an outer no part is announced.
    if (m_running && m_outer) static_cast<IOrvuCallback*>(m_outer)->PartSwitch(m_counter);
    ++m_counter;
    // The flag is tested again because AfterStop may have cleared it during the pass.
    if (stopping && m_stopPending) {
      // Starting from 2, the first counted pass sees 2 and leaves 1; the second sees 1, stops the
      // buffer and signals AfterStop.
      const LONG before = m_stopCountdown--;
      if (before <= 1) {
        // The stop's last part is handed over: the buffer stops here, or it
        // would loop its last parts until AfterStop (a host that pauses
        // calls that only before its next run).
        if (m_pPlayBuffer) m_pPlayBuffer->Stop();
        SetEvent(m_afterStopDone);
      }
    }
  }
}

void OrvuDriverObject::BeginRun() {
  // Run on the stream thread, which alone counts the parts: a part of the
  // last run still under way when BeforeStart came (a locate) has ended, so
  // its count cannot carry into the new run.
  m_counter = 0;
  if (m_recording && m_pCapBuffer) m_pCapBuffer->BeforeStart();
  if (m_pPlayBuffer) {
    // Stops and rewinds the buffer; the signal it gives is for part 0, which
    // this pass fills, so no notification of the last run is left over.
    m_pPlayBuffer->BeforeStart(false);
    ResetEvent(m_pPlayBuffer->GetEvent());
  }
  // Both flags are set ahead of this pass's PartSwitch: m_running lets the call happen, and
  // m_beforeStartPending makes the host's first completed output transfer release BeforeStart.
  m_beforeStartPending = 1;
  m_running = 1;
}

LONG OrvuDriverObject::SetPosition(LONG position) {
  if (m_pPlayBuffer) m_pPlayBuffer->SetPosition(position);
  if (m_pCapBuffer) m_pCapBuffer->SetPosition(position);
  // Also the starting point for GetPosition, which returns it until the buffer plays.
  m_lastPosition = position;
  return m_error;
}

// Asks the stream thread for a new run and waits until the host has completed the output of part
// 0, so that Start finds filled data. It must not be called from PartSwitch: the stream thread
// would be waiting for itself.
LONG OrvuDriverObject::BeforeStart(LONG, LONG record) {
  // The stream thread begins the run at its next pass; a signal left from
  // an earlier run that timed out does not count as this one's part 0.
  ResetEvent(m_beforeStartDone);
  // Stored before the request is raised, because BeginRun reads it to decide whether the capture
  // buffer is prepared.
  m_recording = record != 0;
  m_restartPending = 1;
  if (m_pPlayBuffer) SetEvent(m_pPlayBuffer->GetEvent());
  const DWORD beforeStart = WaitForSingleObject(m_beforeStartDone, kHandOverWaitMs);
  CHECK_TEXT(beforeStart != WAIT_TIMEOUT, "beforeStart!=WAIT_TIMEOUT");
  ResetEvent(m_beforeStartDone);
  m_beforeStartPending = 0;
  m_error = 0;
  return 0;
}

LONG OrvuDriverObject::Start() {
  if (m_pCapBuffer && m_recording) m_pCapBuffer->Start();
  if (m_pPlayBuffer) m_pPlayBuffer->Start();
  return m_error;
}

LONG OrvuDriverObject::Stop() {
  if (m_recording) {
    // While recording, the stop is left to the stream thread so that two more whole parts come in.
    // The countdown is set before the flag, as the thread starts counting once it sees the flag.
    m_stopCountdown = 2;
    m_stopPending = 1;
    return m_error;
  }
  if (m_pPlayBuffer) {
    // Without recording nothing is left to collect, so playback is silenced and stopped at once
    // and AfterStop has nothing to wait for.
    m_pPlayBuffer->FillSilence();
    m_pPlayBuffer->Stop();
  }
  if (m_pCapBuffer) m_pCapBuffer->Stop();
  return m_error;
}

LONG OrvuDriverObject::AfterStop() {
  // Only a stop deferred by recording is waited for. The flag is cleared after the wait, since the
  // stream thread counts down only while it is set.
  if (m_stopPending) {
    const DWORD afterStop = WaitForSingleObject(m_afterStopDone, kHandOverWaitMs);
    CHECK_TEXT(afterStop != WAIT_TIMEOUT, "afterStop!=WAIT_TIMEOUT");
    m_stopPending = 0;
    ResetEvent(m_afterStopDone);
    // Repeated here because after a timeout the stream thread may not have stopped the buffer yet.
    // The capture buffer of a recording is stopped only here.
    if (m_pPlayBuffer) m_pPlayBuffer->Stop();
    if (m_pCapBuffer) m_pCapBuffer->Stop();
  }
  if (m_pPlayBuffer) m_pPlayBuffer->AfterStop();
  if (m_pCapBuffer) m_pCapBuffer->AfterStop();
  m_running = 0;
  return m_error;
}

LONG OrvuDriverObject::GetPosition() {
  const DWORD now = timeGetTime();
  if (m_pPlayBuffer && m_pPlayBuffer->IsPlaying()) {
    LONG p = m_pPlayBuffer->GetCurrentPosition();
    // A reading behind the last one is replaced by an estimate from elapsed time: at 44100 per
    // second, 10 ms after position 100000 gives 100441. The 64-bit product avoids overflow, which
    // a LONG would reach after about 48 seconds, and the unsigned time difference stays right when
    // timeGetTime wraps.
    if (p < m_lastPosition)
      p = m_lastPosition + static_cast<LONG>(static_cast<int64_t>(m_rate) * static_cast<DWORD>(now - m_lastTime) / 1000);
    m_lastPosition = p;
    m_lastTime = now;
    return p;
  }
  m_lastTime = now;
  return m_lastPosition;
}

// Reading clears the code, so a second call returns 0 unless a new error came in between.
LONG OrvuDriverObject::GetError() { return m_error.exchange(0); }

LONG OrvuDriverObject::GetXferPosition(LONG counter, LONG io) {
  if (io == kOrvuOutput) return m_pPlayBuffer ? m_pPlayBuffer->GetXferPosition(counter) : 0;
  if (io == kOrvuInput) return m_pCapBuffer ? m_pCapBuffer->GetXferPosition(counter) : 0;
  return 0;
}

LONG OrvuDriverObject::GetChannels(LONG io) {
  if (io == kOrvuOutput) return m_pPlayBuffer ? 2 : 0;
  if (io == kOrvuInput) return m_pCapBuffer ? 2 : 0;
  return 0;
}

const char* OrvuDriverObject::GetChannelName(LONG io, LONG channel) {
  if ((io != kOrvuOutput && io != kOrvuInput) || channel < 0 || channel > 1) return nullptr;
  return kChannelNames[io][channel];
}

bool OrvuDriverObject::IsFormatSupported(LONG io, LONG format) {
  if (io != kOrvuOutput && io != kOrvuInput) return false;
  return format == 8 || format == 12 || format == 16 || format == 20;
}

_ORVUxfer* OrvuDriverObject::GetXferArray(LONG io) {
  if (io == kOrvuOutput) return m_pPlayBuffer ? m_pPlayBuffer->GetStdXfer() : nullptr;
  if (io == kOrvuInput) return m_pCapBuffer ? m_pCapBuffer->GetStdXfer() : nullptr;
  return nullptr;
}

bool OrvuDriverObject::CompleteTransfer(LONG counter, LONG io) {
  if (io == kOrvuOutput) {
    if (m_pPlayBuffer) m_pPlayBuffer->CompleteTransfer(counter);
    // The first output completed after BeginRun releases BeforeStart. Clearing the flag first
    // makes this happen once per run; later parts pass by.
    if (m_beforeStartPending) {
      m_beforeStartPending = 0;
      SetEvent(m_beforeStartDone);
    }
  } else if (io == kOrvuInput && m_pCapBuffer) {
    m_pCapBuffer->CompleteTransfer(counter);
  }
  return true;
}

_ORVUxfer* OrvuDriverObject::GetTransfer(LONG counter, LONG io, LONG channel) {
  _ORVUxfer* xfer = nullptr;
  if (io == kOrvuOutput && m_pPlayBuffer && m_pPlayBuffer->GetTransfer(counter, xfer, channel)) return xfer;
  if (io == kOrvuInput && m_pCapBuffer && m_pCapBuffer->GetTransfer(counter, xfer, channel)) return xfer;
  return nullptr;
}

// Taken from the first transfer entry of the play buffer, or of the capture buffer if there is no
// play buffer; 0 when nothing is open.
LONG OrvuDriverObject::GetFramesPerPart(LONG) {
  if (m_pPlayBuffer && m_pPlayBuffer->GetStdXfer()) return m_pPlayBuffer->GetStdXfer()[0].frames;
  if (m_pCapBuffer && m_pCapBuffer->GetStdXfer()) return m_pCapBuffer->GetStdXfer()[0].frames;
  return 0;
}

LONG OrvuDriverObject::SetRate(LONG) {
  // The argument has no effect, as the stream runs in the one standard format. GetPosition uses
  // this value for its estimate.
  m_rate = 44100;
  return 0;
}

bool OrvuDriverObject::GetRateOffsetRange(LONG, LONG* low, LONG* high) {
  if (low) *low = 0;
  if (high) *high = 0;
  return false;
}

bool OrvuDriverObject::Setup(HWND* owner) {
  // False here means no dialog was shown; false from the dialog means nothing was changed.
  if (!owner || !*owner) return false;
  return RunDsSetupDialog(*owner);
}

// Can be called again, or after a failed Open, since each step checks what exists. It must not run
// on the stream thread, which it waits for without limit.
LONG OrvuDriverObject::Close() {
  if (m_thread) {
    // Raised before the event, so the thread finds it set when it wakes.
    m_quit = 1;
    if (m_pPlayBuffer) SetEvent(m_pPlayBuffer->GetEvent());
    const DWORD ended = WaitForSingleObject(m_thread, kHandOverWaitMs);
    if (!CHECK_TEXT(ended != WAIT_TIMEOUT, "ended!=WAIT_TIMEOUT")) {
      // The buffers go only after the thread: a host still inside its part
      // is waited for.
      WaitForSingleObject(m_thread, INFINITE);
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
  }
  CloseDevices();
  m_error = 0;
  m_counter = 0;
  m_lastPosition = 0;
  m_lastTime = 0;
  m_stopCountdown = 0;
  m_recording = m_beforeStartPending = m_restartPending = m_stopPending = m_quit = m_running = 0;
  m_rate = 0;
  m_playBytes = 0;
  return 0;
}

void OrvuDriverObject::CloseDevices() {
  if (m_beforeStartDone) CloseHandle(m_beforeStartDone);
  if (m_afterStopDone) CloseHandle(m_afterStopDone);
  m_beforeStartDone = m_afterStopDone = nullptr;
  // Each buffer is deleted before its sound is released, as it was created on that sound. The
  // device list goes last, and the flag keeps DdUninitialize to one call per Open.
  delete m_pPlayBuffer;
  m_pPlayBuffer = nullptr;
  if (m_pOutSound) m_pOutSound->Release();
  m_pOutSound = nullptr;
  delete m_pCapBuffer;
  m_pCapBuffer = nullptr;
  if (m_pInSound) m_pInSound->Release();
  m_pInSound = nullptr;
  if (m_deviceListHeld) CDdDevice::DdUninitialize();
  m_deviceListHeld = false;
}
