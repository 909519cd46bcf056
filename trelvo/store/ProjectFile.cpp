#include "trelvo/store/ProjectFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Process.h"
#include "host/kernel/Threads.h"
#include "host/user/FileDialogs.h"
#include "host/user/MessageBox.h"
#include "trelvo/AudioEffects/ProjectChains.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SoloStates.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/dsp/DynamicsCurve.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/PeakThread.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OldProjectFormats.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectInfoChunk.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/StoredEffects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipChunks.h"
#include "trelvo/store/WavMetadata.h"
#include "trelvo/store/WaveProjectChunks.h"

DWORD g_LoaderStatus = 0;
char g_StoredSampleFileName[MAX_PATH];

namespace {

constexpr FOURCC kQuib = MakeFourcc("QUIB");
constexpr FOURCC kSvip = MakeFourcc("SVIP");
constexpr FOURCC kShdp = MakeFourcc("SHDP");
constexpr FOURCC kSrap = MakeFourcc("SRAP");
constexpr FOURCC kSobj = MakeFourcc("SOBJ");
constexpr FOURCC kSmix = MakeFourcc("SMIX");
constexpr FOURCC kProi = MakeFourcc("PROI");
constexpr FOURCC kData = MakeFourcc("data");
constexpr FOURCC kLwav = MakeFourcc("lwav");
constexpr FOURCC kMp3t = MakeFourcc("mp3t");
constexpr FOURCC kInfo = MakeFourcc("INFO");
constexpr FOURCC kMuma = MakeFourcc("muma");
constexpr FOURCC kAufx = MakeFourcc("AUFX");
constexpr FOURCC kStvl = MakeFourcc("stvl");
constexpr FOURCC kRngs = MakeFourcc("rngs");
constexpr FOURCC kObjs = MakeFourcc("objs");
constexpr FOURCC kTrks = MakeFourcc("trks");
constexpr FOURCC kCrss = MakeFourcc("crss");
constexpr FOURCC kPhys = MakeFourcc("phys");

// The deepest list of the layout: form > "trks" > "trck" > "objs" > "AUFX"
// (whose content is the effect storage's); a little room for lists of newer
// versions.
constexpr int kMaxListDepth = 6;

enum : UINT {
  kTextLoadVip = 562,
  kTextWrongFormat = 21270,
  kTextCannotOpen = 21223,
  kTextLoadProject = 13,
  kTextObjectFilter = 350,
};

std::atomic<unsigned> gSiblingCounter{0};
ProjectReadFault gReadFault = PRF_NONE;

std::string Text(UINT id) {
  char buffer[kResStringSize];
  LoadResString(id, buffer, sizeof buffer);
  return buffer;
}

void ShowCannotWrite(const char* name) {
  MessageBoxText((host::Format(Text(kTextCannotOpen).c_str(), name) +
                  host::Format("\nError %d", static_cast<int>(GetLastError())))
                     .c_str(),
                 MB_OK | MB_ICONEXCLAMATION);
}

// A new file beside the target that nobody else uses: the target's name,
// ".~", the process id and a counter (hexadecimal, "-" between).
std::string MakeSiblingFile(const char* fileName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = host::Format("%s.~%lx-%x", fileName, static_cast<unsigned long>(GetCurrentProcessId()),
                                    gSiblingCounter.fetch_add(1));
    HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return name;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return {};
}

bool FlushToDisk(const std::string& name) {
  HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BOOL ok = FlushFileBuffers(h);
  CloseHandle(h);
  return ok != FALSE;
}

// The offset of the save time in the project info chunk of a project file's
// bytes, or 0 when the file has none.
size_t SaveTimeOffset(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0) return 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const DWORD size = GetLe32(reinterpret_cast<const BYTE*>(b.data()) + at + 4);
    if (b.compare(at, 4, "PROI") == 0) return size >= kProjectInfoSaveTime + 4 && at + 8 + size <= b.size() ? at + 8 + kProjectInfoSaveTime : 0;
    at += 8 + static_cast<size_t>(size) + (size & 1);
  }
  return 0;
}

// Whether the bytes of a newly written project file say what the old file
// says: the same bytes but for the time of the save.
bool SaysTheSame(const std::string& written, const std::string& old) {
  if (written.size() != old.size()) return false;
  const size_t at = SaveTimeOffset(written);
  if (at && at == SaveTimeOffset(old))
    return written.compare(0, at, old, 0, at) == 0 && written.compare(at + 4, std::string::npos, old, at + 4) == 0;
  return written == old;
}

// The same question asked of the file on disk, read a piece at a time
// beside the new bytes. Equal bytes before the save time mean the old file's
// info chunk lies where the new one's does, so its four bytes are skipped.
bool FileSaysTheSame(const char* name, const std::string& written) {
  HANDLE f = CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool same = GetFileSizeEx(f, &size) && size.QuadPart == static_cast<LONGLONG>(written.size());
  const size_t at = same ? SaveTimeOffset(written) : 0;
  std::vector<char> piece(same ? std::min<size_t>(written.size(), 1 << 20) : 0);
  for (size_t done = 0; same && done < written.size();) {
    const DWORD want = static_cast<DWORD>(std::min(piece.size(), written.size() - done));
    DWORD got = 0;
    if (!ReadFile(f, piece.data(), want, &got, nullptr) || got != want) {
      same = false;
      break;
    }
    // The save time, where it falls in this piece, is taken as said.
    if (at && at + 4 > done && at < done + got) {
      for (size_t i = std::max(at, done); i < std::min(at + 4, done + got); ++i) piece[i - done] = written[i];
    }
    same = std::memcmp(piece.data(), written.data() + done, got) == 0;
    done += got;
  }
  CloseHandle(f);
  return same;
}

SampleInfo* GetRangeFirstTrack(ProjektInfo* project) {
  LONG first = project->pi_RangeInfo.ri_StartChannel;
  SampleInfo* t = first >= 0 ? ChannelAt(project, first) : nullptr;
  return t ? t : FirstEntry<SampleInfo>(&project->pi_Channels);
}

// The mixer state a mixer setup replaces: everything the tracks and the
// master own is given back before the defaults come in.
void ResetMixerForSetup(ProjektInfo* project) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) FreeTrackEffectState(t);
  MixerChannel& m = project->pi_Master;
  DestroyFilterGraph(&m.mc_DxPre, 1);
  DestroyFilterGraph(&m.mc_DxPost, 1);
  FreeMixerChannelChains(&m);
  FreeDynamicsCurve(&m.mc_Comp.db_Curve);
  FreeDynamicsCurve(&m.mc_Limiter.db_Curve);
  for (DynamicsBlock& b : m.mc_BandComp) FreeDynamicsCurve(&b.db_Curve);
  ResetProjectMixer(project);
}

bool NeedsProject(const ProjectLoad& load) { return load.pl_Project != nullptr; }

int ReadProjectInfoChunk(ProjectLoad& load, const MMCKINFO& c) {
  BYTE r[kProjectInfoBytes];
  FillProjectInfoDefaults(r);
  if (!load.pl_In->ReadRecord(c, r, kProjectInfoBytes)) return 0;
  ProjektInfo* p = load.pl_Project;
  if (load.pl_FromShdp && load.pl_HeaderVersion != kWaveHeaderVersion) PutLe32(r + 188, GetLe32(r + 188) & 0x037FFFFF);
  const bool mixerOnly = load.pl_Flags & RPF_MIXER_ONLY;
  ApplyProjectInfo(p, r, mixerOnly);
  if (!mixerOnly) {
    if (p->pi_Type == PROJECT_WAVE && (p->pi_Flags & SI_FILE) && IsOnCdRom(load.pl_FileName)) {
      p->pi_Status |= PS_READ_ONLY | PS_READ_ONLY_SOURCE;
      for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) si->si_TrackFlags |= TF_READ_ONLY;
    }
    p->pi_KeepFileNames = 1;
  }
  return 1;
}

int ReadTopList(ProjectLoad& load, const MMCKINFO& c) {
  ProjektInfo* p = load.pl_Project;
  const DWORD type = c.fccType;
  if (type == kInfo) return ReadWavInfoList(p, *load.pl_In, c);
  if (type == kAufx) {
    MixerChannel* m = load.pl_Mixer;
    // A VIP this load made has the default master chain of a new project:
    // the stored chains take its place.
    if (m && load.pl_VipCreated && !load.pl_ReadAufx && m == &load.pl_Created->pi_Master) FreeMixerChannelChains(m);
    if (m && ReadEffectChainList(*load.pl_In, c, &m->mc_Chains, &m->mc_ChainCount)) load.pl_ReadAufx = true;
    return 1;
  }
  if (type == kStvl) return ReadStoredViews(load, c);
  if (type == kRngs) {
    if (load.pl_WavMetadataRead && !load.pl_RangesReplaced) FreePlayListEntries(&p->pi_Ranges, &p->pi_RangeCount);
    load.pl_RangesReplaced = true;
    return ReadRangeList(load, c);
  }
  if (type == kCrss) {
    if (load.pl_WavMetadataRead && !load.pl_MarkersReplaced) FreePlayListEntries(&p->pi_Markers, &p->pi_MarkerCount);
    load.pl_MarkersReplaced = true;
    return ReadMarkerList(load, c);
  }
  if (type == kObjs) {
    // Objects of an object file go onto the range's first track at its start.
    if (p->pi_Type != PROJECT_VIP) return 1;
    SampleInfo* track = GetRangeFirstTrack(p);
    if (!track) return 1;
    int go = ReadObjectChunks(load, c, track, p->pi_RangeInfo.ri_Left);
    RedrawProject(p);
    return go;
  }
  if (type == kTrks) return p->pi_Type == PROJECT_VIP ? ReadTrackList(load, c) : 1;
  if (type == kPhys) return p->pi_Type == PROJECT_VIP ? ReadFileList(load, c) : 1;
  return 1;
}

// Walks the chunks of the form; 1 when the whole form was taken.
int ReadForm(ProjectLoad& load, const MMCKINFO& form) {
  RiffReader& in = *load.pl_In;
  MMCKINFO c;
  bool header = false;
  while (!load.pl_Done && in.Next(form, &c)) {
    const FOURCC id = c.ckid;
    int go = 1;
    if (id == kSvip || id == kShdp || id == kSrap || id == kSobj || id == kSmix) {
      // One header chunk per file.
      if (header) return 0;
      header = true;
      // The numbers of the "file" entries are this file's: numbers left by
      // earlier saves and loads must not match its objects.
      if ((id == kSvip || id == kSobj) && g_GlobalInfo)
        for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) w->pi_FileIndex = -1;
      if (id == kSvip) {
        go = ReadVipHeader(load, c);
      } else if (id == kShdp || id == kSrap) {
        go = ReadWaveHeader(load, c, id == kShdp);
      } else {
        ProjektInfo* target = load.pl_Target;
        if (!target) return 0;
        load.pl_Project = target;
        load.pl_Mixer = &target->pi_Master;
        load.pl_Track = FirstEntry<SampleInfo>(&target->pi_Channels);
        if (id == kSmix) ResetMixerForSetup(target);
      }
    } else if (id == kProi) {
      go = NeedsProject(load) ? ReadProjectInfoChunk(load, c) : 0;
    } else if (id == FOURCC_LIST) {
      go = NeedsProject(load) ? ReadTopList(load, c) : 0;
    } else if (id == kData) {
      go = NeedsProject(load) ? ReadRamData(load, c) : 0;
    } else if (id == kLwav) {
      go = NeedsProject(load) ? ReadPartSizes(load, c) : 0;
    } else if (id == kMp3t) {
      // The frame table of a compressed source belongs to its media reader.
      go = NeedsProject(load) ? 1 : 0;
    } else if (id == kMuma) {
      go = NeedsProject(load) ? ReadMumaChunk(load.pl_Project, in, c) : 0;
    } else if (load.pl_Project) {
      bool known = false;
      go = ReadMasterMixerChunk(load, c, &known);
    }
    if (!go) return 0;
    if (!in.Leave(&c)) return 0;
  }
  return header ? 1 : 0;
}

void FinishLoad(ProjectLoad& load) {
  ProjektInfo* p = load.pl_Project;
  const DWORD flags = load.pl_Flags;
  const bool mixerOnly = flags & RPF_MIXER_ONLY;
  if (load.pl_SkippedFiles > 0) UpdateProjectViews(p, 0);
  if (p->pi_Type == PROJECT_VIP) {
    if (!mixerOnly && GetProjectOutputCount(p) == 1) {
      const LONG device = GetCurrentWaveOutDevice();
      if (p->pi_Master.mc_Device >= 0) p->pi_Master.mc_Device = device;
      for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
        if (!(t->si_TrackKind & ROUTE_TO_SUBMIX)) GetTrackRouting(t)->tr_Target = device;
    }
    if (!load.pl_ReadAufx) ConvertOldMasterSettings(p);
    // A project file of an older version gets the master effects it lacks;
    // the stored ones keep their settings and order, and the project is not
    // marked changed for it (a save writes the completed chain). A mixer
    // setup keeps the chain it holds.
    if (!mixerOnly) UpdateMasterFXChain(p);
    SwitchOnMasterWrappers(p);
    if (flags & RPF_SLOT_RECALL) {
      for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) t->si_TrackFlags &= ~0x10u;
      UpdateTrackSoloStates(p);
    }
    if (flags & RPF_RESET_MIXER) ResetMixerForPlayback(p, 1);
    if (!mixerOnly && !(flags & RPF_NO_UNDO)) SaveUndoSnapshot(p, kTextLoadVip, 0, 0);
  }
  if (p->pi_Type == PROJECT_WAVE && (p->pi_Status & PS_OVERVIEW_INCOMPLETE))
    RequestPeakCalculation(p, FirstEntry<SampleInfo>(&p->pi_Channels));
}

}  // namespace

SampleInfo* ChannelAt(ProjektInfo* project, LONG index) {
  if (!project || index < 0) return nullptr;
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  for (LONG i = 0; si && i < index; ++i) si = NextEntry(si);
  return si;
}

LONG FindSampleInfoNum(ProjektInfo* project, const SampleInfo* si) {
  if (!project || !si) return -1;
  LONG i = 0;
  for (SampleInfo* s = FirstEntry<SampleInfo>(&project->pi_Channels); s; s = NextEntry(s), ++i)
    if (s == si) return i;
  return -1;
}

bool IsOnCdRom(const char* path) {
  if (!path || !*path) return false;
  char folder[MAX_PATH];
  GetFolderPart(path, folder);
  return folder[0] && GetDriveType(folder) == DRIVE_CDROM;
}

bool AskFileName(bool save, const std::string& title, std::string filter, const char* folder, const char* proposed,
                 bool overwritePrompt, char* out) {
  for (char& ch : filter)
    if (ch == '|') ch = '\0';
  char file[MAX_PATH] = {};
  if (proposed) host::CopyBounded(file, sizeof file, proposed);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetMainFrameWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder && *folder ? folder : nullptr;
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER;
  if (save && overwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (!save) ofn.Flags |= OFN_FILEMUSTEXIST;
  BOOL ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (!ok || !file[0]) return false;
  host::CopyBounded(out, MAX_PATH, file);
  return true;
}

bool AskProjectFileName(bool save, UINT titleId, UINT filterId, const char* folder, const char* proposed, char* out) {
  EnsureProjectFileStrings();
  return AskFileName(save, Text(titleId), Text(filterId), folder, proposed, true, out);
}

int WriteFileReplacing(const char* fileName, int report, const std::function<int(HMMIO file, const char* name)>& writer,
                       UnchangedFile unchanged) {
  if (!fileName || !*fileName) return 0;
  // One write-error message for the whole save, the writer's own included.
  CWriteErrorOnce once;
  // Built in memory first: a file that would come out as it is stays as it
  // is, and nothing is written beside it.
  MMIOINFO mem{};
  mem.fccIOProc = FOURCC_MEM;
  mem.adwInfo[0] = 64 * 1024;
  HMMIO memory = unchanged == UnchangedFile::KeepBuiltInMemory ? mmioOpen(nullptr, &mem, MMIO_CREATE | MMIO_READWRITE)
                                                               : nullptr;
  if (memory) {
    const bool running = g_KeepRunning.load() != 0;
    int ok = writer(memory, fileName);
    const bool stopped = running && g_KeepRunning.load() == 0;
    const LONG size = ok ? mmioSeek(memory, 0, SEEK_END) : -1;
    std::string bytes(static_cast<size_t>(std::max<LONG>(size, 0)), '\0');
    if (size < 0 || mmioSeek(memory, 0, SEEK_SET) != 0 || mmioRead(memory, bytes.data(), size) != size) ok = 0;
    mmioClose(memory, 0);
    if (stopped) return 0;
    if (ok) {
      if (FileSaysTheSame(fileName, bytes)) return 1;
      return WriteFileReplacing(
          fileName, report, [&](HMMIO file, const char*) { return mmioWrite(file, bytes.data(), size) == size ? 1 : 0; },
          UnchangedFile::Replace);
    }
    // A writer that failed in memory fails on disk too, where the failure
    // is reported as for any save.
  }
  // What saves of ended processes left in the folder goes, whichever file
  // they were saving.
  RemoveStaleSaveFilesInFolder(fileName);
  std::string sibling = MakeSiblingFile(fileName);
  if (sibling.empty()) {
    if (report) ShowCannotWrite(fileName);
    return 0;
  }
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, sibling);
  MMIOINFO info{};
  info.cchBuffer = 256 * 1024;
  HMMIO file = mmioOpen(name, &info, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF | MMIO_DENYWRITE);
  if (!file) {
    DeleteFile(name);
    if (report) ShowCannotWrite(fileName);
    return 0;
  }
  const bool running = g_KeepRunning.load() != 0;
  int ok = writer(file, fileName);
  // A save that the user stopped (Escape in its progress) is no write error.
  const bool stopped = running && g_KeepRunning.load() == 0;
  // What the file should hold; the buffer's last part reaches the disk at
  // the close, which fails on a full disk.
  const LONG wanted = mmioSeek(file, 0, SEEK_END);
  if (mmioClose(file, 0) != MMSYSERR_NOERROR) ok = 0;
  if (ok && unchanged == UnchangedFile::Keep) {
    std::string written, old;
    if (ReadWholeFile(name, &written) && ReadWholeFile(fileName, &old) && SaysTheSame(written, old)) {
      DeleteFile(name);
      return ok;
    }
  }
  if (ok && !FlushToDisk(sibling)) ok = 0;
  if (!ok && report && !stopped && !WriteErrorReported()) {
    const DWORD why = GetLastError();
    const LONGLONG written = GetFileLength(name);
    SetLastError(why);
    ReportWriteError(fileName, wanted, written);
  }
  if (ok && !MoveFileEx(name, fileName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (report) ShowCannotWrite(fileName);
    ok = 0;
  }
  if (!ok) DeleteFile(name);
  return ok;
}

namespace {

// Removes the files "<prefix><any name>.~<process>-<counter>" (both
// hexadecimal) that a save of a process that has ended left behind; with
// `anyName` false only those of the name `fileName` itself.
void RemoveStaleSaveFilesMatching(const char* fileName, bool anyName) {
  const std::string path = fileName;
  const size_t cut = path.find_last_of("\\/:");
  const size_t leafStart = cut == std::string::npos ? 0 : cut + 1;
  const std::string folder = path.substr(0, leafStart);
  const std::string leafPrefix = anyName ? std::string() : path.substr(leafStart) + ".~";
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + (anyName ? "*.~*" : leafPrefix + "*")).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> stale;
  do {
    const char* leaf = data.cFileName;
    if (std::strlen(leaf) <= leafPrefix.size() || !host::EqualNoCase(std::string(leaf, leafPrefix.size()), leafPrefix))
      continue;
    // The last ".~" of the name starts the process and counter.
    const char* mark = anyName ? std::strstr(leaf, ".~") : leaf + leafPrefix.size() - 2;
    for (const char* m = mark; anyName && m; m = std::strstr(m + 2, ".~")) mark = m;
    if (!mark || mark == leaf) continue;
    const char* id = mark + 2;
    char* end = nullptr;
    const unsigned long process = std::strtoul(id, &end, 16);
    if (end == id || !std::isxdigit(static_cast<unsigned char>(*id)) || *end != '-' || !end[1] ||
        std::strspn(end + 1, "0123456789abcdefABCDEF") != std::strlen(end + 1))
      continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (process == GetCurrentProcessId() || host::ProcessIsRunning(process)) continue;
    stale.push_back(folder + leaf);
  } while (FindNextFile(find, &data));
  FindClose(find);
  for (const std::string& name : stale) DeleteFile(name.c_str());
}

}  // namespace

void RemoveStaleSaveFiles(const char* fileName) {
  if (!fileName || !*fileName) return;
  RemoveStaleSaveFilesMatching(fileName, false);
}

void RemoveStaleSaveFilesInFolder(const char* fileName) {
  if (!fileName || !*fileName) return;
  RemoveStaleSaveFilesMatching(fileName, true);
}

int WriteProjectFile(ProjektInfo* project, const char* fileName, int force, int report) {
  EnsureProjectFileStrings();
  if (!project || !fileName || !*fileName) return 0;
  // 1, 2. What forces a save, and the read-only hard-disk project that is
  // not saved at all.
  if (project->pi_Status & PS_STANDS_FOR_WAVE) force = 1;
  const bool wave = project->pi_Type == PROJECT_WAVE;
  if (wave && (project->pi_Flags & SI_FOREIGN_SOURCE) && !IsOnCdRom(fileName)) {
    force = 1;
  } else if (!force && wave && (project->pi_Flags & SI_FILE) && (project->pi_Status & PS_READ_ONLY) &&
             !(project->pi_Status & PS_FALLBACK_FOLDER)) {
    return 1;
  }
  // 3, 4. The writer of the kind, into a new file beside the old one.
  int ok = WriteFileReplacing(
      fileName, report,
      [&](HMMIO file, const char* name) {
        if (!wave) return WriteVirtualProject(project, name, file, report);
        if (project->pi_Flags & SI_FILE) {
          WriteAllPagesOfProject(project);
          return WriteHdWaveProject(project, name, file, force);
        }
        return WriteRamWaveProject(project, name, file);
      },
      // A RAM project holds its samples: compared on disk, not in memory.
      wave && !(project->pi_Flags & SI_FILE) ? UnchangedFile::Keep : UnchangedFile::KeepBuiltInMemory);
  // 5.
  if (ok) project->pi_KeepFileNames = 1;
  return ok;
}

ProjektInfo* ReadProjectFile(const char* fileName, HMMIO file, int show, ProjektInfo* target, DWORD flags) {
  EnsureProjectFileStrings();
  if (!fileName || !file) return nullptr;
  const DWORD statusBefore = g_LoaderStatus;
  g_LoaderStatus |= LS_LOADING;
  ProjectLoad load;
  load.pl_FileName = fileName;
  SplitFolderAndFileName(fileName, load.pl_Folder, load.pl_Name);
  load.pl_Show = show;
  load.pl_Target = target;
  load.pl_Flags = flags;
  // The walk seeks from chunk to chunk: it reads through a buffered handle
  // of its own on the same file when it can have one.
  MMIOINFO info{};
  info.cchBuffer = 64 * 1024;
  char own[MAX_PATH];
  host::CopyBounded(own, sizeof own, fileName);
  HMMIO buffered = mmioOpen(own, &info, MMIO_READ | MMIO_ALLOCBUF | MMIO_DENYNONE);
  RiffReader in(buffered ? buffered : file);
  load.pl_In = &in;
  ProjektInfo* result = nullptr;
  ProjectReadFault fault = PRF_DAMAGED;
  // A file of the project that could not be opened was told by name; the
  // project file is not damaged for that.
  const LONG reportsBefore = ReportedOpenFailures();
  MMCKINFO form;
  if (in.OpenForm(kQuib, &form, kMaxListDepth, kAufx)) {
    if (ReadForm(load, form) && load.pl_Project && !load.pl_Cancelled) {
      FinishLoad(load);
      result = load.pl_Project;
      fault = PRF_NONE;
    } else {
      fault = load.pl_Cancelled                                                   ? PRF_CANCELLED
              : load.pl_Reported || ReportedOpenFailures() != reportsBefore ? PRF_REPORTED
                                                                            : PRF_DAMAGED;
      // A failed load leaves nothing it made behind.
      if (load.pl_Created) DeleteProjekt(load.pl_Created);
    }
  }
  if (buffered) mmioClose(buffered, 0);
  g_LoaderStatus = statusBefore;
  // Set last: the reads of the files a virtual project names come before.
  gReadFault = fault;
  return result;
}

ProjectReadFault LastProjectReadFault() { return gReadFault; }
void SetProjectReadFault(ProjectReadFault fault) { gReadFault = fault; }

void ShowDamagedProjectFile(const char* fileName) {
  // A file that ends before the size its form gives was cut short (a copy
  // or a save that did not finish).
  bool cut = false;
  if (HMMIO f = mmioOpen(const_cast<char*>(fileName), nullptr, MMIO_READ | MMIO_DENYNONE)) {
    BYTE header[8];
    const LONG size = mmioSeek(f, 0, SEEK_END);
    if (size >= 8 && mmioSeek(f, 0, SEEK_SET) == 0 &&
        mmioRead(f, reinterpret_cast<HPSTR>(header), 8) == 8 && GetLe32(header) == FOURCC_RIFF)
      cut = 8LL + GetLe32(header + 4) > size;
    mmioClose(f, 0);
  }
  MessageBoxText(host::Format(cut ? "The project file:\n%s\nis cut short and cannot be opened."
                                  : "The project file:\n%s\nis damaged and cannot be opened.",
                              fileName)
                     .c_str(),
                 MB_OK | MB_ICONEXCLAMATION);
}

LONG ReadProjectHeader(const char*, HMMIO file, LONG query) {
  if (!file) return 0;
  RiffReader in(file);
  MMCKINFO form;
  if (!in.OpenForm(kQuib, &form, -1, 0)) return 0;
  MMCKINFO c;
  while (in.Next(form, &c)) {
    if (c.ckid == kSrap || c.ckid == kShdp) {
      BYTE h[kWaveHeaderBytes];
      FillWaveHeaderDefaults(h);
      if (!in.ReadRecord(c, h, kWaveHeaderBytes)) return 0;
      if (c.ckid == kShdp) {
        if (c.cksize != static_cast<DWORD>(kWaveHeaderBytes)) std::memset(h + 40, 0, 780);
        GetText(h + 40, 780, g_StoredSampleFileName, sizeof g_StoredSampleFileName);
        if (query == 2) return GetLe32s(h + 12);
      }
      return query == 1 ? GetLe32s(h + 8) : 0;
    }
    if (c.ckid == kSvip) {
      BYTE h[kVipHeaderBytes] = {};
      PutLe32(h + 8, 2);
      if (!in.ReadRecord(c, h, kVipHeaderBytes)) return 0;
      if (query != 1) return 0;
      // The track count goes to the new-project parameters being made.
      if (GlobalNewProjekt) GlobalNewProjekt->pp_Channels = GetLe32s(h + 8);
      return GetLe32s(h + 8);
    }
    if (!in.Leave(&c)) break;
  }
  return 0;
}

ProjektInfo* OpenProject(const char* fileName, int show, int addToRecent, int finish, DWORD flags) {
  EnsureProjectFileStrings();
  (void)addToRecent;
  if (!fileName || !*fileName) return nullptr;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, fileName);
  RemoveStaleSaveFiles(name);
  DropLinkAtom();
  g_LoaderStatus &= ~0x18u;
  HMMIO file = MyMmioOpen(name, MMIO_READ, 1);
  if (!file) return nullptr;
  LONG code = CheckFile(&file, name, 0);
  ProjektInfo* project = nullptr;
  if (code == FK_VIP && file) {
    if (g_GlobalInfo)
      for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) w->pi_FileIndex = -1;
    g_AcceptedObjectBehindSource = 0;
    project = ReadProjectFile(name, file, show, nullptr, flags);
    if (!project && LastProjectReadFault() == PRF_DAMAGED) ShowDamagedProjectFile(name);
    if (finish && project) {
      project->pi_Changes = 0;
      for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
        UpdateTrackOverlaps(project, t);
      UpdateProjectViews(project, 0);
    }
  } else if (code == FK_OLD_PLAY || code == FK_OLD_VIP || code == FK_OLD_VIP2 || code == FK_OLD_VIP3) {
    project = code == FK_OLD_PLAY ? ReadPlayFile(file, name, show) : ReadOldVipFile(file, name, show);
  } else {
    MessageBoxText(host::Format("%s\n\n%s", name, Text(kTextWrongFormat).c_str()).c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  if (project) {
    if (!g_PlaybackRunning) SetActiveProject(project);
    RedrawProject(project);
  }
  g_LoaderStatus &= ~0x18u;
  MyMmioClose(file);
  return project;
}

int LoadObjectFile(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return 1;
  char proposed[MAX_PATH];
  host::CopyBounded(proposed, sizeof proposed, vip->pi_Name);
  SetExtOBJ(proposed, 1);
  char chosen[MAX_PATH] = {};
  if (!AskProjectFileName(false, kTextLoadProject, kTextObjectFilter, vip->pi_Folder, proposed, chosen)) return 1;
  HMMIO file = MyMmioOpen(chosen, MMIO_READ, 1);
  if (!file) return 1;
  if (CheckFile(&file, chosen, 0) == FK_OBJECT && file) ReadProjectFile(chosen, file, 1, vip, 0);
  MyMmioClose(file);
  return 1;
}
