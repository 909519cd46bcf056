// The framework's test application as a program: the main frame with its
// toolbars and status bar and two documents tiled in it, shown on the
// display the environment names. The Xvfb test starts it and compares what
// the X server shows; it closes when the desktop asks, or by itself after a
// while so that a forgotten one does not linger.
#include "host/afx/tests/TestApp.h"

namespace {

constexpr UINT kLifetimeMs = 30000;

class CDemoApp : public CTestApp {
 public:
  BOOL InitInstance() override {
    if (!CTestApp::InitInstance()) return FALSE;
    for (int i = 0; i < 2; ++i)
      if (!m_pTemplate->OpenDocumentFile(nullptr)) return FALSE;
    m_pMainWnd->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
    m_nLifetimeTimer = ::SetTimer(nullptr, 0, kLifetimeMs, nullptr);
    return TRUE;
  }

  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_TIMER && pMsg->hwnd == nullptr && pMsg->wParam == m_nLifetimeTimer) {
      ::KillTimer(nullptr, m_nLifetimeTimer);
      if (m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
      return TRUE;
    }
    return CTestApp::PreTranslateMessage(pMsg);
  }

 private:
  UINT_PTR m_nLifetimeTimer = 0;
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return host::afx::RunApplication(argc, argv); }
