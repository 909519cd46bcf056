// Track settings that the mixer strips edit: the send table of a track and
// the reset of its effect block to the defaults.
#pragma once

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffectState.h"

// A track's send table (te_Sends): a 32-bit count, then that many 12-byte
// entries {flag word, target track number, level}; count x 12 + 4 bytes of
// class 18.
constexpr LONG kSendTableMemType = 18;
constexpr LONG kSendEntryBytes = 12;
LONG SendTableBytes(LONG count);
// The count of a table (0 for none).
LONG SendTableCount(const void* table);

// Frees the table in the slot and clears the slot.
void FreeSendTable(void** slot);
// A copy of the source table into the slot (null for a null source).
void CopySendTable(void** slot, const void* source);

// Dynamics to the compressor defaults (its curve table freed), bands to
// their defaults, echo to 250.0 ms, length 0, level 0, mode 1, te_Flags
// 0x8000000, 0x800000 and 0x200000 cleared and 0x400000 set, reverb reset
// and the echo buffers freed.
void ResetTrackEffectBlock(TrackEffectBlock* block);
