/*
 * Tells whether a pointer still belongs to an open project, channel, marker or display record, and
 * finds projects by name, by use in a VIP or by link. The validity tests compare the questioned
 * address with list members instead of reading through it, so a stale address simply gives no
 * match. Lookups that take CListLock answer null or FALSE when the lock is not held. The remaining
 * functions build unique names, take names and folders, and choose the mouse mode from the
 * settings and the kind of project.
 */
#include "trelvo/store/ProjectList.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/base/Errors.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Compares addresses only, so `project` may point at a record that is gone. Both callers hold the
// list lock around the walk.
bool InList(ListHeader* list, const ProjektInfo* project) {
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
    if (p == project) return true;
  return false;
}

// The name without its extension.
std::string BaseName(const char* name) {
  // FindExtension returns a pointer into `s`, and the distance from its start is the length kept.
  // `s` must therefore stay unchanged until the subtraction is done.
  std::string s = name ? name : "";
  const char* ext = FindExtension(s.c_str());
  return s.substr(0, static_cast<size_t>(ext - s.c_str()));
}

// The name part of a path: no folder, no extension.
std::string NamePart(const char* path) {
  std::string s = path ? path : "";
  // A colon ends the folder part too, so "C:clip.wav" gives "clip".
  size_t slash = s.find_last_of("\\/:");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  return BaseName(s.c_str());
}

// The take name of an object's source: the source project's name part,
// without the "M" of a mono channel of a one-channel source.
std::string TakeNameOf(const PlayListEntry* object) {
  const ProjektInfo* source = object->ple_PI;
  std::string name = NamePart(source ? source->pi_Name : object->ple_Name);
  const bool mono = object->ple_SI ? object->ple_SI->si_Channels == 1 : false;
  // The letter goes only when the source has one record and the object's channel is mono: "Take1M"
  // becomes "Take1". With two records, or without a source project, the name keeps its last
  // letter.
  if (source && source->pi_Mode == 1 && mono && !name.empty() && (name.back() == 'M' || name.back() == 'm'))
    name.pop_back();
  return name;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr DWORD kFlags3WaveWindows = 0x40000000;

}  // namespace

const DWORD* (*g_CurrentWorkspaceFlags)() = nullptr;

BOOL IsValidSampleInfo(const SampleInfo* si) { return FindProjectOfSampleInfo(si) ? TRUE : FALSE; }

ProjektInfo* FindProjectOfSampleInfo(const SampleInfo* si) {
  if (!si || !g_GlobalInfo) return nullptr;
  // Has to cover both nested loops, since the channel lists are walked as well as the project
  // list.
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
  // Changes the name in the caller's record, which is why the parameter is not const. The change
  // stays even when no project is found.
  if (host::EqualNoCase(FindExtension(params->pp_Sample.sp_SourceName), ".MP3")) SetExtMP3(params->pp_Name, 1);
  CListLock lock;
  if (!lock.IsHeld()) return nullptr;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) {
    // The folder text must match in full apart from case, so "C:\A" does not find a project stored
    // with "C:\A\".
    if (!host::EqualNoCase(p->pi_Folder, params->pp_Folder)) continue;
    if (host::EqualNoCase(p->pi_Name, params->pp_Name)) return p;
    // "clip.hdp" also finds the open project "clip".
    if (IsHdpFileName(params->pp_Name) && host::EqualNoCase(p->pi_Name, BaseName(params->pp_Name))) return p;
  }
  return nullptr;
}

BOOL IsValidCursorEntry(const ProjektInfo* project, const void* entry) {
  if (!project || !entry) return FALSE;
  // The cast only satisfies FirstEntry, which takes a non-const list; nothing is changed through
  // it.
  for (auto* e = FirstEntry<PlayListEntry>(const_cast<ListHeader*>(&project->pi_Markers)); e; e = NextEntry(e))
    if (e == entry) return TRUE;
  return FALSE;
}

BOOL IsValidDisplayInfo(const ProjektInfo* project, const void* display) {
  if (!project || !display) return FALSE;
  // Keeps the inner loop within 1 to 3 display records: a count of 0 still tests the first, and a
  // count of 5 stops after the third.
  const LONG displays = project->pi_Displays < 1 ? 1 : (project->pi_Displays > 3 ? 3 : project->pi_Displays);
  for (SampleInfo* t = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&project->pi_Channels)); t; t = NextEntry(t))
    for (LONG d = 0; d < displays; ++d)
      if (&t->si_Displays[d] == display) return TRUE;
  return FALSE;
}

BOOL IsProjectUsedInVip(const ProjektInfo* wave, const ProjektInfo* vip) {
  if (!wave || !vip) return FALSE;
  for (SampleInfo* t = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&vip->pi_Channels)); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_PI == wave) return TRUE;
  return FALSE;
}

ProjektInfo* FindVipUsingProject(const ProjektInfo* wave) {
  if (!wave || !g_GlobalInfo) return nullptr;
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    if (!(v->pi_Status & PS_STANDS_FOR_WAVE) && IsProjectUsedInVip(wave, v)) return v;
  return nullptr;
}

ProjektInfo* GetVipWaveProject(const ProjektInfo* vip) {
  if (!vip || !vip->pi_LinkedWave) return nullptr;
  // The stored link alone does not prove that the project is still open, so it is looked up in the
  // list before it is handed out.
  return IsValidWaveProject(vip->pi_LinkedWave) ? vip->pi_LinkedWave : nullptr;
}

ProjektInfo* FindVipOfWaveProject(const ProjektInfo* wave) {
  if (!wave || !g_GlobalInfo) return nullptr;
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    if (v->pi_LinkedWave == wave) return v;
  return nullptr;
}

void AppendBackslash(char* path) {
  if (!path || !*path) return;
  size_t n = std::strlen(path);
  // Leaves room for the backslash and the terminator in a buffer of MAX_PATH (260) bytes: a path
  // of 258 characters still gets its backslash, one of 259 stays as it is.
  if (path[n - 1] != '\\' && n + 1 < MAX_PATH) {
    path[n] = '\\';
    path[n + 1] = 0;
  }
}

void MakeUniqueProjectName(ProjektInfo* project, char* name, const char* folder, const char* extension) {
  if (!name) return;
  if (project) host::CopyBounded(name, MAX_PATH, project->pi_Name);
  std::string base = BaseName(name);
  const size_t before = base.size();
  // At least one character always remains: "Take12" becomes "Take", "Take123" becomes "Take1",
  // "12" becomes "1", and "7" is left alone.
  if (base.size() > 1 && IsDigit(base.back())) {
    base.pop_back();
    if (before > 2 && IsDigit(base.back())) base.pop_back();
  }
  const char* ext = extension ? extension : ".WAV";
  host::CopyBounded(name, MAX_PATH, base + ext);
  ProjectParams params{};
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, folder ? folder : "");
  // Copies `name` anew on each call, so the loop tests the candidate it has just written.
  auto taken = [&] {
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
    return FindOpenWaveProject(&params) != nullptr;
  };
  // The name without a number is tried first. With "Take.WAV" and "Take01.WAV" open in the folder,
  // "Take5" ends as "Take02.WAV".
  for (int counter = 1; counter <= 99 && taken(); ++counter)
    host::CopyBounded(name, MAX_PATH, host::Format("%s%02d%s", base.c_str(), counter, ext));
}

const char* GetAudioFolder() {
  // Static, so the returned pointer stays valid after the call; the caller must not free it, and
  // each call writes it again.
  static char folder[MAX_PATH];
  char program[MAX_PATH];
  DWORD n = GetModuleFileName(nullptr, program, MAX_PATH);
  // A path that fills the whole buffer was cut off and counts as unknown; the result is then the
  // relative folder "Audio\".
  std::string p(program, n < MAX_PATH ? n : 0);
  size_t slash = p.find_last_of("\\/");
  p = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  host::CopyBounded(folder, sizeof folder, p + "Audio\\");
  CreateDirectoryPath(folder);
  return folder;
}

int CreateDirectoryPath(const char* path) {
  if (!path || !*path) return 0;
  // Trailing separators go, except the one in a drive root such as "C:\", which would otherwise
  // turn into the drive's current folder.
  std::string p = path;
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/') && !(p.size() == 3 && p[1] == ':')) p.pop_back();
  const bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
  // A bare drive ends the recursion: for "C:\A" the parent is "C:", which is taken as present
  // without trying to create it.
  if (letter && p.size() >= 2 && p[1] == ':' && (p.size() == 2 || (p.size() == 3 && p[2] == '\\'))) return 1;
  if (CreateDirectory(p.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 1;
  // The folder itself was tried first, so parents are made only when needed. For "C:\A\B" with
  // neither there, the call recurses for "C:\A" and then creates "B".
  size_t slash = p.find_last_of("\\/");
  if (slash == std::string::npos || slash == 0) return 0;
  if (!CreateDirectoryPath(p.substr(0, slash).c_str())) return 0;
  return CreateDirectory(p.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

LONG GetMouseMode(const ProjektInfo* project) {
  const LONG m = g_Settings.MouseMode;
  // The wave mode takes bit 0x80 from the general mode, so that bit acts the same in both.
  const LONG w = g_Settings.MouseModeWave | (m & 0x80);
  if (!project) return m;
  if (project->pi_Type == PROJECT_WAVE) return m == 512 ? m : w;
  // A VIP standing for a wave project follows the wave mode except for 32, 64 and 512; a real wave
  // project follows the general mode only for 512.
  if (project->pi_Status & PS_STANDS_FOR_WAVE) return (m == 32 || m == 64 || m == 512) ? m : w;
  return m;
}

BOOL IsWaveWindowWorkspace() {
  if (g_Settings.Flags3 & kFlags3WaveWindows) return TRUE;
  const DWORD* flags = g_CurrentWorkspaceFlags ? g_CurrentWorkspaceFlags() : nullptr;
  // Both bits are required: 0x11 gives TRUE, 0x10 alone FALSE. The workspace is asked only when
  // the setting has not already decided.
  return flags && (*flags & 0x1) && (*flags & 0x10) ? TRUE : FALSE;
}

BOOL IsTakeOfTrack(const PlayListEntry* object, const SampleInfo* track) {
  if (!object || !track) return FALSE;
  return host::EqualNoCase(TakeNameOf(object), NamePart(track->si_TakeFile)) ? TRUE : FALSE;
}

void SetTrackTakeName(const PlayListEntry* object, SampleInfo* track) {
  if (!object || !track) return;
  // Stores the same reduced name that IsTakeOfTrack computes for an object, without folder or
  // extension.
  host::CopyBounded(track->si_TakeFile, sizeof track->si_TakeFile, TakeNameOf(object));
}
