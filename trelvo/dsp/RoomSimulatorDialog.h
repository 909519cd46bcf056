// The room simulator's settings dialog: a room type (a ".rms" file in the
// effect-preset folder naming a response file and the five room values),
// the mix of the original and the reverberated signal, and the response
// project that the run convolves with.
#pragma once

#include <string>

#include "host/base/Types.h"

struct ProjektInfo;

// The name of the response selected last ("rev_1.rap" at first).
extern std::string g_RoomResponseName;

// Runs the dialog for the edited project. The response project after OK
// (none when none was chosen), none after Cancel. Projects the dialog
// opened are closed again, except the response returned.
ProjektInfo* RunRoomSimulatorDialog(ProjektInfo* target);
// Whether the room gives stereo output: a stereo response on mono material
// (then the material is made stereo first and both sides take the room).
bool RoomOutputIsStereo(ProjektInfo* material, ProjektInfo* response);
// The offline effect from the menu: the dialog, then the run over the range
// (the whole project when none is marked) with an undo step; on mono
// material with a stereo response the room goes into a new stereo project
// of the range, shown in a window of its own. 1 when it ran.
int RunRoomSimulatorEffect(ProjektInfo* target);

// A room type's values (section "Reverb" of the file) into the settings;
// the response file it names, "0" when none.
std::string ReadRoomType(const std::string& path);
