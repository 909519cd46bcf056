// Audio regions reaching the arrangement: audio region events on audio
// tracks, the region placed at the song position on the selected track or
// where it was dropped, and audio files dropped on an arrange track.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"

struct FileSpec;

// The event is selected; the file id, or -4 when it could not be made.
int32_t NewRegionEvent(int32_t sequence, int32_t file, int32_t region, int32_t position, int track);
int32_t NewRegionEventEx(int32_t sequence, int32_t file, int32_t region, int32_t position, int track, bool selected,
                         int16_t extra);

// An audio recording region: a region event on an audio track that no take
// has filled yet (its file is none); drawn as an empty frame of one bar. A
// take that ends on its track at its position goes into it.
constexpr int32_t kRecordRegionFile = -1;
bool IsRecordRegionLaunch(const uint8_t* event);
// The folder's recording region on a track at a position (the folder's
// time), or null.
uint8_t* FindRecordRegionLaunch(int32_t folder, int track, int32_t position);
// Inserts an audio recording region launch of a file's region (for a
// region no take has filled: kRecordRegionFile, 0) on an audio track of a
// folder at a position, selected: 0, or -4.
int32_t CreateRecordRegionLaunch(int32_t folder, int32_t file, int32_t region, int32_t position, int track);
// The pencil's click with Shift: on an audio track, with the undo step
// "Insert" (type 4), the folder's events are deselected and an empty
// recording region is launched at the position (the folder's time); on any
// other track "Please select an Audio Track in an Arrange Window.". The new
// event, or null.
uint8_t* InsertAudioRecordRegion(int32_t folder, int track, int32_t position);

// Places a region (and its linked partner on the track below) on a track of
// a folder at a position, with the undo step "Create": the left file's id,
// or a negative code. `addToSelection` keeps the folder's selection.
int32_t PlaceRegionOnTrack(int32_t folder, int track, int32_t position, int32_t file, int32_t region,
                           bool addToSelection);
// Insert mode: at the song position on the song's selected track, which must
// be an audio track; when the song is not playing the song position moves
// to the end of the new region.
int32_t InsertRegionAtSongPosition(int32_t file, int32_t region);

// Where a region dragged at a screen point would land: the arrange window
// under it, its folder, the track row under the point (not necessarily an
// audio track), the position on its time grid (song time) and the region's
// outline there, snapped to the row, with the object area it is clipped to
// (client coordinates of `window`). False away from any arrange's rows.
// Defined by the arrange window.
struct RegionDropSpot {
  HWND window = nullptr;
  int32_t folder = 0;
  int track = 0;
  int32_t position = 0;
  RECT outline{0, 0, 0, 0};
  RECT area{0, 0, 0, 0};
};
bool RegionDropSpotAt(POINT screen, int32_t frames, RegionDropSpot* spot);

// The arrange window under a screen point (or holding the window there),
// else null. Defined by the arrange window.
HWND ArrangeWindowAt(POINT screen);
// The automatic scrolling of an arrange window (`window`) while a drag
// holds the mouse at a screen point near or beyond the edges of its object
// area: one step of the speed the distance gives, when its time has come.
// `beforeScroll` runs just before the contents move. True when the window
// scrolled. Defined by the arrange window.
bool ArrangeEdgeScroll(HWND window, POINT screen, void (*beforeScroll)() = nullptr);

// The drag of a region out of a window (`source`, its client coordinates):
// the outline's size from the caller and the mouse's offset inside it, the
// window the outline is drawn in, where, the region's name, and whether it
// is drawn.
struct RegionDragState {
  HWND source = nullptr;
  int width = 0, height = 0;
  int offsetX = 0, offsetY = 0;
  HWND window = nullptr;
  RECT outline{0, 0, 0, 0};
  RECT clip{0, 0, 0, 0};
  std::string name;
  bool drawn = false;
  HWND scrollWindow = nullptr;  // the arrange that scrolls at its edges
};
RegionDragState& RegionDrag();
// Draws the drag state's outline (its frame and the region's name) with
// exclusive-or in its window: drawn twice it is gone. `flags` 1 marks it
// drawn, 0 erased.
void DrawDragOutline(int flags);
// Erases a drawn outline, draws one that is not.
void ToggleDragOutline();
// Drag mode: from a press at (originX, originY) of `source` (the mouse
// `offsetY` below the top of an outline of width x height), the mouse is
// followed until release. Over an arrange window the outline sits on the
// track row under the mouse at its grid position; over `source` it follows
// the mouse; an arrange under the mouse scrolls at its edges. The status
// line shows "Insert Region" with the event the drop would make (over a
// folder's event list: at the song position on the folder's track); the
// periodic step runs. Released over an arrange's audio track or a folder's
// list, the region is placed there: the left file's id; else a negative code.
int32_t PlaceRegionOnTrack(HWND source, int originX, int originY, int offsetY, int width, int height, int32_t file,
                           int32_t region);

// The track a region dropped on a folder's event list goes to: the song's
// selected track when the folder holds it, else track 1.
int FolderListDropTrack(int32_t folder);
// A region dropped on a folder's event list: placed at the song position on
// the folder's track, which must be an audio track (else the alert "The
// current selected track is not an audio track."): the left file's id, or
// a negative code.
int32_t PlaceRegionInFolderList(int32_t folder, int32_t file, int32_t region);

// Adds an audio file of the disk to the song's audio files, its whole length
// as region 0: the id, or a negative code (the file's reason shown).
int32_t AddAudioFileToSong(const FileSpec* spec);
// An audio file dropped on a track of a folder at a position: added and
// placed there (the id), or a negative code.
int32_t DropAudioFileOnTrack(const FileSpec* spec, int32_t folder, int track, int32_t position);

// Whether the object of a folder's track is an audio object.
bool IsAudioTrack(int32_t folder, int track);
// The first track of a folder whose audio object plays a channel (0: none).
int AudioTrackOfChannel(int32_t folder, int channel);

// A Standard MIDI File ("MThd") or a song block dropped on a folder: the
// events of its root folder are copied into the folder, moved so that the
// first starts at the bar of `position` (the song time under the mouse) and
// shifted from its track onto `track`. 0, also for data of neither kind,
// or -1 when a MIDI file could not be converted or a song block is damaged
// (its reason shown, naming `name`); the folder is then unchanged.
int InsertDroppedSong(const uint8_t* data, int64_t size, const char* name, int32_t folder, int track,
                      int32_t position);
// Whether dropped data is of either kind (else a drop leaves the song alone).
bool IsDroppedSongData(const uint8_t* data, int64_t size);
