// An object's pan and stereo width under its pan mode: the label texts of
// the two knobs, the mode bits, and the modal pan settings dialog that the
// object editor opens from its pan "Edit..." button.
#pragma once

#include <string>

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

// Pan modes (the radio order of the dialog).
enum PanMode { PM_BALANCE = 0, PM_LAW = 1, PM_PANORAMA = 2, PM_VOLUME = 3 };
// Their bits: flag word 1 0x08000000 and 0x10000000, flag word 2 0x0002.
constexpr DWORD kPanLawBit = 0x08000000u;
constexpr DWORD kPanoramaBit = 0x10000000u;
constexpr DWORD kPanVolumeBit2 = 0x0002u;

PanMode ObjectPanMode(const PlayListEntry* object);
// Sets the mode's bit and clears the other two.
void SetObjectPanMode(PlayListEntry* object, PanMode mode);
// The knobs' centre (the double-click value) in a mode.
LONG PanKnobCentre(PanMode mode);
LONG WidthKnobCentre(PanMode mode);
// A knob position (0 .. 200) from a value (-1 .. +1), truncated, and back.
LONG PanKnobPosition(float value);
float PanKnobValue(LONG position);

// The labels: "Pan", "R -6.0", "L off", "Stereo", "Mono", "Enhan.", "120",
// "Vol L", "R -6.0dB" and so on.
std::string PanLabelText(float pan, PanMode mode);
std::string WidthLabelText(float width, PanMode mode);

// The modal dialog on the object: 1 when it ended with OK; otherwise the
// object's flag words, pan and width are as they were.
int RunObjectPanSettings(HWND owner, ProjektInfo* project, PlayListEntry* object);
