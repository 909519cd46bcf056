// The metadata a wave project keeps beside its samples and that WAV files
// carry: markers and ranges ("cue " with the labels and labelled texts of
// LIST "adtl"), a loop ("smpl"), nine INFO texts and the program's own
// 124-byte block "muma". Project files carry only LIST "INFO" and "muma".
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct ProjektInfo;
struct PlayListEntry;
struct SampleFileRecord;
class RiffWriter;
class RiffReader;

constexpr int kWavTextCount = 9;
constexpr LONG kMumaBytes = 124;
// Texts read from a file are cut to this many bytes.
constexpr LONG kMaxWavTextBytes = 400;
// The markers and ranges a project takes from one WAV file at most: the
// cue points beyond are not read.
constexpr LONG kMaxFileCueEntries = 65536;

// The ids of the INFO texts, in the order they are kept and written:
// "INAM", "ICMT", "ISBJ", "IKEY", "ISFT", "IENG", "ITCH", "ICOP", "IART".
FOURCC WavTextId(int slot);

// The record behind pi_WavTexts: one owned text per INFO id (null when
// absent) and the "muma" block.
struct WavMetadataRecord {
  char* wm_Texts[kWavTextCount];
  BYTE wm_Muma[kMumaBytes];
};

// The project's record, made when `create` is set (else null when none).
WavMetadataRecord* GetWavMetadata(ProjektInfo* project, bool create);
// The text of a slot, or null.
const char* GetMetadataText(ProjektInfo* project, int slot);
// Replaces the text of the slot (null or empty: none).
void SetMetadataText(ProjektInfo* project, int slot, const char* text);
// Deletes the texts and the record (when the project is deleted).
void FreeMetadataTexts(ProjektInfo* project);

// Full mode: "smpl" (only when ri_Left < ri_Right), "cue " and LIST "adtl"
// (markers numbered 0, 1, ... in list order, then the ranges; the numbers
// are kept in the entries), then LIST "INFO" and "muma"; otherwise only
// LIST "INFO" and "muma". The file position lies inside the RIFF form. 1 on
// success, 0 when a chunk cannot be written.
int WriteWavMetadataChunks(ProjektInfo* project, RiffWriter& out, int full);
int WriteWavMetadataChunks(ProjektInfo* project, HMMIO file, const char* name, int full);

// Reads the metadata chunks of the RIFF "WAVE" file into the project:
// markers for cue points, their labels, ranges for labelled texts, the
// texts, "muma" and the loop. 0 when the file has no RIFF "WAVE" form.
int ReadWavMetadataChunks(ProjektInfo* project, HMMIO file, const SampleFileRecord* record);

// The readers of the two chunks that project files carry.
int ReadWavInfoList(ProjektInfo* project, RiffReader& in, const MMCKINFO& list);
int ReadMumaChunk(ProjektInfo* project, RiffReader& in, const MMCKINFO& chunk);

PlayListEntry* FindMarkerByCue(ProjektInfo* project, LONG cue);
PlayListEntry* FindRangeByCue(ProjektInfo* project, LONG cue);

// For a chunk created with size 0: writes its real size (the position
// minus its data start), restores the position, clears its dirty mark and
// ascends. MMSYSERR_NOERROR or the failing result.
MMRESULT FinishChunk(HMMIO file, MMCKINFO* chunk, UINT flags);
