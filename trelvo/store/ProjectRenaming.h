// Renaming the files of projects: every sample, part, overview and project
// file of a hard-disk wave project follows its new name (with the ".ASC"
// companion), a virtual project renames the wave projects named after it,
// and two mono wave projects are linked into one stereo project. A move
// that fails puts back what was already moved, so the project stays usable
// under its old name.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Kinds of channel files.
enum : LONG { CHANNEL_SAMPLE_FILE = 0, CHANNEL_OVERVIEW_FILE = 1 };

// Moves the channel's sample file (kind 0, with its part files) or overview
// file (kind 1) to the name made from the project's folder and `newName`
// (or from `newPath`). 1 on success; 0 leaves the old file open as before.
int RenameChannelFile(ProjektInfo* project, SampleInfo* si, LONG index, const char* newName, LONG kind);
int RenameChannelFileFromPath(SampleInfo* si, LONG index, const char* newPath, LONG kind, LONG channelCount);

// 1 when `newPath` is free (equal to `oldPath` without regard to case, or
// no such file), or was freed with `force`; 0 with the two names in the
// outs (MAX_PATH each, may be null).
int FileRenameCheck(const char* oldPath, const char* newPath, int force, char* outOld, char* outNew);
int CheckChannelRename(ProjektInfo* project, SampleInfo* si, LONG index, const char* newName, int force, char* outOld,
                       char* outNew);
int CheckChannelRenameFromPath(ProjektInfo* project, SampleInfo* si, LONG index, const char* newPath, int force,
                               char* outOld, char* outNew);
// All channel, overview and project files of the project against `newPath`.
int CheckProjectRename(ProjektInfo* project, const char* newPath, int force, char* outOld, char* outNew);

// Moves the project's files to `newPath` (the project keeps its name; the
// caller gives it the new one). 1 or 0.
int RenameProjectFiles(ProjektInfo* project, const char* newPath);
// The hard-disk wave project goes on in another place: its sample files
// are copied to the names `newPath` gives, the project works on the copies
// and its project file is written there (with its ".ASC" companion). The
// old files are left as they were. 1, or 0 with the project on its old
// files and name.
int MoveProjectToCopies(ProjektInfo* project, const char* newPath);
// The wave projects of the VIP whose names begin with the VIP's name get
// the new VIP name in its place, files and all. 1 or 0.
int RenameVipWithWaves(ProjektInfo* vip, const char* newPath);
// The rename command: asks for the new name, moves the files, takes the
// name, saves. 1 (also when cancelled), 0 when the files could not move.
int RenameProjectCommand(ProjektInfo* project);

// The path's name (cut to 20 characters) followed by n + 1, n + 2, ... and
// its extension, the first that no open wave project of the path's folder
// has; into `out` (MAX_PATH).
void NextFreeProjectName(const char* path, char* out, LONG n);

// Takes the first (or last) channel record out of `from`, appends it to
// (or puts it in front of) `to`, and moves its sample and overview files to
// `to`'s names for `index`. 1, or 0 with everything as it was.
int MoveFirstChannel(ProjektInfo* from, ProjektInfo* to, LONG index);
int MoveLastChannel(ProjektInfo* from, ProjektInfo* to, LONG index);

// Splits a wave project of two channel records into two projects of one:
// the last channel goes to a new project named with the next free number
// from 2, the project itself takes the next free name from 1. The new
// project, or null (with its message).
ProjektInfo* SplitStereoProject(ProjektInfo* project);
// The same for a project a VIP plays (no in-use refusal), with the names
// checked first: a clash asks for another name ("New File Name") or ends.
ProjektInfo* SplitStereoProjectAs(ProjektInfo* project);
// Splits every two-channel wave project the VIP uses and points the VIP's
// objects of each moved channel to its new project. 1, or 0 when a split
// failed.
int SplitStereoProjectsOfVip(ProjektInfo* vip);
// Every object of every VIP that plays the new project's first channel
// plays it from the new project; each VIP with such objects counts a change
// and keeps only its newest undo snapshot.
void RepointObjectsToProject(ProjektInfo* oldProject, ProjektInfo* newProject);
// A second channel record from the first (a copy of its samples), and the
// command around it that refuses a project in use. 1 or 0.
int MakeProjectStereo(ProjektInfo* project);
int ConvertToStereo(ProjektInfo* project);
// The second of two mono channel records mixed into the first (each sample
// the mean of the two) and removed with its files, and the command around
// it that refuses a project in use. 1 or 0.
int MakeProjectMono(ProjektInfo* project);
int ConvertToMono(ProjektInfo* project);

// Links two mono wave projects into one with two channel records, or by
// the user's answer merges them into a new stereo file. The right project
// is closed afterwards. 1 or 0.
int LinkProjectsToStereo(ProjektInfo* right, ProjektInfo* left);

// Saves the VIP into `folder` together with the wave projects it uses: RAM
// projects move there, hard-disk projects are saved there with their
// sample data, then the VIP and its ".ASC" companion. 1 when done, 0 when
// stopped, -1 when the user wants another folder (too little free space).
int SaveVipWithWavesToFolder(ProjektInfo* vip, const char* folder);
// "Save complete VIP in...": asks for the folder (created on request) and
// saves the VIP there with its wave projects.
void SaveVipToFolderCommand(ProjektInfo* vip);
// The folder the last "Save complete VIP in..." went to.
extern char g_SaveVipFolder[MAX_PATH];
