// Services of the application shell that the platform layer and the song
// model use: the language byte of the preferences, the user-interface clock,
// formatted alerts and the window update-message queue.
#pragma once

#include <cstdint>
#include <vector>

// The byte of the preferences block that holds the chosen program language
// (0 or less means none chosen and reads as 1).
int8_t& PrefsLanguageByte();

// User-interface time in ticks of 5 ms.
uint32_t SysTicks();

// Shows an alert text whose "%" placeholders take the values in order as
// decimal numbers and whose "$" placeholders take them as hexadecimal
// numbers; returns the button chosen.
int16_t AlertFormat(int defaultButton, const char* text, const std::vector<int32_t>& values);

// One queued window update message.
struct UpdateMessage {
  int16_t code;      // 129 events inserted, 130 list changed, ...
  void* window;      // null: the current window (or all windows)
  int32_t sequence;  // sequence number or -1
  const void* object1;
  const void* object2;
};

// Posts an update message with a window, a sequence and two objects.
UpdateMessage* PostUpdateEx(int16_t code, void* window, int32_t sequence, const void* object1,
                            const void* object2);
// The queued messages, oldest first.
std::vector<UpdateMessage>& UpdateQueue();
