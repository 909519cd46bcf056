// The press helpers the field interaction uses: the time of the last click,
// whether a press is held down, the step that the buttons held give, and
// the periodic step that every tracking loop runs so that the program stays
// alive while the mouse is held.
#pragma once

#include <cstdint>

// The tick (5 ms) of the last click.
uint32_t& ClickTime();
void StampClickTime();
// Makes HeldDown answer true at once.
bool& HeldAlready();
int& PressCounter();
// For a single click with a button down: captures the mouse and waits for
// the release; true as soon as more than 50 ticks have passed since the click.
bool HeldDown();
// First button +1, second button -1 (each remembered as the direction), both
// 10 times the remembered direction, none 0.
int ButtonStep();

// The periodic user-interface step the loops run (uperiodic unless replaced).
void (*&PeriodicStep())();
void RunPeriodicStep();
