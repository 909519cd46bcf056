// The sink of the effect framework's diagnostic texts (operation names,
// failed state checks). Nothing is shown or stored.
#pragma once

void TraceSink(const void* object, int level, const char* text, const void* context);
