// The new song: the header, the trash and root folders, the default tracks
// and the default set-up; inserting, deleting and copying track entries and
// keeping a folder's launches in line with its tracks.
#pragma once

#include <cstdint>

constexpr int kDefaultTrackCount = 16;

void InitSongBlock();
void NewEmptySong();
void CreateTrashFolder();
int32_t CreateRootFolder(int count, bool extra);
// Appends `count` tracks to a folder, their instruments the channel
// instruments from 64 on (named-program instruments skipped); -1 when a
// track could not be made.
int AddDefaultTracks(int32_t folder, int count);
int InsertTrack(int32_t folder, int position, int32_t instrument);
int DeleteTrack(int32_t folder, int position);
void CopyTrackEntry(int32_t folderA, int n, int32_t folderB, int m);
void CheckLaunches(int32_t folder);
int GetTrackCount(int32_t folder);

// The folder the last track insertion touched.
int32_t& LastTouchedFolder();
// The option that gives a launched sequence its instrument's MIDI channel.
bool& ChannelFollowOption();
