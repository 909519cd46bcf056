// Services of the application shell that the platform layer and the song
// model use: the language byte of the preferences, the user-interface clock,
// formatted alerts (AlertFormat.h) and the window update-message queue.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/Types.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/Frames.h"

// The byte of the preferences block that holds the chosen program language
// (0 or less means none chosen and reads as 1).
int8_t& PrefsLanguageByte();

struct WindowRec;

// ---- Drawing helpers of the port --------------------------------------------------

// Erases a rectangle, or paints it when the text highlight style is
// positive or the port draws inverse.
void EraseOrPaint(int x, int y, int w, int h);
// Brings the mouse position in the current window's coordinates up to date
// (also in MouseX and MouseY of PortState.h).
POINT GetMousePos();
// The view flags of the front window's main view.
int32_t FrontViewFlags();
// Posts a job that closes a window outside its handlers.
void CloseCurrentWindowLater(WindowRec* window);
// Whether a job closing the window is waiting.
bool CloseWindowLaterPending(WindowRec* window);

// The bar length in ticks at a position: 4/4, 3840 ticks, while songs keep
// no time signatures of their own.
int32_t TicksPerBar(int32_t position);

// User-interface time in ticks of 5 ms.
uint32_t SysTicks();


// One window update message as the song model posts it.
struct UpdateMessage {
  int16_t code;      // 129 events inserted, 130 list changed, ...
  void* window;      // null: the current window (or all windows)
  int32_t sequence;  // sequence number or -1
  const void* object1;
  const void* object2;
  const void* song = nullptr;  // the current song when it was posted
};

// Posts an update message with a window, a sequence and two objects. It
// waits in UpdateQueue() until the next periodic step moves it into the
// update-message queue of UpdateMessages.h, so that an operation that fails
// can still take back what it posted.
UpdateMessage* PostUpdateEx(int16_t code, void* window, int32_t sequence, const void* object1,
                            const void* object2);
// The messages posted since the last periodic step, oldest first.
std::vector<UpdateMessage>& UpdateQueue();
// Moves the waiting messages into the update-message queue.
void MoveUpdatesToQueue();

// The key-repeat flag: set by a key that came at most 150 ticks (750 ms)
// after the one before, and clear once 150 ticks passed without a key.
void NoteKeyTime(uint32_t nowTicks);
bool KeysRepeating(uint32_t nowTicks);
bool KeysRepeating();
