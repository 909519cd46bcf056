/*
 * Keeps one record of playback words per project in a process-wide list, found by the project's
 * address and checked against its creation stamp. The getters and the setter go through
 * GetProjectPlayWords, which makes a missing record with the defaults. The mutex covers the search
 * and changes of the list; the words themselves are read and written after it is released.
 */
#include "trelvo/engine/ProjectPlayState.h"

#include <list>
#include <mutex>

#include "trelvo/store/ProjektInfo.h"

namespace {

// A list keeps each record at one address for as long as it exists.
std::mutex gMutex;
std::list<ProjectPlayWords>& Records() {
  static std::list<ProjectPlayWords>* records = new std::list<ProjectPlayWords>();
  return *records;
}

void Reset(ProjectPlayWords& w, const ProjektInfo* project) {
  w = ProjectPlayWords{};
  w.pw_Project = project;
  w.pw_Created = project->pi_Created;
  w.pw_PlayFlags = PF_ONCE;
  w.pw_OutputCount = 1;
  w.pw_Outputs[0] = 0;
}

}  // namespace

ProjectPlayWords* GetProjectPlayWords(const ProjektInfo* project) {
  if (!project) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  for (ProjectPlayWords& w : Records()) {
    if (w.pw_Project != project) continue;
    // Another project at the address of a deleted one starts afresh.
    if (w.pw_Created != project->pi_Created) Reset(w, project);
    return &w;
  }
  Records().emplace_back();
  Reset(Records().back(), project);
  return &Records().back();
}

// The pointer is only compared, not followed. Removing the node frees it, so an address handed out
// for this project must not be used afterwards.
void ForgetProjectPlayWords(const ProjektInfo* project) {
  std::lock_guard<std::mutex> lock(gMutex);
  Records().remove_if([&](const ProjectPlayWords& w) { return w.pw_Project == project; });
}

DWORD GetProjectPlayFlags(const ProjektInfo* project) {
  ProjectPlayWords* w = GetProjectPlayWords(project);
  return w ? w->pw_PlayFlags : 0;
}

void SetProjectPlayFlags(const ProjektInfo* project, DWORD flags) {
  if (ProjectPlayWords* w = GetProjectPlayWords(project)) w->pw_PlayFlags = flags;
}

LONG GetProjectOutputCount(const ProjektInfo* project) {
  ProjectPlayWords* w = GetProjectPlayWords(project);
  return w ? w->pw_OutputCount : 1;
}
