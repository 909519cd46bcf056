/*
 * Opens the system's MIDI devices, passes received bytes to the parser and sends short and long
 * messages to the outputs. InitMidiPorts walks the device lists, asks the profile whether each
 * device may be used and packs the opened ones into two arrays, whose index plus one is the port
 * number. The driver's callbacks do little more than parse bytes, recycle buffers and set flags;
 * dialogs about input errors wait for ReportMidiInError. CloseMidiPorts undoes the opening in a
 * fixed order: timer, inputs, then outputs with their long buffers.
 */
#include "kestrom/engine/EnginePorts.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/kernel/Profile.h"
#include "host/kernel/Time.h"
#include "host/mm/Midi.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/platform/Alerts.h"

namespace {

// The first gOutCount entries are the opened ports, without gaps for devices that were disabled or
// failed.
MidiOutPort gOut[kMaxMidiPorts];
int gOutCount = 0;
bool gOpen = false;
bool gNoMoreWarnings = false;
std::atomic<bool> gInError{false};
// Set while the inputs close. midiInReset hands every queued buffer back through the callback,
// which must not queue it again then, or the header could not be unprepared.
std::atomic<bool> gInputsResetting{false};
MidiInPort gIn[kMaxMidiPorts];
int gInCount = 0;
// When each input started (the tick clock, ms); -1 before.
std::atomic<int64_t> gInStartMs[kMaxMidiPorts];
// Stays set once the dialog has been shown, so input errors are reported once in a program run.
bool gInErrorReported = false;
std::atomic<uint32_t> gShortSent{0}, gLongSent{0};

// Long buffers: a fixed set, taken by the engine and given back by the
// output callback when the device is done with them.
constexpr int kLongBuffers = 16;
constexpr int kLongBytes = 4096;
// `device` names the output for which the header is prepared, and stays set after the sending so
// the preparation can be reused. `busy` marks the buffer as taken, from the claim in
// PortLongOutput to the callback's MOM_DONE.
struct LongBuffer {
  MIDIHDR header{};
  HMIDIOUT device = nullptr;
  std::atomic<bool> busy{false};
  char data[kLongBytes];
};
LongBuffer gLong[kLongBuffers];

// The marks ^0, ^1 and ^2 take the parameters of SetAlertParams in order: port name, function,
// error text.
const char* kPortError =
    "[2][While trying to open MIDI port \"^0\" in function\"^1\", the error \"^2\" occured.|Make sure that the MIDI "
    "interface is connected and switched on.| |\xB7 \"No more warnings\" skips all ports which cannot be opened "
    "without warning message.|\xB7 \"Disable\" disables the port permanently. You can re-enable it in file "
    "WIN.INI.|\xB7 \"Skip\" leaves the port unused in this session.|\xB7 \"Retry\" retries opening the port.][No "
    "more warnings||Disable|Skip|Retry]";
const char* kCrashGuard =
    "[2][In the last session, ^0 crashed or hung because the driver of ^1 port \"^2\" does not work correctly. This "
    "driver has been disabled in WIN.INI. Try to retrieve an update of this driver, install it and reactivate the "
    "port by clicking \"Reactivate\".][Reactivate|OK]";

void WriteProfile(const std::string& key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileString(kPortProfileSection, key.c_str(), text, kPortProfileFile);
}

// The profile value of a device, with the crash guard.
int ReadPortProfile(const std::string& key, const char* kind, const char* name) {
  int value = static_cast<int>(GetPrivateProfileInt(kPortProfileSection, key.c_str(), 9999, kPortProfileFile));
  // 9999 is the default for a missing entry, so a new device is enabled and written to the
  // profile, where the user can find and change it.
  if (value >= 9999 || value < 0) {
    value = kPortEnabled;
    WriteProfile(key, value);
  }
  // An opening mark without a verified or crashed mark means that an earlier opening did not come
  // to its end.
  if ((value & kPortOpening) && !(value & (kPortVerified | kPortCrashed))) {
    SetAlertParams("Kestrom", kind, name, nullptr);
    // Button 1 starts over with the enabled bit alone. Otherwise the enabled and opening bits go
    // and the crashed bit is set: the callers then pass over the port, and the question does not
    // come back at the next start.
    value = AlertBox(1, kCrashGuard) == 1 ? kPortEnabled : ((value & ~kPortEnabled) | kPortCrashed) & ~kPortOpening;
    WriteProfile(key, value);
  }
  return value;
}

enum class Choice { Skip, Retry };

// The port error dialog: 1 no more warnings, then (right) 2 disable, 3 skip
// (the default), 4 retry.
Choice PortErrorDialog(const std::string& key, const char* name, const char* function, MMRESULT error) {
  // From the first "No more warnings" on, every failing port is skipped without a dialog.
  if (gNoMoreWarnings) return Choice::Skip;
  char text[MAXERRORLENGTH] = {};
  midiOutGetErrorText(error, text, sizeof text);
  SetAlertParams(name, function, text, nullptr);
  switch (AlertBox(3, kPortError)) {
    case 1: gNoMoreWarnings = true; return Choice::Skip;
    // 0 lacks the enabled bit but is a valid entry, so ReadPortProfile keeps it and the port stays
    // off in later sessions.
    case 2: WriteProfile(key, 0); return Choice::Skip;
    case 4: return Choice::Retry;
    default: return Choice::Skip;
  }
}

void CALLBACK MidiOutCallback(HMIDIOUT, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR) {
  if (message != MOM_DONE) return;
  // For MOM_DONE, param1 is the address of the finished header, which identifies the buffer. The
  // release store pairs with the acquire in PortLongOutput's claim.
  for (LongBuffer& b : gLong)
    if (reinterpret_cast<DWORD_PTR>(&b.header) == param1) b.busy.store(false, std::memory_order_release);
}

// The group of the output device classified last: negative after an "all ports" entry, 0 after a
// device without a group.
int gGroupMemory = 0;

// Received bytes go to the parser in message order; filled long buffers go
// back to the device once their bytes are parsed.
void CALLBACK MidiInCallback(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2) {
  // The index into gIn given to midiInOpen, counted from 0, unlike the port numbers of InputPort.
  const int base = static_cast<int>(instance);
  switch (message) {
    case MIM_DATA:
    case MIM_MOREDATA: {
      // The time stamp (ms since the input started) tells how long the
      // driver held the message; the start is read just after the port's
      // start, so a delay of up to a millisecond is not counted.
      int64_t age = 0;
      if (base >= 0 && base < kMaxMidiPorts && gInStartMs[base] >= 0) {
        // With the start at 1000, the clock at 1510 and a stamp of 500, the message was held for
        // 10 ms and `age` becomes 9000 microseconds. Less than 2 ms, or 100 ms and more, counts as
        // no delay.
        const int64_t held = host::TickMilliseconds() - gInStartMs[base] - static_cast<int64_t>(param2);
        if (held >= 2 && held < 100) age = (held - 1) * 1000;
      }
      const uint8_t status = static_cast<uint8_t>(param1);
      ParseMidiByte(status, base, age);
      // The number of data bytes by status: one for 0xC0 to 0xDF, two for the other channel
      // messages and 0xF2, one for 0xF1 and 0xF3, none for the rest. Param1 holds the status
      // lowest, so 0x643C90 is parsed as 0x90, 0x3C, 0x64.
      const int count = status < 0xF0 ? ((status & 0xE0) == 0xC0 ? 1 : 2)
                        : status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
      for (int i = 0; i < count; ++i) ParseMidiByte(static_cast<uint8_t>(param1 >> (8 * (i + 1))), base, age);
      break;
    }
    case MIM_LONGDATA: {
      MIDIHDR* h = reinterpret_cast<MIDIHDR*>(param1);
      if (!h) break;
      for (DWORD i = 0; i < h->dwBytesRecorded && i < h->dwBufferLength; ++i)
        ParseMidiByte(static_cast<uint8_t>(h->lpData[i]), base);
      if (!gInputsResetting.load()) {
        h->lpData[0] = static_cast<char>(0xF5);
        // The length is set back before the buffer is queued again, so that the next message
        // starts from an empty one.
        h->dwBytesRecorded = 0;
        midiInAddBuffer(device, h, sizeof *h);
      }
      break;
    }
    case MIM_ERROR:
    case MIM_LONGERROR:
      gInError.store(true);
      break;
    default:
      break;
  }
}

void OpenInputs() {
  const UINT devices = midiInGetNumDevs();
  gInCount = 0;
  for (UINT id = 0; id < devices && gInCount < kMaxMidiPorts; ++id) {
    MIDIINCAPS caps{};
    if (midiInGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    const std::string key = PortProfileKey("MidiIn", caps.szPname);
    const int profile = ReadPortProfile(key, "MidiIn", caps.szPname);
    if (!(profile & kPortEnabled)) continue;
    // The slot is claimed only by the ++gInCount at the end; a device that fails to open leaves it
    // to the next one.
    MidiInPort& p = gIn[gInCount];
    p = MidiInPort{};
    MMRESULT r;
    for (;;) {
      r = midiInOpen(&p.handle, id, reinterpret_cast<DWORD_PTR>(MidiInCallback), static_cast<DWORD_PTR>(gInCount),
                     CALLBACK_FUNCTION | MIDI_IO_STATUS);
      // A device already in use by another program leaves the loop without a dialog and is then
      // skipped.
      if (r == MMSYSERR_NOERROR || r == MMSYSERR_ALLOCATED) break;
      if (PortErrorDialog(key, caps.szPname, "midiInOpen", r) != Choice::Retry) break;
    }
    if (r != MMSYSERR_NOERROR) {
      p.handle = nullptr;
      continue;
    }
    p.profile = profile;
    p.name = caps.szPname;
    p.headers.assign(3, MIDIHDR{});
    // The device writes straight into these vectors, so they must keep their size and place until
    // the port is closed.
    p.buffers.assign(3, std::vector<char>(61440, 0));
    for (size_t i = 0; i < p.headers.size(); ++i) {
      p.headers[i].lpData = p.buffers[i].data();
      p.headers[i].dwBufferLength = static_cast<DWORD>(p.buffers[i].size());
      p.buffers[i][0] = static_cast<char>(0xF5);
      if (midiInPrepareHeader(p.handle, &p.headers[i], sizeof(MIDIHDR)) != MMSYSERR_NOERROR ||
          midiInAddBuffer(p.handle, &p.headers[i], sizeof(MIDIHDR)) != MMSYSERR_NOERROR) {
        // The port is kept and started even so: short messages arrive through the callback without
        // any buffer.
        PortErrorDialog(key, caps.szPname, "midiInAddBuffer", MMSYSERR_ERROR);
        break;
      }
    }
    // While the start is -1 the callback counts no delay, so a message that arrives before the
    // clock is read below gets an age of 0.
    gInStartMs[gInCount] = -1;
    midiInStart(p.handle);
    gInStartMs[gInCount] = host::TickMilliseconds();
    ++gInCount;
  }
}

void CloseInputs() {
  gInputsResetting.store(true);
  for (int i = 0; i < gInCount; ++i) {
    MidiInPort& p = gIn[i];
    if (!p.handle) continue;
    // The reset returns the queued buffers, and only then can their headers be unprepared. The
    // handle is closed after that, and the port's memory goes last, when the driver no longer
    // refers to it.
    midiInReset(p.handle);
    for (MIDIHDR& h : p.headers) midiInUnprepareHeader(p.handle, &h, sizeof h);
    midiInClose(p.handle);
    p = MidiInPort{};
  }
  gInCount = 0;
  gInputsResetting.store(false);
}

PortSendProbe gProbe = nullptr;

// Counts and probes a message only when the driver took it. This may run on the engine thread, so
// failures become flags for the poll instead of dialogs; error codes not listed here pass
// silently.
void SendShort(MidiOutPort& p, DWORD message) {
  if (!p.handle) return;
  const MMRESULT r = midiOutShortMsg(p.handle, message);
  if (r == MMSYSERR_NOERROR) {
    gShortSent.fetch_add(1);
    if (gProbe) gProbe(message);
  } else if (r == MIDIERR_NOTREADY) {
    RaiseEngineAlert(kAlertMidiNotSent);  // the interface is still busy
  } else if (r == MMSYSERR_ERROR || r == MMSYSERR_NODRIVER || r == MIDIERR_NODEVICE) {
    RaiseEngineAlert(kAlertMidiOutDriver);
  }
}

}  // namespace

// Everything but letters and digits becomes an underscore, and the tail after the last letter or
// digit is cut: "MidiOut" with "USB Midi (2)" gives "MidiOut_USB_Midi__2". Devices of the same
// name share one key.
std::string PortProfileKey(const char* prefix, const char* productName) {
  std::string name = productName ? productName : "";
  size_t last = std::string::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::isalnum(static_cast<unsigned char>(name[i])))
      last = i;
    else
      name[i] = '_';
  }
  name.resize(last == std::string::npos ? 0 : last + 1);
  return std::string(prefix) + "_" + name;
}

// Depends on the call before, so devices must be passed in system order, after a null call that
// clears the memory. An "all ports" entry followed by two ports of its group gives 11, 5, 1; two
// ports without such an entry give 13, 1. Bit 1 marks a group member, bit 2 the "all ports" entry,
// and bit 8 the start of an interface.
uint8_t ClassifyPort(const MIDIOUTCAPS* caps) {
  if (!caps) {
    gGroupMemory = 0;
    return 0;
  }
  bool member = false, all = false;
  int group = 0;
  if (caps->wMid == 208 && (caps->wPid & 0xFF) >= 1 && (caps->wPid & 0xFF) <= 15) {
    member = true;
    all = (caps->wPid & 0x100) != 0;
    // The offset keeps this group number apart from groups 1 and 2, which are found by name.
    group = 1000 + caps->wMid;
  } else if (std::strstr(caps->szPname, "Daxel") || std::strstr(caps->szPname, "Fenro8")) {
    member = true;
    all = std::strstr(caps->szPname, "(all)") != nullptr;
    group = std::strstr(caps->szPname, "Daxel") ? 1 : 2;
  }
  if (!member) {
    gGroupMemory = 0;
    return 0;
  }
  const int previous = gGroupMemory;
  const bool afterAll = previous < 0 && -previous == group;
  gGroupMemory = all ? -group : group;
  if (all) return 11;
  if (afterAll) return 5;
  if (previous == group || -previous == group) return 1;
  return 13;
}

void InitMidiPorts(bool startTimer) {
  if (gOpen) return;
  // The ring is emptied before the inputs open, because their callbacks may deliver as soon as a
  // port starts.
  ResetInputRing();
  OpenInputs();
  ClassifyPort(nullptr);
  const UINT devices = midiOutGetNumDevs();
  gOutCount = 0;
  bool skipInterface = false;
  for (UINT id = 0; id < devices && gOutCount < kMaxMidiPorts; ++id) {
    MIDIOUTCAPS caps{};
    std::string key;
    MMRESULT r;
    for (;;) {
      r = midiOutGetDevCaps(id, &caps, sizeof caps);
      if (r == MMSYSERR_NOERROR) break;
      if (PortErrorDialog(PortProfileKey("MidiOut", ""), "", "midiOutGetDevCaps", r) != Choice::Retry) break;
    }
    if (r != MMSYSERR_NOERROR) continue;
    key = PortProfileKey("MidiOut", caps.szPname);
    const int profile = ReadPortProfile(key, "MidiOut", caps.szPname);
    if (!(profile & kPortEnabled)) continue;
    const uint8_t group = ClassifyPort(&caps);
    if (group & 2) skipInterface = false;  // a new interface starts
    // After a grouped port failed to open, further grouped ports are passed over without a try and
    // without another dialog, until an "all ports" entry clears the flag. Ports without a group
    // are still opened.
    if (skipInterface && group) continue;
    MidiOutPort& p = gOut[gOutCount];
    p = MidiOutPort{};
    for (;;) {
      r = midiOutOpen(&p.handle, id, reinterpret_cast<DWORD_PTR>(MidiOutCallback), 0, CALLBACK_FUNCTION);
      if (r == MMSYSERR_NOERROR || r == MMSYSERR_ALLOCATED) break;
      if (PortErrorDialog(key, caps.szPname, "midiOutOpen", r) != Choice::Retry) break;
    }
    if (r != MMSYSERR_NOERROR) {
      p.handle = nullptr;
      if (group) skipInterface = true;
      continue;
    }
    p.group = group;
    p.profile = profile;
    p.name = caps.szPname;
    ++gOutCount;
  }
  for (LongBuffer& b : gLong) {
    b.device = nullptr;
    b.busy.store(false);
  }
  gOpen = true;
  if (startTimer) StartEngineTimer();
}

void CloseMidiPorts() {
  if (!gOpen) return;
  // The timer stops before the handles go away.
  StopEngineTimer();
  CloseInputs();
  for (int i = 0; i < gOutCount; ++i) {
    MidiOutPort& p = gOut[i];
    if (!p.handle) continue;
    // The reset ends pending long messages, so their headers can be unprepared while the handle is
    // still valid. Clearing `device` makes the next use prepare the buffer anew.
    midiOutReset(p.handle);
    for (LongBuffer& b : gLong)
      if (b.device == p.handle) {
        midiOutUnprepareHeader(p.handle, &b.header, sizeof b.header);
        b.device = nullptr;
      }
    midiOutClose(p.handle);
    p.handle = nullptr;
  }
  gOutCount = 0;
  gOpen = false;
}

bool MidiPortsOpen() { return gOpen; }
int OutputPortCount() { return gOutCount; }
MidiOutPort* OutputPort(int port) { return port >= 1 && port <= gOutCount ? &gOut[port - 1] : nullptr; }
// Counts number 0 as well, which PortName calls "No driver".
int PortCount() { return gOutCount + 1; }

std::string PortName(int port, bool* open) {
  if (open) *open = false;
  if (port <= 0) return "No driver";
  MidiOutPort* p = OutputPort(port);
  if (!p) return "";
  if (open) *open = p->handle != nullptr;
  return p->name;
}

void PortOutputBytes(int port, uint8_t status, uint8_t data1, uint8_t data2) {
  if (port < 0) return;
  DWORD message = status;
  if (status < 0xF0) {
    // The masks keep a data byte from reading as a status. Program change and channel pressure
    // leave the third byte 0: 0xC0 with 5 gives 0x05C0.
    message |= static_cast<DWORD>(data1 & 0x7F) << 8;
    if ((status & 0xE0) != 0xC0) message |= static_cast<DWORD>(data2 & 0x7F) << 16;
  } else if (status == 0xF2) {
    message |= static_cast<DWORD>(data1 & 0x7F) << 8 | static_cast<DWORD>(data2 & 0x7F) << 16;
  } else if (status == 0xF1 || status == 0xF3) {
    message |= static_cast<DWORD>(data1 & 0x7F) << 8;
  }
  // The poll shows the last channel message sent.
  if (status >= 0x80 && status < 0xF0) NoteOutputActivity(status, data1 & 0x7F, data2 & 0x7F);
  if (port > 0) {
    if (MidiOutPort* p = OutputPort(port)) SendShort(*p, message);
    return;
  }
  // Every port; the ports of one interface behind its "all ports" entry (or,
  // for realtime bytes, behind its first port) share the cable and are
  // skipped.
  bool skipping = false;
  for (int i = 0; i < gOutCount; ++i) {
    MidiOutPort& p = gOut[i];
    // For groups 11, 5, 1 a note goes to the first port and the others are skipped. For 13, 1 a
    // note goes to both, while 0xF8 goes to the first alone. A port without a group ends the
    // skipping and gets the message itself.
    const bool interfaceStart = (p.group & 0x0A) != 0;
    if (skipping && (p.group & 1) && !interfaceStart) continue;
    skipping = false;
    SendShort(p, message);
    if ((p.group & 2) || ((p.group & 1) && status > 0xF7)) skipping = true;
  }
}

// The bytes are copied, so the caller may reuse its memory at once. False when the port is not
// open, the count is outside 1 to 4096, all 16 buffers are busy or the driver refuses.
bool PortLongOutput(int port, const uint8_t* bytes, int count) {
  MidiOutPort* p = OutputPort(port);
  if (!p || !p->handle || count <= 0 || count > kLongBytes) return false;
  for (LongBuffer& b : gLong) {
    bool expected = false;
    if (!b.busy.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
    // A buffer last used for the same port is still prepared; for another port it must first be
    // unprepared with the handle it was prepared for.
    if (b.device != p->handle) {
      if (b.device) midiOutUnprepareHeader(b.device, &b.header, sizeof b.header);
      b.header = MIDIHDR{};
      b.header.lpData = b.data;
      b.header.dwBufferLength = kLongBytes;
      if (midiOutPrepareHeader(p->handle, &b.header, sizeof b.header) != MMSYSERR_NOERROR) {
        b.device = nullptr;
        b.busy.store(false);
        return false;
      }
      b.device = p->handle;
    }
    std::memcpy(b.data, bytes, static_cast<size_t>(count));
    // The header was prepared for the full 4096 bytes, so a shorter length can be set without
    // preparing again.
    b.header.dwBufferLength = static_cast<DWORD>(count);
    const bool ok = midiOutLongMsg(p->handle, &b.header, sizeof b.header) == MMSYSERR_NOERROR;
    // A refused message brings no MOM_DONE, so the buffer is released here; otherwise it would
    // stay taken.
    if (!ok) b.busy.store(false);
    else gLongSent.fetch_add(1);
    return ok;
  }
  return false;
}

PortSendProbe& SendProbe() { return gProbe; }
uint32_t ShortMessagesSent() { return gShortSent.load(); }
uint32_t LongMessagesSent() { return gLongSent.load(); }

std::atomic<bool>& MidiInErrorFlag() { return gInError; }
int InputPortCount() { return gInCount; }
MidiInPort* InputPort(int port) { return port >= 1 && port <= gInCount ? &gIn[port - 1] : nullptr; }

void ReportMidiInError() {
  // The flag is cleared even when the dialog has been shown before.
  if (!gInError.exchange(false)) return;
  if (gInErrorReported) return;
  gInErrorReported = true;
  AlertBox(1, "[2][A MIDI In Error occured.][OK]");
}
