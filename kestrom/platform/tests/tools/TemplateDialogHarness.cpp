// Shows a dialog and a one-page settings sheet built from templates in
// memory over a plain frame window, runs the message loop as the
// sequencer's main loop does, and prints the values the item callback
// stored once both are closed (for the end-to-end test).
#include <cstdio>
#include <string>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Dialogs.h"

namespace {

struct Values {
  const char* name;
  int flag = 0;
  int mode = 0;
  std::string text;
  int pressed = 0;
  bool closed = false;
};
Values gDialog{"dialog", 0, 0, {}, 0, false};
Values gSheet{"sheet", 0, 0, {}, 0, false};
std::string gInitialText[2] = {"Bass", "120"};

void Report() {
  if (!gDialog.closed || !gSheet.closed) return;
  for (const Values* v : {&gDialog, &gSheet})
    std::printf("%s flag=%d mode=%d text=%s pressed=%d\n", v->name, v->flag, v->mode, v->text.c_str(), v->pressed);
  std::fflush(stdout);
  PostQuitMessage(0);
}

// Controls of both: 100 check box, 101 popup, 102 edit, 103 push button.
INT_PTR Item(int op, void* data, int id, INT_PTR value) {
  auto* v = static_cast<Values*>(data);
  switch (op) {
    case kItemGetList:
      return id == 101 ? reinterpret_cast<INT_PTR>("Off\nOn\nAuto\n") : 40;
    case kItemGetValue:
      if (id == 100) return v->flag;
      if (id == 101) return v->mode;
      if (id == 102) return reinterpret_cast<INT_PTR>(v->text.c_str());
      return 0;
    case kItemChanged:
      if (id == 100) v->flag = static_cast<int>(value);
      if (id == 101) v->mode = static_cast<int>(value);
      if (id == 102) v->text = reinterpret_cast<const char*>(value);
      return 0;
    case kItemClicked:
      if (id == 103) ++v->pressed;
      return 0;
    case kItemDisposed:
      v->closed = true;
      Report();
      return 0;
    default:
      return 0;
  }
}

TemplateDialog* Build(int x, int y, const char* title, Values* v) {
  TemplateDialog* d = NewTemplateDialog(x, y, 320, 170, title);
  d->AddGroupBox(WS_VISIBLE, 12, 14, 296, 110);
  d->AddCheckBox(WS_VISIBLE, 24, 24, "Loop playback");
  d->AddPopup(WS_VISIBLE, 24, 52, 140);
  d->AddEditText(WS_VISIBLE, 24, 84, 200);
  d->AddButton(WS_VISIBLE | BS_PUSHBUTTON, 220, 136, 80, 24, "Apply");
  d->AddStaticText(WS_VISIBLE, 180, 54, 0, 14, "Mode");
  d->SetUserData(v)->SetItemCallback(Item);
  return d;
}

}  // namespace

int main() {
  gDialog.text = gInitialText[0];
  gSheet.text = gInitialText[1];
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "HarnessFrame";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNSHADOW + 1);
  RegisterClass(&wc);
  HWND frame = CreateWindow("HarnessFrame", "Dialog Harness", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 600,
                            nullptr, nullptr, nullptr, nullptr);
  if (!frame) return 1;
  TheApp().frame = frame;

  TemplateDialog* dialog = Build(40, 60, "Track Settings", &gDialog);
  if (!dialog->ShowModeless()) return 1;
  PropertySheetDialog* sheet = NewPropertySheet("Song Settings");
  sheet->AddPage(Build(0, 0, "General", &gSheet));
  HWND w = sheet->ShowModeless(0);
  if (!w) return 1;
  SetWindowPos(w, nullptr, 420, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (IsModelessDialogMessage(&msg) || IsSheetMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  DestroyWindow(frame);
  return 0;
}
