// The project record of wave projects (kind 1: a RAM ".RAP" or hard-disk
// ".HDP" project) and virtual projects (kind 2, ".VIP"), and their creation
// from new-project parameters and deletion with everything they own.
#pragma once

#include "host/base/Types.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/SampleInfo.h"

struct PlayListEntry;
class CAudioEffect;

enum : LONG { PROJECT_WAVE = 1, PROJECT_VIP = 2 };

// pi_Status bits.
enum : DWORD {
  PS_READ_ONLY = 0x10,
  PS_READ_ONLY_SOURCE = 0x20,
  PS_NO_UNDO = 0x20000,
  PS_KEEP_NO_UNDO = 0x100000,
  PS_FALLBACK_FOLDER = 0x1000000,
  PS_STANDS_FOR_WAVE = 0x4000000,
  PS_OVERVIEW_INCOMPLETE = 0x20000000,
};

// pi_Options bits.
enum : DWORD {
  PO_FOR_SEQUENCER = 0x1,
  PO_DELETE_FILES = 0x2,
  PO_PEAKS_REQUESTED = 0x20,
  PO_NO_WINDOW = 0x400,
  PO_PROCESS_LEFT_ONLY = 0x800,   // sample operations touch the left stereo channel only
  PO_PROCESS_RIGHT_ONLY = 0x1000,  // ... the right one only
  PO_BEING_DELETED = 0x2000,
  PO_WRITE_METADATA = 0x4000,
};

// One view or zoom memory: per display {vertical first, vertical second,
// section start, section end (zoom: span, spare), valid}, and the number of
// displays stored.
struct ViewMemorySlot {
  LONG vm_Records[3][5];
  LONG vm_Displays;
};

struct ProjektInfo : ListNode {
  char pi_Name[260];
  char pi_FileExt[8];
  ListHeader pi_Channels;  // SampleInfo
  LONG pi_Mode;            // the channel list's count
  ListHeader pi_Ranges;
  LONG pi_RangeCount;
  ListHeader pi_List3;
  LONG pi_List3Count;
  LONG pi_MinusOne[2];
  ListHeader pi_Markers;
  LONG pi_MarkerCount;
  PlayListEntry* pi_SelectedRange;
  ListHeader pi_UndoSnapshots;
  LONG pi_UndoSnapshotCount;
  LONG pi_UndoPosition;
  ListHeader pi_UndoSteps;
  LONG pi_UndoStepCount;
  float pi_UndoFloat;
  LONG pi_VisibleStartChannels[3];
  LONG pi_VisibleEndChannels[3];
  LONG pi_Displays;
  LONG pi_CurrentDisplay;
  LONG pi_DrawMode;
  LONG pi_SnapshotValue;
  LONG pi_One1;  // starts at 1
  LONG pi_Length;
  LONG pi_BytesPerSample;
  LONG pi_Type;
  DWORD pi_Flags;
  LONG pi_Rate;
  LONG pi_Beats;
  LONG pi_BeatUnit;
  double pi_Tempo;
  LONG pi_Resolution;
  double pi_SamplesPerBeat;
  float pi_Float1;
  LONG pi_One2;
  float pi_Float2;
  LONG pi_ModeValue;  // 3 for wave projects, 1 for VIPs
  LONG pi_TimeFormat;
  char pi_Folder[260];
  RangeInfo pi_RangeInfo;
  LONG pi_KeepFileNames;
  LONG pi_Changes;
  LONG pi_Edited;
  DWORD pi_Status;
  HWND pi_Window;
  char pi_VideoFile[260];
  LONG pi_Value24;   // starts at 24
  double pi_Factor;  // starts at 1.0
  LONG pi_ParamValue;
  LONG pi_One3;
  const void* pi_Template;
  LONG pi_TemplateIndex;
  LONG pi_FileIndex;  // -1 at creation
  DWORD pi_Created;   // seconds since 1970
  DWORD pi_Modified;
  float pi_VipFloat;
  LONG pi_AutoCrossfade;
  void* pi_WavTexts;        // the WAV metadata texts
  CAudioEffect* pi_Effect;  // owned
  ListHeader pi_MixerChannels;
  LONG pi_MixerChannelCount;
  MixerChannel pi_Master;  // entry 0 of the mixer channel list
  char pi_UndoText[128];
  LONG pi_UndoMark;
  LONG pi_One4;
  char pi_Text1[128];
  char pi_Text2[128];
  DWORD pi_Options;
  void* pi_MixerWindowData;
  ProjektInfo* pi_LinkedWave;
  void* pi_DisplayBuffers[3][2];
  LONG pi_DisplayBufferBytes[3][2];
  LONG pi_ActiveTrackCount;
  RangeInfo pi_RangeHistory[5];  // earlier ranges, newest first; ri_Left == ri_Right: empty
  LONG pi_SnapMode;              // 1 object borders, 2..4 the grid, else none
  double pi_GridInterval;        // samples between grid lines
  LONG pi_GridDivision;          // lines per interval when above 1
  LONG pi_TimeOffset;            // sample position of the grid's origin
  PlayListEntry* pi_CurrentMarker;
  LONG pi_CurrentTrack;  // the VIP's current track (0 when none was chosen)
  LONG pi_PlayDeviceMode;  // VIPs: 1 a single card, 2 several cards
  LONG pi_UndoState;       // wave projects: 0 none, 1 undone, 2 redone, 4 step added
  LONG pi_UndoType;        // an undo copy: the type of its step
  DWORD pi_VideoFlags;     // VIPs: 0x4 video open, 0x20 and 0x40 video shown in the window
  LONG pi_MinimizeBusses;  // VIPs: busses are shown at the minimum track height
  LONG pi_RecordingDrawn;  // the window was drawn while a recording ran
  // The window's four view memories and four zoom memories, the states of
  // their strip buttons (2 stored, 1 lit) and of the header strip's
  // indicators and switches (StripButtonState).
  ViewMemorySlot pi_ViewMemories[4];
  ViewMemorySlot pi_ZoomMemories[4];
  DWORD pi_ViewMemoryButtons[4];
  DWORD pi_ZoomMemoryButtons[4];
  DWORD pi_StripStates[5];
  LONG pi_GridShown;  // VIPs: the lanes show the time grid
  // New VIPs: 1 when the user named the project and no file of that name
  // existed yet, 0 for the proposed name.
  LONG pi_FileState;
  LONG pi_VolumeScale;  // VIPs: the lanes show a volume scale in dB beside each track
  // The snap and grid dialog's choices that have no other home: the snap
  // mode last chosen (kept while snapping is off) and the grid flag word
  // (0x02: displayed times count from the grid offset).
  LONG pi_GridSnapMode;
  DWORD pi_GridFlags;
  // VIPs: the folder takes are recorded into when it is not the project's
  // own (empty: the project's folder).
  char pi_RecordFolder[260];
  // How the window shows its time fields (TFL_...). A word of its own, kept
  // for the run and never saved: the stored status bits keep their meaning.
  DWORD pi_TimeFieldLayout;
  // VIPs: the mixer's input attenuation choice, 0 to 3 for 0, -6, -12 and
  // -18 dB.
  LONG pi_InputAttenuation;
};

// pi_TimeFieldLayout bits: no time fields at all; two rows (the destination
// row over display 1, the source row over display 2).
enum : DWORD { TFL_NO_FIELDS = 0x20000, TFL_TWO_ROWS = 0x100000 };

// pi_VideoFlags bits.
enum : DWORD { PVF_OPEN = 0x4, PVF_SHOWN = 0x20, PVF_SHOWN_2 = 0x40 };

// Parameters of a new project.
struct ProjectParams {
  SampleParams pp_Sample;
  LONG pp_Channels;  // channel records or tracks
  char pp_Name[260];
  char pp_Folder[260];
  LONG pp_Kind;
  DWORD pp_Options;  // 0x1 keep the overview marker, 0x2 VIP stands for a wave project, 0x4 compressed source
  LONG pp_Rate;
  LONG pp_Value;
  LONG pp_TemplateIndex;
  double pp_Tempo;
  LONG pp_Resolution;
  LONG pp_ActiveTracks;  // tracks at or above this index start muted (VIPs)
  DWORD pp_CreateFlags;  // window rules of the new-project command (NPF_...)
  LONG pp_Visible;       // 0: the window starts minimised; a wave project gets none of its own
};

ProjektInfo* CreateProjekt(ProjectParams* params);
int DeleteProjekt(ProjektInfo* project);
const char* GetProjectFileName(ProjektInfo* project);
