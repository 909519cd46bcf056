// One opened DirectSound device per GUID and direction, shared by reference
// count: an output device with its primary buffer in a chosen format, or a
// capture device. Output devices take their cooperative level on a hidden
// window of the library's own.
#pragma once

#include <vector>

#include "OrvuDS/DSound/OrvuInterface.h"
#include "host/dsound/DSound.h"
#include "host/mm/MmSystem.h"

class CDdSound {
 public:
  CDdSound(const CDdSound&) = default;
  CDdSound& operator=(const CDdSound&) = default;

  // Finds the open sound of that device and direction or opens it. No
  // reference is added: the caller adds one.
  static bool Open(LONG index, _ORVUiomode mode, CDdSound*& sound);
  static bool Open(GUID guid, _ORVUiomode mode, CDdSound*& sound);

  LONG AddRef();
  // Deletes the sound when the count reaches 0.
  LONG Release();
  const GUID& GetGuid() const { return m_guid; }

  static void SetHwnd(HWND hwnd) { m_hwnd = hwnd; }
  static HWND GetHwnd() { return m_hwnd; }
  static const WAVEFORMATEX& GetStandardFormat() { return m_stdFormat; }

  // Makes the primary buffer again in `format` (the standard one when none).
  bool SetFormat(const WAVEFORMATEX* format);
  const WAVEFORMATEX& GetFormat() const { return m_format; }
  // A descriptor without a format but with a size gets the sound's format.
  bool CreateDdBuffer(DSBUFFERDESC& desc, IDirectSoundBuffer*& buffer);
  bool CreateDdCaptureBuffer(DSCBUFFERDESC& desc, IDirectSoundCaptureBuffer*& buffer);
  bool Succeeded() const;

  // The number of open sounds (for the checks).
  static size_t OpenCount() { return m_pSounds ? m_pSounds->size() : 0; }

 private:
  virtual ~CDdSound();
  CDdSound(const GUID& guid, _ORVUiomode mode);
  void Remove();
  static bool MakeWindow();

  GUID m_guid;
  LONG m_ref = 0;
  IDirectSound* m_pDirectSound = nullptr;
  IDirectSoundCapture* m_pCapture = nullptr;
  IDirectSoundBuffer* m_pPrimary = nullptr;
  _ORVUiomode m_mode;
  WAVEFORMATEX m_format = {};

  static std::vector<CDdSound*>* m_pSounds;
  static HWND m_hwnd;
  static bool m_ownWindow;
  static const WAVEFORMATEX m_stdFormat;
};
