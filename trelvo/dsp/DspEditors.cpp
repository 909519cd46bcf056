#include "trelvo/dsp/DspEditors.h"

#include <cmath>
#include <cstring>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspParams.h"

LONG g_Dsp9Variant = DSP9_OFFLINE_DEHISSER;

namespace {

int g_editorResult = -1;
LONG g_lastDialog = 0;

constexpr const char* kBuiltInPrints[] = {"Buzz_50Hz_Bright_1", "Buzz_60Hz_Bright_1", "Hiss_Tape", "Hum_50Hz",
                                          "Hum_60Hz"};

}  // namespace

int RunDspEditorDialog(LONG dialogId) {
  g_lastDialog = dialogId;
  return g_editorResult;
}

namespace trelvo::test {
void SetDspEditorResult(int result) { g_editorResult = result; }
LONG LastDspEditorDialog() { return g_lastDialog; }
}  // namespace trelvo::test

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

void CDSP1::InitNoiseEditorState() {
  m_NoisePrints.Clear();
  for (LONG i = 0; i < BuiltInNoisePrintCount(); ++i) m_NoisePrints.Add(kBuiltInPrints[i]);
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

bool CDSP1::LoadSelectedNoisePrint() {
  if (!m_Context || !m_Context->DenoiserEffect) return false;
  const LONG sel = m_NoisePrints.GetSelection();
  const char* name = m_NoisePrints.GetNameAt(sel);
  if (!name || sel >= BuiltInNoisePrintCount()) return false;  // the captured print stays as it is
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

int CDSP1::ReleaseNoisePrintSample() {
  if (!m_NoisePrintProject) return 0;
  m_NoisePrintProject = nullptr;
  SelectNoisePrintInList();
  return 1;
}

void CDSP1::SetReductionBypass(int on) {
  if (m_Context && m_Context->Params) m_Context->Params->DspSetDenoiserParam("bypflag", on == 0 ? 1.0f : 0.0f);
}

bool CDSP1::IsRemovedNoiseOnly() {
  return m_Context && m_Context->Params && m_Context->Params->DspGetDenoiserParam("inversflag") != 0.0f;
}

void CDSP1::SetRemovedNoiseFlag(int on) {
  if (m_Context && m_Context->Params) m_Context->Params->DspSetDenoiserParam("inversflag", on ? 1.0f : 0.0f);
}
