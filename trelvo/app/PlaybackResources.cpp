/*
 * Builds the templates of three dialogs (dithering options, play parameters and playback
 * capabilities) in code and hands them to the host's dialog registry. Each builder makes an empty
 * dialog through Base and then assigns its controls as one list, using the shared style constants.
 * EnsurePlaybackResources is the only entry point and runs the builders once per process, so call
 * it before opening one of these dialogs. The position of a control in its list matters: it sets
 * the tab order and, together with WS_GROUP, which radio buttons belong together.
 */
#include "trelvo/app/PlaybackResources.h"

#include <mutex>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"

namespace {

constexpr DWORD kModal = host::kModalDialogStyle;
// Unlike the control styles below, this holds no WS_VISIBLE.
constexpr DWORD kModeless = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// A child control without this bit is created hidden, so the shorthands below all include it. A
// control that should start hidden has to spell out its style without them.
constexpr DWORD kVisible = WS_VISIBLE;
// An auto radio button clears the others of its group when clicked. A group runs from a control
// with WS_GROUP up to the next one that has it, so the first button of each set adds WS_GROUP, and
// so does the control that follows the set.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | kVisible;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kVisible;
// There is no ES_NUMBER here, so these fields accept any text and the code that reads them has to
// parse it. ES_AUTOHSCROLL lets the text grow wider than the box.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kVisible;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kVisible;
// A group box is only a frame: it takes no tab stop and, despite its name, does not start a radio
// group; only WS_GROUP does.
constexpr DWORD kGroup = BS_GROUPBOX | kVisible;
constexpr DWORD kLabel = SS_LEFT | kVisible;

// The result has no controls yet; the caller fills in items.
host::DialogResource Base(int id, const char* caption, DWORD style, short cx, short cy) {
  return host::MakeDialogResource(id, caption, style, cx, cy);
}

host::DialogResource DitherDialog() {
  host::DialogResource d = Base(IDD_DITHER, "Dithering Options", kModal, 250, 130);
  // Each entry is class, text, id, x, y, width, height and style. The ids of the three modes skip
  // 326, so a mode's id cannot be had by adding its index to 324. The edit field carries WS_GROUP
  // to end the radio group. The frame spans y 7 to 65 and the buttons are 14 apart, so a fourth at
  // y 62 would cross its lower edge. Ids 1 and 2 are the standard IDOK and IDCANCEL, which Enter
  // and Escape also send.
  d.items = {
      {"BUTTON", "Dithering Mode (Realtime Conversion from Float to 16 Bit)", -1, 7, 7, 236, 58, kGroup},
      {"BUTTON", "No Dithering , math. rounding of sample value", 324, 14, 20, 220, 10, kRadio | WS_GROUP},
      {"BUTTON", "Dithering with linear spread noise", 325, 14, 34, 220, 10, kRadio},
      {"BUTTON", "Dithering with triangular spread noise", 327, 14, 48, 220, 10, kRadio},
      {"STATIC", "Dithering Depth in Bits (0.01 ... 16.0)", -1, 7, 76, 150, 10, kLabel},
      {"EDIT", "", 102, 160, 74, 50, 13, kEdit | WS_GROUP},
      {"BUTTON", "&OK", 1, 30, 106, 56, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible},
      {"BUTTON", "&Cancel", 2, 96, 106, 56, 14, kButton},
      {"BUTTON", "&Help", 57670, 162, 106, 56, 14, kButton},
  };
  return d;
}

host::DialogResource PlayDialog() {
  host::DialogResource d = Base(IDD_PLAY_PARAMETER, "Play Parameter", kModeless, 300, 250);
  // There are three radio groups here: the sample rates end at the rate field, the scroll modes at
  // the zoom check box and the scrub modes at the scrub value field, each by WS_GROUP on that
  // control. The 88200 and 96000 buttons lack WS_VISIBLE and WS_TABSTOP, so they stay hidden until
  // code shows them, yet they still belong to the rate group. The height of 80 for the device list
  // includes its dropped part, which is why it reaches past its frame of 35.
  d.items = {
      {"BUTTON", "Samplerate", -1, 5, 5, 140, 82, kGroup},
      {"BUTTON", "11025", IDC_PLAY_RATE_11025, 10, 16, 40, 10, kRadio | WS_GROUP},
      {"BUTTON", "22050", IDC_PLAY_RATE_22050, 10, 28, 40, 10, kRadio},
      {"BUTTON", "32000", IDC_PLAY_RATE_32000, 10, 40, 40, 10, kRadio},
      {"BUTTON", "44100", IDC_PLAY_RATE_44100, 55, 16, 40, 10, kRadio},
      {"BUTTON", "48000", IDC_PLAY_RATE_48000, 55, 28, 40, 10, kRadio},
      {"BUTTON", "88200", IDC_PLAY_RATE_88200, 55, 40, 40, 10, BS_AUTORADIOBUTTON},
      {"BUTTON", "96000", IDC_PLAY_RATE_96000, 100, 40, 40, 10, BS_AUTORADIOBUTTON},
      {"EDIT", "", IDC_PLAY_RATE_EDIT, 100, 14, 40, 13, kEdit | WS_GROUP},
      {TRACKBAR_CLASS, "", IDC_PLAY_RATE_SLIDER, 10, 56, 130, 16, TBS_HORZ | WS_TABSTOP | kVisible},
      {"BUTTON", "Device", -1, 150, 5, 145, 35, kGroup},
      {"COMBOBOX", "", IDC_PLAY_DEVICE, 155, 16, 110, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible},
      {"BUTTON", "?", IDC_PLAY_DEVICE_CAPS, 270, 16, 20, 13, kButton},
      {"BUTTON", "Autoscroll", -1, 150, 45, 145, 42, kGroup},
      {"BUTTON", "active", IDC_PLAY_AUTOSCROLL, 155, 56, 50, 10, kCheck},
      {"BUTTON", "soft", IDC_PLAY_SCROLL_SOFT, 210, 56, 35, 10, kRadio | WS_GROUP},
      {"BUTTON", "Page", IDC_PLAY_SCROLL_PAGE, 250, 56, 35, 10, kRadio},
      {"BUTTON", "active for Zoom <1s", IDC_PLAY_SCROLL_ZOOM, 155, 70, 100, 10, kCheck | WS_GROUP},
      {"BUTTON", "Scrubbing", -1, 5, 92, 290, 30, kGroup},
      {"BUTTON", "numeric 0", IDC_PLAY_SCRUB_NUMERIC, 10, 104, 50, 10, kRadio | WS_GROUP},
      {"BUTTON", "Absolut", IDC_PLAY_SCRUB_ABSOLUTE, 65, 104, 45, 10, kRadio},
      {"BUTTON", "Jogging", IDC_PLAY_SCRUB_JOGGING, 115, 104, 45, 10, kRadio},
      {"BUTTON", "Two speed", IDC_PLAY_SCRUB_TWO_SPEED, 165, 104, 55, 10, kRadio},
      {"EDIT", "", IDC_PLAY_SCRUB_VALUE, 230, 102, 55, 13, kEdit | WS_GROUP},
      {"BUTTON", "Varipitch", -1, 5, 127, 290, 92, kGroup},
      {"BUTTON", "active", IDC_PLAY_VARIPITCH, 10, 139, 50, 10, kCheck},
      {"STATIC", "Pitch", -1, 70, 139, 40, 10, kLabel},
      {"EDIT", "", IDC_PLAY_PITCH, 110, 137, 60, 13, kEdit},
      {"STATIC", "Halftones", -1, 180, 139, 45, 10, kLabel},
      {"EDIT", "", IDC_PLAY_HALFTONES, 230, 137, 55, 13, kEdit},
      {"STATIC", "Internal rate", -1, 10, 157, 55, 10, kLabel},
      {"EDIT", "", IDC_PLAY_INTERNAL_RATE, 70, 155, 50, 13, kEdit},
      {"STATIC", "BPM orig", -1, 130, 157, 40, 10, kLabel},
      {"EDIT", "", IDC_PLAY_BPM_ORIG, 170, 155, 45, 13, kEdit},
      {"STATIC", "BPM out", -1, 220, 157, 30, 10, kLabel},
      {"EDIT", "", IDC_PLAY_BPM_OUT, 250, 155, 40, 13, kEdit},
      {TRACKBAR_CLASS, "", IDC_PLAY_PITCH_SLIDER, 10, 177, 280, 16, TBS_HORZ | WS_TABSTOP | kVisible},
      {"BUTTON", "Play ", IDC_PLAY_PLAY, 40, 228, 60, 14, kButton},
      {"BUTTON", "Play Loop", IDC_PLAY_LOOP, 120, 228, 60, 14, kButton},
      {"BUTTON", "Stop", IDC_PLAY_STOP, 200, 228, 60, 14, kButton},
  };
  return d;
}

host::DialogResource CapsDialog() {
  host::DialogResource d = Base(IDD_WAVEOUT_CAPS, "playback Capabilities", kModal, 260, 190);
  // The check boxes are WS_DISABLED because they only display what the device can do. A format's
  // offset is 4 times the rate's index, plus 2 for 16 bit, plus 1 for stereo: 22.05 kHz stereo 16
  // bit is 4 + 2 + 1 = 7. This is also the bit order of the WAVE_FORMAT flags in dwFormats of
  // WAVEOUTCAPS, so keep the offsets when moving a box. Mono stands at x 12 and stereo at x 130,
  // each pair 10 lower than the last.
  d.items = {
      {"STATIC", "Name:", -1, 7, 7, 50, 10, kLabel},
      {"STATIC", "", IDC_CAPS_NAME, 60, 7, 190, 10, kLabel},
      {"STATIC", "Version:", -1, 7, 19, 50, 10, kLabel},
      {"STATIC", "", IDC_CAPS_VERSION, 60, 19, 60, 10, kLabel},
      {"STATIC", "Manufacturer:", -1, 7, 31, 50, 10, kLabel},
      {"STATIC", "", IDC_CAPS_MANUFACTURER, 60, 31, 60, 10, kLabel},
      {"STATIC", "Product:", -1, 130, 31, 40, 10, kLabel},
      {"STATIC", "", IDC_CAPS_PRODUCT, 175, 31, 60, 10, kLabel},
      {"BUTTON", "Formats", -1, 7, 45, 246, 70, kGroup},
      {"BUTTON", "11.025 kHz Mono 8 Bit", IDC_CAPS_FORMAT_FIRST + 0, 12, 56, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "11.025 kHz Stereo 8 Bit", IDC_CAPS_FORMAT_FIRST + 1, 130, 56, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "11.025 kHz Mono 16 Bit", IDC_CAPS_FORMAT_FIRST + 2, 12, 66, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "11.025 kHz Stereo 16 Bit", IDC_CAPS_FORMAT_FIRST + 3, 130, 66, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "22.05 kHz Mono 8 Bit", IDC_CAPS_FORMAT_FIRST + 4, 12, 76, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "22.05 kHz Stereo 8 Bit", IDC_CAPS_FORMAT_FIRST + 5, 130, 76, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "22.05 kHz Mono 16 Bit", IDC_CAPS_FORMAT_FIRST + 6, 12, 86, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "22.05 kHz Stereo 16 Bit", IDC_CAPS_FORMAT_FIRST + 7, 130, 86, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "44.1 kHz Mono 8 Bit", IDC_CAPS_FORMAT_FIRST + 8, 12, 96, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "44.1 kHz Stereo 8 Bit", IDC_CAPS_FORMAT_FIRST + 9, 130, 96, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "44.1 kHz Mono 16 Bit", IDC_CAPS_FORMAT_FIRST + 10, 12, 106, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "44.1 kHz Stereo 16 Bit", IDC_CAPS_FORMAT_FIRST + 11, 130, 106, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "Support", -1, 7, 120, 246, 45, kGroup},
      {"BUTTON", "Pitch Control", IDC_CAPS_PITCH, 12, 131, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "Playback rate", IDC_CAPS_RATE, 130, 131, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "Synchron", IDC_CAPS_SYNC, 12, 141, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "Volume Control", IDC_CAPS_VOLUME, 130, 141, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "L/R Volume Control", IDC_CAPS_LR_VOLUME, 12, 151, 115, 10, kCheck | WS_DISABLED},
      {"BUTTON", "OK", 1, 102, 170, 56, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible},
  };
  return d;
}

}  // namespace

void EnsurePlaybackResources() {
  static std::once_flag once;
  // Later calls return at once, and a thread that arrives during the first call waits until all
  // three dialogs are registered. If a registration throws, the flag stays unset and the next call
  // starts again with the first dialog.
  std::call_once(once, [] {
    host::RegisterDialog(nullptr, DitherDialog());
    host::RegisterDialog(nullptr, PlayDialog());
    host::RegisterDialog(nullptr, CapsDialog());
  });
}
