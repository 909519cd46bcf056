// Opening a file as a wave project: a WAV file edited in place as a
// hard-disk wave project (its project file is the WAV path with ".HDP", its
// companion, which is opened instead when it is valid), hard-disk project
// files with the checks and repair of their channel files, and RAM project
// files.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct ProjektInfo;

// Wanted types of LoadWaveProject.
enum : LONG { OPEN_RAM_PROJECT = 1, OPEN_HD_PROJECT = 2, OPEN_WAVE_FILE = 32 };

// Modes of OpenFileAsWaveProject.
enum : LONG {
  OPEN_MODE_OLD_RAM = 1,
  OPEN_MODE_OLD_HD = 2,
  OPEN_MODE_WAVE = 32,
  OPEN_MODE_READER = 0x20000020,
  OPEN_MODE_RAW = 0x2000,
};

// What a probe record receives instead of a project being opened.
struct WaveProbeRecord {
  LONG wpr_Kind;
  LONG wpr_Length;
  LONG wpr_Channels;
  LONG wpr_BytesPerSample;
  DWORD wpr_Flags;
  char wpr_Name[MAX_PATH];
  char wpr_Folder[MAX_PATH];
  LONG wpr_Ranges;
  LONG wpr_Markers;
  DWORD wpr_Status;
  LONG wpr_ReadOnly;
};

ProjektInfo* LoadWaveProject(const char* path, void* context, LONG type, int showErrors, WaveProbeRecord* probe,
                             ProjektInfo* targetVip, const char* wavePath, int insert);
ProjektInfo* OpenFileAsWaveProject(ProjektInfo* targetVip, HMMIO file, void* context, LONG mode, const char* path,
                                   WaveProbeRecord* probe);
// A hard-disk project file (open at `file`) with its channel files: checked,
// repaired on request, and read. `wavePath` is the wave file being opened
// when the project file is its companion.
ProjektInfo* OpenHardDiskProject(ProjektInfo* targetVip, const char* projectPath, HMMIO file, void* context,
                                 const char* wavePath);
// Places the whole wave project as new objects into a virtual project (not
// one that stands for a wave project): at the target's cursor on the first
// track of its range, or one second behind the last object of that track
// when an object lies within the next second there. A project of two
// interleaved channels does not go onto a mono first track; it is shown in
// its own window instead (when `context` is given). 1 when objects were made.
int InsertProjectIntoVip(ProjektInfo* wave, ProjektInfo* vip, void* context, LONG kind);
// Writes fresh WAV headers into a hard-disk project's channel files, from
// the 824-byte header of its project file.
int RewriteChannelWaveHeaders(const char* projectPath, const BYTE* header);
