// The song's audio objects as the environment shows them: an environment
// object of type 17 points into one device kind's audio configuration by a
// slot, and through it to the record channel it arms. The track list's
// record buttons and the mixer's audio strips arm and disarm through here.
#pragma once

#include <cstdint>
#include <type_traits>

#include "kestrom/song/SongBlock.h"

// Fields of an environment object of type 17.
namespace AudioEnvField {
enum : int {
  Channel = 64,      // the channel the object plays (the play list's and the placement's channel)
  Device = 84,       // device kind 0..10
  Slot = 85,         // slot + 1 in the device kind's configuration (0: none)
  SavedDevice = 86,  // kept while the device field is edited
};
}
constexpr int kAudioEnvType = 17;

// The audio object record of an environment object, or null (not type 17,
// device above 10, no configuration, slot out of range or empty).
uint8_t* GetAudioObjectOfEnv(const uint8_t* env);
// The channel kind (64..77) of the object it points to, or -1.
int AudioChannelKindOfEnv(const uint8_t* env);
// Points an environment object at the object of a type and index of a
// device kind's configuration; false when the configuration has none.
bool PointEnvAtAudioObject(uint8_t* env, int device, int type, int index);

// The track channel of an object showing a track: its slot when that lies
// below the configuration's mono-track capacity, 2 x index for a stereo
// track, else -1. `splits` (when given) tells whether the device splits
// stereo objects into mono ones.
int AudioTrackChannelOfEnv(const uint8_t* env, bool* splits = nullptr);
// 1 for a mono, 2 for a stereo bus (output); 0 for any other object.
int BusWidthOfEnv(const uint8_t* env);
int OutputWidthOfEnv(const uint8_t* env);
// The index of a mono instrument object, else -1 (`splits` as above).
int InstrumentIndexOfEnv(const uint8_t* env, bool* splits = nullptr);
bool IsAudioInstrumentObj(const uint8_t* env);
// Whether environment object `number` shows a mono track of odd index.
bool IsOddMonoTrackEnv(int32_t number);
// Calls `callback` (object number, user value) for every audio environment
// object of the current song; the sum of its results.
int ForEachAudioObject(int (*callback)(int32_t object, intptr_t user), intptr_t user);
// The same with any callable of (number, object) returning nothing or an int.
template <class F>
int ForEachAudioObject(F&& f);

// The record channel an audio environment object arms: its device, the
// channel and, for a stereo track, the partner channel (-1: none). An
// object that points at a track object records on that track's channel;
// an audio track object that points at none records on the channel it
// plays, on the first active device. False for anything else.
bool RecordChannelOfEnv(const uint8_t* env, int* device, int* channel, int* partner);

// The armed state of a folder's track: -1 when its object arms no audio
// channel, else 0 or 1.
int AudioTrackArmState(int32_t folder, int track);
// The record button of an audio track: arms or disarms its channel (and a
// stereo partner); when armed, the track becomes the record track. False
// when the track's object arms no audio channel.
bool ToggleAudioTrackArm(int32_t folder, int track);
// The same for an environment object (a mixer strip): the new state, or -1.
int ToggleAudioObjectArm(int32_t object, int32_t folder, int track);
int AudioObjectArmState(int32_t object);

// The level (0..1 as 0..0x7FFFFFFF) the engine meters for an audio
// object's channel, the louder side; 0 while nothing streams.
int32_t AudioObjectMeter(int32_t object);

template <class F>
int ForEachAudioObject(F&& f) {
  using Fn = std::remove_reference_t<F>;
  return ForEachAudioObject(
      [](int32_t object, intptr_t user) -> int {
        Fn& g = *reinterpret_cast<Fn*>(user);
        if constexpr (std::is_void_v<std::invoke_result_t<Fn&, int32_t, uint8_t*>>) {
          g(object, GetEnvObject(object));
          return 0;
        } else {
          return g(object, GetEnvObject(object));
        }
      },
      reinterpret_cast<intptr_t>(&f));
}
