/*
 * Turns input in the modeless play dialog into engine flags, play speed, project rate and play or
 * stop calls, and writes the results back into the controls. TogglePlayWindow fills
 * g_PlayDialogValues from the active project first; WM_INITDIALOG then shows them through ShowAll.
 * Later edits reach OnCommand or WM_HSCROLL, which pass rates to ChangeRate and pitches to
 * ApplyPitch, where the dependent values are recomputed. The pitch, halftone, internal rate and
 * BPM fields are thus views of one clamped pitch. The remaining functions serve callers outside
 * the dialog: the preview toggle, the capabilities dialog, the autoscroll decision and inverted
 * scroll bars.
 */
#include "trelvo/engine/PlayDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "host/mm/WaveOut.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/PlaybackResources.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

DWORD g_EngineFlags = ENGINE_AUTOSCROLL;
DWORD g_EngineFlags2 = 0;
PlayDialogValues g_PlayDialogValues{22050, 1, 0, 1.0, 100.0, 100.0, 0, 22050, 0, 0};
LONG g_ModalTracking = 0;
LONG g_PlayDialogOpenings = 0;

namespace {

// Runs parallel to kRateButtons, and pd_RateIndex is an index into both. RateIndex and ShowRate
// loop over seven entries by a literal, so a new rate needs both tables and both loops changed.
constexpr LONG kRates[] = {11025, 22050, 32000, 44100, 48000, 88200, 96000};
constexpr int kRateButtons[] = {IDC_PLAY_RATE_11025, IDC_PLAY_RATE_22050, IDC_PLAY_RATE_32000, IDC_PLAY_RATE_44100,
                                IDC_PLAY_RATE_48000, IDC_PLAY_RATE_88200, IDC_PLAY_RATE_96000};
constexpr int kUsableRates = 5;  // 88200 and 96000 are hidden and do nothing
constexpr double kHalftoneUp = 1.0594631;
constexpr double kHalftoneDown = 0.9438743076563968;
// Slightly above 12 / ln 2 (about 17.31234). HalftonesFromPitch truncates, and the small excess
// makes whole halftones survive the round trip: one halftone up gives about 1.000005, which
// becomes 1 and not 0.
constexpr double kHalftonesPerLn = 17.312419930057825;

HWND gDialog = nullptr;
// An edit control sends EN_CHANGE while its text is being set, so a plain flag around the write is
// enough for OnCommand to drop it. The flag does not nest: a helper that sets it also clears it,
// and calling one inside another's bracket would end the suppression early.
bool gUpdating = false;  // fields are being written by the dialog itself
DWORD gLastUserScroll = 0;
// Tells "no scroll yet" from a scroll at tick 0; without it AutoScrollAllowed would refuse during
// the first two seconds of the tick count.
bool gUserScrolled = false;

double Speed() { return (g_EngineFlags & ENGINE_VARIPITCH) ? GetPlaySpeed() : 1.0; }

int RateIndex(LONG rate) {
  for (int i = 0; i < 7; ++i)
    if (kRates[i] == rate) return i;
  return -1;
}

void SetText(HWND d, int id, const char* text) { SetDlgItemText(d, id, text); }

void SetDouble(HWND d, int id, double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", v);
  SetText(d, id, text);
}

double GetDouble(HWND d, int id, bool* ok) {
  char text[64] = {};
  GetDlgItemText(d, id, text, sizeof text);
  char* end = nullptr;
  // Parsing stops at the first character that does not fit: "12x" gives 12 with ok set, while an
  // empty field consumes nothing and clears ok.
  double v = std::strtod(text, &end);
  *ok = end != text;
  return v;
}

// The pitch fields, the slider and the engine speed after a pitch change.
void ApplyPitch(HWND d, double pitch) {
  PlayDialogValues& v = g_PlayDialogValues;
  // Clamped before anything is derived, so the engine and every dependent field see the same pitch
  // between -2 and 2.
  v.pd_Pitch = ClampPitch(pitch);
  // The half is added to the rate, not to the product: 22050 at pitch 1.5 gives 33075.75, cut to
  // 33075. A negative pitch gives a negative rate, hence the signed display below.
  v.pd_InternalRate = static_cast<LONG>((v.pd_Rate + 0.5) * v.pd_Pitch);
  v.pd_BpmOut = v.pd_BpmOrig * v.pd_Pitch;
  // Pitch 0 has no logarithm, so the halftone value and its field keep what they held before.
  if (v.pd_Pitch != 0.0) v.pd_Halftones = static_cast<SHORT>(HalftonesFromPitch(v.pd_Pitch));
  // With varipitch off the fields still follow the pitch, but the engine runs at 1.0.
  SetPlaySpeed((g_EngineFlags & ENGINE_VARIPITCH) ? v.pd_Pitch : 1.0);
  // The values and the engine speed are already set here; a null window only skips the display.
  if (!d) return;
  gUpdating = true;
  SendDlgItemMessage(d, IDC_PLAY_PITCH_SLIDER, TBM_SETPOS, TRUE, SliderFromPitch(v.pd_Pitch));
  SetDouble(d, IDC_PLAY_PITCH, v.pd_Pitch);
  SetDlgItemInt(d, IDC_PLAY_INTERNAL_RATE, static_cast<UINT>(v.pd_InternalRate), TRUE);
  SetDouble(d, IDC_PLAY_BPM_OUT, v.pd_BpmOut);
  if (v.pd_Pitch != 0.0) SetDlgItemInt(d, IDC_PLAY_HALFTONES, static_cast<UINT>(v.pd_Halftones), TRUE);
  gUpdating = false;
}

void ShowRate(HWND d) {
  PlayDialogValues& v = g_PlayDialogValues;
  v.pd_RateIndex = RateIndex(v.pd_Rate);
  gUpdating = true;
  for (int i = 0; i < 7; ++i) CheckDlgButton(d, kRateButtons[i], i == v.pd_RateIndex ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemInt(d, IDC_PLAY_RATE_EDIT, static_cast<UINT>(v.pd_Rate), FALSE);
  // The inverse of RateFromSlider, cut to whole steps of 4: 22050 gives position 4012, which would
  // read back as 22048. The edit field therefore shows pd_Rate itself, not the slider's value. A
  // typed 5000 gives -250 and is shown at 0.
  LONG slider = (v.pd_Rate - 6000) / 4;
  SendDlgItemMessage(d, IDC_PLAY_RATE_SLIDER, TBM_SETPOS, TRUE, slider < 0 ? 0 : (slider > 21000 ? 21000 : slider));
  gUpdating = false;
}

void ShowAutoscroll(HWND d) {
  const bool on = (g_EngineFlags & ENGINE_AUTOSCROLL) != 0;
  CheckDlgButton(d, IDC_PLAY_AUTOSCROLL, on ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, IDC_PLAY_SCROLL_SOFT, (g_EngineFlags & ENGINE_PAGE_SCROLL) ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(d, IDC_PLAY_SCROLL_PAGE, (g_EngineFlags & ENGINE_PAGE_SCROLL) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, IDC_PLAY_SCROLL_ZOOM, (g_EngineFlags2 & ENGINE2_SCROLL_SHORT_VIEWS) ? BST_CHECKED : BST_UNCHECKED);
  // The three scroll options are only disabled while autoscroll is off; their flags stay and apply
  // again when it is switched on.
  for (int id : {IDC_PLAY_SCROLL_SOFT, IDC_PLAY_SCROLL_PAGE, IDC_PLAY_SCROLL_ZOOM}) EnableWindow(GetDlgItem(d, id), on);
}

void ShowVaripitch(HWND d) {
  const bool on = (g_EngineFlags & ENGINE_VARIPITCH) != 0;
  CheckDlgButton(d, IDC_PLAY_VARIPITCH, on ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {IDC_PLAY_PITCH, IDC_PLAY_HALFTONES, IDC_PLAY_INTERNAL_RATE, IDC_PLAY_BPM_ORIG, IDC_PLAY_BPM_OUT,
                 IDC_PLAY_PITCH_SLIDER})
    EnableWindow(GetDlgItem(d, id), on);
}

void ShowScrub(HWND d) {
  // The array position is compared with g_ScrubMode, so the order of the ids must follow the mode
  // values.
  const int ids[] = {IDC_PLAY_SCRUB_NUMERIC, IDC_PLAY_SCRUB_ABSOLUTE, IDC_PLAY_SCRUB_JOGGING, IDC_PLAY_SCRUB_TWO_SPEED};
  for (int mode = 0; mode < 4; ++mode) CheckDlgButton(d, ids[mode], g_ScrubMode == mode ? BST_CHECKED : BST_UNCHECKED);
  // Without the bracket the text, rounded to six decimals, would be parsed straight back into
  // g_ScrubValue.
  gUpdating = true;
  SetDouble(d, IDC_PLAY_SCRUB_VALUE, g_ScrubValue);
  gUpdating = false;
}

// A new rate for the active project.
void ChangeRate(HWND d, LONG rate, bool resetPitch, bool fromEdit) {
  PlayDialogValues& v = g_PlayDialogValues;
  v.pd_Rate = rate;
  ProjektInfo* p = GetActiveProject();
  if (p) {
    SetProjectSampleRate(p, rate);
    // Samples per minute divided by beats per minute: 44100 at tempo 120 gives 22050 samples per
    // beat. A tempo of 0 is kept out of the division.
    if (fromEdit && p->pi_Tempo > 0.0) p->pi_SamplesPerBeat = rate * 60.0 / p->pi_Tempo;
  }
  // ShowRate writes the rate field, so it is skipped while the user is typing in that very field.
  if (!fromEdit) ShowRate(d);
  ApplyPitch(d, resetPitch ? 1.0 : v.pd_Pitch);
}

// The values from the active project.
void LoadValues() {
  PlayDialogValues& v = g_PlayDialogValues;
  ProjektInfo* p = GetActiveProject();
  const double speed = Speed();
  if (p) {
    v.pd_Rate = p->pi_Rate;
    v.pd_BpmOrig = p->pi_Tempo;
    v.pd_BpmOut = p->pi_Tempo * speed;
  } else {
    v.pd_Rate = 22050;
    v.pd_BpmOrig = v.pd_BpmOut = 100.0;
  }
  // With varipitch off this is 1.0, so a pitch entered earlier is not carried into the next
  // opening.
  v.pd_Pitch = speed;
  v.pd_InternalRate = static_cast<LONG>(v.pd_Rate * speed);
  v.pd_Halftones = static_cast<SHORT>(HalftonesFromPitch(speed));
  v.pd_Device = GetCurrentWaveOutDevice();
}

void ShowAll(HWND d) {
  PlayDialogValues& v = g_PlayDialogValues;
  // The ranges come before the positions that ShowRate and ApplyPitch set, because a trackbar
  // limits a position to its current range.
  SendDlgItemMessage(d, IDC_PLAY_RATE_SLIDER, TBM_SETRANGE, TRUE, MAKELONG(0, 21000));
  SendDlgItemMessage(d, IDC_PLAY_PITCH_SLIDER, TBM_SETRANGE, TRUE, MAKELONG(0, 1000));
  HWND combo = GetDlgItem(d, IDC_PLAY_DEVICE);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  // The list index doubles as the device number, here and in the CBN_SELCHANGE branch, so the
  // names are added in device order.
  const LONG count = GetWaveOutDeviceCount();
  for (LONG i = 0; i < count; ++i) {
    char name[kDeviceNameLength];
    GetWaveOutDeviceName(i, name, sizeof name);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(v.pd_Device), 0);
  ShowRate(d);
  ShowAutoscroll(d);
  ShowScrub(d);
  ShowVaripitch(d);
  gUpdating = true;
  SetDouble(d, IDC_PLAY_BPM_ORIG, v.pd_BpmOrig);
  gUpdating = false;
  ApplyPitch(d, v.pd_Pitch);
  // The first opening puts the dialog 30 pixels inside the bottom right of
  // the work area; later ones at the remembered place.
  if (g_PlayDialogOpenings++ == 0) {
    RECT r{};
    GetWindowRect(d, &r);
    SetWindowPos(d, nullptr, GetSystemMetrics(SM_CXFULLSCREEN) - (r.right - r.left) - 30,
                 GetSystemMetrics(SM_CYFULLSCREEN) - (r.bottom - r.top) - 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  } else if (v.pd_Left || v.pd_Top) {
    // A remembered position of 0, 0 counts as none, and the window stays where it was created.
    SetWindowPos(d, nullptr, v.pd_Left, v.pd_Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
}

// "Play " and "Play Loop".
void PlayFromDialog(bool loop) {
  ProjektInfo* p = GetActiveProject();
  // Both key states are handled before IsPlaying; otherwise state 1 during playback would end in
  // StopPlayback(0) instead of StopPlayback(1). PreviewPlayToggle keeps the same order.
  if (GetSpaceKeyState() == 1) {
    StopPlayback(1);
    return;
  }
  if (GetSpaceKeyState() == 2) {
    SetSpaceKeyState(0);
    return;
  }
  if (IsPlaying()) {
    StopPlayback(0);
    return;
  }
  // Tested only after the stop branches, so playback can be stopped without an active project.
  if (!p) return;
  if (loop) {
    // Looping clears just these two bits and keeps the others, whereas the branch below replaces
    // the whole flag word with PF_ONCE.
    SetProjectPlayFlags(p, GetProjectPlayFlags(p) & ~static_cast<DWORD>(PF_ONCE | PF_INTO_LOOP));
  } else {
    SetProjectPlayFlags(p, PF_ONCE);
    const DWORD now = timeGetTime();
    // A press less than 200 ms after the last sync start only clears g_SyncWait and starts
    // nothing: with a start at 10000, a press at 10150 returns here, one at 10200 plays normally.
    if (now > g_LastSyncStartTime && now < g_LastSyncStartTime + 200) {
      g_SyncWait = 0;
      return;
    }
  }
  if (PreLoadPlay(p)) StartPlayback(p);
}

void CloseDialog(HWND d) {
  // The position has to be read while the window still exists; WM_DESTROY then clears gDialog.
  RECT r{};
  if (GetWindowRect(d, &r)) {
    g_PlayDialogValues.pd_Left = r.left;
    g_PlayDialogValues.pd_Top = r.top;
  }
  DestroyWindow(d);
}

void OnCommand(HWND d, int id, int code) {
  PlayDialogValues& v = g_PlayDialogValues;
  if (gUpdating) return;
  for (int i = 0; i < kUsableRates; ++i)
    if (id == kRateButtons[i] && code == BN_CLICKED) {
      ChangeRate(d, kRates[i], true, false);
      return;
    }
  bool ok = false;
  switch (id) {
    case IDC_PLAY_RATE_EDIT:
      if (code == EN_CHANGE) {
        BOOL translated = FALSE;
        // Rates below 5000 come back as 0 and are ignored, so typing 44100 changes nothing at 4,
        // 44, 441 and 4410 and takes effect with the last digit. Typing 96000 applies 9600 on the
        // way and ends as 48000, which is written back into the field.
        LONG rate = TypedRate(static_cast<LONG>(GetDlgItemInt(d, id, &translated, FALSE)));
        if (translated && rate > 0) {
          if (rate != static_cast<LONG>(GetDlgItemInt(d, id, nullptr, FALSE))) {
            gUpdating = true;
            SetDlgItemInt(d, id, static_cast<UINT>(rate), FALSE);
            gUpdating = false;
          }
          // A typed rate keeps the current pitch; the rate buttons and the slider reset it to 1.0.
          ChangeRate(d, rate, false, true);
        }
      }
      return;
    case IDC_PLAY_DEVICE:
      if (code == CBN_SELCHANGE) {
        LRESULT sel = SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0);
        if (sel >= 0) {
          v.pd_Device = static_cast<LONG>(sel);
          SetWaveOutDevice(v.pd_Device, nullptr, -1);
        }
      }
      return;
    case IDC_PLAY_DEVICE_CAPS:
      ShowWaveOutCaps(-1);
      return;
    case IDC_PLAY_AUTOSCROLL:
      // The flag is toggled without reading the button, and ShowAutoscroll then sets the check
      // mark from the flag, so the two agree.
      g_EngineFlags ^= ENGINE_AUTOSCROLL;
      ShowAutoscroll(d);
      return;
    case IDC_PLAY_SCROLL_SOFT:
      g_EngineFlags &= ~static_cast<DWORD>(ENGINE_PAGE_SCROLL);
      return;
    case IDC_PLAY_SCROLL_PAGE:
      g_EngineFlags |= ENGINE_PAGE_SCROLL;
      return;
    case IDC_PLAY_SCROLL_ZOOM:
      g_EngineFlags2 ^= ENGINE2_SCROLL_SHORT_VIEWS;
      return;
    case IDC_PLAY_SCRUB_NUMERIC:
      g_ScrubMode = SCRUB_PROPORTIONAL;
      return;
    case IDC_PLAY_SCRUB_ABSOLUTE:
      g_ScrubMode = SCRUB_ABSOLUTE;
      return;
    case IDC_PLAY_SCRUB_JOGGING:
      g_ScrubMode = SCRUB_JOGGING;
      return;
    case IDC_PLAY_SCRUB_TWO_SPEED:
      g_ScrubMode = SCRUB_TWO_SPEED;
      return;
    case IDC_PLAY_SCRUB_VALUE:
      if (code == EN_CHANGE) {
        double value = GetDouble(d, id, &ok);
        if (ok) g_ScrubValue = static_cast<float>(value);
      }
      return;
    case IDC_PLAY_VARIPITCH:
      if (IsDlgButtonChecked(d, id) == BST_CHECKED)
        g_EngineFlags |= ENGINE_VARIPITCH;
      else
        g_EngineFlags &= ~static_cast<DWORD>(ENGINE_VARIPITCH);
      ShowVaripitch(d);
      // Must follow the flag change: ApplyPitch chooses between the pitch and 1.0 by that flag, so
      // this call is what makes the switch audible.
      ApplyPitch(d, v.pd_Pitch);
      return;
    case IDC_PLAY_PITCH:
      if (code == EN_CHANGE) {
        double pitch = GetDouble(d, id, &ok);
        if (ok) ApplyPitch(d, pitch);
      }
      return;
    case IDC_PLAY_HALFTONES:
      if (code == EN_CHANGE) {
        BOOL translated = FALSE;
        LONG n = static_cast<LONG>(GetDlgItemInt(d, id, &translated, TRUE));
        // Values beyond an octave are limited by the clamp: 24 halftones end as pitch 2.0, and the
        // field is rewritten to 12.
        if (translated) ApplyPitch(d, PitchFromHalftones(n));
      }
      return;
    case IDC_PLAY_INTERNAL_RATE:
      if (code == EN_CHANGE) {
        BOOL translated = FALSE;
        LONG r = static_cast<LONG>(GetDlgItemInt(d, id, &translated, TRUE));
        if (translated && v.pd_Rate > 0) ApplyPitch(d, static_cast<double>(r) / v.pd_Rate);
      }
      return;
    case IDC_PLAY_BPM_ORIG:
    case IDC_PLAY_BPM_OUT:
      if (code == EN_CHANGE) {
        bool okOrig = false, okOut = false;
        double b = GetDouble(d, IDC_PLAY_BPM_ORIG, &okOrig);
        double o = GetDouble(d, IDC_PLAY_BPM_OUT, &okOut);
        if (okOrig && okOut) {
          // The pitch is output BPM over original BPM: 125 over 100 gives 1.25. An original of 0
          // is replaced by 1 to keep the division defined.
          if (b == 0.0) b = 1.0;
          // Stored before ApplyPitch, which computes the output BPM from it. With 100 and 300 the
          // pitch is clamped to 2.0 and the output field is rewritten to 200.
          v.pd_BpmOrig = b;
          ApplyPitch(d, o / b);
        }
      }
      return;
    case IDC_PLAY_PLAY:
      PlayFromDialog(false);
      return;
    case IDC_PLAY_LOOP:
      PlayFromDialog(true);
      return;
    case IDC_PLAY_STOP:
      StopPlayback(2);
      return;
    case IDCANCEL:
      CloseDialog(d);
      return;
    default:
      return;
  }
}

INT_PTR CALLBACK PlayDialogProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      gDialog = d;
      ShowAll(d);
      return TRUE;
    case WM_COMMAND:
      OnCommand(d, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_HSCROLL: {
      HWND bar = reinterpret_cast<HWND>(lParam);
      if (gUpdating || !bar) return TRUE;
      // The position is asked from the trackbar because wParam carries it only for the thumb
      // codes, not for key or page steps.
      LONG value = static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
      if (bar == GetDlgItem(d, IDC_PLAY_RATE_SLIDER)) {
        ChangeRate(d, RateFromSlider(value), true, false);
      } else if (bar == GetDlgItem(d, IDC_PLAY_PITCH_SLIDER)) {
        ApplyPitch(d, PitchFromSlider(value));
      }
      return TRUE;
    }
    case WM_CHAR:
      if (wParam == 'p' || wParam == 'P') CloseDialog(d);
      return TRUE;
    case WM_CLOSE:
      CloseDialog(d);
      return TRUE;
    case WM_DESTROY:
      if (gDialog == d) gDialog = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK CapsDialogProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      const LONG device = static_cast<LONG>(lParam);
      WAVEOUTCAPS caps{};
      // When the query fails, the dialog still opens, with its fields left as the template has
      // them.
      if (waveOutGetDevCaps(static_cast<UINT_PTR>(device), &caps, sizeof caps) == MMSYSERR_NOERROR) {
        caps.szPname[MAXPNAMELEN - 1] = '\0';
        ShowDeviceIdentity(d, caps.szPname, caps.vDriverVersion, caps.wMid, caps.wPid, IDC_CAPS_NAME, IDC_CAPS_VERSION,
                           IDC_CAPS_MANUFACTURER, IDC_CAPS_PRODUCT);
        // Format bit n belongs to control IDC_CAPS_FORMAT_FIRST + n, so those twelve ids must stay
        // consecutive.
        for (int bit = 0; bit < 12; ++bit)
          CheckDlgButton(d, IDC_CAPS_FORMAT_FIRST + bit, (caps.dwFormats >> bit) & 1 ? BST_CHECKED : BST_UNCHECKED);
        const struct {
          int id;
          DWORD bit;
        } support[] = {{IDC_CAPS_PITCH, WAVECAPS_PITCH},
                       {IDC_CAPS_RATE, WAVECAPS_PLAYBACKRATE},
                       {IDC_CAPS_SYNC, WAVECAPS_SYNC},
                       {IDC_CAPS_VOLUME, WAVECAPS_VOLUME},
                       {IDC_CAPS_LR_VOLUME, WAVECAPS_LRVOLUME}};
        for (const auto& s : support) CheckDlgButton(d, s.id, (caps.dwSupport & s.bit) ? BST_CHECKED : BST_UNCHECKED);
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

double PitchFromHalftones(LONG n) {
  if (n > 0) return std::pow(kHalftoneUp, n);
  if (n < 0) return std::pow(kHalftoneDown, -n);
  return 1.0;
}

LONG HalftonesFromPitch(double pitch) {
  if (pitch == 0.0) return 0;
  // The sign is dropped, so -1.0 and 1.0 both give 0, and the result is cut toward zero: pitch 1.5
  // gives about 7.02 and shows as 7.
  return static_cast<LONG>(kHalftonesPerLn * std::log(std::fabs(pitch)));
}

// The extra half step puts each pitch in the middle of its slider position, so the truncation in
// SliderFromPitch returns the same position and the thumb does not creep when ApplyPitch writes it
// back. Position 750 gives 1.002, which maps to 500 + 250 = 750; position 250 gives -1.002 and
// maps back to 250.
double PitchFromSlider(LONG value) { return value <= 500 ? 0.004 * (value - 500.5) : 0.004 * (value - 499.5); }

LONG SliderFromPitch(double pitch) { return 500 - static_cast<LONG>(-250.0 * pitch); }

double ClampPitch(double pitch) {
  // Only NaN differs from itself. strtod accepts the text "nan", and both range comparisons would
  // let it through to the engine.
  if (pitch != pitch) return 1.0;
  return pitch < -2.0 ? -2.0 : (pitch > 2.0 ? 2.0 : pitch);
}

LONG RateFromSlider(LONG value) { return 6000 + 4 * value; }

LONG TypedRate(LONG rate) {
  if (rate > 48000) return 48000;
  return rate >= 5000 ? rate : 0;
}

void TogglePlayWindow() {
  if (gDialog) {
    CloseDialog(gDialog);
    return;
  }
  EnsurePlaybackResources();
  // Has to precede the creation: WM_INITDIALOG runs inside CreateDialogParam and already shows
  // these values. It also sets gDialog, which therefore remains null below if no window was
  // created.
  LoadValues();
  CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_PLAY_PARAMETER), GetMainFrameWindow(), PlayDialogProc, 0);
  if (gDialog) ShowWindow(gDialog, SW_SHOW);
}

bool IsPlayWindowOpen() { return gDialog != nullptr; }
HWND GetPlayWindow() { return gDialog; }

void SetPlayDialogRate(LONG rate) {
  if (rate <= 0) return;
  // Unlike ChangeRate, this leaves the project's own rate alone. With the dialog closed only the
  // value is kept, and LoadValues replaces it at the next opening.
  g_PlayDialogValues.pd_Rate = rate;
  if (!gDialog) return;
  ShowRate(gDialog);
  ApplyPitch(gDialog, g_PlayDialogValues.pd_Pitch);
  ShowAutoscroll(gDialog);
}

void PreviewPlayToggle(ProjektInfo* project, int selectWhole) {
  if (GetSpaceKeyState() == 1) {
    StopPlayback(1);
    return;
  }
  if (GetSpaceKeyState() == 2) {
    SetSpaceKeyState(0);
    return;
  }
  // Done before the playing test, so the range is widened to the whole project even when this call
  // ends up stopping playback.
  if (selectWhole && project) {
    project->pi_RangeInfo.ri_Left = 0;
    project->pi_RangeInfo.ri_Right = project->pi_Length;
  }
  if (IsPlaying() || !project) {
    StopPlayback(0);
    return;
  }
  SetProjectPlayFlags(project, PF_ONCE);
  if (PreLoadPlay(project)) StartPlayback(project);
}

void ShowDeviceIdentity(HWND dialog, const char* name, UINT version, UINT manufacturer, UINT product, int nameId,
                        int versionId, int manufacturerId, int productId) {
  char text[64];
  SetDlgItemText(dialog, nameId, name);
  // The high byte is the major and the low byte the minor number: 0x0105 is shown as 1.5.
  std::snprintf(text, sizeof text, "%u.%u", (version >> 8) & 0xFF, version & 0xFF);
  SetDlgItemText(dialog, versionId, text);
  std::snprintf(text, sizeof text, "%u", manufacturer);
  SetDlgItemText(dialog, manufacturerId, text);
  std::snprintf(text, sizeof text, "%u", product);
  SetDlgItemText(dialog, productId, text);
}

void ShowWaveOutCaps(LONG device) {
  EnsurePlaybackResources();
  // A negative number asks for the current output device; others are passed on unchanged.
  if (device < 0) device = MapWaveOutDevice(GetCurrentWaveOutDevice());
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_WAVEOUT_CAPS), GetMainFrameWindow(), CapsDialogProc, device);
}

void NoteUserScroll() {
  gLastUserScroll = GetTickCount();
  gUserScrolled = true;
}

bool AutoScrollAllowed(ProjektInfo* project) {
  if (g_ModalTracking) return false;
  // Unsigned subtraction stays correct when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
  // ms, still inside the two-second hold.
  if (gUserScrolled && GetTickCount() - gLastUserScroll < 2000) return false;
  if (project) {
    ProjectPlayWords* w = GetProjectPlayWords(project);
    if (w && (w->pw_ViewFlags & PROJECT_NO_AUTOSCROLL)) return false;
  }
  if (!(g_EngineFlags & ENGINE_AUTOSCROLL)) return false;
  if (g_EngineFlags2 & ENGINE2_SCROLL_SHORT_VIEWS) return true;
  if (!project) return false;
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!si) return false;
  LONG d = project->pi_CurrentDisplay;
  // A display index outside 0..2 falls back to the first display instead of reading past the three
  // entries used here.
  if (d < 0 || d > 2) d = 0;
  const DisplayInfo& di = si->si_Displays[d];
  // The view of the first channel stands for the project and must span at least one second: at
  // rate 22050, samples 10000 to 32050 just qualify. The widening keeps the difference from
  // overflowing.
  return static_cast<LONGLONG>(di.di_LastSample) - di.di_FirstSample >= project->pi_Rate;
}

void ScrollCtlSetRange(HWND bar, LONG max, LONG value) {
  // Scroll bar positions grow downward while the value grows upward, so the position is max -
  // value: 30 of 100 sits at 70. Redrawing is left to the next call, which avoids painting the old
  // position in the new range.
  SetScrollRange(bar, SB_CTL, 0, max, FALSE);
  SetScrollPos(bar, SB_CTL, max - value, TRUE);
}

void ScrollCtlSetPos(HWND bar, LONG max, LONG value) { SetScrollPos(bar, SB_CTL, max - value, TRUE); }

LONG ScrollCtlHandle(UINT code, LONG position, HWND bar, LONG max, LONG value, LONG page) {
  switch (code) {
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      value = max - position;
      break;
    case SB_LINEUP:
      if (value < max) ++value;
      break;
    case SB_LINEDOWN:
      if (value > 0) --value;
      break;
    case SB_PAGEUP:
      // A page step that would leave the range is dropped, not shortened: with max 100 and page
      // 10, a value of 95 stays 95, and paging down from 5 stays at 5.
      if (value + page <= max) value += page;
      break;
    case SB_PAGEDOWN:
      if (value >= page) value -= page;
      break;
    case SB_TOP:
      value = max;
      break;
    case SB_BOTTOM:
      value = 0;
      break;
    default:
      // Other codes, such as the end of scrolling, neither change the value nor touch the bar.
      return value;
  }
  // A null bar leaves just the arithmetic; the caller has to keep the returned value, as nothing
  // is stored here.
  if (bar) SetScrollPos(bar, SB_CTL, max - value, TRUE);
  return value;
}
