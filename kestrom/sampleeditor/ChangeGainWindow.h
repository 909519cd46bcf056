// The Change Gain window of the sample editor: a small program window at the
// mouse with the relative change (in percent and in dB, linked) and the
// absolute peak it results in; its OK button asks the editor that opened it
// to apply the gain to the selection.
#pragma once

#include <cstdint>
#include <string>

struct WindowRec;

constexpr int kChangeGainClass = 87;
// The argument of update 1061 with which the window asks its editor to apply.
constexpr int32_t kApplyGainArgument = 0x116D56D;

// The dB value of a gain in hundredths of a percent: 20 log10((100 + g/100) / 100);
// -144 for a gain of -100 % or below.
double GainDecibels(int32_t gain);
// The gain (hundredths of a percent) that a typed dB value gives: 100 x
// 10^(dB/20) - 100, then moved by one unit when the dB field's rounded
// display (one decimal) does not match yet; limited to -10000..32767.
int32_t GainOfDecibels(double decibels);
// The field texts: the gain as a percentage with two decimals, a dB value
// with one decimal.
std::string GainPercentText(int32_t gain);
std::string DecibelText(double decibels);
// What the "results in absolute" fields show for a peak (in units of the
// full scale given; -1 unknown) and a gain: the percentage with "%" or
// "%  (clipped)", and the dB value.
struct GainResult {
  std::string percent;
  std::string decibels;
};
GainResult GainResultTexts(int32_t peak, int32_t fullScale, int32_t gain);

// Opens the window for the current sample editor (view and file); the peak
// of the selection is searched first. Null when there is nothing to change.
WindowRec* OpenChangeGainWindow(void* view, int32_t file, const char* fileName, int32_t peak, int32_t fullScale,
                                int screenX, int screenY);
WindowRec* FindChangeGainWindow();
// The gain the window shows (hundredths of a percent), and setting it as
// typed into the percentage or the dB field (1 when taken).
int32_t& ChangeGainValue();
int EnterGainPercent(const char* text);
int EnterGainDecibels(const char* text);
