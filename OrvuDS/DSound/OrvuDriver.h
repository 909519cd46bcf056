// The ORVU driver on DirectSound: 44100 Hz, 16-bit stereo, one output and
// one input device from the stored settings, and one streaming thread paced
// by the play buffer's part events. Made aggregatable by the class factory.
#pragma once

#include <atomic>

#include "OrvuDS/DSound/OrvuInterface.h"

class CDdBuffer;
class CDdCapBuffer;
class CDdSound;

class OrvuDriverObject final : public IOrvuDriver {
 public:
  // outer: the host's object (the controlling unknown), or null. Counts one
  // more live object of the library.
  explicit OrvuDriverObject(IUnknown* outer);

  // The inner, non-delegating unknown that the factory hands out.
  IUnknown* Inner() { return &m_inner; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  LONG Open() override;
  LONG SetPosition(LONG position) override;
  LONG BeforeStart(LONG unused, LONG record) override;
  LONG ReadyToStart() override { return 0; }
  LONG Start() override;
  LONG GetXferPosition(LONG counter, LONG io) override;
  LONG GetPosition() override;
  LONG GetError() override;
  LONG Stop() override;
  LONG AfterStop() override;
  LONG Close() override;
  LONG GetChannels(LONG io) override;
  const char* GetChannelName(LONG io, LONG channel) override;
  LONG GetOutputVoices() override { return 0; }
  LONG GetRateCount() override { return 1; }
  LONG GetRate(LONG) override { return 44100; }
  bool IsFormatSupported(LONG io, LONG format) override;
  _ORVUxfer* GetXferArray(LONG io) override;
  LONG Reserved21() override { return 1; }
  bool Reserved22(LONG) override { return false; }
  bool CompleteTransfer(LONG counter, LONG io) override;
  _ORVUxfer* GetTransfer(LONG counter, LONG io, LONG channel) override;
  LONG GetFramesPerPart(LONG unused) override;
  LONG SetRate(LONG rateIndex) override;
  bool GetRateOffsetRange(LONG rateIndex, LONG* low, LONG* high) override;
  LONG SetRateValue(LONG) override { return 0; }
  float Reserved29(LONG, LONG) override { return -1.0f; }
  LONG SetInputRoute(LONG, LONG, LONG, LONG) override { return 1; }
  LONG SetChannelLevels(LONG, LONG, float, float) override { return 1; }
  bool Setup(HWND* owner) override;

 private:
  struct InnerUnknown : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    OrvuDriverObject* owner = nullptr;
    std::atomic<LONG> count{0};
  };

  ~OrvuDriverObject();
  LONG OpenDsOutput();
  LONG OpenDsInput();
  void CloseDevices();
  static DWORD WINAPI StreamThread(LPVOID self);
  void StreamLoop();
  void BeginRun();

  InnerUnknown m_inner;
  IUnknown* m_outer;    // the host's object, or null
  IUnknown* m_control;  // the controlling unknown

  std::atomic<LONG> m_error{0};
  HANDLE m_thread = nullptr;
  HANDLE m_beforeStartDone = nullptr;
  HANDLE m_afterStopDone = nullptr;
  CDdBuffer* m_pPlayBuffer = nullptr;
  CDdCapBuffer* m_pCapBuffer = nullptr;
  CDdSound* m_pOutSound = nullptr;
  CDdSound* m_pInSound = nullptr;
  std::atomic<LONG> m_counter{0};
  std::atomic<LONG> m_lastPosition{0};
  DWORD m_lastTime = 0;
  std::atomic<LONG> m_stopCountdown{0};
  std::atomic<LONG> m_recording{0};
  std::atomic<LONG> m_beforeStartPending{0};
  std::atomic<LONG> m_restartPending{0};  // BeforeStart's run, for the stream thread to begin
  std::atomic<LONG> m_stopPending{0};
  std::atomic<LONG> m_quit{0};
  std::atomic<LONG> m_running{0};
  LONG m_rate = 0;
  DWORD m_playBytes = 0;
  bool m_deviceListHeld = false;  // one DdInitialize to give back in Close
};
