// What the project files keep of a project and of its tracks beyond the
// fields of their records: the project words of the project info chunk that
// no other unit uses yet, the project's sync settings, its note text, the
// stored views of the project window, the stored mixer control and mixer
// window states, the eight mixer setup slots, and per track its record
// device and the words stored with it. The records are made on first use
// (main thread) and go with the project (FreeProjectFileState).
#pragma once

#include <map>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// The sync settings of a project as the project info chunk stores them.
struct ProjectSyncRecord {
  LONG ps_Flags;  // the sync flags word
  LONG ps_Word688;
  LONG ps_SmpteOffset;  // 700
  LONG ps_Words704[4];  // 704 to 716
  SHORT ps_Bpm;         // 720
  SHORT ps_Short722;
  LONG ps_SmpteType;    // 724
  double ps_Fx;         // 728
  double ps_Fx2;        // 736
  LONG ps_Word744;
  SHORT ps_Short748;
  SHORT ps_OutBpm;          // 750
  SHORT ps_PreRollFrames;   // 752
  SHORT ps_Short754;
  LONG ps_Word756;
  LONG ps_Word760;
};

// The program's current sync settings (the defaults of a project's record).
ProjectSyncRecord ProgramSyncSettings();

// The stored state of one control of a mixer strip or of the master
// section (the "nsml" record): entry number, control kind (-1 ends the
// table), index among the controls of its kind, two values, 0, and the two
// values of the attached control.
struct ControlState {
  LONG cs_Words[8];
};
constexpr int kProjectControlStates = 150;
constexpr int kTrackControlStates = 20;

// One stored state of the mixer window (the "mix1" record without its
// index): seven words (the fourth the size mode, the fifth the section
// flags, the sixth the screen layout) and the window placement (44 bytes).
struct MixerWindowState {
  LONG mws_Words[7];
  BYTE mws_Placement[44];
};
constexpr int kMixerWindowStates = 9;  // five are written, nine are accepted

// A mixer setup slot: the compressed image of a mixer setup file.
struct MixerSetupSlot {
  DWORD ms_Flags;  // bit 0: filled
  char ms_Name[30];
  LONG ms_ImageBytes;
  LONG ms_CompressedBytes;
  BYTE* ms_Data;  // class 18, owned
};
constexpr int kMixerSetupSlots = 8;
constexpr LONG kMixerSlotMemType = 18;

struct TrackFileState {
  LONG tf_RecordDevice = 0;
  LONG tf_DisplayWords[3] = {};
  LONG tf_Words276[4] = {};
  ControlState tf_ControlStates[kTrackControlStates] = {};
};

struct ProjectFileState {
  SHORT pf_Short48[2] = {};
  LONG pf_Word52 = 0;
  DWORD pf_OptionsB = 0;  // 460
  LONG pf_Word464 = 0;
  LONG pf_Switch496 = 0;
  LONG pf_Word536 = 1;
  LONG pf_Words1048[8] = {};
  LONG pf_InfoVersion = 0;  // the version word of the info chunk last read
  // The template index a virtual project's file was written with (it is
  // read with template 9): written back as it was. -1: the project's own.
  LONG pf_TemplateIndex = -1;
  // The window placement a virtual project's file holds (in the main
  // frame's client coordinates), kept until the project has its window.
  struct {
    bool pending = false;
    LONG rect[4] = {};
    LONG show = 0;
  } pf_WindowPlacement;
  DWORD pf_OutputFlags = 0;  // bit 0x1: two or more outputs
  DWORD pf_StatusFlags = 0;  // bit 0x1: status 0x400
  // The multi-output display bit: 1 while the mixer shows the project in
  // multi-output mode (its Multicard lamp lit); kept for the run.
  LONG pf_MultiOutputDisplay = 0;
  ProjectSyncRecord pf_Sync{};
  char* pf_NoteText = nullptr;  // owned, or null
  LONG pf_StoredViews[3][4][10] = {};
  ControlState pf_ControlStates[kProjectControlStates] = {};
  bool pf_HasControlStates = false;
  MixerWindowState pf_MixerStates[kMixerWindowStates] = {};
  bool pf_HasMixerStates = false;
  MixerSetupSlot pf_Slots[kMixerSetupSlots] = {};
  std::map<const SampleInfo*, TrackFileState> pf_Tracks;
};

// The record of a project, made on first use; null for a null project.
ProjectFileState* GetProjectFileState(ProjektInfo* project);
// Set by the mixer: puts the link groups of its controls into the record
// before a project or mixer file is written from it; null when none.
extern void (*g_SaveMixerLinks)(ProjektInfo* project);
// Calls it when set.
void SaveMixerLinksForWrite(ProjektInfo* project);
// The record of a track of a project (made on first use).
TrackFileState* GetTrackFileState(ProjektInfo* project, const SampleInfo* track);
// Frees the slot data, the note text and the track records (when the
// project is deleted).
void FreeProjectFileState(ProjektInfo* project);

// Replaces the note text (null or empty: none).
void SetProjectNoteText(ProjektInfo* project, const char* text);
// Empties a mixer setup slot.
void ClearMixerSetupSlot(MixerSetupSlot* slot);
