/*
 * Edits an object's pan, width, pan mode and channel swap in a modal dialog and turns the stored
 * values into knob positions and label texts. RunObjectPanSettings saves the fields involved, lets
 * PanProc write changes straight into the object, and puts the fields back unless the dialog ends
 * with OK. Refresh and Labels read the object and not the controls, so a handler has to write the
 * object before it calls them. Values run from -1 to +1 and knob positions from 0 to 200, with 100
 * standing for value 0.
 */
#include "trelvo/arrange/ObjectPanSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "host/user/CommCtrl.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectEditorPages.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

// Position 100 is the reference: 100 gives 0 dB, 50 about -6.0 and 200 about +6.0. Position 0
// would give minus infinity, so the label functions answer "off" before they get here.
double Db(LONG x) { return 20.0 * std::log10(x / 100.0); }

std::string Format(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The attenuation of one side: "R %.1f" below the centre, "L %.1f" above,
// "R off" and "L off" at the ends.
std::string SideText(LONG d, double offset) {
  if (d <= 0) return "R off";
  if (d >= 200) return "L off";
  // Above the centre the level is mirrored to 200 - d, so with offset 0 position 50 reads "R -6.0"
  // and 150 reads "L -6.0". With an offset of 4.5 both show -10.5.
  return d < 100 ? Format("R %.1f", Db(d) - offset) : Format("L %.1f", Db(200 - d) - offset);
}

struct PanDialog {
  ProjektInfo* project;
  PlayListEntry* object;
};

// The clamp keeps a stored value outside -1 to +1 within the trackbar's range. TBM_SETPOS sends no
// WM_HSCROLL, so setting a knob here does not write back into the object.
void SetKnob(HWND dialog, int id, LONG position) {
  SendDlgItemMessage(dialog, id, TBM_SETPOS, TRUE, std::clamp<LONG>(position, 0, 200));
}

void Labels(HWND dialog, const PlayListEntry* o) {
  const PanMode mode = ObjectPanMode(o);
  SetDlgItemText(dialog, IDC_OE_PAN_LABEL, PanLabelText(o->ple_Pan, mode).c_str());
  SetDlgItemText(dialog, IDC_OE_WIDTH_LABEL, WidthLabelText(o->ple_Width, mode).c_str());
}

void Refresh(HWND dialog, const PlayListEntry* o) {
  CheckDlgButton(dialog, IDC_OE_SWAP, (o->ple_Flags & 0x40000) ? BST_CHECKED : BST_UNCHECKED);
  const PanMode mode = ObjectPanMode(o);
  // Needs the four radio button ids to be consecutive and in PanMode order; PanProc relies on the
  // same when it turns an id back into a mode.
  for (int m = 0; m < 4; ++m) CheckDlgButton(dialog, IDC_PAN_MODE_BALANCE + m, m == mode ? BST_CHECKED : BST_UNCHECKED);
  SetKnob(dialog, IDC_OE_PAN_KNOB, PanKnobPosition(o->ple_Pan));
  SetKnob(dialog, IDC_OE_WIDTH_KNOB, PanKnobPosition(o->ple_Width));
  Labels(dialog, o);
}

void RegisterTemplate() {
  static std::once_flag once;
  // The template must be registered before DialogBoxParam looks it up. It goes under the null
  // module, the same instance that RunObjectPanSettings passes.
  std::call_once(once, [] {
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    const DWORD knob = TBS_HORZ | TBS_NOTICKS | WS_TABSTOP | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | BS_MULTILINE | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_OE_PAN_SETTINGS, "Object Editor - Pan Settings",
                                                      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                                      220, 120);
    r.items.push_back({"STATIC", "Pan", -1, 8, 10, 24, 10, label});
    r.items.push_back({TRACKBAR_CLASS, "", IDC_OE_PAN_KNOB, 34, 8, 100, 14, knob});
    r.items.push_back({"STATIC", "", IDC_OE_PAN_LABEL, 138, 10, 40, 10, label});
    r.items.push_back({"STATIC", "Width", -1, 8, 28, 24, 10, label});
    r.items.push_back({TRACKBAR_CLASS, "", IDC_OE_WIDTH_KNOB, 34, 26, 100, 14, knob});
    r.items.push_back({"STATIC", "", IDC_OE_WIDTH_LABEL, 138, 28, 40, 10, label});
    r.items.push_back({"BUTTON", "L<->R", IDC_OE_SWAP, 8, 46, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Reset", IDC_PAN_RESET, 52, 44, 40, 14, push});
    r.items.push_back({"BUTTON", "&Play / Stop", IDC_OE_PLAY, 96, 44, 60, 14, push});
    r.items.push_back({"BUTTON", "Pan Modus", -1, 6, 62, 208, 34, BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Balance +\nStereo Enh.", IDC_PAN_MODE_BALANCE, 10, 72, 50, 20, radio | WS_GROUP});
    r.items.push_back({"BUTTON", "-4.5dB Pan\n+St. Enh.", IDC_PAN_MODE_LAW, 62, 72, 50, 20, radio});
    r.items.push_back({"BUTTON", "2 Channel\nPanorama", IDC_PAN_MODE_PANORAMA, 114, 72, 48, 20, radio});
    r.items.push_back({"BUTTON", "2 Channel\nVolume", IDC_PAN_MODE_VOLUME, 164, 72, 46, 20, radio});
    r.items.push_back({"BUTTON", "&OK", IDOK, 6, 100, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "C&ancel", IDCANCEL, 60, 100, 50, 14, push});
    r.items.push_back({"BUTTON", "&Help", IDHELP, 164, 100, 50, 14, push | WS_DISABLED});
    host::RegisterDialog(nullptr, r);
  });
}

INT_PTR CALLBACK PanProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Messages can arrive before that, hence the
  // tests of d below.
  auto* d = reinterpret_cast<PanDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<PanDialog*>(lParam);
      for (int id : {IDC_OE_PAN_KNOB, IDC_OE_WIDTH_KNOB})
        SendDlgItemMessage(dialog, id, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
      Refresh(dialog, d->object);
      return TRUE;
    case WM_HSCROLL: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (!d || (id != IDC_OE_PAN_KNOB && id != IDC_OE_WIDTH_KNOB)) return FALSE;
      // The position is asked from the control because wParam carries it only for the thumb
      // notifications.
      const float v = PanKnobValue(static_cast<LONG>(SendDlgItemMessage(dialog, id, TBM_GETPOS, 0, 0)));
      (id == IDC_OE_PAN_KNOB ? d->object->ple_Pan : d->object->ple_Width) = v;
      Labels(dialog, d->object);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (!d) return FALSE;
      PlayListEntry* o = d->object;
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
      }
      if (id >= IDC_PAN_MODE_BALANCE && id <= IDC_PAN_MODE_VOLUME) {
        if (IsDlgButtonChecked(dialog, id) != BST_CHECKED) return TRUE;
        const auto mode = static_cast<PanMode>(id - IDC_PAN_MODE_BALANCE);
        SetObjectPanMode(o, mode);
        // The knobs go to the mode's centres; the values wait for a turn.
        SetKnob(dialog, IDC_OE_PAN_KNOB, PanKnobCentre(mode));
        SetKnob(dialog, IDC_OE_WIDTH_KNOB, WidthKnobCentre(mode));
        // The texts come from the object, so after a mode change they still describe the stored
        // values while the knobs already stand at the new centres.
        Labels(dialog, o);
        return TRUE;
      }
      if (id == IDC_OE_SWAP) {
        const bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        o->ple_Flags = on ? (o->ple_Flags | 0x40000u) : (o->ple_Flags & ~0x40000u);
        return TRUE;
      }
      if (id == IDC_PAN_RESET) {
        // Balance mode is the absence of all three mode bits, so Reset ends there with the swap
        // off. Refresh then shows both knobs at 100 with the texts "Pan" and "Stereo".
        o->ple_Flags &= ~(kPanLawBit | kPanoramaBit | 0x40000u);
        o->ple_Flags2 &= ~kPanVolumeBit2;
        o->ple_Pan = o->ple_Width = 0.0f;
        Refresh(dialog, o);
        return TRUE;
      }
      if (id == IDC_OE_PLAY) {
        MySpace(d->project, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// The order of the tests decides when several bits are set: law, then panorama, then volume.
PanMode ObjectPanMode(const PlayListEntry* o) {
  if (!o) return PM_BALANCE;
  if (o->ple_Flags & kPanLawBit) return PM_LAW;
  if (o->ple_Flags & kPanoramaBit) return PM_PANORAMA;
  if (o->ple_Flags2 & kPanVolumeBit2) return PM_VOLUME;
  return PM_BALANCE;
}

void SetObjectPanMode(PlayListEntry* o, PanMode mode) {
  if (!o) return;
  o->ple_Flags &= ~(kPanLawBit | kPanoramaBit);
  o->ple_Flags2 &= ~kPanVolumeBit2;
  if (mode == PM_LAW) o->ple_Flags |= kPanLawBit;
  if (mode == PM_PANORAMA) o->ple_Flags |= kPanoramaBit;
  if (mode == PM_VOLUME) o->ple_Flags2 |= kPanVolumeBit2;
}

// In panorama mode the two knobs rest at opposite ends, values -1 and +1, whose labels are "R off"
// and "L off".
LONG PanKnobCentre(PanMode mode) { return mode == PM_PANORAMA ? 0 : 100; }
LONG WidthKnobCentre(PanMode mode) { return mode == PM_PANORAMA ? 200 : 100; }

// Not clamped: a value of 1.5 gives 250, which SetKnob limits but the label functions see as it
// is.
LONG PanKnobPosition(float value) { return static_cast<LONG>((value + 1.0) * 100.0); }
float PanKnobValue(LONG position) { return static_cast<float>(position * 0.01 - 1.0); }

std::string PanLabelText(float pan, PanMode mode) {
  const LONG d = PanKnobPosition(pan);
  // In volume mode this knob is the level of the left channel alone: 50 reads "L -6.0dB" and 200
  // reads "L 6.0dB". WidthLabelText does the same for the right.
  if (mode == PM_VOLUME) {
    if (d == 100) return "Vol L";
    if (d <= 0) return "L off";
    return Format("L %.1fdB", Db(d));
  }
  if (d == 100) return "Pan";
  return SideText(d, mode == PM_BALANCE ? 0.0 : 4.5);
}

std::string WidthLabelText(float width, PanMode mode) {
  const LONG e = PanKnobPosition(width);
  // Position 100 is left out so that it falls through to "Stereo" below.
  if (mode == PM_PANORAMA && e != 100) return SideText(e, 4.5);
  if (mode == PM_VOLUME) {
    if (e == 100) return "Vol R";
    if (e <= 0) return "R off";
    return Format("R %.1fdB", Db(e));
  }
  if (e == 0) return "Mono";
  if (e == 100) return "Stereo";
  if (e == 200) return "Enhan.";
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(e));
  return text;
}

int RunObjectPanSettings(HWND owner, ProjektInfo* project, PlayListEntry* o) {
  if (!o) return 0;
  RegisterTemplate();
  // The whole flag words are saved, so a cancel restores every bit in them and not just the pan
  // and swap bits.
  const DWORD flags = o->ple_Flags, flags2 = o->ple_Flags2;
  const float pan = o->ple_Pan, width = o->ple_Width;
  PanDialog d{project, o};
  const INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OE_PAN_SETTINGS), owner, PanProc,
                                        reinterpret_cast<LPARAM>(&d));
  // A dialog that could not be opened also gives something other than IDOK and takes the restoring
  // path.
  if (result == IDOK) return 1;
  o->ple_Flags = flags;
  o->ple_Flags2 = flags2;
  o->ple_Pan = pan;
  o->ple_Width = width;
  return 0;
}
