// The user-facing side of playback: the modeless play dialog "Play
// Parameter" (sample rate, autoscroll, scrubbing, varipitch, device,
// play/loop/stop), the wave-out capabilities dialog, the preview play
// toggle of the effect dialogs, the auto-scroll decision and the scroll-bar
// routines that drive vertical sliders.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Engine flags.
enum : DWORD {
  ENGINE_AUTOSCROLL = 0x1,
  ENGINE_PAGE_SCROLL = 0x2,
  ENGINE_PUNCH_RECORD = 0x4,
  ENGINE_INPUT_MONITOR = 0x8,
  ENGINE_VARIPITCH = 0x400000,
};
// The second flag word: autoscroll also for views that show less than a second.
enum : DWORD { ENGINE2_SCROLL_SHORT_VIEWS = 0x8000 };
// The project's second flag word: the project is kept from autoscrolling.
enum : DWORD { PROJECT_NO_AUTOSCROLL = 0x20000 };

extern DWORD g_EngineFlags;
extern DWORD g_EngineFlags2;

// The values the play dialog shows.
struct PlayDialogValues {
  LONG pd_Rate;
  LONG pd_RateIndex;  // 0..6 for 11025..96000, -1 another rate
  LONG pd_Device;
  double pd_Pitch;
  double pd_BpmOrig;
  double pd_BpmOut;
  SHORT pd_Halftones;
  LONG pd_InternalRate;
  LONG pd_Left;  // window position, kept when it closes
  LONG pd_Top;
};
extern PlayDialogValues g_PlayDialogValues;
// How often the dialog was opened since the program started.
extern LONG g_PlayDialogOpenings;

void TogglePlayWindow();
bool IsPlayWindowOpen();
HWND GetPlayWindow();
void SetPlayDialogRate(LONG rate);
void PreviewPlayToggle(ProjektInfo* project, int selectWhole);
void ShowWaveOutCaps(LONG device);
// The identity fields of a capabilities dialog: name, driver version
// ("major.minor"), manufacturer and product ids, into the given controls.
void ShowDeviceIdentity(HWND dialog, const char* name, UINT version, UINT manufacturer, UINT product, int nameId,
                        int versionId, int manufacturerId, int productId);

// When the user scrolled a view last (for AutoScrollAllowed).
void NoteUserScroll();
// A modal tracking operation runs (menus, mouse tracking).
extern LONG g_ModalTracking;
bool AutoScrollAllowed(ProjektInfo* project);

void ScrollCtlSetRange(HWND bar, LONG max, LONG value);
LONG ScrollCtlHandle(UINT code, LONG position, HWND bar, LONG max, LONG value, LONG page);
void ScrollCtlSetPos(HWND bar, LONG max, LONG value);

// ---- The dialog's arithmetic -------------------------------------------------------

double PitchFromHalftones(LONG halftones);
LONG HalftonesFromPitch(double pitch);
double PitchFromSlider(LONG value);
LONG SliderFromPitch(double pitch);
// -2.0..2.0.
double ClampPitch(double pitch);
// The rate slider: 6000 + 4 x value.
LONG RateFromSlider(LONG value);
// A typed rate above 48000 becomes 48000; 0 for one below 5000 (not taken).
LONG TypedRate(LONG rate);
