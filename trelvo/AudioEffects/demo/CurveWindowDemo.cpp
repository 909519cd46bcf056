// The graphic EQ's curve window and the enhancer's vector scope as a
// program on the display the environment names: a window "Graphic EQ" with
// the curve of a graphic EQ's "Phone" preset over a skinned background, and
// beside it the scope of a mono signal through the enhancer. Every change
// the curve window reports is applied to the effect and written to stdout
// ("band N gain G", "drag" at the start and end of a press), so that an
// end-to-end test can check what the mouse did. It closes when the desktop
// asks, or by itself after a while so that a forgotten one does not linger.
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/afx/Afx.h"
#include "trelvo/AudioEffects/GraphicEq.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/AudioEffects/StereoEnhancer.h"

namespace {

constexpr UINT kLifetimeMs = 60000;
constexpr int kCurveLeft = 10, kCurveTop = 10, kCurveWidth = 300, kCurveHeight = 150;
constexpr int kScopeLeft = 330, kScopeSize = 150;

// A skin of the window: dark blue with a lighter grid every 15 pixels.
std::vector<DWORD> Skin(int width, int height) {
  std::vector<DWORD> p(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p[static_cast<size_t>(y) * width + x] = (x % 15 == 0 || y % 15 == 0) ? 0x304870 : 0x182840;
  return p;
}

class CDemoWindow : public CWnd {
 public:
  CDemoWindow() {
    eq_ = CreateAudioEffect(101);
    eq_->SwitchOn(1, 0, 0);
    eq_->SelectPreset(6);  // "Phone"
    enhancer_ = static_cast<CEnhancer*>(CreateAudioEffect(171));
    enhancer_->SwitchOn(1, 0, 0);
    // Scope pairs of a slightly wide sine, as the enhancer hands them on.
    std::vector<float> s(2 * 512);
    for (int i = 0; i < 512; ++i) {
      s[2 * i] = 0.7f * static_cast<float>(std::sin(i * 0.07));
      s[2 * i + 1] = 0.6f * static_cast<float>(std::sin(i * 0.07 + 0.3));
    }
    enhancer_->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
    enhancer_->CalcEffect(s.data(), static_cast<DWORD>(s.size() * 4));
    for (size_t i = 0; i < s.size(); ++i) scope_[i] = static_cast<SHORT>(s[i] * 32768.0f);
  }
  ~CDemoWindow() override {
    eq_->CloseEffect();
    enhancer_->CloseEffect();
  }

  BOOL Make() {
    if (!CreateEx(0, AfxRegisterWndClass(0), "Graphic EQ", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100,
                  500, 200, nullptr, nullptr))
      return FALSE;
    if (!curve_.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_CHILD | WS_VISIBLE, kCurveLeft, kCurveTop, kCurveWidth,
                         kCurveHeight, m_hWnd, nullptr))
      return FALSE;
    const std::vector<DWORD> pixels = Skin(500, 200);
    skin_.Assign(500, 200, pixels.data());
    curve_.Setup(&skin_, eq_, kCurveLeft, kCurveTop, kCurveLeft + kCurveWidth, kCurveTop + kCurveHeight, 10,
                 RGB(40, 230, 60));
    // Gains in tenths of a dB.
    for (int i = 0; i < 10; ++i)
      curve_.SetPoint(i, 15 + 30 * i, -125, 125, static_cast<int>(std::lrint(eq_->GetParameterValueById(i) * 10)));
    timer_ = SetTimer(1, kLifetimeMs, nullptr);
    return TRUE;
  }

 protected:
  afx_msg LRESULT OnCurveChanged(WPARAM, LPARAM index) {
    if (index < 0) {
      std::printf("drag\n");
    } else {
      const float gain = curve_.GetValue(static_cast<int>(index)) / 10.0f;
      eq_->SetParameterValueById(static_cast<LONG>(index), gain, 1, 1);
      std::printf("band %ld gain %.1f\n", static_cast<long>(index), eq_->GetParameterValueById(static_cast<LONG>(index)));
    }
    std::fflush(stdout);
    return 0;
  }
  afx_msg void OnPaint() {
    CPaintDC paint(this);
    HDC dc = paint.GetSafeHdc();
    RECT area{kScopeLeft, kCurveTop, kScopeLeft + kScopeSize, kCurveTop + kScopeSize};
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    enhancer_->DrawGraphic(dc, &area, scope_, 0);
  }
  afx_msg void OnTimer(UINT_PTR) { PostMessage(WM_CLOSE); }
  afx_msg void OnClose() { DestroyWindow(); }
  afx_msg void OnDestroy() {
    if (timer_) KillTimer(timer_);
    AfxPostQuitMessage(0);
  }
  DECLARE_MESSAGE_MAP()

 private:
  CAudioEffect* eq_;
  CEnhancer* enhancer_;
  SHORT scope_[1024];
  CGraphicEQCtrl curve_;
  CEqSkinBitmap skin_;
  UINT_PTR timer_ = 0;
};

BEGIN_MESSAGE_MAP(CDemoWindow, CWnd)
ON_MESSAGE(WM_GRAPHIC_EQ_CHANGED, OnCurveChanged)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    auto* w = new CDemoWindow();
    if (!w->Make()) return FALSE;
    m_pMainWnd = w;
    return TRUE;
  }
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return host::afx::RunApplication(argc, argv); }
