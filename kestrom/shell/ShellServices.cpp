#include "kestrom/shell/ShellServices.h"

#include <cstdio>
#include <string>

#include "host/kernel/Time.h"
#include "kestrom/platform/Alerts.h"

namespace {
int8_t gPrefsLanguage = 0;
}  // namespace

int8_t& PrefsLanguageByte() { return gPrefsLanguage; }

uint32_t SysTicks() { return GetTickCount() / 5; }

int16_t AlertFormat(int defaultButton, const char* text, const std::vector<int32_t>& values) {
  std::string out;
  size_t next = 0;
  for (const char* p = text; *p; ++p) {
    if ((*p == '%' || *p == '$') && next < values.size()) {
      char buf[16];
      if (*p == '%')
        std::snprintf(buf, sizeof buf, "%d", values[next]);
      else
        std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(values[next]));
      ++next;
      out += buf;
    } else {
      out += *p;
    }
  }
  return AlertBox(defaultButton, out.c_str());
}

std::vector<UpdateMessage>& UpdateQueue() {
  static std::vector<UpdateMessage> queue;
  return queue;
}

UpdateMessage* PostUpdateEx(int16_t code, void* window, int32_t sequence, const void* object1,
                            const void* object2) {
  std::vector<UpdateMessage>& q = UpdateQueue();
  q.push_back({code, window, sequence, object1, object2});
  return &q.back();
}
