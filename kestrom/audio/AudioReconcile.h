// Keeps a song's audio configurations usable with the device that is open:
// missing objects created and references renumbered, sends and equalizer
// bands ensured, stereo objects split into mono pairs for devices that
// stream only mono objects, and settings copied between devices and songs.
#pragma once

#include <cstdint>

void PrepareSongAudio();
void RebuildAudioConfig(uint8_t* block);
int SplitStereoObjects(uint8_t* block);
void RenumberAfterInsert(uint8_t* block, int objectClass, int index);
void EnsureSend(uint8_t* block, int type, int index, int send);
void EnsureEqBand(uint8_t* block, int type, int index, int band);
void EnsureThreeEqBands(uint8_t* block, int type, int index);
// Copies settings and sub-records of kind k (0 sends, 1 inserts, 2 bands)
// of stereo object i into its mono half 2i + half.
void CopyStereoToMono(uint8_t* block, int stereoType, int index, int half, int kind, bool firstPass);
int32_t CompareAudioConfigs(int destinationKind, int sourceKind, uint8_t* sourceSong);
int CopyAudioConfig(int destinationKind, int sourceKind, uint8_t* sourceSong, int32_t mask);
void CopyAudioSubRecords(int destinationKind, int type, int index, int sourceKind, uint8_t* sourceSong, int subType);

// Moves the environment objects of a device kind that show one slot to
// another; how many were moved (the environment's part installs it).
using AudioEnvMove = int (*)(int kind, int fromSlot, int toSlot);
AudioEnvMove& AudioEnvMoveHook();
