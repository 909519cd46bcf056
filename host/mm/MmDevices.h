// What the multimedia services share inside the host: the choice of back
// ends, the device lists, the handle table of open devices, callback
// delivery, wave formats and the error texts.
//
// Back ends are chosen by the environment first, then by the host
// configuration file (host.ini in the configuration folder, section
// [Devices]), then by what the machine has:
//   HOST_AUDIO / Audio        alsa, null or file (default: alsa when a sound
//                             card exists, else null)
//   HOST_MIDI / Midi          alsa, loopback or file (default: alsa when the
//                             sequencer can be opened, else loopback)
//   HOST_MIDI_OUT / MidiOut   the text file that the file device writes, one
//                             line "<ms> <port> <hex bytes>" per message
//                             (default: midi-out.txt in the configuration folder)
//   HOST_AUDIO_OUT / AudioOut the WAV file that the file device writes
//                             (default: audio-out.wav in the configuration folder)
//   HOST_AUDIO_IN / AudioIn   the WAV file that the file device records from
//                             (default: none, the input is silence)
//   HOST_AUDIO_CLOCK / AudioClock  realtime (default) or fast: the file device
//                             runs as fast as buffers come
// The choice is read at every device query and open, so a change applies to
// the next open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/base/HandleTable.h"
#include "host/mm/MmSystem.h"

namespace host::mm {

enum class AudioBackend { Alsa, Null, File };
enum class MidiBackend { Alsa, Loopback, File };

AudioBackend CurrentAudioBackend();
MidiBackend CurrentMidiBackend();
// An environment variable, else the key of the configuration file, else "".
std::string DeviceSetting(const char* environmentName, const char* configKey);
// HOST_AUDIO_CLOCK=fast.
bool FastAudioClock();

// ---- Wave formats ----------------------------------------------------------------

struct WaveFormat {
  bool isFloat = false;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int blockAlign = 0;
};

// PCM of 8, 16, 24 or 32 bits or 32-bit float, 1 to 8 channels, 1000 to
// 384000 Hz, block align = channels x bytes. MMSYSERR_INVALPARAM for null,
// WAVERR_BADFORMAT otherwise.
MMRESULT CheckWaveFormat(const WAVEFORMATEX* format, WaveFormat* out);
// Converts frames between formats of equal rate: a plain copy when the
// formats are equal; else sample widths and integer/float are converted and
// channels mapped (mono to all, extra channels silent, many to mono averaged).
void ConvertFrames(const WaveFormat& from, const BYTE* in, const WaveFormat& to, BYTE* out, size_t frames);
// Writes `frames` frames of silence.
void Silence(const WaveFormat& format, BYTE* out, size_t frames);

// ---- Wave back ends ----------------------------------------------------------------

// What a wave-out device does with the frames that the queue hands it.
class WaveSink {
 public:
  virtual ~WaveSink() = default;
  // A paced sink blocks in Write in real time (a sound card); for the others
  // the queue keeps real time by the clock, or runs fast (Fast()).
  virtual bool Paced() const { return false; }
  virtual bool Fast() const { return false; }
  // Frames per Write call of a paced sink.
  virtual size_t ChunkFrames() const { return 0; }
  // Takes the frames; false on a device error.
  virtual bool Write(const BYTE* data, size_t frames) = 0;
  // Paced sinks: frames taken but not yet heard.
  virtual int64_t Delay() { return 0; }
  virtual void Pause(bool /*on*/) {}
  // Drops what waits in the device (reset).
  virtual void Drop() {}
  // At close: completes the output (the file device renames its file).
  virtual void Finish() {}
};

// Where a wave-in device gets its frames.
class WaveSource {
 public:
  virtual ~WaveSource() = default;
  virtual bool Paced() const { return false; }
  virtual bool Fast() const { return false; }
  virtual size_t ChunkFrames() const { return 0; }
  // Fills `frames` frames (a paced source blocks until they were recorded).
  virtual bool Read(BYTE* data, size_t frames) = 0;
  // Unpaced sources: frames that passed while no buffer was queued.
  virtual void Skip(size_t /*frames*/) {}
  virtual void Start() {}
  virtual void Stop() {}
};

struct WaveDevice {
  std::string name;  // as the capabilities show it
  AudioBackend backend = AudioBackend::Null;
  std::string pcm;   // ALSA PCM name
  std::string path;  // file device: the WAV file
};

std::vector<WaveDevice> WaveOutDevices();
std::vector<WaveDevice> WaveInDevices();
// Opens a device's sink or source for the format; with queryOnly nothing is
// kept open and `out` may be null.
MMRESULT OpenWaveSink(const WaveDevice& device, const WaveFormat& format, bool queryOnly,
                      std::unique_ptr<WaveSink>* out);
MMRESULT OpenWaveSource(const WaveDevice& device, const WaveFormat& format, bool queryOnly,
                        std::unique_ptr<WaveSource>* out);

// Back-end entry points (NullDevice.cpp, WavFileDevice.cpp, AlsaPcm.cpp).
std::unique_ptr<WaveSink> MakeNullSink();
std::unique_ptr<WaveSource> MakeNullSource(const WaveFormat& format);
MMRESULT MakeWavFileSink(const std::string& path, const WaveFormat& format, bool fast, std::unique_ptr<WaveSink>* out);
MMRESULT MakeWavFileSource(const std::string& path, const WaveFormat& format, bool fast, bool queryOnly,
                           std::unique_ptr<WaveSource>* out);
std::vector<WaveDevice> AlsaPcmDevices(bool capture);
// Sends alsa-lib's error reports to the debugger output instead of stderr.
void InstallErrorHandler();
bool AlsaCardExists();
MMRESULT MakeAlsaSink(const std::string& pcm, const WaveFormat& format, bool queryOnly, std::unique_ptr<WaveSink>* out);
MMRESULT MakeAlsaSource(const std::string& pcm, const WaveFormat& format, bool queryOnly,
                        std::unique_ptr<WaveSource>* out);

// ---- Open devices ----------------------------------------------------------------

struct MmObject {
  enum class Kind { WaveOut, WaveIn, MidiOut, MidiIn };
  explicit MmObject(Kind k) : kind(k) {}
  virtual ~MmObject() = default;
  MmObject(const MmObject&) = delete;
  MmObject& operator=(const MmObject&) = delete;
  const Kind kind;
};

HandleTable<MmObject>& Objects();

template <typename T>
std::shared_ptr<T> FindObject(const void* handle, MmObject::Kind kind) {
  std::shared_ptr<MmObject> o = Objects().Get(reinterpret_cast<uintptr_t>(handle));
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}

// The callback of an open: a function, a window, a thread, an event or none.
struct CallbackTarget {
  DWORD kind = CALLBACK_NULL;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;

  // MMSYSERR_INVALFLAG for an unknown kind, MMSYSERR_INVALPARAM for a
  // window, thread or event that does not exist.
  MMRESULT Set(DWORD flags, DWORD_PTR callbackValue, DWORD_PTR instanceValue);
  // Calls the function (device, message, instance, p1, p2), posts (message,
  // device, p1) or sets the event. A function is called through the type of
  // its device's callback (the handle type first), as it was declared.
  void Deliver(HWAVEOUT device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const;
  void Deliver(HWAVEIN device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const;
  void Deliver(HMIDIOUT device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const;
  void Deliver(HMIDIIN device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const;

 private:
  template <typename Device>
  void DeliverTo(Device device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const;
};

// Copies min(size, recordSize) bytes of a capability record.
MMRESULT CopyCaps(const void* record, size_t recordSize, void* out, UINT size);
// Copies a device name into a capability name field.
void SetCapsName(CHAR (&field)[MAXPNAMELEN], const std::string& name);

// The text of a multimedia result; `midi` selects the MIDI texts for codes
// 64 to 71 (wave texts for 32 to 35 otherwise).
MMRESULT ErrorText(MMRESULT error, LPSTR text, UINT size, bool midi);

// Names the calling thread (for debuggers) and raises its priority.
void SetDeviceThread(const char* name, int priority);

}  // namespace host::mm

namespace host::test {
// Replaces the ALSA device list by these PCM names (each also the device's
// name), so that the ALSA code runs on alsa-lib's own plug-ins ("null");
// null restores the list of sound cards.
void SetAlsaPcmDevices(const std::vector<std::string>* names);
}  // namespace host::test
