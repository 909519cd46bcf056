// The press helpers the field interaction uses: the time of the last click,
// whether a press is held down, the step that the buttons held give, and
// the periodic step that every tracking loop runs so that the program stays
// alive while the mouse is held.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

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

// ---- Press loops -----------------------------------------------------------------

// Captures the mouse for the current window and loops until the button is up
// (the Idle form runs the periodic step before each poll).
void WaitMouseUp();
void WaitMouseUpIdle();
// Runs the periodic step, then loops while more ticks than n have not passed
// since the click, the button state is as at entry and fewer than 99999
// rounds ran.
void WaitWhileMouseDown(int ticks);
// More than 40 ticks (200 ms) since the click.
bool RepeatDelayElapsed();
// Fewer than n ticks since the click.
bool WithinTicksOfClick(int ticks);
// True (skip) while now is before *next; otherwise *next = now + interval / 5.
bool Throttle(int intervalMs, uint32_t* next);

// Per-axis drag limits (a value with bit 15 set counts as 0, which stops the
// axis); flags bit 0 and 1: vertical movement only up or only down, bits 2
// and 3 the same horizontally.
void SetDragLimits(int flags, int limit, int verticalLimit, int horizontalLimit);
// Limits the mouse movement since the last step and moves the remembered
// position by the allowed amount; the allowed movement is returned.
POINT ApplyDragLimits();
POINT& DragPosition();

// The idle step: the step flag is true at most every 6 ticks.
uint32_t& IdleStamp();
bool& IdleStepFlag();
uint32_t SetIdleDeadline(int ticks);
void IdlePeriodic();
// The field state: 1 at rest; a field whose click is still running leaves
// 99, set back to 1 when the click ends and by the idle step while no
// button is down.
int16_t& FieldClickState();
// A field redraw asked for: the idle step redraws the current field of the
// current window (the field cursor hidden first).
bool& FieldRedrawPending();
// The content click: a mode switch under the mouse (a view whose text
// starts with "-") steps the window's display mode; otherwise count and time
// stamped, the field under the mouse clicked, auto-repeated while held past
// 50 ticks; then the window closes when a field asked for it (once: no
// second close job), or the window's own click handler runs.
void ContentClick();
// Set above 0 by a field whose click closes its window; -1 once done.
int16_t& ContentCloseRequest();
// The switch that was current when a click closed its window.
void*& LastClosingSwitch();
// The window's own click handler that a content click runs after its fields.
void (*&WindowOwnClick())();
