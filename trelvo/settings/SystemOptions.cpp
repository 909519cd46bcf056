// The system options of the editor.
#include "trelvo/settings/SystemOptions.h"

#include "trelvo/store/VectorKernels.h"

void SetSimdOption(int on) { g_ProcessorRecord.sseUsable = (on && g_ProcessorRecord.ssePresent) ? 1 : 0; }
