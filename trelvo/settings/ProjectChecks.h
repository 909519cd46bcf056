// Consistency checks of open projects: the record check reported in message
// boxes (run for every open project by the memory survey), and the check of
// a virtual project's tracks and objects that writes its findings to the
// crash log and repairs what it can (run when a project is drawn).
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Shows "PIError in <name>\n<finding>" for every broken rule of the record.
void CheckProjectRecord(ProjektInfo* project);
// CheckProjectRecord and the 999 limit for every open wave project and VIP.
void CheckAllProjects();

// ValidateVipStructure flags.
enum : DWORD {
  VALIDATE_NULL_SIZE = 0x01,  // report and remove objects of no length
  VALIDATE_HIDDEN = 0x02,     // report and remove objects not before their successor
};
// Checks a VIP at most once a second (1: skipped, as the last check was
// less than 1000 ms ago; 0 otherwise). Nothing is checked for a wave
// project or while playback or recording runs.
int ValidateVipStructure(ProjektInfo* project, DWORD flags);

namespace trelvo::test {
// Lets the next ValidateVipStructure run whatever the time of the last one.
void ForgetLastVipValidation();
}  // namespace trelvo::test
