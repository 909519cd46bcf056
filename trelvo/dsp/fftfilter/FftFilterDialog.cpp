/*
 * Lets the user shape a filter curve over a spectrum and then filters the project's range with it.
 * RunFftFilterEffect runs the modal dialog and, after OK, applies the filter. The dialog edits
 * shared globals: engineParams holds the settings, g_Curves the spectra and gains of three slots
 * (1 static, 2 dynamic start, 3 dynamic end), g_Graph the view and the mouse state. FftFilterProc
 * turns messages into changes of these globals and repaints the graph after them. AnalyseCurveSlot
 * fills the slot that engineParams.Mode names, so code that analyses the three slots sets Mode
 * before each call. A DialogState carries what belongs to one run of the dialog.
 */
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
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/PackedDib.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/bmpdlg/UniButton.h"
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
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"

// Close sets this on OK, when the engine's buffers must outlive the dialog because ApplyFftFilter
// still needs them. RunFftFilterEffect then frees them and puts it back to 0. On Cancel, Close
// frees the buffers itself and does not touch it.
LONG g_ReleaseBuffersAfterRun = 0;

namespace {

// The slot is computed from the id, so 369 to 371 have to stay consecutive: Dynamic End gives 371
// - 369 + 1 = 3. Some numbers, such as 353, 373 and 374, also occur in the advanced settings
// window for other controls; each dialog looks up only its own children, so they do not clash.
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
  // Frames and captions.
  IDC_FRAME_FILTER_MODE = 850,
  IDC_FRAME_EDIT_MODE = 1015,
  IDC_CAPTION_EDIT_MODE = 1006,
  IDC_CAPTION_FILTER_MODE = 1007,
  IDC_CAPTION_FILTER = 1008,
  // The faders' pictures (thumb, thumb at the origin, track) and the
  // scroll buttons'.
  IDB_LEVEL_THUMB = 602,
  IDB_LEVEL_THUMB_ORIGIN = 606,
  IDB_LEVEL_TRACK = 603,
  IDB_SCROLL_THUMB = 605,
  IDB_SCROLL_THUMB_ORIGIN = 607,
  IDB_SCROLL_TRACK = 604,
  IDB_VOLUME_THUMB = 578,
  IDB_VOLUME_THUMB_ORIGIN = 577,
  IDB_VOLUME_TRACK = 634,
  IDB_SCROLL_DOWN = 635,
  IDB_SCROLL_UP = 636,
};
constexpr COLORREF kFace = RGB(192, 192, 192);
// The faders' style words: track-sized, drawn at once while dragged.
constexpr int kVerticalFader = FADER_FIT_TRACK | FADER_REPAINT_NOW | FADER_SIZE_TO_TRACK;
constexpr int kHorizontalFader = kVerticalFader | FADER_HORIZONTAL;
constexpr int kScrollButtonStyle = UNIBUTTON_AUTO_REPEAT | UNIBUTTON_SIZE_TO_IMAGE;
constexpr const char* kUnsavedEntry = "Unsaved Parameters  (Offline Editing) ";
// Pairs of label and pattern, each ended by a null. The literal's own terminator after the last \0
// supplies the double null that ends the list.
constexpr const char* kPresetFilter = "Presets for FFT-Parameter(*.fff)\0*.fff\0All Files (*.*)\0*.*\0";
// The effect's number, which names its "Create Copy" bit.
constexpr LONG kCreateCopyEffect = 32;
constexpr LONG kUndoCodeFftFilter = 32;
constexpr LONG kPlayBufferWhileOpen = 8192;  // frames, at least, while the dialog is open
constexpr DWORD kEscapeHoldMs = 5000;        // the longest wait for Escape's release

// Lives on the stack of RunFftFilterDialog, whose modal call returns only after the dialog has
// ended, so the pointer kept in DWLP_USER stays valid throughout. The sizes of `buttons` and
// `frames` must match the tables in SkinControls.
struct DialogState {
  ProjektInfo* project = nullptr;
  int createCopy = 0;
  HWND settings = nullptr;  // the advanced settings window while open
  CWnd owner;               // the dialog, for its skinned controls
  RL_Fader zoomFilter, zoomSpectrum, scroll, volume;
  RL_UniButton scrollDown, scrollUp;
  CColorButton buttons[19];
  CColoredFrame frames[8];
};

// 1 until the dialog has been opened once in this run of the program. Later opens take up the
// state saved at the last close instead of the defaults.
SHORT g_FirstOpen = 1;
// Keeps "Analyse All" greyed after its run, through CheckRadios. ReanalyseAfterLoad puts it back
// to 0, because slot 1 then covers no more than Anal_Frames seconds again.
LONG g_AnalysedAll = 0;

// The order of the items is the tab order, and WS_GROUP on the first radio of a set marks where
// the set begins. The frames, faders and scroll buttons are plain statics that hold a place until
// SkinControls takes them over by id, so an id changed here has to change in its tables too.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | tab;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD frame = SS_LEFT | WS_VISIBLE;
    const DWORD fader = SS_NOTIFY | tab;
    host::DialogResource d =
        host::MakeDialogResource(IDD_FFT_FILTER, "FFT Filter/ Spectrum Analyser", host::kModalDialogStyle, 584, 366);
    // The graph area (the hidden group box's rectangle).
    d.items.push_back({"BUTTON", "Filter Graph (dB/ Hz)", IDC_GRAPH, 30, 34, 440, 240, BS_GROUPBOX});
    // The list has no CBS_SORT: entry 0 has to remain the unsaved entry, which SelectedPreset
    // reads as "no preset".
    d.items.push_back({"COMBOBOX", "", IDC_PRESETS, 30, 4, 200, 120, CBS_DROPDOWNLIST | WS_VSCROLL | tab});
    d.items.push_back({"BUTTON", "&Save", IDC_PRESET_SAVE, 236, 3, 40, 14, push});
    d.items.push_back({"BUTTON", "&Load", IDC_PRESET_LOAD, 280, 3, 40, 14, push});
    d.items.push_back({"BUTTON", "Delete", IDC_PRESET_DELETE, 324, 3, 40, 14, push});
    d.items.push_back({"STATIC", "", 898, 30, 20, 440, 1, frame});
    d.items.push_back({"STATIC", "", 946, 499, 4, 1, 330, frame});
    d.items.push_back({"STATIC", "Filter", IDC_CAPTION_FILTER, 500, 4, 40, 8, label});
    d.items.push_back({"BUTTON", "&Analyse All", IDC_ANALYSE_ALL, 500, 14, 76, 14, push});
    d.items.push_back({"BUTTON", "Analyse->&Filter", IDC_ANALYSE_TO_FILTER, 500, 32, 76, 14, push});
    d.items.push_back({"BUTTON", "Invert Filter", IDC_INVERT, 500, 50, 76, 14, push});
    d.items.push_back({"BUTTON", "Prevent Clipp.", IDC_PREVENT_CLIP, 500, 68, 76, 14, push});
    d.items.push_back({"BUTTON", "Rese&t", IDC_RESET, 500, 86, 76, 14, push});
    // The framed groups: a frame, its caption over its top line, its radios.
    d.items.push_back({"STATIC", "", IDC_FRAME_FILTER_MODE, 501, 104, 79, 52, frame});
    d.items.push_back({"STATIC", "Filter Mode", IDC_CAPTION_FILTER_MODE, 506, 104, 44, 8, label});
    d.items.push_back({"BUTTON", "Static", IDC_STATIC_SLOT, 506, 116, 70, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Dynamic Start", IDC_DYN_START, 506, 128, 70, 10, radio});
    d.items.push_back({"BUTTON", "Dynamic End", IDC_DYN_END, 506, 140, 70, 10, radio});
    d.items.push_back({"STATIC", "", IDC_FRAME_EDIT_MODE, 501, 158, 79, 40, frame});
    d.items.push_back({"STATIC", "Edit Mode", IDC_CAPTION_EDIT_MODE, 506, 158, 38, 8, label});
    d.items.push_back({"BUTTON", "Filter", IDC_EDIT_FILTER, 506, 170, 70, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Direct/  Match", IDC_EDIT_MATCH, 506, 182, 70, 10, radio});
    // The faders and the scroll buttons stand in statics that they subclass.
    d.items.push_back({"STATIC", "", IDC_SCROLL_X, 30, 278, 398, 10, fader});
    d.items.push_back({"STATIC", "", IDC_SCROLL_DOWN, 432, 278, 18, 10, SS_NOTIFY | WS_VISIBLE});
    d.items.push_back({"STATIC", "", IDC_SCROLL_UP, 452, 278, 18, 10, SS_NOTIFY | WS_VISIBLE});
    // The level zoom of the spectrum left of the graph, of the filter curve right of it.
    d.items.push_back({"STATIC", "", IDC_ZOOM_Y, 1, 34, 11, 240, fader});
    d.items.push_back({"STATIC", "", IDC_ZOOM_Y_FILTER, 487, 34, 11, 240, fader});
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
    d.items.push_back({"STATIC", "", 900, 501, 202, 79, 1, frame});
    d.items.push_back({"STATIC", "Volume:", -1, 500, 206, 40, 8, label});
    d.items.push_back({"STATIC", "", IDC_VOLUME, 506, 216, 18, 84, fader | WS_GROUP});
    d.items.push_back({"STATIC", "vol", IDC_VOLUME_TEXT, 528, 254, 48, 8, label});
    d.items.push_back({"BUTTON", "S&ettings ...", IDC_SETTINGS, 500, 304, 76, 14, push});
    d.items.push_back({"STATIC", "", 899, 30, 336, 546, 1, frame});
    d.items.push_back({"STATIC", "", 1011, 30, 288, 440, 1, frame});
    d.items.push_back({"STATIC", "", 1012, 30, 303, 440, 1, frame});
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

// The sizes have to agree: index 3 in the settings window's list stands for 256 << 3 = 2048, the
// value given to Resolution, curveSize and fftSize. The zooms are stored reversed: 500 for the
// filter puts its fader at 1000 - 500 = 500, its origin, and 600 for the spectrum puts the other
// at 400.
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

// Null until WM_INITDIALOG has stored the pointer, which is why the callers test the result.
DialogState* StateOf(HWND dialog) { return reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER)); }

// The volume text, and the volume fader at `Vol` + 40.
void ShowVolume(HWND dialog) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", engineParams.Vol);
  SetDlgItemText(dialog, IDC_VOLUME_TEXT, text);
  // Until SkinControls has subclassed the fader there is no window behind it, and only the text is
  // set. A volume of -3 dB puts the fader at 37.
  if (DialogState* s = StateOf(dialog); s && s->volume.GetSafeHwnd())
    s->volume.SetPos(static_cast<int>(std::lround(engineParams.Vol + 40.0f)));
}
// Besides marking the radios this settles Notes_vs_kHz: a linear axis forces it to 1, while
// g_Graph.notesWanted remembers what the user chose. With notes chosen, a switch to "lin" shows Hz
// and a switch back to "log" brings the notes back. Since it can change a setting, call it before
// RepaintIfChanged.
void CheckRadios(HWND dialog) {
  CheckRadioButton(dialog, IDC_STATIC_SLOT, IDC_DYN_END, IDC_STATIC_SLOT + engineParams.Mode - 1);
  CheckRadioButton(dialog, IDC_EDIT_FILTER, IDC_EDIT_MATCH, engineParams.Edit_Mode == 3 ? IDC_EDIT_MATCH : IDC_EDIT_FILTER);
  CheckRadioButton(dialog, IDC_FREQ_LIN, IDC_FREQ_LOG, engineParams.Freq_lin_vs_log == 1 ? IDC_FREQ_LIN : IDC_FREQ_LOG);
  // These two ids run backwards (311 for lin, 309 for log), so they do not fit a CheckRadioButton
  // range in reading order; each is set or cleared by itself.
  CheckDlgButton(dialog, IDC_DB_LIN, engineParams.dB_lin_vs_log == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_DB_LOG, engineParams.dB_lin_vs_log == 2 ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, IDC_DRAW_LINES, IDC_DRAW_BARS, engineParams.Drawmode == 2 ? IDC_DRAW_BARS : IDC_DRAW_LINES);
  // The whole range can be analysed only for the static slot, and only while that has not been
  // done already.
  EnableWindow(GetDlgItem(dialog, IDC_ANALYSE_ALL), engineParams.Mode == 1 && !g_AnalysedAll);
  // Note names only on the logarithmic axis.
  const bool log = engineParams.Freq_lin_vs_log == 2;
  if (!log) engineParams.Notes_vs_kHz = 1;
  if (log && g_Graph.notesWanted) engineParams.Notes_vs_kHz = 2;
  EnableWindow(GetDlgItem(dialog, IDC_NOTES), log);
  CheckRadioButton(dialog, IDC_HZ, IDC_NOTES, engineParams.Notes_vs_kHz == 2 ? IDC_NOTES : IDC_HZ);
}

// The fraction is dropped: the scroll buttons move Scrollx by 0.1, so it takes about ten steps
// before the thumb moves by one.
void ShowScroll(HWND dialog) {
  if (DialogState* s = StateOf(dialog); s && s->scroll.GetSafeHwnd())
    s->scroll.SetPos(static_cast<int>(engineParams.Scrollx));
}

// The four faders from the settings: the level zooms (the setting is 1000
// minus the fader's position), the scroll and the volume.
void UpdateGraphFaders(HWND dialog) {
  if (DialogState* s = StateOf(dialog)) {
    if (s->zoomFilter.GetSafeHwnd()) s->zoomFilter.SetPos(1000 - static_cast<int>(engineParams.Zoomy_Filter));
    if (s->zoomSpectrum.GetSafeHwnd()) s->zoomSpectrum.SetPos(1000 - engineParams.Zoomy);
  }
  ShowScroll(dialog);
  ShowVolume(dialog);
}

// Draws at once through PaintGraph instead of invalidating the window. While curvesReady is 0, as
// InitDialog first sets it, nothing is drawn, so callers need no test of their own.
void Repaint(HWND dialog) {
  if (g_Curves.curvesReady) PaintGraph(g_Graph.L, g_Graph.R, dialog);
}

// Meant for changes of settings. Commands that alter the curves themselves, such as Invert, call
// Repaint without asking GraphSettingsChanged.
void RepaintIfChanged(HWND dialog) {
  if (g_Curves.curvesReady && GraphSettingsChanged()) Repaint(dialog);
}

// Entry 0, then the ".fff" files of the preset folder, each name once.
void FillFftPresetList(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_PRESETS);
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kUnsavedEntry));
  WIN32_FIND_DATA found{};
  // The folder has to end with a separator, because patterns and file names are appended to it
  // directly.
  const std::string pattern = FftPresetFolder() + "*.fff";
  HANDLE find = FindFirstFile(pattern.c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      // In a do loop `continue` goes on to FindNextFile, so a name that is too short is passed
      // over and the search moves on. The four characters cut off below are the extension:
      // "Voice.fff" is listed as "Voice".
      if (name.size() < 4) continue;
      name.resize(name.size() - 4);
      // The start index -1 searches the list from its top, and the comparison ignores case, so
      // names that differ only in case are listed once.
      if (SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str())) ==
          CB_ERR)
        SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    } while (FindNextFile(find, &found));
    FindClose(find);
  }
  SendMessage(list, CB_SETCURSEL, 0, 0);
}

// Returns an empty string both for the unsaved entry and when nothing is selected, so an empty
// name means that no preset file is meant.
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
  // Goes in with the suggested name and comes back with the full path chosen.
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
  // Cancel and a failed dialog both give an empty path, on which PresetCommand gives up without
  // touching the settings.
  if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn))) return "";
  return file;
}

void ReanalyseAfterLoad(HWND dialog, DialogState* s, bool changed);
void UpdateControls(HWND dialog);
void SkinControls(HWND dialog, DialogState* s);

// Serves Save, Load through the file dialog and, for the remaining id, a choice in the preset
// list. Both ways of loading meet at LoadFftFilterFiles, whose result tells ReanalyseAfterLoad
// whether the slots need a new analysis. The controls are updated last, since only then are the
// loaded settings in place.
void PresetCommand(HWND dialog, DialogState* s, int id) {
  if (id == IDC_PRESET_SAVE) {
    std::string path = AskPresetPath(dialog, true);
    if (path.empty()) return;
    // "setup" becomes "setup.fff", which the search for the list finds. Another extension is kept
    // as typed, and a file named that way does not appear in the list.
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
    // A preset is a pair of files, settings and curve. If either is missing nothing is loaded and
    // the present settings stay.
    if (GetFileAttributes(settings.c_str()) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributes(CurvePathFor(settings).c_str()) == INVALID_FILE_ATTRIBUTES)
      return;
  }
  if (settings.empty()) return;
  const bool changed = LoadFftFilterFiles(settings, CurvePathFor(settings));
  ReanalyseAfterLoad(dialog, s, changed);
  UpdateControls(dialog);
  // The refill puts the selection back to entry 0. After a choice in the list that would hide the
  // name just chosen, so it is done only for a file picked in the file dialog.
  if (id == IDC_PRESET_LOAD) FillFftPresetList(dialog);
}

void DeletePreset(HWND dialog) {
  const std::string name = SelectedPreset(dialog);
  if (name == " ") return;
  int flag = 0;
  if (TwoReqId(21437, 1067, 21368, &flag) != 1) return;
  if (!name.empty()) {
    const std::string folder = FftPresetFolder();
    // Both files of the pair go; a remaining ".fff" would keep the name in the list.
    DeleteFile((folder + name + ".fff").c_str());
    DeleteFile((folder + name + ".ffx").c_str());
  }
  FillFftPresetList(dialog);
}

// The order carries this method: the settings come before the analysis, which depends on them; the
// curves are computed before the first paint; and the skinned faders exist before
// UpdateGraphFaders positions them. The GDI objects made here are freed by Close on both of its
// ways out.
bool InitDialog(HWND dialog, DialogState* s) {
  char caption[256];
  GetWindowText(dialog, caption, sizeof caption);
  std::string full = std::string(caption) + " - destructive";
  SetWindowText(dialog, full.c_str());
  g_KeepRunning = 1;
  // The stored values come first, so that on the first open the defaults overwrite them. Fields
  // that FirstOpenDefaults leaves out, such as Vol, keep what was loaded.
  LoadParamsIntoEngine(&fftFilterState, &fftFilterParams);
  if (g_FirstOpen) FirstOpenDefaults();
  g_Engine.singleChannelTest = 0;
  g_Engine.levelPeak = 0.0f;
  g_Engine.engineRestart = 2;
  // Makes the first press of "Preview" render anew; a preview project still around would come from
  // an earlier run of the dialog.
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
  // Mode is the hidden argument of AnalyseCurveSlot. Slot 1 gets up to Anal_Frames seconds from
  // the start of the range, slots 2 and 3 up to half a second at its start and at its end. Mode
  // returns to 1 afterwards, so the dialog opens on the static slot.
  engineParams.Mode = 1;
  AnalyseCurveSlot(s->project, s->project, engineParams.Anal_Frames);
  engineParams.Mode = 2;
  AnalyseCurveSlot(s->project, s->project, 0.5f);
  engineParams.Mode = 3;
  AnalyseCurveSlot(s->project, s->project, 0.5f);
  engineParams.Mode = 1;
  // The saved state can differ from the settings just analysed, so when the load reports a change
  // the three slots are analysed a second time.
  if (!g_FirstOpen) ReanalyseAfterLoad(dialog, s, LoadFftFilterState());
  RecomputeCurves();
  g_FirstOpen = 0;
  FillFftPresetList(dialog);
  CheckDlgButton(dialog, IDC_CREATE_COPY, s->createCopy ? BST_CHECKED : BST_UNCHECKED);
  // A wave file edited as objects always takes a copy.
  if (s->project->pi_Type == PROJECT_VIP && (s->project->pi_Status & PS_STANDS_FOR_WAVE))
    ShowWindow(GetDlgItem(dialog, IDC_CREATE_COPY), SW_HIDE);
  // From here on the faders have windows; UpdateGraphFaders before this line would skip them.
  SkinControls(dialog, s);
  UpdateGraphFaders(dialog);
  // Read before CheckRadios, which may overwrite Notes_vs_kHz from notesWanted and the kind of
  // axis. The other way round, the choice stored earlier could be lost.
  g_Graph.notesWanted = engineParams.Notes_vs_kHz == 2 ? 1 : 0;
  CheckRadios(dialog);
  InvalidateRect(dialog, nullptr, TRUE);
  return true;
}

// After a load that changed what the graph shows: the three slots again.
void ReanalyseAfterLoad(HWND dialog, DialogState* s, bool changed) {
  // Mode is borrowed to address the slots and then given back, so the slot being edited stays the
  // same. The repaint at the end happens in either case, because a load may bring a new filter
  // curve while the analysis remains valid.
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
    // The graph keeps its own copy of the size, and "Analyse->Filter" copies half that many
    // values, so it has to match the size the spectra were made with.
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
  // The settings window reports this just before it destroys itself, so only the handle is dropped
  // here, and the two buttons that OpenSettings disabled come back.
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
  // Clicking a radio that is already set reports a change as well; this test spares a new analysis
  // when nothing differs.
  if (!GraphSettingsChanged()) return;
  const int16_t mode = engineParams.Mode;
  ReanalyseAfterLoad(dialog, s, true);
  // Slot 1 holds just the short analysis again, so the whole range can be analysed once more.
  if (mode == 1) EnableWindow(GetDlgItem(dialog, IDC_ANALYSE_ALL), TRUE);
}

// Allows one settings window at a time. While it is open OK is disabled, so the filter cannot be
// applied from under it; Cancel stays available, and Close then destroys the window.
void OpenSettings(HWND dialog, DialogState* s) {
  if (s->settings) return;
  ProjektInfo* source = s->project;
  // The channel count of a virtual project comes from the wave behind its first selected object.
  // Without such an object `source` is null, `mono` is false, and the channel radios stay usable.
  if (source->pi_Type == PROJECT_VIP) {
    PlayListEntry* o = FindFirstSelectedObject(source);
    source = o && o->ple_PI ? o->ple_PI : nullptr;
  }
  SampleInfo* first = source ? FirstEntry<SampleInfo>(&source->pi_Channels) : nullptr;
  // One entry with one channel is mono. Two entries are the two sides of a stereo wave stored
  // separately, and a single entry with two channels is interleaved stereo.
  const bool mono = first && first->si_Channels < 2 && !NextEntry(first);
  s->settings = OpenFftAdvancedSettings(dialog, mono, SettingsChanged);
  if (!s->settings) return;
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_SETTINGS), FALSE);
}

// Both ways out store the filter state and the engine's parameters, so cancelled edits are kept
// for the next open too; what Cancel prevents is the filtering. The caller takes over createCopy
// only after OK.
void Close(HWND dialog, DialogState* s, bool ok) {
  // A preview ends first; while playback cannot be stopped the dialog stays.
  if (IsPlaying() && !g_PreviewPlaying) StopPlayback(1);
  // Must succeed before the rest: the Cancel path frees the filter's buffers, which may not happen
  // under a preview that is still playing. If the flag is still set, a later press tries again.
  if (g_PreviewPlaying) {
    StopAndCloseAudioOut(1);
    if (g_PreviewPlaying) return;
  }
  g_Engine.enginePreview = 0;
  // Destroyed directly, which bypasses the window's own close branch: no callback arrives, so the
  // handle and the open flag are cleared here.
  if (s->settings) {
    DestroyWindow(s->settings);
    s->settings = nullptr;
    g_FftAdvancedOpen = 0;
  }
  SaveFftFilterState();
  s->createCopy = IsDlgButtonChecked(dialog, IDC_CREATE_COPY) == BST_CHECKED;
  if (ok) {
    // From here to the end of the block the engine is taken out of its preview setup, because the
    // next thing to use it is the filtering of the range after the dialog has ended.
    SaveEngineParamsAsFftFilter(&engineState, &engineParams);
    g_Engine.engineRestart = 2;
    g_Engine.enginePreview = 0;
    g_Engine.monitorChannel = 0;
    g_Engine.sourceChannelMode = 2;
    g_Engine.previewRingCounter = 0;
    // Hands the freeing of the buffers to RunFftFilterEffect, since ApplyFftFilter runs after this
    // dialog is gone.
    g_ReleaseBuffersAfterRun = 1;
    FreeGraphGdiObjects();
    EndDialog(dialog, IDOK);
    return;
  }
  FreeFftFilterBuffers();
  FreeGraphGdiObjects();
  SaveEngineParamsAsFftFilter(&engineState, &engineParams);
  // The Escape that cancelled must not reach the window below (a key that
  // stays down does not hold the dialog for ever).
  WaitForEscapeRelease(kEscapeHoldMs);
  EndDialog(dialog, IDCANCEL);
}

// Whether the playing preview is the rendered excerpt (not the live stream).
int s_previewRendered = 0;

// The rendered preview: the first seconds of the range filtered into
// "Preview" and played once; played again as it is while neither the curve
// nor the settings of the last run changed; a press while it plays stops it.
void RenderedPreview(DialogState* s) {
  // While something other than the rendered excerpt is playing, such as the live preview, this
  // button does nothing.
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
  // The excerpt is rendered again only if something it depends on differs from the last run.
  // Moving the volume from 0 to -3 dB renders anew; a second press with the same setup plays the
  // existing project. If that project has gone, FindPreviewProject fails and the excerpt is
  // rendered after all.
  if (!g_Graph.curveChanged && last.Resolution == engineParams.Resolution &&
      last.Morph_Mode == engineParams.Morph_Mode && last.Filter_Precision == engineParams.Filter_Precision &&
      last.Vol == engineParams.Vol && last.Mode == engineParams.Mode && FindPreviewProject())
    PlayPreviewProject(32);
  else
    PreviewEffectOnRange(s->project, 32, s->project);
  // Cleared after either branch; Invert and Reset are among the commands that set it again.
  g_Graph.curveChanged = 0;
}

// The live preview: the range played round through the filter as it is
// set now; a second press stops it.
void ToggleLivePreview(HWND dialog, DialogState* s) {
  s_previewRendered = 0;
  if (!s->project) return;
  // None of the engine's stream settings below are made unless the preparation succeeds; when it
  // fails, enginePreview goes back to 0 so that the engine is not left in preview mode.
  if (!PrepareEffectPreview(s->project, PREVIEW_FFT_FILTER)) {
    g_Engine.enginePreview = 0;
    return;
  }
  // The stream's transforms are planned here, not in the playback refill.
  if (!PrepareFftSize(engineParams.Resolution)) return;
  // These have to be in place before StartEffectPreview, since playback begins with the state it
  // finds. They differ from the rendered preview, which runs with enginePreview at 0 and
  // engineRestart at 2.
  g_Engine.enginePreview = 1;
  g_Engine.engineRestart = 1;
  g_Engine.previewRingCounter = 0;
  g_Engine.sourceChannelMode = 2;
  g_Engine.blockCounter = 1.0f;
  RegisterFftFilterPreview();
  StartEffectPreview(s->project, dialog, PREVIEW_FFT_FILTER, -1);
}

// The range as it is, without the filter; of a virtual project the first
// selected object's source over the range mapped onto it.
void PlayOriginal(ProjektInfo* project) {
  if (project && project->pi_Type == PROJECT_VIP) {
    PlayListEntry* o = FindFirstSelectedObject(project);
    // With no selected object, or an object without a source, there is nothing to play.
    if (!o || !o->ple_PI) return;
    MapVipRangeToObject(o->ple_PI, o, project);
    project = o->ple_PI;
  }
  if (!project) return;
  // Takes the filter out of the preview, so that the range is heard unprocessed.
  g_Engine.enginePreview = 0;
  PreviewPlayToggle(project, 0);
}

// Most branches follow one pattern: write the setting, bring dependent controls and scales up to
// date, then repaint. The repaint comes last because it draws from the values changed before it.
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
      // The zoom depends on the kind of axis, so the step is converted for the new axis first,
      // then the scale is computed, then the scroll position that rests on both. Drawing any
      // earlier would use the old axis.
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
      // ZoomButton takes -1 for one step out, 1 for one step in, 0 for all and 10 for the maximum.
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
      // Steps of 0.1 are finer than the fader's whole positions; the limits 0 and 1000 are those
      // of the fader.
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
      // Passed on to the main window under the same id. It is posted, not sent, so this handler
      // does not wait for the help.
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
      // The duration 0 below stands for the whole range of slot 1. CheckRadios enables the button
      // only while the static slot is chosen, so Mode is 1 when it is clicked.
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
      // The spectrum of the slot being edited becomes its gain curve, and the filtered spectra
      // follow from it. A value of 0.5 gives the gain 0.5 and a filtered value of 0.5 * 0.5 =
      // 0.25. The slots count from 1, so index 0 is left alone. With a size of 2048 the curves
      // have 1024 values.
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
      // 0 dB is the factor 1, so Vol and Volold are reset as a pair before ApplyVolumeToCurves
      // runs. The volume is put back even while there are no curves; only the curve reset waits
      // for them.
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
    case IDC_PLAY_ORIGINAL: PlayOriginal(s->project); return;
    case IDOK: Close(dialog, s, true); return;
    case IDCANCEL: Close(dialog, s, false); return;
    default: return;
  }
}

// The volume fader: `Vol` = its position - 40 dB.
void VolumeMoved(HWND dialog, DialogState* s) {
  // Positions 0 to 60 stand for -40 to +20 dB: position 37 is -3 dB, and position 40, the fader's
  // origin, is 0 dB. ShowVolume adds the same 40 on the way back, so the offset has to change in
  // both places.
  const float vol = static_cast<float>(std::clamp(s->volume.GetPos(), 0, 60) - 40);
  if (vol != engineParams.Vol) {
    engineParams.Vol = vol;
    ApplyVolumeToCurves();
  }
  ShowVolume(dialog);
  if (g_Curves.curvesReady && GraphSettingsChanged()) {
    ApplyVolumeToCurves();
    Repaint(dialog);
  }
}

// A level-zoom fader: the setting is 1000 minus its position.
void ZoomYMoved(HWND dialog, RL_Fader& fader, bool spectrum) {
  // Position 400 stores 600, the spectrum zoom of the first open. UpdateGraphFaders and the table
  // in SkinControls make the same subtraction, so the three have to stay alike.
  const int pos = std::clamp(fader.GetPos(), 0, 1000);
  if (spectrum)
    engineParams.Zoomy = static_cast<int16_t>(1000 - pos);
  else
    engineParams.Zoomy_Filter = static_cast<float>(1000 - pos);
  if (g_Curves.curvesReady && GraphSettingsChanged()) {
    ApplyVolumeToCurves();
    Repaint(dialog);
  }
}

// The frequency scroll fader: `Scrollx` 0 ... 1000.
void ScrollMoved(HWND dialog, DialogState* s) {
  engineParams.Scrollx = static_cast<float>(std::clamp(s->scroll.GetPos(), 0, 1000));
  RepaintIfChanged(dialog);
}

// The dialog's bitmaps: the faders' tracks as large as the statics they
// stand in (the dialog font sets their size in pixels), thumbs across the
// track, the scroll buttons' arrows.
SIZE ControlSize(HWND dialog, int id) {
  // If the client area is empty the result is still 4 by 4, so the pictures derived from it, some
  // of them 2 pixels narrower, keep a positive size.
  RECT r{};
  GetClientRect(GetDlgItem(dialog, id), &r);
  return SIZE{std::max<LONG>(r.right - r.left, 4), std::max<LONG>(r.bottom - r.top, 4)};
}
// A groove along the middle with a scale mark every tenth of the travel.
COLORREF Groove(int along, int cross, int length, int width, int margin) {
  // `along` runs in the direction of the thumb's travel and `cross` over the track's width, so one
  // function serves both directions. The margin is half the thumb's length (6 for 12 pixels, 7 for
  // 14), so the scale covers the way of the thumb's middle and not of its edges.
  const int mid = width / 2, travel = std::max(length - 2 * margin, 1);
  if (along < margin || along >= length - margin) return kFace;
  if (std::abs(cross - mid) <= 1) return RGB(20, 20, 30);
  const int at = along - margin;
  // `at * 10` grows by 10 per pixel, so its remainder falls below 10 just once in each tenth of
  // the travel. A length of 240 with margin 6 has a travel of 228 and gets marks at 0, 23, 46, 69
  // and so on. They show only in the three outermost pixels on each side, clear of the groove.
  if ((cross < 3 || cross >= width - 3) && (at * 10) % travel < 10) return RGB(70, 70, 70);
  return kFace;
}
COLORREF Thumb(int x, int y, int w, int h, COLORREF body, bool vertical) {
  // The order of the tests decides the corners: where a light and a dark edge meet, the light one
  // wins. The black line across the middle shows the exact position.
  if (x == 0 || y == 0) return RGB(255, 255, 255);
  if (x == w - 1 || y == h - 1) return RGB(64, 64, 64);
  if (vertical ? y == h / 2 : x == w / 2) return RGB(0, 0, 0);
  return body;
}
// A raised button face with a triangle pointing left or right.
COLORREF Arrow(int x, int y, int w, int h, bool right) {
  if (x == 0 || y == 0) return RGB(255, 255, 255);
  if (x == w - 1 || y == h - 1) return RGB(64, 64, 64);
  // `reach` counts the columns from the base of the triangle to its tip, and each column is one
  // pixel shorter at both ends. For a button of 28 by 16 pixels `half` is 5: the right arrow has
  // its base at x = 12, from y = 3 to 13, and ends in one pixel at x = 17.
  const int half = std::max(h / 2 - 3, 1), cx = w / 2, cy = h / 2;
  const int reach = right ? x - (cx - half / 2) : (cx + half / 2) - x;  // 0 at the base
  if (reach >= 0 && reach <= half && std::abs(y - cy) <= half - reach) return RGB(0, 0, 0);
  return kFace;
}

// Has to run when the dialog's controls exist, because their pixel sizes set those of the
// pictures, and before Setup refers to the pictures by id.
void RegisterBitmaps(HWND dialog) {
  auto bitmap = [](int id, std::vector<BYTE> bytes) {
    host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(id), std::move(bytes));
  };
  const COLORREF grey = RGB(150, 150, 160), green = RGB(90, 190, 90);
  const SIZE level = ControlSize(dialog, IDC_ZOOM_Y), scroll = ControlSize(dialog, IDC_SCROLL_X);
  const SIZE volume = ControlSize(dialog, IDC_VOLUME), button = ControlSize(dialog, IDC_SCROLL_DOWN);
  // Vertical tracks hand y and the height to Groove as the direction of travel, horizontal ones x
  // and the width.
  bitmap(IDB_LEVEL_TRACK,
         PackedDib(level.cx, level.cy, [](int x, int y, int w, int h) { return Groove(y, x, h, w, 6); }));
  // One shape in two colours: grey for the usual thumb, green for the one at the origin. `c =
  // body` gives the drawing function its own copy of the colour.
  for (const auto& [id, body] : {std::pair{IDB_LEVEL_THUMB, grey}, std::pair{IDB_LEVEL_THUMB_ORIGIN, green}})
    bitmap(id, PackedDib(level.cx - 2, 12, [c = body](int x, int y, int w, int h) { return Thumb(x, y, w, h, c, true); }));
  bitmap(IDB_SCROLL_TRACK,
         PackedDib(scroll.cx, scroll.cy, [](int x, int y, int w, int h) { return Groove(x, y, w, h, 6); }));
  for (const auto& [id, body] : {std::pair{IDB_SCROLL_THUMB, grey}, std::pair{IDB_SCROLL_THUMB_ORIGIN, green}})
    bitmap(id,
           PackedDib(12, scroll.cy - 2, [c = body](int x, int y, int w, int h) { return Thumb(x, y, w, h, c, false); }));
  bitmap(IDB_VOLUME_TRACK,
         PackedDib(volume.cx, volume.cy, [](int x, int y, int w, int h) { return Groove(y, x, h, w, 7); }));
  // The volume's thumbs are the normalize fader's; drawn here only while
  // that dialog has not drawn them.
  for (const auto& [id, body] : {std::pair{IDB_VOLUME_THUMB, grey}, std::pair{IDB_VOLUME_THUMB_ORIGIN, green}})
    if (!FindResource(nullptr, MAKEINTRESOURCE(id), RT_BITMAP))
      bitmap(id, PackedDib(26, 14, [c = body](int x, int y, int w, int h) { return Thumb(x, y, w, h, c, true); }));
  bitmap(IDB_SCROLL_DOWN,
         PackedDib(button.cx, button.cy, [](int x, int y, int w, int h) { return Arrow(x, y, w, h, false); }));
  bitmap(IDB_SCROLL_UP,
         PackedDib(button.cx, button.cy, [](int x, int y, int w, int h) { return Arrow(x, y, w, h, true); }));
}

// The skinned controls: frames, colour buttons, the four faders and the
// two scroll buttons.
void SkinControls(HWND dialog, DialogState* s) {
  RegisterBitmaps(dialog);
  // The frames, buttons and faders below are attached with this owner as their parent, so it has
  // to stand for the dialog first. WM_DESTROY detaches it again.
  s->owner.Attach(dialog);
  const struct {
    int id, kind;
  } kFrames[] = {{IDC_FRAME_FILTER_MODE, 1}, {IDC_FRAME_EDIT_MODE, 1}, {898, 2}, {899, 2},
                 {946, 2},                   {900, 2},                 {1011, 2}, {1012, 2}};
  // A row added to the table without a larger array in DialogState would make the loop write past
  // its end; this turns that into a build error, as the assertion for the buttons does.
  static_assert(std::size(kFrames) == sizeof(DialogState::frames) / sizeof(DialogState::frames[0]));
  for (size_t i = 0; i < std::size(kFrames); ++i) s->frames[i].Attach(kFrames[i].id, &s->owner, kFrames[i].kind);
  const int kButtons[] = {IDC_PRESET_SAVE, IDC_PRESET_LOAD,  IDC_PRESET_DELETE, IDC_RESET,      IDC_PLAY_STOP,
                          IDOK,            IDCANCEL,         IDC_FFT_HELP,      IDC_PREVIEW,    IDC_PLAY_ORIGINAL,
                          IDC_SETTINGS,    IDC_PREVENT_CLIP, IDC_INVERT,        IDC_ANALYSE_TO_FILTER,
                          IDC_ANALYSE_ALL, IDC_ZOOM_OUT,     IDC_ZOOM_IN,       IDC_ZOOM_MAX,   IDC_ZOOM_ALL};
  static_assert(std::size(kButtons) == sizeof(DialogState::buttons) / sizeof(DialogState::buttons[0]));
  for (size_t i = 0; i < std::size(kButtons); ++i)
    s->buttons[i].Attach(kButtons[i], &s->owner, kFace, RGB(0, 0, 0), RGB(128, 128, 128), 2, 0);
  // The origin is the neutral position: 500 for the level zooms, 0 for the scroll and 40, which is
  // 0 dB, for the volume. The start values use the same formulas as UpdateGraphFaders.
  const struct {
    RL_Fader* fader;
    int id, max, origin, value, thumb, originThumb, track, style;
  } kFaders[] = {
      {&s->zoomFilter, IDC_ZOOM_Y_FILTER, 1000, 500, 1000 - static_cast<int>(engineParams.Zoomy_Filter),
       IDB_LEVEL_THUMB, IDB_LEVEL_THUMB_ORIGIN, IDB_LEVEL_TRACK, kVerticalFader},
      {&s->zoomSpectrum, IDC_ZOOM_Y, 1000, 500, 1000 - engineParams.Zoomy, IDB_LEVEL_THUMB, IDB_LEVEL_THUMB_ORIGIN,
       IDB_LEVEL_TRACK, kVerticalFader},
      {&s->scroll, IDC_SCROLL_X, 1000, 0, static_cast<int>(engineParams.Scrollx), IDB_SCROLL_THUMB,
       IDB_SCROLL_THUMB_ORIGIN, IDB_SCROLL_TRACK, kHorizontalFader},
      {&s->volume, IDC_VOLUME, 60, 40, static_cast<int>(std::lround(engineParams.Vol)) + 40, IDB_VOLUME_THUMB,
       IDB_VOLUME_THUMB_ORIGIN, IDB_VOLUME_TRACK, kVerticalFader},
  };
  for (const auto& f : kFaders)
    if (f.fader->SubclassDlgItem(static_cast<UINT>(f.id), &s->owner)) {
      // The start value is held within the fader's travel, since settings loaded from elsewhere
      // may lie outside it: a volume of 30 dB would give position 70 and becomes 60.
      f.fader->Setup(f.id, f.max, f.origin, 20, std::clamp(f.value, 0, f.max), &s->owner, f.thumb, f.originThumb,
                     f.track, f.style, 0, static_cast<COLORREF>(-1));
      f.fader->ShowWindow(SW_SHOW);
    }
  ShowVolume(dialog);
  const struct {
    RL_UniButton* button;
    int id, bitmap;
  } kScrollButtons[] = {{&s->scrollDown, IDC_SCROLL_DOWN, IDB_SCROLL_DOWN}, {&s->scrollUp, IDC_SCROLL_UP, IDB_SCROLL_UP}};
  for (const auto& b : kScrollButtons)
    if (b.button->SubclassDlgItem(static_cast<UINT>(b.id), &s->owner))
      b.button->Setup(b.id, b.bitmap, 0, "", kScrollButtonStyle, 0, 0, 0);
}

// `s` is null for messages that arrive before WM_INITDIALOG has stored it, hence the tests in the
// branches that use it.
INT_PTR CALLBACK FftFilterProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      return InitDialog(dialog, reinterpret_cast<DialogState*>(lParam)) ? TRUE : FALSE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair only validates the window, which stops further WM_PAINT messages; the graph is
      // drawn after it by Repaint.
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      Repaint(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (s && LOWORD(wParam) == IDC_PRESETS) {
        // With this id PresetCommand takes its third way and loads the selected entry. Other
        // notices of the list, such as opening and closing, are taken as handled.
        if (HIWORD(wParam) == CBN_SELCHANGE) PresetCommand(dialog, s, IDC_PRESETS);
        return TRUE;
      }
      // The scroll buttons step on a click and on every repeat while held,
      // not on their press and release notices.
      if ((LOWORD(wParam) == IDC_SCROLL_DOWN || LOWORD(wParam) == IDC_SCROLL_UP) && HIWORD(wParam) != 0) return TRUE;
      if (s) Command(dialog, s, LOWORD(wParam));
      return TRUE;
    case WM_HSCROLL:
      if (s && reinterpret_cast<HWND>(lParam) == s->scroll.GetSafeHwnd()) ScrollMoved(dialog, s);
      return TRUE;
    case WM_VSCROLL: {
      const auto bar = reinterpret_cast<HWND>(lParam);
      // A fader that could not be subclassed has a null handle, so a null `bar` would be taken for
      // it in the comparisons below.
      if (!s || !bar) return TRUE;
      if (bar == s->volume.GetSafeHwnd())
        VolumeMoved(dialog, s);
      else if (bar == s->zoomSpectrum.GetSafeHwnd())
        ZoomYMoved(dialog, s->zoomSpectrum, true);
      else if (bar == s->zoomFilter.GetSafeHwnd())
        ZoomYMoved(dialog, s->zoomFilter, false);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      // The edit colours for edits and lists, the caption colours for the
      // group captions; the other labels take the dialog's text colour on
      // the dialog's own face.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      const bool caption = msg == WM_CTLCOLORSTATIC && (id == IDC_CAPTION_EDIT_MODE ||
                                                          id == IDC_CAPTION_FILTER_MODE || id == IDC_CAPTION_FILTER);
      if (msg != WM_CTLCOLORSTATIC || caption) return AnswerDialogColour(msg, wParam, lParam, caption);
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetDialogColours().dialogText);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_MOUSEWHEEL:
      // A wheel turn steps the fader under the cursor.
      ForwardWheel(static_cast<short>(HIWORD(wParam)));
      return TRUE;
    case WM_DRAWITEM:
      // The colour buttons draw themselves.
      return ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)) ? TRUE : FALSE;
    case WM_DESTROY:
      // The skinned controls go with their windows; the dialog is not the
      // owner's any more.
      if (s && s->owner.GetSafeHwnd()) s->owner.Detach();
      return FALSE;
    case WM_LBUTTONDOWN: {
      // The coordinates are signed: left of or above the client area they are negative, and
      // without the cast to short -5 would arrive as 65531. The drag functions take y before x.
      const LONG x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      g_Graph.dragStartX = g_Graph.dragPrevX = 200;
      if (g_Curves.curvesReady) BeginCurveDrag(dialog, y, x);
      g_Graph.mouseDown = 1;
      return TRUE;
    }
    case WM_MOUSEMOVE: {
      const LONG x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (g_Curves.curvesReady && g_Graph.mouseDown) {
        // Each move puts the stretch drawn so far into the filter curve and clears it before the
        // same point is tracked again, so the graph follows the mouse while the button is down and
        // not just on release.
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
        // The release goes through the same tracking and applying once more, so the last point
        // still enters the curve. The drag flags are down before the final repaint.
        EndCurveDrag(dialog);
        ClearDrawnCurve();
        TrackCurveDrag(dialog, y, x);
        g_Graph.dragActive = 0;
        g_Graph.mouseDown = 0;
        ApplyDrawnCurve();
        Repaint(dialog);
      }
      // Cleared even when there are no curves; otherwise a later move without a pressed button
      // would count as a drag once they are ready.
      g_Graph.mouseDown = 0;
      return TRUE;
    }
    case WM_CLOSE:
      if (s) Close(dialog, s, false);
      return TRUE;
    default: return FALSE;
  }
}



// What the dialog analyses: a wave project's range (all of it without one);
// of a wave file edited as objects the range's object in its file, of
// another virtual project the first selected object's span of its source.
// Null when there is none.
ProjektInfo* AnalysisSource(ProjektInfo* project, LONG* a, LONG* b) {
  if (!project) return nullptr;
  if (project->pi_Type != PROJECT_VIP) {
    if (project->pi_Length <= 0) return nullptr;
    EffectRangeOf(project, a, b);
    return project;
  }
  ProjektInfo* source = nullptr;
  if (project->pi_Status & PS_STANDS_FOR_WAVE) {
    // Looked up only (0x10): the objects stay as they are.
    if (!PrepareVipRangeForEdit(project, 0x10, &source, a, b, nullptr, -1, -1)) return nullptr;
  } else {
    // An object's start in its source may lie behind its end, so the smaller value becomes the
    // start and the larger the end, and both are held within the source's length.
    PlayListEntry* o = FindFirstSelectedObject(project);
    source = o ? o->ple_PI : nullptr;
    if (!source || !IsValidWaveProject(source)) return nullptr;
    *a = std::clamp<LONG>(std::min(o->ple_SourceStart, o->ple_SourceEnd), 0, source->pi_Length);
    *b = std::clamp<LONG>(std::max(o->ple_SourceStart, o->ple_SourceEnd), 0, source->pi_Length);
  }
  // An empty span counts as no source, so on success the caller can rely on *a < *b.
  return source && *a < *b ? source : nullptr;
}

}  // namespace

// Analyses a stretch of the range into the slot that engineParams.Mode names, and returns 0 when
// there is nothing to analyse or a pass fails. `seconds` limits the stretch. For slot 1 the
// callers pass Anal_Frames, which in spite of its name is the analysis time in seconds.
int AnalyseCurveSlot(ProjektInfo* target, ProjektInfo*, float seconds) {
  LONG a = 0, b = 0;
  ProjektInfo* project = AnalysisSource(target, &a, &b);
  if (!project) return 0;
  const LONGLONG r = b - a;
  const LONGLONG rate = project->pi_Rate > 0 ? project->pi_Rate : 44100;
  const LONGLONG want = static_cast<LONGLONG>(seconds * rate);
  LONGLONG from = a, length = r;
  // For 441000 frames at 44100 Hz and half a second, `want` is 22050: slot 2 covers frames 0 to
  // 22050 and slot 3 frames 418950 to 441000. The dynamic slots take at most half the range each,
  // so they do not overlap: a range of 10000 frames is split at 5000.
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
  // Side 0 is the first channel, side 1 the second. Interleaved stereo has both in one SampleInfo,
  // so that entry is used for either side and the arguments after it tell the sides apart.
  // Channels stored separately each have their own entry.
  auto pass = [&](int side) {
    if (interleaved)
      return RunSpectralEngine(0, first, side ? first : nullptr, from, length, length, project->pi_Length, side ? 1 : 2,
                               2);
    return RunSpectralEngine(0, side ? second : first, nullptr, from, length, length, project->pi_Length, 1, 1);
  };
  // A mono wave gets one pass whatever the channel setting says, so pass(1) is never asked for a
  // second entry that is null.
  if (!two) return pass(0);
  switch (engineParams.Channels) {
    case 1: return pass(0);
    case 2: return pass(1);
    default: {
      // Raised for the first of the two passes only, so that the engine can tell a pass with a
      // second one to follow from a pass on its own. If the first pass fails, the second is not
      // started.
      g_Engine.analysisFirstOfTwo = 1;
      const int ok = pass(0);
      g_Engine.analysisFirstOfTwo = 0;
      return ok ? pass(1) : 0;
    }
  }
}

INT_PTR RunSpectralDialog(int templateId, DLGPROC proc, LPARAM param) {
  // While the dialog is open playback runs with buffers of at least 8192
  // frames; the setting comes back afterwards.
  const LONG buffer = g_Settings.RamBuffer;
  // Raises the buffer but never lowers it: 4096 becomes 8192, while 16384 stays. DialogBoxParam
  // returns only when the dialog has ended, so the user's own value is back before the caller goes
  // on.
  g_Settings.RamBuffer = std::max<LONG>(buffer, kPlayBufferWhileOpen);
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(templateId), GetMainFrameWindow(), proc, param);
  g_Settings.RamBuffer = buffer;
  return r;
}

// Returns 1 for OK and 0 for Cancel or a dialog that could not be opened. It also accepts virtual
// projects, which RunFftFilterEffect turns away. The "Create Copy" choice is stored only after OK,
// so cancelling leaves it as it was.
int RunFftFilterDialog(ProjektInfo* project) {
  if (!project) return 0;
  RegisterTemplate();
  DialogState s;
  s.project = project;
  s.createCopy = EffectCreatesCopy(kCreateCopyEffect) ? 1 : 0;
  const INT_PTR r = RunSpectralDialog(IDD_FFT_FILTER, FftFilterProc, reinterpret_cast<LPARAM>(&s));
  if (r != IDOK) return 0;
  SetEffectCreatesCopy(kCreateCopyEffect, s.createCopy != 0);
  return 1;
}

// Filters the range of a wave project that has some length. The dialog leaves the curve and the
// settings in the engine, ApplyFftFilter takes them from there for the range that RunRangeEffect
// supplies, and the return value tells whether that was done.
int RunFftFilterEffect(ProjektInfo* project) {
  if (!project || project->pi_Type == PROJECT_VIP || project->pi_Length <= 0) return 0;
  if (!RunFftFilterDialog(project)) return 0;
  const int done = RunRangeEffect(project, kUndoCodeFftFilter,
                                  [project](LONG a, LONG b) { return ApplyFftFilter(project, project, a, b, 1); });
  if (done) RedrawProject(project);
  // Only now are the buffers no longer needed. The flag is set back either way, so that it cannot
  // act on a later run.
  if (g_ReleaseBuffersAfterRun == 1) FreeFftFilterBuffers();
  g_ReleaseBuffersAfterRun = 0;
  return done;
}
