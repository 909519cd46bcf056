// The dialog templates of recording: the record window, the multitrack
// record dialog, the keep-take dialog and the wave-in capabilities dialog,
// registered on first use.
#pragma once

void EnsureRecordResources();

enum : int {
  IDD_RECORD_WINDOW = 2102,
  IDD_RECORD_MULTI = 257,
  IDD_KEEP_TAKE = 198,
  IDD_WAVEIN_CAPS = 145,
};

// Controls of the record window.
enum : int {
  IDC_REC_RECORD = 3,
  IDC_REC_STOP = 4,
  IDC_REC_PAUSE = 5,
  IDC_REC_MONO = 108,
  IDC_REC_RATE_48000 = 110,
  IDC_REC_RATE_44100 = 111,
  IDC_REC_RATE_32000 = 112,
  IDC_REC_RATE_22050 = 113,
  IDC_REC_RATE_16000 = 114,
  IDC_REC_RATE_11025 = 115,
  IDC_REC_RAM = 117,
  IDC_REC_STEREO = 118,
  IDC_REC_STEREO_LR = 119,
  IDC_REC_HD = 120,
  IDC_REC_RATE_88200 = 121,
  IDC_REC_RATE_96000 = 122,
  IDC_REC_WAVE_FORMAT = 125,
  IDC_REC_PRELOAD = 126,
  IDC_REC_UPDATE_OBJECT = 127,
  IDC_REC_MARKER = 144,
  IDC_REC_TAKE_PLUS = 145,
  IDC_REC_TIME = 146,
  IDC_REC_REMAINING = 147,
  IDC_REC_TAKE_NAME = 155,
  IDC_REC_DEVICE = 159,
  IDC_REC_DEVICE_INFO = 208,
  IDC_REC_DISK = 225,
  IDC_REC_WITH_PLAYBACK = 227,
  IDC_REC_CREATE_VIP = 228,
  IDC_REC_VIP_NAME = 229,
  IDC_REC_VIP_BROWSE = 230,
  IDC_REC_TAKE_PATH = 232,
  IDC_REC_TAKE_BROWSE = 233,
  IDC_REC_VISUAL = 235,
  IDC_REC_RESET_PEAKS = 236,
  IDC_REC_METER_LEFT = 240,
  IDC_REC_METER_RIGHT = 241,
  IDC_REC_HOLD_LEFT = 242,
  IDC_REC_HOLD_RIGHT = 243,
  IDC_REC_OFFSET = 247,
  IDC_REC_MARKER_NAME = 248,
  IDC_REC_RATE = 285,
  IDC_REC_RESAMPLE = 319,
  IDC_REC_MONITOR = 324,
  IDC_REC_16BIT = 325,
  IDC_REC_32BIT = 327,
  IDC_REC_FORMAT = 483,
  IDC_REC_LENGTH_ACTIVE = 546,
  IDC_REC_LENGTH = 547,
  IDC_REC_START = 549,
  IDC_REC_START_ACTIVE = 550,
  IDC_REC_NEXT_TRACK = 630,
  IDC_REC_PREV_TRACK = 657,
  IDC_REC_FORMAT_OPTIONS = 659,
  IDC_REC_FORMAT_INFO = 678,
  IDC_REC_LEFT = 964,
  IDC_REC_RIGHT = 965,
  IDC_REC_TRACK_LABEL = 1006,
};

// The command that opens the system's record mixer.
constexpr int ID_REC_MIXER = 57671;

// Controls of the multitrack record dialog (also IDC_REC_TIME, _REMAINING,
// _DISK, _TAKE_NAME, _TAKE_PLUS, _MARKER, _MARKER_NAME, _LENGTH_ACTIVE).
enum : int { IDC_MULTI_LENGTH = 715 };

// Controls of the keep-take dialog ("&Yes" is IDOK).
enum : int {
  IDC_KEEP_DELETE = 7,
  IDC_KEEP_SAMPLES = 205,
  IDC_KEEP_MS = 206,
  IDC_KEEP_SMPTE = 207,
  IDC_KEEP_TEXT = 288,
  IDC_KEEP_BARS = 689,
};

// Controls of the wave-in capabilities dialog; the format boxes by row
// (8-bit mono, 8-bit stereo, 16-bit mono, 16-bit stereo) and column
// (11, 22, 44.1 kHz).
enum : int {
  IDC_INCAPS_NAME = 209,
  IDC_INCAPS_VERSION = 210,
  IDC_INCAPS_MANUFACTURER = 213,
  IDC_INCAPS_PRODUCT = 215,
};
constexpr int kInCapsBoxes[4][3] = {{125, 129, 148}, {126, 130, 149}, {127, 131, 135}, {128, 132, 136}};
