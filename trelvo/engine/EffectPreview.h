// The previews of the effect dialogs: the live preview, a play unit whose
// source kind names the effect whose per-buffer routine fills every buffer,
// and the rendered preview, the first seconds of the range (or of the
// selected object) copied into the wave project "Preview", processed there
// by the offline effect and played once.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct PlayListEntry;

// The source kind of a play unit (numbered apart from the offline effects).
enum PreviewEffectId : LONG {
  PREVIEW_PLAYBACK = 1,
  PREVIEW_PARAMETRIC_EQ = 3,
  PREVIEW_GRAPHIC_EQ = 5,
  PREVIEW_DYNAMICS = 7,
  PREVIEW_MULTIBAND_DYNAMICS = 8,
  PREVIEW_DISTORTION = 9,
  PREVIEW_FFT_FILTER = 30,
  PREVIEW_DELAY_TEST = 31,
  PREVIEW_NOISE_REDUCTION = 32,
  PREVIEW_DEHISSER = 34,
  PREVIEW_STEREO_ENHANCER = 36,
  PREVIEW_DIRECTX = 37,
  PREVIEW_STRETCH = 38,
  PREVIEW_FILE = 100,
  PREVIEW_ECHO = 101,
};

// A dialog's preview button: 1 when the caller should start its preview
// (StartEffectPreview), 0 when a running preview or playback was stopped
// or there is nothing to preview. Prepares the project's play flags word.
int PrepareEffectPreview(ProjektInfo* project, LONG id);
// Starts the live preview of `id` through the dialog `window`; `channels`
// below 0 takes the count the project and the effect give. 1 when it plays.
int StartEffectPreview(ProjektInfo* project, HWND window, LONG id, LONG channels);
// The output channels a live preview of `id` opens for the project.
LONG PreviewChannelsFor(ProjektInfo* project, LONG id);

// Renders the first "PreViewTime" seconds of the range through the offline
// effect into "Preview" and plays it; stops playback instead when it runs.
// `settings` is what the effect's apply step takes (the noise sample of
// effects 5 and 34, the impulse response of effect 30). 1 when the preview
// plays.
int PreviewEffectOnRange(ProjektInfo* project, LONG effect, void* settings);
// Plays "Preview" again as it is (stops playback when it runs).
void PlayPreviewProject(LONG unused);
// Closes a "Preview" left from before, as an effect dialog opens on
// `target`. One that stays open (it plays, or it is `target` itself) shows
// "Old clip cannot be closed!" and gives false: the dialog does not open.
bool CloseOldPreviewProject(ProjektInfo* target);
// "Preview" holding frames a ... b of the wave project (the samples only
// with `copy`), its ranges and markers shifted to 0; null when refused.
ProjektInfo* PreparePreviewProject(ProjektInfo* project, int copy, LONG a, LONG b);
// Sets the source's range to the part of it the VIP's range shows in the
// object (the whole object when the range reaches outside it).
void MapVipRangeToObject(ProjektInfo* source, const PlayListEntry* object, const ProjektInfo* vip);

// The play-state announcement: 5 (playback started) sets the transport
// console to playing and tells the FX rack; 6 (stopped) sets the console to
// stopped, tells the FX rack and resets the project's level meters. Other
// values do nothing.
void NotifyPlayState(ProjektInfo* project, LONG state);

// Before a project is deleted (mode 1; other modes and anything but an open
// VIP or wave project do nothing): its disk cache entries go, the cache's
// busy bit of its status is waited for (100 ms between looks, at most
// g_CacheBusyWaitMs, 30 s), and an object editor that shows it closes
// without an undo step. False when the busy bit stayed set.
constexpr DWORD kProjectCacheBusy = 0x8;  // of the project's play-direction and channel word (run time only)
extern DWORD g_CacheBusyWaitMs;
bool ReleaseProjectServices(ProjektInfo* project, LONG mode);
// The disk cache's mode for a project: nonzero makes it the project the
// cache reads ahead for, 0 lets the cache go of it when it is that project.
void ForwardCacheMode(ProjektInfo* project, LONG value);

// Whether the effect's excerpt is copied into "Preview" and processed there
// (else the effect reads the project and writes into "Preview").
bool PreviewCopiesFirst(LONG effect);
// The frames a rendered preview of a range takes: "PreViewTime" seconds at
// the rate, at most the range.
LONG PreviewLength(LONG rate, LONG rangeLength);
// Where in the object's source a rendered preview starts and how long it
// is, for a VIP range starting at the smaller of `rangeStart`/`rangeEnd`.
void PreviewExcerptOfObject(const PlayListEntry* object, LONG rangeStart, LONG rangeEnd, LONG rate, LONG* start,
                            LONG* length);
