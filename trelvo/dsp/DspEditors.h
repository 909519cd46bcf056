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
#include "trelvo/dsp/EnhancerPresets.h"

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
  IDC_NR_PRINTS = 1760,
  IDC_NR_LEARN,
  IDC_NR_SAVE,
  IDC_NR_PLAY,
  IDC_NR_PREVIEW,
  IDC_NR_ON,
  IDC_NR_REMOVED,
};
// The folder of the stored noise-print samples.
constexpr const char* kNoisePrintFolder = "NoisePrintSamples";
// The captured sample's length: 11025 samples with "AutoLengthFlag", else
// "Length" x 4.41 within these bounds.
constexpr LONG kNoisePrintAutoLength = 11025, kNoisePrintMinLength = 4410, kNoisePrintMaxLength = 110250;
LONG NoisePrintSampleLength(BOOL autoLength, float length);

// A list of names with a current selection.
class CComboBoxList {
 public:
  void CopyList(const CComboBoxList& source);
  const char* GetNameAt(LONG position) const;
  LONG GetSelection() const { return selection_; }
  LONG SetSelection(LONG position);
  void Add(const char* name);
  LONG GetCount() const { return static_cast<LONG>(names_.size()); }
  void Clear();

 private:
  std::vector<std::string> names_;
  LONG selection_ = -1;
};

// The names of the noise prints built into the program; the first is the
// default noise print.
LONG BuiltInNoisePrintCount();
const char* BuiltInNoisePrintName(LONG index);
// The stored spectrum (1024 floats) and analysis curve of a built-in noise
// print; false for an index out of range.
bool FillNoisePrint(LONG index, float* spectrum, float* analysis);
void FillDefaultNoisePrint(float* spectrum);
void FillDefaultNoiseAnalysis(float* analysis);

class CDSP1 {
 public:
  CDSP1() = default;
  ~CDSP1();
  CDSP1(const CDSP1&) = delete;
  CDSP1& operator=(const CDSP1&) = delete;
  TDspEngineContext* m_Context = nullptr;
  ProjektInfo* m_Project = nullptr;
  ProjektInfo* m_NoisePrintProject = nullptr;
  CComboBoxList m_NoisePrints;

  // The list: the built-in prints, the stored samples by name, "NoisePrint".
  void InitNoiseEditorState();
  void SelectNoisePrintInList();
  // Keep or drop the settings of a run; both re-activate the project.
  void CommitNoiseSettings();
  void CancelNoiseSettings();
  // Takes a noise print from the audio of the editor's (wave) project at its
  // range start: the denoiser gets its curves and the name "NoisePrint",
  // the editor a sample project holding the audio. False when there is no
  // project, no audio or no denoiser.
  bool CaptureNoisePrint();
  // Writes the sample project as a WAV file into the noise-print folder
  // under a new name; the path, or "" when there is no sample or the write
  // failed.
  std::string StoreNoisePrintSample();
  // The folder of the stored samples: "NoisePrintSamples" under
  // m_SampleFolder, the program's folder while that is empty.
  std::string NoisePrintFolder() const;
  std::string m_SampleFolder;
  // Toggles preview playback of the sample project; false without one.
  bool PlayNoisePrintSample();
  // Whether the sample project is (still) open; forgets one that was closed.
  bool HasNoisePrintSample();
  // Loads the selected noise print into the context's denoiser: its name and
  // its three curves (a stored sample is analysed). False when nothing is
  // selected, "NoisePrint" is, a stored sample cannot be read or there is
  // no denoiser.
  bool LoadSelectedNoisePrint();
  int ReleaseNoisePrintSample();
  void SetReductionBypass(int on);
  bool IsRemovedNoiseOnly();
  void SetRemovedNoiseFlag(int on);
  // The noise-print graph: laid out in a rectangle, drawn between two x
  // positions (the curve of the first channel, in dB against `scale`,
  // over log frequency for an FFT of `fftSize`).
  void LayoutNoiseGraph(const RECT* rect);
  void DrawNoiseGraph(LONG left, LONG right, HDC dc, LONG fftSize, float scale, LONG sw);
  int DoModal();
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
