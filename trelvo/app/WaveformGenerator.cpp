/*
 * Runs a modal dialog that collects waveform settings, then creates a wave project, fills it with
 * the chosen signal and either opens a window for it or inserts it into the VIP project it was
 * called from. GeneratorProc writes each choice straight into g_GeneratorSettings, and MakeProject
 * reads them from there after OK. Creation comes first, then the fill, then for hard-disk projects
 * the save. g_KeepRunning links the steps: when it drops to 0 the sample loops stop and
 * MakeProject deletes the unfinished project.
 */
#include "trelvo/app/WaveformGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/VPointer.h"

// Shared by the dialog and the generator and kept between runs. The dialog edits it directly, so
// changes stay even after Cancel.
GeneratorSettings g_GeneratorSettings = DefaultGeneratorSettings();
// While this is false, the next RunWaveformGenerator replaces the settings with the defaults;
// whoever fills them beforehand must set it too.
bool g_GeneratorSettingsSet = false;

GeneratorSettings DefaultGeneratorSettings() {
  // The 441000 samples last ten seconds at 44100 Hz.
  return GeneratorSettings{1000.0f, 441000.0f, 2, 2, 16, -6, 44100, WAVEFORM_SINE, 0};
}

namespace {

// Four-byte samples run from -1 to 1, smaller ones on the 16-bit scale; the amplitudes in
// GenerateChannel depend on this.
bool IsFloatChannel(const SampleInfo* si) { return si->si_BytesPerSample >= 4; }

}  // namespace

// Fills one channel record from its start. An unknown waveform number leaves it untouched.
void GenerateChannel(ProjektInfo* project, SampleInfo* si, int waveform, double frequency) {
  if (!project || !si || waveform < WAVEFORM_RECTANGLE || waveform > WAVEFORM_NOISE) return;
  const LONGLONG perFrame = si->si_Channels > 1 ? 2 : 1;
  // si_Length counts the values of both sides: 88200 values in a stereo record are 44100 frames.
  const LONGLONG frames = si->si_Length / perFrame;
  VPointer* w = CreatePointer(si, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  if (!w) return;  // the channel stays silent
  ProgressTracker progress;
  progress.Start(0, frames * perFrame, 17, 0);
  // Decibels to a factor: 0 dB gives 1, -6 dB gives about 0.501.
  const double gain = std::pow(10.0, g_GeneratorSettings.gs_Level * 0.05);
  // Frames per cycle, usually not whole: 1000 Hz at 44100 gives 44.1. A frequency of zero or less
  // gets 1 so that nothing divides by zero.
  const double period = frequency > 0.0 ? project->pi_Rate / frequency : 1.0;
  const double a = IsFloatChannel(si) ? 1.0 : 32767.0;
  // The sine's full scale goes with the channel's sample kind, so a float
  // channel is not filled with values at 16-bit scale.
  const double sineScale = IsFloatChannel(si) ? 1.0 : 32768.0;
  // s is the rectangle's sign, c the frames since its last flip and p the phase of triangle and
  // saws in frames. They start afresh for each record, so all channels run in phase.
  double s = 1.0, c = 0.0, p = 0.0;
  for (LONGLONG i = 0; i < frames && g_KeepRunning.load(); ++i) {
    double v = 0.0;
    switch (waveform) {
      case WAVEFORM_NOISE:
        // The remainder 0..32767 is centred to -16383.5..16383.5 and scaled to exactly -1..1
        // before amplitude and gain.
        v = (static_cast<double>(std::rand() % 32768) - 16383.5) * (2.0 / 32767.0) * a * gain;
        break;
      case WAVEFORM_SINE:
        // The angle comes from the frame number instead of a running sum, so rounding errors do
        // not add up over a long file.
        v = std::sin(static_cast<double>(i) * 6.283185307 / period) * gain * sineScale;
        break;
      case WAVEFORM_RECTANGLE:
        c += 1.0;
        if (c > period * 0.5) {
          // Subtracting the half period instead of clearing the counter carries the fraction over.
          // With a half period of 22.05 the first flip comes at 23 and leaves 0.95, so the runs
          // are mostly 22 frames and now and then 23, and the pitch stays right on average.
          c -= period * 0.5;
          s = -s;
        }
        v = s * a * gain;
        break;
      case WAVEFORM_TRIANGLE: {
        p += 1.0;
        if (p > period) p -= period;
        // The line climbs from 0 towards 4a over a cycle and is folded twice: a quarter cycle
        // gives a, half gives 0, three quarters give -a and the end is 0 again.
        double t = p * 4.0 * a / period;
        if (t > a) t = 2.0 * a - t;
        if (t < -a) t = -2.0 * a - t;
        v = t * gain;
        break;
      }
      default: {  // the saws
        // The value is taken before the phase advances, so the rising saw starts at its lowest
        // point; the falling one is the same wave negated and starts at its highest.
        v = (p * 2.0 * a / period - a) * gain;
        if (waveform == WAVEFORM_SAW_DOWN) v = -v;
        const double before = p;
        p += 1.0;
        if (before > period) p -= period;
        break;
      }
    }
    const float f = static_cast<float>(v);
    if (waveform == WAVEFORM_NOISE)
      SetSample(w, f);
    else
      SetSampleDither(w, f);
    // The second side of an interleaved record gets the first side's value
    // as it was stored, so both sides stay alike under dither.
    const float stored = GetSample(w);
    // Steps to the second side. The value had to be read back before this, while the pointer still
    // stood on the first side.
    SkipSample(w);
    if (perFrame == 2) WriteSample(w, stored);
    // Reports once every 65536 frames, in values like the total given to Start, to keep the cost
    // out of the loop.
    if ((i & 0xFFFF) == 0) progress.Update(i * perFrame);
  }
  // Also reached when the loop was stopped early, so the pointer is freed in either case.
  progress.Stop();
  FreeVPointer(w, __FILE__, __LINE__);
}

// Every record gets the same signal, except noise, where rand simply runs on from one record to
// the next.
void GenerateWaveform(ProjektInfo* project, int waveform, double frequency) {
  if (!project) return;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si && g_KeepRunning.load(); si = NextEntry(si))
    GenerateChannel(project, si, waveform, frequency);
  // A stopped run returns here without any sign to the caller and with the samples only partly
  // filled; the caller must look at g_KeepRunning itself.
  if (g_KeepRunning.load() != 1) return;
  ++project->pi_Changes;
  // The overview can only be built once all samples are in place, and the redraw comes after it.
  BuildProjectSubSubSamples(project, 0, project->pi_Length, 0);
  RedrawProject(project);
  ClearWaveProjectModified(project);
}

namespace {

enum : int {
  IDD_GENERATOR = 240,
  IDC_GEN_MONO = 519,
  IDC_GEN_STEREO = 523,
  IDC_GEN_RAM = 520,
  IDC_GEN_HD = 524,
  IDC_GEN_16 = 521,
  IDC_GEN_FLOAT = 525,
  IDC_GEN_44 = 522,
  IDC_GEN_48 = 526,
  IDC_GEN_96 = 527,
  IDC_GEN_SHAPE = 150,  // 150 .. 155
  IDC_GEN_FREQUENCY = 445,
  IDC_GEN_LEVEL = 447,
  IDC_GEN_USE_ACTIVE = 518,
  // The three length ids must stay consecutive: the template adds an index to the first, and
  // GeneratorProc tests them as a range.
  IDC_GEN_SAMPLES = 205,
  IDC_GEN_MILLIS = 206,
  IDC_GEN_SMPTE = 207,
  IDC_GEN_HELP = 57670,
};

void RegisterTemplate() {
  static std::once_flag once;
  // The template is built in code and registered once per process, however often the generator is
  // opened.
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD edit = ES_RIGHT | WS_BORDER | ES_AUTOHSCROLL | tab;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_GENERATOR, "Waveform Generator", host::kModalDialogStyle, 262, 178);
    d.items.push_back({"BUTTON", "Waveform", -1, 7, 4, 84, 94, group});
    // The order is that of the waveform numbers, because a click stores the button's id minus
    // IDC_GEN_SHAPE as the waveform.
    const char* shapes[] = {"&Rectangle", "&Triangle", "S&ine", "Saw (up)", "Saw (down)", "White &Noise"};
    // Only the first button carries WS_GROUP. A radio group runs until the next control with that
    // style, here the Mono button, so choosing a shape clears just the other shapes.
    for (int i = 0; i < 6; ++i)
      d.items.push_back({"BUTTON", shapes[i], IDC_GEN_SHAPE + i, 14, static_cast<short>(16 + 13 * i), 72, 10,
                         static_cast<DWORD>(radio | (i == 0 ? WS_GROUP : 0))});
    d.items.push_back({"BUTTON", "Channels", -1, 97, 4, 72, 44, group});
    d.items.push_back({"BUTTON", "&Mono", IDC_GEN_MONO, 104, 16, 60, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "&Stereo", IDC_GEN_STEREO, 104, 30, 60, 10, radio});
    d.items.push_back({"BUTTON", "Storage", -1, 97, 52, 72, 46, group});
    d.items.push_back({"BUTTON", "R&AM", IDC_GEN_RAM, 104, 64, 60, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "H&D", IDC_GEN_HD, 104, 78, 60, 10, radio});
    // Only 16-bit projects are made; the float choice stays hidden.
    d.items.push_back({"BUTTON", "&16 Bit", IDC_GEN_16, 104, 90, 60, 10, radio | WS_GROUP | WS_DISABLED});
    d.items.push_back({"BUTTON", "&32 Bit Float", IDC_GEN_FLOAT, 104, 90, 60, 10, BS_AUTORADIOBUTTON | WS_DISABLED});
    // size() - 2 is the 16-bit button, which holds only while it is added directly before the
    // float one.
    d.items[d.items.size() - 2].style &= ~static_cast<DWORD>(WS_VISIBLE);
    d.items.push_back({"BUTTON", "Sample Rate", -1, 175, 4, 80, 44, group});
    d.items.push_back({"BUTTON", "4&4.1 kHz", IDC_GEN_44, 182, 16, 68, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "4&8 kHz", IDC_GEN_48, 182, 30, 68, 10, radio});
    d.items.push_back({"BUTTON", "9&6 kHz", IDC_GEN_96, 182, 30, 68, 10, BS_AUTORADIOBUTTON | WS_DISABLED});
    d.items.push_back({"STATIC", "Frequency (Hz):", -1, 175, 56, 80, 8, label});
    d.items.push_back({"EDIT", "", IDC_GEN_FREQUENCY, 175, 66, 80, 13, edit | WS_GROUP});
    d.items.push_back({"STATIC", "Level (dB):", -1, 175, 84, 80, 8, label});
    d.items.push_back({"EDIT", "", IDC_GEN_LEVEL, 175, 94, 80, 13, edit});
    d.items.push_back({"BUTTON", "Use Properties from active Wave Project ", IDC_GEN_USE_ACTIVE, 7, 104, 170, 10,
                       BS_AUTOCHECKBOX | tab});
    d.items.push_back({"BUTTON", "Lenght ", -1, 7, 118, 170, 54, group});
    const char* lengths[] = {"Samples:", "Millisec.:", "SMPTE:"};
    for (int i = 0; i < 3; ++i) {
      d.items.push_back({"STATIC", lengths[i], -1, 14, static_cast<short>(131 + 13 * i), 40, 8, label});
      d.items.push_back({"EDIT", "", IDC_GEN_SAMPLES + i, 60, static_cast<short>(129 + 13 * i), 110, 12,
                         static_cast<DWORD>(edit | (i == 0 ? WS_GROUP : 0))});
    }
    d.items.push_back({"BUTTON", "&OK", IDOK, 189, 122, 66, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 189, 140, 66, 14, BS_PUSHBUTTON | tab});
    d.items.push_back({"BUTTON", "&Help...", IDC_GEN_HELP, 189, 158, 66, 14, BS_PUSHBUTTON | tab});
    // The 96 kHz choice is hidden like the resolution's.
    for (auto& item : d.items)
      if (item.id == IDC_GEN_96 || item.id == IDC_GEN_16) item.style &= ~static_cast<DWORD>(WS_VISIBLE);
    host::RegisterDialog(nullptr, d);
  });
}

// Valid only during RunWaveformGenerator. The dialog's helpers read it to decide whether a
// project's properties can be used and which rate applies.
ProjektInfo* gCalling = nullptr;  // the project the dialog was opened for

bool CanUseActive() { return gCalling && gCalling->pi_Type == PROJECT_WAVE; }

// The rate that turns the length into time. The length itself stays a sample count when the rate
// changes: 44100 samples are 1000 ms at 44100 Hz but about 919 ms at 48000.
LONG LengthRate() {
  return g_GeneratorSettings.gs_UseActive && gCalling && gCalling->pi_Rate > 0 ? gCalling->pi_Rate
                                                                               : g_GeneratorSettings.gs_Rate;
}

void ShowLengths(HWND dialog) {
  char text[64];
  // All three fields are derived from this one count, so they cannot disagree.
  const LONG length = static_cast<LONG>(g_GeneratorSettings.gs_Length);
  SetDlgItemText(dialog, IDC_GEN_SAMPLES, FormatSampleCount(length, text));
  SetDlgItemText(dialog, IDC_GEN_MILLIS, FormatMillisecondsAtRate(LengthRate(), length, text, 0));
  SetDlgItemText(dialog, IDC_GEN_SMPTE, FormatSmpteTime(LengthRate(), length, text, TFF_DURATION));
}

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The radios and the check box from the settings.
void ShowChoices(HWND dialog) {
  GeneratorSettings& s = g_GeneratorSettings;
  Check(dialog, IDC_GEN_MONO, s.gs_Channels == 1);
  Check(dialog, IDC_GEN_STEREO, s.gs_Channels != 1);
  Check(dialog, IDC_GEN_RAM, s.gs_Storage == 1);
  Check(dialog, IDC_GEN_HD, s.gs_Storage == 2);
  Check(dialog, IDC_GEN_16, s.gs_Resolution == 16);
  // The value 24 stands for the float choice; MakeProject turns it into 32-bit samples.
  Check(dialog, IDC_GEN_FLOAT, s.gs_Resolution == 24);
  Check(dialog, IDC_GEN_44, s.gs_Rate == 44100);
  Check(dialog, IDC_GEN_48, s.gs_Rate == 48000);
  Check(dialog, IDC_GEN_96, s.gs_Rate == 96000);
  for (int i = 0; i < 6; ++i) Check(dialog, IDC_GEN_SHAPE + i, s.gs_Waveform == i);
  EnableWindow(GetDlgItem(dialog, IDC_GEN_FREQUENCY), s.gs_Waveform != WAVEFORM_NOISE);
  // A setting left from an earlier run is dropped when the caller is no wave project. This must
  // happen before the box and the radios below are set from it.
  if (!CanUseActive()) s.gs_UseActive = 0;
  EnableWindow(GetDlgItem(dialog, IDC_GEN_USE_ACTIVE), CanUseActive());
  Check(dialog, IDC_GEN_USE_ACTIVE, s.gs_UseActive != 0);
  // The properties taken over from the active project replace these choices, so they are greyed
  // out.
  for (int id : {IDC_GEN_MONO, IDC_GEN_STEREO, IDC_GEN_RAM, IDC_GEN_HD, IDC_GEN_44, IDC_GEN_48})
    EnableWindow(GetDlgItem(dialog, id), !s.gs_UseActive);
}

void ShowAll(HWND dialog) {
  char text[64];
  ShowChoices(dialog);
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(g_GeneratorSettings.gs_Frequency));
  SetDlgItemText(dialog, IDC_GEN_FREQUENCY, text);
  // A precision of zero prints the number 0 as no characters at all, so level 0 shows as an empty
  // field.
  std::snprintf(text, sizeof text, "%.d", g_GeneratorSettings.gs_Level);
  SetDlgItemText(dialog, IDC_GEN_LEVEL, text);
  ShowLengths(dialog);
}

std::string FieldText(HWND dialog, int id, int limit) {
  char text[64] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  // Cuts the text to the limit, so a long entry is shortened and not refused.
  return std::string(text).substr(0, static_cast<size_t>(limit));
}

// A length field left: read in its unit at the rate of the fields, capped.
void TakeLength(HWND dialog, int id) {
  const std::string text = FieldText(dialog, id, 20);
  const LONG rate = LengthRate();
  double samples = 0.0;
  // Only digits count and everything else is skipped, so "441.000" and "441 000" both read as
  // 441000.
  if (id == IDC_GEN_SAMPLES) {
    samples = 0.0;
    for (char ch : text)
      if (ch >= '0' && ch <= '9') samples = samples * 10.0 + (ch - '0');
  } else if (id == IDC_GEN_MILLIS) {
    double ms = 0.0;
    for (char ch : text)
      if (ch >= '0' && ch <= '9') ms = ms * 10.0 + (ch - '0');
    // Part samples are dropped: 1500 ms at 44100 Hz give 66150 samples, 1 ms gives 44.
    samples = std::floor(ms * rate / 1000.0);
  } else {
    // A negative result of the parser becomes length 0.
    samples = std::max<LONG>(0, ParseSmpteTime(rate, text.c_str(), TFF_DURATION));
  }
  g_GeneratorSettings.gs_Length = static_cast<float>(std::min(samples, kGeneratorMaxLength));
  // Rewrites all three fields, so the other units follow and the edited one shows the capped
  // value.
  ShowLengths(dialog);
}

// The level as the data exchange checks it on OK.
bool LevelValid(HWND dialog) {
  // An empty field is the level 0 as the dialog shows it.
  const std::string text = FieldText(dialog, IDC_GEN_LEVEL, 60);
  // strtol leaves end at the first character it cannot use. Trailing spaces are then skipped and
  // anything else is refused, so "-6.5" fails here although the handler for typing accepts it.
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  while (end && *end == ' ') ++end;
  if (!end || *end != '\0' || v < -144 || v > 0) {
    MessageBoxText("Please enter an integer between -144 and 0.", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, IDC_GEN_LEVEL));
    SendDlgItemMessage(dialog, IDC_GEN_LEVEL, EM_SETSEL, 0, -1);
    return false;
  }
  // Replaces the value taken while typing, which was limited only at the top, with the checked
  // one.
  g_GeneratorSettings.gs_Level = static_cast<int>(v);
  return true;
}

INT_PTR CALLBACK GeneratorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  GeneratorSettings& s = g_GeneratorSettings;
  switch (msg) {
    case WM_INITDIALOG:
      ShowAll(dialog);
      // The length is what is set most often.
      SetFocus(GetDlgItem(dialog, IDC_GEN_SAMPLES));
      SendDlgItemMessage(dialog, IDC_GEN_SAMPLES, EM_SETSEL, 0, -1);
      // FALSE tells the dialog manager to leave the focus where it was just set.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == BN_CLICKED) {
        // OK, Cancel and Help arrive as clicks too; they clear this flag and go on to their own
        // branches below.
        bool choice = true;
        if (id >= IDC_GEN_SHAPE && id <= IDC_GEN_SHAPE + 5) s.gs_Waveform = id - IDC_GEN_SHAPE;
        else if (id == IDC_GEN_MONO || id == IDC_GEN_STEREO) s.gs_Channels = id == IDC_GEN_MONO ? 1 : 2;
        else if (id == IDC_GEN_RAM || id == IDC_GEN_HD) s.gs_Storage = id == IDC_GEN_RAM ? 1 : 2;
        else if (id == IDC_GEN_16 || id == IDC_GEN_FLOAT) s.gs_Resolution = id == IDC_GEN_16 ? 16 : 24;
        else if (id == IDC_GEN_44 || id == IDC_GEN_48 || id == IDC_GEN_96)
          s.gs_Rate = id == IDC_GEN_44 ? 44100 : id == IDC_GEN_48 ? 48000 : 96000;
        else if (id == IDC_GEN_USE_ACTIVE) s.gs_UseActive = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        else choice = false;
        if (choice) {
          ShowChoices(dialog);
          // Comes after ShowChoices, which may reset the use of the active project and with it the
          // rate of the time fields.
          ShowLengths(dialog);
          return TRUE;
        }
      }
      if (code == EN_CHANGE && id == IDC_GEN_FREQUENCY) {
        s.gs_Frequency = static_cast<float>(std::atof(FieldText(dialog, id, 10).c_str()));
        return TRUE;
      }
      if (code == EN_CHANGE && id == IDC_GEN_LEVEL) {
        const int level = static_cast<int>(std::atof(FieldText(dialog, id, 10).c_str()));
        // Held at 0 or below at once; the lower limit waits for OK, since a number is incomplete
        // while it is being typed.
        s.gs_Level = std::min(level, 0);
        return TRUE;
      }
      // The length is read on leaving the field and not on each key, because TakeLength rewrites
      // the text.
      if (code == EN_KILLFOCUS && id >= IDC_GEN_SAMPLES && id <= IDC_GEN_SMPTE) {
        TakeLength(dialog, id);
        return TRUE;
      }
      if (id == IDC_GEN_HELP) {
        // The main window handles help under the same command id; the dialog stays open.
        PostMessage(GetMainFrameWindow(), WM_COMMAND, IDC_GEN_HELP, 0);
        return TRUE;
      }
      if (id == IDOK) {
        // A length typed last counts as left.
        const int focus = GetDlgCtrlID(GetFocus());
        if (focus >= IDC_GEN_SAMPLES && focus <= IDC_GEN_SMPTE) TakeLength(dialog, focus);
        // Keeps the dialog open until the level is in range.
        if (!LevelValid(dialog)) return TRUE;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// The file of the new project, asked with the file dialog. False when the
// user cancelled. `path` gets the project's path with its extension (".RAP",
// or ".HDP" for a hard-disk project whose samples go to the ".WAV" beside).
bool AskFile(bool ram, const char* startFolder, std::string* path) {
  char folder[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, startFolder && startFolder[0] ? startFolder : GetAudioFolder());
  char name[MAX_PATH] = "GENERATOR";
  if (!ram) MakeUniqueProjectName(nullptr, name, folder, ".WAV");
  // Refusing to overwrite leads back to the file dialog, with folder and name as they were last
  // chosen.
  for (;;) {
    if (!FileOpenDialog(311, folder, name, ram ? 21263 : 21265)) return false;
    char full[MAX_PATH];
    MakePath(folder, name, full);
    const std::string chosen = full;
    // The chosen extension is cut off: "TONE.WAV" gives the stem "TONE", from which "TONE.HDP" and
    // its samples file are named.
    const std::string stem = chosen.substr(0, chosen.size() - std::strlen(FindExtension(chosen.c_str())));
    if (ram) {
      *path = stem + ".RAP";
      return true;
    }
    const std::string wav = stem + ".WAV";
    if (GetFileAttributes(wav.c_str()) != INVALID_FILE_ATTRIBUTES) {
      char text[MAX_PATH + 64];
      std::snprintf(text, sizeof text, LoadResString(607, "The project\n%s\nalready exist!"), wav.c_str());
      if (!TwoReq(text, 333, 21368, nullptr)) continue;
      // After a yes both files of the old project are removed, not just the samples.
      DeleteFile(wav.c_str());
      DeleteFile((stem + ".HDP").c_str());
    }
    *path = stem + ".HDP";
    return true;
  }
}

// The generated project into the VIP it was made from: an object at the
// VIP's cursor on the first free track from the range's first.
void PlaceIntoVip(ProjektInfo* vip, ProjektInfo* made) {
  if (!g_GlobalInfo) return;
  // InsertWaveObjectsFree is not handed the new project, so it has to be the current wave project,
  // with its range over the full length, before the call.
  g_GlobalInfo->gi_CurrentWaveProject = made;
  made->pi_SelectedRange = nullptr;
  made->pi_RangeInfo.ri_Left = 0;
  made->pi_RangeInfo.ri_Right = made->pi_Length;
  // The range may run backwards, so the smaller end is the cursor.
  const LONG cursor = std::min(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
  if (!InsertWaveObjectsFree(vip, cursor, GetRangeFirstTrack(vip), RGB(192, 192, 192), RGB(0, 64, 128), 0,
                             nullptr, 1, nullptr))
    return;
  // Taken only after a successful insertion, so a failed one adds no undo step.
  SaveUndoSnapshot(vip, 542, 0, 0);
  ActivateProject(vip, 0x1);
}

// The run after OK. The processing flag is 1 again when it returns.
void MakeProject(ProjektInfo* calling) {
  GeneratorSettings& s = g_GeneratorSettings;
  const bool fromActive = s.gs_UseActive && calling && calling->pi_Type == PROJECT_WAVE;
  SampleInfo* first = fromActive ? FirstEntry<SampleInfo>(&calling->pi_Channels) : nullptr;
  // Without a channel record there are no properties to copy, so nothing is asked or created.
  if (fromActive && !first) return;
  const bool ram = fromActive ? (first->si_Flags & SI_STORAGE_MASK) == SI_RAM : s.gs_Storage == 1;
  const bool intoVip = calling && calling->pi_Type == PROJECT_VIP;
  std::string path;
  if (!AskFile(ram, GetProjectFolder(fromActive ? 24 : ram ? 32 : 24, calling, nullptr), &path)) return;
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  p.pp_Sample.sp_Length = static_cast<LONG>(s.gs_Length);
  if (fromActive) {
    calling->pi_RangeInfo.ri_Left = 0;
    calling->pi_RangeInfo.ri_Right = calling->pi_Length;
    p.pp_Sample.sp_Bits = first->si_Bits;
    // Only storage, file and channel flags are taken over; any other state of the source channel
    // stays behind.
    p.pp_Sample.sp_CreationFlags = first->si_Flags & (SI_STORAGE_MASK | SI_WAV_FILE | SI_ONE_CHANNEL | SI_STEREO);
    // Every storage kind other than RAM becomes a file with WAV samples, whatever the source used.
    if ((p.pp_Sample.sp_CreationFlags & SI_STORAGE_MASK) != SI_RAM)
      p.pp_Sample.sp_CreationFlags = (p.pp_Sample.sp_CreationFlags & ~SI_STORAGE_MASK) | SI_FILE | SI_WAV_FILE;
    p.pp_Channels = calling->pi_Mode;
    p.pp_Rate = calling->pi_Rate;
  } else {
    p.pp_Sample.sp_Bits = s.gs_Resolution == 24 ? 32 : 16;
    const bool mono = s.gs_Channels == 1;
    p.pp_Sample.sp_CreationFlags = ram ? (mono ? 65 : 129) : (mono ? 98 : 162);
    // One record is enough: mono or stereo is told by the creation flags, and a stereo record is
    // interleaved.
    p.pp_Channels = 1;
    p.pp_Rate = s.gs_Rate;
  }
  char base[MAX_PATH];
  GetFileNamePart(path.c_str(), base);
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, base);
  // What is left of the path once the file name is taken off its end is the folder.
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, path.substr(0, path.size() - std::strlen(base)).c_str());
  ProjektInfo* made = CreateProjekt(&p);
  if (!made) {
    MsgCannotOpenNewProject();
    return;
  }
  // A frequency the calling project's rate cannot carry is lowered below
  // its half, and stays lowered.
  if (calling && calling->pi_Rate > 0) {
    const LONG half = calling->pi_Rate / 2;
    // With a calling rate of 44100 the limit is 22050; 22050 itself and anything above become
    // 22049. The negated test also catches a frequency that is not a number.
    if (!(half > s.gs_Frequency)) s.gs_Frequency = static_cast<float>(half - 1);
  }
  // Must be set before the samples are generated, since GenerateChannel derives the period from
  // it.
  made->pi_Rate = p.pp_Rate;
  if (fromActive && !g_KeepRunning.load()) {
    CloseAndDeleteProject(made);
    return;
  }
  GenerateWaveform(made, s.gs_Waveform, s.gs_Frequency);
  // GenerateWaveform does not report a stop, so the flag is asked again and a partly filled
  // project is deleted.
  if (!g_KeepRunning.load()) {
    CloseAndDeleteProject(made);
    return;
  }
  made->pi_Displays = 1;
  made->pi_CurrentDisplay = 0;
  made->pi_TimeFormat = calling ? calling->pi_TimeFormat : TF_SAMPLES;
  made->pi_Rate = fromActive ? calling->pi_Rate : s.gs_Rate;
  made->pi_KeepFileNames = ram || fromActive ? 0 : 1;
  // A hard-disk project's WAV is completed on disk, so the file is whole.
  if (!ram && !SaveProject(made, 0, 0, 0, 0)) {
    CloseAndDeleteProject(made);
    return;
  }
  // A project made for a VIP gets no window of its own; it shows up there as an object.
  if (!intoVip) CreateProjectWindow(made);
  MarkActiveDisplay(made);
  ResetProjectView(made);
  if (intoVip) PlaceIntoVip(calling, made);
}

}  // namespace

void RunWaveformGenerator(ProjektInfo* project) {
  // The dialog is opened by its id below, so the template has to be registered first.
  RegisterTemplate();
  if (!g_GeneratorSettingsSet) {
    g_GeneratorSettings = DefaultGeneratorSettings();
    g_GeneratorSettingsSet = true;
  }
  // The sample loops run only while this is set; a 0 left by an earlier stop would produce an
  // empty result.
  g_KeepRunning = 1;
  g_AbortCheckArmed = 1;
  // Set before the dialog opens, because its first message already reads it.
  gCalling = project;
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_GENERATOR), GetMainFrameWindow(), GeneratorProc, 0) ==
      IDOK)
    MakeProject(project);
  // Cleared so that no pointer to a project closed later remains.
  gCalling = nullptr;
  g_AbortCheckArmed = 0;
  // A stop during this run must not carry over into the next operation.
  g_KeepRunning = 1;
}
