#include "trelvo/dsp/DspEditors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/dehiss/FftFilterEditor.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/WaveOutput.h"

LONG g_Dsp9Variant = DSP9_OFFLINE_DEHISSER;

namespace {

constexpr const char* kBuiltInPrints[] = {"Buzz_50Hz_Bright_1", "Buzz_60Hz_Bright_1", "Hiss_Tape", "Hum_50Hz",
                                          "Hum_60Hz"};

}  // namespace

void CComboBoxList::CopyList(const CComboBoxList& source) {
  names_ = source.names_;
  selection_ = source.selection_;
}
const char* CComboBoxList::GetNameAt(LONG position) const {
  return position >= 0 && position < GetCount() ? names_[static_cast<size_t>(position)].c_str() : nullptr;
}
LONG CComboBoxList::SetSelection(LONG position) {
  if (position < 0 || position >= GetCount()) return -1;
  selection_ = position;
  return position;
}
void CComboBoxList::Add(const char* name) { names_.emplace_back(name ? name : ""); }
void CComboBoxList::Clear() {
  names_.clear();
  selection_ = -1;
}

LONG BuiltInNoisePrintCount() { return static_cast<LONG>(sizeof kBuiltInPrints / sizeof kBuiltInPrints[0]); }
const char* BuiltInNoisePrintName(LONG index) {
  return index >= 0 && index < BuiltInNoisePrintCount() ? kBuiltInPrints[index] : nullptr;
}

// The built-in prints are made from their description: a floor that falls
// towards high frequencies (bright prints fall less), plus the harmonics of
// a mains frequency (buzz and hum), on the scale of the spectral kernel's
// frames (16-bit samples, 2048-point frames at 44.1 kHz).
bool FillNoisePrint(LONG index, float* spectrum, float* analysis) {
  if (index < 0 || index >= BuiltInNoisePrintCount()) return false;
  const char* name = kBuiltInPrints[index];
  const bool bright = std::strstr(name, "Bright") || std::strstr(name, "Hiss");
  const float mains = std::strstr(name, "60Hz") ? 60.0f : (std::strstr(name, "50Hz") ? 50.0f : 0.0f);
  const int harmonics = std::strstr(name, "Buzz") ? 20 : 3;
  for (int k = 0; k < 1024; ++k) {
    const float f = k * 44100.0f / 2048.0f;
    float v = 300.0f / std::sqrt(1.0f + f / (bright ? 8000.0f : 1500.0f));
    if (mains > 0.0f)
      for (int h = 1; h <= harmonics; ++h)
        if (std::fabs(f - h * mains) < 21.6f) v += 3000.0f / h;
    if (spectrum) spectrum[k] = v;
    if (analysis) analysis[k] = v;
  }
  return true;
}

void FillDefaultNoisePrint(float* spectrum) { FillNoisePrint(0, spectrum, nullptr); }
void FillDefaultNoiseAnalysis(float* analysis) { FillNoisePrint(0, nullptr, analysis); }

std::string CDSP1::NoisePrintFolder() const {
  std::string base = m_SampleFolder;
  if (base.empty()) {
    char module[260] = {};
    GetModuleFileName(nullptr, module, sizeof module);
    base = module;
    const size_t cut = base.find_last_of("/\\");
    base = cut == std::string::npos ? "." : base.substr(0, cut);
  }
  return base + "/" + kNoisePrintFolder;
}

void CDSP1::InitNoiseEditorState() {
  m_NoisePrints.Clear();
  for (LONG i = 0; i < BuiltInNoisePrintCount(); ++i) m_NoisePrints.Add(kBuiltInPrints[i]);
  // The stored samples, by name; names that stand for another entry are left out.
  std::vector<std::string> stored;
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile((NoisePrintFolder() + "/*.wav").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name.size() <= 4 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      name.resize(name.size() - 4);
      bool clash = name == "NoisePrint";
      for (LONG i = 0; i < BuiltInNoisePrintCount(); ++i) clash = clash || name == kBuiltInPrints[i];
      if (!clash) stored.push_back(name);
    } while (FindNextFile(find, &found));
    FindClose(find);
  }
  std::sort(stored.begin(), stored.end());
  for (const std::string& name : stored) m_NoisePrints.Add(name.c_str());
  m_NoisePrints.Add("NoisePrint");
}

void CDSP1::SelectNoisePrintInList() {
  if (!m_Context || !m_Context->Params) return;
  char name[256] = {};
  m_Context->Params->DspGetNoisePrintName("NoisePrintName", name);
  for (LONG i = 0; i < m_NoisePrints.GetCount(); ++i)
    if (std::strcmp(m_NoisePrints.GetNameAt(i), name) == 0) {
      m_NoisePrints.SetSelection(i);
      return;
    }
  for (LONG i = 0; i < m_NoisePrints.GetCount(); ++i)
    if (std::strcmp(m_NoisePrints.GetNameAt(i), "NoisePrint") == 0) m_NoisePrints.SetSelection(i);
}

namespace {

// The 16-bit PCM samples (one or two channels) of a WAV file, at most
// `maxFrames` frames; false for anything else or a damaged file.
bool ReadNoiseWav(const std::string& path, LONG maxFrames, std::vector<float>* samples, LONG* channels, LONG* rate) {
  HANDLE f = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(f, nullptr);
  std::vector<BYTE> image(size == INVALID_FILE_SIZE ? 0 : size);
  DWORD got = 0;
  const bool read = !image.empty() && ReadFile(f, image.data(), size, &got, nullptr) && got == size;
  CloseHandle(f);
  if (!read || size < 12 || std::memcmp(image.data(), "RIFF", 4) != 0 || std::memcmp(image.data() + 8, "WAVE", 4) != 0)
    return false;
  auto word = [&](size_t at) { return static_cast<DWORD>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 | image[at + 3] << 24); };
  auto half = [&](size_t at) { return static_cast<WORD>(image[at] | image[at + 1] << 8); };
  LONG ch = 0, bits = 0;
  for (size_t at = 12; at + 8 <= image.size();) {
    const DWORD bytes = word(at + 4);
    const size_t body = at + 8;
    if (bytes > image.size() - body) return false;  // a chunk beyond the file's end
    if (std::memcmp(&image[at], "fmt ", 4) == 0 && bytes >= 16) {
      if (half(body) != 1) return false;  // PCM only
      ch = half(body + 2);
      *rate = static_cast<LONG>(word(body + 4));
      bits = half(body + 14);
    } else if (std::memcmp(&image[at], "data", 4) == 0) {
      if ((ch != 1 && ch != 2) || bits != 16) return false;
      const LONG frames = static_cast<LONG>(std::min<DWORD>(bytes / (2u * ch), static_cast<DWORD>(maxFrames)));
      if (frames <= 0) return false;
      samples->resize(static_cast<size_t>(frames) * ch);
      for (size_t i = 0; i < samples->size(); ++i) (*samples)[i] = static_cast<float>(static_cast<SHORT>(half(body + 2 * i)));
      *channels = ch;
      return true;
    }
    at = body + bytes + (bytes & 1);
  }
  return false;
}

}  // namespace

bool CDSP1::LoadSelectedNoisePrint() {
  if (!m_Context || !m_Context->DenoiserEffect) return false;
  const LONG sel = m_NoisePrints.GetSelection();
  const char* name = m_NoisePrints.GetNameAt(sel);
  if (!name || std::strcmp(name, "NoisePrint") == 0) return false;  // the captured print stays as it is
  if (sel >= BuiltInNoisePrintCount()) {
    // A stored sample: analysed afresh.
    std::vector<float> samples;
    LONG channels = 0, rate = 0;
    if (!ReadNoiseWav(NoisePrintFolder() + "/" + name + ".wav", kNoisePrintMaxLength, &samples, &channels, &rate))
      return false;
    TNoisePrintScan* scan = TNoisePrintScan::Create(m_Context->DenoiserEffect);
    if (!scan) return false;
    scan->Prepare();
    const bool ok = scan->Run(samples.data(), static_cast<LONG>(samples.size()) / channels, channels, rate);
    TNoisePrintScan::Free(scan);
    if (ok) m_Context->Params->DspSetNoisePrintName("NoisePrintName", name);
    return ok;
  }
  float curve[1024];
  float analysis[1024];
  FillNoisePrint(sel, curve, analysis);
  CAudioEffect* e = m_Context->DenoiserEffect;
  for (LONG k = 0; k < 1024; ++k) {
    e->SetParameterValueById(1000 + k, curve[k], 0, 0);
    e->SetParameterValueById(3000 + k, curve[k], 0, 0);
    e->SetParameterValueById(5000 + k, analysis[k], 0, 0);
  }
  m_Context->Params->DspSetNoisePrintName("NoisePrintName", name);
  return true;
}

bool CDSP1::HasNoisePrintSample() {
  // The sample is an open project like any other: closing all projects may
  // have closed it.
  if (m_NoisePrintProject && !IsValidWaveProject(m_NoisePrintProject)) m_NoisePrintProject = nullptr;
  return m_NoisePrintProject != nullptr;
}

int CDSP1::ReleaseNoisePrintSample() {
  if (!HasNoisePrintSample()) return 0;
  ProjektInfo* sample = m_NoisePrintProject;
  m_NoisePrintProject = nullptr;
  for (LONG i = 0; i < m_NoisePrints.GetCount(); ++i)
    if (std::strcmp(m_NoisePrints.GetNameAt(i), "NoisePrint") == 0) m_NoisePrints.SetSelection(i);
  return static_cast<int>(CloseProject(sample));
}

CDSP1::~CDSP1() {
  if (HasNoisePrintSample()) CloseProject(m_NoisePrintProject);
}

void CDSP1::CommitNoiseSettings() { ActivateProject(m_Project, 0x1); }
void CDSP1::CancelNoiseSettings() { ActivateProject(m_Project, 0x1); }

void CDSP1::SetReductionBypass(int on) {
  if (m_Context && m_Context->Params) m_Context->Params->DspSetDenoiserParam("bypflag", on == 0 ? 1.0f : 0.0f);
}

bool CDSP1::IsRemovedNoiseOnly() {
  return m_Context && m_Context->Params && m_Context->Params->DspGetDenoiserParam("inversflag") != 0.0f;
}

void CDSP1::SetRemovedNoiseFlag(int on) {
  ActivateProject(m_Project, 0x1);
  if (m_Context && m_Context->Params) m_Context->Params->DspSetDenoiserParam("inversflag", on ? 1.0f : 0.0f);
}

// ---- Noise-print capture ----------------------------------------------------------------------------

LONG NoisePrintSampleLength(BOOL autoLength, float length) {
  if (autoLength) return kNoisePrintAutoLength;
  const double n = static_cast<double>(length) * 4.41;
  if (!(n >= kNoisePrintMinLength)) return kNoisePrintMinLength;  // also for a NaN
  if (n > kNoisePrintMaxLength) return kNoisePrintMaxLength;
  return static_cast<LONG>(n);
}

namespace {

// A RAM wave project of 16-bit frames (one or two channels interleaved).
ProjektInfo* MakeSampleProject(const std::vector<float>& samples, LONG channels, LONG rate) {
  const LONG frames = static_cast<LONG>(samples.size() / static_cast<size_t>(channels));
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = rate;
  params.pp_Sample.sp_Length = frames;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | (channels == 2 ? SI_STEREO : SI_ONE_CHANNEL);
  std::snprintf(params.pp_Name, sizeof params.pp_Name, "NoisePrint");
  ProjektInfo* p = CreateProjekt(&params);
  if (!p) return nullptr;
  p->pi_Rate = rate;
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  VPointer* w = si ? CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0) : nullptr;
  if (!w) {
    DeleteProjekt(p);
    return nullptr;
  }
  const LONGLONG n = std::min<LONGLONG>(si->si_Length, static_cast<LONGLONG>(samples.size()));
  for (LONGLONG i = 0; i < n; ++i) WriteSample(w, samples[static_cast<size_t>(i)]);
  FreeVPointer(w, __FILE__, __LINE__);
  return p;
}

}  // namespace

bool CDSP1::CaptureNoisePrint() {
  ProjektInfo* p = m_Project;
  if (!p || p->pi_Type != PROJECT_WAVE || !m_Context || !m_Context->DenoiserEffect || !m_Context->Params) return false;
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!si) return false;
  const LONG channels = si->si_Channels == 2 ? 2 : 1;
  const LONGLONG available = si->si_Length / channels;
  const RangeInfo& r = p->pi_RangeInfo;
  LONGLONG start = std::max<LONG>(0, std::min(r.ri_Left, r.ri_Right));
  if (start >= available) start = 0;
  TDspParamAccessor* a = m_Context->Params;
  const LONG wanted = NoisePrintSampleLength(a->DspGetDenoiserParam("AutoLengthFlag") != 0.0f,
                                             a->DspGetDenoiserParam("Length"));
  const LONG frames = static_cast<LONG>(std::min<LONGLONG>(wanted, available - start));
  if (frames <= 0) return false;
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  VPointer* rp = CreatePointer(si, start * channels, 0, __FILE__, __LINE__, 0);
  if (!rp) return false;
  for (float& v : samples) v = static_cast<float>(ReadSample16(rp));
  FreeVPointer(rp, __FILE__, __LINE__);
  const LONG rate = p->pi_Rate > 0 ? p->pi_Rate : 44100;
  TNoisePrintScan* scan = TNoisePrintScan::Create(m_Context->DenoiserEffect);
  if (!scan) return false;
  scan->Prepare();
  const bool ok = scan->Run(samples.data(), frames, channels, rate);
  TNoisePrintScan::Free(scan);
  if (!ok) return false;
  // The editor's own curve is renewed for its graph.
  DspFreeNoiseCurve(m_Context);
  DspAllocNoiseCurve(m_Context);
  a->DspSetNoisePrintName("NoisePrintName", "NoisePrint");
  if (HasNoisePrintSample()) CloseProject(m_NoisePrintProject);
  m_NoisePrintProject = MakeSampleProject(samples, channels, rate);
  SelectNoisePrintInList();
  DspFreeNoiseCurve(m_Context);
  return true;
}

std::string CDSP1::StoreNoisePrintSample() {
  if (!HasNoisePrintSample()) return "";
  const std::string dir = NoisePrintFolder();
  CreateDirectory(dir.c_str(), nullptr);
  // The first free name: an earlier print is never overwritten.
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "NoisePrint%d.wav", n);
    const std::string path = dir + "/" + name;
    if (GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    return SaveWaveProjectAsWav(path.c_str(), m_NoisePrintProject) == 1 ? path : "";
  }
  return "";
}

bool CDSP1::PlayNoisePrintSample() {
  if (!HasNoisePrintSample()) return false;
  PreviewPlayToggle(m_NoisePrintProject, 1);
  return true;
}

// ---- The noise-print graph ---------------------------------------------------------------------------

// The graph's rectangle lives in the first four words of the context's
// graph layout block.
void CDSP1::LayoutNoiseGraph(const RECT* rect) {
  if (!m_Context || !m_Context->GraphLayout || !rect) return;
  LONG* w = m_Context->GraphLayout->Words;
  w[0] = rect->left;
  w[1] = rect->top;
  w[2] = rect->right;
  w[3] = rect->bottom;
}

namespace {
constexpr COLORREF kGraphBackground = RGB(16, 24, 40);
constexpr COLORREF kGraphGrid = RGB(48, 64, 96);
constexpr COLORREF kGraphCurve = RGB(60, 230, 90);
// The level range the graph shows, in dB against the scale value.
constexpr float kGraphTopDb = 40.0f, kGraphBottomDb = -60.0f;
}  // namespace

void CDSP1::DrawNoiseGraph(LONG left, LONG right, HDC dc, LONG fftSize, float scale, LONG) {
  if (!dc || !m_Context || !m_Context->GraphLayout || !m_Context->Params || right <= left) return;
  const LONG* w = m_Context->GraphLayout->Words;
  const LONG top = w[1], bottom = w[3];
  if (bottom <= top) return;
  const RECT area{left, top, right, bottom};
  HBRUSH back = CreateSolidBrush(kGraphBackground);
  FillRect(dc, &area, back);
  DeleteObject(back);
  HPEN grid = CreatePen(PS_SOLID, 1, kGraphGrid);
  HGDIOBJ old = SelectObject(dc, grid);
  // A line every 20 dB.
  for (float db = kGraphTopDb; db >= kGraphBottomDb; db -= 20.0f) {
    const LONG y = top + static_cast<LONG>((kGraphTopDb - db) / (kGraphTopDb - kGraphBottomDb) * (bottom - top - 1));
    MoveToEx(dc, left, y, nullptr);
    LineTo(dc, right, y);
  }
  const float* curve = m_Context->Params->DspGetFloatBuffer("NBQKanal1");
  HPEN pen = CreatePen(PS_SOLID, 1, kGraphCurve);
  SelectObject(dc, pen);
  const LONG bins = std::clamp<LONG>(fftSize / 2, 2, 1024);
  if (curve && scale > 0.0f) {
    std::vector<POINT> points;
    points.reserve(static_cast<size_t>(right - left));
    for (LONG x = left; x < right; ++x) {
      // Log frequency: bin 1 at the left edge, the last bin at the right.
      const double t = static_cast<double>(x - left) / std::max<LONG>(1, right - left - 1);
      const LONG bin = std::clamp<LONG>(static_cast<LONG>(std::lround(std::pow(static_cast<double>(bins - 1), t))), 1, bins - 1);
      const float v = std::max(curve[bin], 1e-6f);
      const float db = std::clamp(20.0f * std::log10(v / scale), kGraphBottomDb, kGraphTopDb);
      const LONG y = top + static_cast<LONG>((kGraphTopDb - db) / (kGraphTopDb - kGraphBottomDb) * (bottom - top - 1));
      points.push_back({x, y});
    }
    if (!points.empty()) Polyline(dc, points.data(), static_cast<int>(points.size()));
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  DeleteObject(grid);
}

// ---- The dialogs -------------------------------------------------------------------------------------

namespace {

// One edited value: its label, how it is read and how it is written.
struct EditorField {
  const char* label;
  std::function<float()> get;
  std::function<void(float)> set;
};

enum EditorKind { EDITOR_PLAIN, EDITOR_NOISE };

struct EditorRun {
  EditorKind kind = EDITOR_PLAIN;
  std::vector<EditorField> fields;
  CDSP1* noise = nullptr;
  CAudioEffect* effect = nullptr;  // brought up to date after OK
};

constexpr short kFieldTop = 8, kFieldStep = 16, kLabelWidth = 110, kEditWidth = 60;
// Where the noise editor draws its graph, in dialog units.
constexpr RECT kGraphUnits{8, 28, 322, 108};

RECT GraphRect(HWND dialog) {
  RECT r = kGraphUnits;
  MapDialogRect(dialog, &r);
  return r;
}

// The template of a dialog: a label and an edit per field, for the noise
// editor its noise-print list, buttons, switches and graph, then OK and
// Cancel.
void RegisterEditorTemplate(LONG id, const char* caption, size_t fields, EditorKind kind) {
  static std::mutex lock;
  static std::vector<LONG> done;
  std::lock_guard<std::mutex> guard(lock);
  if (std::find(done.begin(), done.end(), id) != done.end()) return;
  done.push_back(id);
  const short width = kind == EDITOR_NOISE ? 330 : 200;
  short y = kFieldTop;
  host::DialogResource d = host::MakeDialogResource(static_cast<int>(id), caption, host::kModalDialogStyle, width, 0);
  if (kind == EDITOR_NOISE) {
    d.items.push_back({"STATIC", "Noise print:", -1, 8, static_cast<short>(y + 2), 50, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"COMBOBOX", "", IDC_NR_PRINTS, 60, y, 140, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Learn", IDC_NR_LEARN, 208, y, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Save", IDC_NR_SAVE, 268, y, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + 20);
    // The graph is drawn by the dialog itself into kGraphUnits.
    y = static_cast<short>(y + 86);
    d.items.push_back({"BUTTON", "Noise reduction on", IDC_NR_ON, 8, y, 100, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Removed noise only", IDC_NR_REMOVED, 112, y, 100, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Play", IDC_NR_PLAY, 216, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Preview", IDC_NR_PREVIEW, 272, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + 20);
  }
  for (size_t i = 0; i < fields; ++i) {
    const int n = static_cast<int>(i);
    d.items.push_back({"STATIC", "", IDC_DSP_FIRST_LABEL + n, 8, static_cast<short>(y + 2), kLabelWidth, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_DSP_FIRST_FIELD + n, static_cast<short>(12 + kLabelWidth), y, kEditWidth, 12,
                       ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + kFieldStep);
  }
  y = static_cast<short>(y + 6);
  d.items.push_back({"BUTTON", "OK", IDOK, static_cast<short>(width - 116), y, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
  d.items.push_back({"BUTTON", "Cancel", IDCANCEL, static_cast<short>(width - 58), y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
  d.cy = static_cast<short>(y + 22);
  host::RegisterDialog(nullptr, d);
}

void ShowValue(HWND dialog, int id, float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  SetDlgItemText(dialog, id, text);
}

void FillNoiseControls(HWND dialog, CDSP1* e) {
  SendDlgItemMessage(dialog, IDC_NR_PRINTS, CB_RESETCONTENT, 0, 0);
  for (LONG i = 0; i < e->m_NoisePrints.GetCount(); ++i)
    SendDlgItemMessage(dialog, IDC_NR_PRINTS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->m_NoisePrints.GetNameAt(i)));
  SendDlgItemMessage(dialog, IDC_NR_PRINTS, CB_SETCURSEL, static_cast<WPARAM>(e->m_NoisePrints.GetSelection()), 0);
  TDspParamAccessor* a = e->m_Context->Params;
  CheckDlgButton(dialog, IDC_NR_ON, a->DspGetDenoiserParam("bypflag") == 0.0f ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_NR_REMOVED, e->IsRemovedNoiseOnly() ? BST_CHECKED : BST_UNCHECKED);
}

void RedrawGraph(HWND dialog) {
  const RECT r = GraphRect(dialog);
  InvalidateRect(dialog, &r, FALSE);
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* run = reinterpret_cast<EditorRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      run = reinterpret_cast<EditorRun*>(lParam);
      for (size_t i = 0; i < run->fields.size(); ++i) {
        SetDlgItemText(dialog, IDC_DSP_FIRST_LABEL + static_cast<int>(i), run->fields[i].label);
        ShowValue(dialog, IDC_DSP_FIRST_FIELD + static_cast<int>(i), run->fields[i].get());
      }
      if (run->kind == EDITOR_NOISE) FillNoiseControls(dialog, run->noise);
      return TRUE;
    }
    case WM_PAINT: {
      if (!run || run->kind != EDITOR_NOISE) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      const RECT r = GraphRect(dialog);
      run->noise->LayoutNoiseGraph(&r);
      run->noise->DrawNoiseGraph(r.left, r.right, dc, 2048, 5000.0f, 1);
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        for (size_t i = 0; i < run->fields.size(); ++i) {
          char text[64] = {};
          GetDlgItemText(dialog, IDC_DSP_FIRST_FIELD + static_cast<int>(i), text, sizeof text);
          char* end = nullptr;
          const float v = std::strtof(text, &end);
          // A field that holds no number keeps its value.
          if (end != text && std::isfinite(v)) run->fields[i].set(v);
        }
        // A playing effect takes the new values at its next buffer.
        if (run->effect && run->effect->CheckOn(0)) run->effect->UpdateCoefficients(-1);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (!run || run->kind != EDITOR_NOISE) return FALSE;
      CDSP1* e = run->noise;
      if (id == IDC_NR_PRINTS && HIWORD(wParam) == CBN_SELCHANGE) {
        e->m_NoisePrints.SetSelection(static_cast<LONG>(SendDlgItemMessage(dialog, IDC_NR_PRINTS, CB_GETCURSEL, 0, 0)));
        e->LoadSelectedNoisePrint();
        RedrawGraph(dialog);
      } else if (id == IDC_NR_LEARN) {
        if (e->CaptureNoisePrint()) FillNoiseControls(dialog, e);
        RedrawGraph(dialog);
      } else if (id == IDC_NR_SAVE) {
        e->StoreNoisePrintSample();
      } else if (id == IDC_NR_PLAY || id == IDC_NR_PREVIEW) {
        e->PlayNoisePrintSample();
      } else if (id == IDC_NR_ON) {
        e->SetReductionBypass(IsDlgButtonChecked(dialog, IDC_NR_ON) == BST_CHECKED);
      } else if (id == IDC_NR_REMOVED) {
        e->SetRemovedNoiseFlag(IsDlgButtonChecked(dialog, IDC_NR_REMOVED) == BST_CHECKED);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Runs one editor: 1 OK, 2 Cancel, -1 when the dialog could not be shown.
int RunEditor(LONG id, const char* caption, EditorRun& run) {
  RegisterEditorTemplate(id, caption, run.fields.size(), run.kind);
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(id), nullptr, EditorProc,
                                   reinterpret_cast<LPARAM>(&run));
  if (r == IDOK) return 1;
  if (r == IDCANCEL) return 2;
  return -1;
}

EditorField DenoiserField(TDspParamAccessor* a, const char* label, const char* name) {
  return {label, [a, name] { return a->DspGetDenoiserParam(name); }, [a, name](float v) { a->DspSetDenoiserParam(name, v); }};
}
EditorField DehisserField(TDspParamAccessor* a, const char* label, const char* name) {
  return {label, [a, name] { return a->DspGetDehisserParam(name); }, [a, name](float v) { a->DspSetDehisserParam(name, v); }};
}
EditorField FilterField(TDspParamAccessor* a, const char* label, LONG id) {
  return {label, [a, id] { return a->DspGetFftFilterParamById(id); },
          [a, id](float v) { a->DspSetFftFilterParamById(id, v, 0); }};
}

}  // namespace

int CDSP1::DoModal() {
  if (!m_Context || !m_Context->Params) return -1;
  TDspParamAccessor* a = m_Context->Params;
  EditorRun run;
  run.kind = EDITOR_NOISE;
  run.noise = this;
  run.effect = m_Context->DenoiserEffect;
  if (m_NoisePrints.GetCount() == 0) InitNoiseEditorState();
  SelectNoisePrintInList();
  run.fields = {DenoiserField(a, "Reduction strength", "ampfaktor"), DenoiserField(a, "Noise level", "mix"),
                DenoiserField(a, "Sample length", "Length"), DenoiserField(a, "Auto length (0/1)", "AutoLengthFlag")};
  const int r = RunEditor(IDD_NOISE_REDUCTION, "Noise Reduction", run);
  if (r == 1)
    CommitNoiseSettings();
  else
    CancelNoiseSettings();
  return r;
}

int CDSP9::DoModal() {
  if (!m_Context || !m_Context->Params) return -1;
  TDspParamAccessor* a = m_Context->Params;
  EditorRun run;
  const LONG variant = g_Dsp9Variant;
  if (variant == DSP9_FFT_FILTER) return RunFftFilterEditor(m_Context);
  run.effect = variant == DSP9_FFT_FILTER ? m_Context->FftFilterEffect : m_Context->DehisserEffect;
  if (variant == DSP9_FFT_FILTER)
    run.fields = {FilterField(a, "Volume (dB)", 7), FilterField(a, "Filter scale", 18)};
  else
    run.fields = {DehisserField(a, "Reduction strength", "ampfaktor"), DehisserField(a, "Noise level", "mix")};
  const char* caption = variant == DSP9_FFT_FILTER ? "FFT Filter Realtime" : (variant == DSP9_DEHISSER ? "Dehisser" : "Dehisser ");
  return RunEditor(variant, caption, run);
}


