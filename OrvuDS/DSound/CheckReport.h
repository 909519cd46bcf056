// Failed internal checks and notable texts of the library go to the debugger
// output, one line and an empty line each; the caller then takes its own
// failure path. Nothing is shown to users.
#pragma once

#define DD_STRINGIFY2(x) #x
#define DD_STRINGIFY(x) DD_STRINGIFY2(x)
// The location text of a check in a source of the library: "<path>(<line>) : ".
#define DD_LOCATION(path) path "(" DD_STRINGIFY(__LINE__) ") : "

namespace quarnds {

// "<location>error : '<expression>' assertion failed\n" and "\n".
void ReportCheck(const char* location, const char* expression);
// A formatted text, then "\n".
void ReportText(const char* format, ...);

}  // namespace quarnds

// Reports `expr` as failed unless it holds; gives its truth either way.
#define DD_CHECK_AT(path, expr) DD_CHECK_TEXT_AT(path, expr, #expr)
// The same with the expression's text given (where macros inside it would
// otherwise be expanded in the text).
#define DD_CHECK_TEXT_AT(path, expr, text) ((expr) ? true : (::quarnds::ReportCheck(DD_LOCATION(path), text), false))
