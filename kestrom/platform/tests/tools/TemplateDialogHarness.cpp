// Shows a dialog and a one-page settings sheet built from templates in
// memory, and a settings page built from a field list, over a plain frame
// window, runs the message loop as the sequencer's main loop does, and
// prints the values stored once all three are closed (for the end-to-end
// test).
#include <cstdio>
#include <string>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Dialogs.h"
#include "kestrom/platform/ParamDialogs.h"

namespace {

// Item gets a pointer to one of these as its user data, so a record has to outlive the dialog
// built with it. gDialog and gSheet do, being globals.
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

// The settings page of fields: 100 flag, 101 output popup, 102 name, 103
// mode popup, 104-105 beat radios (mode 0), 106 owner-drawn accent (mode 1).
struct Metronome {
  // The fields below hold the addresses of these members, so the object must stay where it was
  // built: the fields of a copy would still point at the first object's values.
  int32_t click = 0, port = 1, mode = 0, beat = 0, accent = 0;
  char name[16] = "Click";
  ParamField clickFlag, portNames, nameEntry, modeNames, beatRadio, accentFlag, modeSwitch;
  ParamList list;
  bool opened = false, closed = false;
  Metronome() {
    auto place = [](ParamField& f, ParamFieldKind kind, int x, int y, int w, int h) {
      f.kind = kind;
      f.x = static_cast<int16_t>(x);
      f.y = static_cast<int16_t>(y);
      f.width = static_cast<int16_t>(w);
      f.height = static_cast<int16_t>(h);
    };
    place(clickFlag, kParamFlag, 16, 16, 100, 14);
    clickFlag.text = "Click on";
    clickFlag.value = &click;
    place(portNames, kParamNamed, 16, 44, 120, 14);
    portNames.value = &port;
    // The range 1 to 3 has one value for each of the three names, and port starts at its low end.
    // Change the names and the range together.
    portNames.minimum = 1;
    portNames.maximum = 3;
    portNames.names = {"Out A", "Out B", "Out C"};
    place(nameEntry, kParamEntry, 16, 76, 160, 14);
    nameEntry.entry = name;
    nameEntry.entryLimit = sizeof name;
    place(modeNames, kParamNamed, 16, 108, 100, 14);
    modeNames.value = &mode;
    modeNames.maximum = 1;
    modeNames.names = {"Beat", "Accent"};
    place(beatRadio, kParamRadio, 180, 108, 100, 14);
    beatRadio.value = &beat;
    beatRadio.names = {"Quarter", "Eighth"};
    // This has the same place as beatRadio, 180, 108. Both are children of modeSwitch, so mode
    // picks the one in use: 0 the radios, 1 the flag.
    place(accentFlag, kParamFlag, 180, 108, 100, 28);
    accentFlag.text = "{Accent";
    accentFlag.value = &accent;
    modeSwitch.kind = kParamSwitch;
    modeSwitch.value = &mode;
    modeSwitch.children = {&beatRadio, &accentFlag};
    list.pageNames = {"Metronome"};
    // beatRadio and accentFlag are not listed here because they are reached through
    // modeSwitch.children.
    list.fields = {&clickFlag, &portNames, &nameEntry, &modeNames, &modeSwitch};
  }
};
Metronome gMetronome;

// Called as each of the three windows closes, in whatever order. Until the last one is gone it
// returns at the first test; then it prints and posts the quit message that ends main's loop.
void Report() {
  if (!gDialog.closed || !gSheet.closed || !gMetronome.closed) return;
  for (const Values* v : {&gDialog, &gSheet})
    std::printf("%s flag=%d mode=%d text=%s pressed=%d\n", v->name, v->flag, v->mode, v->text.c_str(), v->pressed);
  const Metronome& m = gMetronome;
  std::printf("params click=%d port=%d name=%s mode=%d beat=%d accent=%d\n", m.click, m.port, m.name, m.mode, m.beat,
              m.accent);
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
      // This points into v->text, so it holds only until kItemChanged assigns a new string.
      if (id == 102) return reinterpret_cast<INT_PTR>(v->text.c_str());
      return 0;
    case kItemChanged:
      if (id == 100) v->flag = static_cast<int>(value);
      if (id == 101) v->mode = static_cast<int>(value);
      // The value is a pointer to the new text, which the assignment copies. It must not be null.
      if (id == 102) v->text = reinterpret_cast<const char*>(value);
      return 0;
    case kItemClicked:
      if (id == 103) ++v->pressed;
      return 0;
    case kItemDisposed:
      // Set before the call, because Report tests it.
      v->closed = true;
      Report();
      return 0;
    default:
      return 0;
  }
}

// No id is passed to the Add calls, while Item tells the controls apart by 100 to 103. When adding
// or reordering controls, check that Item's numbers still match.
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
  // The texts must be in place before the dialogs open, since Item hands them out as the edits'
  // values.
  gDialog.text = gInitialText[0];
  gSheet.text = gInitialText[1];
  WNDCLASS wc{};
  // DefWindowProc posts no quit message when the frame is closed, so it is Report that ends the
  // loop.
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
  // With SWP_NOSIZE the zero width and height are ignored, so this only moves the sheet.
  SetWindowPos(w, nullptr, 420, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HWND params = OpenParamDialog("Metronome Settings", &gMetronome.list, 0, 0, 320, 150, 0);
  if (!params) return 1;
  SetWindowPos(params, nullptr, 40, 340, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  gMetronome.opened = true;

  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    // A message that a dialog or the sheet has taken must not be dispatched as well, or it would
    // be handled twice.
    if (!IsModelessDialogMessage(&msg) && !IsSheetMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // Item is not attached to the field page, so its end is found by asking after each message
    // whether its sheet still exists. Setting closed first lets Report count it and keeps this
    // block from running again.
    if (gMetronome.opened && !gMetronome.closed && !ParamSheetOf(&gMetronome.list)) {
      gMetronome.closed = true;
      Report();
    }
  }
  DestroyWindow(frame);
  return 0;
}
