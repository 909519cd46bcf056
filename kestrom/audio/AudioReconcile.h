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

struct AudioDevice;
// Whether a plug-in list entry (132 bytes) is the plug-in an insert names.
bool SamePlugin(const uint8_t* insert, const uint8_t* entry, bool withFormat);
// Binds every insert of the block to the device's plug-in lists; inserts
// whose plug-in the device lacks are marked unavailable and alerted, once
// per name for the objects in use (at most 50 names).
void CheckPluginAvailability(const AudioDevice* device, uint8_t* block);
// Points an audio environment object at the object of the same type and
// index in another device kind's block; false (and unchanged) without one.
bool MoveEnvToDevice(uint8_t* env, int kind);
// For environment objects a (on stereo track i) and b: 0, or the number of
// the first environment object of the device on mono track 2i + 1.
int32_t FindRightPartnerEnv(int32_t a, int32_t b);
// The environment's side of the configuration: environment objects follow
// inserted and removed slots, and a split stereo object's objects move to
// its left half.
int MoveEnvSlots(int kind, int fromSlot, int toSlot);
void ShiftEnvSlots(int kind, int slot, int delta);
void InstallAudioEnvironmentLinks();
