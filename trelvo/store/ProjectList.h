// Validity tests and lookups over the lists of open projects.
#pragma once

#include "host/base/Types.h"

struct SampleInfo;
struct ProjektInfo;
struct ProjectParams;
struct PlayListEntry;

// True when the channel belongs to an open wave project.
BOOL IsValidSampleInfo(const SampleInfo* si);
BOOL IsValidWaveProject(const ProjektInfo* project);
BOOL IsValidVip(const ProjektInfo* project);
ProjektInfo* FindProjectOfSampleInfo(const SampleInfo* si);
// An open wave project with the parameters' name and folder (case ignored).
ProjektInfo* FindOpenWaveProject(ProjectParams* params);

// True when the entry is one of the project's markers.
BOOL IsValidCursorEntry(const ProjektInfo* project, const void* entry);
// True when the record is a display record of one of the project's tracks.
BOOL IsValidDisplayInfo(const ProjektInfo* project, const void* display);
// True when an object on a track of the VIP comes from the wave project.
BOOL IsProjectUsedInVip(const ProjektInfo* wave, const ProjektInfo* vip);
// The first open VIP (not one standing for a wave project) with an object
// from the wave project.
ProjektInfo* FindVipUsingProject(const ProjektInfo* wave);
// The wave project a VIP stands for, while it is open.
ProjektInfo* GetVipWaveProject(const ProjektInfo* vip);
// The open VIP that stands for the wave project.
ProjektInfo* FindVipOfWaveProject(const ProjektInfo* wave);

// Appends "\" to a non-empty path that does not end in one.
void AppendBackslash(char* path);
// A name (the project's, or the one in `name`) made unique among the open
// wave projects of the folder: up to two trailing digits go, then "%s%02d"
// with a counter from 1 to 99, with the extension (".WAV" when null).
void MakeUniqueProjectName(ProjektInfo* project, char* name, const char* folder, const char* extension);
// The program's folder with "Audio\", created when missing.
const char* GetAudioFolder();
// 1 when the folder exists afterwards, creating missing parents.
int CreateDirectoryPath(const char* path);
// The mouse mode for editing the project.
LONG GetMouseMode(const ProjektInfo* project);
// The flags of the current workspace, or null when there is none; set by
// the workspace code.
extern const DWORD* (*g_CurrentWorkspaceFlags)();
// True when wave projects open in their own windows.
BOOL IsWaveWindowWorkspace();
// Whether the object's source is the track's take file (name parts
// compared; the "M" of a mono take of a one-channel source dropped), and
// storing that name as the take file.
BOOL IsTakeOfTrack(const PlayListEntry* object, const SampleInfo* track);
void SetTrackTakeName(const PlayListEntry* object, SampleInfo* track);
