// The clipboard edits of virtual projects: copy, cut, paste, overwrite,
// delete and set silence on the objects of a track range or on whole
// tracks, and copying and inserting the selected objects, all through the
// hidden clipboard VIP "VirtClip". Every copy makes the clipboard anew; a
// paste never changes it.
//
// The track range of an edit is the current range's first to last track;
// a negative first track means the current track alone.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct RangeInfo;

// Flags of the delete, cut and paste edits.
enum : DWORD {
  CE_UNDO = 0x2,            // an undo snapshot ("Delete"; paste always takes "Paste")
  CE_RIPPLE = 0x10,         // the following material moves: a delete closes the gap, a paste inserts
  CE_FADE_VARIANT = 0x40,   // the automatic crossfades take the variant presets
  CE_NO_LOCK_QUESTION = 0x1000,
};

// Undo texts of the clipboard edits.
enum : UINT {
  IDS_UNDO_DELETE_OBJECTS = 500,
  IDS_UNDO_DELETE = 501,
  IDS_UNDO_PASTE = 502,
  IDS_UNDO_CUT_OBJECTS = 557,
};

// The first and last track an edit works on.
void GetEditTrackRange(ProjektInfo* project, LONG* first, LONG* last);
// Ripple is off while "ObjectMode" is "Lock all audio in time" (16), unless
// the VIP stands for a wave project.
bool RippleAllowed(const ProjektInfo* project);

// The selected objects (their span over all tracks) into the clipboard.
int CopyObjects(ProjektInfo* project);
// The same, the objects moved into the clipboard.
int CutObjects(ProjektInfo* project);
// The clipboard's objects at the range start on every track (a one-track
// clipboard fills every track).
int InsertClipObjects(ProjektInfo* project);

// The range (or with `whole` the project) of the track range into the
// clipboard; 1, or 0 after a message.
int CopyTrackRangeToClip(ProjektInfo* project, int whole);
int CutTrackRangeToClip(ProjektInfo* project, int whole, DWORD flags);
// Delete (with ripple), Delete Track(s) (whole) and Set Silence (neither).
int DeleteTrackRange(ProjektInfo* project, int whole, DWORD flags);
// Paste (ripple inserts time, otherwise the span is overwritten) and Insert
// Track(s) (whole: new tracks for the clipboard's).
int PasteTrackClip(ProjektInfo* project, int whole, DWORD flags);

// A span (left, right, first and last track) into the clipboard, for New
// Object and drags between projects; with `whole` the whole project.
int CopyTrackSpanToClip(ProjektInfo* project, const RangeInfo* span, int whole);
// The clipboard at the place (its left and first track): overwrite 1
// inserts `length` first, 0 clears it; the copies are selected and named.
int PasteClipAt(ProjektInfo* target, ProjektInfo* source, RangeInfo* place, LONG length, int overwrite, int variant,
                const char* name);

// The Delete command of a virtual project: selected envelope points, else
// the selected marker, else the selected objects or the range.
int DeleteCommandOnVip(ProjektInfo* project);
