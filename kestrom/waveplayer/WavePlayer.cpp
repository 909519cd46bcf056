/*
 * Plays one sample voice per key through DirectSound, driven by key records and MIDI messages. A
 * single global player, made on demand by WavePlayerInit, holds 128 slots. LoadKey fills a slot
 * from a record; the load and copy calls wrap it with source tracking, so reloading a key also
 * refreshes the keys that borrow its sample or filter. MIDI messages act on slots already loaded
 * and do nothing without a player. WavePlayerExit frees the voices, the device and the player, and
 * a later WavePlayerInit builds a new one.
 */
#include "kestrom/waveplayer/WavePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "OrvuDS/DSound/DdDevice.h"
#include "OrvuDS/DSound/Library.h"
#include "host/mm/Timer.h"
#include "host/user/MessageBox.h"

namespace {

constexpr double kSemitone = 1.059463094;
constexpr const char* kCaption = "WavePlayer Error";

// Indexed directly by error code, so the order must match the kWp codes. WavePlayerErrorText keeps
// the index within 2..15.
const char* const kTexts[] = {
    "No error",
    "Cancelled",
    "Not enough memory",
    "Invalid format: %s",
    "No sample data: %s",
    "Invalid pointer",
    "Can't transpose",
    "No DirectSound device",
    "Can't access DirectSound device",
    "DirectSound not initialized",
    "File %s not found",
    "No file assigned",
    "Invalid range",
    "Failed to create buffer",
    "",
    "WavePlayer Error",
};

struct KeySlot {
  int32_t activeNotes = 0;
  // The key whose sample this slot borrows, or -1 when it has its own; filterSource does the same
  // for the filter.
  int16_t sampleSource = -1;
  int16_t filterSource = -1;
  bool hold = false;
  // Set by LoadKey when it opened a file instead of reusing the voice; WavePlayerLoad reads and
  // clears it.
  bool newFile = false;
  // In cents and without any pitch bend, so bends can be worked out from it afresh.
  int tune = 0;
  std::unique_ptr<WaveVoice> voice;
};

struct WavePlayer {
  bool dsReady = false;
  bool polyphonic = true;
  int bendRange = 600;
  int masterVolume = 100;
  int masterPan = 64;
  double velocityFactor = 100.0 / 127.0;
  // One bit per channel, the lowest for channel 1.
  uint16_t channelMask = 0xFFFF;
  CDdSound* sound = nullptr;
  KeySlot slots[128];
};

WavePlayer* g_player = nullptr;
// Beside the player: each key's overview, kept until the key gets another
// file or is unloaded.
void* g_overviews[128] = {};

void DisposeOverview(int key) {
  if (key < 0 || key > 127 || !g_overviews[key]) return;
  if (WavePlayerHostServices().disposeOverview) WavePlayerHostServices().disposeOverview(g_overviews[key]);
  g_overviews[key] = nullptr;
}
int g_players = 0;
bool g_versionShown = false;

long RoundHalfAway(double v) { return static_cast<long>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

void Show(const std::string& text, const char* caption) {
  WavePlayerServices& s = WavePlayerHostServices();
  if (s.message) s.message(text.c_str(), caption);
  else MessageBox(nullptr, text.c_str(), caption, MB_OK);
}

void ResetSlot(KeySlot& slot) {
  slot.voice.reset();
  slot.activeNotes = 0;
  slot.sampleSource = slot.filterSource = -1;
  slot.hold = slot.newFile = false;
  slot.tune = 0;
}

// The chain's nine values from a record and back.
void FilterOfRecord(const WaveKeyInfo& info, uint8_t v[kFilterValueCount]) {
  // The record keeps amplitude velocity in filter[7] and filter velocity in a field of its own, so
  // only the first seven bytes can be copied as a block.
  std::memcpy(v, info.filter, 7);
  v[kFilterVelocity] = info.filterVelocity;
  v[kAmpVelocity] = info.filter[7];
}
void FilterToRecord(const uint8_t v[kFilterValueCount], WaveKeyInfo& info) {
  std::memcpy(info.filter, v, 7);
  info.filter[7] = v[kAmpVelocity];
  info.filterVelocity = v[kFilterVelocity];
}

// Expects g_player to exist. A null record, or flags naming neither part, empties the slot and
// counts as success. A sample load that fails leaves the slot without a voice, never with a
// half-configured one.
int LoadKey(int key, const WaveKeyInfo* info, int flags) {
  if (key < 0 || key > 127) return kWpInvalidRange;
  KeySlot& slot = g_player->slots[key];
  if (!info || !(flags & (kLoadSample | kLoadFilter))) {
    ResetSlot(slot);
    return kWpOk;
  }
  if (flags & kLoadSample) {
    // One byte longer than the field and zeroed, so a path that fills the whole field still ends
    // in a terminator.
    char path[sizeof info->path + 1] = {};
    std::memcpy(path, info->path, sizeof info->path);
    // The same path keeps the open voice, and only the range, tune and trigger below are applied
    // again.
    if (slot.voice && slot.voice->File() && slot.voice->File()->Path() == path) {
      slot.newFile = false;
    } else {
      slot.voice.reset();
      WaveFile* file = nullptr;
      int result = WaveFile::Open(path, file);
      if (result != kWpOk) return result;
      slot.voice.reset(new (std::nothrow) WaveVoice(file));
      if (!slot.voice) {
        // No voice took over the file, so its reference has to be given back here.
        file->Release();
        return kWpNoMemory;
      }
      result = slot.voice->SetDevice(g_player->sound);
      if (result != kWpOk) {
        slot.voice.reset();
        return result;
      }
      slot.newFile = true;
    }
    WaveVoice& v = *slot.voice;
    v.Stop();
    int result = v.SetRange(info->start, info->length);
    if (result != kWpOk) {
      slot.voice.reset();
      return result;
    }
    slot.tune = info->tune;
    // RateForCents reads the file's rate through this slot's voice, so the voice must already be
    // in the slot.
    const LONG rate = RateForCents(key, info->tune);
    if (rate <= 0 || !v.SetFrequency(rate)) {
      slot.voice.reset();
      return kWpCannotTranspose;
    }
    result = v.SetTrigger(info->triggerOffset, info->velocityLow, info->velocityHigh);
    if (result != kWpOk) {
      slot.voice.reset();
      return result;
    }
  }
  if (flags & kLoadFilter) {
    // The filter lives in the voice. When both parts are asked for, the sample step above has just
    // provided one; a filter alone needs a key loaded earlier.
    if (!slot.voice) return kWpNoFile;
    slot.hold = info->flags & kKeyHold;
    uint8_t values[kFilterValueCount];
    FilterOfRecord(*info, values);
    if (slot.voice->SetFilter(values) != kWpOk) return kWpNoFilter;
    slot.voice->filterOn = info->flags & kKeyFilterOn;
  }
  return kWpOk;
}

}  // namespace

WavePlayerServices& WavePlayerHostServices() {
  // Built on first use and handed out by reference, so the host sets its callbacks directly in
  // this one shared object.
  static WavePlayerServices services;
  return services;
}

// May be called repeatedly: an existing player is kept. If DirectSound failed to start, the player
// stays but is not ready, and each later call returns kWpNotInitialized without trying again until
// WavePlayerExit removes it.
int WavePlayerInit() {
  if (WPGetDllVersion() != 1) {
    if (!g_versionShown) {
      g_versionShown = true;
      Show("Please use OrvuDS.dll version 1 to access the Waveplayer", "Waveplayer Error");
    }
    return kWpCancelled;
  }
  if (!g_player) {
    g_player = new (std::nothrow) WavePlayer;
    if (!g_player) return kWpNoMemory;
    ++g_players;
    g_player->dsReady = CDdDevice::DdInitialize();
    // g_player is already set here, so a callback that calls back into the player finds this one
    // and does not create a second.
    if (g_player->dsReady && WavePlayerHostServices().created) WavePlayerHostServices().created();
  }
  return g_player && g_player->dsReady ? kWpOk : kWpNotInitialized;
}

// DirectSound volumes are hundredths of a decibel, 0 being full level and -10000 silence. Level 64
// gives 2000 * log10(64 / 127), about -595; levels above 127 count as 127.
LONG VolumeFromLevel(int v) {
  if (v <= 0) return -10000;
  return static_cast<LONG>(2000.0 * std::log10(std::min(v, 127) / 127.0));
}

LONG PanFromLevel(int v) {
  if (v <= 0) return -10000;
  if (v >= 127) return 10000;
  if (v == 64) return 0;
  if (v < 64) return static_cast<LONG>(2000.0 * std::log10(v / 64.0));
  // Mirrors the left side by measuring from 128: level 96 gives (128 - 96) / 64 = 0.5 and so 602,
  // just as level 32 gives -602. Levels 0 and 127 jump to the full ends.
  return static_cast<LONG>(-2000.0 * std::log10((128 - v) / 64.0));
}

// Returns 0 when the key has no voice, which LoadKey treats as a failure. On a 44100 Hz file, 1200
// cents gives about 88200.
LONG RateForCents(int key, int cents) {
  WaveVoice* v = WavePlayerVoice(key);
  if (!v) return 0;
  return static_cast<LONG>(v->File()->Format().nSamplesPerSec * std::pow(kSemitone, cents / 100.0));
}

int CentsForRate(int key, LONG rate) {
  WaveVoice* v = WavePlayerVoice(key);
  if (!v || rate <= 0) return 0;
  const double fileRate = v->File()->Format().nSamplesPerSec;
  // Rounds because RateForCents dropped the fraction of the rate; truncating here could land one
  // cent off.
  return static_cast<int>(RoundHalfAway(100.0 * std::log(rate / fileRate) / std::log(kSemitone)));
}

// The slot keeps ownership. The pointer is valid only until the key is reset or loaded with
// another file.
WaveVoice* WavePlayerVoice(int key) {
  if (!g_player || key < 0 || key > 127) return nullptr;
  return g_player->slots[key].voice.get();
}

WavePlayerState WavePlayerStateOf(int key) {
  WavePlayerState s = {};
  // Unlike most entry points this does not create the player; the zeroed state with exists false
  // tells the caller there is none.
  if (!g_player) return s;
  s.exists = true;
  s.masterVolume = g_player->masterVolume;
  s.masterPan = g_player->masterPan;
  s.velocityFactor = g_player->velocityFactor;
  if (key >= 0 && key <= 127) {
    const KeySlot& slot = g_player->slots[key];
    s.activeNotes = slot.activeNotes;
    s.hold = slot.hold;
    s.sampleSource = slot.sampleSource;
    s.filterSource = slot.filterSource;
  }
  return s;
}

int WavePlayerGetKeyInfo(int key, WaveKeyInfo* info) {
  const int init = WavePlayerInit();
  if (init != kWpOk) return init;
  WaveVoice* v = WavePlayerVoice(key);
  if (!v) return kWpNoFile;
  if (!info) return kWpInvalidPointer;
  const WaveFile& f = *v->File();
  // Strictly shorter, to leave room for the terminator. A longer path is not cut; the record keeps
  // the one it had.
  if (f.Path().size() < sizeof info->path) {
    std::memset(info->path, 0, sizeof info->path);
    std::memcpy(info->path, f.Path().data(), f.Path().size());
  }
  info->start = static_cast<uint32_t>(v->RangeStart());
  info->length = static_cast<uint32_t>(v->RangeLength());
  // The key's own tune: a pitch bend sounding now is not part of the key.
  info->tune = static_cast<int16_t>(std::clamp(g_player->slots[key].tune, -32768, 32767));
  info->triggerOffset = static_cast<uint32_t>(v->TriggerOffset());
  info->velocityLow = static_cast<uint8_t>(v->VelocityLow());
  info->velocityHigh = static_cast<uint8_t>(v->VelocityHigh());
  info->fileFrames = static_cast<uint32_t>(f.Frames());
  info->sampleRate = f.Format().nSamplesPerSec;
  info->sampleSize = f.Format().wBitsPerSample == 16 ? 1 : 0;
  info->channels = f.Format().nChannels == 2 ? 1 : 0;
  // Replaces just the two bits the player knows and keeps the others, such as the filter link,
  // which exist only in the record.
  info->flags = static_cast<uint8_t>((info->flags & ~(kKeyFilterOn | kKeyHold)) | (v->filterOn ? kKeyFilterOn : 0) |
                                     (g_player->slots[key].hold ? kKeyHold : 0));
  uint8_t values[kFilterValueCount];
  if (v->GetFilter(values) == kWpOk) FilterToRecord(values, *info);
  return kWpOk;
}

// Loads a key from its record, or unloads it when info is null; an empty path is refused with
// kWpCancelled and changes nothing. On success the record is rewritten with the values the voice
// actually holds.
int WavePlayerLoad(int key, WaveKeyInfo* info, int flags) {
  const int init = WavePlayerInit();
  if (init != kWpOk) return init;
  if ((info && !info->path[0]) || !(flags & (kLoadSample | kLoadFilter))) return kWpCancelled;
  if (info && key >= 0 && key <= 127) {
    // Loaded from its own record, the key no longer follows a key it was
    // copied from (an unlinked filter stays its own).
    KeySlot& slot = g_player->slots[key];
    if (flags & kLoadSample) slot.sampleSource = -1;
    if (flags & kLoadFilter) slot.filterSource = -1;
  }
  int result = LoadKey(key, info, flags);
  bool newFile = false;
  if (key >= 0 && key <= 127) {
    newFile = g_player->slots[key].newFile;
    g_player->slots[key].newFile = false;
  }
  // Has to come before the end of the function, which asks the host for an overview only when the
  // key has none.
  if (!info || newFile) DisposeOverview(key);
  if (result == kWpFileNotFound && info) {
    // A file moved with its song is looked for in the song's folder.
    const std::string folder = WavePlayerHostServices().songFolder ? WavePlayerHostServices().songFolder() : "";
    if (!folder.empty()) {
      char earlier[sizeof info->path];
      std::memcpy(earlier, info->path, sizeof earlier);
      std::string path(earlier, strnlen(earlier, sizeof earlier));
      // Accepts both separators, so with the folder D:/set the path C:\old\kick.wav is tried as
      // D:/set/kick.wav.
      const size_t cut = path.find_last_of("\\/");
      const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
      const bool ends = folder.back() == '/' || folder.back() == '\\';
      const std::string moved = folder + (ends ? "" : "/") + name;
      if (moved.size() < sizeof info->path) {
        std::memset(info->path, 0, sizeof info->path);
        std::memcpy(info->path, moved.data(), moved.size());
        result = LoadKey(key, info, flags);
        // If the second try fails too, the record gets its old path back and an error message
        // names the file the song refers to.
        if (result != kWpOk) std::memcpy(info->path, earlier, sizeof earlier);
      }
    }
  }
  // Unloading also returns kWpOk but leaves no voice to read from.
  if (result == kWpOk && WavePlayerVoice(key)) {
    // The keys that play this key's sample or take its filter follow it.
    WaveKeyInfo own = {};
    // Read from the voice and not from info, because a load of only the filter or only the sample
    // leaves the other part of info unapplied.
    if (WavePlayerGetKeyInfo(key, &own) == kWpOk) {
      for (int k = 0; k < 128; ++k) {
        if (k == key) continue;
        KeySlot& slot = g_player->slots[k];
        if (slot.sampleSource == key) {
          WaveKeyInfo copy = own;
          // One semitone per key of distance: a source on key 60 with tune 0 sounds on key 62 with
          // tune 200.
          copy.tune = static_cast<int16_t>(std::clamp(own.tune + (k - key) * 100, -32768, 32767));
          // LoadKey, not WavePlayerLoad, which would clear the follower's source and break the
          // link.
          LoadKey(k, &copy, kLoadSample);
        }
        if (slot.filterSource == key) LoadKey(k, &own, kLoadFilter);
      }
    }
  }
  if (result == kWpOk && info) {
    WavePlayerGetKeyInfo(key, info);
    if (key >= 0 && key <= 127 && !g_overviews[key] && WavePlayerHostServices().overview)
      g_overviews[key] = WavePlayerHostServices().overview(key, *info);
  }
  return result;
}

int WavePlayerCopyKey(int key, int source, int flags) {
  const int init = WavePlayerInit();
  if (init != kWpOk) return init;
  if (key < 0 || key > 127) return kWpInvalidRange;
  WaveKeyInfo info = {};
  const int read = WavePlayerGetKeyInfo(source, &info);
  if (read != kWpOk) return read;
  KeySlot& slot = g_player->slots[key];
  // Recorded before loading, so the link holds even if this load fails, and a later successful
  // load of the source tries this key again.
  if (flags & kLoadSample) slot.sampleSource = static_cast<int16_t>(source);
  if (flags & kLoadFilter) slot.filterSource = static_cast<int16_t>(source);
  info.tune = static_cast<int16_t>(std::clamp(info.tune + (key - source) * 100, -32768, 32767));
  const int16_t sampleSource = slot.sampleSource, filterSource = slot.filterSource;
  const int result = LoadKey(key, &info, flags);
  slot.sampleSource = sampleSource;
  slot.filterSource = filterSource;
  return result;
}

int WavePlayerMidi(int status, int data1, int data2, int delayMs) {
  if (!g_player) return 0;
  WavePlayer& p = *g_player;
  int channel = status & 0x0F;
  if (channel == 0) channel = 1;
  if (!(p.channelMask & (1u << (channel - 1)))) return 0;
  int kind = status & 0xF0;
  // By MIDI convention a note-on with velocity 0 is a note-off.
  if (kind == 0x90 && data2 == 0) kind = 0x80;
  const int key = data1 & 0x7F;
  switch (kind) {
    case 0x80: {
      KeySlot& slot = p.slots[key];
      if (!slot.voice) break;
      const int before = slot.activeNotes;
      slot.activeNotes = std::max(0, before - 1);
      // A key struck twice stops at the second note-off: the first finds before at 2 and only
      // lowers the count. A hold key is not stopped by its note-offs.
      if (!slot.hold && before <= 1) {
        slot.voice->Stop();
        slot.activeNotes = 0;
      }
      break;
    }
    case 0x90: {
      KeySlot& slot = p.slots[key];
      if (!slot.voice) break;
      // Pan and volume are set at each note-on because the controller changes below reach only
      // voices that are already playing.
      slot.voice->SetPan(PanFromLevel(p.masterPan));
      slot.voice->SetVolume(VolumeFromLevel(static_cast<int>(data2 * p.velocityFactor)));
      // Monophonic mode also stops this key's own voice and clears its count, so the count ends at
      // 1 after the increment below.
      if (!p.polyphonic) {
        for (KeySlot& s : p.slots) {
          if (s.voice) s.voice->Stop();
          s.activeNotes = 0;
        }
      }
      slot.voice->Play(timeGetTime() + static_cast<DWORD>(std::max(delayMs, 0)), data2);
      ++slot.activeNotes;
      break;
    }
    case 0xB0:
      if (data1 == 7) {
        p.masterVolume = data2;
        p.velocityFactor = data2 / 127.0;
        for (KeySlot& s : p.slots)
          if (s.voice && s.voice->IsPlaying()) s.voice->SetVolume(VolumeFromLevel(data2));
      } else if (data1 == 10) {
        p.masterPan = data2;
        for (KeySlot& s : p.slots)
          if (s.voice && s.voice->IsPlaying()) s.voice->SetPan(PanFromLevel(data2));
      }
      break;
    case 0xE0: {
      // The 14-bit value is centred on 8192. With a range of 600 cents, data bytes 0 and 96 give
      // (12288 - 8192) * 600 / 8192 = 300 cents.
      const double bend = RoundHalfAway((data1 + data2 * 128 - 8192) * static_cast<double>(p.bendRange) / 8192.0);
      for (int k = 0; k < 128; ++k) {
        KeySlot& s = p.slots[k];
        if (!s.voice || !s.voice->IsPlaying()) continue;
        // Starts from the key's stored tune, not the voice's current rate, so successive bends do
        // not add up and the centre position restores the pitch.
        const double base = RateForCents(k, s.tune);
        s.voice->SetFrequency(static_cast<LONG>(base * std::pow(2.0, bend / 1200.0)));
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

int WavePlayerSelectDevice(int index) {
  const int init = WavePlayerInit();
  if (init != kWpOk) return init;
  CDdSound* sound = nullptr;
  // An index outside the device list leaves sound null, which takes the current device away
  // instead of reporting an error.
  if (index >= 0 && index < CDdDevice::CountDevices(kOrvuOutput)) {
    if (!CDdSound::Open(index, kOrvuOutput, sound) || !sound) return kWpCannotAccessDevice;
  }
  if (sound == g_player->sound) return kWpOk;
  // The player's own reference, given back when another device is chosen or on exit. The voices
  // move to the new device before the old one is released.
  if (sound) sound->AddRef();
  for (KeySlot& s : g_player->slots)
    if (s.voice) s.voice->SetDevice(sound);
  if (g_player->sound) g_player->sound->Release();
  g_player->sound = sound;
  return kWpOk;
}

int WavePlayerDeviceName(int index, char* buffer) {
  const int init = WavePlayerInit();
  if (init != kWpOk) return init;
  if (index < 0 || index >= CDdDevice::CountDevices(kOrvuOutput)) return kWpInvalidRange;
  if (!buffer) return kWpInvalidPointer;
  // Emptied first, so a name that was not filled in is recognised below as kWpNoDevice.
  buffer[0] = 0;
  CDdDevice::GetName(index, kOrvuOutput, buffer, 255);
  return buffer[0] ? kWpOk : kWpNoDevice;
}

std::string WavePlayerErrorText(int code, const WaveKeyInfo* info) {
  if (code < 2 || code > 15 || code == kWpNoFilter) return "";
  const WavePlayerServices& s = WavePlayerHostServices();
  const char* t = s.text ? s.text(code) : nullptr;
  std::string text = t ? t : kTexts[code];
  if (code == kWpInvalidFormat || code == kWpNoSampleData || code == kWpFileNotFound) {
    // The path goes in as text, never as a format.
    const size_t at = text.find("%s");
    if (at != std::string::npos) {
      // The path field may be filled to its end without a terminator, so its length is bounded.
      const std::string path = info ? std::string(info->path, strnlen(info->path, sizeof info->path)) : "";
      text.replace(at, 2, path);
    }
  }
  return text;
}

// Shows a message and returns the code. Success and cancelling give 0 silently; kWpNoFilter and
// codes outside the table are returned without a message.
int WavePlayerError(int code, const WaveKeyInfo* info) {
  if (code > 15) return code;
  if (code == kWpOk || code == kWpCancelled) return 0;
  if (code == kWpNoFilter) return code;
  if (code < 0) return code;
  const WavePlayerServices& s = WavePlayerHostServices();
  const char* caption = s.text ? s.text(kWpError) : nullptr;
  Show(WavePlayerErrorText(code, info), caption ? caption : kCaption);
  return code;
}

int WavePlayerChooseFile(char* path) {
  if (!path) return kWpInvalidPointer;
  const WavePlayerServices& s = WavePlayerHostServices();
  return s.chooseFile ? s.chooseFile(path) : kWpCancelled;
}

int WavePlayerGetOverview(int key, int64_t first, int32_t count, int16_t* buffer) {
  const int init = WavePlayerInit();
  if (init != kWpOk) return init;
  WaveVoice* v = WavePlayerVoice(key);
  if (!v) return kWpNoFile;
  if (!buffer) return kWpInvalidPointer;
  return v->GetOverview(first, count, buffer);
}

// Empties each slot, including its links to other keys, but keeps the player, its device and its
// master settings.
int WavePlayerClear() {
  if (!g_player) return 0;
  for (KeySlot& s : g_player->slots) ResetSlot(s);
  return 0;
}

int WavePlayerExit() {
  for (int k = 0; k < 128; ++k) DisposeOverview(k);
  if (!g_player) return 0;
  // The voices were handed the device, so they go before the player's reference to it is released.
  WavePlayerClear();
  if (g_player->sound) g_player->sound->Release();
  delete g_player;
  g_player = nullptr;
  if (--g_players == 0) CDdDevice::DdUninitialize();
  return 0;
}

int WavePlayerDelay() { return 5; }

void* WavePlayerOverviewHandle(int key) { return key >= 0 && key <= 127 ? g_overviews[key] : nullptr; }

// Lends the pointer without adding a reference; it is null when no device is selected.
const CDdSound* WavePlayerSound() { return g_player ? g_player->sound : nullptr; }
