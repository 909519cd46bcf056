/*
 * Holds the zero-filled settings record and run-time state word other code shares.
 */
#include "trelvo/settings/ProgramSettings.h"

ProgramSettings g_Settings = {};
DWORD g_RunTimeState = 0;
