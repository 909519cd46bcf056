#include "host/afx/HandleMaps.h"

#include <vector>

namespace host::afx {

namespace {
std::vector<void (*)()>& Cleaners() {
  static std::vector<void (*)()> cleaners;
  return cleaners;
}
std::mutex& CleanersMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

void RegisterTempMapCleaner(void (*cleaner)()) {
  std::lock_guard<std::mutex> lock(CleanersMutex());
  Cleaners().push_back(cleaner);
}

void DeleteTempMaps() {
  std::vector<void (*)()> copy;
  {
    std::lock_guard<std::mutex> lock(CleanersMutex());
    copy = Cleaners();
  }
  for (auto c : copy) c();
}

}  // namespace host::afx
