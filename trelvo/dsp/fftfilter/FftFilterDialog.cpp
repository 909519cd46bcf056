#include "trelvo/dsp/fftfilter/FftFilterDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/FileDialogs.h"
#include "host/user/MessageBox.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/RangeEffect.h"
#include "trelvo/dsp/fftfilter/FftAdvancedSettings.h"
#include "trelvo/dsp/fftfilter/FftFilterFiles.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/dsp/spectral/SpectrumGraph.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"

LONG g_ReleaseBuffersAfterRun = 0;

namespace {

enum : int {
  IDD_FFT_FILTER = 226,
  IDC_GRAPH = 507,
  IDC_ANALYSE_ALL = 362,
  IDC_ANALYSE_TO_FILTER = 353,
  IDC_INVERT = 374,
  IDC_PREVENT_CLIP = 373,
  IDC_RESET = 352,
  IDC_STATIC_SLOT = 369,
  IDC_DYN_START = 370,
  IDC_DYN_END = 371,
  IDC_EDIT_FILTER = 344,
  IDC_EDIT_MATCH = 345,
  IDC_FREQ_LIN = 312,
  IDC_FREQ_LOG = 313,
  IDC_DB_LIN = 311,
  IDC_DB_LOG = 309,
  IDC_VOLUME = 1018,
  IDC_VOLUME_TEXT = 804,
  IDC_CREATE_COPY = 302,
  IDC_PRESETS = 981,
  IDC_PRESET_SAVE = 1021,
  IDC_PRESET_LOAD = 1022,
  IDC_PRESET_DELETE = 115,
  IDC_SETTINGS = 1009,
  IDC_ZOOM_OUT = 334,
  IDC_ZOOM_IN = 333,
  IDC_ZOOM_ALL = 349,
  IDC_ZOOM_MAX = 348,
  IDC_SCROLL_X = 1019,
  IDC_ZOOM_Y = 1017,
  IDC_ZOOM_Y_FILTER = 1016,
  IDC_SCROLL_DOWN = 1141,
  IDC_SCROLL_UP = 1142,
  IDC_DRAW_LINES = 315,
  IDC_DRAW_BARS = 316,
  IDC_FFT_HELP = 57670,
  IDC_PREVIEW = 189,
  IDC_PLAY_STOP = 195,
  IDC_PLAY_ORIGINAL = 351,
  IDC_HZ = 324,
  IDC_NOTES = 325,
};
constexpr const char* kUnsavedEntry = "Unsaved Parameters  (Offline Editing) ";
constexpr const char* kPresetFilter = "Presets for FFT-Parameter(*.fff)\0*.fff\0All Files (*.*)\0*.*\0";
// The effect's number, which names its "Create Copy" bit.
constexpr LONG kCreateCopyEffect = 32;
constexpr LONG kUndoCodeFftFilter = 32;

struct DialogState {
  ProjektInfo* project = nullptr;
  int createCopy = 0;
  HWND settings = nullptr;  // the advanced settings window while open
};

SHORT g_FirstOpen = 1;
LONG g_AnalysedAll = 0;

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | tab;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    host::DialogResource d =
        host::MakeDialogResource(IDD_FFT_FILTER, "FFT Filter/ Spectrum Analyser", host::kModalDialogStyle, 584, 366);
    // The graph area (the hidden group box's rectangle).
    d.items.push_back({"BUTTON", "Filter Graph (dB/ Hz)", IDC_GRAPH, 30, 34, 440, 240, BS_GROUPBOX});
    d.items.push_back({"COMBOBOX", "", IDC_PRESETS, 30, 4, 200, 120, CBS_DROPDOWNLIST | WS_VSCROLL | tab});
    d.items.push_back({"BUTTON", "&Save", IDC_PRESET_SAVE, 236, 3, 40, 14, push});
    d.items.push_back({"BUTTON", "&Load", IDC_PRESET_LOAD, 280, 3, 40, 14, push});
    d.items.push_back({"BUTTON", "Delete", IDC_PRESET_DELETE, 324, 3, 40, 14, push});
    d.items.push_back({"BUTTON", "&Analyse All", IDC_ANALYSE_ALL, 500, 14, 76, 14, push});
    d.items.push_back({"BUTTON", "Analyse->&Filter", IDC_ANALYSE_TO_FILTER, 500, 32, 76, 14, push});
    d.items.push_back({"BUTTON", "Invert Filter", IDC_INVERT, 500, 50, 76, 14, push});
    d.items.push_back({"BUTTON", "Prevent Clipp.", IDC_PREVENT_CLIP, 500, 68, 76, 14, push});
    d.items.push_back({"BUTTON", "Rese&t", IDC_RESET, 500, 86, 76, 14, push});
    d.items.push_back({"BUTTON", "Filter Mode", -1, 501, 106, 79, 50, BS_GROUPBOX | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Static", IDC_STATIC_SLOT, 506, 116, 70, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Dynamic Start", IDC_DYN_START, 506, 128, 70, 10, radio});
    d.items.push_back({"BUTTON", "Dynamic End", IDC_DYN_END, 506, 140, 70, 10, radio});
    d.items.push_back({"BUTTON", "Edit Mode", -1, 501, 160, 79, 38, BS_GROUPBOX | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Filter", IDC_EDIT_FILTER, 506, 170, 70, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Direct/  Match", IDC_EDIT_MATCH, 506, 182, 70, 10, radio});
    d.items.push_back({"SCROLLBAR", "", IDC_SCROLL_X, 30, 280, 404, 8, SBS_HORZ | tab});
    d.items.push_back({"BUTTON", "down", IDC_SCROLL_DOWN, 436, 279, 20, 10, push});
    d.items.push_back({"BUTTON", "up", IDC_SCROLL_UP, 457, 279, 13, 10, push});
    // The level zoom of the spectrum left of the graph, of the filter curve right of it.
    d.items.push_back({"SCROLLBAR", "", IDC_ZOOM_Y, 1, 34, 6, 240, SBS_VERT | tab});
    d.items.push_back({"SCROLLBAR", "", IDC_ZOOM_Y_FILTER, 494, 34, 6, 240, SBS_VERT | tab});
    d.items.push_back({"STATIC", "Drawmode:", -1, 30, 306, 40, 8, label});
    d.items.push_back({"BUTTON", "Lines", IDC_DRAW_LINES, 72, 305, 32, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Bars", IDC_DRAW_BARS, 106, 305, 30, 10, radio});
    d.items.push_back({"STATIC", "Hz/ Notes", -1, 262, 292, 36, 8, label});
    d.items.push_back({"BUTTON", "Hz", IDC_HZ, 300, 291, 22, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Notes", IDC_NOTES, 324, 291, 34, 10, radio});
    d.items.push_back({"BUTTON", "&-", IDC_ZOOM_OUT, 370, 290, 20, 12, push});
    d.items.push_back({"BUTTON", "&+", IDC_ZOOM_IN, 392, 290, 20, 12, push});
    d.items.push_back({"BUTTON", "All", IDC_ZOOM_ALL, 418, 290, 24, 12, push});
    d.items.push_back({"BUTTON", "Max", IDC_ZOOM_MAX, 446, 290, 24, 12, push});
    d.items.push_back({"STATIC", "Freq lin/ log", -1, 30, 292, 50, 8, label});
    d.items.push_back({"BUTTON", "lin", IDC_FREQ_LIN, 84, 291, 26, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "log", IDC_FREQ_LOG, 112, 291, 26, 10, radio});
    d.items.push_back({"STATIC", "dB lin/ log", -1, 150, 292, 44, 8, label});
    d.items.push_back({"BUTTON", "lin", IDC_DB_LIN, 196, 291, 26, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "log", IDC_DB_LOG, 224, 291, 26, 10, radio});
    d.items.push_back({"STATIC", "Volume:", -1, 500, 206, 40, 8, label});
    d.items.push_back({"SCROLLBAR", "", IDC_VOLUME, 508, 218, 12, 80, SBS_VERT | tab | WS_GROUP});
    d.items.push_back({"STATIC", "vol", IDC_VOLUME_TEXT, 526, 254, 50, 8, label});
    d.items.push_back({"BUTTON", "S&ettings ...", IDC_SETTINGS, 500, 304, 76, 14, push});
    d.items.push_back({"BUTTON", "Pre&view", IDC_PREVIEW, 224, 318, 70, 14, push});
    d.items.push_back({"BUTTON", "&Play / Stop", IDC_PLAY_STOP, 300, 318, 70, 14, push});
    d.items.push_back({"BUTTON", "Play Ori&ginal", IDC_PLAY_ORIGINAL, 376, 318, 70, 14, push});
    d.items.push_back({"BUTTON", "Create Cop&y", IDC_CREATE_COPY, 30, 320, 80, 10, BS_AUTOCHECKBOX | tab});
    d.items.push_back({"BUTTON", "&OK", IDOK, 380, 342, 60, 16, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 446, 342, 60, 16, push});
    d.items.push_back({"BUTTON", "&Help", IDC_FFT_HELP, 512, 342, 60, 16, push});
    host::RegisterDialog(nullptr, d);
  });
}

void FirstOpenDefaults() {
  SpectralParams& p = engineParams;
  p.Resolution = 2048;
  engineState.curveSize = 2048;
  engineState.fftSize = 2048;
  engineState.resolutionIndex = 3;
  p.Channels = 3;
  p.Filter_Precision = 3;
  p.Drawmode = 1;
  p.Freq_lin_vs_log = 2;
  p.dB_lin_vs_log = 2;
  p.Notes_vs_kHz = 1;
  p.Threshold = -120;
  p.Edit_Mode = 2;
  p.Max_Range = 30;
  p.Min_Range = -114;
  p.Gitter = 2;
  p.Number_Figures = 2;
  p.Analyse_Accuracy = 1;
  p.Analyse_Precision = 0;
  p.Morph_Mode = 2;
  p.Anal_Frames = 1;
  p.Zoomx = 0;
  p.Scrollx = 1.0f;
  p.Scrolly = 600.0f;
  p.Zoomy = 600;
  p.Zoomy_Filter = 500.0f;
  g_Graph.zoomStep = 0.0f;
  g_Graph.savedZoomStep = 0.0f;
  engineState.Volold = 1.0f;
  const int16_t words[4] = {1, 0, 1, 1};
  std::memcpy(engineState.stateWords, words, sizeof words);
}

void ShowVolume(HWND dialog) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", engineParams.Vol);
  SetDlgItemText(dialog, IDC_VOLUME_TEXT, text);
  HWND bar = GetDlgItem(dialog, IDC_VOLUME);
  SetScrollRange(bar, SB_CTL, 0, 60, FALSE);
  SetScrollPos(bar, SB_CTL, static_cast<int>(std::lround(engineParams.Vol + 40.0f)), TRUE);
}

void CheckRadios(HWND dialog) {
  CheckRadioButton(dialog, IDC_STATIC_SLOT, IDC_DYN_END, IDC_STATIC_SLOT + engineParams.Mode - 1);
  CheckRadioButton(dialog, IDC_EDIT_FILTER, IDC_EDIT_MATCH, engineParams.Edit_Mode == 3 ? IDC_EDIT_MATCH : IDC_EDIT_FILTER);
  CheckRadioButton(dialog, IDC_FREQ_LIN, IDC_FREQ_LOG, engineParams.Freq_lin_vs_log == 1 ? IDC_FREQ_LIN : IDC_FREQ_LOG);
  CheckDlgButton(dialog, IDC_DB_LIN, engineParams.dB_lin_vs_log == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_DB_LOG, engineParams.dB_lin_vs_log == 2 ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, IDC_DRAW_LINES, IDC_DRAW_BARS, engineParams.Drawmode == 2 ? IDC_DRAW_BARS : IDC_DRAW_LINES);
  EnableWindow(GetDlgItem(dialog, IDC_ANALYSE_ALL), engineParams.Mode == 1 && !g_AnalysedAll);
  // Note names only on the logarithmic axis.
  const bool log = engineParams.Freq_lin_vs_log == 2;
  if (!log) engineParams.Notes_vs_kHz = 1;
  if (log && g_Graph.notesWanted) engineParams.Notes_vs_kHz = 2;
  EnableWindow(GetDlgItem(dialog, IDC_NOTES), log);
  CheckRadioButton(dialog, IDC_HZ, IDC_NOTES, engineParams.Notes_vs_kHz == 2 ? IDC_NOTES : IDC_HZ);
}

void ShowScroll(HWND dialog) {
  HWND bar = GetDlgItem(dialog, IDC_SCROLL_X);
  SetScrollRange(bar, SB_CTL, 0, 1000, FALSE);
  SetScrollPos(bar, SB_CTL, static_cast<int>(engineParams.Scrollx), TRUE);
}

// The four faders from the settings: the level zooms (a fader at the top
// is the largest zoom value), the scroll and the volume.
void UpdateGraphFaders(HWND dialog) {
  const struct {
    int id, top, pos;
  } kFaders[] = {
      {IDC_ZOOM_Y_FILTER, 1000, 1000 - static_cast<int>(engineParams.Zoomy_Filter)},
      {IDC_ZOOM_Y, 1000, 1000 - engineParams.Zoomy},
  };
  for (const auto& f : kFaders) {
    HWND bar = GetDlgItem(dialog, f.id);
    SetScrollRange(bar, SB_CTL, 0, f.top, FALSE);
    SetScrollPos(bar, SB_CTL, std::clamp(f.pos, 0, f.top), TRUE);
  }
  ShowScroll(dialog);
  ShowVolume(dialog);
}

void Repaint(HWND dialog) {
  if (g_Curves.curvesReady) PaintGraph(g_Graph.L, g_Graph.R, dialog);
}

void RepaintIfChanged(HWND dialog) {
  if (g_Curves.curvesReady && GraphSettingsChanged()) Repaint(dialog);
}

// Entry 0, then the ".fff" files of the preset folder, each name once.
void FillFftPresetList(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_PRESETS);
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kUnsavedEntry));
  WIN32_FIND_DATA found{};
  const std::string pattern = FftPresetFolder() + "*.fff";
  HANDLE find = FindFirstFile(pattern.c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name.size() < 4) continue;
      name.resize(name.size() - 4);
      if (SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str())) ==
          CB_ERR)
        SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    } while (FindNextFile(find, &found));
    FindClose(find);
  }
  SendMessage(list, CB_SETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(dialog, IDC_PRESET_DELETE), SendMessage(list, CB_GETCOUNT, 0, 0) > 1);
}

std::string SelectedPreset(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_PRESETS);
  const LRESULT i = SendMessage(list, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return "";
  char text[260] = "";
  SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  return i == 0 ? std::string() : std::string(text);
}

// The file dialog of the presets; the path chosen, or empty.
std::string AskPresetPath(HWND dialog, bool save) {
  char file[MAX_PATH] = "setup";
  const std::string folder = FftPresetFolder();
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = kPresetFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = "Name for Effect Setup File...";
  ofn.Flags = save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
  if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn))) return "";
  return file;
}

void ReanalyseAfterLoad(HWND dialog, DialogState* s, bool changed);
void UpdateControls(HWND dialog);

void PresetCommand(HWND dialog, DialogState* s, int id) {
  if (id == IDC_PRESET_SAVE) {
    std::string path = AskPresetPath(dialog, true);
    if (path.empty()) return;
    if (std::filesystem::path(path).extension().empty()) path += ".fff";
    SaveFftFilterFiles(path, CurvePathFor(path));
    FillFftPresetList(dialog);
    return;
  }
  std::string settings;
  if (id == IDC_PRESET_LOAD) {
    settings = AskPresetPath(dialog, false);
  } else {
    const std::string name = SelectedPreset(dialog);
    if (name.empty() || name == " ") return;
    settings = FftPresetFolder() + name + ".fff";
    if (GetFileAttributes(settings.c_str()) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributes(CurvePathFor(settings).c_str()) == INVALID_FILE_ATTRIBUTES)
      return;
  }
  if (settings.empty()) return;
  const bool changed = LoadFftFilterFiles(settings, CurvePathFor(settings));
  ReanalyseAfterLoad(dialog, s, changed);
  UpdateControls(dialog);
  if (id == IDC_PRESET_LOAD) FillFftPresetList(dialog);
}

void DeletePreset(HWND dialog) {
  const std::string name = SelectedPreset(dialog);
  if (name == " ") return;
  int flag = 0;
  if (TwoReqId(21437, 1067, 21368, &flag) != 1) return;
  if (!name.empty()) {
    const std::string folder = FftPresetFolder();
    DeleteFile((folder + name + ".fff").c_str());
    DeleteFile((folder + name + ".ffx").c_str());
  }
  FillFftPresetList(dialog);
}

bool InitDialog(HWND dialog, DialogState* s) {
  char caption[256];
  GetWindowText(dialog, caption, sizeof caption);
  std::string full = std::string(caption) + " - destructive";
  SetWindowText(dialog, full.c_str());
  g_KeepRunning = 1;
  LoadParamsIntoEngine(&fftFilterState, &fftFilterParams);
  if (g_FirstOpen) FirstOpenDefaults();
  g_Engine.singleChannelTest = 0;
  g_Engine.levelPeak = 0.0f;
  g_Engine.engineRestart = 2;
  g_Graph.curveChanged = 1;
  engineParams.Mode = 1;
  g_Curves.curvesReady = 0;
  g_Curves.curvesFirstUse = 1;
  g_Curves.curveSizeChanged = 0;
  g_Graph.mouseDown = 0;
  g_Graph.dragActive = 0;
  g_AnalysedAll = 0;
  g_Graph.projectRate = s->project->pi_Rate > 0 ? s->project->pi_Rate : 44100;
  g_Graph.fftSize = engineParams.Resolution;
  CreateGraphGdiObjects(dialog);
  ClearDrawnCurve();
  engineParams.Mode = 1;
  AnalyseCurveSlot(s->project, s->project, engineParams.Anal_Frames);
  engineParams.Mode = 2;
  AnalyseCurveSlot(s->project, s->project, 0.5f);
  engineParams.Mode = 3;
  AnalyseCurveSlot(s->project, s->project, 0.5f);
  engineParams.Mode = 1;
  if (!g_FirstOpen) ReanalyseAfterLoad(dialog, s, LoadFftFilterState());
  RecomputeCurves();
  g_FirstOpen = 0;
  FillFftPresetList(dialog);
  CheckDlgButton(dialog, IDC_CREATE_COPY, s->createCopy ? BST_CHECKED : BST_UNCHECKED);
  UpdateGraphFaders(dialog);
  g_Graph.notesWanted = engineParams.Notes_vs_kHz == 2 ? 1 : 0;
  CheckRadios(dialog);
  InvalidateRect(dialog, nullptr, TRUE);
  return true;
}

// After a load that changed what the graph shows: the three slots again.
void ReanalyseAfterLoad(HWND dialog, DialogState* s, bool changed) {
  if (changed) {
    const int16_t mode = engineParams.Mode;
    engineParams.Mode = 1;
    AnalyseCurveSlot(s->project, s->project, engineParams.Anal_Frames);
    engineParams.Mode = 2;
    AnalyseCurveSlot(s->project, s->project, 0.5f);
    engineParams.Mode = 3;
    AnalyseCurveSlot(s->project, s->project, 0.5f);
    engineParams.Mode = mode;
    g_AnalysedAll = 0;
    RecomputeCurves();
    g_Graph.fftSize = engineParams.Resolution;
  }
  Repaint(dialog);
}

void UpdateControls(HWND dialog) {
  UpdateGraphFaders(dialog);
  CheckRadios(dialog);
}

// The advanced settings window changed a setting (1 analysis, 2 drawing)
// or closed (0).
void SettingsChanged(HWND dialog, int what) {
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  if (!s) return;
  if (what == 0) {
    s->settings = nullptr;
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    EnableWindow(GetDlgItem(dialog, IDC_SETTINGS), TRUE);
    return;
  }
  if (what == 2) {
    RepaintIfChanged(dialog);
    return;
  }
  if (!GraphSettingsChanged()) return;
  const int16_t mode = engineParams.Mode;
  ReanalyseAfterLoad(dialog, s, true);
  if (mode == 1) EnableWindow(GetDlgItem(dialog, IDC_ANALYSE_ALL), TRUE);
}

void OpenSettings(HWND dialog, DialogState* s) {
  if (s->settings) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&s->project->pi_Channels);
  const bool mono = first && first->si_Channels < 2 && !NextEntry(first);
  s->settings = OpenFftAdvancedSettings(dialog, mono, SettingsChanged);
  if (!s->settings) return;
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_SETTINGS), FALSE);
}

void Close(HWND dialog, DialogState* s, bool ok) {
  // A preview ends first; while playback cannot be stopped the dialog stays.
  if (IsPlaying() && !g_PreviewPlaying) StopPlayback(1);
  if (g_PreviewPlaying) {
    StopAndCloseAudioOut(1);
    if (g_PreviewPlaying) return;
  }
  g_Engine.enginePreview = 0;
  if (s->settings) {
    DestroyWindow(s->settings);
    s->settings = nullptr;
    g_FftAdvancedOpen = 0;
  }
  SaveFftFilterState();
  s->createCopy = IsDlgButtonChecked(dialog, IDC_CREATE_COPY) == BST_CHECKED;
  if (ok) {
    SaveEngineParamsAsFftFilter(&engineState, &engineParams);
    g_Engine.engineRestart = 2;
    g_Engine.enginePreview = 0;
    g_Engine.monitorChannel = 0;
    g_Engine.sourceChannelMode = 2;
    g_Engine.previewRingCounter = 0;
    g_ReleaseBuffersAfterRun = 1;
    FreeGraphGdiObjects();
    EndDialog(dialog, IDOK);
    return;
  }
  FreeFftFilterBuffers();
  FreeGraphGdiObjects();
  SaveEngineParamsAsFftFilter(&engineState, &engineParams);
  EndDialog(dialog, IDCANCEL);
}

// Whether the playing preview is the rendered excerpt (not the live stream).
int s_previewRendered = 0;

// The rendered preview: the first seconds of the range filtered into
// "Preview" and played once; played again as it is while neither the curve
// nor the settings of the last run changed; a press while it plays stops it.
void RenderedPreview(DialogState* s) {
  if (IsPlaying() && !s_previewRendered) return;
  if (!s->project) return;
  s_previewRendered = 1;
  g_Engine.sourceChannelMode = 2;
  g_Engine.engineRestart = 2;
  g_Engine.previewRingCounter = 0;
  g_Engine.monitorChannel = 0;
  g_Engine.enginePreview = 0;
  g_Engine.singleChannelTest = 0;
  const auto& last = g_Engine.appliedParams;
  if (!g_Graph.curveChanged && last.Resolution == engineParams.Resolution &&
      last.Morph_Mode == engineParams.Morph_Mode && last.Filter_Precision == engineParams.Filter_Precision &&
      last.Vol == engineParams.Vol && last.Mode == engineParams.Mode && FindPreviewProject())
    PlayPreviewProject(32);
  else
    PreviewEffectOnRange(s->project, 32, s->project);
  g_Graph.curveChanged = 0;
}

// The live preview: the range played round through the filter as it is
// set now; a second press stops it.
void ToggleLivePreview(HWND dialog, DialogState* s) {
  s_previewRendered = 0;
  if (!s->project) return;
  if (!PrepareEffectPreview(s->project, PREVIEW_FFT_FILTER)) {
    g_Engine.enginePreview = 0;
    return;
  }
  // The stream's transforms are planned here, not in the playback refill.
  if (!PrepareFftSize(engineParams.Resolution)) return;
  g_Engine.enginePreview = 1;
  g_Engine.engineRestart = 1;
  g_Engine.previewRingCounter = 0;
  g_Engine.sourceChannelMode = 2;
  g_Engine.blockCounter = 1.0f;
  RegisterFftFilterPreview();
  StartEffectPreview(s->project, dialog, PREVIEW_FFT_FILTER, -1);
}

void Command(HWND dialog, DialogState* s, int id) {
  const int slot = engineParams.Mode;
  switch (id) {
    case IDC_STATIC_SLOT:
    case IDC_DYN_START:
    case IDC_DYN_END:
      engineParams.Mode = static_cast<int16_t>(id - IDC_STATIC_SLOT + 1);
      CheckRadios(dialog);
      RepaintIfChanged(dialog);
      return;
    case IDC_EDIT_FILTER:
    case IDC_EDIT_MATCH:
      engineParams.Edit_Mode = id == IDC_EDIT_MATCH ? 3 : 2;
      RepaintIfChanged(dialog);
      return;
    case IDC_FREQ_LIN:
    case IDC_FREQ_LOG:
      engineParams.Freq_lin_vs_log = id == IDC_FREQ_LIN ? 1 : 2;
      CheckRadios(dialog);
      ZoomStepToZoomx(g_Graph.zoomStep);
      CalcGraphScale();
      RecalcScrollForZoom();
      ShowScroll(dialog);
      RepaintIfChanged(dialog);
      return;
    case IDC_ZOOM_OUT:
    case IDC_ZOOM_IN:
    case IDC_ZOOM_ALL:
    case IDC_ZOOM_MAX:
      ZoomButton(id == IDC_ZOOM_OUT ? -1 : id == IDC_ZOOM_IN ? 1 : id == IDC_ZOOM_ALL ? 0 : 10);
      if (g_Curves.curvesReady && GraphSettingsChanged()) {
        CalcGraphScale();
        RecalcScrollForZoom();
        ShowScroll(dialog);
        Repaint(dialog);
      }
      UpdateGraphFaders(dialog);
      return;
    case IDC_SCROLL_DOWN:
    case IDC_SCROLL_UP:
      engineParams.Scrollx = id == IDC_SCROLL_UP ? std::min(engineParams.Scrollx + 0.1f, 1000.0f)
                                                 : std::max(engineParams.Scrollx - 0.1f, 0.0f);
      RepaintIfChanged(dialog);
      ShowScroll(dialog);
      return;
    case IDC_DRAW_LINES:
    case IDC_DRAW_BARS:
      engineParams.Drawmode = id == IDC_DRAW_BARS ? 2 : 1;
      RepaintIfChanged(dialog);
      return;
    case IDC_FFT_HELP:
      PostMessage(GetMainFrameWindow(), WM_COMMAND, IDC_FFT_HELP, 0);
      return;
    case IDC_HZ:
    case IDC_NOTES:
      g_Graph.notesWanted = id == IDC_NOTES ? 1 : 0;
      engineParams.Notes_vs_kHz = id == IDC_NOTES ? 2 : 1;
      CheckRadios(dialog);
      RepaintIfChanged(dialog);
      return;
    case IDC_DB_LIN:
    case IDC_DB_LOG:
      engineParams.dB_lin_vs_log = id == IDC_DB_LIN ? 1 : 2;
      RepaintIfChanged(dialog);
      return;
    case IDC_ANALYSE_ALL:
      g_KeepRunning = 1;
      g_Engine.levelPeak = 0.0f;
      if (AnalyseCurveSlot(s->project, s->project, 0.0f) && g_KeepRunning.load())
        EnableWindow(GetDlgItem(dialog, IDC_ANALYSE_ALL), FALSE);
      g_KeepRunning = 1;
      g_AnalysedAll = 1;
      RecomputeCurveSlot1();
      g_Graph.fftSize = engineParams.Resolution;
      Repaint(dialog);
      return;
    case IDC_ANALYSE_TO_FILTER:
      if (g_Curves.curvesReady && slot >= 1 && slot <= 3) {
        for (int k = 0; k < g_Graph.fftSize / 2; ++k) g_Curves.filterGain[slot][k] = g_Curves.spectrum[slot][k];
        for (int t = 1; t <= 3; ++t)
          for (int k = 0; k < engineState.curveSize / 2; ++k)
            g_Curves.filteredSpectrum[t][k] = g_Curves.spectrum[t][k] * g_Curves.filterGain[t][k];
        PreventClipping();
      }
      Repaint(dialog);
      return;
    case IDC_INVERT:
      InvertFilterCurve();
      Repaint(dialog);
      g_Graph.curveChanged = 1;
      return;
    case IDC_PREVENT_CLIP:
      PreventClipping();
      Repaint(dialog);
      return;
    case IDC_RESET:
      engineState.Volold = 1.0f;
      engineParams.Vol = 0.0f;
      ShowVolume(dialog);
      ApplyVolumeToCurves();
      g_Graph.curveChanged = 1;
      if (g_Curves.curvesReady) {
        ClearDrawnCurve();
        ResetFilterCurve();
        Repaint(dialog);
      }
      return;
    case IDC_PRESET_SAVE:
    case IDC_PRESET_LOAD: PresetCommand(dialog, s, id); return;
    case IDC_PRESET_DELETE: DeletePreset(dialog); return;
    case IDC_SETTINGS: OpenSettings(dialog, s); return;
    case IDC_PREVIEW: RenderedPreview(s); return;
    case IDC_PLAY_STOP: ToggleLivePreview(dialog, s); return;
    case IDC_PLAY_ORIGINAL:
      // The range as it is, without the filter.
      if (s->project) {
        g_Engine.enginePreview = 0;
        PreviewPlayToggle(s->project, 0);
      }
      return;
    case IDOK: Close(dialog, s, true); return;
    case IDCANCEL: Close(dialog, s, false); return;
    default: return;
  }
}

void VolumeScroll(HWND dialog, WPARAM wParam) {
  HWND bar = GetDlgItem(dialog, IDC_VOLUME);
  int pos = GetScrollPos(bar, SB_CTL);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: --pos; break;
    case SB_LINEDOWN: ++pos; break;
    case SB_PAGEUP: pos -= 6; break;
    case SB_PAGEDOWN: pos += 6; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
    default: return;
  }
  pos = std::clamp(pos, 0, 60);
  const float vol = static_cast<float>(pos - 40);
  if (vol != engineParams.Vol) {
    engineParams.Vol = vol;
    ApplyVolumeToCurves();
  }
  ShowVolume(dialog);
  RepaintIfChanged(dialog);
}

// A level-zoom fader: the setting is 1000 minus its position.
void ZoomYScroll(HWND dialog, HWND bar, WPARAM wParam) {
  int pos = GetScrollPos(bar, SB_CTL);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= 10; break;
    case SB_LINEDOWN: pos += 10; break;
    case SB_PAGEUP: pos -= 100; break;
    case SB_PAGEDOWN: pos += 100; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
    default: return;
  }
  pos = std::clamp(pos, 0, 1000);
  if (bar == GetDlgItem(dialog, IDC_ZOOM_Y))
    engineParams.Zoomy = static_cast<int16_t>(1000 - pos);
  else
    engineParams.Zoomy_Filter = static_cast<float>(1000 - pos);
  SetScrollPos(bar, SB_CTL, pos, TRUE);
  if (g_Curves.curvesReady && GraphSettingsChanged()) {
    ApplyVolumeToCurves();
    Repaint(dialog);
  }
}

// The frequency scroll fader: `Scrollx` 0 ... 1000.
void ScrollGraph(HWND dialog, WPARAM wParam) {
  HWND bar = GetDlgItem(dialog, IDC_SCROLL_X);
  int pos = GetScrollPos(bar, SB_CTL);
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: pos -= 10; break;
    case SB_LINERIGHT: pos += 10; break;
    case SB_PAGELEFT: pos -= 100; break;
    case SB_PAGERIGHT: pos += 100; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
    default: return;
  }
  engineParams.Scrollx = static_cast<float>(std::clamp(pos, 0, 1000));
  ShowScroll(dialog);
  RepaintIfChanged(dialog);
}

INT_PTR CALLBACK FftFilterProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      return InitDialog(dialog, reinterpret_cast<DialogState*>(lParam)) ? TRUE : FALSE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      Repaint(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (s && LOWORD(wParam) == IDC_PRESETS) {
        if (HIWORD(wParam) == CBN_SELCHANGE) PresetCommand(dialog, s, IDC_PRESETS);
        return TRUE;
      }
      if (s) Command(dialog, s, LOWORD(wParam));
      return TRUE;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_SCROLL_X)) ScrollGraph(dialog, wParam);
      return TRUE;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_VOLUME)) VolumeScroll(dialog, wParam);
      else if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_ZOOM_Y) ||
               reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_ZOOM_Y_FILTER))
        ZoomYScroll(dialog, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_LBUTTONDOWN: {
      const LONG x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      g_Graph.dragStartX = g_Graph.dragPrevX = 200;
      if (g_Curves.curvesReady) BeginCurveDrag(dialog, y, x);
      g_Graph.mouseDown = 1;
      return TRUE;
    }
    case WM_MOUSEMOVE: {
      const LONG x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (g_Curves.curvesReady && g_Graph.mouseDown) {
        TrackCurveDrag(dialog, y, x);
        ApplyDrawnCurve();
        ClearDrawnCurve();
        if (g_Graph.dragActive) Repaint(dialog);
        TrackCurveDrag(dialog, y, x);
      }
      return TRUE;
    }
    case WM_LBUTTONUP: {
      const LONG x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (g_Curves.curvesReady) {
        EndCurveDrag(dialog);
        ClearDrawnCurve();
        TrackCurveDrag(dialog, y, x);
        g_Graph.dragActive = 0;
        g_Graph.mouseDown = 0;
        ApplyDrawnCurve();
        Repaint(dialog);
      }
      g_Graph.mouseDown = 0;
      return TRUE;
    }
    case WM_CLOSE:
      if (s) Close(dialog, s, false);
      return TRUE;
    default: return FALSE;
  }
}


}  // namespace

int AnalyseCurveSlot(ProjektInfo* project, ProjektInfo*, float seconds) {
  if (!project || project->pi_Type == PROJECT_VIP || project->pi_Length <= 0) return 0;
  LONG a = 0, b = 0;
  EffectRangeOf(project, &a, &b);
  const LONGLONG r = b - a;
  const LONGLONG rate = project->pi_Rate > 0 ? project->pi_Rate : 44100;
  const LONGLONG want = static_cast<LONGLONG>(seconds * rate);
  LONGLONG from = a, length = r;
  switch (engineParams.Mode) {
    case 1: length = seconds != 0.0f ? std::min(r, want) : r; break;
    case 2: length = seconds != 0.0f ? std::min(r / 2, want) : r; break;
    case 3:
      length = std::min(r / 2, want);
      from = b - length;
      break;
    default: return 0;
  }
  if (!PrepareSpectralCurves()) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return 0;
  SampleInfo* second = NextEntry(first);
  const bool interleaved = first->si_Channels == 2;
  const bool two = interleaved || second;
  auto pass = [&](int side) {
    if (interleaved)
      return RunSpectralEngine(0, first, side ? first : nullptr, from, length, length, project->pi_Length, side ? 1 : 2,
                               2);
    return RunSpectralEngine(0, side ? second : first, nullptr, from, length, length, project->pi_Length, 1, 1);
  };
  if (!two) return pass(0);
  switch (engineParams.Channels) {
    case 1: return pass(0);
    case 2: return pass(1);
    default: {
      g_Engine.analysisFirstOfTwo = 1;
      const int ok = pass(0);
      g_Engine.analysisFirstOfTwo = 0;
      return ok ? pass(1) : 0;
    }
  }
}

int RunFftFilterDialog(ProjektInfo* project) {
  if (!project) return 0;
  RegisterTemplate();
  DialogState s;
  s.project = project;
  s.createCopy = EffectCreatesCopy(kCreateCopyEffect) ? 1 : 0;
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_FFT_FILTER), GetMainFrameWindow(),
                                   FftFilterProc, reinterpret_cast<LPARAM>(&s));
  if (r != IDOK) return 0;
  SetEffectCreatesCopy(kCreateCopyEffect, s.createCopy != 0);
  return 1;
}

int RunFftFilterEffect(ProjektInfo* project) {
  if (!project || project->pi_Type == PROJECT_VIP || project->pi_Length <= 0) return 0;
  if (!RunFftFilterDialog(project)) return 0;
  const int done = RunRangeEffect(project, kUndoCodeFftFilter,
                                  [project](LONG a, LONG b) { return ApplyFftFilter(project, project, a, b, 1); });
  if (done) RedrawProject(project);
  if (g_ReleaseBuffersAfterRun == 1) FreeFftFilterBuffers();
  g_ReleaseBuffersAfterRun = 0;
  return done;
}
