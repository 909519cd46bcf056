// The editor objects a DSP context links to: the noise-reduction editor
// (CDSP1, with its noise-print list, its noise-print capture from the
// project's audio and its noise-print graph), the shared dehisser /
// FFT-filter editor (CDSP9), the old dynamics editor (CCOMPRVEXOLD) and the
// multiband stereo enhancer editor (CDSP10). Each runs modally as a dialog
// whose fields show the context's named parameters; OK writes the fields
// back, Cancel leaves the parameters as they were. A run answers the
// dialog's result: 1 for OK, 2 for Cancel, -1 when it could not be shown.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/kernel/Sync.h"
#include "trelvo/dsp/EnhancerPresets.h"
#include "trelvo/dsp/noise/DenoiserPresets.h"
#include "trelvo/dsp/spectral/EffectGraph.h"

class TDspEngineContext;
struct ProjektInfo;

// The variant of the shared dehisser / FFT-filter editor.
enum : LONG { DSP9_DEHISSER = 2156, DSP9_FFT_FILTER = 2157, DSP9_OFFLINE_DEHISSER = 1564 };
extern LONG g_Dsp9Variant;

// The editors' dialog numbers and the ids of their controls.
enum : LONG { IDD_NOISE_REDUCTION = 200, IDD_DYNAMICS_OLD = 169, IDD_MULTIBAND_ENHANCER = 1565 };
enum : int {
  IDC_DSP_FIRST_FIELD = 1700,  // the edit of field i is 1700 + i, its label 1730 + i
  IDC_DSP_FIRST_LABEL = 1730,
};
// The denoiser editor's switches ("bypflag", "SubBassFilterFlag",
// "inversflag") and its preset buttons.
enum : int { IDC_NR_BYPASS = 500, IDC_NR_SUBBASS = 501, IDC_NR_INVERSE = 502 };
enum : int { IDC_NR_PRESET_SAVE = 389, IDC_NR_PRESET_LOAD = 483 };
// The noise print controls of dialog 200: the list, capture ("Reset"), save
// (captioned "&Pre&view"), play, and playing the captured noise.
enum : int { IDC_NR_PRINTS = 251, IDC_NR_CAPTURE = 471, IDC_NR_SAVE = 189, IDC_NR_PLAY = 326, IDC_NR_PLAY_CAPTURED = 490 };
// Opens the denoiser's advanced settings.
enum : int { IDC_NR_SETTINGS = 1009 };
// The folder of the stored noise-print samples.
constexpr const char* kNoisePrintFolder = "NoisePrintSamples";
// The captured sample's length: 11025 samples with "AutoLengthFlag", else
// "Length" x 4.41 within these bounds.
constexpr LONG kNoisePrintAutoLength = 11025, kNoisePrintMinLength = 4410, kNoisePrintMaxLength = 110250;
LONG NoisePrintSampleLength(BOOL autoLength, float length);

// A string list that mirrors one combo box. With a dialog attached each
// operation is also sent to the control `id` and the control answers; on
// its own the list answers. The strings are guarded by the list's lock,
// which is never held across a call into the dialog.
class CComboBoxList {
 public:
  CComboBoxList();
  virtual ~CComboBoxList();
  CComboBoxList(const CComboBoxList&) = delete;
  CComboBoxList& operator=(const CComboBoxList&) = delete;

  // Attaching fills the control with the list's strings and selection.
  void AttachDialog(HWND dialog, int id);
  HWND Dialog() const { return dialog_; }
  LONG GetCurSel(int id);
  // The index when 0 <= index < count, else -1.
  LONG SetCurSel(int id, LONG index);
  // Copies the string at the index (empty when none); its length.
  LONG GetText(int id, LONG index, char* buffer, size_t size);
  // Case-insensitive, from start on (-1: from the first), then from the
  // first up to start; the index or -1.
  LONG FindExact(int id, LONG start, const char* text);
  LONG AddString(int id, const char* text);
  // Removes the first entry equal to the text (case ignored); its index or -1.
  LONG DeleteString(int id, const char* text);
  // The list's own string at the index, or "" past the end (a copy).
  std::string GetAt(LONG index);
  LONG GetCount();
  void Clear();
  void Assign(CComboBoxList& other);

 private:
  LONG selection_ = -1;
  std::vector<std::string> strings_;
  HWND dialog_ = nullptr;
  CRITICAL_SECTION lock_;
};

// The built-in print of a new denoiser: the channel magnitudes (1024
// floats, a mains buzz) and its display spectrum.
constexpr const char* kBuiltInNoisePrintName = "Buzz_50Hz_Bright_1";
void FillDefaultNoisePrint(float* spectrum);
void FillDefaultNoiseAnalysis(float* analysis);

// The noise sample opened last: its project (or none) and its name.
struct NoiseSampleRecord {
  ProjektInfo* project = nullptr;
  std::string name;
};
extern NoiseSampleRecord currentNoiseSample;

class CDSP1 {
 public:
  CDSP1() = default;
  ~CDSP1();
  CDSP1(const CDSP1&) = delete;
  CDSP1& operator=(const CDSP1&) = delete;
  TDspEngineContext* m_Context = nullptr;
  ProjektInfo* m_Project = nullptr;
  // The captured noise ("NoiseSample" titled "NoisePrint") and the sample
  // project of the current print (either may be none).
  ProjektInfo* m_CapturedNoise = nullptr;
  ProjektInfo* m_SampleProject = nullptr;
  CComboBoxList m_NoisePrints;
  LONG m_Selection = 0;
  // The folder the samples folder lives in: the program's folder while empty.
  std::string m_SampleFolder;
  std::string NoisePrintFolder() const;

  // The noise print operations.
  void InitNoisePrintList();
  void SelectNoisePrint();
  // 1 when noise was captured into a new project.
  int CaptureNoisePrint();
  // 1 when the save dialog saved the captured noise.
  int SaveNoisePrintSample();
  // 1 when a sample's playback was toggled.
  int PlayNoisePrintSample();
  int PlayCapturedNoise();
  int CloseCapturedNoise();

  void FillNoisePrintList();
  int NoisePrintFileExists(const char* name);
  ProjektInfo* OpenNoisePrintSample();
  ProjektInfo* FindProjectByName(const char* path);
  ProjektInfo* FindNoiseSample();
  void AnalyseNoisePrint();
  void StoreNoisePrint(ProjektInfo* project);
  void ShowStoredNoisePrint();
  void AddNoisePrintEntry(const char* name, LONG* selection);
  bool RemoveNoisePrintEntry(const char* name, LONG* selection);
  void SelectNoisePrintEntry(const char* name, LONG* selection);

  // Keep or drop the settings of a run; both re-activate the project.
  void CommitNoiseSettings();
  void CancelNoiseSettings();
  void SetReductionBypass(int on);
  bool IsRemovedNoiseOnly();
  void SetRemovedNoiseFlag(int on);
  // The noise print view: its layout (colours, label counts, the rectangle
  // of the dialog's control 507, or 0, 10, 0, 10 without it), the area it
  // paints in, and the paint between two x positions: the print's spectrum
  // (or the curve slot the view selects) and the adjusted spectrum, for an
  // FFT of `fftSize`, through the context's graph family.
  void InitNoisePrintView(HWND dialog);
  void LayoutNoiseGraph(const RECT* rect);
  void DrawNoiseGraph(LONG left, LONG right, HDC dc, LONG fftSize, float scale, LONG sw);
  // Repaints the print view of the attached dialog.
  void RepaintNoiseView();
  int DoModal();
  // The advanced settings window over the editor (1 in the flag while it exists).
  HWND m_Advanced = nullptr;
  SHORT m_AdvancedOpen = 0;
  GraphLayout m_PrintLayout;
  bool m_PrintLayoutDone = false;
  const float* NoisePrintViewCurve(LONG selection) const;
  // The presets' rows and strength kept beside the context.
  DenoiserPresetRows m_PresetRows;
  // The playing kernel's live spectra taken on the window's timer, on the
  // print's scale (1024 bins): what enters the denoiser and what comes out.
  // Shown over the print while `m_LiveShown`.
  bool TakeLiveSpectra();
  std::vector<float> m_LiveIn, m_LiveOut;
  bool m_LiveShown = false;

 private:
  void AddNoiseSampleEntry(LONG* selection);
  void WriteSelection();
  void StopOtherPlayback();
};

class CDSP9 {
 public:
  ProjektInfo* m_Project = nullptr;
  ProjektInfo* m_Project2 = nullptr;
  TDspEngineContext* m_Context = nullptr;
  int DoModal();
};

class CCOMPRVEXOLD {
 public:
  ProjektInfo* m_Project = nullptr;
  TDspEngineContext* m_Context = nullptr;
  int DoModal();
};

// The multiband stereo enhancer's editor (EnhancerEditor.cpp); it keeps the
// effect instance's three setups.
class CDSP10 {
 public:
  ProjektInfo* m_Project = nullptr;
  TDspEngineContext* m_Context = nullptr;
  EnhancerSetups m_Setups;
  int DoModal();
};
// The crossover fader mapping (positions 0..340) and the pan gain labels.
LONG EnhancerFreqToFader(float f, float fmin, float fmax);
LONG EnhancerFaderToFreq(LONG position, float fmin, float fmax);
void EnhancerPanGains(float pan, LONG* left, LONG* right);
