/*
 * Implements the midiOut and midiIn calls on top of the back ends of MidiPorts.h. An open call
 * makes a device object, gives it a connection and hands it to StartDevice; later calls find it
 * again by its handle. Output bytes go to the connection on the caller's thread, and long-message
 * headers then pass through `returning` to the port's thread for MOM_DONE. Input runs the other
 * way: the back end calls Receive, which parses bytes into a ring, and the port's thread empties
 * the ring into callbacks and queued buffers. The mutex `m` of the device guards the parser, the
 * ring and the running status.
 */
#include "host/mm/Midi.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>

#include "host/kernel/Time.h"
#include "host/mm/DeviceCore.h"
#include "host/mm/MidiPorts.h"
#include "host/mm/MmDevices.h"

namespace host::mm {

// Both directions rely on this count: Receive to know when a message is complete, midiOutShortMsg
// to know how many bytes to unpack. 0x93 gives 2, 0xC5 gives 1, 0xF2 gives 2, and a data byte such
// as 0x40 gives 0.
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

std::string NumberedPortName(const char* kind, UINT id) { return std::string(kind) + " " + std::to_string(id + 1); }

// A port's device number is its index in this list, so the order here must match what OpenMidiOut
// does with the same number.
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
  // The file back end has no inputs: the empty list makes midiInGetNumDevs return 0 and midiInOpen
  // refuse every number.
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

// ---- Output ports ------------------------------------------------------------------

// Its mutex also serialises the sends of the port; long messages are sent at
// once and returned by the port's thread.
struct MidiOutDevice : DeviceCore<HMIDIOUT, MIDIHDR*> {
  MidiOutDevice() : DeviceCore(Kind::MidiOut) {}

  std::unique_ptr<MidiOutConnection> connection;
  // The last channel status sent, or 0 when a message without a status byte has nothing to refer
  // to.
  BYTE runningStatus = 0;
  // Bit c stands for channel c. Note-offs do not clear it; only midiOutReset does, so a set bit
  // means notes may be sounding.
  uint16_t sounding = 0;  // channels that got a note-on

  void Run() {
    Serve(
        "mm-midiout", MOM_OPEN,
        [&](std::unique_lock<std::mutex>& lock, MIDIHDR* h) {
          Deliver(lock, MOM_DONE, reinterpret_cast<DWORD_PTR>(MarkDone(h)), 0);
        },
        [&](std::unique_lock<std::mutex>& lock) {
          // With nothing left to return, the thread ends if the port is closing and otherwise
          // sleeps until it is woken.
          if (closing) return false;
          wake.wait(lock);
          return true;
        });
    // Sent after Serve has ended, so it is the last message the callback gets from this port.
    target.Deliver(handle, MOM_CLOSE, 0, 0);
  }
};

// ---- Input ports -------------------------------------------------------------------

// One received message, or a piece of system exclusive data.
struct MidiItem {
  DWORD time = 0;
  DWORD message = 0;
  BYTE exclusive = 0;  // 1: `bytes` holds system exclusive data
  // Tells DeliverReceived to return a partly filled buffer instead of waiting for more data.
  BYTE end = 0;        // the piece ends the system exclusive message
  BYTE count = 0;
  BYTE bytes[13] = {};
};

// Items given back carry their time stamp.
struct MidiInDevice : DeviceCore<HMIDIIN, std::pair<MIDIHDR*, DWORD>>, MidiReceiver {
  MidiInDevice() : DeviceCore(Kind::MidiIn) {}

  std::unique_ptr<MidiInConnection> connection;

  static constexpr size_t kRing = 4096;
  // A circular store: ringFirst is the oldest item and ringCount the number of valid ones. With
  // ringFirst 4095 and ringCount 2, the next item goes to slot 4097 % 4096 = 1. It has a fixed
  // size, so a sender in Receive never waits for a slow callback.
  std::array<MidiItem, kRing> ring;
  size_t ringFirst = 0;
  size_t ringCount = 0;
  bool started = false;
  DWORD startTime = 0;
  // The parser of arriving bytes.
  BYTE status = 0;
  BYTE data[2] = {};
  // The number of bytes in `data` that belong to the message being assembled.
  int have = 0;
  bool inExclusive = false;
  // System exclusive bytes collected so far. Between two bytes its count stays below 13, because a
  // full piece is flushed at once; that leaves room for a closing 0xF7.
  MidiItem piece;
  HeaderQueue<MIDIHDR> queue;  // system exclusive buffers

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

  // Queues the collected bytes and starts an empty piece. A piece may hold no bytes and still
  // matter: its `end` mark is what returns the buffer filled by the pieces before it.
  void FlushPiece(bool end, DWORD time) {
    piece.exclusive = 1;
    piece.end = end ? 1 : 0;
    piece.time = time;
    Push(piece);
    piece = MidiItem{};
  }

  // Runs on the back end's thread, so it only parses and stores; callbacks are left to the port's
  // thread. Parser state outlives the call, which lets a message be split over several calls.
  void Receive(const BYTE* bytes, size_t count, int64_t timeMs) override {
    DWORD time = static_cast<DWORD>(timeMs);
    std::lock_guard<std::mutex> lock(m);
    if (!started) return;
    for (size_t i = 0; i < count; ++i) {
      BYTE b = bytes[i];
      // Real-time bytes may come in the middle of another message, so they are passed on without
      // touching `status`, `have` or the exclusive piece.
      if (b >= 0xF8) {
        PushShort(b, time);
      } else if (b == 0xF0) {
        // A new exclusive message while one is open ends the old one first, so that the two do not
        // run together in one buffer.
        if (inExclusive) FlushPiece(true, time);
        inExclusive = true;
        status = 0;
        piece.bytes[piece.count++] = b;
      } else if (b == 0xF7) {
        // An end mark with no exclusive message open is ignored.
        if (!inExclusive) continue;
        piece.bytes[piece.count++] = b;
        FlushPiece(true, time);
        inExclusive = false;
      } else if (b & 0x80) {
        // Any other status byte also ends an open exclusive message; its last piece then carries
        // no 0xF7.
        if (inExclusive) {
          FlushPiece(true, time);
          inExclusive = false;
        }
        status = b;
        have = 0;
        // A message without data bytes, such as 0xF6, is complete already and leaves no running
        // status.
        if (MidiDataBytes(b) == 0) {
          PushShort(b, time);
          status = 0;
        }
      } else if (inExclusive) {
        piece.bytes[piece.count++] = b;
        // A message of 20 bytes becomes a piece of 13 with `end` 0 and one of 7 with `end` 1.
        if (piece.count == sizeof piece.bytes) FlushPiece(false, time);
      } else if (status) {
        data[have++] = b;
        // `status` stays in force after a channel message, which gives running status: 90 3C 40 3E
        // 40 yields 0x00403C90 and then 0x00403E90. A one-byte message C0 05 yields 0x05C0.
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

  // The difference is taken modulo 2^32, so it stays right when the clock wraps: start 0xFFFFFFF0
  // and time 0x10 give 32. A back end may take its time just before midiInStart sets startTime;
  // start 1000 and time 990 would give a huge stamp, and the sign test turns it into 0.
  DWORD Stamp(DWORD time) const {
    DWORD t = time - startTime;
    return static_cast<int32_t>(t) < 0 ? 0 : t;
  }

  // Delivers the next received message, or puts a piece of system exclusive
  // data into the buffers; false when nothing was received.
  bool DeliverReceived(std::unique_lock<std::mutex>& lock) {
    if (!ringCount) return false;
    // The item is copied and taken off the ring before Deliver gets the lock, since Receive may
    // add to the ring while a callback runs.
    MidiItem item = ring[ringFirst];
    ringFirst = (ringFirst + 1) % kRing;
    --ringCount;
    if (!item.exclusive) {
      Deliver(lock, MIM_DATA, item.message, Stamp(item.time));
      return true;
    }
    // One piece can span buffers: 13 bytes into an empty buffer of 10 fill and return it, and the
    // other 3 go to the next. Bytes that find no buffer queued are lost.
    for (BYTE k = 0; k < item.count && queue.head;) {
      MIDIHDR* h = queue.head;
      while (k < item.count && h->dwBytesRecorded < h->dwBufferLength)
        h->lpData[h->dwBytesRecorded++] = item.bytes[k++];
      if (h->dwBytesRecorded == h->dwBufferLength) returning.emplace_back(queue.Pop(), Stamp(item.time));
    }
    // A buffer the message filled exactly has already been returned above, and the next one holds
    // 0 bytes, so no empty buffer is returned for it.
    if (item.end && queue.head && queue.head->dwBytesRecorded > 0)
      returning.emplace_back(queue.Pop(), Stamp(item.time));
    return true;
  }

  void Run() {
    Serve(
        "mm-midiin", MIM_OPEN,
        [&](std::unique_lock<std::mutex>& lock, std::pair<MIDIHDR*, DWORD> item) {
          Deliver(lock, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(item.first), item.second);
        },
        [&](std::unique_lock<std::mutex>& lock) {
          // Received items come before the closing test, so what the ring holds is still handed
          // out when the port closes.
          if (DeliverReceived(lock)) return true;
          if (closing) return false;
          wake.wait(lock);
          return true;
        });
    target.Deliver(handle, MIM_CLOSE, 0, 0);
  }
};

std::shared_ptr<MidiOutDevice> FindOut(HMIDIOUT h) { return FindObject<MidiOutDevice>(h, MmObject::Kind::MidiOut); }
std::shared_ptr<MidiInDevice> FindIn(HMIDIIN h) { return FindObject<MidiInDevice>(h, MmObject::Kind::MidiIn); }

// The capabilities of a port of `names` (the mapper as the first when
// `mapperIsFirst`); `extra` fills what only one side has.
template <class Caps, class Extra>
MMRESULT MidiCaps(UINT_PTR deviceId, const std::vector<std::string>& names, bool mapperIsFirst, Caps* caps, UINT size,
                  Extra&& extra) {
  // The lambda sees an index into `names`; the product id it reports is simply the number of the
  // back end.
  return DeviceCaps(
      deviceId, names.size(), mapperIsFirst,
      [&](Caps& c, size_t i) {
        c.wPid = static_cast<WORD>(CurrentMidiBackend());
        SetCapsName(c.szPname, names[i]);
        extra(c);
      },
      caps, size);
}

}  // namespace
}  // namespace host::mm

using host::mm::MidiInDevice;
using host::mm::MidiOutDevice;
using host::mm::FindIn;
using host::mm::FindOut;

// ---- Output ------------------------------------------------------------------------

UINT midiOutGetNumDevs() { return static_cast<UINT>(host::mm::MidiOutPortNames().size()); }

MMRESULT midiOutGetDevCaps(UINT_PTR deviceId, LPMIDIOUTCAPS caps, UINT size) {
  // Callers may pass an open port's handle in place of a device number; a value that matches no
  // open port is taken as a number.
  if (std::shared_ptr<MidiOutDevice> open = FindOut(reinterpret_cast<HMIDIOUT>(deviceId)))
    deviceId = open->deviceId;
  return host::mm::MidiCaps(deviceId, host::mm::MidiOutPortNames(), true, caps, size, [](MIDIOUTCAPS& c) {
    c.wTechnology = MOD_MIDIPORT;
    c.wChannelMask = 0xFFFF;
  });
}

MMRESULT midiOutGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return host::mm::ErrorText(error, text, size, true);
}

// The callback is checked before the connection is opened, so a bad one leaves no port open. On
// failure `*port` stays null.
MMRESULT midiOutOpen(LPHMIDIOUT port, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (!port) return MMSYSERR_INVALPARAM;
  *port = nullptr;
  if (MMRESULT r = host::mm::ResolveDeviceId(&deviceId, host::mm::MidiOutPortNames().size(), MIDIERR_NODEVICE))
    return r;
  host::mm::CallbackTarget target;
  if (MMRESULT r = target.Set(flags, callback, instance)) return r;
  auto d = std::make_shared<MidiOutDevice>();
  if (MMRESULT r = host::mm::OpenMidiOut(deviceId, &d->connection)) return r;
  d->deviceId = deviceId;
  d->target = target;
  d->returning.reserve(16);
  return host::mm::StartDevice(d, port);
}

MMRESULT midiOutClose(HMIDIOUT port) {
  // An output port has no reason of its own to refuse: long messages are sent when given, so none
  // can be waiting to go out.
  return host::mm::CloseDevice(FindOut(port),
                               [](MidiOutDevice&, std::unique_lock<std::mutex>&) { return MMSYSERR_NOERROR; });
}

// Unpacks the message lowest byte first. 0x00403C90 sends 90 3C 40. With running status 0x90,
// 0x0000403C has its data one byte lower, so `next` is 0 and the same three bytes go out; the
// status is written out each time.
MMRESULT midiOutShortMsg(HMIDIOUT port, DWORD message) {
  std::shared_ptr<MidiOutDevice> d = FindOut(port);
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
  // The mask keeps a data byte from being read as a status byte by the receiver.
  for (int i = 0; i < n; ++i) bytes[count++] = static_cast<BYTE>((message >> (8 * (next + i))) & 0x7F);
  // Channel messages set the running status, system common ones (0xF1 to 0xF6) cancel it, and
  // real-time ones (from 0xF8) leave it as it is.
  if (status < 0xF0)
    d->runningStatus = status;
  else if (status < 0xF8)
    d->runningStatus = 0;
  // A note-on with velocity 0 means note-off, so it does not mark the channel.
  if ((status & 0xF0) == 0x90 && n == 2 && bytes[2] != 0) d->sounding |= static_cast<uint16_t>(1u << (status & 0xF));
  d->connection->Send(bytes, count);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT port, LPMIDIHDR header, UINT size) {
  return host::mm::PrepareHeader(FindOut(port), header, size, true);
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT port, LPMIDIHDR header, UINT size) {
  return host::mm::UnprepareHeader(FindOut(port), header, size);
}

MMRESULT midiOutLongMsg(HMIDIOUT port, LPMIDIHDR header, UINT size) {
  auto bad = [](const MIDIHDR*) { return false; };
  return host::mm::QueueHeader(FindOut(port), header, size, bad, [](MidiOutDevice& d, LPMIDIHDR h) {
    d.connection->Send(reinterpret_cast<const BYTE*>(h->lpData), h->dwBufferLength);
    // System exclusive data cancels running status, so the next short message must bring its own
    // status byte.
    d.runningStatus = 0;
    d.returning.push_back(h);
  });
}

MMRESULT midiOutReset(HMIDIOUT port) {
  std::shared_ptr<MidiOutDevice> d = FindOut(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  // With `sounding` 0x0005, channels 0 and 2 get B0 7B 00 and B2 7B 00, and the others get
  // nothing.
  for (int c = 0; c < 16; ++c) {
    if (!(d->sounding & (1u << c))) continue;
    BYTE off[3] = {static_cast<BYTE>(0xB0 | c), 123, 0};
    d->connection->Send(off, 3);
  }
  d->sounding = 0;
  d->runningStatus = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetID(HMIDIOUT port, LPUINT deviceId) { return host::mm::DeviceIdOf(FindOut(port), deviceId); }

// ---- Input -------------------------------------------------------------------------

UINT midiInGetNumDevs() { return static_cast<UINT>(host::mm::MidiInPortNames().size()); }

MMRESULT midiInGetDevCaps(UINT_PTR deviceId, LPMIDIINCAPS caps, UINT size) {
  if (std::shared_ptr<MidiInDevice> open = FindIn(reinterpret_cast<HMIDIIN>(deviceId)))
    deviceId = open->deviceId;
  return host::mm::MidiCaps(deviceId, host::mm::MidiInPortNames(), false, caps, size, [](MIDIINCAPS&) {});
}

MMRESULT midiInGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return host::mm::ErrorText(error, text, size, true);
}

MMRESULT midiInOpen(LPHMIDIIN port, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (!port) return MMSYSERR_INVALPARAM;
  *port = nullptr;
  // Input has no mapper: MIDI_MAPPER is the largest UINT and fails this range test like any other
  // number too high.
  if (deviceId >= host::mm::MidiInPortNames().size()) return MMSYSERR_BADDEVICEID;
  host::mm::CallbackTarget target;
  // MIDI_IO_STATUS is removed first, so it is accepted without having an effect.
  if (MMRESULT r = target.Set(flags & ~MIDI_IO_STATUS, callback, instance)) return r;
  auto d = std::make_shared<MidiInDevice>();
  d->deviceId = deviceId;
  d->target = target;
  d->returning.reserve(16);
  // The connection keeps a plain pointer to the device and may call Receive at once, so the other
  // fields are set before it; `started` is still false and early bytes are dropped.
  if (MMRESULT r = host::mm::OpenMidiIn(deviceId, d.get(), &d->connection)) return r;
  return host::mm::StartDevice(d, port);
}

MMRESULT midiInClose(HMIDIIN port) {
  return host::mm::CloseDevice(FindIn(port), [](MidiInDevice& d, std::unique_lock<std::mutex>& lock) {
    if (d.queue.head) return MIDIERR_STILLPLAYING;
    if (d.closing) return MMSYSERR_INVALHANDLE;
    d.started = false;
    // Destroyed outside the lock because of lock order: a loopback Send holds the loopback's mutex
    // while Receive takes `m`, and ~LoopbackIn takes that same mutex. Doing this with `m` held
    // could deadlock.
    d.Unlocked(lock, [&] { d.connection.reset(); });  // nothing arrives any more
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiInPrepareHeader(HMIDIIN port, LPMIDIHDR header, UINT size) {
  return host::mm::PrepareHeader(FindIn(port), header, size, true);
}

MMRESULT midiInUnprepareHeader(HMIDIIN port, LPMIDIHDR header, UINT size) {
  return host::mm::UnprepareHeader(FindIn(port), header, size);
}

MMRESULT midiInAddBuffer(HMIDIIN port, LPMIDIHDR header, UINT size) {
  // A buffer of length 0 would count as full before it took a byte, so it is refused here.
  auto bad = [](const MIDIHDR* h) { return !h->lpData || h->dwBufferLength == 0; };
  return host::mm::QueueHeader(FindIn(port), header, size, bad, [](MidiInDevice& d, LPMIDIHDR h) {
    h->dwBytesRecorded = 0;
    d.queue.Append(h);
  });
}

MMRESULT midiInStart(HMIDIIN port) {
  std::shared_ptr<MidiInDevice> d = FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  // A second start changes nothing, so time stamps keep counting from the first.
  if (d->started) return MMSYSERR_NOERROR;
  d->started = true;
  d->startTime = static_cast<DWORD>(host::TickMilliseconds());
  d->ResetParser();
  return MMSYSERR_NOERROR;
}

// Short messages already in the ring are still delivered afterwards, unlike with midiInReset.
// Buffers without data stay queued, and midiInClose refuses while they do.
MMRESULT midiInStop(HMIDIIN port) {
  std::shared_ptr<MidiInDevice> d = FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  d->started = false;
  d->ResetParser();
  if (d->queue.head && d->queue.head->dwBytesRecorded > 0)
    d->returning.emplace_back(d->queue.Pop(), static_cast<DWORD>(host::TickMilliseconds()) - d->startTime);
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN port) {
  std::shared_ptr<MidiInDevice> d = FindIn(port);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  d->started = false;
  d->ResetParser();
  // Drops what was received but not delivered; ringFirst may stay where it is, since slots are
  // counted from it.
  d->ringCount = 0;
  DWORD stamp = static_cast<DWORD>(host::TickMilliseconds()) - d->startTime;
  while (d->queue.head) d->returning.emplace_back(d->queue.Pop(), stamp);
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT midiInGetID(HMIDIIN port, LPUINT deviceId) { return host::mm::DeviceIdOf(FindIn(port), deviceId); }
