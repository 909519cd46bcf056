// Bits of an object's flag words (`ple_Flags`, `ple_Flags2`) as the
// arrangement model uses them.
#pragma once

#include "host/base/Types.h"

// ple_Flags.
enum : DWORD {
  OF_SELECTED = 0x1,
  OF_SELECTION_DRAWN = 0x2,  // kept in step with OF_SELECTED by the selection drawing
  OF_LOCKED = 0x4,
  OF_LOCK_DRAWN = 0x8,
  OF_RENUMBER = 0x10,  // a fresh copy or split part whose group is still to be renumbered
  OF_LOOP = 0x40,      // plays its loop span repeatedly
  OF_MUTE_RIGHT = 0x80,
  OF_CROSSFADE = 0x100,  // the start forms a crossfade with the predecessor
  OF_NO_EFFECTS = 0x20000,  // labelled "NoFX "
  OF_SWAP_SIDES = 0x40000,  // labelled "R-L "
  OF_MUTE_LEFT = 0x200000,
  OF_FADE_IN_COSINE = 0x2000000,
  OF_FADE_OUT_COSINE = 0x4000000,
  OF_ASYMMETRIC = 0x80000000,  // the predecessor keeps its own end and fade-out
};
constexpr DWORD OF_MUTED = OF_MUTE_RIGHT | OF_MUTE_LEFT;  // set and cleared together

// ple_Flags2.
enum : DWORD {
  OF2_BEAT_MARKERS = 0x10,  // stretched grain by grain from the source's "Beat" markers
  OF2_PLAIN_RESAMPLING = 0x20,  // pitch follows speed; stretched without limits
  OF2_RECORD_SLOT = 0x40,  // bound to a recording slot; its end edge stays
  OF2_COPY_ALWAYS = 0x800000,
  OF2_COPY_ON_REQUEST = 0x200000,
};

// View bits of ple_KindFlags kept by the overlap computation: the object's
// start lies in its predecessor's crossfade, its end in its follower's.
enum : DWORD {
  OV_OVERLAPPED_AT_START = 0x400,
  OV_OVERLAPPED_AT_END = 0x800,
};
// View bit of ple_KindFlags: the object's end is marked in red.
constexpr DWORD OV_RED_END_MARK = 0x40;

// si_TrackFlags of the arrangement: the track is locked; the track is
// linked with the other member of its pair; the track shows its objects'
// fade edge handles and source spans for ratio editing.
enum : DWORD {
  TF_TRACK_LOCKED = 0x40,
  TF_LINKED_PAIR = 0x8000,
  TF_RATIO_HANDLES = 0x100000,
};


// The highest group number; 0 means not grouped.
constexpr LONG kMaxGroupNumber = 59999;
