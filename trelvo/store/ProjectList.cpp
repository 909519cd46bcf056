#include "trelvo/store/ProjectList.h"

#include <cstring>
#include <string>

#include "host/base/Strings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

bool InList(ListHeader* list, const ProjektInfo* project) {
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
    if (p == project) return true;
  return false;
}

// The name without its extension.
std::string BaseName(const char* name) {
  std::string s = name ? name : "";
  const char* ext = FindExtension(s.c_str());
  return s.substr(0, static_cast<size_t>(ext - s.c_str()));
}

}  // namespace

BOOL IsValidSampleInfo(const SampleInfo* si) { return FindProjectOfSampleInfo(si) ? TRUE : FALSE; }

ProjektInfo* FindProjectOfSampleInfo(const SampleInfo* si) {
  if (!si || !g_GlobalInfo) return nullptr;
  CListLock lock;
  if (!lock.IsHeld()) return nullptr;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    for (SampleInfo* c = FirstEntry<SampleInfo>(&p->pi_Channels); c; c = NextEntry(c))
      if (c == si) return p;
  return nullptr;
}

BOOL IsValidWaveProject(const ProjektInfo* project) {
  if (!project || !g_GlobalInfo) return FALSE;
  CListLock lock;
  return lock.IsHeld() && InList(&g_GlobalInfo->gi_WaveProjects, project) ? TRUE : FALSE;
}

BOOL IsValidVip(const ProjektInfo* project) {
  if (!project || !g_GlobalInfo) return FALSE;
  CListLock lock;
  return lock.IsHeld() && InList(&g_GlobalInfo->gi_Vips, project) ? TRUE : FALSE;
}

ProjektInfo* FindOpenWaveProject(ProjectParams* params) {
  if (!params || !g_GlobalInfo) return nullptr;
  if (host::EqualNoCase(FindExtension(params->pp_Sample.sp_SourceName), ".MP3")) SetExtMP3(params->pp_Name, 1);
  CListLock lock;
  if (!lock.IsHeld()) return nullptr;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) {
    if (!host::EqualNoCase(p->pi_Folder, params->pp_Folder)) continue;
    if (host::EqualNoCase(p->pi_Name, params->pp_Name)) return p;
    // "clip.hdp" also finds the open project "clip".
    if (IsHdpFileName(params->pp_Name) && host::EqualNoCase(p->pi_Name, BaseName(params->pp_Name))) return p;
  }
  return nullptr;
}
