// The audio window: the song's audio files and, under each file whose
// regions are shown, its regions, each region row drawn from the file's
// overview. Rows are selected, renamed, shown or hidden, auditioned and
// dragged into the arrange; its menus cut, copy, paste, clear, sort and
// refresh the files and regions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/user/Window.h"
#include "kestrom/shell/EditorWindows.h"

#include "kestrom/platform/DroppedFiles.h"  // kAudioWindowClass

// Song header bytes of the audio window's options.
namespace AudioWindowByte {
enum : int { SortMode = 375, Shading = 376, Columns = 377, LengthFormat = 378, Audition = 379 };
}

constexpr uint16_t kAudioWindowClassWord = 0x1015;

// One row of the list: a file row (region -1) or a region row.
struct AudioRow {
  int32_t id = -1;
  int32_t region = -1;
  int top = 0, height = 0;
};
constexpr int kAudioHeaderHeight = 26;
// The header's tool box: two buttons (Pointer, Drag) of 36 pixels, 40
// apart, from this x of a client area of `width`.
constexpr int kAudioToolWidth = 36, kAudioToolStep = 40;
inline int AudioToolBoxLeft(int width) { return width - 3 * 44 - 6 - 2 * kAudioToolStep - 4; }
// The list's scroll position once its extent (`height`) and the visible
// part are known: within 50 pixels of the end it moves so that the end is
// at the bottom; a list that fits, or a negative position, gives 0.
int ClampedListScroll(int position, int height, int visible);
// The list's extent: its rows, the gap after the last file's regions, 4
// more (at least 20).
int ListExtent(const std::vector<AudioRow>& rows);
// The list's vertical scroll position in an audio window's view.
int AudioWindowScrollTop(const WindowClassRec* view);
// The name pane's width when its divider is dragged to x: at least 60.
int DividerPosition(int x);
// A click on a file's disclosure box: its regions shown or hidden, with
// `all` every file's alike. Returns whether they are shown now.
bool DisclosureClick(int32_t id, bool all);
// The rows of the current song's list from y 0, with the row heights of the
// fonts and the vertical zoom step.
std::vector<AudioRow> AudioWindowRows(int lineHeight, int smallHeight, int vZoom);

int32_t AudioWindowClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// ---- Selection and order ------------------------------------------------------------------
// Deselects every other file and region (region -1: the file itself).
bool SelectOneAudio(int32_t id, int32_t region);
int32_t SelectPartners(bool select);
// A click on a file's name: without Shift every other file and region is
// deselected first; the file's selection toggles when it was not selected
// or Shift is held, and a file whose regions are hidden deselects them with
// it.
void FileNameClick(int32_t id, bool shift);
// The rows a marquee from list position `from` to `to` crosses, and the
// marquee's end: each of them toggles its selection (a region with the
// partner's region of the same index). Returns the rows toggled.
std::vector<AudioRow> RowsCrossed(const std::vector<AudioRow>& rows, int from, int to);
int ToggleRowsCrossed(const std::vector<AudioRow>& rows, int from, int to);
void SortFiles(int mode, bool redraw);
void SortRegions(int type);

// ---- Keys ----------------------------------------------------------------------------------
// The file a letter key selects: the first (in list order) whose name begins
// with the letter, else with the next letter up to Z that has one, else the
// last file of the highest letter below; records marked for removal are
// skipped. -1 when there is none.
int32_t AudioFileForLetter(int letter);
// Tab: the next file after the selected one with the same first letter.
int32_t NextAudioFileOfSameLetter();
// A letter or Tab in the audio window selects the file alone and scrolls it
// into view; keys with Control or Alt are not taken. True when taken.
bool AudioWindowLetterKey(int virtualKey, int16_t modifiers);
// Makes a file row (index < 0) or a region row visible in the front audio
// window, showing the file's regions first with `show`; true when it scrolled.
bool ScrollToRow(int32_t id, int32_t index, bool show);
// Key commands 400 "Select Previous Audio File" (0) and 401 "Select Next
// Audio File" (1): the row above or below the selected file or region.
int32_t SelectAdjacentAudioRow(int cmd);

// ---- Commands -------------------------------------------------------------------------------
// Menu handlers (0x100 + n asks enabled, 0x200 + n asks checked).
int32_t AudioAddFileCommand(int cmd);
int32_t AudioRefreshOverviewsCommand(int cmd);
int32_t AudioCutCommand(int cmd);
int32_t AudioCopyCommand(int cmd);
int32_t AudioPasteCommand(int cmd);
int32_t AudioClearCommand(int cmd);
int32_t AudioUndoCommand(int cmd);
int32_t AudioSelectCommand(int cmd);  // 0 all, 1 used, 2 unused
int32_t AudioSortFilesCommand(int cmd);
// Edit > Info: the files and regions of the song (hidden records and those
// marked for removal left out), each with how many are used in the arrange.
struct AudioCounts {
  int32_t files = 0, usedFiles = 0, regions = 0, usedRegions = 0;
};
AudioCounts CountAudioFiles();
int32_t AudioInfoCommand(int cmd);
int32_t AudioSortRegionsCommand(int cmd);
int32_t AudioShowRegionsCommand(int cmd);  // 1 show all, 0 hide all
int32_t AudioShowInfosCommand(int cmd);
int32_t AudioAddRegionCommand(int cmd);
// Copies (or moves) a file to a path: the copy appears whole or not at all
// and never replaces a file; a failure leaves the original as it was and
// says why. A moved record takes the new place. 0 or the error.
int32_t CopyAudioFileTo(int32_t id, const char* targetPath, bool move);
int32_t AudioCopyFilesCommand(int cmd);
int32_t AudioMoveFilesCommand(int cmd);
// Deletes the selected files from the song and the disk (with `ask`, after
// the questions); returns the number deleted.
int32_t DeleteSelectedFiles(bool ask);
int32_t AudioDeleteFilesCommand(int cmd);
// The audio window's items that need the audio drivers (" Set Audio Record
// Path ... ", " &Delete File(s)", " Copy/Convert File(s)", " Move File(s)")
// stay disabled until the drivers have been launched at start-up.
void EnableAudioFileItems(bool enabled = true);
bool AudioFileItemsEnabled();
int32_t AudioRecordPathCommand(int cmd);
// The files the last mixdown made (emptied whenever a new undo step is
// made). When the song's undo undoes that mixdown, the user is asked whether
// they go from the disk too; the number deleted.
void SetMixdownFiles(const std::vector<int32_t>& ids);
const std::vector<int32_t>& MixdownFiles();
int32_t DeleteMixdownFiles();
// The arrange's Clear on a sequence: the newly recorded files whose every
// use lies among the sequence's selected region events are offered for
// deletion from the disk, file by file (Keep, Delete, Delete All); the
// deleted files' events leave the sequence. The number of files deleted.
int32_t DeleteRecordedFiles(int32_t sequence);
// Edit > Clear: the selection marked for removal as Cut marks it, without
// copying. With newly recorded files selected (a file whose regions are all
// selected counting), the user chooses first: Keep them on the disk, delete
// All of them, or Some (asked file by file). The number of files deleted.
int32_t ClearAudioSelection();
// Writes the overviews, checks the song's files again (their headers and
// lengths read anew, the sample editor's file released first) and tells
// the windows.
void UpdateFileInformation();
int32_t AudioUpdateFileInfoCommand(int cmd);
// The song's audio rate (44100, 48000 or 32000): applied, calibrated when
// needed, the devices set to it; false when unchanged or not a rate.
bool SetSongSampleRate(int32_t rate);
int32_t AudioSampleRateCommand(int cmd);  // 1 44100, 2 48000
// The region length column: " Show Length as" (0 None, 1 Min:Sec:Ms,
// 2 Samples, 3 SMPTE Time, 4 Bars/Beats) and a length in the song's format.
int32_t AudioShowLengthCommand(int cmd);
void RegionLengthText(char* out, size_t size, int32_t frames);
// Opens the song's audio window (or brings it to the front).
int32_t OpenAudioWindowCommand(int cmd);
// Opens a file in the sample editor with a region selected (installed by the
// sample editor); a double click in a region row's picture calls it.
extern int (*gOpenSampleEditorFor)(int32_t id, int32_t region);
// Closes the sample editor's file before the song's files are checked
// again (installed by the sample editor, which opens it again after).
extern void (*gReleaseSampleEditorFiles)();
// Set by the rename question's "No Mess": files are renamed without asking
// until the song's files are checked again.
bool& RenameWithoutAsking();

// Marks the selection for removal (files and regions, pairs together).
void RemoveAudioSelection();
// Brings marked files and regions back; false when none was marked.
bool RestoreRemovedAudio();
// Renames a file (both files of a linked pair, with their overview
// companions) and the regions named after it; 0 or the file system's error.
int32_t RenameAudioFile(int32_t id, const char* newName);
// Gives a region (and the partner's region) a new name.
void RenameRegion(int32_t id, int32_t region, const char* name);

// ---- Region rows: editing the borders by mouse ----------------------------------------------
// Where a press in a region row lands: S, E and A are the columns of the
// region's start, end and anchor, x and y the press from the row's left and top.
enum class RowZone { Elsewhere, Anchor, Start, End, Body };
RowZone RegionRowZone(int x, int y, int rowHeight, int S, int E, int A);
struct RegionBorders {
  int32_t start, length, anchor;
  bool operator==(const RegionBorders&) const = default;
};
// The borders after a drag of `columns` in a zone, F frames a column, in a
// file of `frames`; `control` keeps the anchor's frame.
RegionBorders DragRegionBorders(RowZone zone, const RegionBorders& before, int32_t columns, int32_t F, int32_t frames,
                                bool control);
// The view's tools in region rows: the pointer tools edit and audition the
// region, the region-drag tool drags it into the arrange when pressed within
// 10 columns of it (x, S and E columns of the row's picture); other tools do
// nothing. The header's tool box offers Pointer and Drag.
constexpr uint8_t kRegionDragTool = 18;
constexpr uint8_t kAudioTools[] = {0, kRegionDragTool};
inline bool IsAudioPointerTool(uint8_t tool) { return tool == 0 || tool == 41 || tool == 42; }
inline bool RegionDragToolTakes(int x, int S, int E) { return x >= S - 10 && x <= E + 10; }
// A region row's frames per pixel column: the file across the row's width,
// at least 256 (a short file covers fewer columns than the row).
constexpr int32_t kRowMinFramesPerPixel = 256;
int32_t RowFramesPerPixel(int32_t frames, int rowWidth);
// What a border drag in a region row is doing: 0 none, 1 the start, the end
// or the whole region, 2 the anchor. The dragged row shows brackets at the
// region's borders and, in an anchor drag, its anchor column inverted.
int& RegionDragMode();
// One step of a drag in a region row: the program's periodic step runs (the
// row's picture spans the window, so there is nothing to scroll); returns
// the mouse column in the window and whether Control is held.
int DragStep(HWND hwnd, bool* control);
// Gives a region (and the partner's region of the same index) new borders.
void SetRegionBorders(int32_t id, int32_t region, const RegionBorders& borders);

// ---- Overview shading: how a region row dims the file outside its region ----------------
// Song byte 376 bits 0..1: 0 Middle, 1 Dark, 2 None, 3 Bright.
int OverviewShading();
// Stores a shading (bit 7 of the byte kept) and redraws; false when unchanged.
bool SetOverviewShading(int value);
// The four-row stipple of a shading: a set bit keeps the picture's pixel.
const uint32_t* ShadingStipple(int shading);

// ---- The audition's boxes in the header ----------------------------------------------------
// The header's parameter boxes: "Cha" (the audition channel, 1-based, within
// the audition device's track channels) and, with more than one active audio
// device, "Dev" (the audition device). A click on a box offers its values in
// a pop-up menu.
enum class HeaderBox { None, Channel, Device };
HeaderBox AuditionBoxAt(int x, int y);
// The track channels the audition device offers (at least 1).
int AuditionChannelLimit();
// Sets the audition channel (0-based), kept within the device's channels.
void SetAuditionChannel(int channel);
// Makes an active device the audition device; false for another kind.
bool SetAuditionDevice(int kind);
// Key command 402 "Play/Stop Region".
int32_t AudioPlayStopRegionKey(int cmd);

// Places a region at a screen point when an arrange window's audio track
// lies under it; defined by the arrange window.
int PlaceRegionAtScreenPoint(POINT screen, int32_t file, int32_t region);

// Whether an audio window has its Link button on (it follows the region
// selected in the arrange): bit 1 of its view's flags.
bool AudioWindowLinked(const WindowClassRec* view);
bool AnyAudioWindowLinked();
// An update message seen by a linked audio window: 1048 (a region selected
// elsewhere, `number` its file and `value` its region) scrolls the region's
// row into view (its file's row when the regions are hidden); 1075 (objects
// selected in sequence `number`, `object` the one clicked) selects a
// selected audio region event's region alone and scrolls it into view.
// False when the window does not follow it.
bool FollowLinkedSelection(WindowClassRec* view, HWND hwnd, int code, int32_t number, int16_t value,
                           const void* object);

// Forgets the window's own undo (the last rename or border change), so that
// its Undo runs the song's.
void ClearAudioUndoState();
// Another song has become the one the engine plays: the window's own undo,
// the region Copy remembered and the region the arrange's selection left
// for the window to follow belong to the song left and are forgotten; the
// new song's sample rate is applied.
void AudioSongSwitched();
// The region Copy remembered (file -1 when none).
struct CopiedRegion {
  int32_t file = -1, region = -1;
};
CopiedRegion CopiedAudioRegion();
// The object colour window's colour for the selected regions of the files
// whose regions are shown (and the partners' regions of the same index):
// bits 8..14 of `colour` into the regions' colour words, their rows drawn
// in it. False when nothing changed.
bool SetRegionColour(int32_t colour);
// Whether the window's own undo (a rename or a border change) is waiting.
bool AudioUndoStateSet();
