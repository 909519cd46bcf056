/*
 * Runs the modal editor of a real-time FFT filter, together with its preset files and its level
 * and curve arithmetic. The settings live as numbered parameters behind the accessor and the gains
 * in its buffer 10. FftEditorState caches some of them, and SyncContextGraph copies them into the
 * context's graph before it is drawn or handles a mouse press. Controls write a parameter first,
 * then the level is folded into the curve, then the graph is painted. Between Init and closing, a
 * timer takes levels and spectra that the running effect hands over through two feeds.
 */
#include "trelvo/dsp/dehiss/FftFilterEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Profile.h"
#include "host/gdi/Palettes.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/EffectMeters.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/EnhancerSkin.h"
#include "trelvo/dsp/dehiss/FaderTrack.h"
#include "trelvo/dsp/dehiss/FilterMeterFeed.h"
#include "trelvo/dsp/spectral/ContextSpectra.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/dsp/spectral/EffectGraph.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// This entry heads the preset list at index 0 and has no file behind it; loading refuses it both
// by index and by text.
constexpr const char* kMixerEntry = "Parameters from Mixer";  // string 221
constexpr const char* kSectionFilter = "FFT-Filter-Parameter";
constexpr const char* kSectionDehisser = "Dehisser";

bool EndsWithNoCase(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

bool Exists(const std::string& path) {
  const DWORD a = GetFileAttributes(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

// The text with its extension (after the last dot of the file name) replaced.
std::string WithExtension(const std::string& text, const char* ext) {
  // The dot counts as an extension only behind the last slash: "a.b/name" with "frf" becomes
  // "a.b/name.frf", while "name.dhf" with "dhfx" becomes "name.dhfx".
  const size_t slash = text.find_last_of("/\\");
  const size_t dot = text.find_last_of('.');
  std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? text.substr(0, dot) : text;
  return base + "." + ext;
}

// The count is cut to kEditorCurveBins because callers index fixed arrays of that length with it.
// When there is no buffer the count is 0, so loops over the curve do nothing.
float* Curve(TDspParamAccessor* p, LONG* floats) {
  LONG n = 0;
  float* c = p->DspGetParamBuffer(10, 0, &n);
  *floats = c ? std::min<LONG>(n, kEditorCurveBins) : 0;
  return c;
}

float ReadFloat(const char* section, const char* key, const char* fallback, const char* path) {
  char text[64] = "";
  GetPrivateProfileString(section, key, fallback, text, sizeof text, path);
  return static_cast<float>(std::atof(text));
}

float ReadInt(const char* section, const char* key, LONG fallback, const char* path) {
  // The profile call returns an unsigned number. Going through INT first brings a stored -5 back
  // as -5; a direct conversion to float would make it about 4.29 billion.
  return static_cast<float>(static_cast<INT>(GetPrivateProfileInt(section, key, fallback, path)));
}

// Reads the curve file (at most 4096 bytes) into the filter curve; false
// when it does not open. Curve files are found where their presets are (the
// user's store when the program's folder cannot be written).
bool ReadCurveFile(TDspParamAccessor* p, const std::string& path) {
  FILE* f = std::fopen(host::ToHostPath(path.c_str(), host::PathUse::Read).c_str(), "rb");
  if (!f) return false;
  LONG floats = 0;
  float* c = Curve(p, &floats);
  // Without a curve buffer nothing is read, yet the result is still true: it tells that the file
  // opened, not that gains arrived.
  if (c) {
    float in[kEditorCurveBins];
    // Reading goes into a local array first, so the curve in use never holds an unchecked value. A
    // short file replaces just the bins it covers: 2048 bytes set the first 512 gains and the rest
    // keep theirs.
    const size_t got = std::fread(in, sizeof(float), static_cast<size_t>(floats), f);
    // A gain that is no number (a damaged file) would turn the played audio
    // into noise or silence for good: it is read as the flat gain.
    for (size_t i = 0; i < got; ++i)
      if (!std::isfinite(in[i])) in[i] = 1.0f;
    std::memcpy(c, in, got * sizeof(float));
  }
  std::fclose(f);
  return true;
}

// Sets the parameters from the preset's keys, each with a default for a missing key, then
// refreshes the cached copy. The level itself is not folded into the curve here; that follows when
// Refresh writes the level text and its handler runs.
void ReadPresetKeys(TDspParamAccessor* p, FftEditorState* s, const std::string& file) {
  const char* path = file.c_str();
  const char* sec = file.size() > 3 && EndsWithNoCase(file, "dhf") ? kSectionDehisser : kSectionFilter;
  p->DspSetFftFilterParamById(7, ReadFloat(sec, "LevelFigure", "0.0", path), 0);
  // Vol2old is the factor already contained in the stored gains. It goes into both the state and
  // parameter 9, so that the next DspApplyLevelFigure takes out exactly this factor before it puts
  // in the one for LevelFigure.
  const float old = ReadFloat(sec, "Vol2old", "1.0", path);
  s->appliedLevelFactor = old;
  p->DspSetFftFilterParamById(9, old, 0);
  p->DspSetFftFilterParamById(14, ReadInt(sec, "BypFilter", 0, path), 0);
  p->DspSetFftFilterParamById(17, ReadInt(sec, "ScrollY", 500, path), 0);
  p->DspSetFftFilterParamById(16, ReadInt(sec, "ScrollX", 1, path), 0);
  p->DspSetFftFilterParamById(18, ReadInt(sec, "ScrollYFilter", 500, path), 0);
  p->DspSetFftFilterParamById(19, ReadInt(sec, "ZoomX", 0, path), 0);
  p->DspSetFftFilterParamById(21, ReadInt(sec, "ShowNotes", 1, path), 0);
  // A Range of 1 to 3 replaces the ZoomX and ScrollX set just above, so this has to come after
  // them. Range 3, for example, ends with parameter 19 at 26 and parameter 16 at 1000; a missing
  // key reads as 0 and leaves both alone.
  switch (static_cast<int>(ReadInt(sec, "Range", 0, path))) {
    case 1:
      p->DspSetFftFilterParamById(19, 1, 0), p->DspSetFftFilterParamById(16, 1, 0);
      break;
    case 2:
      p->DspSetFftFilterParamById(19, 69, 0), p->DspSetFftFilterParamById(16, 1, 0);
      break;
    case 3:
      p->DspSetFftFilterParamById(19, 26, 0), p->DspSetFftFilterParamById(16, 1000, 0);
      break;
    default: break;
  }
  p->DspSetFftFilterParamById(20, ReadInt(sec, "Drawmode", 1, path), 0);
  p->DspSetFftFilterParamById(22, ReadInt(sec, "Freq_lin_vs_log", 2, path), 0);
  p->DspSetFftFilterParamById(23, ReadInt(sec, "dB_lin_vs_log", 2, path), 0);
  DspSyncGraphSettings(p, s);
}

}  // namespace

// Copies one way, from the parameters to the cached state, so a change made in the state alone is
// lost at the next call. The applied level factor and parameter 18 are not part of it;
// SyncContextGraph reads the latter directly.
void DspSyncGraphSettings(TDspParamAccessor* p, FftEditorState* s) {
  s->LevelFigure = p->DspGetFftFilterParamById(7);
  s->Scrollx = p->DspGetFftFilterParamById(16);
  s->Scrolly = p->DspGetFftFilterParamById(17);
  s->Zoomx = p->DspGetFftFilterParamById(19);
  s->Drawmode = static_cast<short>(p->DspGetFftFilterParamById(20));
  s->Notes_vs_kHz = static_cast<short>(p->DspGetFftFilterParamById(21));
  s->Freq_lin_vs_log = static_cast<short>(p->DspGetFftFilterParamById(22));
  s->dB_lin_vs_log = static_cast<short>(p->DspGetFftFilterParamById(23));
}

// The level is multiplied into the curve itself, and the factor used is remembered in the state
// and in parameter 9 so it can be taken out again. From level 0 to 6 a gain of 0.5 becomes 0.5 / 1
// * 1.995 = 0.998; back at 0 it is 0.998 / 1.995 * 1 = 0.5. Whoever replaces the curve must
// therefore keep the remembered factor in step with it.
void DspApplyLevelFigure(TDspParamAccessor* p, FftEditorState* s) {
  float L = p->DspGetFftFilterParamById(7);
  s->LevelFigure = L;
  s->appliedLevelFactor = p->DspGetFftFilterParamById(9);
  if (L > 20.0f) {
    L = 20.0f;
    p->DspSetFftFilterParamById(7, L, 0);
  } else if (L < -40.0f) {
    L = -40.0f;
    p->DspSetFftFilterParamById(7, L, 0);
  }
  s->LevelFigure = L;
  // Negative levels attenuate one dB more than their value.
  const float g = L >= 0.0f ? std::pow(10.0f, L * 0.05f) : std::pow(10.0f, (L - 1.0f) * 0.05f);
  // A factor of 0 is taken as "nothing applied yet"; the division for undo below could not work
  // with it.
  if (s->appliedLevelFactor == 0.0f) s->appliedLevelFactor = 1.0f;
  // Refresh reaches this function on repaints as well. Leaving early when the factor is unchanged
  // keeps those calls from multiplying the curve again and gathering rounding errors.
  if (g == s->appliedLevelFactor) return;
  LONG floats = 0;
  if (float* c = Curve(p, &floats)) {
    const float undo = 1.0f / s->appliedLevelFactor;
    for (LONG i = 0; i < floats; ++i) c[i] = c[i] * undo * g;
  }
  s->appliedLevelFactor = g;
  p->DspSetFftFilterParamById(9, g, 0);
  const float* analysis = p->DspGetFloatBuffer("Analysebuffer");
  LONG n = 0;
  const float* c = Curve(p, &n);
  // The three limits cover the transform's half size, the fixed display array and the actual curve
  // length. With 2048 points and a full curve that is 1024 bins.
  const LONG half = std::min<LONG>(s->fftSize / 2, kEditorCurveBins);
  for (LONG i = 0; analysis && c && i < half && i < n; ++i) s->displaySpectrum[i] = c[i] * analysis[i];
}

LONG DspPrepareHissDisplay(TDspParamAccessor* p, FftEditorState* s) {
  // Subtracting 1 makes a setting of 0 mean a threshold of 0. A setting of 50 gives 10 to the
  // power of 1, less 1, so 9.
  const float t = std::pow(10.0f, p->DspGetEditorParam(0) * 0.02f) - 1.0f;
  const float* analysis = p->DspGetFloatBuffer("Analysebuffer");
  const float floor = p->DspGetSpectrumRange("SpektrMin");
  const LONG half = std::min<LONG>(s->fftSize / 2, kEditorCurveBins);
  for (LONG i = 0; i < half; ++i) {
    const float v = (analysis ? analysis[i] : 0.0f) - t;
    // With a threshold of 9, a bin at 12 shows as 3 and one at 7 as 0.0001. The small positive
    // floor keeps the values above zero, where a logarithm is still finite.
    s->displaySpectrum[i] = v > 0.0f ? v : 0.0001f;
    s->thresholdLine[i] = floor + t;
  }
  return half;
}

// Turns the edit text into a whole level and stores it in parameter 7 without touching the curve.
// At most nine characters are looked at; an empty or non-numeric text gives 0, "-3.7" gives -3 and
// "99" is held at 20.
float FftEditorLevelFromText(TDspParamAccessor* p, const char* text) {
  char part[10] = "";
  if (text) std::snprintf(part, sizeof part, "%s", text);
  float v = static_cast<float>(std::strtol(part, nullptr, 10));
  v = std::clamp(v, -40.0f, 20.0f);
  p->DspSetFftFilterParamById(7, v, 0);
  return v;
}

std::vector<std::string> FftEditorPresetEntries(const std::string& folder) {
  CreateDirectory(folder.c_str(), nullptr);
  std::vector<std::string> out{kMixerEntry};
  // Entries differing in case alone count as one and the first one found stays. Because "dhf"
  // entries keep their extension, Voice.frf and Voice.dhf still appear side by side, as "Voice"
  // and "Voice.dhf".
  auto add = [&](const std::string& text) {
    for (const std::string& e : out)
      if (strcasecmp(e.c_str(), text.c_str()) == 0) return;
    out.push_back(text);
  };
  for (const char* ext : {"frf", "dhf"}) {
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(Joined(folder, std::string("*.") + ext).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) continue;
    std::vector<std::string> names;
    do {
      std::string name = data.cFileName;
      // A wildcard search can return longer extensions too, so the ending is checked again; this
      // keeps the "frfx" and "dhfx" curve files out of the list. It also guarantees the four
      // characters that are cut off next.
      if (!EndsWithNoCase(name, (std::string(".") + ext).c_str())) continue;
      name = name.substr(0, name.size() - 4);
      names.push_back(std::strcmp(ext, "dhf") == 0 ? name + ".dhf" : name);
    } while (FindNextFile(h, &data));
    FindClose(h);
    // Sorting is done per extension, so the "frf" names come first in order and the "dhf" names
    // follow as a second sorted group.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) add(n);
  }
  return out;
}

bool LoadFftEditorPresetEntry(TDspParamAccessor* p, FftEditorState* s, const std::string& folder, LONG index,
                              const std::string& text) {
  // An index below 1 covers both the mixer entry and the -1 a combo box reports when nothing is
  // selected.
  if (index < 1 || text == " " || strcasecmp(text.c_str(), kMixerEntry) == 0) return false;
  std::string file, curve;
  bool curveRequired = true;
  if (text.size() > 4 && EndsWithNoCase(text, ".dhf")) {
    file = Joined(folder, text);
    curve = Joined(folder, WithExtension(text, "dhfx"));
    // A "dhf" preset may stand without a curve file; its keys are then loaded and the present
    // curve remains.
    curveRequired = false;
  } else {
    file = Joined(folder, WithExtension(text, "frf"));
    curve = Joined(folder, WithExtension(text, "frfx"));
  }
  // Both files are checked before anything is written, so a refused entry leaves the parameters
  // and the curve as they were and the caller need not repaint.
  if (!Exists(file) || (curveRequired && !Exists(curve))) return false;
  ReadCurveFile(p, curve);
  ReadPresetKeys(p, s, file);
  return true;
}

// Takes the path as it was chosen and appends one letter for the curve, so "a.frf" goes with
// "a.frfx" and "a.dhf" with "a.dhfx". Unlike the list version it does not check beforehand that
// the files exist: a curve file that does not open leaves the curve unchanged.
void LoadFftEditorPresetFile(TDspParamAccessor* p, FftEditorState* s, const std::string& path) {
  ReadCurveFile(p, path + "x");
  ReadPresetKeys(p, s, path);
}

bool SaveFftEditorPreset(TDspParamAccessor* p, const std::string& chosen) {
  std::string path = chosen;
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".frf";
  const char* f = path.c_str();
  bool ok = true;
  auto text = [&](const char* section, const char* key, const char* value) {
    // The write stands on the left of the && so that it is carried out even after an earlier one
    // failed; the other way round, one failure would skip the remaining keys.
    ok = WritePrivateProfileString(section, key, value, f) && ok;
  };
  auto number = [&](const char* section, const char* key, LONG id) {
    char v[24];
    // These parameters are stored as whole numbers, with any fraction cut off. The level and its
    // applied factor are written separately below because they need their decimals.
    std::snprintf(v, sizeof v, "%ld", static_cast<long>(p->DspGetFftFilterParamById(id)));
    text(section, key, v);
  };
  char v[48];
  std::snprintf(v, sizeof v, "%lf", static_cast<double>(p->DspGetFftFilterParamById(7)));
  text(kSectionFilter, "LevelFigure", v);
  std::snprintf(v, sizeof v, "%lf", static_cast<double>(p->DspGetFftFilterParamById(9)));
  text(kSectionFilter, "Vol2old", v);
  number(kSectionFilter, "BypFilter", 14);
  number(kSectionFilter, "ScrollY", 17);
  number(kSectionFilter, "ScrollX", 16);
  number(kSectionFilter, "ScrollYFilter", 18);
  number(kSectionFilter, "ZoomX", 19);
  text(kSectionDehisser, "Resolution", "2048");
  number(kSectionFilter, "Drawmode", 20);
  number(kSectionFilter, "ShowNotes", 21);
  number(kSectionFilter, "Freq_lin_vs_log", 22);
  number(kSectionFilter, "dB_lin_vs_log", 23);
  LONG floats = 0;
  const float* c = Curve(p, &floats);
  float out[kEditorCurveBins];
  // The file gets the full kEditorCurveBins gains whatever the curve's length; bins the curve
  // lacks are written as 1, the flat gain. With no curve at all the file holds a flat one.
  for (int i = 0; i < kEditorCurveBins; ++i) out[i] = c && i < floats ? c[i] : 1.0f;
  FILE* cf = std::fopen(host::ToHostPath((path + "x").c_str(), host::PathUse::Write).c_str(), "wb");
  if (!cf) return false;
  ok = std::fwrite(out, sizeof out, 1, cf) == 1 && ok;
  // Written data may still sit in the stream's buffer, so a full disk can show up as late as the
  // close. Its result therefore counts towards success.
  ok = std::fclose(cf) == 0 && ok;
  return ok;
}

void DeleteFftEditorPresetFiles(const std::string& folder, const std::string& text) {
  if (text.empty() || text == " ") return;
  DeleteFile(Joined(folder, text + ".frf").c_str());
  DeleteFile(Joined(folder, text + ".frfx").c_str());
}

// The level goes back to 0 and is folded in first, which leaves the remembered factor at 1. The
// flat curve that follows then matches that factor; otherwise the next level change would divide
// gains of 1 by a factor they never contained. Without a ready graph the function stops after the
// level step.
void ResetFftEditorFilter(TDspParamAccessor* p, FftEditorState* s) {
  p->DspSetFftFilterParamById(7, 0.0f, 0);
  DspApplyLevelFigure(p, s);
  s->curveChanged = 1;
  if (s->graphReady != 1) return;
  LONG floats = 0;
  if (float* c = Curve(p, &floats))
    for (LONG i = 0; i < floats; ++i) c[i] = 1.0f;
  const float* analysis = p->DspGetFloatBuffer("Analysebuffer");
  // Through a curve of ones the filtered spectrum equals the analysis, so it is copied without
  // multiplying.
  for (int i = 0; i < kEditorCurveBins; ++i) s->displaySpectrum[i] = analysis ? analysis[i] : 0.0f;
}

// ---- The dialog ---------------------------------------------------------------------------------

int FftEditorMoveSpans(LONG left, LONG right, LONG p, LONG q, LONG bins, LONG axis, LONG spans[3][2]) {
  int n = 0;
  auto span = [&](LONG a, LONG b) {
    spans[n][0] = a;
    spans[n][1] = b;
    ++n;
  };
  if (axis == 2) {
    // Where the logarithmic axis crowds its bins (the right part), the
    // span around the segment; the left part whole.
    const double knee = 0.625 * right;
    if (bins < 300) {
      span(left, right);
    } else if (p < knee) {
      span(left, static_cast<LONG>(knee) + 30);
    } else if (p < q) {
      span(p - 20, q + 20);
    } else {
      span(q - 20, p + 20);
    }
    if (p < knee && knee < q) span(p - 20, q + 20);
    else if (q < knee && knee < p) span(q - 20, p + 20);
  } else if (axis == 1) {
    // From 200 bins up a stroke from 100 to 110 redraws 90 to 120. Leftwards, from 110 to 100, it
    // redraws 70 to 140; a stroke that stays on one column also takes this wider branch.
    if (bins < 200) span(left, right);
    else if (p < q) span(p - 10, q + 10);
    else span(q - 30, p + 30);
  }
  return n;
}

namespace {

enum : int {
  IDD_FFT_EDITOR = 2157,
  IDC_PRESETS = 981, IDC_SAVE = 507, IDC_LOAD = 508, IDC_DELETE = 510, IDC_RESET_FILTER = 352,
  IDC_RESET_METERS = 236, IDC_PLAY = 195, IDC_HELP_BUTTON = 57670, IDC_BYPASS = 501, IDC_VOLUME = 767,
  IDC_VOLUME_TEXT = 503, IDC_LEVEL_EDIT = 468, IDC_IN = 802, IDC_OUT = 803, IDC_METER = 835, IDC_GRAPH_BOX = 509,
};
enum : UINT_PTR { kMeterTimer = 1 };
// The volume fader's pictures: the program's thumb, its thumb at the
// origin, and this editor's track; sized to the track, drawn at once while
// dragged.
constexpr int IDB_VOLUME_TRACK = 567;
constexpr int kFaderStyle = 148;
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr UINT kMeterMs = 40;  // the window thread takes the handed-over levels this often

// Everything one opening of the dialog needs. It lives on the stack of RunFftFilterEditor while
// the modal loop runs, and the dialog procedure finds it through DWLP_USER.
struct EditorRun {
  TDspEngineContext* ctx = nullptr;
  TDspParamAccessor* p = nullptr;
  FftEditorState st;
  RECT graph{};
  RECT meter{};
  LevelMeterState in{}, out{};
  // Set while the code itself moves the fader or writes the level text. LevelEdited then leaves
  // the fader alone and WM_VSCROLL is ignored, so that fader and text do not keep setting each
  // other. The level is still folded into the curve meanwhile.
  bool loading = false;
  LONG rate = 44100;
  // The live spectra taken from the effect, as the graph's 1024 bins (one
  // more read as 0 at the Nyquist end).
  float liveIn[kEditorCurveBins + 1] = {};
  float liveOut[kEditorCurveBins + 1] = {};
  float taken[2][kDisplayFeedMaxBins] = {};
  // The dialog as the owner of its skinned controls.
  CWnd owner;
  RL_Fader volume;
  CColorButton buttons[9];
};

void RegisterTemplate() {
  // The template is registered on the first opening and reused afterwards, so the dialog number is
  // not registered again each time the editor opens.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | tab, label = SS_LEFT | WS_VISIBLE;
    host::DialogResource d =
        host::MakeDialogResource(IDD_FFT_EDITOR, "FFT Filter Realtime", host::kModalDialogStyle, 424, 257);
    auto add = [&](const char* cls, const char* text, int id, short x, short y, short w, short h, DWORD style) {
      d.items.push_back({cls, text, id, x, y, w, h, style});
    };
    add("STATIC", "P&resets", -1, 8, 8, 30, 9, label);
    add("COMBOBOX", "", IDC_PRESETS, 40, 6, 170, 120, CBS_DROPDOWNLIST | WS_VSCROLL | tab);
    add("BUTTON", "&Load", IDC_LOAD, 216, 5, 40, 14, push);
    add("BUTTON", "&Save", IDC_SAVE, 260, 5, 40, 14, push);
    add("BUTTON", "Delete", IDC_DELETE, 304, 5, 40, 14, push);
    // The graph is drawn into this box's rectangle; the box itself stays
    // hidden. Its margins (scales and labels) stay clear of the controls.
    add("BUTTON", "Filter Graph (dB/ Hz)", IDC_GRAPH_BOX, 34, 36, 270, 172, BS_GROUPBOX);
    add("STATIC", "Volume", IDC_VOLUME_TEXT, 326, 26, 30, 9, SS_CENTER | WS_VISIBLE);
    // The fader stands in a static that it subclasses.
    add("STATIC", "", IDC_VOLUME, 332, 38, 20, 150, SS_NOTIFY | tab);
    add("EDIT", "", IDC_LEVEL_EDIT, 326, 192, 24, 12, ES_AUTOHSCROLL | WS_BORDER | tab);
    add("STATIC", "dB", -1, 352, 194, 12, 9, label);
    // The labels stand over the meters, which are drawn beside the place 835.
    add("STATIC", "In", IDC_IN, 364, 26, 16, 9, SS_CENTER | WS_VISIBLE);
    add("STATIC", "Out", IDC_OUT, 387, 26, 18, 9, SS_CENTER | WS_VISIBLE);
    add("STATIC", "", IDC_METER, 376, 38, 36, 150, 0);
    add("BUTTON", "&Bypass", IDC_BYPASS, 8, 226, 50, 10, BS_AUTOCHECKBOX | tab);
    add("BUTTON", "Rese&t Filter", IDC_RESET_FILTER, 62, 224, 52, 14, push);
    add("BUTTON", "R&eset", IDC_RESET_METERS, 372, 208, 40, 14, push);
    add("BUTTON", "&Play / Stop", IDC_PLAY, 118, 224, 52, 14, push);
    add("BUTTON", "&OK", IDOK, 222, 238, 60, 14, BS_DEFPUSHBUTTON | tab);
    add("BUTTON", "&Cancel", IDCANCEL, 286, 238, 60, 14, push);
    add("BUTTON", "&Help", IDC_HELP_BUTTON, 350, 238, 60, 14, push);
    host::RegisterDialog(nullptr, d);
  });
}

RECT ChildRect(HWND dialog, int id) {
  RECT r{};
  if (HWND w = GetDlgItem(dialog, id)) {
    GetWindowRect(w, &r);
    // Two points are mapped at once, turning the screen rectangle into client coordinates, in
    // which the dialog draws. A missing control leaves an empty rectangle at 0.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  }
  return r;
}

// The meters beside the scale place: In right of x0 - 1, Out of x0 + 35,
// both 10 x 200 on its bottom, holds at -100 dB.
void LayoutMeters(EditorRun& r) {
  r.in = {r.meter.left - 1, r.meter.bottom, -100.0f, 10, 200};
  r.out = {r.meter.left + 35, r.meter.bottom, -100.0f, 10, 200};
}

void DrawEmptyMeters(HWND dialog, EditorRun& r) {
  DrawLevelMeter(dialog, &r.in, -100.0f, 0, 1);
  DrawLevelMeter(dialog, &r.out, -100.0f, 0, 1);
  DrawLevelMeterScale(dialog, &r.out);
}

// Reset: the holds go back to -100 dB and both bars are drawn empty.
void ResetMeters(HWND dialog, EditorRun& r) {
  r.in.hold = r.out.hold = -100.0f;
  DrawEmptyMeters(dialog, r);
}

// What the effect's frames handed over since the last tick, as the level
// in dB re 32767 (above +2 dB shown at +2 dB) with the hold marked.
void DrawHandedLevels(HWND dialog, EditorRun& r) {
  TakenLevels taken{};
  // With nothing new handed over, the meters keep their last picture instead of dropping to empty.
  if (!TakeEffectLevels(&g_FilterLevels, &taken)) return;
  DrawLevelMeterValue(dialog, &r.in, taken.input * 32767.0f, 0);
  DrawLevelMeterValue(dialog, &r.out, taken.output * 32767.0f, 0);
}

void SyncContextGraph(EditorRun& r);

// The newest live spectra the effect handed over: the output becomes the
// analysis buffer, the input the graph's displayed input spectrum, and the
// whole graph is drawn with the pair. A transform of another size is read
// at the graph's bin frequencies.
void DrawLiveSpectra(HWND dialog, EditorRun& r) {
  LONG n = 0;
  if (!TakeDisplaySpectra(&n, r.taken[0], r.taken[1], kDisplayFeedMaxBins)) return;
  const LONG h = n / 2;
  if (h < 1) return;
  for (LONG k = 0; k < kEditorCurveBins; ++k) {
    // Each of the 1024 graph bins picks the source bin at the same relative position. With 512
    // source bins, graph bin 3 reads bin 1 and bin 1023 reads bin 511; with 4096, graph bin 3
    // reads bin 12. The product is formed in 64 bits so that a large transform cannot overflow it.
    const LONG from = std::min<LONG>(h - 1, static_cast<LONG>(static_cast<long long>(k) * h / kEditorCurveBins));
    r.liveIn[k] = r.taken[0][from];
    r.liveOut[k] = r.taken[1][from];
  }
  // The analysis buffer must hold at least kEditorCurveBins floats. After this copy the level and
  // reset functions compute their display from the live output rather than from the analysed
  // range.
  if (float* analysis = r.p->DspGetFloatBuffer("Analysebuffer"))
    std::memcpy(analysis, r.liveOut, sizeof(float) * kEditorCurveBins);
  LONG floats = 0;
  if (float* shown = DspModeAnalysis(r.ctx, 1, &floats))
    for (LONG k = 0; k < std::min<LONG>(floats, kEditorCurveBins); ++k) shown[k] = r.liveIn[k];
  // The buffers are refreshed even when the context's arrays are missing; just the drawing depends
  // on them.
  if (r.st.graphReady != 1) return;
  SyncContextGraph(r);
  DrawEffectGraph(r.ctx, dialog, r.graph.left, r.graph.right, 1, r.liveIn, r.liveOut);
}

// The editor's settings into the context's graph: the parameters it keeps
// and the fixed settings of this editor (one static slot edited as a gain
// curve, 32 ... -91 dB on the gain scale).
void SyncContextGraph(EditorRun& r) {
  DspEffectGraph* g = r.ctx->EffectGraph;
  if (!g) return;
  TDspParamAccessor* p = r.p;
  EffectGraphSettings& s = g->Settings;
  s.Resolution = 2048;
  s.LevelFigure = p->DspGetFftFilterParamById(7);
  s.Scrollx = p->DspGetFftFilterParamById(16);
  s.Scrolly = p->DspGetFftFilterParamById(17);
  s.Zoomx = static_cast<SHORT>(p->DspGetFftFilterParamById(19));
  s.Drawmode = static_cast<SHORT>(p->DspGetFftFilterParamById(20));
  s.Notes_vs_kHz = static_cast<SHORT>(p->DspGetFftFilterParamById(21));
  s.Freq_lin_vs_log = static_cast<SHORT>(p->DspGetFftFilterParamById(22));
  s.dB_lin_vs_log = static_cast<SHORT>(p->DspGetFftFilterParamById(23));
  // The zoom is the complement of the scroll position: a Scrolly of 500 gives 500, one of 800
  // gives 200.
  s.Zoomy = static_cast<SHORT>(1000.0f - s.Scrolly);
  s.Zoomy_Filter = 1000.0f - p->DspGetFftFilterParamById(18);
  s.Threshold = -120;
  s.Edit_Mode = 2;
  s.Max_Range = 32;
  s.Min_Range = -91;
  s.Gitter = 2;
  s.Number_Figures = 3;
  s.Mode = 1;
  g->State.Headroom = 1.0f;
  g->State.FftSize = 2048;
}

// The graph, or only its columns first ... last when given.
void PaintGraph(HWND dialog, EditorRun& r, LONG first = -1, LONG last = -1) {
  SyncContextGraph(r);
  // A negative first column stands for the whole graph, and last is then ignored.
  if (first < 0) first = r.graph.left, last = r.graph.right;
  DrawEffectGraph(r.ctx, dialog, first, last);
}

void FillPresets(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& e : FftEditorPresetEntries(EffectPresetFolder()))
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
  // Selecting from code sends no CBN_SELCHANGE, so refilling the list shows the mixer entry
  // without loading anything.
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// The volume fader at level + 20 (it stops at its ends, -20 and +20 dB).
void SetFader(EditorRun& r, LONG level) { r.volume.SetPos(static_cast<int>(std::clamp<LONG>(level + 20, 0, 40))); }

// The repaint steps: the note rule, bypass box, the level cut to whole dB.
void Refresh(HWND dialog, EditorRun& r) {
  TDspParamAccessor* p = r.p;
  const int s = static_cast<int>(p->DspGetFftFilterParamById(22));
  // With parameter 22 at 1, parameter 21 is forced to 1. With 22 at 2, parameter 21 may stay at 2
  // and any other value becomes 1.
  if (s == 1 || (s == 2 && p->DspGetFftFilterParamById(21) != 2.0f)) {
    r.st.Notes_vs_kHz = 1;
    p->DspSetFftFilterParamById(21, 1.0f, 0);
  }
  CheckDlgButton(dialog, IDC_BYPASS, p->DspGetFftFilterParamById(14) != 0.0f ? BST_CHECKED : BST_UNCHECKED);
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(p->DspGetFftFilterParamById(7)));
  // Setting the text sends EN_CHANGE at once, so LevelEdited has finished before the next line: a
  // level of -3.7 was shown as -3 and is now stored and applied as -3. The sync below must follow
  // it to pick up that value.
  SetDlgItemText(dialog, IDC_LEVEL_EDIT, text);  // its handler folds the level
  DspSyncGraphSettings(p, &r.st);
  PaintGraph(dialog, r);
  DrawEmptyMeters(dialog, r);
}

// Parsing stores the level, the fader follows unless the change came from the fader or a reset,
// and then the level is folded into the curve. The painting comes last so that it shows the new
// gains.
void LevelEdited(HWND dialog, EditorRun& r) {
  char text[16] = "";
  GetDlgItemText(dialog, IDC_LEVEL_EDIT, text, sizeof text);
  const float v = FftEditorLevelFromText(r.p, text);
  if (!r.loading) {
    r.loading = true;
    SetFader(r, static_cast<LONG>(v));
    r.loading = false;
  }
  DspSyncGraphSettings(r.p, &r.st);
  DspApplyLevelFigure(r.p, &r.st);
  PaintGraph(dialog, r);
}

BOOL Command(HWND dialog, EditorRun& r, int id, int code) {
  TDspParamAccessor* p = r.p;
  switch (id) {
    case IDC_PRESETS: {
      if (code != CBN_SELCHANGE) return TRUE;
      const LONG index = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_PRESETS, CB_GETCURSEL, 0, 0));
      const std::string text = SelectedPresetText(GetDlgItem(dialog, IDC_PRESETS));
      // A false result means nothing was changed, for example for the mixer entry, so the display
      // stays as it is.
      if (LoadFftEditorPresetEntry(p, &r.st, EffectPresetFolder(), index, text)) {
        Refresh(dialog, r);
        SetFader(r, static_cast<LONG>(p->DspGetFftFilterParamById(7)));
      }
      return TRUE;
    }
    case IDC_LOAD: {
      std::string folder;
      const std::string path =
          AskPresetFile(dialog, false, "(*.frf)|*.frf|(*.dhf)|*.dhf|(*.*)|*.*||", "frf", &folder);
      if (path.empty()) return TRUE;
      LoadFftEditorPresetFile(p, &r.st, path);
      Refresh(dialog, r);
      SetFader(r, static_cast<LONG>(p->DspGetFftFilterParamById(7)));
      return TRUE;
    }
    case IDC_SAVE: {
      std::string folder;
      const std::string path = AskPresetFile(dialog, true, "(*.frf)|*.frf|(*.*)|*.*||", "frf", &folder);
      if (path.empty()) return TRUE;
      if (!SaveFftEditorPreset(p, path)) MessageBoxText(("Cannot write " + path + "x").c_str(), MB_OK);
      // The list is read from the folder again so that a newly saved preset appears; the selection
      // returns to the first entry.
      FillPresets(dialog);
      return TRUE;
    }
    case IDC_DELETE: {
      HWND combo = GetDlgItem(dialog, IDC_PRESETS);
      const LONG index = static_cast<LONG>(SendMessage(combo, CB_GETCURSEL, 0, 0));
      const std::string text = SelectedPresetText(combo);
      if (index < 1 || text == " ") return TRUE;
      if (TwoReqId(21437, 1067, 21368, nullptr) != 1) return TRUE;
      DeleteFftEditorPresetFiles(EffectPresetFolder(), text);
      FillPresets(dialog);
      // The refill moved the selection to the top. It is put on the entry before the deleted one,
      // so deleting index 4 selects 3, again without loading it.
      SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(std::max<LONG>(0, index - 1)), 0);
      return TRUE;
    }
    case IDC_RESET_FILTER:
      SetFader(r, 0);
      r.loading = true;
      // The handler of this text already takes the old level out of the curve. The guard keeps it
      // from moving the fader, which was set two lines above.
      SetDlgItemText(dialog, IDC_LEVEL_EDIT, "0");
      r.loading = false;
      ResetFftEditorFilter(p, &r.st);
      if (r.st.graphReady == 1) {
        ClearCurveStroke(r.ctx);
        DspResetModeCurve(r.ctx);
      }
      PaintGraph(dialog, r);
      return TRUE;
    case IDC_RESET_METERS:
      ResetMeters(dialog, r);
      return TRUE;
    case IDC_PLAY:
      DrawEmptyMeters(dialog, r);
      if (ProjektInfo* project = GetActiveProject()) {
        ActivateProject(project, 0);
        MySpace(project, 0);
      }
      return TRUE;
    case IDC_BYPASS:
      p->DspSetEditorParam(14, IsDlgButtonChecked(dialog, IDC_BYPASS) == BST_CHECKED ? 1.0f : 0.0f, 0);
      return TRUE;
    case IDC_LEVEL_EDIT:
      if (code == EN_CHANGE) LevelEdited(dialog, r);
      return TRUE;
    case IDC_HELP_BUTTON:
      // The request is posted to the main frame, so this handler returns before the frame deals
      // with it.
      if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_COMMAND, IDC_HELP_BUTTON, 0);
      return TRUE;
    case IDOK:
    case IDCANCEL:
      // OK and Cancel take the same steps and differ in the returned id alone; no setting is put
      // back here, so the caller has to act on the result. The feeds are closed before the dialog
      // ends, and WM_DESTROY closes them once more, so closing must bear a second call.
      r.ctx->Controls->EditorHold = 0;
      KillTimer(dialog, kMeterTimer);
      CloseFilterMeterFeed();
      CloseDisplaySpectrumFeed();
      FreeGraphGdiObjects(r.ctx);
      EndDialog(dialog, id);
      return TRUE;
    default:
      return FALSE;
  }
}

// The context's graph: its rectangle, colours, pens and brushes, the
// spectral arrays for 2048 bins, and the analyses of the marked range of
// the project (each mode in turn, then the static one again). False when
// the arrays could not be made (the editor then draws and edits nothing).
bool SetUpContextGraph(HWND dialog, EditorRun& r, ProjektInfo* project) {
  TDspEngineContext* c = r.ctx;
  DspEffectGraph* g = c->EffectGraph;
  if (!g) return false;
  GraphLayout& l = g->Layout;
  l.left = static_cast<SHORT>(r.graph.left);
  l.top = static_cast<SHORT>(r.graph.top);
  // The right edge is held below kStrokeColumns so that the last graph column is still a valid
  // stroke column, however wide the dialog font makes the box.
  l.right = static_cast<SHORT>(std::min<LONG>(r.graph.right, kStrokeColumns - 1));
  l.bottom = static_cast<SHORT>(r.graph.bottom);
  l.background = l.spare = RGB(0, 0, 0);
  l.staticFilter = RGB(255, 0, 0);
  l.staticAnalysis = RGB(255, 255, 0);
  l.staticFiltered = RGB(0, 255, 255);
  l.startFilter = PALETTERGB(0, 0, 255);
  l.startFiltered = PALETTERGB(0, 255, 255);
  l.startAnalysis = PALETTERGB(255, 255, 0);
  l.endFiltered = PALETTERGB(0, 255, 255);
  l.endFilter = PALETTERGB(255, 0, 0);
  l.endAnalysis = PALETTERGB(255, 255, 0);
  l.grid = RGB(0, 128, 0);
  l.hzLabels = 6, l.noteLabels = 12, l.levelLabels = 6, l.gainLabels = 8;
  // The counterpart is FreeGraphGdiObjects, called when OK or Cancel closes the dialog.
  CreateGraphGdiObjects(c);
  SyncContextGraph(r);
  g->Scale.SampleRate = r.rate;
  ClearCurveStroke(c);
  g->Mouse.Dialog = dialog;
  g->Mouse.Project = project;
  g->State.ArraysExist = DspAllocSpectralSets(c) ? 1 : 0;
  if (g->State.ArraysExist == 1 && project && c->SpectralSets) {
    for (SHORT mode : {1, 2, 3}) {
      // The mode is kept in two places, and both must agree while a range is analysed. After the
      // loop both return to 1, the mode this editor works in.
      c->SpectralSets->Mode = g->Settings.Mode = mode;
      DspAnalyseRange(c, project, project, mode == 1 ? static_cast<float>(g->Settings.Anal_Frames) : 0.5f);
    }
    c->SpectralSets->Mode = g->Settings.Mode = 1;
    // The filtered spectrum shows the analysis through the curve.
    LONG na = 0, nc = 0, nf = 0;
    // The analysis, the curve and the result may differ in length. A missing analysis bin counts
    // as 0 and a missing gain as 1; the limit of 1025 is 2048 / 2 + 1 bins.
    const float* a = DspModeAnalysis(c, 1, &na);
    const float* curve = DspModeCurve(c, 1, &nc);
    if (float* f = DspModeFiltered(c, 1, &nf))
      for (LONG i = 0; i < std::min<LONG>(nf, 1025); ++i)
        f[i] = (i < na && a ? a[i] : 0.0f) * (i < nc && curve ? curve[i] : 1.0f);
  }
  return g->State.ArraysExist == 1;
}

// The volume fader (0 ... 40, its origin at 20 for 0 dB) and the colour
// buttons.
void SkinControls(HWND dialog, EditorRun& r) {
  RegisterDialogSkinBitmaps();
  // The track takes its height from the static, so it is registered once the dialog has its
  // controls and before Setup refers to the picture by number.
  RegisterFaderTrack(IDB_VOLUME_TRACK, GetDlgItem(dialog, IDC_VOLUME));
  r.owner.Attach(dialog);
  const int level = static_cast<int>(r.p->DspGetFftFilterParamById(7)) + 20;
  if (r.volume.SubclassDlgItem(IDC_VOLUME, &r.owner)) {
    r.volume.Setup(IDC_VOLUME, 40, 20, 20, std::clamp(level, 0, 40), &r.owner, IDB_VFADER_THUMB, IDB_VFADER_THUMB_HOME,
                   IDB_VOLUME_TRACK, kFaderStyle, 0, static_cast<COLORREF>(-1));
    r.volume.ShowWindow(SW_SHOW);
  }
  const int kButtons[] = {IDC_SAVE, IDC_LOAD, IDC_DELETE, IDC_RESET_FILTER, IDC_RESET_METERS,
                          IDC_PLAY, IDOK,     IDCANCEL,   IDC_HELP_BUTTON};
  // Each button needs its own wrapper object, so a number added to this list also needs a larger
  // array in EditorRun; the build stops when the two differ.
  static_assert(std::size(kButtons) == sizeof(EditorRun::buttons) / sizeof(EditorRun::buttons[0]));
  for (size_t i = 0; i < std::size(kButtons); ++i)
    r.buttons[i].Attach(kButtons[i], &r.owner, kFace, RGB(0, 0, 0), RGB(160, 160, 160), GetSystemMetrics(45), 0);
}

bool Init(HWND dialog, EditorRun& r) {
  TDspParamAccessor* p = r.p;
  RECT wr{};
  GetWindowRect(dialog, &wr);
  // The height is brought up to at least 270 pixels before the child rectangles are read below.
  if (wr.bottom - wr.top < 270) SetWindowPos(dialog, nullptr, 0, 0, wr.right - wr.left, 270, SWP_NOMOVE | SWP_NOZORDER);
  DspSyncGraphSettings(p, &r.st);
  // The level and hiss display functions take their bin count from this size, so it is set before
  // the first of them runs.
  r.st.fftSize = 2048;
  // Opening switches the filter's bypass off (an effect switched off reads
  // as bypassed, so it is switched on as well).
  if (CAudioEffect* e = r.ctx->FftFilterEffect)
    if (!e->CheckOn(0)) e->SwitchOn(1, 0, 0);
  p->DspSetEditorParam(14, 0.0f, 0);
  r.graph = ChildRect(dialog, IDC_GRAPH_BOX);
  r.meter = ChildRect(dialog, IDC_METER);
  LayoutMeters(r);
  // From here until OK or Cancel the effect's frames feed the meters.
  OpenFilterMeterFeed(r.ctx);
  OpenDisplaySpectrumFeed(r.ctx);
  SetTimer(dialog, kMeterTimer, kMeterMs, nullptr);
  ProjektInfo* project = GetActiveProject();
  if (project) r.rate = project->pi_Rate > 0 ? project->pi_Rate : 44100;
  // This flag gates the live drawing and the flattening of the curve on reset. It must be settled
  // before the reset further down.
  r.st.graphReady = SetUpContextGraph(dialog, r, project) ? 1 : 0;
  // Fixed for this editor, after the analyses (which set their own range).
  p->DspSetSpectrumRange("SpektrMin", 10.0f);
  p->DspSetSpectrumRange("SpektrMax", 9900.0f);
  // The threshold line is built on SpektrMin, so this follows the range set just above: each of
  // its points is 10 plus the threshold.
  DspPrepareHissDisplay(p, &r.st);
  SkinControls(dialog, r);
  FillPresets(dialog);
  // A curve that holds no data yet starts flat at 0 dB; either way the
  // curve is the user's from now on (kept and copied with the effect).
  if (CAudioEffect* e = r.ctx->FftFilterEffect) {
    // The question is asked before the commit below, because from then on the curve counts as the
    // user's and must not be flattened on the next opening.
    if (p->DspGetParamBuffer(10, 0) && !e->IsParamBufferSet(10)) ResetFftEditorFilter(p, &r.st);
    e->CommitParameterBuffer(10);
  }
  // The first picture comes from the WM_PAINT this causes, whose Refresh also fills the level box
  // and the bypass box.
  InvalidateRect(dialog, nullptr, TRUE);
  return true;
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The pointer is null until WM_INITDIALOG has stored it, and some messages arrive earlier; hence
  // the checks in the cases below.
  auto* r = reinterpret_cast<EditorRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      return Init(dialog, *reinterpret_cast<EditorRun*>(lParam)) ? TRUE : FALSE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair marks the window as painted, without which WM_PAINT would keep coming. The actual
      // drawing follows in Refresh, outside the pair, and so is not clipped to the update region.
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      if (r) Refresh(dialog, *r);
      return TRUE;
    }
    case WM_TIMER:
      if (r && wParam == kMeterTimer) {
        DrawHandedLevels(dialog, *r);
        DrawLiveSpectra(dialog, *r);
      }
      return TRUE;
    case WM_DESTROY:
      // This repeats the stops made by OK and Cancel and so also covers a dialog that is destroyed
      // some other way.
      KillTimer(dialog, kMeterTimer);
      CloseFilterMeterFeed();
      CloseDisplaySpectrumFeed();
      // The skinned controls go with their windows.
      if (r && r->owner.GetSafeHwnd()) r->owner.Detach();
      return FALSE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      // Edits and lists on the window colour; "Volume", "In" and "Out" white
      // on grey; the other labels on the dialog's own face.
      HDC dc = reinterpret_cast<HDC>(wParam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (msg != WM_CTLCOLORSTATIC) {
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        // For the colour messages the brush itself is the dialog procedure's return value, not
        // TRUE.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
      }
      if (id == IDC_VOLUME_TEXT || id == IDC_IN || id == IDC_OUT) return AnswerDialogColour(msg, wParam, lParam, true);
      SetTextColor(dc, GetDialogColours().dialogText);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM:
      // The colour buttons draw themselves.
      return ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)) ? TRUE : FALSE;
    case WM_VSCROLL:
      // The sender is checked by its window handle, so scroll messages from other controls change
      // nothing.
      if (r && !r->loading && reinterpret_cast<HWND>(lParam) == r->volume.GetSafeHwnd()) {
        const LONG level = r->volume.GetPos() - 20;
        r->p->DspSetFftFilterParamById(7, static_cast<float>(level), 0);
        r->loading = true;
        char text[16];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(level));
        // The handler of this text does the rest: it reads the level back, folds it into the curve
        // and repaints. Position 26 thus arrives there as "6".
        SetDlgItemText(dialog, IDC_LEVEL_EDIT, text);
        r->loading = false;
      }
      return TRUE;
    case WM_LBUTTONDOWN: {
      if (!r || r->ctx->FrameSetup->EditorSwitch != 1 || !r->ctx->EffectGraph) return FALSE;
      // The coordinates are signed 16-bit values. Without the cast a position of -5, left of the
      // client area, would read as 65531.
      const LONG x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
      SyncContextGraph(*r);
      GraphButtonDown(r->ctx, dialog, x, y);
      return TRUE;
    }
    case WM_MOUSEMOVE: {
      if (!r || r->ctx->FrameSetup->EditorSwitch != 1 || !r->ctx->EffectGraph) return FALSE;
      DspEffectGraph& g = *r->ctx->EffectGraph;
      if (g.State.ArraysExist != 1 || g.Mouse.MouseDown != 1) return FALSE;
      const LONG x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
      // The stroke is applied and cleared, and the same point is traced again after the redraw so
      // that the next move finds it there. Note that this function takes y before x, unlike the
      // two button functions.
      TraceCurveStroke(r->ctx, dialog, y, x);
      ApplyCurveStroke(r->ctx);
      ClearCurveStroke(r->ctx);
      if (g.State.StrokeActive == 1) {
        // Only the columns around the new segment are drawn again.
        LONG spans[3][2];
        const int n = FftEditorMoveSpans(g.Layout.left, g.Layout.right, g.State.StrokeSegmentStart,
                                         g.State.StrokeSegmentEnd, static_cast<LONG>(g.Scale.VisibleBins),
                                         g.Settings.Freq_lin_vs_log, spans);
        for (int i = 0; i < n; ++i) PaintGraph(dialog, *r, spans[i][0], spans[i][1]);
      }
      TraceCurveStroke(r->ctx, dialog, y, x);
      r->st.curveChanged = 1;
      return TRUE;
    }
    case WM_LBUTTONUP: {
      if (!r || r->ctx->FrameSetup->EditorSwitch != 1 || !r->ctx->EffectGraph) return FALSE;
      const LONG x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
      SyncContextGraph(*r);
      GraphButtonUp(r->ctx, dialog, x, y);
      // The moves redrew single spans, so the whole graph is drawn once when the button is
      // released.
      PaintGraph(dialog, *r);
      return TRUE;
    }
    case WM_COMMAND:
      return r ? Command(dialog, *r, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int RunFftFilterEditor(TDspEngineContext* ctx) {
  if (!ctx || !ctx->Params) return -1;
  RegisterTemplate();
  EditorRun run;
  run.ctx = ctx;
  run.p = ctx->Params;
  // DialogBoxParam returns after the dialog has ended, so the pointer to the local run stays valid
  // for the whole session. A dialog that could not be created ends in -1, the same answer as a
  // missing context.
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_FFT_EDITOR), nullptr, EditorProc,
                                   reinterpret_cast<LPARAM>(&run));
  if (r == IDOK) return 1;
  if (r == IDCANCEL) return 2;
  return -1;
}
