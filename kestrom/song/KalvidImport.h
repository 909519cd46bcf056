// Import of songs of the older Atari notation sequencer (Kalvid KD, first
// bytes 0x3B 0x9E): the arrange list becomes folders launched on the root
// folder's tracks, each pattern track a sequence in its folder.
//
// The file is organised in blocks found through a table of 1616 block
// offsets at byte 1024; each block is a 44-byte header and 6-byte records.
// Every offset, record walk and name taken from the file is checked against
// the file's size: what lies outside the file is absent.
#pragma once

#include <cstdint>

constexpr int kKalvidBlockTable = 1024;
constexpr int kKalvidBlocks = 1616;
constexpr int kKalvidBlockHeader = 44;
constexpr int kKalvidRecord = 6;
constexpr int kKalvidHeaderSize = kKalvidBlockTable + 4 * kKalvidBlocks;
// The file is too short to hold its header and block table.
constexpr int kKalvidDamaged = -9;

bool IsKalvidFile(const uint8_t* data, int64_t size);

// 0 after the import, -6 when song memory ran out (the driver retries with
// a larger block), kKalvidDamaged when the file cannot hold its header.
int ImportKalvidSong(const uint8_t* data, int64_t size);
// Forgets the answer to "Import muted tracks?" (before every import).
void ResetKalvidImport();

// Accessors of the image being imported (valid during ImportKalvidSong).
// The file offset of block n, or -1 when it is absent or its header does
// not lie in the file.
int64_t KalvidBlock(int n);
bool KalvidBlockPresent(int n);
// The offset of the block's first record, or -1.
int64_t KalvidRecords(int n);
// The next record after `record` that is not a continuation record; stays
// on the end mark. -1 past the end of the file.
int64_t KalvidNextRecord(int64_t record);
// True when the record ends its list (or lies outside the file).
bool KalvidEndRecord(int64_t record);
// The byte at a file offset (0 outside the file).
uint8_t KalvidByte(int64_t at);
// A record's 20-bit position and the song position it stands for.
uint32_t KalvidRecordStep(int64_t record);
int32_t KalvidPosition(uint32_t step);
// The 8-character name of a pattern (1 .. 99) or of a channel code (port in
// bits 5 .. 7, channel 1 .. 16 in bits 0 .. 4); false when there is none.
bool KalvidPatternName(int pattern, char out[9]);
bool KalvidChannelName(int code, char out[9]);

// The steps of the import, for the tests.
void SetupKalvidPorts();
void ImportKalvidTempo();
void ImportKalvidArrange(int32_t root);
// The new folder's number, or -1.
int32_t ImportKalvidEntry(int32_t root, int32_t position, int rootTrack, int pattern, int32_t offset);
void ImportKalvidPattern(int pattern, int32_t folder, int32_t offset);
void ImportKalvidTrack(int block, int32_t folder, int32_t sequence, int32_t offset);
// The first object of the group that plays a port code of the file.
int32_t KalvidPortObject(int code);
