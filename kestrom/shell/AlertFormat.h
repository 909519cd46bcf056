// Alerts that carry run-time values: an alert template in the bracketed
// form of AlertBox with directives that take the arguments in order:
//   "$d"  a 32-bit value as "$" and its lowest d hexadecimal digits (d 0..9,
//         8 without a digit; the ninth digit is the sign nibble),
//   "%n"  a signed decimal number, right-aligned in n - 1 characters,
//   "&"   a string as it is, "@" a string with "[" and "]" written as "("
//         and ")", "~" a string stored with every byte complemented.
// The message is kept within 1000 bytes: string arguments are cut so that
// the rest of the template (its closing brackets and buttons) still fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

// One argument: a number or a string (a text id is not looked up).
struct AlertArg {
  template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
  AlertArg(T v) : value(static_cast<int32_t>(v)) {}
  AlertArg(const char* s) : text(s) {}
  int32_t value = 0;
  const char* text = nullptr;
};

constexpr int kAlertMessageBytes = 1000;

// The formatted message (the template may be a text id). A directive
// without an argument left takes 0 or the empty string.
std::string FormatAlertText(const char* templ, const AlertArg* args, size_t count);
inline std::string FormatAlertText(const char* templ, std::initializer_list<AlertArg> args) {
  return FormatAlertText(templ, args.begin(), args.size());
}
// Formats and shows the alert; the result is AlertBox's (the button chosen,
// or the default button when an alert is already up).
int16_t AlertFormat(int defaultButton, const char* templ, std::initializer_list<AlertArg> args = {});
