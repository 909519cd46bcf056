/*
 * Runs the record window, the multitrack dialog, the keep question and the capabilities dialog,
 * with the time arithmetic they show. The first two are modal: their state lives on the opener's
 * stack, and gRec and gMulti point to it meanwhile. A window take drives record unit 0 itself,
 * from open, attach, prepare and start to stop, flush, keep question, finalise and close; a VIP
 * take with the object option goes through StartRecording and StopRecording. UpdateRecordDialogs
 * brings the progress of a take to the open dialog and ends the take when its length or the space
 * is used up.
 */
#include "trelvo/engine/RecordDialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Memory.h"
#include "host/gdi/DeviceContext.h"
#include "host/user/Draw.h"
#include "host/mm/WaveIn.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/FileDialogs.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordBuffers.h"
#include "trelvo/engine/RecordCache.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordDialogResources.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// A rate's position here is its index for RecordRateIndex and RecordRateOfIndex. Both fall back to
// 44100, which is index 2, so that entry must keep its place. Both also have the count 6 written
// out, so a new rate needs a change there too.
constexpr LONG kRates[] = {22050, 32000, 44100, 48000, 88200, 96000};
// Option word bits of the record window.
constexpr DWORD kOptPunch = 0x4;
constexpr DWORD kOptPlayback = 0x200;
constexpr DWORD kOptVipObjects = 0x400;
constexpr DWORD kOptWaveFormat = 0x800;
constexpr DWORD kOptPreload = 0x4000;
constexpr DWORD kOptResample = 0x800000;
constexpr DWORD kOptFloat = 0x1000000;
constexpr DWORD kFlags2NoOverwriteQuestion = 0x200000;
constexpr DWORD kFlags3Monitor = 0x2;
constexpr DWORD kFlags3NoDeleteQuestion = 0x4;
// An inverted option: the set bit means that the object is not updated, so the check box shows the
// opposite of the bit.
constexpr DWORD kFlags3NoObjectUpdate = 0x10000000;

// These numbers are also stored in g_Settings.RecordMono and index the table in SetInput.
// Renumbering them would change the meaning of saved settings and of the track mapping.
enum : LONG { INPUT_MONO = 0, INPUT_STEREO_LR = 1, INPUT_STEREO = 2, INPUT_LEFT = 3, INPUT_RIGHT = 4 };
// The values are the list positions in the format box and the index into the names of
// ShowFormatInfo, so ShowAll has to add the entries in this order.
enum : LONG { FORMAT_WAVE = 0, FORMAT_MP3 = 1, FORMAT_MPG = 2, FORMAT_RAM_WAVE = 3 };

// The record window's state.
struct Rec {
  HWND hwnd = nullptr;
  ProjektInfo* project = nullptr;
  LONG rateIndex = 2;
  LONG rate = 44100;
  LONG input = INPUT_STEREO;
  LONG storage = 0;  // 0 hard disk, 1 RAM
  LONG format = FORMAT_WAVE;
  LONG track = -1;  // the current armed track of a VIP
  // Set while a start waits for the external master. The first UpdateRecordDialogs call or a stop
  // clears it.
  int waiting = 0;
  LONG recordedMs = 0;
  // Bytes the take file already held when the take was opened, taken from ru_WriteOffset. It does
  // not grow with the recording; recordedMs covers that part.
  LONGLONG bytesInFile = 0;
  // The number the next marker gets, so the last one set is markerNo - 1.
  LONG markerNo = 1;
  // The entries made by the last marker, kept so that they can be renamed while the name is typed.
  // Places 0 and 1 are for take files, place 2 is for the VIP.
  PlayListEntry* lastMarker[3] = {};
  ProjektInfo* lastMarkerProject[3] = {};
  LONG holdLeft = 0;
  LONG holdRight = 0;
  // True while code fills edit fields. OnWindowCommand drops commands meanwhile, because
  // SetDlgItemText raises EN_CHANGE just as typing does.
  bool updating = false;
  char vipName[MAX_PATH] = "NEW.VIP";
};

// Points to the Rec on the stack of OpenRecordWindow, so it is valid just while the modal dialog
// runs. Null means that no record window is open, and the functions called from outside test for
// that first.
Rec* gRec = nullptr;
// The record window's own monitoring (unit 0) is wanted.
bool gWindowMonitoringWanted = false;
bool gPlaced = false;
POINT gPlacement{};
// Outlives the window, so the next one opens with the same choice. RAM Wave is not stored here:
// SetFormat saves it as Wave, and ShowAll derives it again from Wave together with RAM storage.
LONG gRecordFormat = FORMAT_WAVE;

// The multitrack dialog's state.
struct Multi {
  HWND hwnd = nullptr;
  ProjektInfo* project = nullptr;
  LONG recorded = 0;  // samples
  int waiting = 0;
  // Set before the take is stopped, so that an update arriving during the stop does not end the
  // dialog a second time.
  int closing = 0;
  LONGLONG bytesInFiles = 0;
  LONG markerNo = 1;
};
Multi* gMulti = nullptr;

// A VIP with PS_STANDS_FOR_WAVE does not count as a VIP here: the window shows no tracks for it
// and records it through unit 0.
bool IsVipProject(const ProjektInfo* p) {
  return p && p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE);
}
bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
void Check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
void Enable(HWND d, int id, bool on) { EnableWindow(GetDlgItem(d, id), on ? TRUE : FALSE); }
void Show(HWND d, int id, bool on) { ShowWindow(GetDlgItem(d, id), on ? SW_SHOW : SW_HIDE); }
bool TakeRuns() { return IsRecordFlagSet() != 0; }

LONG InputChannels(LONG input) { return input == INPUT_STEREO || input == INPUT_STEREO_LR ? 2 : 1; }

// Stereo at 16 bits gives 2 * 2 = 4 bytes, stereo in float 2 * 4 = 8. The sample width comes from
// the option word and not from a project, so ShowAll has to copy a wave project's width into
// kOptFloat before this is used for it.
LONG BytesPerFrame(LONG channels) { return channels * ((g_Settings.Flags & kOptFloat) ? 4 : 2); }

char DriveLetter(const char* folder) {
  if (folder && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':')
    return static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
  return 'C';  // a path without a drive lies on the drive of the file-system root
}

// The folder is created first, because the query fails for a path that does not exist. A failed
// query counts as a full disk: the remaining time becomes 0 and Record is disabled.
ULONGLONG FreeDiskBytes(const char* folder) {
  ULARGE_INTEGER free{}, total{}, totalFree{};
  // Through the system's file layer: the folder is a system path ("\" too).
  CreateDirectoryPath(folder);
  if (!GetDiskFreeSpaceEx(folder, &free, &total, &totalFree)) return 0;
  return free.QuadPart;
}

// Half of the available page file is offered, so the time shown for a RAM take does not count on
// all the memory the system has left.
ULONGLONG FreeMemoryBytes() {
  MEMORYSTATUS m{};
  m.dwLength = sizeof m;
  GlobalMemoryStatus(&m);
  return m.dwAvailPageFile / 2;
}

// A negative index gives null. Rec::track stays -1 for a wave project, so handlers that change the
// current track leave such a project alone without testing its type.
SampleInfo* TrackOf(ProjektInfo* p, LONG index) { return p && index >= 0 ? GetVipTrack(p, index) : nullptr; }

bool OfferedArmed(const SampleInfo* t) { return (t->si_TrackFlags & TF_ARMED) && !(t->si_TrackFlags & TF_NOT_OFFERED); }

// The first armed track offered by the window, or the current track when that one is armed.
LONG FirstArmedTrack(ProjektInfo* p) {
  if (!IsVipProject(p)) return -1;
  if (SampleInfo* cur = TrackOf(p, p->pi_RangeInfo.ri_StartChannel); cur && OfferedArmed(cur))
    return p->pi_RangeInfo.ri_StartChannel;
  LONG i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i)
    if (OfferedArmed(t)) return i;
  return -1;
}

LONG ArmedCount(ProjektInfo* p) {
  LONG n = 0;
  CountArmedTracks(p, &n);
  return n;
}

// ---- The record window --------------------------------------------------------------

void ShowRate(Rec& r) {
  HWND d = r.hwnd;
  r.updating = true;
  const struct {
    int id;
    LONG rate;
  } radios[] = {{IDC_REC_RATE_48000, 48000}, {IDC_REC_RATE_44100, 44100}, {IDC_REC_RATE_32000, 32000},
                {IDC_REC_RATE_22050, 22050}, {IDC_REC_RATE_16000, 16000}, {IDC_REC_RATE_11025, 11025},
                {IDC_REC_RATE_88200, 88200}, {IDC_REC_RATE_96000, 96000}};
  // A typed rate that has no button, such as 30000, leaves all of them clear and appears in the
  // field alone.
  for (const auto& b : radios) Check(d, b.id, b.rate == r.rate);
  SetDlgItemInt(d, IDC_REC_RATE, static_cast<UINT>(r.rate), FALSE);
  // Resampling to 44100 is offered from 22050 upwards, except at 44100 itself. Below 22050 the
  // stored option is also switched off, so an earlier choice does not carry over to a rate for
  // which the box is disabled.
  const bool resampleable = r.rate != 44100 && r.rate != 16000 && r.rate != 11025 && r.rate >= 22050;
  if (r.rate < 22050) g_Settings.Flags &= ~kOptResample;
  Enable(d, IDC_REC_RESAMPLE, resampleable && !TakeRuns());
  Check(d, IDC_REC_RESAMPLE, (g_Settings.Flags & kOptResample) != 0);
  r.updating = false;
}

// ShowRate reads r.rate, so the limit has to be applied before it. A rate that is not in the table
// keeps its value but gets index 2.
void SetRate(Rec& r, LONG rate) {
  r.rate = LimitRecordRate(rate);
  r.rateIndex = RecordRateIndex(r.rate);
  ShowRate(r);
}

void ShowInput(Rec& r) {
  HWND d = r.hwnd;
  Check(d, IDC_REC_MONO, r.input == INPUT_MONO);
  Check(d, IDC_REC_STEREO, r.input == INPUT_STEREO);
  Check(d, IDC_REC_LEFT, r.input == INPUT_LEFT);
  Check(d, IDC_REC_RIGHT, r.input == INPUT_RIGHT);
  Check(d, IDC_REC_STEREO_LR, r.input == INPUT_STEREO_LR);
}

void ShowFormatInfo(Rec& r) {
  static const char* kNames[] = {"Wave", "MP3", "MPG", "RAM Wave"};
  const LONG f = std::clamp<LONG>(r.format, 0, 3);
  char text[200];
  std::snprintf(text, sizeof text, "%s\n%s", kNames[f],
                LoadResString(f == FORMAT_WAVE || f == FORMAT_RAM_WAVE ? 1077 : 1078, nullptr));
  SetDlgItemText(r.hwnd, IDC_REC_FORMAT_INFO, text);
  SendDlgItemMessage(r.hwnd, IDC_REC_FORMAT, CB_SETCURSEL, static_cast<WPARAM>(f), 0);
}

void ShowTakePath(Rec& r) {
  SetDlgItemText(r.hwnd, IDC_REC_TAKE_PATH, GetTakePath());
  SetDlgItemText(r.hwnd, IDC_REC_VIP_NAME, r.vipName);
  r.updating = true;
  SetDlgItemText(r.hwnd, IDC_REC_TAKE_NAME, GetTakeNameText());
  r.updating = false;
}

// Makes the current track's settings the window's own: device, input and take name replace what
// was shown, and SetTakePath changes the take path of the program, not a copy for the window. An
// input other than mono, left or right counts as stereo. Without a track the device of the
// settings is shown and the input stays as it is.
void ShowTrack(Rec& r) {
  HWND d = r.hwnd;
  SampleInfo* t = TrackOf(r.project, r.track);
  char text[32];
  std::snprintf(text, sizeof text, "Track %ld", static_cast<long>(r.track + 1));
  SetDlgItemText(d, IDC_REC_TRACK_LABEL, text);
  LONG device = g_Settings.RecordDevice;
  if (t) {
    device = t->si_RecDevice;
    switch (t->si_RecInput) {
      case REC_INPUT_MONO: r.input = INPUT_MONO; break;
      case REC_INPUT_LEFT: r.input = INPUT_LEFT; break;
      case REC_INPUT_RIGHT: r.input = INPUT_RIGHT; break;
      default: r.input = INPUT_STEREO; break;
    }
    char take[MAX_PATH];
    MakeTrackTakeName(r.project, take, r.track, (t->si_TrackFlags & TF_RECORD_TO_RAM) ? RM_RAM : RM_HARD_DISK,
                      t->si_RecInput == REC_INPUT_STEREO, 0);
    SetTakePath(take);
  }
  SendDlgItemMessage(d, IDC_REC_DEVICE, CB_SETCURSEL, static_cast<WPARAM>(std::max<LONG>(0, device)), 0);
  ShowInput(r);
}

// The remaining time of the record window and the displays 146, 147, 225.
LONG ShowRecordInfo(Rec& r) {
  HWND d = r.hwnd;
  char folder[MAX_PATH];
  GetRecordFolder(r.project, folder);
  const LONG bpf = BytesPerFrame(InputChannels(r.input));
  // RAM can be chosen as storage or as the RAM Wave format, and either one switches the
  // measurement from the disk to memory.
  const bool ram = r.storage == 1 || r.format == FORMAT_RAM_WAVE;
  const ULONGLONG free = ram ? FreeMemoryBytes() : FreeDiskBytes(folder);
  // Keeps 1048576 frames in reserve, so the result can be negative when space is short; the clamp
  // below turns that into 0. With 1000000000 free bytes at 4 bytes per frame, 248951424 frames
  // remain, which at 44100 Hz are 5645157 ms or about 94 minutes.
  const LONGLONG freeFrames = static_cast<LONGLONG>(free / static_cast<ULONGLONG>(bpf)) - 1048576;
  const LONG diskMs =
      static_cast<LONG>(std::clamp<LONGLONG>(freeFrames * 1000 / std::max<LONG>(1, r.rate), 0, 0x7FFFFFFF));
  char time[40];
  char text[64];
  FormatRecordTime(diskMs, time);
  if (ram)
    std::snprintf(text, sizeof text, "RAM: %s", time);
  else
    std::snprintf(text, sizeof text, "%c: %s", DriveLetter(folder), time);
  SetDlgItemText(d, IDC_REC_DISK, text);
  const bool lengthActive = (GetRecordRuntimeFlags() & RR_RECORD_LENGTH) != 0;
  // r.bytesInFile / bpf is what the file held before the take and r.recordedMs is what came since,
  // so the two are passed separately and together give the length of the file.
  const LONG remaining = RemainingRecordMs(freeFrames, r.rate, r.bytesInFile / bpf, r.recordedMs,
                                           g_Settings.RecordLengthTime, lengthActive);
  SetDlgItemText(d, IDC_REC_REMAINING, FormatRecordTime(remaining, time));
  SetDlgItemText(d, IDC_REC_TIME, r.waiting ? "Waiting for Sync" : FormatRecordTime(r.recordedMs, time));
  return remaining;
}

// Reads the peaks of unit 0, which serves both the window's take and its own monitoring. A device
// opened with one channel drives both meters from the left peak, and a missing unit shows 0. The
// hold values rise with the peaks and stay until ResetPeaks clears them.
void ShowMeters(Rec& r) {
  AudioInUnit* u = GetAudioInUnit(0);
  const LONG left = u ? u->ru_PeakLeft : 0;
  const LONG right = u ? (u->ru_DevChannels > 1 ? u->ru_PeakRight : u->ru_PeakLeft) : 0;
  r.holdLeft = std::max(r.holdLeft, left);
  r.holdRight = std::max(r.holdRight, right);
  SendDlgItemMessage(r.hwnd, IDC_REC_METER_LEFT, PBM_SETPOS, static_cast<WPARAM>(left), 0);
  SendDlgItemMessage(r.hwnd, IDC_REC_METER_RIGHT, PBM_SETPOS, static_cast<WPARAM>(right), 0);
  SetDlgItemInt(r.hwnd, IDC_REC_HOLD_LEFT, static_cast<UINT>(r.holdLeft), FALSE);
  SetDlgItemInt(r.hwnd, IDC_REC_HOLD_RIGHT, static_cast<UINT>(r.holdRight), FALSE);
}

// ShowMeters puts the present level straight back into the hold values, so they restart from the
// current peak and not from 0.
void ResetPeaks(Rec& r) {
  r.holdLeft = r.holdRight = 0;
  ShowMeters(r);
}

// Enables the controls for the situation: idle, or a take running or waiting.
void ShowStates(Rec& r, LONG remaining) {
  HWND d = r.hwnd;
  // A start that waits for the master counts as busy like a running take: the settings it will use
  // later must not change, and Stop has to be available to end the waiting.
  const bool busy = TakeRuns() || r.waiting;
  const bool vip = IsVipProject(r.project);
  for (int id : {IDC_REC_FORMAT, IDC_REC_FORMAT_OPTIONS, IDC_REC_TAKE_BROWSE, IDC_REC_CREATE_VIP, IDC_REC_VIP_BROWSE,
                 IDC_REC_DEVICE, IDC_REC_DEVICE_INFO, IDC_REC_RATE, IDC_REC_RATE_48000, IDC_REC_RATE_44100,
                 IDC_REC_RATE_32000, IDC_REC_RATE_22050, IDC_REC_MONO, IDC_REC_STEREO, IDC_REC_LEFT, IDC_REC_RIGHT,
                 IDC_REC_MONITOR, IDC_REC_VISUAL, IDC_REC_16BIT, IDC_REC_32BIT, IDC_REC_PREV_TRACK,
                 IDC_REC_NEXT_TRACK})
    Enable(d, id, !busy);
  // The loop has just enabled this button for an idle window. This line must follow it, because
  // the button also needs the VIP option.
  Enable(d, IDC_REC_VIP_BROWSE, !busy && (g_Settings.Flags & kOptVipObjects));
  Enable(d, IDC_REC_VIP_NAME, (g_Settings.Flags & kOptVipObjects) != 0);
  Enable(d, IDC_REC_STOP, busy);
  Enable(d, IDC_REC_PAUSE, busy);
  Enable(d, IDC_REC_MARKER, TakeRuns());
  // No encoder for compressed takes is built into this program.
  const bool compressed = r.format == FORMAT_MP3 || r.format == FORMAT_MPG;
  // While busy the button stays enabled because pressing it then stops the take. When idle it
  // needs some remaining time and a format that is not compressed.
  Enable(d, IDC_REC_RECORD, busy || (remaining > 0 && !compressed));
  Enable(d, IDC_REC_WITH_PLAYBACK, r.project != nullptr && !busy);
  // A take into a wave project (or a waiting start) must be stopped before the window closes.
  Enable(d, IDOK, !(busy && !(vip && (g_Settings.Flags & kOptVipObjects))));
  Check(d, IDC_REC_RECORD, busy);
  Check(d, IDC_REC_PAUSE, IsRecordPaused() != 0);
}

// ShowRecordInfo runs first because ShowStates needs its remaining time to decide about the Record
// button.
void Refresh(Rec& r) { ShowStates(r, ShowRecordInfo(r)); }

// Fills the window from the settings and then lets the project override them. Without a VIP the
// VIP and playback options are cleared. A wave project also dictates channels, rate, take path and
// sample width, since the project itself becomes the take. A VIP brings in its current track
// through ShowTrack. The rate, input and path displays come after these steps, so they show the
// final values.
void ShowAll(Rec& r) {
  HWND d = r.hwnd;
  ProjektInfo* p = r.project;
  const bool vip = IsVipProject(p);
  // Storage and devices.
  r.storage = g_Settings.RecordHD ? 1 : 0;
  if (p && p->pi_Type == PROJECT_WAVE) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    r.storage = (si && (si->si_Flags & SI_RAM)) ? 1 : 0;
  }
  Check(d, IDC_REC_RAM, r.storage == 1);
  Check(d, IDC_REC_HD, r.storage == 0);
  HWND combo = GetDlgItem(d, IDC_REC_DEVICE);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (LONG i = 0; i < GetWaveInDeviceCount(); ++i) {
    char name[MAXPNAMELEN + 8];
    GetWaveInDeviceName(i, name, sizeof name);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(std::max<LONG>(0, g_Settings.RecordDevice)), 0);
  HWND formats = GetDlgItem(d, IDC_REC_FORMAT);
  SendMessage(formats, CB_RESETCONTENT, 0, 0);
  for (const char* f : {"Wave", "MP3", "MPG", "RAM Wave"})
    SendMessage(formats, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
  SendDlgItemMessage(d, IDC_REC_METER_LEFT, PBM_SETRANGE32, 0, 32767);
  SendDlgItemMessage(d, IDC_REC_METER_RIGHT, PBM_SETRANGE32, 0, 32767);
  // Options.
  if (vip)
    g_Settings.Flags |= kOptVipObjects;
  else
    g_Settings.Flags &= ~(kOptVipObjects | kOptPlayback);
  Check(d, IDC_REC_16BIT, !(g_Settings.Flags & kOptFloat));
  Check(d, IDC_REC_32BIT, (g_Settings.Flags & kOptFloat) != 0);
  Check(d, IDC_REC_PRELOAD, (g_Settings.Flags & kOptPreload) != 0);
  Check(d, IDC_REC_CREATE_VIP, (g_Settings.Flags & kOptVipObjects) != 0);
  Check(d, IDC_REC_WAVE_FORMAT, (g_Settings.Flags & kOptWaveFormat) != 0);
  Check(d, IDC_REC_WITH_PLAYBACK, (g_Settings.Flags & kOptPlayback) != 0);
  Check(d, IDC_REC_UPDATE_OBJECT, !(g_Settings.Flags3 & kFlags3NoObjectUpdate));
  Check(d, IDC_REC_LENGTH_ACTIVE, (GetRecordRuntimeFlags() & RR_RECORD_LENGTH) != 0);
  Check(d, IDC_REC_START_ACTIVE, (GetRecordRuntimeFlags() & RR_TIMER_START) != 0);
  Check(d, IDC_REC_MONITOR, (g_Settings.Flags3 & kFlags3Monitor) != 0);
  r.updating = true;
  g_Settings.RecordLengthTime = LimitRecordLength(g_Settings.RecordLengthTime);
  SetDlgItemInt(d, IDC_REC_LENGTH, static_cast<UINT>(g_Settings.RecordLengthTime), FALSE);
  char text[32];
  const LONG start = std::clamp<LONG>(g_Settings.RecordStartTime, 0, 86399);
  std::snprintf(text, sizeof text, "%02ld:%02ld", static_cast<long>(start / 3600), static_cast<long>(start / 60 % 60));
  SetDlgItemText(d, IDC_REC_START, text);
  SetDlgItemInt(d, IDC_REC_OFFSET, static_cast<UINT>(g_Settings.RecordWhilePlayOffset), TRUE);
  r.updating = false;
  // Take paths: a closed unit holds no take any more.
  AudioInUnit* unit = GetAudioInUnit(0);
  if (unit && !unit->ru_Handle) {
    SetTakePath("NEW1.HDP");
    std::snprintf(r.vipName, sizeof r.vipName, "%s", "NEW.VIP");
  }
  r.rate = g_Settings.RecordSamplingrate;
  const LONG stored = g_Settings.RecordMono;
  // The stored values 0, 1, 3 and 4 are taken over as INPUT_ numbers. Everything else, including 2
  // and a value out of range, becomes stereo.
  r.input = stored == 0 ? INPUT_MONO : (stored == 1 ? INPUT_STEREO_LR : (stored >= 3 && stored <= 4 ? stored : INPUT_STEREO));
  if (p && p->pi_Type == PROJECT_WAVE) {
    r.input = (p->pi_Flags & SI_STEREO) ? INPUT_STEREO : INPUT_MONO;
    char path[MAX_PATH];
    MakePath(p->pi_Folder, p->pi_Name, path);
    SetTakePath(p->pi_Folder[0] ? path : p->pi_Name);
    r.rate = p->pi_Rate;
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    const bool is32 = si && si->si_BytesPerSample == 4;
    if (is32)
      g_Settings.Flags |= kOptFloat;
    else
      g_Settings.Flags &= ~kOptFloat;
    Check(d, IDC_REC_16BIT, !is32);
    Check(d, IDC_REC_32BIT, is32);
  }
  // Wave projects show no tracks.
  const bool tracks = vip;
  for (int id : {IDC_REC_TRACK_LABEL, IDC_REC_PREV_TRACK, IDC_REC_NEXT_TRACK}) Show(d, id, tracks);
  if (vip) {
    r.track = FirstArmedTrack(p);
    // With no armed track the window shows the track at the start of the range, held between 0 and
    // pi_Mode - 1. The inner max keeps the upper bound from falling below 0 when pi_Mode is 0,
    // which std::clamp does not allow.
    if (r.track < 0) r.track = std::clamp<LONG>(p->pi_RangeInfo.ri_StartChannel, 0, std::max<LONG>(0, p->pi_Mode - 1));
    ShowTrack(r);
  }
  if (!p) {
    g_Settings.Flags &= ~kOptPlayback;
    Check(d, IDC_REC_WITH_PLAYBACK, false);
  }
  r.format = gRecordFormat == FORMAT_WAVE && r.storage == 1 ? FORMAT_RAM_WAVE : gRecordFormat;
  if ((r.format == FORMAT_MP3 || r.format == FORMAT_MPG) && ArmedCount(p) > 1) {
    MessageBoxId(1121, MB_OK);
    r.format = gRecordFormat = FORMAT_WAVE;
  }
  SetRate(r, r.rate);
  ShowInput(r);
  ShowFormatInfo(r);
  ShowTakePath(r);
  // Monitoring: a VIP's armed inputs when it is on, else the window's own when wanted.
  if (vip && IsMonitoringSwitchedOn())
    OpenInputMonitoring(p, p->pi_Rate);
  else
    gWindowMonitoringWanted = (g_Settings.Flags3 & kFlags3Monitor) != 0;
  ResetPeaks(r);
  Refresh(r);
}

// A remembered position is used as it is. The first time the window goes near the lower right
// corner: on a screen 1920 wide, a window 500 wide is placed at x = 1920 - 500 - 163 = 1257.
void Place(Rec& r) {
  RECT w{};
  GetWindowRect(r.hwnd, &w);
  const LONG width = w.right - w.left;
  const LONG height = w.bottom - w.top;
  LONG x = gPlacement.x;
  LONG y = gPlacement.y;
  if (!gPlaced) {
    x = GetSystemMetrics(SM_CXSCREEN) - width - 163;
    y = GetSystemMetrics(SM_CYSCREEN) - height - 30;
  }
  SetWindowPos(r.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void RememberPlacement(Rec& r) {
  RECT w{};
  if (GetWindowRect(r.hwnd, &w)) {
    gPlacement = {w.left, w.top};
    gPlaced = true;
  }
}

// The slot of unit 0 that the window's input records into.
int InputSlot(const Rec& r) { return r.input == INPUT_RIGHT ? 1 : 0; }

// RAM storage and the RAM Wave format both give RM_RAM. The channel bit follows the input, where
// both stereo choices count as two channels and left or right alone as one.
DWORD WindowMode(const Rec& r) {
  DWORD mode = r.storage == 1 || r.format == FORMAT_RAM_WAVE ? RM_RAM : RM_HARD_DISK;
  mode |= InputChannels(r.input) == 2 ? RM_STEREO : RM_MONO;
  if (g_Settings.Flags & kOptWaveFormat) mode |= RM_WAV;
  return mode;
}

// Opens unit 0 for the window's take, attaches its take file and gives it the buffers.
int OpenWindowUnit(Rec& r) {
  AudioInUnit* unit = GetAudioInUnit(0);
  if (!unit) return 0;
  // Exactly one unit may lead, because SetMarker and KeepTakeDialog take their position from the
  // leading unit. The mark is therefore removed from all units before unit 0 gets it.
  for (int i = 0; i < kRecordUnitCount; ++i) g_AudioInUnits[i].ru_Leading = 0;
  unit->ru_Leading = 1;
  unit->ru_Vip = nullptr;
  const int slot = InputSlot(r);
  unit->ru_Used[0] = unit->ru_Used[1] = 0;
  unit->ru_Used[slot] = 1;
  unit->ru_TrackIndex[slot] = 0;
  if (r.project && r.project->pi_Type == PROJECT_WAVE) unit->ru_Take[slot] = r.project;
  // Left or right alone is opened with two files although one slot is used; right records into
  // slot 1 and left into slot 0.
  const LONG files = r.input == INPUT_LEFT || r.input == INPUT_RIGHT ? 2 : 1;
  const LONG buffers = std::clamp<LONG>(g_Settings.BufferNumber, 1, kRecordBufferSlots);
  if (!OpenAIU(unit, r.rate, 16, WindowMode(r), files, g_Settings.RecordDevice, GetMainFrameWindow(),
               g_Settings.RecordBuffer, buffers, 1))
    return 0;
  // The slot choice is set again after the open, so that AttachTakeFiles finds exactly one slot
  // marked, whatever OpenAIU left in these fields.
  unit->ru_Used[0] = unit->ru_Used[1] = 0;
  unit->ru_Used[slot] = 1;
  if (!AttachTakeFiles(unit, r.project)) return 0;
  // Read after the attach, once the unit has its take file. ShowRecordInfo counts this as the part
  // of the file that was there before the take.
  r.bytesInFile = unit->ru_WriteOffset[slot];
  return PrepareAIU(unit, RB_RECORD);
}

// Undoes a window take that could not start, at whatever step it failed: the device is stopped
// just when it has a handle, and a take just loses its recording mark when there is one. The
// attached mark goes before CloseAIU, and nothing is finalised, because no audio worth keeping
// exists yet.
void FailWindowTake() {
  AudioInUnit* unit = GetAudioInUnit(0);
  SetRecordFlag(0);
  if (!unit) return;
  if (unit->ru_Handle) StopAIU(unit);
  for (int s = 0; s < 2; ++s)
    if (unit->ru_Take[s]) unit->ru_Take[s]->pi_Status &= ~static_cast<DWORD>(PS_BEING_RECORDED);
  unit->ru_Flags &= ~static_cast<DWORD>(RF_ATTACHED);
  CloseAIU(unit);
}

// ---- The record window's monitoring ----------------------------------------------------

void CloseWindowMonitorUnit() {
  AudioInUnit* unit = GetAudioInUnit(0);
  if (!unit) return;
  if (unit->ru_Handle) StopAIU(unit);
  CloseAIU(unit);
}

// Unit 0 monitors the device with small buffers that only feed the meters.
bool OpenWindowMonitorUnit(const Rec& r, DWORD mode, LONG files, int slot, int showErrors) {
  AudioInUnit* unit = GetAudioInUnit(0);
  if (!unit) return false;
  CloseAllAudioOutUnits();
  unit->ru_Vip = nullptr;
  unit->ru_Used[0] = unit->ru_Used[1] = 0;
  unit->ru_Used[slot] = 1;
  unit->ru_TrackIndex[slot] = 0;
  // The steps depend on each other, so the chain ends at the first failure and
  // CloseWindowMonitorUnit undoes what was reached. The monitoring flag is set after the last
  // step, so a device that did not start is not reported as monitoring.
  if (!OpenAIU(unit, r.rate, 16, mode, files, g_Settings.RecordDevice, GetMainFrameWindow(), kMonitorFrames,
               kMonitorBuffers, showErrors, OPEN_FOR_MONITOR) ||
      !PrepareAIU(unit, RB_MONITOR) || !StartAIU(unit, 0)) {
    CloseWindowMonitorUnit();
    return false;
  }
  SetWindowMonitoring(true);
  return true;
}

void ShowMonitorBox(const Rec& r) {
  if (r.hwnd) Check(r.hwnd, IDC_REC_MONITOR, IsMonitoringFlagSet() != 0);
}

// Does nothing during a take, because unit 0 may then belong to the take. A VIP with monitoring
// switched on monitors its armed inputs; otherwise unit 0 is opened if the window's own monitoring
// is still wanted. The box is set from the real flag at the end, so it shows a failed open as off.
void StartWindowMonitoring(Rec& r, int showErrors) {
  if (IsMonitoringFlagSet() || TakeRuns()) return;
  if (IsVipProject(r.project) && IsMonitoringSwitchedOn()) {
    OpenInputMonitoring(r.project, r.project->pi_Rate);
  } else if (gWindowMonitoringWanted) {
    // The slots follow the input choice.
    switch (r.input) {
      case INPUT_MONO: OpenWindowMonitorUnit(r, 0x241, 1, 0, showErrors); break;
      case INPUT_LEFT: OpenWindowMonitorUnit(r, 0x241, 2, 0, showErrors); break;
      case INPUT_RIGHT: OpenWindowMonitorUnit(r, 0x241, 2, 1, showErrors); break;
      default: OpenWindowMonitorUnit(r, 0x81, 1, 0, showErrors); break;
    }
  }
  ShowMonitorBox(r);
}

void StopWindowMonitoring(Rec& r) {
  if (IsMonitoringFlagSet()) {
    if (IsVipProject(r.project)) {
      CloseInputMonitoring(r.project);
    } else {
      SetWindowMonitoring(false);
      // The wish is kept although monitoring ends, so that the Stop button can bring it back after
      // the take that needed unit 0.
      gWindowMonitoringWanted = true;
      CloseWindowMonitorUnit();
    }
  } else {
    gWindowMonitoringWanted = false;
  }
  if (r.hwnd) Check(r.hwnd, IDC_REC_MONITOR, false);
}

// The "&Monitor" box.
void MonitorCommand(Rec& r) {
  if (TakeRuns()) return;
  if (IsVipProject(r.project)) {
    const bool on = !IsMonitoringSwitchedOn();
    SwitchMonitoring(on);  // also stores "Flags3" bit 0x2
    if (on)
      StartWindowMonitoring(r, 1);
    else
      StopWindowMonitoring(r);
  } else if (IsMonitoringFlagSet()) {
    SetWindowMonitoring(false);
    CloseWindowMonitorUnit();
    // Switching off by hand also drops the wish, unlike StopWindowMonitoring, so that the end of
    // the next take does not turn monitoring on again.
    gWindowMonitoringWanted = false;
  } else {
    // Both channels of the device.
    OpenWindowMonitorUnit(r, 0x1, 2, 0, 1);
    gWindowMonitoringWanted = true;
  }
  ShowMonitorBox(r);
}

// Question 607 for an existing hard-disk take file; false when cancelled.
bool ConfirmTakeOverwrite(Rec& r) {
  if (r.storage == 1 || r.format == FORMAT_RAM_WAVE) return true;
  // With the question switched off the function returns here, before the deletes below, so it
  // leaves existing files as they are.
  if (g_Settings.Flags2 & kFlags2NoOverwriteQuestion) return true;
  char folder[MAX_PATH], name[MAX_PATH], path[MAX_PATH];
  GetRecordFolder(r.project, folder);
  GetFileNamePart(GetTakePath(), name);
  MakePath(folder, name, path);
  SetExtension(path, ".WAV", 1);
  char hdp[MAX_PATH];
  host::CopyBounded(hdp, sizeof hdp, path);
  SetExtension(hdp, ".HDP", 1);
  if (!PathExists(path) && !PathExists(hdp)) return true;
  AudioInUnit* unit = GetAudioInUnit(0);
  // Files of a take that is still open, or of the wave project that is the target itself, are in
  // use. They are neither asked about nor deleted.
  const ProjektInfo* take = unit ? unit->ru_Take[InputSlot(r)] : nullptr;
  if ((take && IsOpenProject(const_cast<ProjektInfo*>(take), 0x1)) || (r.project && r.project->pi_Type == PROJECT_WAVE))
    return true;
  // An open project of that name gets a take of a fresh name: its files stay.
  char bare[MAX_PATH];
  GetFileNamePart(GetTakePath(), bare);
  for (auto* p = g_GlobalInfo ? FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects) : nullptr; p; p = NextEntry(p))
    if (host::EqualNoCase(p->pi_Name, bare)) return true;
  char format[kResStringSize], text[kResStringSize + MAX_PATH];
  LoadResString(607, format, sizeof format);
  std::snprintf(text, sizeof text, format, path);
  int ask = 1;
  // A cancel returns before ask is looked at, so the wish not to be asked again counts just
  // together with a yes. Both files are deleted after a yes, because either one alone would raise
  // the question.
  if (!TwoReq(text, 333, 21368, &ask)) return false;
  if (!ask) g_Settings.Flags2 |= kFlags2NoOverwriteQuestion;
  DeleteFile(path);
  DeleteFile(hdp);
  return true;
}

// Goes one of three ways. A VIP with the object option is handed to StartRecording or
// PunchInRecord. With synchronisation armed the window is just marked as waiting, and
// PrepareWindowRecord opens the unit later. Otherwise unit 0 is opened, playback is preloaded if
// wanted and the device is started. A failure in these last steps goes through FailWindowTake,
// which takes back the open unit and the record flag.
void StartWindowTake(Rec& r) {
  ProjektInfo* p = r.project;
  // With a timer start the take begins paused. UpdateRecordDialogs ends the pause when the start
  // time comes.
  SetRecordPause((GetRecordRuntimeFlags() & RR_TIMER_START) ? 1 : 0);
  const bool syncArmed = IsSyncArmed();
  if (IsVipProject(p) && (g_Settings.Flags & kOptVipObjects) && !syncArmed) {
    if (ArmedCount(p) > 1 && (gRecordFormat == FORMAT_MP3 || gRecordFormat == FORMAT_MPG)) {
      MessageBoxId(1121, MB_OK);
      gRecordFormat = r.format = FORMAT_WAVE;
      ShowFormatInfo(r);
    }
    if (g_Settings.Flags & kOptPunch) {
      PunchInRecord(p, r.rate);
    } else {
      StartRecording(p, r.rate, 0, 1);
    }
    Refresh(r);
    return;
  }
  // No encoder for compressed takes is built into this program.
  if (r.format == FORMAT_MP3 || r.format == FORMAT_MPG) return;
  if (!ConfirmTakeOverwrite(r)) return;
  if (syncArmed) {
    GetAudioInUnit(0)->ru_Frames = 0;
    r.waiting = 1;
    g_SyncWait = 1;
    SetStatusPaneText("Waiting for Sync...", 0, 0);
    CloseAllAudioOutUnits();
    // A VIP's take waits with its armed tracks (SyncStartRecording).
    if (IsVipProject(p)) SetRecordingProject(p);
    Refresh(r);
    return;
  }
  CloseAllAudioOutUnits();
  // Monitoring must give up unit 0 before OpenWindowUnit opens the same unit for the take.
  if (IsMonitoringFlagSet()) StopWindowMonitoring(r);
  GetAudioInUnit(0)->ru_Frames = 0;
  if (!OpenWindowUnit(r)) {
    FailWindowTake();
    Refresh(r);
    return;
  }
  const bool playback = p && (g_Settings.Flags & kOptPlayback);
  // Preloading can fail, so it comes before the record flag and the start of the input. Then just
  // the prepared unit has to be taken back, not a running recording.
  if (playback && !PreLoadPlay(p)) {
    CloseAllAudioOutUnits();
    FailWindowTake();
    Refresh(r);
    return;
  }
  ResetRecordCacheStatistics();
  // Set before the device starts, because UpdateRecordDialogs ends a take of this window just
  // while the flag is set.
  SetRecordFlag(1);
  r.recordedMs = 0;
  r.markerNo = 1;
  SetDlgItemText(r.hwnd, IDC_REC_MARKER, "Marker 1");
  if (!StartAIU(GetAudioInUnit(0), playback ? 0 : 1)) {
    FailWindowTake();
    Refresh(r);
    return;
  }
  // Playback starts after the input, so the recording already runs when the project begins to
  // play.
  if (playback) StartPlayback(p);
  Refresh(r);
}

// Ends whatever this window has going: a VIP take through StopRecording, a take on unit 0 step by
// step, or a start that is still waiting. It also works when nothing runs, since the branches test
// for that; it then just resets the pause and the displays. The paths are shown again because the
// take name may have moved on.
void StopWindowTake(Rec& r) {
  ProjektInfo* p = r.project;
  const bool waited = r.waiting != 0;
  r.waiting = 0;
  g_SyncWait = 0;
  if (IsVipProject(p) && (g_Settings.Flags & kOptVipObjects) && GetRecordingProject() == p) {
    StopRecording(p);
  } else {
    // A take that only waited for the master leaves no recording project.
    if (waited && !TakeRuns()) SetRecordingProject(nullptr);
    AudioInUnit* unit = GetAudioInUnit(0);
    if (TakeRuns() && unit && (unit->ru_Flags & RF_ATTACHED)) {
      if (p && (g_Settings.Flags & kOptPlayback))
        StopAllUnits(p);
      else if (IsPlaying())
        StopPlayback(1);
      // The order counts. The flag and the device go first so that no more audio comes in, and the
      // flush then empties the cache. The question comes before FinaliseTakes, which needs the
      // answer. The unit is closed last, because the question and FinaliseTakes still read it.
      SetRecordFlag(0);
      StopAIU(unit);
      FlushRecordCache();
      int keep = 0;
      // A take without a single frame is discarded without a question, since keep stays 0.
      if (unit->ru_Frames > 0) {
        ProjektInfo* take = unit->ru_Take[InputSlot(r)];
        keep = (g_Settings.Flags & kOptVipObjects) ? (p ? KeepTakeDialog(p) : 1) : KeepTakeDialog(take);
      }
      FinaliseTakes(unit, keep, 1, 0, nullptr, nullptr);
      CloseAIU(unit);
    } else if (TakeRuns() && !GetRecordingProject()) {
      // A record flag with neither an attached unit 0 nor a recording project would keep the
      // window busy for ever, so it is cleared here.
      SetRecordFlag(0);
    }
  }
  // A take stopped while paused leaves no pause behind for the next one.
  SetRecordPause(0);
  SetStatusPaneText("", 0, 0);
  r.recordedMs = 0;
  r.bytesInFile = 0;
  ShowTakePath(r);
  ResetPeaks(r);
  Refresh(r);
}

// The save dialog of the record window's file choices: `filter` is a
// "|"-separated filter text (changed in place), `file` (MAX_PATH) the name
// shown first and the path chosen. False when cancelled.
bool AskSaveFile(HWND owner, const char* title, char* filter, char* file) {
  // The file dialog expects strings that end in a zero, with an empty string after the last one.
  // The "||" at the end of a filter becomes that double zero. A second call with the same buffer
  // stops at the first zero and leaves the converted text as it is.
  for (char* c = filter; *c; ++c)
    if (*c == '|') *c = '\0';
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  return GetSaveFileName(&ofn) != FALSE;
}

void ChooseTakeFile(Rec& r) {
  const bool ram = r.storage == 1 || r.format == FORMAT_RAM_WAVE;
  char title[kResStringSize], filter[kResStringSize];
  LoadResString(21292, title, sizeof title);
  if (ram)
    LoadResString(21263, filter, sizeof filter);
  else
    host::CopyBounded(filter, sizeof filter, "Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||");
  // Refusing to overwrite leads back to the file dialog, which starts again from the current take
  // name. Cancelling the file dialog is the way out without a change.
  for (;;) {
    char file[MAX_PATH] = "";
    GetFileNamePart(GetTakePath(), file);
    if (!AskSaveFile(r.hwnd, title, filter, file)) return;
    char path[MAX_PATH];
    host::CopyBounded(path, sizeof path, file);
    // The extension is forced to match the storage, whatever was typed. For the hard disk the
    // audio lies in a .WAV beside the .HDP, so the .WAV is the file tested, and both are deleted
    // when the user agrees.
    SetExtension(path, ram ? ".RAP" : ".HDP", 1);
    if (!ram) {
      char wav[MAX_PATH];
      host::CopyBounded(wav, sizeof wav, path);
      SetExtension(wav, ".WAV", 1);
      if (PathExists(wav)) {
        char format[kResStringSize], text[kResStringSize + MAX_PATH];
        LoadResString(607, format, sizeof format);
        std::snprintf(text, sizeof text, format, wav);
        if (!TwoReq(text, 333, 21368, nullptr)) continue;
        DeleteFile(wav);
        DeleteFile(path);
      }
    }
    SetTakePath(path);
    // The track keeps the bare file name; the folder is part of the program's take path alone.
    if (SampleInfo* t = TrackOf(r.project, r.track)) {
      char name[MAX_PATH];
      GetFileNamePart(path, name);
      host::CopyBounded(t->si_TakeFile, sizeof t->si_TakeFile, name);
    }
    ShowTakePath(r);
    return;
  }
}

void ChooseVipFile(Rec& r) {
  char title[kResStringSize], filter[kResStringSize];
  LoadResString(21292, title, sizeof title);
  LoadResString(21264, filter, sizeof filter);
  char file[MAX_PATH];
  host::CopyBounded(file, sizeof file, r.vipName);
  if (!AskSaveFile(r.hwnd, title, filter, file)) return;
  SetExtension(file, ".VIP", 0);
  host::CopyBounded(r.vipName, sizeof r.vipName, file);
  if (IsVipProject(r.project)) {
    char folder[MAX_PATH];
    host::CopyBounded(folder, sizeof folder, file);
    char* slash = std::max(std::strrchr(folder, '/'), std::strrchr(folder, '\\'));
    if (slash) *slash = '\0';
    // A name without a separator has no folder to offer, so the question is skipped. After a yes
    // the folder of the VIP becomes the record directory.
    if (slash && TwoReqId(687, 21247, 21368, nullptr))
      host::CopyBounded(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, folder);
  }
  ShowTakePath(r);
}

// A marker "%ld %s" at the written position of each used take file and at the recorded position in the VIP.
void SetMarker(HWND d, LONG* markerNo, ProjektInfo* vip, PlayListEntry** made, ProjektInfo** madeIn) {
  char name[200] = "";
  GetDlgItemText(d, IDC_REC_MARKER_NAME, name, sizeof name);
  char text[260];
  std::snprintf(text, sizeof text, "%ld %s", static_cast<long>(*markerNo), name);
  int n = 0;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (!(u.ru_Flags & RF_ATTACHED)) continue;
    // In a VIP just the leading unit sets markers. Otherwise a take with several devices would put
    // the same marker into the VIP once per device.
    if (vip && !u.ru_Leading) continue;
    for (int s = 0; s < 2; ++s)
      if (u.ru_Used[s] && u.ru_Take[s]) {
        PlayListEntry* e = NewCursorEntry(u.ru_Take[s], u.ru_Written[s], text);
        // The test n < 2 keeps the entries of take files out of place 2, which belongs to the VIP.
        if (made && n < 2) {
          made[n] = e;
          madeIn[n++] = u.ru_Take[s];
        }
      }
    if (vip) {
      PlayListEntry* e = NewCursorEntry(vip, u.ru_RecordStart + u.ru_Frames, text);
      if (made) {
        made[2] = e;
        madeIn[2] = vip;
      }
    }
  }
  // Counting on before the label is written makes the button show the number of the next marker.
  // RenameLastMarker therefore works with markerNo - 1.
  ++*markerNo;
  char format[kResStringSize], label[64];
  LoadResString(21227, format, sizeof format);
  std::snprintf(label, sizeof label, format, static_cast<long>(*markerNo));
  SetDlgItemText(d, IDC_REC_MARKER, label);
}

void RenameLastMarker(Rec& r) {
  char name[200] = "";
  GetDlgItemText(r.hwnd, IDC_REC_MARKER_NAME, name, sizeof name);
  for (PlayListEntry* e : r.lastMarker)
    if (e) std::snprintf(e->ple_Name, sizeof e->ple_Name, "%ld %s", static_cast<long>(r.markerNo - 1), name);
}

void NextArmedTrack(Rec& r, int step) {
  ProjektInfo* p = r.project;
  if (!IsVipProject(p)) return;
  // Steps by 1 or -1 from the current track and skips tracks that are not armed or not offered.
  // The search does not wrap around: with no further match on that side, the current track stays.
  for (LONG i = r.track + step; i >= 0 && i < p->pi_Mode; i += step) {
    SampleInfo* t = TrackOf(p, i);
    if (t && OfferedArmed(t)) {
      r.track = i;
      ShowTrack(r);
      ShowTakePath(r);
      return;
    }
  }
}

void SetInput(Rec& r, LONG input) {
  r.input = input;
  if (SampleInfo* t = TrackOf(r.project, r.track)) {
    // Indexed by the INPUT_ values, so the order must match that enum. Both stereo choices become
    // REC_INPUT_STEREO, and ShowTrack turns that back into INPUT_STEREO, so the distinction is
    // lost on a track.
    static const LONG kTrackInput[] = {REC_INPUT_MONO, REC_INPUT_STEREO, REC_INPUT_STEREO, REC_INPUT_LEFT,
                                       REC_INPUT_RIGHT};
    t->si_RecInput = kTrackInput[input];
  }
  ShowInput(r);
  Refresh(r);
}

// Stores the choice in the window and, for a VIP, in the current track, then changes the extension
// of the take path to fit: .RAP for RAM, .HDP for the hard disk. The caller refreshes the
// remaining time, which depends on the storage.
void SetStorage(Rec& r, LONG storage) {
  r.storage = storage;
  if (SampleInfo* t = TrackOf(r.project, r.track)) {
    if (storage == 1)
      t->si_TrackFlags |= TF_RECORD_TO_RAM;
    else
      t->si_TrackFlags &= ~static_cast<DWORD>(TF_RECORD_TO_RAM);
  }
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, GetTakePath());
  SetExtension(path, storage == 1 ? ".RAP" : ".HDP", 1);
  SetTakePath(path);
  ShowTakePath(r);
}

// Format and storage are tied together: RAM Wave selects RAM and the other formats select the hard
// disk, so SetStorage is called here too. Compressed formats are refused with more than one armed
// track and replaced by Wave, which ShowFormatInfo then shows in the list. A running take keeps
// its format.
void SetFormat(Rec& r, LONG format) {
  if (TakeRuns()) return;
  if ((format == FORMAT_MP3 || format == FORMAT_MPG) && ArmedCount(r.project) > 1) {
    MessageBoxId(1121, MB_OK);
    format = FORMAT_WAVE;
  }
  r.format = format;
  gRecordFormat = format == FORMAT_RAM_WAVE ? FORMAT_WAVE : format;
  Check(r.hwnd, IDC_REC_RAM, format == FORMAT_RAM_WAVE);
  Check(r.hwnd, IDC_REC_HD, format != FORMAT_RAM_WAVE);
  SetStorage(r, format == FORMAT_RAM_WAVE ? 1 : 0);
  ShowFormatInfo(r);
  Refresh(r);
}

void ReadRecordLength(Rec& r) {
  BOOL ok = FALSE;
  const LONG ms = static_cast<LONG>(GetDlgItemInt(r.hwnd, IDC_REC_LENGTH, &ok, FALSE));
  if (!ok) return;
  // The limited value goes back into the field, so a typed 200 appears as 1000.
  g_Settings.RecordLengthTime = LimitRecordLength(ms);
  r.updating = true;
  SetDlgItemInt(r.hwnd, IDC_REC_LENGTH, static_cast<UINT>(g_Settings.RecordLengthTime), FALSE);
  r.updating = false;
  Refresh(r);
}

void ReadRecordStart(Rec& r) {
  char text[32] = "";
  GetDlgItemText(r.hwnd, IDC_REC_START, text, sizeof text);
  int h = 0, m = 0;
  // The minutes may be left out: "8" gives 8 * 3600 = 28800 seconds and "8:30" gives 30600. Text
  // such as "25:00" is ignored and the old time stays.
  if (std::sscanf(text, "%d:%d", &h, &m) >= 1 && h >= 0 && h < 24 && m >= 0 && m < 60)
    g_Settings.RecordStartTime = h * 3600 + m * 60;
}

// An automatic check box has already flipped when its click arrives, so its present state is the
// wanted state of the bit.
void ToggleRuntime(HWND d, int id, DWORD bit) {
  DWORD f = GetRecordRuntimeFlags();
  f = Checked(d, id) ? (f | bit) : (f & ~bit);
  SetRecordRuntimeFlags(f);
}

void ToggleOption(HWND d, int id, DWORD bit) {
  if (Checked(d, id))
    g_Settings.Flags |= bit;
  else
    g_Settings.Flags &= ~bit;
}

void OnWindowOK(Rec& r) {
  // CloseRecordWindow gets here without a click on the button. The test on the button keeps the
  // window open then too, as long as ShowStates has Close disabled for a take that must be stopped
  // first.
  if (!IsWindowEnabled(GetDlgItem(r.hwnd, IDOK))) return;
  g_Settings.RecordMono = r.input == INPUT_STEREO_LR ? 1 : (r.input == INPUT_STEREO ? 2 : r.input == INPUT_MONO ? 0 : r.input);
  RememberPlacement(r);
  g_Settings.RecordHD = r.storage;
  g_Settings.RecordSamplingrate = r.rate;
  if (g_Settings.Flags & kOptResample) SetPlaySpeed(1.0);
  EndDialog(r.hwnd, IDOK);
}

// Unlike OK, this ends a take and stores neither input, storage nor rate. The window position is
// remembered either way.
void OnWindowCancel(Rec& r) {
  StopWindowTake(r);
  RememberPlacement(r);
  EndDialog(r.hwnd, IDCANCEL);
}

void OnWindowCommand(Rec& r, int id, int code) {
  HWND d = r.hwnd;
  if (r.updating) return;
  const struct {
    int id;
    LONG rate;
  } rates[] = {{IDC_REC_RATE_48000, 48000}, {IDC_REC_RATE_44100, 44100}, {IDC_REC_RATE_32000, 32000},
               {IDC_REC_RATE_22050, 22050}, {IDC_REC_RATE_16000, 16000}, {IDC_REC_RATE_11025, 11025},
               {IDC_REC_RATE_88200, 88200}, {IDC_REC_RATE_96000, 96000}};
  for (const auto& b : rates)
    if (id == b.id && code == BN_CLICKED) {
      SetRate(r, b.rate);
      Refresh(r);
      return;
    }
  switch (id) {
    case IDC_REC_FORMAT:
      if (code == CBN_SELCHANGE) SetFormat(r, static_cast<LONG>(SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0)));
      return;
    case IDC_REC_FORMAT_OPTIONS:
      // Options belong to an encoder; this program builds none for compressed takes.
      return;
    case IDC_REC_16BIT: g_Settings.Flags &= ~kOptFloat; Refresh(r); return;
    case IDC_REC_32BIT: g_Settings.Flags |= kOptFloat; Refresh(r); return;
    case IDC_REC_PRELOAD: ToggleOption(d, id, kOptPreload); return;
    case IDC_REC_MONO: SetInput(r, INPUT_MONO); return;
    case IDC_REC_STEREO: SetInput(r, INPUT_STEREO); return;
    case IDC_REC_LEFT: SetInput(r, INPUT_LEFT); return;
    case IDC_REC_RIGHT: SetInput(r, INPUT_RIGHT); return;
    case IDC_REC_STEREO_LR: SetInput(r, INPUT_STEREO_LR); return;
    case IDC_REC_RATE:
      if (code == EN_KILLFOCUS) {
        BOOL ok = FALSE;
        const LONG rate = static_cast<LONG>(GetDlgItemInt(d, id, &ok, FALSE));
        if (ok) SetRate(r, rate);
        Refresh(r);
      }
      return;
    case IDC_REC_RESAMPLE: ToggleOption(d, id, kOptResample); return;
    case IDC_REC_HD: SetStorage(r, 0); Refresh(r); return;
    case IDC_REC_RAM: SetStorage(r, 1); Refresh(r); return;
    case IDC_REC_WAVE_FORMAT: ToggleOption(d, id, kOptWaveFormat); return;
    case IDC_REC_UPDATE_OBJECT:
      if (Checked(d, id))
        g_Settings.Flags3 &= ~kFlags3NoObjectUpdate;
      else
        g_Settings.Flags3 |= kFlags3NoObjectUpdate;
      return;
    case IDC_REC_CREATE_VIP: ToggleOption(d, id, kOptVipObjects); Refresh(r); return;
    case IDC_REC_TAKE_BROWSE: ChooseTakeFile(r); return;
    case IDC_REC_VIP_BROWSE: ChooseVipFile(r); return;
    case IDC_REC_TAKE_NAME:
      if (code == EN_CHANGE) {
        char text[256] = "";
        GetDlgItemText(d, id, text, sizeof text);
        SetTakeNameText(text);
      }
      return;
    case IDC_REC_TAKE_PLUS:
      NextTakeName(r.project, 1);
      ShowTakePath(r);
      return;
    case IDC_REC_MARKER:
      if (TakeRuns())
        SetMarker(d, &r.markerNo, IsVipProject(r.project) ? r.project : nullptr, r.lastMarker, r.lastMarkerProject);
      return;
    case IDC_REC_MARKER_NAME:
      if (code == EN_CHANGE && TakeRuns() && r.markerNo > 1) RenameLastMarker(r);
      return;
    case IDC_REC_LENGTH:
      if (code == EN_KILLFOCUS) ReadRecordLength(r);
      return;
    case IDC_REC_LENGTH_ACTIVE: ToggleRuntime(d, id, RR_RECORD_LENGTH); Refresh(r); return;
    case IDC_REC_START:
      if (code == EN_KILLFOCUS) ReadRecordStart(r);
      return;
    case IDC_REC_START_ACTIVE: ToggleRuntime(d, id, RR_TIMER_START); return;
    case IDC_REC_OFFSET:
      if (code == EN_CHANGE) {
        BOOL ok = FALSE;
        const LONG v = static_cast<LONG>(GetDlgItemInt(d, id, &ok, TRUE));
        if (ok) g_Settings.RecordWhilePlayOffset = v;
      }
      return;
    case IDC_REC_WITH_PLAYBACK: ToggleOption(d, id, kOptPlayback); return;
    case IDC_REC_DEVICE:
      if (code == CBN_SELCHANGE) {
        const LONG device = static_cast<LONG>(SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0));
        if (device < 0) return;
        if (SampleInfo* t = TrackOf(r.project, r.track)) {
          t->si_RecDevice = device;
          // The stereo partner track records from the same device.
          if (SampleInfo* partner = NextEntry(t); partner && (t->si_Flags & SI_STEREO)) partner->si_RecDevice = device;
        }
        // With several armed tracks the choice belongs to the current track alone. The general
        // setting follows just when at most one track is armed.
        if (ArmedCount(r.project) <= 1) g_Settings.RecordDevice = device;
      }
      return;
    case IDC_REC_DEVICE_INFO:
      ShowRecordCapabilities(static_cast<LONG>(SendDlgItemMessage(d, IDC_REC_DEVICE, CB_GETCURSEL, 0, 0)));
      return;
    case IDC_REC_MONITOR: MonitorCommand(r); return;
    case IDC_REC_VISUAL: OpenRecordOsci(d); return;
    case IDC_REC_RESET_PEAKS: ResetPeaks(r); return;
    case IDC_REC_RECORD:
      RecordWindowRecordAction();
      return;
    case IDC_REC_STOP:
      StopWindowTake(r);
      // Monitoring that was interrupted by the take comes back here. The 0 asks for no error
      // messages, since the user pressed Stop and not Monitor.
      StartWindowMonitoring(r, 0);
      ResetPeaks(r);
      return;
    case IDC_REC_PAUSE:
      SetRecordPause(Checked(d, id) ? 1 : 0);
      return;
    case IDC_REC_PREV_TRACK: NextArmedTrack(r, -1); return;
    case IDC_REC_NEXT_TRACK: NextArmedTrack(r, 1); return;
    case ID_REC_MIXER: return;  // there is no system record mixer to start here
    case IDOK: OnWindowOK(r); return;
    case IDCANCEL: OnWindowCancel(r); return;
    default: return;
  }
}

void WindowStopFromBuffer() {
  if (gRec) StopWindowTake(*gRec);
}

// Finds its state through gRec, which OpenRecordWindow sets before the dialog is created. Commands
// that arrive before WM_INITDIALOG has stored the handle are dropped by the hwnd test. The timer
// refreshes meters and free space twice a second, so the display also moves while no take delivers
// updates.
INT_PTR CALLBACK RecordWindowProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  Rec* r = gRec;
  switch (msg) {
    case WM_INITDIALOG:
      if (!r) return TRUE;
      r->hwnd = d;
      SetTimer(d, 1, 500, nullptr);
      Place(*r);
      ShowAll(*r);
      return TRUE;
    case WM_TIMER:
      if (r && r->hwnd == d) {
        ShowMeters(*r);
        Refresh(*r);
      }
      return TRUE;
    case WM_COMMAND:
      if (r && r->hwnd == d) OnWindowCommand(*r, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      if (r && r->hwnd == d) OnWindowCancel(*r);
      return TRUE;
    case WM_DESTROY:
      KillTimer(d, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- The multitrack record dialog ------------------------------------------------------

LONG ShowMultiInfo(Multi& m) {
  HWND d = m.hwnd;
  ProjektInfo* p = m.project;
  char folder[MAX_PATH];
  GetRecordFolder(p, folder);
  LONG channels = 0;
  bool hardDisk = false;
  // A frame here spans the armed tracks together: two stereo tracks and a mono one at 16 bits make
  // 5 channels and 10 bytes. One track that records to hard disk is enough to measure the disk
  // instead of memory.
  for (auto* t = p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr; t; t = NextEntry(t)) {
    if (!(t->si_TrackFlags & TF_ARMED)) continue;
    channels += t->si_RecInput == REC_INPUT_STEREO ? 2 : 1;
    if (!(t->si_TrackFlags & TF_RECORD_TO_RAM)) hardDisk = true;
  }
  const LONG rate = p && p->pi_Rate > 0 ? p->pi_Rate : 44100;
  const LONG bpf = BytesPerFrame(std::max<LONG>(1, channels));
  const ULONGLONG free = hardDisk ? FreeDiskBytes(folder) : FreeMemoryBytes();
  // The audio held in the record buffers is subtracted as well, so that there is still room to
  // write it when the remaining time reaches 0.
  const LONGLONG freeFrames = (static_cast<LONGLONG>(free) - 1048576) / bpf -
                              static_cast<LONGLONG>(g_Settings.BufferNumber) * g_Settings.RecordBuffer;
  const bool lengthActive = (GetRecordRuntimeFlags() & RR_RECORD_LENGTH) != 0;
  const LONG recordedMs = SamplesToMillisecondsAtRate(rate, m.recorded);
  const LONG remaining =
      RemainingRecordMs(freeFrames, rate, m.bytesInFiles / bpf, recordedMs, g_Settings.RecordLengthTime, lengthActive);
  char time[40], text[64];
  if (hardDisk) {
    const LONG diskMs =
        static_cast<LONG>(std::clamp<LONGLONG>(freeFrames * 1000 / rate, 0, 0x7FFFFFFF));
    std::snprintf(text, sizeof text, "%c: %s", DriveLetter(folder), FormatRecordTime(diskMs, time));
  } else {
    std::snprintf(text, sizeof text, "%c: %d MB", DriveLetter(folder), static_cast<int>(free / 1048576));
  }
  SetDlgItemText(d, IDC_REC_DISK, text);
  SetDlgItemText(d, IDC_REC_REMAINING, FormatRecordTime(remaining, time));
  if (m.waiting)
    SetDlgItemText(d, IDC_REC_TIME, "Waiting for Sync");
  else
    SetDlgItemText(d, IDC_REC_TIME, FormatSmpteTime(rate, m.recorded, text, 0));
  return remaining;
}

// Stop and Cancel both come here and end the take. closing is set first, because updates can still
// arrive while StopRecording works, and they would otherwise send another Stop. The dialog is
// ended after the take, so it stays open during the stop.
void EndMulti(Multi& m) {
  m.closing = 1;
  if (GetRecordingProject()) StopRecording(m.project);
  EndDialog(m.hwnd, IDOK);
}

INT_PTR CALLBACK MultiProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  Multi* m = gMulti;
  switch (msg) {
    case WM_INITDIALOG: {
      if (!m) return TRUE;
      m->hwnd = d;
      SetDlgItemInt(d, IDC_MULTI_LENGTH, static_cast<UINT>(std::max<LONG>(0, g_Settings.RecordLengthTime)), FALSE);
      Check(d, IDC_REC_LENGTH_ACTIVE, (GetRecordRuntimeFlags() & RR_RECORD_LENGTH) != 0);
      NextTakeName(m->project, 0);
      SetDlgItemText(d, IDC_REC_TAKE_NAME, GetTakeNameText());
      // Ends 22 units above the main frame's bottom.
      RECT w{}, frame{};
      GetWindowRect(d, &w);
      if (HWND f = GetMainFrameWindow(); f && GetWindowRect(f, &frame)) {
        RECT units{0, 0, 0, 22};
        MapDialogRect(d, &units);
        // The mapped 22 units are pixels by now. With the frame's bottom at 1000, 40 mapped pixels
        // and a dialog 250 high, y is 710. A negative result becomes 0, so the title bar stays on
        // the screen.
        const LONG y = frame.bottom - units.bottom - (w.bottom - w.top);
        SetWindowPos(d, nullptr, w.left, std::max<LONG>(0, y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      }
      SetTimer(d, 1, 500, nullptr);
      ShowMultiInfo(*m);
      return TRUE;
    }
    case WM_TIMER:
      if (m && m->hwnd == d) ShowMultiInfo(*m);
      return TRUE;
    case WM_COMMAND: {
      if (!m || m->hwnd != d) return TRUE;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      switch (id) {
        case IDOK:
        case IDCANCEL: EndMulti(*m); return TRUE;
        case IDC_MULTI_LENGTH:
          if (code == EN_CHANGE) {
            BOOL ok = FALSE;
            const LONG ms = static_cast<LONG>(GetDlgItemInt(d, id, &ok, FALSE));
            if (ok) g_Settings.RecordLengthTime = ms;
          }
          return TRUE;
        case IDC_REC_LENGTH_ACTIVE: ToggleRuntime(d, id, RR_RECORD_LENGTH); return TRUE;
        case IDC_REC_TAKE_NAME:
          if (code == EN_CHANGE) {
            char text[256] = "";
            GetDlgItemText(d, id, text, sizeof text);
            SetTakeNameText(text);
          }
          return TRUE;
        case IDC_REC_TAKE_PLUS:
          NextTakeName(m->project, 1);
          SetDlgItemText(d, IDC_REC_TAKE_NAME, GetTakeNameText());
          return TRUE;
        case IDC_REC_MARKER:
          if (GetRecordingProject()) SetMarker(d, &m->markerNo, m->project, nullptr, nullptr);
          return TRUE;
        default: return TRUE;
      }
    }
    case WM_DESTROY:
      KillTimer(d, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- The keep dialog -----------------------------------------------------------------

struct Keep {
  ProjektInfo* project = nullptr;
  LONG position = 0;
  LONG rate = 44100;
  LONG errors = 0;
  // Set by typing in one of the four fields. Until then no field is parsed, so rounding in the ms
  // or SMPTE text cannot move the position.
  bool edited = false;
  bool updating = false;
};

// Writes the one position into the four fields in their own units. except names the field the user
// has just left, whose text stays as typed; 0 stands for none. updating is on meanwhile, so that
// these writes do not count as typing.
void ShowKeepPosition(HWND d, Keep& k, int except) {
  char text[64];
  k.updating = true;
  if (except != IDC_KEEP_SAMPLES) SetDlgItemText(d, IDC_KEEP_SAMPLES, FormatSampleCount64(k.position, text));
  if (except != IDC_KEEP_MS) SetDlgItemInt(d, IDC_KEEP_MS, static_cast<UINT>(SamplesToMillisecondsAtRate(k.rate, k.position)), FALSE);
  if (except != IDC_KEEP_SMPTE) SetDlgItemText(d, IDC_KEEP_SMPTE, FormatSmpteTime(k.rate, k.position, text, 0));
  if (except != IDC_KEEP_BARS) {
    if (k.project)
      SetDlgItemText(d, IDC_KEEP_BARS, FormatBarsBeatsTicks(k.project, k.position, text, 0, k.rate));
    else
      SetDlgItemText(d, IDC_KEEP_BARS, "");
  }
  k.updating = false;
}

// The position typed into one of the four fields, -1 when it is not a position.
LONG ParseKeepField(HWND d, Keep& k, int id) {
  char text[64] = "";
  GetDlgItemText(d, id, text, sizeof text);
  if (!text[0]) return -1;
  switch (id) {
    case IDC_KEEP_SAMPLES: {
      // Text without a digit is refused here and not handed to ParseDigits. The callers take over
      // a result of 0 or more, so -1 leaves the position unchanged.
      bool digit = false;
      for (const char* c = text; *c; ++c)
        if (std::isdigit(static_cast<unsigned char>(*c))) digit = true;
      return digit ? ParseDigits(text) : -1;
    }
    case IDC_KEEP_MS: return MillisecondsToSamplesAtRate(k.rate, std::atof(text));
    case IDC_KEEP_SMPTE: return ParseSmpteTime(k.rate, text, 0);
    case IDC_KEEP_BARS: return k.project ? ParseBarsBeatsTicks(k.project, text, 0, k.rate) : -1;
    default: return -1;
  }
}

INT_PTR CALLBACK KeepProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the Keep, so the messages that come earlier must be tested
  // against null.
  auto* k = reinterpret_cast<Keep*>(GetWindowLongPtr(d, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(d, DWLP_USER, lParam);
      k = reinterpret_cast<Keep*>(lParam);
      if (k->errors > 0) {
        char format[kResStringSize], text[kResStringSize + 16];
        LoadResString(1122, format, sizeof format);
        std::snprintf(text, sizeof text, format, static_cast<int>(k->errors));
        SetDlgItemText(d, IDC_KEEP_TEXT, text);
      }
      ShowKeepPosition(d, *k, 0);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      if (k && k->errors > 0 && reinterpret_cast<HWND>(lParam) == GetDlgItem(d, IDC_KEEP_TEXT)) {
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // For this message a dialog procedure returns the brush itself and not TRUE. It is a
        // system brush, so it must not be deleted.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return FALSE;
    case WM_COMMAND: {
      if (!k) return TRUE;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == IDC_KEEP_SAMPLES || id == IDC_KEEP_MS || id == IDC_KEEP_SMPTE || id == IDC_KEEP_BARS) {
        if (code == EN_CHANGE && !k->updating) k->edited = true;
        if (code == EN_KILLFOCUS && k->edited) {
          const LONG at = ParseKeepField(d, *k, id);
          if (at >= 0) {
            k->position = at;
            ShowKeepPosition(d, *k, id);
          }
        }
        return TRUE;
      }
      // Enter confirms without taking the focus from the field, so no EN_KILLFOCUS has read it
      // yet. The focused field is parsed here for that reason; if its text is not a position, the
      // last good one stays.
      if (id == IDOK) {
        // A field still being edited counts.
        for (int f : {IDC_KEEP_SAMPLES, IDC_KEEP_MS, IDC_KEEP_SMPTE, IDC_KEEP_BARS})
          if (k->edited && GetFocus() == GetDlgItem(d, f)) {
            const LONG at = ParseKeepField(d, *k, f);
            if (at >= 0) k->position = at;
          }
        EndDialog(d, IDOK);
        return TRUE;
      }
      if (id == IDC_KEEP_DELETE || id == IDCANCEL) {
        EndDialog(d, IDC_KEEP_DELETE);
        return TRUE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// ---- Arithmetic ----------------------------------------------------------------------

LONG RecordRateOfIndex(LONG index) { return index >= 0 && index < 6 ? kRates[index] : 44100; }

LONG RecordRateIndex(LONG rate) {
  for (LONG i = 0; i < 6; ++i)
    if (kRates[i] == rate) return i;
  return 2;
}

LONG LimitRecordRate(LONG rate) { return std::clamp<LONG>(rate, 5000, 48000); }
LONG LimitRecordLength(LONG ms) { return std::max<LONG>(ms, 1000); }

// Writes hours, minutes, seconds and frames: 3725500 ms at 25 frames per second is 01:02:05:12,
// since 500 * 25 / 1000 is 12. Negative times count as 0, and a frame rate that is not set counts
// as 25. The caller provides the buffer; the ones here have 40 bytes.
char* FormatRecordTime(LONG ms, char* out) {
  const LONG fps = g_Settings.SmpteFramesPerSecond > 0 ? g_Settings.SmpteFramesPerSecond : 25;
  ms = std::max<LONG>(0, ms);
  std::sprintf(out, "%02ld:%02ld:%02ld:%02ld", static_cast<long>(ms / 3600000), static_cast<long>(ms / 60000 % 60),
               static_cast<long>(ms / 1000 % 60), static_cast<long>(ms % 1000 * fps / 1000));
  return out;
}

// Takes the smallest of up to three limits: the free space, the room left up to kMaxTakeFrames
// and, when active, the record length. Recorded time is not subtracted from the free space,
// because the callers measure that anew each time. With a length of 10000 ms and 4000 ms recorded,
// at most 6000 remain. A limit already passed gives 0, and long times are cut to the range of
// LONG.
LONG RemainingRecordMs(LONGLONG freeFrames, LONG rate, LONGLONG framesInFile, LONG recordedMs, LONG lengthMs,
                       bool lengthActive) {
  rate = std::max<LONG>(1, rate);
  LONGLONG left = std::max<LONGLONG>(0, freeFrames) * 1000 / rate;
  const LONGLONG cap = (kMaxTakeFrames - framesInFile) * 1000 / rate - recordedMs;
  left = std::min(left, cap);
  if (lengthActive) left = std::min<LONGLONG>(left, static_cast<LONGLONG>(lengthMs) - recordedMs);
  return static_cast<LONG>(std::clamp<LONGLONG>(left, 0, 0x7FFFFFFF));
}

// ---- The record window ----------------------------------------------------------------

void OpenRecordWindow(ProjektInfo* project) {
  if (gRec) return;
  // A minimised project is treated as no project, and the window then records without one.
  if (project && project->pi_Window && IsIconic(project->pi_Window)) project = nullptr;
  // During a take the window opens for the recording project alone. A minimised one has just
  // become null, so it is turned away as well.
  if (ProjektInfo* recording = GetRecordingProject(); recording && recording != project) return;
  EnsureRecordResources();
  // These bits are put back at the end if the window cleared them. Bits that the window newly set
  // stay set, because they are joined with OR.
  const DWORD before = g_Settings.Flags & (kOptPunch | 0x8);
  Rec rec;
  rec.project = project;
  gRec = &rec;
  SetRecordSourceState(1);
  SetRecordWindowStop(WindowStopFromBuffer);
  {
    EnterModalState modal;
    DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_RECORD_WINDOW), GetMainFrameWindow(), RecordWindowProc, 0);
  }
  SetRecordWindowStop(nullptr);
  // The window's own monitoring ends with it (a VIP's stays with the project).
  if (IsMonitoringFlagSet() && !IsVipProject(project)) {
    SetWindowMonitoring(false);
    CloseWindowMonitorUnit();
  }
  gRec = nullptr;
  // The project can have been closed while the modal dialog ran, so it is looked up among the open
  // ones before its window is touched.
  if (project && IsOpenProject(project, 0x3) && project->pi_Window) InvalidateRect(project->pi_Window, nullptr, FALSE);
  g_Settings.Flags |= before;
}

bool IsRecordWindowOpen() { return gRec != nullptr; }
bool IsRecordWindowWaitingForSync() { return gRec != nullptr && gRec->waiting != 0; }
HWND GetRecordWindow() { return gRec ? gRec->hwnd : nullptr; }

// Works as a toggle: a running or waiting take is stopped, otherwise one is started. A click has
// already flipped the check box, so it is set again from the real state, and a start that failed
// leaves it up. A waiting start shows it pressed, too.
void RecordWindowRecordAction() {
  if (!gRec) return;
  Rec& r = *gRec;
  if (TakeRuns() || r.waiting)
    StopWindowTake(r);
  else
    StartWindowTake(r);
  // The Record box shows the record flag.
  if (gRec && gRec->hwnd) Check(gRec->hwnd, IDC_REC_RECORD, TakeRuns() || gRec->waiting);
}

void RecordWindowStop() {
  if (gRec) StopWindowTake(*gRec);
}

// Goes through the OK path, so the settings are stored and a disabled Close button keeps the
// window open.
void CloseRecordWindow() {
  if (gRec) OnWindowOK(*gRec);
}

// Second half of a start that waited for the master; returns 1 when unit 0 is open and prepared.
// It does not start the device or set the record flag. waiting stays set until the first
// UpdateRecordDialogs call, which is why a take that already runs is excluded by its own test. On
// failure the window goes on waiting.
int PrepareWindowRecord() {
  if (!gRec || !gRec->waiting || TakeRuns()) return 0;
  Rec& r = *gRec;
  CloseAllAudioOutUnits();
  GetAudioInUnit(0)->ru_Frames = 0;
  if (!OpenWindowUnit(r)) {
    FailWindowTake();
    Refresh(r);
    return 0;
  }
  ResetRecordCacheStatistics();
  r.recordedMs = 0;
  r.markerNo = 1;
  SetDlgItemText(r.hwnd, IDC_REC_MARKER, "Marker 1");
  // Without playback the take's start goes to the sync output and the sequencer.
  ProjektInfo* p = r.project;
  if (p && !(g_Settings.Flags & kOptPlayback)) {
    const LONG start = PrepareSyncOutput(p, GetAudioInUnit(0)->ru_RecordStart, 1);
    SendLinkPreload(SamplesToMillisecondsExact(p, start));
  }
  return 1;
}

// Passes the progress of a take to the open dialog and returns 1, or 0 when neither dialog is
// open. The frame count of the unit is divided by factor: 96000 frames with a factor of 2 count as
// 48000, and a factor of 0 or less counts as 1. The record window comes first; the multitrack
// dialog is updated just when that window is closed. Either one ends its take when the active
// length is reached or no time remains.
int UpdateRecordDialogs(AudioInUnit* unit, double factor) {
  if (!unit) return 0;
  if (factor <= 0.0) factor = 1.0;
  // A paused take waiting for its start time begins when the time of day reaches it.
  if (IsRecordPaused() && (GetRecordRuntimeFlags() & RR_TIMER_START)) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const LONG seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // The start is taken within one minute, because calls do not come at an exact second. For
    // 08:30 the pause ends between second 30600 and 30659 of the day.
    if (seconds >= g_Settings.RecordStartTime && seconds < g_Settings.RecordStartTime + 60) {
      SetRecordPause(0);
      if (gRec) Check(gRec->hwnd, IDC_REC_PAUSE, false);
    }
  }
  if (gRec) {
    Rec& r = *gRec;
    // A take that waited for the master has begun.
    r.waiting = 0;
    // The take is in slot 1 when just the right input is recorded, so slot 0 can be empty. Without
    // a take the time is computed from the unit's own rate.
    ProjektInfo* take = unit->ru_Take[0] ? unit->ru_Take[0] : unit->ru_Take[1];
    const double frames = unit->ru_Frames / factor;
    r.recordedMs = take ? SamplesToMillisecondsExact(take, frames)
                        : static_cast<LONG>(frames * 1000.0 / std::max<LONG>(1, unit->ru_Rate));
    ShowMeters(r);
    const LONG remaining = ShowRecordInfo(r);
    const bool lengthReached =
        (GetRecordRuntimeFlags() & RR_RECORD_LENGTH) && r.recordedMs >= g_Settings.RecordLengthTime;
    if (TakeRuns() && (lengthReached || remaining < 1))
      StopWindowTake(r);
    else
      ShowStates(r, remaining);
    return 1;
  }
  if (gMulti) {
    Multi& m = *gMulti;
    m.waiting = 0;
    m.recorded = static_cast<LONG>(unit->ru_Frames / factor);
    const LONG remaining = ShowMultiInfo(m);
    const bool lengthReached = (GetRecordRuntimeFlags() & RR_RECORD_LENGTH) &&
                               SamplesToMillisecondsAtRate(std::max<LONG>(1, unit->ru_Rate), m.recorded) >=
                                   g_Settings.RecordLengthTime;
    // Sent as a press of Stop, so that EndMulti does the ending in one place. SendMessage returns
    // after the take has been stopped, so m.closing is then set and later updates do not send it
    // again.
    if (!m.closing && (lengthReached || remaining < 1)) SendMessage(m.hwnd, WM_COMMAND, IDOK, 0);
    return 1;
  }
  return 0;
}

// ---- The multitrack record dialog ---------------------------------------------------------

void ShowRecordMultiDialog(ProjektInfo* project, int waiting) {
  if (gMulti || !project) return;
  EnsureRecordResources();
  Multi m;
  m.project = project;
  m.waiting = waiting;
  // Sums what the attached take files held before this take. ShowMultiInfo counts it against the
  // greatest length of a take.
  for (int i = 0; i < kRecordUnitCount; ++i)
    for (int s = 0; s < 2; ++s)
      if ((g_AudioInUnits[i].ru_Flags & RF_ATTACHED) && g_AudioInUnits[i].ru_Used[s])
        m.bytesInFiles += g_AudioInUnits[i].ru_WriteOffset[s];
  // The state is on this stack, and the call returns when the dialog has ended. gMulti must be
  // null again before that, since other functions take it as the sign of an open dialog.
  gMulti = &m;
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_RECORD_MULTI), GetMainFrameWindow(), MultiProc, 0);
  gMulti = nullptr;
}

bool IsRecordMultiDialogOpen() { return gMulti != nullptr; }

void CloseRecordDialog() {
  if (gMulti && gMulti->hwnd && !gMulti->closing) SendMessage(gMulti->hwnd, WM_COMMAND, IDOK, 0);
}

// ---- The keep dialog -----------------------------------------------------------------

int KeepTakeDialog(ProjektInfo* project) {
  // With asking switched off the take is kept, not deleted.
  if (!GetAskBeforeKeeping()) return 1;
  EnsureRecordResources();
  Keep k;
  k.project = project;
  k.rate = project && project->pi_Rate > 0 ? project->pi_Rate : 44100;
  AudioInUnit* leading = nullptr;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (!(u.ru_Flags & RF_ATTACHED)) continue;
    // Errors are added up over all attached units, while the position comes from the first leading
    // one. Both are read from the units, so the question has to come before they are closed.
    k.errors += u.ru_Errors;
    if (u.ru_Leading && !leading) leading = &u;
  }
  const bool vip = project && project->pi_Type == PROJECT_VIP;
  // A VIP take has its position in the VIP. For a wave take it is the start count of the slot in
  // use, which is slot 1 when slot 0 is not used.
  if (leading) k.position = vip ? leading->ru_RecordStart : leading->ru_StartCount[leading->ru_Used[0] ? 0 : 1];
  const LONG original = k.position;
  for (;;) {
    k.edited = false;
    const INT_PTR answer = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_KEEP_TAKE), GetMainFrameWindow(), KeepProc,
                                          reinterpret_cast<LPARAM>(&k));
    if (answer == IDOK) {
      // An edited position goes back to the leading unit and moves the range of the VIP there.
      // Without a change, nothing is written. In a wave project the typed position has no effect.
      if (vip && leading && k.position != original) {
        leading->ru_RecordStart = k.position;
        project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = k.position;
      }
      return 1;
    }
    // Delete is confirmed once more unless that question has been switched off. A no goes round
    // the loop and shows the dialog again, with a position already edited still in k.
    if (g_Settings.Flags3 & kFlags3NoDeleteQuestion) return 0;
    int ask = 1;
    const int sure = TwoReqId(1042, 1041, 21368, &ask);
    if (!ask) g_Settings.Flags3 |= kFlags3NoDeleteQuestion;
    if (sure) return 0;
  }
}

// ---- The capabilities dialog ---------------------------------------------------------

namespace {

INT_PTR CALLBACK InCapsProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      WAVEINCAPS caps{};
      if (waveInGetDevCaps(static_cast<UINT_PTR>(lParam), &caps, sizeof caps) == MMSYSERR_NOERROR) {
        caps.szPname[MAXPNAMELEN - 1] = '\0';
        ShowDeviceIdentity(d, caps.szPname, caps.vDriverVersion, caps.wMid, caps.wPid, IDC_INCAPS_NAME,
                           IDC_INCAPS_VERSION, IDC_INCAPS_MANUFACTURER, IDC_INCAPS_PRODUCT);
        // dwFormats holds four bits per rate, in the order of the rows. Row 2, column 1 is bit 1 *
        // 4 + 2 = 6, or 0x40, the Windows flag for 22.05 kHz mono at 16 bits. If the query fails,
        // the boxes stay empty.
        for (int row = 0; row < 4; ++row)
          for (int col = 0; col < 3; ++col)
            Check(d, kInCapsBoxes[row][col], (caps.dwFormats >> (col * 4 + row)) & 1);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(d, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Takes a position in the device list, which MapWaveInDevice turns into the device number for the
// driver query. A negative index, as the combo box returns with nothing selected, stands for the
// device of the settings.
void ShowRecordCapabilities(LONG deviceIndex) {
  EnsureRecordResources();
  if (deviceIndex < 0) deviceIndex = g_Settings.RecordDevice;
  const LONG device = MapWaveInDevice(deviceIndex);
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_WAVEIN_CAPS), GetMainFrameWindow(), InCapsProc, device);
}

// Takes the device number as it is, without the mapping of ShowRecordCapabilities. A negative
// number becomes device 0.
void ShowWaveInCaps(LONG device) {
  EnsureRecordResources();
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_WAVEIN_CAPS), GetMainFrameWindow(), InCapsProc, device < 0 ? 0 : device);
}
