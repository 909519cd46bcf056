/*
 * Finds open projects by name, creates the clip, preview and noise sample projects, and deletes
 * projects together with their files. Temporary projects are recognised by their fixed base names
 * alone, so each creator first closes the old holder of the name, then describes the new project
 * from its source, creates it and passes it through a common finishing step. The deleting
 * functions derive sample, part and overview names from the project path and mostly go through one
 * helper, which treats a missing file as done and refuses a file that an open wave project reads.
 * Projects must therefore be closed, or let go of their files, before those files are deleted.
 */
#include "trelvo/store/TempProjects.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ResourceStrings.h"
#include "host/kernel/Files.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/WaveProjectChunks.h"

// Storage of a wave clip: 1 puts it in a file, 2 in memory, and other values follow the first
// channel of the source. Virtual clips ignore it.
LONG g_ClipStorageMode = 0;

namespace {

constexpr UINT kTextCannotDelete = 21260;
constexpr const char* kClipName = "Clip";
constexpr const char* kVirtClipName = "VirtClip";
constexpr const char* kPreviewName = "Preview";
constexpr const char* kNoiseSampleName = "NoiseSample";
constexpr FOURCC kQuib = MakeFourcc("QUIB");
constexpr FOURCC kShdp = MakeFourcc("SHDP");

// Turns backslashes into slashes, so that paths written either way compare equal. A null path
// becomes an empty string.
std::string Normalised(const char* path) {
  std::string s = path ? path : "";
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool SamePath(const char* a, const char* b) { return host::EqualNoCase(Normalised(a), Normalised(b)); }

std::string WithBackslash(const char* folder) {
  std::string f = folder ? folder : "";
  // An empty folder stays empty; adding a separator would turn it into the root of the current
  // drive.
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f;
}

bool SameFolder(const char* a, const char* b) { return SamePath(WithBackslash(a).c_str(), WithBackslash(b).c_str()); }

std::string BaseOf(const char* name) {
  std::string s = name ? name : "";
  const size_t dot = s.find_last_of('.');
  const size_t sep = s.find_last_of("\\/:");
  // The dot counts only when it comes after the last separator: "Clip.hdp" gives "Clip", while
  // "takes.old\Clip" keeps its full text.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) s.resize(dot);
  return s;
}


// Deletes one file. A file that is not there is nothing to delete; one that
// an open project reads is kept and counts as a failure.
bool DeleteOne(const char* path, bool report) {
  if (!path || !*path || !PathExists(path)) return true;
  // The open-project check comes first, so a file in use is refused before the system is asked to
  // delete it.
  if (IsFileUsedByOpenProject(path) || !DeleteFile(path)) {
    if (report) {
      char text[kResStringSize];
      LoadResString(kTextCannotDelete, text, sizeof text);
      MessageBoxText(host::Format(text, path).c_str(), MB_OK);
    }
    return false;
  }
  return true;
}

// The numbered part files of a sample file, from part 1 until one is missing.
void DeletePartFiles(const char* sampleFile) {
  for (int part = 1; part < kMaxPartFiles; ++part) {
    char name[MAX_PATH];
    MakePartFileName(sampleFile, part, name, nullptr);
    // A part that cannot be deleted ends the walk just like a missing one. Neither is reported to
    // the caller.
    if (!PathExists(name) || !DeleteOne(name, false)) break;
  }
}

// The temporary project of that name among the open projects of the kind.
ProjektInfo* FindTemporary(const char* name, LONG kind) {
  if (!g_GlobalInfo) return nullptr;
  ListHeader* list = kind == PROJECT_VIP ? &g_GlobalInfo->gi_Vips : &g_GlobalInfo->gi_WaveProjects;
  // The stored name is compared without its extension, so the temporary project is found whatever
  // extension it was given.
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
    if (host::EqualNoCase(BaseOf(p->pi_Name), name)) return p;
  return nullptr;
}

// Closes the old temporary project; false (with the message) when it stays.
bool CloseOld(const char* name, LONG kind) {
  ProjektInfo* old = FindTemporary(name, kind);
  if (!old) return true;
  CloseProject(old);
  // The project may be gone by now, so the old pointer is only compared with a fresh lookup and
  // handed to the validity checks, not read here.
  if (FindTemporary(name, kind) == old && (IsValidWaveProject(old) || IsValidVip(old))) {
    MessageBoxText("Old clip cannot be closed!", MB_OK);
    return false;
  }
  return true;
}

// The description of a temporary project, from its source.
ProjectParams ParamsFrom(ProjektInfo* source, const char* name) {
  ProjectParams params{};
  SampleInfo* first = FirstEntry<SampleInfo>(&source->pi_Channels);
  // The mode of the source serves as the channel count, with 1 as the least. Without a first
  // channel the resolution below falls back to 16 bits.
  params.pp_Channels = source->pi_Mode > 0 ? source->pi_Mode : 1;
  params.pp_Kind = source->pi_Type;
  params.pp_Rate = source->pi_Rate;
  params.pp_Sample.sp_Bits = first ? first->si_Bits : 16;
  params.pp_Tempo = source->pi_Tempo;
  params.pp_Resolution = source->pi_Resolution;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
  return params;
}

ProjektInfo* Finish(ProjektInfo* project, ProjektInfo* source) {
  // Lets the creators pass on the result of a failed creation unchecked; they then return null
  // themselves.
  if (!project) return nullptr;
  project->pi_Rate = source->pi_Rate;
  project->pi_DrawMode = source->pi_DrawMode;
  project->pi_CurrentDisplay = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) si->si_Rate = source->pi_Rate;
  // A new project holds nothing yet: its file is never read for its pages.
  if (project->pi_Length > 0) MarkProjectSpan(project, 0, project->pi_Length - 1);
  UpdateProjectViews(project, 0);
  return project;
}

const char* ClipFolder() { return g_Settings.TempFilePath; }

// The kind flags, channel count and sample path of a hard-disk project
// file; false when the file has no readable header.
bool ReadHeaderOf(const char* path, LONG* channels, DWORD* flags, char* stored) {
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  HMMIO file = MyMmioOpen(name, MMIO_READ, 0);
  if (!file) return false;
  BYTE header[kWaveHeaderBytes];
  // The defaults go in before the search, so the buffer holds defined values even when the record
  // in the file is shorter than the header.
  FillWaveHeaderDefaults(header);
  bool found = false;
  RiffReader in(file);
  MMCKINFO form;
  if (in.OpenForm(kQuib, &form, -1, 0)) {
    MMCKINFO c;
    while (in.Next(form, &c)) {
      if (c.ckid == kShdp) {
        found = in.ReadRecord(c, header, kWaveHeaderBytes);
        // The stored path takes the 780 bytes from offset 40 to 819. A short record may not cover
        // them, so they are cleared and the path comes back empty.
        if (found && c.cksize < static_cast<DWORD>(kWaveHeaderBytes)) std::memset(header + 40, 0, 780);
        break;
      }
      if (!in.Leave(&c)) break;
    }
  }
  MyMmioClose(file);
  // The outputs are written only after the header was found, so on failure the caller keeps the
  // values it set beforehand.
  if (!found) return false;
  *channels = GetLe32s(header + 8);
  *flags = GetLe32(header + 28);
  GetText(header + 40, 780, stored, MAX_PATH);
  return true;
}

}  // namespace

// --- Lookup -----------------------------------------------------------------------

ProjektInfo* FindProject(const char* name, DWORD kindMask, DWORD optionMask, const char* folder) {
  if (!g_GlobalInfo) return nullptr;
  char wantName[MAX_PATH] = {}, wantFolder[MAX_PATH] = {};
  // Without a name, the folder argument is taken as a full path and split into the two parts.
  if ((!name || !*name) && folder && *folder) {
    SplitFolderAndFileName(folder, wantFolder, wantName);
  } else {
    if (name) host::CopyBounded(wantName, sizeof wantName, name);
    if (folder) host::CopyBounded(wantFolder, sizeof wantFolder, folder);
  }
  if (!wantName[0]) return nullptr;
  // Each option bit narrows the search to projects with the matching flag. An empty wanted folder
  // accepts a project from any folder.
  auto matches = [&](const ProjektInfo* p, const char* n) {
    if ((optionMask & FIND_READER_ONLY) && !(p->pi_Flags & SI_FOREIGN_SOURCE)) return false;
    if ((optionMask & FIND_READ_ONLY) && !(p->pi_Status & PS_READ_ONLY)) return false;
    if (!host::EqualNoCase(p->pi_Name, n)) return false;
    return !wantFolder[0] || SameFolder(p->pi_Folder, wantFolder);
  };
  if (kindMask & FIND_WAVE) {
    char n[MAX_PATH];
    host::CopyBounded(n, sizeof n, wantName);
    if (EndsWithNoCase(n, ".HMP")) SetExtMP3(n, 1);
    // The first pass looks for the name as given. Only a name ending in .WAV gets a second pass
    // with the hard-disk project extension, because a wave file may be open under its project
    // file's name.
    for (int pass = 0; pass < 2; ++pass) {
      for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
        if (matches(p, n)) return p;
      if (pass == 0 && EndsWithNoCase(n, ".WAV"))
        SetExtHDP(n, 1);
      else
        break;
    }
  }
  if (kindMask & FIND_VIP) {
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); p; p = NextEntry(p))
      if (matches(p, wantName)) return p;
  }
  return nullptr;
}

bool MakeUniqueNumberedName(const char* folder, char* name, DWORD kindMask) {
  // False means that the name was left as it is, either because no open project holds it or
  // because no free number was found. Only open projects are checked, not files on disk. The name
  // buffer must hold MAX_PATH characters, since the longer result is written back into it.
  if (!name || !*name || !FindProject(name, kindMask, 0, folder)) return false;
  const std::string base = BaseOf(name);
  std::string ext = FindExtension(name);
  if (!ext.empty()) ext.erase(0, 1);
  for (int n = 1; n < 100000; ++n) {
    // With "Mix.hdp" taken, the first candidate is "Mix1.hdp", then "Mix2.hdp". Without an
    // extension the format leaves "Mix1." and the next line removes the dot.
    std::string candidate = host::Format("%s%d.%s", base.c_str(), n, ext.c_str());
    if (ext.empty()) candidate.pop_back();
    if (!FindProject(candidate.c_str(), kindMask, 0, folder)) {
      host::CopyBounded(name, MAX_PATH, candidate);
      return true;
    }
  }
  return false;
}

// --- Temporary projects ---------------------------------------------------------------

ProjektInfo* FindClipProject(LONG kind) { return FindTemporary(kind == PROJECT_VIP ? kVirtClipName : kClipName, kind); }
ProjektInfo* FindPreviewProject() { return FindTemporary(kPreviewName, PROJECT_WAVE); }
ProjektInfo* FindNoiseSampleProject() { return FindTemporary(kNoiseSampleName, PROJECT_WAVE); }

ProjektInfo* CreateClipProject(ProjektInfo* source, void* argument, LONG trackCount) {
  (void)argument;
  if (!source) return nullptr;
  const bool vip = source->pi_Type == PROJECT_VIP;
  const char* name = vip ? kVirtClipName : kClipName;
  // The old clip has to go first: two open projects with the same base name could not be told
  // apart by the lookup.
  if (!CloseOld(name, source->pi_Type)) return nullptr;
  ProjectParams params = ParamsFrom(source, name);
  params.pp_CreateFlags |= NPF_NO_WINDOW;
  if (vip) {
    // A positive track count replaces the channel count taken from the source; zero or less keeps
    // it.
    if (trackCount > 0) params.pp_Channels = trackCount;
    params.pp_Sample.sp_CreationFlags = 1;
    params.pp_Value = 100;
    params.pp_TemplateIndex = source->pi_TemplateIndex;
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, ClipFolder());
  } else {
    SampleInfo* first = FirstEntry<SampleInfo>(&source->pi_Channels);
    // The two forced modes replace the storage kind and carry over only the stereo flag, which
    // keeps the interleaved layout of the source.
    switch (g_ClipStorageMode) {
      case 1: params.pp_Sample.sp_CreationFlags = SI_FILE | (first ? first->si_Flags & SI_STEREO : 0); break;
      case 2: params.pp_Sample.sp_CreationFlags = SI_RAM | (first ? first->si_Flags & SI_STEREO : 0); break;
      // The mask keeps the low 24 bits, which include the storage kind, and drops the marks for a
      // foreign or MP3 source and for files that may exist.
      default: params.pp_Sample.sp_CreationFlags = first ? first->si_Flags & 0x00FFFFFFu : SI_RAM; break;
    }
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, ClipFolder());
  }
  ProjektInfo* clip = CreateProjectThroughCommand(&params);
  // Applies to virtual clips as well, since they are also requested with RAM storage. Only the low
  // four bits change: 0x81, stereo in memory, becomes 0x82, stereo in a file. A clip first
  // requested as a file is not tried again.
  if (!clip && (params.pp_Sample.sp_CreationFlags & SI_STORAGE_MASK) == SI_RAM) {
    // Memory ran out: the clip goes to the disk.
    params.pp_Sample.sp_CreationFlags = (params.pp_Sample.sp_CreationFlags & ~SI_STORAGE_MASK) | SI_FILE;
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, ClipFolder());
    clip = CreateProjectThroughCommand(&params);
  }
  return Finish(clip, source);
}

ProjektInfo* CreatePreviewProject(ProjektInfo* source, void* argument) {
  (void)argument;
  if (!source) return nullptr;
  if (!CloseOld(kPreviewName, PROJECT_WAVE)) return nullptr;
  ProjectParams params = ParamsFrom(source, kPreviewName);
  params.pp_Kind = PROJECT_WAVE;
  SampleInfo* first = FirstEntry<SampleInfo>(&source->pi_Channels);
  // The mask clears just 0x80000000 and 0x20000000, the MP3 and foreign source marks, so the
  // preview counts as a project with samples of its own. SI_MAY_EXIST stays set if the source has
  // it.
  params.pp_Sample.sp_CreationFlags = (first ? first->si_Flags : source->pi_Flags) & 0x5FFFFFFFu;
  if (source->pi_Type == PROJECT_VIP) {
    // A virtual project previews into a stereo float RAM project.
    params.pp_Channels = 1;
    params.pp_Sample.sp_Bits = 32;
    // One channel record is enough for stereo here, because SI_STEREO interleaves both sides in
    // it.
    params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  }
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, source->pi_Folder);
  return Finish(CreateProjectThroughCommand(&params), source);
}

ProjektInfo* CreateNoiseSampleProject(ProjektInfo* source, void* argument) {
  (void)argument;
  if (!source || source->pi_Type != PROJECT_WAVE) return nullptr;
  if (!CloseOld(kNoiseSampleName, PROJECT_WAVE)) return nullptr;
  ProjectParams params = ParamsFrom(source, kNoiseSampleName);
  SampleInfo* first = FirstEntry<SampleInfo>(&source->pi_Channels);
  // Follows the storage kind of the source without its source marks, as the default clip mode
  // does, but the project is placed in the source's folder.
  params.pp_Sample.sp_CreationFlags = first ? first->si_Flags & 0x00FFFFFFu : SI_RAM;
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, source->pi_Folder);
  return Finish(CreateProjectThroughCommand(&params), source);
}

// --- Virtual projects using a wave project ------------------------------------------

BOOL VipUsesProject(const ProjektInfo* vip, const ProjektInfo* wave, int flaggedOnly) {
  if (!vip || !wave) return FALSE;
  auto* v = const_cast<ProjektInfo*>(vip);
  // Looks through every object on every track for a direct reference to the wave project. With
  // flaggedOnly, objects lacking flag 0x1 are passed over.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_PI == wave && (!flaggedOnly || (o->ple_Flags & 0x1))) return TRUE;
  return FALSE;
}

void RedrawVipsUsingProject(const ProjektInfo* wave, int count) {
  if (!g_GlobalInfo || !wave) return;
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v)) {
    if (!VipUsesProject(v, wave)) continue;
    RedrawProject(v);
    // With a nonzero count the virtual project is also marked as changed, not just redrawn.
    if (count) ++v->pi_Changes;
  }
}

// --- Files ----------------------------------------------------------------------------

bool IsFileUsedByOpenProject(const char* path) {
  if (!g_GlobalInfo || !path) return false;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) {
    // Projects on their way out are skipped, so that they do not block the deletion of their own
    // files.
    if (p->pi_Options & PO_BEING_DELETED) continue;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) {
      // Channels in memory have no file record and cannot hold a file.
      const SampleFileRecord* rec = si->si_Extension;
      if (!rec) continue;
      if (SamePath(rec->sf_Name, path)) return true;
      // Numbered parts start at 1; the name in the record itself was compared above. A part count
      // of 1 or less thus needs no further test.
      for (int i = 1; i < rec->sf_PartCount; ++i) {
        char part[MAX_PATH];
        MakePartFileName(rec->sf_Name, i, part, nullptr);
        if (SamePath(part, path)) return true;
      }
    }
  }
  return false;
}

int DeleteProjectFiles(const char* path) {
  if (!path || !*path) return 0;
  // 1. The kind of the file and its channels.
  LONG code = FK_WAV;
  LONG channels = 1;
  DWORD flags = SI_WAV_FILE;
  char stored[MAX_PATH] = {};
  // A .WAV name is settled by its extension and not opened. Other files are opened to find their
  // kind, and one that cannot be opened is handled as a single file of unknown kind.
  if (!EndsWithNoCase(path, ".WAV")) {
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, path);
    HMMIO file = MyMmioOpen(name, MMIO_READ, 0);
    code = file ? CheckFile(&file, name, 0) : FK_UNKNOWN;
    if (file) MyMmioClose(file);
    if (code == FK_HDP) {
      // An unreadable header leaves the flags at SI_WAV_FILE and the stored path empty; the zero
      // channel count is raised to 1 below.
      if (!ReadHeaderOf(path, &channels, &flags, stored)) channels = 0;
    } else if (code == FK_OLD_HDP) {
      channels = g_SampleFormatHeader.sfh_Channels;
      flags = static_cast<DWORD>(g_SampleFormatHeader.sfh_Flags);
    }
  }
  // 2. A hard-disk project: every channel's files, then the project file.
  if (code == FK_HDP || code == FK_OLD_HDP) {
    // The count comes from a file, so it is held to 1 or 2: 0 becomes 1 and 7 becomes 2.
    if (channels < 1 || channels > 2) channels = channels < 1 ? 1 : 2;
    for (LONG i = 0; i < channels; ++i) {
      // The name the project opens its channel under: beside the project
      // file (with the stored extension for one channel), the stored path
      // only when nothing is beside it.
      char sample[MAX_PATH];
      MakeSampleFileNameFromPath(path, i, sample, flags, channels);
      if (stored[0] && channels == 1) {
        const char* ext = FindExtension(stored);
        host::CopyBounded(sample, sizeof sample, path);
        // For "Song.hdp" with a stored path ending in "Take.wav", this looks for "Song.wav" beside
        // the project file first.
        SetExtension(sample, ext[0] ? ext : ".WAV", 1);
        if (!PathExists(sample)) host::CopyBounded(sample, sizeof sample, stored);
      }
      // Stopping here keeps the project file, which is deleted last. The call can then be
      // repeated, as files already gone count as deleted.
      if (!DeleteOne(sample, false)) return 0;
      DeletePartFiles(sample);
      char overview[MAX_PATH];
      MakeOverviewFileNameFromPath(path, i, overview, flags);
      if (!DeleteOne(overview, false)) return 0;
    }
    return DeleteOne(path, true) ? 1 : 0;
  }
  // 3. Any other file: itself, its companion project file and overview.
  int ok = DeleteOne(path, true) ? 1 : 0;
  // Unlike the channel loop above, a failure here does not stop the remaining deletions; it only
  // turns the result to 0.
  char companion[MAX_PATH];
  host::CopyBounded(companion, sizeof companion, path);
  const bool mp3 = IsMp3FileName(path) != 0;
  SetExtension(companion, mp3 ? ".HMP" : ".HDP", 1);
  if (!DeleteOne(companion, false)) ok = 0;
  char overview[MAX_PATH];
  host::CopyBounded(overview, sizeof overview, path);
  SetExtension(overview, mp3 ? ".HM0" : ".H0", 1);
  if (!DeleteOne(overview, false)) ok = 0;
  if (code == FK_WAV) DeletePartFiles(path);
  return ok;
}

int CloseAndDeleteProject(ProjektInfo* project) {
  if (!IsValidWaveProject(project) && !IsValidVip(project)) return 0;
  const bool files = project->pi_Type == PROJECT_WAVE && (project->pi_Flags & SI_FILE) &&
                     !(project->pi_Flags & SI_FOREIGN_SOURCE);
  char path[MAX_PATH];
  // The path and the sample names are collected before closing, because the project and its
  // channels cannot be read afterwards.
  GetProjectFilePath(project, path);
  // The sample files as the project names them (a channel's own name may
  // differ from the one its project file would suggest).
  std::vector<std::string> samples;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    if (si->si_Extension) samples.push_back(si->si_Extension->sf_Name);
  CloseProject(project);
  // A project that is still valid was not closed, so its files stay and the call fails.
  if (IsValidWaveProject(project) || IsValidVip(project)) return 0;
  // Virtual projects, projects in memory and those with a foreign source are only closed; their
  // files are left alone and the call succeeds.
  if (!files) return 1;
  int ok = DeleteProjectFiles(path);
  // Names already removed by the call above pass as success, so this only adds the files it did
  // not reach.
  for (const std::string& s : samples) {
    if (!DeleteOne(s.c_str(), false)) ok = 0;
    DeletePartFiles(s.c_str());
  }
  return ok;
}

int DeleteHardDiskCompanions(const char* path) {
  if (!path) return 0;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  HMMIO file = MyMmioOpen(name, MMIO_READ, 0);
  const LONG code = file ? CheckFile(&file, name, 0) : FK_UNKNOWN;
  if (file) MyMmioClose(file);
  LONG channels = 1;
  DWORD flags = 0;
  char stored[MAX_PATH] = {};
  if (code == FK_HDP) {
    // Here an unreadable header is treated as one channel with no flags, and the deletion goes on.
    if (!ReadHeaderOf(path, &channels, &flags, stored)) channels = 1;
  } else if (code == FK_OLD_HDP) {
    channels = g_SampleFormatHeader.sfh_Channels;
    flags = static_cast<DWORD>(g_SampleFormatHeader.sfh_Flags);
  } else {
    MessageBoxText("This is not a HD-Project!", MB_OK);
    return 0;
  }
  if (channels < 1 || channels > 2) channels = channels < 1 ? 1 : 2;
  int ok = 1;
  // Removes the overviews and the project file but leaves the samples. Each failure is shown to
  // the user and the remaining files are still tried.
  for (LONG i = 0; i < channels; ++i) {
    char overview[MAX_PATH];
    MakeOverviewFileNameFromPath(path, i, overview, flags);
    if (!DeleteOne(overview, true)) ok = 0;
  }
  if (!DeleteOne(path, true)) ok = 0;
  return ok;
}

int DeleteChannelFiles(ProjektInfo* project, LONG index) {
  if (!project || project->pi_Type != PROJECT_WAVE) return 0;
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  // An index past the last channel ends with a null pointer and is refused below, as is a channel
  // without file storage.
  for (LONG i = 0; si && i < index; ++i) si = NextEntry(si);
  if (!si || !(si->si_Flags & SI_FILE) || !si->si_Extension) return 0;
  char sample[MAX_PATH];
  // The name is copied out because closing the sample file below may take the record with it.
  host::CopyBounded(sample, sizeof sample, si->si_Extension->sf_Name);
  char overview[MAX_PATH];
  char projectPath[MAX_PATH];
  GetProjectFilePath(project, projectPath);
  MakeOverviewFileNameFromPath(projectPath, index, overview, project->pi_Flags);
  // The channel lets go of its file first (open files cannot be deleted);
  // the caller rebuilds or removes the channel.
  for (SampleInfo* level = si; level; level = level->si_Overview) {
    if (!level->si_Extension) continue;
    FreeAllPagesForSI(level);
    CloseSampleFile(level);
  }
  // Deletes directly, without the check for open projects, because the project that owns these
  // files is itself still open.
  auto remove = [](const char* name) { return !PathExists(name) || DeleteFile(name); };
  const bool a = remove(sample);
  for (int part = 1; part < kMaxPartFiles; ++part) {
    char name[MAX_PATH];
    MakePartFileName(sample, part, name, nullptr);
    if (!PathExists(name) || !DeleteFile(name)) break;
  }
  const bool b = remove(overview);
  // The result covers the sample and the overview; a numbered part that could not be deleted does
  // not change it.
  return a && b ? 1 : 0;
}
