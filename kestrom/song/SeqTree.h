// The tree of sequences and folders: starts, parents, reachability,
// membership and ancestors; the walk over the launches below a folder; and
// fitting sequences to their content, launching an existing sequence and
// merging launches into one sequence.
#pragma once

#include <cstdint>
#include <functional>

int32_t GetSeqStart(int32_t sequence);
int32_t GetSeqStartOfSong(uint8_t* song, int32_t sequence);
int32_t GetParentSeq(int32_t sequence);
int IsSeqDetached(int32_t sequence);
int IsAncestorOf(int32_t a, int32_t b);
int checkseqmember(int table, int32_t a, int32_t b);
int32_t GetSeqAlias(int32_t sequence);

// The content of a list: its end measured from bar 1 (at least the minimum),
// and what the last call found.
int32_t SeqContentExtent(int table, int32_t entry, bool all);
struct ContentExtentInfo {
  int32_t first = 0;  // the first content position
  int lowTrack = 0;   // lowest and highest track numbers of launches
  int highTrack = 0;
};
ContentExtentInfo& LastContentExtent();
int32_t& MinimumContentLength();

// Rounds a position to the bar grid: flag bit 0 rounds up, else down.
int32_t QuantizeToGrid(int32_t position, int flags);

int32_t FitLaunchLength(int32_t folder, uint8_t* launch, int flags);
void FitSelectedLaunches(int32_t folder, int flags);
void ForgetFitQuestion();
void FitSeqLength(int32_t sequence);
void FitSeqLengthEx(int32_t sequence, int mode, bool post);
uint8_t* CreateLaunchForSeq(int32_t folder, int32_t sequence, int track, int32_t position, int32_t length, bool post,
                            int flags);
// Moves the selected events of a sequence into a new one launched in the
// folder; the new sequence's number or -1.
int32_t ExtractToNewSeq(int32_t sequence, int32_t folder, int32_t position, int32_t length, int deleteFlags,
                        int flags, bool keepEmpty);
int32_t MergeLaunches(int table, int32_t folder, int flags, bool setTracks, bool recordTrackMode);
// A track that merged launches must lie on (0: any).
int& MergeTrackFilter();

// The walk: the callback gets each launch and its folder and answers
// nothing; it may set WalkStay() after removing the event it was given and
// WalkFolderChanged() after changing the folder.
using WalkCallback = std::function<void(uint8_t* event, int32_t folder)>;
using FolderCallback = std::function<void(int32_t folder)>;
enum : int { kWalkAll = 1, kWalkFolders = 2, kWalkNoRecurse = 4 };
int WalkSeqTree(int32_t sequence, int filter, const WalkCallback& callback, int flags);
void SetWalkFolderCallbacks(FolderCallback begin, FolderCallback end);
bool& WalkStay();
bool& WalkFolderChanged();
