/*
 * Builds and runs the modal dialog that edits the MIDI clock, time-code, offset and chase
 * settings, for a project or for the program alone. RunSyncDialog loads the project's settings,
 * takes a snapshot, shows the dialog and reopens the MIDI ports that Init closed. Init copies
 * g_Settings, g_Sync and the sync flags into the controls. While the dialog is open only controls
 * change; OK lets Apply write everything back at once, Cancel puts the snapshot back. Frame rates
 * travel as an index 0 to 4 shared by the radio buttons, their texts and the format table.
 */
#include "trelvo/engine/SyncDialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Vexio35/Timecode.h"
#include "Vexio35/Vexio35.h"
#include "host/mm/Midi.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SmpteFields.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr DWORD kModal = host::kModalDialogStyle;
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kVisible;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | kVisible;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kVisible;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible;
constexpr DWORD kGroup = BS_GROUPBOX | kVisible;
constexpr DWORD kLabel = SS_LEFT | kVisible;
// Inverse of the "sample exact" check box: the bit is set when the box is cleared.
constexpr DWORD kFlags2CountBuffers = 0x2000000;
// The only check box of each mode: checking one clears the others.
constexpr int kModeBoxes[] = {IDC_SYNC_CLOCK_IN_ACTIVE, IDC_SYNC_CLOCK_OUT_ACTIVE, IDC_SYNC_MTC_IN_ACTIVE,
                              IDC_SYNC_MTC_OUT_ACTIVE};
// Pairs each check box with its sync flag. Init and Apply both walk this table, so a new entry is
// shown and stored without further code.
const struct {
  int box;
  DWORD flag;
} kFlagBoxes[] = {
    {IDC_SYNC_CLOCK_IN_ACTIVE, SYNCF_CLOCK_IN},   {IDC_SYNC_CLOCK_OUT_ACTIVE, SYNCF_CLOCK_OUT},
    {IDC_SYNC_MTC_IN_ACTIVE, SYNCF_MTC_IN},       {IDC_SYNC_MTC_OUT_ACTIVE, SYNCF_MTC_OUT},
    {IDC_SYNC_CHASE_LOCK, SYNCF_CHASE_LOCK},      {IDC_SYNC_HARDWARE_PITCH, SYNCF_HARDWARE_PITCH},
    {IDC_SYNC_CARRIED, SYNCF_CARRIED},
};
// The position is the rate index, so the order must match kFormats in SyncFormatOfRateIndex: non
// drop at 2, drop at 3.
const char* const kRateTexts[] = {"24 Frames/s", "25 Frames/s", "29.97 Frames/s non drop", "29.97 Frames/s drop",
                                  "30 Frames/s "};

// Registers the template under its id, which RunSyncDialog then passes to DialogBoxParam. The once
// flag keeps later openings from registering it again.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::DialogResource d = host::MakeDialogResource(IDD_SYNCHRONIZATION, "Synchronization", kModal, 330, 250);
    // Two controls lack WS_VISIBLE on purpose of use: the media input list, which lies on the same
    // place as the time-code input list, and the carried box. Init still fills them and Apply
    // still reads them, so their settings pass through OK unchanged. WS_GROUP on the first rate
    // button and on the ms field bounds the radio group; without it the automatic radio buttons
    // would not clear just each other.
    d.items = {
        {"BUTTON", "MIDI Clock", -1, 5, 5, 158, 72, kGroup},
        {"BUTTON", "MC Input active", IDC_SYNC_CLOCK_IN_ACTIVE, 10, 16, 90, 10, kCheck},
        {"COMBOBOX", "", IDC_SYNC_CLOCK_IN, 10, 28, 100, 80, kCombo},
        {"STATIC", "BPM:", -1, 115, 30, 20, 10, kLabel},
        {"EDIT", "", IDC_SYNC_CLOCK_IN_BPM, 135, 28, 24, 13, kEdit},
        {"BUTTON", "MC Output active", IDC_SYNC_CLOCK_OUT_ACTIVE, 10, 46, 90, 10, kCheck},
        {"COMBOBOX", "", IDC_SYNC_CLOCK_OUT, 10, 58, 100, 80, kCombo},
        {"STATIC", "BPM:", -1, 115, 60, 20, 10, kLabel},
        {"EDIT", "", IDC_SYNC_CLOCK_OUT_BPM, 135, 58, 24, 13, kEdit},
        {"BUTTON", "MIDI Time Code", -1, 167, 5, 158, 72, kGroup},
        {"BUTTON", "MTC Input active", IDC_SYNC_MTC_IN_ACTIVE, 172, 16, 90, 10, kCheck},
        {"COMBOBOX", "", IDC_SYNC_MTC_IN, 172, 28, 148, 80, kCombo},
        {"BUTTON", "MTC Output active", IDC_SYNC_MTC_OUT_ACTIVE, 172, 46, 90, 10, kCheck},
        {"COMBOBOX", "", IDC_SYNC_MTC_OUT, 172, 58, 148, 80, kCombo},
        {"COMBOBOX", "", IDC_SYNC_MEDIA_IN, 172, 28, 148, 80, CBS_DROPDOWNLIST | WS_VSCROLL},
        {"BUTTON", "Frame rate", -1, 5, 80, 158, 72, kGroup},
        {"BUTTON", kRateTexts[0], IDC_SYNC_RATE_FIRST, 10, 91, 140, 10, kRadio | WS_GROUP},
        {"BUTTON", kRateTexts[1], IDC_SYNC_RATE_FIRST + 1, 10, 102, 140, 10, kRadio},
        {"BUTTON", kRateTexts[2], IDC_SYNC_RATE_FIRST + 2, 10, 113, 140, 10, kRadio},
        {"BUTTON", kRateTexts[3], IDC_SYNC_RATE_FIRST + 3, 10, 124, 140, 10, kRadio},
        {"BUTTON", kRateTexts[4], IDC_SYNC_RATE_FIRST + 4, 10, 135, 140, 10, kRadio},
        {"BUTTON", "Offset", -1, 167, 80, 158, 72, kGroup},
        {"STATIC", "ms:", -1, 172, 93, 30, 10, kLabel},
        {"EDIT", "", IDC_SYNC_OFFSET_MS, 205, 91, 60, 13, kEdit | WS_GROUP},
        {"STATIC", "Time:", -1, 172, 111, 30, 10, kLabel},
        {"EDIT", "", IDC_SYNC_OFFSET_TIME, 205, 109, 60, 13, kEdit},
        {"STATIC", "Correction ms:", -1, 172, 129, 50, 10, kLabel},
        {"EDIT", "", IDC_SYNC_CORRECTION, 225, 127, 40, 13, kEdit},
        {UPDOWN_CLASS, "", IDC_SYNC_CORRECTION_SPIN, 265, 127, 10, 13, kVisible},
        {"BUTTON", "Chase lock", -1, 5, 155, 158, 60, kGroup},
        {"BUTTON", "Active", IDC_SYNC_CHASE_LOCK, 10, 166, 60, 10, kCheck},
        {"STATIC", "Sync\nVelocity:", -1, 75, 164, 40, 20, kLabel},
        {"EDIT", "", IDC_SYNC_FOLLOW_GAIN, 118, 166, 40, 13, kEdit},
        {"BUTTON", "Hardware pitch", IDC_SYNC_HARDWARE_PITCH, 10, 184, 90, 10, kCheck},
        {"BUTTON", "", IDC_SYNC_CARRIED, 10, 198, 90, 10, BS_AUTOCHECKBOX},
        {"STATIC", "Preroll frames:", -1, 172, 166, 60, 10, kLabel},
        {"EDIT", "", IDC_SYNC_PREROLL, 235, 164, 40, 13, kEdit},
        {"STATIC", "Speed factor:", -1, 172, 184, 60, 10, kLabel},
        {"EDIT", "", IDC_SYNC_SPEED_FACTOR, 235, 182, 60, 13, kEdit},
        {"BUTTON", "Use sample exact reference clock", IDC_SYNC_SAMPLE_EXACT, 172, 200, 150, 10, kCheck},
        {"BUTTON", "OK", IDOK, 100, 228, 56, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible},
        {"BUTTON", "Cancel", IDCANCEL, 170, 228, 56, 14, BS_PUSHBUTTON | WS_TABSTOP | kVisible},
    };
    host::RegisterDialog(nullptr, d);
  });
}

// What Cancel restores.
struct SavedSettings {
  // Save fills this struct by position, so the members must stay in the order of its initializer;
  // two swapped LONGs would compile without a word.
  DWORD flags;
  LONG bpm, outBpm, preroll, offset, correction, format, midiIn, midiOut, smpteIn, smpteOut, mediaIn;
  double fx, fx2;
  SyncState state;
};
// Must run before Init, which closes MIDI sync, so that the copy of g_Sync holds the state from
// before the dialog.
SavedSettings Save() {
  const ProgramSettings& s = g_Settings;
  return {GetSyncFlags(), s.SyncBPM,     s.SyncOutBPM,  s.SyncPreRollFrames, s.SyncSMPTEOffset,
          s.SyncSMPTEOffsetCorrection,  s.SyncSMPTEType, s.SyncMidiIn,       s.SyncMidiOut,
          s.SyncSMPTEIn, s.SyncSMPTEOut, s.SyncMediaIn, s.SyncFX, s.SyncFX2, g_Sync};
}
// Writes back every member of the snapshot, g_Sync as a whole. A setting that Apply newly changes
// needs no entry here, since Cancel never follows Apply; one changed while the dialog is open
// does.
void Restore(const SavedSettings& v) {
  ProgramSettings& s = g_Settings;
  SetSyncFlags(v.flags);
  s.SyncBPM = v.bpm;
  s.SyncOutBPM = v.outBpm;
  s.SyncPreRollFrames = v.preroll;
  s.SyncSMPTEOffset = v.offset;
  s.SyncSMPTEOffsetCorrection = v.correction;
  s.SyncSMPTEType = v.format;
  s.SyncMidiIn = v.midiIn;
  s.SyncMidiOut = v.midiOut;
  s.SyncSMPTEIn = v.smpteIn;
  s.SyncSMPTEOut = v.smpteOut;
  s.SyncMediaIn = v.mediaIn;
  s.SyncFX = v.fx;
  s.SyncFX2 = v.fx2;
  g_Sync = v.state;
}

// Lives on the stack of RunSyncDialog, which outlasts the modal dialog. The project may be null;
// then only the program-wide settings are edited.
struct DialogContext {
  ProjektInfo* project;
  SavedSettings saved;
};

// The format must hold exactly one floating-point conversion. Whole numbers come through as
// doubles too and are printed with "%.0f".
void SetText(HWND d, int id, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  SetDlgItemText(d, id, text);
}
// Reads the leading number of the field: "12abc" gives 12, an empty field or plain text gives 0.
// Callers clamp or replace the result.
double GetNumber(HWND d, int id) {
  char text[64] = {};
  GetDlgItemText(d, id, text, sizeof text);
  return std::atof(text);
}

// Index of the checked rate button; with none checked it is 1 (25 frames/s), the same fallback as
// in the two format conversions below.
int CheckedRate(HWND d) {
  for (int i = 0; i < 5; ++i)
    if (IsDlgButtonChecked(d, IDC_SYNC_RATE_FIRST + i) == BST_CHECKED) return i;
  return 1;
}

// The offset as a time code at the radio's frame rate, and back.
void ShowOffsetTime(HWND d) {
  // The ms field is the master and the time field only a view of it, so a change of rate alters
  // the shown frames but not the offset.
  const LONG format = SyncFormatOfRateIndex(CheckedRate(d));
  const Timecode c = MsToTimecode(GetNumber(d, IDC_SYNC_OFFSET_MS), format);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", c.hours, c.minutes, c.seconds, c.frames);
  SetDlgItemText(d, IDC_SYNC_OFFSET_TIME, text);
}
void TakeOffsetTime(HWND d) {
  char text[32] = {};
  GetDlgItemText(d, IDC_SYNC_OFFSET_TIME, text, sizeof text);
  int h = 0, m = 0, s = 0, f = 0;
  // All four numbers must be there and in range, which also makes the narrowing casts below
  // lossless. "1:2:3:4" is accepted without leading zeros; "1:2:3" yields only three values, so
  // the time field is rewritten from the ms field.
  if (std::sscanf(text, "%d:%d:%d:%d", &h, &m, &s, &f) != 4 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 ||
      f < 0 || f > 29) {
    ShowOffsetTime(d);
    return;
  }
  const Timecode c{static_cast<BYTE>(h), static_cast<BYTE>(m), static_cast<BYTE>(s), static_cast<WORD>(f)};
  SetText(d, IDC_SYNC_OFFSET_MS, "%.0f", TimecodeToMs(c, SyncFormatOfRateIndex(CheckedRate(d))));
}

// Fills the port lists so that an entry's position is its device number; Selected relies on this
// when it reads the choice back.
void FillPorts(HWND d) {
  MIDIINCAPS in{};
  MIDIOUTCAPS out{};
  for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
    // A device that gives no name still gets an empty entry, else all later devices would move up
    // by one and be stored under a wrong number.
    if (midiInGetDevCaps(i, &in, sizeof in) != MMSYSERR_NOERROR) in.szPname[0] = '\0';
    for (int id : {IDC_SYNC_CLOCK_IN, IDC_SYNC_MTC_IN, IDC_SYNC_MEDIA_IN})
      SendDlgItemMessage(d, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(in.szPname));
  }
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    if (midiOutGetDevCaps(i, &out, sizeof out) != MMSYSERR_NOERROR) out.szPname[0] = '\0';
    for (int id : {IDC_SYNC_CLOCK_OUT, IDC_SYNC_MTC_OUT})
      SendDlgItemMessage(d, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(out.szPname));
  }
  const struct {
    int id;
    LONG device;
  } selected[] = {{IDC_SYNC_CLOCK_IN, g_Settings.SyncMidiIn},   {IDC_SYNC_MTC_IN, g_Settings.SyncSMPTEIn},
                  {IDC_SYNC_MEDIA_IN, g_Settings.SyncMediaIn},  {IDC_SYNC_CLOCK_OUT, g_Settings.SyncMidiOut},
                  {IDC_SYNC_MTC_OUT, g_Settings.SyncSMPTEOut}};
  // A stored number beyond the list leaves the box without a selection, and Selected then keeps
  // that number.
  for (const auto& s : selected) SendDlgItemMessage(d, s.id, CB_SETCURSEL, static_cast<WPARAM>(s.device), 0);
}

// Loads the controls. The ports are closed first and stay closed until RunSyncDialog opens them
// again with whatever settings are then in force.
void Init(HWND d, DialogContext* c) {
  CloseMidiSync();
  FillPorts(d);
  char title[400];
  std::snprintf(title, sizeof title, "Synchronization - %s", c->project ? c->project->pi_Name : "");
  SetWindowText(d, title);
  // The rate button and the ms field must both be set before ShowOffsetTime, which reads them to
  // build the time text.
  CheckDlgButton(d, IDC_SYNC_RATE_FIRST + SyncRateIndexOfFormat(g_Settings.SyncSMPTEType), BST_CHECKED);
  for (const auto& b : kFlagBoxes)
    CheckDlgButton(d, b.box, (GetSyncFlags() & b.flag) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, IDC_SYNC_SAMPLE_EXACT, (g_Settings.Flags2 & kFlags2CountBuffers) ? BST_UNCHECKED : BST_CHECKED);
  // The offset is shown without its correction.
  SetText(d, IDC_SYNC_OFFSET_MS, "%.0f", g_Settings.SyncSMPTEOffset - g_Settings.SyncSMPTEOffsetCorrection);
  ShowOffsetTime(d);
  // The same limits as the clamp in Apply.
  SendDlgItemMessage(d, IDC_SYNC_CORRECTION_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(-999), 999);
  SendDlgItemMessage(d, IDC_SYNC_CORRECTION_SPIN, UDM_SETPOS32, 0, g_Settings.SyncSMPTEOffsetCorrection);
  SetText(d, IDC_SYNC_CORRECTION, "%.0f", g_Settings.SyncSMPTEOffsetCorrection);
  // A stored tempo of 0 is shown as 120, so OK then stores 120.
  SetText(d, IDC_SYNC_CLOCK_IN_BPM, "%.0f", g_Settings.SyncBPM ? g_Settings.SyncBPM : 120);
  SetText(d, IDC_SYNC_CLOCK_OUT_BPM, "%.0f", g_Settings.SyncOutBPM ? g_Settings.SyncOutBPM : 120);
  SetText(d, IDC_SYNC_SPEED_FACTOR, "%f", g_Settings.SyncFX != 0.0 ? g_Settings.SyncFX : 1.0);
  SetText(d, IDC_SYNC_PREROLL, "%.0f", g_Settings.SyncPreRollFrames);
  SetText(d, IDC_SYNC_FOLLOW_GAIN, "%.0f", g_Sync.ss_FollowGain ? g_Sync.ss_FollowGain : 100);
}

// CB_GETCURSEL gives -1 when nothing is selected; the current setting is kept then, so a device
// that is absent for now is not lost.
LONG Selected(HWND d, int id, LONG current) {
  const LRESULT i = SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0);
  return i >= 0 ? static_cast<LONG>(i) : current;
}

// The bounds are compared as doubles before the cast, so an entry such as 1e12 gives the upper
// bound instead of overflowing a LONG. Fractions are cut: 120.9 becomes 120.
LONG Clamp(double v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : static_cast<LONG>(v); }

// Moves the controls into g_Settings, g_Sync and, if there is one, the project. The order counts:
// the rate comes before the frame rate derived from it, the correction before the offset that
// includes it, and the project's record last, once the values are final.
void Apply(HWND d, DialogContext* c) {
  ProgramSettings& s = g_Settings;
  // Devices.
  s.SyncMidiIn = Selected(d, IDC_SYNC_CLOCK_IN, s.SyncMidiIn);
  s.SyncSMPTEIn = Selected(d, IDC_SYNC_MTC_IN, s.SyncSMPTEIn);
  s.SyncMediaIn = Selected(d, IDC_SYNC_MEDIA_IN, s.SyncMediaIn);
  s.SyncMidiOut = Selected(d, IDC_SYNC_CLOCK_OUT, s.SyncMidiOut);
  s.SyncSMPTEOut = Selected(d, IDC_SYNC_MTC_OUT, s.SyncSMPTEOut);
  // Flags; the card's own time-code input stays chosen when it was.
  DWORD flags = GetSyncFlags();
  // The card bits have no check box, so they are remembered here, cleared below and set again only
  // if time-code input is still on.
  const DWORD card = flags & (SYNCF_CARD_MTC_A | SYNCF_CARD_MTC_B);
  for (const auto& b : kFlagBoxes) {
    if (IsDlgButtonChecked(d, b.box) == BST_CHECKED)
      flags |= b.flag;
    else
      flags &= ~b.flag;
  }
  flags &= ~static_cast<DWORD>(SYNCF_CARD_MTC_A | SYNCF_CARD_MTC_B);
  // With the card chosen, its own MIDI input replaces the selection from the list. Only the first
  // 13 characters are compared, so a name with a suffix matches too; without a match the selection
  // from the list stands.
  if (card && (flags & SYNCF_MTC_IN)) {
    flags |= card;
    MIDIINCAPS caps{};
    for (UINT i = 0; i < midiInGetNumDevs(); ++i)
      if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
          std::strncmp(caps.szPname, "Antex SC-2000", 13) == 0) {
        s.SyncSMPTEIn = static_cast<LONG>(i);
        break;
      }
  }
  SetSyncFlags(flags);
  // Frame rate.
  const int rate = CheckedRate(d);
  s.SyncSMPTEType = SyncFormatOfRateIndex(rate);
  g_Sync.ss_RateIndex = static_cast<SHORT>(rate);
  const LONG fps = TimecodeFramesPerSecond(s.SyncSMPTEType);
  // The program-wide frame rate follows the choice, except when the project shows its time in the
  // TF_SMPTE_MS format.
  if (!c->project || c->project->pi_TimeFormat != TF_SMPTE_MS) GlobalSmpteFrameRate() = fps;
  // Values.
  s.SyncBPM = Clamp(GetNumber(d, IDC_SYNC_CLOCK_IN_BPM), 0, 999);
  s.SyncOutBPM = Clamp(GetNumber(d, IDC_SYNC_CLOCK_OUT_BPM), 0, 999);
  s.SyncPreRollFrames = Clamp(GetNumber(d, IDC_SYNC_PREROLL), 0, 30000);
  // The lower bound is 1 because Init shows 0 as 100; the upper bound fits a SHORT.
  g_Sync.ss_FollowGain = static_cast<SHORT>(Clamp(GetNumber(d, IDC_SYNC_FOLLOW_GAIN), 1, 20000));
  const double fx = GetNumber(d, IDC_SYNC_SPEED_FACTOR);
  // Zero, negative or unreadable input becomes 1, so the stored factor is positive.
  s.SyncFX = fx > 0.0 ? fx : 1.0;
  g_Sync.ss_Carried16 = 96;
  g_Sync.ss_PreloadMs = 4000;
  // 120 BPM gives 192; a tempo of 0 counts as 120 here as well.
  g_Sync.ss_StartClock = static_cast<LONG>((s.SyncBPM ? s.SyncBPM : 120) * 1.6);
  g_Sync.ss_StartSample = 0;
  s.SyncSMPTEOffsetCorrection = Clamp(GetNumber(d, IDC_SYNC_CORRECTION), -999, 999);
  // The field holds the offset without the correction, the setting holds the sum. With 1000 in the
  // field and a correction of -20, 980 is stored, and the next Init shows 980 + 20 = 1000 again.
  // The limit is 24 hours either way, before the correction is added.
  s.SyncSMPTEOffset = Clamp(GetNumber(d, IDC_SYNC_OFFSET_MS), -86400000, 86400000) + s.SyncSMPTEOffsetCorrection;
  // Into the project's record.
  if (ProjektInfo* p = c->project) {
    // Computed in double, since rate times ms soon exceeds 32 bits. At 44100 Hz an offset of 980
    // ms is 43218 samples.
    g_Sync.ss_OffsetSamples = static_cast<LONGLONG>(p->pi_Rate * static_cast<double>(s.SyncSMPTEOffset) * 0.001);
    CopySyncSettingsToProject(p);
    const LONG f = p->pi_TimeFormat;
    // Only a project that already shows one of these formats is switched to the new rate; others
    // keep their display. The range test needs the TF_SMPTE_24 to TF_SMPTE_30 constants to stay
    // together.
    if (f == 3 || (f >= TF_SMPTE_24 && f <= TF_SMPTE_30)) {
      switch (s.SyncSMPTEType) {
        case SYNC_FORMAT_24: p->pi_TimeFormat = TF_SMPTE_24; break;
        case SYNC_FORMAT_25: p->pi_TimeFormat = TF_SMPTE_25; break;
        case SYNC_FORMAT_2997_DROP: p->pi_TimeFormat = TF_SMPTE_2997_DROP; break;
        case SYNC_FORMAT_2997: p->pi_TimeFormat = TF_SMPTE_2997; break;
        default: p->pi_TimeFormat = TF_SMPTE_30; break;
      }
    }
  }
  GlobalSmpteOffset() = s.SyncSMPTEOffset;
  // The reference clock.
  const bool exact = IsDlgButtonChecked(d, IDC_SYNC_SAMPLE_EXACT) == BST_CHECKED;
  if (exact)
    s.Flags2 &= ~kFlags2CountBuffers;
  else
    s.Flags2 |= kFlags2CountBuffers;
  DLLSetReferenceClock(exact ? 1 : 0);
}

// Returns TRUE for what it handles and FALSE to leave the rest to the dialog manager.
INT_PTR CALLBACK SyncDialogProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<DialogContext*>(GetWindowLongPtr(d, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtr(d, DWLP_USER, lParam);
      // Takes lParam because c was read above, before the pointer was stored. It is stored before
      // Init since setting the fields already sends WM_COMMAND back to this procedure.
      Init(d, reinterpret_cast<DialogContext*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      // Commands can arrive before WM_INITDIALOG has stored the context.
      if (!c) return FALSE;
      if (id == IDOK) {
        Apply(d, c);
        EndDialog(d, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        Restore(c->saved);
        EndDialog(d, IDCANCEL);
        return TRUE;
      }
      for (int box : kModeBoxes) {
        // An automatic check box has already toggled when BN_CLICKED arrives, so this tests the
        // new state. Clearing a box touches no other, which means all four modes may be off.
        if (id != box || code != BN_CLICKED || IsDlgButtonChecked(d, box) != BST_CHECKED) continue;
        for (int other : kModeBoxes)
          if (other != box) CheckDlgButton(d, other, BST_UNCHECKED);
        return TRUE;
      }
      if (id >= IDC_SYNC_RATE_FIRST && id < IDC_SYNC_RATE_FIRST + 5 && code == BN_CLICKED) {
        ShowOffsetTime(d);
        return TRUE;
      }
      if (id == IDC_SYNC_OFFSET_MS && code == EN_KILLFOCUS) {
        ShowOffsetTime(d);
        return TRUE;
      }
      // Apply reads only the ms field, so a typed time counts once it has been converted here.
      if (id == IDC_SYNC_OFFSET_TIME && code == EN_KILLFOCUS) {
        TakeOffsetTime(d);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// An index outside 0 to 4 gives the 25 frames/s format.
LONG SyncFormatOfRateIndex(int index) {
  static const LONG kFormats[] = {SYNC_FORMAT_24, SYNC_FORMAT_25, SYNC_FORMAT_2997, SYNC_FORMAT_2997_DROP,
                                  SYNC_FORMAT_30};
  return index >= 0 && index < 5 ? kFormats[index] : SYNC_FORMAT_25;
}

// Searches through SyncFormatOfRateIndex, so both directions share one table. An unknown format
// gives 1, which maps back to 25 frames/s.
int SyncRateIndexOfFormat(LONG format) {
  for (int i = 0; i < 5; ++i)
    if (SyncFormatOfRateIndex(i) == format) return i;
  return 1;
}

INT_PTR RunSyncDialog(ProjektInfo* project) {
  RegisterTemplate();
  // Comes before Save, so Cancel returns to the project's settings as selected here.
  if (project) SelectSyncSettings(project, 0);
  DialogContext context{project, Save()};
  const INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SYNCHRONIZATION), GetMainFrameWindow(), SyncDialogProc,
                                   reinterpret_cast<LPARAM>(&context));
  // Runs after OK and Cancel alike, when Apply or Restore has finished with the settings.
  OpenMidiSync();
  return r;
}
