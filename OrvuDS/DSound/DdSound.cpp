/*
 * Shares one DirectSound object per device and direction among its users. Open searches the static
 * list for the same GUID and mode and creates an object only when there is none; AddRef and
 * Release govern its life, and the last Release deletes it. An output object also sets its
 * cooperative level on a shared hidden window and keeps a looping primary buffer. The streaming
 * buffers are created through CreateDdBuffer and CreateDdCaptureBuffer. The last object to leave
 * the list takes the list and the window with it.
 */
#include "OrvuDS/DSound/DdSound.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "OrvuDS/DSound/CheckReport.h"
#include "OrvuDS/DSound/DdDevice.h"
#include "host/kernel/Modules.h"
#include "host/user/Window.h"

#define CHECK(expr) DD_CHECK_AT("OrvuDS\\DSound\\DdSound", expr)

std::vector<CDdSound*>* CDdSound::m_pSounds = nullptr;
HWND CDdSound::m_hwnd = nullptr;
bool CDdSound::m_ownWindow = false;
// 16-bit stereo at 44100 Hz: 2 channels of 2 bytes make a block of 4, and 44100 times 4 is 176400
// bytes per second.
const WAVEFORMATEX CDdSound::m_stdFormat = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 18};

namespace {

constexpr DWORD kPriorityLevel = 2;
// The class atom of the hidden window, registered once per process.
ATOM gWindowClass = 0;

}  // namespace

bool CDdSound::Open(LONG index, _ORVUiomode mode, CDdSound*& sound) {
  GUID guid;
  if (!CDdDevice::GetGuid(index, mode, guid)) return false;
  return Open(guid, mode, sound);
}

// Does not touch the reference count, whether the object is found or new; the user calls AddRef.
// On failure sound is left as it was.
bool CDdSound::Open(GUID guid, _ORVUiomode mode, CDdSound*& sound) {
  if (!m_pSounds) m_pSounds = new (std::nothrow) std::vector<CDdSound*>();
  if (!CHECK(m_pSounds)) return false;
  for (CDdSound* s : *m_pSounds) {
    if (std::memcmp(&s->m_guid, &guid, sizeof guid) == 0 && s->m_mode == mode) {
      sound = s;
      return true;
    }
  }
  CDdSound* pD = new (std::nothrow) CDdSound(guid, mode);
  if (!CHECK(pD)) return false;
  if (!pD->Succeeded()) {
    // The destructor runs Remove, which deletes an empty list, so m_pSounds can be null from here
    // on.
    delete pD;
    return false;
  }
  m_pSounds->push_back(pD);
  sound = pD;
  return true;
}

CDdSound::CDdSound(const GUID& guid, _ORVUiomode mode) : m_guid(guid), m_mode(mode) {
  if (mode == kOrvuOutput) {
    if (!CDdDevice::DSCreate(m_guid, &m_pDirectSound) || !m_pDirectSound) {
      m_pDirectSound = nullptr;
      quarnds::ReportText("Can't Create DirectSound Output Instance");
      return;
    }
    if (!m_hwnd) MakeWindow();
    // Must come before SetFormat, since DirectSound lets the primary format be changed only at
    // priority level or above.
    HRESULT hr = m_pDirectSound->SetCooperativeLevel(m_hwnd, kPriorityLevel);
    // Creates the primary buffer, without which Succeeded rejects an output object.
    if (CHECK(SUCCEEDED(hr))) SetFormat(nullptr);
  } else {
    if (!CDdDevice::DSCapCreate(m_guid, &m_pCapture) || !m_pCapture) {
      m_pCapture = nullptr;
      quarnds::ReportText("Can't Create DirectSound Input Instance");
    }
  }
}

bool CDdSound::MakeWindow() {
  HINSTANCE instance = GetModuleHandle(nullptr);
  if (!gWindowClass) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "DsWndClass";
    gWindowClass = RegisterClass(&wc);
  }
  // The owner may be null when no such window exists; the window is then created without one.
  HWND owner = FindWindow("MdiFrame", nullptr);
  HWND hw = CreateWindowEx(0, "DsWndClass", "DsClass", WS_POPUP, 1, 1, 1, 1, owner, nullptr, instance, nullptr);
  if (!CHECK(hw)) return false;
  m_hwnd = hw;
  m_ownWindow = true;
  return true;
}

LONG CDdSound::AddRef() { return ++m_ref; }

LONG CDdSound::Release() {
  LONG left = --m_ref;
  if (left <= 0) {
    // The destructor checks for exactly 0, so a Release without an AddRef, which gives -1, is
    // levelled first.
    m_ref = 0;
    delete this;
  }
  return left;
}

CDdSound::~CDdSound() {
  CHECK(m_ref == 0);
  // Comes first because a null m_pSounds afterwards shows that this was the last object and the
  // window can go. The window is destroyed only after the DirectSound object that uses it is
  // released.
  Remove();
  if (m_pPrimary) {
    m_pPrimary->Stop();
    m_pPrimary->Release();
    m_pPrimary = nullptr;
  }
  if (m_pDirectSound) m_pDirectSound->Release();
  m_pDirectSound = nullptr;
  if (m_pCapture) m_pCapture->Release();
  m_pCapture = nullptr;
  if (!m_pSounds) {
    if (m_ownWindow && m_hwnd) DestroyWindow(m_hwnd);
    m_ownWindow = false;
    m_hwnd = nullptr;
  }
}

void CDdSound::Remove() {
  if (m_pSounds) {
    auto it = std::find(m_pSounds->begin(), m_pSounds->end(), this);
    if (it != m_pSounds->end()) m_pSounds->erase(it);
    if (!m_pSounds->empty()) return;
  }
  delete m_pSounds;
  m_pSounds = nullptr;
}

// Replaces the primary buffer rather than changing it; a null format selects the standard one.
// After a failure to create it or set its format there is no primary buffer.
bool CDdSound::SetFormat(const WAVEFORMATEX* format) {
  if (m_pPrimary) {
    m_pPrimary->Stop();
    m_pPrimary->Release();
    m_pPrimary = nullptr;
  }
  DSBUFFERDESC desc = {};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  bool created = CreateDdBuffer(desc, m_pPrimary);
  if (!CHECK(created)) {
    m_pPrimary = nullptr;
    return false;
  }
  m_format = format ? *format : m_stdFormat;
  HRESULT hr = m_pPrimary->SetFormat(&m_format);
  if (!CHECK(SUCCEEDED(hr))) {
    m_pPrimary->Stop();
    m_pPrimary->Release();
    m_pPrimary = nullptr;
    return false;
  }
  return SUCCEEDED(m_pPrimary->Play(0, 0, DSBPLAY_LOOPING));
}

bool CDdSound::CreateDdBuffer(DSBUFFERDESC& desc, IDirectSoundBuffer*& buffer) {
  if (!m_pDirectSound) return false;
  // Writes the object's own format into the caller's description, where CDdBuffer then reads the
  // block size. A primary description has 0 bytes and keeps its null format, as DirectSound
  // demands.
  if (!desc.lpwfxFormat && desc.dwBufferBytes) desc.lpwfxFormat = &m_format;
  HRESULT hr = m_pDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr);
  return CHECK(SUCCEEDED(hr));
}

bool CDdSound::CreateDdCaptureBuffer(DSCBUFFERDESC& desc, IDirectSoundCaptureBuffer*& buffer) {
  if (!m_pCapture) return false;
  if (!desc.lpwfxFormat && desc.dwBufferBytes) desc.lpwfxFormat = &m_format;
  HRESULT hr = m_pCapture->CreateCaptureBuffer(&desc, &buffer, nullptr);
  return CHECK(SUCCEEDED(hr));
}

bool CDdSound::Succeeded() const {
  if (m_mode == kOrvuInput) return m_pCapture != nullptr;
  // An output needs its primary buffer as well, so a failed cooperative level or format makes Open
  // discard the object.
  return m_pDirectSound != nullptr && m_pPrimary != nullptr;
}
