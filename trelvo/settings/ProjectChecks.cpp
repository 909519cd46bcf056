/*
 * Checks open projects for inconsistent data in two separate ways. CheckAllProjects walks the wave
 * project and VIP lists and passes their entries to CheckProjectRecord, which reports in message
 * boxes and changes nothing. ValidateVipStructure walks the tracks and objects of one VIP, logs
 * what it finds, cuts counts that exceed the linked lists and removes bad objects. Its two
 * file-level variables limit how often it runs, across all projects together.
 */
#include "trelvo/settings/ProjectChecks.h"

#include <cstdio>
#include <string>

#include "host/kernel/Time.h"
#include "host/user/MessageBox.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

void ReportRecordError(const ProjektInfo* project, const char* finding) {
  std::string text = "PIError in ";
  text += project->pi_Name;
  text += "\n";
  text += finding;
  MessageBoxText(text.c_str(), MB_OK);
}

// Needed beside the time: with gLastValidation still 0, a first call within a second of system
// start would look like a repeat.
bool gValidatedOnce = false;
DWORD gLastValidation = 0;

// Writes one finding; the first of a check opens a dated entry.
struct FindingLog {
  bool started = false;
  void Write(const char* text) {
    WriteCrashLog(text, started ? 0 : 1);
    started = true;
  }
};

}  // namespace

// Broken rules get a message box apiece, so a record that breaks three shows three in turn. A null
// project is passed over.
void CheckProjectRecord(ProjektInfo* project) {
  if (!project) return;
  const RangeInfo& r = project->pi_RangeInfo;
  if (project->pi_Mode < 1) ReportRecordError(project, "pi_Mode<=0");
  if (r.ri_Left < 0) ReportRecordError(project, "pi_RangeInfo.ri_Left<0");
  if (r.ri_StartChannel > r.ri_EndChannel) ReportRecordError(project, "pi_RangeInfo.ri_StartChannel>pi_RangeInfo.ri_EndChannel");
  // -1 is accepted as a start channel. Channels count from 0, so with pi_Mode 4 the end channel
  // may be 3 at most.
  if (r.ri_StartChannel < -1) ReportRecordError(project, "pi_RangeInfo.ri_StartChannel<-1");
  if (r.ri_EndChannel > project->pi_Mode - 1) ReportRecordError(project, "pi_RangeInfo.ri_EndChannel>pi_Mode-1");
  if (project->pi_Displays < 1) ReportRecordError(project, "pi_Displays<1");
  if (project->pi_Displays > 3) ReportRecordError(project, "pi_Displays>3");
  // Looks at all three display slots whatever pi_Displays says.
  for (int d = 0; d < 3; ++d)
    if (project->pi_VisibleEndChannels[d] < project->pi_VisibleStartChannels[d])
      ReportRecordError(project, "pi_VisibleStartChannels>pi_VisibleEndChannels");
}

void CheckAllProjects() {
  if (!g_GlobalInfo) return;
  struct Kind {
    ListHeader* list;
    LONG count;
    const char* negative;
  };
  const Kind kinds[] = {{&g_GlobalInfo->gi_WaveProjects, g_GlobalInfo->gi_WaveProjectCount, "sb_Projekts<0"},
                        {&g_GlobalInfo->gi_Vips, g_GlobalInfo->gi_VipCount, "sb_PLProjekts<0"}};
  for (const Kind& k : kinds) {
    // A negative counter is only reported; the walk below follows the list links and does not
    // depend on it.
    if (k.count < 0) MessageBoxText(k.negative, MB_OK);
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(k.list); p; p = NextEntry(p)) {
      CheckProjectRecord(p);
      if (p->pi_Mode > 999) ReportRecordError(p, "pi_Mode>999");
    }
  }
}

// Returns 0 both after a full check and when the project or the playback state rules one out; only
// the time limit gives 1.
int ValidateVipStructure(ProjektInfo* project, DWORD flags) {
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 5 it gives
  // 21 ms.
  if (gValidatedOnce && now - gLastValidation < 1000) return 1;
  gValidatedOnce = true;
  gLastValidation = now;
  if (!project || !IsValidVip(project) || IsPlaying() || IsRecordFlagSet()) return 0;
  FindingLog log;
  char text[200];
  SampleInfo* track = FirstEntry<SampleInfo>(&project->pi_Channels);
  for (LONG i = 0; i < project->pi_Mode; ++i, track = track ? NextEntry(track) : nullptr) {
    if (!track) {
      std::snprintf(text, sizeof text, "Failure in SI structur - pi_Mode: %d  Failure in Track: %d",
                    static_cast<int>(project->pi_Mode), static_cast<int>(i));
      log.Write(text);
      // With pi_Mode 8 but five linked tracks, i is 5 here and pi_Mode becomes 5. An empty list
      // leaves it unchanged.
      if (i > 0) project->pi_Mode = i;
      break;
    }
    const LONG count = track->si_ObjectCount;
    LONG j = 0;
    PlayListEntry* object = FirstEntry<PlayListEntry>(&track->si_Objects);
    for (; j < track->si_ObjectCount && object; ++j) {
      // Fetched now, since the object may be deleted before the walk moves on.
      PlayListEntry* next = NextEntry(object);
      bool remove = false;
      // Logs a finding and marks the object. Several findings still lead to one deletion, after
      // the tests. withStart must match the format, which then has a fourth %d.
      auto finding = [&](const char* format, bool withStart) {
        if (withStart)
          std::snprintf(text, sizeof text, format, static_cast<int>(i), static_cast<int>(track->si_ObjectCount),
                        static_cast<int>(j), static_cast<int>(object->ple_StartZeit));
        else
          std::snprintf(text, sizeof text, format, static_cast<int>(i), static_cast<int>(track->si_ObjectCount),
                        static_cast<int>(j));
        log.Write(text);
        remove = true;
      };
      if (!object->ple_PI) finding("ple_PI==0  -  Track: %d  Objects: %d  Failure in Object: %d", false);
      if ((flags & VALIDATE_NULL_SIZE) && object->ple_StartZeit >= object->ple_EndZeit)
        finding("Remove NullSizeObject  -  Track: %d  Objects: %d  Failure in Object: %d  ple_StartZeit: %d", true);
      if ((flags & VALIDATE_HIDDEN) && next && object->ple_StartZeit >= next->ple_StartZeit)
        finding("Remove HiddenObject  -  Track: %d  Objects: %d  Failure in Object: %d  ple_StartZeit: %d", true);
      if (remove) DeleteTrackObject(track, object);
      object = next;
    }
    if (j < track->si_ObjectCount) {
      std::snprintf(text, sizeof text, "Failure in PLE structur - Track: %d  Objects: %d  Failure in Object: %d",
                    static_cast<int>(i), static_cast<int>(count), static_cast<int>(j));
      log.Write(text);
      // If the count says 10 and the chain ends after seven objects, with none removed, j is 7 and
      // becomes the count.
      if (j > 0) track->si_ObjectCount = j;
    }
  }
  return 0;
}

namespace trelvo::test {
void ForgetLastVipValidation() { gValidatedOnce = false; }
}  // namespace trelvo::test
