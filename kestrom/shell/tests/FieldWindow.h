// A program window of the sequencer for the framework's tests: the port is
// the window's while a test body runs inside it (as inside a window
// handler), pixels are read from the window's surface, alerts are recorded
// and answered, and the periodic step of tracking loops can be scripted.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/FieldInput.h"
#include "kestrom/shell/FieldLookup.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"

namespace kestrom::testing {

inline std::function<void()>& WindowBody() {
  static std::function<void()> body;
  return body;
}
inline int32_t RunWindowBody(intptr_t, intptr_t) {
  if (WindowBody()) WindowBody()();
  return 0;
}
inline std::function<void()>& ScriptStep() {
  static std::function<void()> step;
  return step;
}
inline void ScriptedPeriodic() {
  if (ScriptStep()) ScriptStep()();
}

class FieldWindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 200;

  void SetUp() override {
    RegisterWindowClasses();
    TheApp().clipHook = PortWindowEntered;
    RECT r{40, 40, 40 + kWidth, 40 + kHeight};
    window_ = CreateProgramWindow(kWinFloating | kWinNoSizing | kWinThinFrame, &r, "fields", 77, 0, 0);
    ASSERT_NE(window_, nullptr);
    kestrom::test::RecordAlerts(true);
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 1; });
    PeriodicStep() = ScriptedPeriodic;
    ScriptStep() = nullptr;
    ThePort() = PortState{};
    InputSource() = 0;
    ModifierFlags() = 0;
    RetestFields() = true;
    Typing() = TypingState{};
  }

  void TearDown() override {
    ReleaseButtons();
    ScriptStep() = nullptr;
    PeriodicStep() = updates::uperiodic;
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
    if (window_) CloseProgramWindow(window_);
    TheApp().clipHook = nullptr;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Runs the body with the window as the current port.
  void In(const std::function<void()>& body) {
    WindowBody() = body;
    CallWindowFunction(window_, RunWindowBody, 0, 0);
    WindowBody() = nullptr;
  }

  // Installs an object list and the data record it shows.
  void Show(void* list, void* data) {
    window_->objects.objectList = list;
    window_->objects.data = data;
  }

  uint32_t Pixel(int x, int y) const { return host::test::WindowPixel(window_->window, x, y) & 0xFFFFFF; }

  // The mouse at a point of the window (client coordinates), optionally with
  // the first button going down or up.
  void MouseAt(int x, int y, UINT message = WM_MOUSEMOVE) {
    POINT p{x, y};
    ClientToScreen(window_->window, &p);
    host::user::MouseInput(message, p, 0, 0);
    if (message == WM_LBUTTONDOWN) Mouse().buttons |= kMouseLeft;
    if (message == WM_LBUTTONUP) Mouse().buttons &= ~kMouseLeft;
    MouseX() = static_cast<int16_t>(x);
    MouseY() = static_cast<int16_t>(y);
  }
  void ReleaseButtons() {
    POINT p{0, 0};
    GetCursorPos(&p);
    host::user::MouseInput(WM_LBUTTONUP, p, 0, 0);
    Mouse().buttons = 0;
  }

  std::vector<std::string> Alerts() {
    std::vector<std::string> texts;
    for (const auto& r : kestrom::test::TakeAlertRecords()) texts.push_back(r.text);
    return texts;
  }

  WindowRec* window_ = nullptr;
};

}  // namespace kestrom::testing
