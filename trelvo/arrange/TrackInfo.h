// The track information dialog of a virtual project: one track's name,
// output, record device, record channel, record file and flags, with steps
// to the neighbouring tracks; and the partner of a track of a mono pair.
#pragma once

#include "host/base/Types.h"

struct HWND__;
struct ProjektInfo;
struct SampleInfo;

enum : int {
  IDD_TRACK_INFO = 155,
  IDC_TI_NAME = 1000,
  IDC_TI_OUTPUT = 1001,
  IDC_TI_RECORD_DEVICE = 1002,
  IDC_TI_PREVIOUS = 1003,
  IDC_TI_NEXT = 1004,
  IDC_TI_RECORD_FILE = 123,
  IDC_TI_RECORD_FOLDER = 124,
  IDC_TI_PLAY_WHILE_RECORDING = 227,
  IDC_TI_SURROUND = 249,
  IDC_TI_SUBMIX_BUS = 250,
  IDC_TI_RECORD_TO_RAM = 252,
  IDC_TI_STEREO = 255,
  IDC_TI_MONO = 1005,
  IDC_TI_LEFT = 1006,
  IDC_TI_RIGHT = 1007,
  IDC_TI_AUX_BUS = 256,
  IDC_TI_BITS_16 = 325,
  IDC_TI_BITS_32 = 326,
  IDC_TI_BROWSE_FILE = 448,
  IDC_TI_BROWSE_FOLDER = 449,
  IDC_TI_OUTPUT_ALL = 462,
  IDC_TI_RECORD_ALL = 463,
  IDC_TI_HW_MONITORING = 517,
  IDC_TI_LINK_TRACKS = 518,
  IDC_TI_SUBMIX_NUMBER = 583,
};

// Track flags the dialog shows.
enum : DWORD {
  TRACK_ARMED = 0x100,
  TRACK_LINKED_PAIR = 0x8000,
  TRACK_SURROUND = 0x10000,
  TRACK_STEREO_RECORD = 0x10000000,
  TRACK_RECORD_TO_RAM = 0x20000000,
};

// The other half of a mono pair: the previous track for a right track, the
// next for a left one, else null.
SampleInfo* GetLinkedTrack(ProjektInfo* project, SampleInfo* track);
// Fills an output list (a combo box) with the wave-out devices and the
// submix buses after the track, and selects the track's output.
void FillOutputChoices(HWND__* dialog, int control, ProjektInfo* project, SampleInfo* track);
// Arms the track on its record device and channel; armed tracks on the same
// device whose channels overlap are disarmed.
void ArmTrack(ProjektInfo* project, SampleInfo* track);
// The dialog for the track (index from 0) and, when the user steps, for its
// neighbours. 1 when the last dialog ended with OK, 0 otherwise.
int ShowTrackInfo(ProjektInfo* project, LONG track);
