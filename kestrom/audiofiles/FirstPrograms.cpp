/*
 * Walks the tracks of a folder, goes from each track's instrument to its first matching launch and
 * on to the launched sequence, and copies the first program change and bank select found there
 * into the instrument. Tracks that lack a usable instrument, launch or sequence are passed over.
 */
#include "kestrom/audiofiles/FirstPrograms.h"

#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr uint8_t kDrumIcon = 13;
constexpr int kDrumChannel = 9;  // MIDI channel 10

}  // namespace

void TakeFirstPrograms(int32_t folder, int flags) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  const int tracks = GetTrackCount(folder);
  for (int track = 1; track <= tracks; ++track) {
    uint8_t* entry = GetTrackEntry(folder, track);
    if (!entry) continue;
    uint8_t* instrument = GetEnvObject(GetU16(entry + 6));
    if (!instrument || instrument == NullObject(song)) continue;
    const int type = instrument[EnvField::Type] & 0x1F;
    const int channel = instrument[EnvField::Channel];
    // Channel values above 15 name no single MIDI channel.
    if ((type != 0 && type != 5) || channel > 15) continue;
    // The sequence of the track's launch.
    uint8_t* launch = nullptr;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch && -Get16(e + 14) == track && ((flags & 1) || (e[5] & 0x80))) {
        launch = e;
        break;
      }
    if (!launch) continue;
    uint8_t* seq = GetSeq(Get16(launch + 12));
    if (!seq || seq == NullObject(song)) continue;
    int program = -1, bank = -1;
    // The two are searched independently, in either order, and the walk ends once both are found.
    for (uint8_t* e = FirstHead(ObjectEvents(seq)); e && (program < 0 || bank < 0); e = NextEvent(e)) {
      if ((e[0] & 0xF0) == kStatusProgram && program < 0) program = e[4] & 0x7F;
      if ((e[0] & 0xF0) == kStatusControl && (e[5] & 0x7F) == 0 && bank < 0) bank = e[4] & 0x7F;
    }
    if (program >= 0) instrument[EnvField::Program] = static_cast<uint8_t>(program);
    // Bank 0 is stored as 1, so it differs from a zero byte. Without a bank select the old byte
    // stays.
    if (bank >= 0) instrument[EnvField::Program + 1] = static_cast<uint8_t>(bank + 1);
    if (channel == kDrumChannel) instrument[EnvField::Kind] = kDrumIcon;
  }
}
