/*
 * Holds what the wave and MIDI devices share: settings, choice of back end, wave formats,
 * callbacks and error texts. A setting comes from the environment or host.ini and selects a back
 * end, which decides the device list; a listed WaveDevice then carries its own back end and path,
 * and opening goes by these, not by the setting. CheckWaveFormat turns a caller's format into a
 * WaveFormat whose sizes agree, which ConvertFrames and Silence need for their strides. Settings
 * are read again on each call, while the handle table lives as long as the process.
 */
#include "host/mm/MmDevices.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host/base/Config.h"
#include "host/base/Debug.h"
#include "host/base/Strings.h"
#include "host/kernel/Handles.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"
#include "host/mm/MidiPorts.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace host::mm {

// ---- Settings --------------------------------------------------------------------

namespace {

// Text of nothing but blanks gives "". Stripping \r lets a host.ini with Windows line ends work.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The value of a key of section [Devices] of host.ini, or "".
std::string ConfigValue(const char* key) {
  std::ifstream in(host::ConfigHome() + "/host.ini");
  if (!in) return "";
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      // For "[Devices]" the bracket is at 8, so 7 characters from position 1 are compared. A
      // header without "]" ends the section, and its keys are ignored.
      inSection = close != std::string::npos && host::EqualNoCase(t.substr(1, close - 1), "Devices");
      continue;
    }
    if (!inSection) continue;
    // Only the first "=" splits the line, so a value may contain more of them.
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    // The first match ends the search, even when its value is empty.
    if (host::EqualNoCase(Trim(t.substr(0, eq)), key)) return Trim(t.substr(eq + 1));
  }
  return "";
}

}  // namespace

// The environment goes before host.ini. A variable set to an empty string counts as not set, so it
// cannot be used to blank out a value of the file.
std::string DeviceSetting(const char* environmentName, const char* configKey) {
  if (const char* v = std::getenv(environmentName); v && *v) return v;
  return ConfigValue(configKey);
}

// Only an empty setting looks for an ALSA card; a misspelt one gives the null device and a debug
// message, even on a machine with a card.
AudioBackend CurrentAudioBackend() {
  std::string v = DeviceSetting("HOST_AUDIO", "Audio");
  if (host::EqualNoCase(v.c_str(), "null")) return AudioBackend::Null;
  if (host::EqualNoCase(v.c_str(), "file")) return AudioBackend::File;
  if (host::EqualNoCase(v.c_str(), "alsa")) return AudioBackend::Alsa;
  if (!v.empty()) host::DebugPrintf("host: unknown audio back end \"%s\", using the null device\n", v.c_str());
  if (v.empty() && AlsaCardExists()) return AudioBackend::Alsa;
  return AudioBackend::Null;
}

// Follows the same rule as the audio choice, with the loopback as the fallback. The result decides
// what a MIDI device number refers to.
MidiBackend CurrentMidiBackend() {
  std::string v = DeviceSetting("HOST_MIDI", "Midi");
  if (host::EqualNoCase(v.c_str(), "loopback")) return MidiBackend::Loopback;
  if (host::EqualNoCase(v.c_str(), "alsa")) return MidiBackend::Alsa;
  if (host::EqualNoCase(v.c_str(), "file")) return MidiBackend::File;
  if (!v.empty()) host::DebugPrintf("host: unknown MIDI back end \"%s\", using the loopback\n", v.c_str());
  if (v.empty() && AlsaSequencerExists()) return MidiBackend::Alsa;
  return MidiBackend::Loopback;
}

bool FastAudioClock() { return host::EqualNoCase(DeviceSetting("HOST_AUDIO_CLOCK", "AudioClock").c_str(), "fast"); }

// ---- Device lists ----------------------------------------------------------------

std::vector<WaveDevice> WaveOutDevices() {
  // Outside ALSA there is exactly one device, so its number is 0.
  switch (CurrentAudioBackend()) {
    case AudioBackend::Alsa:
      return AlsaPcmDevices(false);
    case AudioBackend::File: {
      std::string path = DeviceSetting("HOST_AUDIO_OUT", "AudioOut");
      if (path.empty()) path = host::ConfigHome() + "/audio-out.wav";
      return {WaveDevice{"File Output", AudioBackend::File, "", path}};
    }
    case AudioBackend::Null:
      break;
  }
  return {WaveDevice{"Null Output", AudioBackend::Null, "", ""}};
}

std::vector<WaveDevice> WaveInDevices() {
  switch (CurrentAudioBackend()) {
    case AudioBackend::Alsa:
      return AlsaPcmDevices(true);
    case AudioBackend::File:
      // The path may be empty here; OpenWaveSource then supplies the null source instead of
      // reading a file.
      return {WaveDevice{"File Input", AudioBackend::File, "", DeviceSetting("HOST_AUDIO_IN", "AudioIn")}};
    case AudioBackend::Null:
      break;
  }
  return {WaveDevice{"Null Input", AudioBackend::Null, "", ""}};
}

// With queryOnly nothing is opened and `*out` is left alone by the file and null branches, so the
// caller must not use it after a query.
MMRESULT OpenWaveSink(const WaveDevice& device, const WaveFormat& format, bool queryOnly,
                      std::unique_ptr<WaveSink>* out) {
  switch (device.backend) {
    case AudioBackend::Alsa:
      return MakeAlsaSink(device.pcm, format, queryOnly, out);
    case AudioBackend::File:
      // Answered before the sink is made, so that a mere query does not touch the output file.
      if (queryOnly) return MMSYSERR_NOERROR;
      return MakeWavFileSink(device.path, format, FastAudioClock(), out);
    case AudioBackend::Null:
      break;
  }
  if (!queryOnly) *out = MakeNullSink();
  return MMSYSERR_NOERROR;
}

MMRESULT OpenWaveSource(const WaveDevice& device, const WaveFormat& format, bool queryOnly,
                        std::unique_ptr<WaveSource>* out) {
  switch (device.backend) {
    case AudioBackend::Alsa:
      return MakeAlsaSource(device.pcm, format, queryOnly, out);
    case AudioBackend::File:
      // The query is passed on here rather than answered at once, unlike for the file sink,
      // because the input file has to exist with a format of its own.
      if (!device.path.empty()) return MakeWavFileSource(device.path, format, FastAudioClock(), queryOnly, out);
      if (!queryOnly) *out = MakeNullSource(format);
      return MMSYSERR_NOERROR;
    case AudioBackend::Null:
      break;
  }
  if (!queryOnly) *out = MakeNullSource(format);
  return MMSYSERR_NOERROR;
}

// ---- Formats ---------------------------------------------------------------------

MMRESULT CheckWaveFormat(const WAVEFORMATEX* format, WaveFormat* out) {
  if (!format) return MMSYSERR_INVALPARAM;
  WaveFormat f;
  f.channels = format->nChannels;
  // A rate above the int range would turn negative in the cast; capped at 0x7FFFFFFF it fails the
  // range test below instead.
  f.rate = static_cast<int>(std::min<DWORD>(format->nSamplesPerSec, 0x7FFFFFFF));
  f.bits = format->wBitsPerSample;
  f.blockAlign = format->nBlockAlign;
  if (format->wFormatTag == WAVE_FORMAT_PCM) {
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return WAVERR_BADFORMAT;
  } else if (format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
    if (f.bits != 32) return WAVERR_BADFORMAT;
    f.isFloat = true;
  } else {
    return WAVERR_BADFORMAT;
  }
  if (f.channels < 1 || f.channels > 8) return WAVERR_BADFORMAT;
  if (f.rate < 1000 || f.rate > 384000) return WAVERR_BADFORMAT;
  // Samples must be packed without padding: 2 channels of 24 bits need 6 bytes a frame, and 8 is
  // refused. ConvertFrames steps through a frame by bits / 8 and relies on this.
  if (f.blockAlign != f.channels * f.bits / 8) return WAVERR_BADFORMAT;
  if (out) *out = f;
  return MMSYSERR_NOERROR;
}

namespace {

// One sample as a left-justified 32-bit integer.
int32_t ReadInt(const BYTE* p, int bits) {
  switch (bits) {
    case 8:
      return static_cast<int32_t>((static_cast<uint32_t>(p[0]) - 128u) << 24);
    case 16:
      return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 24));
    case 24:
      return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                  (static_cast<uint32_t>(p[2]) << 24));
    default:
      return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                  (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
  }
}

// The reverse of ReadInt. Narrowing drops the low bits without rounding or dither: 0x12345678
// written at 16 bits gives the bytes 34 12. Widening leaves the new low bits zero.
void WriteInt(BYTE* p, int bits, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  switch (bits) {
    case 8:
      p[0] = static_cast<BYTE>((u >> 24) + 128u);
      break;
    case 16:
      p[0] = static_cast<BYTE>(u >> 16);
      p[1] = static_cast<BYTE>(u >> 24);
      break;
    case 24:
      p[0] = static_cast<BYTE>(u >> 8);
      p[1] = static_cast<BYTE>(u >> 16);
      p[2] = static_cast<BYTE>(u >> 24);
      break;
    default:
      for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(u >> (8 * i));
      break;
  }
}

float ReadFloat(const BYTE* p) {
  float f;
  // Copied bytewise because a sample in a byte buffer need not be aligned for a float.
  std::memcpy(&f, p, 4);
  return f;
}

// A sample as float (-1 to 1) or as a 32-bit integer, whichever the target wants.
double ReadAsDouble(const WaveFormat& f, const BYTE* p) {
  // Float samples pass unclamped, while integers are divided by 2^31 and so lie from -1 to just
  // below 1.
  if (f.isFloat) return ReadFloat(p);
  return ReadInt(p, f.bits) / 2147483648.0;
}

// The caller gives the sample in two forms: `v` is used for a float target, `exact` for an integer
// target if haveExact is set. Without it the integer is made from `v`.
void WriteSample(const WaveFormat& f, BYTE* p, double v, int32_t exact, bool haveExact) {
  if (f.isFloat) {
    float x = static_cast<float>(v);
    std::memcpy(p, &x, 4);
    return;
  }
  if (!haveExact) {
    double s = std::round(v * 2147483648.0);
    // Full scale does not fit: 1.0 becomes 2147483648, one above INT32_MAX, and casting that would
    // be undefined, so both ends are clamped. 0.5 becomes 0x40000000, or 0x4000 at 16 bits.
    exact = s >= 2147483647.0 ? INT32_MAX : s <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(s);
  }
  WriteInt(p, f.bits, exact);
}

}  // namespace

// Changes sample type, width and channel count, but not the rate: `frames` counts both input and
// output. The two buffers must not overlap, and `out` needs frames * to.blockAlign bytes.
void ConvertFrames(const WaveFormat& from, const BYTE* in, const WaveFormat& to, BYTE* out, size_t frames) {
  if (from.isFloat == to.isFloat && from.bits == to.bits && from.channels == to.channels) {
    std::memcpy(out, in, frames * static_cast<size_t>(to.blockAlign));
    return;
  }
  const int inBytes = from.bits / 8;
  const int outBytes = to.bits / 8;
  // Integer to integer avoids doubles, so widening a sample and narrowing it again gives back the
  // same value.
  const bool intPath = !from.isFloat && !to.isFloat;
  for (size_t i = 0; i < frames; ++i) {
    const BYTE* fi = in + i * static_cast<size_t>(from.blockAlign);
    BYTE* fo = out + i * static_cast<size_t>(to.blockAlign);
    for (int c = 0; c < to.channels; ++c) {
      BYTE* o = fo + c * outBytes;
      // Mixing to mono takes the average, which cannot clip: 0x40000000 and 0x20000000 give
      // 0x30000000. The sum needs 64 bits, since two loud 32-bit samples already overflow 32.
      if (to.channels == 1 && from.channels > 1) {
        double sum = 0;
        int64_t isum = 0;
        for (int k = 0; k < from.channels; ++k) {
          sum += ReadAsDouble(from, fi + k * inBytes);
          if (intPath) isum += ReadInt(fi + k * inBytes, from.bits);
        }
        WriteSample(to, o, sum / from.channels, static_cast<int32_t>(isum / from.channels), intPath);
        continue;
      }
      // A mono source feeds each output channel. Otherwise channels keep their numbers: from 4 to
      // 2 the last two are dropped, and from 2 to 4 the last two are silent.
      int src = from.channels == 1 ? 0 : c;
      if (src >= from.channels) {
        WriteSample(to, o, 0.0, 0, true);
        continue;
      }
      const BYTE* s = fi + src * inBytes;
      if (intPath)
        WriteSample(to, o, 0.0, ReadInt(s, from.bits), true);
      else
        WriteSample(to, o, ReadAsDouble(from, s), 0, false);
    }
  }
}

void Silence(const WaveFormat& format, BYTE* out, size_t frames) {
  // Unsigned 8-bit samples have their middle at 0x80; filling them with 0 would give the lowest
  // level instead of silence.
  std::memset(out, !format.isFloat && format.bits == 8 ? 0x80 : 0, frames * static_cast<size_t>(format.blockAlign));
}

// ---- Open devices ----------------------------------------------------------------

HandleTable<MmObject>& Objects() {
  // Never destroyed: devices still open at exit are left to the process end.
  static auto* table = new HandleTable<MmObject>(HandleTag::Multimedia);
  return *table;
}

// The fields are stored only after the checks, so a refused call leaves the target as it was. A
// null function or window is accepted and later skipped by DeliverTo; a null thread id is refused,
// because DeliverTo posts to it without a test.
MMRESULT CallbackTarget::Set(DWORD flags, DWORD_PTR callbackValue, DWORD_PTR instanceValue) {
  DWORD k = flags & CALLBACK_TYPEMASK;
  switch (k) {
    case CALLBACK_NULL:
      break;
    case CALLBACK_FUNCTION:
      break;
    case CALLBACK_WINDOW:
      if (callbackValue && !IsWindow(reinterpret_cast<HWND>(callbackValue))) return MMSYSERR_INVALPARAM;
      break;
    case CALLBACK_THREAD:
      if (!callbackValue) return MMSYSERR_INVALPARAM;
      break;
    case CALLBACK_EVENT: {
      // The object is looked up only to check its kind. The target keeps the handle value, not the
      // object, so the caller has to keep the event open.
      std::shared_ptr<host::KernelObject> o = host::GetKernelObject(reinterpret_cast<HANDLE>(callbackValue));
      if (!o || o->kind != host::KernelObject::Kind::Event) return MMSYSERR_INVALPARAM;
      break;
    }
    default:
      return MMSYSERR_INVALFLAG;
  }
  kind = k;
  callback = callbackValue;
  instance = instanceValue;
  return MMSYSERR_NOERROR;
}

template <typename Device>
void CallbackTarget::DeliverTo(Device device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const {
  using Function = void(CALLBACK*)(Device, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
  // A function gets every value and runs on the calling thread. A window or thread message has
  // room only for the device and param1, so param2, which holds the time stamp of MIDI input, is
  // not passed on. An event tells merely that something happened.
  switch (kind) {
    case CALLBACK_FUNCTION:
      if (callback) reinterpret_cast<Function>(callback)(device, message, instance, param1, param2);
      break;
    case CALLBACK_WINDOW:
      if (callback)
        PostMessage(reinterpret_cast<HWND>(callback), message, reinterpret_cast<WPARAM>(device),
                    static_cast<LPARAM>(param1));
      break;
    case CALLBACK_THREAD:
      PostThreadMessage(static_cast<DWORD>(callback), message, reinterpret_cast<WPARAM>(device),
                        static_cast<LPARAM>(param1));
      break;
    case CALLBACK_EVENT:
      SetEvent(reinterpret_cast<HANDLE>(callback));
      break;
    default:
      break;
  }
}

// The overloads keep the handle's type, so that a callback function is called with the device type
// it was declared for.
void CallbackTarget::Deliver(HWAVEOUT device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const {
  DeliverTo(device, message, param1, param2);
}
void CallbackTarget::Deliver(HWAVEIN device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const {
  DeliverTo(device, message, param1, param2);
}
void CallbackTarget::Deliver(HMIDIOUT device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const {
  DeliverTo(device, message, param1, param2);
}
void CallbackTarget::Deliver(HMIDIIN device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const {
  DeliverTo(device, message, param1, param2);
}

MMRESULT CopyCaps(const void* record, size_t recordSize, void* out, UINT size) {
  if (!out || size == 0) return MMSYSERR_INVALPARAM;
  // The shorter size wins: a caller with a smaller record gets its leading part, and bytes beyond
  // recordSize in a larger one stay unchanged.
  std::memcpy(out, record, std::min<size_t>(recordSize, size));
  return MMSYSERR_NOERROR;
}

void SetCapsName(CHAR (&field)[MAXPNAMELEN], const std::string& name) {
  host::CopyBounded(field, MAXPNAMELEN, name);
}

// ---- Error texts -------------------------------------------------------------------

namespace {

// A null result means the code is not in this table, which lets ErrorText go on to the next one.
const char* SystemText(MMRESULT e) {
  switch (e) {
    case MMSYSERR_NOERROR: return "The command completed successfully.";
    case MMSYSERR_ERROR: return "An unspecified error occurred in the device.";
    case MMSYSERR_BADDEVICEID: return "The device number is out of range.";
    case MMSYSERR_NOTENABLED: return "The device is not enabled.";
    case MMSYSERR_ALLOCATED: return "The device is already in use by another program.";
    case MMSYSERR_INVALHANDLE: return "The device handle is not valid.";
    case MMSYSERR_NODRIVER: return "There is no device of this kind.";
    case MMSYSERR_NOMEM: return "There is not enough memory for the device.";
    case MMSYSERR_NOTSUPPORTED: return "The device does not support this function.";
    case MMSYSERR_BADERRNUM: return "The error number is not known.";
    case MMSYSERR_INVALFLAG: return "An invalid flag was passed to the device.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to the device.";
    case MMSYSERR_HANDLEBUSY: return "The device handle is in use by another thread.";
    default: return nullptr;
  }
}

const char* WaveText(MMRESULT e) {
  switch (e) {
    case WAVERR_BADFORMAT: return "The device cannot play or record this wave format.";
    case WAVERR_STILLPLAYING: return "The device is still playing or recording buffers.";
    case WAVERR_UNPREPARED: return "The wave header was not prepared.";
    case WAVERR_SYNC: return "The device is synchronous and cannot be opened without the synchronous flag.";
    default: return nullptr;
  }
}

const char* MidiText(MMRESULT e) {
  switch (e) {
    case MIDIERR_UNPREPARED: return "The MIDI header was not prepared.";
    case MIDIERR_STILLPLAYING: return "The MIDI port still holds buffers.";
    case MIDIERR_NOMAP: return "There is no MIDI map.";
    case MIDIERR_NOTREADY: return "The MIDI port is busy sending data.";
    case MIDIERR_NODEVICE: return "The MIDI port of the current setup is missing.";
    case MIDIERR_INVALIDSETUP: return "The MIDI setup is damaged.";
    case MIDIERR_BADOPENMODE: return "This operation is not allowed in the open mode of the port.";
    default: return nullptr;
  }
}

}  // namespace

// Common codes are tried first, then those of the one device family that `midi` selects, so a
// WAVERR code is unknown to the MIDI calls. The number is judged before the buffer: an unknown
// code gives MMSYSERR_BADERRNUM even if `text` is null.
MMRESULT ErrorText(MMRESULT error, LPSTR text, UINT size, bool midi) {
  const char* t = SystemText(error);
  if (!t) t = midi ? MidiText(error) : WaveText(error);
  if (!t) {
    // Leaves an empty string, so that a caller who ignores the result does not show old buffer
    // contents.
    if (text && size) text[0] = 0;
    return MMSYSERR_BADERRNUM;
  }
  if (!text || size == 0) return MMSYSERR_INVALPARAM;
  host::CopyBounded(text, size, t);
  return MMSYSERR_NOERROR;
}

// Acts on the calling thread, so a device thread has to call it itself. Linux allows 15 characters
// in a thread name and rejects longer ones, leaving the name unchanged; "mm-midiout" fits.
void SetDeviceThread(const char* name, int priority) {
  pthread_setname_np(pthread_self(), name);
  SetThreadPriority(GetCurrentThread(), priority);
}

}  // namespace host::mm
