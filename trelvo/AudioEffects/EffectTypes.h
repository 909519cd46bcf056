// The vocabulary of the effect framework: states and flags of the effect
// state word, capability bits, user state bits, sample format codes, result
// codes, and the request record through which the mix engine's sources
// deliver input to an effect.
#pragma once

#include "host/base/Types.h"

// The state byte of the state word.
constexpr DWORD EFFECT_STATE_UNKNOWN = 0;
constexpr DWORD EFFECT_CLOSED = 1;
constexpr DWORD EFFECT_OPENED = 2;
constexpr DWORD EFFECT_BARE_TEMPLATE = 3;
constexpr DWORD EFFECT_HAS_PARAMETER = 4;
constexpr DWORD EFFECT_INITIALIZED = 5;
constexpr DWORD EFFECT_CALC = 6;
constexpr DWORD EFFECT_CALC_ASYNCH = 7;
constexpr DWORD EFFECT_SUSPENDED = 8;

// Flags of the state word (bits 8-31).
constexpr DWORD EFFECT_GLOBAL_PLAYING = 0x0100;
constexpr DWORD EFFECT_LOCAL_PLAYING = 0x0200;
constexpr DWORD EFFECT_GLOBAL_HOOK_RAN = 0x0400;  // OnGlobalPlayStart ran, OnGlobalPlayStop is due
constexpr DWORD EFFECT_LOCAL_HOOK_RAN = 0x0800;   // OnLocalPlayStart ran, OnLocalPlayStop is due
constexpr DWORD EFFECT_WAS_RESETED = 0x1000;
constexpr DWORD EFFECT_DEFAULT = 0x2000;
constexpr DWORD EFFECT_HAS_ASYNCH_FILL_FUNC = 0x4000;
constexpr DWORD EFFECT_CHANGED = 0x8000;  // changed since the last CheckChangedState

// Capability bits.
constexpr WORD EFFECT_CAN_ASYNCH = 0x0001;
constexpr WORD EFFECT_CAN_SYNCH = 0x0002;
constexpr WORD EFFECT_HAS_EDITOR = 0x0004;
constexpr WORD EFFECT_IS_STEREO = 0x0008;
constexpr WORD EFFECT_IS_FLOAT = 0x0010;
constexpr WORD EFFECT_WHOLE_BLOCKS = 0x0020;
constexpr WORD EFFECT_WHOLE_BLOCKS2 = 0x0040;
constexpr WORD EFFECT_HIDDEN = 0x0080;
constexpr WORD EFFECT_NO_BYPASS = 0x0100;
constexpr WORD EFFECT_NO_OFF = 0x0200;
constexpr WORD EFFECT_RESTART_ON_JUMP = 0x0400;
constexpr WORD EFFECT_REMEMBER_BYPASS = 0x0800;
constexpr WORD EFFECT_REMEMBER_ONOFF = 0x1000;

// User state bits (what the user switches; stored in project files).
constexpr WORD USER_BYPASS = 0x0001;
constexpr WORD USER_OFF = 0x0002;
constexpr WORD USER_REMEMBERED_BYPASS = 0x0004;
constexpr WORD USER_REMEMBERED_OFF = 0x0008;
constexpr WORD USER_ONOFF_REMEMBERED = 0x0010;
constexpr WORD USER_BYPASS_REMEMBERED = 0x0020;

// Sample format codes: bit 0 float samples, bit 1 stereo.
constexpr LONG FORMAT_NONE = 0;
constexpr LONG FORMAT_INT16_MONO = 4;
constexpr LONG FORMAT_FLOAT_MONO = 5;
constexpr LONG FORMAT_INT16_STEREO = 6;
constexpr LONG FORMAT_FLOAT_STEREO = 7;
// The mix engine's names of the two stereo codes it feeds.
constexpr LONG FRAMES_INT16 = FORMAT_INT16_STEREO;
constexpr LONG FRAMES_FLOAT = FORMAT_FLOAT_STEREO;

// Format properties.
constexpr LONG PROPERTY_SAMPLE_RATE = 1;
constexpr LONG PROPERTY_CHANNELS = 2;
constexpr LONG PROPERTY_SAMPLE_KIND = 3;
constexpr LONG PROPERTY_INPUT_FORMAT = 4;
constexpr LONG PROPERTY_OUTPUT_FORMAT = 5;

// EffectResult codes.
enum : int {
  EFFECT_OK = 0,
  EFFECT_NOT_SUPPORTED = -1,
  EFFECT_NOT_POSSIBLE = -2,
  EFFECT_NULL_ARGUMENT = -3,
  EFFECT_NOT_READY = -4,
  EFFECT_WRONG_STATE = -6,
  EFFECT_NO_SUCH_TYPE = -7,
  EFFECT_BAD_FORMAT = -8,
};

// Effect kinds.
enum : LONG { EFFECT_KIND_PLAIN = 0, EFFECT_KIND_VIRTUAL = 1, EFFECT_KIND_CHAIN = 2, EFFECT_KIND_COMPOUND = 3 };

// Kinds of asynchronous sources.
enum : LONG { PULL_MIX_SOURCE = 0, PULL_OBJECT_SOURCE = 4, PULL_CHAIN_MEMBER = 5 };

// Search flag: skip hidden effects.
constexpr DWORD FIND_VISIBLE = 8;

// Bytes of one sample frame of a format code (0 for no code).
inline LONG FrameBytes(LONG format) {
  switch (format) {
    case FORMAT_INT16_MONO:
      return 2;
    case FORMAT_FLOAT_MONO:
    case FORMAT_INT16_STEREO:
      return 4;
    case FORMAT_FLOAT_STEREO:
      return 8;
    default:
      return 0;
  }
}

// The head of every input request: where the input goes, how many bytes, in
// which format, from which position and in which direction. The mix
// engine's source records begin with it; an effect that pulls input fills
// the first three fields and hands the record to the source's callback.
struct EffectPull {
  void* ep_Buffer;
  LONG ep_Bytes;
  LONG ep_Format;
  LONGLONG ep_Position;
  LONG ep_Forward;  // 1 forward, 0 backward
};
// Renders ep_Bytes of input into ep_Buffer: > 0 done, 0 failed, -1 a format
// code it cannot serve.
using EffectPullCallback = int (*)(EffectPull* request);
