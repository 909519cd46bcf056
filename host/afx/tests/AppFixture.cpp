/*
 * Starts and stops a complete application around each test. SetUp depends on its order: the
 * configuration folder and the resources must be in place before the application object is built
 * and initialised. TearDown closes the main frame first and pumps once more, so that messages
 * still queued are handled while the application object exists.
 */
#include "AppFixture.h"

#include <stdlib.h>

#include "host/user/Window.h"

std::string MakeTempFolder(const char* tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/afx-" + tag + "-XXXXXX";
  // mkdtemp rewrites the six X characters in place, so it needs the writable buffer of pattern;
  // its null on failure becomes an empty string, which SetUp checks.
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

void AppTest::SetUp() {
  home = MakeTempFolder("home");
  ASSERT_FALSE(home.empty());
  host::test::SetConfigHome(home);
  host::test::ResetScripts();
  RouteLog().clear();
  EnsureTestResources();  // a program's resources exist before it starts
  app = std::make_unique<CTestApp>();
  ASSERT_TRUE(AfxWinInit(nullptr, nullptr, const_cast<LPSTR>(""), SW_SHOW));
  ASSERT_TRUE(app->InitInstance());
  Pump();
}

void AppTest::TearDown() {
  // A failed assertion in SetUp can end it before app is made, and gtest still runs TearDown.
  if (!app) return;
  if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
  app->ExitInstance();
  Pump();
  app.reset();
  host::test::ResetScripts();
}

void AppTest::Pump() { host::test::PumpUntilIdle(app.get()); }

void AppTest::Command(UINT id) {
  ::SendMessage(Frame()->m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  Pump();
}

CTestDoc* AppTest::NewDocument() {
  auto* doc = static_cast<CTestDoc*>(app->m_pTemplate->OpenDocumentFile(nullptr));
  Pump();
  return doc;
}

CChildFrame* AppTest::ActiveChild() const { return dynamic_cast<CChildFrame*>(Frame()->MDIGetActive()); }
