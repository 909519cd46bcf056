// Program windows opened by window class: the class records of the arrange
// and transport windows, opening a class's window for a sequence, and
// raising one that is open already.
#pragma once

#include <cstdint>

struct WindowRec;

constexpr uint16_t kArrangeClassWord = 0x7049;
constexpr int kArrangeClass = 9;
constexpr uint16_t kTransportClassWord = 0x000A;
constexpr int kTransportClass = 10;

WindowRec* OpenWindowByClass(uint16_t classWord, int32_t sequence);
// The window found, or none (also when a new one was opened).
WindowRec* OpenOrRaiseWindow(int classNumber, int32_t sequence, uint32_t flags);
