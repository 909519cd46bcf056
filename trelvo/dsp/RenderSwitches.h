// Program-wide switches that offline renders set around their render loop.
#pragma once

#include "host/base/Types.h"

// Set by bounce and export operations that render without the master
// stages.
extern LONG g_RenderWithoutMasterStages;
// Set while a float project is exported to an integer file.
extern LONG g_ExportRenderActive;
