// A program window of the sequencer built from an object list, as a program
// on a real display: labels, number, tempo, note and list fields, a check
// box, two level bars and a default button. Clicks and keys reach the
// fields through the framework's hit test and key handling. (A test sees
// what it drew through the display's dump, HOST_DISPLAY_DUMP.)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/user/DisplayHook.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/ValueLists.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/FieldInput.h"
#include "kestrom/shell/FieldLookup.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/PortState.h"

namespace {

// The data record the window shows.
struct Settings {
  uint8_t volume = 100;
  uint8_t mode = 1;
  uint8_t key = 60;
  uint8_t flags = 0;
  uint8_t level = 64;
  uint8_t pan = 30;
  uint8_t broken = 9;
  uint8_t spare = 0;
  int32_t tempo = 1200000;
} gSettings;

// Value fields are framed one pixel outside.
constexpr uint16_t kFramed = kLeafFrame;

ParamDesc gVolume{.flags = kFieldNumber | kFramed, .minimum = 0, .maximum = 127, .format = 11};
ParamDesc gTempo{.flags = kFieldNumber | kFramed, .minimum = 300000, .maximum = 9990000, .format = 212, .position = 1,
                 .width = 31};
ParamDesc gKey{.flags = kFieldNumber | kFramed, .minimum = 0, .maximum = 127, .format = 214};
ParamDesc gMode{.flags = kFieldList | kFramed, .minimum = 0, .maximum = 3, .listText = "\0Auto\0Up\0Down\0Hide\0\x7F"};
// The same values chosen from a popup list of them.
ParamDesc gModeList{.flags = kFieldList | kFramed, .minimum = 0, .maximum = 3, .format = 0x10,
                    .listText = "\0Auto\0Up\0Down\0Hide\0\x7F"};
ParamDesc gSolo{.flags = kFieldBitFlag, .style = 0x40, .mask = 1, .picture = "Solo"};
ParamDesc gLevel{.flags = kFieldVBar, .minimum = 0, .maximum = 127, .format = 0xFF, .barFlags = kBarUpward};
ParamDesc gPan{.flags = kFieldHBar, .minimum = 0, .maximum = 100, .format = 0xFF, .barFlags = kBarAcross};

bool gDone = false;

void Close(void*) { gDone = true; }

ObjectRec gOkButton{.flags = kLeafPicture, .text = "OK", .leafStyle = -1, .click = Close};

#define LABEL(t, px, py) \
  ObjectRec { .flags = kLeafText, .x = px, .y = py, .width = 60, .height = 14, .text = t }
#define FIELD(d, offset, px, py, w) \
  ObjectRec { .flags = kPlacement, .child = &d, .data = offset, .x = px, .y = py, .width = w, .height = 14 }

ObjectRec gItems[] = {
    ObjectRec{.flags = kLeafBoxedText, .x = 0, .y = 0, .width = 320, .height = 22, .text = "Field Window",
              .leafFlags = 4, .leafStyle = 15},
    LABEL("Volume", 12, 32),
    FIELD(gVolume, offsetof(Settings, volume), 90, 32, 40),
    LABEL("Tempo", 12, 52),
    FIELD(gTempo, offsetof(Settings, tempo), 90, 52, 80),
    LABEL("Key", 12, 72),
    FIELD(gKey, offsetof(Settings, key), 90, 72, 40),
    LABEL("Mode", 12, 92),
    FIELD(gModeList, offsetof(Settings, mode), 90, 92, 90),
    LABEL("Broken", 12, 112),
    FIELD(gMode, offsetof(Settings, broken), 90, 112, 130),
    ObjectRec{.flags = kPlacement, .child = &gSolo, .data = offsetof(Settings, flags), .x = 12, .y = 134, .width = 80,
              .height = 15},
    ObjectRec{.flags = kPlacement, .child = &gLevel, .data = offsetof(Settings, level), .x = 250, .y = 32,
              .width = 20, .height = 100},
    ObjectRec{.flags = kPlacement, .child = &gPan, .data = offsetof(Settings, pan), .x = 12, .y = 160,
              .width = 160, .height = 14},
    ObjectRec{.flags = kPlacement, .child = &gOkButton, .x = 230, .y = 160, .width = 70, .height = 22},
};
ObjectRec gRoot{.flags = kGroup, .child = gItems, .width = 320, .height = 200,
                .count = static_cast<int16_t>(sizeof gItems / sizeof gItems[0]), .background = 1};

WindowRec* gWindow = nullptr;

int32_t Draw(intptr_t, intptr_t, intptr_t) {
  RedrawWindowObjects();
  return 0;
}

int32_t MouseDown(intptr_t x, intptr_t y, intptr_t) {
  MouseX() = static_cast<int16_t>(x);
  MouseY() = static_cast<int16_t>(y);
  InputSource() = 1;
  StampClickTime();
  RetestFields() = true;
  if (FieldUnderMouse()) FieldClick();
  InputSource() = 0;
  return 0;
}

int32_t Key(intptr_t key, intptr_t) {
  FieldKey(static_cast<int>(key));
  return 0;
}

int32_t MayClose(intptr_t, intptr_t, intptr_t) {
  gDone = true;
  return 1;
}

}  // namespace

int main() {
  RegisterWindowClasses();
  InitScreenMetrics();
  StandardColorSets().standardBack = RGBColor{0xD800, 0xD800, 0xD800};
  TheApp().clipHook = PortWindowEntered;
  // A press on the list fields pops up their values, as in the program.
  Fields().popupParamList = kestrom::fields::PopupFieldList;
  PeriodicStep() = [] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&msg);
  };
  RECT r{60, 60, 380, 260};
  gWindow = CreateProgramWindow(kWinFloating | kWinNoSizing, &r, "Field Window", 77, 0, 0);
  if (!gWindow) return 1;
  gWindow->objects.objectList = &gRoot;
  gWindow->objects.data = &gSettings;
  gWindow->slots[kSlotDraw] = Draw;
  gWindow->slots[kSlotMouseDown] = MouseDown;
  gWindow->slots[kSlotCloseQuery] = MayClose;
  InvalidateRect(gWindow->window, nullptr, FALSE);
  UpdateWindow(gWindow->window);
  MSG msg;
  while (!gDone && GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_CHAR && WindowRecFromHwnd(msg.hwnd) == gWindow) {
      CallWindowFunction(gWindow, Key, static_cast<intptr_t>(msg.wParam), 0);
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // Work the program leaves to its jobs (a choice from a popup list).
    RunJobs();
  }
  if (gWindow && IsWindow(gWindow->window)) DestroyWindow(gWindow->window);
  return 0;
}
