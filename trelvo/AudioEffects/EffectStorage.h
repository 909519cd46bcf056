// Effects in project files. The effect slots of a track, object or mixer
// channel are stored as one LIST "AUFX" holding a chain that wraps the
// slots (an empty slot as a placeholder effect of type 3). An effect is a
// LIST "AFXE": its header "FXHD" (format version, parameter or member
// count, type id, user state, capability word) and a LIST "AFXD" with its
// scalar parameters ("AFXP", by id and value), parameter buffers and user
// data (LIST "FXUL" of "FXUH" and "FXUD"), or, for a chain, its members as
// nested "AFXE" lists. Files of the older form hold an "FXHD" and a flat
// parameter block "FXST" directly in the "AUFX".
//
// Chunks go through the store's RIFF writer (which stops and reports at the
// first failed write) and reader; every size and count read is checked
// against the chunk that holds it before anything is allocated.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"
#include "trelvo/AudioEffects/AudioEffect.h"

constexpr DWORD kEffectFormatVersion = 0x07160501;
// The versions of the older form.
constexpr DWORD kEffectOldVersion1 = 0x01091000;
constexpr DWORD kEffectOldVersion2 = 0x03191000;
// The largest user data block and parameter block read (bytes, words).
constexpr LONG kMaxStoredUserBytes = 16 * 1024 * 1024;
constexpr LONG kMaxStoredBlockWords = 1024 * 1024;
// How deep chains may nest in a file.
constexpr int kMaxStoredNesting = 12;

// LIST "AUFX" for the slots. Nothing is written for no slots or only empty
// ones (true); false for null slots, a null file or a failed chunk.
BOOL SaveEffectSlots(RiffWriter* file, CAudioEffect* const* slots, LONG count);
// Fills the slots from a LIST "AUFX" (the slots are released and cleared
// first; the wrapping chain's first `count` members fill them in order,
// further ones are released). False at the first malformed chunk of the
// list, with the slots left empty.
BOOL LoadEffectSlots(RiffReader* file, const MMCKINFO* chunk, CAudioEffect** slots, LONG count);
// The effect of a LIST "AFXE": a new one of the stored type, or, with a
// compound parent, the parent's member of that type loaded in place. Null
// when it cannot be read (a new effect is then released).
CAudioEffect* LoadEffectChunk(RiffReader* file, const MMCKINFO* chunk, CAudioEffect* parent);
