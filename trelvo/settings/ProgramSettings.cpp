#include "trelvo/settings/ProgramSettings.h"

ProgramSettings g_Settings = {};
