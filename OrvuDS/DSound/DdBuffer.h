// Streaming buffers: one looping DirectSound secondary buffer (CDdBuffer) or
// capture buffer (CDdCapBuffer) cut into N equal parts, with an event at
// every part boundary and one transfer record per channel pointing into the
// part that is locked. Positions are frames from a base the user sets.
#pragma once

#include "OrvuDS/DSound/OrvuInterface.h"
#include "host/dsound/DSound.h"

class CDdSound;

// The record type, full scale and bytes per sample of a buffer format;
// false for a format the records cannot describe.
bool XferTypeOf(const WAVEFORMATEX& format, LONG& type, float& scale, LONG& bytesPerSample);
// One record per channel of `format`, each with `frames` frames per part and
// no data; null for a format the records cannot describe.
_ORVUxfer* NewXferArray(const WAVEFORMATEX& format, LONG frames, LONG& bytesPerSample);

class CDdBuffer {
 public:
  CDdBuffer(CDdSound* sound, DSBUFFERDESC& desc, LONG parts);
  CDdBuffer(const CDdBuffer&) = default;
  CDdBuffer& operator=(const CDdBuffer&) = default;
  virtual ~CDdBuffer();

  bool IsCreated() const { return m_pDdBuffer && m_pNotify; }
  HANDLE GetEvent() const { return m_event; }
  void SetPosition(LONG base);
  bool BeforeStart(bool startOnComplete);
  bool Start();
  bool Stop();
  bool AfterStop() { return m_pDdBuffer != nullptr; }
  bool IsPlaying() const;
  bool GetTransfer(LONG counter, _ORVUxfer*& xfer, LONG channel);
  bool CompleteTransfer(LONG counter);
  LONG GetCurrentPosition();
  LONG GetXferPosition(LONG counter) const;
  void BufferCycles(LONG counter);
  bool FillSilence();
  _ORVUxfer* GetStdXfer() const { return m_pTxf; }
  bool SetVolume(LONG v);
  bool SetPan(LONG v);
  bool SetFrequency(LONG v);
  bool GetVolume(LONG& v);
  bool GetPan(LONG& v);
  bool GetFrequency(LONG& v);

  // Frames added for completed buffer cycles.
  LONG GetWrapTotal() const { return m_wrap; }

 private:
  bool SetNotifications();

  IDirectSoundBuffer* m_pDdBuffer = nullptr;
  IDirectSoundNotify* m_pNotify = nullptr;
  _ORVUxfer* m_pTxf = nullptr;
  HANDLE m_event = nullptr;
  bool m_startOnComplete = false;
  bool m_armed = false;
  LONG m_base = 0;
  LONG m_wrap = 0;
  LONG m_lastPosition = 0;
  LONG m_parts;
  DWORD m_bytes = 0;
  DWORD m_frames = 0;
  LONG m_bytesPerSample = 0;
  LONG m_channels = 0;
  LONG m_locked = 0;
};

class CDdCapBuffer {
 public:
  CDdCapBuffer(CDdSound* sound, DSCBUFFERDESC& desc, LONG parts);
  virtual ~CDdCapBuffer();

  bool IsCreated() const { return m_pDdBuffer && m_pNotify; }
  HANDLE GetEvent() const { return m_event; }
  bool BeforeStart();
  bool Start();
  bool Stop();
  bool GetTransfer(LONG counter, _ORVUxfer*& xfer, LONG channel);
  bool CompleteTransfer(LONG counter);
  void SetPosition(LONG base);
  LONG GetXferPosition(LONG counter) const;
  void BufferCycles(LONG counter);
  _ORVUxfer* GetStdXfer() const { return m_pTxf; }
  bool AfterStop() { return m_pDdBuffer != nullptr; }
  LONG GetWrapTotal() const { return m_wrap; }

 private:
  bool SetNotifications();

  IDirectSoundCaptureBuffer* m_pDdBuffer = nullptr;
  IDirectSoundNotify* m_pNotify = nullptr;
  _ORVUxfer* m_pTxf = nullptr;
  HANDLE m_event = nullptr;
  HANDLE m_stopEvent = nullptr;
  LONG m_base = 0;
  LONG m_wrap = 0;
  LONG m_parts;
  DWORD m_bytes = 0;
  DWORD m_frames = 0;
  LONG m_bytesPerSample = 0;
  LONG m_channels = 0;
  LONG m_locked = 0;
};
