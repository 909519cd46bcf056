// The offline effects on the selected objects of a virtual project: each
// object's source span is processed in its source, or (when the effect
// keeps the original) copied behind the end of a companion wave project
// "<source>_FX" (of the source itself when its name ends so), processed
// there, and the object then plays the processed copy. Objects whose spans
// of one source overlap change it once, over the union of their spans. In
// a VIP that stands for a wave file every object takes a copy (in one of
// the VIP's own temporary files), so the file changes only when saved.
#pragma once

#include <functional>
#include <string>

#include "host/base/Types.h"
#include "host/kernel/Time.h"

class CAudioEffChain;
struct PlayListEntry;
struct ProjektInfo;

// An offline effect runs: Escape may stop it (the abort check is armed),
// and a press of Escape from before the run does not count.
class OfflineEffectRun {
 public:
  OfflineEffectRun();
  ~OfflineEffectRun();
  OfflineEffectRun(const OfflineEffectRun&) = delete;
  OfflineEffectRun& operator=(const OfflineEffectRun&) = delete;

 private:
  LONG armed_;
};

// The marker of an effect's result: the effect's short name ("Normal." for
// normalize, "Timestr.", "Pitch." and "Resam." for the time stretch, pitch
// shift and resampling, "Function" for the others here), the local date as MM/DD/YY
// and time as HH:MM:SS, at `position` of the project; the marker or null.
PlayListEntry* SetEffectMarker(ProjektInfo* project, LONG position, LONG effect);
// The text of that marker at the given time.
std::string EffectMarkerText(LONG effect, const SYSTEMTIME& time);

// Whether the drive of a hard-disk source keeps 100 KB free after
// `length` more frames of all its channels and their overview.
bool HasRoomToAppend(ProjektInfo* source, LONG length);
// The project that takes an object's processed copy of `length` frames of
// `source` behind its end: the source itself when it may take it (an
// effects project "..._FX", or in a wave file edited as objects one of the
// VIP's own temporary files) and its drive has room, else a companion:
// one that is open, or the companion wave file beside the source, loaded
// when it has the source's format and its drive room for the copy, or a
// new one (`*made`), placed where there is room: its folder, the source's,
// or one the user chooses after being asked. Null when none can be had or
// the user cancelled.
ProjektInfo* ObjectEffectTarget(ProjektInfo* vip, ProjektInfo* source, LONG length, bool* made);

// Whether the effect renders a copy of an object's material instead of
// changing its source: always for the modules (200), else when the user
// asked the effect for a copy ("Create Copy").
bool EffectKeepsObjectSource(LONG effect);

// Runs the effect (1 normalize to `level` percent, 8 remove DC offset, 9
// switch channels, 200 the module chain of `module`, any other by `apply`) on every selected
// object of the VIP that plays an open wave project; the second object of
// a stereo pair follows the first. Normalizing gives every object the gain
// that brings the loudest of them to the level, or (with "independent
// normalization", bit 0x8 of "Flags4", or `independent` when it is not
// negative) each its own. One undo snapshot for the whole run; the spans
// changed in place are kept beside it, so that the VIP's Undo and Redo of
// the run give the sources their samples back and take them again. 1
// when an object was processed, 0 when none was (no selection, the module
// editor cancelled, a copy stopped).
// `confirmed`: the module's chain when its editor has already been
// confirmed (200), so that it is not asked again.
// `apply`: for the other effects, the effect (its dialog already confirmed)
// over [start, end) of a wave project in place; 1 when it ran.
using ObjectSpanEffect = std::function<int(ProjektInfo* project, LONG start, LONG end)>;
int RunOfflineEffectOnObjects(ProjektInfo* vip, LONG effect, double level, LONG module, int independent = -1,
                              CAudioEffChain** confirmed = nullptr, const ObjectSpanEffect& apply = {});
