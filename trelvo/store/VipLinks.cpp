#include "trelvo/store/VipLinks.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/mm/MmSystem.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr const char* kSourceName = "VIPLINK";
constexpr UINT kTextVipOnly = 21390;
constexpr UINT kTextNoActiveProject = 21236;
constexpr UINT kTextNoClipInVip = 1601;
constexpr UINT kTextNewVip = 508;
constexpr DWORD kOptionKeepGivenColours = 0x2000;
constexpr DWORD kLinkedStatusCleared = 0x12000;
constexpr DWORD kLinkedStatusSet = 0x4001000;
constexpr LONG kTempFiles = 10;

SampleInfo* TrackAt(ProjektInfo* p, LONG index) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (LONG i = 0; t && i < index; ++i) t = NextEntry(t);
  return t;
}

// The source span of new objects: the wave project's selected range entry,
// else its current range; the name from the entry, the caller or the file.
struct SourceSpan {
  LONG start, end, fadeIn, fadeOut;
  std::string name;
};

SourceSpan SpanOf(ProjektInfo* wave, const char* name) {
  SourceSpan s{};
  if (PlayListEntry* r = wave->pi_SelectedRange) {
    s.start = r->ple_SourceStart;
    s.end = r->ple_SourceEnd;
    s.fadeIn = r->ple_FadeInLength / 2;
    s.fadeOut = r->ple_FadeOutLength / 2;
    s.name = r->ple_Name;
  } else {
    const RangeInfo& ri = wave->pi_RangeInfo;
    s.start = ri.ri_Left < ri.ri_Right ? ri.ri_Left : ri.ri_Right;
    s.end = ri.ri_Left < ri.ri_Right ? ri.ri_Right : ri.ri_Left;
    s.fadeIn = ri.ri_Top / 2;
    s.fadeOut = ri.ri_Bottom / 2;
    if (name && *name) {
      s.name = name;
    } else {
      char part[MAX_PATH];
      GetFileNamePart(wave->pi_Name, part);
      std::string n = part;
      const char* ext = FindExtension(n.c_str());
      s.name = n.substr(0, static_cast<size_t>(ext - n.c_str()));
    }
  }
  if (s.name.size() > 127) s.name.resize(127);
  return s;
}

bool IsClip(const ProjektInfo* wave) { return wave->pi_Options & PO_DELETE_FILES; }

std::string PathOf(const ProjektInfo* p) {
  char path[MAX_PATH];
  MakePath(p->pi_Folder, p->pi_Name, path);
  return path;
}

}  // namespace

PlayListEntry* InsertWaveObjects(ProjektInfo* vip, LONG position, LONG firstTrack, COLORREF colour1,
                                 COLORREF colour2, DWORD objectFlags, const char* name, int redraw,
                                 SampleInfo** outTrack, int noFades) {
  if (outTrack) *outTrack = nullptr;
  if (!vip || vip->pi_Type != PROJECT_VIP || !IsValidVip(vip)) {
    MessageBoxId(kTextVipOnly, MB_OK);
    return nullptr;
  }
  ProjektInfo* wave = g_GlobalInfo ? g_GlobalInfo->gi_CurrentWaveProject : nullptr;
  if (!wave || !IsValidWaveProject(wave)) {
    MessageBoxId(kTextNoActiveProject, MB_OK);
    return nullptr;
  }
  if (IsClip(wave)) {
    MessageBoxId(kTextNoClipInVip, MB_OK);
    if (redraw) RedrawProject(vip);
    return nullptr;
  }
  if (firstTrack < 0 || firstTrack >= vip->pi_Mode) return nullptr;
  const WORD group = wave->pi_Mode > 1 ? static_cast<WORD>(GetFreeGroupNumber()) : 0;
  const SourceSpan span = SpanOf(wave, name);
  const bool standsForWave = vip->pi_Status & PS_STANDS_FOR_WAVE;
  // Colours 12632256 and 0x804000 mean the defaults.
  COLORREF fore = g_Colors.ForeGround, back = g_Colors.BackGround;
  if (!(g_Settings.Flags3 & kOptionKeepGivenColours)) {
    if (colour1 != kDefaultObjectColour1 && colour1 != kDefaultObjectColour2) fore = colour1;
    if (colour2 != kDefaultObjectColour1 && colour2 != kDefaultObjectColour2) back = colour2;
  }
  const double factor = vip->pi_Rate > 0 && wave->pi_Rate > 0 && vip->pi_Rate != wave->pi_Rate
                            ? static_cast<double>(wave->pi_Rate) / vip->pi_Rate
                            : 1.0;
  PlayListEntry* last = nullptr;
  LONG wanted = vip->pi_Length;
  LONG track = firstTrack;
  for (SampleInfo* c = FirstEntry<SampleInfo>(&wave->pi_Channels); c && track < vip->pi_Mode; c = NextEntry(c), ++track) {
    SampleInfo* t = TrackAt(vip, track);
    PlayListEntry* o = CreatePlayListEntry(kSourceName, __LINE__);
    if (!o) break;
    host::CopyBounded(o->ple_Name, sizeof o->ple_Name, span.name);
    o->ple_ForeColor = fore;
    o->ple_BackColor = back;
    o->ple_Group = group;
    o->ple_Flags = objectFlags;
    o->ple_PI = wave;
    o->ple_SI = c;
    o->ple_SourceStart = span.start;
    o->ple_SourceEnd = span.end;
    if (!noFades && !standsForWave) {
      o->ple_FadeInLength = span.fadeIn;
      o->ple_FadeOutLength = span.fadeOut;
    }
    if (!noFades && vip->pi_AutoCrossfade) {
      const LONG length = span.end - span.start;
      LONG in = static_cast<LONG>(static_cast<LONGLONG>(g_Settings.FadeStartFaktor) * vip->pi_Rate / 1000);
      LONG out = static_cast<LONG>(static_cast<LONGLONG>(g_Settings.FadeEndFaktor) * vip->pi_Rate / 1000);
      if (in + out > length) in = out = length / 2;
      o->ple_FadeInLength = in;
      o->ple_FadeOutLength = out;
    }
    LONG length = span.end - span.start;
    if (factor != 1.0) {
      o->ple_RateFactor = static_cast<float>(factor);
      length = static_cast<LONG>(length / factor);
      o->ple_SourceStart = static_cast<LONG>(span.start / factor);
      o->ple_SourceEnd = o->ple_SourceStart + length;
      o->ple_FadeInLength = static_cast<LONG>(o->ple_FadeInLength / factor);
      o->ple_FadeOutLength = static_cast<LONG>(o->ple_FadeOutLength / factor);
    }
    o->ple_LeftBorder = o->ple_SourceStart;
    o->ple_RightBorder = o->ple_SourceEnd;
    o->ple_StartZeit = position;
    o->ple_EndZeit = position + length;
    o->ple_TimeStamp = -1;
    InsertObjectSorted(o, t);
    LockSample(c);
    if (o->ple_EndZeit > wanted)
      wanted = o->ple_EndZeit;
    else if (redraw)
      MarkTrackChanged(vip, t);
    if (!last && outTrack) *outTrack = t;
    last = o;
  }
  ++vip->pi_Changes;
  if (wanted > vip->pi_Length) {
    vip->pi_Length = standsForWave ? wanted : static_cast<LONG>(static_cast<LONGLONG>(wanted) * 5 / 4);
    if (redraw) RedrawProject(vip);
  } else if (redraw) {
    RedrawChangedTracks(vip);
  }
  return last;
}

void LinkVipToWaveProject(ProjektInfo* vip, ProjektInfo* wave) {
  if (!vip || !wave) return;
  host::CopyBounded(vip->pi_Name, sizeof vip->pi_Name, wave->pi_Name);
  host::CopyBounded(vip->pi_FileExt, sizeof vip->pi_FileExt, wave->pi_FileExt);
  host::CopyBounded(vip->pi_Folder, sizeof vip->pi_Folder, wave->pi_Folder);
  wave->pi_Status |= PS_STANDS_FOR_WAVE;
  vip->pi_DrawMode = 2;
  vip->pi_LinkedWave = wave;
  vip->pi_Status = (vip->pi_Status & ~kLinkedStatusCleared) | kLinkedStatusSet;
  vip->pi_KeepFileNames = 1;
  vip->pi_Displays = 1;
  vip->pi_CurrentDisplay = 0;
}

ProjektInfo* CreateVipFromWaveProject(ProjektInfo* wave, int noWindow) {
  if (!wave || wave->pi_Type != PROJECT_WAVE || !IsValidWaveProject(wave)) return nullptr;
  ProjectParams params{};
  params.pp_Sample.sp_Length = wave->pi_Length;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM;
  params.pp_Channels = 1;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, wave->pi_Name);
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, wave->pi_Folder);
  params.pp_Kind = PROJECT_VIP;
  params.pp_Options = 0x2;
  params.pp_Rate = wave->pi_Rate;
  params.pp_TemplateIndex = 9;
  ProjektInfo* vip = CreateProjekt(&params);
  if (!vip) return nullptr;
  LinkVipToWaveProject(vip, wave);
  if (noWindow) return vip;
  // The whole wave project as the VIP's one object, its range kept.
  const RangeInfo range = wave->pi_RangeInfo;
  PlayListEntry* selected = wave->pi_SelectedRange;
  ProjektInfo* current = g_GlobalInfo->gi_CurrentWaveProject;
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = wave->pi_Length;
  wave->pi_SelectedRange = nullptr;
  PlayListEntry* o = InsertWaveObjects(vip, 0, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0,
                                       nullptr, 1);
  if (o) o->ple_Name[0] = 0;
  wave->pi_RangeInfo = range;
  wave->pi_SelectedRange = selected;
  if (IsValidWaveProject(current)) g_GlobalInfo->gi_CurrentWaveProject = current;
  vip->pi_Changes = 0;
  SaveUndoSnapshot(vip, kTextNewVip, 0, 0);
  return vip;
}

void MakeVipTempFileName(ProjektInfo* vip, char* out, LONG number) {
  if (!out) return;
  out[0] = 0;
  ProjektInfo* wave = vip ? GetVipWaveProject(vip) : nullptr;
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, PathOf(wave ? wave : vip));
  MakeFallbackSamplePath(path);
  std::string base = path;
  base = base.substr(0, static_cast<size_t>(FindExtension(path) - path));
  host::CopyBounded(out, MAX_PATH, number > 0 ? host::Format("%s_%ld.WAV", base.c_str(), static_cast<long>(number))
                                              : base + ".WAV");
}

BOOL IsVipTempFileName(ProjektInfo* vip, const char* path) {
  if (!vip || !path) return FALSE;
  for (LONG n = 0; n < kTempFiles; ++n) {
    char name[MAX_PATH];
    MakeVipTempFileName(vip, name, n);
    if (host::EqualNoCase(name, path)) return TRUE;
  }
  return FALSE;
}

void UnlinkVipFromWaveProject(ProjektInfo* vip) {
  if (!vip) return;
  ProjektInfo* wave = GetVipWaveProject(vip);
  if (wave) {
    FreePlayListEntries(&wave->pi_Markers, &wave->pi_MarkerCount);
    FreePlayListEntries(&wave->pi_Ranges, &wave->pi_RangeCount);
    wave->pi_SelectedRange = nullptr;
    for (ListHeader* list : {&vip->pi_Markers, &vip->pi_Ranges}) {
      const bool markers = list == &vip->pi_Markers;
      for (auto* e = FirstEntry<PlayListEntry>(list); e; e = NextEntry(e)) {
        PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
        if (!c) break;
        CopyObjectData(wave, c, e, OC_OBJECT_ID | OC_NO_RESAMPLER);
        if (c->ple_SI) LockSample(c->ple_SI);
        if (markers)
          AddListTail(&wave->pi_Markers, c, &wave->pi_MarkerCount);
        else
          AddListTail(&wave->pi_Ranges, c, &wave->pi_RangeCount);
      }
    }
    wave->pi_Status &= ~static_cast<DWORD>(0x30);
  }
  DeleteAllUndoSnapshots(vip);
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  if (!first) return;
  std::vector<ProjektInfo*> sources;
  while (auto* o = FirstEntry<PlayListEntry>(&first->si_Objects)) {
    ProjektInfo* source = o->ple_PI;
    DeleteTrackObject(first, o);
    if (source && source != wave) sources.push_back(source);
  }
  for (ProjektInfo* source : sources) {
    if (!IsValidWaveProject(source) || IsProjectUsedInVip(source, vip) || IsProjectInUse(source)) continue;
    const std::string path = PathOf(source);
    // Only the VIP's own temporary material goes with it; a wave file the
    // user inserted is closed and kept.
    const bool own = IsVipTempFileName(vip, path.c_str());
    CloseProject(source);
    if (own) DeleteFile(path.c_str());
  }
}

int GetVipWaveFormat(ProjektInfo* vip, void* waveFormatEx) {
  ProjektInfo* wave = GetVipWaveProject(vip);
  auto* f = static_cast<WAVEFORMATEX*>(waveFormatEx);
  SampleInfo* c = wave ? FirstEntry<SampleInfo>(&wave->pi_Channels) : nullptr;
  if (!f || !c) return 0;
  f->wFormatTag = WAVE_FORMAT_PCM;
  f->nChannels = static_cast<WORD>(wave->pi_Mode * (c->si_Channels > 1 ? 2 : 1));
  f->nSamplesPerSec = static_cast<DWORD>(wave->pi_Rate);
  f->wBitsPerSample = static_cast<WORD>(c->si_Bits);
  f->nBlockAlign = static_cast<WORD>(f->nChannels * ((f->wBitsPerSample + 7) / 8));
  f->nAvgBytesPerSec = f->nSamplesPerSec * f->nBlockAlign;
  f->cbSize = 0;
  return 1;
}

void TrimVipObjectsToWaveLength(ProjektInfo* wave) {
  if (!wave || !g_GlobalInfo) return;
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v)) {
    bool changed = false;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) {
      PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects);
      while (o) {
        PlayListEntry* next = NextEntry(o);
        const double factor = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
        const LONG limit = static_cast<LONG>(wave->pi_Length / factor);
        if (o->ple_PI == wave && o->ple_SourceEnd > limit) {
          changed = true;
          if (limit <= o->ple_SourceStart) {
            DeleteTrackObject(t, o);
          } else {
            o->ple_EndZeit -= o->ple_SourceEnd - limit;
            o->ple_SourceEnd = limit;
            if (o->ple_RightBorder > limit) o->ple_RightBorder = limit;
          }
        }
        o = next;
      }
    }
    if (changed) RedrawProject(v);
  }
}

namespace {

// The envelope's value at a position: linear between its points, the
// nearest point's value outside them, `fallback` without points.
LONG EnvelopeValueAt(const EnvelopeRecord& e, LONG position, LONG fallback) {
  const RubberListEntry* before = nullptr;
  for (auto* p = FirstEntry<RubberListEntry>(const_cast<ListHeader*>(&e.er_Points)); p; p = NextEntry(p)) {
    if (p->rle_Position == position) return p->rle_Value;
    if (p->rle_Position > position) {
      if (!before) return p->rle_Value;
      const double t = static_cast<double>(position - before->rle_Position) / (p->rle_Position - before->rle_Position);
      return static_cast<LONG>(before->rle_Value + t * (p->rle_Value - before->rle_Value));
    }
    before = p;
  }
  return before ? before->rle_Value : fallback;
}

}  // namespace

void ScaleVipObjectVolume(ProjektInfo* vip, LONG start, LONG end, double factor) {
  SampleInfo* track = vip ? FirstEntry<SampleInfo>(&vip->pi_Channels) : nullptr;
  if (!track || end <= start) return;
  for (PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    if (start > o->ple_StartZeit + o->ple_FadeInLength && start < o->ple_EndZeit)
      SplitObject(vip, track, o, start, 0, 0);
  }
  for (PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    if (end < o->ple_EndZeit - o->ple_FadeOutLength && end > o->ple_StartZeit) SplitObject(vip, track, o, end, 0, 0);
  }
  for (PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    if (o->ple_StartZeit + o->ple_FadeInLength < start || o->ple_EndZeit - o->ple_FadeOutLength > end) continue;
    const double v = o->ple_Volume * factor;
    o->ple_Volume = v < 0 ? 0 : (v > 65535.0 ? 65535 : static_cast<LONG>(v));
  }
  MarkVipModified(vip);
}

void SetEnvelopeSpan(ProjektInfo* vip, SampleInfo* track, LONG start, LONG end, LONG kind, LONG value) {
  if (!vip || !track || kind < 0 || kind > 3 || end <= start) return;
  EnvelopeRecord& e = track->si_Envelopes[kind];
  const LONG atStart = EnvelopeValueAt(e, start > 0 ? start - 1 : 0, value);
  const LONG atEnd = EnvelopeValueAt(e, end, value);
  for (auto* p = FirstEntry<RubberListEntry>(&e.er_Points); p;) {
    auto* next = NextEntry(p);
    if (p->rle_Position >= start && p->rle_Position <= end) {
      RemoveListEntry(p, &e.er_Count);
      FreeRubberListEntry(p);
    }
    p = next;
  }
  if (start > 0 && atStart != value) {
    InsertRubberPoint(track, start, atStart, 0, kind);
    InsertRubberPoint(track, start + 1, value, 0, kind);
  }
  if (end < vip->pi_Length && atEnd != value) {
    InsertRubberPoint(track, end - 1, value, 0, kind);
    InsertRubberPoint(track, end, atEnd, 0, kind);
  }
}

void MakeVipCompanionPath(ProjektInfo* vip, char* out) {
  if (!out) return;
  out[0] = 0;
  ProjektInfo* wave = GetVipWaveProject(vip);
  if (!wave) return;
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, PathOf(wave));
  MakeFallbackSamplePath(path);
  SetExtVIP(path, 1);
  host::CopyBounded(out, MAX_PATH, path);
}

int SaveVipCompanion(ProjektInfo* vip) {
  char companion[MAX_PATH];
  MakeVipCompanionPath(vip, companion);
  if (!companion[0]) return 0;
  const std::string name = vip->pi_Name, folder = vip->pi_Folder, ext = vip->pi_FileExt;
  const LONG changes = vip->pi_Changes;
  SplitFolderAndFileName(companion, vip->pi_Folder, vip->pi_Name);
  host::CopyBounded(vip->pi_FileExt, sizeof vip->pi_FileExt, ".VIP");
  const int ok = SaveProject(vip, 0, 0, 0, 0);
  host::CopyBounded(vip->pi_Name, sizeof vip->pi_Name, name);
  host::CopyBounded(vip->pi_Folder, sizeof vip->pi_Folder, folder);
  host::CopyBounded(vip->pi_FileExt, sizeof vip->pi_FileExt, ext);
  // The wave file does not hold these changes yet.
  vip->pi_Changes = changes;
  if (ok && changes != 0) vip->pi_Status |= PS_COMPANION_ONLY;
  return ok ? 1 : 0;
}

namespace {

bool HasRoom(SampleInfo* track, LONG from, LONG to) {
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o))
    if (o->ple_StartZeit < to && o->ple_EndZeit > from) return false;
  return true;
}

}  // namespace

PlayListEntry* InsertWaveObjectsFree(ProjektInfo* vip, LONG position, LONG startTrack, COLORREF colour1,
                                     COLORREF colour2, DWORD objectFlags, const char* name, int redraw,
                                     SampleInfo** outTrack) {
  ProjektInfo* wave = g_GlobalInfo ? g_GlobalInfo->gi_CurrentWaveProject : nullptr;
  if (vip && vip->pi_Type == PROJECT_VIP && wave && IsValidWaveProject(wave)) {
    if (startTrack >= vip->pi_Mode || startTrack < 0) startTrack = 0;
    if (position < 0) position = 0;
    const double factor =
        vip->pi_Rate > 0 && wave->pi_Rate > 0 ? static_cast<double>(wave->pi_Rate) / vip->pi_Rate : 1.0;
    const LONG length = static_cast<LONG>(wave->pi_Length / factor);
    const LONG display = vip->pi_CurrentDisplay >= 0 && vip->pi_CurrentDisplay < 3 ? vip->pi_CurrentDisplay : 0;
    LONG last = vip->pi_VisibleEndChannels[display];
    if (last <= 0 || last > vip->pi_Mode) last = vip->pi_Mode;
    LONG chosen = -1;
    for (LONG t = startTrack; t < last && chosen < 0; ++t)
      if (HasRoom(TrackAt(vip, t), position, position + length)) chosen = t;
    if (chosen < 0) {
      chosen = startTrack;
      position = 0;
      for (auto* o = FirstEntry<PlayListEntry>(&TrackAt(vip, chosen)->si_Objects); o; o = NextEntry(o))
        if (o->ple_EndZeit > position) position = o->ple_EndZeit;
    }
    startTrack = chosen;
  }
  return InsertWaveObjects(vip, position, startTrack, colour1, colour2, objectFlags, name, redraw, outTrack, 1);
}
