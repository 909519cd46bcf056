// The graphic EQ's editor dialog as a program on the display the
// environment names: a graphic EQ with the "Phone" preset (or the preset
// named by the first argument's number) is edited modally; when the dialog
// ends the program writes the editor's result ("result 2" after OK, 3 after
// Cancel) and every band's gain ("band N gain G") to stdout, so that an
// end-to-end test can check what the mouse and the keys did.
#include <cstdio>
#include <cstdlib>

#include "host/afx/Afx.h"
#include "trelvo/AudioEffects/GraphicEq.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"

namespace {

class CEditorApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CAudioEffect* eq = CreateAudioEffect(101);
    if (!eq) return FALSE;
    eq->SwitchOn(1, 0, 0);
    eq->SelectPreset(m_lpCmdLine && *m_lpCmdLine ? std::atoi(m_lpCmdLine) : 6);
    const int result = eq->ShowEditor(nullptr);
    std::printf("result %d\n", result);
    for (LONG i = 0; i < CGraphicEQ::kBands; ++i)
      std::printf("band %ld gain %.1f\n", static_cast<long>(i), eq->GetParameterValueById(i));
    std::fflush(stdout);
    eq->CloseEffect();
    return FALSE;
  }
};

CEditorApp theApp;

}  // namespace

int main(int argc, char** argv) { return host::afx::RunApplication(argc, argv); }
