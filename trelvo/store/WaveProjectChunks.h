// The chunks of wave project files (".hdp" with "SHDP", ".rap" with "SRAP"
// and its "data"), the part-file sizes of hard-disk channels ("lwav"), and
// everything that stores the mixer: the master mixer chunks of virtual
// projects and mixer setups, the mixer setup file (".mix", "SMIX"), the
// eight compressed mixer setup slots ("mix0"), the mixer window states
// ("mix1", older "mipl") and the stored control states ("nsml").
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct ProjektInfo;
struct ProjectLoad;
class RiffWriter;

constexpr LONG kWaveHeaderBytes = 824;
constexpr LONG kWaveHeaderVersion = 4;
constexpr LONG kMixerHeaderBytes = 80;
constexpr LONG kMixerSlotHeaderBytes = 52;
constexpr LONG kMixerStateBytes = 76;
// A mixer setup image larger than this is not taken from a file.
constexpr LONG kMaxMixerImageBytes = 64 * 1024 * 1024;

// The writers; each 1 or 0.
int WriteHdWaveProject(ProjektInfo* project, const char* fileName, HMMIO file, int force);
int WriteRamWaveProject(ProjektInfo* project, const char* fileName, HMMIO file);
int WriteMixerFile(ProjektInfo* project, const char* fileName, HMMIO file);
int WriteMasterMixerChunks(ProjektInfo* project, RiffWriter& out, int withSlots);
// LIST "AUFX" of the master's chains when it has chains; 1 or 0.
int WriteMasterEffects(ProjektInfo* project, RiffWriter& out);
// Encodes the 824-byte header of a wave project.
void EncodeWaveHeader(ProjektInfo* project, BYTE* header, bool hardDisk);
// The 824-byte header with the reader's defaults.
void FillWaveHeaderDefaults(BYTE* header);

// Writes the mixer setup file (replacing an older one only when it is
// whole); slot 0 to 7 also keeps the compressed image in that slot, -1
// writes the file only. 1, or 0 when the file cannot be written.
int SaveMixerSetup(ProjektInfo* project, const char* fileName, int slot);
// Reads a mixer setup file (slot -1) or the image of a slot into the
// project's mixer; 1, or 0 when there is nothing to read or it is no mixer
// setup (the project is then unchanged). A slot goes through a private
// temporary file.
int LoadMixerSetup(ProjektInfo* project, const char* fileName, int slot);
// A slot of the project through a private temporary file.
int SaveMixerSlot(ProjektInfo* project, int slot);
int LoadMixerSlot(ProjektInfo* project, int slot);
// The two commands that ask for the file first.
int SaveMixerSetupAs(ProjektInfo* project);
int LoadMixerSetupAsk(ProjektInfo* project);
// Turns the master settings of files without master effects into master
// effects.
void ConvertOldMasterSettings(ProjektInfo* project);

// The readers of the reader's frame; each 1 to go on, 0 to end the load.
int ReadWaveHeader(ProjectLoad& load, const MMCKINFO& chunk, bool hardDisk);
int ReadRamData(ProjectLoad& load, const MMCKINFO& chunk);
int ReadPartSizes(ProjectLoad& load, const MMCKINFO& chunk);
// A master mixer chunk (or "nsml", "mix0", "mix1", "mipl"); *known tells
// whether the id was one of them.
int ReadMasterMixerChunk(ProjectLoad& load, const MMCKINFO& chunk, bool* known);
