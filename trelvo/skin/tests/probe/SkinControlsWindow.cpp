// The control test window of the default skin: a fader, a knob, buttons, a
// link button, a meter and a transparent badge, laid out by the generated
// "controls.ini" and drawn from the generated pictures at the zoom given.
// Each value change is written to the log ("CHANGE FADER 0.6000"), each end
// of a gesture too ("RELEASE KNOB 0.8000"); the geometry of the fader and
// the knob is written first ("FADER x y width height handle value").
//
// Usage: trelvo_skin_controls LOG ZOOM SKIN_FOLDER BITMAP_FOLDER
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/display/Display.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/skin/SkinLayout.h"
#include "trelvo/skin/SkinWindow.h"

namespace {

FILE* gLog = nullptr;

enum : int { ID_FADER = 1, ID_KNOB, ID_MUTE, ID_SOLO, ID_REC, ID_LINK, ID_METER, ID_INFO };
const SctrlCtrlInfo kControls[] = {
    {-1, 1, "controls", nullptr, 0, nullptr},  {ID_FADER, 1, "FADER", nullptr, 0, nullptr},
    {ID_KNOB, 1, "KNOB", nullptr, 0, nullptr}, {ID_MUTE, 1, "MUTE", nullptr, 0, nullptr},
    {ID_SOLO, 1, "SOLO", nullptr, 0, nullptr}, {ID_REC, 1, "REC", nullptr, 0, nullptr},
    {ID_LINK, 1, "LINK", nullptr, 0, nullptr}, {ID_METER, 1, "METER", nullptr, 0, nullptr},
    {ID_INFO, 1, "INFO", nullptr, 0, nullptr}, {0, 0, nullptr, nullptr, 0, nullptr},
};

void Log(const char* what, SctrlControl* c, float v) {
  const int i = SctrlCtrlInfoIndexOfId(kControls, c->id);
  std::fprintf(gLog, "%s %s %.4f\n", what, kControls[i].name, v);
  std::fflush(gLog);
}
void OnChange(SctrlControl* c, ProjektInfo*, SampleInfo*, int, int, float v) { Log("CHANGE", c, v); }
void OnRelease(SctrlControl* c, ProjektInfo*, SampleInfo*, int, int, float v) { Log("RELEASE", c, v); }

SctrlControl* Add(SctrlControl* win, int kind, int id) {
  SctrlControl* c = SctrlCreateChild(win, kind, 0, 0, 10, 10);
  SctrlSetId(c, id, 0xFFFF, 0);
  c->onChange = OnChange;
  c->onRelease = OnRelease;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  gLog = std::fopen(argv[1], "w");
  if (!gLog) return 2;
  const double zoom = std::atof(argv[2]);
  if (!host::display::Start()) {
    std::fprintf(gLog, "NO_DISPLAY\n");
    return 3;
  }
  InitSkinPens();
  const int heights[4] = {-14, -11, 11, 14};
  for (int i = 0; i < 4; ++i) g_SkinFonts[i] = {heights[i], nullptr};
  RegisterSkinWindowClasses(0);

  SctrlControl* win = SctrlAlloc(SCTRL_WINDOW);
  SctrlInit(win, SCTRL_WINDOW, 0, 0, 100, 100);
  win->zoomX = win->zoomY = zoom;
  win->winX = 40;
  win->winY = 40;
  win->bitmapList = new SkinBitmapList;
  InitSkinBitmapList(win->bitmapList, (std::string(argv[3]) + ";" + argv[4]).c_str());
  SctrlControl* fader = Add(win, SCTRL_FADER, ID_FADER);
  SctrlControl* knob = Add(win, SCTRL_KNOB, ID_KNOB);
  SctrlControl* mute = Add(win, SCTRL_BUTTON, ID_MUTE);
  Add(win, SCTRL_BUTTON, ID_SOLO)->buttonFlags = 2 | 1;
  Add(win, SCTRL_BUTTON, ID_REC)->buttonFlags = 4;
  Add(win, SCTRL_BUTTON, ID_LINK);
  SctrlControl* meter = Add(win, SCTRL_METER, ID_METER);
  Add(win, SCTRL_PLAIN, ID_INFO);
  g_SctrlMessageFlags |= 4;  // the first missing picture is reported
  if (!ReadLayoutFile(win, "controls.ini", nullptr, kControls, nullptr)) {
    std::fprintf(gLog, "NO_LAYOUT\n");
    return 4;
  }
  fader->value = 0.5;
  knob->value = 0.5;
  mute->buttonState = 1;
  meter->meterFlags = 8 | 16;
  meter->level = 0.6;
  meter->peak = 0.8;
  SctrlSetText(mute, "M", 3, 18);

  static SkinWindowEntry entry;
  RegisterSkinWindow(&entry, 3, win);
  HWND hwnd = CreateSkinWindow(win, 0, 0, "Skinned controls");
  if (!hwnd) return 5;
  entry.hwnd = hwnd;
  std::fprintf(gLog, "FADER %d %d %d %d %d %.4f\n", fader->x, fader->y, fader->width, fader->height,
               fader->handleLength, fader->value);
  std::fprintf(gLog, "KNOB %d %d %d %d %d %.4f\n", knob->x, knob->y, knob->centerX, knob->centerY, knob->radius,
               knob->value);
  std::fprintf(gLog, "READY\n");
  std::fflush(gLog);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  host::display::Stop();
  return 0;
}
