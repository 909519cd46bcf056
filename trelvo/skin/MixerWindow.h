// The mixer window of a virtual project: one skinned control tree per
// project with a channel strip per track (in pairs sharing one column), the
// head labels, the master section and the tail buttons; scrolled through
// the strips, zoomed with the window's height, hiding its sections, with
// level meters that follow playback and snapshots of the mixer state.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/Sctrl.h"

struct ProjektInfo;
struct SampleInfo;

// A stored view of the mixer (slot 0 the current one, 1..4 the start-track
// buttons).
struct MixerView {
  DWORD flags = 0;  // bit 0 used
  int scrollPos = 0;
  int columnsPlus1 = 0;
  int mastersPlus1 = 0;
  DWORD editFlags = 0;
  int mixerHeight = 0;
  float zoomY = 1.0f;
  RECT placement{};  // right = 0: none stored
};

// Mix flags of a track's effect block that the strip switches.
enum : DWORD {
  STRIP_LINKED = 1u << 0,
  STRIP_MUTE = 1u << 1,
  STRIP_SOLO = 1u << 2,
  STRIP_AUDIBLE = 1u << 6,
  STRIP_AUTOMATION = 1u << 8,
  STRIP_DIRECTX = 1u << 11,
  STRIP_DYNAMICS = 1u << 21,
  STRIP_EQ_OFF = 1u << 22,
  STRIP_DELAY = 1u << 23,
};

// Section numbers and the window's edit flags of hidden sections.
enum : int { MIX_SECTION_AUX = 1, MIX_SECTION_FX = 2, MIX_SECTION_EQ = 6 };
enum : DWORD { MIX_HIDE_AUX = 1u << 1, MIX_HIDE_FX = 1u << 2, MIX_HIDE_EQ = 1u << 13 };

struct MixerSurface;

// The mixer project and the active project.
ProjektInfo* GetMixerVip();
void SetMixerVip(ProjektInfo* project);
SctrlControl* GetMixerRoot(ProjektInfo* project);
// A part group of the mixer the window shows: 700 head, 701 tracks, 702
// master, 703 tail. Null for other ids and when the window's project is no
// virtual project with a mixer.
SctrlControl* GetMixerPart(SctrlControl* window, int id);
// The master columns laid out in the mixer the window shows (0 without one).
int GetMixerMasterColumns(SctrlControl* window);
MixerSurface* GetMixerSurface(ProjektInfo* project);
int IsMixerWindowOpen();
HWND GetMixerWindow(ProjektInfo* project);
int IsStripShown(ProjektInfo* project, SampleInfo* track);
SampleInfo* GetLinkPartner(ProjektInfo* project, SampleInfo* track);
// The strip group of track n (null without one).
SctrlControl* GetStripGroup(ProjektInfo* project, int n);

int CreateMixerSurface(ProjektInfo* project);
void FreeMixerSurface(ProjektInfo* project, int clear);
int ToggleMixerWindow(ProjektInfo* project);
void CloseMixerWindow(ProjektInfo* project);
void SelectMixerVip(ProjektInfo* project);
// The mixer's picture folders: the chosen mixer skin's folder, then the
// default skin's when a named one is chosen.
std::string MixerSkinFolders();
// The mixer skin read again: the mixer project's window is closed, every
// mixer made anew from the chosen skin's "mixer.ini" and the window opened.
void ReloadMixerSkin();

// The strips of the window (the track list changed).
void BuildMixerWindowStrips(ProjektInfo* project);
void RemoveMixerWindowStrips(ProjektInfo* project);
// Every strip's controls from its track.
void UpdateMixerWindow(ProjektInfo* project);
void UpdateMixerWindowStrip(ProjektInfo* project, SampleInfo* track);

// Layout operations.
void FitMixerToStrips(ProjektInfo* project);
void SetMixerScrollPos(ProjektInfo* project, int first);
void ArrangeMixerColumns(ProjektInfo* project, int dx, int dy);
void UpdateMixerSections(ProjektInfo* project);
void ArrangeMixerColumnsAndSections(ProjektInfo* project, int dx, int dy);
void AddMasterColumns(ProjektInfo* project, int keep);
void ResizeMixerScrollBar(ProjektInfo* project, int dx, int dy, int visible);
void ResizeMixerTracks(ProjektInfo* project, int dx, int dy);
void MoveMixerControl(ProjektInfo* project, int id, int dx, int dheight, int visible);
void GrowMixerHeight(ProjektInfo* project, int dy);
void GrowMixerWidth(ProjektInfo* project, int dx);
void ToggleMixerSection(ProjektInfo* project, int section, int hide);
void OnMixerResize(ProjektInfo* project, int width, int height);
void ResizeMixerWindow(ProjektInfo* project, int width, int height, int keep);
void StoreMixerView(ProjektInfo* project, int slot);
// Hiding the strips (the column count is kept for showing them again) and
// the master section; the window follows with keep-on-screen as asked.
void HideMixerTracks(ProjektInfo* project, int hide, int keep);
void HideMixerMaster(ProjektInfo* project, int hide);
// A stored view back: its hidden sections (with their boxes), edit flags,
// the master shown or hidden, and its placement when the window is open.
void RestoreMixerView(ProjektInfo* project, int slot);
// The link groups of a strip's controls (in the track's record, 20 entries)
// and of the mixer's own controls (in the project's, 150 entries), kept
// with the project: saved before strips are removed and before the project
// is written, restored when strips are built and when the mixer is made.
void SaveStripLinks(ProjektInfo* project, SampleInfo* track);
void RestoreStripLinks(ProjektInfo* project, SampleInfo* track);
void SaveMasterLinks(ProjektInfo* project);
void RestoreMasterLinks(ProjektInfo* project);
// Both, for the master and every strip (after a setup or snapshot is read).
void RestoreMixerLinks(ProjektInfo* project);
// Output modes of a virtual project: 1 every track through the master, 2
// the tracks on their own devices. Setting the mode sets the master
// channel's flags of it; applying it brings the window in line (the master
// shown in mode 1). CheckMixerOutputMode looks at the devices of the tracks
// that feed no bus and name one (not the default output, not inactive):
// more than one gives mode 2 and -1, else mode 1 and the common device (-1
// without such tracks).
void SetMixerOutputMode(ProjektInfo* project, int multi);
void ApplyMixerOutputMode(ProjektInfo* project);
void ChangeMixerOutputMode(ProjektInfo* project, int multi);
LONG CheckMixerOutputMode(ProjektInfo* project);
const MixerView* GetMixerView(ProjektInfo* project, int slot);

// Strip values.
void SetTrackVolume(ProjektInfo* project, SampleInfo* track, int n, LONG word);
void SetTrackPan(ProjektInfo* project, SampleInfo* track, int n, LONG word);
void UpdateStripVolume(ProjektInfo* project, SampleInfo* track, int flags);
void UpdateStripPan(ProjektInfo* project, SampleInfo* track, int flags);
// The pan knob's value for a pan word (0 is the centre, 0.5).
double PanWordToKnob(LONG word);
void SetTrackMixFlag(ProjektInfo* project, SampleInfo* track, int n, int on, DWORD flag, int exclusive);
// Solo along the bus routing: a bus takes the tracks that feed it with it
// (down), a track the bus it feeds (up); the bus's solo goes off with the
// last soloed track that feeds it.
int SoloWithRouting(ProjektInfo* project, SampleInfo* track, int on, int down, int up);
void LinkStripControls(ProjektInfo* project, int a, int b, int base);
void UnlinkStripControls(ProjektInfo* project, int a, int b);
void RefreshMixerSwitches(ProjektInfo* project);

// Meters.
MeterState* GetTrackMeter(ProjektInfo* project, SampleInfo* track, int n);
MeterState* GetMasterMeter(ProjektInfo* project, int n);
void FeedMixerMeter(ProjektInfo* project, LONG n, LONG left, LONG right);
void DrawMixerMeters(ProjektInfo* project, HDC dc, int withoutMaster, int withoutDrawing);
void ResetMixerMeters(ProjektInfo* project, int full);
// One meter of the pass: its level falls, its control follows and, when
// that changed, the changed rows are drawn into dc (or the control is
// repainted through its window without one). 1 when it changed.
int StepMixerMeter(MeterState* m, SctrlControl* c, HDC dc, DWORD now);
// Below full size the meters are drawn as coloured segments: one segment of
// window w at its zoom (`pixel` is the colour of the single pixel a zoom
// below 0.5 leaves of it); every segment dark but the held peak; the
// segments of first..end - 1 whose lit state changed (darken: those that
// went out, else those that came on).
void DrawMeterSegment(const SctrlControl* w, HDC dc, const RECT& r, COLORREF colour, COLORREF pixel);
void DrawMeterFull(const SctrlControl* w, MeterState* m, HDC dc);
void DrawMeterChanges(const SctrlControl* w, MeterState* m, HDC dc, int first, int end, int darken, COLORREF pixel);
// DrawMeterChanges on every shown meter over a range of the 40-segment
// scale (a 20-segment meter by its segments' places on that scale).
void DrawMeterRange(ProjektInfo* project, HDC dc, int first, int end, COLORREF pixel, int darken);
// A meter control painted below full size: its state's scale on the
// control's place, drawn whole.
void PaintMeterSegments(SctrlControl* c, HDC dc);

// The tip of the window's hover control; 1 when a text was built.
int ShowMixerControlTip(HWND target, int tipFlag);
// Hides the tip (a control that gave up its capture ends its tip).
void HideMixerControlTip();
// The text of the last tip shown.
const std::string& GetMixerTipText();

// Snapshots: stores or restores slot k (0..7) as a click on its button
// does; 1 when something was stored or restored.
int ClickMixerSnapshot(ProjektInfo* project, int slot, int shift);
void DeleteMixerSnapshot(ProjektInfo* project, int slot, int keepDisplay);
std::string GetMixerSnapshotName(ProjektInfo* project, int slot);

// Start-track buttons (k 0..3, view slots 1..4): a click scrolls to the
// first strip the slot holds; Shift, or an empty slot, stores the current
// view in it. A right click empties the slot.
int ClickMixerStartTrack(ProjektInfo* project, int k, int shift);
void ClearMixerStartTrack(ProjektInfo* project, int k);

// Start-up and shut-down of the mixer skin shared by all mixers.
void InitMixerSkin();
void FreeMixerSkin();
