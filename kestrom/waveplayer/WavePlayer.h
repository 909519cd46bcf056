// The wave player's plain functions: one player object per process with 128
// key slots, each a voice on a range of a WAV file; the key records the key
// map window keeps; MIDI notes, controllers and bends; the output device and
// the error texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kestrom/waveplayer/WaveVoice.h"

#pragma pack(push, 1)
// One key as the song keeps it (252 bytes, little-endian).
struct WaveKeyInfo {
  uint32_t start;          // range start (frames)
  uint32_t length;         // range length (frames; 0 with start 0: the whole file)
  int16_t tune;            // cents
  uint8_t velocityLow;     // trigger
  uint8_t flags;           // kKeyHold, kKeyFilterOn, kKeyFilterLinked, kKeyFilterInitialised
  uint32_t fileFrames;     // filled by the player
  uint32_t sampleRate;     // filled by the player
  uint8_t sampleSize;      // 0 8-bit, 1 16-bit; filled by the player
  uint8_t channels;        // 0 mono, 1 stereo; filled by the player
  uint8_t velocityHigh;    // trigger
  uint8_t reserved23;
  char path[212];          // zero-terminated; empty: no file
  uint8_t filter[8];       // cutoff, resonance, filter attack, filter decay, envelope amount,
                           // amplitude attack, amplitude decay, amplitude velocity
  uint8_t rangeBelow;      // keys below the key that play it
  uint8_t rangeAbove;      // keys above (at most 12)
  uint8_t filterVelocity;  // 0..100
  uint8_t reserved247;
  uint32_t triggerOffset;  // velocity start offset (frames)
};
#pragma pack(pop)
static_assert(sizeof(WaveKeyInfo) == 252, "the song's key record is 252 bytes");

enum WaveKeyFlags : uint8_t {
  kKeyHold = 0x01,
  kKeyFilterOn = 0x20,
  kKeyFilterLinked = 0x40,
  kKeyFilterInitialised = 0x80,
};
enum WaveLoadFlags { kLoadSample = 1, kLoadFilter = 2 };

int WavePlayerInit();
int WavePlayerLoad(int key, WaveKeyInfo* info, int flags);
int WavePlayerCopyKey(int key, int source, int flags);
int WavePlayerGetKeyInfo(int key, WaveKeyInfo* info);
int WavePlayerMidi(int status, int data1, int data2, int delayMs);
// path holds kWavePlayerPathChars characters.
constexpr size_t kWavePlayerPathChars = 260;
int WavePlayerChooseFile(char* path);
int WavePlayerClear();
int WavePlayerExit();
int WavePlayerError(int code, const WaveKeyInfo* info);
int WavePlayerGetOverview(int key, int64_t first, int32_t count, int16_t* buffer);
int WavePlayerDeviceName(int index, char* buffer);
int WavePlayerSelectDevice(int index);
int WavePlayerDelay();
// The overview the key got when it was loaded (null: none).
void* WavePlayerOverviewHandle(int key);

LONG VolumeFromLevel(int v);
LONG PanFromLevel(int v);
LONG RateForCents(int key, int cents);
int CentsForRate(int key, LONG rate);

// The text of an error code as the user sees it ("" for none).
std::string WavePlayerErrorText(int code, const WaveKeyInfo* info);
// The localized text id (group C) of an error code's text: "w0" .. "wd" for
// codes 0 .. 13, "wg" for 15, which is also every message's caption; 0 for
// code 14, which has no text.
constexpr uint32_t WavePlayerTextId(int code) {
  return code == 15 ? 0xFF437767u
         : code >= 0 && code <= 13 ? 0xFF437700u | static_cast<uint32_t>("0123456789abcd"[code])
                                   : 0u;
}

// What the sequencer gives the player: its texts by error code (null: the
// built-in English ones), its open-file dialog (1 when cancelled), the
// folder of the current song ("" for none), the message box, and what
// follows the making of a player (the sequencer gives it the output device
// its preferences name: a player made again after a song was closed plays
// where the user chose).
struct WavePlayerServices {
  std::function<const char*(int code)> text;
  std::function<int(char* path)> chooseFile;
  std::function<std::string()> songFolder;
  std::function<void(const char* text, const char* caption)> message;
  std::function<void()> created;
  // The overview of a key just loaded with a record (its companion read, or
  // computed and written), as the sequencer keeps it; and how one is let go.
  std::function<void*(int key, const WaveKeyInfo& info)> overview;
  std::function<void(void*)> disposeOverview;
};
WavePlayerServices& WavePlayerHostServices();

// The player's state for the checks and the window.
struct WavePlayerState {
  bool exists;
  int masterVolume, masterPan;
  double velocityFactor;
  int activeNotes;
  bool hold;
  int sampleSource, filterSource;
};
WavePlayerState WavePlayerStateOf(int key);
WaveVoice* WavePlayerVoice(int key);
// The output sound the player's voices play on (null: none, or no player).
const CDdSound* WavePlayerSound();
