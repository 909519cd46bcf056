// The program's own files: one RIFF form "QUIB" per file, whose first chunk
// names the kind ("SVIP" virtual project, "SHDP" hard-disk and "SRAP" RAM
// wave project, "SMIX" mixer setup, "SOBJ" object file). The writers emit
// the chunks of each kind in a fixed order; the reader recognises the kind
// by its header chunk, takes the other chunks in any order, reads every
// fixed-layout chunk as the smaller of its stored and its layout size over
// defaults and skips what it does not know.
//
// A file is written to a new file beside it, which replaces the old one
// only when it is complete. A file is read only after its structure was
// checked; a load that fails leaves no project it made behind.
#pragma once

#include <string>

#include <functional>

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct ProjektInfo;
struct SampleInfo;
struct MixerChannel;
class RiffReader;

// ReadProjectFile flags.
enum : DWORD {
  RPF_MIXER_ONLY = 0x1,     // only mixer and effect settings are taken
  RPF_STANDING_VIP = 0x2,   // an "SHDP" project gets option 0x1 at creation
  RPF_SLOT_RECALL = 0x4,    // "mix1" and "mipl" are skipped, control states not applied
  RPF_RESET_MIXER = 0x8,    // the effect run-time state is reset as before playback
  RPF_NO_UNDO = 0x10,       // no undo snapshot after reading a virtual project
};

// The loader's status word: bit 0x8000 while a project file is read, 0x800
// while a file of a virtual project is searched for.
extern DWORD g_LoaderStatus;
enum : DWORD { LS_FILE_SEARCH = 0x800, LS_LOADING = 0x8000 };
// The stored sample file name of the last hard-disk project header read.
extern char g_StoredSampleFileName[MAX_PATH];

// What one call of the reader keeps while it walks a file.
struct ProjectLoad {
  const char* pl_FileName = nullptr;
  char pl_Folder[MAX_PATH] = {};
  char pl_Name[MAX_PATH] = {};
  RiffReader* pl_In = nullptr;
  int pl_Show = 0;
  ProjektInfo* pl_Target = nullptr;
  DWORD pl_Flags = 0;
  // The current project, mixer channel and track of the load.
  ProjektInfo* pl_Project = nullptr;
  MixerChannel* pl_Mixer = nullptr;
  SampleInfo* pl_Track = nullptr;
  ProjektInfo* pl_Created = nullptr;  // made by this load: deleted when it fails
  bool pl_Done = false;               // the load ends here with the current project
  bool pl_Cancelled = false;
  bool pl_Reported = false;           // the load ended with a message of its own
  LONG pl_SkippedFiles = 0;
  bool pl_ReadAufx = false;
  bool pl_ReadControlStates = false;
  bool pl_ReadObjects = false;
  bool pl_VipCreated = false;         // a virtual project was made by this load
  LONG pl_HeaderVersion = 4;          // of "SHDP" or "SRAP"
  bool pl_FromShdp = false;
  DWORD pl_CreationOptions = 0;
  // The markers, ranges and texts a wave project took from its WAV file;
  // the project file's own lists replace them.
  bool pl_WavMetadataRead = false;
  bool pl_RangesReplaced = false;
  bool pl_MarkersReplaced = false;
};

// Writes the project as the file of its kind (see WriteProjectFile's rules
// for read-only hard-disk projects). 1 on success, 0 on failure; the old
// file is then as it was.
int WriteProjectFile(ProjektInfo* project, const char* fileName, int force, int report);
// The project the file created or updated (an object file or mixer setup
// is read into `target`), or null.
ProjektInfo* ReadProjectFile(const char* fileName, HMMIO file, int show, ProjektInfo* target, DWORD flags);

// Why the last project file read gave no project: none (it gave one, or it
// was not tried), Cancel in one of its questions, a message it showed
// itself, or a damaged file, which the reader does not report: the opener
// that asked for the project does (ShowDamagedProjectFile).
enum ProjectReadFault { PRF_NONE, PRF_CANCELLED, PRF_REPORTED, PRF_DAMAGED };
ProjectReadFault LastProjectReadFault();
void SetProjectReadFault(ProjectReadFault fault);
// "The project file ... is cut short" when the file ends before its RIFF
// form does, else "... is damaged", naming the file.
void ShowDamagedProjectFile(const char* fileName);
// Query 1: the channel or track count; query 2: the legacy bit width of a
// hard-disk project. Copies the stored sample file name of an "SHDP" header
// into g_StoredSampleFileName. 0 for a file that is no project file.
LONG ReadProjectHeader(const char* fileName, HMMIO file, LONG query);
// The open command for ".vip" files: the opened project or null.
ProjektInfo* OpenProject(const char* fileName, int show, int addToRecent, int finish, DWORD flags);
// Asks for an object file and reads its objects into the project; 1.
int LoadObjectFile(ProjektInfo* vip);

// Writes a file through `writer` into a new file beside `fileName` that
// replaces it when the writer succeeded and the data reached the disk (the
// rename made durable too). `writer` gets the open file and the name it
// writes to. A failure leaves the old file as it was, removes the new one
// and, with `report`, shows the write-error message once.
// A project file whose new bytes say what the old ones say (the time of the
// save aside) can be left as it was: found by comparing the new file with
// it, or, built in memory first, without writing anything.
enum class UnchangedFile { Replace, Keep, KeepBuiltInMemory };
int WriteFileReplacing(const char* fileName, int report, const std::function<int(HMMIO file, const char* name)>& writer,
                       UnchangedFile unchanged = UnchangedFile::Replace);
// Removes the temporary files that saves of `fileName` by processes that no
// longer run have left beside it.
void RemoveStaleSaveFiles(const char* fileName);
// The same for the saves of every file of the folder `fileName` lies in
// (done by every write through WriteFileReplacing).
void RemoveStaleSaveFilesInFolder(const char* fileName);

// The open or save dialog with a title and a filter of the string table
// ("name|pattern|...||"), starting in `folder` with `proposed`; the chosen
// path in `out` (MAX_PATH). False when it was cancelled.
bool AskProjectFileName(bool save, UINT titleId, UINT filterId, const char* folder, const char* proposed, char* out);
// The same dialog from texts: `filter` in the "name|pattern|...||" form;
// `overwritePrompt` lets the save dialog ask before it names an existing
// file (off for callers that ask themselves after fixing the extension).
bool AskFileName(bool save, const std::string& title, std::string filter, const char* folder, const char* proposed,
                 bool overwritePrompt, char* out);

// Whether a path lies on a CD-ROM drive.
bool IsOnCdRom(const char* path);

// The n-th channel or track of a project (null past the end).
SampleInfo* ChannelAt(ProjektInfo* project, LONG index);
// The index of a channel in its project, -1 when it is not there.
LONG FindSampleInfoNum(ProjektInfo* project, const SampleInfo* si);
