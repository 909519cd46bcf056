// Take files and take projects: every take channel file is a wave project of
// its own (".HDP" samples in a WAV file, or ".RAP" in memory). Naming the
// take files, attaching take projects to the record units before a take,
// and finalising them after it: trimmed to what was written, marked with
// the take's name, turned into objects of the virtual project, or thrown
// away.
#pragma once

#include "host/base/Types.h"

struct AudioInUnit;
struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

// pi_Status bit: the project is being recorded into.
enum : DWORD { PS_BEING_RECORDED = 0x200 };
// Range flag of a take range.
enum : DWORD { RANGE_TAKE = 0x200 };

void BuildTakeFileName(ProjektInfo* project, const char* basePath, char* out, LONG trackNumber, DWORD mode,
                       int stereo);
void MakeTrackTakeName(ProjektInfo* project, char* out, LONG trackIndex, DWORD mode, int stereo, int mustBeNew);
ProjektInfo* FindTakeProject(ProjektInfo* project, LONG trackIndex, DWORD mode, int stereo);
LONG TakeNumberOf(const char* name);
LONG MaxTakeNumber(ProjektInfo* project, int deep);
// The take name text of the record dialogs and the take counter.
void NextTakeName(ProjektInfo* project, int increment);
const char* GetTakeNameText();
void SetTakeNameText(const char* text);
LONG GetTakeCounter();
void ResetTakeCounter();
int IsOpenProject(ProjektInfo* project, DWORD kinds);
void ClearRecordingMarks();
// The record folder of a project's takes (the settings' record folder, or
// the project's own folder when that is empty).
void GetRecordFolder(ProjektInfo* project, char* out);
DWORD ObjectColour(LONG index, LONG counter);

// The record window's take path (wave project recording).
void SetTakePath(const char* path);
const char* GetTakePath();
// Renews the take path: forced, or when an encoder is used (`mode` has the
// encoded bit) or an open wave project has the path, the name's two
// trailing digits give way to the first number from 00 on that no open
// wave project has and no file in the project's record folder.
void MakeUniqueTakePath(int force, ProjektInfo* project = nullptr, DWORD mode = 0);

int AttachTakeFiles(AudioInUnit* unit, ProjektInfo* project);
PlayListEntry* FinaliseTakes(AudioInUnit* unit, int keep, int undo, int nextTakeNumber, PlayListEntry** first,
                             PlayListEntry** second);
// The ask-before-keeping flag.
int GetAskBeforeKeeping();
void SetAskBeforeKeeping(int on);
