#include "trelvo/arrange/ObjectEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/kernel/Time.h"
#include "host/user/CommCtrl.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectChanges.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectEffectBackups.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectHandles.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

GlobalCrossfade g_GlobalCrossfade{0, 0, 10, 10, 0.0f, 0.0f};

namespace {

constexpr UINT kTextObjectEditor = 876;
constexpr UINT kTextTrack = 1088;
constexpr UINT kTextNoObjects = 21250;
constexpr UINT_PTR kChangeTimer = 1;
constexpr UINT kChangeDelay = 200;
constexpr DWORD kEscapeWait = 1000;
constexpr LONG kMaxVolume = 0x7FFF0000;

// The open editor.
struct Editor {
  HWND window = nullptr;
  ProjektInfo* project = nullptr;
  PlayListEntry* object = nullptr;
  LONG track = 0;
  bool updating = false;  // the dialog writes its own fields
  float fadeInOffset = 0, fadeOutOffset = 0;  // percent
};
Editor gEditor;
PlayListEntry* gBackup = nullptr;
KeyStateProc gKeyState = nullptr;

bool Differs() {
  return gEditor.object && ObjectDiffersFromBackup(gEditor.project, gEditor.object, gBackup, true);
}

void FreeBackup() {
  if (!gBackup) return;
  ClearPlayListEntry(gBackup);
  FreePlayListEntry(gBackup);
  gBackup = nullptr;
}

void TakeBackup(ProjektInfo* project, PlayListEntry* object) {
  FreeBackup();
  gBackup = CreatePlayListEntry(__FILE__, __LINE__);
  if (!gBackup) return;
  CopyObjectData(project, gBackup, object, OC_OBJECT_ID | OC_SECOND_FLAGS);
  gBackup->ple_Flags2 = object->ple_Flags2;
  gBackup->ple_StartZeit = object->ple_StartZeit;
  gBackup->ple_EndZeit = object->ple_EndZeit;
  BackupObjectEffects(object);
}

LONG TrackOf(ProjektInfo* project, const PlayListEntry* object) {
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o == object) return i;
  return -1;
}

void RecordUndoWhenChanged() {
  if (Differs()) SaveUndoSnapshot(gEditor.project, kObjectEditorUndo, 0, 0);
}

void UpdateCaption() {
  const bool changed = Differs();
  ProjektInfo* p = gEditor.project;
  if (changed && p && p->pi_Changes == 0) {
    p->pi_Changes = kEditorModifiedMark;
    UpdateProjectStatusText(p);
  }
  if (!gEditor.window) return;
  SetWindowText(gEditor.window, ObjectEditorCaption(p, gEditor.object, gEditor.track, changed).c_str());
  if (HWND apply = GetDlgItem(gEditor.window, IDC_OE_APPLY_ALL)) EnableWindow(apply, changed);
}

// Every change ends here: one caption update now, one redraw of the
// project 200 ms after the last change.
void Changed() {
  if (gEditor.window) {
    KillTimer(gEditor.window, kChangeTimer);
    SetTimer(gEditor.window, kChangeTimer, kChangeDelay, nullptr);
  }
  UpdateCaption();
}

LONG MsToSamples(const ProjektInfo* p, double ms) { return static_cast<LONG>(p->pi_Rate * ms * 0.001); }
LONG SamplesToMs(const ProjektInfo* p, LONG samples) {
  return p->pi_Rate > 0 ? static_cast<LONG>(static_cast<LONGLONG>(samples) * 1000 / p->pi_Rate) : 0;
}

void SetText(int id, const char* text) {
  if (gEditor.window && GetDlgItem(gEditor.window, id)) SetDlgItemText(gEditor.window, id, text);
}
void SetCheck(int id, bool on) {
  if (gEditor.window && GetDlgItem(gEditor.window, id)) CheckDlgButton(gEditor.window, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The vertical fader has its top (position 110, the loudest) upwards.
constexpr LONG kFaderTop = 110;
void SetFader(LONG position) {
  SendDlgItemMessage(gEditor.window, IDC_OE_VOLUME_FADER, TBM_SETPOS, TRUE,
                     kFaderTop - std::clamp<LONG>(position, 0, kFaderTop));
}
LONG FaderPosition() {
  return kFaderTop - static_cast<LONG>(SendDlgItemMessage(gEditor.window, IDC_OE_VOLUME_FADER, TBM_GETPOS, 0, 0));
}

// The fields from the object.
void Refresh() {
  PlayListEntry* o = gEditor.object;
  if (!gEditor.window || !o) return;
  gEditor.updating = true;
  char text[64];
  SetText(IDC_OE_NAME, o->ple_Name);
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(SamplesToMs(gEditor.project, o->ple_FadeInLength)));
  SetText(IDC_OE_FADE_IN_LENGTH, text);
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(SamplesToMs(gEditor.project, o->ple_FadeOutLength)));
  SetText(IDC_OE_FADE_OUT_LENGTH, text);
  std::snprintf(text, sizeof text, "%.4f", gEditor.fadeInOffset);
  SetText(IDC_OE_FADE_IN_OFFSET, text);
  std::snprintf(text, sizeof text, "%.4f", gEditor.fadeOutOffset);
  SetText(IDC_OE_FADE_OUT_OFFSET, text);
  const double db = o->ple_Volume > 0 ? 20.0 * std::log10(o->ple_Volume / 65535.0) : -90.0;
  std::snprintf(text, sizeof text, "%.2f", db);
  SetText(IDC_OE_VOLUME_DB, text);
  std::snprintf(text, sizeof text, "%d", o->ple_FadeInShape);
  SetText(IDC_OE_FADE_IN_CURVE, text);
  std::snprintf(text, sizeof text, "%d", o->ple_FadeOutShape);
  SetText(IDC_OE_FADE_OUT_CURVE, text);
  std::snprintf(text, sizeof text, "%0.2f", o->ple_Pitch);
  SetText(IDC_OE_PITCH, text);
  std::snprintf(text, sizeof text, "%.3f", std::pow(2.0, o->ple_Pitch / 12.0));
  SetText(IDC_OE_PITCH_FACTOR, text);
  SetFader(FaderPositionFromVolume(o->ple_Volume));
  SetCheck(IDC_OE_LOCK, o->ple_Flags & 0x4);
  SetCheck(IDC_OE_SWAP, o->ple_Flags & 0x40000);
  SetCheck(IDC_OE_INVERT_LEFT, o->ple_Flags & 0x80000);
  SetCheck(IDC_OE_INVERT_RIGHT, o->ple_Flags & 0x100000);
  SetCheck(IDC_OE_MUTE_LEFT, o->ple_Flags & 0x200000);
  SetCheck(IDC_OE_MUTE_RIGHT, o->ple_Flags & 0x80);
  SetCheck(IDC_OE_ASYMMETRIC, o->ple_Flags & 0x80000000u);
  SetCheck(IDC_OE_FX_BYPASS, o->ple_Flags & 0x20000);
  // Neighbours only while the object is the whole selection.
  const bool alone = CountSelectedObjects(gEditor.project, 0) == 1;
  if (HWND b = GetDlgItem(gEditor.window, IDC_OE_PREVIOUS)) EnableWindow(b, alone && PrevEntry(o));
  if (HWND b = GetDlgItem(gEditor.window, IDC_OE_NEXT)) EnableWindow(b, alone && NextEntry(o));
  gEditor.updating = false;
  UpdateCaption();
}

// The box's state into a flag bit of the object.
void FlagFromBox(int id, DWORD bit) {
  PlayListEntry* o = gEditor.object;
  const bool on = IsDlgButtonChecked(gEditor.window, id) == BST_CHECKED;
  o->ple_Flags = on ? (o->ple_Flags | bit) : (o->ple_Flags & ~bit);
  Changed();
}

void Destroy() {
  HWND w = gEditor.window;
  gEditor.window = nullptr;
  if (w) DestroyWindow(w);
}

// The end of the editor: effect backups settled, the object's track drawn.
void Finish(bool keepBackup) {
  PlayListEntry* o = gEditor.object;
  ProjektInfo* p = gEditor.project;
  if (o) ResetObjectEffects(o, false, true);
  if (!keepBackup) FreeBackup();
  Destroy();
  gEditor = Editor{};
  SetEditedObject(nullptr, nullptr, 0);
  if (p && o) {
    ComputeAllObjectHandles(p);
    RedrawProject(p);
  }
}

void Navigate(bool next) {
  PlayListEntry* o = gEditor.object;
  PlayListEntry* n = o ? (next ? NextEntry(o) : PrevEntry(o)) : nullptr;
  if (!n) return;
  ProjektInfo* p = gEditor.project;
  const LONG track = gEditor.track;
  DeselectObjectsInRange(p, 0, p->pi_Length);
  n->ple_Flags |= OF_SELECTED;
  RedrawProject(p);
  RecordUndoWhenChanged();
  Finish(false);
  OpenObjectEditor(p, track, n);
}

void TypedFadeLength(bool fadeIn) {
  char text[64] = "";
  GetDlgItemText(gEditor.window, fadeIn ? IDC_OE_FADE_IN_LENGTH : IDC_OE_FADE_OUT_LENGTH, text, sizeof text);
  const LONG wanted = MsToSamples(gEditor.project, std::max(0.0, std::atof(text)));
  const LONG got = ObjectEditorSetFadeLength(fadeIn, wanted);
  if (got != wanted) {
    // The reachable length is shown.
    gEditor.updating = true;
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(SamplesToMs(gEditor.project, got)));
    SetText(fadeIn ? IDC_OE_FADE_IN_LENGTH : IDC_OE_FADE_OUT_LENGTH, text);
    gEditor.updating = false;
  }
}

void TypedOffset(bool fadeIn) {
  char text[64] = "";
  GetDlgItemText(gEditor.window, fadeIn ? IDC_OE_FADE_IN_OFFSET : IDC_OE_FADE_OUT_OFFSET, text, sizeof text);
  double v = std::atof(text);
  if (!(v >= 0)) v = 0;
  const bool limited = v > 100;
  v = std::min(v, 100.0);
  float& offset = fadeIn ? gEditor.fadeInOffset : gEditor.fadeOutOffset;
  if (std::fabs(v - offset) > 1e-6) offset = static_cast<float>(v);
  if (limited) {
    std::snprintf(text, sizeof text, "%.4f", v);
    SetText(fadeIn ? IDC_OE_FADE_IN_OFFSET : IDC_OE_FADE_OUT_OFFSET, text);
    return;
  }
  PlayListEntry* o = gEditor.object;
  (fadeIn ? o->ple_FadeInShare : o->ple_FadeOutShare) = offset * 0.01;
  UpdateObjectPositions(o, fadeIn ? 16 : 32, OP_ARRANGEMENT);
  Changed();
}

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD box = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_OBJECT_EDITOR, "Object Editor",
                                                      DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 300, 240);
    r.items.push_back({"STATIC", "Name:", -1, 8, 9, 30, 10, label});
    r.items.push_back({"EDIT", "", IDC_OE_NAME, 40, 7, 180, 12, edit});
    r.items.push_back({"BUTTON", "&Play / Stop", IDC_OE_PLAY, 228, 6, 64, 14, push});
    r.items.push_back({"BUTTON", "Volume / Pan", -1, 6, 26, 100, 118, BS_GROUPBOX | WS_VISIBLE});
    r.items.push_back({"msctls_trackbar32", "", IDC_OE_VOLUME_FADER, 12, 38, 24, 80, TBS_VERT | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"EDIT", "", IDC_OE_VOLUME_DB, 42, 60, 56, 12, edit});
    r.items.push_back({"STATIC", "dB", -1, 42, 48, 40, 10, label});
    r.items.push_back({"BUTTON", "Reset", IDC_OE_RESET_VOLUME, 42, 78, 56, 14, push});
    r.items.push_back({"BUTTON", "L<->R", IDC_OE_SWAP, 12, 124, 40, 10, box});
    r.items.push_back({"BUTTON", "Fades", -1, 112, 26, 180, 110, BS_GROUPBOX | WS_VISIBLE});
    // The curve buttons of each fade: linear, exponential, inverse
    // exponential, cosine, sine.
    const int curveIds[2][5] = {{142, 141, 145, 158, 157}, {148, 147, 151, 159, 153}};
    const char* curveLabels[5] = {"L", "E", "I", "C", "S"};
    for (int f = 0; f < 2; ++f)
      for (int b = 0; b < 5; ++b)
        r.items.push_back({"BUTTON", curveLabels[b], curveIds[f][b], static_cast<short>(180 + 56 * f + 11 * b), 118, 10,
                           12, push});
    r.items.push_back({"STATIC", "Fade In (ms)", -1, 118, 40, 60, 10, label});
    r.items.push_back({"EDIT", "", IDC_OE_FADE_IN_LENGTH, 180, 38, 50, 12, edit});
    r.items.push_back({"STATIC", "Fade Out (ms)", -1, 118, 56, 60, 10, label});
    r.items.push_back({"EDIT", "", IDC_OE_FADE_OUT_LENGTH, 180, 54, 50, 12, edit});
    r.items.push_back({"STATIC", "Curve", -1, 118, 88, 60, 10, label});
    r.items.push_back({"EDIT", "", IDC_OE_FADE_IN_CURVE, 180, 86, 50, 12, edit});
    r.items.push_back({"EDIT", "", IDC_OE_FADE_OUT_CURVE, 236, 86, 50, 12, edit});
    r.items.push_back({"BUTTON", "Fade &inside", IDC_OE_FADE_INSIDE, 118, 102, 56, 12, push});
    r.items.push_back({"BUTTON", "Fade s&ymmetric", IDC_OE_FADE_SYMMETRIC, 176, 102, 60, 12, push});
    r.items.push_back({"BUTTON", "Fade outside", IDC_OE_FADE_OUTSIDE, 238, 102, 50, 12, push});
    r.items.push_back({"STATIC", "Fade offset (%)", -1, 118, 72, 60, 10, label});
    r.items.push_back({"EDIT", "", IDC_OE_FADE_IN_OFFSET, 180, 70, 50, 12, edit});
    r.items.push_back({"EDIT", "", IDC_OE_FADE_OUT_OFFSET, 236, 70, 50, 12, edit});
    r.items.push_back({"BUTTON", "&Get", IDC_OE_FADE_GET, 236, 36, 24, 14, push});
    r.items.push_back({"BUTTON", "&Set", IDC_OE_FADE_SET, 262, 36, 24, 14, push});
    r.items.push_back({"STATIC", "Pitch Shift (Halfsteps)", -1, 6, 188, 100, 10, label});
    r.items.push_back({"EDIT", "", IDC_OE_PITCH, 6, 200, 50, 12, edit});
    r.items.push_back({"STATIC", "Pitch &Factor:", -1, 112, 202, 52, 10, label});
    r.items.push_back({"EDIT", "", IDC_OE_PITCH_FACTOR, 166, 200, 44, 12, edit});
    r.items.push_back({"BUTTON", "Reset", IDC_OE_RESET_PITCH, 216, 199, 36, 14, push});
    r.items.push_back({"BUTTON", "Lock ", IDC_OE_LOCK, 112, 142, 50, 10, box});
    r.items.push_back({"BUTTON", "FX &Bypass", IDC_OE_FX_BYPASS, 170, 142, 60, 10, box});
    r.items.push_back({"BUTTON", "Mute Left", IDC_OE_MUTE_LEFT, 112, 156, 50, 10, box});
    r.items.push_back({"BUTTON", "Mute Right", IDC_OE_MUTE_RIGHT, 170, 156, 60, 10, box});
    r.items.push_back({"BUTTON", "Invert Left", IDC_OE_INVERT_LEFT, 112, 170, 50, 10, box});
    r.items.push_back({"BUTTON", "Invert Right", IDC_OE_INVERT_RIGHT, 170, 170, 60, 10, box});
    r.items.push_back({"BUTTON", "Enable asymmetric Crossfade", IDC_OE_ASYMMETRIC, 112, 184, 140, 10, box});
    r.items.push_back({"BUTTON", "&Apply changes to all selected", IDC_OE_APPLY_ALL, 6, 220, 120, 14, push});
    r.items.push_back({"BUTTON", "&<<", IDC_OE_PREVIOUS, 134, 220, 24, 14, push});
    r.items.push_back({"BUTTON", "&>>", IDC_OE_NEXT, 162, 220, 24, 14, push});
    r.items.push_back({"BUTTON", "&OK", IDOK, 190, 220, 48, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "C&ancel", IDCANCEL, 244, 220, 48, 14, push});
    host::RegisterDialog(nullptr, r);
  });
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      gEditor.window = dialog;
      SendDlgItemMessage(dialog, IDC_OE_VOLUME_FADER, TBM_SETRANGE, TRUE, MAKELPARAM(0, 110));
      Refresh();
      return TRUE;
    case WM_TIMER:
      if (wParam == kChangeTimer) {
        KillTimer(dialog, kChangeTimer);
        if (gEditor.project) RedrawProject(gEditor.project);
      }
      return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (gEditor.object && !gEditor.updating) {
        ObjectEditorSetFaderPosition(FaderPosition());
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", FaderPositionDb(FaderPosition()));
        gEditor.updating = true;
        SetText(IDC_OE_VOLUME_DB, text);
        gEditor.updating = false;
      }
      return TRUE;
    case WM_CLOSE:
      ObjectEditorCancel();
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        ObjectEditorOk();
        return TRUE;
      }
      if (id == IDCANCEL) {
        ObjectEditorCancel();
        return TRUE;
      }
      PlayListEntry* o = gEditor.object;
      if (!o) return FALSE;
      if (code == EN_CHANGE) {
        if (gEditor.updating) return FALSE;
        if (id == IDC_OE_NAME) {
          char text[128] = "";
          GetDlgItemText(dialog, IDC_OE_NAME, text, sizeof text);
          std::memcpy(o->ple_Name, text, sizeof o->ple_Name);
          o->ple_Name[sizeof o->ple_Name - 1] = '\0';
          Changed();
        } else if (id == IDC_OE_FADE_IN_LENGTH || id == IDC_OE_FADE_OUT_LENGTH) {
          TypedFadeLength(id == IDC_OE_FADE_IN_LENGTH);
        } else if (id == IDC_OE_FADE_IN_CURVE || id == IDC_OE_FADE_OUT_CURVE) {
          char text[32] = "";
          GetDlgItemText(dialog, id, text, sizeof text);
          const LONG typed = std::atol(text);
          const LONG got = ObjectEditorSetFadeCurve(id == IDC_OE_FADE_IN_CURVE, typed);
          if (got != typed) {
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(got));
            gEditor.updating = true;
            SetText(id, text);
            gEditor.updating = false;
          }
        } else if (id == IDC_OE_FADE_IN_OFFSET || id == IDC_OE_FADE_OUT_OFFSET) {
          TypedOffset(id == IDC_OE_FADE_IN_OFFSET);
        }
        return FALSE;
      }
      if (code == EN_KILLFOCUS && (id == IDC_OE_PITCH || id == IDC_OE_PITCH_FACTOR) && !gEditor.updating) {
        char text[64] = "";
        GetDlgItemText(dialog, id, text, sizeof text);
        if (!text[0]) return FALSE;
        if (id == IDC_OE_PITCH)
          ObjectEditorSetPitch(static_cast<float>(std::atof(text)));
        else
          ObjectEditorSetPitchFactor(static_cast<float>(std::atof(text)));
        Refresh();
        return FALSE;
      }
      if (code == EN_KILLFOCUS && id == IDC_OE_VOLUME_DB && !gEditor.updating) {
        char text[64] = "";
        GetDlgItemText(dialog, IDC_OE_VOLUME_DB, text, sizeof text);
        const double db = std::clamp(std::atof(text), -200.0, 200.0);
        ObjectEditorSetVolumeDb(db);
        // The fader at the typed dB; the field at what the volume holds.
        gEditor.updating = true;
        SetFader(FaderPositionFromDb(db));
        std::snprintf(text, sizeof text, "%.2f", 20.0 * std::log10(o->ple_Volume / 65535.0));
        SetText(IDC_OE_VOLUME_DB, text);
        gEditor.updating = false;
        return FALSE;
      }
      switch (id) {
        case IDC_OE_LOCK: FlagFromBox(id, 0x4); break;
        case IDC_OE_SWAP: FlagFromBox(id, 0x40000); break;
        case IDC_OE_INVERT_LEFT: FlagFromBox(id, 0x80000); break;
        case IDC_OE_INVERT_RIGHT: FlagFromBox(id, 0x100000); break;
        case IDC_OE_MUTE_LEFT: FlagFromBox(id, 0x200000); break;
        case IDC_OE_MUTE_RIGHT: FlagFromBox(id, 0x80); break;
        case IDC_OE_ASYMMETRIC: FlagFromBox(id, 0x80000000u); break;
        case IDC_OE_FX_BYPASS: FlagFromBox(id, 0x20000); break;
        case IDC_OE_RESET_VOLUME:
          o->ple_Volume = 65535;
          Refresh();
          Changed();
          break;
        case IDC_OE_RESET_PITCH:
          ObjectEditorSetPitch(0);
          Refresh();
          break;
        case 142: case 141: case 145: case 158: case 157:
        case 148: case 147: case 151: case 159: case 153: {
          static const int kIn[5] = {142, 141, 145, 158, 157}, kOut[5] = {148, 147, 151, 159, 153};
          for (int b = 0; b < 5; ++b)
            if (id == kIn[b] || id == kOut[b]) ObjectEditorFadeCurveButton(id == kIn[b], static_cast<FadeCurveButton>(b));
          break;
        }
        case IDC_OE_FADE_INSIDE: ObjectEditorSetFadeOffsets(0); break;
        case IDC_OE_FADE_SYMMETRIC: ObjectEditorSetFadeOffsets(50); break;
        case IDC_OE_FADE_OUTSIDE: ObjectEditorSetFadeOffsets(100); break;
        case IDC_OE_APPLY_ALL: ObjectEditorApplyToSelected(); break;
        case IDC_OE_FADE_SET: ObjectEditorSetGlobalFades(); break;
        case IDC_OE_FADE_GET: ObjectEditorGetGlobalFades(); break;
        case IDC_OE_NEXT: Navigate(true); break;
        case IDC_OE_PREVIOUS: Navigate(false); break;
        case IDC_OE_PLAY: {
          ProjektInfo* p = gEditor.project;
          const LONG at = GetPlayPosition(p);
          if (at < o->ple_StartZeit || at >= o->ple_EndZeit - o->ple_FadeOutLength)
            SetPlayPosition(p, o->ple_StartZeit, 3);
          MySpace(p, 0);
          break;
        }
        default: return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

double FaderPositionDb(LONG p) { return p < 63 ? p - 70.0 : (p - 90) * 0.3000003000003; }

LONG VolumeFromFaderPosition(LONG p) {
  return static_cast<LONG>(65535.0 * std::pow(10.0, FaderPositionDb(p) / 20.0));
}

LONG FaderPositionFromDb(double db) { return static_cast<LONG>(db > -10 ? db * 3.3333 + 90 : db + 70); }

LONG FaderPositionFromVolume(LONG volume) {
  return FaderPositionFromDb(volume > 0 ? 20.0 * std::log10(volume / 65535.0) : -90.0);
}

LONG VolumeFromTypedDb(double db) {
  db = std::clamp(db, -200.0, 200.0);
  const double v = 65535.0 * std::pow(10.0, db / 20.0);
  return static_cast<LONG>(std::clamp(v, 1.0, static_cast<double>(kMaxVolume)));
}

std::string ObjectEditorCaption(const ProjektInfo* project, const PlayListEntry* object, LONG track, bool changed) {
  std::string caption = LoadResString(kTextObjectEditor, "Object Editor");
  if (project && object) {
    char text[256];
    std::snprintf(text, sizeof text, " \"%s\"  (%s %ld)", object->ple_Name, LoadResString(kTextTrack, "Track"),
                  static_cast<long>(track + 1));
    caption += text;
    if (changed) caption += " *";
  }
  return caption;
}

HWND GetObjectEditorWindow() { return gEditor.window; }
PlayListEntry* GetObjectEditorObject() { return gEditor.object; }
const PlayListEntry* GetObjectEditorBackup() { return gBackup; }

PlayListEntry* ObjectUnderPoint(ProjektInfo* project, LONG x, LONG y, LONG* trackOut) {
  SampleInfo* track = nullptr;
  DisplayInfo* r = DisplayInfoAtPoint(project, x, y, &track);
  const LONG index = TrackIndexAtPoint(project, x, y);
  if (!r || !track || index < 0) return nullptr;
  const LONG at = PixelToSample(r, x);
  PlayListEntry* found = nullptr;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o))
    if (o->ple_StartZeit <= at && at < o->ple_EndZeit) found = o;
  if (found && trackOut) *trackOut = index;
  return found;
}

int OpenObjectEditor(ProjektInfo* project, LONG track, PlayListEntry* object) {
  if (gEditor.window || gEditor.object) {
    CloseObjectEditor(nullptr, false);
    return 0;
  }
  if (!project || project->pi_Type != PROJECT_VIP) return 0;
  if (!object) {
    LONG i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !object; t = NextEntry(t), ++i)
      if (i == track || track < 0)
        for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o && !object; o = NextEntry(o))
          if (o->ple_Flags & OF_SELECTED) object = o;
    if (!object) object = FindFirstSelectedObject(project);
    if (!object) {
      MessageBoxId(kTextNoObjects, MB_OK);
      return 0;
    }
  }
  gEditor = Editor{};
  gEditor.project = project;
  gEditor.object = object;
  gEditor.track = std::max<LONG>(0, TrackOf(project, object));
  const bool flat = object->ple_SI && (object->ple_SI->si_Flags & 0x8);
  gEditor.fadeInOffset = flat ? 0.0f : static_cast<float>(object->ple_FadeInShare * 100.0);
  gEditor.fadeOutOffset = flat ? 0.0f : static_cast<float>(object->ple_FadeOutShare * 100.0);
  TakeBackup(project, object);
  SetEditedObject(project, object, 0);
  RegisterTemplate();
  HWND w = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_OBJECT_EDITOR), GetMainFrameWindow(), EditorProc, 0);
  if (w) ShowWindow(w, SW_SHOW);
  UpdateCaption();
  return 1;
}

void CloseObjectEditor(ProjektInfo* project, bool noUndo) {
  if (!gEditor.window && !gEditor.object) return;
  if (project && project != gEditor.project) return;
  if (!noUndo) RecordUndoWhenChanged();
  Finish(false);
}

void ObjectEditorOk() {
  if (!gEditor.object) {
    Finish(false);
    return;
  }
  const bool changed = Differs();
  ApplyObjectChangesToSelected(gEditor.project, gEditor.object, gBackup, true);
  ResetObjectEffects(gEditor.object, false, true);
  if (changed) SaveUndoSnapshot(gEditor.project, kObjectEditorUndo, 0, 0);
  Finish(false);
}

void ObjectEditorCancel() {
  WaitForEscapeRelease(kEscapeWait);
  PlayListEntry* o = gEditor.object;
  ProjektInfo* p = gEditor.project;
  if (p && o && gBackup) {
    {
      // A move through the start field stays; everything else is the backup's.
      CListLock lock;
      const LONG start = o->ple_StartZeit;
      ListNode links = *static_cast<ListNode*>(o);
      const LONG length = gBackup->ple_EndZeit - gBackup->ple_StartZeit;
      CopyObjectData(p, o, gBackup, OC_OBJECT_ID | OC_SECOND_FLAGS);
      o->ple_Flags2 = gBackup->ple_Flags2;
      *static_cast<ListNode*>(o) = links;
      o->ple_StartZeit = start;
      o->ple_EndZeit = start + length;
    }
    UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
    if (p->pi_Changes == kEditorModifiedMark) {
      p->pi_Changes = 0;
      UpdateProjectStatusText(p);
    }
    ResetObjectEffects(o, false, false);
  }
  Finish(false);
}

void ObjectEditorApplyToSelected() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  o->ple_FadeInShare = gEditor.fadeInOffset * 0.01;
  o->ple_FadeOutShare = gEditor.fadeOutOffset * 0.01;
  UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
  ApplyObjectChangesToSelected(gEditor.project, o, gBackup, true);
  ResetObjectEffects(o, false, true);
  RecordUndoWhenChanged();
  TakeBackup(gEditor.project, o);
  UpdateCaption();
}

LONG ObjectEditorSetFadeLength(bool fadeIn, LONG samples) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  samples = std::max<LONG>(0, samples);
  const LONG old = fadeIn ? o->ple_FadeInLength : o->ple_FadeOutLength;
  // The fade-out's change counts toward the end: its length is old - offset.
  const LONG change = fadeIn ? samples - old : old - samples;
  const LONG reachable = fadeIn ? ClampFadeInChange(o, change, 1, 0) : ClampFadeOutChange(o, change, 1, 0);
  if (reachable != 0) {
    if (fadeIn)
      ChangeFadeIn(o, reachable, 1, 0);
    else
      ChangeFadeOut(o, reachable, 1, 0);
  }
  // Both fields count as a modification of the project.
  ++gEditor.project->pi_Changes;
  Changed();
  return fadeIn ? o->ple_FadeInLength : o->ple_FadeOutLength;
}

LONG ObjectEditorSetFadeCurve(bool fadeIn, LONG value) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  const SHORT c = static_cast<SHORT>(std::clamp<LONG>(value, -100, 100));
  (fadeIn ? o->ple_FadeInShape : o->ple_FadeOutShape) = c;
  Changed();
  return c;
}

void ObjectEditorFadeCurveButton(bool fadeIn, FadeCurveButton button) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  static const struct {
    SHORT value;
    bool sine;
  } kCurves[] = {{0, false}, {100, false}, {-100, false}, {100, true}, {-100, true}};
  const auto& c = kCurves[button];
  const DWORD family = fadeIn ? 0x02000000u : 0x04000000u;
  (fadeIn ? o->ple_FadeInShape : o->ple_FadeOutShape) = c.value;
  o->ple_Flags = c.sine ? (o->ple_Flags | family) : (o->ple_Flags & ~family);
  Refresh();
  Changed();
}

void ObjectEditorSetFadeOffsets(float percent) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  gEditor.fadeInOffset = gEditor.fadeOutOffset = percent;
  o->ple_FadeInShare = o->ple_FadeOutShare = percent * 0.01;
  UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
  Refresh();
  Changed();
}

float ObjectEditorSetPitch(float s) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  // Outside the resample mode the time-stretch engine keeps to an octave.
  if (!(o->ple_Flags2 & 0x20) && (s > 12 || s < -12)) {
    MessageBeep(MB_OK);
    s = std::clamp(s, -12.0f, 12.0f);
  }
  o->ple_Pitch = s;
  UpdateObjectResampleMode(o);
  Changed();
  return o->ple_Pitch;
}

float ObjectEditorSetPitchFactor(float factor) {
  if (!gEditor.object || factor <= 0) return gEditor.object ? gEditor.object->ple_Pitch : 0;
  return ObjectEditorSetPitch(static_cast<float>(12.0 * std::log2(factor)));
}

void ObjectEditorSetFaderPosition(LONG position) {
  if (!gEditor.object) return;
  gEditor.object->ple_Volume = VolumeFromFaderPosition(std::clamp<LONG>(position, 0, 110));
  Changed();
}

void ObjectEditorSetVolumeDb(double db) {
  if (!gEditor.object) return;
  gEditor.object->ple_Volume = VolumeFromTypedDb(db);
  Changed();
}

void ObjectEditorSetGlobalFades() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  g_GlobalCrossfade.gc_FadeInCurve = o->ple_FadeInShape;
  g_GlobalCrossfade.gc_FadeOutCurve = o->ple_FadeOutShape;
  g_GlobalCrossfade.gc_FadeInMs = g_GlobalCrossfade.gc_FadeOutMs = SamplesToMs(gEditor.project, o->ple_FadeInLength);
  g_GlobalCrossfade.gc_FadeInOffset = gEditor.fadeInOffset * 0.01f;
  g_GlobalCrossfade.gc_FadeOutOffset = gEditor.fadeOutOffset * 0.01f;
}

void ObjectEditorGetGlobalFades() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  o->ple_FadeInShape = g_GlobalCrossfade.gc_FadeInCurve;
  o->ple_FadeOutShape = g_GlobalCrossfade.gc_FadeOutCurve;
  gEditor.fadeInOffset = g_GlobalCrossfade.gc_FadeInOffset * 100.0f;
  gEditor.fadeOutOffset = g_GlobalCrossfade.gc_FadeOutOffset * 100.0f;
  o->ple_FadeInShare = gEditor.fadeInOffset * 0.01;
  o->ple_FadeOutShare = gEditor.fadeOutOffset * 0.01;
  // The lengths through the fade limits, so that they fit the object.
  ObjectEditorSetFadeLength(true, MsToSamples(gEditor.project, g_GlobalCrossfade.gc_FadeInMs));
  ObjectEditorSetFadeLength(false, MsToSamples(gEditor.project, g_GlobalCrossfade.gc_FadeOutMs));
  UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
  Refresh();
  Changed();
}

void SetEditorKeyState(KeyStateProc proc) { gKeyState = proc; }

bool WaitForEscapeRelease(DWORD timeout) {
  const DWORD start = GetTickCount();
  while ((gKeyState ? gKeyState(VK_ESCAPE) : GetAsyncKeyState(VK_ESCAPE)) < 0) {
    if (GetTickCount() - start >= timeout) return false;
    Sleep(5);
  }
  return true;
}
