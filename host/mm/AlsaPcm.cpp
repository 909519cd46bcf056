// Wave devices on ALSA PCM devices: one device per sound card (its first PCM
// device of the direction), named after the card, opened through the "plug"
// layer so that the card's own formats and rates need not match. Writes and
// reads block in real time; the queues of WaveOut.cpp and WaveIn.cpp hand
// over one period at a time.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "host/base/Debug.h"
#include "host/base/Strings.h"
#include "host/mm/MmDevices.h"

namespace host::mm {
namespace {

// ALSA reports its errors on stderr by default; they go to the debugger output.
void QuietErrors(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  // With debug output off the message is dropped unformatted; otherwise it is cut to the 511
  // characters that fit in the buffer.
  if (!host::DebugOutputEnabled()) return;
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  host::DebugPrintf("alsa: %s:%d %s: %s (%d)\n", file, line, function, text, err);
}


// Guards the two values below. While gOverride is set, the names stand in for the cards of the
// machine, and an empty list then means that there are none.
std::mutex gOverrideMutex;
bool gOverride = false;
std::vector<std::string> gOverrideNames;

// A float format is chosen before the width is looked at. 24 bits means samples packed in three
// bytes, not padded to four, and a width not listed is taken as 32.
snd_pcm_format_t AlsaFormat(const WaveFormat& f) {
  if (f.isFloat) return SND_PCM_FORMAT_FLOAT_LE;
  switch (f.bits) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    default: return SND_PCM_FORMAT_S32_LE;
  }
}

// A plain record without a destructor: the sink or source that gets a copy closes the handle, and
// a mere query closes it itself.
struct Pcm {
  snd_pcm_t* pcm = nullptr;
  snd_pcm_uframes_t period = 0;
  bool canPause = false;
};

// Success hands the open handle to the caller through `out`; a failure leaves `out` untouched and
// nothing open.
MMRESULT OpenPcm(const std::string& name, snd_pcm_stream_t stream, const WaveFormat& f, Pcm* out) {
  InstallErrorHandler();
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, name.c_str(), stream, 0);
  // A device in use gets its own code, so that callers can tell it from one that cannot be opened
  // at all.
  if (err == -EBUSY) return MMSYSERR_ALLOCATED;
  if (err < 0) {
    host::DebugPrintf("host: cannot open the ALSA device %s: %s\n", name.c_str(), snd_strerror(err));
    return MMSYSERR_NODRIVER;
  }
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = static_cast<unsigned>(f.rate);
  // In microseconds: periods of 10 ms in a buffer of 40 ms, so 441 and 1764 frames at 44100 Hz if
  // the device grants them.
  unsigned periodUs = 10000, bufferUs = 40000;
  int dir = 0;
  // Starts from everything the device can do and narrows it step by step; the first refusal ends
  // the chain. The rate must match exactly, as the last argument 0 allows no deviation.
  bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
            snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
            snd_pcm_hw_params_set_format(pcm, hw, AlsaFormat(f)) >= 0 &&
            snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(f.channels)) >= 0 &&
            snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) >= 0;
  if (ok) {
    // These two are wishes: ALSA takes the nearest values it has, and a refusal here does not fail
    // the open. Only the call after them puts the settings into effect.
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, &dir);
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, &dir);
    ok = snd_pcm_hw_params(pcm, hw) >= 0;
  }
  if (!ok) {
    snd_pcm_close(pcm);
    return WAVERR_BADFORMAT;
  }
  snd_pcm_uframes_t period = 0, buffer = 0;
  snd_pcm_hw_params_get_period_size(hw, &period, &dir);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  // The period becomes ChunkFrames(), which must not be 0.
  if (period == 0) period = 256;
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(pcm, sw) >= 0) {
    // Playback starts by itself once one period is waiting, so a single written chunk is already
    // heard; capture would start with the first read of a frame.
    snd_pcm_sw_params_set_start_threshold(pcm, sw, stream == SND_PCM_STREAM_PLAYBACK ? period : 1);
    snd_pcm_sw_params_set_avail_min(pcm, sw, period);
    snd_pcm_sw_params(pcm, sw);
  }
  out->pcm = pcm;
  out->period = period;
  out->canPause = snd_pcm_hw_params_can_pause(hw) != 0;
  return MMSYSERR_NOERROR;
}

class AlsaSink : public WaveSink {
 public:
  AlsaSink(const Pcm& pcm, const WaveFormat& f) : pcm_(pcm), format_(f) {}
  ~AlsaSink() override { snd_pcm_close(pcm_.pcm); }

  bool Paced() const override { return true; }
  size_t ChunkFrames() const override { return pcm_.period; }

  // ALSA may take fewer frames than offered, so the rest is offered again. With a blockAlign of 4,
  // 200 of 441 frames taken move `data` on by 800 bytes and leave 241.
  bool Write(const BYTE* data, size_t frames) override {
    while (frames > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_.pcm, data, frames);
      if (n == -EAGAIN) continue;
      if (n < 0) {
        // Recovery handles an underrun, a suspend or an interrupted call; then the same frames are
        // written again, as none of them were taken. Only a failed recovery ends the write.
        if (snd_pcm_recover(pcm_.pcm, static_cast<int>(n), 1) < 0) return false;
        continue;
      }
      data += static_cast<size_t>(n) * static_cast<size_t>(format_.blockAlign);
      frames -= static_cast<size_t>(n);
    }
    return true;
  }

  // Frames written now would be heard after this many others; an error or a negative answer counts
  // as 0.
  int64_t Delay() override {
    snd_pcm_sframes_t d = 0;
    if (snd_pcm_delay(pcm_.pcm, &d) < 0 || d < 0) return 0;
    return d;
  }

  void Pause(bool on) override {
    // The state is checked first because ALSA pauses only a running stream and resumes only a
    // paused one, which makes repeated calls harmless.
    snd_pcm_state_t s = snd_pcm_state(pcm_.pcm);
    if (pcm_.canPause) {
      if (on && s == SND_PCM_STATE_RUNNING) snd_pcm_pause(pcm_.pcm, 1);
      if (!on && s == SND_PCM_STATE_PAUSED) snd_pcm_pause(pcm_.pcm, 0);
      return;
    }
    // Without pause the waiting frames are dropped.
    if (on)
      snd_pcm_drop(pcm_.pcm);
    else
      snd_pcm_prepare(pcm_.pcm);
  }

  // A dropped stream accepts no frames until it is prepared again, so both calls are needed before
  // the next Write.
  void Drop() override {
    snd_pcm_drop(pcm_.pcm);
    snd_pcm_prepare(pcm_.pcm);
  }

  void Finish() override {
    // Draining waits until the queued frames have been played. A stream that is not running, a
    // paused one for example, has its frames discarded instead.
    if (snd_pcm_state(pcm_.pcm) == SND_PCM_STATE_RUNNING)
      snd_pcm_drain(pcm_.pcm);
    else
      snd_pcm_drop(pcm_.pcm);
  }

 private:
  Pcm pcm_;
  WaveFormat format_;
};

class AlsaSource : public WaveSource {
 public:
  AlsaSource(const Pcm& pcm, const WaveFormat& f) : pcm_(pcm), format_(f) {}
  ~AlsaSource() override { snd_pcm_close(pcm_.pcm); }

  bool Paced() const override { return true; }
  size_t ChunkFrames() const override { return pcm_.period; }

  // Fills the whole buffer before it returns true, in as many reads as that takes; after false the
  // buffer may be filled in part.
  bool Read(BYTE* data, size_t frames) override {
    while (frames > 0) {
      snd_pcm_sframes_t n = snd_pcm_readi(pcm_.pcm, data, frames);
      if (n == -EAGAIN) continue;
      if (n < 0) {
        if (snd_pcm_recover(pcm_.pcm, static_cast<int>(n), 1) < 0) return false;
        // Recovery from an overrun leaves the stream prepared but not running, so capture is
        // started again here.
        snd_pcm_start(pcm_.pcm);
        continue;
      }
      data += static_cast<size_t>(n) * static_cast<size_t>(format_.blockAlign);
      frames -= static_cast<size_t>(n);
    }
    return true;
  }

  void Start() override {
    // Stop() leaves the stream in a state from which it cannot start, so it is prepared each time.
    snd_pcm_prepare(pcm_.pcm);
    snd_pcm_start(pcm_.pcm);
  }
  void Stop() override { snd_pcm_drop(pcm_.pcm); }

 private:
  Pcm pcm_;
  WaveFormat format_;
};

}  // namespace

// The handler holds for the whole ALSA library, so the PCM and sequencer code both call this
// before their first opens; repeated calls do nothing.
void InstallErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietErrors); });
}

bool AlsaCardExists() {
  {
    std::lock_guard<std::mutex> lock(gOverrideMutex);
    if (gOverride) return !gOverrideNames.empty();
  }
  // Asking for the card after -1 yields the first one; the number stays -1 when there is none.
  int card = -1;
  return snd_card_next(&card) == 0 && card >= 0;
}

// An override name serves both as the name shown and as the PCM name to open.
std::vector<WaveDevice> AlsaPcmDevices(bool capture) {
  std::vector<WaveDevice> devices;
  {
    std::lock_guard<std::mutex> lock(gOverrideMutex);
    if (gOverride) {
      for (const std::string& n : gOverrideNames) devices.push_back(WaveDevice{n, AudioBackend::Alsa, n, ""});
      return devices;
    }
  }
  InstallErrorHandler();
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    char hw[32];
    std::snprintf(hw, sizeof hw, "hw:%d", card);
    snd_ctl_t* ctl = nullptr;
    // A card that cannot be opened is left out, and the search goes on with the next.
    if (snd_ctl_open(&ctl, hw, 0) < 0) continue;
    // The "hw:" name stays as the device's name if the card does not tell its own.
    std::string name = hw;
    snd_ctl_card_info_t* info;
    snd_ctl_card_info_alloca(&info);
    if (snd_ctl_card_info(ctl, info) == 0) name = host::Utf8ToAnsi(snd_ctl_card_info_get_name(info));
    int dev = -1;
    while (snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
      snd_pcm_info_t* pi;
      snd_pcm_info_alloca(&pi);
      // The query needs device, subdevice and direction filled in; it fails for a device that
      // lacks the direction, and the loop tries the card's next one.
      snd_pcm_info_set_device(pi, static_cast<unsigned>(dev));
      snd_pcm_info_set_subdevice(pi, 0);
      snd_pcm_info_set_stream(pi, capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK);
      if (snd_ctl_pcm_info(ctl, pi) == 0) {
        char pcm[48];
        // Device 0 of card 1 becomes "plughw:1,0".
        std::snprintf(pcm, sizeof pcm, "plughw:%d,%d", card, dev);
        devices.push_back(WaveDevice{name, AudioBackend::Alsa, pcm, ""});
        break;
      }
    }
    snd_ctl_close(ctl);
  }
  return devices;
}

// A query really opens the device to test the format, so it too reports a device in use; it closes
// it again and leaves `out` as it was.
MMRESULT MakeAlsaSink(const std::string& pcm, const WaveFormat& format, bool queryOnly, std::unique_ptr<WaveSink>* out) {
  Pcm p;
  if (MMRESULT r = OpenPcm(pcm, SND_PCM_STREAM_PLAYBACK, format, &p)) return r;
  if (queryOnly) {
    snd_pcm_close(p.pcm);
    return MMSYSERR_NOERROR;
  }
  *out = std::make_unique<AlsaSink>(p, format);
  return MMSYSERR_NOERROR;
}

MMRESULT MakeAlsaSource(const std::string& pcm, const WaveFormat& format, bool queryOnly,
                        std::unique_ptr<WaveSource>* out) {
  Pcm p;
  if (MMRESULT r = OpenPcm(pcm, SND_PCM_STREAM_CAPTURE, format, &p)) return r;
  if (queryOnly) {
    snd_pcm_close(p.pcm);
    return MMSYSERR_NOERROR;
  }
  *out = std::make_unique<AlsaSource>(p, format);
  return MMSYSERR_NOERROR;
}

}  // namespace host::mm

namespace host::test {

// Null brings the real cards back, while a pointer to an empty list simulates a machine without
// cards. The names are copied, so the caller's list may go away.
void SetAlsaPcmDevices(const std::vector<std::string>* names) {
  std::lock_guard<std::mutex> lock(host::mm::gOverrideMutex);
  host::mm::gOverride = names != nullptr;
  host::mm::gOverrideNames = names ? *names : std::vector<std::string>{};
}

}  // namespace host::test
