// The song's signature lists (song table 1; entry 0 is the main list): time
// signatures (status 0x10, three cells) and key signatures (status 0x20, two
// cells) as ordinary event cells, kept in order and renumbered after every
// change.
#pragma once

#include <cstdint>

constexpr uint8_t kStatusTimeSignature = 0x10;
constexpr uint8_t kStatusKeySignature = 0x20;

// The list object, or null when the song has none.
uint8_t* SignatureList(int32_t list);
// Deletes the main list, creates it anew and fills it with 4/4 and C major.
void ResetSignatureList();
// Inserts or replaces a time signature (numerator, denominator code 0..6)
// at a position; null when the numerator is not positive or the list is
// missing ("could not add Signature").
uint8_t* InsertTimeSignature(int32_t list, int32_t position, int numerator, int denominatorCode, int grouping,
                             int flags, bool post);
// Inserts or replaces a key signature (sharps or flats + 7, + 16 for minor).
uint8_t* InsertKeySignature(int32_t list, int32_t position, int key, bool post);
// Snaps the time signatures to the bar grid of the one before, numbers their
// bars and drops repeated signatures; then compacts the list.
void RenumberSignatureList(int32_t list);
