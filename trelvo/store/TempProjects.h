// Projects the user never opened ("Clip", "VirtClip", "Preview",
// "NoiseSample"), the search for an open project by file name, numbered
// names that avoid clashes, and the deletion of a project's files.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Kind mask and option mask of FindProject.
enum : DWORD { FIND_WAVE = 0x1, FIND_VIP = 0x2 };
enum : DWORD { FIND_READER_ONLY = 0x1, FIND_READ_ONLY = 0x2 };

// Where clips are kept: 0 like the source's first channel, 1 a hard-disk
// clip, 2 a RAM clip.
extern LONG g_ClipStorageMode;

// The first open project of the kinds whose file name (and folder, when
// given) matches, case ignored. `folder` may be a full path when `name` is
// null or empty.
ProjektInfo* FindProject(const char* name, DWORD kindMask, DWORD optionMask, const char* folder);
// Appends the first free number to a name that an open project of the kinds
// uses ("%s%d.%s"); true when the name changed.
bool MakeUniqueNumberedName(const char* folder, char* name, DWORD kindMask);

ProjektInfo* FindClipProject(LONG kind);
ProjektInfo* FindPreviewProject();
ProjektInfo* FindNoiseSampleProject();
ProjektInfo* CreateClipProject(ProjektInfo* source, void* argument, LONG trackCount);
ProjektInfo* CreatePreviewProject(ProjektInfo* source, void* argument);
ProjektInfo* CreateNoiseSampleProject(ProjektInfo* source, void* argument);

// Whether an object of any track of the VIP plays the wave project (with
// `flaggedOnly`, only objects whose flag bit 0 is set).
BOOL VipUsesProject(const ProjektInfo* vip, const ProjektInfo* wave, int flaggedOnly = 0);
// Redraws every open VIP that uses the wave project; `count` adds a change.
void RedrawVipsUsingProject(const ProjektInfo* wave, int count);

// Whether an open wave project reads samples from the file (its sample file
// or one of its part files).
bool IsFileUsedByOpenProject(const char* path);

// Deletes the files of the project at `path`: its sample files with their
// part files, its overview files and the project file. 1, or 0 when a file
// could not be deleted. Files that open projects read are never deleted.
int DeleteProjectFiles(const char* path);
// Closes the project; a wave project stored in files loses its files.
int CloseAndDeleteProject(ProjektInfo* project);
// The overview files and the project file of a hard-disk project, so that
// its sample file is opened fresh next time.
int DeleteHardDiskCompanions(const char* path);
// The sample file and overview file of one channel of a file-stored wave
// project, without messages.
int DeleteChannelFiles(ProjektInfo* project, LONG index);
