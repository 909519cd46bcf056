// The system options of the editor: one modal dialog with three templates,
// each a page of a notebook whose page buttons run down its left edge. It
// edits the folders and skins, the play and record buffers, the wave device
// lists (names, order, switch-off) and a set of program options; OK applies
// the values at once (the profile gets them at exit).
#pragma once

#include "host/base/Types.h"

// The SIMD switch: sets the processor record's SSE-usable byte, which can only
// become 1 while the processor has SSE; any other request switches it off.
void SetSimdOption(int on);

enum : int {
  // Templates.
  IDD_SYSTEM_PATHS = 1546,
  IDD_SYSTEM_AUDIO = 2142,
  IDD_SYSTEM_PROGRAM = 2163,
  // Folders and their browse buttons.
  IDC_SYS_NEW_VIP_FOLDER = 106,
  IDC_SYS_PROJECT_FILES_FOLDER = 109,
  IDC_SYS_FTP_FOLDER = 112,
  IDC_SYS_TEMP_FOLDER = 144,
  IDC_SYS_IMPORT_FOLDER = 101,
  IDC_SYS_HD_FOLDER = 104,
  IDC_SYS_VIP_FOLDER = 108,
  IDC_SYS_BROWSE_NEW_VIP = 131,
  IDC_SYS_BROWSE_PROJECT_FILES = 138,
  IDC_SYS_BROWSE_FTP = 139,
  IDC_SYS_BROWSE_TEMP = 145,
  IDC_SYS_BROWSE_IMPORT = 129,
  IDC_SYS_BROWSE_HD = 130,
  IDC_SYS_BROWSE_VIP = 132,
  // Skin lists.
  IDC_SYS_SKIN_PROJECT = 1170,
  IDC_SYS_SKIN_MIXER = 1171,
  IDC_SYS_SKIN_TRANSPORT = 1172,
  IDC_SYS_SKIN_CROSSFADE = 1173,
  // Buffers and their step buttons.
  IDC_SYS_VIP_BUFFER = 118,
  IDC_SYS_RAM_BUFFER = 114,
  IDC_SYS_HD_BUFFER = 115,
  IDC_SYS_TEST_BUFFER = 140,
  IDC_SYS_BUFFER_NUMBER = 122,
  IDC_SYS_RECORD_BUFFER = 120,
  IDC_SYS_RECORD_TRACKS = 589,
  IDC_SYS_VIP_LESS = 127,
  IDC_SYS_VIP_MORE = 128,
  IDC_SYS_RAM_LESS = 123,
  IDC_SYS_RAM_MORE = 124,
  IDC_SYS_HD_LESS = 125,
  IDC_SYS_HD_MORE = 126,
  IDC_SYS_RECORD_LESS = 133,
  IDC_SYS_RECORD_MORE = 134,
  IDC_SYS_NUMBER_LESS = 136,
  IDC_SYS_NUMBER_MORE = 137,
  IDC_SYS_TEST_LESS = 142,
  IDC_SYS_TEST_MORE = 143,
  // Devices.
  IDC_SYS_DEVICE_LIST = 745,
  IDC_SYS_DEVICE_DOWN = 747,
  IDC_SYS_DEVICE_UP = 748,
  IDC_SYS_DEVICE_RENAME = 150,
  IDC_SYS_DEVICE_RESET = 149,
  IDC_SYS_DEVICE_INFO = 752,
  IDC_SYS_DEVICE_LABEL = 751,  // the in-place editor of a device name
  // Program options.
  IDC_SYS_PREVIEW_TIME = 146,
  IDC_SYS_PREROLL_TIME = 147,
  IDC_SYS_REVERB_TIME = 148,
  IDC_SYS_DISABLE_UNAVAILABLE = 262,
  IDC_SYS_OPEN_RECORD_WINDOW = 263,
  IDC_SYS_SPACE_IN_BACKGROUND = 265,
  IDC_SYS_TOOL_TIPS = 266,
  IDC_SYS_EXTENDED_TIPS = 267,
  IDC_SYS_PERFORMANCE = 543,
  IDC_SYS_DESTRUCTIVE_WAVES = 544,
  IDC_SYS_SIMD = 542,
  IDC_SYS_DITHER = 760,
  IDC_SYS_CACHE = 749,
  IDC_SYS_UNDO = 761,
  IDC_SYS_LOCK = 762,
};

// The dialog for one of the commands 32808 (folders and skins; any other
// command too), 33816 (playback devices and buffers), 33879 (recording
// devices) or 33880 (program options). Stops playback first; IDOK or
// IDCANCEL. A page button asked for another page: that command is posted to
// the main frame after the dialog has closed.
int ShowSystemOptions(UINT command);

// The value a "-" or "+" button next to a buffer edit makes of `value`
// (the button ids above); other ids give the value back.
LONG StepBufferValue(int button, LONG value);
