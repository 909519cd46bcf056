/*
 * Builds the four dialog templates of recording in code and registers them with the host's dialog
 * layer. Builder functions fill a host::DialogResource with rows of class, text, control ID,
 * position, size and style, using shared style constants. EnsureRecordResources runs the builders
 * once for the whole program; the functions that open these dialogs call it before DialogBoxParam,
 * which then finds a template by its ID. The control IDs come from the header and link a template
 * row to the dialog procedure that serves it.
 */
#include "trelvo/engine/RecordDialogResources.h"

#include <mutex>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"

namespace {

constexpr DWORD kModal = host::kModalDialogStyle;
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | kVisible;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kVisible;
// BS_PUSHLIKE draws a check box as a button that stays down while it is checked. Record, Record
// Pause and Monitor use it, so the dialog code can show a running, paused or monitoring state with
// CheckDlgButton.
constexpr DWORD kPushCheck = BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP | kVisible;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kVisible;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kVisible;
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible;
constexpr DWORD kGroup = BS_GROUPBOX | kVisible;
constexpr DWORD kLabel = SS_LEFT | kVisible;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible;
// The meters get no WS_TABSTOP, because a progress bar takes no keyboard input.
constexpr DWORD kMeter = kVisible;

host::DialogResource Base(int id, const char* caption, short cx, short cy) {
  return host::MakeDialogResource(id, caption, kModal, cx, cy);
}

// The order of the rows matters. WS_GROUP starts a group that runs to the next row with that
// style, and an automatic radio button clears the other radio buttons of its group when clicked,
// so a radio row moved past a WS_GROUP row changes its group. Rows without WS_VISIBLE are created
// hidden, but their check marks are still set by code. The 16, 11, 88.2 and 96 kHz rows lie on one
// spot, and HD, RAM and Wave Format on another, so showing them needs new positions.
host::DialogResource RecordWindow() {
  // Close carries IDOK and the default style, so Enter works as Close. No row uses IDCANCEL, yet
  // Escape still arrives in OnWindowCommand under that ID.
  host::DialogResource d = Base(IDD_RECORD_WINDOW, " Record Parameter", 330, 300);
  d.items = {
      {"BUTTON", "Format", -1, 5, 3, 155, 62, kGroup},
      {"COMBOBOX", "", IDC_REC_FORMAT, 10, 13, 70, 60, kCombo | WS_GROUP},
      {"BUTTON", "Format Options...", IDC_REC_FORMAT_OPTIONS, 85, 13, 70, 13, kButton},
      {"STATIC", "", IDC_REC_FORMAT_INFO, 10, 29, 145, 18, kLabel},
      {"BUTTON", "16 Bit", IDC_REC_16BIT, 10, 50, 40, 10, kRadio | WS_GROUP},
      {"BUTTON", "32 Bit (Float)", IDC_REC_32BIT, 55, 50, 60, 10, kRadio},
      {"BUTTON", "Preload", IDC_REC_PRELOAD, 118, 50, 40, 10, kCheck | WS_GROUP},
      {"BUTTON", "Input", -1, 165, 3, 160, 30, kGroup},
      {"BUTTON", "Mono", IDC_REC_MONO, 170, 15, 35, 10, kRadio | WS_GROUP},
      {"BUTTON", "Stereo", IDC_REC_STEREO, 207, 15, 38, 10, kRadio},
      {"BUTTON", "Left", IDC_REC_LEFT, 247, 15, 35, 10, kRadio},
      {"BUTTON", "Right", IDC_REC_RIGHT, 284, 15, 38, 10, kRadio},
      {"BUTTON", "Stereo (L && R)", IDC_REC_STEREO_LR, 170, 15, 60, 10, BS_AUTORADIOBUTTON},
      {"BUTTON", "Samplerate", -1, 165, 35, 160, 42, kGroup},
      {"BUTTON", "48 kHz", IDC_REC_RATE_48000, 168, 46, 37, 10, kRadio | WS_GROUP},
      {"BUTTON", "44.1 kHz", IDC_REC_RATE_44100, 205, 46, 42, 10, kRadio},
      {"BUTTON", "32 kHz", IDC_REC_RATE_32000, 247, 46, 37, 10, kRadio},
      {"BUTTON", "22 kHz", IDC_REC_RATE_22050, 284, 46, 37, 10, kRadio},
      {"BUTTON", "16 kHz", IDC_REC_RATE_16000, 170, 46, 36, 10, BS_AUTORADIOBUTTON},
      {"BUTTON", "11 kHz", IDC_REC_RATE_11025, 170, 46, 36, 10, BS_AUTORADIOBUTTON},
      {"BUTTON", "88.2 kHz", IDC_REC_RATE_88200, 170, 46, 36, 10, BS_AUTORADIOBUTTON},
      {"BUTTON", "96 kHz", IDC_REC_RATE_96000, 170, 46, 36, 10, BS_AUTORADIOBUTTON},
      {"EDIT", "", IDC_REC_RATE, 170, 60, 40, 13, kEdit | WS_GROUP},
      {"BUTTON", "Resamp. to 44.1", IDC_REC_RESAMPLE, 215, 61, 70, 10, kCheck},
      {"BUTTON", "HD", IDC_REC_HD, 290, 61, 25, 10, BS_AUTORADIOBUTTON | WS_GROUP},
      {"BUTTON", "RAM", IDC_REC_RAM, 290, 61, 25, 10, BS_AUTORADIOBUTTON},
      {"BUTTON", "Wave Format", IDC_REC_WAVE_FORMAT, 290, 61, 30, 10, BS_AUTOCHECKBOX},
      {"STATIC", "Take:", -1, 5, 72, 25, 10, kLabel},
      {"EDIT", "", IDC_REC_TAKE_PATH, 32, 70, 110, 13, kEdit | ES_READONLY},
      {"BUTTON", "...", IDC_REC_TAKE_BROWSE, 145, 70, 15, 13, kButton},
      {"BUTTON", "Update object during recording", IDC_REC_UPDATE_OBJECT, 5, 88, 155, 10, kCheck},
      {"BUTTON", "Create &VIP Object with Name", IDC_REC_CREATE_VIP, 5, 100, 155, 10, kCheck},
      {"EDIT", "", IDC_REC_VIP_NAME, 5, 112, 137, 13, kEdit | ES_READONLY},
      {"BUTTON", "...", IDC_REC_VIP_BROWSE, 145, 112, 15, 13, kButton},
      {"EDIT", "", IDC_REC_TAKE_NAME, 5, 130, 100, 13, kEdit},
      {"BUTTON", "Take +", IDC_REC_TAKE_PLUS, 110, 130, 50, 13, kButton},
      {"BUTTON", "Marker 1", IDC_REC_MARKER, 5, 147, 50, 13, kButton},
      {"EDIT", "", IDC_REC_MARKER_NAME, 60, 147, 100, 13, kEdit},
      {"STATIC", "Record length (ms)", -1, 165, 82, 70, 10, kLabel},
      {"EDIT", "", IDC_REC_LENGTH, 237, 80, 50, 13, kEdit},
      {"BUTTON", "active", IDC_REC_LENGTH_ACTIVE, 290, 82, 35, 10, kCheck},
      {"STATIC", "Record start (hh:mm)", -1, 165, 98, 70, 10, kLabel},
      {"EDIT", "", IDC_REC_START, 237, 96, 50, 13, kEdit},
      {"BUTTON", "active", IDC_REC_START_ACTIVE, 290, 98, 35, 10, kCheck},
      {"BUTTON", "&Playback while Recording with Record Offset", IDC_REC_WITH_PLAYBACK, 165, 114, 160, 10, kCheck},
      {"EDIT", "", IDC_REC_OFFSET, 237, 126, 50, 13, kEdit},
      {"STATIC", "Rec. Dev:", -1, 165, 145, 35, 10, kLabel},
      {"COMBOBOX", "", IDC_REC_DEVICE, 200, 143, 95, 60, kCombo},
      {"BUTTON", "Info", IDC_REC_DEVICE_INFO, 298, 143, 27, 13, kButton},
      {"BUTTON", "<<", IDC_REC_PREV_TRACK, 165, 162, 20, 13, kButton},
      {"STATIC", "Track 1", IDC_REC_TRACK_LABEL, 190, 164, 60, 10, kLabel},
      {"BUTTON", ">>", IDC_REC_NEXT_TRACK, 255, 162, 20, 13, kButton},
      {"BUTTON", "&Monitor", IDC_REC_MONITOR, 280, 162, 45, 13, kPushCheck},
      {PROGRESS_CLASS, "", IDC_REC_METER_LEFT, 5, 182, 250, 8, kMeter},
      {PROGRESS_CLASS, "", IDC_REC_METER_RIGHT, 5, 192, 250, 8, kMeter},
      {"STATIC", "", IDC_REC_HOLD_LEFT, 260, 182, 30, 8, kLabel},
      {"STATIC", "", IDC_REC_HOLD_RIGHT, 260, 192, 30, 8, kLabel},
      {"BUTTON", "Visual.", IDC_REC_VISUAL, 290, 180, 35, 11, kButton},
      {"BUTTON", "Reset Pk.", IDC_REC_RESET_PEAKS, 290, 192, 35, 11, kButton},
      {"STATIC", "Record time:", -1, 5, 210, 60, 10, kLabel},
      {"STATIC", "", IDC_REC_TIME, 70, 210, 90, 10, kLabel},
      {"STATIC", "Remaining:", -1, 5, 222, 60, 10, kLabel},
      {"STATIC", "", IDC_REC_REMAINING, 70, 222, 90, 10, kLabel},
      {"STATIC", "", IDC_REC_DISK, 165, 210, 160, 10, kLabel},
      {"BUTTON", "&Record", IDC_REC_RECORD, 5, 275, 60, 16, kPushCheck},
      {"BUTTON", "&Stop ", IDC_REC_STOP, 70, 275, 60, 16, kButton},
      {"BUTTON", "Record Pause", IDC_REC_PAUSE, 135, 275, 60, 16, kPushCheck},
      {"BUTTON", "Close", IDOK, 265, 275, 60, 16, kDefault},
  };
  return d;
}

// Most control IDs are those of the record window, because both dialogs use helpers such as
// SetMarker and ToggleRuntime that address controls by ID. The length field differs: MultiProc
// reads IDC_MULTI_LENGTH at each change, while the record window reads IDC_REC_LENGTH when the
// field loses the focus. Stop is IDOK and Cancel is IDCANCEL, and MultiProc ends the take for
// both.
host::DialogResource RecordMulti() {
  host::DialogResource d = Base(IDD_RECORD_MULTI, "Record", 220, 120);
  d.items = {
      {"STATIC", "Record time:", -1, 7, 7, 55, 10, kLabel},
      {"STATIC", "", IDC_REC_TIME, 65, 7, 100, 10, kLabel},
      {"STATIC", "Remaining:", -1, 7, 19, 55, 10, kLabel},
      {"STATIC", "", IDC_REC_REMAINING, 65, 19, 100, 10, kLabel},
      {"STATIC", "", IDC_REC_DISK, 7, 31, 200, 10, kLabel},
      {"STATIC", "Record length (ms)", -1, 7, 47, 70, 10, kLabel},
      {"EDIT", "", IDC_MULTI_LENGTH, 80, 45, 50, 13, kEdit},
      {"BUTTON", "Active", IDC_REC_LENGTH_ACTIVE, 135, 47, 40, 10, kCheck},
      {"EDIT", "", IDC_REC_TAKE_NAME, 7, 63, 100, 13, kEdit},
      {"BUTTON", "Take +", IDC_REC_TAKE_PLUS, 110, 63, 50, 13, kButton},
      {"BUTTON", "Marker 1", IDC_REC_MARKER, 7, 80, 50, 13, kButton},
      {"EDIT", "", IDC_REC_MARKER_NAME, 60, 80, 100, 13, kEdit},
      {"BUTTON", "&Stop", IDOK, 50, 100, 56, 14, kDefault},
      {"BUTTON", "Cancel", IDCANCEL, 114, 100, 56, 14, kButton},
  };
  return d;
}

// The question has an ID, unlike the other labels, because KeepProc replaces its text and colours
// it red when the take had errors. Delete has an ID of its own; KeepProc gives the same answer for
// it and for IDCANCEL, so Escape leads down the same path as Delete. The four edit fields show one
// position in four units.
host::DialogResource KeepTake() {
  host::DialogResource d = Base(IDD_KEEP_TAKE, "Recording finished", 210, 110);
  d.items = {
      {"STATIC", "Recording OK ?", IDC_KEEP_TEXT, 7, 7, 196, 18, kLabel},
      {"STATIC", "Record position:", -1, 7, 28, 80, 10, kLabel},
      {"STATIC", "Samples", -1, 7, 42, 40, 10, kLabel},
      {"EDIT", "", IDC_KEEP_SAMPLES, 50, 40, 70, 13, kEdit},
      {"STATIC", "ms", -1, 125, 42, 20, 10, kLabel},
      {"EDIT", "", IDC_KEEP_MS, 140, 40, 63, 13, kEdit},
      {"STATIC", "SMPTE", -1, 7, 58, 40, 10, kLabel},
      {"EDIT", "", IDC_KEEP_SMPTE, 50, 56, 70, 13, kEdit},
      {"STATIC", "Bars", -1, 125, 58, 20, 10, kLabel},
      {"EDIT", "", IDC_KEEP_BARS, 140, 56, 63, 13, kEdit},
      {"BUTTON", "&Yes", IDOK, 40, 88, 56, 14, kDefault},
      {"BUTTON", "&Delete", IDC_KEEP_DELETE, 114, 88, 56, 14, kButton},
  };
  return d;
}

// InCapsProc fills the empty fields that have IDs. The labels use -1 because no code addresses
// them.
host::DialogResource WaveInCaps() {
  host::DialogResource d = Base(IDD_WAVEIN_CAPS, "Record Capabilities", 220, 140);
  d.items = {
      {"STATIC", "Name:", -1, 7, 7, 50, 10, kLabel},
      {"STATIC", "", IDC_INCAPS_NAME, 60, 7, 150, 10, kLabel},
      {"STATIC", "Version:", -1, 7, 19, 50, 10, kLabel},
      {"STATIC", "", IDC_INCAPS_VERSION, 60, 19, 60, 10, kLabel},
      {"STATIC", "Manufacturer:", -1, 7, 31, 50, 10, kLabel},
      {"STATIC", "", IDC_INCAPS_MANUFACTURER, 60, 31, 40, 10, kLabel},
      {"STATIC", "Product:", -1, 110, 31, 35, 10, kLabel},
      {"STATIC", "", IDC_INCAPS_PRODUCT, 150, 31, 40, 10, kLabel},
      {"STATIC", "11 kHz", -1, 70, 45, 40, 10, kLabel},
      {"STATIC", "22 kHz", -1, 115, 45, 40, 10, kLabel},
      {"STATIC", "44.1 kHz", -1, 160, 45, 40, 10, kLabel},
      {"STATIC", "8 Bit Mono", -1, 7, 57, 60, 10, kLabel},
      {"STATIC", "8 Bit Stereo", -1, 7, 69, 60, 10, kLabel},
      {"STATIC", "16 Bit Mono", -1, 7, 81, 60, 10, kLabel},
      {"STATIC", "16 Bit Stereo", -1, 7, 93, 60, 10, kLabel},
      {"BUTTON", "OK", IDOK, 82, 118, 56, 14, kDefault},
  };
  // Adds the format boxes as a grid that lines up with the labels above. Row 2, column 1 gets ID
  // 131 at x = 75 + 45 = 120 and y = 57 + 24 = 81, which is beside "16 Bit Mono" and below "22
  // kHz". The boxes are disabled because they show what the device can do and are not for
  // clicking.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col)
      d.items.push_back({"BUTTON", "", kInCapsBoxes[row][col], static_cast<short>(75 + 45 * col),
                         static_cast<short>(57 + 12 * row), 12, 10, kCheck | WS_DISABLED});
  return d;
}

}  // namespace

// A later call returns without building anything, so the openers call it without a test of their
// own. The null module given to RegisterDialog matches the null instance that they pass to
// DialogBoxParam.
void EnsureRecordResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::RegisterDialog(nullptr, RecordWindow());
    host::RegisterDialog(nullptr, RecordMulti());
    host::RegisterDialog(nullptr, KeepTake());
    host::RegisterDialog(nullptr, WaveInCaps());
  });
}
