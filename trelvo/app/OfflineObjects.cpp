#include "trelvo/app/OfflineObjects.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/Input.h"
#include "trelvo/AudioEffects/ModuleChains.h"
#include "trelvo/AudioEffects/ProjectChains.h"
#include "trelvo/arrange/DiskSpace.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"

namespace {

constexpr DWORD kFlags4NormalizeIndependently = 0x8;
constexpr UINT kTextCopyProject = 21371;
// Kept free on the drive when processed material is appended to a source.
constexpr ULONGLONG kAppendReserve = 102400;


std::vector<SampleInfo*> Channels(ProjektInfo* p) {
  std::vector<SampleInfo*> v;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) v.push_back(si);
  return v;
}

std::string Stem(const ProjektInfo* p) {
  char stem[MAX_PATH];
  GetFileNamePart(p->pi_Name, stem);
  *const_cast<char*>(FindExtension(stem)) = '\0';
  return stem;
}

// A source named "..._FX" (any case) takes the processed copies itself.
bool IsEffectsProject(const ProjektInfo* p) {
  const std::string s = Stem(p);
  return s.size() >= 4 && host::EqualNoCase(s.substr(s.size() - 3).c_str(), "_fx");
}

// "<base>" or "<base><number>" (the number given when a file had the name).
bool IsCompanionName(const std::string& stem, const std::string& base) {
  if (stem.size() < base.size() || !host::EqualNoCase(stem.substr(0, base.size()), base)) return false;
  for (size_t i = base.size(); i < stem.size(); ++i)
    if (stem[i] < '0' || stem[i] > '9') return false;
  return true;
}

bool IsOwnTempFile(ProjektInfo* vip, ProjektInfo* p) {
  const SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (si && si->si_Extension && IsVipTempFileName(vip, si->si_Extension->sf_Name)) return true;
  if (!p->pi_Folder[0]) return false;
  char path[MAX_PATH];
  MakePath(p->pi_Folder, p->pi_Name, path);
  return IsVipTempFileName(vip, path) != FALSE;
}

bool Writable(const ProjektInfo* p) { return !(p->pi_Status & (PS_READ_ONLY | PS_READ_ONLY_SOURCE)); }

// The open wave project that is, or whose first channel reads, the file.
ProjektInfo* OpenWaveProjectOf(const char* path) {
  for (ProjektInfo* w = g_GlobalInfo ? FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects) : nullptr; w;
       w = NextEntry(w)) {
    char own[MAX_PATH];
    MakePath(w->pi_Folder, w->pi_Name, own);
    const SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels);
    if (host::EqualNoCase(own, path) || (si && si->si_Extension && host::EqualNoCase(si->si_Extension->sf_Name, path)))
      return w;
  }
  return nullptr;
}

// Whether a writable wave project can take copies of the source's
// material: as many channel records, each of as many channels and bits,
// at the same rate.
bool SameFormat(ProjektInfo* open, ProjektInfo* source) {
  if (!Writable(open) || !IsValidWaveProject(open) || open->pi_Rate != source->pi_Rate) return false;
  const std::vector<SampleInfo*> a = Channels(open), b = Channels(source);
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::max<LONG>(a[i]->si_Channels, 1) != std::max<LONG>(b[i]->si_Channels, 1) || a[i]->si_Bits != b[i]->si_Bits)
      return false;
  return true;
}

// The companion wave file "<base>.WAV" beside the source (names are found
// in any letter case) that no project has open, loaded to take the copy
// when it has the source's format and its drive has room for `length`
// frames more; else it is let go again, untouched (the project
// files its opening made go with it), and null.
ProjektInfo* LoadCompanionFile(ProjektInfo* source, const std::string& base, LONG length) {
  char path[MAX_PATH], project[MAX_PATH];
  MakePath(source->pi_Folder, (base + ".WAV").c_str(), path);
  if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES || OpenWaveProjectOf(path)) return nullptr;
  host::CopyBounded(project, sizeof project, path);
  SetExtension(project, ".HDP", 1);
  const bool hadProject = GetFileAttributes(project) != INVALID_FILE_ATTRIBUTES;
  ProjektInfo* w = LoadWaveProject(path, nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
  if (!w) return nullptr;
  if (SameFormat(w, source) && HasRoomToAppend(w, length)) return w;
  DeleteProjekt(w);
  if (!hadProject && GetFileAttributes(project) != INVALID_FILE_ATTRIBUTES) DeleteHardDiskCompanions(project);
  return nullptr;
}

// The open companion "<stem>_FX" of the source, or its companion wave file
// beside it (loaded), or a new one of its format with the first name that
// neither an open project nor a file of the folder has (any other file is
// never written over). For a wave file
// edited as objects (`vip`) the hard-disk companion is one of the VIP's
// own temporary files, which go when the VIP is saved into its file.
ProjektInfo* Companion(ProjektInfo* source, LONG length, bool* made, ProjektInfo* vip = nullptr) {
  *made = false;
  SampleInfo* first = FirstEntry<SampleInfo>(&source->pi_Channels);
  if (!first) return nullptr;
  const bool ram = !(first->si_Flags & SI_FILE);
  const char* folder = ram ? "" : source->pi_Folder;
  const std::string base = Stem(source) + "_FX";
  std::string name, tempFolder;
  if (vip && !ram) {
    for (LONG n = 0; n < 10 && name.empty(); ++n) {
      char temp[MAX_PATH] = "";
      MakeVipTempFileName(vip, temp, n);
      if (!temp[0]) break;
      if (ProjektInfo* open = OpenWaveProjectOf(temp)) {
        if (open != source && SameFormat(open, source)) return open;
        continue;
      }
      if (GetFileAttributes(temp) != INVALID_FILE_ATTRIBUTES) continue;
      char dir[MAX_PATH], file[MAX_PATH];
      SplitFolderAndFileName(temp, dir, file);
      tempFolder = dir;
      name = file;
    }
    if (name.empty()) return nullptr;
    folder = tempFolder.c_str();
  } else {
    // An open companion of the same folder and channels, whatever its
    // extension and number.
    for (ProjektInfo* open = g_GlobalInfo ? FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects) : nullptr; open;
         open = NextEntry(open))
      if (open != source && IsCompanionName(Stem(open), base) &&
          (ram || host::EqualNoCase(open->pi_Folder, source->pi_Folder)) && SameFormat(open, source))
        return open;
    // Else the companion file a run left beside the source.
    if (!ram)
      if (ProjektInfo* loaded = LoadCompanionFile(source, base, length)) return loaded;
    for (int n = 0; n < 10000 && name.empty(); ++n) {
      const std::string candidate = base + (n ? std::to_string(n) : "");
      if (FindProject(candidate.c_str(), FIND_WAVE, 0, folder[0] ? folder : nullptr)) continue;
      bool taken = false;
      if (folder[0])
        for (const char* ext : {".WAV", ".wav", ".HDP", ".hdp", ".RAP", ".rap"}) {
          char path[MAX_PATH];
          MakePath(folder, (candidate + ext).c_str(), path);
          if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) taken = true;
        }
      if (!taken) name = candidate + (ram ? ".RAP" : "");
    }
  }
  if (name.empty()) return nullptr;
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = source->pi_Mode > 0 ? source->pi_Mode : 1;
  p.pp_Rate = source->pi_Rate;
  p.pp_Tempo = source->pi_Tempo;
  p.pp_Resolution = source->pi_Resolution;
  p.pp_Sample.sp_Length = length;
  p.pp_Sample.sp_Bits = first->si_Bits;
  const DWORD keep = ~static_cast<DWORD>(SI_STORAGE_MASK | SI_CREATE_EXISTING | SI_GIVEN_NAME | SI_PARTS_OPENED |
                                         SI_MAY_EXIST | SI_FOREIGN_SOURCE);
  p.pp_Sample.sp_CreationFlags = (first->si_Flags & keep & 0x5FFFFFFFu) | (ram ? DWORD{SI_RAM} : DWORD{SI_FILE | SI_WAV_FILE});
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name.c_str());
  if (!ram) {
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, folder);
    // Room for the companion where it goes, else in the source's folder,
    // else where the user chooses; Cancel makes nothing.
    if (CheckDiskSpace(nullptr, &p, 1, 0) != 1) {
      host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, source->pi_Folder);
      if (CheckDiskSpace(nullptr, &p, 1, 0) != 1) {
        if (!TwoReqId(1102, 120, 21368, nullptr)) return nullptr;
        char dir[MAX_PATH], file[MAX_PATH];
        host::CopyBounded(dir, sizeof dir, p.pp_Folder);
        host::CopyBounded(file, sizeof file, p.pp_Name);
        if (!FileOpenDialog(21271, dir, file, 21265)) return nullptr;
        char path[MAX_PATH];
        MakePath(dir, file, path);
        // A file of that name is never written over.
        if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES || OpenWaveProjectOf(path)) return nullptr;
        host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir);
        host::CopyBounded(p.pp_Name, sizeof p.pp_Name, file);
        if (CheckDiskSpace(nullptr, &p, 1, 1) != 1) return nullptr;
      }
    }
  }
  ProjektInfo* w = CreateProjekt(&p);
  if (!w) return nullptr;
  w->pi_Rate = source->pi_Rate;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels); si; si = NextEntry(si)) si->si_Rate = source->pi_Rate;
  w->pi_Length = 0;  // filled from the start by the copy
  *made = true;
  return w;
}

void SetRange(ProjektInfo* p, LONG a, LONG b) {
  p->pi_SelectedRange = nullptr;
  p->pi_RangeInfo.ri_Left = a;
  p->pi_RangeInfo.ri_Right = b;
}

// The effect over [a, b) of the wave project, in place; 1 when it ran.
int Apply(ProjektInfo* p, LONG effect, double level, double peak, CAudioEffChain** chain, LONG a, LONG b,
          const ObjectSpanEffect& apply) {
  SetRange(p, a, b);
  switch (effect) {
    case 1: return NormalizeRange(p, level, peak);
    case 8: return RemoveDcOffset(p);
    case 9: return SwitchChannels(p);
    case 200: {
      const int r = ApplyModuleChain(p, p, chain, a, b, a);
      g_KeepRunning = 1;
      if (r != OFFLINE_DONE && r != OFFLINE_ENDED_EARLY) return 0;
      ++p->pi_Changes;
      p->pi_Edited = 1;
      RedrawVipsUsingProject(p, 0);
      return r == OFFLINE_DONE;
    }
    default: {
      if (!apply) return 0;
      g_KeepRunning = 1;
      const int r = apply(p, a, b) && g_KeepRunning.load() != 0;
      g_KeepRunning = 1;
      ++p->pi_Changes;
      p->pi_Edited = 1;
      BuildProjectSubSamples(p, a, b - a);
      RedrawVipsUsingProject(p, 0);
      return r;
    }
  }
}

// The object plays the same channel of `target` from `offset` frames on
// instead of its old source.
void Repoint(PlayListEntry* o, ProjektInfo* target, LONG offset) {
  ProjektInfo* source = o->ple_PI;
  if (target != source) {
    const std::vector<SampleInfo*> from = Channels(source), to = Channels(target);
    const size_t at = static_cast<size_t>(std::find(from.begin(), from.end(), o->ple_SI) - from.begin());
    SampleInfo* si = at < to.size() ? to[at] : (to.empty() ? nullptr : to.front());
    if (o->ple_SI) UnLockSample(o->ple_SI);
    o->ple_PI = target;
    o->ple_SI = si;
    if (si) LockSample(si);
  }
  o->ple_SourceStart += offset;
  o->ple_SourceEnd += offset;
  o->ple_LeftBorder += offset;
  o->ple_RightBorder += offset;
  o->ple_LoopStart += offset;
  o->ple_LoopEnd += offset;
  if (o->ple_TimeStamp >= 0) o->ple_TimeStamp += offset;
  UpdateObjectPositions(o, 48, OP_SOURCE_SAMPLES);
}

// The span [a, b) of the source copied behind the end of `target` (which
// grows by it); the frame where the copy starts, or -1.
LONG AppendCopy(ProjektInfo* source, ProjektInfo* target, LONG a, LONG b) {
  const LONG at = target->pi_Length;
  if (!SetProjectLength(target, static_cast<LONGLONG>(at) + (b - a))) return -1;
  target->pi_Length = at + (b - a);
  if (!CopyProjectSamples(source, target, a, b - a, at, kTextCopyProject)) {
    SetProjectLength(target, at);
    target->pi_Length = at;
    return -1;
  }
  return at;
}

// The samples an in-place run changed, as they were before it (or after it,
// while the run is undone), kept beside the VIP's undo snapshot of the run:
// stepping over that snapshot exchanges them with the source's.
struct KeptSpan {
  ProjektInfo* source;
  ProjektInfo* copy;  // a hidden undo copy of [start, start + its length)
  LONG start;
};
std::map<const ProjektInfo*, std::vector<KeptSpan>> gKeptSpans;  // by snapshot

bool IsOpenWaveProject(const ProjektInfo* p) {
  for (ProjektInfo* w = g_GlobalInfo ? FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects) : nullptr; w;
       w = NextEntry(w))
    if (w == p) return true;
  return false;
}

void CloseKept(std::vector<KeptSpan>& spans) {
  for (const KeptSpan& k : spans)
    if (IsOpenWaveProject(k.copy)) CloseAndDeleteProject(k.copy);
  spans.clear();
}

void KeptStepped(ProjektInfo*, ProjektInfo* snapshot, int) {
  auto it = gKeptSpans.find(snapshot);
  if (it == gKeptSpans.end()) return;
  // Spans of one source that the run changed are apart, so the order does
  // not matter; a source closed since keeps nothing to give back.
  for (const KeptSpan& k : it->second) {
    if (!IsOpenWaveProject(k.source) || !IsOpenWaveProject(k.copy)) continue;
    ExchangeWithUndoCopy(k.source, k.copy, k.start);
    RedrawVipsUsingProject(k.source, 0);
  }
}

void KeptFreed(ProjektInfo* snapshot) {
  auto it = gKeptSpans.find(snapshot);
  if (it == gKeptSpans.end()) return;
  CloseKept(it->second);
  gKeptSpans.erase(it);
}

void HookSnapshots() { AddSnapshotHooks(KeptStepped, KeptFreed); }

struct Item {
  PlayListEntry* object;
  std::vector<PlayListEntry*> twins;  // objects of the other channels of the same span
};

}  // namespace

OfflineEffectRun::OfflineEffectRun() : armed_(g_AbortCheckArmed.exchange(1)) {
  GetAsyncKeyState(VK_ESCAPE);
  g_KeepRunning = 1;
}

OfflineEffectRun::~OfflineEffectRun() {
  g_AbortCheckArmed = armed_;
  g_KeepRunning = 1;
}

std::string EffectMarkerText(LONG effect, const SYSTEMTIME& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %02u/%02u/%02u %02u:%02u:%02u", EffectMarkerName(effect),
                static_cast<unsigned>(time.wMonth), static_cast<unsigned>(time.wDay),
                static_cast<unsigned>(time.wYear % 100), static_cast<unsigned>(time.wHour),
                static_cast<unsigned>(time.wMinute), static_cast<unsigned>(time.wSecond));
  return text;
}

PlayListEntry* SetEffectMarker(ProjektInfo* project, LONG position, LONG effect) {
  if (!project) return nullptr;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return NewCursorEntry(project, position, EffectMarkerText(effect, now).c_str());
}

bool HasRoomToAppend(ProjektInfo* source, LONG length) {
  const SampleInfo* first = source ? FirstEntry<SampleInfo>(&source->pi_Channels) : nullptr;
  if (!first) return false;
  if (!(first->si_Flags & SI_FILE)) return true;  // in memory
  ULONGLONG records = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&source->pi_Channels); si; si = NextEntry(si)) ++records;
  const ULONGLONG bytes = static_cast<ULONGLONG>(std::max<LONG>(length, 0)) *
                          static_cast<ULONGLONG>(std::max<LONG>(first->si_FileBytesPerSample, 1)) *
                          static_cast<ULONGLONG>(std::max<LONG>(first->si_Channels, 1)) * records;
  const ULONGLONG need = bytes + bytes / 128;  // the samples and their overview
  const ULONGLONG free = GetFreeDiskSpace(GetProjectFileName(source));
  return need + kAppendReserve < free;
}

ProjektInfo* ObjectEffectTarget(ProjektInfo* vip, ProjektInfo* source, LONG length, bool* made) {
  *made = false;
  if (!vip || !source) return nullptr;
  // A source that may be written takes the copy behind its end when it is
  // an effects project, or in a wave file edited as objects one of the
  // VIP's own temporary files (the user's file never grows before it is
  // saved); other sources get a companion.
  const bool waveEdit = (vip->pi_Status & PS_STANDS_FOR_WAVE) != 0;
  const bool appendable = waveEdit ? IsOwnTempFile(vip, source) : IsEffectsProject(source);
  if (appendable && Writable(source) && HasRoomToAppend(source, length)) return source;
  return Companion(source, length, made, waveEdit ? vip : nullptr);
}

bool EffectKeepsObjectSource(LONG effect) { return UsesProcessedSection(effect, true); }

int RunOfflineEffectOnObjects(ProjektInfo* vip, LONG effect, double level, LONG module, int independent,
                              CAudioEffChain** confirmed, const ObjectSpanEffect& apply) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return 0;
  // The objects to process: selected, playing an open wave project; an
  // object over the same span of another channel of that project follows
  // the first one.
  std::vector<Item> items;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & OF_SELECTED) || !o->ple_PI || !o->ple_SI || !IsValidWaveProject(o->ple_PI) ||
          !FirstEntry<SampleInfo>(&o->ple_PI->pi_Channels))
        continue;
      Item* pair = nullptr;
      for (Item& it : items)
        if (it.object->ple_PI == o->ple_PI && it.object->ple_SI != o->ple_SI &&
            it.object->ple_SourceStart == o->ple_SourceStart && it.object->ple_SourceEnd == o->ple_SourceEnd &&
            it.object->ple_StartZeit == o->ple_StartZeit)
          pair = &it;
      if (pair)
        pair->twins.push_back(o);
      else
        items.push_back({o, {}});
    }
  if (items.empty()) return 0;
  StopPlayback(1);
  CAudioEffChain** chain = confirmed;
  if (effect == 200 && !chain && !(chain = ConfirmModuleChain(module))) return 0;
  // Normalizing: one gain for all the objects, from the peak over all of
  // them, unless each is to be normalized on its own.
  double peak = -1.0;
  if (independent < 0) independent = (g_Settings.Flags4 & kFlags4NormalizeIndependently) != 0;
  if (effect == 1 && !independent) {
    peak = 0.0;
    for (const Item& it : items) {
      const PlayListEntry* o = it.object;
      peak = std::max(peak, MeasureRangePeak(o->ple_PI, std::min(o->ple_SourceStart, o->ple_SourceEnd),
                                             std::max(o->ple_SourceStart, o->ple_SourceEnd)));
    }
  }
  OfflineEffectRun run;
  int done = 0;
  const bool waveEdit = (vip->pi_Status & PS_STANDS_FOR_WAVE) != 0;
  auto inPlace = [&](const ProjektInfo* source) {
    return !waveEdit && !EffectKeepsObjectSource(effect) && Writable(source);
  };
  // In place: every object that plays a span hears the change, so spans of
  // one source that overlap are processed once, as their union.
  std::vector<std::pair<ProjektInfo*, std::vector<std::pair<LONG, LONG>>>> spans;
  const bool keepSpans = (g_UndoFlags & UF_SNAPSHOT_UNDO) && !(vip->pi_Status & PS_NO_UNDO);
  std::vector<KeptSpan> kept;
  for (const Item& it : items) {
    const PlayListEntry* o = it.object;
    ProjektInfo* source = o->ple_PI;
    if (!inPlace(source)) continue;
    const LONG a = std::clamp<LONG>(std::min(o->ple_SourceStart, o->ple_SourceEnd), 0, source->pi_Length);
    const LONG b = std::clamp<LONG>(std::max(o->ple_SourceStart, o->ple_SourceEnd), 0, source->pi_Length);
    if (a >= b) continue;
    auto at = std::find_if(spans.begin(), spans.end(), [&](const auto& s) { return s.first == source; });
    if (at == spans.end()) at = spans.insert(spans.end(), {source, {}});
    at->second.emplace_back(a, b);
  }
  for (auto& [source, list] : spans) {
    std::sort(list.begin(), list.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (const auto& s : list) {
      if (!merged.empty() && s.first < merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    for (const auto& [a, b] : merged) {
      if (g_KeepRunning.load() == 0) break;
      // The span as it was, for the VIP's undo of this run; without room
      // for it the user chose to go on without undo or to stop. Escape
      // stops the effects, not this copy.
      ProjektInfo* copy = nullptr;
      if (keepSpans) {
        UninterruptedMoves quiet;
        copy = MakeUndoCopy(source, a, b, UNDO_REPLACE, 0);
      }
      if (g_KeepRunning.load() == 0) {
        if (copy) CloseAndDeleteProject(copy);
        break;
      }
      if (copy) kept.push_back({source, copy, a});
      if (Apply(source, effect, level, peak, chain, a, b, apply)) ++done;
    }
  }
  for (Item& it : items) {
    PlayListEntry* o = it.object;
    ProjektInfo* source = o->ple_PI;
    const LONG a = std::clamp<LONG>(std::min(o->ple_SourceStart, o->ple_SourceEnd), 0, source->pi_Length);
    const LONG b = std::clamp<LONG>(std::max(o->ple_SourceStart, o->ple_SourceEnd), 0, source->pi_Length);
    if (a >= b || inPlace(source)) continue;
    if (g_KeepRunning.load() == 0) break;
    // Into a copy: the source stays as it was.
    bool made = false;
    ProjektInfo* target = ObjectEffectTarget(vip, source, b - a, &made);
    if (!target) break;
    const LONG at = AppendCopy(source, target, a, b);
    const int ran = at >= 0 ? Apply(target, effect, level, peak, chain, at, at + (b - a), apply) : 0;
    if (!ran) {
      if (made) {
        CloseAndDeleteProject(target);
      } else if (at >= 0) {
        SetProjectLength(target, at);
        target->pi_Length = at;
      }
      break;
    }
    const LONG offset = at - a;
    Repoint(o, target, offset);
    for (PlayListEntry* twin : it.twins) Repoint(twin, target, offset);
    SetRange(target, at, at + (b - a));
    SetEffectMarker(target, at, effect);
    ++target->pi_Changes;
    target->pi_Edited = 1;
    // A companion is kept on disk at once, so that the VIP finds it.
    const SampleInfo* kept = FirstEntry<SampleInfo>(&target->pi_Channels);
    if (target != source && kept && (kept->si_Flags & SI_FILE)) SaveProject(target, 0, 0, 0, 0);
    BuildProjectSubSamples(target, at, b - a);
    ++done;
  }
  g_KeepRunning = 1;
  if (!done) {
    CloseKept(kept);
    return 0;
  }
  ++vip->pi_Changes;
  ProjektInfo* snapshot = SaveUndoSnapshot(vip, GetEffectUndoTextId(effect), 0, 0);
  if (snapshot && !kept.empty()) {
    HookSnapshots();
    gKeptSpans[snapshot] = std::move(kept);
  } else {
    CloseKept(kept);
  }
  RedrawProject(vip);
  return 1;
}
