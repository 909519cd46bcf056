// One editor of the DSP effects as a program on the display the environment
// names: the first argument chooses it ("dynamics", "enhancer", "dehisser",
// "fftfilter", "fftfilter-play", "noise" or "noise-play"). "fftfilter-play" plays a 500 Hz
// and a 5 kHz tone through the effect to the audio device while its editor
// is open. It runs modally on a fresh effect with a short
// wave project as the current one (for the noise editor the project holds
// white noise to learn from); when it ends the program writes the result
// ("result N") and the edited values ("NAME VALUE") to stdout, so that an
// end-to-end test can check what the keys and the mouse did.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/afx/Afx.h"
#include "host/mm/WaveOut.h"
#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/AudioEffects/EffectTypes.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

ProjektInfo* NoiseProject() {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 44100;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::strcpy(params.pp_Name, "noise");
  ProjektInfo* p = CreateProjekt(&params);
  if (!p) return nullptr;
  p->pi_Rate = 44100;
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> noise(-2000.0f, 2000.0f);
  VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  for (LONGLONG i = 0; w && i < si->si_Length; ++i) WriteSample(w, noise(gen));
  if (w) FreeVPointer(w, __FILE__, __LINE__);
  return p;
}

// Two tones through the effect to the audio device, buffer by buffer,
// until `stop` is set; the device is closed when it returns.
void PlayThroughEffect(CAudioEffect* effect, const std::atomic<bool>* stop) {
  constexpr int kFrames = 2048, kBuffers = 4;
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 44100 * 4;
  HWAVEOUT out = nullptr;
  if (waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return;
  effect->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  std::vector<std::vector<SHORT>> data(kBuffers, std::vector<SHORT>(2 * kFrames));
  std::vector<WAVEHDR> headers(kBuffers);
  for (int i = 0; i < kBuffers; ++i) {
    headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
    headers[i].dwBufferLength = 4 * kFrames;
    waveOutPrepareHeader(out, &headers[i], sizeof(WAVEHDR));
    headers[i].dwFlags |= WHDR_DONE;
  }
  long long frame = 0;
  while (!stop->load()) {
    bool wrote = false;
    for (int i = 0; i < kBuffers; ++i) {
      if (!(headers[i].dwFlags & WHDR_DONE)) continue;
      for (int j = 0; j < kFrames; ++j, ++frame) {
        const double t = static_cast<double>(frame) / 44100.0;
        const auto v = static_cast<SHORT>(8000.0 * (std::sin(2 * M_PI * 500.0 * t) + std::sin(2 * M_PI * 5000.0 * t)));
        data[i][2 * j] = data[i][2 * j + 1] = v;
      }
      effect->FillAudioBuffer(data[i].data(), 4 * kFrames);
      headers[i].dwFlags &= ~WHDR_DONE;
      waveOutWrite(out, &headers[i], sizeof(WAVEHDR));
      wrote = true;
    }
    if (!wrote) std::this_thread::yield();
  }
  waveOutReset(out);
  for (WAVEHDR& h : headers) waveOutUnprepareHeader(out, &h, sizeof(WAVEHDR));
  waveOutClose(out);
}

void Print(const char* name, float value) { std::printf("%s %g\n", name, static_cast<double>(value)); }

class CEditorApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    const std::string which = m_lpCmdLine ? m_lpCmdLine : "";
    if (!CreateDataModelRoot()) return FALSE;
    ProjektInfo* project = NoiseProject();
    if (!project) return FALSE;
    ActivateProject(project, 0x1);
    int result = -1;
    if (which == "dynamics" || which == "enhancer") {
      CAudioEffect* e = CreateAudioEffect(which == "dynamics" ? 236 : 235);
      if (!e) return FALSE;
      result = e->ShowEditor(nullptr);
      std::printf("result %d\n", result);
      if (which == "dynamics") {
        TDspParamAccessor* a = static_cast<CVexOldDynamics*>(e)->GetEngine()->Context->Params;
        for (const char* n : {"typ", "threshold", "ratio", "center", "attack", "release"}) Print(n, a->DspGetDynamicsParam(n));
      } else {
        TDspParamAccessor* a = static_cast<CMultibandEnhancer*>(e)->GetEngine()->Context->Params;
        for (const char* n : {"freq1", "freq2", "stereo1", "stereo2", "stereo3", "pan1", "pan2", "pan3"})
          Print(n, a->DspGetEnhancerParam(n));
      }
      e->CloseEffect();
    } else {
      auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
      if (!c || c->EnsureEngine() != 1) return FALSE;
      TDspParamAccessor* a = c->GetEngine()->Context->Params;
      if (which == "fftfilter") {
        result = c->FindMember(202)->ShowEditor(nullptr);
        std::printf("result %d\n", result);
        Print("vol2", a->DspGetFftFilterParamById(7));
      } else if (which == "fftfilter-play") {
        c->FindMember(202)->SwitchOn(1, 0, 0);
        std::atomic<bool> stop{false};
        std::thread player(PlayThroughEffect, c, &stop);
        result = c->FindMember(202)->ShowEditor(nullptr);
        stop = true;
        player.join();
        std::printf("result %d\n", result);
      } else if (which == "dehisser") {
        // The dehisser's own editor page, run as the FX rack would host it.
        g_Dsp9Variant = DSP9_DEHISSER;
        CDSP9 editor;
        editor.m_Context = c->GetEngine()->Context;
        result = editor.DoModal();
        std::printf("result %d\n", result);
        Print("ampfaktor", a->DspGetDehisserParam("ampfaktor"));
        Print("mix", a->DspGetDehisserParam("mix"));
      } else {
        // The noise-reduction editor, as the FX rack's denoiser module hosts
        // it; "noise-play" plays the two tones through the denoiser meanwhile.
        CDSP1* editor = c->GetEngine()->GetNoiseEditor();
        editor->m_Project = project;
        std::atomic<bool> stop{false};
        std::thread player;
        if (which == "noise-play") {
          c->FindMember(200)->SwitchOn(1, 0, 0);
          player = std::thread(PlayThroughEffect, c, &stop);
        }
        result = editor->DoModal();
        stop = true;
        if (player.joinable()) player.join();
        std::printf("result %d\n", result);
        auto* d = static_cast<CVirtualDenoiser*>(c->FindMember(200));
        std::printf("name %s\n", d->GetNoisePrintName());
        Print("ampfaktor", a->DspGetDenoiserParam("ampfaktor"));
        Print("inversflag", a->DspGetDenoiserParam("inversflag"));
        Print("SubBassFilterFlag", a->DspGetDenoiserParam("SubBassFilterFlag"));
        Print("bypflag", a->DspGetDenoiserParam("bypflag"));
        Print("mix", a->DspGetDenoiserParam("mix"));
        TDspEngineContext* ctx = c->GetEngine()->Context;
        std::printf("fftsize %ld\nprecision %ld\n", static_cast<long>(ctx->FrameSetup->FftSize),
                    static_cast<long>(ctx->FrameSetup->Precision));
        SHORT attack = -1, release = -1, smooth = -1;
        GetDenoiserSmoothing(ctx, &attack, &release, &smooth);
        std::printf("attack %d\nrelease %d\nsmooth %d\n", attack, release, smooth);
      }
      std::fflush(stdout);
      c->CloseEffect();
    }
    std::fflush(stdout);
    return FALSE;
  }
};

CEditorApp theApp;

}  // namespace

int main(int argc, char** argv) { return host::afx::RunApplication(argc, argv); }
