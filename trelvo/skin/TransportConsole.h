// The transport console: a small floating skinned window that plays, stops,
// winds, loops, scrubs, sets punch and numbered markers and shows the times
// of the active project. It holds no transport state of its own beyond the
// wind step, the scrub and drag marks and the speed saved while scrubbing;
// every action goes through the program's playback, range and marker code.
#pragma once

#include <cstddef>

#include "host/base/Types.h"
#include "trelvo/skin/Sctrl.h"

struct ProjektInfo;
struct SkinWindowEntry;

// Control ids of the console.
enum : int {
  TPC_PLAY = 100,
  TPC_STOP = 101,
  TPC_FFWD = 102,
  TPC_FBWD = 103,
  TPC_REWIND = 104,
  TPC_RECORD = 105,
  TPC_LOOP = 107,
  TPC_SYNC = 108,
  TPC_PUNCH = 109,
  TPC_PUNCHIN = 110,
  TPC_PUNCHOUT = 111,
  TPC_CLOSE = 112,
  TPC_MARKER = 113,
  TPC_MARKERMENU = 114,
  TPC_MONITOR = 115,
  TPC_SMALLPLAY = 116,
  TPC_SMALLRECORD = 117,
  TPC_POSITION = 120,
  TPC_SCRUBSECTION = 121,
  TPC_SCRUB = 122,
  TPC_SCRUBLEFT = 123,
  TPC_SCRUBRIGHT = 124,
  TPC_SCRUBWIDTH = 125,
  TPC_RANGESTART = 131,
  TPC_RANGEEND = 132,
  TPC_RANGELENGTH = 133,
  TPC_TIMEUNITS = 135,
  TPC_TIMEFORMAT = 136,
  TPC_TIMEMENU = 137,
};

// The console's program-wide state.
struct TransportConsoleState {
  SctrlControl* root;     // null before InitTransportConsole
  RECT placement;         // normal position; a left of -1 places it at the main frame
  DWORD openAtExit;       // bit 0: open when the settings were saved
  double windStep;        // samples per wind step
  int dragging;           // the position slider is held
  int scrubbing;          // the scrub knob is held
  int resumeAfterWind;    // playback ran when a wind or rewind began
  double savedSpeed;      // the play speed before scrubbing
};
TransportConsoleState& GetTransportConsoleState();
SkinWindowEntry* GetTransportConsoleEntry();
extern const SctrlCtrlInfo TransportCtrlTable[];

void InitTransportConsole();
// `activate` 0 opens it behind the window that has the keyboard (at start-up).
ProjektInfo* ToggleTransportConsole(int activate = 1);
void FreeTransportConsole();
int IsTransportOpen();
int IsTransportOpenOrWasOpen();
int SaveTransportPlacement();
// Whether the console was opened at all since the program started.
bool TransportOpenedThisRun();
void HideScrubSection();
void RefreshTransport(ProjektInfo* project);
void UpdateTransportPlayAndRecord(ProjektInfo* project, int playing);
void UpdateTransportPlayState();
void OnTransportPlayStarted();
void OnTransportPlayStopped();
void UpdateTransportPosition(ProjektInfo* project, LONG value, int field);
void UpdateTransportTimes(ProjektInfo* project);
void UpdateTransportSwitches(ProjektInfo* project);
void UpdateTransportLoop(ProjektInfo* project);
void UpdateTransportSync(ProjektInfo* project);
void UpdateTransportMonitor();
void UpdateTransportMarkers(ProjektInfo* project);
void UpdateScrubKnob();
// A time in the project's unit for a display (field 0 position, 1 length,
// 2 end); a negative value gives an empty text. `size` at least 64.
void FormatTransportTime(ProjektInfo* project, LONG value, int field, char* text, size_t size);
void KeepCursorVisible(ProjektInfo* project);
void TransportPlayAtSpeed(ProjektInfo* project, double speed, int loop, int flag);
void TransportStopPlay(ProjektInfo* project, int keep);
void TransportResumePlay(ProjektInfo* project);
int GetTransportStatusText(char* text, size_t size, SkinWindowEntry* entry, SctrlControl** control, POINT pointer);

// Where the console's window of `size` opens (its left and top): at the
// placement's left and top, or, for a placement left of -1 with a main frame
// `frame` (its window rectangle), 185 pixels left of the frame's right edge
// and 50 above its bottom. Where that would not lie wholly inside `work` it
// moves in only as far as it must; a window larger than `work` keeps to its
// left and top edges.
POINT TransportConsoleOrigin(const RECT& placement, const RECT* frame, SIZE size, const RECT& work);

// The scrub knob's law: knob 0..1 to speed -2..2 and back.
double ScrubKnobToSpeed(double x);
double SpeedToScrubKnob(double speed);
// The first wind step of a project's current display: two pixels' worth of
// samples, at least 1.0.
double FirstWindStep(const ProjektInfo* project);
// The next wind step of a held wind button: times 1.1, at most length / 8.
double NextWindStep(double step, LONG length);
// The marker button (0 to 11) a marker name lights, -1 for none.
int MarkerButtonOfName(const char* name);
// The unit line and unit name of the time displays, null for a missing entry.
const char* TransportUnitLine(LONG unit);
const char* TransportUnitName(LONG unit);
