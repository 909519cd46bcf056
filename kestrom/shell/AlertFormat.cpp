#include "kestrom/shell/AlertFormat.h"

#include <algorithm>
#include <cstring>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Texts.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kLimit = kAlertMessageBytes - 1;  // one byte for the terminator

// What the rest of the template needs room for after the current
// argument: its literal characters and the widest text of each number
// directive (strings after it may be cut in their turn).
size_t RoomForRest(const char* p) {
  size_t n = 0;
  for (; *p; ++p) {
    if (*p == '$' || *p == '%') {
      const char directive = *p;
      int digit = -1;
      if (p[1] >= '0' && p[1] <= '9') digit = *++p - '0';
      if (directive == '$')
        n += 1 + static_cast<size_t>(digit < 0 ? 8 : digit);
      else
        n += std::max<size_t>(11, digit > 0 ? static_cast<size_t>(digit - 1) : 0);
    } else if (*p != '&' && *p != '@' && *p != '~') {
      ++n;
    }
  }
  return n;
}

void Append(std::string* out, const std::string& s) {
  if (out->size() >= kLimit) return;
  out->append(s, 0, kLimit - out->size());
}

std::string Hex(int32_t v, int digits) {
  std::string s = "$";
  for (int i = digits - 1; i >= 0; --i) {
    // The ninth digit is the top nibble of an arithmetic shift: the sign.
    const int32_t nibble = i >= 8 ? (v < 0 ? 15 : 0) : (v >> (4 * i)) & 0xF;
    s += kHexDigits[nibble];
  }
  return s;
}

std::string Decimal(int32_t v, int width) {
  const int64_t wide = v;
  const std::string digits = (wide < 0 ? "-" : "") + std::to_string(wide < 0 ? -wide : wide);
  const int blanks = width - 1 - static_cast<int>(digits.size());
  return blanks > 0 ? std::string(static_cast<size_t>(blanks), ' ') + digits : digits;
}

}  // namespace

std::string FormatAlertText(const char* templ, const AlertArg* args, size_t count) {
  const char* t = ResolveText(templ);
  std::string out;
  if (!t) return out;
  const AlertArg* next = args;
  const AlertArg* end = args + count;
  auto take = [&]() -> AlertArg {
    if (next == end) return AlertArg(0);
    return *next++;
  };
  for (const char* p = t; *p; ++p) {
    const char c = *p;
    if (c == '$' || c == '%') {
      int digit = -1;
      if (p[1] >= '0' && p[1] <= '9') digit = *++p - '0';
      const int32_t v = take().value;
      Append(&out, c == '$' ? Hex(v, digit < 0 ? 8 : digit) : Decimal(v, digit < 0 ? 0 : digit));
    } else if (c == '&' || c == '@' || c == '~') {
      const char* s = take().text;
      std::string piece = s ? s : "";
      for (char& ch : piece) {
        if (c == '@' && ch == '[') ch = '(';
        if (c == '@' && ch == ']') ch = ')';
        if (c == '~') ch = static_cast<char>(~static_cast<unsigned char>(ch));
      }
      // Leave room for what the template still has to say.
      const size_t rest = RoomForRest(p + 1);
      const size_t room = out.size() + rest < kLimit ? kLimit - out.size() - rest : 0;
      if (piece.size() > room) piece.resize(room);
      Append(&out, piece);
    } else if (out.size() < kLimit) {
      out += c;
    }
  }
  return out;
}

int16_t AlertFormat(int defaultButton, const char* templ, std::initializer_list<AlertArg> args) {
  const std::string message = FormatAlertText(templ, args);
  return AlertBox(defaultButton, message.c_str());
}
