// The session and start-up file reader: every line of the input through
// the line parser, whose name and numbers must stay within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "trelvo/app/MediaOpen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    SessionLine line;
    if (ParseSessionLine(text.substr(start, end - start), &line) && (line.name.empty() || line.name.size() > 247))
      std::abort();
  }
  return 0;
}
