/*
 * Defines the two render switches, both zero at start.
 */
#include "trelvo/dsp/RenderSwitches.h"

LONG g_RenderWithoutMasterStages = 0;
LONG g_ExportRenderActive = 0;
