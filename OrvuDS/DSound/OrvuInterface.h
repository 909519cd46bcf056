// The ORVU audio driver interface: a COM object that streams output and input
// in parts, calls its host once per part and hands out one transfer record
// per channel that the host fills or reads in place.
#pragma once

#include <cstdint>

#include "host/com/Com.h"

// Direction of a device, buffer or channel.
enum _ORVUiomode : int32_t { kOrvuOutput = 0, kOrvuInput = 1 };

// Sample type codes of a transfer record.
enum : int32_t {
  kOrvuPcm8 = 1,
  kOrvuPcm16 = 2,
  kOrvuPcm24 = 3,
  kOrvuPcm32 = 4,
  kOrvuFloat32 = 5,
  kOrvuFloat64 = 6,
};

// One channel of the part that is locked: its samples lie `interleave`
// samples apart from `data` on. Only this library and its host read it.
struct _ORVUxfer {
  void* data;
  int32_t reserved;
  int32_t interleave;
  int32_t frames;
  int32_t type;
  float scale;
};

// {C1D06481-CB39-11D2-A7E0-0000B43F4FFC}
extern const IID IID_IOrvuDriver;
// {C1D06480-CB39-11D2-A7E0-0000B43F4FFC}
extern const IID IID_IOrvuCallback;

// The host's side: the driver calls PartSwitch once per part on its
// streaming thread.
struct IOrvuCallback : public IUnknown {
  virtual LONG PartSwitch(LONG partCounter) = 0;
};

// The driver, in its fixed slot order after the three of IUnknown.
struct IOrvuDriver : public IUnknown {
  virtual LONG Open() = 0;
  virtual LONG SetPosition(LONG position) = 0;
  virtual LONG BeforeStart(LONG unused, LONG record) = 0;
  virtual LONG ReadyToStart() = 0;
  virtual LONG Start() = 0;
  virtual LONG GetXferPosition(LONG counter, LONG io) = 0;
  virtual LONG GetPosition() = 0;
  virtual LONG GetError() = 0;
  virtual LONG Stop() = 0;
  virtual LONG AfterStop() = 0;
  virtual LONG Close() = 0;
  virtual LONG GetChannels(LONG io) = 0;
  virtual const char* GetChannelName(LONG io, LONG channel) = 0;
  virtual LONG GetOutputVoices() = 0;
  virtual LONG GetRateCount() = 0;
  virtual LONG GetRate(LONG index) = 0;
  virtual bool IsFormatSupported(LONG io, LONG format) = 0;
  virtual _ORVUxfer* GetXferArray(LONG io) = 0;
  virtual LONG Reserved21() = 0;
  virtual bool Reserved22(LONG value) = 0;
  virtual bool CompleteTransfer(LONG counter, LONG io) = 0;
  virtual _ORVUxfer* GetTransfer(LONG counter, LONG io, LONG channel) = 0;
  virtual LONG GetFramesPerPart(LONG unused) = 0;
  virtual LONG SetRate(LONG rateIndex) = 0;
  virtual bool GetRateOffsetRange(LONG rateIndex, LONG* low, LONG* high) = 0;
  virtual LONG SetRateValue(LONG rate) = 0;
  virtual float Reserved29(LONG a, LONG b) = 0;
  virtual LONG SetInputRoute(LONG io, LONG channel, LONG a, LONG b) = 0;
  virtual LONG SetChannelLevels(LONG io, LONG channel, float a, float b) = 0;
  virtual bool Setup(HWND* owner) = 0;
};
