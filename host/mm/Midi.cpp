#include "host/mm/Midi.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/MidiPorts.h"
#include "host/mm/MmDevices.h"

namespace host::mm {

int MidiDataBytes(BYTE status) {
  if (status < 0x80) return 0;
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      switch (status) {
        case 0xF1:
        case 0xF3:
          return 1;
        case 0xF2:
          return 2;
        default:
          return 0;
      }
    default:
      return 2;
  }
}

std::vector<std::string> MidiOutPortNames() {
  if (CurrentMidiBackend() == MidiBackend::Alsa) return AlsaSeqPortNames(false);
  std::vector<std::string> names;
  if (CurrentMidiBackend() == MidiBackend::File) {
    for (UINT i = 0; i < kMidiFilePorts; ++i) names.push_back(MidiFilePortName(i));
    return names;
  }
  for (UINT i = 0; i < kLoopbackPorts; ++i) names.push_back(LoopbackPortName(i));
  return names;
}

std::vector<std::string> MidiInPortNames() {
  if (CurrentMidiBackend() == MidiBackend::Alsa) return AlsaSeqPortNames(true);
  std::vector<std::string> names;
  if (CurrentMidiBackend() == MidiBackend::File) return names;
  for (UINT i = 0; i < kLoopbackPorts; ++i) names.push_back(LoopbackPortName(i));
  return names;
}

MMRESULT OpenMidiOut(UINT id, std::unique_ptr<MidiOutConnection>* out) {
  if (CurrentMidiBackend() == MidiBackend::Alsa) return OpenAlsaSeqOut(id, out);
  if (CurrentMidiBackend() == MidiBackend::File) return OpenMidiFileOut(id, out);
  return OpenLoopbackOut(id, out);
}

MMRESULT OpenMidiIn(UINT id, MidiReceiver* receiver, std::unique_ptr<MidiInConnection>* out) {
  if (CurrentMidiBackend() == MidiBackend::Alsa) return OpenAlsaSeqIn(id, receiver, out);
  if (CurrentMidiBackend() == MidiBackend::File) return MMSYSERR_BADDEVICEID;
  return OpenLoopbackIn(id, receiver, out);
}

namespace {

bool HeaderArgsBad(const MIDIHDR* header, UINT size) { return !header || size < sizeof(MIDIHDR); }

// ---- Output ports ------------------------------------------------------------------

struct MidiOutDevice : MmObject {
  MidiOutDevice() : MmObject(Kind::MidiOut) {}

  HMIDIOUT handle = nullptr;
  UINT deviceId = 0;
  CallbackTarget target;
  std::unique_ptr<MidiOutConnection> connection;

  std::mutex m;  // also serialises the sends of the port
  std::condition_variable wake;
  std::vector<MIDIHDR*> returning;
  size_t returned = 0;
  bool closing = false;
  BYTE runningStatus = 0;
  uint16_t sounding = 0;  // channels that got a note-on

  std::thread thread;
  std::thread::id threadId;

  void Run() {
    SetDeviceThread("mm-midiout", THREAD_PRIORITY_HIGHEST);
    { std::lock_guard<std::mutex> opened(m); }
    target.Deliver(handle, MOM_OPEN, 0, 0);
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      if (returned < returning.size()) {
        MIDIHDR* h = returning[returned++];
        if (returned == returning.size()) {
          returning.clear();
          returned = 0;
        }
        h->dwFlags = (h->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
        lock.unlock();
        target.Deliver(handle, MOM_DONE, reinterpret_cast<DWORD_PTR>(h), 0);
        lock.lock();
        continue;
      }
      if (closing) break;
      wake.wait(lock);
    }
    lock.unlock();
    target.Deliver(handle, MOM_CLOSE, 0, 0);
  }
};

// ---- Input ports -------------------------------------------------------------------

// One received message, or a piece of system exclusive data.
struct MidiItem {
  DWORD time = 0;
  DWORD message = 0;
  BYTE exclusive = 0;  // 1: `bytes` holds system exclusive data
  BYTE end = 0;        // the piece ends the system exclusive message
  BYTE count = 0;
  BYTE bytes[13] = {};
};

struct MidiInDevice : MmObject, MidiReceiver {
  MidiInDevice() : MmObject(Kind::MidiIn) {}

  HMIDIIN handle = nullptr;
  UINT deviceId = 0;
  CallbackTarget target;
  std::unique_ptr<MidiInConnection> connection;

  std::mutex m;
  std::condition_variable wake;
  static constexpr size_t kRing = 4096;
  std::array<MidiItem, kRing> ring;
  size_t ringFirst = 0;
  size_t ringCount = 0;
  bool started = false;
  bool closing = false;
  DWORD startTime = 0;
  // The parser of arriving bytes.
  BYTE status = 0;
  BYTE data[2] = {};
  int have = 0;
  bool inExclusive = false;
  MidiItem piece;
  // System exclusive buffers.
  MIDIHDR* head = nullptr;
  MIDIHDR* tail = nullptr;
  std::vector<std::pair<MIDIHDR*, DWORD>> returning;
  size_t returned = 0;

  std::thread thread;
  std::thread::id threadId;

  bool OnDeviceThread() const { return std::this_thread::get_id() == threadId; }

  void Push(const MidiItem& item) {
    if (ringCount == kRing) return;  // the receiver is too slow: the message is lost
    ring[(ringFirst + ringCount) % kRing] = item;
    ++ringCount;
  }

  void PushShort(DWORD message, DWORD time) {
    MidiItem item;
    item.time = time;
    item.message = message;
    Push(item);
  }

  void FlushPiece(bool end, DWORD time) {
    piece.exclusive = 1;
    piece.end = end ? 1 : 0;
    piece.time = time;
    Push(piece);
    piece = MidiItem{};
  }

  void Receive(const BYTE* bytes, size_t count, int64_t timeMs) override {
    DWORD time = static_cast<DWORD>(timeMs);
    std::lock_guard<std::mutex> lock(m);
    if (!started) return;
    for (size_t i = 0; i < count; ++i) {
      BYTE b = bytes[i];
      if (b >= 0xF8) {
        PushShort(b, time);
      } else if (b == 0xF0) {
        if (inExclusive) FlushPiece(true, time);
        inExclusive = true;
        status = 0;
        piece.bytes[piece.count++] = b;
      } else if (b == 0xF7) {
        if (!inExclusive) continue;
        piece.bytes[piece.count++] = b;
        FlushPiece(true, time);
        inExclusive = false;
      } else if (b & 0x80) {
        if (inExclusive) {
          FlushPiece(true, time);
          inExclusive = false;
        }
        status = b;
        have = 0;
        if (MidiDataBytes(b) == 0) {
          PushShort(b, time);
          status = 0;
        }
      } else if (inExclusive) {
        piece.bytes[piece.count++] = b;
        if (piece.count == sizeof piece.bytes) FlushPiece(false, time);
      } else if (status) {
        data[have++] = b;
        if (have == MidiDataBytes(status)) {
          PushShort(status | (static_cast<DWORD>(data[0]) << 8) | (have > 1 ? static_cast<DWORD>(data[1]) << 16 : 0),
                    time);
          have = 0;
          if (status >= 0xF0) status = 0;  // system common messages have no running status
        }
      }
    }
    wake.notify_all();
  }

  void ResetParser() {
    status = 0;
    have = 0;
    inExclusive = false;
    piece = MidiItem{};
  }

  MIDIHDR* PopHead() {
    MIDIHDR* h = head;
    head = h->lpNext;
    if (!head) tail = nullptr;
    h->lpNext = nullptr;
    h->dwFlags = (h->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    return h;
  }

  DWORD Stamp(DWORD time) const {
    DWORD t = time - startTime;
    return static_cast<int32_t>(t) < 0 ? 0 : t;
  }

  void Run() {
    SetDeviceThread("mm-midiin", THREAD_PRIORITY_HIGHEST);
    { std::lock_guard<std::mutex> opened(m); }
    target.Deliver(handle, MIM_OPEN, 0, 0);
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      if (returned < returning.size()) {
        auto [h, time] = returning[returned++];
        if (returned == returning.size()) {
          returning.clear();
          returned = 0;
        }
        lock.unlock();
        target.Deliver(handle, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(h), time);
        lock.lock();
        continue;
      }
      if (ringCount) {
        MidiItem item = ring[ringFirst];
        ringFirst = (ringFirst + 1) % kRing;
        --ringCount;
        if (!item.exclusive) {
          DWORD stamp = Stamp(item.time);
          lock.unlock();
          target.Deliver(handle, MIM_DATA, item.message, stamp);
          lock.lock();
          continue;
        }
        for (BYTE k = 0; k < item.count && head;) {
          MIDIHDR* h = head;
          while (k < item.count && h->dwBytesRecorded < h->dwBufferLength) h->lpData[h->dwBytesRecorded++] = item.bytes[k++];
          if (h->dwBytesRecorded == h->dwBufferLength) returning.emplace_back(PopHead(), Stamp(item.time));
        }
        if (item.end && head && head->dwBytesRecorded > 0) returning.emplace_back(PopHead(), Stamp(item.time));
        continue;
      }
      if (closing) break;
      wake.wait(lock);
    }
    lock.unlock();
    target.Deliver(handle, MIM_CLOSE, 0, 0);
  }
};

std::shared_ptr<MidiOutDevice> FindOut(HMIDIOUT h) { return FindObject<MidiOutDevice>(h, MmObject::Kind::MidiOut); }
std::shared_ptr<MidiInDevice> FindIn(HMIDIIN h) { return FindObject<MidiInDevice>(h, MmObject::Kind::MidiIn); }

}  // namespace
}  // namespace host::mm

using host::mm::MidiInDevice;
using host::mm::MidiOutDevice;

// ---- Output ------------------------------------------------------------------------

UINT midiOutGetNumDevs() { return static_cast<UINT>(host::mm::MidiOutPortNames().size()); }

MMRESULT midiOutGetDevCaps(UINT_PTR deviceId, LPMIDIOUTCAPS caps, UINT size) {
  if (!caps) return MMSYSERR_INVALPARAM;
  if (std::shared_ptr<MidiOutDevice> open = host::mm::FindOut(reinterpret_cast<HMIDIOUT>(deviceId)))
    deviceId = open->deviceId;
  std::vector<std::string> names = host::mm::MidiOutPortNames();
  if (deviceId == MIDI_MAPPER || deviceId == static_cast<UINT_PTR>(-1)) deviceId = 0;
  if (deviceId >= names.size()) return MMSYSERR_BADDEVICEID;
  MIDIOUTCAPS c{};
  c.wMid = MM_UNMAPPED;
  c.wPid = static_cast<WORD>(host::mm::CurrentMidiBackend());
  c.vDriverVersion = 0x0100;
  host::mm::SetCapsName(c.szPname, names[deviceId]);
  c.wTechnology = MOD_MIDIPORT;
  c.wChannelMask = 0xFFFF;
  return host::mm::CopyCaps(&c, sizeof c, caps, size);
}

MMRESULT midiOutGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return host::mm::ErrorText(error, text, size, true);
}

MMRESULT midiOutOpen(LPHMIDIOUT port, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (!port) return MMSYSERR_INVALPARAM;
  *port = nullptr;
  size_t count = host::mm::MidiOutPortNames().size();
  if (deviceId == MIDI_MAPPER) {
    if (count == 0) return MIDIERR_NODEVICE;
    deviceId = 0;
  }
  if (deviceId >= count) return MMSYSERR_BADDEVICEID;
  host::mm::CallbackTarget target;
  if (MMRESULT r = target.Set(flags, callback, instance)) return r;
  auto d = std::make_shared<MidiOutDevice>();
  if (MMRESULT r = host::mm::OpenMidiOut(deviceId, &d->connection)) return r;
  d->deviceId = deviceId;
  d->target = target;
  d->returning.reserve(16);
  uintptr_t h = host::mm::Objects().Add(d);
  if (!h) return MMSYSERR_NOMEM;
  d->handle = reinterpret_cast<HMIDIOUT>(h);
  {
    std::lock_guard<std::mutex> lock(d->m);
    d->thread = std::thread([self = d] { self->Run(); });
    d->threadId = d->thread.get_id();
  }
  *port = d->handle;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT port) {
  std::shared_ptr<MidiOutDevice> d = host::mm::FindOut(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> lock(d->m);
    if (d->closing) return MMSYSERR_INVALHANDLE;
    d->closing = true;
    d->wake.notify_all();
  }
  host::mm::Objects().Remove(reinterpret_cast<uintptr_t>(port));
  if (std::this_thread::get_id() == d->threadId)
    d->thread.detach();
  else
    d->thread.join();
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT port, DWORD message) {
  std::shared_ptr<MidiOutDevice> d = host::mm::FindOut(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  BYTE bytes[3];
  size_t count = 0;
  std::lock_guard<std::mutex> lock(d->m);
  BYTE first = static_cast<BYTE>(message);
  BYTE status = first;
  int next = 1;
  if (first < 0x80) {
    if (!d->runningStatus) return MMSYSERR_INVALPARAM;
    status = d->runningStatus;
    next = 0;
  }
  if (status == 0xF0 || status == 0xF7) return MMSYSERR_INVALPARAM;  // exclusive data goes by midiOutLongMsg
  bytes[count++] = status;
  int n = host::mm::MidiDataBytes(status);
  for (int i = 0; i < n; ++i) bytes[count++] = static_cast<BYTE>((message >> (8 * (next + i))) & 0x7F);
  if (status < 0xF0)
    d->runningStatus = status;
  else if (status < 0xF8)
    d->runningStatus = 0;
  if ((status & 0xF0) == 0x90 && n == 2 && bytes[2] != 0) d->sounding |= static_cast<uint16_t>(1u << (status & 0xF));
  d->connection->Send(bytes, count);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT port, LPMIDIHDR header, UINT size) {
  std::shared_ptr<MidiOutDevice> d = host::mm::FindOut(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (host::mm::HeaderArgsBad(header, size) || !header->lpData) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT port, LPMIDIHDR header, UINT size) {
  std::shared_ptr<MidiOutDevice> d = host::mm::FindOut(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (host::mm::HeaderArgsBad(header, size)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT port, LPMIDIHDR header, UINT size) {
  std::shared_ptr<MidiOutDevice> d = host::mm::FindOut(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (host::mm::HeaderArgsBad(header, size)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (d->closing) return MMSYSERR_INVALHANDLE;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
  d->connection->Send(reinterpret_cast<const BYTE*>(header->lpData), header->dwBufferLength);
  d->runningStatus = 0;
  d->returning.push_back(header);
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT port) {
  std::shared_ptr<MidiOutDevice> d = host::mm::FindOut(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  for (int c = 0; c < 16; ++c) {
    if (!(d->sounding & (1u << c))) continue;
    BYTE off[3] = {static_cast<BYTE>(0xB0 | c), 123, 0};
    d->connection->Send(off, 3);
  }
  d->sounding = 0;
  d->runningStatus = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetID(HMIDIOUT port, LPUINT deviceId) {
  std::shared_ptr<MidiOutDevice> d = host::mm::FindOut(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!deviceId) return MMSYSERR_INVALPARAM;
  *deviceId = d->deviceId;
  return MMSYSERR_NOERROR;
}

// ---- Input -------------------------------------------------------------------------

UINT midiInGetNumDevs() { return static_cast<UINT>(host::mm::MidiInPortNames().size()); }

MMRESULT midiInGetDevCaps(UINT_PTR deviceId, LPMIDIINCAPS caps, UINT size) {
  if (!caps) return MMSYSERR_INVALPARAM;
  if (std::shared_ptr<MidiInDevice> open = host::mm::FindIn(reinterpret_cast<HMIDIIN>(deviceId)))
    deviceId = open->deviceId;
  std::vector<std::string> names = host::mm::MidiInPortNames();
  if (deviceId >= names.size()) return MMSYSERR_BADDEVICEID;
  MIDIINCAPS c{};
  c.wMid = MM_UNMAPPED;
  c.wPid = static_cast<WORD>(host::mm::CurrentMidiBackend());
  c.vDriverVersion = 0x0100;
  host::mm::SetCapsName(c.szPname, names[deviceId]);
  return host::mm::CopyCaps(&c, sizeof c, caps, size);
}

MMRESULT midiInGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return host::mm::ErrorText(error, text, size, true);
}

MMRESULT midiInOpen(LPHMIDIIN port, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (!port) return MMSYSERR_INVALPARAM;
  *port = nullptr;
  if (deviceId >= host::mm::MidiInPortNames().size()) return MMSYSERR_BADDEVICEID;
  host::mm::CallbackTarget target;
  if (MMRESULT r = target.Set(flags & ~MIDI_IO_STATUS, callback, instance)) return r;
  auto d = std::make_shared<MidiInDevice>();
  d->deviceId = deviceId;
  d->target = target;
  d->returning.reserve(16);
  if (MMRESULT r = host::mm::OpenMidiIn(deviceId, d.get(), &d->connection)) return r;
  uintptr_t h = host::mm::Objects().Add(d);
  if (!h) return MMSYSERR_NOMEM;
  d->handle = reinterpret_cast<HMIDIIN>(h);
  {
    std::lock_guard<std::mutex> lock(d->m);
    d->thread = std::thread([self = d] { self->Run(); });
    d->threadId = d->thread.get_id();
  }
  *port = d->handle;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN port) {
  std::shared_ptr<MidiInDevice> d = host::mm::FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> lock(d->m);
    if (d->head) return MIDIERR_STILLPLAYING;
    if (d->closing) return MMSYSERR_INVALHANDLE;
    d->started = false;
  }
  d->connection.reset();  // nothing arrives any more
  {
    std::lock_guard<std::mutex> lock(d->m);
    d->closing = true;
    d->wake.notify_all();
  }
  host::mm::Objects().Remove(reinterpret_cast<uintptr_t>(port));
  if (d->OnDeviceThread())
    d->thread.detach();
  else
    d->thread.join();
  return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN port, LPMIDIHDR header, UINT size) {
  std::shared_ptr<MidiInDevice> d = host::mm::FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (host::mm::HeaderArgsBad(header, size) || !header->lpData) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInUnprepareHeader(HMIDIIN port, LPMIDIHDR header, UINT size) {
  std::shared_ptr<MidiInDevice> d = host::mm::FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (host::mm::HeaderArgsBad(header, size)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInAddBuffer(HMIDIIN port, LPMIDIHDR header, UINT size) {
  std::shared_ptr<MidiInDevice> d = host::mm::FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (host::mm::HeaderArgsBad(header, size) || !header->lpData || header->dwBufferLength == 0)
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
  header->dwBytesRecorded = 0;
  header->lpNext = nullptr;
  if (d->tail)
    d->tail->lpNext = header;
  else
    d->head = header;
  d->tail = header;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN port) {
  std::shared_ptr<MidiInDevice> d = host::mm::FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  if (d->started) return MMSYSERR_NOERROR;
  d->started = true;
  d->startTime = static_cast<DWORD>(host::TickMilliseconds());
  d->ResetParser();
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN port) {
  std::shared_ptr<MidiInDevice> d = host::mm::FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  d->started = false;
  d->ResetParser();
  if (d->head && d->head->dwBytesRecorded > 0)
    d->returning.emplace_back(d->PopHead(), static_cast<DWORD>(host::TickMilliseconds()) - d->startTime);
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN port) {
  std::shared_ptr<MidiInDevice> d = host::mm::FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  d->started = false;
  d->ResetParser();
  d->ringCount = 0;
  DWORD stamp = static_cast<DWORD>(host::TickMilliseconds()) - d->startTime;
  while (d->head) d->returning.emplace_back(d->PopHead(), stamp);
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT midiInGetID(HMIDIIN port, LPUINT deviceId) {
  std::shared_ptr<MidiInDevice> d = host::mm::FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!deviceId) return MMSYSERR_INVALPARAM;
  *deviceId = d->deviceId;
  return MMSYSERR_NOERROR;
}
