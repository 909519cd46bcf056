/*
 * Connects virtual projects (VIPs) with the wave projects they play: it puts wave channels on VIP
 * tracks as objects, lets a VIP stand for one wave file, renders the VIP back into that file and
 * switches between the two kinds of editing. The insert functions end in InsertWaveObjects, which
 * takes its source from the global current wave project and that project's range. Callers
 * therefore set both, insert, and put the old current project back. Rendered or silent material
 * goes through numbered temporary files whose names derive from the project, so clean-up
 * recognises them by name alone. Replacing a file follows a fixed order: render beside it, empty
 * the VIP, close the old project, move, load again, link again.
 */
#include "trelvo/store/VipLinks.h"
#include "trelvo/engine/ProjectRender.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/afx/App.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/mm/MmSystem.h"
#include "host/user/MessageBox.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/WavMetadata.h"

namespace {

constexpr const char* kSourceName = "VIPLINK";
constexpr UINT kTextVipOnly = 21390;
constexpr UINT kTextNoActiveProject = 21236;
constexpr UINT kTextNoClipInVip = 1601;
constexpr UINT kTextNewVip = 508;
// While this bit is set in g_Settings.Flags3, new objects take the program's colours from
// g_Colors; the colours a caller passes count only while it is clear.
constexpr DWORD kOptionKeepGivenColours = 0x2000;
// LinkVipToWaveProject clears these bits of the VIP's status first and then sets the ones in
// kLinkedStatusSet. The two masks share no bit, so the outcome does not depend on the status
// before.
constexpr DWORD kLinkedStatusCleared = 0x12000;
constexpr DWORD kLinkedStatusSet = 0x4001000;
// Temporary names are numbered 0 to 9. The searches for a free name give up after these ten, and
// the recognition and clean-up loops cover the same ten, so one limit has to serve them all.
constexpr LONG kTempFiles = 10;
constexpr DWORD kCompressedSource = 0x20000000;
// Kept chunks are appended only if the file position stays below this limit, 64 bytes short of
// 2^31, so that offsets still fit a signed LONG.
constexpr LONG kKeptLimit = 0x7FFFFFC0;
constexpr DWORD kMidiProject = 0x8;
constexpr UINT kTextNotInMidi = 19143;
constexpr UINT kTextCompressedNoSwitch = 1105;
constexpr UINT kTextMustSave = 1103;
constexpr UINT kTextChangedNotSaved = 21280;
constexpr UINT kButtonSave = 21281;
constexpr UINT kButtonCancel = 21368;
constexpr UINT kButtonSaveAs = 1104;

// Walks the list, so it returns null when the index lies behind the last track;
// InsertWaveObjectsAt uses that to see that tracks are missing. A negative index gives the first
// track, since the loop does not run.
SampleInfo* TrackAt(ProjektInfo* p, LONG index) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (LONG i = 0; t && i < index; ++i) t = NextEntry(t);
  return t;
}

// The source span of new objects: the wave project's selected range entry,
// else its current range; the name from the entry, the caller or the file.
struct SourceSpan {
  // Samples at the wave project's own rate; InsertWaveObjects converts them when the VIP runs at
  // another rate.
  LONG start, end, fadeIn, fadeOut;
  std::string name;
};

// A selected range entry wins over everything, even over a name the caller passes. Without one,
// the ends of the current range are put in order, because a range may be stored backwards: left
// 500 and right 200 give the span 200 to 500.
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
    // The current range carries no fade lengths (its top and bottom are
    // sample values, not lengths): the objects start without fades.
    s.fadeIn = 0;
    s.fadeOut = 0;
    if (name && *name) {
      s.name = name;
    } else {
      char part[MAX_PATH];
      GetFileNamePart(wave->pi_Name, part);
      std::string n = part;
      const char* ext = FindExtension(n.c_str());
      // The length is a pointer difference, so FindExtension has to be given n itself and n must
      // not change between the two lines.
      s.name = n.substr(0, static_cast<size_t>(ext - n.c_str()));
    }
  }
  // Bounds the name whichever of the three sources it came from; the copy into the object is
  // bounded once more by the size of its field.
  if (s.name.size() > 127) s.name.resize(127);
  return s;
}

// PO_DELETE_FILES alone marks a clip here. InsertWaveObjects refuses such a project as the source
// of objects.
bool IsClip(const ProjektInfo* wave) { return wave->pi_Options & PO_DELETE_FILES; }

std::string PathOf(const ProjektInfo* p) {
  char path[MAX_PATH];
  MakePath(p->pi_Folder, p->pi_Name, path);
  return path;
}

// Whether a project is the file `path` or its first channel reads it.
bool ReadsFile(ProjektInfo* p, const std::string& path) {
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  // The sample file of the first channel may differ from the project's own folder and name, so
  // either match counts. A project without channels is judged by its own path alone.
  return (si && si->si_Extension && host::EqualNoCase(si->si_Extension->sf_Name, path)) ||
         host::EqualNoCase(PathOf(p), path);
}

// The open wave project of the file `path`, or null.
ProjektInfo* OpenWaveProjectOf(const std::string& path) {
  if (!g_GlobalInfo) return nullptr;
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
    if (ReadsFile(w, path)) return w;
  return nullptr;
}

// A temporary wave file of a VIP with what was made beside it: its project
// file and its first overview file.
void DeleteTempWaveFiles(const std::string& path) {
  char other[MAX_PATH];
  DeleteFile(path.c_str());
  // SetExtHDP and SetExtHM0 rewrite the buffer, so each companion name starts from a fresh copy of
  // the path. A file that does not exist only makes DeleteFile fail, and that result is not looked
  // at.
  host::CopyBounded(other, sizeof other, path);
  SetExtHDP(other, 1);
  DeleteFile(other);
  host::CopyBounded(other, sizeof other, path);
  SetExtHM0(other, 0);
  DeleteFile(other);
}

// Whether a file can be opened for writing, or made (a file made only for
// this test is deleted again).
bool CanWrite(const std::string& path) {
  // Has to be asked before the open: OPEN_ALWAYS makes a missing file, and afterwards the two
  // cases could not be told apart. An existing file keeps its contents, because this mode does not
  // truncate.
  const bool existed = GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  HANDLE h = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  if (!existed) DeleteFile(path.c_str());
  return true;
}

}  // namespace

// Places one object per channel of the current wave project on consecutive tracks from firstTrack
// on. Channels for which no track is left are dropped: two channels starting at the last track
// give one object. The result is the last object made, or null, while outTrack receives the track
// of the first one. Existing objects are not checked for overlap; InsertWaveObjectsFree and
// InsertWaveObjectsAt look for room before they call this.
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
  // The objects of a project with several channels share one group number; a single channel gets
  // group 0.
  const WORD group = wave->pi_Mode > 1 ? static_cast<WORD>(GetFreeGroupNumber()) : 0;
  const SourceSpan span = SpanOf(wave, name);
  const bool standsForWave = vip->pi_Status & PS_STANDS_FOR_WAVE;
  // Colours 12632256 and 0x804000 mean the defaults.
  COLORREF fore = g_Colors.ForeGround, back = g_Colors.BackGround;
  if (!(g_Settings.Flags3 & kOptionKeepGivenColours)) {
    if (colour1 != kDefaultObjectColour1 && colour1 != kDefaultObjectColour2) fore = colour1;
    if (colour2 != kDefaultObjectColour1 && colour2 != kDefaultObjectColour2) back = colour2;
  }
  // Wave samples per VIP sample. A 96000 Hz wave in a 48000 Hz VIP gives 2.0, so 1000 wave samples
  // take up 500 in the VIP. A missing rate counts as equal rates.
  const double factor = vip->pi_Rate > 0 && wave->pi_Rate > 0 && vip->pi_Rate != wave->pi_Rate
                            ? static_cast<double>(wave->pi_Rate) / vip->pi_Rate
                            : 1.0;
  PlayListEntry* last = nullptr;
  // Collects the furthest end of the new objects, starting from the present length, so that the
  // VIP can grow here but does not shrink.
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
    // A VIP that stands for a wave file does not take over the fades of a range entry. The
    // automatic crossfade below is a separate setting and overwrites what is set here.
    if (!noFades && !standsForWave) {
      o->ple_FadeInLength = span.fadeIn;
      o->ple_FadeOutLength = span.fadeOut;
    }
    if (!noFades && vip->pi_AutoCrossfade) {
      const LONG length = span.end - span.start;
      // The setting is in milliseconds. The product is formed in 64 bits because it can pass a
      // LONG: 50000 ms at 44100 Hz gives 2,205,000,000 before the division by 1000.
      LONG in = static_cast<LONG>(static_cast<LONGLONG>(g_Settings.FadeStartFaktor) * vip->pi_Rate / 1000);
      LONG out = static_cast<LONG>(static_cast<LONGLONG>(g_Settings.FadeEndFaktor) * vip->pi_Rate / 1000);
      if (in + out > length) in = out = length / 2;
      o->ple_FadeInLength = in;
      o->ple_FadeOutLength = out;
    }
    LONG length = span.end - span.start;
    if (factor != 1.0) {
      o->ple_RateFactor = static_cast<float>(factor);
      o->ple_SourceRateFactor = static_cast<float>(factor);
      // An object keeps its source positions in the VIP's rate. With factor 2.0 the wave span 1000
      // to 3000 is stored as 500 to 1500. The end is the start plus the shortened length and is
      // not divided by itself; otherwise rounding could make the source span one sample longer
      // than the object's span on the track.
      length = static_cast<LONG>(length / factor);
      o->ple_SourceStart = static_cast<LONG>(span.start / factor);
      o->ple_SourceEnd = o->ple_SourceStart + length;
      o->ple_FadeInLength = static_cast<LONG>(o->ple_FadeInLength / factor);
      o->ple_FadeOutLength = static_cast<LONG>(o->ple_FadeOutLength / factor);
    }
    // The borders copy the source span, so they have to be set after the conversion above.
    o->ple_LeftBorder = o->ple_SourceStart;
    o->ple_RightBorder = o->ple_SourceEnd;
    o->ple_StartZeit = position;
    o->ple_EndZeit = position + length;
    o->ple_TimeStamp = -1;
    // A source at another rate plays resampled to the project's rate.
    if (factor != 1.0) UpdateObjectResampleMode(o);
    InsertObjectSorted(o, t);
    // An object that points to a channel takes a lock on it; GiveMarkersAndRangesBack does the
    // same for its copies.
    LockSample(c);
    // An object that reaches past the end needs no mark on its track, because the growth below
    // redraws the whole project.
    if (o->ple_EndZeit > wanted)
      wanted = o->ple_EndZeit;
    else if (redraw)
      MarkTrackChanged(vip, t);
    // Only the first object made passes this test, since last is still null then; its track is
    // what the caller gets.
    if (!last && outTrack) *outTrack = t;
    last = o;
  }
  ++vip->pi_Changes;
  if (wanted > vip->pi_Length) {
    // An ordinary VIP grows with a quarter to spare, so an end at 1000 gives a length of 1250. A
    // VIP that stands for a wave file gets the exact length, because SaveVipIntoWaveProject
    // renders its whole length and the spare part would end up in the file.
    vip->pi_Length = standsForWave ? wanted : static_cast<LONG>(static_cast<LONGLONG>(wanted) * 5 / 4);
    if (redraw) RedrawProject(vip);
  } else if (redraw) {
    RedrawChangedTracks(vip);
  }
  return last;
}

// The VIP takes over name, extension and folder of the wave project, so PathOf gives the wave file
// for both of them and the names of temporary files come out the same. Markers, ranges and objects
// are not touched; callers bring those over themselves.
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

// Makes a one-track VIP with the rate and length of the wave project and links the two. With
// noWindow set it returns before the object is inserted and before the first undo snapshot, so the
// caller gets a linked but empty VIP.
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
  // InsertWaveObjects reads its source from the global current project and that project's range,
  // so both are borrowed for the call and put back afterwards.
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = wave->pi_Length;
  // SpanOf prefers a selected range entry to the current range; left in place, it would cut the
  // object down to that entry.
  wave->pi_SelectedRange = nullptr;
  PlayListEntry* o = InsertWaveObjects(vip, 0, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0,
                                       nullptr, 1);
  // Without a given name the insert uses the file name, so the name is emptied afterwards.
  if (o) o->ple_Name[0] = 0;
  wave->pi_RangeInfo = range;
  wave->pi_SelectedRange = selected;
  // The former current project may be null or no longer valid; the wave project then stays the
  // current one.
  if (IsValidWaveProject(current)) g_GlobalInfo->gi_CurrentWaveProject = current;
  // The insert counted as a change. The counter is reset and the snapshot taken only now, so that
  // a new VIP counts as unchanged and its first undo state already holds the object.
  vip->pi_Changes = 0;
  SaveUndoSnapshot(vip, kTextNewVip, 0, 0);
  return vip;
}

// Builds a name from the wave project the VIP stands for, or from the VIP itself. Number 0 gives
// the plain base name, number 3 the same base with "_3". `out` must hold MAX_PATH characters and
// is left empty without a VIP. Nothing is stored, so the names follow the project: clean-up has to
// run before the VIP gets another name or wave project, or it will look for other files.
void MakeVipTempFileName(ProjektInfo* vip, char* out, LONG number, int beside, ProjektInfo* other) {
  if (!out) return;
  out[0] = 0;
  if (!vip) return;
  ProjektInfo* wave = GetVipWaveProject(vip);
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, PathOf(wave ? wave : vip));
  if (beside) {
    // "<name>_FX.WAV" beside the project file, else beside the other project.
    char name[MAX_PATH];
    GetFileNamePart(path, name);
    std::string base = name;
    base = base.substr(0, static_cast<size_t>(FindExtension(name) - name)) + "_FX.WAV";
    // The first folder that can be written to wins. An existing file of that name is no obstacle
    // as long as it can be opened for writing. If neither folder will do, the numbered name below
    // is used.
    for (ProjektInfo* place : {wave ? wave : vip, other}) {
      if (!place) continue;
      char candidate[MAX_PATH];
      MakePath(place->pi_Folder, base.c_str(), candidate);
      if (CanWrite(candidate)) {
        host::CopyBounded(out, MAX_PATH, candidate);
        return;
      }
    }
  }
  MakeFallbackSamplePath(path);
  std::string base = path;
  base = base.substr(0, static_cast<size_t>(FindExtension(path) - path));
  host::CopyBounded(out, MAX_PATH, number > 0 ? host::Format("%s_%ld.WAV", base.c_str(), static_cast<long>(number))
                                              : base + ".WAV");
}

// Builds all ten names afresh and compares them without regard to case; the file need not exist.
// ClearFirstTrack decides by this whether a source file is deleted or merely closed.
BOOL IsVipTempFileName(ProjektInfo* vip, const char* path) {
  if (!vip || !path) return FALSE;
  for (LONG n = 0; n < kTempFiles; ++n) {
    char name[MAX_PATH];
    MakeVipTempFileName(vip, name, n);
    if (host::EqualNoCase(name, path)) return TRUE;
  }
  return FALSE;
}

namespace {

// The wave project's markers and ranges become copies of the VIP's.
void GiveMarkersAndRangesBack(ProjektInfo* vip, ProjektInfo* wave) {
  FreePlayListEntries(&wave->pi_Markers, &wave->pi_MarkerCount);
  FreePlayListEntries(&wave->pi_Ranges, &wave->pi_RangeCount);
  // It may point to one of the range entries just freed.
  wave->pi_SelectedRange = nullptr;
  for (ListHeader* list : {&vip->pi_Markers, &vip->pi_Ranges}) {
    const bool markers = list == &vip->pi_Markers;
    for (auto* e = FirstEntry<PlayListEntry>(list); e; e = NextEntry(e)) {
      PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
      // Ends only the list in hand; the other list is still copied.
      if (!c) break;
      CopyObjectData(wave, c, e, OC_OBJECT_ID | OC_NO_RESAMPLER);
      // The copy can carry a channel pointer of its own, and that reference needs its own lock.
      if (c->ple_SI) LockSample(c->ple_SI);
      if (markers)
        AddListTail(&wave->pi_Markers, c, &wave->pi_MarkerCount);
      else
        AddListTail(&wave->pi_Ranges, c, &wave->pi_RangeCount);
    }
  }
}

// The objects of the VIP's first track go, with the sources nobody else
// uses (defined below).
void ClearFirstTrack(ProjektInfo* vip, ProjektInfo* keep);

}  // namespace

// Hands markers and ranges back before anything is taken apart, then empties the first track. The
// wave project is passed as the one to keep, so it stays open although the VIP no longer plays it.
void UnlinkVipFromWaveProject(ProjektInfo* vip) {
  if (!vip) return;
  ProjektInfo* wave = GetVipWaveProject(vip);
  if (wave) {
    GiveMarkersAndRangesBack(vip, wave);
    wave->pi_Status &= ~static_cast<DWORD>(0x30);
    ClearWaveProjectModified(wave);
  }
  DeleteAllUndoSnapshots(vip);
  ClearFirstTrack(vip, wave);
}

// Brings the VIP's markers, ranges and current range into the wave project and, where the file
// allows it, into the WAV file. A result of 1 does not prove that the file was written: sources
// that do not qualify also give 1, with only the project in memory updated. 0 means there is no
// wave project or that writing failed.
int WriteBackVipMarkers(ProjektInfo* vip) {
  ProjektInfo* wave = GetVipWaveProject(vip);
  if (!wave) return 0;
  GiveMarkersAndRangesBack(vip, wave);
  // The VIP may be longer than the wave, so its range is cut to what the wave has.
  wave->pi_RangeInfo.ri_Left = std::clamp<LONG>(vip->pi_RangeInfo.ri_Left, 0, wave->pi_Length);
  wave->pi_RangeInfo.ri_Right = std::clamp<LONG>(vip->pi_RangeInfo.ri_Right, 0, wave->pi_Length);
  ClearWaveProjectModified(wave);
  SampleInfo* si = FirstEntry<SampleInfo>(&wave->pi_Channels);
  SampleFileRecord* rec = si ? si->si_Extension : nullptr;
  // Only a WAV file that the project reads (and never writes) itself.
  if (!rec || !(si->si_Flags & SI_WAV_FILE) || !(si->si_TrackFlags & TF_READ_ONLY) || rec->sf_Reader ||
      (wave->pi_Flags & kCompressedSource) || wave->pi_Mode != 1)
    return 1;
  // The samples stay as they are: only what follows the "data" chunk is
  // written again, and the RIFF size last.
  HMMIO h = mmioOpen(rec->sf_Name, nullptr, MMIO_READWRITE);
  if (!h) return 0;
  MMCKINFO riff{}, data{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  // Stepping into the data chunk and out again leaves the position right behind the samples and
  // their pad byte, which is where the new chunks begin.
  bool ok = mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR &&
            mmioDescend(h, &data, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR &&
            mmioAscend(h, &data, 0) == MMSYSERR_NOERROR;
  if (ok) ok = WriteWavMetadataChunks(wave, h, rec->sf_Name, 1) != 0;
  if (ok) {
    FilterKeptChunks(si, 2);
    const LONG at = mmioSeek(h, 0, SEEK_CUR);
    // Kept chunks that are absent or would take the file to the limit are left out, and that does
    // not count as a failure.
    if (rec->sf_KeptChunks && rec->sf_KeptBytes > 0 && static_cast<LONGLONG>(at) + rec->sf_KeptBytes < kKeptLimit)
      ok = mmioWrite(h, reinterpret_cast<const char*>(rec->sf_KeptChunks), rec->sf_KeptBytes) == rec->sf_KeptBytes;
  }
  LONG end = 0;
  if (ok) {
    // The RIFF chunk was entered and not created here, so mmioAscend corrects its size field only
    // when this flag is set. Without it the header would still give the old length.
    riff.dwFlags |= MMIO_DIRTY;
    ok = mmioAscend(h, &riff, 0) == MMSYSERR_NOERROR;
    // Read after the ascend, so it is the true end of the RIFF chunk and the length the file is
    // cut to below.
    end = mmioSeek(h, 0, SEEK_CUR);
  }
  mmioClose(h, 0);
  // When the new chunks are shorter, the tail of the old ones is still in the file. With an old
  // length of 1200 and an end at 1120, the last 80 bytes go. The file is closed before that
  // because the length is set by name.
  if (ok && GetFileLength(rec->sf_Name) > end) ok = SetFileLength(nullptr, end, rec->sf_Name) == end;
  return ok ? 1 : 0;
}

// Removes what a VIP has left on disk: its companion file and its numbered temporary files. The
// wave project is closed last, and only if nothing uses it and it has no window of its own.
void ReleaseVipFiles(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return;
  ProjektInfo* wave = GetVipWaveProject(vip);
  if (wave) wave->pi_Status &= ~static_cast<DWORD>(0x30);
  char companion[MAX_PATH];
  MakeVipCompanionPath(vip, companion);
  if (companion[0]) DeleteFile(companion);
  // Temporary files still open as a project (in use elsewhere) stay.
  for (LONG n = 0; n < kTempFiles; ++n) {
    // All numbers are tried even when one is missing, because files are also deleted one by one
    // and leave gaps.
    char temp[MAX_PATH];
    MakeVipTempFileName(vip, temp, n);
    if (temp[0] && GetFileAttributes(temp) != INVALID_FILE_ATTRIBUTES && !OpenWaveProjectOf(temp))
      DeleteTempWaveFiles(temp);
  }
  if (wave && !IsProjectInUse(wave) && !wave->pi_Window) CloseProject(wave);
}

// 1 lets the caller go on, 0 stops it. Cancel and a failed save both give 0, so the caller must
// leave the project as it is then. An answer other than save, cancel or save as goes on without
// saving.
int AskSaveVip(ProjektInfo* vip, int mustSave) {
  if (!vip) return 0;
  int answer;
  if (mustSave) {
    answer = ThreeReqId(kTextMustSave, kButtonSave, kButtonCancel, kButtonSaveAs);
  } else {
    const std::string text = host::Format(LoadResString(kTextChangedNotSaved, "%s"), vip->pi_Name);
    answer = ThreeReq(text.c_str(), kButtonSave, kButtonCancel, kButtonSaveAs);
  }
  if (answer == 2) return 0;
  if (answer == 1) return SaveProject(vip, 0, 0, 1, 0) ? 1 : 0;
  if (answer == 5) return SaveProjectAs(vip, 0, 1, nullptr) ? 1 : 0;
  return 1;
}

// Copies the wave project's markers between start and end to where the VIP plays them. Only
// objects on the first track that cover the whole span count; if the same stretch is played twice,
// the markers appear twice.
void MirrorMarkersIntoVip(ProjektInfo* wave, ProjektInfo* vip, LONG start, LONG end) {
  if (!wave || !vip || vip->pi_Type != PROJECT_VIP) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  if (!first) return;
  std::vector<PlayListEntry*> pasted;
  for (auto* o = FirstEntry<PlayListEntry>(&first->si_Objects); o; o = NextEntry(o)) {
    if (o->ple_PI != wave) continue;
    // A resampled object keeps its source span in the VIP's rate: the wave's
    // position p is p / x there.
    const double x = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
    if (o->ple_SourceStart > static_cast<LONG>(start / x) || o->ple_SourceEnd < static_cast<LONG>(end / x)) continue;
    for (auto* m = FirstEntry<PlayListEntry>(&wave->pi_Markers); m; m = NextEntry(m)) {
      if (m->ple_StartZeit < start || m->ple_StartZeit > end) continue;
      PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
      if (!c) return;
      CopyObjectData(vip, c, m, OC_NO_RESAMPLER);
      // With factor 2, an object at 1000 whose source starts at 500 and a marker at wave position
      // 1400, the marker lies at 700 in the VIP's rate, and the copy goes to 1000 + 700 - 500 =
      // 1200.
      const LONG at = o->ple_StartZeit + static_cast<LONG>(m->ple_StartZeit / x) - o->ple_SourceStart;
      c->ple_EndZeit = at + (m->ple_EndZeit - m->ple_StartZeit);
      c->ple_StartZeit = at;
      // The copies do not refer to a channel, which is why no lock is taken for them.
      c->ple_SI = nullptr;
      pasted.push_back(c);
    }
  }
  // Markers stay ordered by position.
  for (PlayListEntry* c : pasted) {
    // Searches for the last marker at or before the new position, so a copy goes behind existing
    // markers at the same place. With none before it, the copy becomes the head of the list.
    PlayListEntry* after = nullptr;
    for (auto* m = FirstEntry<PlayListEntry>(&vip->pi_Markers); m && m->ple_StartZeit <= c->ple_StartZeit; m = NextEntry(m))
      after = m;
    if (after)
      InsertListEntry(&vip->pi_Markers, c, after, &vip->pi_MarkerCount);
    else
      AddListHead(&vip->pi_Markers, c, &vip->pi_MarkerCount);
  }
  if (!pasted.empty()) vip->pi_Changes++;
}

// Describes the wave project behind the VIP, not the VIP's own mix. Returns 0 without writing to
// the structure when there is no wave project or no channel.
int GetVipWaveFormat(ProjektInfo* vip, void* waveFormatEx) {
  ProjektInfo* wave = GetVipWaveProject(vip);
  auto* f = static_cast<WAVEFORMATEX*>(waveFormatEx);
  SampleInfo* c = wave ? FirstEntry<SampleInfo>(&wave->pi_Channels) : nullptr;
  if (!f || !c) return 0;
  f->wFormatTag = WAVE_FORMAT_PCM;
  // A channel may itself hold interleaved stereo, so both counts multiply. One stereo channel of
  // 16 bits at 44100 Hz gives 2 channels, a block of 4 bytes and 176400 bytes per second.
  f->nChannels = static_cast<WORD>(wave->pi_Mode * (c->si_Channels > 1 ? 2 : 1));
  f->nSamplesPerSec = static_cast<DWORD>(wave->pi_Rate);
  f->wBitsPerSample = static_cast<WORD>(c->si_Bits);
  // Bits are rounded up to whole bytes, so 12 bits count as 2. The fields build on one another and
  // need this order.
  f->nBlockAlign = static_cast<WORD>(f->nChannels * ((f->wBitsPerSample + 7) / 8));
  f->nAvgBytesPerSec = f->nSamplesPerSec * f->nBlockAlign;
  f->cbSize = 0;
  return 1;
}

// Needed when a wave project has become shorter: objects in all open VIPs that reach behind its
// new end are cut there or removed.
void TrimVipObjectsToWaveLength(ProjektInfo* wave) {
  if (!wave || !g_GlobalInfo) return;
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v)) {
    bool changed = false;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) {
      PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects);
      while (o) {
        // Taken before the object can be deleted, since the link to the next one goes with it.
        PlayListEntry* next = NextEntry(o);
        const double factor = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
        // Objects hold source positions in the VIP's rate, so the wave's length is converted per
        // object before the comparison.
        const LONG limit = static_cast<LONG>(wave->pi_Length / factor);
        if (o->ple_PI == wave && o->ple_SourceEnd > limit) {
          changed = true;
          if (limit <= o->ple_SourceStart) {
            DeleteTrackObject(t, o);
          } else {
            // Uses the old source end, so it has to come before that is overwritten. A source end
            // of 1000 with a limit of 800 moves an object's end from 6000 to 5800.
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
  // Relies on the points being ordered by position. With value 100 at position 0 and 200 at
  // position 100, position 25 gives 125. The division cannot be by zero, because an exact hit
  // returns earlier and `before` therefore lies strictly in front of the position.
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

// Cuts the first track's objects at both ends of the span and then scales whole objects. A cut
// that would fall into a fade is not made; the third loop applies the same fade limits, so such an
// object is scaled as a whole. An object from 1000 to 5000 with a fade-in of 100 stays in one
// piece for a start of 1050 and is included.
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
    // Clamped to 0 to 65535 before the conversion: 40000 times 2 gives 65535 and not 80000.
    o->ple_Volume = v < 0 ? 0 : (v > 65535.0 ? 65535 : static_cast<LONG>(v));
  }
  MarkVipModified(vip);
}

// Sets an envelope to one value over the span, with steep steps at the edges so that the course
// outside stays. At a steady 100, the value 50 over 1000 to 2000 makes the points 1000: 100, 1001:
// 50, 1999: 50 and 2000: 100. An envelope without points stays empty, and a span over the whole
// VIP only removes the points in it.
void SetEnvelopeSpan(ProjektInfo* vip, SampleInfo* track, LONG start, LONG end, LONG kind, LONG value) {
  if (!vip || !track || kind < 0 || kind > 3 || end <= start) return;
  EnvelopeRecord& e = track->si_Envelopes[kind];
  // Both edge values have to be read before the points in the span are removed, as they are worked
  // out from those points. The value passed as fallback makes an empty envelope look unchanged, so
  // no steps are inserted for it.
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

// Returns an empty string when the VIP stands for no wave project; callers test the first
// character before they use or delete the file. The path is derived from the wave project, so it
// has to be asked for while the link still exists.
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

// Saves the VIP's own arrangement beside the wave file without writing the wave file itself. For
// the time of the save the VIP bears the companion's name and folder, as SaveProject is given no
// path here; the real names come back whether or not it worked.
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
  // Tells SwitchWaveEditMode that the wave file is still behind, so that it asks about saving even
  // if the change counter is 0. SaveVipIntoWaveProject clears the mark.
  if (ok && changes != 0) vip->pi_Status |= PS_COMPANION_ONLY;
  return ok ? 1 : 0;
}

namespace {

// Treats spans as half open: an object from 0 to 1000 leaves room for 1000 to 2000, since touching
// ends do not overlap.
bool HasRoom(SampleInfo* track, LONG from, LONG to) {
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o))
    if (o->ple_StartZeit < to && o->ple_EndZeit > from) return false;
  return true;
}

}  // namespace

// Looks for the first track from startTrack on that is free for the length of the wave project.
// When none is, the object goes behind the last one on startTrack. Without a usable VIP or wave
// project the search is skipped, and InsertWaveObjects reports the reason.
PlayListEntry* InsertWaveObjectsFree(ProjektInfo* vip, LONG position, LONG startTrack, COLORREF colour1,
                                     COLORREF colour2, DWORD objectFlags, const char* name, int redraw,
                                     SampleInfo** outTrack) {
  ProjektInfo* wave = g_GlobalInfo ? g_GlobalInfo->gi_CurrentWaveProject : nullptr;
  if (vip && vip->pi_Type == PROJECT_VIP && wave && IsValidWaveProject(wave)) {
    if (startTrack >= vip->pi_Mode || startTrack < 0) startTrack = 0;
    if (position < 0) position = 0;
    const double factor =
        vip->pi_Rate > 0 && wave->pi_Rate > 0 ? static_cast<double>(wave->pi_Rate) / vip->pi_Rate : 1.0;
    // The wave's length in the VIP's rate, the unit in which objects lie on the tracks.
    const LONG length = static_cast<LONG>(wave->pi_Length / factor);
    const LONG display = vip->pi_CurrentDisplay >= 0 && vip->pi_CurrentDisplay < 3 ? vip->pi_CurrentDisplay : 0;
    // Exclusive end of the search, so tracks scrolled out below are not used. A value outside the
    // track count means that all tracks are searched.
    LONG last = vip->pi_VisibleEndChannels[display];
    if (last <= 0 || last > vip->pi_Mode) last = vip->pi_Mode;
    LONG chosen = -1;
    for (LONG t = startTrack; t < last && chosen < 0; ++t)
      if (HasRoom(TrackAt(vip, t), position, position + length)) chosen = t;
    if (chosen < 0) {
      chosen = startTrack;
      // Restarts from 0 and takes the greatest end on the track, so the position the caller asked
      // for no longer counts.
      position = 0;
      for (auto* o = FirstEntry<PlayListEntry>(&TrackAt(vip, chosen)->si_Objects); o; o = NextEntry(o))
        if (o->ple_EndZeit > position) position = o->ple_EndZeit;
    }
    startTrack = chosen;
  }
  return InsertWaveObjects(vip, position, startTrack, colour1, colour2, objectFlags, name, redraw, outTrack, 1);
}

namespace {

// A new empty track of the VIP at `index` (behind the others when it is the
// count), named by its number like the tracks of a new VIP.
SampleInfo* NewVipTrack(ProjektInfo* vip, LONG index) {
  // New tracks are stored the way the first track is; without a first track, or when that has no
  // storage flag, they are held in memory.
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  SampleParams params{};
  params.sp_Length = 10;
  params.sp_Bits = 16;
  params.sp_CreationFlags = first ? (first->si_Flags & SI_STORAGE_MASK) : SI_RAM;
  if (!params.sp_CreationFlags) params.sp_CreationFlags = SI_RAM;
  SampleInfo* track = CreateSample(vip, &params, nullptr, 1);
  if (!track) return nullptr;
  track->si_Rate = vip->pi_Rate;
  // CreateSample leaves the track outside the list. The list calls also count up pi_Mode, which
  // the callers rely on as the number of tracks.
  if (index <= 0)
    AddListHead(&vip->pi_Channels, track, &vip->pi_Mode);
  else if (SampleInfo* before = TrackAt(vip, index - 1))
    InsertListEntry(&vip->pi_Channels, track, before, &vip->pi_Mode);
  else
    AddListTail(&vip->pi_Channels, track, &vip->pi_Mode);
  // A track put in between moves the later ones up by one number, so default names are gone
  // through for the whole list.
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t), ++i)
    SetTrackDefaultName(vip, t, i, t == track ? 0 : 1);
  return track;
}

}  // namespace

// Puts the objects on exactly the given track index. If that track is occupied, a new one is
// inserted there and the old one moves down; if it does not exist, empty tracks are added until it
// does.
PlayListEntry* InsertWaveObjectsAt(ProjektInfo* vip, LONG position, LONG track, COLORREF colour1, COLORREF colour2,
                                   DWORD objectFlags, const char* name, int redraw, int wholeProject,
                                   SampleInfo** outTrack) {
  if (track < 0) track = 0;
  ProjektInfo* wave = g_GlobalInfo ? g_GlobalInfo->gi_CurrentWaveProject : nullptr;
  if (vip && vip->pi_Type == PROJECT_VIP && IsValidVip(vip) && wave && IsValidWaveProject(wave)) {
    if (SampleInfo* t = TrackAt(vip, track)) {
      const SourceSpan span = SpanOf(wave, name);
      // With wholeProject set, only the stretch the object will take has to be free; otherwise one
      // object anywhere within the VIP's length is enough to call for a new track.
      const bool room = wholeProject ? HasRoom(t, position, position + (span.end - span.start))
                                     : HasRoom(t, 0, vip->pi_Length);
      if (!room) {
        vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = track - 1;
        if (!NewVipTrack(vip, track)) return nullptr;
      }
    } else {
      // The number is fixed before the loop, because each new track raises pi_Mode. With 4 tracks
      // and index 6 it is 3, for the tracks 4, 5 and 6.
      for (LONG missing = track - vip->pi_Mode + 1; missing > 0; --missing)
        if (!NewVipTrack(vip, vip->pi_Mode)) return nullptr;
    }
  }
  return InsertWaveObjects(vip, position, track, colour1, colour2, objectFlags, name, redraw, outTrack, 1);
}

namespace {

// The 44-byte header of a WAV file with `dataBytes` of samples: PCM, or
// IEEE float (format tag 3) for 32 bits.
std::string PcmWaveHeader(LONG rate, int channels, int bits, DWORD dataBytes) {
  const DWORD bytesPerFrame = static_cast<DWORD>(channels * bits / 8);
  std::string header;
  // Values are written byte by byte, lowest first, as RIFF requires, whatever the layout of the
  // machine.
  auto put32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&](WORD v) {
    header.push_back(static_cast<char>(v));
    header.push_back(static_cast<char>(v >> 8));
  };
  header += "RIFF";
  // The 36 are "WAVE" (4), the format chunk (24) and the head of the data chunk (8). An odd data
  // size adds a pad byte here but not in the data chunk itself: 5 bytes give 42 here and 5 there.
  // Callers have to append that pad byte.
  put32(36 + dataBytes + (dataBytes & 1));
  header += "WAVEfmt ";
  put32(16);
  put16(bits == 32 ? 3 : 1);
  put16(static_cast<WORD>(channels));
  put32(static_cast<DWORD>(rate));
  put32(static_cast<DWORD>(rate) * bytesPerFrame);
  put16(static_cast<WORD>(bytesPerFrame));
  put16(static_cast<WORD>(bits));
  header += "data";
  put32(dataBytes);
  return header;
}

// Renders [from, from + length) of the VIP through the mix into a new WAV file of
// `channels` (1: the mono mix of both sides) and `bits` (8 or 16, or 32 for
// float samples from the float mix). False when playback runs (the render
// takes the first play unit) or anything fails.
bool RenderVipToFile(ProjektInfo* vip, LONG from, LONG length, const std::string& path, int channels, int bits) {
  // The header goes out first, since the data size is known from the length; the render then
  // streams its blocks behind it. Any failure deletes the file, so a path that exists after
  // success holds a whole render.
  if (IsPlaying() || length <= 0 || from < 0) return false;
  const bool asFloat = bits == 32;
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD dataBytes = static_cast<DWORD>(length) * static_cast<DWORD>(channels * bits / 8);
  const std::string header = PcmWaveHeader(vip->pi_Rate, channels, bits, dataBytes);
  DWORD written = 0;
  bool ok = WriteFile(file, header.data(), static_cast<DWORD>(header.size()), &written, nullptr) && written == header.size();

  MixdownRequest request;
  request.project = vip;
  request.from = from;
  request.to = from + length;
  // Float samples come from the float mix, before any integer output.
  request.floatMix = asFloat;
  request.allTracks = true;
  request.progressText = kRenderTextSaving;
  std::vector<char> out;
  ok = ok && RenderProject(request, [&](const RenderBlock& b) {
    const LONG frames = b.frames;
    // Emptied but not released, so later blocks reuse the memory.
    out.clear();
    if (asFloat) {
      const float* mix = b.mix;
      for (LONG f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
          // The mix is interleaved, left and right in turn. One channel takes the mean of both,
          // two channels take them as they are.
          const float v = channels == 1 ? (mix[2 * f] + mix[2 * f + 1]) * 0.5f : mix[2 * f + c];
          char bytes[4];
          std::memcpy(bytes, &v, 4);
          out.insert(out.end(), bytes, bytes + 4);
        }
    } else {
      const SHORT* mix = b.pcm;
      for (LONG f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
          // The sum is formed as an int, so two loud samples do not overflow before the halving.
          const SHORT v = channels == 1 ? static_cast<SHORT>((mix[2 * f] + mix[2 * f + 1]) / 2) : mix[2 * f + c];
          if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128
            // and 32767 becomes 255.
            out.push_back(static_cast<char>((v >> 8) + 128));
          } else {
            out.push_back(static_cast<char>(v));
            out.push_back(static_cast<char>(v >> 8));
          }
        }
    }
    return WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) && written == out.size();
  }) == RENDER_DONE;
  // The pad byte that the RIFF size in the header already counts.
  if (ok && (dataBytes & 1)) ok = WriteFile(file, "", 1, &written, nullptr) && written == 1;
  CloseHandle(file);
  if (!ok) DeleteFile(path.c_str());
  return ok;
}

// The objects of the VIP's first track go; source projects that nobody
// else uses are closed, and only the VIP's own temporary files deleted.
void ClearFirstTrack(ProjektInfo* vip, ProjektInfo* keep) {
  // Works in two passes: first the objects go and their sources are collected once each, then the
  // sources are judged. A source may serve several objects, so its use can be decided only when
  // all of them are gone.
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  if (!first) return;
  std::vector<ProjektInfo*> sources;
  while (auto* o = FirstEntry<PlayListEntry>(&first->si_Objects)) {
    // Read before the delete, because the object is gone after it.
    ProjektInfo* source = o->ple_PI;
    DeleteTrackObject(first, o);
    if (source && source != keep && std::find(sources.begin(), sources.end(), source) == sources.end())
      sources.push_back(source);
  }
  for (ProjektInfo* source : sources) {
    // Validity comes first, since the calls behind it need a project that still exists. A source
    // that another track of this VIP or anything else still uses stays open.
    if (!IsValidWaveProject(source) || IsProjectUsedInVip(source, vip) || IsProjectInUse(source)) continue;
    // Path and ownership are settled before the close; the project cannot be asked afterwards.
    // Files are deleted only if the close really took place.
    const std::string path = PathOf(source);
    // Only the VIP's own temporary material goes with it; a wave file the
    // user inserted is closed and kept.
    const bool own = IsVipTempFileName(vip, path.c_str());
    CloseProject(source);
    if (own && !IsValidWaveProject(source)) DeleteTempWaveFiles(path);
  }
}

// Whether the VIP plays the wave project on another track than its first.
bool PlayedBesideFirstTrack(ProjektInfo* vip, ProjektInfo* wave) {
  // Starts at the second track. SaveVipIntoWaveProject empties only the first one, so an object
  // further down would still hold the old file.
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  for (SampleInfo* t = first ? NextEntry(first) : nullptr; t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_PI == wave) return true;
  return false;
}

}  // namespace

// Renders the VIP into a WAV file and rebuilds the VIP on that file as a single object. Up to the
// renderOnly return the VIP itself is unchanged and a failure only costs the side file. After that
// its objects, undo states and temporary files are given up, and it is filled again from the
// loaded file.
int SaveVipIntoWaveProject(ProjektInfo* vip, const char* target, int renderOnly) {
  ProjektInfo* wave = GetVipWaveProject(vip);
  SampleInfo* source = wave ? FirstEntry<SampleInfo>(&wave->pi_Channels) : nullptr;
  if (!source || !IsValidVip(vip)) return 0;
  // The render plays the VIP through the first play unit.
  if (IsPlaying()) StopPlayback(1);
  // Without a target: the wave file the VIP stands for.
  const std::string targetPath = target && *target ? std::string(target)
                                 : source->si_Extension    ? std::string(source->si_Extension->sf_Name)
                                                           : PathOf(vip);
  // Decides when the move takes place: any other file is replaced straight after the render, the
  // VIP's own wave file only once its project is closed.
  const bool replace = ReadsFile(wave, targetPath);
  // Encoders of compressed sources are not at hand here: such a file is
  // never replaced by something of less quality.
  if (wave->pi_Flags & kCompressedSource) return 0;
  // Replacing the wave file needs the old project out of the way first.
  if (replace && (renderOnly || wave->pi_Window || FindVipUsingProject(wave) || PlayedBesideFirstTrack(vip, wave)))
    return 0;
  // Nor is a file that another open project reads.
  if (!replace && OpenWaveProjectOf(targetPath)) return 0;
  // A wave file shown only through the VIP is read again that way.
  const bool readOnly = (wave->pi_Status & PS_READ_ONLY) != 0;
  // The render goes to a file beside the target and replaces it only when
  // it is whole: "<name>_<extension>".
  std::string side = targetPath;
  {
    // The side file lies in the same folder because MoveFileEx without the copy flag cannot move a
    // file to another volume. "Take.wav" is rendered as "Take_.wav".
    const std::string ext = FindExtension(targetPath.c_str());
    side = targetPath.substr(0, targetPath.size() - ext.size()) + "_" + (ext.empty() ? ".WAV" : ext);
  }
  // The render knows only mono and stereo, so four mono channels come out as two.
  const int channels = wave->pi_Mode * std::max<LONG>(source->si_Channels, 1) > 1 ? 2 : 1;
  // 32-bit sources are rendered as float, sources under 9 bits as 8-bit.
  const int bits = source->si_Bits > 24 ? 32 : source->si_Bits < 9 ? 8 : 16;
  if (!RenderVipToFile(vip, 0, vip->pi_Length, side, channels, bits)) {
    DeleteTempWaveFiles(side);
    return 0;
  }
  // Another file is replaced by the whole render at once: when that fails,
  // nothing has changed.
  if (!replace && !MoveFileEx(side.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFile(side.c_str());
    return 0;
  }
  // Reached with renderOnly only for another target; replacing the VIP's own file has already been
  // refused in that case.
  if (renderOnly) return 1;
  // The VIP gives up what it played; its own temporary material goes.
  DeleteAllUndoSnapshots(vip);
  // The companion's name comes from the linked wave project, so it has to be found and deleted
  // before the link is dropped below.
  char companion[MAX_PATH];
  MakeVipCompanionPath(vip, companion);
  if (companion[0]) DeleteFile(companion);
  ClearFirstTrack(vip, wave);
  for (LONG n = 0; n < kTempFiles; ++n) {
    char temp[MAX_PATH];
    MakeVipTempFileName(vip, temp, n);
    if (temp[0] && GetFileAttributes(temp) != INVALID_FILE_ATTRIBUTES && !OpenWaveProjectOf(temp))
      DeleteTempWaveFiles(temp);
  }
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  // The render already contains these envelopes. Left in place, they would act a second time on
  // the rendered samples.
  if (first && first->si_Envelopes[0].er_Count) SetEnvelopeSpan(vip, first, 0, vip->pi_Length, 0, 0x7FFF);
  if (first && first->si_Envelopes[1].er_Count) SetEnvelopeSpan(vip, first, 0, vip->pi_Length, 1, 0);
  // Dropped before the close, so that the VIP does not keep a pointer to a closed project.
  vip->pi_LinkedWave = nullptr;
  if (!IsProjectInUse(wave) && !wave->pi_Window) CloseProject(wave);
  // The wave file itself is replaced once its project has let it go. When
  // that fails the file is as it was, and the VIP plays it again (the
  // failure is reported).
  bool moved = !replace;
  if (replace) {
    // The file is replaced only if the old project is really closed; otherwise the side file is
    // thrown away and the old file stays.
    moved = !IsValidWaveProject(wave) && MoveFileEx(side.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!moved) DeleteFile(side.c_str());
  }
  // Peaks and a project file of the old samples do not fit the new ones.
  for (auto setExt : {+[](char* p) { SetExtHM0(p, 0); }, +[](char* p) { SetExtHDP(p, 1); }}) {
    char other[MAX_PATH];
    host::CopyBounded(other, sizeof other, targetPath);
    setExt(other);
    // The comparison protects the new file: if a changed extension led back to the target itself,
    // the render would be deleted.
    if (moved && !host::EqualNoCase(other, targetPath)) DeleteFile(other);
  }
  const DWORD status = g_LoaderStatus;
  // The bit is meant for this one load only; the former status is put back whether or not the load
  // succeeds.
  g_LoaderStatus |= 0x1000;
  ProjektInfo* rendered = OpenWaveProjectOf(targetPath);
  if (!rendered)
    rendered = LoadWaveProject(targetPath.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  g_LoaderStatus = status;
  if (!rendered) return 0;
  GiveMarkersAndRangesBack(vip, rendered);
  rendered->pi_Options |= PO_WRITE_METADATA;
  if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(targetPath.c_str());
  host::CopyBounded(vip->pi_Folder, sizeof vip->pi_Folder, rendered->pi_Folder);
  host::CopyBounded(vip->pi_Name, sizeof vip->pi_Name, rendered->pi_Name);
  const RangeInfo range = rendered->pi_RangeInfo;
  ProjektInfo* current = g_GlobalInfo->gi_CurrentWaveProject;
  g_GlobalInfo->gi_CurrentWaveProject = rendered;
  rendered->pi_RangeInfo.ri_Left = 0;
  // When the old file could not be replaced, it may be longer than the VIP, so the object takes no
  // more than the VIP's length.
  rendered->pi_RangeInfo.ri_Right = std::min(vip->pi_Length, rendered->pi_Length);
  rendered->pi_SelectedRange = nullptr;
  PlayListEntry* o = InsertWaveObjects(vip, 0, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0,
                                       nullptr, 1);
  if (o) o->ple_Name[0] = 0;
  rendered->pi_RangeInfo = range;
  if (IsValidWaveProject(current)) g_GlobalInfo->gi_CurrentWaveProject = current;
  LinkVipToWaveProject(vip, rendered);
  // Has to come before the markers are written: WriteBackVipMarkers touches the file only if its
  // channel carries TF_READ_ONLY. It also needs the link made just above.
  if (readOnly) {
    rendered->pi_Status |= PS_READ_ONLY;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&rendered->pi_Channels); si; si = NextEntry(si))
      si->si_TrackFlags |= TF_READ_ONLY;
  }
  // The markers and ranges go into the file at once, behind the samples.
  const int marked = WriteBackVipMarkers(vip);
  vip->pi_Status &= ~static_cast<DWORD>(PS_COMPANION_ONLY);
  vip->pi_Changes = 0;
  SaveUndoSnapshot(vip, kTextNewVip, 0, 0);
  // A failed move gives 0 even though the VIP has been rebuilt and plays the old file again.
  return moved && o && marked ? 1 : 0;
}

// Gives the caller one wave project and a sample span in it that match a stretch of the VIP's
// first track. If a single suitable object lies there, its own source is used; otherwise the
// stretch is rendered into a temporary wave that takes its place. The positions returned are wave
// samples, not VIP positions.
int PrepareVipRangeForEdit(ProjektInfo* vip, DWORD flags, ProjektInfo** outProject, LONG* outStart, LONG* outEnd,
                           PlayListEntry** outObject, LONG start, LONG end) {
  SampleInfo* first = vip && IsValidVip(vip) ? FirstEntry<SampleInfo>(&vip->pi_Channels) : nullptr;
  if (!first) return 0;
  // The span: the given one (negative: the VIP's range), empty: all of it.
  if (start < 0 || end < 0) {
    start = std::min(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
    end = std::max(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
  }
  if (start >= end) {
    start = 0;
    end = vip->pi_Length;
  }
  int overlapping = 0;
  PlayListEntry* o = nullptr;
  for (auto* e = FirstEntry<PlayListEntry>(&first->si_Objects); e; e = NextEntry(e))
    if (e->ple_StartZeit < end && e->ple_EndZeit > start) {
      ++overlapping;
      // Ends as the last overlapping object. With more than one the stretch is rendered, and this
      // object then only supplies the channel count and the bits.
      o = e;
    }
  if (!o || !o->ple_PI || !o->ple_SI || !IsValidWaveProject(o->ple_PI)) return 0;
  // Splits follow the drawn positions of the objects.
  UpdateTrackOverlaps(vip, first);
  ProjektInfo* source = o->ple_PI;
  const double x = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
  // The wave's length is converted first: with factor 2, a wave of 1000 samples is played whole
  // when the source span is 0 to 500.
  const bool partial = o->ple_SourceStart != 0 || o->ple_SourceEnd != static_cast<LONG>(source->pi_Length / x);
  // The caller's flags say what it cannot edit directly: 0x1 a read-only source, 0x4 one of less
  // than 9 bits, 0x2 an object that plays only part of its source. Two or more objects are
  // rendered whatever the flags.
  const bool render = ((flags & 0x1) && (source->pi_Status & PS_READ_ONLY)) ||
                      ((flags & 0x4) && o->ple_SI->si_Bits < 9) || ((flags & 0x2) && partial) || overlapping > 1;
  if (render) {
    // A temporary file that no open project reads.
    char temp[MAX_PATH] = {0};
    for (LONG n = 0; n < kTempFiles && !temp[0]; ++n) {
      MakeVipTempFileName(vip, temp, n);
      // Clearing the name keeps the loop going. A leftover file of that name that no project has
      // open is simply overwritten.
      if (OpenWaveProjectOf(temp)) temp[0] = 0;
    }
    if (!temp[0]) return 0;
    const int channels = std::max<LONG>(o->ple_SI->si_Channels, 1) > 1 ? 2 : 1;
    if (!RenderVipToFile(vip, start, end - start, temp, channels, o->ple_SI->si_Bits < 9 ? 8 : 16)) return 0;
    ProjektInfo* rendered = LoadWaveProject(temp, nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
    if (!rendered) {
      DeleteTempWaveFiles(temp);
      return 0;
    }
    // The rendered span takes the place of what the first track played there.
    SplitObjectsAtPosition(vip, first, start);
    // After both splits no object crosses an edge, so the loop below can remove whole objects and
    // leave the neighbours untouched.
    SplitObjectsAtPosition(vip, first, end);
    for (auto* e = FirstEntry<PlayListEntry>(&first->si_Objects); e;) {
      auto* next = NextEntry(e);
      if (e->ple_StartZeit >= start && e->ple_EndZeit <= end) DeleteTrackObject(first, e);
      e = next;
    }
    ProjektInfo* current = g_GlobalInfo->gi_CurrentWaveProject;
    g_GlobalInfo->gi_CurrentWaveProject = rendered;
    rendered->pi_RangeInfo.ri_Left = 0;
    rendered->pi_RangeInfo.ri_Right = rendered->pi_Length;
    rendered->pi_SelectedRange = nullptr;
    o = InsertWaveObjects(vip, start, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0, nullptr, 1);
    if (IsValidWaveProject(current)) g_GlobalInfo->gi_CurrentWaveProject = current;
    if (!o) return 0;
    source = rendered;
  } else if (!(flags & 0x10)) {
    // Only the span of the object is edited: it becomes an object of its own.
    if (start > o->ple_StartZeit && start < o->ple_EndZeit)
      if (PlayListEntry* right = SplitObject(vip, first, o, start, 0, 0)) o = right;
    // After a first split o is already the right part, so this cut leaves o as the middle piece.
    // An object from 0 to 1000 with the span 200 to 600 becomes 200 to 1000 and then 200 to 600.
    if (end > o->ple_StartZeit && end < o->ple_EndZeit) SplitObject(vip, first, o, end, 0, 0);
  }
  o->ple_Flags |= 0x1;
  if (flags & 0x8) o->ple_Flags |= 0x800000;
  // Worked out again, because o may by now be the object of the rendered file with another factor.
  const double factor = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
  const LONG from = std::max<LONG>(start, o->ple_StartZeit), to = std::min<LONG>(end, o->ple_EndZeit);
  // From track position to source position in the VIP's rate, then to wave samples: a source start
  // of 500, an offset of 100 and factor 2 give 1200. The clamp catches results outside the wave.
  const LONG sourceStart = std::clamp<LONG>(
      static_cast<LONG>((o->ple_SourceStart + (from - o->ple_StartZeit)) * factor), 0, source->pi_Length);
  const LONG sourceEnd =
      std::clamp<LONG>(static_cast<LONG>((o->ple_SourceStart + (to - o->ple_StartZeit)) * factor), 0, source->pi_Length);
  source->pi_RangeInfo.ri_Left = sourceStart;
  source->pi_RangeInfo.ri_Right = sourceEnd;
  if (outProject) *outProject = source;
  if (outStart) *outStart = sourceStart;
  if (outEnd) *outEnd = sourceEnd;
  if (outObject) *outObject = o;
  return 1;
}

// Silence is an object like any other, playing a mono wave file of zero signal. The file is made
// and loaded before the track is touched, so a failure up to there leaves the VIP as it was. With
// replace the span is overwritten, otherwise it is opened and the rest moves right.
int InsertSilenceIntoVip(ProjektInfo* vip, LONG position, LONG count, int replace) {
  SampleInfo* first = vip && IsValidVip(vip) ? FirstEntry<SampleInfo>(&vip->pi_Channels) : nullptr;
  if (!first || count <= 0 || position < 0 || vip->pi_Rate <= 0) return 0;
  // The silence is a temporary wave file of its own (one that no open
  // project reads), in the bits of the VIP's wave project.
  ProjektInfo* wave = GetVipWaveProject(vip);
  SampleInfo* channel = wave ? FirstEntry<SampleInfo>(&wave->pi_Channels) : nullptr;
  const int bits = channel && channel->si_Bits < 9 ? 8 : 16;
  char temp[MAX_PATH] = {0};
  for (LONG n = 0; n < kTempFiles && !temp[0]; ++n) {
    MakeVipTempFileName(vip, temp, n);
    if (OpenWaveProjectOf(temp)) temp[0] = 0;
  }
  if (!temp[0]) return 0;
  const DWORD bytes = static_cast<DWORD>(count) * static_cast<DWORD>(bits / 8);
  std::string file = PcmWaveHeader(vip->pi_Rate, 1, bits, bytes);
  // Silence is 0x80 in unsigned 8-bit samples and 0 in 16-bit ones. The pad byte is appended along
  // with them, so 501 bytes of samples become 502.
  file.append(bytes + (bytes & 1), bits == 8 ? static_cast<char>(0x80) : '\0');
  HANDLE h = CreateFile(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const bool ok = WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr) && written == file.size();
  CloseHandle(h);
  ProjektInfo* silence = ok ? LoadWaveProject(temp, nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0) : nullptr;
  if (!silence) {
    DeleteTempWaveFiles(temp);
    return 0;
  }
  UpdateTrackOverlaps(vip, first);
  // Splits at the position first, so that an object lying across it has a part that starts exactly
  // there and can be moved or removed. With 500 samples inserted at 1000, an object from 0 to 3000
  // becomes 0 to 1000 and 1500 to 3500.
  SplitObjectsAtPosition(vip, first, position);
  if (!replace) {
    // The span is opened: everything from the position on moves right.
    for (auto* o = FirstEntry<PlayListEntry>(&first->si_Objects); o; o = NextEntry(o))
      if (o->ple_StartZeit >= position) MoveObjectOnTrack(o, count);
  }
  // What starts inside the span goes; the silence takes its place.
  SplitObjectsAtPosition(vip, first, position + count);
  for (auto* o = FirstEntry<PlayListEntry>(&first->si_Objects); o;) {
    auto* next = NextEntry(o);
    if (o->ple_StartZeit >= position && o->ple_StartZeit < position + count) DeleteTrackObject(first, o);
    o = next;
  }
  // Starts from the present length, so the VIP grows when objects were pushed out behind it and
  // otherwise keeps its length.
  LONG end = vip->pi_Length;
  for (auto* o = FirstEntry<PlayListEntry>(&first->si_Objects); o; o = NextEntry(o)) end = std::max(end, o->ple_EndZeit);
  vip->pi_Length = end;
  ProjektInfo* current = g_GlobalInfo->gi_CurrentWaveProject;
  g_GlobalInfo->gi_CurrentWaveProject = silence;
  silence->pi_RangeInfo.ri_Left = 0;
  silence->pi_RangeInfo.ri_Right = silence->pi_Length;
  silence->pi_SelectedRange = nullptr;
  PlayListEntry* o = InsertWaveObjects(vip, position, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0,
                                       nullptr, 1);
  if (IsValidWaveProject(current)) g_GlobalInfo->gi_CurrentWaveProject = current;
  UpdateTrackOverlaps(vip, first);
  vip->pi_Changes++;
  return o ? 1 : 0;
}

namespace {

// What the old project's window showed, for the project that takes its place.
struct ShownWindow {
  // Stays false when the project had no frame; neither place nor show state is then applied to the
  // new window.
  bool placed = false;
  WINDOWPLACEMENT placement{};
  bool section = false;
  LONG first = 0, last = 0;  // the visible span of the current display
  LONG timeFormat = 0;
  RangeInfo range{};
};

// Has to be called before the old project is closed. It copies values and keeps no pointer into
// the project, so the result outlives it.
ShownWindow RememberShownWindow(ProjektInfo* p) {
  ShownWindow w;
  w.timeFormat = p->pi_TimeFormat;
  w.range = p->pi_RangeInfo;
  if (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels)) {
    const DisplayInfo& di = t->si_Displays[std::clamp<LONG>(p->pi_CurrentDisplay, 0, 2)];
    w.section = di.di_LastSample > di.di_FirstSample;
    w.first = di.di_FirstSample;
    w.last = di.di_LastSample;
  }
  if (CFrameWnd* frame = GetProjectFrame(p)) {
    // GetWindowPlacement requires the length to be filled in beforehand.
    w.placement.length = sizeof w.placement;
    w.placed = ::GetWindowPlacement(frame->m_hWnd, &w.placement) != FALSE;
  }
  return w;
}

// Locks the drawing of the main window while one project replaces another.
class WindowUpdateLock {
 public:
  // LockWindowUpdate can hold only one window at a time and fails when another is locked. The
  // result is kept, so the destructor releases only a lock taken here, on every way out of the
  // scope.
  WindowUpdateLock() {
    if (CWnd* main = AfxGetMainWnd()) locked_ = main->m_hWnd && ::LockWindowUpdate(main->m_hWnd);
  }
  ~WindowUpdateLock() {
    if (locked_) ::LockWindowUpdate(nullptr);
  }

 private:
  bool locked_ = false;
};

// The new project gets a window (in the old one's place when it is made
// now), then the old window's section, range and time unit, its show state
// and the focus.
void ShowInPlaceOfOldWindow(ProjektInfo* p, const ShownWindow& w) {
  // Must be set before the window is made, as the new frame picks it up on creation; it is reset
  // right afterwards so that a later window does not inherit it.
  if (w.placed) SetPendingFrameRect(w.placement.rcNormalPosition);
  CreateProjectWindow(p);
  // Unused when no frame was made (the window existed, or none can be made).
  SetPendingFrameRect(RECT{-1, -1, -1, -1});
  p->pi_TimeFormat = w.timeFormat;
  p->pi_RangeInfo.ri_Left = std::clamp<LONG>(w.range.ri_Left, 0, p->pi_Length);
  p->pi_RangeInfo.ri_Right = std::clamp<LONG>(w.range.ri_Right, 0, p->pi_Length);
  p->pi_SelectedRange = nullptr;
  if (w.section) {
    // The new project may be shorter. A section from 8000 to 12000 in 10000 samples becomes 8000
    // to 10000; one from 12000 on collapses to nothing, and the display keeps its own section.
    const LONG first = std::clamp<LONG>(w.first, 0, p->pi_Length);
    const LONG last = std::clamp<LONG>(w.last, 0, p->pi_Length);
    if (last > first)
      for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
        DisplayInfo& di = t->si_Displays[std::clamp<LONG>(p->pi_CurrentDisplay, 0, 2)];
        di.di_FirstSample = first;
        di.di_LastSample = last;
      }
  }
  CFrameWnd* frame = GetProjectFrame(p);
  if (!frame) return;
  if (w.placed) frame->ShowWindow(static_cast<int>(w.placement.showCmd));
  ActivateProject(p, 0x3);
  UpdateProjectViews(p, 0);
}

}  // namespace

// Closes the project and opens the same file in the other mode: as a VIP over a read-only wave, or
// as a wave project edited directly. Once the close has gone through, the passed pointer is dead,
// even if a later step returns 0; the caller should go on only with `out`.
int SwitchWaveEditMode(ProjektInfo* project, int toVip, ProjektInfo** out) {
  if (out) *out = nullptr;
  if (!project) return 0;
  if (toVip) {
    if (project->pi_Type != PROJECT_WAVE || !IsValidWaveProject(project) || (project->pi_Status & PS_STANDS_FOR_WAVE))
      return 0;
    if (project->pi_Flags & kMidiProject) {
      MessageBoxId(kTextNotInMidi, MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    SampleInfo* channel = FirstEntry<SampleInfo>(&project->pi_Channels);
    // A VIP can stand only for a project with exactly one channel that is read from a file.
    if (project->pi_Mode != 1 || !channel || !channel->si_Extension) return 0;
    WindowUpdateLock locked;
    const ShownWindow shown = RememberShownWindow(project);
    // Path and window state are copied first, since the close takes the channel and its file
    // record with it.
    const std::string path = channel->si_Extension->sf_Name;
    project->pi_Status &= ~static_cast<DWORD>(PS_DESTRUCTIVE_MODE);
    ClearWaveProjectModified(project);
    // The file is opened again, read only, to be shown through a VIP.
    if (CloseProject(project) != 1 && IsValidWaveProject(project)) return 0;
    ProjektInfo* wave = LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
    if (!wave) return 0;
    // The marks on project and channels belong together: WriteBackVipMarkers asks the channel,
    // while SaveVipIntoWaveProject asks the project and carries both over to the rendered file.
    wave->pi_Status |= PS_STANDS_FOR_WAVE | PS_READ_ONLY;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&wave->pi_Channels); si; si = NextEntry(si)) si->si_TrackFlags |= TF_READ_ONLY;
    ProjektInfo* vip = FindVipOfWaveProject(wave);
    if (!vip) vip = CreateVipFromWaveProject(wave, 0);
    if (!vip) return 0;
    ShowInPlaceOfOldWindow(vip, shown);
    if (out) *out = vip;
    return 1;
  }
  ProjektInfo* vip = project;
  ProjektInfo* wave = GetVipWaveProject(vip);
  if (vip->pi_Type != PROJECT_VIP || !(vip->pi_Status & PS_STANDS_FOR_WAVE) || !wave) return 0;
  SampleInfo* channel = FirstEntry<SampleInfo>(&wave->pi_Channels);
  if ((wave->pi_Flags & kCompressedSource) || (channel && channel->si_Extension && channel->si_Extension->sf_Reader)) {
    MessageBoxId(kTextCompressedNoSwitch, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (!channel || !channel->si_Extension) return 0;
  // PS_COMPANION_ONLY counts as unsaved as well, since those changes are in the companion file but
  // not in the wave file. A cancel here leaves everything open as it was.
  if ((vip->pi_Changes || (vip->pi_Status & PS_COMPANION_ONLY)) && !AskSaveVip(vip, 1)) return 0;
  WindowUpdateLock locked;
  const ShownWindow shown = RememberShownWindow(vip);
  const std::string path = channel->si_Extension->sf_Name;
  const DWORD viewOptions = vip->pi_Options & 0x1800;
  if (CloseProject(vip) != 1 && IsValidVip(vip)) return 0;
  // Closing the VIP does not necessarily close its wave project, for instance when something else
  // still uses it; the open one is then taken over instead of a second load.
  ProjektInfo* opened = OpenWaveProjectOf(path);
  if (!opened) opened = LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  if (!opened) return 0;
  opened->pi_Status = (opened->pi_Status & ~static_cast<DWORD>(PS_STANDS_FOR_WAVE | PS_READ_ONLY)) | PS_DESTRUCTIVE_MODE;
  // Two option bits travel from the VIP to the wave project; they were read before the close for
  // this purpose.
  opened->pi_Options = (opened->pi_Options & ~static_cast<DWORD>(0x1800)) | viewOptions;
  g_GlobalInfo->gi_CurrentWaveProject = opened;
  ShowInPlaceOfOldWindow(opened, shown);
  ClearWaveProjectModified(opened);
  if (out) *out = opened;
  return 1;
}
