// Conversion of a wave project's bit resolution: in place within the same
// sample container (for example 16 to 12 bits), or into a new wave project
// and file for another container (8-bit, 16-bit, 32-bit float). The overview
// channels are converted alike and stay valid. Also the copy of a mono
// channel into an interleaved stereo channel, and the dialogs that choose a
// bit resolution and the format of a raw file to import.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;
struct ProjectParams;

struct ConversionRecord {
  LONG cr_TargetBits;  // 32: float
  LONG cr_SourceBits;
  LONG cr_TargetBytes;
  LONG cr_SourceBytes;
  const char* cr_TargetName;    // optional
  const char* cr_TargetFolder;  // optional
};

// Dialog numbers.
enum : int { IDD_BIT_RESOLUTION = 125, IDD_IMPORT_FORMAT = 156 };
// Controls of the bit-resolution dialog: the radio buttons of 1 to 16 bits
// and the float entry; of the import-format dialog: the five formats, mono
// and stereo, HD and RAM.
enum : int {
  IDC_BITS_FIRST = 1001,  // 1 bit; 16 bits is IDC_BITS_FIRST + 15
  IDC_BITS_FLOAT = 1017,
  IDC_IMPORT_FORMAT_FIRST = 1101,  // five in order
  IDC_IMPORT_MONO = 1110,
  IDC_IMPORT_STEREO = 1111,
  IDC_IMPORT_HD = 1112,
  IDC_IMPORT_RAM = 1113,
};

// Registers the two dialog templates (once).
void EnsureConversionDialogs();

// Choice 0: 16 bits, 1: 32-bit float. 0 when the project has that
// resolution already, else the result of ConvertProject.
ProjektInfo* ConvertProjectBits(ProjektInfo* project, LONG choice, const char* name, const char* folder,
                                int showDialog);
// The menu command "Change Bit Resolution to".
void RunBitResolutionDialog(ProjektInfo* project);
// The converted project: the same one in place, a new one for another
// container, or null.
ProjektInfo* ConvertProject(ProjektInfo* project, ConversionRecord* record, int showDialog);
// Converts `count` samples and then the same span of the overview channels;
// the keep-running flag of the last pass.
LONG ConvertChannel(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart, LONGLONG count,
                    const ConversionRecord* record, LONG channelIndex, LONG channelCount);
// Copies every range and marker of `from` into `to`, flags and all.
void CopyRangesAndMarkers(ProjektInfo* from, ProjektInfo* to);
// Every sample of the mono source twice into the interleaved target, the
// overview channels likewise.
int DuplicateToStereo(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart,
                      LONGLONG count);
// The raw-import format: the format index, + 0x8000 for stereo, + 0x4000
// for RAM; -1 when cancelled.
LONG RunImportFormatDialog();
// Proposes and lets the user confirm the target file of a conversion into
// the parameters' folder and name; false when cancelled or refused.
bool NameConvertedProject(ProjektInfo* project, ProjectParams* params, const ConversionRecord* record);
