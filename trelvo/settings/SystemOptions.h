// The system options of the editor.
#pragma once

// The SIMD switch: sets the processor record's SSE-usable byte, which can only
// become 1 while the processor has SSE; any other request switches it off.
void SetSimdOption(int on);
