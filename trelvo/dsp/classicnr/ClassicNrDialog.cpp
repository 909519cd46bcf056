/*
 * Shows the modal settings dialog of the noise reduction and runs the effect on a project. Control
 * events write into g_ClassicNr; Changed and Refactor then derive the dependent values, and
 * ShowSettings puts the result back on the controls. Data of a single run, such as the target, the
 * chosen noise and the last preview, travels in a CnrDialog. RunClassicNoiseReductionEffect opens
 * the dialog, processes the range through RunRangeEffect with the returned noise project,
 * refreshes the drawing and frees the profiles.
 */
#include "trelvo/dsp/classicnr/ClassicNrDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <strings.h>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/RangeEffect.h"
#include "trelvo/dsp/classicnr/ClassicNoiseReduction.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// The effect's number, which names its "Create Copy" bit.
constexpr LONG kCreateCopyEffect = 5;
// Equal numbers for separate uses: this one goes to RunRangeEffect, the next to the preview calls,
// and the one above to the Create Copy setting.
constexpr LONG kUndoCodeClassicNr = 5;
constexpr LONG kEffectClassicNr = 5;
constexpr const char* kExt = "eff";
constexpr const char* kFilter = "Effect Files (*.eff)|*.eff|All Files (*.*)|*.*||";
std::string s_presetFolder;

// The settings a rendered preview was made with: the six a preset keeps,
// the factor the pass uses and the noise sample.
struct CnrPreviewSnapshot {
  // Stays false until a preview has been rendered, so SameSnapshot fails on the first press.
  bool taken = false;
  SHORT precision = 0, strengthFine = 0, strength = 0, absorption = 0, resolution = 0, fadeInOut = 0;
  float factor = 0.0f;
  std::string noise;
};

// State of one dialog run. It lives on the stack of RunClassicNoiseReductionDialog, which works
// because the dialog is modal; the procedure gets its address in WM_INITDIALOG and keeps it under
// DWLP_USER. `noise` stays null unless OK finds a project, and neither project is owned here.
struct CnrDialog {
  ProjektInfo* target;
  ProjektInfo* noise;
  int createCopy;
  CnrPreviewSnapshot preview;
};

// Builds the layout in code and registers it once per program run, however often the dialog is
// opened. WS_GROUP on the first radio button of a row opens a group and the next control with
// WS_GROUP ends it, which is why Create Copy carries it after the presets. Without these marks a
// click in one row could clear buttons in another.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    // `check` leaves out WS_VISIBLE, unlike `radio`: the Fade and Create Copy boxes add it, while
    // the NewLearn box does not and stays hidden.
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, check = BS_AUTOCHECKBOX | WS_TABSTOP;
    host::DialogResource r = host::MakeDialogResource(
        IDD_CLASSIC_NR, "Noise Reduction", DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 318, 206);
    auto add = [&r](const char* cls, const char* text, int id, SHORT x, SHORT y, SHORT w, SHORT h, DWORD style) {
      r.items.push_back({cls, text, id, x, y, w, h, style});
    };
    add("STATIC", "Noise Sample:", -1, 8, 10, 50, 9, label);
    add("COMBOBOX", "", IDC_CNR_NOISE, 60, 8, 170, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE);
    add("BUTTON", "Play", IDC_CNR_PLAY, 236, 7, 74, 14, push);
    add("STATIC", "Resolution:", -1, 8, 30, 50, 9, label);
    add("BUTTON", "Low", IDC_CNR_RES_LOW, 60, 29, 40, 10, radio | WS_GROUP);
    add("BUTTON", "Medium", IDC_CNR_RES_MEDIUM, 104, 29, 44, 10, radio);
    add("BUTTON", "Fine", IDC_CNR_RES_FINE, 152, 29, 40, 10, radio);
    add("STATIC", "Precision:", -1, 8, 46, 50, 9, label);
    add("BUTTON", "Test", IDC_CNR_TEST, 60, 45, 40, 10, radio | WS_GROUP);
    add("BUTTON", "Normal", IDC_CNR_NORMAL, 104, 45, 44, 10, radio);
    add("BUTTON", "High", IDC_CNR_HIGH, 152, 45, 40, 10, radio);
    add("STATIC", "Fade In/Out:", -1, 8, 62, 50, 9, label);
    add("BUTTON", "On", IDC_CNR_FADE, 60, 61, 40, 10, check | WS_VISIBLE | WS_GROUP);
    add("STATIC", "NewLearn:", -1, 104, 62, 40, 9, SS_LEFT);
    add("BUTTON", "On", IDC_CNR_RELEARN, 146, 61, 30, 10, check);
    add("BUTTON", "Absorption", -1, 6, 78, 186, 56, BS_GROUPBOX | WS_VISIBLE);
    add("EDIT", "", IDC_CNR_FACTOR, 14, 92, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE);
    add("STATIC", "Fine", -1, 80, 94, 20, 9, label);
    add("SCROLLBAR", "", IDC_CNR_FINE, 102, 92, 84, 11, SBS_HORZ | WS_TABSTOP | WS_VISIBLE);
    add("BUTTON", "Low", IDC_CNR_ABS_LOW, 14, 114, 40, 10, radio | WS_GROUP);
    add("BUTTON", "Medium", IDC_CNR_ABS_MEDIUM, 60, 114, 44, 10, radio);
    add("BUTTON", "Hard", IDC_CNR_ABS_HARD, 110, 114, 40, 10, radio);
    add("BUTTON", "Presets", -1, 198, 28, 114, 106, BS_GROUPBOX | WS_VISIBLE);
    add("BUTTON", "Fast Performance", IDC_CNR_FAST, 204, 42, 104, 10, radio | WS_GROUP);
    add("BUTTON", "Noise Tones", IDC_CNR_TONES, 204, 62, 104, 10, radio);
    add("BUTTON", "Low Bandwidth Noise", IDC_CNR_LOW_BAND, 204, 82, 104, 10, radio);
    add("BUTTON", "Medium Bandwidth Noise", IDC_CNR_MEDIUM_BAND, 204, 102, 104, 10, radio);
    add("BUTTON", "Create Copy", IDC_CNR_COPY, 8, 144, 60, 10, check | WS_VISIBLE | WS_GROUP);
    add("BUTTON", "&Load Setup...", IDC_CNR_LOAD, 80, 141, 66, 14, push);
    add("BUTTON", "&Save Setup...", IDC_CNR_SAVE, 152, 141, 66, 14, push);
    add("BUTTON", "Preview", IDC_CNR_PREVIEW, 8, 184, 52, 14, push);
    add("BUTTON", "&Help", IDHELP, 66, 184, 52, 14, push | WS_DISABLED);
    add("BUTTON", "OK", IDOK, 200, 184, 52, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE);
    add("BUTTON", "Cancel", IDCANCEL, 258, 184, 52, 14, push);
    host::RegisterDialog(nullptr, r);
  });
}

// Six decimals are shown, so strength 4 with fine value 1 appears as 4.150150.
void ShowFactor(HWND dialog) {
  char text[32];
  std::snprintf(text, sizeof text, "%f", g_ClassicNr.factor);
  SetDlgItemText(dialog, IDC_CNR_FACTOR, text);
}

// Buttons, boxes and slider from the settings.
void ShowSettings(HWND dialog) {
  const ClassicNrState& s = g_ClassicNr;
  CheckRadioButton(dialog, IDC_CNR_RES_LOW, IDC_CNR_RES_FINE,
                   s.resolution == 1 ? IDC_CNR_RES_LOW : s.resolution == 3 ? IDC_CNR_RES_FINE : IDC_CNR_RES_MEDIUM);
  const int precision[] = {IDC_CNR_TEST, IDC_CNR_NORMAL, IDC_CNR_HIGH};
  for (int i = 0; i < 3; ++i) CheckDlgButton(dialog, precision[i], s.precision == i ? BST_CHECKED : BST_UNCHECKED);
  const int absorption[] = {IDC_CNR_ABS_LOW, IDC_CNR_ABS_MEDIUM, IDC_CNR_ABS_HARD};
  for (int i = 0; i < 3; ++i)
    CheckDlgButton(dialog, absorption[i], s.absorption == i + 1 ? BST_CHECKED : BST_UNCHECKED);
  const int presets[] = {IDC_CNR_FAST, IDC_CNR_TONES, IDC_CNR_LOW_BAND, IDC_CNR_MEDIUM_BAND};
  // Set one by one and not with CheckRadioButton, because preset 0 has to leave all four clear.
  for (int i = 0; i < 4; ++i) CheckDlgButton(dialog, presets[i], s.preset == i + 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_CNR_FADE, s.fadeInOut ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_CNR_RELEARN, s.relearn ? BST_CHECKED : BST_UNCHECKED);
  // The slider's top (+20) is on the left.
  SetScrollPos(GetDlgItem(dialog, IDC_CNR_FINE), SB_CTL, 20 - s.strengthFine, TRUE);
  ShowFactor(dialog);
}

// Brings preset, relearn flag and controls up to date after a change of settings. The factor is
// shown but not recomputed, so a number typed into the box survives a change of resolution or
// precision.
void Changed(HWND dialog) {
  ClassicNrState& s = g_ClassicNr;
  s.preset = DeriveClassicPreset(s);
  UpdateClassicRelearn(s);
  ShowSettings(dialog);
}

// For changes of strength or fine value: the factor is computed anew and replaces a number typed
// by hand.
void Refactor(HWND dialog) {
  g_ClassicNr.factor = ClassicNrFactor(g_ClassicNr.strength, g_ClassicNr.strengthFine);
  Changed(dialog);
}

ProjektInfo* FindWave(const std::string& name) {
  // A single space is the entry FillNoiseList shows when no noise is chosen, so it counts as no
  // name.
  if (!g_GlobalInfo || name.empty() || name == " ") return nullptr;
  CListLock lock;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (strcasecmp(p->pi_Name, name.c_str()) == 0) return p;
  return nullptr;
}

void FillNoiseList(HWND dialog, CnrDialog* d) {
  HWND combo = GetDlgItem(dialog, IDC_CNR_NOISE);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  ProjektInfo* first = FindWave(g_ClassicNr.noiseName);
  // The target is not offered as its own noise. The last chosen project, or else the blank entry,
  // comes first and is left out of the rest, so selecting index 0 shows the current choice.
  if (first == d->target) first = nullptr;
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first ? first->pi_Name : " "));
  if (g_GlobalInfo) {
    CListLock lock;
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
      if (p != d->target && p != first) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->pi_Name));
  }
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// The chosen noise project; message 207 for none.
ProjektInfo* ChosenNoise(HWND dialog) {
  const std::string name = SelectedPresetText(GetDlgItem(dialog, IDC_CNR_NOISE));
  ProjektInfo* p = FindWave(name);
  if (!p) {
    MessageBoxText(kClassicNrNoNoiseMessage, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  // UpdateClassicRelearn compares this name with the learnt one, and the next FillNoiseList looks
  // it up again.
  g_ClassicNr.noiseName = p->pi_Name;
  return p;
}

CnrPreviewSnapshot SnapshotOf(const ClassicNrState& s, const std::string& noise) {
  CnrPreviewSnapshot p;
  p.taken = true;
  p.precision = s.precision;
  p.strengthFine = s.strengthFine;
  p.strength = s.strength;
  p.absorption = s.absorption;
  p.resolution = s.resolution;
  p.fadeInOut = s.fadeInOut;
  p.factor = s.factor;
  p.noise = noise;
  return p;
}

// Comparing the factors with == works because TakeFactor reads both from the edit box before their
// snapshots are made, and the same text gives the same float.
bool SameSnapshot(const CnrPreviewSnapshot& a, const CnrPreviewSnapshot& b) {
  return a.taken && b.taken && a.precision == b.precision && a.strengthFine == b.strengthFine &&
         a.strength == b.strength && a.absorption == b.absorption && a.resolution == b.resolution &&
         a.fadeInOut == b.fadeInOut && a.factor == b.factor && strcasecmp(a.noise.c_str(), b.noise.c_str()) == 0;
}

// The factor box as OK takes it; false (with the message) outside 0 ... 40.
bool TakeFactor(HWND dialog) {
  char text[64] = {};
  GetDlgItemText(dialog, IDC_CNR_FACTOR, text, sizeof text);
  // Text without a number is read as 0, which is within the limits and subtracts nothing.
  const double f = std::strtod(text, nullptr);
  if (f < 0.0 || f > 40.0) {
    MessageBoxText("Please enter a number between 0 and 40.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  g_ClassicNr.factor = static_cast<float>(f);
  return true;
}

// "Preview": the last rendering again while nothing it was made with
// changed, else the beginning of the range rendered with the chosen noise
// sample and played.
void RenderedPreview(HWND dialog, CnrDialog* d) {
  // Comes first so that the snapshot below carries the number now in the box, and an entry outside
  // the limits stops the preview.
  if (!TakeFactor(dialog)) return;
  const std::string name = SelectedPresetText(GetDlgItem(dialog, IDC_CNR_NOISE));
  const CnrPreviewSnapshot now = SnapshotOf(g_ClassicNr, name);
  // The settings can match while the rendered project is gone, so its existence is asked for as
  // well.
  if (SameSnapshot(now, d->preview) && FindPreviewProject()) {
    PlayPreviewProject(kEffectClassicNr);
    return;
  }
  ProjektInfo* noise = ChosenNoise(dialog);
  if (!noise) return;
  // A press that only stops what plays renders nothing: the next one
  // still renders.
  const bool stopsOnly = IsPlaying();
  PreviewEffectOnRange(d->target, kEffectClassicNr, noise);
  if (!stopsOnly) d->preview = SnapshotOf(g_ClassicNr, noise->pi_Name);
  Changed(dialog);
}

INT_PTR CALLBACK CnrProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Controls can send WM_COMMAND while the dialog
  // is still being created, hence the check there.
  auto* d = reinterpret_cast<CnrDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  ClassicNrState& s = g_ClassicNr;
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<CnrDialog*>(lParam);
      // The defaults go in once per program run; later openings show the settings as they were
      // left.
      if (s.firstOpening) {
        ApplyClassicNrDefaults(s);
        s.firstOpening = false;
      }
      // Every opening learns again on its first pass.
      FreeClassicNrProfiles();
      s.learntFftSize = -1;
      s.learntName.clear();
      AppendEditModeToCaption(dialog, EDIT_DESTRUCTIVE, -1);
      // The range has to be set before Changed places the thumb, because SetScrollPos confines the
      // position to it.
      SetScrollRange(GetDlgItem(dialog, IDC_CNR_FINE), SB_CTL, 0, 40, FALSE);
      CheckDlgButton(dialog, IDC_CNR_COPY, d->createCopy ? BST_CHECKED : BST_UNCHECKED);
      // Even hidden, the box keeps the state just set, and OK reads it back.
      if (d->target && (d->target->pi_Flags & (1u << 26))) ShowWindow(GetDlgItem(dialog, IDC_CNR_COPY), SW_HIDE);
      FillNoiseList(dialog, d);
      Changed(dialog);
      return TRUE;
    }
    // Windows reports the scroll action but does not move the thumb of the control; ShowSettings
    // does that at the end of Refactor.
    case WM_HSCROLL: {
      HWND bar = GetDlgItem(dialog, IDC_CNR_FINE);
      int pos = GetScrollPos(bar, SB_CTL);
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: --pos; break;
        case SB_LINERIGHT: ++pos; break;
        case SB_PAGELEFT: pos -= 10; break;
        case SB_PAGERIGHT: pos += 10; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = HIWORD(wParam); break;
        default: return TRUE;
      }
      pos = std::clamp(pos, 0, 40);
      // Moving right lowers the value: position 30 means -10, and with strength 4 the factor
      // becomes about 3.189.
      s.strengthFine = static_cast<SHORT>(20 - pos);
      Refactor(dialog);
      return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    // For these colour messages a dialog procedure returns the brush itself and not TRUE or FALSE.
    case WM_CTLCOLORSTATIC: return AnswerDialogColour(msg, wParam, lParam, false);
    case WM_COMMAND: {
      if (!d) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDC_CNR_RES_LOW:
        case IDC_CNR_RES_MEDIUM:
        case IDC_CNR_RES_FINE:
          s.resolution = static_cast<SHORT>(id == IDC_CNR_RES_LOW ? 1 : id == IDC_CNR_RES_MEDIUM ? 2 : 3);
          s.fftSize = ClassicFftSizeOfResolution(s.resolution);
          Changed(dialog);
          return TRUE;
        case IDC_CNR_TEST:
        case IDC_CNR_NORMAL:
        case IDC_CNR_HIGH:
          // The displayed factor does not change with the precision; ClassicEffectiveFactor
          // applies that part in the pass.
          s.precision = static_cast<SHORT>(id == IDC_CNR_TEST ? 0 : id == IDC_CNR_NORMAL ? 1 : 2);
          Changed(dialog);
          return TRUE;
        case IDC_CNR_ABS_LOW:
        case IDC_CNR_ABS_MEDIUM:
        case IDC_CNR_ABS_HARD:
          s.absorption = static_cast<SHORT>(id == IDC_CNR_ABS_LOW ? 1 : id == IDC_CNR_ABS_MEDIUM ? 2 : 3);
          // Hard with fine value 0 and normal precision subtracts 9 x 1.5 = 13.5 times the
          // profile, Low only 2 x 1.5 = 3 times.
          s.strength = static_cast<SHORT>(id == IDC_CNR_ABS_LOW ? 2 : id == IDC_CNR_ABS_MEDIUM ? 4 : 9);
          Refactor(dialog);
          return TRUE;
        case IDC_CNR_FAST:
        case IDC_CNR_TONES:
        case IDC_CNR_LOW_BAND:
        case IDC_CNR_MEDIUM_BAND:
          // The control ids go unchanged into the table of ApplyClassicPresetButton, which knows
          // 313 ... 316, so these four ids have to keep those values.
          ApplyClassicPresetButton(s, id);
          Changed(dialog);
          return TRUE;
        case IDC_CNR_FADE:
          s.fadeInOut = IsDlgButtonChecked(dialog, IDC_CNR_FADE) == BST_CHECKED ? 1 : 0;
          return TRUE;
        case IDC_CNR_RELEARN:
          s.relearn = IsDlgButtonChecked(dialog, IDC_CNR_RELEARN) == BST_CHECKED ? 1 : 0;
          return TRUE;
        case IDC_CNR_FACTOR:
          // Clicking another control takes the focus from the box first, so a typed number is
          // stored before Changed writes the factor back into the box. The limits are checked
          // later, by TakeFactor.
          if (code == EN_KILLFOCUS) {
            char text[64] = {};
            GetDlgItemText(dialog, IDC_CNR_FACTOR, text, sizeof text);
            s.factor = static_cast<float>(std::strtod(text, nullptr));
          }
          return TRUE;
        case IDC_CNR_NOISE:
          if (code == CBN_SELCHANGE) {
            s.chosenIndex = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_CNR_NOISE, CB_GETCURSEL, 0, 0));
            s.noiseName = SelectedPresetText(GetDlgItem(dialog, IDC_CNR_NOISE));
            UpdateClassicRelearn(s);
            ShowSettings(dialog);
          }
          return TRUE;
        case IDC_CNR_PLAY:
          if (ProjektInfo* p = FindWave(SelectedPresetText(GetDlgItem(dialog, IDC_CNR_NOISE))))
            PreviewPlayToggle(p, 1);
          return TRUE;
        case IDC_CNR_LOAD: {
          const std::string path = AskPresetFile(dialog, false, kFilter, kExt, &s_presetFolder);
          if (!path.empty()) {
            // Loading also computes FFT size and factor, so Changed is enough here.
            LoadClassicNrPreset(path.c_str(), s);
            Changed(dialog);
          }
          return TRUE;
        }
        case IDC_CNR_SAVE: {
          const std::string path = AskPresetFile(dialog, true, kFilter, kExt, &s_presetFolder);
          if (!path.empty() && !SaveClassicNrPreset(path.c_str(), s))
            MessageBoxText(("Cannot write " + path).c_str(), MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        case IDC_CNR_PREVIEW:
          RenderedPreview(dialog, d);
          return TRUE;
        case IDOK: {
          if (!TakeFactor(dialog)) return TRUE;
          d->createCopy = IsDlgButtonChecked(dialog, IDC_CNR_COPY) == BST_CHECKED ? 1 : 0;
          // Null, after the message, when no noise is chosen; the dialog closes all the same and
          // the effect ends with 0.
          d->noise = ChosenNoise(dialog);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          UpdateClassicRelearn(s);
          // Cancel gives up the profiles but not the settings: what was changed stays in
          // g_ClassicNr for the next opening.
          FreeClassicNrProfiles();
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

// Returns the noise project picked with OK. Null stands for no target, a refusal by
// CloseOldPreviewProject, Cancel or no noise chosen. The Create Copy choice is stored only after
// OK.
ProjektInfo* RunClassicNoiseReductionDialog(ProjektInfo* target) {
  if (!target) return nullptr;
  if (!CloseOldPreviewProject(target)) return nullptr;
  RegisterTemplate();
  CnrDialog d{target, nullptr, EffectCreatesCopy(kCreateCopyEffect) ? 1 : 0, {}};
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_CLASSIC_NR), GetMainFrameWindow(),
                                   CnrProc, reinterpret_cast<LPARAM>(&d));
  if (r != IDOK) return nullptr;
  SetEffectCreatesCopy(kCreateCopyEffect, d.createCopy != 0);
  return d.noise;
}

// Projects of type PROJECT_VIP or without length are turned away before the dialog opens. The
// result is what RunRangeEffect reports, or 0 when the dialog gave no noise.
int RunClassicNoiseReductionEffect(ProjektInfo* project) {
  if (!project || project->pi_Type == PROJECT_VIP || project->pi_Length <= 0) return 0;
  ProjektInfo* noise = RunClassicNoiseReductionDialog(project);
  if (!noise) return 0;
  const int done = RunRangeEffect(project, kUndoCodeClassicNr,
                                  [project, noise](LONG a, LONG b) { return ApplyClassicNoiseReduction(project, noise, a, b); });
  if (done) {
    // The audio was changed in place, so the data for drawing it is built again before the redraw.
    BuildProjectSubSubSamples(project, 0, 0, 1);
    RedrawProject(project, nullptr, false);
  }
  // Done after a failed run as well, so the next run cannot reuse these profiles; until here, one
  // learnt since the dialog opened can still serve.
  FreeClassicNrProfiles();
  return done;
}
