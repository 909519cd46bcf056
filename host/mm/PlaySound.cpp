/*
 * Parses a RIFF WAVE image into a format and its own copy of the samples, then plays it on a
 * separate thread that closes the wave device when done. Caller, playing thread and device
 * callback share one Player: its lock guards the flags, and its condition variable signals both a
 * returned buffer and the end of play. A new sound joins the former thread before the device is
 * opened and the flags are reset.
 */
#include "host/mm/PlaySound.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/mm/WaveOut.h"
#include "host/user/Resources.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Sound {
  WAVEFORMATEX format{};
  std::vector<uint8_t> data;
};

// The format and data chunks of a RIFF WAVE image of `size` bytes; every
// chunk is bounded by the image.
bool ParseWave(const uint8_t* image, size_t size, Sound& out) {
  if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
    return false;
  // The RIFF length leaves out its own 8-byte header: a length of 50 in a 100-byte image gives an
  // end of 58.
  const size_t end = std::min<size_t>(size, static_cast<size_t>(Le32(image + 4)) + 8);
  bool haveFormat = false, haveData = false;
  for (size_t at = 12; at + 8 <= end;) {
    const uint32_t length = Le32(image + at + 4);
    // Subtracting cannot wrap, since the loop condition keeps at + 8 within end.
    if (length > end - at - 8) return false;
    const uint8_t* body = image + at + 8;
    if (std::memcmp(image + at, "fmt ", 4) == 0 && length >= 16) {
      out.format.wFormatTag = Le16(body);
      out.format.nChannels = Le16(body + 2);
      out.format.nSamplesPerSec = Le32(body + 4);
      out.format.nAvgBytesPerSec = Le32(body + 8);
      out.format.nBlockAlign = Le16(body + 12);
      out.format.wBitsPerSample = Le16(body + 14);
      out.format.cbSize = 0;
      haveFormat = true;
    } else if (std::memcmp(image + at, "data", 4) == 0) {
      out.data.assign(body, body + length);
      haveData = true;
    }
    // Chunks start at even offsets, so an odd length has a pad byte: a 5-byte chunk at 12 is
    // followed by one at 26.
    at += 8 + length + (length & 1);
  }
  return haveFormat && haveData && out.format.wFormatTag == WAVE_FORMAT_PCM && out.format.nBlockAlign > 0 &&
         out.format.nChannels > 0;
}

// The one sound that plays: its thread waits for the device to hand the
// buffer back, or for a stop.
struct Player {
  std::mutex lock;
  std::condition_variable changed;
  std::thread thread;
  bool playing = false;
  bool stop = false;
  bool started = false;

  void Stop() {
    std::thread old;
    {
      std::lock_guard<std::mutex> g(lock);
      stop = true;
      changed.notify_all();
      // The thread is moved out under the lock but joined outside it, because Play takes the same
      // lock to finish. A sound that ended by itself is joined here too.
      old = std::move(thread);
    }
    if (old.joinable()) old.join();
  }

  ~Player() { Stop(); }
};

Player& ThePlayer() {
  static Player player;
  return player;
}

void CALLBACK Done(HDRVR, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  if (message != WOM_DONE) return;
  Player& p = ThePlayer();
  // Taking the lock keeps the wake-up from falling between Play's test of its condition and its
  // sleep.
  std::lock_guard<std::mutex> g(p.lock);
  p.changed.notify_all();
}

void Play(Sound sound, HWAVEOUT device) {
  Player& p = ThePlayer();
  WAVEHDR header{};
  header.lpData = reinterpret_cast<LPSTR>(sound.data.data());
  // Rounded down to whole blocks: 10 bytes with a block of 4 play as 8.
  header.dwBufferLength = static_cast<DWORD>(sound.data.size() / sound.format.nBlockAlign * sound.format.nBlockAlign);
  waveOutPrepareHeader(device, &header, sizeof header);
  waveOutWrite(device, &header, sizeof header);
  {
    std::unique_lock<std::mutex> g(p.lock);
    p.changed.wait(g, [&] { return p.stop || (header.dwFlags & WHDR_DONE); });
  }
  // Called without the lock, since a reset hands back a pending buffer through Done, which takes
  // it.
  waveOutReset(device);
  waveOutUnprepareHeader(device, &header, sizeof header);
  waveOutClose(device);
  std::lock_guard<std::mutex> g(p.lock);
  p.playing = false;
  p.changed.notify_all();
}

}  // namespace

namespace host::mm {
bool SoundPlaying() {
  Player& p = ThePlayer();
  std::lock_guard<std::mutex> g(p.lock);
  return p.playing;
}
}  // namespace host::mm

BOOL PlaySound(LPCSTR name, HMODULE module, DWORD flags) {
  // The device tables exist before the player, so that they outlive its
  // thread at exit.
  waveOutGetNumDevs();
  Player& p = ThePlayer();
  if (!name) {
    p.Stop();
    return TRUE;
  }
  Sound sound;
  // SND_RESOURCE contains the SND_MEMORY bit, so the whole mask is compared, and before the memory
  // case.
  if ((flags & SND_RESOURCE) == SND_RESOURCE) {
    HRSRC found = FindResource(module, name, "WAVE");
    if (!found) return FALSE;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    if (!ParseWave(bytes, SizeofResource(module, found), sound)) return FALSE;
  } else if (flags & SND_MEMORY) {
    // The image's own RIFF length bounds it.
    const auto* bytes = reinterpret_cast<const uint8_t*>(name);
    if (std::memcmp(bytes, "RIFF", 4) != 0 || !ParseWave(bytes, static_cast<size_t>(Le32(bytes + 4)) + 8, sound))
      return FALSE;
  } else {
    return FALSE;
  }
  if ((flags & SND_NOSTOP) && host::mm::SoundPlaying()) return FALSE;
  // Reached only after parsing succeeds, so a bad image leaves the current sound playing.
  p.Stop();
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &sound.format, reinterpret_cast<DWORD_PTR>(Done), 0, CALLBACK_FUNCTION) !=
      MMSYSERR_NOERROR)
    return FALSE;
  {
    std::lock_guard<std::mutex> g(p.lock);
    p.stop = false;
    // Set before the thread starts, so that even a very short sound clears it afterwards.
    p.playing = true;
    p.thread = std::thread(Play, std::move(sound), device);
  }
  if (!(flags & SND_ASYNC)) {
    std::unique_lock<std::mutex> g(p.lock);
    p.changed.wait(g, [&] { return !p.playing; });
  }
  return TRUE;
}
