// The editor objects a DSP context links to: the noise-reduction editor
// (CDSP1, with its noise-print list), the shared dehisser / FFT-filter
// editor (CDSP9), the old dynamics editor (CCOMPRVEXOLD) and the multiband
// stereo enhancer editor (CDSP10). Each holds its links (project, context)
// and runs modally through RunDspEditorDialog. The dialogs' own pages are
// not part of this build: a run answers the result that the test hook
// sets, -1 (the dialog could not be created) by default.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

class TDspEngineContext;
struct ProjektInfo;

// The variant of the shared dehisser / FFT-filter editor.
enum : LONG { DSP9_DEHISSER = 2156, DSP9_FFT_FILTER = 2157, DSP9_OFFLINE_DEHISSER = 1564 };
extern LONG g_Dsp9Variant;

// Runs an editor dialog modally: its result (1 for OK).
int RunDspEditorDialog(LONG dialogId);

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
  TDspEngineContext* m_Context = nullptr;
  ProjektInfo* m_Project = nullptr;
  ProjektInfo* m_NoisePrintProject = nullptr;
  CComboBoxList m_NoisePrints;

  void InitNoiseEditorState();
  void SelectNoisePrintInList();
  void CommitNoiseSettings() {}
  void CancelNoiseSettings() {}
  // Loads the selected noise print into the context's denoiser: its name and
  // its three curves. False when nothing is selected or there is no denoiser.
  bool LoadSelectedNoisePrint();
  int ReleaseNoisePrintSample();
  void SetReductionBypass(int on);
  bool IsRemovedNoiseOnly();
  void SetRemovedNoiseFlag(int on);
  int DoModal() { return RunDspEditorDialog(200); }
};

class CDSP9 {
 public:
  ProjektInfo* m_Project = nullptr;
  ProjektInfo* m_Project2 = nullptr;
  TDspEngineContext* m_Context = nullptr;
  int DoModal() { return RunDspEditorDialog(g_Dsp9Variant); }
};

class CCOMPRVEXOLD {
 public:
  ProjektInfo* m_Project = nullptr;
  TDspEngineContext* m_Context = nullptr;
  int DoModal() { return RunDspEditorDialog(169); }
};

class CDSP10 {
 public:
  ProjektInfo* m_Project = nullptr;
  TDspEngineContext* m_Context = nullptr;
  int DoModal() { return RunDspEditorDialog(2300); }
};

namespace trelvo::test {
// Every editor run answers `result` and records its dialog id.
void SetDspEditorResult(int result);
LONG LastDspEditorDialog();
}  // namespace trelvo::test
