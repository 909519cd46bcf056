// Range edits of wave projects through the wave clipboard "Clip": delete,
// cut, copy, paste, insert silence, extract, overwrite, mix and crossfade
// with the clip, silence, appending a project and setting the length. The
// samples change in place; each edit records its physical undo step. Spans
// that objects of open virtual projects play are refused, and the objects'
// source positions follow what moved. Delete, cut, copy, paste, insert and
// extract also take a virtual project (its tracks' objects move instead).
//
// The moves that change a project's length are not stopped by Escape: only
// the undo copy made before them can be cancelled, so a project's channels
// always keep one length.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The longest a project may grow to.
constexpr LONG kMaxWaveProjectLength = 0x78000000;

// Flags of DeleteWaveRange.
enum : DWORD { WE_REDRAW = 0x1, WE_UNDO_SNAPSHOT = 0x2 };

// Undo texts and operation codes of the range edits.
enum : UINT { IDS_UNDO_DELETE_RANGE = 545, IDS_UNDO_EXTRACT = 558 };

// An object of an open virtual project plays the project's material in
// [a, b) (with a == b: an object that strictly spans a).
bool IsRangeUsedByObjects(ProjektInfo* project, LONG a, LONG b);
// The source positions of those objects after a deletion of [a, b) (at or
// after b they move back by b - a) or an insertion of b - a at a (at or
// after a they move on); a changed virtual project loses its snapshots.
void ShiftObjectSources(ProjektInfo* project, LONG a, LONG b, int deleted);
// Stereo and mono channels of project and clip pair up; otherwise the
// message and false.
bool CheckClipLayout(ProjektInfo* project, ProjektInfo* clip);
// More than 8 bits per sample; otherwise the message and false.
bool CheckSixteenBit(ProjektInfo* project);
// Every channel back to interleave x length.
void RestoreChannelSizes(ProjektInfo* project, LONG length);

int DeleteWaveRange(ProjektInfo* project, UINT progressText, DWORD flags);
int CutWaveRangeToClip(ProjektInfo* project, DWORD flags);
int CopyRangeToClip(ProjektInfo* project);
int PasteWaveClip(ProjektInfo* project, LONG count, int redraw, int split);
// Asks for the length of silence to insert at the range start.
int InsertWorkspace(ProjektInfo* project);
// The same with the length given.
int InsertSilenceAt(ProjektInfo* project, LONG length);
int ExtractWaveRange(ProjektInfo* project);
int OverwriteWithClip(ProjektInfo* project);
int MixWithClip(ProjektInfo* project);
int CrossfadeWithClip(ProjektInfo* project, LONG start, LONG end);
int SetSilence(ProjektInfo* project);
int AppendProject(ProjektInfo* target, ProjektInfo* source);
int SetWaveProjectLength(ProjektInfo* project, LONG length);
